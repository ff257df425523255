#include "core/navigation/app_keyboard_navigation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEasingCurve>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace AppKeyboardNavigation {
namespace {

bool takesTabFocus(QWidget* w, QWidget* window) {
  return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
         !w->focusProxy();
}

void scrollInto(QScrollArea* area, QWidget* w) {
  QWidget* content = area->widget();
  if (!content || !content->isAncestorOf(w)) return;
  const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
  QScrollBar* bar = area->verticalScrollBar();
  const int viewH = area->viewport()->height();
  const int top = bar->value();
  if (r.top() >= top && r.bottom() <= top + viewH) return;
  const int target = std::clamp(r.top() - static_cast<int>(viewH * 0.3), bar->minimum(), bar->maximum());
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setDuration(140);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool entersChain(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

void collectWidget(QWidget* w, const QHash<QWidget*, int>& chainPos, QList<QWidget*>& out);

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

QWidget* findNextPastField(QWidget* from) {
  if (!from) return nullptr;
  QWidget* dono = campoComposto(from);
  QWidget* w = from;
  // the field's own buttons (a search, a look-up) are a click away, never Enter's next stop
  for (int guard = 0; guard < 256; ++guard) {
    w = findFocusable(w, true);
    if (!w || w == from) return nullptr;
    if (!dono || !dono->isAncestorOf(w)) return w;
  }
  return nullptr;
}

QWidget* nextFocus(QWidget* from) {
  QWidget* target = findNextPastField(from);
  if (target) target->setFocus(Qt::TabFocusReason);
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

bool isLastField(QWidget* field) {
  if (!field) return false;
  QWidget* janela = field->window();
  QWidget* proximo = findNextPastField(field);
  // a field further on still wants its value, a picker's too; a button (or the way back to the
  // top) does not
  if (!proximo || (!isField(proximo) && !proximo->property(kAbreSeletorProperty).toBool())) return true;
  for (QWidget* w = field; w && w != janela; w = w->nextInFocusChain())
    if (w == proximo) return false;
  return true;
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

}  // namespace AppKeyboardNavigation
