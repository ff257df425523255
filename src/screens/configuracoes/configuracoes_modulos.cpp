/*
 * Ties the configuration module ids to factories that build their screens, as one table for the
 * main layout. An id here has to match the string a caller navigates with: the company settings
 * screen, for instance, asks for "conf_terminais_equipamentos" to reach TerminaisScreen.
 */
#include "screens/configuracoes/aparencia_screen.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/configuracoes/empresa_filiais_screen.h"
#include "screens/configuracoes/monitor_usuarios/monitor_usuarios_screen.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "screens/configuracoes/terminais/terminais_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosConfiguracoes() {
  return {{"conf_integracoes", fabricaPadrao<ConfiguracoesPagamentosScreen>()},
          {"conf_aparencia",
           [](QWidget* context, const std::function<void()>&) -> QWidget* {
             // The context comes third in this constructor, after two arguments left empty, so
             // this row has its own lambda in place of fabricaPadrao. The callback a factory
             // receives is ignored here.
             return new AparenciaScreen(nullptr, {}, context);
           }},
          {"conf_empresa_filiais", fabricaPadrao<EmpresaFiliaisScreen>()},
          {"conf_empresa_geral", fabricaPadrao<EmpresaConfiguracoesScreen>()},
          {"conf_propagandas", fabricaPadrao<PropagandasScreen>()},
          {"conf_terminais_equipamentos", fabricaPadrao<TerminaisScreen>()},
          {"conf_monitor_usuarios", fabricaPadrao<MonitorUsuariosScreen>()},
          {"conf_sincronizacao", fabricaPadrao<SincronizacaoScreen>()}};
}
