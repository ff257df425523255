/*
 * Works out in whole cents what a sale still owes at the checkout, and turns the amount typed for
 * a payment method into the payment kept for it. Payments cover the sale's base net of the fee
 * their method adds or takes off; what is left gives the suggested amount, against which
 * montarPagamento splits the typed one into value, fee and change. Totals are summed again on each
 * call from the sale, the payments and the selected method. The rest gives the methods their keys
 * and grid order by fragments of their names, and applies the customer and store credit rules.
 */
#include "services/checkout/checkout_estado.h"

#include "core/utils/dinheiro_exato.h"

#include <QSet>

#include <algorithm>

namespace {

// Case-sensitive, so callers upper-case the text first; the fragments are read as UTF-8 because
// some carry accents.
bool contemQualquer(const QString& texto, std::initializer_list<const char*> partes) {
  for (const char* p : partes)
    if (texto.contains(QString::fromUtf8(p))) return true;
  return false;
}

qint64 limitarCheckout(qint64 v) { return std::clamp<qint64>(v, 0, CheckoutEstado::kLimiteCentavos); }

// The first match wins, so the order of the tests matters: "CREDITO" also contains "CREDI", and
// must be caught as 4 before the test for 6. "Crediário" has no "CREDITO" in it and gets 6. Names
// that match nothing go last with 10.
int pesoNaGrade(const FormaPagamentoModel& f) {
  const QString n = f.nome.toUpper();
  if (n.contains(QStringLiteral("DINHEIRO"))) return 1;
  if (n.contains(QStringLiteral("PIX"))) return 2;
  if (contemQualquer(n, {"DÉBITO", "DEBITO"})) return 3;
  if (contemQualquer(n, {"CRÉDITO", "CREDITO"})) return 4;
  if (contemQualquer(n, {"VALE", "ALIMENTA", "REFEI"})) return 5;
  if (contemQualquer(n, {"FIADO", "CREDI"}) || f.tipo == QStringLiteral("CREDITO_LOJA")) return 6;
  if (n.contains(QStringLiteral("OUTRO"))) return 7;
  return 10;
}

struct LinhaAtalho {
  const char* fragmento;
  int tecla;
};
// Searched from the top, and a row whose key is taken is passed over for a later one that also
// matches. With "Cartão Crédito" already on F4, "Crédito Loja" goes on to its F7 row. Accented and
// plain spellings are both listed because the search does not fold accents.
const LinhaAtalho kTabelaAtalhos[] = {
    {"DINHEIRO", Qt::Key_F1},     {"PIX", Qt::Key_F2},      {"DÉBITO", Qt::Key_F3}, {"DEBITO", Qt::Key_F3},
    {"CRÉDITO", Qt::Key_F4},      {"CREDITO", Qt::Key_F4},  {"VALE", Qt::Key_F6},   {"ALIMENTA", Qt::Key_F6},
    {"REFEI", Qt::Key_F6},        {"A PRAZO", Qt::Key_F11}, {"PRAZO", Qt::Key_F11}, {"CRÉDITO LOJA", Qt::Key_F7},
    {"CREDITO LOJA", Qt::Key_F7}, {"FIADO", Qt::Key_F7},    {"CREDI", Qt::Key_F7},  {"OUTRO", Qt::Key_F8},
};
// Keys handed out to methods that no name row served. The checkout's own keys are left out, and so
// is F12, which a method gets only by its own configuration.
const int kTeclasLivres[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4,
                             Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F11};

// The checkout's own keys (conclude, customer, CPF): a method's button never shows one it cannot take
bool teclaDoCheckout(int tecla) { return tecla == Qt::Key_F5 || tecla == Qt::Key_F9 || tecla == Qt::Key_F10; }

// Relies on Qt numbering its function keys in sequence: Key_F4 - Key_F1 + 1 gives "F4".
QString rotuloDaTecla(int tecla) { return QStringLiteral("F%1").arg(tecla - Qt::Key_F1 + 1); }

}  // namespace

// Goes negative when the customer already owes more than the limit.
qint64 creditoDisponivel(const ClienteCreditoResumo& r) { return r.limiteCreditoCentavos - r.totalAbertoCentavos; }

// Accepts F1 to F12 in either case, with spaces around.
std::optional<int> CheckoutShortcuts::parseKey(const QString& texto) {
  const QString t = texto.trimmed().toUpper();
  if (t.size() < 2 || t[0] != QLatin1Char('F')) return std::nullopt;
  bool ok = false;
  const int n = t.mid(1).toInt(&ok);
  // Comparing with the number written back refuses spellings toInt would let through, such as
  // "F05" or "F+5".
  if (!ok || n < 1 || n > 12 || t.mid(1) != QString::number(n)) return std::nullopt;
  return Qt::Key_F1 + n - 1;
}

// Three passes over the methods, by falling priority: the configured key, a key by name, then a
// leftover one. A configured key must be placed before the guesses, or an earlier method in the
// list could take it by its name.
QHash<QString, CheckoutShortcutItem> CheckoutShortcuts::mapearAtalhos(const QList<FormaPagamentoModel>& formas) {
  QHash<QString, CheckoutShortcutItem> out;
  QSet<int> usadas;
  for (const FormaPagamentoModel& f : formas) {
    if (!f.atalhoTeclado || f.atalhoTeclado->trimmed().isEmpty()) continue;
    const auto tecla = parseKey(*f.atalhoTeclado);
    // An unreadable, repeated or reserved key is not an error: the method just falls to the next
    // passes. Of two methods configured with the same key, the first in the list keeps it.
    if (!tecla || usadas.contains(*tecla) || teclaDoCheckout(*tecla)) continue;
    out.insert(f.id, {f.nome.toUpper(), f.atalhoTeclado->trimmed().toUpper(), tecla});
    usadas.insert(*tecla);
  }
  for (const FormaPagamentoModel& f : formas) {
    if (out.contains(f.id)) continue;
    const QString n = f.nome.toUpper();
    for (const LinhaAtalho& l : kTabelaAtalhos) {
      const QString frag = QString::fromUtf8(l.fragmento);
      if (!n.contains(frag) || usadas.contains(l.tecla)) continue;
      out.insert(f.id, {frag, rotuloDaTecla(l.tecla), l.tecla});
      usadas.insert(l.tecla);
      break;
    }
  }
  // Never moves back, since keys in use are not released during the mapping.
  size_t cursor = 0;
  for (const FormaPagamentoModel& f : formas) {
    if (out.contains(f.id)) continue;
    while (cursor < std::size(kTeclasLivres) && usadas.contains(kTeclasLivres[cursor])) ++cursor;
    if (cursor < std::size(kTeclasLivres)) {
      const int tecla = kTeclasLivres[cursor++];
      out.insert(f.id, {QString(), rotuloDaTecla(tecla), tecla});
      usadas.insert(tecla);
    } else {
      // Out of keys: the method still gets an entry, with no key, so a lookup by its id finds one.
      out.insert(f.id, {QString(), QString(), std::nullopt});
    }
  }
  return out;
}

QList<FormaPagamentoModel> CheckoutEstado::ordenarFormasParaGrid(const QList<FormaPagamentoModel>& formas) {
  QList<FormaPagamentoModel> out = formas;
  // Stable, so methods of equal weight keep the order they came in.
  std::stable_sort(out.begin(), out.end(), [](const FormaPagamentoModel& a, const FormaPagamentoModel& b) {
    return pesoNaGrade(a) < pesoNaGrade(b);
  });
  return out;
}

// Prefers cash wherever it stands in the grid, then the first method; none only for an empty grid.
std::optional<FormaPagamentoModel> CheckoutEstado::formaInicial(const QList<FormaPagamentoModel>& grid) {
  if (grid.isEmpty()) return std::nullopt;
  for (const FormaPagamentoModel& f : grid)
    if (f.nome.toUpper().contains(QStringLiteral("DINHEIRO"))) return f;
  return grid.first();
}

qint64 CheckoutEstado::totalVendaCentavos() const {
  return std::max<qint64>(venda.subtotalCentavos + venda.acrescimoCentavos - venda.descontoCentavos, 0);
}

qint64 CheckoutEstado::subtotalBaseVendaCentavos() const {
  return limitarCheckout(venda.subtotalCentavos + venda.acrescimoCentavos - venda.descontoCentavos);
}

// The part of the sale's base the payments settle, with fees taken back out. A payment of 10500
// with a 500 surcharge covers 10000, and so does one of 9500 with a 500 discount.
qint64 CheckoutEstado::baseCobertaPorPagamentosCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos) {
    // Tested before the fee type because montarPagamento writes a surcharge to both fields; an
    // else chain keeps it from being subtracted twice.
    if (p.acrescimoCentavos >= 1)
      soma += p.valorCentavos - p.acrescimoCentavos;
    else if (p.tipoTaxa == QStringLiteral("ACRESCIMO"))
      soma += p.valorCentavos - p.valorTaxaCentavos;
    else if (p.tipoTaxa == QStringLiteral("DESCONTO"))
      soma += p.valorCentavos + p.valorTaxaCentavos;
    else
      soma += p.valorCentavos;
  }
  return soma;
}

qint64 CheckoutEstado::baseRestanteCentavos() const {
  const qint64 r = subtotalBaseVendaCentavos() - baseCobertaPorPagamentosCentavos();
  return r >= 1 ? r : 0;
}

qint64 CheckoutEstado::totalPagoCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos) soma += p.valorCentavos;
  return soma;
}

// Sums what was typed, which exceeds totalPagoCentavos when a payment was cut down to its due
// value.
qint64 CheckoutEstado::totalRecebidoCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos) soma += p.valorRecebidoCentavos;
  return soma;
}

qint64 CheckoutEstado::acrescimoTaxasFormasCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos) {
    // Same order of tests as in baseCobertaPorPagamentosCentavos, so the surcharge added to the
    // total is the one left out of the covered base.
    if (p.acrescimoCentavos >= 1)
      soma += p.acrescimoCentavos;
    else if (p.tipoTaxa == QStringLiteral("ACRESCIMO"))
      soma += p.valorTaxaCentavos;
  }
  return soma;
}

qint64 CheckoutEstado::descontoTaxasFormasCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos)
    if (p.tipoTaxa == QStringLiteral("DESCONTO")) soma += p.valorTaxaCentavos;
  return soma;
}

qint64 CheckoutEstado::totalAcrescimoFinalCentavos() const {
  // Before the first payment, the selected method's surcharge over the whole base is shown as a
  // preview; from then on only the surcharges of recorded payments count.
  if (pagamentos.isEmpty() && formaSelecionada && formaSelecionada->acrescimoAtivo &&
      formaSelecionada->acrescimoValor > 0)
    return venda.acrescimoCentavos + formaSelecionada->calcularAcrescimoCentavos(subtotalBaseVendaCentavos());
  return venda.acrescimoCentavos + acrescimoTaxasFormasCentavos();
}

qint64 CheckoutEstado::totalDescontoFinalCentavos() const {
  return venda.descontoCentavos + descontoTaxasFormasCentavos();
}

qint64 CheckoutEstado::totalAPagarFinalCentavos() const {
  if (pagamentos.isEmpty() && formaSelecionada) return calcularValorSugeridoParaForma(*formaSelecionada);
  return std::max<qint64>(venda.subtotalCentavos + totalAcrescimoFinalCentavos() - totalDescontoFinalCentavos(), 0);
}

// Once there are payments, the fee of the method selected next is not included. With a base of
// 10000 and a payment of 5250 that holds a 250 surcharge, the total is 10250 and 5000 remain, the
// same as the base left.
qint64 CheckoutEstado::restanteCentavos() const {
  if (!pagamentos.isEmpty()) {
    const qint64 r = totalAPagarFinalCentavos() - totalPagoCentavos();
    return r >= 1 ? r : 0;
  }
  return formaSelecionada ? calcularValorSugeridoParaForma(*formaSelecionada) : totalVendaCentavos();
}

qint64 CheckoutEstado::trocoTotalCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos)
    if (p.permiteTroco && p.trocoCentavos > 0) soma += p.trocoCentavos;
  return soma;
}

// What to charge to settle all that is left with this method. An active surcharge comes before the
// percentage fee, so the two never add up. With 10000 left, a 5% surcharge suggests 10500 and a 5%
// discount 9500.
qint64 CheckoutEstado::calcularValorSugeridoParaForma(const FormaPagamentoModel& f) const {
  const qint64 b = baseRestanteCentavos();
  if (b < 1) return 0;
  if (f.acrescimoAtivo && f.acrescimoValor > 0) return b + f.calcularAcrescimoCentavos(b);
  if (f.tipoTaxa == QStringLiteral("ACRESCIMO") && f.taxaPercentual > 0)
    return b + DinheiroExato::percentualDe(b, f.taxaPercentual);
  if (f.tipoTaxa == QStringLiteral("DESCONTO") && f.taxaPercentual > 0)
    return limitarCheckout(b - DinheiroExato::percentualDe(b, f.taxaPercentual));
  return b;
}

// A real, identified customer: the default record, a blank id and the placeholder names, in any
// case, do not count.
bool CheckoutEstado::isClienteValido(const std::optional<ClienteModel>& c) {
  if (!c || c->isPadrao || c->id.trimmed().isEmpty()) return false;
  const QString n = c->nome.trimmed().toLower();
  return n != QStringLiteral("consumidor final") && n != QStringLiteral("consumidor") &&
         n != QStringLiteral("cliente não informado");
}

bool CheckoutEstado::isFormaCreditoLoja(const std::optional<FormaPagamentoModel>& f) {
  if (!f) return false;
  return isFormaCreditoLojaPorNomeOuTipo(f->nome, f->tipo);
}

bool CheckoutEstado::formaExigeCliente(const std::optional<FormaPagamentoModel>& f) {
  if (!f) return false;
  // Store credit needs a customer even when the method's own flag is off.
  return f->exigeCliente || isFormaCreditoLoja(f);
}

bool CheckoutEstado::isFormaCreditoLojaPorNomeOuTipo(const QString& nome, const QString& tipo) {
  // the sale's write judges the same part as owed: what the counter calls credit is a title there
  return TipoFormaPagamento::isAPrazoDoCliente(nome, tipo);
}

bool CheckoutEstado::clienteEhConsumidorPadrao() const {
  // A chosen customer decides alone; the typed text is read only when there is none.
  if (cliente) return cliente->isPadrao;
  return clienteTexto.trimmed().toLower() == QStringLiteral("consumidor final");
}

// Here t is the typed amount, b the base left and s the suggested amount. Below s it is a partial
// payment, and the fee is worked out backwards from t; from s up the value stops at s and the
// excess becomes change if the method gives it. The payment must not be in the list yet, since b
// and s come from those already there.
PagamentoItem CheckoutEstado::montarPagamento(const FormaPagamentoModel& f, qint64 t, const QDateTime& agora) const {
  const qint64 b = baseRestanteCentavos();
  const qint64 s = calcularValorSugeridoParaForma(f);
  const double p = f.taxaPercentual;
  PagamentoItem item;
  item.valorCentavos = t;
  auto trocoAcima = [&] { return f.permiteTroco && t > s ? t - s : 0; };
  if (f.acrescimoAtivo && f.acrescimoValor > 0) {
    if (t < s) {
      item.acrescimoCentavos = item.valorTaxaCentavos = t - f.calcularBaseCoberta(t);
    } else {
      item.valorCentavos = s;
      // Taken as s - b rather than recalculated, so the covered base is exactly b and no cent is
      // left over by rounding. With b 10000, s 10500 and t 12000, the value is 10500, the
      // surcharge 500 and the change 1500.
      item.acrescimoCentavos = item.valorTaxaCentavos = s - b;
      item.trocoCentavos = trocoAcima();
    }
  } else if (f.tipoTaxa == QStringLiteral("ACRESCIMO") && p > 0) {
    if (t < s) {
      // With 5% and 5250 typed, the base is 5000 and the surcharge 250.
      item.acrescimoCentavos = item.valorTaxaCentavos = t - DinheiroExato::semAcrescimoPercentual(t, p);
    } else {
      item.valorCentavos = s;
      item.acrescimoCentavos = item.valorTaxaCentavos = s - b;
      item.trocoCentavos = trocoAcima();
    }
  } else if (f.tipoTaxa == QStringLiteral("DESCONTO") && p > 0) {
    if (t < s) {
      // With a 5% discount, 4750 typed settles 5000 of the base, so the fee is 250.
      // acrescimoCentavos stays untouched here, which sends baseCobertaPorPagamentosCentavos to
      // its discount branch.
      item.valorTaxaCentavos = DinheiroExato::antesDoDescontoPercentual(t, p) - t;
    } else {
      item.valorCentavos = s;
      item.valorTaxaCentavos = b - s;
      item.trocoCentavos = trocoAcima();
    }
  } else if (f.permiteTroco && b < t) {
    item.valorCentavos = b;
    item.trocoCentavos = t - b;
  } else if (b < t && b > 0) {
    item.valorCentavos = b;  // no change on this method: the excess is not kept
  }
  item.formaPagamentoId = f.id;
  item.nome = f.nome;
  item.tipo = f.tipo;
  // The amount as typed, before the cuts above.
  item.valorRecebidoCentavos = t;
  item.cor = f.color();
  item.icone = f.iconData();
  item.permiteTroco = f.permiteTroco;
  item.tipoTaxa = f.acrescimoAtivo ? QStringLiteral("ACRESCIMO") : f.tipoTaxa;
  item.taxaPercentual =
      f.acrescimoAtivo && f.tipoAcrescimo == QStringLiteral("PERCENTUAL") ? f.acrescimoValor : f.taxaPercentual;
  // Comes after the branches because the operator's fee is taken on the final value. It lowers the
  // net amount only, not what the customer pays.
  if (f.taxaOperadoraAtiva) {
    item.taxaOperadoraCentavos = f.calcularTaxaOperadoraCentavos(item.valorCentavos);
    item.valorLiquidoCentavos = f.calcularValorLiquidoCentavos(item.valorCentavos);
  } else {
    item.valorLiquidoCentavos = item.valorCentavos;
  }
  item.operadoraNome = f.operadoraNome;
  item.diasRecebimento = f.diasRecebimento;
  // At least one day ahead: a method with 0 days is expected tomorrow, though diasRecebimento
  // keeps the 0.
  item.dataPrevistaRecebimento = agora.addDays(std::max(f.diasRecebimento, 1));
  item.tipoIntegracao = QStringLiteral("2");
  return item;
}

qint64 CheckoutEstado::fiadoExistenteCentavos() const {
  qint64 soma = 0;
  for (const PagamentoItem& p : pagamentos)
    if (isFormaCreditoLojaPorNomeOuTipo(p.nome, p.tipo)) soma += p.valorCentavos;
  return soma;
}

// A release given earlier holds only for the same customer and up to its amount. With 5000
// available and a release for 8000, a new debt of 7500 passes, while 9000 asks again.
bool CheckoutEstado::precisaLiberacaoFiado(qint64 novoFiado, qint64 disponivel) const {
  if (novoFiado - disponivel <= 0) return false;
  const QString clienteId = cliente ? cliente->id : QString();
  return !(autorizacaoFiado && autorizacaoFiado->clienteId == clienteId &&
           autorizacaoFiado->novoFiadoCentavos >= novoFiado);
}

// Repeated methods are named once, so two cash payments read as plain cash, and cash with PIX
// gives "MÚLTIPLO (DINHEIRO + PIX)" when the names are so written.
QString CheckoutEstado::descricaoPagamento() const {
  QStringList nomes;
  for (const PagamentoItem& p : pagamentos)
    if (!nomes.contains(p.nome)) nomes.append(p.nome);
  if (nomes.size() == 1) return nomes.first();
  return QStringLiteral("MÚLTIPLO (%1)").arg(nomes.join(QStringLiteral(" + ")));
}

// The chosen customer's name wins over the typed text; blank text counts as none.
std::optional<QString> CheckoutEstado::nomeClienteVenda() const {
  if (cliente) return cliente->nome;
  if (!clienteTexto.trimmed().isEmpty()) return clienteTexto.trimmed();
  return std::nullopt;
}

std::optional<QString> CheckoutEstado::observacaoVenda(const QString& notaDigitada,
                                                       const std::optional<QString>& notaLiberacao) const {
  QStringList partes;
  if (auto nome = nomeClienteVenda()) partes.append(QStringLiteral("Cliente: %1").arg(*nome));
  const QString nota = notaDigitada.trimmed();
  // A typed note that already holds "Cliente:" is left out whole, so the name line is not
  // repeated.
  if (!nota.isEmpty() && !nota.contains(QStringLiteral("Cliente:"))) partes.append(nota);
  if (notaLiberacao && !notaLiberacao->trimmed().isEmpty()) partes.append(notaLiberacao->trimmed());
  if (partes.isEmpty()) return std::nullopt;
  return partes.join(QStringLiteral(" - "));
}
