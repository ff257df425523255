/*
 * Keeps the order being written in itens_ and redraws the screen from it: adding, removing or
 * editing a line changes the list first and then refreshes the rows and the summary. The selected
 * product and its supplier link fill the entry row, from which adicionarItem makes a new line or
 * merges into the one the product already has. The pickers and the suggestion banner use that same
 * method, passing an Adicao in place of typed values. Lines are addressed by position, so a
 * position holds only until the list next changes.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/forma_pagamento_model.h"
#include "models/fornecedor_model.h"
#include "models/pedido_compra_model.h"
#include "models/produto_fornecedor_model.h"
#include "models/produto_model.h"
#include "models/sugestao_compra_model.h"
#include "screens/compras/compras_dependencias.h"

class AppCurrencyField;
class AppDropdown;
class AppNumberField;
class AppProductSearchAutocomplete;
class AppTextArea;
class AppTextField;
class AppButton;
class AppDialog;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;

// Creates a purchase order or edits a draft: supplier, dates, payment, lines entered by
// keyboard from the supplier's products, freight, discount and the running totals. The
// lines reach the database only when the order is saved, in one transaction.
class PedidoCompraFormScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PedidoCompraFormScreen)

 public:
  // What the add operation may be given instead of the entry row's values.
  struct Adicao {
    // When absent, the product selected in the entry row is used. Its presence also tells
    // adicionarItem that the call did not come from the entry row, which is then left as it is.
    std::optional<ProdutoModel> produto;
    // A given quantity replaces that of an existing line, while one read from the entry row is
    // added to it.
    std::optional<double> quantidade;
    // A cost of zero or less leaves the cost of an existing line unchanged.
    std::optional<qint64> custoCentavos;
    // Falls back to the multiple of the supplier link, then to 1.
    std::optional<double> multiplo;
    // Falls back to the code in the supplier link; with neither, an existing line keeps the code
    // it has.
    std::optional<QString> codigoFornecedor;
  };

  PedidoCompraFormScreen(std::optional<PedidoCompraModel> pedido, std::optional<FornecedorModel> fornecedor,
                         ComprasDependencias deps, QWidget* parent = nullptr);
  ~PedidoCompraFormScreen() override;

  // Every character but 0-9 dropped, the rest read as centavos; nothing left is 0.
  static qint64 parseCentavos(const QString& texto);
  // The entry quantity: "." groups thousands, "," is the decimal point; 0 when unreadable.
  static double lerQuantidadeEntrada(const QString& texto);
  // A row's cost: with "," or "." read as reais, else as centavos.
  static qint64 lerCustoLinha(const QString& texto);
  static QString textoQuantidadeLinha(double q);
  static QString textoCustoLinha(qint64 centavos);

  // These accessors return references to the form's own state, so a caller that needs a value
  // beyond the next edit must copy it.
  const QList<PedidoCompraItemModel>& itens() const { return itens_; }
  const std::optional<FornecedorModel>& fornecedor() const { return fornecedor_; }
  const QList<ProdutoFornecedorModel>& vinculos() const { return vinculos_; }
  const QList<SugestaoCompraItemModel>& sugestoesFornecedor() const { return sugestoesFornecedor_; }
  const std::optional<ProdutoModel>& produtoSelecionado() const { return produtoSel_; }
  QList<ProdutoModel> produtosDoFornecedor() const;
  QList<ProdutoModel> pesquisarProdutos(const QString& texto) const;
  bool salvando() const { return salvando_; }
  qint64 totalItensCentavos() const;
  qint64 totalGeralCentavos() const;
  double totalVolumes() const;
  // The summary rows as shown (label, value).
  QList<QPair<QString, QString>> linhasResumo() const;

  AppTextField* campo(const QString& nome) const;
  AppProductSearchAutocomplete* buscaProduto() const { return busca_; }
  QWidget* linhaItens(int posicao) const;

  void escolherFornecedor(const std::optional<FornecedorModel>& fornecedor);
  void selecionarProduto(const std::optional<ProdutoModel>& produto);
  void adicionarItem(const Adicao& a = {});
  void limparCamposAdicao(bool refocar);
  void removerItem(int posicao);
  void atualizarQtdDireta(int posicao, double quantidade);
  void atualizarCustoDireto(int posicao, qint64 centavos);
  void alterarQtd(int posicao, int direcao);
  void salvar(bool enviar);
  void definirPrevisao(const QDateTime& data);
  void carregarDadosFornecedor();
  // Pickers and the suggestion banner.
  AppDialog* abrirCatalogo();
  // Returns nullptr, after a popup, when there is no suggestion to show. The dialog deletes itself
  // on closing, so hold it in a QPointer.
  AppDialog* abrirSugestao();
  void carregarTodasSugestoes();

 private:
  void construir();
  void inicializarDados();
  void fechar();
  void escOuFechar();
  void atualizarTudo();
  void atualizarFornecedorSecao();
  void atualizarEntrada();
  void atualizarItens();
  void atualizarResumo();
  void atualizarBanner();
  std::optional<ProdutoModel> produtoPorId(const QString& id) const;
  std::optional<ProdutoFornecedorModel> vinculoDe(const QString& produtoId) const;
  static qint64 totalLinha(double q, qint64 custo);
  QList<SugestaoCompraItemModel> montarSugestoesFornecedor(const FornecedorModel& f,
                                                           const QList<ProdutoFornecedorModel>& links) const;
  void substituirLinha(int posicao, PedidoCompraItemModel item);

  // Its id goes into the new lines; while it is empty they carry an empty order id.
  std::optional<PedidoCompraModel> pedido_;
  ComprasDependencias deps_;
  std::optional<FornecedorModel> fornecedor_;
  QList<FormaPagamentoModel> formas_;
  std::optional<FormaPagamentoModel> forma_;
  QString formaTexto_;
  QStringList condicoes_;
  QString condicaoTexto_;
  QDateTime emissao_;
  std::optional<QDateTime> previsao_;
  // adicionarItem keeps one line per product by merging repeats. The order of the list is the
  // order of the rows.
  QList<PedidoCompraItemModel> itens_;
  // Supplies the cost, multiple and supplier code that the entry row and the catalogue start from.
  QList<ProdutoFornecedorModel> vinculos_;
  QList<SugestaoCompraItemModel> sugestoesFornecedor_;
  // While true, an empty product list does not bring up the notice that the supplier has no
  // products.
  bool carregandoFornecedor_ = false;
  bool salvando_ = false;
  bool concluido_ = false;
  std::optional<ProdutoModel> produtoSel_;
  // Belongs to produtoSel_ and is set and reset with it; empty when the product has no link to
  // this supplier.
  std::optional<ProdutoFornecedorModel> vinculoSel_;
  // Must be in lower case, because only the text of the lines is lowered before comparing.
  QString filtroItens_;

  QVBoxLayout* bannerBox_ = nullptr;
  AppDropdown* fornecedorDrop_ = nullptr;
  QVBoxLayout* fornecedorCardBox_ = nullptr;
  QHBoxLayout* atalhosBox_ = nullptr;
  AppDropdown* formaDrop_ = nullptr;
  QLabel* formaAviso_ = nullptr;
  AppDropdown* condicaoDrop_ = nullptr;
  QWidget* emissaoCampo_ = nullptr;
  QWidget* previsaoCampo_ = nullptr;
  AppTextArea* obs_ = nullptr;
  QLabel* entradaSubtitulo_ = nullptr;
  QLabel* entradaAviso_ = nullptr;
  QLabel* rotuloProduto_ = nullptr;
  AppButton* catalogoBtn_ = nullptr;
  AppProductSearchAutocomplete* busca_ = nullptr;
  AppNumberField* qtd_ = nullptr;
  AppCurrencyField* custo_ = nullptr;
  AppButton* adicionarBtn_ = nullptr;
  QWidget* cartaoProduto_ = nullptr;
  QVBoxLayout* cartaoProdutoBox_ = nullptr;
  QLabel* itensTitulo_ = nullptr;
  QLabel* itensSubtitulo_ = nullptr;
  QWidget* itensFiltro_ = nullptr;
  QVBoxLayout* itensBox_ = nullptr;
  // The rows on screen in filtered order, so an index here is not a position in itens_. The
  // pointers are dropped whenever itensBox_ is emptied.
  QList<QWidget*> linhas_;
  AppCurrencyField* frete_ = nullptr;
  AppCurrencyField* outras_ = nullptr;
  AppCurrencyField* desconto_ = nullptr;
  QVBoxLayout* resumoBox_ = nullptr;
  QLabel* rodapeTexto_ = nullptr;
  AppButton* enviarBtn_ = nullptr;
  AppButton* rascunhoBtn_ = nullptr;
  QPointer<AppDialog> seletor_;
  // Redraws the open picker after an item is added; empty while no picker is open.
  std::function<void()> redesenharSeletor_;
};
