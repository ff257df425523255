#include "widgets/origin/origin_reference_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/log.h"
#include "core/widgets/app_toast.h"

namespace {

QLabel* rotuloOrigem(const QString& t, double pt, QFont::Weight peso, const QString& cor) {
  auto* l = new QLabel(t);
  QFont f = l->font();
  f.setPointSizeF(pt);
  f.setWeight(peso);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(cor));
  return l;
}

}  // namespace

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
  connect(botao_, &QPushButton::clicked, this, [this] { abrirModalOrigem(this, tipo_, id_, depois_, label_); });
  auto* linhaBotao = new QHBoxLayout;
  linhaBotao->addWidget(botao_);
  linhaBotao->addStretch();
  v->addLayout(linhaBotao);
  h->addLayout(v, 1);
}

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

void OriginReferenceBanner::abrirModalOrigem(QWidget* context, EntityType entityType, const QString& originId,
                                             std::function<void()>, const QString& originDisplay) {
  // the sale's detail and the purchase order's screen belong to features not built yet: say so
  // instead of pretending the record is missing
  if (entityType == EntityType::SALE) {
    Log::info(QStringLiteral("[OriginReferenceBanner] Detalhe da venda de origem indisponível nesta versão (venda #") +
              originId + QStringLiteral(")."));
    AppToast::info(context, QStringLiteral("A consulta da Venda #") + originId +
                                QStringLiteral(" ainda não está disponível nesta versão."));
    return;
  }
  if (entityType == EntityType::PURCHASE_ORDER) {
    Log::info(
        QStringLiteral("[OriginReferenceBanner] Detalhe do pedido de compra indisponível nesta versão (pedido #") +
        originId + QStringLiteral(")."));
    AppToast::info(context, QStringLiteral("O detalhe do Pedido de Compra #") + originId +
                                QStringLiteral(" ainda não está disponível nesta versão."));
    return;
  }
  const QString nome = originDisplay.isEmpty() ? QStringLiteral("Documento #") + originId : originDisplay;
  AppToast::info(context, QStringLiteral("Navegando para ") + nome + QStringLiteral("..."));
}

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

void OriginReferenceBadge::mouseReleaseEvent(QMouseEvent* event) {
  if (acao_ && event->button() == Qt::LeftButton) {
    event->accept();  // not passed on to the row below
    acao_();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}
