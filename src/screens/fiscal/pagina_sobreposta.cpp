#include "screens/fiscal/pagina_sobreposta.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Follows the size of the window it covers.
class CapaPagina : public QWidget {
 public:
  explicit CapaPagina(QWidget* janela) : QWidget(janela) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CapaPagina{background:#F8FAFC;}"));
    setGeometry(janela->rect());
    janela->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
};

}  // namespace

void abrirPaginaSobreposta(QWidget* contexto, const std::function<QWidget*(std::function<void()> fechar)>& criar,
                           std::function<void()> aoFechar) {
  if (!contexto) return;
  QWidget* janela = contexto->window();
  auto* capa = new CapaPagina(janela);
  capa->setObjectName(QStringLiteral("paginaSobreposta"));
  QPointer<QWidget> c(capa);
  auto fechado = std::make_shared<bool>(false);
  auto fechar = [c, fechado, aoFechar] {
    if (*fechado) return;
    *fechado = true;
    if (c) c->deleteLater();
    if (aoFechar) aoFechar();
  };
  auto* v = new QVBoxLayout(capa);
  v->setContentsMargins(0, 0, 0, 0);
  QWidget* tela = criar(fechar);
  tela->setParent(capa);
  v->addWidget(tela);
  capa->show();
  capa->raise();
}
