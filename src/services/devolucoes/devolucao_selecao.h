#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "models/devolucao_venda_model.h"
#include "models/produto_model.h"
#include "models/venda_item_model.h"

// What the return dialog holds while the user picks lines and quantities: the balances,
// the selection, the text of each quantity field, the refund mode and the total flag, with
// the refund value of each choice. No widget: the dialog draws it and tests drive it.
class DevolucaoSelecao {
 public:
  struct Linha {
    VendaItemModel item;
    double saldo = 0;        // what may still be returned
    double jaDevolvido = 0;  // returned by earlier returns
    bool selecionada = false;
    std::optional<double> quantidade;
    QString textoCampo;  // what the quantity field shows
    QString unidade = QStringLiteral("UN");
    bool fracionavel = true;  // a product not found is not refused on a guess
    QString aviso;            // a typed quantity the unit refuses
  };

  static const QString kDinheiro;

  // Takes the sale's lines with their balances (a line without one offers its sold
  // quantity) and returned quantities (by line id, else "prod_" + product id), and
  // preselects every line with a balance and the refund mode from the sale's payment text.
  // `produtos` (by product id) gives each line its unit and whether it takes fractions.
  // `descontoVendaCentavos`, the discount on the whole sale, is shared among the lines by their
  // totals as the sale's figures share it (`itens` are all the sale's lines).
  void carregar(const QList<VendaItemModel>& itens, const QHash<QString, double>& saldos,
                const QHash<QString, double>& jaDevolvidos, const QString& formaPagamentoVenda,
                const QHash<QString, ProdutoModel>& produtos = {}, qint64 descontoVendaCentavos = 0);
  // Each line's share of a sale's discount: the running share of the lines by id rounded, less
  // the running share before it, so that the shares add up to the discount.
  static QHash<QString, qint64> rateioDoDesconto(const QList<VendaItemModel>& itens, qint64 descontoCentavos);

  // The counter's rule on fractions, for a return: empty when the quantity is fine.
  static QString recusaFracao(const ProdutoModel& produto, const QString& descricao, double quantidade);
  // The first refusal among the lines, empty when none.
  QString aviso() const;

  const QList<Linha>& linhas() const { return linhas_; }
  bool temSaldo(int i) const { return linhas_.at(i).saldo > 0; }
  // The stored quantity; else the balance when selected; else 0.
  double quantidadeEfetiva(int i) const;
  // round(price x q) - round(discount / sold x q), each to the centavo, halves away from zero.
  static qint64 valorEstorno(const VendaItemModel& item, double q);
  static qint64 descontoProporcional(const VendaItemModel& item, double q);
  // What was paid for quantity q of line i: valorEstorno less the line's share of the sale's
  // discount in proportion to q.
  qint64 valorPago(int i, double q) const;
  qint64 valorLinha(int i) const;  // 0 when unselected
  qint64 valorTotalEstornoCentavos() const;
  int totalItensDevolvidosCount() const;
  bool todosItensJaDevolvidos() const;
  bool todosSelecionados() const;  // the header checkbox
  bool isTotal() const { return total_; }
  bool podeConfirmar() const;

  void definirModoTotal(bool total);
  void marcarTodos(bool marcado);
  void alternarItem(int i);
  void ajustarQuantidade(int i, int delta);
  void digitarQuantidade(int i, const QString& texto);

  const QString& formaReembolso() const { return forma_; }
  bool devolverAoCaixa() const { return devolverAoCaixa_; }
  void escolherForma(const QString& forma);
  void definirDevolverAoCaixa(std::optional<bool> valor) { devolverAoCaixa_ = valor.value_or(true); }

  // The lines to submit: every selected line with a quantity above 0, in line order.
  QList<ItemDevolucaoModel> itensParaDevolucao(const QString& motivo) const;

 private:
  void verificarSeTotal();
  void selecionarCheio(Linha& l);
  void zerar(Linha& l);

  qint64 rateioProporcional(int i, double q) const;

  QList<Linha> linhas_;
  QHash<QString, qint64> rateio_;  // by line id
  bool total_ = true;
  QString forma_ = kDinheiro;
  bool devolverAoCaixa_ = true;
};
