// The service screen on a real file: the table strip with its elapsed times, the comanda's
// lines and totals, the catalogue's pills and search, one order per send (a second press
// while writing sends nothing), table 4 without demonstration lines in a live company, and
// an account served without a table closed under a comanda that holds its items once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "anel_de_foco.h"
#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "repositories/venda_repository.h"
#include "screens/main_layout/module_registry.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/restaurante/cardapio/cardapio_screen.h"
#include "screenshot.h"
#include "services/restaurante/restaurante_atendimento.h"
#include "services/restaurante/restaurante_fechamento_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/numeros_com_ponto.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

class MapaMesasTela : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    {
      const auto preparo = preparoDoTeste();
      repo_ = std::make_shared<RestauranteRepository>(db_, outbox_, QStringLiteral("emp-mesas"));
      db_->rawUpdate(QStringLiteral("UPDATE produtos SET ativo = 0"), {});
      produto("p-picanha", "1001", "Picanha na Chapa", 1235, "Carnes", 12.7);
      produto("p-coca", "3001", "Coca-Cola Lata", 99, "Bebidas", 30);
      produto("p-feijoada", "1010", "Feijoada Completa", 4500, QString(), 950);
      produto("p-pudim", "5001", "Pudim de Leite", 1200, QString(), 5);
    }
    produto("p-torta", "5002", "Torta de Chocolate", 1500, QString(), 5);
  }
  void TearDown() override {
    tela_.reset();
    QCoreApplication::processEvents();
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  void produto(const char* id, const char* codigo, const char* descricao, qint64 preco, const QString& categoria,
               const QVariant& estoque) {
    const auto preparo = preparoDoTeste();
    QVariant categoriaId;
    if (!categoria.isEmpty()) {
      categoriaId = QStringLiteral("cat-") + categoria;
      if (db_->rawQuery(QStringLiteral("SELECT id FROM categorias WHERE id = ?"), {categoriaId}).isEmpty())
        db_->insert(QStringLiteral("categorias"), {{"id", categoriaId},
                                                   {"nome", categoria},
                                                   {"ativo", 1},
                                                   {"criado_em", "2026-12-01T08:00:00.000Z"},
                                                   {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    }
    db_->insert(QStringLiteral("produtos"), {{"id", QString::fromLatin1(id)},
                                             {"codigo_interno", QString::fromLatin1(codigo)},
                                             {"descricao", QString::fromUtf8(descricao)},
                                             {"preco_venda_centavos", preco},
                                             {"estoque", estoque},
                                             {"categoria_id", categoriaId},
                                             {"unidade", "UN"},
                                             {"ativo", 1},
                                             {"criado_em", "2026-12-01T08:00:00.000Z"},
                                             {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }

  MapaMesasScreen* abrir(bool demonstracao = false) {
    MapaMesasScreen::Dependencias d;
    d.repositorio = repo_;
    d.relogio = &relogio_;
    d.ehDemonstracao = [demonstracao] { return demonstracao; };
    d.abrirFechamento = [this](QWidget*, const std::optional<RestauranteMesaModel>& m,
                               const std::optional<RestauranteComandaModel>& c, std::function<void(bool)> fim) {
      mesaAberta_ = m;
      comandaAberta_ = c;
      // a closing that went through: the sale took its units out of the stock
      if (fechaComVenda_) {
        const auto preparo = preparoDoTeste();
        db_->execute(QStringLiteral("UPDATE produtos SET estoque = estoque - 2 WHERE id = 'p-picanha'"));
      }
      fim(fechaComVenda_);
    };
    d.pedirMotivo = [this](const QString&, std::function<void(std::optional<QString>)> r) { r(motivoResposta_); };
    tela_ = std::make_unique<MapaMesasScreen>(d);
    QSignalSpy iniciado(tela_.get(), &MapaMesasScreen::iniciado);
    QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
    tela_->resize(1366, 800);
    tela_->show();
    EXPECT_TRUE(iniciado.wait(5000));
    if (tela_->modalidade() == ModalidadeAtendimento::mesas && !tela_->mesas().isEmpty()) {
      EXPECT_TRUE(comanda.count() > 0 || comanda.wait(5000));
    }
    return tela_.get();
  }

  QString estoqueMostrado(const QString& produtoId) {
    for (QWidget* linha : tela_->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
      if (linha->property("produtoId").toString() == produtoId)
        if (auto* l = linha->findChild<QLabel*>(QStringLiteral("estoqueProduto"))) return l->text();
    return {};
  }
  QToolButton* botaoAdicionar(const QString& produtoId) {
    for (QWidget* linha : tela_->findChildren<QWidget*>(QStringLiteral("linhaProduto")))
      if (linha->property("produtoId").toString() == produtoId)
        return linha->findChild<QToolButton*>(QStringLiteral("adicionarProduto"));
    return nullptr;
  }
  QString texto(const char* nome) {
    auto* l = tela_->findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->text() : QString();
  }
  QWidget* cartao(int numero) {
    for (QWidget* c : tela_->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
      if (c->property("numero").toInt() == numero) return c;
    return nullptr;
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  AppliedTheme theme_;
  // an order on `mesa` whose one dish (R$ 45,00) was cancelled, as the test's own rows
  RestaurantePedidoModel pedidoComPratoCancelado(const RestauranteMesaModel& mesa) {
    RestaurantePedidoModel p;
    p.id = UuidUtil::v7();
    p.mesaId = mesa.id;
    p.status = StatusPedido::EM_PREPARO;
    RestaurantePedidoItemModel i;
    i.id = UuidUtil::v7();
    i.pedidoId = p.id;
    i.produtoId = QStringLiteral("p-feijoada");
    i.codigoProduto = QStringLiteral("1010");
    i.descricaoProduto = QStringLiteral("Feijoada Completa");
    i.precoUnitarioCentavos = i.totalCentavos = p.totalCentavos = p.subtotalCentavos = 4500;
    i.statusProducao = StatusProducaoItem::CANCELADO;
    const auto preparo = preparoDoTeste();
    repo_->lancarPedido({i}, p);
    return p;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  ManualClock relogio_{QDateTime(QDate(2026, 12, 1), QTime(20, 0), Qt::LocalTime).toUTC()};
  std::shared_ptr<RestauranteRepository> repo_;
  std::unique_ptr<MapaMesasScreen> tela_;
  std::optional<RestauranteMesaModel> mesaAberta_;
  std::optional<RestauranteComandaModel> comandaAberta_;
  bool fechaComVenda_ = false;
  std::optional<QString> motivoResposta_;
};

TEST_F(MapaMesasTela, ThreePendingLinesGoAsOneOrderOnceAndTheTableTurnsOccupied) {
  abrir();
  ASSERT_TRUE(tela_->mesaSelecionada());
  EXPECT_EQ(tela_->mesaSelecionada()->numero, 4);
  // a live company: table 4 opens empty, with no demonstration line to send or charge
  EXPECT_TRUE(tela_->itens().isEmpty());
  for (const char* p : {"p-picanha", "p-coca", "p-feijoada"}) {
    QToolButton* b = botaoAdicionar(QString::fromLatin1(p));
    ASSERT_NE(b, nullptr) << p;
    b->click();
  }
  ASSERT_EQ(tela_->itens().size(), 3);
  QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  QSignalSpy mesas(tela_.get(), &MapaMesasScreen::mesasRecarregadas);
  auto* enviar = tela_->findChild<AppButton*>(QStringLiteral("botaoEnviarCozinha"));
  ASSERT_NE(enviar, nullptr);
  tela_->enviarPedidoParaCozinha();
  tela_->enviarPedidoParaCozinha();  // pressed again while the first is writing
  ASSERT_TRUE(enviado.wait(5000));
  ASSERT_TRUE(mesas.count() > 0 || mesas.wait(5000));
  QTest::qWait(50);
  EXPECT_EQ(enviado.count(), 1);
  EXPECT_EQ(enviado.first().first().toInt(), 3);
  // the second press started no write at all, not even one the engine then refused
  int ordens = 0;
  for (const auto& e : outbox_.entradas)
    if (e.entity == QLatin1String("restaurante_pedidos") && e.operation == QLatin1String("INSERT")) ++ordens;
  EXPECT_EQ(ordens, 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE empresa_id = 'emp-mesas'")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens")), 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE numero = 4 AND status = 'OCUPADA'")),
            1);
  for (const ItemComandaView& i : tela_->itens()) EXPECT_TRUE(i.jaSalvoNoBanco) << i.descricao.toStdString();
  EXPECT_EQ(tela_->findChildren<QLabel*>(QStringLiteral("tagEnviado")).size(), 3);
  QTRY_VERIFY(cartao(4) && cartao(4)->property("status").toString() == QStringLiteral("OCUPADA"));
  // nothing pending: a further send writes nothing
  tela_->enviarPedidoParaCozinha();
  QTest::qWait(50);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE empresa_id = 'emp-mesas'")), 1);
  saveScreenshot(tela_.get(), QStringLiteral("mapa_mesas"));
}

// A waiter quicker than the file: lines added before the chosen table's bill has loaded are
// kept once it arrives.
TEST_F(MapaMesasTela, LinesAddedWhileTheBillLoadsAreKept) {
  abrir();
  std::optional<RestauranteMesaModel> outra;
  for (const auto& m : tela_->mesas())
    if (m.numero != tela_->mesaSelecionada()->numero) outra = m;
  ASSERT_TRUE(outra);
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->selecionarMesa(*outra);
  QToolButton* b = botaoAdicionar(QStringLiteral("p-coca"));
  ASSERT_NE(b, nullptr);
  b->click();  // before the event loop can deliver the load
  ASSERT_EQ(comanda.count(), 0);
  ASSERT_TRUE(comanda.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_EQ(tela_->itens().first().descricao, QStringLiteral("Coca-Cola Lata"));
  EXPECT_FALSE(tela_->itens().first().jaSalvoNoBanco);
}

TEST_F(MapaMesasTela, TotalsRoundEachLineThenTheServiceFee) {
  abrir();
  botaoAdicionar("p-picanha")->click();
  for (int i = 0; i < 3; ++i) botaoAdicionar("p-coca")->click();
  ASSERT_EQ(tela_->itens().size(), 2);
  EXPECT_EQ(tela_->itens().at(1).quantidade, 3);
  EXPECT_EQ(texto("valorSubtotal"), QStringLiteral("R$ 15,32"));
  EXPECT_EQ(texto("valorTaxaServico"), QStringLiteral("R$ 1,53"));
  EXPECT_EQ(texto("valorTotal"), QStringLiteral("R$ 16,85"));
  tela_->alternarTaxaServico();
  EXPECT_EQ(texto("valorTotal"), QStringLiteral("R$ 15,32"));
  // half a coke is 49.5 centavos: away from zero; the box shows the whole part
  tela_->definirQuantidade(1, 1.5);
  EXPECT_EQ(tela_->subtotalCentavos(), 1235 + 149);
  EXPECT_EQ(tela_->findChildren<QToolButton*>(QStringLiteral("quantidadeLinha")).at(1)->text(), QStringLiteral("1"));
  saveScreenshot(tela_.get(), QStringLiteral("comanda"));
}

// The bill shown is the bill charged: the panel reckons the fee as the closing does, in whole
// centavos (10.1 % of R$ 5,00 is 50.5 centavos: 51, where a real number reads 50.4999...).
TEST_F(MapaMesasTela, TheServiceFeeShownIsTheFeeTheClosingCharges) {
  {
    const auto preparo = preparoDoTeste();
    RestauranteConfigRepository::salvar({{QStringLiteral("rest_taxa_servico_percentual"), QStringLiteral("10.1")}},
                                        db_);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET preco_venda_centavos = 500 WHERE id = 'p-torta'"), {});
  }
  abrir();
  botaoAdicionar("p-torta")->click();
  ASSERT_EQ(tela_->subtotalCentavos(), 500);
  RestauranteFechamentoService::Dependencias d;
  d.database = db_;
  d.outbox = &outbox_;
  d.empresaId = QStringLiteral("emp-mesas");
  VendaRepository::Dependencias dv;
  dv.database = db_;
  dv.outbox = &outbox_;
  d.vendas = std::make_shared<VendaRepository>(dv);
  d.percentualTaxaServico = RestauranteConfigRepository::carregar(db_).taxaServicoPercentual;
  RestaurantePedidoModel pedido;
  RestaurantePedidoItemModel item;
  item.totalCentavos = 500;
  item.statusProducao = StatusProducaoItem::EM_PREPARO;
  pedido.itens << item;
  const FechamentoContaResumo fechamento = RestauranteFechamentoService(d).calcularResumo(true, {pedido});
  EXPECT_EQ(fechamento.taxaServicoCentavos, 51);
  EXPECT_EQ(texto("valorTaxaServico"), CurrencyFormatter::formatCentavos(fechamento.taxaServicoCentavos));
  EXPECT_EQ(texto("valorTotal"), CurrencyFormatter::formatCentavos(fechamento.totalCentavos));
}

TEST_F(MapaMesasTela, AnOccupiedTableShowsWholeMinutesAndSeconds) {
  struct Caso {
    int segundos;
    const char* esperado;
  };
  const QDateTime agora = relogio_.now().toLocalTime();
  for (const Caso& c : {Caso{75 * 60 + 5, "75:05"}, Caso{9, "00:09"}, Caso{0, "00:00"}})
    EXPECT_EQ(RestauranteAtendimento::tempoDecorrido(agora.addSecs(-c.segundos), agora),
              QString::fromLatin1(c.esperado));
  EXPECT_EQ(RestauranteAtendimento::tempoDecorrido(std::nullopt, agora), QStringLiteral("00:00"));

  // the card reads the table's opening from its oldest open order
  abrir();
  const RestauranteMesaModel mesa2 = [&] {
    for (const auto& m : tela_->mesas())
      if (m.numero == 2) return m;
    return RestauranteMesaModel{};
  }();
  ASSERT_FALSE(mesa2.id.isEmpty());
  RestaurantePedidoModel p;
  p.id = UuidUtil::v7();
  p.mesaId = mesa2.id;
  p.criadoEm = agora.addSecs(-(75 * 60 + 5));
  p.totalCentavos = 4500;
  RestaurantePedidoItemModel i;
  i.id = UuidUtil::v7();
  i.pedidoId = p.id;
  i.produtoId = QStringLiteral("p-feijoada");
  i.descricaoProduto = QStringLiteral("Feijoada Completa");
  i.precoUnitarioCentavos = i.totalCentavos = 4500;
  {
    const auto preparo = preparoDoTeste();
    repo_->lancarPedido({i}, p);
  }
  QSignalSpy mesas(tela_.get(), &MapaMesasScreen::mesasRecarregadas);
  tela_->recarregarMesas();
  ASSERT_TRUE(mesas.wait(5000));
  QWidget* c = cartao(2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("tempoMesa"))->text(), QStringLiteral("75:05"));
  EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("consumoMesa"))->text(), QStringLiteral("R$ 45,00"));

  // a row a peer left free while the account is still open: the card follows the account
  guarda_.semVigiar([&] {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db_->rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET status = 'LIVRE' WHERE id = ?"), {mesa2.id});
  });
  QSignalSpy denovo(tela_.get(), &MapaMesasScreen::mesasRecarregadas);
  tela_->recarregarMesas();
  ASSERT_TRUE(denovo.wait(5000));
  c = cartao(2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->property("status").toString().toStdString(), "OCUPADA");
  ASSERT_NE(c->findChild<QLabel*>(QStringLiteral("consumoMesa")), nullptr);
  EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("consumoMesa"))->text(), QStringLiteral("R$ 45,00"));
}

TEST_F(MapaMesasTela, DemonstrationLinesOnlyInTheDemonstrationCompany) {
  for (const bool demo : {false, true}) {
    abrir(demo);
    ASSERT_TRUE(tela_->mesaSelecionada());
    EXPECT_EQ(tela_->mesaSelecionada()->numero, 4);
    EXPECT_EQ(tela_->itens().size(), demo ? 4 : 0) << demo;
    // each line is a product of the file at its catalogue price: the sale that closes the bill
    // holds its lines by product
    qint64 subtotal = 0;
    for (const auto& i : tela_->itens()) {
      const DbRows p = db_->rawQuery(
          QStringLiteral("SELECT preco_venda_centavos FROM produtos WHERE id = ? AND ativo = 1"), {i.produtoId});
      ASSERT_EQ(p.size(), 1) << i.produtoId.toStdString();
      EXPECT_EQ(i.precoUnitarioCentavos, p.first().value(QStringLiteral("preco_venda_centavos")).toLongLong());
      subtotal += RestauranteAtendimento::totalLinha(i.quantidade, i.precoUnitarioCentavos);
    }
    EXPECT_EQ(tela_->subtotalCentavos(), subtotal) << demo;
    if (demo) EXPECT_GT(subtotal, 0);
    tela_.reset();
  }
}

TEST_F(MapaMesasTela, PillsAndSearchNarrowTheCatalogue) {
  abrir();
  struct Caso {
    const char* categoria;
    const char* busca;
    QStringList esperados;
  };
  const QList<Caso> casos = {
      {"CARNES", "", {"Feijoada Completa", "Picanha na Chapa"}},  // "feijoada" is a dish keyword
      {"ENTRADAS", "", {"Feijoada Completa"}},                    // through "feij"
      {"BEBIDAS", "", {"Coca-Cola Lata"}},                        // its category's name
      {"SOBREMESAS", "cho", {"Torta de Chocolate"}},
      {"TODOS", " 10 ", {"Feijoada Completa", "Picanha na Chapa"}},  // codes 1001 and 1010, trimmed
      {"MASSAS", "", {}},
  };
  auto* busca = tela_->findChild<AppTextField*>(QStringLiteral("buscaProduto"));
  ASSERT_NE(busca, nullptr);
  for (const Caso& c : casos) {
    tela_->selecionarCategoria(QString::fromLatin1(c.categoria));
    busca->input()->clear();
    QTest::keyClicks(busca->input(), QString::fromLatin1(c.busca));  // typed: every change filters
    QStringList nomes;
    for (const DbRow& p : tela_->produtosFiltrados()) nomes << p.value(QStringLiteral("descricao")).toString();
    EXPECT_EQ(nomes, c.esperados) << c.categoria << "/" << c.busca;
  }
  EXPECT_NE(tela_->findChild<QWidget*>(QStringLiteral("catalogoVazio")), nullptr);
  tela_->selecionarCategoria(QStringLiteral("TODOS"));
  busca->input()->clear();
  QStringList estoques;
  for (QLabel* l : tela_->findChildren<QLabel*>(QStringLiteral("estoqueProduto"))) estoques << l->text();
  // 12.7 is cut to 12, 950 counts as endless
  EXPECT_TRUE(estoques.contains(QStringLiteral("∞")));
  EXPECT_TRUE(estoques.contains(QStringLiteral("12")));

  // Enter on a search of two hits adds nothing; on a single hit adds it and clears the search
  busca->input()->setFocus();
  QTest::keyClicks(busca->input(), QStringLiteral(" 10 "));
  QTest::keyClick(busca->input(), Qt::Key_Return);
  EXPECT_TRUE(tela_->itens().isEmpty());
  busca->input()->clear();
  QTest::keyClicks(busca->input(), QStringLiteral("choc"));
  QTest::keyClick(busca->input(), Qt::Key_Return);
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_EQ(tela_->itens().first().descricao, QStringLiteral("Torta de Chocolate"));
  EXPECT_TRUE(busca->text().isEmpty());
  EXPECT_TRUE(busca->input()->hasFocus());
}

TEST_F(MapaMesasTela, ACounterAccountClosesUnderOneComandaHoldingEachItemOnce) {
  abrir();
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  EXPECT_FALSE(tela_->mesaSelecionada());
  EXPECT_EQ(texto("textoBalcao"), QStringLiteral("Atendimento direto no balcão sem abertura de mesa"));
  botaoAdicionar("p-picanha")->click();
  QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  tela_->enviarPedidoParaCozinha();
  ASSERT_TRUE(enviado.wait(5000));
  botaoAdicionar("p-coca")->click();  // still pending when received
  tela_->definirCliente(QStringLiteral("João"));
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(comandaAberta_);
  EXPECT_FALSE(mesaAberta_);
  EXPECT_TRUE(comandaAberta_->numero.startsWith(QStringLiteral("BALCAO-"))) << comandaAberta_->numero.toStdString();
  // the items were moved under the comanda's order, not written twice
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens")), 2);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                                  "p.id = i.pedido_id WHERE p.comanda_id = ?"),
                   {comandaAberta_->id}),
            2);
  // no order is left open outside the comanda
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE comanda_id IS NULL")), 0);
  EXPECT_EQ(
      db_->rawQuery(QStringLiteral("SELECT cliente_nome FROM restaurante_comandas WHERE id = ?"), {comandaAberta_->id})
          .value(0)
          .value(QStringLiteral("cliente_nome"))
          .toString(),
      QStringLiteral("João"));
  // the dialog left without closing: the lines stay, all sent
  ASSERT_EQ(tela_->itens().size(), 2);
  for (const ItemComandaView& i : tela_->itens()) EXPECT_TRUE(i.jaSalvoNoBanco);
}

namespace {

QString mmtStatusItem(Database& db, const QString& id) {
  return db.rawQuery(QStringLiteral("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?"), {id})
      .value(0)
      .value(QStringLiteral("status_producao"))
      .toString();
}

// The text of the warning alert open now, closed on the way out.
QString mmtAvisoAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("appAlert")) {
      const QString t = d->findChild<QLabel*>(QStringLiteral("alertMessage"))->text();
      d->accept();
      return t;
    }
  return QString();
}

}  // namespace

// A sent line lowered or removed on the comanda leaves the kitchen and the account with a
// reason, at a table and at the counter alike; without a reason nothing changes; a dish already
// handed over is refused. The last dish cancelled frees the table; the card sums what is owed.
TEST_F(MapaMesasTela, ASentLineTakenOffIsCancelledInTheKitchenInEveryMode) {
  for (const ModalidadeAtendimento modo : {ModalidadeAtendimento::mesas, ModalidadeAtendimento::balcao}) {
    SCOPED_TRACE(modo == ModalidadeAtendimento::mesas ? "mesas" : "balcao");
    abrir();
    tela_->alterarModalidade(modo);
    for (int i = 0; i < 3; ++i) botaoAdicionar("p-picanha")->click();
    botaoAdicionar("p-coca")->click();
    QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
    tela_->enviarPedidoParaCozinha();
    ASSERT_TRUE(enviado.wait(5000));
    ASSERT_EQ(tela_->itens().size(), 2);
    const QString picanha = tela_->itens().at(0).id;
    const QString coca = tela_->itens().at(1).id;
    const QString pedido =
        db_->rawQuery(QStringLiteral("SELECT pedido_id FROM restaurante_pedido_itens WHERE id = ?"), {picanha})
            .value(0)
            .value(QStringLiteral("pedido_id"))
            .toString();
    const std::optional<QString> mesaId =
        tela_->mesaSelecionada() ? std::optional<QString>(tela_->mesaSelecionada()->id) : std::nullopt;
    const auto indice = [&](const QString& id) {
      for (int i = 0; i < tela_->itens().size(); ++i)
        if (tela_->itens().at(i).id == id) return i;
      return -1;
    };
    // a line taken off, the comanda read again after it
    const auto tirar = [&](const QString& id, double quantidade) {
      QSignalSpy fim(tela_.get(), &MapaMesasScreen::cancelamentoTerminou);
      QSignalSpy lida(tela_.get(), &MapaMesasScreen::comandaCarregada);
      EXPECT_GE(indice(id), 0);
      if (quantidade < 0)
        tela_->removerOuDecrementar(indice(id));
      else
        tela_->definirQuantidade(indice(id), quantidade);
      EXPECT_TRUE(fim.wait(5000));
      EXPECT_TRUE(!lida.isEmpty() || lida.wait(5000));
      return fim.isEmpty() ? false : fim.first().first().toBool();
    };

    // no reason given: nothing leaves
    motivoResposta_ = std::nullopt;
    tela_->removerOuDecrementar(0);
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(tela_->itens().at(0).quantidade, 3);
    EXPECT_EQ(mmtStatusItem(*db_, picanha), QStringLiteral("RECEBIDO"));

    // one of three: the rest stays in the kitchen, the part becomes a cancelled line with its reason
    motivoResposta_ = QStringLiteral("Cliente desistiu");
    EXPECT_TRUE(tirar(picanha, -1));
    ASSERT_GE(indice(picanha), 0);
    EXPECT_DOUBLE_EQ(tela_->itens().at(indice(picanha)).quantidade, 2.0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ? AND "
                                    "status_producao = 'CANCELADO' AND quantidade = 1 AND total_centavos = 1235 AND "
                                    "motivo_cancelamento = 'Cliente desistiu'"),
                     {pedido}),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT total_centavos FROM restaurante_pedido_itens WHERE id = ?"), {picanha}),
              2470);
    QTRY_COMPARE(tela_->subtotalCentavos(), 2470 + 99);
    if (mesaId) {
      std::optional<RestauranteMesaModel> m;
      for (const auto& x : repo_->listarMesas())
        if (x.id == *mesaId) m = x;
      ASSERT_TRUE(m);
      EXPECT_EQ(m->totalConsumoCentavos, 2470 + 99);  // the cancelled part is not owed
    }

    // everything off: the order closes as cancelled, and the table is free again
    EXPECT_TRUE(tirar(coca, 0));
    EXPECT_TRUE(tirar(picanha, 0));
    EXPECT_EQ(mmtStatusItem(*db_, picanha), QStringLiteral("CANCELADO"));
    EXPECT_EQ(mmtStatusItem(*db_, coca), QStringLiteral("CANCELADO"));
    QTRY_COMPARE(tela_->subtotalCentavos(), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status = 'CANCELADO'"),
                     {pedido}),
              1);
    if (mesaId)
      EXPECT_EQ(
          contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'LIVRE'"), {*mesaId}),
          1);
    if (mesaId) {
      EXPECT_TRUE(tela_->itens().isEmpty());  // a freed table has no open order to show
    } else {
      // a loose account keeps them on screen, struck out
      for (const ItemComandaView& i : tela_->itens()) EXPECT_TRUE(i.cancelado) << i.descricao.toStdString();
      EXPECT_FALSE(tela_->findChildren<QLabel*>(QStringLiteral("tagCancelado")).isEmpty());
    }

    // a dish the kitchen already handed over is not taken off
    botaoAdicionar("p-pudim")->click();
    tela_->enviarPedidoParaCozinha();
    ASSERT_TRUE(enviado.wait(5000));
    QString pudim;
    for (const ItemComandaView& i : tela_->itens())
      if (i.descricao == QLatin1String("Pudim de Leite")) pudim = i.id;
    ASSERT_FALSE(pudim.isEmpty());
    {
      const auto preparo = preparoDoTeste();
      ASSERT_TRUE(repo_->atualizarStatusItemProducao(pudim, StatusProducaoItem::ENTREGUE));
    }
    EXPECT_FALSE(tirar(pudim, -1));
    EXPECT_EQ(mmtStatusItem(*db_, pudim), QStringLiteral("ENTREGUE"));
    EXPECT_TRUE(mmtAvisoAberto().contains(QStringLiteral("nada foi cancelado")));
    tela_.reset();
    QCoreApplication::processEvents();
  }
}

// A table whose every dish was cancelled before anything freed it: receiving closes its orders
// as cancelled with the reason and frees it, with no sale and no closing dialog.
TEST_F(MapaMesasTela, ATableWithNothingLeftToChargeIsFreedWithoutASale) {
  abrir();
  const RestauranteMesaModel mesa = *tela_->mesaSelecionada();
  const RestaurantePedidoModel p = pedidoComPratoCancelado(mesa);
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->selecionarMesa(mesa);
  ASSERT_TRUE(comanda.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_TRUE(tela_->itens().first().cancelado);
  EXPECT_EQ(tela_->subtotalCentavos(), 0);
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  EXPECT_TRUE(recebido.first().first().toBool());
  EXPECT_FALSE(mesaAberta_);  // nothing to pay: no closing dialog
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status = 'CANCELADO' AND "
                                  "observacao IS NOT NULL"),
                   {p.id}),
            1);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'LIVRE'"), {mesa.id}), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas")), 0);
}

// The same table with a card approval kept on the orders its dishes were on: the money stands, so
// the table is not freed behind it; its closing opens, where it is refunded or kept.
TEST_F(MapaMesasTela, ATableWithNothingToChargeButAKeptApprovalOpensItsClosing) {
  abrir();
  const RestauranteMesaModel mesa = *tela_->mesaSelecionada();
  const RestaurantePedidoModel p = pedidoComPratoCancelado(mesa);
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx-mesa");
  t.idempotencyKey = QStringLiteral("idem-tx-mesa");
  t.provider = PaymentProviderType::STONE;
  t.status = PaymentTransactionStatus::APPROVED;
  t.empresaId = QStringLiteral("empresa_padrao");
  t.amountCents = 2000;
  t.conta = ContaDaCobranca{ContaDaCobranca::kMesa, mesa.id, {p.id}};
  guarda_.semVigiar(
      [&] { db_->insert(QStringLiteral("payment_transactions"), PagamentoTransacaoRepository::linhaParaGravar(t)); });
  fechaComVenda_ = false;
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->selecionarMesa(mesa);
  ASSERT_TRUE(comanda.wait(5000));
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(mesaAberta_);
  EXPECT_EQ(mesaAberta_->id, mesa.id);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status = 'CANCELADO'"), {p.id}),
      0);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'OCUPADA'"), {mesa.id}),
      1);
}

// Leaving the closing of a counter account and receiving again takes the same comanda: no
// second loose comanda is left open, and a line added meanwhile joins it.
TEST_F(MapaMesasTela, EscThenF5TakesTheSameLooseComanda) {
  abrir();
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  botaoAdicionar("p-picanha")->click();
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(comandaAberta_);
  const QString primeira = comandaAberta_->id;
  botaoAdicionar("p-coca")->click();
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  EXPECT_EQ(comandaAberta_->id, primeira);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_comandas")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                                  "p.id = i.pedido_id WHERE p.comanda_id = ?"),
                   {primeira}),
            2);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE comanda_id IS NULL AND status NOT IN "
                                  "('ENTREGUE', 'CANCELADO')")),
            0);
  // the comanda's order carries the account the closing will charge
  EXPECT_EQ(contar(QStringLiteral("SELECT total_centavos FROM restaurante_pedidos WHERE comanda_id = ? AND status = "
                                  "'EM_PREPARO'"),
                   {primeira}),
            tela_->totalCentavos());
  EXPECT_EQ(tela_->totalCentavos(), 1235 + 99 + 133);  // with the 10 % fee
}

// A counter order sent to the kitchen is an account of its own from the send: a restart (or
// another terminal) finds it in its mode and receives it under the same comanda, once; a screen
// still holding it after it was received elsewhere charges nothing again.
TEST_F(MapaMesasTela, ASentCounterOrderOutlivesTheScreenAndIsReceivedOnce) {
  abrir();
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  botaoAdicionar("p-picanha")->click();
  QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  tela_->enviarPedidoParaCozinha();
  ASSERT_TRUE(enviado.wait(5000));
  const DbRows comandas = db_->rawQuery(QStringLiteral("SELECT id, numero, status FROM restaurante_comandas"));
  ASSERT_EQ(comandas.size(), 1);
  const QString conta = comandas.first().value(QStringLiteral("id")).toString();
  EXPECT_TRUE(comandas.first().value(QStringLiteral("numero")).toString().startsWith(QStringLiteral("BALCAO-")));
  EXPECT_EQ(comandas.first().value(QStringLiteral("status")).toString(), QStringLiteral("ABERTA"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE comanda_id = ?"), {conta}), 1);

  // a restart: the table mode first, then the counter's account comes back as sent
  tela_.reset();
  abrir();
  {
    QSignalSpy carregada(tela_.get(), &MapaMesasScreen::comandaCarregada);
    tela_->alterarModalidade(ModalidadeAtendimento::entrega);
    ASSERT_TRUE(carregada.count() > 0 || carregada.wait(5000));
    EXPECT_TRUE(tela_->itens().isEmpty()) << "the counter's account is not a delivery";
  }
  QSignalSpy carregada(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  ASSERT_TRUE(carregada.count() > 0 || carregada.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_TRUE(tela_->itens().first().jaSalvoNoBanco);
  EXPECT_EQ(tela_->itens().first().produtoId, QStringLiteral("p-picanha"));

  // more sent to it goes under the same comanda, and the receive takes that comanda
  botaoAdicionar("p-coca")->click();
  QSignalSpy enviadoDepois(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  tela_->enviarPedidoParaCozinha();
  ASSERT_TRUE(enviadoDepois.wait(5000));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_comandas")), 1);
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(comandaAberta_);
  EXPECT_EQ(comandaAberta_->id, conta);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON "
                                  "p.id = i.pedido_id WHERE p.comanda_id = ?"),
                   {conta}),
            2);

  // another terminal receives it meanwhile (as its closing writes it): this screen's F5 and a
  // further send are refused, nothing is moved or opened again
  guarda_.semVigiar([&] {
    db_->rawUpdate(
        QStringLiteral(
            "UPDATE restaurante_pedidos SET status = 'ENTREGUE' WHERE comanda_id = ? AND status <> 'ENTREGUE'"),
        {conta});
    db_->rawUpdate(
        QStringLiteral("UPDATE restaurante_comandas SET status = 'FECHADA' WHERE id = ? AND status = 'ABERTA'"),
        {conta});
  });
  comandaAberta_.reset();
  tela_->abrirRecebimento();
  QString aviso;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !(aviso = mmtAvisoAberto()).isEmpty(); }, 5000));
  EXPECT_TRUE(aviso.contains(QStringLiteral("já foi recebida em outro terminal"))) << aviso.toStdString();
  EXPECT_FALSE(comandaAberta_);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_comandas")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE status <> 'ENTREGUE'")), 0);
  RestaurantePedidoModel outro;
  outro.id = QStringLiteral("ped-tarde");
  outro.numeroPedido = repo_->gerarProximoNumeroPedido();
  outro.canal = CanalAtendimento::BALCAO;
  {
    const auto preparo = preparoDoTeste();
    EXPECT_THROW(
        repo_->lancarPedido({}, outro, RestauranteRepository::ContaDoEnvio{conta, QStringLiteral("BALCAO-"), {}}),
        AppException);
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = 'ped-tarde'")), 0);
  // and a received account is not found again
  EXPECT_FALSE(repo_->contaAvulsaAberta(QStringLiteral("BALCAO-"), {conta}));
}

// A line the order's write refuses: the quantity box refuses it first; if it gets there
// anyway, the send says so and keeps it pending, and receiving waits for it.
TEST_F(MapaMesasTela, AFailedSendSaysSoAndKeepsTheLinePending) {
  abrir();
  botaoAdicionar("p-picanha")->click();
  auto* qtd = tela_->findChild<QToolButton*>(QStringLiteral("quantidadeLinha"));
  ASSERT_NE(qtd, nullptr);
  qtd->click();
  auto* dialogo = tela_->findChild<QWidget*>(QStringLiteral("dialogoQuantidade"));
  ASSERT_NE(dialogo, nullptr);
  auto* erro = dialogo->findChild<QLabel*>(QStringLiteral("erroQuantidade"));
  ASSERT_NE(erro, nullptr);
  // typed with a point or with a Brazilian comma, and a text that is no number: said, never taken as 1
  for (const auto& [digitado, dito] : {std::pair{"1.2345", "3 casas decimais"},
                                       {"1,2345", "3 casas decimais"},
                                       {"1,5x", "não é uma quantidade"},
                                       {" ", "Informe a quantidade"}}) {
    dialogo->findChild<QLineEdit*>(QStringLiteral("campoQuantidade"))->setText(QString::fromLatin1(digitado));
    QTest::qWait(AppButton::kGuardMs + 50);  // a press right after the last one is taken as a double press
    dialogo->findChild<AppButton*>(QStringLiteral("confirmarQuantidade"))->click();
    ASSERT_TRUE(dialogo->isVisible()) << digitado;
    EXPECT_TRUE(erro->text().contains(QString::fromUtf8(dito))) << digitado << ": " << erro->text().toStdString();
    EXPECT_DOUBLE_EQ(tela_->itens().first().quantidade, 1) << digitado;
  }
  static_cast<QDialog*>(dialogo)->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const auto& [digitado, lida] : {std::pair{"2,5", 2.5}, {"1.5", 1.5}}) {
    tela_->findChild<QToolButton*>(QStringLiteral("quantidadeLinha"))->click();
    auto* outro = tela_->findChild<QWidget*>(QStringLiteral("dialogoQuantidade"));
    ASSERT_NE(outro, nullptr);
    outro->findChild<QLineEdit*>(QStringLiteral("campoQuantidade"))->setText(QString::fromLatin1(digitado));
    outro->findChild<AppButton*>(QStringLiteral("confirmarQuantidade"))->click();
    EXPECT_DOUBLE_EQ(tela_->itens().first().quantidade, lida) << digitado;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  tela_->definirQuantidade(0, 1.2345);  // past the box
  QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  tela_->enviarPedidoParaCozinha();
  ASSERT_TRUE(enviado.wait(5000));
  EXPECT_EQ(enviado.first().first().toInt(), 0);
  EXPECT_TRUE(mmtAvisoAberto().contains(QStringLiteral("não foi enviado")));
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_FALSE(tela_->itens().first().jaSalvoNoBanco);
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  EXPECT_FALSE(recebido.first().first().toBool());
  EXPECT_FALSE(mesaAberta_);  // no closing opened over an account missing a line
  EXPECT_FALSE(tela_->recebendo());
  EXPECT_TRUE(mmtAvisoAberto().contains(QStringLiteral("não foram gravados")));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens")), 0);
  ASSERT_EQ(tela_->itens().size(), 1);
}

// Lines not yet sent stay with their table when the waiter serves another one, and with
// their mode when the mode changes.
TEST_F(MapaMesasTela, PendingLinesStayWithTheirTableAndMode) {
  abrir();
  const RestauranteMesaModel primeira = *tela_->mesaSelecionada();
  std::optional<RestauranteMesaModel> outra;
  for (const auto& m : tela_->mesas())
    if (m.id != primeira.id) outra = m;
  ASSERT_TRUE(outra);
  botaoAdicionar("p-pudim")->click();
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->selecionarMesa(*outra);
  ASSERT_TRUE(comanda.wait(5000));
  EXPECT_TRUE(tela_->itens().isEmpty());
  tela_->alterarModalidade(ModalidadeAtendimento::entrega);
  botaoAdicionar("p-torta")->click();
  tela_->alterarModalidade(ModalidadeAtendimento::mesas);
  ASSERT_TRUE(comanda.wait(5000));
  tela_->selecionarMesa(primeira);
  ASSERT_TRUE(comanda.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_EQ(tela_->itens().first().descricao, QStringLiteral("Pudim de Leite"));
  EXPECT_FALSE(tela_->itens().first().jaSalvoNoBanco);
  tela_->alterarModalidade(ModalidadeAtendimento::entrega);
  ASSERT_EQ(tela_->itens().size(), 1);
  EXPECT_EQ(tela_->itens().first().descricao, QStringLiteral("Torta de Chocolate"));
}

// The tables' cards by keyboard: Left and Right go from card to card, the card under the keys is
// drawn with the ring, and Enter opens its table as a click does.
TEST_F(MapaMesasTela, ATableIsChosenFromItsCardByTheKeys) {
  abrir();
  tela_->activateWindow();
  QCoreApplication::processEvents();
  const auto tocar = [&](int numero) -> QToolButton* {
    QWidget* c = cartao(numero);
    return c ? c->findChild<QToolButton*>(QStringLiteral("tocarMesa")) : nullptr;
  };
  const int primeira = tela_->mesas().first().numero;
  const int segunda = tela_->mesas().at(1).numero;
  ASSERT_NE(tocar(primeira), nullptr);
  tocar(primeira)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tocar(primeira), Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tocar(segunda)));
  QTest::keyClick(tocar(segunda), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tocar(primeira)));
  EXPECT_TRUE(anel_de_foco::desenhaAnel(tocar(segunda), tocar(primeira)));

  tocar(segunda)->setFocus(Qt::TabFocusReason);
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  QTest::keyClick(tocar(segunda), Qt::Key_Return);
  ASSERT_TRUE(comanda.wait(5000));
  EXPECT_EQ(tela_->mesaSelecionada()->numero, segunda);
  // the chosen card, filled with the primary colour, still shows the keys on it: a line that stands
  // out from the page and from the card's fill, where its own dark border was
  QTRY_VERIFY(tocar(segunda) && QApplication::focusWidget() == tocar(segunda));
  EXPECT_TRUE(anel_de_foco::desenhaAnel(tocar(segunda), tocar(primeira)));
  for (const int numero : {segunda, primeira}) {
    SCOPED_TRACE(numero == segunda ? "o cartão escolhido" : "outro cartão");
    tocar(numero)->setFocus(Qt::TabFocusReason);
    QTest::qWait(0);
    QWidget* c = cartao(numero);
    const QImage faixa = c->parentWidget()->grab().toImage();
    const int meio = c->y() + c->height() / 2;
    // along its right edge, the next card some pixels away
    EXPECT_TRUE(anel_de_foco::cruzaLinha(faixa, meio, c->x() + c->width() - 8, 12));
  }
}

// From the product search (F8), Tab goes over the kitchen's button and the strip's left chevron to
// the first table's card, and Shift+Tab from the bill back over the right chevron to the last one,
// the tables drawn anew after the load all the same; Enter there chooses that table: the service is
// driven without a mouse.
TEST_F(MapaMesasTela, ATableCardIsReachedByTabFromTheSearchAndChosenByEnter) {
  abrir();
  tela_->activateWindow();
  QCoreApplication::processEvents();
  auto* busca = tela_->findChild<AppTextField*>(QStringLiteral("buscaProduto"));
  ASSERT_NE(busca, nullptr);
  const QString primeira = tela_->mesas().first().id;
  const QString ultima = tela_->mesas().last().id;
  const auto descrever = [](QWidget* w) {
    return w ? w->objectName() + QLatin1Char(':') + w->metaObject()->className() : QStringLiteral("(nada)");
  };
  for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab}) {
    const bool adiante = tecla == Qt::Key_Tab;
    SCOPED_TRACE(adiante ? "Tab" : "Shift+Tab");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tela_.get(), Qt::Key_F8);
    ASSERT_TRUE(busca->input()->hasFocus());
    if (!adiante) {
      // the first control after the strip
      auto* mais = tela_->findChild<QToolButton*>(QStringLiteral("maisMesas"));
      ASSERT_NE(mais, nullptr);
      mais->setFocus(Qt::TabFocusReason);
      QTest::keyClick(mais, Qt::Key_Tab);
      ASSERT_NE(QApplication::focusWidget(), mais);
    }
    const QStringList esperado =
        adiante ? QStringList{QStringLiteral("botaoVerCozinha:QToolButton"),
                              QStringLiteral("mesasAnteriores:QToolButton"), QStringLiteral("tocarMesa:QToolButton")}
                : QStringList{QStringLiteral("maisMesas:QToolButton"), QStringLiteral("tocarMesa:QToolButton")};
    QStringList caminho;
    for (int i = 0; i < esperado.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), tecla);
      caminho << descrever(QApplication::focusWidget());
    }
    ASSERT_EQ(caminho.join(QStringLiteral(" > ")).toStdString(), esperado.join(QStringLiteral(" > ")).toStdString());
    auto* cartaoComFoco = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(cartaoComFoco, nullptr);
    const QString mesaId = cartaoComFoco->property("mesaId").toString();
    EXPECT_EQ(mesaId, adiante ? primeira : ultima);
    QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
    QTest::keyClick(cartaoComFoco, Qt::Key_Return);
    if (!tela_->mesaSelecionada() || tela_->mesaSelecionada()->id != mesaId) ASSERT_TRUE(comanda.wait(5000));
    ASSERT_TRUE(tela_->mesaSelecionada().has_value());
    EXPECT_EQ(tela_->mesaSelecionada()->id, mesaId);
  }
  // the strip drawn anew (a reload, the clock's half minute) keeps its place in the order with no
  // Tab pressed on the screen meanwhile: keys coming round the window from outside find it there
  QSignalSpy recarregadas(tela_.get(), &MapaMesasScreen::mesasRecarregadas);
  tela_->recarregarMesas();
  ASSERT_TRUE(recarregadas.wait(5000));
  QTest::qWait(0);
  QStringList depoisDaCozinha;
  QWidget* w = tela_->findChild<QWidget*>(QStringLiteral("botaoVerCozinha"));
  ASSERT_NE(w, nullptr);
  while (depoisDaCozinha.size() < 2 && (w = w->nextInFocusChain()) && w != tela_.get())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) depoisDaCozinha << descrever(w);
  EXPECT_EQ(depoisDaCozinha.join(QStringLiteral(" > ")).toStdString(),
            "mesasAnteriores:QToolButton > tocarMesa:QToolButton");
}

// Whatever the keyboard presses on the strip, the modes or the pills is drawn anew: the focus
// stays on the screen (on the picked table's new card), so Tab goes on and F8 still searches.
TEST_F(MapaMesasTela, TheKeyboardStaysOnTheScreenWhenThePressedPartIsDrawnAnew) {
  abrir();
  tela_->activateWindow();
  QCoreApplication::processEvents();
  const auto tocar = [&](int numero) -> QToolButton* {
    QWidget* c = cartao(numero);
    return c ? c->findChild<QToolButton*>(QStringLiteral("tocarMesa")) : nullptr;
  };
  auto* busca = tela_->findChild<AppTextField*>(QStringLiteral("buscaProduto"));
  ASSERT_NE(busca, nullptr);
  const auto f8Busca = [&](const char* depois) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_TRUE(foco && (foco == tela_.get() || tela_->isAncestorOf(foco))) << depois;
    QTest::keyClick(foco, Qt::Key_F8);
    EXPECT_TRUE(busca->input()->hasFocus()) << depois;
  };

  f8Busca("the screen opened");
  for (const int numero : {2, 3}) {
    QToolButton* alvo = tocar(numero);
    ASSERT_NE(alvo, nullptr);
    alvo->setFocus();
    QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
    QTest::keyClick(alvo, Qt::Key_Space);
    ASSERT_TRUE(comanda.wait(5000));
    EXPECT_EQ(tela_->mesaSelecionada()->numero, numero);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tocar(numero)));
  }
  f8Busca("a table picked");
  // Tab walks the strip from its left chevron card by card, to its right chevron
  auto* antes = tela_->findChild<QToolButton*>(QStringLiteral("mesasAnteriores"));
  ASSERT_NE(antes, nullptr);
  antes->setFocus();
  QTest::keyClick(antes, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tocar(tela_->mesas().first().numero)));

  for (const char* nome : {"modo_ENTREGA", "categoria_BEBIDAS"}) {
    auto* b = tela_->findChild<AppButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    QCoreApplication::processEvents();
    f8Busca(nome);
  }
  EXPECT_EQ(tela_->modalidade(), ModalidadeAtendimento::entrega);

  // the quantity dialog confirmed by keyboard: the line it came from is drawn anew under it, and
  // the window's chain starts out of the screen, at its menu, as in the program
  QWidget janela;
  auto* lj = new QVBoxLayout(&janela);
  lj->addWidget(new QPushButton(QStringLiteral("Menu")));
  tela_->setParent(&janela);
  lj->addWidget(tela_.get());
  const auto soltar = qScopeGuard([this] { tela_->setParent(nullptr); });
  janela.resize(1366, 860);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  tela_->selecionarCategoria(QStringLiteral("TODOS"));
  ASSERT_NE(botaoAdicionar("p-pudim"), nullptr);
  botaoAdicionar("p-pudim")->click();
  auto* qtd = tela_->findChild<QToolButton*>(QStringLiteral("quantidadeLinha"));
  ASSERT_NE(qtd, nullptr);
  qtd->setFocus();
  QTest::keyClick(qtd, Qt::Key_Space);
  auto* dialogo = janela.findChild<QWidget*>(QStringLiteral("dialogoQuantidade"));
  ASSERT_NE(dialogo, nullptr);
  auto* campo = dialogo->findChild<QLineEdit*>(QStringLiteral("campoQuantidade"));
  campo->setFocus();
  campo->setText(QStringLiteral("2"));
  QTest::qWait(AppButton::kGuardMs + 50);
  dialogo->findChild<AppButton*>(QStringLiteral("confirmarQuantidade"))->click();
  QTRY_VERIFY(!dialogo->isVisible());
  janela.activateWindow();  // as the window manager does when the dialog goes
  QTest::qWait(50);
  EXPECT_DOUBLE_EQ(tela_->itens().first().quantidade, 2);
  f8Busca("the quantity dialog closed");
}

// The strip has no scroll bar: one chevron takes it to its last tables, the other back to the first.
TEST_F(MapaMesasTela, TheStripGoesBothWaysByItsChevrons) {
  abrir();
  auto* rolagem = tela_->findChild<QScrollArea*>(QStringLiteral("rolagemMesas"));
  ASSERT_NE(rolagem, nullptr);
  QScrollBar* barra = rolagem->horizontalScrollBar();
  ASSERT_GT(barra->maximum(), 0) << "the fixture's tables must not all fit";
  const auto apertar = [&](const char* nome, int ate) {
    for (int i = 0; i < 40 && barra->value() != ate; ++i) {
      auto* chevron = tela_->findChild<QToolButton*>(QString::fromLatin1(nome));
      ASSERT_NE(chevron, nullptr) << nome;
      chevron->click();
      QTest::qWait(300);
    }
    EXPECT_EQ(barra->value(), ate) << nome;
  };
  apertar("maisMesas", barra->maximum());
  apertar("mesasAnteriores", 0);
}

// The waiter taps another table while the send is still writing: the lines kept for the first
// table are the ones sent, never pending again (a second send would write them twice).
TEST_F(MapaMesasTela, LinesSentWhileTheWaiterMovesOnAreNotKeptAsPending) {
  abrir();
  const RestauranteMesaModel primeira = *tela_->mesaSelecionada();
  std::optional<RestauranteMesaModel> outra;
  for (const auto& m : tela_->mesas())
    if (m.id != primeira.id) outra = m;
  ASSERT_TRUE(outra);
  botaoAdicionar("p-pudim")->click();
  QSignalSpy enviado(tela_.get(), &MapaMesasScreen::pedidoEnviado);
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->enviarPedidoParaCozinha();
  tela_->selecionarMesa(*outra);  // before the write answers
  ASSERT_TRUE(enviado.wait(5000));
  EXPECT_EQ(enviado.first().first().toInt(), 1);
  EXPECT_EQ(tela_->pendentesNaoEnviados(), 0);
  EXPECT_FALSE(tela_->wouldLoseWork());
  QTRY_VERIFY(comanda.count() > 0);
  tela_->selecionarMesa(primeira);
  ASSERT_TRUE(comanda.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 1);  // once, as sent
  EXPECT_TRUE(tela_->itens().first().jaSalvoNoBanco);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE produto_id = 'p-pudim'")), 1);
}

// Leaving the screen with lines not sent, on the table shown and on one served before, asks:
// sending writes each table's lines as its own order, discarding drops them, cancelling stays;
// a send the file refuses keeps the lines and stays.
TEST_F(MapaMesasTela, LeavingWithLinesNotSentAsksToSendOrDiscardThem) {
  struct Caso {
    const char* botao;
    bool quantidadeRecusada;
    bool sai;
    int pedidos;    // orders written by the answer
    int pendentes;  // lines still pending after it
  };
  const Caso casos[] = {{"saidaCancelar", false, false, 0, 2},
                        {"saidaDescartar", false, true, 0, 0},
                        {"saidaEnviar", false, true, 2, 0},
                        // the line the file refuses stays; the one it took is in the kitchen
                        {"saidaEnviar", true, false, 1, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.botao) + (c.quantidadeRecusada ? " (recusado)" : ""));
    const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos"));
    abrir();
    const RestauranteMesaModel primeira = *tela_->mesaSelecionada();
    std::optional<RestauranteMesaModel> outra;
    for (const auto& m : tela_->mesas())
      if (m.id != primeira.id) outra = m;
    ASSERT_TRUE(outra);
    botaoAdicionar("p-pudim")->click();
    // past the box: the write refuses it
    if (c.quantidadeRecusada) tela_->definirQuantidade(static_cast<int>(tela_->itens().size()) - 1, 1.2345);
    QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
    tela_->selecionarMesa(*outra);
    ASSERT_TRUE(comanda.wait(5000));
    botaoAdicionar("p-torta")->click();
    ASSERT_EQ(tela_->pendentesNaoEnviados(), 2);
    ASSERT_TRUE(tela_->wouldLoseWork());

    int saiu = 0;
    int ficou = 0;
    tela_->askBeforeLeaving([&] { ++saiu; }, [&] { ++ficou; });
    QDialog* pergunta = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("dialogoSaidaComPendentes") && w->isVisible())
        pergunta = qobject_cast<QDialog*>(w);
    ASSERT_NE(pergunta, nullptr);
    QString textos;
    for (QLabel* l : pergunta->findChildren<QLabel*>()) textos += l->text() + QLatin1Char('\n');
    EXPECT_TRUE(textos.contains(QStringLiteral("Mesa %1").arg(primeira.numero))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Mesa %1").arg(outra->numero))) << textos.toStdString();
    auto* botao = pergunta->findChild<AppButton*>(QString::fromLatin1(c.botao));
    ASSERT_NE(botao, nullptr);
    botao->click();
    QTRY_VERIFY(saiu + ficou > 0);
    QTest::qWait(30);
    EXPECT_EQ(saiu, c.sai ? 1 : 0);
    EXPECT_EQ(ficou, c.sai ? 0 : 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedidos")) - antes, c.pedidos);
    EXPECT_EQ(tela_->pendentesNaoEnviados(), c.pendentes);
    EXPECT_EQ(tela_->wouldLoseWork(), c.pendentes > 0);
    if (c.quantidadeRecusada) EXPECT_TRUE(mmtAvisoAberto().contains(QStringLiteral("não foram enviados")));
    if (c.sai && c.pedidos > 0) {
      // each table's lines under its own order
      for (const auto& [mesa, produto] : {std::pair{primeira.id, "p-pudim"}, std::pair{outra->id, "p-torta"}})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p "
                                        "ON p.id = i.pedido_id WHERE p.mesa_id = ? AND i.produto_id = ?"),
                         {mesa, QString::fromLatin1(produto)}),
                  1)
            << produto;
      // back at the first table, its line is there as sent
      tela_->selecionarMesa(primeira);
      ASSERT_TRUE(comanda.wait(5000));
      ASSERT_EQ(tela_->itens().size(), 1);
      EXPECT_TRUE(tela_->itens().first().jaSalvoNoBanco);
    }
    tela_.reset();
    QCoreApplication::processEvents();
  }
}

// What the banner holds stays when it is drawn again: the delivery address goes on the courier's
// paper and with the order; the pick-up's name and forecast likewise.
TEST_F(MapaMesasTela, WhatTheBannerHoldsStaysAndGoesWithTheOrder) {
  QString impresso;
  MapaMesasScreen::Dependencias d;
  d.repositorio = repo_;
  d.relogio = &relogio_;
  d.ehDemonstracao = [] { return false; };
  d.imprimirConferencia = [&impresso](const QString& t) { impresso = t; };
  d.abrirFechamento = [this](QWidget*, const std::optional<RestauranteMesaModel>&,
                             const std::optional<RestauranteComandaModel>& c, std::function<void(bool)> fim) {
    comandaAberta_ = c;
    fim(false);
  };
  tela_ = std::make_unique<MapaMesasScreen>(d);
  QSignalSpy iniciado(tela_.get(), &MapaMesasScreen::iniciado);
  tela_->resize(1366, 800);
  tela_->show();
  ASSERT_TRUE(iniciado.wait(5000));
  tela_->alterarModalidade(ModalidadeAtendimento::entrega);
  const auto campo = [&] { return tela_->findChild<AppTextField*>(QStringLiteral("enderecoEntrega")); };
  ASSERT_NE(campo(), nullptr);
  QTest::keyClicks(campo()->input(), QStringLiteral("Rua das Flores 123 ap 45"));
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  tela_->alterarModalidade(ModalidadeAtendimento::entrega);  // the banner drawn anew
  ASSERT_NE(campo(), nullptr);
  EXPECT_EQ(campo()->text(), QStringLiteral("Rua das Flores 123 ap 45"));
  botaoAdicionar("p-feijoada")->click();
  tela_->imprimirConferencia();
  auto* dialogo = tela_->findChild<QWidget*>(QStringLiteral("dialogoConferencia"));
  ASSERT_NE(dialogo, nullptr);
  dialogo->findChild<AppButton*>(QStringLiteral("imprimirConferencia"))->click();
  EXPECT_TRUE(impresso.contains(QStringLiteral("Entrega: Rua das Flores 123 ap 45"))) << impresso.toStdString();
  // and it is kept with the order the receive writes
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(comandaAberta_);
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT d.logradouro FROM restaurante_delivery_detalhes d JOIN "
                                         "restaurante_pedidos p ON p.id = d.pedido_id WHERE p.comanda_id = ?"),
                          {comandaAberta_->id})
                .value(0)
                .value(QStringLiteral("logradouro"))
                .toString(),
            QStringLiteral("Rua das Flores 123 ap 45"));

  // a pick-up: the name and the forecast typed over the default stay through a redraw
  tela_->alterarModalidade(ModalidadeAtendimento::retirada);
  const auto campoDe = [&](const char* nome) { return tela_->findChild<AppTextField*>(QString::fromLatin1(nome)); };
  ASSERT_NE(campoDe("clienteRetirada"), nullptr);
  ASSERT_NE(campoDe("previsaoRetirada"), nullptr);
  QTest::keyClicks(campoDe("clienteRetirada")->input(), QStringLiteral("Joana"));
  campoDe("previsaoRetirada")->input()->selectAll();
  QTest::keyClicks(campoDe("previsaoRetirada")->input(), QStringLiteral("45 min"));
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  tela_->alterarModalidade(ModalidadeAtendimento::retirada);
  ASSERT_NE(campoDe("clienteRetirada"), nullptr);
  EXPECT_EQ(campoDe("clienteRetirada")->text(), QStringLiteral("Joana"));
  EXPECT_EQ(campoDe("previsaoRetirada")->text(), QStringLiteral("45 min"));
  botaoAdicionar("p-pudim")->click();
  tela_->imprimirConferencia();
  QWidget* conferencia = nullptr;
  for (QWidget* w : tela_->findChildren<QWidget*>(QStringLiteral("dialogoConferencia")))
    if (w->isVisible()) conferencia = w;
  ASSERT_NE(conferencia, nullptr);
  conferencia->findChild<AppButton*>(QStringLiteral("imprimirConferencia"))->click();
  EXPECT_TRUE(impresso.contains(QStringLiteral("Previsão: 45 min"))) << impresso.toStdString();
  comandaAberta_.reset();
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(comandaAberta_);
  const DbRows r = db_->rawQuery(QStringLiteral("SELECT p.cliente_nome, d.previsao_entrega FROM restaurante_pedidos p "
                                                "JOIN restaurante_delivery_detalhes d ON d.pedido_id = p.id WHERE "
                                                "p.comanda_id = ?"),
                                 {comandaAberta_->id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value(QStringLiteral("cliente_nome")).toString(), QStringLiteral("Joana"));
  EXPECT_EQ(r.first().value(QStringLiteral("previsao_entrega")).toString(), QStringLiteral("45 min"));
}

namespace {

// The closing dialog open over the screen, once its account has loaded.
FechamentoMesaDialog* mmtFechamentoAberto() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<FechamentoMesaDialog*>(w);
    if (!d) d = w->findChild<FechamentoMesaDialog*>();
    if (d && d->isVisible() && !d->carregando()) return d;
  }
  return nullptr;
}

}  // namespace

// The real closing starts from the house setting and the comanda's own switch, never with a fee
// nobody charges; a delivery's fee is in its breakdown.
TEST_F(MapaMesasTela, TheClosingStartsWithoutAFeeSwitchedOffAndShowsTheDeliveryFee) {
  struct Caso {
    const char* nome;
    bool casaCobra;
    ModalidadeAtendimento modo;
    bool desligadaNaComanda;
    qint64 entrega;
  };
  for (const Caso& c : {Caso{"the house charges no fee", false, ModalidadeAtendimento::mesas, false, 0},
                        Caso{"a delivery's comanda unticked", true, ModalidadeAtendimento::entrega, true, 500}}) {
    SCOPED_TRACE(c.nome);
    {
      const auto preparo = preparoDoTeste();
      RestauranteConfigRepository::salvar(
          {{QStringLiteral("rest_taxa_servico_ativa"), c.casaCobra ? QStringLiteral("1") : QStringLiteral("0")}}, db_);
    }
    MapaMesasScreen::Dependencias d;
    d.repositorio = repo_;
    d.relogio = &relogio_;
    d.ehDemonstracao = [] { return false; };
    tela_ = std::make_unique<MapaMesasScreen>(d);
    QSignalSpy iniciado(tela_.get(), &MapaMesasScreen::iniciado);
    QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
    tela_->resize(1366, 800);
    tela_->show();
    ASSERT_TRUE(iniciado.wait(5000));
    ASSERT_EQ(tela_->config().taxaServicoAtiva, c.casaCobra);
    if (c.modo == ModalidadeAtendimento::mesas) {
      ASSERT_TRUE(comanda.count() > 0 || comanda.wait(5000));
    } else {
      tela_->alterarModalidade(c.modo);
    }
    if (c.entrega > 0) {
      auto* taxa = tela_->findChild<AppTextField*>(QStringLiteral("taxaEntrega"));
      ASSERT_NE(taxa, nullptr);
      taxa->input()->selectAll();
      QTest::keyClicks(taxa->input(), CurrencyFormatter::formatCentavos(c.entrega, false));
    }
    botaoAdicionar("p-feijoada")->click();
    if (c.desligadaNaComanda) tela_->alternarTaxaServico();
    ASSERT_EQ(tela_->taxaServicoCentavos(), 0);
    ASSERT_EQ(tela_->totalCentavos(), 4500 + c.entrega);
    QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
    tela_->abrirRecebimento();
    FechamentoMesaDialog* f = nullptr;
    QTRY_VERIFY((f = mmtFechamentoAberto()) != nullptr);
    EXPECT_EQ(f->totalContaCentavos(), 4500 + c.entrega);
    ASSERT_TRUE(f->resumo());
    EXPECT_EQ(f->resumo()->taxaServicoCentavos, 0);
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("taxaServicoVenda")), nullptr);
    auto* entrega = f->findChild<QLabel*>(QStringLiteral("taxaEntregaVenda"));
    if (c.entrega > 0) {
      ASSERT_NE(entrega, nullptr);
      EXPECT_EQ(entrega->text(), QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(c.entrega));
    } else {
      EXPECT_EQ(entrega, nullptr);
    }
    static_cast<QDialog*>(f)->reject();  // Esc
    ASSERT_TRUE(!recebido.isEmpty() || recebido.wait(5000));
    EXPECT_FALSE(recebido.first().first().toBool());
    tela_.reset();
    QCoreApplication::processEvents();
  }
}

// A dish cancelled in the kitchen stays on the comanda struck out, and is summed nowhere: not
// in the comanda's total, not on the table's card, not on the printed conference.
TEST_F(MapaMesasTela, ACancelledDishIsStruckOutAndSummedNowhere) {
  QString impresso;
  MapaMesasScreen::Dependencias d;
  d.repositorio = repo_;
  d.relogio = &relogio_;
  d.ehDemonstracao = [] { return false; };
  d.imprimirConferencia = [&impresso](const QString& t) { impresso = t; };
  tela_ = std::make_unique<MapaMesasScreen>(d);
  QSignalSpy iniciado(tela_.get(), &MapaMesasScreen::iniciado);
  tela_->resize(1366, 800);
  tela_->show();
  ASSERT_TRUE(iniciado.wait(5000));
  ASSERT_TRUE(tela_->mesaSelecionada());
  const RestauranteMesaModel mesa = *tela_->mesaSelecionada();
  RestaurantePedidoModel p;
  p.id = UuidUtil::v7();
  p.mesaId = mesa.id;
  p.status = StatusPedido::EM_PREPARO;
  p.subtotalCentavos = p.totalCentavos = 4500 + 1200;
  const auto item = [&](const char* id, const char* codigo, const char* descricao, qint64 preco,
                        StatusProducaoItem status) {
    RestaurantePedidoItemModel i;
    i.id = UuidUtil::v7();
    i.pedidoId = p.id;
    i.produtoId = QString::fromLatin1(id);
    i.codigoProduto = QString::fromLatin1(codigo);
    i.descricaoProduto = QString::fromUtf8(descricao);
    i.precoUnitarioCentavos = i.totalCentavos = preco;
    i.statusProducao = status;
    return i;
  };
  {
    const auto preparo = preparoDoTeste();
    repo_->lancarPedido({item("p-feijoada", "1010", "Feijoada Completa", 4500, StatusProducaoItem::EM_PREPARO),
                         item("p-pudim", "5001", "Pudim de Leite", 1200, StatusProducaoItem::CANCELADO)},
                        p);
  }
  QSignalSpy comanda(tela_.get(), &MapaMesasScreen::comandaCarregada);
  tela_->recarregarMesas();
  tela_->selecionarMesa(mesa);
  ASSERT_TRUE(comanda.wait(5000));
  ASSERT_EQ(tela_->itens().size(), 2);
  EXPECT_EQ(tela_->subtotalCentavos(), 4500);
  bool riscado = false;
  for (QWidget* linha : tela_->findChildren<QWidget*>())
    if (linha->property("cancelado").toBool())
      if (auto* desc = linha->findChild<QLabel*>(QStringLiteral("descricaoLinha")))
        riscado = desc->text() == QStringLiteral("Pudim de Leite") && desc->font().strikeOut();
  EXPECT_TRUE(riscado);
  // the table's card: what the table owes
  QTRY_VERIFY(cartao(mesa.numero) && cartao(mesa.numero)->findChild<QLabel*>(QStringLiteral("consumoMesa")));
  EXPECT_EQ(cartao(mesa.numero)->findChild<QLabel*>(QStringLiteral("consumoMesa"))->text(),
            CurrencyFormatter::formatCentavos(4500));
  // the conference on paper
  tela_->imprimirConferencia();
  QWidget* conferencia = nullptr;
  for (QWidget* w : tela_->findChildren<QWidget*>(QStringLiteral("dialogoConferencia")))
    if (w->isVisible()) conferencia = w;
  ASSERT_NE(conferencia, nullptr);
  conferencia->findChild<AppButton*>(QStringLiteral("imprimirConferencia"))->click();
  EXPECT_TRUE(impresso.contains(QStringLiteral("Feijoada Completa"))) << impresso.toStdString();
  EXPECT_FALSE(impresso.contains(QStringLiteral("Pudim"))) << impresso.toStdString();
  EXPECT_TRUE(impresso.contains(QStringLiteral("Subtotal: ") + CurrencyFormatter::formatCentavos(4500)))
      << impresso.toStdString();
}

TEST_F(MapaMesasTela, TheCatalogueShowsTheStockAClosedAccountLeft) {
  abrir();
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  EXPECT_EQ(estoqueMostrado(QStringLiteral("p-picanha")), QStringLiteral("12"));
  botaoAdicionar("p-picanha")->click();
  fechaComVenda_ = true;
  QSignalSpy recebido(tela_.get(), &MapaMesasScreen::recebimentoConcluido);
  QSignalSpy relido(tela_.get(), &MapaMesasScreen::produtosRecarregados);
  tela_->abrirRecebimento();
  ASSERT_TRUE(recebido.wait(5000));
  ASSERT_TRUE(relido.count() > 0 || relido.wait(5000));
  EXPECT_EQ(estoqueMostrado(QStringLiteral("p-picanha")), QStringLiteral("10"));  // 10.7
}

// A weighed dish's stock reads with its decimals, a counted one whole, and no figure of the
// screen is shown the machine's way.
TEST_F(MapaMesasTela, TheCatalogueShowsAWeightWithItsDecimalsAndUnitsWhole) {
  produto("p-costela", "1020", "Costela no Bafo", 8990, "Carnes", -1.25);
  produto("p-salada", "1021", "Salada no Quilo", 5990, "Carnes", 3.5);
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE produtos SET unidade = 'KG' WHERE id = 'p-costela'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE produtos SET tipo_pesagem = 'PESAR_NO_PDV' WHERE id = 'p-salada'"));
  }
  abrir();
  tela_->alterarModalidade(ModalidadeAtendimento::balcao);
  EXPECT_EQ(estoqueMostrado(QStringLiteral("p-costela")), QStringLiteral("-1,25"));
  EXPECT_EQ(estoqueMostrado(QStringLiteral("p-salada")), QStringLiteral("3,5"));
  EXPECT_EQ(estoqueMostrado(QStringLiteral("p-picanha")), QStringLiteral("12"));  // 12.7 units
  botaoAdicionar("p-costela")->click();
  QStringList achados;
  numerosComPontoEm(tela_.get(), QStringLiteral("restaurante"), achados);
  EXPECT_TRUE(achados.isEmpty()) << achados.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MapaMesasTela, TheRegistryOpensTheServiceAndMenuScreens) {
  for (const auto& [modulo, nome] :
       {std::pair{"rest_atendimento", "mapaMesasScreen"}, {"rest_cardapio", "cardapioScreen"}}) {
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QString::fromLatin1(modulo))(nullptr, {}));
    ASSERT_NE(w, nullptr) << modulo;
    EXPECT_EQ(w->objectName(), QString::fromLatin1(nome)) << modulo;
    if (auto* m = qobject_cast<MapaMesasScreen*>(w.get())) {
      QSignalSpy spy(m, &MapaMesasScreen::iniciado);
      EXPECT_TRUE(spy.wait(5000));
      QTest::qWait(50);
    }
    if (auto* c = qobject_cast<CardapioScreen*>(w.get())) {
      QSignalSpy spy(c, &CardapioScreen::recarregado);
      EXPECT_TRUE(spy.wait(5000));
    }
  }
}

}  // namespace
