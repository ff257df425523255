/*
 * Checks who may do what, from the user record up to a supervisor's release. The first tests work
 * on users built in memory: the record's own reading rules, then the general permission check,
 * then the point-of-sale decisions on discounts and cancellation. The supervisor tests run on the
 * test database, where the fixture stores one supervisor and sends each request through a single
 * helper. Their results are read back from the supervisor_authorizations and audit_logs tables, so
 * a test proves both the answer given and what was written.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "auth_test_fixture.h"
#include "core/security/password_security_service.h"
#include "models/usuario_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/pdv_autorizacao_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Gives a user who is not an administrator and has no override or legacy action, so a decision
// depends only on the codes and limits passed in, or on what the test adds afterwards.
UsuarioModel usuario(const QSet<QString>& codes = {}, const QVariantMap& params = {}) {
  UsuarioModel u({}, "Op", "op", "", "Operador", false);
  u.effectivePermissions = PermissoesEfetivasModel::compute(codes, {}, {}, params);
  return u;
}

// The code may be the effective one or its legacy name, as the cases below use both. An empty
// reason matters: the refusal then names the code instead.
UsuarioPermissaoExcecaoModel excecao(const QString& code, OverrideEffect e, const QString& motivo = {}) {
  UsuarioPermissaoExcecaoModel x;
  x.permissionCode = code;
  x.effect = e;
  x.motivo = motivo;
  return x;
}

}  // namespace

TEST(AuthUserRecord, ReadingRulesAndRightsTests) {
  // malformed permission JSON reads as empty
  const UsuarioModel mal = UsuarioModel::fromMap({{"nome", "x"}, {"permissoes_json", "{nao json"}});
  // Broken JSON must not make the record unreadable. The modules stay empty, and the other fields
  // take their defaults: active, not an administrator, not limited to the point of sale.
  EXPECT_TRUE(mal.modulosPermitidos.isEmpty());
  EXPECT_FALSE(mal.somentePdv);
  EXPECT_TRUE(mal.ativo);
  EXPECT_FALSE(mal.isAdmin);
  // The map brings no id, so one is generated; 36 characters is a UUID with hyphens and without
  // braces.
  EXPECT_EQ(mal.id.size(), 36);

  UsuarioModel pdv = UsuarioModel::fromMap(
      {{"id", "u"}, {"is_admin", 1}, {"permissoes_json", R"({"modulos":["*"],"somente_pdv":"1"})"}});
  EXPECT_TRUE(pdv.somentePdv);
  EXPECT_FALSE(pdv.temPermissaoModulo("estoque"));  // POS-only admin: no back office
  // Being limited to the point of sale closes modules, not actions: the administrator flag still
  // grants the action.
  EXPECT_TRUE(pdv.temPermissaoAcao("USER_MANAGE"));
  const UsuarioModel coluna =
      UsuarioModel::fromMap({{"somente_pdv", 0}, {"permissoes_json", R"({"somente_pdv":"1"})"}});
  // When both the column and the JSON state the flag, the column wins: 0 there beats "1" in the
  // JSON.
  EXPECT_FALSE(coluna.somentePdv);

  // With no profile and no administrator flag, the job title alone opens modules. "Gerente"
  // reaches the stock but not the users, while "Administrador" reaches both.
  UsuarioModel gerente = UsuarioModel::fromMap({{"cargo", "Gerente"}});
  EXPECT_TRUE(gerente.temPermissaoModulo("estoque"));
  EXPECT_FALSE(gerente.temPermissaoModulo("usuarios"));
  gerente.cargo = "Administrador";
  EXPECT_TRUE(gerente.temPermissaoModulo("usuarios"));

  // a DENY drops the code, so the legacy list decides
  UsuarioModel negado = usuario();
  negado.effectivePermissions = PermissoesEfetivasModel::compute({"SALE_CANCEL"}, {}, {"SALE_CANCEL"}, {});
  EXPECT_FALSE(negado.temPermissaoAcao("cancelar_venda"));
  // A denied code is merely absent from the computed set, so the legacy list can still allow the
  // action. A DENY kept in the overrides is stronger: in the next test it stops even an
  // administrator.
  negado.acoesPermitidas = {"cancelar_venda"};
  EXPECT_TRUE(negado.temPermissaoAcao("cancelar_venda"));

  // The address is trimmed and put in lower case by the time it is written out, and one made only
  // of blanks is written as null.
  const UsuarioModel email = UsuarioModel::fromMap({{"email", "  A@B.Com "}});
  EXPECT_EQ(email.toMap().value("email").toString(), "a@b.com");
  EXPECT_TRUE(UsuarioModel::fromMap({{"email", "   "}}).toMap().value("email").isNull());
  // When a new photo and the request to clear it come together, clearing wins.
  EXPECT_TRUE(email.copyWith({.fotoPath = QString("x.jpg"), .limparFoto = true}).fotoPath.isEmpty());
  // The company column is null here, so the company is taken from the scope of type EMPRESA.
  const UsuarioModel scope = UsuarioModel::fromMap(
      {{"empresa_id", QVariant()}}, {},
      {UserScopeModel::fromMap({{"scope_type", "EMPRESA"}, {"scope_value", "emp-x"}, {"permitido", 1}})});
  EXPECT_EQ(scope.empresaId, "emp-x");
}

// Several cases give one user two conditions that would decide differently, and the expected
// message shows which came first: inactive before locked, locked before administrator, DENY before
// administrator. After those, a GRANT, the administrator flag, a profile code or the legacy list
// is each enough alone.
TEST(AuthPermissionCheck, FixedOrderOfChecks) {
  auto& svc = AutorizacaoService::instance();
  const QString inativa = QString::fromUtf8("Sua conta de usuário está inativa. Contate o administrador.");
  const QString bloqueada =
      QString::fromUtf8("Conta temporariamente bloqueada. Aguarde alguns minutos antes de tentar novamente.");
  struct Case {
    const char* name;
    std::function<UsuarioModel()> user;
    QString code;
    bool allowed;
    QString message;
  };
  const QList<Case> cases{
      {"inactive beats locked",
       [] {
         UsuarioModel u = usuario({"SALE_CANCEL"});
         u.ativo = false;
         u.bloqueadoAte = QDateTime::currentDateTime().addSecs(600);
         return u;
       },
       "SALE_CANCEL", false, inativa},
      {"locked admin",
       [] {
         UsuarioModel u = usuario();
         u.isAdmin = true;
         u.bloqueadoAte = QDateTime::currentDateTime().addSecs(600);
         return u;
       },
       "SALE_CANCEL", false, bloqueada},
      {"deny beats admin",
       [] {
         UsuarioModel u = usuario();
         u.isAdmin = true;
         // The override is stored under SALE_CANCEL while the action is asked for by its legacy
         // name, so both must resolve to the same code for the DENY to be found.
         u.overrides = {excecao("SALE_CANCEL", OverrideEffect::DENY, "fraude")};
         return u;
       },
       "cancelar_venda", false,
       QString::fromUtf8("Você possui uma restrição específica que impede executar esta ação (fraude).")},
      {"deny without reason names the code",
       [] {
         UsuarioModel u = usuario({"SALE_CANCEL"});
         // The reverse of the case above: the override carries the legacy name, yet the message
         // shows the effective code.
         u.overrides = {excecao("cancelar_venda", OverrideEffect::DENY)};
         return u;
       },
       "cancelar_venda", false,
       QString::fromUtf8("Você possui uma restrição específica que impede executar esta ação (SALE_CANCEL).")},
      {"grant without any profile",
       [] {
         UsuarioModel u = usuario();
         u.overrides = {excecao("SALE_CANCEL", OverrideEffect::GRANT)};
         return u;
       },
       "cancelar_venda", true, QString::fromUtf8("Operação permitida.")},
      {"admin",
       [] {
         // The user holds no code at all, so the flag alone lets the action through.
         UsuarioModel u = usuario();
         u.isAdmin = true;
         return u;
       },
       "ANY_CODE", true, QString::fromUtf8("Operação permitida.")},
      {"profile code", [] { return usuario({"SALE_CANCEL"}); }, "cancelar_venda", true,
       QString::fromUtf8("Operação permitida.")},
      {"legacy list",
       [] {
         UsuarioModel u = usuario();
         // The legacy list may also hold the effective code and still match a request made by the
         // legacy name.
         u.acoesPermitidas = {"SALE_CANCEL"};
         return u;
       },
       "cancelar_venda", true, QString::fromUtf8("Operação permitida.")},
      {"refusal names the effective code", [] { return usuario(); }, "cancelar_venda", false,
       QString::fromUtf8(
           "Você não possui a permissão \"Cancelar Venda Concluída\" (SALE_CANCEL) para realizar esta operação.")},
      {"unknown code refused by name", [] { return usuario({"SALE_CANCEL"}); }, "NAO_EXISTE", false,
       QString::fromUtf8("Você não possui a permissão \"NAO_EXISTE\" para realizar esta operação.")},
  };
  for (const Case& c : cases) {
    const auto d = svc.can(std::nullopt, c.code, c.user());
    EXPECT_EQ(d.allowed, c.allowed) << c.name;
    EXPECT_EQ(d.message, c.message) << c.name;
  }
  // A granted decision carries the profile's limits with it, so the caller can apply them without
  // reading the profile again.
  const auto comParams = svc.can(std::nullopt, "PDV_VIEW", usuario({"PDV_VIEW"}, {{"max_discount_percent", 7}}));
  EXPECT_EQ(comParams.parameters.value("max_discount_percent").toInt(), 7);
}

// The limit is the sale's own percentage if set, then the general one, then the user's tolerance,
// then 5; the company's ceiling can only lower it. With 10 for the sale and a ceiling of 8, a
// request for 9 is refused at limit 8, while a ceiling of 30 leaves the limit at 10.
TEST(AuthPdvDecisions, DiscountLimitsAndCancellation) {
  auto& pdv = PdvAutorizacaoService::instance();
  struct Case {
    const char* name;
    QVariantMap params;
    double tolerancia;
    double pedido;
    bool allowed;
    double limite;
  };
  const QList<Case> cases{
      {"sale limit before general", {{"max_sale_discount_percent", 10}, {"max_discount_percent", 20}}, 0, 10, true, 10},
      {"ceiling does not raise",
       {{"max_sale_discount_percent", 10}, {"company_max_discount_percent", 30}},
       0,
       11,
       false,
       10},
      {"ceiling lowers", {{"max_sale_discount_percent", 10}, {"company_max_discount_percent", 8}}, 0, 9, false, 8},
      {"default 5", {}, 0, 5, true, 5},
      {"own tolerance", {}, 12, 12, true, 12},
      {"rounding inside", {}, 0, 5.0005, true, 5},
      {"rounding outside", {}, 0, 5.002, false, 5},
  };
  for (const Case& c : cases) {
    UsuarioModel u = usuario({"PDV_SALE_DISCOUNT"}, c.params);
    // Zero means no tolerance of their own, not a limit of zero: the case with nothing set still
    // gets the default of 5.
    u.percentualToleranciaLimite = c.tolerancia;
    const auto d = pdv.evaluateDiscount(u, c.pedido, 0);
    EXPECT_EQ(d.allowed, c.allowed) << c.name;
    // These users hold the discount code, so a refusal here concerns only the amount, and a
    // supervisor may release it.
    EXPECT_EQ(d.requiresSupervisor, !c.allowed) << c.name;
    ASSERT_TRUE(d.currentLimit.has_value()) << c.name;
    EXPECT_DOUBLE_EQ(*d.currentLimit, c.limite) << c.name;
  }
  // Of the two percentages passed, 2 fits the default limit of 5 and 7.25 does not, so the text
  // quotes the second, rounded to one decimal with a comma.
  const auto msg = pdv.evaluateDiscount(usuario({"PDV_SALE_DISCOUNT"}), 2, 7.25);
  EXPECT_EQ(msg.message, QString::fromUtf8("Seu limite de desconto é de 5,0%.\nPara aplicar 7,3%, solicite "
                                           "autorização do Supervisor."));
  UsuarioModel admin = usuario();
  admin.isAdmin = true;
  // An administrator's limit is 100 with no parameter set; the default of 5 does not apply.
  EXPECT_DOUBLE_EQ(*pdv.evaluateDiscount(admin, 90, 0).currentLimit, 100);
  // Lacking the discount code is different from passing the limit: the refusal does not offer a
  // supervisor's release, even for 1%.
  const auto semCodigo = pdv.evaluateDiscount(usuario(), 1, 0);
  EXPECT_FALSE(semCodigo.allowed);
  EXPECT_FALSE(semCodigo.requiresSupervisor);

  // The same right gives two answers: with the first flag set, the cancellation needs a supervisor
  // although the user holds the code; without it, the code is enough.
  const auto cartao = pdv.evaluateCancelCurrentSale(true, false, usuario({"PDV_SALE_CANCEL_CURRENT"}));
  EXPECT_FALSE(cartao.allowed);
  EXPECT_TRUE(cartao.requiresSupervisor);
  EXPECT_TRUE(pdv.evaluateCancelCurrentSale(false, false, usuario({"PDV_SALE_CANCEL_CURRENT"})).allowed);
  EXPECT_FALSE(pdv.evaluateRemoveItem(usuario()).allowed);
  EXPECT_TRUE(pdv.evaluateRemoveItem(usuario({"PDV_REMOVE_ITEM"})).allowed);
}

namespace {

// Stores one supervisor with two rights and a discount limit of 15%, and keeps a requester in
// memory who holds no right. A success in these tests therefore rests on the supervisor's
// credentials, never on the requester.
class SupervisorTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    {
      const auto preparo = preparoDoTeste();
      // Marks the users already in the database as deleted, so that the ones a test inserts are
      // the only ones left undeleted.
      db()->execute("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
    }
    role("role-supervisor", "Supervisor", {"PDV_SALE_DISCOUNT", "PDV_REMOVE_ITEM"},
         R"({"max_sale_discount_percent": 15})");
    UsuarioModel sup({}, "Sup", "sup", "", "Supervisor", false);
    sup.empresaId = "emp-1";
    // the older unsalted form: accepted once, then upgraded
    sup.passwordHash = QString::fromLatin1(QCryptographicHash::hash("s3nha-forte", QCryptographicHash::Sha256).toHex());
    // The profile is named by its id alone, so it has to be created before the supervisor is
    // inserted.
    sup.roles = {CargoModel::fromMap({{"id", "role-supervisor"}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository().insert(sup);
    }
    supId = sup.id;
    operador = usuario();
    operador.nome = "Operador";
    operador.empresaId = "emp-1";  // supervisors are looked up in the requester's company
  }
  // The limit's key goes along only when there is a value. Without one, the request asks just for
  // the right, and no ceiling is compared.
  SupervisorAuthorizationResult pedir(const QString& login, const QString& senha, const QString& code,
                                      std::optional<double> valor = std::nullopt) {
    AutorizacaoSupervisorService::Pedido p;
    p.operacao = "Desconto";
    p.permissaoCodigo = code;
    p.supervisorLogin = login;
    p.senha = senha;
    p.valorSolicitado = valor;
    if (valor) p.parametroChave = "max_sale_discount_percent";
    return AutorizacaoSupervisorService::instance().autorizar(p, operador);
  }
  qint64 eventos(const QString& e) { return count("SELECT COUNT(*) FROM audit_logs WHERE evento = ?", {e}); }
  QString supId;
  UsuarioModel operador;
};

}  // namespace

TEST_F(SupervisorTest, GrantIsStoredWithExpiryAuditedAndUpgradesTheWeakHash) {
  // The login matches despite the blanks and the capitals. The value exceeds the limit of 15 by
  // 0.0005, which falls within the same rounding slack as the discount cases above.
  const auto r = pedir("  SUP ", "s3nha-forte", "PDV_SALE_DISCOUNT", 15.0005);
  ASSERT_TRUE(r.success) << r.message.toStdString();
  const DbRows rows = db()->rawQuery("SELECT * FROM supervisor_authorizations");
  ASSERT_EQ(rows.size(), 1);
  const QDateTime criado = QDateTime::fromString(rows.first().value("criado_em").toString(), Qt::ISODateWithMs);
  const QDateTime expira = QDateTime::fromString(rows.first().value("expira_em").toString(), Qt::ISODateWithMs);
  // A release lasts five minutes from its creation; both moments come from the same row, so the
  // machine's clock does not affect the check.
  EXPECT_EQ(criado.secsTo(expira), 300);
  EXPECT_EQ(rows.first().value("motivo").toString(), QString::fromUtf8("Autorização concedida no balcão"));
  // Granting does not spend the release: it is stored unconsumed.
  EXPECT_EQ(rows.first().value("consumida").toInt(), 0);
  EXPECT_EQ(eventos("SUPERVISOR_AUTHORIZATION"), 1);
  const QString novo = db()->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {supId})
                           .first()
                           .value("password_hash")
                           .toString();
  EXPECT_TRUE(novo.startsWith("$argon2id$"));
  EXPECT_FALSE(PasswordSecurityService::instance().needsRehash(novo));
  // and the upgraded form still opens
  EXPECT_TRUE(pedir("sup", "s3nha-forte", "PDV_REMOVE_ITEM").success);
}

// All five refusals run against the same database, so the event counts add up from one step to the
// next.
TEST_F(SupervisorTest, RefusalsWithTheirTextsAndAuditEvents) {
  // a wrong password and an unknown login read alike, and count as the login's failures
  auto r = pedir("sup", "errada", "PDV_REMOVE_ITEM");
  EXPECT_EQ(r.message, QString::fromUtf8("Usuário ou senha incorretos."));
  EXPECT_EQ(eventos("USER_LOGIN_FAILED"), 1);

  r = pedir("ninguem", "x", "PDV_REMOVE_ITEM");
  EXPECT_EQ(r.message, QString::fromUtf8("Usuário ou senha incorretos."));
  // The unknown login raises the count from 1 to 2, so it leaves a trace just as a wrong password
  // does.
  EXPECT_EQ(eventos("USER_LOGIN_FAILED"), 2);

  // A universal password gets its own message and its own audit event, not the text for wrong
  // credentials.
  r = pedir("sup", "1234", "PDV_REMOVE_ITEM");
  EXPECT_EQ(r.message, QString::fromUtf8(
                           "Senhas mestras universais não são aceitas. Utilize as credenciais reais do Supervisor."));
  EXPECT_EQ(eventos("SUPERVISOR_AUTH_MASTER_PWD_BLOCKED"), 1);

  // The password is right this time; the refusal comes from the supervisor's profile, which holds
  // only the discount and the item removal.
  r = pedir("sup", "s3nha-forte", "USER_MANAGE");
  EXPECT_EQ(r.message, QString::fromUtf8("O usuário informado (Sup) não possui a permissão necessária (USER_MANAGE)."));

  r = pedir("sup", "s3nha-forte", "PDV_SALE_DISCOUNT", 20);
  EXPECT_EQ(r.message, QString::fromUtf8("O limite do supervisor (15,0%) é insuficiente para autorizar o valor "
                                         "solicitado (20,0%)."));
  EXPECT_EQ(eventos("SUPERVISOR_AUTH_INSUFFICIENT_LIMIT"), 1);
  // None of the refusals above may leave a release behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM supervisor_authorizations"), 0);
}

TEST_F(SupervisorTest, GrantAndItsAuditRowAreWrittenTogetherOrNotAtAll) {
  // the audit row cannot be written: no grant either, and the failure reaches the dialog
  {
    const auto preparo = preparoDoTeste();
    // The trigger makes the insert fail as a storage error would. Its WHEN clause limits it to the
    // release's own event, so other audit rows can still be written.
    db()->execute(
        "CREATE TRIGGER sem_auditoria BEFORE INSERT ON audit_logs WHEN NEW.evento = 'SUPERVISOR_AUTHORIZATION' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  }
  EXPECT_ANY_THROW(pedir("sup", "s3nha-forte", "PDV_REMOVE_ITEM"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM supervisor_authorizations"), 0);
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TRIGGER sem_auditoria");
  }

  // the grant cannot be written: no audit row claims it
  {
    const auto preparo = preparoDoTeste();
    // Now the other half fails. Testing both directions shows that neither row survives alone,
    // whichever of the two is written first.
    db()->execute(
        "CREATE TRIGGER sem_concessao BEFORE INSERT ON supervisor_authorizations "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  }
  EXPECT_ANY_THROW(pedir("sup", "s3nha-forte", "PDV_REMOVE_ITEM"));
  EXPECT_EQ(eventos("SUPERVISOR_AUTHORIZATION"), 0);
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TRIGGER sem_concessao");
  }

  EXPECT_TRUE(pedir("sup", "s3nha-forte", "PDV_REMOVE_ITEM").success);
  // Exactly one row of each kind: the two failed attempts left nothing that a later success would
  // bring to light.
  EXPECT_EQ(count("SELECT COUNT(*) FROM supervisor_authorizations"), 1);
  EXPECT_EQ(eventos("SUPERVISOR_AUTHORIZATION"), 1);
}

// The emergency password differs from the administrator's own, so the first refusal and the later
// success differ only by the stored setting. That setting holds a hash, not the password itself,
// and the right to remove the item comes from the administrator flag, as no profile is given.
TEST_F(SupervisorTest, AdminLoginWithEmergencyPasswordOnlyWhenSet) {
  UsuarioModel admin({}, "Admin", "admin", "", "Administrador", true);
  admin.passwordHash = PasswordSecurityService::instance().hashPassword("propria");
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository().insert(admin);
  }
  EXPECT_FALSE(pedir("admin", "emergencia", "PDV_REMOVE_ITEM").success);
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set("senha_emergencia", PasswordSecurityService::instance().hashPassword("emergencia"));
  }
  EXPECT_TRUE(pedir("admin", "emergencia", "PDV_REMOVE_ITEM").success);
  // a master password with the login admin goes through the normal check
  EXPECT_EQ(pedir("admin", "1234", "PDV_REMOVE_ITEM").message, QString::fromUtf8("Usuário ou senha incorretos."));
}
