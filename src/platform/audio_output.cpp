/*
 * Plays sounds through a separately loaded module, putting off the load until preparar() or the
 * first tocar(). A keep-alive clip requested before that is held as a function and run once the
 * device is open. A module that fails to load leaves the output silent, not broken.
 */
#include "platform/audio_output.h"

#include <QDir>
#include <QLibrary>

#include <utility>

#include "core/utils/log.h"
#include "platform/audio_output_modulo.h"
#include "platform/pasta_do_modulo.h"

namespace {

void registrarDoModulo(bool aviso, const char* linha) {
  const QString texto = QString::fromUtf8(linha);
  if (aviso)
    Log::warn(texto);
  else
    Log::info(texto);
}

// Stands in for the module's output until it is needed: the first sound or preparar() opens it.
class SaidaDoModulo final : public AudioOutput {
 public:
  explicit SaidaDoModulo(QString caminho) : caminho_(std::move(caminho)) {}

  // Answers true before opening, since asking the module would force the load; after opening, the
  // module's output decides.
  bool disponivel() const override { return !aberta_ || (real_ && real_->disponivel()); }

  void tocar(const QByteArray& wav) override {
    preparar();
    if (real_) real_->tocar(wav);
  }

  void manterAberto(const QByteArray& wav) override {
    manterAbertoAoAbrir([wav] { return wav; });
  }

  void manterAbertoAoAbrir(std::function<QByteArray()> clip) override {
    if (!aberta_) {
      keepAlive_ = std::move(clip);
      return;
    }
    // Once opened there is nothing to wait for, so the clip is made at once, and only if a device
    // can play it.
    if (real_ && real_->disponivel()) real_->manterAberto(clip());
  }

  void preparar() override {
    if (aberta_) return;
    // Set before loading, so a failed load is not tried again on the next sound.
    aberta_ = true;
    // never unloaded: Qt Multimedia stays with the process once opened
    QLibrary modulo(caminho_);
    auto criar =
        reinterpret_cast<BalcoraCriarSaidaSom>(modulo.load() ? modulo.resolve(kBalcoraCriarSaidaSom) : nullptr);
    if (!criar) {
      Log::error(QStringLiteral("[PdvSoundService] Módulo de som indisponível (%1): os sons do PDV ficam em silêncio.")
                     .arg(modulo.errorString()));
      keepAlive_ = nullptr;
      return;
    }
    real_.reset(criar(&registrarDoModulo));
    if (real_ && real_->disponivel() && keepAlive_) real_->manterAberto(keepAlive_());
    // Frees the function and whatever it captured, as it is used at most once.
    keepAlive_ = nullptr;
  }

 private:
  QString caminho_;
  bool aberta_ = false;
  std::function<QByteArray()> keepAlive_;
  std::unique_ptr<AudioOutput> real_;
};

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::sistema() {
  return doModulo(QDir(pastaDoModulo()).filePath(QStringLiteral("app_som")));
}

std::unique_ptr<AudioOutput> AudioOutput::doModulo(const QString& caminho) {
  return std::make_unique<SaidaDoModulo>(caminho);
}
