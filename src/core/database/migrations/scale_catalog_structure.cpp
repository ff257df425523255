/*
 * Creates the tables and indexes of the scale catalogue, the terminal's scale configuration and
 * the fiscal number reservations. garantirEstruturaCatalogoBalancas builds its tables parents
 * first and then has BalancaCatalogoOficial fill them if there is no manufacturer row;
 * garantirEstruturaReservaNumeroFiscal stands apart and adds one table. All statements use IF NOT
 * EXISTS, so both can run again on an existing database. For the same reason, a column added to a
 * CREATE TABLE text here does not reach a table that already exists.
 */
#include "core/database/company_tables.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/scale_catalog_seed.h"
#include "core/utils/log.h"

namespace DatabaseMigrations {

namespace {

// The catalogue is reference data of this machine; a terminal's scale row is the company's.
const CompanyTables::Registro kTabelasCatalogoBalancas{
    CompanyTables::Papel::compartilhada,
    {{"balanca_fabricantes", 1}, {"balanca_modelos", 2}, {"balanca_perfis_comunicacao", 3}}};
// Its number follows the 1 to 3 of the catalogue tables, and the table refers to two of them,
// models and profiles.
const CompanyTables::Registro kTabelasConfiguracaoBalanca{CompanyTables::Papel::daEmpresa,
                                                          {{"terminal_balanca_configuracao", 4}}};

}  // namespace

// Nothing is caught here, so a failing statement ends the function and reaches the caller before
// the seeding starts.
void garantirEstruturaCatalogoBalancas(DatabaseExecutor& db) {
  // excluido_em is the deletion mark that the seeding reads: NULL means live.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS balanca_fabricantes (
    id TEXT PRIMARY KEY,
    nome TEXT NOT NULL,
    descricao TEXT,
    site_suporte TEXT,
    ativo INTEGER NOT NULL DEFAULT 1,
    criado_em TEXT NOT NULL,
    atualizado_em TEXT NOT NULL,
    criado_por TEXT,
    atualizado_por TEXT,
    excluido_em TEXT
  ))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bal_fab_nome ON balanca_fabricantes(nome)"));
  // The cascade acts on a physical DELETE, which removes the manufacturer's models and, through
  // them, their profiles. Setting excluido_em on a manufacturer leaves its models untouched.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS balanca_modelos (
    id TEXT PRIMARY KEY,
    fabricante_id TEXT NOT NULL REFERENCES balanca_fabricantes(id) ON DELETE CASCADE,
    nome_modelo TEXT NOT NULL,
    variante TEXT,
    descricao TEXT,
    tipo_equipamento TEXT NOT NULL DEFAULT 'CHECKOUT',
    possui_captura_direta INTEGER NOT NULL DEFAULT 1,
    observacoes TEXT,
    instrucoes_configuracao TEXT,
    status_compatibilidade TEXT NOT NULL DEFAULT 'PROTOCOLO_IMPLEMENTADO',
    ativo INTEGER NOT NULL DEFAULT 1,
    criado_em TEXT NOT NULL,
    atualizado_em TEXT NOT NULL,
    criado_por TEXT,
    atualizado_por TEXT,
    excluido_em TEXT
  ))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bal_mod_fab ON balanca_modelos(fabricante_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bal_mod_nome ON balanca_modelos(nome_modelo)"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS balanca_perfis_comunicacao (
    id TEXT PRIMARY KEY,
    modelo_id TEXT NOT NULL REFERENCES balanca_modelos(id) ON DELETE CASCADE,
    nome_perfil TEXT NOT NULL,
    tipo_conexao TEXT NOT NULL DEFAULT 'SERIAL_COM',
    protocolo_id TEXT NOT NULL,
    baud_rate INTEGER NOT NULL DEFAULT 9600,
    data_bits INTEGER NOT NULL DEFAULT 8,
    paridade TEXT NOT NULL DEFAULT 'NONE',
    stop_bits INTEGER NOT NULL DEFAULT 1,
    timeout_ms INTEGER NOT NULL DEFAULT 1500,
    modo_transmissao TEXT NOT NULL DEFAULT 'SOB_DEMANDA',
    unidade_peso TEXT NOT NULL DEFAULT 'KG',
    parametros_adicionais TEXT,
    observacoes_tecnicas TEXT,
    perfil_padrao INTEGER NOT NULL DEFAULT 1,
    ativo INTEGER NOT NULL DEFAULT 1,
    criado_em TEXT NOT NULL,
    atualizado_em TEXT NOT NULL,
    criado_por TEXT,
    atualizado_por TEXT,
    excluido_em TEXT
  ))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bal_perf_mod ON balanca_perfis_comunicacao(modelo_id)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bal_perf_proto ON balanca_perfis_comunicacao(protocolo_id)"));
  // UNIQUE allows one row per terminal_id, and a row marked in excluido_em still occupies it.
  // Model and profile may be NULL, for a terminal with no scale chosen. Their references have no
  // cascade, so with foreign keys enforced a model or profile in use here cannot be physically
  // deleted. habilitada starts at 0.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS terminal_balanca_configuracao (
    id TEXT PRIMARY KEY,
    empresa_id TEXT NOT NULL,
    terminal_id TEXT NOT NULL UNIQUE,
    modelo_id TEXT REFERENCES balanca_modelos(id),
    perfil_comunicacao_id TEXT REFERENCES balanca_perfis_comunicacao(id),
    porta_com TEXT,
    configuracao_aplicada TEXT,
    captura_automatica INTEGER NOT NULL DEFAULT 1,
    timeout_personalizado INTEGER,
    habilitada INTEGER NOT NULL DEFAULT 0,
    ultimo_teste_em TEXT,
    resultado_ultimo_teste TEXT,
    atualizado_em TEXT NOT NULL,
    atualizado_por TEXT,
    excluido_em TEXT
  ))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_term_bal_term ON terminal_balanca_configuracao(terminal_id)"));
  // the built-in catalogue comes with the tables: a file that never had a manufacturer gets it
  const auto contagem = db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM balanca_fabricantes"));
  // The count includes deleted rows: with all 7 manufacturers marked as deleted n is 7, and the
  // catalogue is not written back at start.
  if (!contagem.isEmpty() && contagem.first().value(QStringLiteral("n")).toLongLong() == 0) {
    BalancaCatalogoOficial::escreverFaltantes(db);
    // Reached just when the seeding returned normally; a failing insert leaves the function before
    // this line.
    Log::info(QStringLiteral("[Migration] Catálogo Oficial de Balanças populado com sucesso (Toledo, Filizola, "
                             "Urano, Elgin, Balmak, Ramuza, Genérico)."));
  }
}

// terminal_id is outside the UNIQUE key, so two terminals of one branch cannot both reserve the
// same number in one environment, model and series. In utf8mb4 a VARCHAR(32) takes up to 128
// bytes, so the three bounded columns use at most 384 of the limit.
void garantirEstruturaReservaNumeroFiscal(DatabaseExecutor& db) {
  // Bounded key columns: the six-column key must fit MariaDB's 3072-byte index limit.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS fiscal_reserva_numero (
    id TEXT PRIMARY KEY,
    empresa_id TEXT NOT NULL,
    filial_id TEXT,
    terminal_id TEXT,
    ambiente VARCHAR(32) NOT NULL,
    modelo VARCHAR(32) NOT NULL,
    serie VARCHAR(32) NOT NULL,
    numero INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'RESERVADO',
    chave_acesso TEXT,
    venda_id TEXT,
    motivo_bloqueio TEXT,
    reservado_em TEXT NOT NULL,
    confirmado_em TEXT,
    UNIQUE (empresa_id, filial_id, ambiente, modelo, serie, numero)
  ))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_reserva_status ON fiscal_reserva_numero(status)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_reserva_chave ON fiscal_reserva_numero(chave_acesso)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_reserva_terminal ON fiscal_reserva_numero(terminal_id)"));
}

}  // namespace DatabaseMigrations
