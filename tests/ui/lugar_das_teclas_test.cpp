// Where the keys are when something opens, closes or is built again: a drop-down of a plain
// dialog passed by Enter, a dialog or page opening on no field, the keys given back after a
// dialog or page closes over a screen rebuilt meanwhile, and a screen's part rebuilt while it
// held them, over every screen of the navigation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_focus_trap.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/main_layout/module_registry.h"
#include "support/banco_modelo.h"
#include "support/telas_da_navegacao.h"
#include "widgets/button/app_button.h"

namespace {

QString nomeDe(const QWidget* w) {
  if (!w) return QStringLiteral("(nada)");
  return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
}

// A window as the program lays it: a side menu first in the keys' order, then the stack of screens.
struct JanelaComMenu {
  QWidget janela;
  QPushButton* menu;
  QStackedWidget* pilha;
  JanelaComMenu() {
    auto* h = new QHBoxLayout(&janela);
    menu = new QPushButton(QStringLiteral("Menu"), &janela);
    menu->setObjectName(QStringLiteral("menuLateral"));
    h->addWidget(menu);
    pilha = new QStackedWidget(&janela);
    h->addWidget(pilha, 1);
    janela.resize(1100, 700);
  }
  bool mostrar() {
    janela.show();
    janela.activateWindow();
    return QTest::qWaitForWindowActive(&janela);
  }
};

// A screen whose body is built again on demand, holding a field and two buttons.
struct TelaQueRefaz {
  QWidget* tela;
  QVBoxLayout* raiz;
  QWidget* corpo = nullptr;
  std::function<void()> aoAbrir;
  explicit TelaQueRefaz(QStackedWidget* pilha) : tela(new QWidget) {
    tela->setObjectName(QStringLiteral("tela"));
    raiz = new QVBoxLayout(tela);
    pilha->addWidget(tela);
    refazer(false);
  }
  QPushButton* botao(const QString& nome) const { return corpo->findChild<QPushButton*>(nome); }
  // hidden first and deleted later, or only deleted later (what the screens do)
  void refazer(bool esconderAntes = true) {
    auto* novo = new QWidget;
    auto* v = new QVBoxLayout(novo);
    auto* busca = new QLineEdit(novo);
    busca->setObjectName(QStringLiteral("busca"));
    v->addWidget(busca);
    for (const char* n : {"atualizar", "abrir"}) {
      auto* b = new QPushButton(QString::fromLatin1(n), novo);
      b->setObjectName(QString::fromLatin1(n));
      b->setAutoDefault(false);
      v->addWidget(b);
    }
    QObject::connect(novo->findChild<QPushButton*>(QStringLiteral("abrir")), &QPushButton::clicked,
                     [this] { aoAbrir(); });
    if (corpo) {
      if (esconderAntes) corpo->hide();
      delete raiz->replaceWidget(corpo, novo);
      corpo->deleteLater();
    } else {
      raiz->addWidget(novo);
    }
    corpo = novo;
    novo->show();
  }
  // read again from its store: a body with nothing to focus while it loads, then built again
  void recarregar() {
    auto* aguarde = new QLabel(QStringLiteral("Carregando..."));
    corpo->hide();
    delete raiz->replaceWidget(corpo, aguarde);
    corpo->deleteLater();
    corpo = aguarde;
    aguarde->show();
    QTimer::singleShot(150, tela, [this] { refazer(); });
  }
};

void girar(int vezes = 6) {
  for (int i = 0; i < vezes; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Enter on a drop-down of a dialog of the toolkit's own moves on to the next control to fill and
// changes no value; from the last one it goes to the dialog's buttons, pressing none, or lets
// the dialog's default button answer when it has one.
TEST(LugarDasTeclas, EnterOnADropDownOfAPlainDialogMovesOnAndChangesNothing) {
  for (const bool comPadrao : {false, true}) {
    SCOPED_TRACE(comPadrao ? "com botão padrão" : "sem botão padrão");
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    auto* d = new QDialog(&janela);
    auto* v = new QVBoxLayout(d);
    QList<QComboBox*> listas;
    for (int i = 0; i < 3; ++i) {
      auto* c = new QComboBox(d);
      c->setObjectName(QStringLiteral("lista%1").arg(i));
      c->addItems({QStringLiteral("Toda a Empresa"), QStringLiteral("Filial"), QStringLiteral("Usuário")});
      c->setCurrentIndex(i);
      v->addWidget(c);
      listas << c;
    }
    int cancelados = 0;
    int confirmados = 0;
    auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [&cancelados] { ++cancelados; });
    auto* ativar = AppButton::danger(QStringLiteral("Ativar Bloqueio"), [&confirmados] { ++confirmados; });
    v->addWidget(cancelar);
    v->addWidget(ativar);
    QPushButton* padrao = nullptr;
    int padroes = 0;
    if (comPadrao) {
      padrao = new QPushButton(QStringLiteral("OK"), d);
      padrao->setDefault(true);
      QObject::connect(padrao, &QPushButton::clicked, [&padroes] { ++padroes; });
      v->addWidget(padrao);
    }
    d->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    listas[0]->setFocus();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(QApplication::focusWidget(), listas[i]);
      QTest::keyClick(listas[i], Qt::Key_Return);
      if (i < 2) EXPECT_EQ(QApplication::focusWidget(), listas[i + 1]) << i;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(listas[i]->currentIndex(), i) << "Enter changed a choice";
    EXPECT_EQ(cancelados + confirmados, 0) << "no button of the dialog is pressed by the walk";
    if (comPadrao) {
      EXPECT_EQ(padroes, 1) << "from the last drop-down the dialog's default button answers";
    } else {
      QWidget* foco = QApplication::focusWidget();
      EXPECT_TRUE(foco == cancelar || foco == ativar) << nomeDe(foco).toStdString();
      EXPECT_TRUE(d->isVisible());
    }
    // held down, the key moves once
    listas[0]->setFocus();
    QTest::keyPress(listas[0], Qt::Key_Return);
    QKeyEvent repete(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(listas[1], &repete);
    EXPECT_EQ(QApplication::focusWidget(), listas[1]);
    d->reject();
    delete d;
  }
}

// A dialog or page with no field opens with the keys on a control: its main act, else its first
// control (its close button), never on a body to read where Tab starts nowhere; a dialog's list
// (a tree to read) is no act, the toolkit's first stop of the window: its act has them, unless
// the dialog chose the list; a page's list keeps them. One with a field still opens on it.
TEST(LugarDasTeclas, ADialogOrPageOpeningOnNoFieldHandsTheKeysToItsFirstControl) {
  const AppliedTheme tema;
  enum class Tipo { sobreposto, kit, simples, pagina };
  enum class Corpo { leitura, arvore, arvoreEscolhida, listaDeEscolher };
  const auto corpoDeLeitura = [] {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("corpo"));
    area->setFocusPolicy(Qt::StrongFocus);
    auto* texto = new QLabel(QStringLiteral("1  Sexta às 19h  42 vendas\n2  Sábado às 12h  40 vendas"));
    area->setWidget(texto);
    return area;
  };
  const struct {
    const char* caso;
    Tipo tipo;
    bool comPrincipal;
    bool comCampo;
    const char* esperado;
    Corpo corpo = Corpo::leitura;
  } casos[] = {
      {"picos: corpo de leitura e Fechar", Tipo::sobreposto, false, false, "fechar"},
      {"diálogo do kit: corpo de leitura e o ato", Tipo::kit, true, false, "confirmar"},
      {"diálogo do kit com campo", Tipo::kit, true, true, "campo"},
      {"diálogo simples: corpo de leitura e Fechar", Tipo::simples, false, false, "fechar"},
      {"página de leitura: Voltar", Tipo::pagina, false, false, "fechar"},
      {"página com campo", Tipo::pagina, false, true, "campo"},
      {"diálogo simples: uma árvore e Fechar", Tipo::simples, false, false, "fechar", Corpo::arvore},
      {"sobreposto: uma árvore e Fechar", Tipo::sobreposto, false, false, "fechar", Corpo::arvore},
      {"diálogo do kit: uma árvore e o ato", Tipo::kit, true, false, "confirmar", Corpo::arvore},
      {"diálogo simples com campo depois da árvore", Tipo::simples, false, true, "campo", Corpo::arvore},
      {"diálogo simples: a árvore que escolheu", Tipo::simples, false, false, "arvore", Corpo::arvoreEscolhida},
      {"página: a sua lista", Tipo::pagina, false, false, "arvore", Corpo::arvore},
      // a picker's list (its rows chosen by Enter or a click) keeps what the toolkit gave it
      {"diálogo simples: uma lista de escolher e Cancelar", Tipo::simples, false, false, "arvore",
       Corpo::listaDeEscolher},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    JanelaComMenu j;
    auto* tela = new QWidget;
    auto* tv = new QVBoxLayout(tela);
    auto* abridor = new QPushButton(QStringLiteral("Abrir"), tela);
    tv->addWidget(abridor);
    j.pilha->addWidget(tela);
    ASSERT_TRUE(j.mostrar());
    abridor->setFocus();
    const auto conteudo = [&](QWidget* pai, QVBoxLayout* v) {
      if (c.corpo != Corpo::leitura) {
        // first in the window's chain, as a dialog built top to bottom has it
        auto* arvore = new QTreeWidget(pai);
        arvore->setObjectName(QStringLiteral("arvore"));
        arvore->setHeaderHidden(true);
        auto* grupo = new QTreeWidgetItem(arvore, {QStringLiteral("Vendas")});
        new QTreeWidgetItem(grupo, {QStringLiteral("Desconto em Itens")});
        if (c.corpo == Corpo::listaDeEscolher) QObject::connect(arvore, &QTreeWidget::itemActivated, pai, [] {});
        v->addWidget(arvore);
        if (c.corpo == Corpo::arvoreEscolhida) arvore->setFocus();
      }
      if (c.comCampo) {
        auto* campo = new QLineEdit(pai);
        campo->setObjectName(QStringLiteral("campo"));
        v->addWidget(campo);
      }
      if (c.corpo == Corpo::leitura) v->addWidget(corpoDeLeitura());
      auto* fechar = new QPushButton(QStringLiteral("Fechar"), pai);
      fechar->setObjectName(QStringLiteral("fechar"));
      fechar->setAutoDefault(false);
      v->addWidget(fechar);
    };
    QPointer<QWidget> aberto;
    switch (c.tipo) {
      case Tipo::sobreposto: {
        auto* d = new AppOverlayDialog(tela, 0.45, true);
        auto* v = new QVBoxLayout(d->card());
        conteudo(d->card(), v);
        new AppFocusTrap(d);
        d->openOver();
        aberto = d;
        break;
      }
      case Tipo::kit: {
        auto* corpo = new QWidget;
        auto* v = new QVBoxLayout(corpo);
        conteudo(corpo, v);
        AppDialog::Options o;
        auto* confirmar = AppButton::primary(QStringLiteral("Confirmar"), [] {});
        confirmar->setObjectName(QStringLiteral("confirmar"));
        o.actions = {confirmar};
        auto* d = new AppDialog(tela, QStringLiteral("Picos"), corpo, o);
        d->openOver();
        aberto = d;
        break;
      }
      case Tipo::simples: {
        auto* d = new QDialog(tela);
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* v = new QVBoxLayout(d);
        conteudo(d, v);
        d->open();
        aberto = d;
        break;
      }
      case Tipo::pagina:
        abrirPaginaSobreposta(tela, [&](std::function<void()>) -> QWidget* {
          auto* p = new QWidget;
          auto* v = new QVBoxLayout(p);
          conteudo(p, v);
          aberto = p;
          return p;
        });
        break;
    }
    ASSERT_TRUE(aberto);
    QWidget* esperado = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (QWidget* w : aberto->window()->findChildren<QWidget*>(QString::fromLatin1(c.esperado)))
            if (w->isVisible()) esperado = w;
          return esperado && QApplication::focusWidget() == esperado;
        },
        2000))
        << "foco em " << nomeDe(QApplication::focusWidget()).toStdString();
    // nothing moved it away a moment later
    girar();
    EXPECT_EQ(QApplication::focusWidget(), esperado) << nomeDe(QApplication::focusWidget()).toStdString();
    if (c.tipo == Tipo::pagina)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (auto* d = qobject_cast<QDialog*>(aberto->window()))
      d->reject();
    girar();
  }
}

// A page or a kit dialog that fills itself once its data has loaded opens with the keys on its
// main act, and its first field takes them over once it shows, also when it is built inside the
// page's scroll area (laid out there, out of the page's own layout).
TEST(LugarDasTeclas, APageOrDialogWhoseFieldShowsAfterItsLoadHandsTheKeysToIt) {
  const AppliedTheme tema;
  JanelaComMenu j;
  auto* tela = new QWidget;
  auto* tv = new QVBoxLayout(tela);
  auto* abridor = new QPushButton(QStringLiteral("Abrir"), tela);
  tv->addWidget(abridor);
  j.pilha->addWidget(tela);
  ASSERT_TRUE(j.mostrar());
  abridor->setFocus();
  QPointer<QVBoxLayout> corpo;
  QPointer<QWidget> pagina;
  abrirPaginaSobreposta(tela, [&](std::function<void()>) -> QWidget* {
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    auto* nova = AppButton::primary(QStringLiteral("Nova Série"), [] {});
    nova->setObjectName(QStringLiteral("nova"));
    v->addWidget(nova);
    auto* area = new QScrollArea(p);
    area->setWidgetResizable(true);
    auto* dentro = new QWidget;
    corpo = new QVBoxLayout(dentro);
    corpo->addWidget(new QLabel(QStringLiteral("Carregando séries fiscais...")));
    area->setWidget(dentro);
    v->addWidget(area);
    pagina = p;
    return p;
  });
  ASSERT_TRUE(pagina);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("nova"); },
      2000))
      << nomeDe(QApplication::focusWidget()).toStdString();
  girar();
  // the load ends: the filters built where the loading text was
  auto* filtro = new QLineEdit;
  filtro->setObjectName(QStringLiteral("filtro"));
  corpo->addWidget(filtro);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == filtro; }, 2000))
      << nomeDe(QApplication::focusWidget()).toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  girar();

  // a kit dialog that loads its record (a store's details) the same: its save holds the keys
  // while it loads, its first field takes them once shown
  abridor->setFocus();
  auto* conteudo = new QWidget;
  auto* cv = new QVBoxLayout(conteudo);
  auto* pilha = new QStackedWidget;
  pilha->addWidget(new QLabel(QStringLiteral("Carregando...")));
  auto* formulario = new QWidget;
  auto* nome = new QLineEdit(formulario);
  nome->setObjectName(QStringLiteral("nome"));
  (new QVBoxLayout(formulario))->addWidget(nome);
  pilha->addWidget(formulario);
  cv->addWidget(pilha);
  AppDialog::Options o;
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Alterações"), [] {});
  salvar->setObjectName(QStringLiteral("salvar"));
  o.actions = {salvar};
  QPointer<AppDialog> d = new AppDialog(tela, QStringLiteral("Loja Principal"), conteudo, o);
  d->openOver();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == salvar; }, 2000))
      << nomeDe(QApplication::focusWidget()).toStdString();
  girar();
  pilha->setCurrentWidget(formulario);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == nome; }, 2000))
      << nomeDe(QApplication::focusWidget()).toStdString();
  if (d) d->reject();
  girar();
}

// Closing a dialog or a page gives the keys back to the control that opened it, or, when the
// screen was built again meanwhile, to the control at its place, never to the side menu; a screen
// that reads its data again once the window closed (nothing to focus while it loads) has them at
// that place once it is built again.
TEST(LugarDasTeclas, ClosingGivesTheKeysBackToTheOpenersPlaceThoughTheScreenWasRebuilt) {
  const AppliedTheme tema;
  enum class Tipo { simples, kit, pagina };
  // recarregada: read again at once as the window closes; lidaDepois: the read ends a while after
  // the keys were given back, and the control holding them goes then
  enum class Tela { igual, refeita, recarregada, lidaDepois };
  for (const Tipo tipo : {Tipo::simples, Tipo::kit, Tipo::pagina}) {
    for (const Tela depois : {Tela::igual, Tela::refeita, Tela::recarregada, Tela::lidaDepois}) {
      const bool refeita = depois == Tela::refeita;
      SCOPED_TRACE(std::string(tipo == Tipo::simples ? "diálogo simples"
                               : tipo == Tipo::kit   ? "diálogo do kit"
                                                     : "página") +
                   (refeita                       ? ", tela refeita"
                    : depois == Tela::recarregada ? ", tela lida de novo ao fechar"
                    : depois == Tela::lidaDepois  ? ", tela lida de novo depois de fechar"
                                                  : ""));
      JanelaComMenu j;
      TelaQueRefaz t(j.pilha);
      std::function<void()> fechar;
      const auto aoFechar = [&t, depois] {
        if (depois == Tela::recarregada) t.recarregar();
        if (depois == Tela::lidaDepois) QTimer::singleShot(200, t.tela, [&t] { t.recarregar(); });
      };
      t.aoAbrir = [&] {
        switch (tipo) {
          case Tipo::simples: {
            auto* d = new QDialog(t.tela);
            d->setAttribute(Qt::WA_DeleteOnClose);
            auto* v = new QVBoxLayout(d);
            auto* lista = new QLabel(QStringLiteral("histórico"), d);
            v->addWidget(lista);
            v->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [d] { d->accept(); }));
            QObject::connect(d, &QDialog::finished, t.tela, [aoFechar](int) { aoFechar(); });
            d->open();
            break;
          }
          case Tipo::kit: {
            AppDialog::Options o;
            auto* d = new AppDialog(t.tela, QStringLiteral("Histórico"), new QLabel(QStringLiteral("histórico")), o);
            QObject::connect(d, &QDialog::finished, t.tela, [aoFechar](int) { aoFechar(); });
            d->openOver();
            break;
          }
          case Tipo::pagina:
            abrirPaginaSobreposta(
                t.tela,
                [&](std::function<void()> f) -> QWidget* {
                  fechar = f;
                  auto* p = new QWidget;
                  auto* v = new QVBoxLayout(p);
                  auto* voltar = new QPushButton(QStringLiteral("Voltar"), p);
                  voltar->setAutoDefault(false);
                  v->addWidget(voltar);
                  return p;
                },
                aoFechar);
            break;
        }
      };
      ASSERT_TRUE(j.mostrar());
      t.botao(QStringLiteral("abrir"))->setFocus();
      QTest::keyClick(t.botao(QStringLiteral("abrir")), Qt::Key_Space);
      girar();
      QWidget* modal = QApplication::activeModalWidget();
      if (tipo != Tipo::pagina) {
        ASSERT_NE(modal, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
      }
      // the screen's data changed while the window was over it: its body built again
      if (refeita) t.refazer();
      girar();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      girar();
      if (depois == Tela::lidaDepois) QTest::qWait(250);
      if (depois == Tela::recarregada || depois == Tela::lidaDepois)
        (void)QTest::qWaitFor([&] { return t.botao(QStringLiteral("abrir")) != nullptr; }, 2000);
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return QApplication::focusWidget() == t.botao(QStringLiteral("abrir")); }, 1000))
          << "as teclas em " << nomeDe(QApplication::focusWidget()).toStdString();
    }
  }
}

// A screen's body rebuilt while it held the keys (hidden and deleted, or only deleted) leaves
// them at the same place of the new body; a form's page that returns to its list leaves them on
// the list's first field; the side menu never has them.
TEST(LugarDasTeclas, ABodyRebuiltWhileHoldingTheKeysKeepsThemInTheScreen) {
  for (const bool esconder : {true, false}) {
    SCOPED_TRACE(esconder ? "escondido e apagado" : "apagado depois");
    for (const char* onde : {"busca", "atualizar", "abrir"}) {
      SCOPED_TRACE(onde);
      JanelaComMenu j;
      TelaQueRefaz t(j.pilha);
      t.aoAbrir = [] {};
      ASSERT_TRUE(j.mostrar());
      t.corpo->findChild<QWidget*>(QString::fromLatin1(onde))->setFocus();
      girar();  // the user is there a while before the screen rebuilds
      t.refazer(esconder);
      girar();
      QWidget* foco = QApplication::focusWidget();
      ASSERT_NE(foco, nullptr);
      EXPECT_EQ(foco, t.corpo->findChild<QWidget*>(QString::fromLatin1(onde))) << nomeDe(foco).toStdString();
    }
  }
  // a page of the screen's own stack that hands over to another (the form back to its list)
  JanelaComMenu j;
  auto* tela = new QWidget;
  auto* v = new QVBoxLayout(tela);
  auto* interna = new QStackedWidget(tela);
  v->addWidget(interna);
  j.pilha->addWidget(tela);
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  auto* novo = new QPushButton(QStringLiteral("Novo"), lista);
  auto* busca = new QLineEdit(lista);
  lv->addWidget(novo);
  lv->addWidget(busca);
  auto* form = new QWidget;
  auto* fv = new QVBoxLayout(form);
  auto* nome = new QLineEdit(form);
  fv->addWidget(nome);
  interna->addWidget(lista);
  interna->addWidget(form);
  interna->setCurrentWidget(form);
  ASSERT_TRUE(j.mostrar());
  nome->setFocus();
  // the save rebuilds the list and drops the form
  form->hide();
  interna->setCurrentWidget(lista);
  interna->removeWidget(form);
  form->deleteLater();
  girar();
  EXPECT_EQ(QApplication::focusWidget(), busca) << nomeDe(QApplication::focusWidget()).toStdString();
}

class LugarDasTeclasNasTelas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("lugar.db")));
  }
  void TearDown() override {
    telas_da_navegacao::esperarTrabalhos();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
};

// Over every screen of the navigation: its last control, holding the keys, is hidden as a rebuild
// hides what it replaces; the keys stay in the screen, on what it still shows, never on the side
// menu where the keys' order goes round to.
TEST_F(LugarDasTeclasNasTelas, APartRebuiltWhileHoldingTheKeysLeavesThemInEveryScreen) {
  const AppliedTheme tema;
  QStringList falhas;
  int refeitas = 0;
  for (const QString& id : telas_da_navegacao::idsComTela()) {
    const ModuleScreenFactory fabrica = ModuleRegistry::factoryOf(id);
    if (!fabrica) continue;
    JanelaComMenu j;
    QWidget* tela = fabrica(&j.janela, {});
    if (!tela) continue;
    j.pilha->addWidget(tela);
    j.pilha->setCurrentWidget(tela);
    if (!j.mostrar()) {
      falhas << id + QStringLiteral(": a janela não ficou ativa");
      continue;
    }
    telas_da_navegacao::esperarTrabalhos();
    // the screen's last control before the keys' order goes round to the menu
    QWidget* foco = AppKeyboardNavigation::findFocusable(j.menu, false);
    if (QWidget* modal = QApplication::activeModalWidget(); modal || !foco || !tela->isAncestorOf(foco)) {
      if (modal) modal->close();
      telas_da_navegacao::esperarTrabalhos();
      continue;
    }
    // what the screen still shows once the control is gone
    bool restaControle = false;
    for (QWidget* w : tela->findChildren<QWidget*>())
      if (w != foco && !foco->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
          (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == &j.janela)
        restaControle = true;
    if (!restaControle) continue;
    foco->setFocus(Qt::OtherFocusReason);
    girar();
    // a screen that puts the keys on its own field once shown (a form opening) is walked from there
    if (QApplication::focusWidget() != foco) continue;
    const QString nome = id + QStringLiteral(": ") + nomeDe(foco);
    // hidden as a rebuild does with what it replaces (deleting it would pull it from under the
    // screen, which keeps it): Qt lets the keys go on round to the menu
    QPointer<QWidget> parte(foco);
    foco->hide();
    girar();
    ++refeitas;
    QWidget* agora = QApplication::focusWidget();
    if (!agora || !tela->isAncestorOf(agora)) falhas << nome + QStringLiteral(" -> ") + nomeDe(agora);
    if (parte) parte->show();
    telas_da_navegacao::esperarTrabalhos();
  }
  EXPECT_GE(refeitas, 40);
  EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " de " << refeitas << ":\n"
                                << falhas.join(QStringLiteral("\n")).toStdString();
}

// A screen's button pressed by Enter: the page or dialog it opens has the keys on its first field
// once loaded, and Escape gives them back to the button (or what the screen built at its place
// when it read its data again), never to the side menu.
TEST_F(LugarDasTeclasNasTelas, WhatAScreensButtonOpensTakesTheKeysAndGivesThemBack) {
  const AppliedTheme tema;
  struct Caso {
    const char* tela;
    QString botao;  // its name, or its text
    bool abreComCampo;
  };
  const Caso casos[] = {
      {"fiscal_config", QStringLiteral("gerenciarSeries"), true},
      {"fiscal_config", QStringLiteral("gerenciarNaturezas"), true},
      {"conf_empresa_filiais", QStringLiteral("Editar Loja"), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tela) + " " + c.botao.toStdString());
    JanelaComMenu j;
    QWidget* tela = ModuleRegistry::factoryOf(QString::fromLatin1(c.tela))(&j.janela, {});
    ASSERT_NE(tela, nullptr);
    j.pilha->addWidget(tela);
    j.pilha->setCurrentWidget(tela);
    ASSERT_TRUE(j.mostrar());
    telas_da_navegacao::esperarTrabalhos();
    const auto achar = [&]() -> AppButton* {
      for (AppButton* b : tela->findChildren<AppButton*>())
        if (b->isVisible() && (b->objectName() == c.botao || b->label() == c.botao)) return b;
      return nullptr;
    };
    AppButton* botao = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (botao = achar()) != nullptr; }, 3000));
    botao->setFocus(Qt::TabFocusReason);
    QTest::keyClick(botao, Qt::Key_Return);
    QWidget* sobre = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if ((sobre = QApplication::activeModalWidget())) return true;
          for (QObject* o : j.janela.children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && w->objectName() == "paginaSobreposta")
              return (sobre = w) != nullptr;
          return false;
        },
        3000));
    telas_da_navegacao::esperarTrabalhos();
    if (c.abreComCampo) {
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f == AppKeyboardNavigation::openingField(sobre);
          },
          3000))
          << "as teclas em " << nomeDe(QApplication::focusWidget()).toStdString() << ", o primeiro campo é "
          << nomeDe(AppKeyboardNavigation::openingField(sobre)).toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    telas_da_navegacao::esperarTrabalhos();
    // the button, or, when the screen built its controls anew while loaded, the control the kit
    // finds at its place: the keys stay in the screen, never on the side menu
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          QWidget* f = QApplication::focusWidget();
          return f && tela->isAncestorOf(f) && achar() && !QApplication::activeModalWidget();
        },
        3000))
        << "as teclas em " << nomeDe(QApplication::focusWidget()).toStdString();
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
    telas_da_navegacao::esperarTrabalhos();
  }
}

}  // namespace
