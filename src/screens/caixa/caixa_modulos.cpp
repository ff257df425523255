/*
 * Links the module key fin_caixa to a default factory for CaixaScreen.
 */
#include "screens/caixa/caixa_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosCaixa() { return {{"fin_caixa", fabricaPadrao<CaixaScreen>()}}; }
