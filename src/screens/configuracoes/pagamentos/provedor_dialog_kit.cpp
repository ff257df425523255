#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace ProvedorDialogKit {

QLabel* rotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  return l;
}

QLabel* titulo(const QString& texto, QWidget* pai) {
  auto* l = rotulo(texto, "provedorDialogSecao", pai);
  l->setStyleSheet(QStringLiteral("font-weight:bold;color:#37474f;"));
  return l;
}

QWidget* linhaSwitch(QWidget* pai, const char* nome, const QString& tit, const QString& descricao, bool* valor) {
  auto* w = new QWidget(pai);
  w->setObjectName(QLatin1String(nome));
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 2, 0, 2);
  auto* textos = new QVBoxLayout();
  textos->addWidget(rotulo(tit, "linhaSwitchTitulo", w));
  auto* d = rotulo(descricao, "linhaSwitchDescricao", w);
  d->setStyleSheet(QStringLiteral("color:#607d8b;"));
  textos->addWidget(d);
  l->addLayout(textos, 1);
  auto* estado = rotulo(*valor ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"), "linhaSwitchEstado", w, false);
  auto* sw = new AppSwitch(
      *valor,
      [valor, estado](bool v) {
        *valor = v;
        estado->setText(v ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"));
        estado->setStyleSheet(v ? QString() : QStringLiteral("color:#9e9e9e;"));
      },
      {}, {}, {}, w);
  sw->setObjectName(QStringLiteral("linhaSwitch"));
  l->addWidget(sw);
  l->addWidget(estado);
  return w;
}

CampoSegredo::CampoSegredo(const QString& rot, const QString& dica, const QString& valor, const QString& dicaMostrar,
                           const QString& dicaOcultar, QWidget* pai)
    : QWidget(pai), dicaMostrar_(dicaMostrar), dicaOcultar_(dicaOcultar) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options o;
  o.label = rot;
  o.hint = dica;
  o.initialValue = valor;
  o.obscure = true;
  campo_ = new AppTextField(o, this);
  campo_->setObjectName(QStringLiteral("campoSegredo"));
  l->addWidget(campo_, 1);
  olho_ = AppButton::secondary(QStringLiteral("👁"), [this] {
    mostrar_ = !mostrar_;
    aplicar();
  }, this);
  olho_->setObjectName(QStringLiteral("campoSegredoOlho"));
  l->addWidget(olho_, 0, Qt::AlignBottom);
  alterar_ = AppButton::secondary(QStringLiteral("Alterar"), [this] {
    destravado_ = true;
    aplicar();
  }, this);
  alterar_->setObjectName(QStringLiteral("campoSegredoAlterar"));
  l->addWidget(alterar_, 0, Qt::AlignBottom);
  aplicar();
}

QString CampoSegredo::texto() const { return campo_->text(); }

bool CampoSegredo::travado() const { return !destravado_ && !campo_->text().isEmpty(); }

void CampoSegredo::aplicar() {
  const bool trava = travado();
  campo_->input()->setReadOnly(trava);
  campo_->input()->setStyleSheet(trava ? QStringLiteral("background:#eeeeee;") : QString());
  campo_->setObscure(!mostrar_);
  olho_->setToolTip(mostrar_ ? dicaOcultar_ : dicaMostrar_);
  alterar_->setVisible(trava);
}

}  // namespace ProvedorDialogKit
