// A third till joining a shop two others already work in: a signed up ("Cadastrar Nova Empresa",
// administrator `carla`), b came in by "Sincronizar Empresa Existente (CNPJ)", and each made a
// cashier of the same login before they exchanged. c joins later by the first access's road (the
// company looked up and its administrator confirmed at the central, the wipe, the first load, the
// administrator written) on the engine under test, then enters through the login flow the login
// screen runs: the administrator and the cashier whose account stands both enter, each login is
// one live row, no row is deleted and active at once, and the cashier's clash is listed at c as
// at the others.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_manager.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/auth/login_flow_service.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/empresa/company_registration_service.h"
#include "services/empresa/empresa_configuracoes_hooks.h"
#include "services/empresa/empresa_principal.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_aplicacao.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorC {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorC& m, std::ostream* os) { *os << m.nome; }

const QString kDoc = QStringLiteral("11.222.333/0001-81");
const QString kDigitos = QStringLiteral("11222333000181");
const QString kSenhaCarla = QStringLiteral("Carla-S3nha!");

class TerceiroTerminalDaLojaEngineTest : public ::testing::TestWithParam<MotorC> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-do-terceiro");
    AuditContext::clear();
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    pre_ = UuidUtil::v4().left(6);
  }
  void TearDown() override {
    EmpresaPrincipal::setLeitor({});
    AuditContext::clear();
    fecharTerminaisNaCentral({&a_, &b_});
    c_.reset();
    servidor_.reset();
    DatabaseHelper::instance().close();
    if (GetParam().tipo != DatabaseType::sqlite) {
      DatabaseHelper::instance().reopenAfterSwitch();
      DatabaseManager::instance().close();
      DatabaseConfigurationStore::setSettingsPathForTests({});
    }
  }

  // a or b: a local file registered at the stand-in for the shop's document
  void abrir(TerminalNaCentral& t, const QString& nome) {
    t.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, nome, servidor_->baseUrl());
    servicoNaCentral(t, breaker_);
  }
  void registrar(TerminalNaCentral& t, const QString& nome) {
    t.sync->definirContextoEmpresa(kDigitos, DescarteNaoEnviados::permitir);
    ASSERT_TRUE(t.sync->registrarTerminal(t.sync->deviceId(), "Caixa " + nome, "STORE-001", t.sync->tenantId(), "Loja"))
        << t.sync->logs().join('\n').toStdString();
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(t.db).set("last_server_cursor", "0");
  }
  // The company's settings as a road leaves them and its row brought to the document's id.
  static void empresaPeloCaminho(TerminalNaCentral& t, const QString& inquilino) {
    const auto preparo = preparoDoTeste();
    const QVariantMap cfg{{QStringLiteral("cnpj_cpf"), kDoc},
                          {QStringLiteral("cnpj_empresa"), kDigitos},
                          {QStringLiteral("razao_social"), QStringLiteral("Loja da Carla")},
                          {QStringLiteral("nome_fantasia"), QStringLiteral("Loja da Carla")},
                          {QStringLiteral("uf"), QStringLiteral("SP")},
                          {QStringLiteral("saas_tenant_id"), inquilino}};
    for (auto it = cfg.cbegin(); it != cfg.cend(); ++it)
      ConfiguracaoRepository(t.db).set(it.key(), it.value().toString());
    EmpresaRepository(t.db).sincronizarDeConfiguracoes(cfg);
    EmpresaDaLoja::levarAoDocumentoNaChegada(*t.db, QStringLiteral("teste"));
  }
  static void gravarAdministrador(TerminalNaCentral& t, const PrimeiroAcessoService::AdministradorLocal& adm) {
    const EscopoDeOperacao acesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso do teste"));
    t.db->transaction([&](DatabaseTransaction& tx) { PrimeiroAcessoService::gravarAdministradorLocal(tx, adm); });
    UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*t.db);
  }
  // The users' screen's save at `t`.
  static void cadastrarPelaTela(TerminalNaCentral& t, const QString& login, const QString& nome, const QString& senha) {
    const QString daLoja = SyncCampos::empresaDoArquivo(*t.db);
    EmpresaPrincipal::setLeitor([daLoja] { return std::optional<QString>(daLoja); });
    UsuarioProvider provider(std::make_shared<UsuarioRepository>(t.db, t.fila.get()));
    UsuarioModel u(UuidUtil::v7(), nome, login, QString(), QStringLiteral("Operador"), false);
    u.empresaId = daLoja;
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("USER_CREATE")}, QStringLiteral("cadastrar usuários"));
    provider.salvarUsuario(u, senha);
    EmpresaPrincipal::setLeitor({});
  }
  void ciclos() {
    for (int volta = 0; volta < 3; ++volta)
      for (TerminalNaCentral* t : {&a_, &b_}) {
        ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
        ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
      }
  }

  // c's database as the program's own (the helper points at it), before its first access
  void abrirC() {
    const QString prefs = dir_.filePath(QStringLiteral("prefs-c"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs);
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    if (GetParam().tipo == DatabaseType::sqlite) {
      BancoModelo::usarCopia(dir_.filePath("c.db"));
    } else {
      DatabaseConfigurationStore::setSettingsPathForTests(dir_.filePath("servidor.ini"));
      DatabaseConfigurationStore::save(ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("terceiro")));
      DatabaseHelper::instance().setDatabaseFilePathForTests(QString());
      DatabaseHelper::instance().reopenAfterSwitch();
    }
    auto db = DatabaseHelper::instance().database();
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db).set(QStringLiteral("saas_api_url"), servidor_->baseUrl());
  }

  // The first access's road at c, as the login screen's wizard runs it.
  void primeiroAcessoEmC(const std::function<void(Database&)>& aposACarga = {}) {
    PrimeiroAcessoService::instalarTrocaDeEmpresa();
    PrimeiroAcessoService servico(servidor_->baseUrl());
    const PrimeiroAcessoService::Consulta consulta = servico.consultarEmpresa(kDoc);
    ASSERT_TRUE(consulta.encontrada) << consulta.erro.toStdString();
    const PrimeiroAcessoService::Confirmacao conf =
        servico.confirmarAdministrador(consulta.empresa.documento, QStringLiteral("carla"), kSenhaCarla);
    ASSERT_TRUE(conf.confirmado) << conf.mensagem.toStdString();
    const EscopoDeOperacao primeiroAcesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso"));
    const QVariantMap configs = PrimeiroAcessoService::configuracoesNovaEmpresa(consulta.empresa);
    {
      ConfiguracaoProvider cfg;
      cfg.limparERedefinirParaNovaEmpresa(configs, std::nullopt);
    }
    EmpresaConfiguracoesHooks::sincronizarDeConfiguracoes(configs);
    c_ = std::make_unique<SyncService>(DatabaseHelper::instance().database());
    c_->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 8000;
    c_->definirTemposLimite(tempos);
    c_->usarCircuitBreaker(&breaker_);
    c_->definirContextoEmpresa(PrimeiroAcessoService::digitos(consulta.empresa.documento));
    ASSERT_TRUE(c_->registrarTerminal(c_->deviceId(), "Caixa c", c_->storeId(), c_->tenantId(), "Loja"))
        << c_->logs().join('\n').toStdString();
    ASSERT_NO_THROW(c_->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar))
        << c_->logs().join('\n').toStdString();
    if (aposACarga) aposACarga(*DatabaseHelper::instance().database());
    PrimeiroAcessoService::gravarAdministradorLocal(QStringLiteral("carla"), kSenhaCarla, conf.nome, conf.id,
                                                    conf.email);
  }

  // What the login screen hands the flow, read from c's settings.
  LoginFlowService::Resultado entrarEmC(const QString& login, const QString& senha) {
    ConfiguracaoProvider cfg;
    cfg.carregarConfiguracoes();
    LoginFlowService::Contexto ctx;
    ctx.temEmpresa = cfg.temEmpresaConfigurada();
    ctx.empresaTeste = cfg.isEmpresaTeste();
    ctx.cnpjDigitos = PrimeiroAcessoService::digitos(cfg.cnpjCpf());
    ctx.tenantId = cfg.obter(QStringLiteral("saas_tenant_id"));
    ctx.empresaPrincipalId = EmpresaPrincipal::id().value_or(QString());
    ctx.filialId = cfg.obter(QStringLiteral("filial_id"));
    ctx.senhaEmergencia = cfg.obter(QStringLiteral("senha_emergencia"));
    ctx.baseUrl = servidor_->baseUrl();
    ctx.terminalPareado = cfg.terminalPareado();
    LoginFlowService fluxo;
    fluxo.setTimeoutMs(5000);
    return fluxo.executar(login, senha, ctx);
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  // The shop signed up at the central with `carla` as its administrator; her id there.
  QString cadastrarNaCentral() {
    CompanyRegistrationService::Pedido pedido;
    pedido.nomeResponsavel = QStringLiteral("Carla");
    pedido.email = QStringLiteral("carla@loja.com.br");
    pedido.login = QStringLiteral("carla");
    pedido.senha = kSenhaCarla;
    pedido.documento = kDigitos;
    pedido.razaoSocial = pedido.nomeFantasia = QStringLiteral("Loja da Carla");
    CompanyRegistrationService::instance().setOpcoes({servidor_->baseUrl(), {}, 5000});
    const CompanyRegistrationResult r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(pedido);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    return r.usuario.value_or(QVariantMap()).value(QStringLiteral("id")).toString();
  }

  TerminalNaCentral a_, b_;
  std::unique_ptr<SyncService> c_;
  QString pre_;
};

TEST_P(TerceiroTerminalDaLojaEngineTest, ATillJoiningByTheFirstAccessEntersAsTheShopsOthersDo) {
  const QString caixa = "caixa9-" + pre_;
  // a: the sign-up at the central, then its local steps under the central's code
  abrir(a_, "a");
  const QString idCarla = cadastrarNaCentral();
  ASSERT_FALSE(idCarla.isEmpty());
  empresaPeloCaminho(a_, QStringLiteral("COD-") + kDigitos);
  PrimeiroAcessoService::AdministradorLocal adm;
  adm.login = QStringLiteral("carla");
  adm.senhaHash = PasswordSecurityService::instance().hashPassword(kSenhaCarla);
  adm.nome = QStringLiteral("Carla");
  adm.id = idCarla;
  adm.email = QStringLiteral("carla@loja.com.br");
  adm.completo = true;
  gravarAdministrador(a_, adm);
  ASSERT_NO_FATAL_FAILURE(registrar(a_, "a"));
  // b: the CNPJ road, the administrator as the central confirmed her
  abrir(b_, "b");
  const PrimeiroAcessoService::Confirmacao conf =
      PrimeiroAcessoService(servidor_->baseUrl()).confirmarAdministrador(kDoc, QStringLiteral("carla"), kSenhaCarla);
  ASSERT_TRUE(conf.confirmado) << conf.mensagem.toStdString();
  empresaPeloCaminho(b_, QStringLiteral("TENANT-") + kDigitos);
  adm.completo = false;
  adm.nome = conf.nome;
  adm.id = conf.id;
  adm.email = conf.email;
  gravarAdministrador(b_, adm);
  ASSERT_NO_FATAL_FAILURE(registrar(b_, "b"));
  // each makes the cashier before they exchange
  ASSERT_NO_THROW(cadastrarPelaTela(a_, caixa, QStringLiteral("Joana"), QStringLiteral("senha-a-123")));
  ASSERT_NO_THROW(cadastrarPelaTela(b_, caixa, QStringLiteral("Pedro"), QStringLiteral("senha-b-456")));
  ASSERT_NO_FATAL_FAILURE(ciclos());

  // the account that stands, as a and b agree on it
  QString quemFica;
  for (TerminalNaCentral* t : {&a_, &b_}) {
    const DbRows r = t->db->rawQuery("SELECT nome FROM usuarios WHERE login = ? AND deletado_em IS NULL", {caixa});
    ASSERT_EQ(r.size(), 1);
    if (quemFica.isEmpty()) quemFica = r.first().value("nome").toString();
    EXPECT_EQ(r.first().value("nome").toString(), quemFica);
  }
  const QString senhaQueFica = quemFica == QLatin1String("Joana") ? "senha-a-123" : "senha-b-456";
  const QString senhaQueSai = quemFica == QLatin1String("Joana") ? "senha-b-456" : "senha-a-123";
  const int listadosEmA =
      a_.db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'usuarios' AND campo = 'login'")
          .value_or(-1);

  ASSERT_NO_FATAL_FAILURE(abrirC());
  ASSERT_NO_FATAL_FAILURE(primeiroAcessoEmC());
  auto db = DatabaseHelper::instance().database();
  // the sync screen's card reads the first load done
  EXPECT_EQ(SyncBootstrapService::instance().obterDiagnosticoBootstrap(db).estadoBootstrap.toStdString(), "Concluído");

  for (const QString& login : {QStringLiteral("carla"), caixa}) {
    SCOPED_TRACE(login.toStdString());
    EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE LOWER(login) = ? AND deletado_em IS NULL", {login})
                  .value_or(-1),
              1);
  }
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NOT NULL AND ativo = 1").value_or(-1),
            0);
  const DbRows carla = db->rawQuery("SELECT id FROM usuarios WHERE login = 'carla' AND deletado_em IS NULL");
  ASSERT_EQ(carla.size(), 1);
  EXPECT_EQ(carla.first().value("id").toString(), idCarla);
  // the clash the others list is listed here too
  EXPECT_EQ(
      db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'usuarios' AND campo = 'login'")
          .value_or(-1),
      listadosEmA);

  // each enters through the login flow, once
  for (const auto& [login, senha] : {std::pair{QStringLiteral("carla"), kSenhaCarla}, std::pair{caixa, senhaQueFica}}) {
    SCOPED_TRACE(login.toStdString());
    const LoginFlowService::Resultado r = entrarEmC(login, senha);
    EXPECT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
    ASSERT_TRUE(r.usuario.has_value());
    EXPECT_EQ(r.usuario->login.toLower(), login.toLower());
  }
  EXPECT_NE(entrarEmC(caixa, senhaQueSai).tipo, LoginFlowService::Tipo::sucesso);
  for (const QString& login : {QStringLiteral("carla"), caixa})
    EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE LOWER(login) = ? AND deletado_em IS NULL", {login})
                  .value_or(-1),
              1);
}

// The load left a retired account of the administrator's login (a twin the tills made one, an
// account the shop deleted): the administrator the central confirmed is written live and active,
// never active on a deleted row, and she enters.
TEST_P(TerceiroTerminalDaLojaEngineTest, TheConfirmedAdministratorOverARetiredAccountOfHerLoginEnters) {
  ASSERT_FALSE(cadastrarNaCentral().isEmpty());
  ASSERT_NO_FATAL_FAILURE(abrirC());
  ASSERT_NO_FATAL_FAILURE(primeiroAcessoEmC([this](Database& db) {
    const auto preparo = preparoDoTeste();
    db.insert("usuarios", {{"id", "USR-" + pre_},
                           {"empresa_id", SyncCampos::empresaDoArquivo(db)},
                           {"nome", "Carla"},
                           {"login", "carla"},
                           {"senha", ""},
                           {"password_hash", PasswordSecurityService::instance().hashPassword("outra-senha-1")},
                           {"cargo", "Administrador"},
                           {"is_admin", 1},
                           {"permissoes_json", "{}"},
                           {"ativo", 0},
                           {"version", 2},
                           {"criado_em", "2026-12-01T08:00:00.000Z"},
                           {"deletado_em", "2026-12-02T08:00:00.000Z"}});
  }));
  auto db = DatabaseHelper::instance().database();
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NOT NULL AND ativo = 1").value_or(-1),
            0);
  EXPECT_EQ(
      db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE login = 'carla' AND deletado_em IS NULL").value_or(-1), 1);
  const LoginFlowService::Resultado r = entrarEmC(QStringLiteral("carla"), kSenhaCarla);
  EXPECT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Motores, TerceiroTerminalDaLojaEngineTest,
                         ::testing::Values(MotorC{"sqlite", DatabaseType::sqlite},
                                           MotorC{"postgresql", DatabaseType::postgresql},
                                           MotorC{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
