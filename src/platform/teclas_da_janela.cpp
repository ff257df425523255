#include "platform/teclas_da_janela.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWindow>

#ifdef BALCORA_COM_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef BALCORA_COM_XCB
class Desvio : public QAbstractNativeEventFilter {
 public:
  struct Par {
    QPointer<QWindow> de, para;
  };
  QList<Par> pares;

  bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) override {
    if (pares.isEmpty() || tipo != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(mensagem);
    const uint8_t t = ev->response_type & 0x7F;
    if (t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE) return false;
    // press and release share the layout
    auto* tecla = reinterpret_cast<xcb_key_press_event_t*>(ev);
    for (qsizetype i = pares.size() - 1; i >= 0; --i) {
      const Par& p = pares.at(i);
      // (QWindow::isActive would count a transient window active with its parent)
      if (!p.de || !p.para || !p.para->isVisible() || QGuiApplication::focusWindow() == p.para) {
        pares.removeAt(i);
        continue;
      }
      if (tecla->event == static_cast<xcb_window_t>(p.de->winId())) {
        tecla->event = static_cast<xcb_window_t>(p.para->winId());
        break;
      }
    }
    return false;
  }
};

Desvio& desvio() {
  static Desvio* d = [] {
    auto* novo = new Desvio;
    QCoreApplication::instance()->installNativeEventFilter(novo);
    return novo;
  }();
  return *d;
}
#endif

}  // namespace

namespace TeclasDaJanela {

void desviarAteAtivar(QWindow* de, QWindow* para) {
#ifdef BALCORA_COM_XCB
  if (!de || !para || de == para || !QCoreApplication::instance()) return;
  desvio().pares.append(Desvio::Par{de, para});
#else
  (void)de;
  (void)para;
#endif
}

}  // namespace TeclasDaJanela
