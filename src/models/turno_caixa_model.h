#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Whether closing the cash at the end of a shift is required or only suggested.
enum class RegraFechamentoTurno { exigir, sugerir };
RegraFechamentoTurno regraFechamentoTurnoFromString(const std::optional<QString>& texto);

// A shift definition; read only.
struct TurnoCaixaModel {
  QString id;
  std::optional<QString> empresaId;
  QString nome;
  QString horarioInicio = QStringLiteral("07:00");
  QString horarioFim = QStringLiteral("11:00");
  QList<int> diasSemana{1, 2, 3, 4, 5, 6, 7};
  QStringList operadoresIds;
  QStringList terminaisIds;
  RegraFechamentoTurno regraFechamento = RegraFechamentoTurno::sugerir;
  int ativo = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  QDateTime deletadoEm;

  // Throws AppException when "ativo" is not a number.
  static TurnoCaixaModel fromMap(const QVariantMap& map);
};
