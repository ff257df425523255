/*
 * Hosts the module's content in a main window and turns calls by name into Qt operations. A call
 * enters through invoke, which finds the plug-in for the channel and passes it the method name and
 * arguments; the plug-in answers with a variant and reports success through the ok pointer. The
 * window manager plug-in and closeEvent share the prevent-close flag, which decides whether the
 * close handler is consulted. Registration has to come before the module makes its first call,
 * since an unknown channel simply fails.
 */
#include "engine_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <windows.h>
#endif

EngineWindow::EngineWindow() = default;
EngineWindow::~EngineWindow() = default;

bool EngineWindow::create(const QString& title, const QPoint& origin, const QSize& size) {
  setWindowTitle(title);
  // setGeometry places the client area, so the frame and title bar lie outside this origin and
  // size.
  setGeometry(QRect(origin, size));
  applyTitleBarTheme(*this);
  return true;
}

void EngineWindow::showOnFirstFrame() {
  // the module has built its content; show once the event loop runs. A module that shows
  // the window itself (the installer is not maximised) has already done so by then.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) return;
    showMaximized();
    raise();
    activateWindow();
  });
}

// Registering a channel again replaces its earlier plug-in. The pointer becomes shared so that
// invoke can hold its own reference during a call.
void EngineWindow::registerPlugin(const QString& channel, std::unique_ptr<HostPlugin> plugin) {
  plugins_.insert(channel, std::shared_ptr<HostPlugin>(std::move(plugin)));
}

// The order is that of a QHash, so callers cannot rely on the order of registration.
QStringList EngineWindow::channels() const { return plugins_.keys(); }

QVariant EngineWindow::invoke(const QString& channel, const QString& method, const QVariantMap& args,
                              bool* ok) {
  // Cleared first, so an unknown channel reads as a failure without further work; a known one
  // leaves the final value to the plug-in.
  if (ok) *ok = false;
  auto it = plugins_.constFind(channel);
  if (it == plugins_.constEnd()) return {};
  auto plugin = it.value();  // kept alive even if the handler re-registers
  return plugin->handle(method, args, ok);
}

void EngineWindow::setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

// A close is refused only when the flag is set, a handler is installed and that handler returns
// false. With the flag clear the handler is not even called.
void EngineWindow::closeEvent(QCloseEvent* event) {
  if (preventClose_ && closeHandler_ && !closeHandler_()) {
    event->ignore();
    return;
  }
  event->accept();
}

bool EngineWindow::event(QEvent* e) {
  if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::ThemeChange) {
    applyTitleBarTheme(*this);
  }
  // The base class still has to see the event, because the theme change is observed here and not
  // consumed.
  return QMainWindow::event(e);
}

void applyTitleBarTheme(QWidget& window) {
#ifdef Q_OS_WIN
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD value = 0, type = 0, size = sizeof(value);
  // The type is checked as well as the result, since only a REG_DWORD gives the four bytes a
  // meaning as a number.
  const bool read = RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                     &size) == ERROR_SUCCESS && type == REG_DWORD;
  RegCloseKey(key);
  // Without a readable setting the title bar keeps its present look.
  if (!read) return;
  // The setting states whether apps use the light theme, so it is inverted: 0 gives dark, 1 gives
  // light.
  BOOL dark = value == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), 20, &dark, sizeof(dark));
#else
  Q_UNUSED(window);  // the window manager draws the title bar here
#endif
}

namespace {

// fail and done keep the plug-ins' reply contract: failure is an invalid variant with ok false,
// success a value (true by default) with ok true. Both accept a null ok.
QVariant fail(bool* ok) {
  if (ok) *ok = false;
  return {};
}
QVariant done(bool* ok, QVariant v = QVariant(true)) {
  if (ok) *ok = true;
  return v;
}

// Runs the file dialogs modally over the parent window, so handle returns only after the user has
// answered. A cancelled dialog still counts as success and yields an empty text or list; ok turns
// false only for an unknown method.
class FileSelectorPlugin : public HostPlugin {
 public:
  explicit FileSelectorPlugin(QWidget* parent) : parent_(parent) {}
  QVariant handle(const QString& method, const QVariantMap& a, bool* ok) override {
    const QString title = a.value(QStringLiteral("title")).toString();
    const QString dir = a.value(QStringLiteral("directory")).toString();
    const QString filter = a.value(QStringLiteral("filter")).toString();
    if (method == QLatin1String("openFile"))
      return done(ok, QFileDialog::getOpenFileName(parent_, title, dir, filter));
    if (method == QLatin1String("openFiles"))
      return done(ok, QFileDialog::getOpenFileNames(parent_, title, dir, filter));
    if (method == QLatin1String("saveFile"))
      return done(ok, QFileDialog::getSaveFileName(parent_, title, dir, filter));
    if (method == QLatin1String("directory"))
      return done(ok, QFileDialog::getExistingDirectory(parent_, title, dir));
    return fail(ok);
  }

 private:
  QWidget* parent_;
};

QVariantMap describeScreen(const QScreen* s) {
  const QRect g = s->geometry();
  // The available geometry leaves out areas such as a task bar, hence the separate work values
  // beside the full ones.
  const QRect w = s->availableGeometry();
  return {{QStringLiteral("name"), s->name()},
          {QStringLiteral("x"), g.x()},
          {QStringLiteral("y"), g.y()},
          {QStringLiteral("width"), g.width()},
          {QStringLiteral("height"), g.height()},
          {QStringLiteral("workX"), w.x()},
          {QStringLiteral("workY"), w.y()},
          {QStringLiteral("workWidth"), w.width()},
          {QStringLiteral("workHeight"), w.height()},
          {QStringLiteral("scaleFactor"), s->devicePixelRatio()}};
}

class ScreenPlugin : public HostPlugin {
 public:
  explicit ScreenPlugin(QWidget* window) : window_(window) {}
  QVariant handle(const QString& method, const QVariantMap&, bool* ok) override {
    if (method == QLatin1String("screens")) {
      QVariantList list;
      for (const QScreen* s : QGuiApplication::screens()) list.append(describeScreen(s));
      return done(ok, list);
    }
    if (method == QLatin1String("primaryScreen")) {
      const QScreen* s = QGuiApplication::primaryScreen();
      // Qt can return no screen, which becomes a failure instead of a null dereference.
      return s ? done(ok, describeScreen(s)) : fail(ok);
    }
    if (method == QLatin1String("currentScreen")) {
      const QScreen* s = window_->screen();
      return s ? done(ok, describeScreen(s)) : fail(ok);
    }
    return fail(ok);
  }

 private:
  QWidget* window_;
};

// Maps method names to window operations. Branches that only act fall through to the final done
// and answer true, while queries return their value at once.
class WindowManagerPlugin : public HostPlugin {
 public:
  explicit WindowManagerPlugin(EngineWindow* window) : w_(window) {}
  QVariant handle(const QString& method, const QVariantMap& a, bool* ok) override {
    // A missing or non-numeric argument reads as 0.
    const auto num = [&](const char* k) { return a.value(QLatin1String(k)).toInt(); };
    if (method == QLatin1String("setTitle")) {
      w_->setWindowTitle(a.value(QStringLiteral("title")).toString());
    } else if (method == QLatin1String("setMinimumSize")) {
      w_->setMinimumSize(num("width"), num("height"));
    } else if (method == QLatin1String("setSize")) {
      w_->resize(num("width"), num("height"));
    } else if (method == QLatin1String("center")) {
      if (const QScreen* s = w_->screen()) {
        // The frame rectangle includes the title bar, so the whole window is centred, not just its
        // content. With a work area of 1920x1040 at 0,0 and a frame of 1280x752, the centre is
        // 959,519 and the window moves to 320,144.
        QRect r = w_->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w_->move(r.topLeft());
      }
    } else if (method == QLatin1String("maximize")) {
      w_->showMaximized();
    } else if (method == QLatin1String("show")) {
      w_->show();
    } else if (method == QLatin1String("hide")) {
      w_->hide();
    } else if (method == QLatin1String("focus")) {
      w_->raise();
      w_->activateWindow();
    } else if (method == QLatin1String("setPreventClose")) {
      w_->setPreventClose(a.value(QStringLiteral("prevent")).toBool());
    } else if (method == QLatin1String("isPreventClose")) {
      return done(ok, w_->preventClose());
    } else if (method == QLatin1String("isMaximized")) {
      return done(ok, w_->isMaximized());
    } else if (method == QLatin1String("isVisible")) {
      return done(ok, w_->isVisible());
    } else if (method == QLatin1String("minimumSize")) {
      return done(ok, QVariantMap{{QStringLiteral("width"), w_->minimumWidth()},
                                  {QStringLiteral("height"), w_->minimumHeight()}});
    } else if (method == QLatin1String("close")) {
      // This passes through closeEvent and can be refused; the answer is true either way.
      w_->close();
    } else if (method == QLatin1String("destroy")) {
      // The flag must be cleared before close, otherwise closeEvent could still ask the handler
      // and keep the window open.
      w_->setPreventClose(false);
      w_->close();
    } else {
      return fail(ok);
    }
    return done(ok);
  }

 private:
  EngineWindow* w_;
};

}  // namespace

// The plug-ins receive a plain pointer to the window. The window owns them, so that pointer stays
// valid for as long as they can be called.
void registerHostPlugins(EngineWindow& window) {
  window.registerPlugin(QString::fromLatin1(HostChannels::kFileSelector), std::make_unique<FileSelectorPlugin>(&window));
  window.registerPlugin(QString::fromLatin1(HostChannels::kScreen), std::make_unique<ScreenPlugin>(&window));
  window.registerPlugin(QString::fromLatin1(HostChannels::kWindowManager),
                        std::make_unique<WindowManagerPlugin>(&window));
}
