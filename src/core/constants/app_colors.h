#pragma once

#include <QColor>
#include <QObject>

// The colours derived from one primary colour.
struct AppPalette {
  QColor primary;
  QColor onPrimary;
  QColor primaryHover;
  QColor primaryDark;
  QColor primaryLight;
  QColor primarySubtle;
  QColor primaryBorder;
  QColor primary12;
  QColor primary8;
  QColor primary22;
  QColor primaryText;  // a variant readable as text on white

  static AppPalette fromPrimary(const QColor& primary);
  // WCAG relative luminance, 0..1.
  static double luminance(const QColor& c);
};

// The application's current primary colour (#2563EB at start) and its palette, read by
// the UI kit. Kept in the core layer so the settings store can push the configured colour.
class AppColors : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppColors)

 public:
  static QColor primary();
  static const AppPalette& palette();
  static QColor primaryLight() { return palette().primaryLight; }
  static QColor primarySubtle() { return palette().primarySubtle; }
  static QColor primaryBorder() { return palette().primaryBorder; }
  static QColor primaryDark() { return palette().primaryDark; }

  // Replaces the primary colour when it differs (as ARGB) and recomputes the palette.
  static void updatePrimaryColor(const QColor& color);

  // Emits primaryChanged() after every effective change.
  static AppColors* notifier();

  // The kit's fixed vocabulary.
  static constexpr QRgb kText = 0xFF0F172A;
  static constexpr QRgb kTextSecondary = 0xFF64748B;
  static constexpr QRgb kTextFaint = 0xFF94A3B8;
  static constexpr QRgb kBorder = 0xFFE2E8F0;
  static constexpr QRgb kSurface = 0xFFF1F5F9;
  static constexpr QRgb kSurfaceLight = 0xFFF8FAFC;
  static constexpr QRgb kSuccess = 0xFF16A34A;
  static constexpr QRgb kWarning = 0xFFD97706;
  static constexpr QRgb kDanger = 0xFFDC2626;
  static constexpr QRgb kDefaultPrimary = 0xFF2563EB;

 signals:
  void primaryChanged();

 private:
  AppColors() = default;
};
