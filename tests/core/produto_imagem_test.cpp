/*
 * Runs product picture storage and the product_images repository against real files and a real
 * database copy. One fixture feeds built image bytes to ImageStorageService, which stages a
 * picture and a thumbnail in a temporary folder and, on confirm, moves them under images; outside
 * programs then measure the results. The other writes rows through ProdutoImagemRepository and
 * counts the sync_outbox rows written with them. Each test gets its own QTemporaryDir, so no files
 * carry over from one test to the next.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"
#include "doubles/outbox_teste.h"
#include "repositories/produto_imagem_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <zlib.h>
#include "support/preparo_do_teste.h"

namespace {

// The photos are judged by programs that are not ours: ImageMagick's identify and sha256sum.
QString rodar(const QString& programa, const QStringList& args) {
  // A missing program yields a readable text instead of an empty one, so the comparison in the
  // test fails with the reason in its message.
  const QString exe = QStandardPaths::findExecutable(programa);
  if (exe.isEmpty()) return QStringLiteral("<%1 não instalado: scripts/setup>").arg(programa);
  QProcess p;
  p.start(exe, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString identify(const QString& formato, const QString& arquivo) {
  return rodar(QStringLiteral("identify"), {QStringLiteral("-format"), formato, arquivo});
}

// Quality 95 differs from the 85 and 80 expected of the stored files, so those checks can pass
// only if the service encodes the picture again.
QByteArray jpeg(const QImage& img) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPG", 95);
  return out;
}

// A landscape picture whose top-left quarter is red, the rest blue.
QImage quadrante(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, Qt::red);
  return img;
}

// Puts an EXIF block saying "turn 90 degrees clockwise to show" right after the start marker.
QByteArray comOrientacao6(const QByteArray& jpegBytes) {
  QByteArray tiff = QByteArray::fromHex(
      "4d4d002a00000008"
      "0001"
      "011200030000000100060000"
      "00000000");
  // The explicit length 6 keeps the two zero bytes; read as a plain C string, the text would end
  // after "Exif".
  QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray seg = QByteArray::fromHex("ffe1");
  // A JPEG segment length counts its own two bytes but not the marker. Here the payload is 6 + 26
  // = 32 bytes, so the length is 34, written high byte first as 00 22.
  const int len = payload.size() + 2;
  seg.append(static_cast<char>(len >> 8)).append(static_cast<char>(len & 0xff)).append(payload);
  return jpegBytes.left(2) + seg + jpegBytes.mid(2);
}

// Members are destroyed in reverse order: the image service goes first, then the storage it was
// built on, and last the folder, which is deleted with its contents.
class ImagemProdutoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AppStorageService::Locations loc;
    // The three locations lie inside the temporary folder, so whichever one the storage service
    // picks as its base, the test stays out of the user's real data.
    loc.centralDataDir = dir_.filePath(QStringLiteral("dados/data"));
    loc.currentDir = dir_.path();
    loc.tempDir = dir_.path();
    storage_ = std::make_unique<AppStorageService>(loc);
    images_ = std::make_unique<ImageStorageService>(*storage_);
  }
  QString tempDir() { return AppStorageService::getTempImagesDirPath(storage_->getBaseDirPath()); }
  QString imagesDir() { return QDir(storage_->getBaseDirPath()).filePath(QStringLiteral("images")); }
  // QDir::Files leaves subfolders out of the count, and a folder that does not exist counts as 0.
  int arquivosTemporarios() { return QDir(tempDir()).entryList(QDir::Files).size(); }

  QTemporaryDir dir_;
  std::unique_ptr<AppStorageService> storage_;
  std::unique_ptr<ImageStorageService> images_;
};

TEST_F(ImagemProdutoTest, LargePhotoIsStoredAtItsSizeAndQualityWithThumbnailAndHash) {
  // The longer side goes from 4000 to 1280, a factor of 0.32, so 3000 becomes 960. For the
  // thumbnail the factor is 0.064, which gives 256 x 192.
  const ImageStorageResult s = images_->processAndStageTemp(jpeg(quadrante(4000, 3000)));
  EXPECT_EQ(s.mimeType, QStringLiteral("image/jpeg"));
  EXPECT_EQ(s.extension, QStringLiteral(".jpg"));
  EXPECT_EQ(identify(QStringLiteral("%w %h %m %Q"), s.tempPath), QStringLiteral("1280 960 JPEG 85"));
  EXPECT_EQ(identify(QStringLiteral("%w %h %m %Q"), s.thumbTempPath), QStringLiteral("256 192 JPEG 80"));
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 960);
  EXPECT_EQ(s.fileSize, QFileInfo(s.tempPath).size());
  // sha256sum prints the hash, a space and then the file name, so the part before the first space
  // is the hash.
  EXPECT_EQ(rodar(QStringLiteral("sha256sum"), {s.tempPath}).section(QLatin1Char(' '), 0, 0), s.hashSha256);
  EXPECT_TRUE(s.thumbTempPath.endsWith(s.tempId + QStringLiteral(".thumb.jpg")));

  const ImageConfirmedResult c = images_->confirmProductImage(s);
  // The first two characters of the id name a subfolder: an id starting with "ab" ends up in
  // products/ab/.
  EXPECT_EQ(c.relativePath, QStringLiteral("products/%1/%2.jpg").arg(s.tempId.left(2), s.tempId));
  const QString final = QDir(imagesDir()).filePath(c.relativePath);
  EXPECT_EQ(rodar(QStringLiteral("sha256sum"), {final}).section(QLatin1Char(' '), 0, 0), c.hashSha256);
  EXPECT_TRUE(QFile::exists(QDir(imagesDir()).filePath(c.thumbRelativePath)));
  // Confirming must take both the picture and its thumbnail out of the temporary folder.
  EXPECT_EQ(arquivosTemporarios(), 0);
  // a second confirm finds nothing staged and answers the same paths
  EXPECT_EQ(images_->confirmProductImage(s).relativePath, c.relativePath);
}

TEST_F(ImagemProdutoTest, ExifTurnedPhotoComesOutUpright) {
  const QByteArray bytes = comOrientacao6(jpeg(quadrante(400, 300)));
  QFile original(dir_.filePath(QStringLiteral("virada.jpg")));
  ASSERT_TRUE(original.open(QIODevice::WriteOnly));
  original.write(bytes);
  original.close();
  // Checks the input first: if identify did not see the turn, the expectations below would say
  // nothing about how the service handles it.
  ASSERT_EQ(identify(QStringLiteral("%[orientation]"), original.fileName()), QStringLiteral("RightTop"));

  const ImageStorageResult s = images_->importFromFile(original.fileName());
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 400);
  EXPECT_EQ(identify(QStringLiteral("%w %h"), s.tempPath), QStringLiteral("300 400"));
  // The pixels are already turned, so a tag left in place would make viewers turn the picture a
  // second time.
  EXPECT_NE(identify(QStringLiteral("%[orientation]"), s.tempPath), QStringLiteral("RightTop"));
  // turned clockwise, the red quarter is now at the top right
  const QString topoDireita = identify(QStringLiteral("%[pixel:p{250,40}]"), s.tempPath);
  // In the 400 x 300 source the red area is 200 x 150. After the turn it is 150 wide and 200 high,
  // covering x 150 to 299 and y 0 to 199, so (250,40) is red and (40,40) is blue.
  const QString topoEsquerda = identify(QStringLiteral("%[pixel:p{40,40}]"), s.tempPath);
  // JPEG is lossy and identify may answer with a name or with numbers, so a near red such as
  // srgb(254,0,0) is accepted too.
  EXPECT_TRUE(topoDireita.contains(QLatin1String("red")) || topoDireita.startsWith(QLatin1String("srgb(25")))
      << topoDireita.toStdString();
  EXPECT_TRUE(topoEsquerda.contains(QLatin1String("blue")) || topoEsquerda.contains(QLatin1String(",25")))
      << topoEsquerda.toStdString();
}

TEST_F(ImagemProdutoTest, UnusableBytesLeaveNoFileBehind) {
  const QByteArray semFormato("abcdefg");  // seven bytes
  QByteArray riff("RIFF\0\0\0\0WEB", 11);  // a WEBP needs twelve
  // This one is recognised as a JPEG and fails later, in decoding, which is why its expected
  // message differs from the two before it.
  QByteArray jpegQuebrado = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(64, 'x');
  // a valid picture too large to open: its header says 16000 x 16000
  QByteArray enorme = QByteArray::fromHex("89504e470d0a1a0a");
  {
    QByteArray ihdr = QByteArray::fromHex("49484452") + QByteArray::fromHex("00003e8000003e800806000000");
    // A PNG checksum covers the chunk's type and data but not its length field, so it is computed
    // before the length is put in front.
    const quint32 crc = static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), static_cast<uInt>(ihdr.size())));
    enorme += QByteArray::fromHex("0000000d") + ihdr;
    for (int shift = 24; shift >= 0; shift -= 8) enorme += static_cast<char>((crc >> shift) & 0xFF);
    const auto crcIdat = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4));
    // The data chunk is empty, so the size message has to come from the header, before any pixel
    // is decoded.
    enorme += QByteArray::fromHex("00000000") + QByteArray("IDAT");
    for (int shift = 24; shift >= 0; shift -= 8) enorme += static_cast<char>((crcIdat >> shift) & 0xFF);
    enorme += QByteArray::fromHex("0000000049454e44ae426082");
  }
  // The limit in the last message follows Qt's allocation limit at 4 bytes per pixel: 256 MB gives
  // 268435456 / 4 / 1000000 = 67 megapixels. The cast comes first so that a limit of 2048 MB or
  // more does not overflow an int.
  const struct {
    QByteArray bytes;
    QString erro;
  } casos[] = {
      {semFormato, QStringLiteral("Não foi possível usar esta imagem: formato não suportado ou arquivo corrompido.")},
      {riff, QStringLiteral("Não foi possível usar esta imagem: formato não suportado ou arquivo corrompido.")},
      {jpegQuebrado, QStringLiteral("Não foi possível processar o conteúdo da imagem.")},
      {enorme, QStringLiteral("Não foi possível usar esta imagem: ela é grande demais (16000 x 16000 pixels). O "
                              "limite é de %1 megapixels; reduza a imagem e tente novamente.")
                   .arg(static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024 / 4 / 1000000)},
  };
  for (const auto& c : casos) {
    // A try block is used instead of EXPECT_THROW because the message shown to the user is
    // compared as well.
    try {
      images_->processAndStageTemp(c.bytes);
      ADD_FAILURE() << "aceitou " << c.bytes.toHex().toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), c.erro);
    }
  }
  EXPECT_EQ(arquivosTemporarios(), 0);
  EXPECT_THROW(images_->importFromFile(dir_.filePath(QStringLiteral("nao-existe.jpg"))), AppException);
}

TEST_F(ImagemProdutoTest, SweepDeletesOnlyFilesOlderThanADay) {
  const ImageStorageResult s = images_->processAndStageTemp(jpeg(quadrante(40, 30)));
  const QDateTime agora = QDateTime::currentDateTime();
  // ReadWrite opens the file without emptying it, and setFileTime needs an open file. A failed
  // ASSERT leaves just this lambda, not the test.
  auto envelhecer = [](const QString& path, const QDateTime& quando) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
  };
  // The picture is a day and a minute old and its thumbnail 23 hours, so the two files of one
  // staging are judged separately, each by its own time.
  envelhecer(s.tempPath, agora.addSecs(-24 * 3600 - 60));
  envelhecer(s.thumbTempPath, agora.addSecs(-23 * 3600));
  // A subfolder among the temporary files must neither stop the sweep nor be counted in its
  // result.
  QDir().mkpath(QDir(tempDir()).filePath(QStringLiteral("pasta")));
  EXPECT_EQ(images_->cleanOldTempFiles(), 1);
  EXPECT_FALSE(QFile::exists(s.tempPath));
  EXPECT_TRUE(QFile::exists(s.thumbTempPath));
}

// --- the product_images rows ---

class ImagemRepositorioTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // The database is fetched after the copy is set up, and the port after the sync service it
  // refers to. The product p1 is the one that imagem() gives its rows to.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    sync_ = std::make_unique<SyncService>(db_);
    port_ = std::make_unique<SyncOutboxPort>(*sync_);
    db_->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                       "VALUES ('p1', '1', 'Arroz', 'x', 'x')"));
  }
  // Takes down in the reverse order: the port before the service it refers to, and the database
  // before the folder holding its file is removed.
  void TearDown() override {
    port_.reset();
    sync_.reset();
    DatabaseHelper::instance().close();
  }

  // Each call builds a new repository on the same db_, so one with the failing outbox and one with
  // the working outbox see the same rows.
  ProdutoImagemRepository repo(bool outboxFalha = false) {
    if (outboxFalha) return ProdutoImagemRepository(db_, quebrado_);
    return ProdutoImagemRepository(db_, *port_);
  }
  static ProdutoImagemModel imagem(const QString& nome, bool primaria) {
    ProdutoImagemModel m;
    m.productId = QStringLiteral("p1");
    m.fileName = nome;
    m.relativePath = QStringLiteral("products/01/") + nome;
    m.mimeType = QStringLiteral("image/jpeg");
    m.hashSha256 = QString(64, QLatin1Char('a'));
    m.isPrimary = primaria;
    return m;
  }
  // A query without a value gives -1, which cannot be mistaken for a real count of 0.
  qint64 outbox(const QString& op) {
    return db_
        ->firstIntValue(
            QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'product_images' AND operation = ?"), {op})
        .value_or(-1);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> port_;
  OutboxDeTeste quebrado_{[](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    throw AppException(QStringLiteral("fila indisponível"));
  }};
};

TEST_F(ImagemRepositorioTest, InsertKeepsOnePrimaryAndQueuesItsOutboxInTheSameTransaction) {
  auto r = repo();
  auto antiga = imagem(QStringLiteral("a.jpg"), true);
  // A minute's difference fixes this row as the oldest, so its place in the list does not hang on
  // how fast the inserts run.
  antiga.criadoEm = QDateTime::currentDateTimeUtc().addSecs(-60);
  r.insert(antiga);
  r.insert(imagem(QStringLiteral("b.jpg"), false));
  const auto nova = imagem(QStringLiteral("c.jpg"), true);
  r.insert(nova);
  const auto lista = r.getByProductId(QStringLiteral("p1"));
  ASSERT_EQ(lista.size(), 3);
  // The primary picture comes first. nova is const, so insert cannot have filled in its id: the
  // model has one from the start.
  EXPECT_EQ(lista[0].id, nova.id);
  EXPECT_TRUE(lista[0].isPrimary);
  EXPECT_FALSE(lista[1].isPrimary);
  EXPECT_FALSE(lista[2].isPrimary);
  EXPECT_EQ(lista[2].id, antiga.id);  // the oldest last
  EXPECT_EQ(outbox(QStringLiteral("INSERT")), 3);

  // without its outbox entry the row is not written either
  EXPECT_THROW(repo(true).insert(imagem(QStringLiteral("d.jpg"), true)), std::exception);
  EXPECT_EQ(r.getByProductId(QStringLiteral("p1")).size(), 3);
  // The failed insert was for a new primary, so the old one must still hold its flag afterwards.
  EXPECT_TRUE(r.getByProductId(QStringLiteral("p1"))[0].isPrimary);
}

TEST_F(ImagemRepositorioTest, SoftDeleteMarksEveryImageAndQueuesADeleteEach) {
  auto r = repo();
  r.insert(imagem(QStringLiteral("a.jpg"), true));
  r.insert(imagem(QStringLiteral("b.jpg"), false));
  r.softDeleteByProductId(QStringLiteral("p1"));
  EXPECT_TRUE(r.getByProductId(QStringLiteral("p1")).isEmpty());
  // Reads the table directly because the repository's own query leaves deleted rows out.
  const DbRows rows = db_->rawQuery(QStringLiteral("SELECT * FROM product_images"));
  ASSERT_EQ(rows.size(), 2);
  for (const DbRow& row : rows) {
    EXPECT_FALSE(row.value("deletado_em").isNull());
    EXPECT_EQ(row.value("delete_reason").toString(), QStringLiteral("Removido pelo usuário na edição"));
    EXPECT_EQ(row.value("is_primary").toInt(), 0);
  }
  EXPECT_EQ(outbox(QStringLiteral("DELETE")), 2);
}

TEST_F(ImagemRepositorioTest, RecordReadsOnlyItsColumns) {
  // The text "1" and the unreadable date are deliberate: the first must not count as true, and the
  // second must be replaced by a valid time.
  const auto m = ProdutoImagemModel::fromMap(
      {{"id", "i1"}, {"product_id", "p1"}, {"is_primary", "1"}, {"criado_em", "não é data"}, {"width", 640}});
  EXPECT_EQ(m.id, QStringLiteral("i1"));
  EXPECT_EQ(m.mimeType, QStringLiteral("image/webp"));
  EXPECT_FALSE(m.isPrimary);  // only the integer 1 or true
  EXPECT_EQ(m.width, 640);
  // The width was given and the height was not; a missing size stays empty instead of becoming 0.
  EXPECT_FALSE(m.height);
  EXPECT_TRUE(m.criadoEm.isValid());
  EXPECT_FALSE(m.uuid.isEmpty());
  // The defaults are filled in on the first read, so reading the written map again must change
  // nothing, the generated uuid included.
  const QVariantMap back = ProdutoImagemModel::fromMap(m.toMap()).toMap();
  EXPECT_EQ(back, m.toMap());
  EXPECT_TRUE(m.toMap().value("criado_em").toString().endsWith(QLatin1Char('Z')));
}

}  // namespace
