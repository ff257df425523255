/*
 * Keeps the record of fiscal number ranges voided at the authority and reads it back by company.
 * Recording does not contact the authority: the caller brings the range, the justification and any
 * protocol. The range is normalised and checked first, then its row, the spent reservations, the
 * voided notes, the outbox entry and the audit row are written through one shared transaction.
 */
#include "repositories/fiscal_inutilizacao_repository.h"

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "models/fiscal_sequencia_model.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/outbox_port.h"

namespace {
const QString kTabelaInutilizacao = QStringLiteral("fiscal_inutilizacao");
}  // namespace

FiscalInutilizacaoRepository::FiscalInutilizacaoRepository(Dependencias dependencias)
    : deps_(std::move(dependencias)) {}

// Checks the fiscal tables on every call, whether the database was injected or is the process-wide
// one, so both public methods query only after that check.
std::shared_ptr<Database> FiscalInutilizacaoRepository::database() const {
  auto db = deps_.database ? deps_.database : DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

// Works on a copy: the caller's model stays untouched, and the returned one carries the generated
// id and the normalised fields.
FiscalInutilizacaoModel FiscalInutilizacaoRepository::registrar(const FiscalInutilizacaoModel& inutilizacao) const {
  // Tested before any write, because the pointer is dereferenced inside the transaction.
  if (!deps_.outbox)
    throw AppException(QStringLiteral("[FiscalInutilizacaoRepository] Fila de sincronização não informada."));
  FiscalInutilizacaoModel r = inutilizacao;
  if (r.id.isEmpty()) r.id = UuidUtil::v7();
  // The reservation query below matches these fields by equality, so they must have their final
  // form before the row is built.
  r.ambiente = FiscalSequenciaModel::normalizarAmbiente(r.ambiente);
  r.modelo = r.modelo.trimmed();
  r.serie = FiscalSequenciaModel::normalizarSerie(r.serie);
  // Both ends are inclusive: 120 to 120 voids one number, while 0 to 5 and 10 to 9 are refused.
  if (r.numeroInicial <= 0 || r.numeroFinal < r.numeroInicial)
    throw AppException(
        QStringLiteral("Faixa de inutilização inválida: %1 a %2.").arg(r.numeroInicial).arg(r.numeroFinal));
  const QVariantMap linha = r.toMap();
  auto db = database();
  FiscalSequenciaRepository sequencias(db);
  FiscalAuditService& auditoria = deps_.auditoria ? *deps_.auditoria : FiscalAuditService::instance();
  db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(kTabelaInutilizacao, linha);
    // the voided numbers are spent: their reservations stop counting as pending
    const DbRows reservadas = tx.rawQuery(
        QStringLiteral("SELECT numero FROM fiscal_reserva_numero WHERE empresa_id = ? AND ambiente = ? AND modelo = ? "
                       "AND serie = ? AND numero BETWEEN ? AND ? AND status = 'RESERVADO'"),
        {r.empresaId, r.ambiente, r.modelo, r.serie, r.numeroInicial, r.numeroFinal});
    // Only numbers still reserved are visited: for 10 to 15 with just 12 reserved, this runs once.
    for (const DbRow& reserva : reservadas) {
      sequencias.marcarReservaUtilizada(
          {r.empresaId, r.ambiente, r.modelo, r.serie, reserva.value(QStringLiteral("numero")).toLongLong()},
          std::nullopt, &tx);
    }
    // and this system's notes that never reached the authority read voided
    FiscalDocumentoRepository::marcarInutilizadosNaFaixa(tx, r.empresaId, r.ambiente, r.modelo, r.serie,
                                                         r.numeroInicial, r.numeroFinal);
    // Sends the same map that was inserted, so the queued payload matches the stored row.
    deps_.outbox->adicionarOutbox(tx, kTabelaInutilizacao, r.id, QStringLiteral("INSERT"), linha, 1);
    FiscalAuditOptions o;
    o.entidadeTipo = kTabelaInutilizacao;
    o.entidadeId = r.id;
    // The free-text justification is substituted last, so a "%3" typed in it stays literal. A
    // missing protocol reads as empty text.
    auditoria.registrar(tx, QStringLiteral("FISCAL_INUTILIZACAO"),
                        QStringLiteral("Numeração inutilizada na SEFAZ: modelo %1, série %2, números %3 a %4. "
                                       "Protocolo: %5. Justificativa: %6")
                            .arg(r.modelo, r.serie)
                            .arg(r.numeroInicial)
                            .arg(r.numeroFinal)
                            .arg(r.protocolo.value_or(QString()), r.justificativa),
                        r.empresaId, QStringLiteral("INUTILIZACAO"), QStringLiteral("SUCESSO"), o);
  });
  return r;
}

// Newest first, with the id settling equal creation times; a company without records gets an empty
// list.
QList<FiscalInutilizacaoModel> FiscalInutilizacaoRepository::listarPorEmpresa(const QString& empresaId,
                                                                              int limite) const {
  QList<FiscalInutilizacaoModel> out;
  const DbRows linhas = database()->rawQuery(
      QStringLiteral("SELECT * FROM fiscal_inutilizacao WHERE empresa_id = ? ORDER BY criado_em DESC, id DESC LIMIT ?"),
      {empresaId, limite});
  for (const DbRow& l : linhas) out << FiscalInutilizacaoModel::fromMap(l);
  return out;
}
