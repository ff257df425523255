/*
 * Turns chosen picture files into stored images and hands back paths relative to the images
 * folder, the form AppStorageService resolves later. Product pictures go in two steps:
 * processAndStageTemp writes a main picture and a thumbnail to the temporary folder, then
 * confirmProductImage moves the pair to its final place or cancelTemp drops it; cleanOldTempFiles
 * sweeps up old leftovers. Company logos and ad pictures go straight to their folders. The bytes
 * are tested for a known signature and then decoded before a picture is written, and a refusal
 * reaches the caller as AppException.
 */
#include "core/storage/image_storage_service.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include "core/app_exception.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

namespace {

constexpr int kMainMax = 1280;
constexpr int kThumbSide = 256;
constexpr int kLogoMax = 800;

// A picture whose pixels would not fit the reader's memory limit is refused for its size, with
// the limit named: it is a valid file, only too large to open.
QImage decodeUpright(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the file to the pixels, since product pictures and logos are
  // encoded again from those pixels.
  reader.setAutoTransform(true);
  const QSize tamanho = reader.size();
  // The size is asked for before the pixels are decoded and counted at 4 bytes a pixel. With a
  // limit of 256 MiB, 9000 x 8000 needs 288,000,000 bytes against 268,435,456 and is refused, and
  // the message names 67 megapixels. A limit of 0 means none, and a size the reader cannot tell
  // skips this check.
  const qint64 limiteBytes = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
  if (tamanho.isValid() && limiteBytes > 0 &&
      static_cast<qint64>(tamanho.width()) * tamanho.height() * 4 > limiteBytes) {
    const qint64 megapixels = limiteBytes / 4 / 1000000;
    throw AppException(QStringLiteral("Não foi possível usar esta imagem: ela é grande demais (%1 x %2 pixels). O "
                                      "limite é de %3 megapixels; reduza a imagem e tente novamente.")
                           .arg(tamanho.width())
                           .arg(tamanho.height())
                           .arg(megapixels));
  }
  return reader.read();
}

// Keeps the proportions and also enlarges: 4000 x 3000 at 1280 gives 1280 x 960, and 100 x 50 at
// 256 gives 256 x 128. Callers that must not enlarge compare the size first.
QImage fitLongerSide(const QImage& img, int side, Qt::TransformationMode mode) {
  return img.width() >= img.height() ? img.scaledToWidth(side, mode) : img.scaledToHeight(side, mode);
}

QByteArray encode(const QImage& img, const char* format, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(img)) {
    throw AppException(QStringLiteral("Não foi possível gravar a imagem: %1").arg(writer.errorString()));
  }
  return out;
}

void writeFile(const QString& path, const QByteArray& data) {
  // QSaveFile writes beside the target and renames at commit, so a failure leaves no half-written
  // picture under the final name.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    throw AppException(QStringLiteral("Não foi possível gravar o arquivo de imagem %1.").arg(path));
  }
}

void ensureDir(const QString& dir) {
  if (!QDir().mkpath(dir)) throw AppException(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir));
}

// Must agree with thumbnailName in app_storage_service.cpp, which looks for this form.
QString thumbName(const QString& id, const QString& ext) { return id + QStringLiteral(".thumb") + ext; }

}  // namespace

ImageStorageService& ImageStorageService::instance() {
  static ImageStorageService service(AppStorageService::instance());
  return service;
}

ImageStorageService::ImageStorageService(AppStorageService& storage) : storage_(storage) {}

// Looks at the leading bytes alone, so a match does not prove a whole picture; the callers decode
// afterwards. RIFF is shared with WAV and AVI, hence the WEBP mark at bytes 8 to 11.
std::optional<QString> ImageStorageService::detectMimeType(const QByteArray& b) {
  if (b.size() < 8) return std::nullopt;
  const auto* u = reinterpret_cast<const unsigned char*>(b.constData());
  if (u[0] == 0xFF && u[1] == 0xD8 && u[2] == 0xFF) return QStringLiteral("image/jpeg");
  if (b.startsWith(QByteArray::fromHex("89504E470D0A1A0A"))) return QStringLiteral("image/png");
  if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
  if (b.startsWith("GIF")) return QStringLiteral("image/gif");
  if (b.startsWith("BM")) return QStringLiteral("image/bmp");
  return std::nullopt;
}

ImageStorageResult ImageStorageService::importFromFile(const QString& absolutePath) {
  QFile file(absolutePath);
  if (!file.exists()) throw AppException(QStringLiteral("Arquivo original selecionado não foi encontrado."));
  if (!file.open(QIODevice::ReadOnly)) {
    throw AppException(QStringLiteral("Não foi possível ler o arquivo %1.").arg(absolutePath));
  }
  return processAndStageTemp(file.readAll());
}

ImageStorageResult ImageStorageService::processAndStageTemp(const QByteArray& bytes) {
  if (!detectMimeType(bytes)) {
    throw AppException(
        QStringLiteral("Não foi possível usar esta imagem: formato não suportado ou arquivo corrompido."));
  }
  const QImage upright = decodeUpright(bytes);
  if (upright.isNull()) throw AppException(QStringLiteral("Não foi possível processar o conteúdo da imagem."));

  QImage main = upright;
  if (upright.width() > kMainMax || upright.height() > kMainMax) {
    main = fitLongerSide(upright, kMainMax, Qt::SmoothTransformation);
  }
  const QImage thumb = fitLongerSide(upright, kThumbSide, Qt::SmoothTransformation);

  ImageStorageResult r;
  QByteArray mainBytes;
  QByteArray thumbBytes;
  // JPEG has no transparency, so pictures with an alpha channel are stored as PNG; the others
  // become JPEG, whatever format came in.
  if (upright.hasAlphaChannel()) {
    mainBytes = encode(main, "png", -1);
    thumbBytes = encode(thumb, "png", -1);
    r.mimeType = QStringLiteral("image/png");
    r.extension = QStringLiteral(".png");
  } else {
    mainBytes = encode(main.convertToFormat(QImage::Format_RGB32), "jpeg", 85);
    thumbBytes = encode(thumb.convertToFormat(QImage::Format_RGB32), "jpeg", 80);
    r.mimeType = QStringLiteral("image/jpeg");
    r.extension = QStringLiteral(".jpg");
  }
  // Hash of the encoded main picture, not of the chosen file.
  r.hashSha256 = QString::fromLatin1(QCryptographicHash::hash(mainBytes, QCryptographicHash::Sha256).toHex());
  r.tempId = UuidUtil::v7();
  const QString dir = AppStorageService::getTempImagesDirPath(storage_.getBaseDirPath());
  ensureDir(dir);
  r.tempPath = QDir(dir).filePath(r.tempId + r.extension);
  r.thumbTempPath = QDir(dir).filePath(thumbName(r.tempId, r.extension));
  writeFile(r.tempPath, mainBytes);
  try {
    writeFile(r.thumbTempPath, thumbBytes);
  } catch (...) {
    QFile::remove(r.tempPath);  // no half-staged pair
    throw;
  }
  r.width = main.width();
  r.height = main.height();
  r.fileSize = mainBytes.size();
  return r;
}

ImageConfirmedResult ImageStorageService::confirmProductImage(const ImageStorageResult& staged) {
  // The first two characters of the id name a subfolder: an id beginning with 0A goes to
  // products/0a.
  const QString shard = staged.tempId.left(2).toLower();
  const QString dir = QDir(AppStorageService::getProductsImagesDirPath(storage_.getBaseDirPath())).filePath(shard);
  ensureDir(dir);
  const QString mainName = staged.tempId + staged.extension;
  const QString thumb = thumbName(staged.tempId, staged.extension);
  for (const auto& [from, name] : {std::pair{staged.tempPath, mainName}, std::pair{staged.thumbTempPath, thumb}}) {
    // A file already moved is passed over, so confirming the same result again returns the same
    // paths.
    if (!QFile::exists(from)) continue;
    const QString to = QDir(dir).filePath(name);
    // QFile::copy refuses an existing target. The staged file is removed after its copy succeeded,
    // so a failed copy leaves it in the temporary folder.
    QFile::remove(to);
    if (!QFile::copy(from, to)) throw AppException(QStringLiteral("Não foi possível mover a imagem para %1.").arg(to));
    QFile::remove(from);
  }
  ImageConfirmedResult c;
  c.id = staged.tempId;
  c.relativePath = QStringLiteral("products/%1/%2").arg(shard, mainName);
  c.thumbRelativePath = QStringLiteral("products/%1/%2").arg(shard, thumb);
  c.hashSha256 = staged.hashSha256;
  c.width = staged.width;
  c.height = staged.height;
  c.fileSize = staged.fileSize;
  c.mimeType = staged.mimeType;
  return c;
}

void ImageStorageService::cancelTemp(const std::optional<ImageStorageResult>& staged) {
  if (!staged) return;
  // If the main picture cannot be removed the thumbnail stays with it, and cleanOldTempFiles can
  // take both later.
  if (QFile::exists(staged->tempPath) && !QFile::remove(staged->tempPath)) return;
  if (QFile::exists(staged->thumbTempPath)) QFile::remove(staged->thumbTempPath);
}

int ImageStorageService::cleanOldTempFiles() {
  try {
    const QDir dir(AppStorageService::getTempImagesDirPath(storage_.getBaseDirPath()));
    if (!dir.exists()) return 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
      // Files last changed more than 24 hours ago, 86,400,000 ms, go; exactly 24 hours stays. One
      // that cannot be removed is not counted.
      if (info.lastModified().toUTC().msecsTo(now) > 24LL * 3600 * 1000 && QFile::remove(info.absoluteFilePath())) {
        ++removed;
      }
    }
    return removed;
  } catch (const std::exception& e) {
    // A std::exception ends here as a log line and a count of 0, so the clean-up does not stop its
    // caller.
    Log::warn(
        QStringLiteral("[ImageStorageService] Erro na limpeza de temporários: %1").arg(QString::fromUtf8(e.what())));
    return 0;
  }
}

QString ImageStorageService::importCompanyLogo(const QByteArray& bytes) {
  if (!detectMimeType(bytes)) {
    throw AppException(QStringLiteral("Não foi possível usar esta logomarca: formato não suportado."));
  }
  QImage img = decodeUpright(bytes);
  if (img.isNull()) throw AppException(QStringLiteral("Não foi possível processar o arquivo de imagem da logomarca."));
  // Shrinks only: a logo within 800 x 800 keeps its size.
  if (img.width() > kLogoMax || img.height() > kLogoMax) img = fitLongerSide(img, kLogoMax, Qt::FastTransformation);
  const QByteArray png = encode(img, "png", -1);
  const QString dir = AppStorageService::getCompanyImagesDirPath(storage_.getBaseDirPath());
  ensureDir(dir);
  // A new name each time: an earlier logo's file is neither overwritten nor removed.
  const QString name = UuidUtil::v7() + QStringLiteral(".png");
  writeFile(QDir(dir).filePath(name), png);
  return QStringLiteral("company/") + name;
}

QString ImageStorageService::importAdImage(const QString& absolutePath) {
  QFile file(absolutePath);
  if (!file.open(QIODevice::ReadOnly))
    throw AppException(QStringLiteral("Não foi possível ler o arquivo de imagem: ") + absolutePath);
  const QByteArray bytes = file.readAll();
  // the bytes decide, not the name: a renamed document is refused
  if (!detectMimeType(bytes) || decodeUpright(bytes).isNull())
    throw AppException(QStringLiteral("Não foi possível usar esta imagem: formato não suportado."));
  const QString dir = AppStorageService::getAdsImagesDirPath(storage_.getBaseDirPath());
  ensureDir(dir);
  const QString sufixo = QFileInfo(absolutePath).suffix().toLower();
  QString nome;
  // two pictures chosen within one millisecond keep their own files
  for (qint64 ms = QDateTime::currentMSecsSinceEpoch();; ++ms) {
    // Foto.PNG chosen at 1700000000000 becomes ad_1700000000000.png, or ad_1700000000001.png when
    // that name is taken.
    nome = QStringLiteral("ad_%1").arg(ms) + (sufixo.isEmpty() ? QString() : QStringLiteral(".") + sufixo);
    if (!QFileInfo::exists(QDir(dir).filePath(nome))) break;
  }
  // The original bytes are stored, neither scaled nor encoded again; the decoding above is just a
  // test.
  writeFile(QDir(dir).filePath(nome), bytes);
  return QStringLiteral("ads/") + nome;
}
