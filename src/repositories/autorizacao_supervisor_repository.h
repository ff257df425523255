#pragma once

#include <memory>

class Database;
struct AutorizacaoSupervisorModel;

class AutorizacaoSupervisorRepository {
 public:
  AutorizacaoSupervisorRepository();
  explicit AutorizacaoSupervisorRepository(std::shared_ptr<Database> database);
  void insert(const AutorizacaoSupervisorModel& autorizacao);

 private:
  std::shared_ptr<Database> database_;
};
