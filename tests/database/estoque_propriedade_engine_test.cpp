// Random manual entries, exits, transfers and reversals on every engine must keep the two
// stock invariants: a product's total is the sum of its balances, and every balance is its
// opening balance plus its signed ledger rows.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include <QRandomGenerator>

#include <map>

#include "core/app_exception.h"
#include "core/database/migrations/database_migrations.h"
#include "repositories/armazem_repository.h"
#include "repositories/estoque_repository.h"

namespace {

// Only these four tables are written out by hand. The warehouse and balance tables used later come
// from DatabaseMigrations::garantirEstruturaArmazens, which therefore has to run after these exist
// and before the first insert into armazens.
const char* const kEstoqueTabelas[] = {
    "CREATE TABLE filiais (id TEXT PRIMARY KEY, empresa_id TEXT, nome TEXT NOT NULL, ativo INTEGER DEFAULT 1, "
    "default_warehouse_id TEXT, deletado_em TEXT)",
    "CREATE TABLE produtos (id TEXT PRIMARY KEY, descricao TEXT NOT NULL, codigo_interno TEXT, codigo_barras TEXT, "
    "unidade TEXT, estoque REAL DEFAULT 0, atualizado_em TEXT, deletado_em TEXT)",
    "CREATE TABLE vendas (id TEXT PRIMARY KEY, status TEXT, armazem_id TEXT)",
    "CREATE TABLE movimentacoes_estoque (id TEXT PRIMARY KEY, produto_id TEXT NOT NULL, tipo TEXT NOT NULL, "
    "quantidade REAL NOT NULL, motivo TEXT NOT NULL, venda_id TEXT, data_hora TEXT NOT NULL, filial_id TEXT, "
    "armazem_id TEXT, origem_tipo TEXT, origem_id TEXT, usuario_id TEXT, version INTEGER DEFAULT 1)",
};
// Drop order: rows that point at others go first, so transfer items precede transfers, balances
// precede armazens, and filiais comes last. It also covers tables that kEstoqueTabelas doesn't
// create.
const char* const kEstoqueNomes[] = {"transferencia_armazem_itens",
                                     "transferencias_armazem",
                                     "armazem_estoque_saldos",
                                     "ajuste_estoque_itens",
                                     "ajustes_estoque",
                                     "motivos_ajuste_estoque",
                                     "armazens",
                                     "movimentacoes_estoque",
                                     "vendas",
                                     "produtos",
                                     "filiais"};

}  // namespace

TEST_P(EngineSuite, EstoqueRandomMovementsKeepTotalsAndBalancesOnTheLedger) {
  // The CREATE statements have no IF NOT EXISTS, so a table left from an earlier run would make
  // them fail.
  for (const char* t : kEstoqueNomes) db->execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
  for (const char* sql : kEstoqueTabelas) db->execute(QString::fromLatin1(sql));
  for (const char* t : kEstoqueNomes) created.prepend(QString::fromLatin1(t));
  db->execute(QStringLiteral("INSERT INTO filiais (id, empresa_id, nome) VALUES ('loja', 'emp', 'Loja')"));
  const int kProdutos = 6;
  // Opening stock is 0, 3, 6, 9, 12 and 15, so p0 starts with nothing in the default warehouse.
  for (int i = 0; i < kProdutos; ++i)
    db->execute(QStringLiteral("INSERT INTO produtos (id, descricao, estoque) VALUES (?, ?, ?)"),
                {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), double(i * 3)});
  // the guard gives the store its default warehouse, seeded with every product's stock
  DatabaseMigrations::garantirEstruturaArmazens(*db);
  const QStringList armazens = {QStringLiteral("armazem-principal-loja"), QStringLiteral("arm-b"),
                                QStringLiteral("arm-c")};
  // Starts at 1 because index 0 is the warehouse the guard has already made. The codes become
  // ARM002 and ARM003.
  for (int i = 1; i < armazens.size(); ++i)
    db->execute(QStringLiteral("INSERT INTO armazens (id, empresa_id, filial_id, codigo, nome, criado_em) VALUES "
                               "(?, 'emp', 'loja', ?, ?, '2026-01-01T00:00:00.000')"),
                {armazens.at(i), QStringLiteral("ARM00%1").arg(i + 1), armazens.at(i)});
  // Each product gets 1 unit in arm-b and 2 in arm-c, written straight to the balances with no
  // ledger row.
  for (int i = 0; i < kProdutos; ++i)
    for (int a = 1; a < armazens.size(); ++a)
      db->execute(QStringLiteral("INSERT INTO armazem_estoque_saldos (id, empresa_id, filial_id, armazem_id, "
                                 "produto_id, quantidade, atualizado_em) VALUES (?, 'emp', 'loja', ?, ?, ?, 'x')"),
                  {QStringLiteral("s%1-%2").arg(i).arg(a), armazens.at(a), QStringLiteral("p%1").arg(i), double(a)});
  // Those direct inserts left the product totals behind. For p2 the total goes from 6 to 6 + 1 + 2
  // = 9, so the first invariant holds before any movement.
  db->execute(
      QStringLiteral("UPDATE produtos SET estoque = (SELECT SUM(quantidade) FROM armazem_estoque_saldos s "
                     "WHERE s.produto_id = produtos.id)"));
  // Opening quantities have no ledger rows, so they must be captured here, after all seeding and
  // before the first movement, for the final comparison to add up.
  std::map<std::pair<QString, QString>, double> abertura;
  for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT armazem_id, produto_id, quantidade FROM "
                                                    "armazem_estoque_saldos")))
    abertura[{r.value("armazem_id").toString(), r.value("produto_id").toString()}] = r.value("quantidade").toDouble();
  // 6 products in 3 warehouses give 18 distinct pairs.
  ASSERT_EQ(abertura.size(), size_t(kProdutos * armazens.size()));

  OutboxDeTeste fila;
  EstoqueRepository estoque(db, fila);
  ArmazemRepository armazemRepo(db, fila);
  // the movements under test start here: each goes out with its rows
  guarda.armar(db);
  // A new seed on each run, shown when a check fails. Putting that number here repeats the draws,
  // though the row a reversal picks also depends on how the generated ids sort.
  const quint64 semente = QRandomGenerator::global()->generate64();
  SCOPED_TRACE("semente " + std::to_string(semente));
  QRandomGenerator rng(semente);
  int estornos = 0, recusas = 0, transferencias = 0;
  for (int passo = 0; passo < 1000; ++passo) {
    const QString produto = QStringLiteral("p%1").arg(rng.bounded(kProdutos));
    // bounded(12) yields 0 to 11, so q runs from 0.5 to 6.
    const double q = 0.5 * (1 + rng.bounded(12));  // halves add up exactly
    switch (rng.bounded(4)) {
      case 0:
        estoque.registrarMovimentacaoManual(produto, TipoMovimentacaoEstoque::ENTRADA, q, QString(),
                                            QStringLiteral("loja"));
        break;
      case 1:
        // Nothing catches an exception here: an exit must be accepted even when it exceeds the
        // balance, and a refusal fails the test.
        estoque.registrarMovimentacaoManual(produto, TipoMovimentacaoEstoque::SAIDA, q, QString(),
                                            QStringLiteral("loja"));
        break;
      case 2: {
        const int o = rng.bounded(3);
        // Adds 1 or 2 to the origin modulo 3, so the destination always differs from it. With o =
        // 2 and a draw of 1, (2 + 1 + 1) % 3 = 1.
        const int d = (o + 1 + rng.bounded(2)) % 3;
        TransferenciaArmazemItemModel item;
        item.produtoId = produto;
        item.quantidade = q;
        try {
          // The destination comes before the origin. Both are strings, so swapping them would
          // still compile.
          armazemRepo.executarTransferencia(armazens.at(d), armazens.at(o), QStringLiteral("emp"),
                                            QStringLiteral("loja"), QStringLiteral("loja"), {item}, QString());
          ++transferencias;
        } catch (const AppException&) {
          ++recusas;  // not enough at the origin
        }
        break;
      }
      default: {
        // Read again each time because every step may add rows. Drawing from the whole ledger also
        // exercises the refusals.
        const DbRows r = db->rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque ORDER BY id"));
        // With an empty ledger there is no row to pick. The break leaves only the switch, and the
        // step counts as neither reversal nor refusal.
        if (r.isEmpty()) break;
        try {
          estoque.estornarMovimentacaoManual(r.at(rng.bounded(int(r.size()))).value("id").toString());
          ++estornos;
        } catch (const AppException&) {
          ++recusas;  // a transfer row, a reversal or a row already reversed
        }
      }
    }
  }
  // Without these three, a run in which every transfer or reversal was refused could still satisfy
  // the invariants.
  EXPECT_GT(estornos, 0);
  EXPECT_GT(transferencias, 0);
  EXPECT_GT(recusas, 0);

  for (const DbRow& p : db->rawQuery(QStringLiteral(
           "SELECT p.id, p.estoque, (SELECT SUM(s.quantidade) FROM armazem_estoque_saldos s WHERE s.produto_id = p.id) "
           "AS soma FROM produtos p")))
    EXPECT_NEAR(p.value("estoque").toDouble(), p.value("soma").toDouble(), 1e-9)
        << p.value("id").toString().toStdString();
  // Exits count as negative rows, and a transfer needs a row on each side. An arm-c balance opened
  // at 2 that sends out 1.5 must read 2 + (-1.5) = 0.5. COALESCE covers pairs that never moved.
  for (const DbRow& s : db->rawQuery(QStringLiteral(
           "SELECT s.armazem_id, s.produto_id, s.quantidade, (SELECT COALESCE(SUM(m.quantidade), 0) FROM "
           "movimentacoes_estoque m WHERE m.armazem_id = s.armazem_id AND m.produto_id = s.produto_id) AS movido FROM "
           "armazem_estoque_saldos s"))) {
    const auto chave = std::make_pair(s.value("armazem_id").toString(), s.value("produto_id").toString());
    // Looking up a missing key with [] would insert an opening of 0, so a balance row for an
    // unknown pair has to stop the test first.
    ASSERT_TRUE(abertura.count(chave)) << chave.first.toStdString() << " " << chave.second.toStdString();
    EXPECT_NEAR(s.value("quantidade").toDouble(), abertura[chave] + s.value("movido").toDouble(), 1e-9)
        << chave.first.toStdString() << " " << chave.second.toStdString();
  }
}
