/*
 * Shows the open cash session at a glance: four figure cards, sales by payment group and the list
 * of drawer movements, or a small notice when no session is open. The holder is the single source
 * of the data, and each changed signal makes redesenhar() throw the content away and build it
 * anew. Two helper functions turn the holder's models into display rows before the widgets are
 * made. Withdrawals, supplies and closing are not done here but handed to callbacks supplied by
 * the caller, while printing opens its own dialog.
 */
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "providers/caixa_provider.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "services/printing/impressao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

// Returns the same seven rows whatever was sold, those without sales staying at zero. Totals of
// the same group are merged: 2 sales of 3000 centavos in all and 1 of 1500 become 3 sales and
// 4500.
QList<ResumoFormaItem> PdvResumoCaixaDialog::agruparFormas(const QList<TotalFormaPagamentoModel>& totais) {
  QList<ResumoFormaItem> g{
      {QStringLiteral("Pix"), QStringLiteral("pix"), QStringLiteral("#16A34A"), QStringLiteral("#DCFCE7")},
      {QStringLiteral("Cartão de Crédito"), QStringLiteral("credit_card"), QStringLiteral("#2563EB"),
       QStringLiteral("#DBEAFE")},
      {QStringLiteral("Dinheiro"), QStringLiteral("payments"), QStringLiteral("#16A34A"), QStringLiteral("#DCFCE7")},
      {QStringLiteral("Cartão de Débito"), QStringLiteral("credit_card"), QStringLiteral("#2563EB"),
       QStringLiteral("#DBEAFE")},
      {QStringLiteral("Vale Alimentação"), QStringLiteral("restaurant"), QStringLiteral("#D97706"),
       QStringLiteral("#FEF3C7")},
      {QStringLiteral("Fiado / A Prazo"), QStringLiteral("calendar_month"), QStringLiteral("#DC2626"),
       QStringLiteral("#FEE2E2")},
      {QStringLiteral("Outras formas"), QStringLiteral("more_horiz"), QStringLiteral("#64748B"),
       QStringLiteral("#F1F5F9")},
  };
  for (const auto& t : totais) {
    // The group's enum value is used directly as the row index, so the rows above must stay in the
    // order of that enum. Adding or moving a group means changing both together.
    const auto i = static_cast<qsizetype>(t.grupo());
    g[i].quantidade += t.quantidadeVendas;
    g[i].total += t.totalCentavos;
  }
  return g;
}

// Turns the movements into rows for the list and adds the opening fund as a row of its own, so
// even a session without movements yields one line. The amount is copied unchanged; the direction
// is carried by saida alone.
QList<MovItemResumo> PdvResumoCaixaDialog::linhasMovimento(const CaixaModel& caixa,
                                                           const QList<MovimentacaoCaixaModel>& movs,
                                                           const QString& operador) {
  QList<MovItemResumo> out;
  for (const auto& m : movs) {
    MovItemResumo r;
    // a refund or reversal paid from the drawer leaves it, as a withdrawal does
    r.saida = m.tipo == TipoMovimentacaoCaixa::SANGRIA || m.tipo == TipoMovimentacaoCaixa::DEVOLUCAO ||
              m.tipo == TipoMovimentacaoCaixa::ESTORNO || m.tipo == TipoMovimentacaoCaixa::PAGAMENTO;
    r.descricao = m.descricao.trimmed();
    // Movements without a text get a general one: withdrawals and supplies are named, all other
    // types share the last wording.
    if (r.descricao.isEmpty())
      r.descricao = m.tipo == TipoMovimentacaoCaixa::SANGRIA      ? QStringLiteral("Sangria de caixa")
                    : m.tipo == TipoMovimentacaoCaixa::SUPRIMENTO ? QStringLiteral("Suprimento de caixa")
                                                                  : QStringLiteral("Movimentação");
    r.dataHora = m.dataHora;
    r.valor = m.valorCentavos;
    // Each row shows the operator passed in by the caller, not one read from the movement.
    r.operador = operador;
    out << r;
  }
  out << MovItemResumo{caixa.dataAbertura, QStringLiteral("Fundo de abertura"), false, caixa.valorAberturaCentavos,
                       operador};
  // Newest first. The sort is stable and the opening fund was added last, so it stays below a
  // movement with the same time.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.dataHora > b.dataHora; });
  return out;
}

// corpo_ is the lasting outer layout without margins; the content widget inside it is what gets
// replaced on each redraw.
PdvResumoCaixaDialog::PdvResumoCaixaDialog(QWidget* context, PdvCaixaContexto ctx, Acoes acoes)
    : AppOverlayDialog(context, 0.45, true), ctx_(std::move(ctx)), acoes_(std::move(acoes)) {
  setCardMaxWidth(1040);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  corpo_ = new QVBoxLayout(card());
  corpo_->setContentsMargins(0, 0, 0, 0);
  // Subscribed for the dialog's whole life, so a movement recorded while the summary is open shows
  // up without reopening it.
  if (ctx_.caixa) connect(ctx_.caixa.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  redesenhar();
}

void PdvResumoCaixaDialog::keyPressEvent(QKeyEvent* event) {
  // the key its closing button names
  if (event->key() == Qt::Key_F10 && !event->isAutoRepeat()) {
    event->accept();
    // The key is consumed even with no open session, where it does nothing. Held-down repeats do
    // not get here and go to the base class.
    if (ctx_.caixa && ctx_.caixa->caixaAtual() && acoes_.onFecharCaixa) acoes_.onFecharCaixa();
    return;
  }
  AppOverlayDialog::keyPressEvent(event);
}

// The default name is used only when no user name is set at all; a name that is set but blank is
// displayed as it is.
QString PdvResumoCaixaDialog::operador() const { return ctx_.usuarioNome.value_or(QStringLiteral("Administrador")); }

// The index must be 0 to 3, in card order: balance, total sold, entries, exits. With no open
// session the texts are blank.
QString PdvResumoCaixaDialog::textoCartao(int i) const { return cartoes_[static_cast<std::size_t>(i)]; }

// Reads the session and its movements from the holder at the moment of the click, so it does not
// depend on what the last redraw captured.
void PdvResumoCaixaDialog::imprimirResumo() {
  if (!ctx_.caixa || !ctx_.caixa->caixaAtual()) return;
  ModalImpressaoExportacao::abrirParaCaixa(this, *ctx_.caixa->caixaAtual(), ctx_.caixa->movimentacoes(),
                                           ctx_.usuarioNome);
}

// Runs from the constructor and on each change of the holder. As everything is rebuilt, no pointer
// to a widget inside the content may be kept across calls, and keyboard focus has to be set again
// at the end.
void PdvResumoCaixaDialog::redesenhar() {
  using namespace CaixaUi;
  // Deletion is deferred because the change may have been started by a button inside this very
  // content, whose click is still being handled. Hiding it at once keeps the old content from
  // showing next to the new one until then.
  if (conteudo_) {
    corpo_->removeWidget(conteudo_);
    conteudo_->hide();
    conteudo_->deleteLater();
  }
  conteudo_ = new QWidget(card());
  corpo_->addWidget(conteudo_);
  auto* v = new QVBoxLayout(conteudo_);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  // Holds a copy of the session for the length of this redraw. A missing holder looks the same as
  // no open session and leads to the notice below.
  const auto& atual = ctx_.caixa ? ctx_.caixa->caixaAtual() : std::optional<CaixaModel>();
  if (!atual) {
    // An earlier redraw with an open session set a minimum width of 1000, which would keep the
    // card from shrinking to 420, so it is cleared first.
    card()->setMinimumSize(0, 0);
    setCardMaxWidth(420);
    v->addWidget(icone(QStringLiteral("lock"), 40, kCxVermelho), 0, Qt::AlignHCenter);
    v->addWidget(texto(QStringLiteral("Caixa Fechado"), 18, true), 0, Qt::AlignHCenter);
    auto* m = texto(QStringLiteral("Não há nenhum caixa aberto no momento para exibir o resumo."), 13, false, kCxCinza);
    m->setWordWrap(true);
    m->setAlignment(Qt::AlignCenter);
    v->addWidget(m);
    v->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [this] { done(QDialog::Rejected); }), 0,
                 Qt::AlignHCenter);
    // Blanks the figures so that textoCartao() does not go on returning those of a session that
    // has ended.
    cartoes_ = {};
    return;
  }
  // Restores the wide limit, which the notice for a closed session may have lowered to 420.
  setCardMaxWidth(1040);
  const int alturaJanela = parentWidget() ? parentWidget()->window()->height() : 800;
  // The card takes 94% of the window height, held between 580 and 750. A window of 700 gives 658,
  // one of 900 gives 846 cut to 750, and one of 600 gives 564 raised to 580.
  card()->setMinimumSize(1000, std::clamp(alturaJanela * 94 / 100, 580, 750));
  const CaixaModel& c = *atual;
  const QString op = operador();

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("calculate"), QColor(0x25, 0x63, 0xEB)));
  auto* tt = new QVBoxLayout;
  tt->addWidget(texto(QStringLiteral("Resumo do Caixa"), 18, true));
  tt->addWidget(texto(QStringLiteral("Acompanhe o movimento do caixa neste turno."), 12, false, kCxCinza));
  cab->addLayout(tt, 1);
  auto* dir = new QVBoxLayout;
  auto* topo = new QHBoxLayout;
  topo->addStretch();
  topo->addWidget(chip(QStringLiteral("CAIXA ABERTO"), kCxVerde));
  auto* fechar = new QToolButton;
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  topo->addWidget(fechar);
  dir->addLayout(topo);
  dir->addWidget(texto(QStringLiteral("Aberto em: ") + DateFormatter::formatDateTime(c.dataAbertura) +
                           QStringLiteral("  •  Operador: ") + op,
                       12, false, kCxCinza),
                 0, Qt::AlignRight);
  cab->addLayout(dir);
  v->addLayout(cab);

  // a sale of this session cancelled at another till: its cash is still in this drawer
  const QList<CancelamentoPagoEmOutroCaixa> emOutroCaixa =
      ctx_.caixa ? ctx_.caixa->cancelamentosEmOutroCaixa() : QList<CancelamentoPagoEmOutroCaixa>();
  // This sum only decides how the entries caption is worded. It is not added to any card, whose
  // figures come from gaveta().
  qint64 ficouNaGaveta = 0;
  for (const auto& x : emOutroCaixa) ficouNaGaveta += x.dinheiroNestaGaveta;
  // the drawer's money in and out, so that the entries less the exits are its balance: a sale
  // cancelled later brought its cash in, and its refund left
  const CaixaSomas::Gaveta g = ctx_.caixa ? ctx_.caixa->gaveta() : CaixaSomas::Gaveta{};
  // The order is relied on elsewhere: the titles and captions run parallel to it, and index 3 is
  // coloured red and repeated under the movement list.
  cartoes_ = {CurrencyFormatter::formatCentavos(ctx_.saldoGaveta(c)),
              CurrencyFormatter::formatCentavos(c.totalVendasCentavos), CurrencyFormatter::formatCentavos(g.entradas()),
              CurrencyFormatter::formatCentavos(g.saidas())};
  const QStringList titulos{QStringLiteral("Saldo em Gaveta"), QStringLiteral("Total Vendido"),
                            QStringLiteral("Total de Entradas"), QStringLiteral("Total de Saídas")};
  // The fund and the cash sales are always named, the other parts only when their amount is above
  // zero, so the caption explains what the figure is made of this time. The exits caption follows
  // the same rule, with withdrawals always named.
  QStringList entradas{QStringLiteral("fundo"), ficouNaGaveta > 0
                                                    ? QStringLiteral("vendas em dinheiro (com as canceladas em outro "
                                                                     "caixa)")
                                                    : QStringLiteral("vendas em dinheiro")};
  if (g.suprimentos > 0) entradas << QStringLiteral("suprimentos");
  if (g.recebimentos > 0) entradas << QStringLiteral("recebimentos");
  QStringList saidas{QStringLiteral("sangrias")};
  if (g.devolucoes > 0) saidas << QStringLiteral("devoluções");
  if (g.pagamentos > 0) saidas << QStringLiteral("pagamentos");
  // Joins the parts into a sentence: fundo, vendas em dinheiro and suprimentos become "Fundo,
  // vendas em dinheiro e suprimentos.", and sangrias alone becomes "Sangrias." The list is taken
  // by value because it is changed on the way. It needs at least one part, and the first must not
  // be empty.
  const auto lista = [](QStringList partes) {
    partes[0][0] = partes[0][0].toUpper();
    const QString ultima = partes.takeLast();
    return (partes.isEmpty() ? ultima : partes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima) +
           QLatin1Char('.');
  };
  const QStringList legendas{QStringLiteral("Dinheiro disponível no caixa."),
                             QStringLiteral("Todas as formas de pagamento."), lista(entradas), lista(saidas)};
  auto* cards = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    auto* f = caixaBorda(QStringLiteral("#F8FAFC"));
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(texto(titulos[i], 12, true, kCxCinza));
    fv->addWidget(texto(cartoes_[static_cast<std::size_t>(i)], 20, true, i == 3 ? kCxVermelho : kCxTexto));
    fv->addWidget(texto(legendas[i], 11, false, kCxCinza));
    cards->addWidget(f, 1);
  }
  v->addLayout(cards);

  auto* paineis = new QHBoxLayout;
  // payment groups
  {
    auto* f = caixaBorda();
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(texto(QStringLiteral("Vendas por Forma de Pagamento"), 14, true));
    auto* hdr = new QHBoxLayout;
    hdr->addWidget(texto(QStringLiteral("Forma de Pagamento"), 11, true, kCxCinza), 3);
    hdr->addWidget(texto(QStringLiteral("Vendas"), 11, true, kCxCinza), 1);
    auto* hv = texto(QStringLiteral("Valor"), 11, true, kCxCinza);
    hv->setAlignment(Qt::AlignRight);
    hdr->addWidget(hv, 1);
    fv->addLayout(hdr);
    auto* area = new QScrollArea;
    // The inner widget follows the width of the area, and rows beyond the height scroll instead of
    // stretching the card.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    auto* lista = new QWidget;
    lista->setStyleSheet(QStringLiteral("background:white;"));
    auto* lv = new QVBoxLayout(lista);
    lv->setContentsMargins(0, 0, 0, 0);
    // Inside this loop g is a payment group and hides the drawer totals of the same name.
    for (const auto& g : agruparFormas(c.totaisPorForma)) {
      auto* h = new QHBoxLayout;
      auto* ic = icone(g.icone, 18, QColor(g.cor));
      ic->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:6px;padding:3px;").arg(g.cor, g.fundo));
      h->addWidget(ic);
      h->addWidget(texto(g.rotulo, 13), 3);
      h->addWidget(texto(QString::number(g.quantidade), 13), 1);
      auto* tv = texto(CurrencyFormatter::formatCentavos(g.total), 13, true);
      tv->setAlignment(Qt::AlignRight);
      h->addWidget(tv, 1);
      lv->addLayout(h);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    lv->addStretch();
    area->setWidget(lista);
    fv->addWidget(area, 1);
    fv->addWidget(divisor());
    auto* rod = new QHBoxLayout;
    rod->addWidget(texto(QStringLiteral("TOTAL VENDIDO NO TURNO"), 12, true), 3);
    // a sale paid two ways counts in two rows: their sum is no number of sales
    rod->addWidget(texto(QString(), 12, true), 1);
    // Taken from the session's own total, the same value as the second card, and not added up from
    // the rows above.
    auto* tot = texto(CurrencyFormatter::formatCentavos(c.totalVendasCentavos), 13, true);
    tot->setAlignment(Qt::AlignRight);
    rod->addWidget(tot, 1);
    fv->addLayout(rod);
    paineis->addWidget(f, 1);
  }
  // movements
  {
    auto* f = caixaBorda();
    auto* fv = new QVBoxLayout(f);
    auto* hdrT = new QHBoxLayout;
    hdrT->addWidget(texto(QStringLiteral("Movimentações do Caixa"), 14, true));
    hdrT->addStretch();
    // The callbacks are optional, and without one the button does nothing. The summary does not
    // close itself here; a resulting change in the holder redraws it.
    auto* bs = AppButton::secondary(QStringLiteral("Sangria"), [this] {
      if (acoes_.onSangria) acoes_.onSangria();
    });
    bs->setButtonSize(AppButtonSize::compact);
    auto* bp = AppButton::secondary(QStringLiteral("Suprimento"), [this] {
      if (acoes_.onSuprimento) acoes_.onSuprimento();
    });
    bp->setButtonSize(AppButtonSize::compact);
    hdrT->addWidget(bs);
    hdrT->addWidget(bp);
    fv->addLayout(hdrT);
    auto* hdr = new QHBoxLayout;
    // The stretches 2, 3, 2, 2 are repeated by hand in each row below. Changing one here without
    // the other puts the headings out of line with their columns.
    for (const auto& [t, s] : {std::pair{"Data e Hora", 2}, {"Tipo", 3}, {"Valor", 2}, {"Operador", 2}})
      hdr->addWidget(texto(QString::fromUtf8(t), 11, true, kCxCinza), s);
    fv->addLayout(hdr);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    auto* lista = new QWidget;
    lista->setStyleSheet(QStringLiteral("background:white;"));
    auto* lv = new QVBoxLayout(lista);
    lv->setContentsMargins(0, 0, 0, 0);
    // The holder can be used without a test here: this part is reached only with an open session,
    // which can only have come from it.
    const QList<MovimentacaoCaixaModel> movs = ctx_.caixa->movimentacoes();
    QList<MovItemResumo> linhas = linhasMovimento(c, movs, op);
    // Adds an entry row for each sale whose cash stayed in this drawer although another one paid
    // the refund. Cancellations that left no cash here add no row.
    for (const auto& x : emOutroCaixa)
      if (x.dinheiroNestaGaveta > 0)
        linhas.prepend(MovItemResumo{x.dataHora,
                                     QStringLiteral("Venda #%1 cancelada por %2 (estorno pago por aquela gaveta)")
                                         .arg(x.numeroVenda, x.gavetaPagadora),
                                     false, x.dinheiroNestaGaveta, op});
    // Sorting again is needed because the rows just added were put in front regardless of their
    // time. On equal times they stay above the session's own movements.
    std::stable_sort(linhas.begin(), linhas.end(),
                     [](const auto& a, const auto& b) { return a.dataHora > b.dataHora; });
    for (const auto& m : linhas) {
      auto* h = new QHBoxLayout;
      h->addWidget(texto(DateFormatter::formatDateTime(m.dataHora), 12), 2);
      auto* tipo = new QHBoxLayout;
      tipo->addWidget(icone(m.saida ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), 16,
                            m.saida ? kCxVermelho : kCxVerde));
      // a long reason wraps in its column; a word too long for it is cut, the tooltip has it whole
      auto* descricao = texto(m.descricao, 12);
      descricao->setWordWrap(true);
      // Ignored drops the label's own width from the layout's reckoning, so a long text cannot
      // widen its column at the expense of the others.
      descricao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      descricao->setToolTip(m.descricao);
      descricao->setObjectName(QStringLiteral("movimentoDescricao"));
      tipo->addWidget(descricao, 1);
      h->addLayout(tipo, 3);
      // The minus sign and the red colour come from the direction flag: an exit of 5000 centavos
      // has a positive amount in the row and gets "- " put in front of it here.
      h->addWidget(texto((m.saida ? QStringLiteral("- ") : QString()) + CurrencyFormatter::formatCentavos(m.valor), 12,
                         true, m.saida ? kCxVermelho : kCxTexto),
                   2);
      // a long name wraps in its column instead of being cut
      auto* operador = texto(m.operador, 12, false, kCxCinza);
      operador->setWordWrap(true);
      operador->setObjectName(QStringLiteral("movimentoOperador"));
      h->addWidget(operador, 2);
      lv->addLayout(h);
    }
    lv->addStretch();
    area->setWidget(lista);
    fv->addWidget(area, 1);
    fv->addWidget(divisor());
    auto* rod = new QHBoxLayout;
    rod->addWidget(texto(QStringLiteral("Total de Saídas"), 12, true));
    rod->addStretch();
    // Repeats the text of the fourth card, so the two cannot differ; the rows above are not
    // summed.
    rod->addWidget(texto(cartoes_[3], 13, true, kCxVermelho));
    fv->addLayout(rod);
    paineis->addWidget(f, 1);
  }
  // The panels get all the stretch, so extra card height goes to the two lists and not to the
  // cards or the note.
  v->addLayout(paineis, 1);

  auto* nota = caixaBorda(QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"));
  auto* nv = new QVBoxLayout(nota);
  nv->addWidget(texto(QStringLiteral("Como interpretar os valores?"), 12, true));
  auto* nt = texto(QStringLiteral("O Total Vendido é a soma das vendas do turno em todas as formas de pagamento. O "
                                  "Total de Entradas é o dinheiro que entrou na gaveta: o fundo de abertura, as vendas "
                                  "em dinheiro (também as canceladas depois) e os suprimentos. O Total de Saídas é o "
                                  "dinheiro que saiu dela: sangrias, devoluções e estornos. O Saldo em Gaveta é o "
                                  "Total de Entradas menos o Total de Saídas: o dinheiro que deve estar no caixa "
                                  "neste momento."),
                   11, false, kCxCinza);
  nt->setWordWrap(true);
  nv->addWidget(nt);
  v->addWidget(nota);

  auto* acoes = new QHBoxLayout;
  auto* imp = AppButton::secondary(QStringLiteral("Imprimir Resumo"), [this] { imprimirResumo(); });
  imp->setIconName(QStringLiteral("print"));
  acoes->addWidget(imp);
  acoes->addStretch();
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao PDV"), [this] { done(QDialog::Rejected); });
  voltar->setObjectName(QStringLiteral("resumoVoltarAoPdv"));
  acoes->addWidget(voltar);
  // Leads to the same callback as F10. The key handler tests for an open session first, whereas
  // this button needs no test because it is built only when there is one.
  auto* fc = AppButton::danger(QStringLiteral("Fechar Caixa (F10)"), [this] {
    if (acoes_.onFecharCaixa) acoes_.onFecharCaixa();
  });
  fc->setIconName(QStringLiteral("lock"));
  acoes->addWidget(fc);
  v->addLayout(acoes);
  // the summary is read and left: the keys stand on the way back, the safe choice, also after a
  // redraw took the focused part away (left to the window, the close glyph in the corner took them);
  // closing the cash is F10's or a Tab away, and asks for its count
  fc->setObjectName(QStringLiteral("resumoFecharCaixa"));
  // Done last, once the button has been added to the layout, and repeated on each redraw since the
  // button that had the focus before is replaced by a new one.
  voltar->setFocus(Qt::OtherFocusReason);
}
