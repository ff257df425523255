// The sound output over the sound module: Qt Multimedia is loaded by the first sound or preparar(),
// never by creating the output or handing it the keep-alive clip, which is made only then.
#ifdef BALCORA_MODULO_SOM

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <dlfcn.h>

#include <mutex>

#include "core/utils/log.h"
#include "platform/audio_output.h"
#include "support/biblioteca_carregada.h"
#include "support/log_gravado.h"

namespace {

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
  LogGravado log;
  ASSERT_FALSE(bibliotecaCarregada("libQt6Multimedia")) << "this program must not link Qt Multimedia";
  auto saida = AudioOutput::doModulo(QStringLiteral(BALCORA_MODULO_SOM));
  // before it is opened it takes the keep-alive clip and counts as available
  EXPECT_TRUE(saida->disponivel());
  saida->manterAberto(silencio());
  EXPECT_FALSE(bibliotecaCarregada("libapp_som"));
  EXPECT_FALSE(bibliotecaCarregada("libQt6Multimedia"));

  saida->preparar();
  EXPECT_TRUE(bibliotecaCarregada("libapp_som"));
  EXPECT_TRUE(bibliotecaCarregada("libQt6Multimedia"));
  // the machine decides whether there is a device; the module says so in the log when there is none
  const bool semDispositivo = LogGravado::contendo(QStringLiteral("Nenhum dispositivo de áudio")) == 1;
  EXPECT_EQ(saida->disponivel(), !semDispositivo);
  EXPECT_EQ(LogGravado::contendo(QStringLiteral("Módulo de som indisponível")), 0);
  saida->tocar(silencio());
}

TEST(SaidaSomModulo, SemOModuloFicaEmSilencioComAviso) {
  LogGravado log;
  auto saida = AudioOutput::doModulo(QStringLiteral("/nao/existe/libapp_som.so"));
  saida->manterAberto(silencio());
  saida->tocar(silencio());  // the first sound opens it
  EXPECT_FALSE(saida->disponivel());
  saida->tocar(silencio());
  saida->preparar();
  EXPECT_EQ(LogGravado::contendo(QStringLiteral("Módulo de som indisponível")), 1);
}

// The output's own logic over the stand-in module, whatever device the machine has.
struct ModuloFalso {
  int (*tocados)() = nullptr;
  int (*keepAlive)() = nullptr;
  const QByteArray* (*ultimo)() = nullptr;
  // the counters of the module the output opened (the same handle: already loaded by then)
  bool ler() {
    void* h = dlopen(BALCORA_MODULO_SOM_FALSO, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    tocados = reinterpret_cast<int (*)()>(dlsym(h, "modulo_som_falso_tocados"));
    keepAlive = reinterpret_cast<int (*)()>(dlsym(h, "modulo_som_falso_keep_alive"));
    ultimo = reinterpret_cast<const QByteArray* (*)()>(dlsym(h, "modulo_som_falso_ultimo"));
    dlclose(h);
    return tocados && keepAlive && ultimo;
  }
};

TEST(SaidaSomModulo, ClipGuardadoSegueParaOModuloAoAbrir) {
  LogGravado log;
  auto saida = AudioOutput::doModulo(QStringLiteral(BALCORA_MODULO_SOM_FALSO));
  QByteArray clip = silencio();
  clip.append("clip");
  saida->manterAberto(clip);
  ModuloFalso m;
  ASSERT_FALSE(m.ler()) << "opened before it was needed";

  saida->preparar();
  ASSERT_TRUE(m.ler());
  EXPECT_EQ(m.keepAlive(), 1);
  EXPECT_EQ(*m.ultimo(), clip);
  const int antes = m.tocados();
  saida->tocar(silencio());
  EXPECT_EQ(m.tocados(), antes + 1);
  EXPECT_EQ(*m.ultimo(), silencio());
  saida->preparar();  // once only
  EXPECT_EQ(m.keepAlive(), 1);
  // the module's lines reach the program's log
  EXPECT_EQ(LogGravado::contendo(QStringLiteral("módulo de teste aberto")), 1);
  EXPECT_EQ(LogGravado::contendo(QStringLiteral("aviso do módulo de teste")), 1);
}

TEST(SaidaSomModulo, PrimeiroSomAbreOModuloETocaDepoisDoClip) {
  auto saida = AudioOutput::doModulo(QStringLiteral(BALCORA_MODULO_SOM_FALSO));
  ModuloFalso m;
  const bool jaAberto = m.ler();
  const int keepAntes = jaAberto ? m.keepAlive() : 0, tocadosAntes = jaAberto ? m.tocados() : 0;
  saida->manterAberto(silencio());
  QByteArray som = silencio();
  som.append("som");
  saida->tocar(som);
  ASSERT_TRUE(m.ler());
  EXPECT_EQ(m.keepAlive(), keepAntes + 1);
  EXPECT_EQ(m.tocados(), tocadosAntes + 1);
  EXPECT_EQ(*m.ultimo(), som);  // the sound after the clip
}

// A clip handed over as its maker is made once, when the module opens; never without one.
TEST(SaidaSomModulo, ClipFeitoSoAoAbrirOModulo) {
  int feitos = 0;
  QByteArray clip = silencio();
  clip.append("feito");
  const auto fazer = [&] {
    ++feitos;
    return clip;
  };
  auto semModulo = AudioOutput::doModulo(QStringLiteral("/nao/existe/libapp_som.so"));
  semModulo->manterAbertoAoAbrir(fazer);
  semModulo->preparar();
  EXPECT_EQ(feitos, 0) << "made for an output that never opened";

  auto saida = AudioOutput::doModulo(QStringLiteral(BALCORA_MODULO_SOM_FALSO));
  saida->manterAbertoAoAbrir(fazer);
  EXPECT_EQ(feitos, 0) << "made before the output opened";
  ModuloFalso m;
  const int keepAntes = m.ler() ? m.keepAlive() : 0;
  saida->preparar();
  EXPECT_EQ(feitos, 1);
  ASSERT_TRUE(m.ler());
  EXPECT_EQ(m.keepAlive(), keepAntes + 1);
  EXPECT_EQ(*m.ultimo(), clip);
  saida->preparar();
  saida->tocar(silencio());
  EXPECT_EQ(feitos, 1);
}

}  // namespace

#endif
