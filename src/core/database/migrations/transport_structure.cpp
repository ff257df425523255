// The road-transport register and trip tables, run by the fiscal structure guard.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {

// child rows of the synchronised registers, and the trips' number sequence: one company's rows
const CompanyTables::Registro kTabelasDaEmpresaTransporte{CompanyTables::Papel::daEmpresa,
                                                          {{"rota_percurso", 4},
                                                           {"viagem_motoristas", 6},
                                                           {"viagem_documentos", 6},
                                                           {"ciot_operacoes", 6},
                                                           {"viagens_numeracao", 1}}};

// Every register row carries the soft-delete stamps and the version its deletion reads and
// raises; the tables are created with them, and older tables get them here.
void colunasDeExclusao(DatabaseExecutor& db, const QString& tabela) {
  // Rows that existed before these columns get NULL in the text ones, so a null deletado_em reads
  // the same for an upgraded row as for a new one that sets no value.
  addColumnIfNotExists(db, tabela, QStringLiteral("criado_por"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, tabela, QStringLiteral("atualizado_por"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, tabela, QStringLiteral("deletado_em"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, tabela, QStringLiteral("deletado_por"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, tabela, QStringLiteral("motivo_exclusao"), QStringLiteral("TEXT"));
  // NOT NULL needs the default here: a table that already holds rows cannot take a required column
  // without a value for them. Those rows start at version 1, as new ones do.
  addColumnIfNotExists(db, tabela, QStringLiteral("version"), QStringLiteral("INTEGER NOT NULL DEFAULT 1"));
  addColumnIfNotExists(db, tabela, QStringLiteral("sync_id"), QStringLiteral("TEXT"));
}

// Tail shared by the register tables. It opens with the comma that follows the last column of the
// body and ends with the parenthesis that closes CREATE TABLE, so a body must stop right after its
// last column, with neither of the two.
const char* const kColunasComunsTransporte = R"(,
  criado_por TEXT,
  atualizado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  motivo_exclusao TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  sync_id TEXT
))";

// Joins a table's own columns to the shared tail: a body ending in "atualizado_em TEXT NOT NULL"
// goes on with ", criado_por TEXT" and so on up to the closing parenthesis. An existing table is
// left as it is by IF NOT EXISTS, which is why garantirEstruturaTransporte adds missing columns
// separately.
void criarTabelaTransporte(DatabaseExecutor& db, const char* corpo) {
  // The body is decoded as UTF-8 because a default such as 'TRAÇÃO' has letters outside ASCII;
  // read as Latin-1 it would be stored garbled. The tail is plain ASCII, so either decoding gives
  // the same text.
  db.execute(QString::fromUtf8(corpo) + QString::fromLatin1(kColunasComunsTransporte));
}

// Parents come before children: transportadoras before motoristas and veiculos, seguradoras before
// its policies, rotas before its path. SQLite accepts a reference to a table not made yet, but
// PostgreSQL refuses it, so keep this order when adding a table.
void criarCadastros(DatabaseExecutor& db) {
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS transportadoras (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  tipo_pessoa TEXT NOT NULL DEFAULT 'PJ',
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  cnpj_cpf TEXT NOT NULL,
  inscricao_estadual TEXT,
  rntrc TEXT,
  categoria_rntrc TEXT,
  situacao_rntrc TEXT,
  validade_rntrc TEXT,
  telefone TEXT,
  email TEXT,
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  municipio_id INTEGER,
  codigo_ibge TEXT,
  municipio_nome TEXT,
  uf_id INTEGER,
  uf TEXT,
  pais_id INTEGER DEFAULT 1058,
  placa_veiculo TEXT,
  uf_veiculo TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  observacao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL)");
  // The index speeds up the search by document but is not unique, so the database accepts two
  // carriers with the same cnpj_cpf, for instance a deleted one and its replacement.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transportadoras_doc ON transportadoras(cnpj_cpf)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transportadoras_ativo ON transportadoras(ativo)"));

  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS seguradoras (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  razao_social TEXT NOT NULL,
  cnpj TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL)");
  // the endorsement numbers of a policy, comma-separated as typed
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS seguradora_apolices (
  id TEXT PRIMARY KEY,
  seguradora_id TEXT NOT NULL REFERENCES seguradoras(id) ON DELETE RESTRICT,
  numero_apolice TEXT NOT NULL,
  responsavel_seguro TEXT NOT NULL DEFAULT 'EMITENTE_MDFE',
  averbacoes TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT)");
  // Serves the listing of one insurer's policies, and also the RESTRICT check, which has to look
  // for policies by seguradora_id before an insurer row may be removed.
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_seguradora_apolices_seg ON seguradora_apolices(seguradora_id)"));

  // Removing a carrier row keeps its drivers and only empties their transportador_id. A soft
  // deletion merely stamps the carrier, so it does not fire this rule and the drivers go on
  // pointing to it.
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS motoristas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  transportador_id TEXT REFERENCES transportadoras(id) ON DELETE SET NULL,
  nome TEXT NOT NULL,
  cpf TEXT NOT NULL,
  rg TEXT,
  cnh TEXT,
  categoria_cnh TEXT,
  validade_cnh TEXT,
  telefone TEXT,
  celular TEXT,
  email TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  observacao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL)");
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_motoristas_cpf ON motoristas(cpf)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_motoristas_nome ON motoristas(nome)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_motoristas_ativo ON motoristas(ativo)"));

  // The defaults apply only when an INSERT leaves the column out; an explicit NULL in a NOT NULL
  // column is refused. A vehicle saved without a type therefore becomes 'TRAÇÃO', 'tracao', '01'
  // and '00' in the four type columns, which have to be changed together to stay consistent.
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS veiculos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  transportador_id TEXT REFERENCES transportadoras(id) ON DELETE SET NULL,
  placa TEXT NOT NULL,
  renavam TEXT,
  uf_licenciamento_id INTEGER,
  uf_licenciamento_sigla TEXT DEFAULT 'SP',
  uf_licenciamento TEXT,
  tipo_veiculo TEXT NOT NULL DEFAULT 'TRAÇÃO',
  tipo_classificacao TEXT NOT NULL DEFAULT 'tracao',
  tipo_rodado TEXT NOT NULL DEFAULT '01',
  tipo_carroceria TEXT NOT NULL DEFAULT '00',
  tara INTEGER NOT NULL DEFAULT 0,
  tara_kg INTEGER,
  capacidade_kg INTEGER NOT NULL DEFAULT 0,
  capacidade_m3 INTEGER NOT NULL DEFAULT 0,
  rntrc TEXT,
  proprietario_tipo TEXT NOT NULL DEFAULT 'PROPRIO',
  proprietario_cpf_cnpj TEXT,
  proprietario_nome TEXT,
  proprietario_ie TEXT,
  proprietario_uf TEXT,
  proprietario_rntrc TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  observacao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL)");
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_veiculos_placa ON veiculos(placa)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_veiculos_tipo ON veiculos(tipo_veiculo)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_veiculos_ativo ON veiculos(ativo)"));

  // The municipality ids may be null while names and states may not, so a route can be shown
  // without looking up any municipality. The ids carry no REFERENCES, so the database does not
  // check them.
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS rotas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  descricao TEXT NOT NULL,
  origem_municipio_id INTEGER,
  origem_municipio_nome TEXT NOT NULL,
  origem_uf TEXT NOT NULL,
  destino_municipio_id INTEGER,
  destino_municipio_nome TEXT NOT NULL,
  destino_uf TEXT NOT NULL,
  distancia_km REAL NOT NULL DEFAULT 0.0,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL)");
  // a path row is stamped with its route's deletion
  criarTabelaTransporte(db, R"(CREATE TABLE IF NOT EXISTS rota_percurso (
  id TEXT PRIMARY KEY,
  rota_id TEXT NOT NULL REFERENCES rotas(id) ON DELETE RESTRICT,
  uf TEXT NOT NULL,
  ordem INTEGER NOT NULL DEFAULT 1,
  ativo INTEGER NOT NULL DEFAULT 1,
  atualizado_em TEXT)");
  // A route's path is read by rota_id; the order of the states comes from the ordem column, which
  // this index does not cover.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rota_percurso_rota ON rota_percurso(rota_id)"));
}

// Must run after criarCadastros, because the trip tables refer to transportadoras, veiculos, rotas
// and motoristas. Within it viagens comes first, since documents, drivers and ciot_operacoes point
// to it.
void criarViagens(DatabaseExecutor& db) {
  // Written out in full instead of going through criarTabelaTransporte: a trip has deletado_em and
  // sync_id, but no version or deletado_por, and motivo_cancelamento in place of motivo_exclusao.
  // Removing a carrier or route row empties the trip's link, whereas a tractor vehicle in use by a
  // trip cannot be removed.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS viagens (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  filial_id TEXT,
  numero INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'RASCUNHO',
  tipo_emitente TEXT DEFAULT '2',
  tipo_transporte TEXT NOT NULL DEFAULT 'CARGA_PROPRIA',
  transportador_id TEXT REFERENCES transportadoras(id) ON DELETE SET NULL,
  veiculo_tracao_id TEXT REFERENCES veiculos(id) ON DELETE RESTRICT,
  composicao_id TEXT,
  rota_id TEXT REFERENCES rotas(id) ON DELETE SET NULL,
  municipio_carregamento_id INTEGER,
  municipio_carregamento_nome TEXT NOT NULL DEFAULT '',
  uf_carregamento TEXT,
  municipio_carregamento_ibge TEXT,
  municipio_destino_id INTEGER,
  municipio_destino_nome TEXT NOT NULL DEFAULT '',
  uf_destino TEXT,
  municipio_destino_ibge TEXT,
  data_saida_prevista TEXT,
  data_saida_real TEXT,
  data_chegada_prevista TEXT,
  data_chegada_real TEXT,
  peso_total_carga REAL NOT NULL DEFAULT 0,
  valor_total_carga INTEGER NOT NULL DEFAULT 0,
  observacao TEXT,
  deletado_em TEXT,
  motivo_cancelamento TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  sync_id TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viagens_status ON viagens(status)"));
  // Not unique on purpose of the data: numbers run per company, so trip 1 of one company and trip
  // 1 of another live side by side. The rule against repeats rests on the counter in
  // viagens_numeracao.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viagens_numero ON viagens(numero)"));
  // A document is known by its chave_acesso, which is required; documento_id may be null and has
  // no REFERENCES, so a row can stand for a document that has no record here. RESTRICT means the
  // documents must go before their trip row can.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS viagem_documentos (
  id TEXT PRIMARY KEY,
  viagem_id TEXT NOT NULL REFERENCES viagens(id) ON DELETE RESTRICT,
  tipo_documento TEXT NOT NULL DEFAULT 'NFE',
  documento_id TEXT,
  chave_acesso TEXT NOT NULL,
  numero TEXT,
  serie TEXT,
  municipio_descarregamento_id INTEGER,
  municipio_descarregamento_nome TEXT NOT NULL DEFAULT '',
  uf_descarregamento TEXT,
  municipio_descarregamento_ibge TEXT,
  valor_total INTEGER NOT NULL DEFAULT 0,
  peso_bruto REAL NOT NULL DEFAULT 0,
  quantidade_volumes INTEGER NOT NULL DEFAULT 1,
  cliente_nome TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viagem_documentos_viagem ON viagem_documentos(viagem_id)"));
  // Links trips to drivers, several per trip if need be. Both sides are RESTRICT, so neither a
  // trip nor a driver row can be removed while a link between them remains.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS viagem_motoristas (
  id TEXT PRIMARY KEY,
  viagem_id TEXT NOT NULL REFERENCES viagens(id) ON DELETE RESTRICT,
  motorista_id TEXT NOT NULL REFERENCES motoristas(id) ON DELETE RESTRICT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viagem_motoristas_viagem ON viagem_motoristas(viagem_id)"));
  // Here viagem_id may be null, unlike in the other child tables: a null passes the foreign key
  // check, so an operation can exist without a trip. Once it names a trip, that trip's row cannot
  // be removed.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS ciot_operacoes (
  id TEXT PRIMARY KEY,
  viagem_id TEXT REFERENCES viagens(id) ON DELETE RESTRICT,
  numero_ciot TEXT,
  criado_em TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ciot_viagem ON ciot_operacoes(viagem_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ciot_numero ON ciot_operacoes(numero_ciot)"));
  // one row per company, raised by one statement per trip: numbers never repeat within a company
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS viagens_numeracao (
  empresa_id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
}

}  // namespace

// Can run on every start: what exists is skipped by name. Tables come first, so that a new
// database gets the full structure at once and the column steps below only have work to do on
// older ones.
void garantirEstruturaTransporte(DatabaseExecutor& db) {
  criarCadastros(db);
  criarViagens(db);
  // These are the tables made through criarTabelaTransporte. One added there has to be listed here
  // too, or databases that already hold it without the shared columns would never receive them.
  // The trip tables stay out because they do not use the shared tail.
  for (const char* t : {"transportadoras", "seguradoras", "seguradora_apolices", "motoristas", "veiculos", "rotas",
                        "rota_percurso"})
    colunasDeExclusao(db, QString::fromLatin1(t));
  addColumnIfNotExists(db, QStringLiteral("seguradora_apolices"), QStringLiteral("averbacoes"), QStringLiteral("TEXT"));
  // The two columns need different definitions: ativo gets a default so that existing path rows
  // count as active, while atualizado_em stays null for rows with no known change time.
  for (const char* c : {"ativo", "atualizado_em"})
    addColumnIfNotExists(db, QStringLiteral("rota_percurso"), QString::fromLatin1(c),
                         QString::fromLatin1(c) == QLatin1String("ativo") ? QStringLiteral("INTEGER NOT NULL DEFAULT 1")
                                                                           : QStringLiteral("TEXT"));
  // Same upgrade for the policies. Their atualizado_em is nullable in the CREATE above as well, so
  // new and upgraded tables agree.
  for (const char* c : {"ativo", "atualizado_em"})
    addColumnIfNotExists(db, QStringLiteral("seguradora_apolices"), QString::fromLatin1(c),
                         QString::fromLatin1(c) == QLatin1String("ativo") ? QStringLiteral("INTEGER NOT NULL DEFAULT 1")
                                                                           : QStringLiteral("TEXT"));
}

}  // namespace DatabaseMigrations
