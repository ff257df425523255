/*
 * Gates three counter actions by asking AutorizacaoService for the action's permission first and
 * returning its refusal unchanged. Only a permitted user is then measured against a discount limit
 * or the sale's payment state. No state is kept between calls, so callers must pass the current
 * percentages and payment flags each time.
 */
#include "services/auth/pdv_autorizacao_service.h"

#include "core/utils/mask_utils.h"

#include <algorithm>

#include "models/usuario_model.h"
#include "services/auth/autorizacao_service.h"

namespace {

QString umaCasa(double v) { return MaskUtils::formatarQuantidade(v, 1); }

}  // namespace

PdvAutorizacaoService& PdvAutorizacaoService::instance() {
  static PdvAutorizacaoService service;
  return service;
}

AuthorizationDecision PdvAutorizacaoService::evaluateDiscount(const UsuarioModel& u, double total, double venda) const {
  const auto base = AutorizacaoService::instance().can(std::nullopt, QStringLiteral("PDV_SALE_DISCOUNT"), u);
  if (!base.allowed) return base;
  if (u.isAdmin) return AuthorizationDecision::allow(100.0);
  const QVariantMap p = u.effectivePermissions ? u.effectivePermissions->parameters : QVariantMap();
  // The first source found wins: sale limit, general limit, the user's own tolerance, then 5. A
  // stored parameter of 0 counts as a limit of 0, while a tolerance of 0 is passed over.
  double limiteUsuario = 5;
  if (p.contains(QStringLiteral("max_sale_discount_percent")))
    limiteUsuario = p.value(QStringLiteral("max_sale_discount_percent")).toDouble();
  else if (p.contains(QStringLiteral("max_discount_percent")))
    limiteUsuario = p.value(QStringLiteral("max_discount_percent")).toDouble();
  else if (u.percentualToleranciaLimite > 0)
    limiteUsuario = u.percentualToleranciaLimite;
  const double teto = p.contains(QStringLiteral("company_max_discount_percent"))
                          ? p.value(QStringLiteral("company_max_discount_percent")).toDouble()
                          : 30.0;
  // The company ceiling also caps a higher personal limit: 40 with no ceiling stored gives 30.
  // Administrators returned earlier with 100 and never reach it.
  const double limite = std::min(limiteUsuario, teto);
  const double pedido = std::max(total, venda);
  // The larger percentage is judged, so 12 in total with 8 on the sale fails a limit of 10. The
  // 0.001 margin keeps floating-point residue from refusing a discount exactly at the limit.
  if (pedido - limite > 0.001) {
    return AuthorizationDecision::deny(QStringLiteral("Seu limite de desconto é de ") + umaCasa(limite) +
                                           QStringLiteral("%.\nPara aplicar ") + umaCasa(pedido) +
                                           QStringLiteral("%, solicite autorização do Supervisor."),
                                       limite, true);
  }
  return AuthorizationDecision::allow(limite);
}

AuthorizationDecision PdvAutorizacaoService::evaluateRemoveItem(const UsuarioModel& u) const {
  const auto d = AutorizacaoService::instance().can(std::nullopt, QStringLiteral("PDV_REMOVE_ITEM"), u);
  return d.allowed ? AuthorizationDecision::allow() : d;
}

AuthorizationDecision PdvAutorizacaoService::evaluateCancelCurrentSale(bool aprovados, bool aguardandoTef,
                                                                       const UsuarioModel& u) const {
  const auto d = AutorizacaoService::instance().can(std::nullopt, QStringLiteral("PDV_SALE_CANCEL_CURRENT"), u);
  if (!d.allowed) return d;
  // Either flag alone blocks the cancellation, even for a user who holds the permission.
  if (aprovados || aguardandoTef) {
    return AuthorizationDecision::deny(
        QStringLiteral("Não é possível cancelar a venda diretamente porque existem pagamentos registrados. Realize o "
                       "estorno dos pagamentos primeiro."),
        std::nullopt, true);
  }
  return AuthorizationDecision::allow();
}
