/*
 * Exercises the user and profile repositories on the auth fixture's database: how profiles, scopes
 * and exceptions add up to effective permissions, which writes are refused, and how a login finds
 * its user. Most cases build a model with novo, write it and read it back, since the stored form
 * differs from the given one. The fixture holds an operation scope for its whole life and hides
 * the seeded users, so counts and the last-administrator rule see only the rows a test adds.
 */
#include <gtest/gtest.h>

#include "auth_test_fixture.h"
#include "core/audit/operation_policy_violation.h"
#include "repositories/cargo_repository.h"
#include "repositories/usuario_repository.h"
#include "support/preparo_do_teste.h"

namespace {

// Leaves the id empty, and gives the non-admin role text "Operador" without linking any profile; a
// test that needs one fills roles itself.
UsuarioModel novo(const QString& login, const QString& empresa, bool admin = false) {
  UsuarioModel u({}, "Nome " + login, login, "", admin ? "Administrador" : "Operador", admin);
  u.empresaId = empresa;
  return u;
}

class UsersRepositoryTest : public AuthDbTest {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // preparo_ is a member and so exists before SetUp runs, which puts the update below inside its
  // scope as well.
  void SetUp() override {
    AuthDbTest::SetUp();
    // the seeded users stay out of the way of these cases
    db()->execute("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  }
};

}  // namespace

TEST_F(UsersRepositoryTest, HydratesRolesScopesAndOverridesIntoEffectivePermissions) {
  // Each parameter key has a part: "x" is set only by an active profile and must arrive, "y" only
  // by the inactive one and must not.
  role("role-caixa", "Caixa", {"PDV_VIEW", "SALE_CANCEL", "PDV_SALE_DISCOUNT"}, R"({"max_discount_percent": 7})");
  role("role-extra", "Extra", {"STOCK_VIEW"}, R"({"max_discount_percent": 9, "x": 1})");
  role("role-off", "Inativo", {"USER_MANAGE"}, R"({"y": 2})", 0);
  UsuarioRepository repo;
  UsuarioModel u = novo("  Maria ", "emp-1");
  // Only the ids are given. The codes and parameters checked after the read come from the stored
  // profiles, not from these models.
  u.roles = {CargoModel::fromMap({{"id", "role-caixa"}}), CargoModel::fromMap({{"id", "role-extra"}}),
             CargoModel::fromMap({{"id", "role-off"}})};
  UserScopeModel s;
  s.id = "s1";
  s.scopeType = ScopeType::FILIAL;
  s.scopeValue = "fil-9";
  u.scopes = {s};
  UsuarioPermissaoExcecaoModel deny;
  deny.permissionCode = "SALE_CANCEL";
  deny.effect = OverrideEffect::DENY;
  // No effect is set, so this relies on the default being a grant. REPORT_SALES is in none of the
  // profiles, so only this exception can give it.
  UsuarioPermissaoExcecaoModel grant;
  grant.permissionCode = "REPORT_SALES";
  u.overrides = {deny, grant};
  repo.insert(u);

  // Written as "  Maria " and looked up as "MARIA": both sides are trimmed and lowered to "maria".
  const auto lido = repo.getByLogin("MARIA");
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->login, "maria");
  EXPECT_EQ(lido->roles.size(), 3);  // the inactive profile is listed...
  ASSERT_TRUE(lido->effectivePermissions.has_value());
  // The active profiles give PDV_VIEW, SALE_CANCEL, PDV_SALE_DISCOUNT and STOCK_VIEW; the
  // exceptions then add REPORT_SALES and take SALE_CANCEL away.
  const auto& ef = *lido->effectivePermissions;
  EXPECT_TRUE(ef.can("PDV_VIEW"));
  EXPECT_TRUE(ef.can("STOCK_VIEW"));
  EXPECT_TRUE(ef.can("REPORT_SALES"));
  EXPECT_FALSE(ef.can("SALE_CANCEL"));  // DENY removes a profile's code
  EXPECT_FALSE(ef.can("USER_MANAGE"));  // ...but grants nothing
  EXPECT_FALSE(ef.parameters.contains("y"));
  EXPECT_EQ(ef.parameters.value("x").toInt(), 1);
  EXPECT_EQ(lido->scopes.size(), 1);
  EXPECT_EQ(lido->filialId(), "fil-9");
  EXPECT_EQ(lido->overrides.size(), 2);
  // the creation was audited
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'CADASTRO_USUARIO'"), 1);
}

TEST_F(UsersRepositoryTest, LoginAndEmailAreUniquePerCompany) {
  UsuarioRepository repo;
  UsuarioModel a = novo("joao", "empresa-principal");
  a.email = " Joao@Loja.com ";
  repo.insert(a);
  // an empty company belongs to the default one
  try {
    repo.insert(novo("JOAO ", ""));
    FAIL() << "login repetido aceito";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QString::fromUtf8("Já existe um usuário com o login \"joao\" nesta empresa."));
  }
  UsuarioModel b = novo("outro", "empresa-principal");
  b.email = "joao@loja.com";
  try {
    repo.insert(b);
    FAIL() << "e-mail repetido aceito";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(),
              QString::fromUtf8("Já existe um usuário cadastrado com o e-mail \"joao@loja.com\" nesta empresa."));
  }
  // Both refused inserts left no row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NULL"), 1);

  // another company may use the same login
  EXPECT_NO_THROW(repo.insert(novo("joao", "emp-2")));
  // This lookup crosses companies and returns both "joao" users, so its caller has to choose
  // between them.
  EXPECT_EQ(repo.getCandidatesByLogin("joao").size(), 2);
}

TEST_F(UsersRepositoryTest, LastActiveAdministratorCannotBeDeactivated) {
  role("role-admin", "Administrador", {"USER_MANAGE"});
  UsuarioRepository repo;
  UsuarioModel admin = novo("chefe", "emp-1", true);
  repo.insert(admin);
  UsuarioModel desligado = *repo.getById(admin.id);
  desligado.ativo = false;
  // The name is changed along with the flag, so that the check after the refusal shows that the
  // whole update was dropped and not just the deactivation.
  desligado.nome = "Mudou";
  EXPECT_THROW(repo.update(desligado), OperationPolicyViolationException);
  EXPECT_EQ(repo.getById(admin.id)->nome, "Nome chefe");  // rolled back
  EXPECT_TRUE(repo.getById(admin.id)->ativo);
  // saving it active is fine
  UsuarioModel ativo = *repo.getById(admin.id);
  ativo.nome = "Chefe";
  EXPECT_EQ(repo.update(ativo), 1);

  // an admin through the profile counts: with two, one may go
  UsuarioModel viaPerfil = novo("perfil", "emp-1");
  // The model's own admin flag is false here; only the linked profile makes this user an
  // administrator.
  viaPerfil.roles = {CargoModel::fromMap({{"id", "role-admin"}})};
  repo.insert(viaPerfil);
  UsuarioModel sai = *repo.getById(admin.id);
  sai.ativo = false;
  EXPECT_EQ(repo.update(sai), 1);
  UsuarioModel ultimo = *repo.getById(viaPerfil.id);
  ultimo.ativo = false;
  // The first administrator is inactive by now, so the one through the profile has become the last
  // and is held by the same rule.
  EXPECT_THROW(repo.update(ultimo), OperationPolicyViolationException);
}

TEST_F(UsersRepositoryTest, StoreOfAnotherCompanyIsRefusedAndNothingIsWritten) {
  // The store exists, but under emp-2, while the user below belongs to emp-1: the scope fails on
  // whose store it is.
  db()->insert(
      "filiais",
      {{"id", "f-outra"}, {"empresa_id", "emp-2"}, {"nome", "Outra"}, {"criado_em", "2024-01-01T00:00:00.000Z"}});
  UsuarioRepository repo;
  UsuarioModel u = novo("ana", "emp-1");
  UserScopeModel s;
  s.scopeType = ScopeType::FILIAL;
  s.scopeValue = "f-outra";
  u.scopes = {s};
  EXPECT_THROW(repo.insert(u), OperationPolicyViolationException);
  EXPECT_FALSE(repo.getByLogin("ana").has_value());
}

TEST_F(UsersRepositoryTest, LoginLookUpOnlyReadsAndTellsAUserOfAnotherCompany) {
  UsuarioRepository repo;
  UsuarioModel u = novo("viajante", "emp-velha", true);
  repo.insert(u);
  // Set by SQL, because the repository refuses to deactivate the only administrator of a company.
  db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {u.id});
  // The whole row is kept, so that a change to any column during the lookup would show.
  const auto antes = db()->rawQuery("SELECT * FROM usuarios WHERE id = ?", {u.id});

  bool deOutra = false;
  // The user is in neither company context given here, so the match comes from the login alone,
  // and the flag reports that.
  const auto achado = repo.getByLoginNoContextoEmpresa("12.345.678/0001-90", "emp-nova", " Viajante ", {}, &deOutra);
  ASSERT_TRUE(achado.has_value());
  EXPECT_TRUE(deOutra);
  // returned as stored: its own company, still inactive; the row untouched
  EXPECT_EQ(achado->empresaId, "emp-velha");
  EXPECT_FALSE(achado->ativo);
  EXPECT_EQ(db()->rawQuery("SELECT * FROM usuarios WHERE id = ?", {u.id}), antes);

  // found through the tenant id: in the context
  EXPECT_TRUE(repo.getByLoginNoContextoEmpresa("", "emp-nova", "viajante", "emp-velha", &deOutra).has_value());
  // The flag was true from the lookup before, so the call itself must have set it back; a caller
  // can reuse the variable.
  EXPECT_FALSE(deOutra);
  EXPECT_FALSE(repo.getByLoginNoContextoEmpresa("", "emp-nova", "ninguem", {}, &deOutra).has_value());
  EXPECT_FALSE(deOutra);

  // the move itself, which the login runs once the password is accepted
  UsuarioRepository::moverParaEmpresa(*db(), u.id, "emp-nova");
  EXPECT_EQ(repo.getById(u.id)->empresaId, "emp-nova");
  // The move changes the company and does not switch an inactive user on.
  EXPECT_FALSE(repo.getById(u.id)->ativo);
}

TEST_F(UsersRepositoryTest, ProfilesSaveDuplicateAndCount) {
  CargoRepository cargos;
  // Text that is not JSON does not throw: it leaves the parameters empty, and the refund limit
  // falls back to its default of 100000000 cents, that is 1,000,000.00.
  CargoModel c = CargoModel::fromMap({{"id", "role-x"}, {"nome", " Vendas "}, {"parametros_json", "não é json"}});
  EXPECT_TRUE(c.parametros.isEmpty());
  EXPECT_EQ(c.maxRefundCents(), 100000000);
  cargos.save(c, QSet<QString>{"SALE_VIEW", "PDV_VIEW"});
  EXPECT_EQ(cargos.getPermissionsForRole("role-x").size(), 2);
  // The given set replaces the stored one instead of adding to it, so saving an empty set takes
  // both codes away.
  cargos.save(*cargos.getById("role-x"), QSet<QString>{});
  EXPECT_TRUE(cargos.getPermissionsForRole("role-x").isEmpty());
  // The copy gets a new id with the "role-" prefix and a trimmed name, and is not a system
  // profile.
  const CargoModel copia = cargos.duplicateRole("role-x", " Cópia ");
  EXPECT_TRUE(copia.id.startsWith("role-"));
  EXPECT_EQ(copia.nome, QString::fromUtf8("Cópia"));
  EXPECT_FALSE(copia.isSystem);
  EXPECT_THROW(cargos.duplicateRole("nao-existe", "x"), AppException);
}
