// Stock written by two terminals at once on every engine, on databases the program itself built
// (a copy of the local file; server databases made by the program's server migrations): the last
// units leave once, the first balance of a warehouse is one row, a count leaves the counted
// figure, and no deadlock reaches the user. Quantities no shop handles are refused first.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/armazem_repository.h"
#include "repositories/caixa_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"

namespace {

struct MotorEstoque {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorEstoque& m, std::ostream* os) { *os << m.nome; }

// Each stock movement as it is written, inside its transaction with its balance row held: the
// order of the movements of one balance and the balance right after each of them. A movement
// whose transaction rolled back (tried again) is found in no ledger row and is left out.
class OutboxDoRazao : public OutboxPort {
 public:
  struct Passo {
    qint64 ordem;
    QString armazem, tipo, origemTipo;
    double quantidade, saldoDepois;
  };
  void adicionarOutbox(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QString&,
                       const QVariantMap& linha, int) override {
    GuardaOutbox::anotarEntrada(id);
    if (tabela != QLatin1String("movimentacoes_estoque") || linha.value("armazem_id").toString().isEmpty()) return;
    const double saldo = tx.rawQuery(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = "
                                                    "? AND produto_id = ?"),
                                     {linha.value("armazem_id"), linha.value("produto_id")})
                             .value(0)
                             .value("quantidade")
                             .toDouble();
    std::lock_guard lock(m_);
    passos_[id] = {++ordem_,
                   linha.value("armazem_id").toString(),
                   linha.value("tipo").toString(),
                   linha.value("origem_tipo").toString(),
                   linha.value("quantidade").toDouble(),
                   saldo};
  }
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString& id, const QVariantMap&) override {
    GuardaOutbox::anotarEntrada(id);
  }
  std::map<QString, Passo> passos() {
    std::lock_guard lock(m_);
    return passos_;
  }

 private:
  std::mutex m_;
  qint64 ordem_ = 0;
  std::map<QString, Passo> passos_;
};

class EstoqueConcorrenciaTest : public ::testing::TestWithParam<MotorEstoque> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    loja_ = pre_ + QStringLiteral("loja");
    // a, the store's default, sorts after b: a transfer a->b takes b's row first
    a_ = pre_ + QStringLiteral("arm-z");
    b_ = pre_ + QStringLiteral("arm-b");
    if (GetParam().tipo == DatabaseType::sqlite)
      db_->insert("filiais", {{"id", loja_},
                              {"empresa_id", "empresa-principal"},
                              {"nome", "Loja " + pre_},
                              {"criado_em", "2026-12-01T08:00:00.000Z"}});
    for (const QString& a : {a_, b_})
      db_->insert("armazens", {{"id", a},
                               {"empresa_id", "empresa-principal"},
                               {"filial_id", loja_},
                               {"codigo", a == a_ ? "ARM001" : "ARM002"},
                               {"nome", a},
                               {"tipo", "PRINCIPAL"},
                               {"is_padrao", a == a_ ? 1 : 0},
                               {"ativo", 1},
                               {"criado_em", "2026-12-01T08:00:00.000Z"}});
    AuditContext::setUsuario(std::nullopt, loja_, QStringLiteral("u-estoque"), QStringLiteral("Estoquista Edu"));
    // the acts the screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE"), QStringLiteral("CASH_SANGRIA"),
                              QStringLiteral("CASH_SUPRIMENTO"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"), QStringLiteral("PDV_FINALIZE_SALE"),
                              QStringLiteral("WAREHOUSE_TRANSFER")});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    atos_.reset();
    guarda_.verificar();
    AuditContext::clear();
    if (outro_) outro_->close();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  std::optional<AtoDosTerminais> atos_;

  // A product with `quantidade` in warehouse a and no balance row in b.
  QString produto(double quantidade, const QString& nome = QStringLiteral("p")) {
    const QString id = pre_ + nome + UuidUtil::v4().left(6);
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id},
                  {"preco_venda_centavos", 100},
                  {"estoque", quantidade},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    textosObrigatoriosDoProduto(p);
    guarda_.semVigiar([&] {
      db_->insert("produtos", p);
      db_->insert("armazem_estoque_saldos", {{"id", UuidUtil::v7()},
                                             {"empresa_id", "empresa-principal"},
                                             {"filial_id", loja_},
                                             {"armazem_id", a_},
                                             {"produto_id", id},
                                             {"quantidade", quantidade},
                                             {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    });
    return id;
  }
  std::shared_ptr<Database> outro() {
    if (!outro_) outro_ = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
    return outro_;
  }
  double real(const QString& sql, const QVariantList& args) {
    return db_->rawQuery(sql, args).value(0).first().toDouble();
  }
  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }
  double saldo(const QString& armazem, const QString& p) {
    return real(QStringLiteral("SELECT SUM(quantidade) FROM armazem_estoque_saldos WHERE armazem_id = ? AND "
                               "produto_id = ?"),
                {armazem, p});
  }
  // The product's total is the sum of its balances; each warehouse holds one balance row.
  void confereTotais(const QString& p) {
    EXPECT_NEAR(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p}),
                real(QStringLiteral("SELECT SUM(quantidade) FROM armazem_estoque_saldos WHERE produto_id = ?"), {p}),
                1e-9);
    for (const DbRow& r :
         db_->rawQuery(QStringLiteral("SELECT armazem_id, COUNT(*) AS n FROM armazem_estoque_saldos WHERE produto_id "
                                      "= ? GROUP BY armazem_id"),
                       {p}))
      EXPECT_EQ(r.value("n").toLongLong(), 1) << r.value("armazem_id").toString().toStdString();
  }
  bool transferir(const std::shared_ptr<Database>& d, OutboxPort& o, const QString& de, const QString& para,
                  const QString& p, double q) {
    TransferenciaArmazemItemModel i;
    i.produtoId = p;
    i.quantidade = q;
    try {
      // the transfer's act, as the warehouses' screen opens it
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("WAREHOUSE_TRANSFER")});
      ArmazemRepository(d, o).executarTransferencia(para, de, QStringLiteral("empresa-principal"), loja_, loja_, {i},
                                                    QString());
      return true;
    } catch (const AppException& e) {
      if (!e.mensagem().startsWith(QStringLiteral("Saldo insuficiente no armazém de origem."))) throw;
      return false;
    }
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_, outro_;
  QString pre_, loja_, a_, b_;
};

// Two terminals move the last units of a product from a to b at the same moment, one unit a
// transfer, ten rounds of a new product: the units leave a once, b gets one balance row, and the
// product's total stays the sum of its balances.
TEST_P(EstoqueConcorrenciaTest, TwoTerminalsTransferTheLastUnitsOnce) {
  constexpr int kUnidades = 6, kPorTerminal = 5;
  int dobradas = 0;
  for (int rodada = 0; rodada < 10; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString p = produto(kUnidades);
    std::atomic<int> feitas{0}, recusadas{0};
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int) {
      OutboxDeTeste o;
      for (int i = 0; i < kPorTerminal; ++i) (transferir(d, o, a_, b_, p, 1) ? feitas : recusadas)++;
    });
    EXPECT_EQ(feitas.load(), kUnidades);
    EXPECT_EQ(recusadas.load(), 2 * kPorTerminal - kUnidades);
    EXPECT_DOUBLE_EQ(saldo(a_, p), 0);
    EXPECT_DOUBLE_EQ(saldo(b_, p), kUnidades);
    if (feitas.load() != kUnidades || saldo(b_, p) != kUnidades) ++dobradas;
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND armazem_id "
                                    "= ?"),
                     {p, b_}),
              kUnidades);
    confereTotais(p);
  }
  EXPECT_EQ(dobradas, 0);
}

// Two terminals, each a mix of sales, manual entries and exits, transfers both ways and counts
// on one product: every movement is applied to the balance it was judged on, so replaying each
// warehouse's ledger in the order the rows were written gives the balance after every movement,
// a count leaves exactly its figure, a transfer never takes a warehouse below zero, and the
// product's total is the sum of its balances. No deadlock reaches the user.
TEST_P(EstoqueConcorrenciaTest, MixedStockOperationsFromTwoTerminalsKeepTheLedger) {
  const int kPorTerminal = GetParam().tipo == DatabaseType::sqlite ? 150 : 500;
  const QString p = produto(50);
  OutboxDoRazao razao;
  const QString caixa = CaixaRepository(db_, razao).abrirCaixa(0, std::nullopt, loja_, std::nullopt, "u-estoque").id;
  const quint64 semente = QRandomGenerator::global()->generate64();
  SCOPED_TRACE("semente " + std::to_string(semente));
  std::mutex m;
  QStringList erros;
  std::atomic<int> contagens{0}, vendas{0}, transferencias{0};
  emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int terminal) {
    QRandomGenerator rng(semente + static_cast<quint64>(terminal));
    EstoqueRepository estoque(d, razao);
    VendaRepository::Dependencias dep;
    dep.database = d;
    dep.outbox = &razao;
    const VendaRepository vendaRepo(dep);
    for (int n = 0; n < kPorTerminal; ++n) {
      const double q = 0.5 * (1 + rng.bounded(8));  // halves add up exactly
      try {
        switch (rng.bounded(6)) {
          case 0:
            estoque.registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::ENTRADA, q, QString(), loja_);
            break;
          case 1:
            estoque.registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::SAIDA, q, QString(), loja_);
            break;
          case 2:
            estoque.registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::AJUSTE, rng.bounded(40), QString(), loja_);
            ++contagens;
            break;
          case 3: {
            VendaItemModel i;
            i.produtoId = p;
            i.codigoProduto = p.right(12);
            i.descricaoProduto = QStringLiteral("Produto");
            i.quantidade = 1;
            i.precoUnitarioCentavos = i.totalCentavos = 100;
            VendaModel v;
            v.itens = {i};
            v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 100;
            v.caixaId = caixa;
            v.filialId = loja_;
            v.armazemId = a_;
            VendaPagamentoModel din;
            din.formaPagamentoNome = QStringLiteral("Dinheiro");
            din.valorCentavos = din.valorRecebidoCentavos = 100;
            v.pagamentos = {din};
            vendaRepo.finalizarVenda(v, true);
            ++vendas;
            break;
          }
          default: {
            const bool ida = rng.bounded(2) == 0;
            OutboxPort& o = razao;
            if (transferir(d, o, ida ? a_ : b_, ida ? b_ : a_, p, q)) ++transferencias;
          }
        }
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        erros << QString::fromUtf8(e.what());
      }
    }
  });
  EXPECT_TRUE(erros.isEmpty()) << erros.size() << ": " << erros.join(QStringLiteral(" | ")).left(1500).toStdString();
  EXPECT_GT(contagens.load(), 0);
  EXPECT_GT(vendas.load(), 0);
  EXPECT_GT(transferencias.load(), 0);

  // the ledger as written, per warehouse, in the order the balance rows were held
  const std::map<QString, OutboxDoRazao::Passo> passos = razao.passos();
  std::map<QString, std::vector<OutboxDoRazao::Passo>> porArmazem;
  qint64 linhas = 0;
  for (const DbRow& r :
       db_->rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque WHERE produto_id = ?"), {p})) {
    ++linhas;
    const auto it = passos.find(r.value("id").toString());
    ASSERT_NE(it, passos.end()) << "linha do razão sem registro: " << r.value("id").toString().toStdString();
    porArmazem[it->second.armazem].push_back(it->second);
  }
  EXPECT_GT(linhas, kPorTerminal);
  std::map<QString, double> esperado{{a_, 50}, {b_, 0}};
  int contagensConferidas = 0, divergentes = 0;
  for (auto& [armazem, lista] : porArmazem) {
    std::sort(lista.begin(), lista.end(), [](const auto& x, const auto& y) { return x.ordem < y.ordem; });
    double atual = esperado[armazem];
    for (const OutboxDoRazao::Passo& passo : lista) {
      const bool contagem = passo.tipo == QLatin1String("AJUSTE");
      atual = contagem ? passo.quantidade : atual + passo.quantidade;
      if (std::fabs(passo.saldoDepois - atual) > 1e-9) ++divergentes;
      if (contagem) ++contagensConferidas;
      if (passo.origemTipo == QLatin1String("TRANSFERENCIA") && passo.quantidade < 0)
        EXPECT_GE(passo.saldoDepois, -1e-9) << "transferência abaixo de zero em " << armazem.toStdString();
    }
    EXPECT_NEAR(saldo(armazem, p), atual, 1e-9) << armazem.toStdString();
  }
  EXPECT_EQ(divergentes, 0);
  EXPECT_EQ(contagensConferidas, contagens.load());
  confereTotais(p);
}

// A writer whose transaction has already read something when another terminal's entry commits,
// then holds the balance row: the balance it reads is the one the other terminal left (a transfer
// or a loss is judged on it), and a count moves the product's total by its difference from that
// balance. On a server whose transactions keep the view of their first read, the held row read
// back would be the older balance. The local file has one writer at a time: the other terminal
// cannot commit inside this transaction there.
TEST_P(EstoqueConcorrenciaTest, AHeldBalanceIsReadAsTheOtherTerminalLeftIt) {
  if (GetParam().tipo == DatabaseType::sqlite) GTEST_SKIP() << "um só gravador no arquivo local";
  const QString p = produto(50);
  OutboxDeTeste o;
  double lido = -1, depois = -1;
  db_->transaction([&](DatabaseTransaction& tx) {
    EXPECT_DOUBLE_EQ(tx.rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p})
                         .value(0)
                         .value("estoque")
                         .toDouble(),
                     50);
    EstoqueRepository(outro(), o).registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::ENTRADA, 5, QString(), loja_);
    MovimentacaoEstoqueRepository::travarSaldo(tx, a_, p, false);
    lido = MovimentacaoEstoqueRepository::saldo(tx, a_, p);
    MovimentacaoEstoqueModel contagem;
    contagem.produtoId = p;
    contagem.tipo = TipoMovimentacaoEstoque::AJUSTE;
    contagem.quantidade = 20;
    contagem.filialId = loja_;
    contagem.armazemId = a_;
    contagem.origemTipo = OrigemMovimentacao::kManual;
    depois = MovimentacaoEstoqueRepository::registrar(tx, o, contagem, QStringLiteral("2026-12-02T09:00:00.000Z"));
  });
  EXPECT_DOUBLE_EQ(lido, 55);
  EXPECT_DOUBLE_EQ(depois, 20);
  EXPECT_DOUBLE_EQ(saldo(a_, p), 20);
  confereTotais(p);
}

// A count saved while another terminal takes 2 units at the same moment: the balance stored with
// the count (and answered to the screen) is the one it replaced, read in its own transaction: 25
// when the other went first (the count stands), 27 when the count went first (the 2 leave it).
TEST_P(EstoqueConcorrenciaTest, ACountSavedWhileAnotherTerminalSellsIsAgainstTheBalanceAtSaving) {
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE(rodada);
    const QString p = produto(27);
    OutboxDeTeste o0, o1;
    std::optional<EstoqueRepository::ContagemGravada> gravada;
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int terminal) {
      if (terminal == 0)
        gravada = EstoqueRepository(d, o0).registrarContagem(p, 30, QStringLiteral("Inventário"), loja_);
      else
        EstoqueRepository(d, o1).registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::SAIDA, 2,
                                                             QStringLiteral("venda"), loja_);
    });
    ASSERT_TRUE(gravada.has_value());
    EXPECT_DOUBLE_EQ(gravada->contado, 30);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT saldo_anterior FROM movimentacoes_estoque WHERE id = ?"),
                          {gravada->movimentacaoId}),
                     gravada->saldoNoMomento);
    const double final = saldo(a_, p);
    if (gravada->saldoNoMomento == 25)
      EXPECT_DOUBLE_EQ(final, 30);
    else
      EXPECT_TRUE(gravada->saldoNoMomento == 27 && final == 28) << gravada->saldoNoMomento << " " << final;
    confereTotais(p);
  }
}

// Quantities no shop handles are refused below the screens with nothing written: a movement
// above 0 and up to 99.999 with at most 3 decimals, a count within 99.999 either way.
TEST_P(EstoqueConcorrenciaTest, HostileQuantitiesAreRefusedWithNothingWritten) {
  const QString p = produto(1000000);
  OutboxDeTeste o;
  EstoqueRepository estoque(db_, o);
  using T = TipoMovimentacaoEstoque;
  const double inf = std::numeric_limits<double>::infinity();
  const QString limite = QStringLiteral(". O limite por operação é 99.999.");
  const QString decimais = QStringLiteral(". Use no máximo 3 casas decimais.");
  const struct {
    const char* nome;
    T tipo;  // AJUSTE: a count; VENDA: a transfer a->b
    double quantidade;
    QString mensagem;  // empty: accepted
  } casos[] = {
      {"entrada_1e300", T::ENTRADA, 1e300, QStringLiteral("Quantidade inválida: 1E+300") + limite},
      {"saida_1e300", T::SAIDA, 1e300, QStringLiteral("Quantidade inválida: 1E+300") + limite},
      {"entrada_acima", T::ENTRADA, 100000, QStringLiteral("Quantidade inválida: 100.000") + limite},
      {"entrada_4_decimais", T::ENTRADA, 1.0005, QStringLiteral("Quantidade inválida: 1,0005") + decimais},
      {"entrada_zero", T::ENTRADA, 0, QStringLiteral("Informe uma quantidade maior que zero.")},
      {"saida_negativa", T::SAIDA, -1, QStringLiteral("Informe uma quantidade maior que zero.")},
      {"saida_infinita", T::SAIDA, inf, QStringLiteral("Informe uma quantidade maior que zero.")},
      {"contagem_1e15", T::AJUSTE, 1e15, QStringLiteral("Quantidade inválida: 1E+15") + limite},
      {"contagem_negativa_acima", T::AJUSTE, -100000, QStringLiteral("Quantidade inválida: -100.000") + limite},
      {"contagem_4_decimais", T::AJUSTE, 2.0001, QStringLiteral("Quantidade inválida: 2,0001") + decimais},
      {"transferencia_1e300", T::VENDA, 1e300, QStringLiteral("Quantidade inválida: 1E+300") + limite},
      {"transferencia_4_decimais", T::VENDA, 0.0001, QStringLiteral("Quantidade inválida: 0,0001") + decimais},
      {"transferencia_zero", T::VENDA, 0,
       QStringLiteral("A quantidade informada para o produto deve ser maior que zero.")},
      {"entrada_no_limite", T::ENTRADA, 99999, QString()},
      {"saida_3_decimais", T::SAIDA, 12.345, QString()},
      {"transferencia_3_decimais", T::VENDA, 0.125, QString()},
      {"contagem_no_limite", T::AJUSTE, 99999, QString()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const qint64 linhas =
        contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ?"), {p});
    const double antes = saldo(a_, p);
    const double total = real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p});
    try {
      if (c.tipo == T::VENDA) {
        TransferenciaArmazemItemModel i;
        i.produtoId = p;
        i.quantidade = c.quantidade;
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("WAREHOUSE_TRANSFER")});
        ArmazemRepository(db_, o).executarTransferencia(b_, a_, QStringLiteral("empresa-principal"), loja_, loja_, {i},
                                                        QString());
      } else {
        estoque.registrarMovimentacaoManual(p, c.tipo, c.quantidade, QString(), loja_);
      }
      EXPECT_TRUE(c.mensagem.isEmpty()) << "aceita";
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), c.mensagem);
    }
    if (!c.mensagem.isEmpty()) {
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ?"), {p}), linhas);
      EXPECT_DOUBLE_EQ(saldo(a_, p), antes);
      EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p}), total);
    }
  }
  confereTotais(p);
}

// A 10.000-character text through each back-office writer: refused in Portuguese, naming the
// field and the limit, with nothing written, never with the engine's own message; on the local
// file too, so that what one terminal keeps is what the servers and the other terminals keep.
TEST_P(EstoqueConcorrenciaTest, LongTextsAreRefusedInPortugueseOnEveryEngine) {
  const QString longo(10000, QLatin1Char('x'));
  OutboxDeTeste o;
  const QString p = produto(10);
  ContaPagarModel conta;
  conta.id = pre_ + QStringLiteral("cp-longa");
  conta.descricao = longo;
  conta.valorCentavos = 100;
  conta.dataEmissao = conta.dataVencimento = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
  LocalContaModel local;
  local.id = pre_ + QStringLiteral("lc-longa");
  local.nome = longo;
  const FornecedorModel fornecedor(longo, pre_ + QStringLiteral("forn-longo"));
  const struct {
    const char* nome;
    std::function<void()> gravar;
    QString contagem, rotulo;
    QVariant chave;
  } casos[] = {
      {"motivo_do_estoque",
       [&] {
         EstoqueRepository(db_, o).registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::ENTRADA, 1, longo, loja_);
       },
       QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND LENGTH(motivo) = 10000"),
       QStringLiteral("O motivo"), p},
      {"descricao_do_titulo", [&] { ContaPagarRepository(db_, o).insert(conta); },
       QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE id = ? AND LENGTH(descricao) = 10000"),
       QStringLiteral("A descrição"), conta.id},
      {"nome_da_conta", [&] { LocalContaRepository(db_, o).insert(local); },
       QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE id = ? AND LENGTH(nome) = 10000"),
       QStringLiteral("O nome"), local.id},
      {"razao_social_do_fornecedor", [&] { FornecedorRepository(db_, o).insert(fornecedor); },
       QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE id = ? AND LENGTH(razao_social) = 10000"),
       QStringLiteral("A razão social"), fornecedor.id},
  };
  int recusados = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      c.gravar();
      EXPECT_EQ(contar(c.contagem, {c.chave}), 1) << "gravado, mas não por inteiro";
    } catch (const AppException& e) {
      ++recusados;
      EXPECT_TRUE(e.mensagem().startsWith(c.rotulo + QStringLiteral(" tem 10000 caracteres; o máximo aceito pelo banco "
                                                                    "de dados é ")))
          << e.what();
      EXPECT_EQ(contar(c.contagem.section(QStringLiteral(" AND LENGTH"), 0, 0), {c.chave}), 0);
    }
  }
  EXPECT_EQ(recusados, 4);
}

// A manual movement reversed on two terminals at once is reversed once: one reversal row, the
// stock back where it was, the other terminal told it was already reversed.
TEST_P(EstoqueConcorrenciaTest, AManualMovementReversedTwiceAtOnceIsReversedOnce) {
  const QString p = produto(0);
  OutboxDeTeste fila;
  for (int rodada = 0; rodada < 6; ++rodada) {
    ASSERT_TRUE(EstoqueRepository(db_, fila).registrarMovimentacaoManual(p, TipoMovimentacaoEstoque::ENTRADA, 5,
                                                                         QStringLiteral("acerto"), loja_));
    const QString mov = db_->rawQuery(QStringLiteral("SELECT id FROM movimentacoes_estoque m WHERE produto_id = ? AND "
                                                     "COALESCE(origem_tipo, '') <> ? AND NOT EXISTS (SELECT 1 FROM "
                                                     "movimentacoes_estoque e WHERE e.origem_id = m.id)"),
                                      {p, OrigemMovimentacao::kEstorno})
                            .value(0)
                            .value("id")
                            .toString();
    ASSERT_FALSE(mov.isEmpty());
    std::atomic<int> recusas{0};
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int) {
      OutboxDeTeste o;
      try {
        EstoqueRepository(d, o).estornarMovimentacaoManual(mov);
      } catch (const AppException&) {
        ++recusas;
      }
    });
    EXPECT_EQ(recusas.load(), 1) << "rodada " << rodada;
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?"), {mov}), 1);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {p}), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, EstoqueConcorrenciaTest,
                         ::testing::Values(MotorEstoque{"sqlite", DatabaseType::sqlite},
                                           MotorEstoque{"postgresql", DatabaseType::postgresql},
                                           MotorEstoque{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
