#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/analise_vendas_horarios_model.h"

class Database;

// What one analysis asks for. Only the dates of the two moments are used.
struct PedidoAnaliseVendas {
  QDateTime dataInicio;
  QDateTime dataFim;
  QString filialId = QStringLiteral("TODAS");
  QString terminalId = QStringLiteral("TODOS");
  std::optional<int> filtroDiaSemana;  // restricts the hourly series
  std::optional<int> filtroHora;       // restricts the weekday series
  double minutosPorAtendimento = 3.0;
  double ocupacaoAlvo = 0.85;
  QColor corPrimaria = QColor(0x25, 0x63, 0xEB);  // of the parts of the day
};

// One choice of the store and terminal filters.
struct OpcaoFiltroAnalise {
  QString id;
  QString nome;
  bool operator==(const OpcaoFiltroAnalise& o) const { return id == o.id && nome == o.nome; }
};

// The finished sales of a period by hour, weekday, weekday and hour, part of the day and
// peak, against the previous period of the same length, with a staffing estimate. Reads
// only; safe to call from a worker thread.
class AnaliseVendasHorariosService {
 public:
  // None: the process-wide database.
  explicit AnaliseVendasHorariosService(std::shared_ptr<Database> database = {});

  // Throws on a database error or on a sale time that does not read as a timestamp.
  AnaliseVendasConsolidada carregarAnalise(const PedidoAnaliseVendas& pedido) const;

  // These never fail: on any error they answer their first option (or the current year).
  QList<OpcaoFiltroAnalise> listarFiliaisDisponiveis() const;
  QList<OpcaoFiltroAnalise> listarTerminaisDisponiveis(const QString& filialId) const;
  // Most recent first, never empty; `anoAtual` when no sale has a year.
  QList<int> listarAnosComVendas(int anoAtual) const;

  static bool todasFiliais(const QString& filialId);
  static bool todosTerminais(const QString& terminalId);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
