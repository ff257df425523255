#pragma once

#include "core/database/adapters/database_connection.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

// One column of a schema snapshot.
struct ColunaEsquema {
  QString nome;
  QString tipo;
  bool notNull = false;
  std::optional<QString> padrao;
  bool pk = false;
  // Part of a unique or several-column index, or of an index on a bounded text (VARCHAR):
  // a text key, which MariaDB can index only with a bounded length.
  bool chave = false;

  QJsonObject toJson() const;
};

// What one run of the parity pass did, declined or failed to do.
struct RelatorioParidade {
  QStringList tabelasCriadas;
  QStringList colunasAdicionadas;
  QStringList notNullRemovidos;
  QStringList defaultsAdicionados;
  QStringList tiposAjustados;
  QStringList chavesUnicasCriadas;
  QStringList indicesCriados;
  QStringList pendencias;

  QJsonObject toJson() const;
  // "tabelas=1 colunas=2 notNull=0 defaults=0 tipos=1 unicas=0 pendencias=3"
  QString toString() const;
};

// What the width pass changed and what it left.
struct RelatorioLarguras {
  QStringList ajustadas;  // "tabela.coluna: antes -> depois"
  QStringList deixadas;   // "tabela.coluna: motivo"
};

// Tables in SQLite's name order, each with its columns in their order.
using EsquemaReferencia = QList<QPair<QString, QList<ColunaEsquema>>>;

// A unique key of the local schema (a UNIQUE constraint or a unique index, not the primary key):
// its name on a server and its columns in order.
struct ChaveUnicaEsquema {
  QString nome;
  QStringList colunas;
};
// Table -> its unique keys.
using ChavesReferencia = QHash<QString, QList<ChaveUnicaEsquema>>;

// An index of the local schema (not the primary key): its name on a server, its columns in order
// (an empty name for a member that is an expression), the member list as SQLite holds it, and the
// condition of a partial index.
struct IndiceEsquema {
  QString tabela;
  QString nome;
  QStringList colunas;
  QString membros;
  bool unico = false;
  QString condicao;

  bool temExpressao() const { return colunas.contains(QString()); }
};
// In SQLite's order of tables, then of each table's indexes.
using IndicesReferencia = QList<IndiceEsquema>;

// Makes a server schema at least as wide as the local schema replayed in memory, once per
// program version and server database; the report of each run is kept in _schema_paridade.
// Never drops a table or a column and never touches server tables the local schema lacks.
class SchemaParitySync {
 public:
  // The program version a run is recorded under; another one runs the pass again.
  static QString versaoPrograma();

  // Nothing on SQLite or when this program version already ran on the server.
  static std::optional<RelatorioParidade> sincronizar(DatabaseConnection& connection, const DatabaseDialect& dialect);

  // The local schema as a new file gets it: creation, the column pass with every guard and
  // the guards that run after each open, replayed once per process on an in-memory database.
  static const EsquemaReferencia& esquemaReferencia();
  // The unique keys of that same schema (whole-column keys; a partial or expression index has
  // no like on every engine and is left out).
  static const ChavesReferencia& chavesReferencia();
  // Every index of that same schema, those of its unique keys included.
  static const IndicesReferencia& indicesReferencia();
  // The replay onto an open SQLite database; a failing guard is logged and skipped.
  static void aplicarMigracoesCompletas(Database& db, int version);

  static RelatorioParidade alinhar(DatabaseConnection& connection, const DatabaseDialect& dialect,
                                   const EsquemaReferencia& referencia);
  // Makes every unique key of `chaves` that the server's table lacks (by its set of columns);
  // rows that already break one are reported, never removed.
  static void alinharChavesUnicas(DatabaseConnection& connection, const DatabaseDialect& dialect,
                                  const ChavesReferencia& chaves, RelatorioParidade& relatorio);

  // Makes, in the engine's form, every index of `indices` the server lacks (by name, or by an
  // index of the same leading columns that serves it as well): PostgreSQL keeps a partial index
  // partial; MariaDB, which has none, indexes the columns whole, and for a partial unique key
  // adds a hidden generated column that is NULL where the condition does not hold and makes it
  // the key's last column. What the server refuses is reported, never forced.
  static void alinharIndices(DatabaseConnection& connection, const DatabaseDialect& dialect,
                             const IndicesReferencia& indices, RelatorioParidade& relatorio);
  // Brings every text column of the server's tables to the width the program declares for it
  // (LargurasTextoServidor::declarada), alike on PostgreSQL and MariaDB: a value one server takes
  // and the other refuses keeps a terminal out of its shop. A column is narrowed only where every
  // stored value fits; one holding a longer value is left as it is and reported, never cut.
  // Nothing on SQLite or SQL Server.
  static RelatorioLarguras alinharLarguras(DatabaseConnection& connection);

  // The hidden column MariaDB gives a partial unique key.
  static QString colunaDaCondicao(const QString& indice);

  // A default carried to a server: a number, a quoted text or a number in parentheses.
  static std::optional<QString> padraoPortavel(const std::optional<QString>& padrao);
  // "inteiro", "real", "binario" or "texto".
  static QString familiaReferencia(const QString& tipo);
  // "booleano", "inteiro", "real", "binario", "data" or "texto".
  static QString familiaExterna(const QString& tipo);
  static QString sqlCriarTabela(const DatabaseDialect& dialect, const QString& tabela,
                                const QList<ColunaEsquema>& colunas);
};
