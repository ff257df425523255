/*
 * Each logger masks its text first and passes the result to writeLine, which flattens it, offers
 * it to the installed receiver and prints it only when no receiver takes it.
 */
#include "core/utils/log.h"

#include "core/utils/sanitizador_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Log {

namespace {
std::atomic<Desvio> desvioAtual{nullptr};
}

Desvio desviar(Desvio desvio) { return desvioAtual.exchange(desvio); }

void writeLine(bool toStderr, const QString& line) {
  QString flat = line;
  // The pair goes first, so that "\r\n" becomes one blank and not two.
  flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
  QByteArray bytes = flat.toUtf8();
  // The receiver runs before the lock is taken and gets the bytes without the final line break;
  // when it returns false the line goes on to the console.
  if (Desvio d = desvioAtual.load(); d && d(toStderr, bytes)) return;
  bytes.append('\n');
  // one lock so that lines from several threads never interleave
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  FILE* out = toStderr ? stderr : stdout;
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
  std::fflush(out);
}

void info(const QString& line) { writeLine(false, SanitizadorLog::limpar(line)); }

void warn(const QString& line) { writeLine(true, SanitizadorLog::limpar(line)); }

void error(const QString& line) { writeLine(true, SanitizadorLog::limpar(line)); }

}  // namespace Log
