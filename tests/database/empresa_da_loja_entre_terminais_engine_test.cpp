// One shop, one company id on each till whatever road brought the company there: the sign-up
// leaves the central's code as the company row's id, "Sincronizar Empresa Existente (CNPJ)" the
// placeholder row beside the tenant, the first load what its file had. The administrator that
// road writes, a cashier made there by the users' screen and the users the others send are all
// under that till's company row, so each users' list holds them, a cashier made at one till
// enters at the other, and a second account of the same login is refused. The first till is on
// the engine under test, the others local files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/empresa/empresa_principal.h"
#include "services/sync_service/sync_aplicacao.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorLoja {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorLoja& m, std::ostream* os) { *os << m.nome; }

// The CNPJ the fixture's terminals synchronise for (terminais_na_central.h).
const QString kCnpj = QStringLiteral("12345678000190");
// The shop's document in the world, with its check digits: the one its company id comes from.
const QString kDocLoja = QStringLiteral("12345678000195");
const QString kIdLoja = QStringLiteral("COD-12345678000195");

class EmpresaDaLojaEntreTerminaisEngineTest : public ::testing::TestWithParam<MotorLoja> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-loja");
    AuditContext::clear();
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    // a: joined by the CNPJ road, on the engine under test
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    // the CNPJ road: the tenant beside the company
    daLojaPeloCaminho(a_, QStringLiteral("TENANT-") + kDocLoja);
    // b: signed up, its company row under the central's code
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    // b: signed up, its company under the central's code
    daLojaPeloCaminho(b_, kIdLoja);
    pre_ = UuidUtil::v4().left(6);
  }
  void TearDown() override {
    EmpresaPrincipal::setLeitor({});
    AuditContext::clear();
    fecharTerminaisNaCentral({&a_, &b_, &c_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // The company's settings as the road writes them (the document, the central's name for the shop),
  // its row rebuilt from them as the settings' hook does, and the step the road ends with.
  static void daLojaPeloCaminho(TerminalNaCentral& t, const QString& inquilino) {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(t.db).set(QStringLiteral("cnpj_cpf"), QStringLiteral("12.345.678/0001-95"));
    EmpresaRepository(t.db).sincronizarDeConfiguracoes(
        QVariantMap{{QStringLiteral("cnpj_cpf"), QStringLiteral("12.345.678/0001-95")},
                    {QStringLiteral("razao_social"), QStringLiteral("Loja da Carla")},
                    {QStringLiteral("uf"), QStringLiteral("SP")},
                    {QStringLiteral("saas_tenant_id"), inquilino}});
    EmpresaDaLoja::levarAoDocumentoNaChegada(*t.db, QStringLiteral("teste"));
  }

  static QString loja(TerminalNaCentral& t) { return SyncCampos::empresaDoArquivo(*t.db); }

  // The users' screen's save at `t`, the user typed as a session still carrying another of the
  // shop's ids would fill it.
  void cadastrarPelaTela(TerminalNaCentral& t, const QString& login, const QString& nome, const QString& senha) {
    const QString daLoja = loja(t);
    EmpresaPrincipal::setLeitor([daLoja] { return std::optional<QString>(daLoja); });
    UsuarioProvider provider(std::make_shared<UsuarioRepository>(t.db, t.fila.get()));
    UsuarioModel u(UuidUtil::v7(), nome, login, QString(), QStringLiteral("Operador"), false);
    u.empresaId = t.sync->tenantId();
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("USER_CREATE")}, QStringLiteral("cadastrar usuários"));
    provider.salvarUsuario(u, senha);
  }

  void ciclos() {
    for (int volta = 0; volta < 2; ++volta)
      for (TerminalNaCentral* t : {&a_, &b_, &c_}) {
        if (!t->db) continue;
        ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
        ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
      }
  }

  static QStringList listados(TerminalNaCentral& t) {
    QStringList logins;
    for (const UsuarioModel& u : UsuarioRepository(t.db).getAll(loja(t))) logins << u.login;
    return logins;
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_, c_;
  QString pre_;
};

TEST_P(EmpresaDaLojaEntreTerminaisEngineTest, EveryRoadKeepsTheShopsUsersUnderOneIdAndEachLoginOnce) {
  // the sign-up keeps the central's code, the CNPJ road takes the same id from the document
  ASSERT_EQ(loja(b_), kIdLoja);
  ASSERT_EQ(loja(a_), loja(b_));
  // the administrator each road writes is in its own till's list
  for (TerminalNaCentral* t : {&a_, &b_}) {
    PrimeiroAcessoService::AdministradorLocal adm;
    adm.login = QStringLiteral("carla");
    adm.senhaHash = PasswordSecurityService::instance().hashPassword(QStringLiteral("Carla-S3nha!"));
    adm.nome = QStringLiteral("Carla");
    adm.completo = t == &b_;  // the sign-up writes the whole record, the CNPJ road the credential
    {
      const EscopoDeOperacao acesso = EscopoDeOperacao::sistema(QStringLiteral("primeiro acesso do teste"));
      t->db->transaction([&](DatabaseTransaction& tx) { PrimeiroAcessoService::gravarAdministradorLocal(tx, adm); });
    }
    EXPECT_TRUE(listados(*t).contains("carla")) << (t == &a_ ? "a: " : "b: ") << listados(*t).join(',').toStdString();
  }

  // a cashier made at a reaches b under b's id: listed there, entering there with a's password
  const QString caixa = "caixa9-" + pre_;
  ASSERT_NO_THROW(cadastrarPelaTela(a_, caixa, QStringLiteral("Joana"), QStringLiteral("senha-a-123")));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  // and c, joining later by the first load, holds it under its own company row as well
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  // the first access wrote the company's settings before its first load
  daLojaPeloCaminho(c_, QStringLiteral("TENANT-") + kDocLoja);
  for (TerminalNaCentral* t : {&a_, &b_, &c_}) {
    SCOPED_TRACE(t == &a_ ? "a" : t == &b_ ? "b" : "c");
    const DbRows r = t->db->rawQuery("SELECT * FROM usuarios WHERE login = ? AND deletado_em IS NULL", {caixa});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("empresa_id").toString(), loja(*t));
    EXPECT_TRUE(listados(*t).contains(caixa)) << listados(*t).join(',').toStdString();
    const std::optional<UsuarioModel> achado =
        UsuarioRepository(t->db).getByLoginNoContextoEmpresa(kCnpj, loja(*t), caixa, t->sync->tenantId());
    ASSERT_TRUE(achado.has_value());
    EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("senha-a-123", achado->passwordHash));
  }

  // the same login made again at b or c is refused there, not kept beside the shop's
  for (TerminalNaCentral* t : {&b_, &c_}) {
    SCOPED_TRACE(t == &b_ ? "b" : "c");
    EXPECT_THROW(cadastrarPelaTela(*t, caixa, QStringLiteral("Pedro"), QStringLiteral("senha-b-456")), AppException);
    EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE login = ? AND deletado_em IS NULL", {caixa})
                  .value_or(-1),
              1);
  }
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (TerminalNaCentral* t : {&a_, &b_, &c_})
    EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE login = ? AND deletado_em IS NULL", {caixa})
                  .value_or(-1),
              1);
  // every synchronised table of every till names the shop by one id
  for (TerminalNaCentral* t : {&a_, &b_, &c_}) {
    SCOPED_TRACE(t == &a_ ? "a" : t == &b_ ? "b" : "c");
    EXPECT_EQ(loja(*t), kIdLoja);
    for (const SyncEntityDefinition& e : SyncRegistry::instance().entidadesSincronizaveis()) {
      if (!t->db->hasTable(e.localTable) ||
          !DatabaseMigrations::_getTableColumns(*t->db, e.localTable).contains(QStringLiteral("empresa_id")))
        continue;
      for (const DbRow& r : t->db->rawQuery(QStringLiteral("SELECT DISTINCT empresa_id FROM %1 WHERE empresa_id IS NOT "
                                                           "NULL AND empresa_id <> ''")
                                                .arg(e.localTable))) {
        const QString id = r.value(QStringLiteral("empresa_id")).toString();
        // the restaurant's tables keep a default of their own, no company's id
        if (id == QLatin1String("empresa_padrao")) continue;
        EXPECT_EQ(id, kIdLoja) << e.localTable.toStdString() << " " << id.toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, EmpresaDaLojaEntreTerminaisEngineTest,
                         ::testing::Values(MotorLoja{"sqlite", DatabaseType::sqlite},
                                           MotorLoja{"postgresql", DatabaseType::postgresql},
                                           MotorLoja{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
