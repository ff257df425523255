/*
 * Draws small pictures in memory, passes them through the photo service and checks the crop, the
 * turn, the file checks and the files it stores. Flat colour areas let a few sampled pixels tell
 * which part of the picture survived and which way up it is. Processing returns the bytes of a
 * photo and a thumbnail; storing writes both to the user's folder, and storing and removing each
 * leave an audit row. The fixture points the storage at a temporary folder, so no real data is
 * touched.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "auth_test_fixture.h"
#include "core/app_exception.h"
#include "core/storage/app_storage_service.h"
#include "services/usuarios/usuario_foto_service.h"

namespace {

// The quality of 95 matters for JPEG, where it keeps flat colours close enough for the loose
// limits used below; PNG keeps the pixels exact.
QByteArray codificar(const QImage& img, const char* formato) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, formato, 95);
  return out;
}

// Three bands side by side: red | green | blue, the middle one `meio` pixels wide.
QImage faixas(int w, int h, int esquerda, int meio) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, x < esquerda ? qRgb(255, 0, 0) : x < esquerda + meio ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
  return img;
}

// A JPEG with an EXIF block that says "turn 90 degrees clockwise to view" (orientation 6).
QByteArray jpegComOrientacao6(const QImage& img) {
  const QByteArray jpg = codificar(img, "JPEG");
  // The length is passed by hand because the literal holds zero bytes, and a plain string
  // constructor would stop at the first.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  tiff += QByteArray("\x01\x00", 2);                                           // one entry
  tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12);  // Orientation = 6
  tiff += QByteArray(4, '\0');
  const QByteArray corpo = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray app1("\xFF\xE1", 2);
  // The segment length is big-endian and counts its own two bytes but not the marker: 6 + 8 + 2 +
  // 12 + 4 = 32 bytes of body, so 34 is written.
  const quint16 tam = qToBigEndian<quint16>(static_cast<quint16>(corpo.size() + 2));
  app1 += QByteArray(reinterpret_cast<const char*>(&tam), 2) + corpo;
  // The block goes right after the JPEG's two-byte start marker, and the rest of the picture
  // follows unchanged.
  return jpg.left(2) + app1 + jpg.mid(2);
}

class FotoTest : public AuthDbTest {
 protected:
  void SetUp() override {
    AuthDbTest::SetUp();
    AppStorageService::Locations loc;
    loc.centralDataDir = base.filePath("central");
    loc.currentDir = loc.appSupportDir = loc.documentsDir = loc.tempDir = base.path();
    storage = std::make_unique<AppStorageService>(loc);
    fotos = std::make_unique<UsuarioFotoService>(*storage);
  }
  // The file is closed when f goes out of scope, so the bytes are on disk before the caller uses
  // the path.
  QString arquivo(const QString& nome, const QByteArray& bytes) {
    QFile f(base.filePath(nome));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  }
  // Declared first and so destroyed last: the folder outlives the two services that work in it.
  QTemporaryDir base;
  std::unique_ptr<AppStorageService> storage;
  std::unique_ptr<UsuarioFotoService> fotos;
};

}  // namespace

TEST_F(FotoTest, CentredSquareUprightAndBothSizes) {
  // 1000 x 600: the square starts at x = 200 and is all green
  const auto r = UsuarioFotoService::processarERecortarQuadrado(codificar(faixas(1000, 600, 200, 600), "PNG"));
  const QImage foto = QImage::fromData(r.fotoBytes, "JPEG");
  const QImage thumb = QImage::fromData(r.thumbBytes, "JPEG");
  EXPECT_EQ(foto.size(), QSize(512, 512));
  EXPECT_EQ(thumb.size(), QSize(128, 128));
  // The points lie 3 pixels inside the left, right and bottom edges, where a crop that is off
  // centre would let red or blue in. The limits are loose because JPEG does not keep colours
  // exactly.
  for (const QPoint p : {QPoint(3, 3), QPoint(508, 256), QPoint(256, 508)}) {
    const QColor c = foto.pixelColor(p);
    EXPECT_GT(c.green(), 200) << p.x() << "," << p.y();
    EXPECT_LT(c.red() + c.blue(), 80) << p.x() << "," << p.y();
  }
  // small pictures are enlarged
  EXPECT_EQ(QImage::fromData(
                UsuarioFotoService::processarERecortarQuadrado(codificar(faixas(300, 300, 0, 300), "PNG")).fotoBytes)
                .size(),
            QSize(512, 512));

  // stored 800 x 400 sideways (red on top half): upright it is 400 x 800, red on the right
  QImage deitada(800, 400, QImage::Format_RGB32);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 800; ++x) deitada.setPixel(x, y, y < 200 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  const auto girada = UsuarioFotoService::processarERecortarQuadrado(jpegComOrientacao6(deitada));
  const QImage g = QImage::fromData(girada.fotoBytes);
  // Both points are on the same row, so without the turn they would have the same colour. Upright,
  // the colours meet at x = 200 of 400, which is 256 of 512: 490 falls in the red and 20 in the
  // blue.
  EXPECT_GT(g.pixelColor(490, 256).red(), 200);
  EXPECT_GT(g.pixelColor(20, 256).blue(), 200);
}

TEST_F(FotoTest, FileIsJudgedByContentAndExactSize) {
  QByteArray png = codificar(faixas(40, 40, 10, 20), "PNG");
  const QByteArray jpg = codificar(faixas(40, 40, 10, 20), "JPEG");
  EXPECT_TRUE(fotos->validarArquivo(arquivo("foto.png", jpg)).has_value());  // a JPEG named .png
  EXPECT_THROW(fotos->validarArquivo(arquivo("texto.jpg", "isto não é uma imagem, apenas texto")), AppException);
  EXPECT_THROW(fotos->validarArquivo(arquivo("curto.jpg", "abc")), AppException);
  // A missing file gives an empty result, while one with unusable content throws; callers have to
  // handle both.
  EXPECT_FALSE(fotos->validarArquivo(base.filePath("nao-existe.jpg")).has_value());

  // PNG ignores bytes after its end: pad it to the limit, then one byte over
  png.append(QByteArray(UsuarioFotoService::kTamanhoMaximo - png.size(), '\0'));
  // The limit itself is still accepted: the size is exactly kTamanhoMaximo here and one more in
  // the next case.
  EXPECT_TRUE(fotos->validarArquivo(arquivo("limite.png", png)).has_value());
  try {
    fotos->validarArquivo(arquivo("grande.png", png + '\0'));
    FAIL() << "accepted one byte over the limit";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "Arquivo muito grande. O tamanho máximo permitido é de 10 MB.");
  }

  // no known signature, but the decoder reads it
  EXPECT_EQ(UsuarioFotoService::detectMimeType(codificar(faixas(4, 4, 1, 1), "PPM")).value_or("?"), "image/valid");
  // Processing does its own check of the bytes and does not rely on validarArquivo having run
  // before.
  EXPECT_THROW(UsuarioFotoService::processarERecortarQuadrado("texto qualquer"), AppException);
}

TEST_F(FotoTest, StoreReplacesOldFilesRemoveKeepsFolderAndBothAreAudited) {
  const auto r = UsuarioFotoService::processarERecortarQuadrado(codificar(faixas(60, 60, 20, 20), "PNG"));
  const QString caminho = fotos->salvarFotoUsuario(r, "u-1", "Ana");
  const QDir pasta = QFileInfo(caminho).dir();
  EXPECT_TRUE(caminho.endsWith(".jpg"));
  EXPECT_TRUE(pasta.path().endsWith("data/users/u-1"));
  // One file is the photo and the other its thumbnail.
  EXPECT_EQ(pasta.entryList(QDir::Files).size(), 2);
  EXPECT_EQ(fotos->salvarFotoUsuario(r, "u-1", "Ana"), caminho);  // same picture, same names
  const auto outra = UsuarioFotoService::processarERecortarQuadrado(codificar(faixas(60, 60, 0, 60), "PNG"));
  EXPECT_NE(fotos->salvarFotoUsuario(outra, "u-1", "Ana"), caminho);
  // Still two: a new picture gets new names, so the old pair has to be deleted or it would pile
  // up.
  EXPECT_EQ(pasta.entryList(QDir::Files).size(), 2);

  fotos->removerFotoUsuario("u-1", "Ana");
  EXPECT_TRUE(pasta.exists());
  EXPECT_TRUE(pasta.entryList(QDir::Files).isEmpty());
  // A user with no folder is no error, and the removal is audited all the same.
  fotos->removerFotoUsuario("u-sem-pasta", "Bia");
  // Three saves, three rows: storing the same picture again counts too.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'usuario.foto_atualizada'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE evento = 'usuario.foto_removida'"), 2);

  // The id becomes a folder name under data/users, so one that steps out of that folder is
  // refused.
  EXPECT_THROW(fotos->salvarFotoUsuario(r, "../fora", "X"), AppException);
}
