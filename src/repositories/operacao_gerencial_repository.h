#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/operacao_gerencial_model.h"

class Database;

// The filters of the management operations view; texts "Todos"/"Todas" or empty mean any.
struct FiltroOperacoesGerenciais {
  QString busca;
  QDateTime dataInicio;  // only the calendar days of the bounds count
  QDateTime dataFim;
  std::optional<TipoOperacaoGerencial> tipo;
  std::optional<StatusOperacaoGerencial> status;
  QString operador;
  QString terminal;
  QString formaPagamento;
  bool somenteNaoFinalizados = false;
};

// Returns, cancellation records and cancelled sales read as one management operation per
// sale, newest first, filtered in memory. Reads only. A missing cancellation table reads
// as no records; any other database error, or a non-numeric value in a numeric column,
// ends the listing with that error.
class OperacaoGerencialRepository {
 public:
  explicit OperacaoGerencialRepository(std::shared_ptr<Database> database = {});

  QList<OperacaoGerencialModel> listarOperacoes(const FiltroOperacoesGerenciais& filtro) const;

  // The filter's test for one operation (period, type, status, people, payment, search).
  static bool passaFiltro(const OperacaoGerencialModel& op, const FiltroOperacoesGerenciais& filtro);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
