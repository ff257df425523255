#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "models/produto_model.h"
#include "screens/produtos/produtos_dependencias.h"

class AppDataTable;
class AppFilterDropdown;
class ListActionBar;
class ProdutoFormPage;
class QStackedWidget;
class QVBoxLayout;

// The products module: totals and a filtered table of the loaded products, with the
// product form shown in the list's place.
class ProdutosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutosScreen)

 public:
  explicit ProdutosScreen(ProdutosDependencias deps = {}, QWidget* parent = nullptr);
  ~ProdutosScreen() override;

  struct Totais {
    int total = 0;
    int comEstoque = 0;
    QString percentualComEstoque;  // "37.5", "100" without products
    int estoqueBaixo = 0;
    int semEstoque = 0;
    qint64 valorEstoqueCentavos = 0;
    bool valorVisivel = false;  // the profile shows the stock at cost
  };
  struct Exportacao {
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  // Over the loaded rows (the status and weighing filters do not apply).
  Totais totais() const;
  // The loaded rows that pass the status and weighing filters.
  QList<ProdutoModel> mostrados() const;
  Exportacao exportacao() const;
  // "12.0": a plain number with at least one decimal.
  static QString textoEstoque(double estoque);

  void setBusca(const QString& texto);
  void setFiltroCategoria(const std::optional<QString>& categoriaId);
  void setFiltroStatus(const std::optional<bool>& ativo);
  void setFiltroPesagem(const std::optional<QString>& tipo);
  void limparFiltros();
  bool limparFiltrosVisivel() const;
  void abrirNovo();
  void abrirEdicao(const ProdutoModel& produto);
  void imprimirEtiqueta(const ProdutoModel& produto);
  void exportar();
  // The bulk import dialog (the right to include is checked by the header's button).
  void abrirImportacao();

  bool mostrandoFormulario() const;
  ProdutoFormPage* formulario() const;
  // A screen opened over the module (labels, promotions), or null.
  QWidget* telaSobreposta() const { return sobreposta_.data(); }
  AppDataTable* tabela() const { return table_; }
  ListActionBar* barra() const { return barra_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool custoVisivel() const;
  void resolver();
  void construirLista();
  void atualizar();
  void fecharFormulario();
  void abrirFormulario(const std::optional<ProdutoModel>& produto);
  void sobrepor(QWidget* tela);
  void fecharSobreposta();
  void buscar();

  ProdutosDependencias deps_;
  bool resolvido_ = false;
  QString busca_;
  std::optional<QString> categoria_;
  std::optional<bool> status_;
  std::optional<QString> pesagem_;
  QStackedWidget* pilha_ = nullptr;
  QPointer<QWidget> lista_;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtroCategoria_ = nullptr;
  AppFilterDropdown* filtroStatus_ = nullptr;
  AppFilterDropdown* filtroPesagem_ = nullptr;
  QPointer<ProdutoFormPage> form_;
  QPointer<QWidget> sobreposta_;
  QList<ProdutoModel> mostrados_;
};
