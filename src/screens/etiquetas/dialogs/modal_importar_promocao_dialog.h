#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"

class AppButton;
class AppSearchField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// What the import dialog hands back: the promotion as listed, the marked products found,
// the promotional price and the copy count of each.
struct PromocaoItensSelecaoResultado {
  PromocaoModel promocao;
  QList<ProdutoModel> produtosSelecionados;
  QHash<QString, qint64> precoPromocionalPorProduto;
  QHash<QString, int> copiasPorProduto;
};

struct ImportarPromocaoDependencias {
  std::function<QList<PromocaoModel>(const QString& situacao, const QString& busca)> listarTodas;
  std::function<std::optional<PromocaoModel>(const QString& id)> obterPorId;
  std::function<std::optional<ProdutoModel>(const QString& id)> produtoPorId;  // not soft-deleted
  void completar();
};

// Imports the products of one promotion into the label batch: the promotions by situation
// and name on the left, the chosen one's items with normal and promotional price on the
// right, every item marked at first, and one copy count for all.
class ModalImportarPromocaoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalImportarPromocaoDialog)

 public:
  ModalImportarPromocaoDialog(QWidget* context,
                              std::function<void(std::optional<PromocaoItensSelecaoResultado>)> onResult,
                              ImportarPromocaoDependencias deps = {});
  ~ModalImportarPromocaoDialog() override;

  static ModalImportarPromocaoDialog* show(QWidget* context,
                                           std::function<void(std::optional<PromocaoItensSelecaoResultado>)> onResult,
                                           ImportarPromocaoDependencias deps = {});

  void carregarPromocoes();
  void selecionarPromocao(const PromocaoModel& promocao);
  void setBusca(const QString& texto);
  void setSituacao(const QString& codigo);
  void alternarMarca(const QString& produtoId);
  void alternarTodos();
  void setTextoCopias(const QString& texto);
  void confirmarEImportar();
  void fechar();

  // The normal price of an item as the list shows it.
  qint64 precoNormal(const PromocaoItemModel& item) const;

  const QList<PromocaoModel>& promocoes() const { return promocoes_; }
  const std::optional<PromocaoModel>& escolhida() const { return escolhida_; }
  const QList<PromocaoItemModel>& itens() const { return itens_; }
  const QSet<QString>& marcados() const { return marcados_; }
  int copias() const { return copias_; }
  QString textoConfirmar() const;
  QString textoMarcados() const;
  QString textoPainelItens() const;  // the right panel's message when it lists nothing
  QString textoPainelPromocoes() const;
  AppButton* botaoConfirmar() const { return confirmar_; }
  QCheckBox* checkTodos() const { return todos_; }
  QLineEdit* campoCopias() const { return copiasCampo_; }

 private:
  void redesenharPromocoes();
  void redesenharItens();
  void atualizarCabecalho();

  ImportarPromocaoDependencias deps_;
  std::function<void(std::optional<PromocaoItensSelecaoResultado>)> onResult_;
  bool entregue_ = false;
  QString busca_;
  QString situacao_ = QStringLiteral("TODAS");
  QList<PromocaoModel> promocoes_;
  bool carregandoPromocoes_ = true;
  std::optional<PromocaoModel> escolhida_;
  QList<PromocaoItemModel> itens_;
  QHash<QString, ProdutoModel> produtos_;
  QSet<QString> marcados_;
  bool carregandoItens_ = false;
  int copias_ = 1;

  AppSearchField* buscaCampo_ = nullptr;
  QComboBox* situacaoBox_ = nullptr;
  QStackedWidget* promocoesArea_ = nullptr;
  QVBoxLayout* promocoesLayout_ = nullptr;
  QLabel* promocoesVazio_ = nullptr;
  QStackedWidget* itensArea_ = nullptr;
  QVBoxLayout* itensLayout_ = nullptr;
  QLabel* itensVazio_ = nullptr;
  QCheckBox* todos_ = nullptr;
  QLabel* marcadosLabel_ = nullptr;
  QLabel* promocaoLabel_ = nullptr;
  QLineEdit* copiasCampo_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
