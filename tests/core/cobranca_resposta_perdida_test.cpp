// A charge whose answer is lost, through the hub and each gateway's adapter against a stand-in on
// 127.0.0.1 that keeps what it made: the reference stored with the title's claim is the one the
// request carried, a lost answer leaves the title in doubt, and the next attempt asks the gateway
// by that reference before anything else is sent, so one charge exists and it is recorded.
#include "pagamentos_nuvem_fixture.h"

#include <QJsonDocument>

#include "core/app_exception.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "doubles/gateway_cobranca_memoria.h"
#include "repositories/cobranca_integracao_repository.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/cobranca/mercado_pago_cobranca_service.h"
#include "services/cobranca/pagarme_cobranca_service.h"

namespace {

using G = GatewayCobrancaMemoria::Gateway;
using Criacao = GatewayCobrancaMemoria::Criacao;

class CobrancaRespostaPerdidaTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-cobranca-02"));
    configurar(AsaasCobrancaService::kChaveUrlProducao, provedor.baseUrl() + QStringLiteral("/v3"));
    configurar(MercadoPagoCobrancaService::kChaveUrl, provedor.baseUrl());
    configurar(PagarMeCobrancaService::kChaveUrl, provedor.baseUrl() + QStringLiteral("/core/v5"));
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-1"},
                              {"nome", "Padaria Central"},
                              {"cpf_cnpj", "12.ABC.345/01DE-35"},
                              {"email", "financeiro@padaria.com.br"},
                              {"celular", "(91) 98888-7777"},
                              {"criado_em", "2026-12-01T08:00:00.000Z"},
                              {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
    for (CobrancaProvedor p : {CobrancaProvedor::ASAAS, CobrancaProvedor::MERCADO_PAGO, CobrancaProvedor::PAGARME})
      CobrancaIntegracaoRepository(db()).save(CobrancaIntegracaoModel::criar(
          {.empresaId = QStringLiteral("emp-1"), .provedor = p, .ativo = true, .apiKey = QStringLiteral("chave")}));
    hub_ = std::make_unique<CobrancaHubService>(db(), &fila);
    hub_->registrarAdaptador(CobrancaProvedor::ASAAS, std::make_shared<AsaasCobrancaService>(ctx));
    hub_->registrarAdaptador(CobrancaProvedor::MERCADO_PAGO, std::make_shared<MercadoPagoCobrancaService>(ctx));
    hub_->registrarAdaptador(CobrancaProvedor::PAGARME, std::make_shared<PagarMeCobrancaService>(ctx));
  }
  void TearDown() override {
    hub_.reset();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    PagamentosNuvemFixture::TearDown();
  }

  ContaReceberModel conta(const QString& id) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("contas_receber", {{"id", id},
                                      {"descricao", "Mensalidade"},
                                      {"cliente_id", "cli-1"},
                                      {"valor_centavos", 15000},
                                      {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                      {"data_vencimento", "2027-12-20T12:00:00.000Z"},
                                      {"status", "PENDENTE"},
                                      {"criado_em", "2026-12-01T12:00:00.000Z"}});
    }
    ContaReceberModel c;
    c.id = id;
    c.empresaId = QStringLiteral("emp-1");
    c.clienteId = QStringLiteral("cli-1");
    c.descricao = QStringLiteral("Mensalidade");
    c.valorCentavos = 15000;
    c.dataVencimento = QDateTime(QDate(2027, 12, 20), QTime(12, 0), Qt::UTC);
    return c;
  }
  CobrancaTransacaoModel emitir(const ContaReceberModel& c, CobrancaMetodo m, CobrancaProvedor p) {
    switch (m) {
      case CobrancaMetodo::PIX:
        return hub_->gerarPix(c, p);
      case CobrancaMetodo::LINK_PAGAMENTO:
        return hub_->gerarLinkPagamento(c, p);
      default:
        return hub_->gerarBoleto(c, p);
    }
  }
  DbRow titulo(const QString& id) {
    return db()->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {id}).value(0);
  }
  qint64 cobrancas(const QString& id) {
    return db()
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes WHERE conta_receber_id = ?"), {id})
        .value_or(-1);
  }

  std::unique_ptr<CobrancaHubService> hub_;
  QString fraseAntes_;
};

struct CasoGateway {
  const char* nome;
  CobrancaProvedor provedor;
  G gateway;
  CobrancaMetodo metodo;
  QString post;                 // the creation's path
  const char* campoReferencia;  // where the creation's body carries the reference
  QByteArray chave;             // the idempotency key's header, if the gateway takes one
  QString idFeito;              // the gateway's id of the first charge made
};

const CasoGateway kCasos[] = {
    {"asaas boleto",
     CobrancaProvedor::ASAAS,
     G::asaas,
     CobrancaMetodo::BOLETO,
     "/v3/payments",
     "externalReference",
     {},
     "pay_1"},
    {"asaas pix",
     CobrancaProvedor::ASAAS,
     G::asaas,
     CobrancaMetodo::PIX,
     "/v3/payments",
     "externalReference",
     {},
     "pay_1"},
    {"asaas link",
     CobrancaProvedor::ASAAS,
     G::asaas,
     CobrancaMetodo::LINK_PAGAMENTO,
     "/v3/paymentLinks",
     "externalReference",
     {},
     "lnk_1"},
    {"mercado pago pix", CobrancaProvedor::MERCADO_PAGO, G::mercadoPago, CobrancaMetodo::PIX, "/v1/payments",
     "external_reference", "x-idempotency-key", "1001"},
    {"mercado pago link", CobrancaProvedor::MERCADO_PAGO, G::mercadoPago, CobrancaMetodo::LINK_PAGAMENTO,
     "/checkout/preferences", "external_reference", "x-idempotency-key", "pref_1"},
    {"pagar.me boleto", CobrancaProvedor::PAGARME, G::pagarme, CobrancaMetodo::BOLETO, "/core/v5/orders", "code",
     "idempotency-key", "ch_1"},
    {"pagar.me pix", CobrancaProvedor::PAGARME, G::pagarme, CobrancaMetodo::PIX, "/core/v5/orders", "code",
     "idempotency-key", "ch_1"},
    {"pagar.me link", CobrancaProvedor::PAGARME, G::pagarme, CobrancaMetodo::LINK_PAGAMENTO, "/core/v5/payment-links",
     nullptr, "idempotency-key", "pl_1"},
};

}  // namespace

TEST_F(CobrancaRespostaPerdidaTest, ALostAnswerLeavesTheTitleInDoubtAndTheNextAttemptFindsTheChargeByItsReference) {
  int n = 0;
  for (const CasoGateway& c : kCasos) {
    for (const Criacao perda : {Criacao::tardia, Criacao::muda}) {
      SCOPED_TRACE(std::string(c.nome) + (perda == Criacao::tardia ? " tardia" : " muda"));
      GatewayCobrancaMemoria gateway(provedor, c.gateway);
      const ContaReceberModel cr = conta(QStringLiteral("cr-%1").arg(++n));
      const int postsAntes = static_cast<int>(provedor.pedidos("POST", c.post).size());
      gateway.definirCriacao(perda, 1200);
      try {
        emitir(cr, c.metodo, c.provedor);
        ADD_FAILURE() << "a lost answer was taken as an answer";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("pode ter sido criad"))) << e.mensagem().toStdString();
      }
      ASSERT_EQ(gateway.feitas().size(), 1);
      EXPECT_EQ(cobrancas(cr.id), 0);
      DbRow t = titulo(cr.id);
      EXPECT_EQ(t.value("cobranca_status").toString(), "EM_DUVIDA");
      const QString referencia = t.value("cobranca_referencia").toString();
      ASSERT_FALSE(referencia.isEmpty());
      // what the request carried is what the title stored before it was sent
      const auto posts = provedor.pedidos("POST", c.post);
      ASSERT_GT(posts.size(), postsAntes);
      if (c.campoReferencia)
        EXPECT_EQ(
            QJsonDocument::fromJson(posts.last().body).object().value(QLatin1String(c.campoReferencia)).toString(),
            referencia);
      if (!c.chave.isEmpty()) EXPECT_EQ(QString::fromUtf8(posts.last().header(c.chave)), referencia);

      // the gateway answers again: the charge it holds is recorded, none other is made
      gateway.definirCriacao(Criacao::respondida);
      const CobrancaTransacaoModel achada = emitir(cr, c.metodo, c.provedor);
      EXPECT_EQ(achada.gatewayPaymentId.value_or(QString()), c.idFeito);
      EXPECT_EQ(gateway.feitas().size(), 1);
      EXPECT_EQ(cobrancas(cr.id), 1);
      t = titulo(cr.id);
      EXPECT_EQ(t.value("cobranca_id_gateway").toString(), c.idFeito);
      EXPECT_EQ(t.value("cobranca_status").toString(), "PENDENTE");
      EXPECT_TRUE(t.value("cobranca_referencia").isNull());
      // and the charge recorded stands against a third
      EXPECT_THROW(emitir(cr, c.metodo, c.provedor), AppException);
      EXPECT_EQ(gateway.feitas().size(), 1);
    }
  }
}

TEST_F(CobrancaRespostaPerdidaTest, ARefusalReleasesTheTitleAndAClaimLeftByAStoppedTerminalIsAskedAfterItLapses) {
  int n = 0;
  for (const CasoGateway& c : kCasos) {
    SCOPED_TRACE(c.nome);
    GatewayCobrancaMemoria gateway(provedor, c.gateway);
    // refused: nothing was made, the title is free and the next attempt creates without asking
    const ContaReceberModel recusada = conta(QStringLiteral("cr-r%1").arg(++n));
    gateway.definirCriacao(Criacao::recusada);
    try {
      emitir(recusada, c.metodo, c.provedor);
      ADD_FAILURE() << "a refusal was taken as a charge";
    } catch (const AppException& e) {
      EXPECT_FALSE(e.mensagem().contains(QStringLiteral("pode ter sido"))) << e.mensagem().toStdString();
    }
    DbRow t = titulo(recusada.id);
    EXPECT_TRUE(t.value("cobranca_status").toString().isEmpty());
    EXPECT_TRUE(t.value("cobranca_referencia").isNull());
    gateway.definirCriacao(Criacao::respondida);
    const int buscas = gateway.buscas();
    emitir(recusada, c.metodo, c.provedor);
    EXPECT_EQ(gateway.buscas(), buscas);
    EXPECT_EQ(gateway.feitas().size(), 1);
    EXPECT_EQ(cobrancas(recusada.id), 1);

    // a terminal stopped between the gateway's answer and its record: the claim stays as it was
    const ContaReceberModel parada = conta(QStringLiteral("cr-p%1").arg(n));
    gateway.definirCriacao(Criacao::tardia, 1200);
    EXPECT_THROW(emitir(parada, c.metodo, c.provedor), AppException);
    ASSERT_EQ(gateway.feitas().size(), 2);
    const auto comoParou = [&](int minutos) {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET cobranca_status = 'EMITINDO', atualizado_em = ? "
                                     "WHERE id = ?"),
                      {DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-60 * minutos)), parada.id});
    };
    gateway.definirCriacao(Criacao::respondida);
    comoParou(2);
    EXPECT_THROW(emitir(parada, c.metodo, c.provedor), AppException);  // still another terminal's
    EXPECT_EQ(gateway.feitas().size(), 2);
    comoParou(11);
    const CobrancaTransacaoModel achada = emitir(parada, c.metodo, c.provedor);
    EXPECT_EQ(gateway.feitas().size(), 2);
    EXPECT_EQ(cobrancas(parada.id), 1);
    EXPECT_EQ(titulo(parada.id).value("cobranca_id_gateway").toString(), achada.gatewayPaymentId.value_or("?"));
  }
}

TEST_F(CobrancaRespostaPerdidaTest, AGatewayThatCannotBeAskedCreatesNothingAndTheTitleStaysInDoubt) {
  GatewayCobrancaMemoria gateway(provedor, G::asaas);
  const ContaReceberModel cr = conta(QStringLiteral("cr-sem-consulta"));
  gateway.definirCriacao(Criacao::tardia, 1200);
  EXPECT_THROW(hub_->gerarBoleto(cr, CobrancaProvedor::ASAAS), AppException);
  // the look-up itself goes unanswered
  provedor.enfileirar("GET", "/v3/payments?externalReference=" + titulo(cr.id).value("cobranca_referencia").toString(),
                      json(503, R"({"errors":[]})"));
  gateway.definirCriacao(Criacao::respondida);
  try {
    hub_->gerarBoleto(cr, CobrancaProvedor::ASAAS);
    ADD_FAILURE() << "a charge was made with the first one unknown";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Não foi possível confirmar no Asaas")))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(gateway.feitas().size(), 1);
  EXPECT_EQ(titulo(cr.id).value("cobranca_status").toString(), "EM_DUVIDA");
  // a PIX asked for meanwhile finds the boleto the gateway made, instead of a second charge
  const CobrancaTransacaoModel t = hub_->gerarPix(cr, CobrancaProvedor::ASAAS);
  EXPECT_EQ(t.metodo, CobrancaMetodo::BOLETO);
  EXPECT_EQ(gateway.feitas().size(), 1);
  EXPECT_EQ(titulo(cr.id).value("boleto_linha_digitavel").toString(), "34191.79001");
}
