// A receivable's online charge follows the title over a real local file and the billing hub with a
// scripted gateway: every road that cancels or lowers the title is refused by name while a boleto,
// PIX or link of it can still be paid, and passes once the gateway cancelled it; a charge paid
// anyway (after the title was cancelled, or for more than its balance) is flagged with amount and
// charge id, and the list shows it and never offers to settle by it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/date_formatter.h"
#include "doubles/gateway_cobranca_teste.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/conta_receber_repository.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/list/app_data_table.h"

namespace {

const QString kEmpresaSegue = QStringLiteral("empresa-principal");

class CobrancaSegueTituloTest : public ::testing::Test {
 public:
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
      CobrancaIntegracaoRepository(db()).save(CobrancaIntegracaoModel::criar({.empresaId = kEmpresaSegue,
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

  // A title of R$ 100,00 written by a sale and by an NFS-e (as the roads that cancel it find it).
  ContaReceberModel titulo(const QString& id, const QString& descricao) {
    ContaReceberModel c;
    c.id = id;
    c.empresaId = kEmpresaSegue;
    c.descricao = descricao;
    c.clienteNome = QStringLiteral("Maria da Silva");
    c.valorCentavos = 10000;
    c.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
    c.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
    const auto preparo = preparoDoTeste();
    ContaReceberRepository(db(), outbox_).insert(c);
    // the sale itself is not the point here: only the title's reference to it
    guarda_.semVigiar([&] {
      db()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
      db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET venda_id = ?, origem_tipo = 'NFSE', origem_id = ? "
                                     "WHERE id = ?"),
                      {QStringLiteral("venda-") + id, QStringLiteral("nfse-") + id, id});
      db()->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
    return c;
  }
  CobrancaTransacaoModel emitir(const ContaReceberModel& c, CobrancaMetodo m) {
    switch (m) {
      case CobrancaMetodo::PIX:
        return hub_->gerarPix(c, std::nullopt);
      case CobrancaMetodo::LINK_PAGAMENTO:
        return hub_->gerarLinkPagamento(c, std::nullopt);
      default:
        return hub_->gerarBoleto(c, std::nullopt);
    }
  }
  void baixarParte(const QString& id, qint64 valor) {
    PedidoBaixaTitulo p;
    p.tituloId = id;
    p.dataBaixa = QDateTime::currentDateTimeUtc();
    p.formaPagamentoNome = QStringLiteral("PIX");
    p.localContaId = QStringLiteral("banco");
    p.valorCentavos = valor;
    if (!financeiro_->baixarContaReceber(p)) throw AppException(financeiro_->erro());
  }
  QVariant campo(const QString& tabela, const QString& id, const QString& coluna) {
    return db()
        ->rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(coluna, tabela), {id})
        .value(0)
        .value(coluna);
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
    QTRY_COMPARE(tela.tabela()->items().size(), 1);
    const QString texto = tela.tabela()->model()->cellText(0, 1);
    EXPECT_TRUE(texto.contains(descricao)) << texto.toStdString();
    return texto;
  }

  QTemporaryDir dir_;
  QWidget host_;
  OutboxDeTeste outbox_;
  std::shared_ptr<GatewayDeTeste> gateway_ = std::make_shared<GatewayDeTeste>(CobrancaProvedor::ASAAS);
  std::unique_ptr<CobrancaHubService> hub_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
};

struct Estrada {
  const char* nome;
  std::function<void(CobrancaSegueTituloTest&, const QString& id)> andar;
};

// every road that cancels or lowers a receivable, as its callers reach it
const Estrada kEstradas[] = {
    {"NFS-e cancelada",
     [](CobrancaSegueTituloTest& t, const QString& id) {
       // held as the NFS-e's cancellation holds it
       const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
           {.codigo = QStringLiteral("FISCAL_CANCEL"), .descricao = QStringLiteral("cancelar a NFS-e")}, t.db());
       t.db()->transaction([&](DatabaseTransaction& tx) {
         ContaReceberRepository::cancelarDaOrigem(tx, t.outbox_, QStringLiteral("NFSE"), QStringLiteral("nfse-") + id,
                                                  QStringLiteral("NFS-e cancelada"),
                                                  DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
       });
     }},
    {"venda cancelada",
     [](CobrancaSegueTituloTest& t, const QString& id) {
       const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
           {.codigo = QStringLiteral("SALE_CANCEL"), .descricao = QStringLiteral("cancelar a venda")}, t.db());
       t.db()->transaction([&](DatabaseTransaction& tx) {
         ContaReceberRepository::cancelarDaVenda(tx, t.outbox_, QStringLiteral("venda-") + id,
                                                 QStringLiteral("Cancelado por estorno de venda"),
                                                 DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
       });
     }},
    {"título cancelado no Financeiro",
     [](CobrancaSegueTituloTest& t, const QString& id) {
       if (!t.financeiro_->cancelarContaReceber(id, QStringLiteral("desistência")))
         throw AppException(t.financeiro_->erro());
     }},
    {"baixa parcial", [](CobrancaSegueTituloTest& t, const QString& id) { t.baixarParte(id, 6000); }},
};

const std::pair<CobrancaMetodo, const char*> kMetodos[] = {
    {CobrancaMetodo::BOLETO, "BOLETO"}, {CobrancaMetodo::PIX, "PIX"}, {CobrancaMetodo::LINK_PAGAMENTO, "LINK"}};

TEST_F(CobrancaSegueTituloTest, EveryRoadIsRefusedByNameWhileTheChargeStandsAndPassesOnceTheGatewayCancelledIt) {
  int n = 0;
  for (const Estrada& e : kEstradas)
    for (const auto& [metodo, nomeMetodo] : kMetodos) {
      SCOPED_TRACE(std::string(e.nome) + " / " + nomeMetodo);
      const QString id = QStringLiteral("cr-%1").arg(++n);
      const ContaReceberModel c = titulo(id, QStringLiteral("Serviço %1").arg(n));
      const CobrancaTransacaoModel cobranca = emitir(c, metodo);
      const QString nomeCobranca = cobranca.gatewayPaymentId.value_or(QStringLiteral("?"));
      const auto recusa = [&] {
        try {
          e.andar(*this, id);
        } catch (const std::exception& ex) {
          return QString::fromUtf8(ex.what());
        }
        return QString();
      };
      const QString primeira = recusa();
      EXPECT_TRUE(primeira.contains(nomeCobranca) && primeira.contains(CobrancaNomes::nome(metodo)))
          << primeira.toStdString();
      EXPECT_EQ(campo("contas_receber", id, "status").toString(), QStringLiteral("PENDENTE"));
      EXPECT_EQ(campo("contas_receber", id, "valor_recebido_centavos").toLongLong(), 0);

      // the gateway refuses the cancellation: the charge stands, so does the refusal
      gateway_->aceitaCancelar = false;
      EXPECT_FALSE(hub_->cancelarCobranca(cobranca));
      EXPECT_TRUE(recusa().contains(nomeCobranca));
      EXPECT_EQ(campo("cobranca_transacoes", cobranca.id, "status").toString(), QStringLiteral("PENDENTE"));

      // cancelled at the gateway: the road goes through
      gateway_->aceitaCancelar = true;
      ASSERT_TRUE(hub_->cancelarCobranca(cobranca));
      EXPECT_EQ(recusa(), QString());
      const bool parcial = QString::fromUtf8(e.nome) == QLatin1String("baixa parcial");
      EXPECT_EQ(campo("contas_receber", id, "status").toString(),
                parcial ? QStringLiteral("PARCIALMENTE_RECEBIDO") : QStringLiteral("CANCELADO"));
    }
}

TEST_F(CobrancaSegueTituloTest, AChargePaidAfterItsTitleWasCancelledIsFlaggedAndNeverOffersASettlement) {
  const ContaReceberModel c = titulo(QStringLiteral("cr-nf"), QStringLiteral("Consultoria de março"));
  const CobrancaTransacaoModel cobranca = emitir(c, CobrancaMetodo::BOLETO);
  ASSERT_TRUE(hub_->cancelarCobranca(cobranca));
  ASSERT_TRUE(financeiro_->cancelarContaReceber(c.id, QStringLiteral("NFS-e cancelada")))
      << financeiro_->erro().toStdString();
  // the customer paid the boleto anyway
  gateway_->statusConsulta = CobrancaStatus::PAGO;
  ASSERT_EQ(hub_->consultarStatus(cobranca).status, CobrancaStatus::PAGO);
  const QString verdito = campo("cobranca_transacoes", cobranca.id, "mensagem_erro").toString();
  EXPECT_TRUE(verdito.contains(QStringLiteral("conta cancelada")) && verdito.contains(QStringLiteral("R$ 100,00")) &&
              verdito.contains(*cobranca.gatewayPaymentId))
      << verdito.toStdString();
  const QString texto = linha(QStringLiteral("Consultoria de março"));
  EXPECT_TRUE(texto.startsWith(QStringLiteral("⚠")) && texto.contains(*cobranca.gatewayPaymentId) &&
              texto.contains(QStringLiteral("R$ 100,00")))
      << texto.toStdString();
  EXPECT_FALSE(texto.contains(QStringLiteral("aguardando baixa"))) << texto.toStdString();
  // a later read keeps the verdict
  EXPECT_EQ(hub_->consultarStatus(cobranca).status, CobrancaStatus::PAGO);
  EXPECT_EQ(campo("cobranca_transacoes", cobranca.id, "mensagem_erro").toString(), verdito);
}

// An NFS-e cancelled at the authority while its title's boleto could still be paid: the list's
// row names the boleto that keeps the title open; once the gateway cancelled it, the load's repair
// closes the title and the row names nothing.
TEST_F(CobrancaSegueTituloTest, TheListNamesTheLiveChargeOfACancelledDocumentsTitle) {
  const ContaReceberModel c = titulo(QStringLiteral("cr-doc"), QStringLiteral("Projeto de maio"));
  const CobrancaTransacaoModel cobranca = emitir(c, CobrancaMetodo::BOLETO);
  // as the authority's answer leaves the title it could not close under the boleto
  guarda_.semVigiar([&] {
    db()->rawUpdate(QStringLiteral("UPDATE contas_receber SET motivo_cancelamento = 'NFS-e cancelada' WHERE id = ?"),
                    {c.id});
  });
  const QString viva = linha(QStringLiteral("Projeto de maio"));
  EXPECT_TRUE(viva.contains(QStringLiteral("Documento de origem cancelado")) &&
              viva.contains(*cobranca.gatewayPaymentId) && viva.contains(QStringLiteral("ainda pode ser paga")))
      << viva.toStdString();
  // ahead of the description, which the column's two lines leave no room after
  EXPECT_TRUE(viva.startsWith(QStringLiteral("⚠ Documento de origem cancelado"))) << viva.toStdString();
  EXPECT_EQ(campo("contas_receber", c.id, "status").toString(), QStringLiteral("PENDENTE"));
  ASSERT_TRUE(hub_->cancelarCobranca(cobranca));
  const QString encerrada = linha(QStringLiteral("Projeto de maio"));
  EXPECT_FALSE(encerrada.contains(QStringLiteral("Documento de origem cancelado"))) << encerrada.toStdString();
  EXPECT_EQ(campo("contas_receber", c.id, "status").toString(), QStringLiteral("CANCELADO"));
}

TEST_F(CobrancaSegueTituloTest, AChargePaidWholeOnAPartlySettledTitleIsFlaggedWithTheExcess) {
  const ContaReceberModel c = titulo(QStringLiteral("cr-parte"), QStringLiteral("Mensalidade de abril"));
  const CobrancaTransacaoModel cobranca = emitir(c, CobrancaMetodo::PIX);
  ASSERT_TRUE(hub_->cancelarCobranca(cobranca));
  baixarParte(c.id, 6000);
  gateway_->statusConsulta = CobrancaStatus::PAGO;
  ASSERT_EQ(hub_->consultarStatus(cobranca).status, CobrancaStatus::PAGO);
  const QString verdito = campo("cobranca_transacoes", cobranca.id, "mensagem_erro").toString();
  EXPECT_TRUE(verdito.contains(QStringLiteral("devia só R$ 40,00")) && verdito.contains(QStringLiteral("R$ 60,00")) &&
              verdito.contains(*cobranca.gatewayPaymentId))
      << verdito.toStdString();
  const QString texto = linha(QStringLiteral("Mensalidade de abril"));
  EXPECT_TRUE(texto.contains(QStringLiteral("R$ 60,00 a mais"))) << texto.toStdString();
  EXPECT_FALSE(texto.contains(QStringLiteral("aguardando baixa"))) << texto.toStdString();
  // a charge flagged so is money to give back: it does not hold the title's own roads
  EXPECT_EQ(ContaReceberRepository::recusaPorCobrancaViva(*db(), c.id, QStringLiteral("x")), std::nullopt);
}

}  // namespace
