#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A numbering series of fiscal documents (`fiscal_sequencia`): one counter per company,
// environment, model and series.
struct FiscalSequenciaModel {
  QString id;  // a new UUID v7 when empty
  QString empresaId;
  QString ambiente = QStringLiteral("HOMOLOGACAO");
  QString modelo = QStringLiteral("65");  // "65" NFC-e, "55" NF-e, "NFSE"
  QString serie = QStringLiteral("1");
  qint64 ultimoNumero = 0;  // the next number is one more
  bool bloqueado = false;
  std::optional<QString> filialId;
  std::optional<QString> terminalId;
  QString tipoAlocacao = QStringLiteral("EXCLUSIVA_TERMINAL");
  std::optional<QString> observacao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  static FiscalSequenciaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // "NF-e (55)" for model "55", "NFC-e (65)" for any other.
  QString modeloDescricao() const {
    return modelo == QLatin1String("55") ? QStringLiteral("NF-e (55)") : QStringLiteral("NFC-e (65)");
  }
  bool isExclusivaTerminal() const { return tipoAlocacao == QLatin1String("EXCLUSIVA_TERMINAL"); }

  // One series, one text: "01", " 001 " and "1" are series "1"; empty is "1". A text that
  // is not a whole number is kept trimmed.
  static QString normalizarSerie(const QString& serie);
  // Environment as stored: upper case, trimmed.
  static QString normalizarAmbiente(const QString& ambiente);
};
