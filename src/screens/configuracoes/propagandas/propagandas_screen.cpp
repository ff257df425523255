/*
 * Runs the settings page for the idle-screen campaigns: a card of company-wide options, a filtered
 * table of campaigns, and a footer that saves or discards the options. The constructor lays out
 * the controls, and the first show finds the providers and the database and then loads. Loading
 * goes through carregar, which fills the controls from the stored settings and the table from the
 * campaigns; search, filter, refresh and the campaign actions come back to it. The options live in
 * the widgets plus segundos_ and filiaisEscolhidas_, and reach storage through salvar, while
 * campaign actions write at once through the service. While aplicando_ is set, control changes
 * made by code do not count as user edits.
 */
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "models/computador_model.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "repositories/filial_repository.h"
#include "screens/configuracoes/propagandas/cadastro_propaganda_dialog.h"
#include "screens/configuracoes/propagandas/tela_descanso_preview_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/page/app_page_header.h"

namespace {

QLabel* ppTitulo(const QString& t, QWidget* pai) {
  auto* l = new QLabel(t, pai);
  l->setStyleSheet(QStringLiteral("font-weight:600; color:#0F172A;"));
  return l;
}
// Wraps its text, so a long note grows downwards instead of forcing its grid column wider.
QLabel* ppNota(const QString& t, QWidget* pai) {
  auto* l = new QLabel(t, pai);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
  return l;
}

// Holds plain pointers, so what they point to must outlive the struct; ppCorStatus fills them with
// string literals, which last for the whole run.
struct ppCor {
  const char* fundo;
  const char* texto;
};
// A running campaign and an active one share the green pair. The switch has no default, so a
// compiler that checks enum switches can point out a newly added status.
ppCor ppCorStatus(StatusCampanhaPropaganda s) {
  switch (s) {
    case StatusCampanhaPropaganda::emExibicao:
    case StatusCampanhaPropaganda::ativa:
      return {"#DCFCE7", "#166534"};
    case StatusCampanhaPropaganda::agendada:
      return {"#DBEAFE", "#1D4ED8"};
    case StatusCampanhaPropaganda::encerrada:
      return {"#F1F5F9", "#475569"};
    case StatusCampanhaPropaganda::desativada:
      return {"#FEE2E2", "#B91C1C"};
  }
  // Reached when the value matches no case above; the badge then takes the same grey as an ended
  // campaign.
  return {"#F1F5F9", "#475569"};
}

}  // namespace

// The seconds become the item data of the combo and the text its label. Keep an entry for 180,
// because aplicarConfig looks it up when the stored time is not in this list. The static list is
// built once, so the returned reference stays valid.
const QList<QPair<int, QString>>& PropagandasScreen::temposInatividade() {
  static const QList<QPair<int, QString>> t = {
      {15, QStringLiteral("15 segundos")}, {30, QStringLiteral("30 segundos")}, {45, QStringLiteral("45 segundos")},
      {60, QStringLiteral("1 minuto")},    {120, QStringLiteral("2 minutos")},  {180, QStringLiteral("3 minutos")},
      {300, QStringLiteral("5 minutos")},  {600, QStringLiteral("10 minutos")}, {900, QStringLiteral("15 minutos")},
      {1800, QStringLiteral("30 minutos")}};
  return t;
}

// Builds the widgets without reading any data. The parent chain may still be incomplete here, so
// the search for the main layout waits for the first show.
PropagandasScreen::PropagandasScreen(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("PropagandasScreen"));
  construir();
}

// Loads on the first show only; hiding the screen and showing it again keeps the controls and
// unsaved edits as they were.
void PropagandasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

// Fills just the dependencies that were not handed in, so injected ones win over the registry and
// over the process-wide database. The flag is set before loading, so a show event that arrives
// meanwhile does not start a second load.
void PropagandasScreen::resolver() {
  resolvido_ = true;
  MainLayout* layout = nullptr;
  // Climbs from parent to parent and stops at the nearest MainLayout; with none above, the
  // providers stay null and the methods below use their fallbacks.
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.configuracoes)
      deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!deps_.filiais) deps_.filiais = layout->registry()->as<FilialProvider>(HolderId::filial);
  }
  if (!deps_.database) deps_.database = DatabaseHelper::instance().database();
  carregar();
}

// A missing provider and a blank setting both give the same fixed id, so campaigns are listed and
// created under one company id in either case.
QString PropagandasScreen::empresaId() const {
  const QString e =
      deps_.configuracoes ? deps_.configuracoes->obter(QStringLiteral("empresa_id")).trimmed() : QString();
  return e.isEmpty() ? QStringLiteral("empresa-principal") : e;
}

// Builds the label of each store without repeating what its name already says. A head store named
// "Central" becomes "Matriz (Central)"; a branch with codigo "02" and name "Centro" becomes
// "Filial 02 - Centro", while one named "Loja 02" keeps its name because it contains the code.
QList<PropagandasScreen::Opcao> PropagandasScreen::filiaisDisponiveis() const {
  QList<Opcao> out;
  if (deps_.filiais) {
    for (const FilialModel& f : deps_.filiais->lojasCarregadas()) {
      QString nome = f.nome;
      if (f.isMatriz && !f.nome.contains(QStringLiteral("matriz"), Qt::CaseInsensitive))
        nome = QStringLiteral("Matriz (") + f.nome + QLatin1Char(')');
      else if (!f.isMatriz && !f.codigo.trimmed().isEmpty() && !f.nome.contains(f.codigo))
        nome = QStringLiteral("Filial ") + f.codigo + QStringLiteral(" - ") + f.nome;
      out << Opcao{f.id, nome};
    }
  }
  // With no provider or no loaded store, three fixed options are offered, so the list returned
  // here is not empty.
  if (out.isEmpty())
    out = {{QStringLiteral("matriz"), QStringLiteral("Matriz")},
           {QStringLiteral("filial-02"), QStringLiteral("Filial 02 - Centro")},
           {QStringLiteral("filial-03"), QStringLiteral("Filial 03 - Bairro Novo")}};
  return out;
}

QList<PropagandasScreen::Opcao> PropagandasScreen::terminaisDisponiveis() const {
  // the id the counter hands over is its device id (the computer's own id when it has none)
  QList<Opcao> out;
  // A failed read ends in an empty list instead of an exception, so the table and the campaign
  // form can still open. Inactive computers are left out.
  try {
    for (const ComputadorModel& c : FilialRepository(deps_.database).listarTodosComputadores())
      if (c.ativo) out << Opcao{c.deviceId && !c.deviceId->isEmpty() ? *c.deviceId : c.id, c.nome};
  } catch (const std::exception&) {
  }
  return out;
}

// Gives the form in which the chosen stores are saved: "TODAS" when the choice covers the options,
// otherwise the ids joined by commas. With three options and two chosen it gives
// "matriz,filial-02". aplicarConfig splits at the commas, so an id must not contain one.
QString PropagandasScreen::textoFiliais() const {
  const QList<Opcao> opcoes = filiaisDisponiveis();
  if (filiaisEscolhidas_.size() >= opcoes.size()) return QStringLiteral("TODAS");
  return filiaisEscolhidas_.join(QLatin1Char(','));
}

// Takes a snapshot of the controls, unsaved edits included; salvar writes it and visualizar
// previews it. The time comes from segundos_ and not from the combo, which may be showing a
// substitute for a time outside its list.
TelaDescansoConfig PropagandasScreen::configEditada() const {
  TelaDescansoConfig c;
  c.ativo = habilitar_->isChecked();
  c.tempoInatividadeSeg = segundos_;
  c.mostrarLogo = logo_->isChecked();
  c.mostrarRelogio = relogio_->isChecked();
  c.mostrarBoasVindas = boasVindas_->isChecked();
  c.mensagemBoasVindas = mensagem_->text().trimmed();
  c.todasCampanhas = todas_->isChecked();
  c.filiaisAplicaveis = textoFiliais();
  c.sobreporLogoPropaganda = logoSobre_->isChecked();
  c.sobreporRelogioPropaganda = relogioSobre_->isChecked();
  return c;
}

// Creates the controls before anything can load into them, since aplicarConfig and preencherTabela
// use these pointers without checking. The store check boxes are missing here on purpose: they
// depend on data, and aplicarConfig adds them to filiaisLayout_.
void PropagandasScreen::construir() {
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  auto* rolagem = new QScrollArea(this);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  // the screen's body holds its controls: no stop of its own as the screen opens
  rolagem->setFocusPolicy(Qt::NoFocus);
  auto* pagina = new QWidget(rolagem);
  pagina->setObjectName(QStringLiteral("propagandasPagina"));
  pagina->setStyleSheet(QStringLiteral("QWidget#propagandasPagina { background:#F8FAFC; }"));
  auto* col = new QVBoxLayout(pagina);
  col->setContentsMargins(24, 0, 24, 16);
  col->setSpacing(14);
  rolagem->setWidget(pagina);
  raiz->addWidget(rolagem, 1);

  AppPageHeader::Options h;
  h.title = QStringLiteral("Propagandas da Tela de Descanso");
  h.subtitle = QStringLiteral("Cadastre e gerencie as imagens que serão exibidas nos terminais desta empresa.");
  h.onNew = [this] { abrirCadastro(std::nullopt); };
  h.newLabel = QStringLiteral("Nova Propaganda");
  col->addWidget(new AppPageHeader(h, pagina));

  // settings
  auto* cartao = new QFrame(pagina);
  cartao->setObjectName(QStringLiteral("propagandasConfig"));
  cartao->setStyleSheet(
      QStringLiteral("QFrame#propagandasConfig { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }"));
  auto* cfg = new QVBoxLayout(cartao);
  cfg->setContentsMargins(18, 14, 18, 14);
  auto* topo = new QHBoxLayout;
  topo->addWidget(ppTitulo(QStringLiteral("Configurações da Tela de Descanso"), cartao));
  topo->addStretch();
  topo->addWidget(AppButton::secondary(
      QStringLiteral("Prévia da Tela Institucional (Sem Propagandas)"), [this] { visualizar(std::nullopt); }, cartao));
  cfg->addLayout(topo);
  auto* grade = new QGridLayout;
  grade->setHorizontalSpacing(24);
  cfg->addLayout(grade);

  auto* c1 = new QVBoxLayout;
  habilitar_ = new QCheckBox(QStringLiteral("Habilitar tela de descanso na empresa"), cartao);
  habilitar_->setObjectName(QStringLiteral("propagandasHabilitar"));
  c1->addWidget(habilitar_);
  c1->addWidget(ppNota(QStringLiteral("Exibe propagandas quando o caixa estiver sem uso."), cartao));
  c1->addWidget(ppTitulo(QStringLiteral("Tempo padrão de inatividade"), cartao));
  tempo_ = new QComboBox(cartao);
  tempo_->setObjectName(QStringLiteral("propagandasTempo"));
  // The seconds travel as item data, so reading a choice or finding a stored time does not depend
  // on the label or its position.
  for (const auto& [seg, rotulo] : temposInatividade()) tempo_->addItem(rotulo, seg);
  c1->addWidget(tempo_);
  c1->addWidget(
      ppNota(QStringLiteral("Tempo sem uso para exibir a tela de descanso (padrão para as filiais)."), cartao));
  c1->addStretch();
  grade->addLayout(c1, 0, 0);

  auto* c2 = new QVBoxLayout;
  c2->addWidget(ppTitulo(QStringLiteral("Exibição (opcional)"), cartao));
  logo_ = new QCheckBox(QStringLiteral("Mostrar logo da empresa"), cartao);
  relogio_ = new QCheckBox(QStringLiteral("Mostrar relógio"), cartao);
  boasVindas_ = new QCheckBox(QStringLiteral("Mostrar mensagem de boas-vindas"), cartao);
  logoSobre_ = new QCheckBox(QStringLiteral("Sobrepor logo sobre propagandas"), cartao);
  relogioSobre_ = new QCheckBox(QStringLiteral("Sobrepor relógio sobre propagandas"), cartao);
  for (QCheckBox* b : {logo_, relogio_, boasVindas_, logoSobre_, relogioSobre_}) c2->addWidget(b);
  c2->addWidget(ppTitulo(QStringLiteral("Mensagem de boas-vindas"), cartao));
  mensagem_ = new QLineEdit(cartao);
  mensagem_->setObjectName(QStringLiteral("propagandasMensagem"));
  mensagem_->setPlaceholderText(QStringLiteral("Qualidade e economia para você!"));
  mensagem_->setMaxLength(100);
  c2->addWidget(mensagem_);
  contador_ = new QLabel(QStringLiteral("0/100"), cartao);
  contador_->setAlignment(Qt::AlignRight);
  c2->addWidget(contador_);
  grade->addLayout(c2, 0, 1);

  auto* c3 = new QVBoxLayout;
  c3->addWidget(ppTitulo(QStringLiteral("Campanhas permitidas"), cartao));
  todas_ = new QRadioButton(QStringLiteral("Todas as campanhas da empresa"), cartao);
  selecionadas_ = new QRadioButton(QStringLiteral("Apenas campanhas selecionadas"), cartao);
  auto* grupo = new QButtonGroup(cartao);
  grupo->addButton(todas_);
  grupo->addButton(selecionadas_);
  c3->addWidget(todas_);
  c3->addWidget(ppNota(QStringLiteral("Exibe todas as campanhas ativas e autorizadas."), cartao));
  c3->addWidget(selecionadas_);
  c3->addWidget(ppNota(QStringLiteral("Permite definir quais campanhas serão exibidas."), cartao));
  c3->addStretch();
  grade->addLayout(c3, 1, 0);

  auto* c4 = new QVBoxLayout;
  c4->addWidget(ppTitulo(QStringLiteral("Aplicar para as filiais"), cartao));
  resumoFiliais_ = new QLabel(cartao);
  resumoFiliais_->setObjectName(QStringLiteral("propagandasResumoFiliais"));
  c4->addWidget(resumoFiliais_);
  todasFiliais_ = new QCheckBox(QStringLiteral("Selecionar todas"), cartao);
  todasFiliais_->setObjectName(QStringLiteral("propagandasTodasFiliais"));
  // Listens to clicked and not toggled, because selecionarFilial also sets this box from code, and
  // setChecked does not emit clicked. Only a real click therefore replaces the whole choice.
  connect(todasFiliais_, &QCheckBox::clicked, this, [this](bool on) {
    filiaisEscolhidas_.clear();
    if (on)
      for (const auto& o : filiaisDisponiveis()) filiaisEscolhidas_ << o.first;
    // filiaisEscolhidas_ is already complete, so the flag keeps the toggled signal of each store
    // box from calling selecionarFilial in turn.
    aplicando_ = true;
    for (QCheckBox* b : filiaisCaixas_) b->setChecked(on);
    aplicando_ = false;
    marcarPendente();
  });
  c4->addWidget(todasFiliais_);
  filiaisLayout_ = new QVBoxLayout;
  c4->addLayout(filiaisLayout_);
  c4->addStretch();
  grade->addLayout(c4, 1, 1);
  col->addWidget(cartao);

  connect(habilitar_, &QCheckBox::toggled, this, &PropagandasScreen::marcarPendente);
  for (QCheckBox* b : {logo_, relogio_, boasVindas_, logoSobre_, relogioSobre_})
    connect(b, &QCheckBox::toggled, this, &PropagandasScreen::marcarPendente);
  // One connection covers both radio buttons: they exclude each other, so switching either way
  // toggles todas_.
  connect(todas_, &QRadioButton::toggled, this, &PropagandasScreen::marcarPendente);
  // activated comes from a user's pick and not from setCurrentIndex, so loading cannot overwrite
  // segundos_. It also fires when the shown entry is picked again, which turns a kept value such
  // as 90 into the 180 on display.
  connect(tempo_, &QComboBox::activated, this, [this](int i) {
    segundos_ = tempo_->itemData(i).toInt();
    marcarPendente();
  });
  // textChanged also fires when aplicarConfig sets the text; the counter follows, and
  // marcarPendente returns early because aplicando_ is set.
  connect(mensagem_, &QLineEdit::textChanged, this, [this](const QString& t) {
    contador_->setText(QString::number(t.size()) + QStringLiteral("/100"));
    marcarPendente();
  });

  // search and chips
  auto* filtros = new QHBoxLayout;
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar propaganda por título ou campanha...");
  so.onChanged = [this](const QString& t) { definirBusca(t); };
  so.onClear = [this] { definirBusca({}); };
  buscaCampo_ = new AppSearchField(so, pagina);
  filtros->addWidget(buscaCampo_, 1);
  const QList<QPair<QString, std::optional<StatusCampanhaPropaganda>>> chips = {
      {QStringLiteral("Todas"), std::nullopt},
      {QStringLiteral("Ativas"), StatusCampanhaPropaganda::ativa},
      {QStringLiteral("Agendadas"), StatusCampanhaPropaganda::agendada},
      {QStringLiteral("Encerradas"), StatusCampanhaPropaganda::encerrada},
      {QStringLiteral("Desativadas"), StatusCampanhaPropaganda::desativada}};
  for (const auto& [rotulo, status] : chips) {
    // A plain copy is needed because a structured binding cannot be captured by a lambda in C++17.
    auto s = status;
    auto* b = AppButton::secondary(
        rotulo, [this, s] { definirFiltro(s); }, pagina);
    // The status number is kept on the button so that definirFiltro can tell which chip to
    // highlight; -1 stands for the chip without a filter.
    b->setProperty("status", s ? static_cast<int>(*s) : -1);
    chips_ << b;
    filtros->addWidget(b);
  }
  col->addLayout(filtros);

  tabela_ = new QTableWidget(0, 7, pagina);
  tabela_->setObjectName(QStringLiteral("propagandasTabela"));
  tabela_->setHorizontalHeaderLabels({QStringLiteral("IMAGEM"), QStringLiteral("NOME"),
                                      QStringLiteral("PERÍODO DE EXIBIÇÃO"), QStringLiteral("FILIAIS"),
                                      QStringLiteral("TERMINAIS"), QStringLiteral("STATUS"), QStringLiteral("AÇÕES")});
  tabela_->verticalHeader()->hide();
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setSelectionMode(QAbstractItemView::NoSelection);
  tabela_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  tabela_->setColumnWidth(0, 96);
  tabela_->setColumnWidth(2, 150);
  tabela_->setColumnWidth(6, 190);
  tabela_->setMinimumHeight(280);
  // A row of 62 pixels leaves room for the 46-pixel thumbnail and for the two-line name and period
  // cells.
  tabela_->verticalHeader()->setDefaultSectionSize(62);
  col->addWidget(tabela_, 1);

  // footer
  auto* rod = new QFrame(this);
  rod->setObjectName(QStringLiteral("propagandasRodape"));
  rod->setStyleSheet(QStringLiteral("QFrame#propagandasRodape { background:#FFFFFF; border-top:1px solid #E2E8F0; }"));
  auto* rl = new QHBoxLayout(rod);
  rl->setContentsMargins(24, 10, 24, 10);
  rodape_ = new QLabel(rod);
  rodape_->setObjectName(QStringLiteral("propagandasRodapeTexto"));
  rl->addWidget(rodape_, 1);
  cancelar_ = AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { cancelar(); }, rod);
  salvarBotao_ = AppButton::primary(
      QStringLiteral("Salvar alterações"), [this] { salvar(); }, rod);
  rl->addWidget(cancelar_);
  rl->addWidget(salvarBotao_);
  // Added to the outer layout, below the scroll area, so the save and cancel buttons stay in view
  // while the page scrolls.
  raiz->addWidget(rod);

  // the keys work wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.searchFocus = buscaCampo_->input();
  teclas.onNew = AppAction([this] { abrirCadastro(std::nullopt); });
  teclas.onRefresh = AppAction([this] { carregar(); });
  new AppScreenShortcuts(this, std::move(teclas));
  rodape_->setText(textoRodape());
}

QString PropagandasScreen::textoRodape() const {
  return pendente_ ? QStringLiteral("Existem alterações pendentes para salvar")
                   : QStringLiteral("Configurações aplicadas aos terminais da empresa");
}

// Common end point for edits of the options. Leaving early under aplicando_ is what lets loading
// and canceling change the same controls without the footer reporting pending changes.
void PropagandasScreen::marcarPendente() {
  if (aplicando_) return;
  pendente_ = true;
  rodape_->setText(textoRodape());
}

// Puts a stored configuration into the controls and rebuilds the store boxes. The flag must cover
// the whole stretch, since most of the setters emit signals connected to marcarPendente. The
// caller resets pendente_.
void PropagandasScreen::aplicarConfig(const TelaDescansoConfig& c) {
  aplicando_ = true;
  habilitar_->setChecked(c.ativo);
  segundos_ = c.tempoInatividadeSeg;
  int indice = -1;
  // If 90 is stored, no entry matches and indice stays -1: the combo shows the entry for 180 while
  // segundos_ keeps 90, which is what a save writes.
  for (int i = 0; i < tempo_->count(); ++i)
    if (tempo_->itemData(i).toInt() == segundos_) indice = i;
  // a time not among the choices shows "3 minutos" and is kept unless another is picked
  tempo_->setCurrentIndex(indice >= 0 ? indice : tempo_->findData(180));
  logo_->setChecked(c.mostrarLogo);
  relogio_->setChecked(c.mostrarRelogio);
  boasVindas_->setChecked(c.mostrarBoasVindas);
  logoSobre_->setChecked(c.sobreporLogoPropaganda);
  relogioSobre_->setChecked(c.sobreporRelogioPropaganda);
  mensagem_->setText(c.mensagemBoasVindas);
  contador_->setText(QString::number(c.mensagemBoasVindas.size()) + QStringLiteral("/100"));
  (c.todasCampanhas ? todas_ : selecionadas_)->setChecked(true);
  // the stored stores; none of them still offered, or "TODAS": every store
  const QList<Opcao> opcoes = filiaisDisponiveis();
  filiaisEscolhidas_.clear();
  const QString f = c.filiaisAplicaveis.trimmed();
  // Parses the comma list with blanks trimmed and empty pieces dropped.
  if (!f.isEmpty() && f != QLatin1String("TODAS")) {
    QStringList ids;
    for (const QString& x : f.split(QLatin1Char(','))) {
      if (!x.trimmed().isEmpty()) ids << x.trimmed();
    }
    // Walks the options and not the stored ids, so stores no longer offered disappear and the
    // result has no repeats from the text. "filial-03, x, matriz" gives matriz and filial-03, in
    // the order of the options.
    for (const auto& o : opcoes)
      if (ids.contains(o.first)) filiaisEscolhidas_ << o.first;
  }
  if (filiaisEscolhidas_.isEmpty())
    for (const auto& o : opcoes) filiaisEscolhidas_ << o.first;
  // Deleting a box also takes it out of its layout. The list must be cleared next, before new
  // boxes go in, or it would keep dangling pointers.
  qDeleteAll(filiaisCaixas_);
  filiaisCaixas_.clear();
  for (const auto& o : opcoes) {
    auto* b = new QCheckBox(o.second, todasFiliais_->parentWidget());
    // selecionarFilial finds the box of a store through this property, not through its label.
    b->setProperty("filialId", o.first);
    b->setChecked(filiaisEscolhidas_.contains(o.first));
    const QString id = o.first;
    connect(b, &QCheckBox::toggled, this, [this, id](bool on) {
      if (!aplicando_) selecionarFilial(id, on);
    });
    filiaisLayout_->addWidget(b);
    filiaisCaixas_ << b;
  }
  aplicando_ = false;
  // Runs after the flag is cleared; the empty id skips both the change of choice and
  // marcarPendente, so a load does not count as an edit.
  selecionarFilial({}, false);  // summary only
}

// With an id it changes the choice and marks it pending; with an empty id it just recomputes the
// summary and the select-all box from filiaisEscolhidas_. With three stores and two chosen, the
// text is "2 filiais selecionadas" and the select-all box is cleared.
void PropagandasScreen::selecionarFilial(const QString& id, bool marcada) {
  if (!id.isEmpty()) {
    // Ids must not repeat, because the number of entries is compared with the number of stores to
    // decide whether all are chosen.
    if (marcada && !filiaisEscolhidas_.contains(id)) filiaisEscolhidas_ << id;
    if (!marcada) filiaisEscolhidas_.removeAll(id);
    marcarPendente();
  }
  const int n = static_cast<int>(filiaisEscolhidas_.size());
  const int total = static_cast<int>(filiaisDisponiveis().size());
  QString resumo;
  if (n == total && n > 0)
    resumo = QStringLiteral("Todas as filiais (%1)").arg(n);
  else if (n == 0)
    resumo = QStringLiteral("Nenhuma filial selecionada");
  else if (n == 1)
    resumo = QStringLiteral("1 filial selecionada");
  else
    resumo = QStringLiteral("%1 filiais selecionadas").arg(n);
  resumoFiliais_->setText(resumo);
  // The earlier value is restored at the end, so the guard of a caller that had already set it
  // would survive this call.
  const bool antes = aplicando_;
  aplicando_ = true;
  todasFiliais_->setChecked(n == total && n > 0);
  // Brings the box into line when the call did not come from it; when it did, the state already
  // matches and setChecked does nothing.
  if (!id.isEmpty())
    for (QCheckBox* b : filiaisCaixas_)
      if (b->property("filialId").toString() == id) b->setChecked(marcada);
  aplicando_ = antes;
}

// The service is shared and outlives the screen, so the injected clock is withdrawn from it here.
// The comparison leaves alone a clock that someone else has installed since. The clock itself must
// live at least as long as this screen.
PropagandasScreen::~PropagandasScreen() {
  TelaDescansoService& s = TelaDescansoService::instance();
  if (deps_.relogio && s.relogio() == deps_.relogio) s.usarRelogio(nullptr);
}

// The clock is installed before the table is filled, because the status badges are computed from
// the service's current time. The cleanup comes before the listing, so removed campaigns do not
// appear in it.
void PropagandasScreen::carregar() {
  // Repeats the fallback of resolver, so a load that happens before the first show also has a
  // database.
  if (!deps_.database) deps_.database = DatabaseHelper::instance().database();
  carregando_ = true;
  TelaDescansoService& s = TelaDescansoService::instance();
  if (deps_.relogio) s.usarRelogio(deps_.relogio);
  const QString empresa = empresaId();
  // campaigns of this company with neither picture nor address go; nothing else is touched
  s.limparCampanhasSemImagem(*deps_.database, empresa);
  aplicarConfig(TelaDescansoService::carregarConfiguracoes(*deps_.database));
  campanhas_ = s.listarCampanhas(*deps_.database, empresa, busca_, filtro_);
  preencherTabela();
  carregando_ = false;
  pendente_ = false;
  rodape_->setText(textoRodape());
}

QString PropagandasScreen::textoEscopo(const QString& escopo, const QString& todos, const QList<Opcao>& opcoes) const {
  if (escopo.trimmed().isEmpty() || escopo.trimmed() == todos)
    return todos == QLatin1String("TODAS") ? QStringLiteral("Todas") : QStringLiteral("Todos");
  const QJsonDocument d = QJsonDocument::fromJson(escopo.toUtf8());
  QStringList nomes;
  for (const QJsonValue& v : d.array()) {
    QString nome = v.toString();
    for (const auto& o : opcoes)
      if (o.first == nome) nome = o.second;
    nomes << nome;
  }
  // Up to two names are written out; three or more become a count such as "3 selecionadas", which
  // keeps the cell short.
  if (nomes.size() <= 2) return nomes.join(QStringLiteral(", "));
  return QStringLiteral("%1 selecionadas").arg(nomes.size());
}

// Rebuilds every row from campanhas_. The spans are cleared first because the empty-list message
// stretches row 0 over all seven columns, and that span would otherwise cover the first campaign.
// Dropping the rows also deletes their cell widgets, which the table owns.
void PropagandasScreen::preencherTabela() {
  tabela_->clearSpans();
  tabela_->setRowCount(0);
  if (campanhas_.isEmpty()) {
    tabela_->setRowCount(1);
    auto* vazio = new QTableWidgetItem(QStringLiteral("Nenhuma propaganda cadastrada ou encontrada."));
    vazio->setTextAlignment(Qt::AlignCenter);
    tabela_->setItem(0, 0, vazio);
    tabela_->setSpan(0, 0, 1, 7);
    return;
  }
  const QList<Opcao> filiais = filiaisDisponiveis();
  const QList<Opcao> terminais = terminaisDisponiveis();
  // Read once for the whole table, so all badges are judged at the same instant.
  const QDateTime agora = TelaDescansoService::instance().agora();
  tabela_->setRowCount(static_cast<int>(campanhas_.size()));
  for (int i = 0; i < campanhas_.size(); ++i) {
    const CampanhaPropagandaModel& c = campanhas_.at(i);
    auto* miniatura = new QLabel;
    miniatura->setFixedSize(80, 46);
    miniatura->setAlignment(Qt::AlignCenter);
    miniatura->setStyleSheet(QStringLiteral("background:#1E293B; color:#94A3B8; border-radius:6px;"));
    const QString arquivo = TelaDescansoService::resolverImagem(c.imagemPathLocal);
    QPixmap px;
    // Scales until the 80 by 46 area is covered, then crops from the top left. A 1600 by 1600
    // picture becomes 80 by 80 and keeps its upper 46 rows. A missing or unreadable file shows the
    // word instead.
    if (!arquivo.isEmpty() && px.load(arquivo))
      miniatura->setPixmap(
          px.scaled(80, 46, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 80, 46));
    else
      miniatura->setText(QStringLiteral("imagem"));
    tabela_->setCellWidget(i, 0, miniatura);
    // The name and description go into markup, so both are escaped first. Passing them in one arg
    // call replaces both markers in a single pass; a name that contains "%2" is therefore not
    // filled with the description.
    auto* nome = rico(new QLabel(
        QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>")
            .arg(c.nomeCampanha.toHtmlEscaped(),
                 (c.descricao && !c.descricao->isEmpty() ? *c.descricao : QStringLiteral("Campanha de propaganda"))
                     .toHtmlEscaped())));
    tabela_->setCellWidget(i, 1, nome);
    tabela_->setItem(i, 2,
                     new QTableWidgetItem(DateFormatter::formatDateTime(c.dataInicio) + QLatin1Char('\n') +
                                          DateFormatter::formatDateTime(c.dataTermino)));
    tabela_->setItem(i, 3, new QTableWidgetItem(textoEscopo(c.filiaisEscopo, QStringLiteral("TODAS"), filiais)));
    tabela_->setItem(i, 4, new QTableWidgetItem(textoEscopo(c.terminaisEscopo, QStringLiteral("TODOS"), terminais)));
    const StatusCampanhaPropaganda st = c.status(agora);
    const ppCor cor = ppCorStatus(st);
    auto* selo = new QLabel(textoStatusCampanha(st));
    selo->setObjectName(QStringLiteral("propagandaStatus"));
    selo->setAlignment(Qt::AlignCenter);
    selo->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:8px; padding:3px 8px; font-weight:600;")
                            .arg(QLatin1String(cor.fundo), QLatin1String(cor.texto)));
    tabela_->setCellWidget(i, 5, selo);
    auto* acoes = new QWidget;
    auto* al = new QHBoxLayout(acoes);
    al->setContentsMargins(4, 0, 4, 0);
    // The button handlers outlive this loop, and campanhas_ is replaced on each load, so they hold
    // a copy of the campaign instead of the reference.
    const CampanhaPropagandaModel copia = c;
    al->addWidget(AppButton::secondary(
        QStringLiteral("Editar"), [this, copia] { abrirCadastro(copia); }, acoes));
    auto* mais = AppButton::secondary(QStringLiteral("⋮"), {}, acoes);
    mais->setObjectName(QStringLiteral("propagandaMais"));
    // A guarded pointer, because the table deletes the button whenever its rows are rebuilt; it
    // reads as null from then on.
    QPointer<AppButton> maisPtr(mais);
    mais->setOnPressed([this, copia, maisPtr] {
      // The menu lives on the stack and exec waits until it closes, so nothing has to delete it.
      // The screen is the context of the actions, and its methods do the work.
      QMenu menu(this);
      menu.addAction(QStringLiteral("Visualizar imagem"), this, [this, copia] { visualizar(copia); });
      menu.addAction(QStringLiteral("Duplicar campanha"), this, [this, copia] { duplicar(copia.id); });
      menu.addAction(copia.ativo ? QStringLiteral("Desativar") : QStringLiteral("Ativar"), this,
                     [this, copia] { alternarAtivo(copia); });
      menu.addAction(QStringLiteral("Excluir"), this, [this, copia] { excluir(copia); });
      if (maisPtr) menu.exec(maisPtr->mapToGlobal(QPoint(0, maisPtr->height())));
    });
    al->addWidget(mais);
    tabela_->setCellWidget(i, 6, acoes);
  }
}

// Highlights the chip whose stored number equals the status, or the one with a negative number
// when there is no status, then queries again with the new filter.
void PropagandasScreen::definirFiltro(std::optional<StatusCampanhaPropaganda> status) {
  filtro_ = status;
  for (AppButton* b : chips_) {
    const int s = b->property("status").toInt();
    const bool marcado = status ? s == static_cast<int>(*status) : s < 0;
    b->setStyleSheet(marcado ? QStringLiteral("color:#1D4ED8; font-weight:700;") : QString());
  }
  carregar();
}

// The text stays in busca_, so a refresh or a campaign action applies it again together with
// filtro_.
void PropagandasScreen::definirBusca(const QString& texto) {
  busca_ = texto;
  carregar();
}

// Writes through the provider when there is one, otherwise straight into the table, then reads the
// result back before reporting success. The flag turns away a second call while the first is
// running.
void PropagandasScreen::salvar() {
  if (salvando_ || !deps_.database) return;
  salvando_ = true;
  // Taken once, so what is read back is compared with what was sent and not with whatever the
  // controls hold by then.
  const TelaDescansoConfig c = configEditada();
  const QVariantMap chaves = TelaDescansoService::chavesDasConfiguracoes(c);
  try {
    if (deps_.configuracoes) {
      deps_.configuracoes->salvarTodas(chaves);
    } else {
      // The result is kept in a named variable, so it lasts until the end of this block, beyond
      // the transaction.
      const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a tela de descanso"));
      // The keys go in together in one transaction; Replace lets a key that is already stored take
      // its new value.
      deps_.database->transaction([&](DatabaseTransaction& tx) {
        for (auto it = chaves.cbegin(); it != chaves.cend(); ++it)
          tx.insert(QStringLiteral("configuracoes"),
                    {{QStringLiteral("chave"), it.key()}, {QStringLiteral("valor"), it.value()}},
                    ConflictAlgorithm::Replace);
      });
    }
    // said saved only once the file holds it
    const TelaDescansoConfig lida = TelaDescansoService::carregarConfiguracoes(*deps_.database);
    // Compares the time, the message, the on/off state and the stores. The stores are checked
    // against the text that chavesDasConfiguracoes produced, since that is what was written. A
    // difference throws into the catch below, so pendente_ stays set.
    if (lida.tempoInatividadeSeg != c.tempoInatividadeSeg || lida.mensagemBoasVindas != c.mensagemBoasVindas ||
        lida.ativo != c.ativo ||
        lida.filiaisAplicaveis != TelaDescansoService::chavesDasConfiguracoes(c)
                                      .value(QStringLiteral("tela_descanso_filiais_aplicaveis"))
                                      .toString())
      throw AppException(QStringLiteral("as configurações lidas de volta diferem das enviadas."));
    pendente_ = false;
    rodape_->setText(textoRodape());
    AppToast::info(this, QStringLiteral("Configurações da tela de descanso salvas com sucesso!"));
  } catch (const std::exception& e) {
    // The controls are not reloaded on failure, so the user's edits remain and can be saved again.
    AppToast::error(this, QStringLiteral("Erro ao salvar configurações: ") + QString::fromUtf8(e.what()));
  }
  salvando_ = false;
}

// Restores the stored settings only; campaigns are written as they are changed, so there is
// nothing of theirs to discard. It needs the database that the first load provides.
void PropagandasScreen::cancelar() {
  aplicarConfig(TelaDescansoService::carregarConfiguracoes(*deps_.database));
  pendente_ = false;
  rodape_->setText(textoRodape());
  AppToast::info(this, QStringLiteral("Alterações descartadas."));
}

// Without a campaign the form starts a new one. It gets the same database as this screen, so the
// reload after saving reads the row just written.
void PropagandasScreen::abrirCadastro(const std::optional<CampanhaPropagandaModel>& campanha) {
  CadastroPropagandaDialog::Deps d;
  d.database = deps_.database;
  d.escolherImagem = deps_.escolherImagem;
  d.filiais = filiaisDisponiveis();
  d.terminais = terminaisDisponiveis();
  d.relogio = deps_.relogio;
  // The callback may run after the screen is gone; the guarded pointer then makes it do nothing.
  QPointer<PropagandasScreen> self(this);
  d.onSalvo = [self] {
    if (self) self->carregar();
  };
  CadastroPropagandaDialog::exibir(this, campanha, empresaId(), std::move(d));
}

// Uses configEditada, so the preview shows option changes that are not saved yet. Without a
// campaign it previews the institutional screen.
void PropagandasScreen::visualizar(const std::optional<CampanhaPropagandaModel>& campanha) {
  TelaDescansoPreviewDialog::Contexto ctx;
  if (deps_.configuracoes) {
    // Takes the first usable name in this order; blanks and the generic "Empresa" are passed over.
    // If the first is "Empresa" and the second " Loja A ", the preview gets "Loja A". With no
    // usable name, the default of ctx stays.
    for (const QString& n : {deps_.configuracoes->nomeFantasia(), deps_.configuracoes->razaoSocial(),
                             deps_.configuracoes->nomeEstabelecimento()})
      if (!n.trimmed().isEmpty() && n.trimmed() != QLatin1String("Empresa")) {
        ctx.nomeEmpresa = n.trimmed();
        break;
      }
    ctx.logoPath = TelaDescansoService::resolverImagem(deps_.configuracoes->logoPath());
  }
  // Works on a copy, so the resolved picture path is used for the preview and does not replace the
  // path held by the campaign.
  std::optional<CampanhaPropagandaModel> c = campanha;
  if (c) c->imagemPathLocal = TelaDescansoService::resolverImagem(c->imagemPathLocal);
  TelaDescansoPreviewDialog::exibir(this, c, configEditada(), ctx);
}

// Reloads first and then counts the row by its new id, so the message rests on the database and
// not on the visible list. No copy, or a count other than 1, leads to the error message.
void PropagandasScreen::duplicar(const QString& id) {
  const auto copia = TelaDescansoService::instance().duplicarCampanha(*deps_.database, id);
  carregar();
  // said only when the file holds the copy (a filter may keep it off the list)
  const bool gravada =
      copia &&
      deps_.database
              ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM campanhas_propaganda WHERE id = ?"), {copia->id})
              .value_or(0) == 1;
  if (gravada)
    AppToast::info(this, QStringLiteral("Campanha duplicada com sucesso!"));
  else
    AppToast::error(this, QStringLiteral("A campanha não foi duplicada: ela não existe mais."));
}

// The new state is the opposite of the one held by the row, not of a fresh read, so the action
// does what its menu label said.
void PropagandasScreen::alternarAtivo(const CampanhaPropagandaModel& campanha) {
  TelaDescansoService::instance().alternarAtivo(*deps_.database, campanha.id, !campanha.ativo);
  carregar();
}

// The answer comes through a callback, so it carries its own copy of the id and a guarded pointer
// instead of relying on the campanha reference or on the screen still being there. Declining
// leaves everything as it was.
void PropagandasScreen::excluir(const CampanhaPropagandaModel& campanha) {
  QPointer<PropagandasScreen> self(this);
  const QString id = campanha.id;
  AppConfirmDialog::show(
      this, QStringLiteral("Excluir Propaganda"),
      QStringLiteral("Deseja realmente remover a campanha \"%1\"?").arg(campanha.nomeCampanha),
      QStringLiteral("Excluir"),
      [self, id](bool sim) {
        if (!self || !sim) return;
        TelaDescansoService::instance().excluirCampanha(*self->deps_.database, id);
        self->carregar();
      },
      {}, true);
}
