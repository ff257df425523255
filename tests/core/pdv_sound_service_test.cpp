// The POS sound service over a recording output: which sound plays at which volume, the
// per-machine preferences (isolated with QSettings::setPath) and the product-not-found alert.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/audio_output.h"
#include "services/sound/pdv_sound_service.h"
#include "services/sound/pdv_wav.h"

namespace {

// The service owns its output through a unique_ptr, so a test cannot reach the fake once it is
// handed over. This record is held by shared_ptr on both sides, which lets the test read what was
// played and flip the device state while the service runs.
struct Gravacao {
  QList<QByteArray> tocados;
  int keepAlives = 0;
  bool disponivel = true;
};

// Stores the exact bytes it receives instead of playing them, so a test can compare whole WAV
// images, volume scaling included.
class SaidaGravada final : public AudioOutput {
 public:
  explicit SaidaGravada(std::shared_ptr<Gravacao> g) : g_(std::move(g)) {}
  bool disponivel() const override { return g_->disponivel; }
  void tocar(const QByteArray& wav) override { g_->tocados.append(wav); }
  // The expected size is the 44-byte header plus 2,400,000 samples of two bytes. The check sits in
  // the fake, so it runs in each test whose service starts the keep-alive.
  void manterAberto(const QByteArray& wav) override {
    EXPECT_EQ(wav.size(), 4800044);
    ++g_->keepAlives;
  }

 private:
  std::shared_ptr<Gravacao> g_;
};

class PdvSound : public ::testing::Test {
 protected:
  // setPath only affects QSettings objects created afterwards, so it must run before a test or the
  // service opens its preferences. Without the redirect, the clear() below would wipe the real
  // settings of the user running the tests.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    QSettings().clear();
  }

  // Each call replaces gravado_, so counts start from zero and refer to the newest service only;
  // an older service keeps writing to its own record. The service is returned without
  // inicializar(), because some tests must act before it or do without it.
  std::unique_ptr<PdvSoundService> novo() {
    gravado_ = std::make_shared<Gravacao>();
    auto s = std::make_unique<PdvSoundService>(std::make_unique<SaidaGravada>(gravado_));
    // The folder does not exist unless a test creates it, so by default the sounds heard are
    // synthesised tones.
    s->definirPastaSons(dir_.filePath(QStringLiteral("sons")));
    return s;
  }

  // Expected bytes come from PdvWav itself, so a match proves which tone and volume the service
  // chose, not that the waveform is right. The samples are checked in the PdvWav tests.
  static QByteArray tom(const char* id, double v) { return PdvWav::gerarWavSintetizado(QString::fromLatin1(id), v); }

  QTemporaryDir dir_;
  std::shared_ptr<Gravacao> gravado_;
};

}  // namespace

TEST_F(PdvSound, CataloguesAndAliases) {
  auto s = novo();
  const auto eventos = s->todosEventos();
  ASSERT_EQ(eventos.size(), 28);
  EXPECT_EQ(eventos.first().id, QStringLiteral("prod_adicionado"));
  EXPECT_EQ(eventos.last().id, QStringLiteral("fiscal_emissao_contingencia"));
  // The four categories add up to the whole catalogue: 7 + 13 + 4 + 4 = 28. A new event has to be
  // counted both here and in the total above.
  EXPECT_EQ(s->eventosPorCategoria(PdvSoundCategory::produtos).size(), 7);
  EXPECT_EQ(s->eventosPorCategoria(PdvSoundCategory::vendasCaixa).size(), 13);
  EXPECT_EQ(s->eventosPorCategoria(PdvSoundCategory::pagamentos).size(), 4);
  EXPECT_EQ(s->eventosPorCategoria(PdvSoundCategory::fiscal).size(), 4);
  EXPECT_EQ(PdvSoundService::perfis().size(), 28);
  // A default sound without a profile would show up here as an empty id.
  for (const auto& e : eventos) EXPECT_NE(PdvSoundService::perfil(e.somPadrao).id, QString()) << e.id.toStdString();

  // The last two pairs map to themselves: matching is case-sensitive, and an id that is not an
  // alias passes through unchanged.
  const std::pair<const char*, const char*> aliases[] = {
      {"scanner_zebra", "bip_simples_curto"},       {"erro_beep_duplo", "dois_bips_graves"},
      {"erro_desativado", "silencioso_desativado"}, {"windows_erro", "confirmacao_conclusao"},
      {"Scanner_Zebra", "Scanner_Zebra"},           {"pixabay_double_beep", "pixabay_double_beep"}};
  for (const auto& [de, para] : aliases)
    EXPECT_EQ(PdvSoundService::normalizarTipo(QString::fromLatin1(de)), QString::fromLatin1(para)) << de;

  const auto sucesso = PdvSoundService::opcoesSonsSucesso();
  EXPECT_EQ(sucesso.first().id, QStringLiteral("sucesso_beep_padrao"));
  EXPECT_EQ(sucesso.last().id, QStringLiteral("sucesso_desativado"));
  // The extra one is the closing "desativado" entry, which is offered as a choice although it
  // makes no sound.
  EXPECT_EQ(sucesso.size(), 14 + 1);
  const auto erro = PdvSoundService::opcoesSonsErro();
  EXPECT_EQ(erro.first().id, QStringLiteral("aviso_atencao"));
  EXPECT_EQ(erro.at(1).id, QStringLiteral("erro_beep_duplo"));
  EXPECT_EQ(erro.last().id, QStringLiteral("erro_desativado"));
  EXPECT_EQ(erro.size(), 13 + 1);
}

// The steps share one service and the recording is never cleared, so the expected sizes are
// running totals. A step inserted in the middle shifts the counts after it.
TEST_F(PdvSound, EventsFollowSwitchesAndVolumes) {
  auto s = novo();
  s->inicializar();
  EXPECT_EQ(gravado_->keepAlives, 1);

  // An unknown event id is ignored without falling back to the default tone, unlike an unknown
  // sound id.
  s->tocarEvento(QStringLiteral("nao_existe"));
  EXPECT_TRUE(gravado_->tocados.isEmpty());

  s->tocarEvento(QStringLiteral("pag_adicionado"));
  ASSERT_EQ(gravado_->tocados.size(), 1);
  EXPECT_EQ(gravado_->tocados.last(), tom("bip_simples_curto", 1.0));

  s->salvarVolumeGlobal(0.5);
  // Only the volume is given, so the event keeps its default sound and stays active, as the
  // expected tone below shows.
  s->salvarConfiguracaoEvento(QStringLiteral("pag_adicionado"), {.volume = 0.5});
  s->tocarEvento(QStringLiteral("pag_adicionado"));
  ASSERT_EQ(gravado_->tocados.size(), 2);
  EXPECT_EQ(gravado_->tocados.last(), tom("bip_simples_curto", 0.25)) << "0.5 x 0.5, not raised to a preview's floor";

  // Two separate ways to silence one event: a silent sound on an active event, and an event
  // switched off. Neither may reach the output, so the count stays at 2.
  s->salvarConfiguracaoEvento(QStringLiteral("pag_adicionado"), {.somId = QStringLiteral("silencioso_desativado")});
  s->tocarEvento(QStringLiteral("pag_adicionado"));
  s->salvarConfiguracaoEvento(QStringLiteral("venda_finalizada"), {.ativo = false});
  s->tocarEvento(QStringLiteral("venda_finalizada"));
  EXPECT_EQ(gravado_->tocados.size(), 2);

  // Zero volume must skip the call to the output altogether; a buffer of zero samples would still
  // raise the count.
  s->salvarVolumeGlobal(0.0);
  s->tocarEvento(QStringLiteral("caixa_aberto"));
  EXPECT_EQ(gravado_->tocados.size(), 2) << "global volume 0 plays nothing";
  s->tocarSom(QStringLiteral("dois_bips_graves"));
  ASSERT_EQ(gravado_->tocados.size(), 3);
  EXPECT_EQ(gravado_->tocados.last(), tom("dois_bips_graves", 1.0)) << "a preview ignores the global volume";

  // The volume goes back to 1.0 first, so that the silence that follows can only come from the
  // switch.
  s->salvarVolumeGlobal(1.0);
  s->salvarSonsAtivos(false);
  s->tocarEvento(QStringLiteral("caixa_aberto"));
  EXPECT_EQ(gravado_->tocados.size(), 3);
  s->tocarPerfil(QStringLiteral("erro_curto"), 1.0, true);
  EXPECT_EQ(gravado_->tocados.size(), 4) << "previews sound with the events muted";

  // an event whose stored sound is an alias plays the alias's sound
  s->salvarSonsAtivos(true);
  // The stored id resolves to dois_bips_graves at play time. Full volume is expected because the
  // global volume was restored above and this event's own volume was never changed.
  s->salvarConfiguracaoEvento(QStringLiteral("caixa_aberto"), {.somId = QStringLiteral("erro_beep_duplo")});
  s->tocarEvento(QStringLiteral("caixa_aberto"));
  EXPECT_EQ(gravado_->tocados.last(), tom("dois_bips_graves", 1.0));
}

TEST_F(PdvSound, PreviewVolumesAndFallbackTones) {
  struct Caso {
    const char* tipo;
    double volume;
    // Passed as the third argument of tocarPerfil, which marks a direct preview.
    bool direto;
    const char* tomEsperado;  // nullptr: silent
    double volumeEsperado;
  };
  // Direct previews raise low volumes so that they can be heard: 0.02 comes out as 0.85 and 0.3 as
  // 0.5, while 0.7 stays as it is. A non-direct call at 0.0 stays silent, and a disabled sound is
  // silent even as a preview.
  const Caso casos[] = {
      {"bip_simples_curto", 0.02, true, "bip_simples_curto", 0.85},
      {"erro_curto", 0.3, true, "erro_curto", 0.5},
      {"alerta_critico", 0.7, true, "alerta_critico", 0.7},
      {"alerta_critico", 0.0, false, nullptr, 0},
      {"scanner_zebra", 1.0, false, "bip_simples_curto", 1.0},
      {"som_que_nao_existe", 1.0, false, "som_que_nao_existe", 1.0},  // default tone
      {"sucesso_desativado", 1.0, true, nullptr, 0},
  };
  for (const Caso& c : casos) {
    // A fresh service per case keeps the recording down to that case's sound. It is not
    // initialised, so this also shows that profiles play before inicializar().
    auto s = novo();
    s->tocarPerfil(QString::fromLatin1(c.tipo), c.volume, c.direto);
    if (!c.tomEsperado) {
      EXPECT_TRUE(gravado_->tocados.isEmpty()) << c.tipo;
      continue;
    }
    ASSERT_EQ(gravado_->tocados.size(), 1) << c.tipo;
    EXPECT_EQ(gravado_->tocados.first(), tom(c.tomEsperado, c.volumeEsperado)) << c.tipo << " " << c.volume;
  }
}

TEST_F(PdvSound, AnAssetFileIsPlayedScaledAndABrokenOneFallsBack) {
  QDir().mkpath(dir_.filePath(QStringLiteral("sons")));
  QByteArray arquivo = PdvWav::cabecalho(44100, 4);
  // Four little-endian samples: 16384, -16384, 16 and -16. The explicit length of 8 is needed
  // because the literal contains zero bytes, which would otherwise end it early.
  arquivo += QByteArray("\x00\x40\x00\xC0\x10\x00\xF0\xFF", 8);
  QFile f(dir_.filePath(QStringLiteral("sons/error_single_low.wav")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(arquivo);
  // Closing flushes the bytes to disk before the service reads them.
  f.close();
  QFile vazio(dir_.filePath(QStringLiteral("sons/scanner_soft.wav")));
  ASSERT_TRUE(vazio.open(QIODevice::WriteOnly));  // empty: unusable
  vazio.close();

  auto s = novo();
  // At full volume the file's bytes go out unchanged; at 0.5 they pass through aplicarVolumeWav.
  // The third sound has only the empty file, so its synthesised tone is expected instead.
  s->tocarPerfil(QStringLiteral("erro_curto"), 1.0);
  s->tocarPerfil(QStringLiteral("erro_curto"), 0.5);
  s->tocarPerfil(QStringLiteral("bip_simples_suave"), 1.0);
  ASSERT_EQ(gravado_->tocados.size(), 3);
  EXPECT_EQ(gravado_->tocados[0], arquivo);
  EXPECT_EQ(gravado_->tocados[1], PdvWav::aplicarVolumeWav(arquivo, 0.5));
  EXPECT_EQ(gravado_->tocados[2], tom("bip_simples_suave", 1.0));
}

TEST_F(PdvSound, SettingsSurviveARestartAndDefaultsRemoveThem) {
  {
    // The inner scope destroys this service before the next one is created, so the values read
    // later can only have come from the stored preferences.
    auto s = novo();
    s->inicializar();
    s->salvarSonsAtivos(false);
    s->salvarVolumeGlobal(1.7);  // clamped
    s->salvarConfiguracaoEvento(QStringLiteral("prod_sem_estoque"),
                                {.ativo = false, .somId = QStringLiteral("scanner_zebra"), .volume = 0.4});
    // An unknown event must not leave a key behind, which is checked further down.
    s->salvarConfiguracaoEvento(QStringLiteral("nao_existe"), {.ativo = false});
  }
  auto s = novo();
  s->inicializar();
  EXPECT_FALSE(s->sonsAtivos());
  EXPECT_DOUBLE_EQ(s->volumeGlobal(), 1.0);
  const auto e = s->evento(QStringLiteral("prod_sem_estoque"));
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->ativo);
  EXPECT_EQ(e->somId, QStringLiteral("scanner_zebra")) << "kept as stored, normalised only when played";
  EXPECT_DOUBLE_EQ(e->volume, 0.4);
  EXPECT_FALSE(QSettings().contains(QStringLiteral("pdv_sound_ev_nao_existe_ativo")));

  s->restaurarPadroes();
  // The prefix covers the per-event keys (pdv_sound_ev_...) as well as the global ones
  // (pdv_sounds_...).
  for (const QString& chave : QSettings().allKeys())
    EXPECT_FALSE(chave.startsWith(QStringLiteral("pdv_sound"))) << chave.toStdString();
  auto depois = novo();
  depois->inicializar();
  EXPECT_TRUE(depois->sonsAtivos());
  EXPECT_DOUBLE_EQ(depois->volumeGlobal(), 1.0);
  for (const auto& ev : depois->todosEventos()) {
    EXPECT_TRUE(ev.ativo);
    EXPECT_EQ(ev.somId, ev.somPadrao);
    EXPECT_DOUBLE_EQ(ev.volume, 1.0);
  }

  // a second start does nothing; a reload reads again without restarting the keep-alive
  QSettings().setValue(QStringLiteral("pdv_sounds_global_volume"), 0.3);
  // The stored 0.3 is not picked up here because the service is already initialised, so the volume
  // stays at 1.0 until recarregar() runs.
  depois->inicializar();
  EXPECT_DOUBLE_EQ(depois->volumeGlobal(), 1.0);
  depois->recarregar();
  EXPECT_DOUBLE_EQ(depois->volumeGlobal(), 0.3);
  EXPECT_EQ(gravado_->keepAlives, 1);
}

TEST_F(PdvSound, AWronglyTypedPreferenceKeepsTheDefaults) {
  QSettings prefs;
  // This value is valid on its own. It is stored beside the bad one to show that loading is all or
  // nothing: 0.2 must not be applied when another key fails.
  prefs.setValue(QStringLiteral("pdv_sounds_global_volume"), 0.2);
  prefs.setValue(QStringLiteral("pdv_sound_ev_prod_adicionado_vol"), QStringLiteral("alto"));
  prefs.sync();
  auto s = novo();
  QString erro;
  s->inicializar([&erro](const QString& e) { erro = e; });
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_FALSE(s->inicializado());
  EXPECT_DOUBLE_EQ(s->volumeGlobal(), 1.0) << "nothing half-read";
  // A failed load does not mute the service; the event still plays its default sound at full
  // volume.
  s->tocarEvento(QStringLiteral("prod_adicionado"));
  ASSERT_EQ(gravado_->tocados.size(), 1);
  EXPECT_EQ(gravado_->tocados.first(), tom("dois_tons_ascendentes", 1.0));
}

TEST_F(PdvSound, ProductNotFoundAlert) {
  auto s = novo();
  s->inicializar();
  // "disabled" in the company settings is silent while this terminal chose nothing itself
  s->tocarErroLeitura(QStringLiteral("erro_desativado"));
  s->tocarErroLeitura(QStringLiteral("silencioso_desativado"));
  EXPECT_TRUE(gravado_->tocados.isEmpty());

  s->tocarErroLeitura(QStringLiteral("erro_beep_duplo"));
  // With no sound given, the alert plays dois_bips_graves, the same tone the alias in the previous
  // call resolves to.
  s->tocarErroLeitura(QString());
  ASSERT_EQ(gravado_->tocados.size(), 2);
  EXPECT_EQ(gravado_->tocados.last(), tom("dois_bips_graves", 1.0));

  // Once a sound is stored for this event, the "disabled" argument no longer silences the alert:
  // the same call that was silent above now plays erro_curto.
  s->salvarConfiguracaoEvento(QStringLiteral("prod_nao_encontrado"), {.somId = QStringLiteral("erro_curto")});
  s->tocarErroLeitura(QStringLiteral("erro_desativado"));
  ASSERT_EQ(gravado_->tocados.size(), 3);
  EXPECT_EQ(gravado_->tocados.last(), tom("erro_curto", 1.0)) << "the terminal's own choice wins";

  s->salvarSonsAtivos(false);
  // This id follows the event switch and is muted, whereas tom_invertido below plays although the
  // switch is still off.
  s->tocarErroLeitura(QStringLiteral("erro_beep_duplo"));
  EXPECT_EQ(gravado_->tocados.size(), 3);
  s->tocarErroLeitura(QStringLiteral("tom_invertido"));
  ASSERT_EQ(gravado_->tocados.size(), 4) << "a chosen tone sounds at full volume whatever the switch";
  EXPECT_EQ(gravado_->tocados.last(), tom("tom_invertido", 1.0));
}

TEST_F(PdvSound, WithoutAnOutputDeviceNothingPlaysAndNothingBreaks) {
  auto s = novo();
  // Set after novo(), which creates a new record, and before inicializar(), which would otherwise
  // start the keep-alive.
  gravado_->disponivel = false;
  s->inicializar();
  EXPECT_TRUE(s->inicializado());
  EXPECT_EQ(gravado_->keepAlives, 0);

  // the real output on this machine: with or without a device, a sound must not fail
  PdvSoundService real(AudioOutput::sistema());
  // What is heard cannot be checked on a real device, so the test only requires that both calls
  // return and that the service counts as initialised.
  real.inicializar();
  real.tocarSom(QStringLiteral("bip_simples_curto"));
  EXPECT_TRUE(real.inicializado());
}
