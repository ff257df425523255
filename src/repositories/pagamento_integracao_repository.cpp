/*
 * Stores the payment provider settings and keeps their credentials enciphered at rest, each bound
 * to its table, column and row id. Reads pass through ler, which either deciphers the credentials
 * or blanks them. The writes need an outbox and throw without one before touching the database;
 * the row change and its queue entry then share one transaction. The static functions serve a
 * passphrase change: they list the stored ciphertexts, open them under one passphrase and rewrite
 * them under another, on the executor the caller hands in.
 */
#include "repositories/pagamento_integracao_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "repositories/outbox_port.h"

namespace {
const QString kPirTabela = QStringLiteral("payment_integrations");
// the company's rows and those of the placeholder companies of the first versions
const QString kPirDaEmpresa = QStringLiteral(
    "(empresa_id = ? OR empresa_id IS NULL OR empresa_id = '' OR empresa_id = 'emp_teste_01' OR "
    "empresa_id = 'empresa-principal')");
}  // namespace

PagamentoIntegracaoRepository::PagamentoIntegracaoRepository(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// The helper is asked again at each call when no database was injected; its answer is not kept
// here.
std::shared_ptr<Database> PagamentoIntegracaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// For column "stone_api_key" of row "p1" this gives "payment_integrations:stone_api_key:p1".
// Enciphering and deciphering must build the same bytes, so a change to this format, or to a row's
// id, breaks the match with credentials already stored.
QByteArray PagamentoIntegracaoRepository::contexto(const QString& coluna, const QString& id) {
  return "payment_integrations:" + coluna.toUtf8() + ":" + id.toUtf8();
}

// The condition goes into the SQL text as it stands, so it must come from constants, with the
// values in args in placeholder order.
QList<PagamentoIntegracaoModel> PagamentoIntegracaoRepository::ler(const QString& where, const QVariantList& args,
                                                                   bool comCredenciais) const {
  QList<PagamentoIntegracaoModel> out;
  QString sql = QStringLiteral("SELECT * FROM payment_integrations");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  sql += QStringLiteral(" ORDER BY provider ASC, id ASC");
  const auto& cifra = CredentialEncryptionService::instance();
  for (const DbRow& r : db()->rawQuery(sql, args)) {
    PagamentoIntegracaoModel m = PagamentoIntegracaoModel::fromMap(r);
    // Without credentials every such column is overwritten with an empty string, so not even the
    // ciphertext leaves in the model. A model read that way must not be given to save, which
    // writes the credential columns from what the model holds.
    for (const QString& coluna : PagamentoIntegracaoModel::colunasCredenciais())
      m.setCredencial(coluna, comCredenciais ? cifra.decrypt(m.credencial(coluna), contexto(coluna, m.id)) : QString());
    out << m;
  }
  return out;
}

std::optional<PagamentoIntegracaoModel> PagamentoIntegracaoRepository::getByProvider(
    const QString& empresaId, PaymentProviderType provider) const {
  // the company's own row before a placeholder company's
  const auto l = ler(kPirDaEmpresa + QStringLiteral(" AND provider = ?"),
                     {empresaId, PaymentProviderTypeTexto::nome(provider)}, true);
  // The rows come ordered by id, so a placeholder company's may stand first. With "a1" of
  // "emp_teste_01" and "b2" of the company, the loop returns "b2"; only without a row of its own
  // does the company get "a1".
  for (const auto& m : l)
    if (m.empresaId == empresaId) return m;
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

QList<PagamentoIntegracaoModel> PagamentoIntegracaoRepository::getAll(const QString& empresaId,
                                                                      bool comCredenciais) const {
  if (empresaId.isEmpty()) return ler({}, {}, comCredenciais);
  return ler(kPirDaEmpresa, {empresaId}, comCredenciais);
}

void PagamentoIntegracaoRepository::save(const PagamentoIntegracaoModel& model) const {
  if (!outbox_)
    throw AppException(QStringLiteral("[PagamentoIntegracaoRepository] Fila de sincronização não informada."));
  // the stored row goes to the server as it is: credentials still enciphered
  QVariantMap row = model.copyWith({}).toMap();
  const auto& cifra = CredentialEncryptionService::instance();
  // The context uses the model's id, so the id must be final before this point.
  for (const QString& coluna : PagamentoIntegracaoModel::colunasCredenciais())
    row.insert(coluna, cifra.encrypt(model.credencial(coluna), contexto(coluna, model.id)));
  db()->transaction([&](DatabaseTransaction& tx) {
    // Looked up inside the transaction, so the statement chosen and the operation queued rest on
    // the same answer.
    const bool existe =
        !tx.rawQuery(QStringLiteral("SELECT id FROM payment_integrations WHERE id = ?"), {model.id}).isEmpty();
    if (existe) {
      QVariantMap semId = row;
      semId.remove(QStringLiteral("id"));
      tx.update(kPirTabela, semId, QStringLiteral("id = ?"), {model.id});
    } else {
      tx.insert(kPirTabela, row);
    }
    // The base version is read from the row itself: a "version" of 3 gives 3, while a missing one,
    // 0 or 2.5 gives 1.
    outbox_->adicionarOutbox(tx, kPirTabela, model.id, existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"),
                             row, OutboxPort::versaoDaLinha(row));
  });
}

void PagamentoIntegracaoRepository::setProvedorAtivo(PaymentProviderType provider, bool ativo,
                                                     const QString& empresaId) const {
  if (!outbox_)
    throw AppException(QStringLiteral("[PagamentoIntegracaoRepository] Fila de sincronização não informada."));
  // credentials stay as stored: switching needs none of them
  const auto l = ler(kPirDaEmpresa + QStringLiteral(" AND provider = ?"),
                     {empresaId, PaymentProviderTypeTexto::nome(provider)}, false);
  // With no row to switch, a new one goes through save, which opens its own transaction and queues
  // the INSERT; the update below is then not needed.
  if (l.isEmpty()) {
    PagamentoIntegracaoModel novo(empresaId, provider);
    novo.ativo = ativo;
    save(novo);
    return;
  }
  // The first row by id is the fallback; a row of the company itself replaces it.
  QString id = l.first().id;
  for (const auto& m : l)
    if (m.empresaId == empresaId) id = m.id;
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.rawUpdate(QStringLiteral("UPDATE payment_integrations SET ativo = ?, atualizado_em = ? WHERE id = ?"),
                 {ativo ? 1 : 0, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), id});
    // Read back after the update, so the queue carries the complete stored row with the new state
    // and its credentials still enciphered. If the row is gone, nothing is queued.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM payment_integrations WHERE id = ?"), {id});
    if (!r.isEmpty())
      outbox_->adicionarOutbox(tx, kPirTabela, id, QStringLiteral("UPDATE"), r.first(),
                               OutboxPort::versaoDaLinha(r.first()));
  });
}

QList<PagamentoIntegracaoRepository::CredencialGuardada> PagamentoIntegracaoRepository::credenciaisGuardadas(
    DatabaseExecutor& db) {
  QList<CredencialGuardada> out;
  if (!db.hasTable(kPirTabela)) return out;
  // Covers every company. A credential column in colunasCredenciais must also be named in this
  // SELECT, or its value reads as null below and its ciphertext misses the passphrase change.
  const DbRows rows = db.rawQuery(QStringLiteral(
      "SELECT id, stone_api_key, mp_access_token, mp_public_key, infinite_pay_api_key FROM payment_integrations"));
  for (const DbRow& r : rows) {
    for (const QString& coluna : PagamentoIntegracaoModel::colunasCredenciais()) {
      const QString v = r.value(coluna).toString();
      if (ProtecaoSegredos::isEncrypted(v))
        out << CredencialGuardada{r.value(QStringLiteral("id")).toString(), coluna, v};
    }
  }
  return out;
}

// The context is rebuilt from the entry, so its column and id must be those of the row it was read
// from.
std::optional<QString> PagamentoIntegracaoRepository::abrirCom(const QString& passphrase, const CredencialGuardada& c) {
  return ProtecaoSegredos::decryptWith(passphrase, c.guardado, contexto(c.coluna, c.id));
}

void PagamentoIntegracaoRepository::regravarCom(DatabaseExecutor& tx, const QString& passphrase,
                                                const CredencialGuardada& c, const QString& claro) {
  // A column name cannot be a bound value and goes into the SQL text, hence the check against the
  // fixed list; an unknown one writes nothing.
  if (!PagamentoIntegracaoModel::colunasCredenciais().contains(c.coluna)) return;
  // the column comes from the fixed list above, never from outside
  tx.rawUpdate(QStringLiteral("UPDATE payment_integrations SET %1 = ? WHERE id = ?").arg(c.coluna),
               {ProtecaoSegredos::encryptWith(passphrase, claro, contexto(c.coluna, c.id)), c.id});
}
