/*
 * Checks the product import from raw text to stored rows. The first tests call the static parsers
 * directly, with no database: CSV, JSON, decimal text and the two templates. The later ones run on
 * a fixture where bytes or text become a list of records, marked valid or not and duplicate or
 * not, and executarImportacao then turns that list into products, categories, stock movements and
 * outbox entries. The fixture's database copy, outbox double and sync counter carry over from one
 * import to the next within a test, so the order of imports matters and the queue is cleared
 * before a later import is examined. Prices are compared in cents throughout.
 */
#include "services/produtos/importacao_produtos_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "doubles/outbox_teste.h"
#include "models/produto_model.h"
#include "repositories/estoque_repository.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

using ServicoImportacao = ImportacaoProdutosService;

// The first line that is not blank decides both questions. In the third case it holds three tabs
// and one semicolon, so the tab wins and the semicolon stays inside the description.
TEST(ImportacaoProdutosLeitura, SeparatorAndHeaderAreDetectedFromTheFirstLine) {
  struct Caso {
    const char* texto;
    // Records the whole text must yield; the fields after it describe the first of them and are
    // ignored when this is 0.
    int registros;
    const char* descricao;  // of the first record
    const char* barras;     // "" for none
    // In cents, so 4,75 is 475.
    qint64 venda;
  };
  // Text without a header is read by position: description, barcode, internal code, sale price.
  // That is why "Nome do produto;Preço", once taken as data, gives two records and puts "Preço" in
  // the barcode, with no fourth cell and so a price of 0.
  const Caso casos[] = {
      // header with the template's names, semicolons
      {"Descricao;Codigo_Barras;Preco_Venda\nArroz;789100;4,75\n", 1, "Arroz", "789100", 475},
      // commas only; a quoted cell keeps its comma and a doubled quote
      {"nome,ean,preco\n\"Sabão, \"\"azul\"\"\",7891,2.50\n", 1, "Sabão, \"azul\"", "7891", 250},
      // more tabs than semicolons: tab
      {"Leite;integral\t7891000100103\t\t5,99\n", 1, "Leite;integral", "7891000100103", 599},
      // semicolons before a comma, and a second cell of 13 digits is data
      {"Café 500g;7896005800010;x;12,90\n", 1, "Café 500g", "7896005800010", 1290},
      // a fourth cell that is a number: data even with recognised names
      {"produto2;codigo;ean;4,50\n", 1, "produto2", "codigo", 450},
      // one recognised name only: data by position
      {"Nome do produto;Preço\nFeijão;8,00\n", 2, "Nome do produto", "Preço", 0},
      // the header has no description column: the first cell stands for it
      {"sku;nome;preco\n77;Farinha;3,20\n", 1, "77", "", 320},
      // blank lines count in the numbering, a BOM and CRLF are dropped
      {"\xEF\xBB\xBF\r\n\r\nDescrição;EAN\r\nAçúcar;sem gtin\r\n", 1, "Açúcar", "", 0},
      // a line with no separator is one cell
      {"Macarrão\n", 1, "Macarrão", "", 0},
      // blank text and a header alone
      {"   \n \n", 0, "", "", 0},
      {"descricao;preco\n", 0, "", "", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto itens = ServicoImportacao::parseCsv(QString::fromUtf8(c.texto));
    // A wrong count has to end the test here, because first() below needs a list that is not
    // empty.
    ASSERT_EQ(itens.size(), c.registros);
    if (!c.registros) continue;
    EXPECT_EQ(itens.first().descricao, QString::fromUtf8(c.descricao));
    // value_or turns a missing barcode into the "" of the table; FixedColumnsWithoutHeader checks
    // for std::nullopt itself.
    EXPECT_EQ(itens.first().codigoBarras.value_or(QString()), QString::fromUtf8(c.barras));
    EXPECT_EQ(itens.first().precoVendaCentavos, c.venda);
  }
  const auto bom =
      ServicoImportacao::parseCsv(QString::fromUtf8("\xEF\xBB\xBF\r\n\r\nDescrição;EAN\r\nAçúcar;sem gtin\r\n"));
  EXPECT_EQ(bom.first().linha, 4);
}

// The headers the import dialog lists, as a spreadsheet writes them (accents, spaces, "de"), read
// as the template's; a number cell that holds no number makes its record invalid, not zero.
TEST(ImportacaoProdutosLeitura, TheDialogsHeadersWithOrWithoutAccentsAndUnreadableNumbers) {
  // One header and one row per case. The error text doubles as the validity flag: a null pointer
  // means the record must be valid and carry no message.
  struct Caso {
    const char* cabecalho;
    const char* linha;
    qint64 venda, custo;
    double estoque, minimo;
    const char* barras;
    const char* erro;  // nullptr: valid
  };
  // The first two cases must read alike although only one header has accents and spaces. In the
  // third, "R$ 24,90" loses its currency sign, "18" without decimals is 1800 cents, and the
  // columns the header lacks give 0. In the fourth the bad price does not stop the rest of the
  // row: the cost is still read as 1800.
  const Caso casos[] = {
      {"Descrição;Código de Barras;Código Interno;Preço de Venda;Preço de Custo;Estoque;Estoque Mínimo",
       "Arroz;7891000000014;77;24,90;18,00;30;10", 2490, 1800, 30, 10, "7891000000014", nullptr},
      {"Descricao;Codigo_Barras;Codigo_Interno;Preco_Venda;Preco_Custo;Estoque;Estoque_Minimo",
       "Arroz;7891000000014;77;24,90;18,00;30;10", 2490, 1800, 30, 10, "7891000000014", nullptr},
      {"DESCRIÇÃO;CÓDIGO DE BARRAS;PREÇO DE VENDA;PREÇO DE CUSTO", "Arroz;7891000000014;R$ 24,90;18", 2490, 1800, 0, 0,
       "7891000000014", nullptr},
      {"Descrição;Preço de Venda;Preço de Custo", "Arroz;abc;18,00", 0, 1800, 0, 0, "",
       "Preço de Venda ilegível: \"abc\" não é um número."},
      {"Descrição;Preço de Venda;Estoque", "Arroz;9,90;dez", 990, 0, 0, 0, "",
       "Estoque ilegível: \"dez\" não é um número."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cabecalho);
    // The row ends without a newline, so the last line of a text must count even when nothing
    // terminates it.
    const auto itens =
        ServicoImportacao::parseCsv(QString::fromUtf8(c.cabecalho) + QLatin1Char('\n') + QString::fromUtf8(c.linha));
    ASSERT_EQ(itens.size(), 1);
    const auto& it = itens.first();
    EXPECT_EQ(it.descricao, QStringLiteral("Arroz"));
    EXPECT_EQ(it.precoVendaCentavos, c.venda);
    EXPECT_EQ(it.precoCustoCentavos, c.custo);
    EXPECT_DOUBLE_EQ(it.estoque, c.estoque);
    EXPECT_DOUBLE_EQ(it.estoqueMinimo, c.minimo);
    EXPECT_EQ(it.codigoBarras.value_or(QString()), QString::fromUtf8(c.barras));
    EXPECT_EQ(it.valido, c.erro == nullptr);
    EXPECT_EQ(it.erro.value_or(QString()), c.erro ? QString::fromUtf8(c.erro) : QString());
  }
}

// With both marks present, the one that appears last is the decimal mark: "2.345,5" and "2,345.5"
// are both 2345.5. A single dot is decimal, so "1.500" is 1.5, while repeated dots group
// thousands. Repeated commas alone still leave the last one decimal, so "1,500,000" is 1500. When
// both marks repeat, as in "1.2.3,4,5", no reading fits and the result is 0, the same as for empty
// or non-numeric text.
TEST(ImportacaoProdutosLeitura, QuantitiesInBrazilianAndInternationalForms) {
  const std::pair<const char*, double> casos[] = {
      {"2.345,5", 2345.5},
      {"2,345.5", 2345.5},
      {"12,5", 12.5},
      {"1.500", 1.5},
      {"4.567.890", 4567890},
      {"1,500,00", 1500},
      {"1,500,000", 1500},
      {"2,345,5", 2345.5},
      {" 1 234,5 ", 1234.5},
      {"-3", -3},
      {"abc", 0},
      {"", 0},
      {"1.234.567,5", 1234567.5},
      {"1,234,567.5", 1234567.5},
      {"1.2.3,4,5", 0},
  };
  for (const auto& [texto, valor] : casos)
    EXPECT_DOUBLE_EQ(ServicoImportacao::parseDecimal(QString::fromUtf8(texto)), valor) << texto;
}

TEST(ImportacaoProdutosLeitura, FixedColumnsWithoutHeader) {
  // Counting cells from 0: description, barcode, internal code, sale price, cost, stock, minimum
  // stock or category, unit, category, NCM, CEST, wholesale price, and the wholesale quantity in
  // 12 or 13. The rows differ in length and in what cell 6 holds, which is where the position
  // alone does not settle the meaning.
  const auto itens = ServicoImportacao::parseCsv(
      QString::fromUtf8("Refri;7894900011517;1.001;R$ 9,50;6.20;48;12;kg;Bebidas;2202.10-00;17.001.00;8,90;;6\n"
                        "Pão;;A-10;1;0;1,5;Padaria;1;Ignorada;;;0;\n"
                        "Bala;0;1.5;0,10;;;1;0\n"
                        ";789;;1\n"));
  // The last row has no description but still takes its place in the list as an invalid record, so
  // the user can be told about it.
  ASSERT_EQ(itens.size(), 4);
  const auto& a = itens.at(0);
  // "1.001" loses its dot, while the "1.5" of the third row keeps it.
  EXPECT_EQ(a.codigoInterno, "1001");
  EXPECT_EQ(a.precoVendaCentavos, 950);
  EXPECT_EQ(a.precoCustoCentavos, 620);
  EXPECT_DOUBLE_EQ(a.estoque, 48);
  EXPECT_DOUBLE_EQ(a.estoqueMinimo, 12);
  EXPECT_EQ(a.unidade, "KG");
  EXPECT_EQ(a.categoria, "Bebidas");
  // NCM and CEST keep their digits only: "2202.10-00" becomes 22021000 and "17.001.00" becomes
  // 1700100.
  EXPECT_EQ(a.ncm, "22021000");
  EXPECT_EQ(a.cest, "1700100");
  EXPECT_EQ(a.precoAtacadoCentavos, 890);
  EXPECT_EQ(a.quantidadeAtacado, 6.0);  // column 13 when 12 is empty
  const auto& b = itens.at(1);
  EXPECT_EQ(b.codigoBarras, std::nullopt);
  EXPECT_EQ(b.codigoInterno, "A-10");
  EXPECT_EQ(b.categoria, "Padaria");  // column 6 text, so column 8 is not read
  EXPECT_DOUBLE_EQ(b.estoqueMinimo, 0);
  // Cell 7 holds "1", which names no unit, so the default UN stands.
  EXPECT_EQ(b.unidade, "UN");
  EXPECT_DOUBLE_EQ(b.estoque, 1.5);
  // A wholesale price of "0" means that there is none, which differs from a stored price of zero.
  EXPECT_EQ(b.precoAtacadoCentavos, std::nullopt);
  const auto& c = itens.at(2);
  EXPECT_EQ(c.codigoBarras, std::nullopt);  // "0" stands for no barcode
  EXPECT_EQ(c.codigoInterno, "1.5");
  EXPECT_DOUBLE_EQ(c.estoqueMinimo, 0);  // 1 is not a minimum
  EXPECT_EQ(c.unidade, "UN");
  EXPECT_TRUE(c.valido);
  EXPECT_FALSE(itens.at(3).valido);
  EXPECT_EQ(itens.at(3).erro, QString::fromUtf8("Descrição do produto é obrigatória."));
}

TEST(ImportacaoProdutosLeitura, JsonListsAndTheObjectsThatHoldThem) {
  // The list may sit under a key of an outer object. Keys match without regard to case or accents,
  // and an underscore equals a blank, so "Código_Barras" and "codigo barras" are the same field.
  auto itens = ServicoImportacao::parseJson(QStringLiteral(R"({"itens": [{"Nome": "A", "preco": 9.5, "qtd": 48}, 7,
      {"descrição": "B", "Código_Barras": "789", "codigo barras": "790", "estoque": null}]})"));
  // The bare 7 is not an object and yields no record.
  ASSERT_EQ(itens.size(), 2);
  EXPECT_EQ(itens.at(0).precoVendaCentavos, 950);
  EXPECT_DOUBLE_EQ(itens.at(0).estoque, 48);
  // The skipped 7 still counts in the numbering, so the object after it is number 3, not 2.
  EXPECT_EQ(itens.at(1).linha, 3);
  EXPECT_EQ(itens.at(1).codigoBarras, "790");  // the later of two names alike
  // "lista" is not among the keys that may hold the records, so nothing is read from it.
  EXPECT_TRUE(ServicoImportacao::parseJson(QStringLiteral(R"({"lista": [{"nome": "A"}]})")).isEmpty());
  // Broken JSON gives an empty list, the same answer as a text without records.
  EXPECT_TRUE(ServicoImportacao::parseJson(QStringLiteral("[{\"nome\": ")).isEmpty());
}

// The two templates are separate texts, so a product edited in one and not in the other shows up
// here as a difference.
TEST(ImportacaoProdutosLeitura, BothTemplatesReadBackAsTheSameThreeProducts) {
  const QByteArray csv = ServicoImportacao::gerarModeloCsvBytes();
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  const auto a = ServicoImportacao::parseCsv(QString::fromUtf8(csv));
  const auto b = ServicoImportacao::parseJson(ServicoImportacao::gerarModeloJsonString());
  // Pins the layout of the text: each object opens on its own line, indented by two blanks, with
  // the description as its first key.
  EXPECT_TRUE(ServicoImportacao::gerarModeloJsonString().contains(QStringLiteral("\n  {\n    \"descricao\"")));
  // Both sizes are asserted before the loop because at(i) needs the index to exist in both lists.
  ASSERT_EQ(a.size(), 3);
  ASSERT_EQ(b.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.at(i).descricao, b.at(i).descricao);
    EXPECT_EQ(a.at(i).codigoBarras, b.at(i).codigoBarras);
    EXPECT_EQ(a.at(i).codigoInterno, b.at(i).codigoInterno);
    EXPECT_EQ(a.at(i).precoVendaCentavos, b.at(i).precoVendaCentavos);
    EXPECT_EQ(a.at(i).precoCustoCentavos, b.at(i).precoCustoCentavos);
    EXPECT_EQ(a.at(i).estoque, b.at(i).estoque);
    EXPECT_EQ(a.at(i).estoqueMinimo, b.at(i).estoqueMinimo);
    EXPECT_EQ(a.at(i).unidade, b.at(i).unidade);
    EXPECT_EQ(a.at(i).categoria, b.at(i).categoria);
    EXPECT_EQ(a.at(i).ncm, b.at(i).ncm);
    EXPECT_EQ(a.at(i).precoAtacadoCentavos, b.at(i).precoAtacadoCentavos);
    EXPECT_EQ(a.at(i).quantidadeAtacado, b.at(i).quantidadeAtacado);
  }
  // The loop shows only that the two readings agree; these last checks tie them to known values,
  // in case both went wrong in the same way.
  EXPECT_EQ(a.first().precoAtacadoCentavos, 890);
  EXPECT_EQ(a.at(2).descricao, QString::fromUtf8("Detergente Líquido Neutro 500ml"));
  EXPECT_EQ(a.at(1).precoCustoCentavos, 1800);
}

// The program's own database, empty of products, with the test's outbox.
class ImportacaoProdutosTest : public ::testing::Test {
 protected:
  // The copy is set up before database() is called, so the handle kept in db_ is taken afterwards.
  // Each test gets its own copy in its own folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    {
      // The returned value is held in a named variable up to the end of the block, so it covers
      // the direct write and is gone before the service is built. The tests wrap their own direct
      // writes in the same way; the imports run outside such a block.
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM produtos"));
    }
    // The callback captures the fixture, so the service must not outlive it; TearDown resets it
    // explicitly.
    servico_ = std::make_unique<ServicoImportacao>(db_, fila_, [this] { ++sincronizacoes_; });
  }
  // The service goes first, since it works on the database that the next line closes.
  void TearDown() override {
    servico_.reset();
    DatabaseHelper::instance().close();
  }

  // Reads the bytes and imports the records in one step, for tests that don't need the records in
  // between. With atualizar false, a record that matches a stored product is counted in ignorados
  // and leaves the product as it was.
  ResultadoImportacaoProdutos importar(const QByteArray& bytes, const QString& nome, bool atualizar = true,
                                       QList<std::pair<int, int>>* chamadas = nullptr) {
    const auto itens = servico_->processarArquivo(bytes, nome);
    return servico_->executarImportacao(
        atualizar, itens,
        [chamadas](int p, int t) {
          if (chamadas) chamadas->append({p, t});
        },
        QStringLiteral("filial-matriz"));
  }
  // A query that yields no value gives -1, which can't be mistaken for a count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // An unknown internal code gives an empty row, so a test can check for absence with isEmpty().
  DbRow produto(const QString& codigo) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT * FROM produtos WHERE codigo_interno = ?"), {codigo});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // Gives an empty string when no active default warehouse exists, because value(0) on an empty
  // result returns a default row. The stock test asserts on this before relying on saldo().
  QString armazemPadrao() {
    return db_
        ->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 "
                                  "AND ativo = 1 LIMIT 1"))
        .value(0)
        .value(QStringLiteral("id"))
        .toString();
  }
  // Balance in the default warehouse alone; -1 means there is no balance row, as distinct from a
  // balance of 0.
  double saldo(const QString& produtoId) {
    const DbRows r = db_->rawQuery(
        QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ? AND armazem_id = ?"),
        {produtoId, armazemPadrao()});
    return r.isEmpty() ? -1 : r.first().value(QStringLiteral("quantidade")).toDouble();
  }

  // Declared first and so destroyed last: the folder is removed only after the service and the
  // database handle have been released.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  std::unique_ptr<ServicoImportacao> servico_;
  // Calls of the sync callback handed to the service in SetUp.
  int sincronizacoes_ = 0;
};

// The same file is imported three times: into an empty catalogue, again with updates allowed, and
// again with updates refused. Each stage starts from what the one before it left.
TEST_F(ImportacaoProdutosTest, TheCsvTemplateInsertsThenUpdatesThenIgnores) {
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM categorias"));  // the seeded ones would hide the creation
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("categorias", {{"id", "cat-bebidas"},
                               {"sync_id", "cat-bebidas"},
                               {"nome", "bebidas"},
                               {"criado_em", "2026-01-01T00:00:00Z"},
                               {"atualizado_em", "2026-01-01T00:00:00Z"}});
  }
  // Taken after the lower-case "bebidas" was added, so the later comparisons count only what the
  // imports create.
  const qint64 categoriasAntes = contar(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE deletado_em IS NULL"));
  const QByteArray modelo = ServicoImportacao::gerarModeloCsvBytes();

  auto r = importar(modelo, QStringLiteral("modelo_produtos_balcora.csv"));
  EXPECT_EQ(r.inseridos, 3);
  EXPECT_EQ(r.comErro, 0) << r.mensagensErro.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos")), 3);
  // "Bebidas" is the existing "bebidas"; the two others are created
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE deletado_em IS NULL")), categoriasAntes + 2);
  DbRow refri = produto(QStringLiteral("1001"));
  EXPECT_EQ(refri.value("categoria_id").toString(), "cat-bebidas");
  EXPECT_EQ(refri.value("preco_venda_centavos").toLongLong(), 950);
  EXPECT_EQ(refri.value("preco_atacado_centavos").toLongLong(), 890);
  EXPECT_EQ(refri.value("ncm").toString(), "22021000");
  // One sync request for the whole import, although three products were written.
  EXPECT_EQ(sincronizacoes_, 1);
  // each product's entry is keyed by its sync id, the new categories by theirs
  int produtosNaFila = 0;
  for (const auto& e : fila_.entradas) {
    if (e.entity == QLatin1String("produtos")) {
      ++produtosNaFila;
      EXPECT_EQ(e.entityId, e.row.value("sync_id").toString());
      EXPECT_EQ(e.row.value("estoque").toDouble(), 0.0);  // the stock goes out as ledger rows
    }
    if (e.entity == QLatin1String("categorias")) {
      EXPECT_EQ(e.entityId, e.row.value("sync_id").toString());
    }
  }
  EXPECT_EQ(produtosNaFila, 3);

  // a preview now finds all three
  const auto previa = servico_->processarArquivo(modelo, QStringLiteral("m.csv"));
  for (const auto& it : previa) {
    EXPECT_TRUE(it.duplicado);
    EXPECT_TRUE(it.produtoExistenteId.has_value());
    // Only the start is compared, since the rest of the warning is the description of the product
    // found.
    EXPECT_TRUE(it.aviso->startsWith(QString::fromUtf8("Código de Barras já cadastrado (")));
  }

  // Without this the search below could stop at an INSERT entry left by the first import.
  fila_.entradas.clear();
  r = importar(modelo, QStringLiteral("modelo_produtos_balcora.csv"));
  EXPECT_EQ(r.atualizados, 3);
  EXPECT_EQ(r.inseridos, 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM categorias WHERE deletado_em IS NULL")), categoriasAntes + 2);
  // The insert left version 1 and the update raises it to 2. The queued entry carries baseVersion
  // 1, the version the change was made on.
  EXPECT_EQ(produto(QStringLiteral("1001")).value("version").toInt(), 2);
  ASSERT_FALSE(fila_.entradas.isEmpty());
  // Entries of other entities may stand in the same queue, so the first one for a product is
  // looked up instead of assuming a position.
  const auto atualizacao = std::find_if(fila_.entradas.begin(), fila_.entradas.end(),
                                        [](const auto& e) { return e.entity == QLatin1String("produtos"); });
  ASSERT_NE(atualizacao, fila_.entradas.end());
  EXPECT_EQ(atualizacao->operation, "UPDATE");
  EXPECT_EQ(atualizacao->baseVersion, 1);
  EXPECT_EQ(atualizacao->entityId, atualizacao->row.value("sync_id").toString());

  fila_.entradas.clear();
  // Counted after the second import, so the comparison at the end sees only what the refused one
  // might add. Ignoring a record must leave the ledger, the queue and the version alone.
  const qint64 ledger = contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque"));
  r = importar(modelo, QStringLiteral("modelo_produtos_balcora.csv"), false);
  EXPECT_EQ(r.ignorados, 3);
  EXPECT_EQ(r.atualizados + r.inseridos + r.comErro, 0);
  EXPECT_TRUE(fila_.entradas.isEmpty());
  EXPECT_EQ(produto(QStringLiteral("1001")).value("version").toInt(), 2);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")), ledger);
}

// Imported stock has to exist as a warehouse balance with a ledger row, not just as a number on
// the product, or later movements would have nothing to build on.
TEST_F(ImportacaoProdutosTest, ImportedStockIsTheDefaultWarehouseBalanceAndSurvivesAManualMovement) {
  ASSERT_FALSE(armazemPadrao().isEmpty());
  // Three forms of stock: a whole number, a decimal comma and an empty cell.
  auto r = importar(QByteArray("descricao;codigo;estoque;preco\nA;501;10;2,00\nB;502;2,5;3,00\nC;503;;1,00\n"),
                    QStringLiteral("e.csv"));
  ASSERT_EQ(r.inseridos, 3);
  const QString a = produto(QStringLiteral("501")).value("id").toString();
  EXPECT_DOUBLE_EQ(saldo(a), 10);
  EXPECT_DOUBLE_EQ(produto(QStringLiteral("502")).value("estoque").toDouble(), 2.5);
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = 'ENTRADA' "
                            "AND origem_tipo = 'MANUAL' AND motivo = ?"),
             {a, QString::fromUtf8("Importação de produtos")}),
      1);
  // no stock, no ledger row
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ?"),
                   {produto(QStringLiteral("503")).value("id")}),
            0);

  EstoqueRepository estoque(db_, fila_);
  {
    const auto preparo = preparoDoTeste();
    estoque.registrarMovimentacaoManual(a, TipoMovimentacaoEstoque::ENTRADA, 1, QStringLiteral("Compra"),
                                        QStringLiteral("filial-matriz"));
  }
  // 10 imported plus 1 bought: the manual movement adds to the imported balance and does not
  // replace it.
  EXPECT_DOUBLE_EQ(produto(QStringLiteral("501")).value("estoque").toDouble(), 11);

  // an update carrying stock counts it: the balance is set, as an inventory count does
  r = importar(QByteArray("descricao;codigo;estoque;preco\nA nova;501;4;\n"), QStringLiteral("e.csv"));
  ASSERT_EQ(r.atualizados, 1);
  const DbRow depois = produto(QStringLiteral("501"));
  EXPECT_DOUBLE_EQ(saldo(a), 4);
  EXPECT_DOUBLE_EQ(depois.value("estoque").toDouble(), 4);
  EXPECT_EQ(depois.value("descricao").toString(), "A nova");
  EXPECT_EQ(depois.value("preco_venda_centavos").toLongLong(), 200);  // an empty price keeps the stored one
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = 'AJUSTE'"),
             {a}),
      1);
}

TEST_F(ImportacaoProdutosTest, RepeatedCodesProgressAndInvalidRecords) {
  // 12 records: a barcode repeated, an empty description, generated codes
  QByteArray csv = "descricao;ean;codigo;preco;custo;estoque_minimo;un;preco_atacado\n";
  csv += "Primeiro;7890000000001;;5,00;;;;\n";
  csv += "Segundo;7890000000001;;6,00;;;kg;4,00\n";
  csv += ";7890000000002;;1,00;;;;\n";
  csv += "Depois do vazio;7890000000002;;1,00;;;;\n";
  // Neither barcode nor internal code, so these eight match nothing, not even each other, and each
  // one needs a generated code.
  for (int i = 0; i < 8; ++i) csv += "Item " + QByteArray::number(i) + ";;;1,00;;;;\n";
  {
    const auto preparo = preparoDoTeste();
    // Gives the catalogue a highest numeric code of 41, from which the generated codes continue.
    db_->insert("produtos", ProdutoModel(QStringLiteral("41"), QStringLiteral("Velho"), 0, 100).toMap());
  }
  const auto previa = servico_->processarArquivo(csv, QStringLiteral("l.txt"));
  ASSERT_EQ(previa.size(), 12);
  EXPECT_FALSE(previa.at(0).duplicado);
  EXPECT_TRUE(previa.at(1).duplicado);
  // The later record is the one marked, and it points back to the line that used the barcode
  // first.
  EXPECT_EQ(previa.at(1).aviso, QString::fromUtf8("Código de Barras repetido no lote (linha 2)"));
  EXPECT_FALSE(previa.at(2).valido);
  EXPECT_FALSE(previa.at(3).duplicado);  // the invalid record took no part

  QList<std::pair<int, int>> chamadas;
  // Called directly, not through importar(), so that the records imported are the very ones
  // checked above.
  const auto r = servico_->executarImportacao(
      true, previa,
      [&](int p, int t) {
        chamadas.append({p, t});
      },
      QStringLiteral("filial-matriz"));
  // Progress is reported after every fifth record and once at the end: 5, 10 and 12 of 12. The
  // invalid record counts as processed.
  EXPECT_EQ(chamadas, (QList<std::pair<int, int>>{{5, 12}, {10, 12}, {12, 12}}));
  // 10 inserted ("Primeiro", "Depois do vazio" and the eight items), 1 updated ("Segundo", over
  // "Primeiro") and 1 refused make up the 12.
  EXPECT_EQ(r.inseridos, 10);
  EXPECT_EQ(r.atualizados, 1);
  EXPECT_EQ(r.comErro, 1);
  EXPECT_EQ(r.mensagensErro, QStringList{QString::fromUtf8("Linha 4: Descrição do produto é obrigatória.")});
  const DbRows gemeo = db_->rawQuery(QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = '7890000000001'"));
  // The repeated barcode ends as one product: the first record inserts it and the second updates
  // it in the same run, so the later values win.
  ASSERT_EQ(gemeo.size(), 1);
  EXPECT_EQ(gemeo.first().value("descricao").toString(), "Segundo");
  EXPECT_EQ(gemeo.first().value("unidade").toString(), "KG");
  EXPECT_EQ(gemeo.first().value("quantidade_atacado").toDouble(), 1.0);  // a wholesale price without quantity
  // generated codes follow the highest numeric code
  EXPECT_EQ(gemeo.first().value("codigo_interno").toString(), "42");
  // The next product without a code takes 43, so the update by "Segundo" used up no number.
  EXPECT_FALSE(produto(QStringLiteral("43")).isEmpty());
}

TEST_F(ImportacaoProdutosTest, AGtinIsOneProductInEverySpellingAndSemGtinIsNone) {
  // the catalogue holds the milk by 13 digits; the sheet spells it with 14 and repeats it with
  // blanks; two goods without a GTIN say so in two ways
  {
    const auto preparo = preparoDoTeste();
    ProdutoModel leite(QStringLiteral("L1"), QStringLiteral("Leite Integral 1L"), 300, 550);
    leite.codigoBarras = QStringLiteral("7891000100103");
    db_->insert("produtos", leite.toMap());
  }
  QByteArray csv = "descricao;ean;codigo;preco\n";
  // The stored 13 digits with a leading zero: the same GTIN written with 14, which must match the
  // milk.
  csv += "Leite Integral 1L;07891000100103;;5,90\n";
  csv += "Queijo minas kg;7891000100110;;39,90\n";
  csv += "Queijo de novo;789 1000 1001 10;;39,90\n";
  csv += "Pao frances kg;SEM GTIN;;12,00\n";
  csv += "Bolo de milho;sem gtin;;12,00\n";
  const auto previa = servico_->processarArquivo(csv, QStringLiteral("g.txt"));
  ASSERT_EQ(previa.size(), 5);
  EXPECT_TRUE(previa.at(0).duplicado);
  EXPECT_EQ(previa.at(0).aviso, QString::fromUtf8("Código de Barras já cadastrado (Leite Integral 1L)"));
  EXPECT_FALSE(previa.at(1).duplicado);
  EXPECT_TRUE(previa.at(2).duplicado);
  EXPECT_EQ(previa.at(2).aviso, QString::fromUtf8("Código de Barras repetido no lote (linha 3)"));
  // "SEM GTIN" must not act as a shared code. If it did, the cake would be marked as a repetition
  // of the bread and would overwrite it.
  EXPECT_FALSE(previa.at(3).duplicado);
  EXPECT_FALSE(previa.at(4).duplicado);
  // The progress callback is optional; an empty one is accepted.
  const auto r = servico_->executarImportacao(true, previa, {}, QStringLiteral("filial-matriz"));
  EXPECT_EQ(r.comErro, 0) << r.mensagensErro.join(QLatin1Char('\n')).toStdString();
  // one milk, updated; one cheese; the bread and the cake each a product of their own
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo_barras IN ('7891000100103', "
                                  "'07891000100103')")),
            1);
  // The update reached the milk under its own internal code, and its price is now the sheet's
  // 5,90.
  EXPECT_EQ(produto(QStringLiteral("L1")).value("preco_venda_centavos").toLongLong(), 590);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo_barras = '7891000100110'")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE descricao IN ('Pao frances kg', 'Bolo de "
                                  "milho') AND (codigo_barras IS NULL OR codigo_barras = '')")),
            2);
}

// Had the unreadable price been taken as zero, the product would enter the catalogue for free. The
// bad record is refused with its line and the good one beside it is still imported.
TEST_F(ImportacaoProdutosTest, AnUnreadablePriceStaysOutOfTheCatalogueWithItsLine) {
  const auto previa = servico_->processarTexto(QString::fromUtf8("Descrição;Preço de Venda\nArroz;abc\nFeijão;8,00\n"));
  ASSERT_EQ(previa.size(), 2);
  EXPECT_FALSE(previa.at(0).valido);
  EXPECT_TRUE(previa.at(1).valido);
  // Refusing updates does not hold back new products: "Feijão" is inserted.
  const auto r = servico_->executarImportacao(false, previa, {}, QStringLiteral("filial-matriz"));
  EXPECT_EQ(r.inseridos, 1);
  EXPECT_EQ(r.comErro, 1);
  EXPECT_EQ(r.mensagensErro,
            QStringList{QString::fromUtf8("Linha 2: Preço de Venda ilegível: \"abc\" não é um número.")});
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE descricao = 'Arroz'")), 0);
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT preco_venda_centavos FROM produtos WHERE descricao = ?"),
                               {QString::fromUtf8("Feijão")}),
            800);
}

TEST_F(ImportacaoProdutosTest, FilesInLatin1AndUtf8WithBomAndJsonByName) {
  const QString texto = QString::fromUtf8("Descrição;Categoria\nPão de Açúcar;Padaria Ñ\n");
  // The accented letters are single bytes in Latin-1 and do not form valid UTF-8, so the reader
  // has to notice this and decode the file the other way.
  const auto latin = servico_->processarArquivo(texto.toLatin1(), QStringLiteral("a.csv"));
  const auto utf = servico_->processarArquivo(QByteArray("\xEF\xBB\xBF") + texto.toUtf8(), QStringLiteral("b.txt"));
  ASSERT_EQ(latin.size(), 1);
  ASSERT_EQ(utf.size(), 1);
  EXPECT_EQ(latin.first().descricao, QString::fromUtf8("Pão de Açúcar"));
  EXPECT_EQ(utf.first().descricao, QString::fromUtf8("Pão de Açúcar"));
  EXPECT_EQ(latin.first().categoria, QString::fromUtf8("Padaria Ñ"));

  const QByteArray json = "[{\"nome\": \"J\"}]";
  // The extension decides the format, whatever its case; the next line adds that a BOM before the
  // JSON does no harm.
  EXPECT_EQ(servico_->processarArquivo(json, QStringLiteral("X.JSON")).size(), 1);
  EXPECT_EQ(servico_->processarArquivo("\xEF\xBB\xBF" + json, QStringLiteral("x.json")).size(), 1);
  // With another extension the same bytes are read as CSV: one cell, its quotes dropped.
  EXPECT_EQ(servico_->processarArquivo(json, QStringLiteral("x.txt")).first().descricao, "[{nome: J}]");
  // Plain text has no file name to go by, so its content decides: after the leading blanks it
  // starts as JSON does.
  EXPECT_EQ(servico_->processarTexto(QStringLiteral("  [{\"nome\": \"J\"}]")).first().descricao, "J");
}

}  // namespace
