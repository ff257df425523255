/*
 * Turns the flat menu table and the screen rows of the feature folders into one tree of groups,
 * items and children, built on first use and then shared read-only. A caller with an id from
 * elsewhere first passes it through resolverItemId, which maps aliases to menu ids, and then to
 * find or factoryOf, which know menu ids only. The two helpers that read a starting tab or a loss
 * entry out of an id need it as it was before that step, because resolving drops the difference.
 * An entry without a folder screen still gets a factory, so a known id can always be opened.
 */
#include "screens/main_layout/module_registry.h"

#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/main_layout/modulos_das_pastas.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// An entry whose feature folder lists no screen for it opens the shared "not available yet"
// page; the folder's row replaces it when its screen lands.
ModuleScreenFactory indisponivel(const QString& titulo) {
  // The title is captured by value because the factory stays in the static menu list long after
  // the strings used in build() are gone. The second argument has no name because this page makes
  // no use of the callback.
  return [titulo](QWidget* context, const std::function<void()>&) -> QWidget* {
    return new ModuloIndisponivelPage(titulo, context);
  };
}

// The module table: the menu in its order. A row without a parent is a group of the sidebar
// (with its section); a row whose parent is a group is one of its items; a row whose parent is
// an item is a child under it. The resource is the right users' profiles grant; ids and
// resources are stored in users' rights: never rename one. Each entry's screen comes from its
// feature folder's row (modulos_das_pastas.h).
struct LinhaDoMenu {
  // Also the key that joins the row to its folder's screen and the target that the alias table
  // points to. Titles cannot serve for this: "Produtos" is the title of a group, of one of its
  // items and of an item under "estoque".
  const char* id;
  // Empty for a group, otherwise the id of a row higher up in the table. build() reads the rows
  // once from top to bottom, so a parent listed below its child is not found.
  const char* pai;
  const char* titulo;
  const char* icone;
  // Set for each row by itself, not inherited: "estoque" needs the right "estoque", while
  // "estoque_produtos" under it needs "produtos". Several rows may share one right, as the
  // "transporte" group does with "fiscal".
  const char* recurso;
  // Read for groups only; build() ignores it on items and children, which leave it empty.
  const char* secao;
};

// clang-format off
constexpr LinhaDoMenu kMenu[] = {
    {"dashboard", "", "Início", "dashboard", "dashboard", "PRINCIPAL"},
    {"cadastros", "", "Cadastros", "folder_shared", "cadastros", "PRINCIPAL"},
    {"cad_clientes", "cadastros", "Clientes", "person", "clientes", ""},
    {"cad_fornecedores", "cadastros", "Fornecedores", "storefront", "fornecedores", ""},
    {"cad_transportadoras", "cadastros", "Transportadoras", "local_shipping", "fiscal", ""},
    {"cad_servicos", "cadastros", "Serviços", "design_services", "servicos", ""},
    {"produtos", "", "Produtos", "inventory_2", "produtos", "PRINCIPAL"},
    {"prod_produtos", "produtos", "Produtos", "inventory_2", "produtos", ""},
    {"prod_categorias", "produtos", "Categorias", "category", "categorias", ""},
    {"prod_promocoes", "produtos", "Promoções", "local_offer", "produtos", ""},
    {"prod_etiquetas", "produtos", "Etiquetas", "label", "produtos", ""},
    {"vendas", "", "Vendas", "shopping_cart", "vendas", "PRINCIPAL"},
    {"vendas_pdv", "vendas", "PDV", "point_of_sale", "pdv", ""},
    {"vendas_historico", "vendas", "Vendas", "receipt_long", "vendas", ""},
    {"vendas_suspensas", "vendas", "Vendas suspensas", "pause_circle", "vendas", ""},
    {"vendas_devolucoes", "vendas", "Devoluções", "assignment_return", "vendas", ""},
    {"vendas_ordens_servico", "vendas", "Ordens de serviço", "build", "vendas", ""},
    {"rest_atendimento", "", "Atendimento", "table_restaurant", "restaurante", "RESTAURANTE"},
    {"rest_cozinha", "", "Cozinha", "soup_kitchen", "restaurante", "RESTAURANTE"},
    {"rest_cardapio", "", "Cardápio", "menu_book", "restaurante", "RESTAURANTE"},
    {"rest_configuracoes", "", "Configurações", "tune", "restaurante", "RESTAURANTE"},
    {"estoque", "", "Estoque", "warehouse", "estoque", "GESTAO"},
    {"estoque_entrada_hub", "estoque", "Entrada de mercadorias", "move_to_inbox", "estoque", ""},
    {"entrada_painel", "estoque_entrada_hub", "Painel de entradas", "dashboard", "estoque", ""},
    {"entrada_importar", "estoque_entrada_hub", "Importar NF-e", "file_upload", "estoque", ""},
    {"entrada_aguardando_mercadoria", "estoque_entrada_hub", "Aguardando mercadoria", "hourglass_empty", "estoque", ""},
    {"entrada_conferencia", "estoque_entrada_hub", "Conferência física", "fact_check", "estoque", ""},
    {"entrada_classificacao", "estoque_entrada_hub", "Classificação de NF-e", "rule", "estoque", ""},
    {"entrada_divergencias", "estoque_entrada_hub", "Divergências", "report_problem", "estoque", ""},
    {"entrada_historico", "estoque_entrada_hub", "Histórico de entradas", "history", "estoque", ""},
    {"estoque_produtos", "estoque", "Produtos", "inventory_2", "produtos", ""},
    {"estoque_movimentacoes", "estoque", "Movimentações", "swap_vert", "estoque", ""},
    {"estoque_inventario", "estoque", "Inventário", "checklist", "estoque", ""},
    {"estoque_relatorios", "estoque", "Relatórios", "assessment", "relatorios", ""},
    {"estoque_posicao", "estoque", "Posição do estoque", "inventory", "estoque", ""},
    {"estoque_armazens", "estoque", "Armazéns", "warehouse", "armazens", ""},
    {"compras", "", "Compras", "shopping_bag", "compras", "GESTAO"},
    {"compras_sugestoes", "compras", "Sugestões de compra", "lightbulb", "compras", ""},
    {"compras_pedidos", "compras", "Pedidos de compra", "receipt", "compras", ""},
    {"compras_entrada", "compras", "Entrada de mercadorias", "move_to_inbox", "compras", ""},
    {"compras_manifesto", "compras", "Manifestação do destinatário", "mark_email_read", "compras", ""},
    {"compras_produto_fornecedor", "compras", "Produtos por fornecedor", "link", "compras", ""},
    {"compras_configuracoes", "compras", "Configurações de compra", "settings", "compras", ""},
    {"financeiro", "", "Financeiro", "payments", "contas_pagar", "GESTAO"},
    {"fin_caixa", "financeiro", "Caixa", "point_of_sale", "caixa", ""},
    {"fin_livro", "financeiro", "Livro caixa", "menu_book", "livro_caixa", ""},
    {"fin_receber", "financeiro", "Contas a receber", "call_received", "contas_receber", ""},
    {"fin_assinaturas", "financeiro", "Cobrança recorrente", "autorenew", "contas_receber", ""},
    {"fin_pagar", "financeiro", "Contas a pagar", "call_made", "contas_pagar", ""},
    {"fin_estornos", "financeiro", "Estornos e cancelamentos", "undo", "estornos_devolucoes", ""},
    {"fin_locais", "financeiro", "Contas bancárias", "account_balance", "locais_conta", ""},
    {"fin_formas", "financeiro", "Formas de pagamento", "credit_card", "formas_pagamento", ""},
    {"fin_condicoes", "financeiro", "Condições de pagamento", "event_note", "formas_pagamento", ""},
    {"fin_dre", "financeiro", "DRE", "analytics", "contas_pagar", ""},
    {"fin_fluxo_caixa", "financeiro", "Fluxo de caixa", "timeline", "contas_pagar", ""},
    {"fin_plano", "financeiro", "Plano de contas", "account_tree", "plano_contas", ""},
    {"fiscal", "", "Fiscal", "description", "fiscal", "GESTAO"},
    {"fiscal_docs_geral", "fiscal", "Documentos fiscais", "description", "fiscal", ""},
    {"fiscal_nfe_55_gestao", "fiscal", "NF-e", "article", "fiscal", ""},
    {"fiscal_nfce_65_gestao", "fiscal", "NFC-e", "receipt", "fiscal", ""},
    {"fiscal_cte_57_gestao", "fiscal", "CT-e", "local_shipping", "fiscal", ""},
    {"fiscal_nfse_gestao", "fiscal", "NFS-e", "receipt", "fiscal", ""},
    {"fiscal_mdfe_58_gestao", "fiscal", "MDF-e", "route", "fiscal", ""},
    {"fiscal_naturezas", "fiscal", "Naturezas de operação", "alt_route", "fiscal", ""},
    {"fiscal_ncm_tabela", "fiscal", "Tabela NCM", "table_chart", "fiscal", ""},
    {"fiscal_dados_catalogos", "fiscal", "Catálogos fiscais", "library_books", "fiscal", ""},
    {"fiscal_regras_fiscais", "fiscal", "Regras fiscais", "gavel", "fiscal", ""},
    {"fiscal_reforma_tributaria", "fiscal", "Reforma tributária", "balance", "fiscal", ""},
    {"fiscal_config", "fiscal", "Configuração fiscal", "settings_applications", "fiscal", ""},
    {"fiscal_contabilidade", "fiscal", "Contabilidade", "calculate", "fiscal", ""},
    {"transporte", "", "Transporte", "local_shipping", "fiscal", "GESTAO"},
    {"transporte_viagens", "transporte", "Viagens", "map", "fiscal", ""},
    {"transporte_motoristas", "transporte", "Motoristas", "badge", "fiscal", ""},
    {"transporte_veiculos", "transporte", "Veículos", "directions_car", "fiscal", ""},
    {"transporte_rotas", "transporte", "Rotas", "route", "fiscal", ""},
    {"transporte_seguros", "transporte", "Seguros", "verified_user", "fiscal", ""},
    {"relatorios", "", "Relatórios", "bar_chart", "relatorios", "GESTAO"},
    {"rel_dre", "relatorios", "DRE gerencial", "analytics", "relatorios", ""},
    {"rel_curva_abc", "relatorios", "Curva ABC", "stacked_line_chart", "relatorios", ""},
    {"rel_margem_liquida", "relatorios", "Rentabilidade", "trending_up", "relatorios", ""},
    {"rel_analise_vendas_horarios", "relatorios", "Vendas por horário", "schedule", "relatorios", ""},
    {"rel_vendas", "relatorios", "Vendas", "point_of_sale", "relatorios", ""},
    {"rel_vendas_periodo", "relatorios", "Vendas por período", "date_range", "relatorios", ""},
    {"rel_vendas_produto", "relatorios", "Vendas por produto", "inventory_2", "relatorios", ""},
    {"rel_vendas_cliente", "relatorios", "Vendas por cliente", "person", "relatorios", ""},
    {"rel_vendas_vendedor", "relatorios", "Vendas por vendedor", "badge", "relatorios", ""},
    {"rel_formas_pagamento", "relatorios", "Formas de pagamento", "credit_card", "relatorios", ""},
    {"rel_mais_vendidos", "relatorios", "Mais vendidos", "trending_up", "relatorios", ""},
    {"rel_menos_vendidos", "relatorios", "Menos vendidos", "trending_down", "relatorios", ""},
    {"rel_margem_lucro", "relatorios", "Margem de lucro", "percent", "relatorios", ""},
    {"rel_estoque", "relatorios", "Estoque", "inventory", "relatorios", ""},
    {"rel_promocoes", "relatorios", "Promoções", "local_offer", "relatorios", ""},
    {"rel_indicadores", "relatorios", "Indicadores", "speed", "relatorios", ""},
    {"rel_personalizados", "relatorios", "Personalizados", "tune", "relatorios", ""},
    {"configuracoes", "", "Configurações", "settings", "configuracoes", "ADMINISTRACAO"},
    {"conf_empresa_filiais", "configuracoes", "Empresa e lojas", "store", "configuracoes", ""},
    {"conf_empresa_geral", "configuracoes", "Dados da empresa", "business", "configuracoes", ""},
    {"conf_aparencia", "configuracoes", "Aparência", "palette", "configuracoes", ""},
    {"conf_integracoes", "configuracoes", "Integrações", "hub", "configuracoes", ""},
    {"conf_terminais_equipamentos", "configuracoes", "Terminais", "computer", "configuracoes", ""},
    {"conf_banco_dados", "configuracoes", "Banco de dados", "storage", "configuracoes", ""},
    {"conf_propagandas", "configuracoes", "Propagandas", "campaign", "configuracoes", ""},
    {"conf_usuarios", "configuracoes", "Usuários", "group", "usuarios", ""},
    {"conf_perfis", "configuracoes", "Perfis de acesso", "admin_panel_settings", "usuarios", ""},
    {"conf_monitor_usuarios", "configuracoes", "Usuários conectados", "monitor_heart", "usuarios", ""},
    {"conf_sincronizacao", "configuracoes", "Sincronização", "sync", "configuracoes", ""},
    {"conf_atualizacoes", "configuracoes", "Atualizações", "system_update", "configuracoes", ""},
    {"conf_auditoria", "configuracoes", "Auditoria", "policy", "configuracoes", ""},
    {"central_ajuda", "", "Ajuda", "help_outline", "dashboard", "ADMINISTRACAO"},
};
// clang-format on

NavSubItem* itemDe(QList<NavGroup>& grupos, const QString& id) {
  // Searches just the items directly under the groups, not their children, so a row cannot hang
  // below a child and the tree ends at group, item, child. The list is taken by non-const
  // reference because the caller appends to the item found. The pointer goes into the list's own
  // storage: use it at once, since a later append to that list may move the items.
  for (NavGroup& grp : grupos)
    for (NavSubItem& it : grp.subItems)
      if (it.id == id) return &it;
  // Null tells build() that the parent is neither a group nor an item read so far.
  return nullptr;
}

// Makes the tree in two passes: the first places each table row under its parent, the second gives
// a screen to the groups that ended up without items. The order of the menu comes from the table
// alone; the order of the folders has no effect on it.
QList<NavGroup> build() {
  QHash<QString, ModuleScreenFactory> telas;
  // insert replaces an earlier value, so if two folders list the same id, the one later in
  // linhasDasPastas() wins. A folder row whose id is not in the menu table is never looked up here
  // and adds no entry.
  for (const LinhaDeModulo& l : ModuleRegistry::linhasDasPastas()) telas.insert(QLatin1String(l.id), l.fabrica);
  // Looks up the screen of an id. A missing id yields an empty factory, which tests false, as does
  // a row listed with an empty factory; both fall back to the shared page. This is what keeps the
  // builder of each item, child and lone group callable.
  const auto fabricaDe = [&telas](const QString& id, const QString& titulo) {
    const ModuleScreenFactory f = telas.value(id);
    return f ? f : indisponivel(titulo);
  };
  QList<NavGroup> g;
  for (const LinhaDoMenu& l : kMenu) {
    const QString id = QLatin1String(l.id);
    const QString pai = QLatin1String(l.pai);
    // A group gets no builder yet, because whether it has items is known only after the whole
    // table has been read.
    if (pai.isEmpty()) {
      NavGroup grp;
      grp.id = id;
      // Titles carry accents and are decoded as UTF-8; read as Latin-1, "Início" would come out
      // garbled. Ids, icons, resources and sections are plain ASCII, so QLatin1String is enough
      // for them.
      grp.title = QString::fromUtf8(l.titulo);
      grp.icon = QLatin1String(l.icone);
      grp.resource = QLatin1String(l.recurso);
      grp.section = QLatin1String(l.secao);
      g << grp;
      continue;
    }
    NavSubItem it;
    it.id = id;
    it.title = QString::fromUtf8(l.titulo);
    it.icon = QLatin1String(l.icone);
    it.resource = QLatin1String(l.recurso);
    // Set on an item even if children follow later, as with "estoque_entrada_hub", so an item with
    // children can be found and opened by its own id too.
    it.builder = fabricaDe(id, it.title);
    // Groups are tried before items. "estoque_produtos" names "estoque", which is a group, and
    // becomes one of its items. "entrada_painel" names "estoque_entrada_hub", which is no group;
    // itemDe finds it among the items of "estoque", and the row becomes its child. A row whose
    // parent is found in neither place is left out of the menu with a warning, and the rest of the
    // table is still read.
    const auto grupo = std::find_if(g.begin(), g.end(), [&pai](const NavGroup& grp) { return grp.id == pai; });
    if (grupo != g.end())
      grupo->subItems << it;
    else if (NavSubItem* acima = itemDe(g, pai))
      acima->children << it;
    else
      qWarning("menu: %s sob %s, que não está acima dele na tabela", l.id, l.pai);
  }
  // a group with items opens one of them; a group alone opens its own screen
  for (NavGroup& grp : g)
    if (!grp.hasSubItems()) grp.builder = fabricaDe(grp.id, grp.title);
  // From here on, a group with items has an empty builder and one without has a callable one.
  // find() and factoryOf() rely on this split.
  return g;
}

// Builds the map from other ids to menu ids in three steps: the alias rows are turned round into
// alias to target, targets without a menu entry are replaced, and those targets become keys
// themselves. "backup" first points to "conf_backup" and then to "conf_banco_dados"; the last step
// makes "conf_backup" lead there as well.
QHash<QString, QString> aliasTable() {
  // Each row holds the target first and then the ids that lead to it. Some of these are groups
  // with items, such as "vendas", which find() does not match; the alias gives them a screen, here
  // "vendas_historico". An alias is applied before the menu is searched, so listing the id of an
  // existing entry here redirects that entry, as happens to "estoque_entrada_hub", which goes to
  // "entrada_painel".
  const std::vector<std::pair<const char*, std::vector<const char*>>> rows = {
      {"notificacoes", {"notificacao"}},
      {"compras_sugestoes", {"compras"}},
      {"compras_pedidos", {"pedidos_compra"}},
      {"rest_atendimento",
       {"rest_painel", "restaurante", "rest_mesas", "mapa_mesas", "rest_comandas", "rest_balcao", "rest_delivery",
        "rest_retirada", "rest_reservas", "rest_fila"}},
      {"rest_cozinha", {"rest_bar", "rest_kds_todos", "rest_kds_preparo", "rest_kds_prontos", "rest_kds_historico"}},
      {"rest_cardapio",
       {"rest_cardapio_itens", "rest_cardapio_produtos", "rest_cardapio_complementos", "rest_cardapio_combos",
        "rest_cardapio_disponibilidade"}},
      {"rest_configuracoes",
       {"rest_gestao", "rest_gestao_op", "rest_gestao_ambientes", "rest_gestao_entregadores", "rest_gestao_areas",
        "rest_estoque", "rest_fichas", "rest_desperdicios", "rest_relatorios", "rest_config"}},
      {"entrada_painel",
       {"estoque_entrada", "estoque_entrada_hub", "entrada_mercadorias", "entrada", "painel_entradas"}},
      {"entrada_importar", {"importar_nfe"}},
      {"entrada_aguardando_mercadoria", {"aguardando_mercadoria"}},
      {"entrada_conferencia", {"conferencia_mercadoria", "conferencia_fisica"}},
      {"entrada_classificacao", {"classificacao_nfe"}},
      {"entrada_divergencias", {"divergencias"}},
      {"entrada_historico", {"historico_entradas"}},
      {"compras_manifesto", {"manifesto_dfe", "manifestacao"}},
      {"transporte_viagens", {"transporte", "viagens"}},
      {"transporte_motoristas", {"motoristas"}},
      {"transporte_veiculos", {"veiculos"}},
      {"transporte_rotas", {"rotas"}},
      {"transporte_seguros", {"seguros"}},
      {"fiscal_mdfe_58_gestao", {"mdfe", "transporte_mdfe", "compras_mdfe", "fiscal_mdfe"}},
      {"fiscal_cte_57_gestao", {"cte", "fiscal_cte"}},
      {"fiscal_nfse_gestao", {"nfse", "fiscal_nfse"}},
      {"cad_servicos", {"servicos"}},
      {"vendas_ordens_servico", {"ordens_servico", "ordem_servico"}},
      {"prod_produtos", {"produtos", "produtos_catalogo", "cad_produtos"}},
      {"prod_categorias", {"categorias", "produtos_categorias", "cad_categorias"}},
      {"prod_promocoes", {"promocoes", "cad_promocoes"}},
      {"prod_etiquetas",
       {"etiquetas", "cad_etiquetas", "cad_etiquetas_imprimir", "cad_etiquetas_modelos", "cad_etiquetas_historico"}},
      {"vendas_pdv", {"pdv"}},
      {"vendas_suspensas", {"suspensas"}},
      {"estoque_posicao", {"estoque", "posicao_estoque"}},
      {"estoque_movimentacoes", {"movimentacoes"}},
      {"estoque_inventario", {"inventario"}},
      {"estoque_armazens", {"armazens"}},
      {"cad_fornecedores", {"fornecedores", "compras_fornecedores"}},
      {"cad_transportadoras", {"transportadoras", "fiscal_transportadoras"}},
      {"vendas_historico", {"vendas"}},
      {"vendas_devolucoes", {"devolucoes"}},
      {"cad_clientes", {"clientes", "clientes_gestao"}},
      {"fin_caixa", {"caixa"}},
      {"fin_pagar", {"contas_pagar"}},
      {"fin_receber", {"contas_receber"}},
      {"fin_livro", {"livro_caixa"}},
      {"fin_estornos", {"estornos", "cancelamentos", "estornos_devolucoes"}},
      {"fin_plano", {"plano_contas"}},
      {"fin_locais", {"locais_conta", "contas_bancarias"}},
      {"fin_formas", {"formas_pagamento", "cad_formas_pagamento"}},
      {"fiscal_naturezas", {"naturezas_operacao", "conf_naturezas"}},
      {"fiscal_reforma_tributaria", {"reforma_tributaria"}},
      {"fiscal_docs_geral", {"documentos_fiscais"}},
      {"rel_vendas", {"relatorios"}},
      {"conf_aparencia", {"aparencia", "tema", "cores"}},
      {"conf_usuarios", {"usuarios"}},
      {"conf_sincronizacao", {"sincronizacao"}},
      {"conf_atualizacoes", {"atualizacao", "atualizacoes"}},
      {"conf_terminais_equipamentos", {"conf_computadores_fiscais", "computadores_fiscais", "terminais"}},
      {"conf_integracoes",
       {"conf_integracoes_sub", "integracoes", "integracao", "configuracoes_integracao", "configuracao_integracao",
        "pagamentos", "tef"}},
      {"conf_auditoria", {"auditoria", "auditorias", "conf_auditorias"}},
      {"central_ajuda", {"ajuda", "manuais", "suporte"}},
      // ids that the registry does not carry: each goes to the module that does its job
      // (see mapeamentoSemEntrada below)
      {"conf_empresa", {"configuracoes", "empresa", "lojas", "filiais", "conf_lojas", "conf_filiais"}},
      {"conf_padroes", {"conf_geral", "padroes"}},
      {"conf_impressoras", {"impressoras", "impressora"}},
      {"conf_backup", {"backup"}},
      {"estoque_ajustes_perdas", {"ajustes_perdas", "perdas", "ajuste_estoque"}},
  };
  // Keyed by alias rather than by target, so that resolving an id takes one lookup.
  QHash<QString, QString> t;
  for (const auto& [canon, aliases] : rows) {
    for (const char* a : aliases) {
      const QString key = QLatin1String(a);
      // QHash::insert would let the last row win, so the check is what keeps the first target if
      // an alias is listed twice.
      if (!t.contains(key)) t.insert(key, QLatin1String(canon));  // first listed wins
    }
  }
  // Ids with no registry entry of their own (including three featured search entries):
  // each opens the registry module that covers its purpose, under that module's right.
  const std::initializer_list<std::pair<const char*, const char*>> semEntrada = {
      {"conf_empresa", "conf_empresa_filiais"},
      {"conf_padroes", "conf_empresa_geral"},
      {"conf_impressoras", "conf_terminais_equipamentos"},
      {"conf_backup", "conf_banco_dados"},
      {"conf_fiscal", "fiscal_config"},
      {"estoque_ajustes_perdas", "estoque_movimentacoes"},
      {"admin_ajuda", "central_ajuda"},
      {"fin_visao_geral", "fin_fluxo_caixa"},
      {"rel_gerenciais", "rel_vendas"},
      {"cad_usuarios", "conf_usuarios"},
  };
  // Rewrites targets that have no menu entry, since resolverItemId looks up once and does not
  // follow chains. "perdas" points to "estoque_ajustes_perdas" until this loop makes it
  // "estoque_movimentacoes". The right-hand ids of semEntrada must not appear on its left side as
  // well, or the result would depend on the order of the pairs.
  for (auto it = t.begin(); it != t.end(); ++it)
    for (const auto& [from, to] : semEntrada)
      if (it.value() == QLatin1String(from)) it.value() = QLatin1String(to);
  // Adds the replaced ids as keys of their own. For those that no alias row mentions, such as
  // "fin_visao_geral" or "rel_gerenciais", this is the only step that puts them in the map.
  for (const auto& [from, to] : semEntrada) t.insert(QLatin1String(from), QLatin1String(to));
  return t;
}

}  // namespace

namespace ModuleRegistry {

// Joins the rows of the feature folders into one list, in the order of the array. It calls the
// folders afresh each time, while the menu keeps what they returned when it was built.
QList<LinhaDeModulo> linhasDasPastas() {
  using Pasta = QList<LinhaDeModulo> (*)();
  // A folder takes part only if its function is listed here; without it, its entries open the
  // shared "not available yet" page. The position matters only when two folders list the same id,
  // where the later one wins.
  static constexpr Pasta pastas[] = {modulosAjuda,
                                     modulosAtualizacao,
                                     modulosAuditoria,
                                     modulosCaixa,
                                     modulosClientes,
                                     modulosCompras,
                                     modulosConfiguracaoBancoDados,
                                     modulosConfiguracoes,
                                     modulosContabilidade,
                                     modulosDashboard,
                                     modulosEntrada,
                                     modulosEstoque,
                                     modulosEtiquetas,
                                     modulosFinanceiro,
                                     modulosFiscal,
                                     modulosNfse,
                                     modulosProdutos,
                                     modulosPromocoes,
                                     modulosRelatorios,
                                     modulosRestaurante,
                                     modulosServicos,
                                     modulosTransporte,
                                     modulosUsuarios,
                                     modulosVendas};
  QList<LinhaDeModulo> linhas;
  for (Pasta pasta : pastas) linhas += pasta();
  return linhas;
}

const QList<NavGroup>& navGroups() {
  // Built on the first call, once even if several threads arrive together, and kept until the
  // program ends. The pointers in a NavMatch go into this list, so they stay valid after find()
  // returns; that holds only as long as the list is never changed or returned by value.
  static const QList<NavGroup> groups = build();
  return groups;
}

// Walks the tree in menu order and returns the first exact, case-sensitive match, with pointers to
// its group, to the entry and, for a child, to the item above it. A lone group such as "dashboard"
// has just the first pointer; "fin_caixa" has group and entry; "entrada_painel" has all three, the
// last being "estoque_entrada_hub". Aliases are not resolved here.
std::optional<NavMatch> find(const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  for (const NavGroup& g : navGroups()) {
    // A group with items has no screen of its own, so its id is not a match; the search goes on
    // into its items.
    if (!g.hasSubItems() && g.id == id) return NavMatch{&g, nullptr, nullptr};
    for (const NavSubItem& it : g.subItems) {
      // The item is tested before its children, so its own id returns it with no item above.
      if (it.id == id) return NavMatch{&g, &it, nullptr};
      for (const NavSubItem& ch : it.children)
        if (ch.id == id) return NavMatch{&g, &ch, &it};
    }
  }
  return std::nullopt;
}

QString resolverItemId(const QString& id) {
  static const QHash<QString, QString> table = aliasTable();
  // An id that is not an alias comes back unchanged, whether the menu has it or not, so a result
  // is no proof that the entry exists; find() tells that. Menu ids such as "fin_caixa" pass
  // through as they are, and "caixa" becomes "fin_caixa".
  return table.value(id, id);
}

// Tells which tab a label id asks for. It needs the id as received: all three resolve to
// "prod_etiquetas", and for that id there is no answer here.
std::optional<int> abaInicialDe(const QString& id) {
  static const QHash<QString, int> abas = {{QStringLiteral("cad_etiquetas_imprimir"), 0},
                                           {QStringLiteral("cad_etiquetas_modelos"), 1},
                                           {QStringLiteral("cad_etiquetas_historico"), 2}};
  // The contains test is needed because value() gives 0 for an unknown id too, which is also the
  // tab of "cad_etiquetas_imprimir".
  if (abas.contains(id)) return abas.value(id);
  return std::nullopt;
}

// True for "estoque_ajustes_perdas" and its three aliases. Ask before resolving the id: all four
// turn into "estoque_movimentacoes", which gives false. An alias added to that row of the table
// must be added here too.
bool abreRegistroDePerda(const QString& id) {
  static const QSet<QString> ids = {QStringLiteral("estoque_ajustes_perdas"), QStringLiteral("ajustes_perdas"),
                                    QStringLiteral("perdas"), QStringLiteral("ajuste_estoque")};
  return ids.contains(id);
}

// Takes menu ids only: "vendas_pdv" gives its factory, while its alias "pdv" must go through
// resolverItemId first.
ModuleScreenFactory factoryOf(const QString& id) {
  const auto m = find(id);
  // The empty factory means that the id is unknown, so test the result before calling it.
  if (!m) return {};
  // Without an entry the match is a lone group, whose builder was set at the end of build();
  // find() never returns a group with items by itself, so the empty builder of such a group cannot
  // come out here.
  return m->entry ? m->entry->builder : m->group->builder;
}

}  // namespace ModuleRegistry
