/*
 * Draws the cash register page from the cash and user providers and runs the dialogs that change
 * the session and the operating day. A change signalled by either provider leads to redesenhar,
 * which throws the four page sections away and builds them again from provider state and filtro_.
 * The filter lives in the screen and not in its widgets, so it survives those rebuilds. A dialog's
 * confirm action calls the cash provider, then closes through sucesso or stays open through
 * erroDoCaixa. Providers can be injected or found later through the parent chain, and the page is
 * also drawn without them.
 */
#include "screens/caixa/caixa_screen.h"

#include "core/constants/app_colors.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/theme/app_style.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/usuario_provider.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_flow_layout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace CaixaUi;

// ---- filter ----------------------------------------------------------------------

FiltroPeriodosCaixa FiltroPeriodosCaixa::inicial(const QDateTime& agora) {
  // The default window is the last 30 days: 30 x 86400 = 2592000 seconds before agora, up to agora
  // itself. The remaining filter fields keep the defaults of the struct.
  FiltroPeriodosCaixa f;
  f.inicio = agora.addSecs(-2592000);
  f.fim = agora;
  return f;
}

// Either sign is enough, so a session that carries a shift name counts as a shift whatever its
// tipoPeriodo says. The filter and the table's type chip both ask here, which keeps the rows shown
// under "Turno" and their chips in agreement.
bool FiltroPeriodosCaixa::ehTurno(const CaixaModel& c) {
  return c.tipoPeriodo == QStringLiteral("TURNO") || c.turnoNome.has_value();
}

QList<CaixaModel> FiltroPeriodosCaixa::aplicar(const QList<CaixaModel>& historico,
                                               const QMap<QString, QString>& nomes) const {
  // Trimmed and lowered once here; the fields compared below are lowered as well, so the search
  // ignores case. A search of blanks only becomes empty and is skipped.
  const QString termo = busca.trimmed().toLower();
  QList<CaixaModel> out;
  for (const CaixaModel& c : historico) {
    // Both limits are inclusive and the end is stretched by one day (86400 s), so that the chosen
    // last day counts in full. With an end of 00:00 on the 10th, a session opened at 18:00 on the
    // 10th passes, because the limit is 00:00 on the 11th.
    if (c.dataAbertura < inicio || c.dataAbertura > fim.addSecs(86400)) continue;
    if (status == QStringLiteral("Aberto") && c.status != CaixaModel::kAberto) continue;
    if (status == QStringLiteral("Fechado") && !c.isFechado()) continue;
    if (status == QStringLiteral("Em conferência") && c.status != CaixaModel::kEmConferencia) continue;
    if (tipoPeriodo == QStringLiteral("Turno") && !ehTurno(c)) continue;
    if (tipoPeriodo == QStringLiteral("Padrão") && ehTurno(c)) continue;
    // A session without a shift name is compared as an empty text, so choosing a named shift
    // leaves it out.
    if (turno != QStringLiteral("Todos") && c.turnoNome.value_or(QString()) != turno) continue;
    const QString uid = c.usuarioId.value_or(QString());
    // The choice is a name, not an id: users who share a name are filtered together. An id missing
    // from `nomes` stands in for its own name, the same fallback the table uses for the operator
    // column.
    if (operador != QStringLiteral("Todos") && nomes.value(uid, uid) != operador) continue;
    // every session is terminal "01"
    if (terminal != QStringLiteral("Todos") && terminal != QStringLiteral("01")) continue;
    // One hit in the session number, the operator's name or the session id is enough. The name is
    // looked up without the id fallback, so an unknown operator gives an empty text that no search
    // term matches.
    if (!termo.isEmpty() && !c.numeroSessao.value_or(QString()).toLower().contains(termo) &&
        !nomes.value(uid).toLower().contains(termo) && !c.id.toLower().contains(termo))
      continue;
    out << c;
  }
  return out;
}

// ---- action dialog -----------------------------------------------------------------

CaixaAcaoDialog::CaixaAcaoDialog(QWidget* context, Config config) : AppOverlayDialog(context, 0.45, true) {
  // The extra 48 is the left and right margin of the card's layout, 24 + 24. A content width of
  // 520 thus gives a card of at most 568; changing the margins below means changing this sum too.
  setCardMaxWidth(config.largura + 48);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(config.icone, config.cor));
  cab->addWidget(texto(config.titulo, 17, true), 1);
  v->addLayout(cab);
  auto* corpo = new QWidget;
  corpo->setFixedWidth(config.largura);
  // The callers fill this layout through conteudo() after construction. It sits between the title
  // and the buttons, so what they add never lands below the actions.
  conteudo_ = new QVBoxLayout(corpo);
  conteudo_->setContentsMargins(0, 0, 0, 0);
  conteudo_->setSpacing(10);
  v->addWidget(corpo);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  // The button ends the dialog with done() and does not pass through reject(), so the guard there
  // does not cover it. That is why setProcessando has to disable this button while an operation
  // runs.
  cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), [this] { done(QDialog::Rejected); });
  cancelar_->setIconName(QStringLiteral("close"));
  cancelar_->setShortcutLabel(QStringLiteral("ESC"));
  acoes->addWidget(cancelar_);
  confirmar_ = AppButton::primary(config.rotuloConfirmar.toUpper(), [this] { confirmar(); });
  confirmar_->setIconName(config.iconeConfirmar);
  confirmar_->setBackgroundColor(config.cor);
  confirmar_->setMinimumHeight(46);
  acoes->addWidget(confirmar_);
  v->addLayout(acoes);
}

// Brackets a provider call: the callers set true before it and false after it. The flag stops a
// second confirm and the reject path, while the dismiss, loading and button states show the same
// to the user. Leaving out the closing call would keep the dialog locked after a refused
// operation.
void CaixaAcaoDialog::setProcessando(bool p) {
  processando_ = p;
  setDismissible(!p);
  confirmar_->setLoading(p);
  cancelar_->setActionEnabled(!p);
}

void CaixaAcaoDialog::confirmar() {
  // A confirm that arrives while the first is still running would repeat a cash operation, so it
  // is dropped. Until setAcao has supplied an action, confirming does nothing.
  if (processando_ || !acao_) return;
  acao_();
}

void CaixaAcaoDialog::reject() {
  if (processando_) return;  // nothing typed is lost while the operation runs
  AppOverlayDialog::reject();
}

// ---- screen -----------------------------------------------------------------------

CaixaScreen::CaixaScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // A caller may inject a fixed moment; without a valid one the current time is used. This must
  // come before the filter is built, since the default period is counted back from it.
  if (!deps_.agora.isValid()) deps_.agora = QDateTime::currentDateTime();
  filtro_ = FiltroPeriodosCaixa::inicial(deps_.agora);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("caixaScreen"));
  setStyleSheet(QStringLiteral("QWidget#caixaScreen{background:#F8FAFC;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setStyleSheet(QStringLiteral("QScrollArea{background:#F8FAFC;}"));
  auto* pagina = new QWidget;
  pagina->setObjectName(QStringLiteral("caixaPagina"));
  pagina->setStyleSheet(QStringLiteral("QWidget#caixaPagina{background:#F8FAFC;}"));
  pagina_ = new QVBoxLayout(pagina);
  pagina_->setContentsMargins(24, 20, 24, 24);
  pagina_->setSpacing(16);
  // The stretch stays last and pushes the sections to the top. The four sections are inserted
  // before it at fixed positions: header 0, filters 1, indicators 2, table 3.
  pagina_->addStretch();
  area->setWidget(pagina);
  raiz->addWidget(area);

  // the whole window: the keys work with the focus on the side menu or the header too
  AppScreenShortcutActions teclas;
  // The pointer is tested at key time because redesenhar replaces the search field on each
  // rebuild; the action must not hold on to one particular field.
  teclas.onSearch = AppAction([this] {
    if (busca_) busca_->setFocus();
  });
  teclas.onNew = AppAction([this] { abrirModalAbertura(); });
  // The session is read when the key is pressed, not when the shortcut is registered. Open and
  // in-conference sessions lead to the closing dialog, as with the header's main button, and
  // anything else to the opening dialog.
  teclas.onHelp = AppAction([this] {
    const auto& c = deps_.caixa ? deps_.caixa->caixaAtual() : std::optional<CaixaModel>();
    if (c && (c->isAberto() || c->isEmConferencia()))
      abrirModalFechamento();
    else
      abrirModalAbertura();
  });
  teclas.extraShortcuts = {{QKeySequence(Qt::Key_F6), AppAction([this] { abrirModalSangria(); })},
                           {QKeySequence(Qt::Key_F7), AppAction([this] { abrirModalSuprimento(); })},
                           {QKeySequence(Qt::Key_F8), AppAction([this] {
                              if (deps_.caixa && deps_.caixa->diaOperacionalAtual())
                                abrirModalEncerrarDiaOperacional();
                              else
                                abrirModalNovoDiaOperacional();
                            })}};
  new AppScreenShortcuts(this, std::move(teclas));
  // Only injected providers are connected here. Those found later are connected in
  // resolverDependencias, which touches just the missing ones, so a provider does not get two
  // connections and one change does not redraw the page twice.
  if (deps_.caixa) connect(deps_.caixa.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  if (deps_.usuarios) connect(deps_.usuarios.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  // The first drawing happens before any loading, so the page has its full structure, with zeros
  // and an empty table where data is missing, by the time it is shown.
  redesenhar();
}

CaixaScreen::~CaixaScreen() = default;

// Fills in whichever provider was not injected by climbing the parents to the MainLayout and
// asking its registry. It runs after the first show and not in the constructor, when the screen
// may not yet sit inside that layout. With no layout or no registry the providers stay empty, and
// the rest of the screen tests for that.
void CaixaScreen::resolverDependencias() {
  if (deps_.caixa && deps_.usuarios) return;
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  if (!deps_.caixa) {
    deps_.caixa = layout->registry()->as<CaixaProvider>(HolderId::caixa);
    if (deps_.caixa) connect(deps_.caixa.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  }
  if (!deps_.usuarios) {
    deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
    if (deps_.usuarios) connect(deps_.usuarios.data(), &AppStateHolder::changed, this, [this] { redesenhar(); });
  }
}

// Focus is taken on every show, but the data is loaded once. The flag is set before the load is
// queued, so a second show event arriving before the timer fires cannot queue another. The timer
// is bound to this object and dies with it.
void CaixaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus();
  if (carregado_) return;
  carregado_ = true;
  // after the first frame
  QTimer::singleShot(0, this, [this] { carregarDados(); });
}

// Providers are resolved, and thereby connected, before the loads start, so that changes signalled
// during loading already redraw the page.
void CaixaScreen::carregarDados() {
  resolverDependencias();
  if (deps_.caixa) {
    deps_.caixa->carregarCaixaAberto();
    deps_.caixa->carregarHistoricoCaixas();
    deps_.caixa->carregarHistoricoDias();
  }
  if (deps_.usuarios) deps_.usuarios->carregarUsuarios();
  // without the cash holder (a frame under test) the screen reads nothing of its own
  if (!deps_.caixa) return redesenhar();
  // A failure to read the shifts must not take the page down: the exception ends here and turnos_
  // keeps its previous content.
  try {
    turnos_ = deps_.caixa->lerTurnos();
  } catch (const std::exception&) {
    // the shift filter then offers only "Todos"
  }
  // The shifts are stored in the screen itself, so a provider's change signal does not announce
  // them. This last redraw is what brings them into the shift filter.
  redesenhar();
}

// Maps user id to name for the filter and the table. Without the user provider the map is empty
// and the callers fall back to showing the id.
QMap<QString, QString> CaixaScreen::nomesOperadores() const {
  QMap<QString, QString> m;
  if (deps_.usuarios)
    for (const auto& u : deps_.usuarios->usuarios()) m.insert(u.id, u.nome);
  return m;
}

// The author handed to the provider with the cash operations. With nobody logged in it is nullopt
// and not an empty id, and the operation is still attempted.
std::optional<QString> CaixaScreen::usuarioAtualId() const {
  if (deps_.usuarios && deps_.usuarios->usuarioLogado()) return deps_.usuarios->usuarioLogado()->id;
  return std::nullopt;
}

// All four sections are discarded first and then built in page order. The order matters because of
// the fixed insert positions: if the indicators came right after the header, position 2 would fall
// behind the stretch, as only the header and the stretch would be in the layout.
void CaixaScreen::redesenhar() {
  for (QWidget** w : {&cabecalho_, &filtros_, &indicadores_, &tabela_}) descartar(*w);
  // The field goes away with the filter panel, so its pointer is dropped at the same moment.
  // montarFiltros sets the new one.
  busca_ = nullptr;
  montarCabecalho();
  montarFiltros();
  montarIndicadores();
  montarTabela();
}

// Takes the pointer by reference so that the member itself ends up null; a section never built is
// ignored. Deletion waits for the event loop, which keeps a widget alive while one of its own
// handlers may still be running. Until then it is out of the layout and hidden, so the old and the
// new section are not seen together.
void CaixaScreen::descartar(QWidget*& w) {
  if (!w) return;
  pagina_->removeWidget(w);
  w->hide();
  w->deleteLater();
  w = nullptr;
}

QString CaixaScreen::rotuloBotaoDia() const { return botaoDia_ ? botaoDia_->label() : QString(); }
QString CaixaScreen::rotuloBotaoCaixa() const { return botaoCaixa_ ? botaoCaixa_->label() : QString(); }
// Labels and values are refilled together by montarIndicadores, so the same index in both lists
// refers to the same indicator.
QStringList CaixaScreen::rotulosIndicadores() const { return rotulosIndicadores_; }
QStringList CaixaScreen::valoresIndicadores() const { return valoresIndicadores_; }

void CaixaScreen::montarCabecalho() {
  cabecalho_ = new QWidget;
  auto* h = new QHBoxLayout(cabecalho_);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(selo(QStringLiteral("point_of_sale"), AppColors::primary(), 44));
  auto* t = new QVBoxLayout;
  t->addWidget(texto(QStringLiteral("Caixa"), 22, true));
  t->addWidget(texto(QStringLiteral("Acompanhe o período de caixa, movimentações e histórico."), 13, false, kCxCinza));
  auto* titulo = new QWidget;
  titulo->setMinimumWidth(220);
  titulo->setLayout(t);
  h->addWidget(titulo);
  // The conditional mixes the provider's value with an empty optional and so yields a temporary;
  // the const reference keeps it alive until the end of the method. `c` is therefore a snapshot,
  // not a view of the provider's state.
  const auto& c = deps_.caixa ? deps_.caixa->caixaAtual() : std::optional<CaixaModel>();
  // A session in conference still counts as active: it has not been closed, so the button has to
  // offer closing and not a new opening.
  const bool sessaoAtiva = c && (c->isAberto() || c->isEmConferencia());
  const auto& dia = deps_.caixa ? deps_.caixa->diaOperacionalAtual() : std::optional<DiaOperacionalModel>();
  const bool diaAberto = dia && dia->isAberto();

  auto* sangria = AppButton::danger(QStringLiteral("Sangria"), [this] { abrirModalSangria(); });
  sangria->setEmphasis(AppButtonEmphasis::standard);
  sangria->setForegroundColor(kCxVermelho);
  sangria->setIconName(QStringLiteral("remove_circle"));
  sangria->setShortcutLabel(QStringLiteral("F6"));
  auto* suprimento = AppButton::secondary(QStringLiteral("Suprimento"), [this] { abrirModalSuprimento(); });
  suprimento->setIconName(QStringLiteral("payments"));
  suprimento->setShortcutLabel(QStringLiteral("F7"));
  // Text and action both come from diaAberto as it was when the header was built, and the lambda
  // keeps a copy. They cannot disagree with each other, and a provider change rebuilds the header
  // with fresh values.
  botaoDia_ =
      AppButton::secondary(diaAberto ? QStringLiteral("Encerrar Dia") : QStringLiteral("Abrir Dia"), [this, diaAberto] {
        if (diaAberto)
          abrirModalEncerrarDiaOperacional();
        else
          abrirModalNovoDiaOperacional();
      });
  botaoDia_->setIconName(QStringLiteral("calendar_today"));
  botaoDia_->setShortcutLabel(QStringLiteral("F8"));
  botaoCaixa_ = AppButton::primary(sessaoAtiva ? QStringLiteral("Fechar Caixa") : QStringLiteral("Abrir Caixa"),
                                   [this, sessaoAtiva] {
                                     if (sessaoAtiva)
                                       abrirModalFechamento();
                                     else
                                       abrirModalAbertura();
                                   });
  botaoCaixa_->setIconName(sessaoAtiva ? QStringLiteral("lock") : QStringLiteral("lock_open"));
  botaoCaixa_->setShortcutLabel(QStringLiteral("F9"));
  auto* grupo = new QWidget;
  auto* fluxo = new AppFlowLayout(grupo, 10, Qt::AlignRight);
  for (auto* b : {sangria, suprimento, botaoDia_, botaoCaixa_}) fluxo->addWidget(b);
  // When the window is narrow the buttons may need more than one line, so the group's height
  // depends on its width. The policy declares this to the surrounding layout.
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  grupo->setSizePolicy(sp);
  h->addWidget(grupo, 1);
  pagina_->insertWidget(0, cabecalho_);
}

// Without a session the amounts read from it are shown as zero. The amounts are whole centavos, so
// 12345 stands for 123.45 reais, and only the formatter turns them into text.
void CaixaScreen::montarIndicadores() {
  indicadores_ = caixaBorda();
  auto* h = new QHBoxLayout(indicadores_);
  h->setContentsMargins(8, 14, 8, 14);
  const auto& c = deps_.caixa ? deps_.caixa->caixaAtual() : std::optional<CaixaModel>();
  struct Item {
    QString rotulo, legenda;
    qint64 valor;
  };
  QList<Item> itens{
      {QStringLiteral("Saldo inicial"), QStringLiteral("fundo de troco"), c ? c->valorAberturaCentavos : 0},
      {QStringLiteral("Total de vendas"), QStringLiteral("faturado na sessão"), c ? c->totalVendasCentavos : 0},
      {QStringLiteral("Suprimentos"), QStringLiteral("reforços de gaveta"), c ? c->suprimentosCentavos : 0},
      {QStringLiteral("Sangrias"), QStringLiteral("retiradas da gaveta"), c ? c->sangriasCentavos : 0}};
  // Refunds get a cell only when there are some, so the strip has five or six cells. Code that
  // reads the indicator lists should look up the label and not rely on a fixed position.
  if (c && c->devolucoesCentavos > 0)
    itens << Item{QStringLiteral("Devoluções"), QStringLiteral("saídas de estorno"), c->devolucoesCentavos};
  // The balance comes from the provider and is not added up from the cells before it. It has to be
  // appended last, since the loop below colours the final cell green as the balance.
  itens << Item{QStringLiteral("Saldo atual"), QStringLiteral("gaveta em dinheiro"),
                deps_.caixa ? deps_.caixa->dinheiroEsperadoCentavos() : 0};
  rotulosIndicadores_.clear();
  valoresIndicadores_.clear();
  for (int i = 0; i < itens.size(); ++i) {
    // A separator precedes each cell except the first, so five cells get four lines.
    if (i > 0) {
      auto* sep = new QFrame;
      sep->setFixedWidth(1);
      sep->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
      h->addWidget(sep);
    }
    auto* cel = new QVBoxLayout;
    cel->setContentsMargins(12, 0, 12, 0);
    cel->addWidget(texto(itens[i].rotulo, 12, true, kCxCinza));
    const QString valor = CurrencyFormatter::formatCentavos(itens[i].valor);
    cel->addWidget(texto(valor, 20, true, i == itens.size() - 1 ? kCxVerde : kCxTexto));
    cel->addWidget(texto(itens[i].legenda, 11, false, kCxCinza));
    h->addLayout(cel, 1);
    rotulosIndicadores_ << itens[i].rotulo;
    valoresIndicadores_ << valor;
  }
  pagina_->insertWidget(2, indicadores_);
}

// Builds the filter panel from filtro_. The controls hold no state of their own that matters: each
// change is written to filtro_ first, and the next rebuild shows it again.
void CaixaScreen::montarFiltros() {
  filtros_ = caixaBorda();
  auto* v = new QVBoxLayout(filtros_);
  v->setContentsMargins(16, 12, 16, 14);
  auto* topo = new QHBoxLayout;
  topo->addWidget(icone(QStringLiteral("filter_list"), 18, kCxCinza));
  topo->addWidget(texto(QStringLiteral("Filtros"), 14, true));
  topo->addStretch();
  auto* limpar = new QPushButton(QStringLiteral("Limpar filtros"));
  limpar->setFlat(true);
  limpar->setCursor(Qt::PointingHandCursor);
  limpar->setStyleSheet(QStringLiteral("color:#2563EB;font-weight:600;border:none;"));
  // The period is counted from the moment of the click, so a screen left open for hours gets a
  // current window. The rebuild is queued because it discards the panel that holds this very
  // button, whose click is still being handled.
  connect(limpar, &QPushButton::clicked, this, [this] {
    FiltroPeriodosCaixa f = FiltroPeriodosCaixa::inicial(QDateTime::currentDateTime());
    QTimer::singleShot(0, this, [this, f] { aplicarFiltro(f); });
  });
  topo->addWidget(limpar);
  v->addLayout(topo);

  auto* filtrosLinha = new QWidget;
  auto* linha = new AppFlowLayout(filtrosLinha, 12);
  // Puts a control under its small caption and gives it a fixed size, so the controls line up when
  // they wrap. An empty caption adds no label, as with the search field. Capturing by reference is
  // fine because the helper is called only inside this method.
  const auto caixaFiltro = [&](const QString& rotulo, QWidget* controle, int largura) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    if (!rotulo.isEmpty()) l->addWidget(texto(rotulo, 11, true, kCxCinza));
    controle->setFixedWidth(largura);
    controle->setFixedHeight(40);
    l->addWidget(controle);
    linha->addWidget(w);
  };
  auto* periodo = new QPushButton(QStringLiteral("%1 — %2").arg(filtro_.inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                                                filtro_.fim.toString(QStringLiteral("dd/MM/yyyy"))));
  periodo->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid #CBD5E1;border-radius:8px;background:white;"
                     "text-align:left;padding-left:8px;color:#0F172A;}"));
  connect(periodo, &QPushButton::clicked, this, [this] { selecionarPeriodo(); });
  caixaFiltro(QStringLiteral("Período"), periodo, 200);

  // Names are listed once even when several users share one, which matches the comparison by name
  // in FiltroPeriodosCaixa::aplicar.
  QStringList operadores{QStringLiteral("Todos")};
  if (deps_.usuarios)
    for (const auto& u : deps_.usuarios->usuarios())
      if (!operadores.contains(u.nome)) operadores << u.nome;
  QStringList turnos{QStringLiteral("Todos")};
  for (const auto& t : turnos_)
    if (!turnos.contains(t.nome)) turnos << t.nome;

  // One helper serves all the drop-downs: `campo` points to the member of the filter that the
  // drop-down reads and writes. A new text filter needs a member, a call here and a test in
  // aplicar.
  const auto combo = [&](const QString& rotulo, const QStringList& opcoes, QString FiltroPeriodosCaixa::*campo,
                         int largura) {
    AppFilterDropdown::Options o;
    for (const QString& op : opcoes) o.items << AppFilterEntry{op, op};
    // a choice no longer offered shows as the first option
    o.value = opcoes.contains(filtro_.*campo) ? filtro_.*campo : opcoes.first();
    // The callback outlives this method, so it captures `this` and the member pointer by value.
    // The filter is updated at once, but the redraw is queued, because it removes the drop-down
    // that is still reporting its change.
    o.onChanged = [this, campo](const QVariant& v) {
      filtro_.*campo = v.toString();
      QTimer::singleShot(0, this, [this] { redesenhar(); });
    };
    auto* c = new AppFilterDropdown(o);
    // Gives each drop-down a name that can be looked up, for example "filtroStatus". Changing a
    // caption changes this name too.
    c->setObjectName(QStringLiteral("filtro") + rotulo);
    caixaFiltro(rotulo, c, largura);
  };
  combo(QStringLiteral("Empresa"), {QStringLiteral("Todas"), QStringLiteral("Matriz"), QStringLiteral("Filial 01")},
        &FiltroPeriodosCaixa::empresa, 140);
  combo(QStringLiteral("Terminal"),
        {QStringLiteral("Todos"), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")},
        &FiltroPeriodosCaixa::terminal, 120);
  combo(QStringLiteral("Operador"), operadores, &FiltroPeriodosCaixa::operador, 150);
  combo(QStringLiteral("Turno"), turnos, &FiltroPeriodosCaixa::turno, 130);
  combo(
      QStringLiteral("Status"),
      {QStringLiteral("Todos"), QStringLiteral("Aberto"), QStringLiteral("Fechado"), QStringLiteral("Em conferência")},
      &FiltroPeriodosCaixa::status, 130);
  combo(QStringLiteral("Tipo de período"), {QStringLiteral("Todos"), QStringLiteral("Turno"), QStringLiteral("Padrão")},
        &FiltroPeriodosCaixa::tipoPeriodo, 140);
  // The field starts with the text kept in the filter, so a rebuild caused by a provider does not
  // wipe what was typed.
  busca_ = new QLineEdit(filtro_.busca);
  busca_->setPlaceholderText(QStringLiteral("Buscar por período, operador ou terminal..."));
  busca_->setStyleSheet(
      QStringLiteral("QLineEdit{border:1px solid #CBD5E1;border-radius:8px;background:white;"
                     "padding-left:8px;}"));
  AppStyle::semFolgaVertical(busca_);
  auto* f1 = new QLabel(QStringLiteral("F1"));
  f1->setStyleSheet(
      QStringLiteral("color:#64748B;background:#F1F5F9;border-radius:4px;padding:1px 5px;font-size:10px;"));
  // The icon and the key hint lie inside the field, on a layout of its own. The text margins set
  // below keep the typed text from running under them: 22 on the left for the icon, 26 on the
  // right for the hint.
  auto* dentro = new QHBoxLayout(busca_);
  dentro->setContentsMargins(8, 0, 8, 0);
  auto* lupa = icone(QStringLiteral("search"), 18, kCxCinza);
  dentro->addWidget(lupa);
  dentro->addStretch();
  dentro->addWidget(f1);
  busca_->setTextMargins(22, 0, 26, 0);
  // textEdited fires for the user's typing but not for text set by code, so filling the field does
  // not start a search.
  connect(busca_, &QLineEdit::textEdited, this, [this](const QString& t) {
    filtro_.busca = t;
    // the table alone is rebuilt so the field keeps its focus
    descartar(tabela_);
    montarTabela();
  });
  caixaFiltro(QString(), busca_, 280);
  v->addWidget(filtrosLinha);
  pagina_->insertWidget(1, filtros_);
}

// Nothing is written to filtro_ until both dates are chosen: the start travels in the second
// lambda as `de`. The QPointer guards the steps that run later, when the screen may be gone.
void CaixaScreen::selecionarPeriodo() {
  // start, then end; a cancelled picker leaves the period as it was
  const QDateTime primeiro(QDate(2020, 1, 1), QTime(0, 0));
  const QDateTime ultimo(QDate(2035, 1, 1), QTime(0, 0));
  auto* inicio = new CustomDatePickerDialog(this, filtro_.inicio, primeiro, ultimo);
  QPointer<CaixaScreen> self(this);
  connect(inicio, &CustomDatePickerDialog::dateChosen, this, [self, ultimo](const QDateTime& de) {
    if (!self) return;
    // The end picker opens at the later of the old end and the new start, and its lower limit is
    // the start. For a period of 1 to 31 March and a new start of 15 April, it opens at 15 April,
    // so the end cannot precede the start.
    auto* fim = new CustomDatePickerDialog(self, std::max(self->filtro_.fim, de), de, ultimo);
    QObject::connect(fim, &CustomDatePickerDialog::dateChosen, self, [self, de](const QDateTime& ate) {
      if (!self) return;
      // The copy is taken when the end is chosen and only its dates change, so operator, status
      // and search text are kept. Applying it waits until the picker's signal has returned.
      FiltroPeriodosCaixa f = self->filtro_;
      f.inicio = de;
      f.fim = ate;
      QTimer::singleShot(0, self, [self, f] {
        if (self) self->aplicarFiltro(f);
      });
    });
    fim->openOver();
  });
  inicio->openOver();
}

// Replaces the whole filter, not just the fields that differ. Callers that want to keep the other
// criteria must start from a copy of filtro_, as selecionarPeriodo does.
void CaixaScreen::aplicarFiltro(const FiltroPeriodosCaixa& filtro) {
  filtro_ = filtro;
  redesenhar();
}

// The rows the table shows, worked out anew on each call from the provider's history and the
// current filter. No result is cached, so there is none to invalidate.
QList<CaixaModel> CaixaScreen::periodosListados() const {
  if (!deps_.caixa) return {};
  return filtro_.aplicar(deps_.caixa->historicoCaixas(), nomesOperadores());
}

void CaixaScreen::montarTabela() {
  tabela_ = caixaBorda();
  auto* v = new QVBoxLayout(tabela_);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(0);
  v->addWidget(texto(QStringLiteral("Períodos de Caixa"), 15, true));
  v->addWidget(texto(QStringLiteral("Últimos períodos abertos nesta empresa."), 12, false, kCxCinza));
  v->addSpacing(10);
  // The relative widths of the ten columns. The row code below repeats the same numbers by hand,
  // and the header and rows share the side margins of 8 and the fixed action width of 90. A change
  // in one place without the other puts the titles out of line with their values.
  const QList<int> pesos{3, 2, 3, 2, 3, 3, 3, 2, 3, 3};
  const QStringList titulos{QStringLiteral("Período"),    QStringLiteral("Tipo"),     QStringLiteral("Turno"),
                            QStringLiteral("Caixa"),      QStringLiteral("Operador"), QStringLiteral("Abertura"),
                            QStringLiteral("Fechamento"), QStringLiteral("Status"),   QStringLiteral("Total de vendas"),
                            QStringLiteral("Diferença")};
  auto* hdr = new QWidget;
  hdr->setStyleSheet(QStringLiteral("background:#F8FAFC;border-radius:6px;"));
  auto* hh = new QHBoxLayout(hdr);
  hh->setContentsMargins(8, 8, 8, 8);
  for (int i = 0; i < titulos.size(); ++i) {
    auto* l = texto(titulos[i], 11, true, kCxCinza);
    // Columns 8 and 9, the sales total and the difference, hold amounts and are right-aligned like
    // their cells.
    if (i >= 8) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hh->addWidget(l, pesos[i]);
  }
  auto* ha = texto(QStringLiteral("Ações"), 11, true, kCxCinza);
  ha->setAlignment(Qt::AlignCenter);
  ha->setFixedWidth(90);
  hh->addWidget(ha);
  v->addWidget(hdr);

  const auto nomes = nomesOperadores();
  const QList<CaixaModel> lista = periodosListados();
  // With no rows the message takes their place, and the loop after it runs zero times.
  if (lista.isEmpty()) {
    auto* vazio = new QVBoxLayout;
    vazio->setContentsMargins(0, 24, 0, 24);
    vazio->addWidget(icone(QStringLiteral("inbox"), 36, kCxCinza), 0, Qt::AlignHCenter);
    vazio->addWidget(
        texto(QStringLiteral("Nenhum período de caixa encontrado com os filtros atuais."), 13, false, kCxCinza), 0,
        Qt::AlignHCenter);
    v->addLayout(vazio);
  }
  for (const CaixaModel& c : lista) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 10, 8, 10);
    auto* per = new QHBoxLayout;
    auto* barra = new QFrame;
    barra->setFixedSize(3, 18);
    barra->setStyleSheet(QStringLiteral("background:#2563EB;border-radius:1px;"));
    per->addWidget(barra);
    // A session without a number is labelled from its id: "a1b2c3d4" becomes "PM-A1B2C3". An id
    // shorter than six characters is used whole.
    per->addWidget(texto(c.numeroSessao && !c.numeroSessao->isEmpty() ? *c.numeroSessao
                                                                      : QStringLiteral("PM-") + c.id.left(6).toUpper(),
                         13, true),
                   1);
    h->addLayout(per, 3);
    const bool turno = FiltroPeriodosCaixa::ehTurno(c);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(turno ? chip(QStringLiteral("Turno"), QColor(0x25, 0x63, 0xEB))
                          : chip(QStringLiteral("Padrão"), kCxCinza));
    tipo->addStretch();
    h->addLayout(tipo, 2);
    // A session can count as a shift by its type alone, without a shift name, so the name needs
    // the "Turno" fallback. Other sessions get a dash in a cell of the same weight, which keeps
    // the columns after it in place.
    if (turno) {
      auto* tv = new QVBoxLayout;
      tv->addWidget(texto(c.turnoNome.value_or(QStringLiteral("Turno")), 12, true));
      tv->addWidget(texto(c.inicioPrevisto.isValid() && c.fimPrevisto.isValid()
                              ? c.inicioPrevisto.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") +
                                    c.fimPrevisto.toString(QStringLiteral("HH:mm"))
                              : QStringLiteral("07:00 - 11:00"),
                          11, false, kCxCinza));
      h->addLayout(tv, 3);
    } else {
      h->addWidget(texto(QStringLiteral("—"), 13, false, kCxCinza), 3);
    }
    h->addWidget(texto(QStringLiteral("01"), 13), 2);
    const QString uid = c.usuarioId.value_or(QString());
    // Three cases: a known user shows the name, an id not in the map shows the id, and a session
    // without a user shows "Operador".
    h->addWidget(texto(c.usuarioId ? nomes.value(uid, uid) : QStringLiteral("Operador"), 13), 3);
    h->addWidget(texto(DateFormatter::formatDateTime(c.dataAbertura), 12), 3);
    // An invalid closing date means that none was recorded, and a dash stands in for it.
    h->addWidget(c.dataFechamento.isValid() ? texto(DateFormatter::formatDateTime(c.dataFechamento), 12)
                                            : texto(QStringLiteral("—"), 12, false, QColor(0x94, 0xA3, 0xB8)),
                 3);
    auto* st = new QHBoxLayout;
    // The last branch takes everything that is neither open nor in conference, so a status not
    // tested here would also be shown as closed.
    st->addWidget(c.isAberto()          ? chip(QStringLiteral("Aberto"), kCxVerde)
                  : c.isEmConferencia() ? chip(QStringLiteral("Conferência"), kCxAmbar)
                                        : chip(QStringLiteral("Fechado"), kCxCinza));
    st->addStretch();
    h->addLayout(st, 2);
    auto* tot = texto(CurrencyFormatter::formatCentavos(c.totalVendasCentavos), 13, true);
    tot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(tot, 3);
    QLabel* dif = nullptr;
    // No difference and a difference of zero are separate cases: the dash says no value was
    // recorded, while a formatted zero says the count matched.
    if (!c.diferencaCentavos) {
      dif = texto(QStringLiteral("—"), 13, false, kCxCinza);
    } else if (*c.diferencaCentavos == 0) {
      dif = texto(CurrencyFormatter::formatCentavos(0), 13, true, kCxCinza);
    } else if (*c.diferencaCentavos > 0) {
      dif = texto(QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(*c.diferencaCentavos), 13, true, kCxVerde);
    } else {
      // The amount is negated before formatting so that the minus sign appears only once: -250 is
      // written as "- " followed by the text for 250 centavos.
      dif =
          texto(QStringLiteral("- ") + CurrencyFormatter::formatCentavos(-*c.diferencaCentavos), 13, true, kCxVermelho);
    }
    dif->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(dif, 3);
    auto* acoes = new QWidget;
    acoes->setFixedWidth(90);
    auto* ah = new QHBoxLayout(acoes);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* ver = new QToolButton;
    ver->setText(QStringLiteral("Ver"));
    ver->setCursor(Qt::PointingHandCursor);
    ver->setStyleSheet(QStringLiteral("QToolButton{color:#2563EB;font-weight:600;border:none;}"));
    // The session is captured by copy. `c` refers to an element of the local list, which is gone
    // when this method returns, long before a click arrives.
    connect(ver, &QToolButton::clicked, this, [this, c] { abrirDetalhesCaixa(c); });
    auto* mais = new QToolButton;
    mais->setText(MaterialIcons::glyph(QStringLiteral("more_vert")));
    mais->setFont(MaterialIcons::font(18));
    mais->setAutoRaise(true);
    mais->setToolTip(QStringLiteral("Mais opções"));
    // The menu is a child of its button and is destroyed with the row, so rebuilding the table
    // leaves no menus behind.
    auto* menu = new QMenu(mais);
    // addAction returns the new action, and the data attached to it identifies the entry without
    // depending on its visible text.
    menu->addAction(QStringLiteral("Ver detalhes"), this, [this, c] { abrirDetalhesCaixa(c); })
        ->setData(QStringLiteral("detalhes"));
    mais->setMenu(menu);
    mais->setPopupMode(QToolButton::InstantPopup);
    mais->setStyleSheet(QStringLiteral("QToolButton{border:none;}QToolButton::menu-indicator{image:none;width:0px;}"));
    ah->addWidget(ver);
    ah->addWidget(mais);
    h->addWidget(acoes);
    v->addWidget(divisor());
    v->addWidget(row);
  }
  pagina_->insertWidget(3, tabela_);
}

// ---- dialogs ----------------------------------------------------------------------

CaixaAcaoDialog* CaixaScreen::novoDialogo(CaixaAcaoDialog::Config config) {
  // Remembers the newest action dialog so that sucesso can close it without being given a pointer.
  // The operation dialogs have to be created here; one created directly would stay open after a
  // success.
  auto* d = new CaixaAcaoDialog(this, std::move(config));
  dialogo_ = d;
  return d;
}

// The action dialog is closed before the message appears, so the message is shown over the page
// and not over a finished form.
void CaixaScreen::sucesso(const QString& mensagem, const QString& titulo) {
  if (dialogo_) dialogo_->done(QDialog::Accepted);
  showBlurredPopup(this, mensagem, titulo, PopupType::success);
}

// Shows the provider's own message under the given title. With no message, nothing is shown. The
// action dialog is left open on purpose of the callers' flow: the user can correct the values and
// confirm again.
void CaixaScreen::erroDoCaixa(const QString& titulo) {
  if (deps_.caixa && deps_.caixa->erro() && !deps_.caixa->erro()->isEmpty())
    showBlurredPopup(this, *deps_.caixa->erro(), titulo, PopupType::error);
}

namespace {

// A required amount field that takes the focus, used by the opening, supply, withdrawal and
// closing dialogs. Its text goes through CurrencyFormatter::parseToCentavos, so the amounts reach
// the provider as whole centavos.
AppCurrencyField* campoMoeda(const QString& rotulo, const QString& inicial) {
  AppTextField::Options o;
  o.label = rotulo;
  o.hint = QStringLiteral("0,00");
  o.isRequired = true;
  o.autofocus = true;
  o.initialValue = inicial;
  return new AppCurrencyField(o);
}

AppTextField* campoTexto(const QString& rotulo, const QString& dica, bool obrigatorio = false,
                         const QString& inicial = {}) {
  AppTextField::Options o;
  o.label = rotulo;
  o.hint = dica;
  o.isRequired = obrigatorio;
  o.initialValue = inicial;
  return new AppTextField(o);
}

}  // namespace

// Opens a session with a starting amount of 100 reais already filled in, which is 10000 centavos.
// Unlike the supply and withdrawal dialogs, this one does not stop at zero, so an opening without
// change money is passed on to the provider.
void CaixaScreen::abrirModalAbertura() {
  auto* d = novoDialogo({QStringLiteral("Abertura de Caixa"), QStringLiteral("point_of_sale"), kCxVerde,
                         QStringLiteral("Abrir Caixa"), QStringLiteral("lock_open")});
  d->valor = campoMoeda(QStringLiteral("Fundo de Troco Inicial (R$)"), QStringLiteral("100,00"));
  d->nota =
      campoTexto(QStringLiteral("Observação da Abertura (Opcional)"), QStringLiteral("Ex: Turno da manhã / Gaveta 01"));
  d->conteudo()->addWidget(d->valor);
  d->conteudo()->addWidget(d->nota);
  QPointer<CaixaScreen> self(this);
  // The pattern shared by the action dialogs: check that screen and provider exist, lock the
  // dialog, call the provider, check again, unlock, report. The second check covers a screen
  // destroyed during the call, after which neither `self` nor the dialog is touched.
  d->setAcao([self, d] {
    if (!self || !self->deps_.caixa) return;
    d->setProcessando(true);
    const QString nota = d->nota->text().trimmed();
    // A blank note is sent as nullopt, so the provider can tell "no note" from a text.
    const bool ok = self->deps_.caixa->abrirCaixa(CurrencyFormatter::parseToCentavos(d->valor->text()),
                                                  nota.isEmpty() ? std::nullopt : std::optional<QString>(nota),
                                                  self->usuarioAtualId());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Sessão de caixa aberta com sucesso!"), QStringLiteral("Caixa Aberto"));
    else
      self->erroDoCaixa(QStringLiteral("Erro na abertura"));
  });
  d->openOver();
}

void CaixaScreen::abrirModalSuprimento() {
  auto* d = novoDialogo({QStringLiteral("Realizar Suprimento (Adicionar)"), QStringLiteral("arrow_circle_down"),
                         kCxVerde, QStringLiteral("Confirmar Suprimento"), QStringLiteral("arrow_downward")});
  d->valor = campoMoeda(QStringLiteral("Valor a Adicionar (R$)"), QString());
  d->nota = campoTexto(QStringLiteral("Motivo do Adicional"), QStringLiteral("Ex: Troco adicional, reforço..."), true);
  d->conteudo()->addWidget(d->valor);
  d->conteudo()->addWidget(d->nota);
  QPointer<CaixaScreen> self(this);
  d->setAcao([self, d] {
    const qint64 valor = CurrencyFormatter::parseToCentavos(d->valor->text());
    // An amount of zero or less ends here without a message, and the dialog stays open as it was.
    // The test comes before setProcessando, so there is nothing to unlock on this path.
    if (!self || !self->deps_.caixa || valor <= 0) return;
    d->setProcessando(true);
    const bool ok = self->deps_.caixa->realizarSuprimento(valor, d->nota->text(), self->usuarioAtualId());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Valor adicionado ao caixa com sucesso!"), QStringLiteral("Suprimento Registrado"));
    else
      self->erroDoCaixa(QStringLiteral("Suprimento Recusado"));
  });
  d->openOver();
}

// Takes cash out of the drawer along the same path as abrirModalSuprimento: a positive amount is
// needed, the provider decides, and a refusal leaves the form open. The amount is sent as a
// positive number; the direction lies in the method called.
void CaixaScreen::abrirModalSangria() {
  auto* d = novoDialogo({QStringLiteral("Realizar Sangria (Retirada)"), QStringLiteral("arrow_circle_up"), kCxVermelho,
                         QStringLiteral("Confirmar Sangria"), QStringLiteral("arrow_upward")});
  d->valor = campoMoeda(QStringLiteral("Valor a Retirar (R$)"), QString());
  d->nota =
      campoTexto(QStringLiteral("Motivo da Retirada"), QStringLiteral("Ex: Pagamento de fornecedor, cofre..."), true);
  d->conteudo()->addWidget(d->valor);
  d->conteudo()->addWidget(d->nota);
  QPointer<CaixaScreen> self(this);
  d->setAcao([self, d] {
    const qint64 valor = CurrencyFormatter::parseToCentavos(d->valor->text());
    if (!self || !self->deps_.caixa || valor <= 0) return;
    d->setProcessando(true);
    const bool ok = self->deps_.caixa->realizarSangria(valor, d->nota->text(), self->usuarioAtualId());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Retirada efetuada com sucesso!"), QStringLiteral("Sangria Registrada"));
    else
      self->erroDoCaixa(QStringLiteral("Sangria Recusada"));
  });
  d->openOver();
}

void CaixaScreen::abrirModalFechamento() {
  // Closing needs a current session, so the shortcut or the button does nothing without one.
  if (!deps_.caixa || !deps_.caixa->caixaAtual()) return;
  // A copy, because the provider's session can change while the dialog is open. The opening
  // amount, supplies and withdrawals shown come from this copy; the totals per payment form and
  // the expected cash are read again from the provider.
  const CaixaModel caixa = *deps_.caixa->caixaAtual();
  // Opening this dialog moves an open session into conference; one already there is not started
  // again. The call is queued so that the dialog is set up first, and it is bound to the provider,
  // so it is dropped if the provider goes away.
  if (caixa.isAberto()) {
    QPointer<CaixaProvider> h = deps_.caixa;
    QTimer::singleShot(0, h, [h] {
      if (h) h->iniciarConferencia();
    });
  }
  auto* d = novoDialogo({QStringLiteral("Conferência e Fechamento de Caixa"), QStringLiteral("lock"), kCxLaranja,
                         QStringLiteral("Confirmar Fechamento"), QStringLiteral("lock"), 520});
  auto* c = d->conteudo();
  c->addWidget(linhaValor(QStringLiteral("Fundo Inicial de Troco:"),
                          CurrencyFormatter::formatCentavos(caixa.valorAberturaCentavos)));
  c->addWidget(
      linhaValor(QStringLiteral("Suprimentos (+):"), CurrencyFormatter::formatCentavos(caixa.suprimentosCentavos)));
  c->addWidget(linhaValor(QStringLiteral("Sangrias (-):"), CurrencyFormatter::formatCentavos(caixa.sangriasCentavos)));
  c->addWidget(texto(QStringLiteral("VENDAS POR FORMA DE PAGAMENTO"), 11, true, kCxCinza));
  auto* formas = caixaBorda(QStringLiteral("#FFFFFF"));
  auto* fv = new QVBoxLayout(formas);
  c->addWidget(formas);
  auto* esperadoBox = caixaBorda(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"));
  auto* eh = new QHBoxLayout(esperadoBox);
  auto* ev = new QVBoxLayout;
  ev->addWidget(texto(QStringLiteral("DINHEIRO ESPERADO (GAVETA)"), 12, true, kCxVerde));
  ev->addWidget(
      texto(QStringLiteral("Fundo + Vendas Dinheiro + Suprimentos - Sangrias - Devoluções"), 10, false, kCxCinza));
  eh->addLayout(ev, 1);
  auto* esperadoValor = texto(QString(), 18, true, kCxVerde);
  eh->addWidget(esperadoValor);
  c->addWidget(esperadoBox);
  d->valor = campoMoeda(QStringLiteral("Valor Contado na Gaveta (R$)"), QString());
  c->addWidget(d->valor);
  auto* difBox = caixaBorda();
  auto* dh = new QHBoxLayout(difBox);
  d->difTitulo = texto(QString(), 13, true);
  d->difValor = texto(QString(), 15, true);
  dh->addWidget(d->difTitulo, 1);
  dh->addWidget(d->difValor);
  c->addWidget(difBox);
  d->nota = campoTexto(QStringLiteral("Observações do Fechamento (motivo obrigatório se houver diferença)"),
                       QStringLiteral("Ex: Troco dado a mais a um cliente"));
  c->addWidget(d->nota);

  QPointer<CaixaProvider> h = deps_.caixa;
  // Refreshes the parts that depend on the provider or on the typed count. It captures widget
  // pointers by value since it runs long after this method returns, and its connections use the
  // dialog as context, so they end before those widgets could be used after their dialog.
  const auto redesenharFechamento = [h, d, fv, esperadoValor, difBox, formas] {
    if (!h) return;
    // Taking an item out of a layout passes it to the caller, so the item is deleted here. Its
    // widget is a separate object and needs its own deletion; otherwise old lines would stay on
    // top of the new ones.
    while (QLayoutItem* it = fv->takeAt(0)) {
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    if (h->totaisPorForma().isEmpty())
      fv->addWidget(texto(QStringLiteral("Nenhuma venda registrada nesta sessão."), 12, false, kCxCinza));
    for (const auto& t : h->totaisPorForma()) {
      auto* linha = new QWidget(formas);
      auto* lh = new QHBoxLayout(linha);
      lh->setContentsMargins(0, 0, 0, 0);
      lh->addWidget(icone(t.iconName(), 18, t.color()));
      lh->addWidget(texto(QStringLiteral("%1 (%2x)").arg(t.nome).arg(t.quantidadeVendas), 12), 1);
      lh->addWidget(texto(t.totalFormatado(), 12, true));
      fv->addWidget(linha);
    }
    const qint64 esperado = h->dinheiroEsperadoCentavos();
    esperadoValor->setText(CurrencyFormatter::formatCentavos(esperado));
    // Counted minus expected. With 35000 centavos expected and 34800 counted the result is -200, a
    // shortage; 35100 counted gives +100, a surplus.
    const qint64 dif = CurrencyFormatter::parseToCentavos(d->valor->text()) - esperado;
    // These starting colours serve the surplus case, which sets only its title below. The other
    // two cases replace them.
    QString fundo = QStringLiteral("#F8FAFC");
    QColor cor = AppColors::primary();
    if (dif == 0) {
      d->difTitulo->setText(QStringLiteral("Caixa Correto (Sem Diferença)"));
      fundo = QStringLiteral("#F0FDF4");
      cor = kCxVerde;
    } else if (dif < 0) {
      d->difTitulo->setText(QStringLiteral("Falta de Caixa (-):"));
      fundo = QStringLiteral("#FEF2F2");
      cor = kCxVermelho;
    } else {
      d->difTitulo->setText(QStringLiteral("Sobra de Caixa (+):"));
    }
    // The title already says whether cash is missing or left over, so the amount is shown without
    // a sign: -200 appears as 200 centavos.
    d->difValor->setText(CurrencyFormatter::formatCentavos(std::llabs(dif)));
    difBox->setStyleSheet(
        QStringLiteral("QFrame#caixaBorda{background:%1;border:1px solid #E2E8F0;border-radius:10px;}").arg(fundo));
    d->difTitulo->setStyleSheet(QStringLiteral("color:%1;font-size:13px;font-weight:700;").arg(cor.name()));
    d->difValor->setStyleSheet(QStringLiteral("color:%1;font-size:15px;font-weight:700;").arg(cor.name()));
  };
  redesenharFechamento();
  // Typing and changes made from outside the field arrive as two separate signals. Both are needed
  // to keep the difference in step with the field's text.
  connect(d->valor, &AppTextField::edited, d, [redesenharFechamento](const QString&) { redesenharFechamento(); });
  connect(d->valor, &AppTextField::externallyChanged, d,
          [redesenharFechamento](const QString&) { redesenharFechamento(); });
  // Keeps the totals and the expected cash current while the user is counting, including after the
  // move into conference queued above.
  connect(deps_.caixa.data(), &AppStateHolder::changed, d, [redesenharFechamento] { redesenharFechamento(); });

  QPointer<CaixaScreen> self(this);
  d->setAcao([self, d] {
    if (!self || !self->deps_.caixa) return;
    d->setProcessando(true);
    // Only the counted amount and the note are sent; the difference on display is not passed
    // along. If the call returns false, the dialog keeps the count and the note for another
    // attempt.
    const bool ok =
        self->deps_.caixa->fecharCaixa(CurrencyFormatter::parseToCentavos(d->valor->text()), d->nota->text().trimmed());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Fechamento de sessão concluído com sucesso!"), QStringLiteral("Caixa Fechado"));
    else
      self->erroDoCaixa(QStringLiteral("Fechamento Recusado"));
  });
  d->openOver();
}

void CaixaScreen::abrirModalNovoDiaOperacional() {
  auto* d = novoDialogo({QStringLiteral("Abrir Dia Operacional"), QStringLiteral("today"), AppColors::primary(),
                         QStringLiteral("Abrir Dia"), QStringLiteral("check")});
  auto* expl = texto(QStringLiteral("O Dia Operacional define a jornada comercial à qual todas as sessões e vendas "
                                    "pertencerão."),
                     12, false, kCxCinza);
  expl->setWordWrap(true);
  d->conteudo()->addWidget(expl);
  AppTextField::Options o;
  o.label = QStringLiteral("Data Comercial (YYYY-MM-DD)");
  o.hint = QStringLiteral("Ex: 2026-08-27");
  o.isRequired = true;
  o.suffixIcon = QStringLiteral("calendar_today");
  // Today's date is offered in the same ISO form the label asks for, so the usual case needs no
  // typing.
  o.initialValue = DateFormatter::formatarParaIsoData(QDateTime::currentDateTime());
  o.autofocus = true;
  d->data = new AppTextField(o);
  d->nota = campoTexto(QStringLiteral("Observação / Turno (Opcional)"), QStringLiteral("Ex: Jornada de Segunda-feira"));
  d->conteudo()->addWidget(d->data);
  d->conteudo()->addWidget(d->nota);
  QPointer<CaixaScreen> self(this);
  d->setAcao([self, d] {
    const QString data = d->data->text().trimmed();
    // Only a blank date is stopped here. The text is otherwise passed to the provider as typed,
    // and a refusal comes back through erroDoCaixa.
    if (!self || !self->deps_.caixa || data.isEmpty()) return;
    d->setProcessando(true);
    const bool ok = self->deps_.caixa->abrirDiaOperacional(data, d->nota->text().trimmed(), self->usuarioAtualId());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Jornada comercial iniciada com sucesso!"),
                    QStringLiteral("Dia Operacional Aberto"));
    else
      self->erroDoCaixa(QStringLiteral("Atenção"));
  });
  d->openOver();
}

void CaixaScreen::abrirModalEncerrarDiaOperacional() {
  if (!deps_.caixa || !deps_.caixa->diaOperacionalAtual()) return;
  const auto& c = deps_.caixa->caixaAtual();
  // The day cannot be closed around an active session, whether open or in conference. The user
  // gets a warning and no dialog, so the dialog's statement that the day's sessions are closed is
  // not shown while the current one is active.
  if ((c && c->isAberto()) || deps_.caixa->isEmConferencia()) {
    showBlurredPopup(this, QStringLiteral("Feche a sessão de caixa antes de encerrar o Dia Operacional."),
                     QStringLiteral("Sessão de Caixa Ativa"), PopupType::warning);
    return;
  }
  // A copy of the day, taken after the check above has made sure that there is one.
  const DiaOperacionalModel dia = *deps_.caixa->diaOperacionalAtual();
  auto* d = novoDialogo({QStringLiteral("Encerrar Dia Operacional"), QStringLiteral("event_busy"), kCxVermelho,
                         QStringLiteral("Encerrar Dia"), QStringLiteral("lock")});
  auto* pergunta = texto(QStringLiteral("Deseja encerrar o Dia Operacional ") +
                             DateFormatter::formatarIsoDataParaBr(dia.dataOperacional) + QStringLiteral("?"),
                         14, true);
  pergunta->setWordWrap(true);
  d->conteudo()->addWidget(pergunta);
  auto* aviso =
      texto(QStringLiteral("Todas as sessões de caixa deste dia já estão fechadas. Nenhuma nova venda poderá ser "
                           "lançada neste dia comercial após o encerramento."),
            12, false, kCxCinza);
  aviso->setWordWrap(true);
  d->conteudo()->addWidget(aviso);
  d->nota = campoTexto(QStringLiteral("Observação de Encerramento (Opcional)"),
                       QStringLiteral("Ex: Encerramento normal sem pendências"));
  d->conteudo()->addWidget(d->nota);
  QPointer<CaixaScreen> self(this);
  d->setAcao([self, d] {
    if (!self || !self->deps_.caixa) return;
    d->setProcessando(true);
    const bool ok = self->deps_.caixa->encerrarDiaOperacional(d->nota->text().trimmed(), self->usuarioAtualId());
    if (!self) return;
    d->setProcessando(false);
    if (ok)
      self->sucesso(QStringLiteral("Dia Operacional encerrado com sucesso!"), QStringLiteral("Dia Encerrado"));
    else
      self->erroDoCaixa(QStringLiteral("Não foi possível encerrar"));
  });
  d->openOver();
}

// A read-only view built entirely from the session passed in, so it does not follow later provider
// changes. It is created directly and not through novoDialogo, which leaves dialogo_ pointing to
// the last action dialog.
void CaixaScreen::abrirDetalhesCaixa(const CaixaModel& c) {
  auto* d = new AppOverlayDialog(this, 0.45, true);
  d->setObjectName(QStringLiteral("detalhesCaixa"));
  // The body is 520 wide and the layout margins add 24 on each side, 568 in all.
  d->setCardMaxWidth(568);
  d->card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(24, 20, 24, 20);
  auto* cab = new QHBoxLayout;
  cab->addWidget(selo(QStringLiteral("receipt_long"), AppColors::primary()));
  auto* tt = new QVBoxLayout;
  tt->addWidget(
      texto(QStringLiteral("Detalhes da Sessão ") +
                (c.numeroSessao && !c.numeroSessao->isEmpty() ? *c.numeroSessao : QStringLiteral("#") + c.id.left(8)),
            16, true));
  tt->addWidget(
      texto(QStringLiteral("Aberto em ") + DateFormatter::formatDateTime(c.dataAbertura), 12, false, kCxCinza));
  cab->addLayout(tt, 1);
  cab->addWidget(chip(c.status.toUpper(), c.isAberto() ? kCxVerde : kCxCinza), 0, Qt::AlignTop);
  v->addLayout(cab);
  // The body sits in a scroll area so that many payment forms or a long note do not push the close
  // button out of the card.
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  corpo->setFixedWidth(520);
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 8, 0, 8);
  const auto din = [](qint64 v) { return CurrencyFormatter::formatCentavos(v); };
  cv->addWidget(linhaValor(QStringLiteral("Fundo de Troco Inicial:"), din(c.valorAberturaCentavos)));
  cv->addWidget(linhaValor(QStringLiteral("Total em Vendas:"), din(c.totalVendasCentavos), true));
  cv->addWidget(linhaValor(QStringLiteral("Suprimentos (+):"), din(c.suprimentosCentavos)));
  cv->addWidget(linhaValor(QStringLiteral("Sangrias (-):"), din(c.sangriasCentavos)));
  if (c.devolucoesCentavos > 0)
    cv->addWidget(linhaValor(QStringLiteral("Devoluções de Venda (-):"), din(c.devolucoesCentavos)));
  // The count exists only once it has been entered at closing, so both lines are left out before
  // that. The difference is tested separately and shows a dash when it is absent. Here it keeps
  // its sign from the formatter, without the table's added prefix.
  if (c.valorFechamentoInformadoCentavos) {
    cv->addWidget(
        linhaValor(QStringLiteral("Valor Informado no Fechamento:"), din(*c.valorFechamentoInformadoCentavos)));
    cv->addWidget(linhaValor(QStringLiteral("Diferença Apurada:"),
                             c.diferencaCentavos ? din(*c.diferencaCentavos) : QStringLiteral("—"), true));
  }
  cv->addWidget(divisor());
  // The heading and box are added together or not at all, so a session without payment totals does
  // not show an empty frame.
  if (!c.totaisPorForma.isEmpty()) {
    cv->addWidget(texto(QStringLiteral("TOTAIS POR FORMA DE PAGAMENTO"), 11, true, kCxCinza));
    auto* box = caixaBorda();
    auto* bv = new QVBoxLayout(box);
    for (const auto& t : c.totaisPorForma) {
      auto* h = new QHBoxLayout;
      h->addWidget(icone(t.iconName(), 18, t.color()));
      h->addWidget(texto(QStringLiteral("%1 (%2x)").arg(t.nome).arg(t.quantidadeVendas), 12), 1);
      h->addWidget(texto(din(t.totalCentavos), 12, true));
      bv->addLayout(h);
    }
    cv->addWidget(box);
  }
  if (c.observacao && !c.observacao->isEmpty()) {
    cv->addWidget(texto(QStringLiteral("OBSERVAÇÕES"), 11, true, kCxCinza));
    auto* obs = texto(*c.observacao, 12);
    obs->setWordWrap(true);
    cv->addWidget(obs);
  }
  area->setWidget(corpo);
  v->addWidget(area);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  // The button belongs to the dialog it closes and cannot outlive it, so the plain pointer in the
  // capture is enough.
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [d] { d->done(QDialog::Rejected); });
  fechar->setIconName(QStringLiteral("close"));
  acoes->addWidget(fechar);
  v->addLayout(acoes);
  d->openOver();
}
