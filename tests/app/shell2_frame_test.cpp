/*
 * Drives the frame around the modules through a fully built layout: quick search, header, drawer,
 * popups, supervisor approval, operator switch and the POS-only till. A test sets the fixture's
 * holders directly (users, stores, cart, cash session, notifications) and, where widgets must
 * notice, emits changed(). It then sends keys, clicks or layout calls and lets the event loop run,
 * because rebuilding, closing and mode changes may happen after the call returns. Results are read
 * back from widgets found by object name and from the state the holders and the layout keep.
 */
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/main_layout/main_header.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/module_search_modal.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/usuarios/meu_perfil_screen.h"
#include "shell2_fixture.h"
#include "test_paths.h"
#include "ui/screenshot.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Gives null both when no dialog of that name is open and when the widget found is not a QDialog,
// so the tests use it to assert presence and absence alike.
QDialog* dlg(Shell2Fixture& f, const char* nome) { return qobject_cast<QDialog*>(f.dialogo(QLatin1String(nome))); }

// The short wait runs the event loop after the key, so work queued by the key handler is done
// before the caller's next check.
void tecla(QWidget* w, Qt::Key k) {
  QTest::keyClick(w, k);
  QTest::qWait(5);
}

// Has three outcomes: the error text, an empty string when the field shows no error, and "<sem
// campo>" when the field does not exist. A wrong object name therefore cannot pass as a field
// without error.
QString erroDoCampo(QWidget* dialog, const char* nome) {
  // Visibility is asked relative to the field, so a label counts by its own state within the field
  // even if the dialog itself is not on screen.
  auto* campo = dialog->findChild<AppTextField*>(QLatin1String(nome));
  if (!campo) return QStringLiteral("<sem campo>");
  // the field shows its error in a label below the box
  for (auto* l : campo->findChildren<QLabel*>())
    if (l->isVisibleTo(campo) && l->text().startsWith(QStringLiteral("Inform"))) return l->text();
  // The second pass runs when no "Inform..." label is visible, so a missing-value message wins
  // over a wrong-login or wrong-password one.
  for (auto* l : campo->findChildren<QLabel*>())
    if (l->isVisibleTo(campo) &&
        (l->text() == QLatin1String("Usuário não encontrado") || l->text() == QLatin1String("Senha incorreta")))
      return l->text();
  return {};
}

}  // namespace

TEST(Shell2Search, TrimmedCaseInsensitiveWithoutDuplicates) {
  // An empty query does not give an empty list: it gives the 14 featured entries, with the
  // dashboard first.
  const auto destaques = ModuleSearchModal::filtrar(QString());
  ASSERT_EQ(destaques.size(), 14);
  EXPECT_EQ(destaques.first().id, QStringLiteral("dashboard"));

  // Keeps the order of the results, so comparing two of these lists also compares their ranking.
  auto ids = [](const QList<ModuleSearchModal::Entrada>& l) {
    QStringList out;
    for (const auto& e : l) out << e.id;
    return out;
  };
  // Outer spaces and capitals must change neither the entries found nor their order.
  EXPECT_EQ(ids(ModuleSearchModal::filtrar(QStringLiteral("  PRODUTOS  "))),
            ids(ModuleSearchModal::filtrar(QStringLiteral("produtos"))));
  const auto clientes = ModuleSearchModal::filtrar(QStringLiteral("clientes"));
  // A module can match by more than one of its texts, yet it may appear in the results once.
  EXPECT_EQ(ids(clientes).count(QStringLiteral("cad_clientes")), 1);
  EXPECT_EQ(clientes.first().descricao, QStringLiteral("Cadastre e gerencie seus clientes"));
  // the group path finds the items of "Vendas" (the sales history is listed as its
  // featured entry, whose description carries no path)
  const auto vendas = ids(ModuleSearchModal::filtrar(QStringLiteral("vendas >")));
  for (const char* id : {"vendas_pdv", "vendas_suspensas", "vendas_devolucoes", "vendas_ordens_servico"})
    EXPECT_TRUE(vendas.contains(QLatin1String(id))) << id;
  // children carry the item in their path; accents and case aside
  EXPECT_TRUE(ids(ModuleSearchModal::filtrar(QStringLiteral("entrada de mercadorias > div")))
                  .contains(QStringLiteral("entrada_divergencias")));
  EXPECT_TRUE(ids(ModuleSearchModal::filtrar(QStringLiteral("promocoes"))).contains(QStringLiteral("prod_promocoes")));
  // by what the screen does, and the screens of the top bar
  const std::pair<const char*, const char*> ditos[] = {{"emitir nf-e", "fiscal_nfe_55_gestao"},
                                                       {"Emitir NFS-e", "fiscal_nfse_gestao"},
                                                       {"notificacoes", "notificacoes"},
                                                       {"Notificações", "notificacoes"},
                                                       {"mesas", "rest_atendimento"}};
  // The queries hold accented letters in UTF-8, so they are decoded with fromUtf8; the ids are
  // plain ASCII and QLatin1String is enough for them.
  for (const auto& [texto, id] : ditos)
    EXPECT_TRUE(ids(ModuleSearchModal::filtrar(QString::fromUtf8(texto))).contains(QLatin1String(id))) << texto;
}

// Ctrl+K over a page laid over the window: the page is closed on the way (its own way back) and
// the screen chosen is the one shown, never one changed unseen beneath the page.
TEST(Shell2Search, CtrlKOverAPageOverTheWindowClosesThePageBeforeItNavigates) {
  Shell2Fixture f;
  // Rights are opened first because the chosen entry is navigated to, and a refused module would
  // leave the selection where it was.
  f.liberarTudo();
  // Set by the callback passed last to abrirPaginaSobreposta, which reports that the page was
  // closed.
  bool fechada = false;
  // The page is handed a function to close itself and ignores it, so the closing seen later has to
  // come from the Ctrl+K path.
  abrirPaginaSobreposta(
      f.layout,
      [](std::function<void()> fechar) -> QWidget* {
        auto* pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("paginaDeTeste"));
        auto* v = new QVBoxLayout(pagina);
        // Gives the page a widget that can hold the focus, so the shortcut can start from inside
        // the page.
        v->addWidget(new QLineEdit(pagina));
        (void)fechar;
        return pagina;
      },
      [&fechada] { fechada = true; });
  // Looked up from the window rather than the layout, since the page is laid over the window.
  QWidget* pagina = f.layout->window()->findChild<QWidget*>(QStringLiteral("paginaDeTeste"));
  ASSERT_NE(pagina, nullptr);
  QTRY_VERIFY(pagina->isVisible());
  // Sent to whatever has the focus, as a real keyboard would, and not to the layout.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
  auto* modal = qobject_cast<ModuleSearchModal*>(f.dialogo(QStringLiteral("ModuleSearchModal")));
  ASSERT_NE(modal, nullptr);
  // The typing below goes to the focused widget, so it has to wait until the search field has
  // taken the focus from the page.
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(modal->campo()->input()), 2000);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fornecedores"));
  QTest::qWait(10);
  ASSERT_FALSE(modal->lista().isEmpty());
  // Read before Enter, because the modal closes as it navigates.
  const QString alvo = modal->lista().at(modal->destacado()).id;
  tecla(modal->campo()->input(), Qt::Key_Return);
  QTRY_VERIFY(fechada);
  // A search entry may carry an alias, while the layout stores the module's own id, so the
  // expected id is resolved first.
  EXPECT_EQ(f.layout->itemSelecionado(), ModuleRegistry::resolverItemId(alvo));
  // Checks visibility, not existence: an overlay that is closed but not yet deleted still passes.
  for (QWidget* w : f.layout->window()->findChildren<QWidget*>(QStringLiteral("paginaSobreposta")))
    EXPECT_FALSE(w->isVisible());
}

TEST(Shell2Search, CtrlKArrowsAndEnterOpenTheEntry) {
  Shell2Fixture f;
  f.liberarTudo();
  // Here the key goes to the layout itself, with no page above it.
  QTest::keyClick(f.layout, Qt::Key_K, Qt::ControlModifier);
  QTest::qWait(20);
  auto* modal = qobject_cast<ModuleSearchModal*>(f.dialogo(QStringLiteral("ModuleSearchModal")));
  ASSERT_NE(modal, nullptr);
  QLineEdit* input = modal->campo()->input();
  // what is typed right after the key lands in the search field, wherever the focus was
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(input), 2000);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("  CAIXA "));
  // The field keeps the text as typed, spaces and capitals included; trimming belongs to the
  // filter.
  EXPECT_EQ(input->text(), QStringLiteral("  CAIXA "));
  QTest::qWait(10);
  // Two results are the minimum for the Right key below to have an entry at index 1 to move to.
  ASSERT_GE(modal->lista().size(), 2);
  EXPECT_EQ(modal->destacado(), 0);
  tecla(input, Qt::Key_Up);
  EXPECT_EQ(modal->destacado(), 0);  // clamped, no wrap
  tecla(input, Qt::Key_Right);
  EXPECT_EQ(modal->destacado(), 1);
  const QString escolhido = modal->lista().at(1).id;
  // Far more presses than needed to reach the end: the highlight must stop at size() - 1, neither
  // running past the list nor wrapping to 0.
  for (int i = 0; i < 60; ++i) QTest::keyClick(input, Qt::Key_Down);
  EXPECT_EQ(modal->destacado(), modal->lista().size() - 1);
  // Steps back from the end, then reads the highlighted id instead of assuming how far Left moved.
  tecla(input, Qt::Key_Left);
  const QString alvo = modal->lista().at(modal->destacado()).id;
  tecla(input, Qt::Key_Return);
  QTest::qWait(20);
  // Enter must both close the modal and leave the chosen module selected.
  EXPECT_EQ(f.dialogo(QStringLiteral("ModuleSearchModal")), nullptr);
  EXPECT_EQ(f.layout->itemSelecionado(), ModuleRegistry::resolverItemId(alvo));
  (void)escolhido;

  // no match: arrows and Enter do nothing
  f.layout->abrirModalBuscaRapida();
  // The first modal is gone, so its pointer is replaced by a fresh lookup before further use.
  modal = qobject_cast<ModuleSearchModal*>(f.dialogo(QStringLiteral("ModuleSearchModal")));
  ASSERT_NE(modal, nullptr);
  QTest::keyClicks(modal->campo()->input(), QStringLiteral("zzzz"));
  EXPECT_TRUE(modal->lista().isEmpty());
  // With an empty list there is no highlighted entry to open, so Enter has to leave this selection
  // as it is.
  const QString antes = f.layout->itemSelecionado();
  tecla(modal->campo()->input(), Qt::Key_Return);
  EXPECT_EQ(f.layout->itemSelecionado(), antes);
}

TEST(Shell2Header, BadgeStoreSwitchRefusalsAndNotificationContext) {
  // The badge is empty at 0, exact up to 99 and capped from 100 on, whereas the tooltip keeps the
  // real count: 100 shows as "99+" and reads "100 notificações não lidas".
  EXPECT_EQ(MainHeader::badgeTexto(0), QString());
  EXPECT_EQ(MainHeader::badgeTexto(99), QStringLiteral("99"));
  EXPECT_EQ(MainHeader::badgeTexto(100), QStringLiteral("99+"));
  EXPECT_EQ(MainHeader::bellTooltip(100), QStringLiteral("100 notificações não lidas"));

  Shell2Fixture f;
  f.notificacoes->n = 100;
  f.lojas->todas = {{QStringLiteral("l1"), QStringLiteral("Matriz Centro"), true},
                    {QStringLiteral("l2"), QStringLiteral("Filial Norte"), false}};
  f.lojas->atual = f.lojas->todas.first();
  // Changing the fields alone tells the header nothing; the signal makes it read the count again.
  emit f.notificacoes->changed();
  QTest::qWait(20);
  auto* badge = f.layout->findChild<QLabel*>(QStringLiteral("headerSinoBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("99+"));
  ASSERT_NE(f.layout->findChild<QToolButton*>(QStringLiteral("headerLoja")), nullptr);
  // the same user and company on every build: handed over once
  EXPECT_EQ(f.notificacoes->contextos.size(), 1);

  auto* header = f.layout->findChild<MainHeader*>();
  // the rule itself, in its order
  const std::tuple<QString, bool, bool, bool, QString> casos[] = {
      {QStringLiteral("l1"), true, true, true, QString()},  // the current store: success whatever holds
      {QStringLiteral("l9"), false, false, false, QStringLiteral("Você não tem acesso a esta loja.")},
      {QStringLiteral("l2"), true, true, false,
       QStringLiteral("Finalize ou cancele a venda atual antes de trocar de loja.")},
      {QStringLiteral("l2"), true, false, false,
       QStringLiteral("Há um caixa aberto nesta loja. Feche o caixa antes de trocar de loja.")},
  };
  // The order of the checks matters: with both a cash session and a sale open, the sale's message
  // is given. Store "l9" is not in the list and is refused even though nothing is open.
  for (const auto& [id, caixa, venda, ok, motivo] : casos) {
    // A value means the rule has already decided, as success or as a refusal with its reason.
    const auto r = regraTrocaLoja(f.lojas->todas, f.lojas->atual, id, caixa, venda);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->sucesso, ok);
    EXPECT_EQ(r->motivo, motivo);
  }
  // An empty result means that nothing stands in the way: another known store, no cash session and
  // no sale, so the switch itself still has to be carried out.
  EXPECT_FALSE(regraTrocaLoja(f.lojas->todas, f.lojas->atual, QStringLiteral("l2"), false, false).has_value());

  // through the header: a cart with lines or an open cash session keep the store
  f.carrinho->vazio = false;
  header->trocarLoja(f.lojas->todas.at(1));
  EXPECT_EQ(f.lojas->atual->id, QStringLiteral("l1"));
  // The cart is emptied before the cash session opens, so the second refusal has a single possible
  // cause.
  f.carrinho->vazio = true;
  f.caixa->aberto = true;
  header->trocarLoja(f.lojas->todas.at(1));
  EXPECT_EQ(f.lojas->atual->id, QStringLiteral("l1"));
  // The counter shows that neither refusal got as far as the store holder, which is more than the
  // store merely being unchanged.
  EXPECT_EQ(f.lojas->trocas, 0);
  f.caixa->aberto = false;
  // The same call as before, now with the cart empty and the cash session closed, goes through.
  header->trocarLoja(f.lojas->todas.at(1));
  EXPECT_EQ(f.lojas->atual->id, QStringLiteral("l2"));
}

TEST(Shell2Header, TheUserChipNamesWhoIsLoggedInAndNobodyWhenNoOneIs) {
  Shell2Fixture f;
  // Looked up anew at each use, since a header rebuilt after changed() would leave a stored
  // pointer stale.
  auto chip = [&f] { return f.layout->findChild<QToolButton*>(QStringLiteral("headerUsuario")); };
  // The card at the top of the menu is a label inside a QWidgetAction, so it has no action text of
  // its own. Gives the first such label's text, or an empty string if there is none.
  auto cartao = [](QToolButton* c) {
    for (QAction* a : c->menu()->actions())
      if (auto* w = qobject_cast<QWidgetAction*>(a))
        if (auto* l = qobject_cast<QLabel*>(w->defaultWidget())) return l->text();
    return QString();
  };
  // An empty logado stands for nobody logged in, and quando names the case in failure messages.
  struct Caso {
    const char* quando;
    std::optional<UsuarioDoTerminal> logado;
    QString nome, cargo, inicial;
  };
  const Caso casos[] = {
      {"an administrator logged in", f.usuarios->lista.at(0), QStringLiteral("Ana Souza"),
       QStringLiteral("Administrador"), QStringLiteral("A")},
      {"an operator logged in", f.usuarios->lista.at(1), QStringLiteral("Bruno Lima"), QStringLiteral("Operador"),
       QStringLiteral("B")},
      // a terminal just paired by code: every module locked, and the header must not claim an administrator
      {"nobody logged in", std::nullopt, QStringLiteral("Nenhum usuário"), QStringLiteral("Sessão não iniciada"),
       QStringLiteral("N")},
  };
  // The cases share one fixture, so they also cover the change from one user to the next and from
  // a user to nobody.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.quando);
    f.usuarios->logado = c.logado;
    emit f.usuarios->changed();
    QTest::qWait(20);
    ASSERT_NE(chip(), nullptr);
    ASSERT_NE(chip()->menu(), nullptr);
    // Name and role sit on two lines, with two spaces and the arrow after the role: "Ana Souza",
    // then "Administrador  ▾".
    EXPECT_EQ(chip()->text(), c.nome + QLatin1Char('\n') + c.cargo + QStringLiteral("  ▾"));
    // With nobody logged in the initial comes from the placeholder "Nenhum usuário", hence "N".
    EXPECT_EQ(chip()->property("inicial").toString(), c.inicial);
    EXPECT_EQ(cartao(chip()),
              QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>").arg(c.nome, c.cargo));
    // Bites in the case without a user; with one logged in the condition is false before the card
    // is read.
    EXPECT_FALSE(!c.logado && cartao(chip()).contains(QStringLiteral("Administrador")));
    if (!c.logado) saveScreenshot(&f.window, QStringLiteral("cabecalho_sem_usuario"));
  }
}

TEST(Shell2Frame, DrawerBelowTheWidthThresholdSidebarAbove) {
  {
    // The inner scope destroys the narrow window before the wide one is built. The two widths,
    // 1024 and 1280, lie on either side of the threshold without fixing its exact value.
    Shell2Fixture f(1024);
    EXPECT_FALSE(f.layout->desktop());
    EXPECT_NE(f.layout->findChild<QToolButton*>(QStringLiteral("headerMenu")), nullptr);
    EXPECT_EQ(f.layout->findChild<QToolButton*>(QStringLiteral("headerEmpresa")), nullptr);
    // In the narrow layout the search button stays, at its compact width, while the company button
    // is left out.
    EXPECT_EQ(f.layout->findChild<QToolButton*>(QStringLiteral("headerBusca"))->width(), 110);
    f.liberarTudo();
    f.layout->abrirDrawer();
    EXPECT_TRUE(f.layout->drawerAberto());
    // Taken away with the drawer already open and without a changed() signal: the right is checked
    // at the moment of navigating.
    f.usuarios->permitidos.clear();
    f.layout->navegarPara(QStringLiteral("fin_caixa"));  // refused: the drawer stays
    EXPECT_TRUE(f.layout->drawerAberto());
    f.liberarTudo();
    // The same request, now allowed, closes the drawer as part of the navigation.
    f.layout->navegarPara(QStringLiteral("fin_caixa"));
    EXPECT_FALSE(f.layout->drawerAberto());
  }
  Shell2Fixture f(1280);
  EXPECT_TRUE(f.layout->desktop());
  EXPECT_EQ(f.layout->findChild<QToolButton*>(QStringLiteral("headerMenu")), nullptr);
  EXPECT_NE(f.layout->findChild<QToolButton*>(QStringLiteral("headerEmpresa")), nullptr);
}

TEST(Shell2Popup, TypesFormsAndClosingPaths) {
  Shell2Fixture f;
  // success without a question: a toast, true at once, onConfirm after the frame
  std::optional<bool> r;
  // Kept apart from the answer in r, because the two arrive at different moments: the answer
  // during the call, onConfirm once the event loop runs.
  bool confirmou = false;
  BlurredPopupOptions o;
  o.onConfirm = [&] { confirmou = true; };
  // A success message builds no popup to wait on, hence the null return.
  EXPECT_EQ(showBlurredPopup(f.layout, QStringLiteral("Salvo"), QStringLiteral("Ok"), PopupType::success, o,
                             [&](std::optional<bool> v) { r = v; }),
            nullptr);
  EXPECT_EQ(r, std::optional<bool>(true));
  // Checked before the loop has run: onConfirm being called inside showBlurredPopup would fail
  // here.
  EXPECT_FALSE(confirmou);
  QTest::qWait(20);
  EXPECT_TRUE(confirmou);

  // a warning asks nothing but stays, with the longer confirm label; Esc answers false
  r.reset();
  // Without options, the warning gets its default confirm label, and unlike the success message it
  // returns a widget that stays open.
  auto* w = showBlurredPopup(f.layout, QStringLiteral("Atenção"), QStringLiteral("Aviso"), PopupType::warning, {},
                             [&](std::optional<bool> v) { r = v; });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->findChild<AppButton*>(QStringLiteral("popupConfirmar"))->label(), QStringLiteral("ENTENDI / FECHAR"));
  // Long enough to catch a warning that would close by itself as a toast does.
  QTest::qWait(50);
  EXPECT_TRUE(w->isVisible());
  // The key goes to the popup's focused child if it has one, otherwise to the popup itself, so the
  // test does not depend on where the focus landed.
  QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
  QTest::qWait(10);
  // False is an answer and differs from the empty optional, which means that nothing was answered
  // yet.
  EXPECT_EQ(r, std::optional<bool>(false));
}

TEST(Shell2Popup, ProductNotFoundCountsDownAndClosesItself) {
  Shell2Fixture f;
  // the product-not-found popup counts 3s, 2s, 1s and closes itself with true
  std::optional<bool> r;
  auto* p =
      showProdutoNaoEncontradoModal(f.layout, QStringLiteral("7891234567890"), QStringLiteral("Produto não encontrado"),
                                    [&](std::optional<bool> v) { r = v; });
  ASSERT_NE(p, nullptr);
  // The count starts at the full 3 seconds, before the first tick.
  EXPECT_EQ(f.texto(p, "popupContagem"), QStringLiteral("3s"));
  EXPECT_EQ(f.texto(p, "popupCodigo"), QStringLiteral("7891234567890"));
  // There is no confirm button, so the countdown is what produces the answer here.
  EXPECT_EQ(p->findChild<AppButton*>(QStringLiteral("popupConfirmar")), nullptr);
  // The popup closes itself, so a QPointer is used: it turns null on deletion and the check below
  // stops the test before a dead widget is read.
  QPointer<QWidget> guard(p);
  // One tick of a second plus 150 ms of margin, which lands between the first tick and the second.
  QTest::qWait(1150);
  ASSERT_TRUE(guard);
  EXPECT_EQ(f.texto(p, "popupContagem"), QStringLiteral("2s"));
  // About 1.85 s of the countdown are left at this point; the limit of 3 s leaves room for a slow
  // machine.
  ASSERT_TRUE(waitUntil([&] { return r.has_value(); }, 3000));
  EXPECT_EQ(r, std::optional<bool>(true));
}

TEST(Shell2Popup, SummaryValueColour) {
  // This red is kept as given. The orange, the dark red (lightness 0.25) and the light red (0.7)
  // below are all replaced by the dark text colour.
  EXPECT_EQ(corDoValor(QColor(0xDC, 0x26, 0x26)), QColor(0xDC, 0x26, 0x26));
  for (const QColor& c : {QColor(0xF9, 0x73, 0x16), QColor::fromHslF(0, 0.8, 0.25), QColor::fromHslF(0, 0.8, 0.7)})
    EXPECT_EQ(corDoValor(c), QColor(0x0F, 0x17, 0x2A));
  // With no colour given, the second argument is returned as it is.
  EXPECT_EQ(corDoValor(std::nullopt, QColor(0x94, 0xA3, 0xB8)), QColor(0x94, 0xA3, 0xB8));
}

// The fields are checked before anything is asked; the logins and passwords themselves are
// checked by the supervisor service against the stored users (the users holder's suite).
TEST(Shell2Supervisor, ValidationRules) {
  Shell2Fixture f;
  // The rights object of the layout is what reaches the users holder, so the releases counted
  // below pass through it.
  const ModuleAccess& a = f.layout->access();
  struct Caso {
    const char* login;
    const char* senha;
    const char* erro;
  };
  // Blank counts as empty, and the login is checked first: with both missing, the message speaks
  // of the login alone.
  const Caso casos[] = {
      {"", "", "Digite o usuário ou login do supervisor."},
      {"  ", "s3nha", "Digite o usuário ou login do supervisor."},
      {"ana", "  ", "Digite a senha do supervisor."},
  };
  for (const Caso& c : casos) {
    ValidacaoSupervisor r;
    // Tells a callback that answered with an error from one that was not called. It is checked
    // without waiting, so field errors have to be answered within the call.
    bool respondeu = false;
    validarSupervisor(a, QString::fromUtf8(c.login), QString::fromUtf8(c.senha), std::nullopt,
                      [&](const ValidacaoSupervisor& v) {
                        r = v;
                        respondeu = true;
                      });
    ASSERT_TRUE(respondeu) << c.login;
    EXPECT_FALSE(r.aprovador) << c.login;
    EXPECT_EQ(r.erro, QString::fromUtf8(c.erro)) << c.login;
  }
  // None of the three incomplete attempts was passed on to the users holder.
  EXPECT_EQ(f.usuarios->liberacoes, 0);
  // filled in: the holder's release answers, approver or refusal
  std::optional<ValidacaoSupervisor> r;
  // The spaces around the login are dropped before the holder compares it.
  validarSupervisor(a, QStringLiteral(" ana "), QStringLiteral("s3nha"), std::nullopt,
                    [&](const ValidacaoSupervisor& v) { r = v; });
  ASSERT_TRUE(r && r->aprovador);
  EXPECT_EQ(r->aprovador->id, QStringLiteral("u-admin"));
  // Reuses r, so the approval from the previous call has to be overwritten by the refusal.
  validarSupervisor(a, QStringLiteral("ana"), QStringLiteral("errada"), std::nullopt,
                    [&](const ValidacaoSupervisor& v) { r = v; });
  EXPECT_FALSE(r->aprovador);
  EXPECT_EQ(r->erro, QStringLiteral("Usuário ou senha incorretos."));
  // The approval and the refusal both count, as both had complete fields and reached the holder.
  EXPECT_EQ(f.usuarios->liberacoes, 2);
}

TEST(Shell2OperatorSwitch, FieldErrorsWrongPasswordAndSuccess) {
  Shell2Fixture f;
  f.layout->mostrarTrocaUsuario();
  QDialog* d = dlg(f, "TrocarUsuarioDialog");
  ASSERT_NE(d, nullptr);
  auto* confirmar = d->findChild<AppButton*>(QStringLiteral("trocaConfirmar"));
  auto* login = d->findChild<AppTextField*>(QStringLiteral("trocaLogin"));
  auto* senha = d->findChild<AppTextField*>(QStringLiteral("trocaSenha"));
  // Confirms with both fields still empty.
  confirmar->click();
  QTest::qWait(600);  // the button's double-press guard
  EXPECT_EQ(erroDoCampo(d, "trocaLogin"), QStringLiteral("Informe o usuário ou login"));
  // Errors are shown one at a time: while the login is missing, the equally empty password is not
  // marked.
  EXPECT_EQ(erroDoCampo(d, "trocaSenha"), QString());

  // The user is stored as "Bruno Lima"; spaces and capitals must not keep the name from being
  // found, so the error moves on to the password.
  login->setText(QStringLiteral(" BRUNO LIMA "));
  senha->setText(QStringLiteral("999"));
  confirmar->click();
  QTest::qWait(600);
  EXPECT_EQ(erroDoCampo(d, "trocaSenha"), QStringLiteral("Senha incorreta"));
  // A failed switch leaves the previous user logged in.
  EXPECT_EQ(f.usuarios->logado->id, QStringLiteral("u-admin"));

  // The password is accepted with spaces around it too, matching the stored "123".
  senha->setText(QStringLiteral(" 123 "));
  confirmar->click();
  QTest::qWait(30);
  EXPECT_EQ(f.usuarios->logado->id, QStringLiteral("u-op"));
  EXPECT_EQ(dlg(f, "TrocarUsuarioDialog"), nullptr);
}

// By keys: a refused password leaves its field focused with the text selected, so the retry
// typed at once replaces it and Enter confirms instead of reaching "Tela de Login".
TEST(Shell2OperatorSwitch, AWrongPasswordKeepsTheFocusForTheRetryTypedAtOnce) {
  Shell2Fixture f;
  f.layout->mostrarTrocaUsuario();
  QDialog* d = dlg(f, "TrocarUsuarioDialog");
  ASSERT_NE(d, nullptr);
  // input() is the line edit inside the field widget; the focus and the selection belong to it and
  // not to the field around it.
  QLineEdit* login = d->findChild<AppTextField*>(QStringLiteral("trocaLogin"))->input();
  QLineEdit* senha = d->findChild<AppTextField*>(QStringLiteral("trocaSenha"))->input();
  QTRY_VERIFY(login->hasFocus());
  QTest::keyClicks(login, QStringLiteral("bruno lima"));
  // Enter in the login moves on to the password instead of confirming a half-filled form.
  QTest::keyClick(login, Qt::Key_Return);
  ASSERT_TRUE(senha->hasFocus());
  QTest::keyClicks(senha, QStringLiteral("999"));
  QTest::keyClick(senha, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(erroDoCampo(d, "trocaSenha"), QStringLiteral("Senha incorreta"));
  EXPECT_EQ(f.usuarios->logado->id, QStringLiteral("u-admin"));
  EXPECT_EQ(QApplication::focusWidget(), senha);
  // The selection is what makes the retry work: without it, typing "123" would give "999123" or
  // similar and be refused again.
  EXPECT_EQ(senha->selectedText(), QStringLiteral("999"));

  // Typed into the focused widget instead of senha, so a focus that had moved away would make the
  // retry fail.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(f.usuarios->logado->id, QStringLiteral("u-op"));
  // No logout means that Enter did not trigger the way to the login screen.
  EXPECT_EQ(f.usuarios->logouts, 0);
  EXPECT_EQ(dlg(f, "TrocarUsuarioDialog"), nullptr);
}

TEST(Shell2PosOnly, RefusedEverythingButPosAndSalesAndTheExclusiveExit) {
  Shell2Fixture f;
  f.liberarTudo();
  // The arguments are the id, the display name and the login.
  auto op = usuarioShell2(QStringLiteral("u-caixa"), QStringLiteral("Caixa Um"), QStringLiteral("caixa1"));
  op.somentePdv = true;
  f.usuarios->lista.append(op);
  f.usuarios->logado = op;
  // liberarTudo has opened the rights, so the refusals below come from somentePdv alone.
  const ModuleAccess& a = f.layout->access();
  EXPECT_TRUE(a.podeAcessar(QStringLiteral("pdv")));
  EXPECT_TRUE(a.podeAcessar(QStringLiteral("vendas")));
  for (const char* r : {"dashboard", "clientes", "caixa", "configuracoes"})
    EXPECT_FALSE(a.podeAcessar(QLatin1String(r)));

  // the frame goes to the POS after the frame in which it noticed the user
  emit f.usuarios->changed();
  // Polls, because the switch to POS mode happens after the signal has been handled.
  ASSERT_TRUE(waitUntil([&] { return f.layout->modoPdvAtivo(); }));

  // Escape in the exclusive modal: the login in POS mode
  f.layout->tratarSaidaPdv();
  QDialog* m = dlg(f, "FrenteCaixaExclusivoDialog");
  ASSERT_NE(m, nullptr);
  QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Escape);
  // Leaving the exclusive till does not open the back office: the login screen is pushed on top,
  // and it must know that it serves the POS.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(f.nav->top()) != nullptr; }));
  EXPECT_TRUE(qobject_cast<LoginScreen*>(f.nav->top())->modoPdvCaixa());
}

TEST(Shell2PosOnly, AnAdministratorOnAnExclusiveTillPassesWithEnterAndNoSupervisor) {
  Shell2Fixture f(1280, true, true);  // direct counter entry, logged in as the administrator
  // The POS opens by itself here, with no signal sent by the test.
  ASSERT_TRUE(waitUntil([&] { return f.layout->modoPdvAtivo(); }));
  f.layout->tratarSaidaPdv();
  QDialog* m = dlg(f, "FrenteCaixaExclusivoDialog");
  ASSERT_NE(m, nullptr);
  // Enter answers "Acessar Painel Admin" wherever the focus sits in the card
  auto* sair = m->findChild<AppButton*>(QStringLiteral("exclusivoSair"));
  ASSERT_NE(sair, nullptr);
  // Answering may delete the card, so it is tracked by a QPointer; a card that is gone and one
  // that is merely hidden both count as closed below.
  QPointer<QDialog> cartao(m);
  QTest::keyClick(sair, Qt::Key_Return);  // a focused "Sair" would otherwise take it
  QTest::qWait(20);
  EXPECT_TRUE(!cartao || !cartao->isVisible()) << "Enter answered the card";
  EXPECT_EQ(dlg(f, "SupervisorAutorizacaoDialog"), nullptr);
  // The administrator ends up in the back office, neither held in the POS nor sent to the login
  // screen.
  EXPECT_FALSE(f.layout->modoPdvAtivo());
  EXPECT_EQ(qobject_cast<LoginScreen*>(f.nav->top()), nullptr);
}

TEST(Shell2PosOnly, SupervisorApprovalHoldsUntilTheOperatorChangesOrReentersThePos) {
  Shell2Fixture f(1280, true);
  auto op = usuarioShell2(QStringLiteral("u-caixa"), QStringLiteral("Caixa Um"), QStringLiteral("caixa1"));
  op.somentePdv = true;
  f.usuarios->lista.append(op);
  f.usuarios->logado = op;
  emit f.usuarios->changed();
  ASSERT_TRUE(waitUntil([&] { return f.layout->modoPdvAtivo(); }));

  // Walks the whole way out of the POS: exit, Enter on the card, then the supervisor's login and
  // password. True means that both dialogs appeared and the form was sent, not that the approval
  // was given; callers check that themselves.
  auto pedirPainel = [&](const QString& login, const QString& senha) {
    f.layout->tratarSaidaPdv();
    QDialog* m = dlg(f, "FrenteCaixaExclusivoDialog");
    if (!m) return false;
    QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Return);
    QTest::qWait(20);
    QDialog* s = dlg(f, "SupervisorAutorizacaoDialog");
    if (!s) return false;
    s->findChild<AppTextField*>(QStringLiteral("supervisorLogin"))->setText(login);
    s->findChild<AppTextField*>(QStringLiteral("supervisorSenha"))->setText(senha);
    s->findChild<AppButton*>(QStringLiteral("supervisorAutorizar"))->click();
    QTest::qWait(30);
    return true;
  };
  // a refused authorisation keeps the POS, with the refusal in the dialog
  ASSERT_TRUE(pedirPainel(QStringLiteral("ana"), QStringLiteral("nao")));
  // After a refusal the dialog must still be open, since it carries the message.
  QDialog* s = dlg(f, "SupervisorAutorizacaoDialog");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.texto(s, "supervisorErro"), QStringLiteral("Usuário ou senha incorretos."));
  // the refusal leaves the focus in the password, ready for the next try
  EXPECT_EQ(s->focusWidget(), s->findChild<AppTextField*>(QStringLiteral("supervisorSenha"))->input());
  // Giving up on the approval closes the dialog and leaves the operator in the POS.
  s->reject();
  QTest::qWait(20);
  EXPECT_TRUE(f.layout->modoPdvAtivo());

  // approved: the back office stays for this operator, frame after frame
  QTest::qWait(600);
  ASSERT_TRUE(pedirPainel(QStringLiteral("ana"), QStringLiteral("s3nha")));
  EXPECT_FALSE(f.layout->modoPdvAtivo());
  // The same signal that sent this operator to the POS at the start must not do so while the
  // approval holds.
  emit f.usuarios->changed();
  QTest::qWait(50);
  EXPECT_FALSE(f.layout->modoPdvAtivo());
  // The approval is tied to the operator's id, so it does not extend to another user on the same
  // till.
  EXPECT_EQ(f.layout->saidaPdvAutorizadaPara(), QStringLiteral("u-caixa"));
  // with the operator's own rights: still only POS and sales
  f.layout->navegarPara(QStringLiteral("cad_clientes"));
  // The approval opens the back office but adds no rights, so the customers module is still
  // refused with a popup.
  EXPECT_NE(f.dialogo(QStringLiteral("BlurredPopup")), nullptr);

  // back in the POS: the approval is spent
  qobject_cast<QDialog*>(f.dialogo(QStringLiteral("BlurredPopup")))->reject();
  // Entering the POS again clears the approval, so the next exit has to be authorised anew.
  f.layout->navegarPara(QStringLiteral("pdv"));
  EXPECT_TRUE(f.layout->modoPdvAtivo());
  EXPECT_TRUE(f.layout->saidaPdvAutorizadaPara().isEmpty());
}

TEST(Shell2Header, MeuPerfilOpensAPageOverTheLayoutAndEscapeReturns) {
  Shell2Fixture f;
  auto* chip = f.layout->findChild<QToolButton*>(QStringLiteral("headerUsuario"));
  ASSERT_NE(chip, nullptr);
  ASSERT_NE(chip->menu(), nullptr);
  QAction* perfil = nullptr;
  // Matched by the visible text; the data checked below is the key the action carries.
  for (QAction* a : chip->menu()->actions())
    if (a->text() == QStringLiteral("Meu Perfil")) perfil = a;
  ASSERT_NE(perfil, nullptr);
  EXPECT_EQ(perfil->data().toString(), QStringLiteral("perfil"));
  perfil->trigger();
  QTest::qWait(20);
  auto* pagina = qobject_cast<MeuPerfilScreen*>(f.nav->top());
  ASSERT_NE(pagina, nullptr);  // a page of its own, not a module of the content area
  // Taken while the profile page is on top, to show that closing it does not disturb the module
  // beneath.
  const QString antes = f.layout->itemSelecionado();
  QTest::keyClick(pagina, Qt::Key_Escape);
  QTest::qWait(20);
  // The layout must be back on top of the navigation stack as the same object, not a new one.
  EXPECT_EQ(f.nav->top(), f.layout.data());
  EXPECT_EQ(f.layout->itemSelecionado(), antes);
}
