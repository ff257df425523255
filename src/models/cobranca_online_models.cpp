/*
 * Holds the data side of online charging: gateway settings, single charges, recurring contracts
 * and links between a customer and a gateway's customer, each turned into a table row and, except
 * the links, read back from one. Enum columns pass through CobrancaNomes, where nome gives the
 * stored text and the reading functions recognise it by fragments. The anonymous cob helpers
 * decide what missing or unreadable values become. The charge model also classifies paid charges,
 * as underpaid from the amounts and as paid beyond the debt from the opening words of
 * mensagemErro, and words the messages for both.
 */
#include "models/cobranca_online_models.h"

#include <algorithm>
#include <initializer_list>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace CobrancaNomes {

// Gives the text stored in the provider column. The switch has no default, so a compiler with
// switch warnings can report an enumerator added without a name; the return after it only serves
// values outside the enumerators. Each text must stay readable by provedorDe, or a saved row comes
// back as another provider.
QString nome(CobrancaProvedor v) {
  switch (v) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("ASAAS");
    case CobrancaProvedor::MERCADO_PAGO:
      return QStringLiteral("MERCADO_PAGO");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("EFI_BANK");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("PAGARME");
    case CobrancaProvedor::OUTROS:
      return QStringLiteral("OUTROS");
  }
  return QStringLiteral("OUTROS");
}

QString nome(CobrancaMetodo v) {
  switch (v) {
    case CobrancaMetodo::BOLETO:
      return QStringLiteral("BOLETO");
    case CobrancaMetodo::PIX:
      return QStringLiteral("PIX");
    case CobrancaMetodo::CARTAO_CREDITO:
      return QStringLiteral("CARTAO_CREDITO");
    case CobrancaMetodo::LINK_PAGAMENTO:
      return QStringLiteral("LINK_PAGAMENTO");
    case CobrancaMetodo::CARNE:
      return QStringLiteral("CARNE");
  }
  return QStringLiteral("BOLETO");
}

// PENDENTE has no rule in statusDe and comes back through its default; the other five names each
// match their own rule.
QString nome(CobrancaStatus v) {
  switch (v) {
    case CobrancaStatus::PENDENTE:
      return QStringLiteral("PENDENTE");
    case CobrancaStatus::PAGO:
      return QStringLiteral("PAGO");
    case CobrancaStatus::VENCIDO:
      return QStringLiteral("VENCIDO");
    case CobrancaStatus::CANCELADO:
      return QStringLiteral("CANCELADO");
    case CobrancaStatus::ESTORNADO:
      return QStringLiteral("ESTORNADO");
    case CobrancaStatus::FALHA:
      return QStringLiteral("FALHA");
  }
  return QStringLiteral("PENDENTE");
}

QString nome(RecorrenciaPeriodicidade v) {
  switch (v) {
    case RecorrenciaPeriodicidade::SEMANAL:
      return QStringLiteral("SEMANAL");
    case RecorrenciaPeriodicidade::QUINZENAL:
      return QStringLiteral("QUINZENAL");
    case RecorrenciaPeriodicidade::MENSAL:
      return QStringLiteral("MENSAL");
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return QStringLiteral("BIMESTRAL");
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return QStringLiteral("TRIMESTRAL");
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return QStringLiteral("SEMESTRAL");
    case RecorrenciaPeriodicidade::ANUAL:
      return QStringLiteral("ANUAL");
  }
  return QStringLiteral("MENSAL");
}

// A new status needs a name here and a rule in statusContratoDe; without the rule its saved text
// would read back as ATIVO.
QString nome(ContratoRecorrenteStatus v) {
  switch (v) {
    case ContratoRecorrenteStatus::ATIVO:
      return QStringLiteral("ATIVO");
    case ContratoRecorrenteStatus::SUSPENSO:
      return QStringLiteral("SUSPENSO");
    case ContratoRecorrenteStatus::CANCELADO:
      return QStringLiteral("CANCELADO");
    case ContratoRecorrenteStatus::CONCLUIDO:
      return QStringLiteral("CONCLUIDO");
    case ContratoRecorrenteStatus::EMITINDO:
      return QStringLiteral("EMITINDO");
    case ContratoRecorrenteStatus::EM_DUVIDA:
      return QStringLiteral("EM_DUVIDA");
  }
  return QStringLiteral("ATIVO");
}

namespace {

// One reading rule: any fragment in trechos selects valor. An initializer_list only points at its
// elements, so the rules live just for the call they are written in and must not be stored.
template <typename E>
struct CobRegra {
  std::initializer_list<const char*> trechos;
  E valor;
};

// Turns free text into an enum by the first rule with a fragment found anywhere in the
// upper-cased, trimmed text, so rule order decides when several match. An absent text gives
// semTexto; a text with no match, the empty one included, gives semAcerto. Fragments must be upper
// case, since only the input is converted.
template <typename E>
E cobLerPorTrechos(const std::optional<QString>& texto, std::initializer_list<CobRegra<E>> regras, E semTexto,
                   E semAcerto) {
  if (!texto) return semTexto;
  const QString t = texto->toUpper().trimmed();
  for (const auto& r : regras)
    for (const char* trecho : r.trechos)
      if (t.contains(QLatin1String(trecho))) return r.valor;
  return semAcerto;
}

}  // namespace

// A missing provider means ASAAS, but an unknown one means OUTROS: "mercado pago" gives
// MERCADO_PAGO and "banco x" gives OUTROS. The stored name OUTROS also ends there, having no rule.
CobrancaProvedor provedorDe(const std::optional<QString>& texto) {
  using P = CobrancaProvedor;
  return cobLerPorTrechos<P>(texto,
                             {{{"ASAAS"}, P::ASAAS},
                              {{"MERCADO", "MP"}, P::MERCADO_PAGO},
                              {{"EFI", "GERENCIANET"}, P::EFI_BANK},
                              {{"PAGARME", "PAGAR_ME"}, P::PAGARME}},
                             P::ASAAS, P::OUTROS);
}

// Both a missing and an unknown method become BOLETO. English wording such as "credit_card" is
// caught by the fragment CREDIT.
CobrancaMetodo metodoDe(const std::optional<QString>& texto) {
  using M = CobrancaMetodo;
  return cobLerPorTrechos<M>(texto,
                             {{{"BOLETO"}, M::BOLETO},
                              {{"PIX"}, M::PIX},
                              {{"CARTAO", "CREDIT"}, M::CARTAO_CREDITO},
                              {{"LINK"}, M::LINK_PAGAMENTO},
                              {{"CARNE"}, M::CARNE}},
                             M::BOLETO, M::BOLETO);
}

// Accepts the Portuguese names given by nome as well as English words: "RECEIVED_IN_CASH" becomes
// PAGO and "REFUNDED" becomes ESTORNADO. A text that matches no rule is PENDENTE.
CobrancaStatus statusDe(const std::optional<QString>& texto) {
  using S = CobrancaStatus;
  return cobLerPorTrechos<S>(texto,
                             {{{"PAGO", "RECEIVED", "CONFIRMED"}, S::PAGO},
                              {{"CANCEL", "DELETED"}, S::CANCELADO},
                              {{"ESTORN", "REFUND"}, S::ESTORNADO},
                              {{"VENCID", "OVERDUE"}, S::VENCIDO},
                              {{"FALHA", "FAILED", "ERROR"}, S::FALHA}},
                             S::PENDENTE, S::PENDENTE);
}

// The names do not contain one another: TRIMESTRAL and BIMESTRAL end in MESTRAL but lack
// SEMESTRAL, and SEMANAL lacks ANUAL, so rule order does not matter for them. MENSAL has no rule
// and comes from the default.
RecorrenciaPeriodicidade periodicidadeDe(const std::optional<QString>& texto) {
  using R = RecorrenciaPeriodicidade;
  return cobLerPorTrechos<R>(texto,
                             {{{"SEMANAL"}, R::SEMANAL},
                              {{"QUINZENAL"}, R::QUINZENAL},
                              {{"BIMESTRAL"}, R::BIMESTRAL},
                              {{"TRIMESTRAL"}, R::TRIMESTRAL},
                              {{"SEMESTRAL"}, R::SEMESTRAL},
                              {{"ANUAL"}, R::ANUAL}},
                             R::MENSAL, R::MENSAL);
}

ContratoRecorrenteStatus statusContratoDe(const std::optional<QString>& texto) {
  using C = ContratoRecorrenteStatus;
  return cobLerPorTrechos<C>(texto,
                             {{{"SUSPENSO"}, C::SUSPENSO},
                              {{"CANCELADO"}, C::CANCELADO},
                              {{"CONCLUIDO"}, C::CONCLUIDO},
                              {{"EMITINDO"}, C::EMITINDO},
                              {{"EM_DUVIDA"}, C::EM_DUVIDA}},
                             C::ATIVO, C::ATIVO);
}

// Built once on the first call and shared afterwards, so the reference stays valid while the
// program runs. A provider added to the enum has to be added here by hand.
const QList<CobrancaProvedor>& provedores() {
  static const QList<CobrancaProvedor> t{CobrancaProvedor::ASAAS, CobrancaProvedor::MERCADO_PAGO,
                                         CobrancaProvedor::EFI_BANK, CobrancaProvedor::PAGARME,
                                         CobrancaProvedor::OUTROS};
  return t;
}

const QList<RecorrenciaPeriodicidade>& periodicidades() {
  static const QList<RecorrenciaPeriodicidade> t{
      RecorrenciaPeriodicidade::SEMANAL,   RecorrenciaPeriodicidade::QUINZENAL,  RecorrenciaPeriodicidade::MENSAL,
      RecorrenciaPeriodicidade::BIMESTRAL, RecorrenciaPeriodicidade::TRIMESTRAL, RecorrenciaPeriodicidade::SEMESTRAL,
      RecorrenciaPeriodicidade::ANUAL};
  return t;
}

}  // namespace CobrancaNomes

namespace {

QString cobTextoOuVazio(const QVariantMap& r, const char* c) {
  return LeituraLinha::texto(LeituraLinha::valor(r, c)).value_or(QString());
}
std::optional<QString> cobTextoOpc(const QVariantMap& r, const char* c) {
  return LeituraLinha::texto(LeituraLinha::valor(r, c));
}

qint64 cobInteiroOu(const QVariantMap& r, const char* c, qint64 padrao, const char* registro) {
  return LeituraLinha::inteiro(LeituraLinha::valor(r, c), c, registro).value_or(padrao);
}

// Absent: now. Present and not ISO-8601: the read fails.
QDateTime cobDataObrigatoria(const QVariantMap& r, const char* c, const char* registro) {
  const QVariant v = LeituraLinha::valor(r, c);
  if (!LeituraLinha::presente(v)) return QDateTime::currentDateTime();
  // The presence test above is what allows this dereference, as dataHora returns an optional.
  return *LeituraLinha::dataHora(v, c, registro);
}

// Lenient counterpart of cobDataObrigatoria: an unreadable text is treated as no date, so a bad
// data_pagamento does not stop the charge from loading.
std::optional<QDateTime> cobDataOpcional(const QVariantMap& r, const char* c) {
  const QVariant v = LeituraLinha::valor(r, c);
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Absent is false. Otherwise true needs a boolean true, a number whose text is 1, or the text "1"
// or "true" in any letter case; 2 and "sim" are false.
bool cobFlag(const QVariantMap& r, const char* c) {
  const QVariant v = LeituraLinha::valor(r, c);
  if (!LeituraLinha::presente(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  const QString t = v.toString().trimmed().toLower();
  return t == QLatin1String("1") || t == QLatin1String("true");
}

QString cobIso(const QDateTime& d) { return DateFormatter::toIsoString(d); }
QVariant cobIsoOpc(const std::optional<QDateTime>& d) { return LeituraLinha::ouNulo(d); }
// A model without a valid update time gets the current one at writing, so the column is given a
// date in either case.
QString cobAtualizadoOuAgora(const std::optional<QDateTime>& d) {
  return cobIso(d && d->isValid() ? *d : QDateTime::currentDateTime());
}

}  // namespace

// --- CobrancaIntegracaoModel ---

CobrancaIntegracaoModel CobrancaIntegracaoModel::criar(const Campos& c) {
  // Campos carries two names for several settings, and the first one present wins: apiKey before
  // accessToken, walletId before chavePix, provedorPadraoPix before padraoPix.
  CobrancaIntegracaoModel m;
  m.id = c.id && !c.id->isEmpty() ? *c.id : UuidUtil::v7();
  m.empresaId = c.empresaId;
  m.provedor = c.provedor;
  m.ativo = c.ativo;
  // The sandbox flag outranks ambiente: with isSandbox set, even a given "PRODUCAO" is stored as
  // "SANDBOX".
  m.ambiente = c.isSandbox ? QStringLiteral("SANDBOX") : c.ambiente.value_or(QStringLiteral("PRODUCAO"));
  m.apiKey = c.apiKey ? c.apiKey : c.accessToken;
  m.walletId = c.walletId ? c.walletId : c.chavePix;
  m.clientId = c.clientId;
  m.clientSecret = c.clientSecret;
  m.certificadoPath = c.certificadoPath;
  m.webhookToken = c.webhookToken;
  // Presence decides, not the value: an explicit false in provedorPadraoBoleto beats a true in
  // padraoBoleto, and both missing give false.
  m.provedorPadraoBoleto = c.provedorPadraoBoleto.value_or(c.padraoBoleto.value_or(false));
  m.provedorPadraoPix = c.provedorPadraoPix.value_or(c.padraoPix.value_or(false));
  m.provedorPadraoCartao = c.provedorPadraoCartao.value_or(c.padraoCartao.value_or(false));
  m.provedorPadraoLink = c.provedorPadraoLink.value_or(c.padraoLink.value_or(false));
  m.provedorPadraoRecorrencia = c.provedorPadraoRecorrencia;
  m.configuracoesExtrasJson = c.configuracoesExtrasJson;
  m.criadoEm = c.criadoEm.value_or(QDateTime::currentDateTime());
  m.atualizadoEm = c.atualizadoEm;
  return m;
}

// Unlike criar, this makes up no id, so a row without one gives an empty id, and a missing ativo
// reads as inactive. A missing criado_em becomes now and an unreadable one fails the read, while
// an unreadable atualizado_em is dropped.
CobrancaIntegracaoModel CobrancaIntegracaoModel::fromMap(const QVariantMap& r) {
  static constexpr const char* kReg = "gateway de cobrança";
  CobrancaIntegracaoModel m;
  m.id = cobTextoOuVazio(r, "id");
  m.empresaId = cobTextoOuVazio(r, "empresa_id");
  m.provedor = CobrancaNomes::provedorDe(cobTextoOpc(r, "provedor"));
  m.ativo = cobFlag(r, "ativo");
  m.ambiente = cobTextoOpc(r, "ambiente").value_or(QStringLiteral("PRODUCAO"));
  m.apiKey = cobTextoOpc(r, "api_key");
  m.walletId = cobTextoOpc(r, "wallet_id");
  m.clientId = cobTextoOpc(r, "client_id");
  m.clientSecret = cobTextoOpc(r, "client_secret");
  m.certificadoPath = cobTextoOpc(r, "certificado_path");
  m.webhookToken = cobTextoOpc(r, "webhook_token");
  m.provedorPadraoBoleto = cobFlag(r, "provedor_padrao_boleto");
  m.provedorPadraoPix = cobFlag(r, "provedor_padrao_pix");
  m.provedorPadraoCartao = cobFlag(r, "provedor_padrao_cartao");
  m.provedorPadraoLink = cobFlag(r, "provedor_padrao_link");
  m.provedorPadraoRecorrencia = cobFlag(r, "provedor_padrao_recorrencia");
  m.configuracoesExtrasJson = cobTextoOpc(r, "configuracoes_extras_json");
  m.criadoEm = cobDataObrigatoria(r, "criado_em", kReg);
  m.atualizadoEm = cobDataOpcional(r, "atualizado_em");
  return m;
}

QVariantMap CobrancaIntegracaoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("provedor"), CobrancaNomes::nome(provedor)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("api_key"), LeituraLinha::aparado(apiKey)},
          {QStringLiteral("wallet_id"), LeituraLinha::aparado(walletId)},
          {QStringLiteral("client_id"), LeituraLinha::aparado(clientId)},
          {QStringLiteral("client_secret"), LeituraLinha::aparado(clientSecret)},
          {QStringLiteral("certificado_path"), LeituraLinha::aparado(certificadoPath)},
          {QStringLiteral("webhook_token"), LeituraLinha::aparado(webhookToken)},
          {QStringLiteral("provedor_padrao_boleto"), provedorPadraoBoleto ? 1 : 0},
          {QStringLiteral("provedor_padrao_pix"), provedorPadraoPix ? 1 : 0},
          {QStringLiteral("provedor_padrao_cartao"), provedorPadraoCartao ? 1 : 0},
          {QStringLiteral("provedor_padrao_link"), provedorPadraoLink ? 1 : 0},
          {QStringLiteral("provedor_padrao_recorrencia"), provedorPadraoRecorrencia ? 1 : 0},
          {QStringLiteral("configuracoes_extras_json"), LeituraLinha::ouNulo(configuracoesExtrasJson)},
          {QStringLiteral("criado_em"), cobIso(criadoEm)},
          {QStringLiteral("atualizado_em"), cobAtualizadoOuAgora(atualizadoEm)}};
}

// The copy gets a new update time even when ativoNovo is absent and nothing else changes.
CobrancaIntegracaoModel CobrancaIntegracaoModel::copyWith(std::optional<bool> ativoNovo) const {
  CobrancaIntegracaoModel c = *this;
  if (ativoNovo) c.ativo = *ativoNovo;
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

// --- CobrancaTransacaoModel ---

CobrancaTransacaoModel::CobrancaTransacaoModel()
    : id(UuidUtil::v7()),
      dataEmissao(QDateTime::currentDateTime()),
      dataVencimento(dataEmissao),
      criadoEm(dataEmissao) {}

// The default object starts with a generated UUID, but the id is overwritten from the row, so a
// row without an id ends with an empty one. The amounts and required dates pass kReg and their
// column name to the readers.
CobrancaTransacaoModel CobrancaTransacaoModel::fromMap(const QVariantMap& r) {
  static constexpr const char* kReg = "registro de cobrança";
  CobrancaTransacaoModel m;
  m.id = cobTextoOuVazio(r, "id");
  m.empresaId = cobTextoOuVazio(r, "empresa_id");
  m.contaReceberId = cobTextoOpc(r, "conta_receber_id");
  m.vendaId = cobTextoOpc(r, "venda_id");
  m.contratoRecorrenteId = cobTextoOpc(r, "contrato_recorrente_id");
  m.clienteId = cobTextoOuVazio(r, "cliente_id");
  m.provedor = CobrancaNomes::provedorDe(cobTextoOpc(r, "provedor"));
  m.metodo = CobrancaNomes::metodoDe(cobTextoOpc(r, "metodo"));
  m.status = CobrancaNomes::statusDe(cobTextoOpc(r, "status"));
  m.gatewayPaymentId = cobTextoOpc(r, "gateway_payment_id");
  m.gatewayInvoiceId = cobTextoOpc(r, "gateway_invoice_id");
  m.valorCentavos = cobInteiroOu(r, "valor_centavos", 0, kReg);
  // Kept optional, since an absent amount differs from zero: pagaAMenor is false when this is
  // absent but true for 0 on a paid charge with a positive value.
  m.valorPagoCentavos =
      LeituraLinha::inteiro(LeituraLinha::valor(r, "valor_pago_centavos"), "valor_pago_centavos", kReg);
  m.tarifaCentavos = cobInteiroOu(r, "tarifa_centavos", 0, kReg);
  m.valorLiquidoCentavos =
      LeituraLinha::inteiro(LeituraLinha::valor(r, "valor_liquido_centavos"), "valor_liquido_centavos", kReg);
  m.dataEmissao = cobDataObrigatoria(r, "data_emissao", kReg);
  m.dataVencimento = cobDataObrigatoria(r, "data_vencimento", kReg);
  m.dataPagamento = cobDataOpcional(r, "data_pagamento");
  m.dataCredito = cobDataOpcional(r, "data_credito");
  m.boletoUrl = cobTextoOpc(r, "boleto_url");
  m.boletoPdfUrl = cobTextoOpc(r, "boleto_pdf_url");
  m.boletoLinhaDigitavel = cobTextoOpc(r, "boleto_linha_digitavel");
  m.boletoCodigoBarras = cobTextoOpc(r, "boleto_codigo_barras");
  m.pixQrcode = cobTextoOpc(r, "pix_qrcode");
  m.pixCopiaCola = cobTextoOpc(r, "pix_copia_cola");
  m.pixExpiracao = cobTextoOpc(r, "pix_expiracao");
  m.linkPagamentoUrl = cobTextoOpc(r, "link_pagamento_url");
  m.checkoutUrl = cobTextoOpc(r, "checkout_url");
  // A charge without instalment data counts as 1 of 1.
  m.parcelaNumero = static_cast<int>(cobInteiroOu(r, "parcela_numero", 1, kReg));
  m.totalParcelas = static_cast<int>(cobInteiroOu(r, "total_parcelas", 1, kReg));
  m.carneId = cobTextoOpc(r, "carne_id");
  m.mensagemErro = cobTextoOpc(r, "mensagem_erro");
  m.rawResponseJson = cobTextoOpc(r, "raw_response_json");
  m.syncId = cobTextoOpc(r, "sync_id");
  m.version = static_cast<int>(cobInteiroOu(r, "version", 1, kReg));
  m.criadoEm = cobDataObrigatoria(r, "criado_em", kReg);
  m.atualizadoEm = cobDataOpcional(r, "atualizado_em");
  return m;
}

// Writes the same columns fromMap reads, so a field added to one has to be added to the other, or
// its value is lost between saving and loading.
QVariantMap CobrancaTransacaoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("conta_receber_id"), LeituraLinha::ouNulo(contaReceberId)},
          {QStringLiteral("venda_id"), LeituraLinha::ouNulo(vendaId)},
          {QStringLiteral("contrato_recorrente_id"), LeituraLinha::ouNulo(contratoRecorrenteId)},
          {QStringLiteral("cliente_id"), clienteId},
          {QStringLiteral("provedor"), CobrancaNomes::nome(provedor)},
          {QStringLiteral("metodo"), CobrancaNomes::nome(metodo)},
          {QStringLiteral("status"), CobrancaNomes::nome(status)},
          {QStringLiteral("gateway_payment_id"), LeituraLinha::ouNulo(gatewayPaymentId)},
          {QStringLiteral("gateway_invoice_id"), LeituraLinha::ouNulo(gatewayInvoiceId)},
          {QStringLiteral("valor_centavos"), valorCentavos},
          {QStringLiteral("valor_pago_centavos"), LeituraLinha::ouNulo(valorPagoCentavos)},
          {QStringLiteral("tarifa_centavos"), tarifaCentavos},
          {QStringLiteral("valor_liquido_centavos"), LeituraLinha::ouNulo(valorLiquidoCentavos)},
          {QStringLiteral("data_emissao"), cobIso(dataEmissao)},
          {QStringLiteral("data_vencimento"), cobIso(dataVencimento)},
          {QStringLiteral("data_pagamento"), cobIsoOpc(dataPagamento)},
          {QStringLiteral("data_credito"), cobIsoOpc(dataCredito)},
          {QStringLiteral("boleto_url"), LeituraLinha::ouNulo(boletoUrl)},
          {QStringLiteral("boleto_pdf_url"), LeituraLinha::ouNulo(boletoPdfUrl)},
          {QStringLiteral("boleto_linha_digitavel"), LeituraLinha::ouNulo(boletoLinhaDigitavel)},
          {QStringLiteral("boleto_codigo_barras"), LeituraLinha::ouNulo(boletoCodigoBarras)},
          {QStringLiteral("pix_qrcode"), LeituraLinha::ouNulo(pixQrcode)},
          {QStringLiteral("pix_copia_cola"), LeituraLinha::ouNulo(pixCopiaCola)},
          {QStringLiteral("pix_expiracao"), LeituraLinha::ouNulo(pixExpiracao)},
          {QStringLiteral("link_pagamento_url"), LeituraLinha::ouNulo(linkPagamentoUrl)},
          {QStringLiteral("checkout_url"), LeituraLinha::ouNulo(checkoutUrl)},
          {QStringLiteral("parcela_numero"), parcelaNumero},
          {QStringLiteral("total_parcelas"), totalParcelas},
          {QStringLiteral("carne_id"), LeituraLinha::ouNulo(carneId)},
          {QStringLiteral("mensagem_erro"), LeituraLinha::ouNulo(mensagemErro)},
          {QStringLiteral("raw_response_json"), LeituraLinha::ouNulo(rawResponseJson)},
          {QStringLiteral("sync_id"), LeituraLinha::ouNulo(syncId)},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), cobIso(criadoEm)},
          {QStringLiteral("atualizado_em"), cobAtualizadoOuAgora(atualizadoEm)}};
}

// Returns a copy with the new status and a new update time. An absent field in Alteracoes means
// keep the old value, so this call cannot clear one. mensagemErro is carried over, and with it the
// opening words that pagaComTituloBaixado and pagaAlemDoDevido look for.
CobrancaTransacaoModel CobrancaTransacaoModel::copyWith(CobrancaStatus novo, const Alteracoes& a) const {
  CobrancaTransacaoModel c = *this;
  c.status = novo;
  if (a.valorPagoCentavos) c.valorPagoCentavos = a.valorPagoCentavos;
  if (a.tarifaCentavos) c.tarifaCentavos = *a.tarifaCentavos;
  if (a.valorLiquidoCentavos) c.valorLiquidoCentavos = a.valorLiquidoCentavos;
  if (a.dataPagamento) c.dataPagamento = a.dataPagamento;
  if (a.dataCredito) c.dataCredito = a.dataCredito;
  if (a.rawResponseJson) c.rawResponseJson = a.rawResponseJson;
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

// --- CobrancaContratoRecorrenteModel ---

CobrancaContratoRecorrenteModel::CobrancaContratoRecorrenteModel()
    : id(UuidUtil::v7()),
      dataInicio(QDateTime::currentDateTime()),
      proximoVencimento(dataInicio),
      criadoEm(dataInicio) {}

// As with charges, the constructor's UUID gives way to the row's id, empty when missing. A row
// without dia_vencimento gets day 10, and one without proximo_vencimento gets the current moment.
CobrancaContratoRecorrenteModel CobrancaContratoRecorrenteModel::fromMap(const QVariantMap& r) {
  static constexpr const char* kReg = "contrato recorrente";
  CobrancaContratoRecorrenteModel m;
  m.id = cobTextoOuVazio(r, "id");
  m.empresaId = cobTextoOuVazio(r, "empresa_id");
  m.clienteId = cobTextoOuVazio(r, "cliente_id");
  // Read only: toMap leaves cliente_nome out, so a name changed here is not saved with the
  // contract.
  m.clienteNome = cobTextoOpc(r, "cliente_nome");
  m.titulo = cobTextoOuVazio(r, "titulo");
  m.descricao = cobTextoOpc(r, "descricao");
  m.provedor = CobrancaNomes::provedorDe(cobTextoOpc(r, "provedor"));
  // Stays text here, not a CobrancaMetodo, so an unknown method keeps its own wording; metodoDe
  // would turn it into BOLETO.
  m.metodo = cobTextoOpc(r, "metodo").value_or(QStringLiteral("BOLETO"));
  m.periodicidade = CobrancaNomes::periodicidadeDe(cobTextoOpc(r, "periodicidade"));
  m.valorCentavos = cobInteiroOu(r, "valor_centavos", 0, kReg);
  m.dataInicio = cobDataObrigatoria(r, "data_inicio", kReg);
  m.dataFim = cobDataOpcional(r, "data_fim");
  m.proximoVencimento = cobDataObrigatoria(r, "proximo_vencimento", kReg);
  m.diaVencimento = static_cast<int>(cobInteiroOu(r, "dia_vencimento", 10, kReg));
  m.status = CobrancaNomes::statusContratoDe(cobTextoOpc(r, "status"));
  m.gatewaySubscriptionId = cobTextoOpc(r, "gateway_subscription_id");
  m.tokenCartao = cobTextoOpc(r, "token_cartao");
  m.bandeiraCartao = cobTextoOpc(r, "bandeira_cartao");
  m.ultimosDigitosCartao = cobTextoOpc(r, "ultimos_digitos_cartao");
  m.autorizacaoPixId = cobTextoOpc(r, "autorizacao_pix_id");
  m.tentativasFalha = static_cast<int>(cobInteiroOu(r, "tentativas_falha", 0, kReg));
  m.motivoCancelamento = cobTextoOpc(r, "motivo_cancelamento");
  m.syncId = cobTextoOpc(r, "sync_id");
  m.version = static_cast<int>(cobInteiroOu(r, "version", 1, kReg));
  m.criadoEm = cobDataObrigatoria(r, "criado_em", kReg);
  m.atualizadoEm = cobDataOpcional(r, "atualizado_em");
  return m;
}

// proximoVencimento goes out as it stands and is not derived from the period or the due day, so
// code that advances a contract has to set it before saving.
QVariantMap CobrancaContratoRecorrenteModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("cliente_id"), clienteId},
          {QStringLiteral("titulo"), titulo},
          {QStringLiteral("descricao"), LeituraLinha::ouNulo(descricao)},
          {QStringLiteral("provedor"), CobrancaNomes::nome(provedor)},
          {QStringLiteral("metodo"), metodo},
          {QStringLiteral("periodicidade"), CobrancaNomes::nome(periodicidade)},
          {QStringLiteral("valor_centavos"), valorCentavos},
          {QStringLiteral("data_inicio"), cobIso(dataInicio)},
          {QStringLiteral("data_fim"), cobIsoOpc(dataFim)},
          {QStringLiteral("proximo_vencimento"), cobIso(proximoVencimento)},
          {QStringLiteral("dia_vencimento"), diaVencimento},
          {QStringLiteral("status"), CobrancaNomes::nome(status)},
          {QStringLiteral("gateway_subscription_id"), LeituraLinha::ouNulo(gatewaySubscriptionId)},
          {QStringLiteral("token_cartao"), LeituraLinha::ouNulo(tokenCartao)},
          {QStringLiteral("bandeira_cartao"), LeituraLinha::ouNulo(bandeiraCartao)},
          {QStringLiteral("ultimos_digitos_cartao"), LeituraLinha::ouNulo(ultimosDigitosCartao)},
          {QStringLiteral("autorizacao_pix_id"), LeituraLinha::ouNulo(autorizacaoPixId)},
          {QStringLiteral("tentativas_falha"), tentativasFalha},
          {QStringLiteral("motivo_cancelamento"), LeituraLinha::ouNulo(motivoCancelamento)},
          {QStringLiteral("sync_id"), LeituraLinha::ouNulo(syncId)},
          {QStringLiteral("version"), version},
          {QStringLiteral("criado_em"), cobIso(criadoEm)},
          {QStringLiteral("atualizado_em"), cobAtualizadoOuAgora(atualizadoEm)}};
}

// Applies only the changes that are present, so a description or subscription id cannot be cleared
// this way. atualizadoEm is carried over as it was, and a date already set there is the one toMap
// will write.
CobrancaContratoRecorrenteModel CobrancaContratoRecorrenteModel::copyWith(const Alteracoes& a) const {
  CobrancaContratoRecorrenteModel c = *this;
  if (a.descricao) c.descricao = a.descricao;
  if (a.gatewaySubscriptionId) c.gatewaySubscriptionId = a.gatewaySubscriptionId;
  if (a.provedor) c.provedor = *a.provedor;
  if (a.status) c.status = *a.status;
  return c;
}

// --- ClienteGatewayVinculoModel ---

ClienteGatewayVinculoModel::ClienteGatewayVinculoModel(QString ambiente_, QString clienteId_, QString empresaId_,
                                                       QString remoteCustomerId_, CobrancaProvedor provedor_)
    : id(UuidUtil::v7()),
      empresaId(std::move(empresaId_)),
      clienteId(std::move(clienteId_)),
      provedor(provedor_),
      remoteCustomerId(std::move(remoteCustomerId_)),
      ambiente(std::move(ambiente_)),
      criadoEm(QDateTime::currentDateTime()) {}

// No field supplies the update time: atualizado_em is the moment of the call, so two calls can
// give different rows for the same link.
QVariantMap ClienteGatewayVinculoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("cliente_id"), clienteId},
          {QStringLiteral("provedor"), CobrancaNomes::nome(provedor)},
          {QStringLiteral("remote_customer_id"), remoteCustomerId},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("criado_em"), cobIso(criadoEm)},
          {QStringLiteral("atualizado_em"), cobIso(QDateTime::currentDateTime())}};
}

namespace {
// These openings double as marks: the messages below begin with them, and the tests recognise a
// charge by finding them at the start of mensagemErro. Changing a text would leave messages
// already saved unrecognised.
const QString kCobPagaComTituloBaixado = QStringLiteral("A conta já estava baixada quando o ");
const QString kCobPagaAlemDoDevido = QStringLiteral("Pago além do devido: ");
}  // namespace

// Message for a charge paid when its title was already settled. arg runs on the joined text, which
// works because the prefix holds no placeholder and ends just before the provider name that %1
// supplies. The amount is what was paid, or the charge's value when no paid amount is known.
QString CobrancaTransacaoModel::mensagemPagaComTituloBaixado() const {
  return (kCobPagaComTituloBaixado +
          QStringLiteral("%1 recebeu %2 nesta cobrança (%3): o cliente pagou duas vezes. Não dê outra baixa; "
                         "devolva esse valor ao cliente pelo %1."))
      .arg(CobrancaNomes::nome(provedor), CurrencyFormatter::formatCentavos(valorPagoCentavos.value_or(valorCentavos)),
           gatewayPaymentId.value_or(id));
}

// Needs status PAGO as well as the opening words, so a charge later marked ESTORNADO no longer
// counts even with the message still in place.
bool CobrancaTransacaoModel::pagaComTituloBaixado() const {
  return status == CobrancaStatus::PAGO && mensagemErro && mensagemErro->startsWith(kCobPagaComTituloBaixado);
}

// Message for money received beyond the debt; a cancelled title owes nothing, so that form ignores
// devidoCentavos. The caller must already know that there is an excess, as the amounts are not
// compared here.
QString CobrancaTransacaoModel::mensagemPagaAlemDoDevido(bool tituloCancelado, qint64 devidoCentavos) const {
  const qint64 pago = valorPagoCentavos.value_or(valorCentavos);
  const QString gw = CobrancaNomes::nome(provedor);
  const QString cobranca = gatewayPaymentId.value_or(id);
  if (tituloCancelado)
    return kCobPagaAlemDoDevido + QStringLiteral(
                                      "o %1 recebeu %2 na cobrança %3 de uma conta cancelada, que nada "
                                      "devia. Não dê baixa; devolva esse valor ao cliente pelo %1.")
                                      .arg(gw, CurrencyFormatter::formatCentavos(pago), cobranca);
  // A negative debt counts as zero. With 15000 paid and 10000 due the excess is 5000; with -200
  // due it is 15000, not 15200.
  return kCobPagaAlemDoDevido +
         QStringLiteral(
             "o %1 recebeu %2 na cobrança %3, mas a conta devia só %4: %5 a mais. Não dê baixa pela "
             "cobrança; devolva o excedente ao cliente pelo %1.")
             .arg(gw, CurrencyFormatter::formatCentavos(pago), cobranca,
                  CurrencyFormatter::formatCentavos(std::max<qint64>(devidoCentavos, 0)),
                  CurrencyFormatter::formatCentavos(pago - std::max<qint64>(devidoCentavos, 0)));
}

// True only for a paid charge with a known amount below its value: 7500 received on 10000
// qualifies, while 10000, an absent amount or a negative one does not. Zero qualifies when the
// charge's value is above it.
bool CobrancaTransacaoModel::pagaAMenor() const {
  return status == CobrancaStatus::PAGO && valorPagoCentavos && *valorPagoCentavos >= 0 &&
         *valorPagoCentavos < valorCentavos;
}

// Gives 2500 for 7500 received on 10000, and 0 for any charge pagaAMenor rejects; that test also
// guards the dereference.
qint64 CobrancaTransacaoModel::faltaCentavos() const { return pagaAMenor() ? valorCentavos - *valorPagoCentavos : 0; }

// Meant for a charge that pagaAMenor accepts, as the shortfall is zero for others. A given gateway
// name replaces the provider's. The received amount and the shortfall each appear twice, through
// repeated %2 and %5.
QString CobrancaTransacaoModel::mensagemPagaAMenor(const QString& gateway) const {
  return QStringLiteral(
             "Paga a menor: o %1 recebeu %2 na cobrança %3 de %4, %5 a menos. Dê a baixa de %2 no título; os %5 "
             "restantes continuam em aberto e podem ser cobrados de novo.")
      .arg(gateway.isEmpty() ? CobrancaNomes::nome(provedor) : gateway,
           CurrencyFormatter::formatCentavos(valorPagoCentavos.value_or(0)), gatewayPaymentId.value_or(id),
           CurrencyFormatter::formatCentavos(valorCentavos), CurrencyFormatter::formatCentavos(faltaCentavos()));
}

// Explains why an act is refused until the underpaid amount has been settled on the title. An
// empty titulo selects the general wording. ato completes the sentence after "antes de", so it
// must be an infinitive phrase such as the one atoCobrarORestante returns.
QString CobrancaTransacaoModel::recusaPorPagaAMenor(const QString& ato, const QString& titulo) const {
  const QString recebido = CurrencyFormatter::formatCentavos(valorPagoCentavos.value_or(0));
  // The title is filled in by its own arg before the halves are joined, so a "%1" inside a title
  // is not taken for a placeholder of the second half.
  return (titulo.isEmpty() ? QStringLiteral("Esta conta foi paga")
                           : QStringLiteral("O título \"%1\" foi pago").arg(titulo)) +
         QStringLiteral(
             " a menor pela cobrança %1 via %2 (%3): %4 recebidos de %5. Dê a baixa de %4 no título antes "
             "de %6.")
             .arg(CobrancaNomes::nome(metodo), CobrancaNomes::nome(provedor), gatewayPaymentId.value_or(id), recebido,
                  CurrencyFormatter::formatCentavos(valorCentavos), ato);
}

QString CobrancaTransacaoModel::atoCobrarORestante() const {
  return QStringLiteral("emitir a cobrança dos %1 restantes").arg(CurrencyFormatter::formatCentavos(faltaCentavos()));
}

// The wider of the two tests: it also accepts whatever pagaComTituloBaixado accepts, so code that
// treats the two cases differently has to ask that one first.
bool CobrancaTransacaoModel::pagaAlemDoDevido() const {
  return pagaComTituloBaixado() ||
         (status == CobrancaStatus::PAGO && mensagemErro && mensagemErro->startsWith(kCobPagaAlemDoDevido));
}

QDate CobrancaRecorrente::primeiroVencimento(QDate hoje, int dia, RecorrenciaPeriodicidade periodicidade) {
  if (periodicidade == RecorrenciaPeriodicidade::SEMANAL || periodicidade == RecorrenciaPeriodicidade::QUINZENAL)
    return hoje.addDays(30);
  // A QDate built with a day its month lacks is invalid, so dia is first brought into the range
  // from kPrimeiroDia to kUltimoDia.
  const int d = std::clamp(dia, kPrimeiroDia, kUltimoDia);
  const QDate nesteMes(hoje.year(), hoje.month(), d);
  // The comparison is strict, so a due day equal to today moves on. On 10 March, if the limits
  // leave d unchanged, day 15 gives 15 March, while day 10 gives 10 April and day 5 gives 5 April.
  // addMonths carries December into January of the next year.
  return nesteMes > hoje ? nesteMes : nesteMes.addMonths(1);
}
