#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

#include "services/email/email_service.h"

class AppButton;
class AppDropdown;
class AppFormFooter;
class AppSwitch;
class AppTextField;
class ConfiguracaoProvider;
class FraseProtecaoService;
class PdvSoundService;
class QCheckBox;
class QStackedLayout;
class QVBoxLayout;
class UsuarioProvider;

// What the company settings screen uses; absent entries are the process-wide ones.
struct EmpresaConfiguracoesDependencias {
  QPointer<ConfiguracaoProvider> configuracoes;  // absent: the main layout's
  QPointer<UsuarioProvider> usuarios;            // absent: the main layout's
  PdvSoundService* sons = nullptr;               // absent: the process-wide one
  // Blocking, run on a worker (absent: EmailService::testarConexaoSMTP).
  std::function<ResultadoEnvioEmail(const QString& destino, const QString& host, int porta, const QString& remetente,
                                    const QString& senha, bool ssl, const QString& usuario)>
      testarSmtp;
  // Whether the logged-in user may see and change the protection passphrase (absent: an administrator).
  std::function<bool()> ehAdministrador;
  std::shared_ptr<FraseProtecaoService> frase;  // absent: over the process-wide database
  std::function<void()> onVoltar;               // absent: the main layout's back navigation
  std::function<void()> abrirTerminais;         // absent: the terminals module of the main layout
};

// "Configurações da Empresa": the company's operating rules, e-mail server and appearance,
// stored as settings keys in one save; appearance choices apply at once.
class EmpresaConfiguracoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmpresaConfiguracoesScreen)

 public:
  struct Estado {
    bool pdvExibirResumoFechamento = true, pdvImprimirResumoFechamento = true, pdvExigirConferenciaCega = false,
         pdvSugerirAtacado = true, pdvAbrirGavetaDinheiro = true, pdvSolicitarCpfPrimeiroItem = false,
         pdvPermitirAlterarQuantidade = true, pdvAvisoRapidoNaoEncontrado = true, pdvSomAlertaNaoEncontrado = true,
         pdvSomSucessoLeitura = true, permitirEstoqueNegativo = true, financeiroPermitirFiado = true,
         financeiroExigirAutorizacaoDesconto = true, permitirEditarValoresNfe = false, emailSsl = true;
    QString pdvTipoSomNaoEncontrado = QStringLiteral("erro_beep_duplo");
    QString pdvTipoSomSucesso = QStringLiteral("sucesso_beep_padrao");
    QString corTema, corPersonalizadaHex, fonteFamilia, tamanhoFontePDV, pesoFontePDV;
    QString tipoEstabelecimento = QStringLiteral("RESTAURANTE");
    QString provedorEmail = QStringLiteral("GMAIL");
  };

  static constexpr const char* kHostGmail = "smtp.gmail.com";
  static constexpr const char* kHostOutlook = "smtp.office365.com";

  explicit EmpresaConfiguracoesScreen(EmpresaConfiguracoesDependencias deps = {}, QWidget* parent = nullptr);
  ~EmpresaConfiguracoesScreen() override;

  Estado& estado() { return e_; }
  bool salvando() const { return salvando_; }
  // The last message shown to the user (toast or alert).
  QString ultimoAviso() const { return ultimoAviso_; }
  bool testandoEmail() const { return testandoEmail_; }
  // Named text fields: credito, remetente, nomeExibicao, host, porta, usuario, senha, bcc,
  // mensagem, hex, fraseNova.
  AppTextField* campo(const QString& nome) const;
  AppDropdown* tomSucesso() const { return tomSucesso_; }
  AppDropdown* tomAlerta() const { return tomAlerta_; }
  AppDropdown* tema() const { return tema_; }
  AppFormFooter* rodape() const { return rodape_; }
  QWidget* cartaoFrase() const { return cartaoFrase_; }

  // The 32 keys the save writes, from the screen's values.
  QVariantMap valoresParaSalvar() const;
  void salvarTodas();
  void testarEnvioEmail();
  void aplicarProvedorEmail(const QString& provedor);
  void escolherTema(const QString& tema);
  void definirSomSucesso(bool ligado);
  void definirSomAlerta(bool ligado);
  void ouvirTom(bool sucesso);
  void aplicarFraseProtecao(bool reencriptar);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolverDependencias();
  void carregarValoresIniciais();
  void construir();
  void atualizarAparenciaEmTempoReal();
  void voltar();
  QWidget* cartaoTipo();
  QWidget* cartaoPdv();
  QWidget* cartaoEstoque();
  QWidget* cartaoFinanceiro();
  QWidget* cartaoFiscal();
  QWidget* cartaoEmail();
  QWidget* cartaoAparencia();
  QWidget* montarCartaoFrase();
  AppTextField* texto(const QString& nome, AppTextField* campo);
  void abrirCentralSons();

  void avisar(bool erro, const QString& mensagem);
  EmpresaConfiguracoesDependencias deps_;
  QString ultimoAviso_;
  Estado e_;
  bool construido_ = false;
  bool salvando_ = false;
  bool testandoEmail_ = false;
  bool aplicandoFrase_ = false;
  QHash<QString, AppTextField*> campos_;
  QStackedLayout* pilha_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
  AppDropdown* tomSucesso_ = nullptr;
  AppDropdown* tomAlerta_ = nullptr;
  QWidget* linhaTomSucesso_ = nullptr;
  QWidget* linhaTomAlerta_ = nullptr;
  AppDropdown* tema_ = nullptr;
  QWidget* hexBox_ = nullptr;
  QList<AppButton*> chipsProvedor_;
  QCheckBox* ssl_ = nullptr;
  AppButton* botaoTeste_ = nullptr;
  AppButton* botaoFrase_ = nullptr;
  QCheckBox* reencriptar_ = nullptr;
  QList<QWidget*> radiosTipo_;
  AppFormFooter* rodape_ = nullptr;
  QWidget* cartaoFrase_ = nullptr;
  QWidget* sobreposta_ = nullptr;
};
