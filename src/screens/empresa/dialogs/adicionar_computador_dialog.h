#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_dialog.h"

class AppDropdown;
class AppTextField;
class Database;

// Registers a new computer (terminal) for one store, from the store's details.
class AdicionarComputadorDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdicionarComputadorDialog)

 public:
  // true when a computer was registered, false on "Cancelar", nothing when dismissed otherwise.
  using Resultado = std::function<void(std::optional<bool>)>;

  static AdicionarComputadorDialog* show(QWidget* context, const QString& empresaId, const QString& filialId,
                                         const QString& filialNome, Resultado done,
                                         std::shared_ptr<Database> database = nullptr);

 private:
  struct Campos;
  AdicionarComputadorDialog(QWidget* context, const QString& filialNome, std::shared_ptr<Campos> campos);
  void salvar();

  std::shared_ptr<Campos> campos_;
};
