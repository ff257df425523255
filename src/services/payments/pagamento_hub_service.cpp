#include "services/payments/pagamento_hub_service.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "models/leitura_linha.h"

PagamentoHubService& PagamentoHubService::instance() {
  static PagamentoHubService service;
  return service;
}

void PagamentoHubService::reconciliarTransacoesPendentesNaInicializacao() {
  Log::info(QStringLiteral("[PAGAMENTOS] Reconciliação de pagamentos integrados indisponível nesta versão."));
}

bool PagamentoHubService::isPixMercadoPagoDisponivel(const QString&) const { return false; }

QStringList PagamentoHubService::listarTerminaisCompativeis(const QString&) const { return {}; }

LoteReversaoResultado PagamentoHubService::reverterLoteTransacoes(const QList<TransacaoPagamentoResumo>& transacoes,
                                                                  const QString&) const {
  Log::info(QStringLiteral("[PAGAMENTOS] Estorno de pagamentos integrados indisponível nesta versão."));
  LoteReversaoResultado lote;
  for (const TransacaoPagamentoResumo& t : transacoes)
    lote.itens.append({t, false, QStringLiteral("Estorno integrado indisponível nesta versão.")});
  lote.sucesso = lote.itens.isEmpty();
  return lote;
}

std::optional<TransacaoPagamentoResumo> PagamentoHubService::carregarTransacao(const QString& id) const {
  auto db = DatabaseHelper::instance().database();
  if (!db || !db->hasTable(QStringLiteral("payment_transactions"))) return std::nullopt;
  const DbRows rows = db->rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = ? LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  const DbRow& r = rows.first();
  TransacaoPagamentoResumo t;
  t.id = r.value(QStringLiteral("id")).toString();
  t.provider = r.value(QStringLiteral("provider")).toString();
  t.amountCents = r.value(QStringLiteral("amount_cents")).toLongLong();
  t.status = r.value(QStringLiteral("status")).toString();
  t.paymentMethodType = r.value(QStringLiteral("payment_method_type")).toString();
  t.cardLastFour = LeituraLinha::texto(r.value(QStringLiteral("card_last_four")));
  t.nsu = LeituraLinha::texto(r.value(QStringLiteral("nsu")));
  t.authorizationCode = LeituraLinha::texto(r.value(QStringLiteral("authorization_code")));
  return t;
}

QString PagamentoHubService::rotuloProvedor(const QString& provider) {
  const QString p = provider.trimmed().toUpper();
  if (p == QStringLiteral("STONE")) return QStringLiteral("Stone / Ton");
  if (p == QStringLiteral("MERCADO_PAGO")) return QStringLiteral("Mercado Pago");
  if (p == QStringLiteral("INFINITE_PAY")) return QStringLiteral("InfinitePay");
  if (p == QStringLiteral("TEF")) return QStringLiteral("TEF (SiTef / PayGo / Linx)");
  return QStringLiteral("Manual / Externo");
}
