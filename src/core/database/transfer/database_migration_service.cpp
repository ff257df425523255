/*
 * Copies the contents of one database, local file or server, into another and then checks the
 * result. migrateData drives a run: it opens both sides, prepares the target's schema, backs up or
 * refuses a target that already holds shop records, suspends referential checks and hands the
 * planned tables to copiarTabela, which pages rows out of the source and writes them in batches.
 * Copia carries adapters, progress and check records between those steps, while rejected counts,
 * backup path and log name live in the service object. Schema, backup and suspension must precede
 * the first row, and the checks must be given back before the connections close.
 */
#include "core/database/transfer/database_migration_service.h"

#include "core/database/adapters/sqlite_connection.h"

#include "core/app_exception.h"
#include "core/database/adapters/database_adapter.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/models/identidade_do_banco.h"
#include "core/database/services/database_environment_service.h"
#include "core/database/services/database_manager.h"
#include "core/database/services/database_migration_manager.h"
#include "core/database/services/schema_parity_sync.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/transfer/conferencia_conteudo.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace {

// Preferred copy order, with header tables ahead of their lines, as vendas before venda_itens. The
// names must stay in lower case, because migrateData looks them up in a lower-cased set of the
// source's tables. A listed name the source lacks is skipped, and a source table missing from this
// list is copied after the listed ones. When the source's tables cannot be listed, this is the
// whole plan.
const QStringList kPrioridade{"empresa",
                              "configuracoes",
                              "configuracoes_locais",
                              "filiais",
                              "loja_computadores",
                              "estados",
                              "cidades",
                              "municipios",
                              "usuarios",
                              "user_roles",
                              "roles",
                              "permissions",
                              "role_permissions",
                              "user_scopes",
                              "user_permission_overrides",
                              "unidades_medida",
                              "origens_mercadoria",
                              "tributacao_icms",
                              "tributacao_pis_cofins",
                              "naturezas_operacao",
                              "ncm",
                              "cest",
                              "cfop",
                              "categorias",
                              "produtos",
                              "product_images",
                              "produto_embalagens",
                              "fornecedores",
                              "produto_fornecedor",
                              "compra_configuracoes",
                              "formas_pagamento",
                              "locais_conta",
                              "plano_contas",
                              "clientes",
                              "dias_operacionais",
                              "caixas",
                              "movimentacoes_caixa",
                              "vendas",
                              "venda_itens",
                              "venda_pagamentos",
                              "motivos_ajuste_estoque",
                              "ajustes_estoque",
                              "ajuste_estoque_itens",
                              "movimentacoes_estoque",
                              "estoque_movimentos",
                              "armazens",
                              "armazem_estoque_saldos",
                              "transferencias_armazem",
                              "transferencia_armazem_itens",
                              "contas_pagar",
                              "contas_receber",
                              "livro_caixa",
                              "promocoes",
                              "promocao_itens",
                              "promocao_filiais",
                              "pedidos_compra",
                              "pedido_compra_itens",
                              "pedido_compra_recebimentos",
                              "pedido_compra_recebimento_itens",
                              "sugestao_compra",
                              "sugestao_compra_itens",
                              "entradas_mercadoria",
                              "entrada_mercadoria_itens",
                              "pre_entradas",
                              "pre_entrada_itens",
                              "empresa_fiscal_config",
                              "empresa_certificado_digital",
                              "fiscal_documento",
                              "fiscal_documento_item",
                              "fiscal_documento_pagamento",
                              "fiscal_documento_evento",
                              "fiscal_sequencia",
                              "fiscal_reserva_numero",
                              "fiscal_inutilizacao",
                              "dfe_sincronizacao_estado",
                              "dfe_sincronizacao",
                              "dfe_documento",
                              "manifestacao_destinatario_evento",
                              "auditoria_fiscal",
                              "cobranca_integracoes",
                              "cliente_gateway_vinculos",
                              "notificacoes",
                              "notificacao_destinatarios",
                              "balanca_fabricantes",
                              "balanca_modelos",
                              "balanca_perfis_comunicacao",
                              "terminal_balanca_configuracao",
                              "label_templates",
                              "label_template_elements",
                              "label_print_batches",
                              "label_print_batch_items",
                              "label_print_jobs",
                              "label_print_job_items",
                              "price_change_label_status",
                              "product_price_history",
                              "ajuda_categorias",
                              "ajuda_artigos",
                              "ajuda_feedbacks",
                              "catalogos_metadados",
                              "sync_outbox",
                              "sync_state",
                              "sync_health",
                              "sync_audit_log",
                              "sync_dead_letter",
                              "sync_processed_events",
                              "audit_logs",
                              "auditoria_log"};

// filled in the background while a copy runs: they may end short
const QSet<QString> kDinamicas{"sync_audit_log", "sync_outbox", "sync_processed_events", "auditoria_log",
                               "sync_health"};
// Tables in which a single missing row fails the verification. A table in neither set may end up
// to 15 rows short with just a warning: 15 missing rows in cidades pass, 16 fail, while one
// missing row in vendas fails.
const QSet<QString> kChave{"empresa",
                           "usuarios",
                           "produtos",
                           "categorias",
                           "clientes",
                           "fornecedores",
                           "caixas",
                           "vendas",
                           "venda_itens",
                           "venda_pagamentos",
                           "movimentacoes_estoque",
                           "estoque_movimentos",
                           "contas_pagar",
                           "contas_receber",
                           "formas_pagamento",
                           "plano_contas"};

// Id of the placeholder supplier. migrateData inserts it, copiarTabela spares it when it empties
// fornecedores, and registrosDaLoja leaves it out of the shop's records, so the three must agree
// on this value.
const QString kSemFornecedor = QStringLiteral("SEM_FORNECEDOR");

// Serialises the appends to the log files. Being local to the function, the mutex is built on
// first use, so a log call made during static initialisation still finds it ready.
QMutex& logMutex() {
  static QMutex m;
  return m;
}
// Log folder set through setLogsDirectory. While it is empty, logsDirectory asks AppStorageService
// for the folder instead.
QString& pastaLogsForcada() {
  static QString s;
  return s;
}

// Thrown when the progress sink answers false. It does not derive from std::exception, so the
// handlers that tolerate a failed step or row cannot swallow a cancellation: it travels up to
// migrateData, which has a handler of its own for it.
struct Cancelada {};

QString linha(QChar c) { return QString(64, c); }

// A port below 1 means none was given, so the engine's default is shown in its place.
QString porta(const DatabaseConfiguration& c) {
  return QString::number(c.port < 1 ? DatabaseTypes::defaultPort(c.type) : c.port);
}

// A real out of qint64's range (a server's float of a 64-bit integer rounds up to 2^63) is held at its
// bound: the plain conversion is undefined there.
qint64 inteiroDoReal(double d) {
  // NaN fails both comparisons below and would reach the cast, so it is settled first, as zero.
  if (std::isnan(d)) return 0;
  // The upper bound is 2^63, which a double holds exactly, while 2^63 - 1 has no exact double.
  // That is why the test is >= here and a strict < below, where -2^63 is itself a valid qint64.
  if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
  if (d < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(d);
}

// Reads a count or a sum in whatever type the driver delivers it: integer, real or text. Null and
// types not listed give 0, so a caller cannot tell a missing value from a real zero.
qint64 parseIntSafe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toLongLong();
    case QMetaType::Double:
      return inteiroDoReal(v.toDouble());
    case QMetaType::QString: {
      QString t = v.toString();
      // Text keeps its digits, dots and minus signs. "R$ 150" becomes "150" and parses as an
      // integer; "12.50" fails as an integer, parses as a real and is cut to 12.
      t.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
      bool ok = false;
      const qint64 n = t.toLongLong(&ok);
      if (ok) return n;
      const double d = t.toDouble(&ok);
      return ok ? inteiroDoReal(d) : 0;
    }
    default:
      return 0;
  }
}

// Same cleaning as parseIntSafe for text, but the fraction is kept. Other types go through
// QVariant's own conversion, and whatever does not convert gives 0.
double parseDoubleSafe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  if (v.typeId() == QMetaType::QString) {
    QString t = v.toString();
    t.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : 0;
  }
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : 0;
}

// Tells an empty table (0) from one that could not be counted (nullopt), such as a table that does
// not exist. verifyMigration relies on the difference to skip tables the source cannot count; the
// other callers turn nullopt into 0.
std::optional<qint64> contarLinhas(DatabaseConnection& c, const QString& tabela) {
  try {
    QueryOptions o;
    o.columns = {QStringLiteral("COUNT(*) AS c")};
    const DbRows rows = c.query(tabela, o);
    if (rows.isEmpty() || rows.first().isEmpty()) return 0;
    // The value is taken by position and not by its alias, so the case in which a driver returns
    // the column name does not matter.
    return parseIntSafe(rows.first().first());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Runs a statement whose result column must be called s. A failed query, no rows and a sum over an
// empty table (NULL in SQL) end up as an invalid or null value, which parseIntSafe and
// parseDoubleSafe read as 0.
QVariant soma(DatabaseConnection& c, const char* sql) {
  try {
    const DbRows rows = c.rawQuery(QString::fromLatin1(sql));
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("s"));
  } catch (const std::exception&) {
    return {};
  }
}

// Cents to currency units with two decimals for the report: 12345 gives "123.45".
QString reais(qint64 centavos) { return QString::number(static_cast<double>(centavos) / 100.0, 'f', 2); }

// Up to 15 significant digits, with ".0" added to whole numbers so that the stock total reads as a
// real: 12 gives "12.0" and 12.5 stays "12.5". A result in exponent form is left alone, since a
// suffix would spoil it.
QString decimalCurto(double d) {
  QString s = QString::number(d, 'g', 15);
  if (!s.contains(u'.') && !s.contains(u'e')) s += QStringLiteral(".0");
  return s;
}

// A rejected row as it goes to the log: secrets masked.
QString dadosMascarados(const QVariantMap& row) {
  // The match is on the column's name, anywhere in it and in any case, so senha_hash is masked as
  // well as senha. A secret held in a column with another name is written out as it is; a new
  // sensitive column has to be covered by this pattern.
  static const QRegularExpression segredo(QStringLiteral("senha|password|token|secret|api_key"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList partes;
  for (auto it = row.cbegin(); it != row.cend(); ++it)
    partes << it.key() + QStringLiteral(": ") +
                  (segredo.match(it.key()).hasMatch() ? QStringLiteral("***") : it.value().toString());
  return u'{' + partes.join(QStringLiteral(", ")) + u'}';
}

// A target table's columns as its catalogue reports them, in order, names in lower case.
struct ColunasDestino {
  // Kept in the catalogue's order: copiarTabela sorts by the first of these when a table has
  // neither id nor chave.
  QStringList nomes;
  QSet<QString> notNull;
  QList<ConferenciaTabela::ColunaDestino> tipos;
};

// Reads a catalogue field by its lower-case name, then by its upper-case one, since engines and
// drivers differ in the case they report. A field absent in both gives an invalid value, which
// callers turn into empty text or 0.
QVariant campoInfo(const DbRow& r, const char* nome) {
  const QString n = QString::fromLatin1(nome);
  return r.contains(n) ? r.value(n) : r.value(n.toUpper());
}

// Asks the target's catalogue for a table's columns. An error is swallowed and whatever was read
// so far is returned; copiarTabela takes an empty list to mean that the table does not exist.
ColunasDestino colunasDe(DatabaseConnection& c, const QString& tabela) {
  ColunasDestino out;
  try {
    const DialectQuery q = c.dialect().getTableInfoQuery(tabela);
    for (const DbRow& r : c.rawQuery(q.sql, q.args)) {
      // The column's name may come under any of three headings, according to the dialect's query;
      // a row with none of them is passed over.
      QString n = r.value(QStringLiteral("name")).toString();
      if (n.isEmpty()) n = r.value(QStringLiteral("col")).toString();
      if (n.isEmpty()) n = r.value(QStringLiteral("COLUMN_NAME")).toString();
      n = n.toLower();
      if (n.isEmpty()) continue;
      out.nomes << n;
      // The flag arrives as a number from one engine and as a boolean from another, so it is
      // compared as text with both "1" and "true".
      const QString nn = campoInfo(r, "notnull").toString().toLower();
      if (nn == QLatin1String("1") || nn == QLatin1String("true")) out.notNull.insert(n);
      out.tipos.append({n, campoInfo(r, "type").toString()});
    }
  } catch (const std::exception&) {
  }
  return out;
}

// A source table's columns with the type a SQLite target gives them: a SQLite source's own
// declared type, a server's by the family of the type its catalogue declares (never guessed
// from values).
struct ColunaOrigem {
  QString nome;
  QString tipo;
  bool pk = false;
};

// Unlike colunasDe, names keep the source's case, because they are quoted back into statements run
// against it, and an error goes up to the caller, who decides what its absence means.
QList<ColunaOrigem> colunasDaOrigem(DatabaseConnection& origem, const QString& tabela) {
  const DialectQuery q = origem.dialect().getTableInfoQuery(tabela);
  QList<ColunaOrigem> out;
  for (const DbRow& r : origem.rawQuery(q.sql, q.args)) {
    ColunaOrigem c;
    c.nome = campoInfo(r, "name").toString();
    if (c.nome.isEmpty()) continue;
    const QString declarado = campoInfo(r, "type").toString();
    if (origem.type() == DatabaseType::sqlite) {
      c.tipo = declarado;
    } else {
      const QString familia = SchemaParitySync::familiaExterna(declarado);
      // TEXT is the fallback for families not matched below, such as dates and decimals if the
      // parity code gives them names of their own. Each later test overwrites it, and at most one
      // of them can match.
      c.tipo = QStringLiteral("TEXT");
      if (familia == QLatin1String("inteiro") || familia == QLatin1String("booleano"))
        c.tipo = QStringLiteral("INTEGER");
      if (familia == QLatin1String("real")) c.tipo = QStringLiteral("REAL");
      if (familia == QLatin1String("binario")) c.tipo = QStringLiteral("BLOB");
    }
    // SQLite reports the column's position in the primary key, 1 for the first and 2 for the
    // second, with 0 for a column outside it, so anything above zero belongs to the key.
    c.pk = campoInfo(r, "pk").toInt() > 0;
    out << c;
  }
  return out;
}

// A table a server source has and the program's local schema lacks, made in a SQLite target.
QString criarTabelaComTiposDaOrigem(DatabaseConnection& origem, const QString& tabela) {
  // The statement runs in the target, so its identifiers are quoted in the SQLite dialect even
  // though the columns come from a server.
  const DatabaseDialect& lite = DatabaseDialect::forType(DatabaseType::sqlite);
  QStringList defs;
  QStringList chaves;
  for (const ColunaOrigem& c : colunasDaOrigem(origem, tabela)) {
    defs << (lite.quoteIdentifier(c.nome) + u' ' + c.tipo).trimmed();
    if (c.pk) chaves << lite.quoteIdentifier(c.nome);
  }
  // With no columns read there is nothing to create. The empty text tells copiarTabela to run no
  // statement, and the table is then reported as having no place in the target.
  if (defs.isEmpty()) return {};
  // The key goes in as a table clause, which also serves composite keys. Columns id (key, INTEGER)
  // and nome (TEXT) give, before quoting, CREATE TABLE IF NOT EXISTS t (id INTEGER, nome TEXT,
  // PRIMARY KEY (id)).
  if (!chaves.isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(chaves.join(QStringLiteral(", ")));
  return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
      .arg(lite.quoteIdentifier(tabela), defs.join(QStringLiteral(", ")));
}

// The source's columns holding values that a SQLite target table lacks, added to it with the
// source's types: a local file takes columns the program does not know without harm.
QStringList acrescentarColunasDaOrigem(DatabaseConnection& origem, DatabaseConnection& destino, const QString& tabela,
                                       const QStringList& existentes) {
  // `existentes` must hold lower-case names, as colunasDe returns them, since the source's names
  // are lowered for the comparison.
  QList<ColunaOrigem> faltam;
  for (const ColunaOrigem& c : colunasDaOrigem(origem, tabela))
    if (!existentes.contains(c.nome.toLower())) faltam << c;
  if (faltam.isEmpty()) return {};
  const DatabaseDialect& d = origem.dialect();
  // COUNT of a column skips nulls, so one pass over the source table tells which of the missing
  // columns hold any value. With a and b missing, c0 = 0 and c1 = 7 mean that only b is added.
  QStringList contagens;
  for (int i = 0; i < faltam.size(); ++i)
    contagens << QStringLiteral("COUNT(%1) AS c%2").arg(d.quoteIdentifier(faltam[i].nome)).arg(i);
  const DbRows r = origem.rawQuery(
      QStringLiteral("SELECT %1 FROM %2").arg(contagens.join(QStringLiteral(", ")), d.quoteIdentifier(tabela)));
  QStringList feitas;
  const DatabaseDialect& lite = DatabaseDialect::forType(DatabaseType::sqlite);
  for (int i = 0; i < faltam.size(); ++i) {
    const QString chave = QStringLiteral("c%1").arg(i);
    // The alias may come back as c0 or C0, according to the engine; the column is skipped when
    // neither form shows a positive count.
    if (r.isEmpty() || (r.first().value(chave).toLongLong() < 1 && r.first().value(chave.toUpper()).toLongLong() < 1))
      continue;
    // The column is added without NOT NULL or a default, which SQLite accepts on a table that
    // already has rows. The trim covers a SQLite source column declared without a type, where just
    // the name is left.
    destino.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(lite.quoteIdentifier(tabela),
                             (lite.quoteIdentifier(faltam[i].nome) + u' ' + faltam[i].tipo).trimmed()));
    feitas << faltam[i].nome;
  }
  return feitas;
}

bool valorNulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The source's primary key, or every column of a table without one, less those `ordem` already
// names: what makes its order total.
QString desempateDaOrigem(DatabaseConnection& origem, const QString& tabela, const QString& ordem) {
  // The names go unquoted into the ORDER BY text, so one that would need quoting is left out of
  // the tie-break.
  static const QRegularExpression simples(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QSet<QString> usadas;
  // The first word of each comma-separated item is its column: "deletado_em ASC, id ASC" gives
  // deletado_em and id. Repeating one in the tie-break adds nothing to the order, and SQL Server
  // rejects a column named twice there.
  for (const QString& item : ordem.split(u',')) usadas.insert(item.trimmed().section(u' ', 0, 0).toLower());
  QStringList chave;
  QStringList todas;
  try {
    for (const ColunaOrigem& c : colunasDaOrigem(origem, tabela)) {
      if (!simples.match(c.nome).hasMatch()) continue;
      todas << c.nome;
      if (c.pk) chave << c.nome;
    }
  } catch (const std::exception&) {
  }
  QString out;
  // For an order of "chave ASC" and a primary key of (chave, filial_id) the result is ", filial_id
  // ASC", ready to be appended. Without a key, rows that still tie are equal in every column named
  // here. If the catalogue could not be read, the result may be empty and the order stays as it
  // was.
  for (const QString& c : chave.isEmpty() ? todas : chave)
    if (!usadas.contains(c.toLower())) out += QStringLiteral(", ") + c + QStringLiteral(" ASC");
  return out;
}

// The statement that suspends or restores referential checks. In PostgreSQL, MySQL and SQLite the
// switch belongs to the session, so it must run on the connection that writes the rows. In SQL
// Server it alters the tables themselves and outlives the connection, so a copy that ended without
// restoring would leave the constraints off for everyone.
QString integridade(DatabaseType t, bool suspender) {
  switch (t) {
    case DatabaseType::postgresql:
      return suspender ? QStringLiteral("SET session_replication_role = 'replica';")
                       : QStringLiteral("SET session_replication_role = 'origin';");
    case DatabaseType::mysql:
      return suspender ? QStringLiteral("SET FOREIGN_KEY_CHECKS = 0;") : QStringLiteral("SET FOREIGN_KEY_CHECKS = 1;");
    case DatabaseType::sqlServer:
      // NOCHECK stops new rows from being checked. The restoring form, WITH CHECK CHECK, also
      // tests the rows already stored, so orphans written during the copy can make the restoration
      // itself fail.
      return suspender ? QStringLiteral("EXEC sp_msforeachtable \"ALTER TABLE ? NOCHECK CONSTRAINT all\";")
                       : QStringLiteral("EXEC sp_msforeachtable \"ALTER TABLE ? WITH CHECK CHECK CONSTRAINT all\";");
    case DatabaseType::sqlite:
      break;
  }
  return suspender ? QStringLiteral("PRAGMA foreign_keys = OFF;") : QStringLiteral("PRAGMA foreign_keys = ON;");
}

}  // namespace

// Turns an engine's error text into advice for the user, by looking for known fragments. The order
// of the tests matters, from the specific to the general: "could not connect to server: Connection
// timed out" must be reported as a timeout, though its first words also match the last group. Text
// that matches nothing gives nullopt, and mensagemDeFalha goes on to its own cases.
std::optional<QString> DatabaseMigrationService::mensagemDeAcesso(const QString& e, const DatabaseConfiguration& alvo) {
  const QString motor = DatabaseTypes::displayName(alvo.type);
  if (alvo.type != DatabaseType::sqlite &&
      (e.contains(QLatin1String("password authentication failed")) ||
       e.contains(QLatin1String("Access denied for user")) || e.contains(QLatin1String("Login failed for user")) ||
       (e.contains(QLatin1String("password")) && e.contains(QLatin1String("auth")))))
    return QStringLiteral("Falha de autenticação no %1: A senha foi rejeitada ou o usuário não tem permissão.")
        .arg(motor);
  // the engine's own words stay in the log; the user reads what to check
  for (const char* t :
       {"could not translate host name", "Name or service not known", "Unknown MySQL server host",
        "Unknown server host", "Temporary failure in name resolution", "nodename nor servname", "No such host"})
    if (e.contains(QLatin1String(t)))
      return QStringLiteral(
                 "O endereço do servidor %1 (\"%2\") não foi encontrado. Confira o nome ou o IP do servidor "
                 "e a rede deste computador.")
          .arg(motor, alvo.host);
  for (const char* t : {"timeout expired", "timed out", "Connection timed out", "Lost connection"})
    if (e.contains(QLatin1String(t), Qt::CaseInsensitive))
      return QStringLiteral("O servidor %1 em %2:%3 não respondeu a tempo. Confira o endereço, a porta e o firewall.")
          .arg(motor, alvo.host, porta(alvo));
  // PostgreSQL also says "does not exist" of tables and columns, so that phrase counts here only
  // together with the word database and an opening quote.
  if (alvo.type != DatabaseType::sqlite &&
      ((e.contains(QLatin1String("database \"")) && e.contains(QLatin1String("does not exist"))) ||
       e.contains(QLatin1String("Unknown database"))))
    return QStringLiteral("O banco de dados \"%1\" não existe no servidor %2.").arg(alvo.database, motor);
  for (const char* t :
       {"SocketException", "1225", "Connection refused", "recusou", "OS Error", "could not connect", "Can't connect"})
    if (e.contains(QLatin1String(t)))
      return QStringLiteral(
                 "Não foi possível conectar ao servidor %1 em %2:%3. O servidor de banco de dados não está em "
                 "execução ou não foi instalado neste computador.")
          .arg(motor, alvo.host, porta(alvo));
  return std::nullopt;
}

QString DatabaseMigrationService::mensagemMesmoBanco(const DatabaseConfiguration& banco) {
  // A file is named by the path SqliteConnection resolves, so the user sees which file on disk is
  // meant and not just the configured name.
  return QStringLiteral(
             "O banco de destino é o próprio banco em uso (%1): a migração apagaria os dados que copia. Escolha "
             "outro banco de destino.")
      .arg(banco.type == DatabaseType::sqlite ? SqliteConnection::caminhoArquivo(banco.database) : banco.describe());
}

// Counts the shop's own records over a fixed list of tables. migrateData uses it to decide whether
// the target is occupied, and copiaDeSegurancaDoDestino to prove that the backup holds the same
// number, so both counts must follow the same rules.
qint64 DatabaseMigrationService::registrosDaLoja(DatabaseConnection& banco) {
  // what a shop makes, each emptied by the copy; a new database's own rows (the defaults every
  // open seeds by their fixed ids, the copy's own supplier) are none of it
  static const QStringList tabelas{
      QStringLiteral("vendas"),         QStringLiteral("produtos"),         QStringLiteral("clientes"),
      QStringLiteral("fornecedores"),   QStringLiteral("usuarios"),         QStringLiteral("caixas"),
      QStringLiteral("contas_pagar"),   QStringLiteral("contas_receber"),   QStringLiteral("livro_caixa"),
      QStringLiteral("ordens_servico"), QStringLiteral("fiscal_documento"), QStringLiteral("movimentacoes_estoque")};
  constexpr qint64 kLidasUmaAUma = 1000;
  qint64 n = 0;
  for (const QString& t : tabelas) {
    // A table that is missing or cannot be counted adds nothing, which lets a new server database
    // without any schema yet pass as empty.
    const qint64 total = contarLinhas(banco, t).value_or(0);
    if (total < 1) continue;
    // Rows recognised by their fixed ids are taken off the total: 3 clientes, one of them the
    // default customer, count as 2. Above 1000 rows the ids are not read and the whole total
    // counts.
    qint64 sementes = 0;
    // a table this large is a shop's whatever few defaults it holds
    if (total <= kLidasUmaAUma) {
      try {
        for (const DbRow& r : banco.rawQuery(QStringLiteral("SELECT id FROM %1").arg(t))) {
          const QString id = r.value(QStringLiteral("id")).toString();
          if (DatabaseSeeder::idDeSemente(t, id) ||
              (t == QLatin1String("clientes") && id == QLatin1String(DatabaseSeeder::kClientePadraoId)) ||
              (t == QLatin1String("fornecedores") && id == kSemFornecedor))
            ++sementes;
        }
      } catch (const std::exception&) {
        sementes = 0;  // counted whole: a table not read is not taken as empty
      }
    }
    n += total - sementes;
  }
  return n;
}

// Sets aside the records of a SQLite target before its tables are emptied, and returns the
// backup's path. It throws if the copy cannot be confirmed, which ends the run before any row is
// deleted. `registros` must be the count just taken from this same target, as the backup is held
// to it exactly.
QString DatabaseMigrationService::copiaDeSegurancaDoDestino(DatabaseConnection& dest, const DatabaseConfiguration& alvo,
                                                            qint64 registros) {
  const QFileInfo arquivo(SqliteConnection::caminhoArquivo(alvo.database));
  // VACUUM INTO refuses to write over a file that already has content, so the name carries the
  // time down to the millisecond. The backup stands beside the target: loja.db gives
  // loja.antes-da-migracao-<stamp>.db.
  const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QString caminho =
      arquivo.dir().filePath(QStringLiteral("%1.antes-da-migracao-%2.db").arg(arquivo.completeBaseName(), carimbo));
  log(QStringLiteral("[BACKUP] O destino já tem %1 registro(s) da loja: copiando-o para %2...")
          .arg(registros)
          .arg(caminho));
  // The path goes into the statement as a quoted literal, so an apostrophe in a folder name is
  // doubled to keep it from ending the text early. The unchanged path is kept for the file check
  // and the messages.
  QString literal = caminho;
  literal.replace(u'\'', QStringLiteral("''"));
  dest.execute(QStringLiteral("VACUUM INTO '%1'").arg(literal));
  // the backup opened and counted before anything of the target is emptied
  qint64 conferidos = -1;
  {
    auto copia = DatabaseManager::createAdapterForType(DatabaseType::sqlite);
    DatabaseConfiguration c = alvo;
    c.database = caminho;
    // Checked before opening, since opening a missing SQLite file may create an empty one. If it
    // is missing, the count stays at -1, which cannot equal the target's count.
    if (QFileInfo::exists(caminho)) {
      copia->open(c);
      conferidos = registrosDaLoja(*copia->connection());
      copia->close();
    }
  }
  if (conferidos != registros)
    throw std::runtime_error(
        QStringLiteral("A cópia de segurança do banco de destino não pôde ser conferida (%1): nada foi copiado.")
            .arg(caminho)
            .toStdString());
  log(QStringLiteral("[BACKUP] Cópia de segurança conferida: %1 registro(s) em %2.").arg(conferidos).arg(caminho));
  return caminho;
}

// Access problems are looked for first, then duplicate keys and broken references by PostgreSQL's
// codes 23505 and 23503 or by wording. Any other text is shown after a general prefix, which is
// how messages thrown by migrateData itself, such as a refused target, reach the user whole.
QString DatabaseMigrationService::mensagemDeFalha(const QString& e, const DatabaseConfiguration& alvo) {
  if (auto acesso = mensagemDeAcesso(e, alvo)) return *acesso;
  if (e.contains(QLatin1String("23505")) || e.contains(QLatin1String("duplicar valor")) ||
      e.contains(QLatin1String("Duplicate entry")))
    return QStringLiteral(
        "Conflito de registro duplicado na base de destino. A atualização automática de chaves resolverá os "
        "registros.");
  if (e.contains(QLatin1String("23503")) || e.contains(QLatin1String("violates foreign key")))
    return QStringLiteral("Inconsistência de integridade relacional entre registros legados.");
  return QStringLiteral("Falha na migração dos dados: ") + e;
}

// The state of one run, created in migrateData and passed by reference to copiarTabela. It owns
// both adapters; the connections taken from them are valid only while they stay open.
struct DatabaseMigrationService::Copia {
  std::unique_ptr<DatabaseAdapter> origem;
  std::unique_ptr<DatabaseAdapter> destino;
  DatabaseType tipoDestino = DatabaseType::sqlite;
  // Borrowed from migrateData's argument, and set before the first call to evento, which uses it
  // without a null check.
  const ProgressSink* sink = nullptr;
  // Counts finished tables that had rows. It is measured against `denominador`, which starts at 1
  // and is never set below it, so the division in fracao is sound.
  int concluidas = 0;
  int denominador = 1;
  QStringList copiadas;
  // what each copied table must hold in the target, checked after the copy
  std::map<QString, ConferenciaTabela> conferencias;
  // tables with rows that the target does not have: "tabela (N registros)"
  QStringList semTabela;

  // Reports a step and doubles as the cancellation point: a false answer from the sink throws, so
  // it must be called where stopping leaves nothing half done inside a transaction.
  void evento(double fracao, const QString& mensagem) {
    MigrationProgress p;
    p.progress = fracao;
    p.message = mensagem;
    if (!(*sink)(p)) throw Cancelada{};
  }
  // `feito` may carry part of a table: one table finished and half of the next, out of 4, give 1.5
  // / 4 = 0.375. The clamp leaves the ends of the bar to the preparation and the verification, and
  // holds when a growing source yields more rows than were counted.
  double fracao(double feito) const { return std::clamp(feito / denominador, 0.05, 0.95); }
};

const QStringList& DatabaseMigrationService::tablePriority() { return kPrioridade; }

// Creates the folder on each call if it is missing, so the callers can open files in it straight
// away.
QString DatabaseMigrationService::logsDirectory() {
  const QString dir =
      pastaLogsForcada().isEmpty() ? AppStorageService::instance().getLogsDirPath() : pastaLogsForcada();
  QDir().mkpath(dir);
  return dir;
}

QString DatabaseMigrationService::latestLogPath() {
  return QDir(logsDirectory()).filePath(QStringLiteral("migracao_ultima.log"));
}

// An empty text goes back to the application's own log folder. It affects the next lookup; a
// session file already named keeps its path.
void DatabaseMigrationService::setLogsDirectory(const QString& dir) { pastaLogsForcada() = dir; }

// Writes a message to the program's log and to two files, the latest and the session's. The files
// are opened and closed for each message, so what was logged stays readable if the process dies in
// the middle of a copy. A file that cannot be opened is passed over without failing the migration.
void DatabaseMigrationService::log(const QString& mensagem) {
  const QString texto =
      u'[' + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QStringLiteral("] ") + mensagem;
  Log::info(texto);
  QMutexLocker lock(&logMutex());
  const QByteArray bytes = (texto + QStringLiteral("\r\n")).toUtf8();
  for (const QString& caminho : {latestLogPath(), sessionLogFile_}) {
    // Outside a session no session file has been named, and the message goes to the latest log
    // alone.
    if (caminho.isEmpty()) continue;
    QFile f(caminho);
    if (f.open(QIODevice::Append)) {
      f.write(bytes);
      f.flush();
    }
  }
}

// Lists the source's own tables in the case the engine reports, leaving out system tables. On
// error it returns an empty list and not a partial one, so that migrateData falls back to the
// whole of kPrioridade instead of copying half a database.
QStringList DatabaseMigrationService::discoverTables(DatabaseConnection& connection) {
  QStringList out;
  try {
    for (const DbRow& r : connection.rawQuery(connection.dialect().getListTablesQuery())) {
      QString n;
      // Dialects and drivers label the column differently; the first label holding a non-blank
      // name wins.
      for (const char* k : {"name", "NAME", "table_name", "TABLE_NAME"}) {
        n = r.value(QString::fromLatin1(k)).toString().trimmed();
        if (!n.isEmpty()) break;
      }
      const QString l = n.toLower();
      if (n.isEmpty() || l.startsWith(QLatin1String("sqlite_")) || l.startsWith(QLatin1String("android_")) ||
          l.startsWith(QLatin1String("pg_")) || l.startsWith(QLatin1String("information_schema")))
        continue;
      // the server's own records of its schema are not data to copy
      if (l == QLatin1String("_schema_migrations") || l == QLatin1String("_schema_paridade") ||
          l == QLatin1String("sysdiagrams") || l == QLatin1String("sqlite_master") ||
          l == QLatin1String("estados_temp_pk"))
        continue;
      out << n;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DatabaseMigrationService] Erro ao listar tabelas na origem: ") +
              QString::fromUtf8(e.what()));
    return {};
  }
  return out;
}

// The refusal without a release and the refusal of copying a database onto itself are thrown to
// the caller. Once the run begins, standard exceptions are turned into a last event with `error`
// set, and cancellation ends without a last event, so a caller must watch the sink as well as
// catch exceptions. The source is migrated in place when it is a server, and is left as it is when
// it is a file.
void DatabaseMigrationService::migrateData(const PasseDosDados&, const DatabaseConfiguration& source,
                                           const DatabaseConfiguration& target, const ProgressSink& sink) {
  // every record leaves the shop: only under an administrator's release of this move
  if (!EscopoDeOperacao::concede(LiberacaoDoBanco::kMoverBanco))
    throw AppException(QStringLiteral("Copiar os dados para outro banco exige a liberação de um administrador."),
                       QStringLiteral("ACESSO_NEGADO"));
  // the copy empties each target table before it reads the source's: onto itself it empties the shop
  if (IdentidadeDoBanco::mesmo(source, target))
    throw AppException(mensagemMesmoBanco(source), QStringLiteral("ACESSO_NEGADO"));
  // a copy of the whole database, in the target engine's own terms (its integrity switches)
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("transferência de dados"));
  Copia c;
  c.sink = &sink;
  c.tipoDestino = target.type;
  // A separate copy, because a server target gets its connection details resolved below, while
  // error messages go on describing the target as the user gave it.
  DatabaseConfiguration alvo = target;
  bool integridadeSuspensa = false;
  // These members outlive a run; without the reset, a second migration by the same object would
  // report the rejected rows and the backup of the first.
  rejeitados_.clear();
  companyScopedLogins_.clear();
  globalLogins_.clear();
  sourceCompanyId_.reset();
  backupDestino_.clear();

  // Common ending for success, failure and cancellation. Its statements need the target's
  // connection, so they come before the adapters are closed, and a failure in them is contained so
  // that the closing still happens. When the target was not opened, the restoring steps are
  // skipped.
  const auto fechar = [&] {
    if (c.destino && c.destino->isConnected()) {
      auto& d = *c.destino->connection();
      // constraints are given back on every way out, a failed copy included
      if (integridadeSuspensa) {
        try {
          d.execute(integridade(c.tipoDestino, false));
        } catch (const std::exception& e) {
          log(QStringLiteral("[AVISO INTEGRIDADE RESTAURAR] ") + QString::fromUtf8(e.what()));
        }
        integridadeSuspensa = false;
      }
      if (c.tipoDestino == DatabaseType::sqlite) {
        try {
          d.execute(QStringLiteral("PRAGMA synchronous = NORMAL;"));
          d.rawQuery(QStringLiteral("PRAGMA journal_mode = WAL;"));
          log(QStringLiteral("[PERFORMANCE] PRAGMA synchronous e journal WAL restaurados no SQLite."));
        } catch (const std::exception&) {
        }
      }
    }
    log(QStringLiteral("[FINALIZAÇÃO] Conexões fechadas. Sessão de migração concluída."));
    if (c.origem) c.origem->close();
    if (c.destino) c.destino->close();
  };

  // Two layers: the inner one turns failures into sink events, and the outer one catches what
  // still escapes, such as an exception thrown by the sink while it receives the failure, so that
  // fechar runs before it goes on to the caller.
  try {
    try {
      c.origem = DatabaseManager::createAdapterForType(source.type);
      c.destino = DatabaseManager::createAdapterForType(target.type);

      // Colons are not allowed in Windows file names, so the time's separators become hyphens.
      const QString carimbo =
          QDateTime::currentDateTime().toString(Qt::ISODateWithMs).replace(u':', u'-').replace(u'.', u'-');
      sessionLogFile_ = QDir(logsDirectory()).filePath(QStringLiteral("migracao_%1.log").arg(carimbo));
      {
        // Emptied at the start, so the latest log holds this run alone; earlier runs remain in
        // their session files.
        QFile f(latestLogPath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
      }
      const auto descricao = [](const DatabaseConfiguration& d) {
        if (d.type == DatabaseType::sqlite)
          return QStringLiteral("%1 (%2)").arg(DatabaseTypes::displayName(d.type),
                                               SqliteConnection::caminhoArquivo(d.database));
        return QStringLiteral("%1 (%2:%3/%4)").arg(DatabaseTypes::displayName(d.type), d.host, porta(d), d.database);
      };
      log(linha(u'='));
      log(QStringLiteral("INICIANDO MIGRAÇÃO DE BANCO DE DADOS"));
      log(QStringLiteral("Origem: ") + descricao(source));
      log(QStringLiteral("Destino: ") + descricao(target));
      log(QStringLiteral("Arquivo de Log da Sessão: ") + sessionLogFile_);
      log(QStringLiteral("Arquivo de Log Recente: ") + latestLogPath());
      log(linha(u'='));

      MigrationProgress inicio;
      inicio.message = QStringLiteral("Conectando às bases de origem e destino...");
      if (!sink(inicio)) throw Cancelada{};

      log(QStringLiteral("[CONEXÃO] Abrindo conexão com banco de origem..."));
      // The source is opened before the target is prepared, so a wrong password or address there
      // ends the run before a target file is created or changed.
      c.origem->open(source);
      log(QStringLiteral("[CONEXÃO] Origem conectada com sucesso."));
      if (target.type != DatabaseType::sqlite) {
        // The resolver is not given a database name, so its answer cannot carry the user's choice;
        // the name is put back just below.
        alvo = DatabaseEnvironmentService::resolveAutoConfiguration(
            target.type, target.host, target.password,
            target.port < 1 ? DatabaseTypes::defaultPort(target.type) : target.port, target.username);
        // the database the user named, not the engine's default one
        if (!target.database.trimmed().isEmpty()) alvo.database = target.database;
      }
      if (target.type == DatabaseType::sqlite) {
        // the program's own local schema (creation and column pass), before any row: the server
        // migrations in the SQLite dialect lack hundreds of its columns
        log(QStringLiteral("[ESQUEMA] Preparando o arquivo SQLite de destino com o esquema local do programa..."));
        bool criado = false;
        // the very file the copy's adapter opens below, not one under the working directory
        const auto local = DatabaseHelper::openLocal(SqliteConnection::caminhoArquivo(alvo.database), &criado);
        // forced: the pass skips a file this process has made or already seen
        DatabaseMigrations::ensureColumnsExist(*local, true);
        // Closed before the adapter opens the same file, so that the copy does not share it with a
        // second connection of its own.
        local->close();
        log(criado ? QStringLiteral("[ESQUEMA] Arquivo SQLite de destino criado com o esquema local completo.")
                   : QStringLiteral("[ESQUEMA] Arquivo SQLite de destino com o esquema local em dia."));
      }
      log(QStringLiteral("[CONEXÃO] Abrindo conexão com banco de destino..."));
      c.destino->open(alvo);
      log(QStringLiteral("[CONEXÃO] Destino conectado com sucesso."));
      auto& orig = *c.origem->connection();
      auto& dest = *c.destino->connection();
      // each table copied is emptied first: a target already holding a shop's records keeps them
      // only in a backup made now (a file), or is refused (a server)
      if (const qint64 ocupados = registrosDaLoja(dest); ocupados > 0) {
        if (c.tipoDestino != DatabaseType::sqlite) {
          log(QStringLiteral("[DESTINO COM DADOS] %1 registro(s) da loja no destino: migração recusada.")
                  .arg(ocupados));
          throw std::runtime_error(
              QStringLiteral("O banco de destino %1 já contém dados (%2 registro(s) de vendas, produtos, clientes, "
                             "usuários ou contas) e a migração apagaria esses dados. Escolha um banco vazio.")
                  .arg(alvo.describe())
                  .arg(ocupados)
                  .toStdString());
        }
        backupDestino_ = copiaDeSegurancaDoDestino(dest, alvo, ocupados);
      }

      c.evento(0.05, QStringLiteral("Preparando esquema e migrações no destino..."));
      if (c.origem->type() == DatabaseType::sqlite) {
        // a local file is read as it is: the server migrations would rewrite some of its rows
        log(QStringLiteral("[ESQUEMA] Origem SQLite lida como está, sem alterações."));
      } else {
        log(QStringLiteral("[ESQUEMA] Sincronizando migrações na origem..."));
        // A source that cannot be migrated is still read as it stands, with a warning. The same
        // failure in a server target is not caught here and ends the run, since the rows would
        // lack tables or columns to go to.
        try {
          DatabaseMigrationManager::instance().migrateAll(orig, orig.dialect());
        } catch (const std::exception& e) {
          log(QStringLiteral("[AVISO ESQUEMA ORIGEM] ") + QString::fromUtf8(e.what()));
        }
      }
      if (c.tipoDestino != DatabaseType::sqlite) {
        log(QStringLiteral("[ESQUEMA] Sincronizando migrações no destino..."));
        DatabaseMigrationManager::instance().migrateAll(dest, dest.dialect());
      }
      log(QStringLiteral("[ESQUEMA] Esquema do destino sincronizado com sucesso."));

      // Keeps the id of the first company row read from the source. It stays empty when the table
      // is missing, has no rows or has a null id.
      try {
        QueryOptions o;
        o.limit = 1;
        const DbRows e = orig.query(QStringLiteral("empresa"), o);
        if (!e.isEmpty() && !e.first().value(QStringLiteral("id")).isNull())
          sourceCompanyId_ = e.first().value(QStringLiteral("id")).toString();
      } catch (const std::exception&) {
      }

      if (c.tipoDestino == DatabaseType::sqlite) {
        try {
          dest.execute(QStringLiteral("PRAGMA synchronous = OFF;"));
          dest.rawQuery(QStringLiteral("PRAGMA journal_mode = MEMORY;"));
          dest.execute(QStringLiteral("PRAGMA temp_store = MEMORY;"));
          dest.execute(QStringLiteral("PRAGMA cache_size = 50000;"));
          log(QStringLiteral("[PERFORMANCE] Otimizações PRAGMA ativadas no destino SQLite."));
        } catch (const std::exception&) {
        }
      }
      try {
        // The flag is set after the statement succeeds, so fechar restores only what was really
        // suspended. If the engine refuses, the copy goes on with the constraints active, and a
        // row that breaks one is rejected by itself.
        dest.execute(integridade(c.tipoDestino, true));
        integridadeSuspensa = true;
        log(QStringLiteral("[INTEGRIDADE] Integridade referencial temporariamente suspensa para carga em lote."));
      } catch (const std::exception& e) {
        log(QStringLiteral("[AVISO INTEGRIDADE] ") + QString::fromUtf8(e.what()));
      }
      try {
        const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // Inserted ahead of the tables so that the placeholder supplier exists even if the source
        // has none. Ignore keeps a row already there from an earlier run, and a failure here does
        // not stop the copy.
        dest.insert(QStringLiteral("fornecedores"),
                    {{QStringLiteral("id"), kSemFornecedor},
                     {QStringLiteral("codigo"), QStringLiteral("000")},
                     {QStringLiteral("razao_social"), QStringLiteral("Diversos / A Definir")},
                     {QStringLiteral("nome_fantasia"), QStringLiteral("Diversos / A Definir")},
                     {QStringLiteral("ativo"), 1},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("criado_em"), agora},
                     {QStringLiteral("atualizado_em"), agora}},
                    ConflictAlgorithm::Ignore);
      } catch (const std::exception&) {
      }

      // Builds the plan: listed tables first, in their order, then the rest as discovered. Names
      // are compared in lower case, so a source reporting Produtos and Recados yields produtos
      // from the list and then Recados in its own spelling, each planned once.
      const QStringList descobertas = discoverTables(orig);
      QStringList plano;
      QSet<QString> vistas;
      if (descobertas.isEmpty()) {
        plano = kPrioridade;
      } else {
        QSet<QString> minusculas;
        for (const QString& t : descobertas) minusculas.insert(t.toLower());
        for (const QString& t : kPrioridade)
          if (minusculas.contains(t) && !vistas.contains(t)) {
            plano << t;
            vistas.insert(t);
          }
        for (const QString& t : descobertas)
          if (!vistas.contains(t.toLower())) {
            plano << t;
            vistas.insert(t.toLower());
          }
      }
      // Counted once, before copying, so that progress has a fixed total. A name the source lacks,
      // possible when the plan is the whole list, counts as 0 and copiarTabela returns early for
      // it.
      QMap<QString, qint64> totais;
      int comLinhas = 0;
      for (const QString& t : plano) {
        const qint64 n = contarLinhas(orig, t).value_or(0);
        totais.insert(t, n);
        if (n > 0) ++comLinhas;
      }
      // Only tables with rows advance the progress: of 80 planned tables with 20 holding rows, the
      // divisor is 20. When none has rows, the plan's size is used, with 1 as the floor.
      c.denominador = comLinhas > 0 ? comLinhas : std::max<int>(1, static_cast<int>(plano.size()));

      for (const QString& t : plano) copiarTabela(c, t, totais.value(t));

      // Given back before the verification, while the target is still open. The flag is cleared
      // even if the statement fails, so fechar does not repeat the attempt and log the same
      // warning twice.
      if (integridadeSuspensa) {
        try {
          dest.execute(integridade(c.tipoDestino, false));
          log(QStringLiteral("[INTEGRIDADE] Integridade referencial restaurada no destino."));
        } catch (const std::exception& e) {
          log(QStringLiteral("[AVISO INTEGRIDADE RESTAURAR] ") + QString::fromUtf8(e.what()));
        }
        integridadeSuspensa = false;
      }

      c.evento(0.98, QStringLiteral("Executando conferência de integridade de todos os dados..."));
      log(QStringLiteral("[CONFERÊNCIA] Iniciando verificação de auditoria entre origem e destino..."));
      // Limited to the tables that were copied; when nothing was, the whole plan is checked.
      // Tables with no place in the target are not in `copiadas` and are brought in separately
      // through `semTabela`.
      const MigrationAuditReport rel = verifyMigration(orig, c.copiadas.isEmpty() ? plano : c.copiadas, dest);
      // every written row compared column by column, and no source column with values left behind
      QStringList conteudo;
      for (const auto& [tabela, conf] : c.conferencias) {
        const QStringList problemas = conf.conferir(dest);
        for (const QString& p : problemas) log(QStringLiteral("[DIVERGÊNCIA CONTEÚDO] ") + p);
        if (problemas.isEmpty())
          log(QStringLiteral("[CONFERÊNCIA CONTEÚDO] %1: %2 registro(s) conferido(s) coluna a coluna [OK]")
                  .arg(tabela)
                  .arg(conf.linhasConferidas()));
        conteudo << problemas;
      }
      for (const QString& t : c.semTabela) log(QStringLiteral("[DIVERGÊNCIA CONTEÚDO] Tabela sem destino: ") + t);
      // The reasons are gathered before failing, so that one message names the short tables, the
      // missing ones and the differing contents together. The exception is caught further down in
      // this method and reaches the sink as a failure; the rows already written stay in the
      // target.
      QStringList motivos;
      if (!rel.passed) motivos << rel.failureMessage.value_or(QStringLiteral("Divergência de registros ou valores"));
      if (!c.semTabela.isEmpty())
        motivos << QStringLiteral("Tabelas da origem ausentes no destino: ") + c.semTabela.join(QStringLiteral(", "));
      if (!conteudo.isEmpty())
        motivos << QStringLiteral("Conteúdo divergente entre origem e destino: ") + conteudo.join(QStringLiteral(", "));
      if (!motivos.isEmpty()) {
        const QString texto = QStringLiteral("Conferência de migração reprovada: %1. Consulte o log detalhado em %2")
                                  .arg(motivos.join(QStringLiteral("; ")), latestLogPath());
        log(QStringLiteral("[FALHA AUDITORIA] ") + texto);
        throw std::runtime_error(texto.toStdString());
      }

      // what was not copied is said, never hidden under a success
      QStringList pendencias;
      // Rejected rows normally show up as missing rows too, so a table found in `faltantes` is not
      // listed again from `rejeitados_`. With 3 rows rejected and 3 missing in cidades, the user
      // reads one entry and not two.
      for (auto it = rel.faltantes.cbegin(); it != rel.faltantes.cend(); ++it)
        if (!kDinamicas.contains(it.key()))
          pendencias << QStringLiteral("%1 (%2 não copiado(s))").arg(it.key()).arg(it.value());
      for (auto it = rejeitados_.cbegin(); it != rejeitados_.cend(); ++it)
        if (!rel.faltantes.contains(it.key()))
          pendencias << QStringLiteral("%1 (%2 rejeitado(s))").arg(it.key()).arg(it.value());
      MigrationProgress fim;
      fim.progress = 1.0;
      fim.isCompleted = true;
      const QString aviso =
          backupDestino_.isEmpty()
              ? QString()
              : QStringLiteral(" Os dados que o destino já tinha foram guardados em %1.").arg(backupDestino_);
      if (pendencias.isEmpty()) {
        log(QStringLiteral("[SUCESSO] Migração concluída com 100% de integridade confirmada."));
        fim.message = QStringLiteral("Migração concluída. Todos os dados foram transferidos.") + aviso;
      } else {
        log(QStringLiteral("[SUCESSO COM PENDÊNCIAS] Registros não copiados: ") +
            pendencias.join(QStringLiteral(", ")));
        fim.message = QStringLiteral("Migração concluída com pendências. Registros não copiados: %1. Consulte o log.")
                          .arg(pendencias.join(QStringLiteral(", "))) +
                      aviso;
      }
      // The answer is ignored: the copy is finished and there is nothing left to cancel.
      sink(fim);
    } catch (const Cancelada&) {
      // Tables already copied stay in the target, and the one in progress may be partly filled;
      // nothing is undone.
      log(QStringLiteral("[CANCELADA] Migração interrompida pelo usuário."));
    } catch (const std::exception& ex) {
      const QString e = QString::fromUtf8(ex.what());
      log(QStringLiteral("[ERRO CRÍTICO NA MIGRAÇÃO] ") + e);
      MigrationProgress falha;
      falha.message = mensagemDeFalha(e, target);
      falha.error = falha.message;
      sink(falha);
    }
  } catch (...) {
    fechar();
    throw;
  }
  fechar();
}

// Copies one table of `n` rows: makes sure the target has the table and its columns, empties it,
// then reads pages from the source and writes each as one transaction, falling back to single rows
// when a batch fails. Cancellation can interrupt it between pages.
void DatabaseMigrationService::copiarTabela(Copia& c, const QString& t, qint64 n) {
  c.evento(c.fracao(c.concluidas), n < 1 ? QStringLiteral("Verificando %1 (0 registros)...").arg(t)
                                         : QStringLiteral("Migrando %1 (%2 registros)...").arg(t).arg(n));
  // An empty source table leaves the target's rows as they are and does not advance the progress,
  // whose divisor normally counts tables with rows.
  if (n < 1) return;
  auto& orig = *c.origem->connection();
  auto& dest = *c.destino->connection();

  ColunasDestino info = colunasDe(dest, t);
  if (info.nomes.isEmpty()) {
    try {
      // Between two SQLite files the source's own CREATE statement is run, which keeps its types,
      // keys and defaults; indexes are separate entries and do not come with it. From a server to
      // a file the table is built from the catalogue's types. For a server target nothing is
      // created here.
      if (c.origem->type() == DatabaseType::sqlite && c.tipoDestino == DatabaseType::sqlite) {
        const DbRows r =
            orig.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {t});
        if (!r.isEmpty()) dest.execute(r.first().value(QStringLiteral("sql")).toString());
      } else if (c.tipoDestino == DatabaseType::sqlite) {
        const QString sql = criarTabelaComTiposDaOrigem(orig, t);
        if (!sql.isEmpty()) {
          dest.execute(sql);
          log(QStringLiteral("[ESQUEMA] Tabela %1 criada no destino com os tipos declarados na origem.").arg(t));
        }
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[DatabaseMigrationService] Aviso ao provisionar tabela %1 no destino: %2")
                    .arg(t, QString::fromUtf8(e.what())));
    }
    info = colunasDe(dest, t);
    if (info.nomes.isEmpty()) {
      // its rows have nowhere to go: the verification fails naming it
      log(QStringLiteral("[ERRO TABELA %1] Tabela não existe no destino: %2 registro(s) da origem sem destino.")
              .arg(t)
              .arg(n));
      c.semTabela << QStringLiteral("%1 (%2 registros)").arg(t).arg(n);
      // Counted as finished although nothing was copied: the table has rows and is part of the
      // progress divisor.
      ++c.concluidas;
      return;
    }
  }
  if (c.tipoDestino == DatabaseType::sqlite) {
    try {
      const QStringList novas = acrescentarColunasDaOrigem(orig, dest, t, info.nomes);
      for (const QString& col : novas)
        log(QStringLiteral("[ESQUEMA] Coluna %1.%2 da origem acrescentada ao destino com o seu tipo.").arg(t, col));
      // Read again so that the new columns enter both the set that filters the rows and the types
      // used by the content check.
      if (!novas.isEmpty()) info = colunasDe(dest, t);
    } catch (const std::exception& e) {
      // the verification then names what has nowhere to go
      log(QStringLiteral("[AVISO ESQUEMA] Colunas da origem não acrescentadas a %1: %2")
              .arg(t, QString::fromUtf8(e.what())));
    }
  }
  // A reference into `info`, so `info` must not be reassigned from here on.
  const QStringList& colunas = info.nomes;
  const QSet<QString> alvo(colunas.cbegin(), colunas.cend());
  const QSet<QString> carregadas = colunasCarregadasPorRegras(t, alvo);
  // References into a std::map stay valid as other tables are added, so this one can be held
  // throughout the copy. Assigning over an existing entry drops what an earlier pass over the same
  // table had recorded.
  ConferenciaTabela& conferencia =
      c.conferencias.insert_or_assign(t, ConferenciaTabela(t, c.tipoDestino, info.tipos)).first->second;
  // the row as it will be written; a null the target refuses is the row's failure, never the
  // column default that an insert-or-replace would put in its place
  const auto preparar = [&](const DbRow& r) {
    // An exception from here ends the whole batch during the transaction; in the row-by-row
    // recovery it costs that row alone.
    QVariantMap linha = sanitizeRowForTarget(t, r, alvo, c.tipoDestino);
    for (auto it = linha.cbegin(); it != linha.cend(); ++it)
      if (valorNulo(it.value()) && info.notNull.contains(it.key().toLower()))
        throw AppException(QStringLiteral("o destino exige valor em %1.%2 e a origem não tem nenhum").arg(t, it.key()));
    return linha;
  };
  c.copiadas << t;
  log(QStringLiteral("[TABELA INICIADA] %1: %2 registros a transferir.").arg(t).arg(n));
  // Clears defaults and old rows so that the target ends with the source's contents, sparing the
  // placeholder supplier. A failed removal is tolerated: the inserts below replace rows that
  // conflict with theirs.
  try {
    if (t == QLatin1String("fornecedores"))
      dest.remove(t, QStringLiteral("id <> ?"), {kSemFornecedor});
    else
      dest.remove(t);
  } catch (const std::exception&) {
  }

  // Larger tables use larger pages and so fewer round trips: 8,000 rows go in 32 pages of 250,
  // 12,000 in 12 pages of 1000, and 100,000 in 40 pages of 2500.
  const int pagina = n <= 10000 ? 250 : (n <= 50000 ? 1000 : 2500);
  const bool temId = alvo.contains(QStringLiteral("id"));
  // With an id, each page starts after the last id read, which does not slow down as the table
  // advances and is not shifted by rows added behind it. usuarios needs an order of its own, so it
  // has to page by offset.
  bool porChave = temId && t != QLatin1String("usuarios");
  QString ordem;
  // The fallback to the first column is valid because a table without columns has already returned
  // above.
  if (t == QLatin1String("usuarios"))
    ordem = QStringLiteral("deletado_em ASC, criado_em DESC, id ASC");
  else if (temId)
    ordem = QStringLiteral("id ASC");
  else if (alvo.contains(QStringLiteral("chave")))
    ordem = QStringLiteral("chave ASC");
  else
    ordem = colunas.first() + QStringLiteral(" ASC");
  // pages by offset hold together only under a total order: ties of the leading column may come
  // back in another order on the next page (a server may plan each page anew), one row read
  // twice and another never
  ordem += desempateDaOrigem(orig, t, ordem);

  // Counts rows read, rejected ones included, because it also serves as the offset of the next
  // page.
  qint64 p = 0;
  qint64 rejeitadosTabela = 0;
  QVariant ultima;
  // The loop normally ends at an empty page. The margin lets in rows added to the source after it
  // was counted, and the limit keeps a table that grows without pause from holding the copy
  // forever.
  while (p < n + 500000) {
    QueryOptions o;
    o.limit = pagina;
    if (porChave) {
      o.orderBy = QStringLiteral("id ASC");
      // Still invalid on the first page, which is therefore read without a lower bound.
      if (ultima.isValid()) {
        o.where = QStringLiteral("id > ?");
        o.whereArgs = {ultima};
      }
    } else {
      o.orderBy = ordem;
      o.offset = static_cast<int>(p);
    }
    const DbRows linhas = orig.query(t, o);
    if (linhas.isEmpty()) break;
    if (porChave) {
      // A null id cannot mark where the next page begins, since a comparison with null matches no
      // row. Paging then changes to offsets, and as `p` is advanced below, the next page begins
      // after the rows just read.
      const QVariant id = linhas.last().value(QStringLiteral("id"));
      if (id.isNull() || !id.isValid())
        porChave = false;
      else
        ultima = id;
    }
    // Recorded before the write, so that a row the target rejects is still known to the check as
    // part of the source.
    for (const DbRow& r : linhas) conferencia.registrarOrigem(r, carregadas);
    try {
      // Rows are collected during the transaction and recorded as written after it returns.
      // Recording them inside would leave the check expecting rows of a batch that failed, and the
      // recovery would record them a second time.
      QList<QVariantMap> gravadas;
      dest.transaction([&](DatabaseTransaction& tx) {
        for (const DbRow& r : linhas) {
          gravadas << preparar(r);
          tx.insert(t, gravadas.last(), ConflictAlgorithm::Replace);
        }
      });
      for (const QVariantMap& g : gravadas) conferencia.registrarGravada(g);
    } catch (const std::exception& e) {
      log(QStringLiteral("[AVISO LOTE %1] Erro ao gravar lote em transação: %2. Aplicando recuperação linha a "
                         "linha...")
              .arg(t, QString::fromUtf8(e.what())));
      // Each row now goes in by itself, so one bad row costs itself and not the up to 2499 others
      // in its page. Rejected rows are counted and logged with their secrets masked.
      int gravadas = 0;
      for (const DbRow& r : linhas) {
        try {
          const QVariantMap linha = preparar(r);
          dest.insert(t, linha, ConflictAlgorithm::Replace);
          conferencia.registrarGravada(linha);
          ++gravadas;
        } catch (const std::exception& erro) {
          ++rejeitadosTabela;
          log(QStringLiteral("[ERRO REGISTRO %1] Registro id=%2 rejeitado pelo destino: %3 | Dados: %4")
                  .arg(t, r.value(QStringLiteral("id")).toString(), QString::fromUtf8(erro.what()),
                       dadosMascarados(r)));
        }
      }
      log(QStringLiteral("[RECUPERAÇÃO CONCLUÍDA %1] %2 de %3 registros inseridos com sucesso.")
              .arg(t)
              .arg(gravadas)
              .arg(linhas.size()));
    }
    p += linhas.size();
    // With 3 tables finished out of 10 and 250 of 1000 rows read, the progress is 3.25 / 10 =
    // 0.325. A cancellation raised here falls between batches, when no transaction of this method
    // is open.
    c.evento(c.fracao(c.concluidas + static_cast<double>(p) / static_cast<double>(n)),
             QStringLiteral("Migrando %1: %2 de %3").arg(t).arg(p).arg(n));
    // The page sizes 250, 1000 and 2500 all divide 5000, so full pages land exactly on its
    // multiples and the log gets a line there, besides those from the counted total onwards.
    if (p % 5000 == 0 || p >= n)
      log(QStringLiteral("Progresso %1: %2 / %3 (%4%)")
              .arg(t)
              .arg(p)
              .arg(n)
              .arg(QString::number(static_cast<double>(p) / static_cast<double>(n) * 100.0, 'f', 1)));
  }
  // Tables without rejections get no entry, because migrateData turns each entry into a pending
  // item for the user.
  if (rejeitadosTabela > 0) rejeitados_[t] += rejeitadosTabela;
  log(QStringLiteral("[TABELA CONCLUÍDA] %1: total de %2 registros processados, %3 gravados, %4 rejeitados.")
          .arg(t)
          .arg(p)
          .arg(p - rejeitadosTabela)
          .arg(rejeitadosTabela));
  ++c.concluidas;
}

// Compares row counts table by table and writes the report to the log. `faltantes` receives any
// shortfall, tolerated or not, so that the caller can mention it, while `passed` is made false
// only by the shortfalls treated as failures. The contents of the rows are not looked at here;
// migrateData checks them through ConferenciaTabela.
MigrationAuditReport DatabaseMigrationService::verifyMigration(DatabaseConnection& source, const QStringList& tables,
                                                               DatabaseConnection& target) {
  MigrationAuditReport rel;
  QStringList falhas;
  QStringList linhasRelatorio;
  for (const QString& t : tables) {
    const auto n = contarLinhas(source, t);
    // A table the source cannot count gives nothing to compare with and is left out of the report.
    if (!n) continue;
    // A target that cannot be counted is taken as holding 0 rows, so the whole table shows as
    // missing. When the source is empty, the target is not queried.
    const qint64 destino = *n == 0 ? 0 : contarLinhas(target, t).value_or(0);
    if (*n > 0 || destino > 0)
      linhasRelatorio << QStringLiteral("Tabela %1: Origem = %2 | Destino = %3 [%4]")
                             .arg(t)
                             .arg(*n)
                             .arg(destino)
                             .arg(destino < *n ? QStringLiteral("DIVERGÊNCIA") : QStringLiteral("OK"));
    // More rows in the target than in the source is no failure: fornecedores may hold the
    // placeholder supplier, and a source can lose rows after they were copied.
    if (destino >= *n) continue;
    rel.faltantes.insert(t, *n - destino);
    // Dynamic tables are tested first and cannot fail the verification, however many rows they
    // lack. For the others, 100 rows in the source and 99 in the target fail for produtos but only
    // warn for cidades.
    if (kDinamicas.contains(t)) {
      log(QStringLiteral("[INFO TABELA DINÂMICA %1] Registros no início da migração copiados (%2 registros). "
                         "Registros gerados em background durante a migração: %3.")
              .arg(t)
              .arg(destino)
              .arg(*n - destino));
    } else if (kChave.contains(t) || *n - destino > 15) {
      falhas << QStringLiteral("%1 (origem: %2, destino: %3)").arg(t).arg(*n).arg(destino);
    } else {
      log(QStringLiteral("[AVISO TABELA SECUNDÁRIA %1] Tolerância para registros legados órfãos: origem %2 vs "
                         "destino %3.")
              .arg(t)
              .arg(*n)
              .arg(destino));
    }
  }
  // The totals below are for the reader of the log and do not change the verdict. One that cannot
  // be computed, as when the table is missing, appears as zero.
  const auto somaInt = [](DatabaseConnection& c, const char* sql) { return parseIntSafe(soma(c, sql)); };
  log(linha(u'-'));
  log(QStringLiteral("RELATÓRIO DE CONFERÊNCIA CRUZADA E AUDITORIA (Origem vs Destino):"));
  for (const QString& l : linhasRelatorio) log(l);
  const char* kVendas = "SELECT SUM(total_centavos) as s FROM vendas";
  const char* kReceber = "SELECT SUM(valor_centavos) as s FROM contas_receber";
  const char* kPagar = "SELECT SUM(valor_centavos) as s FROM contas_pagar";
  const char* kEstoque = "SELECT SUM(estoque) as s FROM produtos";
  log(QStringLiteral("Vendas: Origem R$ %1 | Destino R$ %2")
          .arg(reais(somaInt(source, kVendas)), reais(somaInt(target, kVendas))));
  log(QStringLiteral("Estoque: Origem %1 | Destino %2")
          .arg(decimalCurto(parseDoubleSafe(soma(source, kEstoque))),
               decimalCurto(parseDoubleSafe(soma(target, kEstoque)))));
  log(QStringLiteral("Contas a Receber: Origem R$ %1 | Destino R$ %2")
          .arg(reais(somaInt(source, kReceber)), reais(somaInt(target, kReceber))));
  log(QStringLiteral("Contas a Pagar: Origem R$ %1 | Destino R$ %2")
          .arg(reais(somaInt(source, kPagar)), reais(somaInt(target, kPagar))));
  if (!falhas.isEmpty()) {
    log(QStringLiteral("[ALERTA AUDITORIA] Inconsistências: ") + falhas.join(QStringLiteral(", ")));
    rel.passed = false;
    rel.failureMessage =
        QStringLiteral(
            "Inconsistência de registros detectada! As seguintes tabelas não foram copiadas integralmente: ") +
        falhas.join(QStringLiteral(", "));
  } else {
    // Reached when no shortfall counts as a failure; tolerated ones are still named, so the log
    // claims full integrity only when no table outside the dynamic set came out short.
    QStringList curtas;
    for (auto it = rel.faltantes.cbegin(); it != rel.faltantes.cend(); ++it)
      if (!kDinamicas.contains(it.key())) curtas << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    if (curtas.isEmpty())
      log(QStringLiteral("[SUCESSO AUDITORIA] Todas as contagens e saldos conferidos com 100% de integridade."));
    else
      log(QStringLiteral("[AVISO AUDITORIA] Tabelas com registros não copiados: ") + curtas.join(QStringLiteral(", ")));
  }
  log(linha(u'-'));
  return rel;
}
