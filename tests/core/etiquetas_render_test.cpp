// Labels as the printers get them, judged by tools this project did not write: zbarimg reads
// the barcodes back from the screen preview, the thermal raster and the PDF; pdfinfo and
// pdftoppm read the PDF pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/database/interfaces/database_executor.h"
#include "core/utils/document_normalizer.h"
#include "doubles/impressora_fake.h"
#include "models/produto_model.h"
#include "core/database/database_helper.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/etiqueta_codigo_barras_helper.h"
#include "services/labels/etiqueta_layout_engine.h"
#include "services/labels/etiqueta_render_service.h"
#include "services/labels/printer_service.h"
#include "support/banco_modelo.h"

namespace {

// Blocks for at most 60 seconds and returns standard output only. A tool that does not start
// yields an empty string, which the callers see as missing codes or zero pages.
QString rodarFerramenta(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

EtiquetaElementoModel elementoTeste(LabelElementType tipo, double x, double y, double w, double h,
                               std::optional<QString> campo = std::nullopt) {
  EtiquetaElementoModel e;
  // The id comes from the position, so an element at 62, 4 becomes "e624". Elements of one label
  // therefore need different positions to get different ids.
  e.id = QStringLiteral("e%1%2").arg(x).arg(y);
  e.elementType = tipo;
  e.xMm = x;
  e.yMm = y;
  e.widthMm = w;
  e.heightMm = h;
  e.fieldKey = std::move(campo);
  return e;
}

EtiquetaModeloModel modeloTeste(double w, double h, QList<EtiquetaElementoModel> elementos = {}) {
  EtiquetaModeloModel m;
  m.id = QStringLiteral("t");
  m.widthMm = w;
  m.heightMm = h;
  m.elements = std::move(elementos);
  return m;
}

// The whole label black, so that positions can be measured on the output.
EtiquetaModeloModel etiquetaPreta(double w, double h) {
  // a filled text box: a rectangle's outline would run past the label
  auto r = elementoTeste(LabelElementType::text, 0, 0, w, h);
  r.backgroundColor = QStringLiteral("#000000");
  return modeloTeste(w, h, {r});
}

// A GS v 0 block back into a picture with a white margin.
QImage imagemDoRasterEtiqueta(const QByteArray& b) {
  // Bytes 4 and 5 hold the row width in bytes, low byte first, and bytes 6 and 7 the number of
  // rows. For example 64 00 90 01 means 100 bytes, or 800 dots, by 400 rows.
  const int w = (uchar(b[4]) | uchar(b[5]) << 8) * 8;
  const int h = uchar(b[6]) | uchar(b[7]) << 8;
  // The extra 40 pixels make a 20 pixel border on each side, since barcode readers need white
  // around a symbol. Whoever measures on this picture must add 20 to each dot coordinate.
  QImage img(w + 40, h + 40, QImage::Format_Grayscale8);
  img.fill(255);
  // The highest bit of a byte is its leftmost dot. Dot 10 of a row sits in byte 1 under the mask
  // 0x20. A set bit prints black; the rest keeps the white fill.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (uchar(b[8 + y * (w / 8) + x / 8]) & (0x80 >> (x % 8))) img.setPixel(x + 20, y + 20, 0);
  return img;
}

// Gives each test its own database copy, preferences folder and output folder, so that neither
// calibration nor files carry over from one test to the next.
class EtiquetasRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(prefs_.isValid());
    // Redirects the user's settings into the temporary folder. It has to happen before any code
    // below creates a QSettings object, or the real preferences would be used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs_.path());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));  // the calibration lives in the settings table
    // Starts from zero offsets, because a leftover shift would move the positions that tests
    // measure. The database must already be in place, as this writes to it.
    LabelPrintCalibration::saveCalibration(0, 0);
  }
  void TearDown() override {
    // Resets the calibration while the database is still open; after close() there would be no
    // connection to write through.
    LabelPrintCalibration::saveCalibration(0, 0);
    DatabaseHelper::instance().close();
  }
  void precisa(std::initializer_list<const char*> ferramentas) {
    for (const char* f : ferramentas)
      if (QStandardPaths::findExecutable(QString::fromLatin1(f)).isEmpty()) GTEST_SKIP() << f << " ausente";
  }
  // Returns the path for the command line tools. When the environment variable names a folder, a
  // second copy goes there for viewing, because the temporary folder disappears with the test.
  QString gravar(const QString& nome, const QImage& img) {
    const QString caminho = dir_.filePath(nome);
    EXPECT_TRUE(img.save(caminho));
    if (const QByteArray pasta = qgetenv("BALCORA_LABEL_SHOTS"); !pasta.isEmpty())
      img.save(QDir(QString::fromLocal8Bit(pasta)).filePath(nome));
    return caminho;
  }
  // The file object is destroyed on return, which flushes and closes it before a tool opens the
  // path. EXPECT is used because ASSERT needs a function that returns void.
  QString gravar(const QString& nome, const QByteArray& bytes) {
    const QString caminho = dir_.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
  }
  // Sorted, because the order in which the reader finds symbols on a picture is no part of the
  // result. Expected lists must be sorted the same way. The raw option leaves out the symbol type,
  // so only the contents are compared.
  QStringList lerCodigos(const QString& png) {
    QStringList out = rodarFerramenta("zbarimg", {"-q", "--nodbus", "--raw", png}).split('\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
  }
  // The first page at `dpi`, as a picture.
  QImage pagina(const QString& pdf, int dpi, int numero = 1) {
    // The single-file option makes the tool write exactly base plus ".png", without a page number
    // added to the name. Calls for the same page number reuse that file, but the returned image
    // has already been read into memory.
    const QString base = dir_.filePath(QStringLiteral("pagina-%1").arg(numero));
    rodarFerramenta("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(numero), "-l", QString::number(numero),
                       "-png", "-singlefile", pdf, base});
    return QImage(base + ".png");
  }
  // Sizes are in PDF points, 72 to the inch, so tests convert millimetres with 72 / 25.4.
  struct InfoPdf {
    int paginas = 0;
    double largura = 0, altura = 0;
  };
  // Reads the tool's plain text report. A line that does not match captures nothing and converts
  // to 0, so an unreadable PDF shows as zero pages.
  InfoPdf info(const QString& pdf) {
    const QString t = rodarFerramenta("pdfinfo", {pdf});
    InfoPdf i;
    i.paginas = QRegularExpression(R"(Pages:\s+(\d+))").match(t).captured(1).toInt();
    const auto m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(t);
    i.largura = m.captured(1).toDouble();
    i.altura = m.captured(2).toDouble();
    return i;
  }

  QTemporaryDir dir_;
  QTemporaryDir prefs_;
  EtiquetaRenderService render_;
};

TEST_F(EtiquetasRenderTest, RasterBlocksHaveTheirHeaderRowsAndWhiteFiller) {
  struct Caso {
    double w, h;
    QByteArray cabecalho;
    bool preto;
  };
  // The sizes follow from 203 dots per inch. 58 mm is 463.5 dots, rounded to 464, or 58 bytes
  // (3a). 100 mm is 799 dots, which need 100 bytes (64). 330 mm is 2637 rows, or 0a4d, written low
  // byte first as 4d 0a; that case shows that heights beyond one byte work.
  const Caso casos[] = {
      {58, 30, QByteArray("\x1d\x76\x30\x00\x3a\x00\xf0\x00", 8), false},
      {100, 50, QByteArray("\x1d\x76\x30\x00\x64\x00\x90\x01", 8), true},
      {10, 330, QByteArray("\x1d\x76\x30\x00\x0a\x00\x4d\x0a", 8), false},
  };
  for (const Caso& c : casos) {
    const QByteArray b = render_.gerarBytesEscPosRasterFiel(c.preto ? etiquetaPreta(c.w, c.h) : modeloTeste(c.w, c.h), {});
    ASSERT_GE(b.size(), 8);
    EXPECT_EQ(b.left(8).toHex(' '), c.cabecalho.toHex(' ')) << c.w;
    // The low byte is enough here, since the widest case has 100 bytes a row.
    const int bpr = uchar(b[4]);
    const int linhas = uchar(b[6]) | uchar(b[7]) << 8;
    // Exactly one header and the full rows: a missing row or a trailing command would change the
    // size.
    EXPECT_EQ(b.size(), 8 + bpr * linhas) << c.w;
    const QByteArray dados = b.mid(8);
    if (!c.preto) {
      EXPECT_EQ(dados.count('\0'), dados.size()) << "a blank label printed dots";
      continue;
    }
    // 799 dots of black, the 800th a white filler
    for (int y : {0, linhas / 2, linhas - 1}) {
      EXPECT_EQ(uchar(dados[y * bpr]), 0xFF);
      // 799 dots fill 99 bytes and seven bits of the last one, so its lowest bit stays 0 and the
      // byte reads FE.
      EXPECT_EQ(uchar(dados[y * bpr + bpr - 1]), 0xFE) << "row " << y;
    }
  }
}

TEST_F(EtiquetasRenderTest, ARollRowPlacesEveryColumnAcrossTheRoll) {
  // three 30 x 20 mm labels, 2 mm apart, 1 mm page margins at the sides: 767 dots, 96 bytes a row
  EtiquetaModeloModel m = etiquetaPreta(30, 20);
  m.columns = 3;
  // The roll is 1 + 30 + 2 + 30 + 2 + 30 + 1 = 96 mm wide, which gives the 767 dots and the 60 in
  // the header. 20 mm of height gives 160 rows, a0.
  m.horizontalGapMm = 2;
  m.pageMarginLeftMm = m.pageMarginRightMm = 1;
  const QVariantMap d{{"product.name", "x"}};
  // The empty entry holds the second place. If it were dropped, the third label would move into
  // the middle and the probes below would fail.
  const QByteArray b = render_.gerarBytesEscPosCarreiraMultiColunas(m, {d, std::nullopt, d});
  ASSERT_GE(b.size(), 8);
  EXPECT_EQ(b.left(8).toHex(' '), QByteArray("1d 76 30 00 60 00 a0 00"));
  const QImage img = imagemDoRasterEtiqueta(b);
  // The middle of the 160 rows, plus the 20 pixel border of the picture.
  const int y = 20 + 80;
  const auto preto = [&](int x) { return qGray(img.pixel(x + 20, y)) < 128; };
  // labels at 8, 264 and 519 dots; the missing middle one stays white
  EXPECT_FALSE(preto(6));
  EXPECT_TRUE(preto(10));
  // The first label is 240 dots wide and ends near dot 248, so 245 is just inside it. The third
  // ends near 759, which leaves 765 in the right page margin.
  EXPECT_TRUE(preto(245));
  EXPECT_FALSE(preto(390));
  EXPECT_TRUE(preto(525));
  EXPECT_FALSE(preto(765));
  // one column is the single label
  EtiquetaModeloModel um = etiquetaPreta(30, 20);
  EXPECT_EQ(render_.gerarBytesEscPosCarreiraMultiColunas(um, {d}), render_.gerarBytesEscPosRasterFiel(um, d));
  // the row preview shows the empty column as such
  EtiquetaModeloModel previa = modeloTeste(30, 20, {elementoTeste(LabelElementType::field, 2, 2, 26, 8, "product.name")});
  previa.columns = 3;
  // Two products for three columns, so the third column has no data.
  const QImage linha = EtiquetaRenderService::buildCarreiraPreview(
      {QVariantMap{{"product.name", "Feijão"}}, QVariantMap{{"product.name", "Café"}}}, true, previa, 2.0);
  gravar("carreira-previa.png", linha);
  // Three 30 mm labels at scale 2 and 96 pixels per inch take about 680 pixels. Two labels alone
  // would take about 454, so the bound holds only if the empty column has its space.
  EXPECT_GT(linha.width(), 3 * 30 * 2 * 96 / 25.4);
}

TEST_F(EtiquetasRenderTest, GreysAndTransparencyFollowTheThreshold) {
  struct Caso {
    uchar r, g, b, a;
    bool preto;
  };
  // Grey 179 prints and 180 does not. Alpha is a cut-off and not a blend: black at alpha 51
  // prints, though mixed with white it would be a light 204. Yellow shows that channels are
  // weighted, since a plain average of 170 would print.
  for (const Caso& c : {Caso{179, 179, 179, 255, true}, Caso{180, 180, 180, 255, false}, Caso{0, 0, 0, 50, false},
                        Caso{0, 0, 0, 51, true}, Caso{255, 0, 0, 255, true}, Caso{255, 255, 0, 255, false}}) {
    // Copies r, g, b and a straight out of the struct, so these four must stay its first members,
    // in this order.
    const QByteArray px{reinterpret_cast<const char*>(&c), 4};
    const QByteArray b = EtiquetaRenderService::_converterRgbaParaEscPos(px, 8, 1, 1);
    ASSERT_EQ(b.size(), 9);
    // The buffer holds one pixel for a row of eight dots. The other seven count as white, so a
    // black pixel gives exactly 80.
    EXPECT_EQ(uchar(b[8]), c.preto ? 0x80 : 0x00) << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
  }
  // a short RGBA buffer leaves the missing pixels white instead of reading past it
  EXPECT_EQ(EtiquetaRenderService::_converterRgbaParaEscPos(QByteArray("\0\0\0\xff", 4) + QByteArray(1, 'x'), 8, 1, 1)
                .toHex(),
            QByteArray("1d76300001000100").append("80"));
}

TEST_F(EtiquetasRenderTest, BarcodeValidationCompletesOrFallsBack) {
  struct Caso {
    LabelBarcodeFormat formato;
    const char* codigo;
    bool valido;
    const char* normalizado;
    const char* erro;
    // Valid EAN-13 and UPC-A codes name their own format here, but a valid Code 39 also reports
    // Code 128. The field alone therefore does not tell whether validation failed; isValid does.
    LabelBarcodeFormat fallback;
  };
  // The check digit of 789123456789 comes from weights 1 and 3 in turn: the sum is 135 and the
  // next multiple of ten is 140, so the digit is 5. A complete code with a wrong digit is reported
  // and left as typed, not corrected. UPC-A drops the hyphens before its digit 2 is added, and
  // Code 39 is put in upper case.
  const Caso casos[] = {
      {LabelBarcodeFormat::ean13, "789123456789", true, "7891234567895", nullptr, LabelBarcodeFormat::ean13},
      {LabelBarcodeFormat::ean13, "7891234567895", true, "7891234567895", nullptr, LabelBarcodeFormat::ean13},
      {LabelBarcodeFormat::ean13, "7891234567891", false, "7891234567891",
       "Dígito verificador inválido para EAN-13 (esperado: 5, informado: 1).", LabelBarcodeFormat::code128},
      {LabelBarcodeFormat::ean13, "123", false, "123",
       "EAN-13 requer 12 ou 13 dígitos numéricos (código possui 3 dígitos).", LabelBarcodeFormat::code128},
      {LabelBarcodeFormat::ean8, " AB-12 ", false, "AB-12", "O código \"AB-12\" contém letras. EAN-8 aceita apenas números.",
       LabelBarcodeFormat::code128},
      {LabelBarcodeFormat::code39, "ab 12", true, "AB 12", nullptr, LabelBarcodeFormat::code128},
      {LabelBarcodeFormat::code39, "ab_12", false, "AB_12", "Código contém caracteres incompatíveis com Code 39.",
       LabelBarcodeFormat::code128},
      {LabelBarcodeFormat::upcA, "036-00029-145", true, "036000291452", nullptr, LabelBarcodeFormat::upcA},
      {LabelBarcodeFormat::qrcode, "  ", false, "000000", "O código de barras está vazio.", LabelBarcodeFormat::code128},
  };
  for (const Caso& c : casos) {
    const auto r = EtiquetaCodigoBarrasHelper::validate(c.formato, QString::fromUtf8(c.codigo));
    EXPECT_EQ(r.isValid, c.valido) << c.codigo;
    EXPECT_EQ(r.normalizedCode, QString::fromUtf8(c.normalizado)) << c.codigo;
    // A missing message is compared as empty text, so the valid cases also prove that no error was
    // set.
    EXPECT_EQ(r.errorMessage.value_or(QString()), QString::fromUtf8(c.erro ? c.erro : "")) << c.codigo;
    EXPECT_EQ(r.fallbackFormat, c.fallback) << c.codigo;
  }
  // Completing a code is reported as information, apart from errorMessage, so a caller can mention
  // the added digit without treating the code as wrong.
  EXPECT_EQ(EtiquetaCodigoBarrasHelper::validate(LabelBarcodeFormat::ean13, "789123456789").infoMessage,
            QStringLiteral("Dígito verificador \"5\" calculado automaticamente pelo padrão GS1."));
  // A letter among the digits gives no check digit at all, not one computed from the remaining
  // digits.
  EXPECT_FALSE(EtiquetaCodigoBarrasHelper::calcularDigitoVerificadorGS1("12a").has_value());
}

// One label with every symbol: an EAN-13 typed without its check digit, a Code 128 carrying a
// CNPJ with letters, and a QR code.
class EtiquetasCodigosTest : public EtiquetasRenderTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since it opens the database copy and clears the calibration.
    EtiquetasRenderTest::SetUp();
    // The check digits are computed from the twelve characters, so the number agrees with the
    // program's own rule.
    cnpj_ = "12ABC34501DE" + DocumentNormalizer::cnpjCheckDigits("12ABC34501DE");
    auto ean = elementoTeste(LabelElementType::barcode, 4, 4, 50, 18, "product.barcode");
    ean.barcodeShowText = true;
    auto qr = elementoTeste(LabelElementType::qrcode, 62, 4, 30, 30, "product.qrcode");
    auto nome = elementoTeste(LabelElementType::field, 4, 26, 54, 8, "product.name");
    nome.fontSize = 12;
    nome.fontWeight = "BOLD";
    auto preco = elementoTeste(LabelElementType::field, 4, 36, 54, 20, "product.sale_price");
    auto doc = elementoTeste(LabelElementType::field, 62, 40, 36, 6, "company.cnpj");
    doc.fontSize = 8;
    modelo_ = modeloTeste(100, 60, {ean, qr, nome, preco, doc});
    auto c128 = elementoTeste(LabelElementType::barcode, 4, 4, 90, 20, "product.barcode");
    c128.barcodeFormat = LabelBarcodeFormat::code128;
    modeloCnpj_ = modeloTeste(100, 30, {c128});

    ProdutoModel p("001042", "Arroz Tipo 1 5kg", 1500, 2490, "p1");
    p.codigoBarras = "789123456789";
    p.unidade = "PC";
    // The CNPJ is passed in lower case and already masked, so the tests can see that it comes back
    // in upper case with a proper mask.
    dados_ = EtiquetaCampoRegistro::resolveProductData(p, QStringLiteral("Mercado Central"),
                                                       "12.abc.345/01de-" + cnpj_.right(2));
    dadosCnpj_ = {{"product.barcode", cnpj_}, {"product.internal_code", "X"}};
  }
  QStringList esperados() const {
    // The barcode prints with its check digit completed, while the QR code holds the twelve digits
    // as typed. Sorting puts the shorter code first, to match the order of lerCodigos().
    QStringList l{QStringLiteral("7891234567895"), QStringLiteral("789123456789")};
    l.sort();
    return l;
  }

  QString cnpj_;
  EtiquetaModeloModel modelo_, modeloCnpj_;
  QVariantMap dados_, dadosCnpj_;
};

TEST_F(EtiquetasCodigosTest, TheCnpjWithLettersPrintsMaskedAndEncodesItsLetters) {
  EXPECT_EQ(dados_.value("company.cnpj").toString(),
            QStringLiteral("12.ABC.345/01DE-") + cnpj_.right(2));
  precisa({"zbarimg"});
  const QByteArray raster = render_.gerarBytesEscPosRasterFiel(modeloCnpj_, dadosCnpj_);
  ASSERT_FALSE(raster.isEmpty());
  // Reading the number back from the thermal dots proves that its letters were encoded as letters,
  // without the mask.
  EXPECT_EQ(lerCodigos(gravar("cnpj-raster.png", imagemDoRasterEtiqueta(raster))), QStringList{cnpj_});
}

TEST_F(EtiquetasCodigosTest, EveryOutputDecodesToTheExpectedCodes) {
  precisa({"zbarimg", "pdftoppm"});
  // the QR code of a product without QR text carries its barcode as given
  const QStringList esperado = esperados();
  const QImage transparente = EtiquetaRenderService::buildPreview(dados_, true, modelo_, 3.0);
  // The preview has a transparent background, so it is painted over white first; the reader needs
  // dark bars on a light ground.
  QImage previa(transparente.size(), QImage::Format_RGB32);
  previa.fill(Qt::white);
  {
    // The inner block ends the painter before the picture is saved, so no painting is still active
    // on it.
    QPainter p(&previa);
    p.drawImage(0, 0, transparente);
  }
  EXPECT_EQ(lerCodigos(gravar("previa.png", previa)), esperado) << "preview";
  const QByteArray raster = render_.gerarBytesEscPosRasterFiel(modelo_, dados_);
  ASSERT_FALSE(raster.isEmpty());
  EXPECT_EQ(lerCodigos(gravar("raster.png", imagemDoRasterEtiqueta(raster))), esperado) << "raster";
  // The PDF is drawn at 200 dots per inch and then given a white border, because its page ends
  // where the label ends.
  const QString pdf = gravar("rolo.pdf", render_.gerarRoloTermicoPdf(modelo_, {LabelPrintItem{dados_, 1}}));
  QImage pg = pagina(pdf, 200);
  ASSERT_FALSE(pg.isNull());
  QImage comMargem(pg.width() + 40, pg.height() + 40, QImage::Format_RGB32);
  comMargem.fill(Qt::white);
  {
    QPainter p(&comMargem);
    p.drawImage(20, 20, pg);
  }
  EXPECT_EQ(lerCodigos(gravar("pdf.png", comMargem)), esperado) << "pdf";
}

TEST_F(EtiquetasRenderTest, RollAndSheetPdfsHaveTheirPages) {
  precisa({"pdfinfo"});
  ProdutoModel a("A1", "Feijão", 500, 890, "a");
  ProdutoModel b("B1", "Café", 900, 1590, "b");
  const QVariantMap da = EtiquetaCampoRegistro::resolveProductData(a);
  const QVariantMap db = EtiquetaCampoRegistro::resolveProductData(b);
  const EtiquetaModeloModel rolo = etiquetaPreta(50, 30);
  // A roll has one page for each row of labels: three copies plus one in a single column give 4
  // pages, each the size of the label.
  const InfoPdf r = info(gravar("rolo.pdf", render_.gerarRoloTermicoPdf(rolo, {{da, 3}, {db, 1}})));
  EXPECT_EQ(r.paginas, 4);
  EXPECT_NEAR(r.largura, 50 * 72 / 25.4, 1.0);
  EXPECT_NEAR(r.altura, 30 * 72 / 25.4, 1.0);

  EtiquetaModeloModel tres = rolo;
  tres.columns = 3;
  tres.horizontalGapMm = 2;
  // Five copies in three columns make rows of three and two, hence 2 pages.
  EXPECT_EQ(info(gravar("tres.pdf", render_.gerarRoloTermicoPdf(tres, {{da, 5}}))).paginas, 2);

  EtiquetaModeloModel folha = rolo;
  folha.paperType = LabelPaperType::a4;
  folha.columns = 3;
  folha.rows = 8;
  // A sheet holds 3 x 8 = 24 labels, so the 30 copies spill over to a second page.
  const InfoPdf f = info(gravar("folha.pdf", render_.gerarFolhaA4Pdf(folha, {{da, 20}, {db, 10}}, true)));
  EXPECT_EQ(f.paginas, 2);
  EXPECT_NEAR(f.largura, 595.3, 1.0);
  EXPECT_NEAR(f.altura, 841.9, 1.0);
  folha.paperType = LabelPaperType::a5;
  // The paper type decides the page size even in the function named after A4: an A5 sheet is 148
  // mm wide, or 419.5 points.
  const InfoPdf a5 = info(gravar("a5.pdf", render_.gerarFolhaA4Pdf(folha, {{da, 1}})));
  EXPECT_NEAR(a5.largura, 419.5, 1.0);
}

TEST_F(EtiquetasRenderTest, CalibrationShiftsTheRollPicture) {
  precisa({"pdftoppm"});
  // 10 pixels per millimetre: the first black column tells where the picture starts
  const auto inicio = [&](const QByteArray& pdf) {
    const QImage pg = pagina(gravar("cal.pdf", pdf), 254);
    const int y = pg.height() / 2;
    for (int x = 0; x < pg.width(); ++x)
      if (qGray(pg.pixel(x, y)) < 128) return x;
    return -1;
  };
  const EtiquetaModeloModel m = etiquetaPreta(50, 30);
  EXPECT_LE(inicio(render_.gerarRoloTermicoPdf(m, {{{}, 1}})), 1);
  LabelPrintCalibration::saveCalibration(2, 0);
  EXPECT_EQ(LabelPrintCalibration::getOffsetX(), 2);
  // 2 mm at 10 pixels per millimetre is 20 pixels; the tolerance of 2 allows for rounding when the
  // page is drawn.
  EXPECT_NEAR(inicio(render_.gerarRoloTermicoPdf(m, {{{}, 1}})), 20, 2);
  // a sheet's left margin takes the offset too, never below the page edge
  LabelPrintCalibration::saveCalibration(-1, 0);
  EtiquetaModeloModel folha = m;
  folha.paperType = LabelPaperType::a4;
  // With the offset of -1 mm this margin would become -0.5 mm. It is held at 0, so the black still
  // starts at the left edge.
  folha.pageMarginLeftMm = 0.5;
  EXPECT_LE(inicio(render_.gerarFolhaA4Pdf(folha, {{{}, 1}})), 1);
}

TEST_F(EtiquetasRenderTest, ProductsWithoutInternalCodePrintTheirOwnPictures) {
  precisa({"pdftoppm"});
  const auto figura = [&](const QString& nome, QColor cor) {
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(cor);
    const QString caminho = dir_.filePath(nome);
    img.save(caminho);
    return caminho;
  };
  auto foto = elementoTeste(LabelElementType::image, 0, 0, 40, 30, "product.image");
  // With "cover" the 60 x 40 picture fills the whole 40 x 30 mm box and is cropped, leaving no
  // white bars at the points probed below.
  foto.imageFit = "cover";
  EtiquetaModeloModel m = modeloTeste(40, 30, {foto});
  m.paperType = LabelPaperType::a4;
  m.columns = 2;
  // Both products have an empty internal code and the same name and differ only in the picture.
  // Anything that remembered pictures by code or name would print the red one twice.
  const QVariantMap vermelho{{"product.internal_code", ""}, {"product.name", "Produto"},
                             {"product.image", figura("v.png", Qt::red)}};
  const QVariantMap azul{{"product.internal_code", ""}, {"product.name", "Produto"},
                         {"product.image", figura("a.png", Qt::blue)}};
  const QImage pg = pagina(gravar("fotos.pdf", render_.gerarFolhaA4Pdf(m, {{vermelho, 1}, {azul, 1}})), 254);
  ASSERT_FALSE(pg.isNull());
  // At 10 pixels per millimetre this is the centre of the first label, and 600 pixels across lies
  // inside the second column. The limits below are loose, so slight colour changes from the PDF do
  // not matter.
  const QColor primeira = pg.pixelColor(200, 150);
  const QColor segunda = pg.pixelColor(600, 150);
  EXPECT_GT(primeira.red(), 200);
  EXPECT_LT(primeira.blue(), 60);
  EXPECT_GT(segunda.blue(), 200) << "the second product printed the first one's picture";
  EXPECT_LT(segunda.red(), 60);
}

TEST_F(EtiquetasRenderTest, ThermalDispatchWithTheInstalledRendererSendsRealRaster) {
  BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  const auto db = DatabaseHelper::instance().database();
  auto fake = ImpressoraFake::instalar();
  fake->impressoras << QStringLiteral("POS-80");
  // Installs the renderer for the whole process, because the dispatch is not handed one directly.
  EtiquetaRenderService::definir(std::make_shared<EtiquetaRenderService>());
  EtiquetaModeloModel m = etiquetaPreta(40, 30);
  m.printerType = LabelPrinterType::thermalRoll;
  EtiquetaItemImpressaoModel item;
  item.produtoId = QStringLiteral("p1");
  item.quantidade = 2;
  const auto r = PrinterService(db).despacharImpressao(QStringLiteral("POS-80"), {item}, {}, m);
  // Removed before the first ASSERT, which returns from the test at once on failure and would
  // otherwise leave the renderer installed for later tests.
  EtiquetaRenderService::definir(nullptr);
  ASSERT_TRUE(r.sucesso) << r.mensagemErro.value_or(QString()).toStdString();
  ASSERT_EQ(fake->jobs().size(), 1);
  const QByteArray bytes = fake->jobs()[0].dados;
  // The black label has no data fields, so rendering it with empty data gives the same bytes as
  // the product's label.
  const QByteArray bloco = render_.gerarBytesEscPosRasterFiel(m, {});
  ASSERT_GT(bloco.size(), 8);
  EXPECT_TRUE(bytes.startsWith(bloco));
  // Two copies travel in one job as two raster blocks. Counting the header is reliable because the
  // 320 dots of a row fill 40 bytes exactly, so all the picture data is FF.
  EXPECT_EQ(bytes.count(QByteArray("\x1d\x76\x30\x00", 4)), 2);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM label_print_jobs WHERE id = ? AND status = 'SENT'", {r.job.id}),
            1);
}

TEST_F(EtiquetasRenderTest, ValidationNamesElementsOutsideTheLabelAndSmallCodes) {
  EtiquetaModeloModel m = modeloTeste(50, 30);
  // On the 50 x 30 mm label this leaves a safe area from 2 to 48 mm across and from 2 to 28 mm
  // down.
  m.marginLeftMm = m.marginRightMm = m.marginTopMm = m.marginBottomMm = 2;
  struct Caso {
    EtiquetaElementoModel e;
    QStringList avisos;
  };
  auto texto = [](double x) {
    auto e = elementoTeste(LabelElementType::text, x, 5, 10, 5);
    e.staticText = "Oferta";
    return e;
  };
  auto codigo = elementoTeste(LabelElementType::barcode, 1, 5, 17.9, 6.9, "product.barcode");
  auto qr = elementoTeste(LabelElementType::qrcode, 10, 5, 10, 9.99, "product.qrcode");
  auto linha = elementoTeste(LabelElementType::line, 45, 5, 10, 1);
  const QString fora = "Elemento \"%1\" ultrapassa o limite físico da etiqueta.";
  const QString seguro = "Elemento \"%1\" está fora da área interna segura e pode ser cortado na impressão.";
  // Being 0.05 mm outside the safe area is tolerated, 0.15 mm is not. Leaving the label itself
  // gives only the stronger warning. The QR code is wide enough at 10 mm, but its 9.99 mm height
  // triggers the size warning. The line runs from 45 to 55 mm, past the 50 mm edge. An element is
  // named by its static text, its field key or, for a line, a fixed name.
  const Caso casos[] = {
      {texto(1.95), {}},
      {texto(1.85), {seguro.arg("Oferta")}},
      {texto(-0.5), {fora.arg("Oferta")}},
      {codigo,
       {seguro.arg("product.barcode"),
        "Código de barras com largura inferior a 18 mm pode não ser lido por scanners.",
        "Código de barras com altura inferior a 7 mm pode apresentar dificuldade de leitura.",
        "Código de barras precisa de área livre (quiet zone) nas laterais para garantir leitura óptica."}},
      {qr, {"QR Code muito pequeno (< 10 mm) pode não ser reconhecido por câmeras comuns."}},
      {linha, {fora.arg("Linha Divisória")}},
  };
  for (const Caso& c : casos) {
    m.elements = {c.e};
    // Compares whole lists, so an extra warning or a different order fails too.
    EXPECT_EQ(EtiquetaRenderService::validarModelo(m), c.avisos) << c.e.xMm;
  }
  auto largo = elementoTeste(LabelElementType::text, -3, 1, 60, 5);
  m.elements = {largo};
  const auto ajustado = EtiquetaRenderService::ajustarElementosParaAreaSegura(m);
  // The width shrinks to the safe 50 - 2 - 2 = 46 mm, after which only x = 2 fits; y moves from 1
  // to 2.
  EXPECT_EQ(ajustado.elements[0].widthMm, 46);
  EXPECT_EQ(ajustado.elements[0].xMm, 2);
  EXPECT_EQ(ajustado.elements[0].yMm, 2);
  EXPECT_EQ(m.elements[0].xMm, -3) << "the given template changed";
}

TEST_F(EtiquetasRenderTest, UndecodableImagesAndUnencodableCodesNeverThrow) {
  // The file exists and has an image's name, but its bytes are plain text, so it fails at decoding
  // and not at opening.
  const QString lixo = gravar("lixo.png", QByteArray("isto não é uma imagem"));
  auto foto = elementoTeste(LabelElementType::image, 0, 0, 20, 20, "product.image");
  auto codigo = elementoTeste(LabelElementType::barcode, 20, 0, 20, 10, "product.barcode");
  codigo.barcodeFormat = LabelBarcodeFormat::code128;
  auto texto = elementoTeste(LabelElementType::text, 0, 22, 40, 6);
  texto.staticText = "OFERTA";
  texto.fontSize = 14;
  texto.fontWeight = "BOLD";
  const EtiquetaModeloModel m = modeloTeste(40, 30, {foto, codigo, texto});
  // a code no symbology takes (not Latin-1) leaves its box empty; the text still prints
  const QVariantMap dados{{"product.image", lixo}, {"product.barcode", QString::fromUtf8("日本語")},
                          {"product.internal_code", QString::fromUtf8("日本")}};
  QByteArray b;
  EXPECT_NO_THROW(b = render_.gerarBytesEscPosRasterFiel(m, dados));
  ASSERT_GT(b.size(), 8);
  // Some bytes must be blank and some not: the label is neither solid black nor empty, so the text
  // was printed despite the two unusable elements.
  EXPECT_GT(b.mid(8).count('\0'), 0);
  EXPECT_LT(b.mid(8).count('\0'), b.size() - 8) << "nothing of the label printed";
  // A label of zero width gives no bytes at all, not a header with an empty picture.
  EXPECT_TRUE(render_.gerarBytesEscPosRasterFiel(modeloTeste(0, 30), {}).isEmpty());
  EXPECT_NO_THROW(EtiquetaRenderService::buildPreview(dados, false, m));
}

}  // namespace
