#pragma once

#include "core/database/models/database_configuration.h"
#include "core/database/models/database_type.h"
#include "core/database/passe_dos_dados.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class DatabaseConnection;

// One event of a copy.
struct MigrationProgress {
  double progress = 0;
  QString message;
  bool isCompleted = false;      // only on the final event of a finished copy
  std::optional<QString> error;  // only on the final event of a failed copy (equal to message)
};

struct MigrationAuditReport {
  bool passed = true;
  std::optional<QString> failureMessage;
  // tables the target holds fewer rows of than the source, with the shortfall
  QMap<QString, qint64> faltantes;
};

// Copies every table of one database into another (the migration wizard's copy). Each row
// is first made acceptable to the target table: its columns only, the required columns of
// the main tables filled from older names or defaults, unique logins, engine values.
class DatabaseMigrationService {
 public:
  static DatabaseMigrationService& instance();

  // Receives every event; returning false cancels the copy at that point (rows already
  // written stay in the target, the closing step runs).
  using ProgressSink = std::function<bool(const MigrationProgress&)>;

  // The whole copy from source to target, blocking: run it off the UI thread. Failures end
  // in a final event with `error`; a refusal before anything is opened (no release, a target
  // that is the source itself) throws AppException("ACESSO_NEGADO"). A target file already
  // holding a shop's rows (registrosDaLoja) is backed up first (the final message names the
  // backup); such a server database is refused.
  // `passe`: only the doors' step makes one.
  void migrateData(const PasseDosDados& passe, const DatabaseConfiguration& source, const DatabaseConfiguration& target,
                   const ProgressSink& sink);
  // Compares row counts (and reports four money/stock sums) and writes the report to the log.
  // The copy also compares every written row's content (each table's ConferenciaTabela).
  MigrationAuditReport verifyMigration(DatabaseConnection& source, const QStringList& tables,
                                       DatabaseConnection& target);

  // The user's message for a refused login or an unreachable server; none for other failures.
  static std::optional<QString> mensagemDeAcesso(const QString& erro, const DatabaseConfiguration& alvo);
  // The user's message for a failed copy (access failures included).
  static QString mensagemDeFalha(const QString& erro, const DatabaseConfiguration& alvo);
  // The refusal of a copy onto the database it reads.
  static QString mensagemMesmoBanco(const DatabaseConfiguration& banco);
  // The rows of a database that are a shop's own work (sales, products, customers, suppliers,
  // users, tills, accounts, service orders, fiscal documents, stock movements; the defaults every
  // open seeds left out): a target holding any is not emptied unguarded.
  static qint64 registrosDaLoja(DatabaseConnection& banco);

  static QString logsDirectory();
  static QString latestLogPath();
  // Tests write their logs elsewhere; empty goes back to the program's logs folder.
  static void setLogsDirectory(const QString& dir);

  // The tables copied first, parents before children.
  static const QStringList& tablePriority();
  static QStringList discoverTables(DatabaseConnection& connection);

  // One source row made ready for the target table. Reads and writes no database; throws
  // AppException when a value that must be a number is not one (the row then fails).
  QVariantMap sanitizeRowForTarget(const QString& table, const QVariantMap& sourceRow,
                                   const QSet<QString>& targetColumns, DatabaseType targetType);

  // Source columns whose values the table's cleaning rules carry into a target column of
  // another name (observacoes into observacao...), in lower case.
  static QSet<QString> colunasCarregadasPorRegras(const QString& table, const QSet<QString>& targetColumns);

  // The columns of a table that a cleaning rule may fill when the source holds nothing (null
  // or blank) there: the table's rules, the common bookkeeping columns, a user's login.
  static QSet<QString> colunasPreenchidasPorRegras(const QString& table);

  // Logins written so far in this copy, and the source's company; reset at each copy.
  void resetCopyState(const std::optional<QString>& sourceCompanyId = std::nullopt);

 private:
  DatabaseMigrationService() = default;
  void tornarLoginUnico(QVariantMap& row, const QVariantMap& sourceRow, DatabaseType targetType);
  struct Copia;
  void copiarTabela(Copia& c, const QString& tabela, qint64 total);
  void log(const QString& linha);

  QSet<QString> companyScopedLogins_;
  QSet<QString> globalLogins_;
  std::optional<QString> sourceCompanyId_;
  QString sessionLogFile_;
  QString backupDestino_;  // this copy's backup of a target file that held records
  QString copiaDeSegurancaDoDestino(DatabaseConnection& dest, const DatabaseConfiguration& alvo, qint64 registros);
  // rows the target refused in this copy, per table
  QMap<QString, qint64> rejeitados_;
};
