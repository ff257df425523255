#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/etiqueta_balanca_config_model.h"
#include "models/etiqueta_balanca_resultado.h"
#include "models/filial_model.h"
#include "services/empresa/empresa_dados_service.h"
#include "services/fiscal/certificado_digital_service.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_preenchimento_consulta.h"

class AppButton;
class AppFormFooter;
class AppTextField;
class CidadeEstadoRow;
class ConfiguracaoProvider;
class Database;
class EtiquetaBalancaService;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class UsuarioProvider;

// What the company data and stores screen uses; absent entries are the process-wide ones.
struct EmpresaFiliaisDependencias {
  QPointer<ConfiguracaoProvider> configuracoes;  // absent: the main layout's
  QPointer<UsuarioProvider> usuarios;            // absent: the main layout's
  std::shared_ptr<Database> database;
  std::function<QString()> cepBaseUrl;  // absent: the setting
  BuscaCidades buscaCidades;
  std::function<EnvioEmpresaResultado(const EmpresaModel&, const QString& logoPath)> enviarEmpresa;
  // File pickers (absent: the platform's); they answer the chosen path or nothing.
  std::function<std::optional<QString>(const QString& grupo, const QStringList& extensoes)> escolherArquivo;
  // The certificate password prompt (absent: the dialog); nothing when cancelled.
  std::function<void(const QString& arquivo, std::function<void(std::optional<QString>)>)> pedirSenhaCertificado;
  EtiquetaBalancaService* etiquetas = nullptr;  // absent: the process-wide one
  // Blocking, run on a worker (absent: CertificadoDigitalService).
  std::function<CertificadoParseResult(const QByteArray&, const QString&)> validarCertificado;
  std::function<void()> onVoltar;                      // absent: the main layout's back navigation
  std::function<void(const QString& modulo)> navegar;  // absent: the main layout's
};

// "Empresa e Filiais": the company's registration data, its stores, the scale-label
// layout of a store, the A1 certificate and the fiscal basics, saved together.
class EmpresaFiliaisScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmpresaFiliaisScreen)

 public:
  struct Estado {
    EmpresaDadosFormulario form;
    bool cscVisivel = false;
    QList<FilialModel> lojas;
    QHash<QString, int> computadores;
    QHash<QString, int> armazens;
    std::optional<FilialModel> lojaSelecionada;
    std::optional<EmpresaModel> empresa;
    std::optional<EmpresaFiscalConfigModel> fiscal;
    std::optional<EmpresaCertificadoDigitalModel> certificado;
    // card 3: the values on screen (before the first load: reading off, 6 digits)
    EtiquetaBalancaConfigModel etiqueta;
    std::optional<EtiquetaBalancaConfigModel> etiquetaCarregada;
    QString amostra = QStringLiteral("2001230005009");
    std::optional<EtiquetaBalancaResultado> resultadoEtiqueta;
    bool testandoEtiqueta = false;
  };

  explicit EmpresaFiliaisScreen(EmpresaFiliaisDependencias deps = {}, QWidget* parent = nullptr);
  ~EmpresaFiliaisScreen() override;

  Estado& estado() { return e_; }
  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  // The last message shown to the user (toast or alert).
  QString ultimoAviso() const { return ultimoAviso_; }
  bool buscandoCep() const { return buscandoCep_; }
  bool alterado() const { return alterado_; }
  // Named text fields of cards 1 and 5.
  AppTextField* campo(const QString& nome) const;
  // Once, after the first load: the focus on the first field the user may type in, unless it is on a field
  void focarPrimeiroCampo();
  CidadeEstadoRow* cidadeEstado() const { return cidadeEstado_; }
  AppFormFooter* rodape() const { return rodape_; }
  QWidget* corpo() const;

  void carregarDados();
  void carregarLojas(std::function<void()> depois = {});
  void selecionarLoja(const FilialModel& loja);
  void buscarCep();
  void selecionarLogo();
  void removerLogo();
  void escolherRegime(const QString& valor);
  // Card 3: a store's layout, a preset, a change of a value, the sample test.
  void carregarConfigEtiquetas(const FilialModel& loja, std::function<void()> depois = {});
  void aplicarPresetEtiqueta(const QString& nome, int digitos, int casas, const QString& conteudo,
                             const QString& amostra);
  void alterarEtiqueta(const std::function<void(EtiquetaBalancaConfigModel&)>& mudanca, bool reconstruirCartao);
  void definirAmostra(const QString& texto);
  void testarEtiqueta();
  // The result line as shown (empty without a result).
  QString linhaResultadoEtiqueta() const;
  // Card 4: picks the file, asks the password, validates and stores the certificate.
  void fazerUploadCertificado();
  void instalarCertificado(const QString& nomeArquivo, const QByteArray& bytes, const QString& senha);
  bool instalandoCertificado() const { return instalandoCertificado_; }
  void escolherAmbiente(AmbienteFiscal ambiente);
  void tentarSair();
  void salvarTudo();
  void abrirAdicionarLoja();
  void abrirDetalhesLoja(const FilialModel& loja);
  // The CRT a chosen regime sets.
  static QString crtDoRegimeEscolhido(const QString& regime);
  // The screen as a page over the window of `contexto`, its first empty street-address field
  // (street, number, district) focused once the data is in; `aoFechar` runs when it closes.
  static void abrirNoEndereco(QWidget* contexto, std::function<void()> aoFechar = {});
  // Focuses that field (the street when all three are filled).
  void focarEndereco();

 signals:
  // A load or a save ended (tests wait on it).
  void carregado();
  void salvo();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Carga;
  void resolverDependencias();
  void reconstruir();
  void atualizarCabecalho();
  void marcarAlteracao();
  void aplicarCarga(const Carga& c);
  void confirmarDescarte(std::function<void(bool)> resposta);
  QWidget* cartaoDadosCadastrais();
  QWidget* cartaoLojas();
  QWidget* cartaoEtiquetas();
  QWidget* cartaoCertificado();
  QWidget* cartaoRegime();
  QWidget* cartaoModelos();
  AppTextField* registrar(const QString& nome, AppTextField* campo);
  std::shared_ptr<Database> db() const;

  void avisar(bool erro, const QString& mensagem);
  EmpresaFiliaisDependencias deps_;
  QString ultimoAviso_;
  Estado e_;
  bool iniciado_ = false;
  bool focoInicial_ = false;  // the first load put the focus on the first field
  bool carregando_ = true;
  bool salvando_ = false;
  bool buscandoCep_ = false;
  bool alterado_ = false;
  bool instalandoCertificado_ = false;
  int testeEtiquetaSeq_ = 0;
  QPointer<QLabel> resultadoEtiqueta_;
  QHash<QString, AppTextField*> campos_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  AppPreenchimentoConsulta::Memoria postosCep_;  // what the CEP look-up wrote
  QPointer<QWidget> pagina_;
  CidadeEstadoRow* cidadeEstado_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
};
