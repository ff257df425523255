#include "doubles/gateway_cobranca_memoria.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

using Resposta = ProvedorPagamentoStandIn::Resposta;

Resposta gcJson(int status, const QJsonObject& o, int atrasoMs = 0) {
  return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json; charset=utf-8", atrasoMs};
}

QString gcCaminho(const QString& path) { return path.section(QLatin1Char('?'), 0, 0); }

QString gcParametro(const QString& path, const QString& nome) {
  return QUrlQuery(path.section(QLatin1Char('?'), 1)).queryItemValue(nome, QUrl::FullyDecoded);
}

}  // namespace

GatewayCobrancaMemoria::GatewayCobrancaMemoria(ProvedorPagamentoStandIn& standIn, Gateway gateway)
    : standIn_(standIn), gateway_(gateway) {
  standIn_.responderCom([this](const ProvedorPagamentoStandIn::Pedido& p) { return responder(p); });
}

GatewayCobrancaMemoria::~GatewayCobrancaMemoria() { standIn_.responderCom({}); }

void GatewayCobrancaMemoria::definirCriacao(Criacao c, int atrasoMs) {
  std::lock_guard l(m_);
  criacao_ = c;
  atrasoMs_ = atrasoMs;
}

QList<QJsonObject> GatewayCobrancaMemoria::feitas() const {
  std::lock_guard l(m_);
  return feitas_;
}

int GatewayCobrancaMemoria::buscas() const {
  std::lock_guard l(m_);
  return buscas_;
}

std::optional<Resposta> GatewayCobrancaMemoria::criar(const ProvedorPagamentoStandIn::Pedido& p, const QString& tipo) {
  const QJsonObject corpo = QJsonDocument::fromJson(p.body).object();
  const QByteArray chave = p.header(gateway_ == Gateway::mercadoPago ? "x-idempotency-key" : "idempotency-key");
  std::lock_guard l(m_);
  // a key seen before answers what it made, as slowly as the gateway answers now
  if (!chave.isEmpty() && porChave_.contains(chave))
    return gcJson(200, feitas_.at(porChave_.value(chave)), criacao_ == Criacao::tardia ? atrasoMs_ : 0);
  if (criacao_ == Criacao::recusada) return gcJson(400, {{"message", "requisição recusada"}});
  const QString n = QString::number(feitas_.size() + 1);
  QJsonObject o;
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
             {"status", "PENDING"},
             {"deleted", false},
             {"billingType", corpo.value("billingType")},
             {"value", corpo.value("value")},
             {"externalReference", corpo.value("externalReference")}};
        if (corpo.value("billingType").toString() == QLatin1String("BOLETO")) {
          o.insert("bankSlipUrl", "https://127.0.0.1/b/pay_" + n + ".pdf");
          o.insert("identificationField", "34191.7900" + n);
        }
      }
      break;
    case Gateway::mercadoPago:
      if (tipo == QLatin1String("link")) {
        o = {{"id", "pref_" + n},
             {"init_point", "https://127.0.0.1/mp/checkout/" + n},
             {"external_reference", corpo.value("external_reference")}};
      } else {
        o = {{"id", 1000 + feitas_.size() + 1},
             {"status", "pending"},
             {"payment_method_id", corpo.value("payment_method_id")},
             {"transaction_amount", corpo.value("transaction_amount")},
             {"external_reference", corpo.value("external_reference")},
             {"transaction_details", QJsonObject{{"digitable_line", "23790.1234" + n},
                                                 {"external_resource_url", "https://127.0.0.1/mp/boleto/" + n}}},
             {"point_of_interaction",
              QJsonObject{{"transaction_data", QJsonObject{{"qr_code", "000201mp" + n},
                                                           {"qr_code_base64", "iVBORmp"},
                                                           {"ticket_url", "https://127.0.0.1/mp/pix/" + n}}}}}};
      }
      break;
    case Gateway::pagarme:
      if (tipo == QLatin1String("link")) {
        o = {{"id", "pl_" + n}, {"url", "https://127.0.0.1/pg/link/" + n}, {"amount", corpo.value("amount")}};
      } else {
        const QJsonObject pagamento = corpo.value("payments").toArray().at(0).toObject();
        const bool boleto = pagamento.value("payment_method").toString() == QLatin1String("boleto");
        const QJsonObject ultima =
            boleto ? QJsonObject{{"pdf", "https://127.0.0.1/pg/boleto/" + n + ".pdf"}, {"line", "34191.5555" + n}}
                   : QJsonObject{{"qr_code", "000201pg" + n}, {"qr_code_url", "https://127.0.0.1/pg/pix/" + n}};
        o = {{"id", "or_" + n},
             {"code", corpo.value("code")},
             {"status", "pending"},
             {"amount", corpo.value("items").toArray().at(0).toObject().value("amount")},
             {"charges", QJsonArray{QJsonObject{{"id", "ch_" + n}, {"last_transaction", ultima}}}}};
      }
      break;
  }
  feitas_.append(o);
  tipos_.append(tipo);
  if (!chave.isEmpty()) porChave_.insert(chave, static_cast<int>(feitas_.size() - 1));
  switch (criacao_) {
    case Criacao::tardia:
      return gcJson(200, o, atrasoMs_);
    case Criacao::muda:
      return Resposta{200, QByteArray(), "application/json", 0};
    default:
      return gcJson(200, o);
  }
}

std::optional<Resposta> GatewayCobrancaMemoria::responder(const ProvedorPagamentoStandIn::Pedido& p) {
  const QString caminho = gcCaminho(p.path);
  const bool get = p.method == "GET";
  const bool post = p.method == "POST";
  // what the gateway lists of `tipo` under the reference in member `campo`
  const auto listar = [&](const QString& tipo, const char* campo, const QString& referencia, const char* lista) {
    std::lock_guard l(m_);
    ++buscas_;
    QJsonArray achadas;
    for (int i = 0; i < feitas_.size(); ++i)
      if (tipos_.at(i) == tipo && feitas_.at(i).value(QLatin1String(campo)).toString() == referencia)
        achadas.append(feitas_.at(i));
    return std::optional<Resposta>(gcJson(200, {{QLatin1String(lista), achadas}}));
  };
  switch (gateway_) {
    case Gateway::asaas:
      if (get && caminho == QLatin1String("/v3/customers"))
        return gcJson(200, {{"data", QJsonArray{QJsonObject{{"id", "cus_1"}}}}});
      if (post && caminho == QLatin1String("/v3/customers")) return gcJson(200, {{"id", "cus_1"}});
      if (post && caminho == QLatin1String("/v3/payments")) return criar(p, QStringLiteral("pagamento"));
      if (post && caminho == QLatin1String("/v3/paymentLinks")) return criar(p, QStringLiteral("link"));
      if (get && caminho == QLatin1String("/v3/payments"))
        return listar(QStringLiteral("pagamento"), "externalReference", gcParametro(p.path, "externalReference"),
                      "data");
      if (get && caminho == QLatin1String("/v3/paymentLinks"))
        return listar(QStringLiteral("link"), "externalReference", gcParametro(p.path, "externalReference"), "data");
      if (get && caminho.endsWith(QLatin1String("/pixQrCode")))
        return gcJson(200, {{"encodedImage", "iVBORas"}, {"payload", "000201as"}});
      break;
    case Gateway::mercadoPago:
      if (post && caminho == QLatin1String("/v1/payments")) return criar(p, QStringLiteral("pagamento"));
      if (post && caminho == QLatin1String("/checkout/preferences")) return criar(p, QStringLiteral("link"));
      if (get && caminho == QLatin1String("/v1/payments/search"))
        return listar(QStringLiteral("pagamento"), "external_reference", gcParametro(p.path, "external_reference"),
                      "results");
      if (get && caminho == QLatin1String("/checkout/preferences/search"))
        return listar(QStringLiteral("link"), "external_reference", gcParametro(p.path, "external_reference"),
                      "elements");
      break;
    case Gateway::pagarme:
      if (get && caminho == QLatin1String("/core/v5/customers"))
        return gcJson(200, {{"data", QJsonArray{QJsonObject{{"id", "cus_pg"}}}}});
      if (post && caminho == QLatin1String("/core/v5/orders")) return criar(p, QStringLiteral("pedido"));
      if (post && caminho == QLatin1String("/core/v5/payment-links")) return criar(p, QStringLiteral("link"));
      if (get && caminho == QLatin1String("/core/v5/orders"))
        return listar(QStringLiteral("pedido"), "code", gcParametro(p.path, "code"), "data");
      break;
  }
  return std::nullopt;
}
