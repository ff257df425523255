// Checkout amounts: attribution of a typed value, surcharges, discounts, change, the
// mixed sale, keys of the methods and the on-account release rule.
#include <gtest/gtest.h>

#include "services/checkout/checkout_estado.h"
#include "services/checkout/liberacao_fiado.h"

namespace {

// Builds a payment method with only what the tests vary. The name goes through UTF-8 because it
// may carry accents, while the type is a plain ASCII code.
FormaPagamentoModel forma(const char* nome, const char* tipo, bool troco = false) {
  auto f = FormaPagamentoModel::nova(QString::fromUtf8(nome), QString::fromLatin1(tipo));
  f.permiteTroco = troco;
  return f;
}

// A card method whose percentage raises or lowers the amount due, depending on the fee type given.
FormaPagamentoModel comTaxa(const char* tipoTaxa, double p) {
  auto f = forma("Cartão", "CARTAO_CREDITO");
  f.tipoTaxa = QString::fromLatin1(tipoTaxa);
  f.taxaPercentual = p;
  return f;
}

// A sale with a subtotal and nothing else set, in cents, so the base to be paid equals the
// subtotal.
CheckoutEstado vendaDe(qint64 subtotal) {
  CheckoutEstado e;
  e.venda.subtotalCentavos = subtotal;
  return e;
}

// A fixed moment passed in by the tests, which lets the expected receipt date be compared exactly.
const QDateTime kAgoraCheckout(QDate(2026, 3, 10), QTime(10, 0));

}  // namespace

TEST(CheckoutEstadoTest, AttributionOfATypedValueByMethod) {
  auto acrescimo5 = forma("Crédito", "CARTAO_CREDITO");
  acrescimo5.acrescimoAtivo = true;
  // The value is a percentage: 10 on a base of 10000 makes the whole sale 11000.
  acrescimo5.acrescimoValor = 10;
  struct Caso {
    const char* nome;
    FormaPagamentoModel f;
    qint64 digitado, valor, troco, acrescimo, ajuste;
  };
  // The amount typed already includes the adjustment, so the base is worked out backwards: 5500
  // with a 10 percent surcharge is 5000 plus 500, and 4500 with a 10 percent discount settles
  // 5000. Anything above the suggested amount becomes change only if the method allows it;
  // otherwise it is cut.
  const Caso casos[] = {
      {"cash gives change", forma("Dinheiro", "DINHEIRO", true), 15000, 10000, 5000, 0, 0},
      {"no change keeps only the remaining", forma("Outros", "OUTROS"), 15000, 10000, 0, 0, 0},
      {"part paid", forma("Dinheiro", "DINHEIRO", true), 4000, 4000, 0, 0, 0},
      {"fee surcharge, part", comTaxa("ACRESCIMO", 10), 5500, 5500, 0, 500, 500},
      {"fee surcharge, whole", comTaxa("ACRESCIMO", 10), 11000, 11000, 0, 1000, 1000},
      {"fee discount, part", comTaxa("DESCONTO", 10), 4500, 4500, 0, 0, 500},
      {"fee discount, whole", comTaxa("DESCONTO", 10), 9000, 9000, 0, 0, 1000},
      {"surcharge flag, above suggestion", acrescimo5, 12000, 11000, 0, 1000, 1000},
  };
  for (const Caso& c : casos) {
    const CheckoutEstado e = vendaDe(10000);
    // Building a payment does not add it to the sale, which is const here. The caller has to
    // append the result for it to count.
    const PagamentoItem p = e.montarPagamento(c.f, c.digitado, kAgoraCheckout);
    EXPECT_EQ(p.valorCentavos, c.valor) << c.nome;
    EXPECT_EQ(p.trocoCentavos, c.troco) << c.nome;
    EXPECT_EQ(p.acrescimoCentavos, c.acrescimo) << c.nome;
    EXPECT_EQ(p.valorTaxaCentavos, c.ajuste) << c.nome;
    // The received amount stays as typed even when the payment is cut down, as with 15000 typed
    // for a payment of 10000.
    EXPECT_EQ(p.valorRecebidoCentavos, c.digitado) << c.nome;
  }
}

TEST(CheckoutEstadoTest, MixedSaleWithSurchargeThenCashWithChange) {
  auto credito = forma("Cartão de Crédito", "CARTAO_CREDITO");
  credito.acrescimoAtivo = true;
  credito.acrescimoValor = 5;
  auto dinheiro = forma("Dinheiro", "DINHEIRO", true);
  CheckoutEstado e = vendaDe(10000);
  // With no payment made yet, the selected method already shapes the final total: 10000 plus 5
  // percent is 10500.
  e.formaSelecionada = credito;
  EXPECT_EQ(e.calcularValorSugeridoParaForma(credito), 10500);
  EXPECT_EQ(e.totalAPagarFinalCentavos(), 10500);
  EXPECT_EQ(e.totalAcrescimoFinalCentavos(), 500);

  // 5250 divided by 1.05 is 5000 of base and 250 of surcharge. The total becomes 10250, not 10500,
  // although the card is still selected: only surcharges already charged count once a payment
  // exists.
  e.pagamentos << e.montarPagamento(credito, 5250, kAgoraCheckout);
  EXPECT_EQ(e.pagamentos.last().acrescimoCentavos, 250);
  EXPECT_EQ(e.baseRestanteCentavos(), 5000);
  EXPECT_EQ(e.totalAPagarFinalCentavos(), 10250);
  EXPECT_EQ(e.restanteCentavos(), 5000);
  EXPECT_EQ(e.calcularValorSugeridoParaForma(dinheiro), 5000);

  // Cash covers the 5000 left and returns 1000. Paid is 5250 + 5000 = 10250, and received is 5250
  // + 6000 = 11250, which is paid plus change.
  e.pagamentos << e.montarPagamento(dinheiro, 6000, kAgoraCheckout);
  EXPECT_EQ(e.pagamentos.last().valorCentavos, 5000);
  EXPECT_EQ(e.totalPagoCentavos(), 10250);
  EXPECT_EQ(e.restanteCentavos(), 0);
  EXPECT_EQ(e.trocoTotalCentavos(), 1000);
  EXPECT_EQ(e.totalRecebidoCentavos(), 11250);
  EXPECT_EQ(e.descricaoPagamento(), "MÚLTIPLO (Cartão de Crédito + Dinheiro)");
}

TEST(CheckoutEstadoTest, BaseLimitsDiscountsAndTheOperatorFee) {
  CheckoutEstado semBase = vendaDe(1000);
  // A discount larger than the subtotal brings the base to zero, never below it.
  semBase.venda.descontoCentavos = 5000;
  EXPECT_EQ(semBase.calcularValorSugeridoParaForma(forma("Dinheiro", "DINHEIRO")), 0);

  CheckoutEstado enorme = vendaDe(2'000'000'000);
  EXPECT_EQ(enorme.subtotalBaseVendaCentavos(), CheckoutEstado::kLimiteCentavos);
  // The percentage works from the capped base: 999999999 less 1 percent, which rounds to 10000000,
  // is 989999999.
  EXPECT_EQ(enorme.calcularValorSugeridoParaForma(comTaxa("DESCONTO", 1)), 989'999'999);

  CheckoutEstado desconto = vendaDe(10000);
  // Paying 9000 with a 10 percent discount covers the full base of 10000, so nothing remains.
  // Coverage is therefore counted in base amounts, not in money paid.
  desconto.pagamentos << desconto.montarPagamento(comTaxa("DESCONTO", 10), 9000, kAgoraCheckout);
  EXPECT_EQ(desconto.baseCobertaPorPagamentosCentavos(), 10000);
  EXPECT_EQ(desconto.totalAPagarFinalCentavos(), 9000);
  EXPECT_EQ(desconto.restanteCentavos(), 0);

  auto debito = forma("Cartão de Débito", "CARTAO_DEBITO");
  debito.taxaOperadoraAtiva = true;
  // The operator's fee comes out of what the shop receives and is not added to the payment: 3.19
  // percent of 5000 is 159.5, rounded up to 160, leaving 4840.
  debito.taxaOperadoraValor = 3.19;
  // Zero days to receive still gives the following day as the expected date.
  debito.diasRecebimento = 0;
  const PagamentoItem p = vendaDe(5000).montarPagamento(debito, 5000, kAgoraCheckout);
  EXPECT_EQ(p.taxaOperadoraCentavos, 160);
  EXPECT_EQ(p.valorLiquidoCentavos, 4840);
  EXPECT_EQ(p.dataPrevistaRecebimento, kAgoraCheckout.addDays(1));
}

TEST(CheckoutEstadoTest, KeysByOwnKeyNameAndFreeKeys) {
  auto a = forma("Boleto", "BOLETO");
  // A configured key is trimmed and upper-cased before use. The first method in the list keeps it
  // when two ask for the same one.
  a.atalhoTeclado = " f3 ";
  auto b = forma("Cheque", "CHEQUE");
  b.atalhoTeclado = "F3";
  auto c = forma("Crediário", "CREDIARIO");
  const auto m = CheckoutShortcuts::mapearAtalhos({a, b, c});
  EXPECT_EQ(m.value(a.id).rotulo, "F3");
  EXPECT_EQ(m.value(b.id).rotulo, "F1");  // own key taken: first free key
  // F2 was still free, so F7 is not the next free key but one chosen for this kind of method.
  EXPECT_EQ(m.value(c.id).rotulo, "F7");

  // the checkout's own keys (conclude, customer, CPF) are no method's: the method is keyed as one without
  for (const char* propria : {"F5", "f9", "F10"}) {
    // The expected F6 follows from the name: the nine methods below have the same type and start
    // at F1.
    auto vale = forma("Vale Troca", "OUTRO");
    vale.atalhoTeclado = propria;
    const auto r = CheckoutShortcuts::mapearAtalhos({vale});
    EXPECT_EQ(r.value(vale.id).rotulo, "F6") << propria;
    EXPECT_EQ(r.value(vale.id).tecla, Qt::Key_F6) << propria;
  }

  QList<FormaPagamentoModel> nove;
  // Nine methods compete for eight free keys, as F5, F9 and F10 are reserved and F12 is not handed
  // out. The last one gets an empty label, hence the trailing comma in the joined text, and no key
  // code.
  for (int i = 0; i < 9; ++i) nove << forma(QStringLiteral("Forma %1").arg(i).toUtf8().constData(), "OUTRO");
  const auto livres = CheckoutShortcuts::mapearAtalhos(nove);
  QStringList rotulos;
  for (const auto& f : nove) rotulos << livres.value(f.id).rotulo;
  EXPECT_EQ(rotulos.join(','), "F1,F2,F3,F4,F6,F7,F8,F11,");
  EXPECT_FALSE(livres.value(nove.last().id).tecla.has_value());

  // The input order is deliberately not the expected one, so the grid has to move PIX to the
  // front, where it is also the method selected at the start.
  const auto grid = CheckoutEstado::ordenarFormasParaGrid(
      {forma("Crediário", "CREDIARIO"), forma("Fiado / Crédito em Conta", "CREDITO_LOJA"), forma("PIX", "PIX")});
  EXPECT_EQ(grid[0].nome, "PIX");
  EXPECT_EQ(grid[1].nome, "Fiado / Crédito em Conta");
  EXPECT_EQ(CheckoutEstado::formaInicial(grid)->nome, "PIX");
}

TEST(CheckoutEstadoTest, CustomerChecksAndTheOnAccountReleaseRule) {
  ClienteModel c;
  c.id = "cli-1";
  // The placeholder name does not count as a customer even with an id present, and neither does
  // the default customer, whatever its name.
  c.nome = "Cliente não informado";
  EXPECT_FALSE(CheckoutEstado::isClienteValido(c));
  c.nome = "Maria";
  EXPECT_TRUE(CheckoutEstado::isClienteValido(c));
  c.isPadrao = true;
  EXPECT_FALSE(CheckoutEstado::isClienteValido(c));
  // The type says nothing here, so the method is recognised as on-account by its name.
  EXPECT_TRUE(CheckoutEstado::isFormaCreditoLoja(forma("Fiado", "OUTRO")));
  EXPECT_TRUE(CheckoutEstado::formaExigeCliente(forma("Convênio", "CONVENIO")));
  EXPECT_FALSE(CheckoutEstado::formaExigeCliente(forma("PIX", "PIX")));

  ClienteCreditoResumo r;
  r.limiteCreditoCentavos = 100000;
  r.totalAbertoCentavos = 80000;
  // The available credit is 100000 - 80000 = 20000.
  const qint64 d = creditoDisponivel(r);
  CheckoutEstado e;
  c.isPadrao = false;
  e.cliente = c;
  EXPECT_FALSE(e.precisaLiberacaoFiado(20000, d));  // exactly at the limit
  EXPECT_TRUE(e.precisaLiberacaoFiado(20001, d));
  // An authorisation replaces the credit limit up to its own amount and only for the customer it
  // names: 30000 passes, 30001 does not, and with another customer's id it no longer helps.
  e.autorizacaoFiado = AutorizacaoFiadoInfo{"cli-1", 30000, "Gerente"};
  EXPECT_FALSE(e.precisaLiberacaoFiado(30000, d));
  EXPECT_TRUE(e.precisaLiberacaoFiado(30001, d));
  e.autorizacaoFiado->clienteId = "outro";
  EXPECT_TRUE(e.precisaLiberacaoFiado(20001, d));
  // More is open than the limit allows, so the available credit is -20000 and even one cent needs
  // a release.
  r.totalAbertoCentavos = 120000;
  EXPECT_TRUE(e.precisaLiberacaoFiado(1, creditoDisponivel(r)));
}

TEST(CheckoutEstadoTest, TheSaleNoteLeavesOutARepeatedCustomer) {
  CheckoutEstado e;
  e.clienteTexto = "João";
  // The typed note already names the customer, so the prefix is not added again. The release text
  // loses its leading space and is joined with " - ".
  EXPECT_EQ(e.observacaoVenda("Cliente: João", QStringLiteral(" [Fiado autorizado por: Ana]")).value(),
            "Cliente: João - [Fiado autorizado por: Ana]");
  EXPECT_EQ(e.observacaoVenda("troco em moedas", std::nullopt).value(), "Cliente: João - troco em moedas");
  // With no customer, a note of only spaces gives no value rather than an empty text.
  e.clienteTexto.clear();
  EXPECT_FALSE(e.observacaoVenda("  ", std::nullopt).has_value());
}

// the supervisor's credentials go through the door of every password: tests/core/login_portas_test.cpp
TEST(LiberacaoFiadoTest, TheOperatorReleasesAloneOnlyWhenEntitled) {
  // The admin flag is false in the calls below, so the outcome rests on the job title, and
  // "Gerente de Loja" shows that the title need not be a single exact word. No user at all is
  // never entitled.
  auto usuario = [](const char* login, const char* cargo, bool admin, bool ativo) {
    UsuarioModel u(QString::fromLatin1(login), QString::fromLatin1(login).toUpper(), QString::fromLatin1(login),
                   QStringLiteral("senha-%1").arg(QString::fromLatin1(login)), QString::fromLatin1(cargo), admin);
    u.ativo = ativo;
    return u;
  };
  EXPECT_TRUE(LiberacaoFiado::operadorPodeLiberar(usuario("ger", "Gerente de Loja", false, true)));
  EXPECT_TRUE(LiberacaoFiado::operadorPodeLiberar(usuario("adm", "Administrador", false, true)));
  EXPECT_FALSE(LiberacaoFiado::operadorPodeLiberar(usuario("op", "Operador", false, true)));
  EXPECT_FALSE(LiberacaoFiado::operadorPodeLiberar(std::nullopt));
}
