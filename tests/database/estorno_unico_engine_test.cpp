// An approval is given back once, whichever terminal acts on it, on every engine, through the
// payment services against the provider's stand-in: the act that refunds takes the stored row
// before the provider is asked, the other terminal's refund or record of a refund made outside is
// refused meanwhile, the provider's answer is recorded whatever it is, and an approval a sale
// received is never refunded by a closing that still holds its copy. A table's account is charged
// no more than it owes, counting what already stands on it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/test_env.h"

namespace {

struct MotorEstorno {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorEstorno& m, std::ostream* os) { *os << m.nome; }

using S = PaymentTransactionStatus;

// One terminal of the store: its own database object and payment services.
struct TerminalDeEstorno {
  std::shared_ptr<Database> db;
  OutboxDeTeste fila;
  std::unique_ptr<PagamentoAcompanhamentoService> acomp;
  std::unique_ptr<PagamentoHubService> hub;
};

class EstornoUnicoTest : public ::testing::TestWithParam<MotorEstorno> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    a_.db = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    b_.db = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    empresa_ = pre_ + QStringLiteral("emp");
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-estorno-unico"));
    provedor_.start();
    ConfiguracaoRepository(a_.db).set(StonePaymentService::kChaveUrlProducao, provedor_.baseUrl() + "/v1/");
    PagamentoLoggerService::instance().configurar(a_.db, &relogio_, dir_.filePath("logs"));
    for (TerminalDeEstorno* t : {&a_, &b_}) {
      PagamentoProvedorContexto ctx;
      ctx.database = t->db;
      ctx.outbox = &t->fila;
      ctx.clock = &relogio_;
      ctx.limiteRequisicaoMs = 3000;
      t->acomp = std::make_unique<PagamentoAcompanhamentoService>(nullptr, &relogio_);
      PagamentoHubService::Dependencias d;
      d.contexto = ctx;
      d.acompanhamento = t->acomp.get();
      const QString device = pre_ + (t == &a_ ? QStringLiteral("device-a") : QStringLiteral("device-b"));
      d.deviceId = [device] { return device; };
      t->hub = std::make_unique<PagamentoHubService>(d);
      t->acomp->usarHub(t->hub.get());
    }
    PagamentoIntegracaoModel i(empresa_, PaymentProviderType::STONE);
    i.ativo = true;
    i.stoneApiKey = QStringLiteral("sk_teste");
    PagamentoIntegracaoRepository(a_.db, &a_.fila).save(i);
    PagamentoTerminalModel maquina(empresa_, PaymentProviderType::STONE, pre_ + QStringLiteral("EXT"),
                                   QStringLiteral("Balcão 1"));
    maquina.id = pre_ + QStringLiteral("m-stone");
    maquina.statusConexao = QStringLiteral("ONLINE");
    PagamentoTerminalRepository(a_.db, &a_.fila).save(maquina);
    maquina_ = maquina.id;
  }
  void TearDown() override {
    for (TerminalDeEstorno* t : {&a_, &b_})
      if (t->acomp) t->acomp->dispose();
    for (int i = 0; i < 5; ++i) {
      QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
      QCoreApplication::processEvents();
    }
    for (TerminalDeEstorno* t : {&a_, &b_}) {
      t->hub.reset();
      t->acomp.reset();
    }
    provedor_.stop();
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }

  // An approved Stone payment no sale took, charged an hour ago: on the payments to refund.
  QString aprovada(const QString& nome, const std::optional<ContaDaCobranca>& conta = std::nullopt) {
    const auto preparo = preparoDoTeste();
    const QString id = pre_ + nome;
    PagamentoTransacaoModel t = PagamentoTransacaoModel::fromMap({{"id", id},
                                                                  {"idempotency_key", "k-" + id},
                                                                  {"empresa_id", empresa_},
                                                                  {"provider", "STONE"},
                                                                  {"terminal_id", maquina_},
                                                                  {"provider_order_id", "ord-" + id},
                                                                  {"provider_transaction_id", "stx-" + id},
                                                                  {"amount_cents", 3000},
                                                                  {"payment_method_tipo", "DEBITO"},
                                                                  {"status", "APPROVED"},
                                                                  {"criado_em", "2026-03-09T16:00:00.000Z"}});
    t.conta = conta;
    a_.hub->transacoes().save(t);
    return id;
  }
  QString caminhoEstorno(const QString& id) const { return "/v1/pos/transactions/stx-" + id + "/refund"; }
  ProvedorPagamentoStandIn::Resposta estornado(const QString& id) const {
    return {200, QStringLiteral(R"({"status":"REFUNDED","transaction_id":"stx-%1","amount":3000})").arg(id).toUtf8()};
  }
  PagamentoTransacaoModel lida(const QString& id) { return *a_.hub->transacoes().getById(id); }
  QStringList eventos(const QString& id) {
    QStringList r;
    for (const DbRow& l : a_.db->rawQuery(
             QStringLiteral("SELECT event_type FROM payment_events WHERE transaction_id = ? ORDER BY criado_em, id"),
             {id}))
      r << l.value("event_type").toString();
    return r;
  }
  QStringList aEstornar(TerminalDeEstorno& t) {
    QStringList r;
    for (const auto& p : t.hub->listarPagamentosAEstornar()) r << p.id;
    return r;
  }
  // What the sale that received the approval leaves: its payment line naming it, the approval its.
  void vendaRecebeu(const QString& transacao) {
    const auto preparo = preparoDoTeste();
    const QString venda = pre_ + QStringLiteral("venda-") + transacao.right(4);
    a_.db->rawInsert(
        QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status) "
                       "VALUES (?, ?, '2026-03-09T17:00:00.000Z', 3000, 3000, 'FINALIZADA')"),
        {venda, venda});
    a_.db->rawInsert(QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, "
                                    "valor_recebido_centavos, data_hora, payment_transaction_id) VALUES (?, ?, "
                                    "'Cartão de Débito', 3000, 3000, '2026-03-09T17:00:00.000Z', ?)"),
                     {venda + QStringLiteral("-p"), venda, transacao});
    a_.db->rawUpdate(QStringLiteral("UPDATE payment_transactions SET sale_id = ? WHERE id = ? AND status = 'APPROVED'"),
                     {venda, transacao});
  }

  QTemporaryDir dir_;
  QString pre_, empresa_, fraseAntes_, maquina_;
  ManualClock relogio_{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  ProvedorPagamentoStandIn provedor_;
  TerminalDeEstorno a_, b_;
};

// Terminal A asks Stone for the refund of an entry of the payments to refund; while Stone is being
// asked, terminal B records a refund made outside, or asks its own: B is told the refund is under
// way and writes nothing; A's answer (refunded or refused) is the record. Two terminals pressing
// "Estornar" together send one request.
TEST_P(EstornoUnicoTest, AnEntryOfThePaymentsToRefundIsRefundedByOneTerminalOnly) {
  const struct {
    const char* nome;
    bool stoneEstorna;
    bool bEstornaTambem;  // B asks its own refund instead of recording one made outside
  } casos[] = {{"estorno feito fora durante o pedido", true, false},
               {"outro estorno durante o pedido", true, true},
               {"estorno recusado pela Stone", false, false}};
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = aprovada(QStringLiteral("lista-%1").arg(++n));
    ASSERT_TRUE(aEstornar(b_).contains(id));
    provedor_.enfileirar(
        "POST", caminhoEstorno(id),
        caso.stoneEstorna ? estornado(id) : ProvedorPagamentoStandIn::Resposta{200, R"({"status":"DECLINED"})"});
    std::optional<QString> recusaDeB;
    bool bGravou = false;
    provedor_.aoReceber([&](const ProvedorPagamentoStandIn::Pedido& p) {
      if (p.path != caminhoEstorno(id)) return;
      try {
        if (caso.bEstornaTambem)
          b_.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"));
        else
          b_.hub->registrarEstornoExterno(id, QStringLiteral("devolvido em dinheiro"));
        bGravou = true;
      } catch (const AppException& e) {
        recusaDeB = e.mensagem();
      }
    });
    const PagamentoTransacaoModel r = a_.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"));
    provedor_.aoReceber({});
    EXPECT_FALSE(bGravou);
    EXPECT_EQ(recusaDeB.value_or("").toStdString(),
              "O estorno deste pagamento já está em andamento em outro terminal. Aguarde a resposta da adquirente e "
              "atualize a lista.");
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 1);
    const QStringList e = eventos(id);
    EXPECT_EQ(e.count("ESTORNO_EXTERNO_REGISTRADO"), 0) << e.join(", ").toStdString();
    EXPECT_EQ(e.count("SOLICITACAO_ESTORNO"), 1) << e.join(", ").toStdString();
    if (caso.stoneEstorna) {
      EXPECT_EQ(r.status, S::REFUNDED);
      EXPECT_EQ(lida(id).status, S::REFUNDED);
      EXPECT_EQ(e.count("ESTORNO_CONFIRMADO"), 1) << e.join(", ").toStdString();
      EXPECT_FALSE(aEstornar(b_).contains(id));
    } else {
      // refused: the approval stands, listed again, and says why
      EXPECT_EQ(lida(id).status, S::APPROVED);
      EXPECT_EQ(e.count("ESTORNO_RECUSADO"), 1) << e.join(", ").toStdString();
      EXPECT_TRUE(aEstornar(b_).contains(id));
    }
  }

  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("juntos, rodada " + std::to_string(rodada));
    const QString id = aprovada(QStringLiteral("juntos-%1").arg(rodada));
    provedor_.fixar("POST", caminhoEstorno(id), estornado(id));
    std::atomic<int> estornaram{0}, recusados{0};
    emDoisTerminais(a_.db, b_.db, [&](const std::shared_ptr<Database>&, int terminal) {
      TerminalDeEstorno& t = terminal == 0 ? a_ : b_;
      try {
        if (t.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda")).status == S::REFUNDED)
          ++estornaram;
      } catch (const AppException&) {
        ++recusados;
      }
    });
    EXPECT_EQ(estornaram.load(), 1);
    EXPECT_EQ(recusados.load(), 1);
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 1);
    EXPECT_EQ(lida(id).status, S::REFUNDED);
    EXPECT_EQ(eventos(id).count("SOLICITACAO_ESTORNO"), 1);
  }
}

// A table's kept approval that another closing's sale received: the closing that still holds its
// line ("Estornar e sair", removing the line) is refused, nothing goes to Stone and the sale keeps
// its payment; raced at the same moment, the sale's taking and the refund never both happen.
TEST_P(EstornoUnicoTest, AKeptApprovalAnotherClosingsSaleReceivedIsNotRefunded) {
  const ContaDaCobranca conta{ContaDaCobranca::kMesa, pre_ + QStringLiteral("mesa"), {pre_ + QStringLiteral("ped")}};
  const QString id = aprovada(QStringLiteral("mesa-1"), conta);
  const PagamentoTransacaoModel copia = lida(id);  // the closing's line, read before the other's sale
  vendaRecebeu(id);
  provedor_.fixar("POST", caminhoEstorno(id), estornado(id));
  try {
    b_.hub->estornarTransacao(copia, OrigemReversao::vendaEmCurso);
    ADD_FAILURE() << "a payment a finished sale received was refunded";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem().toStdString(),
              "Este pagamento já foi recebido por uma venda finalizada e não pode ser estornado por aqui: o estorno "
              "dele é feito pelo cancelamento dessa venda.");
  }
  const LoteReversaoResultado lote =
      b_.hub->reverterLote(QStringLiteral("saída"), {copia}, OrigemReversao::vendaEmCurso);
  EXPECT_FALSE(lote.sucesso);
  EXPECT_TRUE(provedor_.pedidos("POST", caminhoEstorno(id)).isEmpty());
  EXPECT_EQ(lida(id).status, S::APPROVED);
  EXPECT_TRUE(eventos(id).isEmpty()) << eventos(id).join(", ").toStdString();

  // the sale's taking (as the sale's write makes it: over the approval) against the refund
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString outra = aprovada(QStringLiteral("mesa-corrida-%1").arg(rodada), conta);
    const PagamentoTransacaoModel linha = lida(outra);
    provedor_.fixar("POST", caminhoEstorno(outra), estornado(outra));
    std::atomic<bool> vendaLevou{false}, estornou{false};
    emDoisTerminais(a_.db, b_.db, [&](const std::shared_ptr<Database>& db, int terminal) {
      if (terminal == 1) {
        try {
          estornou = b_.hub->estornarTransacao(linha, OrigemReversao::vendaEmCurso).status == S::REFUNDED;
        } catch (const AppException&) {
        }
        return;
      }
      const QString venda = pre_ + QStringLiteral("venda-corrida-%1").arg(rodada);
      // the other terminal's sale, written in the act its checkout opens
      const EscopoDeOperacao ato =
          EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
      db->transaction([&](DatabaseTransaction& tx) {
        if (tx.rawUpdate(QStringLiteral("UPDATE payment_transactions SET sale_id = ? WHERE id = ? AND status = "
                                        "'APPROVED' AND (sale_id IS NULL OR sale_id = '')"),
                         {venda, outra}) != 1)
          return;
        tx.rawInsert(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, "
                                    "total_centavos, status) VALUES (?, ?, '2026-03-09T17:00:00.000Z', 3000, 3000, "
                                    "'FINALIZADA')"),
                     {venda, venda});
        tx.rawInsert(QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, "
                                    "valor_centavos, valor_recebido_centavos, data_hora, payment_transaction_id) "
                                    "VALUES (?, ?, 'Cartão de Débito', 3000, 3000, '2026-03-09T17:00:00.000Z', ?)"),
                     {venda + QStringLiteral("-p"), venda, outra});
        vendaLevou = true;
      });
    });
    EXPECT_NE(vendaLevou.load(), estornou.load()) << "the sale took it and it was refunded, or neither";
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(outra)).size(), estornou.load() ? 1 : 0);
    EXPECT_EQ(lida(outra).status, estornou.load() ? S::REFUNDED : S::APPROVED);
  }
}

// A closing opened before terminal A's approval of the whole bill charges it again: refused before
// the machine is asked. Two closings charging the whole bill at the same moment: one charge stands,
// the other is recorded and withdrawn from the machine.
TEST_P(EstornoUnicoTest, AChargeOnATablesAccountCountsWhatAlreadyStandsOnIt) {
  const QString mesa = pre_ + QStringLiteral("mesa-7");
  {
    const auto preparo = preparoDoTeste();
    a_.db->rawInsert(QStringLiteral("INSERT INTO restaurante_mesas (id, empresa_id, ambiente_id, numero, status, "
                                    "criado_em) VALUES (?, ?, 'salao', 7, 'OCUPADA', '2026-03-09T16:00:00.000Z')"),
                     {mesa, empresa_});
  }
  PagamentoTerminalModel maquina = *PagamentoTerminalRepository(a_.db, &a_.fila).getById(maquina_);
  const auto conta = [&](const QString& pedido, qint64 devido) {
    ContaDaCobranca c{ContaDaCobranca::kMesa, mesa, {pedido}};
    c.devidoCentavos = devido;
    return c;
  };
  const QString pedido = pre_ + QStringLiteral("ped-7");
  // A's approval of the whole bill stands on the account
  aprovada(QStringLiteral("mesa-7-a"), conta(pedido, 6314));
  {
    const auto preparo = preparoDoTeste();
    a_.db->rawUpdate(QStringLiteral("UPDATE payment_transactions SET amount_cents = 6314 WHERE id = ?"),
                     {pre_ + QStringLiteral("mesa-7-a")});
  }
  const auto pedidosAntes = provedor_.pedidos("POST", "/v1/pos/orders").size();
  try {
    b_.hub->iniciarCobranca(6314, {}, "DEBITO", std::nullopt, maquina, empresa_, std::nullopt, conta(pedido, 6314));
    ADD_FAILURE() << "the whole bill was charged again over its standing approval";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Esta conta já tem R$ 63,14 em pagamentos aprovados")))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(provedor_.pedidos("POST", "/v1/pos/orders").size(), pedidosAntes);
  EXPECT_EQ(a_.hub->transacoes().valorNaConta(ContaDaCobranca::kMesa, mesa), 6314);
  // what is still owed can be charged
  provedor_.enfileirar("POST", "/v1/pos/orders", {201, R"({"order_id":"ord-resto","status":"WAITING_PAYMENT"})"});
  EXPECT_EQ(
      b_.hub->iniciarCobranca(500, {}, "DEBITO", std::nullopt, maquina, empresa_, std::nullopt, conta(pedido, 6814))
          .status,
      S::WAITING_TERMINAL);

  // two closings of another table at once, each charging its whole bill
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString outraMesa = pre_ + QStringLiteral("mesa-corrida-%1").arg(rodada);
    {
      const auto preparo = preparoDoTeste();
      a_.db->rawInsert(QStringLiteral("INSERT INTO restaurante_mesas (id, empresa_id, ambiente_id, numero, status, "
                                      "criado_em) VALUES (?, ?, 'salao', ?, 'OCUPADA', '2026-03-09T16:00:00.000Z')"),
                       {outraMesa, empresa_, 20 + rodada});
    }
    const QString outroPedido = outraMesa + QStringLiteral("-ped");
    const QString ordem = QStringLiteral("ord-corrida-%1").arg(rodada);
    for (int i = 0; i < 2; ++i)
      provedor_.enfileirar(
          "POST", "/v1/pos/orders",
          {201, QStringLiteral(R"({"order_id":"%1-%2","status":"WAITING_PAYMENT"})").arg(ordem).arg(i).toUtf8()});
    provedor_.fixar("POST", "/v1/pos/orders/" + ordem + "-*", {200, R"({"status":"CANCELED"})"});
    std::atomic<int> cobradas{0}, recusadas{0};
    emDoisTerminais(a_.db, b_.db, [&](const std::shared_ptr<Database>&, int terminal) {
      TerminalDeEstorno& t = terminal == 0 ? a_ : b_;
      try {
        t.hub->iniciarCobranca(6314, {}, "DEBITO", std::nullopt, maquina, empresa_, std::nullopt,
                               ContaDaCobranca{ContaDaCobranca::kMesa, outraMesa, {outroPedido}, 6314});
        ++cobradas;
      } catch (const AppException&) {
        ++recusadas;
      }
    });
    EXPECT_EQ(cobradas.load(), 1);
    EXPECT_EQ(recusadas.load(), 1);
    EXPECT_EQ(a_.hub->transacoes().valorNaConta(ContaDaCobranca::kMesa, outraMesa), 6314);
    // the refused one, if its order went out, is on record and cancelled at the machine
    const DbRows linhas = a_.db->rawQuery(
        QStringLiteral("SELECT status FROM payment_transactions WHERE conta_id = ? ORDER BY status"), {outraMesa});
    QStringList estados;
    for (const DbRow& l : linhas) estados << l.value("status").toString();
    EXPECT_TRUE(estados == QStringList{"WAITING_TERMINAL"} || estados == (QStringList{"CANCELED", "WAITING_TERMINAL"}))
        << estados.join(", ").toStdString();
  }
}

// A refund whose asker was killed after taking the approval (REFUNDING, named and timed, the
// request maybe at Stone): within its time it is the taker's, and nobody asks or refunds it; once
// its time lapsed (or this terminal's next start outlived the process that took it), whoever comes
// next finds it in doubt and asks Stone first. Stone's word settles it: refunded, nothing is sent;
// not refunded, it is refunded once; silent, it stays uncertain and listed, settled by the record
// of a refund made outside. Two terminals coming together on a lapsed refund send one request.
TEST_P(EstornoUnicoTest, ARefundWhoseTakerDiedIsFinishedByWhoeverComesNext) {
  const QString mortoEmA = pre_ + QStringLiteral("device-a/999999999");
  auto tomada = [&](const QString& nome) {
    const QString id = aprovada(nome);
    const auto preparo = preparoDoTeste();
    EXPECT_TRUE(a_.hub->transacoes().tomarParaEstorno(id, S::APPROVED, QString(),
                                                      {QStringLiteral("SOLICITACAO_ESTORNO"), QStringLiteral("x")},
                                                      mortoEmA, relogio_.now()));
    return id;
  };
  auto caminhoOrdem = [](const QString& id) { return "/v1/pos/orders/ord-" + id; };
  auto leitura = [](const QString& id, const char* status) {
    return ProvedorPagamentoStandIn::Resposta{
        200, QStringLiteral(R"({"order_id":"ord-%1","status":"%2","amount":3000})").arg(id, status).toUtf8()};
  };

  // within its time, on another terminal: running elsewhere, Stone is not asked
  {
    const QString id = tomada(QStringLiteral("viva"));
    EXPECT_EQ(b_.hub->atualizarStatusTransacao(lida(id)).status, S::REFUNDING);
    EXPECT_FALSE(aEstornar(b_).contains(id));
    EXPECT_THROW(b_.hub->estornarTransacao(lida(id), OrigemReversao::avulsa), AppException);
    EXPECT_TRUE(provedor_.pedidos("GET", caminhoOrdem(id)).isEmpty());
    EXPECT_TRUE(provedor_.pedidos("POST", caminhoEstorno(id)).isEmpty());
    EXPECT_EQ(lida(id).status, S::REFUNDING);
  }

  const struct {
    const char* nome;
    const char* stone;      // the order's status at Stone; none: Stone does not answer
    bool proximoInicioDeA;  // A's next start, before the claim's time, instead of B after it
  } casos[] = {{"B depois do prazo, Stone estornou", "REFUNDED", false},
               {"B depois do prazo, Stone não estornou", "PAID", false},
               {"B depois do prazo, Stone calada", nullptr, false},
               {"A ao reiniciar, Stone estornou", "REFUNDED", true},
               {"A ao reiniciar, Stone não estornou", "PAID", true},
               {"A ao reiniciar, Stone calada", nullptr, true}};
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = tomada(QStringLiteral("morta-%1").arg(++n));
    if (caso.stone) provedor_.fixar("GET", caminhoOrdem(id), leitura(id, caso.stone));
    provedor_.fixar("POST", caminhoEstorno(id), estornado(id));
    if (!caso.proximoInicioDeA) relogio_.advanceSecs(600);
    TerminalDeEstorno& quem = caso.proximoInicioDeA ? a_ : b_;
    // the start's (and "Verificar"'s) read
    const PagamentoTransacaoModel r = quem.hub->atualizarStatusTransacao(lida(id));
    EXPECT_EQ(provedor_.pedidos("GET", caminhoOrdem(id)).size(), 1);
    EXPECT_EQ(eventos(id).count("ESTORNO_INTERROMPIDO"), 1) << eventos(id).join(", ").toStdString();
    if (!caso.stone) {
      EXPECT_EQ(r.status, S::RECONCILIATION_REQUIRED);
      EXPECT_TRUE(aEstornar(quem).contains(id));
      // asked again, still silent: nothing goes out, and it is never told refunded
      try {
        quem.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"));
        ADD_FAILURE() << "a refund in doubt was asked again";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("continua incerta"))) << e.mensagem().toStdString();
      }
      EXPECT_EQ(lida(id).status, S::RECONCILIATION_REQUIRED);
      EXPECT_EQ(quem.hub->registrarEstornoExterno(id, QStringLiteral("estornado na maquininha")).status, S::REFUNDED);
      EXPECT_FALSE(aEstornar(quem).contains(id));
    } else if (QByteArray(caso.stone) == "REFUNDED") {
      EXPECT_EQ(r.status, S::REFUNDED);
      EXPECT_FALSE(aEstornar(quem).contains(id));
    } else {
      EXPECT_EQ(r.status, S::APPROVED);
      ASSERT_TRUE(aEstornar(quem).contains(id));
      EXPECT_EQ(quem.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda")).status, S::REFUNDED);
      EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 1);
    }
    if (!caso.stone || QByteArray(caso.stone) == "REFUNDED")
      EXPECT_TRUE(provedor_.pedidos("POST", caminhoEstorno(id)).isEmpty());
    EXPECT_NE(lida(id).status, S::REFUNDING);
  }

  // two terminals on one lapsed refund, Stone saying it was not made: one request
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE("juntos, rodada " + std::to_string(rodada));
    const QString id = tomada(QStringLiteral("juntos-morta-%1").arg(rodada));
    relogio_.advanceSecs(600);
    provedor_.fixar("GET", caminhoOrdem(id), leitura(id, "PAID"));
    provedor_.fixar("POST", caminhoEstorno(id), estornado(id));
    std::atomic<int> estornaram{0};
    emDoisTerminais(a_.db, b_.db, [&](const std::shared_ptr<Database>&, int terminal) {
      TerminalDeEstorno& t = terminal == 0 ? a_ : b_;
      try {
        if (t.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda")).status == S::REFUNDED)
          ++estornaram;
      } catch (const AppException&) {
      }
    });
    EXPECT_GE(estornaram.load(), 1);
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 1);
    EXPECT_EQ(lida(id).status, S::REFUNDED);
    EXPECT_EQ(eventos(id).count("ESTORNO_INTERROMPIDO"), 1) << eventos(id).join(", ").toStdString();
  }
}

// A table's kept approval whose "Estornar e liberar a mesa" was killed after its request went out
// (a TEF one still pending confirmation, its CNC sent): its terminal's start-up keeps it while the
// table is open, so the refund in doubt is listed among the payments to refund on any terminal,
// its record of a refund made outside is accepted once, and the table is then freed.
TEST_P(EstornoUnicoTest, ATablesKeptApprovalWhoseRefundWasCutIsEndedByItsOutsideRecord) {
  const struct {
    const char* provedor;
    bool pendenteConfirmacao;
  } casos[] = {{"TEF", true}, {"STONE", false}, {"MERCADO_PAGO", false}};
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    ++n;
    const QString mesa = pre_ + QStringLiteral("mesa-%1").arg(n);
    const QString pedido = pre_ + QStringLiteral("ped-%1").arg(n);
    {
      const auto preparo = preparoDoTeste();
      a_.db->rawInsert(QStringLiteral("INSERT INTO restaurante_mesas (id, empresa_id, ambiente_id, numero, status, "
                                      "criado_em) VALUES (?, ?, 'salao', ?, 'OCUPADA', '2026-03-09T16:00:00.000Z')"),
                       {mesa, empresa_, 40 + n});
      // its items were all cancelled: nothing is owed but the approval stands
      a_.db->rawInsert(QStringLiteral("INSERT INTO restaurante_pedidos (id, empresa_id, mesa_id, mesa_numero, "
                                      "numero_pedido, status, criado_em, atualizado_em) VALUES (?, ?, ?, ?, ?, "
                                      "'RECEBIDO', '2026-03-09T16:00:00.000Z', '2026-03-09T16:00:00.000Z')"),
                       {pedido, empresa_, mesa, 40 + n, 40 + n});
    }
    const QString id = pre_ + QStringLiteral("mesa-aprovada-%1").arg(n);
    {
      const auto preparo = preparoDoTeste();
      QVariantMap linha{{"id", id},
                        {"idempotency_key", "k-" + id},
                        {"empresa_id", empresa_},
                        {"provider", caso.provedor},
                        {"provider_order_id", "ord-" + id},
                        {"provider_transaction_id", "req-" + id},
                        {"amount_cents", 3000},
                        {"payment_method_tipo", "DEBITO"},
                        {"status", "APPROVED"},
                        {"criado_em", "2026-03-09T16:00:00.000Z"}};
      if (caso.pendenteConfirmacao) linha.insert("tef_status_confirmacao", "PENDENTE_CONFIRMACAO");
      PagamentoTransacaoModel t = PagamentoTransacaoModel::fromMap(linha);
      t.conta = ContaDaCobranca{ContaDaCobranca::kMesa, mesa, {pedido}, 3000};
      a_.hub->transacoes().save(t);
      // the refund taken by a process killed after its request
      EXPECT_TRUE(a_.hub->transacoes().tomarParaEstorno(id, S::APPROVED, QString(),
                                                        {QStringLiteral("SOLICITACAO_ESTORNO"), QStringLiteral("x")},
                                                        pre_ + QStringLiteral("device-a/999999999"), relogio_.now()));
    }
    RestauranteRepository mesas(a_.db, a_.fila, empresa_);
    const auto liberar = [&] {
      const EscopoDeOperacao ato =
          EscopoDeOperacao::concedido({QStringLiteral("PDV_REMOVE_ITEM")}, QStringLiteral("liberar a mesa"));
      return mesas.encerrarMesaSemItens(mesa, QStringLiteral("Itens cancelados"));
    };
    try {
      liberar();
      ADD_FAILURE() << "a table was freed under its refund in doubt";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("em andamento"))) << e.mensagem().toStdString();
    }
    relogio_.advanceSecs(1800);
    ASSERT_TRUE(aEstornar(b_).contains(id));
    EXPECT_EQ(lida(id).status, S::RECONCILIATION_REQUIRED);
    EXPECT_TRUE(aEstornar(a_).contains(id));
    // two terminals recording it at once: one record
    std::atomic<int> registrados{0};
    std::atomic<int> recusados{0};
    emDoisTerminais(a_.db, b_.db, [&](const std::shared_ptr<Database>&, int terminal) {
      TerminalDeEstorno& t = terminal == 0 ? a_ : b_;
      try {
        if (t.hub->registrarEstornoExterno(id, QStringLiteral("estornado na maquininha")).status == S::REFUNDED)
          ++registrados;
      } catch (const AppException&) {
        ++recusados;
      }
    });
    EXPECT_EQ(registrados.load(), 1);
    EXPECT_EQ(recusados.load(), 1);
    EXPECT_EQ(lida(id).status, S::REFUNDED);
    EXPECT_EQ(eventos(id).count("ESTORNO_EXTERNO_REGISTRADO"), 1) << eventos(id).join(", ").toStdString();
    EXPECT_FALSE(aEstornar(a_).contains(id));
    EXPECT_TRUE(provedor_.pedidos().isEmpty());
    EXPECT_TRUE(liberar());
    EXPECT_EQ(a_.db->rawQuery(QStringLiteral("SELECT status FROM restaurante_mesas WHERE id = ?"), {mesa})
                  .value(0)
                  .value("status")
                  .toString(),
              QStringLiteral("LIVRE"));
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, EstornoUnicoTest,
                         ::testing::Values(MotorEstorno{"sqlite", DatabaseType::sqlite},
                                           MotorEstorno{"postgresql", DatabaseType::postgresql},
                                           MotorEstorno{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorEstorno>& i) { return i.param.nome; });

}  // namespace
