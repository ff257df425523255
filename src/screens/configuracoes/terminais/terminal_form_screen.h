#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"
#include "models/computador_model.h"
#include "models/filial_model.h"
#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"
#include "platform/serial/portas_seriais.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/hardware/balanca/balanca_teste_tipos.h"
#include "services/terminal/terminal_form_estado.h"

class AppFormFooter;
class PagamentoIntegracaoRepository;
class PagamentoTerminalRepository;
class AppPageHeader;
class AppTextField;
class QVBoxLayout;
class TefPagamentoService;
class TerminalService;

// One terminal's configuration page: identification, payments and TEF, printers, scale and
// drawer, fiscal emission with its series and certificate, backup and the computer's data.
// Only "Salvar Alterações" and the footer's deactivation write anything.
class TerminalFormScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TerminalFormScreen)

 public:
  // A question to the operator; `responder(true)` for the confirming answer.
  struct Pergunta {
    QString titulo;
    QString texto;
    QString confirmar;
    bool perigo = false;
  };
  struct Dependencias {
    TerminalService* terminalService = nullptr;  // default: the process-wide one
    std::function<void()> onSaved;
    std::function<void()> onFechar;
    // default: a confirmation dialog over the screen
    std::function<void(const Pergunta&, std::function<void(bool)>)> perguntar;
    std::shared_ptr<FiscalSequenciaRepository> sequencias;  // default: over the shared database
    // the company's payment integrations and card machines; default: over the shared database
    std::shared_ptr<PagamentoIntegracaoRepository> integracoesPagamento;
    std::shared_ptr<PagamentoTerminalRepository> maquininhas;
    TefPagamentoService* tef = nullptr;  // the TEF test's diagnosis; default: the process-wide one
    // "Configurar integração"; default: the payment settings in a window of their own
    std::function<void()> abrirCentralPagamentos;
  };

  TerminalFormScreen(ComputadorModel computador, QList<FilialModel> filiais, Dependencias deps,
                     QWidget* parent = nullptr);
  ~TerminalFormScreen() override;

  const TerminalFormEstado& estado() const { return e_; }
  TerminalFormEstado& estadoEditavel() { return e_; }
  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  bool isEsteComputador() const { return isEsteComputador_; }
  const QList<PagamentoIntegracaoModel>& integracoesPagamento() const { return integracoesPagamento_; }
  const QList<PagamentoIntegracaoModel>& integracoesTef() const { return integracoesTef_; }
  const QList<PagamentoTerminalModel>& maquininhas() const { return maquininhas_; }
  const std::optional<BalancaProgressoTeste>& progressoTesteBalanca() const { return progressoTesteBalanca_; }
  const QList<BalancaFabricanteModel>& fabricantesBalanca() const { return fabricantes_; }
  const std::optional<QString>& mensagemTesteCertificado() const { return mensagemTesteCertificado_; }
  const std::optional<TerminalProntidaoFiscal>& prontidao() const { return prontidao_; }
  int pendenciasFiscais() const { return pendenciasFiscais_; }

  // The operations of the controls, callable by tests.
  void salvar();
  void confirmarDesativacaoOuExclusao();
  void testarImpressoraAlvo(const QString& impressora, const QString& rotulo);
  // Tests the TEF settings of this terminal: the SiTef connection through the TEF service
  // when a SiTef integration is chosen, else the local exchange folders.
  void testarComunicacaoTef();
  bool testandoTef() const { return testandoTef_; }
  const std::optional<QString>& resultadoTesteTef() const { return resultadoTesteTef_; }
  void testarEValidarCertificadoLocal();
  void testarBalanca();
  void cancelarTesteBalanca();
  void recarregarProntidaoFiscal();
  void reconstruir();
  // As "Cadastrar Série" with the two fields typed.
  void cadastrarSerie(bool nfce, const QString& serie, const QString& primeiroNumero);

 signals:
  void testeImpressoraTerminado(bool sucesso);
  void testeBalancaTerminado();
  void testeTefTerminado();

 private:
  void carregarDadosIniciais();
  void construir();
  QWidget* secaoIdentificacao();
  QWidget* secaoPagamentos();
  QWidget* secaoTef();
  QWidget* secaoImpressoras();
  QWidget* secaoBalanca();
  QWidget* secaoFiscal();
  QWidget* secaoBackup();
  QWidget* cardProntidao();
  QWidget* cardCertificado();
  QWidget* painelSerie(bool nfce);
  QWidget* painelTesteBalanca();
  QWidget* seletorImpressora(const QString& rotulo, const QString& dica, QString* campo, bool obrigatorio);
  void carregarImpressoras(bool avisar);
  void carregarIntegracoesEMaquininhas();
  void escolherIntegracaoPagamento(const std::optional<QString>& id);
  void carregarPortasSeriais();
  void carregarCatalogoBalanca();
  // The scale as the set-up screen stored it, over the form's own scale choices.
  void adotarBalancaSalva(const ComputadorModel& salvo);
  void aplicarPerfil(const BalancaPerfilModel& perfil);
  void escolherFabricante(const std::optional<QString>& id);
  void escolherModelo(const std::optional<QString>& id);
  void escolherPerfil(const std::optional<QString>& id);
  void recarregarSequencias();
  void salvarNovaSerie(bool nfce);
  void selecionarArquivoCertificado();
  void selecionarPastaBackup();
  void mostrarPendencias();
  void gravar();
  void fechar();
  void abrirCentralPagamentos();
  void perguntar(const Pergunta& p, std::function<void(bool)> responder);
  void atualizarTitulo();

  ComputadorModel computador_;
  QList<FilialModel> filiais_;
  Dependencias deps_;
  TerminalFormEstado e_;
  bool isEsteComputador_ = false;
  bool padroesFiscaisAplicados_ = false;
  bool carregando_ = true;
  bool salvando_ = false;
  bool carregandoImpressoras_ = false;
  bool testandoImpressora_ = false;
  bool testandoTef_ = false;
  std::optional<QString> resultadoTesteTef_;
  bool testandoBalanca_ = false;
  bool validandoCertificado_ = false;
  bool mostrarSenhaCertificado_ = false;
  bool modoManualBalanca_ = false;
  bool criandoSerieNfce_ = false;
  bool criandoSerieNfe_ = false;
  QString novaSerieNfce_, novaSerieNfe_;
  QString numeroInicialNfce_ = QStringLiteral("1"), numeroInicialNfe_ = QStringLiteral("1");
  QStringList impressorasDisponiveis_;
  QList<PagamentoIntegracaoModel> integracoesPagamento_, integracoesTef_;
  QList<PagamentoTerminalModel> maquininhas_;
  QList<PortaSerialInfo> portasSeriais_;
  QList<BalancaFabricanteModel> fabricantes_;
  QList<BalancaModeloModel> modelos_;
  QList<BalancaPerfilModel> perfis_;
  QList<FiscalSequenciaModel> sequenciasNfce_, sequenciasNfe_;
  QString ambienteFiscal_ = QStringLiteral("HOMOLOGACAO");
  int pendenciasFiscais_ = 0;
  std::optional<TerminalProntidaoFiscal> prontidao_;
  std::optional<BalancaProgressoTeste> progressoTesteBalanca_;
  QList<QVariantMap> leiturasBalanca_;
  std::optional<QString> mensagemTesteCertificado_;
  std::optional<bool> certificadoTesteOk_;

  QPointer<QWidget> pagina_;
  QPointer<AppPageHeader> header_;
  QPointer<AppTextField> campoNome_;
  QString tituloAtual_;
  QVBoxLayout* raiz_ = nullptr;
};
