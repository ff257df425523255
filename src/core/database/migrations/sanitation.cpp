/*
 * Rewrites customer, supplier and company identifiers into the forms DocumentNormalizer gives, and
 * moves login secrets out of senha into password_hash. garantirSaneamentoENormalizacaoCanonica
 * runs the four steps in turn, and they share nothing but the executor. The first three read rows,
 * normalize in memory and update by id where some value differs, so a row already in canonical
 * form costs no write. A std::exception in one step skips the steps after it and is logged, not
 * passed to the caller.
 */
#include "core/database/migrations/database_migrations.h"

#include <QSet>

#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"
#include "core/utils/document_normalizer.h"

namespace DatabaseMigrations {

namespace {

QString text(const DbRow& row, const char* column) { return row.value(QLatin1String(column)).toString(); }

// A value differs when its canonical text differs from the stored one (NULL reads as "").
bool differs(const DbRow& row, const char* column, const QString& canonical) { return text(row, column) != canonical; }

void sanitizeCustomers(DatabaseExecutor& db) {
  const DbRows rows = db.rawQuery(QStringLiteral(
      "SELECT id, cpf_cnpj, telefone, celular, cep FROM clientes WHERE cpf_cnpj IS NOT NULL OR telefone IS NOT NULL "
      "OR celular IS NOT NULL OR cep IS NOT NULL;"));
  for (const DbRow& row : rows) {
    const QString doc = DocumentNormalizer::normalizeCpfCnpj(text(row, "cpf_cnpj"));
    const QString tel = DocumentNormalizer::normalizePhone(text(row, "telefone"));
    const QString cel = DocumentNormalizer::normalizePhone(text(row, "celular"));
    const QString cep = DocumentNormalizer::normalizeCep(text(row, "cep"));
    if (!differs(row, "cpf_cnpj", doc) && !differs(row, "telefone", tel) && !differs(row, "celular", cel) &&
        !differs(row, "cep", cep)) {
      continue;
    }
    // One differing value is enough to write all four columns: if just cep changed, the other
    // three are set again to the text they already read as.
    db.rawUpdate(QStringLiteral("UPDATE clientes SET cpf_cnpj = ?, telefone = ?, celular = ?, cep = ? WHERE id = ?"),
                 {doc, tel, cel, cep, row.value(QStringLiteral("id"))});
  }
}

void sanitizeSuppliers(DatabaseExecutor& db) {
  // The columns are read from the live table because the statements below depend on them. SQLite
  // answers table_info with no rows for an absent table, so that case leaves through the same
  // early return as a missing cnpj_cpf.
  QSet<QString> cols;
  for (const DbRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(fornecedores)"))) {
    cols.insert(text(row, "name"));
  }
  if (!cols.contains(QStringLiteral("cnpj_cpf"))) return;
  const bool hasIe = cols.contains(QStringLiteral("ie_rg"));
  // With ie_rg present %1 becomes ", ie_rg"; without it the list ends at cep, since naming an
  // absent column would fail the whole query.
  const DbRows rows = db.rawQuery(
      QStringLiteral("SELECT id, cnpj_cpf, telefone, celular, cep%1 FROM fornecedores WHERE cnpj_cpf IS NOT NULL OR "
                     "telefone IS NOT NULL OR cep IS NOT NULL;")
          .arg(hasIe ? QStringLiteral(", ie_rg") : QString()));
  for (const DbRow& row : rows) {
    const QString doc = DocumentNormalizer::normalizeCpfCnpj(text(row, "cnpj_cpf"));
    const QString tel = DocumentNormalizer::normalizePhone(text(row, "telefone"));
    const QString cel = DocumentNormalizer::normalizePhone(text(row, "celular"));
    const QString cep = DocumentNormalizer::normalizeCep(text(row, "cep"));
    const QString ie = hasIe ? DocumentNormalizer::normalizeIe(text(row, "ie_rg")).trimmed() : QString();
    // ie_rg counts in the comparison just when the column was selected; without it ie is a
    // placeholder that is neither compared nor written.
    if (!differs(row, "cnpj_cpf", doc) && !differs(row, "telefone", tel) && !differs(row, "celular", cel) &&
        !differs(row, "cep", cep) && (!hasIe || !differs(row, "ie_rg", ie))) {
      continue;
    }
    if (hasIe) {
      db.rawUpdate(
          QStringLiteral(
              "UPDATE fornecedores SET cnpj_cpf = ?, telefone = ?, celular = ?, cep = ?, ie_rg = ? WHERE id = ?"),
          {doc, tel, cel, cep, ie, row.value(QStringLiteral("id"))});
    } else {
      db.rawUpdate(
          QStringLiteral("UPDATE fornecedores SET cnpj_cpf = ?, telefone = ?, celular = ?, cep = ? WHERE id = ?"),
          {doc, tel, cel, cep, row.value(QStringLiteral("id"))});
    }
  }
}

// Rows are picked by cnpj alone, so a company row whose cnpj is NULL keeps its phone, CEP and
// state registration as stored.
void sanitizeCompany(DatabaseExecutor& db) {
  const DbRows rows = db.rawQuery(
      QStringLiteral("SELECT id, cnpj, telefone, cep, inscricao_estadual FROM empresa WHERE cnpj IS NOT NULL;"));
  for (const DbRow& row : rows) {
    const QString cnpj = DocumentNormalizer::normalizeCnpj(text(row, "cnpj"));
    const QString tel = DocumentNormalizer::normalizePhone(text(row, "telefone"));
    const QString cep = DocumentNormalizer::normalizeCep(text(row, "cep"));
    const QString ie = DocumentNormalizer::normalizeIe(text(row, "inscricao_estadual")).trimmed();
    if (!differs(row, "cnpj", cnpj) && !differs(row, "telefone", tel) && !differs(row, "cep", cep) &&
        !differs(row, "inscricao_estadual", ie)) {
      continue;
    }
    db.rawUpdate(
        QStringLiteral("UPDATE empresa SET cnpj = ?, telefone = ?, cep = ?, inscricao_estadual = ? WHERE id = ?"),
        {cnpj, tel, cep, ie, row.value(QStringLiteral("id"))});
  }
}

// Tests the prefix that argon2i, argon2d and argon2id encoded strings share; the rest of the
// string is not checked.
bool isEncodedArgon2(const QString& value) { return value.startsWith(QLatin1String("$argon2")); }

// Passwords end as a hash in password_hash and an empty senha. Nothing that could be the
// user's only means of logging in is thrown away.
void sanitizeUsers(DatabaseExecutor& db) {
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT id, senha, password_hash FROM usuarios;"));
  for (const DbRow& row : rows) {
    const QString senha = text(row, "senha").trimmed();
    const QString hash = text(row, "password_hash").trimmed();
    const QVariant id = row.value(QStringLiteral("id"));
    // An empty senha marks a row as done. The updates below all leave it empty, so a later run
    // does not hash the same password again.
    if (senha.isEmpty()) continue;
    // The order of these tests matters. The older hex form has 64 characters, so up to 63 is taken
    // as clear text and hashed; the hash column is looked at just for longer values.
    if (senha.size() <= 63) {
      db.rawUpdate(QStringLiteral("UPDATE usuarios SET password_hash = ?, senha = '' WHERE id = ?"),
                   {hashSenhaInicial(senha), id});
    } else if (!hash.isEmpty()) {
      // A long senha beside a filled password_hash is dropped and the hash stays as it is.
      db.rawUpdate(QStringLiteral("UPDATE usuarios SET senha = '' WHERE id = ?"), {id});
    } else if (senha.size() == 64 || isEncodedArgon2(senha)) {
      // an already hashed password (older hex form, or the current encoded form)
      db.rawUpdate(QStringLiteral("UPDATE usuarios SET password_hash = ?, senha = '' WHERE id = ?"), {senha, id});
    } else {
      // a long clear-text password: hashed, so the user still logs in with it
      db.rawUpdate(QStringLiteral("UPDATE usuarios SET password_hash = ?, senha = '' WHERE id = ?"),
                   {hashSenhaInicial(senha), id});
    }
  }
}

}  // namespace

void garantirSaneamentoENormalizacaoCanonica(DatabaseExecutor& db) {
  try {
    // One try block spans the four calls: if sanitizeSuppliers throws, customers have been
    // handled, while company and users wait for another run.
    sanitizeCustomers(db);
    sanitizeSuppliers(db);
    sanitizeCompany(db);
    sanitizeUsers(db);
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration][garantirSaneamentoENormalizacaoCanonica] Aviso: %1").arg(GuardState::describe(e)));
  }
}

}  // namespace DatabaseMigrations
