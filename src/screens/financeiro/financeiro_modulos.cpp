/*
 * Builds the table that ties the financial menu keys to the factories of their screens. Most rows
 * use the default factory; two use a lambda because their constructors are called with their own
 * argument lists. A key is plain text matched outside this table, so renaming one here alone
 * disconnects its entry.
 */
#include <QString>

#include "core/widgets/app_overlay_dialog.h"
#include "screens/financeiro/assinaturas_recorrentes_screen.h"
#include "screens/financeiro/condicoes_pagamento_screen.h"
#include "screens/financeiro/contas_pagar_screen.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "screens/financeiro/dre_screen.h"
#include "screens/financeiro/estornos_devolucoes_screen.h"
#include "screens/financeiro/fluxo_caixa_screen.h"
#include "screens/financeiro/formas_pagamento_screen.h"
#include "screens/financeiro/livro_caixa_screen.h"
#include "screens/financeiro/locais_conta_screen.h"
#include "screens/financeiro/plano_contas_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

// The income statement screen is listed under two keys, fin_dre and rel_dre, so a change to that
// screen shows in both entries.
QList<LinhaDeModulo> modulosFinanceiro() {
  return {{"fin_formas", fabricaPadrao<FormasPagamentoScreen>()},
          {"fin_estornos", fabricaPadrao<EstornosDevolucoesScreen>()},
          {"fin_pagar", fabricaPadrao<ContasPagarScreen>()},
          {"fin_receber", fabricaPadrao<ContasReceberScreen>()},
          {"fin_assinaturas",
           [](QWidget* context, const std::function<void()>&) -> QWidget* {
             // The parent comes fourth here, after three default-built arguments; the callback the
             // factory receives is ignored.
             return new AssinaturasRecorrentesScreen({}, {}, {}, context);
           }},
          {"fin_livro", fabricaPadrao<LivroCaixaScreen>()},
          {"fin_locais", fabricaPadrao<LocaisContaScreen>()},
          {"fin_condicoes",
           [](QWidget* context, const std::function<void()>&) -> QWidget* {
             // Here the parent is the only argument.
             return new CondicoesPagamentoScreen(context);
           }},
          {"fin_dre", fabricaPadrao<DreScreen>()},
          {"rel_dre", fabricaPadrao<DreScreen>()},
          {"fin_fluxo_caixa", fabricaPadrao<FluxoCaixaScreen>()},
          {"fin_plano", fabricaPadrao<PlanoContasScreen>()}};
}
