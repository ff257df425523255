/*
 * Implements the list desk for payable and receivable titles once, as a template over the title
 * type, with a traits struct choosing the finance holder's calls for each side. construir has to
 * run before the desk shows anything, as it builds the header, filters, table and form stack;
 * ligar then connects the holder and asks for the first page. A holder change or a filter change
 * ends in atualizar, which refilters the holder's titles into mostrados_ and redraws rows and
 * totals from it. Row callbacks carry only an index into mostrados_, so that list and the table's
 * rows must stay in the same order.
 */
#include "screens/financeiro/titulos_lista_tela.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <type_traits>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_loading_indicator.h"
#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "widgets/blurred_popup.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// Where a payable and a receivable are read and written in the finance holder: each call of
// the payables beside the receivables' one.
template <class Conta>
struct TltLado {
  using F = FinanceiroProvider;
  // Anything that is not ContaPagarModel counts as a receivable here, so a third title type would
  // silently take the receivables' calls.
  static constexpr bool kPagar = std::is_same_v<Conta, ContaPagarModel>;
  // Each pair is a conditional over two member function pointers, which compiles only while both
  // methods have the same signature. Callers apply them as (f->*TltLado<Conta>::carregar)().
  static constexpr auto carregar = kPagar ? &F::carregarContasPagar : &F::carregarContasReceber;
  static constexpr auto carregarMais = kPagar ? &F::carregarMaisContasPagar : &F::carregarMaisContasReceber;
  static constexpr auto buscar = kPagar ? &F::buscarContasPagar : &F::buscarContasReceber;
  static constexpr auto carregarTodas = kPagar ? &F::carregarTodasContasPagar : &F::carregarTodasContasReceber;
  static constexpr auto carregandoMais = kPagar ? &F::isCarregandoMaisPagar : &F::isCarregandoMaisReceber;
  static constexpr auto todosCarregados = kPagar ? &F::todasContasPagarCarregadas : &F::todasContasReceberCarregadas;
  static constexpr auto total = kPagar ? &F::totalContasPagar : &F::totalContasReceber;
  static constexpr auto pendente = kPagar ? &F::totalPagarPendenteCentavos : &F::totalReceberPendenteCentavos;
  static constexpr auto quitadoNoMes = kPagar ? &F::totalPagarPagoMesCentavos : &F::totalReceberRecebidoMesCentavos;
  static constexpr auto vencido = kPagar ? &F::totalPagarVencidoCentavos : &F::totalReceberVencidoCentavos;
  static constexpr auto somas = kPagar ? &F::somasPagar : &F::somasReceber;
  static constexpr auto cancelar = kPagar ? &F::cancelarContaPagar : &F::cancelarContaReceber;

  // The two lists have different element types, so a plain conditional cannot choose between them;
  // if constexpr drops the branch that would not convert. The list comes back by value, so a loop
  // over it keeps its own copy even if the holder replaces its titles meanwhile.
  static QList<Conta> todos(const F& f) {
    if constexpr (kPagar)
      return f.contasPagar();
    else
      return f.contasReceber();
  }
  // settled, the settled amount and the counterpart's name
  static bool quitado(const Conta& c) {
    if constexpr (kPagar)
      return c.isPago();
    else
      return c.isRecebido();
  }
  // Returns a reference into c, valid only as long as c lives. An absent amount is kept apart from
  // zero, and callers that need a number use value_or(0).
  static const std::optional<qint64>& valorQuitado(const Conta& c) {
    if constexpr (kPagar)
      return c.valorPagoCentavos;
    else
      return c.valorRecebidoCentavos;
  }
  // the status shown: a title whose settlements pass its amount says by how much
  static QString statusNaLinha(const Conta& c) {
    // An excess of 500 centavos replaces the usual status with "Pago a maior: " or "Recebido a
    // maior: " and the formatted 500; zero or less keeps statusDisplay().
    const qint64 aMaior = c.pagoAMaiorCentavos();
    if (aMaior <= 0) return c.statusDisplay();
    return (kPagar ? QStringLiteral("Pago a maior: ") : QStringLiteral("Recebido a maior: ")) +
           CurrencyFormatter::formatCentavos(aMaior);
  }
  // Also a reference into c; an absent name is left to the caller, and listagem prints "-" for it.
  static const std::optional<QString>& parte(const Conta& c) {
    if constexpr (kPagar)
      return c.fornecedorNome;
    else
      return c.clienteNome;
  }
};

}  // namespace

// Fills every text by position, payables first and receivables second, so swapping the two
// arguments of one call puts the wrong wording on both desks.
TitulosListaTextos TitulosListaTextos::daMesa(bool pagar) {
  // each text of the payables desk beside the receivables desk's
  const auto l = [pagar](const QString& aPagar, const QString& aReceber) { return pagar ? aPagar : aReceber; };
  TitulosListaTextos t;
  t.modulo = l(QStringLiteral("Contas a Pagar"), QStringLiteral("Contas a Receber"));
  t.rotuloNovo = l(QStringLiteral("Nova Despesa"), QStringLiteral("Novo Título"));
  t.dicaBusca = l(QStringLiteral("Buscar lançamento por descrição, documento ou fornecedor..."),
                  QStringLiteral("Buscar lançamento por descrição, documento ou cliente..."));
  t.colunaDescricao = l(QStringLiteral("DESCRIÇÃO DA DESPESA"), QStringLiteral("DESCRIÇÃO DA RECEITA"));
  t.colunaContraparte = l(QStringLiteral("FORNECEDOR / BENEFICIÁRIO"), QStringLiteral("CLIENTE / PAGADOR"));
  t.colunaQuitado = l(QStringLiteral("VALOR PAGO"), QStringLiteral("RECEBIDO"));
  t.iconeVazio = l(QStringLiteral("payments"), QStringLiteral("receipt_long"));
  t.vazio = l(QStringLiteral("Nenhuma despesa lançada"), QStringLiteral("Nenhum título a receber cadastrado"));
  t.vazioNaBusca = l(QStringLiteral("Nenhuma conta encontrada"), QStringLiteral("Nenhum resultado para a busca"));
  t.subtituloVazio = l(QStringLiteral("Clique em \"+ Nova Despesa\" para cadastrar uma conta a pagar."),
                       QStringLiteral("Clique em \"+ Novo Título\" para cadastrar uma conta a receber."));
  t.itemPlural = l(QStringLiteral("contas a pagar"), QStringLiteral("contas a receber"));
  t.itemSingular = l(QStringLiteral("conta a pagar"), QStringLiteral("conta a receber"));
  t.acaoBaixar = l(QStringLiteral("Baixar / Pagar Conta"), QStringLiteral("Receber / Baixar Título"));
  t.acaoEditar = l(QStringLiteral("Editar Conta"), QStringLiteral("Editar Título"));
  t.cartaoPendente = l(QStringLiteral("Total a Pagar"), QStringLiteral("Total a Receber"));
  t.detalhePendente = l(QStringLiteral("obrigações pendentes"), QStringLiteral("créditos em aberto"));
  t.cartaoQuitadoMes = l(QStringLiteral("Pago no Mês"), QStringLiteral("Recebido no Mês"));
  t.cartaoAbertos = l(QStringLiteral("Títulos em Aberto"), QStringLiteral("Títulos Abertos"));
  t.detalheAbertos = l(QStringLiteral("títulos a vencer"), QStringLiteral("títulos pendentes"));
  t.cancelamentoBloqueado = l(
      QStringLiteral(
          "Esta despesa possui pagamentos válidos registrados. É necessário estornar as baixas antes de cancelá-la."),
      QStringLiteral(
          "Este título possui recebimentos válidos registrados. É necessário estornar as baixas antes de cancelá-lo."));
  t.tituloCancelar = l(QStringLiteral("Cancelar Título a Pagar"), QStringLiteral("Cancelar Título a Receber"));
  // The %1 is replaced with the title's description in confirmarCancelamento, so both wordings
  // have to keep it.
  t.perguntaCancelar = l(QStringLiteral("Tem certeza que deseja cancelar a despesa \"%1\"?"),
                         QStringLiteral("Tem certeza que deseja cancelar o título \"%1\"?"));
  t.rotuloCancelar = l(QStringLiteral("Cancelar Conta"), QStringLiteral("Cancelar Título"));
  t.canceladoTitulo = l(QStringLiteral("Conta Cancelada"), QStringLiteral("Título Cancelado"));
  t.canceladoTexto = l(QStringLiteral("O título a pagar foi cancelado com sucesso."),
                       QStringLiteral("O título a receber foi cancelado com sucesso."));
  t.arquivo = l(QStringLiteral("contas_pagar"), QStringLiteral("contas_receber"));
  t.relatorio = l(QStringLiteral("Relatório de Contas a Pagar"), QStringLiteral("Relatório de Contas a Receber"));
  t.exportContraparte = l(QStringLiteral("Fornecedor"), QStringLiteral("Cliente"));
  t.exportQuitado = l(QStringLiteral("Valor Pago"), QStringLiteral("Valor Recebido"));
  t.totalPendente = l(QStringLiteral("Total Pendente"), QStringLiteral("Total a Receber"));
  t.totalQuitado = l(QStringLiteral("Total Pago"), QStringLiteral("Total Recebido"));
  // The width goes to the actions column in construir.
  t.larguraAcoes = pagar ? 160 : 200;
  if (pagar)
    t.filtrosStatus = {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                       {QStringLiteral("PENDENTE"), QStringLiteral("Status: Pendentes")},
                       {QStringLiteral("A_VENCER"), QStringLiteral("Status: A Vencer")},
                       {QStringLiteral("EM_ATRASO"), QStringLiteral("Status: Em Atraso")},
                       {QStringLiteral("PAGO"), QStringLiteral("Status: Pagas")},
                       {QStringLiteral("PARCIAL"), QStringLiteral("Status: Parcial")}};
  else
    t.filtrosStatus = {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                       {QStringLiteral("PENDENTE"), QStringLiteral("Status: Pendentes")},
                       {QStringLiteral("HOJE"), QStringLiteral("Vencem Hoje")},
                       {QStringLiteral("AMANHA"), QStringLiteral("Vencem Amanhã")},
                       {QStringLiteral("7_DIAS"), QStringLiteral("Próximos 7 Dias")},
                       {QStringLiteral("30_DIAS"), QStringLiteral("Próximos 30 Dias")},
                       {QStringLiteral("EM_ATRASO"), QStringLiteral("Em Atraso / Vencidos")},
                       {QStringLiteral("A_VENCER"), QStringLiteral("A Vencer (em aberto)")},
                       {QStringLiteral("RECEBIDO"), QStringLiteral("Quitados / Recebidos")},
                       {QStringLiteral("PARCIAL"), QStringLiteral("Recebidos Parcialmente")},
                       {QStringLiteral("CANCELADO"), QStringLiteral("Cancelados")}};
  return t;
}

// Only stores the dependencies. Until construir runs there is no table, and atualizar returns at
// once.
template <class Conta>
TitulosListaTela<Conta>::TitulosListaTela(TitulosTelaDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {}

template <class Conta>
TitulosListaTela<Conta>::~TitulosListaTela() = default;

// Builds the widgets, draws once with whatever the holder has, and connects at once if the holder
// was given. Without one, the connection waits for showEvent.
template <class Conta>
void TitulosListaTela<Conta>::construir(TitulosListaTextos textos) {
  textos_ = std::move(textos);
  pilha_ = AppListFormStack::fill(this);
  // The callbacks below are handed to other widgets and hold a guarded pointer, so a call that
  // arrives after the screen is gone does nothing.
  QPointer<TitulosListaTela> self(this);
  AppPageHeader::Options h;
  h.title = textos_.modulo;
  h.subtitle = QStringLiteral("Financeiro > ") + textos_.modulo;
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  // Printing and exporting share one callback, so both end in exportar with the same listing.
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario();
  };
  h.newLabel = textos_.rotuloNovo;
  h.extraActions = textos_.acoesExtras;

  // An empty container for now; resumir fills its layout and refills it at each redraw.
  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  AppFilterDropdown::Options status{QStringLiteral("TODOS"),
                                    {},
                                    [self](const QVariant& v) {
                                      if (self) self->setStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                    },
                                    QStringLiteral("Status: Todos")};
  for (const auto& [chave, rotulo] : textos_.filtrosStatus) status.items.append({chave, rotulo});
  filtroStatus_ = new AppFilterDropdown(status);
  campoInicio_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        // Each date field hands over its own new value with the other bound as stored, so changing
        // the start keeps the end and the reverse.
        if (self) self->setDatas(d, self->fim_);
      },
      QStringLiteral("Venc. inicial"));
  campoFim_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self) self->setDatas(self->inicio_, d);
      },
      QStringLiteral("Venc. final"));

  ListActionBar::Options b;
  b.searchHint = textos_.dicaBusca;
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (self) self->limparFiltros();
  };
  b.filters = new AppFilterRow({filtroStatus_, campoInicio_, campoFim_}, 600);
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {AppDataColumn::of(QStringLiteral("DOCUMENTO"), 1, 140.0, Qt::AlignLeft, QStringLiteral("doc")),
               AppDataColumn::of(textos_.colunaDescricao, 4, {}, Qt::AlignLeft, QStringLiteral("desc")),
               AppDataColumn::of(textos_.colunaContraparte, 3, {}, Qt::AlignLeft, QStringLiteral("parte")),
               AppDataColumn::of(QStringLiteral("VENCIMENTO"), 1, 110.0, Qt::AlignLeft, QStringLiteral("venc")),
               AppDataColumn::of(QStringLiteral("VALOR TOTAL"), 1, 110.0, Qt::AlignRight, QStringLiteral("valor")),
               AppDataColumn::of(textos_.colunaQuitado, 1, 110.0, Qt::AlignRight, QStringLiteral("pago")),
               AppDataColumn::of(QStringLiteral("SALDO"), 1, 110.0, Qt::AlignRight, QStringLiteral("saldo")),
               AppDataColumn::of(QStringLiteral("STATUS"), 1, 110.0, Qt::AlignCenter, QStringLiteral("status"))};
  // The positions are those of due date, settled amount, balance and status in the list above.
  // Each reads its colour from the row under its key plus "_cor", for example "venc_cor" at
  // position 3, so moving a column means changing these numbers and renaming a key means changing
  // atualizar too.
  for (int i : {3, 5, 6, 7}) {
    const QString chave = t.columns[i].key + QStringLiteral("_cor");
    t.columns[i].color = [chave](const QVariantMap& r) { return r.value(chave).value<QColor>(); };
  }
  AppDataColumn acoes = AppDataColumn::of(QStringLiteral("AÇÕES"), 1, textos_.larguraAcoes, Qt::AlignRight, {});
  // Built on demand from the row's index. The bounds check covers an index that no longer fits
  // after mostrados_ was replaced by a shorter list.
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    if (!self || i < 0 || i >= self->mostrados_.size()) return {};
    return self->acoes(self->mostrados_.at(i));
  };
  // The actions column has to stay last, because acoesDaLinha finds it with columns().last().
  t.columns.append(acoes);
  t.emptyIcon = textos_.iconeVazio;
  t.emptySubtitle = textos_.subtituloVazio;
  t.itemLabel = textos_.itemPlural;
  t.itemLabelSingular = textos_.itemSingular;
  t.itemFeminino = true;
  t.onLoadMore = [self] {
    // The holder is looked up at the time of the call, so the table can be built before ligar has
    // resolved one.
    if (self && self->deps_.financeiro) (self->deps_.financeiro->*TltLado<Conta>::carregarMais)();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->ativarLinha(self->mostrados_.at(i));
  };
  tabela_ = new AppDataTable(t);

  lista_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
  // Drawn before connecting, so that the empty texts and the zeroed totals are in place even with
  // no holder.
  atualizar();
  if (deps_.financeiro) ligar();
}

// Covers the desk that was built without a holder: the first show resolves it. Later shows find
// ligado_ set and do not connect again, which would make each change redraw the list twice.
template <class Conta>
void TitulosListaTela<Conta>::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!ligado_) ligar();
}

template <class Conta>
void TitulosListaTela<Conta>::ligar() {
  // Set before anything else, so the connection below is made at most once through showEvent.
  ligado_ = true;
  deps_.resolver(this);
  if (!deps_.financeiro) return;
  connect(deps_.financeiro, &AppStateHolder::changed, this, &TitulosListaTela::atualizar);
  // The timer has this screen as its context and is dropped with it; the holder has its own
  // lifetime, hence the separate guard.
  QPointer<FinanceiroProvider> f = deps_.financeiro;
  // after the first frame, without waiting
  QTimer::singleShot(0, this, [f] {
    if (f) (f->*TltLado<Conta>::carregar)();
  });
  // Shows at once what the holder already has, without waiting for the load queued above to report
  // a change.
  atualizar();
}

// Builds the row's actions in display order, with the two hooks adding their own before the
// settlement and before the history. Each callback captures the title by value, so it still works
// on that title after a redraw has replaced mostrados_.
template <class Conta>
QList<AppRowAction> TitulosListaTela<Conta>::acoes(const Conta& c) {
  QPointer<TitulosListaTela> s(this);
  QList<AppRowAction> out = acoesAntesDaBaixa(c);
  // A partly settled title still gets the settlement action, since only a fully settled or a
  // cancelled one is left out.
  if (!TltLado<Conta>::quitado(c) && !c.isCancelado())
    out << AppRowAction{QStringLiteral("check_circle"), textos_.acaoBaixar,
                        [s, c](int) {
                          if (s) BaixaTituloDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}, {}});
                        },
                        TitulosTela::kVerde};
  out << acoesAntesDoHistorico(c);
  out << AppRowAction{QStringLiteral("history"), QStringLiteral("Histórico de Baixas / Estornos"), [s, c](int) {
                        if (s) HistoricoBaixasDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}});
                      }};
  // A title from an external origin gets a lock that explains the block in place of the edit
  // action, so a row has one or the other and never both.
  if (c.isOrigemExterna())
    out << AppRowAction{QStringLiteral("lock"),
                        QStringLiteral("Origem Externa (%1) - Edição Bloqueada").arg(origemNaAcao(c)),
                        [s, c](int) {
                          if (s) s->origemBloqueada(c, true);
                        },
                        TitulosTela::kAmbar};
  else
    out << AppRowAction{QStringLiteral("edit"), textos_.acaoEditar,
                        [s, c](int) {
                          if (s) s->abrirFormulario(c);
                        },
                        QColor(0x25, 0x63, 0xEB)};
  // An absent settled amount and a zero both allow the cancellation, while a single centavo
  // removes it until the settlement is reversed. podeCancelar can still refuse.
  if (!c.isCancelado() && TltLado<Conta>::valorQuitado(c).value_or(0) == 0 && podeCancelar(c))
    out << AppRowAction{QStringLiteral("cancel"), QStringLiteral("Cancelar Título"),
                        [s, c](int) {
                          if (s) s->confirmarCancelamento(c);
                        },
                        TitulosTela::kVermelho};
  return out;
}

// Applies the status first and then the date range, keeping the holder's order. Both the table and
// the export go through here, so they choose titles by the same rules.
template <class Conta>
QList<Conta> TitulosListaTela<Conta>::visiveis(const QDate& hoje) const {
  QList<Conta> out;
  if (!deps_.financeiro) return out;
  // the search was asked of the database (the holder's titles are what it found); the status and
  // the dates judge them all once a filter loads every page
  for (const Conta& c : TltLado<Conta>::todos(*deps_.financeiro)) {
    if (!passaStatus(c, status_, hoje)) continue;
    if (!TitulosTela::dentroDasDatas(c.dataVencimento, inicio_, fim_)) continue;
    out << c;
  }
  return out;
}

// The text is stored for the empty message and for filtrosAtivos; the filtering itself is the
// holder's, which is why visiveis never looks at busca_.
template <class Conta>
void TitulosListaTela<Conta>::setBusca(const QString& texto) {
  busca_ = texto;
  if (deps_.financeiro) (deps_.financeiro->*TltLado<Conta>::buscar)(texto);
  atualizar();
}

template <class Conta>
void TitulosListaTela<Conta>::carregarTudoParaOFiltro() {
  FinanceiroProvider* f = deps_.financeiro;
  if (!f || (status_ == QLatin1String("TODOS") && !inicio_ && !fim_) || (f->*TltLado<Conta>::todosCarregados)() ||
      completando_)
    return;
  // atualizar calls this method and also answers the holder's changed signal, so a change
  // announced during the load comes back here. The flag makes that nested call return instead of
  // starting another load.
  completando_ = true;
  (f->*TltLado<Conta>::carregarTodas)();
  completando_ = false;
}

template <class Conta>
void TitulosListaTela<Conta>::setStatus(const QString& status) {
  status_ = status;
  // Keeps the dropdown in step when the status is set from code, as limparFiltros does.
  if (filtroStatus_) filtroStatus_->setValue(status);
  atualizar();
}

// Stores both bounds before the single redraw, so the list is not drawn with one new and one old
// date. An absent bound leaves that side open.
template <class Conta>
void TitulosListaTela<Conta>::setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim) {
  inicio_ = inicio;
  fim_ = fim;
  atualizar();
}

template <class Conta>
bool TitulosListaTela<Conta>::filtrosAtivos() const {
  return !busca_.isEmpty() || status_ != QLatin1String("TODOS") || inicio_ || fim_;
}

template <class Conta>
void TitulosListaTela<Conta>::limparFiltros() {
  // The field's text and busca_ are cleared separately, and the holder is asked again with an
  // empty text, since its titles are still those of the last search.
  if (barra_) barra_->searchField()->setText({});
  busca_.clear();
  if (deps_.financeiro) (deps_.financeiro->*TltLado<Conta>::buscar)(QString());
  inicio_.reset();
  fim_.reset();
  if (campoInicio_) campoInicio_->setValue(std::nullopt);
  if (campoFim_) campoFim_->setValue(std::nullopt);
  // Comes last because it redraws: by now the search and both dates are empty, so the list is
  // drawn with no filter left over and the bar's clear button follows.
  setStatus(QStringLiteral("TODOS"));
}

// Lists the tooltips of the actions that the table itself would offer for this title. The title is
// matched by id, since c may be another copy, and one hidden by the filters gives an empty list.
template <class Conta>
QStringList TitulosListaTela<Conta>::acoesDaLinha(const Conta& c) const {
  QStringList out;
  for (int k = 0; k < mostrados_.size(); ++k)
    if (mostrados_.at(k).id == c.id)
      for (const AppRowAction& a : tabela_->model()->columns().last().actionsFor(k)) out << a.tooltip;
  return out;
}

template <class Conta>
void TitulosListaTela<Conta>::atualizar() {
  if (!tabela_) return;
  // Has to come before visiveis, so that the filters judge the complete set and not only the
  // loaded pages.
  carregarTudoParaOFiltro();
  // Replaced before the rows are handed to the table, so a row index already refers to the new
  // list when the table asks for its actions.
  mostrados_ = visiveis();
  QList<QVariantMap> linhas;
  for (const Conta& c : mostrados_) {
    QString desc = descricaoNaLinha(c);
    // The line break makes a second line in the cell, here with the name of the chart of accounts
    // entry when there is one.
    if (c.planoConta && !c.planoConta->nome.isEmpty()) desc += QLatin1Char('\n') + c.planoConta->nome;
    // Only an open title gets the line of days to its due date and the colour that goes with it;
    // settled and cancelled ones show the bare date.
    const bool aberto = !c.isCancelado() && !TltLado<Conta>::quitado(c);
    QString venc = DateFormatter::formatDate(c.dataVencimento);
    if (aberto) venc += QLatin1Char('\n') + TitulosTela::linhaDias(c.diasAteVencimento());
    const qint64 quitado = TltLado<Conta>::valorQuitado(c).value_or(0);
    // These names must equal the column keys given in construir, and the "_cor" ones the names its
    // colour callbacks read.
    linhas.append(
        {{QStringLiteral("doc"), documentoNaLinha(c)},
         {QStringLiteral("desc"), desc},
         {QStringLiteral("parte"), contraparteNaLinha(c)},
         {QStringLiteral("venc"), venc},
         {QStringLiteral("venc_cor"), QVariant::fromValue(c.isVencido() ? TitulosTela::kVermelho
                                                          : aberto ? TitulosTela::corDias(c.diasAteVencimento(), false)
                                                                   : QColor(0x0F, 0x17, 0x2A))},
         {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(c.valorCentavos)},
         {QStringLiteral("pago"), CurrencyFormatter::formatCentavos(quitado)},
         {QStringLiteral("pago_cor"),
          QVariant::fromValue(quitado == 0 ? TitulosTela::kCinzaClaro : TitulosTela::kVerde)},
         {QStringLiteral("saldo"), CurrencyFormatter::formatCentavos(c.saldoCentavos())},
         {QStringLiteral("saldo_cor"),
          QVariant::fromValue(c.saldoCentavos() == 0 ? TitulosTela::kVerde : TitulosTela::kVermelho)},
         {QStringLiteral("status"), TltLado<Conta>::statusNaLinha(c)},
         {QStringLiteral("status_cor"),
          QVariant::fromValue(TitulosTela::corStatus(c.isCancelado(), TltLado<Conta>::quitado(c), c.statusDisplay(),
                                                     c.isParcial(), c.isVencido()))}});
  }
  tabela_->setItems(linhas);
  AppListBars::showClearFilters(barra_, filtrosAtivos());
  // the empty texts follow the search
  if (auto* vazio = tabela_->findChild<EmptyState*>())
    vazio->setTexts(textos_.iconeVazio, busca_.isEmpty() ? textos_.vazio : textos_.vazioNaBusca,
                    textos_.subtituloVazio);
  if (FinanceiroProvider* f = deps_.financeiro) {
    // The loading state shows only while there are no rows, so a reload keeps the current list on
    // screen.
    tabela_->setLoading(f->isCarregando() && linhas.isEmpty());
    tabela_->setLoadingMore((f->*TltLado<Conta>::carregandoMais)());
    tabela_->setHasReachedEnd((f->*TltLado<Conta>::todosCarregados)());
    const int total = (f->*TltLado<Conta>::total)();
    // A total of zero falls back to the rows shown: with 12 rows and a total of 0 the table counts
    // 12, and with a total of 300 it counts 300.
    tabela_->setTotalCount(total == 0 ? static_cast<int>(linhas.size()) : total);
  }
  resumir();
}

template <class Conta>
void TitulosListaTela<Conta>::resumir() {
  // The cards are discarded and built anew at each redraw, so the old header has to go first or
  // they would pile up in the layout.
  AppListBars::clearSummary(resumo_);
  FinanceiroProvider* f = deps_.financeiro;
  // counted over the records, as the sums are, not over the page loaded
  const TituloComum::Totais somas = f ? (f->*TltLado<Conta>::somas)() : TituloComum::Totais{};
  // The amounts and counts come from the holder, so the status and date filters of this screen do
  // not enter into them. Without a holder they are all zero.
  const qint64 quitados = somas.quitadosNoMes, vencidos = somas.vencidos, abertos = somas.abertos;
  resumo_->addWidget(
      new SummaryHeader({{textos_.cartaoPendente,
                          CurrencyFormatter::formatCentavos(f ? (f->*TltLado<Conta>::pendente)() : 0),
                          textos_.detalhePendente,
                          {},
                          {}},
                         {textos_.cartaoQuitadoMes,
                          CurrencyFormatter::formatCentavos(f ? (f->*TltLado<Conta>::quitadoNoMes)() : 0),
                          QString::number(quitados) + QStringLiteral(" títulos quitados no mês"),
                          TitulosTela::kVerde,
                          {}},
                         {QStringLiteral("Em Atraso"),
                          CurrencyFormatter::formatCentavos(f ? (f->*TltLado<Conta>::vencido)() : 0),
                          QString::number(vencidos) + QStringLiteral(" títulos vencidos"),
                          TitulosTela::kVermelho,
                          {}},
                         {textos_.cartaoAbertos, QString::number(abertos), textos_.detalheAbertos, {}, {}}},
                        QStringLiteral("TOTALIZADORES")));
}

// A click on the row follows the same rule as the row's actions: an external title gets the
// notice, any other opens for editing.
template <class Conta>
void TitulosListaTela<Conta>::ativarLinha(const Conta& c) {
  if (c.isOrigemExterna()) {
    origemBloqueada(c, false);
    return;
  }
  abrirFormulario(c);
}

// An absent title means a new one. The right and the refusal are checked before an open form is
// closed, so a denied request leaves the form on screen untouched.
template <class Conta>
void TitulosListaTela<Conta>::abrirFormulario(const std::optional<Conta>& conta) {
  const bool novo = !conta;
  const QString modulo = textos_.modulo.toLower();
  if (!deps_.verificar(this, novo ? QStringLiteral("incluir") : QStringLiteral("editar"),
                       (novo ? QStringLiteral("cadastrar ") : QStringLiteral("editar ")) + modulo))
    return;
  if (conta && recusaEdicao(*conta)) return;
  if (form_) fecharFormulario();
  QPointer<TitulosListaTela> self(this);
  // the close runs after the form's own call returns, and only for that form
  auto alvo = std::make_shared<QPointer<QWidget>>();
  // The callback is needed to create the form, but it must know which form it belongs to, so it
  // shares a pointer that is filled in just after creation. If another form has replaced this one
  // by the time the queued close runs, the comparison fails and the newer form stays open.
  form_ = novoFormulario(conta, [self, alvo] {
    if (self)
      QTimer::singleShot(0, self, [self, alvo] {
        if (self && *alvo && self->form_ == *alvo) self->fecharFormulario();
      });
  });
  *alvo = form_;
  AppListFormStack::open(pilha_, form_, novo ? QStringLiteral("novo") : conta->id);
}

template <class Conta>
void TitulosListaTela<Conta>::fecharFormulario() {
  // The list is refreshed only when the stack reports that it closed the form.
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  atualizar();
}

template <class Conta>
void TitulosListaTela<Conta>::confirmarCancelamento(const Conta& c) {
  // Repeats the condition of the row action, this time with a notice that explains the refusal.
  if (TltLado<Conta>::valorQuitado(c).value_or(0) >= 1) {
    TitulosTela::aviso(this, QStringLiteral("Cancelamento Bloqueado"), textos_.cancelamentoBloqueado);
    return;
  }
  if (recusaCancelamento(c)) return;
  QPointer<TitulosListaTela> self(this);
  // The answer callback keeps the id and not the title, so it does not depend on c, which may
  // belong to a list that has been replaced by then.
  const QString id = c.id;
  TitulosTela::perguntarCancelamento(this, textos_.tituloCancelar, textos_.perguntaCancelar.arg(c.descricao),
                                     textos_.rotuloCancelar, [self, id](const QString& motivo) {
                                       if (!self || !self->deps_.financeiro) return;
                                       // The screen is checked again after the call, because it
                                       // may have been destroyed while the cancellation ran.
                                       if (!(self->deps_.financeiro->*TltLado<Conta>::cancelar)(id, motivo) || !self)
                                         return;
                                       // the holder reloaded: the cancellation is read back before it is announced
                                       for (const Conta& x : TltLado<Conta>::todos(*self->deps_.financeiro))
                                         if (x.id == id && x.isCancelado()) {
                                           self->atualizar();
                                           showBlurredPopup(self, self->textos_.canceladoTexto,
                                                            self->textos_.canceladoTitulo, PopupType::success);
                                           return;
                                         }
                                       // Reached when the title is not found as cancelled: the
                                       // list is redrawn, but no success is announced.
                                       self->atualizar();
                                     });
}

// Turns the titles that pass the current filters into lines and totals. The cells of each line
// have to follow the order of the column headings.
template <class Conta>
ExportService::Listagem TitulosListaTela<Conta>::listagem() const {
  ExportService::Listagem l;
  l.nomeArquivo = textos_.arquivo;
  l.titulo = textos_.relatorio;
  l.colunas = {QStringLiteral("ID / Documento"), QStringLiteral("Descrição"),   textos_.exportContraparte,
               QStringLiteral("Vencimento"),     QStringLiteral("Valor Total"), textos_.exportQuitado,
               QStringLiteral("Saldo"),          QStringLiteral("Status")};
  qint64 pendente = 0, quitado = 0;
  for (const Conta& c : visiveis()) {
    const std::optional<qint64>& valorQuitado = TltLado<Conta>::valorQuitado(c);
    // The first six characters of the id with the document number in brackets: id "0192ab34" and
    // document "77" give "0192ab (77)", and an absent number gives "0192ab (-)".
    l.linhas << QStringList{
        c.id.left(6) + QStringLiteral(" (") + c.documentoNumero.value_or(QStringLiteral("-")) + QLatin1Char(')'),
        c.descricao,
        TltLado<Conta>::parte(c).value_or(QStringLiteral("-")),
        DateFormatter::formatDate(c.dataVencimento),
        CurrencyFormatter::formatCentavos(c.valorCentavos),
        CurrencyFormatter::formatCentavos(valorQuitado.value_or(0)),
        CurrencyFormatter::formatCentavos(c.saldoCentavos()),
        TltLado<Conta>::statusNaLinha(c)};
    const bool quitadoInteiro = TltLado<Conta>::quitado(c);
    // An open title of 10000 centavos with a balance of 4000 adds 4000, and one whose balance is 0
    // adds its full 10000. Cancelled titles keep their line but add nothing here.
    if (!c.isCancelado() && !quitadoInteiro) pendente += c.saldoCentavos() == 0 ? c.valorCentavos : c.saldoCentavos();
    // Only fully settled titles count, by the settled amount when it is recorded and by the
    // title's amount otherwise.
    if (quitadoInteiro) quitado += valorQuitado ? *valorQuitado : c.valorCentavos;
  }
  l.totais = {{QStringLiteral("Total de Títulos"), QString::number(l.linhas.size())},
              {textos_.totalPendente, CurrencyFormatter::formatCentavos(pendente)},
              {textos_.totalQuitado, CurrencyFormatter::formatCentavos(quitado)}};
  return l;
}

template <class Conta>
void TitulosListaTela<Conta>::exportar() {
  // An export function given in the dependencies takes the place of the service, and both receive
  // the same listing.
  const ExportService::Listagem l = listagem();
  if (deps_.exportar)
    deps_.exportar(this, l);
  else
    ExportService::exportarListagem(this, l);
}

// The members are defined in this source file, so these two instantiations are what other sources
// link against. Another title type would need its own line here and its own branches in TltLado.
template class TitulosListaTela<ContaPagarModel>;
template class TitulosListaTela<ContaReceberModel>;
