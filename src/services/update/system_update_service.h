#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

enum class UpdateStep {
  idle,
  verificandoConexao,
  consultandoNovaVersao,
  preparandoDownload,
  baixandoArquivos,
  conferindoSeguranca,
  instalandoAtualizacao,
  concluindoReiniciando,
  concluido,
  erro,
};

// Everything the update screens read; only the service writes it.
struct EstadoAtualizacao {
  UpdateStep etapa = UpdateStep::idle;
  bool verificando = false;
  bool atualizacaoDisponivel = false;
  std::optional<QString> mensagemErro;
  std::optional<UpdateStep> etapaComFalha;
  QString versaoDisponivel;
  int buildDisponivel = 0;
  std::optional<QDateTime> dataLancamento;
  qint64 tamanhoDownloadBytes = 0;
  bool obrigatoria = false;
  QStringList notasVersao;
  QMap<QString, QStringList> notasEstruturadas;
  QString urlDownload;
  QString sha256Esperado;
  QString assinatura;
  std::optional<QDateTime> dataUltimaVerificacao;
  qint64 bytesBaixados = 0;
  double percentualDownload = 0;
  bool verificarAutomaticamente = true;
  QString canal = QStringLiteral("stable");
  std::optional<QString> pacotePreparado;
  std::optional<QString> versaoPacotePreparado;
  bool preparacaoEmAndamento = false;
  std::optional<QDateTime> instalacaoAdiadaAte;
  bool incompativel = false;
  std::optional<QString> mensagemServidor;
  std::optional<QString> avisoInstalacaoAnterior;
};

// Keeps the program up to date from the central server's update API: the check and its
// offer, the package download with fallback addresses, its proof (build, SHA-256, the
// publisher's Ed25519 signature) and the updater that replaces the program after it ends.
// A package is never run before it passes the proof. Runs on the UI thread; the network
// and file work goes to workers.
//
// Settings (`configuracoes`): atualizacao_servidor_url, atualizacao_download_url,
// atualizacao_download_reserva_url and atualizacao_chave_publica (base64 of the 32-byte
// publisher key). Addresses must be HTTPS; plain HTTP is accepted only on this computer.
class SystemUpdateService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SystemUpdateService)

 public:
  static SystemUpdateService& instance();

  const EstadoAtualizacao& estado() const { return estado_; }

  void inicializar(std::function<void()> done = {});
  void carregarConfiguracoes();
  // `done` gets whether an update is offered.
  void verificarAtualizacoes(bool silencioso, std::function<void(bool)> done = {}, bool prepararPacote = true);
  bool pacotePronto() const;
  bool atualizacaoAtrasada() const;
  bool deveInstalarAutomaticamente() const;
  void adiarInstalacaoAutomatica();
  void verificarPosAtualizacao(const QStringList& argumentos);
  static int compararVersoes(const QString& a, const QString& b);
  void reportarEvento(const QString& tipo, const QString& status, const QString& detalhes,
                      const std::optional<QString>& versaoAlvo = std::nullopt, std::function<void()> done = {});
  // The installation flow; the outcome is in etapa, etapaComFalha and mensagemErro.
  void executarAtualizacaoCompleta(std::function<bool()> temVendaAtiva, std::function<void()> done = {});
  // Answers whether the updater was started (the process then ends by itself).
  void instalarAoFechar(std::function<void(bool)> done);

  // When the running version was installed (its history row), else the build's release date.
  void carregarDataInstalacao(QObject* contexto, std::function<void(QDateTime)> done);

  bool updateAvailable() const { return estado_.atualizacaoDisponivel; }
  QString versaoOferecida() const { return estado_.versaoDisponivel; }

  // The updates folder (created, owner-only).
  static QString pastaAtualizacoes();
  // HTTPS, or plain HTTP to this computer only.
  static bool enderecoPermitido(const QString& endereco);
  // The updater program written before each launch.
  static QString scriptAtualizador();

  // What the service does to the outside process world; tests record instead of ending.
  struct Processos {
    std::function<bool(const QString& programa, const QStringList& argumentos, QString* erro)> iniciar;
    std::function<void(int codigo)> encerrar;
  };
  void definirProcessosParaTestes(Processos processos);
  // The server's answer to a check, read and type-checked.
  struct Oferta;
  void redefinirParaTestes();
  // Puts the service in the given state and notifies (the screens' tests).
  void definirEstadoParaTestes(const EstadoAtualizacao& estado);

 signals:
  void changed();
  void preparacaoTerminada();

 private:
  SystemUpdateService();

  void notificar();
  void aplicarOferta(const Oferta& oferta);
  void prepararEmSegundoPlano();
  void falharFluxo(const QString& erro, std::function<void()> done);
  void baixarComProgresso(std::function<void(QString pacote, QString erro)> done);
  void conferir(const QString& pacote, std::function<void(QString digest, QString erro)> done);
  void dispararInstalador(const QString& pacote, const QString& digest, bool reabrir,
                          std::function<void(QString erro)> done);
  void fluxoAposSaude(std::function<void()> done);
  void fluxoBaixar(std::function<void()> done);

  EstadoAtualizacao estado_;
  QTimer* periodico_ = nullptr;
  Processos processos_;
};
