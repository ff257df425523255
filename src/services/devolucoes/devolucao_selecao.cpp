/*
 * Holds the choices of a sale return: which lines go back, in what quantity, how the money is
 * refunded and how much. carregar must run first, because it builds the lines, the refund form and
 * each line's share of the sale discount that the later sums read. The editing methods then change
 * a line's tick, quantity and field text together and end by recalculating total_. Amounts are
 * worked out from that state on demand, and itensParaDevolucao turns the chosen lines into return
 * records. Amounts are whole centavos, rounded by llround.
 */
#include "services/devolucoes/devolucao_selecao.h"

#include <algorithm>
#include <cmath>

#include "core/utils/mask_utils.h"
#include "services/produtos/produto_busca_inteligente_service.h"

const QString DevolucaoSelecao::kDinheiro = QStringLiteral("DINHEIRO");

void DevolucaoSelecao::carregar(const QList<VendaItemModel>& itens, const QHash<QString, double>& saldos,
                                const QHash<QString, double>& jaDevolvidos, const QString& formaPagamentoVenda,
                                const QHash<QString, ProdutoModel>& produtos, qint64 descontoVendaCentavos) {
  // The shares come from the full list of sale items, not from the selection, so ticking lines
  // later never shifts the discount between them.
  rateio_ = rateioDoDesconto(itens, descontoVendaCentavos);
  const QString forma = formaPagamentoVenda.toUpper();
  // Tested before PIX, so a payment text that names both store credit and PIX is refunded as
  // ESTORNO_CREDIARIO.
  if (forma.contains(QStringLiteral("CREDIARIO")) || forma.contains(QStringLiteral("FIADO"))) {
    forma_ = QStringLiteral("ESTORNO_CREDIARIO");
    devolverAoCaixa_ = false;
  } else if (forma.contains(QStringLiteral("PIX"))) {
    forma_ = QStringLiteral("PIX");
    devolverAoCaixa_ = false;
  } else {
    forma_ = kDinheiro;
    devolverAoCaixa_ = true;
  }
  linhas_.clear();
  for (const VendaItemModel& item : itens) {
    Linha l;
    l.item = item;
    if (auto p = produtos.constFind(item.produtoId); p != produtos.constEnd()) {
      l.unidade = p->unidade.trimmed().isEmpty() ? l.unidade : p->unidade.trimmed();
      l.fracionavel = ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(*p);
    }
    // No entry in saldos means the whole sold quantity can still go back; an entry of 0 is kept as
    // 0 and leaves the line unselectable.
    l.saldo = saldos.contains(item.id) ? saldos.value(item.id) : item.quantidade;
    l.jaDevolvido = jaDevolvidos.contains(item.id) ? jaDevolvidos.value(item.id)
                                                   : jaDevolvidos.value(QStringLiteral("prod_") + item.produtoId, 0.0);
    if (l.saldo > 0) selecionarCheio(l);
    linhas_ << l;
  }
  verificarSeTotal();
}

// An explicit quantity wins over the tick, so callers also check selecionada. The index must be a
// valid position in linhas_.
double DevolucaoSelecao::quantidadeEfetiva(int i) const {
  const Linha& l = linhas_.at(i);
  if (l.quantidade) return *l.quantidade;
  return l.selecionada ? l.saldo : 0;
}

qint64 DevolucaoSelecao::descontoProporcional(const VendaItemModel& item, double q) {
  if (!(item.quantidade > 0)) return 0;
  return std::llround(static_cast<double>(item.descontoCentavos) / item.quantidade * q);
}

// Value before the sale discount. With a price of 1000, 3 units sold and a line discount of 100,
// returning 1 gives 1000 - 33 = 967.
qint64 DevolucaoSelecao::valorEstorno(const VendaItemModel& item, double q) {
  return std::llround(static_cast<double>(item.precoUnitarioCentavos) * q) - descontoProporcional(item, q);
}

// Splits the sale discount by line total, taking differences of a rounded running sum so the
// shares add up exactly to the discount. A discount of 100 over three lines of 1000 gives running
// values 33, 67 and 100, hence shares 33, 34 and 33; rounding each alone would lose a centavo.
QHash<QString, qint64> DevolucaoSelecao::rateioDoDesconto(const QList<VendaItemModel>& itens, qint64 descontoCentavos) {
  QHash<QString, qint64> out;
  if (descontoCentavos == 0) return out;
  QList<VendaItemModel> ordem = itens;
  // The rounding depends on position, so sorting by id gives each line the same share whatever
  // order the items arrive in.
  std::sort(ordem.begin(), ordem.end(), [](const VendaItemModel& a, const VendaItemModel& b) { return a.id < b.id; });
  qint64 todos = 0;
  for (const VendaItemModel& l : ordem) todos += l.totalCentavos;
  // Covers an empty list and lines that sum to zero, where parte would divide by zero.
  if (todos == 0) return out;
  const auto parte = [&](qint64 ate) {
    return std::llround(static_cast<double>(descontoCentavos) * static_cast<double>(ate) / static_cast<double>(todos));
  };
  qint64 ate = 0;
  for (const VendaItemModel& l : ordem) {
    const qint64 antes = ate;
    ate += l.totalCentavos;
    out[l.id] += parte(ate) - parte(antes);
  }
  return out;
}

qint64 DevolucaoSelecao::rateioProporcional(int i, double q) const {
  const VendaItemModel& item = linhas_.at(i).item;
  const qint64 parte = rateio_.value(item.id, 0);
  if (parte == 0 || !(item.quantidade > 0)) return 0;
  // the whole line returned takes the whole share, never a centavo off by the division
  if (std::abs(q - item.quantidade) < 1e-9) return parte;
  return std::llround(static_cast<double>(parte) / item.quantidade * q);
}

qint64 DevolucaoSelecao::valorPago(int i, double q) const {
  return valorEstorno(linhas_.at(i).item, q) - rateioProporcional(i, q);
}

qint64 DevolucaoSelecao::valorLinha(int i) const {
  if (!linhas_.at(i).selecionada) return 0;
  const qint64 v = valorPago(i, quantidadeEfetiva(i));
  return v > 0 ? v : 0;
}

// Selects the same lines and amounts as itensParaDevolucao, so this total equals the sum of the
// totalCentavos of its records.
qint64 DevolucaoSelecao::valorTotalEstornoCentavos() const {
  qint64 t = 0;
  for (int i = 0; i < linhas_.size(); ++i)
    if (linhas_.at(i).selecionada && quantidadeEfetiva(i) > 0) t += valorPago(i, quantidadeEfetiva(i));
  return t;
}

int DevolucaoSelecao::totalItensDevolvidosCount() const {
  int n = 0;
  for (int i = 0; i < linhas_.size(); ++i)
    if (linhas_.at(i).selecionada && quantidadeEfetiva(i) > 0) ++n;
  return n;
}

bool DevolucaoSelecao::todosItensJaDevolvidos() const {
  // none_of is true for an empty list, so without this check a sale with no lines would count as
  // fully returned.
  if (linhas_.isEmpty()) return false;
  return std::none_of(linhas_.begin(), linhas_.end(), [](const Linha& l) { return l.saldo > 0; });
}

bool DevolucaoSelecao::todosSelecionados() const {
  bool algum = false;
  for (const Linha& l : linhas_) {
    if (!(l.saldo > 0)) continue;
    algum = true;
    if (!l.selecionada) return false;
  }
  return algum;
}

// One line with a warning blocks the whole return, even when other lines are validly selected.
bool DevolucaoSelecao::podeConfirmar() const {
  return aviso().isEmpty() && !todosItensJaDevolvidos() && totalItensDevolvidosCount() > 0;
}

void DevolucaoSelecao::selecionarCheio(Linha& l) {
  l.aviso.clear();
  l.selecionada = true;
  l.quantidade = l.saldo;
  l.textoCampo = MaskUtils::formatarQuantidade(l.saldo, 3, true);
}

void DevolucaoSelecao::zerar(Linha& l) {
  l.aviso.clear();
  l.selecionada = false;
  l.quantidade = 0;
  l.textoCampo = QStringLiteral("0");
}

// Compares with the remaining balance, not the sold quantity: if 2 of 5 went back earlier, picking
// the other 3 counts as total. Lines with no balance are ignored.
void DevolucaoSelecao::verificarSeTotal() {
  bool algum = false;
  bool todos = true;
  for (int i = 0; i < linhas_.size(); ++i) {
    const Linha& l = linhas_.at(i);
    if (!(l.saldo > 0)) continue;
    algum = true;
    if (!l.selecionada || quantidadeEfetiva(i) < l.saldo) todos = false;
  }
  total_ = algum && todos;
}

// total_ still holds the previous state while the branches run, and is then derived from the lines
// rather than copied from the argument.
void DevolucaoSelecao::definirModoTotal(bool total) {
  if (total) {
    for (Linha& l : linhas_) {
      if (l.saldo > 0)
        selecionarCheio(l);
      else
        zerar(l);
    }
  } else if (total_) {
    // the whole sale chosen: the partial mode starts from no line, for the user to pick the ones that
    // go back (a selection of every line in full is the total return, which cancels the sale)
    for (Linha& l : linhas_) zerar(l);
  }
  // partial already: the lines stay as picked, none included; ticking every line in full here
  // would turn a second press of "Parcial" into the cancellation of the sale
  verificarSeTotal();
}

void DevolucaoSelecao::marcarTodos(bool marcado) {
  for (Linha& l : linhas_) {
    if (!(l.saldo > 0)) continue;
    if (marcado)
      selecionarCheio(l);
    else
      zerar(l);
  }
  verificarSeTotal();
}

void DevolucaoSelecao::alternarItem(int i) {
  Linha& l = linhas_[i];
  if (!(l.saldo > 0)) return;
  l.aviso.clear();
  if (!l.selecionada) {
    l.selecionada = true;
    // zerar leaves the quantity at 0, so ticking the line again takes the full balance instead of
    // selecting nothing.
    if (!(l.quantidade.value_or(0) > 0)) {
      l.quantidade = l.saldo;
      l.textoCampo = MaskUtils::formatarQuantidade(l.saldo, 3, true);
    }
  } else {
    zerar(l);
  }
  verificarSeTotal();
}

void DevolucaoSelecao::ajustarQuantidade(int i, int delta) {
  Linha& l = linhas_[i];
  if (!(l.saldo > 0)) return;
  l.aviso.clear();
  // An unticked line counts from 0. The result is then clamped: at 2 with a balance of 2.5, a
  // delta of 1 gives 2.5, and reaching 0 unticks the line.
  const double atual = l.selecionada ? l.quantidade.value_or(l.saldo) : 0.0;
  const double nova = std::clamp(atual + delta, 0.0, l.saldo);
  l.quantidade = nova;
  l.textoCampo = MaskUtils::formatarQuantidade(nova, 3, true);
  l.selecionada = nova > 0;
  verificarSeTotal();
}

QString DevolucaoSelecao::recusaFracao(const ProdutoModel& produto, const QString& descricao, double quantidade) {
  if (std::floor(quantidade) == quantidade || ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(produto))
    return {};
  return QStringLiteral("O produto \"%1\" tem unidade de medida \"%2\" e não aceita quantidade fracionada (%3).")
      .arg(descricao, produto.unidade.trimmed(), MaskUtils::formatarQuantidade(quantidade, 3, true));
}

QString DevolucaoSelecao::aviso() const {
  for (const Linha& l : linhas_)
    if (!l.aviso.isEmpty()) return l.aviso;
  return {};
}

void DevolucaoSelecao::digitarQuantidade(int i, const QString& texto) {
  Linha& l = linhas_[i];
  if (!(l.saldo > 0)) return;
  double v = MaskUtils::parseQuantidade(texto);
  // Must come before the cap, since std::min would let a NaN through.
  if (!std::isfinite(v) || v < 0) v = 0;
  // Capped before the fraction test, so 5.5 typed against a balance of 3 becomes 3 and raises no
  // warning.
  v = std::min(v, l.saldo);
  l.aviso.clear();
  if (!l.fracionavel && std::floor(v) != v) {
    // refused as the counter refuses it: the line offers nothing until a whole quantity is typed
    ProdutoModel p;
    p.unidade = l.unidade;
    l.aviso = recusaFracao(p, l.item.descricaoProduto, v);
    v = 0;
  }
  l.quantidade = v;
  l.selecionada = v > 0;
  // Keeps the text as typed, unlike the other edits, which reformat it; the sums read quantidade,
  // never this text.
  l.textoCampo = texto;
  verificarSeTotal();
}

void DevolucaoSelecao::escolherForma(const QString& forma) {
  forma_ = forma;
  // Another form clears the till flag, but going back to cash does not set it again.
  if (forma != kDinheiro) devolverAoCaixa_ = false;
}

QList<ItemDevolucaoModel> DevolucaoSelecao::itensParaDevolucao(const QString& motivo) const {
  QList<ItemDevolucaoModel> out;
  for (int i = 0; i < linhas_.size(); ++i) {
    const Linha& l = linhas_.at(i);
    const double q = quantidadeEfetiva(i);
    if (!l.selecionada || !(q > 0)) continue;
    ItemDevolucaoModel d;
    d.vendaItemId = l.item.id;
    d.produtoId = l.item.produtoId;
    d.codigoProduto = l.item.codigoProduto;
    d.descricaoProduto = l.item.descricaoProduto;
    d.precoUnitarioCentavos = l.item.precoUnitarioCentavos;
    d.quantidadeVendida = l.item.quantidade;
    d.quantidadeDevolver = q;
    d.quantidadeRecebida = q;
    // Joins the line's own discount and its share of the sale discount, so the record agrees with
    // valorPago. With a price of 1000, 3 sold, a line discount of 100 and a share of 50, returning
    // 1 gives 33 + 17 = 50 and a total of 950.
    d.descontoCentavos = descontoProporcional(l.item, q) + rateioProporcional(i, q);
    d.totalCentavos = valorPago(i, q);
    d.motivo = motivo;
    d.destinoEstoque = QStringLiteral("RETORNO_DISPONIVEL");
    out << d;
  }
  return out;
}
