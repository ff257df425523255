#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "models/produto_model.h"
#include "models/promocao_model.h"

// The effective unit price of a product and what set it: plain, a promotion item or the
// wholesale price (never both).
struct PriceResolutionResult {
  qint64 precoBaseCentavos = 0;
  qint64 precoFinalCentavos = 0;
  bool isPromocao = false;
  std::optional<QString> promocaoId;
  std::optional<QString> promocaoItemId;
  std::optional<TipoPromocaoItem> tipoPromocao;
  std::optional<QString> promocaoNome;
  qint64 economiaCentavos = 0;
  double percentualEconomia = 0.0;
  bool isAtacado = false;
  std::optional<QDateTime> promocaoFim;

  // Final = base, nothing saved.
  static PriceResolutionResult plain(qint64 precoBaseCentavos);
};

// The price of a product for a quantity, moment and store: the best live promotion item
// (priority, then saving, then the earlier promotion) or the wholesale price when that is
// lower; on a tie the promotion wins. Pure: no database, no state.
class PriceResolver {
 public:
  // `dataHora` invalid: now (local). `filialId` empty: no store scoping.
  static PriceResolutionResult resolve(const ProdutoModel& produto, const QList<PromocaoModel>& promocoes,
                                       double quantidade, const QDateTime& dataHora = {}, const QString& filialId = {});
  // A quantity as the integer thousandths it is shown and sold in (0.7 + 0.2 + 0.1 -> 1000):
  // every minimum, maximum and tier is judged on it.
  static qint64 milesimos(double quantidade);
  // The quantity held to its three decimals.
  static double tresCasas(double quantidade);
};
