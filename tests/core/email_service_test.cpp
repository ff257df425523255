#include "services/email/email_service.h"

#include "doubles/smtp_test_server.h"
#include "doubles/test_certificates.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The port is read from the running server, so the server has to exist first. The accented
// establishment name makes the From header need encoding, and the blind copy gives the envelope a
// second recipient.
ConfiguracaoSmtp configPara(const SmtpTestServer& server, bool ssl) {
  ConfiguracaoSmtp c;
  c.host = QStringLiteral("127.0.0.1");
  c.porta = server.port();
  c.usuario = QStringLiteral("loja@teste.local");
  c.senha = QStringLiteral("segredo");
  c.ssl = ssl;
  c.nomeEstabelecimento = QStringLiteral("Padaria São João");
  c.copiaOculta = QStringLiteral("arquivo@teste.local");
  return c;
}

// The decoded text of one MIME body part (quoted-printable or base64).
QByteArray decodeQp(const QByteArray& in) {
  QByteArray out;
  for (int i = 0; i < in.size(); ++i) {
    // A soft line break ("=" before CRLF) disappears, which rejoins a sentence the encoder
    // wrapped. The `i += 2` and the loop's own step skip its three characters.
    if (in[i] == '=' && i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
      i += 2;
    } else if (in[i] == '=' && i + 2 < in.size() && !QByteArray::fromHex(in.mid(i + 1, 2)).isEmpty()) {
      // "=C3=A1" turns into the two bytes of "á". An "=" with no hex digit in the next two
      // characters, as in "=?UTF-8", falls to the last branch and is kept as it is.
      out.append(QByteArray::fromHex(in.mid(i + 1, 2)));
      i += 2;
    } else {
      out.append(in[i]);
    }
  }
  return out;
}

// The service needs the test CA to accept the test server's certificate.
class EmailServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { EmailService::instance().setCaBundleFile(TestCertificates::caFile()); }
  void TearDown() override { EmailService::instance().setCaBundleFile({}); }
};

TEST_F(EmailServiceTest, SendsAccentedMailWithAttachmentAndBlindCopyOverStartTls) {
  SmtpTestServer server({.offerStartTls = true, .requireTls = true});
  QTemporaryDir dir;
  const QString anexo = dir.filePath(QStringLiteral("relatório.pdf"));
  QByteArray bytes;
  // 3000 bytes run through all 256 values, NUL, CR and LF included, so any text conversion on the
  // way would show.
  for (int i = 0; i < 3000; ++i) bytes.append(static_cast<char>(i % 256));
  {
    // The block closes the file, which flushes it to disk before the service reads it.
    QFile f(anexo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Quotes, `$(calc)` and backticks must arrive as plain characters, with nothing expanded or
  // dropped.
  const QString assunto = QStringLiteral("Relatório de \"vendas\" $(calc) `x` ção");
  const auto r = EmailService::instance().enviarDocumento(anexo, assunto, configPara(server, true),
                                                          QStringLiteral("cliente@teste.local"),
                                                          QStringLiteral("Olá, segue o relatório.\nAté mais!"));
  ASSERT_TRUE(r.enviado()) << r.mensagem.toStdString();
  const auto msgs = server.mensagens();
  ASSERT_EQ(msgs.size(), 1);
  const auto& m = msgs.first();
  EXPECT_TRUE(m.tls);
  EXPECT_EQ(m.authUser, QStringLiteral("loja@teste.local"));
  EXPECT_EQ(m.mailFrom, "<loja@teste.local>");  // no sender setting: the SMTP user
  EXPECT_EQ(m.rcptTo, (QList<QByteArray>{"<cliente@teste.local>", "<arquivo@teste.local>"}));
  EXPECT_FALSE(m.data.contains("arquivo@teste.local"));  // the blind copy is only in the envelope
  EXPECT_TRUE(m.data.contains("Subject: =?UTF-8?B?" + assunto.toUtf8().toBase64() + "?="));
  EXPECT_TRUE(m.data.contains("From: =?UTF-8?B?" + QStringLiteral("Padaria São João").toUtf8().toBase64()));
  EXPECT_TRUE(decodeQp(m.data).contains(QStringLiteral("Olá, segue o relatório.").toUtf8()));
  // the attachment's bytes arrive intact
  const int start = m.data.indexOf("Content-Transfer-Encoding: base64");
  ASSERT_GT(start, 0);
  // The part's content starts after the blank line that ends its headers (4 bytes of CRLFCRLF) and
  // stops at the next boundary. `fromBase64` skips the line breaks in between.
  const int body = m.data.indexOf("\r\n\r\n", start) + 4;
  const int end = m.data.indexOf("\r\n--", body);
  EXPECT_EQ(QByteArray::fromBase64(m.data.mid(body, end - body)), bytes);
}

TEST_F(EmailServiceTest, PlainConnectionWhenTheSslFlagIsOff) {
  SmtpTestServer server({});
  const auto r = EmailService::instance().testarConexaoSMTP(
      QStringLiteral("loja@teste.local"), QStringLiteral("127.0.0.1"), server.port(), QString(),
      QStringLiteral("segredo"), false, QStringLiteral("loja@teste.local"));
  ASSERT_TRUE(r.enviado()) << r.mensagem.toStdString();
  ASSERT_EQ(server.mensagens().size(), 1);
  EXPECT_FALSE(server.mensagens().first().tls);
  EXPECT_TRUE(server.mensagens().first().data.contains("Subject: Teste de Envio de E-mail - Balcora"));
}

TEST_F(EmailServiceTest, FailuresAreNeverSuccess) {
  // wrong password: the server's own words
  SmtpTestServer server({});
  // Only the password differs from settings that work, so the refusal can come from nothing else.
  auto c = configPara(server, false);
  c.senha = QStringLiteral("errada");
  auto r = EmailService::instance().enviarDocumento({}, QStringLiteral("x"), c, QStringLiteral("a@b.c"),
                                                    QStringLiteral("y"));
  EXPECT_EQ(r.situacao, ResultadoEnvioEmail::Situacao::Falhou);
  EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Usuario ou senha invalidos"))) << r.mensagem.toStdString();

  // STARTTLS demanded but the server cannot offer it
  r = EmailService::instance().enviarDocumento({}, QStringLiteral("x"), configPara(server, true),
                                               QStringLiteral("a@b.c"), QStringLiteral("y"));
  // The password is right here. With the ssl flag on, the send must fail rather than go on
  // unencrypted.
  EXPECT_EQ(r.situacao, ResultadoEnvioEmail::Situacao::Falhou);

  // required fields for the test mail, checked before connecting
  r = EmailService::instance().testarConexaoSMTP(QStringLiteral("a@b.c"), QStringLiteral("  "), 25, {}, {}, true,
                                                 QStringLiteral("u"));
  EXPECT_EQ(r.mensagem, QStringLiteral("Servidor SMTP e Usuário são obrigatórios para testar a conexão."));
}

TEST_F(EmailServiceTest, SilentServerTimesOut) {
  SmtpTestServer server({.silent = true});
  EmailService::instance().setTempoLimiteMs(1500);
  QElapsedTimer t;
  t.start();
  const auto r = EmailService::instance().enviarDocumento({}, QStringLiteral("x"), configPara(server, false),
                                                          QStringLiteral("a@b.c"), QStringLiteral("y"));
  // Zero takes the short limit off the shared instance before the next test.
  EmailService::instance().setTempoLimiteMs(0);
  EXPECT_EQ(r.situacao, ResultadoEnvioEmail::Situacao::Falhou);
  // The bound is far above the 1500 ms limit to leave room for a slow machine, yet it still
  // catches a wait without end.
  EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(EmailServiceTest, WithoutSmtpNothingIsSentAndTheFileIsShown) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("doc.pdf"));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QString mostrado;
  // The callback stands in for showing the file on screen and records the path.
  EmailService::instance().setRevelarArquivo([&](const QString& p) { mostrado = p; });
  const auto r = EmailService::instance().enviarDocumento(arquivo, QStringLiteral("x"), ConfiguracaoSmtp{},
                                                          QStringLiteral("a@b.c"), QStringLiteral("y"));
  // Missing settings have their own outcome, apart from `Falhou`, and `enviado()` is false for it.
  EXPECT_EQ(r.situacao, ResultadoEnvioEmail::Situacao::NaoEnviadoSemSmtp);
  EXPECT_FALSE(r.enviado());
  EXPECT_EQ(mostrado, arquivo);
}

}  // namespace
