/*
 * Decides in the constructor which picture the widget can show, and paints from that decision
 * later. A name becomes an asset path, then a file, then an SVG renderer or a pixmap; fallback_
 * starts true and is cleared only by a successful load. The two factories look up an asset first,
 * and payment() also sets a word mark, which is used only while fallback_ holds. Painting
 * therefore tries mark, icon, SVG and pixmap in that order.
 */
#include "widgets/brand/brand_logo.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "core/icons/material_icons.h"

BrandLogo::BrandLogo(const QString& assetOrName, BrandCategory category, double width, double height,
                     const QString& fallbackIcon, QWidget* parent)
    : QWidget(parent), fallbackIcon_(fallbackIcon), size_(qRound(width), qRound(height)) {
  setFixedSize(size_);
  QString t = assetOrName.trimmed();
  // Text that begins with assets/ is taken as a finished path. Anything else is looked up within
  // the category, and a miss becomes empty, which leaves the fallback showing.
  if (!t.isEmpty() && !t.startsWith(QLatin1String("assets/")))
    t = AppBrandCatalog::resolveAssetPath(t, category).value_or(QString());
  asset_ = t;
  const QString arquivo = t.isEmpty() ? QString() : AppBrandCatalog::assetFile(t);
  if (arquivo.isEmpty()) return;
  if (arquivo.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    // Owned by this widget. The pointer stays set when the file is invalid, so painting must test
    // fallback_ before svg_.
    svg_ = new QSvgRenderer(arquivo, this);
    if (svg_->isValid()) {
      svg_->setAspectRatioMode(Qt::KeepAspectRatio);
      fallback_ = false;
    }
    return;
  }
  QImageReader leitor(arquivo);
  leitor.setAutoTransform(true);
  const QImage img = leitor.read();
  // an unreadable picture shows the fallback, never an empty box
  if (img.isNull()) return;
  raster_ = QPixmap::fromImage(img);
  fallback_ = false;
}

BrandLogo* BrandLogo::payment(PaymentProviderType provider, double height, double width, QWidget* parent) {
  const QString asset = AppBrandCatalog::findPaymentAsset(provider).value_or(AppBrandCatalog::providerName(provider));
  auto* logo = new BrandLogo(asset, BrandCategory::payment, width, height, QStringLiteral("credit_card"), parent);
  // no vendor artwork ships with the program: a plain mark of ours in the provider's colour
  switch (provider) {
    case PaymentProviderType::STONE:
      logo->marca_ = QStringLiteral("stone");
      logo->corMarca_ = QColor(0x00, 0xA8, 0x68);
      break;
    case PaymentProviderType::MERCADO_PAGO:
      // The full name needs a box at least twice as wide as high: 44 by 20 gets it, 44 by 30 gets
      // MP.
      logo->marca_ = width >= 2 * height ? QStringLiteral("mercado pago") : QStringLiteral("MP");
      logo->corMarca_ = QColor(0x00, 0x9E, 0xE3);
      break;
    case PaymentProviderType::TEF:
      logo->marca_ = QStringLiteral("TEF");
      logo->corMarca_ = QColor(0x47, 0x55, 0x69);
      break;
    case PaymentProviderType::INFINITE_PAY:
      logo->marca_ = QStringLiteral("IP");
      logo->corMarca_ = QColor(0x11, 0x18, 0x27);
      break;
    // The mark stays empty, so without a picture the credit card icon is painted.
    case PaymentProviderType::MANUAL:
      break;
  }
  return logo;
}

BrandLogo* BrandLogo::bank(const QString& nameOrCode, double height, double width, const QString& fallbackIcon,
                           QWidget* parent) {
  const QString asset = AppBrandCatalog::findBankAsset(nameOrCode).value_or(nameOrCode);
  return new BrandLogo(asset, BrandCategory::bank, width, height, fallbackIcon, parent);
}

void BrandLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (fallback_ && !marca_.isEmpty()) {
    const QRectF caixa = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(corMarca_);
    p.drawRoundedRect(caixa, caixa.height() * 0.22, caixa.height() * 0.22);
    QFont f = font();
    f.setBold(true);
    // The type follows the box height and starts smaller for marks over 6 characters. A widget 30
    // high has a box of 29, so MP starts at 13 pixels and mercado pago at 10; 7 is the floor.
    f.setPixelSize(qMax(7, qRound(caixa.height() * (marca_.size() > 6 ? 0.34 : 0.46))));
    // shrink until the word fits its box
    while (f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(marca_) > caixa.width() - 4)
      f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(caixa, Qt::AlignCenter, marca_);
    return;
  }
  if (fallback_) {
    p.setFont(MaterialIcons::font(18));
    p.setPen(QColor(0x64, 0x74, 0x8B));
    p.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(fallbackIcon_));
    return;
  }
  if (svg_) {
    svg_->render(&p, QRectF(rect()));
    return;
  }
  // Scaled from the untouched original at each paint. The picture keeps its proportions, so spare
  // space is split evenly to centre it.
  const QPixmap esc = raster_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  p.drawPixmap((width() - esc.width()) / 2, (height() - esc.height()) / 2, esc);
}
