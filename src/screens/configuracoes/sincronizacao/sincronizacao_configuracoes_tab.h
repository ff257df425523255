#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ConfiguracaoProvider;
class DfeManifestoBackgroundService;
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

 private:
  Dependencias deps_;
};
