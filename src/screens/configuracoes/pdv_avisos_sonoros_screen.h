#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/sound/pdv_sound_service.h"

class QLabel;
class QVBoxLayout;

// This terminal's sound console: the 28 POS events in four category cards (on/off, sound,
// volume, listen), a test beep, a demonstration of every event, the global volume and switch.
// Every change is stored at once through the sound service.
class PdvAvisosSonorosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvAvisosSonorosScreen)

 public:
  // onConcluir closes the page; without one the screen closes its route when it can.
  explicit PdvAvisosSonorosScreen(PdvSoundService* servico = nullptr, std::function<void()> onConcluir = {},
                                  QWidget* parent = nullptr);

  bool reproduzindoTodos() const { return reproduzindoTodos_; }
  std::optional<QString> eventoTocando() const { return eventoTocando_; }
  // Whether the rows use the one-line layout (800 or more for a row).
  bool layoutLargo() const { return largo_; }

  void testarBip();
  void reproduzirTodosEmSequencia();
  void tocarPreview(const QString& eventoId);
  void alterarAtivo(const QString& eventoId, bool ativo);
  void alterarSom(const QString& eventoId, const QString& somId);
  void alterarVolumeEvento(const QString& eventoId, double volume, bool soltou);
  void alterarVolumeGlobal(double volume, bool soltou);
  void alterarSonsAtivos(bool ativos);
  void confirmarRestaurarPadroes();
  void restaurarPadroes();
  void concluir();

  // The entry a row's sound list shows: the stored id when it is a catalogue id, else the default.
  static QString somMostrado(const PdvSoundEventConfig& evento);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void reconstruir();
  void agendarReconstrucao();
  QWidget* cartaoCabecalho();
  QWidget* cartaoCategoria(PdvSoundCategory categoria);
  QWidget* linhaEvento(const PdvSoundEventConfig& evento);
  void tocarProximoDaDemonstracao(int indice, quint64 geracao);

  PdvSoundService* servico_;
  std::function<void()> onConcluir_;
  bool reproduzindoTodos_ = false;
  std::optional<QString> eventoTocando_;
  quint64 geracaoDemo_ = 0;
  bool largo_ = true;
  bool carregado_ = false;
  bool reconstrucaoAgendada_ = false;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* corpoLayout_ = nullptr;
  QLabel* percentual_ = nullptr;
};
