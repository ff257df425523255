/*
 * Holds the lengths declared for the servers' text columns and measures and cuts texts in
 * characters, the unit those lengths are compared in. The widths live in two raw string tables
 * that share one format and one parser; each is parsed on its first use and kept for the rest of
 * the run. Lookups lower the case of table and column names, so the tables must stay in lower
 * case. A lookup that covers only ordinary text sits beneath one that also resolves identifier
 * columns through exceptions and a default. Zero from either lookup means no length, not a length
 * of zero.
 */
#include "core/database/larguras_texto_servidor.h"

#include <QHash>
#include <QStringList>

namespace {

// What both server databases the program builds declare for their bounded text columns: their
// creation takes it and the column pass brings older ones to it. One table a line,
// "column=length" after it. Identifier columns are below, apart: a push cuts a text to these
// lengths, and a reference cut short would point at another row.
// tests/database/larguras_declaradas_servidor_test.cpp compares both servers with it.
const char* const kLarguras = R"(
access_blocks created_at=64 created_by=64 ends_at=64 reason=255 scope=64 starts_at=64 updated_at=64
audit_logs acao=64 autorizador_nome=255 autorizador_perfil=64 criado_em=64 entidade_tipo=64 evento=255 ip_origem=64 modulo=64 origem=64 situacao=64 source=64 sync_status=64 usuario_nome=255 usuario_perfil=64
auditoria_log acao=64 data_hora=64 tabela=64
auth_sessions app_version=64 connection_type=64 created_at=64 current_action=64 current_module=64 current_routine=64 ended_at=64 filial_nome=255 last_activity_at=64 last_heartbeat_at=64 os_info=255 revoke_reason=255 revoked_at=64 started_at=64 status=64 terminal_descricao=255 terminal_nome=255 updated_at=64 usuario_cargo=64 usuario_login=64 usuario_nome=255
caixas atualizado_em=64 criado_em=64 data_abertura=64 data_fechamento=64 data_hora_abertura=64 data_hora_fechamento=64 deletado_em=64 deletado_por=64 extensao_autorizador_nome=64 fim_previsto=64 inicio_previsto=64 novo_fim_previsto=64 numero_sessao=64 regra_fechamento=32 status=32 terminal_nome=64 tipo_periodo=32 turno_nome=64 usuario_nome=255
cashier_payment_preferences tipo_forma=191
catalogos_metadados atualizado_em=64 catalogo=64 data_publicacao=64 fonte_oficial=255 status=64 versao=64
categorias atualizado_em=64 atualizado_por=64 cor_hex=64 criado_em=64 criado_por=64 deletado_em=64 deletado_por=64 icone=64 motivo_exclusao=255 nome=255
cest codigo=64 ncm_padrao=64 segmento=255
cfop codigo=64 territorialidade=64 tipo_operacao=64
cidades estado_sigla=64 nome=255
cliente_gateway_vinculos ambiente=64 atualizado_em=64 criado_em=64 provedor=64
clientes atualizado_em=64 cpf_cnpj=64 criado_em=64 deletado_em=64 deletado_por=64 email=255 endereco=255 indicador_ie=16 nome=255 telefone=64 tipo_pessoa=16
cobranca_contratos_recorrentes atualizado_em=64 bandeira_cartao=64 criado_em=64 data_fim=64 data_inicio=64 descricao=255 metodo=64 motivo_cancelamento=255 periodicidade=64 provedor=64 proximo_vencimento=64 status=64 titulo=255 token_cartao=255 ultimos_digitos_cartao=64
cobranca_integracoes ambiente=64 atualizado_em=64 certificado_path=255 client_secret=255 criado_em=64 provedor=64 webhook_token=255
cobranca_transacoes atualizado_em=64 boleto_codigo_barras=255 boleto_linha_digitavel=255 boleto_pdf_url=255 boleto_url=255 checkout_url=255 criado_em=64 data_credito=64 data_emissao=64 data_pagamento=64 data_vencimento=64 link_pagamento_url=255 mensagem_erro=255 metodo=64 pix_expiracao=64 provedor=64 status=64
compra_configuracoes atualizado_em=64 modo_conferencia_padrao=64
configuracoes atualizado_em=64 chave=64
configuracoes_locais atualizado_em=64 chave=64
contas_pagar atualizado_em=64 criado_em=64 data_emissao=64 data_pagamento=64 data_vencimento=64 deletado_em=64 deletado_por=64 descricao=255 documento_numero=64 forma_pagamento_nome=64 fornecedor_nome=255 status=64
contas_receber atualizado_em=64 cliente_nome=255 criado_em=64 data_emissao=64 data_recebimento=64 data_vencimento=64 deletado_em=64 deletado_por=64 descricao=255 documento_numero=64 forma_pagamento_nome=64 status=64
cte ambiente=191 chave_acesso=191 modelo=191 serie=191 status=191
cte_documentos chave_nfe=191
cte_participantes tipo_papel=191
despesas_recorrentes_competencias competencia=191
dfe_documento ambiente=191 nsu=191
dfe_sincronizacao ambiente=191 iniciada_em=191
dfe_sincronizacao_estado ambiente=191
dias_operacionais aberto_em=64 aberto_por=64 atualizado_em=64 criado_em=64 data_abertura=64 data_fechamento=64 data_operacional=64 encerrado_em=64 encerrado_por=64 fechado_por=64 status=64
empresa atualizado_em=64 bairro=255 cep=64 cidade=255 cnae=64 cnpj=64 codigo_municipio_ibge=64 codigo_uf_ibge=64 complemento=255 criado_em=64 crt=64 deletado_em=64 deletado_por=64 email=255 inscricao_estadual=64 inscricao_municipal=64 logradouro=255 nome_fantasia=255 numero=64 razao_social=255 regime_tributario=64 telefone=64 uf=64 whatsapp=64
empresa_certificado_digital atualizado_em=64 certificado_hash=255 criado_em=64 data_emissao=64 data_validade=64 nome_arquivo=255 status=64 tipo_certificado=64
empresa_fiscal_config atualizado_em=64 codigo_uf_ibge=64 criado_em=64 csc_id_token=64 csc_nfce=128 finalidade_padrao_nfe=16 impressora_danfe_nfce=255 impressora_danfe_nfe=255 indicador_presenca_padrao_nfe=16 layout_danfe_nfce=64 modo_operacao_nfce=32 modo_operacao_nfe=32 natureza_operacao_padrao_nfe=255 nfse_provedor=64 serie_dps=16 serie_nfce=16 serie_nfe=16 status_integracao=64 tipo_certificado=16 uf_empresa=64 versao_qrcode_nfce=16
entrada_mercadoria_itens descricao_produto=255
entradas_mercadoria atualizado_em=64 chave_nfe=64 criado_em=64 data_emissao=64 data_entrada=64 fornecedor_nome=255 numero_nota=64 serie_nota=64 status=64
estados nome=255 regiao=64 sigla=64
estoque_movimentos atualizado_em=64 criado_em=64 data_hora=64 motivo=255 origem=64 tipo=64
filiais atualizado_em=64 cnpj=64 criado_em=64 deletado_em=64 nome=255
fiscal_documento ambiente=191 chave_acesso=191 data_emissao=64 deletado_em=64 modelo=16 serie=16 status_fiscal=64
fiscal_documento_evento data_evento=191
fiscal_inutilizacao modelo=191 serie=191
fiscal_reserva_numero ambiente=191 modelo=191 serie=191
fiscal_sequencia ambiente=191 modelo=191 serie=191
formas_pagamento atalho_teclado=16 atualizado_em=64 cor_hex=64 criado_em=64 deletado_em=64 deletado_por=64 icone=64 nome=255 tipo=64
fornecedores atualizado_em=64 atualizado_por=64 bairro=128 celular=32 cep=16 cidade_nome=255 cnpj=64 cnpj_cpf=32 codigo=64 complemento=128 contato_nome=255 criado_em=64 criado_por=64 deletado_em=64 deletado_por=64 email=255 estado_sigla=8 ie_rg=32 inscricao_estadual=64 logradouro=255 motivo_exclusao=255 nome_fantasia=255 numero=32 razao_social=255 telefone=64
label_print_batch_items uuid=191
label_print_batches created_at=191 status=191 uuid=191
label_print_jobs created_at=191 uuid=191
label_template_elements uuid=191
label_templates template_type=191 uuid=191
lista_servicos_lc116 codigo=191 subitem=191
livro_caixa atualizado_em=64 criado_em=64 data_conciliacao=64 data_movimento=64 deletado_em=64 deletado_por=128 descricao=255 documento_numero=128 forma_pagamento_nome=128 origem=64 tipo=64 usuario_nome=128
locais_conta agencia=64 atualizado_em=64 banco_nome=255 codigo=64 conta=64 cor_hex=64 criado_em=64 deletado_em=64 deletado_por=64 icone=64 nome=255 tipo=64
loja_computadores atualizado_em=64 criado_em=64 deletado_em=64 descricao=255 nome=255 tipo=64
manifestacao_destinatario_evento ambiente=191 chave_acesso=191 codigo_evento=191
mdfe chave_acesso=191 status=191
mdfe_documentos chave_acesso=191
meios_pagamento_sefaz codigo_sefaz=64 descricao=255
motivos_ajuste_estoque codigo=191
movimentacoes_caixa data_hora=64 descricao=255 motivo=255 referencia_tipo=64 status=64 tipo=64
movimentacoes_estoque atualizado_em=64 criado_em=64 data_hora=64 motivo=255 origem=64 tipo=64
municipios codigo_ibge=64 nome=255 nome_normalizado=191
nbs codigo=191
ncm codigo=64 vigencia_fim=64 vigencia_inicio=64
nfse chave_acesso=191
nfse_dps dps_id_tag=191
notas_entrada_estoque chave_nfe=191
notificacao_destinatarios arquivada_em=64 atualizado_em=64 criado_em=64 lida_em=64
notificacoes acao_label=128 acao_rota=255 atualizado_em=64 categoria=64 criado_em=64 event_fingerprint=255 expira_em=64 origem=64 prioridade=64 registro_referencia_tipo=128 resolvido_em=64 resolvido_por=128 status_resolucao=64 sync_status=64 tipo=64 titulo=255
origens_mercadoria codigo=64
payment_transactions idempotency_key=191 provider=191
pedido_compra_itens descricao_produto=255 status=64
pedidos_compra atualizado_em=64 criado_em=64 data_emissao=64 data_previsao_entrega=64 deletado_em=64 fornecedor_nome=255 numero_pedido=64 status=64
perfis_fiscais_ibscbs codigo=191
permissions code=128 modulo=64 nome=255
plano_contas atualizado_em=64 codigo=64 cor_hex=64 criado_em=64 deletado_em=64 deletado_por=64 icone=64 nome=255 tipo=64
pre_entradas chave_nfe=191
price_change_label_status uuid=191
product_images atualizado_em=64 atualizado_por=128 criado_em=64 criado_por=128 deletado_em=64 deletado_por=128 file_name=255 hash_sha256=128 last_synced_at=64 mime_type=64 relative_path=255 remote_key=255 sync_status=64 thumb_relative_path=255 uuid=128
product_price_history uuid=191
produto_embalagens atualizado_em=64 codigo_barras=64 criado_em=64 descricao_embalagem=255 tipo_embalagem=64
produto_fornecedor atualizado_em=64 codigo_no_fornecedor=64 criado_em=64
produtos atualizado_em=64 atualizado_por=64 codigo_barras=64 codigo_interno=64 criado_em=64 criado_por=64 data_validade=64 deletado_em=64 deletado_por=64 descricao=255 fim_promocao=64 foto_path=255 inicio_promocao=64 lote=64 motivo_exclusao=255 promocao_fim=64 promocao_inicio=64 setor_producao=64 tipo_produto=64 unidade=64
promocao_filiais criado_em=64
promocao_itens atualizado_em=64 atualizado_por=64 criado_em=64 criado_por=64 deletado_em=64 deletado_por=64 motivo_delecao=255 tipo_promocao=64 uuid=64
promocoes atualizado_em=64 atualizado_por=64 criado_em=64 criado_por=64 data_fim=64 data_inicio=64 deletado_em=64 deletado_por=64 motivo_delecao=255 nome=255 status=64 uuid=64
regimes_tributarios crt=64 nome=255
regras_fiscais_ibscbs tipo_alvo=191
role_permissions permission_code=128
roles atualizado_em=64 criado_em=64 deletado_em=64 nome=255
sale_cancellation_steps status=191
sale_cancellations status=191
session_activity action=64 module=64 occurred_at=64 routine=64 terminal_nome=255
session_commands acknowledged_at=64 command_type=64 executed_at=64 expires_at=64 issued_at=64 issued_by=64 status=64
sqlite_master name=64 tbl_name=64 type=5
sync_audit_log data_hora=64 direcao=64 modulo=64 tipo=64
sync_conflitos_campos tabela=191
sync_dead_letter entity=64 failed_at=64 operation=64
sync_fusoes tabela=191
sync_fusoes_referencias coluna=191 tabela=191
sync_health circuit_state=64 last_failure_at=64 last_success_at=64 server_time=64
sync_inconsistencias criado_em=64 entity=64 operation=64 resolvido_em=64 tipo_inconsistencia=64
sync_outbox created_at=64 entity=64 next_attempt_at=64 operation=64 payload_hash=128 status=64 synced_at=64 updated_at=64
sync_processed_events entity=64 operation=64 processed_at=64
sync_state current_entity=64 current_step=64 initial_sync_completed_at=64 initial_sync_started_at=64 last_sync_at=64
sync_versoes_base tabela=191
terminais criado_em=64 nome=255
titulo_baixas status=191
tributacao_icms codigo=64 regime=64
tributacao_pis_cofins codigo=64 tipo_operacao=64
unidades_medida nome=255 sigla=64
user_permission_overrides concedido_em=64 concedido_por=64 effect=64 permission_code=128
user_scopes criado_em=64 scope_type=64 scope_value=64
usuarios atualizado_em=64 bloqueado_ate=64 cargo=64 criado_em=64 deletado_em=64 deletado_por=64 email=255 login=64 nome=255 password_hash=255 perfil=64 senha=255 senha_hash=255 telefone=64 ultimo_acesso=64
venda_itens atualizado_em=64 codigo_produto=64 criado_em=64 deletado_em=64 deletado_por=64 descricao_produto=255 observacoes=255 promocao_nome=255 tipo_promocao=64
venda_pagamentos atualizado_em=64 authorization_code=64 card_brand=64 cnpj_credenciadora=32 criado_em=64 data_hora=64 data_prevista_recebimento=64 deletado_em=64 deletado_por=64 forma_pagamento_nome=64 nsu=64 operadora_nome=128 provider=64 tipo=64 tipo_integracao=32
vendas atualizado_em=64 cliente_cpf_cnpj=32 cliente_nome=255 criado_em=64 data_hora=64 deletado_em=64 deletado_por=64 forma_pagamento=64 numero_venda=64 status=64 terminal_nome=64 usuario_nome=255
)";

// The identifier columns that are not kLarguraIdentificador on the servers, in the same form; 0
// keeps one unbounded: the ids a payment provider or another outside system gives us are as long
// as it makes them.
const char* const kLargurasIdentificadores = R"(
cobranca_contratos_recorrentes autorizacao_pix_id=255
cobranca_integracoes client_id=255
integration_logs request_id=0
livro_caixa local_conta_destino_id=128 local_conta_id=128 origem_id=128 plano_conta_id=128 sync_id=128
notificacao_destinatarios empresa_id=128 notificacao_id=128 usuario_id=128
notificacoes empresa_id=128 filial_id=128 registro_referencia_id=128 terminal_id=128
payment_integrations infinite_pay_wallet_id=0 mp_store_id=0 stone_account_id=0
payment_terminals pos_id=0 store_id=0
payment_transactions provider_order_id=0 provider_payment_id=0 provider_transaction_id=191
product_images product_id=128
sale_cancellation_steps reference_id=0
venda_pagamentos payment_transaction_id=128
)";

// Turns one of the width tables into table name -> column name -> length. Nothing is validated: a
// length that is missing or isn't a number becomes 0, because toInt returns 0 on failure. In the
// ordinary table that reads the same as an unlisted column, but in the identifier table it reads
// as a deliberate "unbounded", so a typing slip there removes a bound without any error.
QHash<QString, QHash<QString, int>> lerLarguras(const char* texto) {
  QHash<QString, QHash<QString, int>> out;
  // The raw strings open and close with a line break, so skipping empty parts keeps those from
  // becoming tables with an empty name.
  for (const QString& linha : QString::fromLatin1(texto).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList partes = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // operator[] creates the table's entry on first sight and returns the existing one afterwards,
    // so a table written on two lines has its columns merged. The reference is used only within
    // this pass, before the next line can insert into `out` and move its entries.
    QHash<QString, int>& colunas = out[partes.value(0)];
    // Starts at 1 because part 0 is the table name. "status=64" splits at the "=" into the key
    // "status" and the number 64; a column repeated for the same table keeps the last length.
    // Spaces separate the entries, so none may stand around the "=".
    for (qsizetype i = 1; i < partes.size(); ++i)
      colunas.insert(partes.at(i).section(QLatin1Char('='), 0, 0), partes.at(i).section(QLatin1Char('='), 1).toInt());
  }
  return out;
}

}  // namespace

namespace LargurasTextoServidor {

// The ordinary text widths only; the identifier exceptions are left out, so a caller that walks
// this map doesn't see them. The reference stays valid for the life of the program and always
// names the same object.
const QHash<QString, QHash<QString, int>>& todas() {
  // Parsed once, on the first call; C++ guarantees that a local static is initialised by one
  // thread while others wait, so no lock is needed.
  static const QHash<QString, QHash<QString, int>> larguras = lerLarguras(kLarguras);
  return larguras;
}

// The length of an ordinary text column, or 0 when the table or the column isn't listed. For
// example, ("Vendas", "STATUS") gives 64, while ("vendas", "cliente_id") gives 0 because
// identifiers aren't in this table. Test for 0 before passing the result to cortar, which would
// return an empty text for it.
int largura(const QString& tabela, const QString& coluna) {
  const auto it = todas().constFind(tabela.toLower());
  // The iterator is compared with the end before it is dereferenced, since the table may be
  // unknown; an unknown column of a known table falls to the default 0.
  return it == todas().constEnd() ? 0 : it->value(coluna.toLower(), 0);
}

// Decides by the column's name alone, whatever the table or type. The suffix must include the
// underscore and end the name: "cliente_id" passes, while "uuid" and "csc_id_token" don't and
// therefore need a width in the ordinary table to be bounded.
bool identificadora(const QString& coluna) {
  const QString c = coluna.toLower();
  return c == QLatin1String("id") || c == QLatin1String("sync_id") || c.endsWith(QLatin1String("_id"));
}

// The length a column is declared with, identifiers included, or 0 for one without a bound. The
// order decides: an ordinary width first, then the identifier exceptions, then the general
// identifier length. So product_images.uuid gives 128 from the first table,
// product_images.product_id gives 128 from the second, and vendas.cliente_id, listed in neither,
// gets kLarguraIdentificador.
int declarada(const QString& tabela, const QString& coluna) {
  // A 0 here only means "not in this table", so the search goes on; a column listed in both tables
  // would take its length from this one.
  if (const int n = largura(tabela, coluna); n > 0) return n;
  static const QHash<QString, QHash<QString, int>> ids = lerLarguras(kLargurasIdentificadores);
  const auto t = ids.constFind(tabela.toLower());
  // Presence is tested apart from the value because a listed 0 is an answer:
  // payment_terminals.pos_id must return 0 here. Treating 0 as not found would let it fall through
  // to the general identifier length and bound a column meant to stay unbounded.
  if (t != ids.constEnd() && t->contains(coluna.toLower())) return t->value(coluna.toLower());
  // Reached only by columns listed nowhere, so a new identifier column gets its length without an
  // entry, while any other new text column stays at 0 until it is added to the table.
  return identificadora(coluna) ? kLarguraIdentificador : 0;
}

// Counts Unicode code points, whereas QString::size() counts UTF-16 units and gives 2 for a
// character outside the basic plane, such as most emoji. "a", an emoji and "b" have size 4 but
// count as 3. A combining accent still counts as a character of its own.
qsizetype caracteres(const QString& texto) {
  qsizetype n = 0;
  // A full surrogate pair advances `i` twice and `n` once. The bounds test must come before at(i +
  // 1), as a text may end in a lone high surrogate; an unpaired half counts as one character.
  for (qsizetype i = 0; i < texto.size(); ++i, ++n)
    if (texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) ++i;
  return n;
}

// Keeps at most the first `largura` characters, counted by the same pair rule as caracteres, so
// the two must change together. With "a", an emoji and "b" cut to 2, `i` goes 0, 1, 3 and left(3)
// keeps the whole emoji, where a plain left(2) would leave half of it. A shorter text comes back
// whole, and a width of 0 or less gives an empty one.
QString cortar(const QString& texto, qsizetype largura) {
  qsizetype i = 0;
  // The whole && chain is the condition of the ?:, so the step is 2 for a full pair and 1
  // otherwise. As 2 is taken only when a second unit exists, `i` never passes the end of the text.
  for (qsizetype n = 0; n < largura && i < texto.size(); ++n)
    i += texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate() ? 2 : 1;
  return texto.left(i);
}

}  // namespace LargurasTextoServidor
