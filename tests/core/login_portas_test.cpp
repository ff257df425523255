// Every door that checks a password keeps the login's one count of failed attempts, looks
// the login up in the requester's company only and answers an unknown login as a wrong one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "auth_test_fixture.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "models/usuario_model.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/login_flow_service.h"
#include "services/auth/porta_de_senha.h"
#include "services/checkout/liberacao_fiado.h"
#include "support/preparo_do_teste.h"

namespace {

class PortasTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    PortaDeSenha::setLimites(kLimite, 300);
    {
      const auto preparo = preparoDoTeste();
      db()->execute("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
    }
    role("role-chefe", "Gerência", {"PDV_REMOVE_ITEM"});
    // this installation's company, which the login screen works for
    empresa = PortaDeSenha::empresaDaInstalacao();
    chefe = novo("chefe", "Gerente Um", empresa);
    UsuarioModel op({}, "Cida", "cida", "", "Operador", false);
    op.empresaId = empresa;
    op.passwordHash = PasswordSecurityService::instance().hashPassword("cida-senha1");
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository().insert(op);
    }
    operador = *UsuarioRepository().getById(op.id);
  }
  // changed on another terminal, whoever is logged in here
  void ativo(const QString& id, bool sim) {
    const EscopoDeOperacao outroTerminal = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->execute("UPDATE usuarios SET ativo = ? WHERE id = ?", {sim ? 1 : 0, id});
  }
  UsuarioModel novo(const QString& login, const QString& nome, const QString& empresa,
                    const QString& senha = "chefe-senha1") {
    UsuarioModel u({}, nome, login, "", "Gerente", false);
    u.empresaId = empresa;
    u.passwordHash = PasswordSecurityService::instance().hashPassword(senha);
    u.roles = {CargoModel::fromMap({{"id", "role-chefe"}})};
    // registered elsewhere, whoever is logged in here
    const EscopoDeOperacao outroTerminal = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    UsuarioRepository().insert(u);
    return *UsuarioRepository().getById(u.id);
  }

 public:
  // The answer of each door: empty when it let the user in, else its message.
  QString peloLogin(const QString& login, const QString& senha) {
    LoginFlowService::Contexto ctx;
    ctx.temEmpresa = true;
    ctx.empresaTeste = true;  // no central server to ask
    ctx.empresaPrincipalId = PortaDeSenha::empresaDaInstalacao();
    LoginFlowService servico;
    servico.setLimiteTentativas(kLimite);
    const auto r = servico.executar(login, senha, ctx);
    return r.tipo == LoginFlowService::Tipo::sucesso ? QString() : r.mensagem;
  }
  QString peloSupervisor(const QString& login, const QString& senha) {
    AutorizacaoSupervisorService::Pedido p;
    p.operacao = "Remover item";
    p.permissaoCodigo = "PDV_REMOVE_ITEM";
    p.supervisorLogin = login;
    p.senha = senha;
    const auto r = AutorizacaoSupervisorService::instance().autorizar(p, operador);
    return r.success ? QString() : r.message;
  }
  QString pelaTroca(const QString& login, const QString& senha) {
    UsuarioProvider usuarios(std::make_shared<UsuarioRepository>());
    usuarios.selecionarUsuarioDireto(operador);
    UsuarioModel alvo = chefe;
    alvo.login = login;
    bool fim = false;
    bool ok = false;
    usuarios.trocarUsuarioLogado(alvo, senha, [&](bool r) {
      ok = r;
      fim = true;
    });
    QElapsedTimer t;
    t.start();
    while (!fim && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(fim);
    return ok ? QString() : usuarios.ultimaRecusaTroca();
  }
  QString peloFiado(const QString& login, const QString& senha) {
    DadosLiberacaoFiado dados;
    dados.clienteNome = QStringLiteral("Cliente Um");
    dados.novoFiadoCentavos = 50000;
    dados.excedenteCentavos = 20000;
    const auto r = LiberacaoFiado::conferirSupervisor(login, senha, operador, dados);
    EXPECT_EQ(r.usuario.has_value(), r.mensagem.isEmpty());
    EXPECT_EQ(r.usuario.has_value(), !r.liberacaoId.isEmpty());
    return r.usuario ? QString() : r.mensagem;
  }

 protected:
  void TearDown() override {
    PortaDeSenha::setLimites(5, 300);
    AuthDbTest::TearDown();
  }
  static constexpr int kLimite = 3;  // shorter than the installed 5: the same count at every door

  QString empresa;
  UsuarioModel chefe;
  UsuarioModel operador;
};

}  // namespace

// Each door counts its own failures on this terminal: a cashier who types wrong passwords for the
// administrator at the counter locks that door, never the back office's login or another door.
TEST_F(PortasTest, FailuresAtADoorLockThatDoorOnly) {
  using Porta = std::function<QString(PortasTest*, const QString&, const QString&)>;
  const struct {
    const char* nome;
    Porta porta;
  } portas[] = {
      {"login", &PortasTest::peloLogin},
      {"supervisor", &PortasTest::peloSupervisor},
      {"troca de usuário", &PortasTest::pelaTroca},
      {"fiado acima do limite", &PortasTest::peloFiado},
  };
  for (const auto& falha : portas) {
    forcar("DROP TABLE IF EXISTS login_tentativas");  // a fresh count, as the door creates it
    const qint64 antes = count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_LOGIN_FAILED'");
    for (int i = 0; i < kLimite; ++i) EXPECT_FALSE(falha.porta(this, "chefe", "errada").isEmpty()) << falha.nome;
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_LOGIN_FAILED'") - antes, kLimite)
        << falha.nome;
    for (const auto& outra : portas) {
      if (&outra == &falha) continue;
      EXPECT_EQ(outra.porta(this, "chefe", "chefe-senha1"), QString()) << falha.nome << " then " << outra.nome;
    }
    // the door that was tried is locked, even to the right password
    const QString r = falha.porta(this, "chefe", "chefe-senha1");
    EXPECT_TRUE(r.startsWith("Muitas tentativas")) << falha.nome << ": " << r.toStdString();
  }
  forcar("DROP TABLE IF EXISTS login_tentativas");
  for (const auto& p : portas) EXPECT_EQ(p.porta(this, "chefe", "chefe-senha1"), QString()) << p.nome;
}

TEST_F(PortasTest, AnUnknownLoginReadsAsAWrongPassword) {
  const struct {
    const char* nome;
    QString (PortasTest::*porta)(const QString&, const QString&);
  } portas[] = {{"supervisor", &PortasTest::peloSupervisor}, {"troca de usuário", &PortasTest::pelaTroca}};
  for (const auto& p : portas) {
    forcar("DROP TABLE IF EXISTS login_tentativas");
    EXPECT_EQ((this->*p.porta)("ninguem", "errada"), (this->*p.porta)("chefe", "errada")) << p.nome;
    EXPECT_EQ((this->*p.porta)("chefe", "errada"), PortaDeSenha::kMsgIncorretos) << p.nome;
  }
  // the on-account release keeps its own words, the same for both
  forcar("DROP TABLE IF EXISTS login_tentativas");
  EXPECT_EQ(peloFiado("ninguem", "errada"), QString::fromUtf8(LiberacaoFiado::kMsgSemLiberacao));
  EXPECT_EQ(peloFiado("chefe", "errada"), QString::fromUtf8(LiberacaoFiado::kMsgSemLiberacao));
}

// The on-account release is judged on the user as stored now: a job title or a grant of the
// release, active, of this company.
TEST_F(PortasTest, TheOnAccountReleaseJudgesTheUserAsStored) {
  role("role-crediario", "Crediário", {"PDV_OVERRIDE_CREDIT_LIMIT"});
  UsuarioModel cred({}, "Rita", "rita", "", "Caixa", false);
  cred.empresaId = empresa;
  cred.passwordHash = PasswordSecurityService::instance().hashPassword("rita-senha1");
  cred.roles = {CargoModel::fromMap({{"id", "role-crediario"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository().insert(cred);
  }
  novo("fora", "Chefe de Fora", "emp-2", "fora-senha1");
  const QString semLiberacao = QString::fromUtf8(LiberacaoFiado::kMsgSemLiberacao);
  EXPECT_EQ(peloFiado("chefe", "chefe-senha1"), QString());   // "Gerente" by job title
  EXPECT_EQ(peloFiado("RITA", "rita-senha1"), QString());     // granted the release
  EXPECT_EQ(peloFiado("cida", "cida-senha1"), semLiberacao);  // right password, no release
  EXPECT_EQ(peloFiado("fora", "fora-senha1"), semLiberacao);  // another company's
  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {chefe.id});
  }
  EXPECT_EQ(peloFiado("chefe", "chefe-senha1"), QString::fromUtf8("Este usuário está inativo no sistema."));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_LOGIN_FAILED' AND motivo LIKE ?",
                  {QStringLiteral("Liberação de fiado%")}),
            1);
}

TEST_F(PortasTest, ASupervisorOfAnotherCompanyReleasesNothingHere) {
  novo("fora", "Chefe de Fora", "emp-2", "fora-senha1");
  EXPECT_EQ(peloSupervisor("fora", "fora-senha1"), PortaDeSenha::kMsgIncorretos);
  // the same login in both companies: this company's user answers, with its own password
  novo("chefe", "Chefe Homônimo", "emp-2", "outra-senha1");
  EXPECT_EQ(peloSupervisor("chefe", "outra-senha1"), PortaDeSenha::kMsgIncorretos);
  EXPECT_TRUE(peloSupervisor("chefe", "chefe-senha1").isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM supervisor_authorizations WHERE autorizador_id = ?", {chefe.id}), 1);
}

// A user deactivated after the list of the change-of-user dialog was read stays out.
TEST_F(PortasTest, TheChangeOfUserTakesTheRecordAsStoredNow) {
  ativo(chefe.id, false);
  EXPECT_EQ(pelaTroca("chefe", "chefe-senha1"), QString::fromUtf8("Este usuário está inativo no sistema."));
  ativo(chefe.id, true);
  EXPECT_TRUE(pelaTroca("chefe", "chefe-senha1").isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_SWITCH'"), 1);
}

namespace {

// A user registered on another terminal after this one read its list takes over through the
// switch: the login is read as stored now, and a user deactivated since is not offered.
TEST_F(PortasTest, TheSwitchFindsAUserRegisteredAfterTheListWasRead) {
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>());
  usuarios.carregarUsuarios(empresa);
  usuarios.selecionarUsuarioDireto(operador);
  const UsuarioModel novato = novo("novato", "Gerente Novo", empresa, "novo-senha1");
  for (const UsuarioDoTerminal& u : usuarios.usuariosCarregados()) ASSERT_NE(u.id, novato.id);
  const std::optional<UsuarioDoTerminal> achado = usuarios.usuarioGuardado(" novato ");
  ASSERT_TRUE(achado);
  EXPECT_EQ(achado->id, novato.id);
  bool fim = false, ok = false;
  usuarios.trocarParaUsuario(achado->id, "novo-senha1", [&](bool r) {
    ok = r;
    fim = true;
  });
  QElapsedTimer t;
  t.start();
  while (!fim && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(fim);
  EXPECT_TRUE(ok) << usuarios.ultimaRecusaTroca().toStdString();
  ASSERT_TRUE(usuarios.usuarioLogado());
  EXPECT_EQ(usuarios.usuarioLogado()->id, novato.id);

  ativo(novato.id, false);
  EXPECT_FALSE(usuarios.usuarioGuardado("novato"));
  AuditContext::clear();
}

}  // namespace
