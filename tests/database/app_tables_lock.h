#pragma once

// Tests that work on the application's own table names (not a name of their own) take
// this lock, so two such test processes never meet on one server.
#include <QDir>
#include <QLockFile>

#include <memory>
#include <string>

inline std::unique_ptr<QLockFile> travarTabelasDaAplicacao(const std::string& engine) {
  auto lock = std::make_unique<QLockFile>(
      QDir::temp().filePath(QStringLiteral("balcora-tabelas-app-%1-%2.lock")
                                .arg(QString::fromStdString(engine), qEnvironmentVariable("USER"))));
  lock->setStaleLockTime(0);
  lock->lock();
  return lock;
}
