#include "core/storage/produto_midia_downloader.h"

#include "core/utils/log.h"

namespace {

class Indisponivel : public ProdutoMidiaDownloader {
 public:
  void downloadImageFile(const QString& reference, bool, std::function<void(bool)> done) override {
    Log::warn(QStringLiteral("[ProdutoMidiaSyncService] Download de mídia indisponível: ") + reference);
    if (done) done(false);
  }
  QString baseUrl() const override { return {}; }
};

ProdutoMidiaDownloader* g_instance = nullptr;

}  // namespace

ProdutoMidiaDownloader& ProdutoMidiaDownloader::instance() {
  static Indisponivel indisponivel;
  return g_instance ? *g_instance : indisponivel;
}

void ProdutoMidiaDownloader::setInstance(ProdutoMidiaDownloader* downloader) { g_instance = downloader; }
