/*
 * Runs the product list, with its search, filters, totals, export, import and label printing, in a
 * stack that also hosts the edit form. Search text and category go to the product provider, whose
 * change signal leads back to atualizar(); status and weighing type are filtered here over what
 * the provider holds. Opening the form discards the list page and closing it builds a new one, so
 * the pointers to list widgets are null in between. Closings requested by a child page are posted
 * to the event loop.
 */
#include "screens/produtos/produtos_screen.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_toast.h"
#include "models/categoria_model.h"
#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/filial_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "screens/etiquetas/etiquetas_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/produtos/modal_importar_produtos_dialog.h"
#include "screens/produtos/produto_form_page.h"
#include "services/printing/export_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// A product's stock value: the unit cost (the sale price when there is no cost) times the
// stock in thousandths, truncated to whole centavos.
qint64 valorEstoqueDe(const ProdutoModel& p) {
  // Written as !(x > 0) so that NaN is caught along with zero and negative stock; infinity needs
  // the second test. All of them are worth 0.
  if (!(p.estoque > 0) || !std::isfinite(p.estoque)) return 0;
  const qint64 custo = p.precoCustoCentavos >= 1 ? p.precoCustoCentavos : p.precoVendaCentavos;
  // Rounding to thousandths first keeps the rest in integers. A cost of 333 centavos with 0.5 in
  // stock gives 333 * 500 = 166500, and dividing by 1000 drops the remainder, leaving 166.
  const qint64 milesimos = std::llround(p.estoque * 1000.0);
  return custo * milesimos / 1000;
}

}  // namespace

// The list is built before the providers are known, so what it calls has to cope with a null one.
// With a product provider passed in, resolver() runs at once; otherwise it waits for the first
// show, when the parents can be searched.
ProdutosScreen::ProdutosScreen(ProdutosDependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget(this);
  v->addWidget(pilha_);
  construirLista();
  if (deps_.produtos) resolver();
}

ProdutosScreen::~ProdutosScreen() = default;

bool ProdutosScreen::mostrandoFormulario() const { return !form_.isNull(); }
ProdutoFormPage* ProdutosScreen::formulario() const { return form_.data(); }

void ProdutosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

// Must run once per screen, hence the flag tested in showEvent(): another call would connect
// atualizar() again and repeat the loads. Entries set by the caller win over the registry's, and
// with no MainLayout among the parents the holders stay as given.
void ProdutosScreen::resolver() {
  resolvido_ = true;
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    AppStateRegistry* r = layout->registry();
    if (!deps_.produtos) deps_.produtos = r->as<ProdutoProvider>(HolderId::produto);
    if (!deps_.categorias) deps_.categorias = r->as<CategoriaProvider>(HolderId::categoria);
    if (!deps_.fornecedores) deps_.fornecedores = r->as<FornecedorProvider>(HolderId::fornecedor);
    if (!deps_.usuarios) deps_.usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    if (!deps_.filiais) deps_.filiais = r->as<FilialProvider>(HolderId::filial);
  }
  if (!deps_.onVoltar && layout) {
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
  deps_.completar();
  if (deps_.produtos) connect(deps_.produtos, &AppStateHolder::changed, this, &ProdutosScreen::atualizar);
  if (deps_.categorias) connect(deps_.categorias, &AppStateHolder::changed, this, &ProdutosScreen::atualizar);
  // Weak copies, because the timer fires in a later turn of the event loop, when a holder may be
  // gone. Passing `this` as context drops the call if the screen is destroyed first.
  QPointer<ProdutoProvider> p = deps_.produtos;
  QPointer<CategoriaProvider> c = deps_.categorias;
  QPointer<FornecedorProvider> f = deps_.fornecedores;
  // after the first frame, without waiting for one another
  QTimer::singleShot(0, this, [p, c, f] {
    if (p) p->carregarProdutos();
    if (c) c->carregarCategorias();
    if (f) f->carregarFornecedores();
  });
  atualizar();
}

// Also used to come back from the form, so it first forgets the search and filters to match the
// newly made controls. atualizar() comes last because it fills widgets whose members must be set
// by then.
void ProdutosScreen::construirLista() {
  // Child widgets keep the callbacks below, so those that need the screen hold it weakly and do
  // nothing once it is gone.
  QPointer<ProdutosScreen> self(this);
  busca_.clear();
  categoria_.reset();
  status_.reset();
  pesagem_.reset();

  AppPageHeader::Options h;
  h.title = QStringLiteral("Produtos");
  h.subtitle = QStringLiteral("Cadastros > Produtos");
  h.onNew = [self] {
    if (self) self->abrirNovo();
  };
  h.newLabel = QStringLiteral("Novo Produto");
  h.onImport = [self] {
    // The right is checked here because abrirImportacao() does not ask for it, whereas abrirNovo()
    // and abrirEdicao() make their own checks.
    if (!self || !self->deps_.verificar(self, QStringLiteral("incluir"), QStringLiteral("importar produtos em lote")))
      return;
    self->abrirImportacao();
  };
  h.importLabel = QStringLiteral("Importar Produtos");
  h.onHelp = [self] {
    if (self)
      AppToast::info(self, QStringLiteral("O artigo de ajuda sobre cadastro de produtos ainda não está disponível."));
  };
  h.helpLabel = QStringLiteral("Como cadastrar produtos?");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  if (deps_.onVoltar)
    h.onBack = [self] {
      if (self && self->deps_.onVoltar) self->deps_.onVoltar();
    };

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  // Starts with the catch-all entry alone; atualizar() adds the active categories and puts the
  // selection back. An invalid or empty value means no category filter.
  filtroCategoria_ = new AppFilterDropdown({QVariant(),
                                            {{QVariant(), QStringLiteral("Todas categorias")}},
                                            [self](const QVariant& v) {
                                              if (self)
                                                self->setFiltroCategoria(v.isValid() && !v.toString().isEmpty()
                                                                             ? std::optional<QString>(v.toString())
                                                                             : std::nullopt);
                                            },
                                            QStringLiteral("Todas categorias")});
  filtroCategoria_->setObjectName(QStringLiteral("filtroCategoria"));
  // The invalid QVariant stands for no filter, which keeps it apart from QVariant(false): that one
  // is valid and selects inactive products.
  filtroStatus_ =
      new AppFilterDropdown({QVariant(),
                             {{QVariant(), QStringLiteral("Status: Todos")},
                              {QVariant(true), QStringLiteral("Status: Ativos")},
                              {QVariant(false), QStringLiteral("Status: Inativos")}},
                             [self](const QVariant& v) {
                               if (self)
                                 self->setFiltroStatus(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
                             },
                             QStringLiteral("Status: Todos")});
  filtroStatus_->setObjectName(QStringLiteral("filtroStatus"));
  filtroPesagem_ = new AppFilterDropdown({QVariant(),
                                          {{QVariant(), QStringLiteral("Todos")},
                                           {QStringLiteral("NORMAL"), QStringLiteral("Venda normal")},
                                           {QStringLiteral("PESAR_NO_PDV"), QStringLiteral("Pesar no PDV")},
                                           {QStringLiteral("ETIQUETA_BALANCA"), QStringLiteral("Etiqueta de balança")}},
                                          [self](const QVariant& v) {
                                            if (self)
                                              self->setFiltroPesagem(v.isValid() ? std::optional<QString>(v.toString())
                                                                                 : std::nullopt);
                                          },
                                          QStringLiteral("Tipo de Pesagem: Todos")});
  filtroPesagem_->setObjectName(QStringLiteral("filtroPesagem"));
  auto* filtros = new QWidget;
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(filtroCategoria_);
  fl->addWidget(filtroStatus_);
  fl->addWidget(filtroPesagem_);

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar produto por nome, código interno ou código de barras...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (self) self->limparFiltros();
  };
  b.filters = filtros;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {
      AppDataColumn::of(QStringLiteral("PRODUTO / DESCRIÇÃO"), 4, {}, Qt::AlignLeft, QStringLiteral("produto")),
      AppDataColumn::of(QStringLiteral("PREÇO CUSTO"), 2, {}, Qt::AlignLeft, QStringLiteral("custo")),
      AppDataColumn::of(QStringLiteral("PREÇO VENDA"), 2, {}, Qt::AlignLeft, QStringLiteral("venda")),
      AppDataColumn::of(QStringLiteral("ESTOQUE"), 2, {}, Qt::AlignLeft, QStringLiteral("estoque")),
      AppDataColumn::of(QStringLiteral("CATEGORIA"), 2, {}, Qt::AlignLeft, QStringLiteral("categoria")),
      AppDataColumn::of(QStringLiteral("TIPO DE PESAGEM"), 1, 155.0, Qt::AlignLeft, QStringLiteral("pesagem")),
      AppDataColumn::of(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  if (!custoVisivel()) t.columns.removeAt(1);
  t.columns[0].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("ativo")).toBool() ? QColor(0x0F, 0x17, 0x2A) : QColor(0x94, 0xA3, 0xB8);
  };
  t.columns[3].color = [](const QVariantMap& r) {
    const QString nivel = r.value(QStringLiteral("nivel")).toString();
    if (nivel == QLatin1String("sem")) return QColor(0xDC, 0x26, 0x26);
    if (nivel == QLatin1String("baixo")) return QColor(0xD9, 0x77, 0x06);
    return QColor(0x0F, 0x17, 0x2A);
  };
  t.columns[6].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("ativo")).toBool() ? QColor(0x16, 0xA3, 0x4A) : QColor(0x94, 0xA3, 0xB8);
  };
  AppDataColumn acoes = AppDataColumn::of(QStringLiteral("AÇÕES"), 1, 84.0, Qt::AlignRight, {});
  // The table's row numbers refer to mostrados_, the copy taken when the rows were last set. The
  // provider's own list is unfiltered by status and weighing type, so it must not be indexed with
  // them.
  acoes.actions = {AppRowAction{QStringLiteral("label_outline"), QStringLiteral("Imprimir Etiqueta"),
                                [self](int i) {
                                  if (self && i >= 0 && i < self->mostrados_.size())
                                    self->imprimirEtiqueta(self->mostrados_.at(i));
                                },
                                QColor(0x64, 0x74, 0x8B)},
                   AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Produto"),
                                [self](int i) {
                                  if (self && i >= 0 && i < self->mostrados_.size())
                                    self->abrirEdicao(self->mostrados_.at(i));
                                },
                                QColor(0x25, 0x63, 0xEB)}};
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("inventory_2");
  t.emptyTitle = QStringLiteral("Nenhum produto cadastrado");
  t.emptySubtitle = QStringLiteral("Clique em \"+ Novo Produto\" para cadastrar itens no estoque e catálogo.");
  t.itemLabel = QStringLiteral("produtos");
  t.itemLabelSingular = QStringLiteral("produto");
  t.onLoadMore = [self] {
    if (self && self->deps_.produtos) self->deps_.produtos->carregarMaisProdutos();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->abrirEdicao(self->mostrados_.at(i));
  };
  table_ = new AppDataTable(t);

  auto* lista = AppListFormStack::addList(pilha_, h, resumo, barra_, table_, [self] {
    if (self) self->buscar();
  });
  lista->setObjectName(QStringLiteral("list"));
  lista_ = lista;
  pilha_->setCurrentWidget(lista);
  atualizar();
}

QString ProdutosScreen::textoEstoque(double estoque) { return MaskUtils::formatarQuantidade(estoque, 3, true); }

// Applies the two filters the provider is not asked about. The provider's order is kept, an unset
// filter lets everything through, and without a provider the result is empty.
QList<ProdutoModel> ProdutosScreen::mostrados() const {
  QList<ProdutoModel> out;
  if (!deps_.produtos) return out;
  for (const ProdutoModel& p : deps_.produtos->produtos()) {
    if (status_ && p.ativo != *status_) continue;
    if (pesagem_) {
      // NORMAL is decided by isVendaNormal() and not by comparing text, so whatever the model
      // counts as a normal sale is kept. Other types must match exactly: with PESAR_NO_PDV chosen,
      // an ETIQUETA_BALANCA product is skipped.
      if (*pesagem_ == QLatin1String("NORMAL") ? !p.isVendaNormal() : p.tipoPesagem != *pesagem_) continue;
    }
    out.append(p);
  }
  return out;
}

// the list is built before the holder is resolved: the same check, asked directly then
bool ProdutosScreen::custoVisivel() const {
  return deps_.produtos ? deps_.produtos->mostraCusto() : GuardaDeAcesso::podeVer(GuardaDeAcesso::kVerCustoDoEstoque);
}

// Covers the provider's whole current list, not just the rows left by the status and weighing
// filters, so choosing inactive products does not change these figures.
ProdutosScreen::Totais ProdutosScreen::totais() const {
  Totais t;
  if (!deps_.produtos) {
    t.percentualComEstoque = QStringLiteral("100");
    return t;
  }
  const auto& todos = deps_.produtos->produtos();
  t.total = static_cast<int>(todos.size());
  for (const ProdutoModel& p : todos) {
    // With a minimum of 5, a stock of 8 counts as in stock, 5 as low and 0 as sold out. Reaching
    // the minimum is already low, so such a product is left out of the percentage below.
    if (p.estoque > p.estoqueMinimo) ++t.comEstoque;
    if (p.estoque > 0 && p.estoque <= p.estoqueMinimo) ++t.estoqueBaixo;
    if (!(p.estoque > 0)) ++t.semEstoque;
    t.valorEstoqueCentavos += valorEstoqueDe(p);
  }
  t.valorVisivel = custoVisivel();
  // The amount is zeroed so that it does not leave this method when costs are hidden; valorVisivel
  // lets the caller show a dash instead of a misleading zero.
  if (!t.valorVisivel) t.valorEstoqueCentavos = 0;
  // An empty list is reported as 100, which also avoids dividing by zero. Otherwise 3 of 8
  // products above their minimum make 37.5; the 100.0 factor keeps the division in floating point.
  t.percentualComEstoque =
      t.total == 0 ? QStringLiteral("100") : MaskUtils::formatarQuantidade(100.0 * t.comEstoque / t.total, 1, true);
  return t;
}

// The result is drawn when the provider signals its change. Status and weighing type are not sent,
// as mostrados() applies them; their setters therefore only redraw.
void ProdutosScreen::buscar() {
  if (deps_.produtos) deps_.produtos->carregarProdutos(busca_, categoria_);
}

void ProdutosScreen::setBusca(const QString& texto) {
  busca_ = texto;
  buscar();
}

void ProdutosScreen::setFiltroCategoria(const std::optional<QString>& categoriaId) {
  categoria_ = categoriaId;
  if (filtroCategoria_) filtroCategoria_->setValue(categoriaId ? QVariant(*categoriaId) : QVariant());
  buscar();
}

void ProdutosScreen::setFiltroStatus(const std::optional<bool>& ativo) {
  status_ = ativo;
  if (filtroStatus_) filtroStatus_->setValue(ativo ? QVariant(*ativo) : QVariant());
  atualizar();
}

void ProdutosScreen::setFiltroPesagem(const std::optional<QString>& tipo) {
  pesagem_ = tipo;
  if (filtroPesagem_) filtroPesagem_->setValue(tipo ? QVariant(*tipo) : QVariant());
  atualizar();
}

bool ProdutosScreen::limparFiltrosVisivel() const {
  return !busca_.isEmpty() || categoria_.has_value() || status_.has_value() || pesagem_.has_value();
}

// The members are reset directly as well, so the outcome does not depend on the search field
// reporting its change. The closing query then runs with no search or category.
void ProdutosScreen::limparFiltros() {
  if (barra_) barra_->searchField()->setText({});
  busca_.clear();
  categoria_.reset();
  status_.reset();
  pesagem_.reset();
  if (filtroCategoria_) filtroCategoria_->setValue(QVariant());
  if (filtroStatus_) filtroStatus_->setValue(QVariant());
  if (filtroPesagem_) filtroPesagem_->setValue(QVariant());
  buscar();
}

// Rebuilds what is visible from the providers and the filter members, so it can follow any change.
// While the form is open table_ is null, which turns provider signals into no-ops.
void ProdutosScreen::atualizar() {
  if (!table_) return;
  // Row n of the table must stay mostrados_[n], since the row callbacks rely on it; the loop below
  // may not skip or reorder products.
  mostrados_ = mostrados();
  QList<QVariantMap> linhas;
  const bool custo = custoVisivel();
  for (const ProdutoModel& p : mostrados_) {
    QString produto = p.descricao;
    const QString codigo = p.codigoBarras && !p.codigoBarras->isEmpty() ? *p.codigoBarras : p.codigoInterno;
    produto += QLatin1Char('\n') + codigo;
    if (p.isPromocaoAtiva())
      produto += QStringLiteral("  ·  Promoção: ") + CurrencyFormatter::formatCentavos(*p.precoPromocionalCentavos);
    // Uses the same limits as totais(), so a row marked baixo is one counted as low there. A stock
    // of 2 with a minimum of 2 is baixo, while 2.5 is ok.
    const QString nivel = !(p.estoque > 0)               ? QStringLiteral("sem")
                          : p.estoque <= p.estoqueMinimo ? QStringLiteral("baixo")
                                                         : QStringLiteral("ok");
    QString estoque = textoEstoque(p.estoque) + QLatin1Char(' ') + p.unidade;
    if (nivel == QLatin1String("baixo")) estoque += QStringLiteral("\nMín: alerta");
    const QString pesagem = p.tipoPesagem == QLatin1String("PESAR_NO_PDV") ? QStringLiteral("⚖ Pesar no PDV")
                            : p.tipoPesagem == QLatin1String("ETIQUETA_BALANCA")
                                ? QStringLiteral("🏷 Etiqueta de balança")
                                : QStringLiteral("Venda normal");
    // nivel and ativo are not columns: the colour callbacks set in construirLista() read them from
    // the row. The category name is dereferenced only when it is present and not empty.
    linhas.append({{QStringLiteral("produto"), produto},
                   {QStringLiteral("custo"),
                    custo ? CurrencyFormatter::formatCentavos(p.precoCustoCentavos) : QStringLiteral("\u2014")},
                   {QStringLiteral("venda"), CurrencyFormatter::formatCentavos(p.precoVendaCentavos)},
                   {QStringLiteral("estoque"), estoque},
                   {QStringLiteral("nivel"), nivel},
                   {QStringLiteral("categoria"),
                    p.categoriaNome.value_or(QString()).isEmpty() ? CategoriaModel::semCategoria() : *p.categoriaNome},
                   {QStringLiteral("pesagem"), pesagem},
                   {QStringLiteral("ativo"), p.ativo},
                   {QStringLiteral("status"), p.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}});
  }
  table_->setItems(linhas);
  AppListBars::showClearFilters(barra_, limparFiltrosVisivel());
  if (filtroCategoria_) {
    QList<AppFilterEntry> itens{{QVariant(), QStringLiteral("Todas categorias")}};
    if (deps_.categorias)
      for (const CategoriaModel& c : deps_.categorias->categoriasAtivas()) itens.append({c.id, c.nome});
    filtroCategoria_->setItems(itens);
    filtroCategoria_->setValue(categoria_ ? QVariant(*categoria_) : QVariant());
  }
  if (deps_.produtos) {
    // The loading state is for an empty table only; during a reload the earlier rows stay visible.
    table_->setLoading(deps_.produtos->isLoading() && linhas.isEmpty());
    table_->setLoadingMore(deps_.produtos->isLoadingMore());
    table_->setHasReachedEnd(deps_.produtos->hasReachedEnd());
    const int total = deps_.produtos->totalProdutos();
    // A provider total below 1 is taken as no total, and the number of rows shown stands in for
    // it.
    table_->setTotalCount(total < 1 ? static_cast<int>(linhas.size()) : total);
  }
  // the empty table's title follows the search
  table_->setEmptyTitle(busca_.trimmed().isEmpty() ? QStringLiteral("Nenhum produto cadastrado")
                                                   : QStringLiteral("Nenhum produto encontrado"));

  const Totais t = totais();
  // The header gets its figures at construction, so each refresh replaces it; without clearing
  // first, headers would pile up in the layout.
  AppListBars::clearSummary(resumo_);
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Itens"),
        QString::number(t.total),
        QString::number(t.total) + QStringLiteral(" cadastrados"),
        {},
        {}},
       {QStringLiteral("Com Estoque"),
        QString::number(t.comEstoque),
        t.percentualComEstoque + QStringLiteral("% do total"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("Estoque Baixo"),
        QString::number(t.estoqueBaixo),
        QStringLiteral("requer atenção"),
        QColor(0xD9, 0x77, 0x06),
        {}},
       {QStringLiteral("Sem Estoque"),
        QString::number(t.semEstoque),
        QStringLiteral("produtos esgotados"),
        QColor(0xDC, 0x26, 0x26),
        {}},
       {QStringLiteral("Valor do Estoque"),
        t.valorVisivel ? CurrencyFormatter::formatCentavos(t.valorEstoqueCentavos) : QStringLiteral("\u2014"),
        QStringLiteral("valor total em custo"),
        {},
        {}}},
      QStringLiteral("TOTALIZADORES")));
}

void ProdutosScreen::abrirNovo() {
  if (!deps_.verificar(this, QStringLiteral("incluir"), QStringLiteral("cadastrar novos produtos"))) return;
  Log::info(QStringLiteral("[PRODUTOS-SCREEN] Abrindo formulário para Novo Produto."));
  abrirFormulario(std::nullopt);
}

void ProdutosScreen::abrirEdicao(const ProdutoModel& produto) {
  if (!deps_.verificar(this, QStringLiteral("editar"), QStringLiteral("editar produtos"))) return;
  Log::info(QStringLiteral("[PRODUTOS-SCREEN] Abrindo formulário para Editar Produto ID: %1 (\"%2\").")
                .arg(produto.id, produto.descricao));
  abrirFormulario(produto);
}

// An absent product means a new one. A form already open is closed first, which rebuilds the list
// for a moment; the code below then removes that list like any other.
void ProdutosScreen::abrirFormulario(const std::optional<ProdutoModel>& produto) {
  if (form_) fecharFormulario();
  deps_.completar();
  QPointer<ProdutosScreen> self(this);
  ProdutoFormPage::Entrada e;
  e.produto = produto;
  // The form calls this from its own code, so closing is posted and runs after that code has
  // returned. self is tested twice because the screen may go away in between.
  e.onCancelar = [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->fecharFormulario();
      });
  };
  e.abrirTela = [self](QWidget* tela) {
    if (self) self->sobrepor(tela);
  };
  e.fecharTela = [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->fecharSobreposta();
      });
  };
  form_ = new ProdutoFormPage(e, deps_);
  form_->setObjectName(produto ? produto->id : QStringLiteral("novo"));
  // the list page is rebuilt when the form closes: its search and filters start empty
  if (lista_) {
    // removeWidget() takes the page out of the stack without deleting it, hence deleteLater(). The
    // child pointers are nulled at the same time, because atualizar(), limparFiltros() and the
    // filter setters take null to mean that there is no list.
    QWidget* l = lista_;
    pilha_->removeWidget(l);
    l->deleteLater();
    lista_ = nullptr;
    table_ = nullptr;
    barra_ = nullptr;
    resumo_ = nullptr;
    filtroCategoria_ = filtroStatus_ = filtroPesagem_ = nullptr;
  }
  pilha_->addWidget(form_);
  pilha_->setCurrentWidget(form_);
}

// Order matters. form_ is cleared first so that fecharSobreposta() does not switch back to the
// page being closed; the new list is then added and selected before the form leaves the stack, so
// there is always a page to show.
void ProdutosScreen::fecharFormulario() {
  if (!form_) return;
  Log::info(QStringLiteral("[PRODUTOS-SCREEN] Fechando formulário e retornando para a listagem."));
  ProdutoFormPage* f = form_;
  form_ = nullptr;
  fecharSobreposta();
  construirLista();
  pilha_->removeWidget(f);
  f->deleteLater();
}

void ProdutosScreen::imprimirEtiqueta(const ProdutoModel& produto) {
  QPointer<ProdutosScreen> self(this);
  sobrepor(new EtiquetasScreen(0, {produto}, nullptr, [self] {
    if (self)
      QTimer::singleShot(0, self, [self] {
        if (self) self->fecharSobreposta();
      });
  }));
}

// Keeps at most one page on top: an earlier one is discarded, not returned to. The stack becomes
// the new page's parent, and fecharSobreposta() disposes of it.
void ProdutosScreen::sobrepor(QWidget* tela) {
  fecharSobreposta();
  sobreposta_ = tela;
  pilha_->addWidget(tela);
  pilha_->setCurrentWidget(tela);
}

void ProdutosScreen::fecharSobreposta() {
  if (!sobreposta_) return;
  QWidget* t = sobreposta_;
  sobreposta_ = nullptr;
  pilha_->removeWidget(t);
  t->deleteLater();
  // Goes back to the form if one is open, else to the list. During fecharFormulario() both
  // pointers are null and construirLista() selects the page instead.
  if (form_)
    pilha_->setCurrentWidget(form_);
  else if (lista_)
    pilha_->setCurrentWidget(lista_);
}

// Lists the products the provider holds now that pass the status and weighing filters, in the same
// order as the table.
ProdutosScreen::Exportacao ProdutosScreen::exportacao() const {
  Exportacao e;
  e.colunas = {QStringLiteral("Código Interno"),   QStringLiteral("Descrição / Nome"),
               QStringLiteral("Código de Barras"), QStringLiteral("Categoria"),
               QStringLiteral("Preço Custo"),      QStringLiteral("Preço Venda"),
               QStringLiteral("Estoque"),          QStringLiteral("Status")};
  int ativos = 0;
  const bool custo = custoVisivel();
  // Position 4 is the cost price both here and in each row below. The two removals must stay in
  // step with the column order, or another column would vanish and the cost would be exported.
  if (!custo) e.colunas.removeAt(4);
  for (const ProdutoModel& p : mostrados()) {
    ativos += p.ativo ? 1 : 0;
    e.linhas.append({p.codigoInterno, p.descricao, p.codigoBarras.value_or(QString()),
                     p.categoriaNome.value_or(QString()), CurrencyFormatter::formatCentavos(p.precoCustoCentavos),
                     CurrencyFormatter::formatCentavos(p.precoVendaCentavos),
                     textoEstoque(p.estoque) + QLatin1Char(' ') + p.unidade,
                     p.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")});
    if (!custo) e.linhas.last().removeAt(4);
  }
  e.totais = {{QStringLiteral("Total de Produtos"), QString::number(e.linhas.size())},
              {QStringLiteral("Produtos Ativos"), QString::number(ativos)}};
  return e;
}

void ProdutosScreen::exportar() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(
      this, {QStringLiteral("produtos"), QStringLiteral("Listagem de Produtos"), e.colunas, e.linhas, e.totais});
}

void ProdutosScreen::abrirImportacao() {
  ModalImportarProdutosDialog::Dependencias d;
  d.servico = deps_.importacao;
  d.filialId = deps_.filialAtual();
  QPointer<ProdutoProvider> p = deps_.produtos;
  QPointer<CategoriaProvider> c = deps_.categorias;
  // Captures the providers and not the screen, and gives the timer no context object, so the
  // reload still happens if the screen was closed meanwhile; the weak pointers cover a provider
  // that is gone.
  d.aoImportar = [p, c] {
    // not waited for: the dialog shows its result at once
    QTimer::singleShot(0, [p, c] {
      if (p) p->carregarProdutos();
      if (c) c->carregarCategorias();
    });
  };
  ModalImportarProdutosDialog::abrir(this, std::move(d));
}
