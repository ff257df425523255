#include "screens/main_layout/module_registry.h"

#include "repositories/transporte_ativos.h"
#include "screens/ajuda/ajuda_telas.h"
#include "screens/atualizacao/atualizacao_sistema_screen.h"
#include "screens/auditoria/auditoria_screen.h"
#include "screens/caixa/caixa_screen.h"
#include "screens/clientes/clientes_screen.h"
#include "screens/compras/compras_telas.h"
#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"
#include "screens/configuracoes/aparencia_screen.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/configuracoes/empresa_filiais_screen.h"
#include "screens/configuracoes/monitor_usuarios/monitor_usuarios_screen.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "screens/configuracoes/terminais/terminais_screen.h"
#include "screens/contabilidade/contabilidade_gestao_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/estoque/armazens_screen.h"
#include "screens/estoque/estoque_screen.h"
#include "screens/etiquetas/etiquetas_screen.h"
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
#include "screens/fiscal/cte_screen.h"
#include "screens/fiscal/documentos_fiscais_screen.h"
#include "screens/fiscal/naturezas_operacao_screen.h"
#include "screens/fiscal/telas_fiscais.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/nfse/nfse_screen.h"
#include "screens/produtos/categorias_screen.h"
#include "screens/produtos/produtos_screen.h"
#include "screens/promocoes/promocoes_screen.h"
#include "screens/relatorios/analise_vendas_horarios_screen.h"
#include "screens/relatorios/curva_abc_screen.h"
#include "screens/relatorios/margem_liquida_screen.h"
#include "screens/relatorios/relatorios_screen.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/restaurante/cardapio/cardapio_screen.h"
#include "screens/restaurante/configuracoes/restaurante_configuracoes_screen.h"
#include "screens/restaurante/producao/kds_screen.h"
#include "screens/servicos/ordens_servico_screen.h"
#include "screens/servicos/servicos_screen.h"
#include "screens/transporte/mdfe_screen.h"
#include "screens/transporte/motoristas_screen.h"
#include "screens/transporte/rotas_screen.h"
#include "screens/transporte/seguros_screen.h"
#include "screens/transporte/transportadoras_screen.h"
#include "screens/transporte/veiculos_screen.h"
#include "screens/transporte/viagens_screen.h"
#include "screens/usuarios/perfis_acesso_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "screens/vendas/devolucoes_screen.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

namespace {

// Screens that belong to later work open the shared "not available yet" page; each
// feature replaces its entry's factory when its screen lands.
ModuleScreenFactory indisponivel(const QString& titulo) {
  return [titulo](QWidget* context, const std::function<void()>&) -> QWidget* {
    return new ModuloIndisponivelPage(titulo, context);
  };
}

// The fiscal documents desk: for both models, or fixed to one.
std::optional<QString> modeloDoDeskFiscal(const QString& id) {
  if (id == QLatin1String("fiscal_docs_geral")) return QString();
  if (id == QLatin1String("fiscal_nfe_55_gestao")) return QStringLiteral("55");
  if (id == QLatin1String("fiscal_nfce_65_gestao")) return QStringLiteral("65");
  return std::nullopt;
}

NavSubItem item(const char* id, const QString& title, const char* icon, const char* resource,
                QList<NavSubItem> children = {}) {
  NavSubItem s;
  s.id = QLatin1String(id);
  s.title = title;
  s.icon = QLatin1String(icon);
  s.resource = QLatin1String(resource);
  s.builder = indisponivel(title);
  s.children = std::move(children);
  return s;
}

NavGroup group(const char* id, const QString& title, const char* icon, const char* resource, const char* section,
               QList<NavSubItem> items = {}) {
  NavGroup g;
  g.id = QLatin1String(id);
  g.title = title;
  g.icon = QLatin1String(icon);
  g.resource = QLatin1String(resource);
  g.section = QLatin1String(section);
  g.subItems = std::move(items);
  if (g.subItems.isEmpty()) g.builder = indisponivel(title);
  return g;
}

QList<NavGroup> build() {
  const char* P = "PRINCIPAL";
  const char* R = "RESTAURANTE";
  const char* G = "GESTAO";
  const char* A = "ADMINISTRACAO";
  QList<NavGroup> g;
  g << group("dashboard", QStringLiteral("Início"), "dashboard", "dashboard", P);
  g << group("cadastros", QStringLiteral("Cadastros"), "folder_shared", "cadastros", P,
             {item("cad_clientes", QStringLiteral("Clientes"), "person", "clientes"),
              item("cad_fornecedores", QStringLiteral("Fornecedores"), "storefront", "fornecedores"),
              item("cad_transportadoras", QStringLiteral("Transportadoras"), "local_shipping", "fiscal"),
              item("cad_servicos", QStringLiteral("Serviços"), "design_services", "servicos")});
  g << group("produtos", QStringLiteral("Produtos"), "inventory_2", "produtos", P,
             {item("prod_produtos", QStringLiteral("Produtos"), "inventory_2", "produtos"),
              item("prod_categorias", QStringLiteral("Categorias"), "category", "categorias"),
              item("prod_promocoes", QStringLiteral("Promoções"), "local_offer", "produtos"),
              item("prod_etiquetas", QStringLiteral("Etiquetas"), "label", "produtos")});
  g << group("vendas", QStringLiteral("Vendas"), "shopping_cart", "vendas", P,
             {item("vendas_pdv", QStringLiteral("PDV"), "point_of_sale", "pdv"),
              item("vendas_historico", QStringLiteral("Vendas"), "receipt_long", "vendas"),
              item("vendas_suspensas", QStringLiteral("Vendas suspensas"), "pause_circle", "vendas"),
              item("vendas_devolucoes", QStringLiteral("Devoluções"), "assignment_return", "vendas"),
              item("vendas_ordens_servico", QStringLiteral("Ordens de serviço"), "build", "vendas")});
  g << group("rest_atendimento", QStringLiteral("Atendimento"), "table_restaurant", "restaurante", R);
  g << group("rest_cozinha", QStringLiteral("Cozinha"), "soup_kitchen", "restaurante", R);
  g << group("rest_cardapio", QStringLiteral("Cardápio"), "menu_book", "restaurante", R);
  g << group("rest_configuracoes", QStringLiteral("Configurações"), "tune", "restaurante", R);
  g << group("estoque", QStringLiteral("Estoque"), "warehouse", "estoque", G,
             {item("estoque_entrada_hub", QStringLiteral("Entrada de mercadorias"), "move_to_inbox", "estoque",
                   {item("entrada_painel", QStringLiteral("Painel de entradas"), "dashboard", "estoque"),
                    item("entrada_importar", QStringLiteral("Importar NF-e"), "file_upload", "estoque"),
                    item("entrada_aguardando_mercadoria", QStringLiteral("Aguardando mercadoria"), "hourglass_empty",
                         "estoque"),
                    item("entrada_conferencia", QStringLiteral("Conferência física"), "fact_check", "estoque"),
                    item("entrada_classificacao", QStringLiteral("Classificação de NF-e"), "rule", "estoque"),
                    item("entrada_divergencias", QStringLiteral("Divergências"), "report_problem", "estoque"),
                    item("entrada_historico", QStringLiteral("Histórico de entradas"), "history", "estoque")}),
              item("estoque_produtos", QStringLiteral("Produtos"), "inventory_2", "produtos"),
              item("estoque_movimentacoes", QStringLiteral("Movimentações"), "swap_vert", "estoque"),
              item("estoque_inventario", QStringLiteral("Inventário"), "checklist", "estoque"),
              item("estoque_relatorios", QStringLiteral("Relatórios"), "assessment", "relatorios"),
              item("estoque_posicao", QStringLiteral("Posição do estoque"), "inventory", "estoque"),
              item("estoque_armazens", QStringLiteral("Armazéns"), "warehouse", "estoque")});
  g << group("compras", QStringLiteral("Compras"), "shopping_bag", "compras", G,
             {item("compras_sugestoes", QStringLiteral("Sugestões de compra"), "lightbulb", "compras"),
              item("compras_pedidos", QStringLiteral("Pedidos de compra"), "receipt", "compras"),
              item("compras_entrada", QStringLiteral("Entrada de mercadorias"), "move_to_inbox", "compras"),
              item("compras_manifesto", QStringLiteral("Manifestação do destinatário"), "mark_email_read", "compras"),
              item("compras_produto_fornecedor", QStringLiteral("Produtos por fornecedor"), "link", "compras"),
              item("compras_configuracoes", QStringLiteral("Configurações de compra"), "settings", "compras")});
  g << group("financeiro", QStringLiteral("Financeiro"), "payments", "contas_pagar", G,
             {item("fin_caixa", QStringLiteral("Caixa"), "point_of_sale", "caixa"),
              item("fin_livro", QStringLiteral("Livro caixa"), "menu_book", "livro_caixa"),
              item("fin_receber", QStringLiteral("Contas a receber"), "call_received", "contas_receber"),
              item("fin_assinaturas", QStringLiteral("Cobrança recorrente"), "autorenew", "contas_receber"),
              item("fin_pagar", QStringLiteral("Contas a pagar"), "call_made", "contas_pagar"),
              item("fin_estornos", QStringLiteral("Estornos e cancelamentos"), "undo", "estornos_devolucoes"),
              item("fin_locais", QStringLiteral("Contas bancárias"), "account_balance", "locais_conta"),
              item("fin_formas", QStringLiteral("Formas de pagamento"), "credit_card", "formas_pagamento"),
              item("fin_condicoes", QStringLiteral("Condições de pagamento"), "event_note", "formas_pagamento"),
              item("fin_dre", QStringLiteral("DRE"), "analytics", "contas_pagar"),
              item("fin_fluxo_caixa", QStringLiteral("Fluxo de caixa"), "timeline", "contas_pagar"),
              item("fin_plano", QStringLiteral("Plano de contas"), "account_tree", "plano_contas")});
  g << group("fiscal", QStringLiteral("Fiscal"), "description", "fiscal", G,
             {item("fiscal_docs_geral", QStringLiteral("Documentos fiscais"), "description", "fiscal"),
              item("fiscal_nfe_55_gestao", QStringLiteral("NF-e"), "article", "fiscal"),
              item("fiscal_nfce_65_gestao", QStringLiteral("NFC-e"), "receipt", "fiscal"),
              item("fiscal_cte_57_gestao", QStringLiteral("CT-e"), "local_shipping", "fiscal"),
              item("fiscal_nfse_gestao", QStringLiteral("NFS-e"), "receipt", "fiscal"),
              item("fiscal_mdfe_58_gestao", QStringLiteral("MDF-e"), "route", "fiscal"),
              item("fiscal_naturezas", QStringLiteral("Naturezas de operação"), "alt_route", "fiscal"),
              item("fiscal_ncm_tabela", QStringLiteral("Tabela NCM"), "table_chart", "fiscal"),
              item("fiscal_dados_catalogos", QStringLiteral("Catálogos fiscais"), "library_books", "fiscal"),
              item("fiscal_regras_fiscais", QStringLiteral("Regras fiscais"), "gavel", "fiscal"),
              item("fiscal_reforma_tributaria", QStringLiteral("Reforma tributária"), "balance", "fiscal"),
              item("fiscal_config", QStringLiteral("Configuração fiscal"), "settings_applications", "fiscal"),
              item("fiscal_contabilidade", QStringLiteral("Contabilidade"), "calculate", "fiscal")});
  g << group("transporte", QStringLiteral("Transporte"), "local_shipping", "fiscal", G,
             {item("transporte_viagens", QStringLiteral("Viagens"), "map", "fiscal"),
              item("transporte_motoristas", QStringLiteral("Motoristas"), "badge", "fiscal"),
              item("transporte_veiculos", QStringLiteral("Veículos"), "directions_car", "fiscal"),
              item("transporte_rotas", QStringLiteral("Rotas"), "route", "fiscal"),
              item("transporte_seguros", QStringLiteral("Seguros"), "verified_user", "fiscal")});
  g << group("relatorios", QStringLiteral("Relatórios"), "bar_chart", "relatorios", G,
             {item("rel_dre", QStringLiteral("DRE gerencial"), "analytics", "relatorios"),
              item("rel_curva_abc", QStringLiteral("Curva ABC"), "stacked_line_chart", "relatorios"),
              item("rel_margem_liquida", QStringLiteral("Rentabilidade"), "trending_up", "relatorios"),
              item("rel_analise_vendas_horarios", QStringLiteral("Vendas por horário"), "schedule", "relatorios"),
              item("rel_vendas", QStringLiteral("Vendas"), "point_of_sale", "relatorios"),
              item("rel_vendas_periodo", QStringLiteral("Vendas por período"), "date_range", "relatorios"),
              item("rel_vendas_produto", QStringLiteral("Vendas por produto"), "inventory_2", "relatorios"),
              item("rel_vendas_cliente", QStringLiteral("Vendas por cliente"), "person", "relatorios"),
              item("rel_vendas_vendedor", QStringLiteral("Vendas por vendedor"), "badge", "relatorios"),
              item("rel_formas_pagamento", QStringLiteral("Formas de pagamento"), "credit_card", "relatorios"),
              item("rel_mais_vendidos", QStringLiteral("Mais vendidos"), "trending_up", "relatorios"),
              item("rel_menos_vendidos", QStringLiteral("Menos vendidos"), "trending_down", "relatorios"),
              item("rel_margem_lucro", QStringLiteral("Margem de lucro"), "percent", "relatorios"),
              item("rel_estoque", QStringLiteral("Estoque"), "inventory", "relatorios"),
              item("rel_promocoes", QStringLiteral("Promoções"), "local_offer", "relatorios"),
              item("rel_indicadores", QStringLiteral("Indicadores"), "speed", "relatorios"),
              item("rel_personalizados", QStringLiteral("Personalizados"), "tune", "relatorios")});
  g << group("configuracoes", QStringLiteral("Configurações"), "settings", "configuracoes", A,
             {item("conf_empresa_filiais", QStringLiteral("Empresa e lojas"), "store", "configuracoes"),
              item("conf_empresa_geral", QStringLiteral("Dados da empresa"), "business", "configuracoes"),
              item("conf_aparencia", QStringLiteral("Aparência"), "palette", "configuracoes"),
              item("conf_integracoes", QStringLiteral("Integrações"), "hub", "configuracoes"),
              item("conf_terminais_equipamentos", QStringLiteral("Terminais"), "computer", "configuracoes"),
              item("conf_banco_dados", QStringLiteral("Banco de dados"), "storage", "configuracoes"),
              item("conf_propagandas", QStringLiteral("Propagandas"), "campaign", "configuracoes"),
              item("conf_usuarios", QStringLiteral("Usuários"), "group", "usuarios"),
              item("conf_perfis", QStringLiteral("Perfis de acesso"), "admin_panel_settings", "usuarios"),
              item("conf_monitor_usuarios", QStringLiteral("Usuários conectados"), "monitor_heart", "usuarios"),
              item("conf_sincronizacao", QStringLiteral("Sincronização"), "sync", "configuracoes"),
              item("conf_atualizacoes", QStringLiteral("Atualizações"), "system_update", "configuracoes"),
              item("conf_auditoria", QStringLiteral("Auditoria"), "policy", "configuracoes")});
  g << group("central_ajuda", QStringLiteral("Ajuda"), "help_outline", "dashboard", A);

  // the PDV entry never shows its screen: navigation opens the point of sale instead
  for (NavGroup& grp : g)
    for (NavSubItem& it : grp.subItems) {
      if (it.id == QLatin1String("vendas_pdv"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* { return new QWidget(context); };
      // holders and the back action come from the main layout it is shown in
      if (it.id == QLatin1String("conf_banco_dados"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ConfiguracaoBancoDadosScreen({}, context);
        };
      if (it.id == QLatin1String("fin_caixa"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new CaixaScreen({}, context);
        };
      if (it.id == QLatin1String("conf_integracoes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ConfiguracoesPagamentosScreen({}, context);
        };
      if (it.id == QLatin1String("conf_atualizacoes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new AtualizacaoSistemaScreen({}, context);
        };
      if (it.id == QLatin1String("conf_aparencia"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new AparenciaScreen(nullptr, {}, context);
        };
      if (it.id == QLatin1String("cad_clientes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ClientesScreen({}, context);
        };
      if (it.id == QLatin1String("vendas_ordens_servico"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new OrdensServicoScreen({}, context);
        };
      if (it.id == QLatin1String("cad_servicos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ServicosScreen({}, context);
        };
      if (it.id == QLatin1String("fin_formas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new FormasPagamentoScreen({}, context);
        };
      if (it.id == QLatin1String("prod_promocoes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new PromocoesScreen(std::nullopt, {}, context);
        };
      if (it.id == QLatin1String("prod_etiquetas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new EtiquetasScreen(0, {}, context);
        };
      if (it.id == QLatin1String("conf_empresa_filiais"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new EmpresaFiliaisScreen({}, context);
        };
      if (it.id == QLatin1String("conf_empresa_geral"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new EmpresaConfiguracoesScreen({}, context);
        };
      if (it.id == QLatin1String("conf_propagandas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new PropagandasScreen({}, context);
        };
      if (it.id == QLatin1String("conf_auditoria"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new AuditoriaScreen({}, context);
        };
      if (it.id == QLatin1String("conf_usuarios"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new UsuariosScreen({}, context);
        };
      if (it.id == QLatin1String("conf_perfis"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new PerfisAcessoScreen(context);
        };
      if (it.id == QLatin1String("conf_terminais_equipamentos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new TerminaisScreen({}, context);
        };
      if (it.id == QLatin1String("vendas_historico"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new VendasHistoricoScreen({}, context);
        };
      if (it.id == QLatin1String("vendas_suspensas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          VendasSuspensasScreen::Deps d;
          QPointer<QWidget> ctx(context);
          d.onVoltarPdv = [ctx] {
            for (QWidget* w = ctx; w; w = w->parentWidget())
              if (auto* layout = qobject_cast<MainLayout*>(w)) {
                layout->navegarPara(QStringLiteral("vendas_pdv"));
                return;
              }
          };
          return new VendasSuspensasScreen(d, context);
        };
      if (it.id == QLatin1String("fiscal_config"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return criarTelaConfiguracaoFiscal(context);
        };
      if (const auto modelo = modeloDoDeskFiscal(it.id))
        it.builder = [modelo = *modelo](QWidget* context, const std::function<void()>&) -> QWidget* {
          DocumentosFiscaisScreen::Dependencias d;
          if (!modelo.isEmpty()) d.modeloFixo = modelo;
          return new DocumentosFiscaisScreen(d, context);
        };
      if (it.id == QLatin1String("fiscal_dados_catalogos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return criarTelaCatalogosFiscais(context);
        };
      if (it.id == QLatin1String("fiscal_ncm_tabela"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* { return criarTelaNcm(context); };
      if (it.id == QLatin1String("fiscal_regras_fiscais"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return criarTelaRegrasFiscais(context);
        };
      if (it.id == QLatin1String("fiscal_reforma_tributaria"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return criarTelaReformaTributaria(context);
        };
      if (it.id == QLatin1String("fiscal_cte_57_gestao"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          CteScreen::Dependencias d;
          d.transportadoras = std::make_shared<TransportadorasDoCadastro>();
          return new CteScreen(d, context);
        };
      if (it.id == QLatin1String("fiscal_nfse_gestao"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* { return new NfseScreen(context); };
      if (it.id == QLatin1String("cad_transportadoras"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new TransportadorasScreen({}, context);
        };
      if (it.id == QLatin1String("transporte_viagens"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ViagensScreen({}, context);
        };
      if (it.id == QLatin1String("transporte_motoristas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new MotoristasScreen({}, context);
        };
      if (it.id == QLatin1String("transporte_veiculos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new VeiculosScreen({}, context);
        };
      if (it.id == QLatin1String("transporte_seguros"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new SegurosScreen({}, context);
        };
      if (it.id == QLatin1String("transporte_rotas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new RotasScreen({}, context);
        };
      if (it.id == QLatin1String("fiscal_mdfe_58_gestao"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          MdfeScreen::Dependencias d;
          d.transportadoras = std::make_shared<TransportadorasDoCadastro>();
          d.rotas = std::make_shared<RotasDoCadastro>();
          return new MdfeScreen(d, context);
        };
      if (it.id == QLatin1String("fiscal_naturezas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new NaturezasOperacaoScreen({}, context);
        };
      if (it.id == QLatin1String("estoque_movimentacoes") || it.id == QLatin1String("estoque_posicao") ||
          it.id == QLatin1String("estoque_inventario")) {
        EstoqueConfig c;
        c.modo =
            it.id == QLatin1String("estoque_movimentacoes") ? EstoqueModo::movimentacoes : EstoqueModo::posicaoEstoque;
        c.abaInicial = c.modo == EstoqueModo::movimentacoes ? 0 : 1;
        c.abrirInventarioAoIniciar = it.id == QLatin1String("estoque_inventario");
        it.builder = [c](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new EstoqueScreen(c, {}, context);
        };
      }
      if (it.id == QLatin1String("estoque_armazens"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ArmazensScreen({}, context);
        };
      if (it.id == QLatin1String("conf_monitor_usuarios"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new MonitorUsuariosScreen({}, context);
        };
      if (it.id == QLatin1String("fin_estornos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new EstornosDevolucoesScreen({}, context);
        };
      if (it.id == QLatin1String("fin_pagar"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ContasPagarScreen({}, context);
        };
      if (it.id == QLatin1String("fin_receber"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ContasReceberScreen({}, context);
        };
      if (it.id == QLatin1String("fin_assinaturas"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new AssinaturasRecorrentesScreen(QStringLiteral("empresa-principal"), {}, {}, context);
        };
      if (it.id == QLatin1String("conf_sincronizacao"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new SincronizacaoScreen({}, context);
        };
      // the management reports: one screen, its kind fixed by the entry
      static const QHash<QString, TipoRelatorio> relatorios = {
          {QStringLiteral("rel_vendas"), TipoRelatorio::vendas},
          {QStringLiteral("rel_vendas_periodo"), TipoRelatorio::vendasPeriodo},
          {QStringLiteral("rel_vendas_produto"), TipoRelatorio::vendasProduto},
          {QStringLiteral("rel_vendas_cliente"), TipoRelatorio::vendasCliente},
          {QStringLiteral("rel_vendas_vendedor"), TipoRelatorio::vendasVendedor},
          {QStringLiteral("rel_formas_pagamento"), TipoRelatorio::formasPagamento},
          {QStringLiteral("rel_mais_vendidos"), TipoRelatorio::maisVendidos},
          {QStringLiteral("rel_menos_vendidos"), TipoRelatorio::menosVendidos},
          {QStringLiteral("rel_margem_lucro"), TipoRelatorio::margemLucro},
          {QStringLiteral("rel_estoque"), TipoRelatorio::estoque},
          {QStringLiteral("rel_promocoes"), TipoRelatorio::promocoes},
          {QStringLiteral("rel_indicadores"), TipoRelatorio::indicadores},
          {QStringLiteral("rel_personalizados"), TipoRelatorio::personalizados},
          {QStringLiteral("estoque_relatorios"), TipoRelatorio::estoque}};
      if (const auto r = relatorios.constFind(it.id); r != relatorios.constEnd())
        it.builder = [tipo = *r](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new RelatoriosScreen(tipo, {}, context);
        };
      if (it.id == QLatin1String("rel_curva_abc"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new CurvaAbcScreen({}, context);
        };
      if (it.id == QLatin1String("rel_margem_liquida"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new MargemLiquidaScreen({}, context);
        };
      if (it.id == QLatin1String("prod_produtos") || it.id == QLatin1String("estoque_produtos"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ProdutosScreen({}, context);
        };
      if (it.id == QLatin1String("prod_categorias"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new CategoriasScreen({}, context);
        };
      // purchasing
      if (ModuleScreenFactory f = fabricaCompras(it.id)) it.builder = std::move(f);
      // the ledger's screens
      if (it.id == QLatin1String("fin_livro"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new LivroCaixaScreen({}, context);
        };
      if (it.id == QLatin1String("fin_locais"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new LocaisContaScreen({}, context);
        };
      if (it.id == QLatin1String("fin_condicoes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new CondicoesPagamentoScreen(context);
        };
      if (it.id == QLatin1String("fin_dre") || it.id == QLatin1String("rel_dre"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new DreScreen({}, context);
        };
      if (it.id == QLatin1String("fin_fluxo_caixa"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new FluxoCaixaScreen({}, context);
        };
      if (it.id == QLatin1String("fin_plano"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new PlanoContasScreen({}, context);
        };
      if (it.id == QLatin1String("fiscal_contabilidade"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new ContabilidadeGestaoScreen({}, context);
        };
      if (it.id == QLatin1String("vendas_devolucoes"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new DevolucoesScreen({}, context);
        };
      if (it.id == QLatin1String("rel_analise_vendas_horarios"))
        it.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
          return new AnaliseVendasHorariosScreen({}, context);
        };
    }
  // goods receipt: its entries sit one level down, under the stock group's hub
  for (NavGroup& grp : g)
    for (NavSubItem& it : grp.subItems) {
      if (ModuleScreenFactory f = fabricaEntrada(it.id)) it.builder = std::move(f);
      for (NavSubItem& filho : it.children)
        if (ModuleScreenFactory f = fabricaEntrada(filho.id)) filho.builder = std::move(f);
    }
  for (NavGroup& grp : g) {
    if (grp.id == QLatin1String("dashboard"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return new DashboardScreen({}, context);
      };
    if (grp.id == QLatin1String("central_ajuda"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return criarCentralAjuda(context);
      };
    if (grp.id == QLatin1String("rest_atendimento"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return new MapaMesasScreen({}, context);
      };
    if (grp.id == QLatin1String("rest_cozinha"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return new KdsScreen({}, context);
      };
    if (grp.id == QLatin1String("rest_cardapio"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return new CardapioScreen({}, context);
      };
    if (grp.id == QLatin1String("rest_configuracoes"))
      grp.builder = [](QWidget* context, const std::function<void()>&) -> QWidget* {
        return new RestauranteConfiguracoesScreen({}, context);
      };
  }
  return g;
}

QHash<QString, QString> aliasTable() {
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
  QHash<QString, QString> t;
  for (const auto& [canon, aliases] : rows) {
    for (const char* a : aliases) {
      const QString key = QLatin1String(a);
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
  for (auto it = t.begin(); it != t.end(); ++it)
    for (const auto& [from, to] : semEntrada)
      if (it.value() == QLatin1String(from)) it.value() = QLatin1String(to);
  for (const auto& [from, to] : semEntrada) t.insert(QLatin1String(from), QLatin1String(to));
  return t;
}

}  // namespace

namespace ModuleRegistry {

const QList<NavGroup>& navGroups() {
  static const QList<NavGroup> groups = build();
  return groups;
}

std::optional<NavMatch> find(const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  for (const NavGroup& g : navGroups()) {
    if (!g.hasSubItems() && g.id == id) return NavMatch{&g, nullptr, nullptr};
    for (const NavSubItem& it : g.subItems) {
      if (it.id == id) return NavMatch{&g, &it, nullptr};
      for (const NavSubItem& ch : it.children)
        if (ch.id == id) return NavMatch{&g, &ch, &it};
    }
  }
  return std::nullopt;
}

QString resolverItemId(const QString& id) {
  static const QHash<QString, QString> table = aliasTable();
  return table.value(id, id);
}

std::optional<int> abaInicialDe(const QString& id) {
  static const QHash<QString, int> abas = {{QStringLiteral("cad_etiquetas_imprimir"), 0},
                                           {QStringLiteral("cad_etiquetas_modelos"), 1},
                                           {QStringLiteral("cad_etiquetas_historico"), 2}};
  if (abas.contains(id)) return abas.value(id);
  return std::nullopt;
}

bool abreRegistroDePerda(const QString& id) {
  static const QSet<QString> ids = {QStringLiteral("estoque_ajustes_perdas"), QStringLiteral("ajustes_perdas"),
                                    QStringLiteral("perdas"), QStringLiteral("ajuste_estoque")};
  return ids.contains(id);
}

ModuleScreenFactory factoryOf(const QString& id) {
  const auto m = find(id);
  if (!m) return {};
  return m->entry ? m->entry->builder : m->group->builder;
}

}  // namespace ModuleRegistry
