#pragma once

#include "core/audit/auditoria_fiscal_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DatabaseExecutor;
class FiscalAuditRepository;

struct FiscalAuditOptions {
  std::optional<QString> entidadeTipo;
  std::optional<QString> entidadeId;
  std::optional<QString> usuarioId;                 // absent: the logged-in user's id
  QString usuarioNome = QStringLiteral("Sistema");  // "Sistema" stands for whoever is logged in
};

// The fiscal audit trail that the fiscal code writes to. Recording never fails the caller.
class FiscalAuditService {
 public:
  static FiscalAuditService& instance();
  ~FiscalAuditService();

  void registrar(const QString& categoria, const QString& detalhes, const QString& empresaId, const QString& operacao,
                 const QString& resultado, const FiscalAuditOptions& options = {});
  // Inside the caller's transaction, in a savepoint of its own: a failing audit row is
  // rolled back alone and never takes the caller's rows with it. False when it was lost.
  bool registrar(DatabaseExecutor& executor, const QString& categoria, const QString& detalhes,
                 const QString& empresaId, const QString& operacao, const QString& resultado,
                 const FiscalAuditOptions& options = {});

  // Newest first, at most 50. Database errors reach the caller.
  QList<AuditoriaFiscalModel> listarHistoricoDoDocumento(const QString& documentoId, const QString& empresaId);
  // Newest first, at most 100. Database errors reach the caller.
  QList<AuditoriaFiscalModel> listarHistoricoDeEntidades(const QString& empresaId, const QStringList& entidadeIds);

 private:
  FiscalAuditService();
  AuditoriaFiscalModel montar(const QString& categoria, const QString& detalhes, const QString& empresaId,
                              const QString& operacao, const QString& resultado,
                              const FiscalAuditOptions& options) const;
  std::unique_ptr<FiscalAuditRepository> repository_;
};
