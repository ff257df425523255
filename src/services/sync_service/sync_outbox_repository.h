#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "core/database/interfaces/database_executor.h"

class Clock;

// One local change to queue for the central server.
struct SyncOutboxEvento {
  QString tenantId;
  QString storeId;
  QString deviceId;
  QString entity;     // the local table name as the writer gives it
  QString entityId;   // the row's id (or its sync id)
  QString operation;  // INSERT, UPDATE or DELETE
  QVariantMap payload;
  int baseVersion = 1;
};

// The durable queue of local changes (`sync_outbox`) and its dead letters
// (`sync_dead_letter`). Stateless; every call runs on the executor it is given, so an
// enqueue commits or rolls back with the writer's own change. It never resets `attempts`
// or `next_attempt_at`: only an explicit reprocess by the user does.
class SyncOutboxRepository {
 public:
  static constexpr int kMaxAttempts = 10;
  static constexpr int kBatchSize = 100;

  // The tables it works on; tests on a shared server use their own.
  struct Tabelas {
    QString outbox = QStringLiteral("sync_outbox");
    QString deadLetter = QStringLiteral("sync_dead_letter");
  };

  static SyncOutboxRepository& instance();
  explicit SyncOutboxRepository(const Clock& clock);
  SyncOutboxRepository(const Clock& clock, Tabelas tabelas);

  // Entities whose every change is an event of its own (sales, movements, fiscal
  // documents...); the name is compared lower-cased and trimmed.
  static bool isAppendOnly(const QString& entity);

  // Writes the event through `tx`: a PENDING event of the same entity (exact text) and row
  // that has never been sent is updated in place unless the entity is append-only (an INSERT
  // stays an INSERT when an UPDATE merges into it); otherwise a new PENDING event is
  // inserted. Throws AppException for an empty entity or row id or a payload that cannot
  // be encoded, and passes database failures on. Answers the new event's id, or an empty
  // text when a waiting event took the change.
  QString enqueueInTransaction(DatabaseExecutor& tx, const SyncOutboxEvento& evento);

  // Due events (PENDING, ERROR or SENDING whose next attempt is not in the future), oldest
  // first, at most `limite` (kBatchSize when not positive). Adds a missing `next_attempt_at`
  // column and then reads without the time condition.
  DbRows fetchPendingBatch(DatabaseExecutor& db, int limite = kBatchSize);
  // SENDING, and the hash of each payload in `payload_hash`: the event has gone out once. Each
  // of `lidas` (rows as fetchPendingBatch read them, payload as stored) is marked only while
  // it still holds the payload read; answers the ids marked, in the order given. Only those may
  // go out: a row changed since it was read stays pending, with its newer payload.
  QStringList markSending(DatabaseExecutor& db, const DbRows& lidas);
  void markAcknowledged(DatabaseExecutor& db, const QString& id);
  // One more failed attempt: ERROR with a back-off below kMaxAttempts; at kMaxAttempts the
  // event moves to the dead letters (both writes in one transaction).
  void markFailure(DatabaseExecutor& db, const QString& id, const QString& error);

  // The payload as compact JSON text. Throws AppException naming the field whose value has
  // no JSON form (a non-finite number, bytes that are not text, an unknown type).
  static QString encodePayload(const QVariantMap& payload);
  // The same text as UTF-8.
  static std::string encodePayloadUtf8(const QVariantMap& payload);
  // The same payload as a JSON value, for a caller that puts it inside a larger document: the
  // text it writes equals encodePayload's.
  static nlohmann::ordered_json payloadJson(const QVariantMap& payload);

 private:
  QString agora() const;

  const Clock& clock_;
  Tabelas t_;
};
