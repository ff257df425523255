// The exported entry point of the application module (libapp).
#include "main.h"
#include "platform/host_bridge.h"

#include <QStringList>

extern "C" Q_DECL_EXPORT int balcora_app_main(HostBridge* host, int argc, const char* const* argv) {
  QStringList args;
  args.reserve(argc);
  for (int i = 0; i < argc; ++i) {
    args.append(argv && argv[i] ? QString::fromUtf8(argv[i]) : QString());
  }
  return AppEntry::run(host, args);
}
