// The sound alerts screen over a sound service with a recording output: previews sound while
// the events are muted, the demonstration stops when asked, changes are stored at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "platform/audio_output.h"
#include "screens/configuracoes/pdv_avisos_sonoros_screen.h"
#include "screenshot.h"
#include "services/sound/pdv_wav.h"
#include "widgets/button/app_button.h"

namespace {

// Each test drives a PdvSoundService through the screen, with an output that plays nothing and
// appends each WAV it receives to a list held by the fixture. The length of that list shows
// whether a sound was played, and its last entry shows which one, by comparing bytes with a
// freshly generated WAV. SetUp moves the user's QSettings into a temporary folder, so choices made
// on the screen can be read back from their stored keys. Widgets are found by object name, and
// some signals are emitted by hand because Qt does not emit them for changes made in code.
class SaidaContada final : public AudioOutput {
 public:
  explicit SaidaContada(QList<QByteArray>* tocados) : tocados_(tocados) {}
  bool disponivel() const override { return true; }
  void tocar(const QByteArray& wav) override { tocados_->append(wav); }
  void manterAberto(const QByteArray&) override {}

 private:
  QList<QByteArray>* tocados_;
};

class AvisosSonoros : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // QSettings objects take the path in force when they are created, so this precedes the clear()
    // below and the building of the service.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    QSettings().clear();
    servico_ = std::make_unique<PdvSoundService>(std::make_unique<SaidaContada>(&tocados_));
  }

  AppliedTheme theme_;
  QTemporaryDir dir_;
  QList<QByteArray> tocados_;
  // Declared after tocados_ and so destroyed before it: the output inside the service keeps a raw
  // pointer to that list.
  std::unique_ptr<PdvSoundService> servico_;
};

}  // namespace

TEST_F(AvisosSonoros, PreviewsSoundWhileEventsAreMuted) {
  // Both keys are written after SetUp has built the service, so the muted state seen below shows
  // that opening the screen loads them.
  QSettings().setValue(QStringLiteral("pdv_sound_ev_pag_adicionado_som"), QStringLiteral("scanner_zebra"));
  QSettings().setValue(QStringLiteral("pdv_sounds_global_enabled"), false);
  int fechou = 0;
  PdvAvisosSonorosScreen s(servico_.get(), [&fechou] { ++fechou; });
  s.resize(1280, 900);
  s.show();
  QTest::qWait(20);
  EXPECT_TRUE(s.layoutLargo());
  EXPECT_FALSE(servico_->sonsAtivos()) << "opening reads this machine's preferences";

  // the stored alias shows as the default sound, plays the alias's sound
  auto* combo = s.findChild<QComboBox*>(QStringLiteral("som_pag_adicionado"));
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->currentData().toString(), QStringLiteral("bip_simples_curto"));
  EXPECT_EQ(combo->count(), 28);
  QTest::mouseClick(s.findChild<AppButton*>(QStringLiteral("ouvir_pag_adicionado")), Qt::LeftButton);
  ASSERT_EQ(tocados_.size(), 1);
  // The preference still holds scanner_zebra, so equal bytes here prove that the alias is resolved
  // before the sound is generated, at full gain 1.0.
  EXPECT_EQ(tocados_.last(), PdvWav::gerarWavSintetizado(QStringLiteral("bip_simples_curto"), 1.0));
  EXPECT_EQ(s.eventoTocando(), QStringLiteral("pag_adicionado"));
  QTest::qWait(30);
  saveScreenshot(&s, QStringLiteral("avisos_sonoros"));
  QTRY_VERIFY_WITH_TIMEOUT(!s.eventoTocando(), 2000);

  // With the global switch off, the test beep still takes the list from 1 to 2, while tocarEvento
  // below leaves it at 2.
  s.testarBip();
  EXPECT_EQ(tocados_.size(), 2);
  servico_->tocarEvento(QStringLiteral("pag_adicionado"));
  EXPECT_EQ(tocados_.size(), 2) << "the POS events stay silent";

  // choosing a sound stores it and plays it
  combo = s.findChild<QComboBox*>(QStringLiteral("som_pag_adicionado"));
  const int i = combo->findData(QStringLiteral("erro_curto"));
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // signal is emitted separately to run the store-and-play step.
  combo->setCurrentIndex(i);
  emit combo->activated(i);
  EXPECT_EQ(QSettings().value(QStringLiteral("pdv_sound_ev_pag_adicionado_som")).toString(),
            QStringLiteral("erro_curto"));
  EXPECT_EQ(tocados_.last(), PdvWav::gerarWavSintetizado(QStringLiteral("erro_curto"), 1.0));

  // global volume dragged to 0: stored, shown as 0 %, released it still beeps at 0.85
  auto* volume = s.findChild<QSlider*>(QStringLiteral("volumeGeral"));
  // setValue emits valueChanged, which is enough to store the volume. sliderReleased comes only
  // from letting go of the handle, hence the emit further down.
  volume->setValue(0);
  EXPECT_DOUBLE_EQ(servico_->volumeGlobal(), 0.0);
  EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("volumeGeralPercentual"))->text(), QStringLiteral("0%"));
  emit volume->sliderReleased();
  EXPECT_EQ(tocados_.last(), PdvWav::gerarWavSintetizado(QStringLiteral("bip_simples_curto"), 0.85));

  s.alterarAtivo(QStringLiteral("venda_finalizada"), false);
  EXPECT_EQ(QSettings().value(QStringLiteral("pdv_sound_ev_venda_finalizada_ativo")).toString(),
            QStringLiteral("false"));

  QTest::mouseClick(s.findChild<AppButton*>(QStringLiteral("concluir")), Qt::LeftButton);
  EXPECT_EQ(fechou, 1);
}

TEST_F(AvisosSonoros, DemonstrationStopsWhenAsked) {
  servico_->inicializar();
  // Every event but three gets the silent sound, which keeps the full run short and makes its
  // number of sounds predictable.
  for (const auto& e : servico_->todosEventos())
    if (e.id != QLatin1String("prod_adicionado") && e.id != QLatin1String("prod_nao_encontrado") &&
        e.id != QLatin1String("prod_codigo_invalido"))
      servico_->salvarConfiguracaoEvento(e.id, {.somId = QStringLiteral("silencioso_desativado")});
  PdvAvisosSonorosScreen s(servico_.get(), [] {});
  s.resize(1280, 900);
  s.show();
  QTest::qWait(20);
  // Drops anything played while the screen was opening, so the counts below belong to the
  // demonstration alone.
  tocados_.clear();

  // The same method starts and stops the run. The first sound reaches the output inside this call,
  // before the event loop turns again.
  s.reproduzirTodosEmSequencia();
  EXPECT_TRUE(s.reproduzindoTodos());
  EXPECT_EQ(s.eventoTocando(), QStringLiteral("prod_adicionado"));
  ASSERT_EQ(tocados_.size(), 1);
  s.reproduzirTodosEmSequencia();  // "Parar Teste"
  EXPECT_FALSE(s.reproduzindoTodos());
  EXPECT_FALSE(s.eventoTocando());
  // Runs the event loop long enough for a leftover timer to fire; without the wait the count could
  // not have changed anyway.
  QTest::qWait(600);
  EXPECT_EQ(tocados_.size(), 1) << "no further event after stopping";

  // a full run plays the three sounding events (silent ones skipped) and ends by itself
  s.reproduzirTodosEmSequencia();
  // three sounds and their pauses, each rebuilding the screen: slow on a loaded machine
  QTRY_VERIFY_WITH_TIMEOUT(!s.reproduzindoTodos(), 60000);
  // One sound from the stopped run plus three from the full one.
  EXPECT_EQ(tocados_.size(), 4);
}

TEST_F(AvisosSonoros, NarrowRowsAndRestoringDefaults) {
  servico_->salvarConfiguracaoEvento(QStringLiteral("caixa_aberto"), {.volume = 0.3});
  PdvAvisosSonorosScreen s(servico_.get(), [] {});
  s.resize(700, 900);
  s.show();
  QTest::qWait(20);
  EXPECT_FALSE(s.layoutLargo());
  EXPECT_FALSE(s.findChild<QSlider*>(QStringLiteral("volume_caixa_aberto"))) << "no volume control when narrow";
  saveScreenshot(&s, QStringLiteral("avisos_sonoros_estreito"));

  s.restaurarPadroes();
  EXPECT_DOUBLE_EQ(servico_->evento(QStringLiteral("caixa_aberto"))->volume, 1.0);
  // Restoring removes the stored keys rather than writing default values over them, so no key with
  // this prefix may remain.
  for (const QString& k : QSettings().allKeys())
    EXPECT_FALSE(k.startsWith(QStringLiteral("pdv_sound"))) << k.toStdString();
}

// "Salvas" only for what this computer's preferences hold: a preferences file that cannot
// be written keeps the screen open with the reason.
TEST_F(AvisosSonoros, ConcludingSaysSavedOnlyWhenThePreferencesHoldTheChoice) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs-ruins")));
  const QString arquivo = QSettings().fileName();
  ASSERT_TRUE(QDir().mkpath(arquivo));  // a folder where the file must go: every write fails
  int fechou = 0;
  PdvAvisosSonorosScreen s(servico_.get(), [&fechou] { ++fechou; });
  s.show();
  servico_->salvarSonsAtivos(false);
  // Waits out the button's guard interval, with 50 ms to spare, before clicking.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(s.findChild<AppButton*>(QStringLiteral("concluir")), Qt::LeftButton);
  EXPECT_EQ(fechou, 0);
  QStringList textos;
  // Looks through the widgets of the whole application, since the message need not be a child of
  // the screen.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w)) textos << l->text();
  EXPECT_TRUE(textos.join('\n').contains(QStringLiteral("Não foi possível gravar os avisos sonoros")))
      << textos.join('\n').toStdString();
  EXPECT_FALSE(textos.join('\n').contains(QStringLiteral("salvas com sucesso")));

  // With the folder gone the file can be created, so saving the same choice again now succeeds and
  // the screen may close.
  QDir(arquivo).removeRecursively();
  servico_->salvarSonsAtivos(false);
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(s.findChild<AppButton*>(QStringLiteral("concluir")), Qt::LeftButton);
  EXPECT_EQ(fechou, 1);
  EXPECT_EQ(QSettings().value(QStringLiteral("pdv_sounds_global_enabled")).toString(), QStringLiteral("false"));
}
