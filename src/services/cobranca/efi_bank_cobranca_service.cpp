/*
 * Issues, finds, refreshes and withdraws charges at Efí Bank, and turns its JSON answers into the
 * application's charge and contract models. An operation gets a bearer token from `token`, then
 * picks one of two base addresses: `pix` for immediate PIX charges, `api` for boletos, links and
 * subscriptions. The caller's reference ties a creation to its later search: it determines the
 * txid of a PIX charge and travels as the custom_id of a boleto or link. Later queries and
 * cancellations address the gateway's id stored on the model, so a creation or a search has to
 * come first. Calls share only `ctx_`; no token or charge is kept between them.
 */
#include "services/cobranca/efi_bank_cobranca_service.h"

#include <QCryptographicHash>

#include "core/app_exception.h"
#include "core/utils/app_logger.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "services/cobranca/cobranca_http.h"

namespace {

// The gateway's name as the shared HTTP helpers receive it with each request and answer.
const QString kEfi = QStringLiteral("Efí Bank");
// every request has its limit: a gateway that never answers must not hold the caller
constexpr int kPrazo = 20;
using PagamentoJson::campo;
using PagamentoJson::s;

// Headers of a call made with a bearer token. The JSON content type is added only when a body goes
// along, so GETs and the cancellations without a body pass false.
PagamentoHttp::Cabecalhos efiPortador(const QString& token, bool comCorpo) {
  PagamentoHttp::Cabecalhos h{{"Authorization", "Bearer " + token.toUtf8()}};
  if (comCorpo) h.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  return h;
}

// The customer's CPF/CNPJ in normalized form, or what normalizing an empty text gives when none is
// registered. Callers tell the two kinds apart by length: 11 characters go as a CPF, any other
// length as a CNPJ.
QString efiDocumento(const ClienteModel& c) {
  return DocumentNormalizer::normalizeCpfCnpj(c.cpfCnpj.value_or(QString()));
}

// The payer's document is required by Efí's boletos and links: never made up.
QString efiDocumentoExigido(const ClienteModel& c) {
  const QString d = efiDocumento(c);
  if (d.isEmpty())
    throw AppException(QStringLiteral("O cliente \"%1\" não tem CPF/CNPJ cadastrado, exigido pelo Efí Bank para "
                                      "emitir a cobrança.")
                           .arg(c.nome.trimmed()),
                       QStringLiteral("CLIENTE_SEM_DOCUMENTO"));
  return d;
}

// The plan interval in whole months, the unit `criarAssinaturaRecorrente` sends: TRIMESTRAL gives
// 3, ANUAL gives 12. Weekly and fortnightly periods have no whole number of months and give
// nullopt, which the caller turns into an error before it sends anything. The switch has no
// default, so a new period needs its own case here or it falls through to nullopt.
std::optional<int> efiMesesDoPeriodo(RecorrenciaPeriodicidade p) {
  switch (p) {
    case RecorrenciaPeriodicidade::MENSAL:
      return 1;
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return 2;
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return 3;
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return 6;
    case RecorrenciaPeriodicidade::ANUAL:
      return 12;
    case RecorrenciaPeriodicidade::SEMANAL:
    case RecorrenciaPeriodicidade::QUINZENAL:
      break;
  }
  return std::nullopt;
}

// A PIX charge as the gateway holds it, made now or found again by its txid.
CobrancaTransacaoModel efiPix(const CobrancaIntegracaoModel& config, const ContaReceberModel& conta,
                              const ClienteModel& cliente, const QString& txid, const PJson& j, const QString& bruto) {
  // The status is not set here, so it stays at the model's initial value; `buscarPorReferencia`
  // raises it to PAGO afterwards when the gateway says so. The QR image is not filled either,
  // since it takes a second request that only `gerarPix` makes.
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::EFI_BANK;
  t.metodo = CobrancaMetodo::PIX;
  t.dataVencimento = conta.dataVencimento;
  t.rawResponseJson = bruto;
  // The txid doubles as the gateway's id: `consultarCobranca` and `cancelarCobranca` build the
  // /v2/cob/ address from this field.
  t.gatewayPaymentId = txid;
  // The amount is the receivable's open balance, not one read from the answer.
  // `buscarPorReferencia` therefore compares the gateway's amount with that balance before it
  // calls this.
  t.valorCentavos = conta.saldoCentavos();
  t.pixCopiaCola = campo(j, "pixCopiaECola");
  return t;
}

}  // namespace

EfiBankCobrancaService::EfiBankCobrancaService(PagamentoProvedorContexto ctx) : ctx_(std::move(ctx)) {}

// Base address of the charges API. The sandbox flag of the company's settings picks the pair of
// configuration key and default handed to the context. The default already ends in /v1, so callers
// append only the resource, such as /charge/one-step.
QString EfiBankCobrancaService::api(const CobrancaIntegracaoModel& c) const {
  return c.isSandbox() ? ctx_.baseUrl(kChaveUrlSandbox, kUrlSandboxPadrao)
                       : ctx_.baseUrl(kChaveUrlProducao, kUrlProducaoPadrao);
}

// Base address of the PIX API, a host apart from the charges API. Its default carries no version,
// so callers append /v2 themselves.
QString EfiBankCobrancaService::pix(const CobrancaIntegracaoModel& c) const {
  return c.isSandbox() ? ctx_.baseUrl(kChavePixUrlSandbox, kPixUrlSandboxPadrao)
                       : ctx_.baseUrl(kChavePixUrlProducao, kPixUrlProducaoPadrao);
}

QString EfiBankCobrancaService::gerarTxid(const QString& referencia) {
  // the reference's letters keep it readable on the panel; its digest tells one request from another
  QString limpo;
  // Only ASCII letters and digits pass, because accented letters also satisfy isLetterOrNumber and
  // are not accepted in a txid.
  for (QChar ch : referencia)
    if (ch.isLetterOrNumber() && ch.unicode() < 128) limpo += ch;
  const QString resumo =
      QString::fromLatin1(QCryptographicHash::hash(referencia.toUtf8(), QCryptographicHash::Sha256).toHex());
  // The digest has 64 hex digits, so the cut at 32 always has enough to fill it. A reference
  // "abc-123" gives "abc123" and 26 digits of the digest; one with 16 or more usable characters
  // gives its first 16 and 16 digits. Changing this formula would stop `buscarPorReferencia` from
  // finding PIX charges already sent, as it computes the txid again instead of reading a stored
  // one.
  return (limpo.left(16) + resumo).left(32);
}

// Three ways out, in order: client id and secret both filled in are exchanged for a new token;
// otherwise the access token of the settings is used as it is; with neither, an exception asks for
// the credentials. Having just one of id and secret counts as having none.
QString EfiBankCobrancaService::token(const CobrancaIntegracaoModel& c) const {
  const QString id = c.clientId.value_or(QString()).trimmed();
  const QString segredo = c.clientSecret.value_or(QString()).trimmed();
  if (!id.isEmpty() && !segredo.isEmpty()) {
    PJson corpo = PJson::object();
    corpo["grant_type"] = "client_credentials";
    // HTTP Basic wants base64 of "id:secret" in one piece, so the two are joined before encoding.
    // The wait is 15 here, shorter than the `kPrazo` of the operation that follows.
    const auto r =
        CobrancaHttp::enviar(ctx_, kEfi, "POST", api(c) + QStringLiteral("/authorize"),
                             {{"Authorization", "Basic " + (id + QLatin1Char(':') + segredo).toUtf8().toBase64()},
                              {"Content-Type", "application/json"}},
                             corpo, 15);
    if (r.status != 200) CobrancaHttp::recusar(QStringLiteral("Falha ao autenticar no Efí Bank"), " (", r);
    // An answer without access_token becomes an empty string, not an exception; `testarConexao`
    // reads that as a failed connection.
    return campo(CobrancaHttp::json(r, kEfi), "access_token").value_or(QString());
  }
  if (!c.accessToken().isEmpty()) return c.accessToken();
  throw AppException(QStringLiteral("Client ID e Client Secret do Efí Bank são obrigatórios"),
                     QStringLiteral("CREDENCIAIS_AUSENTES"));
}

CobrancaTransacaoModel EfiBankCobrancaService::gerarPix(const ClienteModel& cliente,
                                                        const CobrancaIntegracaoModel& config,
                                                        const ContaReceberModel& conta, std::chrono::seconds,
                                                        const QString& referencia) {
  // The txid is worked out from the reference before any request goes out, so a repeated call with
  // the same reference aims at the same charge.
  const QString txid = gerarTxid(CobrancaHttp::referenciaExigida(referencia, kEfi));
  const QString tk = token(config);
  const QString chave = config.walletId.value_or(QString()).trimmed();
  if (chave.isEmpty())
    throw AppException(QStringLiteral("Chave PIX do Efí Bank não configurada nas integrações"),
                       QStringLiteral("CHAVE_PIX_AUSENTE"));
  // Read once from the receivable, in centavos.
  const qint64 saldo = conta.saldoCentavos();
  PJson corpo = PJson::object();
  corpo["calendario"] = {{"expiracao", 86400}};
  // the payer is optional in an immediate charge: sent only with a document
  if (const QString doc = efiDocumento(cliente); !doc.isEmpty()) {
    PJson devedor = PJson::object();
    // Normalized documents are told apart by size: 11 digits are a CPF, otherwise the field is the
    // CNPJ.
    devedor[doc.size() == 11 ? "cpf" : "cnpj"] = s(doc);
    devedor["nome"] = s(cliente.nome);
    corpo["devedor"] = devedor;
  }
  // The PIX API takes the amount as text in reais with two decimals and a point: 12345 centavos
  // become "123.45". The charges API in `umPasso` takes the integer centavos instead, so the two
  // must not be swapped.
  corpo["valor"] = {{"original", s(QString::number(saldo / 100.0, 'f', 2))}};
  corpo["chave"] = s(chave);
  corpo["solicitacaoPagador"] = s(QStringLiteral("Balcora Cobrança #") + conta.id);
  // shown on the panel with the charge: what a person looks for when it is in doubt
  corpo["infoAdicionais"] = PJson::array({{{"nome", "Referência"}, {"valor", s(referencia)}}});
  // PUT with the txid in the address lets this side choose the charge's key, which is what makes
  // both the retry below and the later search possible.
  const QString url = pix(config) + QStringLiteral("/v2/cob/") + PagamentoHttp::segmento(txid);
  CobrancaHttp::Resposta r;
  try {
    r = CobrancaHttp::enviar(ctx_, kEfi, "PUT", url, efiPortador(tk, true), corpo, kPrazo);
  } catch (const AppException& e) {
    // the txid is the charge's key: sent again it cannot create a second one
    if (e.codigo() != QLatin1String("TIMEOUT")) throw;
    r = CobrancaHttp::enviar(ctx_, kEfi, "PUT", url, efiPortador(tk, true), corpo, kPrazo);
  }
  // Both 200 and 201 count as made; any other status is reported with the gateway's answer.
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao gerar cobrança PIX Efí Bank"), " (", r);
  const PJson j = CobrancaHttp::json(r, kEfi);
  CobrancaTransacaoModel t = efiPix(config, conta, cliente, txid, j, r.texto());
  const QString loc = PagamentoJson::objeto(j, "loc") ? campo(j["loc"], "id").value_or(QString()) : QString();
  // The charge already exists at the gateway by now, so the QR image is a bonus: a failure to
  // fetch it is logged and the charge is still returned with its copy-and-paste code. Throwing
  // here would lose a charge the customer can pay.
  if (!loc.isEmpty()) {
    try {
      const auto q = CobrancaHttp::enviar(
          ctx_, kEfi, "GET",
          pix(config) + QStringLiteral("/v2/loc/") + PagamentoHttp::segmento(loc) + QStringLiteral("/qrcode"),
          efiPortador(tk, false), std::nullopt, kPrazo);
      if (q.status == 200) t.pixQrcode = campo(CobrancaHttp::json(q, kEfi), "imagemQrcode");
    } catch (const std::exception& e) {
      AppLogger::warn(QStringLiteral("Erro ao obter QR Code imagem Efí: ") + QString::fromUtf8(e.what()));
    }
  }
  return t;
}

// Creates boletos and payment links, which are the same banking_billet charge in one request.
// `boleto` decides only whether an e-mail is sent, the error text, the method recorded and which
// payment fields are filled.
CobrancaTransacaoModel EfiBankCobrancaService::umPasso(const ClienteModel& cliente,
                                                       const CobrancaIntegracaoModel& config,
                                                       const ContaReceberModel& conta, bool boleto,
                                                       const QString& referencia) {
  CobrancaHttp::referenciaExigida(referencia, kEfi);
  // The document is demanded before the token is asked for, so a customer without one costs no
  // request.
  const QString doc = efiDocumentoExigido(cliente);
  const QString tk = token(config);
  const qint64 saldo = conta.saldoCentavos();
  PJson pagador = PJson::object();
  pagador["name"] = s(cliente.nome);
  if (doc.size() == 11) {
    pagador["cpf"] = s(doc);
  } else {
    // A company is named inside juridical_person, with its corporate name beside the CNPJ, while a
    // person's CPF sits directly on the customer.
    pagador["juridical_person"] = {{"corporate_name", s(cliente.nome)}, {"cnpj", s(doc)}};
  }
  if (boleto) {
    // The customer's e-mail is used only if it has an "@"; failing that, the default from the
    // configuration; with neither, the field is left out rather than sent empty.
    const QString email = cliente.email.value_or(QString()).trimmed();
    const QString padrao = ctx_.configuracao(kChaveEmailCobranca, QString());
    if (email.contains(QLatin1Char('@')))
      pagador["email"] = s(email);
    else if (!padrao.isEmpty())
      pagador["email"] = s(padrao);
  }
  // The mobile number is read only when the customer has no landline value at all. Just digits are
  // sent, and the field is omitted when none remain.
  const QString fone =
      DocumentNormalizer::normalizeDigits(cliente.telefone.value_or(cliente.celular.value_or(QString())));
  if (!fone.isEmpty()) pagador["phone_number"] = s(fone);
  PJson corpo = PJson::object();
  // One item of quantity 1 stands for the whole receivable, so the charge's total equals the
  // balance in centavos: 12345 means R$ 123,45. A receivable without a description is named by its
  // id.
  corpo["items"] =
      PJson::array({{{"name", s(conta.descricao.isEmpty() ? QStringLiteral("Cobrança #") + conta.id : conta.descricao)},
                     {"value", saldo},
                     {"amount", 1}}});
  // Ten characters of the ISO text are kept, the date without its time: "2030-05-10T00:00:00" goes
  // as "2030-05-10".
  corpo["payment"] = {
      {"banking_billet",
       {{"expire_at", s(DateFormatter::toIsoString(conta.dataVencimento).left(10))}, {"customer", pagador}}}};
  // the charge is found again by what it carried
  corpo["metadata"] = {{"custom_id", s(referencia)}};
  const auto r = CobrancaHttp::enviar(ctx_, kEfi, "POST", api(config) + QStringLiteral("/charge/one-step"),
                                      efiPortador(tk, true), corpo, kPrazo);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(
        boleto ? QStringLiteral("Falha ao emitir boleto Efí Bank") : QStringLiteral("Falha ao gerar link Efí Bank"),
        " (", r);
  const PJson j = CobrancaHttp::json(r, kEfi);
  // An answer without a `data` object is replaced by an empty one, so the reads below find nothing
  // instead of failing on a missing key.
  const PJson dados = PagamentoJson::objeto(j, "data") ? j["data"] : PJson::object();
  CobrancaTransacaoModel t;
  t.empresaId = config.empresaId;
  t.contaReceberId = conta.id;
  t.clienteId = cliente.id;
  t.provedor = CobrancaProvedor::EFI_BANK;
  t.metodo = boleto ? CobrancaMetodo::BOLETO : CobrancaMetodo::LINK_PAGAMENTO;
  t.dataVencimento = conta.dataVencimento;
  t.rawResponseJson = r.texto();
  t.gatewayPaymentId = campo(dados, "charge_id").value_or(QString());
  t.valorCentavos = saldo;
  const std::optional<QString> pdf = PagamentoJson::objeto(dados, "pdf") ? campo(dados["pdf"], "charge") : std::nullopt;
  // The PDF and the web link stand in for each other: a boleto prefers the PDF and falls back to
  // the link, a payment link does the opposite. The barcode and typeable line belong to the boleto
  // alone.
  if (boleto) {
    t.boletoPdfUrl = pdf ? pdf : campo(dados, "link");
    t.boletoCodigoBarras = campo(dados, "barcode");
    t.boletoLinhaDigitavel = campo(dados, "line");
  } else {
    t.linkPagamentoUrl = campo(dados, "link") ? campo(dados, "link") : pdf;
  }
  return t;
}

CobrancaTransacaoModel EfiBankCobrancaService::gerarBoleto(const ClienteModel& cliente,
                                                           const CobrancaIntegracaoModel& config,
                                                           const ContaReceberModel& conta, const QString& referencia) {
  return umPasso(cliente, config, conta, true, referencia);
}

CobrancaTransacaoModel EfiBankCobrancaService::gerarLinkPagamento(const ClienteModel& cliente,
                                                                  const CobrancaIntegracaoModel& config,
                                                                  const ContaReceberModel& conta,
                                                                  const QString& referencia) {
  return umPasso(cliente, config, conta, false, referencia);
}

// Tells whether a creation whose outcome is unknown did reach the gateway. None means a new charge
// may be sent, so it is returned only on an answer that shows no usable charge; other answers are
// reported as errors.
std::optional<CobrancaTransacaoModel> EfiBankCobrancaService::buscarPorReferencia(const ClienteModel& cliente,
                                                                                  const CobrancaIntegracaoModel& config,
                                                                                  const ContaReceberModel& conta,
                                                                                  CobrancaMetodo metodo,
                                                                                  const QString& referencia) {
  CobrancaHttp::referenciaExigida(referencia, kEfi);
  const QString tk = token(config);
  const QString doc = efiDocumento(cliente);
  const qint64 saldo = conta.saldoCentavos();
  if (metodo == CobrancaMetodo::PIX) {
    // the txid is the reference's: the charge is read at its own address
    const QString txid = gerarTxid(referencia);
    const auto r = CobrancaHttp::enviar(ctx_, kEfi, "GET", pix(config) + QStringLiteral("/v2/cob/") + txid,
                                        efiPortador(tk, false), std::nullopt, kPrazo);
    // 404 is the gateway's own statement that no charge has this txid. Any other failure says
    // nothing about it and must not be read as none.
    if (r.status == 404) return std::nullopt;
    if (r.status != 200)
      CobrancaHttp::recusar(QStringLiteral("O Efí Bank não respondeu à consulta da cobrança enviada antes"), " (", r);
    const PJson j = CobrancaHttp::json(r, kEfi);
    const PJson* devedor = PagamentoJson::objeto(j, "devedor");
    const std::optional<QString> docLido =
        devedor ? PagamentoJson::primeiro(*devedor, {"cpf", "cnpj"}) : std::optional<QString>();
    const PJson* valor = PagamentoJson::objeto(j, "valor");
    // The txid, the amount in centavos and the payer's document are checked together. The amount
    // and document may be missing from the answer, so they go as optionals; an entry that
    // `daCriacao` turns down counts as not found.
    if (!CobrancaHttp::daCriacao(j, "txid", txid, valor ? CobrancaHttp::centavosDe(*valor, "original") : std::nullopt,
                                 saldo, docLido, doc))
      return std::nullopt;
    const QString st = campo(j, "status").value_or(QString()).toUpper();
    // A withdrawn charge can no longer be paid, so it counts as none. The prefix covers both
    // removal by the receiver and removal by the payment provider.
    if (st == QLatin1String("CANCELADA") || st.startsWith(QLatin1String("REMOVIDA"))) return std::nullopt;
    CobrancaTransacaoModel t = efiPix(config, conta, cliente, txid, j, r.texto());
    if (st == QLatin1String("CONCLUIDA")) t.status = CobrancaStatus::PAGO;
    return t;
  }
  // boletos and links are listed by the custom id they were made with, over the days they could be
  const QString hoje = CobrancaHttp::data(ctx_.agora());
  // The period runs from 30 days ago to today, by the context's clock: on 31 March it begins on 1
  // March. Links are listed as billets too, because `umPasso` creates them that way.
  const QString url = api(config) + QStringLiteral("/charges?charge_type=billet&begin_date=") +
                      CobrancaHttp::data(ctx_.agora().addDays(-30)) + QStringLiteral("&end_date=") + hoje +
                      QStringLiteral("&custom_id=") + PagamentoHttp::segmento(referencia);
  const auto r = CobrancaHttp::enviar(ctx_, kEfi, "GET", url, efiPortador(tk, false), std::nullopt, kPrazo);
  if (r.status == 404) return std::nullopt;
  if (r.status != 200)
    CobrancaHttp::recusar(QStringLiteral("O Efí Bank não respondeu à consulta da cobrança enviada antes"), " (", r);
  const PJson j = CobrancaHttp::json(r, kEfi);
  // A 200 without the list is an error, not an empty result: taking it for none could lead to a
  // second charge. An empty list does mean none.
  const auto lista = j.find("data");
  if (lista == j.end() || !lista->is_array())
    throw AppException(
        QStringLiteral("Resposta inválida do Efí Bank à consulta da cobrança enviada antes: sem a lista."),
        QStringLiteral("RESPOSTA_INVALIDA"));
  for (const PJson& e : *lista) {
    // The listing gives the total in centavos. A missing or non-integer one stays nullopt, so that
    // it is not mistaken for zero.
    std::optional<qint64> total;
    if (const auto v = campo(e, "total")) {
      bool ok = false;
      const qint64 c = v->toLongLong(&ok);
      if (ok) total = c;
    }
    // The payer lies at payment, banking_billet, customer. Each level may be absent, and the null
    // pointer is carried down so that the later reads are skipped.
    const PJson* pagamento = PagamentoJson::objeto(e, "payment");
    const PJson* boleto = pagamento ? PagamentoJson::objeto(*pagamento, "banking_billet") : nullptr;
    const PJson* pagador = boleto ? PagamentoJson::objeto(*boleto, "customer") : nullptr;
    std::optional<QString> docLido = pagador ? PagamentoJson::campo(*pagador, "cpf") : std::nullopt;
    if (!docLido && pagador)
      if (const PJson* pj = PagamentoJson::objeto(*pagador, "juridical_person")) docLido = campo(*pj, "cnpj");
    // The filter in the address is not relied on alone: each entry is compared with the reference,
    // amount and document, and one that differs is passed over while the search goes on.
    if (!CobrancaHttp::daCriacao(e, "custom_id", referencia, total, saldo, docLido, doc)) continue;
    const QString st = campo(e, "status").value_or(QString()).toLower();
    // A canceled or expired entry is passed over, so a later one with the same reference can still
    // be found.
    if (st == QLatin1String("canceled") || st == QLatin1String("expired")) continue;
    CobrancaTransacaoModel t;
    t.empresaId = config.empresaId;
    t.contaReceberId = conta.id;
    t.clienteId = cliente.id;
    t.provedor = CobrancaProvedor::EFI_BANK;
    // The gateway holds both kinds as billets, so the method comes from what the caller asked for,
    // not from the entry.
    t.metodo = metodo == CobrancaMetodo::LINK_PAGAMENTO ? CobrancaMetodo::LINK_PAGAMENTO : CobrancaMetodo::BOLETO;
    t.dataVencimento = conta.dataVencimento;
    // Only this entry is stored as the answer, not the whole list it came in.
    t.rawResponseJson = PagamentoJson::codificarTexto(e);
    t.gatewayPaymentId = campo(e, "charge_id").value_or(QString());
    t.valorCentavos = total.value_or(saldo);
    if (st == QLatin1String("paid") || st == QLatin1String("settled")) t.status = CobrancaStatus::PAGO;
    const std::optional<QString> pdf =
        boleto && PagamentoJson::objeto(*boleto, "pdf") ? campo((*boleto)["pdf"], "charge") : std::nullopt;
    const std::optional<QString> link = boleto ? campo(*boleto, "link") : std::nullopt;
    if (t.metodo == CobrancaMetodo::BOLETO) {
      t.boletoPdfUrl = pdf ? pdf : link;
      if (boleto) {
        t.boletoCodigoBarras = campo(*boleto, "barcode");
        t.boletoLinhaDigitavel = campo(*boleto, "line");
      }
    } else {
      t.linkPagamentoUrl = link ? link : pdf;
    }
    // An entry without an id is not returned, as it could be neither queried nor cancelled
    // afterwards.
    if (t.gatewayPaymentId && !t.gatewayPaymentId->isEmpty()) return t;
  }
  return std::nullopt;
}

// Refreshes one charge through the API that holds it. The given charge is not altered: a copy
// carries the new status, payment date and raw answer.
CobrancaTransacaoModel EfiBankCobrancaService::consultarCobranca(const CobrancaIntegracaoModel& config,
                                                                 const CobrancaTransacaoModel& t) {
  const QString tk = token(config);
  const QString id = PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  if (t.metodo == CobrancaMetodo::PIX) {
    const auto r = CobrancaHttp::enviar(ctx_, kEfi, "GET", pix(config) + QStringLiteral("/v2/cob/") + id,
                                        efiPortador(tk, false), std::nullopt, kPrazo);
    // A status other than 200 tells nothing new, so the charge goes back as it was.
    if (r.status != 200) return t;
    const PJson j = CobrancaHttp::json(r, kEfi);
    const QString st = campo(j, "status").value_or(QString()).toUpper();
    CobrancaTransacaoModel::Alteracoes a{.rawResponseJson = r.texto()};
    // Starts from the present status, so a gateway status with no branch below, such as ATIVA,
    // changes nothing.
    CobrancaStatus novo = t.status;
    if (st == QLatin1String("CONCLUIDA")) {
      novo = CobrancaStatus::PAGO;
      QDateTime quando;
      const auto it = j.find("pix");
      if (it != j.end() && it->is_array() && !it->empty())
        quando = DateFormatter::parseIsoStringOrNull(campo((*it)[0], "horario").value_or(QString()));
      // The payment time is that of the first entry in the `pix` list; when it is missing or
      // unreadable, the moment of this query is used.
      a.dataPagamento = quando.isValid() ? quando : ctx_.agora().toLocalTime();
    } else if (st == QLatin1String("CANCELADA") || st == QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR")) {
      novo = CobrancaStatus::CANCELADO;
    }
    std::optional<qint64> valor;
    if (const PJson* v = PagamentoJson::objeto(j, "valor")) valor = CobrancaHttp::centavosDe(*v, "original");
    // The txid and amount the gateway reported go along with the stored charge and its updated
    // copy, so the result can be checked against what was charged before it is returned.
    return CobrancaHttp::conferirPago(t, t.copyWith(novo, a), kEfi, campo(j, "txid"), valor);
  }
  const auto r = CobrancaHttp::enviar(ctx_, kEfi, "GET", api(config) + QStringLiteral("/charge/") + id,
                                      efiPortador(tk, false), std::nullopt, kPrazo);
  if (r.status != 200) return t;
  const PJson j = CobrancaHttp::json(r, kEfi);
  const QString st =
      PagamentoJson::objeto(j, "data") ? campo(j["data"], "status").value_or(QString()).toLower() : QString();
  CobrancaTransacaoModel::Alteracoes a{.rawResponseJson = r.texto()};
  CobrancaStatus novo = t.status;
  if (st == QLatin1String("paid") || st == QLatin1String("settled")) {
    novo = CobrancaStatus::PAGO;
    // For boletos and links the payment date recorded is the moment of this query.
    a.dataPagamento = ctx_.agora().toLocalTime();
  } else if (st == QLatin1String("canceled")) {
    novo = CobrancaStatus::CANCELADO;
  }
  // the charge's total in centavos
  std::optional<qint64> valor;
  std::optional<QString> idLido;
  if (const PJson* d = PagamentoJson::objeto(j, "data")) {
    idLido = campo(*d, "charge_id");
    if (const auto v = campo(*d, "total")) {
      // A total that is not an integer is left unset, so `conferirPago` gets no amount rather than
      // a zero.
      bool ok = false;
      const qint64 c = v->toLongLong(&ok);
      if (ok) valor = c;
    }
  }
  return CobrancaHttp::conferirPago(t, t.copyWith(novo, a), kEfi, idLido, valor);
}

// True only on a 200. The charge model is not touched, so recording the cancellation is left to
// the caller.
bool EfiBankCobrancaService::cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& t) {
  const QString tk = token(config);
  const QString id = PagamentoHttp::segmento(t.gatewayPaymentId.value_or(QString()));
  if (t.metodo == CobrancaMetodo::PIX) {
    // an immediate charge is withdrawn at the PIX API, where it lives
    PJson corpo = {{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}};
    return CobrancaHttp::enviar(ctx_, kEfi, "PATCH", pix(config) + QStringLiteral("/v2/cob/") + id,
                                efiPortador(tk, true), corpo, kPrazo)
               .status == 200;
  }
  return CobrancaHttp::enviar(ctx_, kEfi, "PUT",
                              api(config) + QStringLiteral("/charge/") + id + QStringLiteral("/cancel"),
                              efiPortador(tk, false), std::nullopt, kPrazo)
             .status == 200;
}

// Makes a plan and then subscribes the customer to it; the second request needs the id the first
// one returns. The period and the document are checked before either, so those errors leave no
// plan behind.
CobrancaContratoRecorrenteModel EfiBankCobrancaService::criarAssinaturaRecorrente(
    const ClienteModel& cliente, const CobrancaIntegracaoModel& config, const CobrancaContratoRecorrenteModel& c) {
  const auto meses = efiMesesDoPeriodo(c.periodicidade);
  if (!meses)
    throw AppException(QStringLiteral("O Efí Bank não cobra assinaturas com periodicidade %1: escolha um período "
                                      "mensal ou maior.")
                           .arg(CobrancaNomes::nome(c.periodicidade).toLower()),
                       QStringLiteral("PERIODO_NAO_SUPORTADO"));
  const QString doc = efiDocumentoExigido(cliente);
  const QString tk = token(config);
  PJson plano = PJson::object();
  plano["name"] = s(c.titulo);
  // Months between billings: a BIMESTRAL contract sends 2.
  plano["interval"] = *meses;
  // Sent as an explicit null: the plan sets no number of repetitions.
  plano["repeats"] = nullptr;
  const auto r = CobrancaHttp::enviar(ctx_, kEfi, "POST", api(config) + QStringLiteral("/plan"), efiPortador(tk, true),
                                      plano, kPrazo);
  if (r.status != 200 && r.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao criar plano recorrente Efí"), " (", r);
  const PJson pj = CobrancaHttp::json(r, kEfi);
  const QString planoId =
      PagamentoJson::objeto(pj, "data") ? campo(pj["data"], "plan_id").value_or(QString()) : QString();
  // The subscription's address is built from this id, so without it there is nothing to subscribe
  // to.
  if (planoId.isEmpty()) throw AppException(QStringLiteral("O Efí Bank não informou o código do plano criado."));
  // the plan alone bills nobody: the customer is subscribed to it
  PJson pagador = PJson::object();
  pagador["name"] = s(cliente.nome);
  if (doc.size() == 11)
    pagador["cpf"] = s(doc);
  else
    pagador["juridical_person"] = {{"corporate_name", s(cliente.nome)}, {"cnpj", s(doc)}};
  if (const QString email = cliente.email.value_or(QString()).trimmed(); email.contains(QLatin1Char('@')))
    pagador["email"] = s(email);
  const QString fone =
      DocumentNormalizer::normalizeDigits(cliente.telefone.value_or(cliente.celular.value_or(QString())));
  if (!fone.isEmpty()) pagador["phone_number"] = s(fone);
  PJson assinatura = PJson::object();
  // The contract's amount in centavos, as one item of quantity 1, is what each billing charges.
  assinatura["items"] = PJson::array({{{"name", s(c.titulo)}, {"value", c.valorCentavos}, {"amount", 1}}});
  // the contract's id, stored before the request: what a person finds it by on the panel
  assinatura["metadata"] = {{"custom_id", s(CobrancaHttp::referenciaExigida(c.id, kEfi))}};
  // The first billet falls due on the contract's next due date.
  assinatura["payment"] = {
      {"banking_billet", {{"expire_at", s(CobrancaHttp::data(c.proximoVencimento))}, {"customer", pagador}}}};
  const auto a = CobrancaHttp::enviar(ctx_, kEfi, "POST",
                                      api(config) + QStringLiteral("/plan/") + PagamentoHttp::segmento(planoId) +
                                          QStringLiteral("/subscription/one-step"),
                                      efiPortador(tk, true), assinatura, kPrazo);
  if (a.status != 200 && a.status != 201)
    CobrancaHttp::recusar(QStringLiteral("Falha ao assinar o plano recorrente Efí"), " (", a);
  const PJson aj = CobrancaHttp::json(a, kEfi);
  const QString sub =
      PagamentoJson::objeto(aj, "data") ? campo(aj["data"], "subscription_id").value_or(QString()) : QString();
  // Returns a copy marked ATIVO with the gateway's id, which `cancelarAssinaturaRecorrente` needs
  // later.
  return c.copyWith({.gatewaySubscriptionId = sub, .status = ContratoRecorrenteStatus::ATIVO});
}

// There is no return statement: the function depends on `semConsulta` leaving by an exception,
// which is how the interface asks for a gateway that cannot be queried to be reported.
std::optional<CobrancaContratoRecorrenteModel> EfiBankCobrancaService::buscarAssinaturaPorReferencia(
    const ClienteModel&, const CobrancaIntegracaoModel&, const CobrancaContratoRecorrenteModel&) {
  // a plan and its subscription list no reference to find them by: in doubt for a person to check
  CobrancaHttp::semConsulta(kEfi, QStringLiteral("assinaturas"));
}

bool EfiBankCobrancaService::cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                                          const CobrancaContratoRecorrenteModel& c) {
  // Without the gateway's id there is no address to call, so the answer is false before a token is
  // requested.
  if (!c.gatewaySubscriptionId || c.gatewaySubscriptionId->isEmpty()) return false;
  const QString tk = token(config);
  return CobrancaHttp::enviar(ctx_, kEfi, "PUT",
                              api(config) + QStringLiteral("/subscription/") +
                                  PagamentoHttp::segmento(*c.gatewaySubscriptionId) + QStringLiteral("/cancel"),
                              efiPortador(tk, false), std::nullopt, kPrazo)
             .status == 200;
}

bool EfiBankCobrancaService::testarConexao(const CobrancaIntegracaoModel& config) {
  try {
    // Getting a token is the whole test; no charge or plan is touched. Missing credentials, a
    // refused login and a transport failure all arrive as exceptions, which are logged and turned
    // into false to keep the interface's promise not to throw.
    return !token(config).isEmpty();
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("Erro testarConexao Efí Bank: ") + QString::fromUtf8(e.what()));
    return false;
  }
}
