/*
 * Signs fiscal XML documents with a generated test certificate and checks the result with the
 * signer's own verification, the external xmlsec1 program and the XSD schemas. The tests share one
 * authority and certificate, created on first use, and three of them loop over the same list of
 * built documents. The remaining tests cover where the Signature is placed, the text kept around
 * it, the error messages and the opening of certificate files. Schema folders are process-wide
 * state, so a test sets them before validating and the fixture clears them afterwards. The tests
 * that compare with xmlsec1 start it by name, so it has to be on the PATH.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/document_normalizer.h"
#include "doubles/test_pfx.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/xsd_validator.h"

using namespace fiscal_teste;

namespace assinatura_teste {

// xmlsec1 gets this as the namespace half of "namespace:element" in its --id-attr option. It has
// to equal the namespace declared in the documents, or the Id attribute is not recognised and the
// "#Id" reference finds nothing.
const char* const kNs = "http://www.portalfiscal.inf.br/nfe";

// One authority for the run, and a certificate it issued (the company's A1).
struct Credenciais {
  // acPem is what xmlsec1 is told to trust; pfx keeps the password that opens pfxBytes, so the
  // three must come from the same generation.
  QByteArray acPem;
  TestPfx pfx;
  QByteArray pfxBytes;
};

// The static is filled by a lambda on the first call and the same object is returned from then on.
// The authority must not change during a run, because xmlsec1Aceita writes it to disk only once.
const Credenciais& credenciais() {
  static const Credenciais c = [] {
    Credenciais r;
    const auto [certAc, chaveAc] = TestPfx::gerarAc();
    r.acPem = certAc;
    // The authority's certificate and key go in before gerar(), so that the company certificate is
    // issued by the same authority that acPem holds.
    r.pfx.acCertPem = certAc;
    r.pfx.acChavePem = chaveAc;
    r.pfxBytes = r.pfx.gerar();
    return r;
  }();
  return c;
}

// Opens the file again on each call, so each test has its own object over the same key.
CertificadoAssinatura certificado() {
  return CertificadoAssinatura::abrirPkcs12(credenciais().pfxBytes, credenciais().pfx.senha);
}

// Takes what follows the first Id=" up to the next double quote: <infNFe Id="NFe35"> gives NFe35.
// The signed element must therefore carry the first Id in the text, in double quotes; with no Id
// the result is empty.
QString idDe(const QString& xml) { return xml.section(QStringLiteral("Id=\""), 1).section(QLatin1Char('"'), 0, 0); }

// The independent tool, trusting the test authority; true when it accepts the signature.
bool xmlsec1Aceita(const QString& xml, const QString& elementoComId, QString* saida = nullptr) {
  // One folder serves all calls. ac.pem is written the first time and reused, while assinado.xml
  // is overwritten on each call, so two calls must not run at the same time.
  static QTemporaryDir pasta;
  const QString ac = pasta.filePath(QStringLiteral("ac.pem"));
  if (!QFile::exists(ac)) {
    QFile f(ac);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(credenciais().acPem);
  }
  const QString arquivo = pasta.filePath(QStringLiteral("assinado.xml"));
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(xml.toUtf8());
  // f stays in scope while the tool runs, so it is closed here to flush the text to disk first.
  f.close();
  QProcess p;
  // With no DTD, an XML parser sees Id as an ordinary attribute. --id-attr declares it an
  // identifier on the named element, which is what lets "#Id" resolve.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ac, QStringLiteral("--id-attr:Id"),
           QString::fromLatin1(kNs) + QLatin1Char(':') + elementoComId, arquivo});
  p.waitForFinished(30000);
  if (saida) *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The signed text without its Signature element.
QString semAssinatura(const QString& assinado) {
  // The space after the name keeps the search for the opening tag specific to Signature, since
  // SignatureMethod and SignatureValue start with the same letters.
  const qsizetype inicio = assinado.indexOf(QStringLiteral("<Signature "));
  const qsizetype fim = assinado.indexOf(QStringLiteral("</Signature>"));
  if (inicio < 0 || fim < 0) return assinado;
  // 12 is the length of "</Signature>", so the second part starts right after it: <a>x<Signature
  // ...>...</Signature></a> becomes <a>x</a>. Text lacking either tag comes back unchanged, as the
  // line above ensures.
  return assinado.left(inicio) + assinado.mid(fim + 12);
}

// elementoComId names the element that is digested and alvo the one around it, such as infNFe
// inside NFe. The first occurrence of trechoAlterado must lie in the signed part, because that is
// where the tampering test changes a character.
struct CasoAssinado {
  const char* nome;
  QString xml;
  const char* elementoComId;
  const char* alvo;  // the element the Signature closes
  TipoDocumentoFiscalXml tipo;
  QStringList pacotes;
  QString trechoAlterado;  // a text inside the signed element
};

// Builds the documents anew on each call. The two companies are shared between cases: simples
// issues the NFC-e and the number-range request, normal the NF-e and its cancellation.
std::vector<CasoAssinado> casosAssinados() {
  const auto& builder = FiscalXmlBuilder::instance();
  const EmpresaModel simples = empresaSimples();
  const EmpresaModel normal = empresaNormal();
  FiscalDocumentoModel nfce = documento(simples, QStringLiteral("65"));
  FiscalDocumentoModel nfe = documento(normal, QStringLiteral("55"), 88);
  // The recipient has to be set before construirXml reads the document further down.
  destinatarioEmpresaRj(nfe);
  EmpresaModel alfanumerica = empresaNormal();
  // A company number with letters in it. The same text is repeated in this case's last column, so
  // both have to change together.
  alfanumerica.cnpj = QStringLiteral("12ABC34501DE35");
  FiscalDocumentoModel nfeAlfa = documento(alfanumerica, QStringLiteral("55"), 90);
  destinatarioEmpresaRj(nfeAlfa);
  const QStringList instalado{QStringLiteral("PL_010_V1.30")};  // the package the program ships
  // The last column must match text the builder writes. "Venda desfeita" and "pulada" are cut from
  // the reasons passed in these rows; if a reason is reworded, the snippet has to follow, or the
  // tampering step stops the test.
  return {
      {"NF-e", builder.construirXml(nfe, normal, configuracao()), "infNFe", "NFe", TipoDocumentoFiscalXml::nfe55,
       instalado, QStringLiteral("VENDA DE MERCADORIA")},
      {"NFC-e", builder.construirXml(nfce, simples, configuracao()), "infNFe", "NFe", TipoDocumentoFiscalXml::nfce65,
       instalado, QStringLiteral("CAFE TORRADO")},
      {"NF-e de CNPJ alfanumérico", builder.construirXml(nfeAlfa, alfanumerica, configuracao()), "infNFe", "NFe",
       TipoDocumentoFiscalXml::nfe55, instalado, QStringLiteral("12ABC34501DE35")},
      {"cancelamento",
       builder.construirXmlCancelamento(nfe, normal, QStringLiteral("Venda desfeita a pedido do cliente"),
                                        QStringLiteral("135260000000001")),
       "infEvento", "evento", TipoDocumentoFiscalXml::nfeCancelamento, instalado, QStringLiteral("Venda desfeita")},
      {"inutilização",
       builder.construirXmlInutilizacao(simples, AmbienteFiscal::homologacao,
                                        QStringLiteral("Numeração pulada por falha"), QStringLiteral("65"), 10, 12, 1),
       "infInut", "inutNFe", TipoDocumentoFiscalXml::nfeInutilizacao, instalado, QStringLiteral("pulada")},
  };
}

}  // namespace assinatura_teste

using namespace assinatura_teste;

class AssinaturaXml : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so schema folders set by one test do not reach the next.
  void TearDown() override { XsdValidator::definirPastasSchemas({}, {}); }
};

TEST_F(AssinaturaXml, DocumentosAssinadosSaoAceitosPeloXmlsec1EPelosSchemasEAlteracaoReprova) {
  const CertificadoAssinatura cert = certificado();
  // toBase64 gives a single unbroken line, which is the form expected inside X509Certificate.
  const QString certBase64 = QString::fromLatin1(cert.certificadoDer().toBase64());
  for (const CasoAssinado& caso : casosAssinados()) {
    SCOPED_TRACE(caso.nome);
    const QString id = idDe(caso.xml);
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, id, caso.xml);

    // the profile: one reference to the Id, the two transforms in order, the certificate alone
    EXPECT_EQ(assinado.count(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")), 1);
    // This is an exact text match, so attribute order, the absence of blanks between tags and the
    // empty-element form are all part of what is checked, along with the Id placed in the URI.
    EXPECT_TRUE(assinado.contains(
        QStringLiteral(
            "<SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#") +
        id +
        QStringLiteral("\"><Transforms><Transform "
                       "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                       "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                       "</Transforms><DigestMethod "
                       "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>")));
    // The match runs from KeyInfo to the target's end tag in one piece. A second certificate,
    // another child after KeyInfo, or anything between the Signature and that end tag would break
    // it.
    EXPECT_TRUE(assinado.contains(QStringLiteral("<KeyInfo><X509Data><X509Certificate>") + certBase64 +
                                  QStringLiteral("</X509Certificate></X509Data></KeyInfo></Signature></") +
                                  QString::fromLatin1(caso.alvo) + QLatin1Char('>')));
    EXPECT_FALSE(assinado.contains(QLatin1Char('\n')));
    // Taking the Signature out must give back the input exactly, which shows that signing only
    // inserts text.
    EXPECT_EQ(semAssinatura(assinado), caso.xml);
    // A SHA-1 digest has 20 bytes, and Base64 writes 4 characters for each group of 3 bytes begun:
    // 7 groups, 28 characters.
    EXPECT_EQ(FiscalSignerService::extrairDigestValue(assinado).size(), 28);

    const VerificacaoAssinaturaXml propria = FiscalSignerService::instance().verificarAssinatura(assinado);
    EXPECT_TRUE(propria.valida) << propria.mensagem.toStdString();
    EXPECT_EQ(propria.idReferenciado, id);
    QString saida;
    EXPECT_TRUE(xmlsec1Aceita(assinado, QString::fromLatin1(caso.elementoComId), &saida)) << saida.toStdString();
    for (const QString& pacote : caso.pacotes) {
      // The validator works from the folders set last, so this call has to come before validar for
      // each package.
      XsdValidator::definirPastasSchemas(pastaSchemas(pacote), {});
      const XsdValidationResult r = XsdValidator::instance().validar(assinado, caso.tipo);
      EXPECT_TRUE(r.valido) << pacote.toStdString() << ": " << r.erros.join(QStringLiteral("; ")).toStdString();
    }

    // one character changed inside the signed element
    const qsizetype pos = assinado.indexOf(caso.trechoAlterado);
    // Without this stop, a snippet that is not found would give -1, and the change below would hit
    // position 0, the opening "<". The text would then fail as malformed XML, proving nothing
    // about the digest.
    ASSERT_GE(pos, 0);
    QString alterado = assinado;
    // Replaces the snippet's second character with a letter sure to differ: VENDA becomes VANDA,
    // and CAFE, whose second letter is already A, becomes CBFE. A plain letter keeps the XML well
    // formed, so the rejection comes from the signature check.
    alterado[pos + 1] = alterado.at(pos + 1) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const VerificacaoAssinaturaXml depois = FiscalSignerService::instance().verificarAssinatura(alterado);
    EXPECT_FALSE(depois.valida);
    EXPECT_FALSE(depois.mensagem.isEmpty());
    EXPECT_FALSE(xmlsec1Aceita(alterado, QString::fromLatin1(caso.elementoComId)));
  }
}

// The values written are the ones xmlsec1 computes for the same text and key (the RSA signature
// of the PKCS #1 v1.5 scheme is deterministic): the digest over the canonical form, the signature
// over SignedInfo.
TEST_F(AssinaturaXml, ValoresDaAssinaturaSaoOsQueOXmlsec1Calcula) {
  const CertificadoAssinatura cert = certificado();
  QTemporaryDir pasta;
  // xmlsec1 reads its key from a file, so the same bytes that certificado() opens are written out.
  // Both sides then sign with one key.
  const QString pfx = pasta.filePath(QStringLiteral("a1.pfx"));
  QFile arquivoPfx(pfx);
  ASSERT_TRUE(arquivoPfx.open(QIODevice::WriteOnly));
  arquivoPfx.write(credenciais().pfxBytes);
  arquivoPfx.close();
  // Returns the text of the first element written as <nome> with no attributes or prefix. Blanks
  // are removed because xmlsec1 breaks Base64 into lines while the signer does not: "ab", a line
  // break and "cd" compare as "abcd".
  const auto valor = [](const QString& xml, const QString& nome) {
    QString v = xml.section(QLatin1Char('<') + nome + QLatin1Char('>'), 1).section(QStringLiteral("</") + nome, 0, 0);
    return v.remove(QRegularExpression(QStringLiteral("\\s")));
  };
  for (const CasoAssinado& caso : casosAssinados()) {
    SCOPED_TRACE(caso.nome);
    const QString id = idDe(caso.xml);
    const QString alvo = QString::fromLatin1(caso.alvo);
    QString digest;
    const QString assinado =
        FiscalSignerService::instance().assinarElementoXml(cert, id, caso.xml, AlvoAssinatura::documento, &digest);

    // the same template, filled by the tool
    const QString modelo = modeloAssinatura(id);
    // The template goes right before the last end tag of the target, the same place the signer
    // uses. In <NFe><infNFe/></NFe>, fim is 14 and the template lands between <infNFe/> and
    // </NFe>.
    const qsizetype fim = caso.xml.lastIndexOf(QStringLiteral("</") + alvo + QLatin1Char('>'));
    ASSERT_GE(fim, 0);
    const QString entrada = pasta.filePath(QStringLiteral("entrada.xml"));
    const QString saida = pasta.filePath(QStringLiteral("saida.xml"));
    QFile f(entrada);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((caso.xml.left(fim) + modelo + caso.xml.mid(fim)).toUtf8());
    f.close();
    QProcess p;
    // The tool fills in the empty values of the template and writes the whole document to saida,
    // with entrada as the last argument.
    p.start(QStringLiteral("xmlsec1"),
            {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), pfx, QStringLiteral("--pwd"),
             credenciais().pfx.senha, QStringLiteral("--id-attr:Id"),
             QString::fromLatin1(kNs) + QLatin1Char(':') + QString::fromLatin1(caso.elementoComId),
             QStringLiteral("--output"), saida, entrada});
    // saida.xml is reused from case to case. Going on after a failed run could compare this
    // document with the previous one's result, so these checks end the test.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile r(saida);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QString daFerramenta = QString::fromUtf8(r.readAll());

    EXPECT_EQ(valor(assinado, QStringLiteral("DigestValue")), valor(daFerramenta, QStringLiteral("DigestValue")));
    // The digest handed back through the pointer has to equal the tool's as well, not just the one
    // inside the XML.
    EXPECT_EQ(digest, valor(daFerramenta, QStringLiteral("DigestValue")));
    // The signature covers SignedInfo, so the values agree only while the template and the signer
    // name the same algorithms, transforms and reference.
    EXPECT_EQ(valor(assinado, QStringLiteral("SignatureValue")), valor(daFerramenta, QStringLiteral("SignatureValue")));
    EXPECT_EQ(valor(assinado, QStringLiteral("X509Certificate")),
              valor(daFerramenta, QStringLiteral("X509Certificate")));
  }
}

// An XML parser turns CRLF into LF and does not keep the quote style or tell <vazio></vazio> from
// <vazio/>. A document written back from a parsed tree would fail here; the Signature has to be
// inserted into the original text.
TEST_F(AssinaturaXml, TextoDeEntradaFicaIgualByteAByteForaDaAssinatura) {
  const CertificadoAssinatura cert = certificado();
  const QString id = QStringLiteral("NFe35260311222333000181550010000000011000000017");
  // declaration, indentation, CRLF line ends, a comment, single-quoted attributes, character
  // references and accented text: all must come back as they were
  const QString xml = QStringLiteral(
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<enviNFe xmlns='http://www.portalfiscal.inf.br/nfe' versao=\"4.00\">\r\n"
                          "  <idLote>1</idLote>\r\n"
                          "  <NFe>\r\n"
                          "    <infNFe versao='4.00' Id='%1'>\r\n"
                          "      <!-- observação -->\r\n"
                          "      <ide><natOp>DEVOLUÇÃO &amp; TROCA &#233; &gt;</natOp></ide>\r\n"
                          "      <vazio></vazio>\r\n"
                          "    </infNFe>\r\n"
                          "  </NFe>\r\n"
                          "</enviNFe>\r\n")
                          .arg(id);
  const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, id, xml);
  EXPECT_EQ(semAssinatura(assinado), xml);
  // the Signature closes the NFe, not the batch
  EXPECT_TRUE(assinado.contains(QStringLiteral("</Signature></NFe>\r\n</enviNFe>")));
  // The digest is taken over the canonical form, which has LF line ends, double-quoted attributes,
  // no comments and &#233; as a plain character. The output keeps its own spelling, and both
  // verifiers must still arrive at the same digest.
  EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(assinado).valida);
  QString saida;
  EXPECT_TRUE(xmlsec1Aceita(assinado, QStringLiteral("infNFe"), &saida)) << saida.toStdString();
}

// Where the Signature goes is read from the parser's own position; the forms of closing markup that
// position does not stand right after (a byte-order mark before everything, blanks inside an end
// tag, a prefixed element) must still put it in the same place, and the digest handed back is the
// one written.
TEST_F(AssinaturaXml, AAssinaturaFechaOAlvoQualquerQueSejaAFormaDoFechamento) {
  const CertificadoAssinatura cert = certificado();
  const QString id = QStringLiteral("NFe35260311222333000181550010000000011000000017");
  // fim is the exact tail expected in the signed text. In the second case the blanks inside the
  // end tag must survive, with the Signature placed before its "<".
  const struct {
    const char* nome;
    QString xml;
    QString fim;
  } casos[] = {
      {"marca de ordem de bytes",
       QStringLiteral("\uFEFF<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"%1\">ação</infNFe></NFe>"),
       QStringLiteral("</Signature></NFe>")},
      {"brancos na marca de fim",
       QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"%1\">a</infNFe  ></NFe\r\n>"),
       QStringLiteral("</Signature></NFe\r\n>")},
      {"prefixo",
       QStringLiteral("<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:infNFe Id=\"%1\">a</n:infNFe></n:NFe>"),
       QStringLiteral("</Signature></n:NFe>")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString xml = c.xml.arg(id);
    QString digest;
    const QString assinado =
        FiscalSignerService::instance().assinarElementoXml(cert, id, xml, AlvoAssinatura::documento, &digest);
    // the text comes back as UTF-8 read into text, which leaves out the byte-order mark
    EXPECT_EQ(semAssinatura(assinado), QString(xml).remove(QChar(0xFEFF)));
    EXPECT_TRUE(assinado.endsWith(c.fim)) << assinado.toStdString();
    EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(assinado).valida);
    EXPECT_EQ(digest, FiscalSignerService::extrairDigestValue(assinado));
    // Without the length check, two empty digests would satisfy the comparison above.
    EXPECT_EQ(digest.size(), 28);
  }
}

// The target depends on which element holds the Id and on the AlvoAssinatura asked for, and is not
// simply the first known name in the text.
TEST_F(AssinaturaXml, ElementoQueRecebeAAssinatura) {
  const CertificadoAssinatura cert = certificado();
  struct Caso {
    const char* nome;
    QString xml;
    QString id;
    AlvoAssinatura alvo;
    QString fimEsperado;
  };
  // In the first case B2 sits in the DPS, so the NFe that comes earlier is passed over. In the
  // last, <pedRegEvento Id="P9"/> must be opened into a start and an end tag to hold the
  // Signature. There the signed element contains its own Signature, and the enveloped-signature
  // transform is what leaves it out of the digest.
  const std::vector<Caso> casos{
      {"DPS antes de NFe", QStringLiteral("<lote><NFe><infNFe Id=\"A1\"/></NFe><DPS><infDPS Id=\"B2\"/></DPS></lote>"),
       QStringLiteral("B2"), AlvoAssinatura::documento, QStringLiteral("</Signature></DPS></lote>")},
      {"sem alvo conhecido: a raiz", QStringLiteral("<raiz><item Id=\"X\">1</item></raiz>"), QStringLiteral("X"),
       AlvoAssinatura::documento, QStringLiteral("<item Id=\"X\">1</item><Signature")},
      {"evento dentro de um lote",
       QStringLiteral("<envEvento><evento><infEvento Id=\"E1\">a</infEvento></evento>"
                      "</envEvento>"),
       QStringLiteral("E1"), AlvoAssinatura::evento, QStringLiteral("</Signature></evento></envEvento>")},
      {"raiz vazia escrita como <x/>", QStringLiteral("<pedRegEvento Id=\"P9\"/>"), QStringLiteral("P9"),
       AlvoAssinatura::documento, QStringLiteral("</Signature></pedRegEvento>")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, c.id, c.xml, c.alvo);
    // A search anywhere in the text, because the root case expects a fragment from the middle: the
    // item followed directly by the Signature.
    EXPECT_TRUE(assinado.contains(c.fimEsperado)) << assinado.toStdString();
    EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(assinado).valida);
  }
}

TEST_F(AssinaturaXml, EntradasRuinsDaoErrosTipadosComOTextoParaOUsuario) {
  const CertificadoAssinatura cert = certificado();
  // Returns the exception's text, or "(assinou)" when signing succeeds, which matches none of the
  // expected messages. An exception of another type is not caught here and fails the test.
  auto mensagem = [&](const QString& id, const QString& xml) -> QString {
    try {
      FiscalSignerService::instance().assinarElementoXml(cert, id, xml);
    } catch (const AssinaturaDigitalException& e) {
      return e.mensagem();
    }
    return QStringLiteral("(assinou)");
  };
  const QString ok = QStringLiteral("<NFe><infNFe Id=\"NFe1\"/></NFe>");
  // Only the beginning is compared, since the parser's own description of the error follows it.
  EXPECT_TRUE(mensagem(QStringLiteral("NFe1"), QStringLiteral("<NFe><infNFe Id=\"NFe1\"></NFe>"))
                  .startsWith(QStringLiteral("Falha na assinatura digital: XML malformado (erro de sintaxe XML): ")));
  EXPECT_EQ(mensagem(QStringLiteral("NFe2"), ok),
            QStringLiteral("Falha na assinatura digital: nenhum elemento do XML tem o atributo Id \"NFe2\"."));
  // With two elements under one Id, the reference "#NFe1" would not say which was signed, so
  // signing is refused.
  EXPECT_EQ(mensagem(QStringLiteral("NFe1"), QStringLiteral("<NFe><infNFe Id=\"NFe1\"/><x Id=\"NFe1\"/></NFe>")),
            QStringLiteral("Falha na assinatura digital: mais de um elemento do XML tem o atributo Id \"NFe1\"."));
  EXPECT_EQ(mensagem(QString(), ok), QStringLiteral("Falha na assinatura digital: o Id do elemento a assinar não foi "
                                                    "informado."));
  // Text made only of blanks counts as empty and gets its own message instead of a syntax error.
  EXPECT_EQ(mensagem(QStringLiteral("NFe1"), QStringLiteral("  ")),
            QStringLiteral("Falha na assinatura digital: o XML a assinar está vazio."));
  // an external reference is never followed
  EXPECT_TRUE(
      mensagem(QStringLiteral("NFe1"), QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                                      "<NFe><infNFe Id=\"NFe1\">&x;</infNFe></NFe>"))
          .startsWith(QStringLiteral("Falha na assinatura digital: ")));

  // Verification differs from signing in how it fails: unsigned text, and the malformed text
  // below, give a result with valida false and no exception.
  const VerificacaoAssinaturaXml semAssinaturaNenhuma = FiscalSignerService::instance().verificarAssinatura(ok);
  EXPECT_FALSE(semAssinaturaNenhuma.valida);
  EXPECT_EQ(semAssinaturaNenhuma.mensagem, QStringLiteral("O XML não tem assinatura digital."));
  EXPECT_FALSE(FiscalSignerService::instance().verificarAssinatura(QStringLiteral("<a")).valida);
}

TEST_F(AssinaturaXml, CertificadoAbertoDoArquivoA1ComSuasFalhas) {
  using Motivo = CertificadoAssinaturaException::Motivo;
  // Success is returned as falhaLeitura with "(abriu)". No check below expects falhaLeitura, so a
  // file that opens by mistake cannot pass for the failure wanted, even where only the reason is
  // compared.
  auto motivo = [](const QByteArray& bytes, const QString& senha) -> std::pair<Motivo, QString> {
    try {
      CertificadoAssinatura::abrirPkcs12(bytes, senha);
    } catch (const CertificadoAssinaturaException& e) {
      return {e.motivo(), e.mensagem()};
    }
    return {Motivo::falhaLeitura, QStringLiteral("(abriu)")};
  };
  const QByteArray pfx = credenciais().pfxBytes;
  EXPECT_EQ(motivo(pfx, QStringLiteral("errada")),
            std::make_pair(Motivo::senhaIncorreta,
                           QStringLiteral("A senha informada para o certificado digital está incorreta.")));
  // A missing password on a protected file is reported as a wrong password.
  EXPECT_EQ(motivo(pfx, QString()).first, Motivo::senhaIncorreta);
  EXPECT_EQ(motivo(QByteArray(), QStringLiteral("x")),
            std::make_pair(Motivo::arquivoVazio, QStringLiteral("O arquivo de certificado está vazio.")));
  EXPECT_EQ(motivo(QByteArrayLiteral("texto qualquer"), QStringLiteral("x")).first, Motivo::formatoInvalido);
  // Half a file has a broken structure, which must be reported as a format problem and not blamed
  // on the password.
  EXPECT_EQ(motivo(pfx.left(pfx.size() / 2), QStringLiteral("x")).first, Motivo::formatoInvalido);
  // The password given is the right one, so the absent key is the only reason left for the
  // failure. The flag has to be set before gerar() builds the file.
  TestPfx semChave;
  semChave.semChave = true;
  EXPECT_EQ(motivo(semChave.gerar(), semChave.senha).first, Motivo::semChavePrivada);

  // a file without a password opens with the empty one; an old file (RC2/3DES) opens too
  TestPfx semSenha;
  semSenha.senha.clear();
  EXPECT_FALSE(CertificadoAssinatura::abrirPkcs12(semSenha.gerar(), QString()).numeroSerie().isEmpty());
  TestPfx legado;
  legado.legado = true;
  const CertificadoAssinatura antigo = CertificadoAssinatura::abrirPkcs12(legado.gerar(), legado.senha);
  EXPECT_EQ(antigo.numeroSerie(), QStringLiteral("1A2B3C4D"));
  // Opening the old file does not prove that its key can be used, so a small document is signed
  // with it and verified.
  EXPECT_TRUE(FiscalSignerService::instance()
                  .verificarAssinatura(FiscalSignerService::instance().assinarElementoXml(
                      antigo, QStringLiteral("a"), QStringLiteral("<r Id=\"a\">1</r>")))
                  .valida);
}

TEST_F(AssinaturaXml, AssinaturasEValidacoesAoMesmoTempoEmVariasThreads) {
  // The certificate and the documents are created before the threads start, and the threads then
  // share the same objects by reference.
  const CertificadoAssinatura cert = certificado();
  const std::vector<CasoAssinado> casos = casosAssinados();
  // Set once before the threads start, because the folders belong to the whole process.
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  // Failures are counted and not asserted inside the threads; the counter is atomic because four
  // threads may raise it at once.
  std::atomic<int> falhas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop goes on changing it. The rest is captured by
    // reference and stays alive until the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // With five documents, thread 0 takes 0, 1, 2, 3, 4 and thread 3 takes 3, 4, 0, 1, 2. Each
        // thread goes through all of them, and at the same step the threads hold different ones.
        const CasoAssinado& caso = casos[static_cast<size_t>((t + i) % static_cast<int>(casos.size()))];
        try {
          const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, idDe(caso.xml), caso.xml);
          if (!FiscalSignerService::instance().verificarAssinatura(assinado).valida) ++falhas;
          if (!XsdValidator::instance().validar(assinado, caso.tipo).valido) ++falhas;
        } catch (const std::exception&) {
          // An exception that left the thread's function would end the whole program, so it is
          // counted as a failure.
          ++falhas;
        }
      }
    });
  }
  // Every thread must be joined before the counter is read and before the vector is destroyed,
  // because destroying a thread that is still joinable terminates the program.
  for (auto& th : threads) th.join();
  EXPECT_EQ(falhas.load(), 0);
}
