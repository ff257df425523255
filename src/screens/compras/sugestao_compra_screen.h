#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "screens/compras/compras_dependencias.h"

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QScrollArea;
class AppFilterDropdown;

// The latest purchase suggestion: indicator cards, filters and one row per product, with
// approval and quantity per line; a new analysis and the conversion into draft orders.
class SugestaoCompraScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SugestaoCompraScreen)

 public:
  explicit SugestaoCompraScreen(std::function<void()> onIrParaPedidos = {}, ComprasDependencias deps = {},
                                QWidget* parent = nullptr);
  ~SugestaoCompraScreen() override;

  // Selected lines grouped by supplier name, in order of first appearance.
  struct Grupo {
    QString nome;
    int itens = 0;
  };
  QList<Grupo> gruposSelecionados() const;

  QWidget* confirmarGeracaoAnalise();
  QWidget* confirmarConversaoEmPedidos();
  void tocarCartao(const QString& criticidade);
  void alternarSelecao();
  QLineEdit* busca() const { return busca_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void atualizar();
  void construirAnalise(QVBoxLayout* v);
  void construirVazio(QVBoxLayout* v);
  QWidget* linha(const struct SugestaoCompraItemModel& item);

  std::function<void()> onIrParaPedidos_;
  ComprasDependencias deps_;
  bool resolvido_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> vista_;
  QLineEdit* busca_ = nullptr;
  QPointer<QScrollArea> lista_;
  bool convertendo_ = false;
};
