#pragma once

#include "services/auth/authorization_decision.h"

class UsuarioModel;

// The counter's discount, item removal and cancellation of the open sale, decided by the
// user's permission and limits; a refusal may ask for a supervisor.
class PdvAutorizacaoService {
 public:
  static PdvAutorizacaoService& instance();

  AuthorizationDecision evaluateDiscount(const UsuarioModel& usuario, double descontoTotalPercent,
                                         double descontoVendaPercent) const;
  AuthorizationDecision evaluateRemoveItem(const UsuarioModel& usuario) const;
  AuthorizationDecision evaluateCancelCurrentSale(bool temPagamentosAprovados, bool aguardandoConfirmacaoTef,
                                                  const UsuarioModel& usuario) const;

 private:
  PdvAutorizacaoService() = default;
};
