// What is typed from the key that opens a dialog on lands in the dialog's field, in order, even
// when every key reaches the program before the dialog is the focused window: the window system
// still addresses them to the window behind, which the dialog blocks.
#include "core/widgets/teclas_da_abertura.h"
#include "core/widgets/app_overlay_dialog.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#ifdef BALCORA_COM_XCB
#include <xcb/xcb.h>
#endif

#include <functional>

namespace {

// The counter in small: a code field whose F10 opens a dialog with one field; Enter there
// accepts it.
struct Balcao {
  QWidget janela;
  QLineEdit* codigo = new QLineEdit(&janela);
  QPointer<AppOverlayDialog> dialogo;
  QPointer<QLineEdit> campo;
  QString aceito;
  bool abriu = false;

  struct AoF10 : QObject {
    std::function<void()> abrir;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F10) return false;
      abrir();
      return true;
    }
  } aoF10;

  Balcao() {
    janela.resize(800, 600);
    (new QVBoxLayout(&janela))->addWidget(codigo);
    aoF10.abrir = [this] {
      abriu = true;
      dialogo = new AppOverlayDialog(&janela, 0.4, true);
      auto* v = new QVBoxLayout(dialogo->card());
      campo = new QLineEdit;
      v->addWidget(campo);
      QObject::connect(campo, &QLineEdit::returnPressed, dialogo, [this] {
        aceito = campo->text();
        dialogo->accept();
      });
      dialogo->openOver();
    };
    codigo->installEventFilter(&aoF10);
    janela.show();
    janela.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    codigo->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return codigo->hasFocus(); }));
  }
  ~Balcao() {
    if (dialogo) delete dialogo;
  }
  // done: the dialog took the keys meant for it, and no key is still held
  bool assentou() {
    return QTest::qWaitFor([&] { return abriu && (!dialogo || !dialogo->isVisible() || (campo && campo->hasFocus())); },
                           3000) &&
           (QTest::qWait(150), true);
  }
};

Qt::Key teclaDe(QChar c) {
  if (c.isDigit()) return Qt::Key(Qt::Key_0 + c.digitValue());
  if (c == QLatin1Char(',')) return Qt::Key_Comma;
  if (c == QLatin1Char('\n')) return Qt::Key_Return;
  return Qt::Key_unknown;
}

struct Caso {
  const char* digitado;
  const char* noDialogo;
  const char* atras;
};
// Enter inside the dialog closes it: what follows goes back to the field behind, after it
const Caso kCasos[] = {
    {"150,00", "150,00", ""},
    {"12\n34", "12", "34"},
};

}  // namespace

TEST(TeclasDaAbertura, KeysPostedWithTheOpeningKeyLandInTheDialogInOrder) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.digitado);
    Balcao b;
    // to the window the system holds focused, which hands them to its focused field
    QWindow* janela = b.janela.windowHandle();
    const auto postar = [&](Qt::Key k, const QString& t) {
      QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
      QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
    };
    postar(Qt::Key_F10, QString());
    for (const QChar ch : QString::fromLatin1(c.digitado))
      postar(teclaDe(ch), ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch));
    ASSERT_TRUE(b.assentou());
    const QString noDialogo = b.dialogo && b.dialogo->isVisible() ? b.campo->text() : b.aceito;
    EXPECT_EQ(noDialogo, QString::fromLatin1(c.noDialogo));
    EXPECT_EQ(b.codigo->text(), QString::fromLatin1(c.atras));
  }
}

namespace {

// The counter in small for a question: a code field whose ESC opens "Limpar Carrinho?", its "yes"
// holding the focus and counting each answer.
struct PerguntaDoBalcao {
  QWidget janela;
  QLineEdit* codigo = new QLineEdit(&janela);
  QPointer<AppOverlayDialog> pergunta;
  int sim = 0;

  struct AoEsc : QObject {
    std::function<void()> abrir;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
      abrir();
      return true;
    }
  } aoEsc;

  PerguntaDoBalcao() {
    janela.resize(800, 600);
    (new QVBoxLayout(&janela))->addWidget(codigo);
    aoEsc.abrir = [this] {
      pergunta = new AppOverlayDialog(&janela, 0.4, false);
      auto* v = new QVBoxLayout(pergunta->card());
      v->addWidget(new QLabel(QStringLiteral("Limpar Carrinho?")));
      v->addWidget(AppButton::secondary(QStringLiteral("CANCELAR (ESC)"), [d = pergunta.data()] { d->reject(); }));
      auto* limpar = AppButton::danger(QStringLiteral("SIM, LIMPAR"), [this, d = pergunta.data()] {
        ++sim;
        d->accept();
      });
      v->addWidget(limpar);
      limpar->setFocus(Qt::OtherFocusReason);
      pergunta->openOver();
    };
    codigo->installEventFilter(&aoEsc);
  }

  bool mostrar() {
    janela.show();
    janela.activateWindow();
    if (!QTest::qWaitForWindowActive(&janela)) return false;
    codigo->setFocus();
    return true;
  }
};

}  // namespace

// A question (a dialog with no field, its "yes" holding the focus, as the counter's "Limpar
// Carrinho?") opened by ESC with a code and its Enter typed at once: those keys answer nothing and
// the question stays; an Enter pressed once it shows answers it.
TEST(TeclasDaAbertura, AQuestionTakesOnlyTheKeysPressedOnceItShows) {
  PerguntaDoBalcao b;
  ASSERT_TRUE(b.mostrar());
  auto& pergunta = b.pergunta;
  auto& sim = b.sim;
  auto& janela = b.janela;
  QWindow* w = janela.windowHandle();
  const auto postar = [&](Qt::Key k, const QString& t) {
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
  };
  postar(Qt::Key_Escape, QString());
  for (const QChar ch : QStringLiteral("1001\n"))
    postar(teclaDe(ch), ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pergunta && pergunta->isVisible(); }, 3000));
  QTest::qWait(AppButton::kGuardMs + 300);
  EXPECT_EQ(sim, 0);
  ASSERT_TRUE(pergunta && pergunta->isVisible());
  // once it shows, its Enter answers it
  ASSERT_TRUE(QTest::qWaitForWindowActive(pergunta));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sim == 1; }, 1000));
}

// On a screen the window system may hand over a code and its Enter typed with the ESC only once
// the question is up and focused, past any hold: their stamps, earlier than the question, tell
// them apart from an Enter pressed once it shows.
TEST(TeclasDaAbertura, AQuestionTakesNoKeyStampedBeforeItShowedThoughDeliveredAfter) {
  TeclasDaAbertura::julgarPelaHoraDaJanela(true);
  struct Desliga {
    ~Desliga() { TeclasDaAbertura::julgarPelaHoraDaJanela(false); }
  } desliga;
  PerguntaDoBalcao b;
  ASSERT_TRUE(b.mostrar());
  auto& pergunta = b.pergunta;
  auto& sim = b.sim;
  QLineEdit* codigo = b.codigo;
  const ulong esc = 5'000'000;
  const auto enviar = [](QObject* para, Qt::Key k, const QString& t, ulong hora) {
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent ev(tipo, k, Qt::NoModifier, t);
      ev.setTimestamp(hora);
      QCoreApplication::sendEvent(para, &ev);
    }
  };
  enviar(codigo, Qt::Key_Escape, QString(), esc);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pergunta && pergunta->isVisible(); }, 3000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(pergunta));
  QTest::qWait(AppButton::kGuardMs + 100);
  // typed 5 to 25 ms after the ESC, delivered now to the question's focused "yes"
  ulong hora = esc;
  for (const QChar ch : QStringLiteral("1001\n"))
    enviar(QApplication::focusWidget(), teclaDe(ch), ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch),
           hora += 5);
  QTest::qWait(100);
  EXPECT_EQ(sim, 0);
  ASSERT_TRUE(pergunta && pergunta->isVisible());
  // an Enter pressed once it shows, seconds later, answers it
  enviar(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"), esc + 3000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sim == 1; }, 1000));
}

// The same stamps in a dialog with a field: what was typed with its opening key is the field's.
TEST(TeclasDaAbertura, ADialogWithAFieldTakesTheKeysStampedWithItsOpeningKey) {
  TeclasDaAbertura::julgarPelaHoraDaJanela(true);
  struct Desliga {
    ~Desliga() { TeclasDaAbertura::julgarPelaHoraDaJanela(false); }
  } desliga;
  const auto enviar = [](QObject* para, Qt::Key k, const QString& t, ulong hora) {
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent ev(tipo, k, Qt::NoModifier, t);
      ev.setTimestamp(hora);
      QCoreApplication::sendEvent(para, &ev);
    }
  };
  Balcao balcao;
  ulong hora = 7'000'000;
  enviar(balcao.codigo, Qt::Key_F10, QString(), hora);
  ASSERT_TRUE(QTest::qWaitFor([&] { return balcao.campo && balcao.campo->hasFocus(); }, 3000));
  for (const QChar ch : QStringLiteral("150")) enviar(QApplication::focusWidget(), teclaDe(ch), QString(ch), hora += 5);
  EXPECT_EQ(balcao.campo->text(), QStringLiteral("150"));
}

// A line edit leaves its Enter unused (for a dialog's default button), so the same key goes on up
// its parents after the field's own action opened a dialog: that is not a key typed for the dialog.
// Held as one, it came back later as a second Enter: a second action behind the user's back, or
// the dialog's button pressed by nobody.
TEST(TeclasDaAbertura, TheEnterThatOpensADialogActsOnce) {
  for (const bool fechaAntes : {true, false}) {
    SCOPED_TRACE(fechaAntes ? "o aviso fechado, uma tecla depois" : "o aviso deixado aberto");
    QWidget janela;
    janela.resize(800, 600);
    auto* campo = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(campo);
    int acoes = 0;
    QPointer<AppOverlayDialog> aviso;
    QObject::connect(campo, &QLineEdit::returnPressed, &janela, [&] {
      ++acoes;
      aviso = new AppOverlayDialog(&janela, 0.5, false);
      aviso->setAttribute(Qt::WA_DeleteOnClose);
      auto* v = new QVBoxLayout(aviso->card());
      auto* ok = AppButton::primary(
          QStringLiteral("OK"), [d = aviso.data()] { d->accept(); }, aviso->card());
      v->addWidget(new QLabel(QStringLiteral("CNPJ inválido")));
      v->addWidget(ok);
      aviso->openOver();
    });
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_EQ(acoes, 1);
    ASSERT_TRUE(aviso && aviso->isVisible());
    if (fechaAntes) {
      aviso->close();
      QTest::keyClicks(campo, QStringLiteral("5"));
      QTest::qWait(50);
      EXPECT_EQ(campo->text(), QStringLiteral("5"));
    } else {
      // past the hold's limit, when what it kept is handed on anyway
      QTest::qWait(2000);
      EXPECT_TRUE(aviso && aviso->isVisible());
    }
    EXPECT_EQ(acoes, 1);
    if (aviso) aviso->close();
  }
}

#ifdef BALCORA_COM_XCB
namespace {

// The keys as the X server hands them: addressed to the window it takes as focused, all queued
// before the program reads the first.
struct TecladoX {
  xcb_connection_t* c = nullptr;
  xcb_window_t raiz = XCB_NONE;
  QList<xcb_keycode_t> codigos;  // index: keysym's position in `simbolos`
  xcb_keycode_t minimo = 0;
  QList<xcb_keysym_t> mapa;
  int porCodigo = 0;

  TecladoX() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    raiz = xcb_setup_roots_iterator(setup).data->root;
    minimo = setup->min_keycode;
    const auto cookie = xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
    if (!r) return;
    porCodigo = r->keysyms_per_keycode;
    const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(r);
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(r); ++i) mapa << s[i];
    free(r);
  }
  xcb_keycode_t codigo(xcb_keysym_t simbolo) const {
    for (int i = 0; i < mapa.size(); ++i)
      if (mapa.at(i) == simbolo && porCodigo > 0) return static_cast<xcb_keycode_t>(minimo + i / porCodigo);
    return 0;
  }
  void enviar(xcb_window_t para, xcb_keysym_t simbolo) {
    const xcb_keycode_t k = codigo(simbolo);
    ASSERT_NE(k, 0) << "no keycode for keysym " << simbolo;
    for (const uint8_t tipo : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t ev{};
      ev.response_type = tipo;
      ev.detail = k;
      ev.time = XCB_CURRENT_TIME;
      ev.root = raiz;
      ev.event = para;
      ev.child = XCB_NONE;
      ev.same_screen = 1;
      char bruto[32] = {};
      memcpy(bruto, &ev, sizeof ev);
      xcb_send_event(c, 0, para, tipo == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE, bruto);
    }
  }
};

xcb_keysym_t simboloDe(QChar ch) {
  if (ch == QLatin1Char('\n')) return 0xff0d;  // Return
  return ch.unicode();                         // digits and the comma are their Latin-1 codes
}

}  // namespace

TEST(TeclasDaAbertura, UnderX11KeysQueuedBehindTheOpeningKeyLandInTheDialogInOrder) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.digitado);
    Balcao b;
    TecladoX x;
    const auto janela = static_cast<xcb_window_t>(b.janela.windowHandle()->winId());
    x.enviar(janela, 0xffc7);  // F10
    for (const QChar ch : QString::fromLatin1(c.digitado)) x.enviar(janela, simboloDe(ch));
    xcb_flush(x.c);
    ASSERT_TRUE(b.assentou());
    const QString noDialogo = b.dialogo && b.dialogo->isVisible() ? b.campo->text() : b.aceito;
    EXPECT_EQ(noDialogo, QString::fromLatin1(c.noDialogo));
    EXPECT_EQ(b.codigo->text(), QString::fromLatin1(c.atras));
  }
}
#endif
