#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// How often a recurring expense falls due.
enum class PeriodicidadeDespesa {
  diaria,
  semanal,
  quinzenal,
  mensal,
  bimestral,
  trimestral,
  semestral,
  anual,
  personalizada
};

namespace Periodicidade {
// By fragments of the upper-cased text ("SEMEST" before "SEM"); empty or unknown: mensal.
PeriodicidadeDespesa fromString(const QString& texto);
// The stored name, upper case ("MENSAL").
QString nome(PeriodicidadeDespesa p);
// What the screens show ("Mensal").
QString label(PeriodicidadeDespesa p);
// Every value, in the order offered.
const QList<PeriodicidadeDespesa>& todas();
// Months between two payables: 1 for monthly and for every period without a monthly count
// (daily, weekly, fortnightly and custom give one payable a month).
int intervaloMeses(PeriodicidadeDespesa p);
}  // namespace Periodicidade

// One recurring expense rule (table despesas_recorrentes, local only): what is paid, to
// whom, how much and on which day of the month.
struct DespesaRecorrenteModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> usuarioId;
  QString descricao;
  std::optional<QString> fornecedorId;
  std::optional<QString> fornecedorNome;
  std::optional<QString> planoContaId;
  std::optional<QString> localContaId;
  std::optional<QString> centroCusto;
  QString tipo = QStringLiteral("FIXO");
  qint64 valorCentavos = 0;
  PeriodicidadeDespesa periodicidade = PeriodicidadeDespesa::mensal;
  qint64 diaVencimento = 5;
  QDateTime dataInicio = QDateTime::currentDateTime();
  std::optional<QDateTime> dataFim;
  std::optional<QString> formaPagamentoPrevista;
  QString status = QStringLiteral("ATIVO");
  std::optional<QString> observacao;
  std::optional<QString> ultimaCompetenciaGerada;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  // The stored last-change stamp as it was read, never stored: a save is made over it.
  QString atualizadoEmLido;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  // A fresh rule: a new id (version 7).
  DespesaRecorrenteModel();

  bool isAtivo() const { return status == QLatin1String("ATIVO") && !deletadoEm; }
  bool isVariavel() const { return tipo == QLatin1String("VARIAVEL"); }

  static DespesaRecorrenteModel fromMap(const QVariantMap& row);
  // Local time without a zone, milliseconds always, microseconds only when not zero.
  static QString horaLocal(const QDateTime& t);
};
