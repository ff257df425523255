/*
 * Lists the links between products and suppliers held by the purchase provider, and creates, edits
 * and removes them through dialogs. The constructor builds the fixed header, search box and empty
 * list, then resolver() connects to the provider, either at once or on the first show. From there
 * the provider drives the screen: its changed signal runs atualizar(), which throws the rows away
 * and rebuilds them from the current links. The dialogs write to the provider and leave the list
 * alone, so what is on screen follows the provider's state. Callbacks hold QPointers, since
 * dialogs, timers and buttons may fire after the object they refer to is gone.
 */
#include "screens/compras/produto_fornecedor_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// The label is created without a parent, so the caller has to put it in a layout or dialog that
// takes ownership. An empty style sets no sheet at all.
QLabel* pvTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

}  // namespace

ProdutoFornecedorScreen::ProdutoFornecedorScreen(ComprasDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // Runs before any widget is built, because the test at the end of the constructor depends on
  // whether a purchase provider is present by then.
  deps_.completar();
  setObjectName(QStringLiteral("ProdutoFornecedorScreen"));
  QPointer<ProdutoFornecedorScreen> self(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 20);
  auto* topo = new QHBoxLayout;
  auto* tv = new QVBoxLayout;
  tv->addWidget(pvTexto(QStringLiteral("Catálogo Produto-Fornecedor"),
                        QStringLiteral("font-size:22px; font-weight:800; color:#0F172A;")));
  subtitulo_ = pvTexto({}, QStringLiteral("color:#64748B;"));
  subtitulo_->setObjectName(QStringLiteral("subtituloVinculos"));
  tv->addWidget(subtitulo_);
  topo->addLayout(tv, 1);
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self && self->deps_.compras) self->deps_.compras->carregarVinculos();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  auto* novo = AppButton::primary(QStringLiteral("Novo Vínculo"), [self] {
    if (self) self->abrirModalVinculo();
  });
  novo->setIconName(QStringLiteral("add_link"));
  topo->addWidget(atualizar, 0, Qt::AlignTop);
  topo->addWidget(novo, 0, Qt::AlignTop);
  v->addLayout(topo);
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaVinculos"));
  busca_->setMinimumHeight(38);
  busca_->setPlaceholderText(QStringLiteral("Buscar por produto, fornecedor ou código no fornecedor..."));
  // Every edit of the text starts a load with the new text as its argument; the rows are not
  // filtered here but follow from the provider's next change.
  connect(busca_, &QLineEdit::textChanged, this, [self](const QString& t) {
    if (self && self->deps_.compras) self->deps_.compras->carregarVinculos(t);
  });
  v->addWidget(busca_);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  lista_ = new QVBoxLayout(corpo);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(0);
  scroll->setWidget(corpo);
  v->addWidget(scroll, 1);
  // Has to stay last: resolver() ends in atualizar(), which uses lista_ and subtitulo_. Without a
  // provider at this point, binding waits for showEvent().
  if (deps_.compras) resolver();
}

ProdutoFornecedorScreen::~ProdutoFornecedorScreen() = default;

void ProdutoFornecedorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Covers a screen built without a purchase provider. By the first show it normally sits in its
  // window, and resolverDe(this) searches starting from this widget.
  if (!resolvido_) resolver();
  // shown by the window's stack, the keys land on the first control of the chain (a button of
  // the header): the screen opens on its search instead
  if (abriu_) return;
  // Set on the first show, so coming back to the screen later leaves the focus where the user had
  // it.
  abriu_ = true;
  QPointer<ProdutoFornecedorScreen> self(this);
  // The zero timer waits for control to return to the event loop, after the stack has placed the
  // focus. It then moves the focus if a button of this screen holds it; a focused text field or a
  // widget outside the screen keeps the keys.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible() || !self->busca_) return;
    QWidget* foco = QApplication::focusWidget();
    if (foco && self->isAncestorOf(foco) && qobject_cast<QAbstractButton*>(foco))
      self->busca_->setFocus(Qt::OtherFocusReason);
  });
}

void ProdutoFornecedorScreen::resolver() {
  // Marked before the provider is looked up, so the search is made once: if none is found, later
  // shows do not try again and the signal cannot be connected twice.
  resolvido_ = true;
  deps_.resolverDe(this);
  if (!deps_.compras) return;
  connect(deps_.compras, &AppStateHolder::changed, this, &ProdutoFornecedorScreen::atualizar);
  QPointer<CompraProvider> c = deps_.compras;
  // The first load is put off to the event loop, so its change notifications do not arrive while
  // the constructor or showEvent() is still running. The provider has its own QPointer because it
  // can be destroyed before the timer fires.
  QTimer::singleShot(0, this, [c] {
    if (c) c->carregarVinculos();
  });
  // Draws the provider's present state right away instead of leaving the list blank until the load
  // reports a change.
  atualizar();
}

// Counts the widgets in the layout named "linhaVinculo", so the loading indicator, the empty
// message and the trailing stretch (whose widget() is null) add nothing. Rows waiting for deletion
// are not counted either, as atualizar() has already taken them out of the layout.
int ProdutoFornecedorScreen::linhasMostradas() const {
  int n = 0;
  for (int i = 0; i < lista_->count(); ++i)
    if (QWidget* w = lista_->itemAt(i)->widget()) n += w->objectName() == QLatin1String("linhaVinculo") ? 1 : 0;
  return n;
}

// Rebuilds the whole list, ending in one of three states: loading indicator, empty message or
// rows. It keeps nothing between calls, so it can run on any change.
void ProdutoFornecedorScreen::atualizar() {
  // takeAt() hands over the layout item, which must be deleted here, but not its widget. The
  // widget goes through deleteLater(), so a row whose button is still handling a click survives
  // that click, and it is hidden first because it would otherwise stay painted until the event
  // loop deletes it.
  while (QLayoutItem* item = lista_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const QList<ProdutoFornecedorModel> vinculos =
      deps_.compras ? deps_.compras->vinculos() : QList<ProdutoFornecedorModel>{};
  // Set ahead of the early returns, so the count is refreshed in the loading and empty states too.
  subtitulo_->setText(
      QStringLiteral("%1 vínculos cadastrados • Lead times, embalagens e custos acordados").arg(vinculos.size()));
  // Tested before the empty case, so a first load still under way does not show the "no links"
  // message.
  if (deps_.compras && deps_.compras->isLoadingVinculos()) {
    lista_->addWidget(new AppLoadingIndicator({}, 28));
    return;
  }
  if (vinculos.isEmpty()) {
    auto* l = pvTexto(
        QStringLiteral("Nenhum vínculo configurado ainda. Clique em \"Novo Vínculo\" para associar produtos aos seus "
                       "fornecedores."),
        QStringLiteral("color:#64748B;"));
    l->setObjectName(QStringLiteral("vazioVinculos"));
    l->setWordWrap(true);
    lista_->addWidget(l);
    lista_->addStretch(1);
    return;
  }
  QPointer<ProdutoFornecedorScreen> self(this);
  for (const ProdutoFornecedorModel& v : vinculos) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("linhaVinculo"));
    // The selector names the row itself; a bare rule would be inherited by the labels and draw the
    // border under each of them.
    row->setStyleSheet(QStringLiteral("#linhaVinculo{background:white; border-bottom:1px solid #F1F5F9;}"));
    auto* h = new QHBoxLayout(row);
    auto* d = new QVBoxLayout;
    auto* t = new QHBoxLayout;
    t->addWidget(pvTexto(v.produtoDescricao.value_or(QStringLiteral("Produto")),
                         QStringLiteral("font-weight:700; color:#0F172A;")));
    if (v.preferencial) {
      auto* b = pvTexto(QStringLiteral("PREFERENCIAL"),
                        QStringLiteral("color:#15803D; background:#DCFCE7; border-radius:4px; padding:1px 6px; "
                                       "font-size:10px; font-weight:700;"));
      b->setObjectName(QStringLiteral("badgePreferencial"));
      t->addWidget(b);
    }
    t->addStretch(1);
    d->addLayout(t);
    QString sku = v.codigoNoFornecedor ? *v.codigoNoFornecedor : QStringLiteral("N/A");
    // The two texts go in through one arg() call and the numbers follow in marker order. In "%3d"
    // the d is plain text after the marker, so a lead time of 5 reads "5d".
    d->addWidget(pvTexto(QStringLiteral("Fornecedor: %1 • SKU Forn: %2 • Lead Time: %3d • Mult. Emb: %4 • Qtd Mín: %5")
                             .arg(v.fornecedorNome.value_or(QStringLiteral("-")), sku)
                             .arg(v.prazoEntregaDias)
                             .arg(std::llround(v.multiploEmbalagem))
                             .arg(std::llround(v.quantidadeMinimaCompra)),
                         QStringLiteral("color:#64748B; font-size:12px;")));
    h->addLayout(d, 1);
    h->addWidget(pvTexto(CurrencyFormatter::formatCentavos(v.precoCustoCentavos), QStringLiteral("font-weight:700;")));
    // The buttons outlive this function and its local list, so each handler carries its own copy
    // of the link. A dialog therefore opens with the values the row was drawn from.
    const ProdutoFornecedorModel copia = v;
    auto* editar = AppButton::ghost(QStringLiteral("edit"), {}, [self, copia] {
      if (self) self->abrirModalVinculo(copia);
    });
    editar->setToolTip(QStringLiteral("Editar vínculo"));
    auto* remover = AppButton::ghost(QStringLiteral("delete_outline"), {}, [self, copia] {
      if (self) self->confirmarRemover(copia);
    });
    remover->setForegroundColor(QColor(0xDC, 0x26, 0x26));
    remover->setToolTip(QStringLiteral("Remover vínculo"));
    h->addWidget(editar);
    h->addWidget(remover);
    lista_->addWidget(row);
  }
  // Takes up the spare height so that a few rows stay at the top instead of spreading over the
  // scroll area.
  lista_->addStretch(1);
}

// Turns the raw texts of the dialog into a link, or gives nullopt when the product or supplier id
// is empty. Unreadable numbers fall back to defaults instead of failing. It uses no instance
// state, and the save handler calls it without an object.
std::optional<ProdutoFornecedorModel> ProdutoFornecedorScreen::montarVinculo(
    const std::optional<ProdutoFornecedorModel>& existente, const QString& produtoId, const QString& fornecedorId,
    const QString& codigo, const QString& custo, const QString& prazo, const QString& multiplo, const QString& minimo,
    bool preferencial) {
  if (produtoId.isEmpty() || fornecedorId.isEmpty()) return std::nullopt;
  ProdutoFornecedorModel v;
  // An edit keeps its id, while a new link leaves the model's default. The rest is built afresh,
  // so the product description and supplier name of the existing record are not copied over.
  if (existente) v.id = existente->id;
  v.produtoId = produtoId;
  v.fornecedorId = fornecedorId;
  // Keeps the digits alone and reads them as centavos, so "1.234,56" becomes 123456. This relies
  // on the text carrying two decimal places, as the field's initial value does. With no digits the
  // result is 0.
  QString digitos;
  for (QChar c : custo)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos += c;
  v.precoCustoCentavos = digitos.toLongLong();
  bool ok = false;
  const int p = prazo.trimmed().toInt(&ok);
  // Text that is not a whole number gives 3 days, the same value a new link starts with: " 7 " is
  // 7, while "2,5" or a blank gives 3.
  v.prazoEntregaDias = ok ? p : 3;
  // Accepts a comma as decimal separator, so "2,5" is 2.5. Blank text, words, infinity and NaN
  // give 1.0. It works on a copy because replace() changes the string in place.
  auto real = [](const QString& t) {
    bool okr = false;
    const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&okr);
    return okr && std::isfinite(d) ? d : 1.0;
  };
  v.multiploEmbalagem = real(multiplo);
  v.quantidadeMinimaCompra = real(minimo);
  const QString cod = codigo.trimmed();
  v.codigoNoFornecedor = cod;
  v.preferencial = preferencial;
  v.criadoEm = existente ? existente->criadoEm : QDateTime::currentDateTime();
  // Carries over the timestamp that came with the record being edited, kept apart from
  // atualizadoEm, which is stamped with the present time just below.
  if (existente) v.atualizadoEmLido = existente->atualizadoEmLido;
  v.atualizadoEm = QDateTime::currentDateTime();
  return v;
}

// Opens the form for a new link, or for `existente` when given, and returns the dialog without
// waiting for an answer. Product, supplier and preference are gathered in a shared Estado as they
// change; the text fields are read when saving.
AppDialog* ProdutoFornecedorScreen::abrirModalVinculo(const std::optional<ProdutoFornecedorModel>& existente) {
  QPointer<ProdutoFornecedorScreen> self(this);
  auto* conteudo = new QWidget;
  conteudo->setMinimumWidth(520);
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  // Held by shared_ptr because the dropdown, switch and save callbacks all use it after this
  // function has returned.
  struct Estado {
    QString produtoId, fornecedorId;
    bool preferencial = false;
  };
  auto e = std::make_shared<Estado>();
  if (existente) e->preferencial = existente->preferencial;
  QList<ProdutoModel> produtos = deps_.produtos ? deps_.produtos->produtos() : QList<ProdutoModel>{};
  QList<AppDropdownItem> pi;
  for (const ProdutoModel& p : produtos) {
    pi.append({p.id, p.descricao + QStringLiteral(" (") + p.unidade + QLatin1Char(')'), {}});
    // The id is taken over if the product is still in the provider's list. Otherwise it stays
    // empty, the dropdown starts with no choice, and montarVinculo() gives nothing until one is
    // made. The supplier below follows the same rule.
    if (existente && existente->produtoId == p.id) e->produtoId = p.id;
  }
  QList<AppDropdownItem> fi;
  if (deps_.fornecedores)
    for (const FornecedorModel& f : deps_.fornecedores->fornecedores()) {
      fi.append({f.id, f.nomeExibicao(), {}});
      if (existente && existente->fornecedorId == f.id) e->fornecedorId = f.id;
    }
  AppTextField::Options co;
  co.label = QStringLiteral("Cód. no Fornecedor");
  co.hint = QStringLiteral("SKU / Ref.");
  co.initialValue = existente ? existente->codigoNoFornecedor.value_or(QString()) : QString();
  auto* codigo = new AppTextField(co);
  codigo->setObjectName(QStringLiteral("campoCodigo"));
  AppTextField::Options cu;
  cu.label = QStringLiteral("Custo Acordado (R$)");
  cu.align = Qt::AlignRight;
  cu.initialValue = CurrencyFormatter::formatCentavos(existente ? existente->precoCustoCentavos : 0, false).trimmed();
  auto* custo = new AppTextField(cu);
  custo->setObjectName(QStringLiteral("campoCusto"));
  QPointer<AppTextField> custoRef(custo);
  AppDropdown::Options po;
  po.label = QStringLiteral("Produto *");
  po.items = pi;
  po.value = e->produtoId.isEmpty() ? QVariant() : QVariant(e->produtoId);
  // Choosing a product suggests its own cost while the field is blank or reads "0,00": a product
  // costing 1250 centavos fills in 12,50. Any other text stays, whether typed or filled in by an
  // earlier choice. The product list is captured by value, so later provider changes do not affect
  // the lookup.
  po.onChanged = [e, custoRef, produtos](const QVariant& val) {
    e->produtoId = val.isValid() ? val.toString() : QString();
    if (!custoRef) return;
    const QString t = custoRef->text().trimmed();
    if (t == QLatin1String("0,00") || t.isEmpty())
      for (const ProdutoModel& p : produtos)
        if (p.id == e->produtoId)
          custoRef->setText(CurrencyFormatter::formatCentavos(p.precoCustoCentavos, false).trimmed());
  };
  auto* prodDrop = new AppDropdown(po);
  prodDrop->setObjectName(QStringLiteral("dropProduto"));
  AppDropdown::Options fo;
  fo.label = QStringLiteral("Fornecedor *");
  fo.items = fi;
  fo.value = e->fornecedorId.isEmpty() ? QVariant() : QVariant(e->fornecedorId);
  fo.onChanged = [e](const QVariant& val) { e->fornecedorId = val.isValid() ? val.toString() : QString(); };
  auto* fornDrop = new AppDropdown(fo);
  fornDrop->setObjectName(QStringLiteral("dropFornecedor"));
  v->addWidget(prodDrop);
  v->addWidget(fornDrop);
  auto* l1 = new QHBoxLayout;
  l1->addWidget(codigo);
  l1->addWidget(custo);
  v->addLayout(l1);
  auto campo = [](const QString& rot, const QString& dica, const QString& valor, const char* nome) {
    AppTextField::Options o;
    o.label = rot;
    o.hint = dica;
    o.initialValue = valor;
    auto* f = new AppTextField(o);
    f->setObjectName(QLatin1String(nome));
    return f;
  };
  auto* prazo = campo(QStringLiteral("Lead Time (Dias)"), QStringLiteral("Ex: 3"),
                      existente ? QString::number(existente->prazoEntregaDias) : QStringLiteral("3"), "campoPrazo");
  auto* mult =
      campo(QStringLiteral("Múltiplo Emb. (ex: cx 12)"), {},
            CurrencyFormatter::formatQuantity(existente ? existente->multiploEmbalagem : 1.0), "campoMultiplo");
  auto* minimo =
      campo(QStringLiteral("Qtd. Mínima"), {},
            CurrencyFormatter::formatQuantity(existente ? existente->quantidadeMinimaCompra : 1.0), "campoMinimo");
  auto* l2 = new QHBoxLayout;
  l2->addWidget(prazo);
  l2->addWidget(mult);
  l2->addWidget(minimo);
  v->addLayout(l2);
  // The switch's callback needs the switch itself, which does not exist until the constructor
  // returns. This shared holder starts null and is filled right after, which is why the callback
  // tests it before handing the new value back.
  auto chave = std::make_shared<QPointer<AppSwitch>>();
  auto* pref = new AppSwitch(
      e->preferencial,
      [e, chave](bool b) {
        e->preferencial = b;
        if (*chave) (*chave)->setValue(b);
      },
      QStringLiteral("Fornecedor Preferencial para este Produto"),
      QStringLiteral("Será a primeira opção sugerida automaticamente pelo sistema de compras."),
      QStringLiteral("Será a primeira opção sugerida automaticamente pelo sistema de compras."));
  *chave = pref;
  v->addWidget(pref);
  auto* erro = pvTexto({}, QStringLiteral("color:#B91C1C; background:#FEF2F2; border-radius:6px; padding:6px;"));
  erro->setObjectName(QStringLiteral("erroVinculo"));
  erro->setWordWrap(true);
  erro->hide();
  v->addWidget(erro);

  // Both buttons start with empty handlers: the dialog's options need the buttons, and the
  // handlers need the dialog. The real ones are set once it exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Vínculo"), [] {});
  salvar->setIconName(QStringLiteral("check"));
  salvar->setObjectName(QStringLiteral("botaoSalvarVinculo"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 600;
  auto* d = new AppDialog(
      window(),
      existente ? QStringLiteral("Editar Vínculo Produto-Fornecedor") : QStringLiteral("Novo Vínculo de Fornecimento"),
      conteudo, o);
  d->setObjectName(QStringLiteral("dialogoVinculo"));
  // Closing destroys the dialog along with its fields, so the handlers below reach them through
  // QPointers.
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(d);
  QPointer<AppTextField> cod(codigo), pz(prazo), mu(mult), mi(minimo);
  QPointer<QLabel> er(erro);
  cancelar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  salvar->setOnPressed([ref, self, e, existente, cod, custoRef, pz, mu, mi, er] {
    if (!self || !ref || !cod || !custoRef || !pz || !mu || !mi) return;
    const auto vinculo = montarVinculo(existente, e->produtoId, e->fornecedorId, cod->text(), custoRef->text(),
                                       pz->text(), mu->text(), mi->text(), e->preferencial);
    if (!vinculo) return;
    // The dialog closes once the provider reports success. The list is not touched here; it is
    // redrawn when the provider signals its change.
    if (self->deps_.compras && self->deps_.compras->salvarVinculo(*vinculo)) {
      if (ref) ref->accept();
      return;
    }
    // a failed save keeps what was typed and says so
    if (er) {
      // Prefers the provider's own reason; the general text stands in when there is no provider,
      // no reason or an empty one.
      const std::optional<QString> motivo = self->deps_.compras ? self->deps_.compras->erroVinculo() : std::nullopt;
      er->setText(motivo && !motivo->isEmpty()
                      ? *motivo
                      : QStringLiteral("Não foi possível salvar o vínculo. Verifique os dados e tente novamente."));
      er->show();
    }
  });
  d->openOver();
  return d;
}

// Asks before removing a link and returns the open dialog at once; the removal happens in the
// button's handler.
AppDialog* ProdutoFornecedorScreen::confirmarRemover(const ProdutoFornecedorModel& v) {
  auto* corpo = pvTexto(QStringLiteral("Deseja desvincular o fornecedor %1 do produto %2?")
                            .arg(v.fornecedorNome.value_or(QString()), v.produtoDescricao.value_or(QString())));
  corpo->setWordWrap(true);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* remover = AppButton::danger(QStringLiteral("Remover"), [] {});
  remover->setIconName(QStringLiteral("delete"));
  remover->setObjectName(QStringLiteral("botaoRemoverVinculo"));
  AppDialog::Options o;
  o.actions = {cancelar, remover};
  o.maxWidth = 460;
  auto* d = new AppDialog(window(), QStringLiteral("Remover Vínculo?"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoRemoverVinculo"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(d);
  QPointer<ProdutoFornecedorScreen> self(this);
  // Copied because `v` is a reference into the row's handler, and a rebuild of the list can
  // destroy that row while the dialog is open.
  const QString id = v.id;
  cancelar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  remover->setOnPressed([ref, self, id] {
    // Closes the dialog first, then removes. The id and the screen pointer belong to the handler,
    // so the second step does not depend on the dialog's contents.
    if (ref) ref->accept();
    if (self && self->deps_.compras) self->deps_.compras->removerVinculo(id);
  });
  d->openOver();
  return d;
}
