#include "services/auth/recuperacao_senha_service.h"

#include "doubles/central_server_login_routes.h"
#include "services/auth/central_server_json_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrl>

namespace {

using Resposta = CentralServerLoginRoutes::Resposta;

class LoginRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor_.start();
    servidor_.addUsuario({"12345678000190", "u1", "maria", "velha1", "Maria", "maria@loja.com.br", "Gerente", false});
  }
  CentralServerLoginRoutes servidor_;
};

}  // namespace

TEST_F(LoginRecoveryTest, RequestCodeVerifyAndResetAgainstTheServer) {
  RecuperacaoSenhaService s(servidor_.baseUrl() + "/");
  auto r = s.solicitarCodigo("  maria@loja.com.br ");
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  EXPECT_EQ(r.emailMascarado, QStringLiteral("m***@loja.com.br"));
  EXPECT_EQ(r.segundosAguardar, 60);
  const auto pedido = servidor_.pedidos("/auth/forgot-password").first();
  EXPECT_EQ(pedido.body, QByteArray(R"({"email":"maria@loja.com.br"})"));
  EXPECT_EQ(pedido.contentType, QByteArray("application/json; charset=utf-8"));
  EXPECT_EQ(pedido.accept, QByteArray("application/json"));

  // a second request within the interval: 429 with the server's seconds
  r = s.solicitarCodigo("maria@loja.com.br");
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.mensagem, QStringLiteral("Aguarde para solicitar um novo código."));
  ASSERT_TRUE(r.segundosAguardar.has_value());
  EXPECT_GT(*r.segundosAguardar, 50);

  EXPECT_FALSE(s.verificarCodigo("maria@loja.com.br", "000000").sucesso);
  r = s.verificarCodigo("maria@loja.com.br", servidor_.codigoEnviado("maria@loja.com.br"));
  ASSERT_TRUE(r.sucesso);
  ASSERT_FALSE(r.resetToken.isEmpty());
  // the passwords travel exactly as typed
  // the service keeps the password rule itself: nothing is sent for a weak one
  const auto curta = s.redefinirSenha("maria@loja.com.br", r.resetToken, "1", "1");
  EXPECT_FALSE(curta.sucesso);
  EXPECT_EQ(curta.mensagem, QStringLiteral("A nova senha deve ter no mínimo 6 caracteres."));
  EXPECT_TRUE(servidor_.pedidos("/auth/reset-password").isEmpty());
  EXPECT_TRUE(s.redefinirSenha("maria@loja.com.br", r.resetToken, " nova12", " nova12").sucesso);
  EXPECT_EQ(servidor_.senhaAtual("maria"), QStringLiteral(" nova12"));
}

TEST_F(LoginRecoveryTest, AnswersMapToTheFixedTexts) {
  struct Caso {
    const char* nome;
    const char* path;
    Resposta resposta;
    QString mensagem;
    std::optional<int> segundos;
  } casos[] = {
      {"429 sem segundos", "/auth/forgot-password", {429, "{}"}, "Aguarde antes de solicitar novamente.", 60},
      {"429 segundos texto",
       "/auth/forgot-password",
       {429, R"({"seconds_remaining":"15"})"},
       "Aguarde antes de solicitar novamente.",
       60},
      {"429 com 15", "/auth/forgot-password", {429, R"({"message":"Espere","seconds_remaining":15})"}, "Espere", 15},
      {"200 sucesso falso",
       "/auth/forgot-password",
       {200, R"({"sucesso":false})"},
       "Falha ao solicitar código.",
       std::nullopt},
      {"sucesso texto",
       "/auth/forgot-password",
       {200, R"({"sucesso":"true"})"},
       "Falha ao solicitar código.",
       std::nullopt},
      {"nao json",
       "/auth/forgot-password",
       {200, "ok", "text/plain"},
       "Não foi possível conectar ao servidor. Verifique sua conexão com a internet.",
       std::nullopt},
      {"lento",
       "/auth/forgot-password",
       {200, R"({"sucesso":true})", "application/json", 1500},
       "O servidor demorou para responder. Verifique sua conexão e tente novamente.",
       std::nullopt},
      {"sem token",
       "/auth/verify-code",
       {200, R"({"sucesso":true,"reset_token":null})"},
       "Código de verificação inválido ou expirado.",
       std::nullopt},
      {"verify lento",
       "/auth/verify-code",
       {200, "{}", "application/json", 1500},
       "Tempo de conexão esgotado. Verifique sua conexão.",
       std::nullopt},
      {"verify nao json",
       "/auth/verify-code",
       {500, "<h1>500</h1>", "text/html"},
       "Não foi possível conectar ao servidor para validar o código.",
       std::nullopt},
      {"reset recusado",
       "/auth/reset-password",
       {400, R"({"message":"Token vencido"})"},
       "Token vencido",
       std::nullopt},
      {"reset lento",
       "/auth/reset-password",
       {200, "{}", "application/json", 1500},
       "Tempo de resposta esgotado. Tente novamente.",
       std::nullopt},
      {"reset nao json",
       "/auth/reset-password",
       {200, "", "application/json"},
       "Falha de comunicação com o servidor ao alterar senha.",
       std::nullopt},
  };
  RecuperacaoSenhaService s(servidor_.baseUrl());
  s.setTimeoutMs(400);
  for (const Caso& c : casos) {
    servidor_.script(QString::fromLatin1(c.path), c.resposta);
    QElapsedTimer t;
    t.start();
    RecuperacaoSenhaService::Resultado r;
    const QString path = QString::fromLatin1(c.path);
    if (path.endsWith("forgot-password"))
      r = s.solicitarCodigo("maria@loja.com.br");
    else if (path.endsWith("verify-code"))
      r = s.verificarCodigo("maria@loja.com.br", "123456");
    else
      r = s.redefinirSenha("maria@loja.com.br", "tk", "abc123", "abc123");
    EXPECT_FALSE(r.sucesso) << c.nome;
    EXPECT_EQ(r.mensagem, c.mensagem) << c.nome;
    EXPECT_EQ(r.segundosAguardar, c.segundos) << c.nome;
    EXPECT_LT(t.elapsed(), 1400) << c.nome;
    servidor_.clearScript(path);
  }
}

TEST_F(LoginRecoveryTest, LatinOneAnswerWithoutCharsetIsDecodedAsSuch) {
  servidor_.script("/auth/forgot-password",
                   {400, QByteArray("{\"message\":\"Usu\xE1rio bloqueado\"}"), "application/json", 0});
  RecuperacaoSenhaService s(servidor_.baseUrl());
  EXPECT_EQ(s.solicitarCodigo("maria@loja.com.br").mensagem, QStringLiteral("Usuário bloqueado"));
}

TEST(LoginRecoveryChecks, LocalChecksOfEmailAndNewPassword) {
  for (const char* ok : {"a@b.c", "nome.sobrenome@empresa.com.br"})
    EXPECT_TRUE(RecuperacaoSenhaService::emailValido(ok)) << ok;
  for (const char* ruim : {"a@b", "a b@c.d", "a@@b.c", "@b.c", "a@.c", "a@b."})
    EXPECT_FALSE(RecuperacaoSenhaService::emailValido(ruim)) << ruim;
  struct Caso {
    const char* nova;
    const char* conf;
    const char* msg;
  } casos[] = {{"", "", "Digite a sua nova senha."},
               {"ab1", "ab1", "A nova senha deve ter no mínimo 6 caracteres."},
               {"abcdef", "abcdef", "A senha deve conter letras e números."},
               {"123456", "123456", "A senha deve conter letras e números."},
               {"çãõé12", "çãõé12", "A senha deve conter letras e números."},
               {"abc123", "abc124", "A confirmação de senha não confere."},
               {" abc12", " abc12", ""}};
  for (const Caso& c : casos)
    EXPECT_EQ(RecuperacaoSenhaService::validarNovaSenha(QString::fromUtf8(c.nova), QString::fromUtf8(c.conf)),
              QString::fromUtf8(c.msg))
        << c.nova;
  EXPECT_EQ(RecuperacaoSenhaService::apenasDigitos(" 12-34 56a"), QStringLiteral("123456"));
}

// The typed e-mail and passwords go in the clear only to this computer: an http:// address of any
// other host sends nothing, refused before any connection (0.0.0.0 is this machine's too, so even
// a send there would stay here).
TEST_F(LoginRecoveryTest, InTheClearOnlyToThisComputer) {
  const int porta = QUrl(servidor_.baseUrl()).port();
  ASSERT_GT(porta, 0);
  const CentralServerJsonClient::Opcoes op{2000, true, true, {}};
  const auto recusado = CentralServerJsonClient::post(
      QStringLiteral("http://0.0.0.0:%1/auth/forgot-password").arg(porta), {{"email", "maria@loja.com.br"}}, op);
  EXPECT_FALSE(recusado.sucesso());
  EXPECT_TRUE(recusado.erro.contains(QStringLiteral("https"))) << recusado.erro.toStdString();
  EXPECT_FALSE(RecuperacaoSenhaService(QStringLiteral("http://0.0.0.0:%1").arg(porta))
                   .solicitarCodigo("maria@loja.com.br")
                   .sucesso);
  EXPECT_TRUE(servidor_.pedidos("/auth/forgot-password").isEmpty());
  for (const QString& local :
       {QStringLiteral("http://127.0.0.1:%1").arg(porta), QStringLiteral("http://localhost:%1").arg(porta)}) {
    servidor_.setIntervaloReenvioSegundos(0);
    EXPECT_TRUE(RecuperacaoSenhaService(local).solicitarCodigo("maria@loja.com.br").sucesso) << local.toStdString();
  }
  EXPECT_EQ(servidor_.pedidos("/auth/forgot-password").size(), 2);
}
