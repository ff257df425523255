#include "screens/fiscal/pagina_sobreposta.h"

#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_leave_guard.h"
#include "core/navigation/app_screen_shortcuts.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Tells each widget shown anywhere in the program, while it lives.
class VigiaDeMostrar : public QObject {
 public:
  VigiaDeMostrar(QObject* dono, std::function<void(QWidget*)> aoMostrar)
      : QObject(dono), aoMostrar_(std::move(aoMostrar)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) aoMostrar_(static_cast<QWidget*>(o));
    return false;
  }

 private:
  std::function<void(QWidget*)> aoMostrar_;
};

// Follows the size of the window it covers; Escape left by the page's controls goes back.
class CapaPagina : public QWidget {
 public:
  explicit CapaPagina(QWidget* janela) : QWidget(janela) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CapaPagina{background:#F8FAFC;}"));
    setFocusPolicy(Qt::StrongFocus);
    setProperty(AppScreenShortcuts::kCoversWindowProperty, true);
    setGeometry(janela->rect());
    janela->installEventFilter(this);
  }
  std::function<void()> voltar;

  // The page's first field takes the keys; none yet (a page that fills itself once its data has
  // loaded), the cover holds them, and the first field that shows afterwards takes them over.
  void seguirPagina(QWidget* pagina) {
    pagina_ = pagina;
    pagina->installEventFilter(this);
    // a part built inside the page's scroll area once its data loaded is laid out there, out of
    // the page's own layout: its showing is what tells its field is there
    vigia_ = new VigiaDeMostrar(this, [this](QWidget* w) {
      if (abrindo_ && pagina_ && pagina_->isAncestorOf(w)) agendarFoco();
    });
    focarPrimeiroCampo();
    QTimer::singleShot(0, this, [this] { focarPrimeiroCampo(); });
  }
  void focarPrimeiroCampo() {
    if (!pagina_ || !abrindo_ || !isVisible() || !ehAUltimaPagina()) return;
    QWidget* foco = window()->focusWidget();
    // once the keys are on the page, its opening is over: later rebuilds (a busy button that
    // lends the focus away) leave them where the page puts them
    if ((foco && foco != this && foco != reserva_ && isAncestorOf(foco)) ||
        AppKeyboardNavigation::focusOpeningField(pagina_)) {
      abrindo_ = false;
      pagina_->removeEventFilter(this);
      if (vigia_) vigia_->deleteLater();
      return;
    }
    // no field (an article to read, or not loaded yet): its main act or first control holds the
    // keys, so Tab starts there and Escape still goes back; a field shown later takes them over
    if (QWidget* controle = AppKeyboardNavigation::focusOnOpening(pagina_)) {
      reserva_ = controle;
      return;
    }
    setFocus(Qt::OtherFocusReason);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // the page's parts built again: shown on the next turn, when one of them can take the focus
    if (watched == pagina_ && event->type() == QEvent::LayoutRequest) agendarFoco();
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // a key that reached the window itself (its focused part gone) is the page's, the last laid over it
    if (watched == parentWidget() && event->type() == QEvent::KeyPress && isVisible() && ehAUltimaPagina()) {
      auto* tecla = static_cast<QKeyEvent*>(event);
      if (tecla->key() == Qt::Key_Escape && tecla->modifiers() == Qt::NoModifier && voltar) {
        tecla->accept();
        voltar();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  bool ehAUltimaPagina() const {
    const QObjectList irmaos = parentWidget()->children();
    for (qsizetype i = irmaos.size() - 1; i >= 0; --i)
      if (auto* w = qobject_cast<QWidget*>(irmaos.at(i));
          w && w->isVisible() && w->property(AppScreenShortcuts::kCoversWindowProperty).toBool())
        return w == this;
    return false;
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && voltar) {
      event->accept();
      voltar();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void agendarFoco() {
    if (focoPendente_) return;
    focoPendente_ = true;
    QTimer::singleShot(0, this, [this] {
      focoPendente_ = false;
      focarPrimeiroCampo();
    });
  }

  QPointer<QObject> vigia_;
  QPointer<QWidget> pagina_;
  QPointer<QWidget> reserva_;  // the control holding the keys while the page has no field
  bool focoPendente_ = false;
  bool abrindo_ = true;
};

}  // namespace

void abrirPaginaSobreposta(QWidget* contexto, const std::function<QWidget*(std::function<void()> fechar)>& criar,
                           std::function<void()> aoFechar) {
  if (!contexto) return;
  QWidget* janela = contexto->window();
  auto* capa = new CapaPagina(janela);
  capa->setObjectName(QStringLiteral("paginaSobreposta"));
  QPointer<QWidget> c(capa);
  // the focus the page found: it returns there once the page is gone, or to what holds its place
  // when the screen was built again meanwhile (a list after a save)
  const AppKeyboardNavigation::LugarDoFoco lugar = AppKeyboardNavigation::lugarDoFoco(janela);
  auto fechado = std::make_shared<bool>(false);
  auto fechar = [c, fechado, aoFechar, lugar] {
    if (*fechado) return;
    *fechado = true;
    if (c) {
      // the page's keys are not handed along the window's order on the way out (to the side
      // menu, or a control the screen merely has first): they go back where they were
      if (QWidget* foco = c->window()->focusWidget(); foco && c->isAncestorOf(foco)) foco->clearFocus();
      c->hide();
      c->deleteLater();
    }
    AppKeyboardNavigation::devolverFoco(lugar);
    if (aoFechar) aoFechar();
    // what the closing built again shows on the next turn; a page laid over meanwhile keeps the keys
    if (QWidget* j = lugar.janela)
      QTimer::singleShot(0, j, [lugar] {
        if (!lugar.janela) return;
        for (QObject* o : lugar.janela->children())
          if (auto* w = qobject_cast<QWidget*>(o);
              w && w->isVisible() && w->property(AppScreenShortcuts::kCoversWindowProperty).toBool())
            return;
        AppKeyboardNavigation::devolverFoco(lugar);
      });
  };
  auto* v = new QVBoxLayout(capa);
  v->setContentsMargins(0, 0, 0, 0);
  QWidget* tela = criar(fechar);
  tela->setParent(capa);
  v->addWidget(tela);
  QPointer<QWidget> t(tela);
  capa->voltar = [t, fechar] {
    if (auto* p = dynamic_cast<PaginaComVolta*>(t.data()))
      p->voltarDaPagina();
    else
      fechar();
  };
  capa->show();
  capa->raise();
  // the keys belong to the page now, not to the screen it covers
  capa->seguirPagina(tela);
}

void fecharPaginasSobrepostas(QWidget* contexto, std::function<void()> depois) {
  QPointer<QWidget> janela = contexto ? contexto->window() : nullptr;
  if (!janela) {
    if (depois) depois();
    return;
  }
  CapaPagina* topo = nullptr;
  const QObjectList filhos = janela->children();
  for (qsizetype i = filhos.size() - 1; i >= 0 && !topo; --i)
    if (auto* c = dynamic_cast<CapaPagina*>(filhos.at(i)); c && c->isVisible()) topo = c;
  if (!topo) {
    if (depois) depois();
    return;
  }
  if (!topo->voltar) return;
  QPointer<CapaPagina> t(topo);
  // a page that would lose work asks first; once it let go, its way back closes it and the next
  // page (or the caller) goes on; a page that stays keeps the screen beneath as it is
  AppLeaveGuard::confirmAll(topo, [t, janela, depois] {
    if (!t || !janela) return;
    t->voltar();
    if (t && t->isVisible()) return;
    fecharPaginasSobrepostas(janela, depois);
  });
}
