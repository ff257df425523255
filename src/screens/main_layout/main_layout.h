#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "models/notificacao_model.h"
#include "screens/main_layout/module_access.h"

#include <functional>
#include <optional>

class AppStateRegistry;
class MainHeader;
class MainSidebar;
class PDVScreen;
class QLabel;
class QStackedLayout;
class QStackedWidget;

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
    // The first-access screen shown when that check answers yes; default: PrimeiroAcessoSyncScreen.
    std::function<QWidget*()> criarPrimeiroAcessoSync;
    // Countdown from a revocation notice to the forced logout.
    int logoutForcadoMs = 10000;
    // Terminal whose id the header hands to the notifications; default: TerminalService.
    std::function<std::optional<QString>()> terminalAtualId;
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
  const QSet<QString>& gruposExpandidos() const { return gruposExpandidos_; }
  const QSet<QString>& subItensExpandidos() const { return subItensExpandidos_; }
  int contadorAberturas(const QString& id) const { return contadorAberturas_.value(id, 0); }
  bool sidebarRecolhida() const { return sidebarRecolhida_; }
  bool bannerAtualizacaoDispensado() const { return bannerAtualizacaoDispensado_; }
  const ModuleAccess& access() const { return access_; }
  AppStateRegistry* registry() const { return deps_.registry; }

  // Navigation: by id or alias, with the permission check; never throws. Leaving a form with
  // unsaved changes asks first.
  void navegarPara(const QString& id);
  void voltarNavegacao();
  // The screen of a canonical id (unknown ids: the dashboard's).
  QWidget* buildScreenById(const QString& id);
  // The company's CT-e and NFS-e flags read again (after the fiscal settings were saved); the
  // sidebar follows at once.
  void carregarStatusFiscal();
  // What `dentro` (a screen or a page over it) reloads: the layout it lives in, if any.
  static void recarregarStatusFiscalDe(QWidget* dentro);
  // The live screen shown in the content area, and the one of an id (null when not alive).
  QWidget* telaAtual() const;
  QWidget* telaDe(const QString& id) const;

  // Frame.
  bool desktop() const;
  bool drawerAberto() const;
  void abrirDrawer();
  void fecharDrawer();
  void alternarGrupo(const QString& id);
  void alternarSubItem(const QString& id);
  void setSidebarRecolhida(bool recolhida);
  void abrirModalBuscaRapida();
  // The bell's panel under `sino`; a row it opens stays chosen for the notifications page
  // until "Ver todas" clears it.
  void abrirPopoverNotificacoes(QWidget* sino);
  const std::optional<NotificacaoModel>& notificacaoEscolhida() const { return notificacaoEscolhida_; }
  void mostrarTrocaUsuario();
  // Before the layout's screens go (a logout, a change of user or company, the window's
  // close): each screen that would lose work asks; `sair` runs once all let go, `ficar` when
  // one holds.
  void confirmarSaida(std::function<void()> sair, std::function<void()> ficar = {});
  bool saidaPerderiaAlgo() const;
  void dispensarBannerAtualizacao();
  QColor corPrimaria() const;
  bool restauranteModo() const;
  std::optional<QString> terminalAtualId() const;
  // Notification context last handed to the notifications holder.
  QString ultimoUsuarioNotificacoes;
  QString ultimaEmpresaNotificacoes;

  // The POS screen's exit action.
  void tratarSaidaPdv();
  // The counter screen once the POS mode has opened with a cart holder; null before.
  PDVScreen* telaPdv() const;
  // The user whose supervisor-approved exit from the POS-only mode still holds.
  const QString& saidaPdvAutorizadaPara() const { return saidaPdvAutorizadaPara_; }

  // Where the terminal start-up stopped ("bootstrap", "concluida"...), for diagnostics.
  const QString& etapaInicializacao() const { return etapa_; }

 signals:
  // The terminal start-up ran to its end (or stopped); `etapa` tells where.
  void inicializacaoTerminalConcluida(const QString& etapa);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<NotificacaoModel> notificacaoEscolhida_;
  void aoExibirPrimeiraVez();
  void iniciarTerminal();
  void aposTerminal();
  void aposLojas();
  void navegarAgora(const QString& id);
  void configurarCallbacksSessao();
  void removerCallbacksSessao();
  void executarLogoutRemoto(const std::optional<QString>& motivoAviso = std::nullopt, bool contaDesativada = false);
  void exibirAvisoSolicitacaoLogout(const QString& motivo, bool revogada);
  void exibirDialogoMensagemRecebida(const QString& mensagem, const QString& remetente);
  bool operacaoCritica();
  void reconstruir();
  // Whether the user logged in now may open this screen of the frame.
  bool podeAbrirTela(const QString& id) const;
  // The screens the user may not open are closed; the selection lands on one it may.
  void fecharTelasProibidas();
  void sincronizarConteudo();
  void sairDoPdv();
  // The counter screen, built once when the cart holder exists.
  void construirTelaPdv();
  void construirFrame();
  void mostrarExclusivoPdv();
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
  ModuleAccess access_;
  QString saidaPdvAutorizadaPara_;
  bool verificandoSomentePdv_ = false;
  bool exclusivoAberto_ = false;
  std::optional<bool> ultimoDesktop_;

  QStackedLayout* modos_ = nullptr;
  QWidget* frame_ = nullptr;
  QWidget* pdvPage_ = nullptr;
  QPointer<QWidget> telaPdv_;
  QLabel* conteudo_ = nullptr;
  MainSidebar* sidebar_ = nullptr;
  MainSidebar* sidebarDrawer_ = nullptr;
  QWidget* drawer_ = nullptr;
  QWidget* drawerScrim_ = nullptr;
  MainHeader* header_ = nullptr;
  QWidget* bannerInline_ = nullptr;
  QLabel* bannerInlineTexto_ = nullptr;
  QWidget* bannerFlutuante_ = nullptr;
  QLabel* bannerFlutuanteTexto_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QHash<QString, QPointer<QWidget>> telas_;
  QString usuarioDasTelas_;  // whose screens the frame holds
  QHash<QString, int> identidades_;
};
