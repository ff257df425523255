/*
 * Ties a record on screen to the document that generated it, through a green notice or a small
 * badge, and opens that document on request. Unless the badge has its own tap handler, both go
 * through abrirModalOrigem, which branches on the entity type: a sale is read in the background
 * and shown in a dialog built here, a purchase order goes to a registered opener, and other types
 * get a toast. The sale functions and that opener live in static locals, so replacing one affects
 * later openings across the process. For a sale, the caller's callback travels down to the cancel
 * button and runs once a cancellation reports true.
 */
#include "widgets/origin/origin_reference_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "services/vendas/vendas_repositorio.h"
#include "widgets/button/app_button.h"

namespace {

// The label comes back without a parent, so the caller must place it in a layout that belongs to a
// widget, which then owns it. Size and weight go through QFont, which accepts fractions such as
// 10.5; the style sheet carries the colour.
QLabel* rotuloOrigem(const QString& t, double pt, QFont::Weight peso, const QString& cor) {
  auto* l = new QLabel(t);
  QFont f = l->font();
  f.setPointSizeF(pt);
  f.setWeight(peso);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(cor));
  return l;
}

// Created on first use and returned by reference, so definirFontesVenda can overwrite it in place.
// Either function may be empty: carregarVenda then falls back to the repository and cancelarVenda
// to a toast.
OriginReferenceBanner::FontesVenda& orbFontes() {
  static OriginReferenceBanner::FontesVenda f;
  return f;
}

// The origin sale: a spinner while it is read off the UI thread, then its dialog, or the
// warning when it cannot be read.
void orbAbrirVenda(QWidget* context, const QString& id, std::function<void()> depois) {
  auto* espera = new AppOverlayDialog(context, 0.4, false);
  espera->setObjectName(QStringLiteral("origemVendaCarregando"));
  espera->setCardMaxWidth(120);
  auto* ev = new QVBoxLayout(espera->card());
  ev->setContentsMargins(24, 24, 24, 24);
  ev->addWidget(new AppSpinner(32), 0, Qt::AlignCenter);
  espera->openOver();
  // The result arrives after this function has returned, when the spinner or the context may
  // already be destroyed. These pointers read null in that case instead of dangling.
  QPointer<AppOverlayDialog> guarda(espera);
  QPointer<QWidget> ctx(context);
  // Copied before the work starts, so the background task does not read the shared static while
  // definirFontesVenda might be replacing it.
  auto carregar = orbFontes().carregarVenda;
  if (!carregar) carregar = [](const QString& vid) { return novoVendaRepository().getById(vid); };
  runInBackground<std::optional<VendaModel>>(
      context,
      [carregar, id]() -> std::optional<VendaModel> {
        // A failed read is logged and becomes nullopt, the same value as a sale that does not
        // exist, so both end in the warning toast below.
        try {
          return carregar(id);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[OriginReferenceBanner] Erro ao carregar venda #") + id + QStringLiteral(": ") +
                    QString::fromUtf8(e.what()));
          return std::nullopt;
        }
      },
      [guarda, ctx, id, depois](std::optional<VendaModel> venda, std::exception_ptr) {
        // If the screen that asked is gone or hidden, just the spinner closes: neither the sale
        // nor a warning should appear over whatever the user is looking at now.
        if (!ctx || !ctx->isVisible()) {
          if (guarda) guarda->reject();
          return;
        }
        if (guarda) guarda->reject();
        if (!venda) {
          AppToast::warning(ctx, QStringLiteral("Venda #") + id + QStringLiteral(" não encontrada no banco local."));
          return;
        }
        // The loaded sale is passed by reference to a local of this callback, which works because
        // the dialog copies what its buttons need later.
        OriginReferenceBanner::abrirDialogoVenda(ctx, *venda, depois);
      });
}

}  // namespace

// The label is resolved once, so the chip, the sentence and the name handed to abrirModalOrigem
// agree. With SALE, id "42" and an empty label, all three say "Venda #42".
OriginReferenceBanner::OriginReferenceBanner(EntityType entityType, const QString& originId, const QString& originLabel,
                                             std::function<void()> onAfterOriginAction, QWidget* parent)
    : QFrame(parent),
      tipo_(entityType),
      id_(originId),
      label_(labelOrigem(entityType, originId, originLabel)),
      depois_(std::move(onAfterOriginAction)) {
  setObjectName(QStringLiteral("originBanner"));
  setStyleSheet(QStringLiteral("#originBanner{background:#F0FDF4;border:1px solid #BBF7D0;border-radius:12px;}"));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(14, 14, 14, 14);
  h->setSpacing(14);
  auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("link")));
  ic->setFont(MaterialIcons::font(22));
  ic->setFixedSize(38, 38);
  ic->setAlignment(Qt::AlignCenter);
  ic->setStyleSheet(QStringLiteral("color:#16A34A;background:#DCFCE7;border-radius:8px;border:none;"));
  h->addWidget(ic, 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  v->setSpacing(0);
  auto* linha = new QHBoxLayout;
  linha->setSpacing(8);
  linha->addWidget(
      rotuloOrigem(QStringLiteral("DOCUMENTO DE ORIGEM VINCULADO"), 10.5, QFont::Bold, QStringLiteral("#15803D")));
  auto* chip = rotuloOrigem(label_, 11, QFont::Bold, QStringLiteral("white"));
  chip->setObjectName(QStringLiteral("originChip"));
  // setStyleSheet replaces the sheet that rotuloOrigem set, so the text colour has to be repeated
  // here.
  chip->setStyleSheet(QStringLiteral("color:white;background:#16A34A;border-radius:6px;padding:2px 8px;border:none;"));
  linha->addWidget(chip);
  linha->addStretch();
  v->addLayout(linha);
  v->addSpacing(6);
  auto* frase = rotuloOrigem(
      QStringLiteral("Este registro foi gerado automaticamente pelo documento controlador (") + label_ +
          QStringLiteral("). Por regra de governança e integridade fiscal/financeira, o cancelamento ou exclusão deve "
                         "ser realizado a partir da sua origem."),
      12.5, QFont::Normal, QStringLiteral("#166534"));
  frase->setObjectName(QStringLiteral("originTexto"));
  frase->setWordWrap(true);
  v->addWidget(frase);
  v->addSpacing(10);
  botao_ = new QPushButton;
  botao_->setObjectName(QStringLiteral("originBotao"));
  botao_->setText(textoBotao(entityType));
  botao_->setCursor(Qt::PointingHandCursor);
  botao_->setStyleSheet(
      QStringLiteral("QPushButton{background:#DCFCE7;color:#166534;border:none;border-radius:8px;"
                     "padding:8px 14px;font-weight:700;}QPushButton:hover{background:#BBF7D0;}"));
  // The banner is its own context: if it is hidden while the sale loads, orbAbrirVenda drops the
  // result. Passing label_ keeps the wording of the toast equal to the chip.
  connect(botao_, &QPushButton::clicked, this, [this] { abrirModalOrigem(this, tipo_, id_, depois_, label_); });
  auto* linhaBotao = new QHBoxLayout;
  linhaBotao->addWidget(botao_);
  linhaBotao->addStretch();
  v->addLayout(linhaBotao);
  h->addLayout(v, 1);
}

// An explicit label wins whatever the type. Otherwise id "7" gives "Pedido de Compra #7" for
// PURCHASE_ORDER, and "Documento #7" for a type without a case of its own.
QString OriginReferenceBanner::labelOrigem(EntityType entityType, const QString& originId, const QString& originLabel) {
  if (!originLabel.isEmpty()) return originLabel;
  switch (entityType) {
    case EntityType::SALE:
      return QStringLiteral("Venda #") + originId;
    case EntityType::PURCHASE_ENTRY:
      return QStringLiteral("Entrada de Mercadorias #") + originId;
    case EntityType::PURCHASE_ORDER:
      return QStringLiteral("Pedido de Compra #") + originId;
    default:
      return QStringLiteral("Documento #") + originId;
  }
}

QString OriginReferenceBanner::textoBotao(EntityType entityType) {
  switch (entityType) {
    case EntityType::SALE:
      return QStringLiteral("Ver Venda de Origem");
    case EntityType::PURCHASE_ENTRY:
      return QStringLiteral("Ver Entrada de Origem");
    case EntityType::PURCHASE_ORDER:
      return QStringLiteral("Ver Pedido de Compra");
    default:
      return QStringLiteral("Ver Origem");
  }
}

// Replaces both functions together, so one left empty in the argument returns to its fallback. A
// load already started keeps the loader it copied.
void OriginReferenceBanner::definirFontesVenda(FontesVenda fontes) { orbFontes() = std::move(fontes); }

// An empty function means that no opener is registered, which is what abrirModalOrigem tests
// before calling it. It sits outside the anonymous namespace and so has external linkage, unlike
// orbFontes.
OriginReferenceBanner::AberturaPedidoCompra& orbAberturaPedido() {
  static OriginReferenceBanner::AberturaPedidoCompra f;
  return f;
}

void OriginReferenceBanner::definirAberturaPedidoCompra(AberturaPedidoCompra abrir) {
  orbAberturaPedido() = std::move(abrir);
}

// Takes whole centavos, not reais: R$ 10,50 is passed as 1050.
QString OriginReferenceBanner::valorPonto(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

QString OriginReferenceBanner::quantidadeTexto(double quantidade) {
  return CurrencyFormatter::formatQuantity(quantidade);
}

// The callback is handed on for sales and for purchase orders with a registered opener; in the
// remaining branches it is dropped without being called. originDisplay matters just for the last
// toast.
void OriginReferenceBanner::abrirModalOrigem(QWidget* context, EntityType entityType, const QString& originId,
                                             std::function<void()> onAfterOriginAction, const QString& originDisplay) {
  if (entityType == EntityType::SALE) {
    orbAbrirVenda(context, originId, std::move(onAfterOriginAction));
    return;
  }
  // without the purchasing screens (a kit test) say so instead of pretending the record is missing
  if (entityType == EntityType::PURCHASE_ORDER) {
    if (const auto& abrir = orbAberturaPedido()) {
      abrir(context, originId, std::move(onAfterOriginAction));
      return;
    }
    Log::info(
        QStringLiteral("[OriginReferenceBanner] Detalhe do pedido de compra indisponível nesta versão (pedido #") +
        originId + QStringLiteral(")."));
    AppToast::info(context, QStringLiteral("O detalhe do Pedido de Compra #") + originId +
                                QStringLiteral(" ainda não está disponível nesta versão."));
    return;
  }
  // The type is not consulted here, so a PURCHASE_ENTRY with id "9" and no display text reads
  // "Documento #9". The banner avoids that by passing its resolved label.
  const QString nome = originDisplay.isEmpty() ? QStringLiteral("Documento #") + originId : originDisplay;
  AppToast::info(context, QStringLiteral("Navegando para ") + nome + QStringLiteral("..."));
}

// Builds the card from top to bottom (title, summary, items, buttons) and returns the dialog
// already opened. The cancel handler keeps its own copy of the sale, so the caller's object need
// not outlive the call.
QDialog* OriginReferenceBanner::abrirDialogoVenda(QWidget* context, const VendaModel& venda,
                                                  std::function<void()> onAfterOriginAction) {
  auto* dialogo = new AppOverlayDialog(context, 0.5, true);
  dialogo->setObjectName(QStringLiteral("origemVendaDialogo"));
  dialogo->setCardMaxWidth(620);
  dialogo->card()->setMaximumHeight(680);
  dialogo->card()->setStyleSheet(QStringLiteral("#appDialogCard{background:#FFFFFF;border-radius:14px;}"));
  auto* v = new QVBoxLayout(dialogo->card());
  v->setContentsMargins(24, 24, 24, 24);
  v->setSpacing(0);
  QPointer<AppOverlayDialog> guarda(dialogo);

  auto* topo = new QHBoxLayout;
  auto* titulo = rotuloOrigem(QStringLiteral("Detalhes da Venda #") + venda.numeroVenda, 18, QFont::Bold,
                              QStringLiteral("#0F172A"));
  titulo->setObjectName(QStringLiteral("origemVendaTitulo"));
  topo->addWidget(titulo, 1);
  auto* fechar = new QToolButton;
  fechar->setObjectName(QStringLiteral("origemVendaFecharIcone"));
  fechar->setText(MaterialIcons::glyph(QStringLiteral("close")));
  fechar->setFont(MaterialIcons::font(20));
  fechar->setCursor(Qt::PointingHandCursor);
  fechar->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:#475569;}"));
  QObject::connect(fechar, &QToolButton::clicked, dialogo, [guarda] {
    if (guarda) guarda->reject();
  });
  topo->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(topo);
  v->addSpacing(16);

  // Decides two things: the status colour, and whether the cancel button exists at all, since a
  // cancelled sale must not be cancelled again from here.
  const bool cancelada = venda.status == StatusVenda::CANCELADA;
  auto* resumo = new QFrame;
  resumo->setObjectName(QStringLiteral("origemVendaResumo"));
  resumo->setStyleSheet(
      QStringLiteral("#origemVendaResumo{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* rh = new QHBoxLayout(resumo);
  rh->setContentsMargins(12, 12, 12, 12);
  auto* re = new QVBoxLayout;
  re->setSpacing(2);
  re->addWidget(rotuloOrigem(QStringLiteral("STATUS DA VENDA"), 10, QFont::Bold, QStringLiteral("#64748B")));
  auto* status = rotuloOrigem(StatusVendaTexto::nome(venda.status).toUpper(), 13, QFont::Bold,
                              cancelada ? QStringLiteral("#DC2626") : QStringLiteral("#16A34A"));
  status->setObjectName(QStringLiteral("origemVendaStatus"));
  re->addWidget(status);
  rh->addLayout(re, 1);
  auto* rd = new QVBoxLayout;
  rd->setSpacing(2);
  auto* rotTotal = rotuloOrigem(QStringLiteral("VALOR TOTAL"), 10, QFont::Bold, QStringLiteral("#64748B"));
  rotTotal->setAlignment(Qt::AlignRight);
  rd->addWidget(rotTotal);
  auto* total = rotuloOrigem(valorPonto(venda.totalCentavos), 15, QFont::Bold, QStringLiteral("#0F172A"));
  total->setObjectName(QStringLiteral("origemVendaTotal"));
  total->setAlignment(Qt::AlignRight);
  rd->addWidget(total);
  rh->addLayout(rd);
  v->addWidget(resumo);
  v->addSpacing(16);
  v->addWidget(rotuloOrigem(QStringLiteral("ITENS DA VENDA:"), 11, QFont::Bold, QStringLiteral("#64748B")));
  v->addSpacing(8);

  // The list takes the spare height of the card, which is capped at 680. A sale with many items
  // therefore scrolls inside it while the title, the summary and the buttons stay in view.
  auto* lista = new QScrollArea;
  lista->setObjectName(QStringLiteral("origemVendaItens"));
  lista->setWidgetResizable(true);
  lista->setFrameShape(QFrame::NoFrame);
  auto* itens = new QWidget;
  itens->setObjectName(QStringLiteral("origemVendaItensConteudo"));
  itens->setStyleSheet(QStringLiteral("#origemVendaItensConteudo{background:#FFFFFF;}"));
  lista->viewport()->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
  auto* iv = new QVBoxLayout(itens);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->setSpacing(0);
  for (int i = 0; i < venda.itens.size(); ++i) {
    const VendaItemModel& item = venda.itens[i];
    // The line goes before each item except the first, so three items get two separators and an
    // empty sale gets none.
    if (i > 0) {
      auto* linha = new QFrame;
      linha->setFrameShape(QFrame::HLine);
      linha->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
      iv->addWidget(linha);
    }
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 8, 0, 8);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* nome = rotuloOrigem(item.descricaoProduto, 13, QFont::DemiBold, QStringLiteral("#0F172A"));
    nome->setObjectName(QStringLiteral("origemVendaItem"));
    col->addWidget(nome);
    col->addWidget(
        rotuloOrigem(quantidadeTexto(item.quantidade) + QStringLiteral(" x ") + valorPonto(item.precoUnitarioCentavos),
                     11, QFont::Normal, QStringLiteral("#64748B")));
    h->addLayout(col, 1);
    // The line total is the stored value, not quantity times unit price worked out again, so it
    // shows what the sale recorded.
    h->addWidget(rotuloOrigem(valorPonto(item.totalCentavos), 12, QFont::Bold, QStringLiteral("#0F172A")));
    iv->addLayout(h);
  }
  // Takes up the leftover height, so a short list stays at the top instead of spreading its rows.
  iv->addStretch(1);
  lista->setWidget(itens);
  v->addWidget(lista, 1);
  v->addSpacing(16);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  auto* fecharBtn = new QPushButton(QStringLiteral("Fechar"));
  fecharBtn->setObjectName(QStringLiteral("origemVendaFechar"));
  fecharBtn->setCursor(Qt::PointingHandCursor);
  fecharBtn->setStyleSheet(
      QStringLiteral("QPushButton{background:white;color:#334155;border:1px solid #CBD5E1;"
                     "border-radius:8px;padding:8px 16px;font-weight:600;}"));
  QObject::connect(fecharBtn, &QPushButton::clicked, dialogo, [guarda] {
    if (guarda) guarda->reject();
  });
  botoes->addWidget(fecharBtn);
  if (!cancelada) {
    botoes->addSpacing(10);
    auto* cancelar = new AppButton(QStringLiteral("Cancelar Esta Venda"), {});
    cancelar->setObjectName(QStringLiteral("origemVendaCancelar"));
    cancelar->setIconName(QStringLiteral("cancel"));
    cancelar->setBackgroundColor(QColor(0xDC, 0x26, 0x26));
    cancelar->setForegroundColor(Qt::white);
    // The handler needs the context after the dialog has closed, so it is guarded separately. The
    // sale and the callback are captured by value because the parameters are gone by the time of
    // the press.
    QPointer<QWidget> ctx(context);
    cancelar->setOnPressed([guarda, ctx, venda, onAfterOriginAction] {
      if (guarda) guarda->reject();
      // Looked up at the press and not when the dialog was built, so a canceller registered in
      // between is used.
      const auto& abrir = orbFontes().cancelarVenda;
      if (!abrir) {
        AppToast::info(ctx, QStringLiteral("O cancelamento de vendas ainda não está disponível nesta versão."));
        return;
      }
      // The canceller answers through a bool: true runs the caller's callback if there is one,
      // while false leaves the caller's screen as it was.
      abrir(ctx, venda, [onAfterOriginAction](bool cancelou) {
        if (cancelou && onAfterOriginAction) onAfterOriginAction();
      });
    });
    botoes->addWidget(cancelar);
  }
  v->addLayout(botoes);
  dialogo->openOver();
  return dialogo;
}

// onTap takes precedence over the entity. Without it, both a type and a non-empty id are needed;
// otherwise acao_ stays empty and the badge is plain display, with no hand cursor.
OriginReferenceBadge::OriginReferenceBadge(const QString& label, std::function<void()> onTap,
                                           std::optional<EntityType> entityType, const QString& originId,
                                           QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("originBadge"));
  if (onTap) {
    acao_ = std::move(onTap);
  } else if (entityType && !originId.isEmpty()) {
    QPointer<OriginReferenceBadge> self(this);
    const EntityType tipo = *entityType;
    // No callback is passed on, so a sale cancelled from this dialog does not notify the badge's
    // owner; an owner that must refresh should supply onTap.
    acao_ = [self, tipo, originId] {
      if (self) OriginReferenceBanner::abrirModalOrigem(self, tipo, originId);
    };
  }
  setStyleSheet(QStringLiteral("#originBadge{background:%1;border:1px solid %2;border-radius:6px;}")
                    .arg(AppColors::primaryLight().name(), AppColors::primaryBorder().name()));
  setToolTip(QStringLiteral("Visualizar documento de origem (") + label + QStringLiteral(")"));
  if (acao_) setCursor(Qt::PointingHandCursor);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(6, 3, 6, 3);
  h->setSpacing(4);
  auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("link")));
  ic->setFont(MaterialIcons::font(12));
  ic->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(AppColors::primary().name()));
  h->addWidget(ic);
  h->addWidget(rotuloOrigem(label, 10.5, QFont::Bold, QStringLiteral("#1E40AF")));
}

// Acts on the release of the left button. Other buttons, or a badge without an action, go to the
// base class, which leaves the event ignored so that Qt offers it to the parent.
void OriginReferenceBadge::mouseReleaseEvent(QMouseEvent* event) {
  if (acao_ && event->button() == Qt::LeftButton) {
    event->accept();  // not passed on to the row below
    acao_();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}
