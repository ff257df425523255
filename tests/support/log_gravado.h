/*
 * Construction diverts the log into one store shared by the whole process and destruction restores
 * the previous diversion, so nested instances must end in reverse order, and an inner one clears
 * the outer's lines.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

#include "core/utils/log.h"

// The lines the program logs while it lives, kept instead of printed (from any thread).
class LogGravado {
 public:
  LogGravado() {
    limpar();
    anterior_ = Log::desviar(&LogGravado::guardar);
  }
  ~LogGravado() {
    Log::desviar(anterior_);
    limpar();
  }
  LogGravado(const LogGravado&) = delete;
  LogGravado& operator=(const LogGravado&) = delete;

  // Returns a copy taken under the lock, so a caller can walk it while other threads log.
  static QStringList linhas() {
    std::lock_guard lock(mutex());
    return guardadas();
  }
  // Counts lines, not occurrences: a line holding the text twice adds one.
  static int contendo(const QString& trecho) {
    int n = 0;
    for (const QString& l : linhas()) n += l.contains(trecho) ? 1 : 0;
    return n;
  }

 private:
  static bool guardar(bool, const QByteArray& linha) {
    std::lock_guard lock(mutex());
    guardadas() << QString::fromUtf8(linha);
    return true;
  }
  static void limpar() {
    std::lock_guard lock(mutex());
    guardadas().clear();
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static QStringList& guardadas() {
    static QStringList l;
    return l;
  }
  Log::Desvio anterior_ = nullptr;
};
