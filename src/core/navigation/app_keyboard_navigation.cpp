#include "core/navigation/app_keyboard_navigation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>

#include "core/constants/app_colors.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/teclas_da_abertura.h"

namespace AppKeyboardNavigation {
namespace {

bool takesTabFocus(QWidget* w, QWidget* window) {
  return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
         !w->focusProxy();
}

// The scroll under way on `bar` (a focus that moved a moment ago), if any
QPropertyAnimation* rolagemEmCurso(QScrollBar* bar) {
  auto* anim = bar->findChild<QPropertyAnimation*>(QStringLiteral("appRolagemDoFoco"), Qt::FindDirectChildrenOnly);
  return anim && anim->state() == QAbstractAnimation::Running ? anim : nullptr;
}

// Where `bar` is going: the end of the scroll under way, else where it is.
int destino(QScrollBar* bar) {
  QPropertyAnimation* anim = rolagemEmCurso(bar);
  return anim ? anim->endValue().toInt() : bar->value();
}

void animateTo(QScrollBar* bar, int target) {
  // one scroll at a time: an earlier one ending later would take the view back to its control
  if (QPropertyAnimation* antes = rolagemEmCurso(bar)) antes->stop();  // it deletes itself when stopped
  if (target == bar->value()) return;
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setObjectName(QStringLiteral("appRolagemDoFoco"));
  anim->setDuration(140);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void scrollInto(QScrollArea* area, QWidget* w) {
  QWidget* content = area->widget();
  if (!content || !content->isAncestorOf(w)) return;
  const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
  // judged where the view is going, not where a scroll under way has it now
  QScrollBar* bar = area->verticalScrollBar();
  const int viewH = area->viewport()->height();
  const int topo = destino(bar);
  if (r.top() < topo || r.bottom() > topo + viewH)
    animateTo(bar, std::clamp(r.top() - static_cast<int>(viewH * 0.3), bar->minimum(), bar->maximum()));
  // a strip that scrolls sideways (cards in a row) brings the control in by its nearer edge
  QScrollBar* side = area->horizontalScrollBar();
  const int viewW = area->viewport()->width();
  const int esquerda = destino(side);
  constexpr int kMargem = 12;
  if (r.left() < esquerda)
    animateTo(side, std::clamp(r.left() - kMargem, side->minimum(), side->maximum()));
  else if (r.right() > esquerda + viewW)
    animateTo(side,
              std::clamp(std::min(r.left() - kMargem, r.right() + kMargem - viewW), side->minimum(), side->maximum()));
}

bool entersChain(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

void collectWidget(QWidget* w, const QHash<QWidget*, int>& chainPos, QList<QWidget*>& out);

// Whether `layout` or one of the layouts inside it places `w`.
bool colocadoPeloLayout(QLayout* layout, const QWidget* w) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (!item) continue;
    if (item->widget() == w) return true;
    if (QLayout* inner = item->layout(); inner && colocadoPeloLayout(inner, w)) return true;
  }
  return false;
}

void collectLayout(QLayout* layout, const QHash<QWidget*, int>& chainPos, QList<QWidget*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (!item) continue;
    if (QWidget* w = item->widget()) {
      collectWidget(w, chainPos, out);
    } else if (QLayout* inner = item->layout()) {
      collectLayout(inner, chainPos, out);
    }
  }
}

void collectWidget(QWidget* w, const QHash<QWidget*, int>& chainPos, QList<QWidget*>& out) {
  if (w->isWindow()) return;
  if (entersChain(w)) out << w;
  if (auto* area = qobject_cast<QScrollArea*>(w)) {
    if (area->widget()) collectWidget(area->widget(), chainPos, out);
    return;
  }
  if (QLayout* layout = w->layout()) {
    collectLayout(layout, chainPos, out);
    // a control placed by hand over what the layout holds (a card's whole-face button) follows it
    for (QObject* o : w->children())
      if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && !colocadoPeloLayout(layout, c))
        collectWidget(c, chainPos, out);
    return;
  }
  // placed by hand: its controls keep the order they have among themselves
  if (entersChain(w)) return;
  QList<QWidget*> inner;
  for (QWidget* c : w->findChildren<QWidget*>())
    if (!c->isWindow() && entersChain(c) && chainPos.contains(c)) inner << c;
  std::sort(inner.begin(), inner.end(),
            [&chainPos](QWidget* a, QWidget* b) { return chainPos.value(a) < chainPos.value(b); });
  out << inner;
}

}  // namespace

namespace {

QList<QWidget*> controlsByLayout(QWidget* scope) {
  QHash<QWidget*, int> chainPos;
  QWidget* w = scope;
  for (int i = 0; i < 20000; ++i) {
    chainPos.insert(w, i);
    w = w->nextInFocusChain();
    if (!w || w == scope) break;
  }
  QList<QWidget*> order;
  if (QLayout* layout = scope->layout()) {
    collectLayout(layout, chainPos, order);
  } else {
    for (QObject* o : scope->children())
      if (o->isWidgetType()) collectWidget(static_cast<QWidget*>(o), chainPos, order);
  }
  return order;
}

QList<QWidget*> shownControls(QWidget* scope) {
  QList<QWidget*> shown;
  for (QWidget* w : controlsByLayout(scope))
    if (w->isVisibleTo(scope)) shown << w;
  return shown;
}

void focusAtRankLater(QPointer<QWidget> scope, int rank, bool scroll, int rounds) {
  if (!scope) return;
  // the rebuilt controls are shown by the event loop: look for them after it
  QTimer::singleShot(0, scope, [scope, rank, scroll, rounds] {
    if (!scope) return;
    if (!scope->isVisible()) {
      if (rounds > 0) focusAtRankLater(scope, rank, scroll, rounds - 1);
      return;
    }
    const QList<QWidget*> shown = shownControls(scope);
    if (rank >= shown.size() || !shown[rank]->isEnabled()) return;
    shown[rank]->setFocus(Qt::OtherFocusReason);
    if (scroll) ensureVisible(shown[rank]);
  });
}

}  // namespace

void focusPastRank(QWidget* scope, int rank) {
  if (!scope || rank < 0) return;
  QPointer<QWidget> s(scope);
  // after the rebuild's own placing of the focus (focusAtRank), one turn later
  QTimer::singleShot(0, scope, [s, rank] {
    QTimer::singleShot(0, s, [s, rank] {
      if (!s || !s->isVisible()) return;
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != s->window()) return;
      const QList<QWidget*> shown = shownControls(s);
      if (rank >= shown.size()) return;
      nextFocus(shown[rank]);
    });
  });
}

int focusRank(QWidget* scope, QWidget* focus) {
  if (!focus) focus = QApplication::focusWidget();
  if (!scope || !focus || !scope->isAncestorOf(focus)) return -1;
  const QList<QWidget*> shown = shownControls(scope);
  // the control itself, else the innermost one holding it (a field whose editor has the focus)
  int holder = -1;
  for (int i = 0; i < shown.size(); ++i) {
    if (shown[i] == focus) return i;
    if (shown[i]->isAncestorOf(focus)) holder = i;
  }
  return holder;
}

void focusAtRank(QWidget* scope, int rank, bool scroll) {
  if (!scope || rank < 0) return;
  focusAtRankLater(scope, rank, scroll, 3);
}

void orderFocusByLayout(QWidget* scope) {
  if (!scope) return;
  const QList<QWidget*> order = controlsByLayout(scope);
  for (int i = 1; i < order.size(); ++i)
    if (order[i - 1]->window() == order[i]->window()) QWidget::setTabOrder(order[i - 1], order[i]);
}

void orderFocusAround(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (p->property(kTabPeloLayoutProperty).toBool()) {
      orderFocusByLayout(p);
      return;
    }
    if (p->isWindow()) return;
  }
}

void ensureVisible(QWidget* widget) {
  if (!widget) return;
  QPointer<QWidget> guard(widget);
  QTimer::singleShot(0, widget, [guard] {
    if (!guard || !guard->isVisible()) return;
    for (QWidget* p = guard->parentWidget(); p; p = p->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(p)) scrollInto(area, guard);
    }
  });
}

QWidget* findFocusable(QWidget* from, bool forward) {
  if (!from) return nullptr;
  orderFocusAround(from);
  QWidget* window = from->window();
  QWidget* w = from;
  for (int guard = 0; guard < 10000; ++guard) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == from) return nullptr;
    if (takesTabFocus(w, window)) return w;
  }
  return nullptr;
}

namespace {

QWidget* campoComposto(QWidget* w) {
  for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (p->property(kCampoCompostoProperty).toBool()) return p;
  return nullptr;
}

}  // namespace

namespace {

// A button beside a field (a search, "+3d", "Zerar Tudo", "Limpar filtros"), a tab's title and a
// text shown read-only are a click or a Tab away: Enter passes them while a control to fill follows.
// So is a choice (a switch, a box, a radio, a mode card): an Enter on it would flip it, and walking
// a form never changes a value.
bool passadoPeloEnter(const QWidget* w) {
  if (w->property(kAbreSeletorProperty).toBool()) return false;
  if (holdsChoice(w)) return true;
  // a chip that opens its list of choices is a picker, the next control to fill
  if (auto* t = qobject_cast<const QToolButton*>(w); t && t->menu()) return false;
  if (actsOnClick(w)) return true;
  if (qobject_cast<const QTabBar*>(w)) return true;
  // a body that scrolls holds controls, it is none (a list the keys walk is)
  if (qobject_cast<const QScrollArea*>(w)) return !w->property(kListaDoTecladoProperty).toBool();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->isReadOnly();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->isReadOnly();
  return false;
}

// The main act of a form or dialog (its save, its confirmation): the kit's button of primary
// emphasis. A danger one ("Excluir") is no place for a walk to end.
bool atoPrincipal(const QWidget* w) {
  return w->inherits("AppButton") && w->property("emphasis").toString() == QLatin1String("primary");
}

bool ehFormulario(const QWidget* w) {
  return w->property(kTabPeloLayoutProperty).toBool() || w->property(kFormularioProperty).toBool();
}

// Where Enter looks for the next control: the form or dialog the field is in, else the screen
// (the page of the window's stack), never the window's menus around it.
QWidget* escopoDoEnter(QWidget* from) {
  QWidget* tela = nullptr;
  for (QWidget* p = from->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    if (ehFormulario(p)) return p;
    if (!tela && qobject_cast<QStackedWidget*>(p->parentWidget())) tela = p;
  }
  return tela ? tela : from->window();
}

// The controls after `from` in its window's order before the order goes back to the top.
QSet<QWidget*> depoisDe(QWidget* from) {
  QSet<QWidget*> depois;
  QWidget* janela = from->window();
  QWidget* w = from;
  for (int guard = 0; guard < 20000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == from || w == janela) break;
    depois.insert(w);
  }
  return depois;
}

}  // namespace

QWidget* findNextPastField(QWidget* from) {
  if (!from) return nullptr;
  QWidget* dono = campoComposto(from);
  QWidget* escopo = escopoDoEnter(from);
  QWidget* primeiro = nullptr;
  QWidget* outro = nullptr;   // no button follows: what does
  QWidget* salvar = nullptr;  // the form's main act among the buttons that follow
  std::optional<QSet<QWidget*>> depois;
  QWidget* w = from;
  // the field's own buttons (a search, a look-up) are a click away, never Enter's next stop
  for (int guard = 0; guard < 256; ++guard) {
    w = findFocusable(w, true);
    if (!w || w == from) break;
    if (dono && dono->isAncestorOf(w)) continue;
    // past the last field Enter goes to the form's button, never onto a choice it would flip nor
    // a text shown read-only, where it would stay
    if (!primeiro && !holdsChoice(w) && (actsOnClick(w) || !passadoPeloEnter(w))) primeiro = w;
    if (!outro && !holdsChoice(w)) outro = w;
    if (!escopo->isAncestorOf(w)) break;
    if (!depois) depois = depoisDe(from);
    if (!depois->contains(w)) break;
    if (!passadoPeloEnter(w)) return w;
    // the last one: a primary button beside a field comes before the footer; a form's or a
    // dialog's only, a screen's buttons are no save
    if (atoPrincipal(w) && ehFormulario(escopo)) salvar = w;
  }
  // only buttons follow: the form's save (a footer lays "Excluir" and "Cancelar" before it), else
  // the first of them
  if (salvar) return salvar;
  // none of the form's follows: its save laid above the fields (a top bar's), never a control
  // out of the form
  if ((!primeiro || !escopo->isAncestorOf(primeiro)) && ehFormulario(escopo)) {
    QWidget* acima = nullptr;
    for (QWidget* b : escopo->findChildren<QWidget*>())
      if (atoPrincipal(b) && b->isVisible() && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)) acima = b;
    if (acima) return acima;
  }
  return primeiro ? primeiro : outro;
}

namespace {

// The tab after the one `from` is on, when the field sits in a tab of its own form: its fields
// follow the last field of this tab.
QTabWidget* abaSeguinte(QWidget* from) {
  for (QWidget* p = from->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    auto* abas = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
    if (!abas || abas->currentWidget() != p) continue;
    for (int i = abas->currentIndex() + 1; i < abas->count(); ++i)
      if (abas->isTabEnabled(i) && openingField(abas->widget(i))) return abas;
    return nullptr;
  }
  return nullptr;
}

// a control to fill (a field, a picker, a box to tick), not a button of the form; a list after a
// search is what the search's Enter takes its row from, not a field after it
bool antesDosBotoes(const QWidget* proximo) {
  return proximo && !passadoPeloEnter(proximo) && !qobject_cast<const QAbstractItemView*>(proximo);
}

}  // namespace

QWidget* nextFocus(QWidget* from) {
  QWidget* target = findNextPastField(from);
  // the last field of a tab goes on to the next tab's first field, not to the form's buttons
  if (from && !antesDosBotoes(target)) {
    if (QTabWidget* abas = abaSeguinte(from)) {
      for (int i = abas->currentIndex() + 1; i < abas->count(); ++i) {
        if (!abas->isTabEnabled(i)) continue;
        if (QWidget* campo = openingField(abas->widget(i))) {
          abas->setCurrentIndex(i);
          campo->setFocus(Qt::TabFocusReason);
          ensureVisible(campo);
          return campo;
        }
      }
    }
  }
  if (target) {
    target->setFocus(Qt::TabFocusReason);
    ensureVisible(target);
  }
  return target;
}

QWidget* previousFocus(QWidget* from) {
  QWidget* target = findFocusable(from, false);
  if (target) target->setFocus(Qt::BacktabFocusReason);
  return target;
}

bool enterConfirmsDialog(QWidget* field) {
  if (!field) return false;
  QWidget* janela = field->window();
  if (!janela || !janela->property(kEnterConfirmaProperty).toBool()) return false;
  return isLastField(field);
}

namespace {

class EnterConfirmaNoFim : public QObject {
 public:
  EnterConfirmaNoFim(QLineEdit* campo, std::function<void()> confirmar)
      : QObject(campo), campo_(campo), confirmar_(std::move(confirmar)) {
    campo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != campo_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (isLastField(campo_)) {
      if (confirmar_) confirmar_();
    } else {
      nextFocus(campo_);
    }
    return true;
  }

 private:
  QLineEdit* campo_;
  std::function<void()> confirmar_;
};

}  // namespace

void enterConfirmaNoFim(QLineEdit* campo, std::function<void()> confirmar) {
  if (campo) new EnterConfirmaNoFim(campo, std::move(confirmar));
}

bool isLastField(QWidget* field) {
  if (!field) return false;
  // a later tab of the same form still has fields
  if (abaSeguinte(field)) return false;
  QWidget* janela = field->window();
  QWidget* proximo = findNextPastField(field);
  // something further on still wants its value (a field, a picker, a box to tick, a list); a
  // button (or the way back to the top) does not
  if (!antesDosBotoes(proximo)) return true;
  for (QWidget* w = field; w && w != janela; w = w->nextInFocusChain())
    if (w == proximo) return false;
  return true;
}

bool actsOnClick(const QWidget* w) {
  return w && (qobject_cast<const QAbstractButton*>(w) || w->property(kAcionavelProperty).toBool());
}

TipoDeControle tipoDoControle(const QWidget* w) {
  if (!w) return TipoDeControle::nenhum;
  if (w->property(kAbreSeletorProperty).toBool()) return TipoDeControle::seletor;
  if (auto* t = qobject_cast<const QToolButton*>(w); t && t->menu()) return TipoDeControle::seletor;
  if (holdsChoice(w)) return TipoDeControle::escolha;
  if (isField(w)) return TipoDeControle::campo;
  if (actsOnClick(w)) return TipoDeControle::acao;
  if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
      w->property(kListaDoTecladoProperty).toBool())
    return TipoDeControle::lista;
  if (qobject_cast<const QScrollArea*>(w))
    return w->property(kListaDoTecladoProperty).toBool() ? TipoDeControle::lista : TipoDeControle::leitura;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
    return TipoDeControle::leitura;  // the editable ones were fields above
  if (qobject_cast<const QStackedWidget*>(w->parentWidget())) return TipoDeControle::tela;
  return TipoDeControle::nenhum;
}

bool holdsChoice(const QWidget* w) {
  if (!w) return false;
  if (w->property(kEscolhaProperty).toBool()) return true;
  // a slider holds a value its arrows change: walking past it by Enter must not move it
  if (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)) return true;
  if (auto* t = qobject_cast<const QToolButton*>(w); t && t->menu()) return false;
  auto* b = qobject_cast<const QAbstractButton*>(w);
  return b && b->isCheckable();
}

bool isField(const QWidget* w) {
  if (!w) return false;
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return !s->isReadOnly();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return !p->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
  return qobject_cast<const QComboBox*>(w) != nullptr;
}

QWidget* openingField(QWidget* scope) {
  if (!scope) return nullptr;
  const auto usable = [scope](QWidget* w) {
    return scope->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(scope) &&
           !w->focusProxy() && isField(w);
  };
  QWidget* first = nullptr;
  QWidget* w = scope;
  for (int guard = 0; guard < 10000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == scope) break;
    if (!usable(w)) continue;
    if (w->property(kAutofocusProperty).toBool()) return w;
    if (!first) first = w;
  }
  return first;
}

namespace {

// An Enter that no control of a form used (a drop-down, a plain line edit, a spin box) travels up
// to the form: it moves on from the field, as the kit's fields do. A dialog has its own Enter.
constexpr const char* kEnterSegue = "appEnterSegue";

class EnterSegue : public QObject {
 public:
  explicit EnterSegue(QWidget* scope) : QObject(scope), scope_(scope) { scope->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != scope_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // the field the key was pressed on, before it handled the key
    if (event->type() == QEvent::ShortcutOverride) {
      pressionado_ = QApplication::focusWidget();
      return false;
    }
    QWidget* field = QApplication::focusWidget();
    const bool mesmoCampo = field && field == pressionado_;
    pressionado_ = nullptr;
    // a field whose own Enter moved the focus (to the next field) has moved on already
    if (!mesmoCampo || !scope_->isAncestorOf(field) || !isField(field) || !field->isVisible()) return false;
    // what the field's own Enter opened (a message, a picker) keeps the keys
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != scope_->window()) return false;
    nextFocus(field);
    return true;
  }

 private:
  QWidget* scope_;
  QPointer<QWidget> pressionado_;
};

}  // namespace

QWidget* focusOpeningField(QWidget* scope) {
  if (!scope) return nullptr;
  if (!qobject_cast<QDialog*>(scope->window()) && !scope->property(kEnterSegue).toBool()) {
    scope->setProperty(kEnterSegue, true);
    new EnterSegue(scope);
  }
  QWidget* now = scope->window() ? scope->window()->focusWidget() : nullptr;
  if (now && scope->isAncestorOf(now) && isField(now) && now->isVisibleTo(scope)) return now;
  QWidget* field = openingField(scope);
  if (field) field->setFocus(Qt::TabFocusReason);
  return field;
}

namespace {

// a control the keys can act on: not a body to read, a screen holding its shortcuts or a plain box
bool ehControle(const QWidget* w) {
  const TipoDeControle t = tipoDoControle(w);
  return t != TipoDeControle::leitura && t != TipoDeControle::tela && t != TipoDeControle::nenhum;
}

bool podeTerFoco(const QWidget* w, const QWidget* janela) {
  return w && w->window() == janela && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The innermost page of a stack holding `w` (a screen, a step), else its window.
QWidget* paginaDe(QWidget* w) {
  for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<QStackedWidget*>(p->parentWidget())) return p;
  return w ? w->window() : nullptr;
}

}  // namespace

namespace {

// A list whose rows act (a click, a double click or Enter on a row picks or opens it) is what a
// picker's keys are for; one whose rows do nothing (a tree of what exists, to read) is no act.
// (whether a signal has a receiver is asked of the object itself, which tells it only to its own)
struct PerguntaDeSinal : QObject {
  using QObject::isSignalConnected;
};

bool linhasAgem(const QWidget* w) {
  auto* v = qobject_cast<const QAbstractItemView*>(w);
  if (!v) return true;  // a list of the kit's own walks and opens its rows with its keys
  const QMetaObject* mo = v->metaObject();
  const auto ligado = [v, mo](const char* assinatura) {
    constexpr bool (QObject::*temReceptor)(const QMetaMethod&) const = &PerguntaDeSinal::isSignalConnected;
    const int i = mo->indexOfSignal(assinatura);
    return i >= 0 && (v->*temReceptor)(mo->method(i));
  };
  // the item views of the toolkit relay their own row signals to their item ones
  if (qobject_cast<const QListWidget*>(v))
    return ligado("itemActivated(QListWidgetItem*)") || ligado("itemClicked(QListWidgetItem*)") ||
           ligado("itemDoubleClicked(QListWidgetItem*)") || ligado("itemPressed(QListWidgetItem*)");
  if (qobject_cast<const QTreeWidget*>(v))
    return ligado("itemActivated(QTreeWidgetItem*,int)") || ligado("itemClicked(QTreeWidgetItem*,int)") ||
           ligado("itemDoubleClicked(QTreeWidgetItem*,int)") || ligado("itemPressed(QTreeWidgetItem*,int)");
  if (qobject_cast<const QTableWidget*>(v))
    return ligado("itemActivated(QTableWidgetItem*)") || ligado("itemClicked(QTableWidgetItem*)") ||
           ligado("itemDoubleClicked(QTableWidgetItem*)") || ligado("cellActivated(int,int)") ||
           ligado("cellClicked(int,int)") || ligado("cellDoubleClicked(int,int)");
  return ligado("activated(QModelIndex)") || ligado("clicked(QModelIndex)") || ligado("doubleClicked(QModelIndex)") ||
         ligado("pressed(QModelIndex)");
}

// `escolhido`: the control holding the keys was the dialog's or page's own choice. A dialog of no
// field opens on an act: a list there whose rows do nothing was given the keys by the toolkit, as
// the first control of its window, and is reached by Tab from the act; a list whose rows act is
// the dialog's, whoever placed the keys.
QWidget* focoNaAbertura(QWidget* scope, bool escolhido) {
  if (!scope || !scope->isVisible()) return nullptr;
  QWidget* janela = scope->window();
  QWidget* foco = janela->focusWidget();
  const bool dialogo = scope == janela && qobject_cast<QDialog*>(janela);
  // a control the dialog or page chose keeps the keys, and so does a dialog that takes them on
  // purpose (its own keys: Enter confirms, Escape goes back); a body to read, the card or a
  // window holding them by default hands them on
  if (foco && foco == scope && (scope->focusPolicy() & Qt::TabFocus)) return foco;
  if (foco && foco != scope && scope->isAncestorOf(foco) && podeTerFoco(foco, janela) &&
      tipoDoControle(foco) != TipoDeControle::leitura &&
      (escolhido || !dialogo || tipoDoControle(foco) != TipoDeControle::lista || linhasAgem(foco)))
    return foco;
  if (QWidget* campo = focusOpeningField(scope)) return campo;
  QWidget* principal = nullptr;
  QWidget* primeiro = nullptr;
  QWidget* primeiroAto = nullptr;
  for (QWidget* w : shownControls(scope)) {
    if (!podeTerFoco(w, janela) || !ehControle(w)) continue;
    if (!primeiro) primeiro = w;
    if (!primeiroAto && (tipoDoControle(w) != TipoDeControle::lista || linhasAgem(w))) primeiroAto = w;
    if (!principal && atoPrincipal(w)) principal = w;
  }
  QWidget* alvo = principal ? principal : dialogo && primeiroAto ? primeiroAto : primeiro;
  if (alvo) alvo->setFocus(Qt::TabFocusReason);
  return alvo;
}

}  // namespace

QWidget* focusOnOpening(QWidget* scope) { return focoNaAbertura(scope, true); }

QWidget* controleNoLugar(const LugarDoFoco& l) {
  QWidget* tela = l.tela;
  if (!tela || !tela->isVisible() || l.lugar < 0) return nullptr;
  const QList<QWidget*> shown = shownControls(tela);
  if (l.lugar >= shown.size() || !podeTerFoco(shown[l.lugar], tela->window())) return nullptr;
  return shown[l.lugar];
}

LugarDoFoco lugarDoFoco(QWidget* janela) {
  LugarDoFoco l;
  l.janela = janela;
  if (!janela) return l;
  QWidget* foco = janela->focusWidget();
  for (QWidget* w = foco; w && w != janela; w = w->parentWidget()) l.cadeia << w;
  if (foco) {
    l.tela = paginaDe(foco);
    l.lugar = focusRank(l.tela, foco);
  }
  return l;
}

namespace {

void devolverFocoNaJanela(const LugarDoFoco& l);

}  // namespace

namespace {

// Watches the screen at a place for a while after a window over it closed: a screen that reads
// its data again then builds its controls anew once the load ends, and the keys, on a control now
// gone, fall outside it (the side menu). The control at the place takes them back each time, a
// turn at a time; the user's first key or click, a window, page or menu opened over it, or the
// screen left ends the watch with the keys where they are.
class EsperaDaCarga final : public QObject {
 public:
  static constexpr const char* kNome = "esperaDaCarga";
  explicit EsperaDaCarga(const LugarDoFoco& l) : QObject(l.tela), l_(l) {
    setObjectName(QString::fromLatin1(kNome));
    qApp->installEventFilter(this);
    espera_.setInterval(50);
    connect(&espera_, &QTimer::timeout, this, [this] { tentar(); });
    espera_.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) parar();
    return false;
  }

 private:
  void parar() {
    espera_.stop();
    qApp->removeEventFilter(this);
    deleteLater();
  }
  // the keys on something laid over the screen (a page over the window, a menu) are not fallen
  bool sobreposto(QWidget* atual) const {
    if (QApplication::activePopupWidget()) return true;
    for (QWidget* w = atual; w && w != l_.janela; w = w->parentWidget())
      if (w->property(AppScreenShortcuts::kCoversWindowProperty).toBool()) return true;
    return false;
  }
  void tentar() {
    // a load that takes longer than this (a loaded machine's included) is no answer to the closing any more
    if (++vezes_ > 100 || !l_.janela || !l_.tela || !l_.tela->isVisible()) return parar();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != l_.janela) return parar();
    QWidget* atual = l_.janela->focusWidget();
    if (atual && (l_.tela->isAncestorOf(atual) || sobreposto(atual))) {
      if (sobreposto(atual)) parar();
      return;
    }
    QWidget* alvo = nullptr;
    if (QWidget* antes = l_.cadeia.value(0); podeTerFoco(antes, l_.janela) && l_.tela->isAncestorOf(antes))
      alvo = antes;
    if (!alvo) alvo = controleNoLugar(l_);
    if (alvo) alvo->setFocus(Qt::OtherFocusReason);
  }

  LugarDoFoco l_;
  QTimer espera_;
  int vezes_ = 0;
};

}  // namespace

void devolverDepoisDaCarga(const LugarDoFoco& l) {
  QWidget* janela = l.janela;
  QWidget* tela = l.tela;
  if (!janela || !tela || tela == janela || !tela->isVisible() || l.lugar < 0) return;
  // one watch per screen: each closing gives its place anew
  for (QObject* antiga :
       tela->findChildren<QObject*>(QString::fromLatin1(EsperaDaCarga::kNome), Qt::FindDirectChildrenOnly))
    antiga->deleteLater();
  new EsperaDaCarga(l);
}

void devolverFoco(const LugarDoFoco& l) {
  QWidget* janela = l.janela;
  if (!janela || !janela->isVisible()) return;
  // a window opened over it meanwhile (the next dialog of a chain) keeps the keys
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != janela) return;
  devolverFocoNaJanela(l);
  devolverDepoisDaCarga(l);
  // the window just hidden may still be the active one until the system says otherwise, or the
  // system may hand activation to a window this one blocks, and then none would have the keys
  QWidget* ativa = QApplication::activeWindow();
  const bool bloqueada = ativa && ativa != janela && QApplication::activeModalWidget() == janela;
  if (!ativa || !ativa->isVisible() || bloqueada) janela->activateWindow();
}

namespace {

void devolverFocoNaJanela(const LugarDoFoco& l) {
  QWidget* janela = l.janela;
  QWidget* tela = l.tela;
  QWidget* atual = janela->focusWidget();
  const bool naTela = !tela || tela == janela || !tela->isVisible() || tela->isAncestorOf(atual);
  // what the dialog's answer chose in the screen (or Qt kept) stays; what Qt fell back to when the
  // control had gone (the side menu) does not
  if (atual && atual->isVisible() && atual->isEnabled() && naTela) return;
  QWidget* alvo = nullptr;
  if (QWidget* antes = l.cadeia.value(0); podeTerFoco(antes, janela)) alvo = antes;
  if (!alvo) alvo = controleNoLugar(l);
  if (alvo) {
    alvo->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (const QPointer<QWidget>& w : l.cadeia) {
    if (!w || !w->isVisible() || !w->isEnabled() || w->window() != janela) continue;
    if (w->focusPolicy() & Qt::TabFocus) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (focusOnOpening(w)) return;
  }
}

}  // namespace

}  // namespace AppKeyboardNavigation

namespace {

// The theme's ring over a focused control whose own painting shows no focus (a chip, a card, a
// plain tool button, a box of a screen's own): wherever the keys are, the user sees it.
class AnelDeFoco final : public QWidget {
 public:
  AnelDeFoco() {
    setObjectName(QStringLiteral("appAnelDeFoco"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // a screen's sheet for all it holds (a background) is not the ring's
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const qreal raio = std::min<qreal>(8.0, std::min(width(), height()) / 3.0);
    // a dark edge, a light line, the primary colour inside: the light line between two darker ones
    // stands out on any fill, a light page as a card filled with the primary colour (a chosen table)
    const QColor primaria = AppColors::palette().primary;
    const auto linha = [&](const QColor& cor, qreal largura, qreal recuo) {
      p.setPen(QPen(cor, largura));
      const qreal r = std::max<qreal>(raio - recuo + largura / 2, 0);
      p.drawRoundedRect(QRectF(rect()).adjusted(recuo, recuo, -recuo, -recuo), r, r);
    };
    linha(primaria.darker(170), 1, 0.5);
    linha(QColor(255, 255, 255, 235), 1.5, 1.75);
    linha(primaria, 1.5, 3.25);
  }
};

// Whether the theme draws the focus of `w` itself: the kit's buttons and drop-down by their
// `:focus` rule, a field's box, a search's box and a list's frame by the `focused` mark their
// control sets on them.
bool temAnelProprio(const QWidget* w) {
  // a kit button given a border of its own (a colour swatch) has lost the theme's rule
  if (w->inherits("AppButton") || w->inherits("AppIconButton"))
    return !w->styleSheet().contains(QLatin1String("border"));
  // the theme's sheet rings an option with the keys on it
  if (qobject_cast<const QRadioButton*>(w)) return true;
  // a button inside a box is not the box's input
  if (qobject_cast<const QAbstractButton*>(w)) return false;
  if (qobject_cast<const QComboBox*>(w) && w->objectName() == QLatin1String("appDropdown")) return true;
  int nivel = 0;
  for (const QWidget* p = w; p && !p->isWindow() && nivel < 5; p = p->parentWidget(), ++nivel)
    if (p->property("focused").isValid()) return true;
  return false;
}

bool levaAnel(const QWidget* w) {
  if (!w || w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->width() < 8 || w->height() < 8) return false;
  const QWidget* janela = w->window();
  // a menu draws its own highlight, and so does a list shown as a popup (a drop-down's, a
  // completer's); the rows and buttons of a popup panel (the notifications') are rung as anywhere
  if (qobject_cast<const QMenu*>(janela)) return false;
  if (janela->windowType() == Qt::Popup && qobject_cast<const QAbstractItemView*>(w)) return false;
  // a screen (a page of a stack) holding the keys for its shortcuts is no control to ring
  if (qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
  return !temAnelProprio(w);
}

// One per application: the control that takes the focus is scrolled into view in every scroll
// area that holds it (a form page, a dialog's body, a strip of cards), and drawn with its ring.
// A plain tool button (a chip, a card) and a choice are pressed by Enter as by Space, as the kit's
// buttons are.
class SeguidorDoFoco final : public QObject {
 public:
  SeguidorDoFoco() : QObject(qApp) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) { seguir(agora); });
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != alvo_.data()) return false;
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show:
        colocarAnel();
        break;
      case QEvent::KeyPress:
        return seletorComValor(static_cast<QKeyEvent*>(e)) || seletorDigitado(static_cast<QKeyEvent*>(e)) ||
               enterNoControleDeValor(static_cast<QKeyEvent*>(e)) ||
               enterNaListaDoDialogo(static_cast<QKeyEvent*>(e)) || enterNoBotao(static_cast<QKeyEvent*>(e));
      default:
        break;
    }
    return false;
  }

 private:
  void seguir(QWidget* agora) {
    if (alvo_) alvo_->removeEventFilter(this);
    alvo_ = agora;
    if (agora) {
      agora->installEventFilter(this);
      // a click placed the focus where the pointer is: nothing to bring into view
      if (QApplication::mouseButtons() == Qt::NoButton) AppKeyboardNavigation::ensureVisible(agora);
    }
    colocarAnel();
  }

  void colocarAnel() {
    QWidget* w = alvo_.data();
    if (!levaAnel(w)) {
      if (anel_) anel_->hide();
      return;
    }
    if (!anel_) anel_ = new AnelDeFoco;
    if (anel_->parentWidget() != w) {
      anel_->hide();
      anel_->setParent(w);
    }
    anel_->setGeometry(w->rect());
    anel_->raise();
    anel_->show();
    // a scroll area lays its bars over its children after this: the ring goes back on top
    QPointer<AnelDeFoco> anel(anel_);
    QTimer::singleShot(0, anel_, [anel] {
      if (anel) anel->raise();
    });
  }

  // a picker's box showing its value: Enter goes on with it kept, Down or F4 open it (Space does,
  // as on any button)
  bool seletorComValor(QKeyEvent* k) {
    QWidget* w = alvo_.data();
    if (!w || !w->property(AppKeyboardNavigation::kSeletorComValorProperty).toBool() || !w->isEnabled() ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (!k->isAutoRepeat()) AppKeyboardNavigation::nextFocus(w);
      return true;
    }
    auto* botao = qobject_cast<QAbstractButton*>(w);
    if (botao && (k->key() == Qt::Key_Down || k->key() == Qt::Key_F4)) {
      QPointer<QAbstractButton> b(botao);
      QTimer::singleShot(0, botao, [b] {
        if (b && b->isEnabled() && b->isVisible()) b->click();
      });
      return true;
    }
    return false;
  }

  // a button that opens a picker (a customer's "Selecionar") and shows no value: a letter or digit
  // typed on it opens the picker and is the first of its search, as on a picker's box
  bool seletorDigitado(QKeyEvent* k) {
    auto* botao = qobject_cast<QAbstractButton*>(alvo_.data());
    if (!botao || !botao->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool() ||
        botao->property(AppKeyboardNavigation::kSeletorComValorProperty).toBool() || !botao->isEnabled())
      return false;
    const QString t = k->text();
    if (t.isEmpty() || !t.at(0).isPrint() || t.at(0).isSpace() ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      return false;
    botao->click();
    TeclasDaAbertura::incluir(k);
    return true;
  }

  // a slider has nothing for Enter to choose: its arrows set the value, Enter goes on with it kept
  bool enterNoControleDeValor(QKeyEvent* k) {
    auto* w = qobject_cast<QAbstractSlider*>(alvo_.data());
    if (!w || !AppKeyboardNavigation::holdsChoice(w) || !w->isEnabled() ||
        (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (!k->isAutoRepeat()) AppKeyboardNavigation::nextFocus(w);
    return true;
  }

  // A drop-down leaves Enter unused (Space, Down or F4 open it): in a form it moves on, in the
  // kit's dialogs too; in a dialog of the toolkit's own it would reach the dialog, which has no
  // default button to press, and the keys would stay. It moves on there as well while a control
  // to fill follows; from the last one the dialog's default button answers, or the keys go on to
  // the dialog's buttons.
  bool enterNaListaDoDialogo(QKeyEvent* k) {
    auto* lista = qobject_cast<QComboBox*>(alvo_.data());
    if (!lista || lista->isEditable() || !lista->isEnabled() ||
        (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    QWidget* janela = lista->window();
    // the kit's dialogs and a dialog confirming on Enter decide it themselves
    if (!qobject_cast<QDialog*>(janela) || janela->inherits("AppOverlayDialog") ||
        janela->property(AppKeyboardNavigation::kEnterConfirmaProperty).toBool())
      return false;
    if (AppKeyboardNavigation::isLastField(lista)) {
      for (QPushButton* b : janela->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible() && b->isEnabled()) return false;
    }
    if (!k->isAutoRepeat()) AppKeyboardNavigation::nextFocus(lista);
    return true;
  }

  bool enterNoBotao(QKeyEvent* k) {
    // whatever a click acts on acts on Enter: a plain push button, a tool button (a chip, a card),
    // a choice the keys reached (a box to tick, a mode card) flips or is chosen by Enter as by
    // Space; the kit's buttons take their keys themselves
    auto* botao = qobject_cast<QAbstractButton*>(alvo_.data());
    if (botao && (botao->inherits("AppButton") || botao->inherits("AppIconButton"))) botao = nullptr;
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // the chosen one of exclusive options has nothing to flip: an exclusive radio leaves Enter to
    // the window (a wizard's step moves on, a dialog's default button answers); a card or a tile
    // keeps its value and takes the key, so no default button acts on what the user looked at
    if (botao && botao->isEnabled() && botao->isCheckable() && botao->isChecked() &&
        (botao->autoExclusive() || (botao->group() && botao->group()->exclusive()))) {
      if (qobject_cast<QRadioButton*>(botao)) return false;
      return true;
    }
    if (!botao || !botao->isEnabled()) return false;
    // a push button of a dialog (or the default one) clicks on Enter itself, as Qt has it
    if (auto* p = qobject_cast<QPushButton*>(botao); p && (p->autoDefault() || p->isDefault())) return false;
    // held down, the key acts once
    if (k->isAutoRepeat()) return true;
    // after the key: a menu or a dialog it opens runs its own loop
    QPointer<QAbstractButton> b(botao);
    QTimer::singleShot(0, botao, [b] {
      if (!b || !b->isEnabled() || !b->isVisible()) return;
      if (auto* t = qobject_cast<QToolButton*>(b.data()); t && t->menu() && t->popupMode() != QToolButton::DelayedPopup)
        t->showMenu();
      else
        b->click();
    });
    return true;
  }

  QPointer<QWidget> alvo_;
  QPointer<AnelDeFoco> anel_;
};

// A body that scrolls (a form's, a dialog's) holding controls is no stop of Tab: the keys go on to
// its controls, or past it backwards, and the focus follower scrolls them into view. A body with
// nothing to focus inside (a text to read) stays a stop, so the keys can scroll it; so does a list
// whose own keys walk its rows (kListaDoTecladoProperty).
class PassaAreaDeRolagem final : public QObject {
 public:
  PassaAreaDeRolagem() : QObject(qApp) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      chegouControle(o);
      return false;
    }
    if (e->type() != QEvent::FocusIn) return false;
    if (passaTela(o, static_cast<QFocusEvent*>(e)->reason())) return false;
    auto* area = qobject_cast<QScrollArea*>(o);
    if (!area || area->property(AppKeyboardNavigation::kListaDoTecladoProperty).toBool()) return false;
    // by Tab only: a screen that gives its body the keys on purpose keeps them there
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(e)->reason();
    const bool peloTab = razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason;
    area->setProperty(kParadaPeloTab, peloTab);
    if (!peloTab) return false;
    if (!temControle(area->widget())) return false;
    const bool adiante = razao == Qt::TabFocusReason;
    if (QWidget* outro = AppKeyboardNavigation::findFocusable(area, adiante); outro && outro != area)
      outro->setFocus(razao);
    return false;
  }

 private:
  static constexpr const char* kParadaPeloTab = "_balcoraAreaPeloTab";
  // A body still loading when Tab reached it (nothing to focus yet) kept the keys on the area: once
  // it shows its controls they go to its first field, as a form opening on it, or its first control.
  static void chegouControle(QObject* o) {
    auto* area = qobject_cast<QScrollArea*>(QApplication::focusWidget());
    if (!area || area->property(AppKeyboardNavigation::kListaDoTecladoProperty).toBool() ||
        !area->property(kParadaPeloTab).toBool())
      return;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !area->widget() || !area->widget()->isAncestorOf(w)) return;
    if (!(w->focusPolicy() & Qt::TabFocus) && !temControle(w)) return;
    QPointer<QScrollArea> alvo(area);
    // after the show: the rest of what the body lays out is there too
    QTimer::singleShot(0, area, [alvo] {
      if (!alvo || !alvo->hasFocus() || !temControle(alvo->widget())) return;
      // its first field, as a form opening on it, else its first control
      QWidget* outro = AppKeyboardNavigation::openingField(alvo->widget());
      if (!outro) outro = AppKeyboardNavigation::findFocusable(alvo, true);
      if (outro && outro != alvo) outro->setFocus(Qt::TabFocusReason);
    });
  }
  // A screen (a page of a stack) holds the keys for its shortcuts and draws no ring: Tab goes on
  // to its first control, Shift+Tab past it.
  static bool passaTela(QObject* o, Qt::FocusReason razao) {
    if (razao != Qt::TabFocusReason && razao != Qt::BacktabFocusReason) return false;
    auto* tela = qobject_cast<QWidget*>(o);
    if (!tela || tela->isWindow() || !qobject_cast<QStackedWidget*>(tela->parentWidget())) return false;
    if (qobject_cast<QScrollArea*>(tela) || !temControle(tela)) return false;
    if (QWidget* outro = AppKeyboardNavigation::findFocusable(tela, razao == Qt::TabFocusReason);
        outro && outro != tela)
      outro->setFocus(razao);
    return true;
  }

  static bool temControle(QWidget* corpo) {
    if (!corpo) return false;
    // shown or not yet (a body still loading is one of controls all the same)
    const auto controles = corpo->findChildren<QWidget*>();
    return std::any_of(controles.begin(), controles.end(),
                       [](QWidget* c) { return (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy(); });
  }
};

// A table's Tab walks its cells and wraps round them (Qt's default for tables), and a text area's
// Tab types a tab character: the keys would never leave either. Tab and Shift+Tab pass them as any
// control; a table's arrows still walk its cells, an edited cell's Tab still moves the editor on,
// and a note's lines still break on Enter.
class TabPassaATabela final : public QObject {
 public:
  TabPassaATabela() : QObject(qApp) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Polish) return false;
    if (auto* v = qobject_cast<QAbstractItemView*>(o); v && v->tabKeyNavigation()) v->setTabKeyNavigation(false);
    if (auto* t = qobject_cast<QPlainTextEdit*>(o)) t->setTabChangesFocus(true);
    if (auto* t = qobject_cast<QTextEdit*>(o)) t->setTabChangesFocus(true);
    return false;
  }
};

// The keys' place kept through what opens, closes and is built again:
// - a dialog opening on no control (its body to read, nothing) hands them to its first control
//   or its main act;
// - a dialog of the toolkit's own (not the kit's, which does so itself) closing gives them back
//   to the control that opened it, or to the one at its place when the screen was rebuilt;
// - a part of a screen hidden or deleted while it held them (a content built again, a form's
//   save back to its list, a screen opened from the search) leaves them inside the screen: at the
//   same place when it was rebuilt, else on the first control of the page now shown, never on
//   the side menu where Qt lets them fall.
class LugarDasTeclas final : public QObject {
 public:
  LugarDasTeclas() : QObject(qApp) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
      if (perdido_ && antes && antes == perdido_->foco) {
        perdido_->qtEscolheu = agora;
        perdido_->foco = nullptr;
      }
      // the place is read once the focus settled, while what holds it is whole and laid out (a
      // part taken out of its layout to be replaced has no place left to read)
      if (agora && !agendado_) {
        agendado_ = true;
        QTimer::singleShot(0, this, [this] {
          agendado_ = false;
          fotografar();
        });
      }
    });
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::DeferredDelete) return false;
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w->isWindow()) {
      if (t == QEvent::Show && !e->spontaneous()) abriu(w);
      if (t == QEvent::Hide && !e->spontaneous()) fechou(w);
      return false;
    }
    if ((t == QEvent::Hide && !e->spontaneous()) || t == QEvent::DeferredDelete) saindo(w);
    return false;
  }

 private:
  struct Perdido {
    AppKeyboardNavigation::LugarDoFoco lugar;
    QPointer<QStackedWidget> pilha;  // the stack whose page held the keys
    QPointer<QWidget> foco;          // until Qt moves the keys elsewhere
    QPointer<QWidget> qtEscolheu;    // where Qt let them fall
  };

  void fotografar() {
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->isWindow() || !foco->isVisible()) return;
    QWidget* tela = AppKeyboardNavigation::paginaDe(foco);
    foto_ = {foco, tela, AppKeyboardNavigation::focusRank(tela, foco)};
  }

  void abriu(QWidget* janela) {
    auto* dialogo = qobject_cast<QDialog*>(janela);
    if (!dialogo) return;
    if (!janela->inherits("AppOverlayDialog") && janela->parentWidget())
      voltas_.insert(janela, AppKeyboardNavigation::lugarDoFoco(janela->parentWidget()->window()));
    QPointer<QWidget> d(janela);
    // what the dialog chose before it showed; after it, the toolkit gives a window with none the
    // first control of its chain
    const bool escolhido = janela->focusWidget() != nullptr;
    // after the dialog's own placing of the focus (its opening field, a button it chose)
    QTimer::singleShot(0, janela, [d, escolhido] {
      if (d && d->isVisible()) AppKeyboardNavigation::focoNaAbertura(d, escolhido);
    });
  }

  void fechou(QWidget* janela) {
    const auto it = voltas_.find(janela);
    if (it == voltas_.end()) return;
    const AppKeyboardNavigation::LugarDoFoco lugar = it.value();
    voltas_.erase(it);
    if (!lugar.janela) return;
    // after the answer's own work, which may rebuild the screen or open the next window
    QTimer::singleShot(0, lugar.janela, [lugar] { AppKeyboardNavigation::devolverFoco(lugar); });
  }

  void saindo(QWidget* w) {
    QWidget* foco = QApplication::focusWidget();
    if (!foco || (foco != w && !w->isAncestorOf(foco)) || foco->window() != w->window()) return;
    // one loss at a time: the parts hidden after the first (its children) are the same loss
    if (perdido_ && perdido_->foco == foco) return;
    QWidget* janela = w->window();
    // the page of a stack holding the keys that stays (the part leaving is inside it), else the
    // page leaving itself, whose stack shows another now
    QWidget* pagina = nullptr;
    for (QWidget* p = foco; p && p != janela; p = p->parentWidget()) {
      if (!qobject_cast<QStackedWidget*>(p->parentWidget())) continue;
      pagina = p;
      if (p == w || p->isAncestorOf(w)) break;
    }
    Perdido perdido;
    perdido.lugar.janela = janela;
    for (QWidget* p = foco; p && p != janela; p = p->parentWidget()) perdido.lugar.cadeia << p;
    perdido.lugar.tela = pagina ? pagina : janela;
    if (pagina) perdido.pilha = qobject_cast<QStackedWidget*>(pagina->parentWidget());
    if (perdido.lugar.tela != w)
      perdido.lugar.lugar = foto_.foco == foco && foto_.tela == perdido.lugar.tela
                                ? foto_.lugar
                                : lugarComOQueSai(perdido.lugar.tela, foco, w);
    perdido.foco = foco;
    perdido_ = perdido;
    // after the rebuild has shown what replaces it
    QTimer::singleShot(0, this, [this] {
      QTimer::singleShot(0, this, [this] {
        if (!perdido_) return;
        const Perdido p = *perdido_;
        perdido_.reset();
        recuperar(p);
      });
    });
  }

  // `foco`'s place among the controls of `tela`, the part hidden a moment ago counted as shown
  static int lugarComOQueSai(QWidget* tela, QWidget* foco, QWidget* sai) {
    int lugar = -1;
    int i = 0;
    for (QWidget* c : AppKeyboardNavigation::controlsByLayout(tela)) {
      const bool dentro = c == sai || sai->isAncestorOf(c);
      if (!(dentro ? (c == sai || c->isVisibleTo(sai)) : c->isVisibleTo(tela))) continue;
      if (c == foco) return i;
      if (c->isAncestorOf(foco)) lugar = i;
      ++i;
    }
    return lugar;
  }

  static void recuperar(const Perdido& p) {
    QWidget* janela = p.lugar.janela;
    if (!janela || !janela->isVisible() || QApplication::activeWindow() != janela) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != janela) return;
    QWidget* atual = QApplication::focusWidget();
    // the screen placed the keys itself after the rebuild
    if (atual && atual != p.qtEscolheu && atual->isVisible()) return;
    QWidget* tela = p.lugar.tela;
    if (tela && tela->isVisible()) {
      const QList<QWidget*> shown = AppKeyboardNavigation::shownControls(tela);
      if (p.lugar.lugar >= 0 && p.lugar.lugar < shown.size() && shown[p.lugar.lugar]->isEnabled() &&
          (shown[p.lugar.lugar]->focusPolicy() & Qt::TabFocus)) {
        shown[p.lugar.lugar]->setFocus(Qt::OtherFocusReason);
        return;
      }
      if (atual && tela->isAncestorOf(atual)) return;
      focarDeDentroParaFora(tela);
      return;
    }
    // the page left for another of its stack: that one's opening
    if (!p.pilha || !p.pilha->isVisible()) return;
    QWidget* nova = p.pilha->currentWidget();
    if (atual && nova && nova->isAncestorOf(atual)) return;
    focarDeDentroParaFora(nova && nova->isVisible() ? nova : p.pilha.data());
  }

  // The opening of `pagina`, else of the pages holding it (an empty list's state inside its
  // screen), up to the screen: never past it onto the window's menus.
  static void focarDeDentroParaFora(QWidget* pagina) {
    for (QWidget* p = pagina; p && !p->isWindow(); p = p->parentWidget()) {
      const bool ehPagina = p == pagina || qobject_cast<QStackedWidget*>(p->parentWidget());
      if (ehPagina && p->isVisible() && AppKeyboardNavigation::focusOnOpening(p)) return;
    }
  }

  struct Foto {
    QPointer<QWidget> foco;
    QPointer<QWidget> tela;
    int lugar = -1;
  };

  QHash<QObject*, AppKeyboardNavigation::LugarDoFoco> voltas_;
  std::optional<Perdido> perdido_;
  Foto foto_;  // the focused control's place, read once it settled
  bool agendado_ = false;
};

void seguirOFoco() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    new SeguidorDoFoco;
    new PassaAreaDeRolagem;
    new TabPassaATabela;
    new LugarDasTeclas;
  }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(seguirOFoco)
