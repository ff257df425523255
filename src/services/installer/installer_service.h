#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class AppStorageService;
class Database;

enum class InstallerStep {
  idle,
  validando,
  verificandoDependencias,
  preparando,
  preparandoSistema,
  instalandoArquivos,
  configurandoBanco,
  finalizando,
  concluido,
  erro,
};

struct InstallerProgress {
  InstallerStep step = InstallerStep::idle;
  int stepNumber = 1;  // 1 preparation, 2 files, 3 database, 4 system, 5 finishing
  double percent = 0;  // 0..100
  QString title = QStringLiteral("Pronto para instalar");
  QString message = QStringLiteral("Aguardando início...");
  bool isError = false;
  std::optional<QString> errorMessage;
  std::optional<QString> technicalError;
};

// What "--installer" does behind its window: prepares the central folder and the data
// folder tree, creates or upgrades the local database (an existing one is backed up first
// and restored when the upgrade fails), writes the shortcuts, validates the result, records
// the installed version and leaves an installation record in the logs folder.
class InstallerService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(InstallerService)

 public:
  struct Dependencias {
    AppStorageService* storage = nullptr;  // default: the process-wide one
    QString pastaCentral;                  // default: the parent of the machine's data folder
    bool pausas = true;                    // the pauses that let the screen show each report
    std::function<QStringList(const QString& pastaTrabalho)> criarAtalhos;  // default: the program's shortcuts
    // The structure upgrade of an existing database; default: the structure guards and the column pass.
    std::function<void(Database& db)> migrar;
    std::function<bool(const QString& programa, QString* erro)> iniciarPrograma;
    std::function<void(int codigo)> encerrar;
  };

  static InstallerService& instance();
  explicit InstallerService(Dependencias deps, QObject* parent = nullptr);

  static QString nomeEtapa(InstallerStep step);
  // Free space the installation asks for at the central folder.
  static constexpr qint64 kEspacoMinimoBytes = 512LL * 1024 * 1024;

  const InstallerProgress& progress() const { return progress_; }
  bool isAtualizacao() const { return versaoInstalada_ && !versaoInstalada_->isEmpty(); }
  bool emExecucao() const { return emExecucao_; }
  QString pastaCentral() const { return pastaCentral_; }

  // The environment report (blocking; run it off the UI thread).
  QVariantMap verificarAmbiente();
  // `done` gets true when the installation finished; false when one was already running or it failed.
  void executarInstalacaoCompleta(std::function<void(bool)> done = {});
  void iniciarBalcoraEFechar();

 signals:
  void changed();

 private:
  struct Etapa;
  void emitProgress(const QString& message, InstallerStep step, const QString& title, int stage, double percent,
                    bool isError = false, std::optional<QString> errorMessage = {},
                    std::optional<QString> technicalError = {});
  void executarEtapas(std::shared_ptr<std::vector<Etapa>> etapas, size_t i, std::function<void(bool)> done);
  void falhar(const QString& erro, std::function<void(bool)> done);
  void gravarLogAuditoria(const std::optional<QString>& codigoErro, const QString& detalhes,
                          const std::optional<QString>& mensagemErro, const QString& resultado);
  void etapaBanco();
  void validar();
  void criarAtalhos();

  Dependencias deps_;
  AppStorageService* storage_;
  QString pastaCentral_;
  InstallerProgress progress_;
  bool emExecucao_ = false;
  std::optional<QString> versaoInstalada_;
  std::optional<QDateTime> dataInicio_;
  std::optional<QString> caminhoBackup_;
  QString pastaDados_, pastaConfig_, pastaLogs_, pastaBackups_, pastaCache_;
};
