// A sound module for the tests: the entry the application opens, over an output that counts what it
// is asked to play instead of reaching a device.
#include "platform/audio_output_modulo.h"

namespace {

int g_tocados = 0;
int g_keepAlive = 0;
QByteArray g_ultimo;

class SaidaContada final : public AudioOutput {
 public:
  bool disponivel() const override { return true; }
  void tocar(const QByteArray& wav) override {
    ++g_tocados;
    g_ultimo = wav;
  }
  void manterAberto(const QByteArray& wav) override {
    ++g_keepAlive;
    g_ultimo = wav;
  }
};

}  // namespace

extern "C" {
__attribute__((visibility("default"))) AudioOutput* balcora_saida_som_criar(BalcoraRegistroSom registrar) {
  registrar(false, "[PdvSoundService] módulo de teste aberto");
  registrar(true, "[PdvSoundService] aviso do módulo de teste");
  return new SaidaContada;
}
__attribute__((visibility("default"))) int modulo_som_falso_tocados() { return g_tocados; }
__attribute__((visibility("default"))) int modulo_som_falso_keep_alive() { return g_keepAlive; }
__attribute__((visibility("default"))) const QByteArray* modulo_som_falso_ultimo() { return &g_ultimo; }
}

static_assert(std::is_same_v<decltype(&balcora_saida_som_criar), BalcoraCriarSaidaSom>);
