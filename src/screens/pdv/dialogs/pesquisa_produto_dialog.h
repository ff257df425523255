#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/categoria_model.h"
#include "models/produto_embalagem_model.h"
#include "models/produto_model.h"

class AppTextField;
class QComboBox;
class QLabel;
class QListView;
class QStandardItemModel;
class QToolButton;
class AppButton;

// The product picked in the catalogue dialog, with the packaging when one was chosen.
struct EscolhaProdutoPdv {
  std::optional<ProdutoEmbalagemModel> embalagem;
  ProdutoModel produto;
};

// "Catálogo de Produtos": every active product, narrowed by text, availability,
// promotion, wholesale price and category, sorted, and picked by keyboard or mouse.
// Closes once, with the choice or with none.
class PesquisaProdutoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PesquisaProdutoDialog)

 public:
  enum class FiltroTipo { todos, disponiveis, promocoes, atacado };
  struct Fontes {
    std::function<QList<ProdutoModel>()> carregarProdutos;  // active products by description
    QList<CategoriaModel> categorias;
  };
  using Resultado = std::function<void(std::optional<EscolhaProdutoPdv>)>;

  static PesquisaProdutoDialog* abrir(QWidget* context, const QString& initialQuery, Fontes fontes, Resultado done);
  PesquisaProdutoDialog(QWidget* context, const QString& initialQuery, Fontes fontes);

  static QList<ProdutoModel> filtrarEOrdenar(const QList<ProdutoModel>& produtos, const QString& busca, FiltroTipo tipo,
                                             const std::optional<QString>& categoriaId, const QString& ordem);
  // The packaging chip's price: the unit price for the packaging's quantity, times it.
  static qint64 precoEmbalagemCentavos(const ProdutoModel& produto, const ProdutoEmbalagemModel& embalagem);

  const QList<ProdutoModel>& resultados() const { return resultados_; }
  int selecionado() const { return selecionado_; }
  AppTextField* campoBusca() const { return busca_; }
  QString rodapeTexto() const;
  FiltroTipo filtroTipo() const { return tipo_; }
  std::optional<QString> categoriaId() const { return categoriaId_; }
  QString rotuloCategoria() const;
  void setFiltroTipo(FiltroTipo tipo);  // pressing a chip
  void setCategoria(const std::optional<QString>& id);
  void setOrdem(const QString& ordem);
  void selecionarProduto(const ProdutoModel& produto, const std::optional<ProdutoEmbalagemModel>& embalagem = {});
  void fecharModal();

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool teclaBusca(class QKeyEvent* e);
  void aplicarFiltrosEOrdenacao();
  void mostrarResultados();
  void mover(int passo, bool repeticao);
  void concluir(std::optional<EscolhaProdutoPdv> escolha);
  void atualizarChips();

  Fontes fontes_;
  Resultado done_;
  QList<ProdutoModel> carregados_;
  QList<ProdutoModel> resultados_;
  int selecionado_ = -1;
  FiltroTipo tipo_ = FiltroTipo::todos;
  std::optional<QString> categoriaId_;
  QString categoriaNome_;
  QString ordem_ = QStringLiteral("relevancia");
  bool fechando_ = false;
  bool carregando_ = false;
  std::optional<EscolhaProdutoPdv> escolha_;

  AppTextField* busca_ = nullptr;
  QList<AppButton*> chips_;
  QToolButton* categoriaBotao_ = nullptr;
  QComboBox* ordemCombo_ = nullptr;
  QListView* lista_ = nullptr;
  QStandardItemModel* modelo_ = nullptr;
  QLabel* vazio_ = nullptr;
  QLabel* rodape_ = nullptr;

  friend class PesquisaProdutoDelegate;
};
