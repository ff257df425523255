// What a finished sale prints after the checkout closed, read from the stored sale: the
// card receipts of its approved TEF attempt, the coupon and the on-account receipt.
#include <gtest/gtest.h>

#include "doubles/impressora_fake.h"
#include "services/checkout/pos_venda.h"
#include "services/printing/impressao_service.h"
#include "support/preparo_do_teste.h"
#include "venda_fixture.h"

namespace {

// Each test gets the stored-sale helpers of VendaFixture, a fake printer that records its jobs,
// and a fixed shop name for the receipt header.
class ImpressaoPosVendaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // ImpressaoService is a single shared instance, so this source stays set after the test unless
    // TearDown clears it.
    ImpressaoService::instance().definirFonteConfiguracao([] {
      ConfiguracaoImpressao c;
      c.nomeFantasia = QStringLiteral("Mercadinho Boa Vista");
      return c;
    });
  }
  void TearDown() override {
    // Waiting comes first: a print still running could need the configuration source or the stored
    // sale, which the next two lines take away.
    ImpressaoService::instance().aguardarImpressoes();
    ImpressaoService::instance().definirFonteConfiguracao({});
    VendaFixture::TearDown();
  }

  // The id and idempotency key both derive from the status, so APPROVED gives tx-approved. A
  // second call with the same status in one test would repeat them.
  QString transacao(const QString& status) {
    const QString id = QStringLiteral("tx-") + status.toLower();
    {
      const auto preparo = preparoDoTeste();
      db()->insert(QStringLiteral("payment_transactions"), {{"id", id},
                                                            {"idempotency_key", id},
                                                            {"empresa_id", "empresa-principal"},
                                                            {"provider", "TEF"},
                                                            {"amount_cents", 2000},
                                                            {"payment_method_tipo", "CREDITO"},
                                                            {"status", status},
                                                            {"card_last_four", "4242"},
                                                            {"criado_em", "2026-03-14T12:00:00.000Z"}});
    }
    return id;
  }

  // As a member, the fake is in place before SetUp runs and stays until after TearDown has waited
  // for the prints.
  ImpressoraFake::Instalacao impressora_ = ImpressoraFake::instalar();
};

}  // namespace

TEST_F(ImpressaoPosVendaTest, CardReceiptsCouponAndOnAccountReceiptPrintInOrder) {
  produto(QStringLiteral("p1"), 10);
  {
    // a part on account needs a registered customer with the credit for it
    const auto preparo = preparoDoTeste();
    db()->insert("clientes", {{"id", "cli-ana"},
                              {"nome", "Ana Lúcia"},
                              {"limite_credito_centavos", 100000},
                              {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // Two units at 2500 cents make 5000, split below into 2000 on the card and 3000 on account.
  VendaModel v = venda({item(QStringLiteral("p1"), 2, 2500)}, abrirCaixa());
  v.clienteId = QStringLiteral("cli-ana");
  v.clienteNome = QStringLiteral("Ana Lúcia");
  v.pagamentos = {pagamento(QStringLiteral("Cartão de Crédito"), 2000), pagamento(QStringLiteral("Fiado"), 3000)};
  const VendaModel gravada = [&] {
    const auto preparo = preparoDoTeste();
    return repo().finalizarVenda(v, true);
  }();

  // The request names the sale but carries no items, so the product line checked below has to come
  // from the stored sale.
  PosVendaPedido p;
  p.venda.vendaId = gravada.id;
  p.venda.numeroVenda = gravada.numeroVenda;
  p.venda.clienteNome = QStringLiteral("Ana Lúcia");
  p.operador = QStringLiteral("Caio");
  p.fiadoCentavos = 3000;
  p.impressao.impressora = QStringLiteral("Termica-80mm");
  p.impressao.vias = 2;
  PagamentoItem cartao;
  cartao.paymentTransactionId = transacao(QStringLiteral("APPROVED"));
  // The declined attempt must add no job; a customer and shop copy for it would make seven instead
  // of five.
  PagamentoItem recusado;
  recusado.paymentTransactionId = transacao(QStringLiteral("DECLINED"));
  p.pagamentos = {cartao, recusado};
  PosVenda::executar(p);
  ImpressaoService::instance().aguardarImpressoes();

  const auto jobs = impressora_->jobs();
  ASSERT_EQ(jobs.size(), 5);  // two card copies, two coupon copies, one on-account receipt
  EXPECT_TRUE(jobs[0].dados.contains("VIA DO CLIENTE"));
  EXPECT_TRUE(jobs[0].dados.contains("**** **** **** 4242"));
  EXPECT_TRUE(jobs[1].dados.contains("VIA DO ESTABELECIMENTO"));
  // Expected text is upper case and without accents, as the printer bytes are folded: Ana Lúcia
  // becomes ANA LUCIA.
  for (int i : {2, 3}) {
    EXPECT_TRUE(jobs[i].dados.contains("COMPROVANTE DE VENDA")) << i;
    EXPECT_TRUE(jobs[i].dados.contains("MERCADINHO BOA VISTA"));
    EXPECT_TRUE(jobs[i].dados.contains("Cliente: ANA LUCIA"));
    EXPECT_TRUE(jobs[i].dados.contains(("Venda: #" + gravada.numeroVenda).toLatin1()));
    EXPECT_TRUE(jobs[i].dados.contains("01 p1 PRODUTO P1"));
  }
  // The coupon's title is the beginning of this one, so only the longer text tells the on-account
  // receipt apart. Its 3000 cents print as R$ 30,00.
  EXPECT_TRUE(jobs[4].dados.contains("COMPROVANTE DE VENDA A PRAZO"));
  EXPECT_TRUE(jobs[4].dados.contains("VALOR NO FIADO:"));
  EXPECT_TRUE(jobs[4].dados.contains("R$ 30,00"));
  EXPECT_TRUE(jobs[4].dados.contains("Cartao de Credito:"));
}

TEST_F(ImpressaoPosVendaTest, AMissingSalePrintsNothingButKeepsTheRequest) {
  // Requests left by earlier tests in the shared service would upset the count of one below.
  ImpressaoService::instance().limparPedidos();
  PosVendaPedido p;
  p.venda.vendaId = QStringLiteral("nao-existe");
  p.impressao.impressora = QStringLiteral("Termica-80mm");
  PosVenda::executar(p);
  ImpressaoService::instance().aguardarImpressoes();
  EXPECT_TRUE(impressora_->jobs().isEmpty());
  // The request is registered even though its sale id finds nothing to print.
  EXPECT_EQ(ImpressaoService::instance().pedidosVendaRegistrados().size(), 1);
  ImpressaoService::instance().limparPedidos();
}
