// The sound output over the sound module: Qt Multimedia is loaded by the first sound or preparar(),
// never by creating the output or handing it the keep-alive clip.
#ifdef BALCORA_MODULO_SOM

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>

#include "core/utils/log.h"
#include "platform/audio_output.h"

namespace {

bool moduloCarregado(const char* trecho) {
  struct Busca {
    const char* trecho;
    bool achou = false;
  } busca{trecho};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* dados) {
        auto* b = static_cast<Busca*>(dados);
        if (info->dlpi_name && std::strstr(info->dlpi_name, b->trecho)) b->achou = true;
        return 0;
      },
      &busca);
  return busca.achou;
}

// The lines logged while it lives.
class LogDoSom {
 public:
  LogDoSom() { anterior_ = Log::desviar(&LogDoSom::guardar); }
  ~LogDoSom() {
    Log::desviar(anterior_);
    std::lock_guard lock(mutex());
    guardadas().clear();
  }
  static int contendo(const QString& trecho) {
    std::lock_guard lock(mutex());
    int n = 0;
    for (const QString& l : guardadas()) n += l.contains(trecho) ? 1 : 0;
    return n;
  }

 private:
  static bool guardar(bool, const QByteArray& linha) {
    std::lock_guard lock(mutex());
    guardadas() << QString::fromUtf8(linha);
    return true;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static QStringList& guardadas() {
    static QStringList l;
    return l;
  }
  Log::Desvio anterior_ = nullptr;
};

QByteArray silencio() {
  // 44-byte PCM header (44.1 kHz mono 16-bit) and a few samples of silence
  QByteArray wav(
      "RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00"
      "\x02\x00\x10\x00"
      "data\x08\x00\x00\x00",
      44);
  wav.append(8, '\0');
  return wav;
}

TEST(SaidaSomModulo, QtMultimediaSoCarregaNoPreparo) {
  LogDoSom log;
  ASSERT_FALSE(moduloCarregado("libQt6Multimedia")) << "this program must not link Qt Multimedia";
  auto saida = AudioOutput::doModulo(QStringLiteral(BALCORA_MODULO_SOM));
  // before it is opened it takes the keep-alive clip and counts as available
  EXPECT_TRUE(saida->disponivel());
  saida->manterAberto(silencio());
  EXPECT_FALSE(moduloCarregado("libapp_som"));
  EXPECT_FALSE(moduloCarregado("libQt6Multimedia"));

  saida->preparar();
  EXPECT_TRUE(moduloCarregado("libapp_som"));
  EXPECT_TRUE(moduloCarregado("libQt6Multimedia"));
  // the machine decides whether there is a device; the module says so in the log when there is none
  const bool semDispositivo = LogDoSom::contendo(QStringLiteral("Nenhum dispositivo de áudio")) == 1;
  EXPECT_EQ(saida->disponivel(), !semDispositivo);
  EXPECT_EQ(LogDoSom::contendo(QStringLiteral("Módulo de som indisponível")), 0);
  saida->tocar(silencio());
}

TEST(SaidaSomModulo, SemOModuloFicaEmSilencioComAviso) {
  LogDoSom log;
  auto saida = AudioOutput::doModulo(QStringLiteral("/nao/existe/libapp_som.so"));
  saida->manterAberto(silencio());
  saida->tocar(silencio());  // the first sound opens it
  EXPECT_FALSE(saida->disponivel());
  saida->tocar(silencio());
  saida->preparar();
  EXPECT_EQ(LogDoSom::contendo(QStringLiteral("Módulo de som indisponível")), 1);
}

}  // namespace

#endif
