// SOAP 1.2 exchanges with the tax authority's stand-in over mutual TLS, and the
// certificates they are made with.
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_raizes_confianca.h"
#include "services/fiscal/sefaz_soap_client.h"
#include "services/fiscal/sefaz_soap_service.h"

#include "test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <tuple>

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// toStdString gives UTF-8, so a failed comparison prints readable Portuguese text instead of the
// raw contents of a QString.
std::string txtSoap(const QString& t) { return t.toStdString(); }

// Starts with an XML declaration on purpose: the envelope test checks that the declaration is gone
// from the body the server received.
const QString kConsStatServ = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
    "versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");

// GoogleTest builds a new fixture for each test, so folder, database copy, server and recorded
// requests start afresh. What is reached through static calls (passphrase, certificate folder,
// database helper) outlives the fixture and has to be set or put back by hand.
class SefazTransporteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Stored certificate passwords open only under the phrase they were encrypted with, so it is
    // set before any test encrypts one. The company certificate test changes it for a moment and
    // restores this same text.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    {
      // The result is kept in a named variable so that it lives until the block ends, past the
      // write. An unnamed temporary would be destroyed before set() ran.
      const auto preparo = preparoDoTeste();
      // Makes the test CA the trusted root. Without this setting the sends fail with "não é
      // confiável", as the trust test shows further down.
      ConfiguracaoRepository(db_).set(SefazSoapService::kChaveCaBundle, TestCertificates::caFile());
    }
    // The server runs before its host is written to the settings, and the second server of the
    // trust test keeps the same order.
    servidor_.start();
    apontarHostsPara(servidor_);
  }
  // Undoes the state that outlives the fixture. The certificate folder may point at a temporary
  // directory that is already gone, and the shared database handle is released before the helper
  // closes the database.
  void TearDown() override {
    servidor_.stop();
    CertificadoDigitalService::definirPastaRepositorioCertificados({});
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // every authoriser's hosts at a stand-in, through the settings as a store would set them
  void apontarHostsPara(const SefazTestServer& servidor) {
    // Each configurable host key gets the same value, so whichever state or service the resolver
    // picks, the request lands on this server.
    QVariantMap config;
    for (const QString& chave : SefazHosts::chavesConfiguracao()) config.insert(chave, servidor.host());
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).setAll(config);
    }
    // hosts_ is a copy read from the settings, not a live view. Without reloading it here,
    // endpoint() would go on resolving to the previous server.
    hosts_ = SefazHosts::carregar(db_);
  }

  // Resolves against the current hosts_, so after apontarHostsPara the same call gives another
  // address. The defaults, status service in SP, agree with the 35 that enviar puts in the header.
  SefazEndpoint endpoint(ServicoSefaz servico = ServicoSefaz::statusServico, const QString& uf = "SP") const {
    return SefazEndpointResolver::resolver(true, 55, servico, uf, hosts_);
  }

  // Certificate and password are optional so that a test can also send with neither. The endpoint
  // is resolved anew at each call and therefore follows the last apontarHostsPara.
  SefazSoapResposta enviar(const std::optional<QByteArray>& pfx, const std::optional<QString>& senha,
                           int timeout = 15) const {
    SefazSoapClient::Opcoes op;
    op.codigoUfIbge = QStringLiteral("35");
    op.timeoutSegundos = timeout;
    return SefazSoapClient::instance().executarRequisicao(endpoint(), pfx, senha, std::nullopt,
                                                          QStringLiteral("nfeDadosMsg"), kConsStatServ, op);
  }
  SefazSoapResposta enviarComCliente(int timeout = 15) const {
    const auto& c = TestCertificates::instance();
    return enviar(c.clientPkcs12, c.clientPkcs12Senha, timeout);
  }

  // (code, message) of the exception a call ends in, or empty codes when it did not throw
  template <typename Excecao, typename F>
  static std::pair<QString, QString> falha(F&& chamada) {
    // An exception of another type does not end the test: it comes back as "outra exceção" with
    // its text, so the comparison of codes fails and prints what really happened. A call that does
    // not throw gives two empty strings, which fail against an expected code in the same way.
    try {
      chamada();
    } catch (const Excecao& e) {
      return {e.codigo(), e.mensagem()};
    } catch (const std::exception& e) {
      return {QStringLiteral("outra exceção"), QString::fromUtf8(e.what())};
    }
    return {};
  }

  // Members are destroyed in reverse order, so being declared first keeps the folder on disk until
  // the server and the database handle are gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  SefazTestServer servidor_;
  // Only a starting value: SetUp replaces it through apontarHostsPara before a test body runs.
  SefazHosts hosts_ = SefazHosts::padrao();
};

}  // namespace

// What goes on the wire: the path of the resolved service, the content type with the
// action, a SOAP 1.2 envelope with the state's header and the message without its XML
// declaration, the client certificate.
TEST_F(SefazTransporteTest, PostsTheEnvelopeWithTheClientCertificate) {
  const auto resposta = enviarComCliente();
  EXPECT_TRUE(resposta.xml.contains("<cStat>107</cStat>")) << txtSoap(resposta.xml);

  const auto pedidos = servidor_.pedidos();
  // ASSERT rather than EXPECT, because first() on an empty list is invalid and the test must stop
  // here.
  ASSERT_EQ(pedidos.size(), 1);
  const auto& p = pedidos.first();
  const auto e = endpoint();
  EXPECT_EQ(txtSoap(p.path), "/ws/nfestatusservico4.asmx");
  EXPECT_EQ(p.contentType.toStdString(),
            "application/soap+xml; charset=utf-8; action=\"" + txtSoap(e.soapAction()) + "\"");
  EXPECT_TRUE(p.envelopeValido);
  EXPECT_EQ(txtSoap(p.elementoDados), "nfeDadosMsg");
  EXPECT_EQ(txtSoap(p.namespaceDados), txtSoap(e.namespaceMensagem()));
  EXPECT_EQ(txtSoap(p.cUF), "35");
  // XML allows a declaration only at the very start of a document; left inside the SOAP body it
  // would make the whole envelope malformed.
  EXPECT_FALSE(p.body.contains("<?xml"));
  EXPECT_TRUE(p.body.contains("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
  EXPECT_EQ(p.userAgent.toStdString(),
            "Mozilla/4.0 (compatible; MSIE 6.0; MS Web Services Client Protocol 4.0.30319.42000)");
  EXPECT_TRUE(p.certificadoCliente.contains("EMPRESA TESTE LTDA:11222333000181")) << txtSoap(p.certificadoCliente);

  // The same message sent one layer lower, through the service. It returns a result with the
  // status and the parsed cStat and xMotivo, and here the envelope is built without a state code.
  const auto r = SefazSoapService::instance().enviarSoap12(
      e.url(), TestCertificates::instance().clientPkcs12, TestCertificates::instance().clientPkcs12Senha, std::nullopt,
      e.soapAction(), SefazSoapClient::construirEnvelopeSoap12(std::nullopt, e, "nfeDadosMsg", "4.00", kConsStatServ),
      10);
  EXPECT_TRUE(r.sucesso);
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.cStat.value_or("?"), "107");
  EXPECT_EQ(r.xMotivo.value_or("?"), "Servico em Operacao");
  // last() is this second request: with no state code the header is still present but empty, so
  // the server finds no cUF in it.
  EXPECT_TRUE(servidor_.pedidos().last().body.contains("<soap12:Header/>"));
  EXPECT_TRUE(servidor_.pedidos().last().cUF.isEmpty());
}

// Each way an authoriser answers badly, and the exception it becomes.
TEST_F(SefazTransporteTest, FaultsBecomeTheirExceptions) {
  using R = SefazTestServer::Resposta;
  // One row per bad answer. indisponivel picks the exception class to expect, and mensagem is
  // compared only as a prefix.
  struct Caso {
    const char* nome;
    R resposta;
    bool indisponivel;  // SefazUnavailableException, else SefazTransportException
    const char* codigo;
    const char* mensagem;  // beginning of the message
  };
  // Left as constructed: the table uses it as the answer with an empty body. The next one has only
  // white space and must be treated alike.
  R vazio;
  R branco;
  branco.body = " \r\n\t ";
  R http503;
  http503.status = 503;
  http503.body = "Service Unavailable";
  http503.contentType = "text/plain";
  R http403;
  http403.status = 403;
  R http404;
  http404.status = 404;
  http404.body = "<html>not found</html>";
  const Caso casos[] = {
      {"500 with a fault: the status decides", R::soapFault("Erro interno", 500), true, "HTTP_500",
       "SEFAZ SP indisponível (HTTP 500): "},
      {"503", http503, true, "HTTP_503", "SEFAZ SP indisponível (HTTP 503): "},
      {"403", http403, false, "TRANSPORT_ERROR", "O servidor remoto retornou um erro: (403)."},
      {"404", http404, false, "TRANSPORT_ERROR", "O servidor remoto retornou um erro: (404)."},
      {"fault inside 200", R::soapFault("Rejeicao: Certificado & cadeia"), true, "SOAP_FAULT",
       "SOAP Fault retornado pela SEFAZ (SP): Rejeicao: Certificado & cadeia"},
      {"fault without text", R::envelope("<soap12:Fault xmlns:soap12=\"x\"></soap12:Fault>"), true, "SOAP_FAULT",
       "SOAP Fault desconhecido retornado pela SEFAZ"},
      {"empty body", vazio, false, "EMPTY_BODY", "A SEFAZ (SP) retornou corpo de resposta vazio."},
      {"blank body", branco, false, "EMPTY_BODY", "A SEFAZ (SP) retornou corpo de resposta vazio."},
  };
  // Answers are scripted by path, and the path is taken from the resolved URL so that the script
  // follows the resolver. All rows share it, so each new answer takes the place of the one before.
  const QString caminho = QUrl(endpoint().url()).path();
  for (const Caso& c : casos) {
    servidor_.script(caminho, c.resposta);
    // The exception class is a template argument and must be known at compile time, so choosing it
    // per row takes two separate calls.
    const auto [codigo, mensagem] = c.indisponivel ? falha<SefazUnavailableException>([&] { enviarComCliente(); })
                                                   : falha<SefazTransportException>([&] { enviarComCliente(); });
    EXPECT_EQ(txtSoap(codigo), c.codigo) << c.nome << ": " << txtSoap(mensagem);
    // Only the beginning is compared because some messages go on: the HTTP 500 and 503 ones
    // continue after the colon.
    EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << txtSoap(mensagem);
  }
  // the service itself reports them without throwing, the error body kept
  servidor_.script(caminho, http404);
  const auto e = endpoint();
  // The 404 that made the client throw comes back here as a plain result: sucesso is false, and
  // the status and the HTML body can still be read.
  const auto r = SefazSoapService::instance().enviarSoap12(
      e.url(), TestCertificates::instance().clientPkcs12, TestCertificates::instance().clientPkcs12Senha, std::nullopt,
      e.soapAction(), SefazSoapClient::construirEnvelopeSoap12("35", e, "nfeDadosMsg", "4.00", kConsStatServ), 10);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.statusCode, 404);
  EXPECT_EQ(r.xml.value_or(""), "<html>not found</html>");
}

// An answer slower than the limit ends the call at the limit, never later.
TEST_F(SefazTransporteTest, ASlowAuthoriserEndsAtTheTimeLimit) {
  SefazTestServer::Resposta lenta = SefazTestServer::Resposta::envelope("<ok/>");
  // The answer would come after 6 s, the limit is 1 s and the check allows 3 s. That leaves 2 s of
  // slack for a busy machine, yet a call that waited for the answer could not pass.
  lenta.delayMs = 6000;
  servidor_.script(QUrl(endpoint().url()).path(), lenta);
  QElapsedTimer relogio;
  // Started right before the call, so that scripting the server is not counted in the elapsed
  // time.
  relogio.start();
  const auto [codigo, mensagem] = falha<SefazTransportException>([&] { enviarComCliente(1); });
  EXPECT_LT(relogio.elapsed(), 3000);
  EXPECT_EQ(txtSoap(codigo), "TRANSPORT_ERROR");
  EXPECT_TRUE(mensagem.contains("Tempo limite de 1 s esgotado")) << txtSoap(mensagem);
}

// The server must be one the trust store vouches for, and the client certificate one the
// server accepts; a PFX that does not open or no certificate at all never reach it.
TEST_F(SefazTransporteTest, CertificateAndTrustFailuresAreTransportErrors) {
  struct Caso {
    const char* nome;
    std::optional<QByteArray> pfx;
    std::optional<QString> senha;
    const char* trecho;
  };
  // This file opens with its own password, so the failure comes from the server's refusal of the
  // certificate and not from reading the PFX.
  const TestPfx autoassinado;
  const Caso casos[] = {
      {"client certificate the server refuses", autoassinado.gerar(), autoassinado.senha, "conexão segura"},
      {"wrong password", TestCertificates::instance().clientPkcs12, QStringLiteral("errada"), "senha incorreta"},
      {"no certificate", std::nullopt, std::nullopt,
       "Certificado digital não fornecido para autenticação mTLS com a SEFAZ."},
  };
  // All three end in the same code; only the fragment of the message tells which step failed.
  for (const Caso& c : casos) {
    const auto [codigo, mensagem] = falha<SefazTransportException>([&] { enviar(c.pfx, c.senha); });
    EXPECT_EQ(txtSoap(codigo), "TRANSPORT_ERROR") << c.nome;
    EXPECT_TRUE(mensagem.contains(QString::fromUtf8(c.trecho))) << c.nome << ": " << txtSoap(mensagem);
  }
  // Covers the three cases together. The refused certificate did get as far as the connection, but
  // no HTTP request was recorded for it.
  EXPECT_TRUE(servidor_.pedidos().isEmpty());

  // a server whose certificate another CA issued
  SefazTestServer estranho(SefazTestServer::CertificadoServidor::outraCa);
  estranho.start();
  // Only the hosts change; the trust setting still names the fixture's CA, which did not issue
  // this server's certificate.
  apontarHostsPara(estranho);
  const auto [codigo, mensagem] = falha<SefazTransportException>([&] { enviarComCliente(); });
  EXPECT_EQ(txtSoap(codigo), "TRANSPORT_ERROR");
  EXPECT_TRUE(mensagem.contains("não é confiável")) << txtSoap(mensagem);
  // The client gives up while checking the server, before the message is sent.
  EXPECT_TRUE(estranho.pedidos().isEmpty());

  // without the setting the system's store and the shipped roots decide: the test CA is
  // in neither
  apontarHostsPara(servidor_);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set(SefazSoapService::kChaveCaBundle, QString());
  }
  const auto semConfig = falha<SefazTransportException>([&] { enviarComCliente(); });
  EXPECT_TRUE(semConfig.second.contains("não é confiável")) << txtSoap(semConfig.second);
  // a trust store setting that names no readable file
  {
    const auto preparo = preparoDoTeste();
    // The message differs from the untrusted server's: a configured file that cannot be read is an
    // error of its own, and the client does not fall back on the other roots.
    ConfiguracaoRepository(db_).set(SefazSoapService::kChaveCaBundle, dir_.filePath("nao-existe.pem"));
  }
  const auto semArquivo = falha<SefazTransportException>([&] { enviarComCliente(); });
  EXPECT_TRUE(semArquivo.second.contains("repositório de confiança")) << txtSoap(semArquivo.second);
}

// The roots are read once and kept for the next sends; a trust file rewritten in place (its
// time changes, here not its size) counts from the next send, and so does its removal.
TEST_F(SefazTransporteTest, ATrustFileRewrittenInPlaceCountsFromTheNextSend) {
  const auto& c = TestCertificates::instance();
  // both roots padded to one size: only the file's time tells the rewrite
  const qsizetype tamanho = std::max(c.caPem.size(), c.otherCaPem.size()) + 1;
  // The size is the longer PEM plus one, so both get at least one newline. With lengths 1200 and
  // 1210 both become 1211 bytes, padded by 11 and 1. Blank lines after the last PEM block do not
  // change the certificate.
  const QByteArray nossa = c.caPem + QByteArray(tamanho - c.caPem.size(), '\n');
  const QByteArray outra = c.otherCaPem + QByteArray(tamanho - c.otherCaPem.size(), '\n');
  const QString arquivo = dir_.filePath("raizes.pem");
  int gravacoes = 0;
  // An ASSERT in a lambda leaves only the lambda: the failure is recorded, but the test goes on
  // after the call. It also requires the lambda to return void.
  const auto gravar = [&](const QByteArray& pem) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(pem);
    // Each write gets its own time, ten seconds after the previous: about 90, 80 and 70 seconds
    // ago for the three writes. Real write times could be too close together to tell apart.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-100 + 10 * ++gravacoes),
                              QFileDevice::FileModificationTime));
  };
  {
    const auto preparo = preparoDoTeste();
    // The setting is stored once and does not change again, so what follows depends on the file
    // alone. The file is created just below, before the first send.
    ConfiguracaoRepository(db_).set(SefazSoapService::kChaveCaBundle, arquivo);
  }
  gravar(nossa);
  // Two sends, so that the second one can run on the roots kept from the first.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(enviarComCliente().xml.contains("<cStat>107</cStat>")) << i;
  gravar(outra);
  const auto outraRaiz = falha<SefazTransportException>([&] { enviarComCliente(); });
  EXPECT_TRUE(outraRaiz.second.contains("não é confiável")) << txtSoap(outraRaiz.second);
  gravar(nossa);
  EXPECT_TRUE(enviarComCliente().xml.contains("<cStat>107</cStat>"));
  ASSERT_TRUE(QFile::remove(arquivo));
  const auto semArquivo = falha<SefazTransportException>([&] { enviarComCliente(); });
  EXPECT_TRUE(semArquivo.second.contains("repositório de confiança")) << txtSoap(semArquivo.second);
  // Two sends at the start and one after the right root came back. The two that failed left no
  // request.
  EXPECT_EQ(servidor_.pedidos().size(), 3);
}

// A certificate opened once is used as it was for the next sends; another file, or the same file
// with another password, is opened anew: each send authenticates with what it is given.
TEST_F(SefazTransporteTest, EachSendAuthenticatesWithTheCertificateItIsGiven) {
  const auto& c = TestCertificates::instance();
  // Another subject under the same password, since both files are opened with clientPkcs12Senha
  // below. Only the bytes tell them apart.
  const QByteArray outra = TestCertificates::clientPkcs12Para(QStringLiteral("OUTRA LOJA LTDA:99888777000161"));
  // The files alternate, so each send after the first must drop the certificate of the one before,
  // and the third and fourth return to files already opened.
  for (const QByteArray& pfx : {c.clientPkcs12, outra, c.clientPkcs12, outra})
    EXPECT_TRUE(enviar(pfx, c.clientPkcs12Senha).xml.contains("<cStat>107</cStat>"));
  const QList<SefazTestServer::Pedido> pedidos = servidor_.pedidos();
  ASSERT_EQ(pedidos.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Comparing with a bool checks both directions: requests 1 and 3 must carry the other company,
    // and requests 0 and 2 must not.
    EXPECT_EQ(pedidos[i].certificadoCliente.contains("OUTRA LOJA LTDA:99888777000161"), i % 2 == 1)
        << txtSoap(pedidos[i].certificadoCliente);
  }
  // the file just used, with a wrong password: refused here, nothing reaches the server
  const auto [codigo, mensagem] =
      falha<SefazTransportException>([&] { enviar(c.clientPkcs12, QStringLiteral("errada")); });
  EXPECT_EQ(txtSoap(codigo), "TRANSPORT_ERROR");
  EXPECT_TRUE(mensagem.contains("senha incorreta")) << txtSoap(mensagem);
  // Still the four requests of the loop: having opened this file before does not excuse a wrong
  // password.
  EXPECT_EQ(servidor_.pedidos().size(), 4);
}

// Older issuers' A1 files (RC2/3DES bags, SHA-1 MAC) still authenticate. The file is made by
// the openssl tool so that this process has not loaded the legacy algorithms itself.
TEST_F(SefazTransporteTest, OlderPfxFilesStillAuthenticate) {
  const auto& c = TestCertificates::instance();
  const QString cert = dir_.filePath("cliente.pem");
  const QString chave = dir_.filePath("cliente.key");
  const QString pfx = dir_.filePath("legado.pfx");
  // The QFile is local to the loop body, so its destructor closes and flushes each file before the
  // tool reads it.
  for (const auto& [caminho, bytes] : {std::pair{cert, c.clientCertPem}, std::pair{chave, c.clientKeyPem}}) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), {"pkcs12", "-export", "-legacy", "-in", cert, "-inkey", chave, "-passout",
                                            "pass:senha-antiga", "-out", pfx});
  // Waits up to 20 s and must come before exitCode(). It also returns false when the program
  // cannot be started, so a machine without the openssl tool fails here.
  ASSERT_TRUE(openssl.waitForFinished(20000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  QFile f(pfx);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray legado = f.readAll();
  EXPECT_TRUE(enviar(legado, QStringLiteral("senha-antiga")).xml.contains("<cStat>107</cStat>"));
}

// The certificate goes to the TLS library from memory: nothing is written to the
// temporary folder, whatever the outcome.
TEST_F(SefazTransporteTest, LeavesNoTemporaryFiles) {
  TestCertificates::caFile();  // the stand-in's own file, made before the watch
  // Created while TMPDIR still has its old value, so the watched folder does not lie inside itself
  // and starts empty.
  QTemporaryDir temporario;
  ASSERT_TRUE(temporario.isValid());
  // The variable belongs to the whole process, so the old value is kept and put back before the
  // check.
  const QByteArray antes = qgetenv("TMPDIR");
  qputenv("TMPDIR", temporario.path().toUtf8());
  enviarComCliente();
  // The returned pair is ignored: falha serves here only to catch the exception. The three sends
  // cover a success, a PFX that does not open and an error answered by the server.
  falha<SefazTransportException>([&] { enviar(TestCertificates::instance().clientPkcs12, QStringLiteral("x")); });
  servidor_.script(QUrl(endpoint().url()).path(), SefazTestServer::Resposta::soapFault("falha", 500));
  falha<SefazUnavailableException>([&] { enviarComCliente(); });
  qputenv("TMPDIR", antes);
  // Hidden is needed to see names that begin with a dot, and NoDotAndDotDot leaves out the two
  // entries that each folder has.
  EXPECT_TRUE(QDir(temporario.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A certificate of the store folder, named by its serial as the user typed it.
TEST_F(SefazTransporteTest, StoreCertificateIsFoundBySerial) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  // A static setting, so it stays after this test's folder is deleted; TearDown clears it.
  CertificadoDigitalService::definirPastaRepositorioCertificados(pasta.path());
  const auto& c = TestCertificates::instance();
  QFile f(pasta.filePath("empresa.pem"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Certificate and private key go in one PEM file, because the end of this test shows that the
  // certificate alone is not enough. The file is closed next so that its content is on disk before
  // the folder is searched.
  f.write(c.clientCertPem + c.clientKeyPem);
  f.close();

  const auto e = endpoint();
  const auto envelope = SefazSoapClient::construirEnvelopeSoap12("35", e, "nfeDadosMsg", "4.00", kConsStatServ);
  // The serial is passed in lower case with a space on each side, and it must still match the
  // certificate's own serial.
  const auto r = SefazSoapService::instance().enviarSoap12(
      e.url(), std::nullopt, std::nullopt, " " + c.clientSerialHex.toLower() + " ", e.soapAction(), envelope, 10);
  EXPECT_TRUE(r.sucesso) << txtSoap(r.erro.value_or(""));
  const auto naoHa = SefazSoapService::instance().enviarSoap12(e.url(), std::nullopt, std::nullopt,
                                                               QStringLiteral("ABCDEF"), e.soapAction(), envelope, 10);
  EXPECT_FALSE(naoHa.sucesso);
  EXPECT_EQ(txtSoap(naoHa.erro.value_or("")),
            "Certificado com serial ABCDEF não encontrado no repositório do Windows.");
  // Only the first of the two sends arrived; the unknown serial ended before a connection carried
  // a request.
  ASSERT_EQ(servidor_.pedidos().size(), 1);
  EXPECT_TRUE(servidor_.pedidos().first().certificadoCliente.contains("11222333000181"));

  // a company record of a store certificate goes by its serial; one with its PFX bytes does not
  EmpresaCertificadoDigitalModel instalado;
  instalado.tipoCertificado = QStringLiteral("INSTALADO");
  instalado.numeroSerie = c.clientSerialHex;
  // The record has no PFX bytes and no password, so the send can succeed only through the
  // certificate found in the folder by its serial.
  EXPECT_NO_THROW(SefazSoapClient::instance().executarRequisicao(e, CertificadoCarregamento::doRegistro(instalado),
                                                                 "nfeDadosMsg", kConsStatServ));
  EmpresaCertificadoDigitalModel arquivo;
  arquivo.numeroSerie = QStringLiteral("ABCDEF");
  arquivo.nomeArquivo = QStringLiteral("empresa.pfx");
  arquivo.certificadoBlob = c.clientPkcs12;
  // Its serial, ABCDEF, is not in the folder, so getting the bytes back shows that no lookup by
  // serial was made.
  EXPECT_EQ(CertificadoCarregamento::doRegistro(arquivo).pkcs12, c.clientPkcs12);
  // With this file name the same record counts as an installed certificate even though it holds
  // PFX bytes. The lookup goes by ABCDEF and finds nothing.
  arquivo.nomeArquivo = QStringLiteral("Certificado Instalado");
  EXPECT_THROW(CertificadoCarregamento::doRegistro(arquivo), CertificadoIndisponivelException);

  // the certificate alone, without its key, cannot authenticate
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(c.clientCertPem);
  f.close();
  EXPECT_THROW(CertificadoCarregamento::doRepositorio(c.clientSerialHex), CertificadoIndisponivelException);
}

// The company's stored certificate: the stored password opens it; one that cannot be
// decrypted is its own error, never the empty password; none stored is the empty one.
TEST_F(SefazTransporteTest, CompanyCertificateAndItsStoredPassword) {
  const auto& c = TestCertificates::instance();
  auto& cripto = CriptografiaFiscalService::instance();
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = QStringLiteral("EMP-51");
  registro.nomeArquivo = QStringLiteral("empresa.pfx");
  registro.certificadoBlob = c.clientPkcs12;
  // cifrarSenha returns the encrypted password and its nonce, in that order. Both are needed to
  // decrypt, so they are stored and replaced as a pair.
  std::tie(registro.senhaCriptografada, registro.senhaNonce) = cripto.cifrarSenha(c.clientPkcs12Senha);
  {
    const auto preparo = preparoDoTeste();
    FiscalConfigService::instance().salvarCertificadoDigital(registro);
  }

  // Given only the company id, so the record has to be read back from the database and its
  // password decrypted.
  const auto certificado = CertificadoCarregamento::daEmpresa(QStringLiteral("EMP-51"));
  EXPECT_EQ(certificado.pkcs12, c.clientPkcs12);
  EXPECT_EQ(txtSoap(certificado.senha), txtSoap(c.clientPkcs12Senha));
  const auto resposta =
      SefazSoapClient::instance().executarRequisicao(endpoint(), certificado, "nfeDadosMsg", kConsStatServ);
  EXPECT_TRUE(resposta.xml.contains("<cStat>107</cStat>"));

  // an altered blob, a nonce of another password, a blob cut short
  auto alterado = registro;
  // XOR with 1 flips the lowest bit, so the byte is sure to differ whatever it was: 0x41 becomes
  // 0x40. The cast is there because the operation yields an int.
  alterado.senhaCriptografada[0] = static_cast<char>(alterado.senhaCriptografada[0] ^ 0x01);
  auto outroNonce = registro;
  outroNonce.senhaNonce = cripto.gerarNonce();
  auto curto = registro;
  curto.senhaCriptografada = registro.senhaCriptografada.left(8);
  // The three records share the id EMP-51, so each save must replace the one before for daEmpresa
  // to see the altered password.
  for (const auto* r : {&alterado, &outroNonce, &curto}) {
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigService::instance().salvarCertificadoDigital(*r);
    }
    const auto [codigo, mensagem] =
        falha<SenhaCertificadoIndecifravelException>([&] { CertificadoCarregamento::daEmpresa("EMP-51"); });
    EXPECT_EQ(txtSoap(codigo), "SENHA_CERTIFICADO_INDECIFRAVEL");
    EXPECT_TRUE(mensagem.startsWith("A senha armazenada do certificado digital não pode ser decifrada."));
  }
  // another installation's passphrase
  {
    const auto preparo = preparoDoTeste();
    // The intact record goes back first, so that the passphrase is the only thing wrong in the
    // next check.
    FiscalConfigService::instance().salvarCertificadoDigital(registro);
  }
  ProtecaoSegredos::setPassphrase(QStringLiteral("outra-instalacao"));
  EXPECT_THROW(CertificadoCarregamento::daEmpresa("EMP-51"), SenhaCertificadoIndecifravelException);
  // Put back at once, as the phrase is shared by the whole process and not held by this fixture.
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));

  auto semSenha = registro;
  // Password and nonce are both cleared: that means no password was stored, which gives an empty
  // one and no exception. A pair that is present but does not decrypt is the error tested above.
  semSenha.senhaCriptografada.clear();
  semSenha.senhaNonce.clear();
  EXPECT_EQ(txtSoap(CertificadoCarregamento::doRegistro(semSenha).senha), "");

  // No record at all has its own exception, different from the one for a password that cannot be
  // decrypted.
  EXPECT_THROW(CertificadoCarregamento::daEmpresa("EMP-SEM-CERTIFICADO"), CertificadoIndisponivelException);
}

// The signers that take the company's record or an event's raw inputs: the stored password
// opens the PFX; one that cannot be decrypted stops the signature with its own error.
TEST_F(SefazTransporteTest, SignersTakeTheCompanyRecordOrTheEventInputs) {
  const auto& c = TestCertificates::instance();
  auto& cripto = CriptografiaFiscalService::instance();
  auto& assinador = FiscalSignerService::instance();
  // This record is handed straight to the signer and never saved, so nothing here depends on the
  // database.
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = QStringLiteral("EMP-51");
  registro.certificadoBlob = c.clientPkcs12;
  std::tie(registro.senhaCriptografada, registro.senhaNonce) = cripto.cifrarSenha(c.clientPkcs12Senha);
  // The key is passed to the signer separately and also stands in the document, where the Id is
  // "NFe" followed by it. Both come from this one constant so that they agree.
  const QString chave = QStringLiteral("35260312345678000195650010000045671123456780");
  const QString nfe = QStringLiteral(
                          "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
                          "<ide><cUF>35</cUF></ide></infNFe></NFe>")
                          .arg(chave);

  const QString assinada = assinador.assinarDocumentoNfe(registro, chave, nfe);
  // The signature must be a sibling right after infNFe, inside NFe, and not within the element it
  // signs.
  EXPECT_TRUE(assinada.contains("</infNFe><Signature"));
  EXPECT_TRUE(assinador.verificarAssinatura(assinada).valida);

  auto alterado = registro;
  // The same one-bit change as in the company test, now to show that no signature is made when the
  // password fails.
  alterado.senhaCriptografada[0] = static_cast<char>(alterado.senhaCriptografada[0] ^ 0x01);
  EXPECT_THROW(assinador.assinarDocumentoNfe(alterado, chave, nfe), SenhaCertificadoIndecifravelException);

  const QString evento = QStringLiteral(
      "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
      "<infEvento Id=\"ID2102103526\"><tpEvento>210210</tpEvento></infEvento></evento></envEvento>");
  const QString eventoAssinado = SefazSoapService::instance().assinarXmlEvento(
      c.clientPkcs12, c.clientPkcs12Senha, std::nullopt, QStringLiteral("ID2102103526"), evento);
  EXPECT_TRUE(eventoAssinado.contains("</infEvento><Signature")) << "inside evento, after infEvento";
  EXPECT_TRUE(assinador.verificarAssinatura(eventoAssinado).valida);
  // Written out by hand because EXPECT_THROW would not check the message. A serial of two spaces
  // counts as none, and an empty PFX as no file, so no source of a certificate is left.
  try {
    SefazSoapService::instance().assinarXmlEvento(QByteArray(), QString(), QStringLiteral("  "),
                                                  QStringLiteral("ID2102103526"), evento);
    ADD_FAILURE() << "signed without a certificate";
  } catch (const AssinaturaDigitalException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Certificado digital não fornecido para assinatura XML."));
  }
}

// A terminal's own file, its password kept as the cipher's Base64 pair.
TEST_F(SefazTransporteTest, TerminalCertificateFile) {
  const auto& c = TestCertificates::instance();
  const QString arquivo = dir_.filePath("terminal.pfx");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(c.clientPkcs12);
  f.close();
  ComputadorModel terminal(QStringLiteral("EMP-51"), QStringLiteral("LOJA-1"), QStringLiteral("Caixa 01"));
  terminal.origemCertificado = QStringLiteral("LOCAL");
  terminal.certificadoLocalTipo = QStringLiteral("A1_ARQUIVO");
  terminal.certificadoLocalCaminho = arquivo;
  // The terminal's fields hold text, so this variant returns the encrypted password and nonce as
  // Base64 instead of raw bytes.
  const auto [blob, nonce] = CriptografiaFiscalService::instance().cifrarSenhaBase64(c.clientPkcs12Senha);
  terminal.certificadoLocalSenha = blob;
  terminal.certificadoLocalNonce = nonce;
  terminal.certificadoLocalValidade = QDateTime::currentDateTime().addDays(100);

  // This test saves no company certificate; the bytes and the password are expected from the
  // terminal's file and its own fields.
  const auto certificado = CertificadoCarregamento::doTerminal(terminal, QStringLiteral("EMP-51"));
  EXPECT_EQ(certificado.pkcs12, c.clientPkcs12);
  EXPECT_EQ(txtSoap(certificado.senha), txtSoap(c.clientPkcs12Senha));
  EXPECT_NO_THROW(
      SefazSoapClient::instance().executarRequisicao(endpoint(), certificado, "nfeDadosMsg", kConsStatServ));

  // Text that cannot be decoded ends in the same exception as an altered password in a company's
  // record, so callers have one case to handle.
  terminal.certificadoLocalSenha = QStringLiteral("não é base64");
  EXPECT_THROW(CertificadoCarregamento::doTerminal(terminal, "EMP-51"), SenhaCertificadoIndecifravelException);
}

// Needs no fixture: it only builds and reads text, with the resolver's default hosts, and opens
// neither database nor connection.
TEST(SefazSoapTextoTest, EnvelopeTagsAndStatus) {
  const auto e = SefazEndpointResolver::resolver(false, 65, ServicoSefaz::autorizacao, "SP");
  // The whole text is compared, so a change in attribute order or spacing fails. The message goes
  // in as "\n <enviNFe/> " after a declaration and comes out as <enviNFe/>, with the white space
  // trimmed. Header and data element share the service's namespace.
  EXPECT_EQ(
      txtSoap(SefazSoapClient::construirEnvelopeSoap12("35", e, "nfeDadosMsg", "4.00",
                                                       "<?xml version=\"1.0\"?>\n <enviNFe/> ")),
      "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><cUF>35</cUF>"
      "<versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body><nfeDadosMsg "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><enviNFe/></nfeDadosMsg></soap12:Body>"
      "</soap12:Envelope>");
  // The element name is written into the markup as it is. This one would close the tag and open
  // another, so a name that is not a plain XML name is refused.
  EXPECT_THROW(SefazSoapClient::construirEnvelopeSoap12("35", e, "x\"><y", "4.00", "<a/>"), SefazTransportException);

  struct Caso {
    const char* xml;
    const char* tag;
    std::optional<QString> texto;
  };
  // The lookup ignores prefix and letter case, so "text" finds s:Text; it trims and unescapes the
  // content and takes the first of several matches. It gives no value for an element holding
  // another element, for a name that only begins alike, or for text that is not XML.
  const Caso casos[] = {
      {"<s:Fault><s:Reason><s:Text xml:lang=\"pt\"> Falha &amp; motivo </s:Text></s:Reason></s:Fault>", "text",
       QStringLiteral("Falha & motivo")},
      {"<faultstring>um</faultstring><faultstring>dois</faultstring>", "faultstring", QStringLiteral("um")},
      {"<Text><b>filho</b></Text>", "Text", std::nullopt},
      {"<Texto>x</Texto>", "Text", std::nullopt},
      {"não é xml", "Text", std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(SefazSoapClient::_extrairTag(c.xml, c.tag), c.texto) << c.xml;

  // The first cStat in the document wins, here the outer 104 and not the later 100, and the spaces
  // around it are dropped.
  const auto [cStat, xMotivo] = SefazSoapService::_extrairCstatEXmotivo(
      "<r><a><cStat> 104 </cStat><xMotivo>Lote processado</xMotivo></a><cStat>100</cStat></r>");
  EXPECT_EQ(cStat.value_or("?"), "104");
  EXPECT_EQ(xMotivo.value_or("?"), "Lote processado");
  // The document is never closed, so even the cStat already read in full is not reported.
  EXPECT_FALSE(SefazSoapService::_extrairCstatEXmotivo("<r><cStat>1</cStat>").first.has_value());
  // A prefixed cStat is not taken, unlike in _extrairTag, which finds s:Text without its prefix.
  EXPECT_FALSE(SefazSoapService::_extrairCstatEXmotivo("<r><p:cStat>1</p:cStat></r>").first.has_value());
}

// The authorities' root shipped with the program is taken only with its known fingerprint.
TEST(SefazRaizesTest, ShippedRootIsCheckedByFingerprint) {
  // Reads the file from the source tree; the macro is a string literal joined to the path at
  // compile time.
  const auto raizes =
      SefazRaizesConfianca::carregar(QStringLiteral(BALCORA_SOURCE_DIR "/assets/certs/sefaz-raizes.pem"));
  ASSERT_EQ(raizes.size(), 1);
  QTemporaryDir dir;
  const QString outro = dir.filePath("outra.pem");
  QFile f(outro);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(TestCertificates::instance().caPem);
  // Closing flushes the buffer; otherwise the loader could find the file still empty and the next
  // check would pass for the wrong reason.
  f.close();
  // A valid CA certificate with another fingerprint gives an empty list and no exception, just as
  // a missing file does, so callers must handle having no roots.
  EXPECT_TRUE(SefazRaizesConfianca::carregar(outro).isEmpty());
  EXPECT_TRUE(SefazRaizesConfianca::carregar(dir.filePath("nao-existe.pem")).isEmpty());
}
