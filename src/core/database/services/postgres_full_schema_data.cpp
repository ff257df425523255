// The full PostgreSQL table set: the tables in statement order, each with its column count,
// and the columns that follow the local definition of a table, with their PostgreSQL
// definitions. Read by postgres_full_schema_sync.cpp.
#include "core/database/services/postgres_full_schema_sync.h"

// Returns one string literal that tabelas() parses line by line. A line starting with "table "
// opens a table and gives its name and total column count; each indented line below it is one
// column, its name up to the first space and the rest its definition. The total includes the
// listed columns: categorias says 15 and lists 4, so 11 come from the local table. When a column
// is added here, raise the count too, or one leading local column drops out. Keep the indent, and
// write text columns as TEXT, which buildStatements() swaps for the declared width. Table order
// here is statement order.
const char* PostgresFullSchemaSync::tableScript() {
  return R"sql(table categorias 15
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
table produtos 63
  ncm TEXT
  cest TEXT
  origem TEXT NOT NULL DEFAULT '0'
  cfop_padrao TEXT NOT NULL DEFAULT '5102'
  csosn_cst TEXT NOT NULL DEFAULT '102'
  cst_pis TEXT NOT NULL DEFAULT '49'
  cst_cofins TEXT NOT NULL DEFAULT '49'
  cst_ipi TEXT
  aliquota_icms DOUBLE PRECISION NOT NULL DEFAULT 0.0
  aliquota_pis DOUBLE PRECISION NOT NULL DEFAULT 0.0
  aliquota_cofins DOUBLE PRECISION NOT NULL DEFAULT 0.0
  aliquota_ipi DOUBLE PRECISION NOT NULL DEFAULT 0.0
  gtin_tributavel TEXT
  unidade_tributavel TEXT NOT NULL DEFAULT 'UN'
  fator_conversao_tributavel DOUBLE PRECISION NOT NULL DEFAULT 1.0
  ncm_id BIGINT
  cest_id BIGINT
  origem_mercadoria_id BIGINT
  cfop_id BIGINT
  tributacao_icms_id BIGINT
  cst_pis_id BIGINT
  cst_cofins_id BIGINT
  unidade_id BIGINT
  unidade_tributavel_id BIGINT
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
  perfil_ibscbs_id TEXT
  usar_regra_especifica BIGINT NOT NULL DEFAULT 0
  setor_producao TEXT NOT NULL DEFAULT 'COZINHA'
  tempo_preparo_minutos BIGINT NOT NULL DEFAULT 15
  permite_complementos BIGINT NOT NULL DEFAULT 0
  disponivel_cardapio BIGINT NOT NULL DEFAULT 1
  codigo_balanca TEXT
  tipo_pesagem TEXT NOT NULL DEFAULT 'NORMAL'
table product_images 23
table produto_embalagens 12
  deletado_em TEXT
table formas_pagamento 35
  codigo_fiscal_sefaz TEXT NOT NULL DEFAULT '99'
  meio_pagamento_sefaz_id BIGINT
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
  acrescimo_ativo BIGINT NOT NULL DEFAULT 0
  tipo_acrescimo TEXT NOT NULL DEFAULT 'PERCENTUAL'
  acrescimo_valor DOUBLE PRECISION NOT NULL DEFAULT 0.0
  taxa_operadora_ativa BIGINT NOT NULL DEFAULT 0
  operadora_nome TEXT
  modalidade_taxa TEXT
  tipo_taxa_operadora TEXT NOT NULL DEFAULT 'PERCENTUAL'
  taxa_operadora_valor DOUBLE PRECISION NOT NULL DEFAULT 0.0
  dias_recebimento BIGINT NOT NULL DEFAULT 1
  taxas_parcelamento_json TEXT
table usuarios 25
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
  somente_pdv BIGINT DEFAULT 0
  email TEXT
  telefone TEXT
  password_hash TEXT
  ultimo_acesso TEXT
  tentativas_login_falhas BIGINT NOT NULL DEFAULT 0
  bloqueado_ate TEXT
  foto_path TEXT
table locais_conta 22
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
table plano_contas 24
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
  classificacao TEXT
  nivel BIGINT NOT NULL DEFAULT 1
  tipo_conta TEXT NOT NULL DEFAULT 'ANALITICA'
  natureza_saldo TEXT NOT NULL DEFAULT 'DEVEDOR'
  permite_lancamento BIGINT NOT NULL DEFAULT 1
  permite_subcontas BIGINT NOT NULL DEFAULT 1
  padrao_sistema BIGINT NOT NULL DEFAULT 0
table estados 6
  ativo BIGINT NOT NULL DEFAULT 1
table cidades 5
table clientes 39
  cidade TEXT
  uf TEXT
  codigo_municipio_ibge TEXT
  indicador_ie TEXT NOT NULL DEFAULT '9'
  inscricao_municipal TEXT
  municipio_id BIGINT
  estado_id BIGINT
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
table fornecedores 36
  cnpj TEXT
  ie TEXT
  cidade TEXT
  uf TEXT
  municipio_id BIGINT
  estado_id BIGINT
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  empresa_id TEXT
table dias_operacionais 11
table caixas 38
  terminal_id TEXT
  terminal_nome TEXT
  usuario_nome TEXT
  turno_id TEXT
  turno_nome TEXT
  tipo_periodo TEXT
  inicio_previsto TEXT
  fim_previsto TEXT
  regra_fechamento TEXT
  horario_estendido BIGINT
  extensao_autorizada BIGINT
  extensao_autorizador_id TEXT
  extensao_autorizador_nome TEXT
  extensao_motivo TEXT
  extensao_minutos BIGINT
  novo_fim_previsto TEXT
  filial_id TEXT
table movimentacoes_caixa 13
table vendas 36
  documento_fiscal_id TEXT
  modelo_fiscal TEXT
  serie_fiscal TEXT
  numero_fiscal BIGINT
  chave_acesso_fiscal TEXT
  status_fiscal TEXT NOT NULL DEFAULT 'NAO_FISCAL'
  empresa_id TEXT
  filial_id TEXT
  usuario_nome TEXT
  terminal_id TEXT
  terminal_nome TEXT
  motivo_cancelamento TEXT
  natureza_operacao_id TEXT
  armazem_id TEXT
table venda_itens 20
table venda_pagamentos 24
  acrescimo_centavos BIGINT NOT NULL DEFAULT 0
  taxa_operadora_centavos BIGINT NOT NULL DEFAULT 0
  valor_liquido_centavos BIGINT NOT NULL DEFAULT 0
  operadora_nome TEXT
  dias_recebimento BIGINT
  data_prevista_recebimento TEXT
  parcelas BIGINT NOT NULL DEFAULT 1
  payment_transaction_id TEXT
  provider TEXT
  terminal_id TEXT
  card_brand TEXT
  nsu TEXT
  authorization_code TEXT
  tipo_integracao TEXT NOT NULL DEFAULT '2'
  cnpj_credenciadora TEXT
table movimentacoes_estoque 14
  filial_id TEXT
  armazem_id TEXT
  origem_tipo TEXT
  origem_id TEXT
  usuario_id TEXT
  saldo_anterior DOUBLE PRECISION
table contas_pagar 38
  forma_pagamento TEXT
  numero_documento TEXT
  categoria TEXT
  observacoes TEXT
  recorrente BIGINT NOT NULL DEFAULT 0
  motivo_cancelamento TEXT
  empresa_id TEXT
  filial_id TEXT
  usuario_id TEXT
  usuario_nome TEXT
  origem_tipo TEXT
  origem_id TEXT
  data_competencia TEXT
  saldo_centavos BIGINT NOT NULL DEFAULT 0
  conciliado BIGINT NOT NULL DEFAULT 0
  data_conciliacao TEXT
table contas_receber 40
  forma_recebimento TEXT
  numero_parcela BIGINT NOT NULL DEFAULT 1
  total_parcelas BIGINT NOT NULL DEFAULT 1
  observacoes TEXT
  motivo_cancelamento TEXT
  taxa_operadora_centavos BIGINT NOT NULL DEFAULT 0
  valor_liquido_centavos BIGINT NOT NULL DEFAULT 0
  operadora_nome TEXT
  cobranca_id_gateway TEXT
  provedor_cobranca TEXT
  boleto_url TEXT
  boleto_linha_digitavel TEXT
  pix_qrcode TEXT
  link_pagamento TEXT
  cobranca_status TEXT
  conciliado BIGINT NOT NULL DEFAULT 0
  data_conciliacao TEXT
table livro_caixa 21
  conciliado BIGINT NOT NULL DEFAULT 0
  data_conciliacao TEXT
table sync_outbox 17
  payload_hash TEXT
table sync_state 15
table configuracoes 2
table sync_audit_log 7
table sync_dead_letter 9
table sync_health 7
table titulo_baixas 19
table devolucoes_venda 24
table devolucao_itens 15
table produto_fornecedor 12
  deletado_em TEXT
table compra_configuracoes 20
table pedidos_compra 22
table pedido_compra_itens 13
table pedido_compra_recebimentos 10
table pedido_compra_recebimento_itens 9
table sugestao_compra 8
table sugestao_compra_itens 22
table empresa 30
  estado_id BIGINT
  municipio_id BIGINT
  regime_tributario_id BIGINT
  deletado_em TEXT
  motivo_inativacao TEXT
  crt TEXT
table empresa_fiscal_config 27
  perfil_ibscbs_padrao_produto_id TEXT
  perfil_ibscbs_padrao_servico_id TEXT
table empresa_certificado_digital 19
table dfe_sincronizacao_estado 16
table dfe_sincronizacao 18
table dfe_documento 22
table manifestacao_destinatario_evento 24
table auditoria_fiscal 11
table pre_entradas 53
  data_previsao_chegada TEXT
  data_chegada TEXT
  volumes_recebidos BIGINT NOT NULL DEFAULT 0
  condicao_carga TEXT
  responsavel_chegada TEXT
  observacoes_chegada TEXT
  xml_original TEXT
  conferencia_iniciada_em TEXT
  conferencia_concluida_em TEXT
  conferente_id TEXT
  conferente_nome TEXT
  divergencias_aprovadas BIGINT NOT NULL DEFAULT 0
  aprovado_por TEXT
  aprovado_em TEXT
table pre_entrada_itens 41
  quantidade_fisica DOUBLE PRECISION NOT NULL DEFAULT 0.0
  quantidade_avaria DOUBLE PRECISION NOT NULL DEFAULT 0.0
  lote TEXT
  data_validade TEXT
  lotes_detalhe_json TEXT
  destinacao TEXT NOT NULL DEFAULT 'REVENDA'
  cfop_entrada_aplicado TEXT
  custo_unitario_final_centavos BIGINT NOT NULL DEFAULT 0
table fiscal_sequencia 13
  filial_id TEXT
  terminal_id TEXT
  tipo_alocacao TEXT NOT NULL DEFAULT 'EXCLUSIVA_TERMINAL'
  observacao TEXT
table fiscal_inutilizacao 17
table naturezas_operacao 24
  deletado_em TEXT
  motivo_exclusao TEXT
  perfil_ibscbs_id TEXT
table fiscal_documento 99
  usuario_nome TEXT
  terminal_nome TEXT
  motivo_contingencia TEXT
  data_entrada_contingencia TEXT
  proxima_tentativa TEXT
  cstat_rejeicao TEXT
  mensagem_rejeicao TEXT
  status_impressao TEXT NOT NULL DEFAULT 'NAO_IMPRESSO'
  status_sincronizacao TEXT NOT NULL DEFAULT 'PENDENTE'
  destinatario_logradouro TEXT
  destinatario_numero TEXT
  destinatario_complemento TEXT
  destinatario_bairro TEXT
  destinatario_codigo_municipio TEXT
  destinatario_municipio TEXT
  destinatario_cep TEXT
  destinatario_telefone TEXT
  destinatario_email TEXT
  destinatario_ie TEXT
  autorizador TEXT
  endpoint_usado TEXT
  valor_ibs_centavos BIGINT NOT NULL DEFAULT 0
  valor_cbs_centavos BIGINT NOT NULL DEFAULT 0
  informacoes_complementares TEXT
  informacoes_fisco TEXT
  informacoes_contribuinte TEXT
  indicador_presenca TEXT
  consumidor_final TEXT
  indicador_intermediador TEXT
  is_derivado BIGINT NOT NULL DEFAULT 0
  documento_origem_id TEXT
  tipo_origem TEXT
  afeta_estoque BIGINT NOT NULL DEFAULT 1
  afeta_financeiro BIGINT NOT NULL DEFAULT 1
  afeta_totais_fiscais BIGINT NOT NULL DEFAULT 1
  chave_referenciada TEXT
  idempotency_key TEXT
  filial_id TEXT
  deletado_em TEXT
  mod_frete TEXT NOT NULL DEFAULT '9'
  transp_transportadora_id TEXT
  transp_cnpj_cpf TEXT
  transp_razao_social TEXT
  transp_ie TEXT
  transp_endereco TEXT
  transp_municipio TEXT
  transp_uf TEXT
  transp_placa TEXT
  transp_uf_veiculo TEXT
  transp_rntrc TEXT
  transp_qtd_volumes BIGINT
  transp_especie TEXT
  transp_marca TEXT
  transp_numeracao TEXT
  transp_peso_liquido DOUBLE PRECISION
  transp_peso_bruto DOUBLE PRECISION
  transp_valor_frete BIGINT
  transp_valor_seguro BIGINT
table transportadoras 35
  empresa_id TEXT
  tipo_pessoa TEXT NOT NULL DEFAULT 'PJ'
  categoria_rntrc TEXT
  situacao_rntrc TEXT
  validade_rntrc TEXT
  codigo_ibge TEXT
  uf_id BIGINT
  pais_id BIGINT DEFAULT 1058
  observacao TEXT
  criado_por TEXT
  atualizado_por TEXT
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table fiscal_documento_item 33
table fiscal_documento_pagamento 10
table fiscal_documento_evento 14
table municipios 7
table ncm 6
table cest 6
  segmento TEXT
table cfop 6
table tributacao_icms 5
table tributacao_pis_cofins 5
table origens_mercadoria 4
table unidades_medida 5
table regimes_tributarios 5
table meios_pagamento_sefaz 5
table pendencias_migracao_cadastral 8
table catalogos_metadados 9
table motoristas 21
  criado_por TEXT
  atualizado_por TEXT
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table veiculos 32
  criado_por TEXT
  atualizado_por TEXT
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table composicoes_veiculares 10
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table composicao_veiculo_itens 5
  deletado_em TEXT
table rotas 16
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table rota_percurso 5
  deletado_em TEXT
table seguradoras 10
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table seguradora_apolices 6
  deletado_em TEXT
table viagens 30
  deletado_em TEXT
  motivo_cancelamento TEXT
table viagem_documentos 15
table viagem_motoristas 3
table ciot_operacoes 17
table vale_pedagio 10
table mdfe 50
  deletado_em TEXT
  motivo_cancelamento TEXT
table mdfe_descarregamentos 5
table mdfe_documentos 10
table mdfe_condutores 5
table mdfe_eventos 13
table servicos_transporte 11
table cte 67
table cte_participantes 20
table cte_documentos 11
table cte_carga_quantidades 5
table cte_componentes_valor 5
table cte_eventos 14
table lista_servicos_lc116 7
table nbs 4
table regras_fiscais_servico 20
table servicos 30
  criado_por TEXT
  atualizado_por TEXT
  deletado_em TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table municipio_nfse_parametros 12
table nfse_dps 70
table nfse 18
table nfse_eventos 16
table ordens_servico 19
  deletado_em TEXT
  motivo_cancelamento TEXT
table ordem_servico_itens 8
table perfis_fiscais_ibscbs 19
table regras_fiscais_ibscbs 12
  deletado_em TEXT
table payment_integrations 31
  infinite_pay_api_key TEXT
  infinite_pay_wallet_id TEXT
  infinite_pay_handle TEXT
  tef_solucao TEXT DEFAULT 'SITEF'
  tef_ip_servidor TEXT DEFAULT '127.0.0.1'
  tef_codigo_empresa TEXT DEFAULT '00000000'
  tef_numero_terminal TEXT DEFAULT 'SE000001'
  tef_cnpj_estabelecimento TEXT
  tef_caminho_requisicao TEXT DEFAULT 'C:\\PAYGO\\REQ'
  tef_caminho_resposta TEXT DEFAULT 'C:\\PAYGO\\RESP'
  tef_tipo_comunicacao TEXT DEFAULT 'ARQUIVO'
  tef_parametros_adicionais TEXT
table payment_terminals 21
  deletado_em TEXT
  motivo_exclusao TEXT
table payment_terminal_mode_logs 15
table cashier_payment_preferences 8
table payment_transactions 39
  fee_cents BIGINT NOT NULL DEFAULT 0
  net_amount_cents BIGINT NOT NULL DEFAULT 0
  taxa_operadora_centavos BIGINT NOT NULL DEFAULT 0
  valor_liquido_centavos BIGINT NOT NULL DEFAULT 0
  taxa_estimada_centavos BIGINT NOT NULL DEFAULT 0
  taxa_real_centavos BIGINT NOT NULL DEFAULT 0
  conciliado BIGINT NOT NULL DEFAULT 0
table payment_events 5
table integration_logs 22
table cobranca_integracoes 19
table cliente_gateway_vinculos 8
table cobranca_transacoes 37
table cobranca_contratos_recorrentes 25
table sale_cancellations 11
table sale_cancellation_steps 13
table roles 9
table permissions 7
table role_permissions 4
table user_roles 2
table user_permission_overrides 6
table user_scopes 6
table audit_logs 28
  acao TEXT NOT NULL DEFAULT 'UPDATE'
  source TEXT NOT NULL DEFAULT 'USER'
  operation_id TEXT
  before_json TEXT
  after_json TEXT
  versao BIGINT NOT NULL DEFAULT 1
  usuario_perfil TEXT
  autorizador_id TEXT
  autorizador_nome TEXT
  autorizador_perfil TEXT
  ip_origem TEXT
  modulo TEXT
  descricao TEXT
  situacao TEXT
  origem TEXT DEFAULT 'Terminal local'
  sync_status TEXT DEFAULT 'pending'
table supervisor_authorizations 13
table filiais 27
  criado_por TEXT
  atualizado_por TEXT
  motivo_exclusao TEXT
  default_warehouse_id TEXT
table loja_computadores 64
  impressora_comprovante TEXT
  tamanho_papel TEXT NOT NULL DEFAULT '80mm (Bobina Padrão)'
  imprimir_automatico BIGINT NOT NULL DEFAULT 1
  cortar_papel BIGINT NOT NULL DEFAULT 1
  vias_impressao BIGINT NOT NULL DEFAULT 1
  avanco_papel BIGINT NOT NULL DEFAULT 3
  impressora_a4 TEXT
  impressora_etiquetas TEXT
  tef_provedor TEXT
  tef_terminal_id TEXT
  tef_equipamento TEXT
  abrir_gaveta BIGINT NOT NULL DEFAULT 1
  gaveta_porta TEXT
  balanca_habilitada BIGINT NOT NULL DEFAULT 0
  balanca_porta TEXT
  balanca_baud_rate BIGINT NOT NULL DEFAULT 9600
  balanca_modelo TEXT
  balanca_tipo_conexao TEXT NOT NULL DEFAULT 'SERIAL_COM'
  balanca_data_bits BIGINT NOT NULL DEFAULT 8
  balanca_paridade TEXT NOT NULL DEFAULT 'NONE'
  balanca_stop_bits BIGINT NOT NULL DEFAULT 1
  balanca_protocolo TEXT NOT NULL DEFAULT 'TOLEDO_PRT1'
  balanca_timeout_ms BIGINT NOT NULL DEFAULT 1500
  balanca_fabricante_id TEXT
  balanca_modelo_id TEXT
  balanca_perfil_id TEXT
  leitor_habilitado BIGINT NOT NULL DEFAULT 1
  serie_nfce TEXT
  serie_nfe TEXT
  emitir_nfce BIGINT NOT NULL DEFAULT 1
  emitir_nfe BIGINT NOT NULL DEFAULT 0
  pasta_backup TEXT
  sistema_operacional TEXT
  versao_app TEXT
  ip_local TEXT
  hostname TEXT
  ultima_comunicacao TEXT
  sync_status TEXT NOT NULL DEFAULT 'SINCRONIZADO'
  pagamento_integracao_id TEXT
  maquininha_id TEXT
  tef_integracao_id TEXT
  tef_ponto_captura TEXT NOT NULL DEFAULT '0001'
  tef_caminho_requisicao TEXT NOT NULL DEFAULT 'C:\\\\PAYGO\\\\REQ'
  tef_caminho_resposta TEXT NOT NULL DEFAULT 'C:\\\\PAYGO\\\\RESP'
  gaveta_tipo_acionamento TEXT NOT NULL DEFAULT 'IMPRESSORA'
  origem_certificado TEXT NOT NULL DEFAULT 'EMPRESA'
  certificado_local_tipo TEXT
  certificado_local_caminho TEXT
  certificado_local_senha TEXT
  certificado_local_nonce TEXT
  certificado_local_titular TEXT
  certificado_local_cnpj TEXT
  certificado_local_validade TEXT
table armazens 16
  criado_por TEXT
  atualizado_por TEXT
  deletado_por TEXT
  motivo_exclusao TEXT
table armazem_estoque_saldos 7
table transferencias_armazem 11
table transferencia_armazem_itens 4
table motivos_ajuste_estoque 12
table ajustes_estoque 21
table ajuste_estoque_itens 11
table caixa_turnos 13
table caixa_autorizacoes_extensao 12
table promocoes 19
table promocao_itens 17
table promocao_filiais 7
table label_templates 40
  cut_mode TEXT NOT NULL DEFAULT 'NONE'
  feed_mode TEXT NOT NULL DEFAULT 'GAP_LABEL'
  gap_mm DOUBLE PRECISION NOT NULL DEFAULT 3.0
table label_template_elements 35
table label_print_batches 29
table label_print_batch_items 17
table label_print_jobs 18
table label_print_job_items 9
table product_price_history 18
table price_change_label_status 14
table restaurante_ambientes 8
table restaurante_mesas 11
table restaurante_comandas 15
table restaurante_pedidos 22
table restaurante_pedido_itens 18
table restaurante_pedido_item_adicionais 9
table restaurante_grupos_complementos 8
table restaurante_complemento_itens 7
table restaurante_produto_complementos 2
table restaurante_fichas_tecnicas 7
table restaurante_ficha_tecnica_itens 9
table restaurante_areas_entrega 8
table restaurante_entregadores 8
table restaurante_delivery_detalhes 19
table restaurante_reservas 13
table restaurante_fila_espera 8
table restaurante_desperdicios 11
table entrada_processo_divergencias 12
table fiscal_reserva_numero 14
table balanca_fabricantes 10
table balanca_modelos 16
table balanca_perfis_comunicacao 21
table terminal_balanca_configuracao 15
table filial_etiqueta_balanca_config 13
table sistema_versoes_historico 10
table sistema_atualizacao_config 7
table sync_processed_events 6
table sync_inconsistencias 10
table auth_sessions 26
table session_activity 13
table session_commands 14
table access_blocks 13
table session_audit 11
)sql";
}
