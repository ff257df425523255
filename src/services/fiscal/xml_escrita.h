#pragma once

// The writing kit of every fiscal XML: the element tree over libxml2 (NF-e, NFC-e, their events,
// DPS and the NFS-e events), the text writer of the layouts composed by hand (CT-e, MDF-e and
// their events), and the value forms the layouts share. Private to the builders' sources (it
// brings in libxml2).

#include <QDateTime>
#include <QString>

#include <libxml/tree.h>

#include <optional>

namespace xmlescrita {

// What a document's tree is: its root's namespace, the `versao` the root carries (none when
// null), whether the text starts with the XML declaration, and the noun its errors name
// ("o XML fiscal").
struct Leiaute {
  const char* espacoNomes;
  const char* versao = nullptr;
  bool comDeclaracao = false;
  const char* nomeNasFalhas = "o XML";
};

// One document being built; its root is in the layout's namespace.
class Arvore {
 public:
  Arvore(const char* raiz, const Leiaute& leiaute);
  ~Arvore();
  Arvore(const Arvore&) = delete;
  Arvore& operator=(const Arvore&) = delete;

  xmlNodePtr raiz() const { return raiz_; }
  // Compact text on one line, UTF-8; the declaration first when the layout asks for it.
  QString serializar() const;
  // The same as UTF-8 bytes, as the signer and the validator read it.
  QByteArray serializarUtf8() const;

 private:
  xmlDocPtr doc_ = nullptr;
  xmlNodePtr raiz_ = nullptr;
  Leiaute leiaute_;
};

xmlNodePtr filho(xmlNodePtr pai, const char* nome);
// A child holding text; the text is escaped by the serialisation and loses only the
// characters XML 1.0 cannot hold.
xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor);
void atributo(xmlNodePtr no, const char* nome, const QString& valor);

// Text escaped for a document written by hand: the ampersand, both angle brackets and both quotes.
QString escapar(const QString& texto);
// `<nome>valor</nome>`, the value escaped.
QString elemento(const QString& nome, const QString& valor);

// A document written straight as text, element by element.
class EscritaTexto {
 public:
  void abrir(const QString& nome, const QString& atributos = {}) {
    s_ += QLatin1Char('<') + nome + atributos + QLatin1Char('>');
  }
  void fechar(const QString& nome) { s_ += QStringLiteral("</") + nome + QLatin1Char('>'); }
  void campo(const QString& nome, const QString& valor) { s_ += elemento(nome, valor); }
  // Only a value with more than blanks, trimmed.
  void campoSe(const QString& nome, const std::optional<QString>& valor) {
    if (valor && !valor->trimmed().isEmpty()) campo(nome, valor->trimmed());
  }
  void bruto(const QString& t) { s_ += t; }
  const QString& texto() const { return s_; }

 private:
  QString s_;
};

// Centavos as reais with two decimals and a point ("987.65", "0.05", "-1.50").
QString dinheiro(qint64 centavos);
// The instant in its own zone with the UTC offset, no fraction: 2025-03-14T09:05:07-03:00.
QString dataHoraComFuso(const QDateTime& instante);

QString soDigitos(const QString& texto);
QString soDigitos(const std::optional<QString>& texto);
QString aparado(const std::optional<QString>& texto);

}  // namespace xmlescrita
