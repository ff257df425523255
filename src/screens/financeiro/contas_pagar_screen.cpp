#include "screens/financeiro/contas_pagar_screen.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/conta_pagar_form_page.h"
#include "screens/financeiro/despesas_recorrentes_modal.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

AppDataColumn cpsColuna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                        const QString& chave) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.align = a;
  c.key = chave;
  return c;
}

QString cpsTipo(const ContaPagarModel& c, const char* padrao) {
  return c.origemTipo && !c.origemTipo->isEmpty() ? *c.origemTipo : QString::fromUtf8(padrao);
}

bool cpsPassaStatus(const ContaPagarModel& c, const QString& s) {
  const bool aberto = !c.isCancelado() && !c.isPago();
  if (s == QLatin1String("PENDENTE")) return aberto;
  if (s == QLatin1String("A_VENCER")) return aberto && c.diasAteVencimento() >= 0 && c.diasAteVencimento() <= 5;
  if (s == QLatin1String("EM_ATRASO")) return c.isVencido();
  if (s == QLatin1String("PAGO")) return c.isPago();
  if (s == QLatin1String("PARCIAL")) return c.isParcial();
  return true;
}

}  // namespace

ContasPagarScreen::ContasPagarScreen(TitulosTelaDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  pilha_ = AppListFormStack::fill(this);
  construirLista();
  if (deps_.financeiro) ligar();
}

ContasPagarScreen::~ContasPagarScreen() = default;

ContaPagarFormPage* ContasPagarScreen::formulario() const { return form_.data(); }

void ContasPagarScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!ligado_) ligar();
}

void ContasPagarScreen::ligar() {
  ligado_ = true;
  deps_.resolver(this);
  if (!deps_.financeiro) return;
  connect(deps_.financeiro, &AppStateHolder::changed, this, &ContasPagarScreen::atualizar);
  QPointer<FinanceiroProvider> f = deps_.financeiro;
  // after the first frame, without waiting
  QTimer::singleShot(0, this, [f] {
    if (f) f->carregarContasPagar();
  });
  atualizar();
}

void ContasPagarScreen::construirLista() {
  QPointer<ContasPagarScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Contas a Pagar");
  h.subtitle = QStringLiteral("Financeiro > Contas a Pagar");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario();
  };
  h.newLabel = QStringLiteral("Nova Despesa");
  auto* recorrentes = AppButton::secondary(QStringLiteral("Despesas Recorrentes"), [self] {
    if (self) self->abrirDespesasRecorrentes();
  });
  recorrentes->setIconName(QStringLiteral("autorenew"));
  recorrentes->setObjectName(QStringLiteral("botaoDespesasRecorrentes"));
  h.extraActions = {recorrentes};

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  filtroStatus_ = new AppFilterDropdown({QStringLiteral("TODOS"),
                                         {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                                          {QStringLiteral("PENDENTE"), QStringLiteral("Status: Pendentes")},
                                          {QStringLiteral("A_VENCER"), QStringLiteral("Status: A Vencer")},
                                          {QStringLiteral("EM_ATRASO"), QStringLiteral("Status: Em Atraso")},
                                          {QStringLiteral("PAGO"), QStringLiteral("Status: Pagas")},
                                          {QStringLiteral("PARCIAL"), QStringLiteral("Status: Parcial")}},
                                         [self](const QVariant& v) {
                                           if (self)
                                             self->setStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                         },
                                         QStringLiteral("Status: Todos")});
  campoInicio_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self) self->setDatas(d, self->fim_);
      },
      QStringLiteral("Venc. inicial"));
  campoFim_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self) self->setDatas(self->inicio_, d);
      },
      QStringLiteral("Venc. final"));
  auto* filtros = new AppFilterRow({filtroStatus_, campoInicio_, campoFim_}, 600);

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar lançamento por descrição, documento ou fornecedor...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (self) self->limparFiltros();
  };
  b.filters = filtros;
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {cpsColuna(QStringLiteral("DOCUMENTO"), 1, 140.0, Qt::AlignLeft, QStringLiteral("doc")),
               cpsColuna(QStringLiteral("DESCRIÇÃO DA DESPESA"), 4, {}, Qt::AlignLeft, QStringLiteral("desc")),
               cpsColuna(QStringLiteral("FORNECEDOR / BENEFICIÁRIO"), 3, {}, Qt::AlignLeft, QStringLiteral("forn")),
               cpsColuna(QStringLiteral("VENCIMENTO"), 1, 110.0, Qt::AlignLeft, QStringLiteral("venc")),
               cpsColuna(QStringLiteral("VALOR TOTAL"), 1, 110.0, Qt::AlignRight, QStringLiteral("valor")),
               cpsColuna(QStringLiteral("VALOR PAGO"), 1, 110.0, Qt::AlignRight, QStringLiteral("pago")),
               cpsColuna(QStringLiteral("SALDO"), 1, 110.0, Qt::AlignRight, QStringLiteral("saldo")),
               cpsColuna(QStringLiteral("STATUS"), 1, 110.0, Qt::AlignCenter, QStringLiteral("status"))};
  for (int i : {3, 5, 6, 7}) {
    const QString chave = t.columns[i].key + QStringLiteral("_cor");
    t.columns[i].color = [chave](const QVariantMap& r) { return r.value(chave).value<QColor>(); };
  }
  AppDataColumn acoes = cpsColuna(QStringLiteral("AÇÕES"), 1, 160.0, Qt::AlignRight, {});
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    QList<AppRowAction> out;
    if (!self || i < 0 || i >= self->mostrados_.size()) return out;
    const ContaPagarModel c = self->mostrados_.at(i);
    QPointer<ContasPagarScreen> s = self;
    if (!c.isPago() && !c.isCancelado())
      out << AppRowAction{QStringLiteral("check_circle"), QStringLiteral("Baixar / Pagar Conta"),
                          [s, c](int) {
                            if (s) BaixaTituloDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}, {}});
                          },
                          TitulosTela::kVerde};
    out << AppRowAction{QStringLiteral("history"), QStringLiteral("Histórico de Baixas / Estornos"), [s, c](int) {
                          if (s) HistoricoBaixasDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}});
                        }};
    if (c.isOrigemExterna())
      out << AppRowAction{QStringLiteral("lock"),
                          QStringLiteral("Origem Externa (%1) - Edição Bloqueada").arg(cpsTipo(c, "Entrada")),
                          [s, c](int) {
                            if (s)
                              TitulosTela::avisoOrigemProtegida(
                                  s, QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser editada "
                                                    "no Contas a Pagar.")
                                         .arg(cpsTipo(c, "Entrada/Compra")));
                          },
                          TitulosTela::kAmbar};
    else
      out << AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Conta"),
                          [s, c](int) {
                            if (s) s->abrirFormulario(c);
                          },
                          QColor(0x25, 0x63, 0xEB)};
    if (!c.isCancelado() && c.valorPagoCentavos.value_or(0) == 0 && !TitulosTela::derivadoDeEntrada(c))
      out << AppRowAction{QStringLiteral("cancel"), QStringLiteral("Cancelar Título"),
                          [s, c](int) {
                            if (s) s->confirmarCancelamento(c);
                          },
                          TitulosTela::kVermelho};
    return out;
  };
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("payments");
  t.emptySubtitle = QStringLiteral("Clique em \"+ Nova Despesa\" para cadastrar uma conta a pagar.");
  t.itemLabel = QStringLiteral("contas a pagar");
  t.itemLabelSingular = QStringLiteral("conta a pagar");
  t.itemFeminino = true;
  t.onLoadMore = [self] {
    if (self && self->deps_.financeiro) self->deps_.financeiro->carregarMaisContasPagar();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->ativarLinha(self->mostrados_.at(i));
  };
  tabela_ = new AppDataTable(t);

  lista_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
  atualizar();
}

QList<ContaPagarModel> ContasPagarScreen::visiveis() const {
  QList<ContaPagarModel> out;
  if (!deps_.financeiro) return out;
  const QString q = busca_.trimmed().toLower();
  for (const ContaPagarModel& c : deps_.financeiro->contasPagar()) {
    if (!cpsPassaStatus(c, status_)) continue;
    if (!TitulosTela::dentroDasDatas(c.dataVencimento, inicio_, fim_)) continue;
    if (!q.isEmpty() && !c.descricao.toLower().contains(q) &&
        !c.fornecedorNome.value_or(QString()).toLower().contains(q) &&
        !c.documentoNumero.value_or(QString()).toLower().contains(q))
      continue;
    out << c;
  }
  return out;
}

void ContasPagarScreen::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

void ContasPagarScreen::setStatus(const QString& status) {
  status_ = status;
  if (filtroStatus_) filtroStatus_->setValue(status);
  atualizar();
}

void ContasPagarScreen::setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim) {
  inicio_ = inicio;
  fim_ = fim;
  atualizar();
}

bool ContasPagarScreen::filtrosAtivos() const {
  return !busca_.isEmpty() || status_ != QLatin1String("TODOS") || inicio_ || fim_;
}

void ContasPagarScreen::limparFiltros() {
  if (barra_) barra_->searchField()->setText({});
  busca_.clear();
  inicio_.reset();
  fim_.reset();
  if (campoInicio_) campoInicio_->setValue(std::nullopt);
  if (campoFim_) campoFim_->setValue(std::nullopt);
  setStatus(QStringLiteral("TODOS"));
}

QStringList ContasPagarScreen::acoesDaLinha(const ContaPagarModel& c) const {
  QStringList out;
  for (int k = 0; k < mostrados_.size(); ++k)
    if (mostrados_.at(k).id == c.id)
      for (const AppRowAction& a : tabela_->model()->columns().last().actionsFor(k)) out << a.tooltip;
  return out;
}

void ContasPagarScreen::atualizar() {
  if (!tabela_) return;
  mostrados_ = visiveis();
  QList<QVariantMap> linhas;
  for (const ContaPagarModel& c : mostrados_) {
    // the document number (the record's id means nothing to the staff), over the entry's badge
    const QString numero = c.documentoNumero.value_or(QString()).trimmed();
    QString doc = numero.isEmpty() ? QStringLiteral("Sem documento") : numero;
    if (TitulosTela::derivadoDeEntrada(c)) doc += QStringLiteral("\nEntrada / NF-e");
    QString desc = c.descricao;
    if (c.planoConta && !c.planoConta->nome.isEmpty()) desc += QLatin1Char('\n') + c.planoConta->nome;
    const bool aberto = !c.isCancelado() && !c.isPago();
    QString venc = DateFormatter::formatDate(c.dataVencimento);
    if (aberto) venc += QLatin1Char('\n') + TitulosTela::linhaDias(c.diasAteVencimento());
    const qint64 pago = c.valorPagoCentavos.value_or(0);
    linhas.append(
        {{QStringLiteral("doc"), doc},
         {QStringLiteral("desc"), desc},
         {QStringLiteral("forn"), c.fornecedorNome.value_or(QStringLiteral("—"))},
         {QStringLiteral("venc"), venc},
         {QStringLiteral("venc_cor"), QVariant::fromValue(c.isVencido() ? TitulosTela::kVermelho
                                                          : aberto ? TitulosTela::corDias(c.diasAteVencimento(), false)
                                                                   : QColor(0x0F, 0x17, 0x2A))},
         {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(c.valorCentavos)},
         {QStringLiteral("pago"), CurrencyFormatter::formatCentavos(pago)},
         {QStringLiteral("pago_cor"), QVariant::fromValue(pago == 0 ? TitulosTela::kCinzaClaro : TitulosTela::kVerde)},
         {QStringLiteral("saldo"), CurrencyFormatter::formatCentavos(c.saldoCentavos())},
         {QStringLiteral("saldo_cor"),
          QVariant::fromValue(c.saldoCentavos() == 0 ? TitulosTela::kVerde : TitulosTela::kVermelho)},
         {QStringLiteral("status"), c.statusDisplay()},
         {QStringLiteral("status_cor"),
          QVariant::fromValue(
              TitulosTela::corStatus(c.isCancelado(), c.isPago(), c.statusDisplay(), c.isParcial(), c.isVencido()))}});
  }
  tabela_->setItems(linhas);
  AppListBars::showClearFilters(barra_, filtrosAtivos());
  FinanceiroProvider* f = deps_.financeiro;
  if (f) {
    tabela_->setLoading(f->isCarregando() && linhas.isEmpty());
    tabela_->setLoadingMore(f->isCarregandoMaisPagar());
    tabela_->setHasReachedEnd(f->todasContasPagarCarregadas());
    tabela_->setTotalCount(f->totalContasPagar() == 0 ? static_cast<int>(linhas.size()) : f->totalContasPagar());
  }
  // the empty texts follow the search
  if (auto* vazio = tabela_->findChild<EmptyState*>())
    vazio->setTexts(
        QStringLiteral("payments"),
        busca_.isEmpty() ? QStringLiteral("Nenhuma despesa lançada") : QStringLiteral("Nenhuma conta encontrada"),
        QStringLiteral("Clique em \"+ Nova Despesa\" para cadastrar uma conta a pagar."));

  AppListBars::clearSummary(resumo_);
  const QList<ContaPagarModel> todos = f ? f->contasPagar() : QList<ContaPagarModel>{};
  int pagos = 0, vencidos = 0, abertos = 0;
  for (const ContaPagarModel& c : todos) {
    pagos += c.isPago() ? 1 : 0;
    vencidos += c.isVencido() ? 1 : 0;
    abertos += !c.isCancelado() && !c.isPago() ? 1 : 0;
  }
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total a Pagar"),
        CurrencyFormatter::formatCentavos(f ? f->totalPagarPendenteCentavos() : 0),
        QStringLiteral("obrigações pendentes"),
        {},
        {}},
       {QStringLiteral("Pago no Mês"),
        CurrencyFormatter::formatCentavos(f ? f->totalPagarPagoMesCentavos() : 0),
        QString::number(pagos) + QStringLiteral(" títulos quitados"),
        TitulosTela::kVerde,
        {}},
       {QStringLiteral("Em Atraso"),
        CurrencyFormatter::formatCentavos(f ? f->totalPagarVencidoCentavos() : 0),
        QString::number(vencidos) + QStringLiteral(" títulos vencidos"),
        TitulosTela::kVermelho,
        {}},
       {QStringLiteral("Títulos em Aberto"), QString::number(abertos), QStringLiteral("títulos a vencer"), {}, {}}},
      QStringLiteral("TOTALIZADORES")));
}

void ContasPagarScreen::ativarLinha(const ContaPagarModel& c) {
  if (c.isOrigemExterna()) {
    TitulosTela::avisoOrigemProtegida(
        this, QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser alterada no Contas a Pagar.")
                  .arg(cpsTipo(c, "Entrada/Compra")));
    return;
  }
  abrirFormulario(c);
}

void ContasPagarScreen::abrirFormulario(const std::optional<ContaPagarModel>& conta) {
  const bool novo = !conta;
  if (!deps_.verificar(this, novo ? QStringLiteral("incluir") : QStringLiteral("editar"),
                       novo ? QStringLiteral("cadastrar contas a pagar") : QStringLiteral("editar contas a pagar")))
    return;
  if (conta && conta->isOrigemExterna()) {
    TitulosTela::avisoOrigemProtegida(
        this, QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser alterada manualmente no Contas "
                             "a Pagar. Alterações devem ser feitas no módulo de origem.")
                  .arg(cpsTipo(*conta, "Entrada/Compra")));
    return;
  }
  if (form_) fecharFormulario();
  QPointer<ContasPagarScreen> self(this);
  // the close runs after the form's own call returns, and only for that form
  auto alvo = std::make_shared<QPointer<ContaPagarFormPage>>();
  form_ = new ContaPagarFormPage(conta, deps_, [self, alvo] {
    if (self)
      QTimer::singleShot(0, self, [self, alvo] {
        if (self && *alvo && self->form_ == *alvo) self->fecharFormulario();
      });
  });
  *alvo = form_;
  AppListFormStack::open(pilha_, form_, novo ? QStringLiteral("novo") : conta->id);
}

void ContasPagarScreen::fecharFormulario() {
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  atualizar();
}

void ContasPagarScreen::confirmarCancelamento(const ContaPagarModel& c) {
  if (c.valorPagoCentavos.value_or(0) >= 1) {
    TitulosTela::aviso(this, QStringLiteral("Cancelamento Bloqueado"),
                       QStringLiteral("Esta despesa possui pagamentos válidos registrados. É necessário estornar as "
                                      "baixas antes de cancelá-la."));
    return;
  }
  if (TitulosTela::derivadoDeEntrada(c)) {
    TitulosTela::avisoOrigemProtegida(this, QStringLiteral("Esta despesa foi originada na Entrada de Mercadoria. O "
                                                           "cancelamento deve ser realizado no módulo de Entradas."));
    return;
  }
  QPointer<ContasPagarScreen> self(this);
  const QString id = c.id;
  TitulosTela::perguntarCancelamento(
      this, QStringLiteral("Cancelar Título a Pagar"),
      QStringLiteral("Tem certeza que deseja cancelar a despesa \"%1\"?").arg(c.descricao),
      QStringLiteral("Cancelar Conta"), [self, id](const QString& motivo) {
        if (!self || !self->deps_.financeiro) return;
        if (!self->deps_.financeiro->cancelarContaPagar(id, motivo) || !self) return;
        // the holder reloaded: the cancellation is read back before it is announced
        for (const ContaPagarModel& x : self->deps_.financeiro->contasPagar())
          if (x.id == id && x.isCancelado()) {
            self->atualizar();
            showBlurredPopup(self, QStringLiteral("O título a pagar foi cancelado com sucesso."),
                             QStringLiteral("Conta Cancelada"), PopupType::success);
            return;
          }
        self->atualizar();
      });
}

void ContasPagarScreen::abrirDespesasRecorrentes() { DespesasRecorrentesModal::show(this, deps_); }

ExportService::Listagem ContasPagarScreen::listagem() const {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("contas_pagar");
  l.titulo = QStringLiteral("Relatório de Contas a Pagar");
  l.colunas = {QStringLiteral("ID / Documento"), QStringLiteral("Descrição"),   QStringLiteral("Fornecedor"),
               QStringLiteral("Vencimento"),     QStringLiteral("Valor Total"), QStringLiteral("Valor Pago"),
               QStringLiteral("Saldo"),          QStringLiteral("Status")};
  qint64 pendente = 0, pago = 0;
  for (const ContaPagarModel& c : visiveis()) {
    l.linhas << QStringList{
        c.id.left(6) + QStringLiteral(" (") + c.documentoNumero.value_or(QStringLiteral("-")) + QLatin1Char(')'),
        c.descricao,
        c.fornecedorNome.value_or(QStringLiteral("-")),
        DateFormatter::formatDate(c.dataVencimento),
        CurrencyFormatter::formatCentavos(c.valorCentavos),
        CurrencyFormatter::formatCentavos(c.valorPagoCentavos.value_or(0)),
        CurrencyFormatter::formatCentavos(c.saldoCentavos()),
        c.statusDisplay()};
    if (!c.isCancelado() && !c.isPago()) pendente += c.saldoCentavos() == 0 ? c.valorCentavos : c.saldoCentavos();
    if (c.isPago()) pago += c.valorPagoCentavos ? *c.valorPagoCentavos : c.valorCentavos;
  }
  l.totais = {{QStringLiteral("Total de Títulos"), QString::number(l.linhas.size())},
              {QStringLiteral("Total Pendente"), CurrencyFormatter::formatCentavos(pendente)},
              {QStringLiteral("Total Pago"), CurrencyFormatter::formatCentavos(pago)}};
  return l;
}

void ContasPagarScreen::exportar() {
  const ExportService::Listagem l = listagem();
  if (deps_.exportar)
    deps_.exportar(this, l);
  else
    ExportService::exportarListagem(this, l);
}
