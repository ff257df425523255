#pragma once

#include "platform/host_bridge.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QCloseEvent;

// A native plug-in: answers the module's calls on one named channel.
class HostPlugin {
 public:
  virtual ~HostPlugin() = default;
  virtual QVariant handle(const QString& method, const QVariantMap& args, bool* ok) = 0;
};

// The launcher's one top-level window. It hosts the module's content and the plug-ins
// the module calls by channel name.
class EngineWindow : public QMainWindow, public HostBridge {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EngineWindow)

 public:
  EngineWindow();
  ~EngineWindow() override;

  // Title, origin and size in logical units (Qt scales them for the monitor's DPI).
  bool create(const QString& title, const QPoint& origin, const QSize& size);
  // Shows the window maximised within the monitor's work area.
  void showOnFirstFrame();

  void registerPlugin(const QString& channel, std::unique_ptr<HostPlugin> plugin);
  QStringList channels() const;

  // HostBridge
  QObject* mainWindow() override { return this; }
  QVariant invoke(const QString& channel, const QString& method, const QVariantMap& args,
                  bool* ok = nullptr) override;
  void setCloseHandler(std::function<bool()> handler) override;

  void setPreventClose(bool prevent) { preventClose_ = prevent; }
  bool preventClose() const { return preventClose_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QHash<QString, std::shared_ptr<HostPlugin>> plugins_;
  std::function<bool()> closeHandler_;
  bool preventClose_ = false;
};

// The three plug-ins, registered in this order: file picker, screen query, window manager.
void registerHostPlugins(EngineWindow& window);

// Follows the user's light/dark setting in the title bar where the platform has one.
void applyTitleBarTheme(QWidget& window);
