// Finalising a 5-line cash sale on a server database (PostgreSQL and MariaDB) that the program's
// own migrations built, through the server proxy as the counter does, against the same rows
// written by plain statements on the same connection in one transaction. Runs for each engine
// whose test server is named by BALCORA_TEST_PG_* / BALCORA_TEST_MYSQL_* (scripts/test-servers);
// the goal is MariaDB within twice PostgreSQL's time. The databases it creates are dropped at the end.
#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "core/utils/uuid_util.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// The plain statements further down write 100 and 500 as literals, so these two constants must
// keep giving 5 x 100 = 500, or the two benchmarks stop writing the same amounts.
constexpr int kLinhasDaVenda = 5;
constexpr qint64 kPreco = 100;

const char* prefixo(DatabaseType t) {
  return t == DatabaseType::postgresql ? "BALCORA_TEST_PG_" : "BALCORA_TEST_MYSQL_";
}

// Only HOST decides: unset and empty both count as no server, and the other variables of the
// engine are not looked at here.
bool servidorPresente(DatabaseType t) {
  return !qEnvironmentVariable((std::string(prefixo(t)) + "HOST").c_str()).isEmpty();
}

// Without banco the configuration points at the database named by the DB variable, which serves as
// the place to stand while the bench database is created or dropped. An unset or non-numeric PORT
// becomes 0, because toInt gives 0 when it cannot parse.
DatabaseConfiguration configuracao(DatabaseType t, const QString& banco = {}) {
  const std::string p = prefixo(t);
  const auto env = [&](const char* k) { return qEnvironmentVariable((p + k).c_str()); };
  DatabaseConfiguration c;
  c.type = t;
  c.host = env("HOST");
  c.port = env("PORT").toInt();
  c.username = env("USER");
  c.password = env("PASSWORD");
  c.database = banco.isEmpty() ? env("DB") : banco;
  return c;
}

std::shared_ptr<DatabaseConnection> conectar(const DatabaseConfiguration& c) {
  std::shared_ptr<DatabaseConnection> conn;
  if (c.type == DatabaseType::postgresql)
    conn = std::make_shared<PostgreSQLConnection>();
  else
    conn = std::make_shared<MySqlConnection>();
  conn->open(c);
  return conn;
}

// PostgreSQL refuses to drop a database that still has sessions, and FORCE ends them first. The
// name goes in through arg because an identifier cannot be a bound parameter; it is built from a
// fixed prefix and the process id.
QString apagar(DatabaseType t, const QString& nome) {
  return t == DatabaseType::postgresql ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome)
                                       : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nome);
}

// A store on a database of its own: migrated, with five products in stock and an open session.
struct LojaServidor {
  // Builds the store in an order that matters: create the empty database, connect to it, migrate,
  // wrap the connection in the proxy, then seed through the proxy. The inserts need the migrated
  // tables, and the cash session is opened last, once the branch it names exists.
  explicit LojaServidor(DatabaseType t) : tipo(t) {
    // Held until the constructor returns, so the migration, the seeding and the opening of the
    // session all run under the system scope.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    // The process id keeps two benches running on one machine apart. Both engines use the same
    // name, each on its own server.
    nome = QStringLiteral("balcora_bench_venda_%1").arg(QCoreApplication::applicationPid());
    {
      // A separate connection, since a server will not drop or create the database a session would
      // have to be inside already. It is closed before the store's own connection opens.
      auto admin = conectar(configuracao(t));
      // A process that ended without reaching the destructor may have left a database under a
      // reused process id; dropping it first lets the CREATE succeed.
      admin->execute(apagar(t, nome));
      admin->execute(
          t == DatabaseType::mysql
              ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(nome)
              : QStringLiteral("CREATE DATABASE %1").arg(nome));
      admin->close();
    }
    conexao = conectar(configuracao(t, nome));
    DatabaseMigrationManager::instance().migrateAll(*conexao, conexao->dialect());
    db = std::make_shared<ServerDatabaseProxy>(conexao, configuracao(t, nome).describe());
    const QString agora = QStringLiteral("2026-12-01T08:00:00.000Z");
    db->insert("filiais", {{"id", "filial-bench"},
                           {"empresa_id", "empresa-principal"},
                           {"nome", "Loja Bench"},
                           {"codigo", "BENCH"},
                           {"is_matriz", 0},
                           {"ativo", 1},
                           {"criado_em", agora},
                           {"atualizado_em", agora}});
    db->insert("armazens", {{"id", "armazem-bench"},
                            {"empresa_id", "empresa-principal"},
                            {"filial_id", "filial-bench"},
                            {"codigo", "01"},
                            {"tipo", "PRINCIPAL"},
                            {"nome", "Depósito"},
                            {"is_padrao", 1},
                            {"ativo", 1},
                            {"criado_em", agora},
                            {"atualizado_em", agora}});
    // Gives prod-0 to prod-4, the ids that both benchmarks rebuild from the same loop. The product
    // and its warehouse balance start at the same 1e9, so taking one unit per sale keeps them
    // equal and far from running out.
    for (int i = 0; i < kLinhasDaVenda; ++i) {
      const QString id = QStringLiteral("prod-%1").arg(i);
      QVariantMap p{{"id", id},
                    {"codigo_interno", id},
                    {"descricao", id},
                    {"estoque", 1e9},
                    {"preco_venda_centavos", kPreco},
                    {"criado_em", agora},
                    {"atualizado_em", agora}};
      // One entry has to spell out std::pair: the bare braced pairs after it give the loop no type
      // to deduce.
      for (const auto& [coluna, valor] : {std::pair{"unidade", "UN"},
                                          {"tipo_produto", "MERCADORIA"},
                                          {"setor_producao", "COZINHA"},
                                          {"tipo_pesagem", "NORMAL"},
                                          {"origem", "0"},
                                          {"cfop_padrao", "5102"},
                                          {"csosn_cst", "102"},
                                          {"cst_pis", "49"},
                                          {"cst_cofins", "49"},
                                          {"unidade_tributavel", "UN"}})
        p.insert(QString::fromLatin1(coluna), QString::fromLatin1(valor));
      db->insert("produtos", p);
      db->insert("armazem_estoque_saldos", {{"id", id + "-s"},
                                            {"empresa_id", "empresa-principal"},
                                            {"filial_id", "filial-bench"},
                                            {"armazem_id", "armazem-bench"},
                                            {"produto_id", id},
                                            {"quantidade", 1e9},
                                            {"atualizado_em", agora}});
    }
    // Only the id of the session is kept; both benchmarks write their sales against it.
    caixa = CaixaRepository(db, fila)
                .abrirCaixa(0, std::nullopt, QStringLiteral("filial-bench"), std::nullopt, QStringLiteral("u-bench"))
                .id;
  }
  // Undoes the constructor in reverse: the proxy goes first, then its connection closes, and only
  // then does an administrative connection drop the database. Exceptions are caught here because
  // one leaving a destructor would terminate the program, so a failed drop is just reported with
  // the database's name.
  ~LojaServidor() {
    try {
      db.reset();
      conexao->close();
      auto admin = conectar(configuracao(tipo));
      admin->execute(apagar(tipo, nome));
      admin->close();
    } catch (const std::exception& e) {
      fprintf(stderr, "não apagou %s: %s\n", qPrintable(nome), e.what());
    }
  }

  DatabaseType tipo;
  QString nome;
  // Shared by the proxy and by the plain-statement benchmark, which is what puts both measurements
  // on the same session.
  std::shared_ptr<DatabaseConnection> conexao;
  std::shared_ptr<Database> db;
  OutboxNulo fila;
  QString caixa;
};

// Stores are keyed by engine and outlive single benchmark runs. As a static, the map would be
// destroyed only after main's QCoreApplication, hence the explicit clear in main.
std::map<int, std::unique_ptr<LojaServidor>>& lojas() {
  static std::map<int, std::unique_ptr<LojaServidor>> todas;
  return todas;
}

// Builds the store on first request and hands the same one to later calls, since the library may
// call a benchmark function several times while it settles the iteration count. With no server
// configured the entry stays null and null is returned, which callers must check.
LojaServidor* lojaDoMotor(DatabaseType t) {
  auto& l = lojas()[static_cast<int>(t)];
  if (!l && servidorPresente(t)) l = std::make_unique<LojaServidor>(t);
  return l.get();
}

// Five lines of one unit at 100 give a subtotal, total and amount received of 500, and the single
// cash payment carries the same 500, so nothing is left over as change.
VendaModel vendaServidorCincoLinhas(const QString& caixa) {
  VendaModel v;
  for (int i = 0; i < kLinhasDaVenda; ++i) {
    VendaItemModel it;
    it.produtoId = QStringLiteral("prod-%1").arg(i);
    it.codigoProduto = it.produtoId;
    it.descricaoProduto = it.produtoId;
    it.quantidade = 1;
    it.precoUnitarioCentavos = kPreco;
    it.totalCentavos = kPreco;
    v.itens << it;
  }
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = kPreco * kLinhasDaVenda;
  v.caixaId = caixa;
  v.filialId = QStringLiteral("filial-bench");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = kPreco * kLinhasDaVenda;
  v.pagamentos = {din};
  return v;
}

// Maps the Arg values of the registrations: 0 is PostgreSQL, anything else the MySQL adapter.
DatabaseType motor(const benchmark::State& state) {
  return state.range(0) == 0 ? DatabaseType::postgresql : DatabaseType::mysql;
}

// Store, dependencies and repository are made before the loop and stay out of the timing. Each
// timed iteration covers taking the grant, building the sale model and finalising it.
void BM_FinalizarVendaNoServidor(benchmark::State& state) {
  LojaServidor* l = lojaDoMotor(motor(state));
  if (!l) {
    // SkipWithError does not leave the function by itself; without the return the null store would
    // be dereferenced.
    state.SkipWithError("servidor de teste não configurado (scripts/test-servers)");
    return;
  }
  state.SetLabel(motor(state) == DatabaseType::postgresql ? "PostgreSQL" : "MariaDB");
  VendaRepository::Dependencias d;
  d.database = l->db;
  // A raw pointer into the store, which lives in the map until main clears it and so outlasts the
  // repository.
  d.outbox = &l->fila;
  d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
  VendaRepository repo(d);
  for (auto _ : state) {
    // the act the counter grants for each sale
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
    VendaModel r = repo.finalizarVenda(vendaServidorCincoLinhas(l->caixa), false);
    benchmark::DoNotOptimize(r);
  }
}
// Runs once per engine, for at least three seconds each, reported in milliseconds.
BENCHMARK(BM_FinalizarVendaNoServidor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

// The rows a sale writes (sale, lines, stock and its movements, payment, audit, session) by plain
// statements on the same connection, one transaction: what the finalisation is measured against.
void BM_LinhasDaVendaNaConexao(benchmark::State& state) {
  LojaServidor* l = lojaDoMotor(motor(state));
  if (!l) {
    state.SkipWithError("servidor de teste não configurado (scripts/test-servers)");
    return;
  }
  state.SetLabel(motor(state) == DatabaseType::postgresql ? "PostgreSQL" : "MariaDB");
  // One fixed timestamp for all rows, so no clock reading or date formatting enters the baseline.
  const QString t = QStringLiteral("2026-12-01T10:00:00.000Z");
  static int n = 0;  // numbers stay unique across the runs of this function
  for (auto _ : state) {
    // under the sale's own grant, as the finalisation it is measured against
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
    // One transaction per iteration: the sale, four statements for each of the five lines, then
    // payment, audit and session, which makes 1 + 20 + 3 = 24 statements and a single commit.
    l->conexao->transaction([&](DatabaseTransaction& tx) {
      const QString vid = UuidUtil::v7();
      tx.rawInsert(
          QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                         "status, caixa_id, filial_id, armazem_id) VALUES (?, ?, ?, 500, 500, 'FINALIZADA', ?, "
                         "'filial-bench', 'armazem-bench')"),
          {vid, QStringLiteral("R%1").arg(++n), t, l->caixa});
      for (int i = 0; i < kLinhasDaVenda; ++i) {
        const QString pid = QStringLiteral("prod-%1").arg(i);
        tx.rawInsert(QStringLiteral("INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, "
                                    "descricao_produto, quantidade, preco_unitario_centavos, total_centavos) VALUES "
                                    "(?, ?, ?, ?, ?, 1, 100, 100)"),
                     {UuidUtil::v7(), vid, pid, pid, pid});
        // Subtracts in the statement itself, so no read is needed first: after three sales of this
        // benchmark the balance is 3 lower.
        tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade - 1, atualizado_em = ? "
                                    "WHERE armazem_id = 'armazem-bench' AND produto_id = ?"),
                     {t, pid});
        tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque - 1, atualizado_em = ? WHERE id = ?"),
                     {t, pid});
        // The movement records -1, matching the two decrements above, and names the sale both as
        // venda_id and as its origin.
        tx.rawInsert(
            QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, venda_id, tipo, quantidade, "
                           "motivo, data_hora, filial_id, armazem_id, origem_tipo, origem_id) VALUES (?, ?, ?, "
                           "'VENDA', -1, 'Venda', ?, 'filial-bench', 'armazem-bench', 'VENDA', ?)"),
            {UuidUtil::v7(), pid, vid, t, vid});
      }
      tx.rawInsert(QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, "
                                  "valor_recebido_centavos, data_hora) VALUES (?, ?, 'Dinheiro', 500, 500, ?)"),
                   {UuidUtil::v7(), vid, t});
      tx.rawInsert(QStringLiteral("INSERT INTO audit_logs (id, evento, entidade_tipo, entidade_id, criado_em, "
                                  "descricao) VALUES (?, 'Venda finalizada', 'venda', ?, ?, 'Venda finalizada')"),
                   {UuidUtil::v7(), vid, t});
      // Adds the sale's 500 to the cash total of the session row that all iterations share.
      tx.rawUpdate(
          QStringLiteral("UPDATE caixas SET total_dinheiro_centavos = total_dinheiro_centavos + 500 WHERE id = ?"),
          {l->caixa});
    });
  }
}
BENCHMARK(BM_LinhasDaVendaNaConexao)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Takes the library's own flags out of argv, so whatever remains is unknown and ends the program
  // before a database is created.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lojas().clear();  // drops the databases while the application still stands
  return 0;
}
