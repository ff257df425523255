/*
 * Ties the module key "cad_clientes" to a factory for ClientesScreen.
 */
#include "screens/clientes/clientes_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosClientes() { return {{"cad_clientes", fabricaPadrao<ClientesScreen>()}}; }
