// Every edit of a row that travels both ways raises its version in the transaction that queues
// it, whatever writer made it: the outbox step they all pass does it. Walked over the registry,
// so a two-way table added later is held to it too.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_payload_codec.h"
#include "core/security/protecao_segredos.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Gives each test its own database copy and preferences folder under dir_. The service and the
// helper methods share the one connection in db_, so a test reads back through it what the outbox
// step wrote.
class SyncVersaoEdicaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // setPath only affects QSettings objects created afterwards, so it has to come before the
    // database and the service exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-versoes");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    sync_ = std::make_unique<SyncService>(db_);
  }
  void TearDown() override {
    // The service was built on this connection, so it is destroyed before the database closes.
    sync_.reset();
    DatabaseHelper::instance().close();
  }

  // A row of `tabela` at version 3, made from its declared columns (constraints of other tables
  // are not what this test is about).
  bool criarLinha(const QString& tabela, const QString& id) {
    {
      const auto preparo = preparoDoTeste();
      db_->execute("PRAGMA foreign_keys = OFF");
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute("PRAGMA ignore_check_constraints = ON");
    }
    QStringList cols, marcas;
    QVariantList args;
    // Reading the schema keeps this working as tables change. Only id, version and NOT NULL
    // columns without a default get a value; the rest fall to their default or to NULL.
    for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
      const QString nome = c.value("name").toString();
      const QString tipo = c.value("type").toString().toUpper();
      // A required INTEGER column gets 0, while a required text column such as nome gets "nome-"
      // plus the row's id, which keeps unique text columns apart between rows.
      QVariant v;
      if (nome == "id")
        v = id;
      else if (nome == "version")
        v = 3;
      else if (c.value("notnull").toInt() == 1 && c.value("dflt_value").isNull())
        v = tipo.contains("INT") || tipo.contains("REAL") || tipo.contains("NUM") ? QVariant(0)
                                                                                  : QVariant(nome + "-" + id);
      else
        continue;
      cols << nome;
      marcas << "?";
      args << v;
    }
    try {
      {
        const auto preparo = preparoDoTeste();
        db_->rawInsert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), marcas.join(',')),
                       args);
      }
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  // A missing row reads as -1, which matches none of the expected versions.
  qint64 versaoNaTabela(const QString& tabela, const QString& id) {
    return db_->firstIntValue(QStringLiteral("SELECT version FROM %1 WHERE id = ?").arg(tabela), {id}).value_or(-1);
  }
  // The lookup uses the entity id alone, so ids must differ between tables as well as within one.
  DbRow entrada(const QString& id) {
    const DbRows r = db_->rawQuery(
        "SELECT base_version, payload FROM sync_outbox WHERE entity_id = ? ORDER BY created_at DESC LIMIT 1", {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // A payload that is not JSON or has no version yields 0, so it fails the comparisons with 4 and
  // 5 instead of passing unnoticed.
  static qint64 versaoEnviada(const DbRow& e) {
    return QJsonDocument::fromJson(SyncPayloadCodec::textoOuVazio(e.value("payload")).toUtf8())
        .object()
        .value("version")
        .toVariant()
        .toLongLong();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
};

// Edits each row twice: first the step must take it from 3 to 4, then a writer that has already
// gone from 4 to 5 must be left at 5. Table, payload and base are compared each time, because a
// raise that reached only one of them would still be wrong.
TEST_F(SyncVersaoEdicaoTest, EveryTwoWayTablesEditGoesOutOneVersionAboveTheOneItWasMadeAgainst) {
  SyncOutboxPort fila(*sync_);
  QStringList vistas;
  QStringList semLinha;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (d.direction != SyncDirection::bidirecional) continue;
    const QString tabela = d.localTable;
    // Both the registry key and the table name are asked, since the two may differ.
    if (!db_->hasTable(tabela) || SyncOutboxRepository::isAppendOnly(d.key) ||
        SyncOutboxRepository::isAppendOnly(tabela))
      continue;
    bool temVersao = false;
    for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
      temVersao = temVersao || c.value("name").toString() == "version";
    if (!temVersao) continue;
    SCOPED_TRACE(tabela.toStdString());
    // The key in the id keeps entrada from picking up another table's entry.
    const QString id = "versao-" + d.key;
    if (!criarLinha(tabela, id)) {
      // Collected instead of failing here, so the expectation after the loop names all such tables
      // at once.
      semLinha << tabela;
      continue;
    }
    vistas << tabela;
    // a writer that leaves the version alone: the row as it wrote it, its version as the base
    db_->transaction([&](DatabaseTransaction& tx) {
      // The row read here still says 3, so the 4 expected below in both table and payload can only
      // come from the outbox step.
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
      {
        const auto preparo = preparoDoTeste();
        fila.adicionarOutbox(tx, d.key, id, "UPDATE", r.first(), OutboxPort::versaoDaLinha(r.first()));
      }
    });
    EXPECT_EQ(versaoNaTabela(tabela, id), 4);
    EXPECT_EQ(versaoEnviada(entrada(id)), 4);
    EXPECT_EQ(entrada(id).value("base_version").toLongLong(), 3);
    // one that raised it itself: not raised twice
    db_->transaction([&](DatabaseTransaction& tx) {
      {
        const auto preparo = preparoDoTeste();
        tx.rawUpdate(QStringLiteral("UPDATE %1 SET version = 5 WHERE id = ?").arg(tabela), {id});
      }
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
      // The row is at 5 and the base given is 4: it is already above its base, so nothing is
      // added.
      fila.adicionarOutbox(tx, d.key, id, "UPDATE", r.first(), 4);
    });
    EXPECT_EQ(versaoNaTabela(tabela, id), 5);
    EXPECT_EQ(versaoEnviada(entrada(id)), 5);
    EXPECT_EQ(entrada(id).value("base_version").toLongLong(), 4);
  }
  // Without this check a table whose row could not be made would silently drop out of the walk.
  // The named tables that follow guard against a registry walk that visits too little.
  EXPECT_EQ(semLinha, QStringList());
  // the carriers, suppliers, money accounts and titles among them
  for (const char* t : {"transportadoras", "fornecedores", "locais_conta", "contas_pagar", "contas_receber"})
    EXPECT_TRUE(vistas.contains(QString::fromLatin1(t))) << t;
}

// Queues rows at version 3 with base 3, the same situation that becomes 4 in the test above, so
// only the operation or the append-only rule can explain an unchanged version.
TEST_F(SyncVersaoEdicaoTest, InsertsAndRowsThatTravelOneWayKeepTheirVersion) {
  SyncOutboxPort fila(*sync_);
  struct Caso {
    const char* entidade;
    const char* tabela;
    const char* operacao;
  };
  const QList<Caso> casos = {
      {"transportadoras", "transportadoras", "INSERT"},  // a new row starts at its version
      {"vendas", "vendas", "UPDATE"},                    // append-only
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString id = QString("um-sentido-") + c.tabela;
    ASSERT_TRUE(criarLinha(c.tabela, id));
    db_->transaction([&](DatabaseTransaction& tx) {
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(c.tabela), {id});
      fila.adicionarOutbox(tx, c.entidade, id, c.operacao, r.first(), 3);
    });
    EXPECT_EQ(versaoNaTabela(c.tabela, id), 3);
    EXPECT_EQ(entrada(id).value("base_version").toLongLong(), 3);
  }
}

}  // namespace
