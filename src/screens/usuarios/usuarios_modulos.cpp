/*
 * Registers the user screen and the access-profile screen as modules, each pairing its key with a
 * factory that builds it.
 */
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/usuarios/perfis_acesso_screen.h"
#include "screens/usuarios/usuarios_screen.h"

QList<LinhaDeModulo> modulosUsuarios() {
  return {{"conf_usuarios", fabricaPadrao<UsuariosScreen>()},
          {"conf_perfis",
           [](QWidget* context, const std::function<void()>&) -> QWidget* { return new PerfisAcessoScreen(context); }}};
}
