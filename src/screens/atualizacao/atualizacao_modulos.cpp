/*
 * Pairs the key conf_atualizacoes with a factory for the update screen.
 */
#include "screens/atualizacao/atualizacao_sistema_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosAtualizacao() { return {{"conf_atualizacoes", fabricaPadrao<AtualizacaoSistemaScreen>()}}; }
