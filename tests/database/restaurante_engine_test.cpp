// The restaurant on every engine, on databases the program itself built: an order written
// whole or not at all, the tables' live figures, an account closed into one sale through the
// sale write path (stock of the dishes and of their ingredients, cash, outbox) in the same
// transaction as the restaurant rows, and the default tables of the current company.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/restaurante/restaurante_cardapio_repository.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "services/restaurante/restaurante_atendimento.h"
#include "services/restaurante/restaurante_dados_iniciais.h"
#include "services/restaurante/restaurante_fechamento_service.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"
#include "support/usuario_do_teste.h"

namespace {

struct MotorRestaurante {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorRestaurante& m, std::ostream* os) { *os << m.nome; }

constexpr double kEstoque = 50;

// a sent dish taken off the account, and the table or comanda freed after it, inside the act the
// production service opens around the repository
template <class F>
auto retirando(F&& escrita) {
  const EscopoDeOperacao ato =
      EscopoDeOperacao::concedido({QStringLiteral("PDV_REMOVE_ITEM")}, QStringLiteral("cancelar itens já enviados"));
  return escrita();
}
bool cancelarNoAto(const RestauranteRepository& r, const QString& itemId, double quantidade, const QString& motivo,
                   double mostrada) {
  return retirando([&] { return r.cancelarQuantidadeItem(itemId, quantidade, motivo, mostrada); });
}

class RestauranteEngineTest : public ::testing::TestWithParam<MotorRestaurante> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    // ids of this test alone: a server database is shared by the tests of a run
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    empresa_ = pre_ + QStringLiteral("emp");
    filial_ = pre_ + QStringLiteral("filial");
    armazem_ = pre_ + QStringLiteral("armazem");
    const QString agora = QStringLiteral("2026-12-01T08:00:00.000Z");
    db_->insert("filiais", {{"id", filial_},
                            {"empresa_id", empresa_},
                            {"nome", "Loja " + pre_},
                            {"codigo", pre_.left(6)},
                            {"is_matriz", 0},
                            {"ativo", 1},
                            {"criado_em", agora},
                            {"atualizado_em", agora}});
    db_->insert("armazens", {{"id", armazem_},
                             {"empresa_id", empresa_},
                             {"filial_id", filial_},
                             {"codigo", "01"},
                             {"tipo", "PRINCIPAL"},
                             {"nome", "Depósito"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", agora},
                             {"atualizado_em", agora}});
    db_->insert("formas_pagamento", {{"id", pre_ + "din"},
                                     {"nome", "Dinheiro " + pre_},
                                     {"tipo", "DINHEIRO"},
                                     {"icone", "payments"},
                                     {"cor_hex", "#16A34A"},
                                     {"tipo_taxa", "NENHUMA"},
                                     {"codigo_fiscal_sefaz", "01"},
                                     {"tipo_acrescimo", "PERCENTUAL"},
                                     {"tipo_taxa_operadora", "PERCENTUAL"},
                                     {"criado_em", agora}});
    for (const char* p : {"picanha", "suco", "frango", "carne", "gelo"}) inserirProduto(pre_ + p);
    caixa_ = CaixaRepository(db_, outbox_).abrirCaixa(10000, std::nullopt, filial_, std::nullopt, "u-op").id;
    db_->insert("restaurante_ambientes", {{"id", pre_ + "amb"},
                                          {"empresa_id", empresa_},
                                          {"nome", "Salão Principal"},
                                          {"ordem", 1},
                                          {"ativo", 1},
                                          {"criado_em", "2026-12-01T08:00:00.000"}});
    mesa_ = pre_ + QStringLiteral("mesa");
    mesa(mesa_, empresa_, 7);
    // the restaurant's writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    AuditContext::clear();
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  void inserirProduto(const QString& id) {
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id.mid(9)},
                  {"preco_venda_centavos", 1000},
                  {"estoque", kEstoque},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    db_->insert("produtos", p);
    db_->insert("armazem_estoque_saldos", {{"id", id + "-saldo"},
                                           {"empresa_id", empresa_},
                                           {"filial_id", filial_},
                                           {"armazem_id", armazem_},
                                           {"produto_id", id},
                                           {"quantidade", kEstoque},
                                           {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }

  // a technical sheet for the dish: (ingredient, quantity, loss)
  void ficha(const QString& prato, const QList<std::tuple<QString, double, double>>& ingredientes) {
    guarda_.semVigiar([&] { escreverFicha(prato, ingredientes); });
  }
  void escreverFicha(const QString& prato, const QList<std::tuple<QString, double, double>>& ingredientes) {
    const QString id = prato + "-ficha";
    db_->insert("restaurante_fichas_tecnicas", {{"id", id},
                                                {"produto_id", prato},
                                                {"rendimento", 1.0},
                                                {"custo_total_centavos", 0},
                                                {"ativo", 1},
                                                {"criado_em", "2026-12-01T08:00:00.000"}});
    int k = 0;
    for (const auto& [ingrediente, qtd, perda] : ingredientes)
      db_->insert("restaurante_ficha_tecnica_itens", {{"id", id + QString::number(++k)},
                                                      {"ficha_tecnica_id", id},
                                                      {"ingrediente_produto_id", ingrediente},
                                                      {"descricao_ingrediente", "Ingrediente"},
                                                      {"quantidade", qtd},
                                                      {"unidade_medida", "KG"},
                                                      {"fator_perda", perda},
                                                      {"custo_unitario_centavos", 0},
                                                      {"custo_total_centavos", 0}});
  }

  // every column a server may hold without its default
  void mesa(const QString& id, const QString& empresa, int numero, int ativo = 1) {
    guarda_.semVigiar([&] { escreverMesa(id, empresa, numero, ativo); });
  }
  void escreverMesa(const QString& id, const QString& empresa, int numero, int ativo) {
    db_->insert("restaurante_mesas", {{"id", id},
                                      {"empresa_id", empresa},
                                      {"ambiente_id", pre_ + "amb"},
                                      {"numero", numero},
                                      {"capacidade", 4},
                                      {"status", "LIVRE"},
                                      {"pos_x", 0.0},
                                      {"pos_y", 0.0},
                                      {"ativo", ativo},
                                      {"criado_em", "2026-12-01T08:00:00.000"}});
  }

  RestauranteRepository restaurante() { return RestauranteRepository(db_, outbox_, empresa_); }
  std::shared_ptr<VendaRepository> vendas() {
    VendaRepository::Dependencias d;
    d.database = db_;
    d.outbox = &outbox_;
    d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t-1"), QStringLiteral("Caixa 1")}; };
    return std::make_shared<VendaRepository>(d);
  }
  RestauranteFechamentoService fechamento(OutboxPort& outbox, double percentual = 10.0) {
    RestauranteFechamentoService::Dependencias d;
    d.database = db_;
    d.outbox = &outbox;
    VendaRepository::Dependencias dv;
    dv.database = db_;
    dv.outbox = &outbox;
    d.vendas = std::make_shared<VendaRepository>(dv);
    d.empresaId = empresa_;
    d.percentualTaxaServico = percentual;
    return RestauranteFechamentoService(d);
  }

  RestaurantePedidoItemModel item(const QString& pedido, const QString& produto, double qtd, qint64 preco,
                                  StatusProducaoItem status = StatusProducaoItem::RECEBIDO) {
    RestaurantePedidoItemModel i;
    i.id = UuidUtil::v7();
    i.pedidoId = pedido;
    i.produtoId = pre_ + produto;
    i.codigoProduto = produto;
    i.descricaoProduto = QStringLiteral("Prato ") + produto;
    i.quantidade = qtd;
    i.precoUnitarioCentavos = preco;
    i.totalCentavos = static_cast<qint64>(qtd * preco);
    i.statusProducao = status;
    return i;
  }
  RestaurantePedidoModel pedido(const QString& sufixo, int numero, const QString& garcom, int minutosAtras) {
    RestaurantePedidoModel p;
    p.id = pre_ + sufixo;
    p.mesaId = mesa_;
    p.mesaNumero = 7;
    p.numeroPedido = numero;
    p.status = StatusPedido::EM_PREPARO;
    p.garcomNome = garcom;
    p.criadoEm = QDateTime::currentDateTime().addSecs(-60LL * minutosAtras);
    return p;
  }
  void lancar(RestaurantePedidoModel p, const QList<RestaurantePedidoItemModel>& itens) {
    for (const auto& i : itens) p.totalCentavos += i.totalCentavos;
    p.subtotalCentavos = p.totalCentavos;
    RestauranteProducaoService(restaurante()).despacharPedidoParaProducao(itens, p);
  }
  // The table of the worked example: 3000 + 1500, and an item of 800 cancelled.
  void contaDoExemplo() {
    lancar(pedido("p1", 1, "Ana", 40),
           {item(pre_ + "p1", "picanha", 2, 1500), item(pre_ + "p1", "frango", 1, 800, StatusProducaoItem::CANCELADO)});
    lancar(pedido("p2", 2, "Bruno", 10), {item(pre_ + "p2", "suco", 3, 500)});
  }

  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }
  double estoque(const QString& produto) {
    return db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {pre_ + produto})
        .value(0)
        .value("estoque")
        .toDouble();
  }
  double saldo(const QString& produto) {
    return db_
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazem_, pre_ + produto})
        .value(0)
        .value("quantidade")
        .toDouble();
  }
  qint64 vendasDoCaixa(const QString& caixa) {
    return contar("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?", {caixa});
  }
  QString statusMesa() {
    return db_->rawQuery("SELECT status FROM restaurante_mesas WHERE id = ?", {mesa_})
        .value(0)
        .value("status")
        .toString();
  }
  VendaPagamentoModel dinheiro(qint64 valor, qint64 recebido) {
    VendaPagamentoModel p;
    // an id no method has: the payment is matched to the method of its name
    p.formaPagamentoId = QStringLiteral("desconhecida");
    p.formaPagamentoNome = QStringLiteral("Dinheiro ") + pre_;
    p.valorCentavos = valor;
    p.valorRecebidoCentavos = recebido;
    p.trocoCentavos = std::max<qint64>(0, recebido - valor);  // cash hands back what is above
    return p;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  QString pre_, empresa_, filial_, armazem_, caixa_, mesa_;
  GuardaDoTeste guarda_;
};

TEST_P(RestauranteEngineTest, AnOrderIsWrittenWholeWithTheTableAndComandaOrNotAtAll) {
  const RestauranteRepository repo = restaurante();
  EXPECT_EQ(repo.gerarProximoNumeroPedido(), 1);

  const QString comanda = pre_ + "cmd";
  guarda_.semVigiar([&] {
    db_->insert("restaurante_comandas", {{"id", comanda},
                                         {"empresa_id", empresa_},
                                         {"numero", "15"},
                                         {"tipo", "INDIVIDUAL"},
                                         {"total_centavos", 0},
                                         {"status", "ABERTA"},
                                         {"aberto_em", "2026-12-01T08:00:00.000"}});
  });
  RestaurantePedidoModel anterior = pedido("ant", 5, "Ana", 30);
  anterior.mesaId.reset();
  anterior.comandaId = comanda;
  lancar(anterior, {item(anterior.id, "suco", 3, 500)});
  RestaurantePedidoModel cancelado = pedido("canc", 7, "Ana", 20);
  cancelado.mesaId.reset();
  cancelado.comandaId = comanda;
  cancelado.status = StatusPedido::CANCELADO;
  lancar(cancelado, {item(cancelado.id, "suco", 1, 999)});
  EXPECT_EQ(repo.gerarProximoNumeroPedido(), 8);  // a cancelled order keeps its number

  RestaurantePedidoModel novo = pedido("novo", 8, "Bruno", 0);
  novo.comandaId = comanda;
  RestaurantePedidoItemModel comAdicional = item(novo.id, "picanha", 1, 500);
  RestaurantePedidoItemAdicionalModel a;
  a.id = UuidUtil::v7();
  a.pedidoItemId = comAdicional.id;
  a.nomeGrupo = QStringLiteral("Ponto");
  a.nomeComplemento = QStringLiteral("Mal passada");
  comAdicional.adicionais << a;
  const int antes = static_cast<int>(outbox_.entradas.size());
  lancar(novo, {comAdicional});

  EXPECT_EQ(statusMesa(), QStringLiteral("OCUPADA"));
  EXPECT_EQ(contar("SELECT total_centavos FROM restaurante_comandas WHERE id = ?", {comanda}), 2000);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND empresa_id = ?", {novo.id, empresa_}), 1);
  const QList<RestaurantePedidoModel> abertos = repo.listarPedidosAtivosPorMesa(mesa_);
  ASSERT_EQ(abertos.size(), 1);
  ASSERT_EQ(abertos.first().itens.size(), 1);
  ASSERT_EQ(abertos.first().itens.first().adicionais.size(), 1);
  EXPECT_EQ(abertos.first().itens.first().adicionais.first().nomeComplemento, QStringLiteral("Mal passada"));
  QSet<QString> naFila;
  for (int k = antes; k < outbox_.entradas.size(); ++k) naFila.insert(outbox_.entradas.at(k).entity);
  EXPECT_EQ(naFila, (QSet<QString>{"restaurante_pedidos", "restaurante_pedido_itens",
                                   "restaurante_pedido_item_adicionais", "restaurante_mesas", "restaurante_comandas"}));

  // a duplicate item id fails the insert: nothing of the order stays, the table is untouched
  guarda_.semVigiar([&] {
    db_->rawUpdate("UPDATE restaurante_mesas SET status = 'LIVRE' WHERE id = ? AND status <> 'LIVRE'", {mesa_});
  });
  RestaurantePedidoModel duplicado = pedido("dup", 9, "Bruno", 0);
  duplicado.comandaId = comanda;
  RestaurantePedidoItemModel repetido = item(duplicado.id, "suco", 1, 400);
  EXPECT_ANY_THROW(lancar(duplicado, {repetido, repetido}));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ?", {duplicado.id}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ?", {duplicado.id}), 0);
  EXPECT_EQ(statusMesa(), QStringLiteral("LIVRE"));
  EXPECT_EQ(contar("SELECT total_centavos FROM restaurante_comandas WHERE id = ?", {comanda}), 2000);
}

TEST_P(RestauranteEngineTest, TablesShowTheLiveFiguresOfTheirOpenOrdersOnly) {
  contaDoExemplo();
  RestaurantePedidoModel entregue = pedido("velho", 3, "Carla", 90);
  entregue.status = StatusPedido::ENTREGUE;
  lancar(entregue, {item(entregue.id, "suco", 1, 700)});

  const auto mesaDe = [&](const QList<RestauranteMesaModel>& mesas) -> std::optional<RestauranteMesaModel> {
    for (const auto& m : mesas)
      if (m.id == mesa_) return m;
    return std::nullopt;
  };
  auto m = mesaDe(restaurante().listarMesas(QString()));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->status, StatusMesa::OCUPADA);
  EXPECT_EQ(m->garcomAtual, QStringLiteral("Bruno"));  // the newest open order's
  EXPECT_EQ(m->totalConsumoCentavos, 3000 + 1500);     // what is owed: the cancelled dish is not summed
  EXPECT_EQ(m->totalItensPendentes, 3);                // also the delivered order's pending item
  ASSERT_TRUE(m->abertaEm.has_value());
  EXPECT_LT(*m->abertaEm, QDateTime::currentDateTime().addSecs(-35 * 60));
  EXPECT_EQ(m->ambienteNome, QStringLiteral("Salão Principal"));
  // another company's listing does not hold this company's table
  EXPECT_FALSE(mesaDe(RestauranteRepository(db_, outbox_, pre_ + "outra").listarMesas()).has_value());
  EXPECT_FALSE(mesaDe(restaurante().listarMesas(QStringLiteral("outro-ambiente"))).has_value());
  EXPECT_TRUE(mesaDe(restaurante().listarMesas(pre_ + "amb")).has_value());
  ASSERT_EQ(restaurante().listarAmbientes().size(), 1);

  // the kitchen: items of the given statuses, bound, of one sector when asked
  const QList<RestaurantePedidoItemModel> cozinha =
      restaurante().listarItensKds(SetorProducao::COZINHA, {StatusProducaoItem::RECEBIDO});
  EXPECT_EQ(cozinha.size(), 3);
  EXPECT_TRUE(restaurante().listarItensKds(SetorProducao::BAR, {StatusProducaoItem::RECEBIDO}).isEmpty());
  EXPECT_TRUE(restaurante().listarItensKds(std::nullopt, {}).isEmpty());
  const RestauranteProducaoService producao(restaurante());
  const QString id = cozinha.first().id;
  producao.avancarStatusItem(id, StatusProducaoItem::RECEBIDO);
  producao.avancarStatusItem(id, StatusProducaoItem::EM_PREPARO);
  producao.avancarStatusItem(id, StatusProducaoItem::PRONTO);
  producao.avancarStatusItem(id, StatusProducaoItem::ENTREGUE);  // nothing further
  const DbRow r = db_->rawQuery("SELECT * FROM restaurante_pedido_itens WHERE id = ?", {id}).value(0);
  EXPECT_EQ(r.value("status_producao").toString(), QStringLiteral("ENTREGUE"));
  for (const char* c : {"iniciado_em", "pronto_em", "entregue_em"}) EXPECT_FALSE(r.value(c).isNull()) << c;
  producao.cancelarItem(cozinha.at(1).id, std::nullopt);
  EXPECT_EQ(db_->rawQuery("SELECT motivo_cancelamento FROM restaurante_pedido_itens WHERE id = ?", {cozinha.at(1).id})
                .value(0)
                .value("motivo_cancelamento")
                .toString(),
            QStringLiteral("Cancelado pelo operador"));
}

// A kitchen step is taken from the status its card shows: a stale card neither undoes a
// cancellation nor moves a dish handed over; a part of a sent line leaves the account as a
// cancelled line of its own; the last dish cancelled closes its order and frees the table.
TEST_P(RestauranteEngineTest, AStepMovesOnlyFromTheStatusShownAndTheLastCancelFreesTheTable) {
  contaDoExemplo();
  const RestauranteRepository repo = restaurante();
  const RestauranteProducaoService producao(repo);
  const QList<RestaurantePedidoItemModel> cozinha = repo.listarItensKds(std::nullopt, {StatusProducaoItem::RECEBIDO});
  QString picanha, suco;
  for (const auto& i : cozinha) {
    if (i.produtoId == pre_ + "picanha") picanha = i.id;
    if (i.produtoId == pre_ + "suco") suco = i.id;
  }
  ASSERT_FALSE(picanha.isEmpty());
  ASSERT_FALSE(suco.isEmpty());
  const auto status = [&](const QString& id) {
    return db_->rawQuery("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {id})
        .value(0)
        .value("status_producao")
        .toString();
  };

  // another display cancelled the juice: the stale "Iniciar" is refused, saying what it is now
  producao.cancelarItem(suco, QStringLiteral("Sem laranja"), StatusProducaoItem::RECEBIDO);
  try {
    producao.avancarStatusItem(suco, StatusProducaoItem::RECEBIDO);
    ADD_FAILURE() << "a cancelled dish moved again";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Cancelado"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(status(suco), QStringLiteral("CANCELADO"));
  // the juice was order p2's only dish: that order is cancelled, the table still has p1
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status = 'CANCELADO'", {pre_ + "p2"}), 1);
  EXPECT_EQ(statusMesa(), QStringLiteral("OCUPADA"));

  // a card two steps behind moves nothing; a dish handed over is never cancelled
  producao.avancarStatusItem(picanha, StatusProducaoItem::RECEBIDO);
  EXPECT_THROW(producao.avancarStatusItem(picanha, StatusProducaoItem::RECEBIDO), AppException);
  EXPECT_EQ(status(picanha), QStringLiteral("EM_PREPARO"));

  // one of the two picanhas taken off the account: 1500 stays, 1500 is a cancelled line
  {
    // inside the act the service opens around the repository
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("PDV_REMOVE_ITEM")}, QStringLiteral("cancelar itens já enviados"));
    EXPECT_FALSE(
        repo.cancelarQuantidadeItem(picanha, 1, QStringLiteral("Desistiu"), 3));  // shown with another quantity
    ASSERT_TRUE(repo.cancelarQuantidadeItem(picanha, 1, QStringLiteral("Desistiu"), 2));
  }
  const DbRow resto = db_->rawQuery(
                             "SELECT quantidade, total_centavos, status_producao FROM restaurante_pedido_itens "
                             "WHERE id = ?",
                             {picanha})
                          .value(0);
  EXPECT_DOUBLE_EQ(resto.value("quantidade").toDouble(), 1.0);
  EXPECT_EQ(resto.value("total_centavos").toLongLong(), 1500);
  EXPECT_EQ(resto.value("status_producao").toString(), QStringLiteral("EM_PREPARO"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE pedido_id = ? AND produto_id = ? AND "
                   "status_producao = 'CANCELADO' AND total_centavos = 1500 AND motivo_cancelamento = 'Desistiu'",
                   {pre_ + "p1", pre_ + "picanha"}),
            1);
  const FechamentoContaResumo resumo = fechamento(outbox_).calcularResumoMesa(false, mesa_);
  EXPECT_EQ(resumo.subtotalCentavos, 1500);

  // the last dish cancelled: its order closes as cancelled and the table is free
  ASSERT_TRUE(cancelarNoAto(repo, picanha, 1, QStringLiteral("Desistiu"), 1));
  EXPECT_EQ(status(picanha), QStringLiteral("CANCELADO"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ? AND status NOT IN ('ENTREGUE', "
                   "'CANCELADO')",
                   {mesa_}),
            0);
  EXPECT_EQ(statusMesa(), QStringLiteral("LIVRE"));
  EXPECT_FALSE(repo.atualizarStatusItemProducao(picanha, StatusProducaoItem::EM_PREPARO));
}

TEST_P(RestauranteEngineTest, ClosingATableWritesOneSaleWithItsStockInTheSameTransaction) {
  ficha(pre_ + "picanha", {{pre_ + "carne", 0.2, 0.1}, {pre_ + "gelo", 0.5, 0.0}});
  contaDoExemplo();
  guarda_.semVigiar(
      [&] { db_->rawUpdate("UPDATE produtos SET preco_custo_centavos = 1234 WHERE id = ?", {pre_ + "picanha"}); });
  const RestauranteFechamentoService servico = fechamento(outbox_);
  const FechamentoContaResumo resumo = servico.calcularResumoMesa(true, mesa_);
  EXPECT_EQ(resumo.subtotalCentavos, 4500);
  EXPECT_EQ(resumo.taxaServicoCentavos, 450);
  EXPECT_EQ(resumo.totalCentavos, 4950);
  EXPECT_EQ(resumo.itens.size(), 2);

  const VendaModel venda = servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_,
                                                             {dinheiro(4950, 5000)}, resumo);
  const DbRow v = db_->rawQuery("SELECT * FROM vendas WHERE id = ?", {venda.id}).value(0);
  EXPECT_EQ(v.value("status").toString(), QStringLiteral("FINALIZADA"));
  EXPECT_EQ(v.value("total_centavos").toLongLong(), 4950);
  EXPECT_EQ(v.value("acrescimo_centavos").toLongLong(), 450);
  EXPECT_EQ(v.value("troco_centavos").toLongLong(), 50);
  EXPECT_EQ(v.value("observacao").toString(), QStringLiteral("Restaurante Balcora - Fechamento Mesa"));
  // the lines keep what the dishes cost, as the counter's do: the margins read it
  EXPECT_EQ(contar("SELECT preco_custo_centavos FROM venda_itens WHERE venda_id = ? AND produto_id = ?",
                   {venda.id, pre_ + "picanha"}),
            1234);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ? AND forma_pagamento_id = ?",
                   {venda.id, pre_ + "din"}),
            1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ? AND status = 'ENTREGUE' AND "
                   "venda_id = ?",
                   {mesa_, venda.id}),
            2);
  EXPECT_EQ(statusMesa(), QStringLiteral("LIVRE"));
  EXPECT_TRUE(restaurante().listarPedidosAtivosPorMesa(mesa_).isEmpty());
  // nothing of a paid order is left to cook: the open items are delivered, a cancelled one
  // stays cancelled, and the kitchen display here and the outbox for the others say so
  const QList<StatusProducaoItem> aFazer = {StatusProducaoItem::RECEBIDO, StatusProducaoItem::EM_PREPARO,
                                            StatusProducaoItem::PRONTO};
  EXPECT_TRUE(restaurante().listarItensKds(std::nullopt, aFazer).isEmpty());
  QMap<QString, QString> statusItem;
  for (const DbRow& r : db_->rawQuery("SELECT i.produto_id, i.status_producao, i.entregue_em FROM "
                                      "restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = i.pedido_id "
                                      "WHERE p.mesa_id = ?",
                                      {mesa_})) {
    statusItem.insert(r.value("produto_id").toString().mid(pre_.size()), r.value("status_producao").toString());
    if (r.value("status_producao").toString() == QLatin1String("ENTREGUE"))
      EXPECT_FALSE(r.value("entregue_em").isNull());
  }
  EXPECT_EQ(statusItem,
            (QMap<QString, QString>{{"picanha", "ENTREGUE"}, {"suco", "ENTREGUE"}, {"frango", "CANCELADO"}}));
  QSet<QString> itensEnviados;
  for (const auto& e : outbox_.entradas)
    if (e.entity == QLatin1String("restaurante_pedido_itens") && e.operation == QLatin1String("UPDATE") &&
        e.row.value("status_producao").toString() == QLatin1String("ENTREGUE"))
      itensEnviados.insert(e.row.value("produto_id").toString().mid(pre_.size()));
  EXPECT_EQ(itensEnviados, (QSet<QString>{"picanha", "suco"}));
  // the dishes through the sale, their ingredients through the same stock writer: 0.2 × 2 ×
  // 1.1 of meat, 0.5 × 2 of ice; balance and product total agree
  const QList<std::pair<const char*, double>> esperado = {{"picanha", kEstoque - 2},
                                                          {"suco", kEstoque - 3},
                                                          {"frango", kEstoque},
                                                          {"carne", kEstoque - 0.44},
                                                          {"gelo", kEstoque - 1.0}};
  for (const auto& [produto, quantidade] : esperado) {
    EXPECT_NEAR(saldo(produto), quantidade, 1e-9) << produto;
    EXPECT_NEAR(estoque(produto), quantidade, 1e-9) << produto;
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ? AND produto_id = ? AND motivo = ?",
                   {venda.id, pre_ + "carne", QStringLiteral("Consumo Ficha Técnica - Prato picanha")}),
            1);
  // the cash session counts the sale's cash
  EXPECT_EQ(contar("SELECT total_dinheiro_centavos FROM caixas WHERE id = ?", {caixa_}), 4950);

  // a second closing of the same account, as after a retry: refused, still one sale
  EXPECT_THROW(servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_,
                                                 {dinheiro(4950, 5000)}, resumo),
               AppException);
  EXPECT_EQ(vendasDoCaixa(caixa_), 1);
  EXPECT_NEAR(saldo("carne"), kEstoque - 0.44, 1e-9);
}

// Closing a table is a sale and a dish taken off after it was sent is a line taken out: both ask
// the user as stored now what the counter asks, and the cancellation leaves its trail with the user.
TEST_P(RestauranteEngineTest, ClosingAndCancellingAskTheCountersRightsOfTheUserAsStoredNow) {
  contaDoExemplo();
  const RestauranteFechamentoService servico = fechamento(outbox_);
  const FechamentoContaResumo resumo = servico.calcularResumoMesa(true, mesa_);
  const auto entrar = [&](const QString& id, const QSet<QString>& codigos) {
    guarda_.semVigiar([&] {
      gravarUsuarioDoTeste(
          UsuarioModel(id, QStringLiteral("Garçom ") + id, pre_ + id, {}, QStringLiteral("Garçom"), false), codigos,
          db_);
    });
    AuditContext::setUsuario(std::nullopt, filial_, id, QStringLiteral("Garçom ") + id);
  };
  const auto fechar = [&] {
    return servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_,
                                             {dinheiro(4950, 5000)}, resumo);
  };
  const auto recusa = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };

  entrar(pre_ + QStringLiteral("sem"), {QStringLiteral("PDV_ADD_PRODUCT")});
  EXPECT_TRUE(recusa([&] { fechar(); }).contains(QStringLiteral("Finalizar")))
      << recusa([&] { fechar(); }).toStdString();
  QString picanha;
  for (const auto& i : restaurante().listarPedidosAtivosPorMesa(mesa_).value(0).itens)
    if (i.produtoId == pre_ + "picanha") picanha = i.id;
  ASSERT_FALSE(picanha.isEmpty());
  const RestauranteProducaoService producao(restaurante());
  EXPECT_FALSE(recusa([&] { producao.cancelarQuantidade(picanha, 1, QStringLiteral("Desistiu"), 2); }).isEmpty());
  EXPECT_EQ(contar("SELECT quantidade FROM restaurante_pedido_itens WHERE id = ?", {picanha}), 2);

  // the right to take a line out: the part cancelled, its trail naming the user
  const QString garcom = pre_ + QStringLiteral("tira");
  entrar(garcom, {QStringLiteral("PDV_REMOVE_ITEM")});
  ASSERT_TRUE(producao.cancelarQuantidade(picanha, 1, QStringLiteral("Desistiu"), 2));
  EXPECT_GE(contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_tipo = 'restaurante_pedido_item' AND usuario_id = ?",
                   {garcom}),
            2);

  // a user deactivated after logging in closes nothing, even holding the right
  const QString inativo = pre_ + QStringLiteral("saiu");
  entrar(inativo, {QStringLiteral("PDV_FINALIZE_SALE")});
  guarda_.semVigiar([&] { db_->rawUpdate("UPDATE usuarios SET ativo = 0 WHERE id = ?", {inativo}); });
  EXPECT_FALSE(recusa([&] { fechar(); }).isEmpty());
  EXPECT_EQ(vendasDoCaixa(caixa_), 0);

  const QString caixa = pre_ + QStringLiteral("fecha");
  entrar(caixa, {QStringLiteral("PDV_FINALIZE_SALE")});
  const FechamentoContaResumo agora = servico.calcularResumoMesa(true, mesa_);
  // on the customer's account also the counter's on-account right
  VendaPagamentoModel fiado = dinheiro(agora.totalCentavos, agora.totalCentavos);
  fiado.formaPagamentoNome = QStringLiteral("Fiado / Crédito Loja");
  const QString semPrazo = recusa([&] {
    servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_, {fiado}, agora);
  });
  EXPECT_TRUE(semPrazo.contains(QStringLiteral("PDV_USE_CREDIT"))) << semPrazo.toStdString();
  EXPECT_EQ(vendasDoCaixa(caixa_), 0);
  const VendaModel venda =
      servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_,
                                        {dinheiro(agora.totalCentavos, agora.totalCentavos)}, agora);
  EXPECT_EQ(
      db_->rawQuery("SELECT usuario_id FROM vendas WHERE id = ?", {venda.id}).value(0).value("usuario_id").toString(),
      caixa);
  AuditContext::clear();
}

TEST_P(RestauranteEngineTest, AClosingThatFailsLeavesTheAccountOpenAndNoSale) {
  ficha(pre_ + "picanha", {{pre_ + "carne", 0.2, 0.1}});
  contaDoExemplo();
  struct Caso {
    const char* nome;
    bool caixaFechado;
    const char* falhaEm;  // an outbox entry that fails, after the sale was written
    const char* mensagem;
  };
  const Caso casos[] = {
      {"caixa_fechado", true, nullptr, "Caixa informado não está aberto. Não é possível finalizar a venda."},
      {"falha_apos_a_venda", false, "restaurante_mesas", "fila indisponível"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString caixa = caixa_;
    guarda_.semVigiar([&] {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      const char* estado = c.caixaFechado ? "FECHADO" : "ABERTO";
      db_->rawUpdate("UPDATE caixas SET status = ? WHERE id = ? AND status <> ?", {estado, caixa, estado});
    });
    bool vendaNaFila = false;
    OutboxDeTeste falha([&](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
      vendaNaFila = vendaNaFila || e.entity == QLatin1String("vendas");
      if (c.falhaEm && e.entity == QLatin1String(c.falhaEm)) throw AppException(QStringLiteral("fila indisponível"));
    });
    const RestauranteFechamentoService servico = fechamento(falha);
    const FechamentoContaResumo resumo = servico.calcularResumoMesa(true, mesa_);
    try {
      servico.finalizarContaRestaurante(caixa, QStringLiteral("Mesa 7"), std::nullopt, mesa_, {dinheiro(4950, 4950)},
                                        resumo);
      ADD_FAILURE() << "o fechamento deveria falhar";
    } catch (const AppException& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.mensagem));
    }
    if (c.falhaEm) {  // the failure came after the sale's rows
      EXPECT_TRUE(vendaNaFila);
    }
    EXPECT_EQ(vendasDoCaixa(caixa), 0);
    EXPECT_EQ(restaurante().listarPedidosAtivosPorMesa(mesa_).size(), 2);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE mesa_id = ? AND venda_id IS NOT NULL", {mesa_}),
              0);
    EXPECT_EQ(statusMesa(), QStringLiteral("OCUPADA"));
    for (const char* produto : {"picanha", "carne"}) {
      EXPECT_DOUBLE_EQ(saldo(produto), kEstoque) << produto;
      EXPECT_DOUBLE_EQ(estoque(produto), kEstoque) << produto;
    }
  }
}

TEST_P(RestauranteEngineTest, AComandaClosesWithItsDeliveryFeeAtTheConfiguredPercent) {
  const QString comanda = pre_ + "cmd";
  guarda_.semVigiar([&] {
    db_->insert("restaurante_comandas", {{"id", comanda},
                                         {"empresa_id", empresa_},
                                         {"numero", "21"},
                                         {"tipo", "INDIVIDUAL"},
                                         {"total_centavos", 0},
                                         {"status", "ABERTA"},
                                         {"aberto_em", "2026-12-01T08:00:00.000"}});
  });
  RestaurantePedidoModel p = pedido("entrega", 1, "Ana", 5);
  p.mesaId.reset();
  p.comandaId = comanda;
  p.canal = CanalAtendimento::DELIVERY;
  p.taxaEntregaCentavos = 700;
  lancar(p, {item(p.id, "frango", 1, 2000)});
  const RestauranteFechamentoService servico = fechamento(outbox_, 12.0);
  const FechamentoContaResumo resumo = servico.calcularResumoComanda(true, comanda);
  EXPECT_EQ(resumo.taxaServicoCentavos, 240);
  EXPECT_EQ(resumo.totalCentavos, 2940);
  const VendaModel venda =
      servico.finalizarContaRestaurante(caixa_, QStringLiteral("Consumidor Final"), comanda, std::nullopt, {}, resumo,
                                        QStringLiteral("12.ABC.345/01DE-35"));
  const DbRow v = db_->rawQuery("SELECT * FROM vendas WHERE id = ?", {venda.id}).value(0);
  EXPECT_EQ(v.value("acrescimo_centavos").toLongLong(), 940);
  EXPECT_EQ(v.value("forma_pagamento").toString(), QStringLiteral("Diversos"));
  EXPECT_EQ(v.value("observacao").toString(), QStringLiteral("Restaurante Balcora - Fechamento Comanda"));
  EXPECT_EQ(v.value("cliente_cpf_cnpj").toString(), QStringLiteral("12ABC34501DE35"));
  const DbRow c = db_->rawQuery("SELECT status, fechado_em FROM restaurante_comandas WHERE id = ?", {comanda}).value(0);
  EXPECT_EQ(c.value("status").toString(), QStringLiteral("FECHADA"));
  EXPECT_FALSE(c.value("fechado_em").isNull());
  EXPECT_EQ(statusMesa(), QStringLiteral("LIVRE"));  // no table was named
}

TEST_P(RestauranteEngineTest, TheClosingDialogsLinesBecomeTheSalesPaymentsWithChangeAndTheCardsReferences) {
  contaDoExemplo();
  const RestauranteFechamentoService servico = fechamento(outbox_);
  const FechamentoContaResumo resumo = servico.calcularResumoMesa(true, mesa_);
  ASSERT_EQ(resumo.totalCentavos, 4950);
  FormaPagamentoModel cartao =
      FormaPagamentoModel::nova(QStringLiteral("Cartão ") + pre_, QStringLiteral("CARTAO_CREDITO"));
  cartao.id = pre_ + QStringLiteral("din");  // the store's one method
  FormaPagamentoModel especie = cartao;
  especie.nome = QStringLiteral("Dinheiro ") + pre_;
  especie.tipo = QStringLiteral("DINHEIRO");
  especie.permiteTroco = true;
  // 30,00 on the card, then 50,00 in cash for the remaining 19,50
  RestauranteAtendimento::Parcela noCartao = RestauranteAtendimento::dividir(cartao, 3000, 4950);
  PagamentoTransacaoModel t;
  t.id = pre_ + QStringLiteral("tx");
  t.provider = PaymentProviderType::STONE;
  t.terminalId = QStringLiteral("m1");
  t.cardBrand = QStringLiteral("VISA");
  t.nsu = QStringLiteral("NSU-1");
  t.authorizationCode = QStringLiteral("AUT-1");
  t.status = PaymentTransactionStatus::APPROVED;
  t.empresaId = empresa_;
  t.amountCents = 3000;
  t.paymentMethodTipo = QStringLiteral("CREDITO");
  guarda_.semVigiar([&] { db_->insert("payment_transactions", t.toMap()); });  // the charge the machine approved
  noCartao.transacao = t;
  const RestauranteAtendimento::Parcela emEspecie = RestauranteAtendimento::dividir(especie, 5000, 1950);
  EXPECT_EQ(emEspecie.valorCentavos, 1950);
  EXPECT_EQ(emEspecie.trocoCentavos, 3050);
  // a card line that received more than it applies, with no cash change behind it: refused,
  // nothing written
  {
    VendaPagamentoModel acima = RestauranteAtendimento::pagamentosDaVenda({noCartao}).first();
    acima.valorCentavos = 4950;
    acima.valorRecebidoCentavos = 5855;
    try {
      servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_, {acima}, resumo);
      ADD_FAILURE() << "a card's excess became change";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("sem troco em dinheiro"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(vendasDoCaixa(caixa_), 0);
  }
  const VendaModel venda =
      servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa 7"), std::nullopt, mesa_,
                                        RestauranteAtendimento::pagamentosDaVenda({noCartao, emEspecie}), resumo);
  const DbRows pags = db_->rawQuery(
      "SELECT valor_centavos, valor_recebido_centavos, troco_centavos, payment_transaction_id, provider, card_brand, "
      "nsu, authorization_code, tipo_integracao FROM venda_pagamentos WHERE venda_id = ? ORDER BY valor_centavos DESC",
      {venda.id});
  ASSERT_EQ(pags.size(), 2);
  EXPECT_EQ(pags[0].value("valor_centavos").toLongLong(), 3000);
  EXPECT_EQ(pags[0].value("payment_transaction_id").toString(), pre_ + "tx");
  EXPECT_EQ(pags[0].value("provider").toString(), QStringLiteral("STONE"));
  EXPECT_EQ(pags[0].value("card_brand").toString(), QStringLiteral("VISA"));
  EXPECT_EQ(pags[0].value("nsu").toString(), QStringLiteral("NSU-1"));
  EXPECT_EQ(pags[0].value("authorization_code").toString(), QStringLiteral("AUT-1"));
  EXPECT_EQ(pags[0].value("tipo_integracao").toString(), QStringLiteral("1"));
  EXPECT_EQ(pags[1].value("valor_centavos").toLongLong(), 1950);
  EXPECT_EQ(pags[1].value("valor_recebido_centavos").toLongLong(), 5000);
  EXPECT_EQ(pags[1].value("troco_centavos").toLongLong(), 3050);
  EXPECT_EQ(pags[1].value("tipo_integracao").toString(), QStringLiteral("2"));
  const DbRow v = db_->rawQuery("SELECT total_centavos, troco_centavos FROM vendas WHERE id = ?", {venda.id}).value(0);
  EXPECT_EQ(v.value("total_centavos").toLongLong(), 4950);
  EXPECT_EQ(v.value("troco_centavos").toLongLong(), 3050);
}

TEST_P(RestauranteEngineTest, ALooseComandaTakesItsItemsOnceAndClosesWithTheOrdersTheyLeft) {
  // two sends at the counter: orders with neither table nor comanda
  RestaurantePedidoModel a = pedido("b1", 1, QString(), 5);
  a.mesaId.reset();
  RestaurantePedidoModel b = pedido("b2", 2, QString(), 2);
  b.mesaId.reset();
  const auto i1 = item(pre_ + "b1", "picanha", 1, 1500);
  const auto i2 = item(pre_ + "b2", "suco", 2, 500);
  lancar(a, {i1});
  lancar(b, {i2});
  RestauranteRepository::ComandaAvulsa c;
  c.prefixoNumero = QStringLiteral("ENTREGA-");
  c.clienteNome = QStringLiteral("Maria");
  c.canal = CanalAtendimento::DELIVERY;
  c.subtotalCentavos = 2500;
  c.taxaEntregaCentavos = 550;
  c.totalCentavos = 3050;
  c.itemIds = {i1.id, i2.id};
  const RestauranteComandaModel comanda = [&] {
    // inside the act the service opens around the repository
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("receber contas"));
    return restaurante().abrirComandaAvulsa(c);
  }();
  EXPECT_EQ(comanda.numero, QStringLiteral("ENTREGA-3"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedido_itens WHERE id IN (?, ?)", {i1.id, i2.id}), 2);
  const RestauranteFechamentoService servico = fechamento(outbox_);
  const FechamentoContaResumo resumo = servico.calcularResumoComanda(false, comanda.id);
  EXPECT_EQ(resumo.itens.size(), 2);
  EXPECT_EQ(resumo.subtotalCentavos, 2500);
  EXPECT_EQ(resumo.taxaEntregaCentavos, 550);
  EXPECT_EQ(resumo.totalCentavos, 3050);
  const VendaModel venda = servico.finalizarContaRestaurante(caixa_, QStringLiteral("Maria"), comanda.id, std::nullopt,
                                                             {dinheiro(3050, 3050)}, resumo);
  // every order the items came from is closed with the sale: none left open
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE id IN (?, ?) AND status = 'ENTREGUE' AND venda_id = ?",
             {a.id, b.id, venda.id}),
      2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_comandas WHERE id = ? AND status = 'FECHADA'", {comanda.id}), 1);
}

TEST_P(RestauranteEngineTest, DefaultTablesAreTheCurrentCompanysAndDemonstrationOrdersOnlyInTheDemonstration) {
  // another company with many tables counts for nothing here
  for (int n = 1; n <= 12; ++n) mesa(pre_ + "outra" + QString::number(n), pre_ + "outra", n);
  guarda_.semVigiar([&] { db_->rawUpdate("UPDATE restaurante_mesas SET numero = 1 WHERE id = ?", {mesa_}); });
  for (const auto& [n, ativo] : {std::pair{2, 1}, {3, 1}, {4, 0}})
    mesa(pre_ + "m" + QString::number(n), empresa_, n, ativo);
  struct Caso {
    const char* nome;
    bool demonstracao;
  };
  for (const Caso& c : {Caso{"empresa_real", false}, Caso{"demonstracao", true}}) {
    SCOPED_TRACE(c.nome);
    const QString empresa = c.demonstracao ? empresa_ + "-demo" : empresa_;
    if (c.demonstracao)
      for (int n = 1; n <= 3; ++n) mesa(pre_ + "d" + QString::number(n), empresa, n);
    RestauranteDadosIniciais::Dependencias d;
    d.database = db_;
    d.outbox = &outbox_;
    d.empresaId = empresa;
    d.ehDemonstracao = [&](DatabaseExecutor&) { return c.demonstracao; };
    RestauranteConfigModel config = RestauranteConfigModel::fromConfigMap({{"rest_quantidade_mesas", "0"}});
    config.capacidadePadraoMesa = 6;
    const RestauranteDadosIniciais dados(d);
    dados.garantirMesasPadrao(config);
    const DbRows mesas = db_->rawQuery(
        "SELECT numero, status, capacidade FROM restaurante_mesas WHERE empresa_id = ? AND ativo = 1 ORDER BY numero",
        {empresa});
    QList<int> numeros;
    for (const DbRow& m : mesas) numeros << m.value("numero").toInt();
    // the inactive number 4 is not made again, nor counted
    EXPECT_EQ(numeros,
              c.demonstracao ? (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) : (QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND status = 'OCUPADA'", {empresa}),
              c.demonstracao ? 1 : 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE empresa_id = ?", {empresa}),
              c.demonstracao ? 1 : 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND numero = 5 AND capacidade = 6",
                     {empresa}),
              1);
    // in the company's own area when it has one
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND numero = 10 AND ambiente_id = ?",
                     {empresa, pre_ + "amb"}),
              c.demonstracao ? 0 : 1);
    // a company without an area gets its main hall, its own (no other company's id), queued with
    // the tables put in it
    const QString salao = RestauranteDadosIniciais::idSalaoPrincipal(empresa);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_ambientes WHERE id = ? AND empresa_id = ? AND ativo = 1",
                     {salao, empresa}),
              c.demonstracao ? 1 : 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ? AND numero >= 4 AND ambiente_id = ?",
                     {empresa, salao}),
              c.demonstracao ? 7 : 0);
    int salaoNaFila = 0;
    for (const auto& e : outbox_.entradas)
      salaoNaFila += e.entity == QLatin1String("restaurante_ambientes") && e.entityId == salao;
    EXPECT_EQ(salaoNaFila, c.demonstracao ? 1 : 0);
    EXPECT_NE(salao, RestauranteDadosIniciais::idSalaoPrincipal(empresa_ + "-outra"));
    // a second opening finds the count reached and writes nothing
    const int fila = static_cast<int>(outbox_.entradas.size());
    dados.garantirMesasPadrao(config);
    EXPECT_EQ(outbox_.entradas.size(), fila);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE empresa_id = ?", {pre_ + "outra"}), 12);
    if (c.demonstracao) {
      // the demonstration's occupied table is received like any other: its lines name products
      const QString ocupada =
          db_->rawQuery("SELECT id FROM restaurante_mesas WHERE empresa_id = ? AND status = 'OCUPADA'", {empresa})
              .value(0)
              .value("id")
              .toString();
      ASSERT_FALSE(ocupada.isEmpty());
      const RestauranteFechamentoService servico = fechamento(outbox_);
      const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, ocupada);
      ASSERT_GT(resumo.totalCentavos, 0);
      VendaModel venda;
      ASSERT_NO_THROW(
          venda = servico.finalizarContaRestaurante(caixa_, QStringLiteral("Demonstração"), std::nullopt, ocupada,
                                                    {dinheiro(resumo.totalCentavos, resumo.totalCentavos)}, resumo));
      EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'FINALIZADA'", {venda.id}), 1);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'LIVRE'", {ocupada}), 1);
    }
  }
}

TEST_P(RestauranteEngineTest, SettingsRoundTripAndTheMenuToggles) {
  const auto preparo = preparoDoTeste();  // the repositories' own SQL is the subject
  RestauranteConfigRepository::salvar({{"rest_utilizar_mesas", "0"},
                                       {"rest_quantidade_mesas", "abc"},
                                       {"rest_taxa_servico_percentual", "12.5"},
                                       {"rest_impressora_cozinha", "Cozinha 1"},
                                       {"rest_impressora_bar", ""}},
                                      db_);
  const RestauranteConfigModel c = RestauranteConfigRepository::carregar(db_);
  EXPECT_FALSE(c.utilizarMesas);
  EXPECT_EQ(c.quantidadeMesas, 20);
  EXPECT_DOUBLE_EQ(c.taxaServicoPercentual, 12.5);
  EXPECT_EQ(c.impressoraCozinha, QStringLiteral("Cozinha 1"));
  EXPECT_FALSE(c.impressoraBar.has_value());
  EXPECT_THROW(RestauranteConfigRepository::salvar({{"senha_demonstracao", "1"}}, db_), AppException);

  const RestauranteCardapioRepository cardapio(db_, outbox_, empresa_);
  const QString prato = pre_ + "picanha";
  cardapio.alternarDisponibilidadePrato(prato, false);
  EXPECT_EQ(contar("SELECT disponivel_cardapio FROM produtos WHERE id = ?", {prato}), 0);
  cardapio.alternarDisponibilidadePrato(prato, true);
  EXPECT_EQ(contar("SELECT disponivel_cardapio FROM produtos WHERE id = ?", {prato}), 1);
  EXPECT_FALSE(cardapio.obterFichaTecnicaDoProduto(prato).has_value());
  ficha(prato, {});
  const auto f = cardapio.obterFichaTecnicaDoProduto(prato);
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->itens.isEmpty());
  guarda_.semVigiar(
      [&] { db_->rawUpdate("UPDATE restaurante_fichas_tecnicas SET ativo = 0 WHERE produto_id = ?", {prato}); });
  EXPECT_FALSE(cardapio.obterFichaTecnicaDoProduto(prato).has_value());
}

// Two waiters send orders of one account at the same moment from two terminals, each numbered
// as the screen proposes it: the account's total holds both, and each order keeps a number of
// its own.
TEST_P(RestauranteEngineTest, OrdersOfOneAccountSentAtOnceAddUpAndTakeNumbersOfTheirOwn) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int perdidas = 0;
  for (int rodada = 0; rodada < 12; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString comanda = pre_ + QStringLiteral("cmd") + QString::number(rodada);
    guarda_.semVigiar([&] {
      db_->insert("restaurante_comandas", {{"id", comanda},
                                           {"empresa_id", empresa_},
                                           {"numero", QString::number(100 + rodada)},
                                           {"tipo", "INDIVIDUAL"},
                                           {"total_centavos", 0},
                                           {"status", "ABERTA"},
                                           {"aberto_em", "2026-12-01T08:00:00.000"}});
    });
    std::mutex m;
    QStringList recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      const RestauranteRepository repo(d, o, empresa_);
      RestaurantePedidoModel p = pedido(QStringLiteral("r%1-%2").arg(rodada).arg(terminal), 0, "Ana", 0);
      p.mesaId.reset();
      p.comandaId = comanda;
      const RestaurantePedidoItemModel i = item(p.id, "suco", 1, terminal == 0 ? 500 : 700);
      p.totalCentavos = p.subtotalCentavos = i.totalCentavos;
      try {
        p.numeroPedido = repo.gerarProximoNumeroPedido();
        RestauranteProducaoService(repo).despacharPedidoParaProducao({i}, p);
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        recusas << QString::fromUtf8(e.what());
      }
    });
    EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
    const qint64 total = contar("SELECT total_centavos FROM restaurante_comandas WHERE id = ?", {comanda});
    EXPECT_EQ(total, 1200);
    if (total != 1200) ++perdidas;
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT numero_pedido) FROM restaurante_pedidos WHERE comanda_id = ?", {comanda}),
              2);
  }
  EXPECT_EQ(perdidas, 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos p JOIN restaurante_pedidos q ON q.empresa_id = "
                   "p.empresa_id AND q.numero_pedido = p.numero_pedido AND q.id <> p.id WHERE p.empresa_id = ?",
                   {empresa_}),
            0);
  EXPECT_EQ(restaurante().gerarProximoNumeroPedido(), 25);
  outro->close();
}

// A counter account is written with its first order. Its closing on one terminal and another
// order for it from a second, released together: the order joins before the closing and is
// closed with it, or it is refused; it never stays open under a closed account.
TEST_P(RestauranteEngineTest, AnOrderForALooseAccountBeingClosedElsewhereJoinsItOrIsRefused) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int recusadas = 0;
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString conta = pre_ + QStringLiteral("avulsa") + QString::number(rodada);
    const RestauranteRepository::ContaDoEnvio envio{conta, QStringLiteral("BALCAO-"), QStringLiteral("Ana")};
    RestaurantePedidoModel primeiro = pedido(QStringLiteral("a%1").arg(rodada), 0, QString(), 0);
    primeiro.mesaId.reset();
    const auto i1 = item(primeiro.id, "suco", 1, 500);
    primeiro.totalCentavos = primeiro.subtotalCentavos = i1.totalCentavos;
    primeiro.numeroPedido = restaurante().gerarProximoNumeroPedido();
    RestauranteProducaoService(restaurante()).despacharPedidoParaProducao({i1}, primeiro, envio);
    ASSERT_EQ(contar("SELECT COUNT(*) FROM restaurante_comandas WHERE id = ? AND status = 'ABERTA'", {conta}), 1);
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoComanda(false, conta);
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      try {
        if (terminal == 0) {
          (void)servico.finalizarContaRestaurante(caixa_, QStringLiteral("Ana"), conta, std::nullopt,
                                                  {dinheiro(resumo.totalCentavos, resumo.totalCentavos)}, resumo);
          return;
        }
        OutboxDeTeste o;
        const RestauranteRepository repo(d, o, empresa_);
        RestaurantePedidoModel p = pedido(QStringLiteral("b%1").arg(rodada), 0, QString(), 0);
        p.mesaId.reset();
        const auto i = item(p.id, "suco", 1, 700);
        p.totalCentavos = p.subtotalCentavos = i.totalCentavos;
        p.numeroPedido = repo.gerarProximoNumeroPedido();
        RestauranteProducaoService(repo).despacharPedidoParaProducao({i}, p, envio);
      } catch (const std::exception&) {
        if (terminal == 1) ++recusadas;
      }
    });
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos p JOIN restaurante_comandas c ON c.id = p.comanda_id "
                     "WHERE c.id = ? AND c.status = 'FECHADA' AND p.status NOT IN ('ENTREGUE', 'CANCELADO')",
                     {conta}),
              0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_comandas WHERE id = ?", {conta}), 1);
  }
  std::printf("pedidos recusados: %d de 6\n", recusadas);
  outro->close();
}

// Two counter tills, each sending its own customer's first order at the same moment as the screen
// sends it (each screen names the loose account it opens): each screen finds its own account
// again, never the other's, and a screen that opened none finds none to adopt.
TEST_P(RestauranteEngineTest, TwoCounterTillsEachKeepTheirOwnLooseAccount) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString contas[] = {pre_ + QStringLiteral("till-a-%1").arg(rodada),
                              pre_ + QStringLiteral("till-b-%1").arg(rodada)};
    const qint64 precos[] = {1500, 2200};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      const RestauranteRepository repo(d, o, empresa_);
      RestaurantePedidoModel p = pedido(QStringLiteral("till%1-%2").arg(terminal).arg(rodada), 0, QString(), 0);
      p.mesaId.reset();
      const auto i = item(p.id, "suco", 1, precos[terminal]);
      p.totalCentavos = p.subtotalCentavos = i.totalCentavos;
      p.numeroPedido = repo.gerarProximoNumeroPedido();
      RestauranteProducaoService(repo).despacharPedidoParaProducao(
          {i}, p, RestauranteRepository::ContaDoEnvio{contas[terminal], QStringLiteral("BALCAO-"), std::nullopt});
    });
    for (int terminal = 0; terminal < 2; ++terminal) {
      OutboxDeTeste o;
      const RestauranteRepository repo(terminal == 0 ? db_ : outro, o, empresa_);
      const auto achada = repo.contaAvulsaAberta(QStringLiteral("BALCAO-"), {contas[terminal]});
      ASSERT_TRUE(achada) << "till " << terminal;
      EXPECT_EQ(achada->comanda.id, contas[terminal]);
      qint64 total = 0;
      for (const auto& ped : achada->pedidos) total += ped.totalCentavos;
      EXPECT_EQ(total, precos[terminal]) << "till " << terminal;
      // a screen just opened, its own account not yet sent, takes none of the open ones
      EXPECT_FALSE(repo.contaAvulsaAberta(QStringLiteral("BALCAO-"), {}));
      EXPECT_FALSE(repo.contaAvulsaAberta(QStringLiteral("BALCAO-"), {pre_ + QStringLiteral("nenhuma")}));
    }
  }
  outro->close();
}

// Each writer that frees a table (its closing, the cancel of its last dish, freeing a table whose
// dishes were all cancelled) on one terminal and a new order for the same table from a second,
// released together: the writer is refused (the account changed), or it went first and the new
// order occupies the table again; the table is never left free with an order on it nobody paid.
TEST_P(RestauranteEngineTest, ATableFreedWhileAnotherTerminalSendsItAnOrderIsNeverLeftFreeWithItOpen) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  enum class Libera { Fechamento, UltimoItemCancelado, MesaSemItens };
  const std::vector<std::pair<Libera, const char*>> casos = {{Libera::Fechamento, "fechamento"},
                                                             {Libera::UltimoItemCancelado, "ultimo item cancelado"},
                                                             {Libera::MesaSemItens, "mesa sem itens"}};
  int rodada = 0;
  for (const auto& par : casos) {
    const Libera caso = par.first;
    const char* const nome = par.second;
    int primeiro = 0;
    for (int vez = 0; vez < 5; ++vez, ++rodada) {
      SCOPED_TRACE(std::string(nome) + ", vez " + std::to_string(vez));
      const QString mesaDaRodada = pre_ + QStringLiteral("mesa-r") + QString::number(rodada);
      mesa(mesaDaRodada, empresa_, 30 + rodada);
      const auto naMesa = [&](RestaurantePedidoModel p) {
        p.mesaId = mesaDaRodada;
        p.mesaNumero = 30 + rodada;
        return p;
      };
      RestaurantePedidoModel a = naMesa(pedido(QStringLiteral("ma%1").arg(rodada), 0, "Ana", 0));
      a.numeroPedido = restaurante().gerarProximoNumeroPedido();
      const RestaurantePedidoItemModel pratoA =
          item(a.id, "suco", 1, 500,
               caso == Libera::MesaSemItens ? StatusProducaoItem::CANCELADO : StatusProducaoItem::RECEBIDO);
      lancar(a, {pratoA});
      const RestauranteFechamentoService servico = fechamento(outbox_);
      const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, mesaDaRodada);
      std::optional<QString> vendaId;
      bool liberou = false;
      const QString b = pre_ + QStringLiteral("mb%1").arg(rodada);
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        if (terminal == 0) {
          try {
            if (caso == Libera::Fechamento)
              vendaId = servico
                            .finalizarContaRestaurante(caixa_, QStringLiteral("Mesa"), std::nullopt, mesaDaRodada,
                                                       {dinheiro(resumo.totalCentavos, resumo.totalCentavos)}, resumo)
                            .id;
            else {
              // inside the act the service opens around the repository
              const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_REMOVE_ITEM")},
                                                                       QStringLiteral("cancelar itens já enviados"));
              liberou = caso == Libera::UltimoItemCancelado
                            ? restaurante().cancelarQuantidadeItem(pratoA.id, 1, QStringLiteral("Desistiu"), 1)
                            : restaurante().encerrarMesaSemItens(mesaDaRodada, QStringLiteral("Desistiu"));
            }
          } catch (const std::exception&) {
          }
          return;
        }
        OutboxDeTeste o;
        const RestauranteRepository repo(d, o, empresa_);
        RestaurantePedidoModel p = naMesa(pedido(QStringLiteral("mb%1").arg(rodada), 0, "Bruno", 0));
        const auto i = item(p.id, "suco", 1, 700);
        p.totalCentavos = p.subtotalCentavos = i.totalCentavos;
        p.numeroPedido = repo.gerarProximoNumeroPedido();
        RestauranteProducaoService(repo).despacharPedidoParaProducao({i}, p);
      });
      // the second order always goes in, and no sale takes it without counting it
      EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE id = ? AND status NOT IN ('ENTREGUE', "
                       "'CANCELADO') AND venda_id IS NULL",
                       {b}),
                1);
      EXPECT_EQ(db_->rawQuery("SELECT status FROM restaurante_mesas WHERE id = ?", {mesaDaRodada})
                    .value(0)
                    .value("status")
                    .toString()
                    .toStdString(),
                "OCUPADA");
      if (vendaId) {
        EXPECT_EQ(contar("SELECT total_centavos FROM vendas WHERE id = ?", {*vendaId}), 500);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE venda_id = ?", {*vendaId}), 1);
      }
      if (vendaId || liberou) ++primeiro;
    }
    std::printf("%s antes do novo pedido: %d de 5\n", nome, primeiro);
  }
  outro->close();
}

// Each writer of the restaurant's states with a copy read before another terminal moved the row:
// what the copy would write over the state stored now is not written, and where the copy is the
// act's own (a card, a summary) the act is refused in Portuguese. The map's card follows the
// account held, whatever state a peer left on the table's row.
TEST_P(RestauranteEngineTest, AStaleCopyMovesNothingOverTheStateStoredNow) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const auto forcar = [&](const QString& sql, const QVariantList& args) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    guarda_.semVigiar([&] { outro->rawUpdate(sql, args); });
  };
  const auto texto = [&](const QString& sql, const QVariantList& args) {
    return db_->rawQuery(sql, args).value(0).values().value(0).toString().toStdString();
  };
  const RestauranteRepository repo = restaurante();
  const RestauranteProducaoService producao(repo);
  contaDoExemplo();
  const QString suco = repo.listarPedidosAtivosPorMesa(mesa_).last().itens.first().id;

  {
    SCOPED_TRACE("o cartão da mesa com a conta aberta");
    forcar("UPDATE restaurante_mesas SET status = 'LIVRE' WHERE id = ?", {mesa_});
    for (const RestauranteMesaModel& m : repo.listarMesas())
      if (m.id == mesa_) EXPECT_EQ(StatusMesaExt::nome(m.status).toStdString(), "OCUPADA");
    forcar("UPDATE restaurante_mesas SET status = 'OCUPADA' WHERE id = ?", {mesa_});
  }
  {
    SCOPED_TRACE("o cartão da cozinha atrás de outro terminal");
    producao.avancarStatusItem(suco, StatusProducaoItem::RECEBIDO);  // another display: in preparation
    const struct {
      const char* nome;
      std::function<void()> ato;
    } atrasados[] = {
        {"cancelar", [&] { producao.cancelarItem(suco, QStringLiteral("Sem laranja"), StatusProducaoItem::RECEBIDO); }},
        {"iniciar", [&] { producao.avancarStatusItem(suco, StatusProducaoItem::RECEBIDO); }},
    };
    for (const auto& a : atrasados) {
      try {
        a.ato();
        ADD_FAILURE() << a.nome << ": a stale card moved the dish";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("já está \"Em preparo\""))) << e.mensagem().toStdString();
      }
    }
    // and no step back, whoever asks
    EXPECT_FALSE(repo.atualizarStatusItemProducao(suco, StatusProducaoItem::RECEBIDO));
    EXPECT_EQ(texto("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?", {suco}), "EM_PREPARO");
    EXPECT_TRUE(db_->rawQuery("SELECT motivo_cancelamento FROM restaurante_pedido_itens WHERE id = ?", {suco})
                    .value(0)
                    .value("motivo_cancelamento")
                    .isNull());
  }
  {
    SCOPED_TRACE("a mesa posta à parte enquanto a conta é recebida");
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, mesa_);
    forcar("UPDATE restaurante_mesas SET status = 'INDISPONIVEL' WHERE id = ?", {mesa_});
    (void)servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa"), std::nullopt, mesa_,
                                            {dinheiro(resumo.totalCentavos, resumo.totalCentavos)}, resumo);
    EXPECT_EQ(vendasDoCaixa(caixa_), 1);
    EXPECT_EQ(statusMesa().toStdString(), "INDISPONIVEL");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedido_itens i JOIN restaurante_pedidos p ON p.id = "
                     "i.pedido_id WHERE p.mesa_id = ? AND i.status_producao NOT IN ('ENTREGUE', 'CANCELADO')",
                     {mesa_}),
              0);
  }
  {
    SCOPED_TRACE("o resumo da comanda recebida em outro terminal");
    const QString conta = pre_ + QStringLiteral("avulsa");
    RestaurantePedidoModel p = pedido(QStringLiteral("av"), 0, QString(), 0);
    p.mesaId.reset();
    const auto i = item(p.id, "suco", 1, 500);
    p.totalCentavos = p.subtotalCentavos = i.totalCentavos;
    p.numeroPedido = repo.gerarProximoNumeroPedido();
    producao.despacharPedidoParaProducao({i}, p, RestauranteRepository::ContaDoEnvio{conta, "BALCAO-", "Ana"});
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoComanda(false, conta);
    (void)servico.finalizarContaRestaurante(caixa_, QStringLiteral("Ana"), conta, std::nullopt, {dinheiro(500, 500)},
                                            resumo);
    const std::string fechadoEm = texto("SELECT fechado_em FROM restaurante_comandas WHERE id = ?", {conta});
    try {
      (void)servico.finalizarContaRestaurante(caixa_, QStringLiteral("Ana"), conta, std::nullopt, {dinheiro(500, 500)},
                                              resumo);
      ADD_FAILURE() << "a comanda was received twice";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("já foi fechada"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(vendasDoCaixa(caixa_), 2);
    EXPECT_EQ(texto("SELECT status FROM restaurante_comandas WHERE id = ?", {conta}), "FECHADA");
    EXPECT_EQ(texto("SELECT fechado_em FROM restaurante_comandas WHERE id = ?", {conta}), fechadoEm);
  }
  outro->close();
}

// Two kitchen displays take the same dish from the card both show, released together (one
// cancels it, the other starts it), and a closing meets a kitchen step on a dish of its account:
// one cancel or one step wins, the other is refused in Portuguese; a paid order keeps no dish
// open; the row holds what its winner wrote and nothing of the loser.
TEST_P(RestauranteEngineTest, TwoTerminalsMovingOneDishAtOnceLeaveOneMoveWritten) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int cancelados = 0, fechados = 0;
  for (int rodada = 0; rodada < 8; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const bool comFechamento = rodada % 2 == 1;
    const QString mesaDaRodada = pre_ + QStringLiteral("mesa-k") + QString::number(rodada);
    mesa(mesaDaRodada, empresa_, 60 + rodada);
    RestaurantePedidoModel p = pedido(QStringLiteral("k%1").arg(rodada), 0, "Ana", 0);
    p.mesaId = mesaDaRodada;
    p.numeroPedido = restaurante().gerarProximoNumeroPedido();
    const RestaurantePedidoItemModel prato = item(p.id, "suco", 1, 500);
    lancar(p, {prato});
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, mesaDaRodada);
    std::mutex m;
    QStringList recusas;
    bool fechou = false;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      const RestauranteProducaoService kds{RestauranteRepository(d, o, empresa_)};
      try {
        if (terminal == 0 && comFechamento) {
          (void)servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa"), std::nullopt, mesaDaRodada,
                                                  {dinheiro(resumo.totalCentavos, resumo.totalCentavos)}, resumo);
          fechou = true;
        } else if (terminal == 0) {
          kds.cancelarItem(prato.id, QStringLiteral("Desistiu"), StatusProducaoItem::RECEBIDO);
        } else {
          kds.avancarStatusItem(prato.id, StatusProducaoItem::RECEBIDO);
        }
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    const DbRow r = db_->rawQuery("SELECT * FROM restaurante_pedido_itens WHERE id = ?", {prato.id}).value(0);
    const QString status = r.value("status_producao").toString();
    if (comFechamento) {
      // the closing takes the dish from whatever step the kitchen left it in; a kitchen step after
      // it finds the dish handed over
      EXPECT_TRUE(fechou) << recusas.join(" | ").toStdString();
      EXPECT_EQ(status.toStdString(), "ENTREGUE");
      EXPECT_LE(recusas.size(), 1);
      fechados += fechou;
      continue;
    }
    ASSERT_EQ(recusas.size(), 1) << status.toStdString();
    EXPECT_TRUE(recusas.first().contains(QStringLiteral("já está"))) << recusas.first().toStdString();
    if (status == QLatin1String("CANCELADO")) {
      ++cancelados;
      EXPECT_TRUE(r.value("iniciado_em").isNull());
      EXPECT_EQ(r.value("motivo_cancelamento").toString(), QStringLiteral("Desistiu"));
      EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'LIVRE'", {mesaDaRodada}), 1);
    } else {
      EXPECT_EQ(status.toStdString(), "EM_PREPARO");
      EXPECT_TRUE(r.value("cancelado_em").isNull());
      EXPECT_TRUE(r.value("motivo_cancelamento").isNull());
      EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_mesas WHERE id = ? AND status = 'OCUPADA'", {mesaDaRodada}),
                1);
    }
  }
  std::printf("cancelamentos que venceram: %d de 4; fechamentos: %d de 4\n", cancelados, fechados);
  outro->close();
}

// A card approval kept on a table's account, as the hub stores it: approved, on the orders the
// table held when it was charged, taken by no sale yet.
class ContaComAprovacao : public RestauranteEngineTest {
 protected:
  PagamentoTransacaoModel aprovar(const QString& id, const QString& mesa, const QStringList& pedidos, qint64 valor) {
    PagamentoTransacaoModel t;
    t.id = id;
    t.idempotencyKey = QStringLiteral("idem-") + id;
    t.provider = PaymentProviderType::STONE;
    t.terminalId = QStringLiteral("m1");
    t.status = PaymentTransactionStatus::APPROVED;
    t.empresaId = empresa_;
    t.amountCents = valor;
    t.paymentMethodTipo = QStringLiteral("CREDITO");
    t.nsu = QStringLiteral("NSU-") + id;
    t.conta = ContaDaCobranca{ContaDaCobranca::kMesa, mesa, pedidos};
    guarda_.semVigiar([&] { db_->insert("payment_transactions", PagamentoTransacaoRepository::linhaParaGravar(t)); });
    return t;
  }
  // the kept approval and the cash for the rest, as the closing's lines become the sale's payments
  QList<VendaPagamentoModel> pagamentos(const PagamentoTransacaoModel& t, qint64 emDinheiro) {
    FormaPagamentoModel cartao = FormaPagamentoModel::nova(QStringLiteral("Cartão ") + pre_, "CARTAO_CREDITO");
    cartao.id = pre_ + QStringLiteral("din");
    RestauranteAtendimento::Parcela noCartao;
    noCartao.forma = cartao;
    noCartao.valorCentavos = noCartao.valorRecebidoCentavos = t.amountCents;
    noCartao.transacao = t;
    QList<VendaPagamentoModel> l = RestauranteAtendimento::pagamentosDaVenda({noCartao});
    if (emDinheiro > 0) l << dinheiro(emDinheiro, emDinheiro);
    return l;
  }
  static QStringList ids(const QList<PagamentoTransacaoModel>& l) {
    QStringList r;
    for (const auto& t : l) r << t.id;
    return r;
  }
  QString statusPedido(const QString& id) {
    return db_->rawQuery("SELECT status FROM restaurante_pedidos WHERE id = ?", {id})
        .value(0)
        .value("status")
        .toString();
  }
  QString statusDaMesa(const QString& id) {
    return db_->rawQuery("SELECT status FROM restaurante_mesas WHERE id = ?", {id}).value(0).value("status").toString();
  }
};

// The party cancels every dish it was charged on and orders again: the approval stays on the
// table's account (the table stays taken), the new orders' closing counts it and is paid the
// rest, and the table is freed with nothing to charge only once the approval is refunded.
TEST_P(ContaComAprovacao, AKeptApprovalOutlivesTheCancelledOrdersAndTheNextClosingChargesOnlyTheRest) {
  enum class Cancela { DaConta, NaCozinha };
  for (const auto& [como, nome] :
       {std::pair{Cancela::DaConta, "da conta"}, std::pair{Cancela::NaCozinha, "na cozinha"}}) {
    SCOPED_TRACE(nome);
    const QString m = pre_ + QStringLiteral("mesa-") + QString::fromLatin1(nome).left(2);
    mesa(m, empresa_, como == Cancela::DaConta ? 41 : 42);
    const auto naMesa = [&](RestaurantePedidoModel p) {
      p.mesaId = m;
      p.mesaNumero = 41;
      return p;
    };
    const RestaurantePedidoModel p1 =
        naMesa(pedido(m.right(2) + "a", restaurante().gerarProximoNumeroPedido(), "Ana", 30));
    const RestaurantePedidoItemModel picanha = item(p1.id, "picanha", 2, 1500);
    lancar(p1, {picanha});
    const PagamentoTransacaoModel t = aprovar(m + "-tx", m, {p1.id}, 1000);
    const PagamentoTransacaoRepository pagamentosRepo(db_);

    if (como == Cancela::DaConta)
      ASSERT_TRUE(cancelarNoAto(restaurante(), picanha.id, 2, QStringLiteral("Desistiu"), 2));
    else
      ASSERT_TRUE(retirando(
          [&] { return restaurante().atualizarStatusItemProducao(picanha.id, StatusProducaoItem::CANCELADO); }));
    // the money stands on the account: the order it was charged on stays open, the table taken
    EXPECT_NE(statusPedido(p1.id), QStringLiteral("CANCELADO"));
    EXPECT_EQ(statusDaMesa(m), QStringLiteral("OCUPADA"));
    EXPECT_EQ(ids(pagamentosRepo.getAprovadasDaConta(ContaDaCobranca::kMesa, m)), QStringList{t.id});
    EXPECT_FALSE(ids(pagamentosRepo.getAprovadasSemVenda(QDateTime::currentDateTimeUtc().addDays(1))).contains(t.id));
    // freeing the table with nothing to charge would leave the approval behind: refused, nothing written
    try {
      retirando([&] { return restaurante().encerrarMesaSemItens(m, QStringLiteral("Desistiu")); });
      ADD_FAILURE() << "the table was freed under a standing approval";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("R$ 10,00 aprovado"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(statusDaMesa(m), QStringLiteral("OCUPADA"));

    // the same party orders again: its closing counts the R$ 10,00 and is paid the R$ 5,00 left
    const RestaurantePedidoModel p2 =
        naMesa(pedido(m.right(2) + "b", restaurante().gerarProximoNumeroPedido(), "Ana", 5));
    lancar(p2, {item(p2.id, "suco", 3, 500)});
    EXPECT_EQ(ids(pagamentosRepo.getAprovadasDaConta(ContaDaCobranca::kMesa, m)), QStringList{t.id});
    ContaDaCobranca conta{ContaDaCobranca::kMesa, m, {p1.id, p2.id}};
    EXPECT_THROW(pagamentosRepo.conferirNaConta(conta, 1500, 1500), AppException);
    EXPECT_NO_THROW(pagamentosRepo.conferirNaConta(conta, 500, 1500));
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, m);
    ASSERT_EQ(resumo.totalCentavos, 1500);
    const VendaModel venda =
        servico.finalizarContaRestaurante(caixa_, QStringLiteral("Mesa"), std::nullopt, m, pagamentos(t, 500), resumo);
    EXPECT_EQ(contar("SELECT total_centavos FROM vendas WHERE id = ?", {venda.id}), 1500);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ? AND payment_transaction_id = ?",
                     {venda.id, t.id}),
              1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM restaurante_pedidos WHERE venda_id = ? AND status = 'ENTREGUE'", {venda.id}),
              2);
    EXPECT_EQ(statusDaMesa(m), QStringLiteral("LIVRE"));
    EXPECT_TRUE(pagamentosRepo.getAprovadasDaConta(ContaDaCobranca::kMesa, m).isEmpty());
    EXPECT_FALSE(ids(pagamentosRepo.getAprovadasSemVenda(QDateTime::currentDateTimeUtc().addDays(1))).contains(t.id));
  }

  // nothing ordered again: the table is freed once the approval was refunded, and not before
  const QString m = pre_ + QStringLiteral("mesa-est");
  mesa(m, empresa_, 43);
  RestaurantePedidoModel p = pedido("est", restaurante().gerarProximoNumeroPedido(), "Ana", 10);
  p.mesaId = m;
  const RestaurantePedidoItemModel prato = item(p.id, "frango", 1, 800);
  lancar(p, {prato});
  const PagamentoTransacaoModel t = aprovar(m + "-tx", m, {p.id}, 800);
  ASSERT_TRUE(cancelarNoAto(restaurante(), prato.id, 1, QStringLiteral("Desistiu"), 1));
  EXPECT_THROW(retirando([&] { return restaurante().encerrarMesaSemItens(m, QStringLiteral("Desistiu")); }),
               AppException);
  guarda_.semVigiar([&] {  // as the hub records the refund it was answered
    db_->execute("UPDATE payment_transactions SET status = 'REFUNDED' WHERE id = ?", {t.id});
  });
  EXPECT_TRUE(retirando([&] { return restaurante().encerrarMesaSemItens(m, QStringLiteral("Desistiu")); }));
  EXPECT_EQ(statusPedido(p.id), QStringLiteral("CANCELADO"));
  EXPECT_EQ(statusDaMesa(m), QStringLiteral("LIVRE"));
}

// The same on a counter comanda: its dish cancelled under a kept approval, the comanda stays open
// and is still its till's account to receive; it is cancelled with nothing to charge only once the
// approval was refunded.
TEST_P(ContaComAprovacao, AComandaWithAKeptApprovalStaysItsTillsAccountThroughItsCancelledDish) {
  RestaurantePedidoModel p = pedido("bal", restaurante().gerarProximoNumeroPedido(), QString(), 5);
  p.mesaId.reset();
  const QString comanda = pre_ + QStringLiteral("comanda-bal");
  const RestaurantePedidoItemModel prato = item(p.id, "carne", 1, 2200);
  p.totalCentavos = p.subtotalCentavos = prato.totalCentavos;
  RestauranteProducaoService(restaurante())
      .despacharPedidoParaProducao(
          {prato}, p, RestauranteRepository::ContaDoEnvio{comanda, QStringLiteral("BALCAO-"), std::nullopt});
  PagamentoTransacaoModel t = aprovar(comanda + "-tx", comanda, {p.id}, 1200);
  guarda_.semVigiar(
      [&] { db_->execute("UPDATE payment_transactions SET conta_tipo = 'COMANDA' WHERE id = ?", {t.id}); });
  ASSERT_TRUE(cancelarNoAto(restaurante(), prato.id, 1, QStringLiteral("Desistiu"), 1));
  const auto statusComanda = [&] {
    return db_->rawQuery("SELECT status FROM restaurante_comandas WHERE id = ?", {comanda})
        .value(0)
        .value("status")
        .toString();
  };
  EXPECT_EQ(statusComanda(), QStringLiteral("ABERTA"));
  EXPECT_NE(statusPedido(p.id), QStringLiteral("CANCELADO"));
  const PagamentoTransacaoRepository pagamentosRepo(db_);
  EXPECT_EQ(ids(pagamentosRepo.getAprovadasDaConta(ContaDaCobranca::kComanda, comanda)), QStringList{t.id});
  EXPECT_FALSE(ids(pagamentosRepo.getAprovadasSemVenda(QDateTime::currentDateTimeUtc().addDays(1))).contains(t.id));
  const auto achada = restaurante().contaAvulsaAberta(QStringLiteral("BALCAO-"), {comanda});
  ASSERT_TRUE(achada) << "the till lost its own account with the approval on it";
  EXPECT_EQ(achada->comanda.id, comanda);
  EXPECT_THROW(retirando([&] { return restaurante().encerrarComandaSemItens(comanda, QStringLiteral("Desistiu")); }),
               AppException);
  EXPECT_EQ(statusComanda(), QStringLiteral("ABERTA"));
  guarda_.semVigiar([&] {  // as the hub records the refund it was answered
    db_->execute("UPDATE payment_transactions SET status = 'REFUNDED' WHERE id = ?", {t.id});
  });
  EXPECT_FALSE(restaurante().contaAvulsaAberta(QStringLiteral("BALCAO-"), {comanda}));
  EXPECT_TRUE(retirando([&] { return restaurante().encerrarComandaSemItens(comanda, QStringLiteral("Desistiu")); }));
  EXPECT_EQ(statusComanda(), QStringLiteral("CANCELADA"));
  EXPECT_EQ(statusPedido(p.id), QStringLiteral("CANCELADO"));
}

// One terminal cancels the last dish of a table while another closes it with the approval kept
// on it: either the closing wins (the approval is its sale's line, the cancel refused) or the
// cancel does (no sale, the approval still on the account with the table taken). The approval
// is never on the list to refund nor taken twice.
TEST_P(ContaComAprovacao, CancellingTheLastDishWhileAnotherTerminalClosesLosesNoApproval) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int cancelados = 0, fechados = 0;
  for (int vez = 0; vez < 8; ++vez) {
    SCOPED_TRACE("vez " + std::to_string(vez));
    const QString m = pre_ + QStringLiteral("mesa-c") + QString::number(vez);
    mesa(m, empresa_, 60 + vez);
    RestaurantePedidoModel p =
        pedido(QStringLiteral("c%1").arg(vez), restaurante().gerarProximoNumeroPedido(), "Ana", 5);
    p.mesaId = m;
    const RestaurantePedidoItemModel prato = item(p.id, "picanha", 1, 1500);
    lancar(p, {prato});
    const PagamentoTransacaoModel t = aprovar(m + "-tx", m, {p.id}, 1000);
    const RestauranteFechamentoService servico = fechamento(outbox_);
    const FechamentoContaResumo resumo = servico.calcularResumoMesa(false, m);
    std::optional<QString> vendaId;
    bool cancelou = false;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      try {
        if (terminal == 0) {
          vendaId = servico
                        .finalizarContaRestaurante(caixa_, QStringLiteral("Mesa"), std::nullopt, m, pagamentos(t, 500),
                                                   resumo)
                        .id;
        } else {
          OutboxDeTeste o;
          cancelou = cancelarNoAto(RestauranteRepository(d, o, empresa_), prato.id, 1, "Desistiu", 1);
        }
      } catch (const std::exception&) {
      }
    });
    ASSERT_NE(vendaId.has_value(), cancelou) << "exactly one of the two acts is written";
    const PagamentoTransacaoRepository repo(db_);
    const qint64 linhas = contar("SELECT COUNT(*) FROM venda_pagamentos WHERE payment_transaction_id = ?", {t.id});
    const QStringList naConta = ids(repo.getAprovadasDaConta(ContaDaCobranca::kMesa, m));
    EXPECT_FALSE(ids(repo.getAprovadasSemVenda(QDateTime::currentDateTimeUtc().addDays(1))).contains(t.id));
    if (vendaId) {
      ++fechados;
      EXPECT_EQ(linhas, 1);
      EXPECT_TRUE(naConta.isEmpty());
      EXPECT_EQ(statusDaMesa(m), QStringLiteral("LIVRE"));
    } else {
      ++cancelados;
      EXPECT_EQ(linhas, 0);
      EXPECT_EQ(naConta, QStringList{t.id});
      EXPECT_EQ(statusDaMesa(m), QStringLiteral("OCUPADA"));
      EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE caixa_id = ? AND total_centavos = 1500", {caixa_}), fechados);
    }
  }
  std::printf("cancelamentos que venceram: %d de 8; fechamentos: %d de 8\n", cancelados, fechados);
  outro->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, ContaComAprovacao,
                         ::testing::Values(MotorRestaurante{"sqlite", DatabaseType::sqlite},
                                           MotorRestaurante{"postgresql", DatabaseType::postgresql},
                                           MotorRestaurante{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

INSTANTIATE_TEST_SUITE_P(Motores, RestauranteEngineTest,
                         ::testing::Values(MotorRestaurante{"sqlite", DatabaseType::sqlite},
                                           MotorRestaurante{"postgresql", DatabaseType::postgresql},
                                           MotorRestaurante{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
