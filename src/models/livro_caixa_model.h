#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One cash-book entry: money into or out of a money account, with the names the listing
// joins and, once loaded, the running balance after it.
struct LivroCaixaModel {
  std::optional<QString> id;
  QDateTime dataMovimento;
  QString tipo;  // ENTRADA, SAIDA, TRANSFERENCIA_ENTRADA, TRANSFERENCIA_SAIDA
  QString descricao;
  std::optional<QString> documentoNumero;
  qint64 valorCentavos = 0;
  int version = 1;  // as read: a save writes over this one only
  std::optional<QString> localContaId;
  std::optional<QString> localContaDestinoId;
  std::optional<QString> planoContaId;
  QString origem = QStringLiteral("MANUAL");
  std::optional<QString> origemId;
  std::optional<QString> formaPagamentoNome;
  std::optional<QString> observacao;
  std::optional<QString> usuarioNome;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  std::optional<QString> localContaNome;
  std::optional<QString> localContaCorHex;
  std::optional<QString> localContaIcone;
  std::optional<QString> localContaDestinoNome;
  std::optional<QString> planoContaNome;
  std::optional<QString> planoContaCodigo;
  std::optional<QString> planoContaCorHex;
  std::optional<QString> planoContaIcone;
  std::optional<qint64> saldoAcumuladoCentavos;

  bool isEntrada() const { return tipo == QLatin1String("ENTRADA") || tipo == QLatin1String("TRANSFERENCIA_ENTRADA"); }
  bool isSaida() const { return tipo == QLatin1String("SAIDA") || tipo == QLatin1String("TRANSFERENCIA_SAIDA"); }
  bool isTransferencia() const {
    return tipo.startsWith(QLatin1String("TRANSFERENCIA")) || origem == QLatin1String("TRANSFERENCIA");
  }
  // Labels of the origin and of the type as the cash book shows them.
  QString origemFormatada() const;
  QString tipoFormatado() const;
  // The signed effect on a balance: other types move nothing.
  qint64 efeitoCentavos() const { return isEntrada() ? valorCentavos : (isSaida() ? -valorCentavos : 0); }

  static LivroCaixaModel fromMap(const QVariantMap& row);
  // The stored columns (no joined names, no running balance, no version).
  QVariantMap toMap() const;
};
