/*
 * Shows the income statement (DRE) for a chosen period and accounting regime, opens the entries
 * behind a line, and checks whether the underlying data is complete. The filters write period and
 * regime into the screen's fields; carregarDre copies them, computes in the background and stores
 * the statement, and redesenhar rebuilds the body from that stored state. The export and the
 * detail dialog read the same fields. Callbacks that run later test a QPointer first, because the
 * widget may be gone by then. The diagnostic dialog keeps its state in shared pointers held by its
 * own callbacks.
 */
#include "screens/financeiro/dre_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "screens/financeiro/razao_comum.h"
#include "services/financeiro/dre_service.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

namespace {

QString drsDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
// Expects a value that is already a percentage, not a fraction. QString::number writes a dot
// whatever the locale, so the replacement is predictable: 12.34 becomes "12,3". No thousands
// separator is added.
QString drsPct(double p) { return QString::number(p, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Decides which top-level rows get the audit button: lines that are not totals, plus the totals
// 1.0, 2.0 and 4.0. A total with code 3.0 gets none. Sub-rows do not go through this test.
bool drsAuditavel(const DreLinhaModel& l) {
  return !l.totalizador || l.codigo == QLatin1String("1.0") || l.codigo == QLatin1String("2.0") ||
         l.codigo == QLatin1String("4.0");
}

}  // namespace

// An exact match on CAIXA picks the cash label; any other text, even an empty one, reads as
// competência. A further regime code would need its own branch here and in descricaoRegime.
QString DreScreen::rotuloRegime(const QString& regime) {
  return regime == QLatin1String("CAIXA") ? QStringLiteral("Caixa (Despesas Pagas)")
                                          : QStringLiteral("Competência (Faturamento)");
}

QString DreScreen::descricaoRegime(const QString& regime) {
  return regime == QLatin1String("CAIXA") ? QStringLiteral("Despesas pela data do pagamento, vendas pela data da venda")
                                          : QStringLiteral("Regime de Competência");
}

// Turns a period key into a local range from 00:00:00 of the first day to 23:59:59 of the last,
// both days included. The current moment comes in as an argument, so the same input gives the same
// range. CUSTOM and unknown keys return nullopt, which definirPeriodo takes as "keep the current
// dates".
std::optional<DreScreen::Periodo> DreScreen::periodoDe(const QString& chave, const QDateTime& agora) {
  const QDate hoje = agora.date();
  const QTime zero(0, 0, 0), fimDia(23, 59, 59);
  const auto p = [&](const QDate& a, const QDate& b) {
    return Periodo{QDateTime(a, zero, Qt::LocalTime), QDateTime(b, fimDia, Qt::LocalTime)};
  };
  if (chave == QLatin1String("HOJE")) return p(hoje, hoje);
  // Today is one of the seven days, hence minus 6: on the 10th the range runs from the 4th to the
  // 10th.
  if (chave == QLatin1String("7_DIAS")) return p(hoje.addDays(-6), hoje);
  // Covers the whole calendar month, including the days after today. daysInMonth settles the last
  // day, so February ends on the 28th or 29th as the year requires.
  if (chave == QLatin1String("ESTE_MES"))
    return p(QDate(hoje.year(), hoje.month(), 1), QDate(hoje.year(), hoje.month(), hoje.daysInMonth()));
  if (chave == QLatin1String("MES_ANTERIOR")) {
    // addMonths carries the year: any day in January 2025 first becomes 1 January 2025, then 1
    // December 2024, and the range ends on 31 December 2024.
    const QDate primeiro = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
    return p(primeiro, QDate(primeiro.year(), primeiro.month(), primeiro.daysInMonth()));
  }
  // Like the current month, the year runs to its last day and not to today.
  if (chave == QLatin1String("ANO_ATUAL")) return p(QDate(hoje.year(), 1, 1), QDate(hoje.year(), 12, 31));
  return std::nullopt;
}

DreScreen::DreScreen(DreScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("DreScreen"));
  // Fills in the default exporter when the caller supplied none, so the header's export handler
  // can call it without a test.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  QPointer<DreScreen> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  AppPageHeader::Options h;
  h.title = QStringLiteral("DRE — Demonstrativo do Resultado do Exercício");
  h.subtitle = QStringLiteral("Financeiro > DRE • ") + descricaoRegime(regime_);
  h.onExport = [self] {
    if (self) self->deps_.exportar(self, self->listagem());
  };
  auto* diag = AppButton::secondary(QStringLiteral("Diagnóstico e Prontidão"), [self] {
    if (self) DiagnosticoFinanceiroModal::show(self, self->deps_.database);
  });
  diag->setObjectName(QStringLiteral("dreDiagnostico"));
  auto* recarregar = AppButton::secondary(QStringLiteral("Recarregar"), [self] {
    if (self) self->carregarDre();
  });
  recarregar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {diag, recarregar};
  auto* header = new AppPageHeader(h);
  col->addWidget(header);
  // Kept because redesenhar rewrites the subtitle when the regime changes; the text set above is
  // only the initial one.
  cabecalho_ = header;

  QVBoxLayout* fv = nullptr;
  QFrame* filtros = caixa(QStringLiteral("dreFiltros"), &fv);
  auto* fl = new QHBoxLayout;
  AppDropdown::Options op;
  op.label = QStringLiteral("Período");
  // These keys are compared as plain strings in periodoDe, so a key renamed here must be renamed
  // there too. CUSTOM has no range there on purpose of this list: its dates come from the two date
  // fields.
  op.items = {{QStringLiteral("HOJE"), QStringLiteral("Hoje"), {}},
              {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias"), {}},
              {QStringLiteral("ESTE_MES"), QStringLiteral("Este Mês (Padrão)"), {}},
              {QStringLiteral("MES_ANTERIOR"), QStringLiteral("Mês Anterior"), {}},
              {QStringLiteral("ANO_ATUAL"), QStringLiteral("Ano Atual"), {}},
              {QStringLiteral("CUSTOM"), QStringLiteral("Personalizado..."), {}}};
  op.value = chave_;
  op.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    // Picking CUSTOM reveals the date fields but starts no load: the previous dates stay in force
    // until the user picks one. The other keys change the dates at once and therefore reload.
    self->definirPeriodo(v.toString());
    if (self->chave_ != QLatin1String("CUSTOM")) self->carregarDre();
  };
  auto* periodo = new AppDropdown(op);
  periodo->setObjectName(QStringLiteral("drePeriodo"));
  periodo->setFixedWidth(220);
  fl->addWidget(periodo);
  // Both date fields share this container, so redesenhar can show or hide them with one call.
  datas_ = new QWidget;
  auto* dl = new QHBoxLayout(datas_);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        // A cleared field is ignored: the earlier start date stays and nothing is reloaded.
        if (!self || !d) return;
        // The picked day is widened to its first second, matching the ranges periodoDe builds.
        self->inicio_ = QDateTime(d->date(), QTime(0, 0), Qt::LocalTime);
        self->carregarDre();
      },
      QStringLiteral("dd/mm/aaaa")));
  dl->addWidget(new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (!self || !d) return;
        // The end is set to the last second of the day, so entries made during the chosen end day
        // still fall inside the range. Midnight here would cut that day off.
        self->fim_ = QDateTime(d->date(), QTime(23, 59, 59), Qt::LocalTime);
        self->carregarDre();
      },
      QStringLiteral("dd/mm/aaaa")));
  fl->addWidget(datas_);
  AppDropdown::Options orx;
  orx.label = QStringLiteral("Regime Contábil");
  orx.items = {{QStringLiteral("COMPETENCIA"), rotuloRegime(QStringLiteral("COMPETENCIA")), {}},
               {QStringLiteral("CAIXA"), rotuloRegime(QStringLiteral("CAIXA")), {}}};
  orx.value = regime_;
  orx.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->definirRegime(v.toString());
  };
  auto* regime = new AppDropdown(orx);
  regime->setObjectName(QStringLiteral("dreRegime"));
  regime->setFixedWidth(250);  // "Competência (Faturamento)" whole beside the arrow
  fl->addWidget(regime);
  // Takes the remaining width of the filter row; redesenhar fills in the text.
  apurado_ = rotulo({}, QStringLiteral("color:#64748B;border:none;"), QStringLiteral("dreApurado"));
  fl->addWidget(apurado_, 1);
  fv->addLayout(fl);
  col->addWidget(filtros);

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  // This layout is emptied on each redraw, so anything that must persist belongs outside it, as
  // the header and the filters do.
  corpo_ = new QVBoxLayout(corpo);
  corpo_->setContentsMargins(0, 0, 0, 0);
  rolagem->setWidget(corpo);
  col->addWidget(rolagem, 1);

  // Has to come after the widgets are built: it calls redesenhar, which uses datas_, apurado_ and
  // corpo_ without a null test. It also sets the dates that the first load reads.
  definirPeriodo(QStringLiteral("ESTE_MES"));
  // The first load waits for the event loop, so the constructor returns first. The dates and the
  // regime are read when the load runs, which means values set right after construction are the
  // ones used.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarDre();
  });
}

// Stores the key, updates the dates if the key has a range, and redraws. It does not load: the
// caller decides whether carregarDre follows, as the period dropdown does for keys other than
// CUSTOM.
void DreScreen::definirPeriodo(const QString& chave) {
  chave_ = chave;
  if (const auto p = periodoDe(chave)) {
    inicio_ = p->inicio;
    fim_ = p->fim;
  }
  redesenhar();
}

void DreScreen::definirRegime(const QString& regime) {
  regime_ = regime;
  carregarDre();
}

// Takes both moments exactly as given, without widening them to whole days as the date fields do.
// A caller that wants the end day included must pass its last second. The key becomes CUSTOM, so
// the redraw shows the date fields.
void DreScreen::definirDatas(const QDateTime& inicio, const QDateTime& fim) {
  chave_ = QStringLiteral("CUSTOM");
  inicio_ = inicio;
  fim_ = fim;
  carregarDre();
}

// Redraws first with the loading flag set, so the user sees the waiting text while the statement
// is computed. The reply stores the statement, clears the flag and redraws again.
void DreScreen::carregarDre() {
  carregando_ = true;
  redesenhar();
  QPointer<DreScreen> self(this);
  // Each load gets its own number. If load 1 returns its statement after load 2 has started, it
  // carries 1 while geracao_ is 2, and that statement is dropped.
  const int geracao = ++geracao_;
  auto db = deps_.database;
  // The worker gets copies, because the user can change the filters while it runs. Reading the
  // fields from there would race with the interface.
  const QDateTime a = inicio_, b = fim_;
  const QString regime = regime_;
  runInBackground<std::optional<DreDemonstrativoModel>>(
      this,
      [db, a, b, regime]() -> std::optional<DreDemonstrativoModel> { return DreService(db).calcularDre(a, b, regime); },
      [self, geracao](std::optional<DreDemonstrativoModel> r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[DreScreen] Erro ao carregar DRE: ") + texto);
          self->carregando_ = false;
          self->redesenhar();
          AppToast::error(self, QStringLiteral("Erro ao apurar DRE: ") + texto);
          return;
        }
        // only the latest load decides what is shown
        if (geracao != self->geracao_) return;
        self->demonstrativo_ = std::move(r);
        self->carregando_ = false;
        self->redesenhar();
      });
}

// Expansion is remembered by line code and not by widget, so it survives redraws and reloads. A
// remembered code that the next statement lacks simply matches no row.
void DreScreen::alternarExpandido(const QString& codigo) {
  if (expandidos_.contains(codigo))
    expandidos_.remove(codigo);
  else
    expandidos_.insert(codigo);
  redesenhar();
}

// Updates the permanent widgets, then empties the body and fills it with one of three views:
// waiting text, "no data" text, or the statement. The body's widgets are replaced each time, so
// pointers to them must not be kept between calls.
void DreScreen::redesenhar() {
  if (cabecalho_) cabecalho_->setSubtitle(QStringLiteral("Financeiro > DRE • ") + descricaoRegime(regime_));
  datas_->setVisible(chave_ == QLatin1String("CUSTOM"));
  apurado_->setText(QStringLiteral("Período apurado: ") + DateFormatter::formatDate(inicio_) + QStringLiteral(" até ") +
                    DateFormatter::formatDate(fim_));
  limpar(corpo_);
  if (carregando_) {
    auto* l = rotulo(QStringLiteral("Apurando o demonstrativo..."), QStringLiteral("color:#64748B;font-size:14px;"),
                     QStringLiteral("dreCarregando"));
    l->setAlignment(Qt::AlignCenter);
    corpo_->addWidget(l);
    corpo_->addStretch(1);
    return;
  }
  if (!demonstrativo_) {
    corpo_->addWidget(rotulo(QStringLiteral("Nenhum dado encontrado para o período.")));
    corpo_->addStretch(1);
    return;
  }
  const DreDemonstrativoModel& m = *demonstrativo_;
  QPointer<DreScreen> self(this);
  auto* kpis = new QHBoxLayout;
  const QColor azulEscuro(0x0E, 0x38, 0x93);
  // Net revenue of zero or less shows "0,0", which avoids a division by zero and a meaningless
  // negative share. With expenses of 250000 centavos and revenue of 1000000 the result is "25,0".
  const QString despPct =
      m.receitaLiquidaCentavos < 1
          ? QStringLiteral("0,0")
          : drsPct(double(m.despesasOperacionaisCentavos) / double(m.receitaLiquidaCentavos) * 100.0);
  kpis->addWidget(cartao(QStringLiteral("dreKpiRol"), QStringLiteral("Receita Operacional Líquida (ROL)"),
                         drsDinheiro(m.receitaLiquidaCentavos), kPrimaria, QStringLiteral("Base contábil completa")));
  kpis->addWidget(cartao(QStringLiteral("dreKpiBruto"), QStringLiteral("Lucro Bruto (Margem Bruta)"),
                         drsDinheiro(m.lucroBrutoCentavos), azulEscuro,
                         QStringLiteral("Margem: ") + drsPct(m.margemBrutaPercentual) + QLatin1Char('%')));
  kpis->addWidget(cartao(QStringLiteral("dreKpiDespesas"), QStringLiteral("Despesas Operacionais"),
                         drsDinheiro(m.despesasOperacionaisCentavos), QColor(0xE1, 0x1D, 0x1D),
                         despPct + QStringLiteral("% da receita")));
  kpis->addWidget(cartao(QStringLiteral("dreKpiEbitda"), QStringLiteral("EBITDA / LAJIDA"), m.ebitdaFormatado(),
                         kPrimaria,
                         QStringLiteral("Margem EBITDA: ") + drsPct(m.margemEbitdaPercentual) + QLatin1Char('%')));
  // Only a loss turns red; a result of exactly zero is shown in green.
  kpis->addWidget(cartao(QStringLiteral("dreKpiLiquido"), QStringLiteral("Lucro Líquido do Exercício"),
                         drsDinheiro(m.lucroLiquidoCentavos), m.lucroLiquidoCentavos < 0 ? kVermelho : kVerde,
                         QStringLiteral("Margem Líquida: ") + drsPct(m.margemLiquidaPercentual) + QLatin1Char('%')));
  corpo_->addLayout(kpis);

  QVBoxLayout* bv = nullptr;
  QFrame* be = caixa(QStringLiteral("dreEquilibrio"), &bv);
  bv->addWidget(rotulo(QStringLiteral("Indicadores de Saúde Financeira & Ponto de Equilíbrio (Break-Even)"),
                       QStringLiteral("font-weight:700;border:none;")));
  auto* bl = new QHBoxLayout;
  // what the figures say: with no margin to pay the fixed expenses there is no break-even to pass
  const bool inatingivel = !m.equilibrioAtingivel;
  // Revenue equal to the break-even point counts as having passed it, since the comparison is
  // strict. When break-even cannot be reached the status is "below" whatever the two amounts are.
  const bool abaixo = inatingivel || m.receitaLiquidaCentavos < m.pontoEquilibrioCentavos;
  // Surplus over break-even, used by the "passed" text: revenue of 120000 centavos against a point
  // of 100000 leaves 20000. Below the point it is held at zero.
  const qint64 diferenca = std::max<qint64>(0, m.receitaLiquidaCentavos - m.pontoEquilibrioCentavos);
  bl->addWidget(cartao(QStringLiteral("dreMargemContribuicao"), QStringLiteral("Margem de Contribuição"),
                       drsPct(m.margemContribuicaoPercentual) + QLatin1Char('%'), kPrimaria,
                       QStringLiteral("Capacidade das vendas em pagar os custos fixos da empresa.")));
  bl->addWidget(cartao(QStringLiteral("drePontoEquilibrio"), QStringLiteral("Ponto de Equilíbrio (Faturamento Mínimo)"),
                       m.pontoEquilibrioFormatado(), azulEscuro,
                       QStringLiteral("Meta de receita para zerar as contas e começar a lucrar.")));
  // The unreachable case must be tested before the plain "below" case in the message, because it
  // sets abaixo as well and would otherwise announce a missing amount.
  bl->addWidget(
      cartao(QStringLiteral("dreStatusEquilibrio"), QStringLiteral("Status do Ponto de Equilíbrio"),
             abaixo ? QStringLiteral("Abaixo do Equilíbrio") : QStringLiteral("Superado (Lucro Operacional)"),
             abaixo ? kVermelho : kVerde,
             inatingivel ? QStringLiteral("As vendas do período não deixam margem para cobrir as despesas fixas.")
             : abaixo ? QStringLiteral("Faltam ") + drsDinheiro(m.pontoEquilibrioCentavos - m.receitaLiquidaCentavos) +
                            QStringLiteral(" para cobrir todas as despesas.")
                      : QStringLiteral("A empresa faturou ") + drsDinheiro(diferenca) +
                            QStringLiteral(" acima do ponto de equilíbrio.")));
  bv->addLayout(bl);
  corpo_->addWidget(be);

  QVBoxLayout* tv = nullptr;
  QFrame* tabela = caixa(QStringLiteral("dreTabela"), &tv);
  tv->setSpacing(0);
  // Builds one row for either level. A sub-row is indented, has neither bold nor trend colour nor
  // an expand button, but always gets the audit button. The lambda captures locals by reference,
  // so it may only be used during this call.
  auto linhaTabela = [&](const DreLinhaModel& l, bool sub) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("dreLinha_") + l.codigo);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(sub ? 28 : 6, 5, 6, 5);
    const QString peso = l.destaque && !sub ? QStringLiteral("font-weight:700;") : QString();
    // Trend colours apply only to highlighted top-level rows: POSITIVO is green, NEGATIVO red, and
    // any other value keeps the normal text colour.
    const QColor c = l.destaque && !sub ? (l.tendencia == QLatin1String("POSITIVO")
                                               ? kVerde
                                               : (l.tendencia == QLatin1String("NEGATIVO") ? kVermelho : kTexto))
                                        : kTexto;
    auto* cod = rotulo(l.codigo, QStringLiteral("font-family:monospace;color:#64748B;") + peso);
    cod->setObjectName(QStringLiteral("codigoLinhaDre"));
    cod->setFixedWidth(48);
    h->addWidget(cod);
    QString nome = l.descricao;
    // Shows how many groups are hidden, for example "[3 grupos]", so a collapsed row still tells
    // that it can be opened.
    if (!sub && !l.subLinhas.isEmpty()) nome += QStringLiteral("  [%1 grupos]").arg(l.subLinhas.size());
    auto* n = rotulo(nome, QStringLiteral("color:%1;").arg(cor(c)) + peso);
    n->setWordWrap(false);
    h->addWidget(n, 1);
    auto* v = rotulo(drsDinheiro(l.valorCentavos), QStringLiteral("color:%1;").arg(cor(c)) + peso,
                     QStringLiteral("dreValor_") + l.codigo);
    v->setAlignment(Qt::AlignRight);
    // The widths 48, 140 and 70 are repeated in the heading row below; change them in both places
    // or the columns drift apart.
    v->setFixedWidth(140);
    h->addWidget(v);
    auto* av = rotulo(l.percentualVerticalFormatado(), QStringLiteral("color:#475569;") + peso);
    av->setFixedWidth(70);
    av->setAlignment(Qt::AlignRight);
    h->addWidget(av);
    // The button handlers run later, when a reload may have replaced the statement that l belongs
    // to, so they hold copies of these values.
    const QString codigo = l.codigo, desc = l.descricao;
    const qint64 valor = l.valorCentavos;
    if (sub || drsAuditavel(l)) {
      auto* b = new AppIconButton(
          QStringLiteral("receipt_long"),
          sub ? QStringLiteral("Ver detalhes de ") + desc : QStringLiteral("Ver lançamentos reais (Auditoria)"),
          [self, codigo, desc, valor] {
            if (self) self->abrirDetalhamento(codigo, desc, valor);
          });
      b->setObjectName(QStringLiteral("dreAuditar_") + codigo);
      h->addWidget(b);
    }
    if (!sub && !l.subLinhas.isEmpty()) {
      auto* b = new AppIconButton(
          expandidos_.contains(codigo) ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
          QStringLiteral("Mostrar ou ocultar os grupos"), [self, codigo] {
            // Toggling redraws the body, which clears away the very button being clicked. Waiting
            // for the next event loop turn lets the click handler finish first.
            if (self) QTimer::singleShot(0, self, [self, codigo] { self->alternarExpandido(codigo); });
          });
      b->setObjectName(QStringLiteral("dreExpandir_") + codigo);
      h->addWidget(b);
    }
    tv->addWidget(w);
  };
  auto* cab = new QHBoxLayout;
  // The wider right margin, 6 + 72 = 78 pixels, leaves room above the buttons a row may end with,
  // so the headings stay over their columns.
  cab->setContentsMargins(6, 0, 6 + 2 * 36, 4);
  const QString css = QStringLiteral("color:#64748B;font-size:11px;font-weight:700;");
  auto* c1 = rotulo(QStringLiteral("CÓDIGO"), css);
  c1->setFixedWidth(48);
  cab->addWidget(c1);
  cab->addWidget(rotulo(QStringLiteral("CONTA CONTÁBIL / ESTRUTURA DRE"), css), 1);
  auto* c3 = rotulo(QStringLiteral("VALOR (R$)"), css);
  c3->setFixedWidth(140);
  c3->setAlignment(Qt::AlignRight);
  cab->addWidget(c3);
  auto* c4 = rotulo(QStringLiteral("AV (%)"), css);
  c4->setFixedWidth(70);
  c4->setAlignment(Qt::AlignRight);
  cab->addWidget(c4);
  tv->addLayout(cab);
  for (const DreLinhaModel& l : m.linhas) {
    linhaTabela(l, false);
    // Sub-rows follow directly after their parent. Only this one level is drawn; groups nested
    // deeper would not appear.
    if (expandidos_.contains(l.codigo))
      for (const DreLinhaModel& s : l.subLinhas) linhaTabela(s, true);
  }
  corpo_->addWidget(tabela);
  corpo_->addStretch(1);
}

// Exports the stored statement without computing it again. Sub-lines are written whether or not
// their parent is expanded on screen. With no statement loaded, the result has a title and columns
// but neither rows nor totals.
ExportService::Listagem DreScreen::listagem() const {
  ExportService::Listagem out;
  out.nomeArquivo = QStringLiteral("dre_demonstrativo");
  out.titulo = QStringLiteral("DRE — Demonstrativo do Resultado do Exercício");
  out.colunas = {QStringLiteral("Código"), QStringLiteral("Conta Contábil / Estrutura DRE"),
                 QStringLiteral("Valor (R$)"), QStringLiteral("AV (%)")};
  if (!demonstrativo_) return out;
  for (const DreLinhaModel& l : demonstrativo_->linhas) {
    out.linhas << QStringList{l.codigo, l.descricao, CurrencyFormatter::formatCentavos(l.valorCentavos, false),
                              l.percentualVerticalFormatado()};
    // The export is a flat list, so three leading spaces in the description mark a sub-line under
    // its parent.
    for (const DreLinhaModel& s : l.subLinhas)
      out.linhas << QStringList{s.codigo, QStringLiteral("   ") + s.descricao,
                                CurrencyFormatter::formatCentavos(s.valorCentavos, false),
                                s.percentualVerticalFormatado()};
  }
  out.totais = {{QStringLiteral("Período"),
                 DateFormatter::formatDate(inicio_) + QStringLiteral(" a ") + DateFormatter::formatDate(fim_)},
                {QStringLiteral("Regime"), rotuloRegime(regime_)},
                {QStringLiteral("Receita Líquida"), drsDinheiro(demonstrativo_->receitaLiquidaCentavos)},
                {QStringLiteral("Lucro Líquido"), drsDinheiro(demonstrativo_->lucroLiquidoCentavos)}};
  return out;
}

// Opens the entries behind one line. The dialog appears with its table in the loading state while
// the query runs in the background, and searching later works on the fetched list without another
// query. The total in the heading is the amount of the clicked row, not a sum of the entries.
void DreScreen::abrirDetalhamento(const QString& codigo, const QString& nome, qint64 valor) {
  QPointer<DreScreen> self(this);
  // Shared between the search handler and the background reply. The reply fills the list through
  // this pointer, so each copy of aplicar sees the entries once they arrive.
  auto registros = std::make_shared<QList<DreLancamentoDetalhe>>();
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->addWidget(rotulo(QStringLiteral("Período: ") + DateFormatter::formatDate(inicio_) + QStringLiteral(" a ") +
                          DateFormatter::formatDate(fim_) + QStringLiteral(" • Regime: ") + rotuloRegime(regime_) +
                          QStringLiteral("   •   Total Apurado: ") + drsDinheiro(valor),
                      QStringLiteral("color:#475569;")));
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("dreDetalheBusca"));
  busca->setPlaceholderText(QStringLiteral("Filtrar por documento, descrição, produto, cliente ou fornecedor..."));
  auto* contagem = rotulo({}, QStringLiteral("color:#64748B;"), QStringLiteral("dreDetalheContagem"));
  auto* lb = new QHBoxLayout;
  lb->addWidget(busca, 1);
  lb->addWidget(contagem);
  v->addLayout(lb);
  AppDataTable::Options t;
  // The accessor keeps the bare character pointer, so the key must be a string literal. It must
  // also equal a key that aplicar writes into the row maps, or the column stays blank.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  t.columns = {
      {QStringLiteral("DATA"), 1, 100, Qt::AlignLeft, {}, {}, campo("data"), {}, {}},
      {QStringLiteral("ORIGEM / DOC"), 1, {}, Qt::AlignLeft, {}, {}, campo("documento"), {}, {}},
      {QStringLiteral("DESCRIÇÃO / FORNECEDOR / PRODUTO"), 3, {}, Qt::AlignLeft, {}, {}, campo("descricao"), {}, {}},
      {QStringLiteral("CATEGORIA / DETALHE"), 2, {}, Qt::AlignLeft, {}, {}, campo("detalhe"), {}, {}},
      {QStringLiteral("VALOR (R$)"), 1, 120, Qt::AlignRight, {}, {}, campo("valor"), {}, {}}};
  t.emptyTitle = QStringLiteral("Nenhum lançamento real encontrado nesta conta contábil para o período.");
  t.itemLabel = QStringLiteral("lançamentos");
  auto* tabela = new AppDataTable(t);
  tabela->setObjectName(QStringLiteral("dreDetalheTabela"));
  tabela->setMinimumHeight(380);
  tabela->setLoading(true);
  v->addWidget(tabela, 1);
  // Rebuilds the table from the fetched entries and the current search text. The search ignores
  // case and looks in description, document, extra information and type; date and amount are not
  // searched.
  auto aplicar = [registros, busca, tabela, contagem] {
    const QString q = busca->text();
    const QString ql = q.toLower();
    QList<QVariantMap> linhas;
    for (const DreLancamentoDetalhe& r : *registros) {
      // Text made only of blanks filters nothing. Otherwise the text is matched as typed, inner
      // and outer spaces included.
      if (!q.trimmed().isEmpty() && !r.descricao.toLower().contains(ql) && !r.documento.toLower().contains(ql) &&
          !r.infoExtra.toLower().contains(ql) && !r.tipo.toLower().contains(ql))
        continue;
      // An entry whose date is missing or cannot be parsed stays in the list and shows "-" as its
      // date.
      const QDateTime d = DateFormatter::parseIsoStringOrNull(r.data);
      linhas << QVariantMap{{QStringLiteral("data"), d.isValid() ? DateFormatter::formatDate(d) : QStringLiteral("-")},
                            {QStringLiteral("documento"), r.documento.isEmpty() ? QStringLiteral("-") : r.documento},
                            {QStringLiteral("descricao"), r.descricao.isEmpty() ? QStringLiteral("-") : r.descricao},
                            {QStringLiteral("detalhe"), r.infoExtra.isEmpty() ? r.tipo : r.infoExtra},
                            {QStringLiteral("valor"), drsDinheiro(r.valorCentavos)}};
    }
    contagem->setText(QString::number(linhas.size()) + QStringLiteral(" lançamentos encontrados"));
    tabela->setItems(linhas);
    // any character typed counts as a search, blanks included
    tabela->setEmptyTitle(q.isEmpty()
                              ? QStringLiteral("Nenhum lançamento real encontrado nesta conta contábil para o período.")
                              : QStringLiteral("Nenhum lançamento corresponde ao filtro de busca."));
  };
  // The table is the context object, so the connection ends with it and aplicar's plain pointers
  // are no longer used through this path.
  connect(busca, &QLineEdit::textChanged, tabela, [aplicar] { aplicar(); });
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 1000;
  auto* dlg = new AppDialog(
      this, QStringLiteral("Detalhamento de Lançamentos Reais: ") + codigo + QStringLiteral(" — ") + nome, conteudo, o);
  dlg->setObjectName(QStringLiteral("dreDetalhamento"));
  QPointer<AppDialog> d(dlg);
  // Set only now because the button had to exist before the dialog that it closes.
  fechar->setOnPressed([d] {
    if (d) d->accept();
  });
  auto db = deps_.database;
  const QDateTime a = inicio_, b = fim_;
  const QString regime = regime_;
  // The reply tests the table and not the dialog, because aplicar works on widgets of the same
  // content through plain pointers.
  QPointer<AppDataTable> tab(tabela);
  runInBackground<QList<DreLancamentoDetalhe>>(
      dlg, [db, codigo, a, b, regime] { return DreService(db).obterLancamentosDetalhados(codigo, a, b, regime); },
      [tab, registros, aplicar, d](QList<DreLancamentoDetalhe> r, std::exception_ptr erro) {
        if (!tab) return;
        // Loading ends on failure as well, and the reply then goes on to aplicar, so the count and
        // the empty text are refreshed in both cases.
        tab->setLoading(false);
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[ModalDetalhamentoDre] Erro: ") + texto);
          AppToast::error(d, QStringLiteral("Erro ao carregar lançamentos: ") + texto);
        }
        *registros = std::move(r);
        aplicar();
      });
  dlg->openOver();
}

// Turns the raw counts into four checks in a fixed order. The last two values of each item say
// whether it passed and whether it asks for attention; mostrar picks icon and colour from them.
QList<DiagnosticoFinanceiroModal::Item> DiagnosticoFinanceiroModal::itens(const DiagnosticoFinanceiroResultado& r) {
  // With no active products the share is set to 100 to avoid dividing by zero. The cast keeps the
  // division from truncating: 200 products with 30 lacking a cost give 170 / 200, or 85 percent.
  const double comCusto = r.totalProdutosAtivos == 0
                              ? 100.0
                              : double(r.totalProdutosAtivos - r.produtosSemCusto) / r.totalProdutosAtivos * 100.0;
  // Revenue, cost and expense accounts must all be present; one missing kind is enough to fail the
  // check.
  const bool estrutura = r.temContaReceita && r.temContaCusto && r.temContaDespesa;
  return {
      {QStringLiteral("Preço de Custo de Produtos"),
       r.produtosSemCusto == 0
           ? QStringLiteral("Todos os %1 produtos ativos possuem preço de custo cadastrado.").arg(r.totalProdutosAtivos)
           : QStringLiteral("%1 de %2 produtos ativos estão sem preço de custo cadastrado (%3% com custo).")
                 .arg(r.produtosSemCusto)
                 .arg(r.totalProdutosAtivos)
                 .arg(MaskUtils::formatarQuantidade(comCusto, 1)),
       r.produtosSemCusto == 0, r.produtosSemCusto > 0},
      {QStringLiteral("Classificação de Despesas (Contas a Pagar)"),
       r.contasPagarSemCategoria == 0
           ? QStringLiteral("Todas as despesas no contas a pagar estão classificadas no Plano de Contas.")
           : QStringLiteral("%1 títulos a pagar estão sem categoria vinculada (afetam o DRE em Outras Despesas).")
                 .arg(r.contasPagarSemCategoria),
       r.contasPagarSemCategoria == 0, r.contasPagarSemCategoria > 0},
      {QStringLiteral("Estrutura do Plano de Contas"),
       estrutura ? QStringLiteral("Plano de contas possui todas as naturezas operacionais mínimas (Receitas, Custos e "
                                  "Despesas).")
                 : QStringLiteral("Faltam categorias essenciais no plano de contas."),
       estrutura, !estrutura},
      {QStringLiteral("Histórico de Vendas com Custo"),
       r.itensVendidosSemCusto == 0
           ? QStringLiteral("Todas as vendas históricas possuem custo registrado para o CMV.")
           : QStringLiteral("%1 itens vendidos têm custo zero (o sistema utiliza o custo histórico ou de cadastro sem "
                            "inventar valores).")
                 .arg(r.itensVendidosSemCusto),
       r.itensVendidosSemCusto == 0, r.itensVendidosSemCusto > 0},
  };
}

QString DiagnosticoFinanceiroModal::veredito(const DiagnosticoFinanceiroResultado& r) {
  return r.produtosSemCusto != 0 || r.contasPagarSemCategoria != 0
             ? QStringLiteral("Atenção aos apontamentos abaixo para garantir margens e CMV 100% precisos.")
             : QStringLiteral("Nenhum problema encontrado. Os dados estão completos para calcular CMV e DRE.");
}

// Builds and opens the dialog, starts the first run and returns without waiting for its result.
// The callbacks hold their own reference to the database, so it outlives this call.
AppOverlayDialog* DiagnosticoFinanceiroModal::show(QWidget* context, std::shared_ptr<Database> database) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* area = new QWidget;
  auto* av = new QVBoxLayout(area);
  av->setContentsMargins(0, 0, 0, 0);
  v->addWidget(area);
  auto* reexecutar = AppButton::secondary(QStringLiteral("Reexecutar Diagnóstico"), {});
  reexecutar->setObjectName(QStringLiteral("diagnosticoReexecutar"));
  auto* entendi = AppButton::primary(QStringLiteral("Entendi"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Verificação de dados reais para cálculo fidedigno do DRE e CMV");
  o.actions = {reexecutar, entendi};
  o.maxWidth = 680;
  auto* dlg = new AppDialog(context, QStringLiteral("Diagnóstico de Integridade e Prontidão Financeira"), conteudo, o);
  dlg->setObjectName(QStringLiteral("diagnosticoModal"));
  QPointer<AppDialog> d(dlg);
  entendi->setOnPressed([d] {
    if (d) d->accept();
  });
  // Draws the loading text, nothing, or the full result, always after clearing the area. It holds
  // a plain pointer to the layout, so callers must first make sure the dialog still exists, as
  // executar does.
  auto mostrar = [av](const std::optional<DiagnosticoFinanceiroResultado>& r, bool carregando) {
    limpar(av);
    if (carregando) {
      av->addWidget(rotulo(QStringLiteral("Executando diagnóstico..."), QStringLiteral("color:#64748B;"),
                           QStringLiteral("diagnosticoCarregando")));
      return;
    }
    // Reached when the first run failed: there is no earlier result to fall back on, so the area
    // stays empty.
    if (!r) return;
    // The same test as in veredito, so that the colour of the box agrees with its text. Change
    // both together.
    const bool atencao = r->produtosSemCusto != 0 || r->contasPagarSemCategoria != 0;
    av->addWidget(rotulo(veredito(*r),
                         atencao ? QStringLiteral("background:#FEF3C7;border:1px solid #FCD34D;color:#92400E;"
                                                  "padding:8px;border-radius:8px;")
                                 : QStringLiteral("background:#F0FDF4;border:1px solid #86EFAC;color:#166534;"
                                                  "padding:8px;border-radius:8px;"),
                         QStringLiteral("diagnosticoVeredito")));
    int i = 0;
    for (const Item& it : itens(*r)) {
      // Grey is left for an item that neither passed nor asks for attention.
      const QColor c = it.passou ? kVerde : (it.atencao ? kAmbar : QColor(0x64, 0x74, 0x8B));
      av->addWidget(rotulo((it.passou ? QStringLiteral("✔ ") : QStringLiteral("ⓘ ")) + it.titulo,
                           QStringLiteral("font-weight:700;color:%1;").arg(cor(c))));
      av->addWidget(rotulo(it.descricao, QStringLiteral("color:#64748B;font-size:12px;"),
                           QStringLiteral("diagnosticoItem%1").arg(i++)));
    }
  };
  // Holds the last successful result across runs. A rerun that fails shows that result again after
  // the error message.
  auto ultimo = std::make_shared<std::optional<DiagnosticoFinanceiroResultado>>();
  // The shared pointer keeps the function alive for the button after show returns. The function
  // does not capture its own pointer, which would form a cycle that is never released.
  auto executar = std::make_shared<std::function<void()>>();
  *executar = [d, mostrar, ultimo, database] {
    if (!d) return;
    mostrar(*ultimo, true);
    runInBackground<DiagnosticoFinanceiroResultado>(
        d, [database] { return DiagnosticoFinanceiroService(database).executarDiagnostico(); },
        [d, mostrar, ultimo](DiagnosticoFinanceiroResultado r, std::exception_ptr erro) {
          // The dialog can be closed while the diagnosis runs; mostrar would then write to a
          // layout that no longer exists.
          if (!d) return;
          if (erro)
            AppToast::error(d, QStringLiteral("Erro no diagnóstico: ") + describeException(erro));
          else
            *ultimo = r;
          mostrar(*ultimo, false);
        });
  };
  reexecutar->setOnPressed([executar] { (*executar)(); });
  // The dialog opens before the first run starts, so the run's loading text and any error message
  // have a visible window to appear on.
  dlg->openOver();
  (*executar)();
  return dlg;
}
