/*
 * Writes supervisor authorizations to the database given at construction, or to the process-wide
 * one when none was given, with forward declarations in place of the model and database headers.
 */
#pragma once

#include <memory>

class Database;
class DatabaseExecutor;
struct AutorizacaoSupervisorModel;

class AutorizacaoSupervisorRepository {
 public:
  AutorizacaoSupervisorRepository();
  explicit AutorizacaoSupervisorRepository(std::shared_ptr<Database> database);
  // Through the caller's transaction when one is given.
  void insert(const AutorizacaoSupervisorModel& autorizacao, DatabaseExecutor* executor = nullptr);
  std::shared_ptr<Database> database() const;

 private:
  std::shared_ptr<Database> database_;
};
