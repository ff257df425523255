/*
 * Checks the validation a fiscal document goes through before it is issued, by comparing the
 * messages it returns. Shared helpers supply a correct company, configuration and document; a test
 * copies them, spoils a few fields and calls validar, which fills in good values for whatever is
 * not passed. Errors are gathered in a list instead of stopping at the first one. Many
 * expectations compare that whole list, so a change in wording or in the order of the checks shows
 * up here.
 */
#include <gtest/gtest.h>

#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/document_normalizer.h"
#include "models/empresa_certificado_digital_model.h"
#include "services/fiscal/fiscal_validation_service.h"

using namespace fiscal_teste;

namespace validacao_fiscal_teste {

// The expiry is counted from the current date, so the tests do not go stale with time.
// cnpjCertificado is not filled in, and documents still pass without it; the tests on the
// certificate's holder set it themselves.
EmpresaCertificadoDigitalModel certificadoValido() {
  EmpresaCertificadoDigitalModel c;
  c.empresaId = QStringLiteral("emp-1");
  c.status = QStringLiteral("VALIDO");
  c.dataValidade = QDateTime::currentDateTime().addYears(1);
  return c;
}

// Since the defaults are good data, an error in the result comes from what the test replaced.
// Passing std::nullopt for c stands for a company without a certificate. The service takes its
// arguments in another order, with the certificate first.
FiscalValidationResult validar(const FiscalDocumentoModel& d, const EmpresaModel& e = empresaSimples(),
                               const std::optional<EmpresaCertificadoDigitalModel>& c = certificadoValido(),
                               const EmpresaFiscalConfigModel& cfg = configuracao()) {
  return FiscalValidationService::instance().validarDocumento(c, d, e, cfg);
}

// A model 55 document with a recipient in RJ. The company is in SP, so the sale is interstate and
// its CFOP starts with 6.
FiscalDocumentoModel nfe(const EmpresaModel& e = empresaSimples()) {
  FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
  destinatarioEmpresaRj(d);
  d.cfopPredominante = QStringLiteral("6102");
  return d;
}

TEST(ValidacaoDocumentoFiscal, DocumentosCorretosPassam) {
  // Both models must pass untouched. The other tests depend on this: they blame the field they
  // changed for the errors they get.
  for (const FiscalDocumentoModel& d : {documento(empresaSimples(), QStringLiteral("65")), nfe()}) {
    const auto r = validar(d);
    EXPECT_TRUE(r.valido) << r.mensagemConsolidada().toStdString();
    EXPECT_EQ(r.mensagemConsolidada(), QString());
  }
  // a certificate of another establishment of the same company signs; one of another company does not
  EmpresaCertificadoDigitalModel filial = certificadoValido();
  // The first eight characters of a CNPJ identify the company and the next four the establishment.
  // Appending 0002 gives twelve characters, and cnpjCheckDigits supplies the last two, so the
  // branch has a valid number of its own.
  const QString base = DocumentNormalizer::normalizeCnpj(empresaSimples().cnpj).left(8) + QStringLiteral("0002");
  filial.cnpjCertificado = base + DocumentNormalizer::cnpjCheckDigits(base);
  EXPECT_TRUE(validar(nfe(), empresaSimples(), filial).valido)
      << validar(nfe(), empresaSimples(), filial).mensagemConsolidada().toStdString();
  EmpresaCertificadoDigitalModel outro = certificadoValido();
  // The first eight characters differ from the company's, which is enough for a refusal. The
  // message shows the number with its punctuation although it is stored without.
  outro.cnpjCertificado = QStringLiteral("99888777000100");
  const auto recusa = validar(nfe(), empresaSimples(), outro);
  // A fatal check, because first() must not be called on an empty list.
  ASSERT_EQ(recusa.erros.size(), 1);
  EXPECT_TRUE(recusa.erros.first().startsWith(QStringLiteral("O certificado digital é do CNPJ 99.888.777/0001-00")))
      << recusa.erros.first().toStdString();
}

// The canonical form of the documents decides: an alphanumeric CNPJ keeps its letters.
TEST(ValidacaoDocumentoFiscal, CnpjECpfContadosNaFormaCanonica) {
  struct Caso {
    const char* emitente;
    bool valido;
  };
  // The issuer needs a CNPJ of 14 characters once punctuation is removed; letters count, in either
  // case. 123.456.789-09 is valid as a CPF and is still refused here, as are 12 characters, 15
  // characters and an empty value.
  const Caso emitentes[] = {
      {"12ABC34501DE35", true}, {"12.ABC.345/01DE-35", true}, {"12abc34501de35", true},   {"11.222.333/0001-81", true},
      {"112223330001", false},  {"123.456.789-09", false},    {"112223330001810", false}, {"", false}};
  for (const Caso& c : emitentes) {
    SCOPED_TRACE(c.emitente);
    EmpresaModel e = empresaSimples();
    e.cnpj = QString::fromLatin1(c.emitente);
    // The document is built from the unchanged company, so the issuer handed to the validator is
    // the one thing that differs.
    const auto r = validar(documento(empresaSimples(), QStringLiteral("65")), e);
    const QString texto =
        QStringLiteral("CNPJ da empresa emitente inválido ou não cadastrado (") + e.cnpj + QStringLiteral(").");
    // Looks for this single message and ignores any others. It quotes the CNPJ as typed, unlike
    // the recipient's message below, which quotes the cleaned form.
    EXPECT_EQ(r.erros.contains(texto), !c.valido) << r.mensagemConsolidada().toStdString();
  }

  const QString base = QStringLiteral("AB1CD2EF3GH4");
  // The check digits are computed from the base, which gives a CNPJ with letters that is valid by
  // construction.
  const QString alfanumerico = base + DocumentNormalizer::cnpjCheckDigits(base);
  struct CasoDest {
    QString informado;
    std::optional<QString> erroCom;  // the characters the message shows
  };
  // Here the check digits are tested too: 123.456.789-00 and 33.000.167/0001-02 have the right
  // length and the wrong ending. The message shows at most 14 characters. The entry with 15 digits
  // therefore shows 33000167000101, a valid CNPJ by itself, so the extra digit has to be noticed
  // before the value is cut or the document would pass.
  const CasoDest destinatarios[] = {
      {alfanumerico, std::nullopt},
      {alfanumerico.toLower(), std::nullopt},
      {QStringLiteral("AB.1CD.2EF/3GH4-") + alfanumerico.right(2), std::nullopt},
      {QStringLiteral("33.000.167/0001-01"), std::nullopt},
      {QStringLiteral("123.456.789-09"), std::nullopt},
      {QStringLiteral("123.456.789-00"), QStringLiteral("12345678900")},
      {QStringLiteral("33.000.167/0001-02"), QStringLiteral("33000167000102")},
      {QStringLiteral("1234567890123"), QStringLiteral("1234567890123")},
      {QStringLiteral("330001670001019"), QStringLiteral("33000167000101")},
      {QStringLiteral("1234"), QStringLiteral("1234")},
  };
  for (const CasoDest& c : destinatarios) {
    SCOPED_TRACE(c.informado.toStdString());
    FiscalDocumentoModel d = nfe();
    d.destinatarioCpfCnpj = c.informado;
    const auto r = validar(d);
    if (c.erroCom) {
      // The whole list is compared: a bad recipient number adds this error and no other.
      EXPECT_EQ(r.erros, QStringList{QStringLiteral("O CPF ou CNPJ informado para o destinatário é inválido (") +
                                     *c.erroCom + QStringLiteral(").")});
    } else {
      EXPECT_TRUE(r.valido) << r.mensagemConsolidada().toStdString();
    }
  }
}

TEST(ValidacaoDocumentoFiscal, DestinatarioSoNaNfeEInterestadualSemDadosDaSeteTextos) {
  FiscalDocumentoModel nfce = documento(empresaSimples(), QStringLiteral("65"));
  // On an NFC-e a name alone is accepted, with no CPF, CNPJ or address.
  nfce.destinatarioNome = QStringLiteral("Fulano");
  EXPECT_TRUE(validar(nfce).valido);
  // a consumer's document is checked, never dropped: wrong check digits or length are refused
  // before a number is taken, naming the document and what to do
  struct CasoConsumidor {
    const char* informado;
    const char* erro;  // empty: valid
  };
  // A consumer may be identified by CPF or CNPJ. 111.111.111-11 satisfies the check digit
  // arithmetic, so it needs a rule of its own against repeated digits. A value too short to be
  // either, such as 12, is reported as a CPF.
  const CasoConsumidor consumidores[] = {
      {"123.456.789-09", ""},
      {"11.222.333/0001-81", ""},
      {"123.456.789-00", "O CPF do consumidor (123.456.789-00) é inválido"},
      {"111.111.111-11", "O CPF do consumidor (111.111.111-11) é inválido"},
      {"11.222.333/0001-80", "O CNPJ do consumidor (11.222.333/0001-80) é inválido"},
      {"12", "O CPF do consumidor (12) é inválido"},
  };
  for (const CasoConsumidor& c : consumidores) {
    SCOPED_TRACE(c.informado);
    nfce.destinatarioCpfCnpj = QString::fromLatin1(c.informado);
    const auto r = validar(nfce);
    if (!*c.erro) {
      EXPECT_TRUE(r.valido) << r.mensagemConsolidada().toStdString();
      continue;
    }
    ASSERT_EQ(r.erros.size(), 1);
    EXPECT_TRUE(r.erros.first().startsWith(QString::fromUtf8(c.erro))) << r.erros.first().toStdString();
    EXPECT_TRUE(r.erros.first().contains(QStringLiteral("emita a NFC-e sem identificar o consumidor")));
  }

  FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("55"));
  // The leading 6 makes the sale interstate, and that alone brings in the recipient checks,
  // although the document has no recipient data. Name, state and address are asked for, in this
  // order; no message asks for the CPF or CNPJ.
  d.cfopPredominante = QStringLiteral("6102");
  EXPECT_EQ(validar(d).erros,
            (QStringList{
                QStringLiteral("O nome ou razão social do destinatário é obrigatório quando há identificação na nota."),
                QStringLiteral("A UF do destinatário deve possuir 2 caracteres."),
                QStringLiteral("O logradouro do destinatário é obrigatório quando o endereço é informado."),
                QStringLiteral("O número do endereço do destinatário é obrigatório (informe \"S/N\" caso não haja "
                               "número)."),
                QStringLiteral("O bairro do destinatário é obrigatório."),
                QStringLiteral("O código IBGE do município do destinatário é obrigatório e deve possuir exatamente 7 "
                               "dígitos."),
                QStringLiteral("O CEP do destinatário é obrigatório e deve possuir 8 dígitos."),
            }));
  d.cfopPredominante = QStringLiteral("5102");  // in-state, nobody named: no recipient block
  EXPECT_TRUE(validar(d).valido) << validar(d).mensagemConsolidada().toStdString();
}

TEST(ValidacaoDocumentoFiscal, SerieMunicipioECertificado) {
  // Starts with the closing quotation mark because the series is inserted between the opening
  // words and this text.
  const QString textoSerie = QStringLiteral(
      "\" inválida. Para aplicativo do contribuinte (procEmi = 0), a SEFAZ exige série entre 1 e 889. "
      "Séries 890 a 999 são reservadas ao Fisco ou contingência SCAN e causam Rejeição 244.");
  // 0 and 890 lie just outside the range. 1.5 must be refused, not read as 1 or 15, and an empty
  // series is quoted as "".
  for (const char* serie : {"0", "890", "ABC", "", "1.5"}) {
    FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
    d.serie = QString::fromLatin1(serie);
    EXPECT_EQ(validar(d).erros, QStringList{QStringLiteral("Série fiscal \"") + d.serie + textoSerie}) << serie;
  }
  // Both ends of the range are accepted.
  for (const char* serie : {"1", "889"}) {
    FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
    d.serie = QString::fromLatin1(serie);
    EXPECT_TRUE(validar(d).valido) << serie;
  }

  EmpresaModel rio = empresaSimples();
  // The municipality 3550308 starts with 35, the code of its state, and the company now declares
  // 33. Its uf is still SP, hence the pair "SP - código 33" in the message.
  rio.codigoUfIbge = QStringLiteral("33");
  EXPECT_EQ(
      validar(documento(empresaSimples(), QStringLiteral("65")), rio).erros,
      QStringList{QStringLiteral("Código IBGE do município (3550308) diverge da UF da empresa (SP - código 33).")});
  EmpresaModel semMunicipio = empresaSimples();
  // With no municipality code there is no state prefix to compare, so the missing code is reported
  // without the divergence above. The CEP has four digits and adds its own error after it.
  semMunicipio.codigoMunicipioIbge.reset();
  semMunicipio.cep = QStringLiteral("0131");
  EXPECT_EQ(validar(documento(empresaSimples(), QStringLiteral("65")), semMunicipio).erros,
            (QStringList{QStringLiteral("Código IBGE do município da empresa deve possuir 7 dígitos. Cadastrado: não "
                                        "informado"),
                         QStringLiteral("CEP da empresa emitente deve possuir 8 dígitos numéricos. Cadastrado: "
                                        "\"0131\".")}));

  const FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
  // A missing certificate gives one error; its date and status are not reported on top.
  EXPECT_EQ(validar(d, empresaSimples(), std::nullopt).erros,
            QStringList{QStringLiteral("Certificado digital não configurado para a empresa.")});
  EmpresaCertificadoDigitalModel semData = certificadoValido();
  // No expiry date counts as expired, with "Data não disponível" where the date would go. The
  // status is matched in lower case too. The two checks are independent, so both errors appear.
  semData.dataValidade.reset();
  semData.status = QStringLiteral("invalido");
  EXPECT_EQ(validar(d, empresaSimples(), semData).erros,
            (QStringList{QStringLiteral("O Certificado Digital da empresa está EXPIRADO em Data não disponível. "
                                        "Emissão bloqueada."),
                         QStringLiteral("O Certificado Digital da empresa está marcado como INVÁLIDO.")}));

  EmpresaFiscalConfigModel cfg = configuracao();
  cfg.emitirNfce = false;
  // A blank ID Token is enough for the CSC error, though the CSC itself is not touched. Having
  // NFC-e disabled does not end the validation, so both messages come. emitirNfe is also off and
  // adds nothing, because this document is model 65.
  cfg.cscIdToken = QStringLiteral(" ");
  cfg.emitirNfe = false;
  EXPECT_EQ(validar(d, empresaSimples(), certificadoValido(), cfg).erros,
            (QStringList{QStringLiteral("A emissão de NFC-e (modelo 65) está DESABILITADA na configuração da empresa."),
                         QStringLiteral("Para emissão de NFC-e é obrigatório cadastrar o CSC (Código de Segurança do "
                                        "Contribuinte) e o ID Token.")}));
}

// The authority's totals rules on the ICMS before anything is sent: an item whose code carries no
// ICMS has no base, and the note's ICMS is the sum of what the items' groups carry.
TEST(ValidacaoDocumentoFiscal, IcmsDaNotaIgualAoDosGruposDosItens) {
  const QString semIcms = QStringLiteral(
      "Item 1 (CAFE TORRADO 500G): O CSOSN/CST 102 não destaca ICMS, mas o item tem base de cálculo de ICMS (R$ "
      "10,00), que o XML não leva (rejeição 531). Corrija a tributação do item.");
  // The first argument is the ICMS carried by the items and the second the one declared on the
  // note; both are strings, so swapping them would still compile.
  const auto total = [](const char* itens, const char* nota) {
    return QStringLiteral(
               "Divergência no total do ICMS (Regra SEFAZ W04, rejeição 532): o ICMS destacado nos itens "
               "(R$ %1) difere do ICMS total da nota (R$ %2).")
        .arg(QString::fromLatin1(itens), QString::fromLatin1(nota));
  };
  // Amounts are in centavos. CSOSN 102 carries no ICMS, so an item's 120 counts as 0: with 120 on
  // the note both errors appear, and with 0 only the base is wrong. CSOSN 900 does carry it, so
  // the same 120 must be matched by the note, or the totals differ by 1,20 against 0,00. With 101
  // the item's 120 is left out of the sum, and a note with 0 passes.
  const struct {
    const char* codigo;
    qint64 base, icms, daNota;
    QStringList erros;
  } casos[] = {
      {"102", 1000, 120, 120, {semIcms, total("0,00", "1,20")}},
      {"102", 1000, 120, 0, {semIcms}},
      {"102", 0, 0, 0, {}},
      {"101", 0, 120, 0, {}},  // the Simples credit is not ICMS
      {"900", 1000, 120, 120, {}},
      {"900", 1000, 120, 0, {total("1,20", "0,00")}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " " + std::to_string(c.base) + " " + std::to_string(c.daNota));
    FiscalDocumentoModel d = nfe();
    d.itens[0].csosnCstIcms = QString::fromLatin1(c.codigo);
    d.itens[0].valorBcIcmsCentavos = c.base;
    // 12 % of 1000 is 120, so rate and amount agree where there is a base; rows without ICMS get a
    // rate of 0.
    d.itens[0].aliquotaIcms = c.icms > 0 ? 12 : 0;
    d.itens[0].valorIcmsCentavos = c.icms;
    d.valorIcmsCentavos = c.daNota;
    EXPECT_EQ(validar(d).erros, c.erros) << validar(d).mensagemConsolidada().toStdString();
  }
}

TEST(ValidacaoDocumentoFiscal, ItensTotaisEPagamentosNaOrdemDaTabela) {
  FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
  // The copy keeps the gross total of 1000 centavos even though its quantity and unit price become
  // zero below. That is why the items add up to 2000 while the note still says 1000. The first
  // item stays correct and must bring no message.
  FiscalDocumentoItemModel segundo = d.itens.first();
  segundo.numeroItem = 2;
  segundo.descricao = QStringLiteral("PAO");
  segundo.quantidadeComercial = 0;
  segundo.aliquotaIcms = -1;
  segundo.ncm = QStringLiteral("1905.90");
  segundo.cfop = QStringLiteral("510");
  segundo.valorUnitarioComercialCentavos = 0;
  // The calculated total in the expected list is 2000 - 100 = 1900. The surcharge of 30 is not
  // part of that figure; it appears in the comparison of other expenses.
  segundo.valorDescontoCentavos = 100;
  segundo.valorAcrescimoCentavos = 30;
  d.itens << segundo;
  // Blanks alone must count as no operation selected.
  d.naturezaOperacao = QStringLiteral("  ");
  d.cfopPredominante = QStringLiteral("51020");
  // tPag needs two digits, so "1" is refused and not padded to 01. The zero value on the next line
  // causes two errors: one for the payment itself and one for receiving 0 against a total of 1000.
  d.pagamentos.first().tPagSefaz = QStringLiteral("1");
  d.pagamentos.first().valorCentavos = 0;
  d.pagamentos.first().descricaoForma = QStringLiteral("Dinheiro");
  // The expected order is header, items, totals, payments. W16 is absent because the amounts on
  // the note itself were not changed and still agree with each other.
  EXPECT_EQ(
      validar(d).erros,
      (QStringList{
          QStringLiteral("A Natureza da Operação é obrigatória e não foi selecionada."),
          QStringLiteral("O CFOP predominante da operação deve possuir exatamente 4 dígitos."),
          QStringLiteral("Item 2 (PAO): Quantidade deve ser maior que zero."),
          QStringLiteral("Item 2 (PAO): Valor unitário deve ser maior que zero."),
          QStringLiteral("Item 2 (PAO): NCM deve conter exatamente 8 dígitos. Informado: \"1905.90\""),
          QStringLiteral("Item 2 (PAO): CFOP deve conter exatamente 4 dígitos. Informado: \"510\""),
          QStringLiteral("Item 2 (PAO): As alíquotas de impostos não podem ser negativas."),
          QStringLiteral("Divergência matemática nos produtos (Regra SEFAZ W07): soma do valor bruto dos itens (2000 "
                         "centavos) difere do total de produtos da nota (1000 centavos)."),
          QStringLiteral("Divergência matemática no desconto (Regra SEFAZ W10): soma dos descontos dos itens (100 "
                         "centavos) difere do total de desconto da nota (0 centavos)."),
          QStringLiteral("Divergência matemática em outras despesas (Regra SEFAZ W15): soma dos acréscimos dos itens "
                         "(30 centavos) difere do total de outras despesas da nota (0 centavos)."),
          QStringLiteral("Divergência matemática no total do documento: soma calculada dos itens e despesas (1900 "
                         "centavos) difere do total do documento (1000 centavos)."),
          QStringLiteral("Forma de pagamento \"Dinheiro\" possui valor zero ou negativo."),
          QStringLiteral("Código fiscal SEFAZ (tPag) da forma \"Dinheiro\" é inválido (1). Deve possuir 2 dígitos."),
          QStringLiteral("Total recebido em pagamentos (0 centavos) difere do valor total da nota (1000 centavos com "
                         "troco de 0 centavos)."),
      }));

  // totals kept in step with the items, only W16 broken by the freight
  FiscalDocumentoModel frete = documento(empresaSimples(), QStringLiteral("65"));
  // The freight is raised while the total stays at 1000. Two checks notice it, the one on the
  // note's own totals and the one that starts from the items, and both arrive at 1050.
  frete.valorFreteCentavos = 50;
  EXPECT_EQ(validar(frete).erros,
            (QStringList{QStringLiteral("Divergência matemática no total do documento (Regra SEFAZ W16): total "
                                        "calculado pela regra SEFAZ (1050 centavos) difere do valor total do "
                                        "documento (1000 centavos)."),
                         QStringLiteral("Divergência matemática no total do documento: soma calculada dos itens e "
                                        "despesas (1050 centavos) difere do total do documento (1000 centavos).")}));

  // Without items or payments the sums are not compared: the note still declares 1000, yet just
  // these two messages appear. mensagemConsolidada joins them with a line break.
  FiscalDocumentoModel semNada = documento(empresaSimples(), QStringLiteral("65"));
  semNada.itens.clear();
  semNada.pagamentos.clear();
  EXPECT_EQ(validar(semNada).mensagemConsolidada(),
            QStringLiteral("O documento fiscal não possui nenhum item.\nO documento fiscal deve conter ao menos uma "
                           "forma de pagamento."));

  FiscalDocumentoModel troco = documento(empresaSimples(), QStringLiteral("65"));
  // The gross value, the product total and the note total have to move together, or the sum checks
  // would fail. Quantity and unit price can stay as they were, since their product is not compared
  // with the gross value.
  troco.itens.first().valorTotalBrutoCentavos = 4500;
  troco.valorProdutosCentavos = 4500;
  troco.valorTotalCentavos = 4500;
  // Payments less change must equal the total: 5000 - 500 = 4500. Without the change, the 5000
  // received would be reported as a difference.
  troco.valorTrocoCentavos = 500;
  troco.pagamentos.first().valorCentavos = 5000;
  EXPECT_TRUE(validar(troco).valido) << validar(troco).mensagemConsolidada().toStdString();
}

}  // namespace validacao_fiscal_teste
