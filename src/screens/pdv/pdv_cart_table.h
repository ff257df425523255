/*
 * Declares a cart table and a drop-down of search hits, each a Qt view or frame that keeps a
 * pointer to its own model. Callers hand over a whole list through setLinhas or setHits and read
 * the state back through getters. Signals carry plain integers instead of Qt model indexes. For
 * the cart these are positions in the cart, not table rows, so the reversed display order stays
 * inside this pair of classes.
 */
#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

#include "providers/pdv_item_cart.h"
#include "services/produtos/produto_busca_inteligente_service.h"

// The cart lines, newest on top: row k shows the line at index (count - 1 - k).
class PdvCartTableModel : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvCartTableModel)

 public:
  // kColunas must stay last: the enumerators count from 0, so it equals the number of real
  // columns, here 8.
  enum Coluna { numero, produto, quantidade, unidade, valorUnitario, desconto, total, remover, kColunas };
  // The roles start above Qt::UserRole so that they cannot collide with the roles Qt itself
  // defines.
  enum Papel { IndiceCarrinho = Qt::UserRole + 1, NotaLinha, PrecoRiscado, FotoPath, TemEconomia };

  explicit PdvCartTableModel(QObject* parent = nullptr);

  void setLinhas(const QList<PDVItemCart>& linhas);
  const QList<PDVItemCart>& linhas() const { return linhas_; }
  // With 5 lines, row 0 gives index 4 and row 4 gives index 0. The formula is its own inverse, so
  // linhaDoIndiceCarrinho repeats it. Neither checks a range: on an empty cart row 0 gives -1.
  int indiceCarrinhoDaLinha(int row) const { return static_cast<int>(linhas_.size()) - 1 - row; }
  int linhaDoIndiceCarrinho(int indice) const { return static_cast<int>(linhas_.size()) - 1 - indice; }

  // The note under the description: promotion, wholesale still missing, or wholesale applied.
  static QString notaDaLinha(const PDVItemCart& linha);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<PDVItemCart> linhas_;
};

// The cart table with its empty state, the selected line and the remove buttons.
class PdvCartTable : public QTableView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvCartTable)

 public:
  explicit PdvCartTable(QWidget* parent = nullptr);

  void setLinhas(const QList<PDVItemCart>& linhas);
  // An index into the cart, or none.
  void setLinhaSelecionada(std::optional<int> indiceCarrinho);
  std::optional<int> linhaSelecionada() const { return selecionada_; }
  PdvCartTableModel* modelo() const { return modelo_; }

 signals:
  void linhaClicada(int indiceCarrinho);
  void removerClicado(int indiceCarrinho);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ajustarColunas();

  PdvCartTableModel* modelo_;
  // Holds a cart index, so it must go through linhaDoIndiceCarrinho before it can address a table
  // row.
  std::optional<int> selecionada_;
};

// The hits of the suggestion search.
class PdvSugestoesModel : public QAbstractListModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvSugestoesModel)

 public:
  explicit PdvSugestoesModel(QObject* parent = nullptr);
  void setHits(const QList<ProdutoBuscaItem>& hits);
  const QList<ProdutoBuscaItem>& hits() const { return hits_; }
  void setDestacado(int indice);
  int destacado() const { return destacado_; }

  // "Cód: 12 • 789... • UN: CX • Estoque: 1.50"
  static QString linhaDetalhe(const ProdutoBuscaItem& hit);
  static QString textoEstoque(const ProdutoModel& produto);
  static QString titulo(const ProdutoBuscaItem& hit);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QList<ProdutoBuscaItem> hits_;
  // Starts at 0 even while hits_ is empty, so check the size before using it as an index.
  int destacado_ = 0;
};

// The drop-down list of hits under the code field: rows of 64 px, at most 320 px tall.
class PdvSugestoesLista : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvSugestoesLista)

 public:
  static constexpr int kAlturaLinha = 64;
  // 320 / 64 leaves room for five whole rows.
  static constexpr int kAlturaMaxima = 320;

  explicit PdvSugestoesLista(QWidget* parent = nullptr);
  void setHits(const QList<ProdutoBuscaItem>& hits);
  const QList<ProdutoBuscaItem>& hits() const { return modelo_->hits(); }
  void setDestacado(int indice, bool saltar);
  int destacado() const { return modelo_->destacado(); }
  void registrarMovimentoTeclado() { ultimoMovimentoTeclado_.restart(); }
  int alturaIdeal() const;
  QListView* lista() const { return lista_; }

 signals:
  void hitEscolhido(int indice);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PdvSugestoesModel* modelo_;
  QListView* lista_;
  // Writing "class" here declares QLabel in place, so the pointer needs no include of its own.
  class QLabel* cabecalho_;
  QElapsedTimer ultimoMovimentoTeclado_;
};
