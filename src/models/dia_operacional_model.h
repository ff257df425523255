#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The business day under which cash sessions open; one open day for the whole database.
struct DiaOperacionalModel {
  QString id;
  QString dataOperacional;  // "yyyy-MM-dd"
  QString status = QStringLiteral("ABERTO");
  QDateTime abertoEm;
  std::optional<QString> abertoPor;
  QDateTime encerradoEm;
  std::optional<QString> encerradoPor;
  std::optional<QString> observacao;
  int version = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;

  bool isAberto() const { return status == QStringLiteral("ABERTO"); }
  // Throws when a date is not ISO-8601 or "version" is not a number.
  static DiaOperacionalModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
