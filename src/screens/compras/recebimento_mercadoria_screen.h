#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "models/pedido_compra_model.h"
#include "models/pedido_compra_recebimento_model.h"
#include "screens/compras/compras_dependencias.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class AppButton;

// Receives the goods of one purchase order: the delivery invoice's data and, per line, the
// quantity that arrived, the invoice cost, a batch and whether the product's cost follows.
class RecebimentoMercadoriaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RecebimentoMercadoriaScreen)

 public:
  struct Conferencia {
    PedidoCompraItemModel item;
    QLineEdit* quantidade = nullptr;
    QLineEdit* custo = nullptr;
    QLineEdit* lote = nullptr;
    QCheckBox* atualizarCusto = nullptr;
  };

  RecebimentoMercadoriaScreen(PedidoCompraModel pedido, ComprasDependencias deps, QWidget* parent = nullptr);
  ~RecebimentoMercadoriaScreen() override;

  // Every character but a digit dropped; the digits are centavos.
  static qint64 parseCentavos(const QString& texto);
  static double lerQuantidade(const QString& texto);
  // The pending quantity as first shown: up to three decimals, at least one.
  static QString textoQuantidadeInicial(double pendente);

  const QList<Conferencia>& conferencia() const { return linhas_; }
  QLineEdit* numeroNota() const { return numero_; }
  QLineEdit* chaveAcesso() const { return chave_; }
  void setDataRecebimento(const QDateTime& d);
  double totalNotaReais() const;
  QString textoTotal() const;
  bool processando() const { return processando_; }
  void confirmar();

 private:
  // Sends the receipt; a refusal for lines beyond what the order still awaits asks whether the
  // supplier really sent more and, on yes, sends it again with that accepted.
  void gravar(const QList<PedidoCompraRecebimentoItemModel>& itens, const PedidoCompraRecebimentoModel& r,
              bool alemDoPendenteAceito);
  void liberar();
  void mostrarErro(const QString& mensagem);
  void construir();
  void atualizarTotal();
  void fechar();

  PedidoCompraModel pedido_;
  ComprasDependencias deps_;
  QDateTime dataRecebimento_;
  bool processando_ = false;
  QList<Conferencia> linhas_;
  QLineEdit* numero_ = nullptr;
  QLineEdit* chave_ = nullptr;
  QLabel* data_ = nullptr;
  QLabel* total_ = nullptr;
  QStackedWidget* corpo_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
