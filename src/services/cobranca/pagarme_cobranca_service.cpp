/*
 * Bills through Pagar.me: boletos and PIX as orders, links as payment links, contracts as
 * subscriptions. Orders and subscriptions belong to a customer record, so garantirCliente finds or
 * registers it before them, while links need none. Creations go through pgCriar, which repeats a
 * timed-out request under the same key. The code sent in an order or subscription lets the search
 * methods find it again if its answer was lost, and the stored gateway id then serves for reading
 * and cancelling. Amounts travel as whole centavos, with no conversion.
 */
#include "services/cobranca/pagarme_cobranca_service.h"

#include "core/app_exception.h"
#include "core/utils/app_logger.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "services/cobranca/cobranca_http.h"

namespace {

const QString kPagarme = QStringLiteral("Pagar.me");
constexpr int kPrazoPagarme = 20;
using PagamentoJson::campo;
using PagamentoJson::s;

// The client secret wins over the access token unless it is null or blank. Basic authentication
// joins user and password with a colon; the secret is the user and the password is empty, so "abc"
// is encoded as "abc:". Without that colon the credentials would be malformed.
PagamentoHttp::Cabecalhos pgCabecalhos(const CobrancaIntegracaoModel& c) {
  const QString segredo =
      c.clientSecret && !c.clientSecret->trimmed().isEmpty() ? c.clientSecret->trimmed() : c.accessToken();
  return {{"Authorization", "Basic " + (segredo + QLatin1Char(':')).toUtf8().toBase64()},
          {"Content-Type", "application/json"},
          {"accept", "application/json"}};
}

// The first step of garantirCliente, so a customer without a document is refused before any
// request. The document is also the key by which the provider's record is looked up.
QString pgDocumentoExigido(const ClienteModel& c) {
  const QString d = DocumentNormalizer::normalizeCpfCnpj(c.cpfCnpj.value_or(QString()));
  if (d.isEmpty())
    throw AppException(QStringLiteral("O cliente \"%1\" não tem CPF/CNPJ cadastrado, exigido pelo Pagar.me para "
                                      "emitir a cobrança.")
                           .arg(c.nome.trimmed()),
                       QStringLiteral("CLIENTE_SEM_DOCUMENTO"));
  return d;
}

// Month or week and how many of them; none for a period Pagar.me does not bill.
std::pair<const char*, int> pgIntervalo(RecorrenciaPeriodicidade p) {
  // Fortnights are 2 weeks here, that is 14 days, and a year is a unit of its own, where the
  // Mercado Pago service sends 15 days and 12 months.
  switch (p) {
    case RecorrenciaPeriodicidade::SEMANAL:
      return {"week", 1};
    case RecorrenciaPeriodicidade::QUINZENAL:
      return {"week", 2};
    case RecorrenciaPeriodicidade::MENSAL:
      return {"month", 1};
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return {"month", 2};
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return {"month", 3};
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return {"month", 6};
    case RecorrenciaPeriodicidade::ANUAL:
      return {"year", 1};
  }
  // Only a value outside the enumerators above gets here, and it is billed monthly.
  return {"month", 1};
}

// A creation sent once more after a time-out carries the same key, so that it cannot be
// created twice: the caller's reference when it gave one, which a later attempt sends again.
CobrancaHttp::Resposta pgCriar(const PagamentoProvedorContexto& ctx, const QString& url,
                               const CobrancaIntegracaoModel& config, const PJson& corpo, const QString& referencia) {
  // Built once and used by both sends, so the repeated request has the same key. A reference that
  // referenciaExigida refuses stops the call before anything goes out.
  PagamentoHttp::Cabecalhos h = pgCabecalhos(config);
  h.append(std::pair<QByteArray, QByteArray>("Idempotency-Key",
                                             CobrancaHttp::referenciaExigida(referencia, kPagarme).toUtf8()));
  try {
    return CobrancaHttp::enviar(ctx, kPagarme, "POST", url, h, corpo, kPrazoPagarme);
  } catch (const AppException& e) {
    // After a time-out nobody knows whether the order exists, so only that error is repeated,
    // once. A second time-out leaves this handler and reaches the caller, who for an order or
    // subscription can search by the code.
    if (e.codigo() != QLatin1String("TIMEOUT")) throw;
    return CobrancaHttp::enviar(ctx, kPagarme, "POST", url, h, corpo, kPrazoPagarme);
  }
}

// An order's charge as its creation answers it and the orders' list gives it.
void pgCompletarPedido(const PJson& j, CobrancaTransacaoModel& t) {
  // t.metodo must be set before the call. Whatever is not BOLETO is read as PIX, so payment links
  // must not be passed here.
  const bool boleto = t.metodo == CobrancaMetodo::BOLETO;
  PJson cobranca = PJson::object();
  // Only the first charge is read, which fits orders made by pedido, since they carry a single
  // payment. With no charges the object stays empty and the reads below find nothing.
  if (const auto it = j.find("charges"); it != j.end() && it->is_array() && !it->empty()) cobranca = (*it)[0];
  const PJson ultima =
      PagamentoJson::objeto(cobranca, "last_transaction") ? cobranca["last_transaction"] : PJson::object();
  // The charge's id is preferred to the order's because consultarCobranca and cancelarCobranca
  // address /charges/. The order's id stands in only when the charge has none, and an empty string
  // when both are missing.
  t.gatewayPaymentId = campo(cobranca, "id") ? campo(cobranca, "id") : campo(j, "id").value_or(QString());
  if (boleto) {
    t.boletoPdfUrl = campo(ultima, "pdf") ? campo(ultima, "pdf") : campo(ultima, "url");
    t.boletoLinhaDigitavel = campo(ultima, "line");
    t.boletoCodigoBarras = campo(ultima, "barcode");
  } else {
    t.pixCopiaCola = campo(ultima, "qr_code");
    t.linkPagamentoUrl = campo(ultima, "qr_code_url");
  }
}

}  // namespace

PagarMeCobrancaService::PagarMeCobrancaService(PagamentoProvedorContexto ctx) : ctx_(std::move(ctx)) {}

QString PagarMeCobrancaService::base() const { return ctx_.baseUrl(kChaveUrl, kUrlPadrao); }

// Returns the provider's id for this customer, looking it up by document and registering the
// customer only if that yields nothing. The id is not kept between calls, so each order,
// subscription or search repeats the lookup.
QString PagarMeCobrancaService::garantirCliente(const ClienteModel& cliente, const CobrancaIntegracaoModel& config) {
  const QString doc = pgDocumentoExigido(cliente);
  const auto r = CobrancaHttp::enviar(ctx_, kPagarme, "GET",
                                      base() + QStringLiteral("/customers?document=") + PagamentoHttp::segmento(doc),
                                      pgCabecalhos(config), std::nullopt, kPrazoPagarme);
  // A status other than 200, an empty list or a first entry without an id all lead on to the
  // registration below. An exception from enviar does not: it ends the call.
  if (r.status == 200) {
    const PJson j = CobrancaHttp::json(r, kPagarme);
    const auto it = j.find("data");
    if (it != j.end() && it->is_array() && !it->empty())
      if (auto id = campo((*it)[0], "id"); id && !id->isEmpty()) return *id;
  }
  PJson corpo = PJson::object();
  corpo["name"] = s(cliente.nome);
  const QString email = cliente.email.value_or(QString()).trimmed();
  const QString dominio = ctx_.configuracao(kChaveDominioEmail, QString());
  // Three outcomes: the customer's own address if it has an "@"; else one built from the
  // customer's id and the configured domain; else no e-mail field. Unlike in the Mercado Pago
  // service, a missing address does not throw here.
  if (email.contains(QLatin1Char('@')))
    corpo["email"] = s(email);
  else if (!dominio.isEmpty())
    corpo["email"] = s(QStringLiteral("cliente_") + cliente.id + QLatin1Char('@') + dominio);
  const bool pessoa = doc.size() == 11;
  corpo["type"] = pessoa ? "individual" : "company";
  corpo["document"] = s(doc);
  corpo["document_type"] = pessoa ? "CPF" : "CNPJ";
  // the area code is the number's own: a number without one is not sent
  const QString fone =
      DocumentNormalizer::normalizePhone(cliente.telefone.value_or(cliente.celular.value_or(QString())));
  // Ten characters are the least that hold a two-digit area code and an eight-digit number. With
  // 11987654321 the area code is 11 and the number 987654321; with 987654321 alone, nine
  // characters, no phone is sent.
  if (fone.size() >= 10)
    corpo["phones"] = {
        {"mobile_phone", {{"country_code", "55"}, {"area_code", s(fone.left(2))}, {"number", s(fone.mid(2))}}}};
  // Sent once and without an idempotency key. If it times out, the next call begins with the
  // lookup by document, which can find the customer if the registration went through.
  const auto c = CobrancaHttp::enviar(ctx_, kPagarme, "POST", base() + QStringLiteral("/customers"),
                                      pgCabecalhos(config), corpo, kPrazoPagarme);
  if (c.status != 200 && c.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao cadastrar cliente no Pagar.me"), " (", c);
  const auto id = campo(CobrancaHttp::json(c, kPagarme), "id");
  // Whatever follows needs this id, so a success without one is treated as a failure instead of
  // being passed on empty.
  if (!id || id->isEmpty())
    throw AppException(QStringLiteral("O Pagar.me não informou o código do cliente cadastrado."));
  return *id;
}

// Makes both kinds of order, which differ in the item's text and in the payment block. The
// customer is settled first, so a failure there leaves no order behind.
CobrancaTransacaoModel PagarMeCobrancaService::pedido(const ClienteModel& cliente,
                                                      const CobrancaIntegracaoModel& config,
                                                      const ContaReceberModel& conta, bool boleto,
                                                      const QString& referencia) {
  const QString clienteId = garantirCliente(cliente, config);
  // Read once, so the amount charged and the amount recorded in the returned transaction are the
  // same.
  const qint64 saldo = conta.saldoCentavos();
  PJson item = PJson::object();
  item["amount"] = saldo;
  item["description"] =
      s(boleto ? (conta.descricao.isEmpty() ? QStringLiteral("Cobrança #") + conta.id : conta.descricao)
               : QStringLiteral("Cobrança PIX #") + conta.id);
  item["quantity"] = 1;
  if (boleto) item["code"] = s(QStringLiteral("ITEM_") + conta.id);
  PJson pagamento = PJson::object();
  if (boleto) {
    pagamento["payment_method"] = "boleto";
    pagamento["boleto"] = {{"instructions", "Não receber após o vencimento."},
                           {"due_at", s(DateFormatter::toIsoString(conta.dataVencimento))}};
  } else {
    pagamento["payment_method"] = "pix";
    // A day in seconds, counted by the provider from the creation; the receivable's due date has
    // no effect on it.
    pagamento["pix"] = {{"expires_in", 86400}};
  }
  PJson corpo = PJson::object();
  corpo["customer_id"] = s(clienteId);
  corpo["items"] = PJson::array({item});
  corpo["payments"] = PJson::array({pagamento});
  // buscarPorReferencia searches orders by this code. It is the same text that pgCriar sends as
  // the idempotency key, so a creation can be either repeated or looked up with one reference.
  corpo["code"] = s(CobrancaHttp::referenciaExigida(referencia, kPagarme));
  const auto r = pgCriar(ctx_, base() + QStringLiteral("/orders"), config, corpo, referencia);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(
        boleto ? QStringLiteral("Falha ao emitir boleto Pagar.me") : QStringLiteral("Falha ao gerar PIX Pagar.me"),
        " (", r);
  const PJson j = CobrancaHttp::json(r, kPagarme);
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::PAGARME;
  // Has to come before pgCompletarPedido, which chooses the fields to read by the method.
  t.metodo = boleto ? CobrancaMetodo::BOLETO : CobrancaMetodo::PIX;
  t.dataVencimento = conta.dataVencimento;
  t.rawResponseJson = r.texto();
  t.valorCentavos = saldo;
  pgCompletarPedido(j, t);
  return t;
}

// Looks for an order whose creation got no answer. It returns the first usable match, or nullopt
// once the provider has answered without one; a failed search is an error, so that it does not
// read as "not created".
std::optional<CobrancaTransacaoModel> PagarMeCobrancaService::buscarPorReferencia(const ClienteModel& cliente,
                                                                                  const CobrancaIntegracaoModel& config,
                                                                                  const ContaReceberModel& conta,
                                                                                  CobrancaMetodo metodo,
                                                                                  const QString& referencia) {
  // Called for its check alone; the result is not used.
  CobrancaHttp::referenciaExigida(referencia, kPagarme);
  // a link lists no reference to find it by: it stays in doubt for a person to check
  if (metodo == CobrancaMetodo::LINK_PAGAMENTO)
    CobrancaHttp::semConsulta(kPagarme, QStringLiteral("links de pagamento"));
  // The orders found are compared by the provider's customer id, so that id is needed first. As
  // garantirCliente registers an unknown customer, this search may itself create a customer
  // record.
  const QString clientePagarme = garantirCliente(cliente, config);
  const auto r = CobrancaHttp::enviar(ctx_, kPagarme, "GET",
                                      base() + QStringLiteral("/orders?code=") + PagamentoHttp::segmento(referencia),
                                      pgCabecalhos(config), std::nullopt, kPrazoPagarme);
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Pagar.me não respondeu à consulta da cobrança enviada antes"), " (", r);
  const PJson j = CobrancaHttp::json(r, kPagarme);
  const auto lista = j.find("data");
  // An answer without the list proves nothing about the order, so it must not be treated as an
  // empty result.
  if (lista == j.end() || !lista->is_array())
    throw AppException(
        QStringLiteral("Resposta inválida do Pagar.me à consulta da cobrança enviada antes: sem a lista."),
        QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    std::optional<QString> clienteLido = campo(e, "customer_id");
    // When the entry has a customer object, its id replaces customer_id, even if the object holds
    // no id and the value ends up unset.
    if (const PJson* c = PagamentoJson::objeto(e, "customer")) clienteLido = campo(*c, "id");
    std::optional<qint64> valorLido;
    // Parsed with a success flag so that unreadable text leaves the amount unset instead of
    // turning into 0: "12345" gives 12345 centavos, "abc" gives no value.
    if (const auto v = campo(e, "amount")) {
      bool ok = false;
      const qint64 c = v->toLongLong(&ok);
      if (ok) valorLido = c;
    }
    if (!CobrancaHttp::daCriacao(e, "code", referencia, valorLido, conta.saldoCentavos(), clienteLido, clientePagarme))
      continue;
    const QString st = campo(e, "status").value_or(QString()).toLower();
    // Pagar.me spells "canceled" with one l, while the Mercado Pago service tests for "cancelled".
    // A dead order is skipped and the search goes on to the next entry.
    if (st == QLatin1String("canceled") || st == QLatin1String("failed")) continue;
    CobrancaTransacaoModel t;
    t.empresaId = config.empresaId;
    t.contaReceberId = conta.id;
    t.clienteId = cliente.id;
    t.provedor = CobrancaProvedor::PAGARME;
    t.metodo = metodo;
    t.dataVencimento = conta.dataVencimento;
    t.rawResponseJson = PagamentoJson::codificarTexto(e);
    // The order's own amount is recorded; the receivable's balance is used when the entry has no
    // amount.
    t.valorCentavos = e.value("amount", conta.saldoCentavos());
    if (st == QLatin1String("paid")) t.status = CobrancaStatus::PAGO;
    pgCompletarPedido(e, t);
    // pgCompletarPedido stores an empty string when it finds no id, hence both tests. An entry
    // without an id could not be queried later and is passed over.
    if (t.gatewayPaymentId && !t.gatewayPaymentId->isEmpty()) return t;
  }
  return std::nullopt;
}

// The true selects the boleto branch of pedido; gerarPix passes false.
CobrancaTransacaoModel PagarMeCobrancaService::gerarBoleto(const ClienteModel& cliente,
                                                           const CobrancaIntegracaoModel& config,
                                                           const ContaReceberModel& conta, const QString& referencia) {
  return pedido(cliente, config, conta, true, referencia);
}

// The expiry argument has no name and is not used, as pedido gives every PIX the same one-day
// life.
CobrancaTransacaoModel PagarMeCobrancaService::gerarPix(const ClienteModel& cliente,
                                                        const CobrancaIntegracaoModel& config,
                                                        const ContaReceberModel& conta, std::chrono::seconds,
                                                        const QString& referencia) {
  return pedido(cliente, config, conta, false, referencia);
}

// Does not call garantirCliente, so a customer without a document can still get a link. The
// reference goes only into the idempotency header and not into the body, so it guards a repeated
// request but gives nothing to search by.
CobrancaTransacaoModel PagarMeCobrancaService::gerarLinkPagamento(const ClienteModel& cliente,
                                                                  const CobrancaIntegracaoModel& config,
                                                                  const ContaReceberModel& conta,
                                                                  const QString& referencia) {
  const qint64 saldo = conta.saldoCentavos();
  PJson corpo = PJson::object();
  corpo["name"] = s(QStringLiteral("Fatura #") + conta.id + QStringLiteral(" - ") + cliente.nome);
  corpo["type"] = "order";
  // The total and the single item's amount come from the same saldo, so they agree; a change to
  // one must be made to the other.
  corpo["amount"] = saldo;
  corpo["is_building"] = false;
  corpo["payment_settings"] = {{"accepted_payment_methods", PJson::array({"credit_card", "boleto", "pix"})}};
  corpo["cart_settings"] = {
      {"items", PJson::array({{{"amount", saldo},
                               {"description",
                                s(conta.descricao.isEmpty() ? QStringLiteral("Título #") + conta.id : conta.descricao)},
                               {"quantity", 1},
                               {"default_quantity", 1}}})}};
  const auto r = pgCriar(ctx_, base() + QStringLiteral("/payment-links"), config, corpo, referencia);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao gerar Payment Link Pagar.me"), " (", r);
  const PJson j = CobrancaHttp::json(r, kPagarme);
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::PAGARME;
  t.metodo = CobrancaMetodo::LINK_PAGAMENTO;
  t.dataVencimento = conta.dataVencimento;
  t.rawResponseJson = r.texto();
  t.valorCentavos = saldo;
  // The link's own id, valid under /payment-links/ and not under /charges/, so later calls must
  // check metodo first.
  t.gatewayPaymentId = campo(j, "id").value_or(QString());
  t.linkPagamentoUrl = campo(j, "url").value_or(QString());
  return t;
}

// Works on a copy: t is returned untouched when the status is not 200. Otherwise the stored
// response is refreshed even if the status stays the same.
CobrancaTransacaoModel PagarMeCobrancaService::consultarCobranca(const CobrancaIntegracaoModel& config,
                                                                 const CobrancaTransacaoModel& t) {
  // a link is its own resource: read as a charge it would never change
  const bool link = t.metodo == CobrancaMetodo::LINK_PAGAMENTO;
  const QString url = base() + (link ? QStringLiteral("/payment-links/") : QStringLiteral("/charges/")) +
                      PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  const auto r = CobrancaHttp::enviar(ctx_, kPagarme, "GET", url, pgCabecalhos(config), std::nullopt, kPrazoPagarme);
  if (r.status != 200) return t;
  const PJson j = CobrancaHttp::json(r, kPagarme);
  const QString st = campo(j, "status").value_or(QString()).toLower();
  CobrancaTransacaoModel::Alteracoes a{.rawResponseJson = r.texto()};
  // A status not named below, such as "pending", leaves the local one as it was.
  CobrancaStatus novo = t.status;
  if (st == QLatin1String("paid")) {
    novo = CobrancaStatus::PAGO;
    const QDateTime d = DateFormatter::parseIsoStringOrNull(campo(j, "paid_at").value_or(QString()));
    // Falls back to the time of this query, in local time, when paid_at is missing or unreadable,
    // so a paid charge never lacks a date.
    a.dataPagamento = d.isValid() ? d : ctx_.agora().toLocalTime();
  } else if (st == QLatin1String("canceled") || st == QLatin1String("failed") ||
             (link && (st == QLatin1String("inactive") || st == QLatin1String("expired")))) {
    // "inactive" and "expired" count as cancelled for links only; a charge with either word keeps
    // its current status.
    novo = CobrancaStatus::CANCELADO;
  }
  // amounts in centavos
  std::optional<qint64> valor;
  // paid_amount is listed ahead of amount, so that what was actually paid is preferred to what was
  // asked. Text that is not a whole number leaves valor unset instead of 0.
  if (const auto v = PagamentoJson::primeiro(j, {"paid_amount", "amount"})) {
    bool ok = false;
    const qint64 c = v->toLongLong(&ok);
    if (ok) valor = c;
  }
  // For a link no id is handed over for comparison, only the amount; for a charge both are.
  return CobrancaHttp::conferirPago(t, t.copyWith(novo, a), kPagarme, link ? std::nullopt : campo(j, "id"), valor);
}

// Only 200 counts as cancelled; any other status, 204 included, gives false. Exceptions from
// enviar reach the caller, so false means that the provider answered.
bool PagarMeCobrancaService::cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& t) {
  const QString id = PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  if (t.metodo == CobrancaMetodo::LINK_PAGAMENTO)
    return CobrancaHttp::enviar(ctx_, kPagarme, "PATCH",
                                base() + QStringLiteral("/payment-links/") + id + QStringLiteral("/cancel"),
                                pgCabecalhos(config), std::nullopt, kPrazoPagarme)
               .status == 200;
  return CobrancaHttp::enviar(ctx_, kPagarme, "DELETE", base() + QStringLiteral("/charges/") + id, pgCabecalhos(config),
                              std::nullopt, kPrazoPagarme)
             .status == 200;
}

// Unlike a Mercado Pago plan, this subscription is tied to a customer from the start, so
// garantirCliente runs first and its errors stop the call before anything recurring exists.
CobrancaContratoRecorrenteModel PagarMeCobrancaService::criarAssinaturaRecorrente(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  const QString clienteId = garantirCliente(cliente, config);
  // A BIMESTRAL contract gives "month" and 2, which is one bill every two months.
  const auto [intervalo, quantos] = pgIntervalo(c.periodicidade);
  PJson corpo = PJson::object();
  corpo["customer_id"] = s(clienteId);
  corpo["payment_method"] = "boleto";
  corpo["currency"] = "BRL";
  corpo["interval"] = intervalo;
  corpo["interval_count"] = quantos;
  // The price is per unit and the quantity is 1, so each period bills exactly valorCentavos: 9900
  // is R$ 99,00.
  corpo["pricing_scheme"] = {{"scheme_type", "unit"}, {"price", c.valorCentavos}};
  corpo["quantity"] = 1;
  corpo["description"] = s(c.titulo);
  // the contract's id, stored before the request, keys it and finds it again
  corpo["code"] = s(CobrancaHttp::referenciaExigida(c.id, kPagarme));
  const auto r = pgCriar(ctx_, base() + QStringLiteral("/subscriptions"), config, corpo, c.id);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao criar assinatura Pagar.me"), " (", r);
  // Returned as a new contract; the caller must store it, as cancelling depends on this id.
  return c.copyWith({.gatewaySubscriptionId = campo(CobrancaHttp::json(r, kPagarme), "id").value_or(QString()),
                     .status = ContratoRecorrenteStatus::ATIVO});
}

// Used when a subscription's creation got no answer. The result is a copy of the contract with the
// id found and set to ATIVO, or nullopt when the provider answered and no entry qualified.
std::optional<CobrancaContratoRecorrenteModel> PagarMeCobrancaService::buscarAssinaturaPorReferencia(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  // subscriptions are listed by the code they were created with: the contract's id
  const QString referencia = CobrancaHttp::referenciaExigida(c.id, kPagarme);
  // Needed to tell whose subscription each entry is, and like any call to it this one may register
  // the customer.
  const QString clientePagarme = garantirCliente(cliente, config);
  const auto r = CobrancaHttp::enviar(
      ctx_, kPagarme, "GET", base() + QStringLiteral("/subscriptions?code=") + PagamentoHttp::segmento(referencia),
      pgCabecalhos(config), std::nullopt, kPrazoPagarme);
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Pagar.me não respondeu à consulta da assinatura enviada antes"), " (", r);
  const PJson j = CobrancaHttp::json(r, kPagarme);
  const auto lista = j.find("data");
  // Kept apart from an empty list, which would mean that no subscription was made.
  if (lista == j.end() || !lista->is_array())
    throw AppException(
        QStringLiteral("Resposta inválida do Pagar.me à consulta da assinatura enviada antes: sem a lista."),
        QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    std::optional<QString> clienteLido = campo(e, "customer_id");
    if (const PJson* cl = PagamentoJson::objeto(e, "customer")) clienteLido = campo(*cl, "id");
    std::optional<qint64> preco;
    // The price is read from where criarAssinaturaRecorrente puts it. If the block is missing or
    // the price is not a whole number, preco stays unset and daCriacao receives it that way.
    if (const PJson* esquema = PagamentoJson::objeto(e, "pricing_scheme"))
      if (const auto v = campo(*esquema, "price")) {
        bool ok = false;
        const qint64 p = v->toLongLong(&ok);
        if (ok) preco = p;
      }
    if (!CobrancaHttp::daCriacao(e, "code", referencia, preco, c.valorCentavos, clienteLido, clientePagarme)) continue;
    // A cancelled subscription must not bring the contract back as ATIVO, so the search moves on
    // to the next entry.
    if (campo(e, "status").value_or(QString()).toLower() == QLatin1String("canceled")) continue;
    const QString id = campo(e, "id").value_or(QString());
    if (id.isEmpty()) continue;
    return c.copyWith({.gatewaySubscriptionId = id, .status = ContratoRecorrenteStatus::ATIVO});
  }
  return std::nullopt;
}

// Without a gateway id there is nothing to address, so the result is false and no request is made.
bool PagarMeCobrancaService::cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                                          const CobrancaContratoRecorrenteModel& c) {
  if (!c.gatewaySubscriptionId) return false;
  return CobrancaHttp::enviar(
             ctx_, kPagarme, "DELETE",
             base() + QStringLiteral("/subscriptions/") + PagamentoHttp::segmento(*c.gatewaySubscriptionId),
             pgCabecalhos(config), std::nullopt, kPrazoPagarme)
             .status == 200;
}

bool PagarMeCobrancaService::testarConexao(const CobrancaIntegracaoModel& config) {
  // The headers are built inside the try as well, so any standard exception on the way becomes a
  // log entry and false. The request asks for a single customer, which exercises the credentials
  // with a small answer.
  try {
    return CobrancaHttp::enviar(ctx_, kPagarme, "GET", base() + QStringLiteral("/customers?page=1&size=1"),
                                pgCabecalhos(config), std::nullopt, 12)
               .status == 200;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Erro testarConexao Pagar.me: ") + QString::fromUtf8(e.what()));
    return false;
  }
}
