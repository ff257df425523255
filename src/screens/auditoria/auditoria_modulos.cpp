/*
 * Pairs the key conf_auditoria with a factory for the audit screen.
 */
#include "screens/auditoria/auditoria_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosAuditoria() { return {{"conf_auditoria", fabricaPadrao<AuditoriaScreen>()}}; }
