#include "services/payments/pagamento_provedor_contexto.h"

#include <QUrl>

#include <chrono>
#include <thread>

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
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

}  // namespace PagamentoCobranca
