/*
 * Prepares a finished sale in a test database and runs the cancellation orchestrator over it, with
 * scripted answers for payments and for the fiscal authority. Each scripted port logs the call it
 * receives and answers from a public member, so a test sets that member before the run and reads
 * the log after it. Outbox entries go to an in-memory list and, through the writer's own
 * transaction, to the real table. vender() comes first, because it opens the till that executar()
 * passes on; transactions and fiscal documents must be stored before executar() builds its plan.
 */
#pragma once

#include <QStringList>

#include <functional>

#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "support/preparo_do_teste.h"
#include "venda_fixture.h"

// Payments answered as a test scripts them: the refunded copy, or an exception.
class PagamentosDeTeste : public EstornoPagamentoPort {
 public:
  // Takes the transaction by value, so the change of status touches only the returned copy and the
  // caller's object keeps its old one.
  std::function<PagamentoTransacaoModel(const PagamentoTransacaoModel&)> estorno = [](PagamentoTransacaoModel t) {
    t.status = PaymentTransactionStatus::REFUNDED;
    return t;
  };
  bool cancela = true;
  QStringList chamadas;

  PagamentoTransacaoModel estornarTransacao(const PagamentoTransacaoModel& t,
                                            const std::optional<QString>& motivo) override {
    // Logged before the script runs, so a refund whose script throws still leaves its call in the
    // list. Without a reason the entry ends in a bare colon.
    chamadas << QStringLiteral("estorno:") + t.id + QStringLiteral(":") + motivo.value_or(QString());
    return estorno(t);
  }
  bool cancelarTransacao(const PagamentoTransacaoModel& t) override {
    chamadas << QStringLiteral("cancelar:") + t.id;
    return cancela;
  }
};

// The authority's answer to the cancellation event, and what it was sent.
class FiscalDeTeste : public CancelamentoFiscalPort {
 public:
  ResultadoCancelamentoFiscal resposta{true, QStringLiteral("135"), QStringLiteral("Evento registrado"),
                                       QStringLiteral("135260000000001"), QStringLiteral("<retEvento/>")};
  QList<PedidoCancelamentoFiscal> pedidos;
  ResultadoCancelamentoFiscal cancelarDocumento(const PedidoCancelamentoFiscal& p) override {
    // Kept on each call whatever the answer, so the size of the list is the number of
    // transmissions attempted.
    pedidos << p;
    return resposta;
  }
};

// A finished sale and the orchestrator over the test file, its outbox entries written to
// the real outbox table in each writer's transaction.
class CancelamentoFixture : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // The list keeps an entry even when the writer's transaction is rolled back later; only the
    // table row shares its fate.
    outbox.aoEnfileirar = [this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
      fila << Entrada{e.entity, e.entityId, e.operation, e.row};
      SyncOutboxEvento ev;
      ev.entity = e.entity;
      ev.entityId = e.entityId;
      ev.operation = e.operation;
      ev.payload = e.row;
      filaReal.enqueueInTransaction(tx, ev);
    };
    operador.id = QStringLiteral("u-op");
    operador.nome = QStringLiteral("Olga Operadora");
    operador.cargo = QStringLiteral("Operador");
  }

  // Hands out pointers to members of the fixture, so the orchestrator built from them must not
  // outlive it. A test may change the returned struct before building one.
  CancellationOrchestrator::Dependencias deps() {
    CancellationOrchestrator::Dependencias d;
    d.database = db();
    d.outbox = &outbox;
    d.pagamentos = &pagamentos;
    d.fiscal = &fiscal;
    d.nomeTerminal = [] { return QStringLiteral("Caixa 7"); };
    return d;
  }

  // Two units of p1 at 10.00 and one of p2 at 5.00, paid as given (cash by default).
  VendaModel vender(QList<VendaPagamentoModel> pagamentosVenda = {}) {
    // Ten of each in stock, so the sale leaves 8 of p1 and 9 of p2.
    produto(QStringLiteral("p1"), 10);
    produto(QStringLiteral("p2"), 10);
    caixa = abrirCaixa();
    {
      const auto preparo = preparoDoTeste();
      db()->insert("clientes", {{"id", "cli-1"},
                                {"nome", "Cliente Fiel"},
                                {"limite_credito_centavos", 1000000},
                                {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
    VendaModel v = venda({item(QStringLiteral("p1"), 2, 1000), item(QStringLiteral("p2"), 1, 500)}, caixa);
    v.clienteId = QStringLiteral("cli-1");
    v.clienteNome = QStringLiteral("Cliente Fiel");
    // The total is 2 x 1000 + 500 = 2500 cents; a list given by the caller should add up to the
    // same.
    v.pagamentos = pagamentosVenda.isEmpty() ? QList<VendaPagamentoModel>{pagamento(QStringLiteral("Dinheiro"), 2500)}
                                             : pagamentosVenda;
    const auto preparo = preparoDoTeste();
    return repo().finalizarVenda(v, false);
  }

  // Stores a provider transaction for the sale and returns it, so a test can script or look up the
  // answer by its id.
  PagamentoTransacaoModel transacao(const QString& venda, PaymentTransactionStatus status, qint64 valor,
                                    PaymentProviderType provedor = PaymentProviderType::STONE) {
    PagamentoTransacaoModel t;
    t.id = UuidUtil::v7();
    t.idempotencyKey = t.id;
    t.empresaId = QStringLiteral("empresa-principal");
    t.saleId = venda;
    t.provider = provedor;
    t.amountCents = valor;
    t.paymentMethodTipo = QStringLiteral("CREDITO");
    t.status = status;
    {
      const auto preparo = preparoDoTeste();
      PagamentoTransacaoRepository(db(), &outbox).save(t);
    }
    return t;
  }

  CancelamentoVendaModel executar(CancellationOrchestrator& o, const QString& vendaId,
                                  const QString& motivo = QStringLiteral("Cliente desistiu")) {
    // The plan is read from the stored sale at this moment, and the same text serves as reason and
    // as detail. No supervisor takes part.
    return o.executarCancelamento(caixa, o.montarPlanoCancelamento(vendaId), motivo, motivo, operador, std::nullopt,
                                  [this](const CancellationProgressEvent& e) {
                                    eventos << e;
                                    return true;
                                  });
  }

  double estoque(const QString& produto) {
    return real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto});
  }
  QString statusVenda(const QString& id) {
    return db()->rawQuery("SELECT status FROM vendas WHERE id = ?", {id}).value(0).value("status").toString();
  }
  // queued changes of `entidade` (and of the row `id`, when given) whose payload text holds `trecho`
  int naFilaCom(const QString& entidade, const QString& trecho, const QString& id = {}) {
    int n = 0;
    // The payload is turned into text by the codec before the search, which is why the match is
    // made here and not in the SQL.
    for (const DbRow& r : db()->rawQuery("SELECT entity_id, payload FROM sync_outbox WHERE entity = ?", {entidade}))
      if ((id.isEmpty() || r.value("entity_id").toString() == id) &&
          SyncPayloadCodec::texto(r.value("payload")).contains(trecho))
        ++n;
    return n;
  }
  // Keyed by type, so of two steps of one type only the last row read remains. Sales with several
  // refunds have to count those steps by query.
  QMap<QString, DbRow> etapasPorTipo(const QString& cancelamentoId) {
    QMap<QString, DbRow> m;
    for (const DbRow& r :
         db()->rawQuery("SELECT * FROM sale_cancellation_steps WHERE cancellation_id = ?", {cancelamentoId}))
      m.insert(r.value("type").toString(), r);
    return m;
  }

  SyncOutboxRepository filaReal{Clock::system()};
  PagamentosDeTeste pagamentos;
  FiscalDeTeste fiscal;
  UsuarioModel operador;
  QString caixa;
  // Grows with each run of executar() and is not emptied between runs of one test.
  QList<CancellationProgressEvent> eventos;
};
