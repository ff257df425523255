// The service-invoice tables (DPS, NFS-e, their events), the LC 116 service list, the service
// catalogue and the work orders with their lines, run by the fiscal structure guard.
#include "core/database/company_tables.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"

namespace DatabaseMigrations {

namespace {

// the list is the same for every company; the wipe for a new company keeps it
const CompanyTables::Registro kTabelasListaServicosLc116{CompanyTables::Papel::compartilhada,
                                                         {{"lista_servicos_lc116", 1}}};

// Both texts are UTF-8, as the descriptions have accents, and are read with fromUtf8. The table
// below is only the source of new rows: changing a description in it does not alter a row already
// stored.
struct ItemLc116 {
  const char* codigo;
  const char* descricao;
};

// The service list's items the emission page offers; each sub-item is the code followed by ".01".
const ItemLc116 kItensLc116[] = {
    {"01.01", "Análise e desenvolvimento de sistemas."},
    {"01.02", "Programação de computadores e aplicativos."},
    {"01.03", "Processamento, armazenamento ou hospedagem de dados, textos, imagens, vídeos e aplicativos."},
    {"01.04", "Elaboração de programas de computadores, inclusive de jogos eletrônicos."},
    {"01.05", "Licenciamento ou cessão de direito de uso de programas de computação."},
    {"01.06", "Assessoria e consultoria em informática."},
    {"01.07",
     "Suporte técnico em informática, inclusive instalação, configuração e manutenção de programas e bancos de "
     "dados."},
    {"01.08", "Planejamento, confecção, manutenção e atualização de páginas eletrônicas."},
    {"04.01", "Medicina e biomedicina."},
    {"04.02",
     "Análises clínicas, patologia, eletricidade médica, radioterapia, quimioterapia, ultrassonografia, ressonância "
     "magnética e congêneres."},
    {"04.03",
     "Hospitais, clínicas, laboratórios, sanatórios, manicômios, casas de saúde, prontos-socorros, ambulatórios e "
     "congêneres."},
    {"04.12", "Odontologia."},
    {"04.16", "Psicologia."},
    {"07.01", "Engenharia, agronomia, agrimensura, arquitetura, geologia, urbanismo, paisagismo e congêneres."},
    {"07.02",
     "Execução, por administração, empreitada ou subempreitada, de obras de construção civil, hidráulica ou "
     "elétrica."},
    {"07.03",
     "Elaboração de planos diretores, estudos de viabilidade, estudos organizacionais e outros, relacionados com "
     "obras e serviços de engenharia."},
    {"07.05", "Reparação, conservação e reforma de edifícios, estradas, pontes, portos e congêneres."},
    {"07.10",
     "Limpeza, manutenção e conservação de vias e logradouros públicos, imóveis, chaminés, piscinas, parques, "
     "jardins e congêneres."},
    {"11.01", "Guarda e estacionamento de veículos automotores, de embarcações e de aeronaves."},
    {"11.02", "Vigilância, segurança ou monitoramento de bens e pessoas."},
    {"14.01",
     "Lubrificação, limpeza, lustração, revisão, carga e recarga, conserto, restauração, blindagem, manutenção e "
     "conservação de máquinas, veículos, aparelhos, equipamentos, motores, elevadores ou de qualquer objeto."},
    {"14.02", "Assistência técnica em máquinas, computadores, equipamentos e aparelhos elétricos ou eletrônicos."},
    {"14.06",
     "Instalação e montagem de aparelhos, máquinas e equipamentos, inclusive montagem industrial, prestados ao "
     "usuário final."},
    {"16.01",
     "Serviços de transporte coletivo municipal rodoviário, metroviário, ferroviário e aquaviário de passageiros."},
    {"16.02", "Outros serviços de transporte de natureza municipal."},
    {"17.01", "Assessoria ou consultoria de qualquer natureza, não contida em outros itens desta lista."},
    {"17.02",
     "Datilografia, digitação, estenografia, expediente, secretaria em geral, resposta audível, redação, edição, "
     "interpretação, tradução e revisão de textos."},
    {"17.06",
     "Propaganda e publicidade, inclusive promoção de vendas, planejamento de campanhas ou sistemas de publicidade, "
     "elaboração de desenhos, textos e demais materiais publicitários."},
    {"17.14", "Advocacia."},
    {"17.19", "Contabilidade, inclusive serviços técnicos e auxiliares."},
};

// Comes first among the invoice tables because `nfse` refers to it. `ordem_servico_id` has no
// reference: work orders are made later and lead back here through `nfse` (ordens_servico to nfse
// to nfse_dps), so a constraint would close a circle. The writer keeps that link valid.
void criarNfseDps(DatabaseExecutor& db) {
  // Only `id`, `empresa_id` and `dps_id_tag` must be given. A row with just these starts as series
  // '1', environment '2' and status 'RASCUNHO', with NULL in number and amounts, so a sum over
  // drafts has to allow for NULL. Amounts are whole cents, rates are REAL. A second row with the
  // same `dps_id_tag` is refused.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS nfse_dps (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  ordem_servico_id TEXT,
  serie TEXT DEFAULT '1',
  numero INTEGER,
  data_emissao TEXT,
  competencia TEXT,
  ambiente TEXT DEFAULT '2',
  status TEXT DEFAULT 'RASCUNHO',
  prestador_cnpj_cpf TEXT,
  prestador_im TEXT,
  prestador_razao TEXT,
  prestador_municipio_ibge TEXT,
  prestador_op_simp_nac INTEGER DEFAULT 1,
  prestador_reg_ap_trib_sn INTEGER,
  prestador_reg_esp_trib INTEGER DEFAULT 0,
  tomador_tipo_pessoa TEXT,
  tomador_cnpj_cpf TEXT,
  tomador_id_estrangeiro TEXT,
  tomador_razao TEXT,
  tomador_im TEXT,
  tomador_cep TEXT,
  tomador_logradouro TEXT,
  tomador_numero TEXT,
  tomador_complemento TEXT,
  tomador_bairro TEXT,
  tomador_municipio_ibge TEXT,
  tomador_uf TEXT,
  tomador_pais_codigo TEXT DEFAULT '1058',
  tomador_email TEXT,
  tomador_telefone TEXT,
  intermediario_cnpj_cpf TEXT,
  intermediario_razao TEXT,
  municipio_prestacao_ibge TEXT,
  pais_prestacao_codigo TEXT DEFAULT '1058',
  codigo_tributacao_nacional TEXT,
  codigo_tributacao_municipal TEXT,
  discriminacao_servico TEXT,
  nbs_codigo TEXT,
  valor_servico_centavos INTEGER,
  valor_desconto_incondicionado_centavos INTEGER,
  valor_desconto_condicionado_centavos INTEGER,
  valor_deducoes_centavos INTEGER,
  base_calculo_iss_centavos INTEGER,
  aliquota_iss REAL,
  valor_iss_centavos INTEGER,
  iss_retido INTEGER,
  responsavel_retencao INTEGER DEFAULT 1,
  valor_iss_retido_centavos INTEGER,
  valor_ret_pis_centavos INTEGER,
  valor_ret_cofins_centavos INTEGER,
  valor_ret_inss_centavos INTEGER,
  valor_ret_ir_centavos INTEGER,
  valor_ret_csll_centavos INTEGER,
  cclass_trib TEXT,
  ind_op TEXT,
  base_calculo_ibscbs_centavos INTEGER,
  aliquota_ibs REAL,
  valor_ibs_centavos INTEGER,
  aliquota_cbs REAL,
  valor_cbs_centavos INTEGER,
  valor_total_tributos_centavos INTEGER,
  valor_liquido_centavos INTEGER,
  dps_id_tag VARCHAR(64) NOT NULL UNIQUE,
  xml_dps_assinado TEXT,
  erro_codigo TEXT,
  erro_mensagem TEXT,
  criado_em TEXT,
  atualizado_em TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_dps_empresa ON nfse_dps(empresa_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_dps_ordem_servico ON nfse_dps(ordem_servico_id)"));
}

// Needs `nfse_dps` in place. `dps_id` is required and unique, so a DPS has at most one NFS-e, and
// with no ON DELETE clause a DPS that has one cannot be deleted where foreign keys are enforced.
// The access key and the XML are required too, so a row can be stored only once both are known.
void criarNfse(DatabaseExecutor& db) {
  // the receivable's table belongs to the ledger; on a server engine a reference needs it to exist
  const QString contaReceber = db.hasTable(QStringLiteral("contas_receber"))
                                   ? QStringLiteral(" REFERENCES contas_receber(id) ON DELETE SET NULL")
                                   : QString();
  // The %1 after `conta_receber_id TEXT` takes the reference or nothing. With the ledger's table
  // present, deleting a receivable sets the link to NULL and keeps the invoice; without it the
  // column is plain. The choice is made once: when `nfse` exists, a later run does not add the
  // reference, even if `contas_receber` has appeared since.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS nfse (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  dps_id VARCHAR(64) NOT NULL UNIQUE REFERENCES nfse_dps(id),
  chave_acesso VARCHAR(64) NOT NULL UNIQUE,
  numero_nfse INTEGER,
  codigo_verificacao TEXT,
  data_emissao TEXT,
  competencia TEXT,
  ambiente TEXT DEFAULT '2',
  status TEXT DEFAULT 'AUTORIZADA',
  link_danfse TEXT,
  link_qrcode TEXT,
  xml_nfse TEXT NOT NULL,
  danfse_pdf BLOB,
  conta_receber_id TEXT%1,
  criado_em TEXT,
  atualizado_em TEXT
))")
                 .arg(contaReceber));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_chave_acesso ON nfse(chave_acesso)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_numero ON nfse(numero_nfse)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_status ON nfse(status)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_dps ON nfse(dps_id)"));
}

// RESTRICT keeps an invoice from being deleted while it has events. Reason code and justification
// are required for every type of event. `sequencia_evento` falls back to 1 and no constraint makes
// it unique within an invoice, so a writer of several events has to number them.
void criarNfseEventos(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS nfse_eventos (
  id TEXT PRIMARY KEY,
  nfse_id VARCHAR(64) NOT NULL REFERENCES nfse(id) ON DELETE RESTRICT,
  tipo_evento TEXT NOT NULL,
  descricao_evento TEXT NOT NULL,
  sequencia_evento INTEGER DEFAULT 1,
  data_evento TEXT NOT NULL,
  codigo_motivo TEXT NOT NULL,
  justificativa TEXT NOT NULL,
  chave_substituta TEXT,
  protocolo TEXT,
  status_evento TEXT DEFAULT 'REGISTRADO',
  codigo_retorno TEXT,
  mensagem_retorno TEXT,
  xml_envio TEXT,
  xml_retorno TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nfse_eventos_nfse ON nfse_eventos(nfse_id)"));
  // a table made before the return columns existed gets them
  addColIfMissing(db, QStringLiteral("nfse_eventos"), QStringLiteral("codigo_retorno"), QStringLiteral("TEXT"));
  addColIfMissing(db, QStringLiteral("nfse_eventos"), QStringLiteral("mensagem_retorno"), QStringLiteral("TEXT"));
}

// The unique `subitem` is what the seeding relies on: it identifies an item across runs, while
// `id` is new for each insert. The default rates, 2.0 and 5.0, are also written out by the
// seeding, so a change of them has to be made in both places.
void criarListaServicosLc116(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS lista_servicos_lc116 (
  id TEXT PRIMARY KEY,
  codigo VARCHAR(16) NOT NULL,
  subitem VARCHAR(16) NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  aliquota_minima REAL DEFAULT 2.0,
  aliquota_maxima REAL DEFAULT 5.0,
  ativo INTEGER DEFAULT 1
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_lista_servicos_lc116_codigo ON lista_servicos_lc116(codigo)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_lista_servicos_lc116_subitem ON lista_servicos_lc116(subitem)"));
}

// Has to exist before the work order lines, which refer to it. The service list's item is kept as
// an id and as a code, with no reference to `lista_servicos_lc116`, so the database does not check
// either against the list. Flags and price are NOT NULL with defaults, but both timestamps have
// none and must come from the writer.
void criarServicos(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS servicos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  codigo_interno TEXT NOT NULL,
  descricao TEXT NOT NULL,
  descricao_completa TEXT,
  unidade TEXT NOT NULL DEFAULT 'UN',
  valor_padrao_centavos BIGINT NOT NULL DEFAULT 0,
  lista_servico_id TEXT,
  codigo_lista_servico TEXT,
  codigo_tributacao_nacional TEXT,
  codigo_tributacao_municipal TEXT,
  nbs_id TEXT,
  nbs_codigo TEXT,
  cclass_trib TEXT,
  indicador_operacao_ibscbs TEXT,
  regra_tributaria_id TEXT,
  municipio_incidencia_ibge TEXT,
  municipio_incidencia_nome TEXT,
  exigibilidade_iss BIGINT NOT NULL DEFAULT 1,
  natureza_operacao TEXT NOT NULL DEFAULT '1',
  aliquota_iss REAL NOT NULL DEFAULT 0.0,
  iss_retido_padrao BIGINT NOT NULL DEFAULT 0,
  ativo BIGINT NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  criado_por TEXT,
  atualizado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  motivo_exclusao TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_servicos_empresa ON servicos(empresa_id)"));
  // Not unique, and without the company: two companies may use the same internal code, so a search
  // by code has to filter by `empresa_id` as well.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_servicos_codigo_interno ON servicos(codigo_interno)"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_servicos_codigo_trib_nacional ON servicos(codigo_tributacao_nacional)"));
}

// Runs after `criarNfse` and `criarServicos`, whose tables it refers to. As with the receivable,
// the customer reference is settled when the table is first made: if `clientes` is absent then,
// `cliente_id` stays a plain column on later runs.
void criarOrdensServico(DatabaseExecutor& db) {
  // the customers' table belongs to another guard; on a server engine a reference needs it to exist
  const QString cliente =
      db.hasTable(QStringLiteral("clientes")) ? QStringLiteral(" REFERENCES clientes(id)") : QString();
  // The customer's name and document are stored beside `cliente_id`, so the order can be shown
  // without the customer's row. Deleting the invoice clears `nfse_id` and leaves the order. No
  // constraint ties the net value to total less discount: the writer computes all three.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS ordens_servico (
  id TEXT PRIMARY KEY,
  empresa_id VARCHAR(64),
  numero INTEGER,
  cliente_id VARCHAR(64)%1,
  cliente_nome TEXT,
  cliente_documento TEXT,
  status TEXT DEFAULT 'ABERTA',
  data_abertura TEXT,
  data_previsao TEXT,
  data_conclusao TEXT,
  valor_total_centavos INTEGER DEFAULT 0,
  valor_desconto_centavos INTEGER DEFAULT 0,
  valor_liquido_centavos INTEGER DEFAULT 0,
  observacoes TEXT,
  nfse_id VARCHAR(64) REFERENCES nfse(id) ON DELETE SET NULL,
  criado_em TEXT,
  atualizado_em TEXT,
  deletado_em TEXT,
  motivo_cancelamento TEXT
))")
                 .arg(cliente));
  // Led by the company, so it serves both a company's list of orders and the search for one number
  // within it. It does not stop two orders from sharing a number.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ordens_servico_empresa ON ordens_servico(empresa_id, numero)"));
  // Lines are deleted before their order, because of RESTRICT, and a service that a line names
  // cannot be deleted either. `servico_id` may be NULL, which leaves `descricao` to say what was
  // done. The line's total is stored, not derived: changing quantity or unit value means writing
  // it again.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS ordem_servico_itens (
  id TEXT PRIMARY KEY,
  ordem_servico_id VARCHAR(64) REFERENCES ordens_servico(id) ON DELETE RESTRICT,
  servico_id VARCHAR(64) REFERENCES servicos(id),
  descricao TEXT,
  quantidade REAL DEFAULT 1.0,
  valor_unitario_centavos INTEGER DEFAULT 0,
  valor_desconto_centavos INTEGER DEFAULT 0,
  valor_total_centavos INTEGER DEFAULT 0
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ordem_servico_itens_ordem ON ordem_servico_itens(ordem_servico_id)"));
}

}  // namespace

// Adds the items of `kItensLc116` whose sub-item the table lacks, so it can be repeated and can
// finish a list left incomplete. It needs the table, which `garantirEstruturaNfse` makes first.
void semearListaServicosLc116(DatabaseExecutor& db) {
  // an existing sub-item stays as it is (a user may have changed its rates); read once, so an
  // open of a complete list writes nothing
  QSet<QString> existentes;
  // No filter on `ativo`: an item switched off still counts as present and is not added again. One
  // that was deleted is missing from the set and returns at the next seeding.
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT subitem FROM lista_servicos_lc116")))
    existentes.insert(row.value(QStringLiteral("subitem")).toString());
  for (const ItemLc116& item : kItensLc116) {
    const QString codigo = QString::fromUtf8(item.codigo);
    // The sub-item is compared, not the code: "01.07" is looked up as "01.07.01", the same text
    // the insert below stores.
    if (existentes.contains(codigo + QStringLiteral(".01"))) continue;
    // Ignore covers a row that another connection adds between the read above and this insert: the
    // unique `subitem` refuses the second one and the existing row stays.
    db.insert(QStringLiteral("lista_servicos_lc116"),
              {{QStringLiteral("id"), UuidUtil::v7()},
               {QStringLiteral("codigo"), codigo},
               {QStringLiteral("subitem"), codigo + QStringLiteral(".01")},
               {QStringLiteral("descricao"), QString::fromUtf8(item.descricao)},
               {QStringLiteral("aliquota_minima"), 2.0},
               {QStringLiteral("aliquota_maxima"), 5.0},
               {QStringLiteral("ativo"), 1}},
              ConflictAlgorithm::Ignore);
  }
}

// Brings the service tables to their current shape and, when `semear` is true, fills the service
// list. An error while making tables or columns goes to the caller; a failed seeding is only
// logged.
void garantirEstruturaNfse(DatabaseExecutor& db, bool semear) {
  // The order follows the references: DPS, then the NFS-e that names it, then events and work
  // orders that name the NFS-e, with the services ahead of the order lines. The service list has
  // no references and only has to precede its seeding.
  criarNfseDps(db);
  criarNfse(db);
  criarNfseEventos(db);
  criarListaServicosLc116(db);
  criarServicos(db);
  criarOrdensServico(db);
  // synchronised entities: the sync identity comes after the records' own columns, as the
  // identity pass adds it to every such table (which ran before these tables existed)
  for (const char* tabela : {"nfse_dps", "nfse", "nfse_eventos", "servicos", "ordens_servico", "ordem_servico_itens"}) {
    addColIfMissing(db, QString::fromLatin1(tabela), QStringLiteral("sync_id"), QStringLiteral("TEXT"));
    // The index follows the column it needs. Both %1 take the table's name: "servicos" gives
    // idx_servicos_sync_id ON servicos(sync_id). It is not unique, so rows with no sync identity
    // yet can share NULL.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync_id ON %1(sync_id)").arg(QLatin1String(tabela)));
  }
  // the receivable of an NFS-e is found by its origin and belongs to the DPS's company and store
  for (const char* coluna : {"empresa_id", "filial_id", "origem_tipo", "origem_id"})
    addColIfMissing(db, QStringLiteral("contas_receber"), QString::fromLatin1(coluna), QStringLiteral("TEXT"));
  // their deletions send the row's version as the base of the change
  for (const char* tabela : {"servicos", "ordens_servico"})
    addColIfMissing(db, QString::fromLatin1(tabela), QStringLiteral("version"), QStringLiteral("INTEGER DEFAULT 1"));
  // With `semear` false the structure is complete but the list may be empty; a later call with
  // true fills it.
  if (!semear) return;
  // The tables are usable without the list, so a failure here does not stop the caller. The next
  // seeding tries whatever is still missing.
  try {
    semearListaServicosLc116(db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Migration] Erro ao semear a lista de serviços LC 116: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace DatabaseMigrations
