/*
 * Shows the notifications page as a stack of two views: a listing that is built once and refilled,
 * and a detail page built anew for each notification opened. Filter changes go to the provider
 * through aplicarFiltros, and the table is redrawn when the provider emits changed. selecionada_
 * says which notification the detail shows; it has to be set before montarDetalhe and is cleared
 * on the way back. Resolving a notification first marks it as read through the provider, then
 * writes through the repository in the background, and the detail changes only after that write
 * succeeds.
 */
#include "screens/notificacoes/notificacoes_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/material_icon_pixmap.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "providers/notificacao_provider.h"
#include "repositories/notificacao_repository.h"
#include "screens/notificacoes/notificacoes_apresentacao.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/page/app_page_header.h"

namespace Ap = NotificacoesApresentacao;

namespace {

// A row that opens on a click.
QLabel* ntTexto(const QString& t, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(estilo);
  return l;
}

QFrame* ntSeparador(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background:#E2E8F0; border:none;"));
  return f;
}

// Tells a missing or null entry from one that has a value; an empty, non-null string still counts
// as filled.
bool ntPreenchido(const QVariantMap& item, const QString& chave) {
  return item.contains(chave) && !item.value(chave).isNull();
}

// The order matters: the combo box lists these after "Todas as categorias", and its handler turns
// a position back into a category through this list.
const QList<NotificacaoCategoria> kNtCategorias{NotificacaoCategoria::fiscal,  NotificacaoCategoria::financeiro,
                                                NotificacaoCategoria::estoque, NotificacaoCategoria::equipamentos,
                                                NotificacaoCategoria::vendas,  NotificacaoCategoria::sistema};

}  // namespace

NotificacoesScreen::NotificacoesScreen(Dependencies deps, std::optional<NotificacaoModel> notificacaoInicial,
                                       QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), selecionada_(std::move(notificacaoInicial)) {
  setObjectName(QStringLiteral("notificacoesScreen"));
  // Callers may leave the repository out; marcarComoResolvida uses it without a null check, so it
  // is filled in here.
  if (!deps_.repositorio) deps_.repositorio = std::make_shared<NotificacaoRepository>();
  pilha_ = new QStackedLayout(this);
  listagem_ = new QWidget(this);
  pilha_->addWidget(listagem_);
  // Has to run before atualizarListagem, which uses the button, the chips and the table layout
  // created in it.
  montarListagem();
  // Escape as the header's "Voltar" says: from the detail to the listing, from there out
  AppScreenShortcutActions atalhos;
  atalhos.onBack = [this] {
    if (detalhe_ && pilha_->currentWidget() == detalhe_)
      voltarParaListagem();
    else if (deps_.onVoltar)
      deps_.onVoltar();
  };
  new AppScreenShortcuts(this, atalhos);
  if (deps_.provider) {
    // This connection is what keeps the table current: marking, filtering and reloading do not
    // redraw it themselves, they rely on the provider's signal.
    connect(deps_.provider.data(), &NotificacaoProvider::changed, this, [this] { atualizarListagem(); });
    connect(deps_.provider.data(), &NotificacaoProvider::falhaAoMarcar, this,
            [this](const QString& mensagem) { AppToast::error(this, mensagem); });
  }
  // Draws what the provider holds at this moment. No load is requested here; the screen's own
  // filters reach the provider only once aplicarFiltros runs.
  atualizarListagem();
  if (selecionada_) {
    montarDetalhe();
    // the popover's choice: read once more after the first frame
    QPointer<NotificacaoProvider> prov = deps_.provider;
    // The id is copied because the user may go back, which clears selecionada_, before the timer
    // fires. With this as the timer's context, the call is dropped if the screen is destroyed
    // first.
    const QString id = selecionada_->id;
    QTimer::singleShot(0, this, [prov, id] {
      if (prov) prov->marcarComoLida(id);
    });
  }
}

NotificacoesScreen::~NotificacoesScreen() = default;

// Local time for the labels, from the injected clock when there is one. It is also the moment
// written into resolvidoEm after a resolve.
QDateTime NotificacoesScreen::agora() const {
  return (deps_.clock ? deps_.clock->now() : QDateTime::currentDateTimeUtc()).toLocalTime();
}

// Builds the fixed parts of the listing and runs once. Texts and styles that depend on data, such
// as the chip counts, are left to atualizarListagem.
void NotificacoesScreen::montarListagem() {
  auto* col = new QVBoxLayout(listagem_);
  col->setContentsMargins(24, 0, 24, 16);
  col->setSpacing(14);

  marcarTodas_ = AppButton::secondary(QStringLiteral("Marcar todas como lidas"), [this] {
    if (deps_.provider) deps_.provider->marcarTodasComoLidas();
  });
  marcarTodas_->setObjectName(QStringLiteral("notificacoesMarcarTodas"));
  marcarTodas_->setIconName(QStringLiteral("done_all"));
  // Asks the provider again with the filters now in force, so a refresh does not reset them.
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [this] { aplicarFiltros(); });
  atualizar->setObjectName(QStringLiteral("notificacoesAtualizar"));
  atualizar->setIconName(QStringLiteral("refresh"));
  AppPageHeader::Options h;
  h.title = QStringLiteral("Notificações");
  h.subtitle = QStringLiteral("Acompanhe os avisos e eventos importantes do seu sistema.");
  h.onBack = [this] {
    if (deps_.onVoltar) deps_.onVoltar();
  };
  h.backInTitle = true;
  h.extraActions = {marcarTodas_, atualizar};
  col->addWidget(new AppPageHeader(h, listagem_));

  auto* barra = new QHBoxLayout;
  barra->setSpacing(8);
  const QStringList rotulos{QStringLiteral("Todas"), QStringLiteral("Não lidas"), QStringLiteral("Lidas")};
  // The chip's position is the filter value: 0 all, 1 unread, 2 read. aplicarFiltros tests for 1
  // and 2, and atualizarListagem lists its counter keys and labels in this same order, so the
  // three places have to change together.
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(rotulos.at(i), listagem_);
    chip->setObjectName(QStringLiteral("notificacoesChip%1").arg(i));
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QPushButton::clicked, this, [this, i] {
      // A click on the active chip does not load again; "Atualizar" is there for that.
      if (filtroLeitura_ == i) return;
      filtroLeitura_ = i;
      aplicarFiltros();
    });
    chips_ << chip;
    barra->addWidget(chip);
  }
  barra->addStretch();
  categorias_ = new QComboBox(listagem_);
  categorias_->setObjectName(QStringLiteral("notificacoesCategoria"));
  categorias_->setMinimumWidth(200);
  categorias_->addItem(QStringLiteral("Todas as categorias"));
  for (NotificacaoCategoria c : kNtCategorias) {
    const auto cat = Ap::categoria(c);
    categorias_->addItem(MaterialIcons::glyphIcon(cat.icone, cat.destaque, 20, 18), cat.rotulo, static_cast<int>(c));
  }
  // activated fires on the user's choice and not when code changes the index. Position 0 means no
  // category filter, and the rest are shifted by one: position 2 reads kNtCategorias.at(1), which
  // is financeiro.
  connect(categorias_, &QComboBox::activated, this, [this](int indice) {
    categoria_ = indice <= 0 ? std::nullopt : std::optional<NotificacaoCategoria>(kNtCategorias.at(indice - 1));
    aplicarFiltros();
  });
  barra->addWidget(categorias_);
  AppSearchField::Options b;
  b.hint = QStringLiteral("Buscar nas notificações...");
  b.f1Prefix = false;
  b.debounceMs = 0;
  b.onChanged = [this](const QString& t) {
    // Loads only when the text really differs from the last one applied. With no debounce set on
    // the field, this comparison is the screen's own guard against repeated loads.
    if (t == textoBusca_) return;
    textoBusca_ = t;
    aplicarFiltros();
  };
  busca_ = new AppSearchField(b, listagem_);
  busca_->setObjectName(QStringLiteral("notificacoesBusca"));
  busca_->setMinimumWidth(280);
  barra->addWidget(busca_);
  col->addLayout(barra);

  auto* rolagem = new QScrollArea(listagem_);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  tabela_ = new QWidget(rolagem);
  tabela_->setObjectName(QStringLiteral("notificacoesTabela"));
  tabela_->setStyleSheet(QStringLiteral("QWidget#notificacoesTabela { background:#FFFFFF; }"));
  tabelaLayout_ = new QVBoxLayout(tabela_);
  tabelaLayout_->setContentsMargins(0, 0, 0, 0);
  tabelaLayout_->setSpacing(0);
  rolagem->setWidget(tabela_);
  col->addWidget(rolagem, 1);
}

// Translates the screen's filter state into the provider's call. Unread travels as the first
// argument and read as apenasLidas, so at most one of them is true, and with chip 0 both are
// false. An empty search leaves filtroTexto unset instead of filtering by an empty text.
void NotificacoesScreen::aplicarFiltros() {
  if (!deps_.provider) return;
  FiltroNotificacoes f;
  f.apenasLidas = filtroLeitura_ == 2;
  f.categoria = categoria_;
  if (!textoBusca_.isEmpty()) f.filtroTexto = textoBusca_;
  deps_.provider->carregarNotificacoes(filtroLeitura_ == 1, f);
}

// Builds one row. The handler holds its own copy of n, since the row can outlive the list it was
// made from.
QWidget* NotificacoesScreen::linha(const NotificacaoModel& n, QWidget* parent) {
  auto* row = new AppClickableFrame(
      [this, n] {
        if (deps_.provider) deps_.provider->marcarComoLida(n.id);
        // The detail opens at once with a copy already set as read, without waiting for the
        // provider to finish marking it. If marking fails, falhaAoMarcar brings up a toast.
        abrirDetalhe(n.copyWith({.lida = true}));
      },
      parent);
  row->setObjectName(QStringLiteral("notificacaoLinha"));
  row->setProperty("notificacaoId", n.id);
  // The selector names the row's object name, so background and border stay off the labels inside
  // it; renaming the object would lose the style.
  row->setStyleSheet(
      QStringLiteral("QFrame#notificacaoLinha { background:#FFFFFF; border-bottom:1px solid #E2E8F0; }"
                     "QFrame#notificacaoLinha:hover { background:#F8FAFC; }"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 14, 10);
  h->setSpacing(12);
  h->addWidget(Ap::iconeCategoria(n.categoria, 36, row));
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  const QString peso = n.lida ? QStringLiteral("500") : QStringLiteral("700");
  auto* titulo = ntTexto(n.titulo, QStringLiteral("font-size:13px; font-weight:%1; color:#0F172A;").arg(peso), row);
  titulo->setObjectName(QStringLiteral("notificacaoTitulo"));
  textos->addWidget(titulo);
  auto* msg = ntTexto(QString(),
                      QStringLiteral("font-size:12px; color:%1; font-weight:%2;")
                          .arg(n.lida ? QStringLiteral("#64748B") : QStringLiteral("#334155"),
                               n.lida ? QStringLiteral("400") : QStringLiteral("600")),
                      row);
  // Cut to a single line of 560 pixels whatever the window's width; the tooltip holds the whole
  // message.
  msg->setText(msg->fontMetrics().elidedText(n.mensagem, Qt::ElideRight, 560));
  msg->setToolTip(n.mensagem);
  textos->addWidget(msg);
  h->addLayout(textos, 1);
  if (!n.lida) {
    auto* ponto = ntTexto(QString(), QStringLiteral("background:#DC2626; border-radius:4px;"), row);
    ponto->setObjectName(QStringLiteral("notificacaoPonto"));
    ponto->setFixedSize(8, 8);
    h->addWidget(ponto);
  }
  auto* data = ntTexto(Ap::dataHoraPagina(n.criadoEm, agora()),
                       QStringLiteral("font-size:12px; color:%1; font-weight:%2;")
                           .arg(n.lida ? QStringLiteral("#94A3B8") : QStringLiteral("#334155"),
                                n.lida ? QStringLiteral("400") : QStringLiteral("600")),
                       row);
  data->setObjectName(QStringLiteral("notificacaoData"));
  // The same minimum width as the "Data e Hora" heading, so that the column lines up.
  data->setMinimumWidth(130);
  h->addWidget(data);
  auto* seta = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right")), row);
  seta->setFont(MaterialIcons::font(20));
  seta->setStyleSheet(QStringLiteral("color:#94A3B8;"));
  h->addWidget(seta);
  return row;
}

// Redraws the listing from the provider: button, chips, then exactly one of loading, empty state
// or table. It may run while the detail is in front; it does not touch the stack.
void NotificacoesScreen::atualizarListagem() {
  NotificacaoProvider* p = deps_.provider.data();
  const int naoLidas = p ? p->naoLidas() : 0;
  marcarTodas_->setVisible(naoLidas > 0);
  const QMap<QString, int> cont = p ? p->contadores() : QMap<QString, int>{};
  const QStringList chaves{QStringLiteral("todas"), QStringLiteral("naoLidas"), QStringLiteral("lidas")};
  const QStringList rotulos{QStringLiteral("Todas"), QStringLiteral("Não lidas"), QStringLiteral("Lidas")};
  for (int i = 0; i < chips_.size(); ++i) {
    QPushButton* chip = chips_.at(i);
    // A counter the provider does not supply shows as 0. A chip reads, for example, "Não lidas
    // (3)".
    chip->setText(QStringLiteral("%1 (%2)").arg(rotulos.at(i)).arg(cont.value(chaves.at(i), 0)));
    const bool ativo = i == filtroLeitura_;
    chip->setProperty("selecionado", ativo);
    chip->setStyleSheet(ativo ? QStringLiteral("QPushButton { background:#2563EB; color:#FFFFFF; font-weight:bold; "
                                               "border:none; border-radius:16px; padding:6px 14px; }")
                              : QStringLiteral("QPushButton { background:#FFFFFF; color:#334155; border:1px solid "
                                               "#CBD5E1; border-radius:16px; padding:6px 14px; }"));
  }

  // Takes the layout apart item by item; deleting an item leaves its widget alive, and stretches
  // have no widget. The widgets go by deleteLater because this can run from within a row's own
  // click, when marking as read makes the provider emit changed.
  while (QLayoutItem* item = tabelaLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Checked before the list, so a load in progress shows neither old rows nor the empty state.
  if (p && p->carregando()) {
    auto* carregando = new AppLoadingIndicator(QStringLiteral("Carregando notificações..."), 28, tabela_);
    carregando->setObjectName(QStringLiteral("notificacoesCarregando"));
    tabelaLayout_->addWidget(carregando, 0, Qt::AlignCenter);
    tabelaLayout_->addStretch();
    return;
  }
  const QList<NotificacaoModel> lista = p ? p->notificacoes() : QList<NotificacaoModel>{};
  // Also the outcome without a provider, since the list is then empty.
  if (lista.isEmpty()) {
    auto* vazio = new QWidget(tabela_);
    vazio->setObjectName(QStringLiteral("notificacoesVazio"));
    auto* v = new QVBoxLayout(vazio);
    v->setContentsMargins(0, 60, 0, 60);
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("notifications_off")), vazio);
    icone->setFont(MaterialIcons::font(48));
    icone->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    icone->setAlignment(Qt::AlignCenter);
    v->addWidget(icone);
    auto* t1 = ntTexto(QStringLiteral("Nenhuma notificação encontrada"),
                       QStringLiteral("font-size:15px; font-weight:bold; color:#334155;"), vazio);
    t1->setAlignment(Qt::AlignCenter);
    v->addWidget(t1);
    auto* t2 = ntTexto(QStringLiteral("Não há notificações correspondentes aos filtros selecionados."),
                       QStringLiteral("font-size:12px; color:#64748B;"), vazio);
    t2->setAlignment(Qt::AlignCenter);
    v->addWidget(t2);
    tabelaLayout_->addWidget(vazio);
    tabelaLayout_->addStretch();
    return;
  }
  auto* cab = new QWidget(tabela_);
  cab->setStyleSheet(QStringLiteral("background:#F8FAFC;"));
  auto* ch = new QHBoxLayout(cab);
  // The 62px on the left are the row's 14px margin, 36px icon and 12px spacing, which puts the
  // heading above the titles.
  ch->setContentsMargins(62, 8, 48, 8);
  ch->addWidget(
      ntTexto(QStringLiteral("Notificação"), QStringLiteral("font-size:12px; font-weight:bold; color:#475569;"), cab),
      1);
  auto* cData =
      ntTexto(QStringLiteral("Data e Hora"), QStringLiteral("font-size:12px; font-weight:bold; color:#475569;"), cab);
  cData->setMinimumWidth(130);
  ch->addWidget(cData);
  tabelaLayout_->addWidget(cab);
  for (const NotificacaoModel& n : lista) tabelaLayout_->addWidget(linha(n, tabela_));
  // Takes up the height left over, so that a few rows stay at the top instead of spreading out.
  tabelaLayout_->addStretch();
}

void NotificacoesScreen::abrirDetalhe(const NotificacaoModel& n) {
  selecionada_ = n;
  montarDetalhe();
}

// Clearing selecionada_ also makes a resolve that is still running leave the view alone when it
// ends. detalhe_ must be set to null because onBack and montarDetalhe test it, and the page goes
// by deleteLater since the click that leads here can come from its own header.
void NotificacoesScreen::voltarParaListagem() {
  selecionada_.reset();
  pilha_->setCurrentWidget(listagem_);
  if (detalhe_) {
    pilha_->removeWidget(detalhe_);
    detalhe_->deleteLater();
    detalhe_ = nullptr;
  }
}

// Builds the detail page for selecionada_, which must hold a value: it is dereferenced without a
// test. An earlier page is taken out of the stack first, so there is at most one detail in it.
void NotificacoesScreen::montarDetalhe() {
  if (detalhe_) {
    pilha_->removeWidget(detalhe_);
    detalhe_->deleteLater();
  }
  // A copy for the page and for its action button, whose handler may run after selecionada_ has
  // been replaced.
  const NotificacaoModel n = *selecionada_;
  detalhe_ = new QWidget(this);
  detalhe_->setObjectName(QStringLiteral("notificacaoDetalhe"));
  auto* fora = new QVBoxLayout(detalhe_);
  fora->setContentsMargins(24, 0, 24, 16);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Detalhes da Notificação");
  h.subtitle = QStringLiteral("Visualize todas as informações e acesse a funcionalidade relacionada.");
  h.onBack = [this] { voltarParaListagem(); };
  h.backInTitle = true;
  fora->addWidget(new AppPageHeader(h, detalhe_));
  auto* rolagem = new QScrollArea(detalhe_);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  fora->addWidget(rolagem, 1);

  auto* cartao = new QFrame(rolagem);
  cartao->setObjectName(QStringLiteral("notificacaoCartao"));
  cartao->setStyleSheet(
      QStringLiteral("QFrame#notificacaoCartao { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }"));
  rolagem->setWidget(cartao);
  auto* v = new QVBoxLayout(cartao);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);

  const auto cat = Ap::categoria(n.categoria);
  auto* topo = new QHBoxLayout;
  auto* badge =
      ntTexto(MaterialIcons::glyph(cat.icone) + QStringLiteral("  ") + cat.rotulo,
              QStringLiteral("color:%1; background:%2; border-radius:10px; padding:3px 10px; font-weight:bold;")
                  .arg(cat.destaque.name(), cat.tinta.name()),
              cartao);
  badge->setObjectName(QStringLiteral("notificacaoCategoriaBadge"));
  badge->setText(cat.rotulo);
  topo->addWidget(badge);
  topo->addStretch();
  auto* data =
      ntTexto(Ap::dataHoraPagina(n.criadoEm, agora()), QStringLiteral("color:#64748B; font-size:12px;"), cartao);
  data->setObjectName(QStringLiteral("notificacaoDetalheData"));
  topo->addWidget(data);
  v->addLayout(topo);
  auto* titulo = ntTexto(n.titulo, QStringLiteral("font-size:20px; font-weight:bold; color:#0F172A;"), cartao);
  titulo->setWordWrap(true);
  v->addWidget(titulo);
  const QColor corSt = Ap::corStatus(n.statusResolucao);
  QColor fundoSt = corSt;
  fundoSt.setAlpha(30);
  // Text and background come from the same status colour, the background at alpha 30 of 255, about
  // 12 percent. Pending, 0xDC2626, gives rgba(220,38,38,30).
  auto* status = ntTexto(Ap::rotuloStatus(n.statusResolucao),
                         QStringLiteral("color:%1; background:rgba(%2,%3,%4,30); border-radius:10px; padding:3px 10px; "
                                        "font-weight:bold;")
                             .arg(corSt.name())
                             .arg(corSt.red())
                             .arg(corSt.green())
                             .arg(corSt.blue()),
                         cartao);
  status->setObjectName(QStringLiteral("notificacaoStatusBadge"));
  auto* linhaSt = new QHBoxLayout;
  linhaSt->addWidget(status);
  linhaSt->addStretch();
  v->addLayout(linhaSt);
  v->addWidget(ntSeparador(cartao));
  auto* msg = ntTexto(n.mensagem, QStringLiteral("font-size:14px; color:#334155;"), cartao);
  msg->setWordWrap(true);
  v->addWidget(msg);

  // the related items
  if (n.contexto && n.contexto->contains(QStringLiteral("itens")) &&
      !n.contexto->value(QStringLiteral("itens")).isNull()) {
    // The block appears only when the context has a non-null "itens"; its title is optional and
    // falls back to "Itens relacionados".
    const QString tituloBloco = n.contexto->value(QStringLiteral("titulo_bloco")).toString();
    auto* bloco = new QFrame(cartao);
    bloco->setObjectName(QStringLiteral("notificacaoBlocoContexto"));
    bloco->setStyleSheet(QStringLiteral(
        "QFrame#notificacaoBlocoContexto { background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px; }"));
    auto* bv = new QVBoxLayout(bloco);
    bv->setContentsMargins(14, 10, 14, 10);
    auto* cabBloco = ntTexto(tituloBloco.isEmpty() ? QStringLiteral("Itens relacionados") : tituloBloco,
                             QStringLiteral("font-weight:bold; color:#0F172A;"), bloco);
    cabBloco->setObjectName(QStringLiteral("notificacaoBlocoTitulo"));
    bv->addWidget(cabBloco);
    // A value that is not a list converts to an empty one, which leaves the block with just its
    // title.
    const QVariantList itens = n.contexto->value(QStringLiteral("itens")).toList();
    for (int i = 0; i < itens.size(); ++i) {
      const QVariantMap it = itens.at(i).toMap();
      if (i > 0) bv->addWidget(ntSeparador(bloco));
      auto* lh = new QHBoxLayout;
      // The description label is added even when empty, so it keeps its share of the width and the
      // optional columns do not slide to the left edge.
      lh->addWidget(
          ntTexto(ntPreenchido(it, QStringLiteral("descricao")) ? it.value(QStringLiteral("descricao")).toString()
                                                                : QString(),
                  QStringLiteral("font-weight:bold; color:#0F172A;"), bloco),
          3);
      if (ntPreenchido(it, QStringLiteral("valor")))
        lh->addWidget(ntTexto(it.value(QStringLiteral("valor")).toString(),
                              QStringLiteral("font-weight:bold; color:#0F172A;"), bloco),
                      2);
      if (ntPreenchido(it, QStringLiteral("emissao")))
        lh->addWidget(ntTexto(QStringLiteral("Emissão: ") + it.value(QStringLiteral("emissao")).toString(),
                              QStringLiteral("font-size:11px; color:#64748B;"), bloco),
                      2);
      // estoque_atual alone decides whether this column appears; both numbers are then printed as
      // text, for example "Atual: 3 (Mín: 10)".
      if (ntPreenchido(it, QStringLiteral("estoque_atual")))
        lh->addWidget(ntTexto(QStringLiteral("Atual: %1 (Mín: %2)")
                                  .arg(it.value(QStringLiteral("estoque_atual")).toString(),
                                       it.value(QStringLiteral("estoque_minimo")).toString()),
                              QStringLiteral("font-size:11px; color:#DC2626;"), bloco),
                      2);
      bv->addLayout(lh);
    }
    v->addWidget(bloco);
  }

  v->addWidget(
      ntTexto(QStringLiteral("Ações"), QStringLiteral("font-size:14px; font-weight:bold; color:#0F172A;"), cartao));
  auto* acoes = new QHBoxLayout;
  // Without a route there is nothing to open, so the button is left out. A missing or empty label
  // falls back to a general one.
  if (n.acaoRota) {
    const QString rotulo =
        n.acaoLabel && !n.acaoLabel->isEmpty() ? *n.acaoLabel : QStringLiteral("Acessar Funcionalidade");
    auto* acao = AppButton::primary(
        rotulo,
        [this, n] {
          if (!deps_.provider) return;
          // The provider may call back after this screen is gone, so the callback holds a QPointer
          // and not this. Mind the order: it receives title then message, while showBlurredPopup
          // takes the message first.
          QPointer<NotificacoesScreen> self(this);
          deps_.provider->executarAcaoContextual(
              [self](const QString& titulo, const QString& mensagem) {
                if (self) showBlurredPopup(self, mensagem, titulo, PopupType::warning);
              },
              deps_.podeAcessar, deps_.onNavegar, n);
        },
        cartao);
    acao->setObjectName(QStringLiteral("notificacaoAcao"));
    acao->setIconName(QStringLiteral("open_in_new"));
    acoes->addWidget(acao);
  }
  // Offered only while pending; after a successful resolve the rebuilt page no longer has the
  // button.
  if (n.statusResolucao == NotificacaoStatusResolucao::pendente) {
    auto* resolver = AppButton::secondary(
        QStringLiteral("Marcar como Resolvida"), [this] { marcarComoResolvida(); }, cartao);
    resolver->setObjectName(QStringLiteral("notificacaoResolver"));
    resolver->setIconName(QStringLiteral("check_circle"));
    acoes->addWidget(resolver);
  }
  acoes->addStretch();
  v->addLayout(acoes);

  v->addWidget(ntTexto(QStringLiteral("Informações adicionais"),
                       QStringLiteral("font-size:14px; font-weight:bold; color:#0F172A;"), cartao));
  auto* info = new QFrame(cartao);
  info->setObjectName(QStringLiteral("notificacaoInfo"));
  info->setStyleSheet(
      QStringLiteral("QFrame#notificacaoInfo { border:1px solid #E2E8F0; border-radius:8px; background:#FFFFFF; }"));
  auto* iv = new QVBoxLayout(info);
  iv->setContentsMargins(14, 6, 14, 6);
  // An invalid QColor stands for the default text colour, so only the priority row brings its own.
  // The label also ends the value's object name, as in "notificacaoInfoStatus", so changing a
  // label changes that name.
  const QList<std::tuple<QString, QString, QColor>> linhas{
      {QStringLiteral("Categoria"), cat.rotulo, QColor()},
      {QStringLiteral("Prioridade"), Ap::rotuloPrioridade(n.prioridade), Ap::corPrioridade(n.prioridade)},
      {QStringLiteral("Origem"), n.origem, QColor()},
      {QStringLiteral("Status"), Ap::rotuloStatus(n.statusResolucao), QColor()},
  };
  for (int i = 0; i < linhas.size(); ++i) {
    const auto& [rotulo, valor, cor] = linhas.at(i);
    if (i > 0) iv->addWidget(ntSeparador(info));
    auto* lh = new QHBoxLayout;
    lh->setContentsMargins(0, 6, 0, 6);
    lh->addWidget(ntTexto(rotulo, QStringLiteral("color:#64748B;"), info));
    lh->addStretch();
    auto* vl = ntTexto(
        valor,
        QStringLiteral("font-weight:bold; color:%1;").arg(cor.isValid() ? cor.name() : QStringLiteral("#0F172A")),
        info);
    vl->setObjectName(QStringLiteral("notificacaoInfo") + rotulo);
    lh->addWidget(vl);
    iv->addLayout(lh);
  }
  v->addWidget(info);
  v->addStretch();

  // The page has to be in the stack before it can become the current one. The listing stays in the
  // stack behind it, with its filters as they were.
  pilha_->addWidget(detalhe_);
  pilha_->setCurrentWidget(detalhe_);
}

// Resolves the open notification in two steps, read mark first and status second. The id is fixed
// at the click, because selecionada_ may change while either step is running.
void NotificacoesScreen::marcarComoResolvida() {
  if (!selecionada_ || !deps_.provider) return;
  const QString id = selecionada_->id;
  QPointer<NotificacoesScreen> self(this);
  // The shared pointer is copied so that the repository stays alive for the background work even
  // if the screen is destroyed meanwhile.
  const auto repo = deps_.repositorio;
  deps_.provider->marcarComoLida(id, [self, repo, id] {
    // The second step starts only from this callback; if the screen is gone by then, it is not
    // started.
    if (!self) return;
    runInBackground<bool>(
        self, [repo, id] { return repo->marcarComoResolvida(id, QStringLiteral("Usuário Manualmente")); },
        [self, id](bool resolvida, std::exception_ptr erro) {
          if (!self) return;
          // An exception and a false result are handled alike for the user; the log tells them
          // apart, false meaning that the notification is no longer in the database.
          if (erro || !resolvida) {
            // the detail keeps its status: only what the file holds is shown
            Log::warn(QStringLiteral("[NotificacoesScreen] Erro ao resolver notificação: ") +
                      (erro ? describeException(erro) : QStringLiteral("a notificação não está mais no banco")));
            AppToast::error(self, QStringLiteral("Não foi possível marcar a notificação como resolvida."));
            return;
          }
          // The user may have moved on while the write ran. If A was being resolved and B is open
          // now, the ids differ and B stays as it is; after a return to the listing there is no
          // selection at all.
          if (!self->selecionada_ || self->selecionada_->id != id) return;
          // The copy on screen is updated directly instead of being read again, so resolvidoEm
          // here is this screen's clock and not a value fetched from the database.
          self->selecionada_ = self->selecionada_->copyWith(
              {.resolvidoEm = self->agora(), .statusResolucao = NotificacaoStatusResolucao::resolvida});
          // A full rebuild, since the status shows in the badge and in the information rows and
          // also decides whether the resolve button exists.
          self->montarDetalhe();
        });
  });
}
