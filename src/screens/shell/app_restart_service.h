#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class HostBridge;
class QWidget;

// Ends the running program and starts it again, so that it reconnects to its database and
// builds every module anew. The new process is started only after this one let the data
// folder go, or it would just ask this window forward. When it cannot be started this
// program stays open, takes the folder back and says so.
class AppRestartService {
 public:
  // A countdown of 3 seconds that the user can cut short; it cannot be closed.
  static void showRestartDialog(QWidget* context, const QString& message, const QString& title);
  // Ends the process when the new one started; otherwise returns the error text.
  static QString restartApp();

  static void definirHost(HostBridge* host);

  struct Processos {
    std::function<bool(const QString& programa, const QStringList& argumentos, QString* erro)> iniciar;
    std::function<void(int codigo)> encerrar;
  };
  static void definirProcessosParaTestes(Processos processos);
  static void redefinirProcessos();

  // The arguments the new process gets: this one's, without the program and the
  // application switches.
  static QStringList argumentosReinicio(const QStringList& argumentos);
};
