/*
 * Builds the list that ties each report entry id to a factory creating its screen. Most entries
 * share RelatoriosScreen and differ only in the TipoRelatorio bound to their factory, while three
 * analyses have screen classes of their own and go through fabricaPadrao. No RelatoriosScreen is
 * created while the list is built; one exists only once its factory is called with a parent
 * widget.
 */
#include <utility>

#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/relatorios/analise_vendas_horarios_screen.h"
#include "screens/relatorios/curva_abc_screen.h"
#include "screens/relatorios/margem_liquida_screen.h"
#include "screens/relatorios/relatorios_screen.h"

QList<LinhaDeModulo> modulosRelatorios() {
  // the management reports: one screen, its kind fixed by the entry
  const std::pair<const char*, TipoRelatorio> gerenciais[] = {{"rel_vendas", TipoRelatorio::vendas},
                                                              {"rel_vendas_periodo", TipoRelatorio::vendasPeriodo},
                                                              {"rel_vendas_produto", TipoRelatorio::vendasProduto},
                                                              {"rel_vendas_cliente", TipoRelatorio::vendasCliente},
                                                              {"rel_vendas_vendedor", TipoRelatorio::vendasVendedor},
                                                              {"rel_formas_pagamento", TipoRelatorio::formasPagamento},
                                                              {"rel_mais_vendidos", TipoRelatorio::maisVendidos},
                                                              {"rel_menos_vendidos", TipoRelatorio::menosVendidos},
                                                              {"rel_margem_lucro", TipoRelatorio::margemLucro},
                                                              {"rel_estoque", TipoRelatorio::estoque},
                                                              {"rel_promocoes", TipoRelatorio::promocoes},
                                                              {"rel_indicadores", TipoRelatorio::indicadores},
                                                              {"rel_personalizados", TipoRelatorio::personalizados},
                                                              {"estoque_relatorios", TipoRelatorio::estoque}};
  QList<LinhaDeModulo> linhas;
  // Each factory keeps its own copy of the kind, because the array is local and gone by the time a
  // factory runs. The init-capture also gives the lambda a real variable, as C++17 does not let a
  // structured binding be captured directly. Two ids may share a kind: rel_estoque and
  // estoque_relatorios both open TipoRelatorio::estoque.
  for (const auto& [id, kind] : gerenciais)
    linhas.append({id, [tipo = kind](QWidget* context, const std::function<void()>&) -> QWidget* {
                     // With empty deps the screen looks up its providers through the enclosing
                     // MainLayout on its first show.
                     return new RelatoriosScreen(tipo, {}, context);
                   }});
  linhas.append({"rel_curva_abc", fabricaPadrao<CurvaAbcScreen>()});
  linhas.append({"rel_margem_liquida", fabricaPadrao<MargemLiquidaScreen>()});
  linhas.append({"rel_analise_vendas_horarios", fabricaPadrao<AnaliseVendasHorariosScreen>()});
  return linhas;
}
