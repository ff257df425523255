#include "screens/login/login_screen.h"

#include "core/utils/app_info.h"
#include "core/utils/log.h"
#include "screens/admin_shared_widgets/session_notices.h"
#include "widgets/button/app_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LoginScreen::LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, QWidget* parent)
    : QWidget(parent), modoPdvCaixa_(modoPdvCaixa), trocarEmpresa_(trocarEmpresa) {
  setObjectName(QStringLiteral("LoginScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#LoginScreen { background:#F8FAFC; }"));

  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("loginCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setFixedWidth(420);
  card->setStyleSheet(
      QStringLiteral("QWidget#loginCard { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:16px; }"));
  auto* c = new QVBoxLayout(card);
  c->setContentsMargins(32, 32, 32, 28);
  c->setSpacing(14);

  auto* brand = new QHBoxLayout;
  brand->setSpacing(12);
  brand->addWidget(buildProductIcon(44, card));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* product = new QLabel(AppInfo::productName(), card);
  product->setObjectName(QStringLiteral("appProductName"));
  product->setStyleSheet(QStringLiteral("font-size:22px; font-weight:bold; color:#0F172A;"));
  auto* slogan = new QLabel(QStringLiteral("Gestão comercial e PDV"), card);
  slogan->setStyleSheet(QStringLiteral("font-size:13px; color:#64748B;"));
  names->addWidget(product);
  names->addWidget(slogan);
  brand->addLayout(names, 1);
  c->addLayout(brand);

  if (modoPdvCaixa_) {
    auto* badge = new QLabel(QStringLiteral("Modo Frente de Caixa (PDV)"), card);
    badge->setObjectName(QStringLiteral("loginModoPdv"));
    badge->setStyleSheet(QStringLiteral(
        "background:#ECFDF5; color:#047857; border:1px solid #A7F3D0; border-radius:8px; padding:6px 10px; "
        "font-weight:bold; font-size:12px;"));
    c->addWidget(badge);
  }

  const auto caption = [card](const QString& t) {
    auto* l = new QLabel(t, card);
    l->setStyleSheet(QStringLiteral("font-size:12px; font-weight:600; color:#64748B;"));
    return l;
  };
  c->addSpacing(4);
  c->addWidget(caption(QStringLiteral("Usuário")));
  usuario_ = new QLineEdit(card);
  usuario_->setObjectName(QStringLiteral("loginUsuario"));
  usuario_->setPlaceholderText(QStringLiteral("Seu login"));
  c->addWidget(usuario_);
  c->addWidget(caption(QStringLiteral("Senha")));
  senha_ = new QLineEdit(card);
  senha_->setObjectName(QStringLiteral("loginSenha"));
  senha_->setEchoMode(QLineEdit::Password);
  senha_->setPlaceholderText(QStringLiteral("Sua senha"));
  c->addWidget(senha_);
  connect(usuario_, &QLineEdit::returnPressed, senha_, qOverload<>(&QWidget::setFocus));
  connect(senha_, &QLineEdit::returnPressed, this, &LoginScreen::entrar);

  aviso_ = new QLabel(card);
  aviso_->setObjectName(QStringLiteral("loginAviso"));
  aviso_->setWordWrap(true);
  aviso_->setStyleSheet(QStringLiteral("color:#B45309; font-size:13px;"));
  aviso_->hide();
  c->addWidget(aviso_);

  auto* entrarButton = AppButton::primary(
      QStringLiteral("Entrar"), [this] { entrar(); }, card);
  entrarButton->setObjectName(QStringLiteral("loginEntrar"));
  entrarButton->setFullWidth(true);
  c->addSpacing(6);
  c->addWidget(entrarButton);

  auto* outer = new QVBoxLayout(this);
  outer->addStretch();
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch();
}

void LoginScreen::entrar() {
  Log::warn(QStringLiteral("[Login] Autenticação indisponível nesta versão."));
  aviso_->setText(QStringLiteral("Login indisponível nesta versão: o cadastro de usuários ainda não foi instalado."));
  aviso_->show();
}
