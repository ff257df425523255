#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"

#include <QFrame>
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

void cabecalho(QWidget* card, QVBoxLayout* raiz, const QString& subtitulo, bool* ativo, const char* nomeSwitch) {
  auto* cab = new QHBoxLayout();
  auto* tit = new QVBoxLayout();
  auto* t = rotulo(QStringLiteral("Editar Integração de Pagamento"), "dialogTitulo", card, false);
  t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
  tit->addWidget(t);
  tit->addWidget(rotulo(subtitulo, "dialogSubtitulo", card));
  cab->addLayout(tit, 1);
  cab->addWidget(rotulo(QStringLiteral("Integração ativa"), "dialogAtivoRotulo", card, false));
  auto* sw = new AppSwitch(
      *ativo, [ativo](bool v) { *ativo = v; }, {}, {}, {}, card);
  sw->setObjectName(QLatin1String(nomeSwitch));
  cab->addWidget(sw);
  raiz->addLayout(cab);
}

QFrame* caixaAjuda(QWidget* pai, const QString& fundo, const QString& texto, const char* nomePassoAPasso,
                   std::function<void()> passoAPasso, std::function<void()> site) {
  auto* ajuda = new QFrame(pai);
  ajuda->setStyleSheet(QStringLiteral("QFrame{background:%1;border-radius:6px;}").arg(fundo));
  auto* a = new QHBoxLayout(ajuda);
  auto* at = new QVBoxLayout();
  at->addWidget(rotulo(QStringLiteral("Precisa de ajuda para configurar?"), "ajudaTitulo", ajuda));
  at->addWidget(rotulo(texto, "ajudaTexto", ajuda));
  a->addLayout(at, 1);
  auto* botao = AppButton::secondary(QStringLiteral("Ver passo a passo"), std::move(passoAPasso), ajuda);
  botao->setObjectName(QLatin1String(nomePassoAPasso));
  a->addWidget(botao);
  a->addWidget(AppButton::secondary(QStringLiteral("Abrir site oficial ↗"), std::move(site), ajuda));
  return ajuda;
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
  auto* estado =
      rotulo(*valor ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"), "linhaSwitchEstado", w, false);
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
  olho_ = AppButton::secondary(
      QStringLiteral("👁"),
      [this] {
        mostrar_ = !mostrar_;
        aplicar();
      },
      this);
  olho_->setObjectName(QStringLiteral("campoSegredoOlho"));
  l->addWidget(olho_, 0, Qt::AlignBottom);
  alterar_ = AppButton::secondary(
      QStringLiteral("Alterar"),
      [this] {
        destravado_ = true;
        aplicar();
      },
      this);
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
