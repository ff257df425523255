/*
 * Charges, follows, cancels and refunds payments on Stone card machines over a JSON API, and also
 * lists the machines and tests the connection. Order answers pass first through
 * `stoneAplicarResposta`, which lays their fields over the attempt, and then through
 * `stoneConferida`, which decides whether the outcome may be believed. Charges, refunds, listings
 * and connection tests open a log row before the request and complete it before they return;
 * status reads, key lookups and cancellations write no row. The ids learnt from one answer steer
 * the later calls, so the caller has to keep the returned attempt.
 */
#include "services/payments/stone_payment_service.h"

#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"

using PagamentoJson::s;

namespace {

const QString kStoneProvedor = QStringLiteral("STONE");

// The answer's fields over the attempt; an absent one keeps the attempt's value.
PagamentoTransacaoModel stoneAplicarResposta(const PagamentoTransacaoModel& t, const PJson& r, const QDateTime& agora) {
  using PagamentoJson::campo;
  using PagamentoJson::primeiro;
  PagamentoTransacaoModel::Alteracoes a;
  // The status is set from every answer: one without a status gives an empty text, which
  // `mapearStatus` turns into UNKNOWN.
  a.status = StonePaymentService::mapearStatus(campo(r, "status").value_or(QString()));
  // the attempt's own ids are never replaced by what an answer names
  if (!t.providerOrderId || t.providerOrderId->isEmpty()) a.providerOrderId = primeiro(r, {"order_id", "id"});
  if (!t.providerPaymentId || t.providerPaymentId->isEmpty()) a.providerPaymentId = campo(r, "payment_id");
  // This id matters after the charge: `estornarTransacao` puts it in the refund's path and falls
  // back to the payment id only when it is unset.
  if (!t.providerTransactionId || t.providerTransactionId->isEmpty())
    a.providerTransactionId = primeiro(r, {"transaction_id", "nsu"});
  a.authorizationCode = primeiro(r, {"authorization_code", "cAut"});
  a.nsu = primeiro(r, {"nsu", "host_nsu"});
  // Card data is looked for inside "card" first and then at the top level, field by field, so a
  // "card" object without a brand can still be completed by a top-level "brand".
  const PJson* cartao = PagamentoJson::objeto(r, "card");
  a.cardBrand = cartao ? campo(*cartao, "brand") : std::nullopt;
  if (!a.cardBrand) a.cardBrand = campo(r, "brand");
  a.cardLastFour = cartao ? campo(*cartao, "last_four_digits") : std::nullopt;
  if (!a.cardLastFour) a.cardLastFour = campo(r, "last_four");
  a.cnpjCredenciadora = StonePaymentService::kCnpjCredenciadora;
  // The whole answer is kept with the attempt, so it is masked here and not only in the log.
  a.rawResponseJson = PagamentoLoggerService::mascararTexto(PagamentoJson::codificarTexto(r));
  a.atualizadoEm = agora;
  return t.copyWith(a);
}

// What an answer names that is not the attempt: another order or payment (each judged where
// both know it) or another amount.
std::optional<QString> stoneDivergencia(const PJson& r, const PagamentoTransacaoModel& t, qint64 cobrado) {
  // Pairs each id the answer names with the one the attempt already holds, so an order id is never
  // compared with a payment id.
  const std::pair<std::optional<QString>, std::optional<QString>> ids[] = {
      {PagamentoJson::primeiro(r, {"order_id", "id"}), t.providerOrderId},
      {PagamentoJson::campo(r, "payment_id"), t.providerPaymentId}};
  for (const auto& [nomeado, conhecido] : ids) {
    // A new charge knows neither id yet, so nothing is compared here on its first answer and only
    // the amount can diverge.
    if (!conhecido || conhecido->trimmed().isEmpty()) continue;
    if (nomeado && nomeado->trimmed() != conhecido->trimmed())
      return QStringLiteral("outro pagamento (") + nomeado->trimmed() + QLatin1Char(')');
  }
  // The id lists go in empty because the ids were settled by the loop above; this call is left
  // with the amount.
  return PagamentoJson::divergencia(r, {}, {}, "amount", false, cobrado);
}

// An approval naming another order or another amount is not this charge's payment: the attempt
// goes to reconciliation with what was read, and no authorisation of its own. A refund read of
// another order, payment or amount, or naming none of them, says nothing of this payment: the
// attempt stays as it was.
PagamentoTransacaoModel stoneConferida(const PagamentoTransacaoModel& antes, const PagamentoTransacaoModel& lida,
                                       const PJson& r, qint64 cobrado, const QDateTime& agora) {
  using S = PaymentTransactionStatus;
  // Only statuses that say money moved need proof. A DECLINED, WAITING_TERMINAL or UNKNOWN read is
  // returned as it came.
  if (lida.status != S::APPROVED && lida.status != S::REFUNDED && lida.status != S::PARTIALLY_REFUNDED) return lida;
  // Compared with `antes`, not `lida`: the latter may already have taken its ids from this same
  // answer, which would then be checked against itself and always agree.
  auto diverge = stoneDivergencia(r, antes, cobrado);
  // a refund read counts only when it names this payment and its amount
  if (!diverge && lida.status != S::APPROVED) {
    // The key stands in for a missing order id because status reads use it in the order's path, so
    // an answer may name the order by it.
    QStringList ids{antes.providerOrderId.value_or(antes.idempotencyKey)};
    for (const auto& id : {antes.providerPaymentId, antes.providerTransactionId})
      if (id) ids << *id;
    diverge = PagamentoJson::semNome(r, {"order_id", "id", "payment_id", "transaction_id"}, ids, "amount");
  }
  if (!diverge) return lida;
  if (lida.status != S::APPROVED) {
    Log::warn(QStringLiteral("[StoneService] Estorno lido não confere com a cobrança ") + antes.idempotencyKey +
              QStringLiteral(": ") + *diverge);
    // The whole read is dropped, not just its status, so ids and card data taken from a doubtful
    // refund answer do not reach the attempt.
    return antes;
  }
  Log::warn(QStringLiteral("[StoneService] Aprovação não confere com a cobrança ") + lida.idempotencyKey +
            QStringLiteral(": ") + *diverge);
  // Starts from the read so that the raw answer stays at hand for the reconciliation. For a charge
  // of 1000 centavos answered as APPROVED with 1500, the result is RECONCILIATION_REQUIRED, 1000
  // centavos and no authorisation code.
  PagamentoTransacaoModel out = lida;
  out.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
  out.amountCents = cobrado;
  // The code and the NSU belong to the approval that did not match; left in place, they would make
  // this attempt look authorised.
  out.authorizationCode.reset();
  out.nsu.reset();
  out.errorMessage = QStringLiteral(
      "A Stone informou uma aprovação que não confere com esta cobrança (ordem ou valor diferente). Confira a "
      "maquininha antes de seguir.");
  out.atualizadoEm = agora;
  return out;
}

}  // namespace

StonePaymentService::StonePaymentService(PagamentoProvedorContexto contexto) : ctx_(std::move(contexto)) {}

// Matches by part of the name, so "CARTAO_DEBITO" and "debit" both give "debit_card". The order of
// the tests decides when a name holds two of the words, and an empty or unlisted type goes out as
// "credit_card".
QString StonePaymentService::mapearFormaPagamento(const QString& tipo) {
  const QString t = tipo.trimmed().toUpper();
  if (t.contains(QLatin1String("DEBIT"))) return QStringLiteral("debit_card");
  if (t.contains(QLatin1String("CREDIT"))) return QStringLiteral("credit_card");
  if (t.contains(QLatin1String("PIX"))) return QStringLiteral("pix");
  if (t.contains(QLatin1String("VOUCHER")) || t.contains(QLatin1String("VALE"))) return QStringLiteral("voucher");
  return QStringLiteral("credit_card");
}

// Case is ignored and the whole word must match: "paid" gives APPROVED and "waiting_payment" gives
// WAITING_TERMINAL. A new provider status falls to UNKNOWN, so it is taken neither as paid nor as
// refused until it is listed here.
PaymentTransactionStatus StonePaymentService::mapearStatus(const QString& status) {
  using S = PaymentTransactionStatus;
  const QString st = status.toUpper();
  if (st == QLatin1String("APPROVED") || st == QLatin1String("PAID") || st == QLatin1String("CONFIRMED"))
    return S::APPROVED;
  if (st == QLatin1String("DECLINED") || st == QLatin1String("REJECTED")) return S::DECLINED;
  if (st == QLatin1String("CANCELED")) return S::CANCELED;
  if (st == QLatin1String("REFUNDED") || st == QLatin1String("REVERSED")) return S::REFUNDED;
  if (st == QLatin1String("PARTIALLY_REFUNDED")) return S::PARTIALLY_REFUNDED;
  if (st == QLatin1String("PROCESSING") || st == QLatin1String("WAITING_PAYMENT")) return S::WAITING_TERMINAL;
  return S::UNKNOWN;
}

QString StonePaymentService::baseUrl(const PagamentoIntegracaoModel& integracao) const {
  // Only "SANDBOX", in any case, selects the test address; every other value, an empty one
  // included, goes to production.
  if (integracao.ambiente.toUpper() == QLatin1String("SANDBOX"))
    return ctx_.baseUrl(kChaveUrlSandbox, kUrlSandboxPadrao);
  return ctx_.baseUrl(kChaveUrlProducao, kUrlProducaoPadrao);
}

PagamentoHttp::Cabecalhos StonePaymentService::cabecalhos(const PagamentoIntegracaoModel& integracao,
                                                          const std::optional<QString>& idempotencia) const {
  // Registered before each request goes out, so that an answer or error echoing the key is masked
  // when it is kept.
  PagamentoLoggerService::protegerValores({integracao.stoneApiKey});
  PagamentoHttp::Cabecalhos h{{"Content-Type", "application/json"},
                              {"Accept", "application/json"},
                              {"X-Stone-Service-Referer", integracao.serviceRefererName.toUtf8()}};
  if (integracao.merchantCode && !integracao.merchantCode->isEmpty())
    h.append({"X-Stone-Merchant-Code", integracao.merchantCode->toUtf8()});
  if (!integracao.stoneApiKey.isEmpty()) h.append({"Authorization", "Bearer " + integracao.stoneApiKey.toUtf8()});
  // Passed by the charge and the refund only, the two calls whose repetition could move money
  // twice.
  if (idempotencia) h.append({"X-Idempotency-Key", idempotencia->toUtf8()});
  return h;
}

PagamentoTransacaoModel StonePaymentService::enviarCobranca(const Cobranca& c,
                                                            const PagamentoIntegracaoModel& integracao,
                                                            const PagamentoTerminalModel& terminal) {
  auto& logger = PagamentoLoggerService::instance();
  const QString requestId = PagamentoLoggerService::gerarRequestId();
  const QString url = baseUrl(integracao) + QStringLiteral("/pos/orders");

  // Built once, before the request, and never changed: each exit returns a copy of it, so the id
  // and the key stay the same whatever happens.
  const PagamentoTransacaoModel t = PagamentoCobranca::novaTentativa(
      c, integracao, terminal, PaymentProviderType::STONE, kCnpjCredenciadora, ctx_.agora());

  PJson corpo;
  corpo["idempotency_key"] = s(c.idempotencyKey);
  corpo["terminal_id"] = s(terminal.terminalIdExterno);
  corpo["amount"] = c.amountCents;
  corpo["payment_method"] = s(mapearFormaPagamento(c.paymentMethodTipo));
  corpo["installments"] = 1;
  // A charge with no sale is referred to by its idempotency key, so the reference is never left
  // out.
  corpo["external_reference"] = s(c.saleId.value_or(c.idempotencyKey));
  // Encoded once, so the log row describes the same body that is sent.
  const QByteArray corpoTexto = PagamentoJson::codificar(corpo);

  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = url,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("ENVIAR_COBRANCA"),
                                                     .provider = kStoneProvedor,
                                                     .requestId = requestId,
                                                     .saleId = c.saleId,
                                                     .paymentAttemptId = c.idempotencyKey,
                                                     .terminalId = terminal.id,
                                                     .requestPayload = QString::fromUtf8(corpoTexto)});
  Log::info(QStringLiteral("[StoneService] Disparando cobrança: ") + QString::fromUtf8(corpoTexto));

  const auto r = PagamentoHttp::enviar(ctx_, "POST", url, cabecalhos(integracao, c.idempotencyKey), corpoTexto, 45);
  // Tested before `respondeu()` so that a timeout is logged as 408 TIMEOUT and not as a plain
  // network error. The customer may still pay at the machine, hence UNKNOWN; `buscarPelaChave` can
  // ask about it later.
  if (r.timeout) {
    Log::warn(QStringLiteral("[StoneService] Timeout de rede detectado. Marcando como UNKNOWN."));
    const QString msg = QStringLiteral("Tempo limite esgotado. Transação em estado incerto.");
    logger.registrarFimRequest({.httpStatus = 408,
                                .logId = inicio.id,
                                .errorCode = QStringLiteral("TIMEOUT"),
                                .errorMessage = msg,
                                .isTimeout = true});
    return t.copyWith({.status = PaymentTransactionStatus::UNKNOWN, .errorMessage = msg, .atualizadoEm = ctx_.agora()});
  }
  // Holds the transport error, or the reason a successful answer could not be read; both cases
  // leave through `semResposta` at the end.
  QString falha = r.erro;
  if (r.respondeu()) {
    if (r.status == 200 || r.status == 201) {
      const auto resposta = PagamentoJson::decodificar(r.corpo);
      if (resposta && resposta->is_object()) {
        // The answer's status replaces PROCESSING, so this value comes back only when
        // `stoneConferida` rejects a refund read and returns the attempt it was given.
        const PagamentoTransacaoModel enviada = t.copyWith({.status = PaymentTransactionStatus::PROCESSING});
        const auto resultado = stoneConferida(enviada, stoneAplicarResposta(enviada, *resposta, ctx_.agora()),
                                              *resposta, c.amountCents, ctx_.agora());
        // `success` records that the exchange worked, not that the customer paid: a 200 answer
        // with "DECLINED" is logged as a success with that provider status.
        logger.registrarFimRequest({.httpStatus = r.status,
                                    .logId = inicio.id,
                                    .success = true,
                                    .providerStatus = PagamentoJson::campo(*resposta, "status"),
                                    .responsePayload = PagamentoJson::codificarTexto(*resposta)});
        return resultado;
      }
      // A 200 or 201 with an unreadable body still suggests that the order was created, so the
      // attempt becomes UNKNOWN, not DECLINED.
      falha = QStringLiteral("resposta da Stone não é um objeto JSON");
    } else {
      return PagamentoCobranca::recusada(logger, inicio.id, r.status, r.texto(), t, ctx_.agora());
    }
  }
  Log::warn(QStringLiteral("[StoneService] Falha de comunicação: ") + falha);
  return PagamentoCobranca::semResposta(logger, inicio.id, falha, QStringLiteral("a Stone"), t, ctx_.agora());
}

// Any failure to read (no answer, a status other than 200, a body that is not an object) returns
// the attempt untouched, so a poll that fails cannot undo what is already known.
PagamentoTransacaoModel StonePaymentService::consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                             const PagamentoTransacaoModel& t) {
  const QString ordem = t.providerOrderId.value_or(t.idempotencyKey);
  const auto r = PagamentoHttp::enviar(
      ctx_, "GET", baseUrl(integracao) + QStringLiteral("/pos/orders/") + PagamentoHttp::segmento(ordem),
      cabecalhos(integracao), std::nullopt, 15);
  if (!r.respondeu()) {
    if (!r.timeout) Log::warn(QStringLiteral("[StoneService] Erro ao consultar status: ") + r.erro);
    return t;
  }
  if (r.status != 200) return t;
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) {
    Log::warn(QStringLiteral("[StoneService] Erro ao consultar status: resposta não é um objeto JSON"));
    return t;
  }
  // The attempt's own amount is the reference, so an approval of another amount goes to
  // reconciliation here just as it does on the first answer.
  return stoneConferida(t, stoneAplicarResposta(t, *resposta, ctx_.agora()), *resposta, t.amountCents, ctx_.agora());
}

PagamentoProvedorInterface::PelaChave StonePaymentService::buscarPelaChave(const PagamentoIntegracaoModel& integracao,
                                                                           const PagamentoTransacaoModel& t) {
  using A = PelaChave::Achado;
  // the order is known by the key its request carried until its answer names the order's own id
  const auto r = PagamentoHttp::enviar(
      ctx_, "GET", baseUrl(integracao) + QStringLiteral("/pos/orders/") + PagamentoHttp::segmento(t.idempotencyKey),
      cabecalhos(integracao), std::nullopt, 15);
  // An empty result carries `semResposta`, the default of `achado`: the order may exist, but
  // nothing was learnt.
  if (!r.respondeu()) return {};
  // Only a 404 is read as proof that no order carries the key. Treating a 500 or a 401 the same
  // way could lead to charging again for an order that exists.
  if (r.status == 404) return {A::nenhuma, t};
  if (r.status != 200) return {};
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) return {};
  // The path names a single order, so this provider never reports `varias`.
  return {A::uma,
          stoneConferida(t, stoneAplicarResposta(t, *resposta, ctx_.agora()), *resposta, t.amountCents, ctx_.agora())};
}

bool StonePaymentService::cancelarCobranca(const PagamentoIntegracaoModel& integracao,
                                           const PagamentoTransacaoModel& t) {
  const QString ordem = t.providerOrderId.value_or(t.idempotencyKey);
  const auto r = PagamentoHttp::enviar(
      ctx_, "POST",
      baseUrl(integracao) + QStringLiteral("/pos/orders/") + PagamentoHttp::segmento(ordem) + QStringLiteral("/cancel"),
      cabecalhos(integracao), std::nullopt, 15);
  // False means that the cancellation was not confirmed. After a timeout the order may still have
  // been cancelled, so a caller that needs certainty has to read the status.
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[StoneService] Erro ao cancelar cobrança: ") + r.erro);
    return false;
  }
  return r.status == 200 || r.status == 204;
}

// The partial amount is left unnamed and unread: the refund is always of the whole payment, and
// the answer is later checked against the full `amountCents`.
PagamentoTransacaoModel StonePaymentService::estornarTransacao(std::optional<qint64>,
                                                               const PagamentoIntegracaoModel& integracao,
                                                               const std::optional<QString>& motivo,
                                                               const PagamentoTransacaoModel& t) {
  const std::optional<QString> txId = t.providerTransactionId ? t.providerTransactionId : t.providerPaymentId;
  // Ends before any request or log row. The status stays as it was, and so does the last update
  // time when the attempt has one; only the message changes.
  if (!txId || txId->isEmpty())
    return t.copyWith({.errorMessage = QStringLiteral("Identificador Stone não encontrado na transação para estorno."),
                       .atualizadoEm = t.atualizadoEm ? *t.atualizadoEm : ctx_.agora()});
  auto& logger = PagamentoLoggerService::instance();
  const QString url = baseUrl(integracao) + QStringLiteral("/pos/transactions/") + PagamentoHttp::segmento(*txId) +
                      QStringLiteral("/refund");
  // Describes the refund for the log row; the request itself is sent without a body, with the
  // transaction named in its path.
  PJson payload;
  payload["txId"] = s(*txId);
  payload["motivo"] = s(motivo.value_or(QStringLiteral("Cancelamento de venda")));
  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = url,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("ESTORNO_TRANSACAO"),
                                                     .provider = kStoneProvedor,
                                                     .requestId = PagamentoLoggerService::gerarRequestId(),
                                                     .saleId = t.saleId,
                                                     .paymentAttemptId = t.id,
                                                     .terminalId = t.terminalId,
                                                     .requestPayload = PagamentoJson::codificarTexto(payload)});
  // The key depends only on the attempt, so calling again after a timeout repeats the same refund.
  // The 20 seconds are also written in the timeout message below and have to change together with
  // it.
  const auto r = PagamentoHttp::enviar(ctx_, "POST", url, cabecalhos(integracao, PagamentoCobranca::chaveEstorno(t)),
                                       std::nullopt, 20);
  if (!r.respondeu())
    return PagamentoCobranca::estornoSemResposta(
        logger, inicio.id, r,
        {QStringLiteral("Timeout de 20s ao comunicar estorno com a Stone. Necessária reconciliação."),
         QStringLiteral("Timeout na solicitação de estorno Stone. É obrigatório reconciliar com a adquirente."),
         QStringLiteral("Erro de comunicação ao estornar na Stone: "),
         QStringLiteral("Falha de comunicação ao solicitar estorno Stone: ")},
        t, ctx_.agora());
  PagamentoCobranca::LeituraEstorno leitura;
  // A cancelled status counts as money returned here, because this is the answer to a refund
  // request; `mapearStatus` keeps CANCELED apart for orders.
  leitura.estornado = {QStringLiteral("REFUNDED"), QStringLiteral("REVERSED"), QStringLiteral("CANCELED"),
                       QStringLiteral("CANCELLED")};
  leitura.recusado = {QStringLiteral("DECLINED"), QStringLiteral("REJECTED"), QStringLiteral("FAILED"),
                      QStringLiteral("DENIED")};
  leitura.camposId = {"transaction_id", "payment_id", "order_id"};
  // Holds at least one id, since `txId` was checked above and comes from one of these fields. An
  // answer that names some other payment is therefore always noticed.
  for (const auto& id : {t.providerTransactionId, t.providerPaymentId, t.providerOrderId})
    if (id && !id->isEmpty()) leitura.ids << *id;
  // `valorEmReais` stays false, so the amounts are read as centavos: "1000" confirms a charge of
  // 1000, while "10.00" would be read as 10 and sent to reconciliation.
  leitura.camposValor = {"amount", "refunded_amount"};
  return PagamentoCobranca::estornoRespondido(logger, inicio.id, r, QStringLiteral("Stone"), t, ctx_.agora(), leitura);
}

TerminalSyncResult StonePaymentService::sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao,
                                                                      const QString& empresaId) {
  auto& logger = PagamentoLoggerService::instance();
  const QString requestId = PagamentoLoggerService::gerarRequestId();
  const QString url = baseUrl(integracao) + QStringLiteral("/pos/terminals");
  PagamentoLoggerService::Inicio ini{.empresaId = empresaId,
                                     .endpoint = url,
                                     .httpMethod = QStringLiteral("GET"),
                                     .operacao = QStringLiteral("SINCRONIZAR_TERMINAIS"),
                                     .provider = kStoneProvedor,
                                     .requestId = requestId};
  // Completes the log row and builds the failed result from the same values, so the screen and the
  // log cannot disagree. `log` stays empty when the row could not be written.
  auto falhou = [&](const QString& logId, int status, const QString& codigo, const QString& msg,
                    const QVariant& resposta = {}, bool timeout = false) {
    TerminalSyncResult out;
    out.httpStatus = status;
    out.errorMessage = msg;
    out.log = logger.registrarFimRequest({.httpStatus = status,
                                          .logId = logId,
                                          .errorCode = codigo,
                                          .errorMessage = msg,
                                          .responsePayload = resposta,
                                          .isTimeout = timeout});
    return out;
  };
  // Without a key nothing is sent, yet a row is still opened and completed so that the try is
  // visible in the log. The 400 is set here and does not come from the provider.
  if (integracao.stoneApiKey.isEmpty()) {
    ini.requestPayload = QStringLiteral(R"({"motivo":"Chave de API ausente"})");
    const auto inicio = logger.registrarInicioRequest(ini);
    return falhou(inicio.id, 400, QStringLiteral("MISSING_CREDENTIALS"),
                  QStringLiteral("Chave de API da Stone não configurada."));
  }
  const auto inicio = logger.registrarInicioRequest(ini);
  const auto r = PagamentoHttp::enviar(ctx_, "GET", url, cabecalhos(integracao), std::nullopt, 10);
  if (r.timeout)
    return falhou(inicio.id, 408, QStringLiteral("TIMEOUT"),
                  QStringLiteral("Tempo limite esgotado ao buscar terminais Stone."), {}, true);
  // From here on, failures that have no HTTP error status only fill `erro` and fall through to the
  // single exit at the end.
  QString erro = r.erro;
  if (r.respondeu()) {
    if (r.status != 200)
      return falhou(inicio.id, r.status, QStringLiteral("HTTP_%1").arg(r.status),
                    PagamentoErroHelper::formatarErroSincronizacao(r.status, QStringLiteral("Stone")), r.texto());
    const auto resposta = PagamentoJson::decodificar(r.corpo);
    if (!resposta) {
      erro = QStringLiteral("resposta da Stone não é JSON");
    } else {
      QList<PagamentoTerminalModel> maquinas;
      // The list is all or nothing: one item that is not an object discards the machines already
      // read, so that a shortened list is not taken for the full one.
      bool valido = true;
      if (resposta->is_array()) {
        for (const PJson& item : *resposta) {
          if (!item.is_object()) {
            valido = false;
            erro = QStringLiteral("item da lista de terminais não é um objeto JSON");
            break;
          }
          using PagamentoJson::campo;
          using PagamentoJson::primeiro;
          const QString externo = primeiro(item, {"terminal_id", "id"}).value_or(QString());
          PagamentoTerminalModel m(empresaId, PaymentProviderType::STONE, externo,
                                   primeiro(item, {"name", "alias"}).value_or(QStringLiteral("Stone Terminal")));
          // The id is new on every call, so a machine listed twice gets two ids; the provider's id
          // in `externo` is what links it to an earlier listing.
          m.id = UuidUtil::v7();
          m.integrationId = integracao.id;
          m.serialNumber = campo(item, "serial_number");
          m.modelo = campo(item, "model").value_or(QStringLiteral("S920"));
          const auto online = item.find("online");
          const auto ativo = item.find("active");
          // Only real JSON booleans count, and the type is checked before `get<bool>()`: "online":
          // "yes" is treated as if the member were absent.
          const bool temOnline = online != item.end() && online->is_boolean();
          const bool temAtivo = ativo != item.end() && ativo->is_boolean();
          // Either flag set to true is enough for ATIVO, so online false with active true is still
          // ATIVO. Online false without that gives INATIVO, and active false on its own gives
          // VINCULADO.
          if (temOnline && online->get<bool>())
            m.statusConexao = QStringLiteral("ATIVO");
          else if (temAtivo && ativo->get<bool>())
            m.statusConexao = QStringLiteral("ATIVO");
          else if (temOnline)
            m.statusConexao = QStringLiteral("INATIVO");
          else
            m.statusConexao = QStringLiteral("VINCULADO");
          m.ativo = true;
          // The same four for each machine; they are not read from the answer.
          m.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX"),
                           QStringLiteral("VOUCHER")};
          m.ultimaVerificacao = ctx_.agora();
          m.criadoEm = ctx_.agora();
          maquinas << m;
        }
      }
      if (valido) {
        TerminalSyncResult out;
        out.success = true;
        out.httpStatus = 200;
        out.terminals = maquinas;
        // The row keeps only the number of machines, not the list itself.
        out.log = logger.registrarFimRequest(
            {.httpStatus = 200,
             .logId = inicio.id,
             .success = true,
             .responsePayload = QStringLiteral("%1 terminais recebidos").arg(maquinas.size())});
        return out;
      }
    }
  }
  // Reached by a network error, a body that is not JSON or a bad item. The row gets status 0 in
  // all three cases, even when the HTTP status was 200, and `erro` tells them apart.
  Log::warn(QStringLiteral("[StoneService] Erro ao sincronizar terminais: ") + erro);
  return falhou(inicio.id, 0, QStringLiteral("ERROR"), erro);
}

// The completed log row is itself the test's result. An empty return means that the row could not
// be written and says nothing about the connection.
std::optional<PagamentoIntegracaoLogModel> StonePaymentService::testarConexaoDetalhado(
    const PagamentoIntegracaoModel& integracao) {
  auto& logger = PagamentoLoggerService::instance();
  const QString url = baseUrl(integracao) + QStringLiteral("/merchant/ping");
  PagamentoLoggerService::Inicio ini{.empresaId = integracao.empresaId,
                                     .endpoint = url,
                                     .httpMethod = QStringLiteral("GET"),
                                     .operacao = QStringLiteral("TESTAR_CONEXAO"),
                                     .provider = kStoneProvedor,
                                     .requestId = PagamentoLoggerService::gerarRequestId()};
  if (integracao.stoneApiKey.isEmpty()) {
    ini.requestPayload = QStringLiteral(R"({"motivo":"Chave de API ausente"})");
    const auto inicio = logger.registrarInicioRequest(ini);
    return logger.registrarFimRequest({.httpStatus = 400,
                                       .logId = inicio.id,
                                       .errorCode = QStringLiteral("MISSING_CREDENTIALS"),
                                       .errorMessage = QStringLiteral("Chave de API da Stone não configurada.")});
  }
  const auto inicio = logger.registrarInicioRequest(ini);
  const auto r = PagamentoHttp::enviar(ctx_, "GET", url, cabecalhos(integracao), std::nullopt, 10);
  // Comes before the general failure check, so a slow server is told apart from an unreachable
  // one: 408 TIMEOUT against 0 NETWORK_ERROR.
  if (r.timeout)
    return logger.registrarFimRequest({.httpStatus = 408,
                                       .logId = inicio.id,
                                       .errorCode = QStringLiteral("TIMEOUT"),
                                       .errorMessage = QStringLiteral("Tempo limite esgotado conectando com a Stone."),
                                       .isTimeout = true});
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[StoneService] Teste de conexão: ") + r.erro);
    return logger.registrarFimRequest(
        {.httpStatus = 0, .logId = inicio.id, .errorCode = QStringLiteral("NETWORK_ERROR"), .errorMessage = r.erro});
  }
  // Only 200 passes. Any other status, another 2xx included, is recorded as a failure with its
  // code, so a 401 gives "HTTP_401".
  const bool ok = r.status == 200;
  PagamentoLoggerService::Fim fim{.httpStatus = r.status, .logId = inicio.id, .success = ok};
  if (!ok) {
    fim.errorCode = QStringLiteral("HTTP_%1").arg(r.status);
    fim.errorMessage = PagamentoErroHelper::formatarErroConexao(r.status, QStringLiteral("Stone"));
  }
  // Kept for a pass and a failure alike, so the row shows what the provider said in both cases.
  fim.responsePayload = r.texto();
  return logger.registrarFimRequest(fim);
}
