/*
 * Turns the fiscal codes a supplier wrote on a note item into those the shop's new product starts
 * with. paraProduto reduces NCM and CEST to digits and looks them up in the catalogue, asks
 * veioComSubstituicao whether the tax was withheld, then picks the ICMS and CFOP pair from that
 * answer and the shop's regime.
 */
#include "services/compras/pre_entrada_produto_fiscal.h"

#include "repositories/catalogo_fiscal_repository.h"

namespace {

QString pfDigitos(const QString& texto) {
  QString d;
  for (const QChar c : texto)
    if (c.isDigit()) d += c;
  return d;
}

// Any value but 3 counts as Simples, an empty crt included, so a shop with no regime on record
// gets CSOSN codes.
bool pfSimples(const QString& crt) { return crt.trimmed() != QLatin1String("3"); }

}  // namespace

namespace PreEntradaProdutoFiscal {

bool veioComSubstituicao(const QString& icmsFornecedor, const QString& cfopFornecedor, const QString& cest) {
  const QString icms = pfDigitos(icmsFornecedor);
  // a CST comes with two digits (after the origin, when the origin is written with it), a CSOSN with three
  const QString cst = icms.size() == 2 ? icms : QString();
  if (cst == QLatin1String("10") || cst == QLatin1String("30") || cst == QLatin1String("60") ||
      cst == QLatin1String("70"))
    return true;
  if (icms == QLatin1String("201") || icms == QLatin1String("202") || icms == QLatin1String("203") ||
      icms == QLatin1String("500"))
    return true;
  const QString cfop = pfDigitos(cfopFornecedor);
  if (cfop.size() == 4) {
    // The first digit tells where the sale came from, so 5403 and 6403 both match on 403.
    const QString fim = cfop.right(3);
    if (fim == QLatin1String("401") || fim == QLatin1String("403") || fim == QLatin1String("405")) return true;
  }
  return !pfDigitos(cest).isEmpty();
}

FiscalProdutoDaNota paraProduto(const std::shared_ptr<Database>& database, const QString& crt,
                                const std::optional<QString>& ncm, const std::optional<QString>& cest,
                                const QString& icmsFornecedor, const QString& cfopFornecedor) {
  FiscalProdutoDaNota f;
  const CatalogoFiscalRepository catalogo(database);
  const QString codigoNcm = pfDigitos(ncm.value_or(QString()));
  if (codigoNcm.size() == 8 && catalogo.obterPorCodigo(codigoNcm, CatalogoFiscal::ncm)) f.ncm = codigoNcm;
  const QString codigoCest = pfDigitos(cest.value_or(QString()));
  if (codigoCest.size() == 7 && catalogo.obterPorCodigo(codigoCest, CatalogoFiscal::cest)) f.cest = codigoCest;
  // Passes the supplier's CEST, not f.cest: a code the table lacks is left off the product but
  // still marks substitution.
  f.substituicao = veioComSubstituicao(icmsFornecedor, cfopFornecedor, codigoCest);
  const bool simples = pfSimples(crt);
  if (f.substituicao) {
    f.icms = simples ? QStringLiteral("500") : QStringLiteral("60");
    f.cfop = QStringLiteral("5405");
  } else {
    f.icms = simples ? QStringLiteral("102") : QStringLiteral("00");
    f.cfop = QStringLiteral("5102");
  }
  return f;
}

}  // namespace PreEntradaProdutoFiscal
