// The money of a sale from end to end on every engine, on databases the program itself built
// (a copy of the local file; server databases made by the program's server migrations): sale,
// returns, cancellation and the session's closing, for each way of paying. After every step
// the stock, the drawer's expected cash (stored and recomputed), the open receivables and the
// refunds equal figures worked out by hand.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/caixa_somas.h"
#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/cancelamento_venda_repository.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"

namespace {

struct MotorDinheiro {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorDinheiro& m, std::ostream* os) { *os << m.nome; }

// The card machine and the tax authority answer yes; no sale here has either.
class PagamentosAceitos : public EstornoPagamentoPort {
 public:
  PagamentoTransacaoModel estornarTransacao(const PagamentoTransacaoModel& t, const std::optional<QString>&) override {
    PagamentoTransacaoModel r = t;
    r.status = PaymentTransactionStatus::REFUNDED;
    return r;
  }
  bool cancelarTransacao(const PagamentoTransacaoModel&) override { return true; }
};
class FiscalAceito : public CancelamentoFiscalPort {
 public:
  ResultadoCancelamentoFiscal cancelarDocumento(const PedidoCancelamentoFiscal&) override {
    return {true, QStringLiteral("135"), QStringLiteral("ok"), QStringLiteral("1"), QString()};
  }
};

constexpr qint64 kAbertura = 10000;  // the session opens with R$ 100,00
constexpr double kEstoqueInicial = 20;
constexpr qint64 kPreco = 1000;  // R$ 10,00 a unit

// The figures after a step, worked out by hand.
struct Figuras {
  double estoque;
  qint64 esperado;       // the drawer's expected cash
  qint64 receber;        // the sale's receivables still open (on account and card forecasts)
  qint64 saidaDinheiro;  // refunds and reversals paid from the drawer so far
  qint64 devido;         // refunds owed to the customer (payables open)
};

struct CasoDinheiro {
  const char* nome;
  double unidades;
  QList<QPair<const char*, qint64>> pagamentos;  // method name, value
  QList<double> devolucoes;                      // units of each return, in order (0: all that is left)
  QList<Figuras> depois;                         // after the sale, each return, the cancellation
  bool outrasFormasEmDinheiro = false;           // the operator gives card or PIX back from the drawer
};

// Method names and kinds, as the counter registers them.
const QList<QPair<const char*, const char*>> kFormas = {
    {"Dinheiro", "DINHEIRO"}, {"Cartão de Crédito", "CARTAO_CREDITO"}, {"PIX", "PIX"},
    {"Fiado", "FIADO"},       {"Convênio Empresa", "CONVENIO"},        {"Crediario Visa", "CARTAO_CREDITO"}};

const QList<CasoDinheiro> kCasos = {
    // 5 sold, 2 returned (20,00 back in cash), then the rest cancelled: 50,00 out in all
    {"dinheiro",
     5,
     {{"Dinheiro", 5000}},
     {2},
     {{15, 15000, 0, 0, 0}, {17, 13000, 0, 2000, 0}, {20, 10000, 0, 5000, 0}}},
    // half cash, half on account: a return of 30,00 lowers the debt and pays nothing; the
    // cancellation gives back the cash paid and drops what is still owed
    {"dinheiro_e_fiado",
     10,
     {{"Dinheiro", 5000}, {"Fiado", 5000}},
     {3},
     {{10, 15000, 5000, 0, 0}, {13, 15000, 2000, 0, 0}, {20, 10000, 0, 5000, 0}}},
    // wholly on account, three returns of 10,00: the debt falls to 30,00, no cash moves
    {"fiado_tres_devolucoes",
     6,
     {{"Fiado", 6000}},
     {1, 1, 1},
     {{14, 10000, 6000, 0, 0},
      {15, 10000, 5000, 0, 0},
      {16, 10000, 4000, 0, 0},
      {17, 10000, 3000, 0, 0},
      {20, 10000, 0, 0, 0}}},
    // a card without integration: the return is owed by card; the cancellation gives the
    // rest back by the machine's own reversal, or from the drawer when the operator says so,
    // and drops the card forecast either way
    {"cartao_sem_integracao",
     5,
     {{"Cartão de Crédito", 5000}},
     {2},
     {{15, 10000, 5000, 0, 0}, {17, 10000, 5000, 0, 2000}, {20, 10000, 0, 0, 2000}}},
    {"cartao_devolvido_pela_gaveta",
     5,
     {{"Cartão de Crédito", 5000}},
     {2},
     {{15, 10000, 5000, 0, 0}, {17, 10000, 5000, 0, 2000}, {20, 7000, 0, 3000, 2000}},
     true},
    // PIX is no receivable: the money is in the account already
    {"pix", 5, {{"PIX", 5000}}, {1}, {{15, 10000, 0, 0, 0}, {16, 10000, 0, 0, 1000}, {20, 10000, 0, 0, 1000}}},
    // cash first: the return's 20,00 come from the 30,00 paid in cash
    {"dinheiro_e_cartao",
     5,
     {{"Dinheiro", 3000}, {"Cartão de Crédito", 2000}},
     {2},
     {{15, 13000, 2000, 0, 0}, {17, 11000, 2000, 2000, 0}, {20, 10000, 0, 3000, 0}}},
    // no cancellation: every unit returned one by one, the sale ends cancelled by the returns
    {"dinheiro_devolvida_inteira",
     3,
     {{"Dinheiro", 3000}},
     {1, 0},
     {{17, 13000, 0, 0, 0}, {18, 12000, 0, 1000, 0}, {20, 10000, 0, 3000, 0}}},
};

class DinheiroVendaEngineTest : public ::testing::TestWithParam<MotorDinheiro> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    // ids of this test alone: a server database is shared by the tests of a run
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    filial_ = pre_ + QStringLiteral("filial");
    armazem_ = pre_ + QStringLiteral("armazem");
    const QString agora = QStringLiteral("2026-12-01T08:00:00.000Z");
    db_->insert("filiais", {{"id", filial_},
                            {"empresa_id", "empresa-principal"},
                            {"nome", "Loja " + pre_},
                            {"codigo", pre_.left(6)},
                            {"is_matriz", 0},
                            {"ativo", 1},
                            {"criado_em", agora},
                            {"atualizado_em", agora}});
    db_->insert("armazens", {{"id", armazem_},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", filial_},
                             {"codigo", "01"},
                             {"tipo", "PRINCIPAL"},
                             {"nome", "Depósito"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", agora},
                             {"atualizado_em", agora}});
    for (const auto& [nome, tipo] : kFormas)
      db_->insert("formas_pagamento", {{"id", forma(nome)},
                                       {"nome", QString::fromUtf8(nome)},
                                       {"tipo", QString::fromLatin1(tipo)},
                                       {"icone", "payments"},
                                       {"cor_hex", "#16A34A"},
                                       {"tipo_taxa", "NENHUMA"},
                                       {"codigo_fiscal_sefaz", "99"},
                                       {"tipo_acrescimo", "PERCENTUAL"},
                                       {"tipo_taxa_operadora", "PERCENTUAL"},
                                       {"criado_em", agora}});
    db_->insert("clientes", {{"id", pre_ + "cliente"},
                             {"nome", "Cliente Fiel"},
                             {"limite_credito_centavos", 1000000},
                             {"tipo_pessoa", "PF"},
                             {"indicador_ie", "9"},
                             {"criado_em", agora}});
    produto_ = pre_ + QStringLiteral("produto");
    inserirProduto(produto_, kPreco, kEstoqueInicial);
    db_->insert("armazem_estoque_saldos", {{"id", produto_ + "-saldo"},
                                           {"empresa_id", "empresa-principal"},
                                           {"filial_id", filial_},
                                           {"armazem_id", armazem_},
                                           {"produto_id", produto_},
                                           {"quantidade", kEstoqueInicial},
                                           {"atualizado_em", agora}});
    caixa_ = caixas().abrirCaixa(kAbertura, std::nullopt, filial_, std::nullopt, QStringLiteral("u-op")).id;
    operador_.id = QStringLiteral("u-op");
    operador_.nome = QStringLiteral("Olga Operadora");
    // the acts the counter's and the back office's screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE"), QStringLiteral("CASH_SANGRIA"),
                              QStringLiteral("CASH_SUPRIMENTO"), QStringLiteral("PDV_FINALIZE_SALE"),
                              QStringLiteral("SALE_CANCEL"), QStringLiteral("PDV_CANCEL_COMPLETED_SALE"),
                              QStringLiteral("SALE_RETURN"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"), QStringLiteral("PAYMENT_REFUND")});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  std::optional<AtoDosTerminais> atos_;
  void TearDown() override {
    atos_.reset();
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // every text the schema requires, which a server may keep without its default
  void inserirProduto(const QString& id, qint64 preco, double estoque) {
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id},
                  {"preco_venda_centavos", preco},
                  {"estoque", estoque},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    db_->insert("produtos", p);
  }
  QString forma(const char* nome) const { return pre_ + QString::fromUtf8(nome).toLower().left(6); }
  CaixaRepository caixas() { return CaixaRepository(db_, fila_); }
  VendaRepository vendas() { return vendas(db_, fila_); }
  VendaRepository vendas(const std::shared_ptr<Database>& banco, OutboxPort& fila) {
    VendaRepository::Dependencias d;
    d.database = banco;
    d.outbox = &fila;
    d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t-1"), QStringLiteral("Caixa 1")}; };
    return VendaRepository(d);
  }
  CancellationOrchestrator orquestrador() {
    CancellationOrchestrator::Dependencias d;
    d.database = db_;
    d.outbox = &fila_;
    d.pagamentos = &pagamentos_;
    d.fiscal = &fiscal_;
    d.nomeTerminal = [] { return QStringLiteral("Caixa 1"); };
    return CancellationOrchestrator(d);
  }

  VendaModel vender(double unidades, const QList<QPair<const char*, qint64>>& pagamentos) {
    return vendas().finalizarVenda(venda(unidades, pagamentos), false);
  }
  VendaModel venda(double unidades, const QList<QPair<const char*, qint64>>& pagamentos) const {
    VendaItemModel i;
    i.produtoId = produto_;
    i.codigoProduto = produto_.right(12);
    i.descricaoProduto = QStringLiteral("Produto");
    i.quantidade = unidades;
    i.precoUnitarioCentavos = kPreco;
    i.totalCentavos = static_cast<qint64>(unidades * kPreco);
    VendaModel v;
    v.itens = {i};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = i.totalCentavos;
    v.caixaId = caixa_;
    v.filialId = filial_;
    v.clienteId = pre_ + "cliente";
    v.clienteNome = QStringLiteral("Cliente Fiel");
    for (const auto& [nome, valor] : pagamentos) {
      VendaPagamentoModel p;
      p.formaPagamentoId = forma(nome);
      p.formaPagamentoNome = QString::fromUtf8(nome);
      p.valorCentavos = p.valorRecebidoCentavos = valor;
      v.pagamentos << p;
    }
    v.formaPagamento = v.pagamentos.first().formaPagamentoNome;
    return v;
  }

  void devolver(const VendaModel& v, double unidades) {
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.usuarioId = operador_.id;
    d.usuarioNome = operador_.nome;
    d.motivo = QStringLiteral("Produto com defeito");
    d.isTotal = unidades == 0;
    if (!d.isTotal) d.itens = {linhaDevolvida(v, unidades)};
    ReversaoFinanceiraService(db_, &fila_).processarDevolucao(std::nullopt, caixa_, d, true);
  }
  ItemDevolucaoModel linhaDevolvida(const VendaModel& v, double unidades) {
    ItemDevolucaoModel l;
    l.vendaItemId = v.itens.first().id;
    l.produtoId = produto_;
    l.descricaoProduto = QStringLiteral("Produto");
    l.quantidadeDevolver = l.quantidadeRecebida = unidades;
    return l;
  }

  CancelamentoVendaModel cancelar(const VendaModel& v, bool outrasFormasEmDinheiro = false) {
    CancellationOrchestrator o = orquestrador();
    return o.executarCancelamento(caixa_, o.montarPlanoCancelamento(v.id, outrasFormasEmDinheiro),
                                  QStringLiteral("Desistência"), QStringLiteral("Cliente desistiu da compra"),
                                  operador_, std::nullopt, {});
  }

  qint64 inteiro(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }

  void conferir(const Figuras& f, const VendaModel& v, const std::string& passo) {
    SCOPED_TRACE(passo);
    const DbRows saldo = db_->rawQuery(
        "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND "
        "produto_id = ?",
        {armazem_, produto_});
    ASSERT_EQ(saldo.size(), 1);
    EXPECT_DOUBLE_EQ(saldo.first().value("quantidade").toDouble(), f.estoque) << "estoque do depósito";
    EXPECT_DOUBLE_EQ(
        db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble(),
        f.estoque)
        << "estoque do produto";
    EXPECT_EQ(inteiro("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa_}), f.esperado)
        << "esperado gravado";
    EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), f.esperado) << "esperado recalculado";
    EXPECT_EQ(caixas().calcularDinheiroEsperado(caixa_), f.esperado) << "esperado pelo repositório";
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM contas_receber WHERE venda_id = ? AND status = "
                      "'PENDENTE'",
                      {v.id}),
              f.receber)
        << "a receber";
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND "
                      "status = 'ATIVA' AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
                      {caixa_}),
              f.saidaDinheiro)
        << "saídas do caixa";
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(cp.saldo_centavos), 0) FROM contas_pagar cp JOIN devolucoes_venda d ON "
                      "d.id = cp.origem_id WHERE d.venda_id = ? AND cp.status IN ('PENDENTE', 'PARCIALMENTE_PAGO')",
                      {v.id}),
              f.devido)
        << "reembolso devido";
  }

  // a bank account a refund or a settlement can move (inside the test's own preparation)
  void contaBancaria(const QString& id) {
    db_->insert("locais_conta", {{"id", id},
                                 {"nome", "Banco " + pre_},
                                 {"tipo", "CONTA_BANCARIA"},
                                 {"saldo_inicial_centavos", 0},
                                 {"saldo_atual_centavos", 0},
                                 {"cor_hex", "#16A34A"},
                                 {"icone", "account_balance"},
                                 {"ativo", 1},
                                 {"criado_em", "2026-12-01T08:00:00.000Z"}});
  }
  // the online charges' gateway, once per company
  void integrarAsaas() {
    if (!CobrancaIntegracaoRepository(db_).getByProvedor(QStringLiteral("empresa-principal"), CobrancaProvedor::ASAAS))
      CobrancaIntegracaoRepository(db_).save(CobrancaIntegracaoModel::criar({.empresaId = "empresa-principal",
                                                                             .provedor = CobrancaProvedor::ASAAS,
                                                                             .ativo = true,
                                                                             .apiKey = QStringLiteral("k")}));
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  PagamentosAceitos pagamentos_;
  FiscalAceito fiscal_;
  UsuarioModel operador_;
  QString pre_, filial_, armazem_, produto_, caixa_;
};

TEST_P(DinheiroVendaEngineTest, SaleReturnsCancellationAndClosingMatchTheFiguresWorkedOutByHand) {
  for (const CasoDinheiro& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // a fresh session and stock for each case
    if (!caixa_.isEmpty()) caixas().fecharCaixa(caixa_, CaixaSomas::dinheiroEsperado(*db_, caixa_), std::nullopt);
    db_->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = ? WHERE produto_id = ?",
                   {kEstoqueInicial, produto_});
    db_->rawUpdate("UPDATE produtos SET estoque = ? WHERE id = ?", {kEstoqueInicial, produto_});
    caixa_ = caixas().abrirCaixa(kAbertura, std::nullopt, filial_, std::nullopt, operador_.id).id;

    const VendaModel v = vender(c.unidades, c.pagamentos);
    int passo = 0;
    conferir(c.depois.at(passo++), v, "venda");
    for (double unidades : c.devolucoes) {
      ASSERT_NO_THROW(devolver(v, unidades));
      conferir(c.depois.at(passo), v, "devolução " + std::to_string(passo));
      ++passo;
    }
    if (passo < c.depois.size()) {
      StatusCancelamentoVenda st = StatusCancelamentoVenda::PROCESSING;
      ASSERT_NO_THROW(st = cancelar(v, c.outrasFormasEmDinheiro).status);
      EXPECT_EQ(st, StatusCancelamentoVenda::COMPLETED);
      conferir(c.depois.at(passo++), v, "cancelamento");
    }
    EXPECT_EQ(db_->rawQuery("SELECT status FROM vendas WHERE id = ?", {v.id}).value(0).value("status").toString(),
              QStringLiteral("CANCELADA"));
    // the closing counts what the figures say is in the drawer: no difference
    const FechamentoCaixaResultado f = caixas().fecharCaixa(caixa_, c.depois.last().esperado, std::nullopt);
    EXPECT_EQ(f.diferencaCentavos, 0);
    EXPECT_EQ(f.esperadoCentavos, c.depois.last().esperado);
    caixa_.clear();
  }
}

// A return never moves a product the sale line does not carry, never pays more than the lines
// are worth, and a cash refund never takes more than the drawer holds.
TEST_P(DinheiroVendaEngineTest, AReturnIsBoundByItsSaleLineAndTheDrawer) {
  const VendaModel v = vender(5, {{"Dinheiro", 5000}});
  const QString outro = pre_ + QStringLiteral("outro");
  guarda_.semVigiar([&] { inserirProduto(outro, 100, 0); });
  auto devolucao = [&](double qtd, qint64 valor, const QString& produto, const QString& linha) {
    ItemDevolucaoModel l;
    l.vendaItemId = linha;
    l.produtoId = produto;
    l.quantidadeDevolver = l.quantidadeRecebida = qtd;
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.motivo = QStringLiteral("Teste");
    d.valorTotalCentavos = valor;
    d.itens = {l};
    return d;
  };
  ReversaoFinanceiraService servico(db_, &fila_);
  // a thousandth of a unit stated at 20,00
  EXPECT_THROW(servico.processarDevolucao(std::nullopt, caixa_, devolucao(0.001, 2000, produto_, v.itens[0].id), true),
               AppException);
  // a line of another sale
  EXPECT_THROW(servico.processarDevolucao(std::nullopt, caixa_, devolucao(1, 0, produto_, QStringLiteral("x")), true),
               AppException);
  // the product is the sale line's, whatever the line says
  servico.processarDevolucao(std::nullopt, caixa_, devolucao(1, 0, outro, v.itens[0].id), true);
  EXPECT_DOUBLE_EQ(
      db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {outro}).value(0).value("estoque").toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(
      db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble(),
      kEstoqueInicial - 4);
  EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), kAbertura + 4000);
  // the drawer holds 140,00: a withdrawal leaves 20,00, less than the 40,00 left to refund
  MovimentacaoCaixaModel sangria;
  sangria.id = UuidUtil::v7();
  sangria.caixaId = caixa_;
  sangria.tipo = TipoMovimentacaoCaixa::SANGRIA;
  sangria.valorCentavos = 12000;
  sangria.descricao = QStringLiteral("Sangria");
  caixas().addMovimentacao(sangria);
  EXPECT_THROW(servico.processarDevolucao(std::nullopt, caixa_, devolucao(4, 0, produto_, v.itens[0].id), true),
               AppException);
  EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), 2000);
  // owed instead, nothing leaves the drawer
  servico.processarDevolucao(std::nullopt, caixa_, devolucao(4, 0, produto_, v.itens[0].id), false);
  EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), 2000);
}

// A return of part of a sale on account and the settlement of its receivable on another terminal,
// released together, ten rounds: the debt is either reduced by the return (and the settlement of
// the old figure refused) or settled whole (and the return owed back as paid); never settled and
// reduced at once, and what the return credits, refunds and owes is always its worth.
TEST_P(DinheiroVendaEngineTest, AReturnOnAccountAndTheSettlementOfItsReceivableAtOnceCountTheDebtOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString conta = pre_ + QStringLiteral("banco");
  guarda_.semVigiar([&] { contaBancaria(conta); });
  int liquidadas = 0;
  int abatidas = 0;
  for (int rodada = 0; rodada < 10; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const VendaModel v = vender(2, {{"Fiado", 2000}});
    const QString titulo =
        db_->rawQuery("SELECT id FROM contas_receber WHERE venda_id = ?", {v.id}).value(0).value("id").toString();
    ASSERT_FALSE(titulo.isEmpty());
    std::mutex m;
    QStringList recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0) {
          DevolucaoVendaModel dev;
          dev.vendaId = v.id;
          dev.usuarioId = operador_.id;
          dev.motivo = QStringLiteral("Produto com defeito");
          dev.itens = {linhaDevolvida(v, 1)};
          ReversaoFinanceiraService(d, &o).processarDevolucao(std::nullopt, caixa_, dev, true);
        } else {
          PedidoBaixaTitulo p;
          p.tituloId = titulo;
          p.valorCentavos = 2000;
          p.formaPagamentoNome = QStringLiteral("PIX");
          p.localContaId = conta;
          p.dataBaixa = QDateTime::currentDateTimeUtc();
          ContaReceberRepository(d, o).baixarRecebimento(p);
        }
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << QStringLiteral("%1: %2").arg(terminal).arg(e.mensagem());
      }
    });
    const DbRow t = db_->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo}).value(0);
    const qint64 recebido = t.value("valor_recebido_centavos").toLongLong();
    const DbRow dev =
        db_->rawQuery(
               "SELECT COUNT(*) AS n, COALESCE(SUM(valor_total_centavos), 0) AS total, "
               "COALESCE(SUM(valor_reembolsado_centavos), 0) AS reembolsado, "
               "COALESCE(SUM(valor_pendente_centavos), 0) AS pendente FROM devolucoes_venda WHERE venda_id = ?",
               {v.id})
            .value(0);
    const qint64 devolvida = dev.value("n").toLongLong();
    const qint64 devolvidoAoCliente = dev.value("reembolsado").toLongLong() + dev.value("pendente").toLongLong();
    const std::string porque = recusas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LE(recusas.size(), 1) << porque;
    if (recebido > 0) {
      ++liquidadas;
      // settled whole at the old figure: the title keeps it, the return (if made) goes back as paid
      EXPECT_EQ(recebido, 2000) << porque;
      EXPECT_EQ(t.value("valor_centavos").toLongLong(), 2000) << porque;
      EXPECT_EQ(t.value("status").toString(), "RECEBIDO") << porque;
      EXPECT_EQ(devolvidoAoCliente, devolvida ? 1000 : 0) << porque;
    } else {
      ++abatidas;
      // the return went first: the debt is 10,00 and nothing was given back
      EXPECT_EQ(devolvida, 1) << porque;
      EXPECT_EQ(t.value("valor_centavos").toLongLong(), 1000) << porque;
      EXPECT_EQ(t.value("status").toString(), "PENDENTE") << porque;
      EXPECT_EQ(devolvidoAoCliente, 0) << porque;
      EXPECT_EQ(inteiro("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?", {titulo}), 0) << porque;
    }
    if (devolvida) EXPECT_EQ(dev.value("total").toLongLong(), 1000) << porque;
  }
  std::printf("[corrida] %d títulos liquidados antes, %d abatidos antes\n", liquidadas, abatidas);

  // the same with the sale's cancellation, planned before: a title settled meanwhile is never
  // cancelled with its money; the run ends for reconciliation, or the settlement is refused
  int recebidosAntes = 0;
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE("cancelamento, rodada " + std::to_string(rodada));
    const VendaModel v = vender(1, {{"Fiado", 1000}});
    const QString titulo =
        db_->rawQuery("SELECT id FROM contas_receber WHERE venda_id = ?", {v.id}).value(0).value("id").toString();
    const CancellationPlan plano = orquestrador().montarPlanoCancelamento(v.id);
    std::optional<CancelamentoVendaModel> run;
    QStringList recusas;
    std::mutex m;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0) {
          const CancelamentoVendaModel r = orquestrador().executarCancelamento(
              caixa_, plano, QStringLiteral("Desistência"), QStringLiteral("Cliente desistiu da compra"), operador_,
              std::nullopt, {});
          std::lock_guard lock(m);
          run = r;
        } else {
          PedidoBaixaTitulo p;
          p.tituloId = titulo;
          p.valorCentavos = 1000;
          p.formaPagamentoNome = QStringLiteral("PIX");
          p.localContaId = conta;
          p.dataBaixa = QDateTime::currentDateTimeUtc();
          ContaReceberRepository(d, o).baixarRecebimento(p);
        }
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << QStringLiteral("%1: %2").arg(terminal).arg(e.mensagem());
      }
    });
    ASSERT_TRUE(run) << recusas.join(QStringLiteral(" | ")).toStdString();
    const DbRow t = db_->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo}).value(0);
    const std::string porque = recusas.join(QStringLiteral(" | ")).toStdString();
    if (t.value("valor_recebido_centavos").toLongLong() > 0) {
      ++recebidosAntes;
      EXPECT_EQ(t.value("status").toString(), "RECEBIDO") << porque;
      EXPECT_NE(run->status, StatusCancelamentoVenda::COMPLETED) << porque;
      EXPECT_EQ(db_->rawQuery("SELECT status FROM vendas WHERE id = ?", {v.id}).value(0).value("status").toString(),
                "RECONCILIACAO_NECESSARIA")
          << porque;
    } else {
      EXPECT_EQ(t.value("status").toString(), "CANCELADO") << porque;
      EXPECT_EQ(run->status, StatusCancelamentoVenda::COMPLETED) << porque;
      EXPECT_EQ(recusas.size(), 1) << porque;
    }
  }
  std::printf("[corrida] cancelamento: %d títulos recebidos antes\n", recebidosAntes);
  outro->close();
}

// A cash sale committed while its session is being closed on another terminal, twelve rounds:
// either the sale is in every figure the closing stored, or it is refused whole with the sale's
// message; never a sale inside a session already closed.
TEST_P(DinheiroVendaEngineTest, ASaleMeetingTheSessionsClosingIsCountedInItOrRefused) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString recusada = QStringLiteral("Caixa informado não está aberto. Não é possível finalizar a venda.");
  int dentroDoFechado = 0;
  caixas().fecharCaixa(caixa_, kAbertura, std::nullopt);
  for (int rodada = 0; rodada < 12; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    // each round a session opened with R$ 50,00
    caixa_ = caixas().abrirCaixa(5000, std::nullopt, filial_, std::nullopt, operador_.id).id;
    const VendaModel v = venda(1, {{"Dinheiro", 1000}});
    std::mutex m;
    QStringList recusas;
    std::optional<FechamentoCaixaResultado> fechamento;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0) {
          vendas(d, o).finalizarVenda(v, false);
        } else {
          const FechamentoCaixaResultado f =
              CaixaRepository(d, o).fecharCaixa(caixa_, 5000, QStringLiteral("Conferido na troca de turno"));
          std::lock_guard lock(m);
          fechamento = f;
        }
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    ASSERT_TRUE(fechamento) << recusas.join(QStringLiteral(" | ")).toStdString();
    const qint64 vendida =
        inteiro("SELECT COUNT(*) FROM vendas WHERE caixa_id = ? AND status = 'FINALIZADA'", {caixa_});
    if (vendida == 0) {
      // refused with the sale's message, and nothing of it written
      EXPECT_EQ(recusas, QStringList{recusada});
      EXPECT_EQ(inteiro("SELECT COUNT(*) FROM vendas WHERE id = ?", {v.id}), 0);
      EXPECT_EQ(inteiro("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {v.id}), 0);
    } else {
      EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
    }
    // the closing's stored figures are the drawer's, with or without the sale
    const qint64 esperado = 5000 + 1000 * vendida;
    EXPECT_EQ(fechamento->esperadoCentavos, esperado);
    EXPECT_EQ(fechamento->diferencaCentavos, 5000 - esperado);
    EXPECT_EQ(inteiro("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa_}), esperado);
    EXPECT_EQ(inteiro("SELECT diferenca_centavos FROM caixas WHERE id = ?", {caixa_}), 5000 - esperado);
    EXPECT_EQ(inteiro("SELECT total_dinheiro_centavos FROM caixas WHERE id = ?", {caixa_}), 1000 * vendida);
    EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), esperado);
    if (inteiro("SELECT valor_esperado_centavos FROM caixas WHERE id = ?", {caixa_}) != fechamento->esperadoCentavos)
      ++dentroDoFechado;
  }
  EXPECT_EQ(dentroDoFechado, 0);
  outro->close();
}

// Two runs planned on one sale: the second finds it cancelled, ends failed and moves nothing;
// a run stopped long ago (its process killed) is closed by the run that resumes the sale.
TEST_P(DinheiroVendaEngineTest, ASecondRunOfACancelledSaleFailsAndAStoppedRunIsClosed) {
  const VendaModel v = vender(5, {{"Dinheiro", 5000}});
  CancellationOrchestrator o = orquestrador();
  const CancellationPlan primeiro = o.montarPlanoCancelamento(v.id);
  const CancellationPlan segundo = o.montarPlanoCancelamento(v.id);
  // as a killed process left it: started long ago, never finished
  CancelamentoVendaModel parado({}, QStringLiteral("empresa-principal"), v.id, StatusCancelamentoVenda::PROCESSING,
                                QStringLiteral("X"), QStringLiteral("X"), operador_.nome, std::nullopt,
                                QDateTime::currentDateTimeUtc().addDays(-1));
  CancelamentoVendaRepository(db_, fila_).saveCancellation(parado);

  const auto executar = [&](const CancellationPlan& p) {
    return o.executarCancelamento(caixa_, p, QStringLiteral("Desistência"),
                                  QStringLiteral("Cliente desistiu da compra"), operador_, std::nullopt, {});
  };
  EXPECT_EQ(executar(primeiro).status, StatusCancelamentoVenda::COMPLETED);
  EXPECT_EQ(executar(segundo).status, StatusCancelamentoVenda::FAILED);
  EXPECT_EQ(inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'COMPLETED'", {v.id}), 1);
  EXPECT_EQ(inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'PROCESSING'", {v.id}), 0);
  EXPECT_EQ(inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE id = ? AND status = 'FAILED'", {parado.id}), 1);
  EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), kAbertura);
  EXPECT_DOUBLE_EQ(
      db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble(),
      kEstoqueInicial);
}

// A method is on account by its kind, its name only where the kind says nothing: a covenant
// named without "fiado" is owed, never paid back from the drawer; a card whose name says
// "crediário" was paid, and the operator's drawer gives it back.
TEST_P(DinheiroVendaEngineTest, ACancellationTellsOnAccountByTheMethodsKindNotItsName) {
  struct Caso {
    const char* forma;
    qint64 saidaDaGaveta;  // given back from the drawer when the operator chooses it for cards
  };
  for (const Caso& c : {Caso{"Convênio Empresa", 0}, Caso{"Crediario Visa", 5000}, Caso{"Fiado", 0}}) {
    SCOPED_TRACE(c.forma);
    const qint64 saidas = inteiro(
        "SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' "
        "AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
        {caixa_});
    const VendaModel v = vender(5, {{c.forma, 5000}});
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM contas_receber WHERE venda_id = ? AND status = "
                      "'PENDENTE'",
                      {v.id}),
              5000);
    EXPECT_EQ(cancelar(v, true).status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND "
                      "status = 'ATIVA' AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
                      {caixa_}) -
                  saidas,
              c.saidaDaGaveta);
    EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM contas_receber WHERE venda_id = ? AND status = "
                      "'PENDENTE'",
                      {v.id}),
              0);
  }
}

// A cancellation confirmed on a plan made before another terminal's return, for a sale on
// account, in cash and by card (its refund owed as a payable): the return first makes the plan
// stale (the run fails and gives nothing back), the run first refuses the return while it goes
// on or once it gave stock back, and both released together restore each unit once.
TEST_P(DinheiroVendaEngineTest, ACancellationPlannedBeforeAReturnRestoresEachUnitOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QList<QPair<const char*, const char*>> formas = {
      {"fiado", "Fiado"}, {"dinheiro", "Dinheiro"}, {"cartao", "Cartão de Crédito"}};
  const auto estoque = [&] {
    return db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble();
  };
  const auto saldo = [&] {
    return db_
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazem_, produto_})
        .value(0)
        .value("quantidade")
        .toDouble();
  };
  const auto confirmar = [&](const std::shared_ptr<Database>& d, OutboxPort& o, const CancellationPlan& p,
                             const CancellationOrchestrator::Ouvinte& ouvinte = {}) {
    CancellationOrchestrator::Dependencias dep;
    dep.database = d;
    dep.outbox = &o;
    dep.pagamentos = &pagamentos_;
    dep.fiscal = &fiscal_;
    dep.nomeTerminal = [] { return QStringLiteral("Caixa 2"); };
    return CancellationOrchestrator(dep).executarCancelamento(caixa_, p, QStringLiteral("Desistência"),
                                                              QStringLiteral("Cliente desistiu da compra"), operador_,
                                                              std::nullopt, ouvinte);
  };
  const auto devolverUm = [&](const std::shared_ptr<Database>& d, OutboxPort& o, const VendaModel& v) {
    DevolucaoVendaModel dev;
    dev.vendaId = v.id;
    dev.usuarioId = operador_.id;
    dev.usuarioNome = operador_.nome;
    dev.motivo = QStringLiteral("Produto com defeito");
    dev.itens = {linhaDevolvida(v, 1)};
    ReversaoFinanceiraService(d, &o).processarDevolucao(std::nullopt, caixa_, dev, true);
  };
  const auto devolvidas = [&](const VendaModel& v) {
    return inteiro("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = ?", {v.id});
  };
  const auto statusVenda = [&](const VendaModel& v) {
    return db_->rawQuery("SELECT status FROM vendas WHERE id = ?", {v.id}).value(0).value("status").toString();
  };
  for (const auto& [caso, forma] : formas) {
    SCOPED_TRACE(caso);
    // the return first: the run on the older plan fails at its validation, nothing given back
    {
      const double antes = estoque();
      const VendaModel v = vender(5, {{forma, 5000}});
      const CancellationPlan plano = orquestrador().montarPlanoCancelamento(v.id);
      OutboxDeTeste o;
      devolverUm(outro, o, v);
      const qint64 saidas = inteiro(
          "SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' "
          "AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
          {caixa_});
      const CancelamentoVendaModel r = confirmar(db_, fila_, plano);
      EXPECT_EQ(r.status, StatusCancelamentoVenda::FAILED);
      EXPECT_DOUBLE_EQ(estoque(), antes - 4);
      EXPECT_DOUBLE_EQ(saldo(), estoque());
      EXPECT_EQ(statusVenda(v), "FINALIZADA");
      EXPECT_EQ(inteiro("SELECT COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa WHERE caixa_id = ? AND "
                        "status = 'ATIVA' AND tipo IN ('DEVOLUCAO', 'ESTORNO')",
                        {caixa_}),
                saidas);
      // planned again, the cancellation gives back what the return left
      EXPECT_EQ(cancelar(v).status, StatusCancelamentoVenda::COMPLETED);
      EXPECT_DOUBLE_EQ(estoque(), antes);
    }
    // the run first: a return asked while it goes on, or after its stock step, is refused
    for (const auto etapa : {TipoEtapaCancelamentoVenda::VALIDATION, TipoEtapaCancelamentoVenda::STOCK_REVERSAL}) {
      const double antes = estoque();
      const VendaModel v = vender(5, {{forma, 5000}});
      QString recusa;
      const auto ouvinte = [&](const CancellationProgressEvent& e) {
        if (e.etapaAtual && e.etapaAtual->type == etapa &&
            e.etapaAtual->status == StatusEtapaCancelamentoVenda::SUCCESS) {
          OutboxDeTeste o;
          try {
            devolverUm(outro, o, v);
          } catch (const AppException& ex) {
            recusa = ex.mensagem();
          }
        }
        return true;
      };
      EXPECT_EQ(confirmar(db_, fila_, orquestrador().montarPlanoCancelamento(v.id), ouvinte).status,
                StatusCancelamentoVenda::COMPLETED);
      EXPECT_TRUE(recusa.contains(QStringLiteral("sendo cancelada"))) << recusa.toStdString();
      EXPECT_EQ(devolvidas(v), 0);
      EXPECT_DOUBLE_EQ(estoque(), antes);
    }
    // a run stopped by its process after its stock step, silent past the limit: the return is
    // still refused, as the stock went back
    {
      const double antes = estoque();
      const VendaModel v = vender(5, {{forma, 5000}});
      const auto parar = [&](const CancellationProgressEvent& e) {
        return !(e.etapaAtual && e.etapaAtual->type == TipoEtapaCancelamentoVenda::STOCK_REVERSAL &&
                 e.etapaAtual->status == StatusEtapaCancelamentoVenda::SUCCESS);
      };
      confirmar(db_, fila_, orquestrador().montarPlanoCancelamento(v.id), parar);
      guarda_.semVigiar([&] {
        db_->rawUpdate(
            "UPDATE sale_cancellation_steps SET started_at = '2026-01-01T00:00:00.000Z', finished_at = "
            "'2026-01-01T00:00:00.000Z' WHERE cancellation_id IN (SELECT id FROM sale_cancellations WHERE "
            "sale_id = ?)",
            {v.id});
        db_->rawUpdate("UPDATE sale_cancellations SET started_at = '2026-01-01T00:00:00.000Z' WHERE sale_id = ?",
                       {v.id});
      });
      OutboxDeTeste o;
      try {
        devolverUm(outro, o, v);
        ADD_FAILURE() << "devolução aceita sobre o estoque já devolvido";
      } catch (const AppException& ex) {
        EXPECT_TRUE(ex.mensagem().contains(QStringLiteral("já começou a devolvê-la"))) << ex.mensagem().toStdString();
      }
      EXPECT_DOUBLE_EQ(estoque(), antes);
    }
    // both released together: each unit back once, whichever commits first
    int devolvidaAntes = 0;
    for (int rodada = 0; rodada < 6; ++rodada) {
      SCOPED_TRACE("rodada " + std::to_string(rodada));
      const double antes = estoque();
      const VendaModel v = vender(5, {{forma, 5000}});
      const CancellationPlan plano = orquestrador().montarPlanoCancelamento(v.id);
      std::optional<CancelamentoVendaModel> run;
      QStringList recusas;
      std::mutex m;
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        OutboxDeTeste o;
        try {
          if (terminal == 0) {
            const CancelamentoVendaModel r = confirmar(d, o, plano);
            std::lock_guard lock(m);
            run = r;
          } else {
            devolverUm(d, o, v);
          }
        } catch (const AppException& e) {
          std::lock_guard lock(m);
          recusas << QStringLiteral("%1: %2").arg(terminal).arg(e.mensagem());
        }
      });
      const std::string porque = recusas.join(QStringLiteral(" | ")).toStdString();
      ASSERT_TRUE(run) << porque;
      EXPECT_DOUBLE_EQ(saldo(), estoque()) << porque;
      if (devolvidas(v) == 1) {
        ++devolvidaAntes;
        EXPECT_NE(run->status, StatusCancelamentoVenda::COMPLETED) << porque;
        EXPECT_DOUBLE_EQ(estoque(), antes - 4) << porque;
        EXPECT_EQ(statusVenda(v), "FINALIZADA") << porque;
        EXPECT_EQ(cancelar(v).status, StatusCancelamentoVenda::COMPLETED);
      } else {
        EXPECT_EQ(run->status, StatusCancelamentoVenda::COMPLETED) << porque;
        EXPECT_EQ(recusas.size(), 1) << porque;
      }
      EXPECT_DOUBLE_EQ(estoque(), antes) << porque;
      EXPECT_EQ(statusVenda(v), "CANCELADA") << porque;
    }
    std::printf("[corrida] %s: %d devoluções antes do cancelamento\n", caso, devolvidaAntes);
  }
  outro->close();
}

// A run stopped the moment the sale's outcome is written (its process killed there, before the
// run's last write) leaves its record ended as the sale is, never processing on a finished sale.
TEST_P(DinheiroVendaEngineTest, ARunStoppedAfterTheSalesOutcomeLeavesItsRecordEnded) {
  const VendaModel v = vender(2, {{"Dinheiro", 2000}});
  CancellationOrchestrator o = orquestrador();
  bool parou = false;
  const auto parar = [&](const CancellationProgressEvent& e) {
    if (e.etapaAtual && e.etapaAtual->type == TipoEtapaCancelamentoVenda::AUDIT &&
        e.etapaAtual->status == StatusEtapaCancelamentoVenda::SUCCESS) {
      parou = true;
      return false;
    }
    return true;
  };
  o.executarCancelamento(caixa_, o.montarPlanoCancelamento(v.id), QStringLiteral("Desistência"),
                         QStringLiteral("Cliente desistiu da compra"), operador_, std::nullopt, parar);
  ASSERT_TRUE(parou);
  EXPECT_EQ(db_->rawQuery("SELECT status FROM vendas WHERE id = ?", {v.id}).value(0).value("status").toString(),
            QStringLiteral("CANCELADA"));
  EXPECT_EQ(inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'PROCESSING'", {v.id}), 0);
  EXPECT_EQ(inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'COMPLETED' AND "
                    "finished_at IS NOT NULL",
                    {v.id}),
            1);
}

// A run whose sale another terminal ended while it ran (here, as its last step starts): the run
// does not write its outcome over the sale, its audit step fails with the Portuguese reason, and
// the run ends partly reversed, never completed.
TEST_P(DinheiroVendaEngineTest, ARunWhoseSaleEndedElsewhereMeanwhileDoesNotWriteItsOutcomeOverIt) {
  const VendaModel v = vender(1, {{"Dinheiro", 1000}});
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  CancellationOrchestrator o = orquestrador();
  QString falhaDaAuditoria;
  const auto ouvinte = [&](const CancellationProgressEvent& e) {
    if (e.etapaAtual && e.etapaAtual->type == TipoEtapaCancelamentoVenda::AUDIT) {
      if (e.etapaAtual->status == StatusEtapaCancelamentoVenda::RUNNING)
        outro->rawUpdate(QStringLiteral("UPDATE vendas SET status = 'CANCELADA', observacao = 'Cancelada no outro "
                                        "terminal' WHERE id = ? AND status = 'FINALIZADA'"),
                         {v.id});
      if (e.etapaAtual->status == StatusEtapaCancelamentoVenda::FAILED)
        falhaDaAuditoria = e.etapaAtual->errorMessage.value_or(QString());
    }
    return true;
  };
  const CancelamentoVendaModel r =
      o.executarCancelamento(caixa_, o.montarPlanoCancelamento(v.id), QStringLiteral("Desistência"),
                             QStringLiteral("Cliente desistiu da compra"), operador_, std::nullopt, ouvinte);
  EXPECT_EQ(r.status, StatusCancelamentoVenda::PARTIALLY_REVERSED);
  EXPECT_TRUE(falhaDaAuditoria.contains(QStringLiteral("mudou em outro terminal"))) << falhaDaAuditoria.toStdString();
  EXPECT_EQ(db_->rawQuery("SELECT observacao FROM vendas WHERE id = ?", {v.id})
                .value(0)
                .value("observacao")
                .toString()
                .toStdString(),
            "Cancelada no outro terminal");
  EXPECT_EQ(
      inteiro("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = 'PARTIALLY_REVERSED'", {v.id}),
      1);
  outro->close();
}

// The counter saving its draft while another terminal finishes that same sale, twelve rounds: the
// draft is saved before (and the sale finished over it) or refused in Portuguese; the finished
// sale keeps its own header and lines, never the draft's.
TEST_P(DinheiroVendaEngineTest, ADraftSavedWhileItIsFinishedElsewhereNeverRewritesTheFinishedSale) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int recusados = 0;
  for (int rodada = 0; rodada < 12; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    VendaModel rascunho = venda(1, {{"Dinheiro", 1000}});
    rascunho.id = UuidUtil::v7();
    rascunho.status = StatusVenda::EM_ABERTO;
    rascunho = vendas().salvarRascunhoVenda(rascunho, false);
    VendaModel finalizada = venda(1, {{"Dinheiro", 1000}});
    finalizada.id = rascunho.id;
    finalizada.numeroVenda = rascunho.numeroVenda;
    VendaModel copia = rascunho;  // the counter's copy, one more unit scanned
    copia.clienteNome = QStringLiteral("Cliente do rascunho");
    copia.itens.first().quantidade = 2;
    copia.itens.first().totalCentavos = 2 * kPreco;
    copia.subtotalCentavos = copia.totalCentavos = 2 * kPreco;
    std::mutex m;
    QStringList recusas;
    bool finalizou = false;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0) {
          // a little later each round, so that some saves read the draft while the sale is being
          // finished and write after it was
          std::this_thread::sleep_for(std::chrono::milliseconds(3 * rodada));
          vendas(d, o).salvarRascunhoVenda(copia, false);
        } else {
          vendas(d, o).finalizarVenda(finalizada, false);
          std::lock_guard lock(m);
          finalizou = true;
        }
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << QString::number(terminal) + QLatin1Char(':') + e.mensagem();
      }
    });
    ASSERT_TRUE(finalizou) << recusas.join(QStringLiteral(" | ")).toStdString();
    for (const QString& r : recusas) {
      EXPECT_TRUE(r.startsWith(QStringLiteral("0:"))) << r.toStdString();
      EXPECT_TRUE(r.contains(QStringLiteral("o rascunho não foi gravado"))) << r.toStdString();
    }
    recusados += static_cast<int>(recusas.size());
    const DbRow linha =
        db_->rawQuery("SELECT status, cliente_nome, total_centavos FROM vendas WHERE id = ?", {rascunho.id}).value(0);
    EXPECT_EQ(linha.value("status").toString(), QStringLiteral("FINALIZADA"));
    EXPECT_EQ(linha.value("cliente_nome").toString().toStdString(), "Cliente Fiel");
    EXPECT_EQ(linha.value("total_centavos").toLongLong(), kPreco);
    EXPECT_EQ(inteiro("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ? AND quantidade = 1", {rascunho.id}), 1);
    EXPECT_EQ(inteiro("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {rascunho.id}), 1);
  }
  std::printf("[corrida] rascunho: %d recusado(s)\n", recusados);
  outro->close();
}

// A refund left owed, paid in two parts from two terminals at once, five rounds: the owed
// balance falls by what was paid, never below zero, and the return's status is the one its
// balance says (paid off only when nothing is owed), whatever each terminal read.
// The sale's fiscal status is its fiscal document's: the checkout of a draft and a resumed sale
// never write the screen's copy over what the fiscal writer stored, and a late answer never moves
// an authorised sale back.
TEST_P(DinheiroVendaEngineTest, TheSaleFiscalStatusIsNeverWrittenOverByTheScreensCopy) {
  const auto fiscal = [&](const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT status_fiscal FROM vendas WHERE id = ?"), {id})
        .value(0)
        .value("status_fiscal")
        .toString();
  };
  const auto forcar = [&](const QString& id, const char* estado) {
    guarda_.semVigiar([&] {
      db_->rawUpdate(QStringLiteral("UPDATE vendas SET status_fiscal = ? WHERE id = ?"),
                     {QString::fromLatin1(estado), id});
    });
  };
  VendaModel rascunho = venda(1, {{"Dinheiro", 1000}});
  rascunho.id = UuidUtil::v7();
  rascunho.status = StatusVenda::EM_ABERTO;
  rascunho = vendas().salvarRascunhoVenda(rascunho, false);
  // the screen's copy, read before the fiscal writer recorded a failed attempt
  VendaModel tela = rascunho;
  forcar(rascunho.id, "ERRO_COMUNICACAO");
  tela.clienteNome = QStringLiteral("Cliente do balcão");
  vendas().salvarRascunhoVenda(tela, true);
  EXPECT_EQ(fiscal(rascunho.id), QStringLiteral("ERRO_COMUNICACAO"));
  VendaModel retomada = tela;
  retomada.status = StatusVenda::SUSPENSA;
  ASSERT_NO_THROW(vendas().retomarVendaSuspensa(retomada, std::nullopt));
  EXPECT_EQ(fiscal(rascunho.id), QStringLiteral("ERRO_COMUNICACAO"));
  VendaModel finalizada = venda(1, {{"Dinheiro", 1000}});
  finalizada.id = rascunho.id;
  finalizada.numeroVenda = rascunho.numeroVenda;
  ASSERT_NO_THROW(vendas().finalizarVenda(finalizada, false));
  EXPECT_EQ(fiscal(rascunho.id), QStringLiteral("ERRO_COMUNICACAO"));

  // the authority's answer moves it; a late rejection after the authorisation is refused
  ASSERT_NO_THROW(vendas().atualizarStatusFiscal(rascunho.id, QStringLiteral("65"), QStringLiteral("AUTORIZADO")));
  EXPECT_EQ(fiscal(rascunho.id), QStringLiteral("AUTORIZADO"));
  EXPECT_THROW(vendas().atualizarStatusFiscal(rascunho.id, QStringLiteral("65"), QStringLiteral("REJEITADO")),
               AppException);
  EXPECT_EQ(fiscal(rascunho.id), QStringLiteral("AUTORIZADO"));
}

TEST_P(DinheiroVendaEngineTest, TwoPaymentsOfOneOwedRefundAtOnceLeaveTheStatusItsBalanceSays) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 0; rodada < 5; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const VendaModel v = vender(3, {{"Dinheiro", 3000}});
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.usuarioId = operador_.id;
    d.usuarioNome = operador_.nome;
    d.motivo = QStringLiteral("Produto com defeito");
    d.itens = {linhaDevolvida(v, 2)};
    const DevolucaoVendaModel devolucao =
        ReversaoFinanceiraService(db_, &fila_).processarDevolucao(std::nullopt, caixa_, d, false);
    ASSERT_EQ(inteiro("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {devolucao.id}), 2000);
    const qint64 partes[] = {1200, 800};
    std::atomic<qint64> pago{0};
    std::mutex m;
    QStringList recusas;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& banco, int terminal) {
      OutboxDeTeste o;
      try {
        ReversaoFinanceiraService(banco, &o).executarReembolsoPendente(devolucao.id, caixa_, partes[terminal],
                                                                       operador_.id, operador_.nome, std::nullopt);
        pago += partes[terminal];
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    });
    const DbRow linha = db_->rawQuery(
                               "SELECT status_reembolso, valor_pendente_centavos, valor_reembolsado_centavos "
                               "FROM devolucoes_venda WHERE id = ?",
                               {devolucao.id})
                            .value(0);
    const qint64 pendente = linha.value("valor_pendente_centavos").toLongLong();
    EXPECT_EQ(pendente, 2000 - pago.load()) << recusas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(linha.value("valor_reembolsado_centavos").toLongLong(), pago.load());
    EXPECT_EQ(linha.value("status_reembolso").toString().toStdString(), pendente == 0 ? "CONCLUIDO" : "PENDENTE");
  }
  outro->close();
}

// A refund left owed is one debt with its payable: paid at the payables (by transfer), the return
// owes nothing and the drawer's payment of it is refused; paid at the drawer, the payable is paid
// and its settlement refused; both at once, one of them pays. Always one exit of R$ 20,00.
TEST_P(DinheiroVendaEngineTest, AnOwedRefundIsPaidOnceAtThePayablesOrAtTheDrawer) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString banco = pre_ + QStringLiteral("banco-reembolso");
  guarda_.semVigiar([&] { contaBancaria(banco); });
  enum class Ordem { titulo, gaveta, juntos };
  const struct {
    const char* nome;
    Ordem ordem;
  } casos[] = {{"título primeiro", Ordem::titulo}, {"gaveta primeiro", Ordem::gaveta}, {"juntos 1", Ordem::juntos},
               {"juntos 2", Ordem::juntos},        {"juntos 3", Ordem::juntos},        {"juntos 4", Ordem::juntos}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const VendaModel v = vender(3, {{"Dinheiro", 3000}});
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.usuarioId = operador_.id;
    d.usuarioNome = operador_.nome;
    d.motivo = QStringLiteral("Produto com defeito");
    d.itens = {linhaDevolvida(v, 2)};
    const DevolucaoVendaModel devolucao =
        ReversaoFinanceiraService(db_, &fila_).processarDevolucao(std::nullopt, caixa_, d, false);
    const QString titulo = db_->rawQuery(
                                  "SELECT id FROM contas_pagar WHERE origem_tipo = 'REEMBOLSO_VENDA' AND "
                                  "origem_id = ?",
                                  {devolucao.id})
                               .value(0)
                               .value("id")
                               .toString();
    ASSERT_FALSE(titulo.isEmpty());
    const qint64 gavetaAntes = CaixaSomas::dinheiroEsperado(*db_, caixa_);
    const auto pagarTitulo = [&](const std::shared_ptr<Database>& banco_, OutboxPort& o) {
      PedidoBaixaTitulo p;
      p.tituloId = titulo;
      p.valorCentavos = 2000;
      p.formaPagamentoNome = QStringLiteral("PIX");
      p.localContaId = banco;
      p.dataBaixa = QDateTime::currentDateTimeUtc();
      ContaPagarRepository(banco_, o).baixarPagamento(p);
    };
    const auto pagarNaGaveta = [&](const std::shared_ptr<Database>& banco_, OutboxPort& o) {
      ReversaoFinanceiraService(banco_, &o)
          .executarReembolsoPendente(devolucao.id, caixa_, 2000, operador_.id, operador_.nome, std::nullopt);
    };
    std::mutex m;
    QStringList recusas;
    const auto tentar = [&](const std::function<void()>& f) {
      try {
        f();
      } catch (const AppException& e) {
        std::lock_guard lock(m);
        recusas << e.mensagem();
      }
    };
    if (caso.ordem == Ordem::juntos) {
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& banco_, int terminal) {
        OutboxDeTeste o;
        tentar([&] { terminal == 0 ? pagarTitulo(banco_, o) : pagarNaGaveta(banco_, o); });
      });
    } else {
      OutboxDeTeste o1, o2;
      if (caso.ordem == Ordem::titulo) {
        tentar([&] { pagarTitulo(db_, o1); });
        ASSERT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
        tentar([&] { pagarNaGaveta(outro, o2); });
      } else {
        tentar([&] { pagarNaGaveta(db_, o1); });
        ASSERT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
        tentar([&] { pagarTitulo(outro, o2); });
      }
    }
    const std::string porque = recusas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(recusas.size(), 1) << porque;
    const qint64 saidaGaveta = gavetaAntes - CaixaSomas::dinheiroEsperado(*db_, caixa_);
    const qint64 pagoNoTitulo = inteiro(
        "SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE titulo_id = ? AND status = "
        "'EFETIVADA' AND (caixa_id IS NULL OR caixa_id = '')",
        {titulo});
    EXPECT_EQ(saidaGaveta + pagoNoTitulo, 2000) << porque;
    if (caso.ordem == Ordem::titulo) EXPECT_EQ(pagoNoTitulo, 2000) << porque;
    if (caso.ordem == Ordem::gaveta) EXPECT_EQ(saidaGaveta, 2000) << porque;
    const DbRow dev = db_->rawQuery(
                             "SELECT status_reembolso, valor_pendente_centavos, valor_reembolsado_centavos FROM "
                             "devolucoes_venda WHERE id = ?",
                             {devolucao.id})
                          .value(0);
    EXPECT_EQ(dev.value("status_reembolso").toString().toStdString(), "CONCLUIDO") << porque;
    EXPECT_EQ(dev.value("valor_pendente_centavos").toLongLong(), 0) << porque;
    EXPECT_EQ(dev.value("valor_reembolsado_centavos").toLongLong(), 2000) << porque;
    const DbRow t = db_->rawQuery("SELECT status, saldo_centavos FROM contas_pagar WHERE id = ?", {titulo}).value(0);
    EXPECT_EQ(t.value("status").toString().toStdString(), "PAGO") << porque;
    EXPECT_EQ(t.value("saldo_centavos").toLongLong(), 0) << porque;
    // the returns list's drawer figure is the drawer's exit, none when the payable paid it
    qint64 listadoDaGaveta = -1;
    for (const DevolucaoVendaModel& l : vendas().listarTodasDevolucoes())
      if (l.id == devolucao.id) listadoDaGaveta = l.saidaDoCaixaCentavos;
    EXPECT_EQ(listadoDaGaveta, saidaGaveta) << porque;
  }

  // a payable paid before the two were kept together (the return still says owed): the drawer
  // judges the payable too
  const VendaModel v = vender(3, {{"Dinheiro", 3000}});
  DevolucaoVendaModel d;
  d.vendaId = v.id;
  d.usuarioId = operador_.id;
  d.motivo = QStringLiteral("Produto com defeito");
  d.itens = {linhaDevolvida(v, 2)};
  const DevolucaoVendaModel devolucao =
      ReversaoFinanceiraService(db_, &fila_).processarDevolucao(std::nullopt, caixa_, d, false);
  guarda_.semVigiar([&] {
    db_->rawUpdate(
        "UPDATE contas_pagar SET status = 'PAGO', saldo_centavos = 0, valor_pago_centavos = 2000 WHERE "
        "origem_tipo = 'REEMBOLSO_VENDA' AND origem_id = ?",
        {devolucao.id});
  });
  const qint64 gavetaAntes = CaixaSomas::dinheiroEsperado(*db_, caixa_);
  try {
    ReversaoFinanceiraService(db_, &fila_)
        .executarReembolsoPendente(devolucao.id, caixa_, 2000, operador_.id, operador_.nome, std::nullopt);
    ADD_FAILURE() << "a refund paid at the payables was paid again from the drawer";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O reembolso desta devolução já foi pago em Contas a Pagar")))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), gavetaAntes);
  outro->close();
}

// A card sale's return owed on a payable: while a cancellation of the sale runs, waits to be
// reconciled or stopped part-way, or while its card's refund is running or in doubt, the card's
// refund is what gives the money back, so neither door (the drawer, the payable paid from the
// bank) pays the return. The payable's payment and the cancellation released together give the
// money back once: the card's whole refund or the payable, never both.
TEST_P(DinheiroVendaEngineTest, AReturnsRefundIsNotPaidWhileTheSalesCardRefundRunsOrIsInDoubt) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const QString banco = pre_ + QStringLiteral("banco-estorno");
  guarda_.semVigiar([&] { contaBancaria(banco); });
  int n = 0;
  struct Preparada {
    VendaModel venda;
    QString devolucao, titulo, transacao;
  };
  // a R$ 30,00 sale on an approved card, two units returned and their R$ 20,00 owed
  const auto preparar = [&]() {
    Preparada p;
    p.transacao = pre_ + QStringLiteral("cartao-%1").arg(++n);
    PagamentoTransacaoModel t;
    t.id = p.transacao;
    t.idempotencyKey = t.id;
    t.empresaId = QStringLiteral("empresa-principal");
    t.provider = PaymentProviderType::STONE;
    t.providerTransactionId = t.id + QStringLiteral("-nsu");
    t.amountCents = 3000;
    t.paymentMethodTipo = QStringLiteral("CREDITO");
    t.status = PaymentTransactionStatus::APPROVED;
    PagamentoTransacaoRepository(db_, &fila_).save(t);
    VendaModel v = venda(3, {{"Cartão de Crédito", 3000}});
    v.pagamentos.first().tipoIntegracao = QStringLiteral("1");
    v.pagamentos.first().paymentTransactionId = t.id;
    p.venda = vendas().finalizarVenda(v, false);
    DevolucaoVendaModel d;
    d.vendaId = p.venda.id;
    d.usuarioId = operador_.id;
    d.usuarioNome = operador_.nome;
    d.motivo = QStringLiteral("Produto com defeito");
    d.itens = {linhaDevolvida(p.venda, 2)};
    p.devolucao = ReversaoFinanceiraService(db_, &fila_).processarDevolucao(std::nullopt, caixa_, d, false).id;
    p.titulo = db_->rawQuery("SELECT id FROM contas_pagar WHERE origem_tipo = 'REEMBOLSO_VENDA' AND origem_id = ?",
                             {p.devolucao})
                   .value(0)
                   .value("id")
                   .toString();
    EXPECT_FALSE(p.titulo.isEmpty());
    return p;
  };
  const auto pagarTitulo = [&](const std::shared_ptr<Database>& b, OutboxPort& o, const Preparada& p) {
    PedidoBaixaTitulo pedido;
    pedido.tituloId = p.titulo;
    pedido.valorCentavos = 2000;
    pedido.formaPagamentoNome = QStringLiteral("PIX");
    pedido.localContaId = banco;
    pedido.dataBaixa = QDateTime::currentDateTimeUtc();
    ContaPagarRepository(b, o).baixarPagamento(pedido);
  };
  const auto pagarNaGaveta = [&](const std::shared_ptr<Database>& b, OutboxPort& o, const Preparada& p) {
    ReversaoFinanceiraService(b, &o).executarReembolsoPendente(p.devolucao, caixa_, 2000, operador_.id, operador_.nome,
                                                               std::nullopt);
  };
  const auto pendente = [&](const Preparada& p) {
    return inteiro("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?", {p.devolucao});
  };
  const auto pagoNoTitulo = [&](const Preparada& p) {
    return inteiro(
        "SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE titulo_id = ? AND status = "
        "'EFETIVADA'",
        {p.titulo});
  };

  enum class Estado { cancelamento, cartao };
  const struct {
    const char* nome;
    Estado estado;
    const char* status;
  } casos[] = {{"cancelamento em andamento", Estado::cancelamento, "PROCESSING"},
               {"cancelamento a reconciliar", Estado::cancelamento, "RECONCILIATION_REQUIRED"},
               {"cancelamento parado no meio", Estado::cancelamento, "PARTIALLY_REVERSED"},
               {"estorno do cartão em andamento", Estado::cartao, "REFUNDING"},
               {"estorno do cartão incerto", Estado::cartao, "RECONCILIATION_REQUIRED"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Preparada p = preparar();
    guarda_.semVigiar([&] {
      if (caso.estado == Estado::cancelamento) {
        const CancelamentoVendaModel c({}, QStringLiteral("empresa-principal"), p.venda.id,
                                       StatusCancelamentoVenda::PROCESSING, QStringLiteral("X"), QStringLiteral("X"),
                                       operador_.nome, std::nullopt, QDateTime::currentDateTimeUtc());
        CancelamentoVendaRepository(db_, fila_).saveCancellation(c);
        db_->rawUpdate("UPDATE sale_cancellations SET status = ? WHERE id = ?", {caso.status, c.id});
      } else {
        db_->rawUpdate("UPDATE payment_transactions SET status = ? WHERE id = ?", {caso.status, p.transacao});
      }
    });
    const qint64 gaveta = CaixaSomas::dinheiroEsperado(*db_, caixa_);
    OutboxDeTeste o;
    for (const bool peloTitulo : {true, false}) {
      SCOPED_TRACE(peloTitulo ? "contas a pagar" : "caixa");
      try {
        peloTitulo ? pagarTitulo(db_, o, p) : pagarNaGaveta(db_, o, p);
        ADD_FAILURE() << "the return was paid while the card's refund gives it back";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("estornado por um cancelamento")))
            << e.mensagem().toStdString();
      }
    }
    EXPECT_EQ(pendente(p), 2000);
    EXPECT_EQ(pagoNoTitulo(p), 0);
    EXPECT_EQ(CaixaSomas::dinheiroEsperado(*db_, caixa_), gaveta);
  }

  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("juntos, rodada " + std::to_string(rodada));
    const Preparada p = preparar();
    CancellationOrchestrator::Dependencias d;
    d.database = outro;
    d.outbox = &fila_;
    d.pagamentos = &pagamentos_;
    d.fiscal = &fiscal_;
    d.nomeTerminal = [] { return QStringLiteral("Caixa 2"); };
    CancellationOrchestrator o(d);
    const CancellationPlan plano = o.montarPlanoCancelamento(p.venda.id);
    std::atomic<bool> cancelou{false}, pagou{false};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& b, int terminal) {
      OutboxDeTeste fila;
      try {
        if (terminal == 0) {
          pagarTitulo(b, fila, p);
          pagou = true;
        } else {
          cancelou = o.executarCancelamento(caixa_, plano, QStringLiteral("Desistência"),
                                            QStringLiteral("Cliente desistiu da compra"), operador_, std::nullopt, {})
                         .status == StatusCancelamentoVenda::COMPLETED;
        }
      } catch (const std::exception&) {
      }
    });
    const bool estornado =
        inteiro(
            "SELECT COUNT(*) FROM sale_cancellation_steps s JOIN sale_cancellations c ON c.id = "
            "s.cancellation_id WHERE c.sale_id = ? AND s.type = 'PAYMENT_REFUND' AND s.status = 'SUCCESS'",
            {p.venda.id}) > 0;
    // given back once: the card's whole R$ 30,00, or the payable's R$ 20,00
    EXPECT_NE(estornado, pagoNoTitulo(p) > 0) << "cancelou " << cancelou << ", pagou " << pagou;
    EXPECT_EQ(estornado, cancelou.load());
    EXPECT_EQ(pagoNoTitulo(p) > 0, pagou.load());
  }
  outro->close();
}

// A sale on account whose title is charged online (boleto, PIX or link): every road that cancels
// or lowers the title (its NFS-e cancelled, the sale cancelled, a total or partial return, a
// partial receipt, the title cancelled) is refused by the charge's name and leaves the sale, its
// stock and its title as they were, while the charge can be paid, the gateway refusing its
// cancellation too; once the gateway cancelled it the road goes through, and the customer paying
// the cancelled charge anyway is flagged with the charge and what it took.
TEST_P(DinheiroVendaEngineTest, ARoadThatCancelsOrLowersAChargedTitleWaitsForItsChargeToBeCancelled) {
  guarda_.semVigiar([&] {
    integrarAsaas();
    // eighteen sales of two units, most never given back
    db_->rawUpdate("UPDATE produtos SET estoque = 100 WHERE id = ?", {produto_});
    db_->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = 100 WHERE produto_id = ?", {produto_});
    contaBancaria(pre_ + "banco");
  });
  const auto gateway = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  CobrancaHubService hub(db_, &fila_);
  hub.registrarAdaptador(CobrancaProvedor::ASAAS, gateway);

  enum class Fim { cancelado, devolvidoParte, recebidoParte };
  struct Estrada {
    const char* nome;
    Fim fim;
    std::function<void(const VendaModel&, const QString& titulo)> andar;
  };
  const Estrada estradas[] = {
      {"NFS-e cancelada", Fim::cancelado,
       [&](const VendaModel&, const QString& titulo) {
         const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
             {.codigo = QStringLiteral("FISCAL_CANCEL"), .descricao = QStringLiteral("cancelar a NFS-e")}, db_);
         db_->transaction([&](DatabaseTransaction& tx) {
           ContaReceberRepository::cancelarDaOrigem(tx, fila_, QStringLiteral("NFSE"), "nfse-" + titulo,
                                                    QStringLiteral("NFS-e cancelada"),
                                                    DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
         });
       }},
      {"venda cancelada", Fim::cancelado,
       [&](const VendaModel& v, const QString&) {
         const CancelamentoVendaModel c = cancelar(v);
         if (c.status == StatusCancelamentoVenda::COMPLETED) return;
         QString erros = QStringLiteral("cancelamento não concluído:");
         for (const auto& etapa : c.steps) erros += QLatin1Char(' ') + etapa.errorMessage.value_or(QString());
         throw AppException(erros);
       }},
      {"devolução total", Fim::cancelado, [&](const VendaModel& v, const QString&) { devolver(v, 0); }},
      {"devolução parcial", Fim::devolvidoParte, [&](const VendaModel& v, const QString&) { devolver(v, 1); }},
      {"recebimento parcial", Fim::recebidoParte,
       [&](const VendaModel&, const QString& titulo) {
         PedidoBaixaTitulo p;
         p.tituloId = titulo;
         p.valorCentavos = 500;
         p.formaPagamentoNome = QStringLiteral("PIX");
         p.localContaId = pre_ + "banco";
         p.dataBaixa = QDateTime::currentDateTimeUtc();
         ContaReceberRepository(db_, fila_).baixarRecebimento(p);
       }},
      {"título cancelado", Fim::cancelado,
       [&](const VendaModel&, const QString& titulo) {
         if (!ContaReceberRepository(db_, fila_).cancelarConta(titulo, QStringLiteral("desistência")))
           throw AppException(QStringLiteral("não cancelado"));
       }},
  };
  const std::pair<CobrancaMetodo, const char*> metodos[] = {
      {CobrancaMetodo::BOLETO, "boleto"}, {CobrancaMetodo::PIX, "PIX"}, {CobrancaMetodo::LINK_PAGAMENTO, "link"}};

  const auto campo = [&](const char* tabela, const QString& id, const char* coluna) {
    return db_->rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(coluna, tabela), {id})
        .value(0)
        .value(coluna);
  };
  const auto estoque = [&] {
    return db_
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazem_, produto_})
        .value(0)
        .value("quantidade")
        .toDouble();
  };
  for (const Estrada& e : estradas)
    for (const auto& [metodo, nomeMetodo] : metodos) {
      SCOPED_TRACE(std::string(e.nome) + " / " + nomeMetodo);
      // two units on account, R$ 20,00 owed on one title, an NFS-e of the same service behind it
      const VendaModel v = vender(2, {{"Fiado", 2000}});
      const QString titulo =
          db_->rawQuery("SELECT id FROM contas_receber WHERE venda_id = ?", {v.id}).value(0).value("id").toString();
      ASSERT_FALSE(titulo.isEmpty());
      guarda_.semVigiar([&] {
        db_->rawUpdate("UPDATE contas_receber SET origem_tipo = 'NFSE', origem_id = ? WHERE id = ?",
                       {"nfse-" + titulo, titulo});
      });
      const ContaReceberModel conta =
          ContaReceberModel::fromMap(db_->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo}).value(0));
      const CobrancaTransacaoModel cobranca = metodo == CobrancaMetodo::PIX ? hub.gerarPix(conta, std::nullopt)
                                              : metodo == CobrancaMetodo::LINK_PAGAMENTO
                                                  ? hub.gerarLinkPagamento(conta, std::nullopt)
                                                  : hub.gerarBoleto(conta, std::nullopt);
      const QString nomeCobranca = cobranca.gatewayPaymentId.value_or(QStringLiteral("?"));
      const double estoqueAntes = estoque();
      const auto recusa = [&] {
        try {
          e.andar(v, titulo);
        } catch (const std::exception& ex) {
          return QString::fromUtf8(ex.what());
        }
        return QString();
      };
      const auto intacto = [&](const char* quando) {
        SCOPED_TRACE(quando);
        EXPECT_EQ(campo("contas_receber", titulo, "status").toString(), QStringLiteral("PENDENTE"));
        EXPECT_EQ(campo("contas_receber", titulo, "valor_centavos").toLongLong(), 2000);
        EXPECT_EQ(campo("contas_receber", titulo, "valor_recebido_centavos").toLongLong(), 0);
        EXPECT_EQ(campo("vendas", v.id, "status").toString(), QStringLiteral("FINALIZADA"));
        EXPECT_DOUBLE_EQ(estoque(), estoqueAntes);
        EXPECT_EQ(inteiro("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = ?", {v.id}), 0);
        EXPECT_EQ(inteiro("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?", {titulo}), 0);
        EXPECT_EQ(campo("cobranca_transacoes", cobranca.id, "status").toString(), QStringLiteral("PENDENTE"));
      };
      const QString primeira = recusa();
      EXPECT_TRUE(primeira.contains(nomeCobranca) && primeira.contains(CobrancaNomes::nome(metodo)))
          << primeira.toStdString();
      intacto("com a cobrança de pé");

      // the gateway will not cancel it: it stands, and so does the refusal
      gateway->aceitaCancelar = false;
      EXPECT_FALSE(hub.cancelarCobranca(cobranca));
      EXPECT_TRUE(recusa().contains(nomeCobranca));
      intacto("com o cancelamento recusado pelo gateway");

      // cancelled at the gateway: the road goes through
      gateway->aceitaCancelar = true;
      ASSERT_TRUE(hub.cancelarCobranca(cobranca));
      EXPECT_EQ(recusa(), QString());
      const QString status = campo("contas_receber", titulo, "status").toString();
      switch (e.fim) {
        case Fim::cancelado:
          EXPECT_EQ(status, QStringLiteral("CANCELADO"));
          break;
        case Fim::devolvidoParte:
          EXPECT_EQ(status, QStringLiteral("PENDENTE"));
          EXPECT_EQ(campo("contas_receber", titulo, "valor_centavos").toLongLong(), 1000);
          break;
        case Fim::recebidoParte:
          EXPECT_EQ(status, QStringLiteral("PARCIALMENTE_RECEBIDO"));
          break;
      }

      // the customer pays the cancelled charge anyway, whole: flagged, never the title's settlement
      gateway->statusConsulta = CobrancaStatus::PAGO;
      EXPECT_EQ(hub.consultarStatus(cobranca).status, CobrancaStatus::PAGO);
      const QString verdito = campo("cobranca_transacoes", cobranca.id, "mensagem_erro").toString();
      EXPECT_TRUE(verdito.contains(nomeCobranca) && verdito.contains(QStringLiteral("R$ 20,00")))
          << verdito.toStdString();
      EXPECT_EQ(campo("contas_receber", titulo, "status").toString(), status);
    }
}

// A sale on account whose title its own boleto, PIX or link paid and a settlement closed: its
// cancellation asks only that the settlement be reversed, never that the title be settled again;
// once reversed, the paid charge is money recorded and given back, and the sale is cancelled.
TEST_P(DinheiroVendaEngineTest, ASalesTitleSettledByItsPaidChargeAsksOnlyTheReversal) {
  guarda_.semVigiar([&] {
    integrarAsaas();
    contaBancaria(pre_ + "banco");
  });
  const auto gateway = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  CobrancaHubService hub(db_, &fila_);
  hub.registrarAdaptador(CobrancaProvedor::ASAAS, gateway);
  const std::pair<CobrancaMetodo, const char*> metodos[] = {
      {CobrancaMetodo::BOLETO, "boleto"}, {CobrancaMetodo::PIX, "PIX"}, {CobrancaMetodo::LINK_PAGAMENTO, "link"}};
  for (const auto& [metodo, nomeMetodo] : metodos) {
    SCOPED_TRACE(nomeMetodo);
    const VendaModel v = vender(2, {{"Fiado", 2000}});
    const QString titulo =
        db_->rawQuery("SELECT id FROM contas_receber WHERE venda_id = ?", {v.id}).value(0).value("id").toString();
    const ContaReceberModel conta =
        ContaReceberModel::fromMap(db_->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo}).value(0));
    const CobrancaTransacaoModel cobranca = metodo == CobrancaMetodo::PIX ? hub.gerarPix(conta, std::nullopt)
                                            : metodo == CobrancaMetodo::LINK_PAGAMENTO
                                                ? hub.gerarLinkPagamento(conta, std::nullopt)
                                                : hub.gerarBoleto(conta, std::nullopt);
    gateway->statusConsulta = CobrancaStatus::PAGO;
    ASSERT_EQ(hub.consultarStatus(cobranca).status, CobrancaStatus::PAGO);
    PedidoBaixaTitulo p;
    p.tituloId = titulo;
    p.valorCentavos = 2000;
    p.formaPagamentoNome = QStringLiteral("Boleto");
    p.localContaId = pre_ + "banco";
    p.dataBaixa = QDateTime::currentDateTimeUtc();
    ContaReceberRepository(db_, fila_).baixarRecebimento(p);
    ASSERT_EQ(db_->rawQuery("SELECT status FROM contas_receber WHERE id = ?", {titulo}).value(0).value("status"),
              QStringLiteral("RECEBIDO"));
    const CancellationPlan plano = orquestrador().montarPlanoCancelamento(v.id);
    const QString motivos = plano.blockingReasons().join(QStringLiteral(" | "));
    EXPECT_TRUE(plano.isBlocked());
    EXPECT_TRUE(motivos.contains(QStringLiteral("Reverter a baixa"))) << motivos.toStdString();
    EXPECT_FALSE(motivos.contains(QStringLiteral("dê a baixa"))) << motivos.toStdString();
    // reversed as asked: nothing asks for a settlement, and the sale is cancelled
    const QString baixa =
        db_->rawQuery("SELECT id FROM titulo_baixas WHERE titulo_id = ?", {titulo}).value(0).value("id").toString();
    ASSERT_TRUE(ContaReceberRepository(db_, fila_).estornarBaixa(titulo, baixa, QStringLiteral("Devolvido"), {}));
    const CancellationPlan depois = orquestrador().montarPlanoCancelamento(v.id);
    EXPECT_FALSE(depois.isBlocked()) << depois.blockingReasons().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(cancelar(v).status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(db_->rawQuery("SELECT status FROM contas_receber WHERE id = ?", {titulo}).value(0).value("status"),
              QStringLiteral("CANCELADO"));
  }
}

// An integrated payment is the approved charge of its amount that no other sale took; any
// other link refuses the sale and leaves nothing of it. One charge of a provider is stored once.
TEST_P(DinheiroVendaEngineTest, AnIntegratedPaymentNamesItsOwnApprovedChargeOrTheSaleIsRefused) {
  PagamentoTransacaoRepository transacoes(db_, &fila_);
  auto cobranca = [&](const char* nome, PaymentTransactionStatus status, qint64 valor) {
    PagamentoTransacaoModel t;
    t.id = pre_ + QString::fromLatin1(nome);
    t.idempotencyKey = t.id;
    t.empresaId = QStringLiteral("empresa-principal");
    t.provider = PaymentProviderType::STONE;
    t.providerTransactionId = t.id + QStringLiteral("-nsu");
    t.amountCents = valor;
    t.paymentMethodTipo = QStringLiteral("CREDITO");
    t.status = status;
    transacoes.save(t);
    return t.id;
  };
  const QString aprovada = cobranca("aprovada", PaymentTransactionStatus::APPROVED, 3000);
  const QString recusada = cobranca("recusada", PaymentTransactionStatus::DECLINED, 3000);
  const QString andamento = cobranca("andamento", PaymentTransactionStatus::PROCESSING, 3000);
  const QString pequena = cobranca("pequena", PaymentTransactionStatus::APPROVED, 1000);
  auto vendaPaga = [&](const QString& transacao) {
    VendaModel v;
    VendaItemModel i;
    i.produtoId = produto_;
    i.codigoProduto = produto_.right(12);
    i.descricaoProduto = QStringLiteral("Produto");
    i.quantidade = 3;
    i.precoUnitarioCentavos = kPreco;
    i.totalCentavos = 3000;
    v.itens = {i};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 3000;
    v.caixaId = caixa_;
    v.filialId = filial_;
    VendaPagamentoModel p;
    p.formaPagamentoId = forma("Cartão de Crédito");
    p.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
    p.valorCentavos = p.valorRecebidoCentavos = 3000;
    p.tipoIntegracao = QStringLiteral("1");
    p.paymentTransactionId = transacao;
    v.pagamentos = {p};
    v.formaPagamento = p.formaPagamentoNome;
    return vendas().finalizarVenda(v, false);
  };
  const auto vendasDoCaixa = [&] { return inteiro("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?", {caixa_}); };
  for (const QString& ruim : {recusada, andamento, pequena, pre_ + QStringLiteral("inexistente")}) {
    SCOPED_TRACE(ruim.toStdString());
    EXPECT_THROW(vendaPaga(ruim), AppException);
    EXPECT_EQ(vendasDoCaixa(), 0);
  }
  const VendaModel paga = vendaPaga(aprovada);
  EXPECT_EQ(db_->rawQuery("SELECT sale_id FROM payment_transactions WHERE id = ?", {aprovada})
                .value(0)
                .value("sale_id")
                .toString(),
            paga.id);
  // the same approval cannot pay a second sale
  EXPECT_THROW(vendaPaga(aprovada), AppException);
  EXPECT_EQ(vendasDoCaixa(), 1);
  EXPECT_DOUBLE_EQ(
      db_->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble(),
      kEstoqueInicial - 3);
  // the provider's charge stored a second time under another id is refused
  PagamentoTransacaoModel copia;
  copia.id = pre_ + QStringLiteral("copia");
  copia.idempotencyKey = copia.id;
  copia.empresaId = QStringLiteral("empresa-principal");
  copia.provider = PaymentProviderType::STONE;
  copia.providerTransactionId = aprovada + QStringLiteral("-nsu");
  copia.amountCents = 3000;
  copia.status = PaymentTransactionStatus::APPROVED;
  EXPECT_THROW(transacoes.save(copia), AppException);
}

INSTANTIATE_TEST_SUITE_P(Motores, DinheiroVendaEngineTest,
                         ::testing::Values(MotorDinheiro{"sqlite", DatabaseType::sqlite},
                                           MotorDinheiro{"postgresql", DatabaseType::postgresql},
                                           MotorDinheiro{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
