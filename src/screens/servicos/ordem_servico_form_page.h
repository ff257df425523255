#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/cliente_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"
#include "models/ordem_servico_model.h"
#include "models/servico_model.h"
#include "screens/servicos/servicos_dependencias.h"

class AppCurrencyField;
class AppFormFooter;
class AppTextArea;
class AppTextField;
class ClienteProvider;
class ModalSelecaoClientePDV;
class QLabel;
class QVBoxLayout;

// "Adicionar Serviço à OS": one catalogue service with its quantity and unit price.
class AdicionarItemServicoDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdicionarItemServicoDialog)

 public:
  AdicionarItemServicoDialog(QWidget* context, std::function<QList<ServicoModel>()> catalogo,
                             std::function<void(const OrdemServicoItemModel&, const ServicoModel&)> onAdicionado);

  // Quantity "2,5" or "1.5"; letters count as 1. Price "2.345,67" in reais; unreadable is 0.
  static OrdemServicoItemModel montarItem(const ServicoModel& servico, const QString& quantidade, const QString& preco);

  const std::optional<ServicoModel>& escolhido() const { return servico_; }
  void escolherServico(const ServicoModel& servico);
  AppTextField* campoQuantidade() const { return quantidade_; }
  AppCurrencyField* campoPreco() const { return preco_; }
  // The catalogue picker; none when the catalogue could not be read.
  AppDialog* abrirCatalogo();
  // Without a chosen service nothing happens and the dialog stays.
  bool adicionar();

 private:
  void mostrarEscolhido();
  std::function<QList<ServicoModel>()> catalogo_;
  std::function<void(const OrdemServicoItemModel&, const ServicoModel&)> onAdicionado_;
  std::optional<ServicoModel> servico_;
  QLabel* seletor_ = nullptr;
  AppTextField* quantidade_ = nullptr;
  AppCurrencyField* preco_ = nullptr;
};

// One work order: status, customer, service lines, notes and, to invoice it, the fiscal
// data of its NFS-e. Shown by the work-orders screen in its list's place.
class OrdemServicoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(OrdemServicoFormPage)

 public:
  struct Acoes {
    std::function<void()> fechar;  // back, without reloading
    std::function<void()> salvo;   // after a change: back and reload
    std::function<void(const OrdemServicoModel&)> verDanfse;
  };

  OrdemServicoFormPage(EmpresaModel empresa, std::optional<OrdemServicoModel> os, bool emitirNfse,
                       ServicosDependencias deps, Acoes acoes, QWidget* parent = nullptr);
  ~OrdemServicoFormPage() override;

  // Digits only: 6 as they are, 4 plus "01", more cut to 6, fewer padded with "0"; none "010101".
  static QString formatarCodTribNac(const QString& texto);
  // 1 -> "1.0", 2.5 -> "2.5".
  static QString textoQuantidade(double quantidade);
  static QString discriminacaoPadrao(const QString& numero, const QList<OrdemServicoItemModel>& itens);
  // The description with the saved order's number where the unsaved order's default named it.
  static QString comNumeroDaOrdem(const QString& discriminacao, qint64 numero);
  // The order's DPS; the taker's document in its canonical form (a CNPJ keeps its letters).
  static NfseDpsModel montarDps(const EmpresaModel& empresa, const std::optional<EmpresaFiscalConfigModel>& config,
                                const ClienteModel& cliente, const OrdemServicoModel& os, const QString& codTribNac,
                                double aliquotaIss, bool issRetido, const QString& discriminacao);
  // "5,00" -> 5; unreadable -> 5.
  static double lerAliquota(const QString& texto);

  bool isEdicao() const { return os_.has_value(); }
  bool isFaturada() const;
  bool isReadOnly() const;
  bool ocupado() const { return ocupado_; }
  QString status() const { return status_; }
  void escolherStatus(const QString& status);
  const std::optional<ClienteModel>& cliente() const { return cliente_; }
  void definirCliente(const ClienteModel& cliente);
  const QList<OrdemServicoItemModel>& itens() const { return itens_; }
  void acrescentarItem(const OrdemServicoItemModel& item, const ServicoModel& servico);
  void removerItem(int indice);
  bool nfseLigada() const { return nfse_; }
  bool nfseConta() const { return nfse_ && status_ != OrdemServicoModel::kCancelada; }
  void ligarNfse(bool ligada);
  const std::optional<NfseModel>& nfseVinculada() const { return nfseVinculada_; }
  qint64 totalCentavos() const;

  QString codTribNac() const { return codTribNac_; }
  QString aliquota() const { return aliquota_; }
  bool issRetido() const { return issRetido_; }
  QString discriminacao() const { return discriminacao_; }
  void setCodTribNac(const QString& t);
  void setAliquota(const QString& t);
  void setIssRetido(bool r);
  void setDiscriminacao(const QString& t);
  void setObservacoes(const QString& t);

  AdicionarItemServicoDialog* abrirAdicionarItem();
  ModalSelecaoClientePDV* abrirSelecaoCliente();
  void salvar(bool emitir);
  void excluir();
  AppFormFooter* rodape() const { return rodape_; }

 private:
  void carregarPedido();
  void reconstruir();
  void atualizarPrevia();
  void definirOcupado(bool ocupado, bool emitindo = false);
  OrdemServicoModel montarOrdem(const QString& status, qint64 numero) const;
  void emitirNfseDa(const OrdemServicoModel& gravada);
  void concluirEmissao(const OrdemServicoModel& gravada, const NfseDpsModel& dps,
                       const NFSeEmissaoResultadoGeral& resultado);
  void mostrarAutorizada(const OrdemServicoModel& faturada, const NfseModel& nfse);
  void mostrarRejeicao(const OrdemServicoModel& gravada, const NfseDpsModel& dps,
                       const NFSeEmissaoResultadoGeral& resultado);
  void detalhes(const std::optional<NfseModel>& nfse, const std::optional<NfseDpsModel>& dps,
                const std::optional<QString>& ordemId, int aba);
  ClienteProvider* clientes();

  EmpresaModel empresa_;
  std::optional<OrdemServicoModel> os_;
  ServicosDependencias deps_;
  Acoes acoes_;
  QString status_ = OrdemServicoModel::kAberta;
  std::optional<ClienteModel> cliente_;
  QList<OrdemServicoItemModel> itens_;
  QString observacoes_;
  bool nfse_ = false;
  QString codTribNac_ = QStringLiteral("010101");
  QString aliquota_ = QStringLiteral("5,00");
  bool issRetido_ = false;
  QString discriminacao_;
  std::optional<EmpresaFiscalConfigModel> config_;
  std::optional<NfseModel> nfseVinculada_;
  bool ocupado_ = false;
  bool emitindo_ = false;
  ClienteProvider* clientesProprios_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  AppFormFooter* rodape_ = nullptr;
  QLabel* previaBase_ = nullptr;
  QLabel* previaIssRotulo_ = nullptr;
  QLabel* previaIss_ = nullptr;
  QLabel* previaLiquido_ = nullptr;
};
