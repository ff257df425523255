#pragma once

#include <QString>

#include <functional>

// What screens need from the product-media synchronisation: fetching a stored picture
// into the local store and the central server's media address.
class ProdutoMidiaDownloader {
 public:
  virtual ~ProdutoMidiaDownloader() = default;

  // Starts fetching `reference` into the local store; `done` gets whether the file is
  // there afterwards (on the caller's thread, possibly later).
  virtual void downloadImageFile(const QString& reference, bool downloadThumb, std::function<void(bool)> done) = 0;
  // The server's base URL for "/media/" addresses; empty while none is configured.
  virtual QString baseUrl() const = 0;

  // The process-wide downloader. Until the synchronisation provides one, this one fetches
  // nothing, knows no server and says so in the log.
  static ProdutoMidiaDownloader& instance();
  static void setInstance(ProdutoMidiaDownloader* downloader);
};
