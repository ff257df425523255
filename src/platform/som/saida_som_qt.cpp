// The sound module: the system's default output through Qt Multimedia (QAudioSink), in a library of
// its own so that the application module does not load Qt Multimedia before the first sound.
#include "platform/audio_output_modulo.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

namespace {

// The format of a PCM WAV image from its "fmt " chunk and where its samples begin; an
// image without a readable chunk is taken as 44.1 kHz mono 16-bit after a 44-byte header.
struct WavPcm {
  QAudioFormat formato;
  qsizetype inicio = 44;
  qsizetype tamanho = 0;
};

WavPcm lerWav(const QByteArray& wav) {
  WavPcm r;
  r.formato.setSampleRate(44100);
  r.formato.setChannelCount(1);
  r.formato.setSampleFormat(QAudioFormat::Int16);
  r.tamanho = std::max<qsizetype>(0, wav.size() - 44);
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return r;
  qsizetype p = 12;
  while (p + 8 <= wav.size()) {
    const QByteArray id = wav.mid(p, 4);
    const quint32 len = qFromLittleEndian<quint32>(wav.constData() + p + 4);
    if (id == "fmt " && p + 8 + 16 <= wav.size()) {
      const char* f = wav.constData() + p + 8;
      r.formato.setChannelCount(qFromLittleEndian<quint16>(f + 2));
      r.formato.setSampleRate(static_cast<int>(qFromLittleEndian<quint32>(f + 4)));
      const int bits = qFromLittleEndian<quint16>(f + 14);
      r.formato.setSampleFormat(bits == 8    ? QAudioFormat::UInt8
                                : bits == 32 ? QAudioFormat::Int32
                                             : QAudioFormat::Int16);
    } else if (id == "data") {
      r.inicio = p + 8;
      r.tamanho = std::min<qsizetype>(len, wav.size() - r.inicio);
      return r;
    }
    p += 8 + len + (len % 2);
  }
  return r;
}

class SaidaQt final : public AudioOutput {
 public:
  explicit SaidaQt(BalcoraRegistroSom registrar)
      : registrar_(registrar), dispositivo_(QMediaDevices::defaultAudioOutput()) {
    if (dispositivo_.isNull())
      registrar_(false, "[PdvSoundService] Nenhum dispositivo de áudio: os sons do PDV ficam em silêncio.");
  }
  ~SaidaQt() override {
    delete som_.sink;
    delete keepAlive_.sink;
    delete timer_;
  }

  bool disponivel() const override { return !dispositivo_.isNull(); }

  void tocar(const QByteArray& wav) override {
    if (!disponivel()) return;
    iniciar(som_, wav, false);
  }

  void manterAberto(const QByteArray& wav) override {
    if (!disponivel() || keepAlive_.sink) return;
    iniciar(keepAlive_, wav, true);
    // restarts the 300 s clip before it ends
    timer_ = new QTimer();
    timer_->setInterval(240 * 1000);
    QObject::connect(timer_, &QTimer::timeout, [this] {
      if (keepAlive_.sink) {
        keepAlive_.sink->stop();
        keepAlive_.buffer.seek(0);
        keepAlive_.sink->start(&keepAlive_.buffer);
      }
    });
    timer_->start();
  }

 private:
  struct Canal {
    QAudioSink* sink = nullptr;
    QBuffer buffer;
    QByteArray pcm;
  };

  void iniciar(Canal& c, const QByteArray& wav, bool keepAlive) {
    const WavPcm w = lerWav(wav);
    if (c.sink) {
      c.sink->stop();
      delete c.sink;
      c.sink = nullptr;
    }
    c.buffer.close();
    c.pcm = wav.mid(w.inicio, w.tamanho);
    c.buffer.setData(c.pcm);
    c.buffer.open(QIODevice::ReadOnly);
    if (!dispositivo_.isFormatSupported(w.formato)) {
      avisarUmaVez(QStringLiteral("formato de áudio não aceito pelo dispositivo"));
      return;
    }
    c.sink = new QAudioSink(dispositivo_, w.formato);
    c.sink->start(&c.buffer);
    if (c.sink->error() != QAudio::NoError && !keepAlive) avisarUmaVez(QStringLiteral("o dispositivo recusou o som"));
  }

  void avisarUmaVez(const QString& motivo) {
    if (avisado_) return;
    avisado_ = true;
    registrar_(true, (QStringLiteral("[PdvSoundService] Erro ao reproduzir: ") + motivo).toUtf8().constData());
  }

  BalcoraRegistroSom registrar_;
  QAudioDevice dispositivo_;
  Canal som_;
  Canal keepAlive_;
  QTimer* timer_ = nullptr;
  bool avisado_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AudioOutput* balcora_saida_som_criar(BalcoraRegistroSom registrar) {
  return new SaidaQt(registrar);
}
static_assert(std::is_same_v<decltype(&balcora_saida_som_criar), BalcoraCriarSaidaSom>);
