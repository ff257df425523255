/*
 * Shows the cash flow of a period as four summary cards and a table with one row per day, and
 * exports the same figures. Choosing a period, a date or an account changes the screen's state and
 * then starts a background calculation, whose result is stored and drawn by one redraw method. A
 * generation counter drops results that a newer request has overtaken. Widgets are built once in
 * the constructor, except the cards, which each redraw replaces, and the account selector, which
 * is rebuilt when the accounts are read.
 */
#include "screens/financeiro/fluxo_caixa_screen.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/local_conta_repository.h"
#include "screens/financeiro/razao_comum.h"
#include "services/financeiro/fluxo_caixa_service.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

namespace {
// Takes centavos. The export passes false for the symbol because its column headings already carry
// (R$).
QString fcsDinheiro(qint64 c, bool simbolo = true) { return CurrencyFormatter::formatCentavos(c, simbolo); }
}  // namespace

// Turns a preset key into its first and last day, counted from hoje so that a caller can fix the
// date. An unknown key, like CUSTOM, gives none, which leaves the dates to the user.
std::optional<FluxoCaixaScreen::Periodo> FluxoCaixaScreen::periodoDe(const QString& chave, const QDate& hoje) {
  if (chave == QLatin1String("ESTE_MES"))
    return Periodo{QDate(hoje.year(), hoje.month(), 1), QDate(hoje.year(), hoje.month(), hoje.daysInMonth())};
  // Both ends are included in the pair: from 31 January 2024 it runs to 1 March 2024, which is 31
  // calendar dates.
  if (chave == QLatin1String("PROXIMOS_30_DIAS")) return Periodo{hoje, hoje.addDays(30)};
  if (chave == QLatin1String("MES_SEGUINTE")) {
    // Goes to day 1 before adding the month, so the length of the current month has no effect and
    // the year rolls over by itself. From 31 January 2024 this gives 1 February, and the period
    // ends on 29 February.
    const QDate p = QDate(hoje.year(), hoje.month(), 1).addMonths(1);
    return Periodo{p, QDate(p.year(), p.month(), p.daysInMonth())};
  }
  return std::nullopt;
}

// Builds the fixed widgets first, then draws the default period, and leaves the first reads to the
// event loop.
FluxoCaixaScreen::FluxoCaixaScreen(FluxoCaixaScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("FluxoCaixaScreen"));
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  // The callbacks outlive this constructor and may run late, so they hold a guarded pointer and do
  // nothing once the screen is gone.
  QPointer<FluxoCaixaScreen> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Fluxo de Caixa");
  h.subtitle = QStringLiteral("Financeiro > Fluxo de Caixa • Realizado e Previsto");
  h.onExport = [self] {
    if (self) self->deps_.exportar(self, self->listagem());
  };
  // Printing and exporting share one handler, so both hand over the same listing.
  h.onPrint = h.onExport;
  auto* recarregar = AppButton::secondary(QStringLiteral("Recarregar"), [self] {
    if (self) self->carregarDados();
  });
  recarregar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {recarregar};
  col->addWidget(new AppPageHeader(h));

  QVBoxLayout* fv = nullptr;
  QFrame* filtros = caixa(QStringLiteral("fluxoFiltros"), &fv);
  auto* fl = new QHBoxLayout;
  AppDropdown::Options op;
  op.label = QStringLiteral("Período");
  op.items = {{QStringLiteral("ESTE_MES"), QStringLiteral("Este Mês"), {}},
              {QStringLiteral("PROXIMOS_30_DIAS"), QStringLiteral("Próximos 30 dias"), {}},
              {QStringLiteral("MES_SEGUINTE"), QStringLiteral("Mês Seguinte"), {}},
              {QStringLiteral("CUSTOM"), QStringLiteral("Personalizado..."), {}}};
  op.value = chave_;
  // definirPeriodo only sets the dates and redraws, so the presets load here. CUSTOM loads nothing
  // yet: it reveals the date fields and keeps the dates of the preset before it until one is
  // picked.
  op.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    self->definirPeriodo(v.toString());
    if (self->chave_ != QLatin1String("CUSTOM")) self->carregarDados();
  };
  auto* periodo = new AppDropdown(op);
  periodo->setObjectName(QStringLiteral("fluxoPeriodo"));
  periodo->setFixedWidth(220);
  fl->addWidget(periodo);
  datas_ = new QWidget;
  auto* dl = new QHBoxLayout(datas_);
  dl->setContentsMargins(0, 0, 0, 0);
  // Each field replaces one end and passes the other on unchanged. With 1 to 31 May in force,
  // picking 10 May here gives 10 to 31 May. A cleared field is ignored.
  dl->addWidget(new CustomDateField(std::nullopt, [self](std::optional<QDateTime> d) {
    if (self && d) self->definirDatas(d->date(), self->fim_);
  }, QStringLiteral("dd/mm/aaaa")));
  dl->addWidget(new CustomDateField(std::nullopt, [self](std::optional<QDateTime> d) {
    if (self && d) self->definirDatas(self->inicio_, d->date());
  }, QStringLiteral("dd/mm/aaaa")));
  fl->addWidget(datas_);
  // Stays empty until carregarLocais runs, since the account selector is created only from there.
  auto* contaHost = new QWidget;
  contaHost_ = new QHBoxLayout(contaHost);
  contaHost_->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(contaHost);
  apurado_ = rotulo({}, QStringLiteral("color:#64748B;border:none;"), QStringLiteral("fluxoApurado"));
  fl->addWidget(apurado_, 1);
  fv->addLayout(fl);
  col->addWidget(filtros);
  auto* cartoesHost = new QWidget;
  cartoes_ = new QHBoxLayout(cartoesHost);
  cartoes_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);

  AppDataTable::Options t;
  // Makes a cell getter for one key of the row map. The keys must match those written in
  // redesenhar: a key missing from the map gives an empty text here, or an invalid colour in
  // corCampo. The pointer is captured as it is, so pass string literals.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  auto corCampo = [](const char* k) {
    return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).value<QColor>(); };
  };
  t.columns = {{QStringLiteral("DATA"), 1, 110, Qt::AlignLeft, {}, {}, campo("data"), corCampo("corData"), {}},
               {QStringLiteral("ENTRADAS REALIZADAS"), 1, {}, Qt::AlignRight, {}, {}, campo("er"),
                [](const QVariantMap&) { return kVerde; }, {}},
               {QStringLiteral("SAÍDAS REALIZADAS"), 1, {}, Qt::AlignRight, {}, {}, campo("sr"),
                [](const QVariantMap&) { return kVermelho; }, {}},
               {QStringLiteral("ENTRADAS PREVISTAS"), 1, {}, Qt::AlignRight, {}, {}, campo("ep"), {}, {}},
               {QStringLiteral("SAÍDAS PREVISTAS"), 1, {}, Qt::AlignRight, {}, {}, campo("sp"), {}, {}},
               {QStringLiteral("SALDO PROJETADO"), 1, 150, Qt::AlignRight, {}, {}, campo("saldo"),
                corCampo("corSaldo"), {}}};
  t.emptyTitle = QStringLiteral("Nenhum dia no período");
  t.emptySubtitle = QStringLiteral("Escolha um período cujo fim não seja anterior ao início.");
  t.itemLabel = QStringLiteral("dias");
  t.itemLabelSingular = QStringLiteral("dia");
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("fluxoTabela"));
  col->addWidget(tabela_, 1);

  // Has to follow the creation of the widgets, because it redraws and redesenhar uses the date
  // row, the period label, the cards and the table without null checks.
  definirPeriodo(QStringLiteral("ESTE_MES"));
  // Runs once control is back in the event loop, so the constructor does not wait for the
  // database. The accounts are read on this thread, the cash flow in the background.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->carregarLocais();
    self->carregarDados();
  });
}

// Sets the period without loading; the caller follows with carregarDados when it wants figures. A
// key without a preset, such as CUSTOM, keeps the current dates.
void FluxoCaixaScreen::definirPeriodo(const QString& chave) {
  chave_ = chave;
  if (const auto p = periodoDe(chave)) {
    inicio_ = p->inicio;
    fim_ = p->fim;
  }
  redesenhar();
}

// Any hand-picked date turns the period into CUSTOM, then reloads at once. The two dates are
// stored as given, with no check of their order.
void FluxoCaixaScreen::definirDatas(const QDate& inicio, const QDate& fim) {
  chave_ = QStringLiteral("CUSTOM");
  inicio_ = inicio;
  fim_ = fim;
  carregarDados();
}

// No id means all accounts. The selector itself is not redrawn here, so a call from code changes
// the figures but not the choice it displays.
void FluxoCaixaScreen::definirConta(const std::optional<QString>& contaId) {
  conta_ = contaId;
  carregarDados();
}

// A failed read keeps the previous list, and the selector is rebuilt in either case, so it exists
// even when the first read fails.
void FluxoCaixaScreen::carregarLocais() {
  try {
    OutboxNulo nulo;
    locais_ = LocalContaRepository(deps_.database, nulo).getAll();
  } catch (const std::exception&) {
    // the selector keeps what it had
  }
  redesenharContas();
}

// Starts one calculation and returns before it is done. The previous result stays in place
// meanwhile, so the cards and listagem go on using it until the new one arrives.
void FluxoCaixaScreen::carregarDados() {
  carregando_ = true;
  redesenhar();
  QPointer<FluxoCaixaScreen> self(this);
  // Numbers this request. If request 4 ends after request 5 has started, its 4 no longer equals
  // the counter and its figures are dropped, so a slow answer for an old period cannot replace the
  // current one.
  const int geracao = ++geracao_;
  auto db = deps_.database;
  // The worker gets copies of the dates, the account and the database handle, and so reads no
  // member of the screen while the user goes on changing them.
  const QDate a = inicio_, b = fim_;
  const std::optional<QString> conta = conta_;
  runInBackground<std::optional<FluxoCaixaPeriodoModel>>(
      this, [db, a, b, conta]() -> std::optional<FluxoCaixaPeriodoModel> {
        return FluxoCaixaService(db).calcularFluxoCaixa(a, b, conta);
      },
      [self, geracao](std::optional<FluxoCaixaPeriodoModel> r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->carregando_ = false;
          self->redesenhar();
          AppToast::error(self, QStringLiteral("Erro ao carregar fluxo de caixa: ") + describeException(erro));
          return;
        }
        if (geracao != self->geracao_) return;
        self->resultado_ = std::move(r);
        self->carregando_ = false;
        self->redesenhar();
      });
}

// Replaces the whole dropdown, because its options are fixed when it is built. The list starts
// with an entry for all accounts.
void FluxoCaixaScreen::redesenharContas() {
  limpar(contaHost_);
  QPointer<FluxoCaixaScreen> self(this);
  AppDropdown::Options o;
  o.label = QStringLiteral("Conta / Local");
  o.items = {{QString(), QStringLiteral("Todas as Contas"), {}}};
  for (const LocalContaModel& c : locais_) o.items.append({c.id, c.nome, {}});
  // An empty id stands for all accounts in the dropdown, while conta_ holds none for it; the
  // handler below converts it back.
  o.value = conta_ ? QVariant(*conta_) : QVariant(QString());
  o.onChanged = [self](const QVariant& v) {
    if (!self) return;
    const std::optional<QString> id =
        v.isValid() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
    // Choosing the account already in force starts no new calculation.
    if (id == self->conta_) return;
    // Leaves the reload to the event loop so that the dropdown's own handler finishes first.
    QTimer::singleShot(0, self, [self, id] {
      if (self) self->definirConta(id);
    });
  };
  auto* dd = new AppDropdown(o);
  dd->setObjectName(QStringLiteral("fluxoConta"));
  dd->setFixedWidth(220);
  contaHost_->addWidget(dd);
}

// Draws everything from the current state and changes none of it, so it may be called after any
// change. It runs both when a load begins and when it ends.
void FluxoCaixaScreen::redesenhar() {
  datas_->setVisible(chave_ == QLatin1String("CUSTOM"));
  apurado_->setText(QStringLiteral("Período: ") + inicio_.toString(QStringLiteral("dd/MM/yyyy")) +
                    QStringLiteral(" até ") + fim_.toString(QStringLiteral("dd/MM/yyyy")));
  limpar(cartoes_);
  const FluxoCaixaPeriodoModel vazio;
  // Before the first result the cards read from an empty model, and the table gets no rows. The
  // reference avoids copying the result on each redraw.
  const FluxoCaixaPeriodoModel& r = resultado_ ? *resultado_ : vazio;
  // In all four cards only a value below zero turns red; zero keeps the card's usual colour.
  cartoes_->addWidget(cartao(QStringLiteral("fluxoSaldoInicial"), QStringLiteral("Saldo Inicial"),
                             r.saldoInicialFormatado(), r.saldoInicialCentavos < 0 ? kVermelho : kTexto,
                             QStringLiteral("no início do período")));
  cartoes_->addWidget(cartao(QStringLiteral("fluxoRealizado"), QStringLiteral("Realizado no Período"),
                             r.saldoRealizadoPeriodoFormatado(), r.saldoRealizadoPeriodoCentavos() < 0 ? kVermelho : kVerde,
                             QStringLiteral("entradas ") + r.totalEntradasRealizadasFormatado() +
                                 QStringLiteral(" • saídas ") + r.totalSaidasRealizadasFormatado()));
  cartoes_->addWidget(cartao(QStringLiteral("fluxoPrevisto"), QStringLiteral("Previsto em Aberto"),
                             r.saldoPrevistoPeriodoFormatado(), r.saldoPrevistoPeriodoCentavos() < 0 ? kVermelho : kPrimaria,
                             QStringLiteral("a receber ") + r.totalEntradasPrevistasFormatado() +
                                 QStringLiteral(" • a pagar ") + r.totalSaidasPrevistasFormatado()));
  cartoes_->addWidget(cartao(QStringLiteral("fluxoSaldoFinal"), QStringLiteral("Saldo Final Projetado"),
                             r.saldoFinalProjetadoFormatado(), r.saldoFinalProjetadoCentavos() < 0 ? kVermelho : kVerde,
                             QStringLiteral("ao fim do período")));
  QList<QVariantMap> linhas;
  const QDate hoje = QDate::currentDate();
  for (const FluxoCaixaItemModel& i : r.itens) {
    // Compares calendar dates, ignoring the time. If today is 10 May, that row gets the (hoje)
    // mark in the normal text colour, and 11 May onwards is drawn in the primary colour.
    const bool futuro = i.data.date() > hoje;
    linhas << QVariantMap{{QStringLiteral("data"), i.dataFormatada() + (i.data.date() == hoje ? QStringLiteral(" (hoje)")
                                                                                              : QString())},
                          {QStringLiteral("corData"), futuro ? kPrimaria : kTexto},
                          {QStringLiteral("er"), i.entradasRealizadasFormatada()},
                          {QStringLiteral("sr"), i.saidasRealizadasFormatada()},
                          {QStringLiteral("ep"), i.entradasPrevistasFormatada()},
                          {QStringLiteral("sp"), i.saidasPrevistasFormatada()},
                          {QStringLiteral("saldo"), i.saldoProjetadoFormatado()},
                          {QStringLiteral("corSaldo"), i.saldoProjetadoCentavos < 0 ? kVermelho : kTexto}};
  }
  tabela_->setLoading(carregando_);
  tabela_->setItems(linhas);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
}

// Takes the rows from the stored result, not from the table, so it needs no redraw first.
ExportService::Listagem FluxoCaixaScreen::listagem() const {
  ExportService::Listagem out;
  out.nomeArquivo = QStringLiteral("fluxo_caixa");
  out.titulo = QStringLiteral("Fluxo de Caixa");
  out.colunas = {QStringLiteral("Data"),
                 QStringLiteral("Entradas Realizadas (R$)"),
                 QStringLiteral("Saídas Realizadas (R$)"),
                 QStringLiteral("Entradas Previstas (R$)"),
                 QStringLiteral("Saídas Previstas (R$)"),
                 QStringLiteral("Saldo Projetado (R$)")};
  // With no result yet, the listing has its title and headings but no rows or totals.
  if (!resultado_) return out;
  for (const FluxoCaixaItemModel& i : resultado_->itens)
    out.linhas << QStringList{i.dataFormatada(),
                              fcsDinheiro(i.entradasRealizadasCentavos, false),
                              fcsDinheiro(i.saidasRealizadasCentavos, false),
                              fcsDinheiro(i.entradasPrevistasCentavos, false),
                              fcsDinheiro(i.saidasPrevistasCentavos, false),
                              fcsDinheiro(i.saldoProjetadoCentavos, false)};
  out.totais = {{QStringLiteral("Saldo Inicial"), resultado_->saldoInicialFormatado()},
                {QStringLiteral("Realizado no Período"), resultado_->saldoRealizadoPeriodoFormatado()},
                {QStringLiteral("Previsto no Período"), resultado_->saldoPrevistoPeriodoFormatado()},
                {QStringLiteral("Saldo Final Projetado"), resultado_->saldoFinalProjetadoFormatado()}};
  return out;
}
