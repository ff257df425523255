#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

#include "doubles/provedor_pagamento_stand_in.h"

// A billing gateway on a ProvedorPagamentoStandIn that keeps what it makes: each charge created
// is held with the reference its request carried, and look-ups by reference are answered as the
// gateway documents them. Asaas (under /v3): payments and payment links listed by
// externalReference. Mercado Pago: payments and checkout preferences searched by
// external_reference; a creation under an X-Idempotency-Key seen before answers what it made.
// Pagar.me (under /core/v5): orders listed by code; a creation under an Idempotency-Key seen
// before answers what it made. The customer searches find the customer. How the next creations
// end is set by `criacao`: answered, answered after `atrasoMs` (made), refused with 400 (not
// made), or a 200 with no body (made).
class GatewayCobrancaMemoria {
 public:
  enum class Gateway { asaas, mercadoPago, pagarme };
  enum class Criacao { respondida, tardia, recusada, muda };

  GatewayCobrancaMemoria(ProvedorPagamentoStandIn& standIn, Gateway gateway);
  ~GatewayCobrancaMemoria();

  void definirCriacao(Criacao c, int atrasoMs = 1200);
  // What the gateway holds, in creation order.
  QList<QJsonObject> feitas() const;
  int buscas() const;  // look-ups by reference received

 private:
  std::optional<ProvedorPagamentoStandIn::Resposta> responder(const ProvedorPagamentoStandIn::Pedido& p);
  std::optional<ProvedorPagamentoStandIn::Resposta> criar(const ProvedorPagamentoStandIn::Pedido& p,
                                                          const QString& tipo);

  ProvedorPagamentoStandIn& standIn_;
  Gateway gateway_;
  mutable std::mutex m_;
  Criacao criacao_ = Criacao::respondida;
  int atrasoMs_ = 1200;
  QList<QJsonObject> feitas_;
  QList<QString> tipos_;            // "pagamento", "link", "pedido" for each made
  QMap<QByteArray, int> porChave_;  // idempotency key -> index in feitas_
  int buscas_ = 0;
};
