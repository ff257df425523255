#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioOutput;

enum class PdvSoundCategory { produtos, vendasCaixa, pagamentos, fiscal };

// One POS event and this terminal's choices for it.
struct PdvSoundEventConfig {
  QString id;
  QString titulo;
  QString descricao;
  PdvSoundCategory categoria = PdvSoundCategory::produtos;
  QString icone;  // Material icon name
  QColor cor;
  QColor corFundo;
  QString somPadrao;
  bool ativo = true;
  QString somId;
  double volume = 1.0;
};

// One playable sound.
struct PdvSoundProfile {
  QString id;
  QString nome;
  QString descricao;
  QString arquivo;  // asset WAV file name; empty for the silent profile
  int duracaoMs = 0;
  QString categoria;  // "sucesso", "conclusao", "aviso", "erro", "mudo"
};

struct PdvSoundOption {
  QString id;
  QString nome;
};

// Audible feedback of the point of sale. Every setting is per machine (QSettings), so each
// terminal keeps its own. Sounds are WAV images held in memory (the asset file scaled by the
// volume, or a synthesised tone) played through an AudioOutput without blocking.
class PdvSoundService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvSoundService)

 public:
  static PdvSoundService& instance();
  // Its own instance over `saida` (tests hand in a recording output).
  explicit PdvSoundService(std::unique_ptr<AudioOutput> saida, QObject* parent = nullptr);
  ~PdvSoundService() override;

  static const QList<PdvSoundProfile>& perfis();
  static const PdvSoundProfile& perfil(const QString& id);  // the first profile when unknown
  static QList<PdvSoundEventConfig> eventosPadrao();
  static QString normalizarTipo(const QString& tipo);
  static QList<PdvSoundOption> opcoesSonsSucesso();
  static QList<PdvSoundOption> opcoesSonsErro();

  // Reads this machine's preferences once; later calls do nothing. onError receives the
  // failure text (the in-memory settings stay as they were).
  void inicializar(std::function<void(const QString&)> onError = {});
  // Opens the sound output and reads the sound files ahead of the first sound (after the login:
  // the login does not load them).
  void prepararSaida();
  // Reads the preferences again (the sound alerts screen, when it opens).
  void recarregar(std::function<void(const QString&)> onError = {});

  void tocarEvento(const QString& eventoId);
  void tocarPerfil(const QString& tipo, double volume, bool volumeDireto = false);
  void tocarSom(const QString& tipo) { tocarPerfil(tipo, 1.0, true); }
  // The POS screen's product-not-found alert; `tipo` is the company's chosen tone.
  void tocarErroLeitura(const QString& tipo);

  struct Alteracao {
    std::optional<bool> ativo;
    std::optional<QString> somId;
    std::optional<double> volume;
  };
  void salvarConfiguracaoEvento(const QString& eventoId, const Alteracao& alteracao);
  void salvarSonsAtivos(bool ativos);
  void salvarVolumeGlobal(double volume);
  void restaurarPadroes();
  // Writes the preferences out and reads them back: empty when the stored ones are the ones
  // in use, otherwise the reason (shown instead of "salvas").
  QString confirmarGravacao() const;

  bool sonsAtivos() const { return sonsAtivos_; }
  double volumeGlobal() const { return volumeGlobal_; }
  bool inicializado() const { return inicializado_; }
  QList<PdvSoundEventConfig> todosEventos() const { return eventos_; }
  QList<PdvSoundEventConfig> eventosPorCategoria(PdvSoundCategory categoria) const;
  std::optional<PdvSoundEventConfig> evento(const QString& id) const;

  // Folder searched before the usual asset folders (tests, portable installs).
  void definirPastaSons(const QString& pasta) { pastaSons_ = pasta; }
  QString encontrarArquivoWav(const QString& nome) const;
  // The WAV image for a sound at a volume, cached by the volume's tenth.
  QByteArray bufferDe(const QString& somNormalizado, double volume);

 signals:
  void changed();

 private:
  void carregar(bool recarregando, const std::function<void(const QString&)>& onError);
  int indiceDe(const QString& id) const;

  std::unique_ptr<AudioOutput> saida_;
  QList<PdvSoundEventConfig> eventos_;
  QHash<QString, QByteArray> cache_;
  QString pastaSons_;
  bool sonsAtivos_ = true;
  double volumeGlobal_ = 1.0;
  bool inicializado_ = false;
  bool keepAliveIniciado_ = false;
  bool sonsLidos_ = false;
};
