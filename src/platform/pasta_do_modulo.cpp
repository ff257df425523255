/*
 * Asks the Linux loader which binary holds this very function and returns its folder, otherwise
 * the application's "data" subfolder, or an empty string without a QCoreApplication.
 */
#include "platform/pasta_do_modulo.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef __linux__
#include <dlfcn.h>
#endif

QString pastaDoModulo() {
#ifdef __linux__
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&pastaDoModulo), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data") : QString();
}
