// One receivable's online charge from two terminals of one database at once, on every engine: the
// title is claimed before the gateway is asked, so one charge reaches the gateway and stays live;
// a cancellation on one terminal stands over a status poll of the other that answers late.
#include <gtest/gtest.h>

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/gateway_cobranca_memoria.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/conta_receber_repository.h"
#include "scratch_databases.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/payments/pagamento_provedor_contexto.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "titulo_a_receber_do_teste.h"

namespace {

struct MotorCobrancaDois {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorCobrancaDois& m, std::ostream* os) { *os << m.nome; }

constexpr int kRodadas = 10;

// The scripted gateway shared by both terminals: calls counted under a lock, a charge's issue
// that waits for the other terminal's (or a while), and a poll that answers only once told to.
class GatewayCompartilhado : public GatewayDeTeste {
 public:
  GatewayCompartilhado() : GatewayDeTeste(CobrancaProvedor::ASAAS) {}
  std::mutex m;
  std::condition_variable outroChegou;
  int emitidas = 0;
  int inicioDaRodada = 0;  // set between rounds
  int falhasPorVir = 0;
  std::atomic<bool> responderConsulta{true};

  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cli, const CobrancaIntegracaoModel& c,
                                     const ContaReceberModel& conta, const QString&) override {
    {
      std::lock_guard l(m);
      if (falhasPorVir > 0) {
        --falhasPorVir;
        throw AppException(QStringLiteral("Provedor indisponível"));
      }
      ++emitidas;
    }
    // the answer waits a while for the other terminal, which would find nothing stored yet
    std::unique_lock l(m);
    outroChegou.wait_for(l, std::chrono::milliseconds(400), [&] { return emitidas - inicioDaRodada >= 2; });
    outroChegou.notify_all();
    CobrancaTransacaoModel t = nova(cli, c, conta, CobrancaMetodo::BOLETO);
    t.gatewayPaymentId = QStringLiteral("pay_") + UuidUtil::v4().left(12);
    return t;
  }
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel& t) override {
    for (int i = 0; i < 1000 && !responderConsulta.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard l(m);
    return t.copyWith(statusConsulta);
  }
  bool cancelarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel&) override { return true; }
};

class CobrancaDoisTerminaisTest : public ::testing::TestWithParam<MotorCobrancaDois> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    const auto preparo = preparoDoTeste();
    outro_ = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    emp_ = pre_ + QStringLiteral("emp");
    CobrancaIntegracaoRepository(db_).save(CobrancaIntegracaoModel::criar(
        {.empresaId = emp_, .provedor = CobrancaProvedor::ASAAS, .ativo = true, .apiKey = QStringLiteral("k")}));
    hubs_[0] = std::make_unique<CobrancaHubService>(db_, &filas_[0]);
    hubs_[1] = std::make_unique<CobrancaHubService>(outro_, &filas_[1]);
    for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw_);
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    for (auto& h : hubs_) h.reset();
    if (GetParam().tipo != DatabaseType::sqlite) {
      if (outro_) outro_->close();
      if (db_) db_->close();
    }
    outro_.reset();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  ContaReceberModel conta() { return tituloAReceberDoTeste(db_, guarda_, pre_, emp_, 10000); }
  DbRow titulo(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}).value(0);
  }
  DbRows cobrancas(const QString& contaId) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM cobranca_transacoes WHERE conta_receber_id = ?"), {contaId});
  }

  // Every adapter the program registers, over `ctx`, pointed at the stand-in on `baseUrl` and set up
  // for this company, with a customer every gateway can bill; returns the registry and the customer.
  std::pair<QMap<CobrancaProvedor, std::shared_ptr<CobrancaProvedorInterface>>, QString> registroNoStandIn(
      const PagamentoProvedorContexto& ctx, const QString& baseUrl) {
    const QString cliente = pre_ + QStringLiteral("cli");
    const auto registro = CobrancaHubService::adaptadoresDestaVersao(ctx);
    guarda_.semVigiar([&] {
      db_->insert("clientes", {{"id", cliente},
                               {"nome", "Padaria Central"},
                               {"cpf_cnpj", "12.ABC.345/01DE-35"},
                               {"email", "financeiro@padaria.com.br"},
                               {"celular", "(91) 98888-7777"},
                               {"cep", "66000000"},
                               {"logradouro", "Travessa Mauriti"},
                               {"numero", "100"},
                               {"bairro", "Marco"},
                               {"cidade_nome", "Belém"},
                               {"estado_sigla", "PA"},
                               {"criado_em", "2026-12-01T08:00:00.000Z"},
                               {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
      for (auto it = registro.cbegin(); it != registro.cend(); ++it) {
        EXPECT_TRUE(GatewayCobrancaMemoria::conhece(it.key()))
            << "no stand-in speaks " << CobrancaNomes::nome(it.key()).toStdString();
        for (const auto& [chave, url] : GatewayCobrancaMemoria::enderecos(it.key(), baseUrl))
          ConfiguracaoRepository(db_).set(chave, url);
        CobrancaIntegracaoRepository(db_).save(
            CobrancaIntegracaoModel::criar({.empresaId = emp_,
                                            .provedor = it.key(),
                                            .ativo = true,
                                            .apiKey = QStringLiteral("chave"),
                                            .walletId = QStringLiteral("chave-pix@padaria.com.br")}));
      }
    });
    return {registro, cliente};
  }
  // A title of this company billed to `cliente`, stored so.
  ContaReceberModel contaDe(const QString& cliente) {
    ContaReceberModel cr = conta();
    cr.clienteId = cliente;
    guarda_.semVigiar([&] {
      db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET cliente_id = ?, empresa_id = ? WHERE id = ?"),
                     {cliente, emp_, cr.id});
    });
    return cr;
  }
  static CobrancaTransacaoModel emitirPor(CobrancaHubService& hub, CobrancaMetodo m, const ContaReceberModel& cr,
                                          CobrancaProvedor p) {
    switch (m) {
      case CobrancaMetodo::PIX:
        return hub.gerarPix(cr, p);
      case CobrancaMetodo::LINK_PAGAMENTO:
        return hub.gerarLinkPagamento(cr, p);
      default:
        return hub.gerarBoleto(cr, p);
    }
  }
  void baixarParte(const std::shared_ptr<Database>& banco, OutboxDeTeste& fila, const QString& id, qint64 centavos) {
    const auto ato = preparoDoTeste();
    ContaReceberRepository(banco, fila)
        .baixarRecebimento({.tituloId = id,
                            .dataBaixa = QDateTime::currentDateTimeUtc(),
                            .formaPagamentoNome = QStringLiteral("PIX"),
                            .valorCentavos = centavos});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_, outro_;
  OutboxDeTeste filas_[2];
  std::shared_ptr<GatewayCompartilhado> gw_ = std::make_shared<GatewayCompartilhado>();
  std::unique_ptr<CobrancaHubService> hubs_[2];
  QString pre_, emp_;
};

TEST_P(CobrancaDoisTerminaisTest, TwoTerminalsIssuingOneReceivablesBoletoAtOnceReachTheGatewayOnce) {
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    const ContaReceberModel cr = conta();
    const int antes = gw_->emitidas;
    gw_->inicioDaRodada = antes;
    std::atomic<int> emitidas{0};
    QString recusas[2];
    emDoisTerminais(db_, outro_, [&](const std::shared_ptr<Database>&, int terminal) {
      try {
        hubs_[terminal]->gerarBoleto(cr, std::nullopt);
        ++emitidas;
      } catch (const AppException& e) {
        recusas[terminal] = e.mensagem();
      }
    });
    EXPECT_EQ(emitidas.load(), 1);
    EXPECT_EQ(gw_->emitidas - antes, 1);
    const QString recusa = recusas[0].isEmpty() ? recusas[1] : recusas[0];
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Esta conta já tem uma cobrança"))) << recusa.toStdString();
    const DbRows linhas = cobrancas(cr.id);
    ASSERT_EQ(linhas.size(), 1);
    const DbRow t = titulo(cr.id);
    EXPECT_EQ(t.value("cobranca_status").toString(), "PENDENTE");
    EXPECT_EQ(t.value("cobranca_id_gateway").toString(), linhas.first().value("gateway_payment_id").toString());
  }
}

TEST_P(CobrancaDoisTerminaisTest, AGatewayFailureGivesTheClaimBackAndALiveChargeStillRefusesASecond) {
  const ContaReceberModel cr = conta();
  gw_->falhasPorVir = 1;
  EXPECT_THROW(hubs_[0]->gerarBoleto(cr, std::nullopt), AppException);
  EXPECT_TRUE(titulo(cr.id).value("cobranca_status").isNull());
  EXPECT_TRUE(cobrancas(cr.id).isEmpty());
  const CobrancaTransacaoModel t = hubs_[1]->gerarBoleto(cr, std::nullopt);
  try {
    hubs_[0]->gerarBoleto(cr, std::nullopt);
    ADD_FAILURE() << "a second live charge was issued";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Esta conta já tem uma cobrança BOLETO")))
        << e.mensagem().toStdString();
  }
  // once cancelled, the title takes a new one
  ASSERT_TRUE(hubs_[0]->cancelarCobranca(t));
  EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "CANCELADO");
  const CobrancaTransacaoModel nova = hubs_[0]->gerarBoleto(cr, std::nullopt);
  EXPECT_EQ(titulo(cr.id).value("cobranca_id_gateway").toString(), nova.gatewayPaymentId.value_or(""));
  EXPECT_EQ(cobrancas(cr.id).size(), 2);
}

TEST_P(CobrancaDoisTerminaisTest, ACancellationStandsOverAStatusPollThatAnswersLate) {
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    const ContaReceberModel cr = conta();
    const CobrancaTransacaoModel t = hubs_[0]->gerarBoleto(cr, std::nullopt);
    gw_->statusConsulta = rodada % 2 == 0 ? CobrancaStatus::PENDENTE : CobrancaStatus::VENCIDO;
    gw_->responderConsulta = false;
    CobrancaTransacaoModel consultada;
    emDoisTerminais(db_, outro_, [&](const std::shared_ptr<Database>&, int terminal) {
      if (terminal == 0) {
        // the poll was asked before the cancel and is answered after it was stored
        consultada = hubs_[0]->consultarStatus(t);
      } else {
        EXPECT_TRUE(hubs_[1]->cancelarCobranca(t));
        gw_->responderConsulta = true;
      }
    });
    EXPECT_EQ(consultada.status, CobrancaStatus::CANCELADO);
    const DbRows linhas = cobrancas(cr.id);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas.first().value("status").toString(), "CANCELADO");
    EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "CANCELADO");
  }
  gw_->responderConsulta = true;
}

TEST_P(CobrancaDoisTerminaisTest, APaymentTheGatewayTookAfterTheCancelIsRecordedAndAnOlderChargeLeavesTheTitleAlone) {
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel primeira = hubs_[0]->gerarBoleto(cr, std::nullopt);
  ASSERT_TRUE(hubs_[0]->cancelarCobranca(primeira));
  const CobrancaTransacaoModel segunda = hubs_[1]->gerarBoleto(cr, std::nullopt);
  // the first charge, cancelled, read paid: recorded on the charge; the title names the second
  gw_->statusConsulta = CobrancaStatus::PAGO;
  EXPECT_EQ(hubs_[0]->consultarStatus(primeira).status, CobrancaStatus::PAGO);
  EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "PENDENTE");
  EXPECT_EQ(titulo(cr.id).value("cobranca_id_gateway").toString(), segunda.gatewayPaymentId.value_or(""));
  // a paid charge is not undone by an older answer
  gw_->statusConsulta = CobrancaStatus::PENDENTE;
  EXPECT_EQ(hubs_[1]->consultarStatus(primeira).status, CobrancaStatus::PAGO);
  const QString situacao =
      db_->rawQuery(QStringLiteral("SELECT status FROM cobranca_transacoes WHERE id = ?"), {primeira.id})
          .value(0)
          .value("status")
          .toString();
  EXPECT_EQ(situacao, "PAGO");
}

// The title settled in cash, then its cancelled charge paid at the gateway: the payment is recorded
// on the charge, whose message says the title was settled already and the gateway was paid too
// (amount, charge id), and asks for no settlement; a charge paid on an open title asks for none
// of that.
TEST_P(CobrancaDoisTerminaisTest, AChargePaidOnATitleAlreadySettledSaysTheCustomerPaidTwice) {
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel cobranca = hubs_[0]->gerarBoleto(cr, std::nullopt);
  ASSERT_TRUE(hubs_[0]->cancelarCobranca(cobranca));
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET status = 'RECEBIDO', valor_recebido_centavos = 10000 "
                                  "WHERE id = ?"),
                   {cr.id});
  });
  gw_->statusConsulta = CobrancaStatus::PAGO;
  const CobrancaTransacaoModel paga = hubs_[1]->consultarStatus(cobranca);
  EXPECT_EQ(paga.status, CobrancaStatus::PAGO);
  const QString mensagem =
      db_->rawQuery(QStringLiteral("SELECT mensagem_erro FROM cobranca_transacoes WHERE id = ?"), {cobranca.id})
          .value(0)
          .value("mensagem_erro")
          .toString();
  EXPECT_TRUE(mensagem.startsWith(QStringLiteral("A conta já estava baixada quando o ASAAS recebeu R$")))
      << mensagem.toStdString();
  EXPECT_TRUE(mensagem.contains(cobranca.gatewayPaymentId.value_or("?"))) << mensagem.toStdString();
  EXPECT_TRUE(mensagem.contains(QStringLiteral("100,00"))) << mensagem.toStdString();
  EXPECT_FALSE(mensagem.contains(QStringLiteral("dê a baixa"))) << mensagem.toStdString();
  EXPECT_EQ(paga.mensagemErro.value_or(""), mensagem);

  // an open title's charge paid: nothing of the kind
  const ContaReceberModel aberta = conta();
  gw_->statusConsulta = CobrancaStatus::PENDENTE;
  const CobrancaTransacaoModel outra = hubs_[0]->gerarBoleto(aberta, std::nullopt);
  gw_->statusConsulta = CobrancaStatus::PAGO;
  EXPECT_FALSE(
      hubs_[0]->consultarStatus(outra).mensagemErro.value_or("").contains(QStringLiteral("já estava baixada")));
}

// A boleto whose answer was lost, then asked for on both terminals at once, as it was left (in
// doubt) and as a terminal killed mid-request leaves it (a claim that lapsed): one terminal asks
// the gateway by the reference the first request carried and records the boleto it made; nothing
// is created a second time.
TEST_P(CobrancaDoisTerminaisTest, ALostAnswerIsAskedByOneTerminalByItsReferenceAndRecordedOnce) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  for (const bool morto : {false, true}) {
    SCOPED_TRACE(morto ? "terminal morto" : "resposta perdida");
    const ContaReceberModel cr = conta();
    const int criadas = gw->chamadas.count(QStringLiteral("boleto"));
    gw->respostasPorPerder = 1;
    EXPECT_THROW(hubs_[0]->gerarBoleto(cr, std::nullopt), AppException);
    const QString referencia = titulo(cr.id).value("cobranca_referencia").toString();
    ASSERT_EQ(gw->referencias.last(), referencia);
    EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
    if (morto)
      guarda_.semVigiar([&] {
        db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = 'EMITINDO', atualizado_em = ? "
                                      "WHERE id = ?"),
                       {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-660)), cr.id});
      });
    std::atomic<int> gravadas{0};
    emDoisTerminais(db_, outro_, [&](const std::shared_ptr<Database>&, int terminal) {
      try {
        hubs_[terminal]->gerarBoleto(cr, std::nullopt);
        ++gravadas;
      } catch (const AppException&) {
      }
    });
    EXPECT_EQ(gravadas.load(), 1);
    EXPECT_EQ(gw->chamadas.count(QStringLiteral("boleto")), criadas + 1);
    const DbRows linhas = cobrancas(cr.id);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas.first().value("gateway_payment_id").toString(),
              gw->porReferencia.value(referencia).gatewayPaymentId.value_or("?"));
    const DbRow t = titulo(cr.id);
    EXPECT_EQ(t.value("cobranca_status").toString(), "PENDENTE");
    EXPECT_TRUE(t.value("cobranca_referencia").isNull());
  }
}

// While a charge stands it asks the title's whole: the form cannot lower the value under it, nor a
// settlement take the whole less a discount; once paid and the title settled by it, the charge is
// money received and no longer stands in the way of what a settled title allows.
TEST_P(CobrancaDoisTerminaisTest, ALiveChargeHoldsTheTitlesValueAndAPaidSettledOneIsMoneyReceived) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel boleto = hubs_[0]->gerarBoleto(cr, std::nullopt);
  const ContaReceberRepository contas(db_, filas_[0]);
  // the operator's edits and settlements, as the finance screens make them
  const auto ato = preparoDoTeste();
  ContaReceberModel editado = ContaReceberModel::fromMap(titulo(cr.id));
  editado.valorCentavos = 6000;
  EXPECT_THROW(contas.update(editado), AppException);
  EXPECT_EQ(titulo(cr.id).value("valor_centavos").toLongLong(), 10000);
  PedidoBaixaTitulo comDesconto{.tituloId = cr.id,
                                .dataBaixa = QDateTime::currentDateTimeUtc(),
                                .descontoCentavos = 1000,
                                .formaPagamentoNome = QStringLiteral("PIX"),
                                .valorCentavos = 9000};
  try {
    contas.baixarRecebimento(comDesconto);
    ADD_FAILURE() << "settled with a discount under a live boleto";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("com desconto"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "PENDENTE");

  const auto recusa = [&] {
    return db_->transaction([&](DatabaseTransaction& tx) {
      return ContaReceberRepository::recusaPorCobrancaViva(tx, cr.id, QStringLiteral("cancelar a nota"));
    });
  };
  // paid at the gateway, the title still open: it is settled first
  gw->statusConsulta = CobrancaStatus::PAGO;
  hubs_[0]->consultarStatus(boleto);
  ASSERT_TRUE(recusa());
  EXPECT_TRUE(recusa()->contains(QStringLiteral("dê a baixa")));
  contas.baixarRecebimento({.tituloId = cr.id,
                            .dataBaixa = QDateTime::currentDateTimeUtc(),
                            .formaPagamentoNome = QStringLiteral("Boleto"),
                            .valorCentavos = 10000});
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "RECEBIDO");
  EXPECT_FALSE(recusa()) << recusa().value_or("").toStdString();
  // that settlement reversed: the title is open again, and nothing asks to settle it anew
  const QString baixa =
      db_->rawQuery("SELECT id FROM titulo_baixas WHERE titulo_id = ?", {cr.id}).value(0).value("id").toString();
  ASSERT_TRUE(contas.estornarBaixa(cr.id, baixa, QStringLiteral("Valor devolvido ao cliente"), {}));
  EXPECT_NE(titulo(cr.id).value("status").toString(), "RECEBIDO");
  EXPECT_FALSE(recusa()) << recusa().value_or("").toStdString();
}

// A title whose document was cancelled keeps what it owes while its boleto can still be paid: the
// repair at the finance screen's load waits for the charge's cancellation, then closes it.
TEST_P(CobrancaDoisTerminaisTest, TheRepairOfACancelledDocumentsTitleWaitsForItsLiveCharge) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel boleto = hubs_[0]->gerarBoleto(cr, std::nullopt);
  // as the cancellation of its NFS-e leaves the title it could not cancel under the boleto
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET motivo_cancelamento = 'NFS-e cancelada' WHERE id = ?"),
                   {cr.id});
  });
  const auto reparar = [&] {
    const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("reparo dos títulos"));
    ContaReceberRepository(db_, filas_[0]).sanitizarDadosInconsistentes();
  };
  reparar();
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "PENDENTE");
  ASSERT_TRUE(hubs_[0]->cancelarCobranca(boleto));
  reparar();
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "CANCELADO");
}

// A whole settlement by hand is refused while a charge of the title is being made, in doubt or can
// still be paid, as the other roads refuse; a charge paid is what the settlement records.
TEST_P(CobrancaDoisTerminaisTest, AWholeSettlementByHandIsRefusedUnderAChargeThatCanStillBePaid) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  const ContaReceberRepository contas(db_, filas_[0]);
  const auto baixar = [&](const QString& id) {
    const auto ato = preparoDoTeste();
    contas.baixarRecebimento({.tituloId = id,
                              .dataBaixa = QDateTime::currentDateTimeUtc(),
                              .formaPagamentoNome = QStringLiteral("Dinheiro"),
                              .valorCentavos = 10000});
  };
  const struct {
    const char* nome;
    std::function<void(const ContaReceberModel&)> preparar;
    bool aceita;
  } casos[] = {
      {"sendo emitida",
       [&](const ContaReceberModel& cr) {
         guarda_.semVigiar([&] {
           db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = 'EMITINDO', "
                                         "cobranca_referencia = 'ref-1', atualizado_em = ? WHERE id = ?"),
                          {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), cr.id});
         });
       },
       false},
      {"em dúvida",
       [&](const ContaReceberModel& cr) {
         gw->respostasPorPerder = 1;
         EXPECT_THROW(hubs_[0]->gerarBoleto(cr, std::nullopt), AppException);
       },
       false},
      {"viva", [&](const ContaReceberModel& cr) { hubs_[0]->gerarBoleto(cr, std::nullopt); }, false},
      {"paga",
       [&](const ContaReceberModel& cr) {
         gw->statusConsulta = CobrancaStatus::PAGO;
         hubs_[0]->consultarStatus(hubs_[0]->gerarBoleto(cr, std::nullopt));
       },
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const ContaReceberModel cr = conta();
    c.preparar(cr);
    if (c.aceita) {
      EXPECT_NO_THROW(baixar(cr.id));
      EXPECT_EQ(titulo(cr.id).value("status").toString(), "RECEBIDO");
      continue;
    }
    try {
      baixar(cr.id);
      ADD_FAILURE() << "settled whole with a charge that can still be paid";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("receber o título por outro meio")))
          << e.mensagem().toStdString();
    }
    EXPECT_EQ(titulo(cr.id).value("status").toString(), "PENDENTE");
  }
}

// A boleto asked for on one terminal while another settles the title whole: one of them is refused,
// never a settled title with a charge the customer can still pay.
TEST_P(CobrancaDoisTerminaisTest, ASettlementAndAChargeReleasedTogetherNeverLeaveASettledTitlePayable) {
  int baixadas = 0, emitidas = 0;
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    const ContaReceberModel cr = conta();
    gw_->inicioDaRodada = gw_->emitidas;
    const int antes = gw_->emitidas;
    std::atomic<bool> baixou{false}, emitiu{false};
    emDoisTerminais(db_, outro_, [&](const std::shared_ptr<Database>& banco, int terminal) {
      try {
        if (terminal == 0) {
          hubs_[0]->gerarBoleto(cr, std::nullopt);
          emitiu = true;
        } else {
          const auto ato = preparoDoTeste();
          ContaReceberRepository(banco, filas_[1])
              .baixarRecebimento({.tituloId = cr.id,
                                  .dataBaixa = QDateTime::currentDateTimeUtc(),
                                  .formaPagamentoNome = QStringLiteral("Dinheiro"),
                                  .valorCentavos = 10000});
          baixou = true;
        }
      } catch (const AppException&) {
      }
    });
    EXPECT_NE(baixou.load(), emitiu.load());
    EXPECT_EQ(gw_->emitidas - antes, emitiu ? 1 : 0);
    const DbRow t = titulo(cr.id);
    EXPECT_EQ(t.value("status").toString() == QLatin1String("RECEBIDO"), baixou.load());
    EXPECT_EQ(cobrancas(cr.id).size(), emitiu ? 1 : 0);
    baixadas += baixou ? 1 : 0;
    emitidas += emitiu ? 1 : 0;
  }
  EXPECT_EQ(baixadas + emitidas, kRodadas);
}

// The boleto of a title whose document was cancelled, paid after the warning: the money is flagged to
// go back with its amount and charge, and the repair closes the title with its document.
TEST_P(CobrancaDoisTerminaisTest, ACancelledDocumentsBoletoPaidLaterIsFlaggedToGiveBackAndTheTitleCloses) {
  auto gw = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel boleto = hubs_[0]->gerarBoleto(cr, std::nullopt);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE contas_receber SET motivo_cancelamento = 'NFS-e cancelada' WHERE id = ?"),
                   {cr.id});
  });
  gw->statusConsulta = CobrancaStatus::PAGO;
  const CobrancaTransacaoModel paga = hubs_[0]->consultarStatus(boleto);
  EXPECT_EQ(paga.status, CobrancaStatus::PAGO);
  EXPECT_TRUE(paga.pagaAlemDoDevido()) << paga.mensagemErro.value_or("").toStdString();
  EXPECT_TRUE(paga.mensagemErro.value_or("").contains(QStringLiteral("R$ 100,00")));
  EXPECT_TRUE(paga.mensagemErro.value_or("").contains(boleto.gatewayPaymentId.value_or("?")));
  EXPECT_TRUE(paga.mensagemErro.value_or("").contains(QStringLiteral("devolva")));
  {
    const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("reparo dos títulos"));
    ContaReceberRepository(db_, filas_[0]).sanitizarDadosInconsistentes();
  }
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "CANCELADO");
  // read again, it keeps saying so
  EXPECT_TRUE(hubs_[0]->consultarStatus(paga).pagaAlemDoDevido());
}

// A late boleto paid with fine and interest is paid: not money beyond what the title owed, and the
// title is settled with the difference as interest.
TEST_P(CobrancaDoisTerminaisTest, ABoletoPaidWithFineAndInterestIsPaidAndTheTitleSettledWithIt) {
  class ComJuros : public GatewayDeTeste {
   public:
    ComJuros() : GatewayDeTeste(CobrancaProvedor::ASAAS) {}
    CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel&, const CobrancaTransacaoModel& t) override {
      return t.copyWith(CobrancaStatus::PAGO, {.valorPagoCentavos = t.valorCentavos + 200});
    }
  };
  auto gw = std::make_shared<ComJuros>();
  for (auto& h : hubs_) h->registrarAdaptador(CobrancaProvedor::ASAAS, gw);
  const ContaReceberModel cr = conta();
  const CobrancaTransacaoModel paga = hubs_[0]->consultarStatus(hubs_[0]->gerarBoleto(cr, std::nullopt));
  EXPECT_EQ(paga.status, CobrancaStatus::PAGO);
  EXPECT_FALSE(paga.pagaAlemDoDevido()) << paga.mensagemErro.value_or("").toStdString();
  const auto ato = preparoDoTeste();
  ContaReceberRepository(db_, filas_[0])
      .baixarRecebimento({.tituloId = cr.id,
                          .dataBaixa = QDateTime::currentDateTimeUtc(),
                          .formaPagamentoNome = QStringLiteral("Boleto"),
                          .jurosMultaCentavos = 200,
                          .valorCentavos = 10200});
  EXPECT_EQ(titulo(cr.id).value("status").toString(), "RECEBIDO");
}

// Every gateway adapter the program registers, on this engine, through its stand-in: a charge whose
// answer is lost (late or never sent) leaves the title in doubt with the reference its request
// carried; the next attempt finds that charge by it, or keeps the title in doubt, and never takes the
// other customer's charge the answer lists nor makes a second one.
TEST_P(CobrancaDoisTerminaisTest, EveryRegisteredGatewaysLostAnswerIsFoundByItsReferenceOrKeptInDoubt) {
  ProvedorPagamentoStandIn provedor;
  provedor.start();
  ASSERT_GT(provedor.porta(), 0);
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db_;
  ctx.outbox = &fila;
  ctx.esperar = [](qint64) {};
  ctx.limiteRequisicaoMs = 400;
  const auto [registro, cliente] = registroNoStandIn(ctx, provedor.baseUrl());
  ASSERT_FALSE(registro.isEmpty());
  int registradas = 0;
  int casos = 0;
  for (auto it = registro.cbegin(); it != registro.cend(); ++it) {
    hubs_[0]->registrarAdaptador(it.key(), it.value());
    for (const CobrancaMetodo m : {CobrancaMetodo::BOLETO, CobrancaMetodo::PIX, CobrancaMetodo::LINK_PAGAMENTO}) {
      for (const auto perda : {GatewayCobrancaMemoria::Criacao::tardia, GatewayCobrancaMemoria::Criacao::muda}) {
        SCOPED_TRACE((CobrancaNomes::nome(it.key()) + ' ' + CobrancaNomes::nome(m)).toStdString() +
                     (perda == GatewayCobrancaMemoria::Criacao::tardia ? " tardia" : " muda"));
        GatewayCobrancaMemoria gateway(provedor, it.key());
        ContaReceberModel cr = contaDe(cliente);
        const auto emitir = [&] {
          switch (m) {
            case CobrancaMetodo::PIX:
              return hubs_[0]->gerarPix(cr, it.key());
            case CobrancaMetodo::LINK_PAGAMENTO:
              return hubs_[0]->gerarLinkPagamento(cr, it.key());
            default:
              return hubs_[0]->gerarBoleto(cr, it.key());
          }
        };
        ++casos;
        gateway.definirCriacao(perda, 1200);
        EXPECT_THROW(emitir(), AppException);
        ASSERT_EQ(gateway.feitas().size(), 1);
        const QString referencia = titulo(cr.id).value("cobranca_referencia").toString();
        ASSERT_FALSE(referencia.isEmpty());
        EXPECT_EQ(gateway.feitas().first().referencia, referencia);
        EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
        EXPECT_TRUE(cobrancas(cr.id).isEmpty());

        gateway.definirCriacao(GatewayCobrancaMemoria::Criacao::respondida);
        gateway.listarAlheia(true);
        try {
          const CobrancaTransacaoModel achada = emitir();
          ++registradas;
          EXPECT_EQ(achada.gatewayPaymentId.value_or(QString()), gateway.feitas().first().id);
          const DbRows linhas = cobrancas(cr.id);
          ASSERT_EQ(linhas.size(), 1);
          EXPECT_EQ(linhas.first().value("gateway_payment_id").toString(), gateway.feitas().first().id);
          EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "PENDENTE");
        } catch (const AppException& e) {
          EXPECT_EQ(e.codigo(), "COBRANCA_EM_DUVIDA") << e.mensagem().toStdString();
          EXPECT_TRUE(cobrancas(cr.id).isEmpty());
          EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
        }
        EXPECT_EQ(gateway.feitas().size(), 1);
      }
    }
  }
  // the look-ups are there to find: most of what was made is found
  EXPECT_GT(registradas, casos / 2);
  provedor.stop();
}

// Every gateway adapter the program registers, every charge it can read paid: a payer who paid less
// than the charge asked (a cent of it, or with a discount the gateway gave) paid that part. The charge
// reads paid short, by how much; the title stays owed whole until that part is settled, which a
// settlement of it is let do; then the charge has ended and the rest is charged anew, for the rest.
// "Verificar" again and the load's repair leave it so.
TEST_P(CobrancaDoisTerminaisTest, EveryRegisteredGatewaysChargePaidShortSettlesItsPartAndLeavesTheRestOwed) {
  ProvedorPagamentoStandIn provedor;
  provedor.start();
  ASSERT_GT(provedor.porta(), 0);
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db_;
  ctx.outbox = &fila;
  ctx.esperar = [](qint64) {};
  ctx.limiteRequisicaoMs = 2000;
  const auto [registro, cliente] = registroNoStandIn(ctx, provedor.baseUrl());
  ASSERT_FALSE(registro.isEmpty());
  const ContaReceberRepository contas(db_, filas_[0]);
  QSet<CobrancaProvedor> lidasPagas;
  for (auto it = registro.cbegin(); it != registro.cend(); ++it) {
    hubs_[0]->registrarAdaptador(it.key(), it.value());
    for (const CobrancaMetodo m : {CobrancaMetodo::BOLETO, CobrancaMetodo::PIX, CobrancaMetodo::LINK_PAGAMENTO}) {
      for (const qint64 recebido : {qint64(1), qint64(9500)}) {
        SCOPED_TRACE((CobrancaNomes::nome(it.key()) + ' ' + CobrancaNomes::nome(m)).toStdString() + ' ' +
                     std::to_string(recebido));
        GatewayCobrancaMemoria gateway(provedor, it.key());
        const ContaReceberModel cr = contaDe(cliente);
        const CobrancaTransacaoModel feita = emitirPor(*hubs_[0], m, cr, it.key());
        ASSERT_EQ(gateway.feitas().size(), 1);
        gateway.pagar(0, recebido);
        const CobrancaTransacaoModel lida = hubs_[0]->consultarStatus(feita);
        // a gateway whose reads of this kind say no payment (a link read as a link) has nothing to judge
        if (lida.status != CobrancaStatus::PAGO) continue;
        lidasPagas.insert(it.key());
        const QString falta = CurrencyFormatter::formatCentavos(10000 - recebido);
        const QString parte = CurrencyFormatter::formatCentavos(recebido);
        EXPECT_EQ(lida.valorPagoCentavos.value_or(-1), recebido);
        EXPECT_TRUE(lida.pagaAMenor());
        EXPECT_FALSE(lida.pagaAlemDoDevido());
        const QString aviso = lida.mensagemErro.value_or(QString());
        EXPECT_TRUE(aviso.contains(parte) && aviso.contains(falta)) << aviso.toStdString();
        EXPECT_FALSE(aviso.contains(QStringLiteral("desconto"))) << aviso.toStdString();
        // the hub settles nothing: the title still owes it all
        EXPECT_EQ(titulo(cr.id).value("status").toString(), "PENDENTE");
        // until its part is settled, no charge for the rest, and the title is not cancelled under it
        try {
          emitirPor(*hubs_[0], m, cr, it.key());
          ADD_FAILURE() << "charged the rest before the part received was settled";
        } catch (const AppException& e) {
          EXPECT_TRUE(e.mensagem().contains(QStringLiteral("a menor")) && e.mensagem().contains(parte))
              << e.mensagem().toStdString();
        }
        EXPECT_EQ(gateway.feitas().size(), 1);
        const auto recusa = db_->transaction([&](DatabaseTransaction& tx) {
          return ContaReceberRepository::recusaPorCobrancaViva(tx, cr.id, QStringLiteral("cancelar o título"));
        });
        ASSERT_TRUE(recusa.has_value());
        EXPECT_TRUE(recusa->contains(QStringLiteral("a menor")) && recusa->contains(parte)) << recusa->toStdString();
        const auto marcada = [&]() -> std::optional<ContaReceberModel::PagaAMenor> {
          // the list comes a page at a time, and the suite's other titles share the file
          for (int desde = 0;; desde += 50) {
            const QList<ContaReceberModel> pagina = contas.getAll(desde);
            for (const ContaReceberModel& c : pagina)
              if (c.id == cr.id) return c.cobrancaPagaAMenor;
            if (pagina.size() < 50) return std::nullopt;
          }
        };
        ASSERT_TRUE(marcada().has_value());
        EXPECT_FALSE(marcada()->baixada);

        // the part received, settled as a part
        ASSERT_NO_THROW(baixarParte(db_, filas_[0], cr.id, recebido));
        EXPECT_EQ(titulo(cr.id).value("status").toString(), "PARCIALMENTE_RECEBIDO");
        EXPECT_EQ(titulo(cr.id).value("valor_recebido_centavos").toLongLong(), recebido);
        ASSERT_TRUE(marcada().has_value());
        EXPECT_TRUE(marcada()->baixada);
        // read again, it stays paid and ended
        EXPECT_TRUE(hubs_[0]->consultarStatus(lida).pagaAMenor());
        EXPECT_FALSE(db_->transaction([&](DatabaseTransaction& tx) {
                          return ContaReceberRepository::recusaPorCobrancaViva(tx, cr.id,
                                                                               QStringLiteral("cancelar o título"));
                        })
                         .has_value());
        // the rest charged anew for the rest, from a copy of the title read before the settlement
        const CobrancaTransacaoModel resto = emitirPor(*hubs_[0], m, cr, it.key());
        EXPECT_EQ(resto.valorCentavos, 10000 - recebido);
        EXPECT_EQ(gateway.feitas().size(), 2);
        EXPECT_EQ(cobrancas(cr.id).size(), 2);
        {
          const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("reparo dos títulos"));
          contas.sanitizarDadosInconsistentes();
        }
        EXPECT_EQ(titulo(cr.id).value("status").toString(), "PARCIALMENTE_RECEBIDO");
        EXPECT_EQ(titulo(cr.id).value("valor_recebido_centavos").toLongLong(), recebido);
      }
    }
  }
  // every adapter reads some kind of its charges paid
  EXPECT_EQ(lidasPagas.size(), registro.size());
  provedor.stop();
}

// The part a charge paid short received, settled on one terminal while another asks the charge of the
// rest: the rest is charged only once that part is settled, and then for the rest alone.
TEST_P(CobrancaDoisTerminaisTest, APaidShortPartsSettlementAndTheRestsChargeReleasedTogetherChargeOnlyTheRest) {
  ProvedorPagamentoStandIn provedor;
  provedor.start();
  ASSERT_GT(provedor.porta(), 0);
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db_;
  ctx.outbox = &fila;
  ctx.esperar = [](qint64) {};
  ctx.limiteRequisicaoMs = 2000;
  const auto [registro, cliente] = registroNoStandIn(ctx, provedor.baseUrl());
  ASSERT_FALSE(registro.isEmpty());
  const CobrancaProvedor qual = registro.firstKey();
  hubs_[0]->registrarAdaptador(qual, registro.first());
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    GatewayCobrancaMemoria gateway(provedor, qual);
    const ContaReceberModel cr = contaDe(cliente);
    const CobrancaTransacaoModel feita = hubs_[0]->gerarBoleto(cr, qual);
    gateway.pagar(0, 4000);
    ASSERT_TRUE(hubs_[0]->consultarStatus(feita).pagaAMenor());
    std::atomic<bool> baixou{false};
    std::optional<CobrancaTransacaoModel> resto;
    emDoisTerminais(db_, outro_, [&](const std::shared_ptr<Database>& banco, int terminal) {
      try {
        if (terminal == 0) {
          resto = hubs_[0]->gerarBoleto(cr, qual);
        } else {
          baixarParte(banco, filas_[1], cr.id, 4000);
          baixou = true;
        }
      } catch (const AppException&) {
      }
    });
    EXPECT_TRUE(baixou.load());
    EXPECT_EQ(titulo(cr.id).value("valor_recebido_centavos").toLongLong(), 4000);
    EXPECT_EQ(gateway.feitas().size(), resto ? 2 : 1);
    if (resto) EXPECT_EQ(resto->valorCentavos, 6000);
  }
  provedor.stop();
}

INSTANTIATE_TEST_SUITE_P(Motores, CobrancaDoisTerminaisTest,
                         ::testing::Values(MotorCobrancaDois{"sqlite", DatabaseType::sqlite},
                                           MotorCobrancaDois{"postgresql", DatabaseType::postgresql},
                                           MotorCobrancaDois{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
