/*
 * Builds the dialogs shown around a card refund: the payment receipt, the progress notice, the
 * outcome of a batch and the notice that a single refund failed. The constructors lay out
 * everything from the values passed in, and none of this code contacts the acquirer or changes the
 * sale. The progress dialog is driven from outside, through definirTexto while the work runs and
 * encerrar at its end. The outcome dialog is the one that answers back, telling its callback
 * whether to try the refund again.
 */
#include "screens/pdv/checkout/checkout_estorno_dialogos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_spinner.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "widgets/button/app_button.h"

namespace {

using namespace CaixaUi;

// The selector names the card by its object name, so the white background and rounded corners do
// not cascade to the labels and boxes inside it.
const QString kCartaoEstorno = QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}");

QString rotuloItemEstorno(const ItemReversaoResultado& i) {
  return PagamentoHubService::rotuloProvedor(i.transacao.provider) + QStringLiteral(" • ") +
         CurrencyFormatter::formatCentavos(i.transacao.amountCents);
}

}  // namespace

// ---- receipt ----

ComprovantePagamentoDialog::ComprovantePagamentoDialog(QWidget* context, const PagamentoItem& linha,
                                                       const std::optional<TransacaoPagamentoResumo>& t)
    : AppOverlayDialog(context, 0.45, true) {
  // The receipt has two forms: the customer copy stored with the transaction, or a short list of
  // fields when there is none.
  setObjectName(QStringLiteral("comprovantePagamentoDialog"));
  setCardMaxWidth(360);
  card()->setStyleSheet(kCartaoEstorno);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(8);
  v->addWidget(texto(QStringLiteral("Comprovante de Pagamento"), 16, true));
  v->addWidget(texto(linha.nome + QStringLiteral(" • ") + CurrencyFormatter::formatCentavos(linha.valorCentavos), 13,
                     true, kCxCinza));
  // A transaction can exist without a customer copy, or with an empty one; both cases take the
  // field list below instead of showing a blank box.
  if (t && t->viaCliente && !t->viaCliente->isEmpty()) {
    auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
    auto* bv = new QVBoxLayout(box);
    auto* via = texto(*t->viaCliente, 11, false, kCxTexto);
    via->setObjectName(QStringLiteral("viaCliente"));
    // setStyleSheet replaces the whole sheet, so the font is appended to what texto() had set. A
    // fixed-pitch font keeps text aligned with spaces in its columns.
    via->setStyleSheet(via->styleSheet() + QStringLiteral("font-family:monospace;"));
    via->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bv->addWidget(via);
    auto* rolagem = new QScrollArea;
    // Lets the box follow the width of the scroll area; the height cap below then makes a long
    // receipt scroll instead of stretching the dialog.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setMaximumHeight(360);
    rolagem->setWidget(box);
    v->addWidget(rolagem);
  } else {
    // The stored transaction decides the name. Without one, the provider text of the line is shown
    // as it stands, and "Adquirente" stands in only when the line has no provider.
    const QString adquirente =
        t ? PagamentoHubService::rotuloProvedor(t->provider) : linha.provider.value_or(QStringLiteral("Adquirente"));
    // Takes the first value that is present and not empty, the transaction before the line. With
    // an empty NSU in the transaction and "123" in the line it gives "123"; with neither it gives
    // "-".
    auto valor = [](const std::optional<QString>& a, const std::optional<QString>& b) {
      if (a && !a->isEmpty()) return *a;
      if (b && !b->isEmpty()) return *b;
      return QStringLiteral("-");
    };
    v->addWidget(linhaValor(QStringLiteral("Adquirente: "), adquirente));
    v->addWidget(linhaValor(QStringLiteral("NSU: "), valor(t ? t->nsu : std::nullopt, linha.nsu)));
    v->addWidget(linhaValor(QStringLiteral("Autorização: "),
                            valor(t ? t->authorizationCode : std::nullopt, linha.authorizationCode)));
    // The date comes from the transaction alone, so a receipt built only from the line shows "-".
    v->addWidget(linhaValor(QStringLiteral("Data: "),
                            t && t->criadoEm ? DateFormatter::formatDateTime(*t->criadoEm) : QStringLiteral("-")));
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [this] { reject(); });
  v->addWidget(fechar, 0, Qt::AlignRight);
}

void ComprovantePagamentoDialog::exibir(QWidget* context, const PagamentoItem& linha,
                                        const std::optional<TransacaoPagamentoResumo>& transacao) {
  auto* d = new ComprovantePagamentoDialog(context, linha, transacao);
  d->openOver();
}

// ---- progress ----

ProgressoEstornoDialog::ProgressoEstornoDialog(QWidget* context, bool cancelarVenda)
    : AppOverlayDialog(context, 0.5, false) {
  setObjectName(QStringLiteral("progressoEstornoDialog"));
  setCardMaxWidth(400);
  card()->setStyleSheet(kCartaoEstorno);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 22, 24, 22);
  v->setSpacing(12);
  auto* sp = new AppSpinner(36);
  v->addWidget(sp, 0, Qt::AlignHCenter);
  // cancelarVenda changes just this title; the first status text is the same for both uses.
  auto* t =
      texto(cancelarVenda ? QStringLiteral("Cancelando Venda") : QStringLiteral("Estornando Pagamentos"), 17, true);
  t->setAlignment(Qt::AlignHCenter);
  v->addWidget(t);
  // Stays on screen until the first definirTexto call. The label is kept in texto_ because it is
  // the one part that changes later.
  texto_ = texto(QStringLiteral("Localizando transações autorizadas..."), 13, false, kCxCinza);
  texto_->setObjectName(QStringLiteral("progressoEstorno"));
  texto_->setAlignment(Qt::AlignHCenter);
  texto_->setWordWrap(true);
  v->addWidget(texto_);
}

void ProgressoEstornoDialog::definirTexto(const QString& t) { texto_->setText(t); }
QString ProgressoEstornoDialog::textoAtual() const { return texto_->text(); }
// The dialog has no button of its own, so whoever opened it must call this on every way out of the
// refund, failures included.
void ProgressoEstornoDialog::encerrar() { done(Accepted); }

// ---- outcome ----

ResultadoEstornoDialog::ResultadoEstornoDialog(QWidget* context, const LoteReversaoResultado& lote, bool cancelarVenda,
                                               std::function<void(bool)> cb)
    : AppOverlayDialog(context, 0.5, false), cb_(std::move(cb)) {
  setObjectName(lote.sucesso ? QStringLiteral("estornoConcluidoDialog") : QStringLiteral("estornoPendenteDialog"));
  setCardMaxWidth(lote.sucesso ? 520 : 528);
  card()->setStyleSheet(kCartaoEstorno);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(10);
  auto* cab = new QHBoxLayout;
  if (lote.sucesso) {
    cab->addWidget(icone(QStringLiteral("check_circle"), 28, kCxVerde));
    cab->addWidget(texto(cancelarVenda ? QStringLiteral("VENDA CANCELADA") : QStringLiteral("RECEBIMENTO ESTORNADO"),
                         17, true, kCxVerde),
                   1);
  } else {
    cab->addWidget(icone(QStringLiteral("error"), 28, kCxVermelho));
    cab->addWidget(texto(QStringLiteral("ATENÇÃO — ESTORNO PENDENTE"), 17, true, kCxVermelho), 1);
  }
  v->addLayout(cab);
  // Three texts for four combinations: when the batch failed, cancelarVenda makes no difference,
  // since the sale stays open either way.
  auto* msg =
      texto(lote.sucesso ? (cancelarVenda ? QStringLiteral("Todos os pagamentos foram estornados junto às "
                                                           "adquirentes e a venda foi cancelada.")
                                          : QStringLiteral("O recebimento do cartão foi cancelado e estornado "
                                                           "junto à adquirente. A venda permanece aberta com "
                                                           "seus itens no PDV:"))
                         : QStringLiteral("Não foi possível confirmar o estorno de todos os pagamentos. A venda "
                                          "continuará aberta para proteger o caixa e o cliente:"),
            13, false, kCxTexto);
  msg->setWordWrap(true);
  v->addWidget(msg);
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(6);
  for (int i = 0; i < lote.itens.size(); ++i) {
    const ItemReversaoResultado& it = lote.itens[i];
    // Dividers go between rows and only in a failed batch: three items get two dividers, a single
    // item none.
    if (i > 0 && !lote.sucesso) lv->addWidget(divisor());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("itemEstorno"));
    // Exposes the result of the row as a dynamic property, readable from outside without parsing
    // its labels.
    row->setProperty("sucesso", it.sucesso);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(icone(it.sucesso ? QStringLiteral("check_circle") : QStringLiteral("warning"), 18,
                       it.sucesso ? kCxVerde : kCxVermelho),
                 0, Qt::AlignTop);
    auto* meio = new QVBoxLayout;
    meio->addWidget(texto(rotuloItemEstorno(it), 13, true));
    if (!it.sucesso && it.mensagem && !it.mensagem->isEmpty()) {
      auto* m = texto(*it.mensagem, 11, false, kCxVermelho);
      m->setObjectName(QStringLiteral("mensagemEstorno"));
      m->setWordWrap(true);
      // Caps the reason at about two lines: with a line spacing of 14 pixels the limit is 32. The
      // tooltip carries the whole text when it is cut.
      m->setMaximumHeight(m->fontMetrics().lineSpacing() * 2 + 4);
      m->setToolTip(*it.mensagem);
      meio->addWidget(m);
    }
    h->addLayout(meio, 1);
    // The batch result is tested first, then the item. In a failed batch of two where one went
    // through, the rows read "Estornado" and "Não Confirmado"; "Estorno confirmado" appears only
    // when the whole batch succeeded.
    h->addWidget(texto(lote.sucesso ? QStringLiteral("Estorno confirmado")
                       : it.sucesso ? QStringLiteral("Estornado")
                                    : QStringLiteral("Não Confirmado"),
                       12, true, it.sucesso ? kCxVerde : kCxVermelho),
                 0, Qt::AlignTop);
    lv->addWidget(row);
  }
  // A successful batch has nothing to retry, so its only button answers false and the return skips
  // the hint and the retry buttons.
  if (lote.sucesso) {
    v->addWidget(lista);
    auto* ok = AppButton::primary(cancelarVenda ? QStringLiteral("Concluir") : QStringLiteral("OK, Voltar ao PDV"),
                                  [this] { responder(false); });
    ok->setObjectName(QStringLiteral("concluirEstorno"));
    v->addWidget(ok, 0, Qt::AlignRight);
    return;
  }
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  // Limits the list so that many items scroll while the hint and the buttons stay in view.
  rolagem->setMaximumHeight(200);
  rolagem->setWidget(lista);
  v->addWidget(rolagem);
  auto* dica = texto(QStringLiteral("Verifique a conexão de rede ou a maquininha antes de tentar novamente."), 12,
                     false, kCxCinza);
  dica->setStyleSheet(dica->styleSheet() + QStringLiteral("font-style:italic;"));
  dica->setWordWrap(true);
  v->addWidget(dica);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  // Answers false, as the button of a successful batch does; the caller must tell the two apart by
  // the batch it passed in.
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao Pagamento"), [this] { responder(false); });
  voltar->setObjectName(QStringLiteral("voltarAoPagamento"));
  botoes->addWidget(voltar);
  auto* denovo = AppButton::danger(QStringLiteral("Tentar Novamente"), [this] { responder(true); });
  denovo->setObjectName(QStringLiteral("tentarEstornoNovamente"));
  botoes->addWidget(denovo);
  v->addLayout(botoes);
}

// Answers at most once: feito_ is set before closing, so a second click or a re-entrant call
// returns at once. The callback is moved to a local and run after done(), so it can open another
// dialog with this one already closed, and nothing here touches a member after it runs.
void ResultadoEstornoDialog::responder(bool denovo) {
  if (feito_) return;
  feito_ = true;
  auto cb = std::move(cb_);
  done(Accepted);
  if (cb) cb(denovo);
}

// ---- one line ----

FalhaEstornoDialog::FalhaEstornoDialog(QWidget* context, const QString& motivo)
    : AppOverlayDialog(context, 0.5, false) {
  setObjectName(QStringLiteral("falhaEstornoDialog"));
  setCardMaxWidth(460);
  card()->setStyleSheet(kCartaoEstorno);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(10);
  auto* cab = new QHBoxLayout;
  cab->addWidget(icone(QStringLiteral("error"), 26, kCxVermelho));
  cab->addWidget(texto(QStringLiteral("Falha no Estorno"), 17, true, kCxVermelho), 1);
  v->addLayout(cab);
  // The text states that the payment line is still in the sale; the dialog does not ensure it, so
  // open it only where the line was kept.
  auto* t = texto(QStringLiteral("A transação NÃO foi estornada pela adquirente e portanto NÃO foi removida da venda "
                                 "para proteger o financeiro do caixa."),
                  13, false, kCxTexto);
  t->setWordWrap(true);
  v->addWidget(t);
  // The reason is shown exactly as received, and wraps because its length is not known here.
  auto* m = texto(QStringLiteral("Motivo: ") + motivo, 13, true, kCxVermelho);
  m->setObjectName(QStringLiteral("motivoFalhaEstorno"));
  m->setWordWrap(true);
  v->addWidget(m);
  v->addWidget(AppButton::primary(QStringLiteral("OK"), [this] { accept(); }), 0, Qt::AlignRight);
}
