#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class AppStateRegistry;
class QLabel;

// The screen that follows a successful login and stays for the whole working session.
// Here: its state, the start-up of a logged-in terminal and its answers to the remote
// session commands. The frame (sidebar, header, modules) is drawn by the shell's
// navigation feature.
class MainLayout : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MainLayout)

 public:
  struct Dependencies {
    // The application's holders; none: every holder reads as absent.
    AppStateRegistry* registry = nullptr;
    // The first-access check; default: SyncBootstrapService over the active database.
    std::function<void(QObject* context, std::function<void(bool)> done)> verificarNecessidadeBootstrap;
    // Countdown from a revocation notice to the forced logout.
    int logoutForcadoMs = 10000;
  };

  MainLayout(bool iniciarNoPdv, bool pdvExclusivo, Dependencies deps, QWidget* parent = nullptr);
  MainLayout(bool iniciarNoPdv, bool pdvExclusivo, QWidget* parent = nullptr);
  ~MainLayout() override;

  // State read by the frame and the navigation.
  const QString& itemSelecionado() const { return itemSelecionado_; }
  const QStringList& telasAbertas() const { return telasAbertas_; }
  const QStringList& historicoNavegacao() const { return historicoNavegacao_; }
  bool modoPdvAtivo() const { return modoPdvAtivo_; }
  bool emiteCte() const { return emiteCte_; }
  bool emiteNfse() const { return emiteNfse_; }
  bool avisoLogoutExibido() const { return avisoLogoutExibido_; }
  bool pdvExclusivo() const { return pdvExclusivo_; }
  // Where the terminal start-up stopped ("bootstrap", "concluida"...), for diagnostics.
  const QString& etapaInicializacao() const { return etapa_; }

 signals:
  // The terminal start-up ran to its end (or stopped); `etapa` tells where.
  void inicializacaoTerminalConcluida(const QString& etapa);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void aoExibirPrimeiraVez();
  void iniciarTerminal();
  void aposTerminal();
  void aposLojas();
  void carregarStatusFiscal();
  void configurarCallbacksSessao();
  void removerCallbacksSessao();
  void executarLogoutRemoto(const std::optional<QString>& motivoAviso = std::nullopt);
  void exibirAvisoSolicitacaoLogout(const QString& motivo, bool revogada);
  void exibirDialogoMensagemRecebida(const QString& mensagem, const QString& remetente);
  bool operacaoCritica();
  void reconstruir();
  void concluir(const QString& etapa);
  QObject* holder(int id);

  bool iniciarNoPdv_;
  bool pdvExclusivo_;
  Dependencies deps_;

  QString itemSelecionado_ = QStringLiteral("dashboard");
  QSet<QString> gruposExpandidos_;
  QSet<QString> subItensExpandidos_;
  QStringList telasAbertas_{QStringLiteral("dashboard")};
  QHash<QString, int> contadorAberturas_;
  QStringList historicoNavegacao_{QStringLiteral("dashboard")};
  bool sidebarRecolhida_ = false;
  bool modoPdvAtivo_ = false;
  bool emiteCte_ = false;
  bool emiteNfse_ = true;
  bool bannerAtualizacaoDispensado_ = false;
  QTimer* timerLogoutForcado_ = nullptr;
  bool avisoLogoutExibido_ = false;

  bool shown_ = false;
  QString etapa_;
  QLabel* conteudo_ = nullptr;
};
