// The reports screen over a real local file: the menu entries that open it, its key
// figures, footer and keyboard, the sale detail with its print, the export of every kind
// (the spreadsheet read back), and the ABC-curve and net-margin screens; screenshots of
// each are written beside the build.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_status_badge.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/relatorios/curva_abc_screen.h"
#include "screens/relatorios/detalhes_venda_relatorio_dialog.h"
#include "screens/relatorios/margem_liquida_screen.h"
#include "screens/relatorios/relatorio_listagens.h"
#include "screens/relatorios/relatorios_screen.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"

namespace {

// The name is read as Latin-1 and joined to the build directory, so capture names are kept to
// plain ASCII.
QString capturaRel(const char* nome) { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(QLatin1String(nome)); }

// A ';'-separated spreadsheet with quoted fields, read without the program's own code.
QList<QStringList> lerPlanilha(const QByteArray& bytes) {
  // One pass over the text with a single state, inside or outside quotes. Separators and line ends
  // count only outside them, so the bytes "a;b";c give the two fields a;b and c.
  QString t = QString::fromUtf8(bytes);
  // A byte order mark still present after decoding would become part of the first cell and break
  // any comparison with it.
  if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
  QList<QStringList> linhas;
  QStringList atual;
  QString campo;
  bool aspas = false;
  for (int i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (aspas) {
      // Inside quotes a doubled quote stands for one literal quote. The extra step of the index
      // skips the second one, which would otherwise be taken as the closing quote.
      if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
        campo += '"';
        ++i;
      } else if (c == '"') {
        aspas = false;
      } else {
        campo += c;
      }
    } else if (c == '"') {
      aspas = true;
    } else if (c == ';') {
      atual << campo;
      campo.clear();
    } else if (c == '\n') {
      // A row is stored when its line end is reached, so text after the last line end is not
      // returned. A blank line gives a row holding one empty field, not an empty row.
      atual << campo;
      campo.clear();
      linhas << atual;
      atual.clear();
    } else {
      campo += c;
    }
  }
  return linhas;
}

// Gives each test its own database file with a small known set of sales, a provider whose clock
// stands still at 20/12/2026 10:00, and lists that record what the screen would export or print.
// Expected texts in the tests are worked out from the rows inserted in SetUp, so a change there
// has to be carried into them.
class RelatoriosScreenTest : public ::testing::Test {
 protected:
  // Armed at the start of SetUp and checked in TearDown. Being the first member, it is also the
  // last one destroyed.
  GuardaDoTeste guarda_;
  void SetUp() override {
    // A fatal failure here ends SetUp and the test body is not run, so no test goes on without its
    // own directory.
    ASSERT_TRUE(dir_.isValid());
    // Comes before the calls to database() below, which have to reach the copy in this test's
    // directory.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    auto db = DatabaseHelper::instance().database();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    // The inserts below run while this scope is alive. It is held in an optional so that it can be
    // ended by hand before the provider starts loading, instead of at the end of SetUp.
    std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
    db->insert("usuarios", {{"id", "u-ana"},
                            {"nome", "Ana"},
                            {"login", "ana"},
                            {"senha", "x"},
                            {"cargo", "Vendedor"},
                            {"permissoes_json", "{}"},
                            {"criado_em", "2026-01-01T00:00:00.000Z"}});
    // The sale price is twice the cost and the internal code is the id in capitals: p1 becomes P1,
    // costing 600 and selling at 1200. The zero stock of p2 is what the stock report test expects
    // to see as ZERADO.
    for (auto [id, desc, custo, estoque] :
         {std::tuple{"p1", "Café Torrado 500g", 600, 10.0}, std::tuple{"p2", "Chá Mate Tradicional", 200, 0.0}})
      db->insert("produtos", {{"id", id},
                              {"codigo_interno", QString::fromLatin1(id).toUpper()},
                              {"descricao", desc},
                              {"preco_custo_centavos", custo},
                              {"preco_venda_centavos", custo * 2},
                              {"estoque", estoque},
                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    // The caller gives the net total and the subtotal is derived by adding the fixed discount of
    // 100, so 10000 is stored with a subtotal of 10100. The sale number comes from the id: v1
    // becomes 0001.
    auto venda = [&](const QString& id, const QString& quando, qint64 total, const QString& status) {
      db->insert("vendas", {{"id", id},
                            {"numero_venda", "000" + id.mid(1)},
                            {"data_hora", quando},
                            {"subtotal_centavos", total + 100},
                            {"desconto_centavos", 100},
                            {"total_centavos", total},
                            {"status", status},
                            {"usuario_id", "u-ana"},
                            {"cliente_nome", "Maria Souza"},
                            {"forma_pagamento", "PIX"}});
    };
    // The two finished sales add up to 10000 + 5000 = 15000, the R$ 150,00 expected by the tests.
    // The cancelled one is listed but stays out of that sum. Each has its own date, so the
    // newest-first order is fixed: v3, v2, v1.
    venda("v1", "2026-12-10T13:00:00.000Z", 10000, "FINALIZADA");
    venda("v2", "2026-12-11T15:00:00.000Z", 5000, "FINALIZADA");
    venda("v3", "2026-12-12T15:00:00.000Z", 3000, "CANCELADA");
    db->insert("venda_itens", {{"id", "i1"},
                               {"venda_id", "v1"},
                               {"produto_id", "p1"},
                               {"codigo_produto", "P1"},
                               {"descricao_produto", "Café Torrado 500g"},
                               {"quantidade", 2},
                               {"preco_unitario_centavos", 5000},
                               {"total_centavos", 10000}});
    // A fractional quantity under a promotion: 2.5 × 2000 = 5000 is the total after a promotion
    // discount of 500, so the gross amount of the promotions report is 5500.
    db->insert("venda_itens", {{"id", "i2"},
                               {"venda_id", "v2"},
                               {"produto_id", "p2"},
                               {"codigo_produto", "P2"},
                               {"descricao_produto", "Chá Mate Tradicional"},
                               {"quantidade", 2.5},
                               {"preco_unitario_centavos", 2000},
                               {"total_centavos", 5000},
                               {"is_promocao", 1},
                               {"promocao_nome", "Semana do Chá"},
                               {"desconto_promocao_centavos", 500}});
    // Sale v1 is paid in two parts, 4000 and 6000, which add up to its total of 10000. The second
    // part also carries an operator fee: 6000 - 150 = 5850 net.
    db->insert("venda_pagamentos", {{"id", "vp1"},
                                    {"venda_id", "v1"},
                                    {"forma_pagamento_nome", "PIX"},
                                    {"valor_centavos", 4000},
                                    {"valor_recebido_centavos", 4000},
                                    {"data_hora", "2026-12-10T13:00:00.000Z"}});
    db->insert("venda_pagamentos", {{"id", "vp2"},
                                    {"venda_id", "v1"},
                                    {"forma_pagamento_nome", "Cartão de Crédito"},
                                    {"valor_centavos", 6000},
                                    {"valor_recebido_centavos", 6000},
                                    {"taxa_operadora_centavos", 150},
                                    {"valor_liquido_centavos", 5850},
                                    {"data_hora", "2026-12-10T13:00:00.000Z"}});
    // The preparation scope ends here, before the provider exists, so the loading below does not
    // run inside it.
    preparo.reset();
    // The injected clock fixes "now", from which the provider derives its periods. With the real
    // clock the expected dates would change from one day to the next.
    provider_ =
        std::make_unique<RelatorioProvider>(nullptr, [] { return QDateTime(QDate(2026, 12, 20), QTime(10, 0)); });
    // The whole history is chosen so that the sales of December 2026 are listed whatever a default
    // period would cover. The load it starts is waited for, so tests begin with an idle provider.
    provider_->setPeriodo(PeriodoRelatorio::tudo);
    esperar();
  }
  void TearDown() override {
    // Overlay dialogs a test left open are closed first, while the provider and the database they
    // may still use exist. The provider goes next, then the guard does its check, and the database
    // is closed last.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<AppOverlayDialog*>(w)) w->close();
    provider_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Waits for the load in progress, or returns at once when there is none. The spy is created
  // before the state is read, so a completion cannot fall between the two. A fatal assertion here
  // leaves this helper only: the calling test records the failure and carries on.
  void esperar() {
    QSignalSpy fim(provider_.get(), &RelatorioProvider::carregamentoConcluido);
    if (provider_->isLoading()) {
      ASSERT_TRUE(fim.wait(10000));
    }
    // The wait ends at the first completion signal. If another load has started by then, this
    // check fails instead of letting the test read figures that are about to change.
    ASSERT_FALSE(provider_->isLoading());
  }

  // Builds a shown screen whose export, print and back actions end in this fixture's members, so
  // no file dialog or printer is involved. The screen borrows the provider through a raw pointer,
  // so the test has to let go of the returned screen before TearDown resets the provider; a local
  // variable does so.
  std::unique_ptr<RelatoriosScreen> tela(TipoRelatorio tipo) {
    RelatoriosScreenDeps d;
    d.relatorios = provider_.get();
    d.exportar = [this](QWidget*, const ExportService::Listagem& l) { exportadas_ << l; };
    d.imprimirVenda = [this](QWidget*, const VendaModel& v) { impressas_ << v.id; };
    d.voltar = [this] { ++voltou_; };
    auto s = std::make_unique<RelatoriosScreen>(tipo, d);
    s->resize(1400, 900);
    s->show();
    // Work queued while the screen is shown gets its turn here. Without it esperar() could find
    // the provider still idle and return before a load that was about to start.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    esperar();
    return s;
  }

  // Looks for the dialog among the application's top-level windows, as the screen hands out no
  // pointer to it. Hidden dialogs are skipped, so one that is closed but not yet destroyed counts
  // as gone.
  static DetalhesVendaRelatorioDialog* detalheAberto() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<DetalhesVendaRelatorioDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

  QTemporaryDir dir_;
  std::unique_ptr<RelatorioProvider> provider_;
  // Filled by the callbacks set in tela(), in call order. A screen built without tela() leaves
  // these lists empty.
  QList<ExportService::Listagem> exportadas_;
  QStringList impressas_;
  // A count rather than a flag, so that a test can check both that going back has not happened yet
  // and that it then happened once.
  int voltou_ = 0;
};

TEST(RelatoriosModulo, EveryReportEntryOpensItsScreen) {
  // Several entries lead to the same kind: estoque_relatorios opens the stock report like
  // rel_estoque, while relatorios and rel_gerenciais open the general sales report.
  const QList<std::pair<const char*, TipoRelatorio>> entradas = {
      {"rel_vendas", TipoRelatorio::vendas},
      {"rel_vendas_periodo", TipoRelatorio::vendasPeriodo},
      {"rel_vendas_produto", TipoRelatorio::vendasProduto},
      {"rel_vendas_cliente", TipoRelatorio::vendasCliente},
      {"rel_vendas_vendedor", TipoRelatorio::vendasVendedor},
      {"rel_formas_pagamento", TipoRelatorio::formasPagamento},
      {"rel_mais_vendidos", TipoRelatorio::maisVendidos},
      {"rel_menos_vendidos", TipoRelatorio::menosVendidos},
      {"rel_margem_lucro", TipoRelatorio::margemLucro},
      {"rel_estoque", TipoRelatorio::estoque},
      {"rel_promocoes", TipoRelatorio::promocoes},
      {"rel_indicadores", TipoRelatorio::indicadores},
      {"rel_personalizados", TipoRelatorio::personalizados},
      {"estoque_relatorios", TipoRelatorio::estoque},
      {"relatorios", TipoRelatorio::vendas},
      {"rel_gerenciais", TipoRelatorio::vendas}};
  for (const auto& [id, tipo] : entradas) {
    // The menu id is resolved before the lookup, so an entry that stands for another one is
    // followed to its factory.
    const auto f = ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QLatin1String(id)));
    ASSERT_TRUE(f) << id;
    // The widget is created without a parent, which leaves the unique_ptr as its sole owner.
    std::unique_ptr<QWidget> w(f(nullptr, {}));
    auto* r = qobject_cast<RelatoriosScreen*>(w.get());
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->tipo(), tipo) << id;
  }
  // These two entries have screens of their own, so they are kept out of the table above. They
  // must yield neither the placeholder page for unavailable modules nor, as checked below, a
  // widget of another type.
  for (const char* id : {"rel_curva_abc", "rel_margem_liquida"}) {
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QLatin1String(id))(nullptr, {}));
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w.get()), nullptr) << id;
  }
  std::unique_ptr<QWidget> abc(ModuleRegistry::factoryOf(QStringLiteral("rel_curva_abc"))(nullptr, {}));
  EXPECT_NE(qobject_cast<CurvaAbcScreen*>(abc.get()), nullptr);
  std::unique_ptr<QWidget> ml(ModuleRegistry::factoryOf(QStringLiteral("rel_margem_liquida"))(nullptr, {}));
  EXPECT_NE(qobject_cast<MargemLiquidaScreen*>(ml.get()), nullptr);
}

TEST_F(RelatoriosScreenTest, SalesReportFiguresTableKeysAndTheSaleDetail) {
  // Declared before the screen so that it outlives it, since locals are destroyed in reverse
  // order.
  AppliedTheme tema;
  auto s = tela(TipoRelatorio::vendas);
  EXPECT_EQ(s->textoPeriodo(), QStringLiteral("Histórico Completo"));
  const QStringList kpi = s->textosKpi();
  // The figure counts finished sales, so it is 2 while the table and the footer below count 3 rows
  // with the cancelled one.
  EXPECT_EQ(kpi[0], QStringLiteral("2"));
  EXPECT_EQ(kpi[2], QStringLiteral("R$ 150,00"));
  EXPECT_EQ(kpi[1], QStringLiteral("▲ +0,0%"));  // no bounds: no comparison
  EXPECT_EQ(s->textoRodape(), QStringLiteral("Todos os 3 registros carregados"));
  ASSERT_NE(s->tabela(), nullptr);
  EXPECT_EQ(s->tabela()->linhas(), 3);
  // Row 0 is the newest sale, v3 of 12/12, which is the cancelled one. Column 9 is its status,
  // checked both as text and as badge colour.
  EXPECT_EQ(s->tabela()->textoCelula(0, 9), QStringLiteral("Cancelada"));
  EXPECT_EQ(s->tabela()->celula(0, 9).badge, BadgeRelatorio::danger);
  // Lets pending layout and painting run before the capture is taken.
  QTest::qWait(50);
  EXPECT_TRUE(s->grab().save(capturaRel("relatorios_vendas.png")));

  // Arrow Down from the search field selects the first row and focuses the table
  s->campoBusca()->setFocus();
  QTest::keyClick(s->campoBusca(), Qt::Key_Down);
  EXPECT_EQ(s->selectedRowIndex(), 0);
  EXPECT_TRUE(s->cartaoTabela()->hasFocus());
  // End goes to the last row, index 2 of three, and a further Down stays there instead of wrapping
  // round or running past the list.
  QTest::keyClick(s->cartaoTabela(), Qt::Key_End);
  EXPECT_EQ(s->selectedRowIndex(), 2);
  QTest::keyClick(s->cartaoTabela(), Qt::Key_Down);
  EXPECT_EQ(s->selectedRowIndex(), 2);
  QTest::keyClick(s->cartaoTabela(), Qt::Key_Home);
  // Up from the first row hands the focus back to the search field, and row 0 stays selected.
  QTest::keyClick(s->cartaoTabela(), Qt::Key_Up);
  EXPECT_TRUE(s->campoBusca()->hasFocus());
  EXPECT_EQ(s->selectedRowIndex(), 0);

  // Enter on the oldest sale opens its detail, read whole from the file
  s->cartaoTabela()->setFocus();
  // The last row is v1, the oldest sale and the only one inserted with two payments, which the
  // checks below need.
  QTest::keyClick(s->cartaoTabela(), Qt::Key_End);
  QTest::keyClick(s->cartaoTabela(), Qt::Key_Return);
  DetalhesVendaRelatorioDialog* d = detalheAberto();
  ASSERT_NE(d, nullptr);
  // The dialog opens first and reads the sale afterwards. Until that read ends its figures are not
  // those of the file, so nothing is compared before.
  QTRY_VERIFY_WITH_TIMEOUT(!d->carregando(), 10000);
  EXPECT_EQ(d->figurasMostradas().itens.size(), 1);
  ASSERT_EQ(d->figurasMostradas().pagamentos.size(), 2);
  EXPECT_EQ(d->figurasMostradas().totalPagamentosCentavos, 10000);
  auto* badge = d->findChild<AppStatusBadge*>(QStringLiteral("dvBadgePagamentos"));
  ASSERT_NE(badge, nullptr);
  // Two payments take the plural and a single item the singular, so both forms of the badge are
  // covered.
  EXPECT_EQ(badge->label(), QStringLiteral("2 pagamentos"));
  EXPECT_EQ(d->findChild<AppStatusBadge*>(QStringLiteral("dvBadgeItens"))->label(), QStringLiteral("1 item"));
  QTest::qWait(50);
  EXPECT_TRUE(d->grab().save(capturaRel("relatorios_detalhe_venda.png")));
  // Printing ends in the callback that records the sale's id, and the dialog closes itself
  // afterwards. Both may come later than this call, hence the polling checks.
  d->imprimir();
  QTRY_COMPARE_WITH_TIMEOUT(impressas_, QStringList{QStringLiteral("v1")}, 10000);
  QTRY_VERIFY(detalheAberto() == nullptr);
}

// Each period's figures are those of the dates its text shows: the same dates chosen by hand
// give the same sales. Sales stand at the edges a clock-based bound would cut through.
TEST_F(RelatoriosScreenTest, EachPeriodsFiguresAreThoseOfTheDatesItShows) {
  auto db = DatabaseHelper::instance().database();
  int n = 0;
  // With the clock at 20/12 10:00, counting back 7 days by the hour would begin at 13/12 10:00 and
  // wrongly take in the sale of 13/12 12:00, while the text shows 14/12. The sale of 20/11 12:00
  // does the same for 30 days. The two at 08:00 must be included on the first day shown, and the
  // one at 15:00 today although it is later than now.
  for (const QDateTime& quando :
       {QDateTime(QDate(2026, 11, 21), QTime(8, 0)), QDateTime(QDate(2026, 11, 20), QTime(12, 0)),
        QDateTime(QDate(2026, 12, 14), QTime(8, 0)), QDateTime(QDate(2026, 12, 13), QTime(12, 0)),
        QDateTime(QDate(2026, 12, 20), QTime(15, 0))}) {
    const auto preparo = preparoDoTeste();
    // Each sale has its own amount, 700, 1400 and so on up to 3500, so taking one sale in place of
    // another changes the revenue even when the count stays equal.
    db->insert("vendas", {{"id", QStringLiteral("vb%1").arg(++n)},
                          {"numero_venda", QStringLiteral("0009%1").arg(n)},
                          {"data_hora", DateFormatter::toIsoString(quando)},
                          {"subtotal_centavos", 700 * n},
                          {"total_centavos", 700 * n},
                          {"status", "FINALIZADA"},
                          {"usuario_id", "u-ana"},
                          {"forma_pagamento", "PIX"}});
  }
  auto s = tela(TipoRelatorio::vendas);
  struct Caso {
    PeriodoRelatorio periodo;
    const char* texto;  // on 20/12/2026 at 10:00
  };
  // The ranges include both ends: 14 to 20 December is 7 days, and 21 November to 20 December is
  // 10 + 20 = 30. The current month runs to its last day, not to today.
  const Caso casos[] = {
      {PeriodoRelatorio::hoje, "20/12/2026 - 20/12/2026"},
      {PeriodoRelatorio::ultimos7Dias, "14/12/2026 - 20/12/2026"},
      {PeriodoRelatorio::ultimos30Dias, "21/11/2026 - 20/12/2026"},
      {PeriodoRelatorio::esteMes, "01/12/2026 - 31/12/2026"},
      {PeriodoRelatorio::mesAnterior, "01/11/2026 - 30/11/2026"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    provider_->setPeriodo(c.periodo);
    esperar();
    const QString texto = s->textoPeriodo();
    EXPECT_EQ(texto, QString::fromLatin1(c.texto));
    // Kept as a copy, because the load started below for the custom dates replaces the provider's
    // figures.
    const RelatorioKpis doPeriodo = provider_->kpis();
    const QStringList datas = texto.split(QStringLiteral(" - "));
    ASSERT_EQ(datas.size(), 2);
    // The dates are parsed back from the text on screen rather than from the table above, so the
    // comparison is between what the user reads and what is summed. The next round's setPeriodo
    // replaces this custom range.
    provider_->setDatasCustomizadas(QDate::fromString(datas[0], QStringLiteral("dd/MM/yyyy")),
                                    QDate::fromString(datas[1], QStringLiteral("dd/MM/yyyy")));
    esperar();
    EXPECT_EQ(doPeriodo.totalVendas, provider_->kpis().totalVendas);
    EXPECT_EQ(doPeriodo.faturamentoCentavos, provider_->kpis().faturamentoCentavos);
  }
}

TEST_F(RelatoriosScreenTest, SaleDetailFallsBackOnTheReportRow) {
  // A row whose id is not in the database. Its amounts agree with each other, 1200 - 200 = 1000,
  // so the figures taken from it can be checked exactly.
  RelatorioVendaDetalheItem linha;
  linha.id = "sumiu";
  linha.numeroVenda = "000099";
  linha.itensCount = 3;
  linha.subtotalCentavos = 1200;
  linha.descontoCentavos = 200;
  linha.totalCentavos = 1000;
  linha.formaPagamento = QString();
  // With no sale loaded the figures come from the row alone. The missing payment method becomes
  // one payment named Dinheiro that covers the whole total of 1000.
  const auto f = DetalhesVendaRelatorioDialog::figuras(linha, std::nullopt);
  EXPECT_EQ(f.qtdItens, 3);
  EXPECT_EQ(f.totalCentavos, 1000);
  ASSERT_EQ(f.pagamentos.size(), 1);
  EXPECT_EQ(f.pagamentos[0].nome, QStringLiteral("Dinheiro"));
  EXPECT_EQ(f.pagamentos[0].valorCentavos, 1000);
  // Quantities use a decimal comma and drop needless zeros: 2 stays 2 and 0.5 becomes 0,5.
  EXPECT_EQ(DetalhesVendaRelatorioDialog::quantidade(2), QStringLiteral("2"));
  EXPECT_EQ(DetalhesVendaRelatorioDialog::quantidade(0.5), QStringLiteral("0,5"));
  EXPECT_EQ(DetalhesVendaRelatorioDialog::quantidade(1.25), QStringLiteral("1,25"));
  // Names that look alike must stay apart: Crediário takes the card icon while Crédito à vista
  // takes another one. PIX Banco shows that the method is recognised within a longer name.
  const QList<std::pair<QString, QString>> icones = {{"Cartão Débito", "credit_card"},
                                                     {"Crediário", "credit_card"},
                                                     {"Crédito à vista", "credit_score"},
                                                     {"Espécie", "payments"},
                                                     {"PIX Banco", "pix"}};
  for (const auto& [nome, icone] : icones)
    EXPECT_EQ(DetalhesVendaRelatorioDialog::iconePagamento(nome), icone) << nome.toStdString();

  // a sale that cannot be found: the row's figures; print falls back on the report's export
  auto s = tela(TipoRelatorio::vendas);
  // Opened directly with the made-up row, since no row of the table could carry this id.
  s->mostrarDetalhesVenda(linha);
  DetalhesVendaRelatorioDialog* d = detalheAberto();
  ASSERT_NE(d, nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(!d->carregando(), 10000);
  ASSERT_NE(d->findChild<QLabel*>(QStringLiteral("dvSemItens")), nullptr);
  // The items themselves are unknown here, so a label gives the count held by the row in place of
  // a list.
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("dvSemItens"))->text(),
            QStringLiteral("3 item(ns) registrado(s) nesta venda"));
  // Without a loaded sale there is nothing to give the print callback, so the action ends in one
  // export and the list of prints stays empty.
  d->imprimir();
  QTRY_COMPARE_WITH_TIMEOUT(exportadas_.size(), 1, 10000);
  EXPECT_TRUE(impressas_.isEmpty());
}

TEST_F(RelatoriosScreenTest, EveryKindExportsItsColumnsRowsAndTotals) {
  struct Caso {
    TipoRelatorio tipo;
    const char* arquivo;
    const char* primeiraColuna;
    int colunas;
    QStringList totais;
  };
  // The kinds indicadores and personalizados export the same listing as vendas, and vendasProduto
  // the same as maisVendidos apart from its title. An empty list of totals is itself an
  // expectation: that kind must export none.
  const QList<Caso> casos = {
      {TipoRelatorio::vendas,
       "relatorio_vendas",
       "Nº Venda",
       10,
       {"Total de Registros", "Faturamento Total", "Vendas Finalizadas Listadas", "Total de Descontos",
        "Canceladas (fora do faturamento)"}},
      {TipoRelatorio::vendasPeriodo, "relatorio_vendas_periodo", "Período / Data", 7, {"Total Geral Faturado"}},
      {TipoRelatorio::vendasProduto, "relatorio_produtos_mais_vendidos", "Posição", 9, {}},
      {TipoRelatorio::vendasCliente, "relatorio_vendas_clientes", "Cliente", 7, {}},
      {TipoRelatorio::vendasVendedor, "relatorio_vendas_vendedores", "Vendedor / Atendente", 6, {}},
      {TipoRelatorio::formasPagamento, "relatorio_formas_pagamento", "Forma de Pagamento", 9, {}},
      {TipoRelatorio::maisVendidos, "relatorio_produtos_mais_vendidos", "Posição", 9, {}},
      {TipoRelatorio::menosVendidos, "relatorio_produtos_sem_giro", "Código", 8, {}},
      {TipoRelatorio::margemLucro, "relatorio_margem_lucro", "Código", 9, {}},
      {TipoRelatorio::estoque, "relatorio_estoque_inventario", "Código", 12, {}},
      {TipoRelatorio::indicadores,
       "relatorio_vendas",
       "Nº Venda",
       10,
       {"Total de Registros", "Faturamento Total", "Vendas Finalizadas Listadas", "Total de Descontos",
        "Canceladas (fora do faturamento)"}},
      {TipoRelatorio::personalizados,
       "relatorio_vendas",
       "Nº Venda",
       10,
       {"Total de Registros", "Faturamento Total", "Vendas Finalizadas Listadas", "Total de Descontos",
        "Canceladas (fora do faturamento)"}},
      {TipoRelatorio::promocoes,
       "relatorio_desempenho_promocoes",
       "Promoção / Campanha",
       6,
       {"Total de Campanhas", "Total Bruto", "Total Descontos", "Total Líquido"}},
  };
  auto s = tela(TipoRelatorio::vendas);
  for (const Caso& c : casos) {
    // The kind is changed on the provider while one screen stays open, so the export has to follow
    // the provider's active kind and not the one the screen was built with.
    provider_->setTipoAtivo(c.tipo);
    esperar();
    // Emptied before each export, so that a size of 1 proves one listing per call and the first
    // entry belongs to this kind.
    exportadas_.clear();
    s->exportarRelatorio();
    ASSERT_EQ(exportadas_.size(), 1);
    const ExportService::Listagem& l = exportadas_.first();
    const std::string nome = c.arquivo;
    EXPECT_EQ(l.nomeArquivo, QLatin1String(c.arquivo)) << nome;
    EXPECT_EQ(l.titulo, TipoRelatorioMeta::de(c.tipo).titulo) << nome;
    ASSERT_EQ(l.colunas.size(), c.colunas) << nome;
    EXPECT_EQ(l.colunas.first(), QString::fromUtf8(c.primeiraColuna)) << nome;
    // The row count is compared with the total for the kind, so an export cut down to part of the
    // list would fail. The next check keeps the cell comparisons below from passing on an empty
    // listing.
    EXPECT_EQ(l.linhas.size(), totalItensParaTipo(*provider_)) << nome;
    EXPECT_GT(l.linhas.size(), 0) << nome;
    QStringList rotulos;
    for (const auto& t : l.totais) rotulos << t.first;
    EXPECT_EQ(rotulos, c.totais) << nome;
    // read back from the spreadsheet the export writes
    const auto lidas = lerPlanilha(
        ExportService::textoPlanilha(l.colunas, l.linhas, QStringLiteral("Loja"), l.totais, l.titulo, QDateTime()));
    // the header is the listing's, an amount column named with its currency
    int cab = -1;
    // Other lines may stand above the header, so it is found by its number of cells and its first
    // title. The index stays at -1 when no row fits, which the next check reports.
    for (int i = 0; i < lidas.size() && cab < 0; ++i)
      if (lidas[i].size() == l.colunas.size() && lidas[i].first() == l.colunas.first()) cab = i;
    ASSERT_GE(cab, 0) << nome;
    // This index hides the outer c, so the case's own fields cannot be reached inside the loop.
    for (int c = 0; c < l.colunas.size(); ++c)
      EXPECT_TRUE(lidas[cab][c] == l.colunas[c] || lidas[cab][c] == l.colunas[c] + " (R$)") << nome;
    // Data rows have to be the last lines of the sheet: anything written below them, the totals
    // included, would make the count differ.
    ASSERT_EQ(lidas.size(), cab + 1 + l.linhas.size()) << nome;
    // every amount as a number a spreadsheet sums, every other cell as listed
    static const QRegularExpression dinheiro(QStringLiteral(R"(^(-\s*)?R\$\s*(-?)([\d.]+),(\d{2})$)"));
    for (int i = 0; i < l.linhas.size(); ++i)
      for (int c = 0; c < l.linhas[i].size(); ++c) {
        const QString& lista = l.linhas[i][c];
        // A cell counts as an amount when it matches whole. The minus may stand before or after
        // the currency sign, in groups 1 and 2; group 3 holds the digits with their thousands dots
        // and group 4 the cents.
        const QRegularExpressionMatch m = dinheiro.match(lista);
        // The expected number loses the currency and the thousands dots but keeps the sign and the
        // decimal comma: -R$ 1.234,56 becomes -1234,56. A cell that is not an amount must come
        // back unchanged.
        const QString esperado =
            m.hasMatch() ? (m.captured(1).isEmpty() && m.captured(2).isEmpty() ? QString() : QStringLiteral("-")) +
                               m.captured(3).remove(QLatin1Char('.')) + QLatin1Char(',') + m.captured(4)
                         : lista;
        EXPECT_EQ(lidas[cab + 1 + i][c], esperado) << nome << " " << lista.toStdString();
        EXPECT_FALSE(lidas[cab + 1 + i][c].contains(QStringLiteral("R$"))) << nome;
      }
  }
  // a few cells as the report writes them
  provider_->setTipoAtivo(TipoRelatorio::vendas);
  esperar();
  s->exportarRelatorio();
  // A reference into the list, good until the next export appends to it, so all checks on it come
  // before that.
  const auto& vendas = exportadas_.last();
  EXPECT_EQ(vendas.totais[0].second, QStringLiteral("3"));
  // the screen's net revenue; a cancelled sale is listed with its status and summed apart
  EXPECT_EQ(vendas.totais[1].second, QStringLiteral("R$ 150,00"));
  EXPECT_EQ(vendas.totais[2].second, QStringLiteral("R$ 150,00"));
  // The cancelled sale v3 of 3000 has its own total and is part of neither sum of R$ 150,00 above.
  EXPECT_EQ(vendas.totais[4].second, QStringLiteral("R$ 30,00"));
  provider_->setTipoAtivo(TipoRelatorio::promocoes);
  esperar();
  s->exportarRelatorio();
  EXPECT_EQ(exportadas_.last().linhas[0][2], QStringLiteral("2,5"));
  // The gross amount puts the promotion discount back on the item's total: 5000 + 500 = 5500.
  EXPECT_EQ(exportadas_.last().linhas[0][3], QStringLiteral("R$ 55,00"));
  provider_->setTipoAtivo(TipoRelatorio::menosVendidos);
  esperar();
  s->exportarRelatorio();
  // Stored as 10.0 and written without decimals, unlike the 2,5 above.
  EXPECT_EQ(exportadas_.last().linhas[0][3], QStringLiteral("10"));
  provider_->setTipoAtivo(TipoRelatorio::vendasVendedor);
  esperar();
  s->exportarRelatorio();
  // An amount of zero is written out in full, not left blank.
  EXPECT_EQ(exportadas_.last().linhas[0][5], QStringLiteral("R$ 0,00"));
  QTest::qWait(50);
  EXPECT_TRUE(s->grab().save(capturaRel("relatorios_vendedores.png")));
}

TEST_F(RelatoriosScreenTest, EmptyReportWarnsInsteadOfExportingAndEscapeClearsThenGoesBack) {
  AppliedTheme tema;
  auto db = DatabaseHelper::instance().database();
  {
    const auto preparo = preparoDoTeste();
    // Marks every sale as deleted without removing the rows. The braces end the preparation scope
    // before the reload below.
    db->execute("UPDATE vendas SET deletado_em = '2026-12-19T00:00:00.000Z'");
  }
  // SetUp has already loaded the sales, so the provider needs a new load to drop them.
  provider_->carregarRelatorioAtual();
  esperar();
  // Built by hand rather than with tela(), because the export callback has to stay unset: the
  // export then takes the screen's own path, where the warning appears.
  RelatoriosScreenDeps d;
  d.relatorios = provider_.get();
  d.voltar = [this] { ++voltou_; };
  RelatoriosScreen s(TipoRelatorio::promocoes, d);
  s.resize(1300, 800);
  s.show();
  QCoreApplication::processEvents();
  esperar();
  EXPECT_EQ(s.textoRodape(), QStringLiteral("Nenhum registro a exibir"));
  // An empty report has no table object at all, so code using tabela() has to expect null.
  EXPECT_EQ(s.tabela(), nullptr);
  EXPECT_EQ(s.textosKpi()[0], QStringLiteral("0"));
  s.campoBusca()->setFocus();
  QTest::keyClick(s.campoBusca(), Qt::Key_Down);  // nothing to move to
  EXPECT_TRUE(s.campoBusca()->hasFocus());
  EXPECT_TRUE(s.grab().save(capturaRel("relatorios_vazio.png")));
  s.exportarRelatorio();
  QStringList textos;
  // The warning may be shown inside the screen or in a window of its own, so the labels of both
  // are gathered anew on each poll until the text turns up or 5 seconds pass.
  QTRY_VERIFY_WITH_TIMEOUT(([&] {
                             textos.clear();
                             for (auto* l : s.findChildren<QLabel*>()) textos << l->text();
                             for (QWidget* w : QApplication::topLevelWidgets())
                               for (auto* l : w->findChildren<QLabel*>()) textos << l->text();
                             return textos.contains(ExportService::kSemDados);
                           }()),
                           5000);
  // Any dialog still open is dismissed, so that the key presses below reach the screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w) && w->isVisible()) qobject_cast<QDialog*>(w)->reject();

  // Escape with text empties the search (and reloads), a second Escape goes back
  s.activateWindow();
  s.campoBusca()->setFocus();
  QTest::keyClicks(s.campoBusca(), QStringLiteral("abc"));
  QTest::keyClick(s.campoBusca(), Qt::Key_Escape);
  QTRY_VERIFY(s.campoBusca()->text().isEmpty());
  esperar();
  // Emptying the field is not enough: the provider's own search text must be empty too, or the
  // list would stay filtered under a blank field.
  EXPECT_EQ(provider_->buscaTexto(), QString());
  EXPECT_EQ(voltou_, 0);
  QTest::qWait(300);  // the page keys take one action per 250 ms
  QTest::keyClick(s.campoBusca(), Qt::Key_Escape);
  QTRY_COMPARE(voltou_, 1);
}

TEST_F(RelatoriosScreenTest, AnotherKindClearsTheSelectionAndLoadsItsList) {
  AppliedTheme tema;
  auto s = tela(TipoRelatorio::vendas);
  s->cartaoTabela()->setFocus();
  QTest::keyClick(s->cartaoTabela(), Qt::Key_End);
  ASSERT_EQ(s->selectedRowIndex(), 2);
  s->setTipo(TipoRelatorio::estoque);
  // The selection is dropped at once, before the new list arrives, so the old index 2 never points
  // into the two products of the stock report.
  EXPECT_EQ(s->selectedRowIndex(), -1);
  // Creating the spy after setTipo works because the completion comes later through the event
  // loop. Were it sent during that call, the wait would time out.
  QSignalSpy fim(provider_.get(), &RelatorioProvider::carregamentoConcluido);
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_EQ(provider_->tipoAtivo(), TipoRelatorio::estoque);
  EXPECT_EQ(s->tituloCabecalho(), QStringLiteral("Relatório de Estoque"));
  ASSERT_NE(s->tabela(), nullptr);
  EXPECT_EQ(s->tabela()->linhas(), provider_->produtos().size());
  // Row 0 is p1 with 10 in stock, shown as in order; row 1 is p2.
  EXPECT_EQ(s->tabela()->celula(0, 8).badge, BadgeRelatorio::success);
  EXPECT_EQ(s->tabela()->textoCelula(1, 8), QStringLiteral("ZERADO"));  // Chá Mate, stock 0
  EXPECT_EQ(s->tabela()->celula(1, 8).badge, BadgeRelatorio::danger);
  QTest::qWait(50);
  EXPECT_TRUE(s->grab().save(capturaRel("relatorios_estoque.png")));
}

TEST_F(RelatoriosScreenTest, TypedSearchIsAppliedOnceAfterThePause) {
  auto s = tela(TipoRelatorio::vendas);
  // Created after the first load has ended, so it counts only loads that follow the typing.
  QSignalSpy cargas(provider_.get(), &RelatorioProvider::carregamentoConcluido);
  s->campoBusca()->setFocus();
  QTest::keyClicks(s->campoBusca(), QStringLiteral("000"));
  // Nothing has run the event loop for long since the last key, so the search must still be
  // pending here.
  EXPECT_EQ(provider_->buscaTexto(), QString());  // not yet
  QTRY_COMPARE_WITH_TIMEOUT(provider_->buscaTexto(), QStringLiteral("000"), 3000);
  esperar();
  // Leaves time for any further load to show up. Three keystrokes must end in a single load, not
  // one for each character.
  QTest::qWait(600);
  EXPECT_EQ(cargas.size(), 1);
}

TEST_F(RelatoriosScreenTest, AbcCurveScreenRanksSearchesAndExports) {
  AppliedTheme tema;
  QList<ExportService::Listagem> exportadas;
  CurvaAbcScreenDeps d;
  // With today fixed at 20/12/2026 the default period begins at midnight on the 1st, which the
  // check on dataInicio() and the exported file name both rely on.
  d.hoje = [] { return QDate(2026, 12, 20); };
  d.exportar = [&](QWidget*, const ExportService::Listagem& l) { exportadas << l; };
  CurvaAbcScreen s(d);
  s.resize(1400, 860);
  s.show();
  QSignalSpy fim(&s, &CurvaAbcScreen::carregamentoConcluido);
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_EQ(s.dataInicio(), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  ASSERT_TRUE(s.resumo());
  EXPECT_EQ(s.resumo()->tipo, QStringLiteral("PRODUTOS"));
  // Items exist for sales v1 and v2 alone, one product each, so two products are ranked.
  ASSERT_EQ(s.resumo()->itens.size(), 2);
  ASSERT_NE(s.tabela(), nullptr);
  EXPECT_EQ(s.tabela()->textoCelula(0, 0), QStringLiteral("#1"));
  QTest::qWait(50);
  EXPECT_TRUE(s.grab().save(capturaRel("curva_abc.png")));

  // The capitals must still find Chá Mate Tradicional, accent included. The filtered list is read
  // straight after the call, with no new load to wait for.
  s.setBusca(QStringLiteral("CHÁ"));
  ASSERT_EQ(s.itensFiltrados().size(), 1);
  s.exportarListagem();
  ASSERT_EQ(exportadas.size(), 1);
  EXPECT_EQ(exportadas[0].nomeArquivo, QStringLiteral("curva_abc_produtos_01_12_2026"));
  EXPECT_EQ(exportadas[0].titulo, QStringLiteral("Relatório Executivo da Curva ABC (PRODUTOS)"));
  // The export follows the filter: one row, although two products were ranked.
  EXPECT_EQ(exportadas[0].linhas.size(), 1);
  EXPECT_EQ(exportadas[0].linhas[0][2], QStringLiteral("[P2] Chá Mate Tradicional"));
  EXPECT_EQ(exportadas[0].totais[1], (QPair<QString, QString>{"Critério", "FATURAMENTO"}));

  // The search is cleared before the tab changes, so the product filter does not carry over to
  // customers. Changing the tab starts a new computation, whose completion the same spy waits for.
  s.setBusca(QString());
  s.setAba(1);
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_EQ(s.resumo()->tipo, QStringLiteral("CLIENTES"));
  EXPECT_EQ(s.resumo()->itens[0].margemFormatada(), QStringLiteral("100,0%"));
}

TEST_F(RelatoriosScreenTest, NetMarginScreenShowsTheLossAlertAndFiltersLosses) {
  AppliedTheme tema;
  QStringList filtros;
  MargemLiquidaScreenDeps d;
  d.hoje = [] { return QDate(2026, 12, 20); };
  d.categorias = [] { return QList<CategoriaModel>{}; };
  // Read by the lambda below through a reference, so setting it later makes the next computation
  // fail.
  bool falhar = false;
  // Replaces the database query with fixed rows but still calls the real service, so the losses
  // and the filter are its own work. Each status asked for is recorded, which lets the test see
  // what the screen passed on.
  d.calcular = [&](const QString&, const std::optional<QString>&, const QDateTime&, const QDateTime&,
                   const QString& status) {
    filtros << status;
    if (falhar) throw AppException(QStringLiteral("banco fora"));
    // The last two numbers of a row are revenue and cost. Before further deductions p2 keeps 33000
    // - 30600 = 2400 and p3 keeps 1200, about 7% and 5%, against 40% or more for p1 and p4. These
    // thin margins fit the two losses expected below.
    QList<MargemLiquidaService::Linha> linhas = {
        {"p1", "CAF-01", "Café Torrado 500g", "Bebidas", 2400, 4500, 40, 180000, 96000},
        {"p2", "CHA-02", "Chá Mate Tradicional", "Bebidas", 900, 1100, 30, 33000, 30600},
        {"p3", "", "Açúcar Cristal 5kg", "Mercearia", 1900, 2100, 12, 25200, 24000},
        {"p4", "BIS-04", "Biscoito Recheado", "Mercearia", 300, 500, 90, 45000, 27000}};
    return MargemLiquidaService::calcular(linhas, 3800, 24000, status);
  };
  MargemLiquidaScreen s(d);
  s.resize(1400, 860);
  s.show();
  QSignalSpy fim(&s, &MargemLiquidaScreen::carregamentoConcluido);
  ASSERT_TRUE(fim.wait(10000));
  ASSERT_TRUE(s.resumo());
  EXPECT_EQ(s.resumo()->qtdProdutosPrejuizo, 2);
  EXPECT_EQ(s.textoAlerta(), QStringLiteral("Atenção Estratégica: 2 produto(s) com Margem Líquida Negativa!"));
  QTest::qWait(50);
  EXPECT_TRUE(s.grab().save(capturaRel("margem_liquida.png")));
  auto* ver = s.findChild<AppButton*>(QStringLiteral("verApenasPrejuizos"));
  ASSERT_NE(ver, nullptr);
  // The button in the alert sets the loss filter and starts a new computation, so the result is
  // read after the next completion signal.
  QTest::mouseClick(ver, Qt::LeftButton);
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_EQ(s.filtroRentabilidade(), QStringLiteral("PREJUIZO"));
  EXPECT_EQ(filtros.last(), QStringLiteral("PREJUIZO"));
  EXPECT_EQ(s.resumo()->itens.size(), 2);
  EXPECT_FALSE(s.textoAlerta().isEmpty());  // the count covers every product
  const auto l = s.listagem();
  // The listing is optional, so it is checked before being used. Its file name carries the first
  // day of the period.
  ASSERT_TRUE(l);
  EXPECT_EQ(l->nomeArquivo, QStringLiteral("margem_liquida_real_01_12_2026"));
  EXPECT_EQ(l->totais.last(), (QPair<QString, QString>{"Produtos com Prejuízo", "2"}));

  // a failing computation keeps the previous result
  falhar = true;
  // The completion signal has to come after a failure as well, or this wait would time out. The
  // two items left are those of the filtered result.
  s.carregarDados();
  ASSERT_TRUE(fim.wait(10000));
  EXPECT_EQ(s.resumo()->itens.size(), 2);
}

// The net-margin screen says the break-even as the income statement does: the amount, or "Não
// atingível" when the sales leave no margin for the period's expenses.
TEST_F(RelatoriosScreenTest, NetMarginScreenSaysTheBreakEvenAsTheIncomeStatementDoes) {
  AppliedTheme tema;
  struct Caso {
    const char* oque;
    QList<MargemLiquidaService::Linha> linhas;
    qint64 despesas;
    const char* texto;
  };
  // In the second case the sales lose money: 10000 - 12000 = -2000. More sales only deepen the
  // loss, so no amount would cover the expenses of 24000.
  const Caso casos[] = {
      // gross margin 40 %: R$ 240,00 of expenses need R$ 600,00 of sales
      {"com margem", {{"p1", "CAF-01", "Café", "Bebidas", 600, 1000, 10, 10000, 6000}}, 24000, "R$ 600,00"},
      // sold below cost
      {"vendido abaixo do custo",
       {{"p1", "CAF-01", "Café", "Bebidas", 1200, 1000, 10, 10000, 12000}},
       24000,
       "Não atingível"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.oque);
    MargemLiquidaScreenDeps d;
    d.hoje = [] { return QDate(2026, 12, 20); };
    d.categorias = [] { return QList<CategoriaModel>{}; };
    // Captures the case by reference, which holds because the screen is destroyed at the end of
    // each round, before the next case is taken.
    d.calcular = [&c](const QString&, const std::optional<QString>&, const QDateTime&, const QDateTime&,
                      const QString& status) {
      return MargemLiquidaService::calcular(c.linhas, 0, c.despesas, status);
    };
    MargemLiquidaScreen s(d);
    s.resize(1400, 860);
    s.show();
    QSignalSpy fim(&s, &MargemLiquidaScreen::carregamentoConcluido);
    ASSERT_TRUE(fim.wait(10000));
    // Taking the last element of an empty list is undefined, hence the fatal check first. The
    // break-even is the last of the key figures, so adding one after it would break the
    // comparison.
    ASSERT_FALSE(s.textosKpi().isEmpty());
    EXPECT_EQ(s.textosKpi().last(), QString::fromUtf8(c.texto));
  }
}

}  // namespace
