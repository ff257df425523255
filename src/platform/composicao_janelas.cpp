#include "platform/composicao_janelas.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef BALCORA_COM_XCB
#include <xcb/xcb.h>
#endif

namespace {

// -1: ask the window system; 0/1: what a test set
std::atomic<int> g_teste{-1};

#ifdef BALCORA_COM_XCB
// The compositing manager of screen 0 owns this selection while it runs (the X desktops'
// common convention); asked at every call, since one may start or stop at any time.
bool compositorX11Ativo(xcb_connection_t* c) {
  static const char kNome[] = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atomo =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(kNome)), kNome), nullptr);
  if (!atomo) return false;
  const xcb_atom_t a = atomo->atom;
  std::free(atomo);
  if (a == XCB_ATOM_NONE) return false;  // no compositor ever ran in this session
  xcb_get_selection_owner_reply_t* dono = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
  const bool ativo = dono && dono->owner != XCB_NONE;
  std::free(dono);
  return ativo;
}
#endif

}  // namespace

namespace ComposicaoJanelas {

bool translucidezDisponivel() {
  if (const int t = g_teste.load(); t >= 0) return t == 1;
#ifdef BALCORA_COM_XCB
  if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection())
      return compositorX11Ativo(x11->connection());
  }
#endif
  // Windows, Wayland and the offscreen platform always compose
  return true;
}

void definirParaTestes(std::optional<bool> disponivel) { g_teste = disponivel ? (*disponivel ? 1 : 0) : -1; }

}  // namespace ComposicaoJanelas
