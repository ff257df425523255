#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// What the launcher offers the application module: its main window and the native
// plug-ins, reached by channel name. Header-only so that both deliverables share it
// without linking each other.
namespace HostChannels {
inline constexpr const char* kFileSelector = "balcora/file_selector";
inline constexpr const char* kScreen = "balcora/screen";
inline constexpr const char* kWindowManager = "balcora/window_manager";
}  // namespace HostChannels

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // The launcher's top-level window (a QWidget); the module fills its content.
  virtual QObject* mainWindow() = 0;
  // Calls a method of a registered plug-in. An unknown channel or method gives an
  // invalid QVariant and ok=false.
  virtual QVariant invoke(const QString& channel, const QString& method, const QVariantMap& args,
                          bool* ok = nullptr) = 0;
  // Asked when the user closes the window while closing is intercepted; true lets it close.
  virtual void setCloseHandler(std::function<bool()> handler) = 0;
};

// The module's one exported entry point. Arguments are UTF-8 texts without the program
// name. Returns 0 when the module started; the launcher then runs the event loop.
extern "C" {
using BalcoraAppMainFn = int (*)(HostBridge* host, int argc, const char* const* argv);
}
inline constexpr const char* kBalcoraAppMainSymbol = "balcora_app_main";
