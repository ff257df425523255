#pragma once

#include <QList>

#include <functional>

#include "models/produto_model.h"
#include "screens/main_layout/modulo_indisponivel_page.h"

// Least form of the labels screen: it is opened with a first tab and the products to put
// in its label list, keeps them, and says that label printing is not available yet.
class EtiquetasScreen : public ModuloIndisponivelPage {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EtiquetasScreen)

 public:
  EtiquetasScreen(int abaInicial, QList<ProdutoModel> produtos, QWidget* parent = nullptr,
                  std::function<void()> onBack = {});

  int abaInicial() const { return aba_; }
  const QList<ProdutoModel>& produtosIniciais() const { return produtos_; }

 private:
  int aba_;
  QList<ProdutoModel> produtos_;
};
