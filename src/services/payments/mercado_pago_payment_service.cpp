/*
 * Sends charges to Point machines as Mercado Pago orders and follows them through status,
 * cancellation and refund. An attempt is stored before its order is sent, and each answer is
 * turned into a new copy of it by converterResposta, which checks approvals and refunds against
 * the charge. When an answer was lost, ordensDaReferencia finds the order again by the external
 * reference stored beforehand. A busy machine is handled by cancelling its stale orders and
 * sending once more under a new key. Ids decide whether the orders or the legacy interface is
 * addressed.
 */
#include "services/payments/mercado_pago_payment_service.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"

using PagamentoJson::s;

namespace {

// Name under which requests are logged. ordensDaReferencia spells the same text inside its SQL, so
// the two must change together.
const QString kMpProvedor = QStringLiteral("MERCADO_PAGO");
// An open attempt younger than this may be another till's charge at the machine right now.
constexpr qint64 kMpIdadeMinimaLimpezaSegundos = 3 * 60;

// Decides which interface an id belongs to. "ORD-1" is an order because of its prefix, "7f25-aa" a
// legacy intent because of the hyphen, and an id with neither, such as "12345", is treated as an
// order.
bool mpLegado(const QString& id) { return !id.startsWith(QLatin1String("ORD")) && id.contains(QLatin1Char('-')); }

// True for a PIX charge followed by its payment id, which consultarStatus and cancelarCobranca
// hand to their PIX counterparts. The type must be exactly "PIX"; without a payment id the attempt
// takes the order path like a card charge.
bool mpEhPix(const PagamentoTransacaoModel& t) {
  return t.paymentMethodTipo == QLatin1String("PIX") && t.providerPaymentId &&
         !t.providerPaymentId->startsWith(QLatin1String("ORD"));
}

// An absent status becomes empty text, which converterResposta reads as no status given.
QString mpMinusculo(const std::optional<QString>& v) { return v.value_or(QString()).trimmed().toLower(); }

}  // namespace

MercadoPagoPaymentService::MercadoPagoPaymentService(PagamentoProvedorContexto contexto) : ctx_(std::move(contexto)) {}

QString MercadoPagoPaymentService::url(const QString& caminho) const {
  return ctx_.baseUrl(kChaveUrl, kUrlPadrao) + caminho;
}

// Headers for the calls to the provider. The token is handed to the logger's protegerValores
// before it enters a header, so this must stay ahead of any logging of the request. An empty token
// gives no Authorization header at all, and the idempotency header appears only when a key is
// passed, which the reads don't do.
PagamentoHttp::Cabecalhos MercadoPagoPaymentService::cabecalhos(const PagamentoIntegracaoModel& integracao,
                                                                const std::optional<QString>& idempotencia) const {
  PagamentoLoggerService::protegerValores({integracao.mpAccessToken});
  PagamentoHttp::Cabecalhos h{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (!integracao.mpAccessToken.isEmpty()) h.append({"Authorization", "Bearer " + integracao.mpAccessToken.toUtf8()});
  if (idempotencia && !idempotencia->isEmpty()) h.append({"X-Idempotency-Key", idempotencia->toUtf8()});
  return h;
}

// The name an order carries at the provider, and the one it is searched by after a lost answer; it
// must give the same text for the same input. Sale "12/7" gives "VENDA_12_7"; without a sale the
// attempt's key is used, and a UUID passes unchanged since hyphens are allowed. Attempts of one
// sale therefore share a reference, which is why ordensDaReferencia filters further.
QString MercadoPagoPaymentService::referenciaExterna(const std::optional<QString>& saleId,
                                                     const QString& idempotencyKey) {
  static const QRegularExpression fora(QStringLiteral("[^A-Za-z0-9_-]"));
  QString ref = saleId && !saleId->isEmpty() ? QStringLiteral("VENDA_") + QString(*saleId).replace(fora, "_")
                                             : QString(idempotencyKey).replace(fora, "_");
  // The cut counts the prefix too: "VENDA_" takes 6 of the 64 characters and leaves 58 for the
  // sale id.
  return ref.left(64);
}

// Writes cents as the decimal text the order takes, without going through floating point: 1234
// gives "12.34" and 5 gives "0.05". The sign is written apart because -5 / 100 is 0 and would lose
// it; -5 gives "-0.05".
QString MercadoPagoPaymentService::valorTexto(qint64 centavos) {
  const qint64 abs = centavos < 0 ? -centavos : centavos;
  return QStringLiteral("%1%2.%3")
      .arg(centavos < 0 ? QStringLiteral("-") : QString())
      .arg(abs / 100)
      .arg(abs % 100, 2, 10, QLatin1Char('0'));
}

// Picks the payment kind offered by the machine from a part of the local name: "CARTAO_DEBITO"
// contains DEBIT and gives debit_card. A name with none of the three parts, such as VOUCHER, gives
// nothing, and enviarCobranca then leaves the preference out of the order.
std::optional<QString> MercadoPagoPaymentService::mapearTipoPadrao(const QString& tipo) {
  const QString t = tipo.toUpper().trimmed();
  if (t.contains(QLatin1String("PIX"))) return QStringLiteral("qr");
  if (t.contains(QLatin1String("DEBIT"))) return QStringLiteral("debit_card");
  if (t.contains(QLatin1String("CREDIT"))) return QStringLiteral("credit_card");
  return std::nullopt;
}

// Reads an order, a legacy intent or a search result into a copy of the attempt t; nothing is
// stored here. The status is derived first, then ids and card data, and then approvals and refunds
// are checked against t before any of it is adopted. It throws when the text is not a JSON object,
// so callers must catch. Fields the answer lacks stay unset in the change set and leave t's values
// as they are.
PagamentoTransacaoModel MercadoPagoPaymentService::converterResposta(const QString& corpoJson,
                                                                     const PagamentoTransacaoModel& t) const {
  using PagamentoJson::campo;
  using S = PaymentTransactionStatus;
  const auto decodificado = PagamentoJson::decodificar(corpoJson.toUtf8());
  if (!decodificado || !decodificado->is_object())
    throw AppException(QStringLiteral("resposta do Mercado Pago não é um objeto JSON"));
  const PJson& r = *decodificado;
  // Stands in for a missing payment so the lookups below need no null checks; it has to outlive
  // the references P and L.
  const PJson vazio = PJson::object();
  // Only the first payment of the order is read, which matches enviarCobranca: its orders carry
  // exactly one.
  const PJson* p = nullptr;
  if (const PJson* tr = PagamentoJson::objeto(r, "transactions")) {
    const auto it = tr->find("payments");
    if (it != tr->end() && it->is_array() && !it->empty() && it->front().is_object()) p = &it->front();
  }
  const PJson& P = p ? *p : vazio;
  const PJson* l = PagamentoJson::objeto(r, "payment");
  const PJson& L = l ? *l : vazio;

  const QString ordem = mpMinusculo(PagamentoJson::primeiro(r, {"status", "state"}));
  const QString pagamento = mpMinusculo(campo(P, "status"));
  auto em = [](const QString& v, std::initializer_list<const char*> lista) {
    for (const char* x : lista)
      if (v == QLatin1String(x)) return true;
    return false;
  };
  S st;
  // An answer without a status still shows that the provider has the charge, so it is taken as
  // waiting at the machine.
  if (ordem.isEmpty()) {
    // A finished order is decided by its payment: processed with rejected is DECLINED, processed
    // with action_required needs reconciliation. Any other payment status, an absent one included,
    // reads as approved here and still has to pass the comparison with the charge further down.
    st = S::WAITING_TERMINAL;
  } else if (em(ordem, {"processed", "finished"})) {
    if (em(pagamento, {"approved", "paid"}))
      st = S::APPROVED;
    else if (em(pagamento, {"rejected", "failed"}))
      st = S::DECLINED;
    else if (em(pagamento, {"action_required", "check_on_terminal"}))
      st = S::RECONCILIATION_REQUIRED;
    else
      st = S::APPROVED;
  } else if (em(ordem, {"approved", "paid"})) {
    st = S::APPROVED;
  } else if (em(ordem, {"failed", "rejected"})) {
    st = S::DECLINED;
  } else if (ordem == QLatin1String("expired")) {
    st = S::EXPIRED;
  } else if (em(ordem, {"canceled", "abandoned"})) {
    st = S::CANCELED;
  } else if (ordem == QLatin1String("refunded")) {
    st = S::REFUNDED;
  } else if (em(ordem, {"action_required", "check_on_terminal"})) {
    st = S::RECONCILIATION_REQUIRED;
  } else if (em(ordem, {"at_terminal", "on_terminal"})) {
    st = S::WAITING_TERMINAL;
  } else if (em(ordem, {"created", "open", "queued"})) {
    st = S::CREATED;
  } else if (ordem == QLatin1String("processing")) {
    st = S::PROCESSING;
  } else {
    // An unfamiliar status doesn't move the attempt, with one exception: an attempt still marked
    // as being sent has plainly arrived, so it becomes waiting.
    st = t.status == S::SENDING ? S::WAITING_TERMINAL : t.status;
  }

  PagamentoTransacaoModel::Alteracoes a;
  a.status = st;
  a.providerOrderId = PagamentoJson::primeiro(r, {"id", "payment_intent_id"});
  // The id is looked for in the order's payment, then in the legacy payment object, then at the
  // top level; the first found wins. The fields below follow similar chains.
  a.providerPaymentId = campo(P, "id");
  if (!a.providerPaymentId) a.providerPaymentId = campo(L, "id");
  if (!a.providerPaymentId) a.providerPaymentId = campo(r, "payment_id");
  a.providerTransactionId = campo(P, "reference_id");
  if (!a.providerTransactionId) a.providerTransactionId = campo(r, "transaction_id");
  if (!a.providerTransactionId) a.providerTransactionId = campo(L, "nsu");
  // Last resort, so that the attempt has a transaction id whenever it has a payment id.
  if (!a.providerTransactionId) a.providerTransactionId = a.providerPaymentId;
  a.authorizationCode = campo(P, "authorization_code");
  if (!a.authorizationCode) a.authorizationCode = campo(L, "authorization_code");
  if (!a.authorizationCode) a.authorizationCode = campo(r, "authorization_code");
  a.nsu = PagamentoJson::primeiro(P, {"nsu", "reference_id"});
  if (!a.nsu) a.nsu = campo(L, "nsu");
  if (!a.nsu) a.nsu = campo(r, "nsu");

  const PJson* cartao = PagamentoJson::objeto(P, "card");
  if (!cartao) cartao = PagamentoJson::objeto(L, "card");
  const PJson* metodo = PagamentoJson::objeto(P, "payment_method");
  const QString tipoMetodo =
      (metodo ? campo(*metodo, "type") : std::nullopt).value_or(campo(L, "type").value_or("")).toLower();
  const QString idMetodo =
      (metodo ? campo(*metodo, "id") : std::nullopt).value_or(campo(L, "payment_method_id").value_or("")).toLower();
  // The brand is set to PIX if the answer or the attempt itself says so, which keeps the method id
  // from being stored as a card brand.
  if (tipoMetodo == QLatin1String("qr") || idMetodo == QLatin1String("pix") ||
      t.paymentMethodTipo.toUpper().contains(QLatin1String("PIX"))) {
    a.cardBrand = QStringLiteral("PIX");
  } else {
    if (cartao) a.cardBrand = campo(*cartao, "brand");
    if (!a.cardBrand && metodo) a.cardBrand = campo(*metodo, "id");
    if (!a.cardBrand) a.cardBrand = campo(L, "payment_method_id");
  }
  if (cartao) a.cardLastFour = PagamentoJson::primeiro(*cartao, {"last_digits", "last_four_digits"});
  // an approval counts for this charge only: its own order and the amount charged
  std::optional<qint64> valorLido;
  if (const auto valor = campo(P, "amount")) {
    // The amount arrives as reais and is rounded, not truncated: 19.99 * 100 comes out slightly
    // below 1999 in floating point and would lose a cent. Zero, negative or unreadable amounts
    // leave valorLido empty, which means unknown rather than different.
    bool ok = false;
    const double reais = valor->toDouble(&ok);
    if (ok && reais > 0) valorLido = static_cast<qint64>(std::llround(reais * 100.0));
  }
  const auto ordemLida = campo(r, "id");
  // These three flags report a contradiction, so both sides must be known. An answer without an
  // id, or an attempt that hasn't learnt one yet, is not a contradiction.
  const bool outraOrdem = ordemLida && t.providerOrderId && !t.providerOrderId->isEmpty() &&
                          ordemLida->trimmed() != t.providerOrderId->trimmed();
  const bool outroValor = valorLido && t.amountCents > 0 && *valorLido != t.amountCents;
  const bool outroPagamento = a.providerPaymentId && t.providerPaymentId && !t.providerPaymentId->isEmpty() &&
                              a.providerPaymentId->trimmed() != t.providerPaymentId->trimmed();
  const auto igual = [](const std::optional<QString>& lido, const std::optional<QString>& conhecido) {
    return lido && conhecido && !conhecido->trimmed().isEmpty() && lido->trimmed() == conhecido->trimmed();
  };
  // The positive counterpart: at least one id of the answer equals one the attempt already knew,
  // and an amount was read. Refunds need this; approvals need only the absence of a contradiction,
  // because a first answer may bring the ids for the first time.
  const bool nomeia =
      (igual(ordemLida, t.providerOrderId) || igual(a.providerPaymentId, t.providerPaymentId)) && valorLido.has_value();
  if (st == S::REFUNDED && (outraOrdem || outroValor || outroPagamento || !nomeia)) {
    // a refund read of another order, payment or amount, or naming none of them, says nothing
    // of this payment
    Log::warn(QStringLiteral("[MercadoPagoService] Estorno lido não confere com a cobrança %1: ordem %2, pagamento "
                             "%3, valor %4")
                  .arg(t.providerOrderId.value_or(QString()), ordemLida.value_or(QStringLiteral("?")),
                       a.providerPaymentId.value_or(QStringLiteral("?")),
                       campo(P, "amount").value_or(QStringLiteral("?"))));
    // The attempt goes back untouched, without even the ids of the answer. A charge of 5000 cents
    // read as refunded for 3000 therefore keeps its status.
    return t;
  }
  if (st == S::APPROVED && (outraOrdem || outroValor || outroPagamento)) {
    Log::warn(QStringLiteral("[MercadoPagoService] Aprovação não confere com a cobrança %1: ordem %2, valor %3")
                  .arg(t.providerOrderId.value_or(QString()), ordemLida.value_or(QStringLiteral("?")),
                       campo(P, "amount").value_or(QStringLiteral("?"))));
    // A doubtful approval is neither accepted nor dropped: the sale stays unsettled until someone
    // checks the machine. The ids read are not copied, so the attempt keeps pointing at its own
    // order.
    return t.copyWith({.status = S::RECONCILIATION_REQUIRED,
                       .errorMessage = QStringLiteral("O Mercado Pago informou uma aprovação que não confere com esta "
                                                      "cobrança (ordem ou valor diferente). Confira a maquininha "
                                                      "antes de seguir."),
                       .rawResponseJson = PagamentoJson::codificarTexto(r),
                       .atualizadoEm = ctx_.agora()});
  }
  // The amount of the answer is adopted only by an attempt that has none; an amount already set is
  // what the answer was compared with.
  if (valorLido && t.amountCents <= 0) a.amountCents = valorLido;
  // the attempt's own ids stay: a refund is asked with them
  if (t.providerTransactionId && !t.providerTransactionId->isEmpty()) a.providerTransactionId.reset();
  a.cnpjCredenciadora = kCnpjCredenciadora;
  if (st == S::RECONCILIATION_REQUIRED)
    a.errorMessage = QStringLiteral(
        "A cobrança está em análise (action_required/check_on_terminal). Confira a maquininha antes de tentar "
        "novamente.");
  a.rawResponseJson = PagamentoLoggerService::mascararTexto(PagamentoJson::codificarTexto(r));
  a.atualizadoEm = ctx_.agora();
  return t.copyWith(a);
}

// Sends one charge and returns once the provider has taken the order, without waiting for the
// customer to pay; consultarStatus follows it from there. A machine in the wrong mode throws
// before anything is stored or sent. From the request on, failures come back as an attempt whose
// status tells what is known, and that attempt is stored as well.
PagamentoTransacaoModel MercadoPagoPaymentService::enviarCobranca(const Cobranca& c,
                                                                  const PagamentoIntegracaoModel& integracao,
                                                                  const PagamentoTerminalModel& terminal) {
  // The mode judged is the locally stored one. A machine with no recorded mode passes this check
  // unless isStandaloneMode says otherwise, while an explicit UNDEFINED is refused below.
  const QString modo = terminal.operatingMode.value_or(QString()).toUpper();
  if (terminal.isStandaloneMode() || modo == QLatin1String("STANDALONE"))
    throw AppException(
        QStringLiteral("A maquininha \"%1\" está configurada para uso independente (STANDALONE). Para utilizá-la no "
                       "Balcora, acesse \"Configurações > Pagamentos\" e selecione \"Integrar ao PDV\".")
            .arg(terminal.apelido));
  if (modo == QLatin1String("UNDEFINED"))
    throw AppException(QStringLiteral("A maquininha \"%1\" está com modo de operação não reconhecido (UNDEFINED). "
                                      "Atualize a situação da maquininha nas configurações antes de enviar cobranças.")
                           .arg(terminal.apelido));

  auto& logger = PagamentoLoggerService::instance();
  const PagamentoTransacaoRepository repo(ctx_.banco(), &ctx_.fila());
  const QString requestId = PagamentoLoggerService::gerarRequestId();
  PagamentoTransacaoModel t = PagamentoCobranca::novaTentativa(
      c, integracao, terminal, PaymentProviderType::MERCADO_PAGO, kCnpjCredenciadora, ctx_.agora());

  // the row names what the order carries: a lost answer is found again by it
  t.externalReference = referenciaExterna(c.saleId, c.idempotencyKey);

  PJson corpo;
  corpo["type"] = "point";
  corpo["external_reference"] = s(*t.externalReference);
  corpo["description"] = s((QStringLiteral("Venda #") + c.saleId.value_or(QString())).trimmed());
  corpo["config"] = PJson::object();
  corpo["config"]["point"] = {{"terminal_id", s(terminal.terminalIdExterno)}, {"print_on_terminal", "seller_ticket"}};
  if (const auto tipo = mapearTipoPadrao(c.paymentMethodTipo))
    corpo["config"]["payment_method"] = {{"default_type", s(*tipo)}};
  corpo["transactions"] = {{"payments", PJson::array({{{"amount", s(valorTexto(c.amountCents))}}})}};
  // Encoded once: the same bytes are logged, sent and, after a 409, handed on as the base of the
  // resend.
  const QByteArray corpoTexto = PagamentoJson::codificar(corpo);

  // the hub's attempt, when the hub stored it, is written through the hub: its own last write then
  // lands on what was written here
  const auto gravar = [&repo, &c](const PagamentoTransacaoModel& x,
                                  const std::optional<PaymentTransactionStatus>& lido) {
    if (c.aoEnviar)
      c.aoEnviar(x);
    else
      repo.save(x, lido);
  };
  // stored before the request: an answer that never comes leaves an attempt to reconcile
  gravar(t, std::nullopt);
  repo.registrarEvento(t.id, QStringLiteral("TENTATIVA_INICIADA"),
                       QStringLiteral("Tentativa de cobrança persistida antes da chamada à Orders API. Idempotência: "
                                      "%1 | Venda: %2")
                           .arg(c.idempotencyKey, c.saleId.value_or(QString())));

  const QString urlOrdem = url(QStringLiteral("/v1/orders"));
  const auto inicio = logger.registrarInicioRequest({.empresaId = integracao.empresaId,
                                                     .endpoint = urlOrdem,
                                                     .httpMethod = QStringLiteral("POST"),
                                                     .operacao = QStringLiteral("ENVIAR_ORDEM_POINT"),
                                                     .provider = kMpProvedor,
                                                     .requestId = requestId,
                                                     .saleId = c.saleId,
                                                     .paymentAttemptId = c.idempotencyKey,
                                                     .terminalId = terminal.id,
                                                     .requestPayload = QString::fromUtf8(corpoTexto)});
  try {
    Log::info(QStringLiteral("[MercadoPagoService] Disparando ordem no Point (Orders API): ") + urlOrdem);
    Log::info(QStringLiteral("[MercadoPagoService] Payload: ") + QString::fromUtf8(corpoTexto));
    auto r = PagamentoHttp::enviar(ctx_, "POST", urlOrdem, cabecalhos(integracao, c.idempotencyKey), corpoTexto, 45);
    if (r.respondeu())
      Log::info(QStringLiteral("[MercadoPagoService] Resposta ordem: HTTP %1 | body: ").arg(r.status) + r.texto());
    // A 409 means the machine is occupied. If the cleanup succeeds, r becomes the answer to the
    // second order and is judged by the same branches below; otherwise the 409 stays and ends as a
    // refusal.
    if (r.respondeu() && r.status == 409) {
      if (auto reenvio = limparFilaEReenviar(integracao, terminal, t, corpoTexto)) {
        r = reenvio->first;
        // The resend went out under another key. Without taking it over here, the later writes of
        // t would put the old key back over the one the provider's order carries.
        t.idempotencyKey = reenvio->second;
        t.externalReference = referenciaExterna(t.saleId, reenvio->second);
      }
    }
    // A timeout is kept as UNKNOWN and not as a failure, because the order may be at the machine
    // and a new charge could take the money twice. It also covers a timeout of the resend.
    if (r.timeout) {
      Log::warn(QStringLiteral("[MercadoPagoService] Timeout de rede detectado. Preservando transação em UNKNOWN."));
      logger.registrarFimRequest(
          {.httpStatus = 408,
           .logId = inicio.id,
           .errorCode = QStringLiteral("TIMEOUT"),
           .errorMessage = QStringLiteral("Tempo limite esgotado antes da confirmação da ordem. Tentativa preservada."),
           .isTimeout = true});
      const auto out =
          t.copyWith({.status = PaymentTransactionStatus::UNKNOWN,
                      .errorMessage = QStringLiteral("Tempo limite esgotado no Mercado Pago. Reconciliação requerida."),
                      .atualizadoEm = ctx_.agora()});
      gravar(out, t.status);
      repo.registrarEvento(
          out.id, QStringLiteral("TIMEOUT_RESPOSTA_PRESERVADA"),
          QStringLiteral("Timeout pré-resposta. Transação preservada no banco para não gerar cobrança duplicada."));
      return out;
    }
    // Other connection failures go to the catch below and end in semResposta.
    if (!r.respondeu()) throw AppException(r.erro);
    if (r.status == 200 || r.status == 201) {
      const auto resposta = PagamentoJson::decodificar(r.corpo);
      // Reading starts from WAITING_TERMINAL, so an unfamiliar status in the answer leaves the
      // attempt there rather than in its initial state. The write still names t.status, the status
      // of the row before this answer.
      const auto out = converterResposta(r.texto(), t.copyWith({.status = PaymentTransactionStatus::WAITING_TERMINAL}));
      gravar(out, t.status);
      repo.registrarEvento(
          out.id, QStringLiteral("ORDER_CRIADA_SUCESSO"),
          QStringLiteral("Ordem criada no Mercado Pago: %1. Status inicial: %2")
              .arg(out.providerOrderId.value_or(QString()), PaymentTransactionStatusTexto::nome(out.status)));
      // resposta can be dereferenced here because converterResposta has already accepted the text
      // of the same answer; it throws on anything that isn't a JSON object.
      logger.registrarFimRequest({.httpStatus = r.status,
                                  .logId = inicio.id,
                                  .success = true,
                                  .providerStatus = PagamentoJson::primeiro(*resposta, {"status", "state"}),
                                  .responsePayload = PagamentoJson::codificarTexto(*resposta)});
      return out;
    }
    // Every other status, such as 400 or a 409 that could not be cleared, is a refusal by the
    // provider: it is recorded and returned, not thrown.
    const auto out = PagamentoCobranca::recusada(logger, inicio.id, r.status, r.texto(), t, ctx_.agora());
    gravar(out, t.status);
    // Reached by a failed connection and also by a 201 whose body can't be read. In the second
    // case an order exists, so the outcome is recorded as an answer that was not obtained, under
    // the key t holds by now.
    return out;
  } catch (const std::exception& e) {
    const QString erro = dynamic_cast<const AppException*>(&e) ? static_cast<const AppException&>(e).mensagem()
                                                               : QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[MercadoPagoService] Falha de comunicação: ") + erro);
    const auto out =
        PagamentoCobranca::semResposta(logger, inicio.id, erro, QStringLiteral("o Mercado Pago"), t, ctx_.agora());
    gravar(out, t.status);
    return out;
  }
}

// Frees a busy machine and sends the order again. Returns the answer to the resend with its new
// key, and that answer may itself be a timeout or a refusal, so the caller has to examine it. An
// empty result means that a step threw, and the caller goes on with its 409.
std::optional<std::pair<PagamentoHttp::Resposta, QString>> MercadoPagoPaymentService::limparFilaEReenviar(
    const PagamentoIntegracaoModel& integracao, const PagamentoTerminalModel& terminal,
    const PagamentoTransacaoModel& atual, const QByteArray& corpo) {
  Log::info(QStringLiteral("[MercadoPagoService] Terminal ocupado (409). Limpando ordens pendentes anteriores..."));
  try {
    const PagamentoTransacaoRepository repo(ctx_.banco(), &ctx_.fila());
    // only this machine's own attempts still open and stale: never another machine's charge,
    // a finished one, nor one a till started moments ago (it may be at the machine now)
    const QDateTime limite = ctx_.agora().addSecs(-kMpIdadeMinimaLimpezaSegundos);
    int limpas = 0;
    for (const PagamentoTransacaoModel& velha : repo.getTransacoesPendentesTerminal(terminal.id)) {
      // Five counts the cancellations asked, not the rows looked at. With 5 seconds for each, the
      // cleanup takes at most about 25 seconds before the resend.
      if (limpas >= 5) break;
      if (velha.id == atual.id || velha.provider != PaymentProviderType::MERCADO_PAGO) continue;
      // Age is counted from the last update, or from creation when there is none. At 12:00 the
      // limit is 11:57: an attempt touched at 11:58 is left alone, one from 11:57 or earlier may
      // be cancelled. One without a valid date is left alone, since its age is unknown.
      const QDateTime ultima =
          velha.atualizadoEm && velha.atualizadoEm->isValid() ? *velha.atualizadoEm : velha.criadoEm;
      if (!ultima.isValid() || ultima.toUTC() > limite) continue;
      if (!velha.providerOrderId || velha.providerOrderId->isEmpty()) continue;
      ++limpas;
      const QString id = *velha.providerOrderId;
      PagamentoHttp::Resposta r;
      if (mpLegado(id)) {
        r = PagamentoHttp::enviar(
            ctx_, "DELETE",
            url(QStringLiteral("/point/integration-api/devices/%1/payment-intents/%2")
                    .arg(PagamentoHttp::segmento(terminal.terminalIdExterno), PagamentoHttp::segmento(id))),
            cabecalhos(integracao), std::nullopt, 5);
        // No answer at all ends the cleanup and, with it, the resend. An answered refusal is
        // merely logged: that order may have ended by itself, and the resend will show whether the
        // machine is free. The old attempts' rows are not written here.
        if (!r.respondeu()) throw AppException(r.erro);
        Log::info(QStringLiteral("[MercadoPagoService] Limpeza automática de intent legado %1 -> HTTP %2")
                      .arg(id)
                      .arg(r.status));
      } else {
        auto h = cabecalhos(integracao, UuidUtil::v7());
        // Names at_terminal, the status converterResposta reads as waiting at the machine.
        // cancelarCobranca sends the same header.
        h.append({QByteArrayLiteral("X-Allow-Cancelable-Status"), QByteArrayLiteral("at_terminal")});
        r = PagamentoHttp::enviar(ctx_, "POST",
                                  url(QStringLiteral("/v1/orders/%1/cancel").arg(PagamentoHttp::segmento(id))), h,
                                  QByteArrayLiteral("{}"), 5);
        if (!r.respondeu()) throw AppException(r.erro);
        Log::info(
            QStringLiteral("[MercadoPagoService] Limpeza automática da ordem %1 -> HTTP %2").arg(id).arg(r.status));
      }
    }
    // Pause between the cancellations and the new order; it is taken even when nothing was there
    // to cancel.
    ctx_.pausar(800);
    // the attempt learns the new key before the order goes: the provider's order and the
    // stored attempt always share one key
    const QString chave = UuidUtil::v7();
    PagamentoTransacaoModel comChave = atual;
    comChave.idempotencyKey = chave;
    comChave.externalReference = referenciaExterna(atual.saleId, chave);
    comChave.atualizadoEm = ctx_.agora();
    repo.save(comChave, atual.status);
    repo.registrarEvento(
        atual.id, QStringLiteral("REENVIO_APOS_LIMPEZA"),
        QStringLiteral("Maquininha ocupada (409): ordem reenviada com a chave de idempotência %1.").arg(chave));
    // the new key everywhere the order names one
    QByteArray corpoNovo = corpo;
    // For a sale the reference comes out the same as before; without a sale it is made from the
    // key and changes with it. Were the old one sent, ordensDaReferencia would look for the stored
    // reference and miss this order.
    if (auto json = PagamentoJson::decodificar(corpo)) {
      (*json)["external_reference"] = s(*comChave.externalReference);
      corpoNovo = PagamentoJson::codificar(*json);
    }
    const auto r = PagamentoHttp::enviar(ctx_, "POST", url(QStringLiteral("/v1/orders")), cabecalhos(integracao, chave),
                                         corpoNovo, 45);
    if (r.respondeu())
      Log::info(QStringLiteral("[MercadoPagoService] Reenvio após limpeza: HTTP %1 | body: ").arg(r.status) +
                r.texto());
    // The key travels with the answer because the caller's copy of the attempt still has the old
    // one.
    return std::make_pair(r, chave);
  } catch (const std::exception& e) {
    const QString erro = dynamic_cast<const AppException*>(&e) ? static_cast<const AppException&>(e).mensagem()
                                                               : QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[MercadoPagoService] Falha ao tentar limpar fila do terminal: ") + erro);
    return std::nullopt;
  }
}

// Searches the provider for orders that can belong to this attempt and returns each as JSON text
// for converterResposta. The two kinds of nothing must stay apart: no value means the search
// failed and proves nothing, an empty list means it was answered and no order fits. Callers treat
// the second as evidence that the order never arrived.
std::optional<QList<QString>> MercadoPagoPaymentService::ordensDaReferencia(const PagamentoIntegracaoModel& integracao,
                                                                            const PagamentoTransacaoModel& t) const {
  // The stored reference comes first because it is what the order was sent with; it is computed
  // again for attempts that have none.
  const QString referencia = t.externalReference && !t.externalReference->trimmed().isEmpty()
                                 ? t.externalReference->trimmed()
                                 : referenciaExterna(t.saleId, t.idempotencyKey);
  // the search asks a creation window of at most 30 days: from shortly before the attempt
  const QDateTime agora = ctx_.agora().toUTC();
  // An attempt created at 10:00 is searched from 09:50 to now. If it is older than 30 days, the
  // window stays at its beginning, where its order would be, and does not slide towards today.
  QDateTime desde = (t.criadoEm.isValid() ? t.criadoEm.toUTC() : agora).addSecs(-10 * 60);
  // A creation time ahead of the current clock would turn the window upside down; it then becomes
  // the last ten minutes.
  if (desde > agora) desde = agora.addSecs(-10 * 60);
  const QDateTime ate = std::min(agora, desde.addDays(30));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("begin_date"), desde.toString(Qt::ISODate));
  q.addQueryItem(QStringLiteral("end_date"), ate.toString(Qt::ISODate));
  q.addQueryItem(QStringLiteral("external_reference"), referencia);
  const auto r = PagamentoHttp::enviar(ctx_, "GET", url(QStringLiteral("/v1/orders?")) + q.toString(QUrl::FullyEncoded),
                                       cabecalhos(integracao), std::nullopt, 15);
  if (!r.respondeu() || r.status != 200) {
    Log::warn(QStringLiteral("[MercadoPagoService] Busca da ordem pela referência %1 sem resposta: %2")
                  .arg(referencia, r.respondeu() ? QStringLiteral("HTTP %1").arg(r.status) : r.erro));
    return std::nullopt;
  }
  const auto resposta = PagamentoJson::decodificar(r.corpo);
  if (!resposta || !resposta->is_object()) return std::nullopt;
  const auto dados = resposta->find("data");
  // An answer without a data array is not an empty result: it counts as a failed search.
  if (dados == resposta->end() || !dados->is_array()) return std::nullopt;
  // only an order naming this attempt's reference and amount, made since the attempt began and held by
  // no other attempt (the sale's earlier ones carry the same reference), is its order
  const QDateTime inicio = t.criadoEm.isValid() ? t.criadoEm.toUTC().addSecs(-60) : QDateTime();
  QList<QString> out;
  for (const PJson& o : *dados) {
    // The reference is compared again here, so the result doesn't depend on how strictly the
    // provider filters.
    if (!o.is_object() || PagamentoJson::campo(o, "external_reference").value_or(QString()).trimmed() != referencia)
      continue;
    const QString id = PagamentoJson::campo(o, "id").value_or(QString()).trimmed();
    if (id.isEmpty()) continue;
    std::optional<qint64> valor;
    if (const PJson* tr = PagamentoJson::objeto(o, "transactions")) {
      const auto it = tr->find("payments");
      if (it != tr->end() && it->is_array() && !it->empty() && it->front().is_object())
        if (const auto v = PagamentoJson::campo(it->front(), "amount")) {
          bool ok = false;
          const double reais = v->toDouble(&ok);
          if (ok) valor = static_cast<qint64>(std::llround(reais * 100.0));
        }
    }
    // An order whose amount is missing or unreadable is dropped, not given the benefit of the
    // doubt. Two attempts of one sale for 3000 and 5000 cents share a reference, and this tells
    // them apart.
    if (!valor || *valor != t.amountCents) continue;
    if (const auto criada = PagamentoJson::campo(o, "created_date")) {
      const QDateTime quando = QDateTime::fromString(*criada, Qt::ISODateWithMs);
      // An order with no date or an unreadable one stays a candidate; only one known to be older
      // than the attempt is dropped.
      if (quando.isValid() && inicio.isValid() && quando.toUTC() < inicio) continue;
    }
    // The attempt's own row is excluded, so an order it already holds still counts as its own.
    if (!ctx_.banco()
             ->rawQuery(QStringLiteral("SELECT 1 FROM payment_transactions WHERE provider = 'MERCADO_PAGO' AND "
                                       "provider_order_id = ? AND id <> ? LIMIT 1"),
                        {id, t.id})
             .isEmpty())
      continue;
    out << PagamentoJson::codificarTexto(o);
  }
  return out;
}

// Status of an attempt that never learnt its order id. One order found is read as usual, several
// ask for a check by hand, and none does so too once the attempt is old enough. A failed search or
// an unreadable order returns t unchanged, to be tried again later.
PagamentoTransacaoModel MercadoPagoPaymentService::lerPelaReferencia(const PagamentoIntegracaoModel& integracao,
                                                                     const PagamentoTransacaoModel& t) const {
  const auto ordens = ordensDaReferencia(integracao, t);
  if (!ordens) return t;
  if (ordens->size() == 1) {
    try {
      return converterResposta(ordens->first(), t);
    } catch (const AppException& e) {
      Log::warn(QStringLiteral("[MercadoPagoService] Ordem achada pela referência ilegível: ") + e.mensagem());
      return t;
    }
  }
  if (ordens->size() > 1)
    return t.copyWith({.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED,
                       .errorMessage = QStringLiteral("O Mercado Pago lista mais de uma ordem com a referência desta "
                                                      "cobrança. Confira a maquininha antes de seguir."),
                       .atualizadoEm = ctx_.agora()});
  // none carries it: the request never reached the provider, unless it is still on its way
  const QDateTime ultima = t.atualizadoEm && t.atualizadoEm->isValid() ? *t.atualizadoEm : t.criadoEm;
  // Updated at 11:58 and asked at 12:00, the attempt is returned as it was, since its order may
  // still be travelling; updated at 11:50, it moves to reconciliation.
  const bool recente = ultima.isValid() && ultima.toUTC() > ctx_.agora().addSecs(-kMpIdadeMinimaLimpezaSegundos);
  // An attempt already in reconciliation is not copied again, because a fresh atualizadoEm would
  // restart the three minutes cancelarCobranca waits before it accepts that nothing is there to
  // cancel.
  if (recente || t.status == PaymentTransactionStatus::RECONCILIATION_REQUIRED) return t;
  return t.copyWith({.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED,
                     .errorMessage = QStringLiteral("Nenhuma ordem desta cobrança consta no Mercado Pago: ela não "
                                                    "chegou à maquininha. Confira a maquininha e use \"Cancelar "
                                                    "cobrança\" para liberar a venda."),
                     .atualizadoEm = ctx_.agora()});
}

// The same search as lerPelaReferencia, but it reports what was found and leaves the conclusion to
// the caller: with none or several, t goes back unchanged. The empty answer means that nothing
// could be learnt, and must not be read as nenhuma.
PagamentoProvedorInterface::PelaChave MercadoPagoPaymentService::buscarPelaChave(
    const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) {
  using A = PelaChave::Achado;
  // a PIX charge is made with its id in the answer: no search names it
  if (mpEhPix(t)) return {};
  const auto ordens = ordensDaReferencia(integracao, t);
  if (!ordens) return {};
  if (ordens->isEmpty()) return {A::nenhuma, t};
  if (ordens->size() > 1) return {A::varias, t};
  try {
    return {A::uma, converterResposta(ordens->first(), t)};
  } catch (const AppException& e) {
    Log::warn(QStringLiteral("[MercadoPagoService] Ordem achada pela referência ilegível: ") + e.mensagem());
    return {};
  }
}

// Asks the provider for the current state and returns a copy; storing it is left to the caller. No
// answer, a status other than 200 or an unreadable body returns t as it was, so a failed query
// never changes a status.
PagamentoTransacaoModel MercadoPagoPaymentService::consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                                   const PagamentoTransacaoModel& t) {
  if (mpEhPix(t)) return consultarPixStatus(integracao, t);
  const std::optional<QString> id = t.providerOrderId ? t.providerOrderId : t.providerPaymentId;
  // no order id: the till died, or the answer was lost, after the order may have gone out
  if (!id || id->isEmpty()) return t.terminalId && !t.terminalId->isEmpty() ? lerPelaReferencia(integracao, t) : t;
  const bool legado = mpLegado(*id);
  const auto r = PagamentoHttp::enviar(
      ctx_, "GET",
      url(legado ? QStringLiteral("/point/integration-api/payment-intents/") + PagamentoHttp::segmento(*id)
                 : QStringLiteral("/v1/orders/") + PagamentoHttp::segmento(*id)),
      cabecalhos(integracao), std::nullopt, 15);
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao consultar status: ") + r.erro);
    return t;
  }
  Log::info((legado ? QStringLiteral("[MercadoPagoService] Consulta de status legado %1 -> HTTP %2 | body: ")
                    : QStringLiteral("[MercadoPagoService] Consulta de ordem %1 -> HTTP %2 | body: "))
                .arg(*id)
                .arg(r.status) +
            r.texto());
  if (r.status != 200) return t;
  try {
    return converterResposta(r.texto(), t);
  } catch (const AppException& e) {
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao consultar status: ") + e.mensagem());
    return t;
  }
}

// Asks for the cancellation and returns whether the provider took the request; the attempt's own
// status is not changed here. False covers refusal, no answer and doubt alike, so it does not mean
// that the charge is still open.
bool MercadoPagoPaymentService::cancelarCobranca(const PagamentoIntegracaoModel& integracao,
                                                 const PagamentoTransacaoModel& t) {
  if (mpEhPix(t)) return cancelarPixCobranca(integracao, t);
  QString id = t.providerOrderId.value_or(QString());
  if (id.isEmpty()) {
    if (!t.terminalId || t.terminalId->isEmpty()) return false;
    // a machine's attempt whose answer never came: its order is the one naming its reference
    const auto ordens = ordensDaReferencia(integracao, t);
    // With several candidates no order is chosen, since cancelling the wrong one would hit another
    // charge. A failed search is no evidence either.
    if (!ordens || ordens->size() > 1) return false;
    if (ordens->isEmpty()) {
      // nothing at the provider carries it, and it is no longer on its way: nothing to cancel
      const QDateTime ultima = t.atualizadoEm && t.atualizadoEm->isValid() ? *t.atualizadoEm : t.criadoEm;
      // True means the sale may be released although nothing was sent. The limit matches the one
      // in lerPelaReferencia: exactly three minutes old is enough, and without a valid date the
      // answer stays false.
      return ultima.isValid() && ultima.toUTC() <= ctx_.agora().addSecs(-kMpIdadeMinimaLimpezaSegundos);
    }
    const auto ordem = PagamentoJson::decodificar(ordens->first().toUtf8());
    id = ordem ? PagamentoJson::campo(*ordem, "id").value_or(QString()) : QString();
    if (id.isEmpty()) return false;
  }
  try {
    if (mpLegado(id)) {
      // The legacy address needs the device as well as the intent. It is taken from the last
      // stored answer, as device_id or config.point.terminal_id, because that names the machine
      // the charge went to; the register is asked only after that.
      QString device;
      if (t.rawResponseJson) {
        if (const auto bruto = PagamentoJson::decodificar(t.rawResponseJson->toUtf8())) {
          device = PagamentoJson::campo(*bruto, "device_id").value_or(QString());
          if (device.isEmpty()) {
            if (const PJson* cfg = PagamentoJson::objeto(*bruto, "config"))
              if (const PJson* point = PagamentoJson::objeto(*cfg, "point"))
                device = PagamentoJson::campo(*point, "terminal_id").value_or(QString());
          }
        }
      }
      if (device.isEmpty() && t.terminalId) {
        // a machine deleted from the register still names its device
        if (const auto m = PagamentoTerminalRepository(ctx_.banco()).getById(*t.terminalId))
          device = m->terminalIdExterno;
      }
      if (device.isEmpty()) {
        Log::warn(QStringLiteral(
            "[MercadoPagoService] Não foi possível obter o ID externo do dispositivo para cancelamento legado."));
        return false;
      }
      const auto r = PagamentoHttp::enviar(ctx_, "DELETE",
                                           url(QStringLiteral("/point/integration-api/devices/%1/payment-intents/%2")
                                                   .arg(PagamentoHttp::segmento(device), PagamentoHttp::segmento(id))),
                                           cabecalhos(integracao), std::nullopt, 15);
      if (!r.respondeu()) throw AppException(r.erro);
      Log::info(QStringLiteral("[MercadoPagoService] Cancelamento intent %1 no device %2 -> HTTP %3")
                    .arg(id, device)
                    .arg(r.status));
      return r.status == 200 || r.status == 204;
    }
    // A new key for each request, so a second cancellation is not taken for a repeat of the first.
    // The refund below does the opposite.
    auto h = cabecalhos(integracao, UuidUtil::v7());
    h.append({QByteArrayLiteral("X-Allow-Cancelable-Status"), QByteArrayLiteral("at_terminal")});
    const auto r = PagamentoHttp::enviar(ctx_, "POST",
                                         url(QStringLiteral("/v1/orders/%1/cancel").arg(PagamentoHttp::segmento(id))),
                                         h, QByteArrayLiteral("{}"), 15);
    if (!r.respondeu()) throw AppException(r.erro);
    Log::info(
        QStringLiteral("[MercadoPagoService] Cancelamento de ordem %1 -> HTTP %2 | body: ").arg(id).arg(r.status) +
        r.texto());
    // 202 counts as success although it says the request was accepted, not completed; the final
    // state comes from consultarStatus.
    return r.status == 200 || r.status == 201 || r.status == 202 || r.status == 204;
  } catch (const std::exception& e) {
    const QString erro = dynamic_cast<const AppException*>(&e) ? static_cast<const AppException&>(e).mensagem()
                                                               : QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao cancelar cobrança: ") + erro);
    return false;
  }
}

// Refunds the whole charge; the amount parameter is unnamed because it is not used. The order is
// refunded when its id is known and is not a legacy one, otherwise the payment. The outcome is
// read by the shared helpers, which get the names of the fields and statuses for the address that
// was used.
PagamentoTransacaoModel MercadoPagoPaymentService::estornarTransacao(std::optional<qint64>,
                                                                     const PagamentoIntegracaoModel& integracao,
                                                                     const std::optional<QString>& motivo,
                                                                     const PagamentoTransacaoModel& t) {
  auto& logger = PagamentoLoggerService::instance();
  const QString requestId = PagamentoLoggerService::gerarRequestId();
  const bool porOrdem = t.providerOrderId && !mpLegado(*t.providerOrderId);
  // Without an order or payment id there is nothing to address. Only the error message changes,
  // the status stays, and no request is logged.
  if (!porOrdem && (!t.providerPaymentId || t.providerPaymentId->isEmpty()))
    return t.copyWith(
        {.errorMessage = QStringLiteral("Identificador do pagamento Mercado Pago não encontrado para estorno.")});
  const QString destino =
      porOrdem ? url(QStringLiteral("/v1/orders/%1/refund").arg(PagamentoHttp::segmento(*t.providerOrderId)))
               : url(QStringLiteral("/v1/payments/%1/refunds").arg(PagamentoHttp::segmento(*t.providerPaymentId)));
  // This object goes into the log and not to the provider: the request itself is sent without a
  // body, and so without an amount.
  PJson payload;
  if (porOrdem) payload["orderId"] = s(*t.providerOrderId);
  payload["paymentId"] = t.providerPaymentId ? PJson(s(*t.providerPaymentId)) : PJson();
  payload["parcial"] = false;
  payload["valor"] = nullptr;
  payload["motivo"] = s(motivo.value_or(QStringLiteral("Cancelamento")));
  const auto inicio = logger.registrarInicioRequest(
      {.empresaId = integracao.empresaId,
       .endpoint = destino,
       .httpMethod = QStringLiteral("POST"),
       .operacao = porOrdem ? QStringLiteral("ESTORNO_ORDEM") : QStringLiteral("ESTORNO_TRANSACAO"),
       .provider = kMpProvedor,
       .requestId = requestId,
       .saleId = t.saleId,
       .paymentAttemptId = t.id,
       .terminalId = t.terminalId,
       .requestPayload = PagamentoJson::codificarTexto(payload)});
  // one key for every try of this refund: a retry after a lost answer is the same refund
  const auto r = PagamentoHttp::enviar(ctx_, "POST", destino,
                                       cabecalhos(integracao, PagamentoCobranca::chaveEstorno(t)), std::nullopt, 20);
  if (!r.respondeu())
    // the refund may have gone through whichever way it was asked
    return PagamentoCobranca::estornoSemResposta(
        logger, inicio.id, r,
        {QStringLiteral("Timeout de 20s ao comunicar estorno com o Mercado Pago."),
         QStringLiteral("Timeout na solicitação de estorno Mercado Pago. Obrigatório reconciliar."),
         QStringLiteral("Erro de comunicação ao estornar no Mercado Pago: "),
         QStringLiteral("Falha de comunicação ao solicitar estorno Mercado Pago: ")},
        t, ctx_.agora());
  // Tells estornoRespondido how to read the answer: which statuses mean refunded or refused, which
  // field names the order or payment, which id is expected there and where the amount stands.
  PagamentoCobranca::LeituraEstorno leitura;
  if (porOrdem) {
    // the order as it stands after the refund
    leitura.estornado = {QStringLiteral("refunded")};
    leitura.recusado = {QStringLiteral("failed"), QStringLiteral("rejected")};
    leitura.camposId = {"id"};
    leitura.ids = {*t.providerOrderId};
    leitura.camposValor = {"total_refunded_amount", "refunded_amount"};
  } else {
    // the refund of the payment
    leitura.estornado = {QStringLiteral("approved"), QStringLiteral("refunded")};
    leitura.recusado = {QStringLiteral("rejected"), QStringLiteral("cancelled"), QStringLiteral("failed")};
    leitura.camposId = {"payment_id"};
    leitura.ids = {*t.providerPaymentId};
    leitura.camposValor = {"amount"};
  }
  // Both addresses give amounts in reais, while the attempt keeps cents: "12.34" has to be
  // compared with 1234.
  leitura.valorEmReais = true;
  return PagamentoCobranca::estornoRespondido(logger, inicio.id, r, QStringLiteral("Mercado Pago"), t, ctx_.agora(),
                                              leitura);
}
