/*
 * Shows the cash book as a filterable table under five summary cards, with dialogs to add, edit,
 * transfer, inspect and delete movements. The ledger holder in deps_.livro owns the data and the
 * filters: a control only passes its choice to the holder, and the holder's changed signal makes
 * redesenhar draw cards, chips, account list and rows again. Holders that were not handed in are
 * looked up on the first show, so the drawing code has to work without them. Table callbacks get a
 * row index and look the entry up again in the holder's current list. Creating, editing and
 * transferring go through a permission check, a dialog with its own validation and one call to the
 * ledger holder, after which the account balances are loaded again; deletion asks for confirmation
 * before it checks the right.
 */
#include "screens/financeiro/livro_caixa_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/financeiro_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/livro_caixa_provider.h"
#include "providers/usuario_provider.h"
#include "screens/financeiro/razao_comum.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

namespace {

QString lcDinheiro(qint64 c, bool simbolo = true) { return CurrencyFormatter::formatCentavos(c, simbolo); }

// Gives the fallback when the value is absent or holds nothing but spaces. A value with text comes
// back as it is, surrounding spaces included.
QString lcOu(const std::optional<QString>& v, const QString& padrao) {
  return v && !v->trimmed().isEmpty() ? *v : padrao;
}

// Used when saving: a blank field becomes an absent value rather than an empty string, and other
// text is trimmed, so "  NF-1 " is stored as "NF-1".
std::optional<QString> lcTextoOuNada(const QString& t) {
  const QString s = t.trimmed();
  return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// Flattens one entry into the map the table draws from. The keys must match those the column
// getters and colour functions in the constructor ask for: a key that is missing here yields an
// invalid QVariant, and the cell is simply empty.
QVariantMap lcLinha(const LivroCaixaModel& l, int indice) {
  QVariantMap r;
  r.insert(QStringLiteral("indice"), indice);
  r.insert(QStringLiteral("data"),
           DateFormatter::formatDate(l.dataMovimento) + QLatin1Char(' ') + DateFormatter::formatTime(l.dataMovimento));
  r.insert(QStringLiteral("tipo"), l.tipoFormatado());
  // Description, origin and document share one column. With description "Aluguel" and document
  // "15" the cell reads "Aluguel — ", the formatted origin, then " • Doc: 15"; without a document
  // the last part is left out.
  QString desc = l.descricao + QStringLiteral(" — ") + l.origemFormatada();
  if (l.documentoNumero && !l.documentoNumero->isEmpty()) desc += QStringLiteral(" • Doc: ") + *l.documentoNumero;
  r.insert(QStringLiteral("descricao"), desc);
  r.insert(QStringLiteral("conta"), lcOu(l.localContaNome, QStringLiteral("Caixa Geral")));
  r.insert(QStringLiteral("plano"), lcOu(l.planoContaNome, QStringLiteral("—")));
  // The amount goes into the column of its direction and the other one gets a dash. An entry that
  // is neither isEntrada nor isSaida shows a dash in both.
  r.insert(QStringLiteral("entrada"), l.isEntrada() ? lcDinheiro(l.valorCentavos) : QStringLiteral("—"));
  r.insert(QStringLiteral("saida"), l.isSaida() ? lcDinheiro(l.valorCentavos) : QStringLiteral("—"));
  // A missing running balance is drawn as a dash, so that it can't be mistaken for a balance of
  // zero.
  r.insert(QStringLiteral("saldo"),
           l.saldoAcumuladoCentavos ? lcDinheiro(*l.saldoAcumuladoCentavos) : QStringLiteral("—"));
  // The balance cell holds formatted text, so its sign travels separately for the column's colour
  // function. A missing balance counts as not negative.
  r.insert(QStringLiteral("saldoNegativo"), l.saldoAcumuladoCentavos && *l.saldoAcumuladoCentavos < 0);
  // The literal type SAIDA is tested first, then transfers, and whatever remains is green. The
  // colour is stored as a QColor inside the QVariant, and the type column reads it back with
  // value<QColor>().
  r.insert(QStringLiteral("corTipo"),
           l.tipo == QLatin1String("SAIDA") ? kVermelho : (l.isTransferencia() ? kPrimaria : kVerde));
  return r;
}

}  // namespace

// Builds the widgets once, from top to bottom; later changes are left to redesenhar. The holders
// may still be null here, so the callbacks test them when they run instead of relying on what was
// passed in.
LivroCaixaScreen::LivroCaixaScreen(LivroCaixaScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("LivroCaixaScreen"));
  // Both functions can be injected. Filling the gaps here lets exportar and the print button of
  // the details dialog call them without a test for an empty std::function, which would throw when
  // called.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  if (!deps_.imprimir) deps_.imprimir = &ModalImpressaoExportacao::abrirParaLivroCaixa;
  // The callbacks are stored in child widgets and timers. They hold this guarded pointer, which
  // turns null when the screen is destroyed, and then do nothing.
  QPointer<LivroCaixaScreen> self(this);

  AppPageHeader::Options h;
  h.title = QStringLiteral("Livro Caixa & Fluxo de Caixa");
  h.subtitle = QStringLiteral("Financeiro > Livro Caixa");
  // Printing and exporting are one action: both header buttons hand the same listing to exportar.
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirModalLancamento(true);
  };
  h.newLabel = QStringLiteral("Nova Entrada");
  // The zero timer opens the dialog from the event loop, once the button's own press handling has
  // returned. The screen is the timer's context object, so its destruction cancels the call and
  // the inner lambda needs no test.
  auto* saida = AppButton::secondary(QStringLiteral("Nova Saída / Despesa"), [self] {
    if (self) QTimer::singleShot(0, self, [self] { self->abrirModalLancamento(false); });
  });
  saida->setObjectName(QStringLiteral("livroNovaSaida"));
  auto* transf = AppButton::secondary(QStringLiteral("Transferência entre Contas"), [self] {
    if (self) QTimer::singleShot(0, self, [self] { self->abrirModalTransferencia(); });
  });
  transf->setObjectName(QStringLiteral("livroTransferencia"));
  h.extraActions = {saida, transf};

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  auto* cabecalho = new AppPageHeader(h);
  col->addWidget(cabecalho);
  // the header's keys (F2 new entry, Ctrl+P, Ctrl+E) wherever the focus is in the window
  new AppScreenShortcuts(this, appHeaderShortcuts(cabecalho));
  auto* cartoesHost = new QWidget;
  cartoes_ = new QHBoxLayout(cartoesHost);
  cartoes_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);
  col->addWidget(construirFiltros());

  AppDataTable::Options t;
  // Builds a text getter for one key of the row map. The lambda keeps only the char pointer, so
  // the key has to be a string literal or something else that outlives the table.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  t.columns = {
      {QStringLiteral("DATA / HORA"), 1, 120, Qt::AlignLeft, {}, {}, campo("data"), {}, {}},
      {QStringLiteral("TIPO"),
       1,
       110,
       Qt::AlignLeft,
       {},
       {},
       campo("tipo"),
       [](const QVariantMap& r) { return r.value(QStringLiteral("corTipo")).value<QColor>(); },
       {}},
      {QStringLiteral("HISTÓRICO / DESCRIÇÃO"), 3, {}, Qt::AlignLeft, {}, {}, campo("descricao"), {}, {}},
      {QStringLiteral("CONTA / LOCAL"), 2, {}, Qt::AlignLeft, {}, {}, campo("conta"), {}, {}},
      {QStringLiteral("PLANO DE CONTAS"), 2, {}, Qt::AlignLeft, {}, {}, campo("plano"), {}, {}},
      {QStringLiteral("ENTRADA (+)"),
       1,
       110,
       Qt::AlignRight,
       {},
       {},
       campo("entrada"),
       [](const QVariantMap&) { return kVerde; },
       {}},
      {QStringLiteral("SAÍDA (-)"),
       1,
       110,
       Qt::AlignRight,
       {},
       {},
       campo("saida"),
       [](const QVariantMap&) { return kVermelho; },
       {}},
      {QStringLiteral("SALDO ACUM."),
       1,
       120,
       Qt::AlignRight,
       {},
       {},
       campo("saldo"),
       [](const QVariantMap& r) { return r.value(QStringLiteral("saldoNegativo")).toBool() ? kVermelho : kTexto; },
       {}},
  };
  AppDataColumn acoes;
  acoes.label = QStringLiteral("AÇÕES");
  acoes.width = 110;
  acoes.align = Qt::AlignCenter;
  // Turns a row index into a copy of the entry. The list may have been replaced since the rows
  // were drawn, so an index outside it gives nothing and the action is dropped. The copy keeps a
  // dialog's entry intact when the holder reloads.
  auto item = [self](int i) -> std::optional<LivroCaixaModel> {
    if (!self || !self->deps_.livro) return std::nullopt;
    const QList<LivroCaixaModel> l = self->deps_.livro->lancamentos();
    if (i < 0 || i >= l.size()) return std::nullopt;
    return l.at(i);
  };
  acoes.actions = {{QStringLiteral("visibility"), QStringLiteral("Visualizar Detalhes"),
                    [self, item](int i) {
                      if (auto l = item(i)) self->abrirModalDetalhes(*l);
                    }},
                   {QStringLiteral("edit"), QStringLiteral("Editar"),
                    [self, item](int i) {
                      if (auto l = item(i)) {
                        // Only entries of origin MANUAL can be edited here; for the others a
                        // notice names the origin. The direction passed along has no effect, since
                        // abrirModalLancamento takes it from the item whenever there is one.
                        if (l->origem == QLatin1String("MANUAL"))
                          self->abrirModalLancamento(l->isEntrada(), *l);
                        else
                          self->avisar(QStringLiteral("Lançamento Automático"),
                                       QStringLiteral("Este lançamento foi gerado por ") + l->origemFormatada() +
                                           QStringLiteral(" e só pode ser alterado no documento de origem."));
                      }
                    }},
                   {QStringLiteral("delete"), QStringLiteral("Excluir"),
                    [self, item](int i) {
                      // The origin isn't tested for deletion: the request goes to the holder, and
                      // excluirLancamento shows the holder's error text when it refuses.
                      if (auto l = item(i)) self->excluirLancamento(*l);
                    },
                    kVermelho}};
  t.columns << acoes;
  t.emptyTitle = QStringLiteral("Nenhum lançamento no período");
  t.emptySubtitle = QStringLiteral("Ajuste os filtros de data e conta ou registre uma nova movimentação financeira.");
  t.emptyIcon = QStringLiteral("menu_book");
  t.itemLabel = QStringLiteral("lançamentos do livro caixa");
  t.itemLabelSingular = QStringLiteral("lançamento do livro caixa");
  t.onRowTap = [self, item](int i) {
    if (auto l = item(i)) self->abrirModalDetalhes(*l);
  };
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("livroTabela"));
  col->addWidget(tabela_, 1);
  // Draws once before anything is loaded. Without a ledger holder the cards show zero and the
  // table is empty, so the page already has its shape. It must come last, as it writes into the
  // layouts, chips and table created above.
  redesenhar();
}

// Resolves the holders and loads the data on the first show only; showing the screen again keeps
// its filters and rows. The flag is set before the timer starts, so a second show event arriving
// in between can't connect the signals or load twice.
void LivroCaixaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  carregouUmaVez_ = true;
  QPointer<LivroCaixaScreen> self(this);
  // The work waits for the next turn of the event loop, so the show event finishes before the
  // loading begins.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Only empty slots are filled from the registry; a holder injected through the constructor is
    // kept.
    if (AppStateRegistry* r = registro(self)) {
      if (!self->deps_.livro) self->deps_.livro = r->as<LivroCaixaProvider>(HolderId::livroCaixa);
      if (!self->deps_.financeiro) self->deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
      if (!self->deps_.usuarios) self->deps_.usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    }
    // The casts give both pointers one type for the list, and qobject_cast returns null for a null
    // pointer, so an absent holder is skipped. The users holder isn't watched, because rights and
    // user name are read at the moment they are needed.
    for (QObject* o :
         {static_cast<QObject*>(self->deps_.livro.data()), static_cast<QObject*>(self->deps_.financeiro.data())})
      if (auto* h = qobject_cast<AppStateHolder*>(o))
        connect(h, &AppStateHolder::changed, self, [self] {
          if (self) self->redesenhar();
        });
    // The signals are connected first, so a change announced during loading already redraws. The
    // redraw at the end covers a load that announces nothing, or the absence of holders.
    if (self->deps_.livro) self->deps_.livro->carregarLancamentos(true);
    if (self->deps_.financeiro) self->deps_.financeiro->carregarTudo();
    self->redesenhar();
  });
}

// Puts a warning over the screen. Checks inside an open dialog call showBlurredPopup with that
// dialog as parent instead, so that the message belongs to the window the user is working in.
void LivroCaixaScreen::avisar(const QString& titulo, const QString& mensagem) {
  showBlurredPopup(this, mensagem, titulo, PopupType::warning);
}

// Tells whether the user may perform the action; on false the callers just return, as the message
// is handled here. The description completes the sentence "Faça login para ...", so it has to be
// an infinitive phrase without a full stop.
bool LivroCaixaScreen::permitido(const QString& acao, const QString& descricao) {
  // without a users holder nobody is logged in to hold the right
  if (!deps_.usuarios) {
    avisar(QStringLiteral("Acesso Negado"), QStringLiteral("Faça login para ") + descricao + QLatin1Char('.'));
    return false;
  }
  QPointer<LivroCaixaScreen> self(this);
  // The users holder decides, and gets a callback through which its refusal appears as a warning
  // of this screen.
  return deps_.usuarios->verificarOuAvisar(acao, descricao, [self](const QString& t, const QString& m) {
    if (self) self->avisar(t, m);
  });
}

// The name written into new entries and transfers. It falls back to a generic one when there is no
// users holder or nobody is logged in, so both cases still record something.
QString LivroCaixaScreen::usuarioNome() const {
  if (deps_.usuarios && deps_.usuarios->usuarioLogado()) return deps_.usuarios->usuarioLogado()->nome;
  return QStringLiteral("Operador");
}

// Builds the filter box once. Its controls write to the ledger holder and never touch the table;
// redesenhar later checks the right chip and fills contaHost_, which stays empty here.
QWidget* LivroCaixaScreen::construirFiltros() {
  QPointer<LivroCaixaScreen> self(this);
  QVBoxLayout* v = nullptr;
  QFrame* w = caixa(QStringLiteral("livroFiltros"), &v);
  auto* l = new QHBoxLayout;
  const QList<QPair<QString, QString>> chaves = {{QStringLiteral("HOJE"), QStringLiteral("Hoje")},
                                                 {QStringLiteral("ESTA_SEMANA"), QStringLiteral("Semana")},
                                                 {QStringLiteral("ESTE_MES"), QStringLiteral("Mês Atual")},
                                                 {QStringLiteral("MES_PASSADO"), QStringLiteral("Mês Passado")},
                                                 {QStringLiteral("ULTIMOS_30_DIAS"), QStringLiteral("30 Dias")}};
  const QString chip = QStringLiteral(
      "QPushButton{padding:5px 12px;border:1px solid #CBD5E1;border-radius:13px;background:#FFFFFF;color:#334155;}"
      "QPushButton:checked{background:#2563EB;border-color:#2563EB;color:#FFFFFF;font-weight:700;}");
  // the chosen chip is bold: each is as wide as its bold caption, so that choosing cuts none
  const auto larguraNegrito = [](QPushButton* b) {
    // Applies the style sheet first, so that the font taken on the next line is the one the button
    // is really drawn with.
    b->ensurePolished();
    QFont f = b->font();
    f.setWeight(QFont::Bold);
    // Adds to the bold text width the 12 px padding on both sides, 2 px for the two borders and 4
    // px to spare: a caption 50 px wide gives a minimum of 50 + 24 + 2 + 4 = 80 px.
    b->setMinimumWidth(QFontMetrics(f).horizontalAdvance(b->text()) + 2 * 12 + 2 + 4);
  };
  for (const auto& [k, rot] : chaves) {
    auto* b = new QPushButton(rot);
    b->setStyleSheet(chip);
    b->setObjectName(QStringLiteral("periodo_") + k);
    b->setCheckable(true);
    // The period key travels with the button; redesenhar compares it with the holder's period to
    // decide which chip is checked.
    b->setProperty("chave", k);
    // The capture k = k makes a copy under its own name, because a plain capture of a structured
    // binding isn't accepted before C++20.
    connect(b, &QPushButton::clicked, this, [self, k = k] {
      if (self && self->deps_.livro) self->deps_.livro->setFiltroPeriodo(k);
    });
    periodos_ << b;
    l->addWidget(b);
  }
  personalizado_ = new QPushButton(QStringLiteral("Personalizado"));
  personalizado_->setObjectName(QStringLiteral("periodo_PERSONALIZADO"));
  personalizado_->setCheckable(true);
  personalizado_->setStyleSheet(chip);
  connect(personalizado_, &QPushButton::clicked, this, [self] {
    if (!self || !self->deps_.livro) return;
    LivroCaixaProvider* p = self->deps_.livro;
    const QDate hoje = QDate::currentDate();
    // The picker opens on the holder's current range, with today in place of a missing end.
    showAppDateRangePicker(
        self, QDate(2020, 1, 1), QDate(2040, 1, 1), {p->dataInicio().value_or(hoje), p->dataFim().value_or(hoje)},
        [self](std::optional<AppDateRangeDialog::Range> r) {
          // Cancelling yields no range. By then the click has already toggled the checkable chip,
          // so the redraw is needed to put the checked state back to the period the holder still
          // has.
          if (self && r && self->deps_.livro)
            self->deps_.livro->setFiltroPeriodo(QStringLiteral("PERSONALIZADO"), r->first, r->second);
          else if (self)
            self->redesenhar();
        });
  });
  l->addWidget(personalizado_);
  auto* contaHost = new QWidget;
  contaHost_ = new QHBoxLayout(contaHost);
  contaHost_->setContentsMargins(0, 0, 0, 0);
  l->addWidget(contaHost);
  AppDropdown::Options tipo;
  tipo.value = QStringLiteral("TODOS");
  tipo.items = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Tipos"), {}},
                {QStringLiteral("ENTRADA"), QStringLiteral("Apenas Entradas (+)"), {}},
                {QStringLiteral("SAIDA"), QStringLiteral("Apenas Saídas (-)"), {}},
                {QStringLiteral("TRANSFERENCIA"), QStringLiteral("Transferências (⇄)"), {}}};
  tipo.onChanged = [self](const QVariant& v) {
    if (self && self->deps_.livro && v.isValid()) self->deps_.livro->setTipoFiltro(v.toString());
  };
  auto* tipoDd = new AppDropdown(tipo);
  tipoDd->setObjectName(QStringLiteral("livroFiltroTipo"));
  tipoDd->setFixedWidth(180);
  l->addWidget(tipoDd);
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("livroBusca"));
  busca->setPlaceholderText(QStringLiteral("Buscar por descrição, documento ou categoria..."));
  auto* espera = new QTimer(this);
  espera->setSingleShot(true);
  espera->setInterval(300);
  // Every change of the text restarts the timer, so the holder is asked only after 300 ms without
  // typing. Three keys pressed at 0, 100 and 200 ms cause one search at 500 ms. qOverload picks
  // the start() without arguments, which keeps the interval set above.
  connect(busca, &QLineEdit::textChanged, espera, qOverload<>(&QTimer::start));
  connect(espera, &QTimer::timeout, this, [self, busca] {
    if (self && self->deps_.livro) self->deps_.livro->setSearchQuery(busca->text());
  });
  l->addStretch(1);
  v->addLayout(l);
  // the search on a line of its own: beside six periods and two lists it was left "Bus..." at 1366
  v->addWidget(busca);
  // measured in place, with the font the frame gives
  for (QPushButton* b : periodos_) larguraNegrito(b);
  larguraNegrito(personalizado_);
  return w;
}

// Draws everything that depends on the holders: after construction, after the first load, on each
// changed signal and after a cancelled date picker. It only reads from them; setting a filter from
// here could raise the signal again and loop.
void LivroCaixaScreen::redesenhar() {
  LivroCaixaProvider* p = deps_.livro;
  limpar(cartoes_);
  const qint64 anterior = p ? p->saldoAnteriorCentavos() : 0;
  const qint64 entradas = p ? p->totalEntradasCentavos() : 0;
  const qint64 saidas = p ? p->totalSaidasCentavos() : 0;
  // All sums are in cents. With 10000 before the period, 5000 in and 7000 out, the result is -2000
  // and the final balance 8000: the result card turns red while the final one keeps the normal
  // text colour.
  const qint64 periodo = entradas - saidas;
  const qint64 final = anterior + periodo;
  cartoes_->addWidget(cartao(QStringLiteral("cardSaldoAnterior"), QStringLiteral("Saldo Anterior"),
                             lcDinheiro(anterior), anterior < 0 ? kVermelho : kTexto,
                             QStringLiteral("acumulado antes do período")));
  cartoes_->addWidget(cartao(QStringLiteral("cardEntradas"), QStringLiteral("Total de Entradas"), lcDinheiro(entradas),
                             kVerde, QStringLiteral("vendas e receitas (+)")));
  cartoes_->addWidget(cartao(QStringLiteral("cardSaidas"), QStringLiteral("Total de Saídas"), lcDinheiro(saidas),
                             kVermelho, QStringLiteral("despesas e baixas (-)")));
  cartoes_->addWidget(cartao(QStringLiteral("cardResultado"), QStringLiteral("Resultado do Período"),
                             lcDinheiro(periodo), periodo < 0 ? kVermelho : kVerde,
                             QStringLiteral("entradas menos saídas")));
  cartoes_->addWidget(cartao(QStringLiteral("cardSaldoFinal"), QStringLiteral("Saldo Final Acumulado"),
                             lcDinheiro(final), final < 0 ? kVermelho : kTexto,
                             QStringLiteral("saldo real em contas")));

  // Without a holder the current month is the checked chip. Setting every chip from this one key
  // makes them exclusive, since the buttons are not in a button group.
  const QString chave = p ? p->periodo() : QStringLiteral("ESTE_MES");
  for (QPushButton* b : periodos_) b->setChecked(b->property("chave").toString() == chave);
  const bool pers = chave == QLatin1String("PERSONALIZADO");
  personalizado_->setChecked(pers);
  // The custom chip shows its range only when that period is active and a start date is known;
  // otherwise it goes back to its plain caption.
  personalizado_->setText(pers && p && p->dataInicio()
                              ? p->dataInicio()->toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
                                    (p->dataFim() ? p->dataFim()->toString(QStringLiteral("dd/MM/yyyy")) : QString())
                              : QStringLiteral("Personalizado"));

  // the account filter follows the accounts loaded
  limpar(contaHost_);
  QPointer<LivroCaixaScreen> self(this);
  AppDropdown::Options conta;
  // "all accounts" is the empty id, so the box shows it rather than its hint
  conta.items = {{QString(), QStringLiteral("Todas as Contas"), {}}};
  if (deps_.financeiro)
    for (const LocalContaModel& c : deps_.financeiro->locaisConta()) conta.items.append({c.id, c.nome, {}});
  // No account filter is an absent id in the holder but an empty string in the list, so it is
  // translated here, and back again in the callback.
  conta.value = p && p->localContaId() ? QVariant(*p->localContaId()) : QVariant(QString());
  conta.onChanged = [self](const QVariant& v) {
    if (!self || !self->deps_.livro) return;
    const std::optional<QString> id =
        v.isValid() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
    // Choosing the account that is already filtered ends here, which spares the holder a call and
    // the screen the redraw that may follow.
    if (id == self->deps_.livro->localContaId()) return;
    // Setting the filter may raise the changed signal, and redesenhar then clears the host this
    // very dropdown sits in. The delay lets the dropdown's callback return before that happens.
    QTimer::singleShot(0, self, [self, id] {
      if (self && self->deps_.livro) self->deps_.livro->setLocalContaId(id);
    });
  };
  auto* dd = new AppDropdown(conta);
  dd->setObjectName(QStringLiteral("livroFiltroConta"));
  dd->setFixedWidth(200);
  contaHost_->addWidget(dd);

  QList<QVariantMap> linhas;
  if (p) {
    // Rows are added in the order of the holder's list, so row i is entry i. The table actions
    // depend on this when they look an entry up by its index.
    const QList<LivroCaixaModel> l = p->lancamentos();
    for (int i = 0; i < l.size(); ++i) linhas << lcLinha(l.at(i), i);
  }
  tabela_->setLoading(p && p->isCarregando());
  tabela_->setItems(linhas);
  // The count is that of the rows just handed over, so the table's total covers the entries now in
  // the holder and no others.
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
}

// Collects the entries the holder currently has, hence with its filters applied, for printing and
// exporting. Without a holder it returns the headings alone. The ten headings and the ten cells of
// each row are matched by position only, so a new column has to be added at the same place in
// both.
ExportService::Listagem LivroCaixaScreen::listagem() const {
  ExportService::Listagem out;
  out.nomeArquivo = QStringLiteral("livro_caixa_extrato");
  out.titulo = QStringLiteral("Extrato do Livro Caixa");
  out.colunas = {QStringLiteral("Data / Hora"),
                 QStringLiteral("Tipo"),
                 QStringLiteral("Descrição / Histórico"),
                 QStringLiteral("Nº Documento"),
                 QStringLiteral("Conta / Local"),
                 QStringLiteral("Categoria"),
                 QStringLiteral("Origem"),
                 QStringLiteral("Entrada (R$)"),
                 QStringLiteral("Saída (R$)"),
                 QStringLiteral("Saldo Acumulado (R$)")};
  if (!deps_.livro) return out;
  const QList<LivroCaixaModel> l = deps_.livro->lancamentos();
  // Absent values become empty cells here, not the dashes and substitute names the table on screen
  // shows, and the amounts go without a symbol.
  for (const LivroCaixaModel& e : l)
    out.linhas << QStringList{DateFormatter::formatDateTime(e.dataMovimento),
                              e.tipoFormatado(),
                              e.descricao,
                              e.documentoNumero.value_or(QString()),
                              e.localContaNome.value_or(QString()),
                              e.planoContaNome.value_or(QString()),
                              e.origemFormatada(),
                              e.isEntrada() ? lcDinheiro(e.valorCentavos, false) : QString(),
                              e.isSaida() ? lcDinheiro(e.valorCentavos, false) : QString(),
                              e.saldoAcumuladoCentavos ? lcDinheiro(*e.saldoAcumuladoCentavos, false) : QString()};
  // The result is computed from these two totals, but the final balance is the holder's own
  // figure, whereas the card in redesenhar adds it up from the previous balance and the result.
  const qint64 ent = deps_.livro->totalEntradasCentavos(), sai = deps_.livro->totalSaidasCentavos();
  out.totais = {{QStringLiteral("Saldo Anterior"), lcDinheiro(deps_.livro->saldoAnteriorCentavos())},
                {QStringLiteral("Total de Entradas"), lcDinheiro(ent)},
                {QStringLiteral("Total de Saídas"), lcDinheiro(sai)},
                {QStringLiteral("Saldo do Período"), lcDinheiro(ent - sai)},
                {QStringLiteral("Saldo Final Acumulado"), lcDinheiro(deps_.livro->saldoAtualAcumuladoCentavos())},
                {QStringLiteral("Total de Registros"), QString::number(l.size()) + QStringLiteral(" lançamentos")}};
  return out;
}

void LivroCaixaScreen::exportar() { deps_.exportar(this, listagem()); }

// Opens the entry form, empty for a new movement or filled from the item for an edit, each needing
// its own right. The direction is settled on opening, by the item if there is one, and no control
// changes it. Date and list choices are written to a shared state as they change; the text fields
// are read when the save button is pressed.
void LivroCaixaScreen::abrirModalLancamento(bool entradaInicial, const std::optional<LivroCaixaModel>& item) {
  if (!permitido(item ? QStringLiteral("editar") : QStringLiteral("incluir"),
                 item ? QStringLiteral("editar lançamentos no livro caixa")
                      : QStringLiteral("realizar lançamentos no livro caixa")))
    return;
  QPointer<LivroCaixaScreen> self(this);
  struct Estado {
    bool entrada = true;
    QDateTime data = QDateTime::currentDateTime();
    std::optional<QString> conta, plano;
    QString forma = QStringLiteral("Dinheiro");
  };
  // The state is shared by the callbacks of several widgets. Each holds a reference to it, so it
  // lives as long as the last of them and doesn't depend on this function's scope.
  auto st = std::make_shared<Estado>();
  st->entrada = item ? item->isEntrada() : entradaInicial;
  if (item) st->data = item->dataMovimento;
  // Copies of the lists as they are on opening; a reload behind the dialog doesn't alter the
  // choices. Without a finance holder both are empty, so a new entry has no account and the save
  // refuses it.
  const QList<LocalContaModel> contas = deps_.financeiro ? deps_.financeiro->locaisConta() : QList<LocalContaModel>{};
  const QList<PlanoContaModel> planos = deps_.financeiro ? deps_.financeiro->planoContas() : QList<PlanoContaModel>{};
  // The entry's own account comes first, then the first one in the list, and none if there are no
  // accounts.
  st->conta = item && item->localContaId
                  ? item->localContaId
                  : (contas.isEmpty() ? std::nullopt : std::optional<QString>(contas.first().id));
  // Narrows the chart of accounts to what paraLancamento returns for the direction. The
  // preselected category and the dropdown both use it, so they draw on the same list.
  auto doTipo = [planos](bool entrada) { return PlanoContaModel::paraLancamento(planos, entrada); };
  auto primeiroPlano = [doTipo](bool entrada) -> std::optional<QString> {
    const QList<PlanoContaModel> l = doTipo(entrada);
    return l.isEmpty() ? std::nullopt : std::optional<QString>(l.first().id);
  };
  st->plano = item && item->planoContaId ? item->planoContaId : primeiroPlano(st->entrada);
  QStringList formas;
  if (AppStateRegistry* r = registro(this))
    if (auto* fp = r->as<FormaPagamentoProvider>(HolderId::formaPagamento))
      for (const FormaPagamentoModel& f : fp->formas()) formas << f.nome;
  // Keeps the list from being empty, which the call to first() below relies on.
  if (formas.isEmpty()) formas << QStringLiteral("Dinheiro");
  st->forma = item && item->formaPagamentoNome ? *item->formaPagamentoNome : formas.first();
  // The payment form of an existing entry may no longer be in the list. Adding it in front lets
  // the box show it and the save keep it: with Dinheiro and Pix loaded, an entry paid by Cheque
  // offers Cheque, Dinheiro, Pix.
  if (!formas.contains(st->forma)) formas.prepend(st->forma);

  auto* conteudo = new QWidget;
  conteudo->setObjectName(QStringLiteral("lancamentoDialogo"));
  auto* v = new QVBoxLayout(conteudo);
  AppTextField::Options ov;
  ov.label = QStringLiteral("Valor do Lançamento (R$)");
  ov.hint = QStringLiteral("0,00");
  ov.isRequired = true;
  ov.initialValue = item ? lcDinheiro(item->valorCentavos, false) : QString();
  auto* valor = new AppCurrencyField(ov);
  valor->setObjectName(QStringLiteral("lancamentoValor"));
  auto* data = new CustomDateField(
      st->data,
      [st](std::optional<QDateTime> d) {
        // The field supplies only the day; hour and minute stay as they were and the seconds
        // become zero, so 14:35:20 moves to 14:35:00 on the chosen day. Clearing the field leaves
        // the previous date in force.
        if (d) st->data = QDateTime(d->date(), QTime(st->data.time().hour(), st->data.time().minute()));
      },
      QStringLiteral("dd/mm/aaaa"));
  auto* l1 = new QHBoxLayout;
  l1->addWidget(valor, 1);
  l1->addWidget(data, 1);
  v->addLayout(l1);
  AppTextField::Options od;
  od.label = QStringLiteral("Descrição / Histórico do Movimento");
  od.isRequired = true;
  od.initialValue = item ? item->descricao : QString();
  od.hint = st->entrada ? QStringLiteral("Ex: Recebimento de Venda Avulsa, Aporte de Capital, Rendimento")
                        : QStringLiteral("Ex: Pagamento Fornecedor, Material de Limpeza, Retirada");
  auto* desc = new AppTextField(od);
  desc->setObjectName(QStringLiteral("lancamentoDescricao"));
  v->addWidget(desc);
  auto* l2 = new QHBoxLayout;
  AppDropdown::Options oc;
  oc.label = QStringLiteral("Conta / Caixa de Destino");
  oc.isRequired = true;
  for (const LocalContaModel& c : contas) oc.items.append({c.id, c.nome, {}});
  oc.value = st->conta ? QVariant(*st->conta) : QVariant();
  oc.onChanged = [st](const QVariant& x) {
    st->conta = x.isValid() ? std::optional<QString>(x.toString()) : std::nullopt;
  };
  auto* conta = new AppDropdown(oc);
  conta->setObjectName(QStringLiteral("lancamentoConta"));
  l2->addWidget(conta, 1);
  AppDropdown::Options op;
  op.label = QStringLiteral("Plano de Contas / Categoria");
  op.items = {{QString(), QStringLiteral("Sem classificação"), {}}};
  // The code is put before the name where there is one, as in "3.1 - Aluguel"; the stored value is
  // always the id.
  for (const PlanoContaModel& p : doTipo(st->entrada))
    op.items.append({p.id, p.codigo ? *p.codigo + QStringLiteral(" - ") + p.nome : p.nome, {}});
  op.value = st->plano ? QVariant(*st->plano) : QVariant(QString());
  op.onChanged = [st](const QVariant& x) {
    // The empty id of "Sem classificação" is saved as an absent category, not as an empty string.
    st->plano = x.isValid() && !x.toString().isEmpty() ? std::optional<QString>(x.toString()) : std::nullopt;
  };
  auto* plano = new AppDropdown(op);
  plano->setObjectName(QStringLiteral("lancamentoPlano"));
  l2->addWidget(plano, 1);
  v->addLayout(l2);
  auto* l3 = new QHBoxLayout;
  AppDropdown::Options of;
  of.label = QStringLiteral("Forma de Pagamento");
  for (const QString& f : formas) of.items.append({f, f, {}});
  of.value = st->forma;
  of.onChanged = [st](const QVariant& x) {
    // An invalid value is ignored, so the last payment form chosen stays in place.
    if (x.isValid()) st->forma = x.toString();
  };
  l3->addWidget(new AppDropdown(of), 1);
  AppTextField::Options odoc;
  odoc.label = QStringLiteral("Nº Documento / Recibo / NF");
  odoc.hint = QStringLiteral("Ex: REC-1029, NF-4421");
  odoc.initialValue = item ? item->documentoNumero.value_or(QString()) : QString();
  auto* doc = new AppTextField(odoc);
  l3->addWidget(doc, 1);
  v->addLayout(l3);
  AppTextField::Options oobs;
  oobs.label = QStringLiteral("Observações Adicionais");
  oobs.hint = QStringLiteral("Observações internas ou detalhes do lançamento...");
  oobs.initialValue = item ? item->observacao.value_or(QString()) : QString();
  auto* obs = new AppTextField(oobs);
  v->addWidget(obs);

  QPointer<AppDialog> dlg;
  // The buttons start without an action: the dialog takes them in its options, while their
  // handlers need a pointer to the finished dialog. The handlers are therefore attached once it
  // exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(item ? QStringLiteral("Salvar") : QStringLiteral("Incluir"), {});
  salvar->setObjectName(QStringLiteral("lancamentoSalvar"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 640;
  const QString titulo =
      item ? QStringLiteral("Editar Lançamento")
           : (st->entrada ? QStringLiteral("Novo Lançamento de Entrada") : QStringLiteral("Novo Lançamento de Saída"));
  dlg = new AppDialog(this, titulo, conteudo, o);
  dlg->setObjectName(QStringLiteral("lancamentoModal"));
  QPointer<AppDialog> d = dlg;
  cancelar->setOnPressed([d] {
    if (d) d->reject();
  });
  // The parameter is a reference that may not outlive this call, and the save runs later, so the
  // handler gets a copy of its own.
  const std::optional<LivroCaixaModel> editado = item;
  // Checks amount, description and account in this order; the first failure shows a message over
  // the dialog and leaves it open with everything typed. The plain field pointers refer to widgets
  // in the dialog's content, so they are read only after the dialog is known to be alive.
  salvar->setOnPressed([self, d, st, valor, desc, doc, obs, editado] {
    if (!self || !d) return;
    // Text to cents, the unit the model stores. Zero and negative results are refused: the
    // direction lives in the type, so the amount itself has to be positive.
    const qint64 centavos = CurrencyFormatter::parseToCentavos(valor->text());
    if (centavos <= 0) {
      showBlurredPopup(d, QStringLiteral("Informe um valor maior que zero para o lançamento."),
                       QStringLiteral("Valor Inválido"), PopupType::warning);
      return;
    }
    if (desc->text().trimmed().isEmpty()) {
      showBlurredPopup(d, QStringLiteral("Por favor, informe a descrição / histórico do lançamento."),
                       QStringLiteral("Descrição Obrigatória"), PopupType::warning);
      return;
    }
    if (!st->conta) {
      showBlurredPopup(d, QStringLiteral("Selecione uma conta bancária ou caixa para o lançamento."),
                       QStringLiteral("Conta Obrigatória"), PopupType::warning);
      return;
    }
    LivroCaixaModel m;
    m.dataMovimento = st->data;
    m.descricao = desc->text().trimmed();
    m.documentoNumero = lcTextoOuNada(doc->text());
    m.observacao = lcTextoOuNada(obs->text());
    m.formaPagamentoNome = st->forma;
    m.localContaId = st->conta;
    m.planoContaId = st->plano;
    m.tipo = st->entrada ? QStringLiteral("ENTRADA") : QStringLiteral("SAIDA");
    m.valorCentavos = centavos;
    // An edit keeps origin, id and version of the entry it opened. A new one has no id, starts at
    // version 1 and is marked MANUAL, the origin the table's edit action requires, so it can be
    // edited later.
    m.origem = editado ? editado->origem : QStringLiteral("MANUAL");
    m.origemId = editado ? editado->origemId : std::nullopt;
    m.id = editado ? editado->id : std::nullopt;
    m.version = editado ? editado->version : 1;  // the save writes over the version shown
    // An edit keeps the name of whoever registered the entry; the current user is filled in only
    // for a new entry or where no name was stored.
    m.usuarioNome =
        editado && editado->usuarioNome ? editado->usuarioNome : std::optional<QString>(self->usuarioNome());
    m.criadoEm = editado ? editado->criadoEm : QDateTime::currentDateTime();
    if (!self->deps_.livro) return;
    const bool ok = editado ? self->deps_.livro->editarLancamento(m) : self->deps_.livro->adicionarLancamento(m);
    // On failure the dialog stays open with its input, and the message is the holder's own error
    // text, so the user can correct and try again.
    if (!ok) {
      showBlurredPopup(d, self->deps_.livro->erro(), QStringLiteral("Lançamento não gravado"), PopupType::error);
      return;
    }
    d->accept();
    // A saved movement changes an account's balance, so the accounts are loaded again. The success
    // message hangs on the screen, because the dialog has just been closed.
    if (self->deps_.financeiro) self->deps_.financeiro->carregarLocaisConta();
    showBlurredPopup(self, QStringLiteral("O movimento foi gravado e o saldo da conta atualizado com sucesso!"),
                     editado ? QStringLiteral("Lançamento Atualizado") : QStringLiteral("Lançamento Realizado"),
                     PopupType::success);
  });
  dlg->openOver();
}

// Moves an amount between two accounts. The dialog keeps source and destination different at all
// times by shifting one when the other is set to the same account. It uses the right for new
// entries, as a transfer creates movements.
void LivroCaixaScreen::abrirModalTransferencia() {
  if (!permitido(QStringLiteral("incluir"), QStringLiteral("realizar transferências entre contas"))) return;
  const QList<LocalContaModel> contas = deps_.financeiro ? deps_.financeiro->locaisConta() : QList<LocalContaModel>{};
  // The code below takes the accounts at positions 0 and 1 as the starting pair and calls first()
  // as a fallback, so fewer than two must end here.
  if (contas.size() < 2) {
    avisar(QStringLiteral("Contas Insuficientes"),
           QStringLiteral("Você precisa ter pelo menos duas contas (ex: Caixa Loja e Banco) cadastradas para fazer "
                          "transferências."));
    return;
  }
  QPointer<LivroCaixaScreen> self(this);
  struct Estado {
    QString origem, destino;
    QDateTime data = QDateTime::currentDateTime();
  };
  auto st = std::make_shared<Estado>();
  st->origem = contas.at(0).id;
  st->destino = contas.at(1).id;
  // Returns the whole account for an id, of which callers take the name or the balance. An unknown
  // id gives the first account, which exists because of the check above.
  auto nome = [contas](const QString& id) {
    for (const LocalContaModel& c : contas)
      if (c.id == id) return c;
    return contas.first();
  };
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* l1 = new QHBoxLayout;
  auto* saldoOrigem = rotulo({}, {}, QStringLiteral("transfSaldoOrigem"));
  auto* saldoDestino = rotulo({}, {}, QStringLiteral("transfSaldoDestino"));
  // Writes both balances under the lists, red below zero and green otherwise. They come from the
  // accounts copied on opening and don't take the typed amount into account.
  auto mostrarSaldos = [st, nome, saldoOrigem, saldoDestino] {
    for (auto [l, id] : {std::pair{saldoOrigem, st->origem}, std::pair{saldoDestino, st->destino}}) {
      const qint64 s = nome(id).saldoAtualCentavos;
      l->setText(QStringLiteral("Saldo Atual: ") + lcDinheiro(s));
      l->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(cor(s < 0 ? kVermelho : kVerde)));
    }
  };
  // Each list's callback has to change the other list, yet both callbacks are written before
  // either widget exists. The shared holders are captured now and filled when the dropdowns are
  // created; the guarded pointer inside covers a widget already destroyed.
  auto ddOrigem = std::make_shared<QPointer<AppDropdown>>();
  auto ddDestino = std::make_shared<QPointer<AppDropdown>>();
  // The first account with a different id. If there is none it returns the same id, and the check
  // before confirming then refuses the pair.
  auto outra = [contas](const QString& id) {
    for (const LocalContaModel& c : contas)
      if (c.id != id) return c.id;
    return id;
  };
  AppDropdown::Options oo;
  oo.label = QStringLiteral("Conta de Origem (Debitar)");
  oo.isRequired = true;
  for (const LocalContaModel& c : contas) oo.items.append({c.id, c.nome, {}});
  // Copied once the items and the required mark are set but before value and callback, so the
  // destination shares the former and gets its own of the latter.
  AppDropdown::Options odst = oo;
  odst.label = QStringLiteral("Conta de Destino (Creditar)");
  oo.value = st->origem;
  odst.value = st->destino;
  // Picking the account that is now the destination moves the destination elsewhere. With accounts
  // A, B and C and a transfer from C to B, choosing B as source makes A the destination, as the
  // first that isn't B. The state is updated before setValue, so if that call triggers the other
  // callback, it finds two different accounts and stops there.
  oo.onChanged = [st, outra, ddDestino, mostrarSaldos](const QVariant& x) {
    if (!x.isValid()) return;
    st->origem = x.toString();
    if (st->destino == st->origem) {
      st->destino = outra(st->origem);
      if (*ddDestino) (*ddDestino)->setValue(st->destino);
    }
    mostrarSaldos();
  };
  // The mirror image: a destination equal to the source moves the source to the first other
  // account.
  odst.onChanged = [st, outra, ddOrigem, mostrarSaldos](const QVariant& x) {
    if (!x.isValid()) return;
    st->destino = x.toString();
    if (st->destino == st->origem) {
      st->origem = outra(st->destino);
      if (*ddOrigem) (*ddOrigem)->setValue(st->origem);
    }
    mostrarSaldos();
  };
  *ddOrigem = new AppDropdown(oo);
  (*ddOrigem)->setObjectName(QStringLiteral("transfOrigem"));
  *ddDestino = new AppDropdown(odst);
  (*ddDestino)->setObjectName(QStringLiteral("transfDestino"));
  auto* co = new QVBoxLayout;
  co->addWidget(*ddOrigem);
  co->addWidget(saldoOrigem);
  auto* cd = new QVBoxLayout;
  cd->addWidget(*ddDestino);
  cd->addWidget(saldoDestino);
  l1->addLayout(co, 1);
  l1->addWidget(rotulo(QStringLiteral("→"), QStringLiteral("font-size:20px;color:#64748B;")));
  l1->addLayout(cd, 1);
  v->addLayout(l1);
  // Fills the labels for the starting pair, since the callbacks run only when a choice changes.
  mostrarSaldos();
  AppTextField::Options ov;
  ov.label = QStringLiteral("Valor a Transferir");
  ov.hint = QStringLiteral("0,00");
  ov.isRequired = true;
  auto* valor = new AppCurrencyField(ov);
  valor->setObjectName(QStringLiteral("transfValor"));
  auto* data = new CustomDateField(
      st->data,
      [st](std::optional<QDateTime> d) {
        // As in the entry form, only the day is taken from the field, while hour and minute stay
        // those of the opening.
        if (d) st->data = QDateTime(d->date(), QTime(st->data.time().hour(), st->data.time().minute()));
      },
      QStringLiteral("dd/mm/aaaa"));
  auto* l2 = new QHBoxLayout;
  l2->addWidget(valor, 1);
  l2->addWidget(data, 1);
  v->addLayout(l2);
  AppTextField::Options odesc;
  odesc.label = QStringLiteral("Histórico / Descrição");
  odesc.hint = QStringLiteral("Ex: Sangria do Caixa para Banco, Depósito");
  odesc.initialValue = QStringLiteral("Transferência entre Contas");
  auto* desc = new AppTextField(odesc);
  desc->setObjectName(QStringLiteral("transfDescricao"));
  v->addWidget(desc);
  AppTextField::Options odoc;
  odoc.label = QStringLiteral("Nº Comprovante / Autenticação");
  odoc.hint = QStringLiteral("Ex: PIX-98234, DOC-019");
  auto* doc = new AppTextField(odoc);
  v->addWidget(doc);
  AppTextField::Options oobs;
  oobs.label = QStringLiteral("Observações Adicionais");
  oobs.hint = QStringLiteral("Detalhes da operação...");
  auto* obs = new AppTextField(oobs);
  v->addWidget(obs);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar Transferência"), {});
  confirmar->setObjectName(QStringLiteral("transfConfirmar"));
  AppDialog::Options o;
  o.actions = {cancelar, confirmar};
  o.maxWidth = 640;
  auto* dlg = new AppDialog(this, QStringLiteral("Transferência entre Contas"), conteudo, o);
  dlg->setObjectName(QStringLiteral("transferenciaModal"));
  QPointer<AppDialog> d(dlg);
  cancelar->setOnPressed([d] {
    if (d) d->reject();
  });
  confirmar->setOnPressed([self, d, st, nome, valor, desc, doc, obs] {
    if (!self || !d || !self->deps_.livro) return;
    const qint64 centavos = CurrencyFormatter::parseToCentavos(valor->text());
    if (centavos <= 0) {
      showBlurredPopup(d, QStringLiteral("Informe um valor maior que zero para a transferência."),
                       QStringLiteral("Valor Inválido"), PopupType::warning);
      return;
    }
    // The lists already keep the two apart; this catches the case where no second id could be
    // found, before anything is written.
    if (st->origem == st->destino) {
      showBlurredPopup(d, QStringLiteral("A conta de origem e destino devem ser diferentes."),
                       QStringLiteral("Contas Iguais"), PopupType::warning);
      return;
    }
    LivroCaixaRepository::Transferencia t;
    t.dataMovimento = st->data;
    // The field starts with a general text, so the sentence built from the two account names
    // appears only when the user has emptied it: from Caixa to Banco it reads "Transferência de
    // Caixa para Banco".
    t.descricao = desc->text().trimmed().isEmpty() ? QStringLiteral("Transferência de ") + nome(st->origem).nome +
                                                         QStringLiteral(" para ") + nome(st->destino).nome
                                                   : desc->text().trimmed();
    t.documentoNumero = lcTextoOuNada(doc->text());
    t.observacao = lcTextoOuNada(obs->text());
    t.origemId = st->origem;
    t.destinoId = st->destino;
    t.usuarioNome = self->usuarioNome();
    t.valorCentavos = centavos;
    // Both accounts go to the holder in one request, and this screen writes no entries of its own.
    // A refusal keeps the dialog open with the holder's error text.
    if (!self->deps_.livro->realizarTransferencia(t)) {
      showBlurredPopup(d, self->deps_.livro->erro(), QStringLiteral("Transferência não realizada"), PopupType::error);
      return;
    }
    d->accept();
    // Source and destination both have new balances, so the account list is read again for the
    // next dialog and the filter.
    if (self->deps_.financeiro) self->deps_.financeiro->carregarLocaisConta();
    showBlurredPopup(self,
                     QStringLiteral("Valor de ") + lcDinheiro(centavos) + QStringLiteral(" transferido com sucesso!"),
                     QStringLiteral("Transferência Concluída"), PopupType::success);
  });
  dlg->openOver();
}

// Shows one entry read-only in a two-column grid, with a button to print it. Optional parts are
// left out or replaced by a substitute text, so the grid row is counted as fields are added rather
// than fixed for each.
void LivroCaixaScreen::abrirModalDetalhes(const LivroCaixaModel& item) {
  QPointer<LivroCaixaScreen> self(this);
  const QColor acento = item.isTransferencia() ? kPrimaria : (item.isEntrada() ? kVerde : kVermelho);
  auto* conteudo = new QWidget;
  auto* g = new QGridLayout(conteudo);
  int linha = 0;
  // Adds a caption with its value below. Column 0 uses the current row and column 1 uses it and
  // then moves on, so fields have to be added in left-right pairs. It captures the locals by
  // reference, so it may only be called within this function.
  auto campo = [&](const QString& rot, const QString& valor, int coluna, const QColor& c = kTexto) {
    auto* box = new QVBoxLayout;
    box->addWidget(rotulo(rot, QStringLiteral("color:#64748B;font-size:11px;font-weight:600;")));
    box->addWidget(rotulo(valor, QStringLiteral("color:%1;font-size:13px;font-weight:600;").arg(cor(c))));
    g->addLayout(box, coluna == 0 ? linha : linha++, coluna);
  };
  const QString sinal = item.isEntrada() ? QStringLiteral("+") : QStringLiteral("-");
  campo(QStringLiteral("Descrição / Histórico"), item.descricao, 0);
  campo(QStringLiteral("Origem do Registro"), item.origemFormatada(), 1);
  campo(QStringLiteral("Tipo de Movimentação"), item.tipoFormatado() + QLatin1Char(' ') + sinal, 0, acento);
  campo(QStringLiteral("Conta Bancária / Caixa"), lcOu(item.localContaNome, QStringLiteral("Caixa Principal / Loja")),
        1);
  campo(QStringLiteral("Valor do Lançamento"), lcDinheiro(item.valorCentavos), 0, acento);
  campo(QStringLiteral("Forma de Pagamento"), lcOu(item.formaPagamentoNome, QStringLiteral("Não informada")), 1);
  campo(QStringLiteral("Data do Movimento"), DateFormatter::formatDateTime(item.dataMovimento), 0);
  campo(QStringLiteral("Nº Documento / Recibo"), lcOu(item.documentoNumero, QStringLiteral("—")), 1);
  if (item.planoContaNome)
    campo(QStringLiteral("Categoria / Plano de Contas"),
          (item.planoContaCodigo ? *item.planoContaCodigo + QStringLiteral(" - ") : QString()) + *item.planoContaNome,
          0);
  if (item.usuarioNome && !item.usuarioNome->isEmpty()) campo(QStringLiteral("Registrado por"), *item.usuarioNome, 1);
  // A category in the left column without a user on the right leaves the row counter where it was.
  // Moving it here keeps the full-width lines that follow from landing on the category's cell.
  if (item.planoContaNome && !(item.usuarioNome && !item.usuarioNome->isEmpty())) ++linha;
  if (item.observacao && !item.observacao->trimmed().isEmpty()) {
    g->addWidget(rotulo(QStringLiteral("Observações Adicionais: ") + *item.observacao), linha++, 0, 1, 2);
  }
  const qint64 apos = item.saldoAcumuladoCentavos.value_or(item.valorCentavos);
  g->addWidget(
      rotulo(QStringLiteral("Saldo Após Movimento: ") + lcDinheiro(apos),
             QStringLiteral("color:%1;font-size:15px;font-weight:700;").arg(cor(apos < 0 ? kVermelho : kVerde)),
             QStringLiteral("detalheSaldoApos")),
      linha++, 0, 1, 2);
  g->addWidget(rotulo(QStringLiteral("Registrado em ") + DateFormatter::formatDateTime(item.criadoEm),
                      QStringLiteral("color:#94A3B8;font-size:11px;")),
               linha++, 0, 1, 2);
  // The handler holds its own copy of the entry, because the reference passed in may be gone by
  // the time the button is pressed.
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir"), [self, item] {
    if (self) self->deps_.imprimir(self, item);
  });
  imprimir->setObjectName(QStringLiteral("detalheImprimir"));
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Consulte as informações completas deste movimento.");
  o.actions = {imprimir, fechar};
  o.maxWidth = 780;
  auto* dlg = new AppDialog(this, QStringLiteral("Detalhes do Lançamento"), conteudo, o);
  dlg->setObjectName(QStringLiteral("detalheLancamentoModal"));
  QPointer<AppDialog> d(dlg);
  fechar->setOnPressed([d] {
    if (d) d->accept();
  });
  dlg->openOver();
}

// Asks for confirmation, checks the right, then lets the holder delete. An entry without an id was
// never stored, so there is nothing to delete and no question is asked.
void LivroCaixaScreen::excluirLancamento(const LivroCaixaModel& item) {
  if (!item.id) return;
  QPointer<LivroCaixaScreen> self(this);
  // Only the id is needed once the answer comes, and copying it makes the callback independent of
  // the entry passed in.
  const QString id = *item.id;
  AppConfirmDialog::show(
      this, QStringLiteral("Excluir Lançamento?"),
      QStringLiteral("O valor deste lançamento será revertido do saldo da conta bancária/caixa."),
      QStringLiteral("Excluir"),
      [self, id](bool sim) {
        if (!sim || !self || !self->deps_.livro) return;
        // Deleting needs a financial cancellation right, separate from those for adding and
        // editing. It is checked after the user confirms, so someone without it sees the question
        // first and the refusal next.
        if (!self->permitido(QStringLiteral("cancelar_financeiro"),
                             QStringLiteral("excluir lançamentos do livro caixa")))
          return;
        const bool ok = self->deps_.livro->excluirLancamento(id);
        // The accounts are read again whether or not the deletion went through, so the balances
        // shown match what is stored in either case.
        if (self->deps_.financeiro) self->deps_.financeiro->carregarLocaisConta();
        if (ok)
          AppToast::success(self, QStringLiteral("Lançamento excluído e saldo da conta revertido."));
        else
          self->avisar(QStringLiteral("Exclusão não permitida"), self->deps_.livro->erro());
      },
      {}, true);
}
