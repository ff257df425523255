/*
 * Charges, reads, cancels and refunds InfinitePay orders over HTTP, and lists the machines that
 * can take them. A charge posts an order and then blocks, polling it until a final status or the
 * end of the window; later calls address that order through infOrdem or the idempotency key.
 * Approvals pass through infConferida both while polling and in later reads, so one that names
 * another order or amount does not come out as approved. When a charge or status read gets no
 * usable answer, the attempt is left unknown or unchanged, not declined. The context ctx_ supplies
 * the URLs, the clock and the pauses.
 */
#include "services/payments/infinite_pay_payment_service.h"

#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"

using PagamentoJson::s;

namespace {

const QString kInfProvedor = QStringLiteral("INFINITE_PAY");
// With a pause of 2000 before each poll and a window of 60000, instant answers allow about 30
// polls; slow answers use up the same window and leave room for fewer.
constexpr qint64 kInfIntervaloMs = 2000;
constexpr qint64 kInfJanelaMs = 60000;

// The progress callback is optional; the test here lets the callers report steps without checking
// it themselves.
void infAvisar(const PagamentoProvedorInterface::Progresso& p, const QString& texto) {
  if (p) p(texto);
}

// Gives the name under which the order is addressed in later reads, cancels and refunds: the
// provider's id once one is stored, otherwise the idempotency key that the charge request carried.
QString infOrdem(const PagamentoTransacaoModel& t) { return t.providerTransactionId.value_or(t.idempotencyKey); }

// An approval naming another order or another amount is not this charge's payment: the attempt
// goes to reconciliation, with no authorisation of its own.
PagamentoTransacaoModel infConferida(const PagamentoTransacaoModel& aprovada, const PJson& r, const QString& ordem,
                                     const QDateTime& agora) {
  // The answer may name the order by its own id or by the idempotency key; either one matches. The
  // amount is compared with the attempt's own cents, so aprovada must still carry the amount that
  // was charged.
  const auto diverge =
      PagamentoJson::divergencia(r, {"id"}, {ordem, aprovada.idempotencyKey}, "amount", false, aprovada.amountCents);
  if (!diverge) return aprovada;
  Log::warn(QStringLiteral("[InfinitePayService] Aprovação não confere com a ordem ") + ordem + QStringLiteral(": ") +
            *diverge);
  // Works on a copy so that the provider's order id and the other fields of the read survive for
  // the reconciliation; just the two proofs of payment, authorisation code and NSU, are cleared.
  // The error message set below is relied on by aguardarConclusao, which shows it to the operator.
  PagamentoTransacaoModel out = aprovada;
  out.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
  out.authorizationCode.reset();
  out.nsu.reset();
  out.errorMessage = QStringLiteral(
      "A InfinitePay informou uma aprovação que não confere com esta cobrança (ordem ou valor diferente). Confira "
      "a maquininha antes de seguir.");
  out.atualizadoEm = agora;
  return out;
}

// The order's read over the attempt: a status that says nothing of it keeps the attempt as it is.
PagamentoTransacaoModel infLida(const PagamentoTransacaoModel& t, const PJson& resposta, const QDateTime& agora) {
  using PagamentoJson::primeiro;
  // A missing status becomes an empty text, which matches no branch below, so the attempt comes
  // back unchanged, just as with an unfamiliar status.
  const QString st = PagamentoJson::campo(resposta, "status").value_or(QString()).toUpper();
  if (st == QLatin1String("APPROVED") || st == QLatin1String("PAID") || st == QLatin1String("COMPLETED"))
    return infConferida(t.copyWith({.status = PaymentTransactionStatus::APPROVED,
                                    .authorizationCode = primeiro(resposta, {"authorization_code", "auth_code"}),
                                    .nsu = primeiro(resposta, {"nsu", "acquirer_nsu"}),
                                    .cardBrand = primeiro(resposta, {"card_brand", "brand"}),
                                    .atualizadoEm = agora}),
                        resposta, infOrdem(t), agora);
  if (st == QLatin1String("DECLINED") || st == QLatin1String("FAILED"))
    return t.copyWith(
        {.status = PaymentTransactionStatus::DECLINED,
         .errorMessage =
             PagamentoJson::campo(resposta, "decline_reason").value_or(QStringLiteral("Transação Recusada")),
         .atualizadoEm = agora});
  if (st == QLatin1String("REFUNDED") || st == QLatin1String("REVERSED")) {
    // given back only for this order and the amount charged, both named by the read
    auto diverge = PagamentoJson::divergencia(resposta, {"id", "order_id"}, {infOrdem(t), t.idempotencyKey}, "amount",
                                              false, t.amountCents);
    // The second check runs only when the first found no conflict, and it writes to the same
    // variable. A refund read therefore has to pass both: nothing that contradicts the order or
    // the amount, and nothing left unnamed.
    if (!diverge)
      diverge = PagamentoJson::semNome(resposta, {"id", "order_id"}, {infOrdem(t), t.idempotencyKey}, "amount");
    if (diverge) {
      Log::warn(QStringLiteral("[InfinitePayService] Estorno lido não confere com a ordem ") + infOrdem(t) +
                QStringLiteral(": ") + *diverge);
      // Keeps the previous state: an approved attempt stays approved when the refund that was read
      // cannot be tied to it.
      return t;
    }
    return t.copyWith({.status = PaymentTransactionStatus::REFUNDED, .atualizadoEm = agora});
  }
  if (st == QLatin1String("CANCELED") || st == QLatin1String("EXPIRED"))
    return t.copyWith({.status = PaymentTransactionStatus::CANCELED,
                       .errorMessage = QStringLiteral("Transação cancelada."),
                       .atualizadoEm = agora});
  return t;
}

}  // namespace

InfinitePayPaymentService& InfinitePayPaymentService::instance() {
  // Built on the first call and shared from then on; C++ makes the initialisation of a local
  // static thread-safe, but that does not cover later use of the object.
  static InfinitePayPaymentService s;
  return s;
}

InfinitePayPaymentService::InfinitePayPaymentService(PagamentoProvedorContexto contexto) : ctx_(std::move(contexto)) {}

QString InfinitePayPaymentService::baseUrl(const PagamentoIntegracaoModel& integracao) const {
  // Only "SANDBOX", in upper or lower case, selects the test address. Any other text, including an
  // empty one, goes to production, so a mistyped environment reaches the real provider.
  if (integracao.ambiente.toUpper() == QLatin1String("SANDBOX"))
    return ctx_.baseUrl(kChaveUrlSandbox, kUrlSandboxPadrao);
  return ctx_.baseUrl(kChaveUrlProducao, kUrlProducaoPadrao);
}

PagamentoHttp::Cabecalhos InfinitePayPaymentService::cabecalhos(const PagamentoIntegracaoModel& integracao,
                                                                const std::optional<QString>& idempotencia) const {
  // The key is handed to the logger before it is placed in a header, so this line has to stay
  // ahead of the request that the headers are built for.
  PagamentoLoggerService::protegerValores({integracao.infinitePayApiKey});
  PagamentoHttp::Cabecalhos h{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (!integracao.infinitePayApiKey.isEmpty())
    h.append({"Authorization", "Bearer " + integracao.infinitePayApiKey.toUtf8()});
  // The wallet and merchant headers are left out when absent or empty, instead of being sent
  // blank. The idempotency header below is added for the charge and the refund; status reads, the
  // cancel and the terminal listing pass no key.
  if (integracao.infinitePayWalletId && !integracao.infinitePayWalletId->isEmpty())
    h.append({"X-Wallet-Id", integracao.infinitePayWalletId->toUtf8()});
  if (integracao.infinitePayHandle && !integracao.infinitePayHandle->isEmpty())
    h.append({"X-Merchant-Handle", integracao.infinitePayHandle->toUtf8()});
  if (idempotencia) h.append({"X-Idempotency-Key", idempotencia->toUtf8()});
  return h;
}

PagamentoTransacaoModel InfinitePayPaymentService::enviarCobranca(const Cobranca& c,
                                                                  const PagamentoIntegracaoModel& integracao,
                                                                  const PagamentoTerminalModel& terminal) {
  auto& logger = PagamentoLoggerService::instance();
  const QString url = baseUrl(integracao) + QStringLiteral("/cloud-pos/orders");
  PagamentoTransacaoModel base;
  // A caller that already has an attempt id gets it back in the result, so the outcome belongs to
  // that attempt; a new id is made only when none was given.
  base.id = c.tentativaId.isEmpty() ? UuidUtil::v7() : c.tentativaId;
  base.amountCents = c.amountCents;
  base.empresaId = integracao.empresaId;
  base.idempotencyKey = c.idempotencyKey;
  base.paymentMethodTipo = c.paymentMethodTipo;
  base.provider = PaymentProviderType::INFINITE_PAY;
  base.saleId = c.saleId;
  base.terminalId = terminal.id;
  base.installments = 1;
  base.beneficiaryDocument = kCnpjBeneficiario;
  // A starting value only: each return below, and each one in aguardarConclusao, replaces it, so
  // callers do not receive SENDING from this method.
  base.status = PaymentTransactionStatus::SENDING;
  base.criadoEm = ctx_.agora();

  const QString tipo = c.paymentMethodTipo.toUpper();
  // The order of the tests decides: "DEBITO" contains "DEBIT" and gives "debit", "PIX" gives
  // "pix", and whatever is left, "CREDITO" as well as an unfamiliar type, is charged as "credit".
  // A new payment type needs its own test here or it becomes a credit charge.
  const char* forma = tipo.contains(QLatin1String("DEBIT")) ? "debit"
                      : tipo.contains(QLatin1String("PIX")) ? "pix"
                                                            : "credit";
  PJson corpo;
  // Sent in cents as an integer, without conversion: a charge of 150,50 goes out as 15050. The
  // check in infConferida compares against the same unit.
  corpo["amount"] = c.amountCents;
  corpo["payment_method"] = forma;
  corpo["installments"] = 1;
  corpo["terminal_id"] = s(terminal.terminalIdExterno);
  // The sale is named only when there is one. The idempotency key goes in the metadata regardless,
  // and also in a header, so the order can be tied to the attempt without a sale.
  if (c.saleId && !c.saleId->isEmpty()) corpo["order_id"] = s(*c.saleId);
  corpo["metadata"] = PJson::object();
  corpo["metadata"]["idempotency_key"] = s(c.idempotencyKey);
  corpo["metadata"]["app"] = "BALCORA_PDV";
  // Encoded once, so the text given to the logger and the bytes sent come from the same encoding.
  const QByteArray corpoTexto = PagamentoJson::codificar(corpo);

  infAvisar(c.onStatus, QStringLiteral("Enviando cobrança para o Smart POS InfinitePay..."));
  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = url,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("ENVIAR_COBRANCA"),
                                                     .provider = kInfProvedor,
                                                     .requestId = PagamentoLoggerService::gerarRequestId(),
                                                     .requestPayload = QString::fromUtf8(corpoTexto)});
  const auto r = PagamentoHttp::enviar(ctx_, "POST", url, cabecalhos(integracao, c.idempotencyKey), corpoTexto, 15);
  if (r.timeout) {
    // the order may exist at the provider: the attempt stays open for the reconciliation
    infAvisar(c.onStatus, QStringLiteral("Tempo esgotado na comunicação. Consultando status..."));
    return base.copyWith({.status = PaymentTransactionStatus::UNKNOWN,
                          .errorMessage = QStringLiteral("Tempo limite esgotado ao contatar o terminal InfinitePay."),
                          .atualizadoEm = ctx_.agora()});
  }
  // Starts as the transport error and is replaced further down if an answer came but could not be
  // read. Both cases end at the same UNKNOWN return, since the order may exist at the provider
  // either way.
  QString erro = r.erro;
  if (r.respondeu()) {
    const bool ok = r.status >= 200 && r.status <= 299;
    logger.registrarFimRequest(
        {.httpStatus = r.status, .logId = inicio.id, .success = ok, .responsePayload = r.texto()});
    // An answer outside 200 to 299 ends the attempt here as declined, without polling. This
    // differs from no answer at all, which leaves the attempt open as UNKNOWN.
    if (!ok)
      return base.copyWith({.status = PaymentTransactionStatus::DECLINED,
                            .errorMessage = PagamentoErroHelper::formatarErroCobranca(r.status, r.texto()),
                            .atualizadoEm = ctx_.agora()});
    const auto resposta = PagamentoJson::decodificar(r.corpo);
    if (resposta && resposta->is_object()) {
      // If the answer names no id, the idempotency key stands in as the order's name. It then
      // serves as the polling address and is also one of the names that infConferida accepts.
      const QString ordem = PagamentoJson::primeiro(*resposta, {"id", "order_id"}).value_or(c.idempotencyKey);
      infAvisar(c.onStatus, QStringLiteral("Aguardando aprovação no terminal..."));
      return aguardarConclusao(base, integracao, ordem, c.onStatus);
    }
    erro = QStringLiteral("resposta da InfinitePay não é um objeto JSON");
  }
  Log::warn(QStringLiteral("[InfinitePayService] Erro ao enviar cobrança: ") + erro);
  return base.copyWith({.status = PaymentTransactionStatus::UNKNOWN,
                        .errorMessage = QStringLiteral("Falha de comunicação: ") + erro,
                        .atualizadoEm = ctx_.agora()});
}

PagamentoTransacaoModel InfinitePayPaymentService::aguardarConclusao(const PagamentoTransacaoModel& base,
                                                                     const PagamentoIntegracaoModel& integracao,
                                                                     const QString& ordem, const Progresso& progresso) {
  using PagamentoJson::primeiro;
  // The order goes through segmento because it is outside text being placed in a URL path.
  const QString url = baseUrl(integracao) + QStringLiteral("/cloud-pos/orders/") + PagamentoHttp::segmento(ordem);
  const QDateTime inicio = ctx_.agora();
  // The window is measured with the context's clock, so a context whose agora() stands still keeps
  // this loop running until a final status arrives. The test comes before the pause: at 59 seconds
  // one more pause and poll still happen, and the method can return after more than 60 seconds.
  while (inicio.msecsTo(ctx_.agora()) < kInfJanelaMs) {
    // Pausing at the top spaces out every poll, including those that follow a continue. It also
    // means that even an instant approval is seen no sooner than one interval after the order was
    // created.
    ctx_.pausar(kInfIntervaloMs);
    const auto r = PagamentoHttp::enviar(ctx_, "GET", url, cabecalhos(integracao), std::nullopt, 8);
    if (!r.respondeu() || r.status != 200) continue;  // a failed poll waits for the next
    const auto resposta = PagamentoJson::decodificar(r.corpo);
    if (!resposta || !resposta->is_object()) continue;
    const QString st = PagamentoJson::campo(*resposta, "status").value_or(QString()).toUpper();
    if (st == QLatin1String("APPROVED") || st == QLatin1String("PAID") || st == QLatin1String("COMPLETED")) {
      // Builds the approved attempt first and lets infConferida confirm or downgrade it, so the
      // amount compared is the one in base. The NSU falls back to the authorisation code when the
      // answer has neither NSU field, and the raw answer passes through mascararTexto before being
      // stored.
      const PagamentoTransacaoModel lida =
          infConferida(base.copyWith({.status = PaymentTransactionStatus::APPROVED,
                                      .providerTransactionId = ordem,
                                      .authorizationCode = primeiro(*resposta, {"authorization_code", "auth_code"}),
                                      .nsu = primeiro(*resposta, {"nsu", "acquirer_nsu", "authorization_code"}),
                                      .cardBrand = primeiro(*resposta, {"card_brand", "brand"}),
                                      .rawResponseJson = PagamentoLoggerService::mascararTexto(r.texto()),
                                      .atualizadoEm = ctx_.agora()}),
                       *resposta, ordem, ctx_.agora());
      // Reading errorMessage is valid here because infConferida returns either the approved
      // attempt or one whose message it has just set. Another outcome added there must set a
      // message too.
      infAvisar(progresso, lida.status == PaymentTransactionStatus::APPROVED ? QStringLiteral("Pagamento Aprovado!")
                                                                             : *lida.errorMessage);
      return lida;
    }
    if (st == QLatin1String("DECLINED") || st == QLatin1String("REJECTED") || st == QLatin1String("FAILED")) {
      const QString motivo =
          primeiro(*resposta, {"decline_reason", "error_message"}).value_or(QStringLiteral("Transação Recusada"));
      // The operator sees the reason with a prefix, while the attempt stores the bare reason; with
      // no reason given, both rest on the default text.
      infAvisar(progresso, QStringLiteral("Transação Recusada: ") + motivo);
      return base.copyWith({.status = PaymentTransactionStatus::DECLINED,
                            .providerTransactionId = ordem,
                            .errorMessage = motivo,
                            .atualizadoEm = ctx_.agora()});
    }
    if (st == QLatin1String("CANCELED") || st == QLatin1String("EXPIRED")) {
      infAvisar(progresso, QStringLiteral("Transação cancelada."));
      return base.copyWith({.status = PaymentTransactionStatus::CANCELED,
                            .providerTransactionId = ordem,
                            .errorMessage = QStringLiteral("Transação cancelada pelo cliente ou timeout no terminal."),
                            .atualizadoEm = ctx_.agora()});
    }
    // Reached with a readable answer whose status is not final, missing or unfamiliar; the charge
    // is treated as still waiting on the customer and polled again.
    infAvisar(progresso, QStringLiteral("Aguardando cliente aproximar/inserir cartão na maquininha..."));
  }
  infAvisar(progresso, QStringLiteral("Tempo limite excedido na maquininha."));
  // The order's id is stored along with UNKNOWN so that a later consultarStatus, through infOrdem,
  // asks for this same order instead of falling back to the idempotency key.
  return base.copyWith({.status = PaymentTransactionStatus::UNKNOWN,
                        .providerTransactionId = ordem,
                        .errorMessage = QStringLiteral("Tempo limite excedido aguardando resposta da InfinitePay."),
                        .atualizadoEm = ctx_.agora()});
}

PagamentoTransacaoModel InfinitePayPaymentService::consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                                   const PagamentoTransacaoModel& t) {
  // A single read with no waiting, unlike aguardarConclusao. On failure the attempt is returned as
  // it came in, so a caller sees no change and can ask again; an unreachable provider does not
  // alter a recorded payment.
  const auto r = PagamentoHttp::enviar(
      ctx_, "GET", baseUrl(integracao) + QStringLiteral("/cloud-pos/orders/") + PagamentoHttp::segmento(infOrdem(t)),
      cabecalhos(integracao), std::nullopt, 10);
  if (!r.respondeu()) {
    // Timeouts return without a log line; other transport errors are logged.
    if (!r.timeout) Log::warn(QStringLiteral("[InfinitePayService] Erro ao consultar status: ") + r.erro);
    return t;
  }
  if (r.status != 200) return t;
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) {
    Log::warn(QStringLiteral("[InfinitePayService] Erro ao consultar status: resposta não é um objeto JSON"));
    return t;
  }
  return infLida(t, *resposta, ctx_.agora());
}

PagamentoProvedorInterface::PelaChave InfinitePayPaymentService::buscarPelaChave(
    const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) {
  using A = PelaChave::Achado;
  // the order is known by the key its request carried until a read names the order's own id
  const auto r = PagamentoHttp::enviar(
      ctx_, "GET",
      baseUrl(integracao) + QStringLiteral("/cloud-pos/orders/") + PagamentoHttp::segmento(t.idempotencyKey),
      cabecalhos(integracao), std::nullopt, 10);
  // The three kinds of result must stay apart: an empty one when the read settles nothing, nenhuma
  // only on a 404, and uma when an order was read. Turning a failed read into nenhuma would
  // declare missing an order that may have been charged.
  if (!r.respondeu()) return {};
  if (r.status == 404) return {A::nenhuma, t};
  if (r.status != 200) return {};
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) return {};
  // The order counts as found even if its status is unfamiliar; infLida then hands back the
  // attempt unchanged beside uma.
  return {A::uma, infLida(t, *resposta, ctx_.agora())};
}

bool InfinitePayPaymentService::cancelarCobranca(const PagamentoIntegracaoModel& integracao,
                                                 const PagamentoTransacaoModel& t) {
  // The result tells only whether the provider answered the request with 200 to 299. The body is
  // not read and the attempt is not changed, so the order's real state has to come from a later
  // status read. A timeout gives false, although the cancel may have reached the provider.
  const auto r = PagamentoHttp::enviar(ctx_, "POST",
                                       baseUrl(integracao) + QStringLiteral("/cloud-pos/orders/") +
                                           PagamentoHttp::segmento(infOrdem(t)) + QStringLiteral("/cancel"),
                                       cabecalhos(integracao), std::nullopt, 10);
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[InfinitePayService] Erro ao cancelar ordem: ") + r.erro);
    return false;
  }
  return r.status >= 200 && r.status <= 299;
}

PagamentoTransacaoModel InfinitePayPaymentService::estornarTransacao(std::optional<qint64>,
                                                                     const PagamentoIntegracaoModel& integracao,
                                                                     const std::optional<QString>& motivo,
                                                                     const PagamentoTransacaoModel& t) {
  // Created as an explicit object so that a refund without a reason still sends an empty JSON
  // object and not a null.
  PJson corpo = PJson::object();
  if (motivo && !motivo->isEmpty()) corpo["reason"] = s(*motivo);
  auto& logger = PagamentoLoggerService::instance();
  const QString url = baseUrl(integracao) + QStringLiteral("/cloud-pos/orders/") +
                      PagamentoHttp::segmento(infOrdem(t)) + QStringLiteral("/refund");
  // The log entry is opened before sending, and its id is passed to whichever helper handles the
  // outcome below, with or without an answer.
  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = url,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("ESTORNO_TRANSACAO"),
                                                     .provider = kInfProvedor,
                                                     .requestId = PagamentoLoggerService::gerarRequestId(),
                                                     .saleId = t.saleId,
                                                     .paymentAttemptId = t.id,
                                                     .terminalId = t.terminalId,
                                                     .requestPayload = PagamentoJson::codificarTexto(corpo)});
  const auto r = PagamentoHttp::enviar(ctx_, "POST", url, cabecalhos(integracao, PagamentoCobranca::chaveEstorno(t)),
                                       PagamentoJson::codificar(corpo), 15);
  if (!r.respondeu())
    // the refund may have gone through: only the order's status tells
    return PagamentoCobranca::estornoSemResposta(
        logger, inicio.id, r,
        {QStringLiteral("Timeout ao comunicar estorno com a InfinitePay. Necessária reconciliação."),
         QStringLiteral("Timeout na solicitação de estorno InfinitePay. É obrigatório reconciliar com a adquirente."),
         QStringLiteral("Erro de comunicação ao estornar na InfinitePay: "),
         QStringLiteral("Erro ao solicitar estorno na InfinitePay: ")},
        t, ctx_.agora());
  PagamentoCobranca::LeituraEstorno leitura;
  // These lists tell the shared reader how to take the answer's status. CANCELED counts as money
  // given back here, because the answer is to a refund request, whereas infLida reads the same
  // word on an order as a cancelled charge.
  leitura.estornado = {QStringLiteral("REFUNDED"), QStringLiteral("REVERSED"), QStringLiteral("CANCELED")};
  leitura.recusado = {QStringLiteral("DECLINED"), QStringLiteral("REJECTED"), QStringLiteral("FAILED"),
                      QStringLiteral("DENIED")};
  leitura.camposId = {"order_id", "transaction_id"};
  // The same two names used when reading an order: the provider's id, if stored, and the
  // idempotency key. Without a stored id both entries are the key.
  leitura.ids = {infOrdem(t), t.idempotencyKey};
  leitura.camposValor = {"amount", "refunded_amount"};
  return PagamentoCobranca::estornoRespondido(logger, inicio.id, r, QStringLiteral("InfinitePay"), t, ctx_.agora(),
                                              leitura);
}

PagamentoTerminalModel InfinitePayPaymentService::maquinaVirtual(const PagamentoIntegracaoModel& integracao,
                                                                 const QString& empresaId,
                                                                 const QString& handle) const {
  // Describes a machine without asking the provider. The external id depends only on the handle,
  // "PRINCIPAL" giving "INF-PRINCIPAL", while the record's own id is new on each call; two calls
  // for one handle therefore agree on the external id alone.
  PagamentoTerminalModel m(empresaId, PaymentProviderType::INFINITE_PAY, QStringLiteral("INF-") + handle,
                           QStringLiteral("InfinitePay Smart (") + handle + QStringLiteral(")"));
  m.id = UuidUtil::v7();
  m.integrationId = integracao.id;
  m.modelo = QStringLiteral("SMART_POS_CLOUD");
  m.statusConexao = QStringLiteral("ONLINE");
  m.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX")};
  m.ativo = true;
  m.ultimaVerificacao = ctx_.agora();
  m.criadoEm = ctx_.agora();
  return m;
}

TerminalSyncResult InfinitePayPaymentService::sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao,
                                                                            const QString& empresaId,
                                                                            bool comMaquinaVirtual) {
  using PagamentoJson::campo;
  using PagamentoJson::primeiro;
  auto& logger = PagamentoLoggerService::instance();
  const QString url = baseUrl(integracao) + QStringLiteral("/terminals");
  const auto inicio = logger.registrarInicioRequest({.empresaId = empresaId,
                                                     .endpoint = url,
                                                     .httpMethod = QStringLiteral("GET"),
                                                     .operacao = QStringLiteral("SINCRONIZAR_TERMINAIS"),
                                                     .provider = kInfProvedor,
                                                     .requestId = PagamentoLoggerService::gerarRequestId()});
  const auto r = PagamentoHttp::enviar(ctx_, "GET", url, cabecalhos(integracao), std::nullopt, 15);
  // a failed listing is a failure: a made-up machine would hide bad credentials or no network
  auto falhou = [&](int status, const QString& codigo, const QString& msg, const QVariant& resposta = {}) {
    // Closes the log entry opened above and returns the same status and message to the caller, so
    // log and result agree. Each failing path must leave through here, or its entry stays open.
    TerminalSyncResult out;
    out.httpStatus = status;
    out.errorMessage = msg;
    out.log = logger.registrarFimRequest({.httpStatus = status,
                                          .logId = inicio.id,
                                          .errorCode = codigo,
                                          .errorMessage = msg,
                                          .responsePayload = resposta,
                                          .isTimeout = codigo == QLatin1String("TIMEOUT")});
    return out;
  };
  // No HTTP status arrived, so 408 stands in for one in the result, the log and the message. The
  // code "TIMEOUT" is also what makes falhou mark the entry as a timeout.
  if (r.timeout)
    return falhou(408, QStringLiteral("TIMEOUT"),
                  PagamentoErroHelper::formatarErroSincronizacao(408, QStringLiteral("InfinitePay")));
  std::optional<PJson> resposta;
  if (r.respondeu() && r.status == 200) resposta = PagamentoJson::decodificar(r.corpo);
  // Covers both no answer and a 200 whose body is not JSON, such as an HTML page; both are
  // reported with status 0. It must precede the status check below, which needs an answer. Once
  // both are passed, resposta holds a value and can be dereferenced.
  if (!r.respondeu() || (r.status == 200 && !resposta)) {
    const QString erro = r.respondeu() ? QStringLiteral("resposta da InfinitePay não é JSON") : r.erro;
    Log::warn(QStringLiteral("[InfinitePayService] Erro ao sincronizar terminais: ") + erro);
    return falhou(0, QStringLiteral("NETWORK_ERROR"),
                  QStringLiteral("Falha de comunicação com a InfinitePay: ") + erro);
  }
  if (r.status != 200)
    return falhou(r.status, QStringLiteral("HTTP_%1").arg(r.status),
                  PagamentoErroHelper::formatarErroSincronizacao(r.status, QStringLiteral("InfinitePay")), r.texto());

  // Accepts a bare array or an object with the array under "data". Other JSON leaves the pointer
  // null and counts as a listing with no machines, not as a failure. The pointer looks into
  // resposta, which must stay alive and unchanged through the loop.
  const PJson* itens = nullptr;
  if (resposta->is_array())
    itens = &*resposta;
  else if (resposta->is_object() && resposta->contains("data") && (*resposta)["data"].is_array())
    itens = &(*resposta)["data"];
  QList<PagamentoTerminalModel> maquinas;
  if (itens) {
    for (const PJson& item : *itens) {
      if (!item.is_object()) continue;
      const QString externo = primeiro(item, {"id", "serial_number", "terminal_id"}).value_or(QString());
      PagamentoTerminalModel m(
          empresaId, PaymentProviderType::INFINITE_PAY, externo,
          primeiro(item, {"name", "nickname"}).value_or(QStringLiteral("InfinitePay SmartPOS ") + externo));
      m.id = UuidUtil::v7();
      m.integrationId = integracao.id;
      m.modelo = campo(item, "model").value_or(QStringLiteral("SMART_POS"));
      // A machine that reports no status is taken as online; "active" also becomes ONLINE, and any
      // other word, such as "busy", becomes OFFLINE. The flag ativo is set apart from this, so an
      // offline machine is still listed as active.
      const QString st = campo(item, "status").value_or(QStringLiteral("ONLINE")).toUpper();
      m.statusConexao = (st == QLatin1String("ACTIVE") || st == QLatin1String("ONLINE")) ? QStringLiteral("ONLINE")
                                                                                         : QStringLiteral("OFFLINE");
      m.serialNumber = std::nullopt;
      m.ativo = true;
      m.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX")};
      m.ultimaVerificacao = ctx_.agora();
      m.criadoEm = ctx_.agora();
      maquinas << m;
    }
  }
  if (maquinas.isEmpty() && comMaquinaVirtual) {
    const QString handle = integracao.infinitePayHandle && !integracao.infinitePayHandle->isEmpty()
                               ? *integracao.infinitePayHandle
                               : QStringLiteral("PRINCIPAL");
    maquinas << maquinaVirtual(integracao, empresaId, handle);
  }
  TerminalSyncResult out;
  out.success = true;
  out.httpStatus = 200;
  out.terminals = maquinas;
  // Logs the count instead of the provider's body: three machines give
  // {"terminais_encontrados":3}. The count includes the virtual machine when one was added.
  out.log = logger.registrarFimRequest(
      {.httpStatus = 200,
       .logId = inicio.id,
       .success = true,
       .responsePayload = QStringLiteral(R"({"terminais_encontrados":%1})").arg(maquinas.size())});
  return out;
}
