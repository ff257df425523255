#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// The purchasing parameters: one row of `compra_configuracoes` with the id "padrao".
struct CompraConfiguracaoModel {
  static inline const QString kIdPadrao = QStringLiteral("padrao");

  QString id = kIdPadrao;
  int coberturaDiasPadrao = 30;
  int prazoEntregaPadraoDias = 3;
  int estoqueSegurancaDiasPadrao = 3;
  int frequenciaRevisaoDias = 7;
  int periodoAnaliseVendasDias = 90;
  double pesoVenda7d = 0.50;
  double pesoVenda30d = 0.35;
  double pesoVenda90d = 0.15;
  bool considerarPedidosAbertos = true;
  bool considerarDevolucoes = true;
  bool considerarPerdas = true;
  bool bloquearPedidosExcesso = true;
  int compararPedidoCompra = 1;  // 0 direct entry, 1 suggested comparison, 2 order required
  QString modoConferenciaPadrao = QStringLiteral("ASSISTIDA");  // or "CEGA"
  double toleranciaPrecoPct = 0.0;
  double toleranciaQtdPct = 0.0;
  bool permitirEntradaSemPedido = true;
  bool biparMultiplicadorHabilitado = true;
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // Missing or NULL columns take the defaults; a flag is false only when it holds 0.
  static CompraConfiguracaoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // the 20 columns
};
