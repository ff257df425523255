// The doors that can lose the shop's data or hand it over, on the program's own database on each
// engine: another user's password, an administrator's record, and the wipe of a registered
// company by a sign-up or a company switch. Each asks an administrator at that moment, whoever
// is logged in; a refusal writes nothing of the act, a grant leaves one audit row naming the
// administrator, which outlives the wipe.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/uuid_util.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/porta_de_senha.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/banco_dados/troca_de_banco.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/company_registration_service.h"
#include "services/empresa/troca_de_empresa.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

using Credenciais = LiberacaoDoAdministrador::Credenciais;

struct MotorAdm {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorAdm& m, std::ostream* os) { *os << m.nome; }

class SyncDoCadastroLiberado : public SincronizacaoIndisponivel {
 public:
  void definirContextoEmpresa(const QString&) override {}
};

// Who asks at the door: logged in as whom (empty: nobody), and what they type for the administrator.
struct PedidoDeLiberacao {
  const char* nome;
  const char* logado;  // "", "rh" or "adm"
  std::optional<Credenciais> credenciais;
  bool concede;
};

class LiberacaoAdministradorEngineTest : public ::testing::TestWithParam<MotorAdm> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-desta-instalacao");
    AuditContext::clear();
    if (GetParam().tipo == DatabaseType::sqlite) {
      BancoModelo::usarCopia(dir_.filePath("pdv.db"));
      origem_ = DatabaseConfiguration::defaultSqlite();
      origem_.database = dir_.filePath("pdv.db");
    } else {
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
      servidor_ = true;
      DatabaseConfigurationStore::setSettingsPathForTests(dir_.filePath("servidor.ini"));
      origem_ = ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("liberacao_adm"));
      DatabaseConfigurationStore::save(origem_);
      DatabaseHelper::instance().setDatabaseFilePathForTests(QString());
      DatabaseHelper::instance().reopenAfterSwitch();
    }
    db_ = DatabaseHelper::instance().database();
    AutorizacaoService::instance().setDatabase(nullptr);
    AutorizacaoService::instance().invalidateCache();
    empresa_ = PortaDeSenha::empresaDaInstalacao();
    {
      const auto preparo = preparoDoTeste();
      // a registered company with unsent changes
      for (const auto& [chave, valor] :
           {std::pair{"cnpj_cpf", "99.888.777/0001-66"}, std::pair{"saas_tenant_id", "TENANT-99888777000166"}})
        db_->insert("configuracoes", {{"chave", chave}, {"valor", valor}}, ConflictAlgorithm::Replace);
      for (const char* id : {"o1", "o2"})
        db_->insert("sync_outbox", {{"id", id},
                                    {"entity", "produtos"},
                                    {"entity_id", "p1"},
                                    {"operation", "UPSERT"},
                                    {"payload", "{}"},
                                    {"status", "PENDING"},
                                    {"created_at", "2026-01-01"}});
      db_->insert("roles",
                  {{"id", "role-rh"},
                   {"nome", "RH"},
                   {"ativo", 1},
                   {"is_system", 0},
                   {"parametros_json", "{}"},
                   {"criado_em", "2024-01-01T00:00:00.000Z"}},
                  ConflictAlgorithm::Replace);
      for (const char* c : {"USER_VIEW", "USER_EDIT"})
        db_->insert("role_permissions", {{"role_id", "role-rh"}, {"permission_code", c}, {"allowed", 1}},
                    ConflictAlgorithm::Replace);
    }
    admId_ = novo("adm", true, {});
    rhId_ = novo("rh", false, "role-rh");
    alvoId_ = novo("alvo", false, {});
  }
  void TearDown() override {
    AuditContext::clear();
    AutorizacaoService::instance().invalidateCache();
    DatabaseHelper::instance().close();
    if (servidor_) {
      DatabaseHelper::instance().reopenAfterSwitch();
      DatabaseManager::instance().close();
      DatabaseConfigurationStore::setSettingsPathForTests({});
    }
  }

  QString novo(const QString& papel, bool admin, const QString& perfil) {
    UsuarioModel u({}, QStringLiteral("Usuário ") + papel, pre_ + papel, "", papel, admin);
    u.empresaId = empresa_;
    u.passwordHash = PasswordSecurityService::instance().hashPassword(papel + QStringLiteral("-senha1"));
    if (!perfil.isEmpty()) u.roles = {CargoModel::fromMap({{"id", perfil}})};
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    return u.id;
  }
  void entrar(const QString& quem) {
    AuditContext::clear();
    if (quem.isEmpty()) return;
    const auto u = UsuarioRepository(db_).getById(quem == "rh" ? rhId_ : admId_);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
  }
  std::vector<PedidoDeLiberacao> pedidos() const {
    return {{"ninguem", "", std::nullopt, false},
            {"so o direito", "rh", std::nullopt, false},
            {"administrador sem ser perguntado", "adm", std::nullopt, false},
            {"senha errada", "rh", Credenciais{pre_ + "adm", "errada-senha1"}, false},
            {"nao administrador", "rh", Credenciais{pre_ + "rh", "rh-senha1"}, false},
            {"liberacao certa", "rh", Credenciais{pre_ + "adm", "adm-senha1"}, true}};
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  QString campo(const QString& sql, const QVariantList& args = {}) {
    return db_->rawQuery(sql, args).value(0).values().value(0).toString();
  }
  void conferirApagamento(const std::function<void(const std::optional<Credenciais>&)>& apagar);
  qint64 concessoes(const QString& evento) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = ? AND detalhes_json LIKE ?"),
                  {evento, QStringLiteral("%") + admId_ + QStringLiteral("%")});
  }

  QTemporaryDir dir_;
  DatabaseConfiguration origem_;  // the program's database, as a move names it
  bool servidor_ = false;
  std::shared_ptr<Database> db_;
  QString empresa_, admId_, rhId_, alvoId_;
  QString pre_ = UuidUtil::v4().left(6) + QLatin1Char('-');
};

// Another user's password and a field of an administrator's record: by each who asks, refused
// with nothing written, until an administrator's release; its audit row names the administrator.
TEST_P(LiberacaoAdministradorEngineTest, AnotherUsersPasswordAndAnAdministratorsRecordNeedTheAdministrator) {
  struct Porta {
    const char* nome;
    std::function<void(UsuarioProvider&, const std::optional<Credenciais>&)> gravar;
    std::function<QString()> estado;
  };
  const std::vector<Porta> portas = {
      {"senha de outro usuario",
       [&](UsuarioProvider& p, const std::optional<Credenciais>& c) {
         p.salvarUsuario(*UsuarioRepository(db_).getById(alvoId_), QStringLiteral("tomada-senha9"), c);
       },
       [&] { return campo("SELECT password_hash FROM usuarios WHERE id = ?", {alvoId_}); }},
      {"cadastro do administrador",
       [&](UsuarioProvider& p, const std::optional<Credenciais>& c) {
         UsuarioModel adm = *UsuarioRepository(db_).getById(admId_);
         adm.nome = QStringLiteral("Nome Trocado ") + QString::number(adm.version);
         p.salvarUsuario(adm, std::nullopt, c);
       },
       [&] { return campo("SELECT nome FROM usuarios WHERE id = ?", {admId_}); }},
  };
  for (const Porta& porta : portas) {
    for (const PedidoDeLiberacao& pedido : pedidos()) {
      SCOPED_TRACE(std::string(porta.nome) + " / " + pedido.nome);
      entrar(QString::fromLatin1(pedido.logado));
      UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
      const QString antes = porta.estado();
      const qint64 concedidasAntes = concessoes("USUARIO_LIBERADO_POR_ADMINISTRADOR");
      bool gravou = true;
      try {
        porta.gravar(usuarios, pedido.credenciais);
      } catch (const AppException& e) {
        gravou = false;
        EXPECT_FALSE(e.mensagem().isEmpty());
      }
      EXPECT_EQ(gravou, pedido.concede);
      EXPECT_EQ(porta.estado() != antes, pedido.concede);
      EXPECT_EQ(concessoes("USUARIO_LIBERADO_POR_ADMINISTRADOR") - concedidasAntes, pedido.concede ? 1 : 0);
    }
  }
  // the grant's audit row shows what the write changed, and no column it kept shown as emptied
  // (the login's stamp, set below before one more edit, is never the form's to write)
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE usuarios SET ultimo_acesso = ? WHERE id = ?", {"2026-05-01T10:00:00.000", admId_});
  }
  entrar("rh");
  {
    UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
    UsuarioModel adm = *UsuarioRepository(db_).getById(admId_);
    adm.nome = QStringLiteral("Nome Final");
    usuarios.salvarUsuario(adm, std::nullopt, Credenciais{pre_ + "adm", "adm-senha1"});
  }
  const QJsonObject alterados =
      QJsonDocument::fromJson(campo("SELECT detalhes_json FROM audit_logs WHERE evento = 'ALTERACAO_USUARIO' AND "
                                    "entidade_id = ? ORDER BY criado_em DESC, id DESC",
                                    {admId_})
                                  .toUtf8())
          .object()
          .value("campos_alterados")
          .toObject();
  EXPECT_TRUE(alterados.contains("nome")) << QJsonDocument(alterados).toJson().toStdString();
  const DbRow guardado = db_->rawQuery("SELECT * FROM usuarios WHERE id = ?", {admId_}).value(0);
  EXPECT_FALSE(guardado.value("ultimo_acesso").isNull());
  for (auto it = alterados.begin(); it != alterados.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    if (it.value().isObject() && it.value().toObject().value("para").isNull())
      EXPECT_TRUE(guardado.value(it.key()).isNull()) << "mostrado como apagado, e a gravação o manteve";
  }
  EXPECT_EQ(alterados.value("nome").toObject().value("para").toString(), QStringLiteral("Nome Final"));

  // a user's own password stays the user's: no administrator asked
  entrar("rh");
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
  const QString antes = campo("SELECT password_hash FROM usuarios WHERE id = ?", {rhId_});
  usuarios.salvarUsuario(*UsuarioRepository(db_).getById(rhId_), QStringLiteral("minha-senha9"));
  EXPECT_NE(campo("SELECT password_hash FROM usuarios WHERE id = ?", {rhId_}), antes);
}

// The wipe of the registered company: each asker is refused with users, company, settings and
// unsent changes as they were; the administrator's release wipes, its unsent changes with it,
// and its audit row is still there afterwards.
void LiberacaoAdministradorEngineTest::conferirApagamento(
    const std::function<void(const std::optional<Credenciais>&)>& apagar) {
  PrimeiroAcessoService::instalarTrocaDeEmpresa();
  // the company row follows the settings when the installation's company is first read: the
  // login's reading, before anyone asks
  PortaDeSenha::empresaDaInstalacao();
  const auto retrato = [&] {
    QStringList r;
    for (const DbRow& u : db_->rawQuery("SELECT id FROM usuarios ORDER BY id")) r << u.value("id").toString();
    r << campo("SELECT valor FROM configuracoes WHERE chave = 'saas_tenant_id'");
    r << campo("SELECT cnpj FROM empresa");
    r << QString::number(contar("SELECT COUNT(*) FROM sync_outbox"));
    return r;
  };
  const QStringList antes = retrato();
  for (const PedidoDeLiberacao& pedido : pedidos()) {
    if (pedido.concede) continue;
    SCOPED_TRACE(pedido.nome);
    entrar(QString::fromLatin1(pedido.logado));
    EXPECT_THROW(apagar(pedido.credenciais), AppException);
    EXPECT_EQ(retrato(), antes);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'EMPRESA_TROCA_LIBERADA'"), 0);
  }
  AuditContext::clear();  // at the login: nobody
  apagar(Credenciais{pre_ + "adm", "adm-senha1"});
  db_ = DatabaseHelper::instance().database();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?, ?)", {admId_, rhId_, alvoId_}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE id IN ('o1', 'o2')"), 0);
  EXPECT_EQ(concessoes("EMPRESA_TROCA_LIBERADA"), 1);
  EXPECT_TRUE(campo("SELECT detalhes_json FROM audit_logs WHERE evento = 'EMPRESA_TROCA_LIBERADA'")
                  .contains(TrocaDeEmpresa::kAto));
}

TEST_P(LiberacaoAdministradorEngineTest, ASignUpOverARegisteredCompanyNeedsItsAdministrator) {
  conferirApagamento([](const std::optional<Credenciais>& c) {
    CadastroEmpresa::Formulario f;
    f.cnpj = "11.222.333/0001-81";
    f.razaoSocial = "Intrusa Ltda";
    f.adminNome = "Intrusa";
    f.adminEmail = "intrusa@loja.com";
    f.login = "intrusa";
    f.senha = f.confirmacao = "intrusa-123";
    f.uf = "SP";
    CompanyRegistrationResult r;
    r.sucesso = true;
    r.empresa = QVariantMap{{"codigo", "COD-11222333000181"}, {"empresa_token", "tok"}};
    r.usuario = QVariantMap{{"id", UuidUtil::v7()}};
    SyncDoCadastroLiberado sync;
    CadastroEmpresa::aplicarCadastroLocal(f, r, true, sync, c);
  });
}

TEST_P(LiberacaoAdministradorEngineTest, ACompanySwitchOverARegisteredCompanyNeedsItsAdministrator) {
  conferirApagamento([](const std::optional<Credenciais>& c) {
    ConfiguracaoProvider cfg;
    cfg.limparERedefinirParaNovaEmpresa(
        PrimeiroAcessoService::configuracoesNovaEmpresa({"11222333000181", "Intrusa Ltda", "Intrusa", ""}), c);
  });
}

// Copying every record to another database and making another one active: by each who asks,
// refused with nothing copied, the active database as it was and no row; the administrator's
// release copies, its row on the source and in the copy.
TEST_P(LiberacaoAdministradorEngineTest, MovingTheShopsDatabaseNeedsTheAdministrator) {
  DatabaseMigrationService::setLogsDirectory(dir_.filePath("logs"));
  DatabaseConfiguration destino = DatabaseConfiguration::defaultSqlite();
  destino.database = dir_.filePath("copia.db");
  const auto copiado = [&] {
    return QFile::exists(destino.database) &&
           SqliteDatabase::open(destino.database)
                   ->firstIntValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'usuarios'")
                   .value_or(0) > 0;
  };
  const QString ativo = DatabaseManager::instance().currentConfiguration().describe();
  const auto semFim = [](const MigrationProgress&) { return true; };
  for (const PedidoDeLiberacao& pedido : pedidos()) {
    if (pedido.concede) continue;
    SCOPED_TRACE(pedido.nome);
    entrar(QString::fromLatin1(pedido.logado));
    EXPECT_THROW(TrocaDeBanco::migrar(origem_, destino, semFim, pedido.credenciais), AppException);
    EXPECT_FALSE(copiado());
    EXPECT_THROW(TrocaDeBanco::ativar(destino, false, pedido.credenciais), AppException);
    EXPECT_EQ(DatabaseManager::instance().currentConfiguration().describe(), ativo);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento IN ('BANCO_MIGRACAO_LIBERADA', "
                     "'BANCO_ATIVACAO_LIBERADA')"),
              0);
  }
  entrar("rh");
  TrocaDeBanco::migrar(origem_, destino, semFim, Credenciais{pre_ + "adm", "adm-senha1"});
  EXPECT_EQ(concessoes("BANCO_MIGRACAO_LIBERADA"), 1);
  ASSERT_TRUE(copiado());
  const std::shared_ptr<Database> copia = SqliteDatabase::open(destino.database);
  EXPECT_EQ(copia->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'BANCO_MIGRACAO_LIBERADA' AND "
                                 "detalhes_json LIKE ?",
                                 {QStringLiteral("%") + admId_ + QStringLiteral("%")}),
            1);
  EXPECT_EQ(copia->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE id = ?", {admId_}), 1);
  copia->close();
  EXPECT_EQ(DatabaseManager::instance().currentConfiguration().describe(), ativo);
  DatabaseMigrationService::setLogsDirectory({});
}

INSTANTIATE_TEST_SUITE_P(Motores, LiberacaoAdministradorEngineTest,
                         ::testing::Values(MotorAdm{"sqlite", DatabaseType::sqlite},
                                           MotorAdm{"postgresql", DatabaseType::postgresql},
                                           MotorAdm{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
