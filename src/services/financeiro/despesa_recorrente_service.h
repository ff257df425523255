#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/conta_pagar_model.h"
#include "models/despesa_recorrente_model.h"
#include "repositories/despesa_recorrente_repository.h"

class Clock;
class Database;
class OutboxPort;

struct ResultadoProcessamentoRecorrencia {
  int geradas = 0;
  int existentes = 0;         // rules whose payable of the month was already there
  int totalRegrasAtivas = 0;  // active rules read, those out of force or not due included
};

// Recurring expense rules and the month's processing that turns each rule in force and due
// this month into one pending payable, never twice for the same rule and month.
class DespesaRecorrenteService {
 public:
  static DespesaRecorrenteService& instance();

  // An empty database means the process-wide one.
  DespesaRecorrenteService(std::shared_ptr<Database> database, OutboxPort& outbox, Clock& clock);

  QList<DespesaRecorrenteModel> listar(const QString& busca = {}) const;
  void salvarDespesa(const DespesaRecorrenteModel& despesa) const;
  void inativarDespesa(const QString& id) const;
  // For the month of the clock's local date. Each payable goes in its own transaction with
  // its outbox row and the rule's last competence; a failure stops the run and keeps what
  // was generated before it.
  ResultadoProcessamentoRecorrencia processarRecorrenciasAutomaticas() const;

  // Whether the rule falls due in the month (counted from its start month).
  static bool venceNoMes(const DespesaRecorrenteModel& regra, const QDate& mes);
  // The payable the rule gives for the month of `agora` (local).
  static ContaPagarModel pagavelDoMes(const DespesaRecorrenteModel& regra, const QDateTime& agora);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  Clock& clock_;
  DespesaRecorrenteRepository repo_;
};
