/*
 * Brings two existing tables, fiscal_sequencia and loja_computadores, up to date by comparing a
 * list of columns with those the table has and adding the ones that lack. Neither table is created
 * here: an empty set of columns is read as "no such table yet" and ends the step. The terminals'
 * guard also calls the guards of scale labels, number reservation and the scale catalogue, the
 * last two only once loja_computadores exists.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/trava_da_estrutura.h"

namespace DatabaseMigrations {

namespace {

// A column's name and the rest of its definition. A NOT NULL declaration needs a DEFAULT, or
// SQLite refuses to add it to an existing table; rows already stored then read that default, so
// with vias_impressao each known terminal starts at 1.
struct ColunaTerminal {
  const char* nome;
  const char* declaracao;
};

// The per-terminal configuration and telemetry beyond the columns the table was created with.
const ColunaTerminal kColunasTerminal[] = {
    {"impressora_comprovante", "TEXT"},
    {"tamanho_papel", "TEXT NOT NULL DEFAULT '80mm (Bobina Padrão)'"},
    {"imprimir_automatico", "INTEGER NOT NULL DEFAULT 1"},
    {"cortar_papel", "INTEGER NOT NULL DEFAULT 1"},
    {"vias_impressao", "INTEGER NOT NULL DEFAULT 1"},
    {"avanco_papel", "INTEGER NOT NULL DEFAULT 3"},
    {"impressora_a4", "TEXT"},
    {"impressora_etiquetas", "TEXT"},
    {"pagamento_integracao_id", "TEXT"},
    {"maquininha_id", "TEXT"},
    {"tef_integracao_id", "TEXT"},
    {"tef_ponto_captura", "TEXT NOT NULL DEFAULT '0001'"},
    {"tef_caminho_requisicao", "TEXT NOT NULL DEFAULT 'C:\\PAYGO\\REQ'"},
    {"tef_caminho_resposta", "TEXT NOT NULL DEFAULT 'C:\\PAYGO\\RESP'"},
    {"tef_provedor", "TEXT"},
    {"tef_terminal_id", "TEXT"},
    {"tef_equipamento", "TEXT"},
    {"gaveta_tipo_acionamento", "TEXT NOT NULL DEFAULT 'IMPRESSORA'"},
    {"abrir_gaveta", "INTEGER NOT NULL DEFAULT 1"},
    {"gaveta_porta", "TEXT"},
    {"balanca_habilitada", "INTEGER NOT NULL DEFAULT 0"},
    {"balanca_porta", "TEXT"},
    {"balanca_fabricante_id", "TEXT"},
    {"balanca_modelo_id", "TEXT"},
    {"balanca_perfil_id", "TEXT"},
    {"balanca_baud_rate", "INTEGER NOT NULL DEFAULT 9600"},
    {"balanca_modelo", "TEXT"},
    {"balanca_tipo_conexao", "TEXT NOT NULL DEFAULT 'SERIAL_COM'"},
    {"balanca_data_bits", "INTEGER NOT NULL DEFAULT 8"},
    {"balanca_paridade", "TEXT NOT NULL DEFAULT 'NONE'"},
    {"balanca_stop_bits", "INTEGER NOT NULL DEFAULT 1"},
    {"balanca_protocolo", "TEXT NOT NULL DEFAULT 'TOLEDO_PRT1'"},
    {"balanca_timeout_ms", "INTEGER NOT NULL DEFAULT 1500"},
    {"leitor_habilitado", "INTEGER NOT NULL DEFAULT 1"},
    {"serie_nfce", "TEXT"},
    {"serie_nfe", "TEXT"},
    {"emitir_nfce", "INTEGER NOT NULL DEFAULT 1"},
    {"emitir_nfe", "INTEGER NOT NULL DEFAULT 0"},
    {"pasta_backup", "TEXT"},
    {"origem_certificado", "TEXT NOT NULL DEFAULT 'EMPRESA'"},
    {"certificado_local_tipo", "TEXT"},
    {"certificado_local_caminho", "TEXT"},
    {"certificado_local_senha", "TEXT"},
    {"certificado_local_nonce", "TEXT"},
    {"certificado_local_titular", "TEXT"},
    {"certificado_local_cnpj", "TEXT"},
    {"certificado_local_validade", "TEXT"},
    {"sistema_operacional", "TEXT"},
    {"versao_app", "TEXT"},
    {"ip_local", "TEXT"},
    {"hostname", "TEXT"},
    {"ultima_comunicacao", "TEXT"},
    {"sync_status", "TEXT NOT NULL DEFAULT 'SINCRONIZADO'"},
};

}  // namespace

// Does not take the lock itself; the terminals' guard below calls it while holding its own.
void garantirColunasSequenciaFiscal(DatabaseExecutor& db) {
  const QSet<QString> existentes = _getTableColumns(db, QStringLiteral("fiscal_sequencia"));
  if (existentes.isEmpty()) return;  // the fiscal guard creates the table with them
  const ColunaTerminal colunas[] = {{"filial_id", "TEXT"},
                                    {"terminal_id", "TEXT"},
                                    {"tipo_alocacao", "TEXT NOT NULL DEFAULT 'EXCLUSIVA_TERMINAL'"},
                                    {"observacao", "TEXT"}};
  QList<QPair<QString, QString>> faltam;
  for (const ColunaTerminal& c : colunas) {
    const QString nome = QString::fromLatin1(c.nome);
    // Only what lacks is collected: if the table already has filial_id and observacao, the list
    // holds terminal_id and tipo_alocacao, in that order.
    if (!existentes.contains(nome)) faltam.append({nome, QString::fromUtf8(c.declaracao)});
  }
  addColumnsIfNotExist(db, QStringLiteral("fiscal_sequencia"), faltam);
}

void garantirEstruturaTerminaisEControleFiscal(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  // Declared before the columns are read and alive until the return, so the check and the adding
  // that rests on it fall within one hold.
  const TravaDaEstrutura trava(db);
  garantirEstruturaEtiquetasBalanca(db);
  garantirColunasSequenciaFiscal(db);
  const QSet<QString> existentes = _getTableColumns(db, QStringLiteral("loja_computadores"));
  // This return also passes over the two guards at the end, which wait for a run that finds the
  // table.
  if (existentes.isEmpty()) return;  // the branches guard creates the table
  QList<QPair<QString, QString>> faltam;
  for (const ColunaTerminal& c : kColunasTerminal) {
    const QString nome = QString::fromLatin1(c.nome);
    // The declaration must be read as UTF-8, because the paper size default contains "Padrão" and
    // its "ã" would be garbled as Latin-1; the names are plain ASCII, where both readings agree.
    if (!existentes.contains(nome)) faltam.append({nome, QString::fromUtf8(c.declaracao)});
  }
  addColumnsIfNotExist(db, QStringLiteral("loja_computadores"), faltam);
  garantirEstruturaReservaNumeroFiscal(db);
  garantirEstruturaCatalogoBalancas(db);
}

}  // namespace DatabaseMigrations
