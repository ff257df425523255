/*
 * Guides a received note from choosing it in a list, through linking its lines to products and
 * setting conversion factors, to the final stock entry. selecionadaId_ decides what carregarDados
 * reads, and pre_ decides whether reconstruir builds the list or the classification page. The
 * dialogs change nothing in memory: they call PreEntradaService, and on success carregarDados
 * reads the note again and redraws it, which also drops the row selection. The entry passes
 * through entradaPermitida, the review dialog of confirmarProcessamentoEntrada and then
 * efetivarEntrada, which may call itself again with the user's answers. Callbacks of the dialogs
 * test both the screen and pre_ before working on the note.
 */
#include "screens/entrada/classificacao_nfe_screen.h"

#include "core/app_exception.h"
#include "core/utils/document_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/produto_provider.h"
#include "repositories/armazem_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/nfe_recebida_conferencia.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/page/app_page_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString clTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The object name lets a field be found with findChild; every editable text field on this screen
// is made here.
QLineEdit* clCampo(const QString& nome, const QString& texto) {
  auto* c = new QLineEdit(texto);
  c->setObjectName(nome);
  c->setMinimumHeight(32);
  return c;
}

QWidget* clContador(const QString& t, const QString& valor, const QString& sub, const QColor& cor,
                    const QString& nome) {
  auto* f = EntradaUi::painel(cor, nome);
  auto* v = new QVBoxLayout(f);
  v->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; color:#475569; font-weight:600;")));
  auto* l = EntradaUi::rotulo(valor, QStringLiteral("font-size:22px; font-weight:800; color:%1;").arg(cor.name()));
  // The number has a name of its own derived from the card's, so cardProntas holds a label called
  // cardProntasValor.
  l->setObjectName(nome + QStringLiteral("Valor"));
  v->addWidget(l);
  v->addWidget(EntradaUi::cinza(sub, 11));
  return f;
}

QString clBadgeItem(StatusPreEntradaItem s) {
  // There is no default branch, so a compiler that warns about unhandled enumerators points here
  // when a status is added. A value outside the enum gives an empty badge.
  switch (s) {
    case StatusPreEntradaItem::vinculado:
      return QStringLiteral("Vinculado");
    case StatusPreEntradaItem::naoVinculado:
      return QStringLiteral("Sem Produto");
    case StatusPreEntradaItem::conversaoPendente:
      return QStringLiteral("Conversão");
    case StatusPreEntradaItem::classificacaoPendente:
      return QStringLiteral("Classificação");
    case StatusPreEntradaItem::ok:
      return QStringLiteral("OK");
  }
  return {};
}

QColor clCorItem(StatusPreEntradaItem s) {
  switch (s) {
    case StatusPreEntradaItem::vinculado:
      return EntradaUi::kAzul;
    case StatusPreEntradaItem::naoVinculado:
      return EntradaUi::kVermelho;
    case StatusPreEntradaItem::ok:
      return EntradaUi::kVerde;
    // The two pending states, conversion and classification, share amber through this default, and
    // so would any status added later.
    default:
      return EntradaUi::kAmbar;
  }
}

// Formats a quantity the Brazilian way with at most three decimals. 12.5 becomes "12,500" and is
// cut to "12,5", while 10 becomes "10,000" and is cut to "10". The loop stops once the comma is
// gone, which is what protects the zeros of the whole part.
QString clQtd(double v) {
  QLocale br(QLocale::Portuguese, QLocale::Brazil);
  QString s = br.toString(v, 'f', 3);
  while (s.contains(QLatin1Char(',')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char(',')))) s.chop(1);
  return s;
}

}  // namespace

// The id is stored twice with different jobs: selecionadaId_ is the note now open and changes as
// the user moves about, while idInicial_ records that the page was opened for a given note, which
// tratarVoltar needs to know later. Without an id the first load shows the list.
ClassificacaoNfeScreen::ClassificacaoNfeScreen(std::optional<QString> preEntradaId, EntradaDependencias deps,
                                               QWidget* parent)
    : QWidget(parent), idInicial_(preEntradaId), deps_(std::move(deps)), selecionadaId_(preEntradaId) {
  setObjectName(QStringLiteral("ClassificacaoNfeScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ClassificacaoNfeScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  carregarDados();
  // The closer is looked up when the callback runs, because it cannot have been set yet while the
  // constructor is at work.
  deps_.lerAoConhecerLoja(
      this, [this] { return static_cast<bool>(fecharPagina_); }, [this] { carregarDados(); });
}

ClassificacaoNfeScreen::~ClassificacaoNfeScreen() = default;

// A cancelled note is not counted as finished here, so callers that must exclude it as well test
// that status separately.
bool ClassificacaoNfeScreen::finalizada(const PreEntradaModel& p) {
  return p.status == StatusPreEntrada::entradaConcluida || p.status == StatusPreEntrada::processada;
}

int ClassificacaoNfeScreen::percentualArredondado(const PreEntradaModel& p) {
  // Rounds halves upwards: 66.5 gives 67 and 66.4 gives 66. This is for the label alone; the bar
  // and its colour work on the unrounded figure.
  return static_cast<int>(std::floor(p.percentualClassificado() + 0.5));
}

// The one condition behind both entry buttons: a note is loaded, it is neither finished nor
// cancelled, and it has no pending points. It sets how the buttons look when drawn and is asked
// again when they are clicked.
bool ClassificacaoNfeScreen::entradaPermitida() const {
  return pre_ && !finalizada(*pre_) && pre_->status != StatusPreEntrada::cancelada && !pre_->temPendencias();
}

// Reads either the open notes or the one selected note with its lines, then redraws. An exception
// is logged and the page is drawn from whatever was assigned before it, so callers get no error
// back from here.
void ClassificacaoNfeScreen::carregarDados() {
  carregando_ = true;
  try {
    // The warehouses are read in both modes and before the note, since choosing armazemId_ further
    // down searches this list. Without a known branch the fixed id "filial-principal" is used.
    armazens_ = ArmazemRepository(SyncOutboxPort::padrao())
                    .listarPorFilial(deps_.filialId().value_or(QStringLiteral("filial-principal")), true);
    PreEntradaRepository repo(SyncOutboxPort::padrao());
    if (!selecionadaId_) {
      lista_.clear();
      // Finished and cancelled notes are left out here, so the list and its counters cover open
      // work.
      for (const PreEntradaModel& p : repo.listarPorEmpresa(deps_.empresaId()))
        if (!finalizada(p) && p.status != StatusPreEntrada::cancelada) lista_ << p;
    } else {
      pre_ = repo.obterPorIdComItens(*selecionadaId_);
      // A reload starts the note afresh: ticked rows are forgotten, and a warehouse picked in the
      // review dialog is replaced by the default choice below.
      selecionados_.clear();
      armazemId_.reset();
      // The destination is chosen in three steps: the note's own default deposit if it is among
      // the branch's warehouses, else the first one marked as standard, else the first in the
      // list. If the note names B and A is the standard, B wins; if B is not in the list, A is
      // taken. With no warehouses armazemId_ stays empty.
      if (pre_)
        for (const ArmazemModel& a : armazens_)
          if (a.id == pre_->depositoPadraoId) armazemId_ = a.id;
      if (!armazemId_)
        for (const ArmazemModel& a : armazens_)
          if (a.isPadrao) {
            armazemId_ = a.id;
            break;
          }
      if (!armazemId_ && !armazens_.isEmpty()) armazemId_ = armazens_.first().id;
      // An id that finds no note is dropped, so the next load goes back to reading the list
      // instead of looking for the same id again.
      if (!pre_) selecionadaId_.reset();
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar dados de classificação: " + clTexto(e);
  }
  carregando_ = false;
  reconstruir();
}

void ClassificacaoNfeScreen::selecionarPreEntrada(const QString& id) {
  // The id has to be set before the load, because the load uses it to choose between the list and
  // the note.
  selecionadaId_ = id;
  carregarDados();
}

void ClassificacaoNfeScreen::sair() {
  if (fecharPagina_) {
    fecharPagina_();
    return;
  }
  if (deps_.onVoltar) deps_.onVoltar();
}

void ClassificacaoNfeScreen::tratarVoltar() {
  // Back returns to the list, except when the page was opened for one note and also has a closer;
  // then it leaves at once. From the list pre_ is empty, so back leaves too. A page opened with an
  // id but without a closer still goes to the list first.
  if (pre_ && (!idInicial_ || !fecharPagina_)) {
    // Both must be cleared: with selecionadaId_ left, the load would read the note again, and with
    // pre_ left, reconstruir would go on drawing the note although the list had been read.
    selecionadaId_.reset();
    pre_.reset();
    selecionados_.clear();
    carregarDados();
    return;
  }
  sair();
}

QList<PreEntradaItemModel> ClassificacaoNfeScreen::itensFiltrados() const {
  QList<PreEntradaItemModel> r;
  if (!pre_) return r;
  const QString t = busca_.trimmed().toLower();
  for (const PreEntradaItemModel& i : pre_->itens) {
    const bool ok = i.statusItem == StatusPreEntradaItem::ok;
    if (filtroItens_ == QLatin1String("PENDENTES") && ok) continue;
    if (filtroItens_ == QLatin1String("SEM_PRODUTO") && i.temProdutoVinculado()) continue;
    // A line counts as lacking a conversion if its status says so or if its factor is zero or
    // negative, whatever the status.
    if (filtroItens_ == QLatin1String("SEM_CONVERSAO") &&
        !(i.statusItem == StatusPreEntradaItem::conversaoPendente || i.fatorConversao <= 0))
      continue;
    if (filtroItens_ == QLatin1String("CONCLUIDOS") && !ok) continue;
    // The text may match the supplier's description or code, the EAN, or the linked product's
    // description or internal code. Missing values are compared as empty strings, and so do not
    // match. A blank search lets every line through.
    if (!t.isEmpty() && !i.descricaoXml.toLower().contains(t) && !i.codigoProdutoFornecedor.toLower().contains(t) &&
        !i.eanXml.value_or(QString()).contains(t) && !i.produtoDescricao.value_or(QString()).toLower().contains(t) &&
        !i.produtoCodigoInterno.value_or(QString()).toLower().contains(t))
      continue;
    r << i;
  }
  return r;
}

void ClassificacaoNfeScreen::setFiltroItens(const QString& codigo) {
  filtroItens_ = codigo;
  // The whole page is redrawn, not just the table, because the highlighted chip changes with the
  // filter.
  reconstruir();
}

void ClassificacaoNfeScreen::setBusca(const QString& texto) {
  busca_ = texto;
  // Only the table is redrawn. A full rebuild would replace the search field at each keystroke and
  // take the focus and the cursor from the user.
  reconstruirTabela();
}

// Changes the set and draws nothing; the row's handler schedules the redraw. Ids stay selected
// when a filter hides their rows, so a batch can be gathered over several filters.
void ClassificacaoNfeScreen::alternarSelecao(const QString& itemId, bool marcado) {
  if (marcado)
    selecionados_.insert(itemId);
  else
    selecionados_.remove(itemId);
}

void ClassificacaoNfeScreen::reconstruir() {
  if (conteudo_) {
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    // Deletion is put off because the rebuild is often started by a button inside this page, whose
    // handler has not returned yet.
    conteudo_->deleteLater();
  }
  // pre_ alone picks the page, so whoever changes it must have it in its final state before
  // calling here.
  conteudo_ = pre_ ? construirClassificacao() : construirSelecao();
  raiz_->addWidget(conteudo_);
}

QWidget* ClassificacaoNfeScreen::construirSelecao() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(12);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Classificação de NF-e — Selecionar Entrada");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Classificação Fiscal & Cadastral");
  if (deps_.onVoltar || fecharPagina_) ho.onBack = [this] { tratarVoltar(); };
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar Lista"), [this] { carregarDados(); });
  atualizar->setIconName(QStringLiteral("refresh"));
  ho.extraActions = {atualizar};
  v->addWidget(new AppPageHeader(ho));
  v->addWidget(EntradaUi::cinza(QStringLiteral("NOTAS AGUARDANDO CLASSIFICAÇÃO"), 11));
  int aguard = 0, pend = 0, prontas = 0;
  for (const PreEntradaModel& p : lista_) {
    // A note with some other status, such as a conference with divergences, adds to the total card
    // only. With five notes, two in classification, one with pending points, one ready and one
    // diverging, the cards read 2, 1, 1 and 5.
    if (p.status == StatusPreEntrada::aguardandoClassificacao || p.status == StatusPreEntrada::emClassificacao)
      ++aguard;
    if (p.status == StatusPreEntrada::comPendencias) ++pend;
    if (p.status == StatusPreEntrada::prontaParaEntrada || p.status == StatusPreEntrada::classificada) ++prontas;
  }
  auto* ch = new QHBoxLayout;
  ch->addWidget(clContador(QStringLiteral("Aguard. Classificação"), QString::number(aguard),
                           QStringLiteral("Vincular produtos e CFOP"), EntradaUi::kAzul,
                           QStringLiteral("cardAguardClassificacao")));
  ch->addWidget(clContador(QStringLiteral("Com Pendências"), QString::number(pend),
                           QStringLiteral("Dados cadastrais pendentes"), EntradaUi::kVermelho,
                           QStringLiteral("cardComPendencias")));
  ch->addWidget(clContador(QStringLiteral("Prontas p/ Entrada"), QString::number(prontas),
                           QStringLiteral("Liberadas para efetivação"), EntradaUi::kVerde,
                           QStringLiteral("cardProntas")));
  ch->addWidget(clContador(QStringLiteral("Total de Notas"), QString::number(lista_.size()),
                           QStringLiteral("Em processo"), QColor(0x0F, 0x17, 0x2A), QStringLiteral("cardTotalNotas")));
  v->addLayout(ch);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setSpacing(10);
  if (lista_.isEmpty()) {
    lv->addStretch();
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhuma NF-e aguardando classificação"), 15);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("classificacaoVazia"));
    lv->addWidget(t);
    auto* s = EntradaUi::cinza(
        QStringLiteral("Todas as notas importadas e conferidas já foram classificadas ou finalizadas no estoque."));
    s->setAlignment(Qt::AlignCenter);
    lv->addWidget(s);
    lv->addWidget(AppButton::secondary(QStringLiteral("Ver Painel de Entradas"), [this] { tratarVoltar(); }), 0,
                  Qt::AlignCenter);
  }
  for (const PreEntradaModel& p : lista_) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("cardPreEntrada"));
    card->setStyleSheet(
        QStringLiteral("QFrame#cardPreEntrada{background:white; border:1px solid #E2E8F0; border-radius:10px;}"));
    auto* h = new QHBoxLayout(card);
    auto* tv = new QVBoxLayout;
    auto* th = new QHBoxLayout;
    th->addWidget(EntradaUi::titulo(QStringLiteral("NF-e ") + p.numeroNfe + QStringLiteral(" • Série ") + p.serie, 13));
    th->addWidget(EntradaUi::badge(EntradaUi::rotuloStatus(p.status), EntradaUi::corStatus(p.status)));
    th->addStretch();
    tv->addLayout(th);
    tv->addWidget(EntradaUi::rotulo(p.fornecedorNomeExibicao(), QStringLiteral("color:#0F172A;")));
    tv->addWidget(EntradaUi::cinza(QStringLiteral("Emissão: ") + EntradaUi::dataCurta(p.dataEmissao) +
                                   QStringLiteral(" • Total: ") + EntradaUi::moeda(p.valorTotalCentavos) +
                                   QStringLiteral(" • %1 item(ns)").arg(p.itens.size())));
    h->addLayout(tv, 1);
    // The handler keeps the id by value, since p points into lista_, which the next list load
    // clears.
    const QString id = p.id;
    auto* b = AppButton::primary(QStringLiteral("Classificar Nota"), [this, id] { selecionarPreEntrada(id); });
    b->setButtonSize(AppButtonSize::small);
    b->setIconName(QStringLiteral("edit"));
    b->setObjectName(QStringLiteral("classificar_") + p.numeroNfe);
    h->addWidget(b);
    lv->addWidget(card);
  }
  lv->addStretch();
  scroll->setWidget(lista);
  v->addWidget(scroll, 1);
  return w;
}

QWidget* ClassificacaoNfeScreen::construirClassificacao() {
  // pre_ must hold a note here; reconstruir calls this method only in that case. The reference is
  // good during the build alone, as a reload replaces pre_, which is why the handlers below
  // capture this and read pre_ again when clicked.
  const PreEntradaModel& p = *pre_;
  // A finished note is shown for reading: the buttons that change it, the check boxes, the actions
  // column and the footer are all left out.
  const bool fim = finalizada(p);
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 12, 20, 12);
  v->setSpacing(10);
  auto* bar = new QHBoxLayout;
  auto* volta = AppButton::ghost(QStringLiteral("arrow_back"), QString(), [this] { tratarVoltar(); });
  volta->setTooltipText(QStringLiteral("Voltar"));
  volta->setObjectName(QStringLiteral("botaoVoltarClassificacao"));
  bar->addWidget(volta);
  auto* tv = new QVBoxLayout;
  auto* th = new QHBoxLayout;
  th->addWidget(
      EntradaUi::titulo(QStringLiteral("Pré-Entrada NF-e ") + p.numeroNfe + QStringLiteral(" • Série ") + p.serie, 16));
  // The divergence status gets a shorter wording in this header than the common label; its colour
  // still comes from the shared table.
  const QString rotuloBadge = p.status == StatusPreEntrada::conferenciaComDivergencia
                                  ? QStringLiteral("Divergência")
                                  : EntradaUi::rotuloStatus(p.status);
  auto* st = EntradaUi::badge(rotuloBadge, EntradaUi::corStatus(p.status));
  st->setObjectName(QStringLiteral("badgeStatusGeral"));
  th->addWidget(st);
  th->addStretch();
  tv->addLayout(th);
  tv->addWidget(EntradaUi::rotulo(QStringLiteral("Chave: ") + p.chaveNfe,
                                  QStringLiteral("font-family:monospace; color:#475569;")));
  bar->addLayout(tv, 1);
  if (p.itensSemVinculo() > 0 && !fim) {
    auto* b = AppButton::secondary(QStringLiteral("Cadastrar Novos (%1)").arg(p.itensSemVinculo()),
                                   [this] { cadastrarTodosNovos(); });
    b->setButtonSize(AppButtonSize::small);
    b->setIconName(QStringLiteral("bolt"));
    b->setObjectName(QStringLiteral("botaoCadastrarNovos"));
    bar->addWidget(b);
  }
  // This button and its count depend on the selection and sit outside the table, which is why
  // ticking a row redraws the whole page.
  if (!selecionados_.isEmpty() && !fim) {
    auto* b = AppButton::secondary(QStringLiteral("Classificar em Lote (%1)").arg(selecionados_.size()),
                                   [this] { abrirModalAcaoEmLote(); });
    b->setButtonSize(AppButtonSize::small);
    bar->addWidget(b);
  }
  if (!fim && p.status != StatusPreEntrada::cancelada) {
    // The button can be pressed even while points are pending, and then lists them instead of
    // opening the review. The paler emphasis shows in advance that the entry would not go through.
    auto* g = new AppButton(processando_ ? QStringLiteral("Processando...") : QStringLiteral("Gerar Entrada"), [this] {
      if (entradaPermitida())
        confirmarProcessamentoEntrada();
      else
        avisarPendencias(QStringLiteral("gerar"));
    });
    g->setObjectName(QStringLiteral("botaoGerarEntrada"));
    g->setButtonSize(AppButtonSize::small);
    g->setIconName(QStringLiteral("check"));
    g->setEmphasis(entradaPermitida() ? AppButtonEmphasis::primary : AppButtonEmphasis::ghost);
    bar->addWidget(g);
  }
  v->addLayout(bar);

  auto* banda = new QHBoxLayout;
  auto* c1 = EntradaUi::painel(EntradaUi::kCinza, QStringLiteral("bandaFornecedor"));
  auto* c1v = new QVBoxLayout(c1);
  c1v->addWidget(EntradaUi::cinza(QStringLiteral("FORNECEDOR EMITENTE"), 11));
  c1v->addWidget(EntradaUi::titulo(p.fornecedorNomeExibicao(), 13));
  // Offered while the issuer is not yet registered as a supplier, on an open note.
  if (!p.fornecedorCadastrado() && !fim) {
    auto* vf = AppButton::secondary(QStringLiteral("Vincular Fornecedor"), [this] { abrirModalFornecedor(); });
    vf->setObjectName(QStringLiteral("botaoVincularFornecedor"));
    vf->setButtonSize(AppButtonSize::small);
    vf->setIconName(QStringLiteral("link"));
    c1v->addWidget(vf, 0, Qt::AlignLeft);
  }
  c1v->addWidget(EntradaUi::cinza(p.fornecedorCnpjCpf ? DocumentFormatter::formatCpfCnpj(*p.fornecedorCnpjCpf)
                                                      : QStringLiteral("Sem CNPJ")));
  banda->addWidget(c1, 1);
  auto* c2 = EntradaUi::painel(EntradaUi::kCinza, QStringLiteral("bandaValores"));
  auto* c2v = new QVBoxLayout(c2);
  c2v->addWidget(EntradaUi::cinza(QStringLiteral("EMISSÃO / VALORES"), 11));
  c2v->addWidget(EntradaUi::rotulo(QStringLiteral("Emissão: ") + EntradaUi::dataCurta(p.dataEmissao)));
  c2v->addWidget(EntradaUi::rotulo(QStringLiteral("Total: ") + EntradaUi::moeda(p.valorTotalCentavos),
                                   QStringLiteral("font-weight:700;")));
  {
    // the note's authenticity as the import found it, outside the wizard as well
    QString situacao = QStringLiteral("NF-e ") + PreEntradaService::textoSituacaoFiscal(p.statusFiscalNfe);
    // The reason is worked out again from the stored XML, and only for a note marked as not
    // authenticated whose XML was kept. If the check gives no reason, the plain status text stands
    // alone.
    if (p.statusFiscalNfe == PreEntradaService::kFiscalNaoAutenticada && p.xmlOriginal) {
      const QString motivo = ConferenciaNfeRecebida::conferir(*p.xmlOriginal).motivoNaoAutentica;
      if (!motivo.isEmpty()) situacao += QStringLiteral(": ") + motivo;
    }
    const bool autorizada = p.statusFiscalNfe == PreEntradaService::kFiscalAutorizada;
    auto* sf = EntradaUi::rotulo(situacao, QStringLiteral("font-weight:700; color:%1;")
                                               .arg(autorizada ? EntradaUi::kVerde.name() : QStringLiteral("#B91C1C")));
    sf->setObjectName(QStringLiteral("situacaoFiscalNota"));
    // The outcome is also set as a property, so it can be read without interpreting the text or
    // the colour.
    sf->setProperty("autorizada", autorizada);
    c2v->addWidget(sf);
  }
  banda->addWidget(c2, 1);
  auto* c3 = EntradaUi::painel(EntradaUi::kCinza, QStringLiteral("bandaProgresso"));
  auto* c3v = new QVBoxLayout(c3);
  auto* c3h = new QHBoxLayout;
  c3h->addWidget(EntradaUi::cinza(QStringLiteral("PROGRESSO DA CLASSIFICAÇÃO"), 11));
  c3h->addStretch();
  const double pct = p.percentualClassificado();
  // Green is kept for a true 100. At 99.6 the label already rounds to 100% while the colour is
  // still blue, which shows that something remains to be done.
  const QColor corPct = pct >= 100 ? EntradaUi::kVerde : EntradaUi::kAzul;
  auto* pl = EntradaUi::rotulo(QStringLiteral("%1% Concluído").arg(percentualArredondado(p)),
                               QStringLiteral("font-weight:700; color:%1;").arg(corPct.name()));
  pl->setObjectName(QStringLiteral("percentualClassificado"));
  c3h->addWidget(pl);
  c3v->addLayout(c3h);
  auto* barra = new QProgressBar;
  // The bar counts tenths of a percent, so small steps show on long notes: 66.67 is drawn as 666
  // of 1000. The value is clamped first, because QProgressBar ignores values outside its range.
  barra->setRange(0, 1000);
  barra->setValue(static_cast<int>(std::clamp(pct, 0.0, 100.0) * 10));
  barra->setTextVisible(false);
  barra->setMaximumHeight(8);
  barra->setStyleSheet(QStringLiteral("QProgressBar{background:#E2E8F0; border:none; border-radius:4px;} "
                                      "QProgressBar::chunk{background:%1; border-radius:4px;}")
                           .arg(corPct.name()));
  c3v->addWidget(barra);
  c3v->addWidget(EntradaUi::cinza(QStringLiteral("%1 de %2 itens prontos • %3 sem produto • %4 conversões pendentes")
                                      .arg(p.itensOk())
                                      .arg(p.totalItens())
                                      .arg(p.itensSemVinculo())
                                      .arg(p.itensConversaoPendente()),
                                  11));
  banda->addWidget(c3, 1);
  v->addLayout(banda);

  auto* fh = new QHBoxLayout;
  // Each pair holds the code compared in itensFiltrados and the caption. A code changed here
  // without changing it there would match no comparison, and its chip would show every line. The
  // counts are taken from the whole note, whatever filter or search is active.
  const QList<QPair<QString, QString>> chips = {
      {QStringLiteral("TODOS"), QStringLiteral("Todos (%1)").arg(p.totalItens())},
      {QStringLiteral("PENDENTES"), QStringLiteral("Pendentes (%1)").arg(p.totalItens() - p.itensOk())},
      {QStringLiteral("SEM_PRODUTO"), QStringLiteral("Sem Produto (%1)").arg(p.itensSemVinculo())},
      {QStringLiteral("SEM_CONVERSAO"), QStringLiteral("Sem Conversão (%1)").arg(p.itensConversaoPendente())},
      {QStringLiteral("CONCLUIDOS"), QStringLiteral("Concluídos (%1)").arg(p.itensOk())}};
  for (const auto& [codigo, r] : chips) {
    // The code is copied under a new name because a structured binding cannot be captured directly
    // before C++20.
    auto* b = new AppButton(r, [this, c = codigo] { setFiltroItens(c); });
    b->setObjectName(QStringLiteral("chip") + codigo);
    b->setButtonSize(AppButtonSize::small);
    b->setEmphasis(filtroItens_ == codigo ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    fh->addWidget(b);
  }
  fh->addStretch();
  // The field is created with the current search text and connected only afterwards, so refilling
  // it during a rebuild does not set off setBusca.
  auto* busca = clCampo(QStringLiteral("filtroItensClassificacao"), busca_);
  busca->setPlaceholderText(QStringLiteral("Filtrar itens..."));
  busca->setMaximumWidth(280);
  connect(busca, &QLineEdit::textChanged, this, [this](const QString& t) { setBusca(t); });
  fh->addWidget(busca);
  v->addLayout(fh);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("tabelaItensClassificacao"));
  // The layout and widget are kept as members so that reconstruirTabela can later refill the rows
  // without building the page again. They have to be set before the first call to it below.
  tabelaLayout_ = new QVBoxLayout(tab);
  tabelaLayout_->setSpacing(0);
  tabela_ = tab;
  scroll->setWidget(tab);
  v->addWidget(scroll, 1);
  reconstruirTabela();

  if (!fim && p.status != StatusPreEntrada::cancelada) {
    auto* rod = new QFrame;
    rod->setObjectName(QStringLiteral("rodapeClassificacao"));
    rod->setStyleSheet(QStringLiteral("QFrame#rodapeClassificacao{background:white; border-top:1px solid #E2E8F0;}"));
    auto* rh = new QHBoxLayout(rod);
    // Adds up the quantities after conversion, so 2 boxes with a factor of 12 count as 24.
    double fisico = 0;
    for (const PreEntradaItemModel& i : p.itens) fisico += i.quantidadeEstoque;
    // Adds one captioned figure to the footer. The last argument names the value label; destaque
    // turns it green, which is used for the linked products once all lines are ready.
    auto ind = [&](const QString& r, const QString& valor, bool destaque, const QString& nome) {
      auto* iv = new QVBoxLayout;
      iv->addWidget(EntradaUi::cinza(r, 11));
      auto* l = EntradaUi::rotulo(valor, QStringLiteral("font-weight:700; color:%1;")
                                             .arg(destaque ? EntradaUi::kVerde.name() : QStringLiteral("#0F172A")));
      l->setObjectName(nome);
      iv->addWidget(l);
      rh->addLayout(iv);
      rh->addSpacing(24);
    };
    ind(QStringLiteral("Produtos Vinculados"), QStringLiteral("%1 de %2").arg(p.itensOk()).arg(p.totalItens()),
        p.itensOk() == p.totalItens(), QStringLiteral("indicadorVinculados"));
    ind(QStringLiteral("Total Físico a Lançar"), clQtd(fisico) + QStringLiteral(" un"), false,
        QStringLiteral("indicadorFisico"));
    ind(QStringLiteral("Valor Total da Nota"), EntradaUi::moeda(p.valorTotalCentavos), false,
        QStringLiteral("indicadorValor"));
    rh->addStretch();
    auto* fin = new AppButton(
        processando_ ? QStringLiteral("Gravando no Estoque...") : QStringLiteral("Finalizar Entrada no Estoque"),
        [this] {
          if (entradaPermitida())
            confirmarProcessamentoEntrada();
          else
            avisarPendencias(QStringLiteral("finalizar"));
        });
    fin->setObjectName(QStringLiteral("botaoFinalizarEntrada"));
    fin->setIconName(QStringLiteral("check"));
    fin->setEmphasis(entradaPermitida() ? AppButtonEmphasis::primary : AppButtonEmphasis::ghost);
    rh->addWidget(fin);
    v->addWidget(rod);
  }
  return w;
}

void ClassificacaoNfeScreen::reconstruirTabela() {
  // Without a loaded note the list page is showing and there is no table to fill.
  if (!tabela_ || !tabelaLayout_ || !pre_) return;
  // takeAt hands over the layout item, so it is deleted here, while the widget it carried is only
  // scheduled for deletion: the call may come from within the old rows. The stretch at the end has
  // no widget and goes with its item.
  while (QLayoutItem* it = tabelaLayout_->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete it;
  }
  const bool fim = finalizada(*pre_);
  const QList<PreEntradaItemModel> itens = itensFiltrados();
  // Builds the heading and the rows alike, so the columns line up through the same stretch
  // factors. The object name must be set before the stylesheet, since the selector is composed
  // from it. A cell without a factor of its own gets 1.
  auto linha = [&](QList<QWidget*> celulas, const QList<int>& esticar, bool cabecalho) {
    auto* f = new QFrame;
    f->setObjectName(cabecalho ? QStringLiteral("cabecalhoTabela") : QStringLiteral("linhaItem"));
    f->setStyleSheet(QStringLiteral("QFrame#%1{background:%2; border:none; border-bottom:1px solid #E2E8F0;}")
                         .arg(f->objectName(), cabecalho ? QStringLiteral("#F8FAFC") : QStringLiteral("white")));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(8, 6, 8, 6);
    for (int i = 0; i < celulas.size(); ++i) h->addWidget(celulas[i], esticar.value(i, 1));
    tabelaLayout_->addWidget(f);
  };
  // The factors follow the order in which the cells are added: eight columns for a finished note,
  // and ten for an open one, with the check box in front and the actions at the end. Adding or
  // moving a column means changing these lists, the headings and the row cells together.
  const QList<int> larguras = fim ? QList<int>{1, 8, 2, 2, 2, 8, 2, 2} : QList<int>{1, 1, 8, 2, 2, 2, 8, 2, 2, 3};
  QList<QWidget*> cab;
  if (!fim) {
    auto* todos = new QCheckBox;
    todos->setObjectName(QStringLiteral("marcarTodos"));
    // Ticked only if every visible row is selected; an empty table leaves it unticked. Rows hidden
    // by the filter have no say in it.
    bool tudo = !itens.isEmpty();
    for (const PreEntradaItemModel& i : itens)
      if (!selecionados_.contains(i.id)) tudo = false;
    todos->setChecked(tudo);
    // clicked reacts to the user and not to setChecked, so drawing the state causes no change.
    // Ticking adds the rows that were visible when the table was built; unticking empties the
    // whole selection, including rows the filter hides.
    connect(todos, &QCheckBox::clicked, this, [this, itens](bool b) {
      if (b)
        for (const PreEntradaItemModel& i : itens) selecionados_.insert(i.id);
      else
        selecionados_.clear();
      // The redraw is queued so that the check box can finish handling the click before the
      // rebuild retires it.
      QMetaObject::invokeMethod(
          this, [this] { reconstruir(); }, Qt::QueuedConnection);
    });
    cab << todos;
  }
  for (const QString& c :
       {QStringLiteral("#"), QStringLiteral("PRODUTO NO XML"), QStringLiteral("QTD XML"), QStringLiteral("CONVERSÃO"),
        QStringLiteral("QTD ESTOQUE"), QStringLiteral("PRODUTO INTERNO VINCULADO"), QStringLiteral("CUSTO UNIT."),
        QStringLiteral("SITUAÇÃO")})
    cab << EntradaUi::rotulo(c, QStringLiteral("font-size:10px; font-weight:700; color:#64748B;"));
  if (!fim)
    cab << EntradaUi::rotulo(QStringLiteral("AÇÕES"),
                             QStringLiteral("font-size:10px; font-weight:700; color:#64748B;"));
  linha(cab, larguras, true);
  for (const PreEntradaItemModel& i : itens) {
    QList<QWidget*> cel;
    if (!fim) {
      auto* marca = new QCheckBox;
      marca->setChecked(selecionados_.contains(i.id));
      // The id is captured by value, because i is a reference into a list that ends with this
      // method.
      connect(marca, &QCheckBox::clicked, this, [this, id = i.id](bool b) {
        alternarSelecao(id, b);
        QMetaObject::invokeMethod(
            this, [this] { reconstruir(); }, Qt::QueuedConnection);
      });
      cel << marca;
    }
    cel << EntradaUi::rotulo(QString::number(i.numeroItem));
    auto* prod = new QWidget;
    auto* pv = new QVBoxLayout(prod);
    pv->setContentsMargins(0, 0, 0, 0);
    auto* desc = EntradaUi::rotulo(i.descricaoXml, QStringLiteral("font-weight:700;"));
    desc->setWordWrap(false);
    pv->addWidget(desc);
    pv->addWidget(EntradaUi::cinza(QStringLiteral("Cód Forn: ") + i.codigoProdutoFornecedor +
                                       QStringLiteral(" • EAN: ") + i.eanXml.value_or(QStringLiteral("—")) +
                                       QStringLiteral(" • NCM: ") + i.ncmXml.value_or(QStringLiteral("—")),
                                   10));
    cel << prod;
    cel << EntradaUi::rotulo(clQtd(i.quantidadeXml) + QLatin1Char(' ') + i.unidadeXml);
    // The conversion reads as a sentence, such as "1 CX = 12 UN", and the button opens the dialog
    // that changes it. A finished note gets an empty callback, so the same cell just shows the
    // factor.
    auto* conv = new AppButton(
        QStringLiteral("1 ") + i.unidadeXml + QStringLiteral(" = ") +
            QString::number(static_cast<qint64>(i.fatorConversao)) + QLatin1Char(' ') + i.unidadeEstoque,
        fim ? std::function<void()>() : std::function<void()>([this, i] { abrirModalConversaoEmbalagem(i); }));
    conv->setButtonSize(AppButtonSize::compact);
    // Lines where one purchased unit becomes several stock units are made to stand out from the
    // one-to-one ones.
    conv->setEmphasis(i.fatorConversao > 1 ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    cel << conv;
    cel << EntradaUi::rotulo(clQtd(i.quantidadeEstoque) + QLatin1Char(' ') + i.unidadeEstoque);
    auto* interno = new QWidget;
    auto* iv = new QVBoxLayout(interno);
    iv->setContentsMargins(0, 0, 0, 0);
    if (i.temProdutoVinculado()) {
      iv->addWidget(EntradaUi::rotulo(i.produtoDescricao.value_or(QStringLiteral("Sem descrição")),
                                      QStringLiteral("color:#16A34A; font-weight:600;")));
      iv->addWidget(EntradaUi::cinza(QStringLiteral("Cód: ") + i.produtoCodigoInterno.value_or(QStringLiteral("—")) +
                                         QStringLiteral(" • Depósito: ") + i.depositoLocalId,
                                     10));
    } else {
      iv->addWidget(EntradaUi::rotulo(QStringLiteral("Produto não vinculado"),
                                      QStringLiteral("color:#DC2626; font-weight:600;")));
    }
    cel << interno;
    cel << EntradaUi::rotulo(EntradaUi::moeda(i.custoUnitarioEstoqueCentavos));
    // The text and the colour both derive from the status, so a new status needs a look at both
    // helper functions.
    cel << EntradaUi::badge(clBadgeItem(i.statusItem), clCorItem(i.statusItem));
    if (!fim) {
      auto* acoes = new QWidget;
      auto* ah = new QHBoxLayout(acoes);
      ah->setContentsMargins(0, 0, 0, 0);
      // The handlers in this cell hold a copy of the line. A reload may replace pre_ while a
      // dialog opened from here is still on screen.
      auto* vb = AppButton::ghost(QStringLiteral("link"), QString(), [this, i] { abrirModalVincularProduto(i); });
      vb->setTooltipText(QStringLiteral("Vincular / Trocar Produto"));
      vb->setObjectName(QStringLiteral("vincularItem%1").arg(i.numeroItem));
      ah->addWidget(vb);
      // Removing the link is offered only where there is one, while linking also serves to swap
      // the product.
      if (i.temProdutoVinculado()) {
        auto* db = AppButton::ghost(QStringLiteral("link_off"), QString(), [this, i] { desvincularProduto(i); });
        db->setTooltipText(QStringLiteral("Desvincular Produto"));
        db->setForegroundColor(EntradaUi::kVermelho);
        ah->addWidget(db);
      }
      auto* cb =
          AppButton::ghost(QStringLiteral("swap_horiz"), QString(), [this, i] { abrirModalConversaoEmbalagem(i); });
      cb->setTooltipText(QStringLiteral("Configurar Conversão de Embalagem"));
      cb->setForegroundColor(EntradaUi::kAmbar);
      ah->addWidget(cb);
      cel << acoes;
    }
    linha(cel, larguras, false);
  }
  // Reached through a filter or search that lets nothing through, for instance the pending chip
  // when every line is ready, and also by a note without lines.
  if (itens.isEmpty()) {
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhum item corresponde ao filtro"), 14);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("tabelaVazia"));
    tabelaLayout_->addWidget(t);
    auto* s = EntradaUi::cinza(QStringLiteral("Ajuste os filtros de pendência para visualizar os itens da nota."));
    s->setAlignment(Qt::AlignCenter);
    tabelaLayout_->addWidget(s);
  } else {
    auto* r = EntradaUi::cinza(QStringLiteral("Todos os %1 itens da NF-e foram carregados.").arg(itens.size()), 11);
    r->setAlignment(Qt::AlignCenter);
    tabelaLayout_->addWidget(r);
  }
  // Pushes the rows to the top when they do not fill the height. It is an item like the others and
  // is removed by the loop at the start of the next refill.
  tabelaLayout_->addStretch();
}

// acao is a verb put into the middle of the sentence, "gerar" or "finalizar", so it has to be an
// infinitive that fits there. The final trim removes the line break left after the last point.
void ClassificacaoNfeScreen::avisarPendencias(const QString& acao) {
  if (!pre_) return;
  QString m = QStringLiteral("Ainda existem pendências antes de poder %1 a entrada:\n").arg(acao);
  for (const QString& l : pre_->listaPendencias()) m += QStringLiteral("• ") + l + QLatin1Char('\n');
  showBlurredPopup(this, m.trimmed(), QStringLiteral("Pendências Não Resolvidas"), PopupType::warning);
}

AppOverlayDialog* ClassificacaoNfeScreen::desvincularProduto(const PreEntradaItemModel& item) {
  if (!pre_) return nullptr;
  // The product is named by its description, else by its internal code, else by nothing, so the
  // question can be asked even for a line with little data.
  const QString produto =
      item.produtoDescricao ? *item.produtoDescricao : item.produtoCodigoInterno.value_or(QString());
  QPointer<ClassificacaoNfeScreen> self(this);
  return AppConfirmDialog::show(
      this, QStringLiteral("Desvincular Produto"),
      QStringLiteral("Deseja remover o vínculo do item \"") + item.descricaoXml +
          QStringLiteral("\" com o produto \"") + produto +
          QStringLiteral("\"?\n\nO item retornará para a situação \"Não Vinculado\", permitindo vincular outro item."),
      QStringLiteral("Desvincular"),
      [self, item](bool sim) {
        // The answer comes after this method has returned. By then the screen may be gone or the
        // user may have left the note, so both are tested again before pre_ is used.
        if (!sim || !self || !self->pre_) return;
        try {
          PreEntradaService::instance().desvincularItem(item, *self->pre_, true);
          // The reload comes before the message, so the popup appears over the updated table.
          // After an error nothing is reloaded and the line is shown as it was.
          self->carregarDados();
          showBlurredPopup(self, QStringLiteral("O vínculo do item foi removido com sucesso."),
                           QStringLiteral("Produto Desvinculado"), PopupType::success);
        } catch (const std::exception& e) {
          showBlurredPopup(self, clTexto(e), QStringLiteral("Erro ao Desvincular"), PopupType::error);
        }
      },
      QStringLiteral("link_off"), true);
}

AppOverlayDialog* ClassificacaoNfeScreen::abrirModalVincularProduto(const PreEntradaItemModel& item) {
  if (!pre_) return nullptr;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::painel(EntradaUi::kAzul));
  auto* resumo = EntradaUi::rotulo(QStringLiteral("Qtd XML: ") + EntradaUi::numero(item.quantidadeXml) +
                                       QLatin1Char(' ') + item.unidadeXml + QStringLiteral(" • Valor Unit: ") +
                                       EntradaUi::moeda(item.valorUnitarioXmlCentavos) + QStringLiteral(" • EAN: ") +
                                       item.eanXml.value_or(QStringLiteral("Sem GTIN")),
                                   QStringLiteral("color:#1E3A8A;"));
  v->addWidget(resumo);
  // Shared between the search, which fills it, and the save button, which reads it, both after
  // this method has ended. The inner optional stays empty until something has been picked.
  auto escolhido = std::make_shared<std::optional<ProdutoModel>>();
  auto* escolhaRotulo = EntradaUi::cinza(QStringLiteral("Nenhum produto escolhido."));
  escolhaRotulo->setObjectName(QStringLiteral("produtoEscolhido"));
  auto* fator = clCampo(QStringLiteral("campoFatorVinculo"),
                        item.fatorConversao > 0 ? EntradaUi::numero(item.fatorConversao) : QStringLiteral("1"));
  QPointer<QLineEdit> pf(fator);
  const QString un = item.unidadeXml;
  AppProductSearchAutocomplete::Options o;
  o.hint = QStringLiteral("Código de barras, código interno ou descrição...");
  o.autofocus = true;
  o.clearAfterSelect = false;
  o.onSelected = [escolhido, escolhaRotulo, pf, un](const ProdutoModel& p) {
    *escolhido = p;
    escolhaRotulo->setText(QStringLiteral("Escolhido: ") + p.descricao + QStringLiteral(" (") + p.codigoInterno +
                           QLatin1Char(')'));
    // If the product is stocked in the unit used by the note, ignoring case, the factor is set to
    // 1: a note in "CX" and a product in "cx" need no conversion. For different units the typed
    // factor is left alone.
    if (pf && p.unidade.compare(un, Qt::CaseInsensitive) == 0) pf->setText(QStringLiteral("1"));
  };
  v->addWidget(EntradaUi::cinza(QStringLiteral("Pesquisar produto interno"), 11));
  auto* busca = new AppProductSearchAutocomplete(o);
  busca->setObjectName(QStringLiteral("buscaProdutoClassificacao"));
  v->addWidget(busca);
  v->addWidget(escolhaRotulo);
  v->addWidget(EntradaUi::cinza(QStringLiteral("Fator de Conversão"), 11));
  v->addWidget(fator);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Vínculo"), {});
  salvar->setObjectName(QStringLiteral("botaoSalvarVinculo"));
  AppDialog::Options opts;
  opts.subtitle = item.codigoProdutoFornecedor + QStringLiteral(" • ") + item.descricaoXml;
  opts.actions = {cancelar, salvar};
  opts.maxWidth = 640;
  auto* d = new AppDialog(this, QStringLiteral("Vincular Produto (Item #%1)").arg(item.numeroItem), corpo, opts);
  d->setObjectName(QStringLiteral("dialogoVincularClassificacao"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ClassificacaoNfeScreen> self(this);
  salvar->setOnPressed([self, pd, pf, escolhido, item] {
    if (!self || !self->pre_) return;
    // The warning is shown over the dialog, which stays open so that the user can go on choosing.
    if (!*escolhido) {
      showBlurredPopup(pd, QStringLiteral("Escolha um produto interno."), QStringLiteral("Selecione"),
                       PopupType::warning);
      return;
    }
    bool ok = false;
    double f = pf ? QString(pf->text()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok) : 1;
    if (!ok) f = 1;
    try {
      PreEntradaService::instance().vincularProdutoExistente(item, *self->pre_, **escolhido, f,
                                                             self->pre_->fornecedorId);
      // The dialog closes only after the service has succeeded. If it throws, the choice and the
      // factor stay on screen for another try.
      if (pd) pd->accept();
      self->carregarDados();
      showBlurredPopup(self, QStringLiteral("Item vinculado com sucesso!"), QStringLiteral("Sucesso"),
                       PopupType::success);
    } catch (const std::exception& e) {
      showBlurredPopup(self, clTexto(e), QStringLiteral("Erro ao Vincular"), PopupType::error);
    }
  });
  d->openOver();
  return d;
}

AppOverlayDialog* ClassificacaoNfeScreen::abrirModalConversaoEmbalagem(const PreEntradaItemModel& item) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::rotulo(QStringLiteral("Produto: ") + item.produtoDescricao.value_or(item.descricaoXml),
                                 QStringLiteral("font-weight:700;")));
  auto* info = EntradaUi::painel(EntradaUi::kAzul);
  auto* iv = new QVBoxLayout(info);
  iv->addWidget(EntradaUi::rotulo(QStringLiteral("Unidade no XML: ") + EntradaUi::numero(item.quantidadeXml) +
                                  QLatin1Char(' ') + item.unidadeXml));
  iv->addWidget(EntradaUi::rotulo(QStringLiteral("Unidade de Estoque: ") + item.unidadeEstoque));
  iv->addWidget(
      EntradaUi::rotulo(QStringLiteral("Valor Total do Item: ") + EntradaUi::moeda(item.valorTotalXmlCentavos)));
  v->addWidget(info);
  auto* fator = clCampo(QStringLiteral("campoFatorConversao"),
                        item.fatorConversao > 0 ? EntradaUi::numero(item.fatorConversao) : QStringLiteral("1"));
  fator->setPlaceholderText(QStringLiteral("Ex: 12 (1 ") + item.unidadeXml + QStringLiteral(" = 12 ") +
                            item.unidadeEstoque + QLatin1Char(')'));
  v->addWidget(EntradaUi::cinza(QStringLiteral("Fator de Conversão"), 11));
  v->addWidget(fator);
  auto* previa = EntradaUi::rotulo({}, QStringLiteral("color:#166534;"));
  previa->setObjectName(QStringLiteral("previaConversao"));
  v->addWidget(previa);
  // Shared by the preview and the confirm button, so both understand the text alike: a comma
  // counts as the decimal sign, and unreadable text counts as 1.
  auto ler = [](const QString& t) {
    bool ok = false;
    const double f = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? f : 1.0;
  };
  // Shows what the typed factor would lead to before anything is saved. For 2 boxes costing 12000
  // cents in total and a factor of 12, the quantity is 24 and the unit cost 500 cents; at 10000
  // cents it is 416.67, rounded to 417. With a factor of zero or below, the quantity is shown as
  // if it were 1 and the cost as 0.
  auto atualizar = [item, previa, ler](const QString& t) {
    const double F = ler(t);
    const double f = F > 0 ? F : 1;
    const double q = item.quantidadeXml * f;
    // The test on q also keeps a line with zero quantity from being divided by zero.
    const qint64 c =
        F > 0 && q > 0 ? static_cast<qint64>(std::llround(static_cast<double>(item.valorTotalXmlCentavos) / q)) : 0;
    previa->setText(QStringLiteral("Prévia de Entrada no Estoque:\n• Quantidade creditada: ") + EntradaUi::numero(q) +
                    QLatin1Char(' ') + item.unidadeEstoque + QStringLiteral("\n• Custo unitário resultante: ") +
                    EntradaUi::moeda(c) + QStringLiteral(" / ") + item.unidadeEstoque);
  };
  // textChanged does not fire for the text the field was created with, so the first preview has to
  // be requested by hand.
  atualizar(fator->text());
  // Naming the label as the context ends the connection when the label is destroyed, so the
  // handler cannot write to a label that is gone.
  connect(fator, &QLineEdit::textChanged, previa, atualizar);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar Conversão"), {});
  confirmar->setObjectName(QStringLiteral("botaoConfirmarConversao"));
  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Defina o fator de entrada no estoque");
  opts.actions = {cancelar, confirmar};
  opts.maxWidth = 520;
  auto* d = new AppDialog(this, QStringLiteral("Conversão de Embalagem"), corpo, opts);
  d->setObjectName(QStringLiteral("dialogoConversaoClassificacao"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ClassificacaoNfeScreen> self(this);
  QPointer<QLineEdit> pf(fator);
  confirmar->setOnPressed([self, pd, pf, item, ler] {
    if (!self) return;
    PreEntradaItemModel::Alteracoes a;
    a.fatorConversao = ler(pf ? pf->text() : QString());
    // A line that already has a product is complete once its factor is set. Without a product the
    // status is left untouched, so the line does not pass as ready.
    if (item.temProdutoVinculado()) a.statusItem = StatusPreEntradaItem::ok;
    try {
      // The service gets the line both as it was and as it should become; copyWith carries over
      // the fields that a does not set.
      PreEntradaService::instance().salvarItemClassificacao(item, item.copyWith(a));
      if (pd) pd->accept();
      self->carregarDados();
      showBlurredPopup(self, QStringLiteral("Fator de conversão aplicado!"), QStringLiteral("Sucesso"),
                       PopupType::success);
    } catch (const std::exception& e) {
      showBlurredPopup(self, clTexto(e), QStringLiteral("Erro ao Atualizar"), PopupType::error);
    }
  });
  d->openOver();
  return d;
}

AppOverlayDialog* ClassificacaoNfeScreen::abrirModalFornecedor() {
  if (!pre_) return nullptr;
  auto* corpo = new QWidget;
  auto* g = new QGridLayout(corpo);
  g->setContentsMargins(0, 0, 0, 0);
  // The form starts with what the note says about its issuer, and missing values become empty
  // fields, so the user completes the data instead of typing it all.
  auto* razao = clCampo(QStringLiteral("campoRazaoSocial"), pre_->fornecedorRazaoSocial.value_or(QString()));
  auto* fantasia = clCampo(QStringLiteral("campoNomeFantasia"), pre_->fornecedorNomeFantasia.value_or(QString()));
  auto* doc = clCampo(QStringLiteral("campoCnpjCpf"),
                      pre_->fornecedorCnpjCpf ? DocumentFormatter::formatCpfCnpj(*pre_->fornecedorCnpjCpf) : QString());
  auto* ie = clCampo(QStringLiteral("campoIe"), pre_->fornecedorIe.value_or(QString()));
  auto* cidade = clCampo(QStringLiteral("campoCidade"), pre_->fornecedorMunicipio.value_or(QString()));
  auto* uf = clCampo(QStringLiteral("campoUf"), pre_->fornecedorUf.value_or(QString()));
  const QList<QPair<QString, QLineEdit*>> campos = {
      {QStringLiteral("Razão Social *"), razao}, {QStringLiteral("Nome Fantasia"), fantasia},
      {QStringLiteral("CNPJ / CPF *"), doc},     {QStringLiteral("Inscrição Estadual"), ie},
      {QStringLiteral("Cidade"), cidade},        {QStringLiteral("UF"), uf}};
  // Lays the six fields out in two columns, each caption directly above its field. Index 3 gives 3
  // / 2 * 2 = 2, so its caption goes in row 2 and its field in row 3, both in column 1. The order
  // of the list is therefore the order on screen.
  for (int i = 0; i < campos.size(); ++i) {
    g->addWidget(EntradaUi::cinza(campos[i].first, 11), (i / 2) * 2, i % 2);
    g->addWidget(campos[i].second, (i / 2) * 2 + 1, i % 2);
  }
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* cadastrar = AppButton::primary(QStringLiteral("Cadastrar e Vincular"), {});
  cadastrar->setObjectName(QStringLiteral("botaoCadastrarVincularFornecedor"));
  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Vincule ou cadastre o fornecedor emitente da NF-e");
  opts.actions = {cancelar, cadastrar};
  opts.maxWidth = 640;
  auto* d = new AppDialog(this, QStringLiteral("Identificação do Fornecedor"), corpo, opts);
  d->setObjectName(QStringLiteral("dialogoFornecedorClassificacao"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ClassificacaoNfeScreen> self(this);
  cadastrar->setOnPressed([=] {
    if (!self || !self->pre_) return;
    // Checked before the service is called, with the warning over the dialog, so the other fields
    // keep what was typed.
    if (razao->text().trimmed().isEmpty()) {
      showBlurredPopup(pd, QStringLiteral("Informe a Razão Social do fornecedor."), QStringLiteral("Campo Obrigatório"),
                       PopupType::warning);
      return;
    }
    try {
      // The arguments do not follow the order of the form: city, document, state, state
      // registration, trade name, note id, company name. They are all strings, so two swapped ones
      // would compile without complaint.
      PreEntradaService::instance().cadastrarFornecedorDoXml(
          cidade->text().trimmed(), doc->text().trimmed(), uf->text().trimmed(), ie->text().trimmed(),
          fantasia->text().trimmed(), self->pre_->id, razao->text().trimmed());
      if (pd) pd->accept();
      self->carregarDados();
      showBlurredPopup(self, QStringLiteral("Fornecedor vinculado à Pré-Entrada!"), QStringLiteral("Sucesso"),
                       PopupType::success);
    } catch (const std::exception& e) {
      showBlurredPopup(self, clTexto(e), QStringLiteral("Erro ao Cadastrar Fornecedor"), PopupType::error);
    }
  });
  d->openOver();
  return d;
}

AppOverlayDialog* ClassificacaoNfeScreen::abrirModalAcaoEmLote() {
  // With nothing selected there is no batch, so no dialog is opened and the caller gets nullptr.
  if (!pre_ || selecionados_.isEmpty()) return nullptr;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::rotulo(QStringLiteral("Deseja aplicar configurações padronizadas aos itens selecionados?")));
  auto* deposito = clCampo(QStringLiteral("campoDeposito"), QStringLiteral("PADRAO"));
  auto* cfop = clCampo(QStringLiteral("campoCfopLote"), QStringLiteral("1102"));
  // Starts empty on purpose of the rule applied below: an empty factor means that none is sent for
  // the batch.
  auto* fator = clCampo(QStringLiteral("campoFatorLote"), QString());
  v->addWidget(EntradaUi::cinza(QStringLiteral("Depósito / Local de Estoque"), 11));
  v->addWidget(deposito);
  v->addWidget(EntradaUi::cinza(QStringLiteral("CFOP de Entrada Interno"), 11));
  v->addWidget(cfop);
  v->addWidget(EntradaUi::cinza(QStringLiteral("Fator de Conversão em Lote (opcional)"), 11));
  v->addWidget(fator);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar em Lote"), {});
  aplicar->setObjectName(QStringLiteral("botaoAplicarLote"));
  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Configurações padronizadas para os itens selecionados");
  opts.actions = {cancelar, aplicar};
  auto* d =
      new AppDialog(this, QStringLiteral("Classificar em Lote (%1 itens)").arg(selecionados_.size()), corpo, opts);
  d->setObjectName(QStringLiteral("dialogoLote"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ClassificacaoNfeScreen> self(this);
  aplicar->setOnPressed([=] {
    if (!self || !self->pre_) return;
    // The lines are gathered when the button is pressed, from the note as it is then. Selected
    // rows hidden by the current filter are included, because the selection is compared with all
    // the lines of the note.
    QList<PreEntradaItemModel> itens;
    for (const PreEntradaItemModel& i : self->pre_->itens)
      if (self->selecionados_.contains(i.id)) itens << i;
    bool ok = false;
    // Here unreadable text does not turn into 1 as in the single-line dialogs. It becomes nullopt,
    // so "2,5" sends 2.5 while "" sends no factor at all.
    const double f = QString(fator->text()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    try {
      PreEntradaService::instance().aplicarEmLote(cfop->text().trimmed(), deposito->text().trimmed(),
                                                  ok ? std::optional<double>(f) : std::nullopt, itens, self->pre_->id);
      if (pd) pd->accept();
      // The reload clears the selection, so the batch button disappears once the batch has been
      // applied.
      self->carregarDados();
      showBlurredPopup(self, QStringLiteral("Itens classificados em lote com sucesso!"), QStringLiteral("Sucesso"),
                       PopupType::success);
    } catch (const std::exception& e) {
      showBlurredPopup(self, clTexto(e), QStringLiteral("Erro ao Classificar"), PopupType::error);
    }
  });
  d->openOver();
  return d;
}

AppOverlayDialog* ClassificacaoNfeScreen::cadastrarTodosNovos() {
  if (!pre_ || pre_->itensSemVinculo() == 0) return nullptr;
  // The number in the question is counted now, while the success message uses the count the
  // service returns, so the two may differ.
  const int n = pre_->itensSemVinculo();
  QPointer<ClassificacaoNfeScreen> self(this);
  return AppConfirmDialog::show(
      this, QStringLiteral("Cadastrar Novos Produtos"),
      QStringLiteral("Deseja cadastrar automaticamente %1 produto(s) novo(s) a partir dos dados do XML?").arg(n),
      QStringLiteral("Cadastrar Todos"), [self](bool sim) {
        if (!sim || !self || !self->pre_) return;
        try {
          const int feitos = PreEntradaService::instance().cadastrarTodosProdutosNaoVinculados(self->pre_->id);
          // The shared product list is optional here. When present it is read again, so that it
          // includes the products just created.
          if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
          self->carregarDados();
          showBlurredPopup(self, QStringLiteral("%1 produto(s) cadastrado(s) e vinculado(s) com sucesso!").arg(feitos),
                           QStringLiteral("Sucesso"), PopupType::success);
        } catch (const std::exception& e) {
          // Unlike the single-line actions, this one reloads after an error as well, so that any
          // line linked before the failure is shown as linked.
          self->carregarDados();
          showBlurredPopup(self, clTexto(e), QStringLiteral("Erro no Cadastro em Lote"), PopupType::error);
        }
      });
}

// Tests for pending points itself, apart from the test made by the buttons, and then sums up the
// entry for a last look. Nothing is written here; the dialog's confirm button hands over to
// efetivarEntrada. The result is nullptr when there is no note or when points are pending.
AppOverlayDialog* ClassificacaoNfeScreen::confirmarProcessamentoEntrada() {
  if (!pre_) return nullptr;
  if (pre_->temPendencias()) {
    QString m = QStringLiteral("Resolva todas as pendências antes de gerar a entrada definitiva:\n");
    for (const QString& l : pre_->listaPendencias()) m += QStringLiteral("• ") + l + QLatin1Char('\n');
    showBlurredPopup(this, m.trimmed(), QStringLiteral("Pendências Não Resolvidas"), PopupType::warning);
    return nullptr;
  }
  const PreEntradaModel& p = *pre_;
  // Three different measures of the same goods: as invoiced, as counted, and as converted to stock
  // units. An invoiced line of 10 boxes with a factor of 12 adds 10 to the first and 120 to the
  // third, so the stock figure is not comparable with the other two.
  double faturado = 0, contado = 0, estoque = 0;
  for (const PreEntradaItemModel& i : p.itens) {
    faturado += i.quantidadeXml;
    contado += i.quantidadeFisica;
    estoque += i.quantidadeEstoque;
  }
  // Only a positive difference is reported as a shortage: 10 invoiced and 8 counted give 2. With
  // 12 counted the result is -2, and the block says that no shortage was recorded.
  const double falta = faturado - contado;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::cinza(
      QStringLiteral("Validação completa dos 6 blocos operacionais antes da efetivação no estoque e financeiro:")));
  auto secao = [&](const QString& t, const QList<QPair<QString, QString>>& linhas, const QColor& cor) {
    auto* f = EntradaUi::painel(cor);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-weight:700; color:%1;").arg(cor.name())));
    for (const auto& [r, valor] : linhas) {
      auto* h = new QHBoxLayout;
      h->addWidget(EntradaUi::cinza(r));
      h->addStretch();
      auto* l = EntradaUi::rotulo(valor, QStringLiteral("font-weight:700;"));
      // The label is recognised by its caption and given a name, which the warehouse combo uses to
      // rewrite it. Changing the caption in block 5 without changing it here would leave the combo
      // unable to find the label.
      if (r == QLatin1String("Destino no Estoque:")) l->setObjectName(QStringLiteral("destinoEstoqueRevisao"));
      h->addWidget(l);
      fv->addLayout(h);
    }
    v->addWidget(f);
  };
  // Shortened for display alone: a key above 25 characters is cut to its first 20 and three dots.
  const QString chave = p.chaveNfe.size() > 25 ? p.chaveNfe.left(20) + QStringLiteral("...") : p.chaveNfe;
  secao(
      QStringLiteral("1. NOTA FISCAL"),
      {{QStringLiteral("Fornecedor:"), p.fornecedorNomeExibicao()},
       {QStringLiteral("Número / Série:"), QStringLiteral("NF ") + p.numeroNfe + QStringLiteral(" • Série ") + p.serie},
       {QStringLiteral("Chave de Acesso:"), chave},
       {QStringLiteral("Valor Total NF-e:"), EntradaUi::moeda(p.valorTotalCentavos)}},
      EntradaUi::kAzul);
  secao(QStringLiteral("2. CONFERÊNCIA FÍSICA"),
        {{QStringLiteral("Itens Faturados:"), clQtd(faturado) + QStringLiteral(" unidades")},
         {QStringLiteral("Itens Recebidos:"),
          clQtd(contado > 0 ? contado : faturado) + QStringLiteral(" unidades físicas conferidas")},
         {QStringLiteral("Divergência / Faltas:"), falta > 0 ? clQtd(falta) + QStringLiteral(" unidades faltantes")
                                                             : QStringLiteral("Nenhuma falta registrada")}},
        EntradaUi::kAmbar);
  secao(QStringLiteral("3. CADASTRO DE PRODUTOS"),
        {{QStringLiteral("Produtos Vinculados:"),
          QStringLiteral("%1 de %2 vinculados").arg(p.itensOk()).arg(p.totalItens())},
         {QStringLiteral("Produtos Pendentes:"),
          QStringLiteral("%1 sem vínculo (bloqueante se > 0)").arg(p.itensSemVinculo())}},
        EntradaUi::kVerde);
  secao(QStringLiteral("4. CLASSIFICAÇÃO FISCAL"),
        {{QStringLiteral("Natureza de Operação:"),
          QStringLiteral("Entrada de Compras para Comercialização / Industrialização")},
         {QStringLiteral("CFOP de Entrada:"), QStringLiteral("Classificado por destinação de cada item")}},
        QColor(0x7C, 0x3A, 0xED));
  // The general wording stands when no warehouse has been chosen or when the chosen id is not in
  // the list.
  QString destino = QStringLiteral("Armazém Padrão");
  for (const ArmazemModel& a : armazens_)
    if (armazemId_ && a.id == *armazemId_) destino = a.nome + QStringLiteral(" (") + a.codigo + QLatin1Char(')');
  secao(QStringLiteral("5. MOVIMENTAÇÃO DE ESTOQUE"),
        {{QStringLiteral("Lançamento em Estoque:"), clQtd(estoque) + QStringLiteral(" unidades convertidas")},
         {QStringLiteral("Destino no Estoque:"), destino},
         {QStringLiteral("Lotes & Validades:"), QStringLiteral("Armazenados por item conforme controle")}},
        EntradaUi::kCinza);
  if (!armazens_.isEmpty()) {
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("comboArmazemEntrada"));
    combo->setPlaceholderText(QStringLiteral("Selecione o Armazém de Destino"));
    for (const ArmazemModel& a : armazens_)
      combo->addItem(a.nome + QStringLiteral(" (") + a.codigo + QLatin1Char(')') +
                         (a.isPadrao ? QStringLiteral(" • Padrão") : QString()),
                     a.id);
    // The entries carry the warehouse id as their data, so the preselection is found by id and not
    // by position.
    if (armazemId_) combo->setCurrentIndex(combo->findData(*armazemId_));
    // the chosen warehouse is redrawn in its block, as the entry will use it
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo, corpo](int i) {
      // The choice is stored at once, not when the dialog is confirmed. Going back to correct
      // something keeps it until the next reload of the note sets the default again.
      armazemId_ = combo->itemData(i).toString();
      for (const ArmazemModel& a : armazens_)
        if (a.id == *armazemId_)
          if (auto* l = corpo->findChild<QLabel*>(QStringLiteral("destinoEstoqueRevisao")))
            l->setText(a.nome + QStringLiteral(" (") + a.codigo + QLatin1Char(')'));
    });
    v->addWidget(combo);
  }
  secao(QStringLiteral("6. FINANCEIRO (CONTAS A PAGAR)"),
        {{QStringLiteral("Títulos Gerados:"), QStringLiteral("Duplicatas baseadas nas parcelas da NF-e")},
         {QStringLiteral("Valor Financeiro:"), EntradaUi::moeda(p.valorTotalCentavos)}},
        EntradaUi::kVermelho);
  v->addWidget(
      EntradaUi::cinza(QStringLiteral("A efetivação é atômica e transacional: estoque geral, armazém, custos, fiscal e "
                                      "financeiro serão lançados juntos.")));
  v->addWidget(EntradaUi::situacaoFiscalParaEntrada(p.statusFiscalNfe));
  // The blocks together are taller than many windows, so the body goes into a scroll area and the
  // action buttons stay in reach outside it.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(460);
  scroll->setWidget(corpo);
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar / Corrigir"), {});
  auto* efetivar = AppButton::primary(QStringLiteral("Efetivar Entrada no Estoque"), {});
  efetivar->setObjectName(QStringLiteral("botaoEfetivarEntrada"));
  AppDialog::Options opts;
  opts.actions = {voltar, efetivar};
  opts.maxWidth = 680;
  auto* d = new AppDialog(this, QStringLiteral("Revisão e Validação Final de Entrada"), scroll, opts);
  d->setObjectName(QStringLiteral("dialogoRevisaoEntrada"));
  QPointer<AppDialog> pd(d);
  voltar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ClassificacaoNfeScreen> self(this);
  efetivar->setOnPressed([self, pd] {
    // The review is closed first, because efetivarEntrada may open dialogs of its own over the
    // page, with a question or with the result.
    if (pd) pd->accept();
    if (self) self->efetivarEntrada();
  });
  d->openOver();
  return d;
}

// Carries out the entry and may run up to three times for one request. The first run has no
// answers; if the service asks about the missing SEFAZ confirmation, a second run passes true; if
// it then asks about goods beyond the order, a third run passes both answers. Since a question
// that has been answered is not asked again, the chain ends in a result or an error popup.
void ClassificacaoNfeScreen::efetivarEntrada(bool confirmadaSemSefaz, std::optional<bool> enviouAMais) {
  // processando_ stops a second entry from starting while one is under way. Every way out below
  // must set it back to false, otherwise no further entry could be started from this screen.
  if (!pre_ || processando_) return;
  processando_ = true;
  reconstruir();
  // Copied because the messages come after carregarDados, which replaces or empties pre_.
  const QString numero = pre_->numeroNfe;
  try {
    OpcoesEntradaDefinitiva o;
    o.armazemId = armazemId_;
    o.filialId = deps_.filialId();
    o.usuarioId = deps_.usuarioId();
    o.usuarioNome = deps_.usuarioNome();
    o.confirmadaSemSefaz = confirmadaSemSefaz;
    // Without an answer the option keeps its initial value, which leaves the service free to raise
    // the question. An answer is turned into one of the two cases: the supplier sent more, or it
    // is the same delivery.
    if (enviouAMais)
      o.alemDoPedido = *enviouAMais ? OpcoesEntradaDefinitiva::AlemDoPedido::fornecedorEnviouAMais
                                    : OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
    const bool ok = PreEntradaService::instance().finalizarEntradaDireta(pre_->id, o);
    // Reset before the reload, so that the page is redrawn with its normal captions instead of the
    // processing ones.
    processando_ = false;
    if (deps_.produtos) deps_.produtos->carregarProdutos();
    carregarDados();
    if (ok) {
      // Both buttons close the dialog, and the second goes on to the history. The text depends on
      // confirmadaSemSefaz, so an entry made without confirmation is never announced like an
      // ordinary one.
      auto* ficar = AppButton::secondary(QStringLiteral("Permanecer nesta tela"), {});
      auto* hist = AppButton::primary(QStringLiteral("Ver no Histórico"), {});
      AppDialog::Options opts;
      opts.actions = {ficar, hist};
      auto* d = new AppDialog(
          this, QStringLiteral("Entrada Finalizada!"),
          EntradaUi::rotulo(QStringLiteral("A NF-e ") + numero +
                            (confirmadaSemSefaz
                                 ? QStringLiteral(" foi finalizada no estoque SEM a confirmação da SEFAZ (registrado "
                                                  "na auditoria). O saldo de produtos foi atualizado e as duplicatas "
                                                  "em contas a pagar foram criadas conforme o XML.")
                                 : QStringLiteral(" foi finalizada no estoque com sucesso! O saldo de produtos foi "
                                                  "atualizado e as duplicatas em contas a pagar foram criadas conforme "
                                                  "o XML."))),
          opts);
      d->setObjectName(QStringLiteral("dialogoEntradaFinalizada"));
      QPointer<AppDialog> pd(d);
      QPointer<ClassificacaoNfeScreen> self(this);
      ficar->setOnPressed([pd] {
        if (pd) pd->accept();
      });
      hist->setOnPressed([pd, self] {
        if (pd) pd->accept();
        if (self) abrirHistoricoEntradas(self);
      });
      d->openOver();
    } else {
      // the service wrote but the entry did not read back as concluded: say so, never silence
      showBlurredPopup(this,
                       QStringLiteral("A entrada da NF-e ") + numero +
                           QStringLiteral(" não foi confirmada no banco de dados. Confira o estoque e o histórico de "
                                          "entradas antes de tentar de novo."),
                       QStringLiteral("Entrada Não Confirmada"), PopupType::error);
    }
  } catch (const AppException& e) {
    processando_ = false;
    // Redraws without reloading, so the warehouse chosen in the review is still in armazemId_ when
    // the entry is tried again. A reload would put the default back.
    reconstruir();
    // The question is asked only if it has not been answered yet. Should the same code come back
    // after a confirmation, it is shown as an error below, which avoids an endless round of
    // questions.
    if (e.codigo() == PreEntradaService::kCodigoEntradaSemConfirmacao && !confirmadaSemSefaz) {
      QPointer<ClassificacaoNfeScreen> self(this);
      EntradaUi::confirmarEntradaSemSefaz(this, e.mensagem(), [self, enviouAMais] {
        // The answer already given about the order is passed along, so this rerun does not lose
        // it.
        if (self) self->efetivarEntrada(true, enviouAMais);
      });
      return;
    }
    if (e.codigo() == PreEntradaService::kCodigoEntradaAlemDoPedido && !enviouAMais) {
      QPointer<ClassificacaoNfeScreen> self(this);
      // Either answer leads to another run with the earlier SEFAZ confirmation kept. The optional
      // then holds a value even when it is false, which marks the question as answered.
      EntradaUi::perguntarAlemDoPedido(this, e.mensagem(), [self, confirmadaSemSefaz](bool mais) {
        if (self) self->efetivarEntrada(confirmadaSemSefaz, mais);
      });
      return;
    }
    showBlurredPopup(this, QStringLiteral("Falha durante o processamento: ") + e.mensagem(),
                     QStringLiteral("Erro ao Efetivar Entrada"), PopupType::error);
  } catch (const std::exception& e) {
    processando_ = false;
    reconstruir();
    showBlurredPopup(this, QStringLiteral("Falha durante o processamento: ") + clTexto(e),
                     QStringLiteral("Erro ao Efetivar Entrada"), PopupType::error);
  }
}
