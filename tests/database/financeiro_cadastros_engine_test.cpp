// The chart of accounts, the money accounts and the cash book on every engine: the official
// chart once, writes that queue their rows, a chart balance counted once per settlement, the
// cash book's balance moves and its fill from history, and the finance holder over them.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "providers/livro_caixa_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/plano_conta_repository.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorCadastros {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorCadastros& m, std::ostream* os) { *os << m.nome; }

const QDateTime kDia = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);

class FinanceiroCadastrosEngineTest : public ::testing::TestWithParam<MotorCadastros> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-fin"), QStringLiteral("Fátima Financeiro"));
    // the acts the financial screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("FINANCIAL_EDIT_MANUAL"),
                              QStringLiteral("FINANCIAL_MANUAL_CANCEL"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE")});
    guarda_.armar(db_);
  }
  void TearDown() override {
    atos_.reset();
    guarda_.verificar();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  std::optional<AtoDosTerminais> atos_;

  QString novaConta(qint64 saldo) {
    LocalContaModel l;
    l.id = pre_ + UuidUtil::v4().left(8);
    l.nome = QStringLiteral("Banco ") + l.id;
    l.tipo = QStringLiteral("CONTA_CORRENTE");
    l.saldoInicialCentavos = saldo;
    l.saldoAtualCentavos = saldo;
    contas().insert(l);
    return l.id;
  }
  QString novoPlano(const QString& codigo, const QString& tipo = QStringLiteral("RECEITA")) {
    PlanoContaModel p;
    p.id = pre_ + UuidUtil::v4().left(8);
    p.codigo = pre_ + codigo;
    p.nome = QStringLiteral("Plano ") + codigo;
    p.tipo = tipo;
    planos().insert(p);
    return p.id;
  }
  LivroCaixaModel lancamento(const QString& tipo, qint64 valor, const std::optional<QString>& conta,
                             const std::optional<QString>& plano = std::nullopt) {
    LivroCaixaModel l;
    l.dataMovimento = kDia;
    l.tipo = tipo;
    l.descricao = QStringLiteral("Lançamento ") + pre_;
    l.valorCentavos = valor;
    l.localContaId = conta;
    l.planoContaId = plano;
    return l;
  }
  PlanoContaRepository planos() { return PlanoContaRepository(db_, fila_); }
  LocalContaRepository contas() { return LocalContaRepository(db_, fila_); }
  LivroCaixaRepository livro() { return LivroCaixaRepository(db_, fila_); }
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  qint64 saldo(const QString& conta) {
    return numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {conta});
  }
  QStringList fila(const QString& id) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entityId == id) out << e.entity + QLatin1Char(':') + e.operation;
    return out;
  }
  int filaDe(const QString& tabela, const QString& operacao) const {
    int n = 0;
    for (const auto& e : fila_.entradas) n += e.entity == tabela && e.operation == operacao;
    return n;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString pre_;
  GuardaDoTeste guarda_;
};

// Once on a chart without the official codes, queued; never again; a deleted official entry
// comes back under its seeded id, the same on every terminal of the company.
TEST_P(FinanceiroCadastrosEngineTest, OfficialChartInsertsItsEntriesOnce) {
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ? WHERE deletado_em IS NULL AND codigo IN "
                                  "('1', '1.1.1.2', '5.5.2', '4')"),
                   {agora});
  });
  const qint64 antes = numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE deletado_em IS NULL"));
  // the program's own operation, as the chart's screen runs it
  std::optional<EscopoDeOperacao> oficial(EscopoDeOperacao::sistema(QStringLiteral("plano de contas oficial")));
  const int primeira = planos().sincronizarPlanoContasOficial();
  EXPECT_GE(primeira, 4);
  EXPECT_EQ(filaDe(QStringLiteral("plano_contas"), QStringLiteral("INSERT")), primeira);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE deletado_em IS NULL")), antes + primeira);
  // every official code is there exactly once
  QStringList marcas;
  for (int i = 0; i < PlanoContaRepository::kEntradasOficiais; ++i) marcas << QStringLiteral("?");
  QVariantList codigos;
  for (const QString& c : PlanoContaRepository::codigosOficiais()) codigos << c;
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE deletado_em IS NULL AND codigo IN (%1)")
                       .arg(marcas.join(QLatin1Char(','))),
                   codigos),
            PlanoContaRepository::kEntradasOficiais);
  const DbRows caixa =
      db_->rawQuery(QStringLiteral("SELECT * FROM plano_contas WHERE codigo = '1.1.1.1' AND "
                                   "deletado_em IS NULL"));
  ASSERT_EQ(caixa.size(), 1);
  const PlanoContaModel c = PlanoContaModel::fromMap(caixa.first());
  EXPECT_EQ(c.nome, QStringLiteral("Caixa Geral / PDV"));
  EXPECT_EQ(c.tipoConta, QStringLiteral("ANALITICA"));
  EXPECT_EQ(c.naturezaSaldo, QStringLiteral("DEVEDOR"));
  EXPECT_EQ(c.descricao, QStringLiteral("Dinheiro em caixa para movimentação diária no ponto de venda."));

  EXPECT_EQ(planos().sincronizarPlanoContasOficial(), 0);
  const QString antigo = numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE codigo = '1.1.1.2'")) > 0
                             ? db_->rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE codigo = '1.1.1.2' AND "
                                                            "deletado_em IS NULL"))
                                   .first()
                                   .value(QStringLiteral("id"))
                                   .toString()
                             : QString();
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ? WHERE id = ?"), {agora, antigo});
  });
  EXPECT_EQ(planos().sincronizarPlanoContasOficial(), 1);
  const DbRows volta =
      db_->rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE codigo = '1.1.1.2' AND "
                                   "deletado_em IS NULL"));
  ASSERT_EQ(volta.size(), 1);
  // the seeded id, the same on every terminal: a deleted entry comes back as its own row
  const QString semeado = DatabaseSeeder::idSemeado(QStringLiteral("plano_contas"), QStringLiteral("1.1.1.2"));
  EXPECT_EQ(volta.first().value(QStringLiteral("id")).toString(), semeado);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ?, ativo = 0 WHERE id = ?"), {agora, semeado});
  });
  EXPECT_EQ(planos().sincronizarPlanoContasOficial(), 1);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE codigo = '1.1.1.2' AND deletado_em IS "
                                  "NULL AND ativo = 1 AND id = ?"),
                   {semeado}),
            1);
  EXPECT_EQ(fila(semeado).last(), QStringLiteral("plano_contas:UPDATE"));
}

// A settled receivable counts once in its entry's balance (its cash-book entry), and the
// balance of a group takes its descendants but not a sibling that only shares digits.
TEST_P(FinanceiroCadastrosEngineTest, ChartBalanceCountsEachSettlementOnce) {
  const QString conta = novaConta(0);
  const QString grupo = novoPlano(QStringLiteral("8.1"));
  const QString filho = novoPlano(QStringLiteral("8.1.1"));
  const QString neto = novoPlano(QStringLiteral("8.1.1.1"));
  const QString vizinho = novoPlano(QStringLiteral("8.10"));

  ContaReceberModel r;
  r.id = pre_ + QStringLiteral("receber");
  r.descricao = QStringLiteral("Serviço");
  r.valorCentavos = 10000;
  r.planoContaId = filho;
  r.dataEmissao = kDia.addDays(-5);
  r.dataVencimento = kDia;
  ContaReceberRepository(db_, fila_).insert(r);
  PedidoBaixaTitulo p;
  p.tituloId = r.id;
  p.valorCentavos = 4000;
  p.formaPagamentoNome = QStringLiteral("PIX");
  p.localContaId = conta;
  p.dataBaixa = kDia;
  ContaReceberRepository(db_, fila_).baixarRecebimento(p);
  EXPECT_EQ(planos().obterSaldoCentavos(filho), 4000);

  livro().insert(lancamento(QStringLiteral("SAIDA"), 1000, conta, neto));
  livro().insert(lancamento(QStringLiteral("ENTRADA"), 700, conta, vizinho));
  livro().insert(lancamento(QStringLiteral("TRANSFERENCIA_ENTRADA"), 900, conta, neto));
  EXPECT_EQ(planos().obterSaldoCentavos(neto), -1000);
  EXPECT_EQ(planos().obterSaldoCentavos(grupo, pre_ + QStringLiteral("8.1")), 3000);
  EXPECT_EQ(planos().obterSaldoCentavos(vizinho), 700);
  // a cancelled title adds nothing of its own either
  guarda_.semVigiar([&] {
    db_->rawUpdate(
        QStringLiteral("UPDATE contas_receber SET status = 'CANCELADO' WHERE id = ? AND status <> 'CANCELADO'"),
        {r.id});
  });
  EXPECT_EQ(planos().obterSaldoCentavos(filho), 4000);
}

// Inserts, updates and deletions of chart entries, money accounts and cash-book entries each
// queue their row; an update of a deleted row changes nothing and queues nothing.
TEST_P(FinanceiroCadastrosEngineTest, WritesQueueTheirRows) {
  const QString plano = novoPlano(QStringLiteral("9.1"));
  EXPECT_EQ(fila(plano), QStringList{QStringLiteral("plano_contas:INSERT")});
  PlanoContaModel p = *planos().getById(plano);
  p.nome = QStringLiteral("Renomeado");
  EXPECT_EQ(planos().update(p), 1);
  EXPECT_EQ(planos().getById(plano)->nome, QStringLiteral("Renomeado"));
  EXPECT_EQ(fila(plano).last(), QStringLiteral("plano_contas:UPDATE"));

  const QString conta = novaConta(5000);
  EXPECT_EQ(fila(conta), QStringList{QStringLiteral("locais_conta:INSERT")});
  LocalContaModel l;
  for (const LocalContaModel& c : contas().getAll())
    if (c.id == conta) l = c;
  ASSERT_EQ(l.id, conta);
  EXPECT_EQ(l.saldoAtualCentavos, 5000);
  l.nome = QStringLiteral("Cofre ") + pre_;
  EXPECT_EQ(contas().update(l), 1);
  db_->rawUpdate(QStringLiteral("UPDATE locais_conta SET saldo_atual_centavos = 0 WHERE id = ?"), {conta});
  EXPECT_EQ(contas().remove(conta), 1);
  // a form of the account opened before its deletion writes nothing over it
  EXPECT_THROW(contas().update(l), AppException);
  EXPECT_EQ(fila(conta), (QStringList{QStringLiteral("locais_conta:INSERT"), QStringLiteral("locais_conta:UPDATE"),
                                      QStringLiteral("locais_conta:DELETE")}));
  for (const LocalContaModel& c : contas().getAll()) EXPECT_NE(c.id, conta);

  const QString outra = novaConta(0);
  const QString id = livro().insert(lancamento(QStringLiteral("ENTRADA"), 500, outra));
  EXPECT_EQ(fila(id), QStringList{QStringLiteral("livro_caixa:INSERT")});
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("valor_centavos")).toLongLong(), 500);
  LivroCaixaModel e = lancamento(QStringLiteral("ENTRADA"), 800, outra);
  e.id = id;
  EXPECT_EQ(livro().update(e), 1);
  EXPECT_EQ(fila(id).last(), QStringLiteral("livro_caixa:UPDATE"));
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("valor_centavos")).toLongLong(), 800);
}

// An entry moves its account; its edit undoes the old effect and applies the new one on
// whichever account it now names; a deleted entry is left alone.
TEST_P(FinanceiroCadastrosEngineTest, CashBookEntriesMoveTheirAccounts) {
  const QString a = novaConta(10000);
  const QString b = novaConta(0);
  const QString id = livro().insert(lancamento(QStringLiteral("ENTRADA"), 500, a));
  EXPECT_EQ(saldo(a), 10500);
  livro().insert(lancamento(QStringLiteral("SAIDA"), 300, a));
  // an entry of nothing is refused (CashBookWritersRefuseHostileValues) and moves nothing
  EXPECT_THROW(livro().insert(lancamento(QStringLiteral("ENTRADA"), 0, a)), AppException);
  livro().insert(lancamento(QStringLiteral("ENTRADA"), 999, std::nullopt));
  EXPECT_EQ(saldo(a), 10200);

  LivroCaixaModel e = lancamento(QStringLiteral("ENTRADA"), 700, b);
  e.id = id;
  EXPECT_EQ(livro().update(e), 1);
  EXPECT_EQ(saldo(a), 9700);
  EXPECT_EQ(saldo(b), 700);
  // the form opened again: over the version the last edit left
  e.version = static_cast<int>(
      db_->firstIntValue(QStringLiteral("SELECT version FROM livro_caixa WHERE id = ?"), {id}).value_or(0));
  e.tipo = QStringLiteral("SAIDA");
  livro().update(e);
  EXPECT_EQ(saldo(b), -700);

  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE livro_caixa SET deletado_em = ? WHERE id = ?"),
                   {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), id});
  });
  e.valorCentavos = 5;
  EXPECT_THROW(livro().update(e), AppException);
  EXPECT_EQ(saldo(b), -700);

  LivroCaixaRepository::Filtro f;
  f.localContaId = a;
  EXPECT_EQ(livro().getAll(f).size(), 1);  // the edited entry went to the other account
  f.tipo = QStringLiteral("SAIDA");
  ASSERT_EQ(livro().getAll(f).size(), 1);
  EXPECT_EQ(livro().getAll(f).first().localContaNome, QStringLiteral("Banco ") + a);
  EXPECT_EQ(livro().getSaldoAnteriorCentavos(kDia.date().addDays(2), a), -300);
  EXPECT_EQ(livro().getSaldoAnteriorCentavos(kDia.date().addDays(2), b), 0);  // its one entry was deleted
  EXPECT_EQ(livro().getSaldoAnteriorCentavos(kDia.date(), a), 0);
}

// A chart entry in use is refused with its count and left alone; an unused one is deleted
// with its DELETE row; activation and deactivation queue their row; every change of one
// entry happens in one transaction with its outbox row (a failing queue writes nothing).
TEST_P(FinanceiroCadastrosEngineTest, ChartEntryStatusAndDeletionQueueTheirRows) {
  const QString usado = novoPlano(QStringLiteral("7.1"), QStringLiteral("DESPESA"));
  const QString livre = novoPlano(QStringLiteral("7.2"), QStringLiteral("DESPESA"));
  const QString conta = novaConta(0);
  ContaPagarModel cp;
  cp.id = pre_ + QStringLiteral("pagar");
  cp.descricao = QStringLiteral("Aluguel");
  cp.valorCentavos = 5000;
  cp.planoContaId = usado;
  cp.dataEmissao = kDia;
  cp.dataVencimento = kDia;
  ContaPagarRepository(db_, fila_).insert(cp);
  ContaReceberModel cr;
  cr.descricao = QStringLiteral("Serviço");
  cr.valorCentavos = 100;
  cr.planoContaId = usado;
  cr.dataEmissao = kDia;
  cr.dataVencimento = kDia;
  for (int i = 0; i < 2; ++i) {
    cr.id = pre_ + QStringLiteral("receber%1").arg(i);
    ContaReceberRepository(db_, fila_).insert(cr);
  }
  const QString apagado = livro().insert(lancamento(QStringLiteral("SAIDA"), 10, conta, usado));
  livro().insert(lancamento(QStringLiteral("SAIDA"), 10, conta, usado));
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE livro_caixa SET deletado_em = ? WHERE id = ?"),
                   {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), apagado});
  });
  EXPECT_EQ(planos().verificarUso(usado), 4);
  try {
    planos().remove(usado);
    ADD_FAILURE() << "an entry in use was deleted";
  } catch (const PlanoContaEmUsoException& e) {
    EXPECT_EQ(e.usos(), 4);
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("possui 4 registro(s)"))) << e.mensagem().toStdString();
    EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("utilize a opção \"Inativar\".")));
  }
  ASSERT_TRUE(planos().getById(usado));
  EXPECT_TRUE(fila(usado).filter(QStringLiteral("DELETE")).isEmpty());

  planos().inativar(livre);
  EXPECT_FALSE(planos().getById(livre)->ativo);
  planos().ativar(livre);
  EXPECT_TRUE(planos().getById(livre)->ativo);
  EXPECT_EQ(fila(livre), (QStringList{QStringLiteral("plano_contas:INSERT"), QStringLiteral("plano_contas:UPDATE"),
                                      QStringLiteral("plano_contas:UPDATE")}));
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("ativo")).toInt(), 1);

  EXPECT_EQ(planos().remove(livre), 1);
  EXPECT_FALSE(planos().getById(livre));
  EXPECT_EQ(fila(livre).last(), QStringLiteral("plano_contas:DELETE"));
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("sync_id")).toString(), livre);
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("ativo")).toInt(), 0);
  EXPECT_EQ(planos().remove(livre), 0);  // already gone: nothing queued again
  EXPECT_EQ(fila(livre).filter(QStringLiteral("DELETE")).size(), 1);
  planos().ativar(livre);  // a deleted entry stays deleted
  EXPECT_EQ(numero(QStringLiteral("SELECT ativo FROM plano_contas WHERE id = ?"), {livre}), 0);

  // the queue fails: the status change does not happen either
  const QString outro = novoPlano(QStringLiteral("7.3"), QStringLiteral("DESPESA"));
  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada&) { throw std::runtime_error("fila"); };
  EXPECT_THROW(planos().inativar(outro), std::exception);
  EXPECT_THROW(planos().remove(outro), std::exception);
  fila_.aoEnfileirar = nullptr;
  EXPECT_EQ(numero(QStringLiteral("SELECT ativo FROM plano_contas WHERE id = ? AND deletado_em IS NULL"), {outro}), 1);
}

// A transfer writes both rows and both balance moves with their outbox rows at once; a
// failing queue leaves both accounts and the book as they were. The origin may go negative.
TEST_P(FinanceiroCadastrosEngineTest, TransferMovesBothAccountsInOneTransaction) {
  const QString a = novaConta(2000);
  const QString b = novaConta(0);
  LivroCaixaRepository::Transferencia t;
  t.dataMovimento = kDia;
  t.origemId = a;
  t.destinoId = b;
  t.usuarioNome = QStringLiteral("Fátima");
  t.valorCentavos = 5000;
  const auto [saida, entrada] = livro().realizarTransferencia(t);
  EXPECT_EQ(saldo(a), -3000);
  EXPECT_EQ(saldo(b), 5000);
  EXPECT_EQ(fila(saida), QStringList{QStringLiteral("livro_caixa:INSERT")});
  EXPECT_EQ(fila(entrada), QStringList{QStringLiteral("livro_caixa:INSERT")});
  const DbRows rs =
      db_->rawQuery(QStringLiteral("SELECT * FROM livro_caixa WHERE id IN (?, ?) ORDER BY tipo"), {saida, entrada});
  ASSERT_EQ(rs.size(), 2);
  EXPECT_EQ(rs[0].value(QStringLiteral("tipo")).toString(), QStringLiteral("TRANSFERENCIA_ENTRADA"));
  EXPECT_EQ(rs[0].value(QStringLiteral("local_conta_id")).toString(), b);
  EXPECT_EQ(rs[0].value(QStringLiteral("local_conta_destino_id")).toString(), a);
  EXPECT_EQ(rs[1].value(QStringLiteral("local_conta_id")).toString(), a);
  for (const DbRow& r : rs) {
    EXPECT_EQ(r.value(QStringLiteral("descricao")).toString(), QStringLiteral("Transferência entre Contas"));
    EXPECT_EQ(r.value(QStringLiteral("origem")).toString(), QStringLiteral("TRANSFERENCIA"));
  }

  for (const auto& [origem, destino, valor, erro] : QList<std::tuple<QString, QString, qint64, QString>>{
           {a, a, 100, QStringLiteral("Conta de origem e destino não podem ser a mesma.")},
           {a, b, 0, QStringLiteral("O valor da transferência deve ser maior que zero.")}}) {
    t.origemId = origem;
    t.destinoId = destino;
    t.valorCentavos = valor;
    try {
      livro().realizarTransferencia(t);
      ADD_FAILURE() << "accepted " << erro.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), erro);
    }
  }
  t.origemId = a;
  t.destinoId = b;
  t.valorCentavos = 700;
  int filas = 0;
  fila_.aoEnfileirar = [&](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    if (++filas == 2) throw std::runtime_error("fila");
  };
  EXPECT_THROW(livro().realizarTransferencia(t), std::exception);
  fila_.aoEnfileirar = nullptr;
  EXPECT_EQ(saldo(a), -3000);
  EXPECT_EQ(saldo(b), 5000);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE local_conta_id IN (?, ?)"), {a, b}), 2);
}

// Two opposite transfers between the same two accounts at the same moment, five rounds: each
// terminal has written its first row and moved its origin before either goes on (or, once the
// accounts are held in one order, the second waits for the first). Both transfers go through,
// no engine text reaches the user, and the balances are the sum of the two.
TEST_P(FinanceiroCadastrosEngineTest, OppositeTransfersAtOnceBothGoThrough) {
  const QString a = novaConta(100000);
  const QString b = novaConta(100000);
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  constexpr int kRodadas = 5;
  QStringList recusas;
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    std::mutex m;
    std::condition_variable cv;
    int noPrimeiroLado = 0;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      bool esperou = false;
      // the first row of each transfer waits (a while at most) for the other's
      OutboxDeTeste o([&](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
        if (esperou) return;
        esperou = true;
        std::unique_lock lock(m);
        ++noPrimeiroLado;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return noPrimeiroLado >= 2; });
      });
      LivroCaixaRepository::Transferencia t;
      t.dataMovimento = kDia;
      t.origemId = terminal == 0 ? a : b;
      t.destinoId = terminal == 0 ? b : a;
      t.usuarioNome = QStringLiteral("Terminal %1").arg(terminal);
      t.valorCentavos = terminal == 0 ? 1000 : 300;
      try {
        LivroCaixaRepository(d, o).realizarTransferencia(t);
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        recusas << QString::fromUtf8(e.what());
      }
    });
  }
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(saldo(a), 100000 - kRodadas * 700);
  EXPECT_EQ(saldo(b), 100000 + kRodadas * 700);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE local_conta_id IN (?, ?)"), {a, b}),
            4 * kRodadas);
  outro->close();
}

// Amounts no shop handles and texts longer than their column, through every writer of the cash
// book: each refused in Portuguese naming the field, with no row written and no account moved.
TEST_P(FinanceiroCadastrosEngineTest, CashBookWritersRefuseHostileValues) {
  const QString a = novaConta(5000);
  const QString b = novaConta(0);
  const QString longo = QString(256, QLatin1Char('x'));
  const struct {
    const char* nome;
    qint64 valor;
    QString descricao;
    QString mensagem;
  } casos[] = {
      {"negativo", -100, QStringLiteral("d"), QStringLiteral("O valor do lançamento deve ser maior que zero.")},
      {"zero", 0, QStringLiteral("d"), QStringLiteral("O valor do lançamento deve ser maior que zero.")},
      {"dez_milhoes", 1000000000, QStringLiteral("d"),
       QStringLiteral("O valor do lançamento passa do limite de R$ 9.999.999,99.")},
      {"int64_max", std::numeric_limits<qint64>::max(), QStringLiteral("d"),
       QStringLiteral("O valor do lançamento passa do limite de R$ 9.999.999,99.")},
      {"descricao_longa", 100, longo,
       QStringLiteral("A descrição tem 256 caracteres; o máximo aceito pelo banco de dados é 255.")},
  };
  const qint64 linhas = numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa"));
  const LivroCaixaModel valido = lancamento(QStringLiteral("ENTRADA"), 100, a);
  const QString existente = livro().insert(valido);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    LivroCaixaModel l = lancamento(QStringLiteral("ENTRADA"), c.valor, a);
    l.descricao = c.descricao;
    const auto recusado = [&](const std::function<void()>& escrita, QString esperado) {
      try {
        escrita();
        ADD_FAILURE() << "aceito";
      } catch (const AppException& e) {
        EXPECT_EQ(e.mensagem(), esperado);
      }
    };
    recusado([&] { livro().insert(l); }, c.mensagem);
    l.id = existente;
    recusado([&] { livro().update(l); }, c.mensagem);
    LivroCaixaRepository::Transferencia t;
    t.dataMovimento = kDia;
    t.origemId = a;
    t.destinoId = b;
    t.descricao = c.descricao;
    t.valorCentavos = c.valor;
    QString daTransferencia = c.mensagem;
    daTransferencia.replace(QStringLiteral("O valor do lançamento"), QStringLiteral("O valor da transferência"));
    recusado([&] { livro().realizarTransferencia(t); }, daTransferencia);
  }
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa")), linhas + 1);
  EXPECT_EQ(saldo(a), 5100);
  EXPECT_EQ(saldo(b), 0);
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_centavos FROM livro_caixa WHERE id = ?"), {existente}), 100);
  // 255 characters of 4 bytes each in UTF-8 (two UTF-16 units) are 255 characters
  LivroCaixaModel emoji = lancamento(QStringLiteral("ENTRADA"), 100, a);
  emoji.descricao.clear();
  for (int i = 0; i < 255; ++i) emoji.descricao += QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString id = livro().insert(emoji);
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT descricao FROM livro_caixa WHERE id = ?"), {id})
                .value(0)
                .value(QStringLiteral("descricao"))
                .toString(),
            emoji.descricao);
}

// Deleting a manual entry gives its amount back to its account and queues the deletion; an
// entry posted by a document or reconciled is refused with nothing written.
TEST_P(FinanceiroCadastrosEngineTest, ManualEntryDeletionRestoresTheBalance) {
  const QString conta = novaConta(100000);
  const QString entrada = livro().insert(lancamento(QStringLiteral("ENTRADA"), 15000, conta));
  const QString saida = livro().insert(lancamento(QStringLiteral("SAIDA"), 2000, conta));
  EXPECT_EQ(saldo(conta), 113000);
  EXPECT_EQ(livro().remove(entrada), 1);
  EXPECT_EQ(saldo(conta), 98000);
  EXPECT_EQ(fila(entrada).last(), QStringLiteral("livro_caixa:DELETE"));
  // by the user who acted, as logged in
  ASSERT_TRUE(AuditContext::current().usuarioId());
  EXPECT_EQ(fila_.entradas.last().row.value(QStringLiteral("deletado_por")).toString(),
            AuditContext::current().usuarioNome());
  EXPECT_EQ(livro().remove(saida), 1);
  EXPECT_EQ(saldo(conta), 100000);
  EXPECT_EQ(livro().remove(saida), 0);
  EXPECT_EQ(saldo(conta), 100000);

  LivroCaixaModel posto = lancamento(QStringLiteral("SAIDA"), 500, conta);
  posto.origem = QStringLiteral("CONTA_PAGAR");
  const QString pago = livro().insert(posto);
  const QString conciliado = livro().insert(lancamento(QStringLiteral("SAIDA"), 300, conta));
  guarda_.semVigiar(
      [&] { db_->rawUpdate(QStringLiteral("UPDATE livro_caixa SET conciliado = 1 WHERE id = ?"), {conciliado}); });
  const qint64 antes = saldo(conta);
  for (const auto& [id, trecho] : QList<QPair<QString, QString>>{{pago, QStringLiteral("(Conta a Pagar)")},
                                                                 {conciliado, QStringLiteral("conciliado")}}) {
    try {
      livro().remove(id);
      ADD_FAILURE() << "deleted " << id.toStdString();
    } catch (const OperationPolicyViolationException& e) {
      EXPECT_TRUE(e.mensagem().contains(trecho)) << e.mensagem().toStdString();
    }
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE id = ? AND deletado_em IS NULL"), {id}), 1);
  }
  EXPECT_EQ(saldo(conta), antes);
  EXPECT_TRUE(fila(pago).filter(QStringLiteral("DELETE")).isEmpty());
}

// A money account keeps its balance out of an edit, and is deleted only without balance and
// without rows naming it (then with its DELETE row).
TEST_P(FinanceiroCadastrosEngineTest, MoneyAccountEditAndDeletionGuardTheBalance) {
  const QString conta = novaConta(5000);
  LocalContaModel l;
  for (const LocalContaModel& c : contas().getAll())
    if (c.id == conta) l = c;
  ASSERT_EQ(l.id, conta);
  livro().insert(lancamento(QStringLiteral("ENTRADA"), 700, conta));
  l.saldoAtualCentavos = 1;  // the form read the balance before the posting
  l.nome = QStringLiteral("Renomeada ") + pre_;
  EXPECT_EQ(contas().update(l), 1);
  EXPECT_EQ(saldo(conta), 5700);
  EXPECT_THROW(contas().remove(conta), AppException);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE id = ? AND deletado_em IS NULL"), {conta}),
            1);
  const QString vazia = novaConta(0);
  const QString usada = novaConta(0);
  livro().insert(lancamento(QStringLiteral("ENTRADA"), 1, usada));
  EXPECT_EQ(contas().verificarUso(usada), 1);
  EXPECT_THROW(contas().remove(usada), AppException);
  EXPECT_EQ(contas().remove(vazia), 1);
  EXPECT_EQ(fila(vazia).last(), QStringLiteral("locais_conta:DELETE"));
}

// A money account deleted on another terminal takes no money: a settlement into it, a manual entry
// on it, an entry moved onto it and a transfer either way are refused naming it, and nothing of
// them is written (no entry, no settlement, no balance moved, nothing queued).
TEST_P(FinanceiroCadastrosEngineTest, ADeletedAccountTakesNoNewMoney) {
  const QString viva = novaConta(10000);
  const QString excluida = novaConta(0);
  const QString nome = QStringLiteral("Banco ") + excluida;
  const QString lancado = livro().insert(lancamento(QStringLiteral("ENTRADA"), 300, viva));
  ContaReceberModel c;
  c.id = pre_ + UuidUtil::v4().left(8);
  c.descricao = QStringLiteral("Serviço");
  c.clienteNome = QStringLiteral("Cliente");
  c.valorCentavos = 2520;
  c.dataEmissao = kDia.addDays(-5);
  c.dataVencimento = kDia;
  ContaReceberRepository(db_, fila_).insert(c);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE locais_conta SET deletado_em = ? WHERE id = ?"),
                   {QStringLiteral("2026-12-10T10:00:00.000Z"), excluida});
  });
  const auto transferir = [&](const QString& de, const QString& para) {
    LivroCaixaRepository::Transferencia t;
    t.dataMovimento = kDia;
    t.descricao = QStringLiteral("Transferência");
    t.origemId = de;
    t.destinoId = para;
    t.usuarioNome = QStringLiteral("Fátima Financeiro");
    t.valorCentavos = 100;
    livro().realizarTransferencia(t);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> escritas = {
      {"recebimento por PIX",
       [&] {
         PedidoBaixaTitulo p;
         p.tituloId = c.id;
         p.valorCentavos = 2520;
         p.formaPagamentoNome = QStringLiteral("PIX");
         p.localContaId = excluida;
         p.dataBaixa = kDia;
         ContaReceberRepository(db_, fila_).baixarRecebimento(p);
       }},
      {"lançamento manual", [&] { livro().insert(lancamento(QStringLiteral("SAIDA"), 200, excluida)); }},
      {"lançamento levado para ela",
       [&] {
         LivroCaixaModel e = lancamento(QStringLiteral("ENTRADA"), 300, excluida);
         e.id = lancado;
         livro().update(e);
       }},
      {"transferência dela", [&] { transferir(excluida, viva); }},
      {"transferência para ela", [&] { transferir(viva, excluida); }},
  };
  const auto retrato = [&] {
    return QList<qint64>{
        numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE deletado_em IS NULL")),
        numero(QStringLiteral("SELECT COUNT(*) FROM titulo_baixas")),
        numero(QStringLiteral("SELECT COALESCE(valor_recebido_centavos, 0) FROM contas_receber "
                              "WHERE id = ?"),
               {c.id}),
        numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE id = ? AND local_conta_id = ?"), {lancado, viva}),
        saldo(viva),
        saldo(excluida),
        numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE local_conta_id = ?"), {excluida})};
  };
  for (const auto& [oQue, escrever] : escritas) {
    SCOPED_TRACE(oQue);
    const QList<qint64> antes = retrato();
    try {
      escrever();
      ADD_FAILURE() << "aceito numa conta excluída";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(nome)) << e.mensagem().toStdString();
    }
    EXPECT_EQ(retrato(), antes);
  }
  // the live account still takes them
  EXPECT_NO_THROW(transferir(viva, novaConta(0)));
}

// A customer deleted on another terminal takes no new debt: the sale on account's credit check and
// a receivable written for them are refused naming the customer, and no receivable is written.
TEST_P(FinanceiroCadastrosEngineTest, ADeletedCustomerTakesNoNewDebt) {
  const QString cliente = pre_ + QStringLiteral("cli");
  guarda_.semVigiar([&] {
    db_->insert("clientes", {{"id", cliente},
                             {"nome", "Joana " + pre_},
                             {"limite_credito_centavos", 100000},
                             {"criado_em", "2026-12-01T08:00:00.000Z"},
                             {"deletado_em", "2026-12-10T10:00:00.000Z"}});
  });
  const auto recusa = [&](const std::function<void()>& escrita) {
    try {
      escrita();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QString();
  };
  // the sale on account asks for the customer's credit inside its transaction
  EXPECT_TRUE(recusa([&] {
                const EscopoDeOperacao venda = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
                db_->transaction([&](DatabaseTransaction& tx) { ClienteRepository::limiteCobreEm(tx, cliente, 3000); });
              }).contains(QStringLiteral("Joana ") + pre_));
  ContaReceberModel c;
  c.id = pre_ + UuidUtil::v4().left(8);
  c.descricao = QStringLiteral("Fiado");
  c.clienteId = cliente;
  c.clienteNome = QStringLiteral("Joana ") + pre_;
  c.valorCentavos = 3000;
  c.dataEmissao = kDia.addDays(-5);
  c.dataVencimento = kDia;
  EXPECT_TRUE(recusa([&] { ContaReceberRepository(db_, fila_).insert(c); }).contains(QStringLiteral("Joana ") + pre_));
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE cliente_id = ?"), {cliente}), 0);
  EXPECT_EQ(fila(c.id), QStringList{});
}

// The chart reads in one order on every engine, an entry stored without classification (as the
// first seed wrote them) at its code, and a title's default is an entry that takes postings:
// the server once gave new payables the group "PASSIVO" where the file gave "2.01".
TEST_P(FinanceiroCadastrosEngineTest, TheChartReadsInOneOrderAndATitleDefaultsToAnEntryThatTakesPostings) {
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QString grupo = novoPlano(QStringLiteral("2"), QStringLiteral("DESPESA"));
  novoPlano(QStringLiteral("2.1"), QStringLiteral("DESPESA"));
  guarda_.semVigiar([&] {
    db_->rawUpdate(
        QStringLiteral("UPDATE plano_contas SET permite_lancamento = 0, tipo_conta = 'SINTETICA' WHERE id = ?"),
        {grupo});
    // this test's codes carry its prefix: their classification too, so the order below is theirs
    db_->rawUpdate(QStringLiteral("UPDATE plano_contas SET classificacao = codigo WHERE codigo LIKE ?"),
                   {pre_ + QLatin1Char('%')});
    // the first seed's shape: no classification, level or kind
    db_->rawInsert(QStringLiteral("INSERT INTO plano_contas (id, codigo, nome, tipo, ativo, version, criado_em) "
                                  "VALUES (?, ?, 'Fornecedores de Mercadorias', 'DESPESA', 1, 1, ?)"),
                   {pre_ + QStringLiteral("semente"), pre_ + QStringLiteral("2.01"), agora});
  });
  ASSERT_TRUE(db_->rawQuery(QStringLiteral("SELECT classificacao FROM plano_contas WHERE id = ?"),
                            {pre_ + QStringLiteral("semente")})
                  .first()
                  .value(QStringLiteral("classificacao"))
                  .isNull());
  QList<PlanoContaModel> meus;
  QStringList ordem;
  for (const PlanoContaModel& p : planos().getAll())
    if (p.codigo.value_or(QString()).startsWith(pre_)) {
      meus << p;
      ordem << p.codigo->mid(pre_.size());
    }
  EXPECT_EQ(ordem, (QStringList{QStringLiteral("2"), QStringLiteral("2.01"), QStringLiteral("2.1")}));
  const QList<PlanoContaModel> oferecidos = PlanoContaModel::paraLancamento(meus, false);
  ASSERT_FALSE(oferecidos.isEmpty());
  EXPECT_EQ(oferecidos.first().codigo.value_or(QString()).mid(pre_.size()), QStringLiteral("2.01"));
  for (const PlanoContaModel& p : oferecidos) EXPECT_NE(p.id, grupo) << "a group takes no postings";
}

INSTANTIATE_TEST_SUITE_P(Motores, FinanceiroCadastrosEngineTest,
                         ::testing::Values(MotorCadastros{"sqlite", DatabaseType::sqlite},
                                           MotorCadastros{"postgresql", DatabaseType::postgresql},
                                           MotorCadastros{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

// The fill from history, on a local file that never held a cash-book row: only the drawer's
// withdrawals and top-ups become entries (not its settlement payments, refunds or reversals),
// sales on account give none, and a second fill does nothing.
class LivroCaixaHistoricoTest : public ::testing::Test {
 protected:
  // its rows are written straight, and what is under test only reads them
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  GuardaDoTeste guarda_;
};

TEST_F(LivroCaixaHistoricoTest, FillsOnlyWithdrawalsTopUpsTitlesAndCashSales) {
  ASSERT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM livro_caixa")).value_or(-1), 0);
  const QString caixa =
      CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin").id;
  // the drawer's history as earlier versions left it
  guarda_.semVigiar([&] {
    int n = 0;
    for (const char* tipo : {"SANGRIA", "SUPRIMENTO", "PAGAMENTO", "RECEBIMENTO", "ESTORNO", "DEVOLUCAO", "AJUSTE"})
      db_->insert("movimentacoes_caixa", {{"id", QStringLiteral("mov-%1").arg(++n)},
                                          {"caixa_id", caixa},
                                          {"tipo", tipo},
                                          {"valor_centavos", 100 * n},
                                          {"descricao", QString::fromLatin1(tipo).toLower()},
                                          {"data_hora", "2026-12-01T10:00:00.000Z"}});
    db_->insert("movimentacoes_caixa", {{"id", "mov-cancelada"},
                                        {"caixa_id", caixa},
                                        {"tipo", "SANGRIA"},
                                        {"valor_centavos", 5},
                                        {"descricao", "desfeita"},
                                        {"status", "CANCELADA"},
                                        {"data_hora", "2026-12-01T10:00:00.000Z"}});
    int v = 0;
    for (const char* forma : {"Dinheiro", "Fiado", "Crédito Loja"})
      db_->insert("vendas", {{"id", QStringLiteral("venda-%1").arg(++v)},
                             {"numero_venda", QStringLiteral("%1").arg(v)},
                             {"data_hora", "2026-12-01T10:00:00.000Z"},
                             {"subtotal_centavos", 1000},
                             {"total_centavos", 1000},
                             {"forma_pagamento", QString::fromUtf8(forma)},
                             {"status", "FINALIZADA"}});
  });
  const qint64 saldoContas =
      db_->firstIntValue(QStringLiteral("SELECT SUM(saldo_atual_centavos) FROM locais_conta")).value_or(0);

  LivroCaixaRepository livro(db_, fila_);
  livro.sincronizarHistoricoSeNecessario();
  const DbRows caixaRows = db_->rawQuery(QStringLiteral(
      "SELECT tipo, descricao, origem, origem_id, valor_centavos FROM livro_caixa WHERE origem IN ('SANGRIA_CAIXA', "
      "'SUPRIMENTO_CAIXA') ORDER BY valor_centavos"));
  ASSERT_EQ(caixaRows.size(), 2);
  EXPECT_EQ(caixaRows[0].value("tipo"), QStringLiteral("SAIDA"));
  EXPECT_EQ(caixaRows[0].value("descricao"), QStringLiteral("Sangria de Caixa: sangria"));
  // each entry names its movement, so the movement is never booked twice
  EXPECT_EQ(caixaRows[0].value("origem_id"), QStringLiteral("mov-1"));
  EXPECT_EQ(caixaRows[1].value("origem_id"), QStringLiteral("mov-2"));
  EXPECT_EQ(caixaRows[1].value("tipo"), QStringLiteral("ENTRADA"));
  EXPECT_EQ(caixaRows[1].value("descricao"), QStringLiteral("Suprimento de Caixa: suprimento"));
  const DbRows vendas = db_->rawQuery(QStringLiteral("SELECT origem_id FROM livro_caixa WHERE origem = 'VENDA_PDV'"));
  ASSERT_EQ(vendas.size(), 1);
  EXPECT_EQ(vendas.first().value("origem_id"), QStringLiteral("venda-1"));
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM livro_caixa")).value_or(-1), 3);
  // history moves no balance and queues nothing
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT SUM(saldo_atual_centavos) FROM locais_conta")).value_or(0),
            saldoContas);
  for (const auto& e : fila_.entradas) EXPECT_NE(e.entity, QStringLiteral("livro_caixa"));

  // a movement booked once, even by an entry deleted since, is never booked again
  guarda_.semVigiar(
      [&] { db_->rawUpdate(QStringLiteral("UPDATE livro_caixa SET deletado_em = '2026-12-02T00:00:00.000Z'")); });
  EXPECT_EQ(livro.sincronizarHistoricoSeNecessario(), 0);
}

// The fill books a sale by what its payments brought: a cart or a held sale cleared before any
// payment (cancelled, no payment) books nothing; one paid then cancelled books its payment, and
// the drawer's refund of it leaves again; an older file's finished sale without payment rows its
// total. Opened twice, the book stays as it was.
TEST_F(LivroCaixaHistoricoTest, ASaleIsBookedByWhatItsPaymentsBrought) {
  const QString caixa =
      CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin").id;
  struct Venda {
    const char* id;
    const char* status;
    qint64 total;
    QList<qint64> pagamentos;
    qint64 devolvido;  // the drawer's refund of a cancelled sale
    qint64 livro;      // what the book holds for it after the fill
  };
  const QList<Venda> vendas = {
      {"carrinho-limpo", "CANCELADA", 950, {}, 0, 0},
      {"espera-limpa", "CANCELADA", 1200, {}, 0, 0},
      {"paga-e-cancelada", "CANCELADA", 700, {700}, 700, 0},
      {"cancelamento-pendente", "CANCELAMENTO_PENDENTE", 400, {400}, 0, 400},
      {"paga-em-duas", "FINALIZADA", 1000, {600, 400}, 0, 1000},
      {"antiga-sem-pagamentos", "FINALIZADA", 250, {}, 0, 250},
  };
  guarda_.semVigiar([&] {
    int n = 0;
    for (const Venda& v : vendas) {
      db_->insert("vendas", {{"id", v.id},
                             {"numero_venda", QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'))},
                             {"data_hora", "2026-12-01T10:00:00.000Z"},
                             {"subtotal_centavos", v.total},
                             {"total_centavos", v.total},
                             {"forma_pagamento", "Dinheiro"},
                             {"caixa_id", caixa},
                             {"status", v.status}});
      int k = 0;
      for (qint64 p : v.pagamentos)
        db_->insert("venda_pagamentos", {{"id", QStringLiteral("%1-pag-%2").arg(v.id).arg(++k)},
                                         {"venda_id", v.id},
                                         {"forma_pagamento_nome", "Dinheiro"},
                                         {"valor_centavos", p},
                                         {"valor_recebido_centavos", p},
                                         {"data_hora", "2026-12-01T10:00:00.000Z"}});
      if (v.devolvido > 0)
        db_->insert("movimentacoes_caixa", {{"id", QStringLiteral("%1-devolucao").arg(v.id)},
                                            {"caixa_id", caixa},
                                            {"tipo", "DEVOLUCAO"},
                                            {"valor_centavos", v.devolvido},
                                            {"descricao", "Estorno"},
                                            {"referencia_tipo", "VENDA"},
                                            {"referencia_id", v.id},
                                            {"data_hora", "2026-12-01T11:00:00.000Z"}});
    }
  });
  LivroCaixaRepository livro(db_, fila_);
  const auto daVenda = [&](const Venda& v) {
    return db_
        ->firstIntValue(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos ELSE "
                                       "-valor_centavos END), 0) FROM livro_caixa WHERE deletado_em IS NULL AND "
                                       "(origem_id = ? OR origem_id = ?)"),
                        {QString::fromLatin1(v.id), QStringLiteral("%1-devolucao").arg(v.id)})
        .value_or(-1);
  };
  const auto entradas = [&] {
    return db_
        ->firstIntValue(QStringLiteral("SELECT COALESCE(SUM(valor_centavos), 0) FROM livro_caixa WHERE tipo = "
                                       "'ENTRADA' AND deletado_em IS NULL"))
        .value_or(-1);
  };
  livro.sincronizarHistoricoSeNecessario();
  for (const Venda& v : vendas) EXPECT_EQ(daVenda(v), v.livro) << v.id;
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id IN "
                                              "('carrinho-limpo', 'espera-limpa')"))
                .value_or(-1),
            0);
  // every payment in force and the drawer's moves, nothing more
  EXPECT_EQ(entradas(), 700 + 400 + 1000 + 250);
  EXPECT_EQ(livro.sincronizarHistoricoSeNecessario(), 0);
  EXPECT_EQ(entradas(), 700 + 400 + 1000 + 250);
}

// Every movement of money reaches the cash book as it happens, in its own transaction: a
// return's refund booked first does not keep the sales, supplies and withdrawals out, a later day
// adds its own, and the fill of the history afterwards books nothing twice.
TEST_F(LivroCaixaHistoricoTest, EveryMovementIsBookedAsItHappensAndOnce) {
  CaixaRepository caixas(db_, fila_);
  const QString caixa = caixas.abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin").id;
  // the refund of a return, as the return's writer books it
  db_->transaction([&](DatabaseTransaction& tx) {
    LivroCaixaRepository::lancar(tx, fila_,
                                 {{"data_movimento", "2026-12-01T09:00:00.000Z"},
                                  {"tipo", "SAIDA"},
                                  {"descricao", "Devolução de Venda #000005"},
                                  {"valor_centavos", 1000},
                                  {"origem", "DEVOLUCAO_VENDA"},
                                  {"origem_id", "dev-1"}});
  });
  const auto movimento = [&](TipoMovimentacaoCaixa tipo, qint64 valor, const QDateTime& quando) {
    MovimentacaoCaixaModel m;
    m.id = UuidUtil::v7();
    m.caixaId = caixa;
    m.tipo = tipo;
    m.valorCentavos = valor;
    m.descricao = QStringLiteral("troco");
    m.dataHora = quando;
    caixas.addMovimentacao(m);
    return m.id;
  };
  const QDateTime dia1(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
  const QString suprimento = movimento(TipoMovimentacaoCaixa::SUPRIMENTO, 5000, dia1);
  movimento(TipoMovimentacaoCaixa::SANGRIA, 2000, dia1.addSecs(3600));
  // the next day
  movimento(TipoMovimentacaoCaixa::SUPRIMENTO, 300, dia1.addDays(1));
  const auto saldo = [&] {
    return db_
        ->firstIntValue(QStringLiteral("SELECT SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos ELSE "
                                       "-valor_centavos END) FROM livro_caixa WHERE deletado_em IS NULL"))
        .value_or(0);
  };
  // -10,00 + 50,00 - 20,00 + 3,00
  EXPECT_EQ(saldo(), -1000 + 5000 - 2000 + 300);
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ?"), {suprimento})
                .value_or(-1),
            1);
  // the fill finds every movement booked
  EXPECT_EQ(LivroCaixaRepository(db_, fila_).sincronizarHistoricoSeNecessario(), 0);
  EXPECT_EQ(saldo(), 2300);
  int naFila = 0;
  for (const auto& e : fila_.entradas) naFila += e.entity == QStringLiteral("livro_caixa") ? 1 : 0;
  EXPECT_EQ(naFila, 4);
}

// The cash-book holder walks the period's entries with a running balance that starts at the
// balance before the period; a type filter lists fewer entries on the same starting balance.
TEST_F(LivroCaixaHistoricoTest, CashBookHolderCarriesTheRunningBalance) {
  LivroCaixaRepository livro(db_, fila_);
  auto entrada = [&](const QString& tipo, qint64 valor, const QDate& dia) {
    LivroCaixaModel l;
    l.dataMovimento = QDateTime(dia, QTime(10, 0));
    l.tipo = tipo;
    l.descricao = tipo;
    l.valorCentavos = valor;
    livro.insert(l);
  };
  entrada(QStringLiteral("ENTRADA"), 1000, QDate(2025, 2, 20));
  entrada(QStringLiteral("ENTRADA"), 500, QDate(2025, 3, 3));
  entrada(QStringLiteral("SAIDA"), 200, QDate(2025, 3, 4));
  entrada(QStringLiteral("TRANSFERENCIA_SAIDA"), 100, QDate(2025, 3, 5));
  LivroCaixaProvider p(db_, fila_);
  p.setFiltroPeriodo(QStringLiteral("PERSONALIZADO"), QDate(2025, 3, 1), QDate(2025, 3, 31));
  EXPECT_EQ(p.saldoAnteriorCentavos(), 1000);
  QList<qint64> saldos;
  for (const LivroCaixaModel& l : p.lancamentos()) saldos << l.saldoAcumuladoCentavos.value_or(-1);
  EXPECT_EQ(saldos, (QList<qint64>{1500, 1300, 1200}));
  p.setTipoFiltro(QStringLiteral("SAIDA"));
  saldos.clear();
  for (const LivroCaixaModel& l : p.lancamentos()) saldos << l.saldoAcumuladoCentavos.value_or(-1);
  EXPECT_EQ(saldos, (QList<qint64>{800, 700}));
  p.setTipoFiltro(QStringLiteral("TODOS"));
  p.setFiltroPeriodo(QStringLiteral("TUDO"));
  EXPECT_EQ(p.saldoAnteriorCentavos(), 0);
  EXPECT_EQ(p.lancamentos().size(), 4);
  EXPECT_FALSE(p.isCarregando());
}

// The finance holder pages titles 50 at a time and stops at the count; a failed write
// answers false with its prefix; the totals leave a cancelled title's open balance out.
class FinanceiroProviderTest : public LivroCaixaHistoricoTest {};

TEST_F(FinanceiroProviderTest, PagesTitlesAndReportsFailures) {
  FinanceiroProvider f(db_, fila_);
  int avisos = 0;
  QObject::connect(&f, &FinanceiroProvider::changed, [&] { ++avisos; });
  ContaPagarRepository pagar(db_, fila_);
  const QDateTime hoje = QDateTime(QDate::currentDate(), QTime(12, 0));
  for (int i = 0; i < 120; ++i) {
    ContaPagarModel c;
    c.id = QStringLiteral("cp-%1").arg(i, 3, 10, QLatin1Char('0'));
    c.descricao = QStringLiteral("Título %1").arg(i);
    c.valorCentavos = 1000;
    c.dataEmissao = hoje.addDays(-30);
    c.dataVencimento = hoje.addDays(i - 1);  // one overdue, one due today
    pagar.insert(c);
  }
  f.carregarTudo();
  EXPECT_TRUE(f.erro().isEmpty()) << f.erro().toStdString();
  EXPECT_FALSE(f.isCarregando());
  EXPECT_GT(avisos, 0);
  EXPECT_EQ(f.totalContasPagar(), 120);
  EXPECT_EQ(f.contasPagar().size(), 50);
  EXPECT_FALSE(f.todasContasPagarCarregadas());
  EXPECT_EQ(f.planoContas().size() >= PlanoContaRepository::kEntradasOficiais, true);
  f.carregarMaisContasPagar();
  EXPECT_EQ(f.contasPagar().size(), 100);
  EXPECT_FALSE(f.todasContasPagarCarregadas());
  f.carregarMaisContasPagar();
  EXPECT_EQ(f.contasPagar().size(), 120);
  EXPECT_TRUE(f.todasContasPagarCarregadas());
  f.carregarMaisContasPagar();
  EXPECT_EQ(f.contasPagar().size(), 120);
  EXPECT_EQ(f.totalPagarPendenteCentavos(), 120 * 1000);
  EXPECT_EQ(f.totalPagarVencidoCentavos(), 1000);
  EXPECT_EQ(f.totalPagarVencendoHojeCentavos(), 1000);

  // a settlement through the holder reloads the titles and the accounts
  const QString conta = f.locaisConta().first().id;
  PedidoBaixaTitulo p;
  p.tituloId = QStringLiteral("cp-000");
  p.valorCentavos = 1000;
  p.formaPagamentoNome = QStringLiteral("PIX");
  p.localContaId = conta;
  p.dataBaixa = QDateTime::currentDateTimeUtc();
  const qint64 antes = f.locaisConta().first().saldoAtualCentavos;
  EXPECT_TRUE(f.baixarContaPagar(p));
  EXPECT_EQ(f.locaisConta().first().saldoAtualCentavos, antes - 1000);
  EXPECT_EQ(f.totalPagarVencidoCentavos(), 0);
  EXPECT_EQ(f.totalPagarPagoMesCentavos(), 1000);
  EXPECT_EQ(f.contasPagar().size(), 50);  // the reload starts again from the first page

  // a refusal reaches erro with the operation's prefix and answers false
  p.valorCentavos = 0;
  p.tituloId = QStringLiteral("cp-001");
  EXPECT_FALSE(f.baixarContaPagar(p));
  EXPECT_TRUE(f.erro().startsWith(QStringLiteral("Erro ao baixar conta a pagar: "))) << f.erro().toStdString();
  EXPECT_FALSE(f.isCarregando());

  // a cancelled title leaves the pending total
  EXPECT_TRUE(f.cancelarContaPagar(QStringLiteral("cp-001"), QStringLiteral("Duplicado")));
  // every title, whatever page the list holds, less the paid and the cancelled
  EXPECT_EQ(f.totalPagarPendenteCentavos(), 118 * 1000);
}

}  // namespace
