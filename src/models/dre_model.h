#pragma once

#include <QList>
#include <QString>

// One line of the income statement, with its sub-lines.
struct DreLinhaModel {
  QString codigo;  // "1.0", "1.1" ... "9.0"
  QString descricao;
  qint64 valorCentavos = 0;
  double percentualVertical = 0;  // of the net operating revenue
  bool totalizador = false;
  bool destaque = false;
  QString tendencia = QStringLiteral("NEUTRO");  // POSITIVO, NEGATIVO or NEUTRO
  QList<DreLinhaModel> subLinhas;

  // 12.345 reads "12,3%".
  QString percentualVerticalFormatado() const;
};

// The income statement of a period: the nine top-level lines with the headline figures.
struct DreDemonstrativoModel {
  qint64 receitaBrutaCentavos = 0;
  qint64 receitaLiquidaCentavos = 0;
  qint64 lucroBrutoCentavos = 0;
  double margemBrutaPercentual = 0;
  qint64 despesasOperacionaisCentavos = 0;
  qint64 ebitdaCentavos = 0;
  double margemEbitdaPercentual = 0;
  qint64 lucroLiquidoCentavos = 0;
  double margemLiquidaPercentual = 0;
  qint64 pontoEquilibrioCentavos = 0;
  double margemContribuicaoPercentual = 0;
  // false when the contribution margin is not positive while there are fixed expenses: no
  // revenue reaches the break-even then
  bool equilibrioAtingivel = true;
  QList<DreLinhaModel> linhas;

  QString receitaBrutaFormatada() const;
  QString ebitdaFormatado() const;
  QString pontoEquilibrioFormatado() const {
    return textoPontoEquilibrio(pontoEquilibrioCentavos, equilibrioAtingivel);
  }
  // How a break-even reads on every screen that shows one: "Não atingível" when no revenue
  // reaches it, else the amount.
  static QString textoPontoEquilibrio(qint64 centavos, bool atingivel);
  // Whether any revenue reaches the break-even: a positive contribution margin, or nothing fixed
  // to pay.
  static bool equilibrioAlcancavel(qint64 contribuicaoCentavos, qint64 fixasCentavos) {
    return contribuicaoCentavos > 0 || fixasCentavos == 0;
  }
  // The line with the code, at any depth; nullptr when absent.
  const DreLinhaModel* linha(const QString& codigo) const;
};

// One record behind a line of the statement (the audit drill-down).
struct DreLancamentoDetalhe {
  QString id;
  QString tipo;  // VENDA, DEVOLUCAO, ITEM_CMV, TAXA_ADQUIRENTE, CONTA_PAGAR, FINANCEIRO
  QString documento;
  QString data;
  QString descricao;
  qint64 valorCentavos = 0;
  QString infoExtra;
  QString status;
};
