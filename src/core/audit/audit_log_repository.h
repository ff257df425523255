#pragma once

#include "core/audit/audit_details.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AuditLogModel;
class DatabaseExecutor;
class DatabaseHelper;

// Optional values of a direct audit event (login screen, supervisor grants).
struct AuditLogEventOptions {
  std::optional<AuditDetails> detalhes;
  std::optional<QString> empresaId;
  std::optional<QString> entidadeId;
  std::optional<QString> entidadeTipo;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  // The caller's transaction: the row commits or rolls back with the caller's rows, and a
  // failure to write it throws instead of being logged, so that the caller's work undoes.
  DatabaseExecutor* executor = nullptr;
};

// What a page of the audit trail is filtered by. An empty text or "TODOS" in the four
// choice filters means no filter. A company sees only its own rows: rows without a
// company (written before every row carried one) pass no company filter.
struct AuditLogFiltro {
  QString empresaId;  // empty: every company
  std::optional<QDateTime> dataInicio;
  std::optional<QDateTime> dataFim;  // both bounds inclusive
  QString modulo;
  QString evento;
  QString situacao;
  QString usuario;                    // matched against the user id and the user name
  std::optional<QString> termoBusca;  // trimmed; blank means none
};

// Table audit_logs over the process-wide database. Its writes never throw: a failure is
// logged once and the caller goes on. Its reads pass database errors to the caller.
class AuditLogRepository {
 public:
  explicit AuditLogRepository(DatabaseHelper& helper);
  AuditLogRepository();

  // Writes the record's row, replacing a row with the same id; a record without a company
  // takes the current audit context's.
  void insert(const AuditLogModel& record);
  // A record of these values alone (the text goes into motivo; the audit context gives
  // only the company, when none is given), written with insert.
  void logEvent(const QString& evento, const QString& texto, const AuditLogEventOptions& options = {});

  // One page, newest first.
  QList<AuditLogModel> getAll(int limite, const AuditLogFiltro& filtro = {}, int offset = 0);
  int countFiltered(const AuditLogFiltro& filtro);

  // The distinct non-empty values of one column among the company's rows, ascending.
  QStringList obterModulosDisponiveis(const QString& empresaId);
  QStringList obterEventosDisponiveis(const QString& empresaId);
  QStringList obterSituacoesDisponiveis(const QString& empresaId);
  QStringList obterUsuariosDisponiveis(const QString& empresaId);

  // Rows of this user written without a company take the user's company: a user id names
  // one user of one company. Rows of users no longer on this database stay without one.
  // Returns how many rows changed.
  int atribuirEmpresaDoUsuario(const QString& usuarioId, const QString& empresaId);

  // Sample rows of the last four days for a company that has no audit row of its own.
  // Only the demonstration company may ask for them (see ehDocumentoDemonstracao); their
  // ids carry the company, so seeding another company never takes them over.
  void popularDadosDemonstracaoSeVazio(const QString& empresaId);
  // The all-zero document that marks the demonstration company.
  static bool ehDocumentoDemonstracao(const QString& cnpjCpf);

 private:
  QStringList distintos(const char* coluna, const QString& empresaId);
  DatabaseHelper& helper_;
};
