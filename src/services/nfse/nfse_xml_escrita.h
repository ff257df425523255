#pragma once

// Private to the NFS-e XML builders: the writing kit in the national layout's namespace and the
// value forms only it uses. Not for other includes (it brings in libxml2).

#include <QString>

#include "services/fiscal/xml_escrita.h"

namespace nfsexml {

inline constexpr const char* kNamespaceNfse = "http://www.sped.fazenda.gov.br/nfse";
inline constexpr const char* kVersaoLeiaute = "1.01";
inline constexpr const char* kVerAplic = "Balcora_1.0";

// One document in the NFS-e namespace, root with the layout version, text after the declaration.
class Arvore : public xmlescrita::Arvore {
 public:
  explicit Arvore(const char* raiz)
      : xmlescrita::Arvore(raiz, {kNamespaceNfse, kVersaoLeiaute, true, "o XML da NFS-e"}) {}
};

using xmlescrita::atributo;
using xmlescrita::dinheiro;
using xmlescrita::filho;
using xmlescrita::texto;

// A percentage with two decimals and a point (2.5 -> "2.50").
QString taxa(double percentual);
// Local time with its UTC offset, no fraction: 2025-03-14T09:05:07-03:00.
QString dataHoraComFuso(const QDateTime& instante);

}  // namespace nfsexml
