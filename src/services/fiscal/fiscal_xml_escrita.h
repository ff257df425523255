#pragma once

// Private to the fiscal XML builder's sources: the element tree over libxml2 and the number
// formats of the layout. Not for other includes (it brings in libxml2).

#include <QDateTime>
#include <QString>

#include <libxml/tree.h>

#include <optional>

struct EmpresaModel;
struct FiscalDocumentoItemModel;

namespace fiscalxml {

inline constexpr const char* kNamespaceNfe = "http://www.portalfiscal.inf.br/nfe";

// One document being built; its root is in the NF-e namespace.
class Arvore {
 public:
  explicit Arvore(const char* raiz);
  ~Arvore();
  Arvore(const Arvore&) = delete;
  Arvore& operator=(const Arvore&) = delete;

  xmlNodePtr raiz() const { return raiz_; }
  // Compact text, no declaration.
  QString serializar() const;
  // The same as UTF-8 bytes, as the signer and the validator read it.
  QByteArray serializarUtf8() const;

 private:
  xmlDocPtr doc_ = nullptr;
  xmlNodePtr raiz_ = nullptr;
};

xmlNodePtr filho(xmlNodePtr pai, const char* nome);
// A child holding text; the text is escaped by the serialisation and loses only the
// characters XML 1.0 cannot hold.
xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor);
void atributo(xmlNodePtr no, const char* nome, const QString& valor);

// Centavos as reais with two decimals ("987.65", "0.05", "-1.50").
QString dinheiro(qint64 centavos);
// A real number with a fixed number of decimals, point separator, halves away from zero,
// rounded from the shortest decimal text of the value (what was typed), never by locale.
QString decimal(double valor, int casas);

QString soDigitos(const QString& texto);
QString soDigitos(const std::optional<QString>& texto);
QString aparado(const std::optional<QString>& texto);
// Trimmed, each run of line breaks and tabs one blank.
QString umaLinha(const QString& texto);

// Writes the `det` element of one item (product, taxes, IBS/CBS for a regime-normal company).
class TotaisIbsCbs;
void escreverItem(xmlNodePtr infNFe, const FiscalDocumentoItemModel& item, int posicao, const EmpresaModel& empresa,
                  bool nfce, const QDateTime& dataEmissao, TotaisIbsCbs& totais);

// The IBS/CBS sums of one document.
class TotaisIbsCbs {
 public:
  bool possuiItens() const { return possuiItens_; }
  void somar(bool exigeGrupo, qint64 base, qint64 ibsUf, qint64 ibsMun, qint64 cbs);
  void escrever(xmlNodePtr total) const;

 private:
  bool possuiItens_ = false;
  qint64 base_ = 0;
  qint64 ibsUf_ = 0;
  qint64 ibsMun_ = 0;
  qint64 cbs_ = 0;
};

}  // namespace fiscalxml
