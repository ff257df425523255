#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class Database;

// One check of the integrity diagnostic.
struct DiagnosticStep {
  QString title;
  QString message;
  bool success = false;
  QString details;  // empty when there is none
};

// The diagnostic's result: when it started, the verdict and the checks in order.
struct SyncHealthReport {
  QDateTime timestamp;  // local time
  bool isHealthy = false;
  QList<DiagnosticStep> steps;
};

// Whether this terminal can synchronise: server health, terminal identity, coverage of the
// local tables by the registry, the outbox's retained rows and the pull cursor. Holds no
// state; only reads (apart from the registry's in-memory counters).
class SyncDiagnosticService {
 public:
  static SyncDiagnosticService& instance();

  // Blocking (one request of at most 6 s): call from a worker. The server check never
  // fails; a database failure in a later check is thrown.
  SyncHealthReport executarDiagnosticoCompleto();
  // The same over the given database (the active one when empty).
  SyncHealthReport executarDiagnosticoCompleto(const std::shared_ptr<Database>& db);

  // Local-only, reference, log and auxiliary tables the coverage check leaves aside, this
  // program's own bookkeeping tables among them.
  static const QSet<QString>& tabelasForaDaCobertura();

  static constexpr int kTimeoutSaudeMs = 6000;

 private:
  SyncDiagnosticService() = default;
};
