#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

// The orientation wish a document carries; `automatica` lets the layout decide from the
// number of columns.
enum class PrintOrientation { automatica };

// Text styles and date formats of the A4 pages (sizes in points).
struct PrintTextStyle {
  double tamanho;
  bool negrito;
  QColor cor;
};

class PrintTheme {
 public:
  static PrintTextStyle companyNameStyle() { return {11, true, QColor(0x1E293B)}; }
  static PrintTextStyle companyDetailStyle() { return {7.5, false, QColor(0x334155)}; }
  static PrintTextStyle titleStyle() { return {14, true, QColor(0x0F172A)}; }
  static PrintTextStyle subtitleStyle() { return {8.5, false, QColor(0x64748B)}; }
  static PrintTextStyle tableHeaderStyle() { return {8, true, QColor(Qt::white)}; }
  static PrintTextStyle tableCellStyle() { return {7.5, false, QColor(0x0F172A)}; }
  static PrintTextStyle footerStyle() { return {7, false, QColor(0x64748B)}; }
  static PrintTextStyle badgeLabelStyle() { return {7, true, QColor(0x1E293B)}; }
  static PrintTextStyle badgeValueStyle() { return {7, false, QColor(0x334155)}; }

  // As held, without a change of zone.
  static QString formatarData(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
  static QString formatarDataHora(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }
};
