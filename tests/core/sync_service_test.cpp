/*
 * Runs SyncService against a real SQLite file, and checks the payload codec and the JSON encoder
 * directly. The fixture gives a test its own database with the stored identity cleared; a test
 * writes settings, builds a service that loads them, and compares its answers with rows read back
 * from the same database. Device identity is also kept in QSettings, which the fixture clears
 * separately because it is not part of the database. The pending counter and the synchronisation
 * request are driven by the event loop, so tests must let it run before they check them.
 */
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_payload_codec.h"
#include "core/security/protecao_segredos.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Kept in lower case so that its toUpper() form differs from it: the tests can then tell the text
// stored in the settings from the id the service reports.
const QString kUuidA = QStringLiteral("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f");

// Several services may be built on the one database within a test. A second service stands for a
// restart of the program, because it knows only what the database and the preferences kept.
class SyncServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // The path has to be set before the first QSettings object is made, as the removal on the next
    // line already opens one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    // A device id left in the preferences would win over whatever a test writes to the database,
    // so it is removed before the service can read it.
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase("frase-de-teste-desta-instalacao");
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    cfg_ = std::make_unique<ConfiguracaoRepository>(db_);
    // Identity rows that come with the created database are dropped, so a test starts as a
    // terminal without company or device. A tenant left here would be used ahead of the CNPJ the
    // tests set.
    for (const char* k :
         {"saas_tenant_id", "cnpj_cpf", "saas_device_id", "local_terminal_device_id", "saas_store_id"}) {
      // The guard is a named local, so it lives until the end of the enclosing block and covers
      // the write beside it. Tests keep these blocks small so that the service calls after them
      // run without it.
      const auto preparo = preparoDoTeste();
      db_->remove("configuracoes", "chave = ?", {QString::fromLatin1(k)});
    }
  }
  // The cleared column cache is reached through a static call, so it outlives this database. It is
  // reset because the next test opens another file.
  void TearDown() override {
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  // Settings must be written before this call when a test wants them seen at load time. The caller
  // owns the service, which shares the fixture's connection.
  std::unique_ptr<SyncService> carregado() {
    auto s = std::make_unique<SyncService>(db_);
    s->carregarContextoLocal();
    return s;
  }
  QString setting(const char* k) { return cfg_->get(QString::fromLatin1(k)); }
  // Counts rows instead of reading the value, so that an absent key is told apart from a key
  // stored with empty text.
  bool hasSetting(const char* k) {
    return db_->firstIntValue("SELECT COUNT(*) FROM configuracoes WHERE chave = ?", {QString::fromLatin1(k)}) > 0;
  }
  // Writes the queue row directly, so the service's pending counter does not hear of it. The row's
  // id doubles as entity_id: a later change to "clientes" with that same id finds this entry as
  // the one still waiting.
  void pendente(const QString& id, const QString& status = QStringLiteral("PENDING")) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert("sync_outbox", {{"id", id},
                                  {"tenant_id", "TENANT-12345678000190"},
                                  {"entity", "clientes"},
                                  {"entity_id", id},
                                  {"operation", "UPDATE"},
                                  {"payload", "{}"},
                                  {"status", status},
                                  {"created_at", "2026-01-01T00:00:00.000Z"}});
    }
  }
  // A table name cannot be bound as an SQL parameter, so it is spliced into the text; pass only
  // literals. A query without a value gives -1, which cannot be mistaken for an empty table.
  qint64 linhas(const char* table) {
    return db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).value_or(-1);
  }

  // Declared first and so destroyed last: the directory is deleted after the repository and the
  // connection that use files in it are released.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<ConfiguracaoRepository> cfg_;
};

// ---- context ------------------------------------------------------------------------

TEST_F(SyncServiceTest, TenantComesFromTheSettingsThenTheCnpjThenTheDevice) {
  // The first row shows a placeholder being replaced: "tenant-padrao" with 12.345.678/0001-90
  // becomes TENANT-12345678000190 and is saved. The third has a placeholder but no CNPJ, so the
  // service runs under the device's tenant while the stored text stays exactly as it was, spaces
  // included.
  struct Caso {
    const char* salvo;  // nullptr: key absent
    const char* cnpj;
    const char* esperado;  // "*" : "tenant-" + this machine's device id
    // The setting expected after loading. A nullptr means the key must still be absent, since a
    // provisional tenant is used without being saved.
    const char* gravadoDepois;
  } casos[] = {
      {"tenant-padrao", "12.345.678/0001-90", "TENANT-12345678000190", "TENANT-12345678000190"},
      {"TENANT-99", "12.345.678/0001-90", "TENANT-99", "TENANT-99"},
      {" Empresa-Principal ", "", "*", " Empresa-Principal "},
      {nullptr, "", "*", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.salvo ? c.salvo : "(ausente)");
    {
      const auto preparo = preparoDoTeste();
      // The cases share one database, so the value left by the previous row must go. Otherwise the
      // last case, which needs the key absent, would find " Empresa-Principal " from the third.
      db_->remove("configuracoes", "chave = 'saas_tenant_id'");
    }
    {
      const auto preparo = preparoDoTeste();
      if (c.salvo) cfg_->set("saas_tenant_id", c.salvo);
    }
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("cnpj_cpf", c.cnpj);
    }
    auto s = carregado();
    // Worked out after loading because the first service is the one that makes the device id.
    // Later rounds find the same id in the preferences.
    const QString esperado = QString::fromLatin1(c.esperado) == "*" ? "tenant-" + s->deviceId() : c.esperado;
    EXPECT_EQ(s->tenantId(), esperado);
    EXPECT_EQ(hasSetting("saas_tenant_id"), c.gravadoDepois != nullptr);
    if (c.gravadoDepois) {
      EXPECT_EQ(setting("saas_tenant_id"), QString::fromLatin1(c.gravadoDepois));
    }
    // The searched text holds the literal tenant-padrao, so only the first row expects a match. "
    // Empresa-Principal " is a placeholder too, but this check does not cover how that one is
    // logged.
    const bool logouMarcador = s->logs().join('\n').contains("[CONTEXTO] saas_tenant_id \"tenant-padrao\"");
    EXPECT_EQ(logouMarcador, QString::fromLatin1(c.salvo ? c.salvo : "") == "tenant-padrao");
  }
}

// A new installation makes its device id before anything else, names its provisional tenant
// after it, and the next start comes back to the same tenant.
TEST_F(SyncServiceTest, DeviceIdIsMadeFirstAndAProvisionalTenantComesBack) {
  auto s = carregado();
  const QString device = s->deviceId();
  EXPECT_TRUE(DispositivoLocal::ehUuid(device));
  EXPECT_EQ(device, device.toLower());
  EXPECT_EQ(s->tenantId(), "tenant-" + device);
  EXPECT_EQ(setting("saas_device_id"), device);
  EXPECT_EQ(setting("local_terminal_device_id"), device);
  EXPECT_EQ(QSettings().value(DispositivoLocal::kChavePreferencia).toString(), device);
  // The provisional tenant is rebuilt from the device id at each start, not read from a setting.
  // Its stability therefore rests entirely on the device id coming back unchanged.
  auto depois = carregado();
  EXPECT_EQ(depois->deviceId(), device);
  EXPECT_EQ(depois->tenantId(), s->tenantId());
}

// The steps depend on their order: the first leaves kUuidA in the preferences, the second relies
// on finding it there, and the third removes it so that the database value is looked at again.
TEST_F(SyncServiceTest, DeviceIdBelongsToThisMachine) {
  // an installation from before keeps the id the server knows, in lower case, text untouched
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_device_id", kUuidA.toUpper());
  }
  auto s = carregado();
  EXPECT_EQ(s->deviceId(), kUuidA);
  EXPECT_EQ(setting("saas_device_id"), kUuidA.toUpper());
  EXPECT_EQ(QSettings().value(DispositivoLocal::kChavePreferencia).toString(), kUuidA);

  // the machine's own id wins over what the file says, and the file follows it
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_device_id", "DEVICE-001");
  }
  s = carregado();
  EXPECT_EQ(s->deviceId(), kUuidA);
  EXPECT_EQ(setting("saas_device_id"), kUuidA);
  EXPECT_EQ(setting("local_terminal_device_id"), kUuidA);

  // a stored id that is not a UUID is replaced on a machine without one
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_device_id", "DEVICE-001");
  }
  s = carregado();
  // local_terminal_device_id still holds kUuidA from the previous step, so a different id here
  // also shows that this setting is not taken as a source when the preferences are empty.
  EXPECT_NE(s->deviceId(), kUuidA);
  EXPECT_TRUE(DispositivoLocal::ehUuid(s->deviceId()));
  EXPECT_EQ(setting("saas_device_id"), s->deviceId());
}

TEST_F(SyncServiceTest, RequestHeadersCarryTheClearTokenThatNoLogLineShows) {
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_terminal_token", "tok-terminal-secreto");
  }
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_token", "tok-legado-secreto");
  }
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("cnpj_cpf", "12.345.678/0001-90");
  }
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_store_id", "LOJA-2");
  }
  // Raw SQL shows the text as it lies in the table, not what the repository hands back on a read.
  const QString bruto = db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = 'saas_terminal_token'")
                            .first()
                            .value("valor")
                            .toString();
  ASSERT_FALSE(bruto.contains("tok-terminal-secreto"));  // kept encrypted at rest

  auto s = carregado();
  s->definirContextoEmpresa("12.345.678/0001-90");
  // Plants the token in a log entry on purpose. The loops below then check that it was masked, and
  // not merely that nobody happened to log it; the prefix "tok-" covers both tokens.
  s->registrarLog("INFO", "Autenticação", "Bearer tok-terminal-secreto");
  const auto h = s->buildHeaders();
  QStringList nomes;
  for (const auto& [k, v] : h) nomes << k;
  // The order is part of the check, because the assertions below pick headers by position: 2 is
  // the device name, 5 the authorization, 6 the tenant and 7 the store.
  EXPECT_EQ(nomes, QStringList({"Content-Type", "X-Device-ID", "X-Device-Name", "X-Platform", "X-App-Version",
                                "Authorization", "X-Tenant-ID", "X-Store-ID"}));
  EXPECT_EQ(h[5].second, "Bearer tok-terminal-secreto");
  EXPECT_EQ(h[2].second, "PDV-" + s->deviceId());
  EXPECT_EQ(h[6].second, "TENANT-12345678000190");
  EXPECT_EQ(h[7].second, "LOJA-2");
  for (const QString& linha : s->logs()) EXPECT_FALSE(linha.contains("tok-")) << linha.toStdString();
  for (const SyncLogItem& i : s->itensLog()) EXPECT_FALSE(i.detalhes.contains("tok-")) << i.detalhes.toStdString();

  // the older token only when the terminal has none; neither: no header at all
  {
    const auto preparo = preparoDoTeste();
    db_->remove("configuracoes", "chave = 'saas_terminal_token'");
  }
  // A new service is loaded after each token is removed, so these checks cover what is read at
  // load time and not whether a running service notices the change.
  s = carregado();
  EXPECT_EQ(s->buildHeaders()[5],
            std::make_pair(QStringLiteral("Authorization"), QStringLiteral("Bearer tok-legado-secreto")));
  {
    const auto preparo = preparoDoTeste();
    db_->remove("configuracoes", "chave = 'saas_token'");
  }
  s = carregado();
  for (const auto& [k, v] : s->buildHeaders()) EXPECT_NE(k, "Authorization");
}

// ---- company switch -------------------------------------------------------------------

TEST_F(SyncServiceTest, TenantChangeNeverDropsUnsentChangesWithoutPermission) {
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("cnpj_cpf", "12.345.678/0001-90");
  }
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("last_server_cursor", "812");
  }
  auto s = carregado();
  // Two unsent rows and one acknowledged row: the refusal must speak of 2 changes, not 3, so the
  // message has to count by status.
  pendente("p1");
  pendente("p2");
  pendente("s1", "SYNCED");

  // A try block is used instead of EXPECT_THROW because the message is inspected as well.
  // ADD_FAILURE covers the path where the switch is accepted.
  try {
    s->definirContextoEmpresa("99.888.777/0001-66");
    ADD_FAILURE() << "troca aceita com alterações pendentes";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("2 alterações")) << e.mensagem().toStdString();
  }
  // A refused switch must leave no trace, so the check for unsent changes has to come before any
  // change to the queue, the tenant or the cursor.
  EXPECT_EQ(linhas("sync_outbox"), 3);
  EXPECT_EQ(s->tenantId(), "TENANT-12345678000190");
  EXPECT_EQ(setting("last_server_cursor"), "812");

  // the same company keeps its queue
  s->definirContextoEmpresa("12345678000190");
  // 12345678000190 and 12.345.678/0001-90 format to the same tenant, so this is not a switch. Even
  // the acknowledged row s1 stays, which keeps the count at 3.
  EXPECT_EQ(linhas("sync_outbox"), 3);
  EXPECT_EQ(setting("last_server_cursor"), "812");
  EXPECT_EQ(setting("saas_tenant_id"), "TENANT-12345678000190");

  // a dead letter alone still holds the switch
  {
    const auto preparo = preparoDoTeste();
    // With p1 and p2 marked as acknowledged, nothing in the outbox can hold the switch any more,
    // so the refusal below can come only from the dead letter.
    db_->rawUpdate("UPDATE sync_outbox SET status = 'SYNCED'");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("sync_dead_letter", {{"id", "d1"},
                                     {"event_id", "d1"},
                                     {"entity", "clientes"},
                                     {"entity_id", "c1"},
                                     {"operation", "UPDATE"},
                                     {"payload", "{}"},
                                     {"attempts", 10},
                                     {"failed_at", "2026-01-01T00:00:00Z"},
                                     {"error_reason", "HTTP 500"}});
  }
  EXPECT_THROW(s->definirContextoEmpresa("99.888.777/0001-66"), AppException);

  // Permission empties both tables and puts the cursor back to 0, as 812 was a position reached
  // under the previous tenant. The device id stays, because it belongs to the machine and not to
  // the company.
  s->definirContextoEmpresa("99.888.777/0001-66", DescarteNaoEnviados::permitir);
  EXPECT_EQ(s->tenantId(), "TENANT-99888777000166");
  EXPECT_EQ(linhas("sync_outbox"), 0);
  EXPECT_EQ(linhas("sync_dead_letter"), 0);
  EXPECT_EQ(setting("last_server_cursor"), "0");
  EXPECT_EQ(setting("saas_tenant_id"), "TENANT-99888777000166");
  EXPECT_EQ(setting("saas_device_id"), s->deviceId());
}

// None of these switches passes DescarteNaoEnviados. The last two really do drop unsent rows: an
// empty CNPJ loads as "tenant-" plus the device id, and 00.000.000/0000-00 loads as
// TENANT-00000000000000, and both count as provisional.
TEST_F(SyncServiceTest, AcknowledgedRowsOrAProvisionalTenantLetTheSwitchClearTheQueue) {
  struct Caso {
    const char* cnpj;
    const char* status;
  } casos[] = {{"12.345.678/0001-90", "SYNCED"},  // only acknowledged rows
               {"", "PENDING"},                   // the "tenant-" id of a terminal without company
               {"00.000.000/0000-00", "ERROR"}};  // the demonstration company
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cnpj);
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("cnpj_cpf", c.cnpj);
    }
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("last_server_cursor", "55");
    }
    auto s = carregado();
    pendente("x1", c.status);
    s->definirContextoEmpresa("99888777000166");
    EXPECT_EQ(linhas("sync_outbox"), 0);
    EXPECT_EQ(setting("last_server_cursor"), "0");
    // a blank document changes nothing
    pendente("x2");
    // The row x2 is unsent and the tenant is now a real one, so an attempted switch would throw.
    // That this call returns quietly shows that a blank document is ignored before the queue is
    // even considered.
    s->definirContextoEmpresa("   ");
    EXPECT_EQ(s->tenantId(), "TENANT-99888777000166");
    EXPECT_EQ(linhas("sync_outbox"), 1);
    {
      const auto preparo = preparoDoTeste();
      db_->remove("sync_outbox");
    }
    {
      const auto preparo = preparoDoTeste();
      // Without this the next case would load TENANT-99888777000166 from the settings, ahead of
      // its own CNPJ, and would no longer test a switch from the tenant it describes.
      db_->remove("configuracoes", "chave = 'saas_tenant_id'");
    }
  }
}

// ---- outbox -------------------------------------------------------------------------

TEST_F(SyncServiceTest, OutboxEntriesRideTheWritersTransaction) {
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("cnpj_cpf", "12.345.678/0001-90");
  }
  auto s = carregado();
  // The exception is thrown after the entry is queued. The row must disappear with the writer's
  // rollback, and the exception must still reach the caller.
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    s->adicionarOutbox(tx, "clientes", "c1", "INSERT", {{"nome", "Ana"}});
    throw AppException("falha depois da fila");
  }),
               AppException);
  EXPECT_EQ(linhas("sync_outbox"), 0);

  db_->transaction([&](DatabaseTransaction& tx) {
    s->adicionarOutbox(tx, "clientes", "c1", "INSERT", {{"nome", "Ana"}});
  });
  // This update meets an insert still waiting in the queue. The entry stays an INSERT, since the
  // server has never seen the row, but takes the newer name and base version 3 from this call.
  db_->transaction([&](DatabaseTransaction& tx) {
    s->adicionarOutbox(tx, "clientes", "c1", "UPDATE", {{"nome", "Ana Maria"}, {"criado_em", "2026-01-02T10:00:00Z"}},
                       3);
  });
  // Two inserts for the same sale remain two rows, unlike the customer's pair, which became one.
  // That makes the total below 1 + 2 = 3.
  for (int i = 0; i < 2; ++i) {
    db_->transaction([&](DatabaseTransaction& tx) {
      s->adicionarOutbox(tx, "vendas", "v1", "INSERT", {{"numero", i}});
    });
  }
  const DbRows rows = db_->rawQuery("SELECT * FROM sync_outbox WHERE entity = 'clientes'");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("operation").toString(), "INSERT");  // merged into an insert never sent
  EXPECT_EQ(rows[0].value("base_version").toInt(), 3);
  EXPECT_EQ(rows[0].value("tenant_id").toString(), "TENANT-12345678000190");
  EXPECT_EQ(rows[0].value("device_id").toString(), s->deviceId());
  // stored normalised: the server's names beside the local ones
  EXPECT_EQ(SyncPayloadCodec::texto(rows[0].value("payload")),
            R"({"created_at":"2026-01-02T10:00:00Z","criado_em":"2026-01-02T10:00:00Z","name":"Ana Maria",)"
            R"("nome":"Ana Maria","updated_at":"2026-01-02T10:00:00Z"})");
  EXPECT_EQ(linhas("sync_outbox"), 3);

  // the counter follows once the writer's work is done
  EXPECT_EQ(s->pendentes(), 0);
  // The counter catches up from the event loop, which this macro keeps running for up to two
  // seconds. The entry that was rolled back at the start is not among the 3.
  QTRY_COMPARE_WITH_TIMEOUT(s->pendentes(), 3, 2000);

  // a payload that cannot be encoded fails the writer's transaction
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    {
      const auto preparo = preparoDoTeste();
      // Written before the entry that fails, in the same transaction. If the encoding error were
      // swallowed, this customer would be saved with no queue entry and the server would never
      // learn of it.
      tx.insert("clientes", {{"id", "c9"}, {"nome", "Zé"}, {"criado_em", "2026-01-01T00:00:00Z"}});
    }
    // JSON has no form for NaN, so the encoder must refuse the value with an exception.
    s->adicionarOutbox(tx, "clientes", "c9", "INSERT", {{"limite", qQNaN()}});
  }),
               AppException);
  EXPECT_TRUE(db_->rawQuery("SELECT id FROM clientes WHERE id = 'c9'").isEmpty());
}

TEST_F(SyncServiceTest, DeletionEntryCarriesItsMarksAndTheCallersExtras) {
  auto s = carregado();
  db_->transaction([&](DatabaseTransaction& tx) {
    // The base version comes before the entity here, while adicionarOutbox takes it last. The
    // caller's "ativo" of 1 must lose to the deletion's own 0, whereas "deletado_por", which the
    // deletion does not set itself, passes through.
    s->adicionarExclusaoOutbox(tx, 4, "produtos", "p1", {{"ativo", 1}, {"deletado_por", "u1"}});
  });
  const DbRow row = db_->rawQuery("SELECT * FROM sync_outbox").first();
  EXPECT_EQ(row.value("operation").toString(), "DELETE");
  EXPECT_EQ(row.value("base_version").toInt(), 4);
  const QString p = SyncPayloadCodec::texto(row.value("payload"));
  for (const char* part : {R"("ativo":0)", R"("active":0)", R"("deletado_por":"u1")", R"("sync_id":"p1")"})
    EXPECT_TRUE(p.contains(QString::fromLatin1(part))) << p.toStdString();
}

// The calls are 30 ms apart, about 300 ms in all, and qWait runs the event loop, so a delay that
// was too short would fire during the loop and fail the zero check.
TEST_F(SyncServiceTest, ABurstOfChangesAsksForOneSynchronisation) {
  auto s = carregado();
  QSignalSpy spy(s.get(), &SyncService::sincronizacaoSolicitada);
  for (int i = 0; i < 10; ++i) {
    s->notificarAlteracaoLocal();
    QTest::qWait(30);
  }
  EXPECT_EQ(spy.count(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
  // Waits on after the first signal, since a second one left over from the burst would otherwise
  // arrive after the test had already passed.
  QTest::qWait(700);
  EXPECT_EQ(spy.count(), 1);
}

// Reads of the queue the service ran on the file while the trace was on, apart from the
// look-up of an entry still waiting for the same row.
QStringList contagensVistas;
// SQLite calls this when a traced statement starts; for SQLITE_TRACE_STMT the last argument is the
// SQL text with its placeholders unexpanded, which is why the filter can look for "entity_id = ?".
// The results go to a global list because no context pointer is passed.
int guardarContagem(unsigned, void*, void*, void* x) {
  const QString sql = QString::fromUtf8(static_cast<const char*>(x));
  if (sql.startsWith(QStringLiteral("SELECT")) && sql.contains(QStringLiteral("FROM sync_outbox")) &&
      !sql.contains(QStringLiteral("entity_id = ?")))
    contagensVistas << sql;
  return 0;
}

// A sale queues several entries at once: the counter follows them with one look-up by their
// ids through the key (never the status index, which a planner without statistics would walk
// over the whole queue), never a count over the whole queue per entry, and an entry whose
// writer rolled back is not counted.
TEST_F(SyncServiceTest, ThePendingCountFollowsABurstWithOneLookUpByIds) {
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("cnpj_cpf", "12.345.678/0001-90");
  }
  auto s = carregado();
  pendente("antiga-1");
  pendente("antiga-2", QStringLiteral("ERROR"));
  pendente("antiga-3", QStringLiteral("SYNCED"));
  // The three rows were inserted without the service, so a full count is asked for. PENDING and
  // ERROR count as waiting and SYNCED does not, which gives 2.
  s->atualizarContadorPendentes();
  EXPECT_EQ(s->pendentes(), 2);

  // Cleared and traced only after the full count above, so that count is not mistaken for one made
  // by the burst.
  contagensVistas.clear();
  sqlite3_trace_v2(db_->handle(), SQLITE_TRACE_STMT, guardarContagem, nullptr);
  db_->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 5; ++i)
      s->adicionarOutbox(tx, "movimentacoes_estoque", QStringLiteral("m%1").arg(i), "INSERT", {{"quantidade", -1}});
    s->adicionarOutbox(tx, "vendas", "v1", "INSERT", {{"numero", 1}});
  });
  EXPECT_THROW(db_->transaction([&](DatabaseTransaction& tx) {
    s->adicionarOutbox(tx, "vendas", "v2", "INSERT", {{"numero", 2}});
    throw AppException("falha depois da fila");
  }),
               AppException);
  // a change to a row still waiting takes its entry: nothing new to count
  db_->transaction([&](DatabaseTransaction& tx) {
    s->adicionarOutbox(tx, "clientes", "antiga-1", "UPDATE", {{"nome", "Ana"}});
  });
  // From 2 waiting rows, the first transaction adds 5 stock movements and 1 sale; v2 is rolled
  // back, and the change to antiga-1 joins the entry already there. So 2 + 6 = 8.
  QTRY_COMPARE_WITH_TIMEOUT(s->pendentes(), 8, 2000);
  // Runs what is still queued while the trace is on, so that a second, late look-up would also be
  // recorded.
  QCoreApplication::processEvents();
  sqlite3_trace_v2(db_->handle(), 0, nullptr, nullptr);
  // Fatal on purpose: the lines below read element 0 of the list.
  ASSERT_EQ(contagensVistas.size(), 1) << contagensVistas.join(" | ").toStdString();
  EXPECT_TRUE(contagensVistas[0].contains(QStringLiteral("id IN"))) << contagensVistas[0].toStdString();
  QStringList plano;
  sqlite3_stmt* st = nullptr;
  // The plan is chosen when the statement is prepared, so the recorded SQL can be explained
  // without binding values to its placeholders. The temporary text lives until the call returns,
  // and SQLite does not need it afterwards.
  ASSERT_EQ(sqlite3_prepare_v2(db_->handle(), ("EXPLAIN QUERY PLAN " + contagensVistas[0]).toUtf8().constData(), -1,
                               &st, nullptr),
            SQLITE_OK);
  // Column 3 of EXPLAIN QUERY PLAN holds the readable detail, which names the index used.
  while (sqlite3_step(st) == SQLITE_ROW)
    plano << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
  EXPECT_FALSE(plano.join(" ").contains(QStringLiteral("idx_outbox_status"))) << plano.join(" | ").toStdString();
  EXPECT_EQ(s->pendentes(), 8);

  // a full count later agrees, and entries noted before it are not added twice
  db_->transaction([&](DatabaseTransaction& tx) { s->adicionarOutbox(tx, "vendas", "v3", "INSERT", {}); });
  // The entry for v3 is noted but the event loop has not run yet. The full count already includes
  // it, 8 + 1 = 9, so the pending note must not raise the counter to 10 when events are processed
  // next.
  s->atualizarContadorPendentes();
  EXPECT_EQ(s->pendentes(), 9);
  QCoreApplication::processEvents();
  EXPECT_EQ(s->pendentes(), 9);
}

// ---- normalisation --------------------------------------------------------------------

TEST(SyncPayloadNormalisation, AddsTheServersKeysWithoutRemovingAny) {
  // Only the date part is compared, because the exact moment the service reads from the clock is
  // not known to the test.
  const QString agoraPrefix = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd");
  auto n = [](const char* t, const QVariantMap& m) { return SyncService::normalizarPayloadParaEnvio(t, m); };

  QVariantMap r = n("clientes", {{"nome", "Ana"}});
  EXPECT_EQ(r.value("name").toString(), "Ana");
  // A server key that is already present keeps its value; the local one is copied only where the
  // server's name is missing.
  r = n("clientes", {{"nome", "Ana"}, {"name", "Outra"}});
  EXPECT_EQ(r.value("name").toString(), "Outra");
  EXPECT_EQ(r.value("nome").toString(), "Ana");

  // The text "null" counts as no date, so the current time is used. Both dates must be equal,
  // which requires a single clock reading, as two could differ by a millisecond.
  r = n("clientes", {{"criado_em", "null"}});
  EXPECT_TRUE(r.value("created_at").toString().startsWith(agoraPrefix));
  EXPECT_EQ(r.value("updated_at"), r.value("created_at"));
  r = n("clientes", {{"criado_em", "2025-05-01T08:00:00Z"}});
  EXPECT_EQ(r.value("updated_at").toString(), "2025-05-01T08:00:00Z");

  // A deletion date forces both activity flags to 0, even against an explicit "ativo" of 1.
  r = n("clientes", {{"deletado_em", "2025-05-02T08:00:00Z"}, {"ativo", 1}});
  EXPECT_EQ(r.value("deleted_at").toString(), "2025-05-02T08:00:00Z");
  EXPECT_EQ(r.value("ativo").toInt(), 0);
  EXPECT_EQ(r.value("active").toInt(), 0);

  // A blank access key counts as missing. It is filled from the id when there is one, otherwise
  // with a fixed text, and for "notas" from chave_nfe.
  EXPECT_EQ(n("pre_entradas", {{"chave_acesso", " "}, {"id", "pe-1"}}).value("chave_acesso").toString(), "pe-1");
  EXPECT_EQ(n("pre_entrada", {{"chave_acesso", ""}}).value("chave_acesso").toString(), "CHAVE-PENDENTE");
  EXPECT_EQ(n("notas", {{"chave_nfe", "3525"}, {"chave_acesso", ""}}).value("chave_acesso").toString(), "3525");

  // The difference is counted minus previous stock, 7 - 10 = -3. Missing amounts become 0, and
  // here the copying goes the other way, from product_id to the local produto_id.
  r = n("ajuste_estoque_itens", {{"estoque_apurado", 7}, {"estoque_anterior", 10}, {"product_id", "p1"}});
  EXPECT_DOUBLE_EQ(r.value("diferenca").toDouble(), -3.0);
  EXPECT_EQ(r.value("custo_unitario_centavos").toInt(), 0);
  EXPECT_EQ(r.value("total_divergencia_centavos").toInt(), 0);
  EXPECT_EQ(r.value("produto_id").toString(), "p1");
  // Text that is not a number must stop the change; taken as 0 it would send a wrong stock
  // difference.
  EXPECT_THROW(n("ajuste_estoque_itens", {{"estoque_apurado", "sete"}}), AppException);

  // Without a name, the account's code fills both the local and the server key.
  r = n("plano_contas", {{"codigo", "1.01"}});
  EXPECT_EQ(r.value("name").toString(), "1.01");
  EXPECT_EQ(r.value("nome").toString(), "1.01");
  EXPECT_EQ(n("account_locations", {}).value("name").toString(), "Local de Conta");

  // The blank "type" is treated as missing, so a fixed step name is used instead of sending an
  // empty one.
  r = n("sale_cancellation_steps", {{"type", " "}, {"sale_cancellation_id", "sc1"}, {"payload_json", "{}"}});
  EXPECT_EQ(r.value("step_name").toString(), "PASSO_CANCELAMENTO");
  EXPECT_EQ(r.value("cancellation_id").toString(), "sc1");
  EXPECT_EQ(r.value("details").toString(), "{}");
  EXPECT_TRUE(r.value("executed_at").toString().startsWith(agoraPrefix));

  // With no quantity in the payload, the converted stock quantity falls back to 1.
  r = n("pre_entrada_itens", {{"produto_id", "p9"}});
  EXPECT_EQ(r.value("descricao_produto_fornecedor").toString(), "Produto NF-e");
  EXPECT_EQ(r.value("produto_local_id").toString(), "p9");
  EXPECT_DOUBLE_EQ(r.value("quantidade_estoque_convertida").toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(n("devolucao_itens", {{"quantidade_devolver", 2.5}}).value("quantidade").toDouble(), 2.5);
  r = n("cashier_payment_preferences", {{"tipo_forma", "PIX"}});
  EXPECT_EQ(r.value("cashier_id").toString(), "CAIXA_PADRAO");
  EXPECT_EQ(r.value("preferred_payment_method").toString(), "PIX");
  // table names are compared exactly
  EXPECT_FALSE(n("Plano_Contas", {}).contains("name"));
}

// ---- small rules and the log -----------------------------------------------------------

TEST(SyncServiceRules, TenantIdsAndByteSizes) {
  // Text shaped like a company document just loses its punctuation, and the letters in the second
  // example are raised to capitals. Other names keep their word breaks, with spaces and slashes
  // turned into underscores.
  EXPECT_EQ(SyncService::formatarTenantId("12.345.678/0001-90"), "TENANT-12345678000190");
  EXPECT_EQ(SyncService::formatarTenantId("12.abc.345/01de-35"), "TENANT-12ABC34501DE35");  // letters kept
  EXPECT_EQ(SyncService::formatarTenantId("Loja Centro"), "TENANT-LOJA_CENTRO");
  EXPECT_EQ(SyncService::formatarTenantId("Loja 1/2"), "TENANT-LOJA_1_2");
  EXPECT_EQ(SyncService::formatarTenantId("  "), "");
  // Placeholders are recognised regardless of case and surrounding spaces, and with either a
  // hyphen or an underscore between the words.
  for (const char* id : {" Empresa-Principal ", "TENANT-DEFAULT-001", "tenant-padrao", "empresa_principal"})
    EXPECT_TRUE(SyncService::tenantIdEhMarcadorLocal(id)) << id;
  EXPECT_FALSE(SyncService::tenantIdEhMarcadorLocal("TENANT-12345678000190"));
  for (const char* id : {"", "tenant-0b4f8c2e", "TENANT-00000000000000", "empresa-principal"})
    EXPECT_TRUE(SyncService::tenantProvisorio(id)) << id;
  // An id of unknown form such as "emp-outra" counts as a real company, so its unsent changes are
  // protected when the tenant is switched.
  for (const char* id : {"TENANT-12345678000190", "TENANT-LOJA_CENTRO", "emp-outra"})
    EXPECT_FALSE(SyncService::tenantProvisorio(id)) << id;

  // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in KB
  // and rounds to 1.024,0. Zero and negative sizes share "0 KB", though other values under 1024
  // are shown in bytes. Separators follow Brazilian use.
  const std::pair<qint64, const char*> bytes[] = {
      {-5, "0 KB"},        {0, "0 KB"},        {1023, "1023 B"}, {1024, "1,0 KB"}, {1048575, "1.024,0 KB"},
      {1048576, "1,0 MB"}, {5347737, "5,1 MB"}};
  for (const auto& [b, texto] : bytes) EXPECT_EQ(SyncService::formatarBytes(b), texto) << b;
}

TEST_F(SyncServiceTest, LogKeepsItsLimitsAndTheTypedEntriesSurviveARestart) {
  auto s = carregado();
  {
    const auto preparo = preparoDoTeste();
    // Loading may already have written log lines, so the counts below start from a cleared log.
    s->limparLogs();
  }
  // One line over the limit of 300: the oldest is dropped, so the list now begins at "linha 2".
  // Plain lines run from oldest to newest.
  for (int i = 1; i <= 301; ++i) s->log(QStringLiteral("linha %1").arg(i));
  EXPECT_EQ(s->logs().size(), 300);
  EXPECT_TRUE(s->logs().first().endsWith("linha 2"));

  // Typed entries run the other way, newest first. Memory keeps 250 of the 251, dropping "evento
  // 1", while the table keeps them all.
  for (int i = 1; i <= 251; ++i) s->registrarLog("INFO", QStringLiteral("evento %1").arg(i), "detalhe");
  EXPECT_EQ(s->itensLog().size(), 250);
  EXPECT_EQ(s->itensLog().first().descricao, "evento 251");
  EXPECT_EQ(s->itensLog().last().descricao, "evento 2");
  EXPECT_EQ(s->itensLog().first().modulo, std::optional<QString>("SISTEMA"));
  EXPECT_EQ(linhas("sync_audit_log"), 251);

  // Loads nothing but the persisted log, so its entries can only come from the table. Of the 251
  // stored rows it takes 150, fewer than the 250 a running service holds.
  auto outro = std::make_unique<SyncService>(db_);
  outro->carregarLogsPersistidos();
  ASSERT_EQ(outro->itensLog().size(), 150);
  EXPECT_EQ(outro->itensLog().first().tipo, "INFO");
  {
    // The grant must stay alive during the call, so it is a named local in its own block. Clearing
    // removes the stored rows as well as the lines in memory.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    outro->limparLogs();
  }
  EXPECT_EQ(linhas("sync_audit_log"), 0);
  EXPECT_TRUE(outro->logs().isEmpty());

  // A damaged row still gives a usable entry: the type falls back to INFO and the unreadable date
  // to a valid one. The module stays empty here, whereas registrarLog fills in "SISTEMA" when none
  // is given.
  const SyncLogItem lido = SyncLogItem::fromMap({{"id", "x"}, {"data_hora", "não é data"}});
  EXPECT_EQ(lido.tipo, "INFO");
  EXPECT_TRUE(lido.dataHora.isValid());
  EXPECT_FALSE(lido.modulo.has_value());
}

}  // namespace

// A queued payload kept by the file is read by this release and by the previous one, whose reader
// is zlib's default inflate with the payload dictionary: a row the previous release kept reads
// back here, and a row kept now is a stream that reader takes (a window it accepts, the same
// dictionary), whatever its size.
TEST(SyncPayloadCodecTest, RowsKeptByEitherReleaseReadInBoth) {
  // kept by the previous release (level 6, the default window), as it lies in an older file
  static const char kAnterior[] =
      "\x01\x78\xbb\x6b\x99\xe8\xb0\xab\x86\xd0\xc0\xa8\xd3\x35\x44\xb7\x03\xc4\x01\x8b\x22\xdb\xa4\x6b\xa4\x67\x8a"
      "\x1c\x87\xa0\x00\x52\x50\x36\x00\x02\x13\x23\xf4\x22\xb8\x54\xd7\x5c\x09\x92\xa2\x8b\x32\xc1\xe5\x91\x52\xc0"
      "\xe1\xc5\xf9\x0a\x29\xa9\x0a\x89\x87\x97\x1f\xde\x95\x9c\x58\x84\xee\x6d\x23\x03\x23\x33\x5d\x03\x43\x5d\x03"
      "\xa3\x10\x03\x63\x2b\x03\x13\x2b\x03\x53\x3d\xa0\xd1\x51\x4a\xb5\x00\x9d\xf6\x34\x10";
  const QString texto = QString::fromUtf8(
      R"({"id":"mov-1","produto_id":"prod-1","quantidade":-2.5,"motivo":"Venda #000042","usuario_id":"u-7",)"
      R"("descricao":"Pão de açúcar","created_at":"2026-01-02T03:04:05.000Z"})");
  // The length is passed explicitly because compressed data may contain zero bytes, at which a
  // plain C string would end. The subtraction leaves out the literal's own terminator.
  const QByteArray anterior(kAnterior, sizeof(kAnterior) - 1);
  EXPECT_EQ(SyncPayloadCodec::texto(anterior), texto);

  // the dictionary the previous release's stream names (zlib header, then its id)
  const QByteArray idDicionario = anterior.mid(3, 4);
  // A kept row is one marker byte, two bytes of zlib header, four bytes of dictionary id and then
  // the deflate data. The repeated texts are not valid JSON as a whole, but the codec treats them
  // as plain text; 600 copies go well past the 32 KB of the largest deflate window.
  for (const QString& json : {texto, texto.repeated(3), texto.repeated(40), texto.repeated(600)}) {
    const QByteArray novo = SyncPayloadCodec::compactar(json);
    ASSERT_TRUE(SyncPayloadCodec::compactado(novo));
    // Plain char may be signed, and a header byte above 127 would then turn negative and spoil the
    // arithmetic below.
    const auto cmf = static_cast<unsigned char>(novo.at(1));
    const auto flg = static_cast<unsigned char>(novo.at(2));
    EXPECT_EQ(cmf & 0x0f, 8) << "deflate";
    // The upper four bits hold the base-two logarithm of the window size minus 8, so 7 means 32
    // KB, the largest window zlib allows.
    EXPECT_LE(cmf >> 4, 7) << "a window the default reader takes";
    EXPECT_TRUE(flg & 0x20) << "deflated against the dictionary";
    EXPECT_EQ(novo.mid(3, 4), idDicionario);
    // The zlib format requires the two header bytes, read as one number, to be a multiple of 31.
    // For example, 0x78 and 0xBB give 120 * 256 + 187 = 30907 = 31 * 997.
    EXPECT_EQ((cmf * 256 + flg) % 31, 0);
    // the previous release's reader: inflateInit's default window, the dictionary when asked
    z_stream z{};
    // The zeroed struct matters: null allocator fields make zlib use its default ones.
    ASSERT_EQ(inflateInit(&z), Z_OK);
    // Skips the marker byte, which is not part of the zlib stream. The cast only satisfies the
    // pointer type, since inflate does not write to its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(novo.constData()) + 1);
    z.avail_in = static_cast<uInt>(novo.size() - 1);
    QByteArray saida(json.toUtf8().size() + 16, '\0');
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    // Stopping to ask for the dictionary means that the header and its window size were accepted.
    // The check ends there, and the full round trip is left to the codec below.
    EXPECT_EQ(inflate(&z, Z_NO_FLUSH), Z_NEED_DICT);
    inflateEnd(&z);
    EXPECT_EQ(SyncPayloadCodec::texto(novo), json);
    EXPECT_LT(novo.size(), json.toUtf8().size());
  }
}

// The payload text is written straight out, as the JSON library writes the document of the same
// payload: every escape, number form and nesting as the server and the older rows have them.
TEST(SyncPayloadTextTest, WritesWhatTheJsonDocumentOfThePayloadDumps) {
  // The emoji lies outside the basic plane, so QString holds it as two code units that must be
  // joined into one four-byte UTF-8 character.
  const QString comEmoji = QStringLiteral("caf\u00e9 \U0001F600 fim");
  // Values whose text is easy to get wrong by hand: a null string beside an empty one, negative
  // zero, doubles that are whole numbers, a float widened to double, the integer limits, and Qt
  // types that JSON does not know.
  QVariantList casos{
      QString(),
      QStringLiteral(""),
      QStringLiteral("aspas \" barra \\ e /"),
      QString::fromUtf8("\b\t\n\f\r\x01\x1f\x7f"),
      QString::fromUtf8("P\xc3\xa3o de a\xc3\xa7\xc3\xba"
                        "car \"doce\"\n\\"),  // escapes after a non-ASCII character
      comEmoji,
      1.0,
      0.25,
      -0.0,
      1e20,
      1e-7,
      123456789.125,
      1e9,
      -2.5,
      static_cast<float>(0.1f),
      std::numeric_limits<qint64>::min(),
      std::numeric_limits<qint64>::max(),
      std::numeric_limits<quint64>::max(),
      0,
      -7,
      true,
      false,
      QVariant(),
      QVariant::fromValue(nullptr),
      QVariantMap{},
      QVariantList{},
      QVariantMap{{"b", 2}, {"a", QVariantList{1, "x", QVariant(), QVariantMap{{"z", 0.5}}}}},
      QStringList{"um", "dois\"", "tr\u00eas"},
      QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC),
      QDate(2026, 2, 3),
      QUuid(QStringLiteral("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f")),
      QByteArray("texto de blob \xc3\xa7"),
      QVariantHash{{"k", 1}, {"j", "v"}},
      QVariant(QChar(u'\u00e7')),
      // past the length a text is copied in spans: escapes at its ends, in its middle and after accents
      QStringLiteral("\"<NFe>") + QString(80, QLatin1Char('a')) + QStringLiteral("\n\t\\") +
          QString(70, QLatin1Char('b')) + QStringLiteral("\x01\""),
      QString::fromUtf8("<xNome>Jos\xc3\xa9 \"Ara\xc3\xbajo\"</xNome>\r\n") + QString(90, QChar(u'\u00e3')) +
          QStringLiteral("\\"),
      // a signed fiscal document's row carries a megabyte or two of such text
      QString::fromUtf8("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35\">"
                        "<xProd>CAF\xc3\x89 \\ \"ESPECIAL\"\t500g</xProd></infNFe></NFe>\r\n")
          .repeated(3000),
  };
  // long texts are scanned eight bytes at a time: each character that needs an escape, and the
  // neighbours that do not (0x20, 0x7f, the bytes of an accent), at every place in a block
  for (const QChar c : {QChar(u'"'), QChar(u'\\'), QChar(u'\x01'), QChar(u'\x1f'), QChar(u'\n'), QChar(u' '),
                        QChar(u'\x7f'), QChar(u'\u00e9')}) {
    // Every piece is 83 characters: posicao fillers, c, more fillers up to 80, then c twice.
    // Between one piece's closing pair and the next c there are 0 to 15 fillers, which covers two
    // blocks of eight whether the scan restarts after an escape or not.
    QString texto;
    for (int posicao = 0; posicao < 16; ++posicao)
      texto += QString(posicao, QLatin1Char('x')) + c + QString(80 - posicao, QLatin1Char('y')) + c + c;
    casos << texto;
  }
  for (int i = 0; i < casos.size(); ++i) {
    // The value appears under two keys, one of which itself needs escaping and holds an accent,
    // because keys must follow the same rules as values.
    const QVariantMap payload{{QStringLiteral("campo"), casos.at(i)},
                              {QStringLiteral("chave \"com\" escape\u00e7"), casos.at(i)},
                              {QStringLiteral("id"), QStringLiteral("x")}};
    const std::string esperado = SyncOutboxRepository::payloadJson(payload).dump();
    EXPECT_EQ(SyncOutboxRepository::encodePayloadUtf8(payload), esperado) << "caso " << i;
    EXPECT_EQ(SyncOutboxRepository::encodePayload(payload), QString::fromStdString(esperado)) << "caso " << i;
  }
  // a whole payload of every case at once, nested in lists and maps
  QVariantMap todos;
  // Two-digit numbering makes the map's key order match the order of the cases, so a mismatch is
  // easier to locate in the output.
  for (int i = 0; i < casos.size(); ++i)
    todos.insert(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), casos.at(i));
  // The list is built from a copy of the map before the insertion takes place, so the map ends up
  // holding its earlier self one level down, not a reference to itself.
  todos.insert(QStringLiteral("lista"), QVariantList{todos, casos});
  EXPECT_EQ(SyncOutboxRepository::encodePayloadUtf8(todos), SyncOutboxRepository::payloadJson(todos).dump());
}
