/*
 * Turns an image file into a user's profile photo and keeps it on disk. Control runs from checking
 * the chosen file, through decoding and cutting its bytes into two JPEGs held in memory, to
 * storing them in the user's folder or clearing them from it. Checking and processing write
 * nothing; storing and removing are what change the folder, and both finish by recording an audit
 * event. The service object holds no state beyond a reference to the storage service, which
 * supplies the base folder.
 */
#include "services/usuarios/usuario_foto_service.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"

namespace {

// Gives a null image when the bytes cannot be decoded, so callers test isNull(). The data goes in
// before open(), since QBuffer ignores setData() once it is open.
QImage decodificarEmPe(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // EXIF orientation applied to the pixels
  return reader.read();
}

QByteArray codificarJpegAvatar(const QImage& img, int qualidade) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "JPEG", qualidade)) throw AppException(QStringLiteral("Falha ao gerar a imagem JPEG."));
  return out;
}

void gravarArquivoAvatar(const QString& caminho, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and puts it in the target's place at commit(). When a
  // step fails, the target is left without a half-written picture.
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw AppException(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                       f.errorString());
}

// A file goes when its name starts with one of the prefixes; other files and subfolders stay. A
// missing folder means nothing to clear, as before a user's first photo.
void apagarAvatares(const QString& pasta, const QStringList& prefixos) {
  QDir dir(pasta);
  if (!dir.exists()) return;
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
    bool casa = false;
    for (const QString& p : prefixos) casa = casa || fi.fileName().startsWith(p);
    if (!casa) continue;
    // an old file that will not go stops the clean-up, never the store
    if (!QFile::remove(fi.absoluteFilePath())) return;
  }
}

// The user is both the entity and the author of the event. Dimensions and size enter the details
// of an update only, so a removal passes an empty text and 0.
void registrarFoto(const QString& usuarioId, const QString& usuarioNome, bool remocao, const QString& dimensao,
                   qint64 tamanho) {
  AuditEventOptions o;
  o.entidadeId = usuarioId;
  o.usuarioId = usuarioId;
  o.usuarioNome = usuarioNome;
  o.origem = AuditSource::user;
  if (remocao) {
    o.descricao = QStringLiteral("Foto de perfil removida pelo próprio usuário (retorno ao avatar padrão)");
    o.detalhes = AuditDetails{{QStringLiteral("operacao"), QStringLiteral("REMOCAO_FOTO_PERFIL")},
                              {QStringLiteral("resultado"), QStringLiteral("SUCESSO")},
                              {QStringLiteral("origem"), QStringLiteral("MEU_PERFIL")}};
  } else {
    o.descricao = QStringLiteral("Foto de perfil atualizada pelo próprio usuário");
    o.detalhes = AuditDetails{{QStringLiteral("operacao"), QStringLiteral("ALTERACAO_FOTO_PERFIL")},
                              {QStringLiteral("resultado"), QStringLiteral("SUCESSO")},
                              {QStringLiteral("origem"), QStringLiteral("MEU_PERFIL")},
                              {QStringLiteral("dimensao"), dimensao},
                              {QStringLiteral("tamanho_bytes"), tamanho}};
  }
  AuditService::instance().recordEvent(
      remocao ? AuditAction::softDelete : AuditAction::update, QStringLiteral("usuario"),
      remocao ? QStringLiteral("usuario.foto_removida") : QStringLiteral("usuario.foto_atualizada"), o);
}

}  // namespace

UsuarioFotoService& UsuarioFotoService::instance() {
  static UsuarioFotoService service(AppStorageService::instance());
  return service;
}

UsuarioFotoService::UsuarioFotoService(AppStorageService& storage) : storage_(storage) {}

// Builds the path without creating the folder. The ".." test matches anywhere in the id, so "a..b"
// is refused as well as "..".
QString UsuarioFotoService::pastaDoUsuario(const QString& usuarioId) const {
  // the id names a folder: nothing in it may climb out of the users folder
  if (usuarioId.isEmpty() || usuarioId.contains(u'/') || usuarioId.contains(u'\\') || usuarioId.contains(u'\0') ||
      usuarioId == QLatin1String(".") || usuarioId.contains(QLatin1String("..")))
    throw AppException(QStringLiteral("Identificador de usuário inválido para a pasta de fotos."));
  return QDir(AppStorageService::getUsersDirPath(storage_.getBaseDirPath())).filePath(usuarioId);
}

std::optional<QString> UsuarioFotoService::validarArquivo(const QString& caminho) const {
  const QFileInfo fi(caminho);
  if (caminho.isEmpty() || !fi.exists() || !fi.isFile()) return std::nullopt;
  if (fi.size() > kTamanhoMaximo)
    throw AppException(QStringLiteral("Arquivo muito grande. O tamanho máximo permitido é de 10 MB."));
  QFile f(caminho);
  // An existing file that cannot be opened gives none, like a missing one, instead of an
  // exception.
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asks for one byte over the limit (10485761), so a file that grew after the size test above is
  // still caught without being loaded whole. Exactly 10485760 bytes pass.
  const QByteArray bytes = f.read(kTamanhoMaximo + 1);
  if (bytes.size() > kTamanhoMaximo)
    throw AppException(QStringLiteral("Arquivo muito grande. O tamanho máximo permitido é de 10 MB."));
  if (!detectMimeType(bytes))
    throw AppException(
        QStringLiteral("Formato de arquivo inválido. Selecione uma imagem legítima (JPG, PNG ou WEBP)."));
  return fi.absoluteFilePath();
}

// Judges by content and ignores the file name. A known signature answers from the first bytes
// without decoding, so a type returned here does not prove that the whole picture can be read.
std::optional<QString> UsuarioFotoService::detectMimeType(const QByteArray& b) {
  if (b.size() < 4) return std::nullopt;
  const auto u = [&b](int i) { return static_cast<unsigned char>(b[i]); };
  if (u(0) == 0xFF && u(1) == 0xD8) return QStringLiteral("image/jpeg");
  if (b.size() >= 8 && b.startsWith(QByteArray::fromHex("89504E470D0A1A0A"))) return QStringLiteral("image/png");
  // RIFF also wraps other formats, such as WAV, so the WEBP mark at offset 8 is required too.
  // Bytes 4 to 7 hold a length and are skipped.
  if (b.size() >= 12 && b.mid(0, 4) == "RIFF" && b.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
  if (b.startsWith("BM")) return QStringLiteral("image/bmp");
  if (b.startsWith("GIF8")) return QStringLiteral("image/gif");
  try {
    // Formats without a signature above are accepted if Qt can decode them, under a generic type.
    if (!decodificarEmPe(b).isNull()) return QStringLiteral("image/valid");
  } catch (...) {
  }
  return std::nullopt;
}

ProcessedAvatarResult UsuarioFotoService::processarERecortarQuadrado(const QByteArray& bytes) {
  if (!detectMimeType(bytes)) throw AppException(QStringLiteral("Arquivo de imagem inválido ou corrompido."));
  const QImage img = decodificarEmPe(bytes);
  // Still needed after the type test, which may have read only a signature: a damaged JPEG with a
  // good start passes there and can fail here.
  if (img.isNull()) throw AppException(QStringLiteral("Não foi possível decodificar o conteúdo da imagem."));
  const int lado = std::min(img.width(), img.height());
  // Takes the largest centred square: 1920 x 1080 gives a side of 1080 starting at x = 420, y = 0.
  // JPEG has no alpha channel, hence the RGB32 format.
  const QImage quadrado =
      img.copy((img.width() - lado) / 2, (img.height() - lado) / 2, lado, lado).convertToFormat(QImage::Format_RGB32);
  ProcessedAvatarResult r;
  // Both sizes are scaled from the full square, so the thumbnail does not inherit the losses of
  // the larger JPEG. A square under 512 is enlarged.
  r.fotoBytes = codificarJpegAvatar(quadrado.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 85);
  r.thumbBytes = codificarJpegAvatar(quadrado.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 80);
  return r;
}

QString UsuarioFotoService::salvarFotoUsuario(const ProcessedAvatarResult& foto, const QString& usuarioId,
                                              const QString& usuarioNome) {
  const QString pasta = pastaDoUsuario(usuarioId);
  if (!QDir().mkpath(pasta)) throw AppException(QStringLiteral("Não foi possível criar a pasta ") + pasta);
  // The first 8 hex digits of the photo's SHA-256 go into both names, so the same photo keeps its
  // path and a different one normally gets a new path.
  const QString tag =
      QString::fromLatin1(QCryptographicHash::hash(foto.fotoBytes, QCryptographicHash::Sha256).toHex().left(8));
  const QString caminho = QDir(pasta).filePath(QStringLiteral("avatar_") + tag + QStringLiteral(".jpg"));
  const QString thumb = QDir(pasta).filePath(QStringLiteral("avatar_thumb_") + tag + QStringLiteral(".jpg"));
  // Must run before the writes: the new names also start with "avatar_" and would be deleted by a
  // later clean-up.
  apagarAvatares(pasta, {QStringLiteral("avatar_"), QStringLiteral("avatar.")});
  gravarArquivoAvatar(caminho, foto.fotoBytes);
  gravarArquivoAvatar(thumb, foto.thumbBytes);
  // Reached only when both files are written, since a failed write throws first.
  registrarFoto(usuarioId, usuarioNome, false, QStringLiteral("%1x%2").arg(foto.width).arg(foto.height),
                foto.fotoBytes.size());
  return QFileInfo(caminho).absoluteFilePath();
}

void UsuarioFotoService::removerFotoUsuario(const QString& usuarioId, const QString& usuarioNome) {
  // The bare prefix covers the names "avatar_..." and "avatar. ..." alike, thumbnails included.
  apagarAvatares(pastaDoUsuario(usuarioId), {QStringLiteral("avatar")});
  registrarFoto(usuarioId, usuarioNome, true, {}, 0);
}
