// Product pictures between two terminals' data folders through the central server's stand-in
// process: uploads paged at 30, the same bytes on the other side, failed paths left alone for an
// hour, and server-named paths kept inside the images folder.
#include "services/sync_service/produto_midia_sync_service.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "doubles/outbox_teste.h"
#include "repositories/produto_imagem_repository.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

QByteArray midiaJpeg(int w, int h, Qt::GlobalColor cor) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(cor);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPG", 90);
  return out;
}

// An unreadable file gives an empty text, which cannot equal a real hash, so the comparison fails
// instead of the helper.
QString midiaSha256(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// Creates the parent folders first, since QFile does not. The function returns void because
// ASSERT_TRUE needs that, and a failure there ends this helper but not the calling test.
void midiaEscrever(const QString& arquivo, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// One terminal's data folder, file and media service.
struct LadoMidia {
  // The order matters: the media service holds a raw pointer to the storage, so it is declared
  // last and destroyed first.
  std::unique_ptr<AppStorageService> storage;
  std::shared_ptr<Database> db;
  std::unique_ptr<ProdutoMidiaSyncService> midia;
  QString imagens() const { return QDir(storage->getBaseDirPath()).filePath("images"); }
};

class ProdutoMidiaSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The environment is set before the server starts, because a child process receives its
    // environment at launch and later changes do not reach it.
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-do-teste-de-midia"));
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
  }
  void TearDown() override {
    // The terminals go first, while the server and the clock they point to still exist. The shared
    // database is closed before the folder with its files is deleted.
    lados_.clear();
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // Builds a terminal with its own folder and database, pointed at the one server. The returned
  // reference stays valid when another terminal is added: the vector may move its pointers, but
  // the objects stay where they are.
  LadoMidia& lado(const QString& nome) {
    auto l = std::make_unique<LadoMidia>();
    AppStorageService::Locations loc;
    loc.centralDataDir = dir_.filePath(nome + "/dados/data");
    loc.currentDir = dir_.filePath(nome);
    loc.tempDir = dir_.filePath(nome);
    l->storage = std::make_unique<AppStorageService>(loc);
    BancoModelo::usarCopia(dir_.filePath(nome + ".db"));
    // The shared instance is closed and the file opened through openLocal, so that two terminals
    // can be open at once, each on its own database.
    DatabaseHelper::instance().close();
    l->db = DatabaseHelper::openLocal(dir_.filePath(nome + ".db"));
    ProdutoMidiaSyncService::Dependencias d;
    auto db = l->db;
    // The lambda holds a shared pointer of its own, so the connection lives at least as long as
    // the service that asks for it.
    d.database = [db] { return db; };
    d.storage = l->storage.get();
    const QString url = servidor_->baseUrl() + "/api";
    d.urlApi = [url] { return url; };
    d.deviceId = [nome] { return "device-" + nome; };
    // All terminals read the same manual clock, so advancing it moves time for each of them.
    d.relogio = &relogio_;
    d.uploadMs = d.downloadMs = 5000;
    l->midia = std::make_unique<ProdutoMidiaSyncService>(d);
    lados_.push_back(std::move(l));
    return *lados_.back();
  }
  void produto(LadoMidia& l, const QString& id, const QVariant& foto) {
    {
      // The scope object covers the insert alone. It ends with the inner block, so the media calls
      // a test makes afterwards do not run under it.
      const auto preparo = preparoDoTeste();
      l.db->insert("produtos", {{"id", id},
                                {"codigo_interno", id},
                                {"descricao", "Produto " + id},
                                {"preco_venda_centavos", 100},
                                {"foto_path", foto},
                                {"criado_em", "2026-01-01T00:00:00Z"},
                                {"atualizado_em", "2026-01-01T00:00:00Z"}});
    }
  }
  // Adds a picture row that still has to be uploaded: sync_status is left to the column's default.
  // The row names a thumbnail, but no thumbnail file is written. The product "p-img" is fixed, so
  // the tests create it first.
  void imagemPendente(LadoMidia& l, const QString& id, const QString& caminho, bool comArquivo = true) {
    {
      const auto preparo = preparoDoTeste();
      l.db->insert("product_images", {{"id", id},
                                      {"uuid", id},
                                      {"product_id", "p-img"},
                                      {"file_name", caminho.section('/', -1)},
                                      {"relative_path", caminho},
                                      {"thumb_relative_path", ProdutoMidiaSyncService::nomeMiniatura(caminho)},
                                      {"criado_em", "2026-01-01T00:00:00Z"},
                                      {"atualizado_em", "2026-01-01T00:00:00Z"}});
    }
    // Without the file the row stands for a picture that has vanished from the disk. The content
    // is plain text, since the upload tests need different bytes and not real pictures.
    if (comArquivo) midiaEscrever(QDir(l.imagens()).filePath(caminho), "img-" + id.toUtf8());
  }
  qint64 contar(LadoMidia& l, const QString& sql) { return l.db->firstIntValue(sql).value_or(-1); }
  // The number comes from the server's own report, so it shows the requests that really arrived
  // and not what the client believes it sent.
  int downloadsNoServidor() { return servidor_->midias().value("downloads").toInt(); }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  std::vector<std::unique_ptr<LadoMidia>> lados_;
};

}  // namespace

TEST_F(ProdutoMidiaSyncTest, APictureSavedOnOneTerminalReachesTheOtherWithTheSameHash) {
  LadoMidia& a = lado("a");
  LadoMidia& b = lado("b");
  ImageStorageService imagens(*a.storage);
  // Staging and confirming come first because the row and the product need the final relative
  // path, which confirming returns.
  const ImageConfirmedResult foto =
      imagens.confirmProductImage(imagens.processAndStageTemp(midiaJpeg(640, 480, Qt::red)));
  produto(a, "p1", foto.relativePath);
  OutboxDeTeste fila;
  ProdutoImagemModel m;
  m.productId = "p1";
  m.fileName = foto.relativePath.section('/', -1);
  m.relativePath = foto.relativePath;
  m.thumbRelativePath = foto.thumbRelativePath;
  m.mimeType = foto.mimeType;
  m.hashSha256 = foto.hashSha256;
  {
    const auto preparo = preparoDoTeste();
    ProdutoImagemRepository(a.db, fila).insert(m);
  }

  // The answer is 1 although the picture has a thumbnail as well: the count is of pictures, not of
  // files sent.
  EXPECT_EQ(a.midia->uploadPendingImages(), 1);
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE sync_status = 'SYNCED'"), 1);
  // the product's photo is the same file as its picture row: it is not sent a second time
  EXPECT_EQ(a.midia->uploadPendingImages(), 0);

  // The second terminal knows the path with backslashes, and the file must still be found on the
  // server and saved under the same folders.
  produto(b, "p1", QString(foto.relativePath).replace('/', '\\'));
  EXPECT_EQ(b.midia->syncMissingProductImages(), 1);
  const QString arquivo = QDir(b.imagens()).filePath(foto.relativePath);
  EXPECT_EQ(midiaSha256(arquivo), foto.hashSha256);
  EXPECT_TRUE(QFileInfo::exists(QDir(b.imagens()).filePath(foto.thumbRelativePath)));
  // on disk now: no request
  const int pedidos = downloadsNoServidor();
  // The file is already there, so the answer is true and the server's download count must not
  // move.
  EXPECT_TRUE(b.midia->baixarImagem(foto.relativePath));
  EXPECT_EQ(downloadsNoServidor(), pedidos);

  // a file of zero bytes counts as missing
  QFile(arquivo).resize(0);
  EXPECT_TRUE(b.midia->baixarImagem(foto.relativePath, false));
  // The emptied file was fetched again and has its full content back.
  EXPECT_EQ(midiaSha256(arquivo), foto.hashSha256);
}

TEST_F(ProdutoMidiaSyncTest, UploadsPageAtThirtyRowsFirstThenTheProductsOwnPhotos) {
  LadoMidia& a = lado("a");
  // This product has no photo of its own, so it adds nothing to the photo count below.
  produto(a, "p-img", QVariant());
  for (int i = 0; i < 35; ++i)
    imagemPendente(a, QStringLiteral("img-%1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("products/r%1.jpg").arg(i));
  // The 36th row has no file. It must stay pending without holding up the other 35.
  imagemPendente(a, "img-sem-arquivo", "products/sumiu.jpg", false);
  produto(a, "f1", "products/foto1.jpg");
  produto(a, "f2", "products/foto2.jpg");
  midiaEscrever(QDir(a.imagens()).filePath("products/foto1.jpg"), "foto-1");
  // Just the first photo gets a thumbnail on disk, so the server should end up with one thumbnail
  // and not two.
  midiaEscrever(QDir(a.imagens()).filePath("products/foto1.thumb.jpg"), "mini-1");
  midiaEscrever(QDir(a.imagens()).filePath("products/foto2.jpg"), "foto-2");

  // A call stops at 30 pictures and leaves the photos for later, because the rows have not run out
  // yet.
  EXPECT_EQ(a.midia->uploadPendingImages(), 30);
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE sync_status = 'SYNCED'"), 30);
  // the rest of the rows, then the photos; the thumbnail does not count
  EXPECT_EQ(a.midia->uploadPendingImages(), 5 + 2);
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE sync_status = 'SYNCED'"), 35);
  // The row without a file is skipped and not marked, so it can still be sent if the file turns
  // up.
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE id = 'img-sem-arquivo' AND sync_status <> 'SYNCED'"),
            1);
  // These photos have no product_images row to mark, so their sent paths are remembered
  // separately. Without that record the next call would send them again instead of returning 0.
  const QSet<QString> enviados = a.midia->_caminhosJaEnviados(*a.db);
  EXPECT_EQ(enviados, (QSet<QString>{"products/foto1.jpg", "products/foto2.jpg"}));
  EXPECT_EQ(a.midia->uploadPendingImages(), 0);

  QStringList noServidor;
  for (const QVariant& m : servidor_->midias().value("midias").toList())
    noServidor << m.toMap().value("caminho").toString();
  EXPECT_TRUE(noServidor.contains("products/foto1.thumb.jpg"));
  EXPECT_EQ(noServidor.size(), 35 + 3);  // the pictures (their thumbnails are not on disk), two photos, one thumbnail

  // a refusal marks nothing
  imagemPendente(a, "img-nova", "products/nova.jpg");
  // Status 200 is not enough: the body says the upload was refused, and that must count as a
  // failure. The 503 after it covers a refusal by status, with a body that is not JSON.
  servidor_->definirFalha("/api/media/upload", {200, "{\"sucesso\":false}", "application/json"});
  EXPECT_EQ(a.midia->uploadPendingImages(), 0);
  servidor_->definirFalha("/api/media/upload", {503, "fora", "text/plain"});
  EXPECT_EQ(a.midia->uploadPendingImages(), 0);
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE id = 'img-nova' AND sync_status = 'SYNCED'"), 0);
}

TEST_F(ProdutoMidiaSyncTest, ServerNamedPathsStayInsideTheImagesFolder) {
  // Nothing here creates this folder, so the check must work on a path that does not exist yet.
  const QString pasta = dir_.filePath("x/images");
  // Both kinds of slash are tried, as are drive letters and network paths. In
  // "products/../../fora.jpg" the first step goes down one level and the next two go up, which
  // ends one level above images.
  const struct {
    const char* caminho;
    bool aceito;
  } casos[] = {
      {"products/a.jpg", true},
      {"products\\sub\\a.jpg", true},
      {"../fora.jpg", false},
      {"products/../../fora.jpg", false},
      {"products\\..\\..\\fora.jpg", false},
      {"/etc/passwd", false},
      {"C:/Windows/a.jpg", false},
      {"c:\\a.jpg", false},
      {"//servidor/a.jpg", false},
      {"", false},
      {"..", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    // An empty result means the path was refused.
    const QString alvo = ProdutoMidiaSyncService::caminhoConfinado(pasta, QString::fromLatin1(c.caminho));
    EXPECT_EQ(!alvo.isEmpty(), c.aceito);
    if (!alvo.isEmpty()) {
      // The slash at the end matters: without it a neighbouring folder such as images2 would also
      // match the start.
      EXPECT_TRUE(alvo.startsWith(QDir::cleanPath(pasta) + "/"));
    }
  }

  for (const auto& [c, relativo] : {std::pair<const char*, bool>{"products/a.jpg", true},
                                    {"C:/x.jpg", false},
                                    {"/x.jpg", false},
                                    {"http://h/x.jpg", false},
                                    {"data:image/png;base64,A", false}})
    EXPECT_EQ(ProdutoMidiaSyncService::_caminhoRelativo(QString::fromLatin1(c)), relativo) << c;

  LadoMidia& b = lado("b");
  const int antes = downloadsNoServidor();
  for (const char* c : {"../fora.jpg", "products/../../fora.jpg", "..\\..\\fora.jpg"})
    EXPECT_FALSE(b.midia->baixarImagem(QString::fromLatin1(c))) << c;
  // The refusal has to come before any request, so the server's count stays the same.
  EXPECT_EQ(downloadsNoServidor(), antes);
  // raiz is the folder that holds images. The first two paths would put the file there, and
  // "..\\..\\fora.jpg" one level higher, which is why both places are checked.
  const QDir raiz(QFileInfo(b.imagens()).absolutePath());
  EXPECT_FALSE(raiz.exists("fora.jpg"));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(raiz.absolutePath()).absolutePath() + "/fora.jpg"));
}

TEST_F(ProdutoMidiaSyncTest, APictureMissingOnTheServerIsAskedForAgainOnlyAfterAnHour) {
  LadoMidia& b = lado("b");
  produto(b, "p1", "products/nao-existe.jpg");
  // Nothing was saved, so the result is 0, yet the server counts the request: its number covers
  // failed downloads too.
  EXPECT_EQ(b.midia->syncMissingProductImages(), 0);
  const int depoisDaPrimeira = downloadsNoServidor();
  EXPECT_EQ(depoisDaPrimeira, 1);
  EXPECT_EQ(b.midia->syncMissingProductImages(), 0);
  EXPECT_EQ(downloadsNoServidor(), depoisDaPrimeira);
  // One second past the waiting time is enough for a new attempt. The manual clock makes the jump
  // without a real wait.
  relogio_.advanceSecs(ProdutoMidiaSyncService::kEsperaAposFalhaSecs + 1);
  // The picture is still missing, so the result is again 0; the new attempt shows only in the
  // server's count.
  EXPECT_EQ(b.midia->syncMissingProductImages(), 0);
  EXPECT_EQ(downloadsNoServidor(), depoisDaPrimeira + 1);
  // URLs and data URIs need nothing
  EXPECT_TRUE(b.midia->baixarImagem("https://cdn.exemplo/x.jpg"));
  EXPECT_TRUE(b.midia->baixarImagem("data:image/png;base64,AAAA"));
  // A blank path is neither an address nor a file name, so it is refused instead of being taken as
  // needing nothing.
  EXPECT_FALSE(b.midia->baixarImagem("   "));
}

// The upload runs after a save, on whatever terminal a cashier is logged in: what the server says
// it stored is recorded as the program's own work, whatever that user may do.
TEST_F(ProdutoMidiaSyncTest, WhatTheServerStoredIsRecordedWhoeverIsLoggedIn) {
  LadoMidia& a = lado("a");
  // The rows and files are prepared before the login, so the limited user's rights play no part in
  // creating them.
  produto(a, "p-img", QVariant());
  imagemPendente(a, "img-caixa", "products/caixa.jpg");
  produto(a, "f1", "products/foto-caixa.jpg");
  midiaEscrever(QDir(a.imagens()).filePath("products/foto-caixa.jpg"), "foto-caixa");
  const SaidaDoUsuario saida;
  // The single right given is about finishing a sale, with none for editing products or pictures.
  entrarComo(a.db, usuarioComDireitos(a.db, QStringLiteral("caixa-midia"), {QStringLiteral("PDV_FINALIZE_SALE")}));

  // One picture row and one product photo: the two are recorded in different ways, and the checks
  // below look at each record under this user.
  EXPECT_EQ(a.midia->uploadPendingImages(), 2);
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM product_images WHERE id = 'img-caixa' AND sync_status = 'SYNCED'"), 1);
  EXPECT_EQ(a.midia->_caminhosJaEnviados(*a.db), (QSet<QString>{"products/foto-caixa.jpg"}));
}
