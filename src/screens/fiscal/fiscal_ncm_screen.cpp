/*
 * Shows the NCM table in blocks with search, chapter and status filters, copies and exports rows,
 * and runs the full download behind a progress dialog. Statistics load first; then carregarPagina
 * queries CatalogoImportadorService in the background, and its reply updates ncms_ and
 * totalRegistros_ before mostrarLista picks the panel to show. Scrolling near the end asks for the
 * next block. Jobs work on copies of their inputs and leave widgets and members to the replies,
 * which first check that the screen still exists. The request number in geracao_ drops replies
 * overtaken by a newer query.
 */
#include "screens/fiscal/fiscal_ncm_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/printing/export_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

// The label is created without a parent; the layout it is added to gives it one, and with that an
// owner.
QLabel* rotuloNcm(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(estilo);
  return l;
}

// Rounds down to a whole percent. The small addend makes up for binary fractions: 0.29 * 100 gives
// 28.999999999999996, which would show as 28% without it and shows as 29% with it.
QString percentualNcm(double fracao) {
  return QString::number(static_cast<int>(std::floor(fracao * 100.0 + 1e-9))) + QLatin1Char('%');
}

// The modal of the full update cannot be closed by the user.
class ModalNcmSemFechar : public QDialog {
 public:
  using QDialog::QDialog;
  // QDialog sends both Escape and a window close request through reject, so an empty body leaves
  // the dialog open. Code can still end it with done(), which does not pass through here.
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Escape is swallowed before QDialog sees it; other keys keep their normal handling.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
  }
};

// Result of one background query: the number of codes that match the filters and one block of
// them. They travel together so that the count and the rows come from the same request.
struct PaginaNcm {
  qint64 total = 0;
  QList<NcmModel> linhas;
};

}  // namespace

// The first text of each pair is the filter value, stored as item data in the combo box and passed
// on to the service; the second is just the label. The list is built on the first call and the
// reference stays valid afterwards.
const QList<QPair<QString, QString>>& FiscalNcmScreen::opcoesCapitulo() {
  static const QList<QPair<QString, QString>> l = {
      {"TODOS", "Todos os Capítulos (01 a 97)"},
      {"01", "Cap. 01 — Animais vivos"},
      {"02", "Cap. 02 — Carnes e miudezas comestíveis"},
      {"03", "Cap. 03 — Peixes e crustáceos"},
      {"04", "Cap. 04 — Leites, laticínios, ovos e mel"},
      {"07", "Cap. 07 — Produtos hortícolas, plantas e tubérculos"},
      {"08", "Cap. 08 — Frutas e cascas de citros"},
      {"09", "Cap. 09 — Café, chá, mate e especiarias"},
      {"10", "Cap. 10 — Cereais (Arroz, Milho, Trigo)"},
      {"11", "Cap. 11 — Produtos da moagem (Farinhas e amidos)"},
      {"15", "Cap. 15 — Gorduras e óleos vegetais/animais"},
      {"17", "Cap. 17 — Açúcares e confeitos"},
      {"18", "Cap. 18 — Cacau e suas preparações (Chocolates)"},
      {"19", "Cap. 19 — Preparações à base de cereais, massas e pães"},
      {"20", "Cap. 20 — Preparações de hortaliças, frutas e sucos"},
      {"21", "Cap. 21 — Preparações alimentícias diversas (Molhos)"},
      {"22", "Cap. 22 — Bebidas, líquidos alcoólicos e vinagres"},
      {"27", "Cap. 27 — Combustíveis minerais, óleos e derivados"},
      {"30", "Cap. 30 — Produtos farmacêuticos e medicamentos"},
      {"33", "Cap. 33 — Óleos essenciais, perfumaria e cosméticos"},
      {"34", "Cap. 34 — Sabões, detergentes e produtos de limpeza"},
      {"39", "Cap. 39 — Plásticos e suas obras"},
      {"48", "Cap. 48 — Papel, cartão e suas obras (Papel higiênico)"},
      {"84", "Cap. 84 — Reatores, caldeiras, máquinas e aparelhos (PDV)"},
      {"85", "Cap. 85 — Máquinas, aparelhos e materiais elétricos (Smartphones)"},
      {"87", "Cap. 87 — Veículos automóveis e tratores (Autopeças)"},
      {"96", "Cap. 96 — Obras diversas (Canetas, escovas)"},
  };
  return l;
}

// Builds the widgets first and starts loading last. atualizarCartoes indexes the card labels and
// mostrarLista switches painel_, so both need the whole layout in place before they run.
FiscalNcmScreen::FiscalNcmScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fiscalNcmScreen"));
  // Values for the cards to show until the first statistics arrive; the reply in inicializarDados
  // replaces the whole map.
  estatisticas_ = {{QStringLiteral("total"), 0},
                   {QStringLiteral("ativos"), 0},
                   {QStringLiteral("inativos"), 0},
                   {QStringLiteral("versao"), QStringLiteral("Carregando...")},
                   {QStringLiteral("fonte"), QStringLiteral("Siscomex / Receita Federal")},
                   {QStringLiteral("atualizado_em"), QStringLiteral("-")}};
  setStyleSheet(QStringLiteral("FiscalNcmScreen { background: #F8FAFC; }"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* exportar = AppButton::secondary(QStringLiteral("Exportar"), [this] { exportarListagem(); });
  exportar->setIconName(QStringLiteral("download"));
  exportar->setObjectName(QStringLiteral("exportarNcm"));
  atualizar_ = AppButton::primary(QStringLiteral("Atualizar Base"), [this] { iniciarAtualizacaoCompleta(); });
  atualizar_->setIconName(QStringLiteral("sync"));
  atualizar_->setLoadingLabel(QStringLiteral("Atualizando..."));
  atualizar_->setObjectName(QStringLiteral("atualizarBase"));
  AppPageHeader::Options o;
  o.title = QStringLiteral("Tabela NCM");
  o.subtitle = QStringLiteral("Fiscal > Tabela NCM (Oficial)");
  o.extraActions = {exportar, atualizar_};
  v->addWidget(new AppPageHeader(o, this));

  auto* corpo = new QWidget(this);
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(24, 16, 24, 16);
  cv->setSpacing(14);
  v->addWidget(corpo, 1);

  // summary cards
  auto* cartoes = new QHBoxLayout;
  // The order is fixed: atualizarCartoes writes to the cards by position, 0 to 3, so a card moved
  // here must be moved there too.
  const struct {
    const char* rotulo;
    const char* cor;
  } defs[] = {{"Total de NCMs", "#2563EB"},
              {"Status Vigente", "#16A34A"},
              {"Versão da Tabela", "#D97706"},
              {"Fonte Oficial", "#1E3A8A"}};
  for (const auto& d : defs) {
    auto* c = new QFrame;
    c->setObjectName(QStringLiteral("cartaoNcm"));
    // The selector names the object, so the border applies to the card frame and not to the labels
    // inside it, which are frames as well.
    c->setStyleSheet(
        QStringLiteral("QFrame#cartaoNcm { background: white; border: 1px solid #E2E8F0; border-left: 4px solid %1; "
                       "border-radius: 10px; }")
            .arg(QLatin1String(d.cor)));
    auto* cl = new QVBoxLayout(c);
    cl->setContentsMargins(14, 10, 14, 10);
    // The captions hold accented letters in UTF-8, so they need fromUtf8; the colours are plain
    // ASCII and can go through QLatin1String.
    cl->addWidget(rotuloNcm(QString::fromUtf8(d.rotulo), QStringLiteral("color: #64748B; font-size: 12px;")));
    auto* valor = rotuloNcm(QString(), QStringLiteral("color: #0F172A; font-size: 18px; font-weight: 700;"));
    auto* sub = rotuloNcm(QString(), QStringLiteral("color: #64748B; font-size: 11px;"));
    cl->addWidget(valor);
    cl->addWidget(sub);
    // The size is read before the label is appended, so the names run from valorCartaoNcm0 to
    // valorCartaoNcm3 and match the positions in valoresCartoes_.
    valor->setObjectName(QStringLiteral("valorCartaoNcm") + QString::number(valoresCartoes_.size()));
    valoresCartoes_ << valor;
    subtitulosCartoes_ << sub;
    cartoes->addWidget(c, 1);
  }
  cv->addLayout(cartoes);

  // filters
  auto* filtros = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaNcm"));
  busca_->setPlaceholderText(
      QStringLiteral("Buscar por código (ex: 0201.30.00) ou descrição (ex: carne, arroz, refrigerante)..."));
  busca_->setClearButtonEnabled(true);
  busca_->setMinimumHeight(36);
  // Each edit of the text starts a query at once, without a delay. Replies may therefore come back
  // out of order, which the request number in carregarPagina sorts out.
  connect(busca_, &QLineEdit::textChanged, this, [this] { carregarPagina(); });
  filtros->addWidget(busca_, 3);
  capitulo_ = new QComboBox;
  capitulo_->setObjectName(QStringLiteral("filtroCapitulo"));
  capitulo_->setToolTip(QStringLiteral("Filtrar por Capítulo"));
  for (const auto& [valor, texto] : opcoesCapitulo()) capitulo_->addItem(texto, valor);
  // activated fires on a choice by the user and not on setCurrentIndex, so definirFiltroCapitulo
  // can move the selection without calling itself again.
  connect(capitulo_, &QComboBox::activated, this,
          [this](int i) { definirFiltroCapitulo(capitulo_->itemData(i).toString()); });
  filtros->addWidget(capitulo_, 2);
  status_ = new QComboBox;
  status_->setObjectName(QStringLiteral("filtroStatus"));
  status_->setToolTip(QStringLiteral("Status"));
  status_->addItem(QStringLiteral("Todos"), QStringLiteral("TODOS"));
  status_->addItem(QStringLiteral("Em Vigor"), QStringLiteral("ATIVO"));
  status_->addItem(QStringLiteral("Encerrados"), QStringLiteral("INATIVO"));
  connect(status_, &QComboBox::activated, this,
          [this](int i) { definirFiltroStatus(status_->itemData(i).toString()); });
  filtros->addWidget(status_, 1);
  cv->addLayout(filtros);

  // list panel
  painel_ = new QStackedWidget;
  auto* carregandoW = rotuloNcm(QStringLiteral("Carregando tabela NCM..."), QStringLiteral("color: #64748B;"));
  carregandoW->setAlignment(Qt::AlignCenter);
  painel_->addWidget(carregandoW);  // 0
  auto* erroW = new QWidget;
  auto* ev = new QVBoxLayout(erroW);
  erroPainel_ = rotuloNcm(QString(), QStringLiteral("color: #DC2626; font-weight: 600;"));
  erroPainel_->setObjectName(QStringLiteral("erroNcm"));
  erroPainel_->setAlignment(Qt::AlignCenter);
  erroPainel_->setWordWrap(true);
  ev->addStretch();
  ev->addWidget(erroPainel_);
  // The retry asks for the rows again with the current search and filters; it does not repeat the
  // statistics query.
  auto* tentar = AppButton::secondary(QStringLiteral("TENTAR NOVAMENTE"), [this] { carregarPagina(); });
  tentar->setObjectName(QStringLiteral("tentarNovamente"));
  ev->addWidget(tentar, 0, Qt::AlignCenter);
  ev->addStretch();
  painel_->addWidget(erroW);  // 1
  auto* vazioW = new QWidget;
  auto* vv = new QVBoxLayout(vazioW);
  vv->addStretch();
  mensagemPainel_ = rotuloNcm(QStringLiteral("Nenhum NCM encontrado com os filtros aplicados."),
                              QStringLiteral("color: #0F172A; font-weight: 700; font-size: 14px;"));
  mensagemPainel_->setObjectName(QStringLiteral("vazioNcm"));
  mensagemPainel_->setAlignment(Qt::AlignCenter);
  vv->addWidget(mensagemPainel_);
  auto* dica = rotuloNcm(QStringLiteral("Tente buscar por outro termo, limpar filtros ou atualizar a base completa."),
                         QStringLiteral("color: #64748B;"));
  dica->setAlignment(Qt::AlignCenter);
  vv->addWidget(dica);
  vv->addStretch();
  painel_->addWidget(vazioW);  // 2
  auto* listaW = new QWidget;
  auto* lv = new QVBoxLayout(listaW);
  lv->setContentsMargins(0, 0, 0, 0);
  tabela_ = new QTableWidget(0, 6);
  tabela_->setObjectName(QStringLiteral("tabelaNcm"));
  tabela_->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO NCM"), QStringLiteral("DESCRIÇÃO OFICIAL DA MERCADORIA"),
                                      QStringLiteral("CAPÍTULO"), QStringLiteral("CARGA IBPT EST."),
                                      QStringLiteral("STATUS"), QStringLiteral("AÇÕES")});
  tabela_->verticalHeader()->setVisible(false);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setWordWrap(true);
  // With scrolling by pixel the scroll bar counts pixels instead of rows, and the distance of 200
  // used below depends on that.
  tabela_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The description takes the width left over by the other columns, which fit their contents.
  tabela_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  for (int c : {0, 2, 3, 4, 5}) tabela_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  tabela_->setStyleSheet(
      QStringLiteral("QTableWidget { background: white; border: 1px solid #E2E8F0; border-radius: 8px; "
                     "gridline-color: #F1F5F9; } QHeaderView { font-weight: 700; } "
                     "QHeaderView::section { background: #F8FAFC; color: #475569; border: none; padding: 8px; }"));
  // Asks for the next block shortly before the end is reached. With a maximum of 3000, a value of
  // 2800 or more does it. This can fire many times during one scroll; carregarMais turns away the
  // repeats.
  connect(tabela_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
    const int maximo = tabela_->verticalScrollBar()->maximum();
    if (maximo > 0 && valor >= maximo - 200) carregarMais();
  });
  connect(tabela_, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
    // The row number is used as an index into ncms_, so table and list must keep the same order;
    // sorting the table alone would open the wrong code. Column 5 holds buttons with their own
    // actions.
    if (linha < 0 || linha >= ncms_.size() || coluna == 5) return;
    abrirDetalhesNcm(ncms_.at(linha));
  });
  lv->addWidget(tabela_, 1);
  auto* barra = new QHBoxLayout;
  exibindo_ = rotuloNcm(QString(), QStringLiteral("color: #475569;"));
  exibindo_->setObjectName(QStringLiteral("exibindoNcm"));
  barra->addWidget(exibindo_);
  barra->addStretch();
  barra->addWidget(rotuloNcm(QStringLiteral("Rolagem contínua ativa"), QStringLiteral("color: #94A3B8;")));
  lv->addLayout(barra);
  painel_->addWidget(listaW);  // 3
  cv->addWidget(painel_, 1);

  // Cards and panel are drawn once from the initial values, so that something is on screen while
  // inicializarDados works in the background.
  atualizarCartoes();
  mostrarLista();
  inicializarDados();
}

// Copies estatisticas_ into the cards. A key missing from the map reads as 0 for the counts and as
// empty text for the version. The fourth card has fixed text and does not depend on the map.
void FiscalNcmScreen::atualizarCartoes() {
  const QString total = QString::number(estatisticas_.value(QStringLiteral("total")).toLongLong());
  const QString ativos = QString::number(estatisticas_.value(QStringLiteral("ativos")).toLongLong());
  valoresCartoes_[0]->setText(total);
  subtitulosCartoes_[0]->setText(ativos + QStringLiteral(" em vigor"));
  valoresCartoes_[1]->setText(ativos);
  subtitulosCartoes_[1]->setText(QStringLiteral("Habilitados para emissão"));
  valoresCartoes_[2]->setText(estatisticas_.value(QStringLiteral("versao")).toString());
  subtitulosCartoes_[2]->setText(QStringLiteral("Ato oficial vigente"));
  valoresCartoes_[3]->setText(QStringLiteral("Siscomex / Pucomex"));
  subtitulosCartoes_[3]->setText(QStringLiteral("Receita Federal do Brasil"));
}

// First step of loading: fetches the statistics and, when they arrive, hands over to
// carregarPagina. The loading panel stays up across both steps, because carregando_ is cleared
// only by the page reply or by the failure branch here.
void FiscalNcmScreen::inicializarDados() {
  carregando_ = true;
  erro_.reset();
  mostrarLista();
  QPointer<FiscalNcmScreen> self(this);
  runInBackground<QVariantMap>(
      this,
      [] {
        auto& svc = CatalogoImportadorService::instance();
        QVariantMap est = svc.obterEstatisticasNcm();
        // a catalogue that never got its codes is refilled before the first page
        if (est.value(QStringLiteral("total")).toLongLong() < 1000) {
          svc.restaurarNcmsEssenciais();
          // Read a second time so that the cards count the restored codes and not the state before
          // the refill.
          est = svc.obterEstatisticasNcm();
        }
        return est;
      },
      [self](QVariantMap est, std::exception_ptr e) {
        // The screen may have been closed while the job ran; the QPointer is then null and nothing
        // may be touched.
        if (!self) return;
        if (e) {
          self->carregando_ = false;
          self->erro_ = QStringLiteral("Erro ao carregar catálogo NCM: ") + describeException(e);
          self->mostrarLista();
          // paginaCarregada is sent on failure too, so a listener learns that loading has ended,
          // not that it succeeded. On the normal path carregarPagina sends it.
          emit self->paginaCarregada();
          return;
        }
        self->estatisticas_ = est;
        self->atualizarCartoes();
        self->carregarPagina();
      });
}

// Refreshes the cards and then runs depois, which lets callers chain steps that must follow the
// new figures. depois may be empty, and it is not called if the screen is gone by then.
void FiscalNcmScreen::recarregarEstatisticas(std::function<void()> depois) {
  QPointer<FiscalNcmScreen> self(this);
  runInBackground<QVariantMap>(
      this, [] { return CatalogoImportadorService::instance().obterEstatisticasNcm(); },
      [self, depois](QVariantMap est, std::exception_ptr) {
        if (!self) return;
        self->estatisticas_ = est;
        self->atualizarCartoes();
        if (depois) depois();
      });
}

// An empty value or the one already in force is ignored, so picking the same chapter again costs
// no query. For a value that is not in the list findData gives -1, which leaves the combo box
// without a selection while the filter still applies.
void FiscalNcmScreen::definirFiltroCapitulo(const QString& valor) {
  if (valor.isEmpty() || valor == filtroCapitulo_) return;
  filtroCapitulo_ = valor;
  capitulo_->setCurrentIndex(capitulo_->findData(valor));
  carregarPagina();
}

// Works like definirFiltroCapitulo. The member must change before carregarPagina is called,
// because that is where the filter is read.
void FiscalNcmScreen::definirFiltroStatus(const QString& valor) {
  if (valor.isEmpty() || valor == filtroStatus_) return;
  filtroStatus_ = valor;
  status_->setCurrentIndex(status_->findData(valor));
  carregarPagina();
}

// Starts one query and returns at once. With reset it begins at the first row, shows the loading
// panel and replaces the list on arrival; without reset it leaves the current list visible and
// adds the next block to it.
void FiscalNcmScreen::carregarPagina(bool reset) {
  if (reset) {
    carregando_ = true;
    erro_.reset();
    mostrarLista();
  }
  // Numbers the request so that its reply can be recognised. If a search for "ar" is request 5 and
  // "arroz" becomes request 6, the reply to 5 no longer equals geracao_ and is dropped, even if it
  // arrives last.
  const int geracao = ++geracao_;
  // The inputs are copied here because the job must not read the widgets or members, which may
  // change while it runs.
  const QString busca = busca_->text().trimmed();
  const QString capitulo = filtroCapitulo_;
  const QString status = filtroStatus_;
  // The next block starts after the rows already held: with 100 loaded the offset is 100. The
  // block size is left to the service.
  const int offset = reset ? 0 : static_cast<int>(ncms_.size());
  QPointer<FiscalNcmScreen> self(this);
  runInBackground<PaginaNcm>(
      this,
      [busca, capitulo, status, offset] {
        auto& svc = CatalogoImportadorService::instance();
        PaginaNcm p;
        // Counted with the same filters as the list, so that carregarMais can tell when the end is
        // reached. Note that listarNcms takes the offset between chapter and status.
        p.total = svc.contarNcms(capitulo, status, busca);
        p.linhas = svc.listarNcms(capitulo, offset, status, busca);
        return p;
      },
      [self, geracao, reset](PaginaNcm p, std::exception_ptr e) {
        if (!self || geracao != self->geracao_) return;  // a newer search or filter is in force
        // Both flags are cleared here because a reset may have overtaken a pending further block.
        // That block's reply was dropped above, so the newest reply has to end both states.
        self->carregando_ = false;
        self->carregandoMais_ = false;
        if (e) {
          // The rows already in ncms_ are kept, but mostrarLista puts the error panel in front of
          // them, also when only a further block failed. The next load with reset clears the
          // error.
          self->erro_ = QStringLiteral("Falha ao buscar registros: ") + describeException(e);
        } else {
          self->totalRegistros_ = p.total;
          if (reset)
            self->ncms_ = p.linhas;
          else
            self->ncms_ += p.linhas;
        }
        self->mostrarLista();
        emit self->paginaCarregada();
      });
}

// Does nothing while a load is running or once the list is complete. Without the first check,
// repeated scroll events would request the same offset several times.
void FiscalNcmScreen::carregarMais() {
  if (carregandoMais_ || carregando_ || ncms_.size() >= totalRegistros_) return;
  // Set before the request, since further scroll events can arrive before its reply.
  carregandoMais_ = true;
  carregarPagina(false);
}

// Draws the state held in the members. The order of the checks is the priority: loading hides an
// error, an error hides the rows, and an empty list gets its own panel.
void FiscalNcmScreen::mostrarLista() {
  if (carregando_) {
    painel_->setCurrentIndex(0);
    return;
  }
  if (erro_) {
    erroPainel_->setText(*erro_);
    painel_->setCurrentIndex(1);
    return;
  }
  if (ncms_.isEmpty()) {
    painel_->setCurrentIndex(2);
    return;
  }
  const int antes = tabela_->rowCount();
  const bool anexar = antes > 0 && antes < ncms_.size();
  if (!anexar) tabela_->setRowCount(0);
  tabela_->setRowCount(static_cast<int>(ncms_.size()));
  // The scroll bar sends no valueChanged until this function ends, so filling the rows cannot call
  // carregarMais by way of the scroll handler.
  QSignalBlocker b(tabela_->verticalScrollBar());
  for (int i = anexar ? antes : 0; i < ncms_.size(); ++i) {
    const NcmModel& n = ncms_.at(i);
    // The rates are looked up by the plain code; the formatted one is for display.
    const FiscalIbptAliquota a = FiscalIbptService::instance().obterAliquota(n.codigoLimpo());
    auto* cod = new QTableWidgetItem(n.codigoFormatado());
    cod->setFont(QFont(QStringLiteral("monospace")));
    cod->setForeground(QColor(0x25, 0x63, 0xEB));
    tabela_->setItem(i, 0, cod);
    tabela_->setItem(i, 1, new QTableWidgetItem(n.descricao));
    tabela_->setItem(i, 2, new QTableWidgetItem(QStringLiteral("Cap. ") + n.capitulo()));
    // One decimal and just the national federal and state rates here; the details dialog adds the
    // rate for imported goods and uses two decimals.
    tabela_->setItem(i, 3,
                     new QTableWidgetItem(QStringLiteral("Fed: %1% | Est: %2%")
                                              .arg(MaskUtils::formatarQuantidade(a.nacionalFederal, 1),
                                                   MaskUtils::formatarQuantidade(a.estadual, 1))));
    auto* st = new QTableWidgetItem(n.emVigor() ? QStringLiteral("EM VIGOR") : QStringLiteral("ENCERRADO"));
    st->setForeground(n.emVigor() ? QColor(0x16, 0xA3, 0x4A) : QColor(0x64, 0x74, 0x8B));
    tabela_->setItem(i, 4, st);
    auto* acoes = new QWidget;
    auto* ah = new QHBoxLayout(acoes);
    ah->setContentsMargins(4, 0, 4, 0);
    // The buttons need their own copy. n refers to an element of ncms_, which a later page
    // replaces or moves, and a captured reference would then dangle.
    const NcmModel copia = n;
    ah->addWidget(new AppIconButton(QStringLiteral("content_copy"), QStringLiteral("Copiar NCM"),
                                    [this, copia] { copiarCodigoNcm(copia); }));
    ah->addWidget(new AppIconButton(QStringLiteral("chevron_right"), QStringLiteral("Ver Detalhes"),
                                    [this, copia] { abrirDetalhesNcm(copia); }));
    // The table takes ownership of the widget, as it does of the items, so removing the row also
    // deletes the buttons.
    tabela_->setCellWidget(i, 5, acoes);
  }
  // The first number is what has been loaded so far, the second what matches the filters, for
  // example 100 of 250 after a first block of 100.
  exibindo_->setText(QStringLiteral("Exibindo %1 de %2 NCMs").arg(ncms_.size()).arg(totalRegistros_));
  painel_->setCurrentIndex(3);
}

// The clipboard gets the plain code, while the message shows the formatted one.
void FiscalNcmScreen::copiarCodigoNcm(const NcmModel& ncm) {
  QApplication::clipboard()->setText(ncm.codigoLimpo());
  AppToast::info(
      this, QStringLiteral("NCM ") + ncm.codigoFormatado() + QStringLiteral(" copiado para a área de transferência!"));
}

// Opens a dialog for one code and returns without waiting for it. The dialog deletes itself on
// closing, so it needs no member and no cleanup elsewhere.
void FiscalNcmScreen::abrirDetalhesNcm(const NcmModel& ncm) {
  const FiscalIbptAliquota a = FiscalIbptService::instance().obterAliquota(ncm.codigoLimpo());
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("detalhesNcm"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("Detalhes do NCM ") + ncm.codigoFormatado());
  auto* v = new QVBoxLayout(d);
  v->addWidget(rotuloNcm(QStringLiteral("Detalhes do NCM ") + ncm.codigoFormatado(),
                         QStringLiteral("font-size: 16px; font-weight: 700; color: #0F172A;")));
  // Adds one row of caption and value to the dialog. The fixed caption width lines the values up
  // in a column.
  auto linha = [v](const QString& r, const QString& valor, const QString& cor = QStringLiteral("#0F172A")) {
    auto* h = new QHBoxLayout;
    auto* l = rotuloNcm(r, QStringLiteral("color: #64748B;"));
    l->setFixedWidth(190);
    h->addWidget(l);
    h->addWidget(rotuloNcm(valor, QStringLiteral("font-weight: 700; color: %1;").arg(cor)), 1);
    v->addLayout(h);
  };
  linha(QStringLiteral("Código Limpo (8 dígitos)"), ncm.codigoLimpo());
  linha(QStringLiteral("Formatação Oficial"), ncm.codigoFormatado());
  linha(QStringLiteral("Capítulo"), QStringLiteral("Capítulo ") + ncm.capitulo());
  linha(QStringLiteral("Posição Fiscal"), QStringLiteral("Posição ") + ncm.posicao());
  linha(QStringLiteral("Status"), ncm.emVigor() ? QStringLiteral("EM VIGOR") : QStringLiteral("ENCERRADO"),
        ncm.emVigor() ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626"));
  // A missing start or end date is replaced by a fixed text for display only; ncm itself is not
  // changed. exportarListagem has the same start date as its fallback, so the two should be
  // changed together.
  linha(QStringLiteral("Vigência Inicial"), ncm.vigenciaInicio.value_or(QStringLiteral("01/04/2022")));
  linha(QStringLiteral("Vigência Final"), ncm.vigenciaFim.value_or(QStringLiteral("31/12/9999 (Indeterminado)")));
  v->addWidget(
      rotuloNcm(QStringLiteral("Descrição Completa Oficial:"), QStringLiteral("color: #64748B; margin-top: 8px;")));
  auto* desc = rotuloNcm(ncm.descricao, QStringLiteral("border: 1px solid #E2E8F0; border-radius: 6px; padding: 8px;"));
  desc->setWordWrap(true);
  v->addWidget(desc);
  auto* carga = rotuloNcm(
      QStringLiteral("Carga Tributária Estimada (Lei 12.741/2012 - IBPT)\nFederal Nacional: %1%\n"
                     "Federal Importado: %2%\nEstadual: %3%")
          .arg(MaskUtils::formatarQuantidade(a.nacionalFederal, 2),
               MaskUtils::formatarQuantidade(a.importadosFederal, 2), MaskUtils::formatarQuantidade(a.estadual, 2)),
      QStringLiteral("background: #F8FAFC; border-radius: 6px; padding: 8px;"));
  carga->setObjectName(QStringLiteral("cargaTributaria"));
  v->addWidget(carga);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  QPointer<FiscalNcmScreen> self(this);
  // ncm is captured by value, since the parameter may refer to an element of ncms_ that is
  // replaced while the dialog is open. The dialog closes first, and the message then appears on
  // the screen behind it.
  botoes->addWidget(AppButton::secondary(QStringLiteral("COPIAR NCM"), [d, self, ncm] {
    d->close();
    if (self) self->copiarCodigoNcm(ncm);
  }));
  botoes->addWidget(AppButton::primary(QStringLiteral("FECHAR"), [d] { d->close(); }));
  v->addLayout(botoes);
  d->open();
}

// Exports the rows loaded so far, not every match of the filters: with 100 of 250 loaded, the
// listing has 100 lines. Scrolling further before the export adds more. With no rows it only shows
// a warning.
void FiscalNcmScreen::exportarListagem() {
  if (ncms_.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Não há NCMs para exportar com os filtros atuais."),
                     QStringLiteral("Nenhum registro"), PopupType::warning);
    return;
  }
  ExportService::Listagem l;
  // The date goes into the name as year, month and day, so files from different days sort by age.
  l.nomeArquivo = QStringLiteral("tabela_ncm_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  l.titulo = QStringLiteral("Catálogo de NCM — Nomenclatura Comum do Mercosul");
  l.colunas = {QStringLiteral("Código NCM"),      QStringLiteral("Descrição Oficial"), QStringLiteral("Capítulo"),
               QStringLiteral("Início Vigência"), QStringLiteral("Fim Vigência"),      QStringLiteral("Status")};
  for (const NcmModel& n : ncms_) {
    l.linhas.append({n.codigoFormatado(), n.descricao, QStringLiteral("Cap. ") + n.capitulo(),
                     n.vigenciaInicio.value_or(QStringLiteral("01/04/2022")),
                     n.vigenciaFim.value_or(QStringLiteral("31/12/9999")),
                     n.emVigor() ? QStringLiteral("EM VIGOR") : QStringLiteral("ENCERRADO")});
  }
  // The first total counts the exported lines. The second comes from the statistics and covers the
  // whole catalogue regardless of the filters.
  l.totais = {
      {QStringLiteral("Total Exibido"), QString::number(ncms_.size())},
      {QStringLiteral("Total na Base"), QString::number(estatisticas_.value(QStringLiteral("total")).toLongLong())},
      {QStringLiteral("Versão"), estatisticas_.value(QStringLiteral("versao")).toString()}};
  ExportService::exportarListagem(this, l);
}

// Asks for confirmation and leaves the work to baixar. A call during a running update is ignored.
void FiscalNcmScreen::iniciarAtualizacaoCompleta() {
  if (atualizando_) return;
  BlurredPopupOptions o;
  o.confirmText = QStringLiteral("ATUALIZAR AGORA");
  o.cancelText = QStringLiteral("CANCELAR");
  o.autoClose = false;
  QPointer<FiscalNcmScreen> self(this);
  showBlurredPopup(
      this,
      QStringLiteral("O sistema fará o download da base completa e oficial de nomenclaturas fiscais diretamente da "
                     "API do Portal Único Siscomex (Receita Federal / SECEX).\n\n• Mais de 13.500 NCMs oficiais "
                     "atualizados\n• Vigências de início e encerramento sincronizadas\n• Resoluções Gecex e atos "
                     "legais vigentes\n\nDeseja iniciar o download e processamento agora?"),
      QStringLiteral("Atualizar Tabela NCM Completa"), PopupType::info, o, [self](std::optional<bool> sim) {
        // The answer may come after the screen is gone, and it may be empty; an empty answer
        // counts as no.
        if (self && sim.value_or(false)) self->baixar();
      });
}

// Runs the download in the background while the progress dialog blocks the screen. The reply
// closes the dialog first and then takes the failure or the success path.
void FiscalNcmScreen::baixar() {
  atualizando_ = true;
  // Message and fraction are set before the dialog opens because it is filled from them at once. A
  // fraction of 0.05 gives a bar at 50 of 1000 and the text 5%.
  progresso_ = 0.05;
  mensagemProgresso_ = QStringLiteral("Iniciando conexão...");
  atualizar_->setLoading(true);
  abrirModalProgresso();
  QPointer<FiscalNcmScreen> self(this);
  QPointer<QDialog> modal(modal_);
  // Called by the import job, so it must not touch the screen directly. It queues each report to
  // the application object, and the members and widgets change on that object's thread.
  auto relatar = [self](const QString& msg, double f) {
    QMetaObject::invokeMethod(
        qApp,
        [self, msg, f] {
          // A queued report can be delivered after the update has ended; atualizando_ is false by
          // then and the report is dropped.
          if (!self || !self->atualizando_) return;
          self->mensagemProgresso_ = msg;
          self->progresso_ = f;
          self->atualizarModalProgresso();
        },
        Qt::QueuedConnection);
  };
  runInBackground<qint64>(
      this, [relatar] { return CatalogoImportadorService::instance().baixarEImportarNcmSiscomex(nullptr, relatar); },
      [self, modal](qint64 total, std::exception_ptr e) {
        if (modal) {
          // done() is needed because the dialog ignores reject. It only hides the dialog, which is
          // not set to delete itself, hence the deleteLater.
          modal->done(0);
          modal->deleteLater();
        }
        if (!self) return;
        // From here on atualizarModalProgresso returns early, which matters because the labels and
        // the bar it writes to are deleted with the dialog.
        self->modal_ = nullptr;
        self->atualizando_ = false;
        self->atualizar_->setLoading(false);
        // On failure the reason is logged and shown, with an offer to reload the built-in base in
        // place of the download.
        if (e) {
          const QString motivo = describeException(e);
          Log::warn(QStringLiteral("[NCM] Falha na atualização remota: ") + motivo);
          BlurredPopupOptions o;
          o.confirmText = QStringLiteral("RECARREGAR BASE OFICIAL (10.516 NCMs)");
          o.cancelText = QStringLiteral("FECHAR");
          o.autoClose = false;
          showBlurredPopup(
              self,
              QStringLiteral("Não foi possível concluir o download da tabela oficial do Siscomex.\n\nMotivo: ") +
                  motivo + QStringLiteral("\n\nA base de dados essencial local foi mantida intacta."),
              QStringLiteral("Falha na Atualização Remota"), PopupType::error, o, [self](std::optional<bool> sim) {
                if (!self || !sim.value_or(false)) return;
                // The restore, the statistics and the page load run one after another, each
                // started from the reply of the one before. Each reply checks self again, because
                // the screen can close between any two of them.
                runInBackground<qint64>(
                    self, [] { return CatalogoImportadorService::instance().restaurarNcmsEssenciais(); },
                    [self](qint64, std::exception_ptr) {
                      if (self)
                        self->recarregarEstatisticas([self] {
                          if (self) self->carregarPagina();
                        });
                    });
              });
          // Reports the failed download. A reload of the built-in base chosen in the popup does
          // not send this signal again.
          emit self->atualizacaoTerminada(false);
          return;
        }
        // The statistics are refreshed before the page load and the success message.
        // atualizacaoTerminada(true) is sent once the cards are current, but the rows may still be
        // loading; their end is reported by paginaCarregada.
        self->recarregarEstatisticas([self, total] {
          if (!self) return;
          self->carregarPagina();
          showBlurredPopup(
              self,
              QStringLiteral("A base oficial de NCMs foi sincronizada com sucesso.\nTotal de %1 nomenclaturas em "
                             "vigor gravadas no banco local.")
                  .arg(total),
              QStringLiteral("Tabela NCM Atualizada!"), PopupType::success);
          emit self->atualizacaoTerminada(true);
        });
      });
}

// Creates the dialog that stays up during the download. It offers no close button and ignores
// reject, so the reply in baixar is what ends it.
void FiscalNcmScreen::abrirModalProgresso() {
  auto* d = new ModalNcmSemFechar(this);
  d->setObjectName(QStringLiteral("modalProgressoNcm"));
  d->setWindowFlag(Qt::WindowCloseButtonHint, false);
  d->setModal(true);
  auto* v = new QVBoxLayout(d);
  v->setContentsMargins(24, 20, 24, 20);
  v->addWidget(
      rotuloNcm(QStringLiteral("Sincronizando Tabela NCM"), QStringLiteral("font-size: 16px; font-weight: 700;")));
  modalMensagem_ = rotuloNcm(QString(), QStringLiteral("color: #475569;"));
  modalMensagem_->setObjectName(QStringLiteral("mensagemModal"));
  v->addWidget(modalMensagem_);
  modalBarra_ = new QProgressBar;
  modalBarra_->setTextVisible(false);
  v->addWidget(modalBarra_);
  auto* h = new QHBoxLayout;
  h->addWidget(rotuloNcm(QStringLiteral("Fonte: Portal Único Siscomex"), QStringLiteral("color: #94A3B8;")));
  h->addStretch();
  modalPercentual_ = rotuloNcm(QString(), QStringLiteral("font-weight: 700;"));
  modalPercentual_->setObjectName(QStringLiteral("percentualModal"));
  h->addWidget(modalPercentual_);
  v->addLayout(h);
  d->setMinimumWidth(420);
  // Must be set before the next call, which does nothing while modal_ is null; the dialog would
  // otherwise open with empty labels.
  modal_ = d;
  atualizarModalProgresso();
  // open() shows the dialog as modal without blocking, so baixar goes on to start the download.
  d->open();
}

// Copies the current message and fraction into the open dialog. It is called once on opening and
// then for each progress report.
void FiscalNcmScreen::atualizarModalProgresso() {
  if (!modal_) return;
  modalMensagem_->setText(mensagemProgresso_.isEmpty() ? QStringLiteral("Baixando dados oficiais...")
                                                       : mensagemProgresso_);
  if (progresso_ > 0) {
    // A scale of 1000 lets the bar move in tenths of a percent while the text shows whole ones:
    // 0.375 sets the bar to 375 and the text to 37%.
    modalBarra_->setRange(0, 1000);
    modalBarra_->setValue(static_cast<int>(progresso_ * 1000));
  } else {
    // A range from 0 to 0 makes QProgressBar show a busy animation, used while no fraction is
    // known.
    modalBarra_->setRange(0, 0);
  }
  modalPercentual_->setText(percentualNcm(progresso_));
}
