// The counter's cart over a real local file: lines, prices, discounts, the draft that
// survives a restart, held sales and the finalisation with its fiscal step.
#include "providers/pdv_provider.h"
#include "core/database/escopo_de_operacao.h"
#include "support/direitos_do_teste.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

#include "core/audit/audit_context.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/security/password_security_service.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "models/natureza_operacao_model.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/checkout/liberacao_fiado.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/fiscal/fiscal_itens_venda_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/pdv/pdv_entrada.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "venda_fixture.h"

namespace {

ProdutoModel produtoAtacado(qint64 preco = 1000, std::optional<qint64> atacado = 800, double minimo = 6) {
  ProdutoModel p("A1", "Refrigerante 2L", 500, preco, QStringLiteral("prod-atacado"));
  p.precoAtacadoCentavos = atacado;
  p.quantidadeAtacado = minimo;
  return p;
}

PromocaoModel promocao(const QString& produtoId, qint64 preco, int diasAteOFim = 1) {
  PromocaoItemModel i;
  i.produtoId = produtoId;
  i.tipoPromocao = TipoPromocaoItem::precoFixo;
  i.precoPromocionalCentavos = preco;
  PromocaoModel p;
  p.nome = QStringLiteral("Oferta");
  p.status = StatusPromocao::active;
  p.dataInicio = QDateTime::currentDateTime().addDays(-1);
  p.dataFim = QDateTime::currentDateTime().addDays(diasAteOFim);
  p.itens = {i};
  return p;
}

TEST(PDVItemCartTest, WholesaleAndPromotionsDecideTheLinePrice) {
  const ProdutoModel p = produtoAtacado();
  PDVItemCart cinco(p, std::nullopt, 5);
  EXPECT_EQ(cinco.precoUnitarioCentavos, 1000);
  EXPECT_TRUE(cinco.isAtacadoElegivel());
  EXPECT_DOUBLE_EQ(cinco.faltamParaAtacado(), 1);
  EXPECT_EQ(cinco.economiaTotalPotencialCentavos(), 1200);
  PDVItemCart seis(p, std::nullopt, 6);
  EXPECT_EQ(seis.precoUnitarioCentavos, 800);
  EXPECT_EQ(seis.economiaAtacadoUnitarioCentavos(), 200);
  EXPECT_FALSE(seis.isAtacadoElegivel());
  EXPECT_EQ(seis.economiaTotalItemCentavos(), 1200);

  struct Caso {
    qint64 promo;
    double quantidade;
    qint64 preco;
    bool promocional;
  };
  const Caso casos[] = {{750, 6, 750, true}, {800, 6, 800, true}, {850, 6, 800, false}, {850, 5, 850, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.promo) + " x" + std::to_string(c.quantidade));
    const PDVItemCart l(p, std::nullopt, c.quantidade, 0, std::nullopt, QList<PromocaoModel>{promocao(p.id, c.promo)});
    EXPECT_EQ(l.precoUnitarioCentavos, c.preco);
    EXPECT_EQ(l.isPromocao(), c.promocional);
  }

  // a custom price stands, the resolution only gives the flags
  const PDVItemCart custom(p, std::nullopt, 1, 0, 950);
  EXPECT_EQ(custom.precoUnitarioCentavos, 950);

  // figures of the summary: one promotional line of 2 x R$ 8,00 over R$ 10,00
  const PDVItemCart promo(produtoAtacado(1000, std::nullopt), std::nullopt, 2, 0, std::nullopt,
                          QList<PromocaoModel>{promocao(QStringLiteral("prod-atacado"), 800)});
  const FigurasEconomiaPdv f = calcularFigurasEconomia({promo}, promo.totalCentavos(), 0);
  EXPECT_EQ(f.descontosPromocao, 400);
  EXPECT_EQ(f.subtotalItens, 2000);
  EXPECT_EQ(f.totalEconomizado, 400);
  EXPECT_EQ(f.linhasComEconomia, 1);
}

class PdvProviderTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    produtos = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    caixa = abrirCaixa();
  }

  // `banco`: another connection to the file, as another counter has (none: the program's own)
  std::unique_ptr<PDVProvider> novo(std::shared_ptr<Database> banco = {}, const Clock* relogio = nullptr) {
    if (!banco) banco = db();
    PDVProvider::Dependencias d;
    d.database = banco;
    d.relogio = relogio;
    d.promocoesVigentes = [this](const std::optional<QString>&) { return promocoes; };
    d.clientePadrao = [banco] { return ClientePadraoService(banco).ensureClientePadrao(); };
    d.terminalAtual = [this] {
      if (!terminalConhecido) return std::optional<ComputadorModel>();
      ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                        QStringLiteral("Caixa 1"));
      t.id = QStringLiteral("terminal-caixa-1");
      t.emitirNfce = terminalEmiteNfce;
      return std::optional<ComputadorModel>(t);
    };
    d.emitirNfce = [this](const VendaModel&, const DestinatarioNfcePdv& dest, const ProgressoEmissaoFiscal&) {
      ++emissoes;
      ultimoDestinatario = dest;
      ResultadoEmissaoDocumentoFiscal r;
      r.codigo = codigoEmissao;
      r.mensagem = QStringLiteral("Emissão fiscal indisponível");
      return r;
    };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    auto p = std::make_unique<PDVProvider>(d);
    p->definirCaixaId(caixa);
    return p;
  }

  ProdutoModel lido(const QString& id) { return *produtos->getById(id); }

  std::unique_ptr<ProdutoRepository> produtos;
  QString caixa;
  QList<PromocaoModel> promocoes;
  bool terminalEmiteNfce = true;
  bool terminalConhecido = true;
  QString codigoEmissao = QStringLiteral("INDISPONIVEL");
  int emissoes = 0;
  DestinatarioNfcePdv ultimoDestinatario;
};

// Every price label from R$ 0,01 to R$ 999,99 at five prices per kilo (some above R$ 10,00,
// where a gram costs more than a centavo) charges the printed price with no discount, its
// weight the printed price over the price per kilo to the ten-thousandth, never worth less
// than the label (the sale's check) and, up to R$ 100,00 a kilo, worth it to the centavo (the
// fiscal note's quantity times unit price).
TEST(PDVItemCartTest, EveryPriceLabelChargesItsPrintedPrice) {
  const qint64 precosPorQuilo[] = {899, 1003, 2599, 8990, 15999};
  for (const qint64 u : precosPorQuilo) {
    ProdutoModel p("B1", "Queijo prato", 100, u, QStringLiteral("prod-balanca"));
    p.unidade = QStringLiteral("KG");
    int fora = 0;
    QString primeiro;
    for (qint64 impresso = 1; impresso <= 99999; ++impresso) {
      const auto q = PdvEntrada::quantidadeEtiquetaPreco(impresso, u);
      ASSERT_TRUE(q.has_value());
      PDVItemCart linha(p, std::nullopt, *q);
      linha.marcarEtiquetaDePreco(impresso, u);
      const qint64 valor = DinheiroExato::totalLinhaDezMilesimos(*q, u);
      const bool certo = linha.totalCentavos() == impresso && linha.descontoCentavos == 0 &&
                         std::fabs(*q - static_cast<double>(impresso) / static_cast<double>(u)) <= 0.0001 + 1e-9 &&
                         valor >= impresso && (u > 10000 || valor == impresso);
      if (!certo && fora++ == 0)
        primeiro = QStringLiteral("R$ %1 a %2/kg: %3 kg, vale %4, total %5")
                       .arg(impresso)
                       .arg(u)
                       .arg(*q, 0, 'f', 4)
                       .arg(valor)
                       .arg(linha.totalCentavos());
    }
    EXPECT_EQ(fora, 0) << primeiro.toStdString();
  }
  EXPECT_FALSE(PdvEntrada::quantidadeEtiquetaPreco(100, 0).has_value());
  EXPECT_FALSE(PdvEntrada::quantidadeEtiquetaPreco(0, 100).has_value());
}

TEST_F(PdvProviderTest, PriceLabelsKeepLinesOfTheirOwnAtThePrintedPrice) {
  produto(QStringLiteral("p1"), 1003);
  ProdutoModel p = lido(QStringLiteral("p1"));
  p.unidade = QStringLiteral("KG");
  promocoes = {promocao(p.id, 900)};
  auto pdv = novo();
  pdv->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));
  for (const qint64 impresso : {167, 501}) {
    const auto q = PdvEntrada::quantidadeEtiquetaPreco(impresso, p.precoVendaCentavos);
    ASSERT_TRUE(q.has_value());
    pdv->adicionarProduto(p, std::nullopt, *q, impresso);
  }
  pdv->adicionarProduto(p, std::nullopt, 1);  // the same product by its code: not into a label's line
  ASSERT_EQ(pdv->cart().size(), 3);
  EXPECT_EQ(pdv->cart().at(0).totalCentavos(), 167);
  EXPECT_EQ(pdv->cart().at(1).totalCentavos(), 501);
  EXPECT_EQ(pdv->cart().at(2).totalCentavos(), 900);  // the promotion holds for the scanned kilo
  EXPECT_EQ(pdv->subtotalCentavos(), 167 + 501 + 900);
  pdv->adicionarProduto(p, std::nullopt, 1);
  EXPECT_EQ(pdv->cart().size(), 3);
  EXPECT_EQ(pdv->subtotalCentavos(), 167 + 501 + 1800);
  pdv->aguardarGravacoes();
}

// Five price labels of a product with no promotion, at R$ 44,90 a kilo where no gram gives
// the printed price: the sale, its lines, the stock and the NFC-e charge the printed prices
// with no discount, no promotion and no saving, and stock falls by the weights they imply.
TEST_F(PdvProviderTest, FivePriceLabelsSellAtTheirPricesWithNoDiscountOrPromotion) {
  produto(QStringLiteral("p1"), 10);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("UPDATE produtos SET preco_venda_centavos = 4490, unidade = 'KG', ncm = '04069010' "
                       "WHERE id = 'p1'"));
  }
  const ProdutoModel p = lido(QStringLiteral("p1"));
  const qint64 impressos[] = {6705, 1234, 999, 2501, 4489};
  auto pdv = novo();
  qint64 soma = 0;
  double pesos = 0;
  QList<double> quantidades;
  for (const qint64 impresso : impressos) {
    const auto q = PdvEntrada::quantidadeEtiquetaPreco(impresso, p.precoVendaCentavos);
    ASSERT_TRUE(q.has_value());
    EXPECT_NEAR(*q, static_cast<double>(impresso) / 4490.0, 0.00005 + 1e-9);
    pdv->adicionarProduto(p, std::nullopt, *q, impresso);
    soma += impresso;
    pesos += *q;
    quantidades << *q;
  }
  ASSERT_EQ(pdv->cart().size(), 5);
  EXPECT_EQ(pdv->subtotalCentavos(), soma);
  const FigurasEconomiaPdv f = calcularFigurasEconomia(pdv->cart(), pdv->subtotalCentavos(), 0);
  EXPECT_EQ(f.linhasComEconomia, 0);
  EXPECT_EQ(f.descontosPromocao, 0);
  EXPECT_EQ(f.totalEconomizado, 0);
  EXPECT_EQ(f.subtotalItens, soma);

  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), soma)};
  args.valorRecebidoCentavos = soma;
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  ASSERT_TRUE(feita->has_value());
  pdv->aguardarGravacoes();

  const auto lida = repo().getById((*feita)->id);
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->subtotalCentavos, soma);
  EXPECT_EQ(lida->descontoCentavos, 0);
  EXPECT_EQ(lida->totalCentavos, soma);
  const DbRows linhas = db()->rawQuery(
      QStringLiteral("SELECT quantidade, preco_unitario_centavos, desconto_centavos, total_centavos, is_promocao, "
                     "desconto_promocao_centavos, etiqueta_preco FROM venda_itens WHERE venda_id = ? ORDER BY rowid"),
      {(*feita)->id});
  ASSERT_EQ(linhas.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& l = linhas.at(i);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("quantidade")).toDouble(), quantidades.at(i));
    EXPECT_EQ(l.value(QStringLiteral("preco_unitario_centavos")).toLongLong(), 4490);
    EXPECT_EQ(l.value(QStringLiteral("desconto_centavos")).toLongLong(), 0);
    EXPECT_EQ(l.value(QStringLiteral("total_centavos")).toLongLong(), impressos[i]);
    EXPECT_EQ(l.value(QStringLiteral("is_promocao")).toInt(), 0);
    EXPECT_EQ(l.value(QStringLiteral("desconto_promocao_centavos")).toLongLong(), 0);
    EXPECT_EQ(l.value(QStringLiteral("etiqueta_preco")).toInt(), 1);
  }
  EXPECT_NEAR(real("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'"), 10 - pesos, 1e-9);

  // the NFC-e of the sale: each item at its printed price, its weight to the ten-thousandth
  // times the unit price within a centavo of it, and no discount anywhere
  NaturezaOperacaoModel natureza;
  natureza.id = QStringLiteral("nat-venda");
  natureza.descricao = QStringLiteral("VENDA DE MERCADORIA");
  const EmpresaModel empresa = fiscal_teste::empresaSimples();
  const ItensETotaisFiscais itens =
      FiscalItensVendaService::instance().montar(*lida, empresa, QStringLiteral("65"), natureza, std::nullopt,
                                                 [this](const QString& id) { return produtos->getById(id); });
  FiscalDocumentoModel d = fiscal_teste::documento(empresa, QStringLiteral("65"));
  d.itens = itens.itens;
  d.valorProdutosCentavos = itens.valorProdutosCentavos;
  d.valorDescontoCentavos = itens.valorDescontoCentavos;
  d.valorIcmsCentavos = itens.valorIcmsCentavos;
  d.valorPisCentavos = itens.valorPisCentavos;
  d.valorCofinsCentavos = itens.valorCofinsCentavos;
  d.valorTotalCentavos = soma;
  d.pagamentos.first().valorCentavos = soma;
  const QString xml = FiscalXmlBuilder::instance().construirXmlNfce65(d, empresa, fiscal_teste::configuracao());
  const auto campo = [](const QString& elemento, const char* nome) -> std::optional<QString> {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
    const auto m = re.match(elemento);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const QString e = fiscal_teste::extrairElemento(xml, "prod", i);
    ASSERT_FALSE(e.isEmpty());
    const QString qCom = campo(e, "qCom").value_or(QString());
    const double vUnCom = campo(e, "vUnCom").value_or(QString()).toDouble();
    const double vProd = campo(e, "vProd").value_or(QString()).toDouble();
    EXPECT_EQ(qCom, QString::number(quantidades.at(i), 'f', 4));
    EXPECT_DOUBLE_EQ(vProd, impressos[i] / 100.0);
    EXPECT_LE(std::fabs(qCom.toDouble() * vUnCom - vProd), 0.01 + 1e-9);
    EXPECT_FALSE(campo(e, "vDesc").has_value());
  }
  EXPECT_TRUE(fiscal_teste::extrairElemento(xml, "prod", 5).isEmpty());
  const QString tot = fiscal_teste::extrairElemento(xml, "ICMSTot");
  EXPECT_EQ(campo(tot, "vDesc"), QStringLiteral("0.00"));
  EXPECT_EQ(campo(tot, "vProd"), QString::number(soma / 100.0, 'f', 2));
  EXPECT_EQ(campo(tot, "vNF"), QString::number(soma / 100.0, 'f', 2));
}

// A draft with a price label's line comes back after a restart still one: it charges its
// printed price whatever promotion holds now, and the same product typed by its code makes
// a line of its own.
TEST_F(PdvProviderTest, APriceLabelLineStaysOneAfterARestart) {
  produto(QStringLiteral("p1"), 10);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE produtos SET preco_venda_centavos = 3990, unidade = 'KG' WHERE id = 'p1'"));
  }
  {
    auto pdv = novo();
    const ProdutoModel p = lido(QStringLiteral("p1"));
    pdv->adicionarProduto(p, std::nullopt, *PdvEntrada::quantidadeEtiquetaPreco(5985, 3990), 5985);
    pdv->aguardarGravacoes();
    ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());
  }
  promocoes = {promocao(QStringLiteral("p1"), 2990)};
  auto depois = novo();
  depois->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));
  ASSERT_TRUE(depois->carregarUltimaVendaEmAberto(caixa, *produtos));
  ASSERT_EQ(depois->cart().size(), 1);
  EXPECT_TRUE(depois->cart().at(0).etiquetaDePreco);
  EXPECT_DOUBLE_EQ(depois->cart().at(0).quantidade, 1.5);
  EXPECT_EQ(depois->cart().at(0).totalCentavos(), 5985);
  depois->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  ASSERT_EQ(depois->cart().size(), 2);
  EXPECT_EQ(depois->cart().at(0).totalCentavos(), 5985);
  EXPECT_FALSE(depois->cart().at(0).isPromocao());
  EXPECT_EQ(depois->cart().at(1).totalCentavos(), 2990);
  EXPECT_EQ(depois->subtotalCentavos(), 5985 + 2990);
  depois->aguardarGravacoes();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens i JOIN vendas v ON v.id = i.venda_id WHERE v.status = "
                   "'EM_ABERTO' AND i.etiqueta_preco = 1"),
            1);
}

TEST_F(PdvProviderTest, ScansMergeIntoOneLineAndPackagingsMultiply) {
  produto(QStringLiteral("p1"), 100);
  auto pdv = novo();
  const ProdutoModel p = lido(QStringLiteral("p1"));
  for (int i = 0; i < 3; ++i) pdv->adicionarProduto(p, std::nullopt, 1);
  ASSERT_EQ(pdv->cart().size(), 1);
  EXPECT_DOUBLE_EQ(pdv->cart().first().quantidade, 3);

  ProdutoModel q = p;
  q.id = QStringLiteral("p2");
  const ProdutoEmbalagemModel caixa12("17890000000001", "Caixa c/ 12", q.id, "CX", 12, QStringLiteral("emb-12"));
  pdv->adicionarProduto(q, caixa12, 1);
  EXPECT_TRUE(pdv->cart().last().embalagem.has_value());
  pdv->adicionarProduto(q, std::nullopt, 1);
  ASSERT_EQ(pdv->cart().size(), 2);
  EXPECT_DOUBLE_EQ(pdv->cart().last().quantidade, 13);
  EXPECT_FALSE(pdv->cart().last().embalagem.has_value());

  ProdutoModel r = p;
  r.id = QStringLiteral("p3");
  pdv->adicionarProduto(r, ProdutoEmbalagemModel("1789", "Quebrada", r.id, "CX", 0, QStringLiteral("emb-0")), 2);
  EXPECT_DOUBLE_EQ(pdv->cart().last().quantidade, 2);
  EXPECT_EQ(pdv->quantityInput(), 1);
  pdv->aguardarGravacoes();
}

// A packaging offered in the counter's list shows what picking it charges: its units at the
// cart's price for that quantity (wholesale included), never the packaging's own stored price.
TEST_F(PdvProviderTest, APackagingShowsWhatPickingItCharges) {
  produto(QStringLiteral("p1"), 100);
  const ProdutoModel unidade = lido(QStringLiteral("p1"));
  const ProdutoModel atacado = produtoAtacado();
  struct Caso {
    const char* nome;
    ProdutoModel produto;
    double fator;
    qint64 cobrado;
  };
  const QList<Caso> casos{
      {"caixa de 12 a preço de unidade", unidade, 12, 12 * unidade.precoVendaCentavos},
      {"caixa de 6 no atacado", atacado, 6, 6 * 800},
      {"fator zero vale uma unidade", unidade, 0, unidade.precoVendaCentavos},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ProdutoEmbalagemModel emb("17890000000001", "Caixa", c.produto.id, "CX", c.fator, QStringLiteral("emb-x"));
    emb.precoVendaCentavos = 10000;  // stored with the packaging, not what a line charges
    EXPECT_EQ(PDVItemCart::precoDaEmbalagemCentavos(c.produto, emb), c.cobrado);
    auto pdv = novo();
    ASSERT_TRUE(pdv->adicionarProduto(c.produto, emb, 1));
    EXPECT_EQ(pdv->subtotalCentavos(), c.cobrado);
    pdv->aguardarGravacoes();
  }
}

TEST_F(PdvProviderTest, WholesaleSwitchesOnTheSixthUnit) {
  auto pdv = novo();
  const ProdutoModel p = produtoAtacado();
  for (int i = 0; i < 5; ++i) pdv->adicionarProduto(p, std::nullopt, 1);
  EXPECT_EQ(pdv->cart().first().precoUnitarioCentavos, 1000);
  EXPECT_DOUBLE_EQ(pdv->cart().first().faltamParaAtacado(), 1);
  pdv->adicionarProduto(p, std::nullopt, 1);
  EXPECT_EQ(pdv->cart().first().precoUnitarioCentavos, 800);
  EXPECT_EQ(pdv->subtotalCentavos(), 4800);
  pdv->aguardarGravacoes();
}

// 0,7 + 0,2 + 0,1 kg is 1,000 kg as shown and as priced: the wholesale price from 1 kg and a
// promotion from 1 kg apply, and what is missing for wholesale is counted in the same grams.
TEST_F(PdvProviderTest, SummedWeightsArePricedAsTheThreeDecimalsShown) {
  struct Caso {
    const char* nome;
    bool promocao;  // a promotion from 1 kg instead of the wholesale price
    QList<double> pesos;
    qint64 preco;
    double quantidade;
  };
  const Caso casos[] = {
      {"wholesale from 1 kg", false, {0.7, 0.2, 0.1}, 4000, 1.0},
      {"wholesale not reached", false, {0.7, 0.2}, 5000, 0.9},
      {"promotion from 1 kg", true, {0.7, 0.2, 0.1}, 4500, 1.0},
      {"promotion below its minimum", true, {0.3, 0.6}, 5000, 0.9},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ProdutoModel kg = produtoAtacado(5000, c.promocao ? std::nullopt : std::optional<qint64>(4000), 1);
    kg.unidade = QStringLiteral("KG");
    promocoes.clear();
    if (c.promocao) {
      PromocaoModel p = promocao(kg.id, 4500);
      p.itens.first().quantidadeMinima = 1.0;
      promocoes << p;
    }
    auto pdv = novo();
    pdv->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));
    for (double peso : c.pesos) pdv->adicionarProduto(kg, std::nullopt, peso);
    ASSERT_EQ(pdv->cart().size(), 1);
    EXPECT_EQ(pdv->cart().first().quantidade, c.quantidade);  // exactly, not 0.99999999999999989
    EXPECT_EQ(pdv->cart().first().precoUnitarioCentavos, c.preco);
    if (!c.promocao && c.preco == 5000) EXPECT_DOUBLE_EQ(pdv->cart().first().faltamParaAtacado(), 0.1);
    pdv->limparCarrinho();
    pdv->aguardarGravacoes();
  }
  promocoes.clear();
  // the rule itself, for every caller of the price resolution
  EXPECT_EQ(PriceResolver::milesimos(0.7 + 0.2 + 0.1), 1000);
  EXPECT_EQ(PriceResolver::resolve(produtoAtacado(5000, 4000, 1), {}, 0.7 + 0.2 + 0.1).precoFinalCentavos, 4000);
  EXPECT_EQ(PriceResolver::resolve(produtoAtacado(5000, 4000, 1), {}, 0.9995 - 0.0001).precoFinalCentavos, 5000);
}

TEST_F(PdvProviderTest, ADiscountAboveTheSubtotalIsRefusedAndLeavesTheCart) {
  produto(QStringLiteral("p1"), 100);
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 5);  // R$ 50,00
  pdv->aplicarDescontoVendaCentavos(5001);
  EXPECT_EQ(pdv->mensagemErro(), "Desconto não pode ser maior que o subtotal.");
  EXPECT_EQ(pdv->descontoVendaCentavos(), 0);
  pdv->aplicarDescontoVendaCentavos(5000);
  EXPECT_FALSE(pdv->mensagemErro().has_value());
  EXPECT_EQ(pdv->totalCentavos(), 0);
  pdv->aplicarDescontoVendaCentavos(-1);
  EXPECT_EQ(pdv->descontoVendaCentavos(), 5000);

  pdv->limparCarrinho();
  ProdutoModel x("X", "Item", 0, 3335, QStringLiteral("px"));
  pdv->adicionarProduto(x, std::nullopt, 1);
  pdv->aplicarDescontoVendaPorcentagem(10);
  EXPECT_EQ(pdv->descontoVendaCentavos(), 334);  // 333,5 away from zero
  pdv->aplicarDescontoVendaPorcentagem(100.5);
  EXPECT_EQ(pdv->descontoVendaCentavos(), 334);
  pdv->aguardarGravacoes();
}

TEST_F(PdvProviderTest, TheDraftComesBackAfterARestartWithADeletedProductAsAPlaceholder) {
  produto(QStringLiteral("p1"), 100);
  produto(QStringLiteral("p2"), 100);
  {
    auto pdv = novo();
    pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
    pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 1);
    pdv->definirIdentificador(QStringLiteral("Mesa 4"));
    pdv->aguardarGravacoes();
    EXPECT_TRUE(pdv->vendaEmAbertoId().has_value());
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 1);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE produtos SET deletado_em = '2026-02-01T00:00:00.000Z' WHERE id = 'p2'"));
  }

  auto depois = novo();
  ASSERT_TRUE(depois->carregarUltimaVendaEmAberto(caixa, *produtos));
  ASSERT_EQ(depois->cart().size(), 2);
  EXPECT_DOUBLE_EQ(depois->cart().at(0).quantidade, 2);
  const PDVItemCart& marcador = depois->cart().at(1);
  EXPECT_EQ(marcador.produto.id, "p2");
  EXPECT_EQ(marcador.produto.descricao, "Produto p2");
  EXPECT_EQ(marcador.produto.unidade, "UN");
  EXPECT_EQ(marcador.precoUnitarioCentavos, 1000);
  EXPECT_EQ(depois->identificador(), "Mesa 4");

  // emptied line by line: the last removal discards the draft
  depois->removerItem(1);
  depois->removerItem(0);
  depois->aguardarGravacoes();
  EXPECT_FALSE(depois->vendaEmAbertoId().has_value());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 0);
}

// A long cart changed at its first, last and middle lines while saves wait on the worker:
// the stored draft holds every line as the cart does, and the subtotal follows the lines.
TEST_F(PdvProviderTest, TheStoredDraftOfALongCartHoldsEveryLineAsTheCartDoes) {
  constexpr int kLinhas = 150;
  QList<ProdutoModel> ps;
  for (int i = 0; i < kLinhas; ++i) {
    produto(QStringLiteral("p%1").arg(i), 1000);
    ps << lido(QStringLiteral("p%1").arg(i));
  }
  auto pdv = novo();
  for (const ProdutoModel& p : ps) pdv->adicionarProduto(p, std::nullopt, 1);
  for (int i : {0, 63, 64, 127, 128, 149}) pdv->adicionarProduto(ps.at(i), std::nullopt, i + 1);
  pdv->removerItem(1);
  pdv->adicionarProduto(ps.at(149), std::nullopt, 1);
  pdv->adicionarProduto(ps.at(1), std::nullopt, 4);  // back as the last line
  pdv->aguardarGravacoes();
  ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());

  const DbRows guardadas = db()->rawQuery(
      QStringLiteral("SELECT produto_id, quantidade, total_centavos FROM venda_itens WHERE venda_id = ?"),
      {*pdv->vendaEmAbertoId()});
  QHash<QString, double> quantidades;
  qint64 soma = 0;
  for (const DbRow& r : guardadas) {
    quantidades[r.value(QStringLiteral("produto_id")).toString()] += r.value(QStringLiteral("quantidade")).toDouble();
    soma += r.value(QStringLiteral("total_centavos")).toLongLong();
  }
  const QList<PDVItemCart> cart = pdv->cart();
  ASSERT_EQ(cart.size(), kLinhas);
  ASSERT_EQ(guardadas.size(), cart.size());
  qint64 somaCarrinho = 0;
  for (const PDVItemCart& l : cart) {
    EXPECT_DOUBLE_EQ(quantidades.value(l.produto.id), l.quantidade) << l.produto.id.toStdString();
    somaCarrinho += l.totalCentavos();
  }
  EXPECT_DOUBLE_EQ(quantidades.value(QStringLiteral("p149")), 152);
  EXPECT_DOUBLE_EQ(quantidades.value(QStringLiteral("p1")), 4);
  EXPECT_EQ(pdv->subtotalCentavos(), somaCarrinho);
  EXPECT_EQ(soma, somaCarrinho);
}

// The draft is written line by line (only what changed since the last save): after every kind
// of change, and after a restart that takes up the stored draft, the row holds the cart's
// lines exactly, and a line the cart did not touch keeps its row.
TEST_F(PdvProviderTest, TheDraftFollowsEveryChangeOfTheCartLineByLine) {
  for (int i = 0; i < 4; ++i) produto(QStringLiteral("p%1").arg(i), 1000);
  auto pdv = novo();
  const auto conferir = [&](PDVProvider& p, const char* passo) {
    SCOPED_TRACE(passo);
    p.aguardarGravacoes();
    ASSERT_TRUE(p.vendaEmAbertoId().has_value());
    QStringList guardadas;
    for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT produto_id, quantidade, total_centavos FROM "
                                                        "venda_itens WHERE venda_id = ?"),
                                         {*p.vendaEmAbertoId()}))
      guardadas << QStringLiteral("%1 %2 %3")
                       .arg(r.value(QStringLiteral("produto_id")).toString())
                       .arg(r.value(QStringLiteral("quantidade")).toDouble())
                       .arg(r.value(QStringLiteral("total_centavos")).toLongLong());
    QStringList noCarrinho;
    for (const PDVItemCart& l : p.cart())
      noCarrinho << QStringLiteral("%1 %2 %3").arg(l.produto.id).arg(l.quantidade).arg(l.totalCentavos());
    guardadas.sort();
    noCarrinho.sort();
    EXPECT_EQ(guardadas, noCarrinho);
  };
  const auto rowidDe = [&](const QString& produtoId) {
    return db()
        ->firstIntValue(QStringLiteral("SELECT rowid FROM venda_itens WHERE venda_id = ? AND produto_id = ?"),
                        {*pdv->vendaEmAbertoId(), produtoId})
        .value_or(-1);
  };
  pdv->adicionarProduto(lido(QStringLiteral("p0")), std::nullopt, 1);
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  conferir(*pdv, "two new lines");
  const qint64 primeira = rowidDe(QStringLiteral("p0"));
  pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 1);
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  conferir(*pdv, "a third line and a merge into the second");
  EXPECT_EQ(rowidDe(QStringLiteral("p0")), primeira);
  pdv->removerItem(0);
  conferir(*pdv, "the first line removed");
  pdv->aplicarDescontoVendaCentavos(500);
  pdv->adicionarProduto(lido(QStringLiteral("p3")), std::nullopt, 3);
  conferir(*pdv, "a discount and a line");
  pdv->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));  // every line priced again
  pdv->adicionarProduto(lido(QStringLiteral("p3")), std::nullopt, 1);
  conferir(*pdv, "the cart rebuilt, then a merge");

  pdv.reset();
  auto depois = novo();
  ASSERT_TRUE(depois->carregarUltimaVendaEmAberto(caixa, *produtos));
  depois->adicionarProduto(lido(QStringLiteral("p0")), std::nullopt, 1);
  depois->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  conferir(*depois, "scans over the draft taken up after a restart");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 1);
}

// A counter closed or dropped right after its scans, before anything waited for the saves:
// the draft of every scan is in the file for the next start.
TEST_F(PdvProviderTest, ACounterDroppedRightAfterItsScansLeavesTheDraftOfEveryScan) {
  for (int i = 0; i < 3; ++i) produto(QStringLiteral("p%1").arg(i), 1000);
  {
    auto pdv = novo();
    for (int i = 0; i < 3; ++i) pdv->adicionarProduto(lido(QStringLiteral("p%1").arg(i)), std::nullopt, i + 1);
    pdv->adicionarProduto(lido(QStringLiteral("p0")), std::nullopt, 1);
  }
  auto depois = novo();
  ASSERT_TRUE(depois->carregarUltimaVendaEmAberto(caixa, *produtos));
  ASSERT_EQ(depois->cart().size(), 3);
  EXPECT_DOUBLE_EQ(depois->cart().at(0).quantidade + depois->cart().at(1).quantidade + depois->cart().at(2).quantidade,
                   2 + 2 + 3);
  EXPECT_EQ(depois->subtotalCentavos(), 7 * 1000);
}

// The clock a counter reads, counting its reads.
class RelogioContado : public ManualClock {
 public:
  using ManualClock::ManualClock;
  QDateTime now() const override {
    ++leituras;
    return ManualClock::now();
  }
  mutable std::atomic<int> leituras{0};
};

// A scan reads the counter's clock once: its line's promotion is judged at that instant (not
// the machine's now) and its draft is stamped with it, a new line, a line without promotion and a
// merge alike.
TEST_F(PdvProviderTest, EachScanReadsTheClockOnceForItsLineAndItsDraft) {
  produto(QStringLiteral("p0"), 10);
  produto(QStringLiteral("p1"), 10);
  promocoes = {promocao(QStringLiteral("p0"), 600)};  // from yesterday to tomorrow
  struct Caso {
    const char* nome;
    int dias;
    qint64 precoDoP0;
  };
  for (const Caso& caso : {Caso{"today: in the promotion", 0, 600}, Caso{"in three days: after its end", 3, 1000},
                           Caso{"three days ago: before its start", -3, 1000}}) {
    SCOPED_TRACE(caso.nome);
    const QDateTime instante = QDateTime::currentDateTimeUtc().addDays(caso.dias);
    RelogioContado relogio(instante);
    auto pdv = novo({}, &relogio);
    int leituras = 0;
    for (const char* id : {"p0", "p1", "p0"}) {
      relogio.advanceSecs(1);
      ASSERT_TRUE(pdv->adicionarProduto(lido(QString::fromLatin1(id)), std::nullopt, 1));
      EXPECT_EQ(relogio.leituras, ++leituras) << id;
      EXPECT_EQ(pdv->cart().at(0).precoUnitarioCentavos, caso.precoDoP0) << id;
      pdv->aguardarGravacoes();
      ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());
      const QDateTime gravada = DateFormatter::parseIsoStringOrNull(
          db()->rawQuery(QStringLiteral("SELECT data_hora FROM vendas WHERE id = ?"), {*pdv->vendaEmAbertoId()})
              .first()
              .value(QStringLiteral("data_hora"))
              .toString());
      EXPECT_EQ(gravada.toMSecsSinceEpoch(), relogio.ManualClock::now().toMSecsSinceEpoch()) << id;
    }
    ASSERT_EQ(pdv->cart().size(), 2);
    EXPECT_EQ(pdv->cart().at(0).precoUnitarioCentavos, caso.precoDoP0);
    EXPECT_EQ(pdv->cart().at(0).quantidade, 2);
    EXPECT_EQ(pdv->cart().at(1).precoUnitarioCentavos, 1000);
    pdv->limparCarrinho();
    pdv->aguardarGravacoes();
  }
}

// The drafts go to the counter's one worker in the order they were made, with the other work
// asked between them: every scan's draft of a long run is written as one, none of them as a
// task of its own, and a sale cleared between scans leaves only the next sale's draft.
TEST_F(PdvProviderTest, DraftsGoToOneWorkerInOrderWithNoTaskOfTheirOwn) {
  for (int i = 0; i < 30; ++i) produto(QStringLiteral("p%1").arg(i), 10);
  auto pdv = novo();
  const PDVProvider::ContagemDaFila antes = pdv->contagemDaFila();
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(pdv->adicionarProduto(lido(QStringLiteral("p%1").arg(i)), std::nullopt, 1));
  pdv->aguardarGravacoes();
  const PDVProvider::ContagemDaFila depois = pdv->contagemDaFila();
  EXPECT_EQ(depois.trabalhos, antes.trabalhos);
  EXPECT_GE(depois.rascunhosGravados, antes.rascunhosGravados + 1);
  EXPECT_LE(depois.rascunhosGravados, antes.rascunhosGravados + 30);
  ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?"), {*pdv->vendaEmAbertoId()}),
            30);
  // a sale cleared right after its scans, then the next sale's scans, nothing waited for
  for (int vez = 0; vez < 5; ++vez) {
    pdv->adicionarProduto(lido(QStringLiteral("p%1").arg(vez)), std::nullopt, 1);
    pdv->limparCarrinho();
    pdv->adicionarProduto(lido(QStringLiteral("p%1").arg(vez + 10)), std::nullopt, 2);
  }
  pdv->aguardarGravacoes();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 1);
  ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());
  const DbRows linhas = db()->rawQuery(
      QStringLiteral("SELECT produto_id, quantidade FROM venda_itens WHERE venda_id = ?"), {*pdv->vendaEmAbertoId()});
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas.first().value(QStringLiteral("produto_id")).toString(), QStringLiteral("p14"));
  EXPECT_DOUBLE_EQ(linhas.first().value(QStringLiteral("quantidade")).toDouble(), 2);
}

TEST_F(PdvProviderTest, AHeldSaleResumedKeepsItsLivePromotion) {
  produto(QStringLiteral("p1"), 100);
  promocoes = {promocao(QStringLiteral("p1"), 750)};
  auto pdv = novo();
  pdv->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  ASSERT_EQ(pdv->cart().first().precoUnitarioCentavos, 750);
  ASSERT_TRUE(pdv->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Dona Maria"), std::nullopt));
  EXPECT_TRUE(pdv->carrinhoVazio());
  ASSERT_EQ(pdv->totalVendasSuspensas(), 1);

  const VendaModel guardada = pdv->vendasSuspensas().first();
  EXPECT_EQ(guardada.clienteNome, "Dona Maria");
  ASSERT_TRUE(pdv->recuperarVendaSuspensa(guardada, *produtos, caixa));
  ASSERT_EQ(pdv->cart().size(), 1);
  EXPECT_EQ(pdv->cart().first().precoUnitarioCentavos, 750);
  EXPECT_TRUE(pdv->cart().first().isPromocao());
  EXPECT_EQ(pdv->totalVendasSuspensas(), 0);
  EXPECT_TRUE(pdv->vendaEmAbertoId().has_value());  // the resumed cart is the session's draft

  // once the promotion is over, the same sale takes today's price
  ASSERT_TRUE(pdv->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Dona Maria"), std::nullopt));
  promocoes.clear();
  pdv->carregarPromocoesVigentes(QStringLiteral("filial-matriz"));
  ASSERT_TRUE(pdv->recuperarVendaSuspensa(pdv->vendasSuspensas().first(), *produtos, caixa));
  EXPECT_EQ(pdv->cart().first().precoUnitarioCentavos, 1000);
  pdv->aguardarGravacoes();
}

TEST_F(PdvProviderTest, OneSaleKeepsOneRowAndOneNumberThroughHoldAndResume) {
  produto(QStringLiteral("p1"), 100);
  produto(QStringLiteral("p2"), 100);
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  pdv->aguardarGravacoes();
  ASSERT_TRUE(pdv->vendaEmAbertoId().has_value());
  const QString id = *pdv->vendaEmAbertoId();
  ASSERT_TRUE(pdv->numeroVendaEmAberto().has_value());
  const QString numero = *pdv->numeroVendaEmAberto();

  // held: the draft row itself, same id and number
  ASSERT_TRUE(pdv->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Mesa 4"), std::nullopt));
  ASSERT_EQ(pdv->totalVendasSuspensas(), 1);
  const VendaModel guardada = pdv->vendasSuspensas().first();
  EXPECT_EQ(guardada.id, id);
  EXPECT_EQ(guardada.numeroVenda, numero);
  EXPECT_EQ(guardada.clienteNome, "Mesa 4");

  // another customer is served meanwhile: a sale of its own, with its own number
  pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 1);
  pdv->aguardarGravacoes();
  const QString outraId = *pdv->vendaEmAbertoId();
  EXPECT_NE(outraId, id);
  EXPECT_NE(*pdv->numeroVendaEmAberto(), numero);
  pdv->limparCarrinho();  // that customer gave up: a discarded draft
  pdv->aguardarGravacoes();

  // resumed: the held row becomes the draft again; then finished under the same number
  ASSERT_TRUE(pdv->recuperarVendaSuspensa(guardada, *produtos, caixa));
  EXPECT_EQ(pdv->vendaEmAbertoId(), id);
  EXPECT_EQ(pdv->numeroVendaEmAberto(), numero);
  EXPECT_EQ(pdv->totalVendasSuspensas(), 0);
  EXPECT_EQ(pdv->identificador(), "Mesa 4");
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);  // the resumed sale goes on
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 3000)};
  args.valorRecebidoCentavos = 3000;
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  ASSERT_TRUE(feita->has_value());
  EXPECT_EQ((*feita)->id, id);
  EXPECT_EQ((*feita)->numeroVenda, numero);

  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'FINALIZADA' AND numero_venda = ?", {id, numero}),
      1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {id}), 1);
  // the only other row is the discarded draft; no phantom cancellation of this sale
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id <> ?", {id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND deletado_em IS NOT NULL AND "
                   "observacao = 'Rascunho descartado'",
                   {outraId}),
            1);

  // the history: the finished sale alone, the discarded draft is no cancelled sale
  VendaRepository historico = repo();
  EXPECT_EQ(historico.countVendas(), 1);
  FiltroVendas canceladas;
  canceladas.status = QStringLiteral("CANCELADA");
  EXPECT_EQ(historico.countVendas(canceladas), 0);
  EXPECT_TRUE(historico.getAll(50, canceladas).isEmpty());
  EXPECT_EQ(historico.resumirVendas().finalizadas, 1);
  pdv->aguardarGravacoes();
}

TEST_F(PdvProviderTest, AResumeThatCannotBeStoredLeavesTheCartAsItWas) {
  produto(QStringLiteral("p1"), 100);
  produto(QStringLiteral("p2"), 100);
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  ASSERT_TRUE(pdv->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("Mesa 1"), std::nullopt));
  const VendaModel guardada = pdv->vendasSuspensas().first();
  // another terminal resumed it first: the row is no longer held
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE vendas SET status = 'EM_ABERTO' WHERE id = '%1' AND status <> 'EM_ABERTO'")
                      .arg(guardada.id));
  }

  pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 3);
  pdv->aguardarGravacoes();
  const auto rascunho = pdv->vendaEmAbertoId();
  EXPECT_FALSE(pdv->recuperarVendaSuspensa(guardada, *produtos, caixa));
  ASSERT_TRUE(pdv->mensagemErro().has_value());
  EXPECT_TRUE(pdv->mensagemErro()->startsWith("Erro ao recuperar venda: "));
  ASSERT_EQ(pdv->cart().size(), 1);
  EXPECT_EQ(pdv->cart().first().produto.id, "p2");
  EXPECT_DOUBLE_EQ(pdv->cart().first().quantidade, 3);
  EXPECT_EQ(pdv->vendaEmAbertoId(), rascunho);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ? AND status = 'EM_ABERTO'", {*rascunho}), 1);
  pdv->aguardarGravacoes();
}

TEST_F(PdvProviderTest, ASecondFinalisationWhileOneRunsAnswersNone) {
  produto(QStringLiteral("p1"), 100);
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 2000)};
  args.valorRecebidoCentavos = 5000;
  std::optional<std::optional<VendaModel>> primeira;
  std::optional<std::optional<VendaModel>> segunda;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { primeira = v; });
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { segunda = v; });
  ASSERT_TRUE(segunda.has_value());
  EXPECT_FALSE(segunda->has_value());
  EXPECT_TRUE(pdv->processandoVenda());
  QTRY_VERIFY(primeira.has_value());
  ASSERT_TRUE(primeira->has_value());
  const VendaModel venda = **primeira;
  EXPECT_EQ(venda.totalCentavos, 2000);
  EXPECT_EQ(venda.trocoCentavos, 3000);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 0);  // the draft became the sale
  EXPECT_EQ(emissoes, 1);
  EXPECT_EQ(ultimoDestinatario.indicadorIe, "9");
  EXPECT_FALSE(ultimoDestinatario.nome.has_value());  // "Consumidor Final" is nobody
  EXPECT_TRUE(pdv->carrinhoVazio());
  EXPECT_FALSE(pdv->processandoVenda());
  ASSERT_TRUE(pdv->ultimoResultadoFiscal().has_value());
  // an outcome without a document writes nothing on the sale: its fiscal columns follow the
  // document's own status, written with the document's outcomes
  EXPECT_EQ(venda.statusFiscal, "NAO_FISCAL");
}

// An NFC-e attempt that ends without a document leaves its trace on the sale (the history shows
// it owed and offers to correct and resend); a computer that is no known terminal issues none.
TEST_F(PdvProviderTest, AFailedOrRefusedNfceLeavesTheSaleMarkedAsOwingIt) {
  produto(QStringLiteral("p1"), 100);
  struct Caso {
    const char* nome;
    bool terminalConhecido;
    const char* codigo;
    int emissoes;
    const char* statusFiscal;
    const char* resultado;
  };
  const Caso casos[] = {
      {"conferência local recusou", true, "ERRO_VALIDACAO", 1, "ERRO_CONFIGURACAO", "ERRO_VALIDACAO"},
      {"sem comunicação", true, "ERRO_COMUNICACAO", 1, "ERRO_COMUNICACAO", "ERRO_COMUNICACAO"},
      {"computador não cadastrado como terminal", false, "AUTORIZADA", 0, "ERRO_CONFIGURACAO", "ERRO_VALIDACAO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    terminalConhecido = c.terminalConhecido;
    codigoEmissao = QString::fromLatin1(c.codigo);
    emissoes = 0;
    auto pdv = novo();
    pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1000)};
    args.valorRecebidoCentavos = 1000;
    std::optional<std::optional<VendaModel>> feita;
    pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    ASSERT_TRUE(feita->has_value());
    EXPECT_EQ(emissoes, c.emissoes);
    ASSERT_TRUE(pdv->ultimoResultadoFiscal().has_value());
    EXPECT_EQ(pdv->ultimoResultadoFiscal()->codigo, c.resultado);
    EXPECT_EQ((*feita)->statusFiscal, c.statusFiscal);
    const DbRows lida =
        db()->rawQuery(QStringLiteral("SELECT status_fiscal, modelo_fiscal FROM vendas WHERE id = ?"), {(*feita)->id});
    ASSERT_EQ(lida.size(), 1);
    EXPECT_EQ(lida.first().value(QStringLiteral("status_fiscal")).toString(), c.statusFiscal);
    EXPECT_EQ(lida.first().value(QStringLiteral("modelo_fiscal")).toString(), "65");
  }
}

TEST_F(PdvProviderTest, ATerminalThatDoesNotEmitNfceRecordsTheSaleWithoutTheEmission) {
  produto(QStringLiteral("p1"), 100);
  terminalEmiteNfce = false;
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1000)};
  args.valorRecebidoCentavos = 1000;
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  ASSERT_TRUE(feita->has_value());
  EXPECT_EQ(emissoes, 0);
  EXPECT_EQ((*feita)->statusFiscal, "NAO_FISCAL");
  EXPECT_FALSE(pdv->ultimoResultadoFiscal().has_value());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA' AND status_fiscal = 'NAO_FISCAL'"), 1);

  // a refused write (closed session) keeps the cart and says why
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE status <> 'FECHADO'"));
  }
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  feita.reset();
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  EXPECT_FALSE(feita->has_value());
  EXPECT_EQ(pdv->cart().size(), 1);
  EXPECT_TRUE(pdv->mensagemErro().has_value() && !pdv->mensagemErro()->isEmpty());
  EXPECT_FALSE(pdv->processandoVenda());
  pdv->aguardarGravacoes();
}

}  // namespace

// A supervisor's release of the sale's discount covers the basket it was asked for: a change
// of the cart that takes the discount past it drops the discount (asked again); the sale
// spends the release once, linked to it, and the trail names the approver.
TEST_F(PdvProviderTest, ADiscountReleaseCoversItsBasketAndIsSpentOnceByTheSale) {
  produto(QStringLiteral("p1"), 100);
  produto(QStringLiteral("p2"), 100);
  auto liberacao = [this](const QString& id) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("supervisor_authorizations", {{"id", id},
                                                 {"solicitante_id", "u-caixa"},
                                                 {"solicitante_nome", "Cida"},
                                                 {"autorizador_id", "u-chefe"},
                                                 {"autorizador_nome", "Gerente Um"},
                                                 {"permissao_codigo", "PDV_SALE_DISCOUNT"},
                                                 {"operacao", "Desconto"},
                                                 {"consumida", 0},
                                                 {"criado_em", "2026-01-01T00:00:00.000Z"},
                                                 {"expira_em", "2099-01-01T00:00:00.000Z"}});
    }
  };
  auto pdv = novo();
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);  // R$ 20,00
  pdv->aplicarDescontoVendaCentavos(400);                              // 20 %
  liberacao(QStringLiteral("lib-1"));
  pdv->liberarDescontoVenda(QStringLiteral("lib-1"), QStringLiteral("Gerente Um"), 20.0);
  // a line more lowers the share: the release still covers it
  pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 1);
  EXPECT_EQ(pdv->descontoVendaCentavos(), 400);
  // the basket shrinks to R$ 10,00: R$ 4,00 is 40 %, past the 20 % released
  pdv->removerItem(0);
  EXPECT_EQ(pdv->descontoVendaCentavos(), 0);
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("Aplique o desconto novamente"));

  // released again for this basket and sold: the release is spent by the sale
  pdv->aplicarDescontoVendaCentavos(200);
  liberacao(QStringLiteral("lib-2"));
  pdv->liberarDescontoVenda(QStringLiteral("lib-2"), QStringLiteral("Gerente Um"), 20.0);
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.descontoCentavos = pdv->descontoVendaCentavos();
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 800)};
  args.valorRecebidoCentavos = 800;
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  ASSERT_TRUE(feita->has_value());
  EXPECT_EQ(
      contar("SELECT consumida FROM supervisor_authorizations WHERE id = 'lib-2' AND documento_id = ?", {(*feita)->id}),
      1);
  EXPECT_EQ(contar("SELECT consumida FROM supervisor_authorizations WHERE id = 'lib-1'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'VENDA_DESCONTO_AUTORIZADO' AND entidade_id = ? "
                   "AND detalhes_json LIKE '%Gerente Um%'",
                   {(*feita)->id}),
            1);
}

// The sale is closed by the seller as stored now: a discount past the seller's limit needs an
// unspent release of this seller's, and a seller deactivated since the login sells no more.
TEST_F(PdvProviderTest, TheSellerAsStoredNowClosesTheSaleWithinTheirDiscountLimit) {
  produto(QStringLiteral("p1"), 100);
  {
    const auto preparo = preparoDoTeste();
    db()->insert("roles", {{"id", "role-caixa"},
                           {"nome", "Operador de Caixa"},
                           {"ativo", 1},
                           {"parametros_json", R"({"max_sale_discount_percent": 5})"},
                           {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  for (const char* c : {"PDV_ADD_PRODUCT", "PDV_CHANGE_QUANTITY", "PDV_FINALIZE_SALE", "PDV_SALE_DISCOUNT"}) {
    const auto preparo = preparoDoTeste();
    db()->insert("role_permissions", {{"role_id", "role-caixa"}, {"permission_code", c}, {"allowed", 1}});
  }
  UsuarioModel cida({}, QStringLiteral("Cida"), QStringLiteral("cida"), {}, QStringLiteral("Caixa"), false);
  cida.roles = {CargoModel::fromMap({{"id", "role-caixa"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db()).insert(cida);
  }
  AuditContext::setUsuario(std::nullopt, std::nullopt, cida.id, cida.nome);
  auto liberacao = [&](const QString& id, int consumida, const char* expira = "2099-01-01T00:00:00.000Z") {
    // stored as the supervisor's dialog leaves it
    const EscopoDeOperacao dialogo = EscopoDeOperacao::sistema(QStringLiteral("liberação do teste"));
    db()->insert("supervisor_authorizations", {{"id", id},
                                               {"solicitante_id", cida.id},
                                               {"solicitante_nome", "Cida"},
                                               {"autorizador_id", "u-chefe"},
                                               {"autorizador_nome", "Gerente Um"},
                                               {"permissao_codigo", "PDV_SALE_DISCOUNT"},
                                               {"operacao", "Desconto"},
                                               {"consumida", consumida},
                                               {"criado_em", "2026-01-01T00:00:00.000Z"},
                                               {"expira_em", QString::fromLatin1(expira)}});
  };
  auto pdv = novo();
  auto vender = [&](qint64 desconto) {
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.descontoCentavos = desconto;
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 2000 - desconto)};
    args.valorRecebidoCentavos = 2000 - desconto;
    std::optional<std::optional<VendaModel>> feita;
    pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    return feita && feita->has_value();
  };
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);  // R$ 20,00
  pdv->aplicarDescontoVendaCentavos(200);                              // 10 %, past the 5 %
  EXPECT_FALSE(vender(200));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("limite"));
  liberacao(QStringLiteral("gasta"), 1);
  pdv->liberarDescontoVenda(QStringLiteral("gasta"), QStringLiteral("Gerente Um"), 10.0);
  EXPECT_FALSE(vender(200));
  // unspent but past its time: refused, saying so
  liberacao(QStringLiteral("vencida"), 0, "2026-01-01T00:05:00.000Z");
  pdv->liberarDescontoVenda(QStringLiteral("vencida"), QStringLiteral("Gerente Um"), 10.0);
  EXPECT_FALSE(vender(200));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("expirou")) << pdv->mensagemErro().value_or("").toStdString();
  liberacao(QStringLiteral("nova"), 0);
  pdv->liberarDescontoVenda(QStringLiteral("nova"), QStringLiteral("Gerente Um"), 10.0);
  EXPECT_TRUE(vender(200)) << pdv->mensagemErro().value_or("").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 1);
  // the trail's row of the release names who asked and who released in its own columns
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'VENDA_DESCONTO_AUTORIZADO' AND usuario_id = ? "
                   "AND usuario_nome = 'Cida' AND autorizador_nome = 'Gerente Um'",
                   {cida.id}),
            1);

  // two counters holding one release, both judged before either writes: one sale gets it
  liberacao(QStringLiteral("dupla"), 0);
  const std::shared_ptr<Database> outroBalcao = SqliteDatabase::open(dir_.filePath("pdv.db"));
  std::unique_ptr<PDVProvider> dois[] = {novo(), novo(outroBalcao)};
  std::optional<std::optional<VendaModel>> feitas[2];
  for (int i = 0; i < 2; ++i) {
    dois[i]->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
    dois[i]->aplicarDescontoVendaCentavos(200);
    dois[i]->liberarDescontoVenda(QStringLiteral("dupla"), QStringLiteral("Gerente Um"), 10.0);
    dois[i]->aguardarGravacoes();  // the drafts stored
  }
  // another connection holds the file's write lock while both judge, so neither writes before
  // the other judged
  const std::shared_ptr<Database> trava = SqliteDatabase::open(dir_.filePath("pdv.db"));
  {
    const auto preparo = preparoDoTeste();
    trava->execute("BEGIN IMMEDIATE");
  }
  for (int i = 0; i < 2; ++i) {
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.descontoCentavos = 200;
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), 1800)};
    args.valorRecebidoCentavos = 1800;
    dois[i]->finalizarVenda(args, [&feitas, i](std::optional<VendaModel> v) { feitas[i] = v; });
  }
  {
    const auto preparo = preparoDoTeste();
    trava->execute("ROLLBACK");
  }
  trava->close();
  QTRY_VERIFY(feitas[0].has_value() && feitas[1].has_value());
  EXPECT_NE(feitas[0]->has_value(), feitas[1]->has_value());
  const int recusado = feitas[0]->has_value() ? 1 : 0;
  EXPECT_TRUE(dois[recusado]->mensagemErro().value_or("").contains(QStringLiteral("já foi usada")))
      << dois[recusado]->mensagemErro().value_or("").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM supervisor_authorizations WHERE id = 'dupla' AND consumida = 1 AND "
                   "documento_id = ?",
                   {(*feitas[1 - recusado])->id}),
            1);

  // deactivated while logged in: the next sale is refused, and so is the next line
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  comoOutroTerminal([&] { db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {cida.id}); });
  EXPECT_FALSE(vender(0));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("desativada"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 2);
  EXPECT_FALSE(pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("desativada"));
  EXPECT_EQ(pdv->cart().size(), 1);
}

// A line whose total does not pay its cost is the sale writer's to refuse without the right;
// a supervisor's release covers the products below cost it was given for, spent by one sale.
TEST_F(PdvProviderTest, ALineBelowItsCostNeedsTheRightOrASpentReleaseForIt) {
  produto(QStringLiteral("p1"), 100);  // sold at R$ 10,00
  produto(QStringLiteral("p2"), 100);
  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE produtos SET preco_custo_centavos = 1200 WHERE id IN ('p1', 'p2')");
  }
  produto(QStringLiteral("p3"), 100);  // no cost recorded
  const auto perfil = [&](const QString& id, const QStringList& codigos) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert(
        "roles",
        {{"id", id}, {"nome", id}, {"ativo", 1}, {"parametros_json", "{}"}, {"criado_em", "2024-01-01T00:00:00.000Z"}});
    for (const QString& c : codigos) {
      const auto preparo = preparoDoTeste();
      db()->insert("role_permissions", {{"role_id", id}, {"permission_code", c}, {"allowed", 1}});
    }
  };
  perfil("r-caixa", {"PDV_ADD_PRODUCT", "PDV_CHANGE_QUANTITY", "PDV_FINALIZE_SALE"});
  perfil("r-custo", {"PDV_ADD_PRODUCT", "PDV_CHANGE_QUANTITY", "PDV_FINALIZE_SALE", "PDV_SELL_BELOW_COST"});
  const auto usuario = [&](const QString& login, const QString& perfilId) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    UsuarioModel u({}, login, login, {}, QStringLiteral("Caixa"), false);
    u.empresaId = QStringLiteral("empresa-principal");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + "-senha1");
    u.roles = {CargoModel::fromMap({{"id", perfilId}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository(db()).insert(u);
    }
    return *UsuarioRepository(db()).getById(u.id);
  };
  const UsuarioModel cida = usuario("cida", "r-caixa");
  const UsuarioModel chefe = usuario("chefe", "r-custo");
  const auto entrar = [](const UsuarioModel& u) { AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome); };
  auto pdv = novo();
  const auto vender = [&] {
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), pdv->totalCentavos())};
    args.valorRecebidoCentavos = pdv->totalCentavos();
    std::optional<std::optional<VendaModel>> feita;
    pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    return feita && feita->has_value();
  };
  const auto liberar = [&] {
    AutorizacaoSupervisorService::Pedido p;
    p.operacao = p.permissaoCodigo = QStringLiteral("PDV_SELL_BELOW_COST");
    p.supervisorLogin = QStringLiteral("chefe");
    p.senha = QStringLiteral("chefe-senha1");
    const auto r = AutorizacaoSupervisorService::instance().autorizar(p, cida);
    EXPECT_TRUE(r.success) << r.message.toStdString();
    return r.autorizacao ? r.autorizacao->id : QString();
  };
  const auto finalizadas = [&] { return contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"); };

  entrar(cida);
  pdv->adicionarProduto(lido(QStringLiteral("p3")), std::nullopt, 1);
  EXPECT_FALSE(pdv->recusaAbaixoDoCusto());  // no cost, never below it
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  ASSERT_TRUE(pdv->recusaAbaixoDoCusto());
  EXPECT_TRUE(pdv->recusaAbaixoDoCusto()->contains("Produto p1"));
  // the writer refuses whatever the counter asked
  EXPECT_FALSE(vender());
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("abaixo do custo"));
  EXPECT_EQ(finalizadas(), 0);

  // released for p1; p2 below cost too is not covered
  pdv->liberarAbaixoDoCusto(liberar(), chefe.nome);
  EXPECT_FALSE(pdv->recusaAbaixoDoCusto());
  pdv->adicionarProduto(lido(QStringLiteral("p2")), std::nullopt, 1);
  EXPECT_TRUE(pdv->recusaAbaixoDoCusto());
  EXPECT_FALSE(vender());
  EXPECT_EQ(finalizadas(), 0);
  pdv->removerItem(2);
  ASSERT_TRUE(vender()) << pdv->mensagemErro().value_or("").toStdString();
  const DbRows l = db()->rawQuery("SELECT * FROM supervisor_authorizations");
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.first().value("consumida").toInt(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = ?", {l.first().value("documento_id")}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'VENDA_ABAIXO_CUSTO_AUTORIZADA'"), 1);

  // spent: the next sale below cost asks again
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  EXPECT_TRUE(pdv->recusaAbaixoDoCusto());
  EXPECT_FALSE(vender());
  // a sale that pays its cost, or a seller holding the right, needs nothing
  pdv->limparCarrinho();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->execute("UPDATE produtos SET preco_custo_centavos = 1000 WHERE id = 'p1'");
  }
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 2);
  EXPECT_FALSE(pdv->recusaAbaixoDoCusto());
  EXPECT_TRUE(vender()) << pdv->mensagemErro().value_or("").toStdString();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->execute("UPDATE produtos SET preco_custo_centavos = 1200 WHERE id = 'p1'");
  }
  entrar(chefe);
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  EXPECT_FALSE(pdv->recusaAbaixoDoCusto());
  EXPECT_TRUE(vender()) << pdv->mensagemErro().value_or("").toStdString();
  EXPECT_EQ(finalizadas(), 3);
}

// A release above the customer's limit reaches the sale's write as a figure; it counts there
// only when the seller may release alone, or with the grant a supervisor gave them, unspent and
// spent once, the supervisor still allowed.
TEST_F(PdvProviderTest, AReleaseAboveTheCustomersLimitCountsAtTheWriteOnlyWithItsGrant) {
  produto(QStringLiteral("p1"), 100);
  {
    const auto preparo = preparoDoTeste();
    db()->insert(
        "clientes",
        {{"id", "ana"}, {"nome", "Ana"}, {"limite_credito_centavos", 100}, {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->insert("roles", {{"id", "r-caixa"},
                           {"nome", "r-caixa"},
                           {"ativo", 1},
                           {"parametros_json", "{}"},
                           {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  for (const char* codigo : {"PDV_ADD_PRODUCT", "PDV_CUSTOMER_CHANGE", "PDV_FINALIZE_SALE", "PDV_USE_CREDIT"}) {
    const auto preparo = preparoDoTeste();
    db()->insert("role_permissions", {{"role_id", "r-caixa"}, {"permission_code", codigo}, {"allowed", 1}});
  }
  const auto usuario = [&](const QString& login, const QString& cargo) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    UsuarioModel u({}, login, login, {}, cargo, false);
    u.empresaId = QStringLiteral("empresa-principal");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + "-senha1");
    u.roles = {CargoModel::fromMap({{"id", "r-caixa"}})};
    comoOutroTerminal([&] { UsuarioRepository(db()).insert(u); });
    return *UsuarioRepository(db()).getById(u.id);
  };
  const UsuarioModel cida = usuario("cida", QStringLiteral("Caixa"));
  const UsuarioModel chefe = usuario("chefe", QStringLiteral("Gerente"));
  const UsuarioModel gerda = usuario("gerda", QStringLiteral("Gerente de Loja"));
  const UsuarioModel dora = usuario("dora", QStringLiteral("Caixa"));
  const auto entrar = [](const UsuarioModel& u) { AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome); };
  auto pdv = novo();
  std::optional<QString> vendaId;
  QString recusa;
  bool semEstoqueNegativo = false;
  const auto vender = [&](const QString& liberacaoId) {
    pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
    FinalizacaoVendaPdv args;
    args.permitirEstoqueNegativo = !semEstoqueNegativo;
    args.caixaId = caixa;
    args.clienteId = QStringLiteral("ana");
    args.formaPagamento = QStringLiteral("Fiado / Crédito Loja");
    args.pagamentos = {pagamento(QStringLiteral("Fiado / Crédito Loja"), pdv->totalCentavos())};
    args.fiadoLiberadoCentavos = pdv->totalCentavos();
    args.fiadoLiberacaoId = liberacaoId;
    std::optional<std::optional<VendaModel>> feita;
    pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    vendaId = *feita ? std::optional((*feita)->id) : std::nullopt;
    recusa = pdv->mensagemErro().value_or(QString());
    if (!*feita) pdv->limparCarrinho();
    return feita->has_value();
  };
  const auto conceder = [&](const QString& login) {
    DadosLiberacaoFiado d;
    d.clienteId = QStringLiteral("ana");
    d.clienteNome = QStringLiteral("Ana");
    d.novoFiadoCentavos = 1000;
    const auto r = LiberacaoFiado::conferirSupervisor(login, login + "-senha1", cida, d);
    EXPECT_FALSE(r.liberacaoId.isEmpty()) << r.mensagem.toStdString();
    return r.liberacaoId;
  };
  const auto finalizadas = [&] { return contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"); };

  entrar(cida);
  EXPECT_FALSE(vender(QString()));  // the checkout's word alone
  EXPECT_TRUE(recusa.contains("acima do limite")) << recusa.toStdString();
  EXPECT_FALSE(vender(QStringLiteral("grant-inventado")));
  EXPECT_EQ(finalizadas(), 0);

  const QString dada = conceder(QStringLiteral("chefe"));
  // a sale whose writes fail (no stock, and none below zero) keeps its grant unspent
  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE armazem_estoque_saldos SET quantidade = 0 WHERE produto_id = 'p1'");
  }
  semEstoqueNegativo = true;
  EXPECT_FALSE(vender(dada));
  EXPECT_TRUE(recusa.contains("Estoque insuficiente")) << recusa.toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT consumida FROM supervisor_authorizations WHERE id = '%1'").arg(dada)), 0);
  EXPECT_EQ(finalizadas(), 0);
  semEstoqueNegativo = false;
  ASSERT_TRUE(vender(dada)) << recusa.toStdString();
  const DbRows g = db()->rawQuery(
      "SELECT consumida, documento_id, autorizador_id, solicitante_id FROM "
      "supervisor_authorizations WHERE id = ?",
      {dada});
  ASSERT_EQ(g.size(), 1);
  EXPECT_EQ(g.first().value("consumida").toInt(), 1);
  EXPECT_EQ(g.first().value("documento_id").toString(), vendaId.value_or(""));
  EXPECT_EQ(g.first().value("autorizador_id").toString(), chefe.id);
  EXPECT_EQ(g.first().value("solicitante_id").toString(), cida.id);
  // the grant is traced like every other release
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = '%1' AND "
                                  "evento = 'SUPERVISOR_AUTHORIZATION'")
                       .arg(dada)),
            1);
  EXPECT_FALSE(vender(dada));  // spent
  EXPECT_EQ(finalizadas(), 1);
  EXPECT_DOUBLE_EQ(db()->rawQuery("SELECT valor_autorizado FROM supervisor_authorizations WHERE id = ?", {dada})
                       .value(0)
                       .value("valor_autorizado")
                       .toDouble(),
                   10.0);

  // a grant for R$ 10,00 on account does not carry a sale of R$ 20,00 on account
  const QString curta = conceder(QStringLiteral("chefe"));
  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  EXPECT_FALSE(vender(curta)) << "o caixa pediu mais do que o supervisor liberou";
  EXPECT_EQ(finalizadas(), 1);

  // a grant is the seller's own: another one cannot spend it
  const QString outra = conceder(QStringLiteral("chefe"));
  entrar(dora);
  EXPECT_FALSE(vender(outra));
  // and a supervisor deactivated since the release releases nothing any more
  entrar(cida);
  comoOutroTerminal([&] { db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {chefe.id}); });
  EXPECT_FALSE(vender(outra));
  EXPECT_EQ(finalizadas(), 1);

  // a seller who releases alone needs no grant
  entrar(gerda);
  EXPECT_TRUE(vender(QString())) << recusa.toStdString();
  EXPECT_EQ(finalizadas(), 2);
}

// The sale's discount falls on its lines in proportion to their totals: a line it takes below
// its cost needs the same right as a line priced below it.
TEST_F(PdvProviderTest, ASaleDiscountThatTakesALineBelowItsCostNeedsTheRightToo) {
  produto(QStringLiteral("p1"), 100);  // sold at R$ 10,00
  produto(QStringLiteral("p3"), 100);  // no cost recorded
  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE produtos SET preco_custo_centavos = 800 WHERE id = 'p1'");
  }
  {
    const auto preparo = preparoDoTeste();
    db()->insert("roles", {{"id", "r-caixa"},
                           {"nome", "Caixa"},
                           {"ativo", 1},
                           {"parametros_json", R"({"max_discount_percent": 50, "max_sale_discount_percent": 50})"},
                           {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  for (const char* c : {"PDV_ADD_PRODUCT", "PDV_CHANGE_QUANTITY", "PDV_FINALIZE_SALE", "PDV_SALE_DISCOUNT"}) {
    const auto preparo = preparoDoTeste();
    db()->insert("role_permissions", {{"role_id", "r-caixa"}, {"permission_code", c}, {"allowed", 1}});
  }
  UsuarioModel cida({}, QStringLiteral("Cida"), QStringLiteral("cida"), {}, QStringLiteral("Caixa"), false);
  cida.roles = {CargoModel::fromMap({{"id", "r-caixa"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db()).insert(cida);
  }
  AuditContext::setUsuario(std::nullopt, std::nullopt, cida.id, cida.nome);
  auto pdv = novo();
  const auto vender = [&] {
    FinalizacaoVendaPdv args;
    args.caixaId = caixa;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.descontoCentavos = pdv->descontoVendaCentavos();
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), pdv->totalCentavos())};
    args.valorRecebidoCentavos = pdv->totalCentavos();
    std::optional<std::optional<VendaModel>> feita;
    pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    return feita && feita->has_value();
  };

  pdv->adicionarProduto(lido(QStringLiteral("p1")), std::nullopt, 1);
  struct Caso {
    bool comP3;
    qint64 desconto;
    bool abaixo;
  };
  // alone, p1 takes the whole discount; beside p3 (as much again) it takes half
  for (const Caso& c : {Caso{false, 200, false}, Caso{false, 201, true}, Caso{false, 450, true}, Caso{true, 400, false},
                        Caso{true, 402, true}}) {
    if (c.comP3 && pdv->cart().size() == 1) pdv->adicionarProduto(lido(QStringLiteral("p3")), std::nullopt, 1);
    pdv->aplicarDescontoVendaCentavos(c.desconto);
    ASSERT_EQ(pdv->descontoVendaCentavos(), c.desconto);
    EXPECT_EQ(pdv->recusaAbaixoDoCusto().has_value(), c.abaixo) << c.desconto;
  }
  // the writer refuses it whatever the counter asked
  EXPECT_FALSE(vender());
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("abaixo do custo"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 0);
  pdv->aplicarDescontoVendaCentavos(400);
  EXPECT_TRUE(vender()) << pdv->mensagemErro().value_or("").toStdString();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 1);
}

// What the operator does to the cart is theirs to do: a line needs PDV_ADD_PRODUCT, a quantity
// they set PDV_CHANGE_QUANTITY (a weight or a label's quantity is measured, not set), another
// registered customer PDV_CUSTOMER_CHANGE and taking one off PDV_REMOVE_CUSTOMER. A refusal
// leaves the cart as it was and says which right is missing; the end of a sale is no removal.
TEST_F(PdvProviderTest, TheOperatorsLinesQuantitiesAndCustomerNeedTheirRightsAtTheCart) {
  produto(QStringLiteral("p1"), 100);
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        "INSERT INTO clientes (id, nome, criado_em) VALUES ('cli-ana', 'Ana', '2024-01-01'), "
        "('cli-bia', 'Bia', '2024-01-01')");
  }
  const auto entrarCom = [&](const QString& login, const QStringList& codigos) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    const QString roleId = QStringLiteral("r-") + login;
    {
      const auto preparo = preparoDoTeste();
      db()->insert(
          "roles",
          {{"id", roleId}, {"nome", roleId}, {"ativo", 1}, {"parametros_json", "{}"}, {"criado_em", "2024-01-01"}});
    }
    for (const QString& c : codigos) {
      const auto preparo = preparoDoTeste();
      db()->insert("role_permissions", {{"role_id", roleId}, {"permission_code", c}, {"allowed", 1}});
    }
    UsuarioModel u({}, login, login, {}, QStringLiteral("Caixa"), false);
    u.roles = {CargoModel::fromMap({{"id", roleId}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository(db()).insert(u);
    }
    AutorizacaoService::instance().invalidateCache();
    AuditContext::setUsuario(std::nullopt, std::nullopt, u.id, u.nome);
  };
  const auto cliente = [](const char* id, const char* nome) {
    ClienteModel c{QString::fromLatin1(nome)};
    c.id = QString::fromLatin1(id);
    return std::optional<ClienteModel>(c);
  };
  auto pdv = novo();
  const ProdutoModel p1 = lido(QStringLiteral("p1"));

  entrarCom(QStringLiteral("ninguem"), {});
  EXPECT_FALSE(pdv->adicionarProduto(p1, std::nullopt, 1));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("PDV_ADD_PRODUCT"));
  EXPECT_TRUE(pdv->carrinhoVazio());

  entrarCom(QStringLiteral("so-inclui"), {"PDV_ADD_PRODUCT"});
  struct Caso {
    double quantidade;
    std::optional<qint64> etiqueta;
    bool medida;
    bool entra;
  };
  const Caso casos[] = {{1, {}, false, true}, {3, {}, false, false}, {0.75, {}, true, true}, {0.5, 500, false, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.quantidade);
    const auto antes = pdv->cart().size();
    const double unidades = pdv->quantidadeUnidadesTotal();
    EXPECT_EQ(pdv->adicionarProduto(p1, std::nullopt, c.quantidade, c.etiqueta, c.medida), c.entra);
    if (c.entra) {
      EXPECT_DOUBLE_EQ(pdv->quantidadeUnidadesTotal(), unidades + c.quantidade);
    } else {
      EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("PDV_CHANGE_QUANTITY"));
      EXPECT_EQ(pdv->cart().size(), antes);
      EXPECT_DOUBLE_EQ(pdv->quantidadeUnidadesTotal(), unidades);
    }
  }
  entrarCom(QStringLiteral("muda-qtd"), {"PDV_ADD_PRODUCT", "PDV_CHANGE_QUANTITY"});
  EXPECT_TRUE(pdv->adicionarProduto(p1, std::nullopt, 3));

  // the customer, from a user holding neither customer right
  entrarCom(QStringLiteral("sem-cliente"), {"PDV_ADD_PRODUCT"});
  pdv->inicializarClientePadrao();
  const std::optional<ClienteModel> padrao = pdv->cliente();
  ASSERT_TRUE(padrao && padrao->isPadrao);
  EXPECT_TRUE(pdv->definirCliente(padrao));  // the default again changes nothing
  EXPECT_FALSE(pdv->definirCliente(cliente("cli-ana", "Ana")));
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("PDV_CUSTOMER_CHANGE"));
  EXPECT_EQ(pdv->cliente()->id, padrao->id);

  entrarCom(QStringLiteral("troca"), {"PDV_ADD_PRODUCT", "PDV_CUSTOMER_CHANGE"});
  ASSERT_TRUE(pdv->definirCliente(cliente("cli-ana", "Ana")));
  entrarCom(QStringLiteral("sem-cliente-2"), {"PDV_ADD_PRODUCT"});
  // the default consumer as a restored draft names it: by its id alone
  ClienteModel padraoDoRascunho(padrao->nome);
  padraoDoRascunho.id = padrao->id;
  struct Troca {
    const char* para;  // none: no customer; "padrao": the default consumer; "rascunho": as a draft names it
    const char* recusa;
  };
  for (const Troca& t :
       {Troca{"cli-ana", nullptr}, Troca{"cli-bia", "PDV_CUSTOMER_CHANGE"}, Troca{"padrao", "PDV_REMOVE_CUSTOMER"},
        Troca{"rascunho", "PDV_REMOVE_CUSTOMER"}, Troca{nullptr, "PDV_REMOVE_CUSTOMER"}}) {
    SCOPED_TRACE(t.para ? t.para : "nenhum");
    const std::optional<ClienteModel> novo = !t.para                               ? std::nullopt
                                             : QLatin1String(t.para) == "padrao"   ? padrao
                                             : QLatin1String(t.para) == "rascunho" ? padraoDoRascunho
                                                                                   : cliente(t.para, t.para);
    EXPECT_EQ(pdv->definirCliente(novo), t.recusa == nullptr);
    if (t.recusa) EXPECT_TRUE(pdv->mensagemErro().value_or("").contains(QLatin1String(t.recusa)));
    EXPECT_EQ(pdv->cliente()->id, QStringLiteral("cli-ana"));
  }
  EXPECT_FALSE(pdv->resetarParaClientePadrao());
  EXPECT_EQ(pdv->cliente()->id, QStringLiteral("cli-ana"));
  entrarCom(QStringLiteral("retira"), {"PDV_ADD_PRODUCT", "PDV_REMOVE_CUSTOMER"});
  EXPECT_TRUE(pdv->resetarParaClientePadrao());
  EXPECT_TRUE(pdv->cliente()->isPadrao);
  // from the default as a draft names it, back to the default takes no customer off
  entrarCom(QStringLiteral("sem-cliente-3"), {"PDV_ADD_PRODUCT"});
  EXPECT_TRUE(pdv->definirCliente(padraoDoRascunho));
  EXPECT_TRUE(pdv->resetarParaClientePadrao());

  // nor does a customer chosen at the checkout go on the sale without the right
  entrarCom(QStringLiteral("vende-sem-cliente"), {"PDV_ADD_PRODUCT", "PDV_FINALIZE_SALE"});
  FinalizacaoVendaPdv args;
  args.caixaId = caixa;
  args.formaPagamento = QStringLiteral("DINHEIRO");
  args.clienteId = QStringLiteral("cli-bia");
  args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), pdv->totalCentavos())};
  args.valorRecebidoCentavos = pdv->totalCentavos();
  std::optional<std::optional<VendaModel>> feita;
  pdv->finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
  QTRY_VERIFY(feita.has_value());
  EXPECT_FALSE(feita->has_value());
  EXPECT_TRUE(pdv->mensagemErro().value_or("").contains("PDV_CUSTOMER_CHANGE"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 0);

  // a sale that ends takes its customer with it, whoever holds what
  entrarCom(QStringLiteral("troca-2"), {"PDV_ADD_PRODUCT", "PDV_CUSTOMER_CHANGE"});
  ASSERT_TRUE(pdv->definirCliente(cliente("cli-bia", "Bia")));
  pdv->limparCarrinho();
  EXPECT_TRUE(pdv->cliente()->isPadrao);
  pdv->aguardarGravacoes();
  AuditContext::clear();
}
