/*
 * Creates the product_images table with its indexes and brings older pictures into the managed
 * storage. Each product's foto_path is sorted by its form: embedded Base64 and absolute paths are
 * stored as files and the column is rewritten, while a path already under products/ only receives
 * its missing image row. The company logo's absolute path is converted in the same way. Failures
 * are logged per product, so one bad picture does not stop the others, and values left unconverted
 * are tried again at the next run.
 */
#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/migrations/database_migrations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"

namespace DatabaseMigrations {

namespace {

// Decides which of the move functions gets a value; other means that the value is left untouched.
enum class Kind { base64, absolutePath, managed, other };

// Strict Base64 of an image: texts of JPEG pictures begin with "/", so a leading slash
// alone does not make a path.
std::optional<QByteArray> decodeImageBase64(const QString& text) {
  QString payload = text;
  const qsizetype marker = payload.lastIndexOf(QLatin1String("base64,"));
  // The 7 is the length of "base64,". In "data:image/png;base64,iVBO" the marker is at 15, so the
  // payload starts at 22. Text without a marker is taken whole.
  if (marker >= 0) payload = payload.mid(marker + 7).trimmed();
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Line breaks inside the text would otherwise make the strict decoding below fail.
  payload.remove(blanks);
  const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Empty text decodes without an error, so the empty result needs its own test. Whether the bytes
  // are a picture is not checked here.
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.isEmpty()) {
    return std::nullopt;
  }
  return decoded.decoded;
}

// Recognises Windows, Unix and network forms on every platform, since a database may come from
// another system.
bool isAbsolutePath(const QString& v) {
  return v.contains(QLatin1String(":\\")) || v.startsWith(QLatin1Char('/')) || v.startsWith(QLatin1String("\\\\"));
}

// The order of the tests matters: Base64 is ruled out before paths, because the text of a JPEG
// starts with "/9j/" and would otherwise pass for an absolute path.
Kind classify(const QString& v) {
  // Long text without any slash is taken as Base64 undecoded; if that proves wrong, moveBase64
  // logs it and the value stays.
  if (v.contains(QLatin1String("base64,")) ||
      (v.size() > 100 && !v.contains(QLatin1Char('\\')) && !v.contains(QLatin1Char('/')))) {
    return Kind::base64;
  }
  // Neither a backslash nor a dot occurs in standard Base64, so such values skip the decoding. A
  // path like /fotos/loja uses only Base64 characters, hence the bytes must also be recognised as
  // an image.
  if (!v.contains(QLatin1Char('\\')) && !v.contains(QLatin1Char('.'))) {
    if (const auto bytes = decodeImageBase64(v); bytes && ImageStorageService::detectMimeType(*bytes)) {
      return Kind::base64;
    }
  }
  if (isAbsolutePath(v)) return Kind::absolutePath;
  if (v.startsWith(QLatin1String("products/"))) return Kind::managed;
  return Kind::other;
}

// A missing file is only forgotten when its path is a local path of this computer whose
// folder is still here; a path of another computer (another drive layout, a network
// share) keeps its value, so moving a database does not lose its pictures.
bool belongsToThisMachine(const QString& path) {
  if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) return false;
#ifdef Q_OS_WIN
  const bool nativeForm = path.size() > 2 && path.at(1) == QLatin1Char(':');
#else
  const bool nativeForm = path.startsWith(QLatin1Char('/'));
#endif
  // The folder test keeps the value when, say, a removable drive is unplugged.
  return nativeForm && QFileInfo(path).absoluteDir().exists();
}

// Called only after the file is confirmed, so foto_path is not pointed at a picture still in
// staging.
void recordImage(DatabaseExecutor& db, const QString& productId, const QString& fileName,
                 const ImageConfirmedResult& c) {
  const QString agora = SchemaSupport::agoraIsoUtc();
  db.rawUpdate(QStringLiteral("UPDATE produtos SET foto_path = ? WHERE id = ?"), {c.relativePath, productId});
  db.insert(QStringLiteral("product_images"),
            {{QStringLiteral("id"), c.id},
             {QStringLiteral("uuid"), c.id},
             {QStringLiteral("product_id"), productId},
             {QStringLiteral("file_name"), fileName},
             {QStringLiteral("relative_path"), c.relativePath},
             {QStringLiteral("thumb_relative_path"), c.thumbRelativePath},
             {QStringLiteral("mime_type"), c.mimeType},
             {QStringLiteral("file_size"), c.fileSize},
             {QStringLiteral("width"), c.width},
             {QStringLiteral("height"), c.height},
             {QStringLiteral("hash_sha256"), c.hashSha256},
             {QStringLiteral("version"), 1},
             {QStringLiteral("is_primary"), 1},
             {QStringLiteral("sync_status"), QStringLiteral("LOCAL_ONLY")},
             {QStringLiteral("criado_em"), agora},
             {QStringLiteral("atualizado_em"), agora}},
            ConflictAlgorithm::Replace);
}

// The column changes only in recordImage, the last step; a failure before it leaves the Base64
// text in place for another attempt.
void moveBase64(DatabaseExecutor& db, const QString& productId, const QString& value) {
  try {
    const auto bytes = decodeImageBase64(value);
    if (!bytes) throw AppException(QStringLiteral("conteúdo Base64 inválido"));
    ImageStorageService& images = ImageStorageService::instance();
    const ImageStorageResult staged = images.processAndStageTemp(*bytes);
    const ImageConfirmedResult confirmed = images.confirmProductImage(staged);
    recordImage(db, productId, productId + staged.extension, confirmed);
    SchemaSupport::log(QStringLiteral("[Migration] Produto %1 migrado de Base64 para storage local: %2")
                           .arg(productId, confirmed.relativePath));
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Falha ao migrar Base64 do produto %1: %2").arg(productId, GuardState::describe(e)));
  }
}

// There are three outcomes: an existing file is imported, a file gone from this computer is
// forgotten, and any other missing path is kept without a log entry.
void moveAbsolutePath(DatabaseExecutor& db, const QString& productId, const QString& path) {
  try {
    if (QFileInfo::exists(path)) {
      ImageStorageService& images = ImageStorageService::instance();
      const ImageStorageResult staged = images.importFromFile(path);
      const ImageConfirmedResult confirmed = images.confirmProductImage(staged);
      recordImage(db, productId, QFileInfo(path).fileName(), confirmed);
      SchemaSupport::log(QStringLiteral("[Migration] Produto %1 migrado de caminho absoluto para storage local: %2")
                             .arg(productId, confirmed.relativePath));
    } else if (belongsToThisMachine(path)) {
      // Logged before the column is cleared, so the log keeps the old path.
      SchemaSupport::log(
          QStringLiteral("[Migration] Aviso: Arquivo externo do produto %1 não existe mais: %2").arg(productId, path));
      db.rawUpdate(QStringLiteral("UPDATE produtos SET foto_path = NULL WHERE id = ?"), {productId});
    }
  } catch (const std::exception& e) {
    SchemaSupport::log(QStringLiteral("[Migration] Falha ao migrar caminho absoluto do produto %1: %2")
                           .arg(productId, GuardState::describe(e)));
  }
}

// Any image row not marked deleted is enough to stop here, which keeps repeated runs from adding
// duplicates.
void recordManagedPath(DatabaseExecutor& db, const QString& productId, const QString& path) {
  if (!db.rawQuery(QStringLiteral("SELECT id FROM product_images WHERE product_id = ? AND deletado_em IS NULL LIMIT 1"),
                   {productId})
           .isEmpty()) {
    return;
  }
  const QString id = SchemaSupport::novoUuidV7();
  const QString agora = SchemaSupport::agoraIsoUtc();
  // The picture is not opened: type and size are fixed values, and dimensions and thumbnail are
  // left out. On a key conflict the existing row wins, unlike in recordImage.
  db.insert(QStringLiteral("product_images"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("uuid"), id},
             {QStringLiteral("product_id"), productId},
             {QStringLiteral("file_name"), path.section(QLatin1Char('/'), -1)},
             {QStringLiteral("relative_path"), path},
             {QStringLiteral("mime_type"), QStringLiteral("image/jpeg")},
             {QStringLiteral("file_size"), 0},
             {QStringLiteral("hash_sha256"), QString()},
             {QStringLiteral("version"), 1},
             {QStringLiteral("is_primary"), 1},
             {QStringLiteral("sync_status"), QStringLiteral("LOCAL_ONLY")},
             {QStringLiteral("criado_em"), agora},
             {QStringLiteral("atualizado_em"), agora}},
            ConflictAlgorithm::Ignore);
}

void moveProductPictures(DatabaseExecutor& db) {
  const DbRows rows = db.rawQuery(QStringLiteral(
      "SELECT id, foto_path FROM produtos WHERE foto_path IS NOT NULL AND foto_path != '' AND deletado_em IS NULL"));
  for (const DbRow& row : rows) {
    const QVariant idV = row.value(QStringLiteral("id"));
    const QVariant pathV = row.value(QStringLiteral("foto_path"));
    if (idV.isNull() || pathV.isNull()) continue;
    const QString id = idV.toString();
    const QString value = pathV.toString().trimmed();
    // The query excludes only NULL and '', so a value of blanks gets this far.
    if (value.isEmpty()) continue;
    switch (classify(value)) {
      case Kind::base64:
        moveBase64(db, id, value);
        break;
      case Kind::absolutePath:
        moveAbsolutePath(db, id, value);
        break;
      case Kind::managed:
        recordManagedPath(db, id, value);
        break;
      case Kind::other:
        break;
    }
  }
}

void moveCompanyLogo(DatabaseExecutor& db) {
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'logo_path' LIMIT 1"));
  if (rows.isEmpty()) return;
  const QString value = rows.first().value(QStringLiteral("valor")).toString();
  // A logo already converted to a relative path ends here, as does an empty value.
  if (!isAbsolutePath(value)) return;
  QFile file(value);
  // Unlike a product's picture, a missing logo file never clears the setting.
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Não foi possível ler %1.").arg(value));
  const QString relative = ImageStorageService::instance().importCompanyLogo(file.readAll());
  db.rawUpdate(QStringLiteral("UPDATE configuracoes SET valor = ? WHERE chave = 'logo_path'"), {relative});
  SchemaSupport::log(QStringLiteral("[Migration] Logomarca da empresa migrada com sucesso: %1").arg(relative));
}

}  // namespace

void garantirEstruturaProductImages(DatabaseExecutor& db) {
  // Storage comes first because the moves below write into it, but a failure here must not prevent
  // the table from being created.
  try {
    AppStorageService::instance().initialize();
    ImageStorageService::instance().cleanOldTempFiles();
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Aviso ao inicializar AppStorageService: %1").arg(GuardState::describe(e)));
  }

  // the same statement a new file is created with
  QString create = BaseSchemaDdl::find(QStringLiteral("product_images"))->create;
  // Depends on the exact opening words of the base statement; without the replacement, a file that
  // already has the table would fail at the next line.
  create.replace(QStringLiteral("CREATE TABLE product_images"),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS product_images"));
  // This and the indexes stand outside the try blocks, so a failure reaches the caller.
  db.execute(create);
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_images_prod ON product_images(product_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_images_uuid ON product_images(uuid)"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_product_images_primary ON product_images(product_id, is_primary)"));

  try {
    moveProductPictures(db);
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Erro ao migrar imagens legadas de produtos: %1").arg(GuardState::describe(e)));
  }
  // Has its own try block, so trouble with the product pictures does not hold back the logo.
  try {
    moveCompanyLogo(db);
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Erro ao migrar logomarca legada da empresa: %1").arg(GuardState::describe(e)));
  }
}

}  // namespace DatabaseMigrations
