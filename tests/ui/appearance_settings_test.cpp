// Appearance settings on a real SQLite file: the theme table, colour codes, sizes and
// rounding; live application, cancel by reloading the saved values, and saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "applied_theme.h"
#include "core/constants/app_colors.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_theme.h"
#include "providers/configuracao_provider.h"
#include "repositories/configuracao_repository.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

namespace {

// Each test works on its own database file and settings folder inside a temporary directory, so
// rows saved by one test cannot reach the next. Two things are still shared by the whole process,
// the primary colour in AppColors and the application style sheet, and whatever changes them here
// has to put them back.
class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Has to run before anything opens a QSettings, because setPath does not affect objects that
    // already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    db_ = SqliteDatabase::open(dir_.filePath(QStringLiteral("pdv.db")));
    {
      // Held in a named variable so that it lasts to the closing brace and covers the CREATE
      // TABLE; a discarded temporary would end before the statement runs.
      const auto estrutura = estruturaDoTeste();
      db_->execute(
          QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    }
    repo_ = std::make_shared<ConfiguracaoRepository>(db_);
  }
  // Every load pushes its theme into AppColors, so without this a later test would start with the
  // colour of the last theme loaded here.
  void TearDown() override { AppColors::updatePrimaryColor(QColor::fromRgb(AppColors::kDefaultPrimary)); }

  // Sends the values through the database as text, as a real start would read them, then loads a
  // new provider from them. It adds or replaces rows but removes none: a key left by an earlier
  // call still counts, which is why the loops below empty the table between cases.
  std::unique_ptr<ConfiguracaoProvider> with(const QVariantMap& rows) {
    {
      const auto preparo = preparoDoTeste();
      for (auto it = rows.begin(); it != rows.end(); ++it) repo_->set(it.key(), it.value().toString());
    }
    auto p = std::make_unique<ConfiguracaoProvider>(repo_);
    p->carregarConfiguracoes();
    return p;
  }

  // Reads the table directly, past the provider's memory, so a test can tell what was saved from
  // what is only applied. A missing row gives a marker text, which keeps it apart from a row
  // holding an empty value.
  QString stored(const QString& key) {
    const auto rows = db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {key});
    return rows.isEmpty() ? QStringLiteral("<ausente>") : rows.first().value(QStringLiteral("valor")).toString();
  }

  // Declared first so that it is destroyed last: the repository and the database let go of the
  // file before the folder is removed.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::shared_ptr<ConfiguracaoRepository> repo_;
};

}  // namespace

TEST_F(Appearance, ThemeNamesAndCustomColours) {
  struct Case {
    const char* tema;
    const char* hex;  // cor_personalizada_hex, nullptr: absent
    // The alpha is the top byte, 0xAARRGGBB, so an opaque colour starts with FF.
    QRgb expected;
  };
  // A name outside the table gives the default blue. The custom code counts under both spellings,
  // Personalizada and Personalizado; eight digits carry the alpha first, extra hash marks and
  // blanks are dropped, and a code of the wrong length, such as the five digits of #ABCDE, ends at
  // the default blue too.
  const Case cases[] = {
      {"Lavanda", nullptr, 0xFF2563EB},
      {"azul clássico", nullptr, 0xFF2563EB},  // no exact match: the default
      {"Azul Marinho ERP", nullptr, 0xFF0F2942},
      {"Vinho Bordô", nullptr, 0xFF831843},
      {"Âmbar", nullptr, 0xFFF59E0B},
      {"Zinco", nullptr, 0xFF78716C},
      {"Personalizada", "#80FF0000", 0x80FF0000},
      {"Personalizado", "#476e57", 0xFF476E57},
      {"Personalizada", "#ABCDE", 0xFF2563EB},
      {"Personalizada", "##  12ab34 ", 0xFF12AB34},
  };
  for (const Case& c : cases) {
    // The names carry accents, so they must be decoded as UTF-8; read as Latin-1, "Âmbar" would
    // match no theme and give the default.
    QVariantMap rows{{QStringLiteral("cor_tema"), QString::fromUtf8(c.tema)}};
    if (c.hex) rows.insert(QStringLiteral("cor_personalizada_hex"), QString::fromUtf8(c.hex));
    auto p = with(rows);
    EXPECT_EQ(p->corPrimaria().rgba(), c.expected) << c.tema << " " << (c.hex ? c.hex : "");
    EXPECT_EQ(AppColors::primary().rgba(), c.expected) << "every load pushes the primary colour";
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM configuracoes"));
    }
  }
  auto translucent = with({{QStringLiteral("cor_tema"), QStringLiteral("Personalizada")},
                           {QStringLiteral("cor_personalizada_hex"), QStringLiteral("#80FF0000")}});
  EXPECT_EQ(translucent->corPrimaria().alpha(), 0x80);
}

// Without a second argument a bad code gives 0xFF476E57. The three refused codes fail in different
// ways: too short, a letter outside the hex digits, and a sign that a lenient number parse could
// accept although the length is right.
TEST_F(Appearance, ParseHexColor) {
  EXPECT_EQ(ConfiguracaoProvider::parseHexColor(QStringLiteral("xyz")).rgba(), 0xFF476E57u);
  EXPECT_EQ(ConfiguracaoProvider::parseHexColor(QStringLiteral("12345G")).rgba(), 0xFF476E57u);
  EXPECT_EQ(ConfiguracaoProvider::parseHexColor(QStringLiteral("+12345")).rgba(), 0xFF476E57u);
  EXPECT_EQ(ConfiguracaoProvider::parseHexColor(QStringLiteral("#1A2b3C"), Qt::black).rgba(), 0xFF1A2B3Cu);
  // An alpha of zero is a valid result, not a sign of failure: the colour stays fully transparent
  // white instead of turning into the black passed as fallback.
  EXPECT_EQ(ConfiguracaoProvider::parseHexColor(QStringLiteral("#00FFFFFF"), Qt::black).rgba(), 0x00FFFFFFu);
  // Each colour has its own fallback: the unreadable card code gives white and leaves the valid
  // background code untouched.
  auto p = with({{QStringLiteral("cor_card_hex"), QStringLiteral("nada")},
                 {QStringLiteral("cor_fundo_hex"), QStringLiteral("#F1F5F9")}});
  EXPECT_EQ(p->corCard(), QColor(Qt::white));
  EXPECT_EQ(p->corFundo(), QColor(0xF1, 0xF5, 0xF9));
  EXPECT_EQ(p->corErro(), QColor(0xEF, 0x44, 0x44));
  // 0.12 * 255 is 30.6, which rounds to an alpha of 31.
  EXPECT_EQ(p->corSucessoSuave().alpha(), qRound(0.12 * 255));
}

TEST_F(Appearance, SaleTotalColour) {
  auto p = with({{QStringLiteral("cor_tema"), QStringLiteral("Verde")},
                 {QStringLiteral("usar_cor_personalizada_total_venda"), QStringLiteral("true")},
                 {QStringLiteral("cor_total_venda_hex"), QString()}});
  EXPECT_EQ(p->corTotalVenda(), QColor(0x16, 0xA3, 0x4A)) << "an empty colour keeps the primary";
  // Saving one key also updates the provider's memory, so the getter follows without a reload.
  p->salvarConfiguracao(QStringLiteral("cor_total_venda_hex"), QStringLiteral("#FDE047"));
  EXPECT_EQ(p->corTotalVenda(), QColor(0xFD, 0xE0, 0x47));
  EXPECT_EQ(p->onTotalVendaColor(), QColor(0x0F, 0x17, 0x2A)) << "dark text on a light total";
  // Only the lower-case text turns the flag on. The colour saved above is still there but no
  // longer used, so the total goes back to the green of the theme and its text to white.
  p->salvarConfiguracao(QStringLiteral("usar_cor_personalizada_total_venda"), QStringLiteral("TRUE"));
  EXPECT_EQ(p->corTotalVenda(), QColor(0x16, 0xA3, 0x4A)) << "a strict flag";
  EXPECT_EQ(p->onTotalVendaColor(), QColor(Qt::white));
}

TEST_F(Appearance, SizesWeightsAndRounding) {
  struct Size {
    const char* px;
    const char* base;
    int expected;
  };
  // A pixel size in range wins over the base size: 12, 13 and 24 are taken as they are. 30 is
  // refused and gives way to the base name, where "Pequena" means 14. With "abc" and "11px"
  // neither value is usable, and the result is 16, the same as with no rows at all.
  const Size sizes[] = {{"30", "Pequena", 14}, {"13", nullptr, 13},    {nullptr, "20px", 20}, {nullptr, "Grande", 18},
                        {"abc", "11px", 16},   {nullptr, nullptr, 16}, {"24", nullptr, 24},   {"12", nullptr, 12}};
  for (const Size& s : sizes) {
    {
      const auto preparo = preparoDoTeste();
      // Needed for the cases that leave a key out: without it the 13 of the second case would
      // still be stored in the third and win over its "20px".
      db_->execute(QStringLiteral("DELETE FROM configuracoes"));
    }
    QVariantMap rows;
    if (s.px) rows.insert(QStringLiteral("tamanho_fonte_px"), QString::fromUtf8(s.px));
    if (s.base) rows.insert(QStringLiteral("tamanho_fonte_base"), QString::fromUtf8(s.base));
    EXPECT_EQ(with(rows)->tamanhoFontePx(), s.expected) << (s.px ? s.px : "-") << " " << (s.base ? s.base : "-");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM configuracoes"));
  }
  // The factor is relative to the default of 16 pixels: 13 / 16 = 0.8125.
  EXPECT_DOUBLE_EQ(with({{QStringLiteral("tamanho_fonte_px"), QStringLiteral("13")}})->fatorEscalaFonte(), 0.8125);

  // An unknown name gives 8, the same as "Médio", while a plain pixel text such as "12px" is read
  // as a number. Each pass overwrites the same key, so the table needs no emptying here.
  const std::pair<const char*, int> corners[] = {{"Reto", 0},     {"Suave", 4}, {"Médio", 8},   {"Grande", 12},
                                                 {"Redondo", 16}, {"12px", 12}, {"qualquer", 8}};
  for (const auto& [name, radius] : corners) {
    EXPECT_EQ(with({{QStringLiteral("cantos_arredondados"), QString::fromUtf8(name)}})->borderValue(), radius) << name;
  }
  const std::pair<const char*, double> pdv[] = {{"Pequeno", 0.9}, {"Normal", 1.0},        {"Médio", 1.1},
                                                {"Grande", 1.2},  {"Extra Grande", 1.35}, {"Gigante", 1.5}};
  for (const auto& [name, scale] : pdv) {
    EXPECT_DOUBLE_EQ(with({{QStringLiteral("tamanho_fonte_pdv"), QString::fromUtf8(name)}})->escalaFontePDV(), scale);
  }
  // An unknown weight falls back to the heaviest, 900, not to "Normal".
  const std::pair<const char*, int> weights[] = {
      {"Normal", 600}, {"Seminegrito", 700}, {"Negrito Extra", 900}, {"?", 900}};
  for (const auto& [name, weight] : weights) {
    EXPECT_EQ(with({{QStringLiteral("peso_fonte_pdv"), QString::fromUtf8(name)}})->pesoFonteDestaque(), weight);
  }
}

TEST_F(Appearance, AppliedLiveCancelledBySavedValuesAndSaved) {
  AppStyle::apply();
  auto p = with({{QStringLiteral("cor_tema"), QStringLiteral("Verde")}});
  ASSERT_EQ(AppColors::primary(), QColor(0x16, 0xA3, 0x4A));
  // Created after the load, so it counts only the signals of the calls that follow.
  QSignalSpy spy(p.get(), &AppStateHolder::changed);

  ConfiguracaoProvider::Aparencia a;
  a.corTema = QStringLiteral("Personalizada");
  a.corPersonalizadaHex = QStringLiteral("#7C3AED");
  a.cantosArredondados = QStringLiteral("Reto");
  a.densidadeLayout = QStringLiteral("Compacta");
  a.estiloCampos = QStringLiteral("Compacto");
  a.tamanhoFontePx = 15.6;
  a.exibirIconesComTexto = false;
  a.fonteFamilia = QStringLiteral("  Inter ");
  p->aplicarAparenciaCompleta(a);
  // Many fields change, but listeners are told once, after the whole set.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(AppColors::primary(), QColor(0x7C, 0x3A, 0xED)) << "applied live";
  // The sheet writes colours in lower case, so the search text must be lower case although the
  // code was given in capitals.
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#7c3aed"))) << "the style sheet follows";
  EXPECT_EQ(p->borderValue(), 0);
  EXPECT_EQ(p->tamanhoFontePx(), 16);
  // The same 15.6 is stored in two ways: rounded to 16 for the pixel size, cut to 15 for the base
  // size.
  EXPECT_EQ(p->obter(QStringLiteral("tamanho_fonte_base")), QStringLiteral("15px"));
  EXPECT_EQ(p->fonteFamilia(), QStringLiteral("Inter"));
  EXPECT_FALSE(p->exibirIconesComTexto());
  EXPECT_EQ(stored(QStringLiteral("cor_tema")), QStringLiteral("Verde")) << "nothing saved yet";

  p->atualizarAparenciaEmTempoReal(QStringLiteral("#000000"), QStringLiteral("Laranja"), QStringLiteral("Roboto"),
                                   QStringLiteral("Normal"), QStringLiteral("Gigante"));
  // The black code passed along is ignored, because "Laranja" is a named theme with a colour of
  // its own.
  EXPECT_EQ(AppColors::primary(), QColor(0xF9, 0x73, 0x16));
  EXPECT_EQ(p->pesoFonteDestaque(), 600);
  EXPECT_EQ(stored(QStringLiteral("cor_tema")), QStringLiteral("Verde"));

  // cancelling: the saved values come back into memory and onto the screen
  p->carregarConfiguracoes();
  EXPECT_EQ(AppColors::primary(), QColor(0x16, 0xA3, 0x4A));
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#16a34a")));
  // No corner style was ever saved, so the reload drops the "Reto" applied above and returns to
  // the default radius of 8.
  EXPECT_EQ(p->borderValue(), 8);

  p->salvarAparenciaCompleta(a);
  const std::pair<const char*, const char*> expected[] = {
      {"cor_tema", "Personalizada"}, {"cor_personalizada_hex", "#7C3AED"}, {"fonte_familia", "Inter"},
      {"tamanho_fonte_px", "16"},    {"tamanho_fonte_base", "15px"},       {"cantos_arredondados", "Reto"},
      {"estilo_campos", "Compacto"}, {"densidade_layout", "Compacta"},     {"exibir_icones_botoes", "false"}};
  for (const auto& [key, value] : expected) {
    EXPECT_EQ(stored(QString::fromLatin1(key)), QString::fromUtf8(value)) << key;
  }
  // Writes nothing: a second provider with an empty memory shows that the saved rows alone are
  // enough to rebuild the colour.
  auto reread = with({});
  EXPECT_EQ(reread->corPrimaria(), QColor(0x7C, 0x3A, 0xED));

  a.corPersonalizadaHex = QStringLiteral("   ");
  a.corTema = QStringLiteral("Azul");
  p->salvarAparenciaCompleta(a);
  EXPECT_EQ(stored(QStringLiteral("cor_personalizada_hex")), QStringLiteral("#7C3AED"))
      << "a blank code is not written";
  // The sheet belongs to the application, not to the fixture, and TearDown does not restore it.
  qApp->setStyleSheet(QString());
}

TEST(AppearanceTextScale, TheKitSheetFollowsTheBaseFontSize) {
  // Results are rounded to whole pixels: 13.5 * 1.5 = 20.25 gives 20, and 11 * 1.5 = 16.5 gives
  // 17.
  const std::tuple<const char*, double, const char*> casos[] = {
      {"QLabel { font-size: 12px; }", 1.0, "QLabel { font-size: 12px; }"},  // untouched at 1
      {"QLabel { font-size: 12px; }", 1.25, "QLabel { font-size: 15px; }"},
      {"a { font-size:13.5px; } b { font-size: 11px; padding: 4px; }", 1.5,
       "a { font-size: 20px; } b { font-size: 17px; padding: 4px; }"},      // only font sizes
      {"QLabel { font-size: 12px; }", 3.0, "QLabel { font-size: 18px; }"},  // clamped to 1.5
      {"QLabel { font-size: 16px; }", 0.1, "QLabel { font-size: 12px; }"},  // clamped to 0.75
  };
  for (const auto& [in, f, out] : casos)
    EXPECT_EQ(AppStyle::scaleFontSizes(QString::fromUtf8(in), f), QString::fromUtf8(out)) << in << " x" << f;

  // through the theme: a caption of the kit grows with the base size and comes back
  QLabel caption(QStringLiteral("Descrição"));
  // The sheet finds the caption by this name, so it has to be set before the first polish.
  caption.setObjectName(QStringLiteral("fieldCaption"));
  {
    // A base of 20 over the default 16 is a factor of 1.25, which takes the caption from 12 to 15
    // pixels. The guard ends with the block and restores the application.
    const AppliedTheme maior(20.0 / 16.0);
    // The label is never shown, so nothing else would apply the sheet to its font before it is
    // read.
    caption.ensurePolished();
    EXPECT_EQ(caption.font().pixelSize(), 15);
    // a later change of the primary colour keeps the scale
    AppColors::updatePrimaryColor(QColor(0x16, 0xA3, 0x4A));
    caption.setStyleSheet(QString());  // re-polish under the new application sheet
    caption.ensurePolished();
    EXPECT_EQ(caption.font().pixelSize(), 15);
    AppColors::updatePrimaryColor(QColor::fromRgb(AppColors::kDefaultPrimary));
  }
  const AppliedTheme normal(1.0);
  caption.setStyleSheet(QString());
  caption.ensurePolished();
  EXPECT_EQ(caption.font().pixelSize(), 12);
}

TEST(AppearanceTextScale, KitInputsKeepTheirSizeUnderTheAppliedTheme) {
  // the theme pads every plain line edit; the kit's inputs sit inside boxes of their own
  AppStyle::apply();
  // Measured first under the kit's sheet alone, as the reference for the heights below. The size
  // hint is used because the fields are never laid out in a window.
  AppTextField campo(AppTextField::Options{});
  AppSearchField busca(AppSearchField::Options{});
  campo.ensurePolished();
  busca.ensurePolished();
  const int hCampo = campo.input()->sizeHint().height();
  const int hBusca = busca.input()->sizeHint().height();

  // New fields are built after the theme is on, so their first polish already sees its padding
  // rule. Two pixels of growth are tolerated; more would mean that the padding reached the inputs.
  const AppliedTheme theme;
  AppTextField campo2(AppTextField::Options{});
  AppSearchField busca2(AppSearchField::Options{});
  campo2.ensurePolished();
  busca2.ensurePolished();
  EXPECT_LE(campo2.input()->sizeHint().height(), hCampo + 2);
  EXPECT_LE(busca2.input()->sizeHint().height(), hBusca + 2);
}
