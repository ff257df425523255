// The outbox queue on every engine: each test works on outbox and dead-letter tables of its own.
#include "engine_suite.h"

#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_repository.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

class OutboxFixture {
 public:
  OutboxFixture(Database& db, QStringList& created, const QString& outbox, const QString& dead)
      : db_(db), repo(clock, {outbox, dead}), outbox_(outbox) {
    for (const QString& t : {outbox, dead}) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
    db.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, tenant_id TEXT, store_id TEXT, device_id TEXT, "
                              "entity TEXT NOT NULL, entity_id TEXT NOT NULL, operation TEXT NOT NULL, "
                              "base_version INTEGER NOT NULL DEFAULT 1, payload TEXT NOT NULL, "
                              "status TEXT NOT NULL DEFAULT 'PENDING', attempts INTEGER DEFAULT 0, "
                              "created_at TEXT NOT NULL, updated_at TEXT, next_attempt_at TEXT, synced_at TEXT, "
                              "last_error TEXT, payload_hash TEXT)")
                   .arg(outbox));
    db.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, event_id TEXT NOT NULL, entity TEXT NOT NULL, "
                              "entity_id TEXT NOT NULL, operation TEXT NOT NULL, payload TEXT NOT NULL, "
                              "attempts INTEGER NOT NULL, failed_at TEXT NOT NULL, error_reason TEXT NOT NULL)")
                   .arg(dead));
    created << outbox << dead;
  }

  SyncOutboxEvento evento(const QString& entity, const QString& id, const QVariantMap& payload,
                          const QString& op = QStringLiteral("UPDATE")) const {
    SyncOutboxEvento e;
    e.tenantId = QStringLiteral("TENANT-12345678000190");
    e.storeId = QStringLiteral("STORE-001");
    e.deviceId = QStringLiteral("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f");
    e.entity = entity;
    e.entityId = id;
    e.operation = op;
    e.payload = payload;
    return e;
  }
  void enqueue(const SyncOutboxEvento& e) {
    db_.transaction([&](DatabaseTransaction& tx) { repo.enqueueInTransaction(tx, e); });
  }
  // the payloads as text, however the file keeps them
  DbRows rows(const QString& where = QStringLiteral("1 = 1")) {
    DbRows out;
    for (const DbRow& r :
         db_.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY created_at, entity_id").arg(outbox_, where)))
      out << SyncPayloadCodec::comTexto(r);
    return out;
  }
  // the rows as the batch reads them, payloads as stored
  DbRows guardadas(const QString& where = QStringLiteral("1 = 1")) {
    return db_.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY created_at, entity_id").arg(outbox_, where));
  }
  QString now() const { return DateFormatter::toIsoString(clock.now()); }

  Database& db_;
  ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
  SyncOutboxRepository repo;
  QString outbox_;
};

#define OUTBOX_FIXTURE() OutboxFixture f(*db, created, table("outbox"), table("dead"))

TEST_P(EngineSuite, OutboxMergesPendingEditsButNeverAppendOnlyOnesOrRowsAlreadyFailing) {
  OUTBOX_FIXTURE();
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana"}}, "INSERT"));
  f.clock.advanceSecs(5);
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana Maria"}}));
  DbRows r = f.rows();
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("operation").toString(), "INSERT");  // the server has never seen the row
  EXPECT_EQ(r[0].value("payload").toString(), R"({"nome":"Ana Maria"})");
  EXPECT_EQ(r[0].value("created_at").toString(), f.now());  // moved to the back of the queue
  EXPECT_EQ(r[0].value("status").toString(), "PENDING");
  EXPECT_EQ(r[0].value("tenant_id").toString(), "TENANT-12345678000190");

  // append-only, whatever the case or blanks of the name: every change is its own event
  for (const char* entity : {"vendas", "Vendas", "vendas ", "venda_itens"}) {
    f.enqueue(f.evento(QString::fromLatin1(entity), "v1", {{"total_centavos", 100}}));
    f.enqueue(f.evento(QString::fromLatin1(entity), "v1", {{"total_centavos", 200}}));
  }
  EXPECT_EQ(f.rows("entity_id = 'v1'").size(), 8);

  // the merge looks only at the exact stored name and at PENDING events
  f.enqueue(f.evento("Clientes", "c1", {{"nome", "Outro nome"}}));
  EXPECT_EQ(f.rows("entity_id = 'c1'").size(), 2);
  db->rawUpdate(QStringLiteral("UPDATE %1 SET status = 'ERROR' WHERE entity_id = 'c1'").arg(f.outbox_));
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Depois do erro"}}));
  EXPECT_EQ(f.rows("entity_id = 'c1'").size(), 3);

  // an event that went out once and came back to PENDING (its answer was lost) is never merged
  // into: the server may hold it under its id already
  f.enqueue(f.evento("clientes", "c2", {{"nome", "Bia"}}, "INSERT"));
  f.repo.markSending(*db, f.guardadas("entity_id = 'c2'"));
  EXPECT_EQ(f.rows("entity_id = 'c2'").first().value("payload_hash").toString().size(), 64);
  db->rawUpdate(QStringLiteral("UPDATE %1 SET status = 'PENDING' WHERE status = 'SENDING'").arg(f.outbox_));
  f.clock.advanceSecs(1);
  f.enqueue(f.evento("clientes", "c2", {{"nome", "Bia Souza"}}));
  r = f.rows("entity_id = 'c2'");
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r[0].value("payload").toString(), R"({"nome":"Bia"})");
  EXPECT_EQ(r[1].value("operation").toString(), "UPDATE");
  EXPECT_EQ(r[1].value("payload").toString(), R"({"nome":"Bia Souza"})");
}

// A save merged into a row after the cycle read it for its request: the request carries the
// older payload, so the row is not marked as sent; it stays pending with the newer one and goes
// out next time. Two spellings one collation takes as equal are two payloads.
TEST_P(EngineSuite, OutboxRowChangedAfterTheBatchReadIsNotMarkedAndGoesOutNextWithItsNewPayload) {
  OUTBOX_FIXTURE();
  const struct {
    const char* id;
    const char* antes;
    const char* depois;
  } casos[] = {{"c1", "Ana", "Ana Maria"}, {"c2", "joao", "JOÃO"}, {"c3", "Bia", "Bia"}};
  for (const auto& c : casos) f.enqueue(f.evento("clientes", c.id, {{"nome", c.antes}}, "INSERT"));
  f.clock.advanceMs(10);
  const DbRows lote = f.repo.fetchPendingBatch(*db);
  ASSERT_EQ(lote.size(), 3);
  for (const auto& c : casos) f.enqueue(f.evento("clientes", c.id, {{"nome", c.depois}}));
  ASSERT_EQ(f.rows().size(), 3);  // merged, as the window's second save is

  // only the row whose payload is still the one read goes out
  const QStringList marcados = f.repo.markSending(*db, lote);
  ASSERT_EQ(marcados.size(), 1);
  EXPECT_EQ(f.rows(QStringLiteral("id = '%1'").arg(marcados.first())).first().value("entity_id").toString(), "c3");
  for (const char* id : {"c1", "c2"}) {
    SCOPED_TRACE(id);
    const DbRow r = f.rows(QStringLiteral("entity_id = '%1'").arg(id)).first();
    EXPECT_EQ(r.value("status").toString(), "PENDING");
    EXPECT_TRUE(r.value("payload_hash").isNull());
  }

  // the next read takes the newer payloads, and a change after that mark is an event of its own
  const DbRows depois = f.repo.fetchPendingBatch(*db);
  QStringList nomes;
  for (const DbRow& r : depois) nomes << SyncPayloadCodec::texto(r.value("payload"));
  nomes.sort();
  EXPECT_EQ(nomes.join(' ').toStdString(), R"({"nome":"Ana Maria"} {"nome":"Bia"} {"nome":"JOÃO"})");
  EXPECT_EQ(f.repo.markSending(*db, depois).size(), 3);
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana Souza"}}));
  const DbRows c1 = f.rows("entity_id = 'c1'");
  ASSERT_EQ(c1.size(), 2);
  // in no order of the engine's
  const bool primeiroEnviado = c1[0].value("status").toString() != QLatin1String("PENDING");
  const DbRow& enviado = c1[primeiroEnviado ? 0 : 1];
  const DbRow& novo = c1[primeiroEnviado ? 1 : 0];
  EXPECT_EQ(enviado.value("payload").toString(), R"({"nome":"Ana Maria"})");
  EXPECT_EQ(novo.value("payload").toString(), R"({"nome":"Ana Souza"})");
  EXPECT_EQ(novo.value("status").toString(), "PENDING");
}

TEST_P(EngineSuite, OutboxEnqueueRollsBackWithTheWriterAndRefusesWhatCannotBeQueued) {
  OUTBOX_FIXTURE();
  EXPECT_THROW(db->transaction([&](DatabaseTransaction& tx) {
    f.repo.enqueueInTransaction(tx, f.evento("clientes", "c1", {{"nome", "Ana"}}));
    throw AppException("falha do repositório");
  }),
               AppException);
  EXPECT_TRUE(f.rows().isEmpty());

  const QVariantMap comNan{{"nome", "Ana"}, {"saldo", std::numeric_limits<double>::quiet_NaN()}};
  const QVariantMap comBytes{{"foto", QByteArray("\xff\xfe\x00", 3)}};
  const SyncOutboxEvento recusados[] = {f.evento("", "c1", {}), f.evento("  ", "c1", {}), f.evento("clientes", "", {}),
                                        f.evento("clientes", "c2", comNan), f.evento("clientes", "c3", comBytes)};
  for (const SyncOutboxEvento& e : recusados) {
    try {
      f.enqueue(e);
      ADD_FAILURE() << "aceito: " << e.entity.toStdString() << "/" << e.entityId.toStdString();
    } catch (const AppException& ex) {
      EXPECT_TRUE(ex.mensagem().contains("sincronização")) << ex.mensagem().toStdString();
    }
  }
  EXPECT_TRUE(f.rows().isEmpty());
  // an entity the registry does not know is queued as given
  f.enqueue(f.evento("tabela_desconhecida", "x1", {{"a", 1}, {"b", QVariant()}, {"c", true}}));
  ASSERT_EQ(f.rows().size(), 1);
  EXPECT_EQ(f.rows()[0].value("payload").toString(), R"({"a":1,"b":null,"c":true})");
}

TEST_P(EngineSuite, OutboxDueBatchIsTheHundredOldestAndSkipsRetriesNotYetDue) {
  OUTBOX_FIXTURE();
  db->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 150; ++i) {
      f.repo.enqueueInTransaction(tx, f.evento("vendas", QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')), {}));
      f.clock.advanceMs(10);
    }
  });
  DbRows batch = f.repo.fetchPendingBatch(*db);
  ASSERT_EQ(batch.size(), 100);
  EXPECT_EQ(batch.first().value("entity_id").toString(), "v000");
  EXPECT_EQ(batch.last().value("entity_id").toString(), "v099");

  EXPECT_TRUE(f.repo.markSending(*db, DbRows{}).isEmpty());  // nothing to do
  const QString v000 = batch[0].value("id").toString();
  const QString v001 = batch[1].value("id").toString();
  const QString v002 = batch[2].value("id").toString();
  EXPECT_EQ(f.repo.markSending(*db, batch.mid(0, 3)), (QStringList{v000, v001, v002}));
  EXPECT_EQ(f.rows("status = 'SENDING'").size(), 3);
  f.repo.markAcknowledged(*db, v000);
  f.repo.markFailure(*db, v001, "HTTP 503");
  f.repo.markAcknowledged(*db, QStringLiteral("nao-existe"));
  f.repo.markFailure(*db, QStringLiteral("nao-existe"), "x");

  batch = f.repo.fetchPendingBatch(*db);
  QStringList ids;
  for (const DbRow& r : batch) ids << r.value("id").toString();
  EXPECT_FALSE(ids.contains(v000));  // acknowledged
  EXPECT_FALSE(ids.contains(v001));  // waiting for its retry time
  EXPECT_TRUE(ids.contains(v002));   // interrupted while sending: offered again
  const DbRow acked = f.rows(QStringLiteral("id = '%1'").arg(v000)).first();
  EXPECT_EQ(acked.value("status").toString(), "SYNCED");
  EXPECT_EQ(acked.value("synced_at").toString(), f.now());

  f.clock.advanceSecs(7);  // past any first back-off (5 to 6 s)
  ids.clear();
  for (const DbRow& r : f.repo.fetchPendingBatch(*db)) ids << r.value("id").toString();
  EXPECT_TRUE(ids.contains(v001));
}

// A whole batch marked at once, longer than the slices the marks are written in: every row
// listed is SENDING with the hash of its own payload (a hash given to the wrong row, or a row
// of a slice's edge left out, would let a later edit merge into an entry that went out).
TEST_P(EngineSuite, OutboxBatchMarkedSendingGivesEachRowTheHashOfItsOwnPayload) {
  OUTBOX_FIXTURE();
  db->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 130; ++i) {
      f.repo.enqueueInTransaction(
          tx, f.evento("clientes", QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), {{"nome", i}}, "INSERT"));
      f.clock.advanceMs(10);
    }
  });
  QStringList ids;
  for (const DbRow& r : f.rows()) ids << r.value("id").toString();
  ASSERT_EQ(ids.size(), 130);
  QStringList marcados = ids.mid(0, 121);
  DbRows lidas = f.guardadas().mid(0, 121);
  lidas.insert(60, DbRow{{"id", "nao-existe"}, {"payload", "{}"}});
  EXPECT_EQ(f.repo.markSending(*db, lidas), marcados);
  int enviados = 0;
  for (const DbRow& r : f.rows()) {
    const bool marcado = marcados.contains(r.value("id").toString());
    const QString id = r.value("entity_id").toString();
    EXPECT_EQ(r.value("status").toString(), marcado ? "SENDING" : "PENDING") << id.toStdString();
    const QByteArray esperado =
        marcado ? QCryptographicHash::hash(r.value("payload").toString().toUtf8(), QCryptographicHash::Sha256).toHex()
                : QByteArray();
    EXPECT_EQ(r.value("payload_hash").toString().toLatin1(), esperado) << id.toStdString();
    enviados += marcado ? 1 : 0;
  }
  EXPECT_EQ(enviados, 121);
}

// A row's later change waits while an earlier one of the same row waits for its retry: sent
// first, an edit would reach the server ahead of the row's creation.
TEST_P(EngineSuite, OutboxChangeOfARowWaitsForItsEarlierChangeRetry) {
  OUTBOX_FIXTURE();
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana"}}, "INSERT"));
  f.clock.advanceMs(10);
  const QString criacao = f.rows().first().value("id").toString();
  f.repo.markSending(*db, f.guardadas());
  f.repo.markFailure(*db, criacao, "HTTP 503");
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana Maria"}}, "UPDATE"));
  f.clock.advanceMs(10);
  f.enqueue(f.evento("clientes", "c2", {{"nome", "Bia"}}, "INSERT"));
  f.clock.advanceMs(10);
  f.enqueue(f.evento("vendas", "v1", {}, "INSERT"));
  auto lote = [&] {
    QStringList out;
    for (const DbRow& r : f.repo.fetchPendingBatch(*db))
      out << r.value("entity_id").toString() + ":" + r.value("operation").toString();
    return out.join(' ').toStdString();
  };
  EXPECT_EQ(lote(), "c2:INSERT v1:INSERT");
  f.clock.advanceSecs(7);  // past the first back-off
  EXPECT_EQ(lote(), "c1:INSERT c1:UPDATE c2:INSERT v1:INSERT");
}

TEST_P(EngineSuite, OutboxTenthFailureMovesTheEventToTheDeadLetters) {
  OUTBOX_FIXTURE();
  f.enqueue(f.evento("clientes", "c1", {{"nome", "Ana"}}));
  const QString id = f.rows().first().value("id").toString();
  for (int attempt = 1; attempt <= 9; ++attempt) {
    f.repo.markFailure(*db, id, QStringLiteral("falha %1").arg(attempt));
    const DbRow r = f.rows().first();
    EXPECT_EQ(r.value("attempts").toInt(), attempt);
    EXPECT_EQ(r.value("status").toString(), "ERROR");
    const qint64 wait = f.clock.now().secsTo(DateFormatter::parseIsoString(r.value("next_attempt_at").toString()));
    EXPECT_GE(wait, 5) << attempt;
    EXPECT_LE(wait, 144) << attempt;
  }
  EXPECT_GE(f.clock.now().secsTo(DateFormatter::parseIsoString(f.rows().first().value("next_attempt_at").toString())),
            96);
  f.repo.markFailure(*db, id, QStringLiteral("HTTP 500"));
  EXPECT_TRUE(f.rows().isEmpty());
  const DbRows dead = db->rawQuery(QStringLiteral("SELECT * FROM ") + table("dead"));
  ASSERT_EQ(dead.size(), 1);
  EXPECT_EQ(dead[0].value("id").toString(), id);
  EXPECT_EQ(dead[0].value("event_id").toString(), id);
  EXPECT_EQ(dead[0].value("entity").toString(), "clientes");
  EXPECT_EQ(dead[0].value("payload").toString(), R"({"nome":"Ana"})");
  EXPECT_EQ(dead[0].value("attempts").toInt(), 10);
  EXPECT_EQ(dead[0].value("error_reason").toString(), "HTTP 500");

  // an event with no attempt count (older files allowed it) fails for the first time
  f.enqueue(f.evento("clientes", "c2", {}));
  db->rawUpdate(QStringLiteral("UPDATE %1 SET attempts = NULL").arg(f.outbox_));
  f.repo.markFailure(*db, f.rows().first().value("id").toString(), "x");
  EXPECT_EQ(f.rows().first().value("attempts").toInt(), 1);
}

// A queue from before the retry time gets its column at the first fetch and is read whole.
TEST_P(EngineSuite, OutboxFetchAddsAMissingRetryColumn) {
  OUTBOX_FIXTURE();
  const QString t = table("outbox");
  db->execute(QStringLiteral("DROP TABLE ") + t);
  db->execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, entity TEXT NOT NULL, entity_id TEXT NOT NULL, "
                             "operation TEXT NOT NULL, payload TEXT NOT NULL, status TEXT NOT NULL, "
                             "created_at TEXT NOT NULL)")
                  .arg(t));
  db->execute(
      QStringLiteral("INSERT INTO %1 VALUES ('e1', 'clientes', 'c1', 'UPDATE', '{}', 'ERROR', '2026-01-01')").arg(t));
  const DbRows batch = f.repo.fetchPendingBatch(*db);
  ASSERT_EQ(batch.size(), 1);
  EXPECT_EQ(batch[0].value("id").toString(), "e1");
  EXPECT_EQ(f.repo.fetchPendingBatch(*db).size(), 1);  // now through the time condition
  EXPECT_TRUE(
      db->rawQuery(QStringLiteral("SELECT next_attempt_at FROM %1").arg(t)).first().contains("next_attempt_at"));
}

// A sale with its lines and payments, as the sale repository queues it.
QVariantMap vendaDeExemplo() {
  QVariantList itens, pagamentos;
  for (int i = 0; i < 5; ++i)
    itens << QVariantMap{{"id", QStringLiteral("0192f0a1-7c3e-7b21-9f00-00000000000%1").arg(i)},
                         {"venda_id", "0192f0a1-7c3e-7b21-9f00-0000000000aa"},
                         {"produto_id", QStringLiteral("0192f0a1-7c3e-7b21-9f00-0000000001%1").arg(i)},
                         {"produto_nome", QString::fromUtf8("Café torrado moído 500 g")},
                         {"codigo_barras", QStringLiteral("789100000000%1").arg(i)},
                         {"quantidade", 1.5},
                         {"preco_unitario_centavos", 1299 + i},
                         {"desconto_centavos", 0},
                         {"cest", QVariant()},
                         {"sync_id", QStringLiteral("0192f0a1-7c3e-7b21-9f00-00000000000%1").arg(i)}};
  pagamentos << QVariantMap{{"forma_pagamento_id", "dinheiro"}, {"valor_centavos", 9743}, {"troco_centavos", 257}};
  return {{"id", "0192f0a1-7c3e-7b21-9f00-0000000000aa"},
          {"numero_venda", 1042},
          {"data_hora", "2026-03-01T12:00:00.000Z"},
          {"cliente_id", QVariant()},
          {"cliente_nome", QVariant()},
          {"subtotal_centavos", 9743},
          {"total_centavos", 9743},
          {"status", "FINALIZADA"},
          {"observacao", QString::fromUtf8("Entrega às 14h — portão azul")},
          {"itens", itens},
          {"pagamentos", pagamentos},
          {"version", 1}};
}

// What is read back is the text the queue was given, byte for byte, on every engine; only the
// local file keeps it deflated, and rows it kept as text before are read as they are.
TEST_P(EngineSuite, OutboxPayloadsReadBackAsGivenAndAreDeflatedOnlyOnTheLocalFile) {
  OUTBOX_FIXTURE();
  const bool arquivoLocal = GetParam().name == "sqlite";
  const QVariantMap movimento{{"id", "0192f0a1-7c3e-7b21-9f00-0000000000bb"},
                              {"produto_id", "0192f0a1-7c3e-7b21-9f00-000000000100"},
                              {"tipo", "SAIDA"},
                              {"motivo", "VENDA"},
                              {"quantidade", 1.5},
                              {"quantidade_anterior", 10},
                              {"quantidade_nova", 8.5},
                              {"origem_id", "0192f0a1-7c3e-7b21-9f00-0000000000aa"},
                              {"lote_id", QVariant()},
                              {"criado_em", "2026-03-01T12:00:00.000Z"}};
  const struct {
    const char* entity;
    QVariantMap payload;
    bool grande;  // long enough to be kept deflated
  } casos[] = {
      {"vendas", vendaDeExemplo(), true},
      {"movimentacoes_estoque", movimento, true},
      {"clientes", {{"nome", QString::fromUtf8("João Ção 😀 \"aspas\" \\ barra")}, {"apelido", QVariant()}}, false},
      {"tabela_desconhecida", {{"a", 1}, {"b", QVariant()}, {"c", true}}, false},
  };
  int n = 0;
  for (const auto& c : casos) f.enqueue(f.evento(c.entity, QStringLiteral("r%1").arg(n++), c.payload, "INSERT"));
  n = 0;
  for (const auto& c : casos) {
    const QString esperado = SyncOutboxRepository::encodePayload(c.payload);
    const DbRows linhas = db->rawQuery(QStringLiteral("SELECT payload FROM %1 WHERE entity_id = ?").arg(f.outbox_),
                                       {QStringLiteral("r%1").arg(n++)});
    ASSERT_EQ(linhas.size(), 1) << c.entity;
    const QVariant guardado = linhas.first().value("payload");
    EXPECT_EQ(SyncPayloadCodec::texto(guardado), esperado) << c.entity;
    if (arquivoLocal && c.grande) {
      EXPECT_TRUE(SyncPayloadCodec::compactado(guardado)) << c.entity;
      EXPECT_LT(guardado.toByteArray().size() * 2, esperado.toUtf8().size()) << c.entity;
    } else if (!arquivoLocal) {
      EXPECT_EQ(guardado.typeId(), QMetaType::QString) << c.entity;  // the server's column stays text
    }
  }
  EXPECT_EQ(SyncPayloadCodec::texto(f.rows("entity = 'tabela_desconhecida'").first().value("payload")),
            R"({"a":1,"b":null,"c":true})");

  // a row written as text before, and an edit merged into a deflated pending row
  db->insert(f.outbox_, {{"id", "antiga"},
                         {"entity", "clientes"},
                         {"entity_id", "velho"},
                         {"operation", "UPDATE"},
                         {"payload", R"({"nome":"Texto antigo","limite":null})"},
                         {"status", "PENDING"},
                         {"created_at", "2000-01-01T00:00:00.000Z"}});
  const DbRows lote = f.repo.fetchPendingBatch(*db);
  ASSERT_FALSE(lote.isEmpty());
  EXPECT_EQ(lote.first().value("id").toString(), "antiga");
  EXPECT_EQ(SyncPayloadCodec::texto(lote.first().value("payload")), R"({"nome":"Texto antigo","limite":null})");
  f.enqueue(f.evento("produtos", "p1", {{"descricao", QString(300, QLatin1Char('x'))}, {"estoque", 7}}, "INSERT"));
  f.enqueue(f.evento("produtos", "p1", {{"descricao", QString(300, QLatin1Char('y'))}, {"estoque", 99}}));
  const DbRows produto = f.rows("entity_id = 'p1'");
  ASSERT_EQ(produto.size(), 1);
  EXPECT_EQ(produto.first().value("payload").toString(),
            QStringLiteral(R"({"descricao":"%1","estoque":7})").arg(QString(300, QLatin1Char('y'))));
}

// The stored forms apart from any engine: untagged bytes are text, a zstd frame against the
// payload dictionary (the form a later release writes) reads back, and damaged compressed bytes
// of either tag are refused.
TEST(SyncPayloadCodecTest, ReadsEveryStoredFormAndRefusesDamagedBytes) {
  const QString json = SyncOutboxRepository::encodePayload(vendaDeExemplo());
  const QByteArray compacto = SyncPayloadCodec::compactar(json);
  EXPECT_EQ(SyncPayloadCodec::texto(compacto), json);
  EXPECT_EQ(SyncPayloadCodec::texto(json), json);
  EXPECT_EQ(SyncPayloadCodec::texto(json.toUtf8()), json);  // a blob holding the text itself
  EXPECT_EQ(SyncPayloadCodec::texto(QVariant()), QString());
  EXPECT_FALSE(SyncPayloadCodec::compactado(json.toUtf8()));

  // level 3, checksum, no dictionary id: as the zstd library writes it against the dictionary
  const QByteArray zstd(
      "\x02\x28\xb5\x2f\xfd\x24\x6a\xd5\x01\x00\xf8\x7b\x22\x31\x32\x35\x30\x64\x65\x73\x63\x72\x69\x22\x50"
      "\xc3\xa3\x6f\x20\x64\x65\x20\x61\xc3\xa7\xc3\xba\x63\x61\x72\x22\x7d\x08\x00\x7c\xa4\xa8\x0c\xba\x01"
      "\x4a\x79\xa3\xce\x02\x81\xa3\x02\x01\x1c\x49\x40\x44\x07\xcc\x5b\x8a\x05\x4d\xfb\xb7\x50",
      72);
  EXPECT_TRUE(SyncPayloadCodec::compactado(zstd));
  EXPECT_EQ(SyncPayloadCodec::texto(zstd),
            QString::fromUtf8(R"({"id":"nova","status":"FINALIZADA","total_centavos":1250,"cliente_id":null,)"
                              R"("descricao":"Pão de açúcar"})"));

  // the same blocks under a header that claims a terabyte: refused before anything is allocated
  QByteArray enorme = zstd.left(5) + QByteArray("\xe4", 1);
  for (int i = 0; i < 8; ++i) enorme += static_cast<char>(i == 5 ? 0x01 : 0x00);
  enorme += zstd.mid(7);
  EXPECT_THROW(SyncPayloadCodec::texto(enorme), AppException);

  for (const QByteArray& bom : {compacto, zstd}) {
    QByteArray virado = bom;
    virado[virado.size() / 2] = static_cast<char>(virado.at(virado.size() / 2) ^ 0x55);
    QList<QByteArray> ruins{virado, bom.left(bom.size() - 3), bom.left(1)};
    // a frame is the whole value: nothing may follow it
    if (bom.at(0) == '\x02') ruins << bom + QByteArray("\x00", 1);
    for (const QByteArray& ruim : ruins) {
      EXPECT_THROW(SyncPayloadCodec::texto(ruim), AppException) << ruim.toHex().toStdString();
      EXPECT_EQ(SyncPayloadCodec::textoOuVazio(ruim), QString());
    }
  }
}

// On a server every terminal reads the same settings table: an id found there is another
// terminal's, so this machine makes its own and leaves the shared keys alone.
TEST_P(EngineSuite, DeviceIdOfAServerDatabaseStaysOnThisMachine) {
  QTemporaryDir prefs;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs.path());
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name = "
                                       "'configuracoes'"))
          .value_or(0) == 0) {
    db->execute(QStringLiteral("CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    created << QStringLiteral("configuracoes");
  }
  const QString outro = QStringLiteral("0b4f8c2e-1d2a-4c3b-9e8f-7a6b5c4d3e2f");
  db->insert(QStringLiteral("configuracoes"), {{"chave", "saas_device_id"}, {"valor", outro}},
             ConflictAlgorithm::Replace);

  const QString id = DispositivoLocal::obterOuCriar(db);
  EXPECT_TRUE(DispositivoLocal::ehUuid(id));
  EXPECT_EQ(DispositivoLocal::obterOuCriar(db), id);
  const bool local = GetParam().name == "sqlite";
  EXPECT_EQ(DispositivoLocal::bancoLocal(*db), local);
  if (local) {
    EXPECT_EQ(id, outro);  // the file is this machine's own: its id is kept
  } else {
    EXPECT_NE(id, outro);
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'saas_device_id'"))
                  .first()
                  .value("valor")
                  .toString(),
              outro);
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'local_terminal_device_id'"))
                    .isEmpty());
  }
  QSettings().remove(DispositivoLocal::kChavePreferencia);
}

}  // namespace
