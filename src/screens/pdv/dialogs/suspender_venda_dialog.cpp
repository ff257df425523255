/*
 * Builds the dialog that puts the current sale on hold, and runs the hold itself. The constructor
 * lays out the sections from the sale in ctx_.venda and then observes that sale, so the items, the
 * totals and the count of held sales are rebuilt when it reports a change. The customer is
 * different: it is copied into cliente_ and edited only there, and reaches the sale through the
 * arguments of suspenderVendaAtual. The button, F6 and Enter in either text field all end in
 * suspender(), where ocupado_ blocks a second hold until the first one answers. Success closes the
 * dialog and shows a popup over its parent, while failure leaves it open for another try.
 */
#include "screens/pdv/dialogs/suspender_venda_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/plural.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/product_image_widget.h"
#include "providers/cliente_provider.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/pdv/dialogs/teclado_do_dialogo.h"
#include "screens/pdv/dialogs/venda_em_edicao.h"
#include "services/sound/pdv_sound_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

namespace {

// Gives back two things: the framed box, which the caller must put in a layout to give it a
// parent, and through conteudo the box's inner layout, already holding the title. The caller keeps
// adding rows to conteudo after the box is placed.
QWidget* secao(const QString& titulo, QVBoxLayout*& conteudo) {
  auto* f = CaixaUi::caixaBorda();
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(8);
  v->addWidget(CaixaUi::texto(titulo, 13, true));
  conteudo = v;
  return f;
}

// Enter in the note starts the hold instead of a new line.
class EnterNaObservacao : public QObject {
 public:
  EnterNaObservacao(QObject* parent, std::function<void()> acao) : QObject(parent), acao_(std::move(acao)) {}

 protected:
  // Returning true swallows the key, so the text area never inserts the line break. Modifiers are
  // not looked at, so Shift+Enter acts the same way. The action runs even during a hold, which is
  // why the caller's lambda tests ocupado_ itself.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter) return false;
    acao_();
    return true;
  }

 private:
  std::function<void()> acao_;
};

// Cuts a line's description to the width the label gets, with an ellipsis, on every resize.
class ElideNaLargura : public QObject {
 public:
  // The label is both parent and target, so the filter dies with it and label_ cannot dangle. The
  // full text is kept here because the label only ever holds the cut version, from which a wider
  // column could not be refilled.
  ElideNaLargura(QLabel* label, QString inteiro) : QObject(label), label_(label), inteiro_(std::move(inteiro)) {
    label->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Show is handled as well as Resize so the text is set when the label first appears. The floor
    // of 20 px keeps a label that has not been laid out yet from asking for a cut to zero width.
    // The event is passed on, since the label still needs it.
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
      label_->setText(label_->fontMetrics().elidedText(inteiro_, Qt::ElideRight, std::max(20, label_->width())));
    return false;
  }

 private:
  QLabel* label_;
  QString inteiro_;
};

}  // namespace

// A missing number and one made only of spaces are treated alike: both give "#SUSP-NOVA".
// Otherwise the spaces are cut and a "#" is put in front, so " 152 " becomes "#152".
QString SuspenderVendaDialog::idVendaTexto(const std::optional<QString>& numeroVenda) {
  if (!numeroVenda || numeroVenda->trimmed().isEmpty()) return QStringLiteral("#SUSP-NOVA");
  return QStringLiteral("#") + numeroVenda->trimmed();
}

// Each half has its own fallback, so the text never starts or ends at the bullet: two empty names
// give "Caixa 01  •  Operador".
QString SuspenderVendaDialog::caixaOperadorTexto(const QString& caixaNome, const QString& operador) {
  const QString caixa = caixaNome.trimmed().isEmpty() ? QStringLiteral("Caixa 01") : caixaNome.trimmed();
  return caixa + QStringLiteral("  •  ") + (operador.isEmpty() ? QStringLiteral("Operador") : operador);
}

// ctx.venda is dereferenced here without a test and again in later callbacks, so it must be
// non-null and outlive the dialog. verVendasEmEspera may be empty.
SuspenderVendaDialog::SuspenderVendaDialog(QWidget* context, SuspenderVendaContexto ctx,
                                           std::function<void()> verVendasEmEspera)
    : AppOverlayDialog(context, 0.45, true), ctx_(std::move(ctx)), verVendas_(std::move(verVendasEmEspera)) {
  using namespace CaixaUi;
  VendaEmEdicao* venda = ctx_.venda;
  // A working copy: choosing or clearing a customer in the dialog changes only this, so closing
  // without a hold leaves the sale's customer as it was.
  cliente_ = venda->cliente();
  setCardMaxWidth(1000);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:16px;}"));
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(24, 16, 24, 16);
  raiz->setSpacing(10);

  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("pause_circle"), kCxAmbar));
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(texto(QStringLiteral("Suspender Venda"), 18, true));
  titulos->addWidget(
      texto(QStringLiteral("Colocar esta venda em espera para atender outro cliente."), 12, false, kCxCinza));
  cab->addLayout(titulos, 1);
  auto* fechar = new QToolButton;
  MaterialIcons::ensureLoaded();
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setAutoRaise(true);
  fechar->setToolTip(QStringLiteral("Fechar"));
  connect(fechar, &QToolButton::clicked, this, [this] { reject(); });
  cab->addWidget(fechar, 0, Qt::AlignTop);
  raiz->addLayout(cab);

  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(16);
  auto* esquerda = new QVBoxLayout;
  auto* direita = new QVBoxLayout;
  esquerda->setSpacing(10);
  direita->setSpacing(10);
  colunas->addLayout(esquerda, 58);
  colunas->addLayout(direita, 42);
  raiz->addLayout(colunas);

  // identification
  QVBoxLayout* idv = nullptr;
  esquerda->addWidget(secao(QStringLiteral("Identificação da Venda"), idv));
  // The label already stored on the sale wins; the customer's name is used only when there is
  // none. With neither, the field starts empty and shows its hint.
  QString inicial = venda->identificador().value_or(QString());
  if (inicial.isEmpty() && cliente_) inicial = cliente_->nome;
  AppTextField::Options io;
  io.initialValue = inicial;
  io.hint = QStringLiteral("Ex: Mesa 04, Pedido balcão, Orçamento, Cliente de camisa azul...");
  io.onSubmitted = [this](const QString&) {
    if (!ocupado_) suspender();
  };
  identificacao_ = new AppTextField(io);
  auto* limparId = new QToolButton;
  limparId->setText(MaterialIcons::glyph(QStringLiteral("close")));
  limparId->setFont(MaterialIcons::font(16));
  limparId->setAutoRaise(true);
  limparId->setToolTip(QStringLiteral("Limpar identificação"));
  // The starting text is set before textChanged is connected below, so the first visibility has to
  // be worked out by hand.
  limparId->setVisible(!inicial.isEmpty());
  connect(limparId, &QToolButton::clicked, this, [this] { identificacao_->setText(QString()); });
  connect(identificacao_->input(), &QLineEdit::textChanged, limparId,
          [limparId](const QString& t) { limparId->setVisible(!t.isEmpty()); });
  identificacao_->setSuffixWidget(limparId);
  idv->addWidget(identificacao_);

  // customer
  QVBoxLayout* cv = nullptr;
  esquerda->addWidget(secao(QStringLiteral("Cliente (Opcional)"), cv));
  // The section's layout is kept in a member because montarCliente() replaces its block there
  // later. It must be set before the call; the items and summary sections follow the same order.
  lugarCliente_ = cv;
  montarCliente();

  // items
  QVBoxLayout* iv = nullptr;
  esquerda->addWidget(secao(QStringLiteral("Itens da venda"), iv), 1);
  lugarItens_ = iv;
  montarItens();

  // summary
  QVBoxLayout* rv = nullptr;
  direita->addWidget(secao(QStringLiteral("Resumo da Venda"), rv));
  lugarResumo_ = rv;
  // Replaces the whole block of totals. It is a lambda because it runs twice over: once right
  // below and again from the sale's observer, which keeps its own copy. It therefore captures only
  // this and reads the sale afresh through ctx_.
  auto montarResumo = [this] {
    if (blocoResumo_) blocoResumo_->deleteLater();
    blocoResumo_ = new QWidget;
    auto* v = new QVBoxLayout(blocoResumo_);
    v->setContentsMargins(0, 0, 0, 0);
    VendaEmEdicao* vd = ctx_.venda;
    v->addWidget(linhaValor(QStringLiteral("Subtotal"), CurrencyFormatter::formatCentavos(vd->subtotalCentavos())));
    v->addWidget(linhaValor(QStringLiteral("Descontos"),
                            QStringLiteral("- ") + CurrencyFormatter::formatCentavos(vd->descontoVendaCentavos())));
    v->addWidget(linhaValor(QStringLiteral("Acréscimos"), CurrencyFormatter::formatCentavos(vd->acrescimoCentavos())));
    v->addWidget(divisor());
    auto* total = new QWidget;
    auto* th = new QHBoxLayout(total);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(texto(QStringLiteral("TOTAL DA VENDA"), 14, true, ctx_.corTotal));
    th->addStretch();
    auto* tv = texto(CurrencyFormatter::formatCentavos(vd->totalCentavos()), 18, true, ctx_.corTotal);
    tv->setObjectName(QStringLiteral("totalVenda"));
    th->addWidget(tv);
    v->addWidget(total);
    lugarResumo_->addWidget(blocoResumo_);
  };
  montarResumo();

  QVBoxLayout* av = nullptr;
  direita->addWidget(secao(QStringLiteral("Informações Adicionais"), av));
  // Read once while the dialog is built, so the time shown does not advance while it stays open.
  const QString agora = DateFormatter::formatDateTime(QDateTime::currentDateTime());
  av->addWidget(linhaValor(QStringLiteral("Data e Hora"), agora));
  av->addWidget(linhaValor(QStringLiteral("Última alteração"), agora));
  av->addWidget(linhaValor(QStringLiteral("Caixa / Operador"), caixaOperadorTexto(ctx_.caixaNome, ctx_.operadorNome)));
  av->addWidget(linhaValor(QStringLiteral("ID da Venda"), idVendaTexto(venda->numeroVendaEmAberto())));

  QVBoxLayout* ov = nullptr;
  direita->addWidget(secao(QStringLiteral("Observação (Opcional)"), ov), 1);
  AppTextArea::Options oo;
  oo.hint = QStringLiteral("Ex: Cliente pediu para separar e voltar mais tarde...");
  oo.minLines = 2;
  oo.maxLines = 3;
  oo.onChanged = [this](const QString& t) {
    // The limit is applied after the edit, so pasted text is cut as well as typed text. Replacing
    // the text sends the cursor back to the start, hence the move to the end; without it the next
    // key would land before the note.
    if (t.size() > kMaxObservacao) {
      observacao_->setText(t.left(kMaxObservacao));
      observacao_->input()->moveCursor(QTextCursor::End);
    }
    // contador_ is created only after the text area, so the area must not report a change while it
    // is being built. It is given no initial text here.
    contador_->setText(QStringLiteral("%1/%2").arg(observacao_->text().size()).arg(kMaxObservacao));
  };
  observacao_ = new AppTextArea(oo);
  // The filter goes on the inner input because that is the widget with the focus, and so the one
  // receiving the key presses.
  observacao_->input()->installEventFilter(new EnterNaObservacao(this, [this] {
    if (!ocupado_) suspender();
  }));
  ov->addWidget(observacao_);
  contador_ = texto(QStringLiteral("0/%1").arg(kMaxObservacao), 11, false, kCxCinza);
  ov->addWidget(contador_, 0, Qt::AlignRight);

  auto* aviso = caixaBorda(QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"));
  auto* avl = new QVBoxLayout(aviso);
  avl->addWidget(texto(QStringLiteral("Como funciona?"), 13, true, QColor(0x1D, 0x4E, 0xD8)));
  auto* avt = texto(QStringLiteral("A venda será salva com todos os itens e valores. Você poderá retomá-la depois para "
                                   "finalizar."),
                    12);
  avt->setWordWrap(true);
  avl->addWidget(avt);
  // beside the note, not under both columns: the dialog fits a 768 px high window
  direita->addWidget(aviso);

  auto* rodape = new QHBoxLayout;
  verVendasBotao_ =
      AppButton::secondary(QStringLiteral("Ver Vendas em Espera (%1)").arg(venda->quantidadeVendasSuspensas()), [this] {
        // The callback is copied to a local before the dialog closes, so the call no longer
        // depends on the dialog's members. Closing first also keeps this dialog from lying under
        // whatever the callback opens.
        auto seguir = verVendas_;
        reject();
        if (seguir) seguir();
      });
  rodape->addWidget(verVendasBotao_);
  rodape->addStretch();
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); }));
  confirmar_ = AppButton::primary(QStringLiteral("Colocar em Espera (F6)"), [this] {
    if (!ocupado_) suspender();
  });
  confirmar_->setLoadingLabel(QStringLiteral("Colocando em espera..."));
  rodape->addWidget(confirmar_);
  raiz->addLayout(rodape);

  // The customer block is left out on purpose of scope: it shows cliente_, the dialog's own copy,
  // which a change in the sale does not alter.
  venda->observar(this, [this, montarResumo] {
    montarItens();
    montarResumo();
    verVendasBotao_->setLabel(QStringLiteral("Ver Vendas em Espera (%1)").arg(ctx_.venda->quantidadeVendasSuspensas()));
  });
  new TecladoDoDialogo(this, [this](QKeyEvent* e) { return tecla(e); });
  // Delayed to the next turn of the event loop, because the dialog is not on screen during its
  // constructor and could not take the focus. If it is still hidden by then, nothing happens.
  // Selecting the text lets the first key typed replace the suggested label.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    identificacao_->input()->setFocus(Qt::OtherFocusReason);
    identificacao_->input()->selectAll();
  });
}

// A player supplied in the context takes precedence; the shared sound service is used only when
// there is none.
void SuspenderVendaDialog::som(const QString& evento) const {
  if (ctx_.tocarSom) {
    ctx_.tocarSom(evento);
  } else {
    PdvSoundService::instance().tocarEvento(evento);
  }
}

// Throws the old block away and builds one for the current cliente_, so it must be called after
// each change to that member.
void SuspenderVendaDialog::montarCliente() {
  using namespace CaixaUi;
  if (blocoCliente_) {
    lugarCliente_->removeWidget(blocoCliente_);
    // Deletion is deferred because this can run from a click on "Limpar", a button inside this
    // very block; deleting it at once would destroy the button during its own signal. Taking the
    // block out of the layout first stops the old and new ones from sharing the space meanwhile.
    blocoCliente_->deleteLater();
  }
  blocoCliente_ = new QWidget;
  auto* h = new QHBoxLayout(blocoCliente_);
  h->setContentsMargins(0, 0, 0, 0);
  auto* textos = new QVBoxLayout;
  if (!cliente_) {
    textos->addWidget(texto(QStringLiteral("Consumidor Final (Sem identificação)"), 13, true));
    textos->addWidget(texto(QStringLiteral("Nenhum cliente vinculado a esta venda."), 12, false, kCxCinza));
    h->addLayout(textos, 1);
    h->addWidget(AppButton::secondary(QStringLiteral("Selecionar"), [this] { abrirSelecaoCliente(); }));
  } else {
    textos->addWidget(texto(cliente_->nome, 13, true));
    // The first non-empty number wins, landline field before mobile. An absent value reads as an
    // empty string in the test, so each dereference is reached only when the optional holds a
    // value.
    const QString fone = !cliente_->telefone.value_or(QString()).isEmpty()  ? *cliente_->telefone
                         : !cliente_->celular.value_or(QString()).isEmpty() ? *cliente_->celular
                                                                            : QStringLiteral("(Sem telefone)");
    const QString doc =
        cliente_->cpfCnpj.value_or(QString()).isEmpty() ? QStringLiteral("Não informado") : *cliente_->cpfCnpj;
    textos->addWidget(texto(fone + QStringLiteral(" • CPF: ") + doc, 12, false, kCxCinza));
    h->addLayout(textos, 1);
    h->addWidget(AppButton::secondary(QStringLiteral("Alterar"), [this] { abrirSelecaoCliente(); }));
    h->addWidget(AppButton::secondary(QStringLiteral("Limpar"), [this] { limparCliente(); }));
  }
  lugarCliente_->addWidget(blocoCliente_);
}

// Rebuilds the list and its figures from the sale's current lines, at construction and on each
// change the sale reports. The scroll position starts over with the new block.
void SuspenderVendaDialog::montarItens() {
  using namespace CaixaUi;
  if (blocoItens_) {
    lugarItens_->removeWidget(blocoItens_);
    blocoItens_->deleteLater();
  }
  blocoItens_ = new QWidget;
  auto* v = new QVBoxLayout(blocoItens_);
  v->setContentsMargins(0, 0, 0, 0);
  const auto linhas = ctx_.venda->linhas();
  double qtd = 0;
  // Lines and units are counted separately, and quantities may be fractional: two lines of 2 and
  // 1.5 give 2 products and 3.5 units.
  for (const auto& l : linhas) qtd += l.quantidade;
  auto* topo = new QHBoxLayout;
  auto* resumo =
      texto(Plural::contagem(linhas.size(), QStringLiteral("produto"), QStringLiteral("produtos")) +
                QStringLiteral(" • ") + CurrencyFormatter::formatQuantity(qtd) + QLatin1Char(' ') +
                Plural::daQuantidade(qtd, QStringLiteral("unidade"), QStringLiteral("unidades")),
            12, false, kCxCinza);
  resumo->setObjectName(QStringLiteral("resumoItens"));
  topo->addWidget(resumo, 1);
  // Editing happens back in the sale, so this only closes the dialog and puts nothing on hold.
  topo->addWidget(AppButton::ghost(QStringLiteral("edit"), QStringLiteral("Editar"), [this] { reject(); }));
  v->addLayout(topo);
  // fixed widths keep the titles over their figures and the TOTAL column whole
  constexpr int kColQtd = 150;
  constexpr int kColTotal = 96;
  constexpr int kAlturaLinha = 50;
  auto* titulos = new QHBoxLayout;
  titulos->setContentsMargins(0, 0, 0, 0);
  titulos->addWidget(texto(QStringLiteral("PRODUTO"), 11, true, kCxCinza), 1);
  auto* tq = texto(QStringLiteral("QTD. × UNIT."), 11, true, kCxCinza);
  tq->setFixedWidth(kColQtd);
  tq->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titulos->addWidget(tq);
  auto* tt = texto(QStringLiteral("TOTAL"), 11, true, kCxCinza);
  tt->setFixedWidth(kColTotal);
  tt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titulos->addWidget(tt);
  auto* scroll = new QScrollArea;
  // past three lines the list scrolls: the titles leave room for its bar
  if (linhas.size() > 3) titulos->addSpacing(scroll->verticalScrollBar()->sizeHint().width());
  v->addLayout(titulos);
  scroll->setObjectName(QStringLiteral("listaItensSuspender"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(0);
  if (linhas.isEmpty()) lv->addWidget(texto(QStringLiteral("Nenhum item adicionado"), 12, false, kCxCinza));
  for (const auto& l : linhas) {
    auto* linha = new QWidget;
    linha->setFixedHeight(kAlturaLinha);
    auto* row = new QHBoxLayout(linha);
    row->setContentsMargins(0, 4, 0, 4);
    ProductImageWidget::Options o;
    o.imageRef = l.fotoPath;
    o.width = 36;
    o.height = 36;
    row->addWidget(new ProductImageWidget(o));
    auto* nome = new QVBoxLayout;
    nome->setSpacing(0);
    // one line each, cut with an ellipsis when the column is narrow
    auto* d = texto(QString(), 12, true);
    d->setObjectName(QStringLiteral("descricaoLinha"));
    d->setToolTip(l.descricao);
    d->setMinimumWidth(40);
    // With an ignored width the label neither widens its column to fit its text nor resists being
    // narrowed. It takes what the layout leaves, and that is the width the elision filter then
    // cuts to. The full description stays available in the tooltip.
    d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    new ElideNaLargura(d, l.descricao);
    nome->addWidget(d);
    auto* c = texto(l.codigo, 11, false, kCxCinza);
    c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nome->addWidget(c);
    row->addLayout(nome, 1);
    auto* q = texto(CurrencyFormatter::formatQuantity(l.quantidade) + QStringLiteral(" un × ") +
                        CurrencyFormatter::formatCentavos(l.precoUnitarioCentavos),
                    12);
    q->setFixedWidth(kColQtd);
    q->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(q);
    // The line's own total is shown as stored, not multiplied again from the quantity and price
    // beside it.
    auto* t = texto(CurrencyFormatter::formatCentavos(l.totalCentavos), 12, true);
    t->setObjectName(QStringLiteral("totalLinha"));
    t->setFixedWidth(kColTotal);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(t);
    lv->addWidget(linha);
  }
  // Takes up the spare height, so a few rows stay at the top at their fixed height.
  lv->addStretch();
  scroll->setWidget(lista);
  // Room for one to three rows plus 4 px. An empty sale still gets one row for its message, 1 × 50
  // + 4 = 54; two lines give 104; seven give 154 and scroll.
  scroll->setFixedHeight(std::min<int>(3, std::max<int>(1, linhas.size())) * kAlturaLinha + 4);
  v->addWidget(scroll);
  auto* unidades = linhaValor(CurrencyFormatter::formatQuantity(qtd) + QLatin1Char(' ') +
                                  Plural::daQuantidade(qtd, QStringLiteral("unidade"), QStringLiteral("unidades")),
                              QString());
  unidades->setObjectName(QStringLiteral("unidadesItens"));
  v->addWidget(unidades);
  v->addWidget(linhaValor(QStringLiteral("Subtotal da venda"),
                          CurrencyFormatter::formatCentavos(ctx_.venda->subtotalCentavos()), true));
  lugarItens_->addWidget(blocoItens_);
}

// The picker's callback holds a guarded pointer, since it may run when this dialog has been closed
// or destroyed. Leaving the picker without a choice passes no customer and keeps the present one;
// only "Limpar" removes it.
void SuspenderVendaDialog::abrirSelecaoCliente() {
  QPointer<SuspenderVendaDialog> self(this);
  auto* m = new ModalSelecaoClientePDV(this, ctx_.clientes, [self](const std::optional<ClienteModel>& c) {
    if (c && self && self->isVisible()) self->escolherCliente(c);
  });
  m->openOver();
}

void SuspenderVendaDialog::escolherCliente(const std::optional<ClienteModel>& cliente) {
  cliente_ = cliente;
  // The name fills the label only when that is blank, so text typed by the operator is kept. A
  // name filled in by an earlier choice counts as text too and stays when another customer is
  // picked.
  if (cliente_ && identificacao_->text().trimmed().isEmpty()) identificacao_->setText(cliente_->nome);
  montarCliente();
}

// The identification field is left alone, even when its text came from the customer being removed.
void SuspenderVendaDialog::limparCliente() {
  cliente_.reset();
  montarCliente();
}

// Hands the sale over to be held and waits for the answer in a callback. The texts are trimmed,
// and blank ones are sent as no value rather than as empty strings.
void SuspenderVendaDialog::suspender() {
  // Without a caixaId the request is dropped silently, and the test must stay ahead of the
  // dereference below. The busy test is repeated here, so callers that skip it still cannot start
  // two holds.
  if (ocupado_ || !ctx_.caixaId) return;
  // Set before the call, so that a callback answering at once finds the flag up and its reset is
  // not overwritten afterwards.
  ocupado_ = true;
  confirmar_->setLoading(true);
  const QString id = identificacao_->text().trimmed();
  const QString obs = observacao_->text().trimmed();
  QPointer<SuspenderVendaDialog> self(this);
  // The popup is shown over the parent, which has to be fetched now, while the dialog surely
  // exists, and may itself be gone when the answer comes.
  QPointer<QWidget> contexto = parentWidget();
  ctx_.venda->suspenderVendaAtual(
      *ctx_.caixaId, id.isEmpty() ? std::nullopt : std::optional<QString>(id),
      obs.isEmpty() ? std::nullopt : std::optional<QString>(obs), cliente_, [self, contexto](bool ok) {
        // An answer that arrives after the dialog was closed is ignored: no sound, no popup and no
        // second close.
        if (!self || !self->isVisible()) return;
        self->ocupado_ = false;
        self->confirmar_->setLoading(false);
        if (ok) {
          self->som(QStringLiteral("venda_suspensa"));
          // The dialog closes before the popup opens, so the message appears over the parent
          // screen and not over a dialog about to vanish. On failure it stays open with its texts
          // intact and the button enabled for another try.
          self->accept();
          if (contexto)
            showBlurredPopup(contexto,
                             QStringLiteral("A venda foi colocada em espera e pode ser retomada a qualquer momento "
                                            "com F7 no PDV."),
                             QStringLiteral("Venda em Espera!"), PopupType::success);
        } else {
          self->som(QStringLiteral("venda_falha_finalizacao"));
        }
      });
}

// The result tells whether the key was used here. Enter is not among these keys, because the
// identification field and the note each handle it themselves.
bool SuspenderVendaDialog::tecla(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (e->key() == Qt::Key_F6) {
    // During a hold F6 does nothing but still counts as used, so it is not offered to anything
    // else. Esc has no such test and closes the dialog even while the answer is pending.
    if (!ocupado_) suspender();
    return true;
  }
  return false;
}
