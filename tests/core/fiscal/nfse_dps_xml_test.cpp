// The DPS and event documents against the national layout 1.01 (the test copy of the official
// package, with the local overrides of its LEIAME).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "core/utils/document_normalizer.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/dps_xml_builder.h"
#include "services/nfse/nfse_event_xml_builder.h"
#include "test_paths.h"

namespace nfse_dps_xml_teste {

// BALCORA_SOURCE_DIR has to expand to a string literal, because it is joined here to the literal
// that follows and QStringLiteral takes nothing else.
const QString kPastaNfse = QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01");
// the tax authority's example of a lettered CNPJ
const QString kCnpjComLetras = QStringLiteral("12ABC34501DE35");
// An access key of 50 characters: 8, then a "2" followed by the 14 digits of the CNPJ
// 11222333000181, then 27 sevens. The event test cuts it at fixed positions and changes index 49,
// the last one, so its length must stay as it is.
const QString kChave = QStringLiteral("35503082") + QStringLiteral("211222333000181") + QString(27, QLatin1Char('7'));

// A complete DPS for a company taker, from which the cases start. The documents, CEP, phone and
// service codes are written with punctuation on purpose, so that the fragments expected below also
// show that it is removed, as in 1.0101.10.00 becoming 101011000.
NfseDpsModel dpsBase() {
  NfseDpsModel d;
  d.empresaId = QStringLiteral("empresa-1");
  d.numero = 42;
  d.dataEmissao = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7));
  d.competencia = QStringLiteral("2026-12-18");
  d.prestadorCnpjCpf = QStringLiteral("11.222.333/0001-81");
  d.prestadorIm = QStringLiteral("5678");
  d.prestadorRazao = QStringLiteral("Oficina Exemplo Ltda");
  d.prestadorMunicipioIbge = QStringLiteral("3550308");
  d.tomadorTipoPessoa = QStringLiteral("PJ");
  d.tomadorCnpjCpf = QStringLiteral("33.000.167/0001-01");
  d.tomadorRazao = QStringLiteral("Cliente Empresa S/A");
  d.tomadorCep = QStringLiteral("01310-100");
  d.tomadorLogradouro = QStringLiteral("Av. Paulista");
  d.tomadorNumero = QStringLiteral("1000");
  d.tomadorBairro = QStringLiteral("Bela Vista");
  d.tomadorMunicipioIbge = QStringLiteral("3550308");
  d.tomadorEmail = QStringLiteral("fiscal@cliente.com.br");
  d.tomadorTelefone = QStringLiteral("(11) 3333-4444");
  d.municipioPrestacaoIbge = QStringLiteral("3550308");
  d.codigoTributacaoNacional = QStringLiteral("14.01.01");
  // Holds the characters that XML reserves in text together with accents and quotes. The expected
  // text has &, < and > escaped, while the accents and the double quotes come out as they are.
  d.discriminacaoServico = QStringLiteral("Revisão do motor & troca de óleo <5W30> \"sintético\"");
  d.nbsCodigo = QStringLiteral("1.0101.10.00");
  // Amounts are whole cents and leave as decimals: 150000 becomes 1500.00. The ISS is 5% of that,
  // 7500 cents, and since it is not withheld here the net value equals the service value.
  d.valorServicoCentavos = 150000;
  d.baseCalculoIssCentavos = 150000;
  d.aliquotaIss = 5.0;
  d.valorIssCentavos = 7500;
  d.valorLiquidoCentavos = 150000;
  // The Id tag is not set by hand above: completado() derives it from the provider, municipality,
  // series and number. A case that changes one of these has to clear the tag and call it again.
  return d.completado();
}

// One variant of the base DPS. The function receives a fresh copy to change, and the lists hold
// plain text searched for in the finished XML, so a fragment that spans several elements also
// fixes their order.
struct CasoDps {
  const char* nome;
  std::function<void(NfseDpsModel&)> ajustar;
  // The Id expected after the change. It is compared with the model's tag and again with the
  // attribute written in the XML.
  QString id;
  QStringList presentes;
  QStringList ausentes;
};

// 45 characters: "DPS", the municipality 3550308, a "2", the 14 characters of the CNPJ, the series
// padded to 5 and the number padded to 15. Number 42 thus ends as 000000000000042.
const QString kIdBase = QStringLiteral("DPS3550308211222333000181") + QStringLiteral("00001") +
                        QStringLiteral("000000000000042");


// The schema folders are static state of the validator and outlive a test. The fixture points them
// at the national package before the test body and clears them afterwards, so a test may change
// the folder without passing it on to the next.
class NfseDpsXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { XsdValidator::definirPastasSchemas({}, kPastaNfse); }
  void TearDown() override { XsdValidator::definirPastasSchemas({}, {}); }
};

// Every provider and taker the emission builds passes the official schema with the Id of its
// provider; what each variant declares is checked beside it.
TEST_F(NfseDpsXmlTest, CadaVarianteDePrestadorETomadorPassaNoSchemaOficial) {
  // Checked first, so that a mistake in the constant shows up here and not as a schema or builder
  // failure in the last case.
  ASSERT_TRUE(DocumentNormalizer::isCanonicalCnpj(kCnpjComLetras));
  // The absent names are mostly written without angle brackets, so that "tribFed" finds an opening
  // and a closing tag alike. "vDed>" keeps its bracket because the bare name would also match the
  // vDedRed group that its case expects.
  const std::vector<CasoDps> casos = {
      {"empresa com endereço completo",
       [](NfseDpsModel&) {},
       kIdBase,
       {"<prest><CNPJ>11222333000181</CNPJ><IM>000000000005678</IM><regTrib><opSimpNac>1</opSimpNac>"
        "<regEspTrib>0</regEspTrib></regTrib></prest>",
        "<toma><CNPJ>33000167000101</CNPJ><xNome>Cliente Empresa S/A</xNome><end><endNac><cMun>3550308</cMun>"
        "<CEP>01310100</CEP></endNac><xLgr>Av. Paulista</xLgr><nro>1000</nro><xBairro>Bela Vista</xBairro></end>"
        "<fone>1133334444</fone><email>fiscal@cliente.com.br</email></toma>",
        "<cTribNac>140101</cTribNac>", "<cNBS>101011000</cNBS>",
        "Revisão do motor &amp; troca de óleo &lt;5W30&gt; \"sintético\"",
        "<tribMun><tribISSQN>1</tribISSQN><tpRetISSQN>1</tpRetISSQN><pAliq>5.00</pAliq></tribMun>",
        "<totTrib><indTotTrib>0</indTotTrib></totTrib>", "<vServ>1500.00</vServ>",
        "<dhEmi>2026-12-18T09:05:07", "<serie>1</serie><nDPS>42</nDPS>"},
       {"tribFed", "vDescCondIncond", "vDedRed"}},
      {"pessoa com CPF, sem número de endereço",
       [](NfseDpsModel& d) {
         // The document moves from the CNPJ element to CPF, with its digits alone. A missing
         // street number becomes S/N, as the address group is still written, and the complement
         // follows it.
         d.tomadorTipoPessoa = QStringLiteral("PF");
         d.tomadorCnpjCpf = QStringLiteral("529.982.247-25");
         d.tomadorNumero.reset();
         d.tomadorComplemento = QStringLiteral("Apto 12");
       },
       kIdBase,
       {"<toma><CPF>52998224725</CPF>", "<nro>S/N</nro><xCpl>Apto 12</xCpl>"},
       {}},
      {"endereço sem bairro ou com CEP de 7 dígitos: sem grupo de endereço",
       [](NfseDpsModel& d) {
         // With a blank district and a CEP of seven digits the address group is left out whole
         // rather than written in part. The expected fragment joins xNome directly to fone, which
         // leaves no room for it.
         d.tomadorBairro = QStringLiteral("  ");
         d.tomadorCep = QStringLiteral("0131010");
       },
       kIdBase,
       {"<xNome>Cliente Empresa S/A</xNome><fone>1133334444</fone>"},
       {"<end>", "xLgr"}},
      {"pessoa sem documento: sem grupo do tomador",
       [](NfseDpsModel& d) {
         // Without a document the taker group disappears, name included: prest is followed at once
         // by serv, and "Consumidor" must not turn up anywhere in the XML.
         d.tomadorTipoPessoa = QStringLiteral("PF");
         d.tomadorCnpjCpf.reset();
         d.tomadorRazao = QStringLiteral("Consumidor");
       },
       kIdBase,
       {"</prest><serv>"},
       {"<toma>", "Consumidor"}},
      {"tomador no exterior com NIF, prestação no exterior",
       [](NfseDpsModel& d) {
         // The foreign identifier is sent as typed, hyphen included. The Brazilian address of the
         // base is still in the model, yet no address group may be written for this taker.
         d.tomadorTipoPessoa = QStringLiteral("EXTERIOR");
         d.tomadorCnpjCpf.reset();
         d.tomadorIdEstrangeiro = QStringLiteral("P-998877");
         d.tomadorPaisCodigo = QStringLiteral("US");
         // Lower case on purpose: the XML must carry US. The country takes the place of
         // cLocPrestacao although the municipality of the base is still filled in.
         d.paisPrestacaoCodigo = QStringLiteral("us");
       },
       kIdBase,
       {"<toma><NIF>P-998877</NIF><xNome>Cliente Empresa S/A</xNome><fone>", "<cPaisPrestacao>US</cPaisPrestacao>"},
       {"<end>", "endExt", "cLocPrestacao"}},
      {"tomador no exterior sem NIF",
       [](NfseDpsModel& d) {
         d.tomadorTipoPessoa = QStringLiteral("EXTERIOR");
         d.tomadorCnpjCpf.reset();
         // BR counts as a service at home, so the municipality is declared again. Without an
         // identifier the taker carries cNaoNIF in place of NIF.
         d.paisPrestacaoCodigo = QStringLiteral("BR");
       },
       kIdBase,
       {"<toma><cNaoNIF>0</cNaoNIF>", "<cLocPrestacao>3550308</cLocPrestacao>"},
       {"<NIF>", "<end>"}},
      {"ISS retido pelo tomador, com descontos e dedução",
       [](NfseDpsModel& d) {
         // Withholding turns tpRetISSQN from 1 into 2 and keeps the rate. The conditional discount
         // of 5 cents checks the padding, as it must read 0.05, next to 5000 as 50.00 and 10000 as
         // 100.00.
         d.issRetido = true;
         d.valorIssRetidoCentavos = 7500;
         d.valorDescontoIncondicionadoCentavos = 5000;
         d.valorDescontoCondicionadoCentavos = 5;
         d.valorDeducoesCentavos = 10000;
       },
       kIdBase,
       {"<tpRetISSQN>2</tpRetISSQN><pAliq>5.00</pAliq>",
        "<vDescCondIncond><vDescIncond>50.00</vDescIncond><vDescCond>0.05</vDescCond></vDescCondIncond>"
        "<vDedRed><vDR>100.00</vDR></vDedRed>"},
       {"vDed>"}},
      {"Simples Nacional ME/EPP: total aproximado do regime",
       [](NfseDpsModel& d) {
         // For this regime the 2.5 moves from pAliq to pTotTribSN, written 2.50, and replaces the
         // indTotTrib indicator. That is why both other names are listed as absent.
         d.prestadorOpSimpNac = 3;
         d.aliquotaIss = 2.5;
       },
       kIdBase,
       {"<opSimpNac>3</opSimpNac><regApTribSN>1</regApTribSN>", "<totTrib><pTotTribSN>2.50</pTotTribSN></totTrib>",
        "<tribMun><tribISSQN>1</tribISSQN><tpRetISSQN>1</tpRetISSQN></tribMun>"},
       {"pAliq", "indTotTrib"}},
      {"retenções federais de um tomador empresa",
       [](NfseDpsModel& d) {
         // Five different amounts, so that a swapped pair would show. The INSS goes to vRetCP, and
         // vRetCSLL holds the CSLL alone: 1500 cents give 15.00, not the 69.75 it would be with
         // PIS and COFINS added.
         d.valorRetPisCentavos = 975;
         d.valorRetCofinsCentavos = 4500;
         d.valorRetCsllCentavos = 1500;
         d.valorRetIrCentavos = 2250;
         d.valorRetInssCentavos = 16500;
       },
       kIdBase,
       {"<tribFed><piscofins><CST>01</CST><vPis>9.75</vPis><vCofins>45.00</vCofins>"
        "<tpRetPisCofins>3</tpRetPisCofins></piscofins><vRetCP>165.00</vRetCP><vRetIRRF>22.50</vRetIRRF>"
        "<vRetCSLL>15.00</vRetCSLL></tribFed><totTrib>"},
       {}},
      {"prestador com CNPJ alfanumérico e intermediário",
       [](NfseDpsModel& d) {
         d.prestadorCnpjCpf = QStringLiteral("12.abc.345/01de-35");
         // The tag still holds the Id of the base provider. It is emptied here and completado()
         // runs after the other changes, so the Id carries the new CNPJ in capitals and without
         // punctuation.
         d.dpsIdTag.clear();
         d.intermediarioCnpjCpf = QStringLiteral("529.982.247-25");
         d.intermediarioRazao = QStringLiteral("Corretora & Cia");
         d.nbsCodigo.reset();
         d = d.completado();
       },
       QStringLiteral("DPS35503082") + kCnpjComLetras + QStringLiteral("00001000000000000042"),
       {"<prest><CNPJ>12ABC34501DE35</CNPJ>",
        "<interm><CPF>52998224725</CPF><xNome>Corretora &amp; Cia</xNome></interm>"},
       {"cNBS"}},
  };
  // The order of checks helps to read a failure: first the Id, then the head of the document, then
  // the fragments, and the schema last. The schema alone would accept a well-formed document with
  // wrong values.
  for (const CasoDps& c : casos) {
    SCOPED_TRACE(c.nome);
    NfseDpsModel d = dpsBase();
    c.ajustar(d);
    EXPECT_EQ(d.dpsIdTag, c.id);
    const QString xml = DpsXmlBuilder::construirXmlDps(d);
    // Fixes the declaration, namespace, version, Id and tpAmb as one unbroken run, so extra white
    // space or another order of attributes fails here.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DPS "
                                              "xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.01\">"
                                              "<infDPS Id=\"") +
                               c.id + QStringLiteral("\"><tpAmb>2</tpAmb>")))
        << xml.left(200).toStdString();
    // The document is one line. The fragments that span several tags rely on it as well.
    EXPECT_FALSE(xml.contains(QLatin1Char('\n')));
    for (const QString& p : c.presentes) EXPECT_TRUE(xml.contains(p)) << p.toStdString() << "\n" << xml.toStdString();
    for (const QString& a : c.ausentes) EXPECT_FALSE(xml.contains(a)) << a.toStdString() << "\n" << xml.toStdString();
    const XsdValidationResult r = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseDps);
    EXPECT_TRUE(r.valido) << r.erros.join(QLatin1Char('\n')).toStdString() << "\n" << xml.toStdString();
  }
}

// The overrides are narrow: letters pass only in the CNPJ's twelve positions, and an official
// pattern elsewhere is untouched; the series anchors of the official text no longer refuse "1".
TEST_F(NfseDpsXmlTest, AjustesDoSchemaAceitamSoOQueODocumentoOficialPermitiria) {
  // The unchanged document must pass first. Each refusal below can then come only from the text
  // that was swapped.
  const NfseDpsModel d = dpsBase();
  const QString certo = DpsXmlBuilder::construirXmlDps(d);
  ASSERT_TRUE(XsdValidator::instance().validar(certo, TipoDocumentoFiscalXml::nfseDps).valido);
  struct Troca {
    const char* nome;
    QString de;
    QString para;
  };
  // The replacements keep the length of what they replace, or the length of a valid value,
  // wherever the letter is the point. In the series case left(25) and mid(30) leave room for
  // exactly the five characters 0000A, so the Id still has 45.
  const std::vector<Troca> recusadas = {
      {"letra no município do Id", d.dpsIdTag, QStringLiteral("DPS35503A8") + d.dpsIdTag.mid(10)},
      {"letra na série do Id", d.dpsIdTag, d.dpsIdTag.left(25) + QStringLiteral("0000A") + d.dpsIdTag.mid(30)},
      {"letra nos dígitos verificadores do CNPJ", QStringLiteral("<CNPJ>11222333000181</CNPJ>"),
       QStringLiteral("<CNPJ>1122233300018A</CNPJ>")},
      {"letra minúscula no CNPJ", QStringLiteral("<CNPJ>11222333000181</CNPJ>"),
       QStringLiteral("<CNPJ>11a22333000181</CNPJ>")},
      {"CPF com letra", QStringLiteral("<CNPJ>33000167000101</CNPJ>"), QStringLiteral("<CPF>5299822472A</CPF>")},
      {"série com letra", QStringLiteral("<serie>1</serie>"), QStringLiteral("<serie>A1</serie>")},
  };
  for (const Troca& t : recusadas) {
    SCOPED_TRACE(t.nome);
    QString xml = certo;
    // If the text to swap were missing, the replace would do nothing and the failure would wrongly
    // point at the schema.
    ASSERT_TRUE(xml.contains(t.de));
    xml.replace(t.de, t.para);
    const XsdValidationResult r = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseDps);
    EXPECT_FALSE(r.valido) << xml.toStdString();
    // The two lists go in step: one diagnostic for each error message.
    EXPECT_EQ(r.diagnosticos.size(), r.erros.size());
  }
  QString serieLonga = certo;
  // The five-digit form of the same series is valid too, so both "1" and "00001" have to pass.
  serieLonga.replace(QStringLiteral("<serie>1</serie>"), QStringLiteral("<serie>00001</serie>"));
  EXPECT_TRUE(XsdValidator::instance().validar(serieLonga, TipoDocumentoFiscalXml::nfseDps).valido);

  // with no package in the folder the check fails closed
  QTemporaryDir vazia;
  // The same document passed a moment ago in this test. A schema loaded from the earlier folder
  // must therefore not be used once the folder changes.
  XsdValidator::definirPastasSchemas({}, vazia.path());
  const XsdValidationResult semSchema = XsdValidator::instance().validar(certo, TipoDocumentoFiscalXml::nfseDps);
  EXPECT_FALSE(semSchema.valido);
  // Fatal on purpose: first() below needs a list that is not empty.
  ASSERT_EQ(semSchema.erros.size(), 1);
  EXPECT_TRUE(semSchema.erros.first().startsWith(QStringLiteral("Validação XSD indisponível")));
}

TEST_F(NfseDpsXmlTest, EventosDeCancelamentoESubstituicaoPassamNoSchemaOficial) {
  NfseEventoModel e;
  e.nfseId = QStringLiteral("nfse-1");
  e.dataEvento = QDateTime(QDate(2026, 12, 18), QTime(10, 0, 0));
  e.codigoMotivo = QStringLiteral("1");
  e.justificativa = QStringLiteral("Serviço cobrado em duplicidade <erro> & \"revisado\"");
  // Differs from the cancelled key in its last character only, so it keeps the length of 50 and
  // can still be told apart from it.
  e.chaveSubstituta = QString(kChave).replace(49, 1, QLatin1Char('8'));
  // The same layout as kChave with the lettered CNPJ in the middle: 8 + 1 + 14 + 27 = 50.
  const QString chaveLetras = QStringLiteral("35503082") + QStringLiteral("2") + kCnpjComLetras + QString(27, '7');
  struct CasoEvento {
    const char* nome;
    QString autor;
    QString chave;
    bool substituicao;
    QStringList presentes;
  };
  // The Id of the request is "PRE", the 50 characters of the key and the event type. The key typed
  // with a dot and a space must come out as plain kChave, and the reason "1" stays "1" in a
  // cancellation but becomes "01" in a substitution.
  const std::vector<CasoEvento> casos = {
      {"cancelamento por empresa",
       QStringLiteral("11.222.333/0001-81"),
       kChave,
       false,
       {"<infPedReg Id=\"PRE" + kChave + "101101\"><tpAmb>2</tpAmb><verAplic>",
        "<CNPJAutor>11222333000181</CNPJAutor><chNFSe>" + kChave + "</chNFSe><e101101><xDesc>Cancelamento de NFS-e"
        "</xDesc><cMotivo>1</cMotivo><xMotivo>Serviço cobrado em duplicidade &lt;erro&gt; &amp; \"revisado\""}},
      {"cancelamento por pessoa, chave digitada com pontos",
       QStringLiteral("529.982.247-25"),
       kChave.left(10) + QStringLiteral(".") + kChave.mid(10, 20) + QStringLiteral(" ") + kChave.mid(30),
       false,
       {"<CPFAutor>52998224725</CPFAutor><chNFSe>" + kChave + "</chNFSe>"}},
      {"substituição, motivo com dois dígitos",
       QStringLiteral("11222333000181"),
       kChave,
       true,
       {"<e105102><xDesc>Cancelamento de NFS-e por Substituição</xDesc><cMotivo>01</cMotivo>",
        "<chSubstituta>" + *e.chaveSubstituta + "</chSubstituta>"}},
      {"chave e autor de CNPJ alfanumérico",
       kCnpjComLetras,
       chaveLetras,
       false,
       {"<infPedReg Id=\"PRE" + chaveLetras + "101101\">", "<CNPJAutor>" + kCnpjComLetras + "</CNPJAutor>"}},
  };
  for (const CasoEvento& c : casos) {
    SCOPED_TRACE(c.nome);
    // A copy for each case, because the event type is written into it. The type has to agree with
    // the builder method chosen below.
    NfseEventoModel ev = e;
    ev.tipoEvento = c.substituicao ? QStringLiteral("105102") : QStringLiteral("101101");
    const QString xml = c.substituicao
                            ? NFSeEventXmlBuilder::construirXmlSubstituicao(QStringLiteral("2"), c.autor, c.chave, ev)
                            : NFSeEventXmlBuilder::construirXmlCancelamento(QStringLiteral("2"), c.autor, c.chave, ev);
    // Stops before the Id, which changes with the key of the case and is checked among the
    // fragments.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pedRegEvento "
                                              "xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.01\">")));
    for (const QString& p : c.presentes) EXPECT_TRUE(xml.contains(p)) << p.toStdString() << "\n" << xml.toStdString();
    const XsdValidationResult r = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseEvento);
    EXPECT_TRUE(r.valido) << r.erros.join(QLatin1Char('\n')).toStdString() << "\n" << xml.toStdString();
  }
}

}  // namespace nfse_dps_xml_teste
