/*
 * Builds the popup panel from the provider's current list and replaces its whole body each time
 * the provider emits changed. montar makes a new body widget, fills it with header, rows or empty
 * state and footer, then swaps it for the old one in the root layout. Clicks lead out through the
 * two callbacks, and the panel closes itself before it calls them. The provider sits behind a
 * QPointer, so without one the panel shows the empty state.
 */
#include "screens/notificacoes/notificacoes_popover.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/clock.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_toast.h"
#include "providers/notificacao_provider.h"
#include "screens/notificacoes/notificacoes_apresentacao.h"

namespace NpAp = NotificacoesApresentacao;

namespace {}  // namespace

// clock is kept as a plain pointer and not owned, so a clock passed in has to outlive the popover.
// With none, montar reads the system time.
NotificacoesPopover::NotificacoesPopover(NotificacaoProvider* provider, std::function<void()> onVerTodas,
                                         std::function<void(const NotificacaoModel&)> onAbrirNotificacao, Clock* clock,
                                         QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      provider_(provider),
      onVerTodas_(std::move(onVerTodas)),
      onAbrirNotificacao_(std::move(onAbrirNotificacao)),
      clock_(clock) {
  setObjectName(QStringLiteral("notificacoesPopover"));
  // Closing also destroys the panel, so whoever opens it must not keep a plain pointer to it past
  // the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedWidth(380);
  setMaximumHeight(520);
  setStyleSheet(
      QStringLiteral("QFrame#notificacoesPopover { background:#FFFFFF; border:1px solid #CBD5E1; "
                     "border-radius:12px; }"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  // An empty placeholder: montar replaces corpo_ inside the root layout, so there has to be one in
  // place before its first run.
  corpo_ = new QWidget(this);
  raiz->addWidget(corpo_);
  if (provider_) {
    // With this as the receiver, Qt drops both connections when the popover is destroyed.
    connect(provider_.data(), &NotificacaoProvider::changed, this, [this] { montar(); });
    connect(provider_.data(), &NotificacaoProvider::falhaAoMarcar, this,
            [this](const QString& mensagem) { AppToast::error(this, mensagem); });
  }
  montar();
}

// depois may refer to a member of this object. It outlives close() because deletion on close is
// deferred to the event loop, so the callback can still run here, with the popup already out of
// the way.
void NotificacoesPopover::fecharE(const std::function<void()>& depois) {
  close();
  if (depois) depois();
}

// Rebuilds everything instead of updating rows, so read marks, counts and dates come from one
// reading of the provider.
void NotificacoesPopover::montar() {
  auto* novo = new QWidget(this);
  auto* v = new QVBoxLayout(novo);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(10);

  auto* cab = new QHBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Notificações"), novo);
  titulo->setStyleSheet(QStringLiteral("font-size:15px; font-weight:bold; color:#0F172A;"));
  cab->addWidget(titulo);
  cab->addStretch();
  const int naoLidas = provider_ ? provider_->naoLidas() : 0;
  if (naoLidas > 0) {
    auto* todas = new QPushButton(QStringLiteral("Marcar todas como lidas"), novo);
    todas->setObjectName(QStringLiteral("popoverMarcarTodas"));
    todas->setFlat(true);
    todas->setCursor(Qt::PointingHandCursor);
    todas->setStyleSheet(QStringLiteral("QPushButton { color:#2563EB; border:none; font-size:12px; }"));
    connect(todas, &QPushButton::clicked, this, [this] {
      if (provider_) provider_->marcarTodasComoLidas();
    });
    cab->addWidget(todas);
  }
  auto* engrenagem = new QToolButton(novo);
  engrenagem->setObjectName(QStringLiteral("popoverConfiguracoes"));
  engrenagem->setText(MaterialIcons::glyph(QStringLiteral("settings")));
  engrenagem->setFont(MaterialIcons::font(18));
  engrenagem->setToolTip(QStringLiteral("Configurações de Notificações"));
  engrenagem->setStyleSheet(QStringLiteral("QToolButton { border:none; color:#64748B; }"));
  // The gear and the button at the foot lead to the same place, onVerTodas_.
  connect(engrenagem, &QToolButton::clicked, this, [this] { fecharE(onVerTodas_); });
  cab->addWidget(engrenagem);
  v->addLayout(cab);

  const QList<NotificacaoModel> lista = provider_ ? provider_->notificacoes() : QList<NotificacaoModel>{};
  // Taken once for the whole list, so rows built around midnight agree on what "Ontem" is.
  const QDateTime agora = (clock_ ? clock_->now() : QDateTime::currentDateTimeUtc()).toLocalTime();
  if (lista.isEmpty()) {
    auto* vazio = new QWidget(novo);
    vazio->setObjectName(QStringLiteral("popoverVazio"));
    auto* vv = new QVBoxLayout(vazio);
    vv->setContentsMargins(0, 24, 0, 24);
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("notifications_none")), vazio);
    icone->setFont(MaterialIcons::font(30));
    icone->setAlignment(Qt::AlignCenter);
    icone->setFixedSize(60, 60);
    icone->setStyleSheet(QStringLiteral("color:#94A3B8; background:#F1F5F9; border-radius:30px;"));
    vv->addWidget(icone, 0, Qt::AlignHCenter);
    auto* t1 = new QLabel(QStringLiteral("Nenhuma notificação no momento"), vazio);
    t1->setAlignment(Qt::AlignCenter);
    t1->setStyleSheet(QStringLiteral("font-weight:bold; color:#334155;"));
    vv->addWidget(t1);
    auto* t2 = new QLabel(QStringLiteral("Avisos operacionais e alertas da sua empresa aparecerão aqui."), vazio);
    t2->setAlignment(Qt::AlignCenter);
    t2->setWordWrap(true);
    t2->setStyleSheet(QStringLiteral("font-size:12px; color:#64748B;"));
    vv->addWidget(t2);
    v->addWidget(vazio);
  } else {
    auto* rolagem = new QScrollArea(novo);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* listaW = new QWidget(rolagem);
    listaW->setObjectName(QStringLiteral("popoverLista"));
    listaW->setStyleSheet(QStringLiteral("QWidget#popoverLista { background:#FFFFFF; }"));
    auto* lv = new QVBoxLayout(listaW);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    for (int i = 0; i < lista.size() && i < kMaximo; ++i) {
      // A copy, because the click handler below keeps it and may run after the provider's list has
      // changed.
      const NotificacaoModel n = lista.at(i);
      auto* row = new AppClickableFrame(
          [this, n] {
            // Provider and callback are copied out first, so nothing after close() reads the
            // members of a panel that is on its way out. The notification is marked as read before
            // abrir takes over, and the mark is skipped if the provider is gone.
            QPointer<NotificacaoProvider> prov = provider_;
            const auto abrir = onAbrirNotificacao_;
            close();
            if (prov) prov->marcarComoLida(n.id);
            if (abrir) abrir(n);
          },
          listaW);
      row->setObjectName(QStringLiteral("popoverLinha"));
      row->setProperty("notificacaoId", n.id);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 8, 0, 8);
      h->setSpacing(10);
      h->addWidget(NpAp::iconeCategoria(n.categoria, 32, row), 0, Qt::AlignTop);
      auto* tv = new QVBoxLayout;
      tv->setSpacing(2);
      auto* l1 = new QHBoxLayout;
      auto* t = new QLabel(row);
      t->setStyleSheet(QStringLiteral("font-size:13px; color:#0F172A; font-weight:%1;")
                           .arg(n.lida ? QStringLiteral("500") : QStringLiteral("700")));
      t->setText(t->fontMetrics().elidedText(n.titulo, Qt::ElideRight, 200));
      l1->addWidget(t);
      if (!n.lida) {
        auto* ponto = new QLabel(row);
        ponto->setObjectName(QStringLiteral("popoverPonto"));
        ponto->setFixedSize(7, 7);
        ponto->setStyleSheet(QStringLiteral("background:#DC2626; border-radius:3px;"));
        l1->addWidget(ponto);
      }
      l1->addStretch();
      auto* quando = new QLabel(NpAp::dataHoraPopover(n.criadoEm, agora), row);
      quando->setObjectName(QStringLiteral("popoverData"));
      quando->setStyleSheet(QStringLiteral("font-size:11px; color:#94A3B8;"));
      l1->addWidget(quando);
      tv->addLayout(l1);
      auto* m = new QLabel(row);
      // The font is set on the label itself, so metricas measures with the same size and weight
      // that the label is given.
      QFont fm = m->font();
      fm.setPixelSize(12);
      fm.setWeight(n.lida ? QFont::Normal : QFont::DemiBold);
      m->setFont(fm);
      m->setWordWrap(true);
      // two lines at most: the text is cut to what two lines of the column hold
      const QFontMetrics metricas(fm);
      // The budget is 500 pixels, 40 less than two full lines of 270, since word wrap leaves part
      // of the first line empty. The height limit below cuts off whatever would still reach a
      // third line.
      m->setText(metricas.elidedText(n.mensagem, Qt::ElideRight, 2 * 270 - 40));
      m->setMaximumHeight(metricas.lineSpacing() * 2 + 2);
      m->setStyleSheet(QStringLiteral("color:%1;").arg(n.lida ? QStringLiteral("#64748B") : QStringLiteral("#334155")));
      m->setToolTip(n.mensagem);
      tv->addWidget(m);
      h->addLayout(tv, 1);
      // A line goes before each row except the first. Its 42px margin is the 32px icon plus the
      // 10px spacing, so it starts where the text does.
      if (i > 0) {
        auto* sep = new QFrame(listaW);
        sep->setFixedHeight(1);
        sep->setStyleSheet(QStringLiteral("background:#E2E8F0; margin-left:42px;"));
        lv->addWidget(sep);
      }
      lv->addWidget(row);
    }
    lv->addStretch();
    rolagem->setWidget(listaW);
    // Allows 70px a row up to 380: two rows give 140, five give 350, and from six on (420) the
    // limit holds and the list scrolls.
    rolagem->setMinimumHeight(std::min(380, 70 * static_cast<int>(std::min<qsizetype>(lista.size(), kMaximo))));
    v->addWidget(rolagem, 1);
  }

  auto* verTodas = new QPushButton(QStringLiteral("Ver todas as notificações  →"), novo);
  verTodas->setObjectName(QStringLiteral("popoverVerTodas"));
  verTodas->setCursor(Qt::PointingHandCursor);
  verTodas->setStyleSheet(
      QStringLiteral("QPushButton { background:#2563EB; color:#FFFFFF; border:none; "
                     "border-radius:8px; padding:9px; font-weight:bold; }"));
  connect(verTodas, &QPushButton::clicked, this, [this] { fecharE(onVerTodas_); });
  v->addWidget(verTodas);

  auto* raiz = static_cast<QVBoxLayout*>(layout());
  // replaceWidget hands back the layout item, which the caller must delete; the old widget itself
  // survives that. It goes by deleteLater because this rebuild can be set off by a click on a
  // button inside that very body.
  delete raiz->replaceWidget(corpo_, novo);
  corpo_->deleteLater();
  corpo_ = novo;
  // A child added to a window that is already visible starts hidden, and a layout ignores hidden
  // widgets, so show() has to come before adjustSize().
  novo->show();
  adjustSize();
}

void NotificacoesPopover::abrirSob(QWidget* sino) {
  adjustSize();
  if (sino) {
    // The bell's lower right corner, 6px further down. A bell 40 by 40 at (1000, 10) gives (1040,
    // 56), and the 380 wide panel is then moved to x 660. Without a bell the panel is shown
    // wherever it already is.
    const QPoint canto = sino->mapToGlobal(QPoint(sino->width(), sino->height() + 6));
    move(canto.x() - width(), canto.y());
  }
  show();
}
