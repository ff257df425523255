#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/perfil_fiscal_ibscbs_model.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/empresa_cadastro_fiscal_service.h"
#include "services/fiscal/fiscal_diagnostico_service.h"

class AppFormFooter;
class AppTextField;
class Database;
class QScrollArea;
class QVBoxLayout;

// What the company fiscal settings screen uses; absent entries are the process-wide ones.
struct EmpresaCadastroFiscalDependencias {
  std::shared_ptr<Database> database;
  // The file picker (absent: the platform's): the chosen path, or nothing.
  std::function<std::optional<QString>()> escolherArquivo;
  std::function<CertificadoParseResult(const QByteArray&, const QString&)> validarCertificado;
  std::function<QList<CertificadoInstaladoWindows>()> listarInstalados;
  std::function<void()> onVoltar;  // absent: the main layout's back navigation
  // Open the numbering, natures and terminals screens; the natures one calls back on closing.
  std::function<void(const std::optional<QString>& empresaId)> abrirNumeracao;
  std::function<void(std::function<void()> aoFechar)> abrirNaturezas;
  std::function<void()> abrirTerminais;
};

// "Configuração fiscal": the company's SEFAZ environment, certificate, document models,
// contingency, time-outs and readiness audit on one page of cards, saved together.
class EmpresaCadastroFiscalScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmpresaCadastroFiscalScreen)

 public:
  explicit EmpresaCadastroFiscalScreen(EmpresaCadastroFiscalDependencias deps = {}, QWidget* parent = nullptr);
  ~EmpresaCadastroFiscalScreen() override;

  // The working values (what the save receives).
  CadastroFiscalPedido& valores() { return f_; }
  const std::optional<RelatorioDiagnosticoFiscal>& relatorio() const { return relatorio_; }
  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  QString ultimoAviso() const { return ultimoAviso_; }
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  AppFormFooter* rodape() const { return rodape_; }

  // The screens it opens, when its creator knows them.
  void definirNavegacao(std::function<void(const std::optional<QString>&)> abrirNumeracao,
                        std::function<void(std::function<void()>)> abrirNaturezas) {
    if (!deps_.abrirNumeracao) deps_.abrirNumeracao = std::move(abrirNumeracao);
    if (!deps_.abrirNaturezas) deps_.abrirNaturezas = std::move(abrirNaturezas);
  }

  void carregarDados();
  void atualizarDiagnostico(bool silencioso);
  void carregarCertificadosInstalados(bool silencioso);
  void selecionarArquivoCertificado();
  void escolherArquivo(const QString& nome, const QByteArray& bytes);
  void alterarAmbiente();
  void escolherUf(const QString& uf);
  void mostrarDadosEmpresa();
  void sincronizarCatalogos(bool baixarNcm);
  void salvar();
  void reconstruir();

 signals:
  void carregado();
  void salvo();
  void auditado();
  void catalogosSincronizados(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Carga;
  void aplicarCarga(const Carga& c);
  void selecionarInstaladoAutomatico();
  void avisar(const QString& titulo, const QString& texto, int tipo);
  std::shared_ptr<Database> db() const;
  QWidget* cabecalho();
  QWidget* cartaoAmbiente();
  QWidget* cartaoCertificado();
  QWidget* cartaoContingencia();
  QWidget* cartaoWebServices();
  QWidget* cartaoAuditoria();
  QWidget* cartaoCatalogos();
  QWidget* cartaoIbsCbs();
  QWidget* cartaoNfce();
  QWidget* cartaoNfe();
  QWidget* cartaoCte();
  QWidget* cartaoNfse();
  QWidget* cartaoParametros();
  AppTextField* texto(const QString& nome, const QString& rotulo, QString* alvo, const QString& dica = {},
                      bool obrigatorio = false);
  QWidget* chave(const QString& rotulo, bool* alvo);

  EmpresaCadastroFiscalDependencias deps_;
  CadastroFiscalPedido f_;
  std::optional<RelatorioDiagnosticoFiscal> relatorio_;
  bool carregando_ = true;
  bool salvando_ = false;
  bool auditando_ = false;
  bool sincronizandoCatalogos_ = false;
  bool carregandoInstalados_ = false;
  bool senhaOculta_ = true;
  bool cscOculto_ = true;
  bool iniciado_ = false;
  bool colunasLargas_ = true;
  QString ultimoAviso_;
  QHash<int, qint64> catalogos_;  // active rows per fiscal catalogue, as loaded
  QList<PerfilFiscalIbsCbsModel> perfisIbsCbs_;  // active profiles, as loaded
  QHash<QString, AppTextField*> campos_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
};
