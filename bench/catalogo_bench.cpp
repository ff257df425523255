// The counter's product look-ups on a generated 100,000-product catalogue, each against the
// bare indexed SQLite statement of the same kind on the same file.
#include "catalogo_semente.h"
#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/busca_produtos_servidor.h"
#include "core/database/services/database_migration_manager.h"
#include "percentis.h"
#include "principal.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/produtos/produto_busca_inteligente_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>

#include <memory>

namespace {

// Size of both the local and the server catalogue, and the modulus that keeps the look-ups inside
// the range of generated barcodes.
constexpr int kProdutos = 100000;

using bench::codigoBarras;

// The seeded file with a repository over it. Members are destroyed in reverse order: first the
// repository, then the outbox and the database it was given, and last the folder that holds the
// file. Moving dir below db would remove the folder while the file is still open.
struct Catalogo {
  Catalogo() {
    db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("bench.db")));
    bench::semearCatalogo(*db, kProdutos);
    repo = std::make_unique<ProdutoRepository>(db, outbox);
  }

  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
  std::unique_ptr<ProdutoRepository> repo;
};

// Seeding 100,000 products happens once, on the first call, which the benchmarks make before their
// loops.
Catalogo& catalogo() {
  static Catalogo c;
  return c;
}

// Steps the statement and reads every column as the row reader would.
int lerTudo(sqlite3_stmt* st) {
  // Returns the number of rows, so callers can tell a miss from a hit. The reset leaves the
  // statement ready to be bound and run again, which lets one prepared statement serve the whole
  // loop.
  int linhas = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    // Asking for each column as text makes SQLite decode it. Stepping alone would leave the values
    // unread, and the bare statement would look cheaper than the work it is compared with.
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    ++linhas;
  }
  sqlite3_reset(st);
  return linhas;
}

void BM_LookUpByBarcodeRepository(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    // 7919 shares no factor with 100,000, so the index jumps about and covers the catalogue before
    // it repeats: 0, 7919, 15838, and at the 14th look-up 102947 % 100000 = 2947. Neighbouring
    // look-ups therefore do not hit neighbouring rows.
    auto r = c.repo->buscarPorCodigoComEmbalagem(codigoBarras((i++ * 7919) % kProdutos));
    if (!r) state.SkipWithError("não encontrado");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LookUpByBarcodeRepository)->Unit(benchmark::kMicrosecond);

void BM_LookUpByBarcodeRawSqlite(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* st = nullptr;
  // The plus in +ativo keeps SQLite from choosing an index for that condition, which leaves the
  // barcode to drive the search. The statement is prepared once, so the loop times binding and
  // running it.
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                     -1, &st, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QByteArray code = codigoBarras((i++ * 7919) % kProdutos).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the statement does not
    // depend on how long the local buffer lives.
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    if (lerTudo(st) != 1) state.SkipWithError("não encontrado");
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_LookUpByBarcodeRawSqlite)->Unit(benchmark::kMicrosecond);

// Where the look-up's time goes: the row through the database object, then the record.
void BM_LookUpRowThroughDatabaseObject(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    // The same SQL as the bare statement, run through rawQuery: the difference between the two
    // times is what the database object adds.
    auto r = c.db->rawQuery(
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1"),
        {codigoBarras((i++ * 7919) % kProdutos)});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LookUpRowThroughDatabaseObject)->Unit(benchmark::kMicrosecond);

void BM_LookUpRowAndRecord(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    auto r = c.db->rawQuery(
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1"),
        {codigoBarras((i++ * 7919) % kProdutos)});
    // The one step this benchmark has beyond the previous one, so subtracting the two gives the
    // cost of turning a row into a ProdutoModel. The barcode has to exist, since the first row is
    // taken directly.
    auto p = ProdutoModel::fromMap(r.first());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_LookUpRowAndRecord)->Unit(benchmark::kMicrosecond);

// the last ones only find their products with the accents folded
const char* const kTermos[] = {"arroz tio",  "cafe",   "refri 350",          "sabao vale", "chocolate sol 120",
                               "detergente", "acucar", "detergente caicara", "feijao dona"};
// Must equal the number of entries in kTermos, because the loops use it as the modulus of their
// index.
constexpr int kNumTermos = 9;

void BM_SmartSearch(benchmark::State& state) {
  auto& c = catalogo();
  auto& busca = ProdutoBuscaInteligenteService::instance();
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    // inicio and fim enclose the search alone, so the published percentiles leave out the handling
    // of the result. The terms take turns, so the figures mix one-, two- and three-word searches.
    pct.inicio();
    auto hits = busca.buscar(*c.db, 25, QString::fromUtf8(kTermos[i++ % kNumTermos]));
    pct.fim();
    benchmark::DoNotOptimize(hits);
  }
  pct.publicar(state);
}
BENCHMARK(BM_SmartSearch)->Unit(benchmark::kMicrosecond);

// The same search on a copy of the file without the full-text index: the statements the
// search ran before it (one LIKE per word).
struct CatalogoSemIndice {
  CatalogoSemIndice() {
    // The index is dropped from a copy, so the shared catalogue keeps its own for the other
    // benchmarks. The drop needs a system scope, which ends with the constructor.
    c.db->backupTo(dir.filePath(QStringLiteral("sem_indice.db")));
    db = SqliteDatabase::open(dir.filePath(QStringLiteral("sem_indice.db")));
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    db->execute(QStringLiteral("DROP TABLE produtos_busca"));
  }
  // This initialiser runs before the constructor's body, so the catalogue is seeded by the time it
  // is copied.
  Catalogo& c = catalogo();
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
};

void BM_SmartSearchWithoutIndex(benchmark::State& state) {
  // Static because the library may call the function more than once, and copying the file each
  // time would be slow.
  static CatalogoSemIndice semIndice;
  auto& busca = ProdutoBuscaInteligenteService::instance();
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    auto hits = busca.buscar(*semIndice.db, 25, QString::fromUtf8(kTermos[i++ % kNumTermos]));
    pct.fim();
    benchmark::DoNotOptimize(hits);
  }
  pct.publicar(state);
}
// A fixed count, since each search without the index is slow. With nine terms, 30 iterations are
// three full turns plus the first three terms again.
BENCHMARK(BM_SmartSearchWithoutIndex)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Bare full-text statement of the search's kind: every word a prefix, twice the hits, each
// row read whole.
void BM_SearchRawFts(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* st = nullptr;
  // In SQLite, CROSS JOIN fixes the order of the tables: the full-text match runs first and each
  // hit then fetches its product by rowid. The limit of 50 is twice the 25 the search is asked
  // for.
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT p.* FROM produtos_busca b CROSS JOIN produtos p ON p.rowid = b.rowid WHERE "
                     "produtos_busca MATCH ? AND p.ativo = 1 AND p.deletado_em IS NULL LIMIT 50",
                     -1, &st, nullptr);
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    QStringList termos;
    // Each word is quoted, so it is read as text and not as query syntax, and the star after it
    // makes it a prefix. The term arroz tio becomes "arroz"* "tio"*, and words side by side must
    // all match.
    for (const QString& w : QString::fromUtf8(kTermos[i++ % kNumTermos]).split(QLatin1Char(' ')))
      termos << QLatin1Char('"') + w + QStringLiteral("\"*");
    const QByteArray match = termos.join(QLatin1Char(' ')).toUtf8();
    sqlite3_bind_text(st, 1, match.constData(), -1, SQLITE_TRANSIENT);
    benchmark::DoNotOptimize(lerTudo(st));
    pct.fim();
  }
  pct.publicar(state);
  sqlite3_finalize(st);
}
BENCHMARK(BM_SearchRawFts)->Unit(benchmark::kMicrosecond);

// The same kind of work bare: one LIKE per word over active products, twice the hits.
void BM_SearchRawSqlite(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* um = nullptr;
  sqlite3_stmt* dois = nullptr;
  sqlite3_stmt* tres = nullptr;
  const char* base = "SELECT * FROM produtos WHERE ativo = 1 AND deletado_em IS NULL";
  sqlite3_prepare_v2(c.db->handle(), (QByteArray(base) + " AND descricao LIKE ? LIMIT 50").constData(), -1, &um,
                     nullptr);
  sqlite3_prepare_v2(c.db->handle(),
                     (QByteArray(base) + " AND descricao LIKE ? AND descricao LIKE ? LIMIT 50").constData(), -1, &dois,
                     nullptr);
  sqlite3_prepare_v2(
      c.db->handle(),
      (QByteArray(base) + " AND descricao LIKE ? AND descricao LIKE ? AND descricao LIKE ? LIMIT 50").constData(), -1,
      &tres, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QStringList palavras = QString::fromUtf8(kTermos[i++ % kNumTermos]).split(QLatin1Char(' '));
    // The terms have one, two or three words, and each count has its own prepared statement: cafe
    // uses um, arroz tio uses dois, chocolate sol 120 uses tres. A term of four words would need
    // another statement.
    sqlite3_stmt* st = palavras.size() == 1 ? um : palavras.size() == 2 ? dois : tres;
    for (int p = 0; p < palavras.size(); ++p) {
      // With a wildcard at the front an ordinary index cannot narrow the search, so SQLite tests
      // the rows until it has 50 hits. Parameters count from 1, hence p + 1 below.
      const QByteArray like = (QLatin1Char('%') + palavras[p] + QLatin1Char('%')).toUtf8();
      sqlite3_bind_text(st, p + 1, like.constData(), -1, SQLITE_TRANSIENT);
    }
    benchmark::DoNotOptimize(lerTudo(st));
  }
  for (sqlite3_stmt* st : {um, dois, tres}) sqlite3_finalize(st);
}
BENCHMARK(BM_SearchRawSqlite)->Unit(benchmark::kMicrosecond);

// The same search on a server database (the test servers' variables set): a fresh database
// migrated by the program's server migrations, 100,000 products in it, then the search with
// the engine's own index, the search after that index is dropped, and the bare indexed
// statement of the same kind (every word, twice the hits, each row read whole).
struct CatalogoServidor {
  // Creates, migrates and fills a database of its own on the test server and drops it in the
  // destructor. config keeps pointing at the server's existing database, because a database can be
  // neither created nor dropped from a connection to itself.
  explicit CatalogoServidor(DatabaseType tipo) : tipo(tipo) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    const char* prefixo = tipo == DatabaseType::postgresql ? "BALCORA_TEST_PG_" : "BALCORA_TEST_MYSQL_";
    auto env = [&](const char* k) { return qEnvironmentVariable((QByteArray(prefixo) + k).constData()); };
    config.type = tipo;
    config.host = env("HOST");
    config.port = env("PORT").toInt();
    config.username = env("USER");
    config.password = env("PASSWORD");
    config.database = env("DB");
    // The process id keeps two runs on the same server apart. A database left behind under the
    // same name is dropped before the new one is created.
    nome = QStringLiteral("bench_busca_%1").arg(QCoreApplication::applicationPid());
    {
      auto admin = conectar(config);
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + nome);
      // template0 lets PostgreSQL accept an encoding other than that of its default template. On
      // MariaDB the character set and collation are stated, so they do not depend on the server's
      // defaults.
      admin->execute(
          tipo == DatabaseType::postgresql
              ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(nome)
              : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(nome));
      admin->close();
    }
    DatabaseConfiguration proprio = config;
    proprio.database = nome;
    conexao = conectar(proprio);
    // the migrations of a server database as the program runs them (the search index among them)
    DatabaseMigrationManager::instance().migrateAll(*conexao, conexao->dialect());
    // Inserts 2000 rows at a time, 50 statements in all, to save round trips. The step is taken
    // inside the body, and min keeps a last, shorter batch within range if kProdutos stops being a
    // multiple of 2000.
    for (int inicio = 0; inicio < kProdutos;) {
      QStringList linhas;
      // Every 50th product gets a scale code: i = 50 gives '10050' and i = 51 gives NULL. The last
      // arg call fills its three places in one pass, so a percent sign inside a description is not
      // taken for another place.
      for (int i = inicio; i < std::min(kProdutos, inicio + 2000); ++i)
        linhas << QStringLiteral(
                      "('prod-%1', 'prod-%1', '%2', '%3', '%4', 100, 250, 1000, '2026-01-01T00:00:00.000Z', "
                      "'2026-01-01T00:00:00.000Z', %5, 1)")
                      .arg(i)
                      .arg(i + 1)
                      .arg(codigoBarras(i), bench::descricaoDoItem(i),
                           i % 50 == 0 ? QStringLiteral("'%1'").arg(10000 + i) : QStringLiteral("NULL"));
      inicio += 2000;
      conexao->execute(QStringLiteral("INSERT INTO produtos (id, sync_id, codigo_interno, codigo_barras, descricao, "
                                      "preco_custo_centavos, preco_venda_centavos, estoque, criado_em, atualizado_em, "
                                      "codigo_balanca, ativo) VALUES ") +
                       linhas.join(QLatin1Char(',')));
    }
    // Right after a bulk load PostgreSQL may still lack statistics for the table, and ANALYZE
    // gathers them so that the planner's choices rest on real figures.
    if (tipo == DatabaseType::postgresql) conexao->execute(QStringLiteral("ANALYZE produtos"));
    db = std::make_shared<ServerDatabaseProxy>(conexao, proprio.describe());
  }
  ~CatalogoServidor() {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    // The proxy and the connection go first, because open sessions can hold up the drop. FORCE
    // makes PostgreSQL end the ones that are left.
    db.reset();
    conexao->close();
    // A destructor that lets an exception out ends the process, so a failed clean-up is dropped
    // here and the results already measured are kept.
    try {
      auto admin = conectar(config);
      admin->execute(tipo == DatabaseType::postgresql
                         ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome)
                         : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nome));
      admin->close();
    } catch (...) {
    }
  }
  static std::shared_ptr<DatabaseConnection> conectar(const DatabaseConfiguration& c) {
    std::shared_ptr<DatabaseConnection> conn;
    if (c.type == DatabaseType::postgresql)
      conn = std::make_shared<PostgreSQLConnection>();
    else
      conn = std::make_shared<MySqlConnection>();
    // The connection is open when the caller gets it, and a failure to open surfaces here if the
    // driver throws. Closing it is left to the caller.
    conn->open(c);
    return conn;
  }
  // Asks the server's own catalogue by index name. MariaDB lists the indexes of all its databases
  // together, so that query is limited to the current one.
  bool temIndice() {
    const QString nome = QString::fromLatin1(tipo == DatabaseType::postgresql ? BuscaProdutosServidor::kIndicePostgres
                                                                              : BuscaProdutosServidor::kIndiceMariaDb);
    return !conexao
                ->rawQuery(tipo == DatabaseType::postgresql
                               ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = ?")
                               : QStringLiteral("SELECT 1 FROM information_schema.statistics WHERE table_schema = "
                                                "DATABASE() AND index_name = ?"),
                           {nome})
                .isEmpty();
  }
  void tirarIndice() {
    // Makes the call repeatable: the library may enter the benchmark several times, and a second
    // DROP of the same index would fail.
    if (!temIndice()) return;
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    conexao->execute(
        tipo == DatabaseType::postgresql
            ? QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(BuscaProdutosServidor::kIndicePostgres))
            : QStringLiteral("ALTER TABLE produtos DROP INDEX %1")
                  .arg(QString::fromLatin1(BuscaProdutosServidor::kIndiceMariaDb)));
  }

  DatabaseType tipo;
  DatabaseConfiguration config;
  QString nome;
  std::shared_ptr<DatabaseConnection> conexao;
  std::shared_ptr<ServerDatabaseProxy> db;
};

// Emptied by main before the program's exit: dropping a database runs statements through
// caches that the exit may already have destroyed.
std::map<int, std::unique_ptr<CatalogoServidor>>& catalogosServidor() {
  static std::map<int, std::unique_ptr<CatalogoServidor>> c;
  return c;
}

CatalogoServidor& catalogoServidor(DatabaseType tipo) {
  // The first request for an engine creates an empty entry and then builds the catalogue in it. If
  // the construction throws, the entry stays empty and the next request tries again.
  auto& p = catalogosServidor()[static_cast<int>(tipo)];
  if (!p) p = std::make_unique<CatalogoServidor>(tipo);
  return *p;
}

void buscaNoServidor(benchmark::State& state, DatabaseType tipo, bool comIndice) {
  auto& c = catalogoServidor(tipo);
  // Without this test a missing index would show up only as a slow figure. The index is not
  // created again once dropped, so the indexed benchmarks have to run before the one without it.
  if (comIndice && !c.temIndice()) {
    bench::falhar(state, QStringLiteral("as migrações não criaram o índice de busca"));
    return;
  }
  if (!comIndice) c.tirarIndice();
  auto& busca = ProdutoBuscaInteligenteService::instance();
  bench::Percentis pct;
  int i = 0;
  int achados = 0;
  for (auto _ : state) {
    pct.inicio();
    auto hits = busca.buscar(*c.db, 25, QString::fromUtf8(kTermos[i++ % kNumTermos]));
    pct.fim();
    achados += static_cast<int>(hits.size());
  }
  // A search that finds nothing is quick, and its time would say little, so a run without a single
  // hit over all its terms is reported as a failure.
  if (achados == 0) bench::falhar(state, QStringLiteral("a busca não achou nada"));
  pct.publicar(state);
}

void buscaBrutaNoServidor(benchmark::State& state, DatabaseType tipo) {
  auto& c = catalogoServidor(tipo);
  if (!c.temIndice()) {
    bench::falhar(state, QStringLiteral("sem o índice de busca"));
    return;
  }
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    // The bare statements get no help from the search service, so the words are normalised here
    // first. This is done inside the timing, as part of the work being compared.
    const QStringList palavras =
        ProdutoBuscaInteligenteService::normalizarTexto(QString::fromUtf8(kTermos[i++ % kNumTermos]))
            .split(QLatin1Char(' '));
    QString sql;
    QVariantList args;
    // For arroz tio, PostgreSQL gets two ILIKE conditions joined by AND, with %arroz% and %tio% as
    // arguments in the same order. The searched expression comes from the class that also names
    // the index, so the two stay in step.
    if (tipo == DatabaseType::postgresql) {
      QStringList cond;
      for (const QString& w : palavras) {
        cond << BuscaProdutosServidor::textoPostgres(QStringLiteral("p.")) + QStringLiteral(" ILIKE ?");
        args << QLatin1Char('%') + w + QLatin1Char('%');
      }
      sql = QStringLiteral("SELECT p.* FROM produtos p WHERE ") + cond.join(QStringLiteral(" AND ")) +
            QStringLiteral(" AND p.ativo = 1 AND p.deletado_em IS NULL LIMIT 50");
    } else {
      // In boolean mode a plus makes a word required and a star makes it a prefix, so arroz tio is
      // sent as one argument, +arroz* +tio*.
      QStringList termos;
      for (const QString& w : palavras) termos << QLatin1Char('+') + w + QLatin1Char('*');
      sql = QStringLiteral(
                "SELECT p.* FROM produtos p WHERE MATCH(%1) AGAINST(? IN BOOLEAN MODE) AND p.ativo = 1 AND "
                "p.deletado_em IS NULL LIMIT 50")
                .arg(BuscaProdutosServidor::colunasMariaDb(QStringLiteral("p.")));
      args << termos.join(QLatin1Char(' '));
    }
    // Runs on the connection itself and not through the proxy, so the proxy's cost appears only in
    // the search benchmarks.
    benchmark::DoNotOptimize(c.conexao->rawQuery(sql, args));
    pct.fim();
  }
  pct.publicar(state);
}

void registrarServidores() {
  const struct {
    DatabaseType tipo;
    const char* variavel;
    const char* nome;
  } motores[] = {{DatabaseType::postgresql, "BALCORA_TEST_PG_HOST", "postgresql"},
                 {DatabaseType::mysql, "BALCORA_TEST_MYSQL_HOST", "mariadb"}};
  for (const auto& m : motores) {
    // An engine whose host variable is not set gets no benchmarks, so a machine without test
    // servers still runs the SQLite ones.
    if (qEnvironmentVariableIsEmpty(m.variavel)) continue;
    // Copied so that the lambdas capture a plain value: they run later, from executar, when the
    // motores array no longer exists.
    const DatabaseType tipo = m.tipo;
    const std::string n = m.nome;
    // the raw statement and the indexed search first: the last one drops the index
    benchmark::RegisterBenchmark(("BM_SearchRawIndexed/" + n).c_str(), [tipo](benchmark::State& s) {
      buscaBrutaNoServidor(s, tipo);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SmartSearchServer/" + n).c_str(), [tipo](benchmark::State& s) {
      buscaNoServidor(s, tipo, true);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SmartSearchServerWithoutIndex/" + n).c_str(),
                                 [tipo](benchmark::State& s) { buscaNoServidor(s, tipo, false); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(30);
  }
}

}  // namespace

// The server benchmarks are registered at run time, so that has to happen before executar runs
// them. The catalogues are emptied after it and before the return, while the application object
// and the program's statics are still alive.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  registrarServidores();
  const int status = bench::executar(argc, argv);
  catalogosServidor().clear();
  return status;
}
