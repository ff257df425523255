// The three engines' schemas as the program builds them: a new local file (its creation and the
// whole column pass) against the PostgreSQL and MariaDB databases the server migrations built.
// Every table and column of the file is on the server, with the file's default where it has one,
// and every unique key the file holds (the upserts' ON CONFLICT targets among them) is a unique key
// there too. What an engine's dialect explains (types, a default that is a function of SQLite's,
// a full-text index) is no difference.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/database/sqlite/sqlite_database.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/test_env.h"

namespace {

QString texto(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

QVariant campo(const DbRow& row, const char* chave) {
  const QString k = QString::fromLatin1(chave);
  return row.contains(k) ? row.value(k) : row.value(k.toUpper());
}

// A default as a value: quotes, casts and parentheses of the engine's spelling taken off (MariaDB's
// catalogue doubles a backslash), a number as a number, PostgreSQL's booleans as SQLite's integers.
// Empty: no default (or SQLite's NULL).
QString valorDoPadrao(QString p, bool mariadb = false) {
  p = p.trimmed();
  static const QRegularExpression cast(QStringLiteral(R"(::[a-z_ ]+(\([0-9, ]+\))?$)"));
  for (bool mudou = true; mudou;) {
    const QString antes = p;
    p.remove(cast);
    if (p.startsWith(u'(') && p.endsWith(u')')) p = p.mid(1, p.size() - 2).trimmed();
    mudou = p != antes;
  }
  if (p.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
  if (p == QLatin1String("false")) return QStringLiteral("0");
  if (p == QLatin1String("true")) return QStringLiteral("1");
  if (p.size() >= 2 && p.startsWith(u'\'') && p.endsWith(u'\'')) {
    QString v = p.mid(1, p.size() - 2).replace("''", "'");
    return mariadb ? v.replace("\\\\", "\\") : v;
  }
  bool numero = false;
  const double n = p.toDouble(&numero);
  return numero ? QString::number(n, 'g', 15) : p;
}

// SQLite's own defaults that no server spells alike: each engine writes its own clock.
bool padraoDoSqlite(const QString& p) {
  const QString t = p.toUpper();
  return t.contains(QLatin1String("CURRENT_")) || t.contains(QLatin1String("DATETIME(")) ||
         t.contains(QLatin1String("STRFTIME(")) || t.contains(QLatin1String("LOWER(HEX")) ||
         t.contains(QLatin1String("RANDOMBLOB"));
}

// The unique keys of a table (not the primary key), each as its sorted lower-case columns.
QSet<QString> chavesUnicas(DatabaseExecutor& db, const QString& tabela) {
  QSet<QString> out;
  for (const DbRow& ix : db.rawQuery(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabela))) {
    if (ix.value("unique").toInt() != 1 || ix.value("partial").toInt() == 1 ||
        ix.value("origin").toString() == QLatin1String("pk"))
      continue;
    QStringList cols;
    for (const DbRow& m : db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(ix.value("name").toString())))
      cols << texto(m.value("name")).toLower();
    if (cols.contains(QString())) continue;  // over an expression: no like on the servers
    cols.sort();
    out.insert(cols.join(u','));
  }
  return out;
}

class EsquemaDosTresMotoresTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
};

TEST_P(EsquemaDosTresMotoresTest, OServidorTemAsTabelasColunasPadroesEChavesUnicasDoArquivo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto local = BancoModelo::abrirCriadoComColunas(dir.filePath("pdv.db"));
  auto servidor = ScratchDatabases::connect(ScratchDatabases::migrated(GetParam()));
  const DatabaseDialect& d = servidor->dialect();

  QSet<QString> tabelasServidor;
  for (const DbRow& r : servidor->rawQuery(d.getListTablesQuery())) tabelasServidor.insert(texto(campo(r, "name")));

  QStringList diferencas;
  int tabelas = 0;
  int padroes = 0;
  int unicas = 0;
  for (const DbRow& t : local->rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery())) {
    const QString tabela = t.value("name").toString();
    ++tabelas;
    if (!tabelasServidor.contains(tabela)) {
      diferencas << tabela + QStringLiteral(": tabela ausente");
      continue;
    }
    QHash<QString, QString> padraoServidor;
    QSet<QString> colunasServidor;
    const DialectQuery info = d.getTableInfoQuery(tabela);
    for (const DbRow& c : servidor->rawQuery(info.sql, info.args)) {
      const QString nome = texto(campo(c, "name")).toLower();
      colunasServidor.insert(nome);
      padraoServidor.insert(nome, valorDoPadrao(texto(campo(c, "dflt_value")), GetParam() == DatabaseType::mysql));
    }
    for (const DbRow& c : local->rawQuery(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela))) {
      const QString nome = c.value("name").toString();
      const QString chave = nome.toLower();
      if (!colunasServidor.contains(chave)) {
        diferencas << tabela + u'.' + nome + QStringLiteral(": coluna ausente");
        continue;
      }
      const QString padrao = texto(c.value("dflt_value"));
      if (c.value("pk").toInt() > 0 || padrao.isEmpty() || padraoDoSqlite(padrao)) continue;
      ++padroes;
      const QString esperado = valorDoPadrao(padrao);
      if (padraoServidor.value(chave) != esperado)
        diferencas << tabela + u'.' + nome +
                          QStringLiteral(": padrão '%1' no arquivo, '%2' no servidor")
                              .arg(esperado, padraoServidor.value(chave));
    }
    QSet<QString> unicasServidor;
    const DialectQuery q = d.getUniqueKeysQuery(tabela);
    QString atual;
    QStringList cols;
    const auto fechar = [&] {
      cols.sort();
      if (!cols.isEmpty()) unicasServidor.insert(cols.join(u','));
      cols.clear();
    };
    for (const DbRow& r : servidor->rawQuery(q.sql, q.args)) {
      const QString nome = texto(campo(r, "key_name"));
      if (nome != atual) fechar();
      atual = nome;
      cols << texto(campo(r, "column_name")).toLower();
    }
    fechar();
    for (const QString& k : chavesUnicas(*local, tabela)) {
      ++unicas;
      if (!unicasServidor.contains(k)) diferencas << tabela + QStringLiteral(": chave única (%1) ausente").arg(k);
    }
  }
  servidor->close();
  local->close();
  // the walk saw the schema, not an empty list
  EXPECT_GT(tabelas, 150);
  EXPECT_GT(padroes, 500);
  EXPECT_GT(unicas, 20);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.size() << " diferença(s):\n"
                                    << diferencas.mid(0, 60).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servidores, EsquemaDosTresMotoresTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const ::testing::TestParamInfo<DatabaseType>& info) {
                           return info.param == DatabaseType::postgresql ? std::string("postgresql")
                                                                         : std::string("mariadb");
                         });

}  // namespace
