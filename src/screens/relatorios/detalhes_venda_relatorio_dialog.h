#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/relatorio_model.h"
#include "models/venda_model.h"

class QStackedWidget;

// One sale of the sales report: its items, payments and totals, read whole when shown;
// where the stored sale has nothing to offer (not found, or its read failed) the report
// row's figures stand in, so it always shows something. "Imprimir" runs the given action.
class DetalhesVendaRelatorioDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DetalhesVendaRelatorioDialog)

 public:
  using ObterVenda = std::function<std::optional<VendaModel>(const QString& id)>;

  // `obterVenda`: none for the sales repository's read. Opens over `contexto`.
  static DetalhesVendaRelatorioDialog* abrir(QWidget* contexto, const RelatorioVendaDetalheItem& linha,
                                             std::function<void()> imprimir, ObterVenda obterVenda = {});
  DetalhesVendaRelatorioDialog(QWidget* contexto, const RelatorioVendaDetalheItem& linha,
                               std::function<void()> imprimir, ObterVenda obterVenda);
  ~DetalhesVendaRelatorioDialog() override;

  // What the cards show once the read has ended.
  struct LinhaPagamento {
    QString nome;
    qint64 valorCentavos = 0;
  };
  struct Figuras {
    qint64 subtotalCentavos = 0, descontoCentavos = 0, totalCentavos = 0;
    QList<VendaItemModel> itens;
    qint64 qtdItens = 0;
    QList<LinhaPagamento> pagamentos;
    qint64 totalPagamentosCentavos = 0;
  };
  static Figuras figuras(const RelatorioVendaDetalheItem& linha, const std::optional<VendaModel>& venda);
  // 2, 0.50, 1.25
  static QString quantidade(double q);
  // cash, pix, credit_card, credit_score (the card with a check mark)
  static QString iconePagamento(const QString& nome);

  bool carregando() const { return carregando_; }
  const Figuras& figurasMostradas() const { return figuras_; }
  void imprimir();

 private:
  void carregar();
  void montarCorpo();

  RelatorioVendaDetalheItem linha_;
  std::function<void()> imprimir_;
  ObterVenda obterVenda_;
  bool carregando_ = true;
  Figuras figuras_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* corpo_ = nullptr;
};
