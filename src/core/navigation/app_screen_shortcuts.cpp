#include "core/navigation/app_screen_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>

#include "core/navigation/app_shortcuts_help_dialog.h"

namespace {

// every set of keys alive, for those that give way to a screen's
QList<AppScreenShortcuts*>& todas() {
  static QList<AppScreenShortcuts*> lista;
  return lista;
}

}  // namespace

AppScreenShortcuts::AppScreenShortcuts(QWidget* screen, AppScreenShortcutActions actions)
    : QObject(screen), screen_(screen), actions_(std::move(actions)) {
  qApp->installEventFilter(this);
  todas().append(this);
}

AppScreenShortcuts::~AppScreenShortcuts() {
  todas().removeAll(this);
  if (qApp) qApp->removeEventFilter(this);
}

void AppScreenShortcuts::setActions(AppScreenShortcutActions actions) { actions_ = std::move(actions); }

AppAction AppScreenShortcuts::searchAction() const {
  if (actions_.onSearch) return actions_.onSearch;
  if (actions_.searchFocus) {
    QPointer<QWidget> target = actions_.searchFocus;
    return AppAction([target] {
      if (target) target->setFocus(Qt::ShortcutFocusReason);
    });
  }
  return {};
}

AppAction AppScreenShortcuts::actionFor(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool alt = mods & Qt::AltModifier;
  const int key = event->key();

  if (ctrl && !alt) {
    if (key == Qt::Key_P && actions_.onPrint) return actions_.onPrint;
    if (key == Qt::Key_E && actions_.onExport) return actions_.onExport;
    if (key == Qt::Key_S && actions_.onSave) return actions_.onSave;
    if (key == Qt::Key_I && actions_.onImport) return actions_.onImport;
    if (key == Qt::Key_F) {
      if (AppAction search = searchAction()) return search;
    }
    if (key == Qt::Key_Slash) {
      QPointer<QWidget> screen = screen_;
      return AppAction([screen] {
        if (screen) AppShortcutsHelpDialog::show(screen);
      });
    }
  } else if (!ctrl && !alt) {
    switch (key) {
      case Qt::Key_F1:
        if (AppAction search = searchAction()) return search;
        break;
      case Qt::Key_F2:
        if (actions_.onNew) return actions_.onNew;
        break;
      case Qt::Key_F3:
        if (actions_.onEdit) return actions_.onEdit;
        break;
      case Qt::Key_F4:
        if (actions_.onFilters) return actions_.onFilters;
        break;
      case Qt::Key_F5:
        if (actions_.onRefresh) return actions_.onRefresh;
        break;
      case Qt::Key_F9:
        if (actions_.onHelp) return actions_.onHelp;
        break;
      case Qt::Key_Escape:
        if (actions_.onBack) return actions_.onBack;
        break;
      default:
        break;
    }
  }

  const QKeySequence pressed(QKeyCombination(mods & ~Qt::KeypadModifier, static_cast<Qt::Key>(key)));
  for (const auto& [sequence, action] : actions_.extraShortcuts) {
    if (action && sequence.matches(pressed) == QKeySequence::ExactMatch) return action;
  }
  return {};
}

bool AppScreenShortcuts::focusWantsEscape() const {
  for (QWidget* w = QApplication::focusWidget(); w && w != screen_; w = w->parentWidget()) {
    if (w->property(kWantsEscapeProperty).toBool()) return true;
  }
  return false;
}

bool AppScreenShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  if (!screen_ || !screen_->isVisible()) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || target->window() != screen_->window()) return false;
  // a page laid over the window has the keys pressed on it, also as they travel up to the window
  for (QWidget* origem : {target, QApplication::focusWidget()})
    for (QWidget* w = origem; w; w = w->parentWidget())
      if (w->property(kCoversWindowProperty).toBool() && !w->isAncestorOf(screen_)) return false;
  // ...and those that reach the window itself, the focus on nothing, while a page covers it
  if (target == target->window())
    for (QObject* o : target->children())
      if (auto* w = qobject_cast<QWidget*>(o);
          w && w->isVisible() && w->property(kCoversWindowProperty).toBool() && !w->isAncestorOf(screen_))
        return false;
  // a modal window above the screen switches the screen's keys off
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != screen_->window()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) {
    // held keys act only through a control of the screen, and still through the debouncer
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !screen_->isAncestorOf(focus)) return false;
  }
  if (key->key() == Qt::Key_Escape && focusWantsEscape()) return false;
  const AppAction action = actionFor(key);
  if (!action) return false;
  if (property(kGivesWayProperty).toBool()) {
    for (const AppScreenShortcuts* outra : todas())
      if (outra != this && !outra->property(kGivesWayProperty).toBool() && outra->screen_ &&
          outra->screen_->isVisible() && outra->screen_->window() == screen_->window() && outra->actionFor(key))
        return false;
  }
  debouncer_.run(action);
  return true;
}
