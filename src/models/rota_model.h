#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A registered road trip: origin and destination municipality with their states, the
// estimated distance and the states crossed between them in order ("percurso").
struct RotaModel {
  QString id;  // empty: the repository gives a new one
  std::optional<QString> empresaId;
  QString descricao;
  std::optional<qint64> origemMunicipioId;  // IBGE code, else the municipality row id
  QString origemMunicipioNome;
  QString origemUf = QStringLiteral("SP");
  std::optional<qint64> destinoMunicipioId;
  QString destinoMunicipioNome;
  QString destinoUf = QStringLiteral("SP");
  double distanciaKm = 0.0;
  QStringList ufsPercurso;
  bool ativo = true;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table

  static RotaModel fromMap(const QVariantMap& row, const QStringList& ufsPercurso = {});
  QVariantMap toMap() const;

  // A distance as typed in Brazil: "1.200" is 1200, "220,5" is 220.5, "1.200,5" is 1200.5;
  // blank is 0. None for text that is not such a number or is negative.
  static std::optional<double> lerDistancia(const QString& texto);
};
