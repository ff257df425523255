/*
 * Records fiscal events and reads their history back, through FiscalAuditRepository. Both forms of
 * registrar build the record with montar and turn exceptions into a log warning; they differ in
 * whether the row is written on its own or through the caller's executor. The reading methods have
 * no such guard and pass errors on.
 */
#include "core/audit/fiscal_audit_service.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/fiscal_audit_repository.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"

#include <QDateTime>

namespace {

void warnFiscalAuditLost(const QString& error) {
  Log::warn(QStringLiteral("[FiscalAuditService] Erro ao registrar auditoria fiscal (não-bloqueante): ") + error);
}

}  // namespace

FiscalAuditService& FiscalAuditService::instance() {
  static FiscalAuditService service;
  return service;
}

FiscalAuditService::FiscalAuditService() : repository_(std::make_unique<FiscalAuditRepository>()) {}

// Placed here because the unique_ptr needs the complete FiscalAuditRepository to delete it.
FiscalAuditService::~FiscalAuditService() = default;

// Joins the caller's values with the session's user and returns a record that already has its id
// and time.
AuditoriaFiscalModel FiscalAuditService::montar(const QString& categoria, const QString& detalhes,
                                                const QString& empresaId, const QString& operacao,
                                                const QString& resultado, const FiscalAuditOptions& options) const {
  const AuditContext ctx = AuditContext::current();
  AuditoriaFiscalModel m;
  m.empresaId = empresaId;
  m.usuarioId = options.usuarioId ? options.usuarioId : ctx.usuarioId();
  m.usuarioNome = options.usuarioNome;
  // The default name gives way to the session's name, while another explicit name is kept. Passing
  // "Sistema" on purpose has the same effect as leaving it out, so it is stored only when the
  // context's name is "Sistema" too.
  if (m.usuarioNome == QLatin1String("Sistema") && ctx.usuarioNome() != QLatin1String("Sistema")) {
    m.usuarioNome = ctx.usuarioNome();
  }
  m.categoria = categoria;
  m.operacao = operacao;
  m.entidadeTipo = options.entidadeTipo;
  m.entidadeId = options.entidadeId;
  m.resultado = resultado;
  m.detalhes = detalhes;
  // The time is that of the event and not of the insert; withDefaults then only has the id left to
  // add.
  m.criadoEm = QDateTime::currentDateTime();
  return m.withDefaults();
}

void FiscalAuditService::registrar(const QString& categoria, const QString& detalhes, const QString& empresaId,
                                   const QString& operacao, const QString& resultado,
                                   const FiscalAuditOptions& options) {
  try {
    // montar runs inside the try too, so a failure to read the context does not reach the caller
    // either.
    repository_->registrar(montar(categoria, detalhes, empresaId, operacao, resultado, options));
  } catch (const std::exception& e) {
    warnFiscalAuditLost(AppException::mensagemDe(e));
  } catch (...) {
    warnFiscalAuditLost(QStringLiteral("erro desconhecido"));
  }
}

bool FiscalAuditService::registrar(DatabaseExecutor& executor, const QString& categoria, const QString& detalhes,
                                   const QString& empresaId, const QString& operacao, const QString& resultado,
                                   const FiscalAuditOptions& options) {
  try {
    // Built before the savepoint opens, so a failure here leaves the transaction untouched.
    const AuditoriaFiscalModel registro = montar(categoria, detalhes, empresaId, operacao, resultado, options);
    // An executor that is not a transaction has no nested() and takes the direct insert. Unlike
    // AuditService, this uses the savepoint on SQLite as well.
    if (auto* tx = dynamic_cast<DatabaseTransaction*>(&executor)) {
      tx->nested([&](DatabaseTransaction& inner) { FiscalAuditRepository::registrar(inner, registro); });
    } else {
      FiscalAuditRepository::registrar(executor, registro);
    }
    // True means the insert went through; inside a transaction the row still disappears if the
    // caller rolls back.
    return true;
  } catch (const std::exception& e) {
    warnFiscalAuditLost(AppException::mensagemDe(e));
  } catch (...) {
    warnFiscalAuditLost(QStringLiteral("erro desconhecido"));
  }
  // Reached only after one of the handlers above has logged the loss.
  return false;
}

QList<AuditoriaFiscalModel> FiscalAuditService::listarHistoricoDoDocumento(const QString& documentoId,
                                                                           const QString& empresaId) {
  return repository_->listarPorDocumento(documentoId, empresaId);
}

QList<AuditoriaFiscalModel> FiscalAuditService::listarHistoricoDeEntidades(const QString& empresaId,
                                                                           const QStringList& entidadeIds) {
  // The 100 rows are shared by all the ids, not granted to each.
  return repository_->listarPorEntidades(empresaId, entidadeIds, 100);
}
