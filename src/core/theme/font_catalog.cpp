/*
 * Turns a fixed table of font names into a catalogue that can be looked up and filtered, keeps the
 * favourites in QSettings, and registers shipped font files on demand. fontes() builds the list
 * once and the lookups read from it, so the references they hand out stay valid for the life of
 * the process. Favourites travel as plain names: carregarFavoritas() reads them and filtrar()
 * takes them as an argument. Files are registered family by family, the first time getStyle() or a
 * direct carregarFamilia() call asks, which needs the application object to exist already.
 */
#include "core/theme/font_catalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QSettings>

namespace {

// The order is data: categoriaDa() derives the category from the position, so inserting, removing
// or moving a name shifts the category of the names after it unless its ranges change too. "Inter"
// has to stay first because porNome() falls back to the first entry.
const char* const kNomes[] = {"Inter",
                              "Roboto",
                              "Open Sans",
                              "Lato",
                              "Montserrat",
                              "Poppins",
                              "Nunito",
                              "Nunito Sans",
                              "Source Sans 3",
                              "Work Sans",
                              "Rubik",
                              "Ubuntu",
                              "Mulish",
                              "Manrope",
                              "DM Sans",
                              "Plus Jakarta Sans",
                              "Outfit",
                              "Urbanist",
                              "Raleway",
                              "Quicksand",
                              "Karla",
                              "Cabin",
                              "Assistant",
                              "Hind",
                              "Mukta",
                              "Figtree",
                              "Public Sans",
                              "IBM Plex Sans",
                              "Noto Sans",
                              "Noto Sans Display",
                              "Lexend",
                              "Archivo",
                              "Arimo",
                              "Barlow",
                              "Barlow Condensed",
                              "Exo 2",
                              "Titillium Web",
                              "PT Sans",
                              "Oxygen",
                              "Asap",
                              "Heebo",
                              "Signika",
                              "Sora",
                              "Albert Sans",
                              "Onest",
                              "Red Hat Display",
                              "Jost",
                              "Josefin Sans",
                              "Maven Pro",
                              "Varela Round",
                              "Catamaran",
                              "Chivo",
                              "Commissioner",
                              "Epilogue",
                              "Space Grotesk",
                              "Libre Franklin",
                              "Alegreya Sans",
                              "Yantramanav",
                              "Kanit",
                              "Prompt",
                              "Rajdhani",
                              "Oswald",
                              "Anton",
                              "Bebas Neue",
                              "Teko",
                              "Roboto Condensed",
                              "Roboto Flex",
                              "Roboto Mono",
                              "JetBrains Mono",
                              "IBM Plex Mono",
                              "Noto Sans Mono",
                              "Space Mono",
                              "Fira Code",
                              "Fira Sans",
                              "Inconsolata",
                              "Source Code Pro",
                              "PT Mono",
                              "Ubuntu Mono",
                              "Merriweather",
                              "Lora",
                              "Libre Baskerville",
                              "PT Serif",
                              "Roboto Slab",
                              "Noto Serif",
                              "Crimson Text",
                              "Cormorant Garamond",
                              "EB Garamond",
                              "Bitter",
                              "Domine",
                              "Arvo",
                              "Vollkorn",
                              "Spectral",
                              "Fraunces",
                              "Zilla Slab",
                              "Slabo 27px",
                              "Playfair Display",
                              "Abril Fatface",
                              "Merriweather Sans",
                              "IBM Plex Serif",
                              "Alegreya"};

// by position, 1-based
QString categoriaDa(int pos) {
  // Positions 62 to 67 run from "Oswald" to "Roboto Flex"; 74 ("Fira Sans") and 97 ("Abril
  // Fatface") are single entries inside the monospaced and serif runs, so they are tested apart.
  if ((pos >= 62 && pos <= 67) || pos == 74 || pos == 97) return QStringLiteral("Display");
  if ((pos >= 68 && pos <= 73) || (pos >= 75 && pos <= 78)) return QStringLiteral("Monoespaçadas");
  if ((pos >= 79 && pos <= 96) || pos == 99 || pos == 100) return QStringLiteral("Com serifa");
  // Every position not listed above lands here, such as 1 to 61 and 98 ("Merriweather Sans"); a
  // name appended as number 101 would too.
  return QStringLiteral("Sem serifa");
}

// Reading and saving share this key; changing it would orphan the favourites already stored.
const QString kChaveFavoritas = QStringLiteral("balcora_fontes_favoritas");

}  // namespace

// Registers the family before naming it, so that the shipped copy can be matched. The result of
// the load is ignored because a QFont can be built from the bare name either way.
QFont FontItem::getStyle(QFont::Weight weight, double pixelSize) const {
  FontCatalog::carregarFamilia(name);
  QFont f(name);
  // QFont rejects pixel sizes of zero or less, so 0.4, which rounds to 0, becomes 1.
  f.setPixelSize(std::max(1, qRound(pixelSize)));
  f.setWeight(weight);
  return f;
}

namespace FontCatalog {

const QList<FontItem>& fontes() {
  static const QList<FontItem> lista = [] {
    QList<FontItem> out;
    int pos = 0;
    // The increment comes before the call, so "Inter" gets position 1 as categoriaDa() expects.
    for (const char* n : kNomes) out.append({QString::fromUtf8(n), categoriaDa(++pos)});
    return out;
  }();
  return lista;
}

// The comparison is exact and case-sensitive: "inter" matches nothing and reaches the fallback.
const FontItem& porNome(const QString& name) {
  for (const FontItem& f : fontes())
    if (f.name == name) return f;
  return fontes().first();
}

// The four middle texts must match what categoriaDa() returns, while "Todas" and "Favoritas" are
// special cases in filtrar(). A chip known to neither gives an empty result.
QStringList categorias() {
  return {QStringLiteral("Todas"),         QStringLiteral("Sem serifa"), QStringLiteral("Com serifa"),
          QStringLiteral("Monoespaçadas"), QStringLiteral("Display"),    QStringLiteral("Favoritas")};
}

QList<FontItem> filtrar(const QString& chip, const QString& busca, const QStringList& favoritas) {
  const QString q = busca.trimmed().toLower();
  QList<FontItem> out;
  for (const FontItem& f : fontes()) {
    // "Favoritas" is no category of any entry, so it is tested by name against the given list; the
    // result keeps catalogue order, not the order of the favourites.
    if (chip == QLatin1String("Favoritas")) {
      if (!favoritas.contains(f.name)) continue;
    } else if (chip != QLatin1String("Todas") && f.category.toLower() != chip.toLower()) {
      continue;
    }
    // The search narrows what the chip let through. With "Todas", "mono" finds "Fira Code" too,
    // because its category "Monoespaçadas" contains the text.
    if (!q.isEmpty() && !f.name.toLower().contains(q) && !f.category.toLower().contains(q)) continue;
    out.append(f);
  }
  return out;
}

QStringList favoritasPadrao() {
  return {QStringLiteral("Inter"), QStringLiteral("Roboto"), QStringLiteral("Montserrat"), QStringLiteral("Poppins")};
}

QStringList carregarFavoritas() {
  const QVariant v = QSettings().value(kChaveFavoritas);
  QStringList lista = v.toStringList();
  // Some QSettings backends, such as INI files, give a list of one element back as a plain string,
  // so a single favourite is wrapped into a list again.
  if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) lista = QStringList{v.toString()};
  lista.removeDuplicates();
  // Saving an empty list therefore brings the four defaults back on the next read.
  return lista.isEmpty() ? favoritasPadrao() : lista;
}

// Stores the list as given; duplicates are dropped only when it is read.
void salvarFavoritas(const QStringList& favoritas) {
  QSettings prefs;
  prefs.setValue(kChaveFavoritas, favoritas);
}

bool carregarFamilia(const QString& name) {
  static QHash<QString, bool> carregadas;
  // The first call for a name settles its answer, failures included, so files are neither searched
  // for nor registered twice. Files added later are not noticed until a restart.
  if (auto it = carregadas.constFind(name); it != carregadas.constEnd()) return *it;
  bool ok = false;
  if (QCoreApplication::instance()) {
    // shipped files are named after the family without blanks ("OpenSans-Regular.ttf")
    QString base = name;
    base.remove(QLatin1Char(' '));
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    // The wildcard follows the bare family name, so it takes in all weights, but also longer
    // names: "Roboto*.ttf" matches "RobotoMono-Regular.ttf" as well.
    const QStringList arquivos =
        dir.entryList({base + QStringLiteral("*.ttf"), base + QStringLiteral("*.otf")}, QDir::Files);
    for (const QString& a : arquivos) {
      // an unreadable file is skipped: the family then falls back to a plain font of the name
      if (QFontDatabase::addApplicationFont(dir.filePath(a)) >= 0) ok = true;
    }
  }
  carregadas.insert(name, ok);
  return ok;
}

// Does not call carregarFamilia(), so it relies on families that are installed or already
// registered. They are tried in order.
QFont monoespacada() {
  QFont f;
  f.setFamilies(
      {QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono")});
  // The hint and the fixed pitch steer the font matching when none of the listed families is
  // present.
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  return f;
}

}  // namespace FontCatalog
