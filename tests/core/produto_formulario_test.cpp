// The product form's rules without widgets (codes, units, the record it saves) and what its
// save, deletion and list search do to a local file through the product holder.
#include "services/produtos/produto_formulario.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/identidade/gtin.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "models/movimentacao_estoque_model.h"
#include "providers/produto_provider.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "support/grafias_de_chaves.h"
#include "support/preparo_do_teste.h"

namespace {

// A taxable GTIN needs 8, 12, 13 or 14 digits and a correct last one. For 7898286200039 the first
// twelve, weighted 1 and 3 in turn, sum to 24 + 87 = 111, so the check digit is 9. All zeros would
// pass that sum and are refused on their own.
TEST(ProdutoFormularioRegras, TaxableGtinCheckDigitsAndLengths) {
  const struct {
    const char* texto;
    bool valido;
  } casos[] = {
      {"7898286200039", true},      // EAN-13
      {"96385074", true},           // EAN-8
      {"036000291452", true},       // UPC-A
      {"10012345678902", true},     // GTIN-14
      {" 789-8286-200039 ", true},  // separators are not digits
      {"7891000000005", false},     // wrong check digit
      {"00000000", false},          // all zeros
      {"1234567890", false},        // 10 digits
      {"123456789012345", false},   // 15 digits
      {"SEM GTIN", true},          {"", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ProdutoFormulario::validarGtin(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

// Only codes that read as GS1 ones are warned about; the store's internal codes are not.
TEST(ProdutoFormularioRegras, AWrongCheckDigitOfAnEanOrGtinIsWarned) {
  // The expected digit comes from the others: for 7891000000084 the weighted sum is 16 + 51 = 67,
  // which needs 3 to reach 70, and 4 was typed. Outer spaces are ignored, but a code with letters
  // is taken as internal even when its digits alone would make a wrong EAN-13.
  const struct {
    const char* codigo;
    const char* aviso;  // nullptr: no warning
  } casos[] = {
      {"7891000000084", "EAN-13 (esperado: 3, informado: 4)"},
      {"17891000000000", "GTIN-14 (esperado: 4, informado: 0)"},
      {"96385075", "EAN-8 (esperado: 4, informado: 5)"},
      {"036000291453", "GTIN-12 (esperado: 2, informado: 3)"},
      {" 7891000000083 ", nullptr},  // right
      {"96385074", nullptr},
      {"17891000000004", nullptr},
      {"000123", nullptr},      // an internal code
      {"1234567890", nullptr},  // 10 digits: no GS1 length
      {"ABC-7891000000084", nullptr},
      {"", nullptr},
  };
  for (const auto& c : casos) {
    const QString aviso = ProdutoFormulario::avisoDigitoGtin(QString::fromUtf8(c.codigo));
    // An empty text is how the function says there is nothing to warn about, so these rows end
    // here and skip the wording checks.
    if (!c.aviso) {
      EXPECT_TRUE(aviso.isEmpty()) << c.codigo << ": " << aviso.toStdString();
      continue;
    }
    EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.aviso))) << c.codigo << ": " << aviso.toStdString();
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Atenção: dígito verificador inválido para "))) << c.codigo;
  }
}

TEST(ProdutoFormularioRegras, StoredUnitsOpenAsTheirOptionOrTheirOwnText) {
  // A unit with an option opens as that option, whatever its case or outer spaces. One without,
  // such as LT or M2, gets an option made of its own text, so opening the form does not swap it
  // for another unit.
  const struct {
    const char* armazenada;
    const char* opcao;
  } casos[] = {{"kg", "KG - Quilograma"}, {"LT", "LT - LT"},          {"M", "M - M"},
               {"", "UN - Unidade"},      {" ml ", "ML - Mililitro"}, {"M2", "M2 - M2"}};
  for (const auto& c : casos) {
    const QString opcao = ProdutoFormulario::opcaoDaUnidade(QString::fromUtf8(c.armazenada));
    EXPECT_EQ(opcao, QString::fromUtf8(c.opcao)) << c.armazenada;
    // saving stores the unit unchanged
    if (*c.armazenada) {
      // Going from unit to option and back must give the same unit, trimmed and in capitals: " ml
      // " opens as "ML - Mililitro" and is saved as ML.
      EXPECT_EQ(ProdutoFormulario::siglaDaUnidade(opcao), QString::fromUtf8(c.armazenada).trimmed().toUpper());
    }
  }
  EXPECT_EQ(ProdutoFormulario::siglaDaUnidade(QString()), QStringLiteral("UN"));
  // The weight group also takes in litres, as L and LT, but not ML.
  for (const char* u : {"KG", "G", "LT", "L"}) EXPECT_TRUE(ProdutoFormulario::unidadeDePeso(QString::fromLatin1(u)));
  for (const char* u : {"UN", "ML", "CX", "M"}) EXPECT_FALSE(ProdutoFormulario::unidadeDePeso(QString::fromLatin1(u)));
}

// Turns a stored product into the texts of the form. Cents become reais with a decimal comma, and
// numbers lose needless decimals: 18 shows as "18", 1.65 as "1,65" and 12.5 as "12,5".
TEST(ProdutoFormularioRegras, AnExistingProductOpensWithItsValuesAsTheFormShowsThem) {
  ProdutoModel p(QStringLiteral("42"), QStringLiteral("Queijo Minas"), 0, 2590);
  p.codigoBalanca = QStringLiteral("2345");
  p.tipoPesagem = QStringLiteral("NORMAL");
  p.precoAtacadoCentavos = 0;
  p.quantidadeAtacado = 6;
  p.aliquotaIcms = 18;
  p.aliquotaPis = 1.65;
  p.estoque = 12.5;
  p.unidade = QStringLiteral("KG");
  const ProdutoFormEstado e = ProdutoFormulario::estadoDoProduto(p);
  // The product says NORMAL but carries a scale code, and the code decides: the form opens in
  // scale label mode.
  EXPECT_EQ(e.tipoPesagem, QStringLiteral("ETIQUETA_BALANCA"));
  // Zero is shown differently by field. A cost of 0 is a real value and reads "0,00", while a
  // wholesale price of 0 means there is none and leaves its field blank.
  EXPECT_EQ(e.precoCusto, QStringLiteral("0,00"));
  EXPECT_TRUE(e.precoAtacado.isEmpty());
  EXPECT_EQ(e.quantidadeAtacado, QStringLiteral("6"));
  EXPECT_EQ(e.aliquotaIcms, QStringLiteral("18"));
  EXPECT_EQ(e.aliquotaPis, QStringLiteral("1,65"));
  // This rate was never set on the product, so its field stays blank and does not read "0".
  EXPECT_TRUE(e.aliquotaCofins.isEmpty());
  EXPECT_EQ(e.estoqueAtual, QStringLiteral("12,5"));
  EXPECT_EQ(e.unidade, QStringLiteral("KG - Quilograma"));

  const ProdutoFormEstado novo = ProdutoFormulario::estadoNovo();
  EXPECT_EQ(novo.estoqueAtual, QStringLiteral("0"));
  EXPECT_EQ(novo.estoqueMinimo, QStringLiteral("0"));
  EXPECT_EQ(novo.tipoPesagem, QStringLiteral("NORMAL"));
  EXPECT_TRUE(novo.ativo);
}

// A product handed over to prefill the form gives its description, cost and packagings. Its
// internal code, scale code and weighing mode are not taken, since those must be chosen for the
// new product.
TEST(ProdutoFormularioRegras, APrefilledProductSeedsOnlyWhatANewProductMayTake) {
  ProdutoModel nota(QStringLiteral("999"), QStringLiteral("Biscoito"), 150, 0);
  nota.codigoBalanca = QStringLiteral("77");
  nota.tipoPesagem = QStringLiteral("ETIQUETA_BALANCA");
  nota.embalagens = {
      ProdutoEmbalagemModel(QStringLiteral("17890000000011"), QStringLiteral("Caixa"), {}, QStringLiteral("CX"), 12)};
  // The prefill is laid over a fresh state, so whatever it does not touch keeps the defaults of a
  // new product.
  ProdutoFormEstado e = ProdutoFormulario::estadoNovo();
  ProdutoFormulario::aplicarPreenchido(e, nota);
  EXPECT_EQ(e.descricao, QStringLiteral("Biscoito"));
  EXPECT_EQ(e.precoCusto, QStringLiteral("1,50"));
  // The sale price of 0 arrives as a blank field to fill in, whereas the cost of 150 cents arrives
  // as "1,50".
  EXPECT_TRUE(e.precoVenda.isEmpty());
  EXPECT_TRUE(e.codigoInterno.isEmpty());
  EXPECT_TRUE(e.codigoBalanca.isEmpty());
  EXPECT_EQ(e.tipoPesagem, QStringLiteral("NORMAL"));
  // Nobody set the grid flag on the source product. Having packagings is enough to switch it on,
  // and without it the list would be dropped on saving.
  EXPECT_TRUE(e.temGrade);
  EXPECT_EQ(e.embalagens.size(), 1);
}

TEST(ProdutoFormularioRegras, PackagingTypeChoiceAndRefusals) {
  using ProdutoFormulario::descricaoAposTipo;
  // Changing the type rewrites the description only while it is blank or still a type's standard
  // name. "Caixa" becomes "Fardo", but "Caixa c/ 12" was edited by the user and stays.
  EXPECT_EQ(descricaoAposTipo(QStringLiteral("Caixa"), QStringLiteral("FD")), QStringLiteral("Fardo"));
  EXPECT_EQ(descricaoAposTipo(QStringLiteral("Caixa c/ 12"), QStringLiteral("FD")), QStringLiteral("Caixa c/ 12"));
  EXPECT_EQ(descricaoAposTipo(QString(), QStringLiteral("FD")), QStringLiteral("Fardo"));
  EXPECT_EQ(descricaoAposTipo(QStringLiteral("Kit Promocional"), QStringLiteral("CX")),
            QStringLiteral("Kit Promocional"));

  // The packagings already on the product. Codes 111 and 222 are taken, and so is 789, passed
  // below as the product's own barcode.
  const QList<ProdutoEmbalagemModel> lista = {
      ProdutoEmbalagemModel(QStringLiteral("111"), QStringLiteral("Caixa"), {}, QStringLiteral("CX"), 12),
      ProdutoEmbalagemModel(QStringLiteral("222"), QStringLiteral("Fardo"), {}, QStringLiteral("FD"), 6)};
  const struct {
    const char* descricao;
    const char* codigo;
    double qtd;
    // Position in the list of the packaging being edited, or unset for a new one. That entry is
    // left out of the duplicate check: at index 0, code 111 may stay, but 222 belongs to the other
    // entry and is refused.
    std::optional<int> indice;
    const char* titulo;  // empty: accepted
  } casos[] = {
      {" ", "333", 1, {}, "Descrição Obrigatória"},
      {"Pack", " ", 1, {}, "Código de Barras Obrigatório"},
      {"Pack", "333", 0, {}, "Quantidade Inválida"},
      {"Pack", " 789 ", 2, {}, "Código Duplicado"},  // the product's own barcode
      {"Pack", " 222 ", 2, {}, "Código Duplicado"},
      {"Caixa", "111", 12, 0, ""},  // its own barcode while edited
      {"Caixa", "222", 12, 0, "Código Duplicado"},
      {"Meia", "333", 0.5, {}, ""},
  };
  // Codes are compared without outer spaces, so " 222 " still clashes. The quantity must be above
  // zero but need not be whole: 0 is refused and 0.5 accepted.
  for (const auto& c : casos) {
    const auto r = ProdutoFormulario::recusaEmbalagem(QString::fromUtf8(c.descricao), QString::fromUtf8(c.codigo),
                                                      c.qtd, QStringLiteral("789"), lista, c.indice);
    EXPECT_EQ(r ? r->titulo : QString(), QString::fromUtf8(c.titulo)) << c.descricao << " " << c.codigo;
  }
}

// A local file as the program leaves it, with the outbox kept in memory.
class ProdutoFormularioBancoTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the model database. The copy has to be in place before
  // DatabaseHelper is asked for the connection, because repository and provider are built on that
  // one.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    repo_ = std::make_shared<ProdutoRepository>(db_, outbox_);
    provider_ = std::make_unique<ProdutoProvider>(repo_);
    provider_->atualizarFilial(QStringLiteral("filial-matriz"));
  }
  // Provider, repository and connection are let go in that order, each before what it was built
  // on, and only then is the database closed. The temporary folder is a member, so it goes after
  // this, when the file is no longer open.
  void TearDown() override {
    provider_.reset();
    repo_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  double real(const QString& sql, const QVariantList& args = {}) {
    return db_->rawQuery(sql, args).value(0).first().toDouble();
  }
  // A query without a value gives -1, so it cannot be mistaken for a count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Keeps the order in which entries were queued, so last() in the tests is the most recent one of
  // that kind.
  QList<OutboxDeTeste::Entrada> doOutbox(const QString& entidade, const QString& operacao) const {
    QList<OutboxDeTeste::Entrada> out;
    for (const auto& e : outbox_.entradas)
      if (e.entity == entidade && e.operation == operacao) out << e;
    return out;
  }
  // Stores a simple product the way the program does, through the provider and as a new record,
  // and hands back its id. A failed save is reported but does not stop the test.
  QString novo(const QString& codigo, const QString& descricao, double estoque = 0) {
    ProdutoModel p(codigo, descricao, 100, 250);
    p.estoque = estoque;
    EXPECT_TRUE(provider_->salvarProduto(p, false));
    return p.id;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Declared before repo_ and provider_, so it is destroyed after them.
  OutboxDeTeste outbox_;
  std::shared_ptr<ProdutoRepository> repo_;
  std::unique_ptr<ProdutoProvider> provider_;
};

TEST_F(ProdutoFormularioBancoTest, ANewProductIsStoredAsTheFormBuiltIt) {
  // Three codes prepare the next-code check: "0012" counts as 12 and "A5" is no number, so the
  // highest is 12 and the next one 13.
  for (const char* c : {"7", "0012", "A5"}) novo(QString::fromLatin1(c), QStringLiteral("Item ") + QLatin1String(c));
  ProdutoFormEstado e = ProdutoFormulario::estadoNovo();
  // The spaces around the code, the barcode and the description are deliberate: the record read
  // back below must have none.
  e.codigoInterno = QStringLiteral(" ") + provider_->gerarProximoCodigoInterno() + QStringLiteral(" ");
  EXPECT_EQ(e.codigoInterno.trimmed(), QStringLiteral("13"));
  e.codigoBarras = QStringLiteral("  7898286200039 ");
  e.descricao = QStringLiteral(" Arroz Tipo 1 5kg ");
  e.precoVenda = QStringLiteral("27,90");
  e.gtinTributavel = QStringLiteral("SEM GTIN");
  e.codigoBalanca = QStringLiteral("55");  // typed, then the mode went back to normal
  e.embalagens = {
      ProdutoEmbalagemModel(QStringLiteral(" 17898286200036"), QStringLiteral("Fardo"), {}, QStringLiteral("FD"), 6)};
  // The packaging list is filled but the grid is off, so montarProduto must leave the list out.
  // The count of 0 further down checks this.
  e.temGrade = false;
  const QString id = QStringLiteral("prod-form-1");
  // Passing no existing product marks a new record. The id is given by the test so that the row
  // can be read back by it.
  ASSERT_TRUE(provider_->salvarProduto(ProdutoFormulario::montarProduto(e, std::nullopt, id), false));
  const auto lido = repo_->getById(id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->codigoInterno, QStringLiteral("13"));
  EXPECT_EQ(lido->codigoBarras, QStringLiteral("7898286200039"));
  EXPECT_EQ(lido->descricao, QStringLiteral("Arroz Tipo 1 5kg"));
  // The typed "27,90" is stored as whole cents, 2790.
  EXPECT_EQ(lido->precoVendaCentavos, 2790);
  EXPECT_EQ(lido->gtinTributavel, QStringLiteral("SEM GTIN"));
  // A scale code means something only in a scale mode, so under NORMAL the typed 55 is not stored.
  EXPECT_FALSE(lido->codigoBalanca);
  EXPECT_DOUBLE_EQ(lido->estoque, 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto_embalagens WHERE produto_id = ?"), {id}), 0);
  // A product that starts with no stock makes no stock movement, not even one of zero.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ?"), {id}), 0);
  const auto ins = doOutbox(QStringLiteral("produtos"), QStringLiteral("INSERT"));
  ASSERT_FALSE(ins.isEmpty());
  // The three products saved first also queued an INSERT each, so this product's entry is the
  // last.
  EXPECT_EQ(ins.last().entityId, id);

  // the grid on: its packagings are stored with the product's id
  e.temGrade = true;
  // The first product holds the old barcode and internal code, so both change here. Its packaging
  // was never stored, which leaves the packaging's code free for this product.
  e.codigoBarras = QStringLiteral("7891000100103");
  e.codigoInterno = provider_->gerarProximoCodigoInterno();
  const QString id2 = QStringLiteral("prod-form-2");
  ASSERT_TRUE(provider_->salvarProduto(ProdutoFormulario::montarProduto(e, std::nullopt, id2), false));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto_embalagens WHERE produto_id = ?"), {id2}), 1);

  // a duplicate barcode: the repository's text, nothing written
  e.codigoInterno = provider_->gerarProximoCodigoInterno();
  EXPECT_FALSE(
      provider_->salvarProduto(ProdutoFormulario::montarProduto(e, std::nullopt, QStringLiteral("p3")), false));
  EXPECT_EQ(provider_->errorMessage(), QStringLiteral("Código de barras \"7891000100103\" já está cadastrado."));
  // The refusal has to come before any row is written, so the id must not be found.
  EXPECT_FALSE(repo_->getById(QStringLiteral("p3")));
}

TEST_F(ProdutoFormularioBancoTest, SemGtinIsNoBarcodeAndAGtinIsOneProductInEverySpelling) {
  namespace G = GrafiasDeChaves;
  // every way of saying "no barcode" saves a product of its own without one
  int n = 0;
  // If such texts were kept as barcodes, the second product saved with the same one would be
  // refused as a duplicate. Each product has its own internal code, so that cannot be what
  // clashes.
  for (const QString& sem : G::semGtin()) {
    ProdutoFormEstado e = ProdutoFormulario::estadoNovo();
    e.codigoInterno = QStringLiteral("SG%1").arg(++n);
    e.codigoBarras = sem;
    e.descricao = QStringLiteral("Granel %1").arg(n);
    e.precoVenda = QStringLiteral("10,00");
    const QString id = QStringLiteral("sem-gtin-%1").arg(n);
    ASSERT_TRUE(provider_->salvarProduto(ProdutoFormulario::montarProduto(e, std::nullopt, id), false))
        << sem.toStdString() << " " << provider_->errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(repo_->getById(id)->codigoBarras.value_or(QString()).isEmpty()) << sem.toStdString();
  }
  // a GTIN: stored as its digits, the same product by every other spelling at the duplicate check
  // and at the counter
  std::mt19937 rng(2321);
  // One product is made for each GTIN length. The generator starts from a fixed seed, so a failing
  // number comes up again on the next run.
  for (const int tamanho : Gtin::comprimentos()) {
    const QString g = G::gtin(rng, tamanho);
    SCOPED_TRACE(g.toStdString());
    const QStringList grafias = G::grafiasDeGtin(g);
    ProdutoFormEstado e = ProdutoFormulario::estadoNovo();
    e.codigoInterno = QStringLiteral("GT%1").arg(tamanho);
    // The product is saved with the last spelling in the list and must be stored as the bare
    // digits in g, which the read below compares.
    e.codigoBarras = grafias.last();
    e.descricao = QStringLiteral("Com GTIN %1").arg(tamanho);
    e.precoVenda = QStringLiteral("10,00");
    const QString id = QStringLiteral("gtin-%1").arg(tamanho);
    ASSERT_TRUE(provider_->salvarProduto(ProdutoFormulario::montarProduto(e, std::nullopt, id), false))
        << provider_->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(repo_->getById(id)->codigoBarras, g);
    for (const QString& grafia : grafias) {
      SCOPED_TRACE("[" + grafia.toStdString() + "]");
      const auto achado = repo_->buscarPorCodigoComEmbalagem(grafia);
      ASSERT_TRUE(achado);
      EXPECT_EQ(achado->produto.id, id);
      // The second product differs in id and internal code, so the barcode is left as the reason
      // for the refusal. The message is checked too, as another error would also return false.
      ProdutoFormEstado outro = e;
      outro.codigoInterno = e.codigoInterno + QStringLiteral("b");
      outro.codigoBarras = grafia;
      EXPECT_FALSE(provider_->salvarProduto(
          ProdutoFormulario::montarProduto(outro, std::nullopt, id + QStringLiteral("-b")), false));
      EXPECT_TRUE(provider_->errorMessage().value_or(QString()).startsWith(QStringLiteral("Código de barras")))
          << provider_->errorMessage().value_or(QString()).toStdString();
    }
  }
}

TEST_F(ProdutoFormularioBancoTest, OpeningStockGoesToTheDefaultWarehouseAsOneEntry) {
  const QString id = novo(QStringLiteral("500"), QStringLiteral("Feijão Carioca"), 5);
  // The stock must agree in three places: the balance of the default warehouse, a single ENTRADA
  // movement and the product's own column. A save that filled only the last would leave stock
  // without a warehouse or a history.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos s JOIN armazens a ON a.id = "
                                       "s.armazem_id WHERE s.produto_id = ? AND a.is_padrao = 1"),
                        {id}),
                   5);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = "
                                  "'ENTRADA'"),
                   {id}),
            1);
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {id}), 5);
}

TEST_F(ProdutoFormularioBancoTest, EditingKeepsTheStockThatASaleTookMeanwhile) {
  const QString id = novo(QStringLiteral("600"), QStringLiteral("Óleo de Soja"), 10);
  // This copy, with a stock of 10, is what the open form holds. It is read before the sale on
  // purpose and is out of date from then on.
  const auto carregado = repo_->getById(id);
  ASSERT_TRUE(carregado);
  ASSERT_DOUBLE_EQ(carregado->estoque, 10);
  // a sale takes 3 while the form is open (the balance after it is what the movement answers)
  double depois = -1;
  db_->transaction([&](DatabaseTransaction& tx) {
    MovimentacaoEstoqueModel saida;
    saida.produtoId = id;
    saida.tipo = TipoMovimentacaoEstoque::SAIDA;
    saida.quantidade = -3;  // exits are signed
    saida.motivo = QStringLiteral("Venda");
    saida.filialId = QStringLiteral("filial-matriz");
    // The warehouse is looked up through the same transaction that records the movement, so both
    // work on the same state of the file.
    saida.armazemId = MovimentacaoEstoqueRepository::armazemDaFilial(tx, QStringLiteral("filial-matriz"));
    saida.dataHora = QDateTime::currentDateTimeUtc();
    {
      const auto preparo = preparoDoTeste();
      // Returns the balance after the movement: 10 - 3 = 7. The product's stock column must show
      // the same once the transaction ends.
      depois = MovimentacaoEstoqueRepository::registrar(tx, outbox_, saida,
                                                        DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    }
  });
  EXPECT_DOUBLE_EQ(depois, 7);
  ASSERT_DOUBLE_EQ(real(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {id}), 7);

  // The form is filled from the old copy, so it still shows 10 while the file says 7. Saving that
  // number would put the 3 sold units back.
  ProdutoFormEstado e = ProdutoFormulario::estadoDoProduto(*carregado);
  e.descricao = QStringLiteral("Óleo de Soja 900ml");
  // The loaded product goes in along with the form, so what the form does not edit, such as the
  // sync id, the creation date and the product type, comes through unchanged.
  const ProdutoModel gravar = ProdutoFormulario::montarProduto(e, carregado, id);
  ASSERT_TRUE(provider_->salvarProduto(gravar, true));
  const auto lido = repo_->getById(id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->descricao, QStringLiteral("Óleo de Soja 900ml"));
  EXPECT_DOUBLE_EQ(lido->estoque, 7);
  EXPECT_EQ(lido->syncId, carregado->syncId);
  EXPECT_EQ(lido->criadoEm, carregado->criadoEm);
  EXPECT_EQ(lido->tipoProduto, carregado->tipoProduto);
  // The save raises the version by exactly one over the loaded copy, even though the sale changed
  // the stock in between.
  EXPECT_EQ(lido->version, carregado->version + 1);
  // the update that goes out carries the stored stock too
  const auto upd = doOutbox(QStringLiteral("produtos"), QStringLiteral("UPDATE"));
  ASSERT_FALSE(upd.isEmpty());
  // If the old 10 went out here, the receiver would get a stock that ignores the sale, although
  // the local file is right.
  EXPECT_DOUBLE_EQ(upd.last().row.value(QStringLiteral("estoque")).toDouble(), 7);
}

TEST_F(ProdutoFormularioBancoTest, ABarcodeTypedInLaterGoesOutWithTheEditAndTextForNoneIsStoredAsNone) {
  namespace G = GrafiasDeChaves;
  // A fixed seed gives the same numbers and the same choice of spellings on every run, so a
  // failure can be repeated.
  std::mt19937 rng(2326);
  // a GTIN of each length in one of its spellings, and each text standing for none
  struct Caso {
    QString digitado;
    QVariant guardado;  // NULL: no barcode
  };
  QList<Caso> casos;
  for (const int tamanho : Gtin::comprimentos()) {
    const QString g = G::gtin(rng, tamanho);
    const QStringList grafias = G::grafiasDeGtin(g);
    // The remainder keeps the index within the list, so any spelling may be picked, the plain
    // digits included.
    const QString digitado = grafias.at(static_cast<qsizetype>(rng() % grafias.size()));
    // stored as its digits, in the length typed
    casos << Caso{digitado, Gtin::ler(digitado)->digitos()};
  }
  // A default QVariant is null and stands for NULL in the column, which is how the checks below
  // tell "no barcode" from a stored text.
  for (const QString& sem : G::semGtin()) casos << Caso{sem, QVariant()};
  for (qsizetype i = 0; i < casos.size(); ++i) {
    const Caso& caso = casos.at(i);
    SCOPED_TRACE("[" + caso.digitado.toStdString() + "]");
    // The product is first saved without a barcode, so typing one into the form afterwards is an
    // edit and not part of the insert.
    const QString id = novo(QStringLiteral("TL%1").arg(i), QStringLiteral("Cafe 500g %1").arg(i));
    const auto carregado = repo_->getById(id);
    ASSERT_TRUE(carregado);
    ProdutoFormEstado e = ProdutoFormulario::estadoDoProduto(*carregado);
    e.codigoBarras = caso.digitado;
    // Cleared after the product is created, so the single UPDATE expected below can only come from
    // this edit.
    outbox_.entradas.clear();
    ASSERT_TRUE(provider_->salvarProduto(ProdutoFormulario::montarProduto(e, carregado, id), true))
        << provider_->errorMessage().value_or(QString()).toStdString();
    // The column is read directly because the test needs to tell NULL from an empty text, a
    // difference the earlier test on the model does not make.
    const QVariant lido = db_->rawQuery(QStringLiteral("SELECT codigo_barras FROM produtos WHERE id = ?"), {id})
                              .value(0)
                              .value(QStringLiteral("codigo_barras"));
    EXPECT_EQ(lido.isNull(), caso.guardado.isNull()) << lido.toString().toStdString();
    if (!caso.guardado.isNull()) EXPECT_EQ(lido.toString(), caso.guardado.toString());
    // what goes to the server is what was stored
    const auto upd = doOutbox(QStringLiteral("produtos"), QStringLiteral("UPDATE"));
    ASSERT_EQ(upd.size(), 1);
    // The queued row is held to the same rule as the column: NULL for no barcode, otherwise the
    // digits. Sending the typed spelling would leave the two sides with different barcodes.
    const QVariant enviado = upd.first().row.value(QStringLiteral("codigo_barras"));
    EXPECT_EQ(enviado.isNull(), caso.guardado.isNull()) << enviado.toString().toStdString();
    if (!caso.guardado.isNull()) EXPECT_EQ(enviado.toString(), caso.guardado.toString());
    // a writer that hands the text on as it came stores it as none all the same
    if (caso.guardado.isNull()) {
      // The calls below go straight to the repository and not through the provider, so the test
      // grants the product permission itself. The object must stay alive until the block ends, as
      // it covers the update and the insert.
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
      ProdutoModel p = *repo_->getById(id);
      p.codigoBarras = caso.digitado;
      // The model carries the raw text, since montarProduto has not cleaned it, so turning it into
      // NULL is up to the repository. The result is the number of rows changed.
      ASSERT_EQ(repo_->update(p), 1);
      EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT codigo_barras FROM produtos WHERE id = ?"), {id})
                      .value(0)
                      .value(QStringLiteral("codigo_barras"))
                      .isNull());
      // The insert path is tried with the same raw text, under an internal code of its own so that
      // it cannot clash with the product just edited.
      ProdutoModel outro(QStringLiteral("TN%1").arg(i), QStringLiteral("Granel %1").arg(i), 100, 250);
      outro.codigoBarras = caso.digitado;
      const QString outroId = repo_->insert(outro, QStringLiteral("filial-matriz"));
      EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT codigo_barras FROM produtos WHERE id = ?"), {outroId})
                      .value(0)
                      .value(QStringLiteral("codigo_barras"))
                      .isNull());
    }
  }
}

TEST_F(ProdutoFormularioBancoTest, SoftDeletionQueuesItsDeleteAndAuditRow) {
  const QString id = novo(QStringLiteral("700"), QStringLiteral("Sabão em Pó"));
  // Counted before the deletion, since creating the product may have left audit rows of its own.
  // Only growth from here on counts.
  const qint64 auditAntes = contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs"));
  ASSERT_TRUE(provider_->excluirProduto(id, QStringLiteral("Maria")));
  // The row stays in the table with the name of who deleted it, but reads through the repository
  // no longer return it. That is why the next check uses plain SQL.
  EXPECT_FALSE(repo_->getById(id));
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT deletado_por FROM produtos WHERE id = ?"), {id})
                .value(0)
                .value(QStringLiteral("deletado_por"))
                .toString(),
            QStringLiteral("Maria"));
  const auto del = doOutbox(QStringLiteral("produtos"), QStringLiteral("DELETE"));
  ASSERT_EQ(del.size(), 1);
  // The DELETE entry names the product by its sync_id, while the INSERT entry checked in the new
  // product test is found under the local id.
  EXPECT_EQ(del.first().entityId, db_->rawQuery(QStringLiteral("SELECT sync_id FROM produtos WHERE id = ?"), {id})
                                      .value(0)
                                      .value(QStringLiteral("sync_id"))
                                      .toString());
  EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), auditAntes);
}

TEST_F(ProdutoFormularioBancoTest, ListSearchFindsWordsWithoutAccentsAndWholeCodes) {
  novo(QStringLiteral("801"), QStringLiteral("Açúcar Refinado União"));
  novo(QStringLiteral("802"), QStringLiteral("Café Torrado"));
  const QString c = novo(QStringLiteral("803"), QStringLiteral("Sal Grosso"));
  {
    const auto preparo = preparoDoTeste();
    // The barcode is written by plain SQL, past the provider, and the list search must still find
    // the product by it.
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = '7891000055501' WHERE id = ?"), {c});
  }
  // Words may be cut short and typed without accents: "ACUC uniao" finds "Açúcar Refinado União".
  // The code 802 must bring one product, although 801 and 803 differ from it by a single digit.
  const struct {
    const char* busca;
    QStringList achados;
  } casos[] = {
      {"acucar", {QStringLiteral("Açúcar Refinado União")}},
      {"ACUC uniao", {QStringLiteral("Açúcar Refinado União")}},
      {"cafe", {QStringLiteral("Café Torrado")}},
      {"7891000055501", {QStringLiteral("Sal Grosso")}},
      {"802", {QStringLiteral("Café Torrado")}},
      {"chocolate", {}},
  };
  for (const auto& caso : casos) {
    // The search does not return its hits. It fills the provider's list, which is read from
    // produtos() afterwards.
    provider_->carregarProdutos(QString::fromUtf8(caso.busca));
    QStringList nomes;
    for (const ProdutoModel& p : provider_->produtos()) nomes << p.descricao;
    // Whole lists are compared, so a hit too many fails just as a missing one does. The total must
    // match as well, and for "chocolate" both are empty.
    EXPECT_EQ(nomes, caso.achados) << caso.busca;
    EXPECT_EQ(provider_->totalProdutos(), caso.achados.size()) << caso.busca;
  }
}

}  // namespace
