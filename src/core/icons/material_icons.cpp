#include "core/icons/material_icons.h"
#include "core/icons/material_icon_pixmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/icons/material_icons_table.h"

namespace MaterialIcons {
namespace {

const char* const kSuffixes[] = {"_rounded", "_outlined", "_sharp", "_two_tone"};

int codepointOf(const QByteArray& name) {
  const auto* begin = MaterialIconsTable::kEntries;
  const auto* end = begin + MaterialIconsTable::kCount;
  const auto* it = std::lower_bound(
      begin, end, name.constData(),
      [](const MaterialIconsTable::Entry& e, const char* key) { return std::strcmp(e.name, key) < 0; });
  if (it != end && std::strcmp(it->name, name.constData()) == 0) return static_cast<int>(it->codepoint);
  return 0;
}

int resolve(const QString& name) {
  QByteArray key = name.trimmed().toLatin1();
  if (key.isEmpty()) return 0;
  if (const int cp = codepointOf(key)) return cp;
  for (const char* suffix : kSuffixes) {
    if (key.endsWith(suffix)) {
      const QByteArray base = key.left(key.size() - static_cast<int>(std::strlen(suffix)));
      if (const int cp = codepointOf(base)) return cp;
    }
  }
  return 0;
}

// The family of the icon font, empty when none loads. Loaded once, by whichever thread asks
// first (the start-up loads it on a worker): the others wait for that load.
const QString& loadedFamily() {
  static const QString loaded = [] {
    // a font added before the database is filled loses to a system copy of the same family, which
    // the filling registers after it (Debian's icon font package also installs it as WOFF2, which
    // is then decompressed to draw the first glyph): filled first, the file added here is the one
    // drawn
    (void)QFontDatabase::families();
    QStringList candidates;
    if (QCoreApplication::instance()) {
      candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts/MaterialIcons-Regular.ttf");
    }
    candidates << QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    for (const QString& path : candidates) {
      if (!QFile::exists(path)) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) continue;
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) return families.first();
    }
    if (QFontDatabase::families().contains(QStringLiteral("Material Icons"))) return QStringLiteral("Material Icons");
    return QString();
  }();
  return loaded;
}

}  // namespace

bool ensureLoaded() { return !loadedFamily().isEmpty(); }

QString family() {
  const QString& loaded = loadedFamily();
  return loaded.isEmpty() ? QStringLiteral("Material Icons") : loaded;
}

QString glyph(const QString& name) {
  const int cp = resolve(name);
  if (cp == 0) return {};
  const char32_t c = static_cast<char32_t>(cp);
  return QString::fromUcs4(&c, 1);
}

bool contains(const QString& name) { return resolve(name) != 0; }

QFont font(int pixelSize) {
  QFont f(family());
  f.setPixelSize(std::max(1, pixelSize));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QIcon glyphIcon(const QString& name, const QColor& color, int side, int pixelSize, qreal devicePixelRatio) {
  const int pixels = static_cast<int>(std::lround(side * devicePixelRatio));
  QPixmap pixmap(pixels, pixels);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setFont(font(pixelSize));
  painter.setPen(color);
  painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, glyph(name));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace MaterialIcons
