/*
 * Drives the supervisor dialog through its widgets and compares what it shows, what it answers and
 * what reaches the database. A test opens it with abrir, types with preencher and submits, then
 * reads the answer holder, the dialog's error text and the stored rows. The dialog frees itself
 * once it is finished, so it is followed through a QPointer while the answer lives in a shared
 * holder. SetUp creates the users but logs nobody in: a test that needs a requester selects the
 * operator itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocumentFragment>

#include "core/auth_test_fixture.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/password_security_service.h"
#include "models/usuario_model.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "services/session/session_manager_service.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

// The counter's supervisor dialog against the real authorisation service on a real file:
// a supervisor with a 15 % discount limit, an operator logged in on the users holder.
class SupervisorAuthDialogTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    SessionManagerService::instance().setIntervalos(60000, 60000);
    // Held in a named object so that it lasts until SetUp returns; an unnamed result would be
    // destroyed before the writes below.
    const auto preparo = preparoDoTeste();
    // Marks the users already in the file as deleted, leaving the two inserted below as the live
    // ones.
    db()->execute("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
    // The limit decides the discount tests: a request for 12.5 fits within 15 and is granted, one
    // for 20.0 exceeds it and is refused.
    role("role-supervisor", "Supervisor", {"PDV_SALE_DISCOUNT", "PDV_REMOVE_ITEM"},
         R"({"max_sale_discount_percent": 15})");
    UsuarioModel sup({}, "Sandra Lima", "sandra", "", "Supervisor", false);
    sup.passwordHash = PasswordSecurityService::instance().hashPassword("cofre-42");
    sup.roles = {CargoModel::fromMap({{"id", "role-supervisor"}})};
    UsuarioRepository().insert(sup);
    supervisorId = sup.id;
    UsuarioModel op({}, "Otavio Rocha", "otavio", "", "Caixa", false);
    op.passwordHash = PasswordSecurityService::instance().hashPassword("caixa-1");
    UsuarioRepository().insert(op);
    operador = op;
    host.resize(900, 700);
    // Shown because a child widget counts as visible only when its parent is, and the tests check
    // isVisible().
    host.show();
  }
  void TearDown() override {
    usuarios.logout();
    AuthDbTest::TearDown();
  }

  struct Aberto {
    QPointer<SupervisorAuthDialog> dialog;
    // Three states: outer empty means the callback has not run, outer set with inner empty means
    // the dialog closed without a grant, both set means a grant was given.
    std::shared_ptr<std::optional<std::optional<AutorizacaoSupervisorModel>>> resposta;  // outer: answered
  };
  Aberto abrir(const QString& titulo, const QString& codigo, const SupervisorAuthDialog::Opcoes& o = {}) {
    auto resposta = std::make_shared<std::optional<std::optional<AutorizacaoSupervisorModel>>>();
    // The callback holds its own reference to the answer, so it can still write there after the
    // caller's Aberto is gone.
    auto* d = SupervisorAuthDialog::prompt(&host, &usuarios, titulo, codigo, o,
                                           [resposta](std::optional<AutorizacaoSupervisorModel> a) { *resposta = a; });
    return {d, resposta};
  }
  // Finds a field by its object name. The callers use the result unchecked, so the names here have
  // to match those the dialog sets.
  static AppTextField* campo(QWidget* d, const char* nome) { return d->findChild<AppTextField*>(nome); }
  static AppButton* botao(QWidget* d, const char* nome) { return d->findChild<AppButton*>(nome); }
  // Joins the labels inside the button that are not hidden, which gives the caption of its current
  // state. isVisibleTo asks about the button only, so the state of the window around it does not
  // matter.
  static QString textoVisivel(AppButton* b) {
    QStringList partes;
    for (QLabel* l : b->findChildren<QLabel*>())
      if (l->isVisibleTo(b) && l->text().size() > 1) partes << l->text();  // an icon glyph is one character
    return partes.join(' ');
  }
  // Overwrites the three fields; leaving out the reason clears one typed earlier.
  static void preencher(QWidget* d, const QString& login, const QString& senha, const QString& motivo = {}) {
    campo(d, "supAuthLogin")->setText(login);
    campo(d, "supAuthSenha")->setText(senha);
    campo(d, "supAuthMotivo")->setText(motivo);
  }
  // Presses "Autorizar Ação" and waits until the check has come back.
  void autorizarEEsperar(QPointer<SupervisorAuthDialog> d) {  // an accepted grant closes and frees it
    QTest::qWait(AppButton::kGuardMs + 50);                   // the button swallows a second press within its guard
    QTest::mouseClick(botao(d, "supAuthAutorizar"), Qt::LeftButton);
    // The null test comes first because a grant deletes the dialog, and the QPointer is then the
    // only thing left to ask.
    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->validando(), 15000);
  }
  qint64 gravadas() { return count("SELECT COUNT(*) FROM supervisor_authorizations"); }

  QWidget host;
  UsuarioProvider usuarios;
  UsuarioModel operador;
  QString supervisorId;
};

TEST_F(SupervisorAuthDialogTest, ShowsTheRequestAndIgnoresAClickOutside) {
  AppliedTheme tema;
  // The options are, in order, the limit parameter, the target and the requested value; this
  // request has a target only.
  auto aberto = abrir(QStringLiteral("Remover Item do Carrinho"), QStringLiteral("PDV_REMOVE_ITEM"),
                      {{}, QStringLiteral("Item 3 - Refrigerante 2L <gelado>"), std::nullopt});
  // named, not bound: the lambdas below refer to them
  auto& d = aberto.dialog;
  auto& resposta = aberto.resposta;
  ASSERT_TRUE(d && d->isVisible());
  EXPECT_LE(d->card()->width(), 460);
  // Reads the label as rich text and turns it back into plain text. "<gelado>" survives only if
  // the dialog escaped it, since raw it would be taken for a tag and vanish. A missing label gives
  // an empty string, so the comparison fails instead of crashing.
  const auto texto = [&](const char* nome) {
    auto* l = d->findChild<QLabel*>(nome);
    return l ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : QString();
  };
  EXPECT_EQ(texto("supAuthOperacao"), QStringLiteral("Operação: Remover Item do Carrinho"));
  EXPECT_EQ(texto("supAuthAlvo"), QStringLiteral("Alvo: Item 3 - Refrigerante 2L <gelado>"));
  EXPECT_EQ(texto("supAuthPermissao"), QStringLiteral("Permissão Exigida: PDV_REMOVE_ITEM"));
  EXPECT_EQ(d->findChild<QWidget*>("supAuthFechar")->toolTip(), QStringLiteral("Fechar"));
  EXPECT_EQ(campo(d, "supAuthSenha")->input()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d->focusWidget(), campo(d, "supAuthLogin")->input());

  // the barrier around the card does not close it
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(d->width() - 5, d->height() - 5));
  QTest::qWait(50);
  EXPECT_TRUE(d && d->isVisible());
  EXPECT_FALSE(resposta->has_value());

  QTest::qWait(100);
  // The picture is for looking at: only the saving is checked, not its content.
  EXPECT_TRUE(d->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("supervisor_auth_idle.png")));
  d->reject();

  // without a target there is no "Alvo" line
  auto sem = abrir(QStringLiteral("Cancelar Venda em Aberto"), QStringLiteral("PDV_SALE_CANCEL_CURRENT"));
  EXPECT_EQ(sem.dialog->findChild<QLabel*>("supAuthAlvo"), nullptr);
  sem.dialog->reject();
}

TEST_F(SupervisorAuthDialogTest, CancelCloseAndEscapeYieldNothingAndStoreNothing) {
  const std::function<void(SupervisorAuthDialog*)> modos[] = {
      [](SupervisorAuthDialog* d) { QTest::mouseClick(botao(d, "supAuthCancelar"), Qt::LeftButton); },
      [](SupervisorAuthDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("supAuthFechar"), Qt::LeftButton); },
      [](SupervisorAuthDialog* d) { QTest::keyClick(campo(d, "supAuthLogin")->input(), Qt::Key_Escape); },
  };
  usuarios.selecionarUsuarioDireto(operador);
  int i = 0;
  for (const auto& fechar : modos) {
    auto aberto = abrir(QStringLiteral("Remover Item do Carrinho"), QStringLiteral("PDV_REMOVE_ITEM"));
    // named, not bound: the lambdas below refer to them
    auto& d = aberto.dialog;
    auto& resposta = aberto.resposta;
    // Valid credentials are typed first, so a way of closing that submitted the form by mistake
    // would store a grant and show in the final count.
    preencher(d, QStringLiteral("sandra"), QStringLiteral("cofre-42"));
    fechar(d);
    QTRY_VERIFY(d.isNull());  // released with its fields
    ASSERT_TRUE(resposta->has_value()) << i;
    // Closing does answer, but with an empty grant: the caller is told that nothing was
    // authorised.
    EXPECT_FALSE(resposta->value().has_value()) << i;
    ++i;
  }
  EXPECT_EQ(gravadas(), 0);
}

TEST_F(SupervisorAuthDialogTest, RightPasswordReturnsTheStoredGrant) {
  usuarios.selecionarUsuarioDireto(operador);
  auto aberto = abrir(QStringLiteral("Desconto na Venda"), QStringLiteral("PDV_SALE_DISCOUNT"),
                      {QStringLiteral("max_sale_discount_percent"), {}, 12.5});
  // named, not bound: the lambdas below refer to them
  auto& d = aberto.dialog;
  auto& resposta = aberto.resposta;
  // The login has blanks and capitals and the password has blanks around it, yet they match
  // "sandra" and "cofre-42". The reason is stored without its outer blanks.
  preencher(d, QStringLiteral("  SANDRA "), QStringLiteral(" cofre-42 "), QStringLiteral("  cliente fiel "));
  autorizarEEsperar(d);
  QTRY_VERIFY(d.isNull());
  // Both levels must be set before the double dereference below.
  ASSERT_TRUE(resposta->has_value() && resposta->value().has_value());
  const AutorizacaoSupervisorModel a = *resposta->value();
  EXPECT_EQ(a.autorizadorId, supervisorId);
  EXPECT_EQ(a.solicitanteId, operador.id);
  EXPECT_EQ(a.solicitanteNome, QStringLiteral("Otavio Rocha"));
  EXPECT_EQ(a.motivo, QStringLiteral("cliente fiel"));

  const DbRows rows = db()->rawQuery("SELECT * FROM supervisor_authorizations");
  ASSERT_EQ(rows.size(), 1);
  // The grant handed to the caller carries the id of the stored row, so the two can be linked
  // later.
  EXPECT_EQ(rows.first().value("id").toString(), a.id);
  EXPECT_EQ(rows.first().value("autorizador_id").toString(), supervisorId);
  EXPECT_EQ(rows.first().value("operacao").toString(), QStringLiteral("Desconto na Venda"));
  EXPECT_EQ(rows.first().value("permissao_codigo").toString(), QStringLiteral("PDV_SALE_DISCOUNT"));
  EXPECT_EQ(rows.first().value("motivo").toString(), QStringLiteral("cliente fiel"));
}

TEST_F(SupervisorAuthDialogTest, RefusalsKeepTheDialogOpenWithTheirText) {
  AppliedTheme tema;
  auto aberto = abrir(QStringLiteral("Desconto na Venda"), QStringLiteral("PDV_SALE_DISCOUNT"),
                      {QStringLiteral("max_sale_discount_percent"), {}, 20.0});
  // named, not bound: the lambdas below refer to them
  auto& d = aberto.dialog;
  auto& resposta = aberto.resposta;
  // blank fields are empty: the form stops before the service
  preencher(d, QStringLiteral("   "), QStringLiteral("  "));
  // Called directly, so the button's guard time plays no part and the result can be read on the
  // next line.
  d->autorizar();
  EXPECT_FALSE(d->validando());
  const auto erroDoCampo = [&](const char* nome) { return campo(d, nome)->findChild<QLabel*>("fieldMessage")->text(); };
  EXPECT_EQ(erroDoCampo("supAuthLogin"), QStringLiteral("Informe o login do supervisor"));
  EXPECT_EQ(erroDoCampo("supAuthSenha"), QStringLiteral("Informe a senha"));
  EXPECT_TRUE(d->erro().isEmpty());
  // No audit entry shows that the blank form never reached the service.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento LIKE 'SUPERVISOR%'"), 0);

  // nobody logged in on the terminal
  preencher(d, QStringLiteral("sandra"), QStringLiteral("cofre-42"));
  d->autorizar();
  // Read without waiting: this refusal is already there when autorizar() returns.
  EXPECT_EQ(d->erro(), QStringLiteral("Nenhum usuário logado na sessão atual."));
  EXPECT_FALSE(d->validando());

  usuarios.selecionarUsuarioDireto(operador);
  struct Caso {
    const char* senha;
    const char* erro;
  };
  // The first case fails on the password. The second has the right password but asks for 20.0
  // against the limit of 15, and the message writes both with a decimal comma.
  const Caso casos[] = {
      {"errada", "Usuário ou senha incorretos."},
      {"cofre-42", "O limite do supervisor (15,0%) é insuficiente para autorizar o valor solicitado (20,0%)."},
  };
  for (const Caso& c : casos) {
    preencher(d, QStringLiteral("sandra"), QString::fromUtf8(c.senha));
    // The second case presses the same button again, and a press within the guard time would be
    // swallowed.
    QTest::qWait(AppButton::kGuardMs + 50);
    QTest::mouseClick(botao(d, "supAuthAutorizar"), Qt::LeftButton);
    // while the check runs off the UI thread
    ASSERT_TRUE(d->validando()) << c.senha;
    EXPECT_TRUE(d->erro().isEmpty()) << "the previous error is cleared";
    EXPECT_EQ(textoVisivel(botao(d, "supAuthAutorizar")), QStringLiteral("Validando..."));
    EXPECT_FALSE(botao(d, "supAuthAutorizar")->isActive());
    EXPECT_FALSE(botao(d, "supAuthCancelar")->isActive());
    // Compared as std::string because two char pointers would be compared by address. One picture
    // of the busy state is enough, so only the first case takes it.
    if (c.senha == std::string("errada")) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // as the next frame would show it
      EXPECT_TRUE(d->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("supervisor_auth_validando.png")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!d->validando(), 15000);

    ASSERT_TRUE(d && d->isVisible()) << c.senha;
    EXPECT_FALSE(resposta->has_value());
    EXPECT_EQ(d->erro(), QString::fromUtf8(c.erro));
    EXPECT_TRUE(d->findChild<QFrame*>("supAuthErroBox")->isVisible());
    EXPECT_EQ(textoVisivel(botao(d, "supAuthAutorizar")), QStringLiteral("Autorizar Ação"));
    EXPECT_TRUE(botao(d, "supAuthAutorizar")->isActive());
    EXPECT_TRUE(botao(d, "supAuthCancelar")->isActive());
  }
  // the typed values stay for a correction
  EXPECT_EQ(campo(d, "supAuthLogin")->text(), QStringLiteral("sandra"));
  QTest::qWait(100);
  EXPECT_TRUE(d->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("supervisor_auth_erro.png")));
  EXPECT_EQ(gravadas(), 0);
}

TEST_F(SupervisorAuthDialogTest, AFailureWhileStoringIsShownAndTheDialogStays) {
  usuarios.selecionarUsuarioDireto(operador);
  {
    // a file that lost the table: the structure is the program's own
    const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("arquivo sem a tabela"));
    // Needs the scope above to be alive. The block ends right after it, so the authorisation below
    // runs outside that scope.
    db()->execute("DROP TABLE supervisor_authorizations");
  }
  auto aberto = abrir(QStringLiteral("Remover Item do Carrinho"), QStringLiteral("PDV_REMOVE_ITEM"));
  // named, not bound: the lambdas below refer to them
  auto& d = aberto.dialog;
  auto& resposta = aberto.resposta;
  // The credentials and the permission are right, which leaves the missing table as the cause of
  // the failure.
  preencher(d, QStringLiteral("sandra"), QStringLiteral("cofre-42"));
  autorizarEEsperar(d);
  ASSERT_TRUE(d && d->isVisible());
  EXPECT_TRUE(d->erro().startsWith(QStringLiteral("Erro ao processar autorização: "))) << d->erro().toStdString();
  // Something must follow the prefix, so the user sees a cause and not just the fixed text.
  EXPECT_GT(d->erro().size(), QStringLiteral("Erro ao processar autorização: ").size());
  EXPECT_TRUE(botao(d, "supAuthAutorizar")->isActive());
  // No answer has been given yet: the dialog is still open and its button works again for another
  // try.
  EXPECT_FALSE(resposta->has_value());
}
