/*
 * Checks how a sale turns into the lines and totals of a fiscal document, using products stored in
 * a real local database. Each fixture test stores its products, builds a sale and passes it to the
 * item service with a lookup that reads those products back. The service spreads the sale's
 * discount and surcharge over the lines, then derives the tax bases and amounts in whole cents.
 * The expected figures therefore depend on one another: a changed share moves the ICMS base, the
 * ICMS moves the reform base, and all of them move the totals and texts.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "doubles/outbox_teste.h"
#include "models/natureza_operacao_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "repositories/produto_repository.h"
#include "services/fiscal/fiscal_exception.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "services/fiscal/fiscal_itens_venda_service.h"
#include "services/fiscal/fiscal_tax_engine.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace itens_venda_teste {

// A resolver that answers, as the tax-reform rules will.
class ResolverComPerfil : public FiscalIbsCbsResolverService {
 public:
  // Gives the same answer for any product and notes what it was asked, so a test can check both
  // directions of the call.
  ResultadoResolucaoIbsCbs resolverParaProduto(const ProdutoModel&, const std::optional<QString>& naturezaId,
                                               const std::optional<QString>& empresaId, std::optional<qint64> base,
                                               bool) override {
    // A missing base is noted as -1, which keeps it apart from a real base of zero.
    bases << base.value_or(-1);
    contexto = naturezaId.value_or(QString()) + QLatin1Char('/') + empresaId.value_or(QString());
    ResultadoResolucaoIbsCbs r;
    r.perfil.cclassTrib = QStringLiteral("200001");
    // The amounts do not follow from the rates: 0.5 % of a base of 900 would be 4.5, not 7, and
    // 1.5 % would be 13.5, not 21. A service that recalculated them would fail the test.
    r.aliquotaEfetivaIbs = 0.5;
    r.aliquotaEfetivaCbs = 1.5;
    r.valorIbsCentavos = 7;
    r.valorCbsCentavos = 21;
    return r;
  }
  QList<qint64> bases;
  QString contexto;
};

class ItensVendaFiscal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    repo_ = std::make_unique<ProdutoRepository>(db_, outbox_);
  }
  // The repository uses the database, so it goes before the close. The reset clears static state,
  // so that nothing remembered about this test's file carries over to the next one.
  void TearDown() override {
    repo_.reset();
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }

  // The internal code gets the prefix INT- while the id stays bare, so an expectation can tell
  // which of the two reached the document. The NCM carries dots on purpose: the lines must show
  // digits only.
  ProdutoModel produto(const QString& id, double icms = 0) {
    ProdutoModel p(QStringLiteral("INT-") + id, QStringLiteral("Produto ") + id, 100, 1000, id);
    p.ncm = QStringLiteral("2202.10.00");
    p.aliquotaIcms = icms;
    // a rate of ICMS needs a code whose group carries it
    if (icms > 0) p.csosnCst = QStringLiteral("900");
    return p;
  }
  void gravar(const ProdutoModel& p) {
    // Has to be a named local: it lives until the function ends and so covers the insert.
    const auto preparo = preparoDoTeste();
    repo_->insert(p);
  }

  // The total is net of the line's own discount, so the unit price is rebuilt from the gross: a
  // total of 900 with a discount of 100 gives 1000, and a total of 1000 over a quantity of 2 gives
  // 500. The cast drops fractions of a cent.
  static VendaItemModel item(const QString& produtoId, qint64 total, qint64 desconto = 0, double qtd = 1) {
    VendaItemModel i;
    i.produtoId = produtoId;
    i.codigoProduto = produtoId;
    i.descricaoProduto = QStringLiteral("Item ") + produtoId;
    i.quantidade = qtd;
    i.precoUnitarioCentavos = static_cast<qint64>((total + desconto) / qtd);
    i.descontoCentavos = desconto;
    i.totalCentavos = total;
    return i;
  }

  // Passes no resolver, so the reform values come from the service's default path.
  ItensETotaisFiscais montar(const VendaModel& v, const QString& modelo = QStringLiteral("65")) {
    return FiscalItensVendaService::instance().montar(v, fiscal_teste::empresaSimples(), modelo, natureza(),
                                                      std::nullopt, porId());
  }
  // The lambda holds the fixture's pointer and reads the repository at call time, so products must
  // be stored before montar runs.
  FiscalItensVendaService::ProdutoPorId porId() {
    return [this](const QString& id) { return repo_->getById(id); };
  }
  static NaturezaOperacaoModel natureza() {
    NaturezaOperacaoModel n;
    n.id = QStringLiteral("nat-venda");
    n.descricao = QStringLiteral("VENDA DE MERCADORIA");
    return n;
  }

  // Members are destroyed in reverse order: the repository goes before the outbox and database it
  // was built with, and the folder goes last.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  OutboxDeTeste outbox_;
  std::unique_ptr<ProdutoRepository> repo_;
};

// Shares are cut down, not rounded, and the last line takes what is left. For 2 over three equal
// bases each share is 0.67, cut to 0, and the last gets 2. Bases that are all zero send everything
// to the last line, a negative value gives zeros and an empty list stays empty.
TEST(RateioFiscal, SobraDoArredondamentoVaiParaOUltimo) {
  struct Caso {
    qint64 valor;
    QList<qint64> bases;
    QList<qint64> partes;
  };
  const Caso casos[] = {
      {100, {1000, 1000, 1000}, {33, 33, 34}},
      {2, {1000, 1000, 1000}, {0, 0, 2}},
      {50, {0, 0, 0}, {0, 0, 50}},
      {77, {1234}, {77}},
      {0, {500, 500}, {0, 0}},
      {-5, {500, 500}, {0, 0}},
      {10, {}, {}},
      {1000, {1, 2, 997}, {1, 2, 997}},
  };
  for (const Caso& c : casos) {
    const auto partes = FiscalItensVendaService::ratear(c.valor, c.bases);
    EXPECT_EQ(partes, c.partes) << c.valor;
  }
}

TEST_F(ItensVendaFiscal, ItensComRateioTributosEValoresDeReservaDaReforma) {
  // The first product has its own taxable unit and code, the second lacks units, and the third has
  // PIS and COFINS rates. Each one drives a different fallback or tax.
  ProdutoModel a = produto(QStringLiteral("a"), 18);
  a.codigoBarras = QStringLiteral("7891000100103");
  a.gtinTributavel = QStringLiteral("7891000100110");
  a.unidade = QStringLiteral("CX");
  a.unidadeTributavel = QStringLiteral("UN");
  a.fatorConversaoTributavel = 12;
  a.cest = QStringLiteral("0300700");
  ProdutoModel b = produto(QStringLiteral("b"));
  b.codigoBarras = QStringLiteral("7891000200209");
  b.unidade = QString();
  b.unidadeTributavel = QString();
  ProdutoModel c = produto(QStringLiteral("c"));
  c.aliquotaPis = 1.65;
  c.aliquotaCofins = 7.6;
  for (const auto& p : {a, b, c}) gravar(p);

  VendaModel v;
  // Each line has a gross of 1000 (2 x 500, 900 + 100, 1000), so 100 of discount splits into 33,
  // 33, 34 and 10 of surcharge into 3, 3, 4.
  v.itens = {item(QStringLiteral("a"), 1000, 0, 2), item(QStringLiteral("b"), 900, 100),
             item(QStringLiteral("c"), 1000)};
  // Without a code on the sale line, the document takes the product's internal code.
  v.itens[1].codigoProduto.clear();
  v.descontoCentavos = 100;
  v.acrescimoCentavos = 10;
  const ItensETotaisFiscais r = montar(v);
  ASSERT_EQ(r.itens.size(), 3);

  const FiscalDocumentoItemModel& ia = r.itens[0];
  EXPECT_EQ(ia.numeroItem, 1);
  EXPECT_EQ(ia.produtoId, std::optional<QString>(QStringLiteral("a")));
  EXPECT_EQ(ia.codigoProduto, QStringLiteral("a"));
  // The taxable unit's code wins over the commercial one; the second product, which has only the
  // latter, falls back to it.
  EXPECT_EQ(ia.codigoBarrasGtin, std::optional<QString>(QStringLiteral("7891000100110")));
  EXPECT_EQ(ia.ncm, QStringLiteral("22021000"));
  EXPECT_EQ(ia.cest, std::optional<QString>(QStringLiteral("0300700")));
  EXPECT_EQ(ia.cfop, QStringLiteral("5102"));
  EXPECT_EQ(ia.csosnCstIcms, QStringLiteral("900"));
  EXPECT_EQ(ia.unidadeComercial, QStringLiteral("CX"));
  // 2 boxes x a factor of 12.
  EXPECT_EQ(ia.quantidadeTributavel, 24);
  EXPECT_EQ(ia.valorUnitarioTributavelCentavos, 500);
  // gross 1000 of 3000: discount 33, surcharge 3; taxable 970 -> ICMS 18 % = 174.6 -> 175
  EXPECT_EQ(ia.valorDescontoCentavos, 33);
  EXPECT_EQ(ia.valorAcrescimoCentavos, 3);
  EXPECT_EQ(ia.valorBcIcmsCentavos, 970);
  EXPECT_EQ(ia.valorIcmsCentavos, 175);
  // A product without a PIS rate gets no PIS base either, though its line has a taxable value.
  EXPECT_EQ(ia.valorBcPisCentavos, 0);
  EXPECT_EQ(ia.documentoFiscalId, QString());
  // reform base 970 - 175 = 795: IBS 0.1 % = 0.795 -> 1, CBS 0.9 % = 7.155 -> 7
  EXPECT_EQ(ia.cclassTrib, std::optional<QString>(QStringLiteral("000001")));
  EXPECT_EQ(ia.cstIbscbs, std::optional<QString>(QStringLiteral("000")));
  EXPECT_EQ(ia.aliquotaIbs, 0.1);
  EXPECT_EQ(ia.aliquotaCbs, 0.9);
  EXPECT_EQ(ia.valorIbsCentavos, 1);
  EXPECT_EQ(ia.valorCbsCentavos, 7);
  EXPECT_EQ(ia.infAdProd, std::optional<QString>(QStringLiteral(
                              "IBS/CBS (RTC 2026): CST 000 | cClassTrib 000001 | IBS 0,10% (R$ 0,01) | CBS 0,90% (R$ "
                              "0,07)")));

  const FiscalDocumentoItemModel& ib = r.itens[1];
  EXPECT_EQ(ib.codigoProduto, QStringLiteral("INT-b"));
  EXPECT_EQ(ib.codigoBarrasGtin, std::optional<QString>(QStringLiteral("7891000200209")));
  EXPECT_EQ(ib.unidadeComercial, QStringLiteral("UN"));
  EXPECT_EQ(ib.unidadeTributavel, QStringLiteral("UN"));
  EXPECT_EQ(ib.valorTotalBrutoCentavos, 1000);
  // The line's own discount and its share of the sale's discount add up.
  EXPECT_EQ(ib.valorDescontoCentavos, 100 + 33);
  EXPECT_EQ(ib.valorIcmsCentavos, 0);
  EXPECT_EQ(ib.valorBcIcmsCentavos, 0);

  const FiscalDocumentoItemModel& ic = r.itens[2];
  EXPECT_EQ(ic.valorDescontoCentavos, 34);  // the remainder
  EXPECT_EQ(ic.valorAcrescimoCentavos, 4);
  // taxable 970: PIS 1.65 % = 16.005 -> 16, COFINS 7.6 % = 73.72 -> 74
  EXPECT_EQ(ic.valorBcPisCentavos, 970);
  EXPECT_EQ(ic.valorPisCentavos, 16);
  EXPECT_EQ(ic.valorCofinsCentavos, 74);

  EXPECT_EQ(r.valorProdutosCentavos, 3000);
  // 100 given on the second line plus 100 on the whole sale.
  EXPECT_EQ(r.valorDescontoCentavos, 200);
  EXPECT_EQ(r.valorOutrosCentavos, 10);
  EXPECT_EQ(r.valorIcmsCentavos, 175);
  EXPECT_EQ(r.valorPisCentavos, 16);
  EXPECT_EQ(r.valorCofinsCentavos, 74);
  // The totals must be the sum of amounts already rounded line by line; rounding once over a
  // summed base could differ by a cent.
  qint64 ibs = 0, cbs = 0;
  for (const auto& i : r.itens) {
    ibs += i.valorIbsCentavos;
    cbs += i.valorCbsCentavos;
    EXPECT_FALSE(i.id.isEmpty());
  }
  EXPECT_EQ(r.valorIbsCentavos, ibs);
  EXPECT_EQ(r.valorCbsCentavos, cbs);
  // The expected text prints cents after a fixed "0,", so it holds only while each total stays
  // below 100 cents.
  EXPECT_EQ(r.informacoesComplementares,
            std::optional<QString>(QStringLiteral("Reforma Tributaria (EC 132/2023 - Transicao 2026): Total IBS: R$ ") +
                                   QStringLiteral("0,%1 | Total CBS: R$ 0,%2.")
                                       .arg(ibs, 2, 10, QLatin1Char('0'))
                                       .arg(cbs, 2, 10, QLatin1Char('0'))));
  EXPECT_NE(r.itens[0].id, r.itens[1].id);
}

TEST_F(ItensVendaFiscal, ArredondamentosDaParteEExemplos) {
  gravar(produto(QStringLiteral("icms"), 18));
  gravar(produto(QStringLiteral("livre")));
  // ICMS 18 % of 25 is 4.5: away from zero, 5. IBS 0.1 % of 500 is 0.5 and CBS 0.9 % is 4.5:
  // exact halves to the even neighbour, 0 and 4.
  VendaModel v;
  v.itens = {item(QStringLiteral("icms"), 25), item(QStringLiteral("livre"), 500)};
  const auto r = montar(v);
  EXPECT_EQ(r.itens[0].valorIcmsCentavos, 5);
  EXPECT_EQ(r.itens[1].valorIbsCentavos, 0);
  EXPECT_EQ(r.itens[1].valorCbsCentavos, 4);
  EXPECT_EQ(r.itens[1].infAdProd,
            std::optional<QString>(QStringLiteral("IBS/CBS (RTC 2026): CST 000 | cClassTrib 000001 | IBS 0,10% (R$ "
                                                  "0,00) | CBS 0,90% (R$ 0,04)")));

  // a discount share above the item's total: nothing is taxable
  VendaModel grande;
  // 150 over two equal lines is 75 each, which leaves 25 taxable.
  grande.itens = {item(QStringLiteral("icms"), 100), item(QStringLiteral("livre"), 100)};
  grande.descontoCentavos = 150;
  const auto g = montar(grande);
  EXPECT_EQ(g.itens[0].valorDescontoCentavos, 75);
  EXPECT_EQ(g.itens[0].valorBcIcmsCentavos, 25);
  EXPECT_EQ(g.itens[0].valorIcmsCentavos, 5);
  // Each share is now 150 against a total of 100: the base stops at 0 instead of going to -50, and
  // with no reform amounts the complementary text is absent.
  grande.descontoCentavos = 300;
  const auto z = montar(grande);
  EXPECT_EQ(z.itens[0].valorBcIcmsCentavos, 0);
  EXPECT_EQ(z.itens[0].valorIcmsCentavos, 0);
  EXPECT_EQ(z.itens[1].valorIbsCentavos + z.itens[1].valorCbsCentavos, 0);
  EXPECT_FALSE(z.informacoesComplementares.has_value());

  // a single line takes the whole discount and surcharge
  VendaModel uma;
  uma.itens = {item(QStringLiteral("livre"), 0)};
  uma.descontoCentavos = 50;
  uma.acrescimoCentavos = 7;
  const auto u = montar(uma);
  EXPECT_EQ(u.itens[0].valorDescontoCentavos, 50);
  EXPECT_EQ(u.itens[0].valorAcrescimoCentavos, 7);
}

TEST_F(ItensVendaFiscal, ResolverQueRespondeDaOsValoresDele) {
  // ICMS of 10 % on 1000 is 100, and it leaves the base before the resolver is asked.
  gravar(produto(QStringLiteral("a"), 10));
  VendaModel v;
  v.itens = {item(QStringLiteral("a"), 1000)};
  ResolverComPerfil resolver;
  const auto r = FiscalItensVendaService::instance().montar(v, fiscal_teste::empresaSimples(), QStringLiteral("65"),
                                                            natureza(), std::nullopt, porId(), resolver);
  EXPECT_EQ(resolver.bases, QList<qint64>{900});  // 1000 - ICMS 100
  EXPECT_EQ(resolver.contexto, QStringLiteral("nat-venda/emp-1"));
  EXPECT_EQ(r.itens[0].cclassTrib, std::optional<QString>(QStringLiteral("200001")));
  EXPECT_EQ(r.itens[0].cstIbscbs, std::optional<QString>(QStringLiteral("000")));
  EXPECT_EQ(r.itens[0].valorIbsCentavos, 7);
  EXPECT_EQ(r.itens[0].aliquotaCbs, 1.5);
  EXPECT_EQ(r.valorCbsCentavos, 21);
}

TEST_F(ItensVendaFiscal, ProdutoAusenteOuSemNcmNaoDaDocumento) {
  gravar(produto(QStringLiteral("a")));
  ProdutoModel semNcm = produto(QStringLiteral("s"));
  semNcm.ncm.reset();
  gravar(semNcm);

  VendaModel v;
  v.itens = {item(QStringLiteral("a"), 100), item(QStringLiteral("sumiu"), 100)};
  // A missing product has no stored name, so the message must take the description from the sale
  // line.
  v.itens[1].descricaoProduto = QStringLiteral("BISCOITO");
  try {
    montar(v);
    FAIL() << "produto ausente aceito";
  } catch (const FiscalTaxException&) {
    // A tax failure here would mean the missing product was noticed too late, so it is told apart
    // from the expected error.
    FAIL() << "falha de tributação no lugar do produto ausente";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Produto \"BISCOITO\" (ID: sumiu) não encontrado no banco de dados."));
  }

  // This product exists but has no NCM: now a tax exception is due, with the stored name and the
  // product's id.
  v.itens[1] = item(QStringLiteral("s"), 100);
  try {
    montar(v);
    FAIL() << "produto sem NCM aceito";
  } catch (const FiscalTaxException& e) {
    EXPECT_EQ(e.mensagem(),
              QStringLiteral("Produto \"Produto s\" não possui NCM cadastrado. É obrigatório configurar o "
                             "NCM antes de emitir."));
    EXPECT_EQ(e.produtoId(), std::optional<QString>(QStringLiteral("s")));
  }
}

}  // namespace itens_venda_teste
