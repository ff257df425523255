#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One money account (cash drawer, bank account, wallet) with its running balance.
struct LocalContaModel {
  QString id;
  std::optional<QString> codigo;
  QString nome;
  QString tipo = QStringLiteral("CAIXA_FISICO");
  std::optional<QString> bancoNome;
  qint64 saldoInicialCentavos = 0;
  qint64 saldoAtualCentavos = 0;
  QString corHex = QStringLiteral("#16A34A");
  QString icone = QStringLiteral("account_balance");
  bool ativo = true;

  static LocalContaModel fromMap(const QVariantMap& row);
};
