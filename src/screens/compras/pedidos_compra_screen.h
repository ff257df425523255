#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/pedido_compra_model.h"
#include "screens/compras/compras_dependencias.h"

class AppDataTable;
class AppFilterDropdown;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The purchase-order panel: counters over the filtered orders, filters, one row per order,
// and from a row the form, the receipt screen or the detail, as its status allows.
class PedidosCompraScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PedidosCompraScreen)

 public:
  explicit PedidosCompraScreen(ComprasDependencias deps = {}, QWidget* parent = nullptr);
  ~PedidosCompraScreen() override;

  // Start and end of a period choice at `agora`; none for "TODAS" or any other value.
  static std::pair<std::optional<QDateTime>, std::optional<QDateTime>> periodo(const QString& escolha,
                                                                               const QDateTime& agora);
  static QString rotuloAcao(const PedidoCompraModel& p);
  // The "more" menu's entries (value, label) for an order.
  static QList<QPair<QString, QString>> entradasMenu(const PedidoCompraModel& p);

  void aplicarFiltroPeriodo(const QString& escolha);
  void setBusca(const QString& texto);
  void voltarOuLimpar();
  void executarAcaoPrincipal(int indice);
  void executarMenu(int indice, const QString& valor);
  void abrirFormNovoPedido();
  void abrirFormEditarPedido(const PedidoCompraModel& p);
  void abrirRecebimento(const PedidoCompraModel& p);
  QWidget* abrirDetalhePedido(const QString& id);
  QWidget* confirmarAlterarStatus(const PedidoCompraModel& p);
  QWidget* confirmarCancelamento(const PedidoCompraModel& p);
  // The rest of a partly received order that will not come, closed with a reason.
  QWidget* confirmarEncerramentoSaldo(const PedidoCompraModel& p);

  AppDataTable* tabela() const { return table_; }
  QWidget* paginaAberta() const { return pagina_.data(); }
  const QString& periodoEscolhido() const { return periodo_; }
  QString textoRodape() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void construir();
  void atualizar();
  void empilhar(QWidget* pagina);
  void desempilhar();

  ComprasDependencias deps_;
  bool resolvido_ = false;
  QString busca_;
  QString periodo_ = QStringLiteral("TODAS");
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  AppFilterDropdown* fornecedor_ = nullptr;
  AppFilterDropdown* periodoDrop_ = nullptr;
  QPointer<QWidget> pagina_;
  QList<PedidoCompraModel> mostrados_;
};
