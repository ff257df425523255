/*
 * Builds one in-memory catalogue of the entities the program synchronizes, from constant tables,
 * and answers name lookups and record counts from it. The constructor turns each listed entry into
 * a definition holding its names, direction, conflict strategy and description, and indexes it by
 * key. Lookups accept a key, a local table, a server entity or an English alias. Local counts come
 * from the database and server counts from a map handed in; both are written into the same
 * definitions. One mutex guards these definitions once the singleton exists, and no database query
 * runs while it is held.
 */
#include "core/database/sync_entity_registry.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

#include "core/database/interfaces/database_executor.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/utils/log.h"

namespace {

// One entity as written in the table below. The pointers refer to string literals, which live as
// long as the program, so nothing here owns memory.
struct Entry {
  // Must be lower case: obter() lowers the name it is given before comparing it with the index, so
  // a key with capitals would not be found there.
  const char* key;
  const char* label;
  // Copied to the definition as it is; nothing here sorts by it. Detail rows often carry a higher
  // number than the rows they belong to: vendas 6 and venda_itens 7, or restaurante_pedidos 5, its
  // items 6 and their add-ons 7.
  int priority;
};

// A module heading with the entities under it; the constructor copies name, color and icon into
// each definition of the group, so a definition can be shown without its group.
struct Group {
  const char* name;
  quint32 color;
  const char* icon;
  std::vector<Entry> entries;
};

// Built on the first call and shared afterwards. The order written here matters: it becomes the
// order of the definitions, hence of entidadesSincronizaveis(), and it decides which entity find()
// returns when two share a server name.
const QList<Group>& groups() {
  static const QList<Group> g = {
      {"Restaurante",
       0xFFE11D1D,
       "restaurant",
       {{"restaurante_mesas", "Mesas", 3},
        {"restaurante_ambientes", "Ambientes do Restaurante", 2},
        {"restaurante_comandas", "Comandas Eletrônicas", 3},
        {"restaurante_pedidos", "Pedidos de Restaurante", 5},
        {"restaurante_pedido_itens", "Itens do Pedido", 6},
        {"restaurante_pedido_item_adicionais", "Adicionais do Item", 7},
        {"restaurante_grupos_complementos", "Grupos de Complementos", 3},
        {"restaurante_complemento_itens", "Itens de Complemento", 4},
        {"restaurante_produto_complementos", "Vínculo Produto x Complementos", 4},
        {"restaurante_fichas_tecnicas", "Fichas Técnicas", 3},
        {"restaurante_ficha_tecnica_itens", "Itens da Ficha Técnica", 4},
        {"restaurante_areas_entrega", "Áreas de Entrega", 3},
        {"restaurante_entregadores", "Entregadores", 3},
        {"restaurante_delivery_detalhes", "Detalhes de Delivery", 6},
        {"restaurante_reservas", "Reservas de Mesas", 4},
        {"restaurante_fila_espera", "Fila de Espera", 4},
        {"restaurante_desperdicios", "Desperdícios e Quebras", 5}}},
      {"Compras",
       0xFFF97316,
       "shopping_cart",
       {{"pedidos_compra", "Pedidos de Compra", 4},
        {"pedido_compra_itens", "Itens do Pedido de Compra", 5},
        {"pre_entradas", "Pré-Entradas (XML NF-e)", 4},
        {"pre_entrada_itens", "Itens de Pré-Entrada", 5},
        {"pedido_compra_recebimentos", "Recebimentos Físicos", 5},
        {"pedido_compra_recebimento_itens", "Itens Recebidos", 6},
        {"sugestao_compra", "Sugestões de Compra", 3},
        {"sugestao_compra_itens", "Itens da Sugestão", 4},
        {"compra_configuracoes", "Configurações de Compras", 2},
        {"entrada_processo_divergencias", "Divergências de Entrada", 5},
        {"fornecedores", "Fornecedores", 3}}},
      {"Estoque",
       0xFF13883E,
       "inventory",
       {{"movimentacoes_estoque", "Movimentações de Estoque", 5},
        {"armazens", "Armazéns e Locais", 2},
        {"armazem_estoque_saldos", "Saldos por Armazém", 4},
        {"transferencias_armazem", "Transferências entre Locais", 5},
        {"transferencia_armazem_itens", "Itens de Transferência", 6},
        {"ajustes_estoque", "Inventários e Ajustes", 4},
        {"ajuste_estoque_itens", "Itens do Ajuste", 5},
        {"motivos_ajuste_estoque", "Motivos de Ajuste", 2}}},
      {"Vendas",
       0xFF2563EB,
       "point_of_sale",
       {{"vendas", "Vendas e Cupons", 6},
        {"venda_itens", "Itens da Venda", 7},
        {"venda_pagamentos", "Pagamentos da Venda", 7},
        {"devolucoes_venda", "Devoluções de Venda", 6},
        {"devolucao_itens", "Itens Devolvidos", 7},
        {"cancelamentos_venda", "Cancelamentos de Venda", 6},
        {"cancelamento_venda_etapas", "Auditoria de Cancelamento", 7},
        {"caixas", "Sessões de Caixa", 4},
        {"movimentacoes_caixa", "Movimentações de Caixa", 5},
        {"formas_pagamento", "Formas de Pagamento", 2},
        {"caixa_preferencias_pagamento", "Preferências do PDV", 2},
        {"pagamento_transacoes", "Transações TEF / POS", 6},
        {"pagamento_eventos", "Eventos TEF / POS", 7},
        {"pagamento_integracoes", "Configurações de TEF", 2},
        {"pagamento_terminais", "Terminais de Cartão", 2}}},
      {"Catálogo",
       0xFF0284C7,
       "category",
       {{"produtos", "Produtos", 3},
        {"categorias", "Categorias", 2},
        {"produto_embalagens", "Embalagens e Códigos de Barras", 4},
        {"produto_fornecedor", "Vínculo Produto x Fornecedor", 4},
        {"produto_imagens", "Fotos de Produtos", 4},
        {"produto_historico_precos", "Histórico de Preços", 5},
        {"promocoes", "Promoções", 3},
        {"promocao_itens", "Itens em Promoção", 4},
        {"promocao_filiais", "Filiais da Promoção", 4}}},
      {"Clientes", 0xFF0057D9, "people", {{"clientes", "Clientes", 3}}},
      {"Financeiro",
       0xFF3B82F6,
       "account_balance",
       {{"contas_pagar", "Contas a Pagar", 6},
        {"contas_receber", "Contas a Receber / Fiado", 6},
        {"livro_caixa", "Livro Caixa / Razão", 7},
        {"titulo_baixas", "Baixas de Títulos", 7},
        {"plano_contas", "Plano de Contas", 2},
        {"locais_conta", "Bancos e Locais de Conta", 2},
        {"dias_operacionais", "Dias Operacionais", 3}}},
      {"Fiscal",
       0xFF0284C7,
       "receipt_long",
       {{"fiscal_documento", "Documentos Fiscais (NFC-e / NF-e)", 8},
        {"fiscal_documento_item", "Itens do Documento Fiscal", 9},
        {"fiscal_documento_pagamento", "Pagamentos Fiscais", 9},
        {"fiscal_documento_evento", "Eventos Fiscais", 9},
        {"fiscal_inutilizacao", "Inutilizações de Numeração", 8},
        {"fiscal_sequencia", "Sequências Fiscais", 8},
        {"fiscal_reserva_numero", "Reserva de Números", 8},
        {"naturezas_operacao", "Naturezas de Operação", 2},
        {"ncm", "Tabela NCM", 1},
        {"cfop", "Tabela CFOP", 1},
        {"cest", "Tabela CEST", 1},
        {"perfis_fiscais_ibscbs", "Perfis Fiscais IBS / CBS", 2},
        {"regras_fiscais_ibscbs", "Regras de Tributação IBS / CBS", 2},
        {"dfe_documento", "Documentos DF-e Recebidos", 5},
        {"dfe_sincronizacao", "Sincronização DF-e", 4},
        {"dfe_sincronizacao_estado", "Estado de Consulta DF-e", 3},
        {"manifestacao_destinatario_evento", "Manifestação do Destinatário", 5},
        {"auditoria_fiscal", "Auditoria Fiscal", 4}}},
      {"Serviços & NFS-e",
       0xFF0284C7,
       "build",
       {{"nfse", "Notas de Serviço (NFS-e)", 8},
        {"nfse_dps", "DPS Nacional NFS-e", 8},
        {"nfse_eventos", "Eventos de NFS-e", 9},
        {"municipio_nfse_parametros", "Parâmetros Municipais NFS-e", 2},
        {"servicos", "Catálogo de Serviços", 3},
        {"ordens_servico", "Ordens de Serviço (O.S.)", 5},
        {"ordem_servico_itens", "Itens e Peças da O.S.", 6},
        {"regras_fiscais_servico", "Regras Fiscais de Serviço", 2}}},
      {"Transporte",
       0xFF1041AA,
       "local_shipping",
       {{"cte", "Conhecimentos de Transporte (CT-e)", 8},
        {"cte_documentos", "Documentos do CT-e", 9},
        {"cte_participantes", "Participantes do Frete", 9},
        {"cte_componentes_valor", "Componentes de Frete", 9},
        {"cte_carga_quantidades", "Quantidades da Carga", 9},
        {"cte_eventos", "Eventos de CT-e", 9},
        {"mdfe", "Manifestos Eletrônicos (MDF-e)", 8},
        {"mdfe_documentos", "Documentos do MDF-e", 9},
        {"mdfe_condutores", "Condutores do MDF-e", 9},
        {"mdfe_descarregamentos", "Descarregamentos MDF-e", 9},
        {"mdfe_eventos", "Eventos de MDF-e", 9},
        {"motoristas", "Motoristas", 3},
        {"veiculos", "Veículos e Frotas", 3},
        {"composicoes_veiculares", "Composições Veiculares", 3},
        {"rotas", "Rotas de Viagem", 3},
        {"viagens", "Viagens e Romaneios", 5},
        {"transportadoras", "Transportadoras", 3},
        {"seguradoras", "Seguradoras de Carga", 3},
        {"seguradora_apolices", "Apólices de Seguro", 3},
        {"vale_pedagio", "Vales Pedágio", 4}}},
      {"Segurança",
       0xFF0057D9,
       "security",
       {{"usuarios", "Usuários e Operadores", 2},
        {"perfis_usuario", "Perfis de Acesso (Cargos)", 2},
        {"permissoes", "Catálogo de Permissões", 1},
        {"perfil_permissoes", "Permissões por Perfil", 2},
        {"usuario_perfis", "Cargos dos Usuários", 2},
        {"usuario_escopos", "Escopos por Usuário", 2},
        {"usuario_permissoes_excecoes", "Exceções de Acesso", 3},
        {"autorizacoes_supervisor", "Autorizações no Caixa", 4}}},
      {"Etiquetas",
       0xFF0E3893,
       "label",
       {{"etiqueta_modelos", "Modelos de Etiqueta", 2},
        {"etiqueta_modelo_elementos", "Elementos do Modelo", 3},
        {"etiqueta_trabalhos_impressao", "Tarefas de Impressão", 4},
        {"etiqueta_itens_impressao", "Itens da Impressão", 5},
        {"etiqueta_lotes", "Lotes de Etiquetas", 4},
        {"etiqueta_lote_itens", "Itens do Lote", 5},
        {"status_etiqueta_alteracao_preco", "Status por Mudança de Preço", 3}}},
      {"Empresa",
       0xFF334155,
       "business",
       {{"empresa", "Empresa (Tenant)", 1},
        {"filiais", "Lojas e Filiais", 1},
        {"empresa_fiscal_config", "Configuração Fiscal", 1},
        {"empresa_certificado_digital", "Certificado Digital", 1},
        {"configuracoes", "Configurações Globais", 1}}},
      {"Sistema",
       0xFF64748B,
       "settings",
       {{"notificacoes", "Notificações e Avisos", 3},
        {"notificacao_destinatarios", "Destinatários de Notificação", 4},
        {"audit_logs", "Logs de Auditoria", 10},
        {"integration_logs", "Logs de Integração", 10}}},
  };
  return g;
}

// Keys whose rows this terminal sends. The constructor asks this set first, then
// recebimentoKeys(), then somenteLocalKeys(), so a key put in two of them would take the direction
// of the earlier one. A key in none keeps the direction a new SyncEntityDefinition starts with.
const QSet<QString>& envioKeys() {
  static const QSet<QString> s = {"restaurante_pedidos",
                                  "restaurante_pedido_itens",
                                  "restaurante_pedido_item_adicionais",
                                  "restaurante_delivery_detalhes",
                                  "restaurante_reservas",
                                  "restaurante_fila_espera",
                                  "restaurante_desperdicios",
                                  "transferencias_armazem",
                                  "transferencia_armazem_itens",
                                  "pagamento_transacoes",
                                  "pagamento_eventos",
                                  "livro_caixa",
                                  "titulo_baixas",
                                  "fiscal_inutilizacao",
                                  "fiscal_sequencia",
                                  "fiscal_reserva_numero",
                                  "nfse",
                                  "nfse_dps",
                                  "nfse_eventos"};
  return s;
}

// Written only where they happen, but every terminal of the company must show them: the cash
// book (account balances follow it), a title's settlements (its figures follow them) and the
// fiscal desk's number voidings.
const QSet<QString>& todosRecebemKeys() {
  // Each key here must also be in envioKeys(): the constructor consults this set only inside that
  // branch, so an entry missing there would have no effect.
  static const QSet<QString> s = {"livro_caixa", "titulo_baixas", "fiscal_inutilizacao"};
  return s;
}

// Keys whose rows come from the server, such as the fiscal code tables and the company's own data.
// strategyFor() gives them servidorAutoridade, so a key moved here changes its conflict rule as
// well as its direction.
const QSet<QString>& recebimentoKeys() {
  static const QSet<QString> s = {
      "naturezas_operacao",          "ncm",          "cfop",    "cest",    "perfis_fiscais_ibscbs",
      "regras_fiscais_ibscbs",       "permissoes",   "empresa", "filiais", "empresa_fiscal_config",
      "empresa_certificado_digital", "configuracoes"};
  return s;
}

// Keys for which sincroniza() answers false. They remain in the registry, so obter() finds them
// and their local rows are still counted.
const QSet<QString>& somenteLocalKeys() {
  // balances are derived on each terminal from the ledger rows it writes or pulls
  static const QSet<QString> s = {"caixa_preferencias_pagamento",
                                  "armazem_estoque_saldos",
                                  "etiqueta_modelos",
                                  "etiqueta_modelo_elementos",
                                  "etiqueta_trabalhos_impressao",
                                  "etiqueta_itens_impressao",
                                  "etiqueta_lotes",
                                  "etiqueta_lote_itens",
                                  "status_etiqueta_alteracao_preco",
                                  "audit_logs",
                                  "integration_logs"};
  return s;
}

// key -> {local table, server entity}
const QHash<QString, QPair<QString, QString>>& tableOverrides() {
  // Needed only where a name differs from the key; without an entry the key serves as both local
  // table and server entity. Two entities may share a server name: empresa_fiscal_config and
  // empresa_certificado_digital both map to filiais, which is itself a key.
  static const QHash<QString, QPair<QString, QString>> m = {
      {"pagamento_transacoes", {"payment_transactions", "payment_transactions"}},
      {"pagamento_eventos", {"payment_events", "payment_events"}},
      {"pagamento_integracoes", {"payment_integrations", "payment_integrations"}},
      {"pagamento_terminais", {"payment_terminals", "payment_terminals"}},
      {"empresa", {"empresa", "empresas"}},
      {"empresa_fiscal_config", {"empresa_fiscal_config", "filiais"}},
      {"empresa_certificado_digital", {"empresa_certificado_digital", "filiais"}},
      {"configuracoes", {"configuracoes", "empresas"}},
      // the local schema keeps these rows in English tables
      {"perfis_usuario", {"roles", "perfis_usuario"}},
      {"permissoes", {"permissions", "permissoes"}},
      {"perfil_permissoes", {"role_permissions", "perfil_permissoes"}},
      {"usuario_perfis", {"user_roles", "usuario_perfis"}},
      {"usuario_escopos", {"user_scopes", "usuario_escopos"}},
      {"usuario_permissoes_excecoes", {"user_permission_overrides", "usuario_permissoes_excecoes"}},
      {"autorizacoes_supervisor", {"supervisor_authorizations", "autorizacoes_supervisor"}},
      {"cancelamentos_venda", {"sale_cancellations", "cancelamentos_venda"}},
      {"cancelamento_venda_etapas", {"sale_cancellation_steps", "cancelamento_venda_etapas"}},
      {"caixa_preferencias_pagamento", {"cashier_payment_preferences", "caixa_preferencias_pagamento"}},
      {"etiqueta_modelos", {"label_templates", "etiqueta_modelos"}},
      {"etiqueta_modelo_elementos", {"label_template_elements", "etiqueta_modelo_elementos"}},
      {"etiqueta_trabalhos_impressao", {"label_print_jobs", "etiqueta_trabalhos_impressao"}},
      {"etiqueta_itens_impressao", {"label_print_job_items", "etiqueta_itens_impressao"}},
      {"etiqueta_lotes", {"label_print_batches", "etiqueta_lotes"}},
      {"etiqueta_lote_itens", {"label_print_batch_items", "etiqueta_lote_itens"}},
      {"status_etiqueta_alteracao_preco", {"price_change_label_status", "status_etiqueta_alteracao_preco"}},
      {"produto_imagens", {"product_images", "produto_imagens"}},
      {"produto_historico_precos", {"product_price_history", "produto_historico_precos"}},
  };
  return m;
}

// Other names obter() accepts, tried only after find() has failed on the name itself. The target
// goes through find() again, so it may be a server entity instead of a key: "tenants" gives
// "empresas", which find() resolves to the definition of empresa. The names on the left must be
// lower case.
const QHash<QString, QString>& aliases() {
  static const QHash<QString, QString> m = {
      {"customers", "clientes"},
      {"products", "produtos"},
      {"sales", "vendas"},
      {"sale_items", "venda_itens"},
      {"sale_payments", "venda_pagamentos"},
      {"stock_movements", "movimentacoes_estoque"},
      {"stores", "filiais"},
      {"terminals", "loja_computadores"},
      {"users", "usuarios"},
      {"suppliers", "fornecedores"},
      {"cash_registers", "caixas"},
      {"cash_movements", "movimentacoes_caixa"},
      {"account_categories", "plano_contas"},
      {"accounts_receivable", "contas_receber"},
      {"accounts_payable", "contas_pagar"},
      {"financial_ledger", "livro_caixa"},
      {"account_locations", "locais_conta"},
      {"services", "servicos"},
      {"service_orders", "ordens_servico"},
      {"service_order_items", "ordem_servico_itens"},
      {"payment_methods", "formas_pagamento"},
      {"categories", "categorias"},
      {"product_packages", "produto_embalagens"},
      {"fiscal_documents", "fiscal_documento"},
      {"nfse_events", "nfse_eventos"},
      {"tenants", "empresas"},
      {"supervisor_authorizations", "autorizacoes_supervisor"},
      {"roles", "perfis_usuario"},
      {"permissions", "permissoes"},
      {"role_permissions", "perfil_permissoes"},
      {"user_roles", "usuario_perfis"},
      {"user_scopes", "usuario_escopos"},
      {"user_permission_overrides", "usuario_permissoes_excecoes"},
      {"sale_cancellations", "cancelamentos_venda"},
      {"sale_cancellation_steps", "cancelamento_venda_etapas"},
      {"payment_transactions", "pagamento_transacoes"},
      {"payment_events", "pagamento_eventos"},
      {"payment_integrations", "pagamento_integracoes"},
      {"payment_terminals", "pagamento_terminais"},
      {"cashier_payment_preferences", "caixa_preferencias_pagamento"},
      {"label_templates", "etiqueta_modelos"},
      {"label_template_elements", "etiqueta_modelo_elementos"},
      {"label_print_jobs", "etiqueta_trabalhos_impressao"},
      {"label_print_job_items", "etiqueta_itens_impressao"},
      {"label_print_batches", "etiqueta_lotes"},
      {"label_print_batch_items", "etiqueta_lote_itens"},
      {"price_change_label_status", "status_etiqueta_alteracao_preco"},
      {"product_images", "produto_imagens"},
      {"product_price_history", "produto_historico_precos"},
  };
  return m;
}

// The end of the sentence "label: registros ...", so each text must agree with a masculine plural.
// For ncm the whole reads "Tabela NCM: registros recebidos do servidor." The default branch covers
// bidirecional.
QString directionText(SyncDirection d) {
  switch (d) {
    case SyncDirection::envio:
      return QStringLiteral("enviados por este terminal");
    case SyncDirection::recebimento:
      return QStringLiteral("recebidos do servidor");
    case SyncDirection::somenteLocal:
      return QStringLiteral("mantidos somente neste terminal");
    default:
      return QStringLiteral("sincronizados nos dois sentidos");
  }
}

}  // namespace

// Names the directions that synchronize instead of excluding somenteLocal, so a direction added to
// the enum counts as not synchronizing until it is listed here.
bool SyncEntityDefinition::sincroniza() const {
  return direction == SyncDirection::bidirecional || direction == SyncDirection::envio ||
         direction == SyncDirection::recebimento;
}

// Derives the conflict rule from the direction alone, so the two cannot disagree in a definition
// the constructor builds. Both bidirecional and somenteLocal end in versaoMonotonica.
SyncConflictStrategy SyncRegistry::strategyFor(SyncDirection direction) {
  if (direction == SyncDirection::envio) return SyncConflictStrategy::transacaoImutavel;
  if (direction == SyncDirection::recebimento) return SyncConflictStrategy::servidorAutoridade;
  return SyncConflictStrategy::versaoMonotonica;
}

// The language guarantees that a local static is constructed once even when several threads arrive
// together, which is why the constructor fills the definitions without taking the mutex.
SyncRegistry& SyncRegistry::instance() {
  static SyncRegistry registry;
  return registry;
}

// Fills defs_ in the order of groups() and index_ with the position of each key. Positions stay
// valid while the list grows, where pointers to its elements might not. Nothing in this code adds
// or removes a definition later; the other methods change only the counts.
SyncRegistry::SyncRegistry() {
  for (const Group& g : groups()) {
    for (const Entry& e : g.entries) {
      SyncEntityDefinition d;
      // Keys, labels and group names are decoded as UTF-8 because the labels and some group names
      // have accents; the icon names are plain ASCII, for which Latin-1 gives the same text.
      d.key = QString::fromUtf8(e.key);
      d.label = QString::fromUtf8(e.label);
      d.priority = e.priority;
      d.moduleGroup = QString::fromUtf8(g.name);
      d.color = g.color;
      d.icon = QString::fromLatin1(g.icon);
      // Both names start as the key, then an override replaces the two together. For
      // perfis_usuario the local table becomes roles while the server entity stays perfis_usuario.
      d.localTable = d.key;
      d.serverEntity = d.key;
      if (auto it = tableOverrides().constFind(d.key); it != tableOverrides().constEnd()) {
        d.localTable = it->first;
        d.serverEntity = it->second;
      }
      if (envioKeys().contains(d.key)) {
        d.direction = SyncDirection::envio;
        d.todosRecebem = todosRecebemKeys().contains(d.key);
      } else if (recebimentoKeys().contains(d.key)) {
        d.direction = SyncDirection::recebimento;
      } else if (somenteLocalKeys().contains(d.key)) {
        d.direction = SyncDirection::somenteLocal;
      }
      // Must come after the direction is settled above, since both the strategy and the
      // description are derived from it.
      d.conflictStrategy = strategyFor(d.direction);
      d.description = QStringLiteral("%1: registros %2.")
                          .arg(d.label, d.todosRecebem ? QStringLiteral("enviados pelo terminal que os registrou e "
                                                                        "recebidos por todos os terminais da empresa")
                                                       : directionText(d.direction));
      // A key listed twice keeps its first position and takes the later content, so the list never
      // holds two definitions with one key.
      if (auto it = index_.constFind(d.key); it != index_.constEnd()) {
        defs_[*it] = d;
      } else {
        // The size before the append is the position the new definition will occupy, so this line
        // has to run before the next one.
        index_.insert(d.key, static_cast<int>(defs_.size()));
        defs_.append(d);
      }
    }
  }
  // Indexes these four under their local table names too, such as payment_terminals, so that a
  // lookup by that name needs no walk over the list. find() would reach the same definition
  // through its scan.
  for (const char* key :
       {"pagamento_terminais", "pagamento_integracoes", "pagamento_transacoes", "pagamento_eventos"}) {
    // All four keys must stay in groups(): value() answers 0 for an unknown key, which is the
    // position of the first definition, not a sign of absence.
    const int pos = index_.value(QString::fromLatin1(key));
    index_.insert(defs_[pos].localTable, pos);
  }
}

// Expects a name already trimmed and in lower case, and the mutex held by the caller. The pointer
// leads into defs_, so it must not be used after the lock is released.
const SyncEntityDefinition* SyncRegistry::find(const QString& n) const {
  // The key wins over any other name: "filiais" gives the entity of that key, although two more
  // definitions have filiais as their server entity.
  if (auto it = index_.constFind(n); it != index_.constEnd()) return &defs_[*it];
  for (const SyncEntityDefinition& d : defs_) {
    // The first match in list order is returned. "empresas" is the server entity of both empresa
    // and configuracoes, and empresa is found because it is listed earlier.
    if (d.localTable.toLower() == n || d.serverEntity.toLower() == n) return &d;
  }
  return nullptr;
}

// Returns a copy made under the lock, so the caller may keep it without locking; its counts are
// those of the moment of the call. An unknown name gives nullopt.
std::optional<SyncEntityDefinition> SyncRegistry::obter(const QString& name) const {
  std::lock_guard lock(mutex_);
  const QString n = name.trimmed().toLower();
  // A blank name ends here instead of being compared with every definition and alias.
  if (n.isEmpty()) return std::nullopt;
  if (const SyncEntityDefinition* d = find(n)) return *d;
  // The alias may still lead to nothing, when its target is not a name the registry knows; the
  // result is then nullopt, as for an unknown name.
  if (auto it = aliases().constFind(n); it != aliases().constEnd()) {
    if (const SyncEntityDefinition* d = find(*it)) return *d;
  }
  return std::nullopt;
}

// Names of tables, not of registry entries: sync_outbox has no definition at all. The answer
// depends only on the fixed set, so no lock is needed.
bool SyncRegistry::foraDaMescla(const QString& tabela) {
  static const QSet<QString> k = {QStringLiteral("caixas"), QStringLiteral("configuracoes"), QStringLiteral("empresa"),
                                  QStringLiteral("product_images"), QStringLiteral("sync_outbox")};
  return k.contains(tabela.trimmed().toLower());
}

// Takes no lock of its own because obter() does, and works on the copy it returns. An unknown
// entity answers false.
bool SyncRegistry::mantemVersoes(const QString& entity) const {
  const std::optional<SyncEntityDefinition> d = obter(entity);
  // The local table has to be checked beside the key: produto_imagens is not in the excluded set
  // under its key, but its table product_images is.
  return d && d->direction == SyncDirection::bidirecional && !foraDaMescla(d->localTable) && !foraDaMescla(d->key);
}

// Returns the whole list, the somenteLocal entities included, so a caller that wants only those
// that travel must ask sincroniza() of each. The list is a snapshot: later counts do not appear in
// it.
QList<SyncEntityDefinition> SyncRegistry::entidadesSincronizaveis() const {
  std::lock_guard lock(mutex_);
  return defs_;
}

// Adds up the figures left by the last atualizarContagensLocais(), without touching the database,
// so entries queued since then are not included.
qint64 SyncRegistry::totalPendencias() const {
  std::lock_guard lock(mutex_);
  qint64 total = 0;
  for (const SyncEntityDefinition& d : defs_) total += d.pendingCount;
  return total;
}

// Works in three steps: copy the names under the lock, query the database without it, then store
// the results under the lock again. Readers see the previous counts until the last step, never a
// half-updated set.
void SyncRegistry::atualizarContagensLocais(DatabaseExecutor& db) {
  // The counts are read with no lock of ours held: a save holds the database and then asks the
  // registry (the version step), so holding the registry across a query here would deadlock them.
  struct Alvo {
    QString key;
    QString table;
  };
  QList<Alvo> alvos;
  {
    std::lock_guard lock(mutex_);
    alvos.reserve(defs_.size());
    for (const SyncEntityDefinition& d : defs_) alvos.append({d.key, d.localTable.trimmed()});
  }
  // On SQLite the tables and the pending entries of every table each in one query: a count per
  // table walks all of that table's entries, sent ones included, each cycle.
  std::optional<QHash<QString, qint64>> pendentes;
  // An empty optional means "not read", which differs from a set with no tables: the loop below
  // then asks the database about each table separately.
  std::optional<QSet<QString>> tabelas;
  if (isSqliteExecutor(db)) {
    try {
      QSet<QString> nomes;
      for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        nomes.insert(r.value(QStringLiteral("name")).toString());
      // Assigned only after every row was read, so a failure midway leaves the optional empty
      // instead of a partial set that would make existing tables look absent.
      tabelas = std::move(nomes);
    } catch (const std::exception&) {
    }
    // Has its own try so that failing to read the outbox does not cost the table list already
    // obtained. Entries in ERROR count as pending together with those in PENDING.
    try {
      QHash<QString, qint64> porEntidade;
      for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT entity, COUNT(*) AS n FROM sync_outbox WHERE status IN "
                                                       "('PENDING', 'ERROR') GROUP BY entity")))
        porEntidade.insert(r.value(QStringLiteral("entity")).toString(), r.value(QStringLiteral("n")).toLongLong());
      pendentes = std::move(porEntidade);
    } catch (const std::exception&) {
    }
  }
  QHash<QString, std::pair<qint64, qint64>> contagens;  // key -> (local, pending)
  contagens.reserve(alvos.size());
  for (const Alvo& a : alvos) {
    const QString& t = a.table;
    qint64 local = 0;
    try {
      const qint64 exists =
          tabelas ? (tabelas->contains(t) ? 1 : 0)
                  : db.firstIntValue(
                          QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name = ?"), {t})
                        .value_or(0);
      // A table this database does not have counts as zero and is skipped, which spares the count
      // below an SQL error and the log a warning.
      if (exists < 1) {
        contagens.insert(a.key, {0, 0});
        continue;
      }
      // A table name cannot be bound as a parameter, so it goes into the text as a quoted
      // identifier, with inner quotes doubled: a"b becomes "a""b".
      QString quoted = t;
      quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      local = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)).value_or(0);
      // The outbox is matched by local table name, not by key: for produto_imagens the entity
      // looked up is product_images. With three entries PENDING and two in ERROR the result is 5;
      // a table absent from the grouped result gives 0.
      const qint64 pending =
          pendentes
              ? pendentes->value(t)
              : db.firstIntValue(
                      QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity = ? AND status IN ('PENDING', "
                                     "'ERROR')"),
                      {t})
                    .value_or(0);
      contagens.insert(a.key, {local, pending});
    } catch (const std::exception& e) {
      // An AppException supplies its own message through mensagem(); any other exception has only
      // what().
      const auto* app = dynamic_cast<const AppException*>(&e);
      Log::warn(QStringLiteral("[SyncRegistry] Erro ao contar %1: %2")
                    .arg(a.key, app ? app->mensagem() : QString::fromUtf8(e.what())));
      // One table's failure does not stop the others. If only the outbox query failed, local
      // already holds the row count and is kept; if the failure came earlier it is still 0.
      contagens.insert(a.key, {local, 0});
    }
  }
  // Taken only now that all queries are done. Results are matched by key, and both counts of a
  // definition change under the same lock, so a reader gets a pair from one run.
  std::lock_guard lock(mutex_);
  for (SyncEntityDefinition& d : defs_) {
    if (auto it = contagens.constFind(d.key); it != contagens.constEnd()) {
      d.localCount = it->first;
      d.pendingCount = it->second;
    }
  }
}

// Takes counts by entity name, whichever of the three names the map uses. Run it after
// atualizarContagensLocais(), because an entity missing from the map may borrow its local count.
void SyncRegistry::atualizarContagensServidor(const QVariantMap& counts) {
  std::lock_guard lock(mutex_);
  for (SyncEntityDefinition& d : defs_) {
    std::optional<QVariant> value;
    // The key is tried first because a server name can be shared: empresa_fiscal_config uses its
    // own entry when there is one, and otherwise the count given for filiais.
    for (const QString& name : {d.key, d.serverEntity, d.localTable}) {
      if (counts.contains(name)) {
        value = counts.value(name);
        break;
      }
    }
    if (value) {
      bool ok = false;
      // Going through text accepts a number or a string alike: " 42 " gives 42. Text that is no
      // whole number, an empty one included, leaves the previous count as it was.
      const qint64 parsed = value->toString().trimmed().toLongLong(&ok);
      if (ok) d.serverCount = parsed;
    } else if (d.serverCount == 0) {
      // With no figure from the server and none stored, the local count stands in, so 120 local
      // rows show as 120 on both sides. Once it is not zero it stays: if the local count later
      // grows to 130, the server's remains 120 until a map brings a value.
      d.serverCount = d.localCount;
    }
  }
}
