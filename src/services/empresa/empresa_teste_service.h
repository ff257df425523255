#pragma once

#include <QString>

#include <memory>

class Database;
class DatabaseExecutor;

// Turns a database without a real company into a demonstration installation: the
// demonstration company, its administrator, the default customer, a small sample catalogue
// and the default payment methods. Blocking: call from a worker thread.
class EmpresaTesteService {
 public:
  static inline const QString kChaveSenha = QStringLiteral("senha_demonstracao");
  static inline const QString kSenhaPadrao = QStringLiteral("618");
  static inline const QString kLogin = QStringLiteral("admin");

  struct Resultado {
    QString empresaId;
    QString adminId;
  };

  // The demonstration password: a setting, "618" unless changed. Shown to the user.
  static QString senhaDemonstracao(DatabaseExecutor& db);

  // Why the database holds a real company (a CNPJ/CPF with digits other than zeros in the
  // company row or the settings, or a finished sale); empty when it does not.
  static QString motivoEmpresaReal(DatabaseExecutor& db);
  // The database holds the demonstration company and no real one.
  static bool isEmpresaDemonstracao(DatabaseExecutor& db);

  // Sets up the demonstration company on `db` (the process-wide database when null), all in
  // one transaction. Throws AppException, writing nothing, on a database with a real
  // company or on any failure.
  static Resultado prepararAmbiente(std::shared_ptr<Database> db = nullptr);

  // One line, stamped, to the console and to empresa_teste.log in the logs folder.
  static void log(const QString& mensagem);
  static QString caminhoLog();
};
