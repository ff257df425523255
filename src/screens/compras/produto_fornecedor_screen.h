/*
 * Declares a screen that keeps the building of a link apart from the dialogs: montarVinculo is
 * static and works from plain texts, so it needs no instance, while the other methods open the
 * dialogs and report on the list. The widget pointers start null and the flags false.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/produto_fornecedor_model.h"
#include "screens/compras/compras_dependencias.h"

class AppDialog;
class QLineEdit;
class QVBoxLayout;
class QLabel;

// The product-supplier links: listed, searched, created, edited and removed.
class ProdutoFornecedorScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutoFornecedorScreen)

 public:
  // Both arguments have defaults, so the screen can be built with no dependencies given.
  explicit ProdutoFornecedorScreen(ComprasDependencias deps = {}, QWidget* parent = nullptr);
  ~ProdutoFornecedorScreen() override;

  // The link the dialog's texts make; none when no product or no supplier is chosen.
  static std::optional<ProdutoFornecedorModel> montarVinculo(const std::optional<ProdutoFornecedorModel>& existente,
                                                             const QString& produtoId, const QString& fornecedorId,
                                                             const QString& codigo, const QString& custo,
                                                             const QString& prazo, const QString& multiplo,
                                                             const QString& minimo, bool preferencial);

  // With no argument existente is empty, the same optional that montarVinculo takes for a link
  // that doesn't exist yet.
  AppDialog* abrirModalVinculo(const std::optional<ProdutoFornecedorModel>& existente = std::nullopt);
  AppDialog* confirmarRemover(const ProdutoFornecedorModel& v);
  // Hands out the member pointer itself, which is null until the field is created.
  QLineEdit* busca() const { return busca_; }
  int linhasMostradas() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void atualizar();

  ComprasDependencias deps_;
  bool resolvido_ = false;
  bool abriu_ = false;  // shown once: it opened on its search
  QLineEdit* busca_ = nullptr;
  QLabel* subtitulo_ = nullptr;
  QVBoxLayout* lista_ = nullptr;
};
