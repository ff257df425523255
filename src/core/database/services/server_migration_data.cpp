// The numbered server migrations 1 to 22 as data: one script per version, its statements in
// the order they run. The line forms are read by server_migration_script.cpp.
#include "core/database/services/server_migration_script.h"

namespace ServerMigrationScript {

namespace {

// Position is the version: entry 0 holds version 1, so new scripts go at the end and none may
// move. Order inside a script matters: version 19 creates municipios_id_seq before the default
// that uses it, then sets it to MAX(id) + 1 with false, so a highest id of 40 makes the next one
// 41 and an empty table starts at 1. Version 22 adds columns to caixas before the UPDATE lines
// that fill them from older ones. The column numero_venda of vendas is listed in versions 2, 19
// and 22, so add must accept an existing column.
const char* const kScripts[] = {
    R"sql(version 1 Estrutura Inicial: Empresas, Usuários, Categorias e Produtos
table empresa
  id key
  cnpj short
  razao_social medium
  nome_fantasia medium
  inscricao_estadual short
  inscricao_municipal short
  uf short
  codigo_uf_ibge short
  codigo_municipio_ibge short
  regime_tributario short
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
  deletado_em short
  deletado_por short
end
table usuarios
  id key
  nome medium nn
  login short nn
  senha medium
  senha_hash medium
  cargo short
  perfil short nn = 'operador'
  ativo integer nn = 1
  is_admin integer nn = 0
  permissoes_json long
  empresa_id short
  version integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
table categorias
  id key
  nome medium nn
  icone short nn = 'category'
  cor_hex short nn = '#16A34A'
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
  deletado_em short
  deletado_por short
end
table produtos
  id key
  codigo_interno short nn
  codigo_barras short
  descricao medium nn
  categoria_id short
  preco_custo_centavos integer nn = 0
  preco_venda_centavos integer nn = 0
  preco_atacado_centavos integer
  quantidade_atacado real
  preco_promocional_centavos integer
  promocao_inicio short
  promocao_fim short
  estoque real nn = 0.0
  estoque_minimo real nn = 0.0
  unidade short nn = 'UN'
  tipo_produto short nn = 'MERCADORIA'
  tem_grade integer nn = 0
  data_validade short
  lote short
  foto_path medium
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
  deletado_em short
  deletado_por short
end
index idx_produtos_codigo_interno produtos codigo_interno
index idx_produtos_codigo_barras produtos codigo_barras
index idx_produtos_descricao produtos descricao
)sql",
    R"sql(version 2 Vendas, Caixa, Itens e Pagamentos
table caixas
  id key
  numero integer
  aberto integer nn = 1
  usuario_abertura_id short
  data_hora_abertura short
  saldo_inicial_centavos integer nn = 0
  usuario_fechamento_id short
  data_hora_fechamento short
  saldo_fechamento_centavos integer
  total_entradas_centavos integer nn = 0
  total_saidas_centavos integer nn = 0
  total_vendas_centavos integer nn = 0
  observacoes long
  empresa_id short
  terminal_id short
  version integer nn = 1
  criado_em short
  atualizado_em short
  deletado_em short
  deletado_por short
end
table vendas
  id key
  numero integer
  numero_venda short
  caixa_id short
  usuario_id short
  cliente_id short
  status short nn = 'concluida'
  data_hora short
  subtotal_centavos integer nn = 0
  desconto_centavos integer nn = 0
  acrescimo_centavos integer nn = 0
  total_centavos integer nn = 0
  valor_recebido_centavos integer nn = 0
  troco_centavos integer nn = 0
  forma_pagamento short nn = 'Dinheiro'
  observacoes long
  empresa_id short
  terminal_id short
  version integer nn = 1
  criado_em short
  atualizado_em short
  deletado_em short
  deletado_por short
end
table venda_itens
  id key
  venda_id short
  produto_id short
  codigo_produto short
  descricao_produto medium
  quantidade real nn = 1.0
  preco_unitario_centavos integer nn = 0
  preco_custo_centavos integer nn = 0
  desconto_centavos integer nn = 0
  acrescimo_centavos integer nn = 0
  total_centavos integer nn = 0
  observacoes medium
  version integer nn = 1
  criado_em short
  atualizado_em short
  deletado_em short
  deletado_por short
end
table venda_pagamentos
  id key
  venda_id short
  tipo short
  forma_pagamento_nome short
  valor_centavos integer nn = 0
  valor_recebido_centavos integer nn = 0
  troco_centavos integer nn = 0
  detalhes long
  version integer nn = 1
  criado_em short
  atualizado_em short
  deletado_em short
  deletado_por short
end
index idx_vendas_caixa_status vendas caixa_id, status
index idx_vendas_status_caixa_data vendas status, caixa_id, data_hora
index idx_venda_itens_venda_id venda_itens venda_id
)sql",
    R"sql(version 3 Controle de Estoque, Compras e Fornecedores
table clientes
  id key
  nome medium nn
  cpf_cnpj short
  telefone short
  email medium
  endereco medium
  limite_credito_centavos integer nn = 0
  saldo_devedor_centavos integer nn = 0
  ativo integer nn = 1
  empresa_id short
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
  deletado_em short
  deletado_por short
end
table fornecedores
  id key
  razao_social medium nn
  nome_fantasia medium
  cnpj short
  inscricao_estadual short
  telefone short
  email medium
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
  deletado_em short
  deletado_por short
end
table estoque_movimentos
  id key
  produto_id short nn
  tipo short nn
  quantidade real nn
  saldo_anterior real nn
  saldo_posterior real nn
  custo_unitario_centavos integer nn = 0
  origem short
  origem_id short
  usuario_id short
  motivo medium
  data_hora short nn
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
end
)sql",
    R"sql(version 4 Financeiro, Contas, Fiscal e Sincronização Outbox
table sync_outbox
  id key
  entity short nn
  entity_id short nn
  operation short nn
  payload long nn
  status short nn = 'pending'
  attempts integer nn = 0
  last_error long
  created_at short nn
  updated_at short nn
end
table configuracoes_locais
  chave key
  valor long
  atualizado_em short nn
end
table auditoria_log
  id key
  acao short nn
  tabela short
  registro_id short
  detalhes long
  usuario_id short
  data_hora short nn
end
index idx_outbox_entity_id sync_outbox entity, entity_id
)sql",
    R"sql(version 5 Tolerância a Nulos e Flexibilização de Esquema para Importação Legada
default servers
nullable caixas numero int
nullable caixas usuario_abertura_id short
nullable caixas data_hora_abertura short
nullable caixas saldo_inicial_centavos int
nullable caixas total_entradas_centavos int
nullable caixas total_saidas_centavos int
nullable caixas total_vendas_centavos int
nullable caixas criado_em short
nullable caixas atualizado_em short
nullable vendas caixa_id short
nullable vendas usuario_id short
nullable vendas data_hora short
nullable vendas criado_em short
nullable vendas atualizado_em short
nullable venda_itens venda_id short
nullable venda_itens produto_id short
nullable[pg] venda_itens criado_em
nullable[pg] venda_itens atualizado_em
nullable venda_pagamentos venda_id short
nullable venda_pagamentos tipo short
nullable[pg] venda_pagamentos criado_em
nullable[pg] venda_pagamentos atualizado_em
)sql",
    R"sql(version 6 Suporte a BIGINT em identificadores e valores de venda para evitar estouro
default servers
bigint vendas numero null
bigint vendas subtotal_centavos notnull
bigint vendas desconto_centavos notnull
bigint vendas acrescimo_centavos notnull
bigint vendas total_centavos notnull
bigint vendas troco_centavos notnull
bigint caixas numero null
bigint caixas saldo_inicial_centavos notnull
bigint caixas total_entradas_centavos notnull
bigint caixas total_saidas_centavos notnull
bigint caixas total_vendas_centavos notnull
bigint venda_itens preco_unitario_centavos notnull
bigint venda_itens preco_custo_centavos notnull
bigint venda_itens desconto_centavos notnull
bigint venda_itens acrescimo_centavos notnull
bigint venda_itens total_centavos notnull
bigint venda_pagamentos valor_centavos notnull
bigint venda_pagamentos troco_centavos notnull
bigint[pg] produtos preco_custo_centavos null
bigint[pg] produtos preco_venda_centavos null
bigint[pg] produtos preco_atacado_centavos null
bigint[pg] produtos preco_promocional_centavos null
bigint[pg] clientes limite_credito_centavos null
bigint[pg] clientes saldo_devedor_centavos null
bigint[pg] estoque_movimentos custo_unitario_centavos null
)sql",
    R"sql(version 7 Tabelas Essenciais de Operação: configuracoes, formas_pagamento, sync_state, user_roles, filiais, empresa_fiscal_config
table configuracoes
  chave key
  valor long nn
  atualizado_em short
end
table formas_pagamento
  id key
  nome medium nn
  tipo short nn
  ordem integer nn = 0
  icone short
  cor_hex short nn = '#16A34A'
  permite_troco integer nn = 0
  exige_cliente integer nn = 0
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
table sync_state
  empresa_id short nn
  filial_id short nn
  installation_id short nn
  terminal_id short nn
  initial_sync_completed integer nn = 0
  last_sync_at short
  key empresa_id, filial_id
end
table user_roles
  user_id short nn
  role_id short nn
  key user_id, role_id
end
table filiais
  id key
  nome medium nn
  cnpj short
  is_matriz integer nn = 1
  ativo integer nn = 1
  empresa_id short
  criado_em short
  atualizado_em short
  deletado_em short
end
table empresa_fiscal_config
  empresa_id key
  uf_empresa short
  codigo_uf_ibge short
  ambiente integer nn = 2
  atualizado_em short
end
)sql",
    R"sql(version 8 Colunas de Endereço, Contato e Configuração Fiscal da Empresa e Senha Segura de Usuários
add[servers] empresa cidade medium
add[servers] empresa telefone short
add[servers] empresa email medium
add[servers] empresa logradouro medium
add[servers] empresa numero short
add[servers] empresa bairro medium
add[servers] empresa cep short
add[servers] empresa crt short = '1'
add[servers] empresa logo_path text
add[servers] usuarios password_hash medium
)sql",
    R"sql(version 9 Colunas de Usuário e Tabelas RBAC/Catálogos (roles, permissions, user_scopes, estados, municipios, etc.)
table roles
  id key
  nome medium nn
  descricao long
  ativo integer nn = 1
  is_system integer nn = 0
  parametros_json long
  criado_em short nn
  atualizado_em short
  deletado_em short
end
table permissions
  id key
  code text(128) nn unique
  modulo short nn
  nome medium nn
  descricao long
  is_critical integer nn = 0
  ordem integer nn = 0
end
table role_permissions
  role_id short nn
  permission_code text(128) nn
  allowed integer nn = 1
  parametros_json long
  key role_id, permission_code
end
table user_permission_overrides
  user_id short nn
  permission_code text(128) nn
  effect short nn
  motivo long
  concedido_por short
  concedido_em short nn
  key user_id, permission_code
end
table user_scopes
  id key
  user_id short nn
  scope_type short nn
  scope_value short nn
  permitido integer nn = 1
  criado_em short nn
end
table estados
  id integer pk
  sigla short nn
  nome medium nn
  codigo_ibge short
end
table municipios
  id serial
  estado_id integer nn
  codigo_ibge short nn
  nome medium nn
end
table regimes_tributarios
  id integer pk
  nome medium nn
  crt short nn
end
add[servers] usuarios senha medium
add[servers] usuarios senha_hash medium
add[servers] usuarios email medium
add[servers] usuarios telefone short
add[servers] usuarios foto_path text
add[servers] usuarios is_admin int nn = 0
add[servers] usuarios somente_pdv int nn = 0
add[servers] usuarios permissoes_json long
add[servers] usuarios ultimo_acesso short
add[servers] usuarios tentativas_login_falhas int nn = 0
add[servers] usuarios bloqueado_ate short
add[servers] empresa cnae short
add[servers] empresa complemento medium
add[servers] empresa whatsapp short
add[servers] empresa municipio_id int
add[servers] empresa estado_id int
add[servers] empresa regime_tributario_id int
sql[pg] INSERT INTO roles (id, nome, descricao, ativo, is_system, criado_em) VALUES ('role-admin', 'Administrador', 'Acesso total ao sistema', 1, 1, '2026-01-01T00:00:00Z') ON CONFLICT (id) DO NOTHING;
sql[my] INSERT IGNORE INTO roles (id, nome, descricao, ativo, is_system, criado_em) VALUES ('role-admin', 'Administrador', 'Acesso total ao sistema', 1, 1, '2026-01-01T00:00:00Z');
sql[ms] IF NOT EXISTS (SELECT 1 FROM roles WHERE id = 'role-admin') INSERT INTO roles (id, nome, descricao, ativo, is_system, criado_em) VALUES ('role-admin', 'Administrador', 'Acesso total ao sistema', 1, 1, '2026-01-01T00:00:00Z');
)sql",
    R"sql(version 10 Estrutura completa de usuarios (cargo, perfil, etc.) e empresa_fiscal_config
add[servers] usuarios cargo short
add[servers] usuarios perfil short nn-my = 'operador'
add[servers] usuarios empresa_id short
add[servers] usuarios version int nn = 1
add[servers] usuarios criado_em short
add[servers] usuarios atualizado_em short
add[servers] usuarios deletado_em short
add[servers] usuarios deletado_por short
add[servers] empresa_fiscal_config id short
add[servers] empresa_fiscal_config emite_cte int nn = 0
add[servers] empresa_fiscal_config emite_nfse int nn = 0
add[servers] empresa_fiscal_config emitir_nfe int nn = 1
add[servers] empresa_fiscal_config emitir_nfce int nn = 1
add[servers] empresa_fiscal_config distribuicao_dfe_ativa int nn = 1
add[servers] empresa_fiscal_config manifesto_habilitado int nn = 1
add[servers] empresa_fiscal_config permite_ciencia int nn = 1
add[servers] empresa_fiscal_config permite_confirmacao int nn = 1
add[servers] empresa_fiscal_config permite_desconhecimento int nn = 1
add[servers] empresa_fiscal_config permite_nao_realizada int nn = 1
add[servers] empresa_fiscal_config status_integracao short nn = 'CONFIGURADA'
add[servers] empresa_fiscal_config tipo_certificado text(16) nn = 'A1'
add[servers] empresa_fiscal_config enviar_automatico int nn = 1
add[servers] empresa_fiscal_config imprimir_danfe int nn = 1
add[servers] empresa_fiscal_config enviar_email_xml int nn = 0
add[servers] empresa_fiscal_config timeout_conexao int nn = 30
add[servers] empresa_fiscal_config timeout_resposta int nn = 60
add[servers] empresa_fiscal_config tentativas_falha int nn = 3
add[servers] empresa_fiscal_config serie_nfe text(16) nn = '1'
add[servers] empresa_fiscal_config serie_nfce text(16) nn = '1'
add[servers] empresa_fiscal_config csc_nfce text(128)
add[servers] empresa_fiscal_config csc_id_token short
add[servers] empresa_fiscal_config versao_qrcode_nfce text(16) nn = '2.00'
add[servers] empresa_fiscal_config natureza_operacao_padrao_nfe medium nn = 'VENDA DE MERCADORIA'
add[servers] empresa_fiscal_config natureza_operacao_padrao_nfe_id short
add[servers] empresa_fiscal_config natureza_operacao_padrao_nfce_id short
add[servers] empresa_fiscal_config finalidade_padrao_nfe text(16) nn = '1'
add[servers] empresa_fiscal_config indicador_presenca_padrao_nfe text(16) nn = '1'
add[servers] empresa_fiscal_config impressora_danfe_nfe medium
add[servers] empresa_fiscal_config impressora_danfe_nfce medium
add[servers] empresa_fiscal_config layout_danfe_nfce short
add[servers] empresa_fiscal_config modo_operacao_nfe text(32) nn = 'NORMAL'
add[servers] empresa_fiscal_config modo_operacao_nfce text(32) nn = 'NORMAL'
add[servers] empresa_fiscal_config usar_contingencia_nfce int nn = 0
add[servers] empresa_fiscal_config acionar_contingencia_sem_internet int nn = 1
add[servers] empresa_fiscal_config acionar_contingencia_sefaz_indisponivel int nn = 1
add[servers] empresa_fiscal_config enviar_pendencias_automaticamente int nn = 1
add[servers] empresa_fiscal_config reenviar_ao_reconectar int nn = 1
add[servers] empresa_fiscal_config intervalo_retentativa_segundos int nn = 60
add[servers] empresa_fiscal_config limite_tentativas int nn = 5
add[servers] empresa_fiscal_config imprimir_contingencia int nn = 1
add[servers] empresa_fiscal_config informacoes_complementares long
add[servers] empresa_fiscal_config mensagem_promocional long
add[servers] empresa_fiscal_config criado_em short
)sql",
    R"sql(version 11 Colunas adicionais de NFS-e em empresa_fiscal_config e is_padrao em clientes
add[servers] empresa_fiscal_config serie_dps text(16) nn = '1'
add[servers] empresa_fiscal_config proximo_numero_dps int nn = 1
add[servers] empresa_fiscal_config nfse_provedor short nn = 'PADRAO_NACIONAL'
add[servers] empresa_fiscal_config regime_especial_tributacao_nfse int nn = 0
add[servers] empresa_fiscal_config incentivo_fiscal_nfse int nn = 0
add[servers] empresa_fiscal_config perfil_ibscbs_padrao_produto_id short
add[servers] empresa_fiscal_config perfil_ibscbs_padrao_servico_id short
add[servers] clientes is_padrao int nn = 0
add[servers] clientes tipo_pessoa text(16) nn = 'PF'
add[servers] clientes indicador_ie text(16) nn = '9'
add[servers] clientes limite_credito_centavos integer nn = 0
add[servers] clientes saldo_devedor_centavos integer nn = 0
)sql",
    R"sql(version 12 Tabelas e colunas técnicas de sincronização e auditoria (sync_outbox, sync_dead_letter, sync_health, etc.)
table sync_dead_letter
  id key
  event_id short nn
  entity short nn
  entity_id short nn
  operation short nn
  payload long nn
  attempts integer nn
  failed_at short nn
  error_reason long nn
end
table sync_audit_log
  id key
  data_hora short nn
  tipo short nn
  descricao long nn
  detalhes long nn
  modulo short
  direcao short
end
table sync_health
  id key
  circuit_state short nn = 'CLOSED'
  last_success_at short
  last_failure_at short
  consecutive_failures integer nn = 0
  sync_lag_seconds integer nn = 0
  server_time short
end
table sync_processed_events
  event_id key
  server_sequence integer
  entity short
  entity_id short
  operation short
  processed_at short nn
end
table sync_inconsistencias
  id key
  entity short nn
  entity_sync_id short nn
  event_id short
  operation short nn
  tipo_inconsistencia short nn
  detalhes long
  resolvido integer nn = 0
  criado_em short nn
  resolvido_em short
end
table audit_logs
  id key
  evento medium nn
  acao short
  source short
  operation_id short
  usuario_id short
  usuario_nome medium
  usuario_perfil short
  autorizador_id short
  autorizador_nome medium
  autorizador_perfil short
  empresa_id short
  filial_id short
  terminal_id short
  ip_origem short
  modulo short
  entidade_tipo short
  entidade_id short
  descricao long
  detalhes_json long
  before_json long
  after_json long
  motivo long
  situacao short
  origem short
  versao integer = 1
  sync_status short
  criado_em short nn
end
add[servers] sync_outbox next_attempt_at short
add[servers] sync_outbox payload_hash text(128)
add[servers] sync_outbox tenant_id short
add[servers] sync_outbox store_id short
add[servers] sync_outbox device_id short
add[servers] sync_outbox base_version int nn = 1
add[servers] sync_outbox synced_at short
add[servers] sync_state initial_sync_started_at short
add[servers] sync_state initial_sync_completed_at short
add[servers] sync_state last_server_cursor int nn = 0
add[servers] sync_state schema_version int nn = 1
add[servers] sync_state current_step short
add[servers] sync_state current_entity short
add[servers] sync_state current_offset int nn = 0
add[servers] sync_state total_items_downloaded int nn = 0
add[servers] sync_state last_error long
)sql",
    R"sql(version 13 Flexibilização de updated_at em sync_outbox
sql[pg] ALTER TABLE sync_outbox ALTER COLUMN updated_at DROP NOT NULL;
sql[my] ALTER TABLE sync_outbox MODIFY updated_at VARCHAR(64) NULL;
sql[ms] ALTER TABLE [sync_outbox] ALTER COLUMN [updated_at] NVARCHAR(64) NULL;
)sql",
    R"sql(version 14 Tabelas Essenciais de Operação: livro_caixa, product_images, notificacoes e destinatarios
table livro_caixa
  id key
  data_movimento short nn
  tipo short nn
  descricao medium nn
  documento_numero text(128)
  valor_centavos integer nn = 0
  local_conta_id text(128)
  local_conta_destino_id text(128)
  plano_conta_id text(128)
  origem short nn = 'MANUAL'
  origem_id text(128)
  forma_pagamento_nome text(128)
  observacao long
  usuario_nome text(128)
  version integer nn = 1
  conciliado integer nn = 0
  data_conciliacao short
  sync_id text(128)
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por text(128)
end
index idx_livro_caixa_data livro_caixa data_movimento
table product_images
  id key
  uuid text(128) nn
  product_id text(128) nn
  file_name medium nn
  relative_path medium nn
  thumb_relative_path medium
  remote_key medium
  mime_type short nn = 'image/jpeg'
  file_size integer nn = 0
  width integer
  height integer
  hash_sha256 text(128) nn = ''
  version integer nn = 1
  is_primary integer nn = 1
  sync_status short nn = 'LOCAL_ONLY'
  last_synced_at short
  criado_em short nn
  criado_por text(128)
  atualizado_em short nn
  atualizado_por text(128)
  deletado_em short
  deletado_por text(128)
  delete_reason long
end
index idx_product_images_prod product_images product_id
index idx_product_images_uuid product_images uuid
table notificacoes
  id key
  empresa_id text(128) nn
  filial_id text(128)
  terminal_id text(128)
  categoria short nn
  tipo short nn = 'info'
  titulo medium nn
  mensagem long nn
  prioridade short nn = 'media'
  origem short nn = 'Sistema'
  registro_referencia_id text(128)
  registro_referencia_tipo text(128)
  acao_rota medium
  acao_parametros_json long
  acao_label text(128)
  contexto_json long
  event_fingerprint medium
  status_resolucao short nn = 'pendente'
  resolvido_em short
  resolvido_por text(128)
  expira_em short
  criado_em short nn
  atualizado_em short nn
  sync_status short = 'pending'
end
index idx_notif_emp notificacoes empresa_id
index idx_notif_cat notificacoes categoria
index idx_notif_status notificacoes status_resolucao
table notificacao_destinatarios
  id key
  notificacao_id text(128) nn
  empresa_id text(128) nn
  usuario_id text(128) nn
  lida integer nn = 0
  lida_em short
  arquivada integer nn = 0
  arquivada_em short
  criado_em short nn
  atualizado_em short nn
end
index idx_notif_dest_user notificacao_destinatarios usuario_id, lida
)sql",
    R"sql(version 15 Tabelas Essenciais de Apoio, Operação e Catálogos Oficiais: cidades, ajustes de estados, ncm, cest, cfop, origens_mercadoria, unidades_medida, tributacao_icms, tributacao_pis_cofins, meios_pagamento_sefaz, catalogos_metadados, locais_conta, plano_contas
table cidades
  id serial
  estado_sigla short nn
  nome medium nn
  codigo_ibge integer
  ddd integer
end
index idx_cidades_estado_sigla cidades estado_sigla
index idx_cidades_nome cidades nome
table ncm
  id serial
  codigo short nn unique
  descricao long nn
  vigencia_inicio short
  vigencia_fim short
  ativo integer nn = 1
end
index idx_ncm_codigo ncm codigo
table cest
  id serial
  codigo short nn unique
  ncm_padrao short
  descricao long nn
  segmento medium
  ativo integer nn = 1
end
index idx_cest_codigo cest codigo
table cfop
  id serial
  codigo short nn unique
  descricao long nn
  tipo_operacao short nn
  territorialidade short nn
  ativo integer nn = 1
end
index idx_cfop_codigo cfop codigo
table tributacao_icms
  id serial
  codigo short nn unique
  descricao long nn
  regime short nn
  ativo integer nn = 1
end
index idx_trib_icms_cod tributacao_icms codigo
table tributacao_pis_cofins
  id serial
  codigo short nn unique
  descricao long nn
  tipo_operacao short nn
  ativo integer nn = 1
end
index idx_trib_pis_cod tributacao_pis_cofins codigo
table origens_mercadoria
  id serial
  codigo short nn unique
  descricao long nn
  ativo integer nn = 1
end
table unidades_medida
  id serial
  sigla short nn unique
  nome medium nn
  fracionavel integer nn = 0
  ativo integer nn = 1
end
table meios_pagamento_sefaz
  id serial
  codigo_sefaz short nn unique
  descricao medium nn
  permite_troco integer nn = 1
  ativo integer nn = 1
end
table catalogos_metadados
  id serial
  catalogo short nn unique
  fonte_oficial medium nn
  versao short nn
  data_publicacao short
  total_registros integer nn = 0
  atualizado_em short nn
  status short nn = 'ATUALIZADO'
  detalhes long
end
table locais_conta
  id key
  empresa_id short
  codigo short
  nome medium nn
  descricao long
  tipo short nn = 'CAIXA_FISICO'
  banco_nome medium
  agencia short
  conta short
  saldo_inicial_centavos integer nn = 0
  saldo_atual_centavos integer nn = 0
  cor_hex short nn = '#16A34A'
  icone short nn = 'account_balance'
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
index idx_locais_conta_emp locais_conta empresa_id
table plano_contas
  id key
  empresa_id short
  codigo short
  nome medium nn
  descricao long
  tipo short nn = 'DESPESA'
  cor_hex short nn = '#16A34A'
  icone short nn = 'category'
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
index idx_plano_contas_emp plano_contas empresa_id
add estados regiao short
add estados ativo int nn = 1
add formas_pagamento atalho_teclado text(16)
add formas_pagamento empresa_id short
add clientes is_padrao int nn = 0
add clientes tipo_pessoa text(16) nn = 'PF'
add clientes indicador_ie text(16) nn = '9'
)sql",
    R"sql(version 16 Tabelas de Operação Financeira e PDV: dias_operacionais, movimentacoes_caixa, movimentacoes_estoque
table dias_operacionais
  id key
  empresa_id short
  data_operacional short nn
  status short nn = 'ABERTO'
  aberto_por short
  data_abertura short nn
  fechado_por short
  data_fechamento short
  observacao long
  version integer nn = 1
  criado_em short
  atualizado_em short
end
index idx_dias_operacionais_status dias_operacionais status
index idx_dias_operacionais_data dias_operacionais data_operacional
table movimentacoes_caixa
  id key
  caixa_id short nn
  dia_operacional_id short
  usuario_id short
  tipo short nn
  valor_centavos integer nn
  descricao medium nn
  motivo medium
  referencia_tipo short
  referencia_id short
  status short nn = 'ATIVA'
  data_hora short nn
  sync_id short
  version integer nn = 1
end
index idx_mov_caixa_caixa movimentacoes_caixa caixa_id
table movimentacoes_estoque
  id key
  produto_id short nn
  tipo short nn
  quantidade real nn
  saldo_anterior real
  saldo_posterior real
  custo_unitario_centavos integer nn = 0
  origem short
  origem_id short
  usuario_id short
  motivo medium
  data_hora short nn
  sync_id short
  version integer nn = 1
  criado_em short
  atualizado_em short
end
index idx_mov_estoque_prod movimentacoes_estoque produto_id
)sql",
    R"sql(version 17 Plataforma Completa de Cobranças Multi-Provedor, Boletos, PIX, Cartão Web, Links e Recorrência
table cobranca_integracoes
  id key
  empresa_id short nn
  provedor short nn
  ativo integer nn = 1
  ambiente short nn = 'PRODUCAO'
  api_key long
  wallet_id short
  client_id medium
  client_secret medium
  certificado_path medium
  webhook_token medium
  provedor_padrao_boleto integer nn = 0
  provedor_padrao_pix integer nn = 0
  provedor_padrao_cartao integer nn = 0
  provedor_padrao_link integer nn = 0
  provedor_padrao_recorrencia integer nn = 0
  configuracoes_extras_json long
  criado_em short nn
  atualizado_em short
end
index idx_cobranca_integ_empresa cobranca_integracoes empresa_id
index idx_cobranca_integ_prov cobranca_integracoes provedor
table cliente_gateway_vinculos
  id key
  empresa_id short nn
  cliente_id short nn
  provedor short nn
  remote_customer_id short nn
  ambiente short nn = 'PRODUCAO'
  criado_em short nn
  atualizado_em short
end
index idx_cgv_cliente cliente_gateway_vinculos cliente_id
index idx_cgv_remote cliente_gateway_vinculos remote_customer_id
table cobranca_transacoes
  id key
  empresa_id short nn
  conta_receber_id short
  venda_id short
  contrato_recorrente_id short
  cliente_id short nn
  provedor short nn
  metodo short nn
  status short nn = 'PENDENTE'
  gateway_payment_id short
  gateway_invoice_id short
  valor_centavos integer nn
  valor_pago_centavos integer
  tarifa_centavos integer nn = 0
  valor_liquido_centavos integer
  data_emissao short nn
  data_vencimento short nn
  data_pagamento short
  data_credito short
  boleto_url medium
  boleto_pdf_url medium
  boleto_linha_digitavel medium
  boleto_codigo_barras medium
  pix_qrcode long
  pix_copia_cola long
  pix_expiracao short
  link_pagamento_url medium
  checkout_url medium
  parcela_numero integer nn = 1
  total_parcelas integer nn = 1
  carne_id short
  mensagem_erro medium
  raw_response_json long
  sync_id short
  version integer nn = 1
  criado_em short nn
  atualizado_em short
end
index idx_cobranca_tx_cr cobranca_transacoes conta_receber_id
index idx_cobranca_tx_gw cobranca_transacoes gateway_payment_id
index idx_cobranca_tx_cli cobranca_transacoes cliente_id
index idx_cobranca_tx_status cobranca_transacoes status
table cobranca_contratos_recorrentes
  id key
  empresa_id short nn
  cliente_id short nn
  titulo medium nn
  descricao medium
  provedor short nn
  metodo short nn
  periodicidade short nn
  valor_centavos integer nn
  data_inicio short nn
  data_fim short
  proximo_vencimento short nn
  dia_vencimento integer nn = 10
  status short nn = 'ATIVO'
  gateway_subscription_id short
  token_cartao medium
  bandeira_cartao short
  ultimos_digitos_cartao short
  autorizacao_pix_id medium
  tentativas_falha integer nn = 0
  motivo_cancelamento medium
  sync_id short
  version integer nn = 1
  criado_em short nn
  atualizado_em short
end
index idx_contrato_rec_cli cobranca_contratos_recorrentes cliente_id
index idx_contrato_rec_gw cobranca_contratos_recorrentes gateway_subscription_id
index idx_contrato_rec_venc cobranca_contratos_recorrentes proximo_vencimento
)sql",
    R"sql(version 18 Tabelas Financeiras, Compras, Fidelidade, Embalagens e Catálogos: contas_pagar, contas_receber, produto_embalagens, promocoes, promocao_itens, promocao_filiais, estados, produto_fornecedor, compra_configuracoes, pedidos_compra, pedido_compra_itens, entradas_mercadoria, entrada_mercadoria_itens, loja_computadores, empresa_certificado_digital, terminais
table contas_pagar
  id key
  descricao medium nn
  fornecedor_id short
  fornecedor_nome medium
  documento_numero short
  plano_conta_id short
  local_conta_id short
  valor_centavos integer nn = 0
  data_emissao short nn
  data_vencimento short nn
  data_pagamento short
  valor_pago_centavos integer
  desconto_centavos integer nn = 0
  juros_multa_centavos integer nn = 0
  status short nn = 'PENDENTE'
  forma_pagamento_nome short
  observacao long
  version integer nn = 1
  sync_id short
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
index idx_contas_pagar_venc contas_pagar data_vencimento
index idx_contas_pagar_status contas_pagar status
table contas_receber
  id key
  descricao medium nn
  cliente_id short
  cliente_nome medium
  venda_id short
  documento_numero short
  plano_conta_id short
  local_conta_id short
  valor_centavos integer nn = 0
  data_emissao short nn
  data_vencimento short nn
  data_recebimento short
  valor_recebido_centavos integer
  desconto_centavos integer nn = 0
  juros_multa_centavos integer nn = 0
  status short nn = 'PENDENTE'
  forma_pagamento_nome short
  observacao long
  version integer nn = 1
  sync_id short
  criado_em short nn
  atualizado_em short
  deletado_em short
  deletado_por short
end
index idx_contas_receber_venc contas_receber data_vencimento
index idx_contas_receber_status contas_receber status
table produto_embalagens
  id key
  produto_id short nn
  codigo_barras short nn
  tipo_embalagem short nn
  descricao_embalagem medium nn
  fator_conversao real nn = 1.0
  preco_venda_centavos integer
  ativo integer nn = 1
  version integer nn = 1
  criado_em short nn
  atualizado_em short nn
end
index idx_prod_emb_prod produto_embalagens produto_id
index idx_prod_emb_barras produto_embalagens codigo_barras
table promocoes
  id key
  uuid short
  company_id short
  nome medium nn
  descricao long
  data_inicio short nn
  data_fim short nn
  prioridade integer nn = 50
  status short nn = 'DRAFT'
  ativo integer nn = 1
  aplica_todas_filiais integer nn = 1
  criado_em short nn
  criado_por short
  atualizado_em short nn
  atualizado_por short
  deletado_em short
  deletado_por short
  motivo_delecao medium
  version integer nn = 1
end
index idx_promocoes_vigencia promocoes data_inicio, data_fim, status, ativo
table promocao_itens
  id key
  uuid short
  promocao_id short nn
  produto_id short nn
  tipo_promocao short nn = 'PRECO_FIXO'
  preco_promocional_centavos integer
  percentual_desconto real
  quantidade_minima real nn = 1.0
  quantidade_maxima real
  criado_em short nn
  criado_por short
  atualizado_em short nn
  atualizado_por short
  deletado_em short
  deletado_por short
  motivo_delecao medium
  version integer nn = 1
end
index idx_promocao_itens_prom promocao_itens promocao_id
index idx_promocao_itens_prod promocao_itens produto_id
table promocao_filiais
  id key
  promocao_id short nn
  filial_id short nn
  criado_em short nn
end
table estados
  id integer
  sigla short nn
  nome medium nn
  codigo_ibge integer
  regiao short
end
table produto_fornecedor
  id key
  produto_id short nn
  fornecedor_id short nn
  codigo_no_fornecedor short
  preco_custo_centavos integer nn = 0
  prazo_entrega_dias integer nn = 3
  multiplo_embalagem real nn = 1.0
  quantidade_minima_compra real nn = 1.0
  preferencial integer nn = 0
  criado_em short nn
  atualizado_em short nn
end
table compra_configuracoes
  id key
  cobertura_dias_padrao integer nn = 30
  prazo_entrega_padrao_dias integer nn = 3
  estoque_seguranca_dias_padrao integer nn = 3
  frequencia_revisao_dias integer nn = 7
  periodo_analise_vendas_dias integer nn = 90
  peso_venda_7d real nn = 0.50
  peso_venda_30d real nn = 0.35
  peso_venda_90d real nn = 0.15
  considerar_pedidos_abertos integer nn = 1
  considerar_devolucoes integer nn = 1
  considerar_perdas integer nn = 1
  bloquear_pedidos_excesso integer nn = 1
  comparar_pedido_compra integer nn = 1
  modo_conferencia_padrao short nn = 'ASSISTIDA'
  tolerancia_preco_divergencia_pct real nn = 0.0
  tolerancia_qtd_divergencia_pct real nn = 0.0
  permitir_entrada_sem_pedido integer nn = 1
  bipar_multiplicador_habilitado integer nn = 1
  atualizado_em short nn
end
table pedidos_compra
  id key
  empresa_id short
  fornecedor_id short
  fornecedor_nome medium
  numero_pedido short
  data_emissao short nn
  data_previsao_entrega short
  valor_total_centavos integer nn = 0
  status short nn = 'PENDENTE'
  observacao long
  version integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
end
table pedido_compra_itens
  id key
  pedido_id short nn
  produto_id short nn
  descricao_produto medium
  quantidade real nn
  preco_custo_centavos integer nn = 0
  total_centavos integer nn = 0
  quantidade_recebida real nn = 0.0
  status short nn = 'PENDENTE'
end
table entradas_mercadoria
  id key
  empresa_id short
  fornecedor_id short
  fornecedor_nome medium
  numero_nota short
  serie_nota short
  chave_nfe short
  data_emissao short
  data_entrada short nn
  valor_total_centavos integer nn = 0
  status short nn = 'CONCLUIDA'
  observacoes long
  version integer nn = 1
  criado_em short nn
  atualizado_em short
end
table entrada_mercadoria_itens
  id key
  entrada_id short nn
  produto_id short nn
  descricao_produto medium
  quantidade real nn
  preco_custo_centavos integer nn = 0
  total_centavos integer nn = 0
end
table loja_computadores
  id key
  empresa_id short nn
  filial_id short
  nome medium nn
  descricao medium
  tipo short nn = 'PDV'
  device_id short
  ativo integer nn = 1
  criado_em short nn
  atualizado_em short
  deletado_em short
end
table terminais
  id key
  empresa_id short
  numero integer
  nome medium
  ativo integer nn = 1
  criado_em short
end
table empresa_certificado_digital
  id key
  empresa_id short nn
  nome_arquivo medium nn
  tipo_certificado short nn = 'A1'
  certificado_hash medium
  data_emissao short
  data_validade short
  status short nn = 'ATIVO'
  ativo integer nn = 1
  criado_em short nn
  atualizado_em short nn
end
)sql",
    R"sql(version 19 Resiliência Multi-Banco e Integridade: colunas adicionais em municípios, produtos, contas e tabelas fiscais
table fiscal_documento
  id key
  empresa_id short
  filial_id short
  numero integer
  serie text(16)
  modelo text(16)
  valor_total_centavos integer = 0
  data_emissao short
  status_fiscal short = 'PENDENTE'
  deletado_em short
end
index idx_fisc_doc_emp fiscal_documento empresa_id, status_fiscal
sql[pg] CREATE SEQUENCE IF NOT EXISTS municipios_id_seq;
sql[pg] ALTER TABLE municipios ALTER COLUMN id SET DEFAULT nextval('municipios_id_seq');
sql[pg] SELECT setval('municipios_id_seq', COALESCE((SELECT MAX(id) FROM municipios), 0) + 1, false);
add municipios nome_normalizado text
add municipios ddd int
add municipios ativo int nn = 1
sql[pg] UPDATE municipios SET nome_normalizado = LOWER(TRIM(nome)) WHERE nome_normalizado IS NULL OR nome_normalizado = '';
index[pg] idx_municipios_estado_nome municipios estado_id, nome_normalizado
index[pg] idx_municipios_ibge municipios codigo_ibge
add estados regiao short
add estados ativo int nn = 1
add produtos empresa_id short
add contas_pagar empresa_id short
add contas_receber empresa_id short
add vendas valor_recebido_centavos integer nn = 0
add vendas forma_pagamento short nn = 'Dinheiro'
add vendas numero_venda short
add venda_itens codigo_produto short
add venda_itens descricao_produto medium
add venda_pagamentos valor_recebido_centavos integer nn = 0
add venda_pagamentos forma_pagamento_nome short
)sql",
    R"sql(version 20 Compatibilidade de colunas em produtos, categorias e fornecedores (fornecedor_id, sync_id, auditoria e grade)
add produtos fornecedor_id short
add produtos sync_id short
add produtos criado_por short
add produtos atualizado_por short
add produtos motivo_exclusao medium
add produtos quantidade_minima_atacado decimal(15,3)
add produtos inicio_promocao short
add produtos fim_promocao short
add produtos setor_producao short
add produtos tempo_preparo_minutos int
add produtos permite_complementos int nn = 0
add produtos disponivel_cardapio int nn = 1
index[pg] idx_produtos_fornecedor_id produtos fornecedor_id
index[pg] idx_produtos_empresa_id produtos empresa_id
add categorias sync_id short
add categorias empresa_id short
add categorias criado_por short
add categorias atualizado_por short
add categorias motivo_exclusao medium
add fornecedores sync_id short
add fornecedores empresa_id short
add fornecedores codigo short
add fornecedores cnpj_cpf text(32)
add fornecedores ie_rg text(32)
add fornecedores celular text(32)
add fornecedores contato_nome medium
add fornecedores cep text(16)
add fornecedores logradouro medium
add fornecedores numero text(32)
add fornecedores complemento text(128)
add fornecedores bairro text(128)
add fornecedores cidade_id short
add fornecedores cidade_nome medium
add fornecedores estado_sigla text(8)
add fornecedores observacoes text
add fornecedores criado_por short
add fornecedores atualizado_por short
add fornecedores motivo_exclusao medium
)sql",
    R"sql(version 21 Tabelas de monitoramento de sessões e segurança: auth_sessions, session_activity, session_commands, access_blocks
table auth_sessions
  id key
  empresa_id short nn
  filial_id short
  filial_nome medium
  usuario_id short nn
  usuario_login short
  usuario_nome medium
  usuario_cargo short
  terminal_id short nn
  terminal_nome medium
  terminal_descricao medium
  app_version short
  os_info medium
  connection_type short = 'ONLINE'
  started_at short nn
  last_heartbeat_at short nn
  last_activity_at short nn
  current_module short
  current_routine short
  current_action short
  ended_at short
  status short nn = 'ACTIVE'
  revoked_at short
  revoke_reason medium
  created_at short nn
  updated_at short nn
end
index idx_auth_sessions_emp auth_sessions empresa_id, status
index idx_auth_sessions_user auth_sessions usuario_id
index idx_auth_sessions_term auth_sessions terminal_id
table session_activity
  id key
  session_id short nn
  empresa_id short nn
  filial_id short
  usuario_id short nn
  terminal_id short nn
  terminal_nome medium
  module short nn
  routine short nn
  action short nn
  details long
  occurred_at short nn
  metadata_sanitized long
end
index idx_session_act_sess session_activity session_id
index idx_session_act_emp session_activity empresa_id, occurred_at
table session_commands
  id key
  empresa_id short nn
  target_session_id short
  target_terminal_id short
  target_user_id short
  command_type short nn
  payload long nn
  issued_by short nn
  issued_at short nn
  expires_at short
  status short nn = 'PENDING'
  acknowledged_at short
  executed_at short
  result long
end
index idx_session_cmd_target session_commands target_terminal_id, status
index idx_session_cmd_emp session_commands empresa_id, status
table access_blocks
  id key
  empresa_id short nn
  filial_id short
  usuario_id short
  terminal_id short
  scope short nn
  reason medium nn
  starts_at short nn
  ends_at short
  enabled integer nn = 1
  created_by short nn
  created_at short nn
  updated_at short nn
end
)sql",
    R"sql(version 22 Compatibilidade operacional de caixas, vendas, venda_itens e venda_pagamentos multi-banco
sqlite-add-notnull
add caixas status text(32) nn = 'ABERTO'
add caixas dia_operacional_id short
add caixas usuario_id short
add caixas numero_sessao short
add caixas data_abertura short
add caixas data_fechamento short
add caixas valor_abertura_centavos integer nn = 0
add caixas total_dinheiro_centavos integer nn = 0
add caixas total_pix_centavos integer nn = 0
add caixas total_debito_centavos integer nn = 0
add caixas total_credito_centavos integer nn = 0
add caixas total_outros_centavos integer nn = 0
add caixas sangrias_centavos integer nn = 0
add caixas suprimentos_centavos integer nn = 0
add caixas devolucoes_centavos integer nn = 0
add caixas valor_esperado_centavos integer
add caixas valor_fechamento_informado_centavos integer
add caixas diferenca_centavos integer
add caixas observacao text
add caixas saldo_final_dinheiro_centavos integer nn = 0
add caixas turno_id short
add caixas turno_nome short
add caixas tipo_periodo text(32) nn = 'PADRAO'
add caixas inicio_previsto short
add caixas fim_previsto short
add caixas regra_fechamento text(32)
add caixas horario_estendido int nn = 0
add caixas extensao_autorizada int nn = 0
add caixas extensao_autorizador_id short
add caixas extensao_autorizador_nome short
add caixas extensao_motivo text
add caixas extensao_minutos int nn = 0
add caixas novo_fim_previsto short
add caixas terminal_nome short
add caixas usuario_nome medium
sql UPDATE caixas SET status = CASE WHEN aberto = 1 THEN 'ABERTO' ELSE 'FECHADO' END WHERE status IS NULL;
sql UPDATE caixas SET data_abertura = data_hora_abertura WHERE data_abertura IS NULL AND data_hora_abertura IS NOT NULL;
sql UPDATE caixas SET data_fechamento = data_hora_fechamento WHERE data_fechamento IS NULL AND data_hora_fechamento IS NOT NULL;
sql UPDATE caixas SET valor_abertura_centavos = COALESCE(saldo_inicial_centavos, 0) WHERE valor_abertura_centavos IS NULL OR valor_abertura_centavos = 0;
sql UPDATE caixas SET usuario_id = usuario_abertura_id WHERE usuario_id IS NULL AND usuario_abertura_id IS NOT NULL;
sql UPDATE caixas SET observacao = observacoes WHERE observacao IS NULL AND observacoes IS NOT NULL;
index[pg] idx_caixas_status caixas status
index[pg] idx_caixas_dia_op caixas dia_operacional_id
index[pg] idx_caixas_usuario_id caixas usuario_id
sql[pg] ALTER TABLE dias_operacionais ADD COLUMN IF NOT EXISTS status VARCHAR(32) DEFAULT 'ABERTO';
sql[pg] ALTER TABLE dias_operacionais ADD COLUMN IF NOT EXISTS aberto_em VARCHAR(64);
sql[pg] ALTER TABLE dias_operacionais ADD COLUMN IF NOT EXISTS encerrado_em VARCHAR(64);
sql[pg] ALTER TABLE dias_operacionais ADD COLUMN IF NOT EXISTS encerrado_por VARCHAR(64);
sql[pg] ALTER TABLE dias_operacionais ALTER COLUMN data_abertura DROP NOT NULL;
sql[pg] UPDATE dias_operacionais SET aberto_em = data_abertura WHERE aberto_em IS NULL AND data_abertura IS NOT NULL;
sql[pg] UPDATE dias_operacionais SET encerrado_em = data_fechamento WHERE encerrado_em IS NULL AND data_fechamento IS NOT NULL;
sql[pg] UPDATE dias_operacionais SET encerrado_por = fechado_por WHERE encerrado_por IS NULL AND fechado_por IS NOT NULL;
add vendas numero_venda short
add vendas dia_operacional_id short
add vendas cliente_nome medium
add vendas cliente_cpf_cnpj text(32)
add vendas valor_recebido_centavos integer nn = 0
add vendas forma_pagamento_id short
add vendas forma_pagamento short nn = 'Dinheiro'
add vendas usuario_nome medium
add vendas terminal_nome short
add vendas observacao text
sql[lite] UPDATE vendas SET numero_venda = CAST(numero AS TEXT) WHERE numero_venda IS NULL AND numero IS NOT NULL;
sql[pg] UPDATE vendas SET numero_venda = numero::text WHERE numero_venda IS NULL AND numero IS NOT NULL;
sql[my] UPDATE vendas SET numero_venda = CAST(numero AS CHAR) WHERE numero_venda IS NULL AND numero IS NOT NULL;
sql[ms] UPDATE vendas SET numero_venda = CAST(numero AS NVARCHAR(64)) WHERE numero_venda IS NULL AND numero IS NOT NULL;
sql UPDATE vendas SET observacao = observacoes WHERE observacao IS NULL AND observacoes IS NOT NULL;
index[pg] idx_vendas_numero_venda vendas numero_venda
index[pg] idx_vendas_dia_op vendas dia_operacional_id
add venda_itens codigo_produto short
add venda_itens descricao_produto medium
add venda_itens preco_base_centavos integer
add venda_itens promocao_id short
add venda_itens promocao_item_id short
add venda_itens tipo_promocao short
add venda_itens desconto_promocao_centavos integer nn = 0
add venda_itens percentual_desconto_promocao decimal(10,4) nn = 0.0
add venda_itens is_promocao int nn = 0
add venda_itens promocao_nome medium
index[pg] idx_venda_itens_venda venda_itens venda_id
add venda_pagamentos forma_pagamento_id short
add venda_pagamentos forma_pagamento_nome short
add venda_pagamentos valor_recebido_centavos integer nn = 0
add venda_pagamentos data_hora short
add venda_pagamentos acrescimo_centavos integer nn = 0
add venda_pagamentos taxa_operadora_centavos integer nn = 0
add venda_pagamentos valor_liquido_centavos integer
add venda_pagamentos operadora_nome text(128)
add venda_pagamentos dias_recebimento int
add venda_pagamentos data_prevista_recebimento short
add venda_pagamentos parcelas int nn = 1
add venda_pagamentos payment_transaction_id text(128)
add venda_pagamentos provider short
add venda_pagamentos terminal_id short
add venda_pagamentos card_brand short
add venda_pagamentos nsu short
add venda_pagamentos authorization_code short
add venda_pagamentos tipo_integracao text(32) nn = '2'
add venda_pagamentos cnpj_credenciadora text(32)
index[pg] idx_venda_pagamentos_venda venda_pagamentos venda_id
)sql",
};

}  // namespace

// Looks the script up by position alone and does not read the number in its "version N" heading,
// so heading and position have to agree; a script placed one slot too early would be served under
// the wrong version. The result points at a string literal, which lives as long as the program:
// callers must not free it, and may keep it without copying. The text comes back unparsed, with
// its heading line first and a line break at the end.
const char* versionScript(int version) {
  // Versions start at 1, so 0 and negative numbers get nullptr instead of an index below the
  // array, and so does a number past the last script. Callers have to test for nullptr before
  // reading the text. The upper bound is a constant kept apart from the array, whose own length
  // comes from its entries, so the two must change together: a bound larger than the number of
  // entries would let the lookup read past the end, and a smaller one would hide the newest
  // scripts.
  if (version < 1 || version > kScriptedVersions) return nullptr;
  // Shifts the one-based version to the zero-based index: version 1 reads entry 0, and version 22
  // reads entry 21, the last one. The range check above has to come first, since the array access
  // does no checking of its own.
  return kScripts[version - 1];
}

}  // namespace ServerMigrationScript
