/*
 * Checks the XML that FiscalXmlBuilder writes for sales, cancellations and voided number ranges. A
 * typical test takes a sample document, changes the few fields under study, builds the text and
 * reads single elements back. It then signs the result and validates it against the schemas,
 * because a right value in a wrong place would escape the element checks. Refusals are compared by
 * their message through mensagemDe. Because the helpers find an element by name and stop at the
 * first one, repeated names are looked up inside an extracted parent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>

#include "core/app_exception.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/document_normalizer.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/nfce_qrcode_service.h"
#include "test_paths.h"

using namespace fiscal_teste;

namespace {

// Passed to the schema helpers, which refuse any other package name.
const QString kPl010 = QStringLiteral("PL_010_V1.30");

// The text of the first element with that name (anywhere), or nothing.
std::optional<QString> valor(const QString& xml, const QString& nome) {
  // Names such as CST, CNPJ and xNome occur in several groups, and the first in document order
  // wins. Cut out the parent with extrairElemento to reach a later one.
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == nome)
      return r.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  return std::nullopt;
}

// Counts at any depth and by exact name, so IBSCBSTot does not add to IBSCBS. Zero is how the
// tests assert that an element was left out.
int contar(const QString& xml, const QString& nome) {
  QXmlStreamReader r(xml);
  int n = 0;
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == nome) ++n;
  return n;
}

QString construir(const FiscalDocumentoModel& d, const EmpresaModel& e,
                  const EmpresaFiscalConfigModel& c = configuracao()) {
  return FiscalXmlBuilder::instance().construirXml(d, e, c);
}

// Signed, then judged by the official schema of the package.
void esperaValido(const QString& xml, const QString& pacote, const QString& xsd = QStringLiteral("nfe_v4.00.xsd"),
                  const char* assinado = "infNFe") {
  // Signed first because the schemas require a Signature in the document.
  const QString comAssinatura = assinar(xml, assinado);
  // assinar returns its error text in place of XML, and this check turns that into a readable
  // failure. ASSERT leaves just this helper; the calling test goes on.
  ASSERT_TRUE(comAssinatura.contains(QStringLiteral("<SignatureValue>"))) << comAssinatura.toStdString();
  const QString erros = errosXsd(comAssinatura, pacote, xsd);
  EXPECT_TRUE(erros.isEmpty()) << pacote.toStdString() << ": " << erros.toStdString() << "\n" << xml.toStdString();
}

// Only AppException is turned into text; another exception would escape and fail the test. The
// fallback text differs from the expected messages, so a build that wrongly succeeds fails the
// comparison.
QString mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppException& e) {
    return e.mensagem();
  }
  return QStringLiteral("(nenhum erro)");
}

// Written apart from the program, as in the access-key test.
int dvConferido(const QString& corpo) {
  // Weights run 2 to 9 from the right and start again. Subtracting 48 gives digits their value and
  // makes A count 17, which covers keys with letters.
  long soma = 0;
  for (qsizetype k = 0; k < corpo.size(); ++k) soma += (corpo.at(corpo.size() - 1 - k).unicode() - 48) * (2 + k % 8);
  // Modulo 11, where remainders 0 and 1 give digit 0. For "12" the sum is 2x2 + 1x3 = 7 and the
  // digit is 4.
  return soma % 11 <= 1 ? 0 : static_cast<int>(11 - soma % 11);
}

// Works on its own copy and returns it. The amounts fit an item of 10.00: 0.1% is 1 cent and 0.9%
// is 9 cents. For other items they are simply stored figures.
FiscalDocumentoItemModel comIbsCbs(FiscalDocumentoItemModel i) {
  i.cstIbscbs = QStringLiteral("000");
  i.cclassTrib = QStringLiteral("000001");
  i.aliquotaIbs = 0.1;
  i.aliquotaCbs = 0.9;
  i.valorIbsCentavos = 1;
  i.valorCbsCentavos = 9;
  return i;
}

// The plainest receipt: NFC-e, Simples Nacional, no identified consumer.
TEST(FiscalXml, NfceDeConsumidorAnonimoNoSimplesValidaNosSchemasOficiais) {
  const EmpresaModel e = empresaSimples();
  FiscalDocumentoModel d = documento(e, QStringLiteral("65"));
  // A name without CPF or CNPJ does not identify anyone, so no dest group may appear.
  d.destinatarioNome = QStringLiteral("CONSUMIDOR FINAL");
  // Change of zero has to leave vTroco out, rather than write 0.00.
  d.valorTrocoCentavos = 0;
  const QString xml = construir(d, e);

  EXPECT_TRUE(xml.startsWith(
      QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe")));
  // The text must come out in one line, without indentation.
  EXPECT_FALSE(xml.contains(QLatin1Char('\n')));
  EXPECT_EQ(contar(xml, QStringLiteral("dest")), 0);
  EXPECT_EQ(valor(xml, QStringLiteral("indFinal")), QStringLiteral("1"));
  EXPECT_EQ(valor(xml, QStringLiteral("tpImp")), QStringLiteral("4"));
  EXPECT_EQ(valor(xml, QStringLiteral("dhEmi")), QStringLiteral("2026-03-09T14:05:09-03:00"));
  // In the 44-character key the numeric code takes the 8 characters from index 35 and the check
  // digit is the last. Both are repeated in the document and have to agree with it.
  EXPECT_EQ(valor(xml, QStringLiteral("cNF")), d.chaveAcesso.mid(35, 8));
  EXPECT_EQ(valor(xml, QStringLiteral("cDV")), d.chaveAcesso.right(1));
  EXPECT_EQ(contar(xml, QStringLiteral("ICMSSN102")), 1);
  EXPECT_EQ(contar(xml, QStringLiteral("vTroco")), 0);
  EXPECT_EQ(contar(xml, QStringLiteral("IBSCBS")), 0);
  EXPECT_TRUE(valor(xml, QStringLiteral("infCpl"))
                  ->startsWith(QStringLiteral(
                      "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. NAO GERA DIREITO")));
  // The expected address is computed by the QR code service from the same inputs, so this checks
  // what the builder passes on: the total in cents and the token number without its leading zeros.
  EXPECT_EQ(
      valor(xml, QStringLiteral("qrCode")),
      NfceQrCodeService::instance().gerarQrCode(AmbienteFiscal::homologacao, d.chaveAcesso, *configuracao().cscNfce,
                                                QStringLiteral("1"), d.dataEmissao, 1000, QStringLiteral("SP"), false));
  esperaValido(xml, kPl010);
}

// NF-e from São Paulo to Rio de Janeiro with full ICMS, PIS and COFINS and a card payment.
TEST(FiscalXml, NfeInterestadualParaEmpresaNoRegimeNormalComCartaoValida) {
  const EmpresaModel e = empresaNormal();
  FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
  destinatarioEmpresaRj(d);
  // The stored amounts match a base of 10.00: 12% is 1.20, 1.65% rounds to 0.17 and 7.6% is 0.76.
  d.itens[0].valorBcIcmsCentavos = 1000;
  d.itens[0].aliquotaIcms = 12;
  d.itens[0].valorIcmsCentavos = 120;
  d.itens[0].cstPis = QStringLiteral("01");
  d.itens[0].valorBcPisCentavos = 1000;
  d.itens[0].aliquotaPis = 1.65;
  d.itens[0].valorPisCentavos = 17;
  d.itens[0].cstCofins = QStringLiteral("01");
  d.itens[0].valorBcCofinsCentavos = 1000;
  d.itens[0].aliquotaCofins = 7.6;
  d.itens[0].valorCofinsCentavos = 76;
  // CFOPs starting with 6 are for sales to another state; the sample item's 5102 is the internal
  // one.
  d.itens[0].cfop = QStringLiteral("6102");
  d.valorIcmsCentavos = 120;
  // One digit on purpose: the code has to be written as "03".
  d.pagamentos[0].tPagSefaz = QStringLiteral("3");
  d.pagamentos[0].tipoIntegracao = QStringLiteral("1");
  const QString xml = construir(d, e);

  // 2 marks an interstate sale, derived from the two states being different.
  EXPECT_EQ(valor(xml, QStringLiteral("idDest")), QStringLiteral("2"));
  // The recipient is an ICMS contributor and nothing was chosen in consumidorFinal, so the sale is
  // not to a final consumer.
  EXPECT_EQ(valor(xml, QStringLiteral("indFinal")), QStringLiteral("0"));
  // The interstate totals are written even at zero; the internal sale below must not have them at
  // all.
  EXPECT_EQ(valor(xml, QStringLiteral("vICMSUFDest")), QStringLiteral("0.00"));
  EXPECT_EQ(valor(xml, QStringLiteral("pICMS")), QStringLiteral("12.00"));
  EXPECT_EQ(valor(xml, QStringLiteral("pPIS")), QStringLiteral("1.65"));
  EXPECT_EQ(valor(xml, QStringLiteral("vCOFINS")), QStringLiteral("0.76"));
  EXPECT_EQ(valor(xml, QStringLiteral("qCom")), QStringLiteral("2.0000"));
  EXPECT_EQ(valor(xml, QStringLiteral("tPag")), QStringLiteral("03"));
  // An integrated card payment without brand or authorisation gets these fillers. With integration
  // type 2 both elements are left out, as a later test shows.
  EXPECT_EQ(valor(xml, QStringLiteral("tBand")), QStringLiteral("99"));
  EXPECT_EQ(valor(xml, QStringLiteral("cAut")), QStringLiteral("000000"));
  // The first xNome is the issuer's, which keeps its real name in the test environment; it is the
  // recipient's that gets replaced.
  EXPECT_EQ(valor(xml, QStringLiteral("xNome")), QStringLiteral("MERCADO BOA VISTA LTDA"));
  // infNFeSupl carries the QR code and belongs to the NFC-e alone.
  EXPECT_EQ(contar(xml, QStringLiteral("infNFeSupl")), 0);
  esperaValido(xml, kPl010);

  // The same recipient in the company's own state: no interstate totals.
  d.destinatarioUf = QStringLiteral("SP");
  // Changed together with the UF, since a municipality code begins with the code of its state.
  d.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  const QString interno = construir(d, e);
  EXPECT_EQ(valor(interno, QStringLiteral("idDest")), QStringLiteral("1"));
  EXPECT_EQ(contar(interno, QStringLiteral("vICMSUFDest")), 0);
}

// Runs the same three items as NFC-e and as NF-e, so the groups are validated in both layouts.
TEST(FiscalXml, GruposIbsCbsNoRegimeNormalValidamNoPacoteDaReforma) {
  const EmpresaModel e = empresaNormal();
  for (const QString& modelo : {QStringLiteral("65"), QStringLiteral("55")}) {
    SCOPED_TRACE(modelo.toStdString());
    FiscalDocumentoModel d = documento(e, modelo);
    if (modelo == QLatin1String("55")) destinatarioEmpresaRj(d);
    // The tax amounts stay at 1 and 9 cents although this item is worth 100.00. Seeing 0.01 in
    // vIBSUF below shows that the stored figure is written, not one recalculated from the base.
    FiscalDocumentoItemModel i = comIbsCbs(item(QStringLiteral("00"), 10000));
    i.valorDescontoCentavos = 1000;
    i.valorIcmsCentavos = 1800;
    i.valorPisCentavos = 59;
    i.valorCofinsCentavos = 274;
    // A CST without cclassTrib is not enough: this third item gets no group and stays out of the
    // totals.
    FiscalDocumentoItemModel semClassificacao = item(QStringLiteral("00"), 500);
    semClassificacao.cstIbscbs = QStringLiteral("000");
    d.itens = {i, comIbsCbs(item(QStringLiteral("0"), 1000)), semClassificacao};
    // Short codes must be padded with zeros, "0" to "000" and "1" to "000001".
    d.itens[1].cstIbscbs = QStringLiteral("0");
    d.itens[1].cclassTrib = QStringLiteral("1");
    d.valorIbsCentavos = 2;
    d.valorCbsCentavos = 18;
    const QString xml = construir(d, e);

    EXPECT_EQ(contar(xml, QStringLiteral("IBSCBS")), 2);
    // Occurrences count from 0, so 1 is the second item's group.
    const QString segundo = extrairElemento(xml, "IBSCBS", 1);
    EXPECT_EQ(valor(segundo, QStringLiteral("CST")), QStringLiteral("000"));
    EXPECT_EQ(valor(segundo, QStringLiteral("cClassTrib")), QStringLiteral("000001"));
    // 100.00 - 10.00 - 18.00 - 0.59 - 2.74
    EXPECT_EQ(valor(extrairElemento(xml, "gIBSCBS"), QStringLiteral("vBC")), QStringLiteral("68.67"));
    // IBS is written wholly as the state's share and the municipal rate stays at zero. These rates
    // take four decimals, where the ICMS rate takes two.
    EXPECT_EQ(valor(xml, QStringLiteral("pIBSUF")), QStringLiteral("0.1000"));
    EXPECT_EQ(valor(xml, QStringLiteral("pIBSMun")), QStringLiteral("0.0000"));
    EXPECT_EQ(valor(xml, QStringLiteral("pCBS")), QStringLiteral("0.9000"));
    EXPECT_EQ(valor(xml, QStringLiteral("vIBSUF")), QStringLiteral("0.01"));
    EXPECT_EQ(valor(xml, QStringLiteral("vIBSMun")), QStringLiteral("0.00"));
    EXPECT_EQ(contar(xml, QStringLiteral("gRed")), 0);
    const QString totais = extrairElemento(xml, "IBSCBSTot");
    // The sum of the bases of the two classified items, 68.67 + 10.00. The third item's 5.00 is
    // absent.
    EXPECT_EQ(valor(totais, QStringLiteral("vBCIBSCBS")), QStringLiteral("78.67"));
    // Two items of 1 cent and of 9 cents, in agreement with the totals stored in the document.
    EXPECT_EQ(valor(totais, QStringLiteral("vIBS")), QStringLiteral("0.02"));
    EXPECT_EQ(valor(totais, QStringLiteral("vCBS")), QStringLiteral("0.18"));
    // The sentence for the reader uses a decimal comma, unlike the numeric elements.
    EXPECT_TRUE(
        valor(xml, QStringLiteral("infCpl"))
            ->contains(QStringLiteral(
                "Reforma Tributaria (EC 132/2023 - Transicao 2026): Total IBS: R$ 0,02 | Total CBS: R$ 0,18.")));
    esperaValido(xml, kPl010);
  }
}

// Two separate reasons to omit the group: a company under Simples, even with a complete item, and
// an item whose classification is incomplete.
TEST(FiscalXml, SemGrupoIbsCbsNoSimplesOuSemClassificacao) {
  FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
  d.itens[0] = comIbsCbs(d.itens[0]);
  EXPECT_EQ(contar(construir(d, empresaSimples()), QStringLiteral("IBSCBS")), 0);
  const EmpresaModel normal = empresaNormal();
  FiscalDocumentoModel n = documento(normal, QStringLiteral("65"));
  n.itens[0].cclassTrib = QStringLiteral("000001");  // classification without CST
  const QString xml = construir(n, normal);
  EXPECT_EQ(contar(xml, QStringLiteral("IBSCBS")), 0);
  // With no item group the totals group must go too; it would otherwise sum nothing.
  EXPECT_EQ(contar(xml, QStringLiteral("IBSCBSTot")), 0);
}

// Letters in the CNPJ have to survive in the key, the issuer and the recipient, so nothing on the
// way may reduce it to digits.
TEST(FiscalXml, CnpjAlfanumericoNaChaveNoEmitenteENoDestinatario) {
  EmpresaModel e = empresaNormal();
  e.cnpj = QStringLiteral("12ABC34501DE35");
  const QString baseDest = QStringLiteral("AB1CD2EF3GH4");
  // The check digits are computed from the 12-character base, which keeps the recipient valid if
  // the base is changed.
  const QString cnpjDest = baseDest + DocumentNormalizer::cnpjCheckDigits(baseDest);
  for (const QString& modelo : {QStringLiteral("65"), QStringLiteral("55")}) {
    SCOPED_TRACE(modelo.toStdString());
    FiscalDocumentoModel d = documento(e, modelo);
    if (modelo == QLatin1String("55")) destinatarioEmpresaRj(d, cnpjDest);
    d.itens[0] = comIbsCbs(d.itens[0]);
    const QString chave = d.chaveAcesso;
    // The issuer's CNPJ takes the 14 characters from index 6 of the key.
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    // Checked by the test's own arithmetic, so an error shared by the key helper and the builder
    // would still show.
    EXPECT_EQ(chave.at(43).digitValue(), dvConferido(chave.left(43)));
    const QString xml = construir(d, e);
    // Looked up inside emit, because dest may hold a CNPJ as well.
    EXPECT_EQ(valor(extrairElemento(xml, "emit"), QStringLiteral("CNPJ")), QStringLiteral("12ABC34501DE35"));
    if (modelo == QLatin1String("55")) {
      EXPECT_EQ(valor(extrairElemento(xml, "dest"), QStringLiteral("CNPJ")), cnpjDest);
    }
    esperaValido(xml, kPl010);
  }

  // Voiding and cancellation of the same issuer.
  const QString inut = FiscalXmlBuilder::instance().construirXmlInutilizacao(
      e, AmbienteFiscal::homologacao, QStringLiteral("Numeração pulada por falha"), QStringLiteral("65"), 10, 12, 1);
  // Takes the text between Id=" and the next quote.
  const QString idInut = inut.section(QStringLiteral("Id=\""), 1).section(QLatin1Char('"'), 0, 0);
  // ID, state 2, year 2, CNPJ 14, model 2, series 3 and two numbers of 9: 43 characters in all.
  EXPECT_EQ(idInut.size(), 43);
  // Model 65, series 001, then 10 and 12 padded to nine digits. The serie element below holds the
  // same series unpadded.
  EXPECT_TRUE(idInut.endsWith(QStringLiteral("65001000000010000000012")));
  // The year comes from the clock, as the call takes no date; the test reads the clock in the same
  // way.
  EXPECT_EQ(valor(inut, QStringLiteral("ano")), QString::number(QDate::currentDate().year() % 100));
  EXPECT_EQ(valor(inut, QStringLiteral("serie")), QStringLiteral("1"));
  esperaValido(inut, kPl010, QStringLiteral("inutNFe_v4.00.xsd"), "infInut");

  FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
  const QString evento = FiscalXmlBuilder::instance().construirXmlCancelamento(
      d, e, QStringLiteral("Venda desfeita a pedido do cliente"), QStringLiteral("135260000000001"));
  const QString idEvento = evento.section(QStringLiteral("Id=\""), 1).section(QLatin1Char('"'), 0, 0);
  // ID, event code 110111, the 44-character key and a two-digit sequence make 54.
  EXPECT_EQ(idEvento.size(), 54);
  EXPECT_EQ(idEvento, QStringLiteral("ID110111") + d.chaveAcesso + QStringLiteral("01"));
  const QString assinado = assinar(evento, "infEvento");
  // The schema describes the batch that is sent, so the signed event is wrapped here. Cutting from
  // <evento drops whatever stands before it, such as an XML declaration, which may not appear
  // inside another document.
  const QString lote = QStringLiteral(
                           "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                           "<idLote>1</idLote>") +
                       assinado.mid(assinado.indexOf(QStringLiteral("<evento"))) + QStringLiteral("</envEvento>");
  EXPECT_EQ(errosXsd(lote, kPl010, QStringLiteral("envEvento_v1.00.xsd")), QString());
  // The inner group has a schema of its own and is judged unsigned, as a document by itself.
  EXPECT_EQ(errosXsd(extrairElemento(evento, "detEvento"), kPl010, QStringLiteral("e110111_v1.00.xsd")), QString());
}

// The same two requests with a numeric CNPJ, now with attention to how the justification is
// cleaned, padded and cut.
TEST(FiscalXml, CancelamentoEInutilizacaoNumericosValidamNosSchemasDoServico) {
  const EmpresaModel e = empresaSimples();
  FiscalDocumentoModel d = documento(e, QStringLiteral("65"));
  const QString evento = FiscalXmlBuilder::instance().construirXmlCancelamento(
      d, e, QStringLiteral("  Cliente desistiu & pediu <estorno>  "), QStringLiteral("135260000000001"));
  // Outer spaces go, while the special characters come back unchanged after being escaped and
  // parsed.
  EXPECT_EQ(valor(evento, QStringLiteral("xJust")), QStringLiteral("Cliente desistiu & pediu <estorno>"));
  EXPECT_EQ(valor(evento, QStringLiteral("cOrgao")), QStringLiteral("35"));
  EXPECT_EQ(valor(evento, QStringLiteral("tpAmb")), QStringLiteral("2"));
  const QString assinado = assinar(evento, "infEvento");
  const QString lote = QStringLiteral(
                           "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                           "<idLote>1</idLote>") +
                       assinado.mid(assinado.indexOf(QStringLiteral("<evento"))) + QStringLiteral("</envEvento>");
  EXPECT_EQ(errosXsd(lote, kPl010, QStringLiteral("envEventoCancNFe_v1.00.xsd")), QString());

  const QString inut = FiscalXmlBuilder::instance().construirXmlInutilizacao(
      e, AmbienteFiscal::producao, QStringLiteral("curta"), QStringLiteral("55"), 1, 1, 2);
  // The layout asks for at least 15 characters: the 5 of "curta" are followed by 10 dots.
  EXPECT_EQ(valor(inut, QStringLiteral("xJust")), QStringLiteral("curta.........."));
  EXPECT_EQ(valor(inut, QStringLiteral("tpAmb")), QStringLiteral("1"));
  esperaValido(inut, kPl010, QStringLiteral("inutNFe_v4.00.xsd"), "infInut");

  // The upper limit: 300 characters are cut to 255.
  EXPECT_EQ(valor(FiscalXmlBuilder::instance().construirXmlInutilizacao(
                      e, AmbienteFiscal::producao, QString(300, QLatin1Char('x')), QStringLiteral("55"), 1, 1, 2),
                  QStringLiteral("xJust"))
                ->size(),
            255);
}

// Both requests check the state code before they write anything and give the same message.
TEST(FiscalXml, EventoEInutilizacaoSemCodigoIbgeDaUfSaoRecusados) {
  EmpresaModel e = empresaSimples();
  e.codigoUfIbge.clear();
  const QString esperado =
      QStringLiteral("Não é possível gerar XML fiscal: Código IBGE da UF da empresa não está configurado (SP).");
  // Built from an intact company, because generating the key needs the state code that was cleared
  // in e.
  const FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
  EXPECT_EQ(mensagemDe([&] {
              FiscalXmlBuilder::instance().construirXmlCancelamento(d, e, QStringLiteral("justificativa longa"),
                                                                    QStringLiteral("1"));
            }),
            esperado);
  EXPECT_EQ(mensagemDe([&] {
              FiscalXmlBuilder::instance().construirXmlInutilizacao(
                  e, AmbienteFiscal::producao, QStringLiteral("justificativa longa"), QStringLiteral("65"), 1, 2, 1);
            }),
            esperado);
}

// A key of the right length is not enough; its check digit is verified as well.
TEST(FiscalXml, CancelamentoSemChaveValidaERecusado) {
  FiscalDocumentoModel d = documento(empresaSimples(), QStringLiteral("65"));
  // Adds one to the last digit and wraps at ten, so the check digit is wrong whatever the key was.
  d.chaveAcesso = d.chaveAcesso.left(43) + QString::number((d.chaveAcesso.right(1).toInt() + 1) % 10);
  EXPECT_EQ(
      mensagemDe([&] {
        FiscalXmlBuilder::instance().construirXmlCancelamento(
            d, empresaSimples(), QStringLiteral("justificativa longa"), QStringLiteral("1"));
      }),
      QStringLiteral("Não é possível gerar o cancelamento: o documento nº 4567 não tem uma chave de acesso válida."));
}

// Document and settings disagree in both halves of the test, first one way and then the other, so
// that reading the environment from the wrong one would show.
TEST(FiscalXml, AmbienteEscritoEODoDocumentoNaoODaConfiguracao) {
  const EmpresaModel e = empresaSimples();
  FiscalDocumentoModel d = documento(e, QStringLiteral("65"));
  d.destinatarioCpfCnpj = QStringLiteral("123.456.789-09");
  d.destinatarioNome = QStringLiteral("Consumidor final");
  const EmpresaFiscalConfigModel producao = configuracao(AmbienteFiscal::producao);

  const QString homologacao = construir(d, e, producao);
  EXPECT_EQ(valor(homologacao, QStringLiteral("tpAmb")), QStringLiteral("2"));
  // In the test environment the recipient's name gives way to this fixed sentence, though the CPF
  // is kept.
  EXPECT_EQ(valor(extrairElemento(homologacao, "dest"), QStringLiteral("xNome")),
            QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
  // After the key the QR code carries its layout version, the environment and the token number, so
  // the 2 in the middle must follow the document too.
  EXPECT_TRUE(valor(homologacao, QStringLiteral("qrCode"))->contains(QStringLiteral("|2|2|1|")));
  // the consumer's page for the key, not the QR code's address
  EXPECT_EQ(valor(homologacao, QStringLiteral("urlChave")),
            QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"));
  EXPECT_FALSE(
      valor(homologacao, QStringLiteral("qrCode"))->startsWith(*valor(homologacao, QStringLiteral("urlChave"))));
  // A cancellation receives no settings at all and takes its environment from the document.
  EXPECT_EQ(valor(FiscalXmlBuilder::instance().construirXmlCancelamento(d, e, QStringLiteral("justificativa longa"),
                                                                        QStringLiteral("1")),
                  QStringLiteral("tpAmb")),
            QStringLiteral("2"));

  // The opposite mix: a production document with test settings.
  d.ambiente = QStringLiteral("PRODUCAO");
  const QString xmlProducao = construir(d, e, configuracao(AmbienteFiscal::homologacao));
  EXPECT_EQ(valor(xmlProducao, QStringLiteral("tpAmb")), QStringLiteral("1"));
  const QString dest = extrairElemento(xmlProducao, "dest");
  // The punctuation typed in the CPF must be gone.
  EXPECT_EQ(valor(dest, QStringLiteral("CPF")), QStringLiteral("12345678909"));
  EXPECT_EQ(contar(dest, QStringLiteral("xNome")), 0);  // a consumer name is left out
  // 9 means not a contributor, the value for a consumer without state registration.
  EXPECT_EQ(valor(dest, QStringLiteral("indIEDest")), QStringLiteral("9"));
}

// One row per combination of regime, model and stored code, as the same code may be written
// differently in an NF-e and in an NFC-e.
struct CasoIcms {
  const char* crt;
  const char* modelo;
  const char* codigo;
  const char* grupo;    // the group written, or nullptr when the build is refused
  const char* escrito;  // the code written in it
};

TEST(FiscalXml, CadaCstECsosnNoGrupoDoLeiauteOuRecusado) {
  // Blank becomes 102 and "0" becomes 00. Under Simples the NFC-e turns 101 into 102 and 201, 202
  // or 203 into 500, while the NF-e writes 101 as it is and refuses those three.
  const CasoIcms casos[] = {
      {"3", "55", "00", "ICMS00", "00"},      {"3", "55", "0", "ICMS00", "00"},
      {"3", "55", "10", nullptr, ""},         {"3", "55", "20", nullptr, ""},
      {"3", "55", "30", nullptr, ""},         {"3", "55", "40", "ICMS40", "40"},
      {"3", "55", "41", "ICMS40", "41"},      {"3", "55", "50", "ICMS40", "50"},
      {"3", "55", "51", "ICMS51", "51"},      {"3", "55", "60", "ICMS60", "60"},
      {"3", "55", "70", nullptr, ""},         {"3", "55", "90", "ICMS90", "90"},
      {"3", "55", "61", nullptr, ""},         {"3", "65", "60", "ICMS60", "60"},
      {"3", "55", "99", nullptr, ""},         {"1", "55", "101", "ICMSSN101", "101"},
      {"1", "65", "101", "ICMSSN102", "102"}, {"1", "55", "102", "ICMSSN102", "102"},
      {"1", "55", "", "ICMSSN102", "102"},    {"1", "55", "103", "ICMSSN102", "103"},
      {"1", "55", "300", "ICMSSN102", "300"}, {"1", "55", "400", "ICMSSN102", "400"},
      {"1", "55", "201", nullptr, ""},        {"1", "55", "202", nullptr, ""},
      {"1", "55", "203", nullptr, ""},        {"1", "65", "201", "ICMSSN500", "500"},
      {"1", "65", "202", "ICMSSN500", "500"}, {"2", "65", "203", "ICMSSN500", "500"},
      {"1", "55", "500", "ICMSSN500", "500"}, {"1", "55", "900", "ICMSSN900", "900"},
      {"1", "55", "999", nullptr, ""},
  };
  for (const CasoIcms& c : casos) {
    SCOPED_TRACE(std::string(c.crt) + "/" + c.modelo + "/" + c.codigo);
    EmpresaModel e = empresaSimples();
    // Set before documento runs, since the regime decides which code its item starts with.
    e.crt = QString::fromLatin1(c.crt);
    FiscalDocumentoModel d = documento(e, QString::fromLatin1(c.modelo));
    if (d.modelo == QLatin1String("55")) destinatarioEmpresaRj(d);
    // Replaces the default item with one holding the code under test; the amount stays at 1000
    // cents, so the document totals still fit.
    d.itens[0] = item(QString::fromLatin1(c.codigo));
    // Filled in for all rows, even for codes whose group has no place for them, so that the totals
    // check at the end has something to catch.
    d.itens[0].valorBcIcmsCentavos = 1000;
    d.itens[0].aliquotaIcms = 4;
    d.itens[0].valorIcmsCentavos = 40;
    // A null group marks a refusal. The message has to name the item and the code so that the user
    // can find the product.
    if (!c.grupo) {
      const QString m = mensagemDe([&] { construir(d, e); });
      EXPECT_TRUE(m.startsWith(QStringLiteral("Não é possível gerar XML fiscal: o item 1 (CAFE TORRADO 500G) tem o ")))
          << m.toStdString();
      EXPECT_TRUE(m.contains(QString::fromLatin1(c.codigo))) << m.toStdString();
      continue;
    }
    const QString xml = construir(d, e);
    const QString grupo = extrairElemento(xml, c.grupo);
    // Stops the test here, as the checks that follow would say nothing useful about an empty
    // group.
    ASSERT_FALSE(grupo.isEmpty()) << xml.toStdString();
    EXPECT_EQ(valor(grupo, e.crt == QLatin1String("3") ? QStringLiteral("CST") : QStringLiteral("CSOSN")),
              QString::fromLatin1(c.escrito));
    esperaValido(xml, kPl010);
    // the totals are what the item's group carries, not the item's stored figures beside it
    const QString total = extrairElemento(xml, "ICMSTot");
    // A group without vBC, such as ICMS40, must leave the total at 0.00 even though the item
    // stores a base of 10.00.
    EXPECT_EQ(valor(total, QStringLiteral("vBC")), valor(grupo, QStringLiteral("vBC")).value_or("0.00"));
    EXPECT_EQ(valor(total, QStringLiteral("vICMS")), valor(grupo, QStringLiteral("vICMS")).value_or("0.00"));
  }
}

// Starts from a document that can be built and spoils one thing per case, comparing the whole
// message because it is what the user reads.
TEST(FiscalXml, DadosFaltandoDaoAMensagemExataENadaEConstruido) {
  const QString pre = QStringLiteral("Não é possível gerar XML fiscal: ");
  const QString preDest = QStringLiteral("Não é possível emitir a NF-e: ");
  // estragar receives company and document by reference and may damage either.
  struct Caso {
    std::function<void(EmpresaModel&, FiscalDocumentoModel&)> estragar;
    QString mensagem;
  };
  const QList<Caso> casos = {
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.itens.clear(); },
       QStringLiteral("[FISCAL][XML] O documento fiscal nº 4567 não possui itens de produto. O schema SEFAZ 4.00 "
                      "exige ao menos um elemento <det>.")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.codigoUfIbge.clear(); },
       pre + QStringLiteral("Código IBGE da UF da empresa não está configurado (SP).")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.codigoMunicipioIbge.reset(); },
       pre + QStringLiteral("Código IBGE do município da empresa (não informado) não pertence à UF (SP). Atualize o "
                            "cadastro da empresa.")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.codigoMunicipioIbge = QStringLiteral("3304557"); },
       pre + QStringLiteral("Código IBGE do município da empresa (3304557) não pertence à UF (SP). Atualize o "
                            "cadastro da empresa.")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.logradouro = QStringLiteral("  "); },
       pre + QStringLiteral("Logradouro da empresa emitente não cadastrado.")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.bairro.reset(); },
       pre + QStringLiteral("Bairro da empresa emitente não cadastrado.")},
      {[](EmpresaModel& e, FiscalDocumentoModel&) { e.cidade.reset(); },
       pre + QStringLiteral("Município/Cidade da empresa emitente não cadastrado.")},
      // the issuer's postal code fails before any recipient check
      {[](EmpresaModel& e, FiscalDocumentoModel& d) {
         // Seven digits, so it is invalid. With the recipient missing as well, the expected
         // message settles which check comes first.
         e.cep = QStringLiteral("1310-100");
         d.destinatarioCpfCnpj.reset();
       },
       pre + QStringLiteral("CEP da empresa emitente deve conter 8 dígitos.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioCpfCnpj = QStringLiteral("11111111111"); },
       QStringLiteral("[FISCAL][XML] A emissão de NF-e (Modelo 55) exige a identificação do destinatário com CPF ou "
                      "CNPJ válido perante o schema da SEFAZ.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioCpfCnpj = QStringLiteral("33000167000100"); },
       QStringLiteral("[FISCAL][XML] A emissão de NF-e (Modelo 55) exige a identificação do destinatário com CPF ou "
                      "CNPJ válido perante o schema da SEFAZ.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioLogradouro.reset(); },
       preDest + QStringLiteral("Logradouro do destinatário não cadastrado.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioBairro = QString(); },
       preDest + QStringLiteral("Bairro do destinatário não cadastrado.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioCodigoMunicipio = QStringLiteral("330455"); },
       preDest + QStringLiteral("Código IBGE do município do destinatário deve possuir 7 dígitos.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioMunicipio.reset(); },
       preDest + QStringLiteral("Município do destinatário não cadastrado.")},
      {[](EmpresaModel&, FiscalDocumentoModel& d) { d.destinatarioUf = QStringLiteral("R"); },
       preDest + QStringLiteral("UF do destinatário não cadastrada.")},
  };
  for (const Caso& c : casos) {
    // Made anew for each case, so the damage from one does not reach the next.
    EmpresaModel e = empresaSimples();
    FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
    destinatarioEmpresaRj(d);
    // Runs after documento, so the key was generated while the company was still complete.
    c.estragar(e, d);
    EXPECT_EQ(mensagemDe([&] { construir(d, e); }), c.mensagem);
  }
  // The NFC-e never drops a consumer it was given: a wrong CPF is refused, none leaves `dest` out.
  const EmpresaModel e = empresaSimples();
  FiscalDocumentoModel nfce = documento(e, QStringLiteral("65"));
  // Wrong check digits under valid formatting. The message shows the number with its punctuation
  // removed.
  nfce.destinatarioCpfCnpj = QStringLiteral("123.456.789-00");
  EXPECT_EQ(mensagemDe([&] { construir(nfce, e); }),
            QStringLiteral("[FISCAL][XML] O CPF/CNPJ do consumidor (12345678900) é inválido."));
  nfce.destinatarioCpfCnpj.reset();
  EXPECT_EQ(contar(construir(nfce, e), QStringLiteral("dest")), 0);
}

// Covers the three fates of awkward characters: markup is escaped and returns unchanged, line
// breaks and tabs become spaces, and control characters disappear.
TEST(FiscalXml, TextoComCaracteresEspeciaisEEscapadoEVoltaIgual) {
  EmpresaModel e = empresaSimples();
  e.razaoSocial = QStringLiteral("Açougue & Cia \"Irmãos\" <Ltda> 'ME'");
  FiscalDocumentoModel d = documento(e, QStringLiteral("65"));
  d.itens[0].descricao = QStringLiteral("PÃO FRANCÊS < 50g & \"macio\"");
  // Line break and tab shrink to one space. The long tail takes the text past the 500 characters
  // infAdProd may have.
  d.itens[0].infAdProd = QStringLiteral("linha um\r\n\tlinha dois") + QString(600, QLatin1Char('x'));
  // XML 1.0 does not admit this control character even when escaped, so it has to be dropped for
  // the document to be parsed.
  d.informacoesComplementares = QStringLiteral("Obrigado\x01 pela preferência!");
  const QString xml = construir(d, e);
  // Read back through a parser, so the comparison proves the escaping without fixing which
  // entities are used.
  EXPECT_EQ(valor(xml, QStringLiteral("xNome")), e.razaoSocial);
  EXPECT_EQ(valor(xml, QStringLiteral("xProd")), d.itens[0].descricao);
  EXPECT_EQ(valor(xml, QStringLiteral("infAdProd"))->size(), 500);
  EXPECT_TRUE(valor(xml, QStringLiteral("infAdProd"))->startsWith(QStringLiteral("linha um linha dois")));
  // The document's own text comes after the standing phrases, hence endsWith.
  EXPECT_TRUE(valor(xml, QStringLiteral("infCpl"))->endsWith(QStringLiteral("Obrigado pela preferência!")));
  esperaValido(xml, kPl010);
}

// The note to the tax authority typed on the NF-e screen goes in infAdFisco, in one line and
// before the complementary text, as the layout orders them; a blank one writes no element.
TEST(FiscalXml, InformacoesParaOFiscoNoInfAdFisco) {
  const EmpresaModel e = empresaSimples();
  // Besides the ordinary text there is one made of spaces and a line break, which must count as
  // nothing typed.
  const struct {
    const char* caso;
    const char* digitado;
    const char* esperado;  // none: no element
  } casos[] = {
      {"texto em duas linhas", "Isento conforme art. 7º do RICMS/SP;\r\nprocesso nº 123 & anexo <A>",
       "Isento conforme art. 7º do RICMS/SP; processo nº 123 & anexo <A>"},
      {"só espaços", "  \n ", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
    destinatarioEmpresaRj(d);
    d.informacoesFisco = QString::fromUtf8(c.digitado);
    const QString xml = construir(d, e);
    if (c.esperado) {
      EXPECT_EQ(valor(xml, QStringLiteral("infAdFisco")), QString::fromUtf8(c.esperado));
      // infCpl is present here because of the standing phrase for Simples. A missing infAdFisco
      // would give -1 and pass this line, but the check before it catches that.
      EXPECT_LT(xml.indexOf(QStringLiteral("<infAdFisco>")), xml.indexOf(QStringLiteral("<infCpl>")));
    } else {
      EXPECT_EQ(contar(xml, QStringLiteral("infAdFisco")), 0);
    }
    // Both notes share a single infAdic; a second one would break the schema.
    EXPECT_EQ(contar(xml, QStringLiteral("infAdic")), 1);
    esperaValido(xml, kPl010);
  }
}

// What the NF-e screen chose for the note is what the note says: the buyer's presence, the final
// consumer, the intermediary (asked by the layout for a sale not made in the shop) and the text
// it prints, beside the standing phrases; nothing chosen keeps the settings and the recipient's.
TEST(FiscalXml, EscolhasDaTelaDaNfeNoIdeENoInfCpl) {
  const EmpresaModel e = empresaSimples();
  EmpresaFiscalConfigModel c = configuracao();
  // The fallback for the last case, in which no presence is chosen.
  c.indicadorPresencaPadraoNfe = QStringLiteral("1");
  c.informacoesComplementares = QStringLiteral("Texto fixo da loja");
  const QString texto = QStringLiteral("Observação: entrega às 14h <portão B> & \"doca 2\"");
  // A null presenca or final_ means that nothing was chosen on the screen, not that a blank was.
  const struct {
    const char* caso;
    const char* indIe;  // of the recipient
    const char* presenca;
    const char* final_;
    const char* esperadoPres;
    const char* esperadoFinal;
    const char* esperadoIntermed;  // none: no element
  } casos[] = {
      {"internet, consumidor", "9", "2", "1", "2", "1", "0"},
      {"outros não presencial, revenda", "1", "9", "0", "9", "0", "0"},
      {"não se aplica, consumidor", "9", "0", "1", "0", "1", nullptr},
      {"presencial, contribuinte consumidor", "1", "1", "1", "1", "1", nullptr},
      {"nada escolhido: configuração e indicador", "1", nullptr, nullptr, "1", "0", nullptr},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
    destinatarioEmpresaRj(d);
    d.destinatarioIndicadorIe = QString::fromLatin1(k.indIe);
    // Compared through std::string because == on two char pointers compares addresses. A
    // non-contributor has no registration to write, so it is cleared.
    if (k.indIe == std::string("9")) d.destinatarioIe.reset();
    if (k.presenca) d.indicadorPresenca = QString::fromLatin1(k.presenca);
    if (k.final_) d.consumidorFinal = QString::fromLatin1(k.final_);
    // Set in every case, so it is the presence that decides: 2 and 9 write indIntermed, 0 and 1
    // leave it out.
    d.indicadorIntermediador = QStringLiteral("0");
    d.informacoesContribuinte = texto;
    const QString xml = construir(d, e, c);
    EXPECT_EQ(valor(xml, QStringLiteral("indPres")), QString::fromLatin1(k.esperadoPres));
    EXPECT_EQ(valor(xml, QStringLiteral("indFinal")), QString::fromLatin1(k.esperadoFinal));
    if (k.esperadoIntermed)
      EXPECT_EQ(valor(xml, QStringLiteral("indIntermed")), QString::fromLatin1(k.esperadoIntermed));
    else
      EXPECT_EQ(contar(xml, QStringLiteral("indIntermed")), 0);
    const QString infCpl = valor(xml, QStringLiteral("infCpl")).value_or(QString());
    // Three sources meet in infCpl: the legal phrase, which must open it, the fixed text of the
    // settings and the text typed for this note.
    EXPECT_TRUE(infCpl.contains(texto)) << infCpl.toStdString();
    EXPECT_TRUE(infCpl.contains(QStringLiteral("Texto fixo da loja"))) << infCpl.toStdString();
    EXPECT_TRUE(infCpl.startsWith(QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP"))) << infCpl.toStdString();
    // Looks at the raw text, as the parsed value above has lost its escaping and could not show
    // it.
    EXPECT_TRUE(xml.contains(QStringLiteral("&lt;portão B&gt; &amp;"))) << xml.toStdString();
    esperaValido(xml, kPl010);
  }
  // a marketplace sale needs data no document here carries: refused by name, nothing built
  FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
  destinatarioEmpresaRj(d);
  // Presence 2 is one of the values for which the intermediary is written, so the 1 on the next
  // line is taken into account.
  d.indicadorPresenca = QStringLiteral("2");
  d.indicadorIntermediador = QStringLiteral("1");
  EXPECT_TRUE(mensagemDe([&] { construir(d, e, c); }).contains(QStringLiteral("intermediador (marketplace)")));
}

// A contributor without its registration's digits ("ISENTO") is refused in words, never written
// as an empty IE the schema refuses in its own terms; the NFC-e is not judged by it.
TEST(FiscalXml, ContribuinteComIeIsentoRecusadoComACausa) {
  const EmpresaModel e = empresaSimples();
  // destinatarioEmpresaRj marks the recipient as a contributor, and none of these three texts
  // holds a digit to write as its registration.
  for (const char* ie : {"ISENTO", "", "  "}) {
    SCOPED_TRACE(ie);
    FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
    destinatarioEmpresaRj(d);
    d.destinatarioIe = QString::fromLatin1(ie);
    const QString m = mensagemDe([&] { construir(d, e); });
    EXPECT_TRUE(m.contains(QStringLiteral("\"1 — Contribuinte ICMS\" e não tem Inscrição Estadual")))
        << m.toStdString();
  }
}

// One document gathers the rarer formats, so that they are also validated together; each
// expectation below answers to one of the fields changed here.
TEST(FiscalXml, FormatosPagamentosTransporteEContingencia) {
  const EmpresaModel e = empresaSimples();
  FiscalDocumentoModel d = documento(e, QStringLiteral("55"));
  destinatarioEmpresaRj(d);
  d.serie = QStringLiteral("001");
  // The emission type is part of the key. documento made it for normal emission, so it is
  // generated again with "9" to agree with tipoEmissao.
  d.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(e.cnpj, e.codigoUfIbge, d.dataEmissao, QStringLiteral("55"),
                                                            d.numero, d.serie, QStringLiteral("9"));
  d.tipoEmissao = QStringLiteral("9");
  // A technical error text is no reason to print on a fiscal document; the builder swaps it for
  // its standard phrase, checked in xJust below.
  d.motivoContingencia = QStringLiteral("NullPointerException at line 3");
  // Spaces and a dot as from a printed copy. The 44 digits alone go into refNFe.
  d.chaveReferenciada = QStringLiteral("3526 0311 2223 3300 0181.5500 1000 0000 0110 0000 0011");
  d.itens[0].quantidadeComercial = 2.5;
  d.itens[0].csosnCstIcms = QStringLiteral("101");
  // Under CSOSN 101 these two become the credit rate and the credit amount, 1.25 and 0.13.
  d.itens[0].aliquotaIcms = 1.25;
  d.itens[0].valorIcmsCentavos = 13;
  // A missing barcode is written as SEM GTIN, for both the commercial and the taxable unit,
  // whereas an empty CEST writes no element.
  d.itens[0].codigoBarrasGtin.reset();
  d.itens[0].cest = QString();
  // "7" is padded to "07" and goes to the untaxed group. "3" goes to the group taxed by quantity,
  // whose base is the 2.5 units and not the amount.
  d.itens[0].cstPis = QStringLiteral("7");
  d.itens[0].cstCofins = QStringLiteral("3");
  d.itens[0].aliquotaCofins = 0.5;
  d.transpPlaca = QStringLiteral("abc-1d23");
  d.transpPesoBruto = 12.5;
  d.pagamentos[0].tPagSefaz = QStringLiteral("1");
  FiscalDocumentoPagamentoModel cartao;
  cartao.tPagSefaz = QStringLiteral("04");
  cartao.tipoIntegracao = QStringLiteral("2");
  cartao.valorCentavos = 5;
  d.pagamentos << cartao;
  d.valorTrocoCentavos = 150;
  const QString xml = construir(d, e);

  EXPECT_EQ(valor(xml, QStringLiteral("serie")), QStringLiteral("1"));
  // Contingency starts at the emission time itself.
  EXPECT_EQ(valor(xml, QStringLiteral("dhCont")), valor(xml, QStringLiteral("dhEmi")));
  EXPECT_EQ(valor(xml, QStringLiteral("xJust")), QStringLiteral("SEFAZ Autorizadora Estadual Indisponivel"));
  EXPECT_EQ(valor(xml, QStringLiteral("refNFe")), QStringLiteral("35260311222333000181550010000000011000000011"));
  EXPECT_EQ(valor(xml, QStringLiteral("cEAN")), QStringLiteral("SEM GTIN"));
  EXPECT_EQ(valor(xml, QStringLiteral("cEANTrib")), QStringLiteral("SEM GTIN"));
  EXPECT_EQ(contar(xml, QStringLiteral("CEST")), 0);
  EXPECT_EQ(valor(xml, QStringLiteral("NCM")), QStringLiteral("09012100"));
  // Quantities take four decimals, while weights such as pesoB take three.
  EXPECT_EQ(valor(xml, QStringLiteral("qCom")), QStringLiteral("2.5000"));
  EXPECT_EQ(valor(xml, QStringLiteral("pCredSN")), QStringLiteral("1.25"));
  EXPECT_EQ(valor(xml, QStringLiteral("vCredICMSSN")), QStringLiteral("0.13"));
  EXPECT_EQ(valor(extrairElemento(xml, "PISNT"), QStringLiteral("CST")), QStringLiteral("07"));
  EXPECT_EQ(valor(extrairElemento(xml, "COFINSQtde"), QStringLiteral("qBCProd")), QStringLiteral("2.5000"));
  EXPECT_EQ(valor(xml, QStringLiteral("placa")), QStringLiteral("ABC1D23"));
  EXPECT_EQ(valor(xml, QStringLiteral("pesoB")), QStringLiteral("12.500"));
  EXPECT_EQ(contar(xml, QStringLiteral("pesoL")), 0);
  EXPECT_EQ(valor(xml, QStringLiteral("vTroco")), QStringLiteral("1.50"));
  const QString segundoPag = extrairElemento(xml, "card", 0);
  // The card group belongs to the second payment, hence the one occurrence in the whole text.
  EXPECT_EQ(contar(xml, QStringLiteral("card")), 1);  // the cash payment has none
  EXPECT_EQ(valor(segundoPag, QStringLiteral("tpIntegra")), QStringLiteral("2"));
  // The two counts are added, so one line proves both absent.
  EXPECT_EQ(contar(segundoPag, QStringLiteral("tBand")) + contar(segundoPag, QStringLiteral("cAut")), 0);
  // Pins the order of the phrases. The tax estimate is consistent in itself: 1.35 + 1.70 + 0.00 =
  // 3.05, which is 30.50% of 10.00. Amounts use a comma and the percentage a dot.
  EXPECT_EQ(valor(xml, QStringLiteral("infCpl")).value_or(QString()).toStdString(),
            "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. NAO GERA DIREITO A CREDITO FISCAL DE "
            "IPI. EMITIDA EM CONTINGENCIA - Pendente de autorizacao. Trib aprox R$ 3,05 (30.50%) Fed R$ 1,35, Est "
            "R$ 1,70, Mun R$ 0,00. Fonte: Estimativa propria por NCM (sem tabela IBPT).");
  esperaValido(xml, kPl010);

  // No payments: one cash payment of the total.
  d.pagamentos.clear();
  // The change goes as well, since it belonged to the payments just removed.
  d.valorTrocoCentavos = 0;
  const QString semPagamento = construir(d, e);
  EXPECT_EQ(contar(semPagamento, QStringLiteral("detPag")), 1);
  // The amount comes from the document total of 1000 cents.
  EXPECT_EQ(valor(semPagamento, QStringLiteral("vPag")), QStringLiteral("10.00"));
}

// Both helpers are static, so they are tried directly without building a document.
TEST(FiscalXml, FormatoDeDataHoraEJustificativaDeContingencia) {
  // The time is written with its own offset and not moved to UTC. Milliseconds are cut, so 9.999
  // seconds stay 09, and UTC is written as +00:00 instead of Z.
  EXPECT_EQ(FiscalXmlBuilder::formatarDataHoraUtc(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9, 999), Qt::UTC)),
            QStringLiteral("2026-03-09T14:05:09+00:00"));
  // An offset with half an hour shows that minutes are kept and that the sign covers both parts.
  EXPECT_EQ(FiscalXmlBuilder::formatarDataHoraUtc(
                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60))),
            QStringLiteral("2026-01-02T03:04:05-03:30"));
  const QString fallback = QStringLiteral("Falha de comunicacao com a SEFAZ autorizadora");
  // The fallback replaces a missing reason, one too short after trimming, and one that reads like
  // a program error.
  EXPECT_EQ(FiscalXmlBuilder::sanitizarJustificativa(std::nullopt, fallback), fallback);
  EXPECT_EQ(FiscalXmlBuilder::sanitizarJustificativa(QStringLiteral("  curta  "), fallback), fallback);
  EXPECT_EQ(
      FiscalXmlBuilder::sanitizarJustificativa(QStringLiteral("RangeError: value not in inclusive range"), fallback),
      fallback);
  // White space is collapsed before the markup characters are removed, which is why the two spaces
  // around the dropped & remain before "tal".
  EXPECT_EQ(FiscalXmlBuilder::sanitizarJustificativa(
                QStringLiteral("Sem\tinternet\r\n na loja <desde> as 10h & \"tal\""), fallback),
            QStringLiteral("Sem internet na loja desde as 10h  tal"));
  // The cut at 255 characters falls just after the space, which is then trimmed, leaving 254. The
  // order matters: trimming first would leave a trailing space.
  const QString longa = FiscalXmlBuilder::sanitizarJustificativa(
      QString(254, QLatin1Char('a')) + QStringLiteral(" b") + QString(50, QLatin1Char('c')), fallback);
  EXPECT_EQ(longa, QString(254, QLatin1Char('a')));
}

// Whole documents with a fixed key against texts read and checked once by hand: any change
// in element order, formats or escaping shows here.
TEST(FiscalXml, DocumentosDeReferenciaIguaisAoTextoConferido) {
  // Each case names its reference file, along with the company and the model to build from.
  struct Caso {
    const char* arquivo;
    EmpresaModel empresa;
    QString modelo;
  };
  const Caso casos[] = {{"nfce_simples_consumidor.xml", empresaSimples(), QStringLiteral("65")},
                        {"nfe_normal_interestadual_ibscbs.xml", empresaNormal(), QStringLiteral("55")}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    FiscalDocumentoModel d = documento(c.empresa, c.modelo);
    // Keeps the first 35 characters, through the emission type, and fixes the 8-character code so
    // that the text is the same on each run. The check digit covers that code and has to be
    // computed again.
    const QString corpo = d.chaveAcesso.left(35) + QStringLiteral("12345678");
    d.chaveAcesso = corpo + QString::number(FiscalChaveAcessoHelper::calcularDigitoVerificador(corpo));
    // The NF-e also carries tax reform groups, item notes, a card payment and transport data, so
    // that the reference covers the order of those parts.
    if (c.modelo == QLatin1String("55")) {
      destinatarioEmpresaRj(d);
      d.itens[0] = comIbsCbs(d.itens[0]);
      d.itens[0].infAdProd = QStringLiteral("Lote 12 & validade 03/2027");
      d.pagamentos[0].tPagSefaz = QStringLiteral("03");
      d.modFrete = QStringLiteral("0");
      d.transpPlaca = QStringLiteral("abc-1d23");
      d.transpQtdVolumes = 1;
      d.transpPesoBruto = 1.2;
    }
    const QString xml = construir(d, c.empresa);
    const QString caminho =
        QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/fiscal/") + QString::fromLatin1(c.arquivo);
    QFile f(caminho);
    // Without a reference the text just built is left in the build folder to be read and checked.
    // The test still fails, so a new reference can't be adopted unnoticed.
    if (!f.open(QIODevice::ReadOnly)) {
      QFile novo(QStringLiteral(BALCORA_BINARY_DIR "/") + QString::fromLatin1(c.arquivo));
      if (novo.open(QIODevice::WriteOnly)) novo.write(xml.toUtf8());
      ADD_FAILURE() << "sem texto de referência; o gerado ficou em " << novo.fileName().toStdString();
      continue;
    }
    // trimmed() forgives a final line break in the file; anything else must match character by
    // character.
    EXPECT_EQ(xml, QString::fromUtf8(f.readAll()).trimmed());
    // Equality alone would accept a reference that is itself invalid, so the schema is asked as
    // well.
    esperaValido(xml, kPl010);
  }
}

}  // namespace
