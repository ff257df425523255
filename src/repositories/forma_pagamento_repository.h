#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "models/forma_pagamento_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The payment methods (`formas_pagamento`). Every write and its outbox entry share one
// transaction: a failure to queue rolls the write back and reaches the caller.
class FormaPagamentoRepository {
 public:
  static constexpr const char* kChaveReenvio = "formas_pagamento_reenviadas_v1";

  // Absent database: the process-wide one. The tenant check says whether the company is
  // linked to the central server (the one-time re-send waits for it).
  FormaPagamentoRepository(std::shared_ptr<Database> db, OutboxPort& outbox,
                           std::function<bool()> tenantConfigurado = {});

  // Not deleted, by "ordem" then name; only active ones when asked.
  QList<FormaPagamentoModel> getAll(bool apenasAtivos = false) const;
  std::optional<FormaPagamentoModel> getById(const QString& id) const;
  QList<FormaPagamentoModel> getParaCompras() const;
  // Soft-deleted rows included.
  bool exists(const QString& id) const;
  qint64 insert(const FormaPagamentoModel& forma) const;
  int update(const FormaPagamentoModel& forma) const;
  int softDelete(const QString& id) const;
  // Queues every method once per database, after the company is linked; the count queued.
  int reenviarTodasUmaVez() const;

  // The database written to (the process-wide one when none was given).
  std::shared_ptr<Database> banco() const { return db(); }

  // Forgets the column sets read so far (tests that rebuild a table).
  static void esquecerColunas();
  // The kind of the method a payment or title names: by the method's id where it keeps one, else by
  // its name; empty where no such method is registered.
  static QString tipoDe(DatabaseExecutor& d, const std::optional<QString>& id, const QString& nome);

 private:
  std::shared_ptr<Database> db() const;
  QSet<QString> colunas(DatabaseExecutor& ex) const;
  QVariantMap soColunas(DatabaseExecutor& ex, QVariantMap row) const;
  void enviarAosTerminais(DatabaseExecutor& tx, const QVariantMap& row, const QString& operacao, int versao) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  std::function<bool()> tenantConfigurado_;
};

// The preferred payment terminal of a cash register for a payment type.
class CaixaPreferenciaPagamentoRepository {
 public:
  explicit CaixaPreferenciaPagamentoRepository(std::shared_ptr<Database> db = {}) : database_(std::move(db)) {}
  std::optional<QString> getTerminalPreferidoId(const QString& caixaId, const QString& tipoForma) const;

 private:
  std::shared_ptr<Database> database_;
};
