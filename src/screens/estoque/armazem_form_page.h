/*
 * Declares the page that creates or edits one warehouse; whether a warehouse is handed in decides
 * the mode. The list screen opens it with the store's id, its own providers and a callback for
 * leaving the page. The public setters, salvar() and excluir() can be called from other code as
 * well as from the page itself.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/armazem_model.h"
#include "screens/estoque/estoque_dependencias.h"

class AppButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The form of one warehouse: name, kind, description and the default flag; in edit mode
// also its product count and list, and its inactivation.
class ArmazemFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ArmazemFormPage)

 public:
  static constexpr int kMaxDescricao = 300;

  // An empty `armazem` means a new warehouse. The `onVoltar` given by the list screen only queues
  // the closing, so the page is still there when the callback returns.
  ArmazemFormPage(std::optional<ArmazemModel> armazem, QString filialId, EstoqueDependencias deps,
                  std::function<void()> onVoltar, QWidget* parent = nullptr);
  ~ArmazemFormPage() override;

  bool isEdicao() const { return armazem_.has_value(); }
  void setNome(const QString& t);
  void setDescricao(const QString& t);
  void setPadrao(bool padrao);
  void setTipo(TipoArmazem tipo);
  void salvar();
  void excluir();
  // The notice under the default box, empty when none.
  QString aviso() const;
  QString codigoTexto() const;
  int totalProdutos() const { return totalProdutos_; }
  QWidget* abrirProdutos();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<ArmazemModel> outroPadrao() const;
  void redesenhar();

  // isEdicao() reads this, so giving it a value or clearing it switches the mode.
  std::optional<ArmazemModel> armazem_;
  QString filialId_;
  EstoqueDependencias deps_;
  std::function<void()> onVoltar_;
  TipoArmazem tipo_ = TipoArmazem::DEPOSITO;
  bool padrao_ = false;
  bool ativo_ = true;
  int totalProdutos_ = 0;
  bool salvando_ = false;
  QLineEdit* nome_ = nullptr;
  QComboBox* tipoCombo_ = nullptr;
  QPlainTextEdit* descricao_ = nullptr;
  QLabel* contador_ = nullptr;
  QCheckBox* padraoBox_ = nullptr;
  QLabel* aviso_ = nullptr;
  QLabel* total_ = nullptr;
  AppButton* salvar_ = nullptr;
};
