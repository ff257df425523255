#include "core/database/migrations/database_migrations.h"

#include <QDateTime>

#include <functional>
#include <mutex>

#include "core/database/company_tables.h"
#include "core/database/database_seeder.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

const CompanyTables::Registro kTabelasCompartilhadasEstrutura{CompanyTables::Papel::compartilhada,
                                                              {{"_estrutura_revisao", 1}}};

QSet<QString> storedColumns(DatabaseExecutor& db, const QString& table) {
  QSet<QString> out;
  for (const DbRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
    out.insert(row.value(QStringLiteral("name")).toString());
  }
  return out;
}

// The first, quick look-up of the outbox accepts rows without a name.
QSet<QString> outboxColumnsLower(DatabaseExecutor& db) {
  QSet<QString> out;
  for (const DbRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(sync_outbox);"))) {
    out.insert(row.value(QStringLiteral("name")).toString().toLower());
  }
  return out;
}

bool markersPresent(DatabaseExecutor& db) {
  const QSet<QString> produtos = storedColumns(db, QStringLiteral("produtos"));
  const QSet<QString> itens = storedColumns(db, QStringLiteral("venda_itens"));
  const QSet<QString> outbox = outboxColumnsLower(db);
  return produtos.contains(QStringLiteral("sync_id")) && produtos.contains(QStringLiteral("codigo_balanca")) &&
         itens.contains(QStringLiteral("preco_custo_centavos")) &&
         itens.contains(QStringLiteral("preco_base_centavos")) && itens.contains(QStringLiteral("promocao_nome")) &&
         outbox.contains(QStringLiteral("updated_at")) && outbox.contains(QStringLiteral("next_attempt_at")) &&
         outbox.contains(QStringLiteral("payload_hash"));
}

void quickRepairs(DatabaseExecutor& db) {
  addColumnIfNotExists(db, QStringLiteral("venda_itens"), QStringLiteral("preco_custo_centavos"),
                       QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
  if (_getTableColumns(db, QStringLiteral("sync_outbox")).isEmpty()) return;
  const QSet<QString> outbox = outboxColumnsLower(db);
  for (const char* col : {"updated_at", "next_attempt_at", "payload_hash"}) {
    const QString name = QString::fromLatin1(col);
    if (!outbox.contains(name)) {
      try {
        db.execute(QStringLiteral("ALTER TABLE sync_outbox ADD COLUMN %1 TEXT;").arg(name));
      } catch (const std::exception&) {
      }
    }
  }
}

std::function<void(const QString&)>& stepHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// Whether every step of the running pass succeeded; the revision is recorded only then.
thread_local bool passClean = true;

void step(const QString& subject, const std::function<void()>& guard) {
  if (stepHook()) stepHook()(subject);
  try {
    guard();
  } catch (const std::exception& e) {
    passClean = false;
    SchemaSupport::log(QStringLiteral("[Migration] Erro ao garantir %1: %2").arg(subject, GuardState::describe(e)));
  }
}

void guardedStructure(const QString& subject, const std::function<void()>& guard) {
  step(QStringLiteral("estrutura de ") + subject, guard);
}

const QString kRevisionTable = QStringLiteral("_estrutura_revisao");

void recordRevision(DatabaseExecutor& db) {
  db.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS _estrutura_revisao (id INTEGER PRIMARY KEY CHECK (id = 1), "
                     "revisao INTEGER NOT NULL, concluido_em TEXT NOT NULL);"));
  // only a higher revision is written: a newer program's stays (its pass covers ours), and a
  // pass that found everything in place writes nothing
  db.execute(
      QStringLiteral("INSERT INTO _estrutura_revisao (id, revisao, concluido_em) VALUES (1, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET revisao = excluded.revisao, "
                     "concluido_em = excluded.concluido_em WHERE excluded.revisao > _estrutura_revisao.revisao;"),
      {kStructureRevision, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
}

// A settlement term column just added gave its default to every method, money included;
// nobody chose it yet, so each method takes its kind's term: a credit card or a meal voucher
// 30 days, a debit card 1, money taken at the counter none.
void preencherDiasRecebimentoNascidos(DatabaseExecutor& db) {
  if (!storedColumns(db, QStringLiteral("formas_pagamento")).contains(QStringLiteral("dias_recebimento"))) return;
  db.execute(
      QStringLiteral("UPDATE formas_pagamento SET dias_recebimento = CASE "
                     "WHEN UPPER(tipo) IN ('CARTAO_CREDITO', 'CREDITO', 'CREDIT_CARD', 'VALE', 'VALE_ALIMENTACAO', "
                     "'VALE_REFEICAO', 'VOUCHER') THEN 30 "
                     "WHEN UPPER(tipo) IN ('CARTAO_DEBITO', 'DEBITO', 'DEBIT_CARD') THEN 1 ELSE 0 END;"));
}

// The standard payment methods were seeded with the fiscal code's default, "99 - Outros", so cash
// went out as "other". A seeded row nobody edited since (same id and kind, first version, still
// "99") takes its kind's code; a code an operator chose stays.
void corrigirCodigosFiscaisSemeados(DatabaseExecutor& db) {
  if (!storedColumns(db, QStringLiteral("formas_pagamento")).contains(QStringLiteral("codigo_fiscal_sefaz"))) return;
  for (const QVariantMap& f : DatabaseSeeder::formasPagamentoPadrao(QString())) {
    const QString codigo = f.value(QStringLiteral("codigo_fiscal_sefaz")).toString();
    if (codigo == QLatin1String("99")) continue;
    db.rawUpdate(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = ? WHERE id = ? AND tipo = ? AND "
                                "COALESCE(codigo_fiscal_sefaz, '99') = '99' AND COALESCE(version, 1) <= 1"),
                 {codigo, f.value(QStringLiteral("id")), f.value(QStringLiteral("tipo"))});
  }
}

// The seventeen oldest tables, once created with integer ids.
const char* const kTextIdTables[] = {"caixas",
                                     "movimentacoes_caixa",
                                     "vendas",
                                     "usuarios",
                                     "categorias",
                                     "clientes",
                                     "fornecedores",
                                     "formas_pagamento",
                                     "produtos",
                                     "locais_conta",
                                     "plano_contas",
                                     "contas_pagar",
                                     "contas_receber",
                                     "movimentacoes_estoque",
                                     "produto_embalagens",
                                     "venda_itens",
                                     "venda_pagamentos"};

// A guard adds a column with one "ALTER TABLE t ADD COLUMN ..." per statement (or through
// addColumnIfNotExists / addColIfMissing): on an empty or small table the SQLite database object
// then recreates the table with the column in place instead of letting SQLite reload the whole schema,
// which is what keeps a new file's pass (about a thousand columns) short. Several statements in
// one text, or a definition ALTER TABLE might refuse, take SQLite's own path: correct, only slower.
void fullPass(Database& db) {
  passClean = true;
  step(QStringLiteral("identidade global de sync"), [&] { garantirIdentidadeGlobalSync(db); });
  guardedStructure(QStringLiteral("fila de sincronização"), [&] { garantirEstruturaFilaSync(db); });
  guardedStructure(QStringLiteral("fiscal"), [&] { garantirEstruturaFiscal(db); });
  step(QStringLiteral("naturezas oficiais semeadas"), [&] { corrigirNaturezasSemeadas(db); });
  guardedStructure(QStringLiteral("catálogos"), [&] { garantirEstruturaCatalogos(db); });
  guardedStructure(QStringLiteral("pagamentos integrados"), [&] { garantirEstruturaPagamentosIntegrados(db); });
  guardedStructure(QStringLiteral("cancelamento"), [&] { garantirEstruturaCancelamento(db); });
  guardedStructure(QStringLiteral("conciliação"), [&] { garantirEstruturaConciliacao(db); });
  guardedStructure(QStringLiteral("segurança e perfis"), [&] { garantirEstruturaSegurancaEPerfis(db); });
  step(QStringLiteral("unicidade multiempresa de usuários"), [&] { garantirUnicidadeMultiempresaUsuarios(db); });
  guardedStructure(QStringLiteral("filiais"), [&] { garantirEstruturaFiliais(db); });
  guardedStructure(QStringLiteral("auditoria global"), [&] { garantirEstruturaAuditoriaGlobal(db); });
  addColumnIfNotExists(db, QStringLiteral("fornecedores"), QStringLiteral("cnpj_cpf"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, QStringLiteral("fornecedores"), QStringLiteral("ie_rg"), QStringLiteral("TEXT"));
  step(QStringLiteral("saneamento e normalização canônica"), [&] { garantirSaneamentoENormalizacaoCanonica(db); });
  guardedStructure(QStringLiteral("monitor de sessões"), [&] { garantirEstruturaMonitorSessoes(db); });
  guardedStructure(QStringLiteral("imagens"), [&] { garantirEstruturaProductImages(db); });
  guardedStructure(QStringLiteral("promoções"), [&] { garantirEstruturaPromocoes(db); });
  guardedStructure(QStringLiteral("etiquetas"), [&] { garantirEstruturaEtiquetas(db); });
  guardedStructure(QStringLiteral("restaurante"), [&] { garantirEstruturaRestaurante(db); });
  guardedStructure(QStringLiteral("entrada de mercadorias"), [&] { garantirEstruturaEntradaMercadorias(db); });
  guardedStructure(QStringLiteral("baixas de títulos"), [&] { garantirEstruturaBaixasTitulos(db); });
  guardedStructure(QStringLiteral("terminais e controle fiscal"),
                   [&] { garantirEstruturaTerminaisEControleFiscal(db); });
  guardedStructure(QStringLiteral("notificações"), [&] { garantirEstruturaNotificacoes(db); });
  guardedStructure(QStringLiteral("taxas e acréscimos"), [&] { garantirEstruturaTaxasEAcrescimos(db); });
  guardedStructure(QStringLiteral("numeração de vendas"), [&] { garantirEstruturaNumeracaoVendas(db); });
  guardedStructure(QStringLiteral("numeração de documentos"), [&] { garantirEstruturaNumeracaoDocumentos(db); });
  guardedStructure(QStringLiteral("competências de despesas recorrentes"),
                   [&] { garantirEstruturaCompetenciasRecorrentes(db); });
  guardedStructure(QStringLiteral("cobrança online"), [&] { garantirEstruturaCobrancaOnline(db); });

  try {
    QSet<QString> tables;
    for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table';"))) {
      tables.insert(row.value(QStringLiteral("name")).toString());
    }
    for (const char* name : kTextIdTables) {
      const BaseSchemaDdl::Table* t = BaseSchemaDdl::find(QString::fromLatin1(name));
      const QString create = BaseSchemaDdl::currentCreate(*t);
      ensureTableHasTextId(db, tables, t->name, create, BaseSchemaDdl::columnsOf(create), t->indexes);
    }
    // compatibility columns of the base tables (sales, products, payments, finance...)
    const bool semDiasRecebimento =
        !storedColumns(db, QStringLiteral("formas_pagamento")).contains(QStringLiteral("dias_recebimento"));
    // each run of one table's columns at once
    const QList<BaseSchemaDdl::AddedColumn>& added = BaseSchemaDdl::addedColumns();
    for (qsizetype i = 0; i < added.size();) {
      const QString table = QString::fromLatin1(added[i].table);
      QList<QPair<QString, QString>> run;
      for (; i < added.size() && table == QLatin1String(added[i].table); ++i)
        run.append({QString::fromLatin1(added[i].column), QString::fromLatin1(added[i].definition)});
      addColumnsIfNotExist(db, table, run);
    }
    if (semDiasRecebimento) preencherDiasRecebimentoNascidos(db);
    corrigirCodigosFiscaisSemeados(db);
    _criarTabelasModuloCompras(db);
    _criarTabelasFiscais(db);
    garantirIdentidadeGlobalSync(db);
  } catch (const std::exception& e) {
    passClean = false;
    SchemaSupport::log(QStringLiteral("Aviso ao validar colunas do SQLite: %1").arg(GuardState::describe(e)));
  }
  // after the product table's possible rebuild above, whose triggers go with it
  guardedStructure(QStringLiteral("busca de produtos"), [&] { garantirEstruturaBuscaProdutos(db); });
  // once every status column is in place, and after every rebuild of a table
  guardedStructure(QStringLiteral("movimentos de situação"), [&] { GatilhosMovimentos::garantir(db); });
  // once every table has its columns
  guardedStructure(QStringLiteral("índices de fusão"), [&] { garantirIndicesDeFusao(db); });
  // once every table has its columns; before the revision is recorded, so a pass that stops
  // here books the history at the next open
  step(QStringLiteral("histórico do livro caixa"), [&] { preencherHistoricoDoLivroCaixa(db); });
  step(QStringLiteral("origem das contas de notas"), [&] { marcarOrigemDasContasDeNota(db); });
  step(QStringLiteral("ponteiros de fusão"), [&] { normalizarPonteirosDeFusao(db); });
  step(QStringLiteral("usuários na empresa da loja"), [&] { levarUsuariosParaEmpresaDaLoja(db); });
  step(QStringLiteral("empresa da loja pelo documento"), [&] {
    if (recordedStructureRevision(db) < kEmpresaDaLojaNoDocumento) EmpresaDaLoja::levarAoDocumento(db);
  });
  if (stepHook()) stepHook()(QStringLiteral("revisão da estrutura"));
  if (!passClean) {
    SchemaSupport::log(QStringLiteral("[Migration] Estrutura incompleta: a revisão %1 será tentada de novo na "
                                      "próxima abertura")
                           .arg(kStructureRevision));
    return;
  }
  try {
    recordRevision(db);
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Aviso ao registrar a revisão da estrutura: %1").arg(GuardState::describe(e)));
  }
}

}  // namespace

int recordedStructureRevision(DatabaseExecutor& db) {
  if (_getTableColumns(db, kRevisionTable).isEmpty()) return 0;
  return static_cast<int>(
      db.firstIntValue(QStringLiteral("SELECT revisao FROM _estrutura_revisao WHERE id = 1;")).value_or(0));
}

bool structureIsCurrent(DatabaseExecutor& db) {
  return markersPresent(db) && recordedStructureRevision(db) >= kStructureRevision;
}

bool hasOwnBaseTables(DatabaseExecutor& db) {
  // tables every version of the local file had, with the columns that tie them together
  static const QList<QPair<const char*, QStringList>> kKeys = {
      {"configuracoes", {QStringLiteral("chave"), QStringLiteral("valor")}},
      {"usuarios", {QStringLiteral("id"), QStringLiteral("login")}},
      {"produtos", {QStringLiteral("id"), QStringLiteral("codigo_interno"), QStringLiteral("descricao")}},
      {"caixas", {QStringLiteral("id")}},
      {"formas_pagamento", {QStringLiteral("id")}},
      {"vendas", {QStringLiteral("id")}},
      {"venda_itens", {QStringLiteral("id"), QStringLiteral("venda_id"), QStringLiteral("produto_id")}},
  };
  for (const auto& [table, keys] : kKeys) {
    const QSet<QString> columns = _getTableColumns(db, QString::fromLatin1(table));
    for (const QString& key : keys) {
      if (!columns.contains(key)) return false;
    }
  }
  return true;
}

void setColumnPassStepHook(std::function<void(const QString& subject)> hook) { stepHook() = std::move(hook); }

void onUpgrade(DatabaseExecutor& /*db*/, int /*oldVersion*/, int /*newVersion*/) { GuardState::requestForcedPass(); }

void ensureColumnsExist(Database& db, bool force) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("passagem de colunas"));
  const QString path = db.path();
  const bool memory = path == QLatin1String(":memory:");
  if (GuardState::takeForcedPass()) force = true;
  // a creation in this process that could not name its file
  if (GuardState::claimCreation() && !force) {
    GuardState::markEnsured(path);
    return;
  }
  if (!memory && !force && GuardState::isEnsured(path)) return;
  if (!force) {
    try {
      quickRepairs(db);
      if (markersPresent(db) && recordedStructureRevision(db) >= kStructureRevision) {
        GuardState::markEnsured(path);
        return;
      }
    } catch (const std::exception& e) {
      SchemaSupport::log(QStringLiteral("Aviso ao validar colunas do SQLite: %1").arg(GuardState::describe(e)));
    }
  }
  fullPass(db);
  GuardState::markEnsured(path);
}

namespace {
// Said once per process: the column pass runs these at every open.
void indisponivel(std::once_flag& avisado, const QString& estrutura) {
  std::call_once(avisado, [&] {
    SchemaSupport::log(QStringLiteral("[Migration] Estrutura de %1 indisponível nesta versão.").arg(estrutura));
  });
}
}  // namespace

// Structures that arrive with their own features; each fills its entry point.
void garantirEstruturaTaxasEAcrescimos(DatabaseExecutor&) {
  static std::once_flag avisado;
  indisponivel(avisado, QStringLiteral("taxas e acréscimos"));
}

}  // namespace DatabaseMigrations
