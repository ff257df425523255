/*
 * Shows the notes that have entered stock, with totals and a search, and draws the page anew
 * whenever it loads. Loading queries the repository with the current search, keeps the notes that
 * entrou() accepts in lista_ and then calls reconstruir(), which derives the cards and the table
 * from that list alone. The constructor, the refresh actions, the search and the return from the
 * details all go through carregarDados(). A rebuild replaces every widget under raiz_, so code
 * started by one of those widgets must not count on it afterwards.
 */
#include "screens/entrada/historico_entradas_screen.h"

#include "core/navigation/app_screen_shortcuts.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_dialog.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

HistoricoEntradasScreen::HistoricoEntradasScreen(EntradaDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("HistoricoEntradasScreen"));
  // A QWidget subclass paints the background of its style sheet only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("HistoricoEntradasScreen{background:#F1F5F9;}"));
  // Must exist before the first carregarDados(), whose rebuild adds the page to it.
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  AppScreenShortcutActions a;
  a.onRefresh = [this] { carregarDados(); };
  a.onBack = [this] { tratarVoltar(); };
  new AppScreenShortcuts(this, a);
  carregarDados();
  // The condition is a lambda because fecharPagina_ is still empty here: setFecharPagina() can
  // only run once the constructor is done, so the value has to be read when asked for.
  deps_.lerAoConhecerLoja(
      this, [this] { return static_cast<bool>(fecharPagina_); }, [this] { carregarDados(); });
}

HistoricoEntradasScreen::~HistoricoEntradasScreen() = default;

// A note counts as entered by its status or by having a processing time. One whose processadoEm is
// set passes whatever its status, and one with status processada passes even without that time.
bool HistoricoEntradasScreen::entrou(const PreEntradaModel& p) {
  return p.status == StatusPreEntrada::entradaConcluida || p.status == StatusPreEntrada::entradaParcial ||
         p.status == StatusPreEntrada::processada || p.processadoEm.has_value();
}

// The query runs before lista_ is cleared, so when it throws the previous notes stay and are drawn
// again; the failure goes to the log only. The test for entered notes comes after the query, so
// the list can be shorter than what the repository returned.
void HistoricoEntradasScreen::carregarDados() {
  try {
    const auto todos =
        PreEntradaRepository(SyncOutboxPort::padrao()).listarPorEmpresa(deps_.empresaId(), {}, busca_.trimmed(), 150);
    lista_.clear();
    for (const PreEntradaModel& p : todos)
      if (entrou(p)) lista_ << p;
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar histórico: " + QString::fromUtf8(e.what());
  }
  reconstruir();
}

// The text is kept as typed, so the rebuilt field shows it unchanged; only the query gets it
// trimmed.
void HistoricoEntradasScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregarDados();
}

// A page opened over another closes itself through fecharPagina_, which takes precedence over the
// onVoltar of the dependencies. With neither set, going back does nothing.
void HistoricoEntradasScreen::tratarVoltar() {
  if (fecharPagina_) {
    fecharPagina_();
    return;
  }
  if (deps_.onVoltar) deps_.onVoltar();
}

void HistoricoEntradasScreen::abrirDetalhes(const PreEntradaModel& pre) {
  QPointer<HistoricoEntradasScreen> self(this);
  // The callback may come when this screen is already gone, hence the guarded pointer. Reloading
  // picks up whatever changed in the note meanwhile.
  abrirClassificacaoNfe(this, pre.id, [self] {
    if (self) self->carregarDados();
  });
}

AppOverlayDialog* HistoricoEntradasScreen::exibirXmlOriginal(const PreEntradaModel& pre) {
  QWidget* corpo = nullptr;
  // Only a missing XML leads to the notice; a stored but empty one opens an empty text box. Both
  // bodies are given a height of 380, so the dialog does not shrink for a note without XML.
  if (pre.xmlOriginal) {
    auto* t = new QPlainTextEdit(*pre.xmlOriginal);
    t->setReadOnly(true);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(11);
    t->setFont(f);
    t->setFixedHeight(380);
    t->setObjectName(QStringLiteral("xmlOriginal"));
    corpo = t;
  } else {
    auto* l = EntradaUi::cinza(QStringLiteral("Conteúdo XML bruto não arquivado localmente para este registro."), 13);
    l->setObjectName(QStringLiteral("xmlAusente"));
    l->setMinimumHeight(380);
    l->setAlignment(Qt::AlignCenter);
    corpo = l;
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Chave: ") + pre.chaveNfe;
  o.actions = {fechar};
  o.maxWidth = 780;
  auto* d = new AppDialog(this, QStringLiteral("XML Original — NF-e ") + pre.numeroNfe, corpo, o);
  d->setObjectName(QStringLiteral("dialogoXmlOriginal"));
  QPointer<AppDialog> pd(d);
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  return d;
}

void HistoricoEntradasScreen::reconstruir() {
  if (conteudo_) {
    // The button or shortcut that asked for the rebuild may sit in the old page with its handler
    // still running, so the page is hidden and detached now and deleted only when control is back
    // in the event loop.
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    conteudo_->deleteLater();
  }
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(12);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Histórico de Entradas de Mercadorias");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Registro Histórico Concluído");
  // Decided while the page is being built: a back action set later shows in the header from the
  // next rebuild on.
  if (deps_.onVoltar || fecharPagina_) ho.onBack = [this] { tratarVoltar(); };
  auto* at = AppButton::secondary(QStringLiteral("Atualizar"), [this] { carregarDados(); });
  at->setIconName(QStringLiteral("refresh"));
  ho.extraActions = {at};
  v->addWidget(new AppPageHeader(ho));
  v->addWidget(EntradaUi::cinza(QStringLiteral("TOTALIZADORES DO HISTÓRICO"), 11));
  int linhas = 0;
  qint64 total = 0;
  // Counts distinct display names: three notes, two of them from the same supplier, give 2.
  QSet<QString> fornecedores;
  for (const PreEntradaModel& p : lista_) {
    linhas += p.itens.size();
    total += p.valorTotalCentavos;
    fornecedores.insert(p.fornecedorNomeExibicao());
  }
  auto* ch = new QHBoxLayout;
  // Adds one total to the row `ch`. `nome` goes on the value label, not on the frame, so a lookup
  // by that name gives the number itself.
  auto card = [&](const QString& t, const QString& valor, const QString& s, const QColor& cor, const QString& nome) {
    auto* f = EntradaUi::painel(cor);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; font-weight:600; color:#475569;")));
    auto* l = EntradaUi::rotulo(valor, QStringLiteral("font-size:20px; font-weight:800; color:%1;").arg(cor.name()));
    l->setObjectName(nome);
    fv->addWidget(l);
    fv->addWidget(EntradaUi::cinza(s, 11));
    ch->addWidget(f);
  };
  card(QStringLiteral("Entradas Efetivadas"), QString::number(lista_.size()), QStringLiteral("Notas finalizadas"),
       EntradaUi::kVerde, QStringLiteral("totalEntradas"));
  card(QStringLiteral("Total de Itens Lançados"), QString::number(linhas) + QStringLiteral(" un"),
       QStringLiteral("No estoque físico"), EntradaUi::kAzul, QStringLiteral("totalItens"));
  card(QStringLiteral("Valor Total Comprado"), EntradaUi::moeda(total), QStringLiteral("Faturamento de compras"),
       QColor(0x0F, 0x17, 0x2A), QStringLiteral("totalValor"));
  card(QStringLiteral("Fornecedores Atendidos"), QString::number(fornecedores.size()),
       QStringLiteral("Parceiros comerciais"), EntradaUi::kAmbar, QStringLiteral("totalFornecedores"));
  v->addLayout(ch);
  auto* bh = new QHBoxLayout;
  auto* busca = new QLineEdit(busca_);
  busca->setObjectName(QStringLiteral("buscaHistoricoEntradas"));
  busca->setPlaceholderText(QStringLiteral("Buscar por fornecedor, número da nota ou chave de acesso..."));
  busca->setMinimumHeight(36);
  AppStyle::semFolgaVertical(busca);
  connect(busca, &QLineEdit::returnPressed, this, [this, busca] {
    // The text is copied out first because setBusca() rebuilds the page and discards this field.
    // The queued call then runs after the line edit has finished with its own key press.
    const QString t = busca->text();
    QMetaObject::invokeMethod(
        this, [this, t] { setBusca(t); }, Qt::QueuedConnection);
  });
  bh->addWidget(busca, 1);
  // Depends on the search in force, not on what is being typed, so the button appears only after a
  // search has been run.
  if (!busca_.isEmpty()) {
    auto* limpar = AppButton::secondary(QStringLiteral("Limpar"), [this] {
      QMetaObject::invokeMethod(
          this, [this] { setBusca({}); }, Qt::QueuedConnection);
    });
    limpar->setIconName(QStringLiteral("clear"));
    bh->addWidget(limpar);
  }
  auto* buscar = AppButton::primary(QStringLiteral("Buscar"), [this, busca] {
    const QString t = busca->text();
    QMetaObject::invokeMethod(
        this, [this, t] { setBusca(t); }, Qt::QueuedConnection);
  });
  buscar->setButtonSize(AppButtonSize::small);
  bh->addWidget(buscar);
  v->addLayout(bh);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* l = new QWidget;
  auto* g = new QGridLayout(l);
  if (lista_.isEmpty()) {
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhuma entrada concluída encontrada"), 15);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("historicoVazio"));
    g->addWidget(t, 0, 0);
    auto* s = EntradaUi::cinza(
        QStringLiteral("Quando uma nota fiscal for conferida e classificada com sucesso, ela aparecerá aqui."));
    s->setAlignment(Qt::AlignCenter);
    g->addWidget(s, 1, 0);
    g->addWidget(AppButton::secondary(QStringLiteral("Ver Painel de Entradas"), [this] { tratarVoltar(); }), 2, 0,
                 Qt::AlignCenter);
    // An empty row below takes the spare height and holds the message at the top; the table does
    // the same with the row after its last note.
    g->setRowStretch(3, 1);
  } else {
    const QStringList cols = {QStringLiteral("NF-e"),  QStringLiteral("FORNECEDOR"), QStringLiteral("EFETIVADA EM"),
                              QStringLiteral("ITENS"), QStringLiteral("TOTAL NOTA"), QStringLiteral("SITUAÇÃO"),
                              QStringLiteral("AÇÕES")};
    for (int c = 0; c < cols.size(); ++c)
      g->addWidget(EntradaUi::rotulo(cols[c], QStringLiteral("font-size:10px; font-weight:700; color:#64748B;")), 0, c);
    // Row 0 holds the column titles. With three notes the rows are 1 to 3 and `r` ends at 4, the
    // row that gets the stretch.
    int r = 1;
    for (const PreEntradaModel& p : lista_) {
      g->addWidget(EntradaUi::rotulo(p.numeroNfe, QStringLiteral("font-weight:700;")), r, 0);
      auto* fw = new QWidget;
      auto* fv = new QVBoxLayout(fw);
      fv->setContentsMargins(0, 4, 0, 4);
      auto* nome = EntradaUi::rotulo(p.fornecedorNomeExibicao());
      nome->setWordWrap(false);
      fv->addWidget(nome);
      fv->addWidget(EntradaUi::cinza(QStringLiteral("Emitida em ") + EntradaUi::dataCurta(p.dataEmissao), 10));
      g->addWidget(fw, r, 1);
      // A note accepted for its status alone may have no processing time and shows a dash.
      g->addWidget(EntradaUi::rotulo(p.processadoEm ? EntradaUi::dataHora(*p.processadoEm) : QStringLiteral("-")), r,
                   2);
      g->addWidget(EntradaUi::rotulo(QStringLiteral("%1 un").arg(p.itens.size())), r, 3);
      g->addWidget(EntradaUi::rotulo(EntradaUi::moeda(p.valorTotalCentavos), QStringLiteral("font-weight:700;")), r, 4);
      const bool parcial = p.status == StatusPreEntrada::entradaParcial;
      g->addWidget(EntradaUi::badge(parcial ? QStringLiteral("ENTRADA PARCIAL") : QStringLiteral("CONCLUÍDA"),
                                    parcial ? EntradaUi::kAzul : EntradaUi::kVerde),
                   r, 5);
      auto* aw = new QWidget;
      auto* ah = new QHBoxLayout(aw);
      ah->setContentsMargins(0, 0, 0, 0);
      // Each button keeps its own copy of the note, since the next load clears lista_ and `p`
      // refers into it.
      auto* xml = AppButton::ghost(QStringLiteral("code"), QStringLiteral("XML"), [this, p] { exibirXmlOriginal(p); });
      xml->setObjectName(QStringLiteral("xml_") + p.numeroNfe);
      auto* det =
          AppButton::ghost(QStringLiteral("visibility"), QStringLiteral("Detalhes"), [this, p] { abrirDetalhes(p); });
      det->setObjectName(QStringLiteral("detalhes_") + p.numeroNfe);
      ah->addWidget(xml);
      ah->addWidget(det);
      g->addWidget(aw, r, 6);
      ++r;
    }
    g->setColumnStretch(1, 3);
    g->setRowStretch(r, 1);
  }
  scroll->setWidget(l);
  v->addWidget(scroll, 1);
  conteudo_ = w;
  raiz_->addWidget(w);
}
