// Icon keys to glyphs, the accent-free search and the per-machine favourites and recents;
// brand logos resolved from names and codes.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/icons/app_brand_catalog.h"
#include "core/icons/app_icon_catalog.h"
#include "core/icons/material_icons.h"

namespace {

// Keeps the order of the list, so the comparisons below check ranking as well as membership.
QStringList ids(const QList<AppIconItem>& l) {
  QStringList out;
  for (const AppIconItem& i : l) out << i.id;
  return out;
}

class IconPrefs : public ::testing::Test {
 protected:
  // QSettings::setPath is process-wide and reaches objects constructed after it, so it has to come
  // before the first QSettings(). In the other order, clear() would wipe the preferences of the
  // user running the tests.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    QSettings().clear();
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST(AppIcons, CatalogueAndKeys) {
  // Items are held by reference and walked once, counting per group and checking that each glyph
  // name has a drawing in MaterialIcons.
  const auto& items = AppIconCatalog::items();
  ASSERT_EQ(items.size(), 91);
  QMap<QString, int> porGrupo;
  for (const AppIconItem& i : items) {
    ++porGrupo[i.group];
    EXPECT_FALSE(MaterialIcons::glyph(i.glyphName).isEmpty()) << "no glyph drawn for " << i.id.toStdString();
  }
  // The twelve counts add up to 91, the size asserted above, so no item can sit in a group missing
  // from this table. Adding an icon means changing both its group's count and the total.
  const std::pair<const char*, int> grupos[] = {
      {"Alimentos", 24}, {"Comércio", 15}, {"Casa", 6},       {"Transporte", 6},  {"Saúde", 6},  {"Animais", 1},
      {"Esportes", 2},   {"Pessoas", 6},   {"Tecnologia", 8}, {"Ferramentas", 3}, {"Outros", 6}, {"Pagamento", 8}};
  // The group names hold accented letters, hence fromUtf8. A group absent from the map reads as 0
  // and fails against its count.
  for (const auto& [g, n] : grupos) EXPECT_EQ(porGrupo.value(QString::fromUtf8(g)), n) << g;

  struct Caso {
    const char* chave;
    const char* glifo;
  };
  // A null glifo stands for the fallback glyph, which is compared through glyphFallback() so that
  // its name is not repeated here.
  const Caso casos[] = {
      {"  PIX ", "pix"},                   // catalogue id wins, trimmed and lower-cased
      {"Cartao_Credito", "credit_score"},  // alias
      {"dinheiro", "payments"},
      {"outros", "keyboard_control"},
      {"credit_card", "credit_card"},
      {"egg_alt", nullptr},  // neither: the fallback
      {"", nullptr},
  };
  for (const Caso& c : casos) {
    const QString esperado = c.glifo ? QString::fromLatin1(c.glifo) : AppIconCatalog::glyphFallback();
    EXPECT_EQ(AppIconCatalog::getIcon(QString::fromLatin1(c.chave)), esperado) << c.chave;
  }
  // An unknown key still yields something to draw, while findById answers empty. Code that must
  // tell a known key from an unknown one has to use findById.
  EXPECT_FALSE(AppIconCatalog::glyph(QStringLiteral("egg_alt")).isEmpty());
  EXPECT_FALSE(AppIconCatalog::findById(QStringLiteral("egg_alt")));
  // The lookup by id trims and lower-cases too: " Local_Drink " finds local_drink.
  EXPECT_EQ(AppIconCatalog::findById(QStringLiteral(" Local_Drink "))->label, QStringLiteral("Bebidas"));
}

TEST(AppIcons, SearchAndSuggestions) {
  // Trimming, lower-casing and accent removal happen together, which is what lets "SAUDE" below
  // match words written with an accent.
  EXPECT_EQ(AppIconSearch::normalize(QStringLiteral("  Saúde ")), QStringLiteral("saude"));
  EXPECT_EQ(AppIconSearch::normalize(QStringLiteral("AÇAÍ")), QStringLiteral("acai"));

  const auto saude =
      AppIconSearch::search(QStringLiteral("SAUDE"), QStringLiteral("Todos"), QStringLiteral("Todos"), {}, {});
  EXPECT_EQ(ids(saude),
            (QStringList{"medication", "health_and_safety", "sanitizer", "vaccines", "fitness_center", "spa"}));

  // Suggestions are ranked, so the expected list fixes their order too.
  EXPECT_EQ(ids(AppIconSearch::suggest(QStringLiteral("Frios"))), (QStringList{"ac_unit", "thermostat", "kitchen"}));
  const auto bebidas = AppIconSearch::suggest(QStringLiteral("bebidas geladas"));
  EXPECT_TRUE(ids(bebidas).contains(QStringLiteral("local_drink"))) << "a keyword inside the term counts";
  // The upper limit of six holds however many keywords the term contains.
  EXPECT_LE(bebidas.size(), 6);
  EXPECT_TRUE(AppIconSearch::suggest(QStringLiteral("  ")).isEmpty());

  // favourites keep catalogue order and ignore the category chosen before
  const QStringList fav{QStringLiteral("pix"), QStringLiteral("home"), QStringLiteral("coffee")};
  EXPECT_EQ(ids(AppIconSearch::search({}, QStringLiteral("Casa"), QStringLiteral("Favoritos"), fav, {})),
            (QStringList{"coffee", "home", "pix"}));
  // Six is the size of the Casa group in the catalogue test; an empty text filters nothing out.
  EXPECT_EQ(AppIconSearch::search({}, QStringLiteral("Casa"), QStringLiteral("Todos"), {}, {}).size(), 6);
  EXPECT_TRUE(AppIconSearch::search(QStringLiteral("xyzzy"), QStringLiteral("Todos"), QStringLiteral("Todos"), {}, {})
                  .isEmpty());
}

TEST_F(IconPrefs, FavouritesAndRecents) {
  EXPECT_TRUE(AppIconRepository::getFavorites().isEmpty());
  // With nothing stored, favourites start empty but recents answer five defaults.
  EXPECT_EQ(AppIconRepository::getRecents().size(), 5);

  AppIconRepository::addRecent(QStringLiteral("pix"));
  EXPECT_EQ(AppIconRepository::getRecents(), QStringList{QStringLiteral("pix")}) << "defaults are dropped at the first";
  // Eleven further ids push "pix" out of a list that holds ten. Adding "coffee" afterwards must
  // put it first with a single entry, whether or not it was already in the list.
  for (int i = 0; i < 11; ++i) AppIconRepository::addRecent(AppIconCatalog::items().at(i).id);
  AppIconRepository::addRecent(QStringLiteral("coffee"));
  const QStringList r = AppIconRepository::getRecents();
  EXPECT_EQ(r.size(), 10);
  EXPECT_EQ(r.first(), QStringLiteral("coffee"));
  EXPECT_EQ(r.count(QStringLiteral("coffee")), 1);
  EXPECT_FALSE(r.contains(QStringLiteral("pix")));

  // The return value is the new state: true when the icon became a favourite, false when it
  // stopped being one. Home on, pix on, home off leaves pix alone.
  EXPECT_TRUE(AppIconRepository::toggleFavorite(QStringLiteral("home")));
  EXPECT_TRUE(AppIconRepository::toggleFavorite(QStringLiteral("pix")));
  EXPECT_FALSE(AppIconRepository::toggleFavorite(QStringLiteral("home")));
  EXPECT_EQ(AppIconRepository::getFavorites(), QStringList{QStringLiteral("pix")});

  // The key must be the one the repository reads; under another name the ten recents from above
  // would still come back.
  QSettings().setValue(QStringLiteral("app_icons_recents"), 42);  // unreadable: the defaults
  EXPECT_EQ(AppIconRepository::getRecents().size(), 5);
}

TEST(AppBrands, NamesAndCodes) {
  EXPECT_EQ(AppBrandCatalog::catalogSize(), 44);
  struct Caso {
    const char* texto;
    BrandCategory categoria;
    const char* asset;  // nullptr: none
  };
  // Several texts match more than one brand, so the order of the rules decides: "Stone" contains
  // "ton", and "PIX via Mercado Pago" names two brands, of which pix wins.
  const Caso casos[] = {
      {"Banco Itaú", BrandCategory::bank, "assets/images/bancos/341.svg"},
      {"Caixa Econômica Federal", BrandCategory::bank, "assets/images/bancos/104.svg"},
      {"Banco Interamericano", BrandCategory::bank, "assets/images/bancos/077.svg"},  // contains "inter"
      {"bank.sicoob", BrandCategory::payment, "assets/images/bancos/756.svg"},        // a full key
      {"cielo", BrandCategory::payment, "assets/images/pagamentos/cielo.svg"},
      {"Stone", BrandCategory::payment, "assets/images/logo-stone.png"},  // before "TON"
      {"PIX via Mercado Pago", BrandCategory::payment, "assets/images/logo-pix.png"},
      {"mp", BrandCategory::payment, "assets/images/mercado_pago.png"},
      {"system.logo", BrandCategory::bank, "assets/images/sistema/balcora_logo.png"},
      {"MANUAL", BrandCategory::payment, nullptr},
      {"Cooperativa Qualquer", BrandCategory::bank, nullptr},
  };
  for (const Caso& c : casos) {
    const auto r = AppBrandCatalog::resolveAssetPath(QString::fromUtf8(c.texto), c.categoria);
    // value_or turns a missing logo into an empty string, so the failure shows the expected path
    // instead of reading an empty optional.
    if (c.asset)
      EXPECT_EQ(r.value_or(QString()), QString::fromLatin1(c.asset)) << c.texto;
    else
      EXPECT_FALSE(r) << c.texto;
  }
  EXPECT_FALSE(AppBrandCatalog::findPaymentAsset(PaymentProviderType::MANUAL));
  // No name and a blank name are both answered with no logo.
  EXPECT_FALSE(AppBrandCatalog::findBankAsset(std::nullopt));
  EXPECT_FALSE(AppBrandCatalog::findBankAsset(QStringLiteral("  ")));
  // A path that climbs out with ".." gets an empty answer even though it begins with "assets/".
  EXPECT_TRUE(AppBrandCatalog::assetFile(QStringLiteral("assets/../../etc/passwd")).isEmpty());
}
