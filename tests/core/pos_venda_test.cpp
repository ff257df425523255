// The receipts printed after a sale: the non-fiscal coupon only when no NFC-e was
// attempted, nothing for an attempted NFC-e that was not authorised, the on-account receipt.
#include <gtest/gtest.h>

#include "services/checkout/pos_venda.h"
#include "services/printing/impressao_service.h"

namespace {

using Tipo = PedidoImpressaoVenda::Tipo;

QList<Tipo> imprimir(const PosVendaPedido& p) {
  ImpressaoService::instance().limparPedidos();
  PosVenda::executar(p);
  QList<Tipo> out;
  for (const auto& r : ImpressaoService::instance().pedidosVendaRegistrados()) out << r.tipo;
  return out;
}

}  // namespace

TEST(PosVendaTest, CouponOnlyWithoutAnAttemptedFiscalDocument) {
  PosVendaPedido p;
  p.venda.vendaId = "v1";
  p.venda.numeroVenda = "000123";
  p.impressao.impressora = "Térmica";
  EXPECT_EQ(imprimir(p), QList<Tipo>({Tipo::cupomNaoFiscal}));
  const auto pedido = ImpressaoService::instance().pedidosVendaRegistrados().first();
  EXPECT_EQ(pedido.vendaId, "v1");
  EXPECT_EQ(pedido.impressora, "Térmica");

  p.nfceTentada = true;
  p.venda.fiscal = ResultadoFiscalResumo{false, false, "999", "Emissão fiscal indisponível", false};
  p.fiadoCentavos = 5000;
  EXPECT_EQ(imprimir(p), QList<Tipo>({Tipo::comprovanteFiado}));

  p.venda.fiscal = ResultadoFiscalResumo{false, true, "100", "", true};
  EXPECT_EQ(imprimir(p), QList<Tipo>({Tipo::danfeNfce, Tipo::comprovanteFiado}));

  p.impressao.automatico = false;
  EXPECT_TRUE(imprimir(p).isEmpty());
}
