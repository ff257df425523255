/*
 * Feeds the sanitation pass old forms of documents, phones, postal codes and passwords, and checks
 * the canonical values it writes back. Each test inserts its rows through a freshly opened file
 * and calls the pass directly. What is already canonical must stay unwritten, so the tests look
 * for untouched NULLs or compare the fingerprint before and after a second run. One test breaks
 * the schema on purpose to show how far the pass gets before a failure ends it.
 */
#include "legacy_fixture.h"

#include "core/utils/document_normalizer.h"

namespace {

using SanitationTest = LegacySchemaTest;

TEST_F(SanitationTest, DocumentsPhonesAndPostalCodesBecomeDigits) {
  auto db = openAsNewProcess();
  struct Case {
    QString doc, tel, cep, wantDoc, wantTel, wantCep;
  };
  // The first phone has the digits 5591988887777; without the country code 55 it is 91988887777.
  // "5512" also starts with 55 but is too short to be a number with a country code, so it stays
  // whole. Digits in excess are cut from the end: a document of 15 keeps 14, a postal code of 9
  // keeps 8.
  const QList<Case> cases = {
      {"123.456.789-09", "+55 (91) 98888-7777", "66000-000", "12345678909", "91988887777", "66000000"},
      {"123456789012345", "559132221111", "660000001", "12345678901234", "9132221111", "66000000"},
      {"12.345.678/0001-90", "5512", "", "12345678000190", "5512", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    db->execute(QStringLiteral("INSERT INTO clientes (id, nome, cpf_cnpj, telefone, cep, criado_em, atualizado_em) "
                               "VALUES (?, 'C', ?, ?, ?, 'x', 'x')"),
                {QStringLiteral("c%1").arg(n++), c.doc, c.tel, c.cep});
  }
  // The NULLs serve as a probe: a rewrite would turn them into empty text, so a celular still NULL
  // afterwards proves that the row was skipped.
  db->execute(
      QStringLiteral("INSERT INTO clientes (id, nome, cpf_cnpj, telefone, celular, cep, criado_em, atualizado_em) "
                     "VALUES ('canon', 'C', '12345678909', NULL, NULL, NULL, 'x', 'x')"));
  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);
  // Counting starts again so that c0, c1 and c2 meet the same cases as in the insert loop.
  n = 0;
  for (const Case& c : cases) {
    const auto row =
        db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = ?"), {QStringLiteral("c%1").arg(n++)}).first();
    EXPECT_EQ(row.value(QStringLiteral("cpf_cnpj")).toString(), c.wantDoc);
    EXPECT_EQ(row.value(QStringLiteral("telefone")).toString(), c.wantTel);
    EXPECT_EQ(row.value(QStringLiteral("cep")).toString(), c.wantCep);
    EXPECT_FALSE(row.value(QStringLiteral("celular")).isNull());  // rewritten rows hold "" instead of NULL
  }
  // a row already canonical is not written
  EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT celular FROM clientes WHERE id = 'canon'"))
                  .first()
                  .value(QStringLiteral("celular"))
                  .isNull());
}

TEST_F(SanitationTest, PasswordsEndAsHashesWithoutLockingAnyoneOut) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaSegurancaEPerfis(*db);  // password_hash column
  // Roles refer to users, so they go first. The accounts a new file comes with are removed and
  // just the cases below remain.
  db->execute(QStringLiteral("DELETE FROM user_roles"));
  db->execute(QStringLiteral("DELETE FROM usuarios"));
  // Sixty-four hexadecimal digits have the shape of a SHA-256 hash, so the pass must take this for
  // a hash and not hash it again.
  const QString hex64 = QString(64, QLatin1Char('a'));
  const QString argon =
      QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdHNhbHRzYWx0$") + QString(43, QLatin1Char('h'));
  // Longer than a hash but not hexadecimal: length alone must not make a password pass for a hash.
  const QString longClear = QString(70, QLatin1Char('z'));
  struct Case {
    QString id, senha;
    QVariant hash;
    QString want;  // the hash kept, or the clear text that must have been hashed
    bool hashed;
  };
  // A hash found in senha moves to password_hash when that is NULL or empty, as in "hex" and
  // "argon". In "leftover" password_hash is already filled and wins over senha. Clear text is
  // trimmed before hashing, so " segredo " must match the hash of "segredo".
  const QList<Case> cases = {
      {"clear", " segredo ", QVariant(), QStringLiteral("segredo"), true},
      {"hex", hex64, QVariant(), hex64, false},
      {"argon", argon, QString(), argon, false},
      {"leftover", hex64, QStringLiteral("guardado"), QStringLiteral("guardado"), false},
      {"long", longClear, QVariant(), longClear, true},
      {"done", QString(), QStringLiteral("h"), QStringLiteral("h"), false},
  };
  for (const Case& c : cases) {
    db->execute(QStringLiteral("INSERT INTO usuarios (id, nome, login, senha, cargo, permissoes_json, criado_em, "
                               "password_hash) VALUES (?, 'U', ?, ?, 'Operador', '{}', 'x', ?)"),
                {c.id, c.id, c.senha, c.hash});
  }
  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);
  for (const Case& c : cases) {
    const auto row =
        db->rawQuery(QStringLiteral("SELECT senha, password_hash FROM usuarios WHERE id = ?"), {c.id}).first();
    // Qt treats a null and an empty string as equal here, so either one in the column counts as
    // cleared.
    EXPECT_EQ(row.value(QStringLiteral("senha")).toString(), QString()) << c.id.toStdString();
    const QString stored = row.value(QStringLiteral("password_hash")).toString();
    if (c.hashed) {
      EXPECT_TRUE(hashOf(stored, c.want)) << c.id.toStdString() << " " << stored.toStdString();
    } else {
      EXPECT_EQ(stored, c.want) << c.id.toStdString();
    }
  }
  // By now senha is empty and the hashes are in place; a second run that hashed a stored hash
  // would lock the user out, and the fingerprint would show it.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

// Customers are handled before companies and users after them, so with the company table gone the
// first are converted and the last are left as they were.
TEST_F(SanitationTest, StopsAtTheFirstFailureAndKeepsWhatItWrote) {
  auto db = openAsNewProcess();
  db->execute(
      QStringLiteral("INSERT INTO clientes (id, nome, cpf_cnpj, criado_em, atualizado_em) VALUES ('c', 'C', "
                     "'111.222.333-44', 'x', 'x')"));
  // With no WHERE clause this reaches each account a new file comes with, which is why two are
  // counted at the end.
  db->execute(QStringLiteral("UPDATE usuarios SET senha = 'claro'"));
  db->execute(QStringLiteral("DROP TABLE empresa"));
  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);  // never throws
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE cpf_cnpj = '11122233344'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE senha = 'claro'")), 2);
}

// A CNPJ may hold letters in its first twelve places: the old rows keep them, upper-case,
// and are found by the canonical form of the document however it is typed.
TEST_F(SanitationTest, CnpjLettersAreKeptAndFoundInAnyCase) {
  auto db = openAsNewProcess();
  const QString row = QStringLiteral(
      "INSERT INTO clientes (id, nome, cpf_cnpj, criado_em, atualizado_em) VALUES (?, 'C', ?, 'x', 'x')");
  db->execute(row, {QStringLiteral("letras"), QStringLiteral("12.ABC.345/01DE-35")});
  // Sixteen characters, two of them letters. Stripping the letters would leave fourteen digits,
  // which would look like a CNPJ that nobody typed.
  db->execute(row, {QStringLiteral("misturado"), QStringLiteral("468x4671Q5243578")});  // no CNPJ: kept as typed
  db->execute(row, {QStringLiteral("numerico"), QStringLiteral("11.222.333/0001-81")});
  db->execute(
      QStringLiteral("INSERT INTO fornecedores (id, razao_social, cnpj_cpf, criado_em, atualizado_em) VALUES "
                     "('forn', 'F', '12.abc.345/01de-35', 'x', 'x')"));
  // two companies whose CNPJs differ only in letters: the same digits, two documents (the
  // column is unique, so cutting both to their digits would also stop the pass)
  const QString company = QStringLiteral(
      "INSERT INTO empresa (id, cnpj, razao_social, criado_em, atualizado_em) VALUES (?, ?, 'E', 'x', 'x')");
  // Reduced to digits, both companies would become 123450135 and collide on the unique column.
  db->execute(company, {QStringLiteral("emp-abc"), QStringLiteral("12.ABC.345/01DE-35")});
  db->execute(company, {QStringLiteral("emp-abn"), QStringLiteral("12.ABN.345/01DE-35")});

  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);
  // Each query asks for one column of one id, so the first value of the first row is the wanted
  // one; the row has to exist.
  auto value = [&db](const char* sql, const char* id) {
    return db->rawQuery(QString::fromLatin1(sql), {QString::fromLatin1(id)}).first().first().toString();
  };
  EXPECT_EQ(value("SELECT cpf_cnpj FROM clientes WHERE id = ?", "letras"), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(value("SELECT cpf_cnpj FROM clientes WHERE id = ?", "misturado"), QStringLiteral("468x4671Q5243578"));
  EXPECT_EQ(value("SELECT cpf_cnpj FROM clientes WHERE id = ?", "numerico"), QStringLiteral("11222333000181"));
  // The supplier was typed in lower case and ends up the same as the customer typed in capitals.
  EXPECT_EQ(value("SELECT cnpj_cpf FROM fornecedores WHERE id = ?", "forn"), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(value("SELECT cnpj FROM empresa WHERE id = ?", "emp-abc"), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(value("SELECT cnpj FROM empresa WHERE id = ?", "emp-abn"), QStringLiteral("12ABN34501DE35"));

  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirSaneamentoENormalizacaoCanonica(*db);
  EXPECT_EQ(fingerprint(*db), once) << "a second run changes nothing";

  const QString typed = QStringLiteral("12abc34501de35");
  // The search normalises what was typed to 12ABC34501DE35, the form the pass stored. Should the
  // normaliser and the pass ever differ, the equality would find no row.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE cpf_cnpj = ? AND id = 'letras'"),
                  {DocumentNormalizer::normalizeCpfCnpj(typed)}),
            1);
  // Companies are searched through the function for CNPJ alone, which must give the same form as
  // the one that takes either document.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM empresa WHERE cnpj = ? AND id = 'emp-abc'"),
                  {DocumentNormalizer::normalizeCnpj(typed)}),
            1);
}

}  // namespace
