#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "core/icons/app_brand_catalog.h"

class QSvgRenderer;

// A payment brand's or a bank's logo from the shipped images, fitted whole into its box; the
// fallback icon in the same box when there is no picture or it cannot be read (a payment
// provider's own drawn word mark instead of the icon).
class BrandLogo : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BrandLogo)

 public:
  BrandLogo(const QString& assetOrName, BrandCategory category, double width, double height,
            const QString& fallbackIcon, QWidget* parent = nullptr);

  static BrandLogo* payment(PaymentProviderType provider, double height, double width = 44, QWidget* parent = nullptr);
  static BrandLogo* bank(const QString& nameOrCode, double height, double width,
                         const QString& fallbackIcon = QStringLiteral("account_balance"), QWidget* parent = nullptr);

  // The asset path the logo resolved to (empty when none).
  QString assetPath() const { return asset_; }
  bool showsFallback() const { return fallback_; }
  // The drawn word mark a payment provider shows when no picture is shipped (empty: the icon).
  QString markText() const { return marca_; }
  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString asset_;
  QString fallbackIcon_;
  QSize size_;
  bool fallback_ = true;
  QPixmap raster_;
  QSvgRenderer* svg_ = nullptr;
  QString marca_;
  QColor corMarca_;
};
