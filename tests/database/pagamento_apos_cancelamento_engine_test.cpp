// A charge cancelled at the counter that the provider then reads paid, on every engine, through
// the payment services against the provider's stand-in: the customer's money is recorded as
// approved after its cancel, flagged, told to the operator and listed to refund, whether the
// tracking still holds its copy from before the cancel or "Verificar" asks with the stored one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include "banco_do_programa.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/test_env.h"

namespace {

// One engine the suite runs on. nome becomes the suffix of the test's name exactly as it stands,
// so it must be unique and hold just letters, digits or underscores, which is what gtest accepts
// there.
struct MotorPagamento {
  std::string nome;
  DatabaseType tipo;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type;
// without it a failing case would print the raw bytes of the struct.
void PrintTo(const MotorPagamento& m, std::ostream* os) { *os << m.nome; }

using S = PaymentTransactionStatus;

class PagamentoAposCancelamentoTest : public ::testing::TestWithParam<MotorPagamento> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    // A random prefix of eight characters and a dash goes into the company, machine, sale and
    // order ids, so rows that another run left in the same server database do not clash with
    // these.
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    empresa_ = pre_ + QStringLiteral("emp");
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-apos-cancelamento"));
    provedor_.start();
    ConfiguracaoRepository(db_).set(StonePaymentService::kChaveUrlProducao, provedor_.baseUrl() + "/v1/");
    ConfiguracaoRepository(db_).set(MercadoPagoPaymentService::kChaveUrl, provedor_.baseUrl());
    ConfiguracaoRepository(db_).set(MercadoPagoPaymentService::kChaveEmailPagadorPix, QStringLiteral("caixa@loja.com"));
    PagamentoLoggerService::instance().configurar(db_, &relogio_, dir_.filePath("logs"));
    ctx_.database = db_;
    ctx_.outbox = &fila_;
    ctx_.clock = &relogio_;
    // A wait inside the services moves the manual clock instead of sleeping, so their pauses pass
    // at once and the test does not depend on real time for them.
    ctx_.esperar = [this](qint64 ms) { relogio_.advanceMs(ms); };
    ctx_.limiteRequisicaoMs = 3000;
    // Tracking and hub need each other: the tracking is built first, handed to the hub as a raw
    // pointer, and then given the hub. Each must therefore outlive the other's last use, which
    // TearDown sees to.
    acomp_ = std::make_unique<PagamentoAcompanhamentoService>(nullptr, &relogio_);
    acomp_->setIntervaloMs(1);
    PagamentoHubService::Dependencias d;
    d.contexto = ctx_;
    d.acompanhamento = acomp_.get();
    d.deviceId = [this] { return pre_ + QStringLiteral("device"); };
    hub_ = std::make_unique<PagamentoHubService>(d);
    acomp_->usarHub(hub_.get());
    for (const auto p : {PaymentProviderType::STONE, PaymentProviderType::MERCADO_PAGO}) {
      PagamentoIntegracaoModel i(empresa_, p);
      i.ativo = true;
      if (p == PaymentProviderType::STONE) i.stoneApiKey = QStringLiteral("sk_teste");
      if (p == PaymentProviderType::MERCADO_PAGO) i.mpAccessToken = QStringLiteral("APP_USR-teste");
      PagamentoIntegracaoRepository(db_, &fila_).save(i);
    }
    maquina_ = PagamentoTerminalModel(empresa_, PaymentProviderType::STONE, pre_ + QStringLiteral("EXT"),
                                      QStringLiteral("Balcão 1"));
    maquina_.id = pre_ + QStringLiteral("m-stone");
    maquina_.statusConexao = QStringLiteral("ONLINE");
    PagamentoTerminalRepository(db_, &fila_).save(maquina_);
  }
  // Stops the polling first, then drains the thread pool and the event loop, and just then
  // destroys the hub and the tracking, since a poll still running would use freed objects.
  void TearDown() override {
    if (acomp_) acomp_->dispose();
    // One pass is not enough: a finished worker can leave an event in the queue whose handler
    // starts another task. Five rounds of emptying the pool and delivering events let such chains
    // run out.
    for (int i = 0; i < 5; ++i) {
      QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
      QCoreApplication::processEvents();
    }
    hub_.reset();
    acomp_.reset();
    provedor_.stop();
    // The logger is a singleton that outlives the fixture, so it must let go of the database and
    // of the clock, which is a member about to be destroyed.
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }

  void venda(const QString& id, const QString& status) {
    const auto preparo = preparoDoTeste();
    db_->rawInsert(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                                  "status) VALUES (?, ?, '2026-03-09T17:00:00.000Z', 1250, 1250, ?)"),
                   {id, id, status});
  }
  // Closes the sale with no link to the charge, as when the customer pays another way. The status
  // condition leaves a sale alone unless it is still open.
  void finalizar(const QString& id) {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE vendas SET status = 'FINALIZADA' WHERE id = ? AND status = 'EM_ABERTO'"),
                   {id});
  }
  // Reads the row afresh from the database, never a copy held in memory. The result is
  // dereferenced unchecked, so the id must exist.
  PagamentoTransacaoModel lida(const QString& id) { return *hub_->transacoes().getById(id); }
  QStringList tipos(const QString& id) {
    QStringList r;
    for (const DbRow& l : db_->rawQuery(
             QStringLiteral("SELECT event_type FROM payment_events WHERE transaction_id = ? ORDER BY criado_em, id"),
             {id}))
      r << l.value("event_type").toString();
    return r;
  }
  QStringList aEstornar() {
    QStringList r;
    for (const auto& t : hub_->listarPagamentosAEstornar()) r << t.id;
    return r;
  }
  // Recorded as paid after its cancel: flagged, told once, listed to refund.
  void confereAprovadaAposCancelamento(const QString& id, const QSignalSpy& semVenda, int avisos) {
    const auto t = lida(id);
    EXPECT_EQ(t.status, S::APPROVED);
    const QStringList e = tipos(id);
    EXPECT_EQ(e.count(PagamentoTransacaoRepository::kEventoAprovadaAposCancelamento), 1) << e.join(", ").toStdString();
    EXPECT_EQ(e.count(QStringLiteral("ESTORNO_PENDENTE")), 1) << e.join(", ").toStdString();
    // indexOf gives -1 for a missing name. With one of the two cancel events present, the missing
    // one's -1 and the added 1 balance out: PIX_CANCELADO at 2 and no COBRANCA_CANCELADA gives -1
    // + 2 + 1 = 2, the position of the cancel.
    EXPECT_LT(e.indexOf(QStringLiteral("COBRANCA_CANCELADA")) + e.indexOf(QStringLiteral("PIX_CANCELADO")) + 1,
              e.indexOf(PagamentoTransacaoRepository::kEventoAprovadaAposCancelamento))
        << "approved after its cancel: " << e.join(", ").toStdString();
    // One spy serves the whole test, so avisos is the running total: 1, 2 and 3 after the three
    // charges.
    EXPECT_EQ(semVenda.count(), avisos);
    EXPECT_TRUE(aEstornar().contains(id)) << aEstornar().join(", ").toStdString();
  }

  // Declared first and so destroyed last, which keeps the directory in place while the members
  // that use files in it go away.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_, empresa_, fraseAntes_;
  ManualClock relogio_{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  OutboxDeTeste fila_;
  ProvedorPagamentoStandIn provedor_;
  PagamentoProvedorContexto ctx_;
  std::unique_ptr<PagamentoAcompanhamentoService> acomp_;
  std::unique_ptr<PagamentoHubService> hub_;
  PagamentoTerminalModel maquina_{QString(), PaymentProviderType::STONE, QString(), QString()};
};

TEST_P(PagamentoAposCancelamentoTest, AChargeCancelledAndThenReadPaidIsRecordedFlaggedAndListedToRefund) {
  QSignalSpy semVenda(acomp_.get(), &PagamentoAcompanhamentoService::pagamentoSemVenda);
  // Builds a paid reply for the 1250 cents charged. The ids derive from the order, so order X must
  // later be found in the row as stx-X.
  const auto pago = [](const QString& ordem) {
    return ProvedorPagamentoStandIn::Resposta{
        200, QStringLiteral(R"({"order_id":"%1","status":"PAID","amount":1250,"transaction_id":"stx-%1",)"
                            R"("payment_id":"pay-%1","nsu":"n-%1"})")
                 .arg(ordem)
                 .toUtf8()};
  };

  // the tracking polls with its copy from before the cancel
  const QString v1 = pre_ + QStringLiteral("v1"), ord1 = pre_ + QStringLiteral("ord1");
  venda(v1, QStringLiteral("EM_ABERTO"));
  // Both Stone charges post to this same path, so the creation reply, with its own order_id, is
  // queued right before each charge.
  provedor_.enfileirar("POST", "/v1/pos/orders",
                       {201, QStringLiteral(R"({"order_id":"%1","status":"WAITING_PAYMENT"})").arg(ord1).toUtf8()});
  const auto c1 = hub_->iniciarCobranca(1250, {}, "DEBITO", v1, maquina_, empresa_);
  ASSERT_EQ(c1.status, S::WAITING_TERMINAL);
  ASSERT_TRUE(acomp_->acompanhando(c1.id));
  provedor_.fixar("POST", "/v1/pos/orders/" + ord1 + "/cancel", {200, R"({"status":"CANCELED"})"});
  ASSERT_TRUE(hub_->cancelarTransacao(c1, OrigemReversao::vendaEmCurso));
  ASSERT_EQ(lida(c1.id).status, S::CANCELED);
  finalizar(v1);  // paid in cash instead
  // The paid reply is put in place after the cancelled row has been checked, so no earlier poll
  // can have read PAID and the approval can only follow the cancel.
  provedor_.fixar("GET", "/v1/pos/orders/" + ord1, pago(ord1));
  // These waits keep the event loop turning, which the timer, the workers' results and the signal
  // need. They cover the row, the end of the tracking and the notice one by one, as they need not
  // come together.
  QTRY_COMPARE_WITH_TIMEOUT(lida(c1.id).status, S::APPROVED, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!acomp_->acompanhando(c1.id), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(semVenda.count(), 1, 5000);
  EXPECT_EQ(lida(c1.id).providerTransactionId.value_or(""), "stx-" + ord1) << "the refund is asked by it";
  confereAprovadaAposCancelamento(c1.id, semVenda, 1);

  // "Verificar" with the stored, cancelled row
  const QString v2 = pre_ + QStringLiteral("v2"), ord2 = pre_ + QStringLiteral("ord2");
  venda(v2, QStringLiteral("EM_ABERTO"));
  provedor_.enfileirar("POST", "/v1/pos/orders",
                       {201, QStringLiteral(R"({"order_id":"%1","status":"WAITING_PAYMENT"})").arg(ord2).toUtf8()});
  const auto c2 = hub_->iniciarCobranca(1250, {}, "DEBITO", v2, maquina_, empresa_);
  provedor_.fixar("POST", "/v1/pos/orders/" + ord2 + "/cancel", {200, R"({"status":"CANCELED"})"});
  // The tracking object stays alive, so its signal can still reach the spy when the operator's
  // query finds the payment. TearDown disposes of it again, so dispose must bear a second call.
  acomp_->dispose();  // no poll of its own: only the operator's
  ASSERT_TRUE(hub_->cancelarTransacao(c2, OrigemReversao::vendaEmCurso));
  finalizar(v2);
  provedor_.fixar("GET", "/v1/pos/orders/" + ord2, pago(ord2));
  // The argument is the stored row, already CANCELED, unlike the first charge, whose tracking
  // began from WAITING_TERMINAL. The notice is then counted without waiting, so it must be out
  // when this call returns.
  EXPECT_EQ(hub_->atualizarStatusTransacao(lida(c2.id)).status, S::APPROVED);
  confereAprovadaAposCancelamento(c2.id, semVenda, 2);
  // read again, nothing more is written or told
  EXPECT_EQ(hub_->atualizarStatusTransacao(lida(c2.id)).status, S::APPROVED);
  EXPECT_EQ(tipos(c2.id).count(QStringLiteral("ESTORNO_PENDENTE")), 1);

  // a Mercado Pago PIX cancelled, then paid, read with the copy from before its cancel
  const QString v3 = pre_ + QStringLiteral("v3");
  // The id goes into the JSON unquoted and must be a number. The hash of the prefix spreads it
  // between 900000000 and 999999998, so that runs seldom share one.
  const QString pixId = QString::number(900000000 + (qHash(pre_) % 99999999));
  venda(v3, QStringLiteral("EM_ABERTO"));
  provedor_.enfileirar("POST", "/v1/payments",
                       {201, QStringLiteral(R"({"id":%1,"status":"pending","point_of_interaction":{"transaction_data":)"
                                            R"({"qr_code":"000201PIX","qr_code_base64":"iVBOR"}}})")
                                 .arg(pixId)
                                 .toUtf8()});
  const auto pix =
      hub_->iniciarPixMercadoPago(1250, QStringLiteral("Venda"), empresa_, pre_ + QStringLiteral("pix"), v3);
  ASSERT_EQ(pix.status, S::WAITING_TERMINAL);
  provedor_.fixar("PUT", "/v1/payments/" + pixId, {200, R"({"status":"cancelled"})"});
  ASSERT_TRUE(hub_->cancelarPixMercadoPago(lida(pix.id), OrigemReversao::vendaEmCurso));
  ASSERT_EQ(lida(pix.id).status, S::CANCELED);
  finalizar(v3);
  // The provider states the amount in reais: 12.5 is the 1250 cents charged.
  provedor_.fixar("GET", "/v1/payments/" + pixId,
                  {200, QStringLiteral(R"({"id":%1,"status":"approved","transaction_amount":12.5,)"
                                       R"("acquirer_reference":"AR-1"})")
                            .arg(pixId)
                            .toUtf8()});
  // pix is the copy returned at creation, still WAITING_TERMINAL, while the row is CANCELED: the
  // write must go by the stored state and not by what the caller holds.
  EXPECT_EQ(hub_->consultarPixMercadoPago(pix).status, S::APPROVED);
  confereAprovadaAposCancelamento(pix.id, semVenda, 3);
  // The acquirer_reference of the reply ends up as the nsu of the row.
  EXPECT_EQ(lida(pix.id).nsu.value_or(""), "AR-1");
}

INSTANTIATE_TEST_SUITE_P(Motores, PagamentoAposCancelamentoTest,
                         ::testing::Values(MotorPagamento{"sqlite", DatabaseType::sqlite},
                                           MotorPagamento{"postgresql", DatabaseType::postgresql},
                                           MotorPagamento{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorPagamento>& i) { return i.param.nome; });

}  // namespace
