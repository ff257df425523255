#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/fornecedor_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The suppliers (`fornecedores`). Each write and its outbox row, keyed by the sync id, run in
// one transaction; a removal is a soft delete by the logged-in user.
class FornecedorRepository {
 public:
  explicit FornecedorRepository(OutboxPort& outbox);  // the process-wide database
  FornecedorRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  std::optional<FornecedorModel> getFornecedorById(const QString& id) const;
  // Compared in the canonical form, however the stored document was masked; live rows only.
  std::optional<FornecedorModel> getFornecedorByCnpjCpf(const QString& documento) const;
  // Live rows (only active ones when asked), by legal name.
  QList<FornecedorModel> getFornecedores(bool apenasAtivos, std::optional<int> limit = std::nullopt,
                                         std::optional<int> offset = std::nullopt) const;
  int countFornecedores() const;  // live and active
  bool exists(const QString& id) const;  // removed ones included

  void insert(const FornecedorModel& fornecedor) const;
  int update(const FornecedorModel& fornecedor) const;
  int deleteSoft(const QString& id) const;

  // The live supplier whose document is this one in canonical form (masked or not).
  static std::optional<QString> idPorDocumento(DatabaseExecutor& db, const QString& documento);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
