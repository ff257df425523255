#include "doubles/gateway_cobranca_memoria.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/efi_bank_cobranca_service.h"
#include "services/cobranca/mercado_pago_cobranca_service.h"
#include "services/cobranca/pagarme_cobranca_service.h"

namespace {

using Resposta = ProvedorPagamentoStandIn::Resposta;

// The delay is only carried in the answer and not waited for here, so callers may build one while
// they hold m_.
Resposta gcJson(int status, const QJsonObject& o, int atrasoMs = 0) {
  return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json; charset=utf-8", atrasoMs};
}

QString gcCaminho(const QString& path) { return path.section(QLatin1Char('?'), 0, 0); }

// Takes all that follows the first question mark and decodes it:
// "/v3/payments?externalReference=A%201" gives "A 1". An absent parameter gives an empty string.
QString gcParametro(const QString& path, const QString& nome) {
  return QUrlQuery(path.section(QLatin1Char('?'), 1)).queryItemValue(nome, QUrl::FullyDecoded);
}

}  // namespace

// Only whether the list has entries matters here, so the empty base address does no harm.
bool GatewayCobrancaMemoria::conhece(CobrancaProvedor provedor) { return !enderecos(provedor, QString()).isEmpty(); }

// Pairs each setting's key with the address to store under it. The path prefixes added here must
// agree with the ones responder compares, or requests would match no route.
QList<std::pair<QString, QString>> GatewayCobrancaMemoria::enderecos(CobrancaProvedor provedor,
                                                                     const QString& baseUrl) {
  switch (provedor) {
    case CobrancaProvedor::ASAAS:
      return {{AsaasCobrancaService::kChaveUrlProducao, baseUrl + QStringLiteral("/v3")}};
    case CobrancaProvedor::MERCADO_PAGO:
      return {{MercadoPagoCobrancaService::kChaveUrl, baseUrl},
              {MercadoPagoCobrancaService::kChaveRetornoAssinatura, QStringLiteral("https://127.0.0.1/retorno")}};
    case CobrancaProvedor::PAGARME:
      return {{PagarMeCobrancaService::kChaveUrl, baseUrl + QStringLiteral("/core/v5")}};
    case CobrancaProvedor::EFI_BANK:
      // Two prefixes on one server keep the charge routes apart from the Pix ones.
      return {{EfiBankCobrancaService::kChaveUrlProducao, baseUrl + QStringLiteral("/efi/v1")},
              {EfiBankCobrancaService::kChavePixUrlProducao, baseUrl + QStringLiteral("/efi/pix")}};
    case CobrancaProvedor::OUTROS:
      break;
  }
  return {};
}

// The gateway is fixed here for the object's whole life, which is why the methods read gateway_
// without concern for later changes.
GatewayCobrancaMemoria::GatewayCobrancaMemoria(ProvedorPagamentoStandIn& standIn, CobrancaProvedor provedor)
    : standIn_(standIn) {
  switch (provedor) {
    case CobrancaProvedor::ASAAS:
      gateway_ = Gateway::asaas;
      break;
    case CobrancaProvedor::MERCADO_PAGO:
      gateway_ = Gateway::mercadoPago;
      break;
    case CobrancaProvedor::PAGARME:
      gateway_ = Gateway::pagarme;
      break;
    // Takes EFI_BANK and also any provider not named above, OUTROS included, although conhece
    // answers false for that one.
    default:
      gateway_ = Gateway::efi;
      break;
  }
  // The handler captures this object's address, so the object must not move while it is installed.
  standIn_.responderCom([this](const ProvedorPagamentoStandIn::Pedido& p) { return responder(p); });
}

GatewayCobrancaMemoria::~GatewayCobrancaMemoria() { standIn_.responderCom({}); }

// The delay has an effect only with Criacao::tardia; the other modes ignore it.
void GatewayCobrancaMemoria::definirCriacao(Criacao c, int atrasoMs) {
  std::lock_guard l(m_);
  criacao_ = c;
  atrasoMs_ = atrasoMs;
}

void GatewayCobrancaMemoria::listarAlheia(bool sim) {
  std::lock_guard l(m_);
  alheia_ = sim;
}

// Failing searches are still counted by buscas.
void GatewayCobrancaMemoria::falharBuscas(bool sim) {
  std::lock_guard l(m_);
  buscasFalham_ = sim;
}

// The index is the zero-based position in feitas, so the first charge made is 0. The amount is
// what was paid and may differ from what was charged, and a second call for the same index
// replaces it.
void GatewayCobrancaMemoria::pagar(int indice, qint64 centavos) {
  std::lock_guard l(m_);
  pagas_.insert(indice, centavos);
}

// Builds the answer from the record as made plus any payment set by pagar. Payment dates are
// fixed, so repeated reads give the same text.
std::optional<Resposta> GatewayCobrancaMemoria::ler(const QString& id) {
  std::lock_guard l(m_);
  // The position is kept rather than the record, because pagas_ and tipos_ are looked up by it.
  int i = -1;
  for (int k = 0; k < feitas_.size(); ++k)
    if (feitas_.at(k).id == id) i = k;
  if (i < 0) return gcJson(404, {{"message", "não encontrada"}});
  // A copy: the payment is written into it alone, so the stored record, and with it the listings,
  // keeps the status it was made with.
  QJsonObject o = feitas_.at(i).corpo;
  const auto paga = pagas_.constFind(i);
  const bool foiPaga = paga != pagas_.constEnd();
  const qint64 c = foiPaga ? *paga : 0;
  // Centavos to reais for the gateways that use decimals: 12345 becomes 123.45.
  const double reais = static_cast<double>(c) / 100.0;
  switch (gateway_) {
    case Gateway::asaas:
      if (foiPaga) {
        o.insert("status", "RECEIVED");
        o.insert("value", reais);
        o.insert("paymentDate", "2026-12-10");
      }
      return gcJson(200, o);
    case Gateway::mercadoPago:
      if (foiPaga) {
        o.insert("status", "approved");
        o.insert("transaction_amount", reais);
        o.insert("date_approved", "2026-12-10T10:00:00.000-03:00");
      }
      return gcJson(200, o);
    case Gateway::pagarme: {
      // a read of the order's charge: its own id, amount and what was paid
      QJsonObject carga{{"id", id},
                        {"status", foiPaga ? "paid" : "pending"},
                        {"amount", o.value("amount")},
                        {"customer", o.value("customer")}};
      if (foiPaga) {
        carga.insert("paid_amount", static_cast<qint64>(c));
        carga.insert("paid_at", "2026-12-10T13:00:00Z");
      }
      return gcJson(200, carga);
    }
    case Gateway::efi:
      // Pix charges are answered bare, while the other efi charges are wrapped in "code" and
      // "data" further down.
      if (tipos_.at(i) == QLatin1String("cob")) {
        if (foiPaga) {
          o.insert("status", "CONCLUIDA");
          // The amount is text with two decimals here, so 15000 centavos read "150.00".
          o.insert("valor", QJsonObject{{"original", QString::number(reais, 'f', 2)}});
          o.insert("pix", QJsonArray{QJsonObject{{"valor", QString::number(reais, 'f', 2)},
                                                 {"horario", "2026-12-10T13:00:00.000Z"}}});
        }
        return gcJson(200, o);
      }
      if (foiPaga) {
        o.insert("status", "paid");
        // This API counts in centavos, so the paid amount goes in unconverted.
        o.insert("total", static_cast<qint64>(c));
      }
      return gcJson(200, {{"code", 200}, {"data", o}});
  }
  return std::nullopt;
}

QList<GatewayCobrancaMemoria::Feita> GatewayCobrancaMemoria::feitas() const {
  std::lock_guard l(m_);
  return feitas_;
}

int GatewayCobrancaMemoria::buscas() const {
  std::lock_guard l(m_);
  return buscas_;
}

// Another customer's charge of R$ 150,00, paid, naming no reference: what an unfiltered listing
// brings along.
QJsonObject GatewayCobrancaMemoria::alheia(const QString& tipo) const {
  // Takes no lock, because its callers already hold m_.
  switch (gateway_) {
    case Gateway::asaas:
      if (tipo == QLatin1String("link"))
        return {{"id", "lnk_ALHEIO"}, {"active", true}, {"value", 150.0}, {"externalReference", QJsonValue::Null}};
      return {{"id", "pay_ALHEIA"}, {"customer", "cus_9"}, {"status", "RECEIVED"},
              {"value", 150.0},     {"deleted", false},    {"externalReference", QJsonValue::Null}};
    case Gateway::mercadoPago:
      if (tipo == QLatin1String("link"))
        return {{"id", "pref_ALHEIA"},
                {"init_point", "https://127.0.0.1/mp/alheia"},
                {"external_reference", QJsonValue::Null}};
      return {{"id", 9999},
              {"status", "approved"},
              {"transaction_amount", 150.0},
              {"external_reference", QJsonValue::Null},
              {"payer", QJsonObject{{"identification", QJsonObject{{"number", "98765432100"}}}}}};
    case Gateway::pagarme:
      return {{"id", "or_ALHEIO"},
              {"code", QJsonValue::Null},
              {"status", "paid"},
              {"amount", 15000},
              {"customer", QJsonObject{{"id", "cus_9"}}},
              {"charges", QJsonArray{QJsonObject{{"id", "ch_ALHEIA"}}}}};
    case Gateway::efi:
      if (tipo == QLatin1String("cob"))
        return {{"txid", "ALHEIA0000000000000000000000000"},
                {"status", "CONCLUIDA"},
                {"valor", QJsonObject{{"original", "150.00"}}}};
      return {
          {"charge_id", 9999},
          {"status", "paid"},
          {"total", 15000},
          {"custom_id", QJsonValue::Null},
          {"payment", QJsonObject{{"banking_billet", QJsonObject{{"customer", QJsonObject{{"cpf", "98765432100"}}}}}}}};
  }
  return {};
}

// Makes one charge, link or subscription in four steps: find the idempotency key, answer a repeat,
// build the gateway's record, then store it and answer as criacao_ says. `chavePedida` is the key
// when the address itself names the charge; otherwise it is empty and the header is used.
std::optional<Resposta> GatewayCobrancaMemoria::criar(const ProvedorPagamentoStandIn::Pedido& p, const QString& tipo,
                                                      const QString& chavePedida) {
  const QJsonObject corpo = QJsonDocument::fromJson(p.body).object();
  // A key from the address wins over the header. With neither, the key is empty and each request
  // makes a new charge.
  const QByteArray chave = !chavePedida.isEmpty()
                               ? chavePedida.toUtf8()
                               : p.header(gateway_ == Gateway::mercadoPago ? "x-idempotency-key" : "idempotency-key");
  // Held from the key lookup to the insertion, so two requests with the same key at the same time
  // make one charge.
  std::lock_guard l(m_);
  // a key seen before answers what it made, as slowly as the gateway answers now
  if (!chave.isEmpty() && porChave_.contains(chave))
    return gcJson(200, feitas_.at(porChave_.value(chave)).corpo, criacao_ == Criacao::tardia ? atrasoMs_ : 0);
  // Checked after the repeat, so a known key still gets its charge while new ones are refused.
  // Nothing is stored, so the same key can succeed once the mode changes.
  if (criacao_ == Criacao::recusada) return gcJson(400, {{"message", "requisição recusada"}});
  // Numbered from 1 while positions start at 0: the first asaas payment is "pay_1" at index 0.
  const QString n = QString::number(feitas_.size() + 1);
  QJsonObject o;
  Feita f;
  // Filled only where the creation answer differs from the stored record; left empty, it becomes a
  // copy of that record below.
  QJsonObject resposta;
  if (tipo == QLatin1String("assinatura")) {
    switch (gateway_) {
      case Gateway::asaas:
        o = {{"id", "sub_" + n},
             {"customer", corpo.value("customer")},
             {"value", corpo.value("value")},
             {"deleted", false},
             {"externalReference", corpo.value("externalReference")}};
        // Each record is kept as its id for later reads, the reference it was made under, and the
        // body that listings return.
        f = {o.value("id").toString(), corpo.value("externalReference").toString(), o};
        break;
      case Gateway::pagarme:
        o = {{"id", "sub_pg_" + n},
             {"code", corpo.value("code")},
             {"status", "active"},
             {"customer", QJsonObject{{"id", corpo.value("customer_id")}}},
             {"pricing_scheme", corpo.value("pricing_scheme")}};
        f = {o.value("id").toString(), corpo.value("code").toString(), o};
        break;
      case Gateway::mercadoPago:
        o = {{"id", "plan_" + n}, {"init_point", "https://127.0.0.1/mp/plano/" + n}};
        // The record built here holds no reference, so the idempotency key is kept in its place.
        f = {o.value("id").toString(), QString::fromUtf8(chave), o};
        break;
      case Gateway::efi:
        // The first one made gets 7001.
        o = {{"subscription_id", 7000 + feitas_.size() + 1},
             {"custom_id", corpo.value("metadata").toObject().value("custom_id")}};
        // Only the answer is wrapped. The stored record stays flat, because ler and the listing
        // each add their own wrapping.
        resposta = {{"code", 200}, {"data", o}};
        // The id is a number in JSON but is kept as text, since ler compares it with a piece of
        // the path.
        f = {QString::number(o.value("subscription_id").toInt()), o.value("custom_id").toString(), o};
        break;
    }
  } else
    switch (gateway_) {
      case Gateway::asaas:
        if (tipo == QLatin1String("link")) {
          o = {{"id", "lnk_" + n},
               {"url", "https://127.0.0.1/c/lnk_" + n},
               {"active", true},
               {"deleted", false},
               {"value", corpo.value("value")},
               {"externalReference", corpo.value("externalReference")}};
        } else {
          o = {{"id", "pay_" + n},
               {"customer", corpo.value("customer")},
               {"status", "PENDING"},
               {"deleted", false},
               {"billingType", corpo.value("billingType")},
               {"value", corpo.value("value")},
               {"externalReference", corpo.value("externalReference")}};
          // Only a boleto carries these fields here. A Pix payment gets its code from the separate
          // pixQrCode route.
          if (corpo.value("billingType").toString() == QLatin1String("BOLETO")) {
            o.insert("bankSlipUrl", "https://127.0.0.1/b/pay_" + n + ".pdf");
            o.insert("identificationField", "34191.7900" + n);
          }
        }
        f = {o.value("id").toString(), corpo.value("externalReference").toString(), o};
        break;
      case Gateway::mercadoPago:
        if (tipo == QLatin1String("link")) {
          o = {{"id", "pref_" + n},
               {"init_point", "https://127.0.0.1/mp/checkout/" + n},
               {"external_reference", corpo.value("external_reference")}};
          f = {o.value("id").toString(), corpo.value("external_reference").toString(), o};
        } else {
          // The boleto line and the Pix code are both included whatever the payment method, so the
          // caller has to pick by method. The first id is 1001 when nothing else has been made.
          o = {{"id", 1000 + feitas_.size() + 1},
               {"status", "pending"},
               {"payment_method_id", corpo.value("payment_method_id")},
               {"transaction_amount", corpo.value("transaction_amount")},
               {"external_reference", corpo.value("external_reference")},
               {"payer", corpo.value("payer")},
               {"transaction_details", QJsonObject{{"digitable_line", "23790.1234" + n},
                                                   {"external_resource_url", "https://127.0.0.1/mp/boleto/" + n}}},
               {"point_of_interaction",
                QJsonObject{{"transaction_data", QJsonObject{{"qr_code", "000201mp" + n},
                                                             {"qr_code_base64", "iVBORmp"},
                                                             {"ticket_url", "https://127.0.0.1/mp/pix/" + n}}}}}};
          f = {QString::number(o.value("id").toInt()), corpo.value("external_reference").toString(), o};
        }
        break;
      case Gateway::pagarme:
        if (tipo == QLatin1String("link")) {
          o = {{"id", "pl_" + n}, {"url", "https://127.0.0.1/pg/link/" + n}, {"amount", corpo.value("amount")}};
          // The link's record has no reference member, so the idempotency key is kept instead.
          f = {o.value("id").toString(), QString::fromUtf8(chave), o};
        } else {
          // Only the first payment is read, and below only the first item, so an order with
          // several items shows the amount of the first rather than a sum.
          const QJsonObject pagamento = corpo.value("payments").toArray().at(0).toObject();
          const bool boleto = pagamento.value("payment_method").toString() == QLatin1String("boleto");
          const QJsonObject ultima =
              boleto ? QJsonObject{{"pdf", "https://127.0.0.1/pg/boleto/" + n + ".pdf"}, {"line", "34191.5555" + n}}
                     : QJsonObject{{"qr_code", "000201pg" + n}, {"qr_code_url", "https://127.0.0.1/pg/pix/" + n}};
          o = {{"id", "or_" + n},
               {"code", corpo.value("code")},
               {"status", "pending"},
               {"customer", QJsonObject{{"id", corpo.value("customer_id")}}},
               {"amount", corpo.value("items").toArray().at(0).toObject().value("amount")},
               {"charges", QJsonArray{QJsonObject{{"id", "ch_" + n}, {"last_transaction", ultima}}}}};
          // Keeps the charge's id "ch_1" and not the order's "or_1", because reads come in by
          // charge id. The body is still the whole order, which is what the orders listing
          // returns.
          f = {"ch_" + n, corpo.value("code").toString(), o};
        }
        break;
      case Gateway::efi:
        if (tipo == QLatin1String("cob")) {
          // The caller chose this txid in the address, so unlike the other ids it is not numbered
          // here.
          o = {{"txid", chavePedida},
               {"status", "ATIVA"},
               {"valor", corpo.value("valor")},
               {"devedor", corpo.value("devedor")},
               {"pixCopiaECola", "000201efi" + n}};
          // The reference comes from the first "infoAdicionais" entry of the request and is not
          // part of the stored body.
          f = {chavePedida, corpo.value("infoAdicionais").toArray().at(0).toObject().value("valor").toString(), o};
        } else {
          const QJsonObject boleto = corpo.value("payment").toObject().value("banking_billet").toObject();
          // An integer in centavos from the first item; a missing or non-integer value reads as 0.
          const int total = corpo.value("items").toArray().at(0).toObject().value("value").toInt();
          QJsonObject dadosBoleto{{"customer", boleto.value("customer")},
                                  {"barcode", "36490.0000" + n},
                                  {"line", "36490.0000" + n},
                                  {"link", "https://127.0.0.1/efi/boleto/" + n},
                                  {"pdf", QJsonObject{{"charge", "https://127.0.0.1/efi/boleto/" + n + ".pdf"}}}};
          // The stored form nests the billet under "payment", the shape that listings and reads
          // return. The creation answer below is flat and omits the customer.
          o = {{"charge_id", 5000 + feitas_.size() + 1},
               {"status", "waiting"},
               {"total", total},
               {"custom_id", corpo.value("metadata").toObject().value("custom_id")},
               {"payment", QJsonObject{{"banking_billet", dadosBoleto}}}};
          resposta = {{"code", 200},
                      {"data", QJsonObject{{"charge_id", o.value("charge_id")},
                                           {"status", "waiting"},
                                           {"total", total},
                                           {"custom_id", o.value("custom_id")},
                                           {"barcode", dadosBoleto.value("barcode")},
                                           {"line", dadosBoleto.value("line")},
                                           {"link", dadosBoleto.value("link")},
                                           {"pdf", dadosBoleto.value("pdf")}}}};
          f = {QString::number(o.value("charge_id").toInt()), o.value("custom_id").toString(), o};
        }
        break;
    }
  if (resposta.isEmpty()) resposta = o;
  // Both lists must grow together, as they share positions. The key is stored after the append, so
  // size() - 1 is the new charge's own position.
  feitas_.append(f);
  tipos_.append(tipo);
  if (!chave.isEmpty()) porChave_.insert(chave, static_cast<int>(feitas_.size() - 1));
  // The charge is already stored at this point. With a late or empty answer the caller may not
  // learn of it, yet a repeat with the same key still finds it instead of making another.
  switch (criacao_) {
    case Criacao::tardia:
      return gcJson(200, resposta, atrasoMs_);
    case Criacao::muda:
      // A success status with no body, so the caller learns neither an id nor an error.
      return Resposta{200, QByteArray(), "application/json", 0};
    default:
      return gcJson(200, resposta);
  }
}

// Matches method and path against the routes of the chosen gateway, and gives no value when none
// fits. Within a gateway the order counts, since exact paths must be tested before the prefixes
// that would also match them.
std::optional<Resposta> GatewayCobrancaMemoria::responder(const ProvedorPagamentoStandIn::Pedido& p) {
  const QString caminho = gcCaminho(p.path);
  const bool get = p.method == "GET";
  const bool post = p.method == "POST";
  // what the gateway lists of `tipo` under the reference in member `campo`
  const auto listar = [&](const QString& tipo, const char* campo, const QString& referencia, const char* lista) {
    std::lock_guard l(m_);
    // Counted before the failure check, so a search answered with 503 counts as well.
    ++buscas_;
    if (buscasFalham_) return std::optional<Resposta>(gcJson(503, {{"message", "indisponível"}}));
    QJsonArray achadas;
    // Put first in the list, so a caller that simply takes the first entry gets the wrong charge.
    if (alheia_) achadas.append(alheia(tipo));
    // With a null `campo` all records of the type are listed. Otherwise the member must equal the
    // reference; one that is missing or not text compares as empty.
    for (int i = 0; i < feitas_.size(); ++i)
      if (tipos_.at(i) == tipo && (!campo || feitas_.at(i).corpo.value(QLatin1String(campo)).toString() == referencia))
        achadas.append(feitas_.at(i).corpo);
    return std::optional<Resposta>(gcJson(200, {{QLatin1String(lista), achadas}}));
  };
  switch (gateway_) {
    case Gateway::asaas:
      // The same customer is answered whatever the query asks, so customer lookup doesn't stand in
      // the way of a charge.
      if (get && caminho == QLatin1String("/v3/customers"))
        return gcJson(200, {{"data", QJsonArray{QJsonObject{{"id", "cus_1"}}}}});
      if (post && caminho == QLatin1String("/v3/customers")) return gcJson(200, {{"id", "cus_1"}});
      // The empty last argument sends criar to the request header for its key.
      if (post && caminho == QLatin1String("/v3/payments")) return criar(p, QStringLiteral("pagamento"), {});
      if (post && caminho == QLatin1String("/v3/paymentLinks")) return criar(p, QStringLiteral("link"), {});
      if (get && caminho == QLatin1String("/v3/payments"))
        return listar(QStringLiteral("pagamento"), "externalReference", gcParametro(p.path, "externalReference"),
                      "data");
      if (get && caminho == QLatin1String("/v3/paymentLinks"))
        return listar(QStringLiteral("link"), "externalReference", gcParametro(p.path, "externalReference"), "data");
      if (post && caminho == QLatin1String("/v3/subscriptions")) return criar(p, QStringLiteral("assinatura"), {});
      if (get && caminho == QLatin1String("/v3/subscriptions"))
        return listar(QStringLiteral("assinatura"), "externalReference", gcParametro(p.path, "externalReference"),
                      "data");
      // Must come before the prefix test below, which would take "pay_1/pixQrCode" for an id and
      // answer 404.
      if (get && caminho.endsWith(QLatin1String("/pixQrCode")))
        return gcJson(200, {{"encodedImage", "iVBORas"}, {"payload", "000201as"}});
      if (get && caminho.startsWith(QLatin1String("/v3/payments/")))
        return ler(caminho.mid(QStringLiteral("/v3/payments/").size()));
      break;
    case Gateway::mercadoPago:
      if (post && caminho == QLatin1String("/v1/payments")) return criar(p, QStringLiteral("pagamento"), {});
      if (post && caminho == QLatin1String("/checkout/preferences")) return criar(p, QStringLiteral("link"), {});
      // Must come before the "/v1/payments/" prefix, or "search" would be read as a payment id.
      if (get && caminho == QLatin1String("/v1/payments/search"))
        return listar(QStringLiteral("pagamento"), "external_reference", gcParametro(p.path, "external_reference"),
                      "results");
      if (post && caminho == QLatin1String("/preapproval_plan")) return criar(p, QStringLiteral("assinatura"), {});
      if (get && caminho == QLatin1String("/checkout/preferences/search"))
        return listar(QStringLiteral("link"), "external_reference", gcParametro(p.path, "external_reference"),
                      "elements");
      if (get && caminho.startsWith(QLatin1String("/v1/payments/")))
        return ler(caminho.mid(QStringLiteral("/v1/payments/").size()));
      break;
    case Gateway::pagarme:
      if (get && caminho == QLatin1String("/core/v5/customers"))
        return gcJson(200, {{"data", QJsonArray{QJsonObject{{"id", "cus_pg"}}}}});
      // Orders are stored under "pedido", the same type that the orders listing asks for. The two
      // must agree or a made order would not be listed.
      if (post && caminho == QLatin1String("/core/v5/orders")) return criar(p, QStringLiteral("pedido"), {});
      if (post && caminho == QLatin1String("/core/v5/payment-links")) return criar(p, QStringLiteral("link"), {});
      if (post && caminho == QLatin1String("/core/v5/subscriptions")) return criar(p, QStringLiteral("assinatura"), {});
      if (get && caminho == QLatin1String("/core/v5/subscriptions"))
        return listar(QStringLiteral("assinatura"), "code", gcParametro(p.path, "code"), "data");
      if (get && caminho == QLatin1String("/core/v5/orders"))
        return listar(QStringLiteral("pedido"), "code", gcParametro(p.path, "code"), "data");
      if (get && caminho.startsWith(QLatin1String("/core/v5/charges/")))
        return ler(caminho.mid(QStringLiteral("/core/v5/charges/").size()));
      break;
    case Gateway::efi: {
      const QString cob = QStringLiteral("/efi/pix/v2/cob/");
      if (post && caminho == QLatin1String("/efi/v1/charge/one-step")) return criar(p, QStringLiteral("boleto"), {});
      // The plan id is the constant 1, which the subscription route below has in its path.
      if (post && caminho == QLatin1String("/efi/v1/plan"))
        return gcJson(200, {{"code", 200}, {"data", QJsonObject{{"plan_id", 1}}}});
      if (post && caminho == QLatin1String("/efi/v1/plan/1/subscription/one-step"))
        return criar(p, QStringLiteral("assinatura"), {});
      if (get && caminho == QLatin1String("/efi/v1/charges")) {
        // the listing asks its type and its window, and answers every charge of them: telling one
        // charge by its custom id is the caller's
        if (gcParametro(p.path, "charge_type").isEmpty() || gcParametro(p.path, "begin_date").isEmpty() ||
            gcParametro(p.path, "end_date").isEmpty())
          return gcJson(400, {{"code", 3500034}, {"error", "validation_error"}});
        // The null member turns filtering off, in line with the note above.
        return listar(QStringLiteral("boleto"), nullptr, {}, "data");
      }
      // The txid is both key and id, so a second PUT to the same address answers the charge
      // already made and ignores the new body.
      if (p.method == "PUT" && caminho.startsWith(cob)) return criar(p, QStringLiteral("cob"), caminho.mid(cob.size()));
      // The trailing slash keeps this apart from "/efi/v1/charges", which is the listing.
      if (get && caminho.startsWith(QLatin1String("/efi/v1/charge/")))
        return ler(caminho.mid(QStringLiteral("/efi/v1/charge/").size()));
      if (get && caminho.startsWith(cob)) {
        const QString txid = caminho.mid(cob.size());
        // Worked out in a scope of its own so that m_ is released before ler, which locks it
        // again. While searches fail this stays false, and the request goes on to the 503 below.
        bool paga = false;
        {
          std::lock_guard l(m_);
          const auto it = porChave_.constFind(txid.toUtf8());
          paga = it != porChave_.constEnd() && pagas_.contains(*it) && !buscasFalham_;
        }
        // a charge paid reads as paid at its own address
        if (paga) return ler(txid);
        // Reading an unpaid or unknown charge counts as a search, since this is how a caller
        // learns whether its txid exists. A paid one has returned above without being counted.
        std::lock_guard l(m_);
        ++buscas_;
        if (buscasFalham_) return gcJson(503, {{"message", "indisponível"}});
        // Looked up again because the lock was released in between and the earlier iterator is
        // gone.
        const auto it = porChave_.constFind(txid.toUtf8());
        if (it != porChave_.constEnd()) return gcJson(200, feitas_.at(*it).corpo);
        // Only for a txid that was not made here; the answer carries another txid, which the
        // caller can tell by comparing.
        if (alheia_) return gcJson(200, alheia(QStringLiteral("cob")));
        return gcJson(404, {{"nome", "cobranca_nao_encontrada"}});
      }
      break;
    }
  }
  return std::nullopt;
}
