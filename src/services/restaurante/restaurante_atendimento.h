#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/forma_pagamento_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/restaurante/restaurante_config_model.h"
#include "models/venda_pagamento_model.h"

// The arithmetic and matching rules of the service screen and its closing dialog, apart from
// the widgets so that the money paths can be checked on every engine.
namespace RestauranteAtendimento {

// "350 ml", "Porção" or "Individual" from the dish's description.
QString subtitulo(const QString& descricao);
// Price × quantity to the nearest centavo, halves away from zero.
qint64 totalLinha(double quantidade, qint64 precoUnitarioCentavos);
// subtotal × percent / 100, halves away from zero, in whole hundredths of a percent (10.1 %
// never reads as 10.0999...): the one reckoning of the panel and of the closing.
qint64 taxaServicoCentavos(qint64 subtotalCentavos, double percentual);
// The fee at the configured percent while the switch and the setting are both on.
qint64 taxaServico(bool chaveLigada, const RestauranteConfigModel& config, qint64 subtotalCentavos);
// The typed delivery fee ("5,50" or "5.50"); 0 when it does not read.
qint64 taxaEntrega(const QString& texto);
// Whole minutes (not wrapped into hours) and seconds since the opening, "00:00" without one.
QString tempoDecorrido(const std::optional<QDateTime>& abertaEm, const QDateTime& agora);
// "10.0", "12.5": the percent as the fee row shows it.
QString percentual(double valor);

// The catalogue's pills: category name, the key in the description, or the dish keywords.
bool passaCategoria(const QString& chave, const QVariantMap& produto);
// Description or internal code containing the trimmed, lower-case text.
bool passaBusca(const QString& busca, const QVariantMap& produto);

// One payment line of the closing dialog.
struct Parcela {
  FormaPagamentoModel forma;
  qint64 valorCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  qint64 trocoCentavos = 0;
  std::optional<PagamentoTransacaoModel> transacao;
  // an approved charge whose reversal failed: it stays on the sale until one is confirmed
  bool estornoPendente = false;
};

// How a typed amount `recebido` pays a remaining `restante`: the applied part and the change.
Parcela dividir(const FormaPagamentoModel& forma, qint64 recebido, qint64 restante);
// The sale's payments, one per line, with the charge's references when there is one.
QList<VendaPagamentoModel> pagamentosDaVenda(const QList<Parcela>& parcelas);

// The method needs a registered customer (on-account and store credit).
bool formaExigeCliente(const FormaPagamentoModel& forma);
// Store credit and on-account are never charged on a card machine.
bool formaSemTransacao(const FormaPagamentoModel& forma);

}  // namespace RestauranteAtendimento
