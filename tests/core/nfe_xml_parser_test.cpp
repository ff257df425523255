// The incoming NF-e reader: where each field comes from, the lenient defaults, the failures,
// and what a hostile or broken file cannot make it do.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "nfe_entrada_xml.h"
#include "services/fiscal/nfe_xml_parser_service.h"

namespace {

// Lets the parser's AppException through, so a test that expects success fails on a refusal.
NfeXmlModel ler(const QString& xml) { return NfeXmlParserService::instance().parse(xml); }

// Turns a refusal into its message. An empty result means the document was accepted, and an
// exception of another type escapes and fails the test.
QString erroDe(const QString& xml) {
  try {
    ler(xml);
  } catch (const AppException& e) {
    return e.mensagem();
  }
  return {};
}

// The smallest document the reader accepts, with no namespace, protocol or XML declaration. The
// default Id is the key chavePara() builds for CNPJ 12345678000195 and note 4521.
QString nfeMinima(const QString& dentro,
                  const QString& id = QStringLiteral("NFe35261212345678000195550010000045211123456780")) {
  return QStringLiteral("<NFe><infNFe Id=\"%1\">%2</infNFe></NFe>").arg(id, dentro);
}

TEST(NfeXmlParser, ProcNfeGivesHeaderIssuerItemsTotalsAndProtocol) {
  NfeEntradaXml::Nota n;
  // cEnq stands before IPITrib, so a reader that looked only at the first child of IPI would miss
  // the CST.
  n.itens.first().impostoExtra = QStringLiteral(
      "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>250.00</vBC><pIPI>5.00</pIPI><vIPI>12.50</vIPI>"
      "</IPITrib></IPI><PIS><PISAliq><CST>01</CST><pPIS>1.65</pPIS></PISAliq></PIS>"
      "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>");
  // The second instalment has only a value, which makes the reader supply its number and due date.
  n.duplicatas = {{QStringLiteral("001"), QStringLiteral("2027-01-10"), QStringLiteral("125.00")},
                  {QString(), QString(), QStringLiteral("125.00")}};
  const NfeXmlModel m = ler(NfeEntradaXml::xml(n));
  EXPECT_EQ(m.chaveAcesso, NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero));
  EXPECT_EQ(m.numero, QStringLiteral("4521"));
  // 10:15 at -03:00 is 13:15 UTC; comparing in UTC keeps the check free of the machine's time
  // zone.
  EXPECT_EQ(m.dataEmissao.toUTC(), QDateTime(QDate(2026, 12, 10), QTime(13, 15), Qt::UTC));
  EXPECT_EQ(m.emitente.cnpjCpf, QStringLiteral("12345678000195"));
  EXPECT_EQ(m.emitente.nomeExibicao(), QStringLiteral("Boa Safra"));
  EXPECT_EQ(m.emitente.municipio, QStringLiteral("Campinas"));
  ASSERT_TRUE(m.destinatario);
  EXPECT_EQ(m.destinatario->cnpjCpf, QStringLiteral("98765432000198"));
  ASSERT_EQ(m.itens.size(), 1);
  const NfeItemXmlModel& i = m.itens.first();
  EXPECT_EQ(i.csosnCst, QStringLiteral("102"));
  EXPECT_EQ(i.cstIpi, QStringLiteral("50"));  // IPITrib found past cEnq
  EXPECT_DOUBLE_EQ(i.aliquotaIpi, 5.0);
  EXPECT_EQ(i.valorIpiCentavos, 1250);
  EXPECT_EQ(i.cstPis, QStringLiteral("01"));
  EXPECT_EQ(i.cstCofins, QStringLiteral("07"));
  EXPECT_FALSE(i.temCodigoBarrasValido());  // SEM GTIN
  EXPECT_EQ(m.valorTotalCentavos, 25000);
  ASSERT_EQ(m.duplicatas.size(), 2);
  EXPECT_EQ(m.duplicatas.at(1).numero, QStringLiteral("2"));  // its position
  // Without dVenc the due date is the issue date plus 30 days.
  EXPECT_EQ(m.duplicatas.at(1).dataVencimento, m.dataEmissao.addDays(30));
  EXPECT_EQ(m.protocolo, QStringLiteral("135260000012345"));
  EXPECT_TRUE(m.isAutorizada());
  ASSERT_TRUE(m.transporte);
  EXPECT_EQ(m.transporte->modalidadeFrete, QStringLiteral("0"));
  EXPECT_FALSE(m.transporte->transportadoraNome);
}

TEST(NfeXmlParser, BareNfeTakesTheKeyFromItsIdAndIsNotAuthorised) {
  NfeEntradaXml::Nota n;
  n.comProtocolo = false;
  const NfeXmlModel m = ler(NfeEntradaXml::xml(n));
  EXPECT_EQ(m.chaveAcesso, NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero));
  EXPECT_FALSE(m.protocolo);
  EXPECT_FALSE(m.isAutorizada());
  // a CNPJ with letters keeps them, in the key and as the issuer
  const QString base = QStringLiteral("12ABC34501DE");
  // Twelve characters plus two check digits give a CNPJ of 14, which keeps the derived key at the
  // 44 characters that chaveValida() is asked about below.
  n.cnpjEmitente = base + DocumentNormalizer::cnpjCheckDigits(base);
  const NfeXmlModel alfa = ler(NfeEntradaXml::xml(n));
  EXPECT_EQ(alfa.emitente.cnpjCpf, n.cnpjEmitente);
  EXPECT_EQ(alfa.chaveAcesso, NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero));
  EXPECT_TRUE(NfeXmlParserService::chaveValida(alfa.chaveAcesso));
}

TEST(NfeXmlParser, MissingElementsTakeTheirDefaults) {
  // An infNFe with nothing inside: absent groups give the defaults, while the optional recipient
  // and transport stay unset.
  const NfeXmlModel semIde = ler(nfeMinima(QString()));
  EXPECT_EQ(semIde.numero, QStringLiteral("0"));
  EXPECT_EQ(semIde.serie, QStringLiteral("1"));
  EXPECT_EQ(semIde.modelo, QStringLiteral("55"));
  EXPECT_EQ(semIde.emitente.razaoSocial, QStringLiteral("Fornecedor Desconhecido"));
  EXPECT_TRUE(semIde.emitente.cnpjCpf.isEmpty());
  EXPECT_FALSE(semIde.destinatario);
  EXPECT_FALSE(semIde.transporte);
  // Without an issue date the reader takes the current time; five seconds allow for the time
  // between the parse and this check.
  EXPECT_LE(std::llabs(semIde.dataEmissao.secsTo(QDateTime::currentDateTime())), 5);

  // Here ide and emit exist but lack their children, and the result differs from absent groups:
  // numero and serie are empty instead of "0" and "1". A dEmi without a time means the start of
  // that day in local time.
  const NfeXmlModel ideVazio = ler(nfeMinima(QStringLiteral("<ide><dEmi>2026-03-05</dEmi></ide><emit/>")));
  EXPECT_TRUE(ideVazio.numero.isEmpty());
  EXPECT_TRUE(ideVazio.serie.isEmpty());
  EXPECT_EQ(ideVazio.dataEmissao, QDate(2026, 3, 5).startOfDay());
  EXPECT_EQ(ideVazio.emitente.nomeFantasia, QString());  // empty inside emit, not absent
  EXPECT_FALSE(ideVazio.emitente.logradouro);            // no enderEmit

  // The first item has an unreadable nItem and takes its position, 1. A decimal comma is read, so
  // "2,5" is 2.5, and 10.125 is 1012.5 centavos, rounded up to 1013. The last item has an empty
  // uCom, which becomes "UN".
  const NfeXmlModel itens = ler(nfeMinima(QStringLiteral(
      "<det nItem=\"abc\"><prod><cProd>1</cProd><cEAN>1234567</cEAN><qCom>2,5</qCom><vProd>10.125</vProd></prod></det>"
      "<det nItem=\"2\"/><det><prod><cEAN>12345678</cEAN><uCom></uCom><vProd>1.234,56</vProd></prod></det>")));
  ASSERT_EQ(itens.itens.size(), 2);  // the det without prod is left out
  EXPECT_EQ(itens.itens.at(0).numeroItem, 1);
  EXPECT_DOUBLE_EQ(itens.itens.at(0).quantidade, 2.5);
  EXPECT_EQ(itens.itens.at(0).valorTotalCentavos, 1013);
  EXPECT_FALSE(itens.itens.at(0).temCodigoBarrasValido());  // 7 digits
  EXPECT_TRUE(itens.itens.at(1).temCodigoBarrasValido());
  EXPECT_EQ(itens.itens.at(1).unidade, QStringLiteral("UN"));
  EXPECT_EQ(itens.itens.at(1).valorTotalCentavos, 0);  // a thousands separator does not read
}

TEST(NfeXmlParser, AuthorisationFollowsStatusOrProtocolNumber) {
  struct Caso {
    const char* prot;
    bool autorizada;
  };
  // Status 100 is enough with an empty nProt, and 110 without a number is not authorised.
  for (const Caso& c : {Caso{"<cStat>100</cStat><nProt></nProt>", true},
                        Caso{"<cStat>150</cStat><nProt>1</nProt>", true}, Caso{"<cStat>110</cStat>", false}}) {
    const QString xml = QStringLiteral("<nfeProc>") + nfeMinima(QString()) + QStringLiteral("<protNFe><infProt>") +
                        QString::fromLatin1(c.prot) + QStringLiteral("</infProt></protNFe></nfeProc>");
    EXPECT_EQ(ler(xml).isAutorizada(), c.autorizada) << c.prot;
  }
}

TEST(NfeXmlParser, BadInputFailsWithItsOwnMessage) {
  EXPECT_TRUE(erroDe(QStringLiteral("isto não é xml")).startsWith(QStringLiteral("XML inválido")));
  EXPECT_TRUE(erroDe(QStringLiteral("<a><b></a></b>")).startsWith(QStringLiteral("XML inválido")));
  EXPECT_TRUE(erroDe(QStringLiteral("<a/><b/>")).startsWith(QStringLiteral("XML inválido")));
  // Well-formed XML of another kind of document gets its own message, different from the one for
  // broken XML.
  EXPECT_EQ(erroDe(QStringLiteral("<cteProc><CTe/></cteProc>")),
            QStringLiteral("Tag <infNFe> não encontrada no arquivo XML."));
  // "NaN" can be read as a floating-point value, so the total needs its own refusal. Only the
  // presence of a message is checked, not its wording.
  EXPECT_FALSE(erroDe(nfeMinima(QStringLiteral("<total><ICMSTot><vNF>NaN</vNF></ICMSTot></total>"))).isEmpty());
  // a prefixed document is not recognised
  EXPECT_EQ(erroDe(QStringLiteral("<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:infNFe/></nfe:NFe>")),
            QStringLiteral("Tag <infNFe> não encontrada no arquivo XML."));
}

TEST(NfeXmlParser, ExternalEntitiesAreNeverFetchedAndOversizedTextIsRefused) {
  // a listener on 127.0.0.1 that the entity names: nothing may connect to it
  QTcpServer escuta;
  // No port is given, so the system picks a free one; serverPort() puts it into the entity's
  // address below.
  ASSERT_TRUE(escuta.listen(QHostAddress::LocalHost));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile segredo(dir.filePath("segredo.txt"));
  ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
  segredo.write("CONTEUDO-SECRETO");
  // Closing writes the text to disk, so an expanded entity would really find it.
  segredo.close();
  const QString xml =
      QStringLiteral(
          "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY rede SYSTEM \"http://127.0.0.1:%1/x\">"
          "<!ENTITY arquivo SYSTEM \"file://%2\">]>"
          "<NFe><infNFe Id=\"NFe1\"><ide><natOp>&rede;</natOp><nNF>&arquivo;</nNF></ide></infNFe></NFe>")
          .arg(escuta.serverPort())
          .arg(segredo.fileName());
  try {
    // Both outcomes are accepted, a refusal or a parse that leaves the entity out. What must not
    // happen is the file's text turning up in numero.
    const NfeXmlModel m = ler(xml);
    EXPECT_FALSE(m.numero.contains(QStringLiteral("CONTEUDO-SECRETO")));
  } catch (const AppException&) {
    // refusing the document is as good as not expanding it
  }
  // Gives a connection 200 ms to arrive; false means that none came.
  EXPECT_FALSE(escuta.waitForNewConnection(200));

  // The filler alone is as long as the limit, so the tags around it push the document over,
  // whatever the limit is.
  QString grande = nfeMinima(QStringLiteral("<infAdic><infCpl>%1</infCpl></infAdic>")
                                 .arg(QString(NfeXmlParserService::kTamanhoMaximoBytes, QLatin1Char('a'))));
  EXPECT_TRUE(erroDe(grande).contains(QStringLiteral("tamanho máximo")));
}

TEST(NfeXmlParser, MutatedNotesNeverCrashTheReader) {
  NfeEntradaXml::Nota n;
  n.duplicatas = {{QStringLiteral("1"), QStringLiteral("2027-01-10"), QStringLiteral("250.00")}};
  const QByteArray base = NfeEntradaXml::xml(n).toUtf8();
  // The fixed seed gives the same 600 documents on each run, so a failure can be repeated.
  QRandomGenerator gerador(20261219);
  const char alfabeto[] = "<>/&;\"'=!?[]- \n\0xA9,.";
  for (int rodada = 0; rodada < 600; ++rodada) {
    QByteArray mutado = base;
    // One to eight edits per round. A removal takes at most 15 bytes, so eight of them cannot
    // empty the note, and bounded() is never given a size of zero.
    const int trocas = 1 + static_cast<int>(gerador.bounded(8));
    for (int t = 0; t < trocas; ++t) {
      const int pos = static_cast<int>(gerador.bounded(mutado.size()));
      switch (gerador.bounded(3)) {
        case 0:
          // The length comes from sizeof, less the closing zero, because the set has a NUL byte
          // inside it where strlen would stop.
          mutado[pos] = alfabeto[gerador.bounded(static_cast<int>(sizeof(alfabeto) - 1))];
          break;
        case 1:
          mutado.remove(pos, static_cast<int>(gerador.bounded(16)));
          break;
        default:
          // Copies up to 24 bytes from one place to another, which repeats and splits tags.
          mutado.insert(pos, mutado.mid(static_cast<int>(gerador.bounded(mutado.size())), 24));
          break;
      }
    }
    try {
      // The edits work on bytes and may cut a UTF-8 sequence; fromUtf8 puts replacement characters
      // there. An AppException is an accepted answer, while a crash or another exception type ends
      // the test in failure.
      ler(QString::fromUtf8(mutado));
    } catch (const AppException&) {
    }
  }
  SUCCEED();
}

}  // namespace

// The parser's refusals reach the screen in Portuguese, never as libxml2's own English text.
TEST(NfeXmlParser, RefusalsAreWordedInPortuguese) {
  // Each entry pairs a document with a fragment its message must contain: two entities that refer
  // to each other, a tag closed out of order, an undeclared entity and empty input.
  const struct {
    const char* xml;
    const char* esperado;
  } casos[] = {
      {"<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><NFe>&a;</NFe>",
       "entidades em excesso ou em laço"},
      {"<NFe><infNFe><ide></infNFe></NFe>", "marcações que não fecham"},
      {"<NFe>&naoDeclarada;</NFe>", "entidade não declarada"},
      {"", "XML inválido"},
  };
  for (const auto& c : casos) {
    const QString erro = erroDe(QString::fromUtf8(c.xml));
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.esperado))) << c.xml << " -> " << erro.toStdString();
    // Words of libxml2's English messages; finding one would mean the library's text was passed
    // on.
    for (const char* ingles : {"Detected", "entity", "mismatch", "Premature", "not defined", "Document"})
      EXPECT_FALSE(erro.contains(QLatin1String(ingles))) << erro.toStdString();
  }
}
