/*
 * Resolves a picture reference once, at construction, and paints the result or a placeholder icon.
 * load() tries the forms in order: web address, base64 data, stored file, then the server's copy.
 * Base64 and local data are decoded at once, while web and server pictures arrive later through
 * fetch(). Every result passes through show(), which sets image and source together and emits
 * pictureChanged.
 */
#include "core/widgets/product_image_widget.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/http_fetch.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/produto_midia_downloader.h"

ProductImageWidget::ProductImageWidget(Options options, AppStorageService* storage, ProdutoMidiaDownloader* downloader,
                                       QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      storage_(storage ? storage : &AppStorageService::instance()),
      downloader_(downloader ? downloader : &ProdutoMidiaDownloader::instance()) {
  setObjectName(QStringLiteral("productImage"));
  setFixedSize(options_.width, options_.height);
  // Base64 and local pictures are shown before the constructor returns, so their pictureChanged
  // precedes any connection; callers read source() or showsPicture() for those.
  load();
}

// A side of 48 gives 96; 10 gives 20, raised to 48; 300 gives 600, cut to 512.
QSize ProductImageWidget::decodeSize(double width, double height) {
  auto side = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 2)), 48, 512); };
  return {side(width), side(height)};
}

bool ProductImageWidget::looksLikeBase64(const QString& ref) {
  return ref.contains(QStringLiteral("base64,")) ||
         (ref.size() > 100 && !ref.contains(QLatin1Char('\\')) && !ref.contains(QLatin1Char('/')));
}

QImage ProductImageWidget::decode(const QByteArray& bytes) const {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize box = decodeSize(options_.width, options_.height);
  const QSize full = reader.size();
  // Only shrinks, never enlarges, and keeps the proportions: a 2000 x 1000 picture for a 96 x 96
  // box is read as 96 x 48. When the size cannot be told beforehand, the picture is read in full.
  if (full.isValid() && (full.width() > box.width() || full.height() > box.height())) {
    reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
  }
  return reader.read();
}

void ProductImageWidget::show(QImage image, Source source) {
  image_ = std::move(image);
  // A null image means placeholder whatever source was passed, so callers can hand over a failed
  // decode unchecked.
  source_ = image_.isNull() ? Source::placeholder : source;
  update();
  emit pictureChanged();
}

void ProductImageWidget::fetch(const QString& url, Source source) {
  url_ = url;
  QPointer<ProductImageWidget> self(this);
  // The work captures only the address, and the callback checks the guarded pointer, because the
  // widget may be destroyed before the answer comes.
  runInBackground<HttpFetch::Result>(
      this, [url] { return HttpFetch::get(url, 20); },
      [self, source](HttpFetch::Result r, std::exception_ptr error) {
        if (!self) return;
        if (error || r.status != 200 || r.body.isEmpty()) {
          self->show({}, Source::placeholder);
          return;
        }
        self->show(self->decode(r.body), source);
      });
}

bool ProductImageWidget::tryBase64(const QString& ref) {
  const qsizetype at = ref.lastIndexOf(QStringLiteral("base64,"));
  QString data = at >= 0 ? ref.mid(at + 7).trimmed() : ref;
  // Line breaks inside the data would make the strict decoding below fail.
  data.remove(QRegularExpression(QStringLiteral("\\s")));
  const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return false;
  const QImage img = decode(decoded.decoded);
  if (img.isNull()) return false;
  show(img, Source::base64);
  return true;
}

void ProductImageWidget::load() {
  const QString ref = options_.imageRef.trimmed();
  if (ref.isEmpty()) return;
  if (ref.startsWith(QStringLiteral("http://")) || ref.startsWith(QStringLiteral("https://"))) {
    fetch(ref, Source::web);
    return;
  }
  // A false return has changed nothing, so a long file name mistaken for base64 still goes on to
  // the file lookup.
  if (looksLikeBase64(ref) && tryBase64(ref)) return;
  try {
    const QString local = storage_->resolvePathSync(ref, options_.preferThumbnail);
    const QFileInfo info(local);
    // An empty file counts as missing and is asked from the server.
    if (!local.isEmpty() && info.isFile() && info.size() > 0) {
      QFile file(local);
      if (file.open(QIODevice::ReadOnly)) show(decode(file.readAll()), Source::localFile);
      return;
    }
    QString remote = ref;
    remote.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Nobody waits for this download; the picture shown now comes from the fetch below.
    downloader_->downloadImageFile(remote, true, [](bool) {});
    const QString base = downloader_->baseUrl();
    if (base.isEmpty()) return;  // no server known: the placeholder stays
    fetch(base + QStringLiteral("/media/") + remote, Source::server);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProductImageWidget] Imagem indisponível: ") + QString::fromUtf8(e.what()));
    show({}, Source::placeholder);
  }
}

void ProductImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = options_.borderRadius;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor border = QColor::fromRgb(AppColors::kBorder);
  if (image_.isNull()) {
    p.setPen(QPen(border, 1));
    p.setBrush(QColor::fromRgb(AppColors::kSurface));
    p.drawRoundedRect(box, r, r);
    const int side = std::min(width(), height()) / 2;
    // Half the shorter side, 24 for a 48 px box; a tiny box still gets a font size of at least 1.
    p.setFont(MaterialIcons::font(std::max(1, side)));
    p.setPen(QColor::fromRgb(AppColors::kTextFaint));
    p.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("inventory_2_outlined")));
    return;
  }
  QPainterPath clip;
  clip.addRoundedRect(box, r, r);
  p.setPen(Qt::NoPen);
  p.setBrush(options_.backgroundColor);
  p.drawPath(clip);
  p.save();
  p.setClipPath(clip);
  const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
  // In a 48 px box the inner area is 44 x 44: a 96 x 48 picture becomes 44 x 22 with contain and
  // 88 x 44 with cover, where the clip cuts the overflow.
  const QSizeF scaled =
      QSizeF(image_.size())
          .scaled(inner.size(), options_.fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(inner.center().x() - scaled.width() / 2, inner.center().y() - scaled.height() / 2, scaled.width(),
                      scaled.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);  // low filtering quality
  p.drawImage(target, image_);
  p.restore();
  // Drawn after the clip is lifted, so the border lies over the picture's edge.
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, r, r);
}
