/*
 * Declares the form widget for a stock transfer and the state it keeps between user actions: the
 * two warehouse ids, an optional product, the available amount and a saving flag. Callers either
 * use the static abrir, which returns the AppDialog, or build the widget directly with the same
 * data. The public setters and confirmar let the form be filled in and submitted from code as well
 * as through its fields.
 */
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/armazem_model.h"
#include "models/produto_model.h"
#include "screens/estoque/estoque_dependencias.h"

// Only pointers to these classes appear below, so forward declarations are enough and files
// including this header are not tied to their definitions.
class AppButton;
class AppDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// One product moved from one warehouse of the store to another.
class TransferenciaArmazemDialog : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransferenciaArmazemDialog)

 public:
  static AppDialog* abrir(QWidget* context, QList<ArmazemModel> armazens, const std::optional<QString>& origemId,
                          const QString& filialId, EstoqueDependencias deps, std::function<void()> aposTransferir);

  TransferenciaArmazemDialog(QList<ArmazemModel> armazens, const std::optional<QString>& origemId, QString filialId,
                             EstoqueDependencias deps, std::function<void()> aposTransferir, QWidget* parent = nullptr);
  ~TransferenciaArmazemDialog() override;

  // "1,5" is one and a half, "1.500" fifteen hundred; anything else 0.
  static double lerQuantidade(const QString& texto);

  const QString& origemId() const { return origemId_; }
  const QString& destinoId() const { return destinoId_; }
  double disponivel() const { return disponivel_; }
  void setOrigem(const QString& id);
  void setDestino(const QString& id);
  void selecionarProduto(const std::optional<ProdutoModel>& produto);
  void setQuantidade(const QString& texto);
  void setObservacao(const QString& texto);
  void confirmar();

 signals:
  // Carries no result; completion has its own channel, the aposTransferir callback.
  void fechar();

 private:
  void carregarDisponivel();
  void redesenhar();
  void transferir(double quantidade);
  QString unidade() const;

  QList<ArmazemModel> armazens_;
  QString origemId_;
  QString destinoId_;
  QString filialId_;
  EstoqueDependencias deps_;
  std::function<void()> aposTransferir_;
  // Empty until a product is chosen, so test it before reading.
  std::optional<ProdutoModel> produto_;
  double disponivel_ = 0;
  bool salvando_ = false;
  QComboBox* origem_ = nullptr;
  QComboBox* destino_ = nullptr;
  QComboBox* produtoCombo_ = nullptr;
  QLineEdit* quantidade_ = nullptr;
  QLabel* disponivelLabel_ = nullptr;
  QLabel* alerta_ = nullptr;
  QPlainTextEdit* observacao_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
