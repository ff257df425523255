/*
 * Puts one event filter on the whole application that switches labels still on AutoText to plain
 * text as they are polished. Labels of Qt's own classes, and those inside its message and input
 * boxes, keep their format.
 */
#include "core/widgets/rotulos_texto_simples.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>

namespace {

class FiltroRotulos : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (evento->type() != QEvent::Polish) return false;
    auto* rotulo = qobject_cast<QLabel*>(alvo);
    // Qt's own labels (tooltips, message boxes, calendars) set their formats themselves
    if (!rotulo || rotulo->textFormat() != Qt::AutoText) return false;
    const char* classe = rotulo->metaObject()->className();
    // A subclass without Q_OBJECT reports its nearest base's name, so it passes here as "QLabel".
    if (classe[0] == 'Q' && qstrcmp(classe, "QLabel") != 0) return false;
    for (const QObject* p = rotulo->parent(); p; p = p->parent())
      if (qstrcmp(p->metaObject()->className(), "QMessageBox") == 0 ||
          qstrcmp(p->metaObject()->className(), "QInputDialog") == 0)
        return false;
    rotulo->setTextFormat(Qt::PlainText);
    // False lets the Polish event go on to the label, which still needs it.
    return false;
  }
};

}  // namespace

namespace RotulosTextoSimples {

void instalar(QCoreApplication* app) {
  static const char* const kMarca = "balcoraRotulosTextoSimples";
  // The mark lives on the application object, which also owns the filter, so both end together.
  if (!app || app->property(kMarca).toBool()) return;
  app->setProperty(kMarca, true);
  app->installEventFilter(new FiltroRotulos(app));
}

bool mostraComoMarcacao(const QLabel* rotulo) {
  if (!rotulo) return false;
  if (rotulo->textFormat() == Qt::RichText) return true;
  return rotulo->textFormat() == Qt::AutoText && Qt::mightBeRichText(rotulo->text());
}

}  // namespace RotulosTextoSimples
