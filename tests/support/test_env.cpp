/*
 * Reads the environment afresh on each call, caching nothing.
 */
#include "test_env.h"

#include <QtGlobal>

namespace TestEnv {
// Case is ignored: "TRUE" counts, "yes" does not.
bool inCi() {
  const QString ci = qEnvironmentVariable("CI").toLower();
  return ci == QLatin1String("true") || ci == QLatin1String("1");
}
QString env(const char* name) { return qEnvironmentVariable(name); }
}  // namespace TestEnv
