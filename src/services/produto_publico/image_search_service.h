#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "services/produto_publico/enderecos_consulta_publica.h"

// One picture found online.
struct ImageSearchResult {
  QString url;  // full size; never empty, unique within one answer
  std::optional<QString> thumbnailUrl;
  QString title;  // the search text when the source gives none

  QString previewUrl() const { return thumbnailUrl && !thumbnailUrl->isEmpty() ? *thumbnailUrl : url; }
};

// Candidate product photos for a text (description, barcode or both) from the open
// product database, the image search and the media library, and the download of the one
// picked. Blocking: callers run it on a worker. It never throws; a source that fails
// adds nothing.
class ImageSearchService {
 public:
  explicit ImageSearchService(EnderecosConsultaPublica enderecos = {});

  QList<ImageSearchResult> buscarImagensPaginada(const QString& texto, int pagina) const;
  QList<ImageSearchResult> buscarImagens(const QString& texto) const { return buscarImagensPaginada(texto, 1); }
  // The bytes at `url`, else at `fallbackUrl` when it is another address; nothing when
  // neither gives a body.
  std::optional<QByteArray> baixarBytesImagem(const QString& url, const QString& fallbackUrl = {}) const;

  // Pages and JSON answers larger than this are not read.
  static constexpr qint64 kLimitePagina = 4 * 1024 * 1024;
  static constexpr qint64 kLimiteImagem = 20 * 1024 * 1024;

 private:
  EnderecosConsultaPublica e_;
};
