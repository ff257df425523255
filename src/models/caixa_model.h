#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/total_forma_pagamento_model.h"

// One cash session: one drawer of one store from the opening float to the counted close.
// Money in centavos; times local in memory, UTC ISO-8601 text in rows.
struct CaixaModel {
  QString id;
  std::optional<QString> diaOperacionalId;
  std::optional<QString> filialId;
  std::optional<QString> usuarioId;
  std::optional<QString> terminalId;  // the installation whose drawer it is
  std::optional<QString> numeroSessao;
  QDateTime dataAbertura;
  QDateTime dataFechamento;  // invalid: not closed
  qint64 valorAberturaCentavos = 0;
  qint64 totalVendasCentavos = 0;
  QList<TotalFormaPagamentoModel> totaisPorForma;
  qint64 sangriasCentavos = 0;
  qint64 suprimentosCentavos = 0;
  qint64 devolucoesCentavos = 0;
  std::optional<qint64> valorEsperadoCentavos;
  std::optional<qint64> valorFechamentoInformadoCentavos;
  std::optional<qint64> diferencaCentavos;
  QString status;
  std::optional<QString> observacao;
  int version = 1;
  std::optional<QString> turnoId;
  std::optional<QString> turnoNome;
  QString tipoPeriodo = QStringLiteral("PADRAO");
  QDateTime inicioPrevisto;
  QDateTime fimPrevisto;
  std::optional<QString> regraFechamento;
  bool horarioEstendido = false;
  bool extensaoAutorizada = false;
  std::optional<QString> extensaoAutorizadorId;
  std::optional<QString> extensaoAutorizadorNome;
  std::optional<QString> extensaoMotivo;
  int extensaoMinutos = 0;
  QDateTime novoFimPrevisto;

  static inline const QString kAberto = QStringLiteral("ABERTO");
  static inline const QString kEmConferencia = QStringLiteral("EM_CONFERENCIA");
  static inline const QString kFechado = QStringLiteral("FECHADO");

  // Also reads the central server's English keys and older column names. Throws
  // DateFormatException when an opening or closing time is not ISO-8601.
  static CaixaModel fromMap(const QVariantMap& map, const QList<TotalFormaPagamentoModel>& totais = {});
  QVariantMap toMap() const;

  qint64 totalDinheiroFisicoCentavos() const;
  qint64 saldoEsperadoCentavos() const;
  bool isAberto() const { return status == kAberto; }
  bool isEmConferencia() const { return status == kEmConferencia; }
  bool isFechado() const { return status == kFechado; }
  // "SESSAO-0007", or the first 8 characters of the id without a number.
  // What a person reads for a session: its number ("SESSAO-0003"; a plain number padded to
  // three digits), else its id cut to the first eight characters.
  static QString rotuloDe(const QString& numeroSessao, const QString& id);
  QString rotulo() const;

  // The closed copy printed by the counter's closing.
  CaixaModel fechadoEm(const QDateTime& quando, qint64 contado, qint64 diferenca) const;
};

// Lenient integer of a row value: numbers truncated, text trimmed and parsed; else nullopt.
std::optional<qint64> inteiroLeniente(const QVariant& v);
