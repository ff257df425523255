#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class AppDropdown;
class AppSwitch;
class ConfiguracaoProvider;
class DfeManifestoBackgroundService;
class QLabel;
class QVBoxLayout;
class SyncService;

// Tab "Configurações" of the synchronisation screen: the background DF-e switch, interval,
// live status and "Consultar Agora"; the terminal's identification (tokens only as
// "Configurado"/"Não configurado"); and a second entry to the integrity diagnostic. It keeps
// itself current: it listens to the settings holder, the DF-e service and the sync service.
class SincronizacaoConfiguracoesTab : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SincronizacaoConfiguracoesTab)

 public:
  struct Dependencias {
    QPointer<ConfiguracaoProvider> configuracoes;  // required
    SyncService* sync = nullptr;                   // the process-wide one when null
    DfeManifestoBackgroundService* dfe = nullptr;  // the process-wide one when null
    // The screen's run of the integrity diagnostic; when empty the tab runs it itself.
    std::function<void()> rodarDiagnostico;
  };
  explicit SincronizacaoConfiguracoesTab(Dependencias deps, QWidget* parent = nullptr);
  ~SincronizacaoConfiguracoesTab() override;

  // The drop-down's choices, in minutes, in their order.
  static const QList<int>& intervalosOferecidos();

 private:
  QWidget* secaoDfe();
  QWidget* identificacao();
  void atualizarDfe();
  void atualizarIdentificacao();
  void salvar(const QString& chave, const QString& valor);
  void consultarAgora();

  Dependencias deps_;
  AppSwitch* switch_ = nullptr;
  AppDropdown* intervalo_ = nullptr;
  QLabel* iconeStatus_ = nullptr;
  QLabel* tituloStatus_ = nullptr;
  QLabel* linhaTempos_ = nullptr;
  QLabel* linhaSituacao_ = nullptr;
  AppButton* consultar_ = nullptr;
  QWidget* linhasIdentificacao_ = nullptr;
  QVBoxLayout* linhasLayout_ = nullptr;
};
