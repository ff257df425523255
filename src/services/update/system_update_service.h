#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The process-wide update service. This is its least form: it answers "no update" to
// every question and never starts an installer; the self-update feature completes it.
class SystemUpdateService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SystemUpdateService)

 public:
  static SystemUpdateService& instance();

  // First start after a self-update ("--updated <version>" in the arguments).
  void verificarPosAtualizacao(const QStringList& arguments);
  void inicializar();
  // Answers whether an update is available (never, until the feature lands).
  void verificarAtualizacoes(bool silencioso, std::function<void(bool)> done = {});
  // Answers whether it started the installer on exit.
  void instalarAoFechar(std::function<void(bool)> done);

  bool updateAvailable() const { return false; }
  QString versaoOferecida() const { return {}; }

 signals:
  void changed();

 private:
  SystemUpdateService() = default;
};
