#include "platform/teclas_da_janela.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <utility>

#ifdef BALCORA_COM_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef BALCORA_COM_XCB
// marks a key this program sent itself again, so it is let through when it comes back
constexpr uint8_t kMarca = 0xB7;

class Retencao : public QAbstractNativeEventFilter {
 public:
  bool retendo = false;
  QList<xcb_key_press_event_t> retidas;
  int emVolta = 0;
  xcb_window_t destino = XCB_NONE;

  static xcb_connection_t* conexao() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
  }

  // the keycodes of Escape in the keyboard map the server holds now
  QList<xcb_keycode_t> escapes;
  bool escapesLidos = false;

  bool eEscape(xcb_keycode_t codigo) {
    if (!escapesLidos) {
      escapesLidos = true;
      xcb_connection_t* c = conexao();
      const xcb_setup_t* setup = c ? xcb_get_setup(c) : nullptr;
      if (setup && setup->max_keycode >= setup->min_keycode) {
        const uint8_t quantos = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapa =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quantos), nullptr);
        if (mapa) {
          const xcb_keysym_t* simbolos = xcb_get_keyboard_mapping_keysyms(mapa);
          const int porCodigo = mapa->keysyms_per_keycode;
          const int total = xcb_get_keyboard_mapping_keysyms_length(mapa);
          constexpr xcb_keysym_t kEscape = 0xff1b;
          for (int i = 0; i < total; ++i)
            if (simbolos[i] == kEscape && porCodigo > 0)
              escapes.append(static_cast<xcb_keycode_t>(setup->min_keycode + i / porCodigo));
          std::free(mapa);
        }
      }
    }
    return escapes.contains(codigo);
  }

  void reenviar(xcb_key_press_event_t tecla) {
    xcb_connection_t* c = conexao();
    if (!c || destino == XCB_NONE) return;
    tecla.response_type &= 0x7F;
    tecla.event = destino;
    tecla.child = XCB_NONE;
    tecla.pad0 = kMarca;
    const uint32_t mascara =
        tecla.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    char bruto[32] = {};
    std::memcpy(bruto, &tecla, sizeof tecla);
    xcb_send_event(c, 0, destino, mascara, bruto);
    ++emVolta;
  }

  bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) override {
    if (tipo != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(mensagem);
    const uint8_t t = ev->response_type & 0x7F;
    if (t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE) return false;
    // press and release share the layout
    auto* tecla = reinterpret_cast<xcb_key_press_event_t*>(ev);
    if ((ev->response_type & 0x80) && tecla->pad0 == kMarca) {
      tecla->pad0 = 0;
      if (emVolta > 0) --emVolta;
      return false;
    }
    if (retendo) {
      retidas.append(*tecla);
      return true;
    }
    if (emVolta > 0) {
      // one typed now would overtake the ones on their way back
      reenviar(*tecla);
      if (xcb_connection_t* c = conexao()) xcb_flush(c);
      return true;
    }
    return false;
  }
};

Retencao* retencao() {
  static Retencao* r = [] {
    auto* nova = new Retencao;
    QCoreApplication::instance()->installNativeEventFilter(nova);
    return nova;
  }();
  return r;
}

bool naX11() { return qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); }
#endif

}  // namespace

namespace TeclasDaJanela {

void reter() {
#ifdef BALCORA_COM_XCB
  if (!naX11()) return;
  retencao()->retendo = true;
#endif
}

void soltar(QWindow* para, Entrega entrega) {
#ifdef BALCORA_COM_XCB
  if (!naX11()) return;
  Retencao* r = retencao();
  r->retendo = false;
  if (para) r->destino = static_cast<xcb_window_t>(para->winId());
  const QList<xcb_key_press_event_t> retidas = std::exchange(r->retidas, {});
  for (const xcb_key_press_event_t& tecla : retidas)
    if (entrega == Entrega::Todas || r->eEscape(tecla.detail)) r->reenviar(tecla);
  if (xcb_connection_t* c = Retencao::conexao()) xcb_flush(c);
#else
  (void)para;
  (void)entrega;
#endif
}

bool retendo() {
#ifdef BALCORA_COM_XCB
  if (!naX11()) return false;
  return retencao()->retendo || retencao()->emVolta > 0;
#else
  return false;
#endif
}

}  // namespace TeclasDaJanela
