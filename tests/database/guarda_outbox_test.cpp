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
#include "repositories/seguradora_repository.h"
#include "repositories/transportadora_repository.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

namespace {

class GuardaOutboxTest : public ::testing::Test {
 protected:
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

}  // namespace
