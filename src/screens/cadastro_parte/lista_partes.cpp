/*
 * Shows a list of parties with search, status filter and summary, and swaps it for a form when a
 * record is opened. construir() builds the widgets, and the first show resolves the dependencies
 * and schedules the load. From then on each change of the holder, the search or the filter ends in
 * atualizar(), which filters the loaded records again and refills the table. `mostrados_` is the
 * link between both sides: its order is the table's row order, so a row index leads back to its
 * record. Closing a form returns to the list and refreshes it.
 */
#include "screens/cadastro_parte/lista_partes.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/texto_dobrado.h"
#include "models/cliente_model.h"
#include "models/fornecedor_model.h"
#include "providers/app_state_holder.h"
#include "screens/clientes/cliente_form_page.h"
#include "screens/compras/fornecedor_form_page.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

AppDataColumn ListaPartes::coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                                  const QString& chave) {
  return AppDataColumn::of(rotulo, flex, largura, a, chave);
}

QString ListaPartes::traco(const QString& t) { return t.isEmpty() ? QStringLiteral("—") : t; }

// The city decides: "Campinas" and "SP" give "Campinas/SP", while a state without a city gives
// only the dash.
QString ListaPartes::cidadeUf(const std::optional<QString>& cidade, const std::optional<QString>& uf) {
  const QString c = cidade.value_or(QString());
  if (c.isEmpty()) return QStringLiteral("—");
  return c + QLatin1Char('/') + uf.value_or(QString());
}

template <class Parte, class Form>
ListaPartesTela<Parte, Form>::ListaPartesTela(QWidget* parent) : QWidget(parent) {}

template <class Parte, class Form>
ListaPartesTela<Parte, Form>::~ListaPartesTela() = default;

template <class Parte, class Form>
bool ListaPartesTela<Parte, Form>::mostrandoFormulario() const {
  return !form_.isNull();
}

template <class Parte, class Form>
Form* ListaPartesTela<Parte, Form>::formulario() const {
  return form_.data();
}

// The dependencies are resolved at the first show and not in the constructor; later shows skip the
// step.
template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::resolver() {
  // Set before anything else, so the step runs once even when no holder is found; the list then
  // stays without a load.
  resolvido_ = true;
  resolverDependencias();
  AppStateHolder* p = provedor();
  if (!p) return;
  // Connected before the load is scheduled, so the changes it brings reach the table. The direct
  // call at the end shows what the holder already has without waiting for that load.
  connect(p, &AppStateHolder::changed, this, &ListaPartesTela::atualizar);
  QPointer<ListaPartesTela> self(this);
  // after the first frame, without waiting
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregar();
  });
  atualizar();
}

// Must run before the list can show anything, since atualizar() returns early while there is no
// table. The texts are stored first because the widgets and handlers below read them from the
// member.
template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::construir(ListaPartesTextos textos, QList<AppDataColumn> colunas) {
  textos_ = std::move(textos);
  pilha_ = AppListFormStack::fill(this);
  QPointer<ListaPartesTela> self(this);
  AppPageHeader::Options h;
  h.title = textos_.modulo;
  h.subtitle = QStringLiteral("Cadastros > ") + textos_.modulo;
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = textos_.rotuloNovo;
  h.extraActions = textos_.acoesExtras;

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  status_ = new AppFilterDropdown({QStringLiteral("TODOS"),
                                   {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                                    {QStringLiteral("ATIVOS"), QStringLiteral("Status: Ativos")},
                                    {QStringLiteral("INATIVOS"), QStringLiteral("Status: Inativos")}},
                                   [self](const QVariant& v) {
                                     if (self)
                                       self->setFiltroStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                   },
                                   QStringLiteral("Status: Todos")});
  ListActionBar::Options b;
  b.searchHint = textos_.dicaBusca;
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  // Field, stored search and status are all reset, and setFiltroStatus() then refreshes the table.
  // `busca_` is cleared here directly, so the result does not depend on the search field reporting
  // its change.
  b.onClearFilters = [self] {
    if (!self) return;
    if (self->barra_) self->barra_->searchField()->setText({});
    self->busca_.clear();
    self->setFiltroStatus(QStringLiteral("TODOS"));
  };
  b.filters = status_;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  // The key "pos" has to match the one atualizar() puts in each row, or the number column stays
  // empty.
  t.columns = {ListaPartes::coluna(QStringLiteral("#"), 1, 40.0, Qt::AlignLeft, QStringLiteral("pos"))};
  t.columns << colunas;
  AppDataColumn acoes = ListaPartes::coluna(QStringLiteral("AÇÕES"), 1, 70.0, Qt::AlignRight, {});
  acoes.actions = {AppRowAction{QStringLiteral("edit"), textos_.acaoEditar,
                                [self](int i) {
                                  // The index is checked against `mostrados_` because the list may
                                  // have become shorter since the row was drawn.
                                  if (self && i >= 0 && i < self->mostrados_.size())
                                    self->abrirFormulario(self->mostrados_.at(i));
                                },
                                QColor(0x25, 0x63, 0xEB)}};
  t.columns.append(acoes);
  t.emptyIcon = textos_.iconeVazio;
  t.emptyTitle = textos_.vazio;
  t.emptySubtitle = textos_.subtituloVazio;
  t.itemLabel = textos_.itemPlural;
  t.itemLabelSingular = textos_.itemSingular;
  t.onLoadMore = [self] {
    if (self) self->carregarMais();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->abrirFormulario(self->mostrados_.at(i));
  };
  table_ = new AppDataTable(t);

  lista_ = AppListFormStack::addList(pilha_, h, resumo, barra_, table_, [self] {
    if (self) self->recarregar();
  });
  atualizar();
}

// Keeps the order of the loaded records and only leaves some out. Any status other than "ATIVOS"
// and "INATIVOS" lets both kinds pass. The search is trimmed and folded once before the loop, so
// passaBusca() receives the folded text and has to compare with that in mind.
template <class Parte, class Form>
QList<Parte> ListaPartesTela<Parte, Form>::filtrados() const {
  QList<Parte> out;
  const QString q = TextoDobrado::dobrar(busca_.trimmed());
  for (const Parte& p : carregados()) {
    if (filtroStatus_ == QLatin1String("ATIVOS") && !p.ativo) continue;
    if (filtroStatus_ == QLatin1String("INATIVOS") && p.ativo) continue;
    if (!q.isEmpty() && !passaBusca(p, q)) continue;
    out.append(p);
  }
  return out;
}

template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

// Also moves the dropdown, so a filter set from code or by the clear action shows there too.
template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::setFiltroStatus(const QString& status) {
  filtroStatus_ = status;
  if (status_) status_->setValue(status);
  atualizar();
}

// Looks at the untrimmed search: two spaces filter nothing in filtrados(), yet they still count as
// something to clear.
template <class Parte, class Form>
bool ListaPartesTela<Parte, Form>::limparFiltrosVisivel() const {
  return !busca_.isEmpty() || filtroStatus_ != QLatin1String("TODOS");
}

template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::atualizar() {
  if (!table_) return;
  // Replaced together with the table's rows, as the row handlers look records up here by index.
  mostrados_ = filtrados();
  QList<QVariantMap> linhas;
  int pos = 0;
  for (const Parte& p : mostrados_) {
    QVariantMap l = linha(p);
    // Numbers follow the filtered list: if only the fourth and ninth records pass, they show as 1
    // and 2.
    l.insert(QStringLiteral("pos"), QString::number(++pos));
    linhas.append(l);
  }
  table_->setItems(linhas);
  table_->setEmptyTitle(busca_.isEmpty() ? textos_.vazio : QStringLiteral("Nenhum resultado para a busca"));
  // "Limpar filtros" only while there is something to clear
  AppListBars::showClearFilters(barra_, limparFiltrosVisivel());
  if (provedor()) mostrarCarga(table_, static_cast<int>(linhas.size()));
  // The old summary is removed before the new one is added, or each refresh would stack another
  // below it.
  AppListBars::clearSummary(resumo_);
  resumir(resumo_);
}

// The right is checked first, so a refusal leaves a form that is already open untouched. An absent
// `parte` means a new record, opened under the key "novo"; a stored one is opened under its id.
template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::abrirFormulario(const std::optional<Parte>& parte) {
  const bool novo = !parte;
  if (!verificar(novo ? QStringLiteral("incluir") : QStringLiteral("editar"),
                 novo ? textos_.direitoNovo : textos_.direitoEditar))
    return;
  // Closing refreshes the list and so replaces `mostrados_`. The record to open survives this
  // because the row handlers' argument is converted to an optional holding its own copy.
  if (form_) fecharFormulario();
  QPointer<ListaPartesTela> self(this);
  form_ = novoFormulario(parte, [self] {
    if (self) self->fecharFormulario();
  });
  AppListFormStack::open(pilha_, form_, novo ? QStringLiteral("novo") : parte->id);
}

template <class Parte, class Form>
void ListaPartesTela<Parte, Form>::fecharFormulario() {
  // When the stack does not close the form, the list is left as it is.
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  atualizar();
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here. Another kind of party needs its own line.
template class ListaPartesTela<ClienteModel, ClienteFormPage>;
template class ListaPartesTela<FornecedorModel, FornecedorFormPage>;
