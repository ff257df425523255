#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/produto_embalagem_model.h"

class AppDropdown;
class AppQuantityField;
class AppTextField;

// Adds or edits one packaging of the product form's grid: type, description, its own
// barcode and how many units it holds. Only the form's list changes; the product's save
// stores it.
class ProdutoEmbalagemDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutoEmbalagemDialog)

 public:
  struct Entrada {
    std::optional<ProdutoEmbalagemModel> embalagem;  // the one edited
    std::optional<int> indice;                       // its position in the list
    QString produtoId;                               // empty for a product not yet saved
    QString codigoPrincipal;                         // the product's own barcode as typed
    QList<ProdutoEmbalagemModel> lista;
    std::function<void(const ProdutoEmbalagemModel&, std::optional<int> indice)> onSalvar;
  };

  ProdutoEmbalagemDialog(QWidget* context, Entrada entrada);
  struct Partes;

  QString tipo() const { return tipo_; }
  AppDropdown* tipoDropdown() const { return tipoDropdown_; }
  AppTextField* descricao() const { return descricao_; }
  AppTextField* codigoBarras() const { return codigo_; }
  AppQuantityField* quantidade() const { return quantidade_; }
  void escolherTipo(const QString& codigo);
  void salvar();

 private:
  ProdutoEmbalagemDialog(QWidget* context, Entrada entrada, Partes* partes);
  Entrada entrada_;
  QString tipo_;
  AppDropdown* tipoDropdown_ = nullptr;
  AppTextField* descricao_ = nullptr;
  AppTextField* codigo_ = nullptr;
  AppQuantityField* quantidade_ = nullptr;
};
