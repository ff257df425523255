// The painted charts of the kit: scale, labels, tooltip placement, the donut's arcs and
// bar heights, and that each renders offscreen without a Qt warning.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

#include "widgets/charts/barras_chart.h"
#include "widgets/charts/curva_vendas_chart.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/mapa_calor_chart.h"

namespace {

// Kept outside the functions because a Qt message handler is a plain function pointer and cannot
// capture a local list. pintar() empties it at the start of each call.
QStringList avisosQt;
void guardarAviso(QtMsgType tipo, const QMessageLogContext&, const QString& msg) {
  if (tipo >= QtWarningMsg) avisosQt << msg;
}

// Paints the widget into an image and answers the warnings Qt printed meanwhile.
QStringList pintar(QWidget& w, const QSize& tamanho) {
  avisosQt.clear();
  const auto anterior = qInstallMessageHandler(guardarAviso);
  w.resize(tamanho);
  QImage img(tamanho, QImage::Format_ARGB32);
  img.fill(Qt::white);
  w.render(&img);
  qInstallMessageHandler(anterior);
  return avisosQt;
}

// Values are in centavos. Each point gets its index as the short label, "Dia" and the index as the
// long one, and a count of 1, which the tooltip shows as "(1 vendas)".
QList<PontoCurvaVendas> pontos(const QList<qint64>& valores) {
  QList<PontoCurvaVendas> out;
  for (int i = 0; i < valores.size(); ++i)
    out << PontoCurvaVendas{QString::number(i), QStringLiteral("Dia %1").arg(i), valores.at(i), 1};
  return out;
}

TEST(CurvaVendasChartTest, EscalaRotulosETooltipNasBordas) {
  // With nothing sold the scale still runs to R$ 100, so the labels stay distinct. A highest value
  // of 40000 centavos, R$ 400, gives a top of 500, and four steps of 125 between the five labels.
  EXPECT_EQ(CurvaVendasChart::rotulosValor(pontos({0, 0, 0})),
            (QStringList{"R$ 0", "R$ 25", "R$ 50", "R$ 75", "R$ 100"}));
  EXPECT_EQ(CurvaVendasChart::topoEscala(pontos({10000, 40000})), 500.0);
  EXPECT_EQ(CurvaVendasChart::rotulosValor(pontos({40000})).at(1), QStringLiteral("R$ 125"));

  // Thirty points show every second label, 0 to 28, and then the last one, 29, although it sits
  // right beside 28. Eight points show all of theirs.
  QList<int> esperados;
  for (int i = 0; i <= 28; i += 2) esperados << i;
  esperados << 29;
  EXPECT_EQ(CurvaVendasChart::rotulosTempoVisiveis(30), esperados);
  EXPECT_EQ(CurvaVendasChart::rotulosTempoVisiveis(8).size(), 8);

  CurvaVendasChart c;
  c.setPontos(pontos({100, 5000, 20000, 300}));
  const QSize tam(600, 215);
  // At both ends the box is held inside the plot, which starts 52 pixels from the left and ends 16
  // before the right edge: 584 in a width of 600.
  EXPECT_DOUBLE_EQ(c.caixaTooltip(0, tam).left(), 52.0);
  EXPECT_DOUBLE_EQ(c.caixaTooltip(3, tam).right(), 600.0 - 16);
  // the highest point's box would rise above the plot: it goes under the point
  const QSize baixoTam(600, 120);
  const QRectF alto = c.caixaTooltip(2, baixoTam);
  EXPECT_GT(alto.top(), c.posicaoPonto(2, baixoTam).y());
  const QRectF baixo = c.caixaTooltip(3, tam);
  EXPECT_LT(baixo.bottom(), c.posicaoPonto(3, tam).y());
  EXPECT_EQ(c.textoTooltip(1), QStringLiteral("Dia 1: R$ 50,00 (1 vendas)"));

  // at the first frame the points lie on the baseline
  c.setProgresso(0);
  // The plot starts 16 pixels down and leaves 28 below it, so the baseline in a height of 215 is
  // at 16 + 171 = 187.
  EXPECT_DOUBLE_EQ(c.posicaoPonto(2, tam).y(), 16.0 + (215 - 16 - 28));
}

TEST(CurvaVendasChartTest, PonteiroEscolheOPontoMaisProximo) {
  // Four points over 300 pixels are 100 apart, counted from the left edge at 52. A position past
  // the end gives the last point, a single point is always 0, and an empty series gives no index.
  EXPECT_EQ(CurvaVendasChart::indiceEm(52, 300, 4), 0);
  EXPECT_EQ(CurvaVendasChart::indiceEm(52 + 149, 300, 4), 1);  // 1.49 steps
  EXPECT_EQ(CurvaVendasChart::indiceEm(52 + 150, 300, 4), 2);  // 1.5 steps: away from zero
  EXPECT_EQ(CurvaVendasChart::indiceEm(5000, 300, 4), 3);
  EXPECT_EQ(CurvaVendasChart::indiceEm(0, 300, 1), 0);
  EXPECT_FALSE(CurvaVendasChart::indiceEm(100, 300, 0).has_value());

  CurvaVendasChart c;
  c.setPontos(pontos({100, 200, 300}));
  // 368 is 52 on the left, 300 of plot and 16 on the right. Three points are then 150 apart, so
  // the pointer at 160 into the plot is nearest to point 1.
  c.resize(368, 215);  // plot 300 wide
  c.show();
  QTest::mouseMove(&c, QPoint(52 + 160, 100));
  EXPECT_EQ(c.indiceHover(), 1);
  QEvent saida(QEvent::Leave);
  QApplication::sendEvent(&c, &saida);
  EXPECT_FALSE(c.indiceHover().has_value());
}

TEST(DonutChartTest, ArcosComFolgaESemFatiasInvisiveis) {
  const QList<DonutChart::Arco> um = DonutChart::arcos({{500, Qt::red}}, 1.0);
  ASSERT_EQ(um.size(), 1);
  EXPECT_DOUBLE_EQ(um.first().inicio, 0.0);
  // A slice that fills the circle still gives up 0.02 radian for the gap.
  EXPECT_NEAR(um.first().varredura, 2 * M_PI - 0.02, 1e-12);
  EXPECT_TRUE(DonutChart::arcos({{500, Qt::red}}, 0.0).isEmpty());
  EXPECT_TRUE(DonutChart::arcos({{0, Qt::red}, {0, Qt::blue}}, 1.0).isEmpty());
  // a slice of 0.2 % is never drawn, and the next starts after its full angle
  const QList<DonutChart::Arco> dois = DonutChart::arcos({{2, Qt::red}, {998, Qt::blue}}, 1.0);
  ASSERT_EQ(dois.size(), 1);
  EXPECT_EQ(dois.first().cor, QColor(Qt::blue));
  // Two parts in 1000 are about 0.0126 radian, less than the 0.02 gap, so nothing would be left to
  // draw. The blue slice still starts at 0.0126, which keeps every angle true to its share.
  EXPECT_NEAR(dois.first().inicio, 0.002 * 2 * M_PI, 1e-12);
}

TEST(BarrasChartTest, AlturaPelaEscalaComMinimoDeQuatro) {
  EXPECT_DOUBLE_EQ(BarrasChart::alturaBarra(5, 10, 178), 89.0);
  EXPECT_DOUBLE_EQ(BarrasChart::alturaBarra(0, 10, 178), 0.0);
  EXPECT_DOUBLE_EQ(BarrasChart::alturaBarra(-3, 10, 178), 0.0);
  // 0.01 of 10 would be 0.178 pixel, so it is raised to 4 and stays visible. Zero and negative
  // values get no such minimum, and a value above the scale is cut at the full 178.
  EXPECT_DOUBLE_EQ(BarrasChart::alturaBarra(0.01, 10, 178), 4.0);
  EXPECT_DOUBLE_EQ(BarrasChart::alturaBarra(50, 10, 178), 178.0);

  BarrasChart b;
  EstiloBarras e;
  e.escala = 10;
  b.setDados({{"06h", "", {0}}, {"07h", "5", {5}}}, e);
  b.resize(200, 232);
  // 54 of the 232 pixels are not available to the bars, which leaves 178, and 5 on a scale of 10
  // takes half of that.
  EXPECT_DOUBLE_EQ(b.barrasDoSlot(1).first().height(), (232 - 54) * 0.5);
  EXPECT_DOUBLE_EQ(b.barrasDoSlot(0).first().height(), 0.0);
  QList<int> clicados;
  QObject::connect(&b, &BarrasChart::slotClicado, [&](int i) { clicados << i; });
  b.show();
  // Two slots share 200 pixels, so x = 150 is the second and x = 20 the first. The whole column
  // answers a click: the label below, the space above, and even a slot whose bar has no height.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(150, 220));  // on the hour label
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(clicados, (QList<int>{1, 0}));
}

TEST(GraficosPintadosTest, RenderizamOffscreenSemAvisos) {
  CurvaVendasChart curva;
  curva.setPontos(pontos({0, 12000, 3000, 45000, 8000, 0, 22000}));
  curva.setIndiceHover(3);
  EXPECT_TRUE(pintar(curva, {700, 215}).isEmpty());
  // A single point has no distance to a neighbour, and index 3, hovered above, no longer exists in
  // the new list.
  curva.setPontos(pontos({1000}));
  EXPECT_TRUE(pintar(curva, {700, 215}).isEmpty());
  EXPECT_TRUE(pintar(curva, {40, 20}).isEmpty());  // no room for a plot

  DonutChart donut;
  donut.setFatias({{7000, QColor(0x16, 0xA3, 0x4A)}, {3000, QColor(0x25, 0x63, 0xEB)}});
  donut.setProgresso(0.5);
  EXPECT_TRUE(pintar(donut, {125, 125}).isEmpty());

  BarrasChart barras;
  EXPECT_TRUE(pintar(barras, {300, 232}).isEmpty());  // "Sem dados"
  // Each slot holds two bars here, and the second has only zeros and an empty value label.
  barras.setDados({{"Seg", "R$ 120", {120, 60}}, {"Ter", "", {0, 0}}}, EstiloBarras{});
  barras.setSelecionado(0);
  EXPECT_TRUE(pintar(barras, {300, 232}).isEmpty());

  MapaCalorChart mapa;
  // Only one of the four cells has data, at row 0 and column 1. That cell brings its own hint; the
  // others take theirs from the function, as the last two checks show.
  mapa.setDados({"Segunda", "Terça"}, {"06h", "07h"}, {{0, 1, Qt::blue, true, "Segunda às 07h"}}, Qt::white,
                [](int, int) { return QStringLiteral("Sem vendas"); });
  EXPECT_EQ(mapa.minimumSizeHint().width(), 620);
  EXPECT_TRUE(pintar(mapa, {700, mapa.sizeHint().height()}).isEmpty());
  EXPECT_EQ(mapa.dicaEm(mapa.retanguloCelula(0, 1).center().toPoint()), QStringLiteral("Segunda às 07h"));
  EXPECT_EQ(mapa.dicaEm(mapa.retanguloCelula(1, 0).center().toPoint()), QStringLiteral("Sem vendas"));
}

}  // namespace
