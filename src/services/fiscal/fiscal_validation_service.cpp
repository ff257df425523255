/*
 * Checks a fiscal document, with its issuer, settings and certificate, before XML is built from
 * it, and returns messages in Portuguese for the user. The walk follows a fixed sequence: header,
 * issuer, certificate, series, the branch of the model, text lengths, items with their totals, and
 * payments. A failed check adds its text to one shared list and the walk goes on, so several
 * problems come back together; the document is valid when that list ends empty. The helpers in the
 * unnamed namespace treat an absent optional as an empty text. Money is summed and compared in
 * whole centavos, so no rounding tolerance is needed.
 */
#include "services/fiscal/fiscal_validation_service.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"

namespace {

// Put around a reported value so that an empty or blank one can still be seen in the message.
const QChar kAspasValidacao = QLatin1Char('"');

// An absent value is normalized as an empty text, so callers can test the length without asking
// first whether the value exists.
QString digitosValidacao(const std::optional<QString>& t) {
  return DocumentNormalizer::normalizeDigits(t.value_or(QString()));
}
// Blank counts as absent. The test for absence must stay first, because the optional is
// dereferenced right after it.
bool vazioValidacao(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// Compares with ASCII '0' to '9', so digits of other scripts are refused. An empty text returns
// true; the caller checks the length before it asks.
bool apenasDigitosValidacao(const QString& t) {
  for (const QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A recipient's document in its canonical form is a CPF (11 digits) or a CNPJ (14 characters,
// letters allowed) whose check digits hold; nothing may have been cut off to reach that length.
// A wrong one is refused, never left out of the XML while the record and the DANFE keep it.
bool documentoDestinatarioValido(const QString& canonico, const QString& informado) {
  // Must come before the empty test: a text that has document characters but no canonical form is
  // then refused here, not taken for a missing document. With 15 characters given and 14 in the
  // canonical form, one was lost, and the check digits of the rest prove nothing.
  if (DocumentNormalizer::documentCharacters(informado).size() > canonico.size()) return false;
  // Reached only when the given text held no document characters, so this counts as no document
  // given. Whether one is required is for the caller to decide.
  if (canonico.isEmpty()) return true;
  if (canonico.size() == 14) return MaskUtils::validarCNPJ(canonico);
  // Eleven characters may include letters, so the digits are confirmed before the CPF check digits
  // are computed.
  return canonico.size() == 11 && apenasDigitosValidacao(canonico) && MaskUtils::validarCPF(canonico);
}

// The layout's limits, checked before a number is taken so that the schema never refuses a
// numbered document for them.
constexpr int kMaximoItens = 990;

// Adds a message when the trimmed text is longer than the limit; a text of exactly the limit
// passes, so with 60 the first length refused is 61. The last argument completes the sentence that
// tells the user where to shorten it.
void limiteTexto(QStringList& e, const QString& campo, const std::optional<QString>& valor, int maximo,
                 const QString& ondeCorrigir) {
  // An absent value has length 0 and can't exceed a limit; whether the field is required is
  // checked elsewhere.
  const qsizetype n = valor ? valor->trimmed().size() : 0;
  if (n > maximo)
    e << QStringLiteral("%1 tem %2 caracteres; o documento fiscal aceita no máximo %3. Encurte-o %4.")
             .arg(campo)
             .arg(n)
             .arg(maximo)
             .arg(ondeCorrigir);
}

// Words the refusal of a recipient's document. The label follows the canonical length: 14 gives
// CNPJ, another length gives CPF. For the NFC-e the text also offers to issue without a consumer,
// which is no choice for the NF-e, where the recipient must be identified.
QString erroDocumentoDestinatario(const QString& canonico, const QString& informado, bool nfce) {
  const QString rotulo = canonico.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
  const QString mostrado = MaskUtils::formatarCpfCnpj(canonico.isEmpty() ? informado : canonico);
  if (nfce)
    return QStringLiteral(
               "O %1 do consumidor (%2) é inválido: os dígitos verificadores não conferem. Corrija o "
               "documento informado na venda ou no cadastro do cliente, ou emita a NFC-e sem "
               "identificar o consumidor.")
        .arg(rotulo, mostrado);
  return QStringLiteral("O CPF ou CNPJ informado para o destinatário é inválido (%1).").arg(canonico);
}

}  // namespace

FiscalValidationService& FiscalValidationService::instance() {
  // Built on the first call, and C++ makes that initialization thread-safe. The object holds no
  // state, so sharing it between callers needs no lock.
  static FiscalValidationService servico;
  return servico;
}

// Doesn't stop at the first failure, so later checks must not assume that earlier ones passed:
// each guards its own optionals and lengths.
FiscalValidationResult FiscalValidationService::validarDocumento(
    const std::optional<EmpresaCertificadoDigitalModel>& certificado, const FiscalDocumentoModel& doc,
    const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config) const {
  QStringList e;

  if (doc.naturezaOperacao.trimmed().isEmpty())
    e << QStringLiteral("A Natureza da Operação é obrigatória e não foi selecionada.");
  if (doc.cfopPredominante.trimmed().size() != 4)
    e << QStringLiteral("O CFOP predominante da operação deve possuir exatamente 4 dígitos.");

  // The CNPJ may carry letters: its canonical form decides, never its digits alone.
  const QString cnpjEmitente = DocumentNormalizer::normalizeCpfCnpj(empresa.cnpj);
  // Two conditions: the canonical form has 14 characters, and nothing was dropped to reach them. A
  // CNPJ typed with one character too many would pass the first and fail the second.
  if (cnpjEmitente.size() != 14 || DocumentNormalizer::documentCharacters(empresa.cnpj).size() != cnpjEmitente.size())
    e << QStringLiteral("CNPJ da empresa emitente inválido ou não cadastrado (") + empresa.cnpj + QStringLiteral(").");
  if (empresa.razaoSocial.trimmed().isEmpty())
    e << QStringLiteral("Razão Social da empresa emitente não pode estar em branco.");
  // A registration without digits, such as "ISENTO", counts as missing for the issuer.
  if (digitosValidacao(empresa.inscricaoEstadual).isEmpty())
    e << QStringLiteral("Inscrição Estadual (IE) da empresa emitente não cadastrada.");
  if (empresa.uf.trimmed().isEmpty() || empresa.codigoUfIbge.trimmed().isEmpty())
    e << QStringLiteral("UF ou Código IBGE da UF da empresa emitente não definidos.");
  const QString municipio = digitosValidacao(empresa.codigoMunicipioIbge);
  // The first two digits of an IBGE municipality code are the code of its state: 3550308 belongs
  // to state 35. The prefix is compared only once the length is right, and not when the state code
  // is empty, which was reported above.
  if (municipio.size() != 7) {
    e << QStringLiteral("Código IBGE do município da empresa deve possuir 7 dígitos. Cadastrado: ") +
             empresa.codigoMunicipioIbge.value_or(QStringLiteral("não informado"));
  } else if (!empresa.codigoUfIbge.isEmpty() && !municipio.startsWith(empresa.codigoUfIbge)) {
    e << QStringLiteral("Código IBGE do município (") + municipio + QStringLiteral(") diverge da UF da empresa (") +
             empresa.uf + QStringLiteral(" - código ") + empresa.codigoUfIbge + QStringLiteral(").");
  }
  if (vazioValidacao(empresa.logradouro))
    e << QStringLiteral("Endereço (logradouro) da empresa emitente não preenchido.");
  if (vazioValidacao(empresa.bairro)) e << QStringLiteral("Bairro da empresa emitente não preenchido.");
  if (vazioValidacao(empresa.cidade)) e << QStringLiteral("Município/Cidade da empresa emitente não preenchido.");
  // Counts digits, so a CEP typed with its hyphen passes; the message shows the text as it was
  // registered.
  if (digitosValidacao(empresa.cep).size() != 8)
    e << QStringLiteral("CEP da empresa emitente deve possuir 8 dígitos numéricos. Cadastrado: ") + kAspasValidacao +
             empresa.cep.value_or(QStringLiteral("não informado")) + kAspasValidacao + QLatin1Char('.');

  if (!certificado) {
    e << QStringLiteral("Certificado digital não configurado para a empresa.");
  } else {
    // Expiry and the stored status are tested apart from each other, so one certificate can give
    // both messages.
    if (certificado->isExpirado())
      e << QStringLiteral("O Certificado Digital da empresa está EXPIRADO em ") + certificado->validadeFormatada() +
               QStringLiteral(". Emissão bloqueada.");
    if (certificado->status.trimmed().toUpper() == QLatin1String("INVALIDO"))
      e << QStringLiteral("O Certificado Digital da empresa está marcado como INVÁLIDO.");
    // one of another company would sign and be refused by the authority only later
    // (an empty text: read from the certificate, which carries none; none: not read)
    if (certificado->cnpjCertificado)
      if (const auto recusa = CertificadoDigitalService::recusaPorCnpj(certificado->cnpjCertificado, empresa.cnpj))
        e << *recusa;
  }

  bool serieOk = false;
  // A text that isn't a number, or is too long for 64 bits, clears the flag and is refused; it
  // can't wrap round into the accepted range.
  const qint64 serie = doc.serie.toLongLong(&serieOk);
  // Both ends are accepted: 1 and 889 pass, 0 and 890 don't.
  if (!serieOk || serie < 1 || serie > 889)
    e << QStringLiteral("Série fiscal ") + kAspasValidacao + doc.serie + kAspasValidacao +
             QStringLiteral(
                 " inválida. Para aplicativo do contribuinte (procEmi = 0), a SEFAZ exige série entre 1 e "
                 "889. Séries 890 a 999 são reservadas ao Fisco ou contingência SCAN e causam Rejeição 244.");

  // The two branches hold the checks that depend on the model. A document of another model skips
  // both and still goes through the checks before and after them.
  if (doc.modelo == QLatin1String("65")) {
    if (!config.emitirNfce)
      e << QStringLiteral("A emissão de NFC-e (modelo 65) está DESABILITADA na configuração da empresa.");
    // Both values are needed for the QR code. The XML builder passes an empty text for a missing
    // one and doesn't refuse it, so the absence is reported here.
    if (vazioValidacao(config.cscNfce) || vazioValidacao(config.cscIdToken))
      e << QStringLiteral(
          "Para emissão de NFC-e é obrigatório cadastrar o CSC (Código de Segurança do Contribuinte) "
          "e o ID Token.");
    const QString informado = doc.destinatarioCpfCnpj.value_or(QString()).trimmed();
    const QString documento = DocumentNormalizer::normalizeCpfCnpj(informado);
    // The consumer of an NFC-e may stay unidentified, so a blank document is no error; one that
    // was typed must be valid.
    if (!informado.isEmpty() && !documentoDestinatarioValido(documento, informado))
      e << erroDocumentoDestinatario(documento, informado, true);
  } else if (doc.modelo == QLatin1String("55")) {
    if (!config.emitirNfe)
      e << QStringLiteral("A emissão de NF-e (modelo 55) está DESABILITADA na configuração da empresa.");
    const QString informado = doc.destinatarioCpfCnpj.value_or(QString());
    const QString documento = DocumentNormalizer::normalizeCpfCnpj(informado);
    const QString cfop = doc.cfopPredominante;
    // Any one of these makes the recipient's whole data required. A CFOP that starts with 6 or 7,
    // an operation with another state or country, does so even with the fields empty: 6102 with
    // nothing filled in gives the messages below, 5102 with nothing filled in gives none of them.
    const bool identificado = !documento.isEmpty() || !vazioValidacao(doc.destinatarioNome) ||
                              !vazioValidacao(doc.destinatarioLogradouro) || cfop.startsWith(QLatin1Char('6')) ||
                              cfop.startsWith(QLatin1Char('7'));
    if (identificado) {
      if (!documentoDestinatarioValido(documento, informado))
        e << erroDocumentoDestinatario(documento, informado, false);
      if (vazioValidacao(doc.destinatarioNome))
        e << QStringLiteral("O nome ou razão social do destinatário é obrigatório quando há identificação na nota.");
      if (doc.destinatarioUf.value_or(QString()).trimmed().size() != 2)
        e << QStringLiteral("A UF do destinatário deve possuir 2 caracteres.");
      if (vazioValidacao(doc.destinatarioLogradouro))
        e << QStringLiteral("O logradouro do destinatário é obrigatório quando o endereço é informado.");
      if (vazioValidacao(doc.destinatarioNumero))
        e << QStringLiteral("O número do endereço do destinatário é obrigatório (informe ") + kAspasValidacao +
                 QStringLiteral("S/N") + kAspasValidacao + QStringLiteral(" caso não haja número).");
      if (vazioValidacao(doc.destinatarioBairro)) e << QStringLiteral("O bairro do destinatário é obrigatório.");
      // The builder throws for an NF-e whose recipient code hasn't 7 digits, so the problem is
      // shown here first, together with the others.
      if (digitosValidacao(doc.destinatarioCodigoMunicipio).size() != 7)
        e << QStringLiteral(
            "O código IBGE do município do destinatário é obrigatório e deve possuir exatamente 7 "
            "dígitos.");
      // Stricter than the builder, which leaves out a recipient CEP of another length and goes on.
      if (digitosValidacao(doc.destinatarioCep).size() != 8)
        e << QStringLiteral("O CEP do destinatário é obrigatório e deve possuir 8 dígitos.");
    }
    // a contributor is named by its registration: "ISENTO" or nothing is no registration
    if (doc.destinatarioIndicadorIe.value_or(QString()).trimmed() == QLatin1String("1") &&
        digitosValidacao(doc.destinatarioIe).isEmpty())
      e << QStringLiteral(
          "O destinatário está cadastrado como \"1 — Contribuinte ICMS\", mas sem Inscrição Estadual em números "
          "(\"ISENTO\" não é uma inscrição). Corrija o cadastro do cliente: informe a Inscrição Estadual, ou escolha "
          "\"2 — Contribuinte isento\" se ele é isento de inscrição.");
  }

  // These limits matter because the builder writes the issuer's texts whole, without cutting them
  // as it does the carrier's. A long one therefore has to be shortened in the registration.
  const QString cadastroEmpresa = QStringLiteral("em Configurações › Empresa");
  limiteTexto(e, QStringLiteral("A razão social da empresa"), empresa.razaoSocial, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O nome fantasia da empresa"), empresa.nomeFantasia, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O logradouro da empresa"), empresa.logradouro, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O número do endereço da empresa"), empresa.numero, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O complemento do endereço da empresa"), empresa.complemento, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O bairro da empresa"), empresa.bairro, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("O município da empresa"), empresa.cidade, 60, cadastroEmpresa);
  limiteTexto(e, QStringLiteral("A natureza da operação"), doc.naturezaOperacao, 60,
              QStringLiteral("em Fiscal › Naturezas de Operação"));
  if (doc.modelo == QLatin1String("55"))
    limiteTexto(e, QStringLiteral("O nome do destinatário"), doc.destinatarioNome, 60,
                QStringLiteral("no cadastro do cliente"));

  // Totals are compared only in the last branch, so a document without items, or with too many,
  // isn't also reported for sums that don't match.
  if (doc.itens.isEmpty()) {
    e << QStringLiteral("O documento fiscal não possui nenhum item.");
  } else if (doc.itens.size() > kMaximoItens) {
    // each item would be checked in vain: the document cannot exist in one piece
    e << QStringLiteral(
             "O documento fiscal aceita no máximo %1 itens e esta venda tem %2. Divida a venda em mais de "
             "uma venda (até %1 itens cada) para emitir os documentos.")
             .arg(kMaximoItens)
             .arg(doc.itens.size());
  } else {
    // Sums over the items, in centavos, compared below with the totals stored in the document.
    qint64 bruto = 0, desconto = 0, acrescimo = 0, liquidoItens = 0, icmsGrupos = 0;
    const bool nfce = doc.modelo == QLatin1String("65");
    int posicao = 0;
    for (const FiscalDocumentoItemModel& i : doc.itens) {
      // Counts from 1, like the item number the builder gives to each item, so the message and the
      // XML name the same one.
      const QString item = QStringLiteral("Item %1 (").arg(++posicao) + i.descricao + QStringLiteral("): ");
      // Negated on purpose of form: a floating-point NaN fails every ordered comparison, so it is
      // refused too, which a test for "less than or equal to zero" would let through.
      if (!(i.quantidadeComercial > 0)) e << item + QStringLiteral("Quantidade deve ser maior que zero.");
      if (i.valorUnitarioComercialCentavos < 1) e << item + QStringLiteral("Valor unitário deve ser maior que zero.");
      if (DocumentNormalizer::normalizeDigits(i.ncm).size() != 8)
        e << item + QStringLiteral("NCM deve conter exatamente 8 dígitos. Informado: ") + kAspasValidacao + i.ncm +
                 kAspasValidacao;
      if (DocumentNormalizer::normalizeDigits(i.cfop).size() != 4)
        e << item + QStringLiteral("CFOP deve conter exatamente 4 dígitos. Informado: ") + kAspasValidacao + i.cfop +
                 kAspasValidacao;
      if (i.aliquotaIcms < 0 || i.aliquotaPis < 0 || i.aliquotaCofins < 0)
        e << item + QStringLiteral("As alíquotas de impostos não podem ser negativas.");
      const QString cadastroProduto = QStringLiteral("no cadastro do produto (Produtos › Produtos)");
      limiteTexto(e, item + QStringLiteral("A descrição"), i.descricao, 120, cadastroProduto);
      limiteTexto(e, item + QStringLiteral("O código"), i.codigoProduto, 60, cadastroProduto);
      limiteTexto(e, item + QStringLiteral("A unidade"), i.unidadeComercial, 6, cadastroProduto);
      bruto += i.valorTotalBrutoCentavos;
      desconto += i.valorDescontoCentavos;
      acrescimo += i.valorAcrescimoCentavos;
      // The surcharge is left out because it comes back through the document's other expenses
      // further down; adding it here would count it twice.
      liquidoItens += i.valorTotalBrutoCentavos - i.valorDescontoCentavos;
      // The builder totals ICMS with this same function and the same model flag, so the sum
      // checked here is the one that goes into the XML. A change to one side must be made on the
      // other.
      const IcmsDoGrupo::Valores g = IcmsDoGrupo::doItem(i, nfce);
      icmsGrupos += g.icmsCentavos;
      // Reads the base stored in the item, not the one in g, since the question is whether the
      // item holds a base that its group won't carry.
      if (!IcmsDoGrupo::destacaIcmsProprio(i.csosnCstIcms) && i.valorBcIcmsCentavos > 0)
        e << item + QStringLiteral(
                        "O CSOSN/CST %1 não destaca ICMS, mas o item tem base de cálculo de ICMS (%2), que o "
                        "XML não leva (rejeição 531). Corrija a tributação do item.")
                        .arg(i.csosnCstIcms.trimmed(), CurrencyFormatter::formatCentavos(i.valorBcIcmsCentavos));
    }
    // The builder writes the sum of the groups and ignores the stored total, so a difference would
    // leave the record and the XML with different ICMS.
    if (doc.valorIcmsCentavos != icmsGrupos)
      e << QStringLiteral(
               "Divergência no total do ICMS (Regra SEFAZ W04, rejeição 532): o ICMS destacado nos itens (") +
               CurrencyFormatter::formatCentavos(icmsGrupos) + QStringLiteral(") difere do ICMS total da nota (") +
               CurrencyFormatter::formatCentavos(doc.valorIcmsCentavos) + QStringLiteral(").");
    const auto n = [](qint64 v) { return QString::number(v); };
    if (doc.valorProdutosCentavos != bruto)
      e << QStringLiteral("Divergência matemática nos produtos (Regra SEFAZ W07): soma do valor bruto dos itens (") +
               n(bruto) + QStringLiteral(" centavos) difere do total de produtos da nota (") +
               n(doc.valorProdutosCentavos) + QStringLiteral(" centavos).");
    if (doc.valorDescontoCentavos != desconto)
      e << QStringLiteral("Divergência matemática no desconto (Regra SEFAZ W10): soma dos descontos dos itens (") +
               n(desconto) + QStringLiteral(" centavos) difere do total de desconto da nota (") +
               n(doc.valorDescontoCentavos) + QStringLiteral(" centavos).");
    if (doc.valorOutrosCentavos != acrescimo)
      e << QStringLiteral(
               "Divergência matemática em outras despesas (Regra SEFAZ W15): soma dos acréscimos dos itens "
               "(") +
               n(acrescimo) + QStringLiteral(" centavos) difere do total de outras despesas da nota (") +
               n(doc.valorOutrosCentavos) + QStringLiteral(" centavos).");
    const qint64 despesas = doc.valorFreteCentavos + doc.valorSeguroCentavos + doc.valorOutrosCentavos;
    // The total from the document's own figures: products 10000, freight 500 and discount 300 must
    // give 10200 centavos.
    const qint64 regra = doc.valorProdutosCentavos + despesas - doc.valorDescontoCentavos;
    if (regra != doc.valorTotalCentavos)
      e << QStringLiteral(
               "Divergência matemática no total do documento (Regra SEFAZ W16): total calculado pela regra "
               "SEFAZ (") +
               n(regra) + QStringLiteral(" centavos) difere do valor total do documento (") +
               n(doc.valorTotalCentavos) + QStringLiteral(" centavos).");
    // The same total, built from the items. It equals the one above whenever products and discount
    // match their sums. Gross 1000, discount 100 and surcharge 50 give 900 from the item plus 50
    // from other expenses, 950.
    const qint64 somaItens = liquidoItens + despesas;
    if (somaItens != doc.valorTotalCentavos)
      e << QStringLiteral("Divergência matemática no total do documento: soma calculada dos itens e despesas (") +
               n(somaItens) + QStringLiteral(" centavos) difere do total do documento (") + n(doc.valorTotalCentavos) +
               QStringLiteral(" centavos).");
  }

  if (doc.pagamentos.isEmpty()) {
    e << QStringLiteral("O documento fiscal deve conter ao menos uma forma de pagamento.");
  } else {
    qint64 soma = 0;
    for (const FiscalDocumentoPagamentoModel& p : doc.pagamentos) {
      if (p.valorCentavos < 1)
        e << QStringLiteral("Forma de pagamento ") + kAspasValidacao + p.descricaoForma + kAspasValidacao +
                 QStringLiteral(" possui valor zero ou negativo.");
      // Exactly two digits are asked for here, so "1" is refused, although the builder would pad
      // it to "01".
      const QString tPag = DocumentNormalizer::normalizeDigits(p.tPagSefaz);
      if (tPag.size() != 2)
        e << QStringLiteral("Código fiscal SEFAZ (tPag) da forma ") + kAspasValidacao + p.descricaoForma +
                 kAspasValidacao + QStringLiteral(" é inválido (") + tPag +
                 QStringLiteral("). Deve possuir 2 dígitos.");
      // An entry that was refused above is still added, so the comparison below covers the
      // payments as recorded.
      soma += p.valorCentavos;
    }
    // Payments hold what was handed over, change included: a sale of 4750 paid with 5000 has 250
    // of change, and the payments must add up to 5000.
    const qint64 esperado = doc.valorTotalCentavos + doc.valorTrocoCentavos;
    if (soma != esperado)
      e << QStringLiteral(
               "Total recebido em pagamentos (%1 centavos) difere do valor total da nota (%2 centavos com "
               "troco de %3 centavos).")
               .arg(soma)
               .arg(esperado)
               .arg(doc.valorTrocoCentavos);
  }

  FiscalValidationResult r;
  r.erros = e;
  // Derived from the list alone, so a new check needs only to add its text to make the document
  // invalid.
  r.valido = e.isEmpty();
  return r;
}
