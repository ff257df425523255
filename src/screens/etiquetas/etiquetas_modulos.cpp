/*
 * Registers the label screen under its module key, opened on tab 0 without products.
 */
#include "screens/etiquetas/etiquetas_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosEtiquetas() {
  return {{"prod_etiquetas", [](QWidget* context, const std::function<void()>&) -> QWidget* {
             return new EtiquetasScreen(0, {}, context);
           }}};
}
