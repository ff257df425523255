/*
 * Creates, finds, queries and cancels charges and subscriptions at Asaas over its REST API, and
 * maps the answers to the program's models. Most operations first resolve the customer through
 * garantirCliente, then send or search under an external reference. The same reference serves
 * both, so a caller unsure whether an earlier request arrived can search before sending again.
 * asCompletar fills in the payment data for created and found charges alike. Transactions and
 * contracts are returned, not saved, here; the link between local and remote customer is stored.
 */
#include "services/cobranca/asaas_cobranca_service.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/cobranca_registros_repository.h"
#include "services/cobranca/cobranca_http.h"
#include "services/payments/pagamento_logger_service.h"

namespace {

const QString kAsaas = QStringLiteral("Asaas");
using PagamentoJson::campo;
using PagamentoJson::s;

// Asaas takes the key in its own access_token header and not as an Authorization bearer, so the
// GET and DELETE requests need these headers as much as the POST ones.
PagamentoHttp::Cabecalhos asCabecalhos(const CobrancaIntegracaoModel& c) {
  return {
      {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"access_token", c.accessToken().toUtf8()}};
}

// The optionals below are dereferenced only after this test or an equal one.
bool asPreenchido(const std::optional<QString>& v) { return v && !v->isEmpty(); }

// The customer's document in canonical form (a CNPJ keeps its letters).
QString asDocumento(const ClienteModel& c) {
  return DocumentNormalizer::normalizeCpfCnpj(c.cpfCnpj.value_or(QString()));
}

// Gives the gateway a text even when the receivable has none: with prefix "PIX #" and id "abc" it
// sends "PIX #abc".
QString asDescricaoOu(const ContaReceberModel& conta, const QString& prefixo) {
  return conta.descricao.isEmpty() ? prefixo + conta.id : conta.descricao;
}

// BIWEEKLY is every two weeks and BIMONTHLY every two months, not twice a month. The switch has no
// default, so a compiler can warn about a periodicity added later; the last return serves a value
// outside the enum.
QString asCiclo(RecorrenciaPeriodicidade p) {
  switch (p) {
    case RecorrenciaPeriodicidade::SEMANAL:
      return QStringLiteral("WEEKLY");
    case RecorrenciaPeriodicidade::QUINZENAL:
      return QStringLiteral("BIWEEKLY");
    case RecorrenciaPeriodicidade::MENSAL:
      return QStringLiteral("MONTHLY");
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return QStringLiteral("BIMONTHLY");
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return QStringLiteral("QUARTERLY");
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return QStringLiteral("SEMIANNUALLY");
    case RecorrenciaPeriodicidade::ANUAL:
      return QStringLiteral("YEARLY");
  }
  return QStringLiteral("MONTHLY");
}

// Expects upper case, which the callers ensure. CONFIRMED already counts as paid, although the
// credit may come later. A status not listed, such as PENDING, gives no value, and the callers
// then keep the status they had.
std::optional<CobrancaStatus> asStatusAsaas(const QString& s) {
  if (s == QLatin1String("RECEIVED") || s == QLatin1String("CONFIRMED") || s == QLatin1String("RECEIVED_IN_CASH"))
    return CobrancaStatus::PAGO;
  if (s == QLatin1String("OVERDUE")) return CobrancaStatus::VENCIDO;
  if (s == QLatin1String("REFUNDED")) return CobrancaStatus::ESTORNADO;
  if (s == QLatin1String("DELETED")) return CobrancaStatus::CANCELADO;
  return std::nullopt;
}

// The gateway's id and the method's payment data from a payment (or link) as Asaas gives it,
// the typeable line or the PIX code asked for when it leaves them out.
void asCompletar(const PagamentoProvedorContexto& ctx, const QString& base, const CobrancaIntegracaoModel& config,
                 const PJson& j, CobrancaTransacaoModel& t) {
  // Read first, because the extra requests below put this id in their path.
  t.gatewayPaymentId = campo(j, "id");
  if (t.metodo == CobrancaMetodo::LINK_PAGAMENTO) {
    // A link carries only its address: no PIX code, line or PDF follows, so the function ends
    // here.
    t.linkPagamentoUrl = campo(j, "url");
    t.checkoutUrl = t.linkPagamentoUrl;
    return;
  }
  if (t.metodo == CobrancaMetodo::PIX) {
    if (!asPreenchido(t.gatewayPaymentId)) return;
    // The QR code comes from a second request. Its failure is only logged: the charge already
    // exists at Asaas, and an exception here would lose the id needed to query or cancel it.
    try {
      const auto q =
          CobrancaHttp::enviar(ctx, kAsaas, "GET",
                               base + QStringLiteral("/payments/") + PagamentoHttp::segmento(*t.gatewayPaymentId) +
                                   QStringLiteral("/pixQrCode"),
                               asCabecalhos(config), std::nullopt, 10);
      // Any other status leaves the three PIX fields unset.
      if (q.status == 200) {
        const PJson qj = CobrancaHttp::json(q, kAsaas);
        t.pixQrcode = campo(qj, "encodedImage");
        t.pixCopiaCola = campo(qj, "payload");
        t.pixExpiracao = campo(qj, "expirationDate");
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[AsaasService] Aviso ao obter PixQrCode: ") + QString::fromUtf8(e.what()));
    }
    return;
  }
  t.gatewayInvoiceId = campo(j, "invoiceNumber");
  t.boletoPdfUrl = campo(j, "bankSlipUrl");
  // Without the PDF's address, the invoice page serves as the boleto's address.
  t.boletoUrl = t.boletoPdfUrl ? t.boletoPdfUrl : campo(j, "invoiceUrl");
  t.boletoLinhaDigitavel = campo(j, "identificationField");
  t.boletoCodigoBarras = campo(j, "barCode");
  // The extra request is made only when the line is missing: an answer that already has
  // identificationField costs none.
  if (!asPreenchido(t.boletoLinhaDigitavel) && asPreenchido(t.gatewayPaymentId)) {
    try {
      const auto l =
          CobrancaHttp::enviar(ctx, kAsaas, "GET",
                               base + QStringLiteral("/payments/") + PagamentoHttp::segmento(*t.gatewayPaymentId) +
                                   QStringLiteral("/identificationField"),
                               asCabecalhos(config), std::nullopt, 8);
      if (l.status == 200) {
        const PJson lj = CobrancaHttp::json(l, kAsaas);
        t.boletoLinhaDigitavel = campo(lj, "identificationField");
        t.boletoCodigoBarras = campo(lj, "barCode");
      }
    } catch (const std::exception&) {
      // the charge exists: it is kept with what its creation gave
    }
  }
}

}  // namespace

AsaasCobrancaService& AsaasCobrancaService::instance() {
  static AsaasCobrancaService s;
  return s;
}

AsaasCobrancaService::AsaasCobrancaService(PagamentoProvedorContexto ctx) : ctx_(std::move(ctx)) {}

QString AsaasCobrancaService::base(const CobrancaIntegracaoModel& c) const {
  // Each environment has its own setting and its own default address, chosen anew for each request
  // from the configuration passed in.
  return c.isSandbox() ? ctx_.baseUrl(kChaveUrlSandbox, kUrlSandboxPadrao)
                       : ctx_.baseUrl(kChaveUrlProducao, kUrlProducaoPadrao);
}

// Resolves the customer's id at Asaas in up to three steps, each tried only when the one before
// gave none: the stored link, a search by document, a new registration. Success in either remote
// step stores the link, so the next charge for this customer skips both requests.
QString AsaasCobrancaService::garantirCliente(const ClienteModel& cliente, const CobrancaIntegracaoModel& config) {
  const ClienteGatewayVinculoRepository links(ctx_.banco());
  // The environment and the company are part of the key: an id issued in the sandbox means nothing
  // in production.
  if (auto id = links.obterRemoteCustomerId(config.ambiente, cliente.id, config.empresaId); id && !id->isEmpty())
    return *id;
  const QString doc = asDocumento(cliente);
  // Without a document there is nothing to search by, and the customer goes straight to
  // registration.
  if (!doc.isEmpty()) {
    // The search only spares a second registration of the same person, so an exception or a status
    // other than 200 is not fatal: the flow goes on to register.
    try {
      const auto r = CobrancaHttp::enviar(
          ctx_, kAsaas, "GET", base(config) + QStringLiteral("/customers?cpfCnpj=") + PagamentoHttp::segmento(doc),
          asCabecalhos(config), std::nullopt, 10);
      if (r.status == 200) {
        const PJson j = CobrancaHttp::json(r, kAsaas);
        const auto it = j.find("data");
        // The list may be empty for an unknown document. When several customers share it, the
        // first one listed is taken.
        if (it != j.end() && it->is_array() && !it->empty()) {
          if (auto id = campo((*it)[0], "id"); id && !id->isEmpty()) {
            links.vincularCliente(config.ambiente, cliente.id, config.empresaId, *id);
            return *id;
          }
        }
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[AsaasService] Erro ao pesquisar cliente por CPF/CNPJ: ") +
                QString::fromUtf8(e.what()));
    }
  }
  PJson corpo = PJson::object();
  corpo["name"] = s(cliente.nome.trimmed());
  if (!doc.isEmpty()) corpo["cpfCnpj"] = s(doc);
  // Contact and address fields are left out when absent, rather than sent as empty text.
  if (asPreenchido(cliente.email)) corpo["email"] = s(cliente.email->trimmed());
  if (asPreenchido(cliente.celular)) corpo["mobilePhone"] = s(DocumentNormalizer::normalizeDigits(*cliente.celular));
  if (asPreenchido(cliente.telefone)) corpo["phone"] = s(DocumentNormalizer::normalizeDigits(*cliente.telefone));
  // Phones and the CEP go without their mask: "20040-020" is sent as "20040020".
  if (asPreenchido(cliente.cep)) corpo["postalCode"] = s(DocumentNormalizer::normalizeDigits(*cliente.cep));
  if (asPreenchido(cliente.logradouro)) corpo["address"] = s(cliente.logradouro->trimmed());
  if (asPreenchido(cliente.numero)) corpo["addressNumber"] = s(cliente.numero->trimmed());
  if (asPreenchido(cliente.complemento)) corpo["complement"] = s(cliente.complemento->trimmed());
  if (asPreenchido(cliente.bairro)) corpo["province"] = s(cliente.bairro->trimmed());
  // Ties the record at Asaas back to the local customer.
  corpo["externalReference"] = s(cliente.id);
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "POST", base(config) + QStringLiteral("/customers"),
                                      asCabecalhos(config), corpo, 15);
  // What follows takes the answer as a success, so recusar has to leave by exception.
  if (!r.sucesso()) CobrancaHttp::recusar(QStringLiteral("Falha ao cadastrar cliente no Asaas"), " (HTTP ", r);
  const auto id = campo(CobrancaHttp::json(r, kAsaas), "id");
  // A success without an id is refused, since no charge could name this customer and no link could
  // be stored.
  if (!id || id->isEmpty()) throw AppException(QStringLiteral("O Asaas não informou o código do cliente cadastrado."));
  links.vincularCliente(config.ambiente, cliente.id, config.empresaId, *id);
  return *id;
}

// The common start of a created or found charge: the local ids, the status PENDENTE and the whole
// answer as text. asCompletar then adds what is specific to the method.
CobrancaTransacaoModel AsaasCobrancaService::nova(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                                  const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                  const QString& resposta) const {
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::ASAAS;
  t.metodo = metodo;
  t.status = CobrancaStatus::PENDENTE;
  t.dataVencimento = conta.dataVencimento;
  t.vendaId = conta.vendaId;
  // what is still owed, as the other gateways bill: never the face value of a partly received one
  t.valorCentavos = conta.saldoCentavos();
  t.rawResponseJson = resposta;
  return t;
}

CobrancaTransacaoModel AsaasCobrancaService::gerarBoleto(const ClienteModel& cliente,
                                                         const CobrancaIntegracaoModel& config,
                                                         const ContaReceberModel& conta, const QString& referencia) {
  // Comes before the charge because the body must name the customer; if he cannot be registered,
  // the exception stops here and nothing is billed.
  const QString clienteAsaas = garantirCliente(cliente, config);
  PJson corpo = PJson::object();
  corpo["customer"] = s(clienteAsaas);
  corpo["billingType"] = "BOLETO";
  // The same balance goes into the request and, through nova, into the transaction.
  // buscarPorReferencia later compares against it too, so the amounts must come from one source.
  corpo["value"] = CobrancaHttp::reais(conta.saldoCentavos());
  corpo["dueDate"] = s(CobrancaHttp::data(conta.dataVencimento));
  corpo["description"] = s(asDescricaoOu(conta, QStringLiteral("Cobrança #")));
  // This is the key by which buscarPorReferencia finds the charge again, so the caller has to keep
  // it and pass the same text there.
  corpo["externalReference"] = s(CobrancaHttp::referenciaExigida(referencia, kAsaas));
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "POST", base(config) + QStringLiteral("/payments"),
                                      asCabecalhos(config), corpo, 15);
  if (!r.sucesso()) CobrancaHttp::recusar(QStringLiteral("Falha ao gerar boleto no Asaas"), " (HTTP ", r);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::BOLETO, r.texto());
  // Works from the creation answer, and may make one more request for the typeable line.
  asCompletar(ctx_, base(config), config, CobrancaHttp::json(r, kAsaas), t);
  return t;
}

// The duration is not read: the charge is bounded by a due date, and the expiry kept is the one
// Asaas returns with the QR code.
CobrancaTransacaoModel AsaasCobrancaService::gerarPix(const ClienteModel& cliente,
                                                      const CobrancaIntegracaoModel& config,
                                                      const ContaReceberModel& conta, std::chrono::seconds,
                                                      const QString& referencia) {
  const QString clienteAsaas = garantirCliente(cliente, config);
  PJson corpo = PJson::object();
  corpo["customer"] = s(clienteAsaas);
  corpo["billingType"] = "PIX";
  corpo["value"] = CobrancaHttp::reais(conta.saldoCentavos());
  // Due the day after the context's clock, whatever the receivable's own date: on 31 January it
  // sends 1 February. An overdue receivable can therefore still be billed by PIX.
  corpo["dueDate"] = s(CobrancaHttp::data(ctx_.agora().addDays(1)));
  corpo["description"] = s(asDescricaoOu(conta, QStringLiteral("PIX #")));
  corpo["externalReference"] = s(CobrancaHttp::referenciaExigida(referencia, kAsaas));
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "POST", base(config) + QStringLiteral("/payments"),
                                      asCabecalhos(config), corpo, 15);
  if (!r.sucesso()) CobrancaHttp::recusar(QStringLiteral("Falha ao gerar cobrança PIX no Asaas"), " (HTTP ", r);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::PIX, r.texto());
  // The creation answer gives the id; the QR code and the copy-and-paste text are fetched with it
  // in here.
  asCompletar(ctx_, base(config), config, CobrancaHttp::json(r, kAsaas), t);
  return t;
}

CobrancaTransacaoModel AsaasCobrancaService::gerarLinkPagamento(const ClienteModel& cliente,
                                                                const CobrancaIntegracaoModel& config,
                                                                const ContaReceberModel& conta,
                                                                const QString& referencia) {
  // The id is not used, as the body of a link names no customer. The call still registers him, and
  // throws before the link is created if that fails.
  garantirCliente(cliente, config);
  const int dias = conta.diasAteVencimento();
  PJson corpo = PJson::object();
  corpo["name"] = s(asDescricaoOu(conta, QStringLiteral("Fatura #")));
  corpo["description"] = s(QStringLiteral("Cobrança para ") + cliente.nome);
  // UNDEFINED leaves the means of payment to the payer, and DETACHED makes it a single charge and
  // not a subscription.
  corpo["billingType"] = "UNDEFINED";
  corpo["chargeType"] = "DETACHED";
  corpo["value"] = CobrancaHttp::reais(conta.saldoCentavos());
  // Due in 10 days sends 10. Due today (0) or five days ago (-5) sends 3, so the limit is never
  // zero or negative.
  corpo["dueDateLimitDays"] = dias >= 1 ? dias : 3;
  corpo["externalReference"] = s(CobrancaHttp::referenciaExigida(referencia, kAsaas));
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "POST", base(config) + QStringLiteral("/paymentLinks"),
                                      asCabecalhos(config), corpo, 15);
  if (!r.sucesso()) CobrancaHttp::recusar(QStringLiteral("Falha ao criar link de pagamento no Asaas"), " (HTTP ", r);
  CobrancaTransacaoModel t = nova(cliente, config, conta, CobrancaMetodo::LINK_PAGAMENTO, r.texto());
  asCompletar(ctx_, base(config), config, CobrancaHttp::json(r, kAsaas), t);
  return t;
}

// Tells whether an earlier creation reached Asaas. No value means the listing was read and holds
// no usable match, so the caller may send again. Whatever prevents reading it throws instead:
// taking a failed search for an absence could bill the customer twice.
std::optional<CobrancaTransacaoModel> AsaasCobrancaService::buscarPorReferencia(const ClienteModel& cliente,
                                                                                const CobrancaIntegracaoModel& config,
                                                                                const ContaReceberModel& conta,
                                                                                CobrancaMetodo metodo,
                                                                                const QString& referencia) {
  // payments and payment links are listed by the external reference they were created with
  CobrancaHttp::referenciaExigida(referencia, kAsaas);
  const bool link = metodo == CobrancaMetodo::LINK_PAGAMENTO;
  // a payment names its customer: another's never passes for the one sent
  const QString clienteAsaas = link ? QString() : garantirCliente(cliente, config);
  const QString url =
      base(config) +
      (link ? QStringLiteral("/paymentLinks?externalReference=") : QStringLiteral("/payments?externalReference=")) +
      PagamentoHttp::segmento(referencia);
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "GET", url, asCabecalhos(config), std::nullopt, 12);
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Asaas não respondeu à consulta da cobrança enviada antes"), " (HTTP ", r);
  const PJson j = CobrancaHttp::json(r, kAsaas);
  const auto lista = j.find("data");
  // A body without the list is not an empty list: it proves nothing about the charge, so it
  // throws.
  if (lista == j.end() || !lista->is_array())
    throw AppException(QStringLiteral("Resposta inválida do Asaas à consulta da cobrança enviada antes: sem a lista."),
                       QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    if (!e.is_object()) continue;
    // a listing that did not filter is filtered here: only what was sent under this reference
    if (!CobrancaHttp::daCriacao(e, "externalReference", referencia, CobrancaHttp::centavosDe(e, "value"),
                                 conta.saldoCentavos(), campo(e, "customer"), clienteAsaas))
      continue;
    // A deleted charge or a deactivated link does not count as sent, so the search goes on. An
    // entry without these fields is taken as live.
    if (e.value("deleted", false) || (link && !e.value("active", true))) continue;
    CobrancaTransacaoModel t = nova(cliente, config, conta, metodo, PagamentoJson::codificarTexto(e));
    // The amount Asaas holds replaces the balance set by nova.
    if (const auto v = CobrancaHttp::centavosDe(e, "value")) t.valorCentavos = *v;
    // "OVERDUE" becomes VENCIDO, while "PENDING" has no mapping and keeps the PENDENTE set by
    // nova. A link has no payment status and stays PENDENTE.
    if (!link) t.status = asStatusAsaas(campo(e, "status").value_or(QString()).toUpper()).value_or(t.status);
    asCompletar(ctx_, base(config), config, e, t);
    // A match without an id could be neither queried nor cancelled later, so it is passed over.
    if (asPreenchido(t.gatewayPaymentId)) return t;
  }
  return std::nullopt;
}

// Returns the charge with the status, amounts and dates Asaas reports, as a changed copy; saving
// it is up to the caller. Exceptions are not caught here.
CobrancaTransacaoModel AsaasCobrancaService::consultarCobranca(const CobrancaIntegracaoModel& config,
                                                               const CobrancaTransacaoModel& t) {
  // Without a gateway id there is nothing to ask about, and the charge comes back as it was.
  if (!asPreenchido(t.gatewayPaymentId)) return t;
  // a link is its own resource: read as a payment it would never change
  const bool link = t.metodo == CobrancaMetodo::LINK_PAGAMENTO;
  const QString url = base(config) + (link ? QStringLiteral("/paymentLinks/") : QStringLiteral("/payments/")) +
                      PagamentoHttp::segmento(*t.gatewayPaymentId);
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "GET", url, asCabecalhos(config), std::nullopt, 12);
  // Any other status says nothing certain about the charge, so its stored state is kept.
  if (r.status != 200) return t;
  const PJson j = CobrancaHttp::json(r, kAsaas);
  if (link) {
    // The link resource tells whether the link still stands, not whether someone paid through it.
    // Only removal or deactivation changes the status.
    const bool removido = j.value("deleted", false) || !j.value("active", true);
    return t.copyWith(removido ? CobrancaStatus::CANCELADO : t.status, {.rawResponseJson = r.texto()});
  }
  const auto mapeado = asStatusAsaas(campo(j, "status").value_or(QString()).toUpper());
  // A status without a mapping keeps the stored one, so an unfamiliar text never moves the charge
  // to another state.
  const CobrancaStatus status = mapeado.value_or(t.status);
  CobrancaTransacaoModel::Alteracoes a{.rawResponseJson = r.texto()};
  const qint64 valor = CobrancaHttp::centavosDe(j, "value").value_or(0);
  const auto liquido = CobrancaHttp::centavosDe(j, "netValue");
  // The fee is the difference: a value of 10000 centavos with a net of 9801 gives 199. Without
  // netValue the fee is 0 and the net amount stays unset.
  a.tarifaCentavos = liquido ? valor - *liquido : 0;
  a.valorLiquidoCentavos = liquido;
  // only a paid charge carries a paid value: a pending or overdue one was not paid
  if (status == CobrancaStatus::PAGO) a.valorPagoCentavos = valor;
  // A missing or unreadable date gives an invalid QDateTime and is left out of the changes. The
  // credit date below follows the same rule.
  if (const QDateTime d = DateFormatter::parseIsoStringOrNull(campo(j, "paymentDate").value_or(QString())); d.isValid())
    a.dataPagamento = d;
  if (const QDateTime d = DateFormatter::parseIsoStringOrNull(campo(j, "creditDate").value_or(QString())); d.isValid())
    a.dataCredito = d;
  // conferirPago gets both the stored charge and the updated copy, with the id and the amount from
  // the answer, before anything is returned.
  return CobrancaHttp::conferirPago(t, t.copyWith(status, a), kAsaas, campo(j, "id"),
                                    CobrancaHttp::centavosDe(j, "value"));
}

bool AsaasCobrancaService::cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& t) {
  // A charge without a gateway id has nothing to cancel there; false is returned without a
  // request.
  if (!asPreenchido(t.gatewayPaymentId)) return false;
  const bool link = t.metodo == CobrancaMetodo::LINK_PAGAMENTO;
  // Links and payments are separate resources, so the path must follow the method the charge was
  // created with.
  const QString url = base(config) + (link ? QStringLiteral("/paymentLinks/") : QStringLiteral("/payments/")) +
                      PagamentoHttp::segmento(*t.gatewayPaymentId);
  // Only the gateway's side is cancelled: the transaction passed in is not changed, and the caller
  // acts on the result.
  return CobrancaHttp::enviar(ctx_, kAsaas, "DELETE", url, asCabecalhos(config), std::nullopt, 12).sucesso();
}

// Creates the subscription and returns a new contract, active and holding the subscription's id.
// The one passed in is left as it was.
CobrancaContratoRecorrenteModel AsaasCobrancaService::criarAssinaturaRecorrente(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  const QString clienteAsaas = garantirCliente(cliente, config);
  PJson corpo = PJson::object();
  corpo["customer"] = s(clienteAsaas);
  // Any method other than the two named is billed by boleto.
  corpo["billingType"] = c.metodo == QLatin1String("PIX_AUTOMATICO")      ? "PIX"
                         : c.metodo == QLatin1String("CARTAO_RECORRENTE") ? "CREDIT_CARD"
                                                                          : "BOLETO";
  corpo["value"] = CobrancaHttp::reais(c.valorCentavos);
  // The first charge falls on this date, and the cycle spaces the following ones.
  corpo["nextDueDate"] = s(CobrancaHttp::data(c.proximoVencimento));
  corpo["cycle"] = s(asCiclo(c.periodicidade));
  corpo["description"] = s(c.titulo);
  // The contract's own id is the reference, so it must be set before this call and must not change
  // afterwards, or buscarAssinaturaPorReferencia could not find the subscription.
  corpo["externalReference"] = s(CobrancaHttp::referenciaExigida(c.id, kAsaas));
  // Without an end date the subscription runs until it is cancelled.
  if (c.dataFim) corpo["endDate"] = s(CobrancaHttp::data(*c.dataFim));
  const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "POST", base(config) + QStringLiteral("/subscriptions"),
                                      asCabecalhos(config), corpo, 15);
  if (!r.sucesso()) CobrancaHttp::recusar(QStringLiteral("Falha ao criar assinatura no Asaas"), " (HTTP ", r);
  const PJson j = CobrancaHttp::json(r, kAsaas);
  // Copied field by field, so a field not assigned here comes back with the model's default. One
  // added to the model has to be added here as well to survive the call.
  CobrancaContratoRecorrenteModel n;
  n.id = c.id;
  n.empresaId = c.empresaId;
  n.clienteId = c.clienteId;
  n.titulo = c.titulo;
  n.descricao = c.descricao;
  n.metodo = c.metodo;
  n.periodicidade = c.periodicidade;
  n.valorCentavos = c.valorCentavos;
  n.dataInicio = c.dataInicio;
  n.dataFim = c.dataFim;
  n.proximoVencimento = c.proximoVencimento;
  n.diaVencimento = c.diaVencimento;
  n.clienteNome = cliente.nome;
  n.provedor = CobrancaProvedor::ASAAS;
  n.status = ContratoRecorrenteStatus::ATIVO;
  n.gatewaySubscriptionId = campo(j, "id").value_or(QString());
  return n;
}

// The counterpart of buscarPorReferencia for contracts, with the same rule: no value only when the
// listing was read and nothing fits, an exception when it could not be read.
std::optional<CobrancaContratoRecorrenteModel> AsaasCobrancaService::buscarAssinaturaPorReferencia(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  // subscriptions are listed by the external reference they were created with: the contract's id
  const QString referencia = CobrancaHttp::referenciaExigida(c.id, kAsaas);
  const QString clienteAsaas = garantirCliente(cliente, config);
  const auto r = CobrancaHttp::enviar(
      ctx_, kAsaas, "GET",
      base(config) + QStringLiteral("/subscriptions?externalReference=") + PagamentoHttp::segmento(referencia),
      asCabecalhos(config), std::nullopt, 12);
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Asaas não respondeu à consulta da assinatura enviada antes"), " (HTTP ", r);
  const PJson j = CobrancaHttp::json(r, kAsaas);
  const auto lista = j.find("data");
  if (lista == j.end() || !lista->is_array())
    throw AppException(
        QStringLiteral("Resposta inválida do Asaas à consulta da assinatura enviada antes: sem a lista."),
        QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    // The entry's reference, amount and customer are held against the contract's, so an unrelated
    // subscription in the listing is not adopted.
    if (!CobrancaHttp::daCriacao(e, "externalReference", referencia, CobrancaHttp::centavosDe(e, "value"),
                                 c.valorCentavos, campo(e, "customer"), clienteAsaas))
      continue;
    // A deleted subscription does not stand for the contract, which may then be created again.
    if (e.value("deleted", false)) continue;
    const QString id = campo(e, "id").value_or(QString());
    // Without an id the subscription could not be cancelled later, so the search moves on.
    if (!asPreenchido(id)) continue;
    // Here the contract is copied whole, with only the id and the status replaced.
    return c.copyWith({.gatewaySubscriptionId = id, .status = ContratoRecorrenteStatus::ATIVO});
  }
  return std::nullopt;
}

bool AsaasCobrancaService::cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                                        const CobrancaContratoRecorrenteModel& c) {
  // A contract that never got its subscription id has nothing to cancel at Asaas, so no request is
  // made.
  if (!asPreenchido(c.gatewaySubscriptionId)) return false;
  return CobrancaHttp::enviar(
             ctx_, kAsaas, "DELETE",
             base(config) + QStringLiteral("/subscriptions/") + PagamentoHttp::segmento(*c.gatewaySubscriptionId),
             asCabecalhos(config), std::nullopt, 12)
      .sucesso();
}

bool AsaasCobrancaService::testarConexao(const CobrancaIntegracaoModel& config) {
  // the log never stops the request it records
  auto& logger = PagamentoLoggerService::instance();
  // Reading the balance needs a valid key and changes nothing, so a 200 proves both the address
  // and the key.
  const QString url = base(config) + QStringLiteral("/finance/balance");
  // Opened before the request and closed through the same logId on success and on failure, so the
  // entry does not stay open when the connection fails.
  const PagamentoIntegracaoLogModel inicio =
      logger.registrarInicioRequest({.empresaId = config.empresaId,
                                     .endpoint = url,
                                     .httpMethod = QStringLiteral("GET"),
                                     .operacao = QStringLiteral("TESTE_CONEXAO"),
                                     .provider = QStringLiteral("ASAAS"),
                                     .requestId = PagamentoLoggerService::gerarRequestId()});
  try {
    const auto r = CobrancaHttp::enviar(ctx_, kAsaas, "GET", url, asCabecalhos(config), std::nullopt, 10);
    const bool ok = r.status == 200;
    // An answer with another status, such as 401 for a wrong key, is logged with its body and
    // returned as false, without an exception.
    logger.registrarFimRequest(
        {.httpStatus = r.status, .logId = inicio.id, .success = ok, .responsePayload = QVariant(r.texto())});
    return ok;
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[AsaasService] Falha ao testar conexão: ") + erro);
    // The status is 0 because the exception brings no HTTP status with it; the reason goes in
    // errorMessage.
    logger.registrarFimRequest({.httpStatus = 0, .logId = inicio.id, .success = false, .errorMessage = erro});
    return false;
  }
}
