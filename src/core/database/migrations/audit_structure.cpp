/*
 * Prepares the basic audit log with its audit_events view, adds the traceability columns to the
 * business tables, and creates the cash shift tables. The column lists are plain data that addAll
 * walks, one run of neighbouring entries per table, sending the additions of a table together and
 * falling back to single ones. audit_logs comes first, since the view reads columns that an older
 * file may only gain here, and the permissions come last. Tables that do not exist yet are passed
 * over, so they must bring these columns in their own creation or gain them on a later run.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// Both tables are created below. caixa_turnos carries an empresa_id, while an extension
// authorisation has none and leads to its company only through caixa_id.
const CompanyTables::Registro kTabelasDaEmpresaCaixa{CompanyTables::Papel::daEmpresa,
                                                     {{"caixa_turnos", 5}, {"caixa_autorizacoes_extensao", 6}}};

// One column to add, with its table, so that a single array can cover many tables. Keep the
// entries of a table next to each other: addAll groups neighbours only, and a table that turns up
// again later costs a second column read and a second batch.
struct Col {
  const char* table;
  const char* column;
  const char* definition;  // nullptr: TEXT
};

// Traceability columns of business tables, in order of addition.
const Col kTraceColumns[] = {
    {"produtos", "criado_por", nullptr},
    {"produtos", "atualizado_por", nullptr},
    {"produtos", "motivo_exclusao", nullptr},
    {"produtos", "empresa_id", nullptr},
    {"categorias", "criado_por", nullptr},
    {"categorias", "atualizado_por", nullptr},
    {"categorias", "motivo_exclusao", nullptr},
    {"categorias", "empresa_id", nullptr},
    {"clientes", "criado_por", nullptr},
    {"clientes", "atualizado_por", nullptr},
    {"clientes", "motivo_exclusao", nullptr},
    {"clientes", "empresa_id", nullptr},
    {"fornecedores", "criado_por", nullptr},
    {"fornecedores", "atualizado_por", nullptr},
    {"fornecedores", "motivo_exclusao", nullptr},
    {"fornecedores", "empresa_id", nullptr},
    {"usuarios", "criado_por", nullptr},
    {"usuarios", "atualizado_por", nullptr},
    {"usuarios", "motivo_exclusao", nullptr},
    {"usuarios", "empresa_id", nullptr},
    {"usuarios", "somente_pdv", "INTEGER DEFAULT 0"},
    {"formas_pagamento", "criado_por", nullptr},
    {"formas_pagamento", "atualizado_por", nullptr},
    {"formas_pagamento", "motivo_exclusao", nullptr},
    {"formas_pagamento", "empresa_id", nullptr},
    {"locais_conta", "criado_por", nullptr},
    {"locais_conta", "atualizado_por", nullptr},
    {"locais_conta", "motivo_exclusao", nullptr},
    {"locais_conta", "empresa_id", nullptr},
    {"plano_contas", "criado_por", nullptr},
    {"plano_contas", "atualizado_por", nullptr},
    {"plano_contas", "motivo_exclusao", nullptr},
    {"plano_contas", "empresa_id", nullptr},
    {"filiais", "criado_por", nullptr},
    {"filiais", "atualizado_por", nullptr},
    {"filiais", "motivo_exclusao", nullptr},
    {"armazens", "criado_por", nullptr},
    {"armazens", "atualizado_por", nullptr},
    {"armazens", "deletado_por", nullptr},
    {"armazens", "motivo_exclusao", nullptr},
    {"servicos", "criado_por", nullptr},
    {"servicos", "atualizado_por", nullptr},
    {"servicos", "deletado_em", nullptr},
    {"servicos", "deletado_por", nullptr},
    {"servicos", "motivo_exclusao", nullptr},
    {"transportadoras", "criado_por", nullptr},
    {"transportadoras", "atualizado_por", nullptr},
    {"transportadoras", "deletado_em", nullptr},
    {"transportadoras", "deletado_por", nullptr},
    {"transportadoras", "motivo_exclusao", nullptr},
    {"veiculos", "criado_por", nullptr},
    {"veiculos", "atualizado_por", nullptr},
    {"veiculos", "deletado_em", nullptr},
    {"veiculos", "deletado_por", nullptr},
    {"veiculos", "motivo_exclusao", nullptr},
    {"motoristas", "criado_por", nullptr},
    {"motoristas", "atualizado_por", nullptr},
    {"motoristas", "deletado_em", nullptr},
    {"motoristas", "deletado_por", nullptr},
    {"motoristas", "motivo_exclusao", nullptr},
    {"seguradoras", "deletado_em", nullptr},
    {"seguradoras", "deletado_por", nullptr},
    {"seguradoras", "motivo_exclusao", nullptr},
    {"seguradora_apolices", "deletado_em", nullptr},
    {"rotas", "deletado_em", nullptr},
    {"rotas", "deletado_por", nullptr},
    {"rotas", "motivo_exclusao", nullptr},
    {"rota_percurso", "deletado_em", nullptr},
    {"composicoes_veiculares", "deletado_em", nullptr},
    {"composicoes_veiculares", "deletado_por", nullptr},
    {"composicoes_veiculares", "motivo_exclusao", nullptr},
    {"composicao_veiculo_itens", "deletado_em", nullptr},
    {"ordens_servico", "deletado_em", nullptr},
    {"ordens_servico", "motivo_cancelamento", nullptr},
    {"viagens", "deletado_em", nullptr},
    {"viagens", "motivo_cancelamento", nullptr},
    {"mdfe", "deletado_em", nullptr},
    {"mdfe", "motivo_cancelamento", nullptr},
    {"naturezas_operacao", "deletado_em", nullptr},
    {"naturezas_operacao", "motivo_exclusao", nullptr},
    {"payment_terminals", "deletado_em", nullptr},
    {"payment_terminals", "motivo_exclusao", nullptr},
    {"empresa", "deletado_em", nullptr},
    {"empresa", "motivo_inativacao", nullptr},
    {"regras_fiscais_ibscbs", "deletado_em", nullptr},
    {"produto_embalagens", "deletado_em", nullptr},
    {"produto_fornecedor", "deletado_em", nullptr},
    {"empresa_certificado_digital", "deletado_em", nullptr},
    {"vendas", "empresa_id", nullptr},
    {"vendas", "filial_id", nullptr},
    {"vendas", "usuario_id", nullptr},
    {"vendas", "usuario_nome", nullptr},
    {"vendas", "terminal_id", nullptr},
    {"vendas", "terminal_nome", nullptr},
    {"vendas", "deletado_em", nullptr},
    {"vendas", "motivo_cancelamento", nullptr},
    {"vendas", "atualizado_em", nullptr},
    {"fiscal_documento", "usuario_id", nullptr},
    {"fiscal_documento", "usuario_nome", nullptr},
    {"fiscal_documento", "terminal_id", nullptr},
    {"fiscal_documento", "terminal_nome", nullptr},
    {"devolucoes_venda", "usuario_id", nullptr},
    {"devolucoes_venda", "usuario_nome", nullptr},
    {"devolucoes_venda", "terminal_id", nullptr},
    {"devolucoes_venda", "terminal_nome", nullptr},
    {"devolucoes_venda", "valor_reembolsado_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"devolucoes_venda", "valor_pendente_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"devolucoes_venda", "status_reembolso", "TEXT NOT NULL DEFAULT 'CONCLUIDO'"},
    {"devolucoes_venda", "caixa_origem_id", nullptr},
    {"devolucoes_venda", "conta_pagar_id", nullptr},
    {"devolucoes_venda", "livro_caixa_id", nullptr},
    {"devolucoes_venda", "autorizador_id", nullptr},
    {"devolucoes_venda", "autorizador_nome", nullptr},
    {"devolucoes_venda", "data_reembolso", nullptr},
    {"caixas", "terminal_id", nullptr},
    {"caixas", "terminal_nome", nullptr},
    {"caixas", "usuario_nome", nullptr},
    {"caixas", "turno_id", nullptr},
    {"caixas", "turno_nome", nullptr},
    {"caixas", "tipo_periodo", nullptr},
    {"caixas", "inicio_previsto", nullptr},
    {"caixas", "fim_previsto", nullptr},
    {"caixas", "regra_fechamento", nullptr},
    {"caixas", "horario_estendido", "INTEGER"},
    {"caixas", "extensao_autorizada", "INTEGER"},
    {"caixas", "extensao_autorizador_id", nullptr},
    {"caixas", "extensao_autorizador_nome", nullptr},
    {"caixas", "extensao_motivo", nullptr},
    {"caixas", "extensao_minutos", "INTEGER"},
    {"caixas", "novo_fim_previsto", nullptr},
    {"caixas", "devolucoes_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"devolucao_itens", "destino_estoque", "TEXT NOT NULL DEFAULT 'RETORNO_DISPONIVEL'"},
    {"devolucao_itens", "quantidade_recebida", "REAL NOT NULL DEFAULT 0.0"},
    {"devolucao_itens", "foto_path", nullptr},
};

// Handled after the shift tables. veiculos is in the earlier list too, but this is a separate
// call, so its columns are read afresh and include those added by the first pass.
const Col kLateColumns[] = {
    {"contas_receber", "motivo_cancelamento", nullptr},
    {"contas_pagar", "motivo_cancelamento", nullptr},
    {"veiculos", "uf_licenciamento", nullptr},
    {"veiculos", "tipo_classificacao", nullptr},
    {"veiculos", "tara_kg", "INTEGER"},
};

// Most entries are plain nullable text, which the null definition stands for. Both the batch and
// the one-by-one path take the definition from here, so a column comes out the same either way.
QString definitionOf(const Col& c) { return c.definition ? QString::fromLatin1(c.definition) : QStringLiteral("TEXT"); }

// addColIfMissing for each, a run of one table's missing columns in one statement text (on the
// local file one recreation of the table); when that is refused, one by one as before.
void addAll(DatabaseExecutor& db, const Col* begin, const Col* end) {
  // The outer loop has no step of its own: the inner one moves c. Its first test compares the
  // entry with its own table name, so at least one entry is consumed per pass and the loop ends.
  for (const Col* c = begin; c != end;) {
    // Kept for the fallback, which has to walk the same entries again after c has moved on to the
    // next table.
    const Col* run = c;
    const QString table = QString::fromLatin1(c->table);
    // An empty set means the table is not there, since a table has at least one column. It is read
    // once per run, so columns queued during the run are tracked in adding.
    const QSet<QString> present = _getTableColumns(db, table);
    QSet<QString> adding;
    QStringList statements;
    for (; c != end && table == QLatin1String(c->table); ++c) {
      const QString column = QString::fromLatin1(c->column);
      // Skips a table that does not exist, a column already present and one queued twice; names
      // are compared in lower case because SQLite ignores case in them. Example: if produtos has
      // only empresa_id of its four entries, three statements are queued; if produtos does not
      // exist, none are.
      if (present.isEmpty() || present.contains(column.toLower()) || adding.contains(column.toLower())) continue;
      adding.insert(column.toLower());
      statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definitionOf(*c)));
    }
    // c already stands on the next table, or at the end, so continue moves forward. Nothing is
    // sent for a table that is complete.
    if (statements.isEmpty()) continue;
    try {
      db.execute(statements.join(QLatin1Char(' ')));
    } catch (const std::exception&) {
      // Walks the whole run, not only the queued statements, and checks each column anew, because
      // part of the refused batch may already have taken effect. An exception thrown in here is
      // not caught by this function and ends the remaining tables as well.
      for (const Col* p = run; p != c; ++p)
        addColIfMissing(db, table, QString::fromLatin1(p->column), definitionOf(*p));
    }
  }
}

}  // namespace

// Can be called on a new or an older file and repeated. The audit_logs form created here is the
// shorter one; the advanced audit structure adds its further columns, from usuario_perfil to
// sync_status, to the same table, and creates it in full when it runs first.
void garantirEstruturaAuditoriaGlobal(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS audit_logs (
  id TEXT PRIMARY KEY,
  evento TEXT NOT NULL,
  acao TEXT NOT NULL DEFAULT 'UPDATE',
  source TEXT NOT NULL DEFAULT 'USER',
  operation_id TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  empresa_id TEXT,
  filial_id TEXT,
  terminal_id TEXT,
  entidade_tipo TEXT,
  entidade_id TEXT,
  detalhes_json TEXT,
  before_json TEXT,
  after_json TEXT,
  motivo TEXT,
  versao INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))"));
  // Read after the CREATE, so a table just made shows all six columns listed next and the loop
  // adds nothing. On an older table the CREATE did nothing, and the set tells which are lacking.
  const QSet<QString> cols = _getTableColumns(db, QStringLiteral("audit_logs"));
  const QList<QPair<QString, QString>> auditCols = {
      {QStringLiteral("acao"), QStringLiteral("TEXT NOT NULL DEFAULT 'UPDATE'")},
      {QStringLiteral("source"), QStringLiteral("TEXT NOT NULL DEFAULT 'USER'")},
      {QStringLiteral("operation_id"), QStringLiteral("TEXT")},
      {QStringLiteral("before_json"), QStringLiteral("TEXT")},
      {QStringLiteral("after_json"), QStringLiteral("TEXT")},
      {QStringLiteral("versao"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
  };
  // Has to finish before the indexes and the view, which name acao, source and the other columns
  // added here.
  for (const auto& [name, def] : auditCols) {
    if (!cols.contains(name)) db.execute(QStringLiteral("ALTER TABLE audit_logs ADD COLUMN %1 %2;").arg(name, def));
  }
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_acao ON audit_logs(acao)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_source ON audit_logs(source)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_entidade ON audit_logs(entidade_tipo, entidade_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_empresa ON audit_logs(empresa_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_filial ON audit_logs(filial_id)"));
  // Gives readers the log under another name, with criado_em shown as timestamp. It stores no
  // rows, so it follows audit_logs by itself. IF NOT EXISTS keeps a view that is already there: a
  // changed column list needs a DROP VIEW first to reach existing files.
  db.execute(QStringLiteral(
      "CREATE VIEW IF NOT EXISTS audit_events AS SELECT id, empresa_id, filial_id, usuario_id, usuario_nome, "
      "terminal_id, entidade_tipo, entidade_id, acao, source, operation_id, criado_em AS timestamp, before_json, "
      "after_json, motivo, detalhes_json, versao FROM audit_logs"));

  // Tables created later than this call, such as payment_terminals on a new file, are skipped,
  // which is why that table's own creation includes deletado_em and motivo_exclusao.
  addAll(db, std::begin(kTraceColumns), std::end(kTraceColumns));

  // Times, weekdays and the lists of operators and terminals are stored as text, with no check by
  // the database on their format. A shift can be switched off through ativo or marked as deleted
  // through deletado_em; the two are separate, so a query for usable shifts has to look at both.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS caixa_turnos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  nome TEXT NOT NULL,
  horario_inicio TEXT NOT NULL,
  horario_fim TEXT NOT NULL,
  dias_semana TEXT NOT NULL,
  operadores_ids TEXT,
  terminais_ids TEXT,
  regra_fechamento TEXT NOT NULL DEFAULT 'SUGERIR',
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_caixa_turnos_ativo ON caixa_turnos(ativo)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_caixa_turnos_empresa ON caixa_turnos(empresa_id)"));
  // Keeps the earlier and the new expected closing time beside the minutes granted, so an
  // extension can be read without the cash register's present row, whose novo_fim_previsto holds a
  // single value. Operator, authoriser and reason are required.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS caixa_autorizacoes_extensao (
  id TEXT PRIMARY KEY,
  caixa_id TEXT NOT NULL,
  turno_id TEXT,
  operador_id TEXT NOT NULL,
  operador_nome TEXT,
  autorizador_id TEXT NOT NULL,
  autorizador_nome TEXT,
  motivo TEXT NOT NULL,
  data_autorizacao TEXT NOT NULL,
  minutos_adicionais INTEGER DEFAULT 0,
  horario_previsto_anterior TEXT,
  novo_horario_previsto TEXT
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_caixa_aut_ext_caixa ON caixa_autorizacoes_extensao(caixa_id)"));

  // Kept apart from the first list, but under the same rules: a table not there yet is skipped,
  // and columns already present are left as they are.
  addAll(db, std::begin(kLateColumns), std::end(kLateColumns));

  // inside a creation the permission tables are not there yet: nothing is granted then
  SchemaSupport::seedPermissions(db, SecurityCatalog::auditSeeds());
  // A separate set from the audit permissions above, for the shift tables just created. The result
  // of neither call is read here; the advanced audit structure seeds the audit set again and logs
  // what fails.
  SchemaSupport::seedPermissions(db, SecurityCatalog::cashShiftSeeds());
}

}  // namespace DatabaseMigrations
