#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <utility>

#include "doubles/provedor_pagamento_stand_in.h"
#include "models/cobranca_online_models.h"

// A billing gateway on a ProvedorPagamentoStandIn that keeps what it makes: each charge created
// is held with the reference its request carried, and look-ups by reference are answered as the
// gateway documents them. Asaas (under /v3): payments and payment links listed by
// externalReference. Mercado Pago: payments and checkout preferences searched by
// external_reference; a creation under an X-Idempotency-Key seen before answers what it made.
// Pagar.me (under /core/v5): orders listed by code; a creation under an Idempotency-Key seen
// before answers what it made. Efí (under /efi/v1 and /efi/pix): charges listed by custom_id,
// immediate PIX charges read and made at their txid. The customer searches find the customer.
// How the next creations end is set by `criacao`: answered, answered after `atrasoMs` (made),
// refused with 400 (not made), or a 200 with no body (made).
class GatewayCobrancaMemoria {
 public:
  enum class Criacao { respondida, tardia, recusada, muda };
  struct Feita {
    QString id;          // the gateway's id of the charge, as its adapter records it
    QString referencia;  // what the request carried to find it by
    QJsonObject corpo;   // as the gateway holds it
  };

  // Whether this stand-in speaks the gateway's API.
  static bool conhece(CobrancaProvedor provedor);
  // The settings that point the gateway's adapter at a stand-in on `baseUrl`.
  static QList<std::pair<QString, QString>> enderecos(CobrancaProvedor provedor, const QString& baseUrl);

  GatewayCobrancaMemoria(ProvedorPagamentoStandIn& standIn, CobrancaProvedor provedor);
  ~GatewayCobrancaMemoria();

  void definirCriacao(Criacao c, int atrasoMs = 1200);
  // Every look-up also lists another customer's paid charge that names no reference.
  void listarAlheia(bool sim);
  // Look-ups by reference answer 503.
  void falharBuscas(bool sim);
  // The payer paid the `indice`-th charge made, `centavos` of it (less or more than asked): reads of
  // it answer it paid with that amount, as each gateway reports a payment.
  void pagar(int indice, qint64 centavos);
  // What the gateway holds, in creation order.
  QList<Feita> feitas() const;
  int buscas() const;  // look-ups by reference received

 private:
  enum class Gateway { asaas, mercadoPago, pagarme, efi };
  std::optional<ProvedorPagamentoStandIn::Resposta> responder(const ProvedorPagamentoStandIn::Pedido& p);
  std::optional<ProvedorPagamentoStandIn::Resposta> criar(const ProvedorPagamentoStandIn::Pedido& p,
                                                          const QString& tipo, const QString& chavePedida);
  QJsonObject alheia(const QString& tipo) const;
  // A read of one charge by the id its adapter records: as held, or paid as `pagar` said.
  std::optional<ProvedorPagamentoStandIn::Resposta> ler(const QString& id);

  ProvedorPagamentoStandIn& standIn_;
  Gateway gateway_;
  mutable std::mutex m_;
  Criacao criacao_ = Criacao::respondida;
  int atrasoMs_ = 1200;
  bool alheia_ = false;
  bool buscasFalham_ = false;
  QList<Feita> feitas_;
  QList<QString> tipos_;            // "pagamento", "link", "pedido", "cob" for each made
  QMap<QByteArray, int> porChave_;  // idempotency key (or txid) -> index in feitas_
  QMap<int, qint64> pagas_;         // index in feitas_ -> centavos the payer paid
  int buscas_ = 0;
};
