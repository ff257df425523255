/*
 * Brings a server database (MySQL/MariaDB, PostgreSQL or SQL Server) to the shape of the local
 * SQLite schema. The reference is not written down anywhere: the migrations are replayed once per
 * process into an in-memory SQLite database, and its tables, columns, unique keys and indexes are
 * read back. sincronizar guards the column pass with a control table keyed by versaoPrograma, so
 * alinhar runs once per version string on a server. The unique keys, indexes and text widths have
 * entry points of their own, which sincronizar does not call. A statement the server refuses
 * becomes a line in the report and the pass goes on, so callers must read the report to know what
 * is still different.
 */
#include "core/database/services/schema_parity_sync.h"

#include "core/database/company_tables.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/database/services/database_log.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>

#include <functional>

namespace {

// Enters the control table in the company-table registry under the shared role.
const CompanyTables::Registro kTabelasCompartilhadasParidade{CompanyTables::Papel::compartilhada,
                                                             {{"_schema_paridade", 1}}};

// The same name is spelt out in the registry entry above, in the query of jaAplicado and in the
// INSERT of sincronizar, so a rename has to reach them all.
const QString kTabelaControle = QStringLiteral("_schema_paridade");

QJsonArray paridadeArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

// A catalogue row's value under its lower-case key, else its upper-case one.
QVariant campoCatalogo(const DbRow& row, const QString& key) {
  // The queries here ask for lower-case aliases, but a server may answer with the column labels in
  // upper case. Every catalogue row is therefore read through this function and not by row.value
  // alone.
  if (row.contains(key)) return row.value(key);
  return row.value(key.toUpper());
}

// A missing column, a NULL and an empty text all come out as the empty string. Where NULL matters,
// as for a column's default, the caller has to test the QVariant itself.
QString textoDe(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

bool ehSqlite(const DatabaseDialect& d) { return d.type() == DatabaseType::sqlite; }
bool ehMysql(const DatabaseDialect& d) { return d.type() == DatabaseType::mysql; }
bool ehSqlServer(const DatabaseDialect& d) { return d.type() == DatabaseType::sqlServer; }

QString erroParidade(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The server's columns in catalogue order, with a lookup that ignores case. The ColunaEsquema in
// ordem keeps the name as the server spells it, which is the one later statements must quote.
struct ColunasServidor {
  QList<ColunaEsquema> ordem;
  QHash<QString, int> porNome;  // lower-case name -> index in ordem
};

// Lower-case names of the server table's primary key columns, from information_schema. The join
// needs the table name besides the constraint name, because MySQL calls every primary key PRIMARY
// and the name alone would match the keys of other tables.
QSet<QString> chavesPrimarias(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela) {
  // the table name is bound: names come from the local schema, but never as SQL text
  QString esquema;
  // Without a schema filter, a table of the same name in another schema or database would add its
  // key columns to the set.
  if (d.type() == DatabaseType::postgresql) esquema = QStringLiteral("tc.table_schema = 'public' AND ");
  if (ehMysql(d)) esquema = QStringLiteral("tc.table_schema = DATABASE() AND ");
  const QString sql = QStringLiteral(
                          "SELECT kcu.column_name AS name FROM information_schema.table_constraints tc "
                          "JOIN information_schema.key_column_usage kcu ON tc.constraint_name = kcu.constraint_name "
                          "AND tc.table_name = kcu.table_name AND tc.table_schema = kcu.table_schema WHERE ") +
                      esquema + QStringLiteral("tc.table_name = ? AND tc.constraint_type = 'PRIMARY KEY'");
  QSet<QString> out;
  try {
    for (const DbRow& row : conn.rawQuery(sql, {tabela}))
      out.insert(textoDe(campoCatalogo(row, QStringLiteral("name"))).toLower());
  } catch (const std::exception&) {
    // An unreadable catalogue gives no keys at all, and s.pk is then false for the whole table.
    // That is why the callers test r.pk together with s.pk before they touch a column.
    return {};
  }
  return out;
}

// Builds the server's side of the comparison in the same ColunaEsquema type as the reference. The
// chave field is not filled here: it is known only for the local schema. An error of the table
// query is not caught and ends the pass.
ColunasServidor colunasExternas(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela) {
  const QSet<QString> pks = chavesPrimarias(conn, d, tabela);
  const DialectQuery q = d.getTableInfoQuery(tabela);
  ColunasServidor out;
  for (const DbRow& row : conn.rawQuery(q.sql, q.args)) {
    ColunaEsquema c;
    c.nome = textoDe(campoCatalogo(row, QStringLiteral("name")));
    c.tipo = textoDe(campoCatalogo(row, QStringLiteral("type")));
    const QVariant nn = campoCatalogo(row, QStringLiteral("notnull"));
    // Engines report the flag as a number or as a boolean, and QVariant turns a boolean into
    // "true"; both spellings count. Any other text is read as nullable.
    c.notNull = nn.toString() == QLatin1String("1") || nn.toString().toLower() == QLatin1String("true");
    const QVariant dflt = campoCatalogo(row, QStringLiteral("dflt_value"));
    // padrao stays without a value when the catalogue holds NULL. An engine that writes the word
    // NULL as text still gets a value here, which valorDoPadrao later reads as none.
    if (dflt.isValid() && !dflt.isNull()) c.padrao = dflt.toString();
    c.pk = pks.contains(c.nome.toLower());
    // The index is the size before the append on the next line; swapping the two lines would make
    // every lookup point one column too far.
    out.porNome.insert(c.nome.toLower(), static_cast<int>(out.ordem.size()));
    out.ordem.append(c);
  }
  return out;
}

// The server type for a local column. A declared width wins on MySQL and PostgreSQL; failing that,
// a text that is part of a key gets a bound of 191 on MySQL and SQL Server; anything else goes to
// the dialect's mapping. So a TEXT key with no declared width becomes VARCHAR(191) on MySQL and
// NVARCHAR(191) on SQL Server, while on PostgreSQL it keeps the mapped text type.
QString tipoColuna(const DatabaseDialect& d, const QString& tabela, const ColunaEsquema& c, bool chave = false) {
  const QString tipo = c.tipo.trimmed().isEmpty() ? QStringLiteral("TEXT") : c.tipo;
  const bool texto = SchemaParitySync::familiaReferencia(c.tipo) == QLatin1String("texto");
  // both servers take a text's width from the one declaration
  if (texto && (ehMysql(d) || d.type() == DatabaseType::postgresql))
    if (const int largura = LargurasTextoServidor::declarada(tabela, c.nome); largura > 0)
      return QStringLiteral("VARCHAR(%1)").arg(largura);
  // MySQL cannot index an unbounded text whole, and SQL Server takes no NVARCHAR(MAX) as an index
  // key. At four bytes a character, 191 characters are 764 bytes. PostgreSQL has no such limit on
  // the type and falls through.
  if (chave && texto) {
    if (ehMysql(d)) return QStringLiteral("VARCHAR(191)");
    if (ehSqlServer(d)) return QStringLiteral("NVARCHAR(191)");
  }
  return d.mapDataType(tipo);
}

// For statements that must restate a column's type on MySQL or SQL Server. The whole string is
// compared, so "bigint" passes through as BIGINT, while "varchar(50)" is in neither list and goes
// to mapDataType.
QString tipoExternoOuMapeado(const DatabaseDialect& d, const QString& tipo) {
  const QString t = tipo.trimmed().toLower();
  static const QStringList exatos = {QStringLiteral("bigint"),   QStringLiteral("int"),      QStringLiteral("integer"),
                                     QStringLiteral("smallint"), QStringLiteral("tinyint"),  QStringLiteral("double"),
                                     QStringLiteral("float"),    QStringLiteral("bit"),      QStringLiteral("date"),
                                     QStringLiteral("datetime"), QStringLiteral("datetime2")};
  static const QStringList textos = {
      QStringLiteral("varchar"), QStringLiteral("nvarchar"), QStringLiteral("char"),      QStringLiteral("nchar"),
      QStringLiteral("text"),    QStringLiteral("longtext"), QStringLiteral("mediumtext")};
  if (exatos.contains(t)) return t.toUpper();
  // A bare "varchar" from the catalogue has lost its length, so the unbounded type is used: no
  // stored value can be cut by the change. Both callers build SQL for MySQL or SQL Server only,
  // hence the two answers.
  if (textos.contains(t)) return ehMysql(d) ? QStringLiteral("LONGTEXT") : QStringLiteral("NVARCHAR(MAX)");
  return d.mapDataType(tipo);
}

// Adds a column the server lacks. NOT NULL is never written, even when the local column has it,
// since rows already in the table may have no value to put there. A default that is not portable
// is left out.
QString sqlAdicionarColuna(const DatabaseDialect& d, const QString& tabela, const ColunaEsquema& c) {
  const QString t = d.quoteIdentifier(tabela);
  const QString col = d.quoteIdentifier(c.nome);
  const QString tipo = tipoColuna(d, tabela, c, c.chave);
  // SQL Server's ALTER TABLE ... ADD does not take the word COLUMN, and the nullability is given
  // explicitly there.
  QString sql = ehSqlServer(d) ? QStringLiteral("ALTER TABLE %1 ADD %2 %3 NULL").arg(t, col, tipo)
                               : QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t, col, tipo);
  // MariaDB takes a literal default on a text column as well (LONGTEXT included)
  if (const auto padrao = SchemaParitySync::padraoPortavel(c.padrao)) sql += QStringLiteral(" DEFAULT ") + *padrao;
  return sql;
}

// Changes a column's type and leaves it nullable on MySQL and SQL Server, whose statements restate
// nullability. converterNumero matters to PostgreSQL alone, which has no implicit cast from text
// to a number and needs a USING expression.
QString sqlAlterarTipo(const DatabaseDialect& d, const QString& tabela, const QString& coluna, const QString& alvo,
                       bool converterNumero) {
  const QString t = d.quoteIdentifier(tabela);
  const QString col = d.quoteIdentifier(coluna);
  if (ehMysql(d)) return QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2 %3 NULL").arg(t, col, alvo);
  if (ehSqlServer(d)) return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 NULL").arg(t, col, alvo);
  if (converterNumero) {
    // A comma is taken as the decimal mark and a blank as no value: ' 1,5 ' becomes ' 1.5 ', then
    // '1.5', then the number 1.5, while '' becomes NULL. QString::arg replaces every occurrence of
    // %2 and %3, so three arguments are enough. The caller must have checked the values first, as
    // one that does not parse makes the whole statement fail.
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING NULLIF(TRIM(REPLACE(%2, ',', '.')), '')::%3")
        .arg(t, col, alvo);
  }
  return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::text").arg(t, col, alvo);
}

// MySQL and SQL Server can only drop a NOT NULL by restating the column with its type; PostgreSQL
// has a clause for it and ignores c.tipo. The MySQL form here carries no default, so a column that
// has one goes through sqlRemoverNotNullComPadrao instead.
QString sqlRemoverNotNull(const DatabaseDialect& d, const QString& tabela, const ColunaEsquema& c) {
  const QString t = d.quoteIdentifier(tabela);
  const QString col = d.quoteIdentifier(c.nome);
  if (ehMysql(d))
    return QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2 %3 NULL").arg(t, col, tipoExternoOuMapeado(d, c.tipo));
  if (ehSqlServer(d))
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 NULL").arg(t, col, tipoExternoOuMapeado(d, c.tipo));
  return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP NOT NULL").arg(t, col);
}

// A default as the value it gives: the engine's quotes, casts and parentheses taken off (MariaDB's
// catalogue doubles a backslash), a number as a number, PostgreSQL's booleans as SQLite's integers.
// Empty: none (MariaDB names a missing one "NULL").
QString valorDoPadrao(const DatabaseDialect& d, const std::optional<QString>& padrao) {
  if (!padrao) return {};
  QString p = padrao->trimmed();
  // Matches a PostgreSQL cast at the end of the text, with an optional size: the tail of
  // 'x'::character varying(20) is removed whole.
  static const QRegularExpression cast(QStringLiteral(R"(::[A-Za-z_ ]+(\([0-9, ]+\))?$)"));
  // Casts and parentheses nest, so both are peeled until a round changes nothing. ((0)::numeric)
  // loses its outer parentheses in the first round and becomes (0)::numeric; the second round
  // removes the cast and the inner parentheses, leaving 0; the third finds nothing to do.
  for (bool mudou = true; mudou;) {
    const QString antes = p;
    p.remove(cast);
    if (p.startsWith(u'(') && p.endsWith(u')')) p = p.mid(1, p.size() - 2).trimmed();
    mudou = p != antes;
  }
  if (p.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
  if (p == QLatin1String("false")) return QStringLiteral("0");
  if (p == QLatin1String("true")) return QStringLiteral("1");
  // The quotes come off and a doubled quote becomes one, so 'it''s' and it's compare equal. A
  // quoted '0' also gives 0, the same as a bare zero.
  if (p.size() >= 2 && p.startsWith(u'\'') && p.endsWith(u'\'')) {
    QString v = p.mid(1, p.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (ehMysql(d)) v.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return v;
  }
  // Numbers go through a double so that their spelling does not count: 0, 0.0 and 0.00 all give
  // "0", and 1.50 gives "1.5". What is neither quoted nor a number, such as a function call, is
  // compared as it stands.
  bool numero = false;
  const double n = p.toDouble(&numero);
  return numero ? QString::number(n, 'g', 15) : p;
}

// MySQL restates a column whole: its exact type and its default, or MODIFY would drop the default.
QString padraoRestaurado(const QString& padrao) {
  // A number or a quoted literal can go back as it is. What remains is either a function call or a
  // bare text, which some catalogues show without its quotes.
  if (const auto p = SchemaParitySync::padraoPortavel(padrao)) return *p;
  static const QRegularExpression funcao(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*(\(.*\))?$)"));
  const QString t = padrao.trimmed();
  // The pattern also matches a bare word, so a closing parenthesis is required as well, with
  // CURRENT_TIMESTAMP as the one exception. current_timestamp() is returned unquoted, but the word
  // aberto falls through and becomes 'aberto'.
  if (funcao.match(t).hasMatch() &&
      (t.endsWith(u')') || t.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0))
    return t;
  return u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The statement that lets go of NOT NULL on a column that has a default. servidor.padrao must hold
// a value, as the MySQL branch dereferences it without a test. That branch queries the catalogue
// and so may throw, which alinhar catches.
QString sqlRemoverNotNullComPadrao(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela,
                                   const ColunaEsquema& servidor, const ColunaEsquema& referencia) {
  // The other engines keep the default when nullability changes. The local type is used here under
  // the server's spelling of the name.
  if (!ehMysql(d)) {
    ColunaEsquema c = referencia;
    c.nome = servidor.nome;
    return sqlRemoverNotNull(d, tabela, c);
  }
  // COLUMN_TYPE carries the width, as in varchar(20), where the plain data type would not; with it
  // the MODIFY leaves the type as it was.
  const DbRows tipo = conn.rawQuery(
      QStringLiteral("SELECT COLUMN_TYPE AS t FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = ? AND COLUMN_NAME = ?"),
      {tabela, servidor.nome});
  const QString t = tipo.isEmpty() ? QString() : textoDe(campoCatalogo(tipo.first(), QStringLiteral("t")));
  return QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2 %3 NULL DEFAULT %4")
      .arg(d.quoteIdentifier(tabela), d.quoteIdentifier(servidor.nome),
           t.isEmpty() ? tipoExternoOuMapeado(d, servidor.tipo) : t, padraoRestaurado(*servidor.padrao));
}

// padrao goes into the statement as SQL text, so it must already be a literal accepted by
// padraoPortavel. On SQL Server a default is a constraint of its own, added for the column and not
// set on it.
QString sqlDefinirPadrao(const DatabaseDialect& d, const QString& tabela, const QString& coluna,
                         const QString& padrao) {
  const QString t = d.quoteIdentifier(tabela);
  const QString col = d.quoteIdentifier(coluna);
  if (ehSqlServer(d)) return QStringLiteral("ALTER TABLE %1 ADD DEFAULT %2 FOR %3").arg(t, padrao, col);
  return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(t, col, padrao);
}

// Runs one statement without letting its failure stop the pass. A failure adds exactly one line to
// pendencias, which alinharIndices relies on when it takes that line back. ok runs only after
// success and outside the try, so an exception from it would reach the caller.
void executar(DatabaseConnection& conn, const QString& sql, RelatorioParidade& rel, const std::function<void()>& ok) {
  try {
    conn.execute(sql);
  } catch (const std::exception& e) {
    // A CREATE TABLE can be long; the first 160 characters are enough to tell which statement
    // failed and keep the stored report small.
    const QString texto = sql.size() > 160 ? sql.left(160) + QStringLiteral("…") : sql;
    rel.pendencias << texto + QStringLiteral(" -> ") + erroParidade(e);
    return;
  }
  ok();
}

// Counts the values that would break a conversion to a number; NULLs and blanks are not counted,
// since they can become NULL. Only MySQL and PostgreSQL have an operator here, and alinharTipo
// turns SQL Server away before the call.
qint64 contarNaoNumericos(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela,
                          const QString& coluna, const QString& padrao) {
  const QString col = d.quoteIdentifier(coluna);
  const QString sql =
      QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 IS NOT NULL AND TRIM(%2) <> '' AND %2 %3 ?")
          .arg(d.quoteIdentifier(tabela), col, ehMysql(d) ? QStringLiteral("NOT REGEXP") : QStringLiteral("!~"));
  const DbRows rows = conn.rawQuery(sql, {padrao});
  // An answer that cannot be read counts as one bad value: the caller converts only on zero, so
  // doubt leaves the column as it is.
  if (rows.isEmpty()) return 1;
  bool ok = false;
  const qint64 n = textoDe(campoCatalogo(rows.first(), QStringLiteral("n"))).toLongLong(&ok);
  return ok ? n : 1;
}

// Compares the families of the two types, not their names, and picks one of four outcomes: accept
// the difference, change the server's column, change it only if its contents allow, or report it.
// The tests run from the most specific to the most general, and the last line reports whatever no
// rule covers, such as a local real over a server integer.
void alinharTipo(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela, const ColunaEsquema& r,
                 const ColunaEsquema& s, RelatorioParidade& rel) {
  const QString fr = SchemaParitySync::familiaReferencia(r.tipo);
  const QString fs = SchemaParitySync::familiaExterna(s.tipo);
  const QString tipoServidor = s.tipo.toLower();
  // The one case where equal families still lead to a change, so it must come before the fr == fs
  // return. In a NUMERIC(10,2) column, 33.3333 would be stored as 33.33. Nullability is restated
  // for MySQL and SQL Server; PostgreSQL's TYPE clause leaves it alone.
  if (fr == QLatin1String("real") && fs == fr && !r.pk && !s.pk &&
      (tipoServidor.contains(QLatin1String("numeric")) || tipoServidor.contains(QLatin1String("decimal")))) {
    // a fixed-point column rounds the reals the program keeps (a computed percentage, a quantity)
    const QString alvo = d.mapDataType(QStringLiteral("REAL"));
    QString sql;
    if (ehMysql(d)) {
      sql = QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2 %3 %4")
                .arg(d.quoteIdentifier(tabela), d.quoteIdentifier(s.nome), alvo,
                     s.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
      // MariaDB names a missing default "NULL"
      if (s.padrao && s.padrao->trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
        sql += QStringLiteral(" DEFAULT ") + padraoRestaurado(*s.padrao);
    } else if (ehSqlServer(d)) {
      sql = QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 %4")
                .arg(d.quoteIdentifier(tabela), d.quoteIdentifier(s.nome), alvo,
                     s.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    } else {
      sql = QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                .arg(d.quoteIdentifier(tabela), d.quoteIdentifier(s.nome), alvo);
    }
    executar(conn, sql, rel, [&] {
      rel.tiposAjustados << tabela + QLatin1Char('.') + r.nome + QStringLiteral(": ") + s.tipo +
                                QStringLiteral(" -> ") + alvo;
    });
    return;
  }
  if (fr == fs) return;
  // Accepted as they are: a real or boolean column can hold what the program keeps in this
  // integer, and rewriting it would bring nothing. The same goes for a local text held in a date
  // column, next.
  if (fr == QLatin1String("inteiro") && (fs == QLatin1String("real") || fs == QLatin1String("booleano"))) return;
  if (fr == QLatin1String("texto") && fs == QLatin1String("data")) return;
  const QString nome = tabela + QLatin1Char('.') + r.nome;
  // A change of type on a key would also reach the index and whatever refers to it, so it is only
  // reported. Either side being a key is enough.
  if (r.pk || s.pk) {
    rel.pendencias << nome + QStringLiteral(": tipo ") + s.tipo + QStringLiteral(" (chave primária, não alterada)");
    return;
  }
  const QString alvo = d.mapDataType(r.tipo.trimmed().isEmpty() ? QStringLiteral("TEXT") : r.tipo);
  const QString ajuste = nome + QStringLiteral(": ") + s.tipo + QStringLiteral(" -> ") + alvo;
  // Numbers, booleans and binaries on the server all become text here; no check of the contents is
  // made for this direction.
  if (fr == QLatin1String("texto")) {
    executar(conn, sqlAlterarTipo(d, tabela, s.nome, alvo, false), rel, [&] { rel.tiposAjustados << ajuste; });
    return;
  }
  if ((fr == QLatin1String("inteiro") || fr == QLatin1String("real")) && fs == QLatin1String("texto")) {
    if (ehSqlServer(d)) {
      rel.pendencias << nome + QStringLiteral(": ") + s.tipo + QStringLiteral(" deveria ser numérico");
      return;
    }
    // Both patterns allow outer spaces and a leading minus. The real one also takes one decimal
    // part after a dot or a comma, so 12, -3 and 1,5 pass, while 12a and 1.234,5 count as bad.
    const QString padrao = fr == QLatin1String("inteiro") ? QStringLiteral(R"(^\s*-?[0-9]+\s*$)")
                                                          : QStringLiteral(R"(^\s*-?[0-9]+([.,][0-9]+)?\s*$)");
    const qint64 ruins = contarNaoNumericos(conn, d, tabela, s.nome, padrao);
    // A single value that is not a number keeps the whole column as text, with the count in the
    // report. With none, the conversion is sent.
    if (ruins < 1) {
      executar(conn, sqlAlterarTipo(d, tabela, s.nome, alvo, true), rel, [&] { rel.tiposAjustados << ajuste; });
    } else {
      rel.pendencias << nome + QStringLiteral(": %1 valores não numéricos impedem converter ").arg(ruins) + s.tipo;
    }
    return;
  }
  rel.pendencias << nome + QStringLiteral(": ") + s.tipo + QStringLiteral(" no banco, ") + r.tipo +
                        QStringLiteral(" no app");
}

// A text key the server keeps unbounded (the program's first server schemas made every text
// LONGTEXT) becomes VARCHAR(191), which MariaDB indexes whole, with its nullability and default.
void limitarChaveMysql(DatabaseConnection& conn, const DatabaseDialect& d, const QString& tabela,
                       const ColunaEsquema& s, RelatorioParidade& rel) {
  const QString nome = tabela + QLatin1Char('.') + s.nome;
  try {
    // The catalogue is asked again instead of trusting s.tipo, because alinharTipo may have
    // changed this column a moment earlier in the same pass.
    const DbRows info = conn.rawQuery(
        QStringLiteral("SELECT DATA_TYPE AS t, IS_NULLABLE AS n, COLUMN_DEFAULT AS p FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND COLUMN_NAME = ?"),
        {tabela, s.nome});
    if (info.isEmpty()) return;
    const QString tipo = textoDe(campoCatalogo(info.first(), QStringLiteral("t"))).toLower();
    // Covers text, tinytext, mediumtext and longtext. A varchar is bounded already and is left
    // alone, whatever its width.
    if (!tipo.endsWith(QLatin1String("text"))) return;
    const QString t = d.quoteIdentifier(tabela);
    const QString col = d.quoteIdentifier(s.nome);
    const DbRows longos =
        conn.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE CHAR_LENGTH(%2) > 191").arg(t, col));
    // CHAR_LENGTH counts characters, the unit of VARCHAR(191), so accented text is not taken as
    // longer than it is. No answer is treated like a value that is too long.
    if (longos.isEmpty() || textoDe(campoCatalogo(longos.first(), QStringLiteral("n"))).toLongLong() > 0) {
      rel.pendencias << nome + QStringLiteral(": valores com mais de 191 caracteres impedem limitar a chave");
      return;
    }
    // MODIFY forgets whatever it does not restate, so nullability and default are read from the
    // catalogue and written back.
    const bool notNull = textoDe(campoCatalogo(info.first(), QStringLiteral("n"))).toUpper() == QLatin1String("NO");
    QString sql = QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2 VARCHAR(191) %3")
                      .arg(t, col, notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    const QString padrao = textoDe(campoCatalogo(info.first(), QStringLiteral("p")));
    if (!padrao.isEmpty() && padrao.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
      sql += QStringLiteral(" DEFAULT ") + padraoRestaurado(padrao);
    executar(conn, sql, rel, [&] { rel.tiposAjustados << nome + QStringLiteral(": ") + tipo + " -> VARCHAR(191)"; });
  } catch (const std::exception& e) {
    rel.pendencias << nome + QStringLiteral(" -> ") + erroParidade(e);
  }
}

// One collation for every table and column, the one the program creates the database with: two
// (the server's default for utf8mb4 and the database's) make every comparison across them fail.
void uniformizarCollationMysql(DatabaseConnection& conn, const DatabaseDialect& d, RelatorioParidade& rel) {
  const QString alvo = QStringLiteral("utf8mb4_unicode_ci");
  try {
    // This changes only the default for tables created from now on; existing tables keep theirs
    // and need the conversion below. A refusal is noted and the tables are still converted.
    conn.execute(QStringLiteral("ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
  } catch (const std::exception& e) {
    rel.pendencias << QStringLiteral("collation do banco -> ") + erroParidade(e);
  }
  DbRows tabelas;
  try {
    // The LEFT JOIN brings in only columns with another collation. A table is listed when its own
    // collation differs or when such a column exists, and DISTINCT folds its several columns into
    // one row. Once all agree the list is empty, so a repeated run converts nothing.
    tabelas = conn.rawQuery(
        QStringLiteral(
            "SELECT DISTINCT t.TABLE_NAME AS name FROM information_schema.TABLES t LEFT JOIN "
            "information_schema.COLUMNS c ON c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME "
            "AND c.COLLATION_NAME IS NOT NULL AND c.COLLATION_NAME <> ? WHERE t.TABLE_SCHEMA = DATABASE() "
            "AND t.TABLE_TYPE = 'BASE TABLE' AND (t.TABLE_COLLATION <> ? OR c.COLUMN_NAME IS NOT NULL) "
            "ORDER BY name"),
        {alvo, alvo});
  } catch (const std::exception& e) {
    rel.pendencias << QStringLiteral("collation -> ") + erroParidade(e);
    return;
  }
  for (const DbRow& row : tabelas) {
    const QString tabela = textoDe(campoCatalogo(row, QStringLiteral("name")));
    if (tabela.isEmpty()) continue;
    executar(conn,
             QStringLiteral("ALTER TABLE %1 CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                 .arg(d.quoteIdentifier(tabela)),
             rel, [&] { rel.tiposAjustados << tabela + QStringLiteral(": collation -> ") + alvo; });
  }
}

// Creates the control table unless the list of tables has it. Errors are not caught, here or in
// sincronizar: without this table the pass could not record that it ran, so it does not start.
void garantirTabelaControle(DatabaseConnection& conn, const DatabaseDialect& d) {
  for (const DbRow& row : conn.rawQuery(d.getListTablesQuery())) {
    if (textoDe(campoCatalogo(row, QStringLiteral("name"))) == kTabelaControle) return;
  }
  const QString texto = d.mapDataType(QStringLiteral("TEXT"));
  // %3 is used twice in the statement below, so on MySQL both the version and the time are
  // VARCHAR(64), while the report gets the mapped TEXT type because its length has no bound.
  const QString versao = ehMysql(d) ? QStringLiteral("VARCHAR(64)") : texto;
  conn.execute(QStringLiteral("CREATE TABLE %1 (%2 %3 NOT NULL, %4 %3, %5 %6)")
                   .arg(d.quoteIdentifier(kTabelaControle), d.quoteIdentifier(QStringLiteral("versao_app")), versao,
                        d.quoteIdentifier(QStringLiteral("aplicado_em")),
                        d.quoteIdentifier(QStringLiteral("relatorio")), texto));
}

// Whether a row for exactly this version string exists. An answer that cannot be read counts as
// not applied, and the pass then runs again; its steps compare first, so what already matches is
// left alone.
bool jaAplicado(DatabaseConnection& conn) {
  const DbRows rows = conn.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM _schema_paridade WHERE versao_app = ?"),
                                    {SchemaParitySync::versaoPrograma()});
  if (rows.isEmpty()) return false;
  bool ok = false;
  const qint64 n = textoDe(campoCatalogo(rows.first(), QStringLiteral("n"))).toLongLong(&ok);
  return ok && n > 0;
}

// The text columns a server must bound to index them: those of a unique or several-column
// index, and those of any index that the local schema declares bounded (VARCHAR).
QSet<QString> colunasChave(Database& db, const QString& tabela, const QList<ColunaEsquema>& colunas) {
  QHash<QString, QString> tipos;
  // Names in lower case and types in upper case, so that the lookups and the search for CHAR below
  // do not depend on how the migrations spell them.
  for (const ColunaEsquema& c : colunas) tipos.insert(c.nome.toLower(), c.tipo.toUpper());
  QSet<QString> out;
  for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
    const QString indice = ix.value(QStringLiteral("name")).toString();
    const bool unico = ix.value(QStringLiteral("unique")).toInt() == 1;
    const DbRows membros = db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(indice));
    for (const DbRow& m : membros) {
      const QString nome = m.value(QStringLiteral("name")).toString().toLower();
      // SQLite gives no name for an index member that is an expression, and such a member is no
      // column to bound. Numbers need no bound either.
      if (nome.isEmpty() || SchemaParitySync::familiaReferencia(tipos.value(nome)) != QLatin1String("texto")) continue;
      // For a single-column index that is not unique, a TEXT column stays unbounded and a
      // VARCHAR(40) one is taken. In a unique index, or one of several columns, both are taken.
      if (unico || membros.size() > 1 || tipos.value(nome).contains(QLatin1String("CHAR"))) out.insert(nome);
    }
  }
  return out;
}

// An index's name on a server: a constraint's index has SQLite's own name, so the server's is made
// from the table and columns; one too long for MariaDB is cut, with a digest of the whole.
QString nomeNoServidor(const QString& tabela, const QString& indice, const QStringList& colunas) {
  // SQLite numbers its constraint indexes, so sqlite_autoindex_produtos_1 over (empresa_id,
  // codigo) becomes uq_produtos_empresa_id_codigo. The result must stay the same from run to run:
  // servidorTem recognises an index by this name.
  QString nome = indice.startsWith(QLatin1String("sqlite_autoindex_"))
                     ? QStringLiteral("uq_%1_%2").arg(tabela, colunas.join(QLatin1Char('_')))
                     : indice;
  // The cut name is 51 characters, an underscore and 8 digits of the digest: 60 in all, under
  // MariaDB's limit of 64 and PostgreSQL's of 63. The digest is taken before the cut, so two names
  // that share their first 51 characters still differ.
  if (nome.size() > 60) {
    const QByteArray h = QCryptographicHash::hash(nome.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    nome = nome.left(51) + QLatin1Char('_') + QString::fromLatin1(h);
  }
  return nome;
}

// The member list and the condition of an index as its CREATE INDEX text holds them.
QPair<QString, QString> membrosECondicao(const QString& sql) {
  static const QRegularExpression alvo(QStringLiteral(R"(\sON\s+["`\[]?[A-Za-z0-9_]+["`\]]?\s*\()"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = alvo.match(sql);
  // An index made by a constraint has no SQL text in sqlite_master, so there is nothing to match
  // and both parts come back empty.
  if (!m.hasMatch()) return {};
  const qsizetype inicio = m.capturedEnd();
  // The match ends just after the opening parenthesis, so the depth starts at 1 and the list ends
  // where it falls to 0. For "ON t (lower(a), b) WHERE c > 0" the depth goes 2, 1, 0, which leaves
  // "lower(a), b" as the members and "c > 0" as the condition.
  int nivel = 1;
  qsizetype i = inicio;
  for (bool aspas = false; i < sql.size() && nivel > 0; ++i) {
    const QChar c = sql.at(i);
    // A parenthesis inside a quoted text must not count. A doubled quote flips the flag twice and
    // leaves it as it was.
    if (c == u'\'') aspas = !aspas;
    if (aspas) continue;
    if (c == u'(') ++nivel;
    if (c == u')') --nivel;
  }
  // i stands one past the closing parenthesis, so one character is taken off the length.
  const QString membros = sql.mid(inicio, i - inicio - 1).trimmed();
  QString resto = sql.mid(i).trimmed();
  if (resto.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)) resto = resto.mid(5).trimmed();
  return {membros, resto};
}

// Every index of a table of the replayed schema but its primary key's.
QList<IndiceEsquema> indicesLocais(Database& db, const QString& tabela) {
  QHash<QString, QString> textos;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"), {tabela}))
    textos.insert(r.value(QStringLiteral("name")).toString(), textoDe(r.value(QStringLiteral("sql"))));
  QList<IndiceEsquema> out;
  for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
    // The primary key is made together with the table in sqlCriarTabela, so its index must not be
    // created a second time.
    if (ix.value(QStringLiteral("origin")).toString() == QLatin1String("pk")) continue;
    const QString indice = ix.value(QStringLiteral("name")).toString();
    IndiceEsquema e;
    e.tabela = tabela;
    e.unico = ix.value(QStringLiteral("unique")).toInt() == 1;
    for (const DbRow& m : db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(indice)))
      e.colunas << textoDe(m.value(QStringLiteral("name")));
    if (e.colunas.isEmpty()) continue;
    // The name is made after the columns are known, because a constraint's index takes its server
    // name from them.
    e.nome = nomeNoServidor(tabela, indice, e.colunas);
    const auto [membros, condicao] = membrosECondicao(textos.value(indice));
    e.membros = membros;
    // The condition is kept only for an index SQLite itself calls partial, so nothing left over
    // after the member list is taken for one.
    if (ix.value(QStringLiteral("partial")).toInt() == 1) e.condicao = condicao;
    out.append(e);
  }
  return out;
}

// The unique keys of a table of the replayed schema.
QList<ChaveUnicaEsquema> chavesUnicasLocais(Database& db, const QString& tabela) {
  QList<ChaveUnicaEsquema> out;
  for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
    // A partial index does not forbid duplicates in the whole table, so it is no unique key here;
    // indicesLocais carries it with its condition instead.
    if (ix.value(QStringLiteral("unique")).toInt() != 1 || ix.value(QStringLiteral("partial")).toInt() == 1 ||
        ix.value(QStringLiteral("origin")).toString() == QLatin1String("pk"))
      continue;
    const QString indice = ix.value(QStringLiteral("name")).toString();
    ChaveUnicaEsquema chave;
    bool expressao = false;
    for (const DbRow& m : db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(indice))) {
      const QVariant nome = m.value(QStringLiteral("name"));
      // One expression member is enough to drop the key: alinharChavesUnicas compares and creates
      // keys by whole columns and could not express it.
      if (!nome.isValid() || nome.isNull()) expressao = true;
      chave.colunas << nome.toString();
    }
    if (expressao || chave.colunas.isEmpty()) continue;
    chave.nome = nomeNoServidor(tabela, indice, chave.colunas);
    out.append(chave);
  }
  return out;
}

// The three views of one replay, kept together so that columns, keys and indexes come from the
// same state of the schema.
struct Referencia {
  EsquemaReferencia colunas;
  ChavesReferencia chaves;
  IndicesReferencia indices;
};

const Referencia& referenciaCompleta();

// Replays the migrations into a database that lives only in memory and reads the resulting
// structure. No local file of the user is opened.
Referencia lerReferencia() {
  SqliteOpenOptions options;
  options.onConfigure = [](SqliteDatabase& db) { db.execute(QStringLiteral("PRAGMA foreign_keys = OFF;")); };
  const auto db = SqliteDatabase::open(QStringLiteral(":memory:"), options);
  Referencia out;
  try {
    SchemaParitySync::aplicarMigracoesCompletas(*db, DatabaseMigrations::kSchemaVersion);
    // Tables of SQLite or of the Android platform, which are no part of the program's schema and
    // must not be created on a server.
    static const QSet<QString> internas = {QStringLiteral("sqlite_sequence"), QStringLiteral("sqlite_stat1"),
                                           QStringLiteral("android_metadata")};
    for (const DbRow& row : db->rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery())) {
      const QString tabela = row.value(QStringLiteral("name")).toString();
      if (internas.contains(tabela)) continue;
      QList<ColunaEsquema> colunas;
      for (const DbRow& info : db->rawQuery(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela))) {
        ColunaEsquema c;
        c.nome = info.value(QStringLiteral("name")).toString();
        const QVariant tipo = info.value(QStringLiteral("type"));
        c.tipo = tipo.isValid() && !tipo.isNull() ? tipo.toString() : QStringLiteral("TEXT");
        c.notNull = info.value(QStringLiteral("notnull")).toInt() == 1;
        const QVariant dflt = info.value(QStringLiteral("dflt_value"));
        if (dflt.isValid() && !dflt.isNull()) c.padrao = dflt.toString();
        // table_info numbers the key columns 1, 2 and so on, and gives 0 to the others, so every
        // column of a composite key is marked.
        c.pk = info.value(QStringLiteral("pk")).toInt() > 0;
        colunas.append(c);
      }
      // chave depends on the indexes and on the types of all the columns, so it is filled in a
      // second walk, once the list is complete.
      const QSet<QString> chaves = colunasChave(*db, tabela, colunas);
      for (ColunaEsquema& c : colunas) c.chave = chaves.contains(c.nome.toLower());
      out.colunas.append({tabela, colunas});
      if (auto unicas = chavesUnicasLocais(*db, tabela); !unicas.isEmpty()) out.chaves.insert(tabela, unicas);
      out.indices.append(indicesLocais(*db, tabela));
    }
  } catch (...) {
    // The database is closed on the way out of a failure as well. The exception goes on to the
    // caller, since half a reference would make the pass skip tables without a word.
    db->close();
    throw;
  }
  db->close();
  return out;
}

}  // namespace

// A missing default is written as a JSON null and not left out. The chave flag is not part of the
// output.
QJsonObject ColunaEsquema::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("nome"), nome);
  o.insert(QStringLiteral("tipo"), tipo);
  o.insert(QStringLiteral("notnull"), notNull);
  o.insert(QStringLiteral("default"), padrao ? QJsonValue(*padrao) : QJsonValue());
  o.insert(QStringLiteral("pk"), pk);
  return o;
}

// This is the text sincronizar stores in the relatorio column, so the key names are a stored
// format: changing one makes older rows differ from new ones.
QJsonObject RelatorioParidade::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("tabelas_criadas"), paridadeArray(tabelasCriadas));
  o.insert(QStringLiteral("colunas_adicionadas"), paridadeArray(colunasAdicionadas));
  o.insert(QStringLiteral("not_null_removidos"), paridadeArray(notNullRemovidos));
  o.insert(QStringLiteral("defaults_adicionados"), paridadeArray(defaultsAdicionados));
  o.insert(QStringLiteral("tipos_ajustados"), paridadeArray(tiposAjustados));
  o.insert(QStringLiteral("chaves_unicas_criadas"), paridadeArray(chavesUnicasCriadas));
  o.insert(QStringLiteral("indices_criados"), paridadeArray(indicesCriados));
  o.insert(QStringLiteral("pendencias"), paridadeArray(pendencias));
  return o;
}

// Only the sizes, for one log line; the entries themselves are in toJson. Each arg fills the
// lowest marker still open, so the calls must keep the order of the markers.
QString RelatorioParidade::toString() const {
  return QStringLiteral("tabelas=%1 colunas=%2 notNull=%3 defaults=%4 tipos=%5 unicas=%6 indices=%7 pendencias=%8")
      .arg(tabelasCriadas.size())
      .arg(colunasAdicionadas.size())
      .arg(notNullRemovidos.size())
      .arg(defaultsAdicionados.size())
      .arg(tiposAjustados.size())
      .arg(chavesUnicasCriadas.size())
      .arg(indicesCriados.size())
      .arg(pendencias.size());
}

// The program version, the revision of the pass's rules and the structure revision of the local
// guards: a change of the rules, or a table or column a guard gained, runs the pass once more on
// servers already aligned by this program version.
QString SchemaParitySync::versaoPrograma() {
  // The text is compared for equality and nothing else. Two program versions that use one server
  // each find or write a row of their own, so each runs the pass once.
  return QStringLiteral("2.6.68+192 r4 e%1").arg(DatabaseMigrations::kStructureRevision);
}

// Lets through only the defaults that every engine here reads the same way: a plain number, one
// quoted text, or a number in parentheses, which are taken off. So 0, 'aberto' and (0) pass, the
// last as 0, while CURRENT_TIMESTAMP, datetime('now') and 'a'||'b' give no value. The result is
// pasted into SQL, so both patterns are anchored at each end.
std::optional<QString> SchemaParitySync::padraoPortavel(const std::optional<QString>& padrao) {
  if (!padrao) return std::nullopt;
  const QString p = padrao->trimmed();
  if (p.isEmpty() || p.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return std::nullopt;
  static const QRegularExpression numero(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
  static const QRegularExpression texto(QStringLiteral(R"(^'([^']|'')*'$)"));
  static const QRegularExpression entreParenteses(QStringLiteral(R"(^\((-?\d+(\.\d+)?)\)$)"));
  if (numero.match(p).hasMatch() || texto.match(p).hasMatch()) return p;
  if (const auto m = entreParenteses.match(p); m.hasMatch()) return m.captured(1);
  return std::nullopt;
}

// Sorts a local type by parts of its name, much as SQLite's own affinity does, and the order of
// the tests decides. BOOLEAN counts as an integer, since SQLite has no boolean. DATETIME, VARCHAR
// and an empty type match nothing and are text.
QString SchemaParitySync::familiaReferencia(const QString& tipo) {
  const QString t = tipo.toUpper();
  if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("BOOL"))) return QStringLiteral("inteiro");
  for (const char* r : {"REAL", "FLOA", "DOUB", "NUM", "DEC"}) {
    if (t.contains(QLatin1String(r))) return QStringLiteral("real");
  }
  if (t.contains(QLatin1String("BLOB"))) return QStringLiteral("binario");
  return QStringLiteral("texto");
}

// The counterpart for types read from a server, with two families the local side never gives:
// booleano and data. Booleans are tested first, yet tinyint still ends as inteiro. Date types
// other than timestamp are compared whole, so "date" matches while a longer name that merely
// contains it does not.
QString SchemaParitySync::familiaExterna(const QString& tipo) {
  const QString t = tipo.toLower();
  if (t.contains(QLatin1String("bool")) || t == QLatin1String("bit")) return QStringLiteral("booleano");
  if (t.contains(QLatin1String("int"))) return QStringLiteral("inteiro");
  for (const char* r : {"double", "float", "real", "numeric", "decimal"}) {
    if (t.contains(QLatin1String(r))) return QStringLiteral("real");
  }
  for (const char* b : {"bytea", "blob", "binary"}) {
    if (t.contains(QLatin1String(b))) return QStringLiteral("binario");
  }
  if (t.contains(QLatin1String("timestamp")) || t == QLatin1String("date") || t == QLatin1String("datetime") ||
      t == QLatin1String("datetime2") || t == QLatin1String("time"))
    return QStringLiteral("data");
  return QStringLiteral("texto");
}

// The CREATE TABLE for a table the server lacks. Secondary indexes and unique keys are not part of
// it: alinharIndices and alinharChavesUnicas add those.
QString SchemaParitySync::sqlCriarTabela(const DatabaseDialect& d, const QString& tabela,
                                         const QList<ColunaEsquema>& colunas) {
  QStringList chaves;
  for (const ColunaEsquema& c : colunas) {
    if (c.pk) chaves << c.nome;
  }
  // A single integer key becomes a column the server numbers by itself, as SQLite does for an
  // INTEGER PRIMARY KEY. A composite key or a text key gets its plain type and a PRIMARY KEY
  // clause at the end.
  const bool chaveInteiraUnica = chaves.size() == 1 && std::any_of(colunas.cbegin(), colunas.cend(), [](const auto& c) {
                                   return c.pk && familiaReferencia(c.tipo) == QLatin1String("inteiro");
                                 });
  QStringList elementos;
  for (const ColunaEsquema& c : colunas) {
    const QString nome = d.quoteIdentifier(c.nome);
    if (c.pk && chaveInteiraUnica) {
      elementos << nome + (ehMysql(d)       ? QStringLiteral(" BIGINT AUTO_INCREMENT PRIMARY KEY")
                           : ehSqlServer(d) ? QStringLiteral(" BIGINT IDENTITY(1,1) PRIMARY KEY")
                                            : QStringLiteral(" BIGSERIAL PRIMARY KEY"));
      continue;
    }
    QString e = nome + QLatin1Char(' ') + tipoColuna(d, tabela, c, c.pk || c.chave);
    if (const auto padrao = padraoPortavel(c.padrao)) e += QStringLiteral(" DEFAULT ") + *padrao;
    // NOT NULL survives only on a key or beside a default that could be written. "qtd REAL NOT
    // NULL DEFAULT 0" keeps it; "nome TEXT NOT NULL" is created nullable, so a writer that leaves
    // the column out is not refused.
    if (c.pk || (c.notNull && padraoPortavel(c.padrao))) e += QStringLiteral(" NOT NULL");
    elementos << e;
  }
  if (!chaves.isEmpty() && !chaveInteiraUnica) {
    QStringList quoted;
    for (const QString& k : chaves) quoted << d.quoteIdentifier(k);
    elementos << QStringLiteral("PRIMARY KEY (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  return QStringLiteral("CREATE TABLE ") + d.quoteIdentifier(tabela) + QStringLiteral(" (\n  ") +
         elementos.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
}

// Creates the schema and then runs the guards that extend it. A failure in onCreate is thrown, for
// without the base there is no reference. A guard that fails is only logged, and the reference
// then lacks what that guard would have added.
void SchemaParitySync::aplicarMigracoesCompletas(Database& db, int version) {
  db.transaction(
      [&](DatabaseTransaction& tx) { DatabaseMigrations::onCreate(tx, version, QStringLiteral(":memory:")); });
  const auto passo = [](const char* chave, const std::function<void()>& etapa) {
    try {
      etapa();
    } catch (const std::exception& e) {
      databaseLog(
          QStringLiteral("[SchemaParity] Aviso na etapa %1: %2").arg(QString::fromLatin1(chave), erroParidade(e)));
    }
  };
  // the column pass runs every structure guard in its order, those that later features add included
  passo("colunas", [&] { DatabaseMigrations::ensureColumnsExist(db, true); });
  // and these run after every open of a local file
  passo("fiscal", [&] { DatabaseMigrations::garantirEstruturaFiscal(db); });
  passo("auditoriaAvancada", [&] { DatabaseMigrations::garantirEstruturaAuditoriaAvancada(db); });
  passo("monitorSessoes", [&] { DatabaseMigrations::garantirEstruturaMonitorSessoes(db); });
  passo("desempenho", [&] { DatabaseMigrations::garantirIndicesDeDesempenho(db); });
}

namespace {
// If lerReferencia throws, the static stays uninitialised and the next call replays again; callers
// on other threads wait while the first one runs. The object lives until the process ends, so the
// references handed out below stay valid.
const Referencia& referenciaCompleta() {
  // the local schema is fixed for a build: one replay per process is enough
  static const Referencia referencia = lerReferencia();
  return referencia;
}
}  // namespace

// Whichever of these three accessors is called first pays for the replay; the others read the same
// object.
const EsquemaReferencia& SchemaParitySync::esquemaReferencia() { return referenciaCompleta().colunas; }

const ChavesReferencia& SchemaParitySync::chavesReferencia() { return referenciaCompleta().chaves; }

const IndicesReferencia& SchemaParitySync::indicesReferencia() { return referenciaCompleta().indices; }

// Name of the generated column that stands for a partial index's condition on MariaDB.
// alinharIndices looks it up to see whether the column is already there, so a change of this
// scheme would add a second column to servers that have one. A long name is cut to 60 characters,
// as in nomeNoServidor.
QString SchemaParitySync::colunaDaCondicao(const QString& indice) {
  QString nome = QStringLiteral("cond_") + indice;
  if (nome.size() > 60) {
    const QByteArray h = QCryptographicHash::hash(nome.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    nome = nome.left(51) + QLatin1Char('_') + QString::fromLatin1(h);
  }
  return nome;
}

namespace {

// One index as the server's catalogue lists it. Its condition, if it has one, is not read.
struct IndiceServidor {
  QString nome;
  QStringList colunas;  // lower case, in order; empty for an expression member
  bool unico = false;
};

// Table (lower case) -> its indexes, read in one statement.
QHash<QString, QList<IndiceServidor>> indicesDoServidor(DatabaseConnection& conn, const DatabaseDialect& d) {
  // Each row is one member of an index, in order. PostgreSQL gives an expression member the column
  // number 0, which matches no attribute; the LEFT JOIN keeps its row with a NULL name, so the
  // index is still known to have that member.
  const QString sql =
      ehMysql(d) ? QStringLiteral(
                       "SELECT TABLE_NAME AS tabela, INDEX_NAME AS nome, NON_UNIQUE = 0 AS unico, COLUMN_NAME AS "
                       "coluna FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() ORDER BY "
                       "TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX")
                 : QStringLiteral(
                       "SELECT t.relname AS tabela, i.relname AS nome, CASE WHEN x.indisunique THEN 1 ELSE 0 END "
                       "AS unico, a.attname AS coluna FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                       "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(num, ordem) LEFT JOIN "
                       "pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.num WHERE n.nspname = "
                       "current_schema() ORDER BY t.relname, i.relname, k.ordem");
  QHash<QString, QList<IndiceServidor>> out;
  QString tabelaAtual;
  QString nomeAtual;
  for (const DbRow& row : conn.rawQuery(sql)) {
    const QString tabela = textoDe(campoCatalogo(row, QStringLiteral("tabela"))).toLower();
    const QString nome = textoDe(campoCatalogo(row, QStringLiteral("nome")));
    QList<IndiceServidor>& lista = out[tabela];
    // The rows are grouped by watching the table and the name change, which works only because
    // both queries order by table, index and position. Without that order one index would come out
    // in pieces.
    if (tabela != tabelaAtual || nome != nomeAtual || lista.isEmpty()) {
      IndiceServidor novo;
      novo.nome = nome;
      const QString u = textoDe(campoCatalogo(row, QStringLiteral("unico"))).toLower();
      novo.unico = u == QLatin1String("1") || u == QLatin1String("true");
      lista.append(novo);
      tabelaAtual = tabela;
      nomeAtual = nome;
    }
    lista.last().colunas << textoDe(campoCatalogo(row, QStringLiteral("coluna"))).toLower();
  }
  return out;
}

// Whether the server's indexes of the table give what `r` gives: one of its name, or for an index
// over whole columns, one that leads with the same columns (for a unique key, one over exactly them).
bool servidorTem(const QList<IndiceServidor>& existentes, const IndiceEsquema& r) {
  QStringList cols;
  for (const QString& c : r.colunas) cols << c.toLower();
  for (const IndiceServidor& s : existentes) {
    // The name alone settles it, without a look at the columns, since a second index of the same
    // name could not be created on that table anyway.
    if (s.nome.compare(r.nome, Qt::CaseInsensitive) == 0) return true;
    // An expression, on either side, cannot be compared by column names, so such an index is
    // recognised by name only.
    if (r.temExpressao() || s.colunas.contains(QString())) continue;
    // A unique key must cover exactly the same columns in the same order: one over (a, b) does not
    // forbid repeated values of a alone. One with a condition is matched by name only.
    if (r.unico) {
      if (r.condicao.isEmpty() && s.unico && s.colunas == cols) return true;
      continue;
    }
    // An index over (a, b, c) also serves a look-up by (a, b), so nothing is created for the
    // latter; one over (b, a) does not count. If the server's index has fewer columns, the cut
    // list is shorter and never equal.
    if (s.colunas.mid(0, cols.size()) == cols) return true;
  }
  return false;
}

}  // namespace

// Creates the reference indexes that MySQL or PostgreSQL lacks, one by one, with failures noted.
// It expects the tables and columns to be there already, so it belongs after alinhar.
void SchemaParitySync::alinharIndices(DatabaseConnection& conn, const DatabaseDialect& d,
                                      const IndicesReferencia& indices, RelatorioParidade& rel) {
  if (ehSqlite(d) || ehSqlServer(d)) return;
  QHash<QString, QList<IndiceServidor>> existentes;
  QHash<QString, QString> tiposMysql;  // "tabela.coluna" (lower case) -> its data type
  // Everything is read once before the loop and kept current by hand at its end. If the catalogue
  // cannot be read nothing is created, since each index would look missing.
  try {
    existentes = indicesDoServidor(conn, d);
    if (ehMysql(d)) {
      for (const DbRow& row : conn.rawQuery(QStringLiteral(
               "SELECT TABLE_NAME AS tabela, COLUMN_NAME AS coluna, DATA_TYPE AS tipo FROM information_schema.COLUMNS "
               "WHERE TABLE_SCHEMA = DATABASE()")))
        tiposMysql.insert(textoDe(campoCatalogo(row, QStringLiteral("tabela"))).toLower() + u'.' +
                              textoDe(campoCatalogo(row, QStringLiteral("coluna"))).toLower(),
                          textoDe(campoCatalogo(row, QStringLiteral("tipo"))).toLower());
    }
  } catch (const std::exception& e) {
    rel.pendencias << QStringLiteral("índices -> ") + erroParidade(e);
    return;
  }
  for (const IndiceEsquema& r : indices) {
    const QString tabela = r.tabela.toLower();
    // This iterator is good only until the append at the end of the round, which may rehash the
    // table; it is looked up afresh for each index.
    const auto tabelaExiste = existentes.constFind(tabela);
    // a table the server lacks (its creation failed) was reported by the pass already
    if (ehMysql(d) && !tiposMysql.contains(tabela + u'.' + r.colunas.value(0).toLower()) && !r.temExpressao()) continue;
    if (tabelaExiste != existentes.cend() && servidorTem(*tabelaExiste, r)) continue;
    const QString descricao = r.tabela + QStringLiteral(" (") + r.membros + QLatin1Char(')');
    const QString criar = r.unico ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    const QString sobre = d.quoteIdentifier(r.nome) + QStringLiteral(" ON ") + d.quoteIdentifier(r.tabela);
    QStringList sqls;
    if (!ehMysql(d)) {
      QString membros;
      // Expression members go over as the text SQLite holds, unquoted; plain columns are quoted
      // from the reference list.
      if (r.temExpressao()) {
        membros = r.membros;
      } else {
        QStringList cols;
        for (const QString& c : r.colunas) cols << d.quoteIdentifier(c);
        membros = cols.join(u", ");
      }
      QString sql = criar + sobre + QStringLiteral(" (") + membros + QLatin1Char(')');
      if (!r.condicao.isEmpty()) sql += QStringLiteral(" WHERE ") + r.condicao;
      sqls << sql;
    } else {
      // Reported at every call, because nothing is left on the server that would show it as
      // handled.
      if (r.temExpressao()) {
        rel.pendencias << descricao + QStringLiteral(": índice sobre expressão sem equivalente no MariaDB");
        continue;
      }
      QStringList cols;
      for (const QString& c : r.colunas) {
        // Here a missing type gives an empty string, which counts as a short column.
        const QString tipo = tiposMysql.value(tabela + u'.' + c.toLower());
        // MariaDB indexes a long text by its start; a unique key over one it keeps whole, by a digest
        const bool longo = tipo.endsWith(QLatin1String("text")) || tipo.endsWith(QLatin1String("blob"));
        cols << d.quoteIdentifier(c) + (longo && !r.unico ? QStringLiteral("(191)") : QString());
      }
      // MariaDB has no partial index. The condition becomes a generated column that is 1 where it
      // holds and NULL elsewhere, added as the last member. A unique index lets NULLs repeat, so
      // rows outside the condition never clash: with the key codigo and the condition ativo = 1,
      // two inactive rows may share a code and two active ones may not.
      if (r.unico && !r.condicao.isEmpty()) {
        const QString coluna = colunaDaCondicao(r.nome);
        if (!tiposMysql.contains(tabela + u'.' + coluna.toLower()))
          sqls << QStringLiteral(
                      "ALTER TABLE %1 ADD COLUMN %2 TINYINT AS (CASE WHEN %3 THEN 1 END) PERSISTENT "
                      "INVISIBLE")
                      .arg(d.quoteIdentifier(r.tabela), d.quoteIdentifier(coluna), r.condicao);
        cols << d.quoteIdentifier(coluna);
      }
      // An index with a condition that is not unique is made over all rows on MariaDB: it still
      // finds the same rows and is merely larger.
      sqls << criar + sobre + QStringLiteral(" (") + cols.join(u", ") + QLatin1Char(')');
    }
    // The index needs the generated column, so a statement is sent only if the one before it
    // worked. ok is cleared before each statement and set again by its callback.
    bool ok = true;
    for (const QString& sql : sqls) {
      if (!ok) break;
      ok = false;
      executar(conn, sql, rel, [&] { ok = true; });
    }
    // a condition PostgreSQL reads otherwise (a boolean column of an older server schema): the
    // columns whole still serve the look-ups
    if (!ok && !ehMysql(d) && !r.unico && !r.condicao.isEmpty() && !r.temExpressao()) {
      QStringList cols;
      for (const QString& c : r.colunas) cols << d.quoteIdentifier(c);
      // The failed first try left one line in pendencias. It is the last one when this statement
      // succeeds, so removeLast takes back exactly that. A failure here leaves both lines.
      executar(conn, criar + sobre + QStringLiteral(" (") + cols.join(u", ") + QLatin1Char(')'), rel, [&] {
        ok = true;
        rel.pendencias.removeLast();
      });
    }
    if (ok) {
      rel.indicesCriados << descricao;
      // The new index joins the known ones, so that a later reference index it already covers is
      // not created as well.
      IndiceServidor feito;
      feito.nome = r.nome;
      feito.unico = r.unico;
      for (const QString& c : r.colunas) feito.colunas << c.toLower();
      existentes[tabela].append(feito);
    }
  }
}

void SchemaParitySync::alinharChavesUnicas(DatabaseConnection& conn, const DatabaseDialect& d,
                                           const ChavesReferencia& chaves, RelatorioParidade& rel) {
  // A form of a column list that ignores order and case: (Codigo, empresa_id) and (empresa_id,
  // codigo) both give "codigo|empresa_id". Uniqueness does not depend on the order of the columns,
  // so a server key in another order is enough.
  const auto conjunto = [](const QStringList& colunas) {
    QStringList c;
    for (const QString& n : colunas) c << n.toLower();
    c.sort();
    return c.join(QLatin1Char('|'));
  };
  for (auto it = chaves.cbegin(); it != chaves.cend(); ++it) {
    const QString& tabela = it.key();
    QList<QStringList> existentes;
    try {
      const DialectQuery q = d.getUniqueKeysQuery(tabela);
      QString atual;
      for (const DbRow& row : conn.rawQuery(q.sql, q.args)) {
        const QString nome = textoDe(campoCatalogo(row, QStringLiteral("key_name")));
        // A new key starts whenever the name changes, so the dialect's query has to return the
        // columns of one key together.
        if (existentes.isEmpty() || nome != atual) {
          existentes.append(QStringList());
          atual = nome;
        }
        existentes.last() << textoDe(campoCatalogo(row, QStringLiteral("column_name")));
      }
    } catch (const std::exception& e) {
      rel.pendencias << tabela + QStringLiteral(": chaves únicas -> ") + erroParidade(e);
      // If a table's keys cannot be read it is left out; otherwise keys that exist would be
      // created again.
      continue;
    }
    QSet<QString> tem;
    for (const QStringList& e : existentes) tem.insert(conjunto(e));
    for (const ChaveUnicaEsquema& chave : it.value()) {
      if (tem.contains(conjunto(chave.colunas))) continue;
      QStringList cols;
      for (const QString& c : chave.colunas) cols << d.quoteIdentifier(c);
      const QString sql = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                              .arg(d.quoteIdentifier(chave.nome), d.quoteIdentifier(tabela), cols.join(u", "));
      // The server refuses the index when the table already holds repeated rows; that goes to the
      // report and the rows stay as they are.
      executar(conn, sql, rel, [&] {
        rel.chavesUnicasCriadas << tabela + QStringLiteral(" (") + chave.colunas.join(u", ") + QLatin1Char(')');
        // Two local keys over the same columns then give one index and not two.
        tem.insert(conjunto(chave.colunas));
      });
    }
  }
}

// Walks the reference table by table: a missing table is created, and in an existing one each
// column is added or has its type, key width, default and nullability brought into line, in that
// order. Nothing is dropped on the server. A failure to read the list of tables or a table's
// columns is thrown to the caller.
RelatorioParidade SchemaParitySync::alinhar(DatabaseConnection& conn, const DatabaseDialect& d,
                                            const EsquemaReferencia& referencia) {
  RelatorioParidade rel;
  QSet<QString> existentes;
  for (const DbRow& row : conn.rawQuery(d.getListTablesQuery())) {
    // The label of the name column depends on the engine; the first one that holds a value is
    // taken.
    for (const char* k : {"name", "NAME", "table_name", "TABLE_NAME"}) {
      const QVariant v = row.value(QString::fromLatin1(k));
      if (v.isValid() && !v.isNull()) {
        existentes.insert(v.toString());
        break;
      }
    }
  }
  for (const auto& [tabela, colunas] : referencia) {
    if (!existentes.contains(tabela)) {
      // A new table has all its columns already, so the column pass is skipped. The init-capture t
      // is there because a structured binding cannot be captured by a lambda before C++20.
      executar(conn, sqlCriarTabela(d, tabela, colunas), rel, [&, t = tabela] { rel.tabelasCriadas << t; });
      continue;
    }
    // Read once per table. The statements below do not refresh it, so later steps that depend on
    // an earlier change use the copy s, which is updated by hand.
    const ColunasServidor servidor = colunasExternas(conn, d, tabela);
    QSet<QString> nomesReferencia;
    for (const ColunaEsquema& r : colunas) {
      nomesReferencia.insert(r.nome.toLower());
      const auto it = servidor.porNome.constFind(r.nome.toLower());
      if (it == servidor.porNome.cend()) {
        executar(conn, sqlAdicionarColuna(d, tabela, r), rel,
                 [&, t = tabela] { rel.colunasAdicionadas << t + QLatin1Char('.') + r.nome; });
        continue;
      }
      // statements name the server's column as it is spelt there: a quoted name is exact on PostgreSQL
      ColunaEsquema s = servidor.ordem.at(*it);
      alinharTipo(conn, d, tabela, r, s, rel);
      if (ehMysql(d) && r.chave && !r.pk && !s.pk) limitarChaveMysql(conn, d, tabela, s, rel);
      const QString nome = tabela + QLatin1Char('.') + r.nome;
      // the local default on every engine: a seed or a writer that leaves the column out relies on it,
      // and a row an older pass left without it (NULL where the column says otherwise) gets it now
      // (a default that differs, from an older server schema, is the file's as well)
      const auto padrao = padraoPortavel(r.padrao);
      // Both sides are reduced to values first, so '0'::text on the server and 0 in the local file
      // are equal and no statement is sent. The local default is read with the SQLite dialect,
      // which leaves backslashes alone.
      if (padrao && !r.pk && !s.pk &&
          valorDoPadrao(d, s.padrao) != valorDoPadrao(DatabaseDialect::forType(DatabaseType::sqlite), padrao)) {
        // Must be read before the statement below, whose callback overwrites s.padrao with the new
        // default.
        const bool nenhum = valorDoPadrao(d, s.padrao).isEmpty();
        bool definido = false;
        executar(conn, sqlDefinirPadrao(d, tabela, s.nome, *padrao), rel, [&] {
          rel.defaultsAdicionados << nome;
          // The MySQL statement that later drops NOT NULL restates the default from s. With the
          // old value it would undo the default just set.
          s.padrao = *padrao;
          definido = true;
        });
        // Only rows left NULL for want of a default are filled. With a local "qtd REAL NOT NULL
        // DEFAULT 0" and a server column that had no default, each NULL becomes 0. If another
        // default was there, or setting the new one failed, the rows are not touched.
        if (r.notNull && nenhum && definido) {
          executar(conn,
                   QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL")
                       .arg(d.quoteIdentifier(tabela), d.quoteIdentifier(s.nome), *padrao),
                   rel, [] {});
        }
      }
      // a key column of the server keeps its NOT NULL as well: no engine lets it go
      if (!s.notNull || r.pk || s.pk) continue;
      if (!r.notNull) {
        // one nullability on every engine: a default does not make the server refuse a null the
        // program writes (a copy from a local file would lose that row)
        ColunaEsquema doServidor = r;
        doServidor.nome = s.nome;
        QString sql;
        try {
          // With a default, the form that restates it is needed; without one, the plain statement
          // does. s and doServidor both carry the server's spelling of the name.
          sql = s.padrao ? sqlRemoverNotNullComPadrao(conn, d, tabela, s, r) : sqlRemoverNotNull(d, tabela, doServidor);
        } catch (const std::exception& e) {
          // Building the MySQL statement reads the catalogue, so it can fail before executar has
          // anything to run.
          rel.pendencias << nome + QStringLiteral(" -> ") + erroParidade(e);
          continue;
        }
        executar(conn, sql, rel, [&] { rel.notNullRemovidos << nome; });
      }
    }
    // Columns only the server has. One that is NOT NULL without a default would refuse every
    // insert that does not name it, and a program that does not know it cannot. It is made
    // nullable and keeps its data.
    for (const ColunaEsquema& s : servidor.ordem) {
      if (nomesReferencia.contains(s.nome.toLower()) || !s.notNull || s.padrao || s.pk) continue;
      const QString nome = tabela + QLatin1Char('.') + s.nome;
      executar(conn, sqlRemoverNotNull(d, tabela, s), rel, [&] { rel.notNullRemovidos << nome; });
    }
  }
  // Last, so that tables and columns added above are converted in the same pass.
  if (ehMysql(d)) uniformizarCollationMysql(conn, d, rel);
  return rel;
}

// No value means that nothing was done: the database is SQLite, or this version has already run
// here. Otherwise the report is returned, with its pendencias for the caller to look at.
std::optional<RelatorioParidade> SchemaParitySync::sincronizar(DatabaseConnection& conn, const DatabaseDialect& d) {
  if (ehSqlite(d)) return std::nullopt;
  garantirTabelaControle(conn, d);
  if (jaAplicado(conn)) return std::nullopt;
  const RelatorioParidade rel = alinhar(conn, d, esquemaReferencia());
  // The row is written even when the report has pendencias, so those are tried again only under
  // another version string. If alinhar throws, no row is written and the next call starts the pass
  // again.
  conn.execute(QStringLiteral("INSERT INTO _schema_paridade (versao_app, aplicado_em, relatorio) VALUES (?, ?, ?)"),
               {versaoPrograma(), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                QString::fromUtf8(QJsonDocument(rel.toJson()).toJson(QJsonDocument::Compact))});
  databaseLog(QStringLiteral("[SchemaParity] ") + DatabaseTypes::code(d.type()) + QStringLiteral(": ") +
              rel.toString());
  return rel;
}

namespace {

// A text column whose width differs from the declared one, with what MySQL needs to restate it
// whole. In both widths 0 means unbounded.
struct ColunaTexto {
  QString nome;
  int atual = 0;  // 0: unbounded
  int alvo = 0;
  bool notNull = false;
  QString padrao;  // as the catalogue shows it; empty: none
  QString tipo;    // as the catalogue shows it
};

// Every text column of the server's own tables (views and generated columns aside), by table.
QMap<QString, QList<ColunaTexto>> colunasDeTexto(DatabaseConnection& conn) {
  const bool mysql = conn.type() == DatabaseType::mysql;
  // One query for both engines: only the name of the current schema and the list of types differ,
  // and these are fixed texts. Generated columns are left out because their type follows from
  // their expression.
  const QString sql =
      QStringLiteral(
          "SELECT c.table_name AS tabela, c.column_name AS coluna, c.data_type AS tipo, c.character_maximum_length "
          "AS largura, c.is_nullable AS nulo, c.column_default AS padrao FROM information_schema.columns c JOIN "
          "information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name WHERE "
          "c.table_schema = %1 AND t.table_type = 'BASE TABLE' AND c.is_generated = 'NEVER' AND LOWER(c.data_type) "
          "IN (%2) ORDER BY c.table_name, c.ordinal_position")
          .arg(mysql ? QStringLiteral("DATABASE()") : QStringLiteral("current_schema()"),
               mysql ? QStringLiteral("'varchar', 'tinytext', 'text', 'mediumtext', 'longtext'")
                     : QStringLiteral("'text', 'character varying'"));
  QMap<QString, QList<ColunaTexto>> out;
  for (const DbRow& r : conn.rawQuery(sql)) {
    const QString tabela = textoDe(campoCatalogo(r, QStringLiteral("tabela")));
    // the migrations' own bookkeeping holds no row of the shop
    if (tabela.isEmpty() || tabela.startsWith(QLatin1Char('_'))) continue;
    ColunaTexto c;
    c.nome = textoDe(campoCatalogo(r, QStringLiteral("coluna")));
    c.tipo = textoDe(campoCatalogo(r, QStringLiteral("tipo"))).toLower();
    // MariaDB's text kinds take more than any width the program declares
    c.atual = c.tipo == QLatin1String("varchar") || c.tipo == QLatin1String("character varying")
                  ? static_cast<int>(textoDe(campoCatalogo(r, QStringLiteral("largura"))).toLongLong())
                  : 0;
    // A column without a declared width gives 0 and is meant to be unbounded, so a VARCHAR(50)
    // that nothing declares is later widened to an unbounded text.
    c.alvo = LargurasTextoServidor::declarada(tabela, c.nome);
    c.notNull = textoDe(campoCatalogo(r, QStringLiteral("nulo"))).toUpper() == QLatin1String("NO");
    c.padrao = textoDe(campoCatalogo(r, QStringLiteral("padrao")));
    // Columns already right are left out here, so a server in line gives an empty map and
    // alinharLarguras ends at once.
    if (c.atual != c.alvo) out[tabela].append(c);
  }
  return out;
}

// A default as MariaDB's catalogue shows it, written back into a column definition.
QString padraoMysql(const QString& padrao) {
  const QString p = padrao.trimmed();
  // Returns a whole clause with its leading space, or nothing, so that clausula can append it
  // without a test.
  if (p.isEmpty() || p.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
  static const QRegularExpression numero(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
  static const QRegularExpression funcao(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*\(.*\)$)"));
  // Quoted texts, numbers and calls such as current_timestamp() are SQL already. A bare word is a
  // text the catalogue shows without quotes and gets them: aberto gives DEFAULT 'aberto'.
  if (p.startsWith(u'\'') || numero.match(p).hasMatch() || funcao.match(p).hasMatch())
    return QStringLiteral(" DEFAULT ") + p;
  return QStringLiteral(" DEFAULT '") + QString(p).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One clause of an ALTER TABLE, joined with others by commas. MODIFY would lose a nullability or
// default it does not name, so both are written for MySQL; PostgreSQL's TYPE leaves them alone.
QString clausula(DatabaseConnection& conn, const ColunaTexto& c) {
  const DatabaseDialect& d = conn.dialect();
  if (conn.type() == DatabaseType::mysql) {
    return QStringLiteral("MODIFY COLUMN %1 %2 %3%4")
        .arg(d.quoteIdentifier(c.nome),
             c.alvo > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.alvo) : QStringLiteral("LONGTEXT"),
             c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"), padraoMysql(c.padrao));
  }
  return QStringLiteral("ALTER COLUMN %1 TYPE %2")
      .arg(d.quoteIdentifier(c.nome), c.alvo > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.alvo) : QStringLiteral("TEXT"));
}

// For the report only; the MySQL statement itself writes LONGTEXT for an unbounded column.
QString nomeTipo(int largura) {
  return largura > 0 ? QStringLiteral("VARCHAR(%1)").arg(largura) : QStringLiteral("TEXT");
}

}  // namespace

// Gives the text columns of MySQL and PostgreSQL their declared widths, and never cuts a stored
// value to do so. It has no control row: each call compares again, and a column left aside because
// of a long value is tried the next time. What changed and what stayed is returned and logged.
RelatorioLarguras SchemaParitySync::alinharLarguras(DatabaseConnection& conn) {
  RelatorioLarguras rel;
  if (conn.type() != DatabaseType::postgresql && conn.type() != DatabaseType::mysql) return rel;
  const DatabaseDialect& d = conn.dialect();
  const QMap<QString, QList<ColunaTexto>> diferentes = colunasDeTexto(conn);
  if (diferentes.isEmpty()) return rel;
  // a MariaDB session that is not strict would cut a text a narrower column cannot hold (one
  // written after the check below) instead of refusing the change
  struct ModoEstrito {
    // Holds the session in strict mode for the rest of the function and puts the old mode back on
    // every way out. On PostgreSQL both ends do nothing.
    DatabaseConnection& conn;
    QString anterior;
    explicit ModoEstrito(DatabaseConnection& c) : conn(c) {
      if (conn.type() != DatabaseType::mysql) return;
      anterior = textoDe(
          campoCatalogo(conn.rawQuery(QStringLiteral("SELECT @@SESSION.sql_mode AS m")).value(0), QStringLiteral("m")));
      // The mode is appended to the current list, so the session's other modes stay in force.
      conn.execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES')"));
    }
    ~ModoEstrito() {
      // The old mode is put between quotes in the SET below, so only upper-case names, underscores
      // and commas are let through. With any other character the session keeps the strict mode.
      static const QRegularExpression nomes(QStringLiteral("^[A-Z_,]*$"));
      if (conn.type() != DatabaseType::mysql || !nomes.match(anterior).hasMatch()) return;
      // A destructor must not let an exception out: during the unwinding of another one it would
      // end the program.
      try {
        conn.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(anterior));
      } catch (const std::exception&) {
        // the session is made again on its next reconnect
      }
    }
  } estrito(conn);
  // Keys of the form "tabela.coluna" for the columns a status trigger reads; they are looked up
  // further down with the column name in lower case.
  QSet<QString> comGatilho;
  for (const MovimentosStatus::Coluna& m : MovimentosStatus::colunas()) comGatilho.insert(m.tabela + u'.' + m.coluna);
  for (auto t = diferentes.cbegin(); t != diferentes.cend(); ++t) {
    const QString& tabela = t.key();
    // a narrower width only where every stored value fits it: a longer one stays whole
    QStringList maximos;
    // Only a narrowing needs measuring: from 200 or from unbounded down to 120, yes; from 50 up to
    // 120, no. The columns of a table share one SELECT, so it is scanned once.
    for (const ColunaTexto& c : *t)
      if (c.alvo > 0 && (c.atual == 0 || c.atual > c.alvo))
        maximos << QStringLiteral("MAX(CHAR_LENGTH(%1)) AS %2")
                       .arg(d.quoteIdentifier(c.nome), d.quoteIdentifier(c.nome.toLower()));
    // Stays empty when nothing had to be measured; each length then reads as 0 and every column
    // goes on to be changed.
    DbRow maiores;
    if (!maximos.isEmpty()) {
      try {
        const DbRows r = conn.rawQuery(
            QStringLiteral("SELECT %1 FROM %2").arg(maximos.join(QStringLiteral(", ")), d.quoteIdentifier(tabela)));
        if (!r.isEmpty()) maiores = r.first();
      } catch (const std::exception& e) {
        rel.deixadas << tabela + QStringLiteral(": ") + QString::fromUtf8(e.what());
        // Without the measure no narrowing can be judged, so the whole table is left as it is, its
        // widenings included.
        continue;
      }
    }
    QList<ColunaTexto> mudar;
    for (const ColunaTexto& c : *t) {
      const QString nome = tabela + u'.' + c.nome;
      // The aliases were made in lower case to match this lookup. MAX over a table without rows is
      // NULL and reads as 0, which fits any width.
      const qint64 maior = textoDe(campoCatalogo(maiores, c.nome.toLower())).toLongLong();
      // A length equal to the target fits: with 120 declared, a text of 120 characters passes and
      // one of 121 keeps the column out.
      if (c.alvo > 0 && maior > c.alvo) {
        rel.deixadas
            << QStringLiteral("%1: guarda um texto de %2 caracteres, mais que %3").arg(nome).arg(maior).arg(c.alvo);
        continue;
      }
      mudar << c;
    }
    if (mudar.isEmpty()) continue;
    // PostgreSQL refuses a new type for a column a trigger's condition reads: the status move's
    // trigger is made again over it in the same transaction
    const auto alterar = [&](const QList<ColunaTexto>& colunas) {
      QStringList clausulas;
      QStringList gatilhos;
      for (const ColunaTexto& c : colunas) {
        clausulas << clausula(conn, c);
        if (conn.type() == DatabaseType::postgresql && comGatilho.contains(tabela + u'.' + c.nome.toLower()))
          gatilhos << c.nome.toLower();
      }
      const QString alter =
          QStringLiteral("ALTER TABLE %1 %2").arg(d.quoteIdentifier(tabela), clausulas.join(QStringLiteral(", ")));
      // Without a trigger in the way a single ALTER TABLE needs no transaction around it. This is
      // always the path on MySQL.
      if (gatilhos.isEmpty()) {
        conn.execute(alter);
        return;
      }
      // The order is fixed: drop the triggers, change the types, make the triggers again.
      // PostgreSQL rolls back structure changes too, so if the ALTER is refused the old triggers
      // are still there.
      conn.transaction([&](DatabaseTransaction& tx) {
        for (const QString& coluna : gatilhos)
          tx.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                         .arg(GatilhosMovimentos::nomeGatilho(tabela, coluna), d.quoteIdentifier(tabela)));
        tx.execute(alter);
        for (const QString& coluna : gatilhos)
          for (const QString& sql : GatilhosMovimentos::gatilho(DatabaseType::postgresql, tabela, coluna))
            tx.execute(sql);
      });
    };
    // An unbounded column is reported by its real type, since MySQL has several: LONGTEXT ->
    // VARCHAR(120) and not TEXT -> VARCHAR(120).
    const auto anotar = [&](const ColunaTexto& c) {
      rel.ajustadas << QStringLiteral("%1.%2: %3 -> %4")
                           .arg(tabela, c.nome, c.atual > 0 ? nomeTipo(c.atual) : c.tipo.toUpper(), nomeTipo(c.alvo));
    };
    try {
      // one statement a table: MariaDB copies the table once
      alterar(mudar);
      for (const ColunaTexto& c : mudar) anotar(c);
      continue;
    } catch (const std::exception&) {
      // a column the server refuses leaves the others to be tried alone
    }
    // The refused ALTER TABLE changed nothing, so every column is tried again from the same state,
    // one statement each. Those that fail now are reported with the server's own message.
    for (const ColunaTexto& c : mudar) {
      try {
        alterar({c});
        anotar(c);
      } catch (const std::exception& e) {
        rel.deixadas << tabela + u'.' + c.nome + QStringLiteral(": ") + QString::fromUtf8(e.what());
      }
    }
  }
  if (!rel.ajustadas.isEmpty())
    databaseLog(
        QStringLiteral("[LargurasServidor] %1 colunas de texto na largura declarada").arg(rel.ajustadas.size()));
  // Each column left aside is logged by name with its reason, while the adjusted ones are only
  // counted in the log.
  for (const QString& l : rel.deixadas) databaseLog(QStringLiteral("[LargurasServidor] Coluna mantida: ") + l);
  return rel;
}
