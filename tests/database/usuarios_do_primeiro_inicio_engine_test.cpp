// The first start's users carry the same ids on every till. Once a till holds the shop's own
// administrator they are retired there with their passwords file, and nothing of it reaches the
// central server or another till, whose own stay as they were (the two files here share one
// folder, so one passwords file); a pulled row of theirs is never applied. The first till on the engine under test, the
// second a local file, through the central server's stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorPrimeiroInicio {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorPrimeiroInicio& m, std::ostream* os) { *os << m.nome; }

QString idDe(const QString& login) { return DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), login); }

QString arquivoDeSenhas(Database& db) {
  auto* local = dynamic_cast<SqliteDatabase*>(&db);
  return InitialPassword::arquivoPara(local ? local->path() : QString());
}

class UsuariosDoPrimeiroInicioEngineTest : public ::testing::TestWithParam<MotorPrimeiroInicio> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    ProtecaoSegredos::setPassphrase("frase-de-teste-do-primeiro-inicio");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // The till's first-start users as its creation left them, each with its own password, and the file naming them.
  void semearPrimeiroInicio(TerminalNaCentral& t, const QString& senha) {
    const auto preparo = preparoDoTeste();
    const QString hash = PasswordSecurityService::instance().hashPassword(senha);
    for (const QString& login : UsuariosDoPrimeiroInicio::logins()) {
      // as created: the row may be there already, held by its profile
      if (t.db->rawUpdate(
              "UPDATE usuarios SET login = ?, password_hash = ?, ativo = 1, deletado_em = NULL WHERE id = ?",
              {login, hash, idDe(login)}) > 0)
        continue;
      t.db->insert("usuarios", {{"id", idDe(login)},
                                {"nome", login},
                                {"login", login},
                                {"senha", QString()},
                                {"password_hash", hash},
                                {"cargo", login},
                                {"ativo", 1},
                                {"is_admin", login == QLatin1String("admin") ? 1 : 0},
                                {"version", 1},
                                {"permissoes_json", "{}"},
                                {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
    const QString arquivo = arquivoDeSenhas(*t.db);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("admin: " + senha + "\noperador: " + senha + "\n").toUtf8());
  }
  // Users of the first start that still open: active and not deleted.
  qint64 abertos(TerminalNaCentral& t) {
    return t.db
        ->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?) AND ativo = 1 AND deletado_em IS NULL",
                        {idDe("admin"), idDe("operador")})
        .value_or(-1);
  }
  void ciclo() {
    for (TerminalNaCentral* t : {&a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
    }
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_;
};

// The users a file is created with are the first start's, all of them: what the rule retires is
// what the creation seeds.
TEST_P(UsuariosDoPrimeiroInicioEngineTest, EveryUserOfANewDatabaseIsOneOfTheFirstStart) {
  // a server's database here is the run's, shared by its tests; the servers' seed rows are the
  // file's by the schema comparison
  if (GetParam().tipo != DatabaseType::sqlite) GTEST_SKIP() << "a base do servidor é a da execução, compartilhada";
  const std::shared_ptr<Database> novo = bancoDoPrograma(GetParam().tipo, dir_.filePath("novo.db"));
  const DbRows usuarios = novo->rawQuery("SELECT id, login FROM usuarios");
  ASSERT_FALSE(usuarios.isEmpty());
  for (const DbRow& u : usuarios) {
    EXPECT_TRUE(UsuariosDoPrimeiroInicio::eh(u.value("id").toString())) << u.value("login").toString().toStdString();
    EXPECT_TRUE(UsuariosDoPrimeiroInicio::logins().contains(u.value("login").toString()));
  }
  EXPECT_FALSE(UsuariosDoPrimeiroInicio::lojaTemAdministrador(*novo));
}

TEST_P(UsuariosDoPrimeiroInicioEngineTest, AShopAdministratorRetiresThisTillsFirstStartUsersAndNoOneElses) {
  const QString loginDono = "dono-" + UuidUtil::v4().left(8);
  ASSERT_NO_FATAL_FAILURE(semearPrimeiroInicio(a_, "primeira-de-a"));
  ASSERT_NO_FATAL_FAILURE(semearPrimeiroInicio(b_, "primeira-de-b"));
  const QString hashB = b_.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {idDe("admin")})
                            .value(0)
                            .value("password_hash")
                            .toString();
  // their edits never queue; one an older version queued never leaves
  b_.sync->adicionarOutbox(*b_.db, "usuarios", idDe("admin"), "UPDATE",
                           {{"id", idDe("admin")}, {"login", "admin"}, {"ativo", 0}, {"version", 2}});
  EXPECT_EQ(b_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {idDe("admin")}), 0);
  {
    const auto preparo = preparoDoTeste();
    a_.db->insert("sync_outbox", {{"id", UuidUtil::v4()},
                                  {"entity", "usuarios"},
                                  {"entity_id", idDe("operador")},
                                  {"operation", "UPDATE"},
                                  {"payload", R"({"id":"x","login":"operador","ativo":0})"},
                                  {"status", "PENDING"},
                                  {"created_at", "2026-01-01T00:00:00.000Z"}});
    // the shop's administrator, as the first access writes it here: not sent, the central made it
    a_.db->insert("usuarios", {{"id", UuidUtil::v7()},
                               {"nome", "Dono da Loja"},
                               {"login", loginDono},
                               {"senha", QString()},
                               {"password_hash", PasswordSecurityService::instance().hashPassword("dono-1234")},
                               {"cargo", "Administrador"},
                               {"ativo", 1},
                               {"is_admin", 1},
                               {"version", 1},
                               {"permissoes_json", "{}"},
                               {"criado_em", "2026-01-02T00:00:00.000Z"}});
  }
  ASSERT_EQ(abertos(a_), 2);
  const auto retiradas = [&] {
    return a_.db->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USUARIOS_PRIMEIRO_INICIO_RETIRADOS'")
        .value_or(-1);
  };
  const qint64 retiradasAntes = retiradas();

  ASSERT_NO_FATAL_FAILURE(ciclo());
  ASSERT_NO_FATAL_FAILURE(ciclo());

  // here: retired with a row of the trail, the file gone
  EXPECT_EQ(abertos(a_), 0);
  EXPECT_EQ(a_.db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?)", {idDe("admin"), idDe("operador")}),
            2);
  EXPECT_FALSE(QFile::exists(arquivoDeSenhas(*a_.db)));
  EXPECT_EQ(retiradas() - retiradasAntes, 1);
  EXPECT_EQ(a_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id IN (?, ?)",
                                 {idDe("admin"), idDe("operador")}),
            0);
  // the central holds none of theirs
  for (const QVariant& m : servidor_->mudancas(a_.sync->tenantId())) {
    const QString id = m.toMap().value("entity_id").toString();
    EXPECT_FALSE(UsuariosDoPrimeiroInicio::eh(id)) << m.toMap().value("entity").toString().toStdString();
  }
  // the other till, which never got the shop's administrator, keeps its own as they were
  EXPECT_EQ(abertos(b_), 2);
  EXPECT_EQ(b_.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {idDe("admin")})
                .value(0)
                .value("password_hash")
                .toString(),
            hashB);

  // a pulled row of theirs (an older till sent it) revives nothing here
  const QString hashA = a_.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {idDe("admin")})
                            .value(0)
                            .value("password_hash")
                            .toString();
  const QVariantMap revivido{
      {"entity", "usuarios"},
      {"entity_id", idDe("admin")},
      {"operation", "UPDATE"},
      {"event_id", UuidUtil::v4()},
      {"origin_device_id", "DEVICE-ANTIGO"},
      {"payload", QVariantMap{{"id", idDe("admin")},
                              {"login", "admin"},
                              {"ativo", 1},
                              {"deletado_em", QVariant()},
                              {"password_hash", PasswordSecurityService::instance().hashPassword("de-fora")},
                              {"version", 9}}}};
  a_.sync->aplicarPagina(*a_.db, {revivido}, a_.sync->obterUltimoCursor());
  EXPECT_EQ(abertos(a_), 0);
  EXPECT_EQ(a_.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {idDe("admin")})
                .value(0)
                .value("password_hash")
                .toString(),
            hashA);
  // a server's database is the run's: the next test finds its first start as it was
  {
    const auto preparo = preparoDoTeste();
    a_.db->rawUpdate("UPDATE usuarios SET ativo = 0, deletado_em = '2026-01-03' WHERE login = ?", {loginDono});
    a_.db->rawUpdate("UPDATE usuarios SET ativo = 1, deletado_em = NULL WHERE id IN (?, ?)",
                     {idDe("admin"), idDe("operador")});
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, UsuariosDoPrimeiroInicioEngineTest,
                         ::testing::Values(MotorPrimeiroInicio{"sqlite", DatabaseType::sqlite},
                                           MotorPrimeiroInicio{"postgresql", DatabaseType::postgresql},
                                           MotorPrimeiroInicio{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
