/*
 * Draws a chart of accounts as a tree beside a detail panel, with counters, filters, export and
 * dialogs to create, edit, copy, switch off and delete accounts. The first show triggers one load,
 * which copies the accounts and their balances from the finance provider into contas_ and saldos_;
 * drawing reads those copies. A filter change or an account selection ends in redesenhar, which
 * filters the list, turns it into tree nodes and rebuilds the detail panel. Parentage is read from
 * the dotted account code, so 1.1.2 sits under 1.1. The selection is either an account
 * (selecionada_) or a fixed group node (grupo_), and setting one clears the other. Writes go
 * through the provider, and a successful one is followed by a full reload.
 */
#include "screens/financeiro/plano_contas_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/razao_comum.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page_header.h"
#include "widgets/tree_workspace/app_tree_workspace.h"

using namespace RazaoUi;

namespace {

// Turns a missing code into an empty string, so the prefix tests below can run on accounts without
// a code.
QString pcsCodigo(const PlanoContaModel& c) { return c.codigo.value_or(QString()); }
// The key of an account's tree node: its code, or its id when the code is missing or empty.
// noSelecionado_ is set from this same function when an account is selected, so the key must be
// built the same way in both places or the tree is handed a key that matches no node.
QString pcsChave(const PlanoContaModel& c) { return c.codigo && !c.codigo->isEmpty() ? *c.codigo : c.id; }
bool pcsSintetica(const PlanoContaModel& c) { return c.tipoConta == QLatin1String("SINTETICA"); }

// Builds the node of one account and, by recursion, its descendants, looking for them in daClasse.
// Each level of recursion needs a longer code than the one above, so it ends. A descendant whose
// direct parent is not in daClasse is not reached from here.
AppTreeNodePtr pcsNo(const PlanoContaModel& c, const QList<PlanoContaModel>& daClasse, bool expandirTudo) {
  auto no = std::make_shared<AppTreeNode>();
  // The trailing dot is part of the test: with 1.1 the prefix is "1.1.", so 1.10 is not mistaken
  // for a child of 1.1.
  const QString prefixo = pcsCodigo(c) + QLatin1Char('.');
  for (const PlanoContaModel& f : daClasse) {
    const QString k = pcsCodigo(f);
    if (!pcsCodigo(c).isEmpty() && k.startsWith(prefixo) && !k.mid(prefixo.size()).contains(QLatin1Char('.')))
      no->children << pcsNo(f, daClasse, expandirTudo);
  }
  // An account counts as a group when it is declared SINTETICA or when children were found under
  // it, so an analytic account with subaccounts still opens as a folder.
  no->isGroup = pcsSintetica(c) || !no->children.isEmpty();
  no->id = pcsChave(c);
  no->label = (pcsCodigo(c) + QStringLiteral(" - ") + c.nome).trimmed();
  if (no->isGroup) {
    // The figure beside a folder counts leaves, not nodes: a child group adds its own leaf total
    // and a plain account adds one.
    int n = 0;
    for (const auto& ch : no->children) n += ch->isGroup ? ch->totalLeafCount() : 1;
    no->count = n;
    no->icon = QStringLiteral("folder");
    const QString k = pcsCodigo(c);
    // The colour follows the first digit of the code: 1 is green, 2 is red, 3 is blue and the rest
    // take the primary colour.
    no->iconColor =
        k.startsWith(u'1') ? kVerde : (k.startsWith(u'2') ? kVermelho : (k.startsWith(u'3') ? kAzul : kPrimaria));
  } else {
    no->count = 0;
    no->icon = QStringLiteral("description");
    no->iconColor = kPrimaria;
  }
  // Without the expand-all flag, levels 1 and 2 start open and deeper ones closed. The level comes
  // from the stored nivel field, not from the depth of the recursion.
  no->isExpanded = expandirTudo || c.nivel <= 2;
  // The account id travels in data as a QString. selecionarNo tells accounts from the fixed group
  // nodes by that type, so the fixed nodes must leave data empty.
  no->data = QVariant::fromValue(c.id);
  return no;
}

QString pcsDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

}  // namespace

// Tells whether a filter differs from its neutral value. The search text is left out on purpose of
// the test: the bar's clear action keeps it, so a search alone does not count as an active filter.
// A new filter field has to be added here too, or the bar will not be told about it.
bool PlanoContasScreen::Filtros::ativos() const {
  return classificacao != QLatin1String("TODAS") || status != QLatin1String("TODAS") ||
         nivel != QLatin1String("TODOS") || apenasAnaliticas || apenasComSaldo || apenasPadrao;
}

// Returns the accounts that pass all the filters, in their original order. Each test drops an
// account with continue, so the filters combine as "and", while the search text needs to match
// just one of name, code, description or classification, ignoring case.
QList<PlanoContaModel> PlanoContasScreen::filtrar(const QList<PlanoContaModel>& contas, const Filtros& f,
                                                  const QHash<QString, qint64>& saldos) {
  const QString busca = f.busca.trimmed().toLower();
  bool nivelOk = false;
  const int nivel = f.nivel.toInt(&nivelOk);
  QList<PlanoContaModel> out;
  for (const PlanoContaModel& c : contas) {
    if (!busca.isEmpty() && !c.nome.toLower().contains(busca) && !pcsCodigo(c).toLower().contains(busca) &&
        !c.descricao.value_or(QString()).toLower().contains(busca) && !c.classificacao.toLower().contains(busca))
      continue;
    // The class is compared by its first character with the start of the code: "4" keeps 4.1.1 and
    // drops 5.2. An account without a code fails this test for any class.
    if (f.classificacao != QLatin1String("TODAS") && !pcsCodigo(c).startsWith(f.classificacao.left(1))) continue;
    if (f.status == QLatin1String("ATIVA") && !c.ativo) continue;
    if (f.status == QLatin1String("INATIVA") && c.ativo) continue;
    if (f.nivel != QLatin1String("TODOS") && nivelOk && nivel != c.nivel) continue;
    // The test looks at whether the account accepts postings, not at tipoConta, so a SINTETICA
    // account that permits postings passes.
    if (f.apenasAnaliticas && !c.permiteLancamento) continue;
    // Balances are looked up by account id, not by code. An account missing from the map counts as
    // zero and is dropped, while a negative balance is kept.
    if (f.apenasComSaldo && saldos.value(c.id, 0) == 0) continue;
    if (f.apenasPadrao && !c.padraoSistema) continue;
    out << c;
  }
  return out;
}

// Returns one root, Todas, holding five fixed class nodes with the filtered accounts below them.
// The class nodes are created even when no account matches, so the outline of the chart stays the
// same under any filter.
QList<AppTreeNodePtr> PlanoContasScreen::construirArvore(const QList<PlanoContaModel>& filtradas, bool expandirTudo) {
  // The labels hold accented letters and go through fromUtf8 below, while the ids are plain
  // digits, for which fromLatin1 is enough.
  struct Classe {
    const char* id;
    const char* rotulo;
    QColor cor;
  };
  const Classe classes[] = {{"1", "1 - ATIVO", kVerde},
                            {"2", "2 - PASSIVO", kVermelho},
                            {"3", "3 - PATRIMÔNIO LÍQUIDO", kAzul},
                            {"4", "4 - RECEITAS", kVerde},
                            {"5", "5 - DESPESAS", kVermelho}};
  auto topo = std::make_shared<AppTreeNode>();
  topo->id = QStringLiteral("Todas");
  topo->label = QStringLiteral("Todas as contas");
  topo->isGroup = true;
  topo->icon = QStringLiteral("folder");
  topo->iconColor = kPrimaria;
  topo->isExpanded = true;
  int folhas = 0;
  for (const Classe& k : classes) {
    const QString id = QString::fromLatin1(k.id);
    QList<PlanoContaModel> daClasse;
    for (const PlanoContaModel& c : filtradas)
      if (pcsCodigo(c).startsWith(id)) daClasse << c;
    auto no = std::make_shared<AppTreeNode>();
    no->id = id;
    no->label = QString::fromUtf8(k.rotulo);
    no->isGroup = true;
    no->icon = QStringLiteral("folder");
    no->iconColor = k.cor;
    // Only class 1 starts open unless everything is to be expanded.
    no->isExpanded = expandirTudo || id == QLatin1String("1");
    for (const PlanoContaModel& c : daClasse) {
      // Only two-part codes hang directly from a class: 1.1 splits into "1" and "1" and is
      // attached, and pcsNo brings in 1.1.1 and deeper. Comparing the first part, not just the
      // first character, keeps 10.1 out of class 1. An account coded plain 1 gets no node of its
      // own, as the class node stands in that place.
      const QStringList partes = pcsCodigo(c).split(QLatin1Char('.'));
      if (partes.size() == 2 && partes.first() == id) no->children << pcsNo(c, daClasse, expandirTudo);
    }
    int n = 0;
    for (const auto& ch : no->children) n += ch->isGroup ? ch->totalLeafCount() : 1;
    // With no leaf found below the class, the count falls back to the number of filtered accounts
    // in it, so a class holding just the account 1 shows 1 and not 0.
    no->count = n < 1 ? static_cast<int>(daClasse.size()) : n;
    folhas += no->totalLeafCount();
    topo->children << no;
  }
  topo->count = folhas < 1 ? static_cast<int>(filtradas.size()) : folhas;
  return {topo};
}

QString PlanoContasScreen::sugerirCodigo(const QString& grupoPrefixo, const QString& tipo) {
  if (!grupoPrefixo.isEmpty()) return grupoPrefixo + QStringLiteral(".1");
  return tipo == QLatin1String("RECEITA") ? QStringLiteral("4.1.1.9") : QStringLiteral("5.2.1.9");
}

// Builds the whole page once; later changes only refill the cards, the tree and the detail panel.
// The callbacks hold the screen through a QPointer and check it, because they can run after the
// screen is gone.
PlanoContasScreen::PlanoContasScreen(PlanoContasScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("PlanoContasScreen"));
  // The default exporter is set here so that the export action can call deps_.exportar without a
  // test; an exporter passed in deps takes its place.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  QPointer<PlanoContasScreen> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);

  AppPageHeader::Options h;
  h.title = QStringLiteral("Plano de Contas");
  h.subtitle = QStringLiteral("Organize e gerencie suas contas contábeis de forma hierárquica");
  auto* expandir = AppButton::secondary(QStringLiteral("Expandir tudo"), {});
  expandir->setObjectName(QStringLiteral("planoExpandir"));
  // The action is attached after the button exists because it changes the label of that same
  // button.
  expandir->setOnPressed([self, expandir] {
    if (!self) return;
    self->expandirTudo_ = !self->expandirTudo_;
    expandir->setLabel(self->expandirTudo_ ? QStringLiteral("Recolher tudo") : QStringLiteral("Expandir tudo"));
    self->redesenhar();
  });
  h.extraActions = {expandir};
  h.onExport = [self] {
    if (self) self->deps_.exportar(self, self->listagem());
  };
  h.onNew = [self] {
    if (self) self->abrirNovaConta();
  };
  h.newLabel = QStringLiteral("Nova conta");
  col->addWidget(new AppPageHeader(h));
  auto* cartoesHost = new QWidget;
  cartoes_ = new QVBoxLayout(cartoesHost);
  cartoes_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);

  auto dropdown = [self](const char* nome, const QString& rotulo, QList<AppDropdownItem> itens, QString Filtros::*campo,
                         const QString& todos) {
    AppDropdown::Options o;
    o.label = rotulo;
    o.items = std::move(itens);
    o.value = todos;
    o.onChanged = [self, campo, todos](const QVariant& v) {
      if (!self) return;
      self->filtros_.*campo = v.isValid() ? v.toString() : todos;
      // The new value is stored at once, but the redraw waits for the next turn of the event loop,
      // when the dropdown's own callback has returned.
      QTimer::singleShot(0, self, [self] {
        if (self) self->aplicarFiltros();
      });
    };
    auto* d = new AppDropdown(o);
    d->setObjectName(QString::fromLatin1(nome));
    d->setFixedWidth(200);
    return d;
  };
  const QString todas = QStringLiteral("TODAS"), todos = QStringLiteral("TODOS");
  AppFilterBar::Options fb;
  fb.hintText = QStringLiteral("Buscar por código, nome, descrição ou palavra-chave...");
  fb.onSearchChanged = [self](const QString& t) {
    if (!self) return;
    self->filtros_.busca = t;
    self->aplicarFiltros();
  };
  fb.filters = {dropdown("planoFiltroClasse", QStringLiteral("Classificação"),
                         {{todas, QStringLiteral("Todas"), {}},
                          {QStringLiteral("1"), QStringLiteral("1 - Ativo"), {}},
                          {QStringLiteral("2"), QStringLiteral("2 - Passivo"), {}},
                          {QStringLiteral("3"), QStringLiteral("3 - Patrimônio Líquido"), {}},
                          {QStringLiteral("4"), QStringLiteral("4 - Receitas"), {}},
                          {QStringLiteral("5"), QStringLiteral("5 - Despesas"), {}}},
                         &Filtros::classificacao, todas),
                dropdown("planoFiltroSituacao", QStringLiteral("Situação"),
                         {{todas, QStringLiteral("Todas"), {}},
                          {QStringLiteral("ATIVA"), QStringLiteral("Ativas"), {}},
                          {QStringLiteral("INATIVA"), QStringLiteral("Inativas"), {}}},
                         &Filtros::status, todas),
                dropdown("planoFiltroNivel", QStringLiteral("Nível"),
                         {{todos, QStringLiteral("Todos"), {}},
                          {QStringLiteral("1"), QStringLiteral("Nível 1 - Raiz"), {}},
                          {QStringLiteral("2"), QStringLiteral("Nível 2 - Grupo"), {}},
                          {QStringLiteral("3"), QStringLiteral("Nível 3 - Subgrupo"), {}},
                          {QStringLiteral("4"), QStringLiteral("Nível 4 - Analítica"), {}}},
                         &Filtros::nivel, todos)};
  fb.onMoreFilters = [self] {
    if (self) self->abrirModalMaisFiltros();
  };
  // Resets the filters but carries the search text over, since it is saved before filtros_ is
  // replaced. The tree panel's clear action further down drops the search as well.
  fb.onClearFilters = [self] {
    if (!self) return;
    const QString busca = self->filtros_.busca;
    self->filtros_ = Filtros{};
    self->filtros_.busca = busca;
    self->aplicarFiltros();
  };
  barra_ = new AppFilterBar(fb);
  col->addWidget(barra_);

  AppTreePanel::Options tp;
  tp.title = QStringLiteral("Plano de Contas");
  tp.onSelect = [self](const AppTreeNodePtr& no) {
    if (self) self->selecionarNo(no);
  };
  // The tree panel's own switch shares expandirTudo_ with the header button, so it has to update
  // that button's label too.
  tp.onToggleExpandAll = [self, expandir] {
    if (!self) return;
    self->expandirTudo_ = !self->expandirTudo_;
    expandir->setLabel(self->expandirTudo_ ? QStringLiteral("Recolher tudo") : QStringLiteral("Expandir tudo"));
    self->redesenhar();
  };
  tp.onClearFilters = [self] {
    if (!self) return;
    self->barra_->clearSearch();
    self->filtros_ = Filtros{};
    self->aplicarFiltros();
  };
  arvore_ = new AppTreePanel(tp);
  // The empty widget is a placeholder until the first redesenharDetalhe supplies a panel. The
  // callback drops both kinds of selection, which makes redesenharDetalhe hide the detail side.
  workspace_ = new AppTreeWorkspace(arvore_, new QWidget, [self] {
    if (!self) return;
    self->selecionada_.reset();
    self->grupo_.reset();
    self->redesenharDetalhe();
  });
  col->addWidget(workspace_, 1);
  auto* aviso = rotulo(QStringLiteral("Carregando plano de contas..."), QStringLiteral("color:#64748B;font-size:14px;"),
                       QStringLiteral("planoCarregando"));
  aviso->setAlignment(Qt::AlignCenter);
  // The loading notice and the workspace share the same place in the layout; redesenhar shows one
  // and hides the other according to carregando_.
  carregandoPainel_ = aviso;
  col->addWidget(carregandoPainel_, 1);
  // the keys work wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  // The shortcuts reuse the bar's input and the header's callbacks, so they must be set up after
  // both; a key and its button then run the same code.
  teclas.searchFocus = barra_->input();
  teclas.onNew = AppAction(h.onNew);
  teclas.onExport = AppAction(h.onExport);
  new AppScreenShortcuts(this, std::move(teclas));
  // This first drawing uses the cards' layout, the bar, the tree, the workspace and the loading
  // notice without null checks, so it has to stay after all of them are created.
  redesenhar();
}

// Loads on the first show only. The flag is set before the timer is queued, so hiding and showing
// the screen again before the timer fires does not queue a second load.
void PlanoContasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  carregouUmaVez_ = true;
  QPointer<PlanoContasScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // A provider passed in deps is kept; only without one is the registry asked. The lookup runs
    // in the timer, after the show event has been handled.
    if (!self->deps_.financeiro)
      if (AppStateRegistry* r = registro(self))
        self->deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
    self->carregarDados();
  });
}

// Reloads the accounts and balances and resets the selection to the default account. A caller that
// wants another account selected must select it after this returns, as duplicarConta does.
void PlanoContasScreen::carregarDados() {
  carregando_ = true;
  redesenhar();
  if (!deps_.financeiro) {
    carregando_ = false;
    redesenhar();
    return;
  }
  // The new list stays in a local until the balances have been read, so an exception from the
  // provider leaves contas_ and the selection as they were. The lines after the catch run in both
  // cases and take the loading notice away.
  try {
    deps_.financeiro->carregarPlanoContas();
    const QList<PlanoContaModel> lista = deps_.financeiro->planoContas();
    for (const PlanoContaModel& c : lista) saldos_.insert(c.id, deps_.financeiro->saldoPlanoConta(c));
    contas_ = lista;
    if (!contas_.isEmpty()) {
      const PlanoContaModel* escolhida = nullptr;
      for (const PlanoContaModel& c : contas_)
        if (pcsCodigo(c) == QLatin1String("1.1.1.2")) escolhida = &c;
      if (!escolhida)
        for (const PlanoContaModel& c : contas_)
          if (!escolhida && c.isAnalitica()) escolhida = &c;
      if (!escolhida) escolhida = &contas_.first();
      selecionada_ = *escolhida;
      noSelecionado_ = pcsChave(*escolhida);
      grupo_.reset();
    }
  } catch (const std::exception&) {
    // the previous list, selection and balances stay
  }
  carregando_ = false;
  redesenhar();
}

void PlanoContasScreen::aplicarFiltros() { redesenhar(); }

// Receives a clicked node. One that carries an account id, folders included, goes to
// selecionarConta; a node without data is the root or a class and is copied into grupo_. The copy
// matters because the next redraw builds a new tree.
void PlanoContasScreen::selecionarNo(const AppTreeNodePtr& no) {
  if (!no) return;
  noSelecionado_ = no->id;
  if (no->data.typeId() == QMetaType::QString) {
    selecionarConta(no->data.toString());
    return;
  }
  grupo_ = *no;
  selecionada_.reset();
  redesenharDetalhe();
}

// Selects an account by id and redraws the tree too, so the highlight follows when the choice came
// from a button in the group panel and not from the tree. An unknown id leaves the selection
// unchanged.
void PlanoContasScreen::selecionarConta(const QString& id) {
  for (const PlanoContaModel& c : contas_)
    if (c.id == id) {
      selecionada_ = c;
      noSelecionado_ = pcsChave(c);
      grupo_.reset();
    }
  redesenhar();
}

// Redraws everything that depends on state: loading notice, cards, tree and detail panel. The
// counters cover the whole chart in contas_, while the tree shows just the filtered accounts, so
// the cards do not move when a filter changes.
void PlanoContasScreen::redesenhar() {
  carregandoPainel_->setVisible(carregando_);
  workspace_->setVisible(!carregando_);
  // The cards are rebuilt on each call, so the old row has to be removed first or the rows would
  // pile up.
  limpar(cartoes_);
  const qint64 total = contas_.size();
  qint64 receitas = 0, despesas = 0;
  for (const PlanoContaModel& c : contas_) {
    receitas += c.isReceita();
    despesas += c.isDespesa();
  }
  // The share of the whole chart, with an empty chart giving 0 instead of a division by zero. With
  // 3 of 8 accounts the value is 37.5.
  const auto pct = [total](qint64 n) {
    return MaskUtils::formatarQuantidade(total == 0 ? 0.0 : double(n) / double(total) * 100.0, 1) + QLatin1Char('%');
  };
  // Pending receivables minus pending payables, in cents: 150000 against 90000 gives 60000. It
  // comes from the provider's totals and not from the account balances, and is 0 without a
  // provider.
  const qint64 operacional = deps_.financeiro ? deps_.financeiro->totalReceberPendenteCentavos() -
                                                    deps_.financeiro->totalPagarPendenteCentavos()
                                              : 0;
  auto* linha = new QHBoxLayout;
  linha->addWidget(cartao(QStringLiteral("cardTotalContas"), QStringLiteral("Total de contas"), QString::number(total),
                          kPrimaria, QStringLiteral("contas cadastradas")));
  linha->addWidget(cartao(QStringLiteral("cardContasReceita"), QStringLiteral("Contas de receita"),
                          QString::number(receitas), kVerde, pct(receitas)));
  linha->addWidget(cartao(QStringLiteral("cardContasDespesa"), QStringLiteral("Contas de despesa"),
                          QString::number(despesas), kVermelho, pct(despesas)));
  linha->addWidget(cartao(QStringLiteral("cardSaldoOperacional"), QStringLiteral("Saldo operacional"),
                          pcsDinheiro(operacional), QColor(0x47, 0x55, 0x69),
                          QStringLiteral("receitas vs despesas em aberto")));
  cartoes_->addLayout(linha);
  barra_->setHasActiveFilters(filtros_.ativos());
  arvore_->setTree(construirArvore(filtrar(contas_, filtros_, saldos_), expandirTudo_), noSelecionado_, expandirTudo_,
                   filtros_.busca);
  redesenharDetalhe();
}

// Replaces the detail panel with a new one for the current selection. A group is tested before an
// account; the selecting methods keep only one of them set, so the order does not hide anything.
// With neither set, a hint is built and the detail side is switched off.
void PlanoContasScreen::redesenharDetalhe() {
  QWidget* painel = nullptr;
  if (grupo_) {
    painel = construirDetalheGrupo(*grupo_);
  } else if (selecionada_) {
    painel = construirDetalheConta(*selecionada_);
  } else {
    QVBoxLayout* v = nullptr;
    painel = caixa(QStringLiteral("planoVazio"), &v);
    v->addStretch(1);
    v->addWidget(rotulo(QStringLiteral("Nenhuma conta selecionada"),
                        QStringLiteral("font-size:15px;font-weight:700;color:#0F172A;border:none;")));
    v->addWidget(
        rotulo(QStringLiteral("Selecione uma conta ou grupo na árvore à esquerda para visualizar seus detalhes "
                              "contábeis e movimentações."),
               QStringLiteral("color:#64748B;border:none;")));
    v->addStretch(1);
  }
  workspace_->setDetailPanel(painel);
  workspace_->setShowDetail(grupo_ || selecionada_);
}

// Builds the panel of one account. The button actions capture a copy of c, not the reference,
// because selecionada_ can be replaced while the panel's callbacks still exist.
QWidget* PlanoContasScreen::construirDetalheConta(const PlanoContaModel& c) {
  QPointer<PlanoContasScreen> self(this);
  QVBoxLayout* v = nullptr;
  QFrame* f = caixa(QStringLiteral("planoDetalhe"), &v);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(rotulo(c.nome, QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;border:none;"),
                            QStringLiteral("planoDetalheNome")));
  titulos->addWidget(rotulo(c.codigo.value_or(QStringLiteral("-")) + QStringLiteral("   •   ") +
                                (c.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")) +
                                QStringLiteral("   •   ") +
                                (pcsSintetica(c) ? QStringLiteral("Sintética") : QStringLiteral("Analítica")),
                            QStringLiteral("color:#64748B;border:none;"), QStringLiteral("planoDetalheSub")));
  topo->addLayout(titulos, 1);
  auto* editar = AppButton::primary(QStringLiteral("Editar"), [self, c] {
    if (self) self->abrirEditarConta(c);
  });
  editar->setObjectName(QStringLiteral("planoEditar"));
  topo->addWidget(editar);
  v->addLayout(topo);
  const qint64 saldo = saldos_.value(c.id, 0);
  // Adds one label and value row to the panel. It captures by reference, which holds because it is
  // called only while this function runs; the css argument replaces the whole default style of the
  // value.
  const auto linhaCampo = [&](const QString& rot, const QString& valor, const QString& css = {}) {
    auto* l = new QHBoxLayout;
    l->addWidget(rotulo(rot, QStringLiteral("color:#64748B;border:none;")), 1);
    auto* val = rotulo(valor, css.isEmpty() ? QStringLiteral("color:#0F172A;font-weight:600;border:none;") : css);
    l->addWidget(val, 2);
    v->addLayout(l);
  };
  v->addWidget(rotulo(QStringLiteral("Informações da conta"), QStringLiteral("font-weight:700;border:none;")));
  linhaCampo(QStringLiteral("Código"), c.codigo.value_or(QStringLiteral("-")));
  linhaCampo(QStringLiteral("Nome"), c.nome);
  linhaCampo(QStringLiteral("Classificação"),
             c.classificacao.isEmpty() ? c.codigo.value_or(QStringLiteral("-")) : c.classificacao);
  linhaCampo(QStringLiteral("Tipo da conta"),
             pcsSintetica(c) ? QStringLiteral("Sintética") : QStringLiteral("Analítica"));
  linhaCampo(QStringLiteral("Natureza do saldo"), c.naturezaSaldo);
  linhaCampo(QStringLiteral("Permite lançamento"), c.permiteLancamento ? QStringLiteral("Sim") : QStringLiteral("Não"));
  linhaCampo(QStringLiteral("Permite subcontas"), c.permiteSubcontas ? QStringLiteral("Sim") : QStringLiteral("Não"));
  linhaCampo(QStringLiteral("Conta padrão"), c.padraoSistema ? QStringLiteral("Sim") : QStringLiteral("Não"));
  linhaCampo(QStringLiteral("Descrição"), c.descricao && !c.descricao->isEmpty() ? *c.descricao : QStringLiteral("—"));
  linhaCampo(
      QStringLiteral("Saldo atual"), pcsDinheiro(saldo),
      QStringLiteral("color:%1;font-size:16px;font-weight:700;border:none;").arg(cor(saldo < 0 ? kVermelho : kVerde)));
  v->addWidget(rotulo(QStringLiteral("Subcontas"), QStringLiteral("font-weight:700;border:none;")));
  int subcontas = 0;
  if (c.codigo && !c.codigo->isEmpty())
    for (const PlanoContaModel& s : contas_)
      if (pcsCodigo(s).startsWith(*c.codigo + QLatin1Char('.'))) {
        ++subcontas;
        linhaCampo(QStringLiteral("↳ ") + pcsCodigo(s) + QStringLiteral("  ") + s.nome,
                   pcsDinheiro(saldos_.value(s.id)));
      }
  if (subcontas == 0) {
    v->addWidget(rotulo(QStringLiteral("Nenhuma subconta cadastrada. Esta conta não possui desdobramentos adicionais."),
                        QStringLiteral("color:#94A3B8;border:none;")));
    // The account's code becomes the prefix for the new one, so adding below 5.2 starts the dialog
    // with 5.2.1. Without a code the prefix is empty and the dialog uses its fixed starting code.
    auto* add = AppButton::secondary(QStringLiteral("Adicionar Subconta"), [self, c] {
      if (self) self->abrirNovaConta(c.codigo.value_or(QString()));
    });
    add->setObjectName(QStringLiteral("planoAdicionarSubconta"));
    v->addWidget(add, 0, Qt::AlignLeft);
  }
  v->addStretch(1);
  auto* rodape = new QHBoxLayout;
  auto* dup = AppButton::secondary(QStringLiteral("Duplicar"), [self, c] {
    if (self) self->duplicarConta(c);
  });
  dup->setObjectName(QStringLiteral("planoDuplicar"));
  auto* status = AppButton::secondary(c.ativo ? QStringLiteral("Inativar") : QStringLiteral("Ativar"), [self, c] {
    if (self) self->alternarStatus(c);
  });
  status->setObjectName(QStringLiteral("planoStatus"));
  auto* excluir = AppButton::danger(QStringLiteral("Excluir"), [self, c] {
    if (self) self->excluirConta(c);
  });
  excluir->setObjectName(QStringLiteral("planoExcluir"));
  auto* arvore = AppButton::ghost(QStringLiteral("account_tree"), QStringLiteral("Ver na árvore"), [self] {
    if (!self) return;
    self->expandirTudo_ = true;
    self->redesenhar();
  });
  rodape->addWidget(dup);
  rodape->addWidget(status);
  rodape->addWidget(excluir);
  rodape->addStretch(1);
  rodape->addWidget(arvore);
  v->addLayout(rodape);
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(f);
  return rolagem;
}

// Builds the panel of a fixed node, meaning the root or one of the five classes; folders that are
// real accounts go to construirDetalheConta. The accounts come from contas_, so the list ignores
// the filters, while the leaf count comes from the node and follows the tree as it was drawn.
QWidget* PlanoContasScreen::construirDetalheGrupo(const AppTreeNode& no) {
  QPointer<PlanoContasScreen> self(this);
  QVBoxLayout* v = nullptr;
  QFrame* f = caixa(QStringLiteral("planoGrupo"), &v);
  v->addWidget(rotulo(no.label, QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;border:none;"),
                      QStringLiteral("planoGrupoTitulo")));
  v->addWidget(rotulo(QStringLiteral("Código de Agrupamento: ") + no.id + QStringLiteral("  •  Grupo Contábil"),
                      QStringLiteral("color:#64748B;border:none;")));
  QList<PlanoContaModel> listadas;
  if (no.id != QLatin1String("Todas"))
    for (const PlanoContaModel& c : contas_)
      if (pcsCodigo(c) == no.id || pcsCodigo(c).startsWith(no.id + QLatin1Char('.'))) listadas << c;
  // a group's balance already holds its descendants': the consolidated figure sums the tops
  qint64 consolidado = 0;
  // An account is added only if no other listed account is its ancestor by code. With 1.1 at 500,
  // 1.1.1 at 300 and 1.2 at 200, the sum is 700 and not 1000, because 1.1.1 is already inside 1.1.
  // The check compares each pair of listed accounts.
  for (const PlanoContaModel& c : listadas) {
    bool temPai = false;
    for (const PlanoContaModel& p : listadas)
      if (p.id != c.id && !pcsCodigo(p).isEmpty() && pcsCodigo(c).startsWith(pcsCodigo(p) + QLatin1Char('.')))
        temPai = true;
    if (!temPai) consolidado += saldos_.value(c.id);
  }
  v->addWidget(rotulo(QStringLiteral("Subcontas vinculadas: %1 contas ativas").arg(no.totalLeafCount()),
                      QStringLiteral("border:none;")));
  v->addWidget(
      rotulo(QStringLiteral("Saldo consolidado: ") + pcsDinheiro(consolidado),
             QStringLiteral("color:%1;font-weight:700;border:none;").arg(cor(consolidado < 0 ? kVermelho : kVerde)),
             QStringLiteral("planoGrupoSaldo")));
  v->addWidget(rotulo(QStringLiteral("Contas subordinadas (%1)").arg(listadas.size()),
                      QStringLiteral("font-weight:700;border:none;")));
  for (const PlanoContaModel& c : listadas) {
    auto* b = new QPushButton((pcsSintetica(c) ? QStringLiteral("📁 ") : QStringLiteral("📄 ")) +
                              c.codigo.value_or(QStringLiteral("-")) + QStringLiteral("  ") + c.nome +
                              QStringLiteral("   ") + pcsDinheiro(saldos_.value(c.id)));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("text-align:left;padding:4px;"));
    const QString id = c.id;
    // Selecting an account replaces the panel this button sits in, so the work is put off until
    // the click has been handled. The id is captured by value, and the timer is tied to the
    // screen, so it does not fire once the screen is gone.
    connect(b, &QPushButton::clicked, this, [self, id] {
      if (self) QTimer::singleShot(0, self, [self, id] { self->selecionarConta(id); });
    });
    v->addWidget(b);
  }
  v->addStretch(1);
  // Todas is a node id and not an account code, so it must not reach the dialog as a prefix; an
  // empty one is passed instead.
  const QString prefixo = no.id == QLatin1String("Todas") ? QString() : no.id;
  auto* nova = AppButton::primary(QStringLiteral("Nova subconta neste grupo"), [self, prefixo] {
    if (self) self->abrirNovaConta(prefixo);
  });
  nova->setObjectName(QStringLiteral("planoNovaSubconta"));
  v->addWidget(nova, 0, Qt::AlignLeft);
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(f);
  return rolagem;
}

// Builds the export from the whole chart in contas_, whatever the filters show, so its totals
// agree with the counter cards. The cells of each row must stay in the order of colunas.
ExportService::Listagem PlanoContasScreen::listagem() const {
  ExportService::Listagem out;
  out.nomeArquivo = QStringLiteral("plano_contas_oficial");
  out.titulo = QStringLiteral("Plano de Contas Oficial");
  out.colunas = {QStringLiteral("Código Estrutural"),    QStringLiteral("Nome da Conta"),
                 QStringLiteral("Tipo / Classificação"), QStringLiteral("Natureza"),
                 QStringLiteral("Permite Lançamento"),   QStringLiteral("Situação")};
  int receitas = 0, despesas = 0;
  for (const PlanoContaModel& c : contas_) {
    receitas += c.isReceita();
    despesas += c.isDespesa();
    out.linhas << QStringList{c.codigo.value_or(QStringLiteral("-")),
                              c.nome,
                              !c.classificacao.isEmpty()
                                  ? c.classificacao
                                  : (c.isReceita() ? QStringLiteral("Receita") : QStringLiteral("Despesa")),
                              c.naturezaSaldo,
                              c.permiteLancamento ? QStringLiteral("Sim") : QStringLiteral("Não"),
                              c.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")};
  }
  out.totais = {{QStringLiteral("Total de Contas"), QString::number(contas_.size())},
                {QStringLiteral("Contas de Receita"), QString::number(receitas)},
                {QStringLiteral("Contas de Despesa"), QString::number(despesas)}};
  return out;
}

void PlanoContasScreen::abrirNovaConta(const QString& grupoPrefixo) { abrirDialogo(std::nullopt, grupoPrefixo); }

void PlanoContasScreen::abrirEditarConta(const PlanoContaModel& conta) { abrirDialogo(conta, {}); }

// One dialog serves both cases: an account means edit, nullopt means new. The prefix matters only
// when there is no code to show, so it has no effect on an account that already has one.
void PlanoContasScreen::abrirDialogo(const std::optional<PlanoContaModel>& conta, const QString& prefixo) {
  QPointer<PlanoContasScreen> self(this);
  // Holds the dropdown choices between the dialog's callbacks. It is shared because those
  // callbacks run after this function has returned. The three flags only give the checkboxes their
  // first state; saving reads the checkboxes themselves.
  struct Estado {
    QString tipo, natureza, tipoConta;
    bool lancamento = true, subcontas = false, ativo = true;
  };
  auto st = std::make_shared<Estado>();
  st->tipo = conta ? conta->tipo : QStringLiteral("DESPESA");
  const QString nat = conta ? conta->naturezaSaldo.toUpper() : QString();
  // Maps the stored upper-case value to the spelling the dropdown items use, so CREDOR becomes
  // Credor. A new account, or one with another value, gets its nature from the kind: revenue is
  // Credor, anything else Devedor. Saving turns it back into upper case.
  st->natureza = nat == QLatin1String("CREDOR") || nat == QLatin1String("DEVEDOR")
                     ? (nat == QLatin1String("CREDOR") ? QStringLiteral("Credor") : QStringLiteral("Devedor"))
                     : (st->tipo == QLatin1String("RECEITA") ? QStringLiteral("Credor") : QStringLiteral("Devedor"));
  st->tipoConta = conta ? conta->tipoConta : QStringLiteral("ANALITICA");
  st->lancamento = conta ? conta->permiteLancamento : true;
  st->subcontas = conta ? conta->permiteSubcontas : false;
  st->ativo = conta ? conta->ativo : true;

  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* l1 = new QHBoxLayout;
  AppTextField::Options oc;
  oc.label = QStringLiteral("Código Estrutural");
  oc.hint = QStringLiteral("Ex: 1.1.1.6");
  oc.isRequired = true;
  oc.initialValue =
      conta && conta->codigo && !conta->codigo->isEmpty() ? *conta->codigo : sugerirCodigo(prefixo, st->tipo);
  auto* codigo = new AppTextField(oc);
  codigo->setObjectName(QStringLiteral("planoDialogoCodigo"));
  AppTextField::Options on;
  on.label = QStringLiteral("Nome da Conta");
  on.hint = QStringLiteral("Ex: Conta Movimento Banco Inter");
  on.isRequired = true;
  on.initialValue = conta ? conta->nome : QString();
  auto* nome = new AppTextField(on);
  nome->setObjectName(QStringLiteral("planoDialogoNome"));
  l1->addWidget(codigo, 1);
  l1->addWidget(nome, 2);
  v->addLayout(l1);
  // Created before the dropdowns although shown in a later row, because the account-type callback
  // needs the pointers to both checkboxes.
  auto* lanc = new QCheckBox(QStringLiteral("Permite lançamentos"));
  lanc->setObjectName(QStringLiteral("planoDialogoLancamento"));
  lanc->setChecked(st->lancamento);
  auto* sub = new QCheckBox(QStringLiteral("Permite subcontas"));
  sub->setObjectName(QStringLiteral("planoDialogoSubcontas"));
  sub->setChecked(st->subcontas);
  // A shared slot for the nature dropdown. The movement-type callback is written before that
  // dropdown exists, so it captures the slot, which is filled further down.
  auto natDd = std::make_shared<QPointer<AppDropdown>>();
  auto* l2 = new QHBoxLayout;
  AppDropdown::Options ot;
  ot.label = QStringLiteral("Tipo de Movimento");
  ot.items = {{QStringLiteral("RECEITA"), QStringLiteral("Receita (Entrada)"), {}},
              {QStringLiteral("DESPESA"), QStringLiteral("Despesa (Saída)"), {}}};
  ot.value = st->tipo;
  // Changing the movement type also resets the nature, overwriting an earlier manual choice; the
  // user can still pick another one afterwards. An invalid value is ignored, so the last kind
  // stays.
  ot.onChanged = [st, natDd](const QVariant& x) {
    if (!x.isValid()) return;
    st->tipo = x.toString();
    st->natureza = st->tipo == QLatin1String("RECEITA") ? QStringLiteral("Credor") : QStringLiteral("Devedor");
    if (*natDd) (*natDd)->setValue(st->natureza);
  };
  auto* tipo = new AppDropdown(ot);
  tipo->setObjectName(QStringLiteral("planoDialogoTipo"));
  AppDropdown::Options ok;
  ok.label = QStringLiteral("Tipo de Conta");
  ok.items = {{QStringLiteral("ANALITICA"), QStringLiteral("Analítica (Recebe Lançamentos)"), {}},
              {QStringLiteral("SINTETICA"), QStringLiteral("Sintética (Grupo)"), {}}};
  ok.value = st->tipoConta;
  // The account type presets both checkboxes: SINTETICA turns postings off and subaccounts on,
  // ANALITICA the reverse. They are only presets, as the boxes can be changed afterwards and their
  // final state is what gets saved.
  ok.onChanged = [st, lanc, sub](const QVariant& x) {
    if (!x.isValid()) return;
    st->tipoConta = x.toString();
    const bool sint = st->tipoConta == QLatin1String("SINTETICA");
    lanc->setChecked(!sint);
    sub->setChecked(sint);
  };
  auto* kind = new AppDropdown(ok);
  kind->setObjectName(QStringLiteral("planoDialogoTipoConta"));
  l2->addWidget(tipo, 1);
  l2->addWidget(kind, 1);
  v->addLayout(l2);
  auto* l3 = new QHBoxLayout;
  AppDropdown::Options onat;
  onat.label = QStringLiteral("Natureza do Saldo");
  onat.items = {{QStringLiteral("Devedor"), QStringLiteral("Devedor"), {}},
                {QStringLiteral("Credor"), QStringLiteral("Credor"), {}}};
  onat.value = st->natureza;
  onat.onChanged = [st](const QVariant& x) {
    if (x.isValid()) st->natureza = x.toString();
  };
  *natDd = new AppDropdown(onat);
  (*natDd)->setObjectName(QStringLiteral("planoDialogoNatureza"));
  auto* ativo = new QCheckBox(QStringLiteral("Conta Ativa"));
  ativo->setObjectName(QStringLiteral("planoDialogoAtiva"));
  ativo->setChecked(st->ativo);
  l3->addWidget(*natDd, 1);
  l3->addWidget(ativo, 1);
  v->addLayout(l3);
  auto* l4 = new QHBoxLayout;
  l4->addWidget(lanc);
  l4->addWidget(sub);
  v->addLayout(l4);
  AppTextField::Options od;
  od.label = QStringLiteral("Descrição / Finalidade");
  od.hint = QStringLiteral("Detalhe a utilização desta conta contábil...");
  od.initialValue = conta ? conta->descricao.value_or(QString()) : QString();
  auto* desc = new AppTextField(od);
  v->addWidget(desc);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Conta"), {});
  salvar->setObjectName(QStringLiteral("planoDialogoSalvar"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 600;
  auto* dlg = new AppDialog(
      this, conta ? QStringLiteral("Editar Conta Contábil") : QStringLiteral("Nova Conta no Plano"), conteudo, o);
  dlg->setObjectName(QStringLiteral("planoDialogo"));
  QPointer<AppDialog> d(dlg);
  cancelar->setOnPressed([d] {
    if (d) d->reject();
  });
  // Checks the fields, builds the record and saves it. The dialog stays open on failure, so what
  // was typed is kept.
  salvar->setOnPressed([self, d, st, conta, codigo, nome, desc, lanc, sub, ativo, salvar] {
    if (!self || !d) return;
    const QString cod = codigo->text().trimmed(), nm = nome->text().trimmed();
    // Both fields are marked before the return, so two empty fields show two errors at once; a
    // field that has been filled in loses its old error here.
    codigo->setErrorText(cod.isEmpty() ? QStringLiteral("Obrigatório") : QString());
    nome->setErrorText(nm.isEmpty() ? QStringLiteral("Obrigatório") : QString());
    if (cod.isEmpty() || nm.isEmpty() || !self->deps_.financeiro) return;
    salvar->setLoading(true);
    PlanoContaModel m;
    // An edit starts from the account as it was opened, so the fields the dialog does not offer,
    // such as id, creation time and the system flag, are kept. A new account gets a fresh id and
    // the current UTC time.
    if (conta) {
      m = *conta;
    } else {
      m.id = UuidUtil::v7();
      m.criadoEm = QDateTime::currentDateTimeUtc();
    }
    m.codigo = cod;
    m.nome = nm;
    m.descricao = desc->text().trimmed().isEmpty() ? std::nullopt : std::optional<QString>(desc->text().trimmed());
    m.tipo = st->tipo;
    m.nivel = static_cast<int>(cod.split(QLatin1Char('.')).size());
    m.tipoConta = st->tipoConta.toUpper();
    m.naturezaSaldo = st->natureza.toUpper();
    m.permiteLancamento = lanc->isChecked();
    m.permiteSubcontas = sub->isChecked();
    m.ativo = ativo->isChecked();
    m.corHex = st->tipo == QLatin1String("RECEITA") ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626");
    // the entry's place in the chart is its code
    m.classificacao = cod;
    const bool ok = self->deps_.financeiro->salvarPlanoConta(m);
    if (d) salvar->setLoading(false);
    if (!ok) {
      // The error is shown over the dialog, which is still open, while the success message goes to
      // the screen because the dialog has been accepted by then.
      if (d) AppToast::error(d, self->deps_.financeiro->erro());
      return;
    }
    d->accept();
    self->carregarDados();
    AppToast::success(self, conta ? QStringLiteral("Conta atualizada com sucesso!")
                                  : QStringLiteral("Conta cadastrada com sucesso!"));
  });
  dlg->openOver();
}

void PlanoContasScreen::duplicarConta(const PlanoContaModel& conta) {
  if (!deps_.financeiro) return;
  PlanoContaModel copia = conta;
  copia.id = UuidUtil::v7();
  copia.codigo = conta.codigo.value_or(QStringLiteral("1.1.1")) + QStringLiteral(".9");
  copia.classificacao = *copia.codigo;
  copia.nivel = static_cast<int>(copia.codigo->split(QLatin1Char('.')).size());
  copia.nome = conta.nome + QStringLiteral(" (Cópia)");
  // The copy is a new record of the user's own, so the system flag, version and timestamps are not
  // inherited.
  copia.padraoSistema = false;
  copia.version = 1;
  copia.criadoEm = QDateTime::currentDateTimeUtc();
  copia.atualizadoEm.reset();
  if (!deps_.financeiro->salvarPlanoConta(copia)) {
    AppToast::error(this, deps_.financeiro->erro());
    return;
  }
  AppToast::success(this, QStringLiteral("Conta duplicada com sucesso!"));
  carregarDados();
  // The reload has just selected the default account, so the copy is selected after it; the other
  // way round the choice would be lost.
  selecionarConta(copia.id);
}

// Flips the state according to the account copy it receives, and words the message from that
// earlier state: an active account is reported as inativada.
void PlanoContasScreen::alternarStatus(const PlanoContaModel& conta) {
  if (!deps_.financeiro) return;
  const bool ok =
      conta.ativo ? deps_.financeiro->inativarPlanoConta(conta.id) : deps_.financeiro->ativarPlanoConta(conta.id);
  if (!ok) {
    AppToast::error(this, deps_.financeiro->erro());
    return;
  }
  AppToast::success(this, QStringLiteral("Conta ") +
                              (conta.ativo ? QStringLiteral("inativada") : QStringLiteral("ativada")) +
                              QStringLiteral(" com sucesso!"));
  carregarDados();
}

// Deletes in two stages: an account with uses is refused and the user is offered to switch it off,
// and one without uses needs a confirmation first.
void PlanoContasScreen::excluirConta(const PlanoContaModel& conta) {
  if (!deps_.financeiro) return;
  QPointer<PlanoContasScreen> self(this);
  const int usos = deps_.financeiro->usosPlanoConta(conta.id);
  if (usos > 0) {
    AppConfirmDialog::showBlocked(
        this, QStringLiteral("Não é possível excluir esta conta"),
        QStringLiteral("A conta \"") + conta.nome + QStringLiteral("\" possui ") + QString::number(usos) +
            QStringLiteral(" movimentação(ões) ou lançamento(s) vinculado(s).\n\nPara manter a consistência contábil e "
                           "auditoria fiscal, inative a conta ao invés de excluí-la."),
        QStringLiteral("Inativar Conta"), [self, conta] {
          // alternarStatus flips the state, so an account that is already inactive must not reach
          // it here, or the button to switch it off would switch it on.
          if (self && conta.ativo) self->alternarStatus(conta);
        });
    return;
  }
  AppConfirmDialog::show(
      this, QStringLiteral("Excluir conta contábil?"),
      QStringLiteral("A conta \"") + conta.nome + QStringLiteral("\" (") + conta.codigo.value_or(QString()) +
          QStringLiteral(") será permanentemente excluída.\nEsta ação não poderá ser desfeita."),
      QStringLiteral("Excluir"),
      [self, conta](bool sim) {
        // The answer comes through a callback, so the screen and the provider are tested again.
        // The provider can still refuse the deletion, in which case its error is shown and nothing
        // is reloaded.
        if (!sim || !self || !self->deps_.financeiro) return;
        if (!self->deps_.financeiro->excluirPlanoConta(conta.id)) {
          AppToast::error(self, self->deps_.financeiro->erro());
          return;
        }
        AppToast::success(self, QStringLiteral("Conta excluída com sucesso!"));
        self->carregarDados();
      },
      {}, true);
}

// Opens the dialog with the three on/off filters. Each checkbox writes to filtros_ and redraws as
// soon as it is toggled, so the tree behind the dialog follows at once and the Aplicar button has
// only to close it.
void PlanoContasScreen::abrirModalMaisFiltros() {
  QPointer<PlanoContasScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  const auto caixaFiltro = [&](const QString& texto, bool Filtros::*campo, const char* nomeObj) {
    auto* c = new QCheckBox(texto);
    c->setObjectName(QString::fromLatin1(nomeObj));
    // The first state is set before the signal is connected, so opening the dialog does not
    // trigger a redraw for each filter that is already on.
    c->setChecked(filtros_.*campo);
    connect(c, &QCheckBox::toggled, this, [self, campo](bool on) {
      if (!self) return;
      self->filtros_.*campo = on;
      self->aplicarFiltros();
    });
    v->addWidget(c);
    return c;
  };
  auto* a = caixaFiltro(QStringLiteral("Apenas contas analíticas (permite lançamento)"), &Filtros::apenasAnaliticas,
                        "filtroAnaliticas");
  auto* b =
      caixaFiltro(QStringLiteral("Apenas contas com movimentação / saldo"), &Filtros::apenasComSaldo, "filtroComSaldo");
  auto* c = caixaFiltro(QStringLiteral("Apenas contas padrão do sistema"), &Filtros::apenasPadrao, "filtroPadrao");
  auto* limparBtn = AppButton::secondary(QStringLiteral("Limpar"), {});
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar"), {});
  AppDialog::Options o;
  o.actions = {limparBtn, aplicar};
  auto* dlg = new AppDialog(this, QStringLiteral("Filtros Avançados"), conteudo, o);
  dlg->setObjectName(QStringLiteral("planoMaisFiltros"));
  QPointer<AppDialog> d(dlg);
  // Unchecking is enough to clear the filters, because each box that was on emits toggled and
  // updates its own field. Search text and dropdown filters are not touched.
  limparBtn->setOnPressed([self, d, a, b, c] {
    for (QCheckBox* x : {a, b, c}) x->setChecked(false);
    if (d) d->accept();
  });
  aplicar->setOnPressed([d] {
    if (d) d->accept();
  });
  dlg->openOver();
}
