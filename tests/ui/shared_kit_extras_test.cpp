// Brand logos (SVG, raster, broken and missing pictures), the document field, the origin
// banner and badge, and the icon picker.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/icons/app_brand_catalog.h"
#include "screenshot.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/form/app_document_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/icon_picker/icon_picker_dialog.h"
#include "widgets/origin/origin_reference_banner.h"

namespace {

// Makes the parent folders first, as QFile does not create them. ASSERT_TRUE needs a function that
// returns void, and it leaves this helper alone: after a failed open the calling test still goes
// on. The file is closed, and its bytes flushed, when f goes out of scope.
void escrever(const QString& caminho, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(caminho).path());
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// Goes through the ways a logo can end: a picture drawn, a file that is not a picture, the
// fallback for MANUAL and for an empty name, and a path with no file behind it. The files are
// written before the logos are built.
TEST(BrandLogoWidget, PicturesAndFallbacks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppBrandCatalog::setAssetRootForTests(dir.path());
  escrever(dir.filePath(QStringLiteral("assets/images/bancos/341.svg")),
           "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' "
           "fill='#EC7000'/></svg>");
  escrever(dir.filePath(QStringLiteral("assets/images/logo-stone.png")), "não é uma imagem");

  // The factory takes the height before the width: 24, 48 gives a widget of 48 by 24. The picture
  // is 40 by 20, the same 2:1 shape, so scaled by 1.2 it fills the box and the centre pixel (24,
  // 12) has its fill colour.
  std::unique_ptr<BrandLogo> itau(BrandLogo::bank(QStringLiteral("Banco Itaú"), 24, 48));
  EXPECT_EQ(itau->assetPath(), QStringLiteral("assets/images/bancos/341.svg"));
  EXPECT_FALSE(itau->showsFallback());
  // grab() draws the widget without showing it. Its picture is measured in device pixels, so the
  // size and pixel checks hold at a scale factor of 1.
  const QImage img = itau->grab().toImage();
  EXPECT_EQ(img.size(), QSize(48, 24));
  EXPECT_EQ(QColor(img.pixel(24, 12)), QColor(0xEC, 0x70, 0x00)) << "the SVG is drawn, fitted in its box";

  // The file for this one exists but holds plain text, so the fallback comes from failed decoding
  // and not from a missing file.
  std::unique_ptr<BrandLogo> stone(BrandLogo::payment(PaymentProviderType::STONE, 20));
  EXPECT_TRUE(stone->showsFallback()) << "an unreadable picture shows the fallback";
  std::unique_ptr<BrandLogo> manual(BrandLogo::payment(PaymentProviderType::MANUAL, 20));
  EXPECT_TRUE(manual->showsFallback());
  // Just the height is passed here; the width of 44 is the logo's own.
  EXPECT_EQ(manual->size(), QSize(44, 20));
  std::unique_ptr<BrandLogo> vazio(BrandLogo::bank(QString(), 20, 30));
  EXPECT_TRUE(vazio->showsFallback());
  // assetPath() still tells the path that the name maps to when no such file is there: 237.svg was
  // not written above, so the path is known and the fallback is drawn all the same.
  std::unique_ptr<BrandLogo> ausente(BrandLogo::bank(QStringLiteral("Bradesco"), 20, 30));
  EXPECT_EQ(ausente->assetPath(), QStringLiteral("assets/images/bancos/237.svg"));
  EXPECT_TRUE(ausente->showsFallback()) << "a missing file";
  // The asset root is static state shared with tests that run later in the process. Without this
  // reset they would look for pictures in the temporary folder, which is deleted with dir.
  AppBrandCatalog::setAssetRootForTests(QString());
}

TEST(DocumentField, TypesShareTheDocumentMask) {
  AppliedTheme theme;
  std::unique_ptr<AppTextField> cpf(
      AppDocumentField::create({.type = AppDocumentType::cpf, .label = QStringLiteral("CPF")}));
  EXPECT_EQ(cpf->input()->placeholderText(), QStringLiteral("000.000.000-00"));
  // keyClicks sends one key at a time, so the mask is worked out again as the text grows. With 14
  // digits the groups are 2, 3, 3, 4 and 2, though the field was made as a CPF, whose own mask
  // holds 11.
  QTest::keyClicks(cpf->input(), QStringLiteral("12345678000195"));
  EXPECT_EQ(cpf->text(), QStringLiteral("12.345.678/0001-95")) << "a CPF field takes a CNPJ with its mask";
  // letters are a CNPJ's: where a CPF is asked a name typed leaves its digits only
  std::unique_ptr<AppTextField> nome(
      AppDocumentField::create({.type = AppDocumentType::cpf, .label = QStringLiteral("CPF")}));
  QTest::keyClicks(nome->input(), QStringLiteral("Cliente Local S15"));
  EXPECT_EQ(nome->text(), QStringLiteral("15"));
  std::unique_ptr<AppTextField> cep(
      AppDocumentField::create({.type = AppDocumentType::cep, .hint = QStringLiteral("CEP da loja")}));
  // A hint given by the caller replaces the placeholder of the kind.
  EXPECT_EQ(cep->input()->placeholderText(), QStringLiteral("CEP da loja"));
  QTest::keyClicks(cep->input(), QStringLiteral("01310100"));
  EXPECT_EQ(cep->text(), QStringLiteral("01310-100"));
}

// Over every document kind the kit has: a name typed where a CPF is asked leaves its digits,
// letters are kept only where a CNPJ (or a document of either kind) is asked.
TEST(DocumentField, EveryKindTakesLettersOnlyWhereACnpjIsAsked) {
  AppliedTheme theme;
  for (const AppDocumentType tipo : kTiposDeDocumento) {
    // What a kind should show after the three texts typed below. The value e{} starts with null
    // pointers, and fromUtf8 turns null into an empty QString, so a kind added to the list without
    // a case here is compared with empty text.
    struct Esperado {
      const char* nome;
      const char* cnpjComLetras;
      const char* cnpjNumerico;
    } e{};
    switch (tipo) {
      case AppDocumentType::cpf:
        // 12ABC34501DE35 loses its letters and leaves the nine digits 123450135, grouped by threes
        // as an unfinished CPF. The 14 digits of the last text go over to the CNPJ mask.
        e = {"15", "123.450.135", "11.222.333/0001-81"};
        break;
      case AppDocumentType::cnpj:
      case AppDocumentType::cpfCnpj:
        // Letters come out in capitals. CLIENTELOCAL fills the first twelve places, the S that
        // follows is dropped, and 15 takes the last two, the check digits.
        e = {"CL.IEN.TEL/OCAL-15", "12.ABC.345/01DE-35", "11.222.333/0001-81"};
        break;
      case AppDocumentType::cep:
        // Eight digits at most: 123450135 gives 12345-013 and loses its ninth digit; the 14-digit
        // text keeps 11222333.
        e = {"15", "12345-013", "11222-333"};
        break;
      case AppDocumentType::phone:
        // With two digits the bracket is open and not yet closed. Nine digits are split 2, 4 and
        // 3. The last value is left empty because the phone skips that check.
        e = {"(15", "(12) 3450-135", ""};
        break;
    }
    // Each call builds a new field, so one text does not run on into the next. The text is
    // returned by value before f deletes the field.
    const auto digitado = [tipo](const char* teclas) {
      std::unique_ptr<AppTextField> f(AppDocumentField::create({.type = tipo, .label = QStringLiteral("Documento")}));
      QTest::keyClicks(f->input(), QString::fromUtf8(teclas));
      return f->text();
    };
    // Adds the kind's placeholder to failure messages, as the checks look alike for each turn of
    // the loop.
    SCOPED_TRACE(AppDocumentField::placeholder(tipo).toStdString());
    EXPECT_EQ(digitado("Cliente Local S15"), QString::fromUtf8(e.nome));
    EXPECT_EQ(digitado("12ABC34501DE35"), QString::fromUtf8(e.cnpjComLetras));
    if (tipo != AppDocumentType::phone) EXPECT_EQ(digitado("11222333000181"), QString::fromUtf8(e.cnpjNumerico));
  }
}

TEST(OriginBanner, NamesTheOriginAndOpensIt) {
  AppliedTheme theme;
  OriginReferenceBanner entrada(EntityType::PURCHASE_ENTRY, QStringLiteral("e1"), QStringLiteral("Entrada / NF-e 123"));
  EXPECT_EQ(entrada.findChild<QLabel*>(QStringLiteral("originChip"))->text(), QStringLiteral("Entrada / NF-e 123"));
  EXPECT_TRUE(entrada.findChild<QLabel*>(QStringLiteral("originTexto"))
                  ->text()
                  .contains(QStringLiteral("(Entrada / NF-e 123)")));
  EXPECT_EQ(entrada.botao()->text(), QStringLiteral("Ver Entrada de Origem"));
  entrada.show();
  QTest::mouseClick(entrada.botao(), Qt::LeftButton);  // only announced

  EXPECT_EQ(OriginReferenceBanner::labelOrigem(EntityType::SALE, QStringLiteral("42")), QStringLiteral("Venda #42"));
  EXPECT_EQ(OriginReferenceBanner::labelOrigem(EntityType::PURCHASE_ORDER, QStringLiteral("7")),
            QStringLiteral("Pedido de Compra #7"));
  // Kinds without a wording of their own get a general one: Documento before the number here, Ver
  // Origem on the button below.
  EXPECT_EQ(OriginReferenceBanner::labelOrigem(EntityType::PAYABLE, QStringLiteral("9")),
            QStringLiteral("Documento #9"));
  EXPECT_EQ(OriginReferenceBanner::textoBotao(EntityType::CUSTOMER), QStringLiteral("Ver Origem"));

  int toques = 0;
  OriginReferenceBadge propria(
      QStringLiteral("Venda #3"), [&toques] { ++toques; }, EntityType::SALE, QStringLiteral("3"));
  propria.show();
  QTest::mouseClick(&propria, Qt::LeftButton);
  EXPECT_EQ(toques, 1) << "its own action wins";
  EXPECT_EQ(propria.toolTip(), QStringLiteral("Visualizar documento de origem (Venda #3)"));
  // With no action and an empty id there is nothing to open, so the badge is not clickable. The
  // next one has an id alone, and that is enough.
  OriginReferenceBadge semAcao(QStringLiteral("Entrada / NF-e"), {}, EntityType::SALE, QString());
  EXPECT_FALSE(semAcao.clicavel());
  OriginReferenceBadge embutida(QStringLiteral("Venda #4"), {}, EntityType::SALE, QStringLiteral("4"));
  EXPECT_TRUE(embutida.clicavel());
}

TEST(IconPicker, SelectsFavouritesAndConfirms) {
  AppliedTheme theme;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // setPath affects QSettings objects made after it, so it has to come before clear() and the
  // dialog. The exact list of favourites checked at the end needs an empty start.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("prefs")));
  QSettings().clear();

  IconPickerDialog d(QStringLiteral("egg_alt"));
  d.show();
  saveScreenshot(&d, QStringLiteral("icon_picker"));
  EXPECT_EQ(d.itemAtual().id, QStringLiteral("local_drink")) << "an unknown key starts on the default entry";
  EXPECT_EQ(d.legenda(), QStringLiteral("Ícones populares"));
  d.definirCategoria(QStringLiteral("Casa"));
  EXPECT_EQ(d.legenda(), QStringLiteral("Ícones de Casa (6)"));
  d.alternarFavorito(QStringLiteral("pix"));
  d.alternarFavorito(QStringLiteral("home"));
  d.definirAba(QStringLiteral("Favoritos"));
  // The tab narrows the list to the two favourites while the legend keeps naming the category
  // chosen before; its number follows the results, from 6 to 2.
  EXPECT_EQ(d.resultados().size(), 2);
  EXPECT_EQ(d.legenda(), QStringLiteral("Ícones de Casa (2)"));
  d.definirBusca(QStringLiteral("Bebida"));
  EXPECT_EQ(d.legenda(), QStringLiteral("Resultados da busca (0)"));
  d.limparFiltros();
  d.selecionar(QStringLiteral("coffee"));
  EXPECT_EQ(d.itemAtual().label, QStringLiteral("Café"));
  // Confirming stores the entry as the result and puts its key first among the recent icons. The
  // ASSERT_TRUE after it guards the use of resultado() through the arrow.
  d.confirmar(d.itemAtual().id);
  ASSERT_TRUE(d.resultado());
  EXPECT_EQ(d.resultado()->id, QStringLiteral("coffee"));
  EXPECT_EQ(AppIconRepository::getRecents().first(), QStringLiteral("coffee"));
  // Favourites keep the order in which they were switched on.
  EXPECT_EQ(AppIconRepository::getFavorites(), (QStringList{QStringLiteral("pix"), QStringLiteral("home")}));

  // Opening on a key is not a choice: after reject() the result stays empty.
  IconPickerDialog fechado(QStringLiteral("pix"));
  fechado.reject();
  EXPECT_FALSE(fechado.resultado());
}
