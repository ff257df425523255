#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One selectable icon of records that carry an icon key (product categories, payment methods).
struct AppIconItem {
  QString id;  // the icon key stored in the record
  QString label;
  QStringList keywords;
  QString group;
  QString glyphName;  // the name drawn through MaterialIcons
};

namespace AppIconCatalog {

// The 91 entries, grouped by category in a fixed order.
const QList<AppIconItem>& items();
// The chips of the picker ("Todos" and the first nine categories) and their glyph names.
const QList<std::pair<QString, QString>>& chips();
// Where the picker starts when a record's key is not in the catalogue.
const AppIconItem& itemPadrao();
// The glyph name drawn for a fallback key (neither catalogue id nor alias).
QString glyphFallback();

std::optional<AppIconItem> findById(const QString& key);
// The glyph name for any key: catalogue id, then the payment aliases, then the fallback.
QString getIcon(const QString& key);
// The glyph itself, ready for a MaterialIcons font.
QString glyph(const QString& key);

}  // namespace AppIconCatalog

namespace AppIconSearch {

// Lower-case, trimmed, common accents dropped.
QString normalize(const QString& text);
// At most six entries whose label, group or keywords match the term (either direction for keywords).
QList<AppIconItem> suggest(const QString& term);
QList<AppIconItem> search(const QString& query, const QString& category, const QString& tab,
                          const QStringList& favorites, const QStringList& recents);

}  // namespace AppIconSearch

// Favourite and recently chosen icon keys, per machine. Never fails: reads fall back to the
// defaults, writes that fail are ignored.
namespace AppIconRepository {

QStringList getFavorites();
QStringList getRecents();
void addRecent(const QString& key);
// True when the key is now a favourite, false when it was removed or the write failed.
bool toggleFavorite(const QString& key);

}  // namespace AppIconRepository
