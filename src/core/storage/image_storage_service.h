#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class AppStorageService;

// A staged image pair (main file and thumbnail) in the temporary images folder.
struct ImageStorageResult {
  QString tempId;
  QString tempPath;
  QString thumbTempPath;
  QString hashSha256;
  int width = 0;
  int height = 0;
  qint64 fileSize = 0;
  QString mimeType;
  QString extension;
};

// A confirmed pair under images/products; paths are relative to the images folder.
struct ImageConfirmedResult {
  QString id;
  QString relativePath;
  QString thumbRelativePath;
  QString hashSha256;
  int width = 0;
  int height = 0;
  qint64 fileSize = 0;
  QString mimeType;
};

// Product photos and the company logo as normalised files under the data folder: checked
// by signature, decoded upright, shrunk, re-encoded, staged, then confirmed or cancelled.
class ImageStorageService {
 public:
  static ImageStorageService& instance();
  explicit ImageStorageService(AppStorageService& storage);

  // "image/jpeg", "image/png", "image/webp", "image/gif", "image/bmp", or nothing.
  static std::optional<QString> detectMimeType(const QByteArray& bytes);

  // Throw AppException with the Portuguese message on unusable input.
  ImageStorageResult importFromFile(const QString& absolutePath);
  ImageStorageResult processAndStageTemp(const QByteArray& bytes);
  ImageConfirmedResult confirmProductImage(const ImageStorageResult& staged);
  void cancelTemp(const std::optional<ImageStorageResult>& staged);
  // Deletes staged files older than 24 hours; returns how many went.
  int cleanOldTempFiles();
  // Returns "company/<id>.png".
  QString importCompanyLogo(const QByteArray& bytes);
  // A campaign picture copied as it is under images/ads after its content is checked;
  // returns "ads/ad_<milliseconds>.<ext>".
  QString importAdImage(const QString& absolutePath);

 private:
  AppStorageService& storage_;
};
