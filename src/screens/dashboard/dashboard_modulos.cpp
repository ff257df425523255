/*
 * Binds the module id "dashboard" to a default factory for DashboardScreen.
 */
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosDashboard() { return {{"dashboard", fabricaPadrao<DashboardScreen>()}}; }
