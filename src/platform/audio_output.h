#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Where the POS sounds go. Plays whole WAV images from memory without blocking; a new
// sound stops the one still playing. The keep-alive clip plays on beside the sounds.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False when there is no output device: every sound is then skipped.
  virtual bool disponivel() const = 0;
  virtual void tocar(const QByteArray& wav) = 0;
  // Loops the clip for the life of the output, beside the sounds.
  virtual void manterAberto(const QByteArray& wav) = 0;
  // The same, with the clip made by `clip` only once the device is open: until then (the login)
  // the output holds no clip.
  virtual void manterAbertoAoAbrir(std::function<QByteArray()> clip) { manterAberto(clip()); }
  // Opens the device ahead of the first sound (after the login); outputs that need nothing do nothing.
  virtual void preparar() {}

  // The system's default output through Qt Multimedia, which lives in the sound module beside the
  // application module (libapp_som.so): opened by preparar() or the first sound, so that the login
  // does not load it. Until then it counts as available and keeps the keep-alive clip for later.
  // Must be created and used on a thread with an event loop.
  static std::unique_ptr<AudioOutput> sistema();
  // The same over the module at `caminho`.
  static std::unique_ptr<AudioOutput> doModulo(const QString& caminho);
};
