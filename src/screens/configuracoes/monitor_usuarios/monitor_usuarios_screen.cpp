/*
 * Shows the sessions of a company with counters, filters, a table and recent activity, and opens
 * dialogs to message users, end sessions or block logins. The provider in deps_ holds the data:
 * user actions call it, its changed signal runs reconstruir, and that replaces the whole body.
 * What must outlive a redraw is therefore kept in members such as selecionados_ and abaDetalhe_,
 * or carried over like the search text. Dependencies are looked up one event loop turn after
 * construction, before the first load. Dialogs open without blocking, delete themselves on closing
 * and reach the screen through a QPointer.
 */
#include "screens/configuracoes/monitor_usuarios/monitor_usuarios_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_version.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/monitor_usuarios_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "screens/usuarios/icone_html.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

// estilo comes after the transparent fill, so a caller that sets its own background, like
// pilulaStatus or the avatar, wins over it. Callers that pass markup wrap the label in rico and
// escape the data they put into it.
QLabel* rotuloMon(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  // labels sit on white cards inside tinted pages: no inherited fill
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  return l;
}

// Compares with the exact status texts, accents included; an unknown text gets grey. The status
// filter in barraBusca offers the same five texts, so a renamed status has to change in both
// places.
QColor corStatus(const QString& s) {
  if (s == QLatin1String("Revogado")) return QColor(0x99, 0x1B, 0x1B);
  if (s == QStringLiteral("Sem comunicação")) return QColor(0xDC, 0x26, 0x26);
  if (s == QLatin1String("Ocioso")) return QColor(0xD9, 0x77, 0x06);
  if (s == QLatin1String("Ocupado")) return QColor(0x25, 0x63, 0xEB);
  if (s == QLatin1String("Ativo")) return QColor(0x16, 0xA3, 0x4A);
  return QColor(0x64, 0x74, 0x8B);
}

QLabel* pilulaStatus(const QString& s) {
  const QColor c = corStatus(s);
  // The fill is the text colour at alpha 28 of 255, about 11 percent. The colour name fills %1 and
  // the three channels follow in order, so the chain of arg calls must keep this sequence.
  auto* l = rotuloMon(QStringLiteral("● ") + s,
                      QStringLiteral("color:%1;background:rgba(%2,%3,%4,28);border-radius:9px;padding:2px 6px;"
                                     "font-size:10px;font-weight:600;")
                          .arg(c.name())
                          .arg(c.red())
                          .arg(c.green())
                          .arg(c.blue()));
  l->setObjectName(QStringLiteral("statusPill"));
  return l;
}

// A time that was not set shows as a dash instead of an empty or odd date.
QString dataHora(const QDateTime& t) { return t.isValid() ? DateFormatter::formatDateTime(t) : QStringLiteral("-"); }
QString terminalTexto(const AuthSessionModel& s) {
  return s.terminalDescricao.isEmpty() ? s.terminalNome : s.terminalDescricao;
}

QFrame* cartaoMon() {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("cartaoMon"));
  // The selector names the card because labels are QFrames as well; without the name each text in
  // the card would get the border and the rounded corners.
  f->setStyleSheet(QStringLiteral("QFrame#cartaoMon{background:white;border:1px solid #E2E8F0;border-radius:10px;}"));
  return f;
}

// The dialog deletes itself once it is accepted, rejected or closed, so a pointer to it must not
// be kept beyond that. Width runs from 420 to largura: 520 allows 420 to 520, while a largura of
// 400 would fix it at 400.
QDialog* novoDialogo(QWidget* pai, const QString& titulo, int largura) {
  auto* d = new QDialog(pai);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(titulo);
  d->setMinimumWidth(std::min(largura, 420));
  d->setMaximumWidth(largura);
  d->setStyleSheet(QStringLiteral("QDialog{background:white;}"));
  return d;
}

// A row of the sessions table: a press outside its checkbox and menu opens the details.
class LinhaSessao : public QWidget {
 public:
  std::function<void()> aoClicar;

 protected:
  // Opens on the press, not on the release, and for the left button alone. The handler may cause a
  // redraw that discards this very row, which works because reconstruir deletes widgets later and
  // not at once.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && aoClicar) aoClicar();
  }
};

}  // namespace

MonitorUsuariosScreen::MonitorUsuariosScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("MonitorUsuariosScreen"));
  // Single shot with restart makes a debounce: typing three letters 100 ms apart leads to one
  // query, 250 ms after the last letter, instead of three redraws of the page.
  buscaDebounce_.setSingleShot(true);
  buscaDebounce_.setInterval(250);
  connect(&buscaDebounce_, &QTimer::timeout, this, [this] {
    // busca_ is read when the timer fires, so the query uses the text of the current field even if
    // a redraw replaced the one that was typed in.
    if (deps_.monitor && busca_) deps_.monitor->setSearchQuery(busca_->text());
  });
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // the screen's body holds its controls: no stop of its own as the screen opens
  scroll->setFocusPolicy(Qt::NoFocus);
  corpo_ = new QWidget;
  corpo_->setObjectName(QStringLiteral("corpoMonitor"));
  corpo_->setStyleSheet(QStringLiteral("QWidget#corpoMonitor{background:#F8FAFC;}"));
  corpoLayout_ = new QVBoxLayout(corpo_);
  corpoLayout_->setContentsMargins(20, 20, 20, 20);
  corpoLayout_->setSpacing(16);
  scroll->setWidget(corpo_);
  root->addWidget(scroll);
  QPointer<MonitorUsuariosScreen> self(this);
  // The lookup waits for the event loop because during construction the screen may not yet sit
  // below MainLayout. With this as context the call is dropped if the screen dies first.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->resolverDependencias();
    // Without a provider nothing is connected or loaded, and the page stays in its empty form.
    if (!self->deps_.monitor) return;
    // Connected before carregar, so that changes announced during the load already redraw the
    // page.
    connect(self->deps_.monitor, &MonitorUsuariosProvider::changed, self, &MonitorUsuariosScreen::reconstruir);
    QString empresa = self->deps_.configuracoes
                          ? self->deps_.configuracoes->todas().value(QStringLiteral("empresa_id")).toString()
                          : QString();
    // A missing or empty empresa_id falls back to a fixed id, so the load always gets a company.
    if (empresa.isEmpty()) empresa = QStringLiteral("empresa-principal");
    std::optional<UsuarioModel> u = self->deps_.usuarios ? self->deps_.usuarios->usuarioLogado() : std::nullopt;
    self->deps_.monitor->carregar(empresa, u);
  });
  // Draws at once with the dependencies passed in. If the monitor is still null, the counters show
  // 0 and the table shows its empty state until the deferred load.
  reconstruir();
}

MonitorUsuariosScreen::~MonitorUsuariosScreen() { buscaDebounce_.stop(); }

// Climbs the parents to the nearest MainLayout and takes the providers from its registry. Just the
// null entries are filled, so providers handed to the constructor keep priority. Without a layout
// or a registry deps_ stays as it was.
void MonitorUsuariosScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  // The cast sits in the loop body and the condition tests its result, so the climb stops at the
  // first match or at the top window.
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return;
  if (!deps_.monitor) deps_.monitor = layout->registry()->as<MonitorUsuariosProvider>(HolderId::monitorUsuarios);
  if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  if (!deps_.configuracoes) deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
}

// Starting a running timer restarts its 250 ms, which is what delays the query while typing goes
// on.
void MonitorUsuariosScreen::onBuscaAlterada(const QString&) { buscaDebounce_.start(); }

// Empties the body and builds it again from the provider's state and the selection. Anything kept
// just in a child widget is lost here, which is why the search text and its focus are saved first
// and put back last. New state of a control needs a member, the provider or the same treatment.
void MonitorUsuariosScreen::reconstruir() {
  const QString textoBusca = busca_ ? busca_->text() : QString();
  const bool tinhaFoco = busca_ && busca_->hasFocus();
  // Reset so that no code reaches the field about to go; barraBusca stores the new one below.
  busca_ = nullptr;
  // takeAt hands over the layout item, so it is deleted by hand. Its widget is deleted later,
  // because this method can run from a signal or event of a widget in the body, such as a filter
  // combo or a pressed row.
  while (QLayoutItem* it = corpoLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // The order of these calls is the order on the page from top to bottom.
  corpoLayout_->addWidget(cabecalho());
  corpoLayout_->addWidget(kpis());
  corpoLayout_->addWidget(barraBusca());
  corpoLayout_->addWidget(tabelaSessoes());
  corpoLayout_->addWidget(atividadesRecentes());
  corpoLayout_->addStretch();
  if (busca_) {
    // Putting the text back would fire textChanged, start the debounce and end in another query
    // and another redraw, over and over. Blocking the signals breaks that circle.
    busca_->blockSignals(true);
    busca_->setText(textoBusca);
    busca_->blockSignals(false);
    // Focus returns to the new field so that typing can go on through a redraw; setText has
    // already put the cursor at the end.
    if (tinhaFoco) busca_->setFocus();
  }
}

// Builds the title bar and its four controls from the provider's state. With no provider the
// refresh button is not loading, automatic refresh shows as on, and the lock button offers to
// block.
QWidget* MonitorUsuariosScreen::cabecalho() {
  QPointer<MonitorUsuariosScreen> self(this);
  auto* m = deps_.monitor.data();
  auto* atualizar = new AppButton(QStringLiteral("Atualizar"), [self] {
    if (self && self->deps_.monitor) self->deps_.monitor->carregar();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  atualizar->setButtonSize(AppButtonSize::medium);
  atualizar->setLoading(m && m->isLoading());
  auto* auto_ = new QCheckBox(QStringLiteral("Atualização automática"));
  auto_->setObjectName(QStringLiteral("autoRefresh"));
  auto_->setToolTip(QStringLiteral("Atualiza a lista a cada 15 segundos"));
  // Set before toggled is connected, so drawing the box does not call toggleAutoRefresh.
  auto_->setChecked(m ? m->autoRefresh() : true);
  connect(auto_, &QCheckBox::toggled, this, [self](bool on) {
    if (self && self->deps_.monitor) self->deps_.monitor->toggleAutoRefresh(on);
  });
  // No session and no list makes mostrarEnviarMensagem start in the mode for all connected users.
  auto* mensagem = AppButton::secondary(QStringLiteral("Enviar mensagem para todos"), [self] {
    if (self) self->mostrarEnviarMensagem(std::nullopt);
  });
  mensagem->setIconName(QStringLiteral("chat_bubble_outline"));
  const bool bloqueado = m && m->isBloqueado();
  // The state is captured by value, so a press does what the label says, even if the provider
  // changed after the button was drawn. A change signal redraws the button with the new state.
  auto* bloqueio = AppButton::primary(
      bloqueado ? QStringLiteral("Liberar acessos") : QStringLiteral("Bloquear novos acessos"), [self, bloqueado] {
        if (!self) return;
        if (bloqueado)
          self->confirmarLiberacao();
        else
          self->mostrarBloquear();
      });
  bloqueio->setObjectName(QStringLiteral("botaoBloqueio"));
  bloqueio->setIconName(bloqueado ? QStringLiteral("lock_open") : QStringLiteral("lock"));
  AppPageHeader::Options h;
  h.title = QStringLiteral("Monitor de Usuários");
  h.subtitle = QStringLiteral("Configurações > Monitor de Usuários • acessos e sessões em tempo real");
  h.extraActions = {atualizar, auto_, mensagem, bloqueio};
  return new AppPageHeader(h);
}

QWidget* MonitorUsuariosScreen::kpis() {
  auto* m = deps_.monitor.data();
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  const bool bloqueado = m && m->isBloqueado();
  // One row of this table makes one card. The flag texto marks a value that is a word instead of a
  // number and lowers its font from 19 to 14 px. Counters are 0 while there is no provider.
  const struct {
    QString rotulo, valor, legenda;
    bool texto;
  } cards[] = {
      {QStringLiteral("Usuários conectados"), QString::number(m ? m->connectedUsersCount() : 0),
       QStringLiteral("%1 em uso • %2 ociosos").arg(m ? m->inUseUsersCount() : 0).arg(m ? m->idleUsersCount() : 0),
       false},
      {QStringLiteral("Terminais ativos"), QString::number(m ? m->activeTerminalsCount() : 0), {}, false},
      {QStringLiteral("Usuários ociosos"), QString::number(m ? m->idleUsersCount() : 0),
       QStringLiteral("sem atividade há mais de 10 min"), false},
      {QStringLiteral("Sem comunicação"), QString::number(m ? m->unreachableSessionsCount() : 0),
       QStringLiteral("última verificação há 5 min"), false},
      {bloqueado ? QStringLiteral("Bloqueio ativo") : QStringLiteral("Novos acessos permitidos"),
       bloqueado ? QStringLiteral("Bloqueado") : QStringLiteral("Desbloqueado"),
       bloqueado ? QStringLiteral("Restrição de login ativa") : QStringLiteral("Sem restrições no momento"), true},
  };
  for (const auto& c : cards) {
    auto* f = cartaoMon();
    // Tags the card with its caption. The caption of the last card depends on the block state, so
    // a lookup by this property must expect either text.
    f->setProperty("kpi", c.rotulo);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(14, 12, 14, 12);
    col->addWidget(rico(rotuloMon(QStringLiteral("<b>%1</b>").arg(c.valor.toHtmlEscaped()),
                                  QStringLiteral("color:#0F172A;font-size:%1px;").arg(c.texto ? 14 : 19))));
    col->addWidget(rotuloMon(c.rotulo, QStringLiteral("color:#334155;font-size:12px;font-weight:600;")));
    // The label is added even for an empty caption, as in the card of active terminals, so the
    // cards have the same three parts.
    col->addWidget(rotuloMon(c.legenda, QStringLiteral("color:#94A3B8;font-size:11px;")));
    row->addWidget(f, 1);
  }
  return w;
}

// Makes the search field and the three filter combos. It also sets busca_, so reconstruir has to
// call it after clearing that pointer and before restoring the text.
QWidget* MonitorUsuariosScreen::barraBusca() {
  auto* m = deps_.monitor.data();
  auto* f = cartaoMon();
  auto* row = new QHBoxLayout(f);
  row->setContentsMargins(12, 10, 12, 10);
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaMonitor"));
  busca_->setPlaceholderText(QStringLiteral("🔍  Buscar por usuário, terminal, computador..."));
  busca_->setMinimumHeight(34);
  connect(busca_, &QLineEdit::textChanged, this, &MonitorUsuariosScreen::onBuscaAlterada);
  row->addWidget(busca_, 5);
  QPointer<MonitorUsuariosScreen> self(this);
  // Takes the provider's setter as a member pointer, so the three filters share one body. The
  // lambda captures by reference, which is fine because it is used just inside this call; the slot
  // within captures copies because it lives on.
  auto combo = [&](const QStringList& opcoes, const QString& atual,
                   void (MonitorUsuariosProvider::*set)(const QString&)) {
    auto* c = new QComboBox;
    c->addItems(opcoes);
    // indexOf gives -1 for an unknown or empty filter, and max turns that into 0, the entry that
    // means no restriction. That entry must stay first in the lists below.
    c->setCurrentIndex(std::max(0, static_cast<int>(opcoes.indexOf(atual))));
    // activated fires on a choice by the user, not on setCurrentIndex. A slot on
    // currentIndexChanged would react to changes made by code as well.
    connect(c, &QComboBox::activated, this, [self, c, set, opcoes](int i) {
      if (!self || !self->deps_.monitor) return;
      // The text is copied before the setter runs, since the setter may lead to a redraw that
      // discards this combo.
      const QString v = c->itemText(i);
      (self->deps_.monitor->*set)(v.isEmpty() ? opcoes.first() : v);
    });
    row->addWidget(c, 1);
  };
  // Apart from the first entry these are the status texts that corStatus colours. The text itself
  // is passed to the provider as filter, so it must match letter for letter.
  combo({MonitorUsuariosProvider::kTodosStatus, QStringLiteral("Ativo"), QStringLiteral("Ocupado"),
         QStringLiteral("Ocioso"), QStringLiteral("Sem comunicação"), QStringLiteral("Revogado")},
        m ? m->statusFilter() : QString(), &MonitorUsuariosProvider::setStatusFilter);
  // The branches offered are a fixed list in the code, not read from the provider.
  combo({MonitorUsuariosProvider::kTodasFiliais, QStringLiteral("Matriz"), QStringLiteral("Filial 02 - Centro"),
         QStringLiteral("Filial 03 - Bairro Novo")},
        m ? m->filialFilter() : QString(), &MonitorUsuariosProvider::setFilialFilter);
  combo({MonitorUsuariosProvider::kTodosModulos, QStringLiteral("PDV"), QStringLiteral("Cadastros"),
         QStringLiteral("Vendas"), QStringLiteral("Relatórios"), QStringLiteral("Estoque"), QStringLiteral("Fiscal"),
         QStringLiteral("Configurações")},
        m ? m->moduloFilter() : QString(), &MonitorUsuariosProvider::setModuloFilter);
  return f;
}

// Joins the marks with the rows the filter lets through, in the provider's order. With three
// sessions marked and a filter that shows two of them, the batch buttons get those two. Without a
// provider the list is empty.
QList<AuthSessionModel> MonitorUsuariosScreen::sessoesSelecionadasVisiveis() const {
  QList<AuthSessionModel> out;
  if (!deps_.monitor) return out;
  for (const AuthSessionModel& s : deps_.monitor->filteredSessions())
    if (selecionados_.contains(s.id)) out << s;
  return out;
}

void MonitorUsuariosScreen::alternarSessao(const QString& id) {
  // QSet::remove reports whether the id was there, so one line covers both ways: a marked id is
  // removed, another one is inserted.
  if (!selecionados_.remove(id)) selecionados_.insert(id);
  reconstruir();
}

void MonitorUsuariosScreen::alternarTodos() {
  const auto lista = deps_.monitor ? deps_.monitor->filteredSessions() : QList<AuthSessionModel>();
  // All counts as marked when the number of marks equals the number of rows. With five rows and
  // two marks a press marks all five; the next press finds five of five and clears them.
  const bool marcado = !lista.isEmpty() && selecionados_.size() == lista.size();
  selecionados_.clear();
  if (!marcado)
    for (const auto& s : lista) selecionados_.insert(s.id);
  reconstruir();
}

// Also called by the batch dialogs after a success. It redraws the page, so widget pointers taken
// from the body before the call are no longer to be used.
void MonitorUsuariosScreen::limparSelecao() {
  selecionados_.clear();
  reconstruir();
}

// Stacks the title, the selection bar if something is marked, the column heads, then either the
// empty state or one row per filtered session. Handlers hold copies of the session, because the
// list ends with this call and the provider may replace its own data.
QWidget* MonitorUsuariosScreen::tabelaSessoes() {
  QPointer<MonitorUsuariosScreen> self(this);
  auto* m = deps_.monitor.data();
  const QList<AuthSessionModel> lista = m ? m->filteredSessions() : QList<AuthSessionModel>();
  auto* f = cartaoMon();
  f->setObjectName(QStringLiteral("cartaoMon"));
  auto* col = new QVBoxLayout(f);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* titulo = rico(rotuloMon(iconeHtml(QStringLiteral("grid_view"), QStringLiteral("#4F46E5"), 18) +
                                    QStringLiteral("  <b>Usuários e Sessões Ativas</b>"),
                                QStringLiteral("color:#0F172A;font-size:14px;padding:12px 16px;")));
  col->addWidget(titulo);

  // The bar exists just while something is marked; marking the first row makes it appear through
  // the redraw in alternarSessao.
  if (!selecionados_.isEmpty()) {
    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("barraSelecao"));
    barra->setAttribute(Qt::WA_StyledBackground);
    barra->setStyleSheet(QStringLiteral("QWidget#barraSelecao{background:#EEF2FF;}"));
    auto* br = new QHBoxLayout(barra);
    br->setContentsMargins(16, 6, 16, 6);
    br->addWidget(rotuloMon(QStringLiteral("✔ %1 selecionado(s)").arg(selecionados_.size()),
                            QStringLiteral("color:#3730A3;font-weight:600;")));
    br->addStretch();
    auto* msg = AppButton::secondary(QStringLiteral("Enviar mensagem"), [self] {
      // The sessions are worked out at the press, not when the bar is drawn, so the filter in
      // force at that moment decides.
      if (self) self->mostrarEnviarMensagem(std::nullopt, self->sessoesSelecionadasVisiveis());
    });
    auto* sol = AppButton::secondary(QStringLiteral("Solicitar logout"), [self] {
      if (self) self->mostrarSolicitarLogoutEmMassa(self->sessoesSelecionadasVisiveis());
    });
    sol->setForegroundColor(QColor(0xEA, 0x58, 0x0C));
    auto* forc = AppButton::danger(QStringLiteral("Forçar logout"), [self] {
      // The batch dialogs return null for an empty list, so nothing opens when the filter hides
      // the marked rows.
      if (self) self->mostrarForcarLogoutEmMassa(self->sessoesSelecionadasVisiveis());
    });
    auto* limpar = AppButton::ghost({}, QStringLiteral("Limpar"), [self] {
      if (self) self->limparSelecao();
    });
    for (auto* b : {msg, sol, static_cast<AppButton*>(forc), limpar}) {
      b->setButtonSize(AppButtonSize::small);
      br->addWidget(b);
    }
    col->addWidget(barra);
  }

  auto* cab = new QWidget;
  cab->setObjectName(QStringLiteral("cabecalhoSessoes"));
  cab->setAttribute(Qt::WA_StyledBackground);
  cab->setStyleSheet(QStringLiteral(
      "QWidget#cabecalhoSessoes{background:#F8FAFC;border-top:1px solid #E2E8F0;border-bottom:1px solid #E2E8F0;}"));
  auto* grid = new QHBoxLayout(cab);
  grid->setContentsMargins(16, 8, 16, 8);
  auto* todos = new QCheckBox;
  todos->setObjectName(QStringLiteral("selecionarTodos"));
  todos->setEnabled(!lista.isEmpty());
  // The same comparison as in alternarTodos, so the tick and what a press does agree. An empty
  // table leaves the box clear and disabled.
  todos->setChecked(!lista.isEmpty() && selecionados_.size() == lista.size());
  // alternarTodos redraws the page and discards this checkbox, so the call is queued until the
  // click has been handled. clicked is used because setChecked does not fire it. The inner lambda
  // tests self again, as the screen may be gone by then.
  connect(todos, &QCheckBox::clicked, this, [self] {
    if (self)
      QMetaObject::invokeMethod(
          self,
          [self] {
            if (self) self->alternarTodos();
          },
          Qt::QueuedConnection);
  });
  grid->addWidget(todos);
  const QString est = QStringLiteral("color:#64748B;font-size:11px;font-weight:700;border:none;");
  // A width of 0 means a column that shares the spare room. The fixed widths 80, 130, 100 and 60
  // are repeated on the row widgets below; change them in both places or heads and cells drift
  // apart.
  const struct {
    const char* t;
    int largura;
  } colunas[] = {{"USUÁRIO ⬍", 0}, {"TERMINAL / COMPUTADOR", 0}, {"MÓDULO / ATIVIDADE", 0},
                 {"LOGIN", 80},    {"ÚLTIMA ATIVIDADE", 130},    {"STATUS", 100},
                 {"AÇÕES", 60}};
  for (const auto& c : colunas) {
    auto* l = rotuloMon(QString::fromUtf8(c.t), est);
    if (c.largura) {
      l->setFixedWidth(c.largura);
      // Width 60 serves as the mark of the actions column, the one aligned to the right. Another
      // column of that width would be aligned with it.
      if (c.largura == 60) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(l);
    } else {
      grid->addWidget(l, 1);
    }
  }
  col->addWidget(cab);

  if (lista.isEmpty()) {
    auto* vazio = new QWidget;
    vazio->setObjectName(QStringLiteral("vazioSessoes"));
    auto* v = new QVBoxLayout(vazio);
    v->setContentsMargins(16, 28, 16, 28);
    v->addWidget(rico(rotuloMon(iconeHtml(QStringLiteral("people"), QStringLiteral("#94A3B8"), 32))), 0,
                 Qt::AlignCenter);
    v->addWidget(rico(rotuloMon(QStringLiteral("<b>Nenhum usuário encontrado</b>"), QStringLiteral("color:#334155;"))),
                 0, Qt::AlignCenter);
    v->addWidget(
        rotuloMon(QStringLiteral("Não há sessões ativas para os filtros aplicados."), QStringLiteral("color:#64748B;")),
        0, Qt::AlignCenter);
    v->addWidget(AppButton::secondary(QStringLiteral("Limpar filtros"),
                                      [self] {
                                        if (!self || !self->deps_.monitor) return;
                                        // Clears the field without signals, so the debounce does
                                        // not add a second query after limparFiltros. Emptying it
                                        // matters because reconstruir would otherwise carry the
                                        // old text over to the new field.
                                        if (self->busca_) {
                                          self->busca_->blockSignals(true);
                                          self->busca_->clear();
                                          self->busca_->blockSignals(false);
                                        }
                                        self->deps_.monitor->limparFiltros();
                                      }),
                 0, Qt::AlignCenter);
    col->addWidget(vazio);
  }

  // Empty when no session is selected; otherwise the row with this id gets the tinted background.
  const QString selId = (m && m->selectedSession()) ? m->selectedSession()->id : QString();
  const QColor tintas[] = {QColor(0xDB, 0xEA, 0xFE), QColor(0xDC, 0xFC, 0xE7), QColor(0xFE, 0xF3, 0xC7),
                           QColor(0xFC, 0xE7, 0xF3), QColor(0xE0, 0xE7, 0xFF), QColor(0xCC, 0xFB, 0xF1)};
  // One time for the whole table, so statuses and relative times of all rows refer to the same
  // moment.
  const QDateTime agora = QDateTime::currentDateTime();
  for (int i = 0; i < lista.size(); ++i) {
    // A copy, since the row's handlers capture it and outlive the list. Details and menu actions
    // thus work with the session as it was when the row was drawn.
    const AuthSessionModel s = lista[i];
    auto* linha = new LinhaSessao;
    linha->setObjectName(QStringLiteral("linhaSessao"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes the fill and the bottom line appear.
    linha->setAttribute(Qt::WA_StyledBackground);
    linha->setStyleSheet(QStringLiteral("QWidget#linhaSessao{border-bottom:1px solid #F1F5F9;background:%1;}")
                             .arg(s.id == selId ? QStringLiteral("#EEF2FF") : QStringLiteral("transparent")));
    linha->aoClicar = [self, s] {
      if (self) self->mostrarDetalhes(s);
    };
    auto* r = new QHBoxLayout(linha);
    r->setContentsMargins(16, 8, 16, 8);
    auto* box = new QCheckBox;
    box->setChecked(selecionados_.contains(s.id));
    const QString id = s.id;
    // Queued for the same reason as the box in the head: alternarSessao rebuilds the table and
    // with it this checkbox. The id alone is captured, which is what the selection stores.
    connect(box, &QCheckBox::clicked, this, [self, id] {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self, id] {
              if (self) self->alternarSessao(id);
            },
            Qt::QueuedConnection);
    });
    r->addWidget(box);
    auto* usuario = new QHBoxLayout;
    // The avatar shows the first letter in capitals, so maria gives M; an empty login gives U.
    const QString letra = s.usuarioLogin.isEmpty() ? QStringLiteral("U") : s.usuarioLogin.left(1).toUpper();
    // The colour follows the row position, not the user: rows 0 to 5 take the six tints and row 6
    // starts over with the first. The 6 must equal the number of tints.
    auto* avatar = rotuloMon(
        letra,
        QStringLiteral("background:%1;color:#1E293B;border-radius:16px;font-weight:700;").arg(tintas[i % 6].name()));
    // A square of 32 px with a corner radius of 16 makes a circle.
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    usuario->addWidget(avatar);
    // Login and role are escaped because the label takes markup. Both go into one arg call, which
    // replaces in a single pass, so a login that contains %2 is not replaced again.
    usuario->addWidget(rico(rotuloMon(QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>")
                                          .arg(s.usuarioLogin.toHtmlEscaped(), s.usuarioCargo.toHtmlEscaped()))),
                       1);
    r->addLayout(usuario, 1);
    // The parentheses join icon and text before arg runs; without them arg would apply to the text
    // alone. A terminal without description shows its id on the second line.
    r->addWidget(
        rico(rotuloMon((iconeHtml(QStringLiteral("desktop_windows"), QStringLiteral("#64748B")) +
                        QStringLiteral(" <b>%1</b><br><span style='color:#64748B'>%2</span>"))
                           .arg(s.terminalNome.toHtmlEscaped(),
                                (s.terminalDescricao.isEmpty() ? s.terminalId : s.terminalDescricao).toHtmlEscaped()))),
        1);
    r->addWidget(rico(rotuloMon(QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>")
                                    .arg(s.currentModule.toHtmlEscaped(), s.currentRoutine.toHtmlEscaped()))),
                 1);
    // Shows the hour and minute without the date, and stays blank when the start time is not
    // valid.
    auto* login = rotuloMon(s.startedAt.isValid() ? s.startedAt.toString(QStringLiteral("HH:mm")) : QString());
    login->setFixedWidth(80);
    r->addWidget(login);
    // The status is computed from the session for the common time, and both the dot and the pill
    // use this one result.
    const QString st = s.statusComputado(agora);
    const QString ponto = st == QLatin1String("Ocioso")             ? QStringLiteral("#D97706")
                          : st == QStringLiteral("Sem comunicação") ? QStringLiteral("#DC2626")
                                                                    : QStringLiteral("#16A34A");
    auto* ultima = rico(rotuloMon(QStringLiteral("<span style='color:%1'>●</span> %2")
                                      .arg(ponto, s.ultimaAtividadeRelativa(agora).toHtmlEscaped())));
    ultima->setFixedWidth(130);
    r->addWidget(ultima);
    auto* pill = pilulaStatus(st);
    // The pill sits in a box as wide as its column with a stretch after it, so it keeps its
    // natural width instead of filling 100 px.
    auto* pillBox = new QWidget;
    pillBox->setFixedWidth(100);
    auto* pb = new QHBoxLayout(pillBox);
    pb->setContentsMargins(0, 0, 0, 0);
    pb->addWidget(pill);
    pb->addStretch();
    r->addWidget(pillBox);
    auto* menuBtn = new QToolButton;
    menuBtn->setText(QStringLiteral("⋮"));
    menuBtn->setFixedWidth(60);
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    menuBtn->setStyleSheet(
        QStringLiteral("QToolButton{border:none;font-size:18px;color:#475569;} "
                       "QToolButton::menu-indicator{image:none;}"));
    // setMenu does not take ownership, so the button is made the parent and the menu goes when the
    // row is discarded.
    auto* menu = new QMenu(menuBtn);
    menu->addAction(QStringLiteral("Visualizar detalhes"), this, [self, s] {
      if (self) self->mostrarDetalhes(s);
    });
    menu->addAction(QStringLiteral("Enviar mensagem"), this, [self, s] {
      if (self) self->mostrarEnviarMensagem(s);
    });
    menu->addAction(QStringLiteral("Solicitar logout"), this, [self, s] {
      if (self) self->mostrarSolicitarLogout(s);
    });
    menu->addAction(QStringLiteral("Forçar logout"), this, [self, s] {
      if (self) self->mostrarForcarLogout(s);
    });
    menu->addAction(QStringLiteral("Bloquear usuário"), this, [self, s] {
      // Passing the user id makes the block dialog start with the scope for a single user.
      if (self) self->mostrarBloquear(s.usuarioId);
    });
    menuBtn->setMenu(menu);
    r->addWidget(menuBtn);
    col->addWidget(linha);
  }
  return f;
}

// Lists the provider's recent activities, or a hint when there are none. The list is read once,
// and both the rows and the full history dialog use it.
QWidget* MonitorUsuariosScreen::atividadesRecentes() {
  auto* m = deps_.monitor.data();
  const QList<SessionActivityModel> lista = m ? m->recentActivities() : QList<SessionActivityModel>();
  auto* f = cartaoMon();
  auto* col = new QVBoxLayout(f);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(16, 12, 16, 12);
  head->addWidget(rico(rotuloMon(iconeHtml(QStringLiteral("schedule"), QStringLiteral("#4F46E5"), 18) +
                                     QStringLiteral("  <b>Últimas Atividades da Sessão</b>"),
                                 QStringLiteral("color:#0F172A;font-size:14px;"))));
  head->addStretch();
  QPointer<MonitorUsuariosScreen> self(this);
  // The list is captured by value, so the dialog shows the activities as they were when the page
  // was last drawn and does not follow later changes.
  auto* link = AppButton::ghost({}, QStringLiteral("Ver histórico completo >"), [self, lista] {
    if (!self) return;
    auto* d = novoDialogo(self, QStringLiteral("Histórico Completo de Atividades"), 800);
    d->resize(800, 600);
    auto* v = new QVBoxLayout(d);
    auto* l = new QListWidget;
    for (const auto& a : lista)
      l->addItem(QStringLiteral("%1 • %2\n%3 - Terminal: %4        %5")
                     .arg(a.module, a.action, a.details.isEmpty() ? a.routine : a.details,
                          a.terminalNome.isEmpty() ? a.terminalId : a.terminalNome, dataHora(a.occurredAt)));
    v->addWidget(l);
    v->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [d] { d->accept(); }), 0, Qt::AlignRight);
    d->open();
  });
  link->setButtonSize(AppButtonSize::small);
  head->addWidget(link);
  col->addLayout(head);
  // Returns early, so the column heads are left out as well when there is nothing to list.
  if (lista.isEmpty()) {
    auto* v = new QVBoxLayout;
    v->setContentsMargins(16, 20, 16, 20);
    v->addWidget(rico(rotuloMon(iconeHtml(QStringLiteral("description"), QStringLiteral("#94A3B8"), 28))), 0,
                 Qt::AlignCenter);
    v->addWidget(rico(rotuloMon(QStringLiteral("<b>Nenhuma atividade recente</b>"), QStringLiteral("color:#334155;"))),
                 0, Qt::AlignCenter);
    v->addWidget(rotuloMon(QStringLiteral("As atividades dos usuários serão exibidas aqui em tempo real."),
                           QStringLiteral("color:#64748B;")),
                 0, Qt::AlignCenter);
    col->addLayout(v);
    return f;
  }
  // Makes one line of the grid, for the heads as well as for the data, so the columns line up.
  // cels may hold at most five texts, one for each entry of flex.
  auto linhaGrade = [](const QStringList& cels, const QString& estilo) {
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(16, 7, 16, 7);
    // The first value is not used, since that column has a fixed width of 170. The others share
    // the rest in ninths: 2, 2, 3 and 2, so the details get a third.
    const int flex[] = {0, 2, 2, 3, 2};
    for (int i = 0; i < cels.size(); ++i) {
      auto* l = rotuloMon(cels[i], estilo);
      if (i == 0) {
        l->setTextFormat(Qt::RichText);  // the dot and the time the program writes
        l->setFixedWidth(170);
        r->addWidget(l);
      } else {
        r->addWidget(l, flex[i]);
      }
    }
    w->setObjectName(QStringLiteral("linhaAtividade"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("QWidget#linhaAtividade{border-bottom:1px solid #F1F5F9;}"));
    return w;
  };
  col->addWidget(linhaGrade({QStringLiteral("DATA/HORA ⬍"), QStringLiteral("MÓDULO"), QStringLiteral("AÇÃO"),
                             QStringLiteral("DETALHES"), QStringLiteral("TERMINAL")},
                            QStringLiteral("color:#64748B;font-size:11px;font-weight:700;border:none;")));
  // An activity without details shows its routine, and one without a terminal name shows a generic
  // word, so these cells do not stay blank for want of either.
  for (const auto& a : lista)
    col->addWidget(linhaGrade({QStringLiteral("<span style='color:#4F46E5'>●</span> ") + dataHora(a.occurredAt),
                               a.module, a.action, a.details.isEmpty() ? a.routine : a.details,
                               a.terminalNome.isEmpty() ? QStringLiteral("Terminal") : a.terminalNome},
                              QStringLiteral("color:#334155;font-size:12px;border:none;")));
  return f;
}

QString MonitorUsuariosScreen::textoSessaoId(const QString& id) {
  // Ids of up to 20 characters are shown whole; a longer one is cut. An id of 36 characters
  // becomes its first 20 and three dots, so the result is for display and not for a lookup.
  return QStringLiteral("Sessão: ") + (id.size() > 20 ? id.left(20) + QStringLiteral("...") : id);
}

// Takes the first name that is not blank after trimming: nomeFantasia, then razaoSocial, then
// nomeEstabelecimento, then the saas_nome_empresa setting. A fixed text ends the chain, so the
// result is never empty.
QString MonitorUsuariosScreen::nomeEmpresa() const {
  if (deps_.configuracoes) {
    if (!deps_.configuracoes->nomeFantasia().trimmed().isEmpty()) return deps_.configuracoes->nomeFantasia().trimmed();
    if (!deps_.configuracoes->razaoSocial().trimmed().isEmpty()) return deps_.configuracoes->razaoSocial().trimmed();
    const QString est = deps_.configuracoes->nomeEstabelecimento().trimmed();
    // The plain word Empresa counts as not filled in, and the search goes on.
    if (!est.isEmpty() && est != QLatin1String("Empresa")) return est;
    const QString sync = deps_.configuracoes->todas().value(QStringLiteral("saas_nome_empresa")).toString().trimmed();
    if (!sync.isEmpty()) return sync;
  }
  return QStringLiteral("Revorur Eru Zozer Ltda");
}

// The login of the current user, or ADMIN when there is none. mostrarEnviarMensagem uses it as the
// sender and also to leave the sender's own sessions out of the marking list.
QString MonitorUsuariosScreen::remetente() const {
  const auto u = deps_.usuarios ? deps_.usuarios->usuarioLogado() : std::nullopt;
  return u ? u->login : QStringLiteral("ADMIN");
}

// Opens the details of one session in four tabs. The general and history tabs are filled from the
// copy s, the activity and command tabs from what the provider holds for the selected session. The
// dialog is returned while it is still open and deletes itself on closing.
QDialog* MonitorUsuariosScreen::mostrarDetalhes(const AuthSessionModel& s) {
  // Must come before montar runs below, because the activity and command tabs ask the provider for
  // the selected session.
  if (deps_.monitor) deps_.monitor->selecionarSessao(s);
  QPointer<MonitorUsuariosScreen> self(this);
  auto* d = novoDialogo(this, QStringLiteral("Detalhes da Sessão"), 580);
  const QSize janela = window() ? window()->size() : QSize(1280, 800);
  // Takes 45 percent of the window's width and 85 percent of its height, held within limits. For
  // 1280 x 800 that is 576 wide, and the 680 of height is cut to 650.
  d->resize(std::clamp(static_cast<int>(janela.width() * 0.45), 520, 580),
            std::clamp(static_cast<int>(janela.height() * 0.85), 580, 650));
  auto* col = new QVBoxLayout(d);
  col->setContentsMargins(24, 20, 24, 20);
  auto* head = new QHBoxLayout;
  head->addWidget(rico(rotuloMon(QStringLiteral("<b>Detalhes da Sessão</b>"), QStringLiteral("font-size:18px;"))));
  head->addStretch();
  auto* fechar = new QToolButton;
  fechar->setText(QStringLiteral("✕"));
  // The cross also drops the selection in the provider, which takes the tint off the row at the
  // next redraw.
  connect(fechar, &QToolButton::clicked, d, [self, d] {
    if (self && self->deps_.monitor) self->deps_.monitor->selecionarSessao(std::nullopt);
    d->accept();
  });
  head->addWidget(fechar);
  col->addLayout(head);
  auto* usuario = new QHBoxLayout;
  usuario->addWidget(rico(rotuloMon(iconeHtml(QStringLiteral("person"), QStringLiteral("#64748B"), 24),
                                    QStringLiteral("background:#F1F5F9;border-radius:20px;padding:8px;"))));
  auto* ucol = new QVBoxLayout;
  auto* nomeRow = new QHBoxLayout;
  nomeRow->addWidget(rico(rotuloMon(QStringLiteral("<b>%1</b>").arg(s.usuarioLogin.toHtmlEscaped()))));
  nomeRow->addWidget(pilulaStatus(s.statusComputado()));
  nomeRow->addStretch();
  ucol->addLayout(nomeRow);
  ucol->addWidget(rotuloMon(s.usuarioCargo, QStringLiteral("color:#64748B;")));
  ucol->addWidget(
      rotuloMon(textoSessaoId(s.id), QStringLiteral("color:#94A3B8;font-family:monospace;font-size:11px;")));
  usuario->addLayout(ucol, 1);
  col->addLayout(usuario);

  auto* abas = new QTabBar;
  for (const char* t : {"Geral", "Atividade", "Histórico", "Comandos"}) abas->addTab(QString::fromUtf8(t));
  // abaDetalhe_ keeps the last tab, so the next session opened starts there. It is set before
  // currentChanged is connected, so the page is built once, by the direct call below.
  abas->setCurrentIndex(abaDetalhe_);
  col->addWidget(abas);
  auto* pagina = new QScrollArea;
  pagina->setWidgetResizable(true);
  pagina->setFrameShape(QFrame::NoFrame);
  col->addWidget(pagina, 1);
  // A session that reports no version, or reports 2.3.1, is shown with the version of the running
  // program.
  const QString versao =
      (s.appVersion.isEmpty() || s.appVersion == QLatin1String("2.3.1")) ? AppVersion::version() : s.appVersion;
  const QString empresa = nomeEmpresa();
  // Builds the page of one tab from scratch. It captures copies because it runs long after this
  // method has returned. pagina belongs to the dialog, and the later calls come from connections
  // tied to that dialog, so the pointer is still good when they run. If the screen is gone, m is
  // null and the lists are empty.
  auto montar = [self, s, versao, empresa, pagina](int aba) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* m = self ? self->deps_.monitor.data() : nullptr;
    if (aba == 0) {
      // Card title, then pairs of caption and value. A new line in a card needs just another pair;
      // the loop below does the layout.
      const QList<QPair<QString, QList<QPair<QString, QString>>>> cards = {
          {QStringLiteral("Informações do Usuário"),
           {{QStringLiteral("Nome"), s.usuarioNome},
            {QStringLiteral("Perfil"), s.usuarioCargo},
            {QStringLiteral("Empresa"), empresa},
            {QStringLiteral("Filial"), s.filialNome.isEmpty() ? QStringLiteral("Matriz") : s.filialNome}}},
          {QStringLiteral("Terminal e Conexão"),
           {{QStringLiteral("Terminal"), terminalTexto(s)},
            {QStringLiteral("Computador"), s.terminalNome},
            {QStringLiteral("Versão do PDV"), versao},
            {QStringLiteral("Sistema Operacional"), s.osInfo},
            {QStringLiteral("Último contato"), dataHora(s.lastHeartbeatAt)}}},
          {QStringLiteral("Sessão"),
           {{QStringLiteral("Login"), dataHora(s.startedAt)},
            {QStringLiteral("Duração"), s.duracaoFormatada()},
            {QStringLiteral("Última atividade"), s.ultimaAtividadeRelativa()},
            {QStringLiteral("Módulo atual"), s.currentModule},
            {QStringLiteral("Rotina atual"), s.currentRoutine}}}};
      for (const auto& c : cards) {
        auto* f = cartaoMon();
        auto* fc = new QVBoxLayout(f);
        fc->setContentsMargins(0, 0, 0, 0);
        fc->setSpacing(0);
        fc->addWidget(rico(rotuloMon(QStringLiteral("<b>%1</b>").arg(c.first),
                                     QStringLiteral("background:#F8FAFC;padding:8px 12px;color:#334155;"))));
        for (int i = 0; i < c.second.size(); ++i) {
          auto* r = new QHBoxLayout;
          r->setContentsMargins(12, 6, 12, 6);
          r->addWidget(rotuloMon(c.second[i].first, QStringLiteral("color:#64748B;")));
          r->addStretch();
          r->addWidget(rotuloMon(c.second[i].second, QStringLiteral("color:#0F172A;")));
          fc->addLayout(r);
        }
        v->addWidget(f);
      }
    } else if (aba == 1) {
      // Asks the provider at each build, which is why this tab is built again on changed.
      const auto lista = m ? m->selectedSessionActivities() : QList<SessionActivityModel>();
      if (lista.isEmpty())
        v->addWidget(rotuloMon(QStringLiteral("Nenhuma atividade recente desta sessão.")), 0, Qt::AlignCenter);
      for (const auto& a : lista)
        v->addWidget(rico(rotuloMon(QStringLiteral("<b>%1 • %2</b><br>%3<br>%4")
                                        .arg(a.module.toHtmlEscaped(), a.action.toHtmlEscaped(),
                                             (a.details.isEmpty() ? a.routine : a.details).toHtmlEscaped(),
                                             dataHora(a.occurredAt)))));
    } else if (aba == 2) {
      // The entries are made from the fields of s. The module entry is placed 120 seconds after
      // the start, so a login at 08:00 gives 08:02. Module and routine are escaped here because
      // the text is joined with icon markup.
      const QList<std::tuple<QString, QDateTime, QString>> itens = {
          {iconeHtml(QStringLiteral("login"), QStringLiteral("#16A34A")) +
               QStringLiteral(" Login realizado com sucesso"),
           s.startedAt,
           {}},
          {iconeHtml(QStringLiteral("folder_open"), QStringLiteral("#4F46E5")) + QStringLiteral(" Entrada no módulo ") +
               s.currentModule.toHtmlEscaped(),
           s.startedAt.addSecs(120),
           {}},
          {iconeHtml(QStringLiteral("touch_app"), QStringLiteral("#D97706")) + QStringLiteral(" Atividade: ") +
               s.currentRoutine.toHtmlEscaped(),
           s.lastActivityAt,
           {}},
          {iconeHtml(QStringLiteral("favorite"), QStringLiteral("#16A34A")) + QStringLiteral(" Heartbeat confirmado"),
           s.lastHeartbeatAt,
           {}}};
      for (const auto& [t, h, _] : itens)
        v->addWidget(
            rico(rotuloMon(QStringLiteral("%1<br><span style='color:#64748B'>%2</span>").arg(t, dataHora(h)))));
    } else {
      // The last branch takes the remaining index, 3. The order of the tab texts above and these
      // index tests belong together.
      const auto lista = m ? m->selectedSessionCommands() : QList<SessionCommandModel>();
      if (lista.isEmpty())
        v->addWidget(rotuloMon(QStringLiteral("Nenhum comando administrativo enviado.")), 0, Qt::AlignCenter);
      for (const auto& c : lista)
        v->addWidget(rico(rotuloMon(QStringLiteral("<b>%1 • %2</b><br>Emitido por: %3<br>%4")
                                        .arg(c.commandType.toHtmlEscaped(), c.status.toHtmlEscaped(),
                                             c.issuedBy.toHtmlEscaped(), dataHora(c.issuedAt)))));
    }
    v->addStretch();
    // The scroll area takes ownership of the new page and deletes the one before it, so repeated
    // builds do not pile up.
    pagina->setWidget(w);
  };
  montar(abaDetalhe_);
  // Remembers the tab in the screen, then builds its page. The dialog is the context, so the
  // connection ends with it.
  connect(abas, &QTabBar::currentChanged, d, [self, montar](int i) {
    if (self) self->abaDetalhe_ = i;
    montar(i);
  });
  if (deps_.monitor)
    connect(deps_.monitor, &MonitorUsuariosProvider::changed, d, [abas, montar] {
      // Tabs 1 and 3 are the ones that read the provider. The other two depend on the copy s, and
      // building them again would just throw the scroll position away.
      if (abas->currentIndex() == 1 || abas->currentIndex() == 3) montar(abas->currentIndex());
    });

  auto* acoes = new QHBoxLayout;
  // The dialogs opened from here have the screen as parent, and this one stays open behind them.
  auto* msg = AppButton::secondary(QStringLiteral("Enviar mensagem"), [self, s] {
    if (self) self->mostrarEnviarMensagem(s);
  });
  auto* sol = AppButton::secondary(QStringLiteral("Solicitar logout"), [self, s] {
    if (self) self->mostrarSolicitarLogout(s);
  });
  sol->setForegroundColor(QColor(0xDC, 0x26, 0x26));
  auto* forc = AppButton::danger(QStringLiteral("Forçar logout"), [self, s] {
    if (self) self->mostrarForcarLogout(s);
  });
  for (auto* b : {msg, sol, forc}) acoes->addWidget(b, 1);
  col->addLayout(acoes);
  auto* bloq = AppButton::ghost(QStringLiteral("lock"), QStringLiteral("Bloquear este usuário"), [self, s] {
    if (self) self->mostrarBloquear(s.usuarioId);
  });
  bloq->setForegroundColor(QColor(0xDC, 0x26, 0x26));
  bloq->setFullWidth(true);
  col->addWidget(bloq);
  d->open();
  return d;
}

namespace {

// A result toast, only while the place the dialog was opened from is still there.
// a refusal for the user's rights says which right it asks
void avisarResultado(QWidget* origem, bool ok, const QString& sucesso, const QString& falha,
                     const QString& recusa = {}) {
  if (!origem) return;
  // The reason for a refusal is put after the failure text with a space between them; an empty one
  // leaves the failure text alone.
  if (ok)
    AppToast::success(origem, sucesso);
  else
    AppToast::error(origem, recusa.isEmpty() ? falha : falha + u' ' + recusa);
}

}  // namespace

// Asks for a reason and then ends one session through the provider. open returns at once, so the
// method hands back the dialog before the user has answered; the work is done in the button's
// handler.
QDialog* MonitorUsuariosScreen::mostrarForcarLogout(const AuthSessionModel& s) {
  auto* d = novoDialogo(this, QStringLiteral("Forçar logout remoto"), 520);
  auto* col = new QVBoxLayout(d);
  // The name is escaped because the sentence carries bold markup.
  auto* texto = rico(rotuloMon(QStringLiteral("Atenção: A sessão de <b>\"%1\"</b> será revogada imediatamente.")
                                   .arg(s.usuarioNome.toHtmlEscaped())));
  texto->setWordWrap(true);
  col->addWidget(texto);
  col->addWidget(rotuloMon(QStringLiteral("Caso haja venda em andamento, o sistema preservará os dados e aguardará o "
                                          "ponto seguro."),
                           QStringLiteral("color:#64748B;")));
  col->addWidget(rotuloMon(QStringLiteral("Motivo do encerramento:")));
  auto* motivo = new QLineEdit(QStringLiteral("Encerramento forçado por administrador"));
  motivo->setObjectName(QStringLiteral("motivo"));
  col->addWidget(motivo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  // The handler needs just the id, so the rest of the session is not copied.
  const QString id = s.id;
  botoes->addWidget(AppButton::danger(QStringLiteral("Forçar Logout"), [d, motivo, self, id] {
    // Read before accept, while the dialog and its field are in use. A reason that is blank after
    // trimming leaves the dialog open and sends nothing.
    const QString m = motivo->text().trimmed();
    if (m.isEmpty()) return;
    // Closing schedules the deletion for later, so this handler and what it captured stay valid to
    // the end. From here on messages are anchored to the screen, not to the dialog.
    d->accept();
    if (!self || !self->deps_.monitor) return;
    const bool ok = self->deps_.monitor->forcarLogout(m, id);
    // The refusal text is read after the call it belongs to, so it can explain this result.
    avisarResultado(self, ok, QStringLiteral("Logout forçado executado com sucesso!"),
                    QStringLiteral("Falha ao forçar logout."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// The softer way next to mostrarForcarLogout: it asks for no reason and calls solicitarLogout,
// which takes just the session id.
QDialog* MonitorUsuariosScreen::mostrarSolicitarLogout(const AuthSessionModel& s) {
  auto* d = novoDialogo(this, QStringLiteral("Solicitar desconexão"), 520);
  auto* col = new QVBoxLayout(d);
  auto* texto = rico(rotuloMon(QStringLiteral("Deseja solicitar o encerramento da sessão de <b>\"%1\"</b> no terminal "
                                              "<b>\"%2\"</b>?")
                                   .arg(s.usuarioNome.toHtmlEscaped(), terminalTexto(s).toHtmlEscaped())));
  texto->setWordWrap(true);
  col->addWidget(texto);
  col->addWidget(rotuloMon(QStringLiteral("O operador receberá um aviso e o sistema aguardará a conclusão de qualquer "
                                          "operação para encerrar com segurança."),
                           QStringLiteral("color:#64748B;")));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  const QString id = s.id;
  botoes->addWidget(AppButton::primary(QStringLiteral("Solicitar Logout"), [d, self, id] {
    d->accept();
    if (!self || !self->deps_.monitor) return;
    const bool ok = self->deps_.monitor->solicitarLogout(id);
    avisarResultado(self, ok, QStringLiteral("Solicitação de logout enviada ao terminal."),
                    QStringLiteral("Falha ao solicitar logout."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// Ends several sessions with one reason. An empty list opens nothing and returns null, so a caller
// that uses the result has to test it.
QDialog* MonitorUsuariosScreen::mostrarForcarLogoutEmMassa(const QList<AuthSessionModel>& sessoes) {
  if (sessoes.isEmpty()) return nullptr;
  auto* d = novoDialogo(this, QStringLiteral("Forçar logout em massa"), 520);
  auto* col = new QVBoxLayout(d);
  col->addWidget(rico(rotuloMon(QStringLiteral("<b>Atenção: As sessões de %1 usuário(s) selecionado(s) serão revogadas "
                                               "imediatamente.</b>")
                                    .arg(sessoes.size()))));
  col->addWidget(rotuloMon(QStringLiteral("Caso haja vendas em andamento, o sistema preservará os dados e aguardará o "
                                          "ponto seguro."),
                           QStringLiteral("color:#64748B;")));
  col->addWidget(rotuloMon(QStringLiteral("Motivo do encerramento:")));
  auto* motivo = new QLineEdit(QStringLiteral("Encerramento em lote por administrador"));
  col->addWidget(motivo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  // The list is captured by value: the sessions named when the dialog opened are the ones ended,
  // whatever is marked or filtered in the meantime.
  botoes->addWidget(AppButton::danger(QStringLiteral("Forçar Logout"), [d, motivo, self, sessoes] {
    const QString m = motivo->text().trimmed();
    if (m.isEmpty()) return;
    d->accept();
    if (!self || !self->deps_.monitor) return;
    const bool ok = self->deps_.monitor->forcarLogoutMultiplos(m, sessoes);
    // Tested again after the provider call, before the screen itself is changed.
    if (!self) return;
    // The marks are dropped on success and kept on failure, so the same batch can be tried again.
    // The redraw comes before the toast, which is anchored to the screen and not to a widget that
    // the redraw discards.
    if (ok) self->limparSelecao();
    avisarResultado(self, ok, QStringLiteral("Logout forçado executado para os terminais selecionados."),
                    QStringLiteral("Erro ao forçar logout em massa."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// The batch form of mostrarSolicitarLogout, with the same rules as the forced batch: null for an
// empty list, a fixed copy of the sessions, marks cleared just on success.
QDialog* MonitorUsuariosScreen::mostrarSolicitarLogoutEmMassa(const QList<AuthSessionModel>& sessoes) {
  if (sessoes.isEmpty()) return nullptr;
  auto* d = novoDialogo(this, QStringLiteral("Solicitar logout em massa"), 520);
  auto* col = new QVBoxLayout(d);
  auto* t = rotuloMon(QStringLiteral("Deseja solicitar a desconexão segura de %1 usuário(s) selecionado(s)?\n\nOs "
                                     "operadores receberão o aviso de desconexão e o sistema aguardará o término "
                                     "seguro das transações em andamento.")
                          .arg(sessoes.size()));
  t->setWordWrap(true);
  col->addWidget(t);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  botoes->addWidget(AppButton::primary(QStringLiteral("Solicitar Logout"), [d, self, sessoes] {
    d->accept();
    if (!self || !self->deps_.monitor) return;
    const bool ok = self->deps_.monitor->solicitarLogoutMultiplos(sessoes);
    if (!self) return;
    if (ok) self->limparSelecao();
    avisarResultado(self, ok, QStringLiteral("Solicitação enviada para os terminais selecionados."),
                    QStringLiteral("Erro ao solicitar logout em massa."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// Writes a message to one user, to all or to a marked group. The buttons, the redraw and the send
// handler share one Estado; a choice changes it and then calls the redraw, and sending reads it at
// the end.
QDialog* MonitorUsuariosScreen::mostrarEnviarMensagem(const std::optional<AuthSessionModel>& sessao,
                                                      const QList<AuthSessionModel>& pre) {
  struct Estado {
    QString remetente;
    int modo = 0;  // 0 selected user, 1 all connected, 2 marked
    QSet<QString> marcados;
    std::optional<AuthSessionModel> alvo;
  };
  // Held by shared pointer because the handlers run after this method has returned.
  auto estado = std::make_shared<Estado>();
  estado->remetente = remetente();
  // A list wins and starts in mode 2, no session means mode 1, a single session means mode 0. So
  // the row menu starts with its user and the page head with everyone.
  estado->modo = !pre.isEmpty() ? 2 : !sessao ? 1 : 0;
  if (!pre.isEmpty())
    for (const auto& s : pre) estado->marcados.insert(s.id);
  else if (sessao)
    estado->marcados.insert(sessao->id);
  const auto filtradas = deps_.monitor ? deps_.monitor->filteredSessions() : QList<AuthSessionModel>();
  // With no session given, the first one in the filter stands in as target for mode 0. It stays
  // empty when the filter shows none, and sending then stops with a warning.
  estado->alvo = sessao ? sessao : (filtradas.isEmpty() ? std::nullopt : std::optional(filtradas.first()));

  auto* d = novoDialogo(this, QStringLiteral("Enviar Mensagem"), 560);
  d->setObjectName(QStringLiteral("dialogoMensagem"));
  auto* col = new QVBoxLayout(d);
  col->addWidget(rotuloMon(QStringLiteral("Selecione os destinatários da mensagem:")));
  // seletor and area are emptied and filled again by the redraw. The message field lies outside
  // them, so typed text is kept when the mode changes.
  auto* seletor = new QHBoxLayout;
  col->addLayout(seletor);
  auto* area = new QWidget;
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  col->addWidget(area);
  col->addWidget(rotuloMon(QStringLiteral("Mensagem:")));
  auto* texto = new QPlainTextEdit;
  texto->setObjectName(QStringLiteral("textoMensagem"));
  texto->setPlaceholderText(QStringLiteral("Digite o comunicado ou orientação..."));
  texto->setMaximumHeight(96);
  col->addWidget(texto);
  QPointer<MonitorUsuariosScreen> self(this);
  // The filtered sessions without those of the sender. Logins are compared trimmed and in
  // capitals, so " ana" and "ANA" are the same user. It asks the provider at each call, so drawing
  // and sending can see different lists.
  auto elegiveis = [self, estado] {
    QList<AuthSessionModel> out;
    if (!self || !self->deps_.monitor) return out;
    for (const auto& s : self->deps_.monitor->filteredSessions())
      if (s.usuarioLogin.trimmed().toUpper() != estado->remetente.trimmed().toUpper()) out << s;
    return out;
  };
  // The function is made empty first and filled below, so that the handlers it creates can refer
  // to it.
  auto redesenhar = std::make_shared<std::function<void()>>();
  // the choices redraw through a weak handle, the dialog keeps the strong one: a strong one inside
  // would keep the drawing and everything it holds alive after the dialog is gone
  std::weak_ptr<std::function<void()>> redesenho = redesenhar;
  // The slot does nothing; its capture holds the strong handle for as long as the connection
  // lasts, which is until the dialog is destroyed.
  QObject::connect(d, &QObject::destroyed, [redesenhar] {});
  *redesenhar = [=] {
    while (QLayoutItem* it = seletor->takeAt(0)) {
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    while (QLayoutItem* it = areaLayout->takeAt(0)) {
      // Deleted later, not at once, so that widgets with events still pending are not pulled away.
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    const QStringList partes{QStringLiteral("Usuário selecionado"), QStringLiteral("Todos conectados"),
                             QStringLiteral("Marcar alguns (%1)").arg(estado->marcados.size())};
    for (int i = 0; i < 3; ++i) {
      auto* b = new QToolButton;
      b->setText(partes[i]);
      b->setCheckable(true);
      b->setChecked(estado->modo == i);
      b->setStyleSheet(estado->modo == i ? QStringLiteral("QToolButton{background:white;color:#4F46E5;font-weight:700;"
                                                          "border:1px solid #C7D2FE;border-radius:6px;padding:6px;}")
                                         : QStringLiteral("QToolButton{background:#F1F5F9;color:#475569;border:none;"
                                                          "border-radius:6px;padding:6px;}"));
      // The new mode is stored at once, but the redraw is queued, since it discards the very
      // button that was clicked. If the dialog is gone before the call runs, lock gives null and
      // nothing is drawn.
      QObject::connect(b, &QToolButton::clicked, d, [estado, redesenho, i] {
        estado->modo = i;
        QMetaObject::invokeMethod(
            qApp,
            [redesenho] {
              if (auto r = redesenho.lock()) (*r)();
            },
            Qt::QueuedConnection);
      });
      seletor->addWidget(b, 1);
    }
    if (estado->modo == 0) {
      if (estado->alvo)
        areaLayout->addWidget(rico(
            rotuloMon((iconeHtml(QStringLiteral("person")) + QStringLiteral(" <b>%1 (%2)</b><br>Terminal: %3"))
                          .arg(estado->alvo->usuarioNome.toHtmlEscaped(), estado->alvo->usuarioLogin.toHtmlEscaped(),
                               terminalTexto(*estado->alvo).toHtmlEscaped()))));
      else
        areaLayout->addWidget(
            rico(rotuloMon(iconeHtml(QStringLiteral("person")) +
                           QStringLiteral(" <b>Nenhum operador selecionado</b><br>Selecione um usuário ativo"))));
    } else if (estado->modo == 1) {
      auto* l =
          rico(rotuloMon(iconeHtml(QStringLiteral("campaign")) +
                         QStringLiteral(" Aviso: A mensagem será transmitida em tempo real para todos os operadores e "
                                        "caixas conectados.")));
      l->setWordWrap(true);
      areaLayout->addWidget(l);
    } else {
      const auto lista = elegiveis();
      // Compares the number of marks with the number of users on offer; this picks the text of the
      // button and whether it marks or clears.
      const bool todos = estado->marcados.size() == lista.size();
      auto* r = new QHBoxLayout;
      r->addWidget(rotuloMon(QStringLiteral("%1 de %2 selecionado(s)").arg(estado->marcados.size()).arg(lista.size())));
      r->addStretch();
      auto* t = AppButton::ghost({}, todos ? QStringLiteral("Desmarcar todos") : QStringLiteral("Marcar todos"),
                                 [estado, redesenho, lista, todos] {
                                   // Cleared in both cases. When marking, just the users in the
                                   // list are put in, so older marks of others do not remain.
                                   estado->marcados.clear();
                                   if (!todos)
                                     for (const auto& s : lista) estado->marcados.insert(s.id);
                                   QMetaObject::invokeMethod(
                                       qApp,
                                       [redesenho] {
                                         if (auto r = redesenho.lock()) (*r)();
                                       },
                                       Qt::QueuedConnection);
                                 });
      r->addWidget(t);
      auto* rw = new QWidget;
      rw->setLayout(r);
      areaLayout->addWidget(rw);
      auto* lw = new QListWidget;
      lw->setMaximumHeight(140);
      for (const auto& s : lista) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2)\nTerminal: %3").arg(s.usuarioNome, s.usuarioLogin, terminalTexto(s)), lw);
        // The id travels with the item, so the handler below can find the session without relying
        // on the text or the row number.
        item->setData(Qt::UserRole, s.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(estado->marcados.contains(s.id) ? Qt::Checked : Qt::Unchecked);
      }
      // Connected after the items are filled, so setting the first ticks does not run it. Ticks go
      // straight into marcados and need no redraw.
      QObject::connect(lw, &QListWidget::itemChanged, d, [estado](QListWidgetItem* it) {
        const QString id = it->data(Qt::UserRole).toString();
        if (it->checkState() == Qt::Checked)
          estado->marcados.insert(id);
        else
          estado->marcados.remove(id);
      });
      areaLayout->addWidget(lw);
    }
  };
  (*redesenhar)();
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  // Checks the text, closes the dialog, turns the mode into a destination and sends. The cases
  // without a recipient return before enviarMensagem is reached.
  botoes->addWidget(AppButton::primary(QStringLiteral("Enviar Mensagem"), [=] {
    const QString msg = texto->toPlainText().trimmed();
    if (msg.isEmpty()) {
      // The dialog is still open at this point, so the warning is shown on it and the user can go
      // on typing.
      AppToast::warning(d, QStringLiteral("Digite o texto da mensagem."));
      return;
    }
    d->accept();
    if (!self || !self->deps_.monitor) return;
    MonitorUsuariosProvider::Destino destino;
    if (estado->modo == 0) {
      if (!estado->alvo) {
        // The dialog is already closing, so from here the warnings are shown on the screen.
        AppToast::warning(self, QStringLiteral("Nenhum operador selecionado."));
        return;
      }
      destino.targetSessionId = estado->alvo->id;
      destino.targetTerminalId = estado->alvo->terminalId;
      destino.targetUserId = estado->alvo->usuarioId;
    } else if (estado->modo == 1) {
      destino.paraTodos = true;
    } else {
      // Built again at sending time: a marked session that has since left the filter is dropped,
      // and so is the sender's own. With three marked and one gone, two receive the message.
      for (const auto& s : elegiveis())
        if (estado->marcados.contains(s.id)) destino.targetSessions << s;
      if (destino.targetSessions.isEmpty()) {
        AppToast::warning(self, QStringLiteral("Selecione ao menos um operador."));
        return;
      }
    }
    const bool ok = self->deps_.monitor->enviarMensagem(estado->remetente, msg, destino);
    avisarResultado(self, ok, QStringLiteral("Mensagem transmitida com sucesso!"),
                    QStringLiteral("Falha ao transmitir mensagem."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  // The cursor starts in the message field, since the recipients are usually already chosen by the
  // place the dialog was opened from.
  texto->setFocus();
  d->open();
  return d;
}

// Asks for scope, reason and deadline, then blocks new logins through the provider.
// targetUsuarioId is empty when opened from the page head and holds an id when opened for one
// user.
QDialog* MonitorUsuariosScreen::mostrarBloquear(const QString& targetUsuarioId) {
  auto* d = novoDialogo(this, QStringLiteral("Bloquear novos acessos"), 480);
  d->setObjectName(QStringLiteral("dialogoBloqueio"));
  auto* col = new QVBoxLayout(d);
  col->addWidget(rotuloMon(QStringLiteral("Escopo do bloqueio:")));
  auto* escopo = new QComboBox;
  escopo->setObjectName(QStringLiteral("escopo"));
  // The first text is shown, the second is stored as item data and sent to the provider. Labels
  // can be reworded freely; the codes are what the provider receives.
  const QList<QPair<QString, QString>> escopos = {{QStringLiteral("Toda a Empresa"), QStringLiteral("COMPANY")},
                                                  {QStringLiteral("Filial Específica"), QStringLiteral("BRANCH")},
                                                  {QStringLiteral("Usuário Específico"), QStringLiteral("USER")},
                                                  {QStringLiteral("Terminal Específico"), QStringLiteral("TERMINAL")}};
  for (const auto& e : escopos) escopo->addItem(e.first, e.second);
  // 0 and 2 are positions in escopos, the whole company and a single user, so reordering that list
  // means changing these numbers.
  escopo->setCurrentIndex(targetUsuarioId.isEmpty() ? 0 : 2);
  col->addWidget(escopo);
  col->addWidget(rotuloMon(QStringLiteral("Motivo:")));
  auto* motivo = new QComboBox;
  const QList<QPair<QString, QString>> motivos = {
      {QStringLiteral("Manutenção"), QStringLiteral("Manutenção programada")},
      {QStringLiteral("Segurança"), QStringLiteral("Segurança / Auditoria")},
      {QStringLiteral("Atualização"), QStringLiteral("Atualização de Versão")},
      {QStringLiteral("Operação Administrativa"), QStringLiteral("Operação administrativa")}};
  for (const auto& m : motivos) motivo->addItem(m.first, m.second);
  col->addWidget(motivo);
  col->addWidget(rotuloMon(QStringLiteral("Prazo de validade:")));
  // Shared between the calendar and the confirm button. It stays empty until a date is chosen, and
  // the empty value is passed on as no deadline, which the label shows as until released by hand.
  auto limite = std::make_shared<std::optional<QDateTime>>();
  auto* prazoRow = new QHBoxLayout;
  auto* prazo = rotuloMon(QStringLiteral("Até liberação manual"));
  prazoRow->addWidget(prazo, 1);
  auto* alterar = AppButton::ghost({}, QStringLiteral("Alterar data"), [d, prazo, limite] {
    // A child of the block dialog, so it goes away with it if that one is destroyed first.
    auto* cal = new QDialog(d);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(cal);
    auto* c = new QCalendarWidget;
    const QDateTime agora = QDateTime::currentDateTime();
    c->setMinimumDate(agora.date());
    // The choice runs from today to 30 days ahead; on 10 March the last day offered is 9 April.
    c->setMaximumDate(agora.addDays(30).date());
    // Starts on the day it will be in two hours: today for most of the day, tomorrow from 22:00
    // on.
    c->setSelectedDate(agora.addSecs(7200).date());
    v->addWidget(c);
    v->addWidget(AppButton::primary(QStringLiteral("OK"), [cal, c, prazo, limite] {
      *limite = QDateTime(c->selectedDate(), QTime(0, 0));
      prazo->setText(QStringLiteral("Até ") + DateFormatter::formatDateTime(**limite));
      cal->accept();
    }));
    cal->open();
  });
  prazoRow->addWidget(alterar);
  col->addLayout(prazoRow);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  botoes->addWidget(AppButton::danger(QStringLiteral("Ativar Bloqueio"), [=] {
    // currentData gives the stored code, not the label. Both values are read before the dialog
    // closes.
    const QString sc = escopo->currentData().toString();
    const QString mo = motivo->currentData().toString();
    d->accept();
    if (!self || !self->deps_.monitor) return;
    // limite is read through the shared pointer at the press, so a date chosen after the dialog
    // opened is the one used.
    const bool ok = self->deps_.monitor->bloquearNovosAcessos(*limite, sc, mo, targetUsuarioId);
    avisarResultado(self, ok, QStringLiteral("Bloqueio de acessos ativado!"),
                    QStringLiteral("Falha ao ativar bloqueio."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// Confirms and then calls liberarAcessos, which takes no scope: it is one release for all blocks,
// not for a chosen user. The page head opens it in place of mostrarBloquear while a block is
// active.
QDialog* MonitorUsuariosScreen::confirmarLiberacao() {
  auto* d = novoDialogo(this, QStringLiteral("Liberar acessos"), 480);
  auto* col = new QVBoxLayout(d);
  auto* t =
      rotuloMon(QStringLiteral("Deseja liberar todos os bloqueios ativos para que novos acessos voltem a ser "
                               "permitidos?"));
  t->setWordWrap(true);
  col->addWidget(t);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] { d->reject(); }));
  QPointer<MonitorUsuariosScreen> self(this);
  botoes->addWidget(AppButton::primary(QStringLiteral("Liberar Acessos"), [d, self] {
    d->accept();
    if (!self || !self->deps_.monitor) return;
    const bool ok = self->deps_.monitor->liberarAcessos();
    avisarResultado(self, ok, QStringLiteral("Acessos liberados com sucesso!"),
                    QStringLiteral("Falha ao liberar acessos."),
                    self && self->deps_.monitor ? self->deps_.monitor->recusa() : QString());
  }));
  col->addLayout(botoes);
  d->open();
  return d;
}

// Null until resolverDependencias has run, unless the constructor was given a provider, so callers
// have to test it.
MonitorUsuariosProvider* MonitorUsuariosScreen::monitor() const { return deps_.monitor.data(); }
