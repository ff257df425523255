/*
 * Turns the moves table into one trigger per status column, in the SQL of SQLite, PostgreSQL or
 * MariaDB, and turns a trigger's refusal back into a sentence for the user. Both garantir
 * overloads compare the text the database stores with the text generated now and run the
 * statements only where they differ, so a changed move list replaces its trigger on the next call.
 * The PostgreSQL and MariaDB bodies write the refusal in the layout recusaDoMotor splits, so the
 * two must change together.
 */
#include "core/database/gatilhos_movimentos.h"

#include <QHash>
#include <QSet>

#include "core/database/adapters/database_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/database/movimentos_status.h"
#include "core/utils/log.h"

namespace GatilhosMovimentos {

namespace {

// Doubles single quotes so the text stays one SQL string: a'b becomes 'a''b'.
QString literal(const QString& s) {
  QString t = s;
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// 'DE>PARA', ... : every move the table allows for the column.
QString pares(const MovimentosStatus::Coluna& c) {
  // Moves A to B and A to C give 'A>B', 'A>C'. The triggers join the old and new state with the
  // same '>' before looking the pair up, so the separator must match theirs.
  QStringList out;
  out.reserve(c.movimentos.size());
  for (const MovimentosStatus::Movimento& m : c.movimentos) out << literal(m.de + QLatin1Char('>') + m.para);
  return out.join(QStringLiteral(", "));
}

QString marca() { return QString::fromLatin1(kMarcaRecusa); }

// Needs no test for an unchanged state, because the trigger's WHEN clause keeps those rows out. A
// new NULL is read as empty text, so clearing state A is looked up as 'A>' and refused unless the
// table lists that move. The second argument of current_setting makes a setting never sent read as
// NULL instead of raising an error. The marker already ends in '|', so the table name follows it
// directly.
QString corpoPostgres(const MovimentosStatus::Coluna& c) {
  const QString& k = c.coluna;
  return QStringLiteral(
             "BEGIN IF OLD.%1 IS NOT NULL AND (OLD.%1::text || '>' || COALESCE(NEW.%1::text, '')) NOT IN (%2) "
             "AND COALESCE(current_setting('%3', true), '') <> '1' THEN RAISE EXCEPTION USING ERRCODE = '23514', "
             "MESSAGE = '%4%5|%1|' || OLD.%1::text || '|' || COALESCE(NEW.%1::text, '') || '|'; END IF; "
             "RETURN NEW; END")
      .arg(k, pares(c), QString::fromLatin1(kAjustePostgres), marca(), c.tabela);
}

// This trigger fires on every update of the row, whatever columns it sets, so the null-safe <=>
// lets an unchanged state through here. The message is built in a variable first because SIGNAL
// takes a variable or a literal for MESSAGE_TEXT, not an expression.
QString corpoMariaDb(const MovimentosStatus::Coluna& c) {
  const QString& k = c.coluna;
  return QStringLiteral(
             "BEGIN DECLARE recusa VARCHAR(128); IF OLD.%1 IS NOT NULL AND NOT (OLD.%1 <=> NEW.%1) AND "
             "CONCAT(OLD.%1, '>', COALESCE(NEW.%1, '')) NOT IN (%2) AND COALESCE(%3, 0) <> 1 THEN "
             "SET recusa = CONCAT('%4%5|%1|', OLD.%1, '|', COALESCE(NEW.%1, ''), '|'); "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa; END IF; END")
      .arg(k, pares(c), QString::fromLatin1(kVariavelMariaDb), marca(), c.tabela);
}

// UPDATE OF fires whenever the statement sets the column, even to the same value, hence the IS NOT
// test. Table and column appear twice: bare as identifiers, and quoted as arguments of the refusal
// function.
QString gatilhoSqlite(const MovimentosStatus::Coluna& c) {
  const QString& k = c.coluna;
  // the scope is asked last: a move the table allows never calls out
  return QStringLiteral(
             "CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN OLD.%2 IS NOT NULL AND OLD.%2 IS NOT "
             "NEW.%2 AND (OLD.%2 || '>' || COALESCE(NEW.%2, '')) NOT IN (%4) AND %5() = 0 BEGIN SELECT %6(%7, %8, "
             "OLD.%2, NEW.%2); END")
      .arg(nomeGatilho(c.tabela, k), k, c.tabela, pares(c), QString::fromLatin1(kFuncaoSistema),
           QString::fromLatin1(kFuncaoRecusa), literal(c.tabela), literal(k));
}

}  // namespace

QString nomeGatilho(const QString& tabela, const QString& coluna) {
  return QStringLiteral("trg_mov_%1_%2").arg(tabela, coluna);
}

// A column outside the moves table gives an empty list, as does SQL Server. The statements must
// run in the order returned: the old trigger is dropped before its name is used again, and on
// PostgreSQL the function exists before the trigger that calls it.
QStringList gatilho(DatabaseType tipo, const QString& tabela, const QString& coluna) {
  const MovimentosStatus::Coluna* c = MovimentosStatus::coluna(tabela, coluna);
  if (!c) return {};
  const QString nome = nomeGatilho(tabela, coluna);
  switch (tipo) {
    case DatabaseType::sqlite:
      // The CREATE must stay last: garantir compares the list's last statement with the one stored
      // in sqlite_master.
      return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(nome), gatilhoSqlite(*c)};
    case DatabaseType::postgresql:
      return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$%2$$")
                  .arg(nome, corpoPostgres(*c)),
              QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(nome, tabela),
              QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN (OLD.%2 IS DISTINCT FROM "
                             "NEW.%2) EXECUTE PROCEDURE %1()")
                  .arg(nome, coluna, tabela)};
    case DatabaseType::mysql:
      return {
          QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(nome),
          QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW %3").arg(nome, tabela, corpoMariaDb(*c))};
    case DatabaseType::sqlServer:
      break;
  }
  return {};
}

void garantir(DatabaseExecutor& db) {
  QHash<QString, QString> existentes;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_mov_%'")))
    existentes.insert(r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("sql")).toString());
  QSet<QString> tabelas;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
    tabelas.insert(r.value(QStringLiteral("name")).toString());
  for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas()) {
    if (!tabelas.contains(c.tabela)) continue;
    const QStringList sql = gatilho(DatabaseType::sqlite, c.tabela, c.coluna);
    // A missing trigger reads as empty text, which never equals the CREATE statement, so missing
    // and outdated ones take the same path.
    if (existentes.value(nomeGatilho(c.tabela, c.coluna)) == sql.last()) continue;
    // a column the table names but this file lacks keeps no trigger: the column pass adds it first
    if (!db.rawQuery(QStringLiteral("SELECT 1 AS ok FROM pragma_table_info(?) WHERE name = ?"), {c.tabela, c.coluna})
             .isEmpty())
      for (const QString& s : sql) db.execute(s);
  }
}

void garantir(DatabaseConnection& c) {
  const DatabaseType tipo = c.type();
  if (tipo != DatabaseType::postgresql && tipo != DatabaseType::mysql) return;
  const QString tag = QStringLiteral("[GatilhosMovimentos] ");
  try {
    // the second process waits and finds them made
    const DatabaseMigrations::TravaDaEstrutura trava(c);
    const bool pg = tipo == DatabaseType::postgresql;
    // Holds "table.column" in lower case, whatever case the server reports; the moves table's
    // names are looked up as written, so they must be lower case to match.
    QSet<QString> colunas;
    for (const DbRow& r :
         c.rawQuery(pg ? QStringLiteral("SELECT table_name AS t, column_name AS c FROM information_schema.columns "
                                        "WHERE table_schema = current_schema()")
                       : QStringLiteral("SELECT table_name AS t, column_name AS c FROM information_schema.columns "
                                        "WHERE table_schema = DATABASE()")))
      colunas.insert(r.value(QStringLiteral("t")).toString().toLower() + QLatin1Char('.') +
                     r.value(QStringLiteral("c")).toString().toLower());
    // what each trigger checks now: PostgreSQL keeps it in the function, MariaDB in the trigger
    QHash<QString, QString> corpos;
    // Kept apart from the bodies because on PostgreSQL a function can outlive its trigger, for
    // instance when the table is dropped and made again; a matching body alone would then leave
    // the column unchecked.
    QSet<QString> gatilhos;
    if (pg) {
      for (const DbRow& r : c.rawQuery(QStringLiteral(
               "SELECT p.proname AS n, p.prosrc AS s FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace "
               "WHERE ns.nspname = current_schema() AND p.proname LIKE 'trg_mov_%'")))
        corpos.insert(r.value(QStringLiteral("n")).toString(), r.value(QStringLiteral("s")).toString());
      for (const DbRow& r : c.rawQuery(
               QStringLiteral("SELECT t.tgname AS n FROM pg_trigger t JOIN pg_class k ON k.oid = t.tgrelid JOIN "
                              "pg_namespace ns ON ns.oid = k.relnamespace WHERE ns.nspname = current_schema() AND "
                              "NOT t.tgisinternal AND t.tgname LIKE 'trg_mov_%'")))
        gatilhos.insert(r.value(QStringLiteral("n")).toString());
    } else {
      // ACTION_STATEMENT holds what follows FOR EACH ROW, which is just what corpoMariaDb returns,
      // so the two compare directly.
      for (const DbRow& r :
           c.rawQuery(QStringLiteral("SELECT TRIGGER_NAME AS n, ACTION_STATEMENT AS s FROM information_schema.TRIGGERS "
                                     "WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME LIKE 'trg_mov_%'"))) {
        corpos.insert(r.value(QStringLiteral("n")).toString(), r.value(QStringLiteral("s")).toString());
        gatilhos.insert(r.value(QStringLiteral("n")).toString());
      }
    }
    int feitos = 0;
    for (const MovimentosStatus::Coluna& m : MovimentosStatus::colunas()) {
      if (!colunas.contains(m.tabela + QLatin1Char('.') + m.coluna)) continue;
      const QString nome = nomeGatilho(m.tabela, m.coluna);
      const QString corpo = pg ? corpoPostgres(m) : corpoMariaDb(m);
      if (gatilhos.contains(nome) && corpos.value(nome) == corpo) continue;
      // Caught per column, so one that fails is logged and the remaining columns still get their
      // triggers.
      try {
        for (const QString& s : gatilho(tipo, m.tabela, m.coluna)) c.execute(s);
        ++feitos;
      } catch (const DatabaseException& e) {
        // another process made it at the same moment (past the structure lock's wait): what it
        // made is the same text
        Log::warn(tag + QStringLiteral("Aviso ao criar %1: %2").arg(nome, e.mensagem()));
      }
    }
    if (feitos > 0) Log::info(tag + QStringLiteral("%1 gatilhos de situação criados.").arg(feitos));
  } catch (const std::exception& e) {
    Log::warn(tag + QStringLiteral("Aviso: gatilhos de situação não conferidos: %1").arg(QString::fromUtf8(e.what())));
  }
}

// Looks for the marker anywhere, since a driver may put its own text around the message. After the
// marker, "t|c|A|B| more" yields t, c, A and B; the '|' closing the new state keeps the driver's
// trailing text out of it. The sentence then reads "Não é possível passar de A para B (c de t)."
std::optional<QString> recusaDoMotor(const QString& mensagemDoMotor) {
  const qsizetype i = mensagemDoMotor.indexOf(QLatin1String(kMarcaRecusa));
  if (i < 0) return std::nullopt;
  // table|column|from|to|
  const QStringList partes =
      mensagemDoMotor.mid(i + qsizetype(qstrlen(kMarcaRecusa))).split(QLatin1Char('|')).mid(0, 4);
  // A message cut off before the new state is not taken as a refusal, and the caller gets nullopt
  // as for any other engine error.
  if (partes.size() < 4) return std::nullopt;
  const QString& de = partes[2];
  const QString& para = partes[3];
  return QStringLiteral("Não é possível passar de %1 para %2 (%3 de %4).")
      .arg(de.isEmpty() ? QStringLiteral("(sem situação)") : de,
           para.isEmpty() ? QStringLiteral("(sem situação)") : para, partes[1], partes[0]);
}

}  // namespace GatilhosMovimentos
