#pragma once

#include "core/audit/auditoria_fiscal_model.h"

#include <QList>
#include <QString>
#include <QStringList>

class DatabaseExecutor;
class DatabaseHelper;

// Storage of the fiscal audit trail (auditoria_fiscal); errors reach the caller.
class FiscalAuditRepository {
 public:
  explicit FiscalAuditRepository(DatabaseHelper& helper);
  FiscalAuditRepository();

  // Writes the row, replacing one with the same id.
  void registrar(const AuditoriaFiscalModel& registro);
  // The same through a given executor (an open transaction).
  static void registrar(DatabaseExecutor& executor, const AuditoriaFiscalModel& registro);
  // Newest first, at most 50.
  QList<AuditoriaFiscalModel> listarPorDocumento(const QString& documentoId, const QString& empresaId);
  // Records of any of the ids (blank ids ignored; none left: no query), newest first.
  QList<AuditoriaFiscalModel> listarPorEntidades(const QString& empresaId, const QStringList& entidadeIds, int limite);

 private:
  DatabaseHelper& helper_;
};
