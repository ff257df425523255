/*
 * Reads and writes supplier rows and keeps the audit trail and the outbox in step with them. Reads
 * go through db(), which picks the injected database or the process-wide one, and turn rows into
 * models with fromMap. The three writers open a transaction and hand that same tx to the row
 * write, the audit service and the outbox, so an exception from one of them undoes the others too.
 * Lookup by document happens in two steps: idPorDocumento finds the id, then getFornecedorById
 * loads the row.
 */
#include "repositories/fornecedor_repository.h"

#include "core/audit/audit_service.h"
#include "core/database/versao_lida.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "models/leitura_linha.h"
#include "models/pedido_compra_model.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace {

const QString kTabelaFornecedores = QStringLiteral("fornecedores");

// The stored document without the marks of its mask, upper-cased as the canonical form.
const QString kDocumentoCanonicoSql = QStringLiteral(
    "UPPER(REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(cnpj_cpf, ''), '.', ''), '-', ''), '/', ''), ' ', ''))");

}  // namespace

// Leaves database_ null, so db() asks DatabaseHelper at the time of each call. The outbox is kept
// by reference in both constructors and must outlive the repository.
FornecedorRepository::FornecedorRepository(OutboxPort& outbox) : outbox_(outbox) {}
FornecedorRepository::FornecedorRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> FornecedorRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// A removed supplier gives nullopt just like an unknown id; exists() is the one to ask when
// removed rows matter.
std::optional<FornecedorModel> FornecedorRepository::getFornecedorById(const QString& id) const {
  const DbRows r =
      db()->rawQuery(QStringLiteral("SELECT * FROM fornecedores WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return FornecedorModel::fromMap(r.first());
}

// Both sides of the comparison must reach the same shape: the argument through DocumentNormalizer,
// the column through kDocumentoCanonicoSql. A stored "12.345.678/0001-95" is compared as
// "12345678000195". Another mask character accepted in storage would have to be stripped in that
// SQL as well.
std::optional<QString> FornecedorRepository::idPorDocumento(DatabaseExecutor& db, const QString& documento) {
  const QString canonico = DocumentNormalizer::normalizeCpfCnpj(documento);
  // The SQL turns a null document into an empty text, so an empty search value would match the
  // first supplier that has no document.
  if (canonico.isEmpty()) return std::nullopt;
  // Should two live suppliers share a document, the lowest id wins, which keeps the answer the
  // same from call to call.
  const DbRows r = db.rawQuery(QStringLiteral("SELECT id FROM fornecedores WHERE deletado_em IS NULL AND ") +
                                   kDocumentoCanonicoSql + QStringLiteral(" = ? ORDER BY id LIMIT 1"),
                               {canonico});
  if (r.isEmpty()) return std::nullopt;
  return r.first().value(QStringLiteral("id")).toString();
}

std::optional<FornecedorModel> FornecedorRepository::getFornecedorByCnpjCpf(const QString& documento) const {
  auto d = db();
  const auto id = idPorDocumento(*d, documento);
  if (!id) return std::nullopt;
  return getFornecedorById(*id);
}

// The id at the end of the ordering settles equal legal names. Without it two suppliers of the
// same name could swap places between pages, and one be shown twice while the other is missed.
QList<FornecedorModel> FornecedorRepository::getFornecedores(bool apenasAtivos, std::optional<int> limit,
                                                             std::optional<int> offset) const {
  QString sql = QStringLiteral("SELECT * FROM fornecedores WHERE deletado_em IS NULL");
  if (apenasAtivos) sql += QStringLiteral(" AND ativo = 1");
  sql += QStringLiteral(" ORDER BY razao_social ASC, id ASC");
  QVariantList args;
  // OFFSET is written together with LIMIT, so an offset given alone needs a limit too large to cut
  // anything: offset 50 without limit runs as LIMIT 1000000000 OFFSET 50. With neither given, the
  // clause is left out.
  if (limit || offset) {
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    args << (limit ? *limit : 1000000000) << offset.value_or(0);
  }
  QList<FornecedorModel> out;
  for (const DbRow& r : db()->rawQuery(sql, args)) out << FornecedorModel::fromMap(r);
  return out;
}

int FornecedorRepository::countFornecedores() const {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) AS total FROM fornecedores WHERE deletado_em IS NULL AND "
                                         "ativo = 1"))
          .value_or(0));
}

bool FornecedorRepository::exists(const QString& id) const {
  return !db()->rawQuery(QStringLiteral("SELECT id FROM fornecedores WHERE id = ? LIMIT 1"), {id}).isEmpty();
}

void FornecedorRepository::insert(const FornecedorModel& fornecedor) const {
  // Runs ahead of the transaction, so a row it rejects by throwing never starts a write.
  LimitesRetaguarda::validarLinha(*db(), kTabelaFornecedores, fornecedor.toMap());
  db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = fornecedor.toMap();
    tx.insert(kTabelaFornecedores, row);
    // A new supplier enters the outbox with version 1 and the same map that went into the table.
    outbox_.adicionarOutbox(tx, kTabelaFornecedores, fornecedor.syncId, QStringLiteral("INSERT"), row, 1);
    AuditService::instance().logCreate(row, fornecedor.id, kTabelaFornecedores, &tx);
  });
}

// Returns the row count reported by VersaoLida::gravar, which receives the version the caller's
// model was read with. An audit entry is written only when that count is above zero.
int FornecedorRepository::update(const FornecedorModel& fornecedor) const {
  LimitesRetaguarda::validarLinha(*db(), kTabelaFornecedores, fornecedor.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) {
    // Not const, unlike the map in insert: it goes to gravar first, and the audit and the outbox
    // then use the same map.
    QVariantMap row = fornecedor.toMap();
    // Has to be read before gravar, since afterwards the old values the audit compares with are
    // gone. With no such row, value(0) gives an empty map instead of failing.
    const QVariantMap antes =
        tx.rawQuery(QStringLiteral("SELECT * FROM fornecedores WHERE id = ?"), {fornecedor.id}).value(0);
    const int n = VersaoLida::gravar(tx, kTabelaFornecedores, fornecedor.id, row, fornecedor.version);
    if (n > 0) AuditService::instance().logUpdate(row, antes, fornecedor.id, kTabelaFornecedores, &tx);
    outbox_.adicionarOutbox(tx, kTabelaFornecedores, fornecedor.syncId, QStringLiteral("UPDATE"), row,
                            fornecedor.version);
    return n;
  });
}

int FornecedorRepository::deleteSoft(const QString& id) const {
  // whoever is logged in removes it ("Sistema" with nobody logged in)
  const QString quem = AuditContext::current().usuarioNome();
  return db()->transaction([&](DatabaseTransaction& tx) {
    // One timestamp serves both the row and the outbox payload, so the two carry the same removal
    // time.
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    // Taken before the UPDATE, so the audit and the error message below see the supplier as it
    // was.
    const QVariantMap antes = tx.rawQuery(QStringLiteral("SELECT * FROM fornecedores WHERE id = ?"), {id}).value(0);
    const int n = tx.rawUpdate(
        QStringLiteral("UPDATE fornecedores SET deletado_em = ?, deletado_por = ?, ativo = 0 WHERE id = ?"),
        {agora, quem, id});
    // with its mark held: an order saved at this same moment holds the row too, and is counted here
    // or meets the mark
    QStringList abertos;
    // Drafts, sent orders and partly received ones block the removal; an order in another status
    // does not.
    for (const DbRow& p :
         tx.rawQuery(QStringLiteral("SELECT numero_pedido FROM pedidos_compra WHERE fornecedor_id = ? AND status IN "
                                    "(?, ?, ?) ORDER BY numero_pedido"),
                     {id, StatusPedidoCompra::kRascunho, StatusPedidoCompra::kEnviado,
                      StatusPedidoCompra::kParcialmenteRecebido}))
      abertos << p.value(QStringLiteral("numero_pedido")).toString();
    // The row is already marked at this point, and throwing out of the lambda is what takes the
    // mark back. Both texts go into one arg call, which fills %1 and %2 in a single pass, so a
    // legal name that itself contains "%2" is left as it is.
    if (!abertos.isEmpty())
      throw AppException(QStringLiteral("O fornecedor %1 tem pedidos de compra em aberto (%2): receba-os ou "
                                        "cancele-os antes de excluí-lo. Nada foi gravado.")
                             .arg(antes.value(QStringLiteral("razao_social")).toString().trimmed(),
                                  abertos.join(QStringLiteral(", "))));
    if (n > 0) AuditService::instance().logSoftDelete(antes, id, kTabelaFornecedores, &tx);
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT id, sync_id, version FROM fornecedores WHERE id = ? LIMIT 1"), {id});
    // Fallbacks for the outbox key and version: a row with a null or empty sync_id is sent under
    // its id, and one whose version is not a number as version 1.
    QString syncId = id;
    int versao = 1;
    if (!r.isEmpty()) {
      const QVariant s = r.first().value(QStringLiteral("sync_id"));
      if (LeituraLinha::presente(s) && !s.toString().isEmpty()) syncId = s.toString();
      const QVariant v = r.first().value(QStringLiteral("version"));
      if (LeituraLinha::ehNumero(v)) versao = v.toInt();
    }
    // Carries just the columns the removal changed plus the two ids, not the whole row as insert
    // and update do.
    outbox_.adicionarExclusaoOutbox(tx, versao, kTabelaFornecedores, syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), quem},
                                     {QStringLiteral("ativo"), 0}});
    return n;
  });
}
