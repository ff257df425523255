/*
 * Checks how the user provider switches and signs out the operator, which company a new user gets
 * and what the password rule refuses, all on the auth fixture's database. Saves go in through the
 * provider and are read back through its list or the repository. A switch answers through a
 * callback, so the tests wait for it before they look at the result. The session manager and the
 * audit context are shared beyond the provider, and are checked beside it to show that the three
 * change together.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "auth_test_fixture.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "services/empresa/empresa_principal.h"
#include "services/session/session_manager_service.h"

TEST_F(AuthDbTest, ProviderSwitchesOperatorOnlyWithTheRightPasswordAndNoBlock) {
  // Marks the existing users as deleted, so the list sizes checked below count only what this test
  // saves.
  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  SessionManagerService::instance().setIntervalos(60000, 60000);
  UsuarioProvider provider;
  EXPECT_FALSE(provider.podeAcessar("pdv"));
  QString aviso;
  // With nobody signed in the check fails and the message shows "Atual" in the place of a user's
  // name. The callback's second argument is the message.
  EXPECT_FALSE(provider.verificarOuAvisar("abrir_gaveta", "abrir a gaveta",
                                          [&aviso](const QString&, const QString& m) { aviso = m; }));
  EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("O usuário \"Atual\" não possui permissão para abrir a gaveta.\n")));

  UsuarioModel ana({}, "Ana", "ana", "", "Caixa", false);
  ana.acoesPermitidas = {"abrir_gaveta"};
  provider.salvarUsuario(ana, QStringLiteral("segredo-ana1"));
  ASSERT_EQ(provider.usuarios().size(), 1);
  // ana was built with an empty id, so the saved record is taken from the list: the switch, the
  // audit check and the block below need its id.
  const UsuarioModel salvo = provider.usuarios().first();
  // "ANA" collides with the stored "ana": letter case does not make a login different.
  EXPECT_THROW(provider.salvarUsuario(UsuarioModel({}, "Outra", "ANA", "", "Caixa", false), QStringLiteral("outra-1")),
               AppException);
  // The loading flag has to drop after a save that threw as well, or it would stay on for good.
  EXPECT_FALSE(provider.carregando());

  // Empty means not answered yet, which a plain bool could not tell from a refusal. It is reset
  // before each later switch, or the wait would pass on the old answer.
  std::optional<bool> r;
  provider.trocarUsuarioLogado(salvo, "errada", [&r](bool ok) { r = ok; });
  QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
  EXPECT_FALSE(*r);
  EXPECT_FALSE(provider.usuarioLogado().has_value());
  EXPECT_FALSE(SessionManagerService::instance().sessaoAtual().has_value());

  r.reset();
  // Spaces around the typed password are dropped before it is checked, so this matches the stored
  // "segredo-ana1".
  provider.trocarUsuarioLogado(salvo, " segredo-ana1 ", [&r](bool ok) { r = ok; });
  QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
  EXPECT_TRUE(*r);
  ASSERT_TRUE(provider.usuarioLogado().has_value());
  EXPECT_TRUE(provider.podeAcao("abrir_gaveta"));
  EXPECT_EQ(AuditContext::current().usuarioId().value_or(""), salvo.id);
  EXPECT_TRUE(SessionManagerService::instance().sessaoAtual().has_value());

  // a block on the user refuses the switch like a wrong password
  const QString agora = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  {
    // blocked by the monitor of another terminal
    const EscopoDeOperacao monitor = EscopoDeOperacao::sistema(QStringLiteral("monitor do teste"));
    db()->insert("access_blocks", {{"id", "b"},
                                   {"empresa_id", "empresa-principal"},
                                   {"usuario_id", salvo.id},
                                   {"scope", "USER"},
                                   {"reason", "x"},
                                   {"starts_at", agora},
                                   {"enabled", 1},
                                   {"created_by", "ADMIN"},
                                   {"created_at", agora},
                                   {"updated_at", agora}});
  }
  r.reset();
  // The password is the right one here, so only the block can explain the refusal.
  provider.trocarUsuarioLogado(salvo, "segredo-ana1", [&r](bool ok) { r = ok; });
  QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
  EXPECT_FALSE(*r);
  // A refused switch leaves the operator who was already signed in where they were.
  EXPECT_TRUE(provider.usuarioLogado().has_value());

  provider.logout();
  EXPECT_FALSE(provider.usuarioLogado().has_value());
  EXPECT_FALSE(SessionManagerService::instance().sessaoAtual().has_value());
  EXPECT_FALSE(AuditContext::current().usuarioId().has_value());
}

TEST_F(AuthDbTest, ProviderTakesTheMainCompanyBeforeThePlaceholder) {
  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  // An empty principal means no reader is set, and the new user then falls to "empresa-principal".
  struct Caso {
    std::optional<QString> principal;
    const char* esperada;
  } casos[] = {{std::nullopt, "empresa-principal"}, {QStringLiteral("emp-matriz"), "emp-matriz"}};
  int n = 0;
  for (const Caso& c : casos) {
    if (c.principal) {
      // The lambda keeps its own copy of the id, so it does not depend on the loop variable.
      EmpresaPrincipal::setLeitor([p = *c.principal] { return std::optional<QString>(p); });
    } else {
      EmpresaPrincipal::setLeitor({});
    }
    UsuarioProvider provider;
    const QString login = QStringLiteral("novo%1").arg(++n);
    provider.salvarUsuario(UsuarioModel({}, "Novo", login, "", "Caixa", false), QStringLiteral("novo-123"));
    EXPECT_EQ(UsuarioRepository().getByLogin(login)->empresaId, c.esperada);

    UsuarioProvider outro;
    outro.carregarUsuarios();
    // In the second round novo1 is still stored under "empresa-principal", yet the list holds one
    // user: it shows the current main company's users only.
    ASSERT_EQ(outro.usuarios().size(), 1) << c.esperada;
    EXPECT_EQ(outro.usuarios().first().login, login);
  }
  // The reader is static and outlives this test, so it is cleared for the ones that run after it.
  EmpresaPrincipal::setLeitor({});
}

// The password rule holds at the holder every screen saves through: a password outside it
// is refused with the reason and nothing is written; a save without one keeps the stored
// hash, and a hash put in the record by the caller never reaches the row.
TEST_F(AuthDbTest, ProviderEnforcesThePasswordRuleAndStoresOnlyWhatItHashed) {
  UsuarioProvider provider;
  const auto& pss = PasswordSecurityService::instance();
  // " ab12 " is six characters as typed but four once trimmed, and is refused as too short: the
  // length is measured after the trim.
  struct Caso {
    const char* senha;
    const char* motivo;
  } ruins[] = {{"1", "A nova senha deve ter no mínimo 6 caracteres."},
               {" ab12 ", "A nova senha deve ter no mínimo 6 caracteres."},
               {"abcdef", "A senha deve conter letras e números."},
               {"123456", "A senha deve conter letras e números."}};
  for (const Caso& c : ruins) {
    try {
      provider.salvarUsuario(UsuarioModel({}, "Curta", "curta", "", "Caixa", false), QString::fromUtf8(c.senha));
      ADD_FAILURE() << "aceita: " << c.senha;
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.motivo)) << c.senha;
    }
  }
  EXPECT_FALSE(UsuarioRepository().getByLogin("curta"));
  // A new user has no stored hash to keep, so leaving the password out is an error here, unlike in
  // the edit below.
  EXPECT_THROW(provider.salvarUsuario(UsuarioModel({}, "Sem Senha", "semsenha", "", "Caixa", false)), AppException);
  EXPECT_FALSE(UsuarioRepository().getByLogin("semsenha"));
  EXPECT_FALSE(provider.carregando());

  UsuarioModel bia({}, "Bia", "bia", "", "Caixa", false);
  bia.passwordHash = pss.hashPassword("1");  // a caller's own hash is not a password
  provider.salvarUsuario(bia, QStringLiteral(" bia-123 "));
  const auto salva = UsuarioRepository().getByLogin("bia");
  ASSERT_TRUE(salva);
  EXPECT_TRUE(pss.verifyPassword("bia-123", salva->passwordHash));
  EXPECT_FALSE(pss.verifyPassword("1", salva->passwordHash));

  // an edit: a bad password changes nothing, none keeps the stored one
  UsuarioModel editada = *salva;
  editada.nome = QStringLiteral("Bia Souza");
  EXPECT_THROW(provider.salvarUsuario(editada, QStringLiteral("1")), AppException);
  // The name is unchanged too: the password is judged before any part of the edit is written.
  EXPECT_EQ(UsuarioRepository().getByLogin("bia")->nome, QStringLiteral("Bia"));
  // The edited record now carries the hash of "1". Saved without a password, the stored hash must
  // win over it while the new name goes through.
  editada.passwordHash = pss.hashPassword("1");
  provider.salvarUsuario(editada);
  const auto lida = UsuarioRepository().getByLogin("bia");
  EXPECT_EQ(lida->nome, QStringLiteral("Bia Souza"));
  EXPECT_TRUE(pss.verifyPassword("bia-123", lida->passwordHash));
}
