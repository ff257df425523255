/*
 * Checks what the program prints and exports: who and what the heading and footer name, the A4
 * PDF, and the CSV spreadsheet. A PrintDocumentContext, built by hand or resolved from the
 * database, is passed with columns and rows to the layout service, and the export service saves
 * the result where the file dialog says. Finished files are read back by other programs (pdfinfo,
 * pdftotext and Python), which must be installed where the tests run. In most export tests a
 * double stands in for the dialog and the opener and records what it was asked.
 */
#include "services/printing/export_service.h"
#include "services/printing/print_document_context.h"
#include "services/printing/print_layout_service.h"

#include "core/database/database_helper.h"
#include "models/empresa_model.h"
#include "models/filial_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "support/banco_modelo.h"
#include "support/seletor_arquivos_teste.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

// Runs a program and returns what it wrote to standard output, waiting up to 30 seconds. A program
// that can't be started gives an empty string, so the callers below then find no pages, text or
// rows and their tests fail on those checks.
QString rodar(const QString& programa, const QStringList& args, const QByteArray& entrada = {}) {
  QProcess p;
  p.start(programa, args);
  if (!entrada.isEmpty()) p.write(entrada);
  // Tells the program that no more input will come; one that reads standard input to its end would
  // otherwise keep waiting.
  p.closeWriteChannel();
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The defaults, no pages and portrait, are also what infoPdf returns when pdfinfo printed nothing
// usable.
struct InfoPdf {
  int paginas = 0;
  bool paisagem = false;
};

// Reads page count and page size from pdfinfo's text. A pattern that doesn't match gives empty
// captures, which convert to 0, so failure shows as zero pages.
InfoPdf infoPdf(const QString& arquivo) {
  const QString s = rodar(QStringLiteral("pdfinfo"), {arquivo});
  InfoPdf i;
  const auto pg = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(s);
  i.paginas = pg.captured(1).toInt();
  const auto tam = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(s);
  // Wider than high is landscape: an A4 page of about 595 x 842 points is portrait, 842 x 595
  // landscape.
  i.paisagem = tam.captured(1).toDouble() > tam.captured(2).toDouble();
  return i;
}

// Text of one page: -f and -l name the same page, -layout keeps cells of a row on one line, and
// the final "-" sends the text to standard output, where rodar collects it.
QString textoPagina(const QString& arquivo, int pagina) {
  return rodar(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
                QString::number(pagina), arquivo, QStringLiteral("-")});
}

// The file is closed when f goes out of scope, so its content is complete on disk before a caller
// hands the path to another program.
QString gravar(const QTemporaryDir& dir, const QString& nome, const QByteArray& bytes) {
  const QString c = dir.filePath(nome);
  QFile f(c);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return c;
}

// The CNPJ is plain digits on purpose: tests that look for 12.345.678/0001-95 thereby check the
// formatting as well.
PrintCompanyData empresaExemplo() {
  PrintCompanyData e;
  e.razaoSocial = QStringLiteral("Mercadinho Boa Vista LTDA");
  e.nomeFantasia = QStringLiteral("Boa Vista");
  e.cnpj = QStringLiteral("12345678000195");
  e.enderecoLinha = QStringLiteral("Rua A, 10 - Centro - Campinas - SP");
  return e;
}

// ---- the print context

TEST(PrintDocumentContextTest, FileNameOperatorStoreAndFooterFollowTheirRules) {
  // Without a file name the title supplies it, in lower case and with an underscore for each blank
  // or accented letter. With no operator given, "Administrador" stands in on the footer.
  const PrintDocumentContext semFonte({}, std::nullopt, std::nullopt, QStringLiteral("Relatório de Vendas"),
                                      std::nullopt, false);
  EXPECT_EQ(semFonte.nomeArquivo, QStringLiteral("relat_rio_de_vendas"));
  EXPECT_EQ(semFonte.operadorExibicao(), QStringLiteral("Administrador"));
  EXPECT_EQ(semFonte.identificacaoEmissaoRodape(), QStringLiteral("Administrador"));
  // A given file name wins over the title and loses only its outer blanks.
  const PrintDocumentContext comFonte(QStringLiteral("  vendas_marco "), std::nullopt, std::nullopt,
                                      QStringLiteral("X"), std::nullopt, false);
  EXPECT_EQ(comFonte.nomeArquivo, QStringLiteral("vendas_marco"));

  // Each case combines the store, the number of stores, the company and the operator, and expects
  // two answers that must agree: whether the store is shown, and a footer that names it only then.
  struct Caso {
    const char* loja;
    // Whether the company has more than one store; with a single one its name would tell the
    // reader nothing.
    bool multiplas;
    bool comEmpresa;
    // Missing and blank are separate cases here, and both must end as "Administrador".
    std::optional<QString> operador;
    bool exibe;
    const char* rodape;
  } casos[] = {
      {"Loja Centro", true, true, QStringLiteral("  Ana "), true, "Loja Centro - Ana"},
      {"Loja Centro", false, true, QStringLiteral("Ana"), false, "Ana"},          // one store: never shown
      {"boa vista ", true, true, QStringLiteral("   "), false, "Administrador"},  // same name as the company
      {"Matriz", true, false, std::nullopt, true, "Matriz - Administrador"},
      {"   ", true, true, std::nullopt, false, "Administrador"},
  };
  for (const Caso& c : casos) {
    const PrintDocumentContext ctx({}, PrintBranchData{QStringLiteral("f1"), QString::fromUtf8(c.loja)},
                                   c.comEmpresa ? std::optional(empresaExemplo()) : std::nullopt, QStringLiteral("T"),
                                   std::nullopt, c.multiplas, std::nullopt, std::nullopt, c.operador);
    EXPECT_EQ(ctx.deveExibirFilial(), c.exibe) << c.loja;
    EXPECT_EQ(ctx.identificacaoEmissaoRodape(), QString::fromUtf8(c.rodape)) << c.loja;
  }
}

// The number of digits picks the mask: 14 give a CNPJ, 11 a CPF, and any other length, such as the
// 13 of the last case, is printed unchanged. A number that is already formatted must not be masked
// twice.
TEST(PrintDocumentContextTest, CompanyDocumentAndAddressLine) {
  struct {
    const char* cnpj;
    const char* mostrado;
  } casos[] = {{"12345678000195", "12.345.678/0001-95"},
               {"12.345.678/0001-95", "12.345.678/0001-95"},
               {"12345678909", "123.456.789-09"},
               {"1234567800019", "1234567800019"}};
  for (const auto& c : casos) {
    PrintCompanyData e;
    e.cnpj = QString::fromUtf8(c.cnpj);
    EXPECT_EQ(e.cnpjFormatado(), QString::fromUtf8(c.mostrado));
  }
  // Several address parts are left empty, to show that missing ones take their separators with
  // them.
  EmpresaModel m;
  m.razaoSocial = QStringLiteral("Razão");
  m.logradouro = QStringLiteral("Rua A");
  m.numero = QString();
  m.cidade = QStringLiteral("Campinas");
  m.uf = QStringLiteral("SP");
  m.cep = QStringLiteral("13000-000");
  const PrintCompanyData d = PrintCompanyData::fromEmpresa(m);
  // The empty number takes its comma along, so the street is followed directly by " - " and the
  // city.
  EXPECT_EQ(d.enderecoLinha, QStringLiteral("Rua A - Campinas - SP - CEP: 13000-000"));
  m.cep = QStringLiteral("13000000");  // as the company form stores it: the printed line formats it
  EXPECT_EQ(PrintCompanyData::fromEmpresa(m).enderecoLinha, QStringLiteral("Rua A - Campinas - SP - CEP: 13000-000"));
  // There is no trade name, so the legal name is displayed.
  EXPECT_EQ(d.nomeExibicao(), QStringLiteral("Razão"));
  // A company without any address gives no line at all, not a line of bare separators.
  EXPECT_FALSE(PrintCompanyData::fromEmpresa(EmpresaModel{}).enderecoLinha);
}

class PrintContextResolverTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the database, so the stores and the logo it adds don't reach
  // the next one.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
  }
  // Closed here because dir_ removes the folder, and the database file in it, only when the
  // fixture is destroyed afterwards.
  void TearDown() override { DatabaseHelper::instance().close(); }
  QTemporaryDir dir_;
};

TEST_F(PrintContextResolverTest, StoresDecideWhatTheHeadingShows) {
  auto db = DatabaseHelper::instance().database();
  const auto empresa = EmpresaRepository(db).getEmpresaPrincipal();
  // The stores the copied database starts with. The first checks are phrased in terms of this
  // list, so they don't fix how many there are.
  const QList<FilialModel> antes = FilialRepository(db).listarAtivas();
  const PrintDocumentContext um = PrintContextResolver::resolverContexto(
      db, QStringLiteral("x"), QStringLiteral("T"), {.filialId = antes.isEmpty() ? QString() : antes.first().id});
  EXPECT_EQ(um.possuiMultiplasFiliais, antes.size() > 1);
  EXPECT_FALSE(um.deveExibirFilial());
  // the company's logo file goes into the heading
  ASSERT_TRUE(empresa);
  {
    // A real image is saved, so that the path leads to a file that can be read.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir_.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(img.save(png));
    {
      const auto preparo = preparoDoTeste();
      // The leading blank in the stored path is deliberate: it has to be trimmed before the file
      // is opened.
      db->rawUpdate(QStringLiteral("UPDATE empresa SET logo_path = ? WHERE id = ?"),
                    {QStringLiteral(" ") + png, empresa->id});
    }
    const auto comLogo = PrintContextResolver::resolverContexto(db, QStringLiteral("x"), QStringLiteral("T"), {});
    ASSERT_TRUE(comLogo.logoBytes);
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The context holds the file's bytes as they are, neither scaled nor encoded again.
    EXPECT_EQ(*comLogo.logoBytes, f.readAll());
  }

  FilialModel outra;
  // A second active store, which makes the store name worth showing from here on.
  outra.id = QStringLiteral("filial-b");
  outra.empresaId = empresa ? empresa->id : QStringLiteral("empresa-principal");
  outra.nome = QStringLiteral("Loja Bairro");
  outra.criadoEm = QDateTime::currentDateTime();
  {
    const auto preparo = preparoDoTeste();
    FilialRepository(db).insert(outra);
  }
  // The id is passed with blanks around it and must still find the store.
  const auto dois = PrintContextResolver::resolverContexto(db, QStringLiteral("x"), QStringLiteral("T"),
                                                           {.filialId = QStringLiteral(" filial-b ")});
  EXPECT_TRUE(dois.possuiMultiplasFiliais);
  ASSERT_TRUE(dois.filial);
  EXPECT_EQ(dois.filial->nome, QStringLiteral("Loja Bairro"));
  // an unknown store falls back to the head office (or the first active store)
  const auto desconhecida = PrintContextResolver::resolverContexto(db, QStringLiteral("x"), QStringLiteral("T"),
                                                                   {.filialId = QStringLiteral("nao-existe")});
  ASSERT_TRUE(desconhecida.filial);
  // Shows that the fallback doesn't simply take the store added last.
  EXPECT_NE(desconhecida.filial->id, QStringLiteral("filial-b"));
}

// ---- the A4 layout

TEST(PrintLayoutServiceTest, FileNamesAndColumnAlignment) {
  // A fixed date makes the suffix predictable: day first, 05-03-2025, with the time left out of
  // the name.
  const QDateTime d(QDate(2025, 3, 5), QTime(14, 15));
  // A run of blanks and forbidden characters becomes a single underscore, so " / " does not turn
  // into three.
  EXPECT_EQ(PrintLayoutService::sanitizarNomeArquivo(QStringLiteral("Relatório de Vendas / Março"), d),
            QStringLiteral("Relatorio_de_Vendas_Marco_05-03-2025.pdf"));
  // An accented capital is replaced by its plain lower-case letter while the others keep their
  // case, hence "aGUA".
  EXPECT_EQ(PrintLayoutService::sanitizarNomeArquivo(QStringLiteral("ÁGUA"), d), QStringLiteral("aGUA_05-03-2025.pdf"));
  // When no usable character remains, the name falls back to "documento".
  EXPECT_EQ(PrintLayoutService::sanitizarNomeArquivo(QStringLiteral("/*?!"), d),
            QStringLiteral("documento_05-03-2025.pdf"));
  using A = PrintLayoutService::Alinhamento;
  // Alignment is guessed from the column title. Amounts go right, and codes and dates are centred,
  // but "Data" counts only as the whole title: "Data de Emissão" stays left.
  const QList<QPair<QString, A>> casos{{QStringLiteral("Vl. Unit."), A::direita},
                                       {QStringLiteral("Preço Médio"), A::direita},
                                       {QStringLiteral("% Margem"), A::direita},
                                       {QStringLiteral("Código"), A::centro},
                                       {QStringLiteral("Data"), A::centro},
                                       {QStringLiteral("Data de Emissão"), A::esquerda},
                                       {QStringLiteral("Descrição do Produto"), A::esquerda}};
  for (const auto& [titulo, alinhamento] : casos)
    EXPECT_EQ(PrintLayoutService::deduzirAlinhamento(titulo), alinhamento) << titulo.toStdString();
}

// Wide tables need the landscape page. Five and six columns are the two sides of the limit, so a
// shift of it by one in either direction fails here.
TEST(PrintLayoutServiceTest, OrientationFollowsTheColumnCount) {
  QTemporaryDir dir;
  const PrintDocumentContext ctx(QStringLiteral("x"), std::nullopt, std::nullopt, QStringLiteral("Listagem"),
                                 std::nullopt, false);
  for (int n : {5, 6}) {
    QStringList colunas;
    QStringList linha;
    for (int i = 0; i < n; ++i) {
      colunas << QStringLiteral("Coluna %1").arg(i);
      linha << QStringLiteral("v%1").arg(i);
    }
    const QByteArray pdf = PrintLayoutService::instance().construirDocumentoA4(colunas, ctx, {linha});
    const InfoPdf i = infoPdf(gravar(dir, QStringLiteral("o%1.pdf").arg(n), pdf));
    EXPECT_EQ(i.paginas, 1);
    EXPECT_EQ(i.paisagem, n >= 6) << n << " colunas";
  }
}

// Each page must stand on its own when printed: it repeats the company, title, column headings and
// footer. The totals come once, after the last row.
TEST(PrintLayoutServiceTest, LongTableRepeatsHeadingsAndCountsPages) {
  QTemporaryDir dir;
  PrintDocumentContext ctx(QStringLiteral("vendas"), PrintBranchData{QStringLiteral("f"), QStringLiteral("Loja Sul")},
                           empresaExemplo(), QStringLiteral("Relatório de Vendas"),
                           FiltrosImpressao{{QStringLiteral("Período"), QStringLiteral("03/2025")}}, true, std::nullopt,
                           QStringLiteral("Todas as lojas"), QStringLiteral("Ana"));
  const QStringList colunas{QStringLiteral("Código"), QStringLiteral("Descrição do Produto"), QStringLiteral("Qtd"),
                            QStringLiteral("Total")};
  LinhasImpressao linhas;
  // 95 rows here and one more below are enough for a third page.
  for (int i = 1; i <= 95; ++i)
    linhas << QStringList{QString::number(i), QStringLiteral("Produto número %1").arg(i), QStringLiteral("1"),
                          QStringLiteral("R$ %1,00").arg(i)};
  // An empty cell in the last row must not upset the table.
  linhas << QStringList{QStringLiteral("96"), QString(), QStringLiteral("2"), QStringLiteral("R$ 1,00")};
  const QByteArray pdf = PrintLayoutService::instance().construirDocumentoA4(
      colunas, ctx, linhas, {{QStringLiteral("Subtotal"), QStringLiteral("R$ 10,00")}});
  const QString arquivo = gravar(dir, QStringLiteral("longo.pdf"), pdf);
  // to look at the pages as a person would
  if (const QString pasta = qEnvironmentVariable("BALCORA_SCREENSHOTS_DIR"); !pasta.isEmpty()) {
    QDir().mkpath(pasta);
    // QFile::copy does not overwrite, so a copy from an earlier run stays until it is deleted.
    QFile::copy(arquivo, QDir(pasta).filePath(QStringLiteral("listagem_a4_3_paginas.pdf")));
  }
  const InfoPdf info = infoPdf(arquivo);
  // The loop below asks for pages 1 to 3, so a change of margins or row height that alters the
  // count stops the test here with a reason.
  ASSERT_EQ(info.paginas, 3) << "the fixture expects a three-page table";
  EXPECT_FALSE(info.paisagem);
  for (int p = 1; p <= 3; ++p) {
    const QString t = textoPagina(arquivo, p);
    // The number is printed twice on each page, in a short form and a long one. Both carry the
    // total, which is known only once the whole table has been laid out.
    EXPECT_TRUE(t.contains(QStringLiteral("Pág. %1 de 3").arg(p))) << p;
    EXPECT_TRUE(t.contains(QStringLiteral("Página %1 de 3").arg(p))) << p;
    // The title was given in mixed case; the heading prints it in capitals, its accent included.
    EXPECT_TRUE(t.contains(QStringLiteral("RELATÓRIO DE VENDAS"))) << p;
    EXPECT_TRUE(t.contains(QStringLiteral("Descrição do Produto"))) << "header row on page " << p;
    EXPECT_TRUE(t.contains(QStringLiteral("CNPJ: 12.345.678/0001-95"))) << p;
    EXPECT_TRUE(t.contains(QStringLiteral("Loja Sul - Ana -"))) << p;
  }
  EXPECT_TRUE(textoPagina(arquivo, 1).contains(QStringLiteral("Período: 03/2025")));
  // without a logo the company's initials stand in
  EXPECT_TRUE(textoPagina(arquivo, 1).contains(QStringLiteral("BV")));
  EXPECT_FALSE(textoPagina(arquivo, 1).contains(QStringLiteral("QX")));
  // Totals belong to the last page alone: page 2, where the table still continues, must not show
  // them. The label is printed in capitals.
  EXPECT_TRUE(textoPagina(arquivo, 3).contains(QStringLiteral("SUBTOTAL")));
  EXPECT_FALSE(textoPagina(arquivo, 2).contains(QStringLiteral("SUBTOTAL")));
}

// An empty table still gives one complete page, and with no company there is no CNPJ line.
TEST(PrintLayoutServiceTest, WithoutCompanyTheHeadingReadsTheProductName) {
  QTemporaryDir dir;
  const PrintDocumentContext ctx(QStringLiteral("x"), std::nullopt, std::nullopt, QStringLiteral("Vazio"), std::nullopt,
                                 false);
  const QString arquivo =
      gravar(dir, QStringLiteral("v.pdf"),
             PrintLayoutService::instance().construirDocumentoA4({QStringLiteral("A"), QStringLiteral("B")}, ctx, {}));
  const QString t = textoPagina(arquivo, 1);
  EXPECT_TRUE(t.contains(QStringLiteral("BALCORA")));
  EXPECT_FALSE(t.contains(QStringLiteral("QX"))) << "no placeholder of another product";
  EXPECT_FALSE(t.contains(QStringLiteral("CNPJ")));
  EXPECT_TRUE(t.contains(QStringLiteral("Página 1 de 1")));
}

// ---- the spreadsheet

QList<QStringList> lerCsvIndependente(const QString& arquivo) {
  // Python's csv module, with its own quoting rules, reads what a spreadsheet reads
  const QString saida = rodar(QStringLiteral("python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import csv,json,sys\n"
                                              "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                              "  print(json.dumps(list(csv.reader(f, delimiter=';'))))"),
                               arquivo});
  QList<QStringList> r;
  const QJsonArray linhas = QJsonDocument::fromJson(saida.toUtf8()).array();
  for (const QJsonValue& l : linhas) {
    QStringList campos;
    for (const QJsonValue& c : l.toArray()) campos << c.toString();
    r << campos;
  }
  return r;
}

TEST(ExportServiceTest, SpreadsheetIsQuotedGuardedAndReadableByAnotherReader) {
  // Takes the place of the file dialog: it answers with resposta and keeps each request for the
  // checks below.
  SeletorArquivosTeste seletor;
  QTemporaryDir dir;
  seletor.resposta = dir.filePath(QStringLiteral("saida"));  // without extension: it gets ".csv"
  const QStringList colunas{QStringLiteral("Nome"), QStringLiteral("Obs"), QStringLiteral("Saldo")};
  // The cells are chosen for trouble: quotes, a character outside Latin-1, an empty cell, text
  // that a spreadsheet would take for a formula, and negative amounts that begin with the same
  // sign as some formulas.
  const LinhasImpressao linhas{
      {QStringLiteral("Ana \"Bia\""), QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("-12,50")},
      {QStringLiteral("@SUM(A1)"), QStringLiteral("+55 11"), QStringLiteral("-R$ 2.500,75")},
      {QStringLiteral("José €"), QString(), QStringLiteral("- 3")}};
  const auto arquivo = ExportService::instance().gerarESalvarExcel(
      colunas, linhas, QStringLiteral("clientes ç"), QStringLiteral("Loja \"Sol\"; Cia"),
      {{QStringLiteral("Total \"geral\""), QStringLiteral("=1+1")}}, QStringLiteral("Listagem; \"A\""));
  ASSERT_TRUE(arquivo);
  EXPECT_EQ(*arquivo, dir.filePath(QStringLiteral("saida.csv")));
  ASSERT_EQ(seletor.pedidos().size(), 1);
  const QVariantMap pedido = seletor.pedidos().first();
  EXPECT_EQ(pedido.value(QStringLiteral("filter")).toString(), QStringLiteral("Planilha Excel / CSV (*.csv)"));
  // The dialog is offered the base name followed by date and time, so repeated exports don't
  // propose the same file.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/clientes ç_\\d{8}_\\d{6}\\.csv$"))
                  .match(pedido.value(QStringLiteral("directory")).toString())
                  .hasMatch());

  QFile f(*arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The BOM lets a spreadsheet recognise UTF-8; without it the accents may be read in another
  // encoding.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.endsWith("\n"));
  EXPECT_FALSE(bytes.contains('\r'));

  const QList<QStringList> lidas = lerCsvIndependente(*arquivo);
  // Company, title, blank, total, blank, column headings and three rows make nine.
  ASSERT_EQ(lidas.size(), 9);
  // The lines above the table are filled up to eight cells, which is also why the blank ones read
  // back as eight empty strings.
  EXPECT_EQ(lidas[0].size(), 8);
  EXPECT_EQ(lidas[0][0], QStringLiteral("Loja \"Sol\"; Cia"));
  EXPECT_TRUE(lidas[1][0].startsWith(QStringLiteral("Listagem; \"A\" - Gerado em: ")));
  EXPECT_EQ(lidas[2], QStringList(8, QString()));
  EXPECT_EQ(lidas[3][0], QStringLiteral("Total \"geral\""));
  // The apostrophe keeps a cell starting with "=" as text; without it a spreadsheet would
  // calculate 1+1. The "@" and "+" cells below are treated the same way.
  EXPECT_EQ(lidas[3][1], QStringLiteral("'=1+1"));
  EXPECT_EQ(lidas[4], QStringList(8, QString()));
  EXPECT_EQ(lidas[5], colunas);
  // "-12,50" gets no apostrophe, since a negative amount is no formula and should stay usable as
  // one.
  EXPECT_EQ(lidas[6], (QStringList{QStringLiteral("Ana \"Bia\""), QStringLiteral("'=HYPERLINK(\"http://x\")"),
                                   QStringLiteral("-12,50")}));
  EXPECT_EQ(lidas[7],
            (QStringList{QStringLiteral("'@SUM(A1)"), QStringLiteral("'+55 11"), QStringLiteral("-R$ 2.500,75")}));
  EXPECT_EQ(lidas[8], (QStringList{QStringLiteral("José €"), QString(), QStringLiteral("- 3")}));
}

TEST(ExportServiceTest, WithoutTotalsTheHeaderFollowsTheBlankLine) {
  // The time is passed in, so the whole output can be compared byte for byte. Seven semicolons
  // close each of the eight-cell lines, while the table itself is not padded.
  const QByteArray t =
      ExportService::textoPlanilha({QStringLiteral("A")}, {{QStringLiteral("1")}}, QStringLiteral("E"), {},
                                   QStringLiteral("T"), QDateTime(QDate(2025, 3, 5), QTime(8, 0, 1)));
  EXPECT_EQ(t, QByteArray(
                   "\xEF\xBB\xBF\"E\";;;;;;;\n\"T - Gerado em: 05/03/2025 08:00:01\";;;;;;;\n;;;;;;;\n\"A\"\n\"1\"\n"));
}

// A column of amounts is written as numbers a spreadsheet sums, its currency in the header; a
// total's amount too, the currency in its label. A column where one cell is no amount is left
// as listed.
TEST(ExportServiceTest, AmountsAreWrittenAsNumbersASpreadsheetSums) {
  // The first two columns are converted and the third is not, because "n/d" can't be read as an
  // amount; its other cells keep their "R$".
  const QStringList colunas{QStringLiteral("Valor"), QStringLiteral("Resultado"), QStringLiteral("Misto")};
  // The forms of a negative amount end alike: "- 367,89" gives -367,89 and "(-) 1.000,00" gives
  // -1000,00, with the thousands dot gone because only the decimal comma is kept. "R$ -0,00" loses
  // its sign.
  const QList<QStringList> linhas{
      {QStringLiteral("R$ 1.234,56"), QStringLiteral("- 367,89"), QStringLiteral("R$ 5,00")},
      {QStringLiteral("- R$ 10,00"), QStringLiteral("(-) 1.000,00"), QStringLiteral("n/d")},
      {QStringLiteral("-"), QStringLiteral("R$ -0,00"), QStringLiteral("R$ 1,00")}};
  const QByteArray t = ExportService::textoPlanilha(
      colunas, linhas, QStringLiteral("E"),
      {{QStringLiteral("Faturamento"), QStringLiteral("R$ 81,11")}, {QStringLiteral("Vendas"), QStringLiteral("3")}},
      QStringLiteral("T"), QDateTime(QDate(2025, 3, 5), QTime(8, 0)));
  const QString texto = QString::fromUtf8(t);
  // The currency moves from the amount to the label. "Vendas" holds a plain count, so neither its
  // label nor its value changes.
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Faturamento (R$)\";\"81,11\"")));
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Vendas\";\"3\"")));
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Valor (R$)\";\"Resultado (R$)\";\"Misto\"\n")));
  EXPECT_TRUE(texto.contains(QStringLiteral("\"1234,56\";\"-367,89\";\"R$ 5,00\"\n")));
  EXPECT_TRUE(texto.contains(QStringLiteral("\"-10,00\";\"-1000,00\";\"n/d\"\n")));
  // A lone dash stands for no value and doesn't stop its column from being converted. It is
  // written as text, with the apostrophe.
  EXPECT_TRUE(texto.contains(QStringLiteral("\"'-\";\"0,00\";\"R$ 1,00\"\n")));
}

TEST(ExportServiceTest, CancelledSaveWritesNothing) {
  SeletorArquivosTeste seletor;
  QTemporaryDir dir;
  // A null answer is what a cancelled dialog gives.
  seletor.resposta = QString();
  EXPECT_FALSE(ExportService::instance().gerarESalvarExcel({QStringLiteral("A")}, {{QStringLiteral("1")}},
                                                           QStringLiteral("x"), QStringLiteral("E"), {},
                                                           QStringLiteral("T")));
  const PrintDocumentContext ctx(QStringLiteral("x"), std::nullopt, std::nullopt, QStringLiteral("T"), std::nullopt,
                                 false);
  EXPECT_FALSE(ExportService::instance().gerarESalvarPDF({QStringLiteral("A")}, {{QStringLiteral("1")}},
                                                         QStringLiteral("x"), {}, QStringLiteral("T"), ctx));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // Both exports did ask for a place; the empty results come from the refusal, not from an earlier
  // failure.
  ASSERT_EQ(seletor.pedidos().size(), 2);
  EXPECT_EQ(seletor.pedidos()[1].value(QStringLiteral("filter")).toString(), QStringLiteral("Documento PDF (*.pdf)"));
  // The expected name is built from the context's own time, not from the clock, so the test holds
  // even if midnight passes while it runs.
  EXPECT_TRUE(seletor.pedidos()[1]
                  .value(QStringLiteral("directory"))
                  .toString()
                  .endsWith(PrintLayoutService::sanitizarNomeArquivo(QStringLiteral("x"), ctx.geradoEm)));
}

TEST(ExportServiceTest, SavedPdfIsWrittenWhereTheUserChose) {
  SeletorArquivosTeste seletor;
  QTemporaryDir dir;
  seletor.resposta = dir.filePath(QStringLiteral("relatorio.pdf"));
  const PrintDocumentContext ctx(QStringLiteral("x"), std::nullopt, std::nullopt, QStringLiteral("T"), std::nullopt,
                                 false);
  const auto arquivo = ExportService::instance().gerarESalvarPDF({QStringLiteral("A")}, {{QStringLiteral("1")}},
                                                                 QStringLiteral("x"), {}, QStringLiteral("T"), ctx);
  ASSERT_TRUE(arquivo);
  // The saved file must be a readable one-page PDF, not merely exist.
  EXPECT_EQ(infoPdf(*arquivo).paginas, 1);
  EXPECT_TRUE(ExportService::abrirArquivo(*arquivo));
  // The double noted the path, so the file was passed on to be opened without a viewer starting.
  EXPECT_EQ(seletor.abertos(), QStringList{*arquivo});
}

// Without an opener installed a test run starts no viewer: the desktop's opener is replaced
// by the note the test set-up names; with no note either, a refusal is told (false).
TEST(ExportServiceTest, WithoutAnOpenerATestRunOnlyNotesTheFile) {
  // Kept because the variable belongs to the whole process: the last line puts it back for the
  // tests that follow.
  const QByteArray antes = qgetenv("BALCORA_ABRIDOR_REGISTRO");
  ASSERT_FALSE(antes.isEmpty()) << "the test set-up names the note";
  QTemporaryDir dir;
  const QString nota = dir.filePath(QStringLiteral("abertos.txt"));
  qputenv("BALCORA_ABRIDOR_REGISTRO", QFile::encodeName(nota));
  // The blank in the name shows that the path is noted as it is, without quoting or splitting, one
  // per line.
  const QString pdf = dir.filePath(QStringLiteral("a b.pdf"));
  EXPECT_TRUE(ExportService::abrirArquivo(pdf));
  QFile f(nota);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), pdf + QLatin1Char('\n'));
  // The folders in this path don't exist, so the note can't be written, and the call must say so
  // and not claim that the file was opened.
  qputenv("BALCORA_ABRIDOR_REGISTRO", QFile::encodeName(dir.filePath(QStringLiteral("sem/pasta/nota.txt"))));
  EXPECT_FALSE(ExportService::abrirArquivo(pdf));
  qputenv("BALCORA_ABRIDOR_REGISTRO", antes);
}

}  // namespace
