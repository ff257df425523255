// The row rules of the copy between engines. They carry the schema's history: where two
// columns hold one value (numero and numero_sessao, senha and senha_hash...), the new row
// gets both from whichever the source has.
#include "core/app_exception.h"
#include "core/database/sync_payload_codec.h"
#include "core/database/transfer/database_migration_service.h"
#include "core/security/password_security_service.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

namespace {

// sources: "|"-separated, first not null wins. "row:" reads the row as filled so far;
// "txt:" takes the value as text, "digits:" keeps its digits read as an integer, "int:"
// reads its text as an integer, "lower:" lower-cases and trims it; "empresaOrigem" is the
// source database's company. A leading "!" runs the rule whatever the row holds; a leading
// "~" runs it also on blank text (and skips blank sources).
// default: "" none, "i:N", "s:text", "d:N" (the value found is made a decimal too), "now",
// "today", "senha" (no usable password), "abertoDeStatus", "statusDeAberto".
struct RegraColuna {
  // Comma-separated without spaces: "caixas,vendas" puts the same rule in the list of both tables.
  const char* tabelas;
  // Need not exist in the target: a value set for such a column can still feed a later "row:"
  // source, and is dropped at the end of sanitizeRowForTarget().
  const char* coluna;
  const char* fontes;
  const char* padrao;
};

// Order matters within a table, since "row:" and "statusDeAberto" read what earlier rules left in
// the row. In venda_pagamentos, tipo must come before forma_pagamento_nome, and in caixas, aberto
// before status. In pedido_compra_itens, quantidade_pedida is settled first and quantidade then
// copies it. For a caixas row with no numero and numero_sessao "CX-007", the first rule gives
// numero 7 while numero_sessao keeps its text.
constexpr RegraColuna kRegras[] = {
    {"caixas", "numero", "numero|digits:numero_sessao", "i:1"},
    {"caixas", "numero_sessao", "numero_sessao|txt:numero", "s:1"},
    // an author is never made up: without one the column stays empty
    {"caixas", "usuario_abertura_id", "usuario_abertura_id|usuario_id", ""},
    {"caixas", "usuario_id", "usuario_id|usuario_abertura_id", ""},
    {"caixas", "data_hora_abertura", "data_hora_abertura|data_abertura", "now"},
    {"caixas", "data_abertura", "data_abertura|data_hora_abertura", "now"},
    {"caixas", "data_hora_fechamento", "data_hora_fechamento|data_fechamento", ""},
    {"caixas", "data_fechamento", "data_fechamento|data_hora_fechamento", ""},
    {"caixas", "saldo_inicial_centavos", "saldo_inicial_centavos|valor_abertura_centavos", "i:0"},
    {"caixas", "valor_abertura_centavos", "valor_abertura_centavos|saldo_inicial_centavos", "i:0"},
    {"caixas", "total_entradas_centavos", "total_entradas_centavos|total_dinheiro_centavos", "i:0"},
    {"caixas", "total_saidas_centavos", "total_saidas_centavos|sangrias_centavos", "i:0"},
    {"caixas", "sangrias_centavos", "sangrias_centavos|total_saidas_centavos", "i:0"},
    {"caixas", "total_vendas_centavos", "total_vendas_centavos", "i:0"},
    {"caixas", "aberto", "aberto", "abertoDeStatus"},
    {"caixas", "status", "status", "statusDeAberto"},
    {"caixas,vendas", "observacoes", "observacoes|observacao", "s:"},
    {"caixas,vendas", "observacao", "observacao|observacoes", "s:"},
    {"vendas", "numero", "numero|digits:numero_venda", "i:1"},
    {"vendas", "numero_venda", "numero_venda|txt:numero|txt:row:id", "s:1"},
    {"vendas", "caixa_id", "caixa_id", "s:CAIXA_PADRAO"},
    {"vendas", "status", "status", "s:FINALIZADA"},
    {"vendas", "data_hora", "data_hora", "now"},
    {"vendas", "subtotal_centavos", "subtotal_centavos|total_centavos", "i:0"},
    {"vendas", "desconto_centavos", "desconto_centavos", "i:0"},
    {"vendas", "acrescimo_centavos", "acrescimo_centavos", "i:0"},
    {"vendas", "total_centavos", "total_centavos", "i:0"},
    {"vendas", "valor_recebido_centavos", "valor_recebido_centavos|total_centavos", "i:0"},
    {"vendas", "troco_centavos", "troco_centavos", "i:0"},
    {"vendas", "forma_pagamento", "forma_pagamento", "s:Dinheiro"},
    {"venda_itens", "venda_id", "venda_id", "s:"},
    {"venda_itens", "produto_id", "produto_id", "s:"},
    {"venda_itens", "codigo_produto", "codigo_produto", "s:PROD"},
    {"venda_itens", "descricao_produto", "descricao_produto", "s:Produto"},
    {"venda_itens", "quantidade", "quantidade", "d:1.0"},
    {"venda_itens", "preco_unitario_centavos", "preco_unitario_centavos", "i:0"},
    {"venda_itens", "preco_custo_centavos", "preco_custo_centavos", "i:0"},
    {"venda_itens", "desconto_centavos", "desconto_centavos", "i:0"},
    {"venda_itens", "acrescimo_centavos", "acrescimo_centavos", "i:0"},
    {"venda_itens", "total_centavos", "total_centavos", "i:0"},
    {"venda_itens", "observacoes", "observacoes", "s:"},
    {"venda_pagamentos", "venda_id", "venda_id", "s:"},
    {"venda_pagamentos", "tipo", "tipo|forma_pagamento_nome|forma_pagamento", "s:DINHEIRO"},
    {"venda_pagamentos", "forma_pagamento_nome", "forma_pagamento_nome|row:tipo", "s:DINHEIRO"},
    {"venda_pagamentos", "valor_centavos", "valor_centavos", "i:0"},
    {"venda_pagamentos", "valor_recebido_centavos", "valor_recebido_centavos|row:valor_centavos", "i:0"},
    {"venda_pagamentos", "troco_centavos", "troco_centavos", "i:0"},
    {"venda_pagamentos", "detalhes", "detalhes", "s:"},
    {"usuarios", "nome", "nome", "s:Operador"},
    {"usuarios", "cargo", "cargo", "s:Operador"},
    {"usuarios", "perfil", "perfil", "s:operador"},
    {"usuarios", "is_admin", "is_admin", "i:0"},
    {"usuarios", "senha_hash", "senha_hash|senha", "senha"},
    {"usuarios", "senha", "senha|senha_hash", "senha"},
    {"usuarios", "permissoes_json", "!~permissoes_json", "s:[]"},
    {"usuarios", "ativo", "ativo", "i:1"},
    {"usuarios", "somente_pdv", "somente_pdv", "i:0"},
    {"usuarios", "tentativas_login_falhas", "tentativas_login_falhas", "i:0"},
    {"usuarios", "empresa_id", "empresa_id", "s:empresa-principal"},
    {"empresa", "razao_social", "razao_social", "s:Empresa"},
    {"empresa", "nome_fantasia", "nome_fantasia|row:razao_social", "s:Empresa"},
    {"empresa", "cnpj", "cnpj", "s:00000000000000"},
    {"empresa", "ativo", "ativo", "i:1"},
    {"empresa", "criado_em", "criado_em", "now"},
    {"empresa", "atualizado_em", "atualizado_em|row:criado_em", "now"},
    {"estados", "nome", "nome", "s:Estado"},
    {"estados", "sigla", "sigla", "s:EX"},
    {"estados", "ativo", "ativo", "i:1"},
    {"estados", "id", "id|codigo_ibge", ""},
    {"municipios", "nome", "nome", "s:Município"},
    {"municipios", "nome_normalizado", "nome_normalizado|lower:row:nome", "s:"},
    {"municipios", "codigo_ibge", "codigo_ibge", "s:"},
    {"municipios", "ativo", "ativo", "i:1"},
    {"municipios", "id", "int:row:codigo_ibge|id", ""},
    {"categorias", "nome", "nome", "s:Geral"},
    {"categorias", "icone", "icone", "s:category"},
    {"categorias,formas_pagamento", "cor_hex", "cor_hex", "s:#16A34A"},
    {"categorias", "ativo", "ativo", "i:1"},
    {"produtos", "codigo_interno", "codigo_interno|id", "s:PROD"},
    {"produtos", "descricao", "descricao", "s:Produto"},
    {"produtos", "preco_custo_centavos", "preco_custo_centavos", "i:0"},
    {"produtos", "preco_venda_centavos", "preco_venda_centavos", "i:0"},
    {"produtos", "estoque", "estoque", "d:0.0"},
    {"produtos", "estoque_minimo", "estoque_minimo", "d:0.0"},
    {"produtos", "unidade", "unidade", "s:UN"},
    {"produtos", "tipo_produto", "tipo_produto", "s:MERCADORIA"},
    {"produtos", "ativo", "ativo", "i:1"},
    {"clientes", "nome", "nome", "s:Consumidor"},
    {"clientes", "limite_credito_centavos", "limite_credito_centavos", "i:0"},
    {"clientes", "saldo_devedor_centavos", "saldo_devedor_centavos", "i:0"},
    {"clientes", "ativo", "ativo", "i:1"},
    {"fornecedores", "razao_social", "razao_social|nome_fantasia", "s:Diversos"},
    {"fornecedores", "ativo", "ativo", "i:1"},
    {"contas_pagar", "descricao", "descricao", "s:Conta a Pagar"},
    {"contas_receber", "descricao", "descricao", "s:Conta a Receber"},
    {"contas_pagar,contas_receber", "valor_centavos", "valor_centavos", "i:0"},
    {"contas_pagar,contas_receber", "data_emissao", "data_emissao", "now"},
    {"contas_pagar,contas_receber", "data_vencimento", "data_vencimento", "now"},
    {"contas_pagar,contas_receber", "status", "status", "s:PENDENTE"},
    {"movimentacoes_caixa", "caixa_id", "caixa_id", "s:CAIXA_PADRAO"},
    {"movimentacoes_caixa", "tipo", "tipo", "s:SUPRIMENTO"},
    {"movimentacoes_caixa", "valor_centavos", "valor_centavos", "i:0"},
    {"movimentacoes_caixa", "descricao", "descricao", "s:Movimentação"},
    {"movimentacoes_caixa", "data_hora", "data_hora", "now"},
    {"movimentacoes_estoque,estoque_movimentos", "produto_id", "produto_id", "s:"},
    {"movimentacoes_estoque,estoque_movimentos", "tipo", "tipo", "s:AJUSTE"},
    {"movimentacoes_estoque,estoque_movimentos", "quantidade", "quantidade", "d:0.0"},
    {"movimentacoes_estoque,estoque_movimentos", "saldo_anterior", "saldo_anterior", "d:0.0"},
    {"movimentacoes_estoque,estoque_movimentos", "saldo_posterior", "saldo_posterior", "d:0.0"},
    {"movimentacoes_estoque,estoque_movimentos", "custo_unitario_centavos", "custo_unitario_centavos", "i:0"},
    {"movimentacoes_estoque,estoque_movimentos", "motivo", "motivo", "s:Movimentação de estoque"},
    {"movimentacoes_estoque,estoque_movimentos", "data_hora", "data_hora", "now"},
    {"dias_operacionais", "data_operacional", "data_operacional", "today"},
    {"dias_operacionais", "data_abertura", "data_abertura|aberto_em", "now"},
    {"dias_operacionais", "aberto_em", "aberto_em|data_abertura", "now"},
    {"dias_operacionais", "data_fechamento", "data_fechamento|encerrado_em", ""},
    {"dias_operacionais", "encerrado_em", "encerrado_em|data_fechamento", ""},
    {"dias_operacionais", "fechado_por", "fechado_por|encerrado_por", ""},
    {"dias_operacionais", "encerrado_por", "encerrado_por|fechado_por", ""},
    {"dias_operacionais", "status", "status", "s:ABERTO"},
    {"livro_caixa", "data_movimento", "data_movimento", "now"},
    {"livro_caixa", "tipo", "tipo", "s:ENTRADA"},
    {"livro_caixa", "descricao", "descricao", "s:Lançamento"},
    {"livro_caixa", "valor_centavos", "valor_centavos", "i:0"},
    {"formas_pagamento", "nome", "nome", "s:Dinheiro"},
    {"formas_pagamento", "tipo", "tipo", "s:DINHEIRO"},
    {"formas_pagamento", "icone", "icone", "s:payments"},
    {"formas_pagamento", "permite_troco", "permite_troco", "i:0"},
    {"formas_pagamento", "exige_cliente", "exige_cliente", "i:0"},
    {"formas_pagamento", "tipo_taxa", "tipo_taxa", "s:NENHUMA"},
    {"formas_pagamento", "taxa_percentual", "taxa_percentual", "d:0.0"},
    {"formas_pagamento", "usar_venda", "usar_venda", "i:1"},
    {"formas_pagamento", "usar_compra", "usar_compra", "i:1"},
    {"formas_pagamento", "ordem", "ordem", "i:0"},
    {"formas_pagamento", "ativo", "ativo", "i:1"},
    {"configuracoes,configuracoes_locais", "chave", "chave", "s:"},
    {"configuracoes,configuracoes_locais", "valor", "valor", "s:"},
    {"configuracoes,configuracoes_locais", "atualizado_em", "atualizado_em", "now"},
    {"produto_embalagens", "produto_id", "produto_id", "s:"},
    {"produto_embalagens", "codigo_barras", "codigo_barras", "s:"},
    {"produto_embalagens", "tipo_embalagem", "tipo_embalagem", "s:UN"},
    {"produto_embalagens", "descricao_embalagem", "descricao_embalagem", "s:Unidade"},
    {"produto_embalagens", "fator_conversao", "fator_conversao", "d:1.0"},
    {"produto_embalagens", "ativo", "ativo", "i:1"},
    {"promocoes", "nome", "nome", "s:Promoção"},
    {"promocoes", "data_inicio", "data_inicio", "now"},
    {"promocoes", "data_fim", "data_fim", "now"},
    {"promocoes", "status", "status", "s:ATIVA"},
    {"promocao_itens", "promocao_id", "promocao_id", "s:"},
    {"promocao_itens", "produto_id", "produto_id", "s:"},
    {"sync_outbox", "entity", "entity", "s:unknown"},
    {"sync_outbox", "entity_id", "entity_id", "s:"},
    {"sync_outbox", "operation", "operation", "s:INSERT"},
    {"sync_outbox", "payload", "payload", "s:{}"},
    {"sync_outbox", "status", "status", "s:pending"},
    {"sync_outbox", "attempts", "attempts", "i:0"},
    {"sync_outbox", "created_at", "created_at", "now"},
    {"sync_outbox", "updated_at", "updated_at", "now"},
    {"auditoria_log", "acao", "acao", "s:LOG"},
    {"auditoria_log", "data_hora", "data_hora", "now"},
    {"produto_fornecedor", "produto_id", "produto_id", "s:"},
    {"produto_fornecedor,pedidos_compra,entradas_mercadoria", "fornecedor_id", "~fornecedor_id", "s:SEM_FORNECEDOR"},
    {"produto_fornecedor", "preco_custo_centavos", "preco_custo_centavos", "i:0"},
    {"produto_fornecedor", "prazo_entrega_dias", "prazo_entrega_dias", "i:3"},
    {"produto_fornecedor", "multiplo_embalagem", "multiplo_embalagem", "d:1.0"},
    {"produto_fornecedor", "quantidade_minima_compra", "quantidade_minima_compra", "d:1.0"},
    {"produto_fornecedor", "preferencial", "preferencial", "i:0"},
    {"compra_configuracoes", "cobertura_dias_padrao", "cobertura_dias_padrao", "i:30"},
    {"compra_configuracoes", "prazo_entrega_padrao_dias", "prazo_entrega_padrao_dias", "i:3"},
    {"compra_configuracoes", "estoque_seguranca_dias_padrao", "estoque_seguranca_dias_padrao", "i:3"},
    {"compra_configuracoes", "frequencia_revisao_dias", "frequencia_revisao_dias", "i:7"},
    {"compra_configuracoes", "periodo_analise_vendas_dias", "periodo_analise_vendas_dias", "i:90"},
    {"compra_configuracoes", "peso_venda_7d", "peso_venda_7d", "d:0.5"},
    {"compra_configuracoes", "peso_venda_30d", "peso_venda_30d", "d:0.35"},
    {"compra_configuracoes", "peso_venda_90d", "peso_venda_90d", "d:0.15"},
    {"compra_configuracoes", "considerar_pedidos_abertos", "considerar_pedidos_abertos", "i:1"},
    {"compra_configuracoes", "considerar_devolucoes", "considerar_devolucoes", "i:1"},
    {"compra_configuracoes", "considerar_perdas", "considerar_perdas", "i:1"},
    {"compra_configuracoes", "bloquear_pedidos_excesso", "bloquear_pedidos_excesso", "i:1"},
    {"pedidos_compra", "numero_pedido", "numero_pedido", "s:1"},
    {"pedidos_compra,entradas_mercadoria", "fornecedor_nome", "fornecedor_nome", "s:Diversos / A Definir"},
    {"pedidos_compra", "status", "status", "s:RASCUNHO"},
    {"pedidos_compra,pre_entradas", "data_emissao", "data_emissao", "now"},
    {"pedidos_compra", "total_itens_centavos", "total_itens_centavos", "i:0"},
    {"pedidos_compra", "frete_centavos", "frete_centavos", "i:0"},
    {"pedidos_compra", "desconto_centavos", "desconto_centavos", "i:0"},
    {"pedidos_compra", "outras_despesas_centavos", "outras_despesas_centavos", "i:0"},
    {"pedidos_compra", "total_pedido_centavos", "total_pedido_centavos", "i:0"},
    {"pedido_compra_itens", "pedido_id", "pedido_id", "s:"},
    {"pedido_compra_itens", "produto_id", "produto_id", "s:"},
    {"pedido_compra_itens", "codigo_produto", "codigo_produto", "s:PROD"},
    {"pedido_compra_itens", "descricao_produto", "descricao_produto", "s:Produto"},
    {"pedido_compra_itens", "unidade", "unidade", "s:UN"},
    {"pedido_compra_itens", "quantidade_pedida", "quantidade_pedida|quantidade", "d:1.0"},
    {"pedido_compra_itens", "quantidade", "row:quantidade_pedida", ""},
    {"pedido_compra_itens", "quantidade_recebida", "quantidade_recebida", "d:0.0"},
    {"pedido_compra_itens", "preco_custo_unitario_centavos", "preco_custo_unitario_centavos|preco_custo_centavos",
     "i:0"},
    {"pedido_compra_itens", "preco_custo_centavos", "row:preco_custo_unitario_centavos", ""},
    {"pedido_compra_itens", "total_item_centavos", "total_item_centavos|total_centavos", "i:0"},
    {"pedido_compra_itens", "total_centavos", "row:total_item_centavos", ""},
    {"pedido_compra_itens", "multiplo_embalagem", "multiplo_embalagem", "d:1.0"},
    {"pedido_compra_itens", "status_item", "status_item|status", "s:PENDENTE"},
    {"pedido_compra_itens", "status", "row:status_item", ""},
    {"pedido_compra_recebimentos", "pedido_id", "pedido_id", "s:"},
    {"pedido_compra_recebimentos", "data_recebimento", "data_recebimento", "now"},
    {"pedido_compra_recebimentos", "valor_total_nota_centavos", "valor_total_nota_centavos", "i:0"},
    {"pedido_compra_recebimento_itens", "recebimento_id", "recebimento_id", "s:"},
    {"pedido_compra_recebimento_itens", "pedido_item_id", "pedido_item_id", "s:"},
    {"pedido_compra_recebimento_itens", "produto_id", "produto_id", "s:"},
    {"pedido_compra_recebimento_itens", "quantidade_recebida", "quantidade_recebida", "d:0.0"},
    {"pedido_compra_recebimento_itens", "preco_custo_aplicado_centavos", "preco_custo_aplicado_centavos", "i:0"},
    {"sugestao_compra", "data_geracao", "data_geracao", "now"},
    {"sugestao_compra", "parametros_json", "parametros_json", "s:{}"},
    {"sugestao_compra", "total_sugerido_centavos", "total_sugerido_centavos", "i:0"},
    {"sugestao_compra", "total_itens_sugeridos", "total_itens_sugeridos", "i:0"},
    {"sugestao_compra", "status", "status", "s:GERADA"},
    {"sugestao_compra_itens", "sugestao_id", "sugestao_id", "s:"},
    {"sugestao_compra_itens", "produto_id", "produto_id", "s:"},
    {"sugestao_compra_itens", "estoque_atual", "estoque_atual", "d:0.0"},
    {"sugestao_compra_itens", "estoque_minimo", "estoque_minimo", "d:0.0"},
    {"sugestao_compra_itens", "dias_cobertura_alvo", "dias_cobertura_alvo", "i:30"},
    {"sugestao_compra_itens", "lead_time_dias", "lead_time_dias", "i:3"},
    {"sugestao_compra_itens", "estoque_seguranca", "estoque_seguranca", "d:0.0"},
    {"sugestao_compra_itens", "ponto_pedido", "ponto_pedido", "d:0.0"},
    {"sugestao_compra_itens", "necessidade_bruta", "necessidade_bruta", "d:0.0"},
    {"sugestao_compra_itens", "quantidade_sugerida", "quantidade_sugerida", "d:0.0"},
    {"sugestao_compra_itens", "quantidade_aprovada", "quantidade_aprovada", "d:0.0"},
    {"sugestao_compra_itens", "custo_unitario_centavos", "custo_unitario_centavos", "i:0"},
    {"sugestao_compra_itens", "custo_total_centavos", "custo_total_centavos", "i:0"},
    {"sugestao_compra_itens", "criticidade", "criticidade", "s:NORMAL"},
    {"entradas_mercadoria", "data_entrada", "data_entrada", "now"},
    {"entradas_mercadoria", "valor_total_centavos", "valor_total_centavos", "i:0"},
    {"entradas_mercadoria", "status", "status", "s:CONCLUIDA"},
    {"entrada_mercadoria_itens", "entrada_id", "entrada_id", "s:"},
    {"entrada_mercadoria_itens", "produto_id", "produto_id", "s:"},
    {"entrada_mercadoria_itens", "descricao_produto", "descricao_produto", "s:Produto"},
    {"entrada_mercadoria_itens", "quantidade", "quantidade", "d:1.0"},
    {"entrada_mercadoria_itens", "preco_custo_centavos", "preco_custo_centavos", "i:0"},
    {"entrada_mercadoria_itens", "total_centavos", "total_centavos", "i:0"},
    {"pre_entradas", "chave_nfe", "chave_nfe", "s:"},
    {"pre_entradas", "status", "status", "s:PENDENTE"},
    {"empresa_fiscal_config,fiscal_sequencia,auditoria_fiscal", "empresa_id", "!empresaOrigem|row:empresa_id",
     "s:empresa-principal"},
};

// The rules read once, by table: a copy runs them for every row.
struct Fonte {
  QString modo;  // "", "txt:", "digits:", "int:", "lower:"
  QString nome;
  // True for a "row:" source: the value comes from the row being built, with the defaults already
  // applied, not from the source row.
  bool daLinha = false;
  // True for the source company's id, which is set by resetCopyState() and belongs to no column.
  bool empresaOrigem = false;
};
// A RegraColuna with its markers and prefixes already split off, so that no rule text is parsed
// per row beyond the default.
struct RegraPronta {
  QString coluna;
  // From "!": the rule runs even over a value already in the row, and a usable source replaces it.
  bool sempre = false;
  // From "~": blank text in the row counts as missing.
  bool tambemBranco = false;
  QList<Fonte> fontes;
  QString padrao;
};

// Parses kRegras on the first call and returns the same hash afterwards. Rules are appended in the
// order of the array, so each table's list keeps the order that "row:" sources depend on.
const QHash<QString, QList<RegraPronta>>& regrasPorTabela() {
  static const QHash<QString, QList<RegraPronta>> porTabela = [] {
    QHash<QString, QList<RegraPronta>> out;
    for (const RegraColuna& r : kRegras) {
      RegraPronta p;
      p.coluna = QString::fromLatin1(r.coluna);
      QString fontes = QString::fromUtf8(r.fontes);
      p.sempre = fontes.startsWith(u'!');
      if (p.sempre) fontes.remove(0, 1);
      // "!" is taken off before "~" is looked for, so a rule with both must be written "!~", as
      // permissoes_json is. Written the other way round, the "!" would stay in the column name.
      p.tambemBranco = fontes.startsWith(u'~');
      if (p.tambemBranco) fontes.remove(0, 1);
      for (QString nome : fontes.split(u'|')) {
        Fonte f;
        // The conversion prefix comes before "row:". "lower:row:nome" first gives modo "lower:"
        // and leaves "row:nome", which then sets daLinha and the name "nome". With "row:" in
        // front, the conversion would end up as part of the name.
        for (const char* m : {"txt:", "digits:", "int:", "lower:"}) {
          if (nome.startsWith(QLatin1String(m))) {
            f.modo = QString::fromLatin1(m);
            nome.remove(0, f.modo.size());
          }
        }
        f.empresaOrigem = nome == QLatin1String("empresaOrigem");
        f.daLinha = nome.startsWith(QLatin1String("row:"));
        f.nome = f.daLinha ? nome.mid(4) : nome;
        p.fontes << f;
      }
      // Read as UTF-8 because defaults hold accented text such as "Município", which Latin-1 would
      // garble.
      p.padrao = QString::fromUtf8(r.padrao);
      // Each table named gets its own copy of the rule, so at run time one look-up by table name
      // finds everything that applies.
      for (const QString& t : QString::fromLatin1(r.tabelas).split(u',')) out[t] << p;
    }
    return out;
  }();
  return porTabela;
}

// Blank text is a value here. That is why a plain rule leaves '' in place, while a rule marked "~"
// also tests branco().
bool semValor(const QVariant& v) { return !v.isValid() || v.isNull(); }
// Spaces alone count as blank; a number such as 0 does not.
bool branco(const QVariant& v) { return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty(); }

// A value that must be a number; text that is not one fails the row.
QVariant comoDecimal(const QVariant& v, const QString& tabela, const QString& coluna) {
  if (v.typeId() == QMetaType::Double) return v;
  bool ok = false;
  // Text is trimmed and read with a decimal point, whatever the system's locale: " 2.5 " gives
  // 2.5, while "2,5" is refused.
  const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  // Thrown rather than replaced by the default, so that a bad quantity is not copied as a
  // plausible one. The message names the table, the column and the value, to find the row by.
  if (!ok) throw AppException(QStringLiteral("Valor não numérico em %1.%2: %3").arg(tabela, coluna, v.toString()));
  return d;
}

// Gives null for text that is no integer, empty text, or a number too large for 64 bits. The rule
// loop takes that null as "nothing found" and tries the next source.
QVariant inteiroDeTexto(const QString& texto) {
  bool ok = false;
  const qlonglong n = texto.trimmed().toLongLong(&ok);
  return ok ? QVariant(n) : QVariant();
}

}  // namespace

// Builds the target row in steps that rely on each other: the table's rules run first, then
// logins, blank dates and the id, then the common defaults, which catch what the rules left null
// or blank. The filter on target columns is repeated at the end because rules may add columns the
// target lacks. Uses the logins and the company id held in the instance, so resetCopyState() must
// precede the first row of a copy. Throws AppException for a damaged payload or a decimal that is
// not a number.
QVariantMap DatabaseMigrationService::sanitizeRowForTarget(const QString& table, const QVariantMap& sourceRow,
                                                           const QSet<QString>& targetColumns,
                                                           DatabaseType targetType) {
  // 1. the target's columns only
  QVariantMap row;
  // The names in targetColumns must be in lower case, as only the source key is folded. Values
  // dropped here are not lost to the rules, which read sourceRow directly.
  for (auto it = sourceRow.cbegin(); it != sourceRow.cend(); ++it)
    if (targetColumns.contains(it.key().toLower())) row.insert(it.key(), it.value());
  // a local file keeps queued payloads deflated: the target gets their text
  if (table == QLatin1String("sync_outbox") || table == QLatin1String("sync_dead_letter")) {
    const auto p = row.find(QStringLiteral("payload"));
    // Plain text is left alone; only the tagged form is unpacked. Damaged bytes make texto()
    // throw, so the row fails instead of arriving with an empty payload.
    if (p != row.end() && SyncPayloadCodec::compactado(p.value())) p.value() = SyncPayloadCodec::texto(p.value());
  }

  // 2. now, once per row
  const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

  // 3. the table's rules
  for (const RegraPronta& r : regrasPorTabela().value(table)) {
    const QString& coluna = r.coluna;
    const bool sempre = r.sempre;
    const bool tambemBranco = r.tambemBranco;
    const QVariant atual = row.value(coluna);
    // A plain rule fills gaps only: 0 and '' already in the row stay as they are. With "~" a blank
    // also counts as a gap, and with "!" the sources are read regardless.
    if (!sempre && !semValor(atual) && !(tambemBranco && branco(atual))) continue;

    QVariant valor;
    // Sources are tried from left to right, and the first that still has a value after its
    // conversion ends the search.
    for (const Fonte& f : r.fontes) {
      QVariant v;
      if (f.empresaOrigem) {
        // When the copy has no source company, v stays null and the next source, "row:empresa_id",
        // is used.
        if (sourceCompanyId_) v = *sourceCompanyId_;
      } else {
        // sourceRow still holds the columns the target lacks. This is how a value moves between
        // names: a source with only observacao fills observacoes.
        v = f.daLinha ? row.value(f.nome) : sourceRow.value(f.nome);
      }
      if (semValor(v)) continue;
      if (f.modo == QLatin1String("txt:")) {
        v = v.toString();
      } else if (f.modo == QLatin1String("digits:")) {
        // Drops everything but digits and joins what is left: "V-0042" gives 42 and "PDV1-000123"
        // gives 1000123. Text without digits gives null, so vendas.numero falls back to its
        // default of 1.
        v = inteiroDeTexto(v.toString().remove(QRegularExpression(QStringLiteral("[^0-9]"))));
      } else if (f.modo == QLatin1String("int:")) {
        // Unlike "digits:", the whole text must be an integer: "3550308" gives 3550308, while
        // "35-50308" gives null and the next source is tried.
        v = inteiroDeTexto(v.toString());
      } else if (f.modo == QLatin1String("lower:")) {
        v = v.toString().toLower().trimmed();
      }
      // Checked after the conversion, since that may itself yield null or blank. Blank text is
      // passed over only under "!" and "~": a blank fornecedor_id in produto_fornecedor ends as
      // SEM_FORNECEDOR, but a plain rule accepts '' as the value found.
      if (semValor(v) || ((sempre || tambemBranco) && branco(v))) continue;
      valor = v;
      break;
    }

    const QString& padrao = r.padrao;
    if (padrao.startsWith(QLatin1String("d:"))) {
      // The decimal default also converts a value that was found: a missing quantidade_pedida with
      // quantidade "3" becomes 3.0. A value already in the row does not get here, because its rule
      // was skipped above, so it keeps its type.
      valor = semValor(valor) ? QVariant(padrao.mid(2).toDouble()) : comoDecimal(valor, table, coluna);
    } else if (semValor(valor)) {
      if (padrao.startsWith(QLatin1String("i:"))) {
        valor = padrao.mid(2).toLongLong();
      } else if (padrao.startsWith(QLatin1String("s:"))) {
        valor = padrao.mid(2);
      } else if (padrao == QLatin1String("now")) {
        valor = agora;
      } else if (padrao == QLatin1String("today")) {
        // The first ten characters of the ISO text are the date, so this is the day in UTC, not
        // the local one.
        valor = agora.left(10);
      } else if (padrao == QLatin1String("senha")) {
        // Reached when the source has neither senha nor senha_hash, as the rule of each column
        // reads both.
        valor = PasswordSecurityService::senhaInutilizavel();
      } else if (padrao == QLatin1String("abertoDeStatus")) {
        // Only the exact text "ABERTO" opens the register; another status, or none, gives 0.
        valor = sourceRow.value(QStringLiteral("status")).toString() == QLatin1String("ABERTO") ? 1 : 0;
      } else if (padrao == QLatin1String("statusDeAberto")) {
        // Reads the row, where the aberto rule has already run. A source with aberto = 1 and no
        // status gives "ABERTO"; one with neither got aberto = 0 just before and gives "FECHADO".
        valor = row.value(QStringLiteral("aberto")).toInt() == 1 ? QStringLiteral("ABERTO") : QStringLiteral("FECHADO");
      }
    }
    // With no source and no default nothing is inserted: a null in the row stays null and an
    // absent column stays absent, so that an author or a closing time is not invented.
    if (!semValor(valor)) row.insert(coluna, valor);
  }
  // Must follow the rules, because logins are compared within empresa_id, which the usuarios rules
  // fill in.
  if (table == QLatin1String("usuarios")) tornarLoginUnico(row, sourceRow, targetType);

  // 4. blank dates become null
  static const QRegularExpression kData(QStringLiteral("(_em|_inicio|_fim|_data|_abertura|_fechamento)$"));
  // An empty text is no valid date. The key stays in the row with a null value, and a criado_em or
  // atualizado_em emptied here is filled again in step 6.
  for (auto it = row.begin(); it != row.end(); ++it)
    if (branco(it.value()) && kData.match(it.key().toLower()).hasMatch()) it.value() = QVariant();

  // 5. a missing id
  if (row.contains(QStringLiteral("id"))) {
    const QVariant id = row.value(QStringLiteral("id"));
    // Runs only when the row has an id key, so a table without that column does not gain one. A
    // numeric id of 0 reads as "0" and is kept.
    if (semValor(id) || id.toString().isEmpty()) {
      const QVariant origem = sourceRow.value(QStringLiteral("id"));
      // an empty source id is no id either
      row.insert(QStringLiteral("id"),
                 semValor(origem) || origem.toString().isEmpty() ? QVariant(UuidUtil::v7()) : origem);
    }
  }

  // 6. the common bookkeeping columns
  const auto vazio = [&](const char* c) {
    const QVariant v = row.value(QString::fromLatin1(c));
    return semValor(v) || v.toString().trimmed().isEmpty();
  };
  // Sets a default only in a column the target has. With seBranco, blank text is replaced too;
  // without it only null is, so a version or ativo of 0 survives.
  const auto padraoComum = [&](const char* c, const QVariant& valor, bool seBranco) {
    const QString nome = QString::fromLatin1(c);
    if (!targetColumns.contains(nome)) return;
    if (seBranco ? vazio(c) : semValor(row.value(nome))) row.insert(nome, valor);
  };
  padraoComum("criado_em", agora, true);
  // Comes after criado_em so that it can copy it: a row with a known creation time and no update
  // time is dated by its creation, not by the copy. The current time is used only when criado_em
  // is still empty, as when the target has no such column.
  padraoComum("atualizado_em", vazio("criado_em") ? QVariant(agora) : row.value(QStringLiteral("criado_em")), true);
  padraoComum("version", 1, false);
  padraoComum("ativo", 1, false);
  padraoComum("permissoes_json", QStringLiteral("[]"), true);
  // These defaults apply to any table whose target has the column, whether or not kRegras names
  // it. They also replace blank text, which a plain rule leaves: a sale with a blank caixa_id gets
  // CAIXA_PADRAO here.
  padraoComum("empresa_id", QStringLiteral("empresa-principal"), true);
  padraoComum("fornecedor_id", QStringLiteral("SEM_FORNECEDOR"), true);
  padraoComum("caixa_id", QStringLiteral("CAIXA_PADRAO"), true);
  // Read after the rules, so a default name is normalized as well. " Padaria São João " gives
  // "padaria são joão": trimmed and in lower case, with its accents kept.
  const QVariant nome = row.value(QStringLiteral("nome"));
  padraoComum("nome_normalizado", semValor(nome) ? QString() : nome.toString().toLower().trimmed(), true);

  // 7. what the target lacks, and 8. the engine's values
  QVariantMap final;
  for (auto it = row.cbegin(); it != row.cend(); ++it) {
    // The second filter: the rules insert their column without asking whether the target has it,
    // and a column unknown to the target must not reach the write.
    if (!targetColumns.contains(it.key().toLower())) continue;
    QVariant v = it.value();
    switch (v.typeId()) {
      case QMetaType::Bool:
        // PostgreSQL has a true boolean type, so the value stays a bool there; the other engines
        // get 1 or 0.
        if (targetType != DatabaseType::postgresql) v = v.toBool() ? 1 : 0;
        break;
      case QMetaType::QDateTime:
        // Gives the same text form as agora, so copied and defaulted times read alike.
        v = v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
        break;
      case QMetaType::ULongLong:
        // Changes the type to the signed 64-bit integer that SQL integer columns use; the number
        // is the same as long as it fits.
        v = static_cast<qlonglong>(v.toULongLong());
        break;
      default:
        break;
    }
    final.insert(it.key(), v);
  }
  return final;
}

// Gives the user a login that no earlier row of this copy has taken. The first user to come keeps
// the name as it is and later ones get a suffix, so the result depends on the order of the rows.
// It needs empresa_id and id in the row.
void DatabaseMigrationService::tornarLoginUnico(QVariantMap& row, const QVariantMap& sourceRow,
                                                DatabaseType targetType) {
  // The source's login comes first, then one already in the row, then the user's name. Only null
  // moves on to the next; blank text ends the search and becomes "operador" below.
  QVariant base = sourceRow.value(QStringLiteral("login"));
  if (semValor(base)) base = row.value(QStringLiteral("login"));
  if (semValor(base)) base = sourceRow.value(QStringLiteral("nome"));
  QString login = semValor(base) ? QStringLiteral("operador") : base.toString().trimmed();
  if (login.isEmpty()) login = QStringLiteral("operador");
  row.insert(QStringLiteral("login"), login);

  const QVariant empresa = row.value(QStringLiteral("empresa_id"));
  const QString c = semValor(empresa) ? QStringLiteral("empresa-principal") : empresa.toString();
  // In a SQLite file a login must be unique across all companies, on a server only within its own.
  // With "ana" in companies A and B, both keep the name on PostgreSQL, while the second is renamed
  // on SQLite. Comparison ignores case, so "Ana" and "ana" clash.
  const bool tomado = targetType == DatabaseType::sqlite ? globalLogins_.contains(login.toLower())
                                                         : companyScopedLogins_.contains(c + u'_' + login.toLower());
  if (!tomado) {
    // Both sets are filled whatever the target, so they stay in step; only the check above depends
    // on the engine.
    companyScopedLogins_.insert(c + u'_' + login.toLower());
    globalLogins_.insert(login.toLower());
    return;
  }
  // Uses the first eight characters of the id without its hyphens: a second "ana" with an id
  // starting "0190a1b2-c3d4" becomes "ana_0190a1b2".
  const QString sufixo = row.value(QStringLiteral("id")).toString().remove(u'-').left(8);
  const QString novo = login + u'_' + sufixo;
  row.insert(QStringLiteral("login"), novo);
  // The new name is taken as well, so a later user who really has that login is seen as a
  // duplicate.
  companyScopedLogins_.insert(c + u'_' + novo.toLower());
  globalLogins_.insert(novo.toLower());
  Log::info(QStringLiteral("[DatabaseMigrationService] Usuário com login duplicado detectado: \"%1\" (empresa: %2). "
                           "Ajustado para \"%3\" para preservar integridade total.")
                .arg(login, c, novo));
}

// Names the source columns whose values may reach the target through a rule, even under another
// name. If the target has observacoes but not observacao, observacao is in the set and need not be
// reported as a value without a column. It follows from the rules alone, not from what a given row
// holds.
QSet<QString> DatabaseMigrationService::colunasCarregadasPorRegras(const QString& table,
                                                                   const QSet<QString>& targetColumns) {
  QSet<QString> out;
  for (const RegraPronta& r : regrasPorTabela().value(table)) {
    // A rule whose own column the target lacks carries nothing there, so its sources do not count.
    if (!targetColumns.contains(r.coluna)) continue;
    // "row:" sources and the company id are left out, as neither is read from a source column.
    for (const Fonte& f : r.fontes)
      if (!f.daLinha && !f.empresaOrigem) out.insert(f.nome.toLower());
  }
  return out;
}

// Names the columns that cleaning may fill for a table, without checking that the target has them.
QSet<QString> DatabaseMigrationService::colunasPreenchidasPorRegras(const QString& table) {
  // These repeat the padraoComum() calls in sanitizeRowForTarget(): a default added there must be
  // added here too, or this set will miss it.
  QSet<QString> out{
      QStringLiteral("criado_em"),     QStringLiteral("atualizado_em"),   QStringLiteral("version"),
      QStringLiteral("ativo"),         QStringLiteral("permissoes_json"), QStringLiteral("empresa_id"),
      QStringLiteral("fornecedor_id"), QStringLiteral("caixa_id"),        QStringLiteral("nome_normalizado")};
  for (const RegraPronta& r : regrasPorTabela().value(table)) out.insert(r.coluna.toLower());
  // The login is set by tornarLoginUnico() and has no rule in kRegras, so it is added by hand.
  if (table == QLatin1String("usuarios")) out.insert(QStringLiteral("login"));
  return out;
}

// One shared instance, created on first use. The taken logins and the source company live in it
// from row to row, which is why they need an explicit reset between copies.
DatabaseMigrationService& DatabaseMigrationService::instance() {
  static DatabaseMigrationService s;
  return s;
}

// Call it before each copy. Logins left from an earlier run would count as taken, and copying the
// same users again would give them all a suffix. Without a company id, the fiscal tables keep
// their row's own empresa_id, or the default if that is missing.
void DatabaseMigrationService::resetCopyState(const std::optional<QString>& sourceCompanyId) {
  companyScopedLogins_.clear();
  globalLogins_.clear();
  sourceCompanyId_ = sourceCompanyId;
}
