/*
 * Fills products with each form a picture reference can take, runs the picture step of the
 * migrations, and compares the text left in foto_path with the rows of product_images and the
 * files under the images folder. References that can be read turn into managed files with a
 * thumbnail, a local path whose file is missing is cleared, and the rest keep their text. The
 * company logo goes through the same step. A second run on the result must leave the database
 * fingerprint as it was.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "schema_fixture.h"
#include "core/storage/app_storage_service.h"

namespace {

using ProductImagesStructureTest = SchemaTest;

// Encodes a plain filled picture in memory. The format name is compared as written, so just "PNG"
// in capitals takes the transparent branch.
QByteArray imageBytes(const char* format, int w, int h) {
  const bool alpha = QByteArray(format) == "PNG";  // the PNG one keeps transparency
  QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  img.fill(alpha ? QColor(0, 128, 0, 100) : QColor(Qt::darkGreen));
  QByteArray out;
  // The buffer writes straight into out, so the encoded bytes are there once save returns.
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

// Paths kept in the database are relative to this folder, so the checks below join them to it
// before they look for a file.
QString imagesDir() { return QDir(AppStorageService::instance().getBaseDirPath()).filePath(QStringLiteral("images")); }

// The id also serves as the internal code, which keeps both distinct between products. With no
// value for deletado, an empty variant is bound as NULL and the product counts as not deleted.
void addProduct(DatabaseExecutor& db, const QString& id, const QVariant& foto, const QVariant& deletado = {}) {
  db.execute(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, foto_path, deletado_em, criado_em, "
                            "atualizado_em) VALUES (?, ?, 'P', ?, ?, 'x', 'x')"),
             {id, id, foto, deletado});
}

// The product must exist, as the first row is taken without looking at the size of the result.
QVariant foto(DatabaseExecutor& db, const QString& id) {
  return db.rawQuery(QStringLiteral("SELECT foto_path FROM produtos WHERE id = ?"), {id})
      .first()
      .value(QStringLiteral("foto_path"));
}

TEST_F(ProductImagesStructureTest, LegacyPicturesBecomeManagedFiles) {
  auto db = openAsNewProcess();
  const QByteArray jpeg = imageBytes("JPG", 40, 30);
  const QString rawJpeg = QString::fromLatin1(jpeg.toBase64());
  // A JPEG starts with byte 0xFF, whose top six bits are 63, and base64 writes 63 as '/'. Bare
  // base64 of a JPEG thus looks like an absolute path, and the migration has to tell the two
  // apart.
  ASSERT_TRUE(rawJpeg.startsWith(QLatin1Char('/')));
  const QString pngUri =
      QStringLiteral("data:image/png;base64,") + QString::fromLatin1(imageBytes("PNG", 20, 20).toBase64());
  QFile external(dir_.filePath(QStringLiteral("foto externa.jpg")));
  ASSERT_TRUE(external.open(QIODevice::WriteOnly));
  external.write(jpeg);
  // Closing writes out what is still buffered, so the migration reads the whole picture.
  external.close();
  const QString gone = dir_.filePath(QStringLiteral("sumiu.jpg"));  // its folder is here: a local path
  const QString otherMachine = QStringLiteral("/pasta/de/outro/computador/foto.jpg");
  const QString windows = QStringLiteral("C:\\Fotos\\arroz.jpg");
  const QString undecodable = QStringLiteral("data:image/jpeg;base64,AAAAAAAAAAAAAAAA");

  addProduct(*db, QStringLiteral("uri"), pngUri);
  addProduct(*db, QStringLiteral("raw"), rawJpeg);
  addProduct(*db, QStringLiteral("file"), external.fileName());
  addProduct(*db, QStringLiteral("gone"), gone);
  addProduct(*db, QStringLiteral("remote"), otherMachine);
  addProduct(*db, QStringLiteral("win"), windows);
  addProduct(*db, QStringLiteral("bad"), undecodable);
  addProduct(*db, QStringLiteral("managed"), QStringLiteral("products/ab/x.jpg"));
  addProduct(*db, QStringLiteral("relative"), QStringLiteral("fotos/x.jpg"));
  addProduct(*db, QStringLiteral("deleted"), pngUri, QStringLiteral("2024-01-01"));
  // An update, not an insert: it relies on a new file already holding the logo_path row, which is
  // read back at the end.
  db->execute(QStringLiteral("UPDATE configuracoes SET valor = ? WHERE chave = 'logo_path'"), {external.fileName()});

  DatabaseMigrations::garantirEstruturaProductImages(*db);

  for (const QString& id : {QStringLiteral("uri"), QStringLiteral("raw"), QStringLiteral("file")}) {
    const QString rel = foto(*db, id).toString();
    EXPECT_TRUE(rel.startsWith(QStringLiteral("products/"))) << id.toStdString() << " " << rel.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(imagesDir()).filePath(rel))) << rel.toStdString();
    const auto img = db->rawQuery(QStringLiteral("SELECT * FROM product_images WHERE product_id = ?"), {id});
    ASSERT_EQ(img.size(), 1) << id.toStdString();
    EXPECT_EQ(img.first().value(QStringLiteral("relative_path")).toString(), rel);
    // A SHA-256 is 32 bytes, so it takes 64 characters in hexadecimal.
    EXPECT_EQ(img.first().value(QStringLiteral("hash_sha256")).toString().size(), 64);
    EXPECT_TRUE(
        QFile::exists(QDir(imagesDir()).filePath(img.first().value(QStringLiteral("thumb_relative_path")).toString())));
  }
  // A data URI carries no file name, so the name is made of the product id and the extension of
  // its type; a picture taken from disk keeps its own name, space included.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT file_name, mime_type FROM product_images WHERE product_id = 'uri'"))
                .first()
                .value(QStringLiteral("file_name"))
                .toString(),
            QStringLiteral("uri.png"));
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT file_name FROM product_images WHERE product_id = 'file'"))
                .first()
                .value(QStringLiteral("file_name"))
                .toString(),
            QStringLiteral("foto externa.jpg"));
  EXPECT_TRUE(QFile::exists(external.fileName()));  // the picked file itself is left alone

  // Just the path whose folder exists here is cleared. A folder unknown to this machine, or a
  // Windows path, may still be good on another one, so that text stays.
  EXPECT_TRUE(foto(*db, QStringLiteral("gone")).isNull());
  EXPECT_EQ(foto(*db, QStringLiteral("remote")).toString(), otherMachine);
  EXPECT_EQ(foto(*db, QStringLiteral("win")).toString(), windows);
  EXPECT_EQ(foto(*db, QStringLiteral("bad")).toString(), undecodable);
  EXPECT_EQ(foto(*db, QStringLiteral("relative")).toString(), QStringLiteral("fotos/x.jpg"));
  // A deleted product is passed over even though its picture could be decoded.
  EXPECT_EQ(foto(*db, QStringLiteral("deleted")).toString(), pngUri);
  const auto managed = db->rawQuery(QStringLiteral("SELECT * FROM product_images WHERE product_id = 'managed'"));
  ASSERT_EQ(managed.size(), 1);
  EXPECT_EQ(managed.first().value(QStringLiteral("mime_type")).toString(), QStringLiteral("image/jpeg"));
  // The test writes no file at products/ab/x.jpg. The row is made from the path alone: the type
  // and name are still known, the size is 0.
  EXPECT_EQ(managed.first().value(QStringLiteral("file_size")).toInt(), 0);
  EXPECT_EQ(managed.first().value(QStringLiteral("file_name")).toString(), QStringLiteral("x.jpg"));
  // The four are uri, raw, file and managed; the other six products get no row.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM product_images")), 4);

  const QString logo = db->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'logo_path'"))
                           .first()
                           .value(QStringLiteral("valor"))
                           .toString();
  EXPECT_TRUE(logo.startsWith(QStringLiteral("company/")));
  EXPECT_TRUE(QFile::exists(QDir(imagesDir()).filePath(logo)));

  // later runs converge: nothing new is written
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaProductImages(*db);
  EXPECT_EQ(fingerprint(*db), once);
  expectHealthy(*db);
}

}  // namespace
