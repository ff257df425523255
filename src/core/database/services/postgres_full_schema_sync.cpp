/*
 * Turns the parsed table list and the replayed local schema into PostgreSQL statements that can be
 * run again on a database that already has some of the tables. The list is parsed once and shared;
 * buildStatements() then walks it, takes the leading columns of each local table through
 * definicaoLocal(), appends the listed ones and writes the CREATE followed by the ALTERs. Both
 * kinds of column end up in the same clause order (type, key, NOT NULL, DEFAULT), which
 * definicaoAdicao() relies on to take them apart again. Nothing is executed here; the caller gets
 * the statements in the order they must run.
 */
#include "core/database/services/postgres_full_schema_sync.h"

#include "core/database/larguras_texto_servidor.h"
#include "core/database/services/schema_parity_sync.h"

#include <QRegularExpression>

namespace {

// A text column's type: the width the program declares for it, the same on MariaDB.
QString textoDeclarado(const QString& tabela, const QString& coluna) {
  // A width of 0 or less counts as undeclared and leaves the column unbounded.
  const int largura = LargurasTextoServidor::declarada(tabela, coluna);
  return largura > 0 ? QStringLiteral("VARCHAR(%1)").arg(largura) : QStringLiteral("TEXT");
}

// A local column under the PostgreSQL type rule: keys, NOT NULL and defaults as written,
// UNIQUE, references and table-level keys dropped.
QString definicaoLocal(const QString& tabela, const ColunaEsquema& c, bool chaveSimples) {
  // The type is picked by the first matching substring, in upper case, so the order of the tests
  // matters: INTEGER and BIGINT stop at INT, NUMERIC(10,2) reaches NUM and becomes DOUBLE
  // PRECISION, and a type matching none of them, an empty one included, is treated as text.
  const QString t = c.tipo.trimmed().toUpper();
  // With a composite key no column may carry PRIMARY KEY, since PostgreSQL accepts that clause
  // only once per table; such columns keep just their type, NOT NULL and default.
  const bool chave = c.pk && chaveSimples;
  QString tipo;
  if (t.contains(QLatin1String("INT"))) {
    // SERIAL brings its own default from a sequence, so a key that already has a default must be
    // BIGINT: two defaults on one column are an error.
    tipo = chave && !c.padrao ? QStringLiteral("SERIAL") : QStringLiteral("BIGINT");
  } else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
             t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUM")) ||
             t.contains(QLatin1String("DEC"))) {
    tipo = QStringLiteral("DOUBLE PRECISION");
  } else if (t.contains(QLatin1String("BLOB"))) {
    tipo = QStringLiteral("BYTEA");
  } else {
    tipo = textoDeclarado(tabela, c.nome);
  }
  // The clause order is the one the pattern in definicaoAdicao() expects; another order would
  // leave clauses stuck to the type there.
  QString out = tipo;
  if (chave) out += QStringLiteral(" PRIMARY KEY");
  if (c.notNull && !chave) out += QStringLiteral(" NOT NULL");
  // The default is SQL text and goes in unchanged, so a string default must already carry its
  // quotes.
  if (c.padrao) out += QStringLiteral(" DEFAULT ") + *c.padrao;
  return out;
}

}  // namespace

const QList<PostgresFullSchemaSync::Tabela>& PostgresFullSchemaSync::tabelas() {
  // Built on the first call and kept for the life of the program; callers share this one list by
  // reference.
  static const QList<Tabela> lista = [] {
    QList<Tabela> out;
    for (const QString& linha : QString::fromUtf8(tableScript()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (linha.startsWith(QLatin1String("table "))) {
        const QStringList w = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The empty third member is the list of added columns, filled by the lines that follow
        // until the next header. A count that is not a number reads as 0.
        out.append({w.value(1), w.value(2).toInt(), {}});
      } else if (!out.isEmpty()) {
        const QString c = linha.trimmed();
        const int espaco = c.indexOf(QLatin1Char(' '));
        // Only the first space separates name from definition, so "origem TEXT NOT NULL DEFAULT
        // '0'" gives "origem" and "TEXT NOT NULL DEFAULT '0'".
        out.last().adicionadas.append({c.left(espaco), c.mid(espaco + 1)});
      }
    }
    return out;
  }();
  return lista;
}

QString PostgresFullSchemaSync::definicaoAdicao(const QString& definicao) {
  // The first group is lazy and the pattern is anchored at the end, so the type takes only what
  // the optional clauses cannot: "VARCHAR(20) NOT NULL DEFAULT 'x'" splits into "VARCHAR(20)", NOT
  // NULL and 'x'. The key clause is matched just to be dropped.
  static const QRegularExpression forma(
      QStringLiteral(R"(^(.*?)(\s+PRIMARY KEY)?(\s+NOT NULL)?(\s+DEFAULT\s+(.*))?$)"));
  const auto m = forma.match(definicao.trimmed());
  QString tipo = m.captured(1).trimmed();
  // SERIAL would create a sequence and fill existing rows with numbers; the added column takes a
  // plain integer type instead.
  if (tipo == QLatin1String("SERIAL")) tipo = QStringLiteral("BIGINT");
  const bool temPadrao = m.capturedLength(4) > 0;
  // Without a default, NOT NULL has to go as well: PostgreSQL refuses to add such a column to a
  // table that has rows, because they would hold null in it.
  if (!temPadrao) return tipo;
  return tipo + (m.capturedLength(3) > 0 ? QStringLiteral(" NOT NULL") : QString()) + QStringLiteral(" DEFAULT ") +
         m.captured(5);
}

QStringList PostgresFullSchemaSync::buildStatements() {
  // The map holds addresses of the column lists, not copies, so the lists esquemaReferencia()
  // gives must outlive this call.
  QHash<QString, const QList<ColunaEsquema>*> locais;
  for (const auto& [nome, colunas] : SchemaParitySync::esquemaReferencia()) locais.insert(nome, &colunas);
  QStringList out;
  for (const Tabela& t : tabelas()) {
    const auto it = locais.constFind(t.nome);
    if (it == locais.cend()) continue;
    QSet<QString> adicionadas;
    // Names are compared in lower case on both sides, as PostgreSQL folds unquoted names.
    for (const auto& [nome, def] : t.adicionadas) adicionadas.insert(nome.toLower());
    const QList<ColunaEsquema>& locaisDaTabela = **it;
    // Key columns are counted over the whole local table, before any are cut off, so a composite
    // key is recognised even if only part of it is among the leading columns.
    const auto chaves =
        std::count_if(locaisDaTabela.cbegin(), locaisDaTabela.cend(), [](const auto& c) { return c.pk; });
    // the local definition's columns lead; those that guards add later to every table (sync
    // identity...) stay to the parity pass
    const int daDefinicao = t.colunas - static_cast<int>(t.adicionadas.size());
    QList<QPair<QString, QString>> colunas;
    for (const ColunaEsquema& c : locaisDaTabela) {
      // The limit is on columns taken, not on position: a local column that is also listed as
      // added is skipped without using up a place, and arrives later with its listed definition.
      // If the local table has fewer columns than the limit, all the unlisted ones are taken.
      if (colunas.size() == daDefinicao) break;
      if (!adicionadas.contains(c.nome.toLower())) colunas.append({c.nome, definicaoLocal(t.nome, c, chaves == 1)});
    }
    // The pair is copied, so changing def below leaves the shared list from tabelas() untouched.
    for (auto [nome, def] : t.adicionadas) {
      if (def == QLatin1String("TEXT") || def.startsWith(QLatin1String("TEXT ")))
        def = textoDeclarado(t.nome, nome) + def.mid(4);
      colunas.append({nome, def});
    }
    QStringList definicoes;
    for (const auto& [nome, def] : colunas) definicoes << nome + QLatin1Char(' ') + def;
    // Both values go into a single arg() call, which does not scan inserted text again, so a
    // percent sign in a default cannot be taken for a placeholder.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(t.nome, definicoes.join(QStringLiteral(", ")));
    // On a table just created these change nothing; on an older table, where the CREATE was
    // skipped, they add the columns it lacks. A column that exists keeps its type and default,
    // even if they differ from the definition here.
    for (const auto& [nome, def] : colunas) {
      out << QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3;").arg(t.nome, nome, definicaoAdicao(def));
    }
  }
  return out;
}
