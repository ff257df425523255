// The return dialog's choices: preselection, quantities within the balance, the total
// flag and the refund value of each line.
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/mask_utils.h"
#include "services/devolucoes/devolucao_selecao.h"

namespace {

VendaItemModel selLinha(const QString& id, double qtd, qint64 preco, qint64 desconto = 0) {
  VendaItemModel i;
  i.id = id;
  i.produtoId = QStringLiteral("p-") + id;
  i.codigoProduto = id;
  i.descricaoProduto = QStringLiteral("Item ") + id;
  i.quantidade = qtd;
  i.precoUnitarioCentavos = preco;
  i.descontoCentavos = desconto;
  i.totalCentavos = static_cast<qint64>(qtd * preco) - desconto;
  return i;
}

TEST(DevolucaoSelecaoTest, ThePaymentTextChoosesTheRefundMode) {
  struct Caso {
    QString pagamento;
    QString forma;
    bool caixa;
  };
  for (const Caso& c : QList<Caso>{{"Fiado", "ESTORNO_CREDIARIO", false},
                                   {"CREDIARIO LOJA", "ESTORNO_CREDIARIO", false},
                                   {"pix", "PIX", false},
                                   {"Cartão de Crédito", "DINHEIRO", true}}) {
    DevolucaoSelecao s;
    s.carregar({selLinha("a", 1, 100)}, {}, {}, c.pagamento);
    EXPECT_EQ(s.formaReembolso(), c.forma) << c.pagamento.toStdString();
    EXPECT_EQ(s.devolverAoCaixa(), c.caixa) << c.pagamento.toStdString();
  }
  // another mode clears the cash flag, and coming back to cash does not set it again
  DevolucaoSelecao s;
  s.carregar({selLinha("a", 1, 100)}, {}, {}, QStringLiteral("DINHEIRO"));
  s.escolherForma(QStringLiteral("PIX"));
  s.escolherForma(QStringLiteral("DINHEIRO"));
  EXPECT_FALSE(s.devolverAoCaixa());
}

TEST(DevolucaoSelecaoTest, QuantitiesStayWithinTheBalanceAndTheTotalFlagFollowsThem) {
  DevolucaoSelecao s;
  s.carregar({selLinha("a", 3, 1000)}, {{"a", 2}}, {{"a", 1}}, QStringLiteral("DINHEIRO"));
  ASSERT_EQ(s.linhas().size(), 1);
  EXPECT_TRUE(s.linhas().first().selecionada);
  EXPECT_EQ(s.linhas().first().textoCampo, QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(s.linhas().first().jaDevolvido, 1);
  EXPECT_TRUE(s.isTotal());
  s.ajustarQuantidade(0, -1);
  EXPECT_DOUBLE_EQ(s.quantidadeEfetiva(0), 1);
  EXPECT_FALSE(s.isTotal());
  s.ajustarQuantidade(0, 1);
  s.ajustarQuantidade(0, 1);
  EXPECT_DOUBLE_EQ(s.quantidadeEfetiva(0), 2);
  EXPECT_TRUE(s.isTotal());
  EXPECT_EQ(s.valorTotalEstornoCentavos(), 2000);

  struct Digitado {
    QString texto;
    double quantidade;
    bool selecionada;
  };
  for (const Digitado& d : QList<Digitado>{{"5", 2, true}, {"-3", 0, false}, {"abc", 0, false}, {"1,5", 1.5, true}}) {
    s.digitarQuantidade(0, d.texto);
    EXPECT_DOUBLE_EQ(s.quantidadeEfetiva(0), d.quantidade) << d.texto.toStdString();
    EXPECT_EQ(s.linhas().first().selecionada, d.selecionada) << d.texto.toStdString();
    EXPECT_EQ(s.linhas().first().textoCampo, d.texto);  // the field keeps what was typed
  }
  // nothing selected: the partial mode leaves it so, for the user to pick
  s.marcarTodos(false);
  EXPECT_FALSE(s.podeConfirmar());
  s.definirModoTotal(false);
  EXPECT_FALSE(s.isTotal());
  EXPECT_EQ(s.totalItensDevolvidosCount(), 0);
}

TEST(DevolucaoSelecaoTest, TheRefundValueTakesTheDiscountShareOfTheQuantity) {
  DevolucaoSelecao s;
  s.carregar({selLinha("a", 2, 1000, 300), selLinha("b", 1, 500)}, {}, {}, QStringLiteral("DINHEIRO"));
  s.ajustarQuantidade(0, -1);
  s.alternarItem(1);  // unselected: worth nothing
  EXPECT_EQ(s.valorLinha(0), 850);
  EXPECT_EQ(s.valorLinha(1), 0);
  EXPECT_EQ(s.valorTotalEstornoCentavos(), 850);
  const auto itens = s.itensParaDevolucao(QStringLiteral("Troca"));
  ASSERT_EQ(itens.size(), 1);
  EXPECT_EQ(itens.first().vendaItemId, QStringLiteral("a"));
  EXPECT_EQ(itens.first().descontoCentavos, 150);
  EXPECT_EQ(itens.first().totalCentavos, 850);
  EXPECT_DOUBLE_EQ(itens.first().quantidadeRecebida, 1);
}

// The sale's own discount is shared among its lines by their totals, as the sale's figures share
// it: the whole sale returned is worth what was paid, a part is worth its lines less their share.
TEST(DevolucaoSelecaoTest, TheDiscountOnTheWholeSaleIsSharedAmongTheLinesReturned) {
  const QList<VendaItemModel> venda{selLinha("a", 3, 1000), selLinha("b", 1, 1350)};  // R$ 43,50
  const auto partes = DevolucaoSelecao::rateioDoDesconto(venda, 235);
  EXPECT_EQ(partes.value("a") + partes.value("b"), 235);
  EXPECT_EQ(partes.value("a"), 162);  // 235 x 3000 / 4350
  const struct {
    const char* caso;
    double qa, qb;
    qint64 esperado;
  } casos[] = {{"a venda inteira", 3, 1, 4115},
               {"só a primeira linha", 3, 0, 3000 - 162},
               {"uma unidade da primeira", 1, 0, 1000 - 54},
               {"só a segunda linha", 0, 1, 1350 - 73}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    DevolucaoSelecao s;
    s.carregar(venda, {}, {}, QStringLiteral("DINHEIRO"), {}, 235);
    s.digitarQuantidade(0, MaskUtils::formatarQuantidade(c.qa, 3, true));
    s.digitarQuantidade(1, MaskUtils::formatarQuantidade(c.qb, 3, true));
    EXPECT_EQ(s.valorTotalEstornoCentavos(), c.esperado);
    qint64 soma = 0;
    for (const ItemDevolucaoModel& i : s.itensParaDevolucao(QStringLiteral("Troca"))) soma += i.totalCentavos;
    EXPECT_EQ(soma, c.esperado);
  }
  // no discount on the sale: the lines as they are
  DevolucaoSelecao sem;
  sem.carregar(venda, {}, {}, QStringLiteral("DINHEIRO"));
  EXPECT_EQ(sem.valorTotalEstornoCentavos(), 4350);
}

TEST(DevolucaoSelecaoTest, ASaleWhollyReturnedOffersNothing) {
  DevolucaoSelecao s;
  s.carregar({selLinha("a", 2, 1000), selLinha("b", 1, 500)}, {{"a", 0}, {"b", 0}}, {{"a", 2}, {"b", 1}},
             QStringLiteral("DINHEIRO"));
  EXPECT_TRUE(s.todosItensJaDevolvidos());
  EXPECT_FALSE(s.isTotal());
  EXPECT_FALSE(s.todosSelecionados());
  s.alternarItem(0);
  s.ajustarQuantidade(1, 1);
  EXPECT_FALSE(s.podeConfirmar());
  EXPECT_TRUE(s.itensParaDevolucao(QStringLiteral("x")).isEmpty());
}

}  // namespace

// The partial card chosen while the whole sale is selected: the lines start unticked for the user to
// pick, and only a pick of every line in full is the total return again.
TEST(DevolucaoSelecaoTest, ThePartialModeChosenOverTheWholeSaleLetsTheUserPick) {
  DevolucaoSelecao s;
  s.carregar({selLinha("a", 2, 1000), selLinha("b", 1, 500)}, {}, {}, QStringLiteral("DINHEIRO"));
  ASSERT_TRUE(s.isTotal());
  s.definirModoTotal(false);
  EXPECT_FALSE(s.isTotal());
  EXPECT_EQ(s.totalItensDevolvidosCount(), 0);
  EXPECT_FALSE(s.podeConfirmar());
  s.alternarItem(1);
  EXPECT_FALSE(s.isTotal());
  EXPECT_TRUE(s.podeConfirmar());
  EXPECT_EQ(s.valorTotalEstornoCentavos(), 500);
  s.alternarItem(0);
  EXPECT_TRUE(s.isTotal()) << "every line in full is the total return";
  s.definirModoTotal(true);
  EXPECT_EQ(s.totalItensDevolvidosCount(), 2);
}

// Each card pressed once or twice over each selection: "Parcial" never makes the total return (which
// cancels the sale) and keeps what was picked, "Total" always does; a second press changes nothing.
TEST(DevolucaoSelecaoTest, TheCardsPressedOnceOrTwiceOverEachSelection) {
  const struct {
    const char* selecao;
    std::function<void(DevolucaoSelecao&)> preparar;
  } selecoes[] = {
      {"nenhuma linha", [](DevolucaoSelecao& s) { s.marcarTodos(false); }},
      {"uma linha", [](DevolucaoSelecao& s) { s.alternarItem(0); }},
      {"todas as linhas", [](DevolucaoSelecao&) {}},
  };
  for (const auto& sel : selecoes)
    for (const bool total : {false, true})
      for (const int vezes : {1, 2}) {
        SCOPED_TRACE(std::string(sel.selecao) + (total ? ", Total" : ", Parcial") + " x" + std::to_string(vezes));
        DevolucaoSelecao s;
        s.carregar({selLinha("a", 2, 1000), selLinha("b", 1, 1440)}, {}, {}, QStringLiteral("DINHEIRO"));
        sel.preparar(s);
        const bool eraTotal = s.isTotal();
        const qint64 antes = s.valorTotalEstornoCentavos();
        for (int i = 0; i < vezes; ++i) s.definirModoTotal(total);
        EXPECT_EQ(s.isTotal(), total);
        if (total) {
          EXPECT_EQ(s.valorTotalEstornoCentavos(), 3440);
          EXPECT_EQ(s.totalItensDevolvidosCount(), 2);
        } else {
          // over the whole sale the partial mode starts from no line; over a pick it keeps the pick
          EXPECT_EQ(s.valorTotalEstornoCentavos(), eraTotal ? 0 : antes);
          EXPECT_EQ(s.podeConfirmar(), !eraTotal && antes > 0);
        }
      }
}

// A fraction is refused by the unit's rule, as the counter refuses it: a UN line offers nothing
// for "0,5" and the dialog cannot confirm; a weighed or KG line takes it.
TEST(DevolucaoSelecaoTest, AFractionFollowsTheUnitsRule) {
  auto produto = [](const QString& id, const QString& unidade, const QString& pesagem = QStringLiteral("NORMAL")) {
    ProdutoModel p;
    p.id = id;
    p.unidade = unidade;
    p.tipoPesagem = pesagem;
    return p;
  };
  struct Caso {
    QString unidade;
    QString pesagem;
    bool aceita;
  };
  for (const Caso& c : QList<Caso>{{"UN", "NORMAL", false},
                                   {"CX", "NORMAL", false},
                                   {"KG", "NORMAL", true},
                                   {"L", "NORMAL", true},
                                   {"UN", "PESAR_NO_PDV", true}}) {
    const std::string nome = (c.unidade + "/" + c.pesagem).toStdString();
    DevolucaoSelecao s;
    s.carregar({selLinha("a", 2, 650), selLinha("b", 1, 500)}, {}, {}, QStringLiteral("DINHEIRO"),
               {{"p-a", produto("p-a", c.unidade, c.pesagem)}, {"p-b", produto("p-b", "UN")}});
    EXPECT_EQ(s.linhas().first().unidade, c.unidade) << nome;
    s.digitarQuantidade(0, QStringLiteral("0,5"));
    EXPECT_EQ(s.linhas().first().textoCampo, QStringLiteral("0,5")) << nome;
    if (c.aceita) {
      EXPECT_DOUBLE_EQ(s.quantidadeEfetiva(0), 0.5) << nome;
      EXPECT_EQ(s.valorLinha(0), 325) << nome;
      EXPECT_TRUE(s.aviso().isEmpty()) << nome;
      EXPECT_TRUE(s.podeConfirmar()) << nome;
    } else {
      EXPECT_EQ(s.valorLinha(0), 0) << nome;
      EXPECT_EQ(s.aviso(), QStringLiteral("O produto \"Item a\" tem unidade de medida \"%1\" e não aceita quantidade "
                                          "fracionada (0,5).")
                               .arg(c.unidade))
          << nome;
      // the other line still selected is no way round the refusal
      EXPECT_FALSE(s.podeConfirmar()) << nome;
      EXPECT_TRUE(s.itensParaDevolucao(QStringLiteral("x")).size() <= 1) << nome;
      s.digitarQuantidade(0, QStringLiteral("1"));
      EXPECT_TRUE(s.aviso().isEmpty()) << nome;
      EXPECT_EQ(s.valorLinha(0), 650) << nome;
      EXPECT_TRUE(s.podeConfirmar()) << nome;
    }
  }
}
