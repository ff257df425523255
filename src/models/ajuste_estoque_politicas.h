#pragma once

#include <QString>

#include <optional>

#include "models/ajuste_estoque_model.h"

struct ProdutoModel;
class UsuarioModel;

// Who may register an adjustment and the checks of its quantity, batch and size. Stateless.
class StockAdjustmentPolicyService {
 public:
  static StockAdjustmentPolicyService& instance();

  bool canCreate(TipoAjusteEstoque tipo, const UsuarioModel& usuario) const;
  // The kinds a loss right covers: losses, damage, expiry, breakage, theft, own use.
  static bool ehPerda(TipoAjusteEstoque tipo);
  // The refusal, or none. Zero, negative and non-finite quantities are refused.
  std::optional<QString> validateQuantity(double quantidade, double saldoAtual) const;
  bool requiresLot(const MotivoAjusteEstoqueModel& motivo, const ProdutoModel* produto = nullptr) const;
  // From 35 % of the balance on (inclusive); the approval rule starts above 35 %.
  std::optional<QString> checkBigLossWarning(double quantidade, double saldoAtual) const;

  // Above this line cost, in centavos, an adjustment waits for approval.
  static constexpr qint64 kCustoAprovacaoCentavos = 10000;
  static constexpr double kParcelaAprovacao = 0.35;
  static bool exigeAprovacao(const MotivoAjusteEstoqueModel& motivo, qint64 custoLinhaCentavos, double quantidade,
                             double saldoAnterior);

 private:
  StockAdjustmentPolicyService() = default;
};

struct FiscalAdjustmentEvaluation {
  FiscalActionAjuste fiscalAction = FiscalActionAjuste::NONE;
  StatusFiscalAjuste fiscalStatus = StatusFiscalAjuste::NONE;
  QString guidance;
  std::optional<QString> suggestedCfop;
  std::optional<QString> reviewNote;
};

// What an adjustment under a reason means fiscally. Stateless.
class FiscalStockAdjustmentPolicy {
 public:
  static FiscalStockAdjustmentPolicy& instance();
  FiscalAdjustmentEvaluation evaluate(const MotivoAjusteEstoqueModel& motivo, TipoAjusteEstoque tipo) const;

 private:
  FiscalStockAdjustmentPolicy() = default;
};
