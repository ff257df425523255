#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One day of the cash flow: what the cash book realised, what the open titles forecast and
// the running balance at the day's end.
struct FluxoCaixaItemModel {
  QDateTime data;  // local midnight
  qint64 entradasRealizadasCentavos = 0;
  qint64 saidasRealizadasCentavos = 0;
  qint64 entradasPrevistasCentavos = 0;
  qint64 saidasPrevistasCentavos = 0;
  qint64 saldoProjetadoCentavos = 0;

  QString dataFormatada() const;
  QString entradasRealizadasFormatada() const;
  QString saidasRealizadasFormatada() const;
  QString entradasPrevistasFormatada() const;
  QString saidasPrevistasFormatada() const;
  QString saldoProjetadoFormatado() const;
  QString saldoRealizadoFormatado() const;
  QString saldoPrevistoFormatado() const;
};

// The cash flow of a period, one item per day.
struct FluxoCaixaPeriodoModel {
  qint64 saldoInicialCentavos = 0;
  QList<FluxoCaixaItemModel> itens;

  qint64 totalEntradasRealizadasCentavos() const;
  qint64 totalSaidasRealizadasCentavos() const;
  qint64 totalEntradasPrevistasCentavos() const;
  qint64 totalSaidasPrevistasCentavos() const;
  qint64 saldoRealizadoPeriodoCentavos() const {
    return totalEntradasRealizadasCentavos() - totalSaidasRealizadasCentavos();
  }
  qint64 saldoPrevistoPeriodoCentavos() const {
    return totalEntradasPrevistasCentavos() - totalSaidasPrevistasCentavos();
  }
  qint64 saldoFinalProjetadoCentavos() const {
    return itens.isEmpty() ? saldoInicialCentavos : itens.last().saldoProjetadoCentavos;
  }
  QString saldoInicialFormatado() const;
  QString totalEntradasRealizadasFormatado() const;
  QString totalSaidasRealizadasFormatado() const;
  QString saldoRealizadoPeriodoFormatado() const;
  QString totalEntradasPrevistasFormatado() const;
  QString totalSaidasPrevistasFormatado() const;
  QString saldoPrevistoPeriodoFormatado() const;
  QString saldoFinalProjetadoFormatado() const;
};
