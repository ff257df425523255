#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/venda_model.h"
#include "providers/relatorio_provider.h"
#include "screens/relatorios/detalhes_venda_relatorio_dialog.h"
#include "services/printing/export_service.h"

class AppScreenShortcuts;
class CartaoTabelaRelatorio;
class ClienteProvider;
class FormaPagamentoProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class TabelaRelatorio;
class UsuarioProvider;
class CategoriaProvider;

// What the reports screen reads besides its kind; tests hand their own.
struct RelatoriosScreenDeps {
  QPointer<RelatorioProvider> relatorios;  // none: the main layout's
  QPointer<UsuarioProvider> usuarios;
  QPointer<ClienteProvider> clientes;
  QPointer<FormaPagamentoProvider> formas;
  QPointer<CategoriaProvider> categorias;
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;  // none: the listing export
  DetalhesVendaRelatorioDialog::ObterVenda obterVenda;                     // none: the sales repository
  std::function<void(QWidget*, const VendaModel&)> imprimirVenda;          // none: the sale's print dialog
  std::function<void()> voltar;                                            // none: the main layout's back
};

// The management reports of one kind: period and filters, four key figures compared with
// the previous period, the kind's table (keyboard-driven; a sale opens its detail) and the
// print/export of the rows on display. Every change goes through the reports holder.
class RelatoriosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RelatoriosScreen)

 public:
  explicit RelatoriosScreen(TipoRelatorio tipo, RelatoriosScreenDeps deps = {}, QWidget* parent = nullptr);
  ~RelatoriosScreen() override;

  TipoRelatorio tipo() const { return tipo_; }
  QString tituloCabecalho() const;
  // The menu reuses an open screen for another kind: selection cleared, the kind loaded.
  void setTipo(TipoRelatorio tipo);

  RelatorioProvider* provider() const { return deps_.relatorios; }
  QString textoPeriodo() const;
  static QString textoPeriodo(const RelatorioProvider& provider);
  int selectedRowIndex() const { return selectedRowIndex_; }
  void exportarRelatorio();
  void mostrarDetalhesVenda(const RelatorioVendaDetalheItem& linha);
  void abrirSeletorDataCustomizada();

  // For tests and the footer.
  QString textoRodape() const;
  QStringList textosKpi() const;  // value and change of each card, in order
  QLineEdit* campoBusca() const { return busca_; }
  CartaoTabelaRelatorio* cartaoTabela() const { return cartao_; }
  TabelaRelatorio* tabela() const { return tabela_; }
  bool mostrandoCarregamento() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resolver();
  void iniciar();
  void montarCabecalho();
  QWidget* construirFiltros();
  QWidget* construirKpis();
  void redesenhar();
  void redesenharTabela();
  void preencherCombos();
  bool teclaTabela(QKeyEvent* event);
  void ativarLinhaSelecionada();
  void selecionar(int indice);
  void aplicarBusca(const QString& texto);
  void escape();

  TipoRelatorio tipo_;
  RelatoriosScreenDeps deps_;
  bool iniciado_ = false;
  int selectedRowIndex_ = -1;
  QString assinaturaTabela_;

  QStackedWidget* corpo_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QWidget* rodape_ = nullptr;
  QLabel* rodapeTexto_ = nullptr;
  QToolButton* seletorPeriodo_ = nullptr;
  QToolButton* campoPeriodo_ = nullptr;
  QComboBox* filial_ = nullptr;
  QComboBox* vendedor_ = nullptr;
  QComboBox* cliente_ = nullptr;
  QComboBox* forma_ = nullptr;
  QComboBox* status_ = nullptr;
  QLineEdit* busca_ = nullptr;
  QTimer* debounce_ = nullptr;
  struct Kpi;
  QList<Kpi*> kpis_;
  CartaoTabelaRelatorio* cartao_ = nullptr;
  TabelaRelatorio* tabela_ = nullptr;
  QList<QWidget*> voltarBotoes_;
  QList<QWidget*> acoesCabecalho_;
  QPointer<QWidget> cabecalho_;
  AppScreenShortcuts* atalhos_ = nullptr;
};
