#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class AppStorageService;

// A framed profile photo held in memory until it is saved or discarded.
struct ProcessedAvatarResult {
  QByteArray fotoBytes;   // JPEG 512 x 512, quality 85
  QByteArray thumbBytes;  // JPEG 128 x 128, quality 80
  int width = 512;
  int height = 512;
};

// A user's profile photo: checked by content, cut to the centred square (upright by its
// EXIF orientation), stored with its thumbnail in the user's folder, or removed. Every
// store and removal leaves an audit event.
class UsuarioFotoService {
 public:
  static constexpr qint64 kTamanhoMaximo = 10485760;  // 10 MiB

  static UsuarioFotoService& instance();
  explicit UsuarioFotoService(AppStorageService& storage);

  // The chosen file when it is usable; none when it does not exist. Throws AppException
  // with the message to show for a file too large or not an image.
  std::optional<QString> validarArquivo(const QString& caminho) const;
  static std::optional<QString> detectMimeType(const QByteArray& bytes);
  // Throws AppException with the message to show.
  static ProcessedAvatarResult processarERecortarQuadrado(const QByteArray& bytes);
  // Returns the absolute path of the stored photo. File-system errors throw.
  QString salvarFotoUsuario(const ProcessedAvatarResult& foto, const QString& usuarioId, const QString& usuarioNome);
  void removerFotoUsuario(const QString& usuarioId, const QString& usuarioNome);

  QString pastaDoUsuario(const QString& usuarioId) const;

 private:
  AppStorageService& storage_;
};
