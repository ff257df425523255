/*
 * Shows the payment methods in a table with search, totals and export, and puts the create or edit
 * form on the same stack as the list. Data flows from the provider through the search text into
 * one redraw, atualizar, which runs at construction, on a provider change, on a new search and
 * after a form closes. The providers come from the caller or from the MainLayout above the widget.
 * mostradas_ links table and models: the table reports a row number, and the model is looked up
 * there. Creating and editing pass the permission check before a form is built.
 */
#include "screens/financeiro/formas_pagamento_screen.h"

#include "screens/financeiro/condicoes_pagamento_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "providers/app_state_registry.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "screens/financeiro/forma_pagamento_form_page.h"
#include "screens/main_layout/main_layout.h"
#include "services/financeiro/forma_pagamento_edicao.h"
#include "services/printing/export_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// The troco colour in construirLista compares the cell with this exact "Sim", so changing the word
// here also means changing it there.
QString fpSimNao(bool v) { return v ? QStringLiteral("Sim") : QStringLiteral("Não"); }

}  // namespace

// Refuses outright when there is no users holder, and otherwise leaves the decision to
// verificarOuAvisar. Both paths share avisar, so a refusal looks the same whichever one raised it.
// descricao completes the sentence shown to the user, so it has to read well after "para".
bool FormasPagamentoDependencias::verificar(QWidget* context, const QString& acao, const QString& descricao) const {
  // avisar tracks the widget weakly: if it has been destroyed by the time the warning is raised,
  // no popup is shown.
  QPointer<QWidget> ctx(context);
  auto avisar = [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  };
  if (!usuarios) {
    avisar(QStringLiteral("Acesso Não Permitido"),
           QStringLiteral("Nenhum usuário identificado para ") + descricao + QLatin1Char('.'));
    return false;
  }
  return usuarios->verificarOuAvisar(acao, descricao, avisar);
}

// The stack must exist before construirLista adds the list to it. With formas supplied the screen
// resolves at once; without it, the search for a MainLayout waits for the first show, because the
// parent chain may not be complete during construction.
FormasPagamentoScreen::FormasPagamentoScreen(FormasPagamentoDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  pilha_ = AppListFormStack::fill(this);
  construirLista();
  if (deps_.formas) resolver();
}

FormasPagamentoScreen::~FormasPagamentoScreen() = default;

FormaPagamentoFormPage* FormasPagamentoScreen::formulario() const { return form_.data(); }

// resumo_ is the layout of the summary cards, so this returns the widget that holds that layout,
// without the notice beneath it.
QWidget* FormasPagamentoScreen::resumo() const { return resumo_ ? resumo_->parentWidget() : nullptr; }

// Later shows skip the lookup, since resolver marks itself done. Hiding and showing the screen
// therefore neither connects twice nor starts another load.
void FormasPagamentoScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

// Fills in the missing holders, connects to the provider and starts the first load. resolvido_ is
// set before the search, so a show that finds no MainLayout is not retried and the table stays
// empty.
void FormasPagamentoScreen::resolver() {
  resolvido_ = true;
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    // A holder passed by the caller wins; the registry fills only the gaps.
    if (!deps_.formas) deps_.formas = layout->registry()->as<FormaPagamentoProvider>(HolderId::formaPagamento);
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  }
  if (!deps_.formas) return;
  connect(deps_.formas, &AppStateHolder::changed, this, &FormasPagamentoScreen::atualizar);
  // The timer is tied to this screen and the provider is held weakly, so the load is skipped if
  // either one is destroyed before the event loop gets to it.
  QPointer<FormaPagamentoProvider> p = deps_.formas;
  // after the first frame, without waiting
  QTimer::singleShot(0, this, [p] {
    if (p) p->carregarFormas();
  });
  // Draws what the provider already holds, so methods loaded earlier appear without waiting for
  // the new load.
  atualizar();
}

// Builds header, summary, search bar and table, then adds them to the stack as one list page. The
// callbacks capture a QPointer to the screen and do nothing once it is gone. resumo_, barra_ and
// table_ all have to be set before the atualizar at the end.
void FormasPagamentoScreen::construirLista() {
  QPointer<FormasPagamentoScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Formas de Pagamento");
  h.subtitle = QStringLiteral("Financeiro > Formas de Pagamento");
  h.onPrint = [self] {
    if (self) self->exportarListagem();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirNovo();
  };
  h.newLabel = QStringLiteral("Nova Forma");
  auto* condicoes = AppButton::secondary(QStringLiteral("Condições de Pagamento (Prazos)"), [self] {
    if (self) self->abrirCondicoes();
  });
  condicoes->setObjectName(QStringLiteral("botaoCondicoes"));
  h.extraActions = {condicoes};

  // The cards get a container of their own because atualizar clears resumo_ on each redraw; the
  // notice sits beside that container in the column and survives.
  auto* corpoResumo = new QWidget;
  auto* coluna = new QVBoxLayout(corpoResumo);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(12);
  auto* cartoes = new QWidget;
  resumo_ = new QVBoxLayout(cartoes);
  resumo_->setContentsMargins(0, 0, 0, 0);
  coluna->addWidget(cartoes);
  auto* aviso = new QFrame;
  aviso->setObjectName(QStringLiteral("avisoCondicoes"));
  // Selecting by object name keeps the background and border on the frame itself, so the label and
  // button inside do not inherit them.
  aviso->setStyleSheet(
      QStringLiteral("#avisoCondicoes{background:#EFF6FF; border:1px solid #BFDBFE; border-radius:10px;}"));
  auto* ah = new QHBoxLayout(aviso);
  ah->setContentsMargins(14, 10, 14, 10);
  auto* texto = new QLabel(QStringLiteral(
      "Entenda a diferença: A Forma de Pagamento define O MEIO (Dinheiro, PIX, Cartão, Boleto). Para definir OS PRAZOS "
      "e parcelamentos (ex: À Vista, 30 dias, 28/35/42 DDL), utilize as Condições de Pagamento."));
  texto->setWordWrap(true);
  texto->setStyleSheet(QStringLiteral("color:#1E3A8A; font-size:13px;"));
  ah->addWidget(texto, 1);
  auto* link = AppButton::ghost(QStringLiteral("open_in_new"), QStringLiteral("Abrir Condições"), [self] {
    if (self) self->abrirCondicoes();
  });
  ah->addWidget(link);
  // aligned with the cards above and the search below
  auto* margem = new QWidget;
  auto* mh = new QHBoxLayout(margem);
  mh->setContentsMargins(24, 0, 24, 0);
  mh->addWidget(aviso);
  coluna->addWidget(margem);

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por nome ou tipo de forma de pagamento...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  // Emptying the field clears what the user sees, and the explicit setBusca then empties busca_
  // without depending on the field to report the change.
  b.onClearFilters = [self] {
    if (!self) return;
    if (self->barra_) self->barra_->searchField()->setText({});
    self->setBusca({});
  };
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  // The last argument of each column is the key under which atualizar stores the cell, so both
  // places must use the same names. The colour rules below address columns by position (2, 4 and
  // 5), so inserting or moving a column means renumbering them.
  t.columns = {AppDataColumn::of(QStringLiteral("FORMA DE PAGAMENTO"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
               AppDataColumn::of(QStringLiteral("TIPO BASE"), 2, {}, Qt::AlignLeft, QStringLiteral("tipo")),
               AppDataColumn::of(QStringLiteral("DISPONIBILIDADE"), 2, {}, Qt::AlignLeft, QStringLiteral("uso")),
               AppDataColumn::of(QStringLiteral("ATALHO PDV"), 1, 110.0, Qt::AlignLeft, QStringLiteral("atalho")),
               AppDataColumn::of(QStringLiteral("PERMITE TROCO"), 1, 110.0, Qt::AlignLeft, QStringLiteral("troco")),
               AppDataColumn::of(QStringLiteral("STATUS"), 1, 90.0, Qt::AlignCenter, QStringLiteral("status"))};
  // The colours are chosen from the displayed text, not from the model: "Nenhum" here, "Sim" and
  // "ATIVO" below must match what atualizar writes.
  t.columns[2].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("uso")).toString() == QLatin1String("Nenhum") ? QColor(0xDC, 0x26, 0x26)
                                                                                : QColor(0x33, 0x41, 0x55);
  };
  t.columns[4].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("troco")).toString() == QLatin1String("Sim") ? QColor(0x16, 0xA3, 0x4A)
                                                                               : QColor(0x64, 0x74, 0x8B);
  };
  t.columns[5].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("ATIVO") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x94, 0xA3, 0xB8);
  };
  AppDataColumn acoes = AppDataColumn::of(QStringLiteral("AÇÕES"), 1, 80.0, Qt::AlignRight, {});
  acoes.actions = {AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Forma"),
                                [self](int i) {
                                  // The index refers to the last rows handed to the table; one
                                  // outside mostradas_ is ignored.
                                  if (self && i >= 0 && i < self->mostradas_.size())
                                    self->abrirEdicao(self->mostradas_.at(i));
                                },
                                QColor(0x25, 0x63, 0xEB)}};
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("credit_card");
  t.emptyTitle = QStringLiteral("Nenhuma forma de pagamento cadastrada");
  t.emptySubtitle = QStringLiteral("Clique em \"+ Nova Forma\" para cadastrar uma nova opção.");
  t.itemLabel = QStringLiteral("formas de pagamento");
  t.itemLabelSingular = QStringLiteral("forma de pagamento");
  t.itemFeminino = true;
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostradas_.size()) self->abrirEdicao(self->mostradas_.at(i));
  };
  table_ = new AppDataTable(t);

  // The callback only asks the provider to load again. The redraw arrives through the changed
  // connection made in resolver.
  lista_ = AppListFormStack::addList(pilha_, h, corpoResumo, barra_, table_, [self] {
    if (self && self->deps_.formas) self->deps_.formas->carregarFormas();
  });
  atualizar();
}

// Filters afresh on each call, so the table and the export apply the same search rule. Without a
// provider the result is empty.
QList<FormaPagamentoModel> FormasPagamentoScreen::filtradas() const {
  if (!deps_.formas) return {};
  return FormaPagamentoEdicao::filtrar(deps_.formas->formas(), busca_);
}

void FormasPagamentoScreen::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

// Rebuilds rows, empty text, loading state and totals from the provider and busca_. It can be
// called at any time: before the table exists it returns at once, and without a provider it shows
// no rows and totals of an empty list.
void FormasPagamentoScreen::atualizar() {
  if (!table_) return;
  // Replaced in the same pass that builds linhas, in the same order, so row i of the table stands
  // for mostradas_.at(i). Sorting or skipping rows in only one of them would open the wrong
  // method.
  mostradas_ = filtradas();
  QList<QVariantMap> linhas;
  for (const FormaPagamentoModel& f : mostradas_) {
    // The name cell also carries the surcharge and operator fee notes when they are not empty. A
    // method with just the fee note reads as name, dot, note; one with neither shows the bare
    // name.
    QStringList nome{f.nome};
    const QString acrescimo = FormaPagamentoEdicao::notaAcrescimo(f);
    const QString taxa = FormaPagamentoEdicao::notaTaxaOperadora(f);
    if (!acrescimo.isEmpty()) nome << acrescimo;
    if (!taxa.isEmpty()) nome << taxa;
    QStringList uso;
    if (f.usarVenda) uso << QStringLiteral("Vendas");
    if (f.usarCompra) uso << QStringLiteral("Compras");
    // An absent shortcut and one made of spaces both end as a dash, while " F2 " is shown as "[ F2
    // ]".
    const QString atalho = f.atalhoTeclado.value_or(QString()).trimmed();
    linhas.append(
        {{QStringLiteral("nome"), nome.join(QStringLiteral("  ·  "))},
         {QStringLiteral("tipo"), f.tipo},
         {QStringLiteral("uso"), uso.isEmpty() ? QStringLiteral("Nenhum") : uso.join(QStringLiteral("  "))},
         {QStringLiteral("atalho"), atalho.isEmpty() ? QStringLiteral("—") : QStringLiteral("[ %1 ]").arg(atalho)},
         {QStringLiteral("troco"), fpSimNao(f.permiteTroco)},
         {QStringLiteral("status"), f.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}});
  }
  table_->setItems(linhas);
  // A search of only spaces keeps the "cadastrada" title, whereas the clear button below goes by
  // the untrimmed text and is still requested.
  table_->setEmptyTitle(busca_.trimmed().isEmpty() ? QStringLiteral("Nenhuma forma de pagamento cadastrada")
                                                   : QStringLiteral("Nenhum resultado para a busca"));
  // Loading is shown only while there are no rows, so a reload leaves the current rows visible.
  table_->setLoading(deps_.formas && deps_.formas->carregando() && linhas.isEmpty());
  // The rows are handed over in one go, so there is no further page to ask for and the count is
  // simply their number.
  table_->setHasReachedEnd(true);
  table_->setTotalCount(static_cast<int>(linhas.size()));
  AppListBars::showClearFilters(barra_, !busca_.isEmpty());

  // The totals use the provider's full list, not the filtered rows, so typing a search does not
  // change the cards.
  const FormaPagamentoEdicao::Totais t =
      FormaPagamentoEdicao::totais(deps_.formas ? deps_.formas->formas() : QList<FormaPagamentoModel>{});
  // Without this, each redraw would add another header under the previous one.
  AppListBars::clearSummary(resumo_);
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Formas"), QString::number(t.total), QStringLiteral("cadastradas no sistema"), {}, {}},
       {QStringLiteral("Uso em Vendas (PDV)"),
        QString::number(t.vendas),
        QStringLiteral("disponíveis no caixa"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("Uso em Compras"),
        QString::number(t.compras),
        QStringLiteral("pedidos & fornecedores"),
        QColor(0x25, 0x63, 0xEB),
        {}},
       {QStringLiteral("Formas Ativas"), QString::number(t.ativas), QStringLiteral("ativas no cadastro"), {}, {}}},
      QStringLiteral("TOTALIZADORES")));
}

// Permission comes first, so a refusal leaves a form that is already open untouched. The form
// receives the resolved deps_, and calls back here to be closed.
void FormasPagamentoScreen::abrirNovo() {
  if (!deps_.verificar(this, QStringLiteral("incluir"), QStringLiteral("cadastrar formas de pagamento"))) return;
  if (form_) fecharFormulario();
  QPointer<FormasPagamentoScreen> self(this);
  form_ = new FormaPagamentoFormPage(std::nullopt, deps_, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_, QStringLiteral("nova"));
}

// Same sequence as abrirNovo, with the "editar" permission and the model to fill the form. The
// page is opened under the method's id instead of "nova".
void FormasPagamentoScreen::abrirEdicao(const FormaPagamentoModel& forma) {
  if (!deps_.verificar(this, QStringLiteral("editar"), QStringLiteral("editar formas de pagamento"))) return;
  if (form_) fecharFormulario();
  QPointer<FormasPagamentoScreen> self(this);
  form_ = new FormaPagamentoFormPage(forma, deps_, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_, forma.id);
}

// When closeForm returns false nothing else happens, so the search and the rows stay as they were.
void FormasPagamentoScreen::fecharFormulario() {
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  // the list comes back with an empty search
  busca_.clear();
  if (barra_) barra_->searchField()->setText({});
  atualizar();
}

// The rows follow the current search but the totals cover all methods: with 10 registered and 3
// matching, the export has 3 lines and a total of 10. Each line must list its values in the order
// of colunas.
FormasPagamentoScreen::Exportacao FormasPagamentoScreen::exportacao() const {
  Exportacao e;
  e.colunas = {QStringLiteral("Nome da Forma"), QStringLiteral("Tipo"),   QStringLiteral("Vendas"),
               QStringLiteral("Compras"),       QStringLiteral("Atalho"), QStringLiteral("Permite Troco"),
               QStringLiteral("Status")};
  // Unlike the table, sales and purchases get a column each, and the shortcut is written as
  // stored: no brackets, and an empty cell instead of a dash when absent.
  for (const FormaPagamentoModel& f : filtradas())
    e.linhas.append({f.nome, f.tipo, fpSimNao(f.usarVenda), fpSimNao(f.usarCompra), f.atalhoTeclado.value_or(QString()),
                     fpSimNao(f.permiteTroco), f.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")});
  const FormaPagamentoEdicao::Totais t =
      FormaPagamentoEdicao::totais(deps_.formas ? deps_.formas->formas() : QList<FormaPagamentoModel>{});
  e.totais = {{QStringLiteral("Total de Formas"), QString::number(t.total)},
              {QStringLiteral("Formas Ativas"), QString::number(t.ativas)},
              {QStringLiteral("Disponíveis em Vendas"), QString::number(t.vendas)},
              {QStringLiteral("Disponíveis em Compras"), QString::number(t.compras)}};
  return e;
}

void FormasPagamentoScreen::exportarListagem() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(
      this, {QStringLiteral("formas_pagamento"), QStringLiteral("Listagem de Formas de Pagamento"), e.colunas, e.linhas,
             e.totais});
}

void FormasPagamentoScreen::abrirCondicoes() { GerenciarCondicoesPagamentoDialog::show(this); }
