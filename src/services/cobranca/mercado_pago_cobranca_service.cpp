/*
 * Creates, finds, reads and cancels Mercado Pago charges over HTTP, turning local receivables and
 * contracts into request bodies and the answers back into local models. Creations check the data
 * they need first, go out through mpCriar with an idempotency key and copy the answer into the
 * model they return. When the outcome of a charge's creation is unknown, buscarPorReferencia looks
 * for it by reference, so both calls must receive the same one. Later reads and cancellations
 * depend on the stored gatewayPaymentId and on the method, since links live under checkout
 * preferences while boletos and PIX live under payments.
 */
#include "services/cobranca/mercado_pago_cobranca_service.h"

#include "core/app_exception.h"
#include "core/utils/app_logger.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "services/cobranca/cobranca_http.h"

namespace {

const QString kMp = QStringLiteral("Mercado Pago");
// Limit handed to enviar by every request here except testarConexao, which passes 12. mpCriar may
// send twice, so one creation can last up to two of these limits.
constexpr int kPrazoMp = 20;
using PagamentoJson::campo;
using PagamentoJson::s;

// Only mpCriar passes a key; reads and cancellations leave it out. An empty key adds no
// X-Idempotency-Key header at all, rather than a blank one.
PagamentoHttp::Cabecalhos mpCabecalhos(const CobrancaIntegracaoModel& c, const QByteArray& chave = {}) {
  PagamentoHttp::Cabecalhos h{{"Authorization", "Bearer " + c.accessToken().toUtf8()},
                              {"Content-Type", "application/json"}};
  if (!chave.isEmpty()) h.append(std::pair<QByteArray, QByteArray>("X-Idempotency-Key", chave));
  return h;
}

// Never returns, so callers go on to use the value they tested without an else branch. It is
// reached only while a request is being prepared, so nothing has been sent to the provider when it
// throws. The text in para closes the sentence, as in "para o boleto".
[[noreturn]] void mpFalta(const ClienteModel& c, const QString& campoFaltando, const QString& para) {
  throw AppException(QStringLiteral("O cliente \"%1\" não tem %2 cadastrado, exigido pelo Mercado Pago %3.")
                         .arg(c.nome.trimmed(), campoFaltando, para),
                     QStringLiteral("CLIENTE_INCOMPLETO"));
}

// A null document and one that normalizes to nothing are refused alike. Length alone picks the
// type: 11 characters give CPF and any other length gives CNPJ; check digits are not looked at
// here.
PJson mpIdentificacao(const ClienteModel& c, const QString& para) {
  const QString d = DocumentNormalizer::normalizeCpfCnpj(c.cpfCnpj.value_or(QString()));
  if (d.isEmpty()) mpFalta(c, QStringLiteral("CPF/CNPJ"), para);
  return {{"type", d.size() == 11 ? "CPF" : "CNPJ"}, {"number", s(d)}};
}

// Null, empty and blank values count as the same absence: "   " trims to nothing and throws. The
// trimmed text is what goes into the request. The message always speaks of the boleto, so another
// kind of charge would need its own wording.
QString mpExigido(const ClienteModel& c, const std::optional<QString>& v, const QString& nome) {
  const QString t = v.value_or(QString()).trimmed();
  if (t.isEmpty()) mpFalta(c, nome, QStringLiteral("para o boleto"));
  return t;
}

// A creation sent once more after a time-out carries the same key, so it is made once: the
// caller's reference when it gave one, which a later attempt sends again.
CobrancaHttp::Resposta mpCriar(const PagamentoProvedorContexto& ctx, const QByteArray& metodo, const QString& url,
                               const CobrancaIntegracaoModel& config, const PJson& corpo, const QString& referencia) {
  // Computed once, outside the try, so that both sends carry identical bytes. A reference that
  // referenciaExigida refuses stops the creation before any request.
  const QByteArray chave = CobrancaHttp::referenciaExigida(referencia, kMp).toUtf8();
  try {
    return CobrancaHttp::enviar(ctx, kMp, metodo, url, mpCabecalhos(config, chave), corpo, kPrazoMp);
  } catch (const AppException& e) {
    // Only a time-out leaves it unknown whether the charge was made, so only that is sent again,
    // and just once. Other errors go straight to the caller, and so does a second time-out. An
    // HTTP refusal is no exception at this point: it comes back as a status, which the creating
    // method tests.
    if (e.codigo() != QLatin1String("TIMEOUT")) throw;
    return CobrancaHttp::enviar(ctx, kMp, metodo, url, mpCabecalhos(config, chave), corpo, kPrazoMp);
  }
}

// Uses the same check as the key in mpCriar, so external_reference in the body and the idempotency
// header hold the same text. The receivable plays no part in it.
QString mpReferencia(const ContaReceberModel&, const QString& referencia) {
  return CobrancaHttp::referenciaExigida(referencia, kMp);
}

// A payment's boleto or PIX data, as its creation answers it and its search lists it.
void mpCompletarPagamento(const PJson& j, CobrancaTransacaoModel& t) {
  // The caller must have set t.metodo already, because it alone decides which fields are read
  // below; nova does that. A missing id is stored as an empty string and not as null, which is why
  // buscarPorReferencia also tests for emptiness.
  t.gatewayPaymentId = campo(j, "id").value_or(QString());
  if (t.metodo == CobrancaMetodo::PIX) {
    PJson dados = PJson::object();
    // The PIX data sits two objects deep. If either is missing, dados stays an empty object and
    // the three reads below find nothing, so the transaction keeps its id without a code to show.
    if (const PJson* poi = PagamentoJson::objeto(j, "point_of_interaction"))
      if (const PJson* td = PagamentoJson::objeto(*poi, "transaction_data")) dados = *td;
    t.pixCopiaCola = campo(dados, "qr_code");
    t.pixQrcode = campo(dados, "qr_code_base64");
    t.linkPagamentoUrl = campo(dados, "ticket_url");
    return;
  }
  // Whatever is not PIX is read as a boleto. Presence is tested first because j is const, so
  // indexing it cannot create a missing key.
  const PJson det = PagamentoJson::objeto(j, "transaction_details") ? j["transaction_details"] : PJson::object();
  t.boletoLinhaDigitavel = campo(det, "digitable_line");
  t.boletoPdfUrl = campo(det, "external_resource_url");
  if (PagamentoJson::objeto(det, "barcode")) t.boletoCodigoBarras = campo(det["barcode"], "content");
}

// Plans are counted here in days or months, so the other units are converted: SEMANAL becomes 7
// days and ANUAL 12 months. QUINZENAL is 15 days, whereas pgIntervalo in the Pagar.me service
// bills the same period every 2 weeks, so a contract's dates depend on its provider.
std::pair<const char*, int> mpFrequencia(RecorrenciaPeriodicidade p) {
  switch (p) {
    case RecorrenciaPeriodicidade::SEMANAL:
      return {"days", 7};
    case RecorrenciaPeriodicidade::QUINZENAL:
      return {"days", 15};
    case RecorrenciaPeriodicidade::MENSAL:
      return {"months", 1};
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return {"months", 2};
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return {"months", 3};
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return {"months", 6};
    case RecorrenciaPeriodicidade::ANUAL:
      return {"months", 12};
  }
  // Reached only by a value outside the enumerators above, which is then billed monthly. Leaving
  // out a default case lets the compiler warn when an enumerator is added without its own line.
  return {"months", 1};
}

// In sandbox the test address is preferred and init_point is the fallback. With neither present
// the result is an empty string, so a charge that was already created is still returned with its
// id.
QString mpCheckout(const PJson& j, bool sandbox) {
  auto e = sandbox ? campo(j, "sandbox_init_point") : campo(j, "init_point");
  if (!e) e = campo(j, "init_point");
  return e.value_or(QString());
}

}  // namespace

MercadoPagoCobrancaService::MercadoPagoCobrancaService(PagamentoProvedorContexto ctx) : ctx_(std::move(ctx)) {}

QString MercadoPagoCobrancaService::base() const { return ctx_.baseUrl(kChaveUrl, kUrlPadrao); }

// The customer's own address is used when, once trimmed, it contains an "@"; nothing more is
// checked. With "ana" or null the default configured under chavePadrao is taken, and only when
// that is empty too does the call throw. The key is a parameter because payers and subscribers
// have separate defaults.
QString MercadoPagoCobrancaService::email(const ClienteModel& c, const QString& chavePadrao) const {
  const QString e = c.email.value_or(QString()).trimmed();
  if (e.contains(QLatin1Char('@'))) return e;
  const QString padrao = ctx_.configuracao(chavePadrao, QString());
  if (padrao.isEmpty()) mpFalta(c, QStringLiteral("e-mail"), QStringLiteral("para a cobrança"));
  return padrao;
}

// Fills what every method shares. The amount is the open balance, the same figure the creations
// send. The status is not set, so it keeps the model's initial value, and the caller still has to
// add the gateway's id and links.
CobrancaTransacaoModel MercadoPagoCobrancaService::nova(const ClienteModel& cliente,
                                                        const CobrancaIntegracaoModel& config,
                                                        const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                        const QString& resposta) const {
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::MERCADO_PAGO;
  t.metodo = metodo;
  t.dataVencimento = conta.dataVencimento;
  t.rawResponseJson = resposta;
  t.valorCentavos = conta.saldoCentavos();
  return t;
}

CobrancaTransacaoModel MercadoPagoCobrancaService::gerarBoleto(const ClienteModel& cliente,
                                                               const CobrancaIntegracaoModel& config,
                                                               const ContaReceberModel& conta,
                                                               const QString& referencia) {
  const QString para = QStringLiteral("para o boleto");
  PJson payer = PJson::object();
  // The e-mail, document and address checks all run while the body is being built, ahead of
  // mpCriar, so an incomplete customer is refused with no charge left behind at the provider.
  payer["email"] = s(email(cliente, kChaveEmailPagador));
  payer["first_name"] = s(cliente.nome);
  payer["identification"] = mpIdentificacao(cliente, para);
  // the boleto carries the payer's address: every part of it is the customer's own
  PJson endereco = PJson::object();
  endereco["zip_code"] = s(DocumentNormalizer::normalizeDigits(mpExigido(cliente, cliente.cep, QStringLiteral("CEP"))));
  endereco["street_name"] = s(mpExigido(cliente, cliente.logradouro, QStringLiteral("logradouro")));
  endereco["street_number"] = s(mpExigido(cliente, cliente.numero, QStringLiteral("número do endereço")));
  endereco["neighborhood"] = s(mpExigido(cliente, cliente.bairro, QStringLiteral("bairro")));
  endereco["city"] = s(mpExigido(cliente, cliente.cidadeNome, QStringLiteral("cidade")));
  endereco["federal_unit"] = s(mpExigido(cliente, cliente.estadoSigla, QStringLiteral("UF")));
  payer["address"] = endereco;
  PJson corpo = PJson::object();
  // Balances are kept in centavos and pass through CobrancaHttp::reais for the body. The search
  // goes the other way with centavosDe, so that amounts are compared in centavos.
  corpo["transaction_amount"] = CobrancaHttp::reais(conta.saldoCentavos());
  corpo["description"] = s(QStringLiteral("Cobrança #") + conta.id + QStringLiteral(" - ") + conta.descricao);
  corpo["payment_method_id"] = "bolbradesco";
  corpo["date_of_expiration"] = s(DateFormatter::toIsoString(conta.dataVencimento));
  corpo["payer"] = payer;
  corpo["external_reference"] = s(mpReferencia(conta, referencia));
  const auto r = mpCriar(ctx_, "POST", base() + QStringLiteral("/v1/payments"), config, corpo, referencia);
  // The lines below read the body as a created payment, so every other status has to end in
  // recusar.
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao gerar boleto Mercado Pago"), " (", r);
  const PJson j = CobrancaHttp::json(r, kMp);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::BOLETO, r.texto());
  mpCompletarPagamento(j, t);
  return t;
}

// Follows gerarBoleto without the address, so name, CPF/CNPJ and an e-mail, own or default, are
// enough. The code lasts one day from ctx_.agora(), whatever the due date: made on 5 May at 10:00,
// it ends on 6 May at 10:00. The returned dataVencimento is still the receivable's.
CobrancaTransacaoModel MercadoPagoCobrancaService::gerarPix(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const ContaReceberModel& conta, std::chrono::seconds,
                                                            const QString& referencia) {
  PJson payer = PJson::object();
  payer["email"] = s(email(cliente, kChaveEmailPagador));
  payer["first_name"] = s(cliente.nome);
  payer["identification"] = mpIdentificacao(cliente, QStringLiteral("para o PIX"));
  PJson corpo = PJson::object();
  corpo["transaction_amount"] = CobrancaHttp::reais(conta.saldoCentavos());
  corpo["description"] = s(QStringLiteral("Cobrança PIX #") + conta.id + QStringLiteral(" - ") + conta.descricao);
  corpo["payment_method_id"] = "pix";
  corpo["date_of_expiration"] = s(DateFormatter::toIsoString(ctx_.agora().addDays(1)));
  corpo["payer"] = payer;
  corpo["external_reference"] = s(mpReferencia(conta, referencia));
  const auto r = mpCriar(ctx_, "POST", base() + QStringLiteral("/v1/payments"), config, corpo, referencia);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao gerar PIX Mercado Pago"), " (", r);
  const PJson j = CobrancaHttp::json(r, kMp);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::PIX, r.texto());
  mpCompletarPagamento(j, t);
  return t;
}

// Neither mpIdentificacao nor email() is called, so a customer without document or e-mail can
// still be sent a link.
CobrancaTransacaoModel MercadoPagoCobrancaService::gerarLinkPagamento(const ClienteModel& cliente,
                                                                      const CobrancaIntegracaoModel& config,
                                                                      const ContaReceberModel& conta,
                                                                      const QString& referencia) {
  PJson item = PJson::object();
  item["id"] = s(conta.id);
  // A receivable 42 with no description is titled "Título Financeiro #42".
  item["title"] = s(conta.descricao.isEmpty() ? QStringLiteral("Título Financeiro #") + conta.id : conta.descricao);
  item["quantity"] = 1;
  item["currency_id"] = "BRL";
  item["unit_price"] = CobrancaHttp::reais(conta.saldoCentavos());
  PJson payer = PJson::object();
  payer["name"] = s(cliente.nome);
  // the payer chooses at the checkout: an e-mail is sent only when there is one
  const QString e = cliente.email.value_or(QString()).trimmed();
  const QString padrao = ctx_.configuracao(kChaveEmailPagador, QString());
  if (e.contains(QLatin1Char('@')))
    payer["email"] = s(e);
  else if (!padrao.isEmpty())
    payer["email"] = s(padrao);
  PJson corpo = PJson::object();
  corpo["items"] = PJson::array({item});
  corpo["payer"] = payer;
  corpo["external_reference"] = s(mpReferencia(conta, referencia));
  corpo["expires"] = true;
  // A receivable due on 10 May gets a link that ends on 11 May, one day later than a boleto for it
  // would. consultarCobranca reads this date back to decide whether the link has run out.
  corpo["expiration_date_to"] = s(DateFormatter::toIsoString(conta.dataVencimento.addDays(1)));
  const auto r = mpCriar(ctx_, "POST", base() + QStringLiteral("/checkout/preferences"), config, corpo, referencia);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao gerar Preference Checkout Mercado Pago"), " (", r);
  const PJson j = CobrancaHttp::json(r, kMp);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::LINK_PAGAMENTO, r.texto());
  // For a link this is the preference's id and not a payment's, so any later call must look at
  // metodo before choosing the path.
  t.gatewayPaymentId = campo(j, "id").value_or(QString());
  t.linkPagamentoUrl = mpCheckout(j, config.isSandbox());
  return t;
}

// Tells whether an earlier creation reached the provider. A match comes back as a transaction;
// nullopt means the search was answered and held no usable match. A refused or malformed answer is
// an error instead, so it cannot be taken for proof that nothing was created.
std::optional<CobrancaTransacaoModel> MercadoPagoCobrancaService::buscarPorReferencia(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const ContaReceberModel& conta,
    CobrancaMetodo metodo, const QString& referencia) {
  // payments and checkout preferences are searched by the external reference they were made with
  CobrancaHttp::referenciaExigida(referencia, kMp);
  const bool link = metodo == CobrancaMetodo::LINK_PAGAMENTO;
  const QString url = base() +
                      (link ? QStringLiteral("/checkout/preferences/search?external_reference=")
                            : QStringLiteral("/v1/payments/search?external_reference=")) +
                      PagamentoHttp::segmento(referencia);
  const auto r = CobrancaHttp::enviar(ctx_, kMp, "GET", url, mpCabecalhos(config), std::nullopt, kPrazoMp);
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Mercado Pago não respondeu à consulta da cobrança enviada antes"), " (", r);
  const PJson j = CobrancaHttp::json(r, kMp);
  const auto lista = j.find(link ? "elements" : "results");
  // The two searches name their list differently. A missing list must not pass for an empty one,
  // which would read as "nothing was created".
  if (lista == j.end() || !lista->is_array())
    throw AppException(
        QStringLiteral("Resposta inválida do Mercado Pago à consulta da cobrança enviada antes: sem a lista."),
        QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    if (!e.is_object()) continue;
    // a search that did not filter is filtered here: what was sent under this reference, for this
    // payer and amount
    std::optional<QString> docLido;
    // docLido stays unset when the entry carries no payer identification. Otherwise both documents
    // go through normalizeCpfCnpj, so they are compared in the same form.
    if (const PJson* payer = PagamentoJson::objeto(e, "payer"))
      if (const PJson* id = PagamentoJson::objeto(*payer, "identification")) docLido = campo(*id, "number");
    if (docLido) docLido = DocumentNormalizer::normalizeCpfCnpj(*docLido);
    // A preference keeps its price inside items, as gerarLinkPagamento sends it, so no amount is
    // read for links and nullopt is passed.
    if (!CobrancaHttp::daCriacao(e, "external_reference", referencia,
                                 link ? std::nullopt : CobrancaHttp::centavosDe(e, "transaction_amount"),
                                 conta.saldoCentavos(), docLido,
                                 DocumentNormalizer::normalizeCpfCnpj(cliente.cpfCnpj.value_or(QString()))))
      continue;
    CobrancaTransacaoModel t = nova(cliente, config, conta, metodo, PagamentoJson::codificarTexto(e));
    if (link) {
      t.gatewayPaymentId = campo(e, "id").value_or(QString());
      t.linkPagamentoUrl = mpCheckout(e, config.isSandbox());
    } else {
      const QString st = campo(e, "status").value_or(QString()).toLower();
      // Passed over rather than returned, and the loop goes on, so a live payment further down the
      // list can still be found under the same reference.
      if (st == QLatin1String("cancelled") || st == QLatin1String("rejected")) continue;
      if (st == QLatin1String("approved")) t.status = CobrancaStatus::PAGO;
      // The payment's own amount replaces the balance that nova put there; without a readable one
      // the balance stays.
      if (const auto v = CobrancaHttp::centavosDe(e, "transaction_amount")) t.valorCentavos = *v;
      mpCompletarPagamento(e, t);
    }
    // Without an id the charge could be neither read nor cancelled later, so such an entry does
    // not count as found.
    if (t.gatewayPaymentId && !t.gatewayPaymentId->isEmpty()) return t;
  }
  return std::nullopt;
}

// Returns a copy with the new state and leaves t alone. Any status but 200 returns t as it came,
// so a refused read changes nothing, unlike in buscarPorReferencia, where it is an error.
CobrancaTransacaoModel MercadoPagoCobrancaService::consultarCobranca(const CobrancaIntegracaoModel& config,
                                                                     const CobrancaTransacaoModel& t) {
  const QString id = PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  if (t.metodo == CobrancaMetodo::LINK_PAGAMENTO) {
    // a link is a checkout preference: read as a payment it would never change
    const auto r = CobrancaHttp::enviar(ctx_, kMp, "GET", base() + QStringLiteral("/checkout/preferences/") + id,
                                        mpCabecalhos(config), std::nullopt, kPrazoMp);
    if (r.status != 200) return t;
    const PJson j = CobrancaHttp::json(r, kMp);
    const QDateTime fim = DateFormatter::parseIsoStringOrNull(campo(j, "expiration_date_to").value_or(QString()));
    // Three things are needed: the preference expires, its date could be read, and that date is
    // past. An unreadable date therefore leaves the link open.
    const bool vencido = j.value("expires", false) && fim.isValid() && fim < ctx_.agora();
    // Only a PENDENTE link becomes VENCIDO; one already paid or cancelled locally keeps its status
    // after the date passes.
    return t.copyWith(vencido && t.status == CobrancaStatus::PENDENTE ? CobrancaStatus::VENCIDO : t.status,
                      {.rawResponseJson = r.texto()});
  }
  const auto r = CobrancaHttp::enviar(ctx_, kMp, "GET", base() + QStringLiteral("/v1/payments/") + id,
                                      mpCabecalhos(config), std::nullopt, kPrazoMp);
  if (r.status != 200) return t;
  const PJson j = CobrancaHttp::json(r, kMp);
  const QString st = campo(j, "status").value_or(QString()).toLower();
  CobrancaTransacaoModel::Alteracoes a{.rawResponseJson = r.texto()};
  // Starts from the current status, so an answer not listed below, such as "pending", refreshes
  // the stored response and nothing else.
  CobrancaStatus novo = t.status;
  if (st == QLatin1String("approved")) {
    novo = CobrancaStatus::PAGO;
    const QDateTime d = DateFormatter::parseIsoStringOrNull(campo(j, "date_approved").value_or(QString()));
    // A paid charge always gets a payment date: the provider's when it can be read, otherwise the
    // moment of this query in local time.
    a.dataPagamento = d.isValid() ? d : ctx_.agora().toLocalTime();
  } else if (st == QLatin1String("cancelled") || st == QLatin1String("rejected")) {
    novo = CobrancaStatus::CANCELADO;
  } else if (st == QLatin1String("refunded") || st == QLatin1String("charged_back")) {
    novo = CobrancaStatus::ESTORNADO;
  }
  // The provider's id and amount go along with both versions of the transaction, so conferirPago
  // can set the answer against what was stored before the new status is returned.
  return CobrancaHttp::conferirPago(t, t.copyWith(novo, a), kMp, campo(j, "id"),
                                    CobrancaHttp::centavosDe(j, "transaction_amount"));
}

// The answer is judged by status alone: 200 or 204 is true, any other false. Exceptions from
// enviar, a time-out among them, are not caught, so false means the provider did answer.
bool MercadoPagoCobrancaService::cancelarCobranca(const CobrancaIntegracaoModel& config,
                                                  const CobrancaTransacaoModel& t) {
  const QString id = PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  CobrancaHttp::Resposta r;
  if (t.metodo == CobrancaMetodo::LINK_PAGAMENTO) {
    // a preference is withdrawn by expiring it now
    PJson corpo = {{"expires", true}, {"expiration_date_to", s(DateFormatter::toIsoString(ctx_.agora()))}};
    r = CobrancaHttp::enviar(ctx_, kMp, "PUT", base() + QStringLiteral("/checkout/preferences/") + id,
                             mpCabecalhos(config), corpo, kPrazoMp);
  } else {
    r = CobrancaHttp::enviar(ctx_, kMp, "PUT", base() + QStringLiteral("/v1/payments/") + id, mpCabecalhos(config),
                             PJson{{"status", "cancelled"}}, kPrazoMp);
  }
  return r.status == 200 || r.status == 204;
}

// Creates a plan rather than charging the customer, who joins through the checkout link. That link
// has no field of its own in the returned contract and is written into its description.
CobrancaContratoRecorrenteModel MercadoPagoCobrancaService::criarAssinaturaRecorrente(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  const auto [tipo, quantos] = mpFrequencia(c.periodicidade);
  PJson corpo = PJson::object();
  corpo["reason"] = s(c.titulo);
  corpo["auto_recurring"] = {{"frequency", quantos},
                             {"frequency_type", tipo},
                             {"transaction_amount", CobrancaHttp::reais(c.valorCentavos)},
                             {"currency_id", "BRL"}};
  const QString retorno = ctx_.configuracao(kChaveRetornoAssinatura, QString());
  // Tested before mpCriar, so a missing setting leaves no plan behind.
  if (retorno.isEmpty())
    throw AppException(QStringLiteral("Configure o endereço de retorno das assinaturas (%1) antes de criar uma "
                                      "assinatura no Mercado Pago.")
                           .arg(QStringLiteral("/retorno-assinatura")),
                       QStringLiteral("RETORNO_AUSENTE"));
  corpo["back_url"] = s(retorno);
  corpo["payer_email"] = s(email(cliente, kChaveEmailAssinante));
  // the contract's id, stored before the request, keys it: sent again it answers the plan it made
  const auto r = mpCriar(ctx_, "POST", base() + QStringLiteral("/preapproval_plan"), config, corpo, c.id);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao criar plano recorrente MP"), " (", r);
  const PJson j = CobrancaHttp::json(r, kMp);
  const QString link = mpCheckout(j, config.isSandbox());
  // The contract's own text is kept and the link goes on a new line below it: "Mensalidade"
  // becomes "Mensalidade", a line break, then "Link Adesão: " and the address. A null or empty
  // description gives the link line alone.
  const QString descricao = c.descricao && !c.descricao->isEmpty()
                                ? *c.descricao + QStringLiteral("\nLink Adesão: ") + link
                                : QStringLiteral("Link Adesão: ") + link;
  return c.copyWith({.descricao = descricao,
                     .gatewaySubscriptionId = campo(j, "id").value_or(QString()),
                     .status = ContratoRecorrenteStatus::ATIVO});
}

// Has no return statement, so semConsulta must leave by throwing; were it to return, control would
// run off the end of a function that owes a value.
std::optional<CobrancaContratoRecorrenteModel> MercadoPagoCobrancaService::buscarAssinaturaPorReferencia(
    const ClienteModel&, const CobrancaIntegracaoModel&, const CobrancaContratoRecorrenteModel&) {
  // a plan lists no reference to find it by: it stays in doubt for a person to check
  CobrancaHttp::semConsulta(kMp, QStringLiteral("planos de assinatura"));
}

// A contract that never received a gateway id has nothing to cancel there and gives false without
// a request.
bool MercadoPagoCobrancaService::cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                                              const CobrancaContratoRecorrenteModel& c) {
  if (!c.gatewaySubscriptionId) return false;
  const auto r = CobrancaHttp::enviar(
      ctx_, kMp, "PUT",
      base() + QStringLiteral("/preapproval_plan/") + PagamentoHttp::segmento(*c.gatewaySubscriptionId),
      mpCabecalhos(config), PJson{{"status", "cancelled"}}, kPrazoMp);
  return r.status == 200 || r.status == 204;
}

bool MercadoPagoCobrancaService::testarConexao(const CobrancaIntegracaoModel& config) {
  // An empty token is answered without using the network.
  if (config.accessToken().isEmpty()) return false;
  try {
    return CobrancaHttp::enviar(ctx_, kMp, "GET", base() + QStringLiteral("/v1/users/me"),
                                {{"Authorization", "Bearer " + config.accessToken().toUtf8()}}, std::nullopt, 12)
               .status == 200;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Erro testarConexao MercadoPago: ") + QString::fromUtf8(e.what()));
    return false;
  }
}
