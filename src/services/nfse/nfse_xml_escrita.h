#pragma once

// Private to the NFS-e XML builders: the element tree over libxml2 and the value forms of the
// national layout. Not for other includes (it brings in libxml2).

#include <QDateTime>
#include <QString>

#include <libxml/tree.h>

namespace nfsexml {

inline constexpr const char* kNamespaceNfse = "http://www.sped.fazenda.gov.br/nfse";
inline constexpr const char* kVersaoLeiaute = "1.01";
inline constexpr const char* kVerAplic = "Balcora_1.0";

// One document in the NFS-e namespace, root with the layout version.
class Arvore {
 public:
  explicit Arvore(const char* raiz);
  ~Arvore();
  Arvore(const Arvore&) = delete;
  Arvore& operator=(const Arvore&) = delete;

  xmlNodePtr raiz() const { return raiz_; }
  // The declaration directly followed by the root, one line, UTF-8.
  QString serializar() const;

 private:
  xmlDocPtr doc_ = nullptr;
  xmlNodePtr raiz_ = nullptr;
};

xmlNodePtr filho(xmlNodePtr pai, const char* nome);
// Text is escaped by the serialisation; characters XML 1.0 cannot hold are dropped.
xmlNodePtr texto(xmlNodePtr pai, const char* nome, const QString& valor);
void atributo(xmlNodePtr no, const char* nome, const QString& valor);

// Centavos as reais with two decimals and a point (150000 -> "1500.00").
QString dinheiro(qint64 centavos);
// A percentage with two decimals and a point (2.5 -> "2.50").
QString taxa(double percentual);
// Local time with its UTC offset, no fraction: 2025-03-14T09:05:07-03:00.
QString dataHoraComFuso(const QDateTime& instante);

}  // namespace nfsexml
