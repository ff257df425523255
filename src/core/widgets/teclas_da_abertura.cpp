#include "core/widgets/teclas_da_abertura.h"

#include "core/navigation/app_keyboard_navigation.h"
#include "platform/teclas_da_janela.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The window system stamps each key and click with its own clock, so a key delivered late still
// tells when it was pressed. The last stamp seen and when it was seen here give that clock's now.
class HoraDaJanela : public QObject {
 public:
  HoraDaJanela() : QObject(qApp) { qApp->installEventFilter(this); }

  static HoraDaJanela*& instancia() {
    static HoraDaJanela* h = nullptr;
    return h;
  }

  std::optional<ulong> agora() const {
    if (ultima_ == 0 || !desde_.isValid()) return std::nullopt;
    return ultima_ + static_cast<ulong>(desde_.elapsed());
  }

  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::KeyPress || t == QEvent::MouseButtonPress) {
      const ulong hora = static_cast<QInputEvent*>(e)->timestamp();
      if (hora != 0 && hora != ultima_) {
        ultima_ = hora;
        desde_.restart();
      }
    }
    return false;
  }

 private:
  ulong ultima_ = 0;
  QElapsedTimer desde_;
};

// Offscreen the keys come when they are sent, so none was typed ahead of a window; on a screen
// the window system queues them and may deliver one pressed before a question showed after it
bool& pelaHoraDaJanela() {
  static bool ligado = [] {
    const QString p = QGuiApplication::platformName();
    return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
  }();
  return ligado;
}

// nobody reads a question and answers it this fast: what comes stamped sooner was typed with the
// key that opened it (a scanner's code and its Enter)
constexpr ulong kLeituraMs = 200;

// A question takes only the keys pressed once it shows. Those typed while it opened that reach it
// after it is ready (the window system delivered them late) are known by their stamp.
class PerguntaPelaHora : public QObject {
 public:
  PerguntaPelaHora(QWidget* pergunta, ulong limite) : QObject(pergunta), pergunta_(pergunta), limite_(limite) {
    qApp->installEventFilter(this);
    vida_.start();
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
    // its stamps are all past by now
    if (!pergunta_ || vida_.elapsed() > static_cast<qint64>(kLeituraMs) * 20) {
      qApp->removeEventFilter(this);
      deleteLater();
      return false;
    }
    auto* w = qobject_cast<QWidget*>(o);
    auto* jw = qobject_cast<QWindow*>(o);
    const bool nela =
        (w && (w == pergunta_ || pergunta_->isAncestorOf(w))) || (jw && pergunta_->window()->windowHandle() == jw);
    auto* tecla = static_cast<QKeyEvent*>(e);
    const ulong hora = tecla->timestamp();
    if (!nela || tecla->key() == Qt::Key_Escape || hora == 0 || hora >= limite_) return false;
    // judged as the key comes: a dialog whose field is built after it opened is no question
    if (AppKeyboardNavigation::openingField(pergunta_)) return false;
    e->accept();
    return true;
  }

 private:
  QPointer<QWidget> pergunta_;
  ulong limite_;
  QElapsedTimer vida_;
};

void guardarPergunta(QWidget* alvo) {
  HoraDaJanela* hora = HoraDaJanela::instancia();
  if (!pelaHoraDaJanela() || !hora || !alvo) return;
  if (const std::optional<ulong> agora = hora->agora()) new PerguntaPelaHora(alvo, *agora + kLeituraMs);
}

void comecarAHora() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !HoraDaJanela::instancia())
    HoraDaJanela::instancia() = new HoraDaJanela;
}

// a window system that never activates the dialog still gets its keys through, late
constexpr int kLimiteMs = 1500;
constexpr int kLimiteAntesDeMostrarMs = 400;

class Retencao : public QObject {
 public:
  QPointer<QWidget> alvo;
  // the window the dialog opened over: where the focus goes back when it closes
  QPointer<QWidget> origem;
  // the windows the dialogs opened over: the window system's keys still go there
  QList<QPointer<QWidget>> abaixo;
  std::vector<std::unique_ptr<QKeyEvent>> fila;
  QTimer limite;
  bool entregando = false;
  bool terminado = false;
  // the target was on screen once: hidden after that, it went
  bool mostrado = false;

  Retencao() {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { tentar(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { tentar(); });
    limite.setSingleShot(true);
    connect(&limite, &QTimer::timeout, this, [this] { entregar(true); });
  }

  // The control that had the keys beneath when the dialog opened, while the event loop has not
  // run since. A control that leaves a key unused (a line edit's Enter, left for a dialog's
  // default button) has it handed on to its parents, the same key again: when its own action
  // opened the dialog, that handing-on is the opening key still under way, not typing.
  QPointer<QWidget> focoAbaixo;
  bool mesmaVolta = false;
  // the last key press this hold saw at its first control
  const QEvent* vistaAntes = nullptr;

  void para(QWidget* novo) {
    {
      QWidget* baixoJanela = novo->parentWidget() ? novo->parentWidget()->window() : nullptr;
      focoAbaixo = baixoJanela ? baixoJanela->focusWidget() : nullptr;
      mesmaVolta = true;
      vistaAntes = nullptr;
      QTimer::singleShot(0, this, [this] { mesmaVolta = false; });
    }
    QWidget* baixo = novo->parentWidget() ? novo->parentWidget()->window() : nullptr;
    if (!origem) origem = baixo;
    if (baixo) abaixo << baixo;
    alvo = novo;
    mostrado = novo->isVisible();
    connect(novo, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { tentar(); }); });
    // one built but not on screen yet shows within a moment, or was built ahead of its use
    limite.start(mostrado ? kLimiteMs : kLimiteAntesDeMostrarMs);
    TeclasDaJanela::reter();
  }

  bool foi() {
    if (alvo && alvo->isVisible()) mostrado = true;
    return !alvo || (mostrado && !alvo->isVisible());
  }

  bool dentro(QObject* o) const {
    if (!alvo) return false;
    if (o == alvo->windowHandle()) return true;
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == alvo || alvo->isAncestorOf(w));
  }

  // a key the window system gave a window beneath the dialog (a key sent to any other control,
  // one built again or of another window, is none of this hold's business)
  bool debaixo(QObject* o) const {
    QList<QWidget*> janelas;
    for (const QPointer<QWidget>& b : abaixo)
      if (b) janelas << b;
    // a page opens in a window it may have joined only after it was built
    if (alvo && !alvo->isWindow()) janelas << alvo->window();
    if (auto* w = qobject_cast<QWidget*>(o)) return janelas.contains(w->window());
    if (auto* jw = qobject_cast<QWindow*>(o))
      return std::any_of(janelas.cbegin(), janelas.cend(), [jw](QWidget* j) { return j->windowHandle() == jw; });
    return false;
  }

  bool pronto() const {
    if (!alvo || !alvo->isVisible()) return false;
    if (alvo->isWindow() && QGuiApplication::focusWindow() != alvo->windowHandle()) return false;
    QWidget* f = QApplication::focusWidget();
    return f && (f == alvo || alvo->isAncestorOf(f));
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (terminado || entregando || (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride))
      return false;
    // the opening key still on its way up its control's parents has done its work: it is no
    // typing for the dialog (held, it came back later as a second press), nor for another
    // handler further up (passed on, it opened the same dialog again). Its first delivery came
    // before this hold; a key typed after it is seen here first, at the control that has it.
    if (t == QEvent::KeyPress && mesmaVolta && focoAbaixo) {
      auto* w = qobject_cast<QWidget*>(o);
      const bool acima = w && w != focoAbaixo && w->isAncestorOf(focoAbaixo);
      if (!acima) {
        vistaAntes = e;
      } else if (e != vistaAntes) {
        e->accept();
        return true;
      }
    }
    // the dialog went (closed before its window turned active): this hold is over, and what
    // it held goes, in order, before this key
    if (foi()) {
      entregar(true);
      return false;
    }
    // a key addressed to the dialog itself is where it belongs, unless held ones go before it
    if (fila.empty() && (pronto() || dentro(o) || !debaixo(o))) {
      QTimer::singleShot(0, this, [this] { tentar(); });
      return false;
    }
    // the release of a key pressed before the hold (the one that opened the dialog) is no
    // typing: held, it would stop every key after it, the dialog's own included
    if (t == QEvent::KeyRelease) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      const bool pressaoRetida = std::any_of(fila.cbegin(), fila.cend(), [k](const std::unique_ptr<QKeyEvent>& f) {
        return f->type() == QEvent::KeyPress && f->key() == k;
      });
      if (!pressaoRetida) return false;
    }
    // a key held at its window never reaches the window's widgets: each is held once
    if (t == QEvent::ShortcutOverride) {
      e->accept();
      return true;
    }
    fila.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(e->clone())));
    QTimer::singleShot(0, this, [this] { tentar(); });
    return true;
  }

  void tentar() {
    if (terminado) return;
    if (pronto()) {
      entregar(false);
    } else if (foi()) {
      // the dialog went before it was ready: what was typed goes where the focus is now
      entregar(true);
    }
  }

  void entregar(bool mesmoSemEstarPronto) {
    if (entregando || terminado) return;
    entregando = true;
    QPointer<Retencao> self(this);
    while (!fila.empty() && (mesmoSemEstarPronto || pronto())) {
      std::unique_ptr<QKeyEvent> ev = std::move(fila.front());
      fila.erase(fila.begin());
      QObject* destino = alvo && alvo->isVisible() ? alvo->focusWidget() : nullptr;
      if (!destino) destino = QApplication::focusWidget();
      // the dialog closed and its window still has the focus a moment: the window beneath's
      if ((!destino || (alvo && !alvo->isVisible() && alvo->isAncestorOf(qobject_cast<QWidget*>(destino)))) && origem &&
          origem->isVisible())
        destino = origem->focusWidget() ? origem->focusWidget() : origem.data();
      if (!destino) destino = QGuiApplication::focusWindow();
      // a question (nothing to type into) takes only the keys pressed once it shows: a code and
      // its Enter typed while it opened are no answer to it. Escape, its "no", still leaves it
      auto* dw = qobject_cast<QWidget*>(destino);
      const bool naPergunta = dw && alvo && alvo->isVisible() && (dw == alvo || alvo->isAncestorOf(dw)) &&
                              ev->key() != Qt::Key_Escape && !AppKeyboardNavigation::openingField(alvo);
      if (destino && !naPergunta) QCoreApplication::sendEvent(destino, ev.get());
      if (!self) return;
    }
    entregando = false;
    // a key handed on may have opened another dialog that is not ready yet
    if (!fila.empty()) return;
    if (!mesmoSemEstarPronto && !pronto() && alvo && alvo->isVisible()) return;
    QWindow* janela = alvo && alvo->isVisible() ? alvo->window()->windowHandle() : QGuiApplication::focusWindow();
    // what the window system held was typed before the dialog was ready: a question takes none
    // of it but Escape, as with the keys held here
    const bool pergunta = alvo && alvo->isVisible() && !AppKeyboardNavigation::openingField(alvo);
    TeclasDaJanela::soltar(janela ? janela : QGuiApplication::focusWindow(),
                           pergunta ? TeclasDaJanela::Entrega::SoEscape : TeclasDaJanela::Entrega::Todas);
    terminado = true;
    qApp->removeEventFilter(this);
    limite.stop();
    deleteLater();
    if (instancia() == this) instancia() = nullptr;
  }

  static QPointer<Retencao>& instancia() {
    static QPointer<Retencao> r;
    return r;
  }
};

}  // namespace

namespace TeclasDaAbertura {

void reterPara(QWidget* alvo) {
  if (!alvo || !qApp) return;
  guardarPergunta(alvo);
  QPointer<Retencao>& r = Retencao::instancia();
  if (!r) r = new Retencao;
  r->para(alvo);
  // already in place (nothing to wait for): let the first key find it
  QTimer::singleShot(0, r.data(), [p = QPointer<Retencao>(r)] {
    if (p && p->fila.empty() && p->pronto()) p->entregar(false);
  });
}

void incluir(const QKeyEvent* tecla) {
  Retencao* r = Retencao::instancia();
  if (!tecla || !r) return;
  r->fila.insert(r->fila.begin(), std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(tecla->clone())));
  QTimer::singleShot(0, r, [p = QPointer<Retencao>(r)] {
    if (p) p->tentar();
  });
}

void concluir(QWidget* alvo) {
  Retencao* r = Retencao::instancia();
  if (r && alvo && r->alvo == alvo) r->entregar(true);
}

bool retendo() { return Retencao::instancia() && !Retencao::instancia()->fila.empty(); }

void julgarPelaHoraDaJanela(bool sim) { pelaHoraDaJanela() = sim; }

}  // namespace TeclasDaAbertura

Q_COREAPP_STARTUP_FUNCTION(comecarAHora)
