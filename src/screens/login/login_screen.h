#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "services/auth/login_flow_service.h"
#include "services/auth/primeiro_acesso_service.h"

class AppStateRegistry;
class ConfiguracaoProvider;
class SincronizacaoPrimeiroAcesso;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class AppButton;
class LoginSidePanel;

enum class LoginViewMode { login, semEmpresa, sincronizarWizard, cadastrarEmpresa, trocarEmpresa, vincularTerminal };
// every view, in the enum's order: the screen keeps one place for each
inline constexpr std::array kLoginViews{LoginViewMode::login,
                                        LoginViewMode::semEmpresa,
                                        LoginViewMode::sincronizarWizard,
                                        LoginViewMode::cadastrarEmpresa,
                                        LoginViewMode::trocarEmpresa,
                                        LoginViewMode::vincularTerminal};

// The first screen: login panel beside the product's side panel, and the first-access
// views of a computer without a company (company look-up, administrator confirmation,
// first synchronisation, terminal linking, company switch).
class LoginScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginScreen)

 public:
  struct Dependencies {
    AppStateRegistry* registry = nullptr;          // none: the default registry, if one was set
    ConfiguracaoProvider* configuracao = nullptr;  // none: the registry's (or an own one)
    // Makes the user current (audit context, login session).
    std::function<void(const UsuarioModel&)> selecionarUsuario;
    LoginFlowService::VerificarBloqueio verificarBloqueio;
    std::function<void(QObject*, std::function<void(bool)>)> verificarNecessidadeBootstrap;
    // What replaces the login after a successful one; default: MainLayout.
    std::function<QWidget*(bool pdv)> criarTelaPrincipal;
    std::function<QWidget*()> criarPrimeiroAcessoSync;
    std::shared_ptr<SincronizacaoPrimeiroAcesso> sincronizacao;
    PrimeiroAcessoService::ConsultaPublica consultaPublica;
    // Tests shorten the server limits and the checklist pauses.
    std::optional<int> timeoutMs;
    int pausaChecklistMs = 300;
    int pausaFinalMs = 600;
    LoginFlowService* servicoLogin = nullptr;  // tests adjust the lock
    // Writes the point-of-sale shortcuts; `done` gets whether they were written.
    // Default: WindowsShortcutService::criarAtalhoPdvDesktop.
    std::function<void(QObject*, std::function<void(bool)>)> criarAtalhoPdv;
    // The automatic-install notice's tick (tests shorten it).
    int intervaloAvisoInstalacaoMs = 1000;
  };

  LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, QWidget* parent = nullptr);
  LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, Dependencies deps, QWidget* parent = nullptr);
  ~LoginScreen() override;

  // The application's holders, for logins opened without dependencies (logout...).
  static void definirRegistroPadrao(AppStateRegistry* registry);

  bool modoPdvCaixa() const { return modoPdvCaixa_; }
  bool trocarEmpresa() const { return trocarEmpresa_; }
  LoginViewMode viewMode() const { return viewMode_; }
  void setViewMode(LoginViewMode mode);
  int wizardStep() const { return wizardStep_; }
  bool isLoading() const { return isLoading_; }
  QString errorMessage() const { return errorMessage_; }
  double progressoSincronizacao() const { return progresso_; }
  QString erroVinculacao() const { return erroVinculacao_; }
  // The company card's values.
  QString nomeEmpresaExibido() const;
  QString cnpjExibido() const;

  static QString formatarDocumentoCartao(const QString& cnpjCpf);
  static bool nomeTenant(const QString& nome);

 signals:
  void loginConcluido(bool pdv);
  void sincronizacaoConcluida();
  void vinculacaoConcluida();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void construir();
  LoginViewMode modoInicial() const;
  // Puts `view` in the place of the stack's placeholder `i`.
  void trocarVaga(int i, QWidget* view);
  void mostrarPagina(int i);
  void verificarAtualizacoesDaPartida();
  QWidget* construirPainelLogin();
  // Builds the view the first time it is asked for, in its place among the others.
  void garantirView(LoginViewMode mode);
  // Shows the view of `mode`, built already, and sets the screen around it.
  void aplicarViewMode(LoginViewMode mode);
  QWidget* construirViewSemEmpresa();
  QWidget* construirViewWizard();
  QWidget* construirViewVincular();
  QWidget* construirViewTrocar();
  QWidget* construirViewCadastrar();
  void atualizarPainelLogin();
  void atualizarWizard();
  void atualizarLayout();

  // The first-access screen over this login's holders.
  QWidget* novaTelaPrimeiroAcesso();
  void carregarDadosIniciais();
  void executarLogin(bool trocaEmpresaAplicada = false);
  void aposLogin(const LoginFlowService::Resultado& r);
  void concluirLogin(const UsuarioModel& u);
  void setErro(const QString& msg);
  void setLoading(bool loading);
  void mostrarAjudaSenha(const QString& email);
  void abrirSuporte();
  // The update badge and alert follow the update service; a waiting update may install.
  void atualizarAvisosAtualizacao();
  void talvezInstalarAutomaticamente();
  void abrirTelaAtualizacao(bool iniciarAutomaticamente);
  void criarAtalhoPdv();

  void consultarCnpj();
  void confirmarAdmin();
  // `admin`: the registered company's administrator, asked first when the terminal has one
  void iniciarSincronizacaoFinal(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin = std::nullopt);
  void etapaChecklist(int indice);
  void finalizarSincronizacao();
  void falhaSincronizacao(const QString& erro);
  void executarVinculacao();
  void mostrarErroDaVinculacao(const QString& e);
  void vincularCom(const std::optional<LiberacaoDoAdministrador::Credenciais>& admin);
  void recarregarProviders();
  void iniciarDemonstracao();
  // puts the demonstration administrator's password into an empty password field
  void preencherSenhaDemonstracao();
  // the user's name when it is empty, else the password: Enter then logs in
  void focarCampoDoLogin();

  LoginFlowService::Contexto contexto() const;
  QString baseUrl() const;
  int timeout(int padrao) const { return deps_.timeoutMs.value_or(padrao); }
  ConfiguracaoProvider* cfg() const { return cfg_; }

  bool modoPdvCaixa_;
  bool trocarEmpresa_;
  Dependencies deps_;
  ConfiguracaoProvider* cfg_ = nullptr;
  std::unique_ptr<LoginFlowService> servicoProprio_;
  std::shared_ptr<SincronizacaoPrimeiroAcesso> sync_;

  LoginViewMode viewMode_ = LoginViewMode::login;
  bool isLoading_ = false;
  QString errorMessage_;
  bool iniciado_ = false;
  bool verificacaoPendente_ = false;  // the start's update check, once the screen is painted

  // wizard
  int wizardStep_ = 1;
  bool consultandoCnpj_ = false;
  bool confirmandoAdmin_ = false;
  bool sincronizando_ = false;
  // the document whose wipe this wizard already made (released or not needed): a retry of its
  // download wipes nothing again and asks nobody
  QString limpoParaDocumento_;
  PrimeiroAcessoService::Empresa empresa_;
  QString adminNomeConfirmado_;
  QString adminIdConfirmado_;
  QString adminEmailConfirmado_;
  double progresso_ = 0;
  QMap<QString, int> etapas_;
  PrimeiroAcessoService::Totais totais_;
  bool totaisCarregados_ = false;
  QStringList naoTrazidas_;  // the tables the last company download did not bring

  bool demonstracaoEmAndamento_ = false;

  // linking
  bool vinculando_ = false;
  QString erroVinculacao_;

  // widgets
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
  QBoxLayout* split_ = nullptr;
  LoginSidePanel* painelLateral_ = nullptr;
  QFrame* divisor_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QWidget* painelLogin_ = nullptr;  // the login view until it goes into the stack
  bool polido_ = false;
  std::array<bool, kLoginViews.size()> viewsProntas_{};  // by LoginViewMode: built already
  QPushButton* voltarAoLogin_ = nullptr;
  QPushButton* semEmpresaVoltar_ = nullptr;
  QPushButton* badgeAtualizacao_ = nullptr;
  QWidget* alertaAtualizacao_ = nullptr;
  QLabel* alertaAtualizacaoTitulo_ = nullptr;
  bool avisoInstalacaoAberto_ = false;

  QLabel* empresaNome_ = nullptr;
  QLabel* empresaCnpj_ = nullptr;
  QWidget* caixaPdv_ = nullptr;
  QLabel* caixaDemo_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLineEdit* senha_ = nullptr;
  QLabel* erro_ = nullptr;
  QCheckBox* lembrar_ = nullptr;
  AppButton* entrar_ = nullptr;
  QPushButton* entrarDiretoPdv_ = nullptr;

  QWidget* stepper_ = nullptr;
  QList<QLabel*> circulos_;
  QStackedWidget* passos_ = nullptr;
  QLineEdit* cnpjConsulta_ = nullptr;
  AppButton* consultar_ = nullptr;
  QLabel* consultaErro_ = nullptr;
  QLabel* empresaEncontrada_ = nullptr;
  QLineEdit* adminLogin_ = nullptr;
  QLineEdit* adminSenha_ = nullptr;
  AppButton* confirmar_ = nullptr;
  QLabel* resumo_ = nullptr;
  QProgressBar* anel_ = nullptr;
  QLabel* percentual_ = nullptr;
  QMap<QString, QLabel*> linhasChecklist_;
  QWidget* falhaBox_ = nullptr;
  QLabel* falhaTexto_ = nullptr;

  QLineEdit* codigoEmpresa_ = nullptr;
  QLineEdit* codigoFilial_ = nullptr;
  QLabel* vinculoErro_ = nullptr;
  AppButton* vincular_ = nullptr;
  QLabel* trocarNome_ = nullptr;
  QLabel* trocarDoc_ = nullptr;
};
