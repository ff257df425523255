// The sales-by-hour analysis screen over a real local file: its states, the cross filter,
// the period and staffing dialogs, the heat map's detail and that only the newest load
// is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QTest>
#include <QThreadPool>

#include <atomic>

#include "core/app_exception.h"
#include "core/utils/clock.h"
#include "screens/relatorios/analise_vendas_horarios_dialogs.h"
#include "screens/relatorios/analise_vendas_horarios_screen.h"
#include "screenshot.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/vendas_analise_fixture.h"
#include "widgets/button/app_button.h"
#include "widgets/charts/barras_chart.h"
#include "widgets/charts/mapa_calor_chart.h"

namespace {

// Drives one screen object through its public methods and synthetic clicks, then reads back its
// state, its visible label texts and its count of started loads. The usual order is semanas() to
// write sales, abrir() to build the screen on a hand-set clock, and esperar() to run the event
// loop until the load is over. Two tests hand in their own load functions instead, one to hold a
// load back and one to count calls. The count of started loads is what tells a reload from a mere
// redraw, so many tests note it before an action and compare afterwards.
QStringList avTextos(QWidget* w) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w)) out << l->text();
  return out;
}

class AnaliseVendasHorariosScreenTest : public VendasAnaliseFixture {
 protected:
  // The base SetUp goes first because the sales helpers and db_ come from it.
  void SetUp() override {
    VendasAnaliseFixture::SetUp();
    // The clock holds UTC while the screen works in local time, hence the conversion. The dates
    // expected below hang on this value: 30 days ending here start on 14/02/2026, and 7 days start
    // on 09/03/2026.
    relogio_.set(local(2026, 3, 15, 20, 0).toUTC());  // a Sunday evening
  }
  // The order matters: the screen goes first so that it starts no further load, then the pool is
  // drained because a load may still be running, and the base fixture is torn down once no worker
  // can be using what it holds.
  void TearDown() override {
    tela_.reset();
    QThreadPool::globalInstance()->waitForDone();
    VendasAnaliseFixture::TearDown();
  }
  // Whatever clock the caller put in `d` is replaced by the fixture's. Loaders left unset stay
  // unset, and the tests that do so get their data from the stored sales. The width is a parameter
  // because the indicator cards change their layout with it.
  void abrir(AnaliseVendasHorariosDeps d = {}, int largura = 1400) {
    d.relogio = &relogio_;
    tela_ = std::make_unique<AnaliseVendasHorariosScreen>(std::move(d));
    tela_->resize(largura, 950);
    tela_->show();
  }
  // The macro keeps processing events while it polls, which lets a worker's result reach the
  // screen. A plain sleep would block that delivery. After 10 seconds it fails the test.
  void esperar() { QTRY_VERIFY_WITH_TIMEOUT(!tela_->isCarregando(), 10000); }
  // two weeks of a shop: busy lunch hours on weekdays, evenings on Friday and Saturday
  void semanas() {
    // Covers Monday 2 March to Sunday 15 March, the clock's own day. Monday to Thursday get 2 + 6
    // + 3 = 11 sales a day, a total that the custom period test relies on.
    for (int d = 0; d < 14; ++d) {
      const QDate dia = QDate(2026, 3, 2).addDays(d);
      const int dow = dia.dayOfWeek();
      vendas(2, QDateTime(dia, QTime(8, 10)), 1800);
      vendas(dow <= 5 ? 6 : 3, QDateTime(dia, QTime(12, 5)), 3500);
      vendas(3, QDateTime(dia, QTime(17, 20)), 2600);
      // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so this adds five sales on Friday,
      // Saturday and Sunday, making 16 on a Friday and 13 on each weekend day.
      if (dow >= 5) vendas(5, QDateTime(dia, QTime(20, 30)), 5200);
    }
  }

  // Declared before tela_, so it is destroyed after it: the screen keeps a bare pointer to this
  // clock.
  ManualClock relogio_;
  std::unique_ptr<AnaliseVendasHorariosScreen> tela_;
};

TEST_F(AnaliseVendasHorariosScreenTest, MostraAAnaliseDoPeriodoComOsCartoes) {
  semanas();
  abrir();
  // Read before esperar() has let a result in, so this sees the state the screen starts from.
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("carregando"));
  esperar();
  ASSERT_EQ(tela_->estadoExibido(), QStringLiteral("conteudo"));
  EXPECT_EQ(tela_->periodo(), PeriodoAnalise::dias30);
  // Both ends count: 15 days from 14 to 28 February plus 15 days in March make 30.
  EXPECT_EQ(tela_->rotuloPeriodoAtual(), QStringLiteral("14/02/2026 - 15/03/2026"));
  ASSERT_TRUE(tela_->analise().has_value());
  // Noon wins clearly: ten weekdays with 6 sales and four weekend days with 3 give 72, against 42
  // at 17h and 28 at 08h.
  EXPECT_EQ(tela_->analise()->indicadores.horarioPico, QStringLiteral("12h - 13h"));
  ASSERT_NE(tela_->graficoHorario(), nullptr);
  // One bar per hour from 06h to 22h, so the slot index is the hour minus 6. The other tests use
  // slot 6 for 12h on that basis.
  EXPECT_EQ(tela_->graficoHorario()->slotsBarras().size(), 17);
  EXPECT_EQ(tela_->graficoDiaSemana()->slotsBarras().size(), 7);
  ASSERT_NE(tela_->mapaCalor(), nullptr);
  EXPECT_TRUE(tela_->indicadoresEmUmaLinha());
  EXPECT_EQ(tela_->cartoesIndicadores().size(), 4);
  const QStringList t = avTextos(tela_.get());
  EXPECT_TRUE(t.contains(QStringLiteral("12h - 13h")));
  EXPECT_TRUE(t.contains(QStringLiteral("Estável vs. anterior")));  // nothing sold before the period
  EXPECT_TRUE(t.filter(QStringLiteral("% das vendas acontecem entre")).size() == 1);
  // the store and terminal lists and the years came with the options
  EXPECT_GE(tela_->filiais().size(), 2);
  EXPECT_EQ(tela_->anosDisponiveis(), (QList<int>{2026}));
  saveScreenshot(tela_.get(), QStringLiteral("analise_vendas_horarios"));
  tela_->resize(1400, 1900);
  saveScreenshot(tela_.get(), QStringLiteral("analise_vendas_horarios_inteira"));
}

TEST_F(AnaliseVendasHorariosScreenTest, FiltroCruzadoPorCliqueEscELimpar) {
  semanas();
  abrir();
  esperar();
  // Taken after the first load has settled, so that the differences below count nothing but the
  // reloads caused by the filters.
  const int antes = tela_->cargasIniciadas();
  // a click on the 12h bar selects that hour and reloads
  BarrasChart* horas = tela_->graficoHorario();
  ASSERT_NE(horas, nullptr);
  // Slot 6 is 06h + 6 = 12h. Asking the chart for the slot's area keeps the click right whatever
  // the chart's size.
  QTest::mouseClick(horas, Qt::LeftButton, {}, horas->areaSlot(6).center().toPoint());
  EXPECT_EQ(tela_->horaFiltro(), 12);
  // The counter goes up within the click itself, before any result is back, so it can be checked
  // without waiting.
  EXPECT_EQ(tela_->cargasIniciadas(), antes + 1);
  esperar();
  tela_->selecionarDiaSemana(2);
  esperar();
  EXPECT_EQ(tela_->textoFiltroCruzado(), QStringLiteral("Dia filtrado: Terça-feira • Horário filtrado: 12h"));
  EXPECT_TRUE(avTextos(tela_.get()).contains(tela_->textoFiltroCruzado()));
  // the weekday chart follows the hour, the hourly chart the weekday; each shows its own selection
  EXPECT_EQ(tela_->graficoHorario()->selecionado(), 6);
  // Weekdays are numbered from 1 but the bars from 0, so Tuesday, day 2, is bar 1.
  EXPECT_EQ(tela_->graficoDiaSemana()->selecionado(), 1);
  EXPECT_EQ(tela_->analise()->vendasPorHora.at(6).quantidadeVendas, 12);  // two Tuesdays at 12h
  // the same weekday again removes it
  tela_->selecionarDiaSemana(2);
  EXPECT_FALSE(tela_->diaSemanaFiltro().has_value());
  esperar();
  // Esc with a selection clears both and reloads; without one it stays
  const int antesEsc = tela_->cargasIniciadas();
  // The weekday is already off here, so Esc has just the hour left to clear. That one selection is
  // enough to cost a reload.
  tela_->escape();
  EXPECT_FALSE(tela_->horaFiltro().has_value());
  EXPECT_EQ(tela_->cargasIniciadas(), antesEsc + 1);
  esperar();
  tela_->escape();
  EXPECT_EQ(tela_->cargasIniciadas(), antesEsc + 1);
  // switching the metric or the performance chip redraws only
  tela_->definirMetricaHorario(MetricaVendaHorario::ticketMedio);
  tela_->alternarDesempenho();
  EXPECT_EQ(tela_->cargasIniciadas(), antesEsc + 1);
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("conteudo"));
  // Each noon sale was written with 3500, so the average ticket reads 35 however many sales fall
  // in the slot. That makes it a clear sign that the metric changed without new data.
  EXPECT_EQ(tela_->graficoHorario()->slotsBarras().at(6).rotuloValor, QStringLiteral("35"));
}

TEST_F(AnaliseVendasHorariosScreenTest, SoACargaMaisNovaDefineOResultado) {
  QSemaphore liberar;
  std::atomic<int> chamadas{0};
  std::atomic<bool> primeiraTerminou{false};
  AnaliseVendasHorariosDeps d;
  d.filiais = [] { return QList<OpcaoFiltroAnalise>{{"TODAS", "Todas as Filiais"}}; };
  d.terminais = [](const QString&) { return QList<OpcaoFiltroAnalise>{{"TODOS", "Todos os Terminais"}}; };
  d.anos = [](int a) { return QList<int>{a}; };
  // Runs on a pool thread, hence the atomics and the semaphore. It borrows the test's locals by
  // reference, so no call may outlive the test body.
  d.carregar = [&](const PedidoAnaliseVendas& p) {
    AnaliseVendasConsolidada a;
    a.indicadores.temDados = true;
    // fetch_add returns the old value, so exactly one call sees 0 and blocks. Later calls return
    // at once and echo the hour they were asked for, which shows whose result is on the screen.
    if (chamadas.fetch_add(1) == 0) {
      liberar.acquire();
      a.indicadores.quantidadeVendas = 1;  // stale
      primeiraTerminou = true;
      return a;
    }
    a.indicadores.quantidadeVendas = p.filtroHora.value_or(-1);
    return a;
  };
  abrir(d);
  // The first load must be inside the loader before the second is asked for; otherwise the second
  // could take the blocking branch.
  QTRY_COMPARE(chamadas.load(), 1);
  tela_->selecionarHora(9);
  // Returns although the first load is still blocked, so the loading state follows the newest
  // request and not the number of running ones.
  esperar();
  EXPECT_EQ(tela_->analise()->indicadores.quantidadeVendas, 9);
  liberar.release();
  QTRY_VERIFY(primeiraTerminou.load());
  // The flag is set just before the loader returns, so the pool is waited for as well. The rounds
  // of events then give the late result, with quantity 1, its chance to reach the screen; the 9
  // must survive it.
  QThreadPool::globalInstance()->waitForDone();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(tela_->analise()->indicadores.quantidadeVendas, 9);
  EXPECT_FALSE(tela_->isCarregando());
}

TEST_F(AnaliseVendasHorariosScreenTest, HorarioIlegivelMostraOAvisoDeFalhaEPeriodoVazioOSeu) {
  // The override replaces the stored time with text that has a valid day but no readable hour. The
  // day lies inside the 30-day period, so the row is part of the load.
  vendas(1, local(2026, 3, 10, 10), 1000, {{"data_hora", "2026-03-10 lixo"}});
  abrir();
  esperar();
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("erro"));
  EXPECT_TRUE(avTextos(tela_.get()).contains(QStringLiteral("Não foi possível carregar os dados. Tente novamente.")));
  {
    // The guard lives just for the delete and is gone before the screen reads again.
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM vendas"));
  }
  tela_->carregarDados();
  esperar();
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("aviso"));
  EXPECT_TRUE(avTextos(tela_.get()).contains(QStringLiteral("Não há vendas no período selecionado.")));
}

TEST_F(AnaliseVendasHorariosScreenTest, SeletorDePeriodoSoAplicaAoConfirmar) {
  semanas();
  abrir();
  esperar();
  const int cargas = tela_->cargasIniciadas();
  {
    QPointer<SeletorPeriodoAnaliseDialog> d = tela_->abrirSeletorPeriodo();
    // Shortcuts change the dialog's own choice and summary. The screen's period and load count,
    // compared after reject(), show that none of it leaked out.
    d->aplicarAtalho(PeriodoAnalise::hoje);
    EXPECT_TRUE(d->resumo().endsWith(QStringLiteral("(1 dia)")));
    d->aplicarAtalho(PeriodoAnalise::dias7);
    EXPECT_EQ(d->resumo(), QStringLiteral("Intervalo: 09/03/2026 até 15/03/2026 (7 dias)"));
    d->reject();
  }
  EXPECT_EQ(tela_->periodo(), PeriodoAnalise::dias30);
  EXPECT_EQ(tela_->cargasIniciadas(), cargas);

  QPointer<SeletorPeriodoAnaliseDialog> d = tela_->abrirSeletorPeriodo();
  d->aplicarAtalho(PeriodoAnalise::anoEspecifico, 2025);
  EXPECT_EQ(d->escolha().fim, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
  saveScreenshot(d, QStringLiteral("analise_seletor_periodo"));
  // Setting either date by hand has to turn the year shortcut into a custom period and drop its
  // year. Otherwise the choice would still carry 2025 alongside dates in 2026.
  d->definirInicio(QDate(2026, 3, 9));
  d->definirFim(QDate(2026, 3, 10));
  EXPECT_EQ(d->escolha().periodo, PeriodoAnalise::personalizado);
  EXPECT_FALSE(d->escolha().ano.has_value());
  auto* aplicar = d->findChild<QPushButton*>(QStringLiteral("seletorPeriodoAplicar"));
  ASSERT_NE(aplicar, nullptr);
  QTest::mouseClick(aplicar, Qt::LeftButton);
  EXPECT_EQ(tela_->periodo(), PeriodoAnalise::personalizado);
  EXPECT_EQ(tela_->cargasIniciadas(), cargas + 1);
  esperar();
  // Monday 9 and Tuesday 10 March have 11 sales each, so both end days are counted in full.
  EXPECT_EQ(tela_->analise()->indicadores.quantidadeVendas, 2 * 11);
  // no pill is highlighted for a custom period
  for (QPushButton* b : tela_->findChildren<QPushButton*>())
    if (b->objectName().startsWith(QStringLiteral("pilula"))) {
      EXPECT_FALSE(b->property("ativa").toBool()) << b->objectName().toStdString();
    }

  // a past year runs to 31 December; the current year to now
  tela_->selecionarAno(2025);
  EXPECT_EQ(tela_->dataFim(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
  EXPECT_EQ(tela_->rotuloPeriodoAtual(), QStringLiteral("Ano 2025 (01/01/2025 - 31/12/2025)"));
  tela_->selecionarAno(2026);
  // Exact equality works because the clock stands still until it is set.
  EXPECT_EQ(tela_->dataFim(), relogio_.now().toLocalTime());
  esperar();
}

TEST_F(AnaliseVendasHorariosScreenTest, ParametrosDaEscalaRecarregamAoAplicar) {
  semanas();
  abrir();
  esperar();
  {
    QPointer<ConfiguracaoEscalaDialog> d = tela_->abrirConfiguracaoEscala();
    EXPECT_EQ(d->textoMinutos(), QStringLiteral("3,0 minutos"));
    EXPECT_EQ(d->textoOcupacao(), QStringLiteral("85%"));
    // The two positions used here, 18 for 10.0 and 10 for 6.0, fit half a minute per step starting
    // at 1.0.
    d->sliderMinutos()->setValue(18);
    EXPECT_EQ(d->textoMinutos(), QStringLiteral("10,0 minutos"));
    d->reject();
  }
  QPointer<ConfiguracaoEscalaDialog> d = tela_->abrirConfiguracaoEscala();
  EXPECT_EQ(d->textoMinutos(), QStringLiteral("3,0 minutos"));  // nothing kept from the cancelled one
  saveScreenshot(d, QStringLiteral("analise_configuracao_escala"));
  d->sliderMinutos()->setValue(10);  // 6.0
  d->sliderOcupacao()->setValue(0);  // 50 %
  const int cargas = tela_->cargasIniciadas();
  d->aplicar();
  // Exact comparison is fine here: 6.0 and 0.5 have exact binary forms.
  EXPECT_EQ(tela_->minutosPorAtendimento(), 6.0);
  EXPECT_EQ(tela_->ocupacaoAlvo(), 0.5);
  EXPECT_EQ(tela_->cargasIniciadas(), cargas + 1);
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("carregando"));
  esperar();
}

TEST_F(AnaliseVendasHorariosScreenTest, CelulaDoMapaEPicosAbremSeusDialogos) {
  semanas();
  abrir();
  esperar();
  MapaCalorChart* mapa = tela_->mapaCalor();
  ASSERT_NE(mapa, nullptr);
  // Monday (row 0) at 08h (column 2 from 06h): two sales on each of the period's four Mondays that had them
  const QPoint ponto = mapa->retanguloCelula(0, 2).center().toPoint();
  // The average divides by every Monday in the period, not just those with sales: 4 sales over 16
  // and 23 February and 2 and 9 March give 1,0 a day.
  EXPECT_TRUE(mapa->dicaEm(ponto).startsWith(QStringLiteral("Segunda às 08h\n• 4 vendas (Média: 1,0/dia)")))
      << mapa->dicaEm(ponto).toStdString();
  // Takes the weekday number and the hour themselves, unlike retanguloCelula(), which takes a row
  // and a column. Monday at 08h is (1, 8) here and (0, 2) there.
  QPointer<DetalheCelulaCalorDialog> oito = tela_->mostrarDetalheCelula(1, 8);
  ASSERT_TRUE(oito);
  EXPECT_EQ(oito->titulo(), QStringLiteral("Segunda às 8h"));
  EXPECT_TRUE(oito->comparacao().endsWith(QStringLiteral("% abaixo da média geral de horários.")));
  oito->reject();
  // Monday noon has 6 sales on each of two Mondays, 12 in all or 3,0 a day, which puts it on the
  // other side of the average.
  QPointer<DetalheCelulaCalorDialog> detalhe = tela_->mostrarDetalheCelula(1, 12);
  ASSERT_TRUE(detalhe);
  saveScreenshot(detalhe, QStringLiteral("analise_detalhe_celula"));
  EXPECT_TRUE(detalhe->comparacao().endsWith(QStringLiteral("% acima da média geral de horários.")));
  detalhe->reject();
  // a cell without a sale still opens, below the average
  QPointer<DetalheCelulaCalorDialog> vazia = tela_->mostrarDetalheCelula(1, 6);
  ASSERT_TRUE(vazia);
  // No sales against a positive average is a drop of exactly 100 %, whatever that average is.
  EXPECT_EQ(vazia->comparacao(), QStringLiteral("-100,0% abaixo da média geral de horários."));
  vazia->reject();
  QPointer<TodosPicosDialog> picos = tela_->abrirTodosPicos();
  EXPECT_EQ(picos->linhas(), 5);
  // a list to read: the keys open on its way out, where Enter and Tab act, not on the list's body
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        auto* b = qobject_cast<AppButton*>(QApplication::focusWidget());
        // Focus arrives through the event loop, hence the polling. The QPointer is tested first
        // because it turns null if the dialog is destroyed meanwhile, and the cast gives null when
        // nothing has focus.
        return picos && b && picos->isAncestorOf(b) && b->label() == QStringLiteral("Fechar");
      },
      2000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
  picos->reject();
}

TEST_F(AnaliseVendasHorariosScreenTest, IndicadoresQuebramEmDuasColunasAbaixoDe950) {
  semanas();
  abrir({}, 1100);
  esperar();
  EXPECT_TRUE(tela_->indicadoresEmUmaLinha());
  tela_->resize(900, 950);
  // Lets the pending layout work run before the arrangement is read. The content state checked
  // afterwards shows that narrowing the window did not disturb the loaded data.
  QCoreApplication::processEvents();
  EXPECT_FALSE(tela_->indicadoresEmUmaLinha());
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("conteudo"));
}

TEST_F(AnaliseVendasHorariosScreenTest, OutraLojaVoltaOTerminalParaTodosERecarregaSuaLista) {
  std::atomic<int> cargas{0};
  AnaliseVendasHorariosDeps d;
  d.filiais = [] {
    return QList<OpcaoFiltroAnalise>{{"TODAS", "Todas as Filiais"}, {"f1", "Matriz"}, {"f2", "Centro"}};
  };
  d.terminais = [](const QString& f) {
    QList<OpcaoFiltroAnalise> l{{"TODOS", "Todos os Terminais"}};
    if (f != QLatin1String("f2")) l << OpcaoFiltroAnalise{"t1", "Caixa Matriz"};
    if (f != QLatin1String("f1")) l << OpcaoFiltroAnalise{"t2", "Caixa Centro"};
    return l;
  };
  d.anos = [](int) { return QList<int>{}; };  // an empty answer keeps the current year
  d.carregar = [&](const PedidoAnaliseVendas&) {
    ++cargas;
    return AnaliseVendasConsolidada::vazio();
  };
  abrir(d);
  esperar();
  EXPECT_EQ(tela_->terminais().size(), 3);
  EXPECT_EQ(tela_->anosDisponiveis(), (QList<int>{2026}));
  tela_->selecionarTerminal(QStringLiteral("t1"));
  esperar();
  const int antes = cargas.load();
  tela_->selecionarFilial(QStringLiteral("f2"));
  // Checked without waiting: the terminal is reset in the call itself, before the new list
  // arrives, so the load never asks for store f2 with terminal t1.
  EXPECT_EQ(tela_->terminalSelecionado(), QStringLiteral("TODOS"));
  QTRY_COMPARE(tela_->terminais().size(), 2);
  EXPECT_EQ(tela_->terminais().at(1).id, QStringLiteral("t2"));
  // Changing the store also changes the terminal, yet the two together must cost a single load.
  QTRY_COMPARE(cargas.load(), antes + 1);
  esperar();
  EXPECT_EQ(tela_->estadoExibido(), QStringLiteral("aviso"));
}

}  // namespace
