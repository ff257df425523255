#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The application-wide key handler of a counter dialog: sees key presses before the
// focused control, only while its dialog is the topmost modal window. One press that
// travels up the widget chain is judged once.
class TecladoDoDialogo : public QObject {
 public:
  using Handler = std::function<bool(QKeyEvent*)>;
  TecladoDoDialogo(QWidget* dialogo, Handler handler, bool aceitaRepeticao = false)
      : QObject(dialogo), dialogo_(dialogo), handler_(std::move(handler)), repeticao_(aceitaRepeticao) {
    qApp->installEventFilter(this);
  }
  ~TecladoDoDialogo() override {
    if (qApp) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) ultimo_ = nullptr;  // the next press is a new one
    if (event->type() != QEvent::KeyPress || !dialogo_ || !dialogo_->isVisible()) return false;
    if (QApplication::activeModalWidget() != dialogo_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() && !repeticao_) return false;
    if (event == ultimo_ && key->timestamp() == ultimoTs_ && key->key() == ultimaTecla_) return ultimoResultado_;
    ultimo_ = event;
    ultimoTs_ = key->timestamp();
    ultimaTecla_ = key->key();
    ultimoResultado_ = handler_(key);
    return ultimoResultado_;
  }

 private:
  QPointer<QWidget> dialogo_;
  Handler handler_;
  bool repeticao_;
  const QEvent* ultimo_ = nullptr;
  quint64 ultimoTs_ = 0;
  int ultimaTecla_ = 0;
  bool ultimoResultado_ = false;
};
