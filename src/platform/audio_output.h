#pragma once

#include <QByteArray>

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

  // The system's default output through Qt Multimedia (QAudioSink). Must be created and
  // used on a thread with an event loop.
  static std::unique_ptr<AudioOutput> sistema();
};
