#include "services/payments/pagamento_provedor_contexto.h"

#include <QUrl>

#include <chrono>
#include <thread>

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "models/pagamento_transacao_model.h"
#include "platform/http_fetch.h"
#include "repositories/configuracao_repository.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/sync_service/sync_outbox_port.h"

std::shared_ptr<Database> PagamentoProvedorContexto::banco() const {
  return database ? database : DatabaseHelper::instance().database();
}

OutboxPort& PagamentoProvedorContexto::fila() const { return outbox ? *outbox : SyncOutboxPort::padrao(); }

QDateTime PagamentoProvedorContexto::agora() const { return (clock ? *clock : Clock::system()).now().toUTC(); }

void PagamentoProvedorContexto::pausar(qint64 ms) const {
  if (ms <= 0) return;
  if (esperar) {
    esperar(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString PagamentoProvedorContexto::configuracao(const QString& chave, const QString& padrao) const {
  QString v;
  try {
    v = ConfiguracaoRepository(banco()).get(chave).trimmed();
  } catch (const std::exception&) {
    // no settings table yet: the default
  }
  return v.isEmpty() ? padrao : v;
}

QString PagamentoProvedorContexto::baseUrl(const QString& chave, const QString& padrao) const {
  QString v = configuracao(chave, padrao);
  while (v.endsWith(QLatin1Char('/'))) v.chop(1);
  return v;
}

namespace PagamentoHttp {

QString segmento(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

Resposta enviar(const PagamentoProvedorContexto& ctx, const QByteArray& metodo, const QString& url,
                const Cabecalhos& cabecalhos, const std::optional<QByteArray>& corpo, int prazoSegundos) {
  HttpFetch::Request r;
  r.url = url;
  r.method = metodo;
  r.headers = cabecalhos;
  r.timeoutMs = prazoSegundos * 1000;
  if (ctx.limiteRequisicaoMs > 0 && ctx.limiteRequisicaoMs < r.timeoutMs) r.timeoutMs = ctx.limiteRequisicaoMs;
  r.maxBodyBytes = 4 * 1024 * 1024;
  r.jsonBody = corpo;
  const HttpFetch::Result h = HttpFetch::send(r);
  Resposta out;
  out.status = static_cast<int>(h.status);
  out.corpo = h.body;
  out.timeout = h.timedOut;
  out.erro = h.error;
  return out;
}

}  // namespace PagamentoHttp

namespace PagamentoCobranca {

PagamentoTransacaoModel novaTentativa(const PagamentoProvedorInterface::Cobranca& c,
                                      const PagamentoIntegracaoModel& integracao,
                                      const PagamentoTerminalModel& terminal, PaymentProviderType provedor,
                                      const QString& cnpjCredenciadora, const QDateTime& agora) {
  PagamentoTransacaoModel t;
  t.id = UuidUtil::v7();
  t.amountCents = c.amountCents;
  t.empresaId = integracao.empresaId;
  t.idempotencyKey = c.idempotencyKey;
  t.paymentMethodTipo = c.paymentMethodTipo;
  t.provider = provedor;
  t.saleId = c.saleId;
  t.status = PaymentTransactionStatus::SENDING;
  t.terminalId = terminal.id;
  t.installments = 1;
  t.cnpjCredenciadora = cnpjCredenciadora;
  t.criadoEm = agora;
  return t;
}

PagamentoTransacaoModel recusada(PagamentoLoggerService& logger, const QString& logId, int httpStatus,
                                 const QString& resposta, const PagamentoTransacaoModel& t, const QDateTime& agora) {
  const QString msg = PagamentoErroHelper::formatarErroCobranca(httpStatus, resposta);
  logger.registrarFimRequest({.httpStatus = httpStatus,
                              .logId = logId,
                              .errorCode = QStringLiteral("HTTP_%1").arg(httpStatus),
                              .errorMessage = msg,
                              .responsePayload = resposta});
  return t.copyWith({.status = PaymentTransactionStatus::DECLINED,
                     .errorMessage = msg,
                     .rawResponseJson = resposta,
                     .atualizadoEm = agora});
}

PagamentoTransacaoModel semResposta(PagamentoLoggerService& logger, const QString& logId, const QString& erro,
                                    const QString& comQuem, const PagamentoTransacaoModel& t, const QDateTime& agora) {
  logger.registrarFimRequest(
      {.httpStatus = 0, .logId = logId, .errorCode = QStringLiteral("NETWORK_ERROR"), .errorMessage = erro});
  return t.copyWith(
      {.status = PaymentTransactionStatus::UNKNOWN,
       .errorMessage = QStringLiteral("Falha de comunicação com ") + comQuem + QStringLiteral(": ") + erro,
       .atualizadoEm = agora});
}

PagamentoTransacaoModel estornoSemResposta(PagamentoLoggerService& logger, const QString& logId,
                                           const PagamentoHttp::Resposta& r, const EstornoSemResposta& textos,
                                           const PagamentoTransacaoModel& t, const QDateTime& agora) {
  const QString falha = textos.falha + r.erro;
  if (r.timeout) {
    logger.registrarFimRequest({.httpStatus = 408,
                                .logId = logId,
                                .errorCode = QStringLiteral("TIMEOUT"),
                                .errorMessage = textos.timeout,
                                .isTimeout = true});
    if (textos.reconciliar)
      return t.copyWith({.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED,
                         .errorMessage = *textos.reconciliar,
                         .atualizadoEm = agora});
    return t.copyWith({.errorMessage = falha, .atualizadoEm = agora});
  }
  logger.registrarFimRequest({.httpStatus = 0,
                              .logId = logId,
                              .errorCode = QStringLiteral("NET_ERROR"),
                              .errorMessage = textos.erroRede + r.erro});
  return t.copyWith({.errorMessage = falha, .atualizadoEm = agora});
}

PagamentoTransacaoModel estornoRespondido(PagamentoLoggerService& logger, const QString& logId,
                                          const PagamentoHttp::Resposta& r, const QString& provedor,
                                          const PagamentoTransacaoModel& t, const QDateTime& agora) {
  if (r.status == 200 || r.status == 201) {
    logger.registrarFimRequest({.httpStatus = r.status,
                                .logId = logId,
                                .success = true,
                                .providerStatus = QStringLiteral("REFUNDED"),
                                .responsePayload = r.texto()});
    return t.copyWith(
        {.status = PaymentTransactionStatus::REFUNDED, .rawResponseJson = r.texto(), .atualizadoEm = agora});
  }
  const QString msg = PagamentoErroHelper::formatarErroEstorno(r.status, provedor, r.texto());
  logger.registrarFimRequest({.httpStatus = r.status,
                              .logId = logId,
                              .errorCode = QString::number(r.status),
                              .errorMessage = msg,
                              .responsePayload = r.texto()});
  return t.copyWith({.errorMessage = msg, .atualizadoEm = agora});
}

}  // namespace PagamentoCobranca
