// Figures that every terminal of a company must end with, whatever order the changes reach
// them in: two terminals synchronising through the central server's stand-in (a process of its
// own), the first on the engine under test, the second a local file. A stock balance is the
// sum of its movements' effects (an exit negative, an entry positive, a count the difference
// from the balance it found); an account's balance is its opening figure plus its entries.
// The server's rows, as its change log leaves them, must add up to the same figures. A title's
// paid total, balance and status are the sums of its settlements in force. A terminal joining
// later holds the same after its first load.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/plano_conta_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorFiguras {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorFiguras& m, std::ostream* os) { *os << m.nome; }

// The act a screen opens for a user's step, held around the step's writer.
EscopoDeOperacao atoDe(const char* codigo) { return EscopoDeOperacao::concedido({QString::fromLatin1(codigo)}); }

// What a stored movement does to its balance.
double efeitoDoMovimento(const QVariantMap& m) {
  const QString tipo = m.value("tipo").toString().toUpper();
  const double q = m.value("quantidade").toDouble();
  if (tipo == "AJUSTE") {
    EXPECT_FALSE(m.value("saldo_anterior").isNull())
        << "contagem sem o saldo que encontrou: " << m.value("id").toString().toStdString();
    return q - m.value("saldo_anterior").toDouble();
  }
  if (tipo == "SAIDA" || tipo == "VENDA" || tipo == "PERDA") return -std::fabs(q);
  return q;
}

// What a cash-book entry does to its account.
qint64 efeitoDoLancamento(const QVariantMap& l) {
  const QString tipo = l.value("tipo").toString();
  const qint64 v = l.value("valor_centavos").toLongLong();
  if (tipo == "ENTRADA" || tipo == "TRANSFERENCIA_ENTRADA") return v;
  if (tipo == "SAIDA" || tipo == "TRANSFERENCIA_SAIDA") return -v;
  return 0;
}

class SyncFigurasEntreTerminaisEngineTest : public ::testing::TestWithParam<MotorFiguras> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-figuras");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    const QString pre = UuidUtil::v4().left(8);
    loja_ = pre + "-loja";
    armazem_ = pre + "-arm";
    produto_ = pre + "-prod";
    // the store, its warehouse and the product exist on both terminals under the same ids
    for (TerminalNaCentral* t : {&a_, &b_})
      semearLojaArmazemProduto(*t->db, loja_, armazem_, produto_, "Loja " + pre, "SC-COMUM " + pre);
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    fecharTerminaisNaCentral({&a_, &b_, &c_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // a push; a title the other terminal changed since this one last received is refused, and goes
  // again after the pull that brings the other's change, as the next cycle does
  void empurrar(TerminalNaCentral& t) {
    auto naoEnviadas = [&t] {
      return t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status != 'SYNCED'").value_or(-1);
    };
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
    for (int vez = 0; vez < 2 && naoEnviadas() > 0 &&
                      t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status = 'CONFLICT'").value_or(0) > 0;
         ++vez) {
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_));
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
    }
    ASSERT_EQ(naoEnviadas(), 0) << t.sync->logs().join('\n').toStdString();
  }
  void puxar(TerminalNaCentral& t) { ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_)); }
  // the cycles of the two terminals, a before b, until both hold everything
  void ciclos() {
    for (TerminalNaCentral* t : {&a_, &b_, &a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(empurrar(*t));
      ASSERT_NO_FATAL_FAILURE(puxar(*t));
    }
  }

  // the server's live rows of an entity, keyed by id
  QHash<QString, QVariantMap> doServidor(const char* entidade) {
    QHash<QString, QVariantMap> r;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), QString::fromLatin1(entidade))) {
      const QVariantMap m = v.toMap();
      if (m.value("__apagada").toBool()) continue;
      const QVariant apagado = m.value("deletado_em");
      if (!apagado.isNull() && !apagado.toString().isEmpty()) continue;
      r.insert(m.value("id").toString(), m);
    }
    return r;
  }

  void confereEstoque(TerminalNaCentral& t, const char* nome, double esperado) {
    SCOPED_TRACE(nome);
    const DbRows saldos = t.db->rawQuery(
        "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?", {armazem_, produto_});
    ASSERT_EQ(saldos.size(), 1) << t.sync->logs().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(saldos.first().value("quantidade").toDouble(), esperado);
    EXPECT_DOUBLE_EQ(
        t.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).first().value("estoque").toDouble(),
        esperado);
    double livro = 0;
    for (const DbRow& m : t.db->rawQuery("SELECT * FROM movimentacoes_estoque WHERE armazem_id = ? AND produto_id = ?",
                                         {armazem_, produto_}))
      livro += efeitoDoMovimento(m);
    EXPECT_DOUBLE_EQ(livro, esperado);
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_, c_;  // c joins late, by a first load
  GuardaDoTeste guardaA_, guardaB_;
  QString loja_, armazem_, produto_;
};

// a counts the product while b, not yet pulled, takes one out: the count travels as the
// difference from the balance a found, so b's exit survives on both and on the server
TEST_P(SyncFigurasEntreTerminaisEngineTest, ACountAndALaterExitOfAnotherTerminalAddUpTheSameEverywhere) {
  // each movement inside the act the stock screen opens for it: a count edits the balance
  const auto lancar = [&](TerminalNaCentral& t, TipoMovimentacaoEstoque tipo, double q, const QString& motivo) {
    const auto ato = atoDe(tipo == TipoMovimentacaoEstoque::AJUSTE ? "STOCK_BALANCE_EDIT" : "STOCK_MANUAL_ADJUST");
    return EstoqueRepository(t.db, *t.fila).registrarMovimentacaoManual(produto_, tipo, q, motivo, loja_);
  };
  ASSERT_TRUE(lancar(a_, TipoMovimentacaoEstoque::ENTRADA, 20, "Compra"));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  confereEstoque(b_, "b antes da contagem", 20);

  ASSERT_TRUE(lancar(a_, TipoMovimentacaoEstoque::AJUSTE, 500, "Contagem"));
  ASSERT_TRUE(lancar(b_, TipoMovimentacaoEstoque::SAIDA, 1, "Perda"));
  // b's exit reaches the server before a's count, then the other way round on a
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  confereEstoque(a_, "a", 499);
  confereEstoque(b_, "b", 499);
  double servidor = 0;
  for (const QVariantMap& m : doServidor("movimentacoes_estoque"))
    if (m.value("produto_id").toString() == produto_) servidor += efeitoDoMovimento(m);
  EXPECT_DOUBLE_EQ(servidor, 499);

  // a count of a release that sends no previous balance still sets it, as it always did
  const QString antigo = UuidUtil::v7();
  a_.db->transaction([&](DatabaseTransaction& tx) {
    a_.fila->adicionarOutbox(tx, "movimentacoes_estoque", antigo, "INSERT",
                             {{"id", antigo},
                              {"produto_id", produto_},
                              {"armazem_id", armazem_},
                              {"filial_id", loja_},
                              {"tipo", "AJUSTE"},
                              {"quantidade", 42.0},
                              {"motivo", "Contagem antiga"},
                              {"data_hora", "2026-12-03T08:00:00.000Z"}},
                             1);
  });
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  EXPECT_DOUBLE_EQ(
      b_.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).first().value("estoque").toDouble(), 42);
}

// a opens two accounts, enters 800,00 in one and moves 300,00 to the other; b, after pulling,
// pays 50,00 from the first: both terminals, and one joining later, hold every entry with its
// accounts and plan, and the same balances, equal to the opening figures plus the entries, as
// the server's rows are
TEST_P(SyncFigurasEntreTerminaisEngineTest, CashBookEntriesCarryTheirAccountsAndEveryTerminalHoldsTheSameBalances) {
  const QString pre = UuidUtil::v4().left(8);
  PlanoContaModel plano;
  plano.id = pre + "-plano";
  plano.nome = "Vendas balcão";
  plano.tipo = "RECEITA";
  plano.codigo = "1.9";
  plano.classificacao = "1.9";
  plano.criadoEm = QDateTime::currentDateTimeUtc();
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  PlanoContaRepository(a_.db, *a_.fila).insert(plano);
  LocalContaModel banco;
  banco.id = pre + "-banco";
  banco.nome = "Banco " + pre;
  banco.tipo = "CONTA_CORRENTE";
  banco.saldoInicialCentavos = 10000;
  banco.saldoAtualCentavos = 10000;
  banco.criadoEm = QDateTime::currentDateTimeUtc();
  LocalContaModel cofre = banco;
  cofre.id = pre + "-cofre";
  cofre.nome = "Cofre " + pre;
  cofre.tipo = "CAIXA_FISICO";
  cofre.saldoInicialCentavos = cofre.saldoAtualCentavos = 0;
  LocalContaRepository(a_.db, *a_.fila).insert(banco);
  LocalContaRepository(a_.db, *a_.fila).insert(cofre);
  preparo.reset();
  LivroCaixaModel entrada;
  entrada.dataMovimento = QDateTime::currentDateTime();
  entrada.tipo = "ENTRADA";
  entrada.descricao = "Aporte";
  entrada.valorCentavos = 80000;
  entrada.localContaId = banco.id;
  entrada.planoContaId = plano.id;
  {
    // the cash book's entries and transfers, in the act its screen opens
    const auto ato = atoDe("FINANCIAL_CREATE");
    LivroCaixaRepository(a_.db, *a_.fila).insert(entrada);
    LivroCaixaRepository(a_.db, *a_.fila)
        .realizarTransferencia({.dataMovimento = QDateTime::currentDateTime(),
                                .descricao = "Para o cofre",
                                .origemId = banco.id,
                                .destinoId = cofre.id,
                                .usuarioNome = "Ana",
                                .valorCentavos = 30000});
  }
  ASSERT_NO_FATAL_FAILURE(ciclos());
  LivroCaixaModel saida = entrada;
  saida.id.reset();
  saida.tipo = "SAIDA";
  saida.descricao = "Frete";
  saida.valorCentavos = 5000;
  {
    const auto ato = atoDe("FINANCIAL_CREATE");
    LivroCaixaRepository(b_.db, *b_.fila).insert(saida);
  }
  ASSERT_NO_FATAL_FAILURE(ciclos());

  const QHash<QString, qint64> esperado{{banco.id, 10000 + 80000 - 30000 - 5000}, {cofre.id, 30000}};
  QHash<QString, qint64> noServidor;
  for (const QVariantMap& c : doServidor("locais_conta"))
    if (esperado.contains(c.value("id").toString()))
      noServidor[c.value("id").toString()] += c.value("saldo_inicial_centavos").toLongLong();
  for (const QVariantMap& l : doServidor("livro_caixa"))
    noServidor[l.value("local_conta_id").toString()] += efeitoDoLancamento(l);
  for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) EXPECT_EQ(noServidor.value(it.key()), it.value());

  // a terminal joining now gets the same rows and balances from its first load
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  for (TerminalNaCentral* t : {&a_, &b_, &c_}) {
    SCOPED_TRACE(t == &a_ ? "a" : t == &b_ ? "b" : "c (carga inicial)");
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
      EXPECT_EQ(
          t->db->firstIntValue("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?", {it.key()}).value_or(-1),
          it.value())
          << it.key().toStdString();
    }
    // the four rows, each with its account, the transfer's legs with the other account
    const DbRows linhas = t->db->rawQuery(
        "SELECT tipo, local_conta_id, local_conta_destino_id, plano_conta_id FROM livro_caixa WHERE deletado_em IS "
        "NULL "
        "AND local_conta_id IN (?, ?) ORDER BY tipo",
        {banco.id, cofre.id});
    ASSERT_EQ(linhas.size(), 4);
    for (const DbRow& l : linhas) {
      const QString tipo = l.value("tipo").toString();
      if (tipo.startsWith("TRANSFERENCIA"))
        EXPECT_EQ(l.value("local_conta_destino_id").toString(), tipo == "TRANSFERENCIA_SAIDA" ? cofre.id : banco.id);
      else
        EXPECT_EQ(l.value("plano_conta_id").toString(), plano.id) << tipo.toStdString();
    }
  }
  // an account another terminal posted to is in use on this one too
  EXPECT_EQ(LocalContaRepository(b_.db, *b_.fila).verificarUso(cofre.id), 2);
}

// A terminal joins by a first load stopped twice (once at the products, once at the
// movements) while the others sell and a pushes the product with the stock it held then: the
// new terminal ends with the stock and the balance of each warehouse of the others, each equal
// to what its own ledger adds up to
TEST_P(SyncFigurasEntreTerminaisEngineTest, AFirstLoadStoppedTwiceWhileOthersSellEndsWithTheirStockPerWarehouse) {
  const QString deposito = armazem_ + "-dep";
  const auto criarDeposito = [&](DatabaseExecutor& db) {
    db.insert("armazens", {{"id", deposito},
                           {"empresa_id", "empresa-principal"},
                           {"filial_id", loja_},
                           {"codigo", "ARM002"},
                           {"nome", "Depósito"},
                           {"tipo", "DEPOSITO"},
                           {"is_padrao", 0},
                           {"ativo", 1},
                           {"criado_em", "2026-12-01T08:00:00.000Z"}});
  };
  // the second warehouse exists everywhere under one id, as the store's rows do
  {
    const auto preparo = preparoDoTeste();
    a_.db->transaction([&](DatabaseTransaction& tx) {
      criarDeposito(tx);
      a_.fila->adicionarOutbox(tx, "armazens", deposito, "INSERT",
                               tx.rawQuery("SELECT * FROM armazens WHERE id = ?", {deposito}).first(), 1);
    });
  }
  guardaB_.semVigiar([&] { criarDeposito(*b_.db); });
  // a sale's or a manual movement of the stock, in the act that moves it
  const auto mover = [&](TerminalNaCentral& t, TipoMovimentacaoEstoque tipo, double q, const QString& armazem) {
    const auto ato = atoDe("STOCK_MANUAL_ADJUST");
    t.db->transaction([&](DatabaseTransaction& tx) {
      MovimentacaoEstoqueModel m;
      m.produtoId = produto_;
      m.tipo = tipo;
      m.quantidade = q;
      m.motivo = "Movimento";
      m.filialId = loja_;
      m.armazemId = armazem;
      MovimentacaoEstoqueRepository::registrar(tx, *t.fila, m, "2026-12-05T10:00:00.000Z");
    });
  };
  // a writer of the product that queues its row with the stock this terminal holds now
  const auto enviarProduto = [&](TerminalNaCentral& t) {
    {
      const auto ato = atoDe("PRODUCT_MANAGE");
      t.db->transaction([&](DatabaseTransaction& tx) {
        const QVariantMap p = tx.rawQuery("SELECT * FROM produtos WHERE id = ?", {produto_}).first();
        t.fila->adicionarOutbox(tx, "produtos", produto_, "UPDATE", p, 1);
      });
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(t));
  };
  mover(a_, TipoMovimentacaoEstoque::ENTRADA, 100, armazem_);
  mover(a_, TipoMovimentacaoEstoque::SAIDA, -10, armazem_);
  mover(a_, TipoMovimentacaoEstoque::ENTRADA, 10, deposito);
  ASSERT_NO_FATAL_FAILURE(enviarProduto(a_));
  ASSERT_NO_FATAL_FAILURE(ciclos());

  c_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "c", servidor_->baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(c_, "c", breaker_));
  semearLojaArmazemProduto(*c_.db, loja_, armazem_, produto_, "Loja", "SC-COMUM");
  {
    const auto preparo = preparoDoTeste();
    criarDeposito(*c_.db);
  }
  auto& boot = SyncBootstrapService::instance();
  // each stop: when the load reaches `etapa`, the others sell and a sends the product it holds
  // (not yet holding b's sale), and the load's next page fails
  const auto parada = [&](const char* etapa, double saidaB, double saidaA) {
    bool feita = false;
    return [&, etapa, saidaB, saidaA, feita](const BootstrapProgress& p) mutable {
      if (feita || p.etapa != QLatin1String(etapa)) return;
      feita = true;
      mover(b_, TipoMovimentacaoEstoque::SAIDA, -saidaB, armazem_);
      empurrar(b_);
      mover(a_, TipoMovimentacaoEstoque::SAIDA, -saidaA, armazem_);
      enviarProduto(a_);
      servidor_->definirFalha("/api/sync/bootstrap/batch", {500, "{}", "application/json", 0, false, 1});
    };
  };
  EXPECT_FALSE(boot.executarBootstrapEmLotes(parada("produtos", 3, 2), c_.db));
  EXPECT_FALSE(boot.executarBootstrapEmLotes(parada("movimentacoes_estoque", 4, 1), c_.db));
  ASSERT_TRUE(boot.executarBootstrapEmLotes({}, c_.db))
      << c_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  ASSERT_NO_FATAL_FAILURE(puxar(c_));
  ASSERT_NO_FATAL_FAILURE(ciclos());

  const double principal = 100 - 10 - 3 - 2 - 4 - 1;
  for (TerminalNaCentral* t : {&a_, &b_, &c_}) {
    SCOPED_TRACE(t == &a_ ? "a" : t == &b_ ? "b" : "c (carga inicial retomada)");
    QHash<QString, double> livro;
    for (const DbRow& m : t->db->rawQuery("SELECT * FROM movimentacoes_estoque WHERE produto_id = ?", {produto_}))
      livro[m.value("armazem_id").toString()] += efeitoDoMovimento(m);
    for (const auto& [armazem, esperado] : {std::pair{armazem_, principal}, std::pair{deposito, 10.0}}) {
      const DbRows saldo = t->db->rawQuery(
          "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?", {armazem, produto_});
      ASSERT_EQ(saldo.size(), 1) << armazem.toStdString();
      EXPECT_DOUBLE_EQ(saldo.first().value("quantidade").toDouble(), esperado) << armazem.toStdString();
      EXPECT_DOUBLE_EQ(livro.value(armazem), esperado) << armazem.toStdString();
    }
    EXPECT_DOUBLE_EQ(
        t->db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).first().value("estoque").toDouble(),
        principal + 10);
  }
}

// A payable of 100,00 paid 70,00 on a and 70,00 on b before either synchronised: both payments
// happened, so both settlements stand on every terminal and the server; every terminal shows the
// title as paid by 40,00 too much and lists it, with both settlements, among the problems to resolve
TEST_P(SyncFigurasEntreTerminaisEngineTest, TwoPaymentsOnTwoTerminalsBeyondATitleKeepBothAndShowTheExcessEverywhere) {
  const QString pre = UuidUtil::v4().left(8);
  LocalContaModel banco;
  banco.id = pre + "-banco";
  banco.nome = "Banco " + pre;
  banco.tipo = "CONTA_CORRENTE";
  banco.criadoEm = QDateTime::currentDateTimeUtc();
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  LocalContaRepository(a_.db, *a_.fila).insert(banco);
  ContaPagarModel titulo;
  titulo.id = pre + "-pagar";
  titulo.descricao = "Frete " + pre;
  titulo.valorCentavos = 10000;
  titulo.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
  titulo.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
  ContaPagarRepository(a_.db, *a_.fila).insert(titulo);
  preparo.reset();
  ASSERT_NO_FATAL_FAILURE(ciclos());
  // each payment inside the act the payables screen opens for it
  const auto pagar = [&](TerminalNaCentral& t, const QString& tituloId, qint64 valor) {
    PedidoBaixaTitulo p;
    p.tituloId = tituloId;
    p.valorCentavos = valor;
    p.formaPagamentoNome = "PIX";
    p.localContaId = banco.id;
    const auto ato = atoDe("FINANCIAL_SETTLEMENT");
    ContaPagarRepository(t.db, *t.fila).baixarPagamento(p);
  };
  for (TerminalNaCentral* t : {&a_, &b_}) pagar(*t, titulo.id, 7000);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "b");
    const DbRows r = t->db->rawQuery("SELECT * FROM contas_pagar WHERE id = ?", {titulo.id});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value("valor_pago_centavos").toLongLong(), 14000);
    EXPECT_EQ(ContaPagarModel::fromMap(r.first()).pagoAMaiorCentavos(), 4000);
    EXPECT_EQ(t->db
                  ->firstIntValue("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA'",
                                  {titulo.id})
                  .value_or(-1),
              2);
    const QList<QVariantMap> aMaior = t->sync->obterTitulosPagosAMaior();
    const auto it = std::find_if(aMaior.cbegin(), aMaior.cend(),
                                 [&](const QVariantMap& m) { return m.value("id").toString() == titulo.id; });
    ASSERT_NE(it, aMaior.cend());
    EXPECT_EQ(it->value("lado").toString(), "pagar");
    EXPECT_EQ(it->value("pago_a_maior_centavos").toLongLong(), 4000);
    EXPECT_EQ(it->value("baixas").toList().size(), 2);
  }
  int noServidor = 0;
  for (const QVariantMap& b : doServidor("titulo_baixas"))
    if (b.value("titulo_id").toString() == titulo.id) ++noServidor;
  EXPECT_EQ(noServidor, 2);
  // a title paid exactly is no problem
  ContaPagarModel exato = titulo;
  exato.id = pre + "-exato";
  {
    const auto preparoExato = preparoDoTeste();
    ContaPagarRepository(a_.db, *a_.fila).insert(exato);
  }
  pagar(a_, exato.id, 10000);
  for (const QVariantMap& m : a_.sync->obterTitulosPagosAMaior()) EXPECT_NE(m.value("id").toString(), exato.id);
}

// A receivable of 100,00: a takes 60,00 in cash into its drawer, b (after pulling) the other
// 40,00. Every terminal and the server end with the title received in full, from the two
// settlements, with no collision. b then reverses a's cash settlement: never through a's drawer
// (refused until b has its own session open), and everywhere the title is back to 40,00.
TEST_P(SyncFigurasEntreTerminaisEngineTest, SettlementsOnTwoTerminalsAddUpAndAReversalElsewhereStaysInItsOwnDrawer) {
  const QString pre = UuidUtil::v4().left(8);
  LocalContaModel banco;
  banco.id = pre + "-banco";
  banco.nome = "Banco " + pre;
  banco.tipo = "CONTA_CORRENTE";
  banco.criadoEm = QDateTime::currentDateTimeUtc();
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  LocalContaRepository(a_.db, *a_.fila).insert(banco);
  ContaReceberModel titulo;
  titulo.id = pre + "-titulo";
  titulo.descricao = "Fiado";
  titulo.clienteNome = "Cliente";
  titulo.valorCentavos = 10000;
  titulo.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
  titulo.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
  ContaReceberRepository(a_.db, *a_.fila).insert(titulo);
  preparo.reset();
  // each step inside the act its screen opens for it
  const auto abrirCaixa = [&](TerminalNaCentral& t, const char* usuario) {
    const auto ato = atoDe("CASH_OPEN");
    return CaixaRepository(t.db, *t.fila)
        .abrirCaixa(0, std::nullopt, loja_, std::nullopt, QString::fromLatin1(usuario), t.sync->deviceId())
        .id;
  };
  const auto estornar = [&](const QString& baixaId, const TituloBaixaEscrita::LocalEstorno& onde) {
    const auto ato = atoDe("FINANCIAL_SETTLEMENT_REVERSE");
    return ContaReceberRepository(b_.db, *b_.fila).estornarBaixa(titulo.id, baixaId, "Engano", onde);
  };
  const QString caixaA = abrirCaixa(a_, "u-a");
  ASSERT_NO_FATAL_FAILURE(ciclos());

  const auto baixa = [&](TerminalNaCentral& t, qint64 valor, const QString& forma, std::optional<QString> caixa) {
    PedidoBaixaTitulo p;
    p.tituloId = titulo.id;
    p.valorCentavos = valor;
    p.formaPagamentoNome = forma;
    p.localContaId = banco.id;
    p.caixaId = caixa;
    const auto ato = atoDe("FINANCIAL_SETTLEMENT");
    ContaReceberRepository(t.db, *t.fila).baixarRecebimento(p);
  };
  baixa(a_, 6000, "Dinheiro", caixaA);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  baixa(b_, 4000, "PIX", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(ciclos());

  const auto confereTitulo = [&](qint64 recebido, const char* status, int baixas) {
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(t == &a_ ? "a" : "b");
      const DbRows r = t->db->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo.id});
      ASSERT_EQ(r.size(), 1);
      EXPECT_EQ(r.first().value("valor_recebido_centavos").toLongLong(), recebido)
          << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(r.first().value("status").toString().toStdString(), status);
      if (r.first().contains("saldo_centavos"))
        EXPECT_EQ(r.first().value("saldo_centavos").toLongLong(), 10000 - recebido);
      // the history and its reversal work from either terminal
      EXPECT_EQ(ContaReceberRepository(t->db, *t->fila).obterHistoricoBaixas(titulo.id).size(), baixas);
      EXPECT_EQ(
          t->db->firstIntValue("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?", {banco.id}).value_or(-1),
          recebido);
      // a second settlement is a new record, never an edit colliding with the first
      EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos").value_or(-1), 0);
    }
    const QVariantMap noServidor = doServidor("contas_receber").value(titulo.id);
    EXPECT_EQ(noServidor.value("valor_recebido_centavos").toLongLong(), recebido);
    EXPECT_EQ(noServidor.value("status").toString().toStdString(), status);
  };
  {
    SCOPED_TRACE("duas baixas");
    confereTitulo(10000, "RECEBIDO", 2);
  }

  const QString daA =
      a_.db->rawQuery("SELECT id FROM titulo_baixas WHERE titulo_id = ? AND valor_pago_centavos = 6000", {titulo.id})
          .value(0)
          .value("id")
          .toString();
  const TituloBaixaEscrita::LocalEstorno emB{b_.sync->deviceId(), QStringLiteral("u-b")};
  // a's drawer is open on b's file too, as pulled: it is still a's
  try {
    estornar(daA, emB);
    ADD_FAILURE() << "estorno em dinheiro pelo caixa de outro terminal";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("não há caixa aberto neste terminal")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(
      b_.db->firstIntValue("SELECT COUNT(*) FROM movimentacoes_caixa WHERE referencia_id = ?", {daA}).value_or(-1), 1);
  const QString caixaB = abrirCaixa(b_, "u-b");
  ASSERT_TRUE(estornar(daA, emB));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  {
    SCOPED_TRACE("estorno em b");
    confereTitulo(4000, "PARCIALMENTE_RECEBIDO", 2);
  }
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "b");
    const auto estornos = [&](const QString& caixa) {
      return t->db
          ->firstIntValue("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND tipo = 'ESTORNO'", {caixa})
          .value_or(-1);
    };
    EXPECT_EQ(estornos(caixaA), 0);
    EXPECT_EQ(estornos(caixaB), 1);
  }

  // both settle again before either pulls: the server's title, written by each without the
  // other's settlement, ends with both as well
  baixa(a_, 1000, "PIX", std::nullopt);
  baixa(b_, 2000, "PIX", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  {
    SCOPED_TRACE("baixas nos dois antes de receber");
    confereTitulo(7000, "PARCIALMENTE_RECEBIDO", 4);
  }

  // an edit of the title made where not every settlement had arrived yet (an older release, or a
  // terminal behind) comes with that terminal's figures: here they give way to the settlements
  QVariantMap editado = a_.db->rawQuery("SELECT * FROM contas_receber WHERE id = ?", {titulo.id}).value(0);
  editado.insert("descricao", "Fiado renegociado");
  editado.insert("valor_recebido_centavos", 4000);
  editado.insert("status", "PARCIALMENTE_RECEBIDO");
  editado.insert("version", editado.value("version").toInt() + 1);
  a_.sync->aplicarPagina(*a_.db,
                         {QVariantMap{{"entity", "contas_receber"},
                                      {"entity_id", titulo.id},
                                      {"operation", "UPDATE"},
                                      {"event_id", UuidUtil::v4()},
                                      {"server_sequence", 100000},
                                      {"payload", editado}}},
                         100000);
  const DbRows aposEdicao =
      a_.db->rawQuery("SELECT descricao, valor_recebido_centavos FROM contas_receber WHERE id = ?", {titulo.id});
  EXPECT_EQ(aposEdicao.value(0).value("descricao").toString().toStdString(), "Fiado renegociado");
  EXPECT_EQ(aposEdicao.value(0).value("valor_recebido_centavos").toLongLong(), 7000);
  // and the server, which now holds that edit's figures, gets this terminal's again
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  EXPECT_EQ(doServidor("contas_receber").value(titulo.id).value("valor_recebido_centavos").toLongLong(), 7000);

  // a terminal joining now holds the settlements, the reversal and the title's figures
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  const DbRows r =
      c_.db->rawQuery("SELECT valor_recebido_centavos, status FROM contas_receber WHERE id = ?", {titulo.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value("valor_recebido_centavos").toLongLong(), 7000);
  EXPECT_EQ(r.first().value("status").toString().toStdString(), "PARCIALMENTE_RECEBIDO");
  EXPECT_EQ(c_.db
                ->firstIntValue("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ? AND status = 'ESTORNADA'",
                                {titulo.id})
                .value_or(-1),
            1);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncFigurasEntreTerminaisEngineTest,
                         ::testing::Values(MotorFiguras{"sqlite", DatabaseType::sqlite},
                                           MotorFiguras{"postgresql", DatabaseType::postgresql},
                                           MotorFiguras{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
