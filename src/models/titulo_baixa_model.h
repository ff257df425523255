#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One settlement of a payable ("PAGAR") or receivable ("RECEBER") title, in force
// ("EFETIVADA") or reversed ("ESTORNADA"). Only read: the settlement and the reversal
// write their rows themselves.
struct TituloBaixaModel {
  QString id;
  QString tipo = QStringLiteral("RECEBER");
  QString tituloId;
  QDateTime dataBaixa;
  qint64 valorPagoCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 jurosMultaCentavos = 0;
  std::optional<QString> formaPagamentoNome;
  std::optional<QString> localContaId;
  std::optional<QString> caixaId;
  std::optional<QString> observacao;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  QString status = QStringLiteral("EFETIVADA");
  std::optional<QDateTime> estornadoEm;
  std::optional<QString> estornadoPor;
  std::optional<QString> motivoEstorno;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;

  bool isEfetivada() const { return status == QLatin1String("EFETIVADA"); }
  bool isEstornada() const { return status == QLatin1String("ESTORNADA"); }

  // Throws AppException when the date is missing or unreadable or an amount is no number.
  static TituloBaixaModel fromMap(const QVariantMap& row);
};
