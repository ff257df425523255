/*
 * Draws the restaurant's service screen and carries a bill from the product clicked to the kitchen
 * order and then to payment. itens_ holds the bill on screen, its lines pending or already sent,
 * while guardados_ keeps what was left under another table or mode. Database work runs on
 * background workers that receive copies; the answer comes back through a QPointer, and bill loads
 * also carry a generation number so a late one is dropped. enviando_ and recebendo_ mark a send or
 * a receipt under way, and abrirRecebimento and askBeforeLeaving refuse to go on while either is
 * set. State changes end in construir functions that discard and rebuild widgets, which is why so
 * much care goes to focus, copied values and ids.
 */
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "services/empresa/empresa_teste_service.h"
#include "services/printing/impressao_service.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "services/restaurante/restaurante_atendimento.h"
#include "services/restaurante/restaurante_contexto.h"
#include "services/restaurante/restaurante_dados_iniciais.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace RA = RestauranteAtendimento;

namespace {

struct MmInfoModo {
  ModalidadeAtendimento modo;
  const char* rotulo;
  const char* icone;
};
// The array order is the order of the buttons in the header. The label does more than show:
// rotuloModo returns it, and chaveComanda builds the key of a kept comanda from it, so two modes
// must not share one label.
const MmInfoModo kMmModos[] = {{ModalidadeAtendimento::mesas, "MESAS", "table_restaurant"},
                               {ModalidadeAtendimento::balcao, "BALCÃO", "storefront"},
                               {ModalidadeAtendimento::entrega, "ENTREGA", "delivery_dining"},
                               {ModalidadeAtendimento::retirada, "RETIRADA", "shopping_bag"}};

// Decides which mode buttons construirCabecalho draws, one configuration switch for each mode. The
// mode the screen starts in is chosen apart from this, in aplicarInicio. A value outside the
// enumeration is not offered.
bool mmModoOferecido(ModalidadeAtendimento m, const RestauranteConfigModel& c) {
  switch (m) {
    case ModalidadeAtendimento::mesas:
      return c.utilizarMesas;
    case ModalidadeAtendimento::balcao:
      return c.utilizarBalcao;
    case ModalidadeAtendimento::entrega:
      return c.utilizarEntrega;
    case ModalidadeAtendimento::retirada:
      return c.utilizarRetirada;
  }
  return false;
}

struct MmInfoStatus {
  const char* rotulo;
  QColor cor;
  QColor fundo;
};
// The card of a table and the legend under the strip both take label and colours from here, so
// they cannot drift apart. cor is the border and the legend's dot, fundo the card's background; a
// selected card covers both with the primary colour. A status outside the enumeration is drawn as
// a free table.
MmInfoStatus mmInfoStatus(StatusMesa s) {
  switch (s) {
    case StatusMesa::LIVRE:
      return {"Livre", QColor(0x4C, 0xAF, 0x50), QColor(Qt::white)};
    case StatusMesa::OCUPADA:
      return {"Ocupada", QColor(0xF4, 0x43, 0x36), QColor(0xFD, 0xED, 0xED)};
    case StatusMesa::RESERVADA:
      return {"Reservada", QColor(0x27, 0x52, 0xB0), QColor(0xE5, 0xEA, 0xF5)};
    case StatusMesa::AGUARDANDO_FECHAMENTO:
      return {"Aguardando Fechamento", QColor(0xFF, 0x98, 0x00), QColor(0xFF, 0xF3, 0xE0)};
    case StatusMesa::INDISPONIVEL:
      return {"Indisponível", QColor(0x9E, 0x9E, 0x9E), QColor(0xEE, 0xEE, 0xEE)};
  }
  return {"Livre", QColor(0x4C, 0xAF, 0x50), QColor(Qt::white)};
}

const QColor kMmPrimaria(0x25, 0x63, 0xEB);

struct MmPill {
  const char* chave;
  const char* rotulo;
  const char* icone;
};
// chave is what goes into categoria_ and then to RA::passaCategoria for each product, so it has to
// stay in step with the keys that function knows. rotulo and icone are for display and can change
// freely.
const MmPill kMmPills[] = {{"TODOS", "Todos", "grid_view"},      {"ENTRADAS", "Entradas", "eco"},
                           {"CARNES", "Carnes", "kebab_dining"}, {"MASSAS", "Massas", "ramen_dining"},
                           {"BEBIDAS", "Bebidas", "local_bar"},  {"SOBREMESAS", "Sobremesas", "cake"}};

// Empties a layout, nested layouts included, and tells whether the focused widget was among what
// was removed. Taking index 0 until nothing comes back avoids any index shifting. A layout item
// does not own its widget, so the widget is released separately and the item deleted here; for a
// nested layout the item is the layout itself, which goes with the same delete.
bool mmLimparItens(QLayout* l, const QWidget* foco) {
  bool levouFoco = false;
  while (QLayoutItem* it = l->takeAt(0)) {
    // out of the tree at once (a redraw may come from the widget's own click), deleted later
    if (QWidget* w = it->widget()) {
      levouFoco = levouFoco || w == foco || w->isAncestorOf(foco);
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // The recursive call stands on the left of the or on purpose: with levouFoco first, a focus
    // already found would short-circuit the call and leave the nested layout's widgets on screen.
    if (QLayout* filho = it->layout()) levouFoco = mmLimparItens(filho, foco) || levouFoco;
    delete it;
  }
  return levouFoco;
}

// A part drawn anew must not take the focus out of the screen with the widget that held it: the
// keys (F5, F8, F9) would go nowhere until something is clicked.
void mmLimpar(QLayout* l, QWidget* tela) {
  // The focused widget is asked for before anything is removed, since taking it out of the tree
  // makes Qt drop the focus. The screen itself then receives it, so keyPressEvent goes on getting
  // the function keys.
  if (mmLimparItens(l, QApplication::focusWidget()) && tela) tela->setFocus(Qt::OtherFocusReason);
  // the part drawn anew lands at the end of Qt's chain: once it is built, the screen's order is its
  // layout again, for keys that come round from outside the screen (Shift+Tab through the window)
  if (!tela) return;
  // The callers build the new widgets right after this returns, in the same turn of the event
  // loop. The zero timer therefore runs when they are in place; ordering the chain here and now
  // would miss them.
  QPointer<QWidget> t(tela);
  QTimer::singleShot(0, tela, [t] {
    if (t) AppKeyboardNavigation::orderFocusByLayout(t);
  });
}

// A dialog of the screen closes over widgets drawn anew meanwhile: the focus it hands back would
// go to one that is gone, or out of the screen, and the keys (F5, F8, F9) with it.
void mmFocoAoFechar(QDialog* d, QWidget* tela) {
  // Two steps are needed: finished is emitted while the dialog is still closing, so the check
  // waits one turn of the event loop for Qt to hand the focus back. The screen takes it only if it
  // landed outside, or nowhere; a field of the screen that got it back keeps it.
  QPointer<QWidget> t(tela);
  QObject::connect(d, &QDialog::finished, tela, [t] {
    QTimer::singleShot(0, t, [t] {
      QWidget* f = QApplication::focusWidget();
      if (t && t->isVisible() && !(f == t || t->isAncestorOf(f))) t->setFocus(Qt::OtherFocusReason);
    });
  });
}

QLabel* mmRotulo(const QString& texto, const QString& estilo, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// The glyph is a character of the icon font, so the font has to be loaded before text and font are
// set. The tooltip is the only wording the button carries.
QToolButton* mmBotaoIcone(const QString& icone, const QString& dica, int tamanho = 18) {
  MaterialIcons::ensureLoaded();
  auto* b = new QToolButton;
  b->setText(MaterialIcons::glyph(icone));
  b->setFont(MaterialIcons::font(tamanho));
  b->setAutoRaise(true);
  b->setToolTip(dica);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QString mmDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// A whole number, the fraction cut off.
QString mmInteiro(double q) { return QString::number(static_cast<qint64>(std::trunc(q))); }

// The accounts without a table this computer's screen opened, newest last: the one it takes back
// after a restart is its own, never another till's (kept in this computer's settings).
const QString kMmContasDestaTela = QStringLiteral("restaurante/contas_avulsas_desta_tela");
// With 20 ids remembered, a new one makes 21 and the oldest at the front is dropped. An account
// pushed out this way is no longer offered by carregarContaAvulsa on this computer, though nothing
// is done to the account itself.
constexpr int kMmContasLembradas = 20;
QStringList mmContasDestaTela() { return QSettings().value(kMmContasDestaTela).toStringList(); }
// An id already in the list returns early and keeps its place, so repeated sends of one account
// neither duplicate it nor make it count as newest. That matters because both salvarPendentes and
// prosseguirRecebimento call this for the same account.
void mmLembrarContaDestaTela(const QString& id) {
  QStringList ids = mmContasDestaTela();
  if (ids.contains(id)) return;
  ids << id;
  while (ids.size() > kMmContasLembradas) ids.removeFirst();
  QSettings().setValue(kMmContasDestaTela, ids);
}

// The same prefix is used when the first order writes the account, when the screen looks for it
// after a restart and when it is received. Changing it in one use only would leave open accounts
// that carregarContaAvulsa no longer finds.
QString mmPrefixoDaConta(ModalidadeAtendimento m) {
  switch (m) {
    case ModalidadeAtendimento::entrega:
      return QStringLiteral("ENTREGA-");
    case ModalidadeAtendimento::retirada:
      return QStringLiteral("RETIRADA-");
    default:
      return QStringLiteral("BALCAO-");
  }
}

// Turns a stored order item into a line of the bill. The id is the one of the database row, which
// is what cancelarEnviado and recarregarComanda later use to reach it, and jaSalvoNoBanco keeps
// the line out of the next send. A cancelled item is carried along too, so it can be shown struck
// out.
ItemComandaView mmLinhaDoItem(const RestaurantePedidoItemModel& i) {
  ItemComandaView v;
  v.id = i.id;
  v.produtoId = i.produtoId;
  v.codigoProduto = i.codigoProduto;
  v.descricao = i.descricaoProduto;
  v.subtitulo = RA::subtitulo(i.descricaoProduto);
  v.quantidade = i.quantidade;
  v.precoUnitarioCentavos = i.precoUnitarioCentavos;
  v.observacao = i.observacoes;
  v.jaSalvoNoBanco = true;
  v.cancelado = i.statusProducao == StatusProducaoItem::CANCELADO;
  return v;
}

// Turns a catalogue row into a new pending line. The id made here is not a throwaway: gravarPedido
// gives it to the order item, and marcarEnviados finds the line by it once the write has
// succeeded. The quantity is left at the struct's own default.
ItemComandaView mmLinhaDoProduto(const QVariantMap& p) {
  ItemComandaView v;
  v.id = UuidUtil::v7();
  v.produtoId = p.value(QStringLiteral("id")).toString();
  const QVariant codigo = p.value(QStringLiteral("codigo_interno"));
  v.codigoProduto = codigo.isNull() || !codigo.isValid() ? QStringLiteral("—") : codigo.toString();
  const QVariant desc = p.value(QStringLiteral("descricao"));
  v.descricao = desc.isNull() || !desc.isValid() ? QStringLiteral("Produto") : desc.toString();
  v.precoUnitarioCentavos = p.value(QStringLiteral("preco_venda_centavos")).toLongLong();
  const QString unidade = p.value(QStringLiteral("unidade")).toString();
  // The unit is worth showing only when it is not a plain unit: a product sold in KG reads KG
  // under its name, while UN or an empty unit gives way to the subtitle derived from the
  // description. linhaProduto applies the same rule in the catalogue.
  v.subtitulo = unidade.isEmpty() || unidade == QLatin1String("UN") ? RA::subtitulo(v.descricao) : unidade;
  return v;
}

// The demonstration's open bill is made of the catalogue's own products: sent and received, its
// lines must name products the sale can hold.
QList<ItemComandaView> mmLinhasDemonstracao(const DbRows& produtos) {
  const double quantidades[] = {1, 2, 1, 1};
  QList<ItemComandaView> out;
  for (const DbRow& p : produtos) {
    // The number of lines made so far is also the index of the next quantity, so this stop keeps
    // the index inside the array. The first four products get 1, 2, 1 and 1; a catalogue of two
    // products gives two lines, and an empty one gives none.
    if (out.size() == int(std::size(quantidades))) break;
    ItemComandaView v = mmLinhaDoProduto(p);
    v.quantidade = quantidades[out.size()];
    out << v;
  }
  return out;
}

}  // namespace

// What the start-up worker brings back in one piece, so that aplicarInicio changes the screen in
// one go. completo is set as the last step of loading; while it is false the lists may be empty or
// partly filled, and no table or loose account is picked from them.
struct MapaMesasScreen::Inicio {
  RestauranteConfigModel config;
  bool configLida = false;
  QList<RestauranteAmbienteModel> ambientes;
  QList<RestauranteMesaModel> mesas;
  DbRows produtos;
  bool demonstracao = false;
  bool completo = false;
};

// Builds the frame that lives as long as the screen: search field, panels, scroll areas and the
// empty containers with their layouts. What changes with the data is put into those containers
// later by the construir functions. inicializar comes last because its result works on the widgets
// created here.
MapaMesasScreen::MapaMesasScreen(Dependencias d, QWidget* parent) : QWidget(parent), deps_(std::move(d)) {
  setObjectName(QStringLiteral("mapaMesasScreen"));
  // The screen itself must be able to hold the focus: it is where mmLimpar and mmFocoAoFechar put
  // it when the focused widget is gone, and the function keys are handled in its keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  setProperty(AppKeyboardNavigation::kTabPeloLayoutProperty, true);
  repo_ = deps_.repositorio ? deps_.repositorio
                            : std::make_shared<RestauranteRepository>(RestauranteContexto::repositorio(deps_.database));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(16, 12, 16, 12);
  raiz_->setSpacing(10);
  carregandoView_ = new AppLoadingIndicator(QStringLiteral("Carregando atendimento..."));
  raiz_->addWidget(carregandoView_, 1, Qt::AlignCenter);

  conteudo_ = new QWidget;
  auto* v = new QVBoxLayout(conteudo_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  // header: title, modes, search, kitchen
  auto* topo = new QHBoxLayout;
  topo->addWidget(
      mmRotulo(QStringLiteral("Atendimento"), QStringLiteral("font-size:20px;font-weight:700;color:#111827;")));
  modos_ = new QWidget;
  modos_->setObjectName(QStringLiteral("seletorModos"));
  // The layout is created once here and afterwards only emptied and refilled. The drawing
  // functions cast the layouts of such containers back to the type given at this point, so
  // QHBoxLayout or QVBoxLayout cannot be swapped here without changing the casts in
  // construirFaixa, construirComanda and construirCatalogo.
  new QHBoxLayout(modos_);
  modos_->layout()->setContentsMargins(0, 0, 0, 0);
  topo->addWidget(modos_);
  AppTextField::Options ob;
  ob.hint = QStringLiteral("Buscar produto (nome, código ou atalho)...");
  ob.prefixIcon = QStringLiteral("search");
  ob.suffixLabel = QStringLiteral("F8");
  QPointer<MapaMesasScreen> self(this);
  ob.onChanged = [self](const QString&) {
    if (self) self->filtrarProdutos();
  };
  // Enter on a search that found one product adds it, as a click on its card does
  ob.onSubmitted = [self](const QString&) {
    // Enter adds only when exactly one product is left in the filtered list. With none or several
    // it does nothing, since picking the first of several would put a dish on the bill that nobody
    // chose.
    if (!self || self->filtrados_.size() != 1 || !self->busca_) return;
    // The row is copied out of the list, because emptying the search fills filtrados_ again and a
    // reference into it would not survive. The focus then returns to the field, ready for the next
    // product.
    const DbRow unico = self->filtrados_.first();
    self->adicionarItem(unico);
    self->busca_->setText(QString());
    self->filtrarProdutos();
    self->busca_->input()->setFocus(Qt::OtherFocusReason);
  };
  busca_ = new AppTextField(ob);
  busca_->setObjectName(QStringLiteral("buscaProduto"));
  topo->addWidget(busca_, 1);
  v->addLayout(topo);
  auto* cozinha = mmBotaoIcone(QStringLiteral("soup_kitchen"), QStringLiteral("Ver Cozinha (KDS)"), 22);
  cozinha->setObjectName(QStringLiteral("botaoVerCozinha"));
  connect(cozinha, &QToolButton::clicked, this, [self] {
    if (self) AppToast::info(self, QStringLiteral("Acesse a Cozinha pelo menu lateral RESTAURANTE > Cozinha."));
  });
  topo->addWidget(cozinha);

  faixa_ = new QWidget;
  faixa_->setObjectName(QStringLiteral("faixaMesas"));
  new QVBoxLayout(faixa_);
  faixa_->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(faixa_);

  auto* corpo = new QHBoxLayout;
  corpo->setSpacing(12);
  // The bill keeps a fixed width of 420 while the catalogue is added with a stretch factor, so a
  // wider window gives all its extra room to the products.
  comanda_ = new QFrame;
  comanda_->setObjectName(QStringLiteral("painelComanda"));
  comanda_->setFixedWidth(420);
  comanda_->setStyleSheet(
      QStringLiteral("QFrame#painelComanda{background:white;border:1px solid #E5E7EB;border-radius:12px;}"));
  corpo->addWidget(comanda_);
  catalogo_ = new QFrame;
  catalogo_->setObjectName(QStringLiteral("painelCatalogo"));
  catalogo_->setStyleSheet(
      QStringLiteral("QFrame#painelCatalogo{background:white;border:1px solid #E5E7EB;border-radius:12px;}"));
  corpo->addWidget(catalogo_, 1);
  v->addLayout(corpo, 1);

  // the comanda panel's fixed parts
  auto* vc = new QVBoxLayout(comanda_);
  vc->setContentsMargins(14, 12, 14, 12);
  vc->setSpacing(8);
  auto* cab = new QHBoxLayout;
  tituloComanda_ = mmRotulo(QString(), QStringLiteral("font-size:15px;font-weight:700;color:#111827;"),
                            QStringLiteral("tituloComanda"));
  cab->addWidget(tituloComanda_, 1);
  chipCliente_ = AppButton::secondary(QStringLiteral("+ Cliente"), [self] {
    if (self) self->abrirModalCliente();
  });
  chipCliente_->setObjectName(QStringLiteral("chipCliente"));
  chipCliente_->setIconName(QStringLiteral("person"));
  chipCliente_->setButtonSize(AppButtonSize::small);
  cab->addWidget(chipCliente_);
  vc->addLayout(cab);
  auto* colunas = new QHBoxLayout;
  colunas->addWidget(mmRotulo(QStringLiteral("QTD"), QStringLiteral("color:#6B7280;font-size:11px;font-weight:600;")));
  colunas->addWidget(
      mmRotulo(QStringLiteral("PRODUTO"), QStringLiteral("color:#6B7280;font-size:11px;font-weight:600;")), 1);
  colunas->addWidget(
      mmRotulo(QStringLiteral("VALOR"), QStringLiteral("color:#6B7280;font-size:11px;font-weight:600;")));
  colunas->addSpacing(28);
  vc->addLayout(colunas);
  auto* rolagemComanda = new QScrollArea;
  rolagemComanda->setWidgetResizable(true);
  rolagemComanda->setFrameShape(QFrame::NoFrame);
  auto* areaComanda = new QWidget;
  listaComanda_ = new QVBoxLayout(areaComanda);
  listaComanda_->setContentsMargins(0, 0, 0, 0);
  listaComanda_->setSpacing(0);
  rolagemComanda->setWidget(areaComanda);
  vc->addWidget(rolagemComanda, 1);
  AppTextField::Options oo;
  oo.hint = QStringLiteral("Observação da comanda (opcional)");
  observacao_ = new AppTextField(oo);
  observacao_->setObjectName(QStringLiteral("observacaoComanda"));
  vc->addWidget(observacao_);
  totais_ = new QWidget;
  totais_->setObjectName(QStringLiteral("totaisComanda"));
  new QVBoxLayout(totais_);
  totais_->layout()->setContentsMargins(0, 0, 0, 0);
  vc->addWidget(totais_);

  // the catalogue panel's fixed parts
  auto* vp = new QVBoxLayout(catalogo_);
  vp->setContentsMargins(14, 12, 14, 12);
  vp->setSpacing(8);
  pills_ = new QWidget;
  new QHBoxLayout(pills_);
  pills_->layout()->setContentsMargins(0, 0, 0, 0);
  auto* rolagemPills = new QScrollArea;
  rolagemPills->setWidgetResizable(true);
  rolagemPills->setFrameShape(QFrame::NoFrame);
  rolagemPills->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagemPills->setFixedHeight(50);
  rolagemPills->setWidget(pills_);
  vp->addWidget(rolagemPills);
  auto* colP = new QHBoxLayout;
  const QString estiloCol = QStringLiteral("color:#6B7280;font-size:11px;font-weight:600;");
  colP->addWidget(mmRotulo(QStringLiteral("PRODUTO"), estiloCol), 4);
  colP->addWidget(mmRotulo(QStringLiteral("CÓDIGO"), estiloCol), 1);
  colP->addWidget(mmRotulo(QStringLiteral("VALOR"), estiloCol), 1);
  colP->addWidget(mmRotulo(QStringLiteral("ESTOQUE"), estiloCol), 1);
  colP->addSpacing(36);
  vp->addLayout(colP);
  auto* rolagemProdutos = new QScrollArea;
  rolagemProdutos->setWidgetResizable(true);
  rolagemProdutos->setFrameShape(QFrame::NoFrame);
  auto* areaProdutos = new QWidget;
  listaProdutos_ = new QVBoxLayout(areaProdutos);
  listaProdutos_->setContentsMargins(0, 0, 0, 0);
  listaProdutos_->setSpacing(0);
  rolagemProdutos->setWidget(areaProdutos);
  vp->addWidget(rolagemProdutos, 1);

  raiz_->addWidget(conteudo_, 1);
  conteudo_->hide();

  // the elapsed times move on; nothing is reloaded
  timer_ = new QTimer(this);
  // Half a minute between redraws bounds how far the elapsed time on an occupied card can lag
  // behind the clock while the screen is visible. Each redraw rebuilds the cards, and
  // construirFaixa puts focus and scroll position back.
  timer_->setInterval(30000);
  connect(timer_, &QTimer::timeout, this, [self] {
    // the banner of the modes without a table has no clock on it: a redraw there would only
    // take the field being typed in from under the hand
    if (self && self->isVisible() && !self->carregando_ && self->modalidade_ == ModalidadeAtendimento::mesas)
      self->construirFaixa();
  });
  timer_->start();
  inicializar();
}

MapaMesasScreen::~MapaMesasScreen() = default;

// A database handed in through the dependencies wins over the process-wide one. The shared pointer
// is taken before a worker starts and captured by it, so the connection object outlives the screen
// if the screen is closed first.
std::shared_ptr<Database> MapaMesasScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// Feeds the elapsed time on the cards. With a clock in the dependencies that time can be
// controlled; otherwise the system's is used. Both are converted to local time at the end, so
// callers get one kind of value.
QDateTime MapaMesasScreen::agora() const {
  return (deps_.relogio ? deps_.relogio->now() : QDateTime::currentDateTimeUtc()).toLocalTime();
}

QString MapaMesasScreen::rotuloModo(ModalidadeAtendimento m) const {
  for (const MmInfoModo& i : kMmModos)
    if (i.modo == m) return QString::fromUtf8(i.rotulo);
  return QString();
}

// ---- start-up ----

void MapaMesasScreen::inicializar() {
  // While this flag is up, redesenhar, construirComanda and construirCatalogo return without
  // drawing, and filtrarProdutos fills its list without showing it. The members the worker needs
  // are copied into locals first, so the worker never reaches into the screen.
  carregando_ = true;
  QPointer<MapaMesasScreen> self(this);
  auto database = db();
  auto repo = repo_;
  auto ehDemo = deps_.ehDemonstracao;
  runInBackground<std::shared_ptr<Inicio>>(
      this,
      [database, repo, ehDemo] {
        auto r = std::make_shared<Inicio>();
        // The configuration has a try of its own: if it cannot be read, the defaults of the model
        // stay and the tables and products are still loaded. In one shared try a failed setting
        // would also cost the whole catalogue.
        try {
          r->config = RestauranteConfigModel::fromConfigMap(RestauranteConfigRepository::carregarMapa(database));
          r->configLida = true;
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("Erro ao carregar configuracoes restaurante: %1").arg(QString::fromUtf8(e.what())));
        }
        try {
          r->demonstracao = ehDemo ? ehDemo() : EmpresaTesteService::isEmpresaDemonstracao(*database);
          RestauranteDadosIniciais::Dependencias dd;
          dd.database = database;
          dd.outbox = &RestauranteContexto::outbox();
          dd.empresaId = repo->empresaId();
          // The answer is found once and handed on as a constant, so the seeding steps decide on
          // the same value that is reported to the screen and do not query it again inside their
          // own work.
          const bool demo = r->demonstracao;
          dd.ehDemonstracao = [demo](DatabaseExecutor&) { return demo; };
          RestauranteDadosIniciais dados(dd);
          // the catalogue first: the demonstration's orders name its products
          r->produtos = dados.carregarProdutosECategorias();
          dados.garantirMesasPadrao(r->config);
          // Only the tables of the first environment are listed, the same one aplicarInicio then
          // marks as selected. When there are no environments, the tables are asked for without
          // naming one.
          r->ambientes = repo->listarAmbientes();
          r->mesas = repo->listarMesas(r->ambientes.isEmpty() ? std::nullopt
                                                              : std::optional<QString>(r->ambientes.first().id));
          r->completo = true;
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("Erro ao inicializar atendimento: %1").arg(QString::fromUtf8(e.what())));
        }
        return r;
      },
      [self](std::shared_ptr<Inicio> r, std::exception_ptr erro) {
        if (!self) return;
        // A failed start still goes through aplicarInicio, with an empty result. That takes the
        // loading indicator away and shows the screen with nothing in it; returning here would
        // leave it loading for good.
        if (erro || !r) {
          Log::warn(QStringLiteral("Erro ao inicializar atendimento: %1").arg(describeException(erro)));
          r = std::make_shared<Inicio>();
        }
        self->aplicarInicio(*r);
      });
}

// Moves the loaded data into the members and shows the screen. The order matters: data and mode
// first, then carregando_ down, then filtering and drawing, and only then the choice of a table,
// which draws and starts a load of its own.
void MapaMesasScreen::aplicarInicio(const Inicio& r) {
  config_ = r.config;
  taxaServicoLigada_ = config_.taxaServicoAtiva;
  demonstracao_ = r.demonstracao;
  ambientes_ = r.ambientes;
  if (!ambientes_.isEmpty() && !ambienteSelecionado_) ambienteSelecionado_ = ambientes_.first().id;
  mesas_ = r.mesas;
  produtos_ = r.produtos;
  // Tables win whenever they are switched on. Without them the counter comes first, then delivery,
  // and the counter is also what remains when none of those three is on. With tables off and both
  // counter and delivery on, the screen opens on the counter.
  if (!config_.utilizarMesas && config_.utilizarBalcao)
    modalidade_ = ModalidadeAtendimento::balcao;
  else if (config_.utilizarMesas)
    modalidade_ = ModalidadeAtendimento::mesas;
  else if (config_.utilizarEntrega)
    modalidade_ = ModalidadeAtendimento::entrega;
  else
    modalidade_ = ModalidadeAtendimento::balcao;
  // Has to come down before the two drawing calls below, which would otherwise do nothing.
  // filtrarProdutos goes first because redesenhar draws the catalogue from the filtered list and
  // does not filter it itself.
  carregando_ = false;
  carregandoView_->hide();
  conteudo_->show();
  filtrarProdutos();
  redesenhar();
  if (r.completo && modalidade_ == ModalidadeAtendimento::mesas && !mesas_.isEmpty()) {
    // Table number 4 is preferred, then the first occupied table, then the first of the list.
    // Number 4 is also the one where selecionarMesa shows the sample bill in a demonstration
    // company. With tables 1, 2 and 3, of which 2 is occupied, table 2 opens.
    std::optional<RestauranteMesaModel> escolha;
    for (const auto& m : mesas_)
      if (m.numero == 4) escolha = m;
    if (!escolha)
      for (const auto& m : mesas_)
        if (m.status == StatusMesa::OCUPADA && !escolha) escolha = m;
    selecionarMesa(escolha.value_or(mesas_.first()));
  }
  // Called in whatever mode was chosen: carregarContaAvulsa returns by itself when the screen is
  // on tables. With an incomplete start it is left out, like the choice of a table.
  if (r.completo) carregarContaAvulsa();
  // opened from the menu or Ctrl+K, the keys (F5, F8, F9) work at once
  if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  emit iniciado();
}

// ---- tables and modes ----

QString MapaMesasScreen::chaveComanda() const {
  // Gives the name under which guardados_ keeps the bill on screen: a table's id after mesa:, or
  // the mode's label after modo:, as in modo:ENTREGA. In table mode with no table chosen it is
  // empty, and guardarComanda takes that as nothing to keep.
  if (modalidade_ == ModalidadeAtendimento::mesas)
    return mesaSelecionada_ ? QStringLiteral("mesa:") + mesaSelecionada_->id : QString();
  return QStringLiteral("modo:") + rotuloModo(modalidade_);
}

// Puts the bill on screen aside before another takes its place. It must run before
// mesaSelecionada_ or modalidade_ changes, as both the key and the destination come from them. A
// table with three sent lines and two pending ones keeps only the two, while a loose account keeps
// all five with its comanda.
void MapaMesasScreen::guardarComanda() {
  const QString chave = chaveComanda();
  if (chave.isEmpty()) return;
  Guardado g;
  // a table's sent lines are read again from its orders; a loose account has only the screen
  const bool mesa = modalidade_ == ModalidadeAtendimento::mesas;
  for (const auto& i : itens_)
    if (!mesa || !i.jaSalvoNoBanco) g.itens << i;
  if (!mesa) g.comanda = comandaAvulsa_;
  // The destination is frozen together with the lines, so enviarTodosPendentes can later send them
  // as the order of this table or mode, whatever the screen shows by then.
  g.destino.mesaId = mesa && mesaSelecionada_ ? std::optional<QString>(mesaSelecionada_->id) : std::nullopt;
  g.destino.modalidade = modalidade_;
  g.destino.garcomNome = garcomNome_;
  g.rotulo = mesa && mesaSelecionada_ ? QStringLiteral("Mesa ") + QString::number(mesaSelecionada_->numero)
                                      : rotuloModo(modalidade_);
  // With nothing left to keep, an older entry under the same key is removed. Otherwise lines
  // already sent or deleted would come back the next time this table or mode is opened.
  if (g.itens.isEmpty() && !g.comanda)
    guardados_.remove(chave);
  else
    guardados_.insert(chave, g);
}

// Brings back what guardarComanda put aside for the table or mode now selected, so it must run
// after that selection changed. take removes the entry, which keeps the lines from being counted
// or sent twice, once from itens_ and once from the kept copy. An unknown key gives an empty bill
// without a comanda.
void MapaMesasScreen::retomarComanda() {
  const Guardado g = guardados_.take(chaveComanda());
  itens_ = g.itens;
  comandaAvulsa_ = g.comanda;
}

// Switches the bill to a table in two stages: the pending lines kept for it appear at once, and
// the sent ones follow when its active orders have been read. It is also used on the table already
// selected, to read it again; the pending lines then pass through guardados_ and back. Note and
// customer are cleared, so recarregarComanda saves them around this call.
void MapaMesasScreen::selecionarMesa(const RestauranteMesaModel& mesa) {
  guardarComanda();
  mesaSelecionada_ = mesa;
  itens_.clear();
  // the pending lines left on this table come back, after the ones it holds
  retomarComanda();
  observacao_->setText(QString());
  clienteNome_.reset();
  // The waiter already serving the table is kept. A table without one gets a generic name when the
  // house works with waiters, and none otherwise. The name goes into the order through
  // salvarPendentes and guardarComanda.
  if (mesa.garcomAtual && !mesa.garcomAtual->isEmpty())
    garcomNome_ = mesa.garcomAtual;
  else if (config_.utilizarGarcons)
    garcomNome_ = QStringLiteral("Garçom");
  else
    garcomNome_.reset();
  if (!carregando_) {
    construirFaixa();
    construirComanda();
  }
  // the last table chosen wins over a load still running
  const quint64 geracao = ++geracaoSelecao_;
  QPointer<MapaMesasScreen> self(this);
  auto repo = repo_;
  const QString mesaId = mesa.id;
  const int numero = mesa.numero;
  runInBackground<QList<RestaurantePedidoModel>>(
      this, [repo, mesaId] { return repo->listarPedidosAtivosPorMesa(mesaId); },
      [self, geracao, numero](QList<RestaurantePedidoModel> pedidos, std::exception_ptr erro) {
        // Suppose table 3 is touched and then table 7: the load for 3 carries generation 1 while
        // the counter is already at 2, so its lines are dropped here and never appear under table
        // 7. A dropped answer emits no signal, as the newer load reports for itself.
        if (!self || geracao != self->geracaoSelecao_) return;
        if (erro) {
          Log::warn(QStringLiteral("Erro ao carregar comanda da mesa: %1").arg(describeException(erro)));
          emit self->comandaCarregada();
          return;
        }
        // The new list is put together aside and replaces itens_ in one step. Sent lines of all
        // active orders come first and the pending ones are appended, which also removes sent
        // lines shown before and so avoids doubling them on a reread.
        QList<ItemComandaView> linhas;
        for (const auto& p : pedidos)
          for (const auto& i : p.itens) linhas << mmLinhaDoItem(i);
        // the demonstration's open bill, never in a live company
        if (linhas.isEmpty() && numero == 4 && self->demonstracao_) linhas = mmLinhasDemonstracao(self->produtos_);
        // lines added while the bill was loading stay, after the ones it holds
        for (const ItemComandaView& i : self->itens_)
          if (!i.jaSalvoNoBanco) linhas << i;
        self->itens_ = linhas;
        self->construirComanda();
        emit self->comandaCarregada();
      });
}

// Puts the current bill aside under its old key and takes up the one of the new mode. Choosing the
// mode already active returns at once. Going to tables ends in selecionarMesa for the first table,
// which does its own keeping and drawing; the other modes are handled at the end of the function.
void MapaMesasScreen::alterarModalidade(ModalidadeAtendimento modo) {
  if (modo == modalidade_) return;
  guardarComanda();
  modalidade_ = modo;
  if (modo == ModalidadeAtendimento::mesas) {
    if (!mesas_.isEmpty()) {
      // itens_ still holds the lines of the mode being left, already kept above under that mode.
      // With no table selected, the guardarComanda inside selecionarMesa finds an empty key and
      // does not store those lines a second time under a table.
      mesaSelecionada_.reset();
      selecionarMesa(mesas_.first());
      return;
    }
    // no table to take the lines: they stay on screen
    redesenhar();
    return;
  }
  // Raising the counter makes a table load still running fall out of date. Without it, that
  // table's lines would arrive in a bill of the counter, delivery or takeaway.
  ++geracaoSelecao_;
  mesaSelecionada_.reset();
  // Runs after the mode and the table have changed, because the key is worked out from them.
  // carregarContaAvulsa, further down, looks in the database only if this brought nothing back.
  retomarComanda();
  redesenhar();
  carregarContaAvulsa();
}

// Takes up again an account without a table that this computer had opened, for instance after a
// restart. It works only on an empty bill: with a comanda or a single line on screen it returns,
// so that what is being typed is not mixed with an older account.
void MapaMesasScreen::carregarContaAvulsa() {
  if (modalidade_ == ModalidadeAtendimento::mesas || comandaAvulsa_ || !itens_.isEmpty()) return;
  const quint64 geracao = ++geracaoSelecao_;
  const ModalidadeAtendimento modo = modalidade_;
  // an account this screen keeps under another mode is not taken twice
  QStringList naTela;
  for (const Guardado& g : guardados_)
    if (g.comanda) naTela << g.comanda->id;
  QPointer<MapaMesasScreen> self(this);
  auto repo = repo_;
  const QString prefixo = mmPrefixoDaConta(modo);
  // only an account this screen opened: another till's open account is its customer's
  const QStringList dela = mmContasDestaTela();
  runInBackground<std::optional<RestauranteRepository::ContaAvulsaAberta>>(
      this, [repo, prefixo, dela] { return repo->contaAvulsaAberta(prefixo, dela); },
      [self, geracao, modo, naTela](std::optional<RestauranteRepository::ContaAvulsaAberta> conta,
                                    std::exception_ptr erro) {
        // Three things may have changed during the load: the screen is gone, another load or
        // selection came later, or the mode is different. In each case the account found belongs
        // to a bill that is no longer being shown.
        if (!self || geracao != self->geracaoSelecao_ || self->modalidade_ != modo) return;
        if (erro) Log::warn(QStringLiteral("Erro ao carregar conta sem mesa: %1").arg(describeException(erro)));
        // The account is checked again on arrival, because a send during the load may have opened
        // one for this bill. Taking the loaded one then would replace the id under which those
        // lines were written.
        if (!erro && conta && !self->comandaAvulsa_ && !naTela.contains(conta->comanda.id)) {
          QList<ItemComandaView> linhas;
          for (const auto& p : conta->pedidos)
            for (const auto& i : p.itens) linhas << mmLinhaDoItem(i);
          for (const ItemComandaView& i : self->itens_)
            if (!i.jaSalvoNoBanco) linhas << i;
          self->itens_ = linhas;
          self->comandaAvulsa_ = conta->comanda;
          // A customer name entered while the account was loading wins over the stored one.
          if (!self->clienteNome_) self->clienteNome_ = conta->comanda.clienteNome;
          self->redesenhar();
        }
        emit self->comandaCarregada();
      });
}

// Reads environments and tables again and redraws the strip. The bill is left as it is: the
// selected table only gets the fresh copy with the same id, so its status and waiter are current.
// If that table is not in the new list, the old copy stays selected. A failed read leaves the
// strip unchanged.
void MapaMesasScreen::recarregarMesas() {
  QPointer<MapaMesasScreen> self(this);
  auto repo = repo_;
  const auto ambiente = ambienteSelecionado_;
  runInBackground<std::pair<QList<RestauranteAmbienteModel>, QList<RestauranteMesaModel>>>(
      this,
      [repo, ambiente] {
        auto ambientes = repo->listarAmbientes();
        std::optional<QString> escolhido = ambiente;
        if (!escolhido && !ambientes.isEmpty()) escolhido = ambientes.first().id;
        return std::make_pair(ambientes, repo->listarMesas(escolhido));
      },
      [self](std::pair<QList<RestauranteAmbienteModel>, QList<RestauranteMesaModel>> r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          Log::warn(QStringLiteral("Erro ao carregar mesas: %1").arg(describeException(erro)));
        } else {
          self->ambientes_ = r.first;
          if (!self->ambienteSelecionado_ && !r.first.isEmpty()) self->ambienteSelecionado_ = r.first.first().id;
          self->mesas_ = r.second;
          if (self->mesaSelecionada_)
            for (const auto& m : self->mesas_)
              if (m.id == self->mesaSelecionada_->id) self->mesaSelecionada_ = m;
          self->construirFaixa();
        }
        // Emitted after a failed reload as well. aposFechamento waits for this signal to choose
        // the next table, and would leave none loaded if a failure kept it silent.
        emit self->mesasRecarregadas();
      });
}

// ---- catalogue ----

void MapaMesasScreen::recarregarProdutos() {
  // Rereads the catalogue, for instance after a sale changed the stock. If it fails, the products
  // already on screen stay usable and produtosRecarregados is not emitted, so that signal means
  // that fresh data is shown.
  QPointer<MapaMesasScreen> self(this);
  auto database = db();
  auto repo = repo_;
  runInBackground<DbRows>(
      this,
      [database, repo] {
        RestauranteDadosIniciais::Dependencias dd;
        dd.database = database;
        dd.outbox = &RestauranteContexto::outbox();
        dd.empresaId = repo->empresaId();
        // a reread, never a seeding
        dd.ehDemonstracao = [](DatabaseExecutor&) { return false; };
        return RestauranteDadosIniciais(dd).carregarProdutosECategorias();
      },
      [self](DbRows produtos, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          Log::warn(QStringLiteral("Erro ao recarregar o cardápio: %1").arg(describeException(erro)));
          return;
        }
        self->produtos_ = std::move(produtos);
        self->filtrarProdutos();
        emit self->produtosRecarregados();
      });
}

// The search text stays as it is: filtrarProdutos applies category and search together. Choosing
// drinks with a word still in the field therefore shows only the drinks that match that word.
void MapaMesasScreen::selecionarCategoria(const QString& chave) {
  categoria_ = chave;
  filtrarProdutos();
}

// Rebuilds the visible selection from the complete produtos_ and keeps its order. The full list is
// not touched, so clearing the search or the category brings everything back without a reload.
void MapaMesasScreen::filtrarProdutos() {
  const QString busca = busca_ ? busca_->text() : QString();
  filtrados_.clear();
  for (const DbRow& p : produtos_)
    if (RA::passaCategoria(categoria_, p) && RA::passaBusca(busca, p)) filtrados_ << p;
  if (!carregando_) construirCatalogo();
}

// Adds one unit to a pending line of the same product, or opens a new line. A sent line is passed
// over because the kitchen already has that quantity: with 2 sent, the first click gives a
// separate pending line, and the second click raises that pending line by one.
void MapaMesasScreen::adicionarItem(const QVariantMap& p) {
  const QString produtoId = p.value(QStringLiteral("id")).toString();
  for (ItemComandaView& i : itens_)
    if (!i.jaSalvoNoBanco && i.produtoId == produtoId) {
      i.quantidade += 1;
      construirComanda();
      return;
    }
  ItemComandaView v = mmLinhaDoProduto(p);
  itens_ << v;
  construirComanda();
}

// ---- comanda ----

qint64 MapaMesasScreen::subtotalCentavos() const {
  // Cancelled lines stay in itens_ for display but are left out of the amount. Each line is priced
  // by RA::totalLinha, the function gravarPedido also uses for the items, so screen and written
  // order come to the same integer centavos.
  qint64 s = 0;
  for (const auto& i : itens_)
    if (!i.cancelado) s += RA::totalLinha(i.quantidade, i.precoUnitarioCentavos);
  return s;
}
// Worked out on the dishes alone, without the delivery fee. Being computed on each call and stored
// nowhere, it follows each change of the bill or of the switch without an update step.
qint64 MapaMesasScreen::taxaServicoCentavos() const {
  return RA::taxaServico(taxaServicoLigada_, config_, subtotalCentavos());
}
// The fee is read from the typed text each time. The text survives a change of mode, so the check
// of the mode is what keeps a delivery fee off a table's or a counter's bill.
qint64 MapaMesasScreen::taxaEntregaCentavos() const {
  return modalidade_ == ModalidadeAtendimento::entrega ? RA::taxaEntrega(taxaEntregaTexto_) : 0;
}
// With a subtotal of 10000 centavos, a service charge of 1000 and a delivery fee of 500, the total
// is 11500. The sum is made of whole centavos, so no rounding happens here.
qint64 MapaMesasScreen::totalCentavos() const {
  return subtotalCentavos() + taxaServicoCentavos() + taxaEntregaCentavos();
}

// Takes one unit off a line. For a sent line that is a cancellation in the kitchen: of 3 it
// cancels 1, and of 0.5 it cancels the whole 0.5. A pending line of 3 becomes 2, and one of 1 or
// less disappears. The range check is needed because the index was captured when the row was
// drawn.
void MapaMesasScreen::removerOuDecrementar(int indice) {
  if (indice < 0 || indice >= itens_.size() || itens_[indice].cancelado) return;
  const ItemComandaView& l = itens_[indice];
  // a sent line is in the kitchen and on the account: it leaves both, with a reason
  if (l.jaSalvoNoBanco) {
    cancelarEnviado(indice, l.quantidade > 1 ? 1.0 : l.quantidade);
    return;
  }
  if (itens_[indice].quantidade > 1)
    itens_[indice].quantidade -= 1;
  else
    itens_.removeAt(indice);
  construirComanda();
}

// Brings a line to a given quantity. A pending line is simply changed, and removed at zero or
// below. A sent line cannot be edited in place: from 3 down to 1 cancels 2, up to 5 adds a pending
// line of 2, down to 0 cancels all 3, and the same quantity does nothing.
void MapaMesasScreen::definirQuantidade(int indice, double quantidade) {
  if (indice < 0 || indice >= itens_.size() || itens_[indice].cancelado) return;
  const ItemComandaView l = itens_[indice];
  if (l.jaSalvoNoBanco) {
    if (quantidade <= 0) {
      cancelarEnviado(indice, l.quantidade);
    } else if (quantidade < l.quantidade) {
      // The difference of two doubles is rounded to three decimals before it is cancelled: 1.3
      // minus 1.1 gives 0.19999999999999996, which becomes 200 thousandths and so 0.2. Unrounded,
      // a remainder that nobody sees could stay on the line.
      cancelarEnviado(indice, std::round((l.quantidade - quantidade) * 1000.0) / 1000.0);
    } else if (quantidade > l.quantidade) {
      // what is added to a sent dish is a new portion for the kitchen, pending until sent
      ItemComandaView mais = l;
      // The copy needs an id of its own. Order items are written under the line's id, and marking,
      // cancelling and rereading all search by it, so sharing the sent line's id would make the
      // two indistinguishable.
      mais.id = UuidUtil::v7();
      mais.jaSalvoNoBanco = false;
      mais.quantidade = std::round((quantidade - l.quantidade) * 1000.0) / 1000.0;
      // Inserted right behind the sent line, so the two portions of the dish stand together. The
      // indexes of the rows after it move by one, which the redraw that follows takes up.
      itens_.insert(indice + 1, mais);
      construirComanda();
    }
    return;
  }
  if (quantidade > 0)
    itens_[indice].quantidade = quantidade;
  else
    itens_.removeAt(indice);
  construirComanda();
}

// Asks for a reason and cancels the given quantity of a sent line. The line is copied at the start
// because the bill may be reloaded while the question is open, and its index would then point
// elsewhere. The list on screen is not changed here: recarregarComanda fetches the result, also
// after a refusal or an error.
void MapaMesasScreen::cancelarEnviado(int indice, double quantidade) {
  const ItemComandaView linha = itens_[indice];
  QPointer<MapaMesasScreen> self(this);
  auto repo = repo_;
  auto aoResponder = [self, repo, linha, quantidade](std::optional<QString> motivo) {
    // No answer, or a reason made only of blanks, means that nothing is cancelled. The check
    // stands here as well as in the dialog because a pedirMotivo from outside answers through the
    // same function.
    if (!self || !motivo || motivo->trimmed().isEmpty()) return;
    const QString razao = motivo->trimmed();
    runInBackground<bool>(
        self,
        [repo, linha, quantidade, razao] {
          // The quantity the line showed when the cancellation was asked for goes along with the
          // quantity to cancel. The answer false is reported to the user as a change made at
          // another terminal, and is kept apart from an error.
          return RestauranteProducaoService(*repo).cancelarQuantidade(linha.id, quantidade, razao, linha.quantidade);
        },
        [self](bool feito, std::exception_ptr erro) {
          if (!self) return;
          if (erro) {
            AppToast::warning(self, describeException(erro));
          } else if (!feito) {
            AppToast::warning(self, QStringLiteral("Este item já foi entregue, pago ou cancelado em outro terminal; "
                                                   "nada foi cancelado. A comanda foi lida de novo."));
          }
          self->recarregarComanda();
          emit self->cancelamentoTerminou(!erro && feito);
        });
  };
  // A whole quantity is written plainly, as 2, and a fraction in the Brazilian way, so 0.5 reads
  // 0,5. The test compares the truncated number with the full one: for 0.5 these are 0 and 0.5,
  // which differ.
  const QString texto = mmInteiro(quantidade) == QString::number(quantidade)
                            ? QString::number(quantidade)
                            : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantidade, 'g', 10);
  const QString descricao = texto + QStringLiteral("x ") + linha.descricao;
  if (deps_.pedirMotivo) {
    deps_.pedirMotivo(descricao, aoResponder);
    return;
  }
  AppTextField::Options o;
  o.label = QStringLiteral("Motivo do cancelamento na cozinha (obrigatório)");
  o.autofocus = true;
  auto* campo = new AppTextField(o);
  campo->setObjectName(QStringLiteral("motivoCancelamentoComanda"));
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Cancelar na cozinha"), {});
  confirmar->setObjectName(QStringLiteral("confirmarCancelamentoComanda"));
  AppDialog::Options d;
  d.actions = {voltar, confirmar};
  d.maxWidth = 460;
  auto* dlg = new AppDialog(this, QStringLiteral("Cancelar item enviado: ") + descricao, campo, d);
  dlg->setObjectName(QStringLiteral("dialogoCancelarEnviado"));
  QPointer<AppDialog> dp(dlg);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  confirmar->setOnPressed([dp, campo, aoResponder] {
    if (!dp || campo->text().trimmed().isEmpty()) return;
    // The text is read before the dialog is accepted, since the dialog deletes itself on closing
    // and the field goes with it. Only the copied string is used after that.
    const QString m = campo->text();
    dp->accept();
    aoResponder(m);
  });
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  mmFocoAoFechar(dlg, this);
  dlg->openOver();
}

// Brings the sent lines up to date without losing what is pending. A table goes through
// selecionarMesa, which reloads its orders, and the strip is refreshed too as the consumption may
// have changed. A loose account is updated in place, line by line, by id.
void MapaMesasScreen::recarregarComanda() {
  if (modalidade_ == ModalidadeAtendimento::mesas && mesaSelecionada_) {
    // the pending lines stay; the sent ones are read as they stand now
    const QString obs = observacao_->text();
    // selecionarMesa clears the customer and the note, as it should for another table. Here the
    // table is the same one, so both are saved before the call and restored right after it.
    const auto cliente = clienteNome_;
    selecionarMesa(*mesaSelecionada_);
    observacao_->setText(obs);
    clienteNome_ = cliente;
    recarregarMesas();
    return;
  }
  // a loose account: its sent lines read one by one
  QStringList ids;
  for (const auto& i : itens_)
    if (i.jaSalvoNoBanco) ids << i.id;
  QPointer<MapaMesasScreen> self(this);
  auto database = db();
  runInBackground<DbRows>(
      this,
      [database, ids] {
        DbRows out;
        for (const QString& id : ids)
          out << database->rawQuery(QStringLiteral("SELECT * FROM restaurante_pedido_itens WHERE id = ?"), {id});
        return out;
      },
      [self](DbRows linhas, std::exception_ptr erro) {
        // On an error the lines stay as they were, without a message and without the signal. On
        // success, a line whose id was not found is left untouched too, because the loop only
        // changes lines that have a matching row.
        if (!self || erro) return;
        for (const DbRow& r : linhas) {
          const RestaurantePedidoItemModel i = RestaurantePedidoItemModel::fromMap(r, {});
          for (auto& l : self->itens_)
            if (l.id == i.id) {
              l.quantidade = i.quantidade;
              l.cancelado = i.statusProducao == StatusProducaoItem::CANCELADO;
            }
        }
        // a part cancelled off a line is gone from this account: the line shows what is left
        self->construirComanda();
        emit self->comandaCarregada();
      });
}

// An empty name is stored as an empty text and not as no value. construirComanda treats the two
// alike and shows the button's default label, so saving an empty field takes the customer off the
// bill.
void MapaMesasScreen::definirCliente(const QString& nome) {
  clienteNome_ = nome.trimmed();
  construirComanda();
}

// Changes only this screen's switch and not the house configuration. The state reaches the closing
// through Entrada::aplicarTaxaServico, where it is where the charge starts.
void MapaMesasScreen::alternarTaxaServico() {
  taxaServicoLigada_ = !taxaServicoLigada_;
  construirComanda();
}

namespace {

// A fraction with a point, or with the comma a Brazilian types; nothing when it reads as neither.
std::optional<double> mmQuantidadeDigitada(const QString& t) {
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  if (ok && std::isfinite(v)) return v;
  return MaskUtils::parseBrDecimal(t);
}

// Serves the plus and minus buttons, where an unreadable field counts as 1, so plus then gives 2.
// Confirming does not use it, because there an unreadable text has to be reported.
double mmLerQuantidade(const QString& t) { return mmQuantidadeDigitada(t).value_or(1.0); }

}  // namespace

void MapaMesasScreen::abrirAjusteQuantidade(int indice) {
  if (indice < 0 || indice >= itens_.size() || itens_[indice].cancelado) return;
  auto* h = new QHBoxLayout;
  auto* menos = mmBotaoIcone(QStringLiteral("remove"), QStringLiteral("Diminuir quantidade"), 22);
  auto* campo = new QLineEdit(mmInteiro(itens_[indice].quantidade));
  campo->setObjectName(QStringLiteral("campoQuantidade"));
  campo->setAlignment(Qt::AlignCenter);
  campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* mais = mmBotaoIcone(QStringLiteral("add"), QStringLiteral("Aumentar quantidade"), 22);
  h->addWidget(menos);
  h->addWidget(campo, 1);
  h->addWidget(mais);
  auto* erro = new QLabel;
  erro->setObjectName(QStringLiteral("erroQuantidade"));
  erro->setStyleSheet(QStringLiteral("color:#B91C1C;"));
  erro->setWordWrap(true);
  erro->hide();
  auto* col = new QVBoxLayout;
  col->addLayout(h);
  col->addWidget(erro);
  auto* externo = new QWidget;
  externo->setLayout(col);
  connect(menos, &QToolButton::clicked, campo, [campo] {
    const double v = mmLerQuantidade(campo->text());
    if (v > 1) campo->setText(mmInteiro(v - 1));
  });
  connect(mais, &QToolButton::clicked, campo,
          [campo] { campo->setText(mmInteiro(mmLerQuantidade(campo->text()) + 1)); });
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar"), {});
  confirmar->setObjectName(QStringLiteral("confirmarQuantidade"));
  AppDialog::Options o;
  o.actions = {cancelar, confirmar};
  auto* d = new AppDialog(this, QStringLiteral("Quantidade - ") + itens_[indice].descricao, externo, o);
  d->setObjectName(QStringLiteral("dialogoQuantidade"));
  QPointer<MapaMesasScreen> self(this);
  // The dialog remembers the line's id and not its index. A load that ends while it is open can
  // reorder or replace the list, and the index would then change another dish.
  const QString id = itens_[indice].id;
  QPointer<AppDialog> dp(d);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  confirmar->setOnPressed([self, dp, campo, id, erro] {
    if (!dp) return;
    // a text that reads as no number is said, never taken as 1
    const std::optional<double> lida = mmQuantidadeDigitada(campo->text());
    if (!lida) {
      const QString t = campo->text().trimmed();
      erro->setText(t.isEmpty() ? QStringLiteral("Informe a quantidade.")
                                : QStringLiteral("\"%1\" não é uma quantidade. Use a vírgula para as casas decimais, "
                                                 "como em 1,5.")
                                      .arg(t));
      erro->show();
      return;
    }
    // Zero and negative numbers skip the limit check below, since for definirQuantidade they are
    // the way to remove a pending line or cancel a sent one. Only a quantity that stays on the
    // bill has to fit the limits.
    const double v = *lida;
    // what the order's write would refuse is refused here, with the same words
    if (v > 0) {
      try {
        LimitesRetaguarda::validarQuantidade(v);
      } catch (const AppException& e) {
        erro->setText(e.mensagem());
        erro->show();
        return;
      }
    }
    if (self)
      for (int i = 0; i < self->itens_.size(); ++i)
        if (self->itens_[i].id == id) {
          // definirQuantidade may insert into or remove from itens_, so the loop must not go on
          // after it; the break is needed for that as well as for speed. If the line is gone by
          // now, nothing is changed and the dialog just closes.
          self->definirQuantidade(i, v);
          break;
        }
    dp->accept();
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  mmFocoAoFechar(d, this);
  d->openOver();
}

// Takes free text, a name or a telephone number, and looks up no registered customer. The value
// ends in clienteNome_ and travels with a loose account's order and comanda. The field opens with
// the current name, so correcting it does not mean typing it again.
void MapaMesasScreen::abrirModalCliente() {
  AppTextField::Options oc;
  oc.label = QStringLiteral("Nome ou Telefone do Cliente");
  oc.prefixIcon = QStringLiteral("person");
  oc.initialValue = clienteNome_.value_or(QString());
  oc.autofocus = true;
  auto* campo = new AppTextField(oc);
  campo->setObjectName(QStringLiteral("campoCliente"));
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar"), {});
  salvar->setObjectName(QStringLiteral("salvarCliente"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  auto* d = new AppDialog(this, QStringLiteral("Identificar Cliente"), campo, o);
  d->setObjectName(QStringLiteral("dialogoCliente"));
  QPointer<MapaMesasScreen> self(this);
  QPointer<AppDialog> dp(d);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  salvar->setOnPressed([self, dp, campo] {
    if (!dp) return;
    if (self) self->definirCliente(campo->text());
    dp->accept();
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  mmFocoAoFechar(d, this);
  d->openOver();
}

namespace {

// Order and items built on the screen's side and carried to the worker by value. The order number
// is not known at that point and is filled in by the worker.
struct MmEnvio {
  RestaurantePedidoModel pedido;
  QList<RestaurantePedidoItemModel> itens;
};

CanalAtendimento mmCanalDoEnvio(ModalidadeAtendimento m) {
  switch (m) {
    case ModalidadeAtendimento::entrega:
      return CanalAtendimento::DELIVERY;
    case ModalidadeAtendimento::balcao:
      return CanalAtendimento::BALCAO;
    default:
      return CanalAtendimento::SALAO;
  }
}

}  // namespace

// Writes the pending lines of the bill on screen as one order. The answer to depois is no value
// for success and a message for failure. With nothing pending it answers success at once, before
// returning, so callers have to set their flags before they call.
void MapaMesasScreen::salvarPendentes(std::function<void(std::optional<QString>)> depois) {
  QList<ItemComandaView> pendentes;
  for (const auto& i : itens_)
    if (!i.jaSalvoNoBanco) pendentes << i;
  if (pendentes.isEmpty()) {
    depois(std::nullopt);
    return;
  }
  DestinoPedido destino;
  destino.mesaId = mesaSelecionada_ ? std::optional<QString>(mesaSelecionada_->id) : std::nullopt;
  destino.modalidade = modalidade_;
  destino.garcomNome = garcomNome_;
  destino.observacao = observacao_->text().trimmed();
  if (modalidade_ != ModalidadeAtendimento::mesas) {
    // the loose account is written with its first order, so a restart or another terminal finds it
    if (!comandaAvulsa_) comandaAvulsa_.emplace(UuidUtil::v7(), QString(), clienteNome_, QDateTime::currentDateTime());
    // The id is remembered before the write begins, so a program that stops in between can still
    // find the account on the next start. The account also stays on the screen when the write
    // fails, and a second attempt uses the same id and opens no second one.
    mmLembrarContaDestaTela(comandaAvulsa_->id);
    destino.comandaId = comandaAvulsa_->id;
    destino.clienteNome = clienteNome_;
  }
  // The ids fix which lines this write covers. A product added as a new line while the write is
  // running is not among them and stays pending for the next order.
  QStringList ids;
  for (const auto& l : pendentes) ids << l.id;
  QPointer<MapaMesasScreen> self(this);
  gravarPedido(pendentes, destino, [self, ids, depois](std::optional<QString> falha) {
    if (!self) return;
    if (!falha) self->marcarEnviados(ids);
    depois(falha);
  });
}

// Marks lines as sent after a successful write, on screen and in the kept copies. If a pending
// line for table 5 was sent and the waiter moved to table 6 meanwhile, the line now sits in
// guardados_; unmarked there, it would go to the kitchen again.
void MapaMesasScreen::marcarEnviados(const QStringList& ids) {
  for (auto& i : itens_)
    if (ids.contains(i.id)) i.jaSalvoNoBanco = true;
  // the waiter may have served another table while the write ran: the copy kept for this one
  // is sent too, never written again
  for (auto it = guardados_.begin(); it != guardados_.end();) {
    // a table reads its sent lines from its orders; a loose account keeps them as sent
    const bool mesa = it->destino.modalidade == ModalidadeAtendimento::mesas;
    // Runs from the end to the start because removeAt moves the later elements forward. Counting
    // upwards would skip the line that slides into the place of a removed one.
    for (qsizetype k = it->itens.size() - 1; k >= 0; --k) {
      if (!ids.contains(it->itens.at(k).id)) continue;
      if (mesa)
        it->itens.removeAt(k);
      else
        it->itens[k].jaSalvoNoBanco = true;
    }
    if (it->itens.isEmpty() && !it->comanda)
      it = guardados_.erase(it);
    else
      ++it;
  }
}

// Builds an order with its items from the lines and writes it on a worker. It takes everything
// from its arguments and nothing from the current selection, so it serves the bill on screen and
// the kept ones alike. If the screen is gone when the write ends, depois is not called.
void MapaMesasScreen::gravarPedido(const QList<ItemComandaView>& pendentes, const DestinoPedido& destino,
                                   std::function<void(std::optional<QString>)> depois) {
  MmEnvio e;
  e.pedido.id = UuidUtil::v7();
  e.pedido.mesaId = destino.mesaId;
  e.pedido.canal = mmCanalDoEnvio(destino.modalidade);
  e.pedido.garcomNome = destino.garcomNome;
  e.pedido.status = StatusPedido::EM_PREPARO;
  if (!destino.observacao.isEmpty()) e.pedido.observacao = destino.observacao;
  qint64 soma = 0;
  for (const auto& l : pendentes) {
    RestaurantePedidoItemModel i;
    // The item takes over the line's id. That is what links screen and database from here on:
    // marcarEnviados, cancelarEnviado and the reread of a loose account all depend on it.
    i.id = l.id;
    i.pedidoId = e.pedido.id;
    i.produtoId = l.produtoId;
    i.codigoProduto = l.codigoProduto;
    i.descricaoProduto = l.descricao;
    i.quantidade = l.quantidade;
    i.precoUnitarioCentavos = l.precoUnitarioCentavos;
    i.totalCentavos = RA::totalLinha(l.quantidade, l.precoUnitarioCentavos);
    i.observacoes = l.observacao;
    soma += i.totalCentavos;
    e.itens << i;
  }
  // Subtotal and total of the order are the same, the sum of its lines. Service charge and
  // delivery fee belong to the account and not to one order, so lines of 3000 and 800 centavos
  // give 3800 in both fields.
  e.pedido.subtotalCentavos = e.pedido.totalCentavos = soma;
  // Filled only for an order without a table that has a comanda. It hands over the account's id,
  // prefix and customer together with the order; for a table it stays empty, as the order already
  // names the table.
  std::optional<RestauranteRepository::ContaDoEnvio> conta;
  if (!destino.mesaId && destino.comandaId)
    conta = RestauranteRepository::ContaDoEnvio{*destino.comandaId, mmPrefixoDaConta(destino.modalidade),
                                                destino.clienteNome};
  QPointer<MapaMesasScreen> self(this);
  auto repo = repo_;
  runInBackground<bool>(
      this,
      [repo, e, conta]() mutable {
        // The number is drawn on the worker because it needs the database, right before the order
        // is dispatched. It changes the captured copy, which is why the lambda is mutable.
        e.pedido.numeroPedido = repo->gerarProximoNumeroPedido();
        RestauranteProducaoService(*repo).despacharPedidoParaProducao(e.itens, e.pedido, conta);
        return true;
      },
      [self, depois](bool, std::exception_ptr erro) {
        if (!self) return;
        if (!erro) {
          depois(std::nullopt);
          return;
        }
        Log::warn(QStringLiteral("Erro ao salvar pendentes: %1").arg(describeException(erro)));
        depois(describeException(erro));
      });
}

// ---- leaving the screen ----

int MapaMesasScreen::pendentesNaoEnviados() const {
  // Counts lines and not units, on the screen and in the kept bills: a pending line of 3 beers
  // counts as 1. The sum is right only as long as a line is either in itens_ or in guardados_,
  // which is what retomarComanda's take provides.
  int n = 0;
  for (const auto& i : itens_) n += i.jaSalvoNoBanco ? 0 : 1;
  for (const Guardado& g : guardados_)
    for (const auto& i : g.itens) n += i.jaSalvoNoBanco ? 0 : 1;
  return n;
}

// Sends the bill on screen and then the kept ones, one write after another. The first failure ends
// the run and is reported; bills written before it are already marked as sent, so a new attempt
// continues with the rest. depois is called after enviando_ is down and the bill redrawn.
void MapaMesasScreen::enviarTodosPendentes(std::function<void(std::optional<QString>)> depois) {
  enviando_ = true;
  construirComanda();
  QPointer<MapaMesasScreen> self(this);
  auto terminar = [self, depois](std::optional<QString> falha) {
    if (!self) return;
    self->enviando_ = false;
    self->construirComanda();
    if (!falha && self->modalidade_ == ModalidadeAtendimento::mesas) self->recarregarMesas();
    depois(falha);
  };
  // the kept comandas one after the other, each as the order its table or mode would send
  auto chaves = std::make_shared<QStringList>(guardados_.keys());
  // The step has to call itself from a callback, so it lives behind a shared pointer. The function
  // holds only a weak reference to itself, and the callbacks hold the strong one; a strong
  // reference inside the function would be a cycle and never be freed.
  auto proximo = std::make_shared<std::function<void()>>();
  // held by the write under way, not by itself
  std::weak_ptr<std::function<void()>> fraco = proximo;
  *proximo = [self, chaves, fraco, terminar] {
    if (!self) return;
    auto proximo = fraco.lock();
    if (!proximo) return;
    while (!chaves->isEmpty()) {
      const QString chave = chaves->takeFirst();
      // A reference into the map, because a comanda created here must be stored there. If the
      // write fails, the next attempt then finds the same account and does not open another one.
      Guardado& guardado = self->guardados_[chave];
      if (guardado.destino.modalidade != ModalidadeAtendimento::mesas) {
        if (!guardado.comanda)
          guardado.comanda.emplace(UuidUtil::v7(), QString(), std::nullopt, QDateTime::currentDateTime());
        guardado.destino.comandaId = guardado.comanda->id;
        guardado.destino.clienteNome = guardado.comanda->clienteNome;
      }
      // From here on a copy is used. The write ends later, and by then the map may have been
      // changed by marcarEnviados or by the user, so a reference could not be relied on.
      const Guardado g = guardado;
      QList<ItemComandaView> pendentes;
      for (const auto& i : g.itens)
        if (!i.jaSalvoNoBanco) pendentes << i;
      // A kept loose account may consist of sent lines only. It is passed over within the same
      // loop, without a write, and the next key is taken.
      if (pendentes.isEmpty()) continue;
      QStringList ids;
      for (const auto& l : pendentes) ids << l.id;
      self->gravarPedido(pendentes, g.destino, [self, ids, proximo, terminar](std::optional<QString> falha) {
        if (!self) return;
        if (falha) {
          terminar(falha);
          return;
        }
        self->marcarEnviados(ids);
        (*proximo)();
      });
      // Leaves the loop after starting one write; the rest of the keys wait in chaves until its
      // callback calls the step again. Only when the list is used up does the function report
      // success.
      return;
    }
    terminar(std::nullopt);
  };
  salvarPendentes([self, proximo, terminar](std::optional<QString> falha) {
    if (!self) return;
    if (falha) {
      terminar(falha);
      return;
    }
    (*proximo)();
  });
}

// Removes the pending lines from the bill on screen and from the kept ones. Sent lines stay, as
// the kitchen has them. A kept bill left without lines is dropped unless it has a comanda, because
// that is an account that still has to be found again.
void MapaMesasScreen::descartarPendentes() {
  const auto soEnviados = [](QList<ItemComandaView>& itens) {
    itens.removeIf([](const ItemComandaView& i) { return !i.jaSalvoNoBanco; });
  };
  soEnviados(itens_);
  for (auto it = guardados_.begin(); it != guardados_.end();) {
    soEnviados(it->itens);
    if (it->itens.isEmpty() && !it->comanda)
      it = guardados_.erase(it);
    else
      ++it;
  }
  construirComanda();
}

// Asks what to do with pending lines before the screen is left. leave runs after discarding, or
// after everything was sent; stay runs on cancel, on a failed send, or when a write or a receipt
// is under way. Sending takes time, so leave may be called long after this function has returned.
void MapaMesasScreen::askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) {
  const auto ficar = [stay] {
    if (stay) stay();
  };
  if (enviando_ || recebendo_) {
    // lines being written now would be written twice, or lost under the closing
    AppToast::warning(this, QStringLiteral("Aguarde o envio para a cozinha ou o recebimento terminar antes de sair."));
    ficar();
    return;
  }
  QStringList onde;
  bool atualPendente = false;
  for (const auto& i : itens_) atualPendente = atualPendente || !i.jaSalvoNoBanco;
  if (atualPendente) {
    onde << (modalidade_ == ModalidadeAtendimento::mesas && mesaSelecionada_
                 ? QStringLiteral("Mesa ") + QString::number(mesaSelecionada_->numero)
                 : rotuloModo(modalidade_));
  }
  for (const Guardado& g : guardados_)
    for (const auto& i : g.itens)
      if (!i.jaSalvoNoBanco) {
        // A kept bill is named once, however many pending lines it has, and the check for
        // duplicates keeps the bill already named from the screen from appearing again. The loop
        // stops at the first pending line.
        if (!onde.contains(g.rotulo)) onde << g.rotulo;
        break;
      }
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  cancelar->setObjectName(QStringLiteral("saidaCancelar"));
  auto* descartar = AppButton::danger(QStringLiteral("Descartar"), {});
  descartar->setObjectName(QStringLiteral("saidaDescartar"));
  auto* enviar = AppButton::primary(QStringLiteral("Enviar para Cozinha"), {});
  enviar->setObjectName(QStringLiteral("saidaEnviar"));
  auto* dialog = new AppConfirmDialog(
      this, QStringLiteral("Itens não enviados"),
      QStringLiteral("%1 ite(ns) ainda não enviado(s) para a cozinha (%2).")
          .arg(pendentesNaoEnviados())
          .arg(onde.join(QStringLiteral(", "))),
      QStringLiteral("Envie os itens antes de sair, ou descarte-os: descartados, eles saem da comanda."),
      AppDialogVariant::warning, {cancelar, descartar, enviar}, 540);
  dialog->setObjectName(QStringLiteral("dialogoSaidaComPendentes"));
  QPointer<AppConfirmDialog> d(dialog);
  // Shared by the buttons and the handler of finished: 0 for cancel, 1 for discard, 2 for send. It
  // starts at 0, so a dialog closed in any other way, by Escape for example, counts as staying and
  // throws nothing away.
  auto escolha = std::make_shared<int>(0);
  cancelar->setOnPressed([d] {
    if (d) d->reject();
  });
  descartar->setOnPressed([d, escolha] {
    *escolha = 1;
    if (d) d->accept();
  });
  enviar->setOnPressed([d, escolha] {
    *escolha = 2;
    if (d) d->accept();
  });
  QPointer<MapaMesasScreen> self(this);
  // The action runs when the dialog has finished and not in the button itself, so the message of a
  // failed send does not appear under a dialog that is still open. The dialog is also the
  // connection's context, which lets the handler deal with a screen that is already gone.
  connect(dialog, &QDialog::finished, dialog, [self, escolha, leave, ficar](int) {
    if (!self) {
      // the screen went with its lines: nothing left to keep
      if (leave) leave();
      return;
    }
    if (*escolha == 1) {
      self->descartarPendentes();
      if (leave) leave();
      return;
    }
    if (*escolha != 2) {
      ficar();
      return;
    }
    self->enviarTodosPendentes([self, leave, ficar](std::optional<QString> falha) {
      if (!self) return;
      if (falha) {
        // the screen stays with the lines pending, and says why
        AppToast::warning(self, QStringLiteral("Os itens não foram enviados para a cozinha: ") + *falha +
                                    QStringLiteral(" Eles continuam pendentes na comanda."));
        ficar();
        return;
      }
      if (leave) leave();
    });
  });
  dialog->openOver();
}

// Sends the bill on screen to the kitchen and reports the result, also through pedidoEnviado with
// the number of lines or 0 on failure. The lines become sent inside salvarPendentes; this function
// handles only the flag, the button's loading state and the messages.
void MapaMesasScreen::enviarPedidoParaCozinha() {
  // one send at a time: a second press while writing would send the lines twice
  if (enviando_) return;
  // Counted before the write, because afterwards the lines are marked as sent and the success
  // message would say 0.
  int pendentes = 0;
  for (const auto& i : itens_)
    if (!i.jaSalvoNoBanco) ++pendentes;
  if (pendentes == 0) {
    AppToast::info(this, QStringLiteral("Todos os itens desta comanda já foram enviados para a cozinha."));
    return;
  }
  // Raised before the redraw, since construirComanda takes the button's loading state from it.
  // Both steps are undone in the callback, before success and failure part ways.
  enviando_ = true;
  construirComanda();
  QPointer<MapaMesasScreen> self(this);
  salvarPendentes([self, pendentes](std::optional<QString> falha) {
    if (!self) return;
    self->enviando_ = false;
    self->construirComanda();
    if (falha) {
      // the lines stay pending, and the waiter knows the kitchen did not get them
      Log::warn(QStringLiteral("Erro ao enviar pedido para cozinha: %1").arg(*falha));
      AppToast::warning(self, QStringLiteral("O pedido não foi enviado para a cozinha: ") + *falha +
                                  QStringLiteral(" Os itens continuam pendentes na comanda."));
      emit self->pedidoEnviado(0);
      return;
    }
    // An order changes how the table stands in the database, so the strip is read again. Modes
    // without a table have nothing on the strip that would change.
    if (self->modalidade_ == ModalidadeAtendimento::mesas) self->recarregarMesas();
    if (self->isVisible())
      AppToast::success(self,
                        QString::number(pendentes) + QStringLiteral(" ite(ns) enviado(s) para a cozinha com sucesso!"));
    emit self->pedidoEnviado(pendentes);
  });
}

void MapaMesasScreen::abrirRecebimento() {
  // From here on recebendo_ guards the whole way to payment. It goes up before the first
  // background step and comes down in aposFechamento or wherever the way ends early. A path that
  // returns without lowering it would block receiving and leaving for as long as the screen lives.
  if (recebendo_ || enviando_) return;
  if (itens_.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Adicione produtos à comanda antes de receber o pagamento."));
    return;
  }
  bool algoDevido = false;
  // True as soon as one line is not cancelled. It separates a bill that can be charged from one
  // whose dishes were all cancelled; the latter ends by freeing the table or, when there are
  // approved payments, in the closing dialog.
  for (const auto& i : itens_) algoDevido = algoDevido || !i.cancelado;
  QPointer<MapaMesasScreen> self(this);
  if (!algoDevido) {
    if (modalidade_ != ModalidadeAtendimento::mesas) {
      // a comanda whose dishes were all cancelled after a card paid part of it: its closing
      // refunds that money or keeps it; with nothing paid there is nothing to do
      if (!comandaAvulsa_) return;
      recebendo_ = true;
      const RestauranteComandaModel comanda = *comandaAvulsa_;
      auto database = db();
      runInBackground<bool>(
          this,
          [database, comanda] {
            return !PagamentoTransacaoRepository(database)
                        .getAprovadasDaConta(ContaDaCobranca::kComanda, comanda.id)
                        .isEmpty();
          },
          [self, comanda](bool aprovadas, std::exception_ptr erro) {
            if (!self) return;
            if (erro || !aprovadas) {
              self->recebendo_ = false;
              if (erro) AppToast::warning(self, describeException(erro));
              return;
            }
            self->abrirFechamentoDaConta(std::nullopt, comanda);
          });
      return;
    }
    // every dish was cancelled: nothing to charge, the table is freed with its orders cancelled
    if (!mesaSelecionada_) return;
    recebendo_ = true;
    auto repo = repo_;
    const QString mesaId = mesaSelecionada_->id;
    auto database = db();
    // none: freed; true: freed; false: something is owed. An approval kept on the account is
    // refunded or kept by the closing, never left behind by freeing the table
    runInBackground<std::optional<bool>>(
        this,
        [repo, mesaId, database]() -> std::optional<bool> {
          // An approved payment on the table gives no value, and the callback then opens the
          // closing, where the money is dealt with. Otherwise the table is freed right here, and
          // true or false tells whether that worked.
          if (!PagamentoTransacaoRepository(database).getAprovadasDaConta(ContaDaCobranca::kMesa, mesaId).isEmpty())
            return std::nullopt;
          return RestauranteProducaoService(*repo).liberarMesaSemCobranca(
              mesaId, QStringLiteral("Todos os itens foram cancelados na cozinha"));
        },
        [self](std::optional<bool> r, std::exception_ptr erro) {
          if (!self) return;
          // The missing value must be tested before value_or below, which would turn it into false
          // and show the message about items still owed. recebendo_ stays up on this path, since
          // the receipt goes on.
          if (!erro && !r) {
            self->prosseguirRecebimento();
            return;
          }
          const bool liberada = r.value_or(false);
          self->recebendo_ = false;
          if (erro || !liberada) {
            AppToast::warning(self,
                              erro ? describeException(erro)
                                   : QStringLiteral("A mesa ainda tem itens a receber. A comanda foi lida de novo."));
            self->recarregarComanda();
            return;
          }
          self->aposFechamento(true, QStringLiteral("Mesa liberada: todos os itens foram cancelados, nada a cobrar."));
        });
    return;
  }
  // The pending lines are written first, because the payment works on what the database holds: for
  // a loose account prosseguirRecebimento passes on only lines already saved. If the write fails,
  // the receipt ends and the lines remain pending.
  recebendo_ = true;
  salvarPendentes([self](std::optional<QString> falha) {
    if (!self) return;
    if (falha) {
      // nothing is received while a line is not on the account
      self->recebendo_ = false;
      self->construirComanda();
      AppToast::warning(self, QStringLiteral("Os itens pendentes não foram gravados: ") + *falha +
                                  QStringLiteral(" Corrija a comanda antes de receber."));
      emit self->recebimentoConcluido(false);
      return;
    }
    // The user may have gone to another screen while the lines were being written. No payment
    // dialog is opened over it; the lines are saved, and receiving can be started again later.
    if (!self->isVisible()) {
      self->recebendo_ = false;
      return;
    }
    self->construirComanda();
    self->prosseguirRecebimento();
  });
}

// Opens the closing for a table or for a comanda; the callers fill in one of the two. The result
// arrives in fim, which passes it to aposFechamento. The caller must have raised recebendo_
// already, and it stays up while the dialog is open.
void MapaMesasScreen::abrirFechamentoDaConta(const std::optional<RestauranteMesaModel>& mesa,
                                             const std::optional<RestauranteComandaModel>& comanda) {
  QPointer<MapaMesasScreen> self(this);
  // the closing of an account with nothing to charge writes no sale: it says so
  auto dialogo = std::make_shared<QPointer<FechamentoMesaDialog>>();
  auto fim = [self, dialogo](bool fechada) {
    if (!self) return;
    const bool semVenda = fechada && *dialogo && !(*dialogo)->venda();
    self->aposFechamento(fechada, semVenda ? QStringLiteral("Conta encerrada: todos os itens foram cancelados e "
                                                            "nada foi cobrado.")
                                           : QString());
  };
  if (deps_.abrirFechamento) {
    deps_.abrirFechamento(this, mesa, comanda, fim);
    return;
  }
  FechamentoMesaDialog::Entrada e;
  e.mesa = mesa;
  e.comanda = comanda;
  e.database = db();
  e.empresaId = repo_->empresaId();
  e.percentualTaxaServico = config_.taxaServicoPercentual;
  // The charge starts switched on only if the house uses it and the switch on this bill is on. The
  // configuration has to be checked as well, because the switch alone says nothing about whether
  // the house charges for service.
  e.aplicarTaxaServico = config_.taxaServicoAtiva && taxaServicoLigada_;
  *dialogo = FechamentoMesaDialog::abrir(this, e, {}, fim);
  mmFocoAoFechar(*dialogo, this);
}

// Second half of the receipt, when all lines are saved. A table goes straight to the closing. Any
// other account first gets, or reuses, a comanda with totals and items, so that the closing has
// something to charge; that runs on a worker, and the dialog opens afterwards.
void MapaMesasScreen::prosseguirRecebimento() {
  QPointer<MapaMesasScreen> self(this);
  auto abrir = [self](const std::optional<RestauranteMesaModel>& mesa,
                      const std::optional<RestauranteComandaModel>& comanda) {
    if (self) self->abrirFechamentoDaConta(mesa, comanda);
  };
  if (modalidade_ == ModalidadeAtendimento::mesas && mesaSelecionada_) {
    abrir(mesaSelecionada_, std::nullopt);
    return;
  }
  // an account without a table: its lines, already written, go under a comanda of their own
  RestauranteRepository::ComandaAvulsa c;
  c.prefixoNumero = mmPrefixoDaConta(modalidade_);
  c.clienteNome = clienteNome_;
  c.canal = modalidade_ == ModalidadeAtendimento::entrega ? CanalAtendimento::DELIVERY : CanalAtendimento::BALCAO;
  // The totals are those the screen shows at this moment, with service charge and delivery fee
  // included in the last one. They are gathered here because the worker must not call the screen's
  // functions.
  c.subtotalCentavos = subtotalCentavos();
  c.taxaEntregaCentavos = taxaEntregaCentavos();
  c.totalCentavos = totalCentavos();
  // Only saved lines that are not cancelled are handed over, by id. A pending line has no row in
  // the database yet, and a cancelled one is not owed.
  for (const auto& i : itens_)
    if (i.jaSalvoNoBanco && !i.cancelado) c.itemIds << i.id;
  if (comandaAvulsa_) c.comandaId = comandaAvulsa_->id;
  if (modalidade_ == ModalidadeAtendimento::entrega && !enderecoEntregaTexto_.trimmed().isEmpty())
    c.enderecoEntrega = enderecoEntregaTexto_.trimmed();
  if (modalidade_ == ModalidadeAtendimento::retirada && !previsaoTexto_.trimmed().isEmpty())
    c.previsao = previsaoTexto_.trimmed();
  auto repo = repo_;
  const auto nome = clienteNome_;
  runInBackground<std::optional<RestauranteComandaModel>>(
      this,
      [repo, c] {
        return std::optional<RestauranteComandaModel>(RestauranteProducaoService(*repo).abrirComandaParaReceber(c));
      },
      [self, abrir, nome](std::optional<RestauranteComandaModel> comanda, std::exception_ptr erro) {
        if (!self) return;
        if (erro || !comanda) {
          Log::warn(QStringLiteral("Erro ao criar comanda avulsa: %1").arg(describeException(erro)));
          self->recebendo_ = false;
          if (erro && self->isVisible()) AppToast::error(self, describeException(erro));
          return;
        }
        // The name on the screen when the receipt was started replaces the one on the returned
        // comanda. The account is then remembered and kept before visibility is checked, so a
        // receipt that stops here can be taken up with the same comanda.
        comanda->clienteNome = nome;
        mmLembrarContaDestaTela(comanda->id);
        self->comandaAvulsa_ = comanda;
        if (!self->isVisible()) {
          self->recebendo_ = false;
          return;
        }
        abrir(std::nullopt, comanda);
      });
}

// Ends the receipt. If nothing was closed, the bill stays exactly as it was and can be received
// again. Otherwise the bill is emptied, and tables and products are read again, because the status
// of the table and the stock have changed.
void MapaMesasScreen::aposFechamento(bool fechada, const QString& mensagem) {
  recebendo_ = false;
  if (!fechada) {
    emit recebimentoConcluido(false);
    return;
  }
  // Account and lines have to be cleared before what follows. carregarContaAvulsa does nothing
  // while either is left, and selecionarMesa would put leftover pending lines aside for the table
  // that has just been paid.
  comandaAvulsa_.reset();
  itens_.clear();
  clienteNome_.reset();
  observacao_->setText(QString());
  redesenhar();
  carregarContaAvulsa();
  if (modalidade_ == ModalidadeAtendimento::mesas) {
    QPointer<MapaMesasScreen> self(this);
    // once, and gone with the screen if the reload never comes back
    connect(
        this, &MapaMesasScreen::mesasRecarregadas, this,
        [self] {
          // The first table is chosen only after the reload, so it comes with its current status.
          // The connection is made before recarregarMesas is called and serves a single signal;
          // later reloads leave the user's choice alone.
          if (self && !self->mesas_.isEmpty()) self->selecionarMesa(self->mesas_.first());
        },
        Qt::SingleShotConnection);
    recarregarMesas();
  }
  recarregarProdutos();
  if (isVisible())
    AppToast::success(this, mensagem.isEmpty()
                                ? QStringLiteral("Venda finalizada com sucesso! Mesa liberada e estoque atualizado.")
                                : mensagem);
  emit recebimentoConcluido(true);
}

// ---- conference ----

QString MapaMesasScreen::cabecalhoConferencia() const {
  // Gives a heading such as Mesa 7 - Extrato Parcial, or the mode's label in place of the table.
  // Without a selected table a dash stands for the number.
  if (modalidade_ == ModalidadeAtendimento::mesas)
    return QStringLiteral("Mesa ") +
           (mesaSelecionada_ ? QString::number(mesaSelecionada_->numero) : QStringLiteral("—")) +
           QStringLiteral(" - Extrato Parcial");
  return rotuloModo(modalidade_) + QStringLiteral(" - Extrato Parcial");
}

// Composes the printed bill from its arguments alone, so the text can be built without widgets.
// Whether the service charge gets a line depends on the value being present and not on its amount:
// no value leaves the line out, while zero is printed. The delivery fee is different and appears
// only above zero.
QString MapaMesasScreen::textoConferencia(const QString& cabecalho, const QList<ItemComandaView>& itens,
                                          qint64 subtotal, std::optional<qint64> taxaServico, const QString& percentual,
                                          qint64 taxaEntrega, qint64 total) {
  QStringList l;
  l << QStringLiteral("CONFERÊNCIA DE CONSUMO") << cabecalho << QString(40, QLatin1Char('-'));
  for (const auto& i : itens)
    if (!i.cancelado)
      l << QStringLiteral("%1x %2  %3")
               .arg(mmInteiro(i.quantidade), i.descricao,
                    mmDinheiro(RA::totalLinha(i.quantidade, i.precoUnitarioCentavos)));
  l << QString(40, QLatin1Char('-')) << QStringLiteral("Subtotal: ") + mmDinheiro(subtotal);
  if (taxaServico)
    l << QStringLiteral("Taxa de serviço (") + percentual + QStringLiteral("%): ") + mmDinheiro(*taxaServico);
  if (taxaEntrega > 0) l << QStringLiteral("Taxa de Entrega: ") + mmDinheiro(taxaEntrega);
  l << QStringLiteral("TOTAL: ") + mmDinheiro(total) << QStringLiteral("Documento sem valor fiscal");
  return l.join(QLatin1Char('\n'));
}

// Shows the bill for checking and offers to print it. Dialog and printed text are built side by
// side from the same list and totals; a line added to one has to be added to the other by hand.
// Nothing is saved, and pending lines appear as well.
void MapaMesasScreen::imprimirConferencia() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  const QString cab = cabecalhoConferencia();
  v->addWidget(
      mmRotulo(cab, QStringLiteral("font-weight:700;font-size:15px;"), QStringLiteral("cabecalhoConferencia")));
  for (const auto& i : itens_) {
    if (i.cancelado) continue;  // not owed: not on the bill
    auto* h = new QHBoxLayout;
    h->addWidget(mmRotulo(mmInteiro(i.quantidade) + QStringLiteral("x"), QStringLiteral("font-weight:600;")));
    h->addWidget(mmRotulo(i.descricao, QString()), 1);
    h->addWidget(mmRotulo(mmDinheiro(RA::totalLinha(i.quantidade, i.precoUnitarioCentavos)), QString()));
    v->addLayout(h);
  }
  // The bill mentions the charge only when the house uses it and it is switched on here. The same
  // condition decides about the line in the dialog and about the optional value given to
  // textoConferencia.
  const bool comTaxa = taxaServicoLigada_ && config_.taxaServicoAtiva;
  auto linha = [v](const QString& a, const QString& b, const QString& estilo = {}) {
    auto* h = new QHBoxLayout;
    h->addWidget(mmRotulo(a, estilo), 1);
    h->addWidget(mmRotulo(b, estilo));
    v->addLayout(h);
  };
  linha(QStringLiteral("Subtotal:"), mmDinheiro(subtotalCentavos()));
  if (comTaxa)
    linha(QStringLiteral("Taxa de serviço (") + RA::percentual(config_.taxaServicoPercentual) + QStringLiteral("%):"),
          mmDinheiro(taxaServicoCentavos()));
  if (taxaEntregaCentavos() > 0) linha(QStringLiteral("Taxa de Entrega:"), mmDinheiro(taxaEntregaCentavos()));
  linha(QStringLiteral("TOTAL:"), mmDinheiro(totalCentavos()),
        QStringLiteral("font-size:17px;font-weight:700;color:#2563EB;"));
  // Delivery address and expected time are added only to the printed heading; the dialog keeps the
  // short one. Each belongs to its own mode, so an address typed earlier is not printed on a
  // takeaway bill.
  QString cabecalhoImpresso = cab;
  if (modalidade_ == ModalidadeAtendimento::entrega && !enderecoEntregaTexto_.trimmed().isEmpty())
    cabecalhoImpresso += QStringLiteral("\nEntrega: ") + enderecoEntregaTexto_.trimmed();
  if (modalidade_ == ModalidadeAtendimento::retirada && !previsaoTexto_.trimmed().isEmpty())
    cabecalhoImpresso += QStringLiteral("\nPrevisão: ") + previsaoTexto_.trimmed();
  // The text is fixed when the dialog opens, and the print button uses this copy. What comes out
  // of the printer is therefore what was on show, even if a load changes the bill in the meantime.
  const QString texto =
      textoConferencia(cabecalhoImpresso, itens_, subtotalCentavos(),
                       comTaxa ? std::optional<qint64>(taxaServicoCentavos()) : std::nullopt,
                       RA::percentual(config_.taxaServicoPercentual), taxaEntregaCentavos(), totalCentavos());
  QPointer<MapaMesasScreen> self(this);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  auto* imprimir = AppButton::primary(QStringLiteral("Imprimir"), {});
  imprimir->setObjectName(QStringLiteral("imprimirConferencia"));
  imprimir->setIconName(QStringLiteral("print"));
  AppDialog::Options o;
  o.actions = {fechar, imprimir};
  o.maxWidth = 460;
  auto* d = new AppDialog(this, QStringLiteral("Conferência de Consumo (F9)"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoConferencia"));
  QPointer<AppDialog> dp(d);
  fechar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  imprimir->setOnPressed([self, dp, texto] {
    if (dp) dp->accept();
    if (!self) return;
    if (self->deps_.imprimirConferencia) {
      self->deps_.imprimirConferencia(texto);
    } else {
      // The cashier's printer from the configuration is used, and the system's default one if none
      // is set. The name is worked out before the worker starts, which then gets only text and
      // name.
      const QString impressora = self->config_.impressoraCaixa.value_or(ImpressoraBackend::nomePadraoSistema());
      // said once the printer answered, not when the text was handed over
      runInBackground<ResultadoImpressaoRaw>(
          self, [texto, impressora] { return ImpressaoService::instance().imprimirCupom(texto, impressora); },
          [self, texto](ResultadoImpressaoRaw r, std::exception_ptr erro) {
            if (!self) return;
            // Two ways of failing meet here: an exception, and an answer from the printer that is
            // not an acceptance. Both lead to the same notice, which receives the text again, so
            // the content is not lost with the closed dialog.
            if (!erro && r.aceito()) {
              AppToast::success(self, QStringLiteral("Conferência enviada para a impressora!"));
              return;
            }
            AvisoFalhaImpressao::mostrarCupom(self, QStringLiteral("A conferência da mesa não foi impressa"),
                                              erro ? describeException(erro) : r.mensagem, texto,
                                              QStringLiteral("conferencia_mesa.pdf"));
          });
      return;
    }
    AppToast::success(self, QStringLiteral("Conferência enviada para a impressora!"));
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  mmFocoAoFechar(d, this);
  d->openOver();
}

// A key arrives here when the focused child has not used it, or when the screen itself has the
// focus. The shortcuts thus depend on the focus staying inside this screen. Other keys go to the
// base class, so they can travel on to the parent.
void MapaMesasScreen::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F8:
      busca_->input()->setFocus(Qt::ShortcutFocusReason);
      return;
    case Qt::Key_F5:
      abrirRecebimento();
      return;
    case Qt::Key_F9:
      imprimirConferencia();
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

// The order is set right before the base class takes its step, since that step follows Qt's chain.
// Doing it at this moment covers every redraw that happened since the last Tab.
bool MapaMesasScreen::focusNextPrevChild(bool next) {
  // the strip, the bill and the catalogue are drawn anew after each load (and the strip every
  // half minute), landing at the end of Qt's chain: Tab follows the screen's layout instead
  AppKeyboardNavigation::orderFocusByLayout(this);
  return QWidget::focusNextPrevChild(next);
}

// ---- drawing ----

void MapaMesasScreen::redesenhar() {
  // Draws the four changing parts from the current members. It does not filter products or read
  // data, so whoever changes produtos_ or the search calls filtrarProdutos. While the first load
  // is running there is nothing to draw.
  if (carregando_) return;
  construirCabecalho();
  construirFaixa();
  construirComanda();
  construirCatalogo();
}

// Rebuilds the mode buttons, the current mode in the primary style. This often runs from the click
// of one of these very buttons, through alterarModalidade; that works because mmLimpar only
// schedules the old button for deletion and does not destroy it during its own click.
void MapaMesasScreen::construirCabecalho() {
  mmLimpar(modos_->layout(), this);
  QPointer<MapaMesasScreen> self(this);
  for (const MmInfoModo& i : kMmModos) {
    if (!mmModoOferecido(i.modo, config_)) continue;
    const ModalidadeAtendimento modo = i.modo;
    auto* b = modo == modalidade_ ? AppButton::primary(QString::fromUtf8(i.rotulo), {})
                                  : AppButton::secondary(QString::fromUtf8(i.rotulo), {});
    b->setOnPressed([self, modo] {
      if (self) self->alterarModalidade(modo);
    });
    b->setIconName(QString::fromLatin1(i.icone));
    b->setButtonSize(AppButtonSize::small);
    b->setObjectName(QStringLiteral("modo_") + QString::fromUtf8(i.rotulo));
    b->setProperty("atual", modo == modalidade_);
    modos_->layout()->addWidget(b);
  }
}

namespace {

// The strip is one row of tables: Left and Right go from card to card, as Tab does.
class MmSetasNaFaixa final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Finds the strip by going up two levels, from the transparent button to its card and from there
  // to the area with all cards. A change in how cartaoMesa nests these widgets has to be followed
  // here. Keys other than Left and Right are not consumed.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    if (tecla != Qt::Key_Left && tecla != Qt::Key_Right) return false;
    auto* alvo = qobject_cast<QToolButton*>(o);
    QWidget* cartao = alvo ? alvo->parentWidget() : nullptr;
    QWidget* faixa = cartao ? cartao->parentWidget() : nullptr;
    if (!faixa) return false;
    // the cards in the order they were placed, left to right
    const QList<QToolButton*> cartoes = faixa->findChildren<QToolButton*>(QStringLiteral("tocarMesa"));
    // With five tables and the third in focus, the index is 2, so Right goes to 3 and Left to 1.
    // At the last card Right gives 5, which is out of range, and the focus stays where it is.
    const qsizetype i = cartoes.indexOf(alvo) + (tecla == Qt::Key_Right ? 1 : -1);
    if (i >= 0 && i < cartoes.size()) cartoes[i]->setFocus(Qt::TabFocusReason);
    // The arrow is consumed at the ends of the strip too. Passed on, it would reach Qt's own
    // arrow-key handling of buttons and could move the focus somewhere else.
    return true;
  }
};

}  // namespace

// Builds one card: number on top, below it the elapsed time and consumption for an occupied table
// or the name of the status for the others. The colours of the selected table take precedence over
// those of its status, so the status of that card is told by its text.
QWidget* MapaMesasScreen::cartaoMesa(const RestauranteMesaModel& mesa) {
  const bool selecionada = mesaSelecionada_ && mesaSelecionada_->id == mesa.id;
  const MmInfoStatus st = mmInfoStatus(mesa.status);
  auto* c = new QFrame;
  c->setObjectName(QStringLiteral("cartaoMesa"));
  c->setProperty("mesaId", mesa.id);
  c->setProperty("numero", mesa.numero);
  c->setProperty("status", StatusMesaExt::nome(mesa.status));
  c->setFixedSize(86, 78);
  c->setCursor(Qt::PointingHandCursor);
  c->setStyleSheet(QStringLiteral("QFrame#cartaoMesa{background:%1;border:%2px solid %3;border-radius:10px;}")
                       .arg(selecionada ? kMmPrimaria.name() : st.fundo.name(),
                            selecionada ? QStringLiteral("2.5") : QStringLiteral("1.5"),
                            selecionada ? QStringLiteral("#1E3A8A") : st.cor.name()));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(4, 4, 4, 4);
  v->setSpacing(0);
  const QString branco = QStringLiteral("white");
  v->addWidget(mmRotulo(QString::number(mesa.numero),
                        QStringLiteral("font-size:22px;font-weight:800;color:%1;border:none;background:transparent;")
                            .arg(selecionada ? branco : QStringLiteral("#111827"))),
               0, Qt::AlignCenter);
  if (mesa.status == StatusMesa::OCUPADA) {
    v->addWidget(mmRotulo(RA::tempoDecorrido(mesa.abertaEm, agora()),
                          QStringLiteral("font-size:12px;font-weight:600;color:%1;border:none;background:transparent;")
                              .arg(selecionada ? branco : st.cor.name()),
                          QStringLiteral("tempoMesa")),
                 0, Qt::AlignCenter);
    // A table just opened has no consumption yet, and the line is left out so that it does not
    // show an amount of zero.
    if (mesa.totalConsumoCentavos > 0)
      v->addWidget(mmRotulo(mmDinheiro(mesa.totalConsumoCentavos),
                            QStringLiteral("font-size:11px;color:%1;border:none;background:transparent;")
                                .arg(selecionada ? branco : QStringLiteral("#991B1B")),
                            QStringLiteral("consumoMesa")),
                   0, Qt::AlignCenter);
  } else {
    v->addWidget(mmRotulo(QString::fromUtf8(st.rotulo),
                          QStringLiteral("font-size:10px;color:%1;border:none;background:transparent;")
                              .arg(selecionada ? branco : QStringLiteral("#4B5563")),
                          QStringLiteral("statusMesa")),
                 0, Qt::AlignCenter);
  }
  // a click anywhere on the card picks its table
  auto* alvo = new QToolButton(c);
  alvo->setObjectName(QStringLiteral("tocarMesa"));
  // construirFaixa reads this property from the focused button to find the same table again after
  // a redraw. It must be on the button, as the button and not the card has the focus.
  alvo->setProperty("mesaId", mesa.id);
  alvo->setAccessibleName(QStringLiteral("Mesa ") + QString::number(mesa.numero));
  // the kit's ring shows the card under the keyboard, Enter or Space picks it as a click does
  alvo->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;border-radius:10px;}"));
  // The button covers the whole card and must keep the same 86 by 78 as setFixedSize above. It
  // belongs to no layout, and being created last it lies over the labels and receives the clicks.
  alvo->setGeometry(0, 0, 86, 78);
  alvo->installEventFilter(new MmSetasNaFaixa(alvo));
  QPointer<MapaMesasScreen> self(this);
  // The click gets its own copy of the table, because mesas_ is replaced as a whole on each reload
  // and a reference into the old list would be invalid.
  const RestauranteMesaModel copia = mesa;
  connect(alvo, &QToolButton::clicked, this, [self, copia] {
    if (self) self->selecionarMesa(copia);
  });
  return c;
}

void MapaMesasScreen::construirFaixa() {
  auto* l = static_cast<QVBoxLayout*>(faixa_->layout());
  // The scroll position is read from the old strip before it is discarded and set on the new one
  // at the end. Otherwise the periodic redraw would throw the user back to the first tables every
  // half minute.
  int rolagem = rolagemMesas_ ? rolagemMesas_->horizontalScrollBar()->value() : 0;
  // Set to null before the old widgets go, because the modes without a table build no new scroll
  // area. The next call would otherwise ask a deleted object for its position.
  rolagemMesas_ = nullptr;
  // the table that had the focus keeps it on its new card: the keyboard goes on from where it was
  const QWidget* foco = QApplication::focusWidget();
  // Must be read before mmLimpar, which moves the focus to the screen when the focused card is
  // removed. If the focus is outside the strip the text stays empty, and no card asks for it
  // later.
  const QString mesaComFoco = faixa_->isAncestorOf(foco) ? foco->property("mesaId").toString() : QString();
  mmLimpar(l, this);
  QPointer<MapaMesasScreen> self(this);
  if (modalidade_ == ModalidadeAtendimento::mesas && config_.utilizarMesas) {
    auto* linha = new QHBoxLayout;
    rolagemMesas_ = new QScrollArea;
    rolagemMesas_->setObjectName(QStringLiteral("rolagemMesas"));
    rolagemMesas_->setFrameShape(QFrame::NoFrame);
    rolagemMesas_->setWidgetResizable(true);
    rolagemMesas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagemMesas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the chevron scrolls
    rolagemMesas_->setFocusPolicy(Qt::NoFocus);                           // Tab goes from card to card
    rolagemMesas_->setFixedHeight(96);
    auto* area = new QWidget;
    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    for (const auto& m : mesas_) h->addWidget(cartaoMesa(m));
    h->addStretch(1);
    rolagemMesas_->setWidget(area);
    if (!mesaComFoco.isEmpty())
      for (auto* alvo : area->findChildren<QToolButton*>(QStringLiteral("tocarMesa")))
        if (alvo->property("mesaId").toString() == mesaComFoco)
          // once shown: a widget still hidden takes no focus
          QTimer::singleShot(0, alvo, [alvo, self] {
            // By now the focus may have gone to a dialog or another window. The card takes it only
            // if it is still in this screen, where mmLimpar left it, so a redraw by the timer
            // never pulls it out of a dialog.
            QWidget* agora = QApplication::focusWidget();
            if (self && (agora == self || self->isAncestorOf(agora))) alvo->setFocus(Qt::OtherFocusReason);
          });
    linha->addWidget(rolagemMesas_, 1);
    QPointer<QScrollArea> sa(rolagemMesas_);
    // the strip has no scroll bar: a chevron each way, or the first tables are out of reach
    const auto rolar = [sa](int passo) {
      if (!sa) return;
      auto* barra = sa->horizontalScrollBar();
      auto* anim = new QPropertyAnimation(barra, "value", barra);
      anim->setDuration(250);
      anim->setEasingCurve(QEasingCurve::OutCubic);
      anim->setStartValue(barra->value());
      // The target is kept within the range of the scroll bar: from 150 a step of -220 ends at 0
      // and not at -70, and from 400 with a maximum of 500 a step of 220 ends at 500.
      anim->setEndValue(std::clamp(barra->value() + passo, 0, barra->maximum()));
      anim->start(QAbstractAnimation::DeleteWhenStopped);
    };
    auto* antes = mmBotaoIcone(QStringLiteral("chevron_left"), QStringLiteral("Mesas anteriores"), 24);
    antes->setObjectName(QStringLiteral("mesasAnteriores"));
    connect(antes, &QToolButton::clicked, this, [rolar] { rolar(-220); });
    auto* mais = mmBotaoIcone(QStringLiteral("chevron_right"), QStringLiteral("Mais mesas"), 24);
    mais->setObjectName(QStringLiteral("maisMesas"));
    connect(mais, &QToolButton::clicked, this, [rolar] { rolar(220); });
    linha->insertWidget(0, antes);
    linha->addWidget(mais);
    l->addLayout(linha);
    auto* legenda = new QHBoxLayout;
    legenda->addStretch(1);
    for (StatusMesa s : {StatusMesa::LIVRE, StatusMesa::OCUPADA, StatusMesa::AGUARDANDO_FECHAMENTO,
                         StatusMesa::RESERVADA, StatusMesa::INDISPONIVEL}) {
      const MmInfoStatus st = mmInfoStatus(s);
      legenda->addWidget(mmRotulo(QStringLiteral("●"), QStringLiteral("color:%1;font-size:14px;").arg(st.cor.name())));
      legenda->addWidget(mmRotulo(QString::fromUtf8(st.rotulo), QStringLiteral("color:#4B5563;font-size:12px;")));
      legenda->addSpacing(10);
    }
    legenda->addStretch(1);
    l->addLayout(legenda);
    // The new scroll bar does not know its range until the layout has run, and a value set now
    // would be cut to the current maximum. The zero timer sets it after that; the QPointer covers
    // another redraw in between.
    QTimer::singleShot(0, rolagemMesas_, [sa, rolagem] {
      if (sa) sa->horizontalScrollBar()->setValue(rolagem);
    });
    return;
  }
  // the banner of the modes without a table
  auto* banner = new QFrame;
  banner->setObjectName(QStringLiteral("bannerModalidade"));
  banner->setStyleSheet(
      QStringLiteral("QFrame#bannerModalidade{background:#EFF6FF;border:1px solid #BFDBFE;border-radius:10px;}"));
  auto* h = new QHBoxLayout(banner);
  h->setContentsMargins(12, 8, 12, 8);
  for (const MmInfoModo& i : kMmModos)
    if (i.modo == modalidade_) {
      auto* chip = AppButton::primary(QString::fromUtf8(i.rotulo), {});
      chip->setIconName(QString::fromLatin1(i.icone));
      chip->setButtonSize(AppButtonSize::small);
      h->addWidget(chip);
    }
  if (modalidade_ == ModalidadeAtendimento::entrega) {
    // what is typed lives in the screen's state: the strip's redraw shows it again, never wipes it
    AppTextField::Options oe;
    oe.hint = QStringLiteral("Endereço de entrega...");
    oe.initialValue = enderecoEntregaTexto_;
    oe.onChanged = [self](const QString& t) {
      if (self) self->enderecoEntregaTexto_ = t;
    };
    auto* endereco = new AppTextField(oe);
    endereco->setObjectName(QStringLiteral("enderecoEntrega"));
    h->addWidget(endereco, 2);
    AppTextField::Options of;
    of.label = QStringLiteral("Taxa (R$)");
    of.initialValue = taxaEntregaTexto_;
    // Typing the fee redraws the bill with its totals but not the banner. Redrawing the banner
    // would replace the field that is being typed in and lose the cursor after each character.
    of.onChanged = [self](const QString& t) {
      if (!self) return;
      self->taxaEntregaTexto_ = t;
      self->construirComanda();
    };
    auto* taxa = new AppTextField(of);
    taxa->setObjectName(QStringLiteral("taxaEntrega"));
    h->addWidget(taxa, 1);
  } else if (modalidade_ == ModalidadeAtendimento::retirada) {
    AppTextField::Options on;
    on.hint = QStringLiteral("Nome do cliente para retirada...");
    on.initialValue = clienteRetiradaTexto_;
    // The takeaway name is stored twice: as typed, to fill the field again after a redraw, and
    // trimmed as the customer of the bill, which the button shows and the order carries. Here too
    // only the bill is redrawn.
    on.onChanged = [self](const QString& t) {
      if (!self) return;
      self->clienteRetiradaTexto_ = t;
      self->clienteNome_ = t.trimmed();
      self->construirComanda();
    };
    auto* nome = new AppTextField(on);
    nome->setObjectName(QStringLiteral("clienteRetirada"));
    h->addWidget(nome, 2);
    AppTextField::Options op;
    op.label = QStringLiteral("Previsão");
    op.initialValue = previsaoTexto_;
    op.onChanged = [self](const QString& t) {
      if (self) self->previsaoTexto_ = t;
    };
    auto* previsao = new AppTextField(op);
    previsao->setObjectName(QStringLiteral("previsaoRetirada"));
    h->addWidget(previsao, 1);
  } else {
    h->addWidget(mmRotulo(QStringLiteral("Atendimento direto no balcão sem abertura de mesa"),
                          QStringLiteral("color:#1E3A8A;font-weight:600;"), QStringLiteral("textoBalcao")),
                 1);
  }
  l->addWidget(banner);
}

// Draws one line of the bill. The buttons keep the index of the row, which fits because
// construirComanda rebuilds all rows from itens_; the functions they call still check the range.
// The tag tells cancelled from sent, and a line without a tag is pending.
QWidget* MapaMesasScreen::linhaComanda(int indice, const ItemComandaView& item) {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("linhaComanda"));
  w->setProperty("itemId", item.id);
  w->setStyleSheet(QStringLiteral("QFrame#linhaComanda{border-bottom:1px solid #F3F4F6;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 6, 0, 6);
  QPointer<MapaMesasScreen> self(this);
  auto* qtd = new QToolButton;
  qtd->setObjectName(QStringLiteral("quantidadeLinha"));
  qtd->setText(mmInteiro(item.quantidade));
  qtd->setFixedSize(34, 30);
  qtd->setStyleSheet(
      QStringLiteral("QToolButton{background:#F3F4F6;border:1px solid #E5E7EB;border-radius:6px;font-weight:700;}"
                     "QToolButton:focus{border:2px solid #2563EB;}"));
  connect(qtd, &QToolButton::clicked, this, [self, indice] {
    if (self) self->abrirAjusteQuantidade(indice);
  });
  h->addWidget(qtd);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(0);
  auto* desc =
      mmRotulo(item.descricao, QStringLiteral("font-weight:700;color:%1;").arg(item.cancelado ? "#9CA3AF" : "#111827"),
               QStringLiteral("descricaoLinha"));
  w->setProperty("cancelado", item.cancelado);
  // A cancelled line keeps its place and its amount, struck out, while subtotalCentavos leaves it
  // out. The amounts visible in the rows can therefore add up to more than the subtotal. Both of
  // its buttons are disabled.
  if (item.cancelado) {
    // cancelled in the kitchen: on the comanda for the record, struck out, not on the bill
    QFont f = desc->font();
    f.setStrikeOut(true);
    desc->setFont(f);
    qtd->setEnabled(false);
  }
  textos->addWidget(desc);
  auto* sub = new QHBoxLayout;
  sub->addWidget(mmRotulo(item.subtitulo, QStringLiteral("color:#6B7280;font-size:11px;")));
  if (item.cancelado)
    sub->addWidget(
        mmRotulo(QStringLiteral("Cancelado"),
                 QStringLiteral("color:#991B1B;background:#FEE2E2;border-radius:4px;padding:0 4px;font-size:10px;"),
                 QStringLiteral("tagCancelado")));
  else if (item.jaSalvoNoBanco)
    sub->addWidget(
        mmRotulo(QStringLiteral("Enviado"),
                 QStringLiteral("color:#166534;background:#DCFCE7;border-radius:4px;padding:0 4px;font-size:10px;"),
                 QStringLiteral("tagEnviado")));
  sub->addStretch(1);
  textos->addLayout(sub);
  h->addLayout(textos, 1);
  auto* total = mmRotulo(mmDinheiro(RA::totalLinha(item.quantidade, item.precoUnitarioCentavos)),
                         QStringLiteral("font-weight:600;color:%1;").arg(item.cancelado ? "#9CA3AF" : "#111827"),
                         QStringLiteral("totalLinha"));
  if (item.cancelado) {
    QFont f = total->font();
    f.setStrikeOut(true);
    total->setFont(f);
  }
  h->addWidget(total);
  auto* lixo = mmBotaoIcone(QStringLiteral("delete"), QStringLiteral("Remover"), 18);
  lixo->setObjectName(QStringLiteral("removerLinha"));
  lixo->setEnabled(!item.cancelado);
  // Despite the bin icon this takes off one unit at a time, through removerOuDecrementar. On a
  // sent line it asks for a reason first.
  connect(lixo, &QToolButton::clicked, this, [self, indice] {
    if (self) self->removerOuDecrementar(indice);
  });
  h->addWidget(lixo);
  return w;
}

// Rebuilds title, customer button, lines, totals and action buttons from the members. It is the
// common last step of whatever changes the bill, so amounts are worked out here anew and not
// carried along. Rebuilding also takes the loading state of the send button from enviando_.
void MapaMesasScreen::construirComanda() {
  if (carregando_) return;
  QString titulo = QStringLiteral("COMANDA / ");
  if (modalidade_ == ModalidadeAtendimento::mesas)
    titulo +=
        mesaSelecionada_ ? QStringLiteral("MESA ") + QString::number(mesaSelecionada_->numero) : QStringLiteral("MESA");
  else
    titulo += rotuloModo(modalidade_);
  tituloComanda_->setText(titulo);
  chipCliente_->setLabel(clienteNome_ && !clienteNome_->isEmpty() ? *clienteNome_ : QStringLiteral("+ Cliente"));

  mmLimpar(listaComanda_, this);
  if (itens_.isEmpty()) {
    auto* vazio = new QWidget;
    vazio->setObjectName(QStringLiteral("comandaVazia"));
    auto* v = new QVBoxLayout(vazio);
    MaterialIcons::ensureLoaded();
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("restaurant")));
    icone->setFont(MaterialIcons::font(40));
    icone->setStyleSheet(QStringLiteral("color:#D1D5DB;"));
    v->addWidget(icone, 0, Qt::AlignCenter);
    v->addWidget(mmRotulo(QStringLiteral("Comanda vazia"), QStringLiteral("font-weight:700;color:#6B7280;")), 0,
                 Qt::AlignCenter);
    v->addWidget(mmRotulo(QStringLiteral("Adicione itens clicando em (+) no catálogo"),
                          QStringLiteral("color:#9CA3AF;font-size:12px;")),
                 0, Qt::AlignCenter);
    listaComanda_->addWidget(vazio);
  } else {
    for (int i = 0; i < itens_.size(); ++i) listaComanda_->addWidget(linhaComanda(i, itens_[i]));
  }
  listaComanda_->addStretch(1);

  auto* tl = static_cast<QVBoxLayout*>(totais_->layout());
  mmLimpar(tl, this);
  QPointer<MapaMesasScreen> self(this);
  auto linha = [tl](const QString& a, const QString& b, const QString& nome, const QString& estilo = {}) {
    auto* h = new QHBoxLayout;
    h->addWidget(mmRotulo(a, estilo), 1);
    h->addWidget(mmRotulo(b, estilo, nome));
    tl->addLayout(h);
  };
  linha(QStringLiteral("Subtotal"), mmDinheiro(subtotalCentavos()), QStringLiteral("valorSubtotal"));
  // The row with the switch exists only if the house charges for service. The amount next to it is
  // shown with the switch off as well, so the row does not jump when it is toggled.
  if (config_.taxaServicoAtiva) {
    auto* h = new QHBoxLayout;
    auto* caixa = new QCheckBox(QStringLiteral("Taxa de serviço (") + RA::percentual(config_.taxaServicoPercentual) +
                                QStringLiteral("%)"));
    caixa->setObjectName(QStringLiteral("alternarTaxaServico"));
    caixa->setChecked(taxaServicoLigada_);
    // Toggling redraws the totals and with them this very check box. The zero timer lets its click
    // finish first. clicked reacts to the user only, so setChecked above does not set off a
    // toggle.
    connect(caixa, &QCheckBox::clicked, this, [self] {
      if (self)
        QTimer::singleShot(0, self, [self] {
          if (self) self->alternarTaxaServico();
        });
    });
    h->addWidget(caixa, 1);
    h->addWidget(mmRotulo(mmDinheiro(taxaServicoCentavos()), QString(), QStringLiteral("valorTaxaServico")));
    tl->addLayout(h);
  }
  if (taxaEntregaCentavos() > 0)
    linha(QStringLiteral("Taxa de Entrega"), mmDinheiro(taxaEntregaCentavos()), QStringLiteral("valorTaxaEntrega"));
  linha(QStringLiteral("TOTAL"), mmDinheiro(totalCentavos()), QStringLiteral("valorTotal"),
        QStringLiteral("font-size:20px;font-weight:800;color:#2563EB;"));
  // Without a kitchen the button is missing, but pending lines are not stuck: abrirRecebimento
  // writes them before the payment.
  if (config_.utilizarCozinha) {
    auto* enviar = AppButton::primary(QStringLiteral("Enviar para Cozinha"), [self] {
      if (self) self->enviarPedidoParaCozinha();
    });
    enviar->setObjectName(QStringLiteral("botaoEnviarCozinha"));
    enviar->setIconName(QStringLiteral("soup_kitchen"));
    enviar->setFullWidth(true);
    enviar->setLoading(enviando_);
    tl->addWidget(enviar);
  }
  auto* botoes = new QHBoxLayout;
  auto* imprimir = AppButton::secondary(QStringLiteral("Imprimir"), [self] {
    if (self) self->imprimirConferencia();
  });
  imprimir->setObjectName(QStringLiteral("botaoImprimirConferencia"));
  imprimir->setIconName(QStringLiteral("print"));
  imprimir->setShortcutLabel(QStringLiteral("F9"));
  imprimir->setFullWidth(true);
  auto* receber = AppButton::primary(QStringLiteral("Receber"), [self] {
    if (self) self->abrirRecebimento();
  });
  receber->setObjectName(QStringLiteral("botaoReceber"));
  receber->setIconName(QStringLiteral("check_circle"));
  receber->setShortcutLabel(QStringLiteral("F5"));
  receber->setFullWidth(true);
  receber->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
  botoes->addWidget(imprimir, 1);
  botoes->addWidget(receber, 1);
  tl->addLayout(botoes);
}

QWidget* MapaMesasScreen::linhaProduto(const QVariantMap& p) {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("linhaProduto"));
  w->setProperty("produtoId", p.value(QStringLiteral("id")).toString());
  w->setStyleSheet(QStringLiteral("QFrame#linhaProduto{border-bottom:1px solid #F3F4F6;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 6, 0, 6);
  const QString desc = p.value(QStringLiteral("descricao")).toString();
  if (config_.exibirImagensProdutos) {
    const QString foto = p.value(QStringLiteral("foto_path")).toString();
    auto* tile = new QLabel;
    tile->setObjectName(QStringLiteral("miniaturaProduto"));
    tile->setFixedSize(36, 36);
    if (!foto.isEmpty() && QFileInfo::exists(foto)) {
      // The picture is scaled to cover the tile, not to fit into it: a photo of 200 by 100 becomes
      // 72 by 36, and the label shows only part of it. Square photos are shown whole.
      tile->setPixmap(QPixmap(foto).scaled(36, 36, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      tile->setProperty("foto", true);
    } else {
      const QString d = desc.toLower();
      QString cor = QStringLiteral("#F59E0B");
      QString icone = QStringLiteral("restaurant");
      auto tem = [&d](std::initializer_list<const char*> cs) {
        for (const char* c : cs)
          if (d.contains(QString::fromUtf8(c))) return true;
        return false;
      };
      // Without a photo, colour and icon are guessed from words in the lower-case description. The
      // first group that matches wins, so the order counts: a dish called batata frita com carne
      // is shown as meat, as that group is asked before the potatoes. Word beginnings such as feij
      // catch several forms.
      if (tem({"picanha", "carne", "filé"})) {
        cor = QStringLiteral("#DC2626");
        icone = QStringLiteral("kebab_dining");
      } else if (tem({"arroz", "feij"})) {
        cor = QStringLiteral("#D97706");
        icone = QStringLiteral("rice_bowl");
      } else if (tem({"frita", "batata"})) {
        cor = QStringLiteral("#F59E0B");
        icone = QStringLiteral("lunch_dining");
      } else if (tem({"coca", "suco", "bebida"})) {
        cor = QStringLiteral("#EF4444");
        icone = QStringLiteral("local_bar");
      } else if (tem({"doce", "pudim"})) {
        cor = QStringLiteral("#0284C7");
        icone = QStringLiteral("cake");
      }
      MaterialIcons::ensureLoaded();
      tile->setText(MaterialIcons::glyph(icone));
      tile->setFont(MaterialIcons::font(20));
      tile->setAlignment(Qt::AlignCenter);
      tile->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;").arg(cor));
      tile->setProperty("cor", cor);
    }
    h->addWidget(tile);
  }
  auto* textos = new QVBoxLayout;
  textos->setSpacing(0);
  textos->addWidget(mmRotulo(desc.isEmpty() ? QStringLiteral("Produto") : desc,
                             QStringLiteral("font-weight:700;color:#111827;"), QStringLiteral("descricaoProduto")));
  const QString unidade = p.value(QStringLiteral("unidade")).toString();
  textos->addWidget(mmRotulo(unidade.isEmpty() || unidade == QLatin1String("UN") ? RA::subtitulo(desc) : unidade,
                             QStringLiteral("color:#6B7280;font-size:11px;"), QStringLiteral("subtituloProduto")));
  auto* bloco = new QWidget;
  bloco->setLayout(textos);
  h->addWidget(bloco, 4);
  const QVariant codigo = p.value(QStringLiteral("codigo_interno"));
  h->addWidget(mmRotulo(codigo.isNull() || codigo.toString().isEmpty() ? QStringLiteral("—") : codigo.toString(),
                        QStringLiteral("color:#4B5563;")),
               1);
  auto* preco = mmRotulo(mmDinheiro(p.value(QStringLiteral("preco_venda_centavos")).toLongLong()),
                         QStringLiteral("font-weight:600;"), QStringLiteral("precoProduto"));
  preco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  h->addWidget(preco, 1);
  const QVariant est = p.value(QStringLiteral("estoque"));
  // A product without a stock value is treated as 999, and from 900 upwards the column shows the
  // infinity sign. A product that really has 900 or more is shown the same way; 899 still appears
  // as a number.
  const double estoque = est.isNull() || !est.isValid() ? 999 : est.toDouble();
  // An otherwise empty product that carries just unit and weighing type. textoQuantidade takes a
  // product and not the two values, and needs them to write the stock in the fitting form.
  ProdutoModel medida;
  medida.unidade = unidade;
  medida.tipoPesagem = p.value(QStringLiteral("tipo_pesagem")).toString();
  h->addWidget(
      mmRotulo(estoque >= 900 ? QStringLiteral("∞") : ProdutoBuscaInteligenteService::textoQuantidade(medida, estoque),
               QStringLiteral("color:#4B5563;"), QStringLiteral("estoqueProduto")),
      1);
  QPointer<MapaMesasScreen> self(this);
  // The row is copied for the click, since the reference points into filtrados_, which is refilled
  // on each keystroke in the search field.
  const QVariantMap copia = p;
  auto* mais = new QToolButton;
  mais->setObjectName(QStringLiteral("adicionarProduto"));
  mais->setText(QStringLiteral("+"));
  mais->setFixedSize(30, 30);
  mais->setCursor(Qt::PointingHandCursor);
  mais->setStyleSheet(QStringLiteral(
      "QToolButton{background:#2563EB;color:white;border:none;border-radius:6px;font-size:18px;font-weight:700;}"));
  connect(mais, &QToolButton::clicked, this, [self, copia] {
    if (self) self->adicionarItem(copia);
  });
  h->addWidget(mais);
  return w;
}

// Rebuilds the category buttons and the product rows from filtrados_. It runs after each change of
// search or category; the search field is outside the two parts emptied here and so keeps focus
// and cursor while someone types.
void MapaMesasScreen::construirCatalogo() {
  if (carregando_) return;
  mmLimpar(pills_->layout(), this);
  QPointer<MapaMesasScreen> self(this);
  for (const MmPill& p : kMmPills) {
    const QString chave = QString::fromLatin1(p.chave);
    auto* b = chave == categoria_ ? AppButton::primary(QString::fromUtf8(p.rotulo), {})
                                  : AppButton::secondary(QString::fromUtf8(p.rotulo), {});
    b->setOnPressed([self, chave] {
      if (self) self->selecionarCategoria(chave);
    });
    b->setIconName(QString::fromLatin1(p.icone));
    b->setButtonSize(AppButtonSize::small);
    b->setObjectName(QStringLiteral("categoria_") + chave);
    pills_->layout()->addWidget(b);
  }
  static_cast<QHBoxLayout*>(pills_->layout())->addStretch(1);
  mmLimpar(listaProdutos_, this);
  // The same message appears for an empty catalogue and for a search without a match, since only
  // the filtered list is looked at.
  if (filtrados_.isEmpty()) {
    auto* vazio = new QWidget;
    vazio->setObjectName(QStringLiteral("catalogoVazio"));
    auto* v = new QVBoxLayout(vazio);
    MaterialIcons::ensureLoaded();
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("search_off")));
    icone->setFont(MaterialIcons::font(36));
    icone->setStyleSheet(QStringLiteral("color:#D1D5DB;"));
    v->addWidget(icone, 0, Qt::AlignCenter);
    v->addWidget(mmRotulo(QStringLiteral("Nenhum produto encontrado."), QStringLiteral("color:#6B7280;")), 0,
                 Qt::AlignCenter);
    listaProdutos_->addWidget(vazio);
  } else {
    for (const DbRow& p : filtrados_) listaProdutos_->addWidget(linhaProduto(p));
  }
  // The stretch at the end collects the free height, so that a few products stay at the top with
  // their normal row height and are not spread over the whole panel.
  listaProdutos_->addStretch(1);
}
