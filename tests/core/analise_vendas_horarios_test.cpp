// The sales-by-hour analysis over a real local file: hour span, weekday and heat map,
// peaks, parts of the day, staffing, the previous period, filters and bad input.
#include "services/relatorios/analise_vendas_horarios_service.h"

#include "support/vendas_analise_fixture.h"

#include "core/app_exception.h"
#include "support/preparo_do_teste.h"

namespace {

// Seeds sales into a local store through the base fixture's vendas(), then runs the service and
// compares the consolidated result with figures worked out by hand. Each analysis reads the sales
// stored at the moment of the call, so tests insert, analyse, insert more and analyse again, and
// the order of those steps decides the expected counts. The derived heat map fixture adds a fixed
// first week of sales for the tests on levels, peaks and cross filters. The period arithmetic at
// the end needs neither the store nor the service.
class AnaliseVendasHorariosTest : public VendasAnaliseFixture {
 protected:
  // Takes the request by value and overwrites only its two dates, so filters and staffing
  // parameters set by the caller survive.
  AnaliseVendasConsolidada analisar(const QDate& de, const QDate& ate, PedidoAnaliseVendas p = {}) {
    // Both ends sit at noon on purpose: the service has to widen them to whole days. Sales at 10h
    // on the first day or late on the last one would be lost if the times were used literally.
    p.dataInicio = QDateTime(de, QTime(12, 0));
    p.dataFim = QDateTime(ate, QTime(12, 0));
    return servico_.carregarAnalise(p);
  }
  // The pointer leads into the list held by the analysis, so it is valid only while that object
  // lives. It is null for an hour outside the span; callers dereference it directly because they
  // ask for 9 and 10, inside the 6 to 22 minimum.
  static const VendaHoraItem* hora(const AnaliseVendasConsolidada& a, int h) {
    for (const VendaHoraItem& i : a.vendasPorHora)
      if (i.hora == h) return &i;
    return nullptr;
  }
  static const MapaCalorCelulaItem& celula(const AnaliseVendasConsolidada& a, int dia, int h) {
    for (const MapaCalorCelulaItem& c : a.mapaCalor)
      if (c.diaSemana == dia && c.hora == h) return c;
    // ADD_FAILURE marks the test as failed without stopping it, so a default cell is still needed
    // to return. It is static because the function returns a reference.
    ADD_FAILURE() << "sem célula " << dia << "-" << h;
    static MapaCalorCelulaItem nenhuma;
    return nenhuma;
  }

  AnaliseVendasHorariosService servico_;
  // two whole weeks, Monday 2 March to Sunday 15 March 2026: every weekday twice
  const QDate segunda_{2026, 3, 2};
  // Two full weeks make the divisor for any weekday average 2, which the heat map figures rely on.
  const QDate domingo_{2026, 3, 15};
};

TEST_F(AnaliseVendasHorariosTest, PeriodoSemVendasDaOResultadoVazio) {
  // Three ways of not counting: cancelled and outside the period, cancelled inside it, and deleted
  // inside it.
  vendas(1, local(2026, 2, 1, 10), 1000, {{"status", "CANCELADA"}});
  vendas(1, local(2026, 3, 3, 10), 1000, {{"status", "CANCELADA"}});
  vendas(1, local(2026, 3, 4, 10), 1000, {{"deletado_em", "2026-03-04T14:00:00.000Z"}});
  const AnaliseVendasConsolidada a = analisar(segunda_, domingo_);
  EXPECT_FALSE(a.indicadores.temDados);
  EXPECT_EQ(a.indicadores.horarioPico, QStringLiteral("--"));
  EXPECT_EQ(a.indicadores.quantidadeVendas, 0);
  EXPECT_EQ(a.mensagem.value_or(QString()), QStringLiteral("Não há vendas no período selecionado."));
  // With no sales the series are empty lists, not rows of zeros, so a consumer must not index them
  // before checking temDados.
  EXPECT_TRUE(a.vendasPorHora.isEmpty());
  EXPECT_TRUE(a.mapaCalor.isEmpty());
  EXPECT_FALSE(a.insightPeriodo.has_value());
}

TEST_F(AnaliseVendasHorariosTest, FaixaDeHorasCobreAoMenosDas6As22EEstendeComAsVendas) {
  vendas(2, local(2026, 3, 3, 10, 15));
  vendas(1, local(2026, 3, 3, 11, 40));
  {
    const AnaliseVendasConsolidada a = analisar(segunda_, domingo_);
    // 6 to 22 inclusive is 22 - 6 + 1 = 17 hours, present even though sales exist only at 10h and
    // 11h.
    ASSERT_EQ(a.vendasPorHora.size(), 17);
    EXPECT_EQ(a.vendasPorHora.first().hora, 6);
    EXPECT_EQ(a.vendasPorHora.first().rotulo, QStringLiteral("06h"));
    EXPECT_EQ(a.vendasPorHora.last().hora, 22);
    EXPECT_EQ(hora(a, 9)->quantidadeVendas, 0);
    EXPECT_EQ(hora(a, 10)->quantidadeVendas, 2);
    EXPECT_EQ(a.mapaCalor.size(), 17 * 7);
    EXPECT_EQ(a.mensagem, std::nullopt);
  }
  // One sale past each end of the default span: 23h stretches the end and 5h the start, giving 23
  // - 5 + 1 = 19 hours. The heat map grows by the same two hours on all seven weekdays.
  vendas(1, local(2026, 3, 6, 23, 30));
  vendas(1, local(2026, 3, 7, 5, 10));
  const AnaliseVendasConsolidada a = analisar(segunda_, domingo_);
  EXPECT_EQ(a.vendasPorHora.first().hora, 5);
  EXPECT_EQ(a.vendasPorHora.last().hora, 23);
  EXPECT_EQ(a.vendasPorHora.size(), 19);
  EXPECT_EQ(a.mapaCalor.size(), 19 * 7);
  // a sale in its last second still belongs to the period's last day
  vendas(1, QDateTime(domingo_, QTime(23, 59, 59, 500)));
  // 2 + 1 + 1 + 1 from before plus this last one make 6.
  EXPECT_EQ(analisar(segunda_, domingo_).indicadores.quantidadeVendas, 6);
}

// Monday's 10h cell is the busiest (10 a day); the others sit on the level boundaries.
class MapaDeCalorTest : public AnaliseVendasHorariosTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since the loop below already inserts sales.
    AnaliseVendasHorariosTest::SetUp();
    // The counts are halved by the two-week period: 20, 4, 9, 14, 18, 19, 5 become 10, 2, 4.5, 7,
    // 9, 9.5 and 2.5 a day. Divided by the busiest cell's 10 they give the ratios listed in the
    // level test. The total is 89, used as a divisor in several tests, so changing one entry
    // changes many expectations.
    const int porDia[] = {20, 4, 9, 14, 18, 19, 5};  // Monday .. Sunday of the first week
    for (int d = 0; d < 7; ++d) vendas(porDia[d], QDateTime(segunda_.addDays(d), QTime(10, 0)), 1000);
  }
};

// A ratio equal to a limit belongs to the lower level: 0.9 is still alto and 0.95 is already
// muitoAlto. An empty cell has its own level, separate from muitoBaixo.
TEST_F(MapaDeCalorTest, NiveisNosLimitesDaTabela) {
  const AnaliseVendasConsolidada a = analisar(segunda_, domingo_);
  const struct {
    int dia;
    NivelMovimento nivel;
  } casos[] = {
      {1, NivelMovimento::muitoAlto},   // 1.0
      {2, NivelMovimento::muitoBaixo},  // exactly 0.2
      {3, NivelMovimento::baixo},       // exactly 0.45
      {4, NivelMovimento::medio},       // exactly 0.7
      {5, NivelMovimento::alto},        // exactly 0.9
      {6, NivelMovimento::muitoAlto},   // 0.95
      {7, NivelMovimento::baixo},       // 0.25
  };
  for (const auto& c : casos) EXPECT_EQ(celula(a, c.dia, 10).nivel, c.nivel) << "dia " << c.dia;
  EXPECT_EQ(celula(a, 1, 9).nivel, NivelMovimento::semVendas);
  // Zero against any positive mean is (0 - mean) / mean, hence exactly -100.
  EXPECT_EQ(celula(a, 1, 9).variacaoMediaPercentual, -100.0);

  const MapaCalorCelulaItem& seg = celula(a, 1, 10);
  EXPECT_EQ(seg.quantidadeVendas, 20);
  // 20 sales over the two Mondays of the period, although only the first Monday sold anything.
  EXPECT_DOUBLE_EQ(seg.mediaVendasPorDia, 10.0);
  EXPECT_EQ(seg.faturamentoCentavos, 20000);
  EXPECT_DOUBLE_EQ(seg.mediaFaturamentoPorDiaCentavos, 10000.0);
  // The average ticket divides by sales, not days: 20000 / 20 = 1000.
  EXPECT_EQ(seg.ticketMedioCentavos, 1000);
  const double media = 89.0 / (17 * 7);
  EXPECT_NEAR(seg.variacaoMediaPercentual, (10.0 - media) / media * 100.0, 1e-9);
  // weekday-major order
  EXPECT_EQ(a.mapaCalor.at(0).diaSemana, 1);
  EXPECT_EQ(a.mapaCalor.at(0).hora, 6);
  // With 17 hours per weekday, a cell's index is (weekday - 1) * 17 + (hour - 6), so index 17 is
  // Tuesday at 6h. A wider hour span shifts these indexes.
  EXPECT_EQ(a.mapaCalor.at(17).diaSemana, 2);

  ASSERT_EQ(a.vendasPorDiaSemana.size(), 7);
  EXPECT_EQ(a.vendasPorDiaSemana.at(0).rotulo, QStringLiteral("Seg"));
  EXPECT_EQ(a.vendasPorDiaSemana.at(5).rotulo, QStringLiteral("Sáb"));
  EXPECT_DOUBLE_EQ(a.vendasPorDiaSemana.at(0).mediaFaturamentoPorDiaCentavos, 10000.0);
}

// All sales are at 10h, so the other four places are ties at zero and the earlier hour wins. The
// list is filled to five instead of stopping at the hours that sold.
TEST_F(MapaDeCalorTest, PicosDepoisDaHoraCheiaSaoAsPrimeirasHorasVaziasEmOrdem) {
  const AnaliseVendasConsolidada a = analisar(segunda_, domingo_);
  ASSERT_EQ(a.picos.size(), 5);
  const QStringList esperados{"10h - 11h", "06h - 07h", "07h - 08h", "08h - 09h", "09h - 10h"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a.picos.at(i).rotulo, esperados.at(i));
    EXPECT_EQ(a.picos.at(i).posicao, i + 1);
  }
  EXPECT_DOUBLE_EQ(a.picos.first().percentualVendas, 100.0);
  EXPECT_EQ(a.indicadores.horarioPico, QStringLiteral("10h - 11h"));
  // Revenue of the whole peak hour over the period: 89 sales of 1000 centavos.
  EXPECT_EQ(a.indicadores.faturamentoPicoCentavos, 89000);
  ASSERT_EQ(a.distribuicaoPeriodos.size(), 5);
  // Index 1 is the part of the day from 06h to 11h, the one named in the insight text below.
  EXPECT_DOUBLE_EQ(a.distribuicaoPeriodos.at(1).percentualVendas, 100.0);
  EXPECT_EQ(a.insightPeriodo.value_or(QString()), QStringLiteral("100% das vendas acontecem entre 06h e 11h."));
  // the hourly average divides by the days that had a sale in that hour
  EXPECT_DOUBLE_EQ(hora(a, 10)->mediaVendasPorDia, 89.0 / 7);
}

TEST_F(MapaDeCalorTest, FiltrosCruzadosRestringemSoASerieDoOutroEixo) {
  PedidoAnaliseVendas p;
  // Both filters are set together to show that each skips its own axis: if the hour filter also
  // reached the hourly series, 10h would read 0 here instead of 4.
  p.filtroDiaSemana = 2;
  p.filtroHora = 11;
  const AnaliseVendasConsolidada a = analisar(segunda_, domingo_, p);
  // the weekday narrows the hours (and so the peaks) to Tuesday's sales
  EXPECT_EQ(hora(a, 10)->quantidadeVendas, 4);
  // With a weekday filter the divisor is the number of such weekdays in the period, with or
  // without sales: 4 / 2 = 2. Dividing by days that sold would give 4, as only the first Tuesday
  // has sales.
  EXPECT_DOUBLE_EQ(hora(a, 10)->mediaVendasPorDia, 2.0);  // over the two Tuesdays
  EXPECT_EQ(a.picos.first().quantidadeVendas, 4);
  // The share is still taken over the unfiltered total: 4 of 89 is about 4.5 percent, not 100.
  EXPECT_DOUBLE_EQ(a.picos.first().percentualVendas, 4.0 / 89 * 100);
  // the hour narrows the weekdays: nothing sold at 11h
  for (const VendaDiaSemanaItem& d : a.vendasPorDiaSemana) EXPECT_EQ(d.quantidadeVendas, 0);
  // neither touches the heat map nor the headline figures
  EXPECT_EQ(celula(a, 1, 10).quantidadeVendas, 20);
  EXPECT_EQ(a.indicadores.quantidadeVendas, 89);
  EXPECT_EQ(a.vendasPorHora.size(), 17);

  // a weekday the period does not have: zero, not a division by zero
  PedidoAnaliseVendas quarta;
  quarta.filtroDiaSemana = 3;
  // The period is a single Monday, so it holds zero Wednesdays and the average has no day to
  // divide by.
  const AnaliseVendasConsolidada soSegunda = analisar(segunda_, segunda_, quarta);
  EXPECT_EQ(hora(soSegunda, 10)->quantidadeVendas, 0);
  EXPECT_EQ(hora(soSegunda, 10)->mediaVendasPorDia, 0.0);
}

// Cashiers are sales per hour times minutes per sale, divided by 60 times the target occupancy,
// rounded up. With the defaults of 3 minutes and 85 percent, one cashier offers 51 useful minutes
// an hour.
TEST_F(AnaliseVendasHorariosTest, EscalaSugeridaPelosExemplosDaFormula) {
  const QDate dia(2026, 3, 9);
  vendas(80, QDateTime(dia, QTime(7, 0)));    // 06h-10h: 20 an hour
  vendas(320, QDateTime(dia, QTime(11, 0)));  // 10h-14h: 80 an hour
  // A one-day period keeps the hourly rate simple: 80 sales over the four hours of the band are 20
  // an hour.
  const AnaliseVendasConsolidada a = analisar(dia, dia);
  ASSERT_EQ(a.sugestoesEscala.size(), 6);
  EXPECT_EQ(a.sugestoesEscala.at(0).rotulo, QStringLiteral("00h - 06h"));
  EXPECT_EQ(a.sugestoesEscala.at(0).nivel, NivelMovimento::semVendas);
  // Rounding up applies only to a band with sales; an empty one asks for nobody.
  EXPECT_EQ(a.sugestoesEscala.at(0).operadoresSugeridos, 0);
  EXPECT_DOUBLE_EQ(a.sugestoesEscala.at(1).atendimentosPorHora, 20.0);
  EXPECT_EQ(a.sugestoesEscala.at(1).nivel, NivelMovimento::medio);
  EXPECT_EQ(a.sugestoesEscala.at(1).operadoresSugeridos, 2);  // 60 / 51 rounded up
  EXPECT_EQ(a.sugestoesEscala.at(2).nivel, NivelMovimento::muitoAlto);
  EXPECT_EQ(a.sugestoesEscala.at(2).operadoresSugeridos, 5);  // 240 / 51

  PedidoAnaliseVendas p;
  p.minutosPorAtendimento = 6.0;
  p.ocupacaoAlvo = 0.5;
  // 20 an hour at 6 minutes is 120 minutes of work, and half of 60 is 30 useful minutes: 120 / 30
  // = 4.
  EXPECT_EQ(analisar(dia, dia, p).sugestoesEscala.at(1).operadoresSugeridos, 4);
  // a whole number of cashiers is not rounded up to one more: 17 an hour at 3 min and 85 %
  vendas(68, QDateTime(dia, QTime(15, 0)));
  // 68 sales over 14h to 18h are 17 an hour, and 17 * 3 = 51 fills one cashier exactly. A rounding
  // residue in the division must not lift the result to 2.
  EXPECT_EQ(analisar(dia, dia).sugestoesEscala.at(3).operadoresSugeridos, 1);
}

TEST_F(AnaliseVendasHorariosTest, UmaVendaEmCincoNoitesAindaPedeUmCaixa) {
  vendas(1, local(2026, 3, 2, 22, 30));
  const AnaliseVendasConsolidada a = analisar(QDate(2026, 3, 2), QDate(2026, 3, 6));
  const SugestaoEscalaItem& noite = a.sugestoesEscala.at(5);
  EXPECT_EQ(noite.rotulo, QStringLiteral("22h - 00h"));
  // One sale over five days of a two-hour band: 1 / (5 * 2) = 0.1 an hour.
  EXPECT_DOUBLE_EQ(noite.atendimentosPorHora, 0.1);
  EXPECT_EQ(noite.operadoresSugeridos, 1);
  // The staffing level is not a share of the busiest band, or the only band with sales would be
  // muitoAlto.
  EXPECT_EQ(noite.nivel, NivelMovimento::baixo);
  // The insight uses the parts of the day, whose night starts at 20h, while the staffing band
  // above starts at 22h. The two divisions are independent.
  EXPECT_EQ(a.insightPeriodo.value_or(QString()), QStringLiteral("100% das vendas acontecem entre 20h e 00h."));
}

TEST_F(AnaliseVendasHorariosTest, ComparaComOPeriodoAnteriorDeMesmoTamanho) {
  const QDate hoje(2026, 3, 10);
  vendas(2, local(2026, 3, 10, 9), 1500);
  // no sale before: every change is 0
  const AnaliseIndicadoresModel sem = analisar(hoje, hoje).indicadores;
  EXPECT_EQ(sem.variacaoFaturamentoPercentual, 0.0);
  EXPECT_EQ(sem.variacaoQuantidadePercentual, 0.0);
  EXPECT_EQ(sem.variacaoTicketMedioPercentual, 0.0);
  // a one-day period compares with the whole previous day, not with the day before that
  vendas(1, local(2026, 3, 9, 0, 5), 1000);
  vendas(1, local(2026, 3, 8, 20), 9000);
  const AnaliseIndicadoresModel i = analisar(hoje, hoje).indicadores;
  EXPECT_EQ(i.faturamentoCentavos, 3000);
  EXPECT_EQ(i.quantidadeVendas, 2);
  EXPECT_EQ(i.ticketMedioCentavos, 1500);
  // 3000 against 1000 is +200 percent, 2 sales against 1 is +100, and a ticket of 1500 against
  // 1000 is +50.
  EXPECT_DOUBLE_EQ(i.variacaoFaturamentoPercentual, 200.0);
  EXPECT_DOUBLE_EQ(i.variacaoQuantidadePercentual, 100.0);
  EXPECT_DOUBLE_EQ(i.variacaoTicketMedioPercentual, 50.0);
  // a fourteen-day period against the fourteen days before it
  const AnaliseIndicadoresModel duas = analisar(QDate(2026, 3, 9), QDate(2026, 3, 22)).indicadores;
  EXPECT_EQ(duas.quantidadeVendas, 3);
  // 9 to 22 March holds three sales; the preceding window, 23 February to 8 March, holds only the
  // one on the 8th, so (3 - 1) / 1 = 200 percent.
  EXPECT_DOUBLE_EQ(duas.variacaoQuantidadePercentual, 200.0);
}

TEST_F(AnaliseVendasHorariosTest, FiltrosDeLojaETerminalSaoValoresLigados) {
  vendas(2, local(2026, 3, 3, 10), 1000, {{"filial_id", "f1"}, {"terminal_id", "t1"}, {"terminal_nome", "Caixa 01"}});
  vendas(3, local(2026, 3, 3, 11), 1000, {{"filial_id", "f2"}, {"terminal_id", "t2"}, {"terminal_nome", "Caixa 02"}});
  const struct {
    const char* filial;
    const char* terminal;
    int esperado;
  } casos[] = {
      {"TODAS", "TODOS", 5},
      {"", "", 5},
      {"f1", "TODOS", 2},
      {"f2", "", 3},
      {"TODAS", "t1", 2},
      {"TODAS", "Caixa 02", 3},
      {"f1", "Caixa 02", 0},
      {"x' OR '1'='1", "TODOS", 0},
      {"TODAS", "t1') OR ('1'='1", 0},
  };
  for (const auto& c : casos) {
    PedidoAnaliseVendas p;
    p.filialId = QString::fromUtf8(c.filial);
    p.terminalId = QString::fromUtf8(c.terminal);
    EXPECT_EQ(analisar(segunda_, domingo_, p).indicadores.quantidadeVendas, c.esperado)
        << c.filial << " / " << c.terminal;
  }
}

TEST_F(AnaliseVendasHorariosTest, HorarioIlegivelFalhaACarga) {
  vendas(1, local(2026, 3, 3, 10));
  // The text begins like a date inside the period but cannot be parsed as a time. The readable
  // sale beside it does not rescue the load: the whole analysis throws instead of leaving one sale
  // out of the totals.
  vendas(1, local(2026, 3, 4, 10), 1000, {{"data_hora", "2026-03-05 lixo"}});
  EXPECT_THROW(analisar(segunda_, domingo_), AppException);
}

TEST_F(AnaliseVendasHorariosTest, OpcoesDeLojaTerminalEAno) {
  // The head office comes from the fixture's own data; its id is read here instead of being
  // written into the test.
  const DbRow matriz = db_->rawQuery(QStringLiteral("SELECT id, nome FROM filiais WHERE is_matriz = 1")).value(0);
  ASSERT_FALSE(matriz.isEmpty());
  const QString empresa =
      db_->rawQuery(QStringLiteral("SELECT empresa_id FROM filiais LIMIT 1")).value(0).value("empresa_id").toString();
  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("filiais"), {{"id", "centro"},
                                            {"empresa_id", empresa},
                                            {"nome", "Loja Centro"},
                                            {"is_matriz", 0},
                                            {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("filiais"), {{"id", "antiga"},
                                            {"empresa_id", empresa},
                                            {"nome", "Loja Antiga"},
                                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                                            {"deletado_em", "2026-02-01T00:00:00.000Z"}});
  }
  const QList<OpcaoFiltroAnalise> lojas = servico_.listarFiliaisDisponiveis();
  // The all-stores entry, the head office and Loja Centro; the deleted Loja Antiga is left out.
  ASSERT_EQ(lojas.size(), 3);
  EXPECT_EQ(lojas.at(0), (OpcaoFiltroAnalise{"TODAS", "Todas as Filiais"}));
  EXPECT_EQ(lojas.at(1).id, matriz.value("id").toString());  // head office first
  EXPECT_EQ(lojas.at(2), (OpcaoFiltroAnalise{"centro", "Loja Centro"}));

  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("loja_computadores"), {{"id", "pc-centro"},
                                                      {"empresa_id", empresa},
                                                      {"filial_id", "centro"},
                                                      {"nome", "PDV Centro"},
                                                      {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  const QList<OpcaoFiltroAnalise> doCentro = servico_.listarTerminaisDisponiveis(QStringLiteral("centro"));
  ASSERT_EQ(doCentro.size(), 2);
  EXPECT_EQ(doCentro.at(0), (OpcaoFiltroAnalise{"TODOS", "Todos os Terminais"}));
  EXPECT_EQ(doCentro.at(1), (OpcaoFiltroAnalise{"pc-centro", "PDV Centro"}));
  // The all-terminals entry and PDV Centro account for two, so at least one computer already in
  // the fixture's data must appear when no store is chosen.
  EXPECT_GE(servico_.listarTerminaisDisponiveis(QStringLiteral("TODAS")).size(), 3);

  // no computer left: the terminals found on past sales, whatever the store
  {
    const auto preparo = preparoDoTeste();
    // Marks every computer as deleted, which is what makes the service fall back to the terminals
    // recorded on sales.
    db_->execute(QStringLiteral("UPDATE loja_computadores SET deletado_em = '2026-02-01T00:00:00.000Z'"));
  }
  vendas(1, local(2026, 3, 3, 10), 1000, {{"terminal_id", "t9"}, {"terminal_nome", "Caixa 09"}});
  vendas(1, local(2026, 3, 3, 11), 1000, {{"terminal_id", "t8"}});
  const QList<OpcaoFiltroAnalise> daVenda = servico_.listarTerminaisDisponiveis(QStringLiteral("centro"));
  // The all-terminals entry plus t9 and t8. The order of those two is not fixed here, hence the
  // contains checks.
  ASSERT_EQ(daVenda.size(), 3);
  EXPECT_TRUE(daVenda.contains(OpcaoFiltroAnalise{"t9", "Caixa 09"}));
  // Without a recorded name, the id doubles as the label.
  EXPECT_TRUE(daVenda.contains(OpcaoFiltroAnalise{"t8", "t8"}));

  EXPECT_EQ(servico_.listarAnosComVendas(2026), (QList<int>{2026}));
  vendas(1, local(2024, 6, 1, 10));
  vendas(1, local(2019, 6, 1, 10), 1000, {{"status", "CANCELADA"}});
  // the year of the stored text: 31 December at 22h local is already January in UTC
  vendas(1, local(2022, 12, 31, 22));
  // Newest first, and the cancelled sale of 2019 adds no year.
  EXPECT_EQ(servico_.listarAnosComVendas(2026), (QList<int>{2026, 2024, 2023}));
}

// The moment is fixed in mid January so that the 30-day, 90-day and previous-month cases cross
// into the year before. Rolling periods count today as one of their days: 7 days back from the
// 15th starts on the 9th, not the 8th. A finished month or year ends at its last second, while a
// period still running, including the current year, ends at the given moment.
TEST(PeriodoAnaliseTest, DatasDeCadaPeriodo) {
  const QDateTime agora(QDate(2026, 1, 15), QTime(14, 30));
  const QDateTime hoje(QDate(2026, 1, 15), QTime(0, 0));
  const struct {
    PeriodoAnalise periodo;
    std::optional<int> ano;
    QDateTime inicio;
    QDateTime fim;
  } casos[] = {
      {PeriodoAnalise::hoje, {}, hoje, agora},
      {PeriodoAnalise::dias7, {}, QDateTime(QDate(2026, 1, 9), QTime(0, 0)), agora},
      {PeriodoAnalise::dias30, {}, QDateTime(QDate(2025, 12, 17), QTime(0, 0)), agora},
      {PeriodoAnalise::dias90, {}, QDateTime(QDate(2025, 10, 18), QTime(0, 0)), agora},
      {PeriodoAnalise::mesAtual, {}, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), agora},
      {PeriodoAnalise::mesAnterior,
       {},
       QDateTime(QDate(2025, 12, 1), QTime(0, 0)),
       QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
      {PeriodoAnalise::anoEspecifico, 2024, QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
       QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
      {PeriodoAnalise::anoEspecifico, 2026, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), agora},
      {PeriodoAnalise::todoHistorico, {}, QDateTime(QDate(2023, 1, 1), QTime(0, 0)), agora},
  };
  for (const auto& c : casos) {
    const auto i = intervaloDoPeriodo(c.periodo, agora, c.ano, 2023);
    // ASSERT leaves the test at once, so the dereferences below never touch an empty optional.
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->inicio, c.inicio) << int(c.periodo);
    EXPECT_EQ(i->fim, c.fim) << int(c.periodo);
  }
  // A custom period has no dates to derive, so the result is empty and the caller must supply its
  // own.
  EXPECT_FALSE(intervaloDoPeriodo(PeriodoAnalise::personalizado, agora).has_value());
  // Days are counted by calendar date with both ends included: midnight to 14h30 of one day is 1,
  // and the 9th to the 15th is 7.
  EXPECT_EQ(diasDoIntervalo(hoje, agora), 1);
  EXPECT_EQ(diasDoIntervalo(QDateTime(QDate(2026, 1, 9), QTime(0, 0)), agora), 7);
}

}  // namespace
