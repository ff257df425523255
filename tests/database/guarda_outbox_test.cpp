// The outbox guard of the test build on the program's own local file: what it reports (a write
// whose transaction committed without the row's outbox entry) and what it leaves alone (the
// entry in the same transaction, a rolled-back write, the pull's own writes, the exempt balance
// moves); then the program's writers of the back office under it.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/uuid_util.h"
#include "models/cliente_model.h"
#include "models/pagamento_terminal_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/produto_embalagem_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/seguradora_repository.h"
#include "repositories/transportadora_repository.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

namespace {

class GuardaOutboxTest : public ::testing::Test {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = std::dynamic_pointer_cast<SqliteDatabase>(DatabaseHelper::instance().database());
    ASSERT_TRUE(db_);
    sync_ = std::make_unique<SyncService>(db_);
    fila_ = std::make_unique<SyncOutboxPort>(*sync_);
    guarda_.reset();
    guarda_ = std::make_unique<GuardaOutbox>(db_);
  }
  void TearDown() override {
    guarda_.reset();
    fila_.reset();
    sync_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  void inserirCliente(DatabaseExecutor& ex, const QString& id) {
    ex.insert("clientes", {{"id", id},
                           {"sync_id", id},
                           {"nome", "Cliente " + id},
                           {"ativo", 1},
                           {"version", 1},
                           {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  void enfileirar(DatabaseExecutor& ex, const QString& id) {
    sync_->adicionarOutbox(ex, "clientes", id, "INSERT", {{"id", id}, {"nome", "Cliente " + id}});
  }

  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> fila_;
  std::unique_ptr<GuardaOutbox> guarda_;
};

TEST_F(GuardaOutboxTest, AWriteIsReportedUnlessItsEntryOrThePullIsInTheSameTransaction) {
  ASSERT_TRUE(guarda_->tabelas().contains("clientes"));
  ASSERT_TRUE(guarda_->tabelas().contains("locais_conta"));
  db_->execute(
      "INSERT INTO locais_conta (id, nome, tipo, saldo_atual_centavos, ativo, criado_em) VALUES ('lc-1', "
      "'Caixa geral', 'CAIXA_FISICO', 0, 1, '2026-01-01T00:00:00.000Z')");
  guarda_.reset();
  guarda_ = std::make_unique<GuardaOutbox>(db_);  // the account above is the fixture's, not a write under test
  struct Caso {
    const char* nome;
    std::function<void(const QString&)> fazer;
    QString esperado;  // the report's line, empty for none
  };
  const QList<Caso> casos = {
      {"sem-entrada", [&](const QString& id) { inserirCliente(*db_, id); }, "clientes %1 (INSERT)"},
      {"entrada-na-mesma-transacao",
       [&](const QString& id) {
         db_->transaction([&](DatabaseTransaction& tx) {
           inserirCliente(tx, id);
           enfileirar(tx, id);
         });
       },
       ""},
      {"entrada-numa-transacao-depois",
       [&](const QString& id) {
         db_->transaction([&](DatabaseTransaction& tx) { inserirCliente(tx, id); });
         db_->transaction([&](DatabaseTransaction& tx) { enfileirar(tx, id); });
       },
       "clientes %1 (INSERT)"},
      {"desfeita",
       [&](const QString& id) {
         EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
           inserirCliente(tx, id);
           throw std::runtime_error("desfeita");
         }),
                      std::exception);
       },
       ""},
      {"pagina-do-servidor",
       [&](const QString& id) {
         sync_->aplicarPagina(
             *db_,
             {QVariantMap{{"entity", "clientes"},
                          {"entity_id", id},
                          {"operation", "INSERT"},
                          {"event_id", UuidUtil::v4()},
                          {"payload", QVariantMap{{"id", id}, {"sync_id", id}, {"nome", "Do servidor"}}}}},
             7);
       },
       ""},
      {"saldo-da-conta",
       [&](const QString&) {
         db_->execute(
             "UPDATE locais_conta SET saldo_atual_centavos = saldo_atual_centavos + 500, atualizado_em = "
             "'2026-01-02T00:00:00.000Z' WHERE id = 'lc-1'");
       },
       ""},
      {"nome-da-conta",
       [&](const QString&) { db_->execute("UPDATE locais_conta SET nome = 'Cofre' WHERE id = 'lc-1'"); },
       "locais_conta lc-1 (UPDATE)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    guarda_.reset();
    guarda_ = std::make_unique<GuardaOutbox>(db_);
    const QString id = QStringLiteral("cli-") + QString::fromLatin1(c.nome);
    c.fazer(id);
    const QStringList esperado = c.esperado.isEmpty() ? QStringList() : QStringList{c.esperado.arg(id)};
    EXPECT_EQ(guarda_->semEntrada(), esperado);
  }
}

// The back office's writers that reach the other terminals only through the outbox: every save
// and status change queues its row in its own transaction.
TEST_F(GuardaOutboxTest, TheWritersOfCustomersCarriersAndCardMachinesQueueEveryWrite) {
  ClienteRepository clientes(db_, *fila_);
  ClienteModel c;
  const QString idCliente = UuidUtil::v7();
  c.definirIdentidade(idCliente, {});
  c.nome = "Carla Dias";
  clientes.insert(c);
  ClienteModel salvo = *clientes.getClienteById(idCliente);
  salvo.telefone = "11977776666";
  clientes.update(salvo);
  clientes.deleteSoft(idCliente);
  EXPECT_EQ(guarda_->semEntrada(), QStringList()) << "clientes";

  TransportadoraRepository transportadoras({db_, fila_.get(), &PoliticaExclusaoOperacional::padrao()});
  TransportadoraModel t;
  t.razaoSocial = "Expresso Norte";
  t = transportadoras.salvar(t);
  t.logradouro = "Rua Nova";
  transportadoras.salvar(t);
  transportadoras.alternarStatus(t.id, false);
  EXPECT_EQ(guarda_->semEntrada(), QStringList()) << "transportadoras";

  // an insurer's policies: one taken off on an edit, the rest stamped with the insurer's deletion
  SeguradoraRepository seguradoras({db_, fila_.get(), &PoliticaExclusaoOperacional::padrao()});
  SeguradoraModel s;
  s.razaoSocial = "Seguradora Carga";
  s.cnpj = "33.444.555/0001-90";
  for (const char* n : {"01.077", "01.078"}) {
    SeguradoraApoliceModel a;
    a.numeroApolice = QString::fromLatin1(n);
    s.apolices << a;
  }
  s = seguradoras.salvar(s);
  const QString tirada = s.apolices.takeLast().id;
  s = seguradoras.salvar(s);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'seguradora_apolices' AND "
                               "entity_id = ? AND operation = 'DELETE'",
                               {tirada})
                .value_or(0),
            1);
  seguradoras.excluir(s.id);
  EXPECT_EQ(guarda_->semEntrada(), QStringList()) << "seguradoras";

  const PagamentoTerminalRepository maquinas(db_, fila_.get());
  PagamentoTerminalModel m(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("EXT-1"),
                           QStringLiteral("Balcão"));
  maquinas.save(m);
  maquinas.setCaixaPadrao(m.id, QStringLiteral("caixa-1"), PaymentProviderType::STONE);
  EXPECT_EQ(guarda_->semEntrada(), QStringList()) << "payment_terminals";
}

// A product's packagings travel as rows of their own: every save of the product queues each
// packaging it wrote or retired, and a packaging stored without an id gets one instead of
// replacing the last one stored so.
TEST_F(GuardaOutboxTest, APackagingTakenOffOrAddedWithoutAnIdReachesTheOtherTerminals) {
  ProdutoRepository produtos(db_, *fila_);
  ProdutoModel p(QStringLiteral("EMB-1"), QStringLiteral("Água 500 ml"), 100, 250);
  p.temGrade = true;
  p.embalagens = {ProdutoEmbalagemModel(QStringLiteral("17891000100101"), QStringLiteral("Fardo c/ 12"), {},
                                        QStringLiteral("FD"), 12),
                  ProdutoEmbalagemModel(QStringLiteral("17891000100102"), QStringLiteral("Caixa c/ 24"), {},
                                        QStringLiteral("CX"), 24)};
  p.id = produtos.insert(p);
  const QString tirada = p.embalagens.takeLast().id;
  produtos.update(*produtos.getById(p.id));  // as loaded: both still there
  p = *produtos.getById(p.id);
  ASSERT_EQ(p.embalagens.size(), 2);
  p.embalagens.removeIf([&](const ProdutoEmbalagemModel& e) { return e.id == tirada; });
  produtos.update(p);
  EXPECT_EQ(guarda_->semEntrada(), QStringList());
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'produto_embalagens' AND entity_id = ? "
                               "AND status = 'PENDING'",
                               {tirada})
                .value_or(0),
            1);
  EXPECT_EQ(db_->firstIntValue("SELECT ativo FROM produto_embalagens WHERE id = ?", {tirada}).value_or(-1), 0);

  // two packagings registered without an id (as a goods receipt registers them) stay two
  const ProdutoEmbalagemRepository embalagens(db_);
  for (const char* codigo : {"27891000100101", "27891000100102"}) {
    ProdutoEmbalagemModel e;
    e.produtoId = p.id;
    e.codigoBarras = QString::fromLatin1(codigo);
    e.fatorConversao = 6;
    embalagens.insert(e, *fila_);
  }
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(DISTINCT id) FROM produto_embalagens WHERE produto_id = ? AND "
                               "codigo_barras LIKE '2789%' AND id <> ''",
                               {p.id})
                .value_or(0),
            2);
  EXPECT_EQ(guarda_->semEntrada(), QStringList());
}

// Rows a writer leaves unqueued on purpose, told from the same table's rows that must travel.
TEST_F(GuardaOutboxTest, TheExemptRowsAreOnlyThoseTheirConditionNames) {
  struct Caso {
    const char* nome;
    const char* sql;
    QString esperado;  // the report's line, empty for none
  };
  db_->execute(
      "INSERT INTO produtos (id, codigo_interno, descricao, preco_venda_centavos, criado_em, atualizado_em) VALUES "
      "('p', "
      "'p', 'P', "
      "10, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')");
  const QList<Caso> casos = {
      {"rascunho",
       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status) "
       "VALUES ('v-r', 'r1', '2026-01-01T10:00:00Z', 0, 0, 'EM_ABERTO')",
       ""},
      {"linha-do-rascunho",
       "INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
       "quantidade, preco_unitario_centavos, total_centavos) VALUES ('vi-r', 'v-r', 'p', 'p', "
       "'P', 1, 10, 10)",
       ""},
      {"rascunho-descartado",
       "UPDATE vendas SET status = 'CANCELADA', deletado_em = '2026-01-01T11:00:00Z' WHERE id "
       "= 'v-r' AND status <> 'CANCELADA'",
       ""},
      {"venda-finalizada",
       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status) "
       "VALUES ('v-f', 'f1', '2026-01-01T10:00:00Z', 0, 0, 'FINALIZADA')",
       "vendas v-f (INSERT)"},
      {"documento-pendente",
       "INSERT INTO fiscal_documento (id, empresa_id, chave_acesso, data_emissao, status_fiscal, criado_em, "
       "atualizado_em) VALUES ('fd-1', 'empresa-principal', 'chave-fd-1', '2026-01-01T10:00:00Z', "
       "'PENDENTE_TRANSMISSAO', '2026-01-01T10:00:00Z', '2026-01-01T10:00:00Z')",
       ""},
      {"documento-autorizado-sem-entrada",
       "UPDATE fiscal_documento SET status_fiscal = 'AUTORIZADO' WHERE id = 'fd-1' AND "
       "status_fiscal = 'PENDENTE_TRANSMISSAO'",
       "fiscal_documento fd-1 (UPDATE)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    guarda_.reset();
    guarda_ = std::make_unique<GuardaOutbox>(db_);
    db_->execute(QString::fromLatin1(c.sql));
    const QStringList esperado = c.esperado.isEmpty() ? QStringList() : QStringList{c.esperado};
    EXPECT_EQ(guarda_->semEntrada(), esperado);
  }
  // the cash book's one-time fill: rows into an empty book, not a manual entry into a used one
  guarda_.reset();
  guarda_ = std::make_unique<GuardaOutbox>(db_);
  ASSERT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM livro_caixa").value_or(-1), 0);
  db_->transaction([&](DatabaseTransaction& tx) {
    for (const char* id : {"lc-h1", "lc-h2"})
      tx.execute(QStringLiteral("INSERT INTO livro_caixa (id, data_movimento, tipo, descricao, valor_centavos, origem, "
                                "criado_em) VALUES ('%1', '2026-01-01T10:00:00Z', 'ENTRADA', 'h', 10, 'VENDA_PDV', "
                                "'2026-01-01T10:00:00Z')")
                     .arg(QString::fromLatin1(id)));
  });
  EXPECT_EQ(guarda_->semEntrada(), QStringList());
  db_->execute(
      "INSERT INTO livro_caixa (id, data_movimento, tipo, descricao, valor_centavos, origem, criado_em) VALUES "
      "('lc-m', '2026-01-02T10:00:00Z', 'ENTRADA', 'manual', 10, 'MANUAL', '2026-01-02T10:00:00Z')");
  EXPECT_EQ(guarda_->semEntrada(), QStringList{QStringLiteral("livro_caixa lc-m (INSERT)")});
}

// A test's own small schema: no outbox table (its port keeps the entries in memory) and a
// customers table without the default-customer flag the exemption reads.
TEST_F(GuardaOutboxTest, OnATestsOwnSmallTablesTheEntriesAreThoseItsPortReports) {
  const std::shared_ptr<SqliteDatabase> pequeno = SqliteDatabase::open(dir_.filePath("pequeno.db"));
  pequeno->execute("CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT NOT NULL)");
  GuardaOutbox guarda(pequeno);
  ASSERT_TRUE(guarda.tabelas().contains(QStringLiteral("clientes")));
  pequeno->transaction([&](DatabaseTransaction& tx) {
    tx.insert("clientes", {{"id", "c-com"}, {"nome", "Com entrada"}});
    GuardaOutbox::anotarEntrada(QStringLiteral("c-com"));
  });
  pequeno->insert("clientes", {{"id", "c-sem"}, {"nome", "Sem entrada"}});
  // an entry reported in another transaction is not this write's
  GuardaOutbox::anotarEntrada(QStringLiteral("c-sem"));
  pequeno->execute("UPDATE clientes SET nome = 'Editado' WHERE id = 'c-com'");
  EXPECT_EQ(guarda.semEntrada(),
            (QStringList{QStringLiteral("clientes c-com (UPDATE)"), QStringLiteral("clientes c-sem (INSERT)")}));
}

}  // namespace
