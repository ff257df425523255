/*
 * Draws the list of money accounts with its summary cards and filters, and an add or edit form
 * that takes the list's place in a two-page stack. The accounts are held by the finance provider:
 * every redraw reads them again, and saving, deactivating and deleting go through it, with its
 * error text shown when it refuses. Table, row tap and export share one filtered and sorted list,
 * so a row position means the same account in each. The provider is looked up after the first show
 * unless one was handed in, so code here has to work while there is none. Closing the form redraws
 * the list.
 */
#include "screens/financeiro/locais_conta_screen.h"

#include <QSet>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/razao_comum.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

namespace {
// Amounts are whole centavos. The symbol is left out where the text goes into the money field or
// under a column whose title already says R$.
QString lcsDinheiro(qint64 c, bool simbolo = true) { return CurrencyFormatter::formatCentavos(c, simbolo); }

QString lcsExportTipo(const QString& t) {
  if (t == QLatin1String("CAIXA_FISICO")) return QStringLiteral("Caixa Físico");
  if (t == QLatin1String("CONTA_CORRENTE")) return QStringLiteral("Conta Bancária");
  return QStringLiteral("Cofre / Investimento");
}
}  // namespace

// Turns a stored kind into the words shown in the table. The search matches these words too, so
// changing a label changes what a search finds.
QString LocaisContaScreen::tipoFormatado(const QString& tipo) {
  if (tipo == QLatin1String("CAIXA_FISICO")) return QStringLiteral("Caixa Físico");
  if (tipo == QLatin1String("CONTA_CORRENTE")) return QStringLiteral("Conta Corrente");
  if (tipo == QLatin1String("POUPANCA")) return QStringLiteral("Poupança");
  if (tipo == QLatin1String("CARTEIRA_DIGITAL")) return QStringLiteral("Carteira Digital");
  if (tipo == QLatin1String("OUTROS")) return QStringLiteral("Outros");
  // the kinds of older files and of the first seeding
  if (tipo == QLatin1String("DINHEIRO") || tipo == QLatin1String("CAIXA")) return QStringLiteral("Caixa Físico");
  if (tipo == QLatin1String("COFRE")) return QStringLiteral("Cofre");
  if (tipo == QLatin1String("BANCO")) return QStringLiteral("Conta Bancária");
  if (tipo == QLatin1String("CARTAO_DEBITO")) return QStringLiteral("Cartão de Débito");
  if (tipo == QLatin1String("CARTAO_CREDITO")) return QStringLiteral("Cartão de Crédito");
  if (tipo == QLatin1String("PIX")) return QStringLiteral("Pix");
  // an unknown kind in words, not as stored
  QString t = tipo.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
  // The guard matters because an empty kind has no first character to replace. An unknown
  // VALE_TROCA becomes "vale troca" and then "Vale troca".
  if (!t.isEmpty()) t[0] = t.at(0).toUpper();
  return t;
}

// Folds the stored kinds, old and new, into the groups used by the type filter, the cards and the
// computed codes. COFRE counts as CAIXA and PIX as CARTEIRA. A kind in none of the sets falls to
// OUTROS, so a new kind has to be added here before the filter can find it under a group.
QString LocaisContaScreen::grupoTipo(const QString& tipo) {
  static const QSet<QString> caixa{QStringLiteral("CAIXA_FISICO"), QStringLiteral("DINHEIRO"), QStringLiteral("CAIXA"),
                                   QStringLiteral("COFRE")};
  static const QSet<QString> banco{QStringLiteral("CONTA_CORRENTE"), QStringLiteral("POUPANCA"),
                                   QStringLiteral("BANCO"), QStringLiteral("CARTAO_DEBITO"),
                                   QStringLiteral("CARTAO_CREDITO")};
  static const QSet<QString> carteira{QStringLiteral("CARTEIRA_DIGITAL"), QStringLiteral("PIX")};
  if (caixa.contains(tipo)) return QStringLiteral("CAIXA");
  if (banco.contains(tipo)) return QStringLiteral("BANCO");
  if (carteira.contains(tipo)) return QStringLiteral("CARTEIRA");
  return QStringLiteral("OUTROS");
}

// The number is the count of loaded accounts of all kinds plus one, padded to three digits: with 4
// loaded, CAIXA_FISICO gives CAIXA-005 and CONTA_CORRENTE gives BANCO-005. Three is a minimum
// width, so 999 loaded gives 1000 uncut.
QString LocaisContaScreen::sugerirCodigo(const QString& tipo, int carregadas) {
  return (tipo == QLatin1String("CAIXA_FISICO") ? QStringLiteral("CAIXA-") : QStringLiteral("BANCO-")) +
         QStringLiteral("%1").arg(carregadas + 1, 3, 10, QLatin1Char('0'));
}

LocaisContaScreen::LocaisContaScreen(LocaisContaScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("LocaisContaScreen"));
  // An export function handed in by a test wins. Filling the default here lets the buttons call it
  // without checking for an empty function.
  if (!deps_.exportar) deps_.exportar = &ExportService::exportarListagem;
  // The handlers below are stored in other widgets and run later, so they hold a guarded pointer
  // that turns null when the screen is destroyed.
  QPointer<LocaisContaScreen> self(this);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  paginas_ = new QStackedWidget;
  raiz->addWidget(paginas_);
  auto* lista = new QWidget;
  auto* col = new QVBoxLayout(lista);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Locais de Contas & Bancos");
  h.subtitle = QStringLiteral("Financeiro > Locais de Contas");
  h.onPrint = [self] {
    if (self) self->deps_.exportar(self, self->listagem());
  };
  // Print and export share one action: both pass the current listagem() to the same function.
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario();
  };
  h.newLabel = QStringLiteral("Nova Conta");
  col->addWidget(new AppPageHeader(h));
  auto* cartoesHost = new QWidget;
  cartoes_ = new QHBoxLayout(cartoesHost);
  cartoes_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);
  auto* barra = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("locaisBusca"));
  busca_->setPlaceholderText(QStringLiteral("Buscar por nome, tipo ou banco..."));
  // Each keystroke redraws from the provider's loaded accounts; nothing is fetched again.
  connect(busca_, &QLineEdit::textChanged, this, [self] {
    if (self) self->redesenhar();
  });
  barra->addWidget(busca_, 1);
  AppDropdown::Options ot;
  ot.value = tipo_;
  ot.items = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Tipos"), {}},
              {QStringLiteral("CAIXA"), QStringLiteral("Caixas Físicos"), {}},
              {QStringLiteral("BANCO"), QStringLiteral("Contas Bancárias"), {}},
              {QStringLiteral("CARTEIRA"), QStringLiteral("Carteiras Digitais"), {}}};
  // Changes only the type and passes the current status along; the status dropdown below does the
  // reverse. An invalid value leaves the filters as they were.
  ot.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->definirFiltros(v.toString(), self->status_);
  };
  auto* tipo = new AppDropdown(ot);
  tipo->setFixedWidth(200);
  barra->addWidget(tipo);
  AppDropdown::Options os;
  os.value = status_;
  os.items = {{QStringLiteral("ATIVAS"), QStringLiteral("Apenas Ativas"), {}},
              {QStringLiteral("TODOS"), QStringLiteral("Todas"), {}},
              {QStringLiteral("INATIVAS"), QStringLiteral("Apenas Inativas"), {}}};
  os.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->definirFiltros(self->tipo_, v.toString());
  };
  auto* status = new AppDropdown(os);
  status->setFixedWidth(180);
  barra->addWidget(status);
  col->addLayout(barra);
  AppDataTable::Options t;
  // Builds a cell reader for one key of the row maps made in redesenhar(). A key misspelt on
  // either side gives an empty cell, not an error. The key is kept as a bare pointer, which holds
  // because string literals live as long as the program.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  t.columns = {{QStringLiteral("CÓDIGO"), 1, 110, Qt::AlignLeft, {}, {}, campo("codigo"), {}, {}},
               {QStringLiteral("NOME DA CONTA"), 3, {}, Qt::AlignLeft, {}, {}, campo("nome"), {}, {}},
               {QStringLiteral("TIPO"), 2, {}, Qt::AlignLeft, {}, {}, campo("tipo"), {}, {}},
               {QStringLiteral("INSTITUIÇÃO"), 2, {}, Qt::AlignLeft, {}, {}, campo("banco"), {}, {}},
               {QStringLiteral("AGÊNCIA / CONTA"), 2, {}, Qt::AlignLeft, {}, {}, campo("agencia"), {}, {}},
               {QStringLiteral("SALDO ATUAL"),
                1,
                130,
                Qt::AlignRight,
                {},
                {},
                campo("saldo"),
                [](const QVariantMap& r) { return r.value(QStringLiteral("negativo")).toBool() ? kVermelho : kVerde; },
                {}},
               {QStringLiteral("STATUS"), 1, 100, Qt::AlignCenter, {}, {}, campo("status"), {}, {}}};
  t.emptyTitle = QStringLiteral("Nenhuma conta encontrada");
  t.emptySubtitle = QStringLiteral("Cadastre o caixa da loja, as contas bancárias e as carteiras digitais.");
  t.itemLabel = QStringLiteral("contas");
  t.itemLabelSingular = QStringLiteral("conta");
  t.itemFeminino = true;
  // The table hands back only a row position, so the filtered list is built again and indexed with
  // it. This depends on redesenhar() filling the rows from filtradas() in the same order. The
  // bounds check covers a list that has shrunk since it was drawn.
  t.onRowTap = [self](int i) {
    if (!self) return;
    const QList<LocalContaModel> l = self->filtradas();
    if (i >= 0 && i < l.size()) self->abrirFormulario(l.at(i));
  };
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("locaisTabela"));
  col->addWidget(tabela_, 1);
  // The list is added first and so stays page 0, which formularioAberto() and fecharFormulario()
  // count on.
  paginas_->addWidget(lista);
  // on the list page, not the screen: the open form has keys of its own
  AppScreenShortcutActions teclas;
  teclas.searchFocus = busca_;
  teclas.onNew = AppAction(h.onNew);
  teclas.onPrint = AppAction(h.onPrint);
  teclas.onExport = AppAction(h.onExport);
  new AppScreenShortcuts(lista, std::move(teclas));
  // Has to come after the cards, the search field and the table exist, since it uses all three.
  // With no provider yet, it draws zeros and an empty table.
  redesenhar();
}

void LocaisContaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  // Set before the deferred work, so hiding and showing the screen again neither connects nor
  // loads a second time.
  carregouUmaVez_ = true;
  QPointer<LocaisContaScreen> self(this);
  // A zero timer runs this once control is back in the event loop, after the current show event
  // has been handled.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // A provider handed in through the deps is kept; the registry is asked only when there is
    // none.
    if (!self->deps_.financeiro)
      if (AppStateRegistry* r = registro(self))
        self->deps_.financeiro = r->as<FinanceiroProvider>(HolderId::financeiro);
    if (!self->deps_.financeiro) return;
    // Connected before the load starts, so a change signalled during the load also redraws the
    // screen.
    connect(self->deps_.financeiro.data(), &AppStateHolder::changed, self, [self] {
      if (self) self->redesenhar();
    });
    self->deps_.financeiro->carregarLocaisConta();
  });
}

// Takes both filters at once, so a caller changing one has to pass the other's current value. The
// values are the dropdown keys, such as BANCO and ATIVAS, not their labels.
void LocaisContaScreen::definirFiltros(const QString& tipo, const QString& status) {
  tipo_ = tipo;
  status_ = status;
  redesenhar();
}

// The one source of rows for the table, the row tap and the export. An account has to pass the
// status, type and search tests together. Without a provider the list is empty.
QList<LocalContaModel> LocaisContaScreen::filtradas() const {
  QList<LocalContaModel> out;
  if (!deps_.financeiro) return out;
  const QString q = busca_->text().trimmed().toLower();
  for (const LocalContaModel& c : deps_.financeiro->locaisConta()) {
    if (status_ == QLatin1String("ATIVAS") && !c.ativo) continue;
    if (status_ == QLatin1String("INATIVAS") && c.ativo) continue;
    if (tipo_ != QLatin1String("TODOS") && grupoTipo(c.tipo) != tipo_) continue;
    // A match in the name, the bank or the displayed type is enough. Typing "corrente" finds a
    // CONTA_CORRENTE account through its label even when its name lacks the word. A missing bank
    // name counts as empty text.
    if (!q.isEmpty() && !c.nome.toLower().contains(q) && !c.bancoNome.value_or(QString()).toLower().contains(q) &&
        !tipoFormatado(c.tipo).toLower().contains(q))
      continue;
    out << c;
  }
  // The provider's order is not relied on. The comparison goes by character code, so capitals sort
  // before small letters.
  std::sort(out.begin(), out.end(), [](const LocalContaModel& a, const LocalContaModel& b) { return a.nome < b.nome; });
  return out;
}

// A stored code wins, trimmed. Without one, a code is computed from the account's place in its
// group by creation time and is not saved. The third oldest of the CAIXA group shows as CAIXA-003.
QString LocaisContaScreen::codigoExibido(const LocalContaModel& conta) const {
  if (conta.codigo && !conta.codigo->trimmed().isEmpty()) return conta.codigo->trimmed();
  const QString grupo = grupoTipo(conta.tipo);
  // The whole group is counted, including inactive accounts and those with a code of their own, so
  // changing the filters does not renumber the rows.
  QList<LocalContaModel> doGrupo;
  if (deps_.financeiro)
    for (const LocalContaModel& c : deps_.financeiro->locaisConta())
      if (grupoTipo(c.tipo) == grupo) doGrupo << c;
  std::sort(doGrupo.begin(), doGrupo.end(), [](const LocalContaModel& a, const LocalContaModel& b) {
    // The id settles equal creation times; without it, two such accounts could swap numbers
    // between redraws.
    return a.criadoEm != b.criadoEm ? a.criadoEm < b.criadoEm : a.id < b.id;
  });
  // Zero-based, hence the plus one below. An account not found ends at the group's size and gets
  // the number after the last one; an empty group gives 001.
  qsizetype pos = 0;
  while (pos < doGrupo.size() && doGrupo.at(pos).id != conta.id) ++pos;
  const QString prefixo = grupo == QLatin1String("CAIXA")      ? QStringLiteral("CAIXA-")
                          : grupo == QLatin1String("BANCO")    ? QStringLiteral("BANCO-")
                          : grupo == QLatin1String("CARTEIRA") ? QStringLiteral("CARTEIRA-")
                                                               : QStringLiteral("CONTA-");
  return prefixo + QStringLiteral("%1").arg(pos + 1, 3, 10, QLatin1Char('0'));
}

// Rebuilds the cards and the rows from the provider's present state. It keeps nothing between
// calls, so any change of filter or data can simply call it again.
void LocaisContaScreen::redesenhar() {
  limpar(cartoes_);
  // The cards count all accounts whatever the filters say; only the table below follows them.
  const QList<LocalContaModel> todas = deps_.financeiro ? deps_.financeiro->locaisConta() : QList<LocalContaModel>{};
  int ativas = 0, caixas = 0, bancos = 0;
  for (const LocalContaModel& c : todas) {
    // A bool adds as 0 or 1, so these lines count the accounts that meet each test.
    ativas += c.ativo;
    caixas += grupoTipo(c.tipo) == QLatin1String("CAIXA");
    bancos += grupoTipo(c.tipo) == QLatin1String("BANCO");
  }
  const qint64 consolidado = deps_.financeiro ? deps_.financeiro->saldoTotalConsolidadoCentavos() : 0;
  cartoes_->addWidget(cartao(QStringLiteral("locaisConsolidado"), QStringLiteral("Saldo Consolidado"),
                             lcsDinheiro(consolidado), consolidado < 0 ? kVermelho : kVerde,
                             QStringLiteral("total em todas as contas")));
  cartoes_->addWidget(cartao(QStringLiteral("locaisTotal"), QStringLiteral("Total de Contas"),
                             QString::number(todas.size()), kTexto, QStringLiteral("%1 ativas").arg(ativas)));
  cartoes_->addWidget(cartao(QStringLiteral("locaisCaixas"), QStringLiteral("Caixas Físicos"), QString::number(caixas),
                             kTexto, QStringLiteral("gavetas e balcões")));
  cartoes_->addWidget(cartao(QStringLiteral("locaisBancos"), QStringLiteral("Contas Bancárias"),
                             QString::number(bancos), kTexto, QStringLiteral("corrente e poupança")));
  QList<QVariantMap> linhas;
  // Each row is a map of ready text under the keys the columns read. The agency cell shows a dash
  // for the half that is missing, so agency 0001 without an account number reads "0001 / -", and a
  // single long dash when both are missing. "negativo" has no column of its own and only picks the
  // colour of the balance.
  for (const LocalContaModel& c : filtradas())
    linhas << QVariantMap{{QStringLiteral("codigo"), codigoExibido(c)},
                          {QStringLiteral("nome"), c.nome},
                          {QStringLiteral("tipo"), tipoFormatado(c.tipo)},
                          {QStringLiteral("banco"), c.bancoNome.value_or(QStringLiteral("—"))},
                          {QStringLiteral("agencia"), c.agencia || c.conta ? c.agencia.value_or(QStringLiteral("-")) +
                                                                                 QStringLiteral(" / ") +
                                                                                 c.conta.value_or(QStringLiteral("-"))
                                                                           : QStringLiteral("—")},
                          {QStringLiteral("saldo"), lcsDinheiro(c.saldoAtualCentavos)},
                          {QStringLiteral("negativo"), c.saldoAtualCentavos < 0},
                          {QStringLiteral("status"), c.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")}};
  tabela_->setLoading(deps_.financeiro && deps_.financeiro->isCarregando());
  tabela_->setItems(linhas);
  // The total is the number of rows left after filtering, not the number of accounts loaded.
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
}

// Exports what the table shows, in the same order. Unlike the table, agency and account have
// separate columns, and missing values stay empty instead of becoming dashes.
ExportService::Listagem LocaisContaScreen::listagem() const {
  ExportService::Listagem out;
  out.nomeArquivo = QStringLiteral("locais_conta");
  out.titulo = QStringLiteral("Locais de Contas & Bancos");
  out.colunas = {QStringLiteral("Código"),
                 QStringLiteral("Nome"),
                 QStringLiteral("Tipo"),
                 QStringLiteral("Banco"),
                 QStringLiteral("Agência"),
                 QStringLiteral("Conta"),
                 QStringLiteral("Saldo Atual (R$)"),
                 QStringLiteral("Situação")};
  for (const LocalContaModel& c : filtradas())
    out.linhas << QStringList{codigoExibido(c),
                              c.nome,
                              lcsExportTipo(c.tipo),
                              c.bancoNome.value_or(QString()),
                              c.agencia.value_or(QString()),
                              c.conta.value_or(QString()),
                              lcsDinheiro(c.saldoAtualCentavos, false),
                              c.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")};
  out.totais = {{QStringLiteral("Saldo Consolidado"),
                 lcsDinheiro(deps_.financeiro ? deps_.financeiro->saldoTotalConsolidadoCentavos() : 0)},
                {QStringLiteral("Total de Contas"), QString::number(out.linhas.size())}};
  return out;
}

// Relies on the list being page 0 and on at most one form in the stack, which then sits at page 1.
bool LocaisContaScreen::formularioAberto() const { return paginas_->currentIndex() == 1; }

// Opens a blank form without an account, or an edit form on the given one. A form still open is
// dropped with whatever was typed in it.
void LocaisContaScreen::abrirFormulario(const std::optional<LocalContaModel>& conta) {
  if (formulario_) {
    // Taken out at once so the new form does not land behind it as a third page. The deletion
    // waits for the event loop, since the call may come from a handler still running inside the
    // old form.
    paginas_->removeWidget(formulario_);
    formulario_->deleteLater();
  }
  formulario_ = construirFormulario(conta);
  AppListFormStack::open(paginas_, formulario_);
}

void LocaisContaScreen::fecharFormulario() {
  // The list is brought to the front before the form page is removed, so the stack does not pick
  // the next page itself.
  paginas_->setCurrentIndex(0);
  if (formulario_) {
    paginas_->removeWidget(formulario_);
    // Deleted later because this is usually reached from the form's own buttons, whose click
    // handlers have not returned yet.
    formulario_->deleteLater();
    // Cleared so that another close, or the next open, does not touch a form already on its way
    // out.
    formulario_ = nullptr;
  }
  // Shows the saved, deactivated or deleted account's new state, and also runs after a plain
  // cancel.
  redesenhar();
}

// Builds the page and wires its handlers; abrirFormulario() puts it in the stack and keeps the
// pointer. Having an account or not decides the titles, the suggested code, whether the balance
// can be typed and whether there is a delete button.
QWidget* LocaisContaScreen::construirFormulario(const std::optional<LocalContaModel>& conta) {
  QPointer<LocaisContaScreen> self(this);
  // Shared by the type dropdown, which writes it, and the save handler, which reads it. Both
  // outlive this function, so a local variable would not do.
  auto tipo = std::make_shared<QString>(conta ? conta->tipo : QStringLiteral("CONTA_CORRENTE"));
  // Counted once when the form opens, so switching the type changes the prefix of the suggested
  // code but not its number.
  const int carregadas = deps_.financeiro ? static_cast<int>(deps_.financeiro->locaisConta().size()) : 0;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("localContaForm"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(16, 12, 16, 12);
  AppPageHeader::Options h;
  h.title = conta ? QStringLiteral("Editar Local de Conta") : QStringLiteral("Novo Local de Conta / Banco");
  h.subtitle =
      QStringLiteral("Financeiro > Locais de Contas > ") + (conta ? QStringLiteral("Editar") : QStringLiteral("Novo"));
  h.onBack = [self] {
    if (self) self->fecharFormulario();
  };
  col->addWidget(new AppPageHeader(h));
  // Esc through the screen's keys: it closes the form with the focus anywhere in the window (the menu too)
  AppScreenShortcutActions teclas;
  teclas.onBack = AppAction(h.onBack);
  // Ctrl+S saves as the form's button does; the button is made below
  auto salvarPorTecla = std::make_shared<QPointer<AppButton>>();
  // The handler holds a shared slot that is still empty here and is filled once the button exists.
  // The slot is a guarded pointer, so a key pressed after the button is gone does nothing, and
  // neither does one pressed while the button is inactive.
  teclas.onSave = AppAction([salvarPorTecla] {
    if (*salvarPorTecla && (*salvarPorTecla)->isActive()) (*salvarPorTecla)->click();
  });
  new AppScreenShortcuts(w, std::move(teclas));
  QVBoxLayout* v = nullptr;
  col->addWidget(caixa(QStringLiteral("localContaDados"), &v));
  v->addWidget(rotulo(QStringLiteral("DADOS DA CONTA & TIPO"), QStringLiteral("font-weight:700;border:none;")));
  auto* l1 = new QHBoxLayout;
  AppTextField::Options oc;
  oc.label = QStringLiteral("Código");
  oc.readOnly = true;
  oc.initialValue =
      conta && conta->codigo && !conta->codigo->isEmpty() ? *conta->codigo : sugerirCodigo(*tipo, carregadas);
  auto* codigo = new AppTextField(oc);
  codigo->setObjectName(QStringLiteral("localContaCodigo"));
  codigo->setFixedWidth(160);
  l1->addWidget(codigo);
  // Made ahead of its fields because the type handler below captures it. It gets its layout and
  // its place in the form further down.
  QWidget* bancarios = new QWidget;
  AppDropdown::Options ot;
  ot.label = QStringLiteral("Tipo de Conta");
  ot.items = {{QStringLiteral("CAIXA_FISICO"), QStringLiteral("Caixa Físico (Balcão/Gaveta)"), {}},
              {QStringLiteral("CONTA_CORRENTE"), QStringLiteral("Conta Corrente Bancária"), {}},
              {QStringLiteral("POUPANCA"), QStringLiteral("Conta Poupança"), {}},
              {QStringLiteral("CARTEIRA_DIGITAL"), QStringLiteral("Carteira Digital / Gateway"), {}},
              {QStringLiteral("COFRE"), QStringLiteral("Cofre da Empresa"), {}}};
  ot.value = *tipo;
  const bool nova = !conta;
  ot.onChanged = [tipo, codigo, bancarios, nova, carregadas](const QVariant& x) {
    if (!x.isValid()) return;
    *tipo = x.toString();
    // Only CAIXA_FISICO hides the bank fields; a COFRE keeps them. Hiding does not clear them, so
    // going back to a bank type brings the typed text back.
    bancarios->setVisible(*tipo != QLatin1String("CAIXA_FISICO"));
    // An existing account keeps its code when its type changes.
    if (nova) codigo->setText(sugerirCodigo(*tipo, carregadas));
  };
  auto* tipoDd = new AppDropdown(ot);
  tipoDd->setObjectName(QStringLiteral("localContaTipo"));
  l1->addWidget(tipoDd, 1);
  AppTextField::Options on;
  on.label = QStringLiteral("Nome Identificador");
  on.isRequired = true;
  on.hint = QStringLiteral("Ex: Caixa Loja, Banco Inter PJ");
  on.initialValue = conta ? conta->nome : QString();
  // the form opens on the name: a name typed at once never picks a type by its letters
  on.autofocus = true;
  auto* nome = new AppTextField(on);
  nome->setObjectName(QStringLiteral("localContaNome"));
  l1->addWidget(nome, 2);
  v->addLayout(l1);
  AppTextField::Options od;
  od.label = QStringLiteral("Descrição");
  od.initialValue = conta ? conta->descricao.value_or(QString()) : QString();
  auto* desc = new AppTextField(od);
  v->addWidget(desc);
  auto* bl = new QHBoxLayout(bancarios);
  bl->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options ob;
  ob.label = QStringLiteral("Instituição Bancária");
  ob.hint = QStringLiteral("Ex: Banco do Brasil, Itaú, Nubank, Caixa");
  ob.initialValue = conta ? conta->bancoNome.value_or(QString()) : QString();
  auto* banco = new AppTextField(ob);
  AppTextField::Options oa;
  oa.label = QStringLiteral("Agência");
  oa.hint = QStringLiteral("0000-0");
  oa.initialValue = conta ? conta->agencia.value_or(QString()) : QString();
  auto* agencia = new AppTextField(oa);
  AppTextField::Options ocn;
  ocn.label = QStringLiteral("Nº Conta");
  ocn.hint = QStringLiteral("00000-0");
  ocn.initialValue = conta ? conta->conta.value_or(QString()) : QString();
  auto* numero = new AppTextField(ocn);
  bl->addWidget(banco, 3);
  bl->addWidget(agencia, 2);
  bl->addWidget(numero, 2);
  // shown only once it is in the form: shown before, it would open as a window of its own
  v->addWidget(bancarios);
  // Sets the opening state by hand, because the dropdown handler runs only on a change.
  bancarios->setVisible(*tipo != QLatin1String("CAIXA_FISICO"));
  AppTextField::Options os;
  os.label = conta ? QStringLiteral("Saldo Atual") : QStringLiteral("Saldo Inicial de Abertura");
  os.hint = QStringLiteral("0,00");
  // the balance of an existing account moves only by its postings
  os.note = conta ? QStringLiteral("Ajuste o saldo por um lançamento no Livro Caixa.") : QString();
  os.initialValue = conta ? lcsDinheiro(conta->saldoAtualCentavos, false) : QStringLiteral("0,00");
  auto* saldo = new AppCurrencyField(os);
  saldo->setObjectName(QStringLiteral("localContaSaldo"));
  saldo->input()->setReadOnly(conta.has_value());  // the money field itself is always editable
  v->addWidget(saldo);
  auto* ativo = new QCheckBox(QStringLiteral("Ativa para Movimentações"));
  ativo->setObjectName(QStringLiteral("localContaAtiva"));
  ativo->setChecked(conta ? conta->ativo : true);
  v->addWidget(ativo);
  auto* rodape = new QHBoxLayout;
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fecharFormulario();
  });
  auto* salvar =
      AppButton::primary(conta ? QStringLiteral("Salvar Alterações") : QStringLiteral("Cadastrar Conta"), {});
  salvar->setObjectName(QStringLiteral("localContaSalvar"));
  *salvarPorTecla = salvar;
  rodape->addWidget(cancelar);
  rodape->addStretch(1);
  if (conta) {
    const LocalContaModel c = *conta;
    auto* excluir = AppButton::danger(QStringLiteral("Excluir Conta"), [self, c] {
      if (self) self->excluir(c);
    });
    excluir->setObjectName(QStringLiteral("localContaExcluir"));
    rodape->addWidget(excluir);
  }
  rodape->addWidget(salvar);
  col->addLayout(rodape);
  col->addStretch(1);
  // Checks the name, builds the record, saves it and closes the form. The field pointers are
  // captured bare, which holds because this handler belongs to a button in the same form as the
  // fields.
  salvar->setOnPressed([self, conta, tipo, codigo, nome, desc, banco, agencia, numero, saldo, ativo, salvar] {
    if (!self || !self->deps_.financeiro) return;
    if (nome->text().trimmed().isEmpty()) {
      showBlurredPopup(self, QStringLiteral("Informe o nome identificador da conta."),
                       QStringLiteral("Nome Obrigatório"), PopupType::warning);
      return;
    }
    LocalContaModel m;
    if (conta) {
      // Starting from a copy keeps the id, the creation time, both balances and anything else the
      // form does not edit.
      m = *conta;
    } else {
      m.id = UuidUtil::v7();
      // Stored in UTC; codigoExibido() orders the accounts of a group by this time.
      m.criadoEm = QDateTime::currentDateTimeUtc();
      m.saldoInicialCentavos = CurrencyFormatter::parseToCentavos(saldo->text());
      // A new account has no postings yet, so its current balance starts equal to the opening one.
      m.saldoAtualCentavos = m.saldoInicialCentavos;
    }
    // Blank text is stored as no value, so a bank name of only spaces shows as a dash in the table
    // instead of an empty cell.
    const auto ouNada = [](const QString& t) {
      return t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t.trimmed());
    };
    m.codigo = ouNada(codigo->text());
    m.nome = nome->text().trimmed();
    m.descricao = ouNada(desc->text());
    m.tipo = *tipo;
    const bool fisico = *tipo == QLatin1String("CAIXA_FISICO");
    // A physical cash box has no bank data. The hidden fields may still hold text typed before the
    // type was switched, and this keeps it out of the record.
    m.bancoNome = fisico ? std::nullopt : ouNada(banco->text());
    m.agencia = fisico ? std::nullopt : ouNada(agencia->text());
    m.conta = fisico ? std::nullopt : ouNada(numero->text());
    m.ativo = ativo->isChecked();
    salvar->setLoading(true);
    const bool ok = self->deps_.financeiro->salvarLocalConta(m);
    // Released before the result is looked at, so after a failure the form stays open with its
    // text and the button can be pressed again.
    salvar->setLoading(false);
    if (!ok) {
      AppToast::error(self, self->deps_.financeiro->erro());
      return;
    }
    showBlurredPopup(self, QStringLiteral("Local de conta registrado com sucesso!"),
                     conta ? QStringLiteral("Conta Atualizada") : QStringLiteral("Conta Cadastrada"),
                     PopupType::success);
    self->fecharFormulario();
  });
  return w;
}

// An account goes only when it has neither uses nor balance. Zero balance with 3 postings is
// blocked, as is a balance of 1 centavo, even a negative one, with no postings; zero and zero
// leads to the question.
void LocaisContaScreen::excluir(const LocalContaModel& conta) {
  if (!deps_.financeiro) return;
  QPointer<LocaisContaScreen> self(this);
  const int usos = deps_.financeiro->usosLocalConta(conta.id);
  if (usos > 0 || conta.saldoAtualCentavos != 0) {
    // Offers deactivation in place of deletion, which keeps the postings tied to an account that
    // still exists.
    AppConfirmDialog::showBlocked(
        this, QStringLiteral("Não é possível excluir esta conta"),
        QStringLiteral("A conta \"") + conta.nome + QStringLiteral("\" possui saldo de ") +
            lcsDinheiro(conta.saldoAtualCentavos) + QStringLiteral(" e ") + QString::number(usos) +
            QStringLiteral(" movimentação(ões) vinculada(s).\n\nPara manter o histórico financeiro, inative a conta ao "
                           "invés de excluí-la."),
        QStringLiteral("Inativar Conta"), [self, conta] {
          if (!self || !self->deps_.financeiro) return;
          // Saves the account as it was handed to the form, with only the active flag changed;
          // text typed in the open form is not included.
          LocalContaModel m = conta;
          m.ativo = false;
          if (self->deps_.financeiro->salvarLocalConta(m)) {
            AppToast::success(self, QStringLiteral("Conta inativada com sucesso!"));
            self->fecharFormulario();
          } else {
            AppToast::error(self, self->deps_.financeiro->erro());
          }
        });
    // Without this return the delete question would open as well.
    return;
  }
  AppConfirmDialog::show(
      this, QStringLiteral("Excluir conta?"),
      QStringLiteral("A conta \"") + conta.nome +
          QStringLiteral("\" será excluída. Esta ação não poderá ser desfeita."),
      QStringLiteral("Excluir"),
      [self, conta](bool sim) {
        // The answer comes later, so the screen and the provider are checked again and not assumed
        // from the start of the method.
        if (!sim || !self || !self->deps_.financeiro) return;
        if (!self->deps_.financeiro->excluirLocalConta(conta.id)) {
          AppToast::error(self, self->deps_.financeiro->erro());
          // A refused deletion leaves the form open on the account.
          return;
        }
        AppToast::success(self, QStringLiteral("Conta excluída com sucesso!"));
        self->fecharFormulario();
      },
      {}, true);
}
