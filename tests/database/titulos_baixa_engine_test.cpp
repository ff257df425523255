// Payable and receivable titles, their settlements and reversals on every engine, on databases
// the program itself built (a copy of the local file; server databases made by the program's
// server migrations). Each settlement and reversal is read back from every table it touches.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "banco_do_programa.h"
#include "scratch_databases.h"
#include "services/policy/operation_dependency_service.h"
#include "support/banco_modelo.h"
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
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite)
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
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
  }
  void TearDown() override {
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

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
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?"), {id}), 0);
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
  const QString caixa = abrirCaixa();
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
  EXPECT_TRUE(receber().estornarBaixa(id, baixaDinheiro, QStringLiteral("engano")));
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), antes);

  db_->rawUpdate(QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE id = ?"), {caixa});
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
  db_->insert("vendas", {{"id", venda},
                         {"numero_venda", pre_ + QStringLiteral("1")},
                         {"data_hora", "2026-12-01T10:00:00.000Z"},
                         {"subtotal_centavos", 3000},
                         {"total_centavos", 3000},
                         {"forma_pagamento", "Fiado"},
                         {"status", "FINALIZADA"}});
  const QString id = novaReceber(3000, venda);
  EXPECT_FALSE(OperationDependencyService::instance().analyzeDependencies(*db_, venda, EntityType::SALE).hasBlocking());
  receber().baixarRecebimento(pedido(id, 3000));
  EXPECT_TRUE(OperationDependencyService::instance().analyzeDependencies(*db_, venda, EntityType::SALE).hasBlocking());
  EXPECT_THROW(receber().remove(id), AppException);
}

INSTANTIATE_TEST_SUITE_P(Motores, TitulosBaixaEngineTest,
                         ::testing::Values(MotorTitulos{"sqlite", DatabaseType::sqlite},
                                           MotorTitulos{"postgresql", DatabaseType::postgresql},
                                           MotorTitulos{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
