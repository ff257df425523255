#pragma once

#include <QList>

#include <memory>
#include <optional>

#include "models/categoria_model.h"
#include "providers/app_state_holder.h"
#include "repositories/categoria_repository.h"

// The categories of the category screens and product filters.
class CategoriaProvider : public AppStateHolder {
  Q_OBJECT

 public:
  explicit CategoriaProvider(std::shared_ptr<CategoriaRepository> repo, QObject* parent = nullptr);

  void carregarCategorias();
  bool salvarCategoria(const CategoriaModel& categoria, bool editando);
  bool excluirCategoria(const QString& id);

  const QList<CategoriaModel>& categorias() const { return categorias_; }
  QList<CategoriaModel> categoriasAtivas() const;
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }

 private:
  std::shared_ptr<CategoriaRepository> repo_;
  QList<CategoriaModel> categorias_;
  bool isLoading_ = false;
  std::optional<QString> errorMessage_;
};
