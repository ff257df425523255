// Finalising a 10-line, 2-payment sale on a local file that already holds 20,000 sales,
// against the bare SQLite statements the same sale writes (prepared once, one transaction).
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "repositories/venda_repository.h"
#include "services/sync_service/sync_outbox_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kVendasAnteriores = 20000;
constexpr int kLinhas = 10;

struct Loja {
  Loja() {
    DatabaseMigrations::resetColumnsEnsuredCache();
    const QString arquivo = dir.filePath(QStringLiteral("bench.db"));
    DatabaseHelper::openLocal(arquivo);
    DatabaseMigrations::ensureColumnsExist(*DatabaseHelper::openLocal(arquivo), true);
    db = DatabaseHelper::openLocal(arquivo);
    armazem =
        db->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"))
            .value(0)
            .value(QStringLiteral("id"))
            .toString();
    for (int i = 0; i < kLinhas; ++i) {
      const QString id = QStringLiteral("prod-%1").arg(i);
      db->insert("produtos", {{"id", id},
                              {"codigo_interno", id},
                              {"descricao", id},
                              {"estoque", 1e9},
                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
      db->insert("armazem_estoque_saldos", {{"id", id + "-s"},
                                            {"empresa_id", "empresa-principal"},
                                            {"filial_id", "filial-matriz"},
                                            {"armazem_id", armazem},
                                            {"produto_id", id},
                                            {"quantidade", 1e9},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
    db->insert("caixas", {{"id", "caixa-bench"},
                          {"data_abertura", "2026-01-01T08:00:00.000Z"},
                          {"status", "ABERTO"},
                          {"filial_id", "filial-matriz"}});
    sqlite3* h = db->handle();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status) "
                       "VALUES (?, ?, '2025-12-01T10:00:00.000Z', 100, 100, 'FINALIZADA')",
                       -1, &st, nullptr);
    for (int i = 0; i < kVendasAnteriores; ++i) {
      const QByteArray id = QStringLiteral("antiga-%1").arg(i).toUtf8();
      const QByteArray numero = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')).toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, numero.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr);
  }

  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  QString armazem;
};

Loja& loja() {
  static Loja l;
  return l;
}

VendaModel vendaDeDezLinhas() {
  VendaModel v;
  for (int i = 0; i < kLinhas; ++i) {
    VendaItemModel it;
    it.produtoId = QStringLiteral("prod-%1").arg(i);
    it.codigoProduto = it.produtoId;
    it.descricaoProduto = it.produtoId;
    it.quantidade = 1;
    it.precoUnitarioCentavos = 100;
    it.totalCentavos = 100;
    v.itens << it;
  }
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 1000;
  v.caixaId = QStringLiteral("caixa-bench");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = 400;
  VendaPagamentoModel cartao;
  cartao.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
  cartao.valorCentavos = cartao.valorRecebidoCentavos = 600;
  cartao.taxaOperadoraCentavos = 18;
  v.pagamentos = {din, cartao};
  return v;
}

// Queues straight into the outbox table, as the synchronisation would, without the service.
class OutboxNaFila : public OutboxPort {
 public:
  explicit OutboxNaFila(SyncOutboxRepository& fila) : fila_(fila) {}
  void adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId, const QString& operation,
                       const QVariantMap& row, int baseVersion) override {
    SyncOutboxEvento e;
    e.entity = entity;
    e.entityId = entityId;
    e.operation = operation;
    e.payload = row;
    e.baseVersion = baseVersion;
    fila_.enqueueInTransaction(tx, e);
  }
  void adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity, const QString& entityId,
                               const QVariantMap& extras) override {
    adicionarOutbox(tx, entity, entityId, QStringLiteral("DELETE"), extras, versaoAtual);
  }

 private:
  SyncOutboxRepository& fila_;
};

void BM_FinalizarVenda(benchmark::State& state) {
  auto& l = loja();
  SyncOutboxRepository fila(Clock::system());
  VendaRepository::Dependencias d;
  d.database = l.db;
  OutboxNaFila outbox(fila);
  d.outbox = &outbox;
  d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
  VendaRepository repo(d);
  for (auto _ : state) {
    VendaModel r = repo.finalizarVenda(vendaDeDezLinhas(), false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FinalizarVenda)->Unit(benchmark::kMicrosecond);

// Part of the sale above: the next number over the stored ones.
void BM_ProximoNumeroVenda(benchmark::State& state) {
  auto& l = loja();
  VendaRepository::Dependencias d;
  d.database = l.db;
  OutboxNulo outbox;
  d.outbox = &outbox;
  VendaRepository repo(d);
  for (auto _ : state) benchmark::DoNotOptimize(repo.gerarProximoNumeroVenda());
}
BENCHMARK(BM_ProximoNumeroVenda)->Unit(benchmark::kMicrosecond);

// The rows the sale writes, as bare prepared statements: the sale, 10 lines, 10 balance
// and 10 product updates, 10 ledger rows, 2 payments, 1 receivable, 12 outbox rows, 1
// audit row and the cash-session update.
void BM_InsercoesBrutasDaVenda(benchmark::State& state) {
  auto& l = loja();
  sqlite3* h = l.db->handle();
  auto prep = [h](const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    return st;
  };
  sqlite3_stmt* venda = prep(
      "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status, caixa_id, "
      "filial_id, armazem_id) VALUES (?, ?, '2026-01-01T10:00:00.000Z', 1000, 1000, 'FINALIZADA', 'caixa-bench', "
      "'filial-matriz', ?)");
  sqlite3_stmt* item = prep(
      "INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, quantidade, "
      "preco_unitario_centavos, total_centavos) VALUES (?, ?, ?, ?, ?, 1, 100, 100)");
  sqlite3_stmt* saldo = prep(
      "UPDATE armazem_estoque_saldos SET quantidade = quantidade - 1, atualizado_em = '2026-01-01T10:00:00.000Z' "
      "WHERE armazem_id = ? AND produto_id = ?");
  sqlite3_stmt* produto =
      prep("UPDATE produtos SET estoque = estoque - 1, atualizado_em = '2026-01-01T10:00:00.000Z' WHERE id = ?");
  sqlite3_stmt* mov = prep(
      "INSERT INTO movimentacoes_estoque (id, produto_id, venda_id, tipo, quantidade, motivo, data_hora, filial_id, "
      "armazem_id, origem_tipo, origem_id) VALUES (?, ?, ?, 'VENDA', -1, 'Venda', '2026-01-01T10:00:00.000Z', "
      "'filial-matriz', ?, 'VENDA', ?)");
  sqlite3_stmt* pag = prep(
      "INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, valor_recebido_centavos, "
      "data_hora) VALUES (?, ?, 'Dinheiro', 500, 500, '2026-01-01T10:00:00.000Z')");
  sqlite3_stmt* receber = prep(
      "INSERT INTO contas_receber (id, descricao, venda_id, valor_centavos, data_emissao, data_vencimento, status, "
      "criado_em) VALUES (?, 'Venda', ?, 600, '2026-01-01', '2026-01-31', 'PENDENTE', '2026-01-01')");
  sqlite3_stmt* outbox = prep(
      "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) VALUES (?, 'x', ?, "
      "'INSERT', '{\"id\":\"x\",\"quantidade\":-1,\"motivo\":\"Venda\"}', 'PENDING', '2026-01-01T10:00:00.000Z')");
  sqlite3_stmt* audit = prep(
      "INSERT INTO audit_logs (id, evento, entidade_tipo, entidade_id, criado_em, descricao) VALUES (?, 'Venda "
      "finalizada', 'venda', ?, '2026-01-01T10:00:00.000Z', 'Venda finalizada')");
  sqlite3_stmt* caixa = prep("UPDATE caixas SET total_dinheiro_centavos = total_dinheiro_centavos + 400 WHERE id = ?");
  auto texto = [](sqlite3_stmt* st, int i, const QByteArray& v) {
    sqlite3_bind_text(st, i, v.constData(), -1, SQLITE_TRANSIENT);
  };
  auto passo = [](sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  };
  const QByteArray armazem = l.armazem.toUtf8();
  int n = 0;
  for (auto _ : state) {
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const QByteArray vid = UuidUtil::v7().toUtf8();
    texto(venda, 1, vid);
    texto(venda, 2, QStringLiteral("B%1").arg(++n).toUtf8());
    texto(venda, 3, armazem);
    passo(venda);
    for (int i = 0; i < kLinhas; ++i) {
      const QByteArray pid = QStringLiteral("prod-%1").arg(i).toUtf8();
      texto(item, 1, UuidUtil::v7().toUtf8());
      texto(item, 2, vid);
      texto(item, 3, pid);
      texto(item, 4, pid);
      texto(item, 5, pid);
      passo(item);
      texto(saldo, 1, armazem);
      texto(saldo, 2, pid);
      passo(saldo);
      texto(produto, 1, pid);
      passo(produto);
      const QByteArray mid = UuidUtil::v7().toUtf8();
      texto(mov, 1, mid);
      texto(mov, 2, pid);
      texto(mov, 3, vid);
      texto(mov, 4, armazem);
      texto(mov, 5, vid);
      passo(mov);
      texto(outbox, 1, UuidUtil::v7().toUtf8());
      texto(outbox, 2, mid);
      passo(outbox);
    }
    for (int p = 0; p < 2; ++p) {
      texto(pag, 1, UuidUtil::v7().toUtf8());
      texto(pag, 2, vid);
      passo(pag);
    }
    texto(receber, 1, UuidUtil::v7().toUtf8());
    texto(receber, 2, vid);
    passo(receber);
    for (int o = 0; o < 2; ++o) {  // the receivable's and the sale's
      texto(outbox, 1, UuidUtil::v7().toUtf8());
      texto(outbox, 2, vid);
      passo(outbox);
    }
    texto(audit, 1, UuidUtil::v7().toUtf8());
    texto(audit, 2, vid);
    passo(audit);
    texto(caixa, 1, QByteArrayLiteral("caixa-bench"));
    passo(caixa);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  }
  for (sqlite3_stmt* st : {venda, item, saldo, produto, mov, pag, receber, outbox, audit, caixa}) sqlite3_finalize(st);
}
BENCHMARK(BM_InsercoesBrutasDaVenda)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
