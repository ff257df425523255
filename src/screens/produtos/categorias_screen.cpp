/*
 * Shows the category register as two pages in a stack, a list and a form, each built anew when it
 * is opened. Building one page clears the member pointers to the other's widgets, so the methods
 * test those pointers and formAberto_ before they act. The provider's changed signal leads to
 * atualizarLista(), which filters the categories by termo_ into mostradas_; the table, row editing
 * and the export all read that list. Saving and deleting check the permission, call the provider
 * and, on success, go back to a rebuilt list. The providers are either passed in or looked up by
 * resolver(), which has to run before there is data to show.
 */
#include "screens/produtos/categorias_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/app_icon_catalog.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/uuid_util.h"
#include "providers/app_state_registry.h"
#include "providers/categoria_provider.h"
#include "providers/usuario_provider.h"
#include "screens/main_layout/main_layout.h"
#include "services/printing/export_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/icon_picker/icon_picker_dialog.h"

namespace {

// Equals the first entry of cores(), so a new category's form opens with that swatch marked.
const QString kPadraoCor = QStringLiteral("#16A34A");

// The label has no parent; the layout or table it is put in takes it over.
QLabel* rotuloCat(const QString& texto, const QString& estilo) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  return l;
}

// The context limits the key to moments when the focus is inside the page. The page is also the
// shortcut's parent, so the key goes away with it.
void atalho(QWidget* pagina, const QKeySequence& tecla, std::function<void()> acao) {
  auto* s = new QShortcut(tecla, pagina);
  s->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(s, &QShortcut::activated, pagina, std::move(acao));
}

}  // namespace

// The order matters: atualizarCores() takes the entry at a swatch's own index, so swatches and
// colours must stay matched one to one.
const QStringList& CategoriasScreen::cores() {
  static const QStringList c = {QStringLiteral("#16A34A"), QStringLiteral("#2563EB"), QStringLiteral("#D97706"),
                                QStringLiteral("#DC2626"), QStringLiteral("#7C3AED"), QStringLiteral("#0D9488"),
                                QStringLiteral("#EA580C"), QStringLiteral("#0284C7")};
  return c;
}

// The timer is made before the first list because setBusca() and limparFiltros() use it without a
// null test. With no category provider passed in, the lookup waits for showEvent(), when the
// screen is more likely to have its place in the window.
CategoriasScreen::CategoriasScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget(this);
  v->addWidget(pilha_);
  espera_ = new QTimer(this);
  espera_->setSingleShot(true);
  espera_->setInterval(300);
  // Each keystroke restarts the 300 ms, so the list is filtered once typing pauses. If the form
  // opened in the meantime, busca_ is null, the term becomes empty and atualizarLista() returns at
  // once.
  connect(espera_, &QTimer::timeout, this, [this] {
    termo_ = busca_ ? busca_->text() : QString();
    atualizarLista();
  });
  mostrar(construirLista());
  if (deps_.categorias) resolver();
}

void CategoriasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
  // the screen opens on its search, as the kit's lists do, not on the header's first button
  if (!focoInicial_) {
    focoInicial_ = true;
    // The focus is set from the event loop, once the show has finished, and only if the search box
    // still exists and is visible by then.
    QPointer<CategoriasScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->busca_ && self->busca_->isVisible()) self->busca_->setFocus(Qt::OtherFocusReason);
    });
  }
}

// Climbs the parents to the nearest MainLayout and takes from its registry only the providers that
// were not passed in. Without a category provider the list simply stays empty.
void CategoriasScreen::resolver() {
  // Set first, so that a later show does not come here again and connect changed a second time,
  // which would refresh the list twice per change.
  resolvido_ = true;
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.categorias) deps_.categorias = layout->registry()->as<CategoriaProvider>(HolderId::categoria);
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  }
  if (!deps_.categorias) return;
  connect(deps_.categorias, &AppStateHolder::changed, this, &CategoriasScreen::atualizarLista);
  QPointer<CategoriaProvider> c = deps_.categorias;
  // The load starts in the next turn of the event loop, while the call below draws at once what
  // the provider already holds. The guarded pointer covers a provider destroyed in between.
  QTimer::singleShot(0, this, [c] {
    if (c) c->carregarCategorias();
  });
  atualizarLista();
}

bool CategoriasScreen::verificar(const QString& acao, const QString& descricao) {
  if (!deps_.usuarios) return true;
  // The callback holds a guarded pointer, so it does nothing if the screen is gone when the
  // warning is due.
  QPointer<QWidget> ctx(this);
  return deps_.usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  });
}

// The stack becomes the owner of the page given here, and the page shown before is thrown away,
// not kept for reuse.
void CategoriasScreen::mostrar(QWidget* pagina) {
  // the new page shown before the old one goes, so the stack hands the focus over to it
  QPointer<QWidget> antiga(pagina_);
  pagina_ = pagina;
  pilha_->addWidget(pagina);
  pilha_->setCurrentWidget(pagina);
  if (antiga) {
    pilha_->removeWidget(antiga);
    // Deleted later, not at once, because the switch is often started by a button on the old page
    // whose click handler is still running.
    antiga->deleteLater();
  }
}

// Clears the form's pointers first, since mostrar() will delete the page that owns those widgets.
// The term is emptied too, so coming back from a form shows the whole list. The caller still has
// to pass the returned page to mostrar().
QWidget* CategoriasScreen::construirLista() {
  formAberto_ = false;
  termo_.clear();
  nome_ = nullptr;
  erroNome_ = nullptr;
  seletorIcone_ = nullptr;
  amostras_.clear();
  ativo_ = nullptr;
  salvar_ = excluir_ = nullptr;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("list"));
  w->setStyleSheet(QStringLiteral("#list { background:#F8FAFC; }"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);

  auto* cab = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(
      rotuloCat(QStringLiteral("Categorias"), QStringLiteral("font-size:22px; font-weight:700; color:#0F172A;")));
  titulos->addWidget(
      rotuloCat(QStringLiteral("Cadastros > Categorias"), QStringLiteral("font-size:12px; color:#64748B;")));
  cab->addLayout(titulos, 1);
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir"), [this] { exportar(); });
  imprimir->setShortcutLabel(QStringLiteral("Ctrl+P"));
  auto* exportarBtn = AppButton::secondary(QStringLiteral("Exportar"), [this] { exportar(); });
  exportarBtn->setShortcutLabel(QStringLiteral("Ctrl+E"));
  auto* nova = AppButton::primary(QStringLiteral("Nova Categoria"), [this] {
    if (verificar(QStringLiteral("incluir"), QStringLiteral("cadastrar categorias"))) abrirNova();
  });
  nova->setObjectName(QStringLiteral("novaCategoria"));
  nova->setShortcutLabel(QStringLiteral("F2"));
  cab->addWidget(imprimir);
  cab->addWidget(exportarBtn);
  cab->addWidget(nova);
  v->addLayout(cab);

  v->addWidget(
      rotuloCat(QStringLiteral("TOTALIZADORES"), QStringLiteral("font-size:11px; font-weight:700; color:#64748B;")));
  auto* cards = new QHBoxLayout;
  totais_.clear();
  for (const QString& nome : {QStringLiteral("Total de Categorias"), QStringLiteral("Categorias Ativas"),
                              QStringLiteral("Categorias Inativas")}) {
    auto* c = rotuloCat(QString(), QStringLiteral("background:white; border:1px solid #E2E8F0; border-radius:10px; "
                                                  "padding:12px; color:#0F172A;"));
    // The object name doubles as the card's title: atualizarLista() prints it in the card and
    // textoTotal() finds the card by it.
    c->setObjectName(nome);
    // The order of the cards must match valores and legendas in atualizarLista(), which are joined
    // to them by index.
    totais_ << c;
    cards->addWidget(c, 1);
  }
  v->addLayout(cards);

  auto* barra = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaCategoria"));
  busca_->setPlaceholderText(QStringLiteral("F1 - Buscar categoria por nome ou código..."));
  busca_->setStyleSheet(QStringLiteral("padding:8px; border:1px solid #CBD5E1; border-radius:8px; background:white;"));
  // Also fires when setBusca() writes the box from code, which is how such a call ends up starting
  // the delay.
  connect(busca_, &QLineEdit::textChanged, this, [this](const QString& t) { setBusca(t); });
  barra->addWidget(busca_, 1);
  limpar_ =
      AppButton::ghost(QStringLiteral("filter_alt_off"), QStringLiteral("Limpar filtros"), [this] { limparFiltros(); });
  limpar_->setObjectName(QStringLiteral("limparFiltros"));
  limpar_->setVisible(false);
  barra->addWidget(limpar_);
  v->addLayout(barra);

  tabela_ = new QTableWidget(0, 4);
  tabela_->setObjectName(QStringLiteral("tabelaCategorias"));
  tabela_->setHorizontalHeaderLabels(
      {QStringLiteral("CATEGORIA"), QStringLiteral("ÍCONE"), QStringLiteral("STATUS"), QStringLiteral("AÇÕES")});
  tabela_->verticalHeader()->hide();
  tabela_->setShowGrid(false);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tabela_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  tabela_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  tabela_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
  tabela_->setColumnWidth(1, 80);
  tabela_->setColumnWidth(2, 100);
  tabela_->setColumnWidth(3, 80);
  tabela_->verticalHeader()->setDefaultSectionSize(44);
  tabela_->setStyleSheet(
      QStringLiteral("QTableWidget { background:white; border:1px solid #E2E8F0; border-radius:10px; } "
                     "QHeaderView { font-weight:700; } QHeaderView::section { background:#F1F5F9; color:#475569; "
                     "border:none; padding:8px; }"));
  // Table rows and mostradas_ share their index. The range test is needed because currentRow() is
  // -1 while no row is current, as in an empty table.
  auto editarLinha = [this](int linha) {
    if (linha < 0 || linha >= mostradas_.size()) return;
    if (verificar(QStringLiteral("editar"), QStringLiteral("editar categorias"))) abrirEdicao(mostradas_.at(linha));
  };
  connect(tabela_, &QTableWidget::cellClicked, this, [editarLinha](int linha, int) { editarLinha(linha); });
  v->addWidget(tabela_, 1);
  vazio_ = rotuloCat(QString(), QStringLiteral("color:#64748B; font-size:14px;"));
  vazio_->setObjectName(QStringLiteral("vazio"));
  vazio_->setAlignment(Qt::AlignCenter);
  vazio_->setWordWrap(true);
  v->addWidget(vazio_);

  // the page's keys work wherever the focus is in the window (the menu, the header); Enter
  // stays with the list's own controls
  AppScreenShortcutActions teclas;
  // Goes through the button, so the permission check in its handler applies to the key as well.
  teclas.onNew = AppAction([nova] { nova->click(); });
  teclas.onSearch = AppAction([this] {
    if (busca_) busca_->setFocus();
  });
  teclas.onPrint = AppAction([this] { exportar(); });
  teclas.onExport = teclas.onPrint;
  teclas.onEdit = AppAction([this, editarLinha] {
    if (tabela_) editarLinha(tabela_->currentRow());
  });
  new AppScreenShortcuts(w, std::move(teclas));
  // Qt reports the main Enter key and the keypad's as two different keys, so each gets its own
  // shortcut.
  for (const int tecla : {int(Qt::Key_Return), int(Qt::Key_Enter)})
    atalho(w, QKeySequence(tecla), [this, editarLinha] {
      if (tabela_) editarLinha(tabela_->currentRow());
    });
  // Fills the new page before it is shown. This works only because formAberto_ was cleared at the
  // top; with it set, the call would return at once.
  atualizarLista();
  return w;
}

QList<CategoriaModel> CategoriasScreen::mostradas() const { return mostradas_; }

// Works in two passes when called from code: a text that differs from the box is only written
// there, and the textChanged it causes calls back with equal text. That second pass starts the
// delay, so the list is not yet filtered when this returns.
void CategoriasScreen::setBusca(const QString& texto) {
  if (busca_ && busca_->text() != texto) {
    busca_->setText(texto);  // comes back through textChanged
    return;
  }
  // The button appears with the first letter, before the filter runs. It also stays while an old
  // term still filters the list, even if the box was just emptied.
  if (limpar_) limpar_->setVisible(!texto.isEmpty() || !termo_.isEmpty());
  espera_->start();
}

// Takes effect at once instead of after the typing delay, and drops a delay that is still running.
void CategoriasScreen::limparFiltros() {
  espera_->stop();
  if (busca_) {
    // With the signals blocked, clear() does not reach setBusca() and start the timer that was
    // just stopped.
    const QSignalBlocker b(busca_);
    busca_->clear();
  }
  termo_.clear();
  atualizarLista();
}

// Returns the card's text with its HTML markup, as atualizarLista() wrote it. The result is empty
// for an unknown title, and also while the form is open, because totais_ is cleared then.
QString CategoriasScreen::textoTotal(const QString& card) const {
  for (QLabel* l : totais_)
    if (l->objectName() == card) return l->text();
  return {};
}

// Rebuilds the totals and all rows, both on the provider's signal and after a filter change. While
// the form is open it does nothing, as the table is gone. The cards count all categories and the
// table only the matches: with 5 categories, 4 of them active, and a term found in 2 names, the
// cards read 5, 4 and 1 above 2 rows.
void CategoriasScreen::atualizarLista() {
  if (formAberto_ || !tabela_) return;
  const QList<CategoriaModel> todas = deps_.categorias ? deps_.categorias->categorias() : QList<CategoriaModel>();
  int ativas = 0;
  mostradas_.clear();
  const QString t = termo_.toLower();
  for (const CategoriaModel& c : todas) {
    if (c.ativo) ++ativas;
    if (t.isEmpty() || c.nome.toLower().contains(t)) mostradas_ << c;
  }
  const QStringList legendas = {QStringLiteral("categorias"), QStringLiteral("disponíveis"),
                                QStringLiteral("desativadas")};
  const QList<int> valores = {static_cast<int>(todas.size()), ativas, static_cast<int>(todas.size()) - ativas};
  for (int i = 0; i < totais_.size(); ++i) {
    rico(totais_.at(i))
        ->setText(QStringLiteral("<span style='color:#64748B'>%1</span><br><b style='font-size:20px'>%2</b> %3")
                      .arg(totais_.at(i)->objectName())
                      .arg(valores.at(i))
                      .arg(legendas.at(i)));
  }
  if (limpar_) limpar_->setVisible(!termo_.isEmpty());

  // The row count comes first because cells can only be set in rows that exist. Rows kept from the
  // last refresh have their items and cell widgets replaced, and Qt disposes of the old ones.
  tabela_->setRowCount(static_cast<int>(mostradas_.size()));
  for (int i = 0; i < mostradas_.size(); ++i) {
    const CategoriaModel& c = mostradas_.at(i);
    const QColor cor = c.color();
    auto* nome = new QTableWidgetItem(c.nome);
    QFont negrito = nome->font();
    negrito.setBold(true);
    nome->setFont(negrito);
    nome->setForeground(QColor(0x0F172A));
    // A colour given as decoration is drawn by the standard delegate as a small square before the
    // name.
    nome->setData(Qt::DecorationRole, cor);
    tabela_->setItem(i, 0, nome);
    auto* icone = new QLabel(AppIconCatalog::glyph(c.icone));
    icone->setFont(MaterialIcons::font(20));
    icone->setAlignment(Qt::AlignCenter);
    QColor fundo = cor;
    // An alpha of 30 out of 255 is about 12 percent, a pale tint of the category's colour behind
    // the full-strength icon. It needs the HexArgb name below to reach the style sheet.
    fundo.setAlpha(30);
    icone->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:6px; margin:6px 18px;")
                             .arg(cor.name(), fundo.name(QColor::HexArgb)));
    tabela_->setCellWidget(i, 1, icone);
    auto* status = new QLabel(c.ativo ? QStringLiteral("ATIVA") : QStringLiteral("INATIVA"));
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(c.ativo
                              ? QStringLiteral("color:#15803D; background:#DCFCE7; border-radius:8px; font-weight:700; "
                                               "margin:10px 12px;")
                              : QStringLiteral("color:#475569; background:#E2E8F0; border-radius:8px; font-weight:700; "
                                               "margin:10px 12px;"));
    tabela_->setCellWidget(i, 2, status);
    // The handler keeps its own copy of the category, so it does not depend on mostradas_, which
    // is cleared and refilled at each refresh.
    auto* editar = AppButton::ghost(QStringLiteral("edit"), QString(), [this, c] {
      if (verificar(QStringLiteral("editar"), QStringLiteral("editar categorias"))) abrirEdicao(c);
    });
    editar->setToolTip(QStringLiteral("Editar Categoria"));
    tabela_->setCellWidget(i, 3, editar);
  }
  const bool carregando = deps_.categorias && deps_.categorias->isLoading();
  if (mostradas_.isEmpty()) {
    // The plus binds tighter than the conditional, so the hint line is added to both empty texts
    // but not to "Carregando...".
    vazio_->setText(carregando ? QStringLiteral("Carregando...")
                               : (termo_.isEmpty() ? QStringLiteral("Nenhuma categoria cadastrada")
                                                   : QStringLiteral("Nenhuma categoria encontrada")) +
                                     QStringLiteral("\nClique em \"+ Incluir\" para organizar seus produtos."));
  } else {
    vazio_->setText(QStringLiteral("Fim da lista: %1 categorias").arg(mostradas_.size()));
  }
}

// An empty editada_ is what makes the form one for a new category. It has to be reset before
// construirFormulario(), which reads it for the titles, the starting values and the delete button.
void CategoriasScreen::abrirNova() {
  editada_.reset();
  formAberto_ = true;
  mostrar(construirFormulario());
}

// The category is copied before the page changes, because the reference can point into a row
// button's handler, and that button is deleted along with the list page.
void CategoriasScreen::abrirEdicao(const CategoriaModel& categoria) {
  editada_ = categoria;
  formAberto_ = true;
  mostrar(construirFormulario());
}

void CategoriasScreen::fecharFormulario() {
  // The id is taken before editada_ is reset, since it is needed further down to find the row
  // again.
  const std::optional<QString> deQual = editada_ ? std::optional<QString>(editada_->id) : std::nullopt;
  editada_.reset();
  // Building the list also fills mostradas_ and the table, so the search for the row below can
  // start right away.
  mostrar(construirLista());
  // the keys go back to the list (the row the form was about), never to the header's first button
  if (!tabela_) return;
  if (tabela_->rowCount() == 0) {
    if (busca_) busca_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Stays at the first row when the form was for a new category or when the edited one is no
  // longer in the list.
  int linha = 0;
  for (int i = 0; deQual && i < mostradas_.size(); ++i)
    if (mostradas_.at(i).id == *deQual) linha = i;
  if (linha < tabela_->rowCount()) tabela_->selectRow(linha);
  tabela_->setFocus(Qt::OtherFocusReason);
}

// Clears the list's pointers because mostrar() will delete that page; the search delay, setBusca()
// and atualizarLista() test them. The chosen icon and colour live in members, as their buttons
// only display them, while the name and the active flag are read from their widgets when saving.
QWidget* CategoriasScreen::construirFormulario() {
  tabela_ = nullptr;
  busca_ = nullptr;
  limpar_ = nullptr;
  vazio_ = nullptr;
  totais_.clear();
  icone_ = editada_ ? editada_->icone : QStringLiteral("category");
  cor_ = editada_ ? editada_->corHex : kPadraoCor;
  salvando_ = false;
  const bool edicao = editada_.has_value();
  auto* w = new QWidget;
  w->setObjectName(editada_ ? editada_->id : QStringLiteral("nova"));
  // Marks the page as a form for the keyboard navigation helper, which is also asked to place the
  // opening focus at the end of this method.
  w->setProperty(AppKeyboardNavigation::kFormularioProperty, true);
  auto* fora = new QVBoxLayout(w);
  fora->setContentsMargins(24, 20, 24, 20);
  auto* miolo = new QWidget;
  miolo->setMaximumWidth(640);
  fora->addWidget(miolo, 0, Qt::AlignHCenter);
  fora->addStretch();
  auto* v = new QVBoxLayout(miolo);
  v->setSpacing(12);

  auto* cab = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(rotuloCat(edicao ? QStringLiteral("Editar Categoria") : QStringLiteral("Nova Categoria"),
                               QStringLiteral("font-size:22px; font-weight:700; color:#0F172A;")));
  titulos->addWidget(rotuloCat(
      QStringLiteral("Cadastros > Categorias > ") + (edicao ? QStringLiteral("Editar") : QStringLiteral("Incluir")),
      QStringLiteral("font-size:12px; color:#64748B;")));
  cab->addLayout(titulos, 1);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [this] { fecharFormulario(); });
  voltar->setShortcutLabel(QStringLiteral("Esc"));
  cab->addWidget(voltar, 0, Qt::AlignTop);
  v->addLayout(cab);

  auto* secao = new QWidget;
  secao->setObjectName(QStringLiteral("secao"));
  secao->setStyleSheet(QStringLiteral("#secao { background:white; border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* s = new QVBoxLayout(secao);
  s->setContentsMargins(18, 16, 18, 16);
  s->setSpacing(10);
  s->addWidget(rotuloCat(QStringLiteral("DADOS DA CATEGORIA"), QStringLiteral("font-weight:700; color:#0F172A;")));
  s->addWidget(rotuloCat(QStringLiteral("Nome, identificação visual e status"), QStringLiteral("color:#64748B;")));
  s->addWidget(rico(rotuloCat(QStringLiteral("Nome da Categoria <span style='color:#DC2626'>*</span>"),
                              QStringLiteral("font-weight:600; color:#334155;"))));
  nome_ = new QLineEdit(editada_ ? editada_->nome : QString());
  nome_->setObjectName(QStringLiteral("nomeCategoria"));
  nome_->setPlaceholderText(QStringLiteral("Ex: Bebidas, Frios e Laticínios, Limpeza"));
  nome_->setStyleSheet(QStringLiteral("padding:8px; border:1px solid #CBD5E1; border-radius:8px;"));
  s->addWidget(nome_);
  erroNome_ = rotuloCat(QString(), QStringLiteral("color:#DC2626; font-size:12px;"));
  erroNome_->hide();
  s->addWidget(erroNome_);

  s->addWidget(rotuloCat(QStringLiteral("Ícone da Categoria:"), QStringLiteral("font-weight:600; color:#334155;")));
  // Created without a label; atualizarSeletorIcone() fills in icon and label, here and after each
  // choice, so both cases look alike.
  seletorIcone_ = AppButton::secondary(QString(), [this] { escolherIcone(); });
  seletorIcone_->setObjectName(QStringLiteral("seletorIcone"));
  s->addWidget(seletorIcone_, 0, Qt::AlignLeft);
  atualizarSeletorIcone();

  s->addWidget(rotuloCat(QStringLiteral("Cor de Destaque:"), QStringLiteral("font-weight:600; color:#334155;")));
  auto* linhaCores = new QHBoxLayout;
  amostras_.clear();
  for (const QString& cor : cores()) {
    auto* b = new AppButton(QString(), [this, cor] { setCor(cor); });
    b->setObjectName(QStringLiteral("cor") + cor);
    b->setFixedSize(34, 34);
    // Appended in the order of cores(), which atualizarCores() counts on. That call comes after
    // the loop because it marks only the swatches already in the list.
    amostras_ << b;
    linhaCores->addWidget(b);
  }
  linhaCores->addStretch();
  s->addLayout(linhaCores);
  atualizarCores();

  ativo_ = new QCheckBox;
  ativo_->setObjectName(QStringLiteral("ativoCategoria"));
  auto textoAtivo = [this](bool on) {
    ativo_->setText(QStringLiteral("Status da Categoria no PDV: ") +
                    (on ? QStringLiteral("Ativa no Catálogo") : QStringLiteral("Inativa / Oculta")));
  };
  ativo_->setChecked(editada_ ? editada_->ativo : true);
  // Called by hand for the first text: the signal is connected only after setChecked(), and
  // toggled is not sent when the state stays the same.
  textoAtivo(ativo_->isChecked());
  connect(ativo_, &QCheckBox::toggled, this, textoAtivo);
  s->addWidget(ativo_);
  v->addWidget(secao);

  auto* rodape = new QHBoxLayout;
  // Only an existing category can be deleted, so a new one's form has no such button and excluir_
  // stays as it was.
  if (edicao) {
    excluir_ = AppButton::danger(QStringLiteral("Excluir Categoria"), [this] { excluir(); });
    excluir_->setObjectName(QStringLiteral("excluirCategoria"));
    rodape->addWidget(excluir_);
  }
  rodape->addWidget(rico(rotuloCat(QStringLiteral("<span style='color:#DC2626'>*</span> Campos obrigatórios"),
                                   QStringLiteral("color:#64748B; font-size:12px;"))));
  rodape->addStretch();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [this] { fecharFormulario(); });
  rodape->addWidget(cancelar);
  salvar_ = AppButton::primary(edicao ? QStringLiteral("Salvar Alterações") : QStringLiteral("Cadastrar Categoria"),
                               [this] { salvar(); });
  salvar_->setObjectName(QStringLiteral("salvarCategoria"));
  salvar_->setShortcutLabel(QStringLiteral("Ctrl+S"));
  rodape->addWidget(salvar_);
  v->addLayout(rodape);

  AppScreenShortcutActions teclasForm;
  teclasForm.onBack = AppAction([this] { fecharFormulario(); });
  teclasForm.onSave = AppAction([this] { salvar(); });
  new AppScreenShortcuts(w, std::move(teclasForm));
  // on its first field once shown, and Enter there moves on as in every form
  QTimer::singleShot(0, w, [w] { AppKeyboardNavigation::focusOpeningField(w); });
  return w;
}

void CategoriasScreen::setNome(const QString& nome) {
  if (nome_) nome_->setText(nome);
}

// A colour outside cores() is accepted and saved, only with no swatch marked. An edited category
// with such a colour therefore keeps it until a swatch is clicked.
void CategoriasScreen::setCor(const QString& cor) {
  cor_ = cor;
  atualizarCores();
}

void CategoriasScreen::setAtivo(bool ativo) {
  if (ativo_) ativo_->setChecked(ativo);
}

// Tests isHidden() because it reflects the label's own hide() and show(); isVisible() would also
// be false while the page itself is off the screen.
QString CategoriasScreen::erroNome() const {
  return erroNome_ && !erroNome_->isHidden() ? erroNome_->text() : QString();
}

// The button is created only for an edit, and the pointer is cleared when the list is built, so
// its existence is the answer.
bool CategoriasScreen::excluirVisivel() const { return excluir_ != nullptr; }

QString CategoriasScreen::textoSeletorIcone() const { return seletorIcone_ ? seletorIcone_->label() : QString(); }

void CategoriasScreen::atualizarSeletorIcone() {
  if (!seletorIcone_) return;
  const auto item = AppIconCatalog::findById(icone_);
  seletorIcone_->setIconName(AppIconCatalog::getIcon(icone_));
  // An id not found in the catalogue is shown as it is, so the button does not end up without a
  // label.
  seletorIcone_->setLabel(item ? item->label : icone_);
}

// The comparison ignores case, so a stored "#16a34a" marks the swatch "#16A34A". The radius of 17
// is half the fixed size of 34, which makes the swatches round.
void CategoriasScreen::atualizarCores() {
  for (int i = 0; i < amostras_.size(); ++i) {
    const QString cor = cores().at(i);
    const bool atual = cor.compare(cor_, Qt::CaseInsensitive) == 0;
    amostras_.at(i)->setLabel(atual ? QStringLiteral("✓") : QString());
    amostras_.at(i)->setStyleSheet(
        QStringLiteral("QPushButton { background:%1; color:white; border-radius:17px; "
                       "border:%2; font-weight:700; }")
            .arg(cor, atual ? QStringLiteral("3px solid #0F172A") : QStringLiteral("1px solid transparent")));
  }
}

// An empty result from the picker leaves the icon unchanged. A choice is kept in memory only,
// until salvar() sends it.
void CategoriasScreen::escolherIcone() {
  if (const auto item = IconPickerDialog::escolher(this, icone_)) {
    icone_ = item->id;
    atualizarSeletorIcone();
  }
}

// Checks in turn that a form is open and no save is running, then the name, the permission and the
// provider. A refusal at any of them leaves the form open with what was typed. A name made only of
// spaces is empty after trimming and is refused.
void CategoriasScreen::salvar() {
  if (!formAberto_ || salvando_ || !nome_) return;
  const QString nome = nome_->text().trimmed();
  if (nome.isEmpty()) {
    erroNome_->setText(QStringLiteral("Nome é obrigatório"));
    erroNome_->show();
    return;
  }
  erroNome_->hide();
  const bool nova = !editada_.has_value();
  // Asked here although the list's buttons ask too, because abrirNova() and abrirEdicao() check
  // nothing themselves.
  if (!(nova ? verificar(QStringLiteral("incluir"), QStringLiteral("cadastrar categorias"))
             : verificar(QStringLiteral("editar"), QStringLiteral("editar categorias"))))
    return;
  if (!deps_.categorias) return;
  // Set before the provider is called, so a second click or Ctrl+S that arrives during the save
  // returns at the top.
  salvando_ = true;
  salvar_->setLoading(true);
  // A fresh model is filled instead of changing editada_, so after a failed save the form still
  // knows the record as it was loaded.
  CategoriaModel m(nome, icone_, cor_);
  m.ativo = ativo_->isChecked();
  if (nova) {
    // A new category uses one UUID for both its id and its sync id.
    m.id = UuidUtil::v7();
    m.syncId = m.id;
    m.criadoEm = QDateTime::currentDateTimeUtc();
  } else {
    // the stored version and sync id: the outbox entry's base and the server's key
    m.id = editada_->id;
    // A record without a sync id falls back on its own id, giving the same equality that new
    // records start with.
    m.syncId = editada_->syncId.isEmpty() ? editada_->id : editada_->syncId;
    m.version = editada_->version;
    m.criadoEm = editada_->criadoEm;
  }
  m.atualizadoEm = QDateTime::currentDateTimeUtc();
  // Guards against the screen being destroyed during the provider call, which can run other code
  // such as the handlers of its changed signal. If the screen is gone or the form was closed,
  // nothing below may touch the members.
  QPointer<CategoriasScreen> self(this);
  const bool ok = deps_.categorias->salvarCategoria(m, !nova);
  if (!self || !formAberto_) return;
  salvando_ = false;
  if (salvar_) salvar_->setLoading(false);
  if (!ok) {
    // The form stays open with its values and the button is active again, so the user can correct
    // and retry.
    showBlurredPopup(this,
                     deps_.categorias->errorMessage().value_or(
                         QStringLiteral("Não foi possível salvar a categoria. Tente novamente.")),
                     QStringLiteral("Erro ao Salvar Categoria"), PopupType::error);
    return;
  }
  // A changed signal sent during the save is ignored because the form was still open; building the
  // list again here is what shows the saved data. It comes before the popup, so the message lies
  // over the list.
  fecharFormulario();
  showBlurredPopup(this, QStringLiteral("A categoria foi salva com sucesso e já está disponível no PDV e cadastros."),
                   QStringLiteral("Categoria Salva!"), PopupType::success);
}

// Does nothing on a new category's form, where editada_ is empty.
void CategoriasScreen::excluir() {
  if (!formAberto_ || !editada_ || !deps_.categorias) return;
  if (!verificar(QStringLiteral("excluir"), QStringLiteral("excluir categorias"))) return;
  const bool ok = deps_.categorias->excluirCategoria(editada_->id);
  if (!ok) {
    showBlurredPopup(this, deps_.categorias->errorMessage().value_or(QStringLiteral("Erro ao excluir categoria.")),
                     QStringLiteral("Erro ao Excluir Categoria"), PopupType::error);
    return;
  }
  // Comes after the provider call because it resets editada_, whose id that call needs. The
  // rebuilt list then reflects the result.
  fecharFormulario();
  showBlurredPopup(this, QStringLiteral("A categoria foi inativada com sucesso."), QStringLiteral("Categoria Excluída"),
                   PopupType::success);
}

// Exports the rows as filtered on the screen, not the whole register, and its totals count those
// rows only. With a filter that leaves 2 categories, one of them active, the totals are 2 and 1,
// whatever the cards above the table show. Text typed less than 300 ms ago is not applied yet.
void CategoriasScreen::exportar() {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("categorias");
  l.titulo = QStringLiteral("Listagem de Categorias");
  l.colunas = {QStringLiteral("Nome da Categoria"), QStringLiteral("Ícone"), QStringLiteral("Cor (Hex)"),
               QStringLiteral("Status")};
  int ativas = 0;
  for (const CategoriaModel& c : mostradas_) {
    l.linhas << QStringList{c.nome, c.icone, c.corHex, c.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")};
    if (c.ativo) ++ativas;
  }
  l.totais = {{QStringLiteral("Total de Categorias"), QString::number(l.linhas.size())},
              {QStringLiteral("Categorias Ativas"), QString::number(ativas)}};
  ExportService::exportarListagem(this, l);
}
