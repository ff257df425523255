#include "screens/ajuda/ajuda_telas.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosAjuda() {
  return {{"central_ajuda",
           [](QWidget* context, const std::function<void()>&) -> QWidget* { return criarCentralAjuda(context); }}};
}
