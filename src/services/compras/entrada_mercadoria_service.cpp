/*
 * Compares invoiced with counted quantities and produces divergence records, either as models or
 * as field maps ready to be stored. Both paths share one tolerance and one money calculation, so
 * they agree on what counts as a difference and what it is worth. Nothing is saved here; the
 * caller receives the list.
 */
#include "services/compras/entrada_mercadoria_service.h"

#include <cmath>

#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/uuid_util.h"

namespace {

// Absorbs binary fraction residue: 10.0005 against 10 is ignored, 10.002 is reported.
constexpr double kPeTolerancia = 0.001;

// quantity x unit price, rounded once, halves away from zero; the sign of the quantity kept
qint64 peImpacto(double quantidade, qint64 unitarioCentavos) {
  // Rounding works on the magnitude, so a surplus and a shortage of equal size differ only in
  // sign: 2.5 short at 199 centavos is 497.5, giving -498.
  const qint64 valor = DinheiroExato::totalLinha(std::fabs(quantidade), unitarioCentavos);
  return quantidade < 0 ? -valor : valor;
}

}  // namespace

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads "0.3"; whole numbers gain a
// decimal, 5 becoming "5.0".
QString EntradaMercadoriaService::numeroCurto(double v) {
  QString t = QString::number(v, 'g', 15);
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
  return t;
}

QList<EntradaDivergenciaModel> EntradaMercadoriaService::apurarDivergencias(
    const QList<ItemConferenciaEntrada>& itens) {
  QList<EntradaDivergenciaModel> out;
  for (const ItemConferenciaEntrada& i : itens) {
    const double n = i.itemNfe.quantidade;
    const double c = i.quantidadeConferida;
    EntradaDivergenciaModel d;
    if (c - n > kPeTolerancia) {
      d.tipo = TipoDivergenciaEntrada::divergenciaFisicaSobra;
      d.impactoFinanceiroCentavos = peImpacto(c - n, i.valorUnitarioCentavos);
    } else if (n - c > kPeTolerancia) {
      d.tipo = TipoDivergenciaEntrada::divergenciaFisicaFalta;
      // Still counted minus invoiced, hence negative: 8 counted of 10 at 250 centavos gives -500.
      d.impactoFinanceiroCentavos = peImpacto(c - n, i.valorUnitarioCentavos);
    } else {
      continue;
    }
    d.id = UuidUtil::v7();
    // An item without a linked product keeps the default product id and takes the invoice's
    // description.
    if (i.produto) d.produtoId = i.produto->id;
    d.descricao = i.produto ? i.produto->descricao : i.itemNfe.descricao;
    d.quantidadeEsperada = n;
    d.quantidadeApurada = c;
    out << d;
  }
  return out;
}

QList<QVariantMap> EntradaMercadoriaService::divergenciasDaContagem(const QString& preEntradaId,
                                                                    const QList<PreEntradaItemModel>& itens) {
  QList<QVariantMap> out;
  // Taken once, so all rows of one count carry the same UTC time.
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  for (const PreEntradaItemModel& i : itens) {
    const double diferenca = i.quantidadeFisica - i.quantidadeXml;
    if (std::fabs(diferenca) > kPeTolerancia) {
      const QString tipo = i.quantidadeFisica >= i.quantidadeXml ? QStringLiteral("SOBRA") : QStringLiteral("FALTA");
      out << QVariantMap{
          {"id", UuidUtil::v7()},
          {"processo_id", preEntradaId},
          {"item_id", i.id},
          {"tipo", tipo},
          {"quantidade_esperada", i.quantidadeXml},
          {"quantidade_apurada", i.quantidadeFisica},
          {"impacto_financeiro_centavos", peImpacto(diferenca, i.valorUnitarioXmlCentavos)},
          {"motivo", tipo + QStringLiteral(" identificada na conferência física: esperado ") +
                         numeroCurto(i.quantidadeXml) + QStringLiteral(", contado ") + numeroCurto(i.quantidadeFisica)},
          {"status", "PENDENTE"},
          {"criado_em", agora}};
    }
    // Independent of the count check and without tolerance, so one item can yield two rows. With
    // 10 invoiced, 9 counted and 2 damaged at 300 centavos, FALTA carries -300 and AVARIA +600;
    // read the sign together with the type.
    if (i.quantidadeAvaria > 0) {
      out << QVariantMap{{"id", UuidUtil::v7()},
                         {"processo_id", preEntradaId},
                         {"item_id", i.id},
                         {"tipo", "AVARIA"},
                         {"quantidade_esperada", 0.0},
                         {"quantidade_apurada", i.quantidadeAvaria},
                         {"impacto_financeiro_centavos", peImpacto(i.quantidadeAvaria, i.valorUnitarioXmlCentavos)},
                         {"motivo", QStringLiteral("Produto avariado: ") + numeroCurto(i.quantidadeAvaria) +
                                        QStringLiteral(" unidade(s) danificada(s)")},
                         {"status", "PENDENTE"},
                         {"criado_em", agora}};
    }
  }
  return out;
}
