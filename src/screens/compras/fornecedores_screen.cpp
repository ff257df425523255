#include "screens/compras/fornecedores_screen.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/fornecedor_provider.h"
#include "screens/compras/fornecedor_form_page.h"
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

QString fsTraco(const QString& t) { return t.isEmpty() ? QStringLiteral("—") : t; }

QString fsCidadeUf(const FornecedorModel& f) {
  const QString cidade = f.cidadeNome.value_or(QString());
  if (cidade.isEmpty()) return QStringLiteral("—");
  return cidade + QLatin1Char('/') + f.estadoSigla.value_or(QString());
}

AppDataColumn fsColuna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                     const QString& chave) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.align = a;
  c.key = chave;
  return c;
}

}  // namespace

FornecedoresScreen::FornecedoresScreen(ComprasDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  deps_.completar();
  pilha_ = AppListFormStack::fill(this);
  construirLista();
  if (deps_.fornecedores) resolver();
}

FornecedoresScreen::~FornecedoresScreen() = default;

bool FornecedoresScreen::mostrandoFormulario() const { return !form_.isNull(); }
FornecedorFormPage* FornecedoresScreen::formulario() const { return form_.data(); }

void FornecedoresScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

void FornecedoresScreen::resolver() {
  resolvido_ = true;
  deps_.resolverDe(this);
  if (!deps_.fornecedores) return;
  connect(deps_.fornecedores, &AppStateHolder::changed, this, &FornecedoresScreen::atualizar);
  QPointer<FornecedorProvider> p = deps_.fornecedores;
  QTimer::singleShot(0, this, [p] {
    if (p) p->carregarFornecedores();
  });
  atualizar();
}

void FornecedoresScreen::construirLista() {
  QPointer<FornecedoresScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Fornecedores");
  h.subtitle = QStringLiteral("Cadastros > Fornecedores");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Novo Fornecedor");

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
  b.searchHint = QStringLiteral("Buscar fornecedor por nome, CPF ou CNPJ...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    if (self->barra_) self->barra_->searchField()->setText({});
    self->busca_.clear();
    self->setFiltroStatus(QStringLiteral("TODOS"));
  };
  b.filters = status_;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {fsColuna(QStringLiteral("#"), 1, 40.0, Qt::AlignLeft, QStringLiteral("pos")),
               fsColuna(QStringLiteral("FORNECEDOR / RAZÃO SOCIAL"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
               fsColuna(QStringLiteral("DOCUMENTO (CNPJ/CPF)"), 3, {}, Qt::AlignLeft, QStringLiteral("doc")),
               fsColuna(QStringLiteral("CONTATO / VENDEDOR"), 3, {}, Qt::AlignLeft, QStringLiteral("contato")),
               fsColuna(QStringLiteral("CIDADE / UF"), 3, {}, Qt::AlignLeft, QStringLiteral("cidade")),
               fsColuna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  t.columns[5].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("ATIVO") ? QColor(0x16, 0xA3, 0x4A)
                                                                                 : QColor(0x94, 0xA3, 0xB8);
  };
  AppDataColumn acoes = fsColuna(QStringLiteral("AÇÕES"), 1, 70.0, Qt::AlignRight, {});
  acoes.actions = {AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Fornecedor"),
                                [self](int i) {
                                  if (self && i >= 0 && i < self->mostrados_.size())
                                    self->abrirFormulario(self->mostrados_.at(i));
                                },
                                QColor(0x25, 0x63, 0xEB)}};
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("local_shipping");
  t.emptyTitle = QStringLiteral("Nenhum fornecedor cadastrado");
  t.emptySubtitle = QStringLiteral("Clique em \"+ Novo Fornecedor\" para cadastrar seus parceiros de compras.");
  t.itemLabel = QStringLiteral("fornecedores");
  t.itemLabelSingular = QStringLiteral("fornecedor");
  t.onLoadMore = [self] {
    if (self && self->deps_.fornecedores) self->deps_.fornecedores->carregarMaisFornecedores();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->abrirFormulario(self->mostrados_.at(i));
  };
  table_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra_;
  p.body = table_;
  p.onRefresh = [self] {
    if (self && self->deps_.fornecedores) self->deps_.fornecedores->carregarFornecedores();
  };
  lista_ = new AppListPage(p);
  pilha_->addWidget(lista_);
  atualizar();
}

QList<FornecedorModel> FornecedoresScreen::filtrados() const {
  QList<FornecedorModel> out;
  if (!deps_.fornecedores) return out;
  const QString q = busca_.trimmed().toLower();
  for (const FornecedorModel& f : deps_.fornecedores->fornecedores()) {
    if (filtroStatus_ == QLatin1String("ATIVOS") && !f.ativo) continue;
    if (filtroStatus_ == QLatin1String("INATIVOS") && f.ativo) continue;
    if (!q.isEmpty() && !f.razaoSocial.toLower().contains(q) &&
        !f.nomeFantasia.value_or(QString()).toLower().contains(q) &&
        !f.cnpjCpf.value_or(QString()).toLower().contains(q) &&
        !f.cidadeNome.value_or(QString()).toLower().contains(q) &&
        !f.contatoNome.value_or(QString()).toLower().contains(q))
      continue;
    out.append(f);
  }
  return out;
}

FornecedoresScreen::Totais FornecedoresScreen::totais() const {
  Totais t;
  if (!deps_.fornecedores) return t;
  const auto& todos = deps_.fornecedores->fornecedores();
  t.total = static_cast<int>(todos.size());
  for (const FornecedorModel& f : todos) {
    t.ativos += f.ativo ? 1 : 0;
    t.comContato += f.contatoNome.value_or(QString()).isEmpty() ? 0 : 1;
  }
  t.inativos = t.total - t.ativos;
  return t;
}

void FornecedoresScreen::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

void FornecedoresScreen::setFiltroStatus(const QString& status) {
  filtroStatus_ = status;
  if (status_) status_->setValue(status);
  atualizar();
}

bool FornecedoresScreen::limparFiltrosVisivel() const {
  return !busca_.isEmpty() || filtroStatus_ != QLatin1String("TODOS");
}

void FornecedoresScreen::atualizar() {
  if (!table_) return;
  mostrados_ = filtrados();
  QList<QVariantMap> linhas;
  int pos = 0;
  for (const FornecedorModel& f : mostrados_) {
    QString nome = f.razaoSocial;
    if (!f.nomeFantasia.value_or(QString()).isEmpty()) nome += QStringLiteral("\n") + *f.nomeFantasia;
    QString contato = fsTraco(f.contatoNome.value_or(QString()));
    if (!f.celular.value_or(QString()).isEmpty())
      contato += QStringLiteral("\n") + MaskUtils::formatarTelefone(*f.celular);
    linhas.append({{QStringLiteral("pos"), QString::number(++pos)},
                   {QStringLiteral("nome"), nome},
                   {QStringLiteral("doc"), fsTraco(MaskUtils::formatarCpfCnpj(f.cnpjCpf.value_or(QString())))},
                   {QStringLiteral("contato"), contato},
                   {QStringLiteral("cidade"), fsCidadeUf(f)},
                   {QStringLiteral("status"), f.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}});
  }
  if (auto* vazio = table_->findChild<EmptyState*>())
    vazio->setTexts(QStringLiteral("local_shipping"),
                    busca_.isEmpty() ? QStringLiteral("Nenhum fornecedor cadastrado")
                                     : QStringLiteral("Nenhum resultado para a busca"),
                    QStringLiteral("Clique em \"+ Novo Fornecedor\" para cadastrar seus parceiros de compras."));
  table_->setItems(linhas);
  AppListBars::showClearFilters(barra_, limparFiltrosVisivel());
  if (deps_.fornecedores) {
    table_->setLoading(deps_.fornecedores->carregando() && linhas.isEmpty());
    table_->setLoadingMore(deps_.fornecedores->carregandoMais());
    table_->setHasReachedEnd(deps_.fornecedores->fimDaLista());
    const int total = deps_.fornecedores->total();
    table_->setTotalCount(total < 1 ? static_cast<int>(linhas.size()) : total);
  }

  const Totais t = totais();
  AppListBars::clearSummary(resumo_);
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Fornecedores"), QString::number(t.total), QStringLiteral("parceiros cadastrados"),
        {}, {}},
       {QStringLiteral("Fornecedores Ativos"), QString::number(t.ativos), QStringLiteral("disponíveis para compras"),
        QColor(0x16, 0xA3, 0x4A), {}},
       {QStringLiteral("Fornecedores Inativos"), QString::number(t.inativos),
        QStringLiteral("bloqueados para pedidos"), {}, {}},
       {QStringLiteral("Com Contato Direto"), QString::number(t.comContato),
        QStringLiteral("vendedores identificados"), {}, {}}},
      QStringLiteral("TOTALIZADORES")));
}

void FornecedoresScreen::abrirFormulario(const std::optional<FornecedorModel>& fornecedor) {
  const bool novo = !fornecedor;
  if (!deps_.verificar(this, novo ? QStringLiteral("incluir") : QStringLiteral("editar"),
                       novo ? QStringLiteral("cadastrar novos fornecedores")
                            : QStringLiteral("editar dados de fornecedores")))
    return;
  if (form_) fecharFormulario();
  ComprasDependencias d = deps_;
  QPointer<FornecedoresScreen> self(this);
  d.onVoltar = [self] {
    if (self) self->fecharFormulario();
  };
  form_ = new FornecedorFormPage(fornecedor, d);
  AppListFormStack::open(pilha_, form_, novo ? QStringLiteral("novo") : fornecedor->id);
}

void FornecedoresScreen::fecharFormulario() {
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  atualizar();
}

FornecedoresScreen::Exportacao FornecedoresScreen::exportacao() const {
  Exportacao e;
  e.colunas = {QStringLiteral("Razão Social"), QStringLiteral("Nome Fantasia"), QStringLiteral("CNPJ / CPF"),
               QStringLiteral("Telefone / Celular"), QStringLiteral("Contato"), QStringLiteral("Cidade/UF"),
               QStringLiteral("Status")};
  int ativos = 0;
  for (const FornecedorModel& f : filtrados()) {
    ativos += f.ativo ? 1 : 0;
    e.linhas.append({f.razaoSocial, f.nomeFantasia.value_or(QString()), f.cnpjCpf.value_or(QString()),
                     f.celular.value_or(QString()), f.contatoNome.value_or(QString()),
                     f.cidadeNome.value_or(QString()) + QLatin1Char('/') + f.estadoSigla.value_or(QString()),
                     f.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")});
  }
  e.totais = {{QStringLiteral("Total de Fornecedores"), QString::number(e.linhas.size())},
              {QStringLiteral("Fornecedores Ativos"), QString::number(ativos)}};
  return e;
}

void FornecedoresScreen::exportar() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(this, {QStringLiteral("fornecedores"), QStringLiteral("Listagem de Fornecedores"),
                                         e.colunas, e.linhas, e.totais});
}
