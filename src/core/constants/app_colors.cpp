/*
 * Keeps one current primary colour and the palette derived from it as file-level state, which
 * updatePrimaryColor replaces together before it signals. fromPrimary measures the colour's
 * luminance, then shifts or sets its HSL lightness to get the hover, dark, tinted and text
 * variants. An invalid colour never reaches the state, and fromPrimary falls back to the default
 * for one.
 */
#include "core/constants/app_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// Must stay above g_palette, whose initialiser reads it.
QColor g_primary = QColor::fromRgb(AppColors::kDefaultPrimary);
AppPalette g_palette = AppPalette::fromPrimary(g_primary);

QColor withLightness(const QColor& c, double lightness, double saturation) {
  const QColor hsl = c.toHsl();
  // Qt reports hue -1 for greys, so it is raised to 0; the result is opaque whatever alpha c had.
  return QColor::fromHslF(std::max<float>(0.0f, hsl.hslHueF()), static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                          static_cast<float>(std::clamp(lightness, 0.0, 1.0)));
}

QColor shiftLightness(const QColor& c, double delta) {
  const QColor hsl = c.toHsl();
  return withLightness(c, hsl.lightnessF() + delta, hsl.hslSaturationF());
}

QColor tint(const QColor& c, double lightness, double factor, double lo, double hi) {
  const double s = std::clamp(c.toHsl().hslSaturationF() * factor, lo, hi);
  return withLightness(c, lightness, s);
}

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

double channel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

double AppPalette::luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

AppPalette AppPalette::fromPrimary(const QColor& input) {
  QColor primary = input.isValid() ? input : QColor::fromRgb(AppColors::kDefaultPrimary);
  primary.setAlpha(255);
  const double lum = luminance(primary);
  AppPalette p;
  p.primary = primary;
  // The default #2563EB has a luminance of about 0.15, so it takes white text.
  p.onPrimary = lum > 0.55 ? QColor::fromRgb(AppColors::kText) : QColor(Qt::white);
  p.primaryHover = shiftLightness(primary, lum <= 0.6 ? 0.06 : -0.08);
  p.primaryDark = shiftLightness(primary, lum > 0.6 ? -0.16 : -0.10);
  p.primaryLight = tint(primary, 0.96, 0.45, 0.08, 0.6);
  p.primarySubtle = tint(primary, 0.92, 0.6, 0.12, 0.7);
  p.primaryBorder = tint(primary, 0.78, 0.6, 0.15, 0.75);
  p.primary12 = alpha(primary, 0.12);
  p.primary8 = alpha(primary, 0.08);
  p.primary22 = alpha(primary, 0.22);
  // The brighter the colour, the more lightness it loses: luminance 0.6 takes off 0.25, while
  // white is capped at 0.45.
  p.primaryText = lum > 0.5 ? shiftLightness(primary, -std::clamp(lum - 0.35, 0.15, 0.45)) : primary;
  return p;
}

QColor AppColors::primary() { return g_primary; }

const AppPalette& AppColors::palette() { return g_palette; }

void AppColors::updatePrimaryColor(const QColor& color) {
  if (!color.isValid() || color.rgba() == g_primary.rgba()) return;
  g_primary = color;
  // Both values are in place before the signal, so a slot reads the new palette.
  g_palette = AppPalette::fromPrimary(color);
  emit notifier()->primaryChanged();
}

AppColors* AppColors::notifier() {
  static AppColors* instance = new AppColors();
  return instance;
}
