#include "core/navigation/app_navigator.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace {
QPointer<AppNavigatorView> g_view;
const char* kRouteName = "appRouteName";
}  // namespace

AppNavigatorView::AppNavigatorView(QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("appNavigator"));
}

void AppNavigatorView::push(QWidget* screen, const QString& name) {
  if (!screen) return;
  QWidget* previous = currentWidget();
  if (!name.isEmpty()) screen->setProperty(kRouteName, name);
  addWidget(screen);
  setCurrentWidget(screen);
  AppNavigator::observer().didPush(screen, previous, name);
}

bool AppNavigatorView::pop() {
  if (count() <= 1) return false;
  QWidget* topScreen = widget(count() - 1);
  removeWidget(topScreen);
  topScreen->deleteLater();
  setCurrentIndex(count() - 1);
  return true;
}

void AppNavigatorView::pushAndRemoveAll(QWidget* screen, const QString& name) {
  if (!screen) return;
  QList<QWidget*> old;
  for (int i = 0; i < count(); ++i) old.append(widget(i));
  push(screen, name);
  for (QWidget* w : old) {
    removeWidget(w);
    w->deleteLater();
  }
}

void AppNavigatorView::replaceTop(QWidget* screen, const QString& name) {
  if (!screen) return;
  QWidget* old = currentWidget();
  if (!name.isEmpty()) screen->setProperty(kRouteName, name);
  const int at = old ? indexOf(old) : count();
  insertWidget(at + 1, screen);
  setCurrentWidget(screen);
  if (old) {
    removeWidget(old);
    old->deleteLater();
  }
}

bool AppNavigatorView::removeRoute(QWidget* screen) {
  const int i = indexOf(screen);
  if (i < 0) return false;
  removeWidget(screen);
  screen->deleteLater();
  if (count() > 0) setCurrentIndex(count() - 1);
  return true;
}

AppNavigatorView* AppNavigator::currentState() { return g_view.data(); }

QWidget* AppNavigator::currentContext() {
  const auto dialogs = observer().openDialogs();
  if (!dialogs.isEmpty()) return dialogs.last();
  return g_view ? g_view->top() : nullptr;
}

AppNavigationGuardObserver& AppNavigator::observer() {
  static auto* o = new AppNavigationGuardObserver();
  return *o;
}

void AppNavigator::install(AppNavigatorView* view) {
  g_view = view;
  static bool filtering = false;
  if (!filtering && qApp) {
    filtering = true;
    qApp->installEventFilter(&observer());
  }
}

AppNavigationGuardObserver::AppNavigationGuardObserver() : now_([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void AppNavigationGuardObserver::reset() {
  lastAcceptedMs_ = 0;
  lastName_.clear();
  lastPrevious_.clear();
  hasLastPrevious_ = false;
}

QString AppNavigationGuardObserver::routeName(const QWidget* route, const QString& given) {
  if (!given.isEmpty()) return given;
  if (!route) return {};
  const QString stored = route->property(kRouteName).toString();
  if (!stored.isEmpty()) return stored;
  if (!route->objectName().isEmpty()) return route->objectName();
  return QString::fromLatin1(route->metaObject()->className());
}

void AppNavigationGuardObserver::setRouteName(QWidget* route, const QString& name) {
  if (route) route->setProperty(kRouteName, name);
}

void AppNavigationGuardObserver::didPush(QWidget* route, QWidget* previous, const QString& given) {
  const qint64 now = now_();
  const qint64 elapsed = now - lastAcceptedMs_;
  const QString name = routeName(route, given);
  // a previous route that has gone since counts as none
  const bool samePrevious = hasLastPrevious_ && lastPrevious_ && lastPrevious_.data() == previous;
  if (elapsed < kWindowMs && name == lastName_ && samePrevious) {
    removeLater(route);  // the stored values stay: the window counts from the first push
    return;
  }
  lastAcceptedMs_ = now;
  lastName_ = name;
  lastPrevious_ = previous;
  hasLastPrevious_ = previous != nullptr;
}

void AppNavigationGuardObserver::removeLater(QWidget* route) {
  QPointer<QWidget> guard(route);
  QTimer::singleShot(0, this, [guard] {
    if (!guard) return;
    if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
      if (dialog->isVisible()) dialog->reject();
      return;
    }
    if (auto* view = AppNavigator::currentState()) view->removeRoute(guard.data());
  });
}

QList<QWidget*> AppNavigationGuardObserver::openDialogs() const {
  QList<QWidget*> out;
  for (const auto& d : dialogs_)
    if (d && d->isVisible()) out.append(d.data());
  return out;
}

bool AppNavigationGuardObserver::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && dialog->isWindow()) {
      dialogs_.removeIf([](const QPointer<QWidget>& d) { return !d || !d->isVisible(); });
      if (event->type() == QEvent::Show && !dialogs_.contains(dialog)) {
        QWidget* previous = dialogs_.isEmpty() ? (g_view ? g_view->top() : nullptr) : dialogs_.last().data();
        dialogs_.append(dialog);
        didPush(dialog, previous);
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
