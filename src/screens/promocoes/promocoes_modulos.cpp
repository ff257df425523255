/*
 * Registers the promotions screen under the key prod_promocoes, with no initial product and no
 * dependencies set.
 */
#include <optional>

#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/promocoes/promocoes_screen.h"

QList<LinhaDeModulo> modulosPromocoes() {
  return {{"prod_promocoes", [](QWidget* context, const std::function<void()>&) -> QWidget* {
             return new PromocoesScreen(std::nullopt, {}, context);
           }}};
}
