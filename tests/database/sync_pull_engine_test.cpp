// Applying pulled pages on every engine, on databases the program itself built (a copy of the
// local file; server databases made by the program's server migrations): one transaction per
// page with its cursor, a savepoint per change, dependency order, idempotence, and the
// branches of the catalogue, sales, stock and cash.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sync_payload_codec.h"
#include "core/identidade/gtin.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/grafias_de_chaves.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"

namespace {

struct MotorPull {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorPull& m, std::ostream* os) { *os << m.nome; }

class SyncPullEngineTest : public ::testing::TestWithParam<MotorPull> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo == DatabaseType::sqlite) {
      BancoModelo::usarCopia(dir_.filePath("pdv.db"));
      db_ = DatabaseHelper::instance().database();
    } else {
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
      // one database per engine and run, made by the program's own server migrations
      const DatabaseConfiguration c = migrados(GetParam().tipo);
      db_ = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
    }
    sync_ = std::make_unique<SyncService>(db_);
    // ids of this test alone: the server databases are shared by the tests of a run
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    sync_.reset();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  static DatabaseConfiguration migrados(DatabaseType tipo) { return ScratchDatabases::migrated(tipo); }

  QString id(const char* s) const { return pre_ + QString::fromLatin1(s); }
  QVariantMap mudanca(const QString& entity, const QString& entityId, const QString& op, const QVariantMap& payload,
                      const QString& evento = {}) const {
    return {{"entity", entity},
            {"entity_id", entityId},
            {"operation", op},
            {"event_id", evento.isEmpty() ? UuidUtil::v4() : evento},
            {"payload", payload}};
  }
  void pagina(const QVariantList& changes, qint64 cursor = 1) { sync_->aplicarPagina(*db_, changes, cursor); }
  DbRow linha(const QString& tabela, const QString& rowId) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {rowId});
    return r.isEmpty() ? DbRow() : r.first();
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  qint64 inconsistencias(const QString& entitySyncId, const QString& tipo) {
    return contar("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = ? AND tipo_inconsistencia = ?",
                  {entitySyncId, tipo});
  }
  QString cursor() {
    const DbRows r = db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'");
    return r.isEmpty() ? QString() : r.first().value("valor").toString();
  }
  QVariantMap produtoPayload(const QString& pid, const QString& barras, qint64 preco) const {
    return {{"id", pid},
            {"sync_id", pid},
            {"codigo_interno", pid.right(12)},
            {"codigo_barras", barras},
            {"descricao", "Café " + pid},
            {"preco_venda_centavos", preco},
            {"preco_custo_centavos", preco / 2},
            {"estoque", 10.0}};
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  QString pre_;
};

TEST_P(SyncPullEngineTest, APageAppliesWithItsCursorInDependencyOrderEachEventOnceAndAFailingChangeLeavesNothing) {
  const QString cat = id("cat"), prod = id("prod"), venda = id("venda"), ruim = id("ruim");
  QVariantMap p = produtoPayload(prod, id("789"), 1500);
  p.insert("categoria_id", cat);
  const QString eventoProduto = UuidUtil::v4();
  const QVariantList changes = {
      mudanca("produtos", prod, "INSERT", p, eventoProduto),  // refers to a category sent after it
      mudanca("categorias", cat, "INSERT", {{"nome", "Bebidas " + cat}}),
      // the sale row is written, then its item fails: none of it may stay
      mudanca("vendas", venda, "INSERT",
              {{"numero_venda", id("N1")},
               {"total_centavos", 100},
               {"itens", QVariantList{QVariantMap{{"produto_id", prod}, {"quantidade", "duas"}}}}}),
      mudanca("categorias", ruim, "INSERT", {{"nome", "X"}, {"version", "3"}}),  // a text version
      42,                                                                        // not an object
      QVariantMap{{"entity", "categorias"}, {"entity_id", id("sem-payload")}},
  };
  const int antes = sync_->totalRecebidos();
  pagina(changes, 40);
  EXPECT_EQ(cursor(), "40");
  EXPECT_EQ(sync_->totalRecebidos() - antes, changes.size());
  EXPECT_EQ(linha("produtos", prod).value("categoria_id").toString(), cat);
  EXPECT_TRUE(linha("vendas", venda).isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 0);
  EXPECT_EQ(inconsistencias(venda, "ROW_APPLY_FAILED"), 1);
  EXPECT_EQ(inconsistencias(ruim, "ROW_APPLY_FAILED"), 1);
  EXPECT_TRUE(linha("categorias", ruim).isEmpty());
  EXPECT_TRUE(linha("categorias", id("sem-payload")).isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {eventoProduto}), 1);

  // the same event again (a page delivered twice, with a smaller cursor) changes nothing
  guarda_.semVigiar([&] { db_->execute("UPDATE produtos SET descricao = 'Editado aqui' WHERE id = ?", {prod}); });
  pagina({changes.first()}, 30);
  EXPECT_EQ(cursor(), "30");
  EXPECT_EQ(linha("produtos", prod).value("descricao").toString(), "Editado aqui");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE sync_id = ?", {prod}), 1);
  // a page that cannot be ordered is not applied at all, and its cursor is not stored
  EXPECT_ANY_THROW(pagina({mudanca("categorias", id("c9"), "INSERT", {{"nome", "C9 " + pre_}}),
                           QVariantMap{{"entity", 5}, {"entity_id", "x"}, {"payload", QVariantMap{}}}},
                          50));
  EXPECT_EQ(cursor(), "30");
  EXPECT_TRUE(linha("categorias", id("c9")).isEmpty());
}

TEST_P(SyncPullEngineTest, CatalogueBranchesRefuseMissingBasesKeepLocalPricesAndNeverWriteOutsideTheRegistry) {
  // a real GTIN, the key twins meet by; its own per run, as the servers' database is shared
  const QString semDigito =
      QStringLiteral("789") + QString::number(QRandomGenerator::global()->bounded(100000000, 999999999));
  const QString prod = id("p1"), barras = semDigito + QString::number(GrafiasDeChaves::digitoGs1(semDigito));
  pagina({mudanca("produtos", prod, "INSERT", produtoPayload(prod, barras, 2590))});
  // an UPDATE for a product nobody here has: refused, recorded, and not counted as processed
  const QString evento = UuidUtil::v4();
  pagina({mudanca("produtos", id("fantasma"), "UPDATE", {{"descricao", "Nada"}}, evento)});
  EXPECT_TRUE(linha("produtos", id("fantasma")).isEmpty());
  EXPECT_EQ(inconsistencias(id("fantasma"), "MISSING_BASE_ENTITY"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_processed_events WHERE event_id = ?", {evento}), 0);

  // a creation of another identity with the product's barcode is its twin, never written over it:
  // the older identity (this one) stays with its values, the twin is kept merged into it and its
  // differing description is listed for a person
  pagina({mudanca("produtos", id("z-gemeo"), "INSERT", {{"codigo_barras", barras}, {"descricao", "Café moído"}})});
  const DbRow p = linha("produtos", prod);
  EXPECT_EQ(p.value("preco_venda_centavos").toLongLong(), 2590);
  EXPECT_EQ(p.value("preco_custo_centavos").toLongLong(), 1295);
  EXPECT_NE(p.value("descricao").toString(), "Café moído");
  EXPECT_EQ(linha("produtos", id("z-gemeo")).value("fundido_em_id").toString(), prod.toLower());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id = ? AND campo = 'descricao'", {prod}),
            1);
  // an UPDATE never moves the stock: only movements do
  pagina({mudanca("produtos", prod, "UPDATE", {{"estoque", 999.0}, {"preco_venda_centavos", 2700}})});
  EXPECT_DOUBLE_EQ(linha("produtos", prod).value("estoque").toDouble(), 10.0);
  EXPECT_EQ(linha("produtos", prod).value("preco_venda_centavos").toLongLong(), 2700);

  // keys that name local tables the registry does not let the server write
  const qint64 usuarios = contar("SELECT COUNT(*) FROM sync_outbox");
  const qint64 cfg = contar("SELECT COUNT(*) FROM configuracoes");
  pagina({mudanca("sync_outbox", id("o1"), "INSERT",
                  {{"entity", "x"}, {"entity_id", "y"}, {"operation", "INSERT"}, {"payload", "{}"}}),
          mudanca("configuracoes", "saas_terminal_token", "INSERT", {{"chave", "saas_terminal_token"}, {"valor", "x"}}),
          mudanca("audit_logs", id("a1"), "INSERT", {{"evento", "x"}})});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), usuarios);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM configuracoes"), cfg);
  EXPECT_TRUE(linha("audit_logs", id("a1")).isEmpty());
  // nothing pulled was queued to go back to the server
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id IN (?, ?)", {prod, id("outro-id")}), 0);

  // customers: an UPDATE of an unknown one is refused; the default customer is never deleted
  pagina({mudanca("clientes", id("cli"), "UPDATE", {{"nome", "Ana"}})});
  EXPECT_EQ(inconsistencias(id("cli"), "MISSING_BASE_ENTITY"), 1);
  const DbRows padrao = db_->rawQuery("SELECT id FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL LIMIT 1");
  if (!padrao.isEmpty()) {
    const QString pid = padrao.first().value("id").toString();
    pagina({mudanca("clientes", pid, "DELETE", {{"deleted_at", "2026-01-01T00:00:00.000Z"}})});
    EXPECT_TRUE(linha("clientes", pid).value("deletado_em").isNull());
  }
}

TEST_P(SyncPullEngineTest, SalesKeepTheirNumbersAreNeverReopenedAndUpdatesWriteOnlyWhatTheyCarry) {
  const QString prod = id("pv");
  pagina({mudanca("produtos", prod, "INSERT", produtoPayload(prod, id("bv"), 500))});
  const QString venda = id("v1"), numero = id("000007");
  QVariantMap v{
      {"numero_venda", numero},
      {"status", "FINALIZADA"},
      {"total_centavos", 1000},
      {"subtotal_centavos", 1000},
      {"observacao", "Mesa 3"},
      {"itens", QVariantList{QVariantMap{{"id", venda + "-i1"},
                                         {"produto_id", prod},
                                         {"codigo_produto", "C1"},
                                         {"descricao_produto", "Café"},
                                         {"quantidade", 2.0},
                                         {"preco_unitario_centavos", 500},
                                         {"total_centavos", 1000}},
                             QString("não é item")}},
      {"pagamentos", QVariantList{QVariantMap{
                         {"id", venda + "-p1"}, {"forma_pagamento_nome", "Dinheiro"}, {"valor_centavos", 1000}}}}};
  pagina({mudanca("vendas", venda, "INSERT", v)});
  pagina({mudanca("vendas", venda, "INSERT", v)});  // the same sale again, under another event
  EXPECT_EQ(linha("vendas", venda).value("numero_venda").toString(), numero);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {venda}), 1);

  // a finished sale is never reopened
  pagina({mudanca("vendas", venda, "UPDATE", {{"status", "EM_ABERTO"}})});
  EXPECT_EQ(linha("vendas", venda).value("status").toString(), "FINALIZADA");
  // an UPDATE writes what it carries and leaves the rest
  pagina({mudanca("vendas", venda, "UPDATE", {{"troco_centavos", 50}})});
  const DbRow depois = linha("vendas", venda);
  EXPECT_EQ(depois.value("troco_centavos").toLongLong(), 50);
  EXPECT_EQ(depois.value("total_centavos").toLongLong(), 1000);
  EXPECT_EQ(depois.value("observacao").toString(), "Mesa 3");
  EXPECT_EQ(depois.value("numero_venda").toString(), numero);

  // a number another sale here already holds (numbered before numbers became per terminal)
  const QString outra = id("v2");
  pagina({mudanca("vendas", outra, "INSERT", {{"numero_venda", numero}, {"total_centavos", 10}})});
  EXPECT_EQ(linha("vendas", outra).value("numero_venda").toString(), numero + "_" + outra.left(6));
  EXPECT_EQ(linha("vendas", venda).value("numero_venda").toString(), numero);
}

// A terminal's outbox may send a child before its parent (an edit merged into a pending creation
// takes the creation's place after the child), and the server's pages keep that order: the child
// waits for the parent, on a later page, and is then applied as if it had come after it.
TEST_P(SyncPullEngineTest, AChildOnAPageBeforeItsParentsWaitsForItAndIsAppliedWhenItArrives) {
  struct Caso {
    const char* nome;
    const char* entidade;
    std::function<QVariantMap(const QString& pai)> filho;
    std::function<QVariantMap(const QString& pai)> pai;
    std::function<void(const QString& pai, const QString& filho)> conferir;
  };
  const QList<Caso> casos = {
      {"entrada de estoque antes do produto", "movimentacoes_estoque",
       [&](const QString& pai) {
         return mudanca(
             "movimentacoes_estoque", id("m-cedo"), "INSERT",
             {{"produto_id", pai}, {"tipo", "ENTRADA"}, {"quantidade", 20.0}, {"motivo", "Estoque inicial"}});
       },
       [&](const QString& pai) {
         QVariantMap p = produtoPayload(pai, id("b-cedo"), 700);
         p.insert("estoque", 0.0);  // a creation's stock comes from its ledger
         return mudanca("produtos", pai, "INSERT", p);
       },
       [&](const QString& pai, const QString& filho) {
         EXPECT_DOUBLE_EQ(linha("produtos", pai).value("estoque").toDouble(), 20.0);
         EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE id = ?", {filho}), 1);
       }},
      {"pagamento antes da venda", "venda_pagamentos",
       [&](const QString& pai) {
         return mudanca("venda_pagamentos", id("pg-cedo"), "INSERT",
                        {{"venda_id", pai}, {"forma_pagamento_nome", "Dinheiro"}, {"valor_centavos", 500}});
       },
       [&](const QString& pai) {
         return mudanca("vendas", pai, "INSERT",
                        {{"numero_venda", id("N-cedo")}, {"status", "FINALIZADA"}, {"total_centavos", 500}});
       },
       [&](const QString& pai, const QString& filho) {
         EXPECT_EQ(linha("venda_pagamentos", filho).value("venda_id").toString(), pai);
         EXPECT_EQ(linha("venda_pagamentos", filho).value("valor_centavos").toLongLong(), 500);
       }},
      {"embalagem antes do produto", "produto_embalagens",
       [&](const QString& pai) {
         return mudanca("produto_embalagens", id("em-cedo"), "INSERT",
                        {{"produto_id", pai},
                         {"codigo_barras", id("cx12")},
                         {"tipo_embalagem", "CX"},
                         {"descricao_embalagem", "Caixa com 12"},
                         {"fator_conversao", 12.0}});
       },
       [&](const QString& pai) { return mudanca("produtos", pai, "INSERT", produtoPayload(pai, id("b-em"), 300)); },
       [&](const QString& pai, const QString& filho) {
         EXPECT_EQ(linha("produto_embalagens", filho).value("produto_id").toString(), pai);
         EXPECT_DOUBLE_EQ(linha("produto_embalagens", filho).value("fator_conversao").toDouble(), 12.0);
       }},
  };
  qint64 cursor = 10;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString pai = id(c.nome).left(8) + UuidUtil::v4().left(8);
    const QVariantMap filho = c.filho(pai);
    const QString filhoId = filho.value("entity_id").toString();
    pagina({filho}, ++cursor);
    EXPECT_TRUE(linha(c.entidade, filhoId).isEmpty());
    EXPECT_EQ(inconsistencias(filhoId, "AGUARDANDO_PAI"), 1);
    pagina({filho}, ++cursor);  // the page again: one listing
    EXPECT_EQ(inconsistencias(filhoId, "AGUARDANDO_PAI"), 1);
    pagina({c.pai(pai)}, ++cursor);
    c.conferir(pai, filhoId);
    QStringList resto;
    for (const DbRow& r : db_->rawQuery("SELECT tipo_inconsistencia, detalhes FROM sync_inconsistencias WHERE "
                                        "entity_sync_id = ? AND resolvido = 0 AND tipo_inconsistencia = "
                                        "'AGUARDANDO_PAI'",
                                        {filhoId}))
      resto << r.value("tipo_inconsistencia").toString() + ": " + r.value("detalhes").toString();
    EXPECT_TRUE(resto.isEmpty()) << resto.join('\n').toStdString();
  }
}

// The counter's draft travels with its own lines, then the closed sale with its lines under new
// ids: the other terminals end with the closed sale's lines only, not both.
TEST_P(SyncPullEngineTest, AClosedSaleArrivingAfterItsDraftKeepsOnlyItsOwnLines) {
  const QString prod = id("pd");
  pagina({mudanca("produtos", prod, "INSERT", produtoPayload(prod, id("bd"), 1890))});
  const QString venda = id("vd");
  auto item = [&](const QString& itemId) {
    return QVariantMap{{"id", itemId},
                       {"produto_id", prod},
                       {"descricao_produto", "Café"},
                       {"quantidade", 1.0},
                       {"preco_unitario_centavos", 1890},
                       {"total_centavos", 1890}};
  };
  pagina({mudanca("vendas", venda, "INSERT",
                  {{"numero_venda", "RASC-" + venda},
                   {"status", "RASCUNHO"},
                   {"total_centavos", 1890},
                   {"itens", QVariantList{item(venda + "-rasc1")}}})});
  pagina({mudanca("vendas", venda, "INSERT",
                  {{"numero_venda", "RASC-" + venda},
                   {"status", "RASCUNHO"},
                   {"total_centavos", 3780},
                   {"itens", QVariantList{item(venda + "-rasc1"), item(venda + "-rasc2")}}})});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 2) << "a draft keeps its lines";
  pagina({mudanca("vendas", venda, "INSERT",
                  {{"numero_venda", id("000001")},
                   {"status", "FINALIZADA"},
                   {"total_centavos", 1890},
                   {"itens", QVariantList{item(venda + "-f1")}}})});
  EXPECT_EQ(linha("vendas", venda).value("status").toString(), "FINALIZADA");
  const DbRows itens = db_->rawQuery("SELECT id, total_centavos FROM venda_itens WHERE venda_id = ?", {venda});
  ASSERT_EQ(itens.size(), 1);
  EXPECT_EQ(itens.first().value("id").toString(), venda + "-f1");
  EXPECT_EQ(contar("SELECT SUM(total_centavos) FROM venda_itens WHERE venda_id = ?", {venda}),
            linha("vendas", venda).value("total_centavos").toLongLong());
  // an UPDATE without a list (a fiscal status, a change) leaves the lines alone
  pagina({mudanca("vendas", venda, "UPDATE", {{"troco_centavos", 110}})});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {venda}), 1);
}

TEST_P(SyncPullEngineTest, AStockMovementMovesTotalAndWarehouseBalanceOnceAndADeletionNeverCreatesOne) {
  const QString prod = id("pe");
  // a store's default warehouse, as every terminal has one (the servers' new databases hold none yet)
  if (contar("SELECT COUNT(*) FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND deletado_em IS NULL") == 0)
    guarda_.semVigiar([&] {
      db_->insert("armazens", {{"id", id("arm")},
                               {"empresa_id", "empresa-principal"},
                               {"filial_id", "filial-matriz"},
                               {"codigo", "PRINCIPAL"},
                               {"nome", "Depósito"},
                               {"tipo", "LOJA"},
                               {"is_padrao", 1},
                               {"ativo", 1},
                               {"criado_em", "2026-01-01T00:00:00.000Z"}});
    });
  pagina({mudanca("produtos", prod, "INSERT", produtoPayload(prod, id("be"), 500))});
  const DbRows armazens = db_->rawQuery(
      "SELECT id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND deletado_em "
      "IS NULL ORDER BY id LIMIT 1");
  auto saldo = [&]() -> double {
    if (armazens.isEmpty()) return 0;
    const DbRows r =
        db_->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                      {armazens.first().value("id"), prod});
    return r.isEmpty() ? 0 : r.first().value("quantidade").toDouble();
  };
  const double saldoAntes = saldo();
  const QString mov = id("mov");
  // as the sale writer queues it: a signed quantity, an exit kind
  const QVariantMap m{{"produto_id", prod}, {"tipo", "VENDA"}, {"quantidade", -2.0}, {"motivo", "Venda #1"}};
  pagina({mudanca("movimentacoes_estoque", mov, "INSERT", m)});
  pagina({mudanca("movimentacoes_estoque", mov, "INSERT", m)});  // again, under another event
  EXPECT_DOUBLE_EQ(linha("produtos", prod).value("estoque").toDouble(), 8.0);
  ASSERT_FALSE(armazens.isEmpty());
  EXPECT_DOUBLE_EQ(saldoAntes, 10.0);  // the new product's stock is its default warehouse's balance
  EXPECT_DOUBLE_EQ(saldo(), 8.0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE id = ?", {mov}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {mov}), 0);

  // a deletion of a movement this terminal never had: nothing created, no stock moved
  pagina({mudanca("movimentacoes_estoque", id("mov-x"), "DELETE",
                  {{"produto_id", prod}, {"tipo", "ENTRADA"}, {"quantidade", 5.0}})});
  EXPECT_TRUE(linha("movimentacoes_estoque", id("mov-x")).isEmpty());
  EXPECT_DOUBLE_EQ(linha("produtos", prod).value("estoque").toDouble(), 8.0);
  // this ledger stores an exit negative, whatever its kind: a negative quantity takes stock out
  pagina({mudanca("movimentacoes_estoque", id("mov-e"), "INSERT",
                  {{"produto_id", prod}, {"movement_type", "entrada"}, {"quantity", -3.0}})});
  EXPECT_DOUBLE_EQ(linha("produtos", prod).value("estoque").toDouble(), 5.0);
  EXPECT_DOUBLE_EQ(saldo(), 5.0);

  // cash: a register and its movement from another terminal arrive as rows, both naming the
  // sending terminal's day as its sales do
  const QString caixa = id("cx");
  const QString dia = id("dia");
  pagina({mudanca("movimentacoes_caixa", id("mc"), "INSERT",
                  {{"caixa_id", caixa}, {"tipo", "SUPRIMENTO"}, {"valor_centavos", 2000}, {"dia_operacional_id", dia}}),
          mudanca("caixas", caixa, "INSERT",
                  {{"valor_abertura_centavos", 10000},
                   {"data_abertura", "2026-01-01T08:00:00Z"},
                   {"dia_operacional_id", dia}})});
  EXPECT_EQ(linha("caixas", caixa).value("status").toString(), "ABERTO");
  EXPECT_EQ(linha("movimentacoes_caixa", id("mc")).value("caixa_id").toString(), caixa);
  EXPECT_EQ(linha("movimentacoes_caixa", id("mc")).value("status").toString(), "ATIVA");
  EXPECT_EQ(linha("caixas", caixa).value("dia_operacional_id").toString(), dia);
  EXPECT_EQ(linha("movimentacoes_caixa", id("mc")).value("dia_operacional_id").toString(), dia);
}

// A pulled user belongs to this company: the company it names is kept when it is this company,
// and one a terminal had before it knew its company becomes this file's company record.
TEST_P(SyncPullEngineTest, APulledUserBelongsToThisCompany) {
  const QString doArquivo = [&] {
    const DbRows e = db_->rawQuery("SELECT id FROM empresa ORDER BY criado_em LIMIT 1");
    if (!e.isEmpty()) return e.first().value("id").toString();
    const DbRows f = db_->rawQuery("SELECT empresa_id FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL");
    return f.isEmpty() ? QStringLiteral("empresa-principal") : f.first().value("empresa_id").toString();
  }();
  struct Caso {
    const char* nome;
    QVariant empresa;
    QString esperada;
  };
  const QList<Caso> casos = {{"provisoria", QStringLiteral("tenant-5b1f0c2e-provisorio"), doArquivo},
                             {"sem", QVariant(), doArquivo},
                             {"do-arquivo", doArquivo, doArquivo}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString uid = id(c.nome);
    QVariantMap p{{"id", uid},
                  {"login", uid},
                  {"nome", "Operador " + uid},
                  {"cargo", "Operador de Caixa"},
                  {"permissoes_json", "{}"}};
    if (c.empresa.isValid()) p.insert("empresa_id", c.empresa);
    pagina({mudanca("usuarios", uid, "INSERT", p)});
    EXPECT_EQ(linha("usuarios", uid).value("empresa_id").toString(), c.esperada);
  }
}

// A customer both this terminal and another edited between two pulls: this terminal's edit is
// still in its queue when the other's arrives. Merged field by field against the row as last
// pulled: a field changed on one side only survives; on both, the server's value stays and this
// terminal's is kept apart to be shown, and nothing of it is left to be sent.
TEST_P(SyncPullEngineTest, AnUnsentEditMergesFieldByFieldWithTheOneThatReachedTheServerFirst) {
  struct Caso {
    const char* nome;
    QVariantMap local;     // this terminal's unsent edit
    QString nomeServidor;  // the other terminal's name, as the server sends it
    QString nomeFica, telefoneFica, emailFica;
    bool nomePerdido;
  };
  const QList<Caso> casos = {
      {"campos-diferentes",
       {{"telefone", "11988887777"}},
       "Carla Dias Ramos",
       "Carla Dias Ramos",
       "11988887777",
       "carla@exemplo.com.br",
       false},
      {"mesmo-campo",
       {{"nome", "Carla (b)"}, {"email", "b@exemplo.com.br"}},
       "Carla (a)",
       "Carla (a)",
       "1133330000",
       "b@exemplo.com.br",
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString cli = id(c.nome);
    const QVariantMap original{{"id", cli},
                               {"sync_id", cli},
                               {"nome", "Carla Dias"},
                               {"telefone", "1133330000"},
                               {"email", "carla@exemplo.com.br"}};
    pagina({mudanca("clientes", cli, "INSERT", original)});
    ASSERT_EQ(linha("clientes", cli).value("nome").toString(), "Carla Dias");
    ASSERT_EQ(contar("SELECT COUNT(*) FROM sync_versoes_base WHERE tabela = 'clientes' AND registro_id = ?", {cli}), 1);

    QStringList sets;
    QVariantList args;
    for (auto it = c.local.cbegin(); it != c.local.cend(); ++it) {
      sets << it.key() + " = ?";
      args << it.value();
    }
    args << cli;
    QVariantMap editado = original;
    for (auto it = c.local.cbegin(); it != c.local.cend(); ++it) editado.insert(it.key(), it.value());
    // the edit and its entry as a form saves them
    guarda_.semVigiar([&] {
      db_->execute("UPDATE clientes SET " + sets.join(", ") + " WHERE id = ?", args);
      sync_->adicionarOutbox(*db_, "clientes", cli, "UPDATE", editado);
    });

    QVariantMap doServidor = original;
    doServidor.insert("nome", c.nomeServidor);
    doServidor.insert("version", 2);
    pagina({mudanca("clientes", cli, "UPDATE", doServidor)});

    const DbRow r = linha("clientes", cli);
    EXPECT_EQ(r.value("nome").toString(), c.nomeFica);
    EXPECT_EQ(r.value("telefone").toString(), c.telefoneFica);
    EXPECT_EQ(r.value("email").toString(), c.emailFica);
    // what survived of this terminal's edit is one change to send, over the server's version
    const DbRows fila = db_->rawQuery(
        "SELECT status, operation, payload FROM sync_outbox WHERE entity = 'clientes' AND entity_id = ?", {cli});
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila.first().value("status").toString(), "PENDING");
    const QJsonObject enviado =
        QJsonDocument::fromJson(SyncPayloadCodec::texto(fila.first().value("payload")).toUtf8()).object();
    EXPECT_EQ(enviado.value("nome").toString(), c.nomeFica);
    EXPECT_EQ(enviado.value("telefone").toString(), c.telefoneFica);
    EXPECT_EQ(enviado.value("email").toString(), c.emailFica);

    const DbRows perdidos = db_->rawQuery(
        "SELECT campo, valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = 'clientes' AND "
        "registro_id = ?",
        {cli});
    if (c.nomePerdido) {
      ASSERT_EQ(perdidos.size(), 1);
      EXPECT_EQ(perdidos.first().value("campo").toString(), "nome");
      EXPECT_EQ(perdidos.first().value("valor_local").toString(), "Carla (b)");
      EXPECT_EQ(perdidos.first().value("valor_servidor").toString(), "Carla (a)");
      bool listado = false;
      for (const QVariantMap& p : sync_->obterConflitosCampos())
        listado = listado || p.value("registro_id").toString() == cli;
      EXPECT_TRUE(listado);
    } else {
      EXPECT_TRUE(perdidos.isEmpty());
    }
    // the merged row is the new agreed one once the server takes it: its base moved to the server's row
    const DbRows base =
        db_->rawQuery("SELECT dados FROM sync_versoes_base WHERE tabela = 'clientes' AND registro_id = ?", {cli});
    ASSERT_EQ(base.size(), 1);
    EXPECT_EQ(
        QJsonDocument::fromJson(base.first().value("dados").toString().toUtf8()).object().value("nome").toString(),
        c.nomeServidor);
    // the server databases are shared by the tests of a run: nothing of this one is left to send
    db_->execute("DELETE FROM sync_outbox WHERE entity_id = ?", {cli});
  }
}

// A product's row holds numbers of every kind (cents, quantities, flags): read back from each
// engine they must compare equal to the row as last agreed, or every unchanged number would be
// taken for an edit of both sides and listed as lost.
TEST_P(SyncPullEngineTest, APulledProductMergesWithAnUnsentEditAndNoUnchangedNumberCountsAsLost) {
  const QString prod = id("pm");
  QVariantMap p = produtoPayload(prod, id("bm"), 1500);
  p.insert("estoque_minimo", 2.5);
  p.insert("ativo", 1);
  pagina({mudanca("produtos", prod, "INSERT", p)});
  ASSERT_EQ(linha("produtos", prod).value("preco_venda_centavos").toLongLong(), 1500);

  guarda_.semVigiar([&] {
    db_->execute("UPDATE produtos SET descricao = 'Café torrado aqui' WHERE id = ?", {prod});
    sync_->adicionarOutbox(*db_, "produtos", prod, "UPDATE", linha("produtos", prod));
  });
  QVariantMap doServidor = p;
  doServidor.insert("preco_venda_centavos", 1790);
  doServidor.insert("version", 2);
  pagina({mudanca("produtos", prod, "UPDATE", doServidor)});

  const DbRow r = linha("produtos", prod);
  EXPECT_EQ(r.value("descricao").toString(), "Café torrado aqui");
  EXPECT_EQ(r.value("preco_venda_centavos").toLongLong(), 1790);
  EXPECT_DOUBLE_EQ(r.value("estoque").toDouble(), 10.0);
  const DbRows perdidos =
      db_->rawQuery("SELECT campo FROM sync_conflitos_campos WHERE tabela = 'produtos' AND registro_id = ?", {prod});
  QStringList campos;
  for (const DbRow& x : perdidos) campos << x.value("campo").toString();
  EXPECT_TRUE(campos.isEmpty()) << campos.join(", ").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'produtos' AND entity_id = ? AND status = "
                   "'PENDING'",
                   {prod}),
            1);
  db_->execute("DELETE FROM sync_outbox WHERE entity_id = ?", {prod});
}

// An older till's form leaves text standing for no barcode ("", blanks, "SEM GTIN", zeros) in
// the field, whatever its user did: pulled, that text is no value and never wipes the GTIN held
// here, in an edit or in a creation reaching a terminal that has the product, and no product is
// anyone's twin by it. A till of this release sends a barcode taken away as none (null): that clears.
TEST_P(SyncPullEngineTest, TextForNoBarcodeFromAnOlderTillIsNoValueAndANullClears) {
  std::mt19937 rng(23201);
  struct Caso {
    QString prod, gtin, vazio;
    const char* chave;
    const char* op;
  };
  QList<Caso> casos;
  // each text under each key, in an edit and in a creation, in turn
  for (const QString& vazio : GrafiasDeChaves::semGtin()) {
    const qsizetype i = casos.size();
    casos << Caso{id("sv") + QString::number(i), GrafiasDeChaves::gtin(rng, 13), vazio,
                  i % 2 == 0 ? "codigo_barras" : "barcode", (i / 2) % 2 == 0 ? "UPDATE" : "INSERT"};
  }
  QVariantList criacoes, edicoes;
  for (const Caso& c : casos) {
    criacoes << mudanca("produtos", c.prod, "INSERT", produtoPayload(c.prod, c.gtin, 1500));
    // as an older till sends it: no version, the field as its form left it
    edicoes << mudanca("produtos", c.prod, c.op,
                       {{"id", c.prod}, {QString::fromLatin1(c.chave), c.vazio}, {"preco_venda_centavos", 1700}});
  }
  pagina(criacoes);
  pagina(edicoes, 2);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("[") + c.vazio.toStdString() + "] " + c.chave + " " + c.op);
    const DbRow r = linha("produtos", c.prod);
    EXPECT_EQ(r.value("codigo_barras").toString().toStdString(), c.gtin.toStdString());
    EXPECT_EQ(r.value("preco_venda_centavos").toLongLong(), 1700);
  }

  // made elsewhere with the text for none: two such products stay two, neither holding a key
  const QString um = id("sem1"), dois = id("sem2");
  pagina({mudanca("produtos", um, "INSERT", produtoPayload(um, QStringLiteral("SEM GTIN"), 900)),
          mudanca("produtos", dois, "INSERT", produtoPayload(dois, QStringLiteral("sem gtin"), 800))});
  for (const QString& p : {um, dois}) {
    const DbRow r = linha("produtos", p);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(r.value("deletado_em").isNull());
    EXPECT_TRUE(r.value("fundido_em_id").toString().isEmpty());
    EXPECT_TRUE(Gtin::semCodigo(r.value("codigo_barras").toString()))
        << r.value("codigo_barras").toString().toStdString();
  }

  // a barcode taken away at a till of this release arrives as none, and clears it here
  const QString limpo = id("limpo");
  const QString gtin = GrafiasDeChaves::gtin(rng, 13);
  pagina({mudanca("produtos", limpo, "INSERT", produtoPayload(limpo, gtin, 1500))});
  QVariantMap sem = produtoPayload(limpo, QString(), 1500);
  sem.insert("codigo_barras", QVariant::fromValue(nullptr));
  sem.insert("version", 2);
  pagina({mudanca("produtos", limpo, "UPDATE", sem)});
  EXPECT_TRUE(linha("produtos", limpo).value("codigo_barras").isNull());
}

// A sale line naming a product this terminal has not received yet is never put on another by its
// barcode when that is text standing for none (an older file's product stored so): it waits for
// its own product and lands on it.
TEST_P(SyncPullEngineTest, ASaleLineIsNeverPutOnAnotherProductByTextForNoBarcode) {
  const QString antigo = id("antigo"), queijo = id("queijo"), venda = id("vq");
  pagina({mudanca("produtos", antigo, "INSERT", produtoPayload(antigo, QString(), 700))}, 20);
  guarda_.semVigiar([&] { db_->execute("UPDATE produtos SET codigo_barras = 'SEM GTIN' WHERE id = ?", {antigo}); });
  const QVariantMap v{{"numero_venda", id("N-q")},
                      {"status", "FINALIZADA"},
                      {"total_centavos", 3500},
                      {"subtotal_centavos", 3500},
                      {"itens", QVariantList{QVariantMap{{"id", venda + "-i1"},
                                                         {"produto_id", queijo},
                                                         {"codigo_barras", "SEM GTIN"},
                                                         {"codigo_produto", "Q1"},
                                                         {"descricao_produto", "Queijo minas kg"},
                                                         {"quantidade", 1.0},
                                                         {"preco_unitario_centavos", 3500},
                                                         {"total_centavos", 3500}}}}};
  pagina({mudanca("vendas", venda, "INSERT", v)}, 21);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE produto_id = ?", {antigo}), 0);
  pagina({mudanca("produtos", queijo, "INSERT", produtoPayload(queijo, QStringLiteral("SEM GTIN"), 3500))}, 22);
  pagina({mudanca("vendas", venda, "INSERT", v)}, 23);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE produto_id = ?", {antigo}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND produto_id = ?", {venda, queijo}), 1);
}

std::string nomeMotorPull(const ::testing::TestParamInfo<MotorPull>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncPullEngineTest,
                         ::testing::Values(MotorPull{"sqlite", DatabaseType::sqlite},
                                           MotorPull{"postgresql", DatabaseType::postgresql},
                                           MotorPull{"mariadb", DatabaseType::mysql}),
                         nomeMotorPull);

}  // namespace
