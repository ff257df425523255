// Test entry: a QApplication on the offscreen platform unless a display is asked for,
// so widget and core tests share one main.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

// Under the sanitizers the first report ends the test with a failure; the build stops at the first
// undefined behaviour already, these make the address and leak checks as strict.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
         "strict_init_order=1";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // a test run keeps every data folder in the temporary folder, never in the user's own
  if (qEnvironmentVariableIsEmpty("BALCORA_TEST_RUN")) qputenv("BALCORA_TEST_RUN", "1");
  // tests speak only to stand-ins on this machine: a request to any other host goes to a
  // proxy that is not there and fails at once instead of reaching the internet
  for (const char* var : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    qputenv(var, "http://127.0.0.1:9");
  qputenv("no_proxy", "127.0.0.1,localhost");
  qputenv("NO_PROXY", "127.0.0.1,localhost");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("balcora-tests"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
