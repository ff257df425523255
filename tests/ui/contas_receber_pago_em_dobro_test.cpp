// The receivables list over a real local file and the billing hub with a scripted gateway: a title
// settled before its charge was paid at the gateway says the customer paid twice (gateway, amount,
// charge id) and asks for no settlement; a title settled after its charge was paid, as usual, says
// nothing of the kind; a later read of the charge from an older copy keeps the verdict.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/conta_receber_repository.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/list/app_data_table.h"

namespace {

const QString kEmpresaDobro = QStringLiteral("empresa-principal");

class PagoEmDobroTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("titulos.db"));
    {
      const auto preparo = preparoDoTeste();
      db()->insert("locais_conta", {{"id", "banco"},
                                    {"nome", "Banco do Bairro"},
                                    {"tipo", "CONTA_CORRENTE"},
                                    {"saldo_inicial_centavos", 0},
                                    {"saldo_atual_centavos", 0},
                                    {"cor_hex", "#16A34A"},
                                    {"icone", "account_balance"},
                                    {"ativo", 1},
                                    {"criado_em", "2026-12-01T08:00:00.000Z"}});
      CobrancaIntegracaoRepository(db()).save(CobrancaIntegracaoModel::criar({.empresaId = kEmpresaDobro,
                                                                              .provedor = CobrancaProvedor::ASAAS,
                                                                              .ativo = true,
                                                                              .apiKey = QStringLiteral("k")}));
    }
    guarda_.armar(db());
    hub_ = std::make_unique<CobrancaHubService>(db(), &outbox_);
    hub_->registrarAdaptador(CobrancaProvedor::ASAAS, gateway_);
    financeiro_ = std::make_unique<FinanceiroProvider>(db(), outbox_);
    host_.resize(1280, 860);
    host_.show();
  }
  void TearDown() override {
    financeiro_.reset();
    hub_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  ContaReceberModel titulo(const QString& id, const QString& descricao) {
    ContaReceberModel c;
    c.id = id;
    c.empresaId = kEmpresaDobro;
    c.descricao = descricao;
    c.clienteNome = QStringLiteral("Maria da Silva");
    c.valorCentavos = 10000;
    c.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
    c.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
    {
      const auto preparo = preparoDoTeste();
      ContaReceberRepository(db(), outbox_).insert(c);
    }
    return c;
  }
  void baixar(const QString& id) {
    PedidoBaixaTitulo p;
    p.tituloId = id;
    p.dataBaixa = QDateTime::currentDateTimeUtc();
    p.formaPagamentoNome = QStringLiteral("PIX");
    p.localContaId = QStringLiteral("banco");
    p.valorCentavos = 10000;
    ASSERT_TRUE(financeiro_->baixarContaReceber(p)) << financeiro_->erro().toStdString();
  }
  // The text of the list's row of `descricao`, as the screen shows it now.
  QString linha(const QString& descricao) {
    financeiro_->carregarTudo();
    TitulosTelaDeps d;
    d.financeiro = financeiro_.get();
    d.cobranca = hub_.get();
    ContasReceberScreen tela(d, &host_);
    tela.resize(1280, 820);
    tela.show();
    QTRY_COMPARE(tela.tabela()->items().size(), 2);
    for (int i = 0; i < 2; ++i)
      if (tela.tabela()->model()->cellText(i, 1).contains(descricao)) return tela.tabela()->model()->cellText(i, 1);
    ADD_FAILURE() << "sem a linha " << descricao.toStdString();
    return {};
  }
  QString mensagemGuardada(const QString& cobrancaId) {
    return db()
        ->rawQuery(QStringLiteral("SELECT mensagem_erro FROM cobranca_transacoes WHERE id = ?"), {cobrancaId})
        .value(0)
        .value("mensagem_erro")
        .toString();
  }

  QTemporaryDir dir_;
  QWidget host_;
  OutboxDeTeste outbox_;
  std::shared_ptr<GatewayDeTeste> gateway_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  std::unique_ptr<CobrancaHubService> hub_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
};

TEST_F(PagoEmDobroTest, ATitleSettledBeforeItsChargeWasPaidSaysTheCustomerPaidTwice) {
  const ContaReceberModel dobro = titulo(QStringLiteral("cr-dobro"), QStringLiteral("Mensalidade de março"));
  const ContaReceberModel usual = titulo(QStringLiteral("cr-usual"), QStringLiteral("Mensalidade de abril"));
  // its charge cancelled and the title settled by hand (a live charge refuses that settlement), then
  // the gateway took the customer's payment all the same
  const CobrancaTransacaoModel primeira = hub_->gerarBoleto(dobro, std::nullopt);
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(hub_->cancelarCobranca(primeira));
  }
  baixar(dobro.id);
  gateway_->statusConsulta = CobrancaStatus::PAGO;
  ASSERT_EQ(hub_->consultarStatus(primeira).status, CobrancaStatus::PAGO);
  // the usual order: the charge paid, then the title settled
  const CobrancaTransacaoModel segunda = hub_->gerarBoleto(usual, std::nullopt);
  ASSERT_EQ(hub_->consultarStatus(segunda).status, CobrancaStatus::PAGO);
  baixar(usual.id);

  const QString aviso = QStringLiteral(
                            "Já estava baixado quando o ASAAS também recebeu R$ 100,00 na cobrança %1: o cliente "
                            "pagou duas vezes")
                            .arg(primeira.gatewayPaymentId.value_or(QStringLiteral("?")));
  const QString textoDobro = linha(QStringLiteral("Mensalidade de março"));
  EXPECT_TRUE(textoDobro.contains(aviso)) << textoDobro.toStdString();
  EXPECT_FALSE(textoDobro.contains(QStringLiteral("aguardando baixa"))) << textoDobro.toStdString();
  const QString textoUsual = linha(QStringLiteral("Mensalidade de abril"));
  EXPECT_FALSE(textoUsual.contains(QStringLiteral("pagou duas vezes"))) << textoUsual.toStdString();

  // read again from the copy issued before the payment: the charge still says so, and so does the list
  const QString verdito = mensagemGuardada(primeira.id);
  ASSERT_TRUE(verdito.startsWith(QStringLiteral("A conta já estava baixada"))) << verdito.toStdString();
  EXPECT_EQ(hub_->consultarStatus(primeira).status, CobrancaStatus::PAGO);
  EXPECT_EQ(mensagemGuardada(primeira.id), verdito);
  EXPECT_TRUE(linha(QStringLiteral("Mensalidade de março")).contains(aviso));
}

}  // namespace
