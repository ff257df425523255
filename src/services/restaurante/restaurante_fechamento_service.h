#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/restaurante/restaurante_models.h"
#include "models/venda_model.h"
#include "models/venda_pagamento_model.h"
#include "repositories/outbox_port.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "repositories/venda_repository.h"

class Database;

// Sums the open account of a table or comanda and closes it into an ordinary finished
// sale: the sale (through the sale write path), the orders delivered with the sale's id, the
// table freed, the comanda closed and the ingredients of each dish's technical sheet taken
// from stock, all in one transaction. An account already closed, or changed since its
// summary, is refused with nothing written.
class RestauranteFechamentoService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required: the restaurant's and the stock's rows
    std::shared_ptr<VendaRepository> vendas;  // required, over the same database
    QString empresaId;
    double percentualTaxaServico = 10.0;  // the restaurant setting
  };

  explicit RestauranteFechamentoService(Dependencias dependencias);

  FechamentoContaResumo calcularResumoMesa(bool cobrarTaxaServico, const QString& mesaId) const;
  FechamentoContaResumo calcularResumoComanda(bool cobrarTaxaServico, const QString& comandaId) const;
  // Computes, reads nothing: the items not cancelled, the delivery fees of every order, the
  // service fee at the configured percent (rounded half away from zero) and the total.
  FechamentoContaResumo calcularResumo(bool cobrarTaxaServico, const QList<RestaurantePedidoModel>& pedidos) const;

  // The finished sale as written. `clienteDocumento` (a CPF or CNPJ for the NFC-e) is kept
  // in its canonical form, a CNPJ's letters included.
  VendaModel finalizarContaRestaurante(const QString& caixaId, const QString& clienteNome,
                                       const std::optional<QString>& comandaId,
                                       const std::optional<QString>& mesaId,
                                       const QList<VendaPagamentoModel>& pagamentos,
                                       const FechamentoContaResumo& resumo,
                                       const std::optional<QString>& clienteDocumento = std::nullopt) const;

 private:
  std::shared_ptr<Database> db() const;
  Dependencias deps_;
  RestauranteRepository restaurante_;
};
