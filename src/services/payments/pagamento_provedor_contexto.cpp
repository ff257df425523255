/*
 * Supplies the defaults of a provider's context, sends one blocking HTTP request, and turns the
 * start and the end of a charge or refund into an attempt record. A provider builds the attempt,
 * opens a log row, sends the request and hands the answer to one of the closing functions here.
 * Each closing function completes the row named by `logId` and returns a changed copy of the
 * attempt; storing that copy is left to the caller. A refund answer passes a chain of checks in
 * which a success status without proof ends in reconciliation.
 */
#include "services/payments/pagamento_provedor_contexto.h"

#include <QUrl>

#include <cmath>

#include <chrono>
#include <thread>

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "models/pagamento_transacao_model.h"
#include "platform/http_fetch.h"
#include "repositories/configuracao_repository.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/sync_service/sync_outbox_port.h"

std::shared_ptr<Database> PagamentoProvedorContexto::banco() const {
  return database ? database : DatabaseHelper::instance().database();
}

// The outbox is borrowed, not owned: whoever sets the pointer must keep it alive for as long as
// the returned reference is used.
OutboxPort& PagamentoProvedorContexto::fila() const { return outbox ? *outbox : SyncOutboxPort::padrao(); }

// The conversion also covers an injected clock, so attempts are stamped in UTC even when that
// clock answers in local time.
QDateTime PagamentoProvedorContexto::agora() const { return (clock ? *clock : Clock::system()).now().toUTC(); }

void PagamentoProvedorContexto::pausar(qint64 ms) const {
  // Zero and negative waits end before `esperar`, so an injected wait is called only with a
  // positive time.
  if (ms <= 0) return;
  if (esperar) {
    esperar(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString PagamentoProvedorContexto::configuracao(const QString& chave, const QString& padrao) const {
  QString v;
  // Opening the database is inside the try as well. Any standard exception leaves `v` empty, and
  // so does a value made only of blanks; both then give the default.
  try {
    v = ConfiguracaoRepository(banco()).get(chave).trimmed();
  } catch (const std::exception&) {
    // no settings table yet: the default
  }
  return v.isEmpty() ? padrao : v;
}

QString PagamentoProvedorContexto::baseUrl(const QString& chave, const QString& padrao) const {
  // Callers append paths that begin with "/", so every trailing slash must go, from the default as
  // well as from a configured value. A value ending in "//" loses both.
  QString v = configuracao(chave, padrao);
  while (v.endsWith(QLatin1Char('/'))) v.chop(1);
  return v;
}

namespace PagamentoHttp {

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing: "a/b?c" becomes
// "a%2Fb%3Fc".
QString segmento(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

Resposta enviar(const PagamentoProvedorContexto& ctx, const QByteArray& metodo, const QString& url,
                const Cabecalhos& cabecalhos, const std::optional<QByteArray>& corpo, int prazoSegundos) {
  HttpFetch::Request r;
  r.url = url;
  r.method = metodo;
  r.headers = cabecalhos;
  r.timeoutMs = prazoSegundos * 1000;
  // The context can only shorten a limit. With 45 seconds asked, a context limit of 200 gives 200
  // ms, while 0 or 60000 leaves 45000 ms.
  if (ctx.limiteRequisicaoMs > 0 && ctx.limiteRequisicaoMs < r.timeoutMs) r.timeoutMs = ctx.limiteRequisicaoMs;
  r.maxBodyBytes = 4 * 1024 * 1024;
  r.jsonBody = corpo;
  const HttpFetch::Result h = HttpFetch::send(r);
  // A failed exchange is reported through `timeout` and `erro`, so callers look at those before
  // they read `status` or `corpo`.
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
  // The caller's id wins because its row may already be stored under it; a fresh UUID here would
  // leave that row without its outcome.
  t.id = c.tentativaId.isEmpty() ? UuidUtil::v7() : c.tentativaId;
  t.amountCents = c.amountCents;
  t.empresaId = integracao.empresaId;
  t.idempotencyKey = c.idempotencyKey;
  t.paymentMethodTipo = c.paymentMethodTipo;
  t.provider = provedor;
  t.saleId = c.saleId;
  t.conta = c.conta;
  t.status = PaymentTransactionStatus::SENDING;
  t.terminalId = terminal.id;
  // `c.installments` is not read, so the record agrees with the single instalment that the Stone
  // request asks for.
  t.installments = 1;
  t.cnpjCredenciadora = cnpjCredenciadora;
  t.criadoEm = agora;
  return t;
}

PagamentoTransacaoModel recusada(PagamentoLoggerService& logger, const QString& logId, int httpStatus,
                                 const QString& resposta, const PagamentoTransacaoModel& t, const QDateTime& agora) {
  // a provider's error may echo the credentials it was sent: the attempt keeps it masked
  const QString mascarada = PagamentoLoggerService::mascararTexto(resposta);
  // Built from the masked text, because this message goes to both the log and the attempt. The log
  // call below gets the raw answer, which the logger masks itself.
  const QString msg = PagamentoErroHelper::formatarErroCobranca(httpStatus, mascarada);
  logger.registrarFimRequest({.httpStatus = httpStatus,
                              .logId = logId,
                              .errorCode = QStringLiteral("HTTP_%1").arg(httpStatus),
                              .errorMessage = msg,
                              .responsePayload = resposta});
  return t.copyWith({.status = PaymentTransactionStatus::DECLINED,
                     .errorMessage = msg,
                     .rawResponseJson = mascarada,
                     .atualizadoEm = agora});
}

PagamentoTransacaoModel semResposta(PagamentoLoggerService& logger, const QString& logId, const QString& erro,
                                    const QString& comQuem, const PagamentoTransacaoModel& t, const QDateTime& agora) {
  logger.registrarFimRequest(
      {.httpStatus = 0, .logId = logId, .errorCode = QStringLiteral("NETWORK_ERROR"), .errorMessage = erro});
  // UNKNOWN, not DECLINED: the provider may have acted on the request before the connection
  // failed, and calling it refused would invite a second charge.
  return t.copyWith(
      {.status = PaymentTransactionStatus::UNKNOWN,
       .errorMessage = QStringLiteral("Falha de comunicação com ") + comQuem + QStringLiteral(": ") + erro,
       .atualizadoEm = agora});
}

PagamentoTransacaoModel estornoSemResposta(PagamentoLoggerService& logger, const QString& logId,
                                           const PagamentoHttp::Resposta& r, const EstornoSemResposta& textos,
                                           const PagamentoTransacaoModel& t, const QDateTime& agora) {
  const QString falha = textos.falha + r.erro;
  // The two failures differ in what the attempt becomes. A timeout can move it to
  // RECONCILIATION_REQUIRED, while another network error changes only its message and time, so an
  // APPROVED attempt stays APPROVED.
  if (r.timeout) {
    logger.registrarFimRequest({.httpStatus = 408,
                                .logId = logId,
                                .errorCode = QStringLiteral("TIMEOUT"),
                                .errorMessage = textos.timeout,
                                .isTimeout = true});
    // Without a reconciliation text the provider has not asked for that state, and the attempt
    // keeps its status after a timeout too.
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

// Built from the attempt's id alone: attempt "abc" always gives "estorno-abc". Adding a time or a
// counter would make each retry look like a new refund.
QString chaveEstorno(const PagamentoTransacaoModel& t) { return QStringLiteral("estorno-") + t.id; }

namespace {

bool prJaEstornado(const QString& corpo) {
  // Lower-casing first lets one list cover any case. The Portuguese stems stop before the last
  // vowel, so "Já estornado" and "JÁ ESTORNADA" both match.
  const QString c = corpo.toLower();
  return c.contains(QLatin1String("already refunded")) || c.contains(QLatin1String("already_refunded")) ||
         c.contains(QLatin1String("already been refunded")) || c.contains(QStringLiteral("já estornad")) ||
         c.contains(QLatin1String("ja estornad"));
}

// Compares whole values, not parts: "refunded" matches "REFUNDED", but "REFUNDED_PARTIAL" does
// not.
bool prEm(const QString& valor, const QStringList& lista) {
  for (const QString& v : lista)
    if (valor.compare(v, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Why the answer does not prove the refund of `t`, or empty when it does.
QString prDuvida(const PJson& r, const PagamentoTransacaoModel& t, const LeituraEstorno& l) {
  // Only what the answer states is judged: an absent or empty id raises no doubt. The ids are
  // pooled, so a field matches when it holds any known id of the attempt.
  for (const QByteArray& campo : l.camposId) {
    const auto id = PagamentoJson::campo(r, campo.constData());
    if (id && !id->isEmpty() && !l.ids.contains(*id))
      return QStringLiteral("a resposta do estorno fala de outro pagamento (") + *id + QLatin1Char(')');
  }
  for (const QByteArray& campo : l.camposValor) {
    const auto texto = PagamentoJson::campo(r, campo.constData());
    if (!texto) continue;
    bool ok = false;
    const double v = texto->toDouble(&ok);
    // Rounding matters for amounts in reais: 19.99 * 100.0 falls just below 1999 in binary, and
    // truncation would give 1998. Text that is not a number becomes -1, which matches no charged
    // amount.
    const qint64 centavos = ok ? std::llround(l.valorEmReais ? v * 100.0 : v) : -1;
    if (centavos != t.amountCents)
      return QStringLiteral("a resposta do estorno traz outro valor (%1) que o pedido (%2 centavos)")
          .arg(*texto)
          .arg(t.amountCents);
  }
  return {};
}

}  // namespace

PagamentoTransacaoModel estornoRespondido(PagamentoLoggerService& logger, const QString& logId,
                                          const PagamentoHttp::Resposta& r, const QString& provedor,
                                          const PagamentoTransacaoModel& t, const QDateTime& agora,
                                          const LeituraEstorno& leitura) {
  const QString texto = PagamentoLoggerService::mascararTexto(r.texto());
  // The three lambdas below are the only exits, and each completes the log row once. They differ
  // in the status: REFUNDED, unchanged, or RECONCILIATION_REQUIRED.
  auto estornado = [&](const QString& status) {
    logger.registrarFimRequest({.httpStatus = r.status,
                                .logId = logId,
                                .success = true,
                                .providerStatus = status,
                                .responsePayload = r.texto()});
    return t.copyWith({.status = PaymentTransactionStatus::REFUNDED, .rawResponseJson = texto, .atualizadoEm = agora});
  };
  auto recusado = [&](const QString& motivo, const QString& codigo) {
    const QString msg = PagamentoLoggerService::mascararTexto(motivo);
    logger.registrarFimRequest({.httpStatus = r.status,
                                .logId = logId,
                                .errorCode = codigo,
                                .errorMessage = msg,
                                .responsePayload = r.texto()});
    // The status is left alone because a refused refund means the original payment still stands.
    return t.copyWith({.errorMessage = msg, .atualizadoEm = agora});
  };
  auto incerto = [&](const QString& porque) {
    const QString msg = PagamentoLoggerService::mascararTexto(
        QStringLiteral("Resposta de estorno da ") + provedor + QStringLiteral(" não confirma a devolução (") + porque +
        QStringLiteral("). É obrigatório reconciliar com a adquirente."));
    logger.registrarFimRequest({.httpStatus = r.status,
                                .logId = logId,
                                .errorCode = QStringLiteral("ESTORNO_INCERTO"),
                                .errorMessage = msg,
                                .responsePayload = r.texto()});
    return t.copyWith({.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED,
                       .errorMessage = msg,
                       .rawResponseJson = texto,
                       .atualizadoEm = agora});
  };
  if (r.status < 200 || r.status > 299) {
    // a retry of a refund that went through is answered as a conflict
    if (r.status >= 400 && r.status <= 499 && prJaEstornado(r.texto())) return estornado(QStringLiteral("REFUNDED"));
    // A server error does not show whether the refund was carried out before it, so it counts
    // neither as a refusal nor as a success.
    if (r.status >= 500) return incerto(QStringLiteral("HTTP %1").arg(r.status));
    return recusado(PagamentoErroHelper::formatarErroEstorno(r.status, provedor, texto), QString::number(r.status));
  }
  const auto corpo = PagamentoJson::decodificar(r.corpo);
  if (!corpo || !corpo->is_object()) return incerto(QStringLiteral("resposta vazia ou não JSON"));
  const QString status = PagamentoJson::primeiro(*corpo, {"status", "state"}).value_or(QString());
  // Refusals are looked up first, so a value present in both lists counts as a refusal.
  if (prEm(status, leitura.recusado))
    return recusado(QStringLiteral("Estorno recusado pela ") + provedor + QStringLiteral(" (status ") + status +
                        QStringLiteral(")."),
                    QStringLiteral("ESTORNO_RECUSADO"));
  // Success is a closed list. A status such as "PROCESSING", or none, goes to reconciliation
  // instead of being taken as money returned.
  if (!prEm(status, leitura.estornado))
    return incerto(status.isEmpty() ? QStringLiteral("sem status") : QStringLiteral("status ") + status);
  // Runs last, since the id and the amount matter only once the status claims a refund. For a
  // charge of 1000 centavos, "REFUNDED" with an amount of 500 ends in reconciliation.
  const QString duvida = prDuvida(*corpo, t, leitura);
  if (!duvida.isEmpty()) return incerto(duvida);
  return estornado(status);
}

}  // namespace PagamentoCobranca
