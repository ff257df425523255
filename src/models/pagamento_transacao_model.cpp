/*
 * Moves payment transactions between database rows and value objects, and translates their status
 * and provider to and from text. fromMap fills gaps with defaults and generated keys, parsing the
 * two enums through the namespaces above it; toMap writes enum names back from the same tables, so
 * table order and enum order have to agree. Between the two, copyWith produces an updated copy and
 * carries over what the change set does not touch. The claim on a refund follows its own path: it
 * is read with the row and kept by copies, but written only when present.
 */
#include "models/pagamento_transacao_model.h"

#include <iterator>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {
constexpr const char* kRegistroTransacao = "transação de pagamento";

// Position is meaning: nome indexes this table by enum value and deTexto turns the index back into
// the enum. A status added or moved in the enum needs the same change here, or rows would be
// stored and read under the wrong name.
constexpr const char* kPtStatusNomes[] = {
    "CREATED",  "SENDING", "WAITING_TERMINAL", "PROCESSING",         "APPROVED", "DECLINED",
    "CANCELED", "EXPIRED", "REFUNDED",         "PARTIALLY_REFUNDED", "UNKNOWN",  "RECONCILIATION_REQUIRED",
    "REFUNDING"};
constexpr const char* kPtProviderNomes[] = {"STONE", "MERCADO_PAGO", "INFINITE_PAY", "TEF", "MANUAL"};
}  // namespace

namespace PaymentTransactionStatusTexto {
QString nome(PaymentTransactionStatus s) { return QString::fromLatin1(kPtStatusNomes[static_cast<int>(s)]); }
QString textoCompleto(PaymentTransactionStatus s) { return QStringLiteral("PaymentTransactionStatus.") + nome(s); }
// Only these five end a transaction. PARTIALLY_REFUNDED, REFUNDING, UNKNOWN and
// RECONCILIATION_REQUIRED fall to the default and count as still open, as would any status added
// later without a case here.
bool isFinalizado(PaymentTransactionStatus s) {
  switch (s) {
    case PaymentTransactionStatus::APPROVED:
    case PaymentTransactionStatus::DECLINED:
    case PaymentTransactionStatus::CANCELED:
    case PaymentTransactionStatus::EXPIRED:
    case PaymentTransactionStatus::REFUNDED:
      return true;
    default:
      return false;
  }
}
// Absent and unrecognised are kept apart: no value means CREATED, while a word outside the table
// means UNKNOWN. The whole word has to match, so " approved " is found at index 4 and gives
// APPROVED, but the prefixed form from textoCompleto gives UNKNOWN.
PaymentTransactionStatus deTexto(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return PaymentTransactionStatus::CREATED;
  const QString t = v.toString().trimmed().toUpper();
  for (int i = 0; i < static_cast<int>(std::size(kPtStatusNomes)); ++i) {
    if (t == QLatin1String(kPtStatusNomes[i])) return static_cast<PaymentTransactionStatus>(i);
  }
  return PaymentTransactionStatus::UNKNOWN;
}
}  // namespace PaymentTransactionStatusTexto

namespace PaymentProviderTypeTexto {
QString nome(PaymentProviderType p) { return QString::fromLatin1(kPtProviderNomes[static_cast<int>(p)]); }
QString textoCompleto(PaymentProviderType p) { return QStringLiteral("PaymentProviderType.") + nome(p); }
QList<PaymentProviderType> todos() {
  QList<PaymentProviderType> out;
  for (int i = 0; i < static_cast<int>(std::size(kPtProviderNomes)); ++i) out << static_cast<PaymentProviderType>(i);
  return out;
}
QString nomeExibicao(PaymentProviderType p) {
  switch (p) {
    case PaymentProviderType::STONE:
      return QStringLiteral("Stone / Ton");
    case PaymentProviderType::MERCADO_PAGO:
      return QStringLiteral("Mercado Pago");
    case PaymentProviderType::INFINITE_PAY:
      return QStringLiteral("InfinitePay");
    case PaymentProviderType::TEF:
      return QStringLiteral("TEF (SiTef / PayGo / Linx)");
    // MANUAL leaves the switch and shares the final return, which also serves a value outside the
    // enum. With no default case, a compiler that checks switches can report a provider left out.
    case PaymentProviderType::MANUAL:
      break;
  }
  return QStringLiteral("Manual / Externo");
}
// Looks for fragments instead of whole words, so stored names, prefixed names and the display
// names above all read back: "Stone / Ton" gives STONE and "Mercado Pago" gives MERCADO_PAGO. The
// first hit wins, so the order of the tests decides for a text holding fragments of two providers.
// Text without a known fragment becomes MANUAL.
PaymentProviderType deTexto(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return PaymentProviderType::MANUAL;
  const QString t = v.toString().trimmed().toUpper();
  auto tem = [&](const char* s) { return t.contains(QLatin1String(s)); };
  if (tem("STONE") || tem("TON")) return PaymentProviderType::STONE;
  if (tem("MERCADO") || tem("MP")) return PaymentProviderType::MERCADO_PAGO;
  if (tem("INFINITE")) return PaymentProviderType::INFINITE_PAY;
  if (tem("TEF") || tem("SITEF") || tem("PAYGO") || tem("LINX")) return PaymentProviderType::TEF;
  return PaymentProviderType::MANUAL;
}
}  // namespace PaymentProviderTypeTexto

PagamentoTransacaoModel PagamentoTransacaoModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  PagamentoTransacaoModel t;
  t.id = texto(valor(m, "id")).value_or(QString());
  if (t.id.isEmpty()) t.id = UuidUtil::v7();
  t.idempotencyKey = texto(valor(m, "idempotency_key")).value_or(QString());
  // A row without a key gets a new one at each read, so two reads of it differ until one result is
  // saved.
  if (t.idempotencyKey.isEmpty()) t.idempotencyKey = UuidUtil::v7();
  t.empresaId = texto(valor(m, "empresa_id")).value_or(QString());
  t.saleId = texto(valor(m, "sale_id"));
  t.salePaymentId = texto(valor(m, "sale_payment_id"));
  const auto contaTipo = texto(valor(m, "conta_tipo"));
  const auto contaId = texto(valor(m, "conta_id"));
  // The account is set only when both its type and id are filled; otherwise it stays empty and the
  // order list is not read. Empty pieces are dropped, so "12,,15" gives 12 and 15, and an absent
  // list gives no orders rather than one empty order.
  if (contaTipo && contaId && !contaTipo->isEmpty() && !contaId->isEmpty())
    t.conta = ContaDaCobranca{
        *contaTipo, *contaId,
        texto(valor(m, "conta_pedidos")).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)};
  t.provider = PaymentProviderTypeTexto::deTexto(valor(m, "provider"));
  t.terminalId = texto(valor(m, "terminal_id"));
  t.providerOrderId = texto(valor(m, "provider_order_id"));
  t.providerPaymentId = texto(valor(m, "provider_payment_id"));
  t.providerTransactionId = texto(valor(m, "provider_transaction_id"));
  t.externalReference = texto(valor(m, "external_reference"));
  // The amount is a whole number of cents, so 1050 stands for 10.50. A missing amount reads as 0,
  // and missing installments below as 1, a single payment.
  t.amountCents = inteiro(valor(m, "amount_cents"), "amount_cents", kRegistroTransacao).value_or(0);
  t.paymentMethodTipo = texto(valor(m, "payment_method_tipo")).value_or(QStringLiteral("DEBITO"));
  t.installments = static_cast<int>(inteiro(valor(m, "installments"), "installments", kRegistroTransacao).value_or(1));
  t.status = PaymentTransactionStatusTexto::deTexto(valor(m, "status"));
  t.authorizationCode = texto(valor(m, "authorization_code"));
  t.nsu = texto(valor(m, "nsu"));
  t.cardBrand = texto(valor(m, "card_brand"));
  t.cardLastFour = texto(valor(m, "card_last_four"));
  t.cnpjCredenciadora = texto(valor(m, "cnpj_credenciadora"));
  t.beneficiaryDocument = texto(valor(m, "beneficiary_document"));
  t.errorMessage = texto(valor(m, "error_message"));
  t.rawResponseJson = texto(valor(m, "raw_response_json"));
  t.tefSolucao = texto(valor(m, "tef_solucao"));
  t.tefStatusConfirmacao = texto(valor(m, "tef_status_confirmacao"));
  t.viaCliente = texto(valor(m, "via_cliente"));
  t.viaEstabelecimento = texto(valor(m, "via_estabelecimento"));
  t.qrCode = texto(valor(m, "qr_code"));
  t.qrCodeBase64 = texto(valor(m, "qr_code_base64"));
  t.expiracao = texto(valor(m, "expiracao"));
  // Creation and update times are turned into local time; when the column is absent the member
  // keeps its initial value.
  if (auto d = LeituraLinha::dataHora(valor(m, "criado_em"), "criado_em", kRegistroTransacao))
    t.criadoEm = d->toLocalTime();
  if (auto d = LeituraLinha::dataHora(valor(m, "atualizado_em"), "atualizado_em", kRegistroTransacao))
    t.atualizadoEm = d->toLocalTime();
  t.estornoTomadoPor = texto(valor(m, "estorno_tomado_por"));
  // Kept in UTC, unlike the two times above. The instant is the same, but code that compares clock
  // fields or formats the value must not assume local time.
  if (auto d = LeituraLinha::dataHora(valor(m, "estorno_tomado_em"), "estorno_tomado_em", kRegistroTransacao))
    t.estornoTomadoEm = d->toUTC();
  return t;
}

// Starts from a full copy, so the sale, account, terminal, keys and refund claim pass through
// unchanged.
PagamentoTransacaoModel PagamentoTransacaoModel::copyWith(const Alteracoes& a) const {
  PagamentoTransacaoModel c = *this;
  // A given empty text is a value and replaces the old one; only an absent field keeps it. There
  // is thus no way to set a field back to null here, though an empty provider transaction id is
  // later written as null by toMap.
  auto trocar = [](std::optional<QString>& campo, const std::optional<QString>& novo) {
    if (novo) campo = novo;
  };
  if (a.amountCents) c.amountCents = *a.amountCents;
  if (a.status) c.status = *a.status;
  trocar(c.providerOrderId, a.providerOrderId);
  trocar(c.providerPaymentId, a.providerPaymentId);
  trocar(c.providerTransactionId, a.providerTransactionId);
  trocar(c.authorizationCode, a.authorizationCode);
  trocar(c.nsu, a.nsu);
  trocar(c.cardBrand, a.cardBrand);
  trocar(c.cardLastFour, a.cardLastFour);
  trocar(c.cnpjCredenciadora, a.cnpjCredenciadora);
  trocar(c.errorMessage, a.errorMessage);
  trocar(c.rawResponseJson, a.rawResponseJson);
  trocar(c.tefStatusConfirmacao, a.tefStatusConfirmacao);
  trocar(c.qrCode, a.qrCode);
  trocar(c.qrCodeBase64, a.qrCodeBase64);
  trocar(c.expiracao, a.expiracao);
  // Stamped on each copy, even with an empty change set, unless the caller supplies the time.
  c.atualizadoEm = a.atualizadoEm.value_or(QDateTime::currentDateTime());
  return c;
}

// Apart from the refund claim, each column is put in the map even when it has no value, so a null
// is written explicitly. The three account columns are filled or null together, matching the test
// in fromMap. Orders are joined with commas, so an order id must not contain one: "A,B" would come
// back as two.
QVariantMap PagamentoTransacaoModel::toMap() const {
  using LeituraLinha::ouNulo;
  QVariantMap m{
      {QStringLiteral("id"), id},
      {QStringLiteral("idempotency_key"), idempotencyKey},
      {QStringLiteral("empresa_id"), empresaId},
      {QStringLiteral("sale_id"), ouNulo(saleId)},
      {QStringLiteral("sale_payment_id"), ouNulo(salePaymentId)},
      {QStringLiteral("conta_tipo"), conta ? QVariant(conta->tipo) : QVariant()},
      {QStringLiteral("conta_id"), conta ? QVariant(conta->id) : QVariant()},
      {QStringLiteral("conta_pedidos"), conta ? QVariant(conta->pedidos.join(QLatin1Char(','))) : QVariant()},
      {QStringLiteral("provider"), PaymentProviderTypeTexto::nome(provider)},
      {QStringLiteral("terminal_id"), ouNulo(terminalId)},
      {QStringLiteral("provider_order_id"), ouNulo(providerOrderId)},
      {QStringLiteral("provider_payment_id"), ouNulo(providerPaymentId)},
      // an empty id is none: the provider's id is unique per provider
      {QStringLiteral("provider_transaction_id"),
       providerTransactionId && !providerTransactionId->isEmpty() ? QVariant(*providerTransactionId) : QVariant()},
      {QStringLiteral("external_reference"), ouNulo(externalReference)},
      {QStringLiteral("amount_cents"), amountCents},
      {QStringLiteral("payment_method_tipo"), paymentMethodTipo},
      {QStringLiteral("installments"), installments},
      {QStringLiteral("status"), PaymentTransactionStatusTexto::nome(status)},
      {QStringLiteral("authorization_code"), ouNulo(authorizationCode)},
      {QStringLiteral("nsu"), ouNulo(nsu)},
      {QStringLiteral("card_brand"), ouNulo(cardBrand)},
      {QStringLiteral("card_last_four"), ouNulo(cardLastFour)},
      {QStringLiteral("cnpj_credenciadora"), ouNulo(cnpjCredenciadora)},
      {QStringLiteral("beneficiary_document"), ouNulo(beneficiaryDocument)},
      {QStringLiteral("error_message"), ouNulo(errorMessage)},
      {QStringLiteral("raw_response_json"), ouNulo(rawResponseJson)},
      {QStringLiteral("tef_solucao"), ouNulo(tefSolucao)},
      {QStringLiteral("tef_status_confirmacao"), ouNulo(tefStatusConfirmacao)},
      {QStringLiteral("via_cliente"), ouNulo(viaCliente)},
      {QStringLiteral("via_estabelecimento"), ouNulo(viaEstabelecimento)},
      {QStringLiteral("qr_code"), ouNulo(qrCode)},
      {QStringLiteral("qr_code_base64"), ouNulo(qrCodeBase64)},
      {QStringLiteral("expiracao"), ouNulo(expiracao)},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"),
       atualizadoEm ? QVariant(DateFormatter::toIsoString(*atualizadoEm)) : QVariant()}};
  // the refund's claim is written by its own statements; a copy carries it only where it has one,
  // so saving a copy read before the claim never clears it
  if (estornoTomadoPor) m.insert(QStringLiteral("estorno_tomado_por"), *estornoTomadoPor);
  // Tested separately from the claimant, so either key can be in the map without the other. Code
  // reading this map has to accept that both may be missing, not merely null.
  if (estornoTomadoEm) m.insert(QStringLiteral("estorno_tomado_em"), DateFormatter::toIsoString(*estornoTomadoEm));
  return m;
}
