#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Database;
class QTimer;

// The result of one DF-e distribution synchronisation of the company.
struct DfeSyncResultado {
  bool sucesso = false;
  QString mensagem;
  std::optional<QString> cStat;
  int documentosNovos = 0;
  int documentosComFalha = 0;  // kept as ERRO_PROCESSAMENTO, asked for again next run
  std::optional<QString> xMotivo;
};

// What the DF-e distribution of the company is run with, once eligible.
struct DfeElegibilidade {
  QString empresaId;
  QString cnpj;  // canonical, 14 characters
};

// Background DF-e distribution check: eligibility (switch, company, CNPJ, fiscal mode,
// fiscal settings, A1 certificate), the live state the synchronisation screen shows, and one
// cycle on demand. The distribution itself is installed by the DF-e feature; until then an
// eligible cycle ends in a failed result saying it is unavailable. Lives on the UI thread;
// the checks and the distribution run on a worker.
class DfeManifestoBackgroundService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DfeManifestoBackgroundService)

 public:
  static inline const QString kStatusInicial = QStringLiteral("Aguardando inicialização");
  static inline const QString kMotivoDesativado =
      QStringLiteral("Sincronização automática em segundo plano desativada.");
  static inline const QString kIndisponivel =
      QStringLiteral("Distribuição DF-e indisponível nesta versão: nenhuma consulta à SEFAZ foi feita.");

  using Distribuicao = std::function<DfeSyncResultado(const DfeElegibilidade&)>;

  static DfeManifestoBackgroundService& instance();
  // Tests make their own over their database.
  explicit DfeManifestoBackgroundService(std::shared_ptr<Database> database = {}, QObject* parent = nullptr);
  ~DfeManifestoBackgroundService() override;

  // Once: restores the last attempt, starts the 60 s check and installs the restart of the
  // settings save.
  void inicializar();
  // The periodic check: a cycle when eligible and the interval since the last attempt ran out;
  // otherwise the status says why not or when. `aoConcluir` runs when it is over.
  void verificarEExecutarCicloSeNecessario(std::function<void()> aoConcluir = {});
  // Forgets the planned next time and checks at once.
  void reiniciar(std::function<void()> aoConcluir = {});
  // The eligibility verdict now (eligible, reason, protection minutes left), on this thread.
  void verificarElegibilidade(std::function<void(bool, QString, int)> aoConcluir);
  // Tests move time by hand.
  void definirRelogio(const Clock& clock) { clock_ = &clock; }

  bool executando() const { return executando_; }
  std::optional<QDateTime> ultimaTentativa() const { return ultimaTentativa_; }
  std::optional<QDateTime> proximaExecucao() const { return proximaExecucao_; }
  QString status() const { return status_; }

  // One cycle: none (through `aoConcluir`) when one is already under way, the company is not
  // eligible (the status says why) or the cycle failed (the status carries the error);
  // otherwise the distribution's result. `aoConcluir` runs on this object's thread.
  void executarCicloSincronizacao(std::function<void(std::optional<DfeSyncResultado>)> aoConcluir = {});

  // The DF-e feature's distribution (replaces the unavailable one).
  void definirDistribuicao(Distribuicao distribuicao);

  // The interval setting as stored text: missing, not a number or below 60 gives 60.
  static int intervaloMinutos(const QString& valor);
  // The switch setting: on when "true" in any case or "1".
  static bool ativo(const QString& valor);

 signals:
  void changed();

 private:
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  const Clock* clock_;
  QTimer* timer_ = nullptr;
  Distribuicao distribuicao_;
  bool ocupado_ = false;  // from the request to its end, eligibility check included
  bool executando_ = false;
  std::optional<QDateTime> ultimaTentativa_;
  std::optional<QDateTime> proximaExecucao_;
  QString status_ = kStatusInicial;
  bool started_ = false;
};
