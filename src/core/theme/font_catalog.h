#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// One family of the application's font catalogue.
struct FontItem {
  QString name;
  QString category;  // "Sem serifa", "Com serifa", "Monoespaçadas", "Display"

  // The family at `weight` and `pixelSize`: the shipped copy when it loads, else a plain
  // font of that name (an installed family of the name, or the default font).
  QFont getStyle(QFont::Weight weight, double pixelSize) const;
};

namespace FontCatalog {

// The 100 families, in their fixed order.
const QList<FontItem>& fontes();
// The entry of that name, else "Inter".
const FontItem& porNome(const QString& name);
// The chips of the catalogue section, in order.
QStringList categorias();
// The entries that pass the chip and the search (name or category, ignoring case), in order.
QList<FontItem> filtrar(const QString& chip, const QString& busca, const QStringList& favoritas);

QStringList favoritasPadrao();
// Per machine; the defaults when nothing (or an empty list) is stored.
QStringList carregarFavoritas();
void salvarFavoritas(const QStringList& favoritas);

// A fixed-pitch face for codes, keys and logs: a family the setup installs (JetBrains Mono,
// DejaVu Sans Mono), not the platform's fixed font, which some platforms answer with a
// proportional one.
QFont monoespacada();

// Loads the font files shipped under assets/fonts for a family once; false when none loads.
bool carregarFamilia(const QString& name);

}  // namespace FontCatalog
