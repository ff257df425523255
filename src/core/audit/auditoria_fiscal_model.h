#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of auditoria_fiscal: a step in the life of a fiscal document or a change of
// fiscal settings. Times are local wall-clock time without a zone.
struct AuditoriaFiscalModel {
  QString id;  // empty: a new UUID v7 (see withDefaults)
  QString empresaId;
  std::optional<QString> usuarioId;
  QString usuarioNome = QStringLiteral("Sistema");
  QString categoria;
  QString operacao;
  std::optional<QString> entidadeTipo;
  std::optional<QString> entidadeId;
  QString resultado;
  std::optional<QString> detalhes;
  QDateTime criadoEm;  // invalid: now (see withDefaults)

  // A copy with a fresh id and the current time where those are missing.
  AuditoriaFiscalModel withDefaults() const;

  static AuditoriaFiscalModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
  // Local ISO-8601 text without a zone, the form every row of the table is ordered by.
  static QString formatarCriadoEm(const QDateTime& moment);
};
