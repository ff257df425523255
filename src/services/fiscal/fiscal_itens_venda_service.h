#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/fiscal_documento_item_model.h"

struct EmpresaModel;
struct NaturezaOperacaoModel;
struct ProdutoModel;
struct VendaModel;
class FiscalIbsCbsResolverService;

// The items of a fiscal document made from a sale's lines, and the totals they add up to.
struct ItensETotaisFiscais {
  QList<FiscalDocumentoItemModel> itens;
  qint64 valorProdutosCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrosCentavos = 0;
  qint64 valorIcmsCentavos = 0;
  qint64 valorPisCentavos = 0;
  qint64 valorCofinsCentavos = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
  std::optional<QString> informacoesComplementares;
};

// Turns a sale's lines into fiscal document items: spreads the sale's discount and surcharge
// over the lines, classifies each through the taxation engine, computes ICMS, PIS and COFINS
// in centavos, takes IBS and CBS from the tax-reform resolver (its fallback values when it
// cannot answer) and sums the document totals. Stateless.
class FiscalItensVendaService {
 public:
  using ProdutoPorId = std::function<std::optional<ProdutoModel>(const QString& produtoId)>;

  static FiscalItensVendaService& instance();

  // Throws AppException for a product not found and FiscalTaxException for an item the
  // taxation refuses; nothing is half-made.
  ItensETotaisFiscais montar(const VendaModel& venda, const EmpresaModel& empresa, const QString& modelo,
                             const NaturezaOperacaoModel& natureza, const std::optional<QString>& ufDestino,
                             const ProdutoPorId& produtoPorId, FiscalIbsCbsResolverService& resolverIbsCbs) const;
  ItensETotaisFiscais montar(const VendaModel& venda, const EmpresaModel& empresa, const QString& modelo,
                             const NaturezaOperacaoModel& natureza, const std::optional<QString>& ufDestino,
                             const ProdutoPorId& produtoPorId) const;

  // Shares of `valor` in proportion to `bases`: each but the last rounded down, the last takes
  // what is left so the shares add up to `valor`. All 0 when `valor` is not positive.
  static QList<qint64> ratear(qint64 valor, const QList<qint64>& bases);

 private:
  FiscalItensVendaService() = default;
};
