#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class AppStorageService;
class ProdutoMidiaDownloader;

// A product's picture from whatever its row holds: a web address, base64 data or a stored
// file name. A stored file missing here is requested from the central server in the
// background and shown from the server meanwhile; anything that fails shows a placeholder.
class ProductImageWidget : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProductImageWidget)

 public:
  enum class Fit { contain, cover };
  enum class Source { placeholder, web, base64, localFile, server };

  struct Options {
    QString imageRef;
    int width = 48;
    int height = 48;
    Fit fit = Fit::contain;
    int borderRadius = 6;
    QColor backgroundColor = Qt::white;
    bool preferThumbnail = true;
  };

  explicit ProductImageWidget(Options options, AppStorageService* storage = nullptr,
                              ProdutoMidiaDownloader* downloader = nullptr, QWidget* parent = nullptr);

  // Where the picture comes from (placeholder while nothing could be shown).
  Source source() const { return source_; }
  bool showsPicture() const { return !image_.isNull(); }
  // The address fetched for a web or server picture (empty otherwise).
  QString fetchedUrl() const { return url_; }
  QImage image() const { return image_; }

  // Pictures are decoded at twice the box, kept within 48..512 on each side.
  static QSize decodeSize(double width, double height);
  // True when the reference is taken as base64 data before anything else.
  static bool looksLikeBase64(const QString& trimmedRef);

  QSize sizeHint() const override { return {options_.width, options_.height}; }

 signals:
  // After every change of what is shown.
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  bool tryBase64(const QString& ref);
  void fetch(const QString& url, Source source);
  void show(QImage image, Source source);
  QImage decode(const QByteArray& bytes) const;

  Options options_;
  AppStorageService* storage_;
  ProdutoMidiaDownloader* downloader_;
  Source source_ = Source::placeholder;
  QImage image_;
  QString url_;
};
