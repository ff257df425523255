/*
 * Declares the money-account record and its conversions from and to a row. The initial values
 * equal what fromMap gives for absent columns, except criadoEm, which starts invalid here.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One money account (cash drawer, bank account, wallet) with its running balance.
struct LocalContaModel {
  // While empty, toMap writes a fresh id without storing it here.
  QString id;
  std::optional<QString> codigo;
  QString nome;
  std::optional<QString> descricao;
  QString tipo = QStringLiteral("CAIXA_FISICO");
  std::optional<QString> bancoNome;
  std::optional<QString> agencia;
  std::optional<QString> conta;
  qint64 saldoInicialCentavos = 0;
  qint64 saldoAtualCentavos = 0;
  QString corHex = QStringLiteral("#16A34A");
  QString icone = QStringLiteral("account_balance");
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  static LocalContaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
