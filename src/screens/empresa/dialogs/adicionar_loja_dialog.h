#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/widgets/app_dialog.h"
#include "widgets/cidade_estado_picker.h"

class AppTextField;
class CidadeEstadoRow;
class Database;

// What the store dialogs use; absent entries are the process-wide ones.
struct LojaDialogDependencias {
  std::shared_ptr<Database> database;
  std::function<QString()> cepBaseUrl;  // absent: the setting
  BuscaCidades buscaCidades;            // absent: the built-in list
  std::function<void()> abrirArmazens;  // absent: the button does nothing
};

// "NOVA LOJA / FILIAL": creates a store of the company, with its default warehouse and
// first computer; the address can be filled from the postal code.
class AdicionarLojaDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdicionarLojaDialog)

 public:
  // true after a save, false when cancelled or closed.
  using Resultado = std::function<void(bool)>;
  static AdicionarLojaDialog* show(QWidget* context, const QString& empresaId, Resultado done,
                                   LojaDialogDependencias deps = {});

  // Named fields: nome, cnpj, cep, logradouro, numero, bairro.
  AppTextField* campo(const QString& nome) const;
  CidadeEstadoRow* cidadeEstado() const;
  QString uf() const;
  QString cidade() const;
  bool salvando() const;
  // Runs on every change of the postal-code field; only 8 digits send a request.
  void buscarCep(const QString& texto);
  void salvarLoja();

 private:
  struct Estado;
  AdicionarLojaDialog(QWidget* context, std::shared_ptr<Estado> estado);
  void fechar(bool resultado);
  std::shared_ptr<Estado> s_;
};
