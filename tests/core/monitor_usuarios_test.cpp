#include <gtest/gtest.h>

#include "support/usuario_do_teste.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include "auth_test_fixture.h"
#include "core/audit/audit_context.h"
#include "core/database/sqlite/sqlite_database.h"
#include "doubles/central_server_sessions.h"
#include "models/session/session_time.h"
#include "models/usuario_model.h"
#include "providers/monitor_usuarios_provider.h"
#include "repositories/configuracao_repository.h"
#include "services/session/central_server_client.h"
#include "services/session/session_manager_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Waits for a condition while the event loop runs; a miss is a test failure (the QTest
// waiting macros only return silently under this runner).
template <typename F>
bool esperarAte(F cond, int ms) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

class MonitorTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    auto& mgr = SessionManagerService::instance();
    mgr.encerrarSessao();
    mgr.setDatabase(nullptr);
    mgr.sincronizacaoOffline = nullptr;
    CentralServerClient::instance().setDatabase(nullptr);
  }
  void TearDown() override {
    auto& mgr = SessionManagerService::instance();
    mgr.onLogoutRemoto = nullptr;
    mgr.encerrarSessao();
    mgr.setDatabase(nullptr);
    mgr.setIntervalos(6000, 3000);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    AuthDbTest::TearDown();
  }
  void sessao(const QString& id, const QString& empresa, int heartbeatHa, int atividadeHa,
              const QString& acao = "Aguardando", const QString& status = "ACTIVE", const QString& terminal = {}) {
    const QDateTime t = agora;
    AuthSessionModel s;
    s.id = id;
    s.empresaId = empresa;
    s.usuarioId = "u-" + id;
    s.usuarioLogin = id;
    s.terminalId = terminal.isEmpty() ? "T-" + id : terminal;
    s.startedAt = t.addSecs(-3600);
    s.lastHeartbeatAt = t.addSecs(-heartbeatHa);
    s.lastActivityAt = t.addSecs(-atividadeHa);
    s.currentAction = acao;
    s.status = status;
    {
      const auto preparo = preparoDoTeste();
      db()->insert("auth_sessions", s.toMap(), ConflictAlgorithm::Replace);
    }
  }
  qint64 linhas(const char* tabela) { return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)); }

  QDateTime agora = QDateTime::currentDateTime();
};

}  // namespace

// Nobody logged in, no viewing user: the load shows nothing and writes nothing, the
// reloads included; sample rows belong to the demonstration company only.
TEST_F(MonitorTest, LoadNeverStartsOrFabricatesSessions) {
  ASSERT_GT(count("SELECT COUNT(*) FROM usuarios WHERE ativo = 1"), 0);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set("cnpj_cpf", "12345678000195");
  }
  MonitorUsuariosProvider m;
  m.carregar("emp-1");
  m.carregar({}, std::nullopt, true);
  EXPECT_EQ(linhas("auth_sessions"), 0);
  EXPECT_EQ(linhas("session_activity"), 0);
  EXPECT_TRUE(m.sessions().isEmpty());
  EXPECT_FALSE(SessionManagerService::instance().sessaoAtual().has_value());
  EXPECT_FALSE(m.isLoading());

  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set("cnpj_cpf", "00000000000000");
  }
  m.carregar("demo");
  EXPECT_EQ(m.sessions().size(), 8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM auth_sessions WHERE empresa_id <> 'demo'"), 0);
  EXPECT_EQ(m.recentActivities().size(), 5);
}

// This terminal's own session is refreshed where the monitor is, never brought back
// after it was revoked.
TEST_F(MonitorTest, OwnSessionIsShownAndARevokedOneStaysRevoked) {
  UsuarioModel u({}, "Maria", "maria", "", "Gerente", true);
  u.empresaId = "emp-1";
  const AuthSessionModel s = SessionManagerService::instance().iniciarSessao(u);
  MonitorUsuariosProvider m;
  m.carregar("emp-1");
  ASSERT_EQ(m.sessions().size(), 1);
  EXPECT_EQ(m.sessions().first().currentRoutine, "Monitor de Usuários");
  ASSERT_TRUE(m.selectedSession().has_value());
  EXPECT_EQ(m.selectedSession()->id, s.id);

  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE auth_sessions SET status = 'REVOKED', revoked_at = '2026-01-01T00:00:00.000' WHERE id = ?",
                  {s.id});
  }
  m.carregar({}, std::nullopt, true);
  EXPECT_EQ(m.sessions().first().status, "REVOKED");
}

TEST_F(MonitorTest, CountersFollowTheStatusBoundaries) {
  sessao("ativo", "emp-1", 180, 599);
  sessao("mudo", "emp-1", 181, 0);
  sessao("ocioso", "emp-1", 0, 600);
  sessao("vendendo", "emp-1", 0, 0, "Venda em andamento", "ACTIVE", "T-ativo");
  sessao("revogado", "emp-1", 99999, 99999, "x", "REVOKED");
  sessao("fim", "emp-1", 0, 0, "x", "ENDED");
  sessao("outra", "emp-2", 0, 0);
  MonitorUsuariosProvider m;
  m.relogio = [this] { return agora; };
  m.carregar("emp-1");
  EXPECT_EQ(m.sessions().size(), 5);
  EXPECT_EQ(m.unreachableSessionsCount(), 1);
  EXPECT_EQ(m.connectedUsersCount(), 4);  // the revoked one counts however old
  EXPECT_EQ(m.idleUsersCount(), 1);
  EXPECT_EQ(m.inUseUsersCount(), 1);
  EXPECT_EQ(m.activeTerminalsCount(), 4);

  const struct {
    QString status, filial, modulo, busca;
    int esperado;
  } casos[] = {
      {"Todos", MonitorUsuariosProvider::kTodasFiliais, MonitorUsuariosProvider::kTodosModulos, "", 5},
      {"Ocioso", MonitorUsuariosProvider::kTodasFiliais, MonitorUsuariosProvider::kTodosModulos, "", 1},
      {"Sem comunicação", "Matriz", MonitorUsuariosProvider::kTodosModulos, "", 1},
      {MonitorUsuariosProvider::kTodosStatus, "Filial 02 - Centro", MonitorUsuariosProvider::kTodosModulos, "", 0},
      {MonitorUsuariosProvider::kTodosStatus, MonitorUsuariosProvider::kTodasFiliais, "pdv", "VEND", 1},
  };
  for (const auto& c : casos) {
    m.setStatusFilter(c.status);
    m.setFilialFilter(c.filial);
    m.setModuloFilter(c.modulo);
    m.setSearchQuery(c.busca);
    EXPECT_EQ(m.filteredSessions().size(), c.esperado) << c.status.toStdString() << " " << c.busca.toStdString();
  }
  m.limparFiltros();
  EXPECT_EQ(m.filteredSessions().size(), 5);
}

// A second terminal on the same database file (its own database object) is logged out
// by its command check once the monitor revokes its session.
TEST_F(MonitorTest, ForcedLogoutReachesASecondTerminalOnTheSameFile) {
  auto outro = SqliteDatabase::open(dir_.filePath("pdv.db"));
  auto& mgr = SessionManagerService::instance();
  mgr.setDatabase(outro);
  mgr.setIntervalos(6000, 3000);
  int logouts = 0;
  mgr.onLogoutRemoto = [&logouts] { ++logouts; };
  UsuarioModel u({}, "Caixa", "caixa", "", "Operador de Caixa", false);
  u.empresaId = "emp-1";
  const AuthSessionModel alvo = mgr.iniciarSessao(u);

  MonitorUsuariosProvider m;  // this process plays the administrator's terminal, without a session
  m.sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
  m.verificarComandosDoTerminal = [] {};
  m.carregar("emp-1");
  ASSERT_EQ(m.sessions().size(), 1);
  // the kick-out asks its right of the user logged in, as stored
  gravarUsuarioDoTeste(UsuarioModel(QStringLiteral("u-ana"), QStringLiteral("Ana Gerente"), QStringLiteral("ana"), {},
                                    QStringLiteral("Gerente"), true),
                       {});
  AuditContext::setUsuario(QStringLiteral("emp-1"), std::nullopt, QStringLiteral("u-ana"),
                           QStringLiteral("Ana Gerente"));
  QElapsedTimer relogio;
  relogio.start();
  ASSERT_TRUE(m.forcarLogout("Fim do turno", alvo.id));
  EXPECT_EQ(m.sessions().first().statusComputado(), "Revogado");
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM session_commands WHERE command_type = 'FORCE_LOGOUT' AND target_user_id = ?", {u.id}),
      1);
  ASSERT_TRUE(esperarAte([&] { return !mgr.sessaoAtual().has_value(); }, 3500));
  EXPECT_LE(relogio.elapsed(), 3500);

  // the command names its sender, is in the trail, and ends with the session it ended
  const DbRows cmd = db()->rawQuery("SELECT * FROM session_commands WHERE command_type = 'FORCE_LOGOUT'");
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd.first().value("issued_by").toString(), "Ana Gerente");
  EXPECT_EQ(cmd.first().value("status").toString(), "COMPLETED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'SESSAO_LOGOUT_FORCADO' AND usuario_nome = "
                  "'Ana Gerente' AND entidade_id = ?",
                  {alvo.id}),
            1);
  // the same user's later session is not thrown out by the old command
  mgr.setIntervalos(40, 20);
  const AuthSessionModel depois = mgr.iniciarSessao(u);
  QTest::qWait(200);
  ASSERT_TRUE(mgr.sessaoAtual().has_value());
  EXPECT_EQ(mgr.sessaoAtual()->id, depois.id);
  EXPECT_EQ(logouts, 1);
}

// A user block stops that user's next login; releasing in company A leaves B's blocks.
TEST_F(MonitorTest, BlocksStopLoginsAndReleaseIsPerCompany) {
  MonitorUsuariosProvider a;
  a.sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
  a.carregar("emp-a");
  ASSERT_TRUE(a.bloquearNovosAcessos(std::nullopt, "USER", "Segurança / Auditoria", "u-joao"));
  EXPECT_TRUE(a.isBloqueado());
  UsuarioModel joao("u-joao", "João", "joao", "", "Caixa", false);
  joao.empresaId = "emp-a";
  EXPECT_THROW(SessionManagerService::instance().iniciarSessao(joao), AppException);

  MonitorUsuariosProvider b;
  b.sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
  b.carregar("emp-b");
  EXPECT_FALSE(b.isBloqueado());
  ASSERT_TRUE(b.bloquearNovosAcessos(std::nullopt, "COMPANY", "Manutenção programada", {}));

  ASSERT_TRUE(a.liberarAcessos());
  EXPECT_FALSE(a.isBloqueado());
  EXPECT_NO_THROW(SessionManagerService::instance().iniciarSessao(joao));
  SessionManagerService::instance().encerrarSessao();
  b.carregar();
  EXPECT_TRUE(b.isBloqueado());
  UsuarioModel bia("u-bia", "Bia", "bia", "", "Caixa", false);
  bia.empresaId = "emp-b";
  EXPECT_THROW(SessionManagerService::instance().iniciarSessao(bia), AppException);
}

// A block without a company stops every company's logins, so releasing lifts it too;
// another company's own block stays.
TEST_F(MonitorTest, ReleaseAlsoLiftsBlocksWithoutACompany) {
  const QString now = SessionTime::toText(agora);
  auto bloqueio = [&](const QString& id, const QString& empresa) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("access_blocks", {{"id", id},
                                     {"empresa_id", empresa},
                                     {"scope", "COMPANY"},
                                     {"reason", "Manutenção do servidor"},
                                     {"starts_at", now},
                                     {"enabled", 1},
                                     {"created_by", "SERVIDOR"},
                                     {"created_at", now},
                                     {"updated_at", now}});
    }
  };
  bloqueio("blk-geral", "");
  bloqueio("blk-b", "emp-b");
  UsuarioModel joao("u-joao", "João", "joao", "", "Caixa", false);
  joao.empresaId = "emp-a";
  EXPECT_THROW(SessionManagerService::instance().iniciarSessao(joao), AppException);

  MonitorUsuariosProvider a;
  a.sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
  a.carregar("emp-a");
  EXPECT_TRUE(a.isBloqueado());
  ASSERT_TRUE(a.liberarAcessos());
  EXPECT_FALSE(a.isBloqueado());
  EXPECT_NO_THROW(SessionManagerService::instance().iniciarSessao(joao));
  SessionManagerService::instance().encerrarSessao();
  EXPECT_EQ(count("SELECT COUNT(*) FROM access_blocks WHERE enabled = 1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM access_blocks WHERE enabled = 1 AND id = 'blk-b'"), 1);
}

TEST_F(MonitorTest, MessagesSkipTheSenderAndClosedSessions) {
  sessao("admin", "emp-1", 0, 0);
  sessao("caixa1", "emp-1", 0, 0);
  sessao("caixa2", "emp-1", 0, 0, "x", "REVOKED");
  MonitorUsuariosProvider m;
  m.sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
  m.carregar("emp-1");
  MonitorUsuariosProvider::Destino todos;
  todos.paraTodos = true;
  ASSERT_TRUE(m.enviarMensagem("ADMIN", "Fechamento às 18h", todos));
  EXPECT_EQ(count("SELECT COUNT(*) FROM session_commands WHERE command_type = 'MESSAGE'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM session_commands WHERE target_session_id = 'caixa1' AND payload LIKE "
                  "'%Fechamento%'"),
            1);
  MonitorUsuariosProvider::Destino so;
  so.targetSessions = {m.sessions().first()};
  so.targetSessions.first().usuarioLogin = " admin ";
  EXPECT_TRUE(m.enviarMensagem("ADMIN", "x", so));
  EXPECT_EQ(count("SELECT COUNT(*) FROM session_commands"), 1);
}

// Paired: the calls carry the terminal's token; the server's list never overwrites this
// terminal's own row. Not paired: no call at all.
TEST_F(MonitorTest, ServerCallsOnlyWhenPairedAndOwnRowIsKept) {
  CentralServerSessions server;
  server.start();
  UsuarioModel u({}, "Maria", "maria", "", "Gerente", true);
  u.empresaId = "emp-1";
  const AuthSessionModel own = SessionManagerService::instance().iniciarSessao(u);
  QVariantMap copia = own.toMap();
  copia["current_module"] = "Servidor";
  QVariantMap remota = own.toMap();
  remota["id"] = "remota";
  remota["terminal_id"] = "T-REMOTO";
  server.definirSessoesDaEmpresa(
      {{"sessions", QVariantList{copia, remota, QString("lixo")}}, {"kpis", QVariantMap{{"is_blocked", true}}}});
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set(CentralServerClient::kChaveUrl, server.baseUrl());
  }

  MonitorUsuariosProvider m;
  bool pronto = false;
  m.carregar("emp-1", std::nullopt, false, [&pronto] { pronto = true; });
  EXPECT_TRUE(pronto);  // no token: local only, at once
  EXPECT_TRUE(server.pedidos("/api/sessions/company").isEmpty());

  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set(CentralServerClient::kChaveToken, "tok-9");
  }
  pronto = false;
  m.carregar({}, std::nullopt, false, [&pronto] { pronto = true; });
  ASSERT_TRUE(esperarAte([&] { return pronto; }, 5000));
  const auto pedidos = server.pedidos("/api/sessions/company/emp-1");
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos.first().token, "tok-9");
  EXPECT_EQ(m.sessions().size(), 2);
  for (const auto& s : m.sessions())
    if (s.id == own.id) {
      EXPECT_EQ(s.currentModule, "Configurações");
    }
  EXPECT_TRUE(m.isBloqueado());
}
