// Payable and receivable titles, their settlements and reversals on every engine, on databases
// the program itself built (a copy of the local file; server databases made by the program's
// server migrations). Each settlement and reversal is read back from every table it touches.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <limits>
#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/local_conta_repository.h"
#include "scratch_databases.h"
#include "services/policy/operation_dependency_service.h"
#include "support/banco_modelo.h"
#include "support/comandos_gravados.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorTitulos {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorTitulos& m, std::ostream* os) { *os << m.nome; }

const QDateTime kVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);

class TitulosBaixaEngineTest : public ::testing::TestWithParam<MotorTitulos> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    conta_ = pre_ + QStringLiteral("banco");
    db_->insert("locais_conta", {{"id", conta_},
                                 {"nome", "Banco " + pre_},
                                 {"tipo", "CONTA_BANCARIA"},
                                 {"saldo_inicial_centavos", 50000},
                                 {"saldo_atual_centavos", 50000},
                                 {"cor_hex", "#16A34A"},
                                 {"icone", "account_balance"},
                                 {"ativo", 1},
                                 {"criado_em", "2026-12-01T08:00:00.000Z"}});
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-fin"), QStringLiteral("Fátima Financeiro"));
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
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  std::optional<AtoDosTerminais> atos_;

  QString novaPagar(qint64 valor) {
    ContaPagarModel c;
    c.id = pre_ + UuidUtil::v4().left(8);
    c.descricao = QStringLiteral("Aluguel");
    c.fornecedorNome = QStringLiteral("Imobiliária");
    c.documentoNumero = QStringLiteral("NF-1");
    c.valorCentavos = valor;
    c.dataEmissao = kVencimento.addDays(-10);
    c.dataVencimento = kVencimento;
    c.origemTipo = QStringLiteral("MANUAL");
    pagar().insert(c);
    return c.id;
  }
  QString novaReceber(qint64 valor, const std::optional<QString>& vendaId = std::nullopt) {
    ContaReceberModel c;
    c.id = pre_ + UuidUtil::v4().left(8);
    c.descricao = QStringLiteral("Fiado");
    c.clienteNome = QStringLiteral("Cliente");
    c.valorCentavos = valor;
    c.vendaId = vendaId;
    c.dataEmissao = kVencimento.addDays(-10);
    c.dataVencimento = kVencimento;
    c.formaPagamentoNome = QStringLiteral("Fiado");
    receber().insert(c);
    return c.id;
  }
  PedidoBaixaTitulo pedido(const QString& titulo, qint64 valor, const QString& forma = QStringLiteral("PIX")) {
    PedidoBaixaTitulo p;
    p.tituloId = titulo;
    p.valorCentavos = valor;
    p.formaPagamentoNome = forma;
    p.localContaId = conta_;
    p.dataBaixa = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);
    return p;
  }
  ContaPagarRepository pagar() { return ContaPagarRepository(db_, fila_); }
  ContaReceberRepository receber() { return ContaReceberRepository(db_, fila_); }
  DbRow linha(const QString& tabela, const QString& id) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
    return r.isEmpty() ? DbRow{} : r.first();
  }
  qint64 numero(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }
  qint64 saldoConta() {
    return numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {conta_});
  }
  QStringList fila(const QString& id) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entityId == id) out << e.entity + QLatin1Char(':') + e.operation;
    return out;
  }
  QStringList filaPorTabela(const QString& tabela) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entity == tabela) out << e.operation;
    return out;
  }
  QString abrirCaixa() {
    return CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin").id;
  }

  // The money identity: the account's balance is its opening balance plus its live cash-book
  // entries, and each title's paid amount is the sum of its settlements in force.
  void confereDinheiro(const QStringList& titulos) {
    EXPECT_EQ(saldoConta(), 50000 + numero(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN "
                                                          "valor_centavos ELSE -valor_centavos END), 0) FROM "
                                                          "livro_caixa WHERE local_conta_id = ? AND deletado_em IS "
                                                          "NULL"),
                                           {conta_}));
    for (const QString& id : titulos) {
      const bool aPagar = !linha("contas_pagar", id).isEmpty();
      const DbRow t = linha(aPagar ? "contas_pagar" : "contas_receber", id);
      const qint64 pago = t.value(aPagar ? "valor_pago_centavos" : "valor_recebido_centavos").toLongLong();
      EXPECT_EQ(pago, numero(QStringLiteral("SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE "
                                            "titulo_id = ? AND status = 'EFETIVADA'"),
                             {id}))
          << id.toStdString();
    }
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString pre_, conta_;
};

// 4.000 of 10.000 paid by PIX: the settlement row, the cash-book exit naming it, the account's
// debit, the title's totals, the audit row and the outbox rows, all with the logged-in user.
TEST_P(TitulosBaixaEngineTest, SettlementWritesEveryTableAndQueuesItsRows) {
  const QString id = novaPagar(10000);
  EXPECT_EQ(fila(id), QStringList{QStringLiteral("contas_pagar:INSERT")});
  fila_.entradas.clear();
  pagar().baixarPagamento(pedido(id, 4000));

  const DbRows baixas = db_->rawQuery(QStringLiteral("SELECT * FROM titulo_baixas WHERE titulo_id = ?"), {id});
  ASSERT_EQ(baixas.size(), 1);
  const DbRow& b = baixas.first();
  EXPECT_EQ(b.value("valor_pago_centavos").toLongLong(), 4000);
  EXPECT_EQ(b.value("tipo").toString(), "PAGAR");
  EXPECT_EQ(b.value("status").toString(), "EFETIVADA");
  EXPECT_EQ(b.value("usuario_id").toString(), "u-fin");
  EXPECT_EQ(b.value("usuario_nome").toString(), QStringLiteral("Fátima Financeiro"));
  const QString baixaId = b.value("id").toString();

  const DbRows livro = db_->rawQuery(QStringLiteral("SELECT * FROM livro_caixa WHERE origem_id = ?"), {baixaId});
  ASSERT_EQ(livro.size(), 1);
  EXPECT_EQ(livro.first().value("tipo").toString(), "SAIDA");
  EXPECT_EQ(livro.first().value("origem").toString(), "CONTA_PAGAR");
  EXPECT_EQ(livro.first().value("valor_centavos").toLongLong(), 4000);
  EXPECT_EQ(saldoConta(), 46000);

  const DbRow t = linha("contas_pagar", id);
  EXPECT_EQ(t.value("status").toString(), "PARCIALMENTE_PAGO");
  EXPECT_EQ(t.value("saldo_centavos").toLongLong(), 6000);
  EXPECT_EQ(t.value("valor_pago_centavos").toLongLong(), 4000);
  EXPECT_FALSE(t.value("data_pagamento").isNull());
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = ?"),
                   {id, QStringLiteral("financeiro.conta_pagar.baixa")}),
            1);
  EXPECT_EQ(filaPorTabela("titulo_baixas"), QStringList{"INSERT"});
  EXPECT_EQ(filaPorTabela("livro_caixa"), QStringList{"INSERT"});
  EXPECT_EQ(fila(id), QStringList{QStringLiteral("contas_pagar:UPDATE")});

  pagar().baixarPagamento(pedido(id, 6000));
  EXPECT_EQ(linha("contas_pagar", id).value("status").toString(), "PAGO");
  EXPECT_EQ(linha("contas_pagar", id).value("saldo_centavos").toLongLong(), 0);
}

// The outbox failing as the title is queued (the last write) rolls the whole settlement back.
TEST_P(TitulosBaixaEngineTest, FailureBeforeCommitLeavesNothing) {
  const QString id = novaPagar(10000);
  // the title's own entry leaves its trail; the failed settlement adds none
  const qint64 trilha = numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?"), {id});
  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    if (e.entity == QLatin1String("contas_pagar")) throw AppException(QStringLiteral("falha forçada"));
  };
  EXPECT_THROW(pagar().baixarPagamento(pedido(id, 4000)), AppException);
  fila_.aoEnfileirar = nullptr;
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?"), {id}), 0);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE descricao = ? AND local_conta_id = ?"),
                   {QStringLiteral("Pagamento: Aluguel"), conta_}),
            0);
  EXPECT_EQ(saldoConta(), 50000);
  EXPECT_EQ(linha("contas_pagar", id).value("status").toString(), "PENDENTE");
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?"), {id}), trilha);
}

// The limits: over the balance refused, interest allowing more, discount clamped, zero refused,
// a settled title refusing anything.
TEST_P(TitulosBaixaEngineTest, SettlementLimits) {
  struct Caso {
    const char* nome;
    qint64 valor, juros, desconto;
    const char* erro;  // nullptr: accepted
    const char* status;
    qint64 descontoGuardado;
  };
  const Caso casos[] = {
      {"acima_do_saldo", 10001, 0, 0, "O valor pago não pode ser superior ao saldo devedor do título.", "PENDENTE", 0},
      {"juros_permitem_mais", 10500, 500, 0, nullptr, "PAGO", 0},
      {"desconto", 9000, 0, 1000, nullptr, "PAGO", 1000},
      // the discount is clamped to the face value, which leaves nothing to pay
      {"desconto_acima_do_valor", 1, 0, 20000, "O valor pago não pode ser superior ao saldo devedor do título.",
       "PENDENTE", 0},
      {"desconto_negativo", 4000, 0, -300, nullptr, "PARCIALMENTE_PAGO", 0},
      {"valor_zero", 0, 0, 0, "O valor a pagar deve ser maior que zero.", "PENDENTE", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString id = novaPagar(10000);
    PedidoBaixaTitulo p = pedido(id, c.valor);
    p.jurosMultaCentavos = c.juros;
    p.descontoCentavos = c.desconto;
    if (c.erro) {
      try {
        pagar().baixarPagamento(p);
        ADD_FAILURE() << "aceita";
      } catch (const AppException& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.erro));
      }
      EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?"), {id}), 0);
    } else {
      EXPECT_NO_THROW(pagar().baixarPagamento(p));
    }
    const DbRow t = linha("contas_pagar", id);
    EXPECT_EQ(t.value("status").toString(), QString::fromLatin1(c.status));
    EXPECT_EQ(t.value("desconto_centavos").toLongLong(), c.descontoGuardado);
    EXPECT_EQ(t.value("juros_multa_centavos").toLongLong(), c.erro ? 0 : c.juros);
  }
  const QString quitado = novaPagar(1000);
  pagar().baixarPagamento(pedido(quitado, 1000));
  try {
    pagar().baixarPagamento(pedido(quitado, 0));
    ADD_FAILURE() << "aceita";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Este título já se encontra totalmente quitado."));
  }
}

// Cash with the open session moves the drawer; PIX does not; a closed session is refused.
TEST_P(TitulosBaixaEngineTest, CashSettlementMovesOnlyAnOpenSession) {
  const QString terminal = pre_ + QStringLiteral("term-1");
  const QString caixa =
      CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin", terminal).id;
  const qint64 antes = numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa});
  const QString id = novaReceber(5000);
  PedidoBaixaTitulo dinheiro = pedido(id, 2000, QStringLiteral("Dinheiro"));
  dinheiro.caixaId = caixa;
  receber().baixarRecebimento(dinheiro);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND tipo = "
                                  "'RECEBIMENTO' AND valor_centavos = 2000"),
                   {caixa}),
            1);
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), antes + 2000);
  EXPECT_EQ(linha("contas_receber", id).value("status").toString(), "PARCIALMENTE_RECEBIDO");

  PedidoBaixaTitulo pix = pedido(id, 1000);
  pix.caixaId = caixa;
  receber().baixarRecebimento(pix);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ?"), {caixa}), 1);

  // reversing the cash receipt gives the money back from the session open now
  const QString baixaDinheiro =
      db_->rawQuery(QStringLiteral("SELECT id FROM titulo_baixas WHERE titulo_id = ? AND valor_pago_centavos = 2000"),
                    {id})
          .first()
          .value("id")
          .toString();
  EXPECT_TRUE(
      receber().estornarBaixa(id, baixaDinheiro, QStringLiteral("engano"), {terminal, QStringLiteral("u-fin")}));
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), antes);

  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE id = ? AND status = 'ABERTO'"), {caixa});
  });
  const qint64 fechado = numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa});
  EXPECT_THROW(receber().baixarRecebimento(dinheiro), AppException);
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), fechado);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ?"), {caixa}), 2);
}

// Reversing the first of two settlements restores its figures, deletes its own cash-book
// entry only and queues the title, the settlement and the entry's deletion.
TEST_P(TitulosBaixaEngineTest, ReversalOfOneOfTwoSettlements) {
  const QString id = novaPagar(10000);
  pagar().baixarPagamento(pedido(id, 4000));
  PedidoBaixaTitulo segunda = pedido(id, 6000);
  segunda.dataBaixa = segunda.dataBaixa.addDays(1);
  pagar().baixarPagamento(segunda);
  const auto historico = pagar().obterHistoricoBaixas(id);
  ASSERT_EQ(historico.size(), 2);
  EXPECT_EQ(historico.first().valorPagoCentavos, 6000);  // the later date first
  const QString primeira = historico.last().id;
  const QString outra = historico.first().id;
  fila_.entradas.clear();

  EXPECT_TRUE(pagar().estornarBaixa(id, primeira, QStringLiteral("pago em duplicidade")));
  const DbRow t = linha("contas_pagar", id);
  EXPECT_EQ(t.value("status").toString(), "PARCIALMENTE_PAGO");
  EXPECT_EQ(t.value("saldo_centavos").toLongLong(), 4000);
  EXPECT_EQ(t.value("valor_pago_centavos").toLongLong(), 6000);
  EXPECT_FALSE(t.value("data_pagamento").isNull());
  EXPECT_EQ(saldoConta(), 50000 - 6000);
  const DbRow b = linha("titulo_baixas", primeira);
  EXPECT_EQ(b.value("status").toString(), "ESTORNADA");
  EXPECT_EQ(b.value("estornado_por").toString(), QStringLiteral("Fátima Financeiro"));
  EXPECT_EQ(b.value("motivo_estorno").toString(), "pago em duplicidade");
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? AND deletado_em IS NOT NULL"),
                   {primeira}),
            1);
  EXPECT_EQ(
      numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? AND deletado_em IS NULL"), {outra}),
      1);
  EXPECT_EQ(fila(id), QStringList{QStringLiteral("contas_pagar:UPDATE")});
  EXPECT_EQ(fila(primeira), QStringList{QStringLiteral("titulo_baixas:UPDATE")});
  EXPECT_EQ(filaPorTabela("livro_caixa"), QStringList{"DELETE"});

  try {
    pagar().estornarBaixa(id, primeira, QStringLiteral("de novo"));
    ADD_FAILURE() << "estornada duas vezes";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Esta baixa já se encontra estornada."));
  }
  const QString alheio = novaPagar(500);
  EXPECT_FALSE(pagar().estornarBaixa(alheio, outra, QStringLiteral("título errado")));
  EXPECT_EQ(linha("titulo_baixas", outra).value("status").toString(), "EFETIVADA");

  // cancelling waits for every settlement to be reversed
  EXPECT_THROW(pagar().cancelarConta(id, QStringLiteral("desistência")), AppException);
  EXPECT_THROW(pagar().remove(id), AppException);
  EXPECT_TRUE(pagar().estornarBaixa(id, outra, QStringLiteral("desistência")));
  const DbRow pendente = linha("contas_pagar", id);
  EXPECT_EQ(pendente.value("status").toString(), "PENDENTE");
  EXPECT_TRUE(pendente.value("valor_pago_centavos").isNull());
  EXPECT_TRUE(pendente.value("data_pagamento").isNull());
  EXPECT_EQ(pendente.value("saldo_centavos").toLongLong(), 10000);
  EXPECT_TRUE(pagar().cancelarConta(id, QStringLiteral("desistência")));
  EXPECT_EQ(linha("contas_pagar", id).value("status").toString(), "CANCELADO");
}

// A sale's on-account receivable, once settled, still blocks the sale's cancellation although
// its cash-book entry now names the settlement.
TEST_P(TitulosBaixaEngineTest, SettledReceivableStillBlocksTheSaleCancellation) {
  const QString venda = pre_ + QStringLiteral("venda");
  guarda_.semVigiar([&] {
    db_->insert("vendas", {{"id", venda},
                           {"numero_venda", pre_ + QStringLiteral("1")},
                           {"data_hora", "2026-12-01T10:00:00.000Z"},
                           {"subtotal_centavos", 3000},
                           {"total_centavos", 3000},
                           {"forma_pagamento", "Fiado"},
                           {"status", "FINALIZADA"}});
  });
  const QString id = novaReceber(3000, venda);
  EXPECT_FALSE(OperationDependencyService::instance().analyzeDependencies(*db_, venda, EntityType::SALE).hasBlocking());
  receber().baixarRecebimento(pedido(id, 3000));
  EXPECT_TRUE(OperationDependencyService::instance().analyzeDependencies(*db_, venda, EntityType::SALE).hasBlocking());
  EXPECT_THROW(receber().remove(id), AppException);
}

// Two terminals settle the same title in full at the same moment, then reverse its settlement at
// the same moment, ten times for a payable and a receivable: each time one goes through, the
// other gets the refusal, and the money moves once.
TEST_P(TitulosBaixaEngineTest, TwoTerminalsSettleAndReverseOneTitleOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  QStringList titulos;
  int dobradas = 0;
  for (int rodada = 0; rodada < 10; ++rodada) {
    for (const bool aPagar : {true, false}) {
      SCOPED_TRACE(std::string(aPagar ? "pagar " : "receber ") + std::to_string(rodada));
      const qint64 valor = aPagar ? 5000 : 10000;
      const QString id = aPagar ? novaPagar(valor) : novaReceber(valor);
      titulos << id;
      std::mutex m;
      QStringList aceitas, recusas;
      const auto anotar = [&](QStringList& onde, const QString& texto) {
        std::lock_guard lock(m);
        onde << texto;
      };
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
        OutboxDeTeste o;
        try {
          if (aPagar)
            ContaPagarRepository(d, o).baixarPagamento(pedido(id, valor));
          else
            ContaReceberRepository(d, o).baixarRecebimento(pedido(id, valor));
          anotar(aceitas, QStringLiteral("baixa"));
        } catch (const AppException& e) {
          anotar(recusas, e.mensagem());
        }
      });
      EXPECT_EQ(aceitas.size(), 1);
      EXPECT_EQ(recusas, QStringList{aPagar ? QStringLiteral("Este título já se encontra totalmente quitado.")
                                            : QStringLiteral("Este título já se encontra totalmente liquidado.")});
      const DbRows baixas = db_->rawQuery(QStringLiteral("SELECT id FROM titulo_baixas WHERE titulo_id = ?"), {id});
      EXPECT_EQ(baixas.size(), 1);
      if (baixas.size() != 1) ++dobradas;
      confereDinheiro(titulos);
      if (baixas.isEmpty()) continue;

      const QString baixa = baixas.first().value("id").toString();
      aceitas.clear();
      recusas.clear();
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int) {
        OutboxDeTeste o;
        try {
          const bool ok = aPagar ? ContaPagarRepository(d, o).estornarBaixa(id, baixa, QStringLiteral("engano"))
                                 : ContaReceberRepository(d, o).estornarBaixa(id, baixa, QStringLiteral("engano"));
          anotar(ok ? aceitas : recusas, QStringLiteral("estorno"));
        } catch (const AppException& e) {
          anotar(recusas, e.mensagem());
        }
      });
      EXPECT_EQ(aceitas.size(), 1);
      EXPECT_EQ(recusas, QStringList{QStringLiteral("Esta baixa já se encontra estornada.")});
      if (aceitas.size() != 1) ++dobradas;
      EXPECT_EQ(linha(aPagar ? "contas_pagar" : "contas_receber", id).value("status").toString(), "PENDENTE");
      EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? AND deletado_em IS NULL"),
                       {baixa}),
                0);
      confereDinheiro(titulos);
    }
  }
  EXPECT_EQ(dobradas, 0);
  EXPECT_EQ(saldoConta(), 50000);
  outro->close();
}

// A cash settlement whose session was closed is reversed through the session this terminal's
// operator has open now, never through another terminal's; without one the reversal is refused
// and nothing changes.
TEST_P(TitulosBaixaEngineTest, CashReversalGoesBackThroughThisTerminalsOpenSession) {
  CaixaRepository caixas(db_, fila_);
  const QString terminal = pre_ + QStringLiteral("term-1");
  const QString outroTerminal = pre_ + QStringLiteral("term-2");
  const QString daBaixa = caixas.abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin", terminal).id;
  const QString id = novaReceber(3000);
  PedidoBaixaTitulo dinheiro = pedido(id, 3000, QStringLiteral("Dinheiro"));
  dinheiro.caixaId = daBaixa;
  receber().baixarRecebimento(dinheiro);
  const QString baixa = db_->rawQuery(QStringLiteral("SELECT id FROM titulo_baixas WHERE titulo_id = ?"), {id})
                            .first()
                            .value("id")
                            .toString();
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE id = ? AND status = 'ABERTO'"),
                   {daBaixa});
  });
  // this terminal's new session, and another terminal's opened later
  const QString deste = caixas.abrirCaixa(5000, std::nullopt, std::nullopt, std::nullopt, "u-fin", terminal).id;
  const QString alheia = caixas.abrirCaixa(5000, std::nullopt, std::nullopt, std::nullopt, "u-out", outroTerminal).id;
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE caixas SET data_abertura = '2099-01-01T00:00:00.000Z' WHERE id = ?"),
                   {alheia});
  });

  const auto estornosEm = [&](const QString& caixa) {
    return numero(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND referencia_id = ?"),
                  {caixa, baixa});
  };
  for (const TituloBaixaEscrita::LocalEstorno& semCaixa :
       {TituloBaixaEscrita::LocalEstorno{}, TituloBaixaEscrita::LocalEstorno{pre_ + QStringLiteral("term-3"), "u-fin"},
        TituloBaixaEscrita::LocalEstorno{terminal, "u-outro"}}) {
    try {
      receber().estornarBaixa(id, baixa, QStringLiteral("engano"), semCaixa);
      ADD_FAILURE() << "estornado sem caixa aberto deste terminal e operador";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não há caixa aberto neste terminal"))) << e.what();
    }
    EXPECT_EQ(linha("titulo_baixas", baixa).value("status").toString(), "EFETIVADA");
    EXPECT_EQ(estornosEm(alheia), 0);
  }
  EXPECT_TRUE(receber().estornarBaixa(id, baixa, QStringLiteral("engano"), {terminal, QStringLiteral("u-fin")}));
  EXPECT_EQ(estornosEm(deste), 1);
  EXPECT_EQ(estornosEm(alheia), 0);
  EXPECT_EQ(estornosEm(daBaixa), 1);  // its own receipt only: a closed session's totals stay final
}

// A session that names no terminal (pulled from a terminal that did not name itself) is never this
// terminal's: the cash settled in it goes back through this terminal's own open session, and
// without a terminal nothing is taken as this one's.
TEST_P(TitulosBaixaEngineTest, ASessionNamingNoTerminalIsNeverThisTerminals) {
  CaixaRepository caixas(db_, fila_);
  const QString terminal = pre_ + QStringLiteral("term-1");
  const QString semTerminal =
      caixas.abrirCaixa(10000, std::nullopt, std::nullopt, std::nullopt, "u-fin", pre_ + QStringLiteral("term-2")).id;
  const QString id = novaReceber(3000);
  PedidoBaixaTitulo dinheiro = pedido(id, 3000, QStringLiteral("Dinheiro"));
  dinheiro.caixaId = semTerminal;
  receber().baixarRecebimento(dinheiro);
  const QString baixa = db_->rawQuery(QStringLiteral("SELECT id FROM titulo_baixas WHERE titulo_id = ?"), {id})
                            .first()
                            .value("id")
                            .toString();
  const QString deste = caixas.abrirCaixa(5000, std::nullopt, std::nullopt, std::nullopt, "u-fin", terminal).id;
  // as pulled with no terminal id, and the newest open session
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE caixas SET terminal_id = NULL, data_abertura = '2099-01-01T00:00:00.000Z' "
                                  "WHERE id = ?"),
                   {semTerminal});
  });
  const auto estornosEm = [&](const QString& caixa) {
    return numero(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE caixa_id = ? AND referencia_id = ?"),
                  {caixa, baixa});
  };
  try {
    receber().estornarBaixa(id, baixa, QStringLiteral("engano"), {});
    ADD_FAILURE() << "estornado num caixa sem terminal";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("caixa de outro terminal"))) << e.what();
  }
  EXPECT_EQ(linha("titulo_baixas", baixa).value("status").toString(), "EFETIVADA");
  EXPECT_TRUE(receber().estornarBaixa(id, baixa, QStringLiteral("engano"), {terminal, QStringLiteral("u-fin")}));
  EXPECT_EQ(estornosEm(semTerminal), 1);  // its own receipt only
  EXPECT_EQ(estornosEm(deste), 1);
}

// Amounts no shop handles are refused below the screens, with nothing written: a title's value
// above 0 and up to R$ 9.999.999,99, a settlement and its interest within it, an account's opening
// balance within it either way.
TEST_P(TitulosBaixaEngineTest, HostileAmountsAreRefusedWithNothingWritten) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  const QString limite = QStringLiteral("passa do limite de R$ 9.999.999,99.");
  struct Caso {
    const char* nome;
    qint64 valor;
    const char* mensagem;  // nullptr: accepted
  };
  const Caso titulos[] = {
      {"negativo", -100, "O valor do título deve ser maior que zero."},
      {"zero", 0, "O valor do título deve ser maior que zero."},
      {"acima_do_teto", 1000000000, nullptr},
      {"int64_max", kMax, nullptr},
      {"no_teto", 999999999, nullptr},
  };
  for (const Caso& c : titulos) {
    for (const bool aPagar : {true, false}) {
      SCOPED_TRACE(std::string(c.nome) + (aPagar ? " pagar" : " receber"));
      const bool aceito = c.valor == 999999999;
      const QString esperado =
          c.mensagem ? QString::fromUtf8(c.mensagem) : QStringLiteral("O valor do título ") + limite;
      QString id;
      try {
        id = aPagar ? novaPagar(c.valor) : novaReceber(c.valor);
        EXPECT_TRUE(aceito) << "aceito";
      } catch (const AppException& e) {
        EXPECT_FALSE(aceito);
        EXPECT_EQ(e.mensagem(), esperado);
      }
      EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE valor_centavos = ? AND id LIKE ?")
                           .arg(aPagar ? QStringLiteral("contas_pagar") : QStringLiteral("contas_receber")),
                       {c.valor, pre_ + QLatin1Char('%')}),
                aceito ? 1 : 0);
    }
  }
  // an update to a hostile value leaves the stored one
  const QString id = novaPagar(10000);
  ContaPagarModel editada = ContaPagarModel::fromMap(linha("contas_pagar", id));
  for (const qint64 v : {qint64(0), qint64(-1), kMax}) {
    editada.valorCentavos = v;
    EXPECT_THROW(pagar().update(editada), AppException);
    EXPECT_EQ(linha("contas_pagar", id).value("valor_centavos").toLongLong(), 10000);
  }
  // settlements: the amount and the interest within the ceiling
  const struct {
    const char* nome;
    qint64 valor, juros;
    const char* mensagem;
  } baixas[] = {
      {"valor_acima", 1000000000, 0, "O valor pago passa do limite de R$ 9.999.999,99."},
      {"valor_int64", kMax, 0, "O valor pago passa do limite de R$ 9.999.999,99."},
      {"juros_acima", 1000, 1000000000000000LL, "O valor de juros e multa passa do limite de R$ 9.999.999,99."},
  };
  for (const auto& c : baixas) {
    SCOPED_TRACE(c.nome);
    PedidoBaixaTitulo p = pedido(id, c.valor);
    p.jurosMultaCentavos = c.juros;
    try {
      pagar().baixarPagamento(p);
      ADD_FAILURE() << "aceita";
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
    }
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?"), {id}), 0);
    EXPECT_EQ(saldoConta(), 50000);
  }
  // a money account opened with more than a shop holds, either way
  for (const qint64 saldo : {qint64(100000000000000000LL), qint64(-1000000000), kMax}) {
    LocalContaModel conta;
    conta.id = pre_ + QStringLiteral("conta-%1").arg(saldo);
    conta.nome = QStringLiteral("Cofre");
    conta.saldoInicialCentavos = conta.saldoAtualCentavos = saldo;
    try {
      LocalContaRepository(db_, fila_).insert(conta);
      ADD_FAILURE() << "aceita " << saldo;
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QStringLiteral("O saldo inicial da conta ") + limite);
    }
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE id = ?"), {conta.id}), 0);
  }
}

// The outbox step as it runs in the program: a title's edit raises its version where it is queued,
// unless its writer raised it already.
void sobeVersaoDoTitulo(OutboxDeTeste& o) {
  o.aoEnfileirar = [](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
    if ((e.entity == QLatin1String("contas_pagar") || e.entity == QLatin1String("contas_receber")) &&
        e.operation != QLatin1String("DELETE") && e.row.value(QStringLiteral("version")).toInt() != e.baseVersion + 1)
      tx.rawUpdate(QStringLiteral("UPDATE %1 SET version = version + 1 WHERE id = ?").arg(e.entity), {e.entityId});
  };
}

// A title's form writes what it edits over the version it read: a copy read before a settlement
// made elsewhere is refused (the title stays paid, its settlement in force, a second payment
// refused), a fresh copy keeps the settlement's figures, and a face value below what was paid is
// refused, above it the balance follows. For both kinds of title.
TEST_P(TitulosBaixaEngineTest, TheFormWritesWhatItEditsOverTheVersionItRead) {
  sobeVersaoDoTitulo(fila_);
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (const bool aPagar : {true, false}) {
    SCOPED_TRACE(aPagar ? "pagar" : "receber");
    const QString tabela = aPagar ? QStringLiteral("contas_pagar") : QStringLiteral("contas_receber");
    const QString pago = aPagar ? QStringLiteral("valor_pago_centavos") : QStringLiteral("valor_recebido_centavos");
    const QString id = aPagar ? novaPagar(123456) : novaReceber(123456);
    const DbRow copia = linha(tabela, id);  // the form another terminal opened
    OutboxDeTeste o;
    sobeVersaoDoTitulo(o);
    if (aPagar)
      ContaPagarRepository(outro, o).baixarPagamento(pedido(id, 123456));
    else
      ContaReceberRepository(outro, o).baixarRecebimento(pedido(id, 123456));
    const auto salvar = [&](const DbRow& r, const QString& descricao, qint64 valor) {
      if (aPagar) {
        ContaPagarModel c = ContaPagarModel::fromMap(r);
        c.descricao = descricao;
        c.valorCentavos = valor;
        return pagar().update(c);
      }
      ContaReceberModel c = ContaReceberModel::fromMap(r);
      c.descricao = descricao;
      c.valorCentavos = valor;
      return receber().update(c);
    };
    EXPECT_THROW(salvar(copia, QStringLiteral("Editada de cópia velha"), 123456), AppException);
    DbRow agora = linha(tabela, id);
    EXPECT_EQ(agora.value("status").toString(), aPagar ? "PAGO" : "RECEBIDO");
    EXPECT_EQ(agora.value(pago).toLongLong(), 123456);
    EXPECT_NE(agora.value("descricao").toString(), "Editada de cópia velha");
    EXPECT_THROW(aPagar ? pagar().baixarPagamento(pedido(id, 123456)) : receber().baixarRecebimento(pedido(id, 123456)),
                 AppException);

    // a fresh copy: the edit lands, the settlement's figures stay
    EXPECT_EQ(salvar(agora, QStringLiteral("Descrição nova"), 123456), 1);
    agora = linha(tabela, id);
    EXPECT_EQ(agora.value("descricao").toString(), "Descrição nova");
    EXPECT_EQ(agora.value("status").toString(), aPagar ? "PAGO" : "RECEBIDO");
    EXPECT_EQ(agora.value(pago).toLongLong(), 123456);

    // below what was paid: refused; above it: the title reopens for the difference
    EXPECT_THROW(salvar(agora, QStringLiteral("Menor"), 100000), AppException);
    EXPECT_EQ(linha(tabela, id).value("valor_centavos").toLongLong(), 123456);
    EXPECT_EQ(salvar(linha(tabela, id), QStringLiteral("Maior"), 150000), 1);
    agora = linha(tabela, id);
    EXPECT_EQ(agora.value("valor_centavos").toLongLong(), 150000);
    EXPECT_EQ(agora.value("status").toString(), aPagar ? "PARCIALMENTE_PAGO" : "PARCIALMENTE_RECEBIDO");
    EXPECT_EQ(agora.value(pago).toLongLong(), 123456);
    if (agora.contains(QStringLiteral("saldo_centavos")))
      EXPECT_EQ(agora.value("saldo_centavos").toLongLong(), 150000 - 123456);
  }
  outro->close();
}

// A title cancelled or deleted on one terminal while another settles it ends one way only: settled
// and in force, or cancelled (deleted) with nothing settled. Payables and receivables, both ways.
TEST_P(TitulosBaixaEngineTest, CancelOrDeleteWhileSettledEndsOneWayOnly) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  struct Caso {
    bool aPagar;
    bool excluir;
  };
  for (const Caso c : {Caso{true, false}, Caso{true, true}, Caso{false, false}, Caso{false, true}}) {
    const QString tabela = c.aPagar ? QStringLiteral("contas_pagar") : QStringLiteral("contas_receber");
    for (int rodada = 0; rodada < 4; ++rodada) {
      SCOPED_TRACE(tabela.toStdString() + (c.excluir ? " excluída" : " cancelada") + " rodada " +
                   std::to_string(rodada));
      const QString id = c.aPagar ? novaPagar(4000) : novaReceber(4000);
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        OutboxDeTeste o;
        try {
          if (terminal == 0) {
            if (c.aPagar)
              ContaPagarRepository(d, o).baixarPagamento(pedido(id, 4000));
            else
              ContaReceberRepository(d, o).baixarRecebimento(pedido(id, 4000));
          } else if (c.excluir) {
            if (c.aPagar)
              ContaPagarRepository(d, o).remove(id);
            else
              ContaReceberRepository(d, o).remove(id);
          } else if (c.aPagar) {
            ContaPagarRepository(d, o).cancelarConta(id, QStringLiteral("desistência"));
          } else {
            ContaReceberRepository(d, o).cancelarConta(id, QStringLiteral("desistência"));
          }
        } catch (const AppException&) {
          // the one that came second is refused
        }
      });
      const DbRow t = linha(tabela, id);
      const bool fora = t.value("status").toString() == QLatin1String("CANCELADO") ||
                        !t.value("deletado_em").isNull() && !t.value("deletado_em").toString().isEmpty();
      const qint64 efetivadas =
          db_->firstIntValue(
                 QStringLiteral("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA'"),
                 {id})
              .value_or(-1);
      EXPECT_NE(fora, efetivadas == 1) << "status " << t.value("status").toString().toStdString() << ", " << efetivadas
                                       << " baixa(s) em vigor";
    }
  }
  outro->close();
}

// A list's copy shows a title open while another terminal cancels it: the stale cancellation is
// refused and the first one's reason stands; two cancellations released together land once.
TEST_P(TitulosBaixaEngineTest, AStaleCancellationNeverCancelsATitleAgain) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const auto cancelar = [&](const std::shared_ptr<Database>& d, bool aPagar, const QString& id, const QString& motivo) {
    OutboxDeTeste o;
    return aPagar ? ContaPagarRepository(d, o).cancelarConta(id, motivo)
                  : ContaReceberRepository(d, o).cancelarConta(id, motivo);
  };
  for (const bool aPagar : {true, false}) {
    const QString tabela = aPagar ? QStringLiteral("contas_pagar") : QStringLiteral("contas_receber");
    SCOPED_TRACE(tabela.toStdString());
    const QString id = aPagar ? novaPagar(4000) : novaReceber(4000);
    ASSERT_EQ(linha(tabela, id).value("status").toString(), "PENDENTE");  // what the list shows
    EXPECT_TRUE(cancelar(outro, aPagar, id, QStringLiteral("no outro terminal")));
    const QString versao = linha(tabela, id).value("version").toString();
    try {
      cancelar(db_, aPagar, id, QStringLiteral("da cópia velha"));
      ADD_FAILURE() << "a stale cancellation was accepted";
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QStringLiteral("Este título já está cancelado."));
    }
    const DbRow t = linha(tabela, id);
    EXPECT_EQ(t.value("status").toString(), "CANCELADO");
    EXPECT_EQ(t.value("motivo_cancelamento").toString(), "no outro terminal");
    EXPECT_EQ(t.value("version").toString(), versao);

    for (int rodada = 0; rodada < 4; ++rodada) {
      SCOPED_TRACE("rodada " + std::to_string(rodada));
      const QString juntos = aPagar ? novaPagar(4000) : novaReceber(4000);
      std::atomic<int> aceitas{0}, recusas{0};
      emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
        try {
          if (cancelar(d, aPagar, juntos, QStringLiteral("terminal %1").arg(terminal))) ++aceitas;
        } catch (const AppException&) {
          ++recusas;
        }
      });
      EXPECT_EQ(aceitas.load(), 1);
      EXPECT_EQ(recusas.load(), 1);
    }
  }
  outro->close();
}

// An invoice cancelled while its title is being settled on another terminal: what was received
// stays received, and only what was still owed goes. Never a cancelled title holding money, nor a
// title cut below what was received.
TEST_P(TitulosBaixaEngineTest, AnInvoiceCancelledWhileItsTitleIsSettledKeepsWhatWasReceived) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString origem = pre_ + QStringLiteral("nfse-%1").arg(rodada);
    ContaReceberModel c;
    c.id = pre_ + UuidUtil::v4().left(8);
    c.descricao = QStringLiteral("NFS-e");
    c.clienteNome = QStringLiteral("Tomador");
    c.valorCentavos = 4000;
    c.dataEmissao = kVencimento.addDays(-10);
    c.dataVencimento = kVencimento;
    c.origemTipo = QStringLiteral("NFSE");
    c.origemId = origem;
    receber().insert(c);
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0) {
          ContaReceberRepository(d, o).baixarRecebimento(pedido(c.id, 1500));
        } else {
          d->transaction([&](DatabaseTransaction& tx) {
            ContaReceberRepository::cancelarDaOrigem(tx, o, QStringLiteral("NFSE"), origem, QStringLiteral("cancelada"),
                                                     QStringLiteral("2026-12-10T15:00:00.000Z"));
          });
        }
      } catch (const AppException&) {
        // the settlement that came after the cancellation is refused
      }
    });
    const DbRow t = linha("contas_receber", c.id);
    const qint64 recebido =
        numero(QStringLiteral("SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE titulo_id = ? AND "
                              "status = 'EFETIVADA'"),
               {c.id});
    const QString status = t.value("status").toString();
    if (status == QLatin1String("CANCELADO")) {
      EXPECT_EQ(recebido, 0) << "cancelled with money received";
    } else {
      EXPECT_EQ(recebido, 1500) << status.toStdString();
      EXPECT_EQ(t.value("valor_recebido_centavos").toLongLong(), 1500);
      // the cancellation came after: what was owed is gone, the title ends at what was received
      EXPECT_EQ(t.value("valor_centavos").toLongLong(), 1500) << status.toStdString();
      EXPECT_EQ(status, QStringLiteral("RECEBIDO"));
    }
    confereDinheiro({c.id});
  }
  outro->close();
}

// An NFS-e cancelled with nothing, part or all of its title received: the title keeps what was
// received and owes nothing, through every later move: each receipt reversed (it ends cancelled),
// the repair at the finance screen's load, and a new settlement, which is refused. The bank and the
// cash book end as the settlements in force say.
TEST_P(TitulosBaixaEngineTest, ACancelledInvoicesTitleOwesNothingThroughReversalsRepairsAndSettlements) {
  // the repair is the program's own work at the finance screen's load
  const auto reparar = [&] {
    const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("reparo dos títulos"));
    receber().sanitizarDadosInconsistentes();
  };
  struct Caso {
    const char* nome;
    QList<qint64> recebimentos;
  };
  for (const Caso& caso : {Caso{"nada recebido", {}}, Caso{"parte recebida", {400}},
                           Caso{"parte em duas vezes", {200, 200}}, Caso{"tudo recebido", {1000, 500}}}) {
    SCOPED_TRACE(caso.nome);
    const QString origem = pre_ + UuidUtil::v4().left(8);
    ContaReceberModel c;
    c.id = pre_ + UuidUtil::v4().left(8);
    c.descricao = QStringLiteral("NFS-e");
    c.clienteNome = QStringLiteral("Tomador");
    c.valorCentavos = 1500;
    c.dataEmissao = kVencimento.addDays(-10);
    c.dataVencimento = kVencimento;
    c.origemTipo = QStringLiteral("NFSE");
    c.origemId = origem;
    receber().insert(c);
    for (qint64 v : caso.recebimentos) receber().baixarRecebimento(pedido(c.id, v));
    db_->transaction([&](DatabaseTransaction& tx) {
      ContaReceberRepository::cancelarDaOrigem(tx, fila_, QStringLiteral("NFSE"), origem,
                                               QStringLiteral("NFS-e cancelada"),
                                               QStringLiteral("2026-12-11T10:00:00.000Z"));
    });
    // what the title still owes, as the lists read it
    const auto devido = [&] {
      const DbRow t = linha("contas_receber", c.id);
      if (t.value("status").toString() == QLatin1String("CANCELADO")) return qint64(0);
      return t.value("valor_centavos").toLongLong() - t.value("valor_recebido_centavos").toLongLong();
    };
    const auto confere = [&](const char* quando) {
      SCOPED_TRACE(quando);
      EXPECT_EQ(devido(), 0);
      const DbRow t = linha("contas_receber", c.id);
      if (t.value("status").toString() != QLatin1String("CANCELADO"))
        EXPECT_EQ(t.value("saldo_centavos").toLongLong(), 0);
      try {
        receber().baixarRecebimento(pedido(c.id, 100));
        ADD_FAILURE() << "recebimento aceito num título de documento cancelado";
      } catch (const AppException&) {
      }
      reparar();
      EXPECT_EQ(devido(), 0) << "depois do reparo";
      confereDinheiro({c.id});
    };
    confere("cancelada");
    QList<TituloBaixaModel> baixas = receber().obterHistoricoBaixas(c.id);
    for (const TituloBaixaModel& b : baixas) {
      ASSERT_TRUE(receber().estornarBaixa(c.id, b.id, QStringLiteral("devolvido ao tomador")));
      confere("recebimento estornado");
    }
    EXPECT_EQ(linha("contas_receber", c.id).value("status").toString(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(saldoConta(), 50000);
  }
  // a title the reversal of an older release left owed again is repaired at the load
  ContaReceberModel velho;
  velho.id = pre_ + UuidUtil::v4().left(8);
  velho.descricao = QStringLiteral("NFS-e");
  velho.clienteNome = QStringLiteral("Tomador");
  velho.valorCentavos = 400;
  velho.dataEmissao = kVencimento.addDays(-10);
  velho.dataVencimento = kVencimento;
  velho.origemTipo = QStringLiteral("NFSE");
  velho.origemId = pre_ + QStringLiteral("nfse-velha");
  receber().insert(velho);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET motivo_cancelamento = ? WHERE id = ?"),
                   {QStringLiteral("NFS-e cancelada"), velho.id});
  });
  reparar();
  EXPECT_EQ(linha("contas_receber", velho.id).value("status").toString(), QStringLiteral("CANCELADO"));
}

// Two terminals save the same copy at once: one edit lands, the other is refused, never both.
TEST_P(TitulosBaixaEngineTest, TwoSavesOfOneCopyLandOnce) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 0; rodada < 6; ++rodada) {
    const QString id = novaPagar(5000);
    const DbRow copia = linha("contas_pagar", id);
    std::mutex m;
    int aceitas = 0, recusas = 0;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      sobeVersaoDoTitulo(o);
      ContaPagarModel c = ContaPagarModel::fromMap(copia);
      c.descricao = QStringLiteral("Terminal %1").arg(terminal);
      try {
        const int n = ContaPagarRepository(d, o).update(c);
        std::lock_guard lock(m);
        (n == 1 ? aceitas : recusas)++;
      } catch (const AppException&) {
        std::lock_guard lock(m);
        ++recusas;
      }
    });
    EXPECT_EQ(aceitas, 1);
    EXPECT_EQ(recusas, 1);
    EXPECT_EQ(linha("contas_pagar", id).value("version").toInt(), copia.value("version").toInt() + 1);
  }
  outro->close();
}

// The list's cards add every title, not the page the list loaded: 50 settled titles due first and
// 60 open ones after them, some due today and some overdue.
TEST_P(TitulosBaixaEngineTest, TheCardsAddEveryTitleWhateverPageIsLoaded) {
  const QDate hoje = QDate::currentDate();
  const auto titulo = [&](const QString& tabela, const QDateTime& vencimento, const char* status, qint64 pago) {
    const bool receber = tabela == QLatin1String("contas_receber");
    QVariantMap r{{"id", pre_ + UuidUtil::v4().left(12)},
                  {"descricao", "Título " + pre_},
                  {"valor_centavos", 10000},
                  {"data_emissao", DateFormatter::toIsoString(vencimento.addDays(-30))},
                  {"data_vencimento", DateFormatter::toIsoString(vencimento)},
                  {"status", status},
                  {receber ? "valor_recebido_centavos" : "valor_pago_centavos", pago},
                  {"criado_em", "2026-01-01T00:00:00.000Z"}};
    if (receber) r.insert("cliente_nome", "Cliente");
    if (pago > 0) r.insert(receber ? "data_recebimento" : "data_pagamento", DateFormatter::toIsoString(vencimento));
    // the test's own data, as another terminal's pull would have left it
    guarda_.semVigiar([&] { db_->insert(tabela, r); });
  };
  for (const QString tabela : {QStringLiteral("contas_pagar"), QStringLiteral("contas_receber")}) {
    SCOPED_TRACE(tabela.toStdString());
    const bool receber = tabela == QLatin1String("contas_receber");
    // the titles other tests of this run left on the server's database are out of these sums
    guarda_.semVigiar([&] {
      db_->rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ? WHERE id NOT LIKE ?").arg(tabela),
                     {QStringLiteral("2026-01-01T00:00:00.000Z"), pre_ + QLatin1Char('%')});
    });
    for (int i = 0; i < 50; ++i)
      titulo(tabela, QDateTime(hoje.addYears(-2), QTime(12, 0)).addDays(i), receber ? "RECEBIDO" : "PAGO", 10000);
    for (int i = 0; i < 55; ++i) titulo(tabela, QDateTime(hoje.addDays(10 + i), QTime(12, 0)), "PENDENTE", 0);
    for (int i = 0; i < 2; ++i) titulo(tabela, QDateTime(hoje, QTime(12, 0)), "PENDENTE", 0);
    for (int i = 0; i < 3; ++i) titulo(tabela, QDateTime(hoje.addDays(-5), QTime(12, 0)), "PENDENTE", 0);
    titulo(tabela, QDateTime(hoje, QTime(10, 0)), receber ? "RECEBIDO" : "PAGO", 10000);  // settled today
    FinanceiroProvider f(db_, fila_);
    if (receber) {
      f.carregarContasReceber();
      ASSERT_EQ(f.contasReceber().size(), 50);  // one page
      EXPECT_EQ(f.totalReceberPendenteCentavos(), 600000);
      EXPECT_EQ(f.totalReceberVencendoHojeCentavos(), 20000);
      EXPECT_EQ(f.totalReceberVencidoCentavos(), 30000);
      EXPECT_EQ(f.totalReceberRecebidoMesCentavos(), 10000);
    } else {
      f.carregarContasPagar();
      ASSERT_EQ(f.contasPagar().size(), 50);
      EXPECT_EQ(f.totalPagarPendenteCentavos(), 600000);
      EXPECT_EQ(f.totalPagarVencendoHojeCentavos(), 20000);
      EXPECT_EQ(f.totalPagarVencidoCentavos(), 30000);
      EXPECT_EQ(f.totalPagarPagoMesCentavos(), 10000);
    }
  }
}

// The lists' counts come from the records as their sums do: 300 titles, of which the page holds
// 50. The month's paid or received is its settlements by their dates: a title settled across two
// months adds only this month's part.
TEST_P(TitulosBaixaEngineTest, TheCountsAndTheMonthsSettlementsComeFromTheRecords) {
  const QDate hoje = QDate::currentDate();
  const QDate mes(hoje.year(), hoje.month(), 1);
  for (const QString& tabela : {QStringLiteral("contas_pagar"), QStringLiteral("contas_receber")}) {
    SCOPED_TRACE(tabela.toStdString());
    const bool receber = tabela == QLatin1String("contas_receber");
    const char* quitado = receber ? "RECEBIDO" : "PAGO";
    const QString colunaPago =
        receber ? QStringLiteral("valor_recebido_centavos") : QStringLiteral("valor_pago_centavos");
    const QString colunaData = receber ? QStringLiteral("data_recebimento") : QStringLiteral("data_pagamento");
    guarda_.semVigiar([&] {
      db_->rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ? WHERE id NOT LIKE ?").arg(tabela),
                     {QStringLiteral("2026-01-01T00:00:00.000Z"), pre_ + QLatin1Char('%')});
    });
    const auto titulo = [&](const QDateTime& vencimento, const char* status, qint64 pago,
                            const std::optional<QDateTime>& quitadoEm) {
      const QString id = pre_ + UuidUtil::v4().left(12);
      QVariantMap r{{"id", id},
                    {"descricao", "Título " + pre_},
                    {"valor_centavos", 10000},
                    {"data_emissao", DateFormatter::toIsoString(vencimento.addDays(-30))},
                    {"data_vencimento", DateFormatter::toIsoString(vencimento)},
                    {"status", status},
                    {colunaPago, pago},
                    {"criado_em", "2026-01-01T00:00:00.000Z"}};
      if (receber) r.insert("cliente_nome", "Cliente");
      if (quitadoEm) r.insert(colunaData, DateFormatter::toIsoString(*quitadoEm));
      guarda_.semVigiar([&] { db_->insert(tabela, r); });
      return id;
    };
    const auto baixa = [&](const QString& tituloId, const QDateTime& quando, qint64 valor) {
      guarda_.semVigiar([&] {
        db_->insert("titulo_baixas", {{"id", UuidUtil::v7()},
                                      {"tipo", receber ? "RECEBER" : "PAGAR"},
                                      {"titulo_id", tituloId},
                                      {"data_baixa", DateFormatter::toIsoString(quando)},
                                      {"valor_pago_centavos", valor},
                                      {"juros_multa_centavos", 0},
                                      {"desconto_centavos", 0},
                                      {"status", "EFETIVADA"},
                                      {"criado_em", "2026-01-01T00:00:00.000Z"}});
      });
    };
    for (int i = 0; i < 120; ++i) titulo(QDateTime(hoje.addDays(-5 - i % 7), QTime(12, 0)), "PENDENTE", 0, {});
    for (int i = 0; i < 120; ++i) titulo(QDateTime(hoje.addDays(10 + i % 9), QTime(12, 0)), "PENDENTE", 0, {});
    // settled long ago, from before settlements were kept apart
    for (int i = 0; i < 58; ++i) {
      const QDateTime antes(hoje.addYears(-2).addDays(i), QTime(12, 0));
      titulo(antes, quitado, 10000, antes);
    }
    // 40,00 paid last month and 60,00 this month, its last settlement dating the title
    const QDateTime esteMes(mes.addDays(std::min(hoje.day() - 1, 1)), QTime(0, 30));
    const QString dividido = titulo(QDateTime(mes.addDays(-10), QTime(12, 0)), quitado, 10000, esteMes);
    baixa(dividido, QDateTime(mes.addMonths(-1).addDays(3), QTime(12, 0)), 4000);
    baixa(dividido, esteMes, 6000);
    // settled this month in one go, with its settlement
    const QString inteiro = titulo(QDateTime(mes.addDays(-3), QTime(12, 0)), quitado, 10000, esteMes);
    baixa(inteiro, esteMes, 10000);

    FinanceiroProvider f(db_, fila_);
    if (receber)
      f.carregarContasReceber();
    else
      f.carregarContasPagar();
    ASSERT_EQ(receber ? f.contasReceber().size() : f.contasPagar().size(), 50);  // one page
    const TituloComum::Totais& s = receber ? f.somasReceber() : f.somasPagar();
    EXPECT_EQ(s.abertos, 240);
    EXPECT_EQ(s.vencidos, 120);
    EXPECT_EQ(s.quitadosNoMes, 2);
    EXPECT_EQ(s.vencido, 120 * 10000);
    // 60,00 + 100,00: the 40,00 of last month stays in last month
    EXPECT_EQ(receber ? f.totalReceberRecebidoMesCentavos() : f.totalPagarPagoMesCentavos(), 6000 + 10000);
  }
}

// A receivable's settlement learns its tables' layouts on the connection's first one: the next
// reads none of them again, and asks once whether the title's document was cancelled.
TEST_P(TitulosBaixaEngineTest, ASettlementReadsNoLayoutAfterTheConnectionsFirst) {
  auto* arquivo = dynamic_cast<SqliteDatabase*>(db_.get());
  if (!arquivo) GTEST_SKIP() << "the statements are counted on the file's connection";
  receber().baixarRecebimento(pedido(novaReceber(10000), 1000));
  const QString segundo = novaReceber(10000);
  ComandosGravados comandos(arquivo->handle());
  receber().baixarRecebimento(pedido(segundo, 1000));
  comandos.parar();
  EXPECT_EQ(comandos.vezes("table_info"), 0) << comandos.textos().filter("table_info").join('\n').toStdString();
  EXPECT_EQ(comandos.vezes("pragma_table_list"), 0);
  EXPECT_EQ(comandos.vezes("FROM nfse n"), 1);
  EXPECT_EQ(linha("contas_receber", segundo).value("valor_recebido_centavos").toLongLong(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Motores, TitulosBaixaEngineTest,
                         ::testing::Values(MotorTitulos{"sqlite", DatabaseType::sqlite},
                                           MotorTitulos{"postgresql", DatabaseType::postgresql},
                                           MotorTitulos{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
