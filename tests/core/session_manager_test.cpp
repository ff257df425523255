/*
 * Drives the session service against a test database and a local double of the central server,
 * then asserts on both ends: the rows it leaves in auth_sessions and session_commands, and the
 * requests the server recorded. The fixture turns the service's callbacks into list entries such
 * as "Olá|gerente", so a test reads what the user would have been told. The service is one shared
 * instance: SetUp points it at the current test's server, and TearDown unhooks it and drains its
 * work before the database goes. Heartbeats and command checks run on timers, so tests poll for
 * what must happen and wait a fixed time for what must not.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <thread>
#include <tuple>

#include "auth_test_fixture.h"
#include "doubles/central_server_sessions.h"
#include "models/session/auth_session_model.h"
#include "models/session/session_command_model.h"
#include "models/usuario_model.h"
#include "repositories/configuracao_repository.h"
#include "services/session/central_server_client.h"
#include "services/session/session_manager_service.h"
#include "support/preparo_do_teste.h"

namespace {

class SessionTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    // The server is started before baseUrl() is read for the settings below, and before a session
    // can begin calling it.
    server.start();
    auto& s = mgr();
    // The instance outlives the test, so whatever an earlier test left in it is replaced here,
    // before a session starts.
    s.setDatabase(nullptr);
    // Kept small so that several rounds of heartbeats and checks fit into the 100 to 200 ms waits
    // of the tests. With larger intervals those waits would end before a second round and no
    // longer show that nothing is repeated.
    s.setIntervalos(40, 20);
    s.onMensagemRecebida = [this](const QString& m, const QString& de) { mensagens << m + "|" + de; };
    // The suffix records which notice came: F for a forced logout, R for a request, and D, added
    // below, for a deactivated account. One list therefore checks the text, the kind and the
    // number of notices together.
    s.onSolicitacaoLogout = [this](const QString& m, bool forcado) { avisos << m + (forcado ? "|F" : "|R"); };
    s.onLogoutRemoto = [this] { ++logoutsRemotos; };
    s.onContaDesativada = [this](const QString& m) { avisos << m + "|D"; };
    // Reads the field at the moment of the call, so a test can fill or empty the cart while a
    // session is running.
    s.verificarOperacaoCritica = [this] { return carrinhoComItens; };
    s.sincronizacaoOffline = nullptr;
    {
      // preparo lives only to the closing brace. The same small block surrounds the other writes a
      // test makes by itself, so that the service's own work runs after it has ended.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository().set(CentralServerClient::kChaveUrl, server.baseUrl());
    }
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository().set(CentralServerClient::kChaveToken, "tok-terminal-1");
    }
    usuario = UsuarioModel({}, "Maria", "maria", "", "Caixa", false);
    // The same company id that the command and block rows of the tests carry.
    usuario.empresaId = "emp-1";
  }
  void TearDown() override {
    auto& s = mgr();
    // The lambdas capture this fixture, which is destroyed long before the shared instance. They
    // are removed first so that nothing that happens while the session closes can write into lists
    // about to disappear.
    s.onMensagemRecebida = nullptr;
    s.onSolicitacaoLogout = nullptr;
    s.onLogoutRemoto = nullptr;
    s.onContaDesativada = nullptr;
    s.verificarOperacaoCritica = nullptr;
    // The order matters: ending the session comes first, then the wait for work already in the
    // thread pool, then the delivery of events queued for this thread. Only after that may the
    // base fixture take its database down.
    s.encerrarSessao();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    AuthDbTest::TearDown();
  }
  static SessionManagerService& mgr() { return SessionManagerService::instance(); }
  // Writes a pending command for the company with no target session or user. Its issue date lies
  // in 2024, before the running session started, and the tests still expect it to be carried out.
  void comando(const QString& id, const QString& tipo, const QString& payload, const QString& por = "ADMIN") {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("session_commands", {{"id", id},
                                        {"empresa_id", "emp-1"},
                                        {"command_type", tipo},
                                        {"payload", payload},
                                        {"issued_by", por},
                                        {"issued_at", "2024-01-01T10:00:00.000"},
                                        {"status", "PENDING"}});
    }
  }
  // The table name is put into the text because SQL cannot bind an identifier; the id is bound.
  // With no such row the result is an empty string, which fails a comparison with a real status.
  QString status(const QString& table, const QString& id) {
    return db()
        ->rawQuery(QStringLiteral("SELECT status FROM %1 WHERE id = ?").arg(table), {id})
        .value(0)
        .value("status")
        .toString();
  }

  CentralServerSessions server;
  UsuarioModel usuario;
  QStringList mensagens, avisos;
  int logoutsRemotos = 0;
  bool carrinhoComItens = false;
};

// The login runs in the background and is often the first to ask for the session service.
class SessionFirstAskedOffTheUiThread : public SessionTest {
 protected:
  void SetUp() override {
    // Must come before SessionTest::SetUp(), whose call to mgr() would otherwise be the first to
    // ask, from the test's own thread. The join means the asking thread has already finished when
    // the session starts.
    std::thread([] { SessionManagerService::instance(); }).join();
    SessionTest::SetUp();
  }
};

}  // namespace

// One captured now serves all the checks, so the limits are exact to the second: a heartbeat 180 s
// old is still "Ativo" and 181 s is "Sem comunicação"; with an action set, activity 599 s old is
// "Ocupado" and 600 s is "Ocioso".
TEST(SessionRecords, DefaultsAndDisplayRules) {
  const QDateTime now = QDateTime::currentDateTime();
  AuthSessionModel s = AuthSessionModel::fromMap({{"id", "x"}});
  EXPECT_EQ(s.usuarioLogin, "usuario");
  EXPECT_EQ(s.terminalNome, "Terminal");
  EXPECT_EQ(s.status, "ACTIVE");
  EXPECT_EQ(s.statusComputado(now), "Ativo");
  s.lastHeartbeatAt = now.addSecs(-180);
  EXPECT_EQ(s.statusComputado(now), "Ativo");
  s.lastHeartbeatAt = now.addSecs(-181);
  EXPECT_EQ(s.statusComputado(now), QString::fromUtf8("Sem comunicação"));
  // The fields build up from step to step. The heartbeat is made fresh again here, or the lost
  // communication would hide the busy and idle states checked next.
  s.lastHeartbeatAt = now;
  s.lastActivityAt = now.addSecs(-599);
  s.currentAction = QString::fromUtf8("Emissão de NFC-e");
  EXPECT_EQ(s.statusComputado(now), "Ocupado");
  s.lastActivityAt = now.addSecs(-600);
  EXPECT_EQ(s.statusComputado(now), "Ocioso");
  // The record is idle at this point, so this also shows that a revocation outranks the state
  // computed from activity.
  s.revokedAt = now;
  EXPECT_EQ(s.statusComputado(now), "Revogado");
  s.startedAt = now.addSecs(-59 * 60);
  EXPECT_EQ(s.duracaoFormatada(now), "59min");
  s.startedAt = now.addSecs(-60 * 60);
  EXPECT_EQ(s.duracaoFormatada(now), "1h 0min");
  // 26 hours are cut down to whole days, giving 1; the text keeps the plural "dias" for it.
  s.lastActivityAt = now.addSecs(-26 * 3600);
  EXPECT_EQ(s.ultimaAtividadeRelativa(now), QString::fromUtf8("1 dias atrás"));
  // The version held in the map is not the one the model reports.
  EXPECT_NE(AuthSessionModel::fromMap({{"app_version", "2.3.1"}}).appVersion, "2.3.1");

  EXPECT_EQ(SessionCommandModel::fromMap({{"payload", R"({"motivo":"x"})"}}).payload.value("motivo"), "x");
  // Text that is not JSON, JSON that is an array instead of an object, and blanks give an empty
  // payload, not an error.
  for (const char* bad : {"não json", "[1,2]", "   "})
    EXPECT_TRUE(SessionCommandModel::fromMap({{"payload", bad}}).payload.isEmpty()) << bad;
}

TEST_F(SessionTest, StartWritesTheRowAndHeartbeatsCarryItWithTheToken) {
  const AuthSessionModel s = mgr().iniciarSessao(usuario, "fil-1");
  EXPECT_EQ(status("auth_sessions", s.id), "ACTIVE");
  // Two heartbeats are awaited because one could come from the start alone; the second shows that
  // the timer repeats.
  QTRY_VERIFY_WITH_TIMEOUT(server.pedidos("/api/sessions/heartbeat").size() >= 2, 3000);
  const auto hb = server.pedidos("/api/sessions/heartbeat").first();
  EXPECT_EQ(hb.token, "tok-terminal-1");
  EXPECT_EQ(hb.json.value("sessionId").toString(), s.id);
  EXPECT_EQ(hb.json.value("usuarioLogin").toString(), "maria");
  EXPECT_EQ(hb.json.value("filialId").toString(), "fil-1");
  EXPECT_EQ(hb.json.value("connectionType").toString(), "ONLINE");
  QTRY_VERIFY_WITH_TIMEOUT(!server.pedidos("/api/sessions/activity").isEmpty(), 3000);
  EXPECT_EQ(server.pedidos("/api/sessions/activity").first().json.value("action").toString(), "Login realizado");

  mgr().encerrarSessao();
  EXPECT_EQ(status("auth_sessions", s.id), "ENDED");
  // Counted after the session has ended, so the two rows cover its whole life, from login to end.
  EXPECT_EQ(count("SELECT COUNT(*) FROM session_activity WHERE session_id = ?", {s.id}), 2);
}

TEST_F(SessionFirstAskedOffTheUiThread, HeartbeatsStillRun) {
  // Qt timers fire in the event loop of the thread their object belongs to. An instance left with
  // the finished thread would send no heartbeat, hence the check of its thread before the
  // heartbeats are awaited.
  EXPECT_EQ(mgr().thread(), QCoreApplication::instance()->thread());
  mgr().iniciarSessao(usuario, "fil-1");
  QTRY_VERIFY_WITH_TIMEOUT(server.pedidos("/api/sessions/heartbeat").size() >= 2, 3000);
}

TEST_F(SessionTest, WithoutTokenNoCallIsMade) {
  {
    const auto preparo = preparoDoTeste();
    // An empty token is the case under test: commands in the local table are still run, while no
    // request at all goes to the server.
    ConfiguracaoRepository().set(CentralServerClient::kChaveToken, "");
  }
  const AuthSessionModel s = mgr().iniciarSessao(usuario);
  comando("m0", "MESSAGE", R"({"texto":"local"})");
  QTRY_COMPARE_WITH_TIMEOUT(status("session_commands", "m0"), QString("COMPLETED"), 2000);
  // The command is done by now; the extra wait leaves time for heartbeats that must not be sent.
  QTest::qWait(150);
  EXPECT_TRUE(server.pedidos().isEmpty());
  EXPECT_EQ(mensagens, QStringList{"local|ADMIN"});
}

TEST_F(SessionTest, RevocationWarnsOnceThenTheUiLogsOut) {
  mgr().iniciarSessao(usuario);
  server.revogar("Fim de turno");
  QTRY_VERIFY_WITH_TIMEOUT(!avisos.isEmpty(), 3000);
  QTest::qWait(200);  // further heartbeats and checks see the revoked row
  EXPECT_EQ(avisos, QStringList{"Fim de turno|F"});
  // The session is still held after the warning: the service marks the row as revoked and leaves
  // the logout itself to the screen that received the notice.
  const QString id = mgr().sessaoAtual()->id;
  EXPECT_EQ(status("auth_sessions", id), "REVOKED");
}

TEST_F(SessionTest, AUserDeactivatedSinceTheLoginHasItsSessionEnded) {
  // Set before the row is inserted and the session started, so that both name the same user.
  usuario.id = "u-maria";
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        "INSERT INTO usuarios (id, nome, login, senha, cargo, ativo, permissoes_json, criado_em) "
        "VALUES ('u-maria', 'Maria', 'maria', '', 'Caixa', 1, '{}', '2026-01-01')");
  }
  const AuthSessionModel s = mgr().iniciarSessao(usuario);
  QTest::qWait(150);  // checks of an active user change nothing
  EXPECT_TRUE(avisos.isEmpty());
  EXPECT_EQ(status("auth_sessions", s.id), "ACTIVE");

  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = 'u-maria'");
  }
  QTRY_VERIFY_WITH_TIMEOUT(!avisos.isEmpty(), 3000);
  QTest::qWait(150);
  // its own notice, not the forced logout's: nothing waits for the sale under way
  EXPECT_EQ(avisos, QStringList{QString::fromUtf8("Sua conta de usuário foi desativada. A sessão foi encerrada.|D")});
  EXPECT_EQ(status("auth_sessions", s.id), "REVOKED");
}

TEST_F(SessionTest, MessageThroughBothRoadsIsShownOnceAndAcknowledged) {
  mgr().iniciarSessao(usuario);
  // The same id m1 arrives by the local table, with its payload as JSON text, and by the server,
  // with its payload as an object. One notice and one completed row are expected from the two.
  comando("m1", "MESSAGE", R"({"mensagem":"Olá"})", "gerente");
  server.enfileirarComando({{"id", "m1"},
                            {"empresa_id", "emp-1"},
                            {"command_type", "MESSAGE"},
                            {"payload", QVariantMap{{"mensagem", QString::fromUtf8("Olá")}}},
                            {"issued_by", "gerente"}});
  QTRY_VERIFY_WITH_TIMEOUT(server.pedidos("/api/sessions/heartbeat").size() >= 2, 3000);
  QTRY_VERIFY_WITH_TIMEOUT(!server.pedidos("/api/sessions/command/m1/ack").isEmpty(), 3000);
  QTest::qWait(100);
  EXPECT_EQ(mensagens, QStringList{QString::fromUtf8("Olá|gerente")});
  EXPECT_EQ(status("session_commands", "m1"), "COMPLETED");
  EXPECT_EQ(server.pedidos("/api/sessions/command/m1/ack").first().json.value("status").toString(), "COMPLETED");
}

TEST_F(SessionTest, LogoutRequestWaitsForTheCartAndOwnCommandsAreNeverRun) {
  carrinhoComItens = true;
  const AuthSessionModel s = mgr().iniciarSessao(usuario);
  // The issuer differs from the login "maria" in case and surrounding spaces and must still count
  // as the same person, so this forced logout stays PENDING.
  comando("own", "FORCE_LOGOUT", "{}", "  MARIA ");
  comando("r1", "REQUEST_LOGOUT", R"({"motivo":"Fechamento"})");
  QTRY_COMPARE_WITH_TIMEOUT(status("session_commands", "r1"), QString("AWAITING_SAFE_POINT"), 2000);
  QTest::qWait(100);
  EXPECT_EQ(avisos, QStringList{"Fechamento|R"});  // once, however many checks ran
  EXPECT_EQ(status("session_commands", "own"), "PENDING");
  carrinhoComItens = false;
  // Runs the check directly, so the results can be asserted on the next lines without polling.
  // With the cart empty, the held request now ends the session.
  mgr().verificarComandosAgora();
  // The three results belong together: the command is closed, the row is ended and the interface
  // is told once.
  EXPECT_EQ(status("session_commands", "r1"), "COMPLETED");
  EXPECT_EQ(status("auth_sessions", s.id), "ENDED");
  EXPECT_EQ(logoutsRemotos, 1);
  EXPECT_FALSE(mgr().sessaoAtual().has_value());
}

TEST_F(SessionTest, AccessBlocksStopTheStart) {
  const QString agora = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  {
    const auto preparo = preparoDoTeste();
    db()->insert("access_blocks", {{"id", "b1"},
                                   {"empresa_id", "emp-1"},
                                   {"usuario_id", usuario.id},
                                   {"scope", "USER"},
                                   {"reason", "Férias"},
                                   {"starts_at", agora},
                                   {"ends_at", QDateTime::currentDateTime().addSecs(-60).toString(Qt::ISODateWithMs)},
                                   {"enabled", 1},
                                   {"created_by", "ADMIN"},
                                   {"created_at", agora},
                                   {"updated_at", agora}});
  }
  EXPECT_NO_THROW(mgr().iniciarSessao(usuario));  // the block has ended
  mgr().encerrarSessao();
  {
    const auto preparo = preparoDoTeste();
    // Without an end date the block applies for as long as it is enabled.
    db()->execute("UPDATE access_blocks SET ends_at = NULL");
  }
  try {
    mgr().iniciarSessao(usuario);
    FAIL();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QString::fromUtf8("Seu usuário está bloqueado para novos acessos: Férias"));
  }
  {
    const auto preparo = preparoDoTeste();
    // With the user removed from the row, only the terminal id can make it match.
    db()->execute("UPDATE access_blocks SET scope = 'TERMINAL', terminal_id = 'TERMINAL-LOCAL', usuario_id = NULL");
  }
  EXPECT_TRUE(mgr().verificarBloqueioAcesso("emp-1", {}, usuario.id)->startsWith(QString::fromUtf8("Este terminal")));
}

TEST_F(SessionTest, HeartbeatFailuresAreOnlyLogged) {
  // A successful status with an unreadable body comes first, then, once two heartbeats have met
  // it, a 500 with an empty one. Neither may warn the user or change the session.
  server.roteirizarHeartbeat({200, "isto não é json", 0});
  const AuthSessionModel s = mgr().iniciarSessao(usuario);
  QTRY_VERIFY_WITH_TIMEOUT(server.pedidos("/api/sessions/heartbeat").size() >= 2, 3000);
  server.roteirizarHeartbeat({500, "", 0});
  QTest::qWait(100);
  EXPECT_TRUE(avisos.isEmpty());
  EXPECT_EQ(status("auth_sessions", s.id), "ACTIVE");
}

// A change of user on the terminal ends the last user's session, and what was sent to a
// session ends with it: it never reaches a later session of the same user.
TEST_F(SessionTest, AChangeOfUserEndsTheLastSessionAndWhatWasSentToIt) {
  UsuarioModel joao({}, "João", "joao", "", "Caixa", false);
  joao.empresaId = "emp-1";
  const AuthSessionModel a = mgr().iniciarSessao(usuario);
  // Starts joao's session without ending maria's; the start itself has to close the previous one.
  const AuthSessionModel b = mgr().iniciarSessao(joao);
  EXPECT_EQ(status("auth_sessions", a.id), "ENDED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM auth_sessions WHERE status = 'ACTIVE'"), 1);

  // Unlike comando(), this names a target session and a target user, which the checks below need
  // in order to tell two sessions of one user apart.
  auto comandoPara = [this](const QString& id, const QString& sessao, const QString& alvo, const QString& tipo) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("session_commands", {{"id", id},
                                        {"empresa_id", "emp-1"},
                                        {"target_session_id", sessao},
                                        {"target_user_id", alvo},
                                        {"command_type", tipo},
                                        {"payload", R"({"motivo":"Antigo"})"},
                                        {"issued_by", "gerente"},
                                        {"issued_at", "2024-01-01T10:00:00.000"},
                                        {"status", "PENDING"}});
    }
  };
  // a forced logout of maria's ended session, and a request to joao's held by his cart
  comandoPara("f1", a.id, usuario.id, "FORCE_LOGOUT");
  carrinhoComItens = true;
  comandoPara("r1", b.id, joao.id, "REQUEST_LOGOUT");
  QTRY_COMPARE_WITH_TIMEOUT(status("session_commands", "r1"), QString("AWAITING_SAFE_POINT"), 2000);
  carrinhoComItens = false;
  // The cart was emptied just before, but no check is called: the change of user itself closes the
  // request held for joao, as the next line asserts without waiting.
  const AuthSessionModel c = mgr().iniciarSessao(usuario);
  EXPECT_EQ(status("session_commands", "r1"), "COMPLETED");
  QTest::qWait(200);  // several checks of commands run for maria's new session
  // f1 names maria, who is logged in again, but her earlier session. If commands were matched by
  // user alone, this session would be revoked and "Antigo|F" would appear. The list is not empty,
  // because joao's request already added its own notice, so only that entry is ruled out.
  EXPECT_EQ(status("auth_sessions", c.id), "ACTIVE");
  EXPECT_EQ(logoutsRemotos, 0);
  EXPECT_FALSE(avisos.contains("Antigo|F"));
}

// One command whose status cannot be written ends that command, logged: the commands after it
// are still run and acknowledged, at this check and at the next.
TEST_F(SessionTest, ACommandThatFailsEndsOnlyItself) {
  mgr().iniciarSessao(usuario);
  {
    const auto preparo = preparoDoTeste();
    // The trigger refuses any update of x1, so its message can be shown but its status cannot
    // leave PENDING.
    db()->execute(
        QStringLiteral("CREATE TRIGGER comando_recusado BEFORE UPDATE ON session_commands WHEN OLD.id = 'x1' "
                       "BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
  }
  // x1 is issued a minute before x2, so the failing command comes first and x2 shows that the
  // round went on.
  for (const auto& [id, texto, quando] :
       {std::tuple{"x1", "um", "2024-01-01T10:00:00.000"}, std::tuple{"x2", "dois", "2024-01-01T10:01:00.000"}}) {
    const auto preparo = preparoDoTeste();
    db()->insert("session_commands", {{"id", id},
                                      {"empresa_id", "emp-1"},
                                      {"command_type", "MESSAGE"},
                                      {"payload", QStringLiteral(R"({"mensagem":"%1"})").arg(texto)},
                                      {"issued_by", "gerente"},
                                      {"issued_at", quando},
                                      {"status", "PENDING"}});
  }
  mgr().verificarComandosAgora();
  EXPECT_EQ(mensagens, (QStringList{"um|gerente", "dois|gerente"}));
  EXPECT_EQ(status("session_commands", "x1"), "PENDING");
  EXPECT_EQ(status("session_commands", "x2"), "COMPLETED");
}
