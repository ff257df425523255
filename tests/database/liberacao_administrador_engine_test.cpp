// The doors that can lose the shop's data or hand it over, on the program's own database on each
// engine: another user's password, an administrator's record, the wipe of a registered company
// by a sign-up or a company switch, the database's copy and activation, and the loads of another
// company's data from the central server. Each asks an administrator at that moment, whoever
// is logged in; a refusal writes nothing of the act, a grant leaves one audit row naming the
// administrator, which outlives the wipe.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_manager.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_payload_codec.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/porta_de_senha.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/banco_dados/troca_de_banco.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/company_registration_service.h"
#include "services/empresa/portas_dos_dados.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/passe_dos_dados_de_teste.h"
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
    SyncBootstrapService::instance().definirTemposLimite({});
    central_.reset();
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
  // The shop's terminal registered at the central server's stand-in under the shop's own tenant,
  // the central's record of which names the company of `documento`: what the first load and
  // "Baixar todos os dados" bring is that company's.
  void naCentral(SyncService& sync, const QString& documento) {
    if (!central_) {
      central_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
      central_->iniciar();
      SyncBootstrapService::TemposLimite t;
      t.loteMs = t.resumoMs = t.reconciliacaoMs = 8000;
      SyncBootstrapService::instance().definirTemposLimite(t);
    }
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set("saas_api_url", central_->baseUrl());
    }
    sync.carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 8000;
    sync.definirTemposLimite(tempos);
    sync.usarCircuitBreaker(&breaker_);
    ASSERT_TRUE(sync.registrarTerminal(sync.deviceId(), "Caixa Loja Real", "STORE-001", kTenantDaLoja, "Loja Real"))
        << sync.logs().join('\n').toStdString();
    central_->cadastrarEmpresa(
        {{"id", kTenantDaLoja}, {"nome", "Empresa da central"}, {"dados", QVariantMap{{"cnpj", documento}}}});
  }
  qint64 concessoes(const QString& evento) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = ? AND detalhes_json LIKE ?"),
                  {evento, QStringLiteral("%") + admId_ + QStringLiteral("%")});
  }

  static inline const QString kTenantDaLoja = QStringLiteral("TENANT-99888777000166");
  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> central_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  DatabaseConfiguration origem_;  // the program's database, as a move names it
  bool servidor_ = false;
  std::shared_ptr<Database> db_;
  QString empresa_, admId_, rhId_, alvoId_;
  QString pre_ = UuidUtil::v4().left(6) + QLatin1Char('-');

  // How each road that gives the till its shop is taken, released by the administrator, for the
  // tests that walk the roads: the shop's document, the code the central gives a sign-up, and the
  // shop's code for a pairing (read when the pairing runs).
  std::map<PortasDosDados::Porta, std::function<void()>> caminhosLiberados(SyncService& sync, const QString& doc,
                                                                           const QString& codigoDoCadastro,
                                                                           const QString& codigoDaLoja) {
    using PortasDosDados::Porta;
    const auto admin = [this]() -> std::optional<Credenciais> { return Credenciais{pre_ + "adm", "adm-senha1"}; };
    const QString dono = pre_ + "dono";
    const QString digitos = QString(doc).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // each act keeps copies of what it names: this function's own values are gone when it runs
    return {
        {Porta::cadastroEmpresa,
         [doc, dono, codigoDoCadastro, admin] {
           CadastroEmpresa::Formulario f;
           f.cnpj = doc;
           f.razaoSocial = "Loja Real Ltda";
           f.adminNome = "Dono Real";
           f.adminEmail = "dono@lojareal.com.br";
           f.login = dono;
           f.senha = f.confirmacao = "dono-1234";
           f.uf = "SP";
           CompanyRegistrationResult r;
           r.sucesso = true;
           r.empresa = QVariantMap{{"codigo", codigoDoCadastro}, {"empresa_token", "tok"}};
           r.usuario = QVariantMap{{"id", UuidUtil::v7()}};
           SyncDoCadastroLiberado s;
           CadastroEmpresa::aplicarCadastroLocal(f, r, true, s, admin());
         }},
        // "Sincronizar Empresa Existente (CNPJ)": the wipe, then the administrator the central confirmed
        {Porta::trocaDeEmpresa,
         [digitos, dono, admin] {
           ConfiguracaoProvider cfg;
           cfg.limparERedefinirParaNovaEmpresa(
               PrimeiroAcessoService::configuracoesNovaEmpresa({digitos, "Loja Real Ltda", "Loja Real", ""}), admin());
           PrimeiroAcessoService::gravarAdministradorLocal(dono, "dono-1234", "Dono Real");
         }},
        {Porta::vinculoPorCodigo,
         [&sync, &codigoDaLoja, admin] {
           ASSERT_TRUE(sync.vincularTerminal(codigoDaLoja, "", admin())) << sync.logs().join('\n').toStdString();
         }},
        {Porta::primeiraCarga,
         [this, admin] {
           ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes([](const BootstrapProgress&) {}, db_,
                                                                                 admin()));
         }},
        {Porta::baixarTudo,
         [&sync, admin] {
           sync.sincronizacaoCompletaDesdeZero(admin());
           sync.aguardarCiclo();
         }},
    };
  }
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
  // a registered company's users are its own: no first-start administrator beside them
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE login = 'admin'"), 0);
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

// "Sincronizar Empresa Existente" with the shop's own CNPJ wipes the registered company just as
// another's would: the same release, the same row; and over a registered company the wipe
// seeds no first-start administrator, and the file that held the seeded users' passwords goes.
TEST_P(LiberacaoAdministradorEngineTest, TheShopsOwnCompanyBroughtBackNeedsItsAdministratorAndSeedsNobody) {
  const QString senhas = InitialPassword::arquivoPara(db_->path());
  ASSERT_FALSE(senhas.isEmpty());
  QDir().mkpath(QFileInfo(senhas).absolutePath());
  {
    QFile f(senhas);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("admin: senha-da-primeira-vez\n");
  }
  conferirApagamento([](const std::optional<Credenciais>& c) {
    ConfiguracaoProvider cfg;
    cfg.limparERedefinirParaNovaEmpresa(
        PrimeiroAcessoService::configuracoesNovaEmpresa({"99888777000166", "Loja Real Ltda", "Loja Real", ""}), c);
  });
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios"), 0);
  EXPECT_FALSE(QFile::exists(senhas));
  EXPECT_EQ(campo("SELECT valor FROM configuracoes WHERE chave = 'saas_tenant_id'"), kTenantDaLoja);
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

// "Fazer backup agora" copies every record, the users' hashes included: refused to each who asks
// short of the administrator's release with no file and no row; the grant's row names the
// administrator and the file. On a server there is no local file to copy: refused, no row.
TEST_P(LiberacaoAdministradorEngineTest, ABackupNeedsTheAdministratorAndItsRowNamesWhoAndTheFile) {
  const QDir pasta(AppStorageService::instance().getBackupsDirPath());
  const auto arquivos = [&] { return pasta.entryList({QStringLiteral("*.db")}, QDir::Files); };
  const QStringList antes = arquivos();
  for (const PedidoDeLiberacao& pedido : pedidos()) {
    if (pedido.concede) continue;
    SCOPED_TRACE(pedido.nome);
    entrar(QString::fromLatin1(pedido.logado));
    EXPECT_THROW(TrocaDeBanco::fazerBackup(pedido.credenciais), AppException);
    EXPECT_EQ(arquivos(), antes);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'BANCO_BACKUP_LIBERADO'"), 0);
  }
  entrar("rh");
  if (servidor_) {
    EXPECT_THROW(TrocaDeBanco::fazerBackup(Credenciais{pre_ + "adm", "adm-senha1"}), std::exception);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'BANCO_BACKUP_LIBERADO'"), 0);
    return;
  }
  const QString arquivo = TrocaDeBanco::fazerBackup(Credenciais{pre_ + "adm", "adm-senha1"});
  EXPECT_TRUE(QFile::exists(arquivo));
  EXPECT_EQ(arquivos().size(), antes.size() + 1);
  EXPECT_EQ(concessoes("BANCO_BACKUP_LIBERADO"), 1);
  EXPECT_TRUE(campo("SELECT detalhes_json FROM audit_logs WHERE evento = 'BANCO_BACKUP_LIBERADO'")
                  .contains(QFileInfo(arquivo).fileName()));
}

// Every road of the list, walked from the list itself (a road the test does not know fails
// here): each asker short of the administrator's release is refused with the shop as it was
// (users, settings, company, unsent queue, the database in use, the road's target) and no row.
TEST_P(LiberacaoAdministradorEngineTest, EveryRoadOfTheListRefusesAllButTheAdministrator) {
  using PortasDosDados::Porta;
  PrimeiroAcessoService::instalarTrocaDeEmpresa();
  PortaDeSenha::empresaDaInstalacao();
  DatabaseMigrationService::setLogsDirectory(dir_.filePath("logs"));
  DatabaseConfiguration copia = DatabaseConfiguration::defaultSqlite();
  copia.database = dir_.filePath("copia.db");
  const auto semFim = [](const MigrationProgress&) { return true; };
  SyncService sync(db_);
  const std::map<Porta, std::function<void(const std::optional<Credenciais>&)>> caminhos{
      {Porta::migracao, [&](const auto& c) { TrocaDeBanco::migrar(origem_, copia, semFim, c); }},
      {Porta::ativacao, [&](const auto& c) { TrocaDeBanco::ativar(copia, false, c); }},
      {Porta::cadastroEmpresa,
       [&](const auto& c) {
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
         SyncDoCadastroLiberado s;
         CadastroEmpresa::aplicarCadastroLocal(f, r, true, s, c);
       }},
      {Porta::trocaDeEmpresa,
       [&](const auto& c) {
         ConfiguracaoProvider cfg;
         cfg.limparERedefinirParaNovaEmpresa(
             PrimeiroAcessoService::configuracoesNovaEmpresa({"11222333000181", "Intrusa Ltda", "Intrusa", ""}), c);
       }},
      {Porta::vinculoPorCodigo, [&](const auto& c) { sync.vincularTerminal("emp_intrusa", "", c); }},
      {Porta::primeiraCarga,
       [&](const auto& c) {
         SyncBootstrapService::instance().executarBootstrapEmLotes([](const BootstrapProgress&) {}, db_, c);
       }},
      {Porta::baixarTudo, [&](const auto& c) { sync.sincronizacaoCompletaDesdeZero(c); }},
      {Porta::backup, [&](const auto& c) { TrocaDeBanco::fazerBackup(c); }},
  };
  // the central answers this terminal with another company's data
  naCentral(sync, "11.222.333/0001-81");
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set("last_server_cursor", "77");
  }
  const auto retrato = [&] {
    QStringList r;
    for (const DbRow& u : db_->rawQuery("SELECT id FROM usuarios ORDER BY id")) r << u.value("id").toString();
    // the password door's own key for its attempt counts is not the shop's
    for (const DbRow& l : db_->rawQuery(
             "SELECT chave, valor FROM configuracoes WHERE chave <> 'login_tentativas_secret' ORDER BY chave"))
      r << l.value("chave").toString() + "=" + l.value("valor").toString();
    r << campo("SELECT cnpj FROM empresa");
    r << QString::number(contar("SELECT COUNT(*) FROM sync_outbox"));
    r << QString::number(contar("SELECT COUNT(*) FROM sync_state"));
    r << QString::number(contar("SELECT COUNT(*) FROM audit_logs WHERE evento LIKE '%_LIBERADA'"));
    r << DatabaseManager::instance().currentConfiguration().describe();
    r << (QFile::exists(copia.database) ? QStringLiteral("copia existe") : QStringLiteral("sem copia"));
    return r;
  };
  const QStringList antes = retrato();
  for (const PortasDosDados::Descricao& porta : PortasDosDados::todas()) {
    ASSERT_TRUE(caminhos.count(porta.porta)) << "caminho sem teste: " << porta.nome.toStdString();
    for (const PedidoDeLiberacao& pedido : pedidos()) {
      if (pedido.concede) continue;
      SCOPED_TRACE(porta.nome.toStdString() + " / " + pedido.nome);
      entrar(QString::fromLatin1(pedido.logado));
      try {
        caminhos.at(porta.porta)(pedido.credenciais);
        ADD_FAILURE() << "aceito sem a liberação do administrador";
      } catch (const AppException& e) {
        EXPECT_EQ(e.codigo(), LiberacaoDoAdministrador::kCodigoRecusa) << e.mensagem().toStdString();
      }
      EXPECT_EQ(retrato().join('\n').toStdString(), antes.join('\n').toStdString());
    }
  }
  AuditContext::clear();
  DatabaseMigrationService::setLogsDirectory({});
}

// Every road that gives this till its shop (each door of the list onto a company or from the
// central, walked from the list), released by the administrator, on a till holding its first
// start's users and their passwords file, the shop registered or none yet: each ends with none of
// those users open and no such file. The shop's own company arrives throughout.
TEST_P(LiberacaoAdministradorEngineTest, EveryRoadThatGivesTheTillItsShopLeavesNoFirstStartUserOpen) {
  using PortasDosDados::Porta;
  PrimeiroAcessoService::instalarTrocaDeEmpresa();
  SyncService sync(db_);
  const QString doc = QStringLiteral("99.888.777/0001-66");
  QString codigoDaLoja;  // the company's code the central gave at the registration
  const auto caminhos = caminhosLiberados(sync, doc, kTenantDaLoja, codigoDaLoja);
  const QString senhas = InitialPassword::arquivoPara(db_->path());
  const auto idDe = [](const char* login) {
    return DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), QString::fromLatin1(login));
  };
  const auto prepararTill = [&](bool registrada) {
    db_ = DatabaseHelper::instance().database();
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM sync_outbox");
    db_->execute("DELETE FROM sync_state");
    for (const char* login : {"admin", "operador"}) {
      const QString hash = PasswordSecurityService::instance().hashPassword("primeira-vez");
      // as created: the row may be there already, held by its profile
      if (db_->rawUpdate("UPDATE usuarios SET login = ?, password_hash = ?, ativo = 1, deletado_em = NULL WHERE id = ?",
                         {QString::fromLatin1(login), hash, idDe(login)}) > 0)
        continue;
      db_->insert("usuarios", {{"id", idDe(login)},
                               {"nome", login},
                               {"login", login},
                               {"senha", QString()},
                               {"password_hash", hash},
                               {"cargo", login},
                               {"ativo", 1},
                               {"is_admin", QLatin1String(login) == QLatin1String("admin") ? 1 : 0},
                               {"version", 1},
                               {"permissoes_json", "{}"},
                               {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
    db_->rawUpdate("UPDATE usuarios SET login = ?, ativo = 0, deletado_em = '2026-01-01' WHERE login = ?",
                   {UuidUtil::v4(), pre_ + "adm"});
    const QString tenant = registrada ? kTenantDaLoja : QStringLiteral("tenant-sem-empresa");
    for (const auto& [chave, valor] : {std::pair{QStringLiteral("cnpj_cpf"), registrada ? doc : QString()},
                                       std::pair{QStringLiteral("saas_tenant_id"), tenant}})
      db_->insert("configuracoes", {{"chave", chave}, {"valor", valor}}, ConflictAlgorithm::Replace);
    QDir().mkpath(QFileInfo(senhas).absolutePath());
    QFile f(senhas);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("admin: primeira-vez\noperador: primeira-vez\n");
  };
  int caminhados = 0;
  for (const PortasDosDados::Descricao& porta : PortasDosDados::todas()) {
    if (porta.alvo == PortasDosDados::Alvo::banco) continue;
    ASSERT_TRUE(caminhos.count(porta.porta)) << "caminho sem teste: " << porta.nome.toStdString();
    // the central's loads need the shop registered
    for (const bool registrada : {true, false}) {
      if (!registrada && porta.alvo == PortasDosDados::Alvo::central) continue;
      SCOPED_TRACE(porta.nome.toStdString() + (registrada ? " / empresa registrada" : " / nenhuma empresa"));
      db_ = DatabaseHelper::instance().database();
      ASSERT_NO_FATAL_FAILURE(naCentral(sync, doc));
      codigoDaLoja = QStringLiteral("c0d1g0-da-loja-real");
      central_->cadastrarEmpresa({{"id", kTenantDaLoja},
                                  {"nome", "Empresa da central"},
                                  {"empresa_token", codigoDaLoja},
                                  {"dados", QVariantMap{{"cnpj", doc}}}});
      ASSERT_NO_FATAL_FAILURE(prepararTill(registrada));
      admId_ = novo("adm", true, {});
      AuditContext::clear();
      ASSERT_NO_FATAL_FAILURE(caminhos.at(porta.porta)());
      db_ = DatabaseHelper::instance().database();
      EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE id IN (?, ?) AND ativo = 1 AND deletado_em IS NULL",
                       {idDe("admin"), idDe("operador")}),
                0);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE login IN ('admin', 'operador') AND ativo = 1 AND "
                       "deletado_em IS NULL"),
                0);
      EXPECT_FALSE(QFile::exists(senhas));
      ++caminhados;
    }
  }
  EXPECT_EQ(caminhados, 8);
  AuditContext::clear();
}

// The first load and "Baixar todos os dados" write what the central answers over the shop: the
// shop's own company loads unasked; another company's only under the registered company's
// administrator (a wrong password or none writes nothing: cursor, settings, load state), whose
// grant leaves one row naming the administrator, the act, the company left and the one arriving.
TEST_P(LiberacaoAdministradorEngineTest, TheCentralsLoadsAskTheAdministratorOnlyOverAnotherCompany) {
  using PortasDosDados::Porta;
  SyncService sync(db_);
  struct Carga {
    Porta porta;
    std::function<void(const std::optional<Credenciais>&)> executar;
  };
  const std::vector<Carga> cargas{
      {Porta::primeiraCarga,
       [&](const auto& c) {
         SyncBootstrapService::instance().executarBootstrapEmLotes([](const BootstrapProgress&) {}, db_, c);
       }},
      {Porta::baixarTudo,
       [&](const auto& c) {
         sync.sincronizacaoCompletaDesdeZero(c);
         sync.aguardarCiclo();
       }},
  };
  const auto cursor = [&] { return campo("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"); };
  const auto preparar = [&] {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set("last_server_cursor", "77");
    ConfiguracaoRepository(db_).set("cnpj_cpf", "99.888.777/0001-66");
    db_->execute("DELETE FROM sync_state");
    // the fixture's unsent changes would refuse the download on their own (the reload's own test)
    db_->execute("DELETE FROM sync_outbox");
  };
  entrar("rh");
  qint64 concedidas = 0;
  for (const Carga& carga : cargas) {
    const QString nome = PortasDosDados::descricao(carga.porta).nome;
    SCOPED_TRACE(nome.toStdString());
    // the shop's own company: nothing asked, nothing recorded as released
    naCentral(sync, "99.888.777/0001-66");
    preparar();
    EXPECT_NO_THROW(carga.executar(std::nullopt));
    EXPECT_NE(cursor(), "77") << "a carga da própria empresa não correu";
    EXPECT_EQ(concessoes("EMPRESA_CARGA_LIBERADA"), concedidas);

    // another company's: refused by a wrong password, as it was
    naCentral(sync, "11.222.333/0001-81");
    preparar();
    const QString razao = campo("SELECT valor FROM configuracoes WHERE chave = 'razao_social'");
    try {
      carga.executar(Credenciais{pre_ + "adm", "errada-senha1"});
      ADD_FAILURE() << "outra empresa carregada sem a liberação";
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), LiberacaoDoAdministrador::kCodigoRecusa) << e.mensagem().toStdString();
    }
    EXPECT_EQ(cursor(), "77");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_state"), 0);
    EXPECT_EQ(campo("SELECT valor FROM configuracoes WHERE chave = 'razao_social'"), razao);
    EXPECT_EQ(concessoes("EMPRESA_CARGA_LIBERADA"), concedidas);

    // released: it runs, and the row tells who let which company's data in
    carga.executar(Credenciais{pre_ + "adm", "adm-senha1"});
    EXPECT_NE(cursor(), "77");
    ASSERT_EQ(concessoes("EMPRESA_CARGA_LIBERADA"), ++concedidas);
    const QJsonObject linha =
        QJsonDocument::fromJson(campo("SELECT detalhes_json FROM audit_logs WHERE evento = 'EMPRESA_CARGA_LIBERADA' "
                                      "ORDER BY criado_em DESC, id DESC")
                                    .toUtf8())
            .object();
    EXPECT_EQ(linha.value("autorizador_id").toString(), admId_);
    EXPECT_EQ(linha.value("porta").toString(), nome);
    EXPECT_EQ(linha.value("de").toString(), kTenantDaLoja);
    EXPECT_EQ(linha.value("para").toString(), "11222333000181");
  }
  AuditContext::clear();
}

// The database a copy reads is never its target, by whatever name: refused with the
// administrator's release too, the shop and its trail as they were. A target file holding a
// shop's records is copied over only after its backup, opened and counted; a server one is
// refused; an empty one takes the copy and the grant's row (administrator, act, from, to).
TEST_P(LiberacaoAdministradorEngineTest, ACopyChecksItsTargetBeforeItEmptiesAnything) {
  DatabaseMigrationService::setLogsDirectory(dir_.filePath("logs"));
  entrar("rh");
  const Credenciais adm{pre_ + "adm", "adm-senha1"};
  const auto semFim = [](const MigrationProgress&) { return true; };
  {
    const auto preparo = preparoDoTeste();
    for (const char* id : {"p-loja-1", "p-loja-2"})
      db_->insert("produtos", {{"id", id},
                               {"codigo_interno", id},
                               {"descricao", "Produto da loja"},
                               {"criado_em", "2026-01-01T10:00:00"},
                               {"atualizado_em", "2026-01-01T10:00:00"}});
  }
  const auto retrato = [&] {
    return QStringList{QString::number(contar("SELECT COUNT(*) FROM usuarios")),
                       QString::number(contar("SELECT COUNT(*) FROM produtos")),
                       QString::number(contar("SELECT COUNT(*) FROM audit_logs"))};
  };
  const QStringList antes = retrato();
  // the database in use, named otherwise
  std::vector<std::pair<std::string, DatabaseConfiguration>> oProprio;
  if (!servidor_) {
    DatabaseConfiguration outroCaminho = origem_;
    outroCaminho.database = dir_.filePath("sub/../pdv.db");
    QDir(dir_.path()).mkpath("sub");
    DatabaseConfiguration atalho = origem_;
    atalho.database = dir_.filePath("atalho.db");
    ASSERT_TRUE(QFile::link(origem_.database, atalho.database));
    oProprio = {{"o mesmo nome", origem_}, {"outro caminho", outroCaminho}, {"um atalho", atalho}};
  } else {
    DatabaseConfiguration porNome = origem_;
    porNome.host = QStringLiteral("localhost");
    DatabaseConfiguration porIpv6 = origem_;
    porIpv6.host = QStringLiteral("::1");
    oProprio = {{"o mesmo nome", origem_}, {"localhost", porNome}, {"::1", porIpv6}};
  }
  for (const auto& [nome, alvo] : oProprio) {
    SCOPED_TRACE(nome);
    try {
      TrocaDeBanco::migrar(origem_, alvo, semFim, adm);
      ADD_FAILURE() << "copiado sobre o próprio banco";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("próprio banco em uso"))) << e.mensagem().toStdString();
    }
    // the copy itself, under the release, refuses it as well
    const EscopoDeOperacao liberado = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco});
    EXPECT_THROW(
        DatabaseMigrationService::instance().migrateData(PasseDosDadosDeTeste::semEmpresa(), origem_, alvo, semFim),
        AppException);
    EXPECT_EQ(retrato(), antes);
  }

  // a target file that holds a shop's records: backed up, the backup opened and counted
  const QString ocupado = dir_.filePath("ocupado.db");
  {
    auto o = BancoModelo::abrirCriadoComColunas(ocupado);
    const auto preparo = preparoDoTeste();
    for (const char* id : {"v-antiga-1", "v-antiga-2", "v-antiga-3"})
      o->insert("produtos", {{"id", id},
                             {"codigo_interno", id},
                             {"descricao", "Produto de outro banco"},
                             {"criado_em", "2026-01-01T10:00:00"},
                             {"atualizado_em", "2026-01-01T10:00:00"}});
    o->close();
  }
  DatabaseConfiguration alvoOcupado = DatabaseConfiguration::defaultSqlite();
  alvoOcupado.database = ocupado;
  std::optional<MigrationProgress> fim;
  TrocaDeBanco::migrar(
      origem_, alvoOcupado,
      [&](const MigrationProgress& p) {
        fim = p;
        return true;
      },
      adm);
  ASSERT_TRUE(fim && fim->isCompleted) << (fim ? fim->message.toStdString() : std::string());
  const QStringList backups = QDir(dir_.path()).entryList({"ocupado.antes-da-migracao-*.db"});
  ASSERT_EQ(backups.size(), 1);
  EXPECT_TRUE(fim->message.contains(backups.first())) << fim->message.toStdString();
  EXPECT_EQ(SqliteDatabase::open(dir_.filePath(backups.first()))
                ->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id LIKE 'v-antiga-%'"),
            3);
  EXPECT_EQ(SqliteDatabase::open(ocupado)->firstIntValue("SELECT COUNT(*) FROM produtos WHERE id LIKE 'p-loja-%'"), 2);
  // the grant's row: who released, the act, from where, to where
  const QJsonObject linha =
      QJsonDocument::fromJson(campo("SELECT detalhes_json FROM audit_logs WHERE evento = 'BANCO_MIGRACAO_LIBERADA' "
                                    "ORDER BY criado_em DESC, id DESC")
                                  .toUtf8())
          .object();
  EXPECT_EQ(linha.value("autorizador_id").toString(), admId_);
  EXPECT_EQ(linha.value("ato").toString(), TrocaDeBanco::kAtoMigrar);
  EXPECT_TRUE(linha.value("de").toString().contains(origem_.describe())) << linha.value("de").toString().toStdString();
  EXPECT_TRUE(linha.value("para").toString().contains(ocupado)) << linha.value("para").toString().toStdString();

  // a file holding only customers is a shop's all the same; a new one holds nothing to keep
  for (const auto& [arquivo, cliente] : {std::pair{"so-clientes.db", true}, std::pair{"novo.db", false}}) {
    SCOPED_TRACE(arquivo);
    const QString caminho = dir_.filePath(QString::fromLatin1(arquivo));
    if (cliente) {
      auto o = BancoModelo::abrirCriadoComColunas(caminho);
      const auto preparo = preparoDoTeste();
      o->insert("clientes", {{"id", "c-antigo"},
                             {"nome", "Cliente de outro banco"},
                             {"criado_em", "2026-01-01T10:00:00"},
                             {"atualizado_em", "2026-01-01T10:00:00"}});
      o->close();
    }
    DatabaseConfiguration alvo = DatabaseConfiguration::defaultSqlite();
    alvo.database = caminho;
    std::optional<MigrationProgress> ultimo;
    TrocaDeBanco::migrar(
        origem_, alvo,
        [&](const MigrationProgress& p) {
          ultimo = p;
          return true;
        },
        adm);
    ASSERT_TRUE(ultimo && ultimo->isCompleted) << (ultimo ? ultimo->message.toStdString() : std::string());
    const QStringList copias =
        QDir(dir_.path()).entryList({QFileInfo(caminho).completeBaseName() + ".antes-da-migracao-*.db"});
    EXPECT_EQ(copias.size(), cliente ? 1 : 0);
    if (cliente && !copias.isEmpty())
      EXPECT_EQ(SqliteDatabase::open(dir_.filePath(copias.first()))
                    ->firstIntValue("SELECT COUNT(*) FROM clientes WHERE id = 'c-antigo'"),
                1);
  }

  // a server database that holds a shop's records, of any kind the copy empties, is refused with
  // its records kept; one holding only what a new database seeds takes the copy
  if (servidor_) {
    const QString quando = QStringLiteral("2026-01-01T10:00:00");
    struct Ocupacao {
      const char* tabela;
      QVariantMap linha;  // none: only the seeded defaults
    };
    const std::vector<Ocupacao> ocupacoes{
        {"produtos",
         {{"id", "v-servidor"},
          {"codigo_interno", "v-servidor"},
          {"descricao", "Produto do servidor"},
          {"criado_em", quando},
          {"atualizado_em", quando}}},
        {"clientes",
         {{"id", "v-servidor"}, {"nome", "Cliente do servidor"}, {"criado_em", quando}, {"atualizado_em", quando}}},
        {"fornecedores",
         {{"id", "v-servidor"},
          {"razao_social", "Fornecedor do servidor"},
          {"nome_fantasia", "Fornecedor do servidor"},
          {"criado_em", quando},
          {"atualizado_em", quando}}},
        {"sementes", {}},
    };
    for (const Ocupacao& o : ocupacoes) {
      SCOPED_TRACE(o.tabela);
      const DatabaseConfiguration outro =
          ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("alvo_") + QString::fromLatin1(o.tabela));
      if (!o.linha.isEmpty()) {
        auto a = DatabaseManager::createAdapterForType(outro.type);
        a->open(outro);
        const auto preparo = preparoDoTeste();
        a->connection()->insert(QString::fromLatin1(o.tabela), o.linha);
        a->close();
      }
      fim.reset();
      TrocaDeBanco::migrar(
          origem_, outro,
          [&](const MigrationProgress& p) {
            fim = p;
            return true;
          },
          adm);
      ASSERT_TRUE(fim);
      auto a = DatabaseManager::createAdapterForType(outro.type);
      a->open(outro);
      const auto contarNoOutro = [&](const QString& sql) {
        return a->connection()->rawQuery(sql).value(0).values().value(0).toLongLong();
      };
      if (o.linha.isEmpty()) {
        EXPECT_TRUE(fim->isCompleted) << fim->message.toStdString();
        EXPECT_EQ(contarNoOutro("SELECT COUNT(*) FROM produtos WHERE id LIKE 'p-loja-%'"), 2);
      } else {
        EXPECT_FALSE(fim->isCompleted);
        EXPECT_TRUE(fim->message.contains(QStringLiteral("já contém dados"))) << fim->message.toStdString();
        EXPECT_EQ(contarNoOutro(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = 'v-servidor'").arg(o.tabela)), 1);
        EXPECT_EQ(contarNoOutro("SELECT COUNT(*) FROM produtos WHERE id LIKE 'p-loja-%'"), 0);
      }
      a->close();
    }
  }
  AuditContext::clear();
  DatabaseMigrationService::setLogsDirectory({});
}

// One's own record: the stores one works in and the counter-only flag change only by an
// administrator, as one's profiles and exceptions do; a user editor's save of itself lifts none.
TEST_P(LiberacaoAdministradorEngineTest, OnesOwnLimitsChangeOnlyByAnAdministrator) {
  {
    const auto preparo = preparoDoTeste();
    for (const QString& id : {rhId_, admId_}) {
      db_->execute("UPDATE usuarios SET somente_pdv = 1 WHERE id = ?", {id});
      UserScopeModel e;
      e.id = UuidUtil::v7();
      e.userId = id;
      e.scopeType = ScopeType::FILIAL;
      e.scopeValue = QStringLiteral("filial-matriz");
      db_->insert("user_scopes", e.toMap());
    }
  }
  struct Mudanca {
    const char* nome;
    std::function<void(UsuarioModel&)> mudar;
    std::function<QString(const QString&)> estado;
  };
  const std::vector<Mudanca> mudancas = {
      {"todas as filiais",
       [&](UsuarioModel& u) {
         UserScopeModel e;
         e.scopeType = ScopeType::EMPRESA;
         e.scopeValue = empresa_;
         u.scopes = {e};
       },
       [&](const QString& id) {
         return QString::number(
             contar("SELECT COUNT(*) FROM user_scopes WHERE user_id = ? AND scope_type = 'FILIAL'", {id}));
       }},
      {"somente PDV", [](UsuarioModel& u) { u.somentePdv = false; },
       [&](const QString& id) { return campo("SELECT somente_pdv FROM usuarios WHERE id = ?", {id}); }},
      {"perfis",
       [](UsuarioModel& u) {
         u.roles =
             u.roles.isEmpty() ? QList<CargoModel>{CargoModel::fromMap({{"id", "role-rh"}})} : QList<CargoModel>{};
       },
       [&](const QString& id) {
         return QString::number(contar("SELECT COUNT(*) FROM user_roles WHERE user_id = ?", {id}));
       }},
      {"excecoes",
       [](UsuarioModel& u) {
         UsuarioPermissaoExcecaoModel e;
         e.permissionCode = QStringLiteral("USER_DELETE");
         u.overrides = {e};
       },
       [&](const QString& id) {
         return QString::number(contar("SELECT COUNT(*) FROM user_permission_overrides WHERE user_id = ?", {id}));
       }},
  };
  const struct {
    const char* quem;
    QString id;
    std::optional<Credenciais> liberacao;  // an administrator's own record asks its release
    bool aceita;
  } autores[] = {{"rh", rhId_, std::nullopt, false}, {"adm", admId_, Credenciais{pre_ + "adm", "adm-senha1"}, true}};
  for (const auto& autor : autores) {
    for (const Mudanca& m : mudancas) {
      SCOPED_TRACE(std::string(autor.quem) + " / " + m.nome);
      entrar(QString::fromLatin1(autor.quem));
      UsuarioModel eu = *UsuarioRepository(db_).getById(autor.id);
      m.mudar(eu);
      const QString antes = m.estado(autor.id);
      UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
      bool gravou = true;
      try {
        usuarios.salvarUsuario(eu, std::nullopt, autor.liberacao);
      } catch (const AppException& e) {
        gravou = false;
        EXPECT_FALSE(e.mensagem().isEmpty());
      }
      EXPECT_EQ(gravou, autor.aceita);
      EXPECT_EQ(m.estado(autor.id) != antes, autor.aceita);
    }
  }
  // what is not a limit stays one's own to change
  entrar("rh");
  UsuarioModel eu = *UsuarioRepository(db_).getById(rhId_);
  eu.nome = QStringLiteral("RH Renomeado");
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
  usuarios.salvarUsuario(eu, std::nullopt);
  EXPECT_EQ(campo("SELECT nome FROM usuarios WHERE id = ?", {rhId_}), QStringLiteral("RH Renomeado"));
  AuditContext::clear();
}

// A wrong password at the administrator's release: the row names who typed it (the user logged
// in, nobody at the login) as its actor and the account tried as its object.
TEST_P(LiberacaoAdministradorEngineTest, AWrongReleasePasswordIsLoggedAsTheActOfWhoTypedIt) {
  const struct {
    const char* logado;
    QString ator;
  } casos[] = {{"rh", rhId_}, {"", QString()}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.logado);
    entrar(QString::fromLatin1(c.logado));
    const qint64 antes = contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_LOGIN_FAILED'");
    EXPECT_THROW(LiberacaoDoAdministrador::conferir(Credenciais{pre_ + "adm", "errada-senha1"}, "testar"),
                 AppException);
    ASSERT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'USER_LOGIN_FAILED'"), antes + 1);
    const DbRow r = db_->rawQuery(
                           "SELECT usuario_id, usuario_nome, entidade_id FROM audit_logs WHERE evento = "
                           "'USER_LOGIN_FAILED' ORDER BY criado_em DESC, id DESC")
                        .value(0);
    EXPECT_EQ(r.value("usuario_id").toString(), c.ator);
    EXPECT_EQ(r.value("entidade_id").toString(), admId_);
    EXPECT_NE(r.value("usuario_nome").toString(), QStringLiteral("Usuário adm"));
  }
  AuditContext::clear();
}

// Every road that gives this till its shop (each door of the list onto a company or from the
// central, walked from the list), on a till whose company row still has the placeholder id a
// fresh till or an earlier road left: the till ends holding the shop under the one id a till
// signed up for its document holds, "COD-" and the document, whatever code the central gave the
// sign-up. The road's administrator is listed under it, a cashier made there afterwards, by a
// session still carrying the earlier id, takes it, and so does what leaves for the central.
TEST_P(LiberacaoAdministradorEngineTest, EveryRoadGivesTheTillTheShopsOneCompanyId) {
  using PortasDosDados::Porta;
  PrimeiroAcessoService::instalarTrocaDeEmpresa();
  SyncService sync(db_);
  const QString doc = QStringLiteral("11.222.333/0001-81");
  const QString idDaLoja = QStringLiteral("COD-11222333000181");  // the signed-up till's
  const QString tenant = kTenantDaLoja;                           // the central's name for the shop
  const QString codigoDaLoja = QStringLiteral("c0d1g0-da-loja-real");
  const QString dono = pre_ + "dono";
  const auto caminhos = caminhosLiberados(sync, doc, QStringLiteral("emp-7f3a"), codigoDaLoja);
  // the till as a fresh one or an earlier road left it: its company row under the placeholder
  const auto prepararTill = [&](bool registrada) {
    db_ = DatabaseHelper::instance().database();
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM sync_outbox");
    db_->execute("DELETE FROM sync_state");
    const QString atual = EmpresaDaLoja::id(*db_);
    if (atual != EmpresaDaLoja::kIdSemLoja) EmpresaDaLoja::renomear(*db_, atual, EmpresaDaLoja::kIdSemLoja);
    for (const auto& [chave, valor] :
         {std::pair{QStringLiteral("cnpj_cpf"), registrada ? doc : QString()},
          std::pair{QStringLiteral("saas_tenant_id"), registrada ? tenant : QStringLiteral("tenant-sem-empresa")}})
      db_->insert("configuracoes", {{"chave", chave}, {"valor", valor}}, ConflictAlgorithm::Replace);
    db_->rawUpdate("UPDATE usuarios SET login = ?, ativo = 0, deletado_em = '2026-01-01' WHERE login IN (?, ?)",
                   {UuidUtil::v4(), pre_ + "adm", dono});
  };
  int caminhados = 0;
  for (const PortasDosDados::Descricao& porta : PortasDosDados::todas()) {
    if (porta.alvo == PortasDosDados::Alvo::banco) continue;
    ASSERT_TRUE(caminhos.count(porta.porta)) << "caminho sem teste: " << porta.nome.toStdString();
    for (const bool registrada : {true, false}) {
      if (!registrada && porta.alvo == PortasDosDados::Alvo::central) continue;
      SCOPED_TRACE(porta.nome.toStdString() + (registrada ? " / empresa registrada" : " / nenhuma empresa"));
      db_ = DatabaseHelper::instance().database();
      ASSERT_NO_FATAL_FAILURE(naCentral(sync, doc));
      central_->cadastrarEmpresa({{"id", tenant},
                                  {"nome", "Empresa da central"},
                                  {"empresa_token", codigoDaLoja},
                                  {"dados", QVariantMap{{"cnpj", doc}}}});
      ASSERT_NO_FATAL_FAILURE(prepararTill(registrada));
      ASSERT_EQ(EmpresaDaLoja::id(*db_), EmpresaDaLoja::kIdSemLoja);
      admId_ = novo("adm", true, {});
      AuditContext::clear();
      ASSERT_NO_FATAL_FAILURE(caminhos.at(porta.porta)());
      db_ = DatabaseHelper::instance().database();

      EXPECT_EQ(EmpresaDaLoja::id(*db_), idDaLoja);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM empresa WHERE id = ?", {EmpresaDaLoja::kIdSemLoja}), 0);
      // the first load stands done where the road gave the till its shop whole (the sign-up made
      // it; the first load and "Baixar todos os dados" brought it), pending where the load is still
      // to run (the CNPJ road's and the pairing's come after them)
      const bool inteira = porta.porta == Porta::cadastroEmpresa || porta.porta == Porta::primeiraCarga ||
                           porta.porta == Porta::baixarTudo;
      EXPECT_EQ(SyncBootstrapService::instance().obterDiagnosticoBootstrap(db_).estadoBootstrap.toStdString(),
                inteira ? "Concluído" : "Pendente");
      EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NULL AND ativo = 1 AND "
                       "(empresa_id IS NULL OR empresa_id <> ?)",
                       {idDaLoja}),
                0);
      // the road's own administrator (the sign-up's, the CNPJ road's) is in the users' list
      if (porta.porta == Porta::cadastroEmpresa || porta.porta == Porta::trocaDeEmpresa) {
        QStringList listados;
        for (const UsuarioModel& u : UsuarioRepository(db_).getAll(idDaLoja)) listados << u.login;
        EXPECT_TRUE(listados.contains(dono)) << listados.join(',').toStdString();
      }
      // a cashier made afterwards, by a session still naming the placeholder
      UsuarioModel caixa({}, QStringLiteral("Caixa Nove"), pre_ + "caixa9", "", QStringLiteral("Operador"), false);
      caixa.empresaId = EmpresaDaLoja::kIdSemLoja;
      {
        const auto ato =
            EscopoDeOperacao::concedido({QStringLiteral("USER_CREATE")}, QStringLiteral("cadastrar usuários"));
        UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
        usuarios.salvarUsuario(caixa, QStringLiteral("caixa-senha9"));
      }
      EXPECT_EQ(campo("SELECT empresa_id FROM usuarios WHERE login = ? AND deletado_em IS NULL", {pre_ + "caixa9"}),
                idDaLoja);
      for (const DbRow& r : db_->rawQuery("SELECT payload FROM sync_outbox WHERE entity = 'usuarios'")) {
        const QString payload = SyncPayloadCodec::texto(r.value("payload"));
        EXPECT_FALSE(payload.contains(EmpresaDaLoja::kIdSemLoja)) << payload.toStdString();
        EXPECT_FALSE(payload.contains(tenant)) << payload.toStdString();
      }
      {
        const auto preparo = preparoDoTeste();
        db_->rawUpdate("UPDATE usuarios SET login = ?, ativo = 0, deletado_em = '2026-01-01' WHERE login = ?",
                       {UuidUtil::v4(), pre_ + "caixa9"});
      }
      ++caminhados;
    }
  }
  EXPECT_EQ(caminhados, 8);
  AuditContext::clear();
}

// The batched first load runs with a user logged in (the first access's screen opens after the
// login): when it brings the shop's company row to its document's id, the session's holders of
// the id (the audit context, this computer's company, the logged-in user and the users' list, the
// stores) follow it, and what the session writes afterwards names the new id.
TEST_P(LiberacaoAdministradorEngineTest, ASessionsHoldersFollowTheRenameOfTheFirstLoad) {
  SyncService sync(db_);
  const QString doc = QStringLiteral("11.222.333/0001-81");
  const QString idDaLoja = QStringLiteral("COD-11222333000181");
  const QString antigo = EmpresaDaLoja::kIdSemLoja;
  ASSERT_NO_FATAL_FAILURE(naCentral(sync, doc));
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM sync_outbox");
    db_->execute("DELETE FROM sync_state");
    const QString atual = EmpresaDaLoja::id(*db_);
    if (atual != antigo) EmpresaDaLoja::renomear(*db_, atual, antigo);
    db_->insert("configuracoes", {{"chave", "cnpj_cpf"}, {"valor", doc}}, ConflictAlgorithm::Replace);
    db_->rawUpdate("UPDATE usuarios SET empresa_id = ? WHERE id = ?", {antigo, admId_});
  }
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db_));
  usuarios.selecionarUsuarioDireto(*UsuarioRepository(db_).getById(admId_));
  ASSERT_EQ(usuarios.usuarioAtual()->empresaId.value_or(QString()), antigo);
  FilialProvider lojas{FilialRepository(db_)};
  lojas.carregar(antigo);
  ASSERT_EQ(lojas.empresaId().value_or(QString()), antigo);

  ASSERT_TRUE(
      SyncBootstrapService::instance().executarBootstrapEmLotes([](const BootstrapProgress&) {}, db_, std::nullopt));
  QCoreApplication::processEvents();
  ASSERT_EQ(EmpresaDaLoja::id(*db_), idDaLoja);
  EXPECT_EQ(AuditContext::current().empresaId().value_or(QString()), idDaLoja);
  EXPECT_EQ(AuditContext::empresaDaInstalacao().value_or(QString()), idDaLoja);
  EXPECT_EQ(usuarios.usuarioAtual()->empresaId.value_or(QString()), idDaLoja);
  EXPECT_EQ(lojas.empresaId().value_or(QString()), idDaLoja);
  usuarios.carregarUsuarios({});
  QStringList listados;
  for (const UsuarioModel& u : usuarios.usuarios()) listados << u.login;
  EXPECT_TRUE(listados.contains(pre_ + "adm")) << listados.join(',').toStdString();
  AuditContext::clear();
}

INSTANTIATE_TEST_SUITE_P(Motores, LiberacaoAdministradorEngineTest,
                         ::testing::Values(MotorAdm{"sqlite", DatabaseType::sqlite},
                                           MotorAdm{"postgresql", DatabaseType::postgresql},
                                           MotorAdm{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
