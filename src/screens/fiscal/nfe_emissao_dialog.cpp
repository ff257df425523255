/*
 * Builds and drives the page that issues an NF-e, model 55, from a blank form, a sale or an
 * earlier document. What the note holds lives in estado_: fields write their text straight into
 * it, while changes of lines or recipient edit it and call redesenhar, which discards the body and
 * builds a new one from the state. Loading, saving a draft and issuing run in the background on
 * copies, and their results come back through a QPointer because the page may have closed
 * meanwhile. Issuing goes from emitirNfe, which validates, to executarEmissao, which sends, and
 * then to a message for the outcome. Unsaved work is found by comparing the state's current
 * snapshot with retratoGuardado_, so whatever stores the content must also renew that snapshot.
 */
#include "screens/fiscal/nfe_emissao_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/app_exception.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/operation/operation_progress_controller.h"
#include "core/theme/app_style.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/produto_repository.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/fiscal/telas_fiscais.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/nfe_itens_xml_leitura.h"
#include "services/fiscal/nfe_xml_parser_service.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/operation_progress_dialog.h"
#include "widgets/page/app_form_page.h"

namespace {

const QString kNfeRotuloCss = QStringLiteral("color:#64748B;font-size:11px;font-weight:600;");
// a text field 38 px tall: the theme's padding across, none above or below
const QString kNfeCampoCss = QStringLiteral("padding:0px 14px;");

// The name serves twice, as the object name and as the style selector, so it must be a single word
// that is valid after "#". With "cartaoItens" the rule reads "#cartaoItens{...}" and the border
// lands on this frame alone instead of on each frame inside it. The content becomes the card's
// child through the layout, and the card itself is returned without a parent for the caller's
// layout to adopt.
QFrame* nfeCartao(QWidget* conteudo, const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(QStringLiteral("#%1{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}").arg(nome));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(16, 16, 16, 16);
  v->addWidget(conteudo);
  return f;
}

QLabel* nfeTitulo(const QString& texto) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(QStringLiteral("font-weight:700;font-size:14px;color:#0F172A;"));
  return l;
}

// The wrapper becomes the parent of both the caption and the field, so a caller places one widget
// and both go when the body is discarded. Callers keep their own pointer to the field when they
// need to read it later, as the item form does.
QWidget* nfeRotulado(const QString& rotulo, QWidget* campo) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* l = new QLabel(rotulo);
  l->setStyleSheet(kNfeRotuloCss);
  v->addWidget(l);
  v->addWidget(campo);
  return w;
}

// Without a callback the field reports nothing and its owner reads it when needed, which is how
// the item and new customer forms work. With one, each keystroke reaches the page's state at once,
// so a rebuilt page shows what was typed.
QLineEdit* nfeEntrada(const QString& texto, const QString& nome, std::function<void(const QString&)> aoMudar = {},
                      bool somenteLeitura = false, const QString& dica = {}) {
  auto* e = new QLineEdit(texto);
  e->setObjectName(nome);
  e->setFixedHeight(38);
  e->setPlaceholderText(dica);
  e->setReadOnly(somenteLeitura);
  // the theme's 12 px above and below leave no room in 38 px: the text's lower part was cut, a comma
  // read as a point ("1.00") and a "g" as an "a"
  e->setStyleSheet(somenteLeitura ? QStringLiteral("QLineEdit{background:#F1F5F9;color:#64748B;%1}").arg(kNfeCampoCss)
                                  : QStringLiteral("QLineEdit{background:#FFFFFF;color:#0F172A;%1}").arg(kNfeCampoCss));
  // textEdited fires for the user's typing and not for setText. Filling a field from code
  // therefore never calls back into the state or starts a recalculation.
  if (aoMudar) QObject::connect(e, &QLineEdit::textEdited, e, aoMudar);
  return e;
}

// A date picked from a calendar between 2020 and 2030, kept as "dd/MM/yyyy".
QDateEdit* nfeData(QString* alvo, const char* nome) {
  auto* d = new QDateEdit;
  d->setObjectName(QString::fromLatin1(nome));
  d->setFixedHeight(38);
  d->setStyleSheet(QStringLiteral("QDateEdit{%1}").arg(kNfeCampoCss));
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  // The range is set before the date, so a stored date outside it is brought to the nearer limit
  // when shown: 15/06/2019 would appear as 01/01/2020.
  d->setDateRange(QDate(2020, 1, 1), QDate(2030, 1, 1));
  const QDate atual = QDate::fromString(*alvo, QStringLiteral("dd/MM/yyyy"));
  d->setDate(atual.isValid() ? atual : QDate::currentDate());
  // Connected after setDate, so opening the page writes nothing to the target and only a later
  // change does. The lambda keeps a bare pointer: the target must outlive the widget, which holds
  // for the members of estado_ passed here.
  QObject::connect(d, &QDateEdit::dateChanged, d,
                   [alvo](const QDate& data) { *alvo = data.toString(QStringLiteral("dd/MM/yyyy")); });
  return d;
}

// The arrows typed in a search box walk the suggestions shown under it, whose highlighted row
// Enter takes: what is taken is what the user sees marked.
void nfeSetasNasSugestoes(QLineEdit* busca, QListWidget* sugestoes) {
  // An event filter owned by the search box, so it goes away with it. The list is held weakly
  // because nothing here fixes which of the two is destroyed first. It handles the arrows while
  // the focus stays in the box, so the user can go on typing after moving through the rows.
  struct Setas : QObject {
    QPointer<QListWidget> lista;
    Setas(QObject* dono, QListWidget* l) : QObject(dono), lista(l) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false hands the event on to the box. A hidden or empty list therefore leaves the
      // arrows with their usual meaning, as does an arrow pressed with a modifier in the test
      // below.
      if (e->type() != QEvent::KeyPress || !lista || lista->isHidden() || lista->count() == 0) return false;
      const auto* k = static_cast<QKeyEvent*>(e);
      if (k->modifiers() != Qt::NoModifier || (k->key() != Qt::Key_Down && k->key() != Qt::Key_Up)) return false;
      // The row stops at both ends instead of wrapping. With three rows, Down on row 2 gives
      // clamp(3, 0, 2) = 2, and Up on row 0 gives clamp(-1, 0, 2) = 0. With no row marked (-1),
      // either arrow lands on row 0.
      const int linha = std::clamp(lista->currentRow() + (k->key() == Qt::Key_Down ? 1 : -1), 0, lista->count() - 1);
      lista->setCurrentRow(linha);
      lista->scrollToItem(lista->currentItem());
      return true;
    }
  };
  busca->installEventFilter(new Setas(busca, sugestoes));
}

// A pick list takes its row by a click or by Enter on the highlighted one, once; it opens on
// its first row.
void nfeAoEscolher(QListWidget* lista, QDialog* d, const std::function<void(QListWidgetItem*)>& escolher) {
  // One gesture can raise both itemClicked and itemActivated where the platform activates on a
  // click, so the handler refuses a second run once the dialog is accepted. This relies on
  // `escolher` accepting the dialog itself; a callback that leaves it open could be run twice.
  const auto uma = [d, escolher](QListWidgetItem* it) {
    if (!it || d->result() == QDialog::Accepted) return;
    escolher(it);
  };
  QObject::connect(lista, &QListWidget::itemClicked, d, uma);
  QObject::connect(lista, &QListWidget::itemActivated, d, uma);
  // Marking the first row raises neither of the two connected signals, so it chooses nothing. It
  // gives Enter a row to act on as soon as the dialog opens.
  if (lista->count() > 0) lista->setCurrentRow(0);
  lista->setFocus();
}

// A box of the page's grid gives way to the grid's column: its longest option (shown whole in its
// list) would otherwise set the page's least width beyond a 1366-pixel screen.
void nfeCedeLargura(QComboBox* c) {
  // With this policy the width hint comes from the minimum contents length, six characters here,
  // and no longer from the longest option.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(6);
}

// The option's whole text is the value: it is matched against `atual` and handed to `aoMudar` as
// it reads. Changing the wording of an option therefore also changes what the state receives and
// which stored values are recognised.
QComboBox* nfeOpcoes(const QStringList& itens, const QString& atual, const QString& nome,
                     std::function<void(const QString&)> aoMudar) {
  auto* c = new QComboBox;
  c->setObjectName(nome);
  nfeCedeLargura(c);
  c->setFixedHeight(38);
  AppStyle::semFolgaVertical(c);
  c->addItems(itens);
  const int i = itens.indexOf(atual);
  // indexOf gives -1 for a text that is not among the options, and the first one is then shown.
  // The index is set before the signal is connected, so building the box does not call `aoMudar`.
  c->setCurrentIndex(i < 0 ? 0 : i);
  // the state follows what the box shows, however it changed (keys, the mouse, a restored form)
  QObject::connect(c, &QComboBox::currentTextChanged, c, aoMudar);
  return c;
}

// Returns a layout and not a widget: the two labels get their parent only when the line is added
// to a layout already installed on one. Deleting the layout does not delete the labels, which is
// why atualizarTotais empties each line by hand.
QHBoxLayout* nfeLinhaTotal(const QString& rotulo, const QString& valor, const QString& nome) {
  auto* h = new QHBoxLayout;
  auto* l = new QLabel(rotulo);
  l->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
  auto* v = new QLabel(valor);
  v->setObjectName(nome);
  v->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;"));
  h->addWidget(l);
  h->addStretch(1);
  h->addWidget(v);
  return h;
}

// An absent text and an empty one read the same, as a dash, so the authorisation dialog never
// shows a caption with nothing after it.
QString nfeTextoOuTraco(const std::optional<QString>& t) { return t && !t->isEmpty() ? *t : QStringLiteral("—"); }

}  // namespace

// The closing function is supplied by the overlay and passed into the page, which keeps it as
// fechar_. Both the back button and the Fechar button of the authorisation dialog leave through
// it. The page is created inside the factory lambda, so the parameters are captured by copy.
void NfeEmissaoDialog::show(QWidget* contexto, Parametros parametros, std::function<void()> aoFechar) {
  abrirPaginaSobreposta(
      contexto,
      [parametros](std::function<void()> fechar) -> QWidget* { return new NfeEmissaoDialog(parametros, fechar); },
      std::move(aoFechar));
}

// The root layout must exist before the first redesenhar, which adds the body to it. The page then
// starts its load at once, so whoever creates it sees the loading text first and should wait for
// the carregado signal before looking for the form's fields.
NfeEmissaoDialog::NfeEmissaoDialog(Parametros parametros, std::function<void()> fechar, QWidget* parent,
                                   NfeEmissaoLeituras leituras)
    : QWidget(parent), parametros_(std::move(parametros)), fechar_(std::move(fechar)), leituras_(std::move(leituras)) {
  setObjectName(QStringLiteral("nfeEmissaoPagina"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#nfeEmissaoPagina{background:#F8FAFC;}"));
  // The state gets its own copies of these three values because it travels alone to the worker
  // thread in carregarDadosIniciais. The layout code goes on reading the same values from
  // parametros_.
  estado_.venda = parametros_.venda;
  estado_.documentoOrigem = parametros_.documentoOrigem;
  estado_.isDerivada = parametros_.isDerivada;
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  // the key the item button names, wherever the focus is on the page
  AppScreenShortcutActions teclas;
  teclas.onFilters = AppAction([this] { adicionarItemManualmente(); });
  new AppScreenShortcuts(this, teclas);
  redesenhar();
  carregarDadosIniciais();
}

NfeEmissaoDialog::~NfeEmissaoDialog() = default;

// A hidden page has nothing to ask about, and during a load the reference snapshot does not yet
// describe what is being loaded, so both answer false. Otherwise any difference between the
// current snapshot and the stored one counts as work. The stored one is renewed after a load, a
// saved draft, an accepted emission and a confirmed discard.
bool NfeEmissaoDialog::wouldLoseWork() const {
  return isVisible() && !carregando_ && estado_.retratoDaEdicao() != retratoGuardado_;
}

void NfeEmissaoDialog::askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) {
  QPointer<NfeEmissaoDialog> self(this);
  AppFormPage::askToDiscard(
      this,
      [self, leave] {
        // The current content becomes the reference before leaving, so if wouldLoseWork is asked
        // again on the way out it answers false and the user is not questioned twice.
        if (self) self->retratoGuardado_ = self->estado_.retratoDaEdicao();
        if (leave) leave();
      },
      std::move(stay));
}

// The exit is a lambda because it may run now or only after the user answers. By then the page may
// be gone, hence the weak pointer, and a page created without a closing function simply stays.
void NfeEmissaoDialog::voltarDaPagina() {
  QPointer<NfeEmissaoDialog> self(this);
  const auto sair = [self] {
    if (self && self->fechar_) self->fechar_();
  };
  if (wouldLoseWork())
    askBeforeLeaving(sair, {});
  else
    sair();
}

// Runs when the page is created and again after the fiscal settings are closed. It starts from the
// current state, fills a copy on the worker and then replaces the whole state with that copy. The
// loading text takes the form's place meanwhile, so no field is there to write into a state about
// to be replaced.
void NfeEmissaoDialog::carregarDadosIniciais() {
  carregando_ = true;
  redesenhar();
  QPointer<NfeEmissaoDialog> self(this);
  // Both are copied before the worker starts, so the background thread never reads members that
  // the interface thread may be changing.
  const NfeEmissaoEstado base = estado_;
  const NfeEmissaoLeituras l = leituras_;
  runInBackground<std::optional<NfeEmissaoEstado>>(
      this,
      [base, l]() -> std::optional<NfeEmissaoEstado> {
        NfeEmissaoEstado e = base;
        try {
          // A failure here does not lose the load: it is logged, and the copy is still returned
          // with whatever had been filled before the exception. The page then opens with partial
          // data instead of staying on the loading text.
          e.carregarDadosIniciais(l);
        } catch (const std::exception& ex) {
          Log::warn(QStringLiteral("[NFeEmissao] Erro ao carregar dados iniciais: ") + QString::fromUtf8(ex.what()));
        }
        return e;
      },
      [self](std::optional<NfeEmissaoEstado> e, std::exception_ptr) {
        if (!self) return;
        // The optional is empty only when the worker itself failed. The earlier state is kept in
        // that case, and the page still leaves its loading mode below.
        if (e) self->estado_ = *e;
        self->carregando_ = false;
        // what the page opens with (a sale's lines, the company's defaults) is nobody's work yet
        self->retratoGuardado_ = self->estado_.retratoDaEdicao();
        // Redrawn with carregando_ already false, so the real form is built, and before the
        // signal, so a listener of carregado finds the fields in place.
        self->redesenhar();
        emit self->carregado();
      });
}

// ---- layout

void NfeEmissaoDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the width crosses the limit between one and two columns, not at every pixel
  // of a drag. With 40 px of side margins the limit is a page of 1090 px: 1089 gives 1049 and one
  // column, 1090 gives 1050 and two. During a load nothing is done, since the redraw that ends it
  // measures the width itself.
  if (!carregando_ && (width() - 40 >= 1050) != duasColunas_) redesenhar();
}

// Rebuilds the whole body from estado_. It may be called from a signal of a widget inside the body
// it replaces. The three pointers are cleared first because they refer to parts of the old body,
// and atualizarTotais and ajustarColunasDaTabela take null to mean that the part is not there yet.
void NfeEmissaoDialog::redesenhar() {
  tabela_ = nullptr;
  rodapeTotal_ = nullptr;
  resumoHost_ = nullptr;
  // the part the keys were on and how far the form was scrolled: the new body takes both over
  QString focoAntes;
  int roladoAntes = 0;
  if (corpo_) {
    // The focused part is remembered by object name, the one thing the old and the new widget
    // share. Names therefore have to stay stable between redraws, and the line fields carry their
    // row number for that reason. When the focus is outside the old body the text stays null,
    // which the end of this method checks.
    if (QWidget* f = QApplication::focusWidget(); f && corpo_->isAncestorOf(f)) focoAntes = f->objectName();
    if (auto* r = corpo_->findChild<QScrollArea*>(QStringLiteral("nfeRolagem")))
      roladoAntes = r->verticalScrollBar()->value();
  }
  if (corpo_) {
    // out of the tree at once (a look-up must not find the old body), deleted once its events ran
    corpo_->hide();
    corpo_->setParent(nullptr);
    corpo_->deleteLater();
  }
  corpo_ = new QWidget(this);
  raiz_->addWidget(corpo_);
  auto* v = new QVBoxLayout(corpo_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // While loading, the body is a single label. Returning here leaves the table, footer and summary
  // pointers null, so a call to update the totals has nothing to touch.
  if (carregando_) {
    auto* l = new QLabel(QStringLiteral("Carregando..."));
    l->setObjectName(QStringLiteral("nfeCarregando"));
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l, 1);
    return;
  }
  v->addWidget(montarBarra());
  if (parametros_.isDerivada) v->addWidget(montarAvisoDerivada());
  auto* rolagem = new QScrollArea;
  rolagem->setObjectName(QStringLiteral("nfeRolagem"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("nfeFormulario"));
  auto* esquerda = new QVBoxLayout;
  esquerda->setSpacing(16);
  esquerda->addWidget(montarDadosDaNota());
  esquerda->addWidget(montarItens());
  esquerda->addWidget(montarInfoComplementares());
  esquerda->addStretch(1);
  auto* direita = new QVBoxLayout;
  direita->setSpacing(16);
  direita->addWidget(montarDestinatario());
  direita->addWidget(montarResumo());
  direita->addStretch(1);
  // the form's width is the page's less its margins
  const bool lado = width() - 40 >= 1050;
  duasColunas_ = lado;
  // The two branches have different layout types, so one is cast to their common base for the
  // conditional to compile. Passing the form to the constructor installs the layout on it, and the
  // settings below then serve both arrangements.
  QBoxLayout* colunas = lado ? static_cast<QBoxLayout*>(new QHBoxLayout(form)) : new QVBoxLayout(form);
  colunas->setContentsMargins(20, 16, 20, 16);
  colunas->setSpacing(16);
  // the items' grid takes most of a 1366-pixel screen; the recipient's column still shows its CEP
  colunas->addLayout(esquerda, 72);
  // The stretches share the width in the proportion 72 to 28. On a page 1366 px wide, 1366 - 40 of
  // margins - 16 of spacing leaves 1310, so about 943 for the items and 367 for the recipient,
  // before the scroll bar and minimum widths have their say.
  colunas->addLayout(direita, 28);
  rolagem->setWidget(form);
  v->addWidget(rolagem, 1);
  ajustarColunasDaTabela();
  if (roladoAntes > 0) {
    // the new form gets its height at its first layout: the position is set as the range grows to it
    QScrollBar* barra = rolagem->verticalScrollBar();
    // The handler has to disconnect itself, but its connection exists only after connect returns.
    // The shared pointer is created first and captured, then filled with the result, so the lambda
    // finds its own handle when it runs.
    auto alcancou = std::make_shared<QMetaObject::Connection>();
    *alcancou = connect(barra, &QScrollBar::rangeChanged, barra, [barra, roladoAntes, alcancou](int, int max) {
      // The range can grow in steps, and a value beyond the maximum would be cut to it. For an old
      // position of 600, a range of 400 sets 400 for now; when the range reaches 900 the bar goes
      // to 600 and the handler lets go, leaving later scrolling to the user.
      barra->setValue(std::min(roladoAntes, max));
      if (max >= roladoAntes) disconnect(*alcancou);
    });
  }
  // Null when the keys were outside the old body. A redraw must not pull them away from where they
  // are, so nothing more is done.
  if (focoAntes.isNull()) return;
  // the keys were on the page: the same part takes them again (the next line's when its line went),
  // or the product search, where the next item is typed
  corpo_->show();
  QWidget* alvo = focoAntes.isEmpty() ? nullptr : corpo_->findChild<QWidget*>(focoAntes);
  // isVisibleTo asks whether the part would show together with the body, whatever the state of the
  // windows above it. When the last of three lines is removed, "nfeRemover2" is no longer found
  // and the keys go to the product search; a disabled button or a part that takes no focus ends
  // there too.
  if (!alvo || !alvo->isVisibleTo(corpo_) || !alvo->isEnabled() || alvo->focusPolicy() == Qt::NoFocus)
    alvo = corpo_->findChild<QLineEdit*>(QStringLiteral("nfeBuscaProduto"));
  if (alvo) alvo->setFocus(Qt::OtherFocusReason);
}

// Sizes the four input columns, 6 to 9, which montarTabela leaves in Fixed mode and which
// therefore take no width from their contents. It has to run after the grid is placed on the page,
// because fonts and style sheets inherited from there change the measures. A note without items
// has no table and nothing to size.
void NfeEmissaoDialog::ajustarColunasDaTabela() {
  if (!tabela_) return;
  QHeaderView* cab = tabela_->horizontalHeader();
  cab->ensurePolished();
  for (int c = 6; c <= 9; ++c) {
    // its caption, and the widest of its figures (or a four-digit one, so typing rarely scrolls)
    int largura = cab->sectionSizeHint(c);
    for (int r = 0; r < tabela_->rowCount(); ++r)
      if (auto* e = qobject_cast<QLineEdit*>(tabela_->cellWidget(r, c))) {
        // Polishing applies the style sheet now. Before it, the font and the padding measured
        // below would not yet be those the user sees.
        e->ensurePolished();
        // The style is asked how much of an imaginary 400 px box it leaves for text; what is
        // missing is frame and padding, whatever the theme. If 386 px were left, the allowance
        // would be 14 + 4, plus 1 with the grid drawn, so 19, and a figure 50 px wide would ask
        // for 69.
        QStyleOptionFrame opcao;
        opcao.initFrom(e);
        opcao.rect = QRect(0, 0, 400, e->height());
        opcao.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e) : 0;
        const int texto = e->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, e).width() -
                          e->textMargins().left() - e->textMargins().right();
        // the box keeps 2 px of its own either side of the text, and the cell a line of the grid
        const int folga = 400 - texto + 4 + (tabela_->showGrid() ? 1 : 0);
        for (const QString& t : {e->text(), QStringLiteral("9999,99")})
          largura = std::max(largura, e->fontMetrics().horizontalAdvance(t) + folga);
      }
    // Set once per column after all its rows were measured, so the widest figure decides. This
    // runs on a redraw and not while typing, so the columns do not move under the user's cursor.
    tabela_->setColumnWidth(c, largura);
  }
}

QWidget* NfeEmissaoDialog::montarBarra() {
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("nfeBarra"));
  barra->setStyleSheet(QStringLiteral("#nfeBarra{background:#FFFFFF;border-bottom:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(16, 10, 16, 10);
  QPointer<NfeEmissaoDialog> self(this);
  auto* voltar = new QToolButton;
  voltar->setObjectName(QStringLiteral("nfeVoltar"));
  voltar->setText(QStringLiteral("←"));
  voltar->setToolTip(QStringLiteral("Voltar"));
  connect(voltar, &QToolButton::clicked, this, [self] {
    if (self) self->voltarDaPagina();
  });
  h->addWidget(voltar);
  auto* tit = new QVBoxLayout;
  auto* linha = new QHBoxLayout;
  linha->addWidget(nfeTitulo(QStringLiteral("Emitir NF-e")));
  auto* badge = new QLabel(QStringLiteral("Modelo 55"));
  badge->setStyleSheet(
      QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:6px;padding:2px 8px;font-size:11px;"));
  linha->addWidget(badge);
  if (parametros_.isDerivada) {
    // The origin document's number comes first, then the sale's own number; with neither, the
    // badge ends at the "#".
    QString n = parametros_.documentoOrigem ? QString::number(parametros_.documentoOrigem->numero)
                                            : (parametros_.venda ? parametros_.venda->numeroVenda : QString());
    auto* origem = new QLabel(QStringLiteral("Origem: NFC-e #") + n);
    origem->setObjectName(QStringLiteral("nfeBadgeOrigem"));
    origem->setStyleSheet(
        QStringLiteral("background:#DCFCE7;color:#15803D;border-radius:6px;padding:2px 8px;font-size:11px;"));
    linha->addWidget(origem);
  }
  linha->addStretch(1);
  tit->addLayout(linha);
  auto* sub =
      new QLabel(parametros_.isDerivada ? QStringLiteral("Documento fiscal vinculado à operação comercial existente")
                                        : QStringLiteral("Nota Fiscal Eletrônica de Mercadorias"));
  sub->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
  tit->addWidget(sub);
  h->addLayout(tit);
  h->addStretch(1);
  auto* pre = AppButton::secondary(QStringLiteral("Pré-visualizar"), [self] {
    if (self) self->visualizarDanfe();
  });
  pre->setObjectName(QStringLiteral("nfePreVisualizar"));
  h->addWidget(pre);
  auto* rasc = AppButton::secondary(QStringLiteral("Salvar rascunho"), [self] {
    if (self) self->salvarRascunho();
  });
  rasc->setObjectName(QStringLiteral("nfeSalvarRascunho"));
  h->addWidget(rasc);
  // The button is made anew at each redraw, and its caption and enabled state come from emitindo_.
  // That is why executarEmissao changes the flag first and then redraws, both when sending starts
  // and when it ends.
  botaoEmitir_ =
      AppButton::primary(emitindo_ ? QStringLiteral("Transmitindo...") : QStringLiteral("Emitir NF-e"), [self] {
        if (self) self->emitirNfe();
      });
  botaoEmitir_->setObjectName(QStringLiteral("nfeEmitir"));
  botaoEmitir_->setActionEnabled(!emitindo_);
  h->addWidget(botaoEmitir_);
  auto* menu = new QToolButton;
  menu->setObjectName(QStringLiteral("nfeMenu"));
  menu->setText(QStringLiteral("⋮"));
  menu->setPopupMode(QToolButton::InstantPopup);
  auto* m = new QMenu(menu);
  m->addAction(QStringLiteral("Importar do Pedido/Venda"), this, [self] {
    if (self) self->importarDoPedido();
  });
  m->addAction(QStringLiteral("Importar de XML"), this, [self] {
    if (self) self->importarXml();
  });
  m->addAction(QStringLiteral("Copiar XML"), this, [self] {
    if (self) self->salvarComoXml();
  });
  m->addAction(QStringLiteral("Configurações Fiscais"), this, [self] {
    if (self) self->abrirConfiguracoesFiscais();
  });
  m->addAction(QStringLiteral("Limpar Formulário"), this, [self] {
    if (self) self->limparItens();
  });
  menu->setMenu(m);
  h->addWidget(menu);
  return barra;
}

// Placed above the form only for a derived note. Each text copes with missing data: without a sale
// the heading ends at "#", and without an origin document the sentence speaks of the original
// NFC-e without a number.
QWidget* NfeEmissaoDialog::montarAvisoDerivada() {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("nfeAvisoDerivada"));
  f->setStyleSheet(QStringLiteral("#nfeAvisoDerivada{background:#EFF6FF;border-bottom:1px solid #BFDBFE;}"));
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(20, 10, 20, 10);
  auto* v = new QVBoxLayout;
  auto* t = new QLabel(QStringLiteral("NF-e Vinculada à Venda #") +
                       (parametros_.venda ? parametros_.venda->numeroVenda : QString()));
  t->setStyleSheet(QStringLiteral("font-weight:700;color:#1E3A8A;"));
  v->addWidget(t);
  const QString ref = parametros_.documentoOrigem
                          ? QStringLiteral("NFC-e nº ") + QString::number(parametros_.documentoOrigem->numero)
                          : QStringLiteral("NFC-e original");
  auto* texto =
      new QLabel(QStringLiteral("Esta NF-e (Modelo 55) será emitida referenciando a ") + ref +
                 QStringLiteral(". Nenhum estoque, financeiro, caixa ou pagamentos serão movimentados novamente."));
  texto->setObjectName(QStringLiteral("nfeAvisoDerivadaTexto"));
  texto->setWordWrap(true);
  v->addWidget(texto);
  h->addLayout(v, 1);
  auto* b = new QLabel(QStringLiteral("🛡 Sem Duplicação Comercial"));
  b->setStyleSheet(QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:6px;padding:4px 8px;"));
  h->addWidget(b);
  return f;
}

QWidget* NfeEmissaoDialog::montarDadosDaNota() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(nfeTitulo(QStringLiteral("Dados da Nota")));
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(10);
  g->setVerticalSpacing(10);
  NfeEmissaoEstado& e = estado_;
  // Makes the setter for one text of the state. It captures the address of the member and not its
  // value: estado_ belongs to the page and is assigned in place when a load ends, so the address
  // stays good for as long as the field exists.
  auto guardar = [](QString* campo) { return [campo](const QString& t) { *campo = t; }; };
  // made in reading order, which is the order Tab walks; the nature (its CFOP and name) and the
  // buyer's presence take two columns, so their longer options read whole on a 1366-pixel screen
  g->addWidget(nfeRotulado(QStringLiteral("Modelo"),
                           nfeOpcoes({QStringLiteral("55 - NF-e")}, e.modelo, "nfeModelo", guardar(&e.modelo))),
               0, 0);
  g->addWidget(nfeRotulado(QStringLiteral("Finalidade"),
                           nfeOpcoes({QStringLiteral("1 - Normal"), QStringLiteral("2 - Complementar"),
                                      QStringLiteral("3 - Ajuste"), QStringLiteral("4 - Devolução")},
                                     e.finalidade, "nfeFinalidade", guardar(&e.finalidade))),
               0, 1);
  g->addWidget(nfeRotulado(QStringLiteral("Tipo de operação"),
                           nfeOpcoes({QStringLiteral("1 - Saída"), QStringLiteral("0 - Entrada")}, e.tipoOperacao,
                                     "nfeTipoOperacao", guardar(&e.tipoOperacao))),
               0, 2);
  g->addWidget(nfeRotulado(QStringLiteral("Forma de pagamento"),
                           nfeOpcoes({QStringLiteral("À vista"), QStringLiteral("A prazo"), QStringLiteral("Outros")},
                                     e.indicadorPagamento, "nfeIndicadorPagamento", guardar(&e.indicadorPagamento))),
               0, 3);
  auto* nat = new QComboBox;
  nat->setObjectName(QStringLiteral("nfeNatureza"));
  nfeCedeLargura(nat);
  nat->setFixedHeight(38);
  AppStyle::semFolgaVertical(nat);
  nat->setPlaceholderText(QStringLiteral("Selecione a natureza..."));
  for (const auto& n : e.naturezas) nat->addItem(n.cfopPadraoEstadual + QStringLiteral(" - ") + n.descricao, n.id);
  // findData gives -1 when the chosen nature is no longer listed. Like having none chosen, that
  // leaves no option selected, and the placeholder text shows instead.
  nat->setCurrentIndex(e.naturezaSelecionada ? nat->findData(e.naturezaSelecionada->id) : -1);
  // a nature named longer than the box still reads whole in its tooltip
  nat->setToolTip(nat->currentText());
  QPointer<NfeEmissaoDialog> self(this);
  // `activated` reports the user's choice and not the setCurrentIndex above, so redrawing the page
  // does not apply the nature again over values edited since. The box is filled in the order of
  // `naturezas`, which lets the index point straight into the list; the bounds test covers a list
  // that has changed size.
  connect(nat, qOverload<int>(&QComboBox::activated), this, [self, nat](int i) {
    nat->setToolTip(nat->currentText());
    if (!self || i < 0 || i >= self->estado_.naturezas.size()) return;
    self->estado_.aoSelecionarNatureza(self->estado_.naturezas[i]);
  });
  g->addWidget(nfeRotulado(QStringLiteral("Natureza da operação"), nat), 1, 0, 1, 2);
  g->addWidget(nfeRotulado(QStringLiteral("Presença do comprador"),
                           nfeOpcoes({QStringLiteral("1 - Operação presencial"), QStringLiteral("0 - Não se aplica"),
                                      QStringLiteral("2 - Operação não presencial, Internet"),
                                      QStringLiteral("9 - Operação não presencial, outros")},
                                     e.presencaComprador, "nfePresenca", guardar(&e.presencaComprador))),
               1, 2, 1, 2);
  g->addWidget(nfeRotulado(QStringLiteral("Série"), nfeEntrada(e.serie, "nfeSerie", guardar(&e.serie))), 2, 0);
  // The number is not typed on this page: the field is read-only and has no callback, and while
  // the state holds none it shows the hint "Automático".
  g->addWidget(
      nfeRotulado(QStringLiteral("Número"), nfeEntrada(e.numero, "nfeNumero", {}, true, QStringLiteral("Automático"))),
      2, 1);
  g->addWidget(nfeRotulado(QStringLiteral("Data de emissão"), nfeData(&e.dataEmissao, "nfeDataEmissao")), 2, 2);
  g->addWidget(nfeRotulado(QStringLiteral("Data de saída/entrada"), nfeData(&e.dataSaida, "nfeDataSaida")), 2, 3);
  g->addWidget(nfeRotulado(QStringLiteral("Consumidor final"),
                           nfeOpcoes({QStringLiteral("2 - Não"), QStringLiteral("1 - Sim")}, e.consumidorFinal,
                                     "nfeConsumidorFinal", guardar(&e.consumidorFinal))),
               3, 0);
  g->addWidget(nfeRotulado(QStringLiteral("Indicador de intermediador"),
                           // a marketplace sale also needs the marketplace's CNPJ and the buyer's id there,
                           // which this page does not collect: the page offers none
                           nfeOpcoes({QStringLiteral("0 - Sem intermediador")}, e.indicadorIntermediador,
                                     "nfeIntermediador", guardar(&e.indicadorIntermediador))),
               3, 1);
  for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
  v->addLayout(g);
  return nfeCartao(w, QStringLiteral("cartaoDadosNota"));
}

QWidget* NfeEmissaoDialog::montarItens() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(nfeTitulo(QStringLiteral("Produtos / Itens da NF-e")));
  QPointer<NfeEmissaoDialog> self(this);
  auto* linha = new QHBoxLayout;
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("nfeBuscaProduto"));
  busca->setFixedHeight(38);
  busca->setStyleSheet(QStringLiteral("QLineEdit{%1}").arg(kNfeCampoCss));
  busca->setPlaceholderText(
      QStringLiteral("Buscar produto por código, descrição ou NCM (↑ ↓ navega, Enter adiciona)..."));
  // Given its parent at once because it is hidden and filled before it joins the layout. It takes
  // no room while hidden, so the table moves down only when there are suggestions to show.
  auto* sugestoes = new QListWidget(w);
  sugestoes->setObjectName(QStringLiteral("nfeSugestoesProduto"));
  sugestoes->setMaximumHeight(160);
  sugestoes->hide();
  // The list is rebuilt at each keystroke. Since textEdited ignores changes made by code, clearing
  // the box after a choice does not start another search.
  connect(busca, &QLineEdit::textEdited, this, [self, sugestoes](const QString& t) {
    if (!self) return;
    sugestoes->clear();
    for (const auto& p : self->sugestoesProdutos(t)) {
      auto* it = new QListWidgetItem(p.descricao + QStringLiteral("  •  ") + p.codigoBarras.value_or(p.codigoInterno) +
                                     QStringLiteral("  •  ") + CurrencyFormatter::formatCentavos(p.precoVendaCentavos));
      // The row carries the product's id and not its position, because the suggestions are a
      // filtered part of the products and their row numbers do not match that list.
      it->setData(Qt::UserRole, p.id);
      sugestoes->addItem(it);
    }
    sugestoes->setVisible(sugestoes->count() > 0);
    if (sugestoes->count() > 0) sugestoes->setCurrentRow(0);
  });
  // Adding the product rebuilds the page, after which the box and list captured here belong to the
  // discarded body. The box is therefore cleared first, and the loop is left as soon as the
  // product was added.
  auto escolher = [self, busca, sugestoes](QListWidgetItem* it) {
    if (!self || !it) return;
    const QString id = it->data(Qt::UserRole).toString();
    for (const auto& p : self->estado_.produtos)
      if (p.id == id) {
        busca->clear();
        self->adicionarProduto(p);
        return;
      }
    (void)sugestoes;
  };
  connect(sugestoes, &QListWidget::itemClicked, this, escolher);
  nfeSetasNasSugestoes(busca, sugestoes);
  // Enter acts only on visible suggestions. With the list hidden it does nothing, so a text that
  // finds no product adds no line.
  connect(busca, &QLineEdit::returnPressed, this, [sugestoes, escolher] {
    if (!sugestoes->isHidden()) escolher(sugestoes->currentItem());
  });
  linha->addWidget(busca, 1);
  auto* add = AppButton::secondary(QStringLiteral("Adicionar item (F4)"), [self] {
    if (self) self->adicionarItemManualmente();
  });
  add->setObjectName(QStringLiteral("nfeAdicionarItem"));
  // A derived note takes its lines from the operation it refers to, so the button is off. F4
  // reaches adicionarItemManualmente without the button, and that is why the method makes the same
  // test itself.
  add->setActionEnabled(!parametros_.isDerivada);
  linha->addWidget(add);
  v->addLayout(linha);
  v->addWidget(sugestoes);
  v->addWidget(montarTabela());
  auto* rodape = new QHBoxLayout;
  const int n = static_cast<int>(estado_.itens.size());
  auto* conta = new QLabel(QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" itens")));
  conta->setObjectName(QStringLiteral("nfeContagemItens"));
  rodape->addWidget(conta);
  rodape->addStretch(1);
  if (!parametros_.isDerivada && n > 0) {
    auto* limpar = AppButton::danger(QStringLiteral("Limpar itens"), [self] {
      if (self) self->limparItens();
    });
    limpar->setObjectName(QStringLiteral("nfeLimparItens"));
    rodape->addWidget(limpar);
  }
  rodapeTotal_ = new QLabel;
  rodapeTotal_->setObjectName(QStringLiteral("nfeTotalItens"));
  rodapeTotal_->setStyleSheet(QStringLiteral("font-weight:700;"));
  rodape->addWidget(rodapeTotal_);
  v->addLayout(rodape);
  // Called once the footer label exists, so that it gets its text. On this pass the summary column
  // has not been built and resumoHost_ is still null; montarResumo calls the same method again to
  // fill its own part.
  atualizarTotais();
  return nfeCartao(w, QStringLiteral("cartaoItens"));
}

QWidget* NfeEmissaoDialog::montarTabela() {
  const auto& itens = estado_.itens;
  // With no items a hint takes the table's place, and tabela_ stays null as redesenhar left it.
  // Code that touches the table must test for that.
  if (itens.isEmpty()) {
    auto* vazio =
        new QLabel(QStringLiteral("Nenhum item adicionado à nota fiscal.\nUtilize o campo de busca acima para "
                                  "pesquisar ou bipe o código de barras."));
    vazio->setObjectName(QStringLiteral("nfeItensVazio"));
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setStyleSheet(QStringLiteral("color:#64748B;padding:24px;"));
    return vazio;
  }
  // The column numbers are also used elsewhere: 6 to 9 hold the inputs sized by
  // ajustarColunasDaTabela, 10 the total rewritten by atualizarTotais, and 11 the remove button.
  // Adding or moving a column means changing those methods, the headings below and the loop that
  // sets the resize modes.
  tabela_ = new QTableWidget(static_cast<int>(itens.size()), 12);
  tabela_->setObjectName(QStringLiteral("nfeTabelaItens"));
  // short captions, so the description keeps its room on a 1366-pixel screen; each says itself
  // whole in its tooltip, the amounts' currency among it
  const QList<std::pair<QString, QString>> titulos{
      {QStringLiteral("#"), QStringLiteral("Item")},
      {QStringLiteral("Código"), QStringLiteral("Código de barras ou código do produto")},
      {QStringLiteral("Descrição"), QStringLiteral("Descrição do produto")},
      {QStringLiteral("NCM"), QStringLiteral("NCM")},
      {QStringLiteral("CFOP"), QStringLiteral("CFOP")},
      {QStringLiteral("Un."), QStringLiteral("Unidade")},
      {QStringLiteral("Qtd."), QStringLiteral("Quantidade")},
      {QStringLiteral("Valor Unit."), QStringLiteral("Valor unitário (R$)")},
      {QStringLiteral("Desc."), QStringLiteral("Desconto (R$)")},
      {QStringLiteral("Acrésc."), QStringLiteral("Acréscimo (R$)")},
      {QStringLiteral("Total"), QStringLiteral("Total do item (R$)")},
      {QStringLiteral("Ações"), QStringLiteral("Ações")}};
  for (int c = 0; c < titulos.size(); ++c) {
    auto* t = new QTableWidgetItem(titulos.at(c).first);
    t->setToolTip(titulos.at(c).second);
    tabela_->setHorizontalHeaderItem(c, t);
  }
  tabela_->verticalHeader()->hide();
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab walks the line's fields and leaves the grid: moving from cell to cell kept Shift+Tab inside
  tabela_->setTabKeyNavigation(false);
  tabela_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  // Decided by the state for the whole note and read once per build. When it is true, the four
  // inputs become read-only and the remove button is disabled; removerItem asks the state again
  // before it acts.
  const bool bloqueado = estado_.valoresBloqueados();
  QPointer<NfeEmissaoDialog> self(this);
  for (int r = 0; r < itens.size(); ++r) {
    const NfeItemUi& i = itens[r];
    auto cel = [this, r](int c, const QString& t) {
      auto* it = new QTableWidgetItem(t);
      tabela_->setItem(r, c, it);
      return it;
    };
    cel(0, QString::number(r + 1));
    // An absent barcode and an empty one are treated alike and give way to the product's own code.
    // The dereference is reached only when the barcode holds text.
    cel(1, i.codigoBarras.value_or(QString()).isEmpty() ? i.codigo : *i.codigoBarras);
    cel(2, i.descricao)->setToolTip(i.descricao);  // a long one is cut in its column
    cel(3, i.ncm.isEmpty() ? QStringLiteral("—") : i.ncm);
    cel(4, i.cfop);
    cel(5, i.unidade);
    cel(10, nfeValor(static_cast<double>(i.totalCentavos()) / 100.0))
        ->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Pointers to members let one loop build the four inputs. The two arrays and the columns must
    // keep the same order: k = 2 is `desconto`, named "nfeDesc" plus the row, in column 6 + 2 = 8.
    // The row in the name lets redesenhar find the field again to give the focus back.
    double NfeItemUi::*campos[] = {&NfeItemUi::quantidade, &NfeItemUi::valorUnitario, &NfeItemUi::desconto,
                                   &NfeItemUi::acrescimo};
    const char* nomes[] = {"nfeQtd", "nfeValor", "nfeDesc", "nfeAcresc"};
    for (int k = 0; k < 4; ++k) {
      auto* e = new QLineEdit(nfeDuasCasas(i.*campos[k]));
      e->setObjectName(QString::fromLatin1(nomes[k]) + QString::number(r));
      e->setAlignment(Qt::AlignRight);
      e->setReadOnly(bloqueado);
      // the theme's field padding does not fit a grid row: it cut the values ("1 00" for 1,00)
      e->setStyleSheet(
          bloqueado ? QStringLiteral("QLineEdit{background:#F1F5F9;color:#94A3B8;padding:0px 6px;border-radius:4px;}")
                    : QStringLiteral("QLineEdit{background:#FFFFFF;color:#0F172A;padding:0px 6px;border-radius:4px;}"));
      auto campo = campos[k];
      // The row number is captured as it is now. That holds because adding or removing a line
      // rebuilds the table with new handlers, and the bounds test covers a late event from an old
      // one.
      connect(e, &QLineEdit::textEdited, this, [self, r, campo](const QString& t) {
        if (!self || r >= self->estado_.itens.size()) return;
        const std::optional<double> v = nfeLerNumero(t);
        if (!v || *v < 0) return;  // the line keeps its last accepted value
        self->estado_.itens[r].*campo = *v;
        // Only the figures are refreshed here. A full redraw would replace the very box being
        // typed in, and with it the cursor position.
        self->atualizarTotais();
      });
      tabela_->setCellWidget(r, 6 + k, e);
    }
    auto* remover = new QToolButton;
    remover->setObjectName(QStringLiteral("nfeRemover") + QString::number(r));
    remover->setText(QStringLiteral("🗑"));
    remover->setToolTip(QStringLiteral("Remover item"));
    remover->setEnabled(!bloqueado);
    // removerItem rebuilds the table, so the rows below get new numbers together with new buttons.
    connect(remover, &QToolButton::clicked, this, [self, r] {
      if (self) self->removerItem(r);
    });
    tabela_->setCellWidget(r, 11, remover);
  }
  // the inputs get the width they need (set once the grid is on the page, in its fonts), so the
  // description takes what is left
  auto* cab = tabela_->horizontalHeader();
  for (int c = 0; c < tabela_->columnCount(); ++c) {
    if (c == 2)
      cab->setSectionResizeMode(c, QHeaderView::Stretch);
    else if (c >= 6 && c <= 9)
      cab->setSectionResizeMode(c, QHeaderView::Fixed);
    else
      cab->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
  // The table shows all its rows and leaves scrolling to the page around it, so the wheel and the
  // scroll bar move a single thing.
  tabela_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The header, 36 px for each line and 4 px to spare: five items give the header's height plus
  // 184. The 36 must equal the section size set on the next line, or rows would be cut or leave a
  // gap.
  tabela_->setFixedHeight(tabela_->horizontalHeader()->sizeHint().height() + 36 * static_cast<int>(itens.size()) + 4);
  tabela_->verticalHeader()->setDefaultSectionSize(36);
  return tabela_;
}

QWidget* NfeEmissaoDialog::montarInfoComplementares() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(nfeTitulo(QStringLiteral("Informações Complementares")));
  auto* h = new QHBoxLayout;
  h->setSpacing(14);
  // Builds one of the two text blocks. The target points into estado_, so what is typed is kept
  // across redraws, and the counter is named after the field with "Contador" added.
  auto campo = [h](QString* alvo, const QString& rotulo, const QString& dica, const QString& nome) {
    auto* t = new QPlainTextEdit(*alvo);
    t->setObjectName(nome);
    t->setPlaceholderText(dica);
    // Tab walks on to the next field; the note's text takes no tab characters
    t->setTabChangesFocus(true);
    t->setFixedHeight(88);
    auto* conta = new QLabel(QString::number(alvo->size()) + QStringLiteral("/500"));
    conta->setObjectName(nome + QStringLiteral("Contador"));
    conta->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:11px;"));
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, alvo, conta] {
      QString s = t->toPlainText();
      // The limit is applied after the edit, which covers pasted text as well as typing. Pasting
      // up to 620 characters keeps the first 500: setPlainText raises textChanged again, the
      // nested run stores the shortened text, and the outer run then writes the same value. The
      // cursor is moved to the end because setPlainText sends it to the start.
      if (s.size() > 500) {
        s.truncate(500);
        t->setPlainText(s);
        t->moveCursor(QTextCursor::End);
      }
      *alvo = s;
      conta->setText(QString::number(s.size()) + QStringLiteral("/500"));
    });
    auto* col = new QVBoxLayout;
    auto* l = new QLabel(rotulo);
    l->setStyleSheet(kNfeRotuloCss);
    col->addWidget(l);
    col->addWidget(t);
    col->addWidget(conta, 0, Qt::AlignRight);
    h->addLayout(col, 1);
  };
  campo(&estado_.infComplementares, QStringLiteral("Informações complementares (saem no DANFE)"),
        QStringLiteral("Digite informações complementares da nota..."), QStringLiteral("nfeInfComplementares"));
  campo(&estado_.infFisco, QStringLiteral("Informações para o fisco"),
        QStringLiteral("Informações de interesse do fisco..."), QStringLiteral("nfeInfFisco"));
  v->addLayout(h);
  return nfeCartao(w, QStringLiteral("cartaoInfo"));
}

QWidget* NfeEmissaoDialog::montarDestinatario() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  QPointer<NfeEmissaoDialog> self(this);
  auto* topo = new QHBoxLayout;
  topo->addWidget(nfeTitulo(QStringLiteral("Cliente / Destinatário")));
  topo->addStretch(1);
  auto* novo = new QToolButton;
  novo->setObjectName(QStringLiteral("nfeNovoCliente"));
  novo->setText(QStringLiteral("+ Novo"));
  connect(novo, &QToolButton::clicked, this, [self] {
    if (self) self->abrirNovoCliente();
  });
  topo->addWidget(novo);
  v->addLayout(topo);
  auto* buscaLinha = new QHBoxLayout;
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("nfeBuscaCliente"));
  busca->setFixedHeight(38);
  busca->setStyleSheet(QStringLiteral("QLineEdit{%1}").arg(kNfeCampoCss));
  busca->setPlaceholderText(QStringLiteral("Pesquisar cliente por nome, CPF ou CNPJ..."));
  auto* lista = new QListWidget(w);
  lista->setObjectName(QStringLiteral("nfeSugestoesCliente"));
  lista->setMaximumHeight(140);
  lista->hide();
  connect(busca, &QLineEdit::textEdited, this, [self, lista](const QString& t) {
    if (!self) return;
    lista->clear();
    for (const auto& c : self->sugestoesClientes(t)) {
      auto* it = new QListWidgetItem(c.nome + QStringLiteral(" (") + c.cpfCnpj.value_or(QStringLiteral("Sem doc")) +
                                     QStringLiteral(")"));
      it->setData(Qt::UserRole, c.id);
      lista->addItem(it);
    }
    lista->setVisible(lista->count() > 0);
    if (lista->count() > 0) lista->setCurrentRow(0);
  });
  // Looks the customer up again by the id stored in the row, since the suggestions are only a part
  // of the customers. selecionarCliente rebuilds the page, so the method returns at once and does
  // not go on walking the list.
  auto escolherCliente = [self, busca](QListWidgetItem* it) {
    if (!self || !it) return;
    for (const auto& c : self->estado_.clientes)
      if (c.id == it->data(Qt::UserRole).toString()) {
        busca->setText(it->text());
        self->selecionarCliente(c);
        return;
      }
  };
  connect(lista, &QListWidget::itemClicked, this, escolherCliente);
  nfeSetasNasSugestoes(busca, lista);
  // Enter takes the suggestion marked under what was typed; with none shown, the whole list
  connect(busca, &QLineEdit::returnPressed, this, [self, lista, escolherCliente] {
    if (!self) return;
    // Enter opens the full list when no suggestion is showing, so the key always leads somewhere
    // from this box, even with nothing typed.
    if (!lista->isHidden() && lista->currentItem()) {
      escolherCliente(lista->currentItem());
      return;
    }
    self->abrirBuscaCliente();
  });
  buscaLinha->addWidget(busca, 1);
  auto* lupa = new QToolButton;
  lupa->setObjectName(QStringLiteral("nfeBuscarListaClientes"));
  lupa->setText(QStringLiteral("🔍"));
  lupa->setToolTip(QStringLiteral("Buscar na lista completa"));
  connect(lupa, &QToolButton::clicked, this, [self] {
    if (self) self->abrirBuscaCliente();
  });
  buscaLinha->addWidget(lupa);
  v->addLayout(buscaLinha);
  v->addWidget(lista);
  NfeEmissaoEstado& e = estado_;
  auto guardar = [](QString* campo) { return [campo](const QString& t) { *campo = t; }; };
  v->addWidget(nfeRotulado(QStringLiteral("Nome / Razão social"), nfeEntrada(e.nome, "nfeNome", guardar(&e.nome))));
  v->addWidget(nfeRotulado(QStringLiteral("CPF / CNPJ"), nfeEntrada(e.cpfCnpj, "nfeCpfCnpj", guardar(&e.cpfCnpj))));
  v->addWidget(nfeRotulado(QStringLiteral("Endereço"), nfeEntrada(e.endereco, "nfeEndereco", guardar(&e.endereco))));
  auto* h = new QHBoxLayout;
  h->addWidget(nfeRotulado(QStringLiteral("Município"), nfeEntrada(e.municipio, "nfeMunicipio", guardar(&e.municipio))),
               3);
  // The UF goes through setUf and not through the plain setter the other recipient fields use, so
  // the state handles the change itself.
  h->addWidget(nfeRotulado(QStringLiteral("UF"), nfeEntrada(e.uf, "nfeUf",
                                                            [self](const QString& t) {
                                                              if (self) self->estado_.setUf(t);
                                                            })),
               1);
  auto* cep = nfeEntrada(e.cep, "nfeCep", guardar(&e.cep));
  // a CEP is read whole or not at all: the field is never narrower than one, under its own style
  cep->ensurePolished();
  QStyleOptionFrame opcao;
  opcao.initFrom(cep);
  opcao.lineWidth = cep->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, cep);
  // The style turns the width of the text into the width of a whole field, adding its own frame
  // and padding. The sample has ten characters while a CEP such as 00000-000 has nine, which
  // leaves one digit of slack.
  cep->setMinimumWidth(
      cep->style()
          ->sizeFromContents(QStyle::CT_LineEdit, &opcao,
                             QSize(cep->fontMetrics().horizontalAdvance(QStringLiteral("00000-0000")), 20), cep)
          .width());
  h->addWidget(nfeRotulado(QStringLiteral("CEP"), cep), 2);
  v->addLayout(h);
  return nfeCartao(w, QStringLiteral("cartaoDestinatario"));
}

QWidget* NfeEmissaoDialog::montarResumo() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(nfeTitulo(QStringLiteral("Resumo da Nota")));
  auto* host = new QWidget;
  // resumoHost_ is the layout inside the card and not the card, so atualizarTotais can empty and
  // refill the lines while the title above them stays.
  resumoHost_ = new QVBoxLayout(host);
  resumoHost_->setContentsMargins(0, 0, 0, 0);
  v->addWidget(host);
  atualizarTotais();
  return nfeCartao(w, QStringLiteral("cartaoResumo"));
}

// Refreshes every figure that depends on the lines without rebuilding the page. It runs while the
// page is being built and at each accepted keystroke in the table, so the footer, the table and
// the summary are each updated only if they exist at that moment.
void NfeEmissaoDialog::atualizarTotais() {
  const NfeEmissaoEstado& e = estado_;
  if (rodapeTotal_) rodapeTotal_->setText(QStringLiteral("Total dos itens: ") + nfeReais(e.totalProdutos()));
  // Both limits are tested because the state may already hold more or fewer lines than the table
  // on screen. Only the total column is written; the inputs already show what the user typed.
  if (tabela_)
    for (int r = 0; r < e.itens.size() && r < tabela_->rowCount(); ++r)
      if (auto* it = tabela_->item(r, 10))
        it->setText(nfeValor(static_cast<double>(e.itens[r].totalCentavos()) / 100.0));
  // True during montarItens, which comes before the summary in a build, and on a page that is
  // still loading.
  if (!resumoHost_) return;
  // A layout does not own the widgets placed in it, so the labels of each line are deleted one by
  // one before the line itself. For a line, it->widget() is null and deleting it does nothing; for
  // the total box it is the frame. Immediate deletion works because these are plain labels and
  // never the field whose signal led here.
  while (QLayoutItem* it = resumoHost_->takeAt(0)) {
    if (it->layout()) {
      while (QLayoutItem* f = it->layout()->takeAt(0)) {
        delete f->widget();
        delete f;
      }
    }
    delete it->widget();
    delete it;
  }
  // The position in this table becomes part of the label's name, from nfeResumo0 for the products
  // to nfeResumo11 for the IBPT figure. A row inserted in the middle renames the ones after it.
  // Freight and insurance go through whole cents and back, so their lines show amounts without
  // fractions of a cent.
  const std::pair<QString, double> linhas[] = {
      {QStringLiteral("Total dos produtos"), e.totalProdutos()},
      {QStringLiteral("Desconto"), e.totalDescontos()},
      {QStringLiteral("Acréscimo"), e.totalAcrescimos()},
      {QStringLiteral("Frete"), static_cast<double>(nfeCentavos(e.valorFrete())) / 100.0},
      {QStringLiteral("Seguro"), static_cast<double>(nfeCentavos(e.valorSeguro())) / 100.0},
      {QStringLiteral("Outras despesas"), 0.0},
      {QStringLiteral("Base de cálculo do ICMS"), e.baseIcms()},
      {QStringLiteral("Valor do ICMS"), e.totalIcms()},
      {QStringLiteral("Valor do PIS"), e.totalPis()},
      {QStringLiteral("Valor do COFINS"), e.totalCofins()},
      {QStringLiteral("Valor do IPI"), e.totalIpi()},
      {QStringLiteral("Valor aproximado dos tributos (IBPT)"), e.calculoIbpt().total},
  };
  int k = 0;
  for (const auto& [rotulo, valor] : linhas)
    resumoHost_->addLayout(nfeLinhaTotal(rotulo, nfeReais(valor), QStringLiteral("nfeResumo%1").arg(k++)));
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("nfeCaixaTotal"));
  caixa->setStyleSheet(QStringLiteral("#nfeCaixaTotal{background:#EFF6FF;border-radius:8px;}"));
  auto* h = new QHBoxLayout(caixa);
  auto* l = new QLabel(QStringLiteral("Total da NF-e"));
  l->setStyleSheet(QStringLiteral("font-size:15px;font-weight:700;color:#1E3A8A;"));
  auto* t = new QLabel(nfeReais(e.totalNfe()));
  t->setObjectName(QStringLiteral("nfeTotalNfe"));
  t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:800;color:#1E3A8A;"));
  h->addWidget(l);
  h->addStretch(1);
  h->addWidget(t);
  resumoHost_->addWidget(caixa);
}

// ---- searches

QList<ClienteModel> NfeEmissaoDialog::sugestoesClientes(const QString& texto) const {
  QList<ClienteModel> r;
  if (texto.isEmpty()) return r;
  // Digits let a document be found however it is punctuated: "123.456" becomes "123456" and is
  // sought inside the customer's own digits. A typed name leaves no digits, and the empty test
  // below matters because every text contains the empty one, so all customers would match.
  const QString d = DocumentNormalizer::normalizeDigits(texto);
  for (const auto& c : estado_.clientes)
    if (ProdutoBuscaInteligenteService::encontraTodasAsPalavras(texto, {c.nome}) ||
        (!d.isEmpty() && DocumentNormalizer::normalizeDigits(c.cpfCnpj.value_or(QString())).contains(d)))
      r << c;
  return r;
}

QList<ProdutoModel> NfeEmissaoDialog::sugestoesProdutos(const QString& texto) const {
  QList<ProdutoModel> r;
  // An empty box suggests nothing, which makes the caller hide the list instead of showing the
  // whole register. Missing barcodes and NCMs are passed as empty texts, so they add nothing to
  // match.
  if (texto.isEmpty()) return r;
  // the counter's rule: "cafe" finds "Café Torrado"
  for (const auto& p : estado_.produtos)
    if (ProdutoBuscaInteligenteService::encontraTodasAsPalavras(
            texto, {p.descricao, p.codigoBarras.value_or(QString()), p.codigoInterno, p.ncm.value_or(QString())}))
      r << p;
  return r;
}

// ---- item operations

void NfeEmissaoDialog::adicionarProduto(const ProdutoModel& p) {
  estado_.adicionarProduto(p);
  redesenhar();
}

void NfeEmissaoDialog::removerItem(int posicao) {
  // The button is already disabled when the values are locked. The test is repeated here because
  // the method can be called in other ways, and a stale row number must not remove another line or
  // go past the end.
  if (posicao < 0 || posicao >= estado_.itens.size() || estado_.valoresBloqueados()) return;
  estado_.itens.removeAt(posicao);
  redesenhar();
}

void NfeEmissaoDialog::adicionarItemManualmente() {
  if (parametros_.isDerivada) return;
  // The new line enters the state first and the page is redrawn, so it is visible behind the form.
  // Passing true makes the form take the line away again if the user gives up.
  const int n = estado_.adicionarItemManual();
  redesenhar();
  abrirFormularioItem(n, true);
}

void NfeEmissaoDialog::limparItens() {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoLimparItens"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Limpar todos os itens?"));
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("Limpar todos os itens?")));
  v->addWidget(new QLabel(QStringLiteral("Deseja remover todos os itens adicionados nesta nota fiscal?")));
  auto* bb = new QDialogButtonBox;
  bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  auto* limpar = bb->addButton(QStringLiteral("Limpar"), QDialogButtonBox::AcceptRole);
  limpar->setObjectName(QStringLiteral("confirmarLimpar"));
  limpar->setStyleSheet(QStringLiteral("color:#DC2626;"));
  connect(bb, &QDialogButtonBox::rejected, d, &QDialog::reject);
  connect(bb, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QPointer<NfeEmissaoDialog> self(this);
  // The dialog opens without blocking, so the clearing waits for its accepted signal; closing it
  // in any other way changes nothing. The lines leave the state first and the redraw then shows
  // the empty hint.
  connect(d, &QDialog::accepted, this, [self] {
    if (!self) return;
    self->estado_.itens.clear();
    self->redesenhar();
  });
  v->addWidget(bb);
  d->open();
}

// ---- recipient

void NfeEmissaoDialog::selecionarCliente(const ClienteModel& c) {
  // The state receives the readers along with the customer and fills the recipient's data. The
  // redraw is needed because the fields on screen copy the state only when they are built.
  estado_.selecionarCliente(c, leituras_);
  redesenhar();
}

void NfeEmissaoDialog::abrirBuscaCliente() {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoSelecionarCliente"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Selecionar Cliente"));
  d->resize(480, 420);
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("Selecionar Cliente")));
  QPointer<NfeEmissaoDialog> self(this);
  if (estado_.clientes.isEmpty()) {
    v->addWidget(new QLabel(QStringLiteral("Nenhum cliente cadastrado")));
  } else {
    auto* lista = new QListWidget;
    lista->setObjectName(QStringLiteral("listaClientesNfe"));
    for (const auto& c : estado_.clientes) {
      auto* it =
          new QListWidgetItem(c.nome + QStringLiteral("\n") + c.cpfCnpj.value_or(QStringLiteral("Sem CPF/CNPJ")) +
                              QStringLiteral(" • ") + c.cidadeNome.value_or(QString()));
      it->setData(Qt::UserRole, c.id);
      lista->addItem(it);
    }
    nfeAoEscolher(lista, d, [self, d](QListWidgetItem* it) {
      if (!self) return;
      for (const auto& c : self->estado_.clientes)
        if (c.id == it->data(Qt::UserRole).toString()) {
          // Copied because `c` refers to an element of the state's own list, while closing the
          // dialog and selecting the customer both run other code before the value is last used.
          const ClienteModel escolhido = c;
          d->accept();
          self->selecionarCliente(escolhido);
          return;
        }
    });
    v->addWidget(lista, 1);
  }
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  // Enter belongs to the list's highlighted row, never to this button
  cancelar->setAutoDefault(false);
  connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
  v->addWidget(cancelar, 0, Qt::AlignRight);
  d->open();
}

void NfeEmissaoDialog::abrirNovoCliente() {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoNovoClienteNfe"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Novo Cliente Rápido"));
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("Novo Cliente Rápido")));
  auto* nome = nfeEntrada({}, "novoClienteNome");
  auto* doc = nfeEntrada({}, "novoClienteDocumento");
  auto* cel = nfeEntrada({}, "novoClienteCelular");
  v->addWidget(nfeRotulado(QStringLiteral("Nome / Razão Social *"), nome));
  v->addWidget(nfeRotulado(QStringLiteral("CPF ou CNPJ *"), doc));
  v->addWidget(nfeRotulado(QStringLiteral("Celular / WhatsApp"), cel));
  auto* bb = new QDialogButtonBox;
  bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  // With ActionRole the button does not accept the dialog, so its own handler decides when to
  // close. After a failed registration the form stays open with what was typed.
  auto* ok = bb->addButton(QStringLiteral("Cadastrar e Selecionar"), QDialogButtonBox::ActionRole);
  ok->setObjectName(QStringLiteral("novoClienteCadastrar"));
  connect(bb, &QDialogButtonBox::rejected, d, &QDialog::reject);
  QPointer<NfeEmissaoDialog> self(this);
  QPointer<QDialog> dp(d);
  connect(ok, &QPushButton::clicked, d, [self, dp, nome, doc, cel] {
    // A name made only of spaces counts as empty, and the click then does nothing. The dialog
    // stays open for the user to fill it in.
    if (!self || nome->text().trimmed().isEmpty()) return;
    ClienteModel c;
    c.id = UuidUtil::v7();
    c.syncId = c.id;
    c.nome = nome->text().trimmed();
    c.cpfCnpj = doc->text().trimmed();
    c.celular = cel->text().trimmed();
    c.estadoSigla = self->estado_.ufDestinatario;
    c.criadoEm = QDateTime::currentDateTime();
    c.atualizadoEm = c.criadoEm;
    try {
      const ClienteRepository repo = novoClienteRepository();
      cadastrarClienteComDireito(c);
      // The customer is read back before being used, so a write that left nothing behind does not
      // put an unregistered customer on the note.
      if (!repo.getClienteById(c.id)) return;  // not read back: nothing is selected
      // The page's list is replaced so that the new customer can be found in the search as well.
      // It happens before the selection below, whose redraw builds the page from this state.
      self->estado_.clientes = repo.getClientes(100);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[NFeEmissao] Erro ao cadastrar cliente: ") + QString::fromUtf8(e.what()));
      AppToast::error(dp ? static_cast<QWidget*>(dp) : self,
                      QStringLiteral("Erro ao cadastrar cliente: ") + QString::fromUtf8(e.what()));
      return;
    }
    if (dp) dp->accept();
    self->selecionarCliente(c);
  });
  v->addWidget(bb);
  d->open();
}

// ---- item form

void NfeEmissaoDialog::abrirFormularioItem(int posicao, bool novo) {
  // The position is checked because the form is opened by index. The dialog works on its own copy
  // of the line: nothing reaches the state until Salvar Alterações, and the copy also supplies the
  // values used when a number cannot be read.
  if (posicao < 0 || posicao >= estado_.itens.size()) return;
  const NfeItemUi item = estado_.itens[posicao];
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("formularioItemNfe"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->resize(820, 560);
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("Item #%1: %2").arg(posicao + 1).arg(item.descricao)));
  auto* sub = new QLabel(QStringLiteral("Código: ") + item.codigo + QStringLiteral(" • NCM: ") + item.ncm +
                         QStringLiteral(" • CFOP: ") + item.cfop);
  sub->setStyleSheet(kNfeRotuloCss);
  v->addWidget(sub);
  auto* abas = new QTabWidget;
  abas->setObjectName(QStringLiteral("abasItemNfe"));
  v->addWidget(abas, 1);

  auto* geral = new QWidget;
  auto* gg = new QGridLayout(geral);
  auto* codigo = nfeEntrada(item.codigo, "itemCodigo");
  auto* barras = nfeEntrada(item.codigoBarras.value_or(QString()), "itemBarras");
  auto* unidade = nfeEntrada(item.unidade, "itemUnidade");
  auto* descricao = nfeEntrada(item.descricao, "itemDescricao");
  auto* ncm = nfeEntrada(item.ncm, "itemNcm");
  auto* cest = nfeEntrada(item.cest.value_or(QString()), "itemCest");
  auto* cfop = nfeEntrada(item.cfop, "itemCfop");
  auto* qtd = nfeEntrada(nfeDuasCasas(item.quantidade), "itemQuantidade");
  auto* vlr = nfeEntrada(nfeDuasCasas(item.valorUnitario), "itemValor");
  auto* desc = nfeEntrada(nfeDuasCasas(item.desconto), "itemDesconto");
  auto* acr = nfeEntrada(nfeDuasCasas(item.acrescimo), "itemAcrescimo");
  gg->addWidget(nfeRotulado(QStringLiteral("Código do Produto *"), codigo), 0, 0);
  gg->addWidget(nfeRotulado(QStringLiteral("Código de Barras (GTIN/EAN)"), barras), 0, 1);
  gg->addWidget(nfeRotulado(QStringLiteral("Unidade *"), unidade), 0, 2);
  gg->addWidget(nfeRotulado(QStringLiteral("Descrição Completa do Produto *"), descricao), 1, 0, 1, 4);
  gg->addWidget(nfeRotulado(QStringLiteral("NCM (8 dígitos) *"), ncm), 2, 0);
  gg->addWidget(nfeRotulado(QStringLiteral("CEST (opcional)"), cest), 2, 1);
  gg->addWidget(nfeRotulado(QStringLiteral("CFOP *"), cfop), 2, 2);
  gg->addWidget(nfeRotulado(QStringLiteral("Quantidade *"), qtd), 3, 0);
  gg->addWidget(nfeRotulado(QStringLiteral("Valor Unitário (R$) *"), vlr), 3, 1);
  gg->addWidget(nfeRotulado(QStringLiteral("Desconto (R$)"), desc), 3, 2);
  gg->addWidget(nfeRotulado(QStringLiteral("Acréscimo (R$)"), acr), 3, 3);
  auto* faixa = new QLabel;
  faixa->setObjectName(QStringLiteral("itemResumo"));
  gg->addWidget(faixa, 4, 0, 1, 4);
  gg->setRowStretch(5, 1);
  abas->addTab(geral, QStringLiteral("1. Dados Gerais do Produto"));

  auto* imp = new QWidget;
  auto* gi = new QGridLayout(imp);
  // Builds a box whose code is kept in the "valor" property, and saving reads that property
  // instead of the selected row. For an ICMS code of "40", which the list lacks, the box shows its
  // first entry while "valor" stays "40", and saving without touching the box writes "40" back.
  auto escolha = [](const QList<std::pair<QString, QString>>& ops, const QString& atual, const char* nome) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(nome));
    for (const auto& [valor, rotulo] : ops) c->addItem(rotulo, valor);
    const int i = c->findData(atual);
    c->setCurrentIndex(i < 0 ? 0 : i);
    // a code outside the list stays until the user picks one
    c->setProperty("valor", atual);
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c,
                     [c](int) { c->setProperty("valor", c->currentData().toString()); });
    return c;
  };
  auto* origem = escolha({{"0", "0 - Nacional"},
                          {"1", "1 - Estrangeira (Importação direta)"},
                          {"2", "2 - Estrangeira (Mercado interno)"},
                          {"3", "3 - Nacional (conteúdo imp > 40%)"}},
                         item.origem, "itemOrigem");
  auto* icms = escolha({{"101", "101 - Tributada c/ perm crédito"},
                        {"102", "102 - Tributada s/ perm crédito"},
                        {"103", "103 - Isenção Simples Nacional"},
                        {"500", "500 - ICMS cobrado antes por ST"},
                        {"900", "900 - Outros Simples Nacional"},
                        {"00", "00 - Tributada Integralmente (Normal)"},
                        {"20", "20 - Com Redução de Base"}},
                       item.csosnCstIcms, "itemCstIcms");
  const QList<std::pair<QString, QString>> pisCofins = {{"49", "49 - Outras Operações Saída"},
                                                        {"01", "01 - Operação Tributável Alíq Básica"},
                                                        {"04", "04 - Tributação Monofásica"},
                                                        {"06", "06 - Alíquota Zero"}};
  auto* pis = escolha(pisCofins, item.cstPis, "itemCstPis");
  auto* cofins = escolha(pisCofins, item.cstCofins, "itemCstCofins");
  auto* ipi = escolha({{"50", "50 - Saída Tributada"},
                       {"51", "51 - Saída Alíquota Zero"},
                       {"52", "52 - Saída Isenta"},
                       {"53", "53 - Saída Não-Tributada"},
                       {"99", "99 - Outras Saídas"}},
                      item.cstIpi.value_or(QStringLiteral("50")), "itemCstIpi");
  auto* aIcms = nfeEntrada(nfeDuasCasas(item.aliquotaIcms), "itemAliqIcms");
  auto* aPis = nfeEntrada(nfeDuasCasas(item.aliquotaPis), "itemAliqPis");
  auto* aCofins = nfeEntrada(nfeDuasCasas(item.aliquotaCofins), "itemAliqCofins");
  auto* aIpi = nfeEntrada(nfeDuasCasas(item.aliquotaIpi), "itemAliqIpi");
  auto caixaValor = [](const char* nome) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(nome));
    l->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:6px;padding:8px;font-weight:700;"));
    return l;
  };
  auto* vIcms = caixaValor("itemValorIcms");
  auto* vPis = caixaValor("itemValorPis");
  auto* vCofins = caixaValor("itemValorCofins");
  auto* vIpi = caixaValor("itemValorIpi");
  gi->addWidget(nfeTitulo(QStringLiteral("ICMS (Imposto sobre Circulação de Mercadorias e Serviços)")), 0, 0, 1, 4);
  gi->addWidget(nfeRotulado(QStringLiteral("Origem da Mercadoria"), origem), 1, 0);
  gi->addWidget(nfeRotulado(QStringLiteral("CST / CSOSN do ICMS"), icms), 1, 1);
  gi->addWidget(nfeRotulado(QStringLiteral("Alíq ICMS (%)"), aIcms), 1, 2);
  gi->addWidget(nfeRotulado(QStringLiteral("Valor ICMS"), vIcms), 1, 3);
  gi->addWidget(nfeTitulo(QStringLiteral("PIS & COFINS (Contribuições Sociais)")), 2, 0, 1, 4);
  gi->addWidget(nfeRotulado(QStringLiteral("CST PIS"), pis), 3, 0);
  gi->addWidget(nfeRotulado(QStringLiteral("Alíq PIS (%)"), aPis), 3, 1);
  gi->addWidget(nfeRotulado(QStringLiteral("Valor PIS"), vPis), 3, 2);
  gi->addWidget(nfeRotulado(QStringLiteral("CST COFINS"), cofins), 4, 0);
  gi->addWidget(nfeRotulado(QStringLiteral("Alíq COFINS (%)"), aCofins), 4, 1);
  gi->addWidget(nfeRotulado(QStringLiteral("Valor COFINS"), vCofins), 4, 2);
  gi->addWidget(nfeTitulo(QStringLiteral("IPI (Imposto sobre Produtos Industrializados)")), 5, 0, 1, 4);
  gi->addWidget(nfeRotulado(QStringLiteral("CST IPI"), ipi), 6, 0);
  gi->addWidget(nfeRotulado(QStringLiteral("Alíq IPI (%)"), aIpi), 6, 1);
  gi->addWidget(nfeRotulado(QStringLiteral("Valor IPI"), vIpi), 6, 2);
  gi->setRowStretch(7, 1);
  abas->addTab(imp, QStringLiteral("2. Impostos (ICMS, PIS, COFINS, IPI)"));

  auto* ibpt = new QWidget;
  auto* vi = new QVBoxLayout(ibpt);
  auto* ibptTexto = new QLabel;
  ibptTexto->setObjectName(QStringLiteral("itemIbpt"));
  // Plain text, because the label includes the NCM as typed, and markup in it must not be
  // interpreted.
  ibptTexto->setTextFormat(Qt::PlainText);
  vi->addWidget(ibptTexto);
  vi->addStretch(1);
  abas->addTab(ibpt, QStringLiteral("3. Tributos IBPT (Lei 12.741)"));

  const QString ufDest = estado_.ufDestinatario;
  // Captures the field pointers, the original line and the destination UF by value, since it runs
  // long after this method has returned. The labels it fills are a preview only; the state is not
  // changed until the form is saved.
  auto recalcular = [=] {
    const double q = nfeLerNumero(qtd->text()).value_or(item.quantidade);
    const double p = nfeLerNumero(vlr->text()).value_or(item.valorUnitario);
    const double dd = nfeLerNumero(desc->text()).value_or(item.desconto);
    const double a = nfeLerNumero(acr->text()).value_or(item.acrescimo);
    // The base of all the percentages shown. With a quantity of 2 at 10,00, a discount of 1,00 and
    // a surcharge of 0,50 it is 20 - 1 + 0.50 = 19.50, and an ICMS rate of 18 then shows 19.50 *
    // 18 / 100 = 3.51.
    const double liq = q * p - dd + a;
    faixa->setText(QStringLiteral("Subtotal: %1   Desconto: %2   Total Líquido do Item: %3")
                       .arg(nfeReais(q * p), nfeReais(nfeLerNumero(desc->text()).value_or(0)), nfeReais(liq)));
    auto valor = [liq](QLineEdit* t) { return nfeReais(nfeLerNumero(t->text()).value_or(0) * liq / 100); };
    // a code whose group has no ICMS takes no rate: the field is closed and reads zero
    const bool comAliquota = IcmsDoGrupo::temAliquota(icms->property("valor").toString());
    aIcms->setEnabled(comAliquota);
    // setText does not raise textEdited, so writing the zero here does not start another
    // recalculation. It has to come before the ICMS value is worked out, which reads this same
    // field.
    if (!comAliquota && nfeLerNumero(aIcms->text()).value_or(0) != 0) aIcms->setText(nfeDuasCasas(0));
    vIcms->setText(valor(aIcms));
    vPis->setText(valor(aPis));
    vCofins->setText(valor(aCofins));
    vIpi->setText(valor(aIpi));
    // An unknown destination is passed as absent and not as an empty text, so the service is told
    // plainly that there is no UF.
    const FiscalIbptAliquota al = FiscalIbptService::instance().obterAliquota(
        ncm->text().trimmed(), ufDest.isEmpty() ? std::nullopt : std::optional<QString>(ufDest));
    const double fed = al.nacionalFederal * liq / 100;
    const double est = al.estadual * liq / 100;
    const double tot = fed + est;
    // All values go in through one arg call, which fills the places in a single pass, so a "%"
    // typed in the NCM is not taken for a place to fill. The total percentage divides by 1 when
    // the net value is zero or negative, which avoids a division by zero.
    ibptTexto->setText(QStringLiteral("Metodologia IBPT / Lei Federal nº 12.741/2012    NCM: %1\n"
                                      "Cálculo da carga tributária aproximada incidente sobre esta mercadoria:\n\n"
                                      "Tributos Federais (%2%)  %3\nTributos Estaduais (%4%)  %5\n"
                                      "Tributos Municipais (0,00%)  %6\n\n"
                                      "Total Aproximado de Tributos (%7%)  %8\n\nFonte Oficial: %9 (%10 / Versão %11)")
                           .arg(ncm->text().trimmed(), nfeDuasCasas(al.nacionalFederal), nfeReais(fed),
                                nfeDuasCasas(al.estadual), nfeReais(est), nfeReais(0),
                                nfeDuasCasas(tot / (liq > 0 ? liq : 1) * 100), nfeReais(tot), al.fonte, al.chave,
                                al.versao));
  };
  for (QLineEdit* e :
       {codigo, barras, unidade, descricao, ncm, cest, cfop, qtd, vlr, desc, acr, aIcms, aPis, aCofins, aIpi})
    connect(e, &QLineEdit::textEdited, d, recalcular);
  connect(icms, qOverload<int>(&QComboBox::activated), d, recalcular);
  // Run once by hand, because no signal has fired yet and the labels are still empty.
  recalcular();

  auto* bb = new QDialogButtonBox;
  bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  auto* salvar = bb->addButton(QStringLiteral("Salvar Alterações"), QDialogButtonBox::AcceptRole);
  salvar->setObjectName(QStringLiteral("itemSalvar"));
  connect(bb, &QDialogButtonBox::rejected, d, &QDialog::reject);
  QPointer<NfeEmissaoDialog> self(this);
  if (novo)
    // a line added for the form and never saved is not the user's: Cancelar or Escape take it back
    connect(d, &QDialog::rejected, this, [self, posicao, id = item.id] {
      // The position alone could by now belong to another line, so the id must match as well
      // before anything is removed. If the line has already gone there is nothing to undo.
      if (!self || posicao >= self->estado_.itens.size() || self->estado_.itens.at(posicao).id != id) return;
      self->estado_.itens.removeAt(posicao);
      self->redesenhar();
    });
  connect(bb, &QDialogButtonBox::accepted, d, [=] {
    // The lines can change while the form is open. If the position no longer exists the form
    // closes as cancelled, without writing anything.
    if (!self || posicao >= self->estado_.itens.size()) return d->reject();
    NfeItemUi& i = self->estado_.itens[posicao];
    i.descricao = descricao->text().trimmed();
    i.codigo = codigo->text().trimmed();
    // A barcode left blank is stored as absent and not as an empty text, and the CEST below is
    // treated the same way.
    i.codigoBarras =
        barras->text().trimmed().isEmpty() ? std::nullopt : std::optional<QString>(barras->text().trimmed());
    i.unidade = unidade->text().trimmed().toUpper();
    i.ncm = ncm->text().trimmed();
    i.cest = cest->text().trimmed().isEmpty() ? std::nullopt : std::optional<QString>(cest->text().trimmed());
    i.cfop = cfop->text().trimmed();
    // A number that cannot be read leaves the line's earlier value in place, which matches what
    // the preview showed by falling back to the original line.
    auto ler = [](QLineEdit* t, double& alvo) {
      if (auto v = nfeLerNumero(t->text())) alvo = *v;
    };
    ler(qtd, i.quantidade);
    ler(vlr, i.valorUnitario);
    ler(desc, i.desconto);
    ler(acr, i.acrescimo);
    i.origem = origem->property("valor").toString();
    i.csosnCstIcms = icms->property("valor").toString();
    i.cstPis = pis->property("valor").toString();
    i.cstCofins = cofins->property("valor").toString();
    i.cstIpi = ipi->property("valor").toString();
    ler(aIcms, i.aliquotaIcms);
    // Follows the assignment of the code and the reading of the rate, so it has the last word: a
    // code whose group takes no rate is stored with zero even if the field held another figure.
    if (!IcmsDoGrupo::temAliquota(i.csosnCstIcms)) i.aliquotaIcms = 0;
    ler(aPis, i.aliquotaPis);
    ler(aCofins, i.aliquotaCofins);
    ler(aIpi, i.aliquotaIpi);
    // The dialog closes before the page is rebuilt. The handler of its finished signal only queues
    // its work, so by the time it looks for the focus the new body is in place.
    d->accept();
    self->redesenhar();
  });
  v->addWidget(bb);
  // closed, the form leaves the keys on the page: where they were, or in the product search
  connect(d, &QDialog::finished, this, [self] {
    // Queued for the next turn of the event loop, when the dialog is hidden and the redraw has
    // ended. If the redraw already gave the focus back to a visible part of the page, it is left
    // there.
    QTimer::singleShot(0, self, [self] {
      if (!self || !self->isVisible() || !self->corpo_) return;
      if (QWidget* foco = QApplication::focusWidget(); foco && self->isAncestorOf(foco) && foco->isVisible()) return;
      self->window()->activateWindow();
      if (auto* busca = self->corpo_->findChild<QLineEdit*>(QStringLiteral("nfeBuscaProduto")))
        busca->setFocus(Qt::OtherFocusReason);
    });
  });
  d->open();
  // the form opens on its first field, so what is typed at once lands there
  codigo->setFocus(Qt::OtherFocusReason);
  codigo->selectAll();
}

// ---- emission

void NfeEmissaoDialog::emitirNfe() {
  // A second request during a transmission is ignored, which matters because F4-style keys and
  // slow redraws can outrun the disabled button. The outbox given to the page is used if there is
  // one, otherwise the default one.
  if (emitindo_) return;
  OutboxPort* outbox = leituras_.outbox ? leituras_.outbox : &SyncOutboxPort::padrao();
  std::function<bool(const QString&)> existe = [outbox](const QString& id) {
    return ProdutoRepository(*outbox).exists(id);
  };
  // The answer is either a text, the reason why the note cannot be issued, or the complete
  // request. Nothing is sent in the first case: the text is shown as a warning and the page stays
  // as it was.
  std::variant<QString, NfeEmissaoPedido> r;
  try {
    r = estado_.montarEmissao(leituras_, existe);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[NFeEmissao] Erro: ") + QString::fromUtf8(e.what()));
    AppToast::error(this, QStringLiteral("Erro ao emitir NF-e: ") + QString::fromUtf8(e.what()));
    return;
  }
  if (auto* msg = std::get_if<QString>(&r)) {
    AppToast::warning(this, *msg);
    return;
  }
  redesenhar();  // the IBGE code may have been filled
  executarEmissao(std::get<NfeEmissaoPedido>(std::move(r)));
}

void NfeEmissaoDialog::executarEmissao(NfeEmissaoPedido pedido) {
  emitindo_ = true;
  // Taken when sending starts, because the page can still be edited during the transmission. If
  // the note is issued, this snapshot becomes the reference, so what was sent counts as stored
  // while anything typed afterwards still counts as work.
  const QString retrato = estado_.retratoDaEdicao();
  redesenhar();
  QPointer<NfeEmissaoDialog> self(this);
  OutboxPort* outbox = leituras_.outbox ? leituras_.outbox : &SyncOutboxPort::padrao();
  runInBackground<ResultadoEmissaoDocumentoFiscal>(
      this,
      [pedido, outbox]() {
        // issuing is the NF-e's own right, asked before anything is written and held on this thread
        // while the outcome is written on the note and on its sale
        const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
            {.codigo = QStringLiteral("FISCAL_NFE_EMIT"), .descricao = QStringLiteral("emitir NF-e")});
        // a product the page names and the register lacks is registered: the product register's right
        std::optional<GuardaDeAcesso::Resultado> cadastro;
        if (!pedido.produtosAusentes.isEmpty())
          cadastro = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("cadastrar os produtos da NF-e"));
        const ProdutoRepository produtos(*outbox);
        // The missing products are registered before the note is sent, and each is read back at
        // once. One that was not stored throws here, so the note is not transmitted with a product
        // the register lacks.
        for (const ProdutoModel& p : pedido.produtosAusentes) {
          produtos.insert(p);
          if (!produtos.exists(p.id))
            throw AppException(QStringLiteral("o produto \"") + p.descricao + QStringLiteral("\" não foi gravado."));
        }
        auto& servico = FiscalDocumentService::instance();
        // Both routes receive the same sale and options. The flag picks the service method for a
        // note derived from an existing sale or the one for a complete emission.
        return pedido.derivada ? servico.emitirNfeDerivadaDeVenda(pedido.venda, pedido.opcoes)
                               : servico.processarEmissaoNfe55Completa(pedido.venda, pedido.opcoes);
      },
      [self, retrato](ResultadoEmissaoDocumentoFiscal r, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before the redraw, which reads it to bring the Emitir button back, and for a
        // failed run as well as a good one, so the user can try again.
        self->emitindo_ = false;
        // Recorded only when the service returned a result; after an exception `r` says nothing
        // about the note. It comes before the redraw so that the page shows what the outcome
        // changed in the state.
        if (!erro) self->estado_.registrarDesfecho(r);
        // an authorised note, or one the authority holds and will be asked about, lives in its record
        if (!erro && (r.autorizado || r.codigo == QLatin1String("PROCESSAMENTO_INDETERMINADO")))
          self->retratoGuardado_ = retrato;
        self->redesenhar();
        if (erro) {
          const QString t = describeException(erro);
          Log::warn(QStringLiteral("[NFeEmissao] Erro: ") + t);
          AppToast::error(self, QStringLiteral("Erro ao emitir NF-e: ") + t);
        } else if (r.autorizado) {
          self->exibirSucessoAutorizacao(r);
        } else if (r.codigo == QLatin1String("PROCESSAMENTO_INDETERMINADO")) {
          self->exibirAvisoProcessamento(r);
        } else {
          self->exibirFalhaEmissao(r);
        }
        // Emitted last and for every outcome, so a listener finds the state, the page and the
        // message for the user already settled.
        emit self->emissaoConcluida();
      });
}

void NfeEmissaoDialog::exibirSucessoAutorizacao(const ResultadoEmissaoDocumentoFiscal& r) {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoNfeAutorizada"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("NF-e Emitida e Autorizada!")));
  // A reference into the result, which lives only as long as this call. The print handler below
  // captures `doc` by value, and that copies the document itself, so the dialog can use it later.
  const std::optional<FiscalDocumentoModel>& doc = r.documento;
  auto* num = new QLabel(QStringLiteral("Número: ") + (doc ? QString::number(doc->numero) : QStringLiteral("—")) +
                         QStringLiteral(" • Série: ") + (doc ? doc->serie : QStringLiteral("—")));
  num->setObjectName(QStringLiteral("nfeAutorizadaNumero"));
  v->addWidget(num);
  auto* prot = new QLabel(QStringLiteral("Protocolo SEFAZ: ") + nfeTextoOuTraco(r.protocolo));
  prot->setObjectName(QStringLiteral("nfeAutorizadaProtocolo"));
  prot->setStyleSheet(QStringLiteral("font-weight:700;"));
  v->addWidget(prot);
  if (r.autorizador && !r.autorizador->isEmpty()) {
    auto* a = new QLabel(QStringLiteral("Autorizador: ") + *r.autorizador);
    a->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;"));
    v->addWidget(a);
  }
  v->addWidget(new QLabel(QStringLiteral("Chave de Acesso:")));
  auto* chave = new QLineEdit(r.chaveAcesso.value_or(QString()));
  chave->setObjectName(QStringLiteral("nfeAutorizadaChave"));
  chave->setReadOnly(true);
  chave->setStyleSheet(QStringLiteral("font-family:monospace;"));
  v->addWidget(chave);
  auto* h = new QHBoxLayout;
  QPointer<NfeEmissaoDialog> self(this);
  auto* copiar = new QPushButton(QStringLiteral("Copiar Chave"));
  const std::optional<QString> chaveAcesso = r.chaveAcesso;
  connect(copiar, &QPushButton::clicked, d, [self, chaveAcesso] {
    if (!self || !chaveAcesso || chaveAcesso->isEmpty()) return;
    QApplication::clipboard()->setText(*chaveAcesso);
    AppToast::info(self, QStringLiteral("Chave copiada!"));
  });
  auto* imprimir = new QPushButton(QStringLiteral("Imprimir DANFE"));
  imprimir->setObjectName(QStringLiteral("nfeAutorizadaImprimir"));
  connect(imprimir, &QPushButton::clicked, d, [self, d, doc] {
    d->accept();
    if (!self || !doc) return;
    FiscalDocumentoModel alvo = *doc;
    // The document in the result may have been read before its final status was written. In that
    // case the stored record is read again; if that fails or finds nothing, the copy at hand is
    // shown, so printing is still offered.
    if (alvo.statusFiscal != StatusDocumentoFiscal::autorizado) {
      try {
        if (auto fresco = FiscalDocumentoRepository().obterPorId(alvo.id)) alvo = *fresco;
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[NFeEmissao] Erro ao reler documento: ") + QString::fromUtf8(e.what()));
      }
    }
    self->visualizarDanfe(alvo);
  });
  auto* fechar = new QPushButton(QStringLiteral("Fechar"));
  fechar->setObjectName(QStringLiteral("nfeAutorizadaFechar"));
  // Closing this dialog also leaves the page, since the note is done. The page goes through
  // fechar_ directly and not through voltarDaPagina, so no question about unsaved changes is asked
  // here.
  connect(fechar, &QPushButton::clicked, d, [self, d] {
    d->accept();
    if (self && self->fechar_) self->fechar_();
  });
  h->addWidget(copiar);
  h->addWidget(imprimir);
  h->addWidget(fechar);
  v->addLayout(h);
  devolverTeclasAoFechar(d);
  d->open();
}

// For an outcome not yet known. semResposta chooses the wording in all three texts, so the dialog
// speaks of a received batch only when the authority answered. The dialog changes nothing itself;
// OK closes it and the page stays open.
void NfeEmissaoDialog::exibirAvisoProcessamento(const ResultadoEmissaoDocumentoFiscal& r) {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoLoteProcessamento"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(d);
  // what is known: the authority took the batch, or nothing came back within the limit
  v->addWidget(
      nfeTitulo(r.semResposta ? QStringLiteral("SEFAZ sem Resposta") : QStringLiteral("Lote em Processamento")));
  auto* t = new QLabel(
      r.semResposta
          ? QStringLiteral("Nenhuma resposta da SEFAZ chegou dentro do tempo limite: ainda não se sabe se a NF-e foi "
                           "recebida.")
          : QStringLiteral("A SEFAZ recebeu a NF-e e está processando o lote assincronamente (cStat 103/105)."));
  t->setObjectName(QStringLiteral("nfeProcessamentoTexto"));
  t->setWordWrap(true);
  v->addWidget(t);
  auto* s = new QLabel(r.semResposta ? QStringLiteral("A NF-e será consultada na SEFAZ automaticamente, antes de "
                                                      "qualquer novo envio; o resultado aparece em Documentos Fiscais.")
                                     : QStringLiteral("A consulta de autorização será concluída em segundo plano."));
  s->setObjectName(QStringLiteral("nfeProcessamentoDetalhe"));
  s->setWordWrap(true);
  s->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;"));
  v->addWidget(s);
  auto* ok = new QPushButton(QStringLiteral("OK"));
  connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  v->addWidget(ok, 0, Qt::AlignRight);
  devolverTeclasAoFechar(d);
  d->open();
}

// Used by the outcome dialogs. It connects to finished, which covers accepting, cancelling and
// Escape alike, and acts only when no visible part of the page has the focus once the popup is
// gone.
void NfeEmissaoDialog::devolverTeclasAoFechar(QDialog* popup) {
  QPointer<NfeEmissaoDialog> self(this);
  connect(popup, &QDialog::finished, this, [self] {
    // the focused part of the page may have been rebuilt while the popup was up: without a
    // focused part here, Escape and the page's keys would need a click first
    QTimer::singleShot(0, self, [self] {
      if (!self || !self->isVisible()) return;
      QWidget* foco = QApplication::focusWidget();
      if (foco && self->isAncestorOf(foco) && foco->isVisible()) return;
      self->window()->activateWindow();
      // If no opening field takes the focus, the page itself does, so that key presses still reach
      // it.
      if (!AppKeyboardNavigation::focusOpeningField(self)) self->setFocus(Qt::OtherFocusReason);
    });
  });
}

// Gathers what is known about the failed attempt, partly from the result and partly from the form,
// and lets the resolver turn it into a message for the user. The number and series come from the
// state because a rejected attempt may bring no document.
void NfeEmissaoDialog::exibirFalhaEmissao(const ResultadoEmissaoDocumentoFiscal& r) {
  FiscalMessageContext c;
  c.tipoDocumento = QStringLiteral("NF-e");
  c.operacao = QStringLiteral("Emissão");
  c.mensagemSefaz = r.mensagem;
  c.status = r.codigo;
  c.daVenda = parametros_.venda.has_value();
  c.numero = estado_.numero.trimmed();
  c.modelo = QStringLiteral("55");
  c.serie = estado_.serie.trimmed();
  c.chaveAcesso = r.chaveAcesso;
  c.protocolo = r.protocolo;
  // Only a loaded configuration set to homologation gives that label; with no configuration the
  // text reads "Produção".
  c.ambiente = estado_.fiscalConfig && estado_.fiscalConfig->ambiente == AmbienteFiscal::homologacao
                   ? QStringLiteral("Homologação")
                   : QStringLiteral("Produção");
  auto* ctrl = new OperationProgressController({}, QStringLiteral("Resultado retornado pela SEFAZ"),
                                               QStringLiteral("Emissão da NF-e"), this);
  ctrl->setObjectName(QStringLiteral("progressoEmissaoNfe"));
  // The controller is finished with the error before the dialog is shown, so the dialog opens
  // directly on the result and not on a running progress.
  ctrl->finishError(FiscalMessageResolver::resolve(c));
  OperationProgressDialog::show(this, ctrl);
}

// ---- draft and preview

void NfeEmissaoDialog::salvarRascunho() {
  // The issuing company is the only thing a draft requires here: unlike the preview and the XML
  // copy, it is accepted without items.
  if (!estado_.empresa) {
    AppToast::warning(this, QStringLiteral("Não é possível salvar rascunho: Empresa emitente não configurada."));
    return;
  }
  // The document is built on this thread from the present state, so the worker gets a finished
  // copy. The snapshot on the next line is taken at the same moment and therefore describes
  // exactly what is written.
  const FiscalDocumentoModel doc = estado_.documentoRascunho();
  const QString retrato = estado_.retratoDaEdicao();
  QPointer<NfeEmissaoDialog> self(this);
  OutboxPort* outbox = leituras_.outbox ? leituras_.outbox : &SyncOutboxPort::padrao();
  runInBackground<bool>(
      this,
      [doc, outbox] {
        // a draft of an NF-e is the start of its emission
        const auto ato = GuardaDeAcesso::exigir(
            {.codigo = QStringLiteral("FISCAL_NFE_EMIT"), .descricao = QStringLiteral("salvar rascunho de NF-e")});
        FiscalDocumentoRepository::Dependencias dep;
        dep.outbox = outbox;
        FiscalDocumentoRepository(dep).salvarRascunho(doc);
        return true;
      },
      [self, retrato](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro ao persistir rascunho: ") + describeException(erro));
        } else {
          // what the draft holds is kept; an edit made while it was written is not
          self->retratoGuardado_ = retrato;
          AppToast::success(self,
                            QStringLiteral("Rascunho da NF-e Modelo 55 persistido com sucesso no banco de dados!"));
        }
        emit self->rascunhoSalvo();
      });
}

void NfeEmissaoDialog::visualizarDanfe(const std::optional<FiscalDocumentoModel>& doc) {
  // Comes first because the company is dereferenced when the print dialog is opened below.
  if (!estado_.empresaComCnpjValido()) {
    AppToast::warning(this, QStringLiteral("Não é possível pré-visualizar a NF-e: Configure os dados e CNPJ da empresa "
                                           "emitente."));
    return;
  }
  // Items are required only when the preview is built from the form. A document passed in, such as
  // the one just authorised, is shown as it is, whatever the form holds now.
  if (!doc && estado_.itens.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Não é possível pré-visualizar a NF-e: Adicione pelo menos um item."));
    return;
  }
  const FiscalDocumentoModel alvo = doc ? *doc : estado_.documentoPreVisualizacao();
  ModalImpressaoExportacao::abrirParaDocumentoFiscal(this, alvo, *estado_.empresa, std::nullopt, estado_.fiscalConfig,
                                                     TipoOpcaoImpressao::a4);
}

// ---- imports and XML copy

void NfeEmissaoDialog::importarXml() {
  const std::optional<QString> caminho =
      SeletorArquivos::escolherArquivo(QStringLiteral("Importar de XML"), QStringLiteral("Arquivos XML (*.xml)"));
  // Giving up on the file choice ends here without a message. The import itself is a separate
  // method that takes a path, so it can run without the file picker.
  if (!caminho || caminho->isEmpty()) return;
  importarXmlDe(*caminho);
}

void NfeEmissaoDialog::importarXmlDe(const QString& caminho) {
  try {
    QFile f(caminho);
    // The size is checked before the file is opened, so an oversized one is refused without being
    // read. The message turns the limit into megabytes by whole division.
    if (f.size() > NfeXmlParserService::kTamanhoMaximoBytes)
      throw AppException(QStringLiteral("o arquivo excede o tamanho máximo de %1 MB.")
                             .arg(NfeXmlParserService::kTamanhoMaximoBytes / (1024 * 1024)));
    if (!f.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("não foi possível ler o arquivo."));
    // The read is bounded too, whatever size was reported above: at most one byte over the limit
    // comes into memory even if the file grew in the meantime.
    const QByteArray bytes = f.read(NfeXmlParserService::kTamanhoMaximoBytes + 1);
    const NfeItensXmlLidos lidos = lerItensNfeXml(bytes);
    // "det" is the element that holds one item of an NF-e. An XML without any leaves the page's
    // lines as they were, and the end of the import is still signalled.
    if (lidos.elementosDet == 0) {
      emit importacaoConcluida();
      return;
    }
    estado_.aplicarItensXml(lidos);
    redesenhar();
    AppToast::success(this, QString::number(lidos.elementosDet) + QStringLiteral(" itens importados do XML \"") +
                                QFileInfo(caminho).fileName() + QStringLiteral("\"!"));
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao importar XML: ") + QString::fromUtf8(e.what()));
  }
  // Reached after a successful import and after an error already shown to the user, so a listener
  // hears the end either way.
  emit importacaoConcluida();
}

void NfeEmissaoDialog::importarDoPedido() {
  QList<VendaModel> vendas;
  try {
    // Read before any dialog is created, so a failure is only logged and no window opens half
    // filled.
    vendas = novoVendaRepository().getAll(15);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[NFeEmissao] Erro ao listar vendas: ") + QString::fromUtf8(e.what()));
    return;
  }
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("dialogoSelecionarVenda"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->resize(500, 400);
  auto* v = new QVBoxLayout(d);
  v->addWidget(nfeTitulo(QStringLiteral("Selecionar Pedido / Venda")));
  QPointer<NfeEmissaoDialog> self(this);
  if (vendas.isEmpty()) {
    v->addWidget(new QLabel(QStringLiteral("Nenhuma venda encontrada")), 1, Qt::AlignCenter);
  } else {
    auto* lista = new QListWidget;
    lista->setObjectName(QStringLiteral("listaVendasNfe"));
    for (const auto& venda : vendas) {
      auto* it = new QListWidgetItem(
          QStringLiteral("Venda nº ") + venda.numeroVenda + QStringLiteral(" - ") +
          CurrencyFormatter::formatCentavos(venda.totalCentavos) + QStringLiteral("\n") +
          QString::number(venda.itens.size()) + QStringLiteral(" itens • ") +
          (venda.clienteNome.value_or(QString()).isEmpty() ? QStringLiteral("Consumidor") : *venda.clienteNome) +
          QStringLiteral("   →"));
      lista->addItem(it);
    }
    nfeAoEscolher(lista, d, [self, d, lista, vendas](QListWidgetItem* it) {
      // Rows are added in the order of `vendas`, so the row number is also the index into the
      // captured copy. It is read before the dialog closes, while the list surely exists.
      const VendaModel escolhida = vendas[lista->row(it)];
      d->accept();
      if (!self) return;
      std::optional<VendaModel> lida;
      try {
        // The sale is read again by id before it is used; if it is not found, the copy from the
        // list serves. An exception is logged, and the page is redrawn in any case because the
        // state may already have been partly filled.
        lida = self->leituras_.venda(escolhida.id);
        self->estado_.preencherDadosDaVenda(lida ? *lida : escolhida, self->leituras_);
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[NFeEmissao] Erro ao importar venda: ") + QString::fromUtf8(e.what()));
      }
      self->redesenhar();
    });
    v->addWidget(lista, 1);
  }
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
  // Enter belongs to the list's highlighted row, never to this button
  cancelar->setAutoDefault(false);
  connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
  v->addWidget(cancelar, 0, Qt::AlignRight);
  d->open();
}

// Builds the XML from the form and puts it on the clipboard; no file is written and nothing is
// sent. The company and the fiscal settings are both dereferenced below, so they are checked
// first, then the items.
void NfeEmissaoDialog::salvarComoXml() {
  if (!estado_.empresa || !estado_.fiscalConfig) {
    AppToast::warning(this, QStringLiteral("Não é possível gerar XML: Configure a empresa e os parâmetros fiscais."));
    return;
  }
  if (estado_.itens.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Não é possível gerar XML: Adicione pelo menos um item à nota."));
    return;
  }
  try {
    const FiscalDocumentoModel doc = estado_.documentoXml();
    const QString xml = FiscalXmlBuilder::instance().construirXmlNfe55(doc, *estado_.empresa, *estado_.fiscalConfig);
    QApplication::clipboard()->setText(xml);
    AppToast::info(this, QStringLiteral("XML oficial SEFAZ da NF-e 4.00 copiado para a área de transferência!"));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[NFeEmissao] Erro ao gerar XML: ") + QString::fromUtf8(e.what()));
    AppToast::error(this, QStringLiteral("Erro ao gerar XML: ") + QString::fromUtf8(e.what()));
  }
}

void NfeEmissaoDialog::abrirConfiguracoesFiscais() {
  QPointer<NfeEmissaoDialog> self(this);
  // The company or the fiscal parameters may have changed in that screen, so the initial data is
  // loaded again when it reports back. The page may have closed by then, which the weak pointer
  // covers.
  abrirConfiguracaoFiscal(this, [self] {
    if (self) self->carregarDadosIniciais();
  });
}
