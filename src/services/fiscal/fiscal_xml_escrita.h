#pragma once

// Private to the NF-e/NFC-e XML builder's sources: the writing kit in the NF-e namespace and what
// only this layout writes. Not for other includes (it brings in libxml2).

#include <QDateTime>
#include <QString>

#include "services/fiscal/xml_escrita.h"

#include <optional>

struct EmpresaModel;
struct FiscalDocumentoItemModel;

namespace fiscalxml {

inline constexpr const char* kNamespaceNfe = "http://www.portalfiscal.inf.br/nfe";

// One NF-e layout document being built (the note, its events, the voiding of numbers).
class Arvore : public xmlescrita::Arvore {
 public:
  explicit Arvore(const char* raiz) : xmlescrita::Arvore(raiz, {kNamespaceNfe, nullptr, false, "o XML fiscal"}) {}
};

using xmlescrita::aparado;
using xmlescrita::atributo;
using xmlescrita::dinheiro;
using xmlescrita::filho;
using xmlescrita::soDigitos;
using xmlescrita::texto;

// A real number with a fixed number of decimals, point separator, halves away from zero,
// rounded from the shortest decimal text of the value (what was typed), never by locale.
QString decimal(double valor, int casas);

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
