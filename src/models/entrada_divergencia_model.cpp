/*
 * Decides whether a counted item differs from the note and words each kind of divergence for the
 * user. The text is built on request from the record's kind, description and quantities, and
 * nothing is stored.
 */
#include "models/entrada_divergencia_model.h"

#include "core/utils/mask_utils.h"

#include <cmath>

namespace {
QString peQ1(double v) { return MaskUtils::formatarQuantidade(v, 1); }
QString peP2(double v) { return MaskUtils::formatarQuantidade(v, 2); }
}  // namespace

// Works in both directions, for surplus and shortage. The 0.001 margin absorbs floating-point
// noise: 10 against 10.0005 is no divergence, 10 against 9.99 is one.
bool ItemConferenciaEntrada::temDivergenciaFisica() const {
  return std::fabs(quantidadeConferida - itemNfe.quantidade) > 0.001;
}

QString EntradaDivergenciaModel::descricaoDetalhada() const {
  const QString entre = QLatin1Char('"') + descricao + QLatin1Char('"');
  switch (tipo) {
    case TipoDivergenciaEntrada::precoMaior:
      return QStringLiteral("Pedido negociou R$ %1 / un, mas fornecedor faturou a R$ %2 / un.")
          .arg(peP2(0), peP2(quantidadeEsperada));
    case TipoDivergenciaEntrada::precoMenor:
      return QStringLiteral("Pedido foi fechado em R$ %1, mas nota veio por R$ %2 (Vantajoso).")
          .arg(peP2(0), peP2(quantidadeEsperada));
    case TipoDivergenciaEntrada::quantidadeMaior:
      return QStringLiteral("Foram solicitadas %1 un, mas foram faturadas %2 un na NF-e.")
          .arg(peQ1(0), peQ1(quantidadeEsperada));
    case TipoDivergenciaEntrada::quantidadeMenor:
      return QStringLiteral("Foram solicitadas %1 un, mas a nota só faturou %2 un.")
          .arg(peQ1(0), peQ1(quantidadeEsperada));
    case TipoDivergenciaEntrada::itemNaoPedido:
      return QStringLiteral("O produto %1 não fazia parte da ordem de compra autorizada.").arg(entre);
    case TipoDivergenciaEntrada::itemNaoFaturado:
      // Both values go in through a single arg call, so a "%2" inside the product description
      // stays as text; chained calls would replace it.
      return QStringLiteral("O item %1 estava no pedido (%2 un), mas não consta nos itens da nota fiscal.")
          .arg(entre, peQ1(0));
    // In the two physical kinds quantidadeEsperada is the note's figure and quantidadeApurada the
    // count, in that order.
    case TipoDivergenciaEntrada::divergenciaFisicaSobra:
      return QStringLiteral("A nota faturou %1 un, mas a conferência física contou %2 un.")
          .arg(peQ1(quantidadeEsperada), peQ1(quantidadeApurada));
    case TipoDivergenciaEntrada::divergenciaFisicaFalta:
      return QStringLiteral("A nota faturou %1 un, mas fisicamente só chegaram %2 un.")
          .arg(peQ1(quantidadeEsperada), peQ1(quantidadeApurada));
    case TipoDivergenciaEntrada::despesaNaoPrevista:
      return QStringLiteral("Divergência de frete ou despesas adicionais incluídas na nota fiscal.");
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind lacks a text.
  return {};
}
