#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/despesa_recorrente_model.h"

class Database;
class DatabaseExecutor;

// The recurring expense rules, in their own local table (created here when missing, never
// synchronised, so no outbox rows).
class DespesaRecorrenteRepository {
 public:
  // An empty database means the process-wide one.
  explicit DespesaRecorrenteRepository(std::shared_ptr<Database> database = {});

  // A failure is logged and the caller goes on.
  void garantirTabela() const;
  // Not deleted, by description; `apenasAtivas` keeps status ATIVO; the search matches
  // description or supplier, case aside.
  QList<DespesaRecorrenteModel> listar(bool apenasAtivas, const QString& busca = {}) const;
  // Inserts a new rule, else updates the stored one (company, store, user and creation kept).
  void salvar(const DespesaRecorrenteModel& despesa) const;
  // Inactive and soft-deleted: it leaves every listing.
  void excluirLogicamente(const QString& id) const;
  void atualizarUltimaCompetencia(const QString& id, const QString& competencia) const;

  static const QString kCriarTabela;

 private:
  void salvarNa(DatabaseExecutor& tx, const DespesaRecorrenteModel& d, const QString& periodicidade) const;
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
