#include "core/database/sqlite/juiz_sqlite.h"

#include <sqlite3.h>

#include <QRegularExpression>

#include "core/database/escopo_de_operacao.h"
#include "core/database/movimentos_status.h"
#include "core/database/sqlite/sqlite_texto_dobrado.h"

using GuardaDeEscrita::Juizo;

namespace {
// SQLite's own tables (the catalogue a CREATE writes, the sequences, the statistics) are the
// engine's: read freely, written only as part of a change of structure.
bool doMotor(const char* tabela) { return tabela && sqlite3_strnicmp(tabela, "sqlite_", 7) == 0; }

// A change of structure, as the authorizer names it: "what" and of which object. A temporary
// object lives with its connection, but takes the place of a register's name or fires on its
// writes just the same.
QString mudancaDeEstrutura(int acao, const char* a, const char* b) {
  const auto nome = [](const char* n) { return n ? QString::fromUtf8(n) : QString(); };
  switch (acao) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
      return QStringLiteral("criação de %1").arg(nome(a));
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
      return QStringLiteral("criação de %1 temporária").arg(nome(a));
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
      return QStringLiteral("criação de %1 em %2").arg(nome(a), nome(b));
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TRIGGER:
      return QStringLiteral("criação de %1 temporário em %2").arg(nome(a), nome(b));
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_VIEW:
      return QStringLiteral("exclusão de %1").arg(nome(a));
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TRIGGER:
      return QStringLiteral("exclusão de %1 em %2").arg(nome(a), nome(b));
    case SQLITE_ALTER_TABLE:
      return QStringLiteral("alteração de %1").arg(nome(b));
    default:
      return {};
  }
}

bool aditiva(int acao) {
  switch (acao) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_INDEX:
      return true;
    default:
      return false;
  }
}

// The pragmas that only read what the program reads of a file: its tables' shape, its checks
// and its settings asked without a value. Any other (a value set, an action run) is a command.
bool pragmaDeLeitura(const char* nome, const char* valor) {
  if (!nome) return false;
  for (const char* leitura : {"table_info", "table_xinfo", "table_list", "index_list", "index_info", "index_xinfo",
                              "foreign_key_list", "foreign_key_check", "quick_check", "integrity_check"})
    if (sqlite3_stricmp(nome, leitura) == 0) return true;
  if (valor) return false;
  for (const char* ajuste : {"user_version",
                             "schema_version",
                             "application_id",
                             "journal_mode",
                             "foreign_keys",
                             "page_size",
                             "page_count",
                             "freelist_count",
                             "max_page_count",
                             "synchronous",
                             "encoding",
                             "data_version",
                             "database_list",
                             "compile_options",
                             "collation_list",
                             "function_list",
                             "module_list",
                             "pragma_list",
                             "busy_timeout",
                             "cache_size",
                             "auto_vacuum",
                             "query_only",
                             "recursive_triggers",
                             "wal_autocheckpoint",
                             "temp_store",
                             "mmap_size",
                             "locking_mode",
                             "secure_delete",
                             "case_sensitive_like",
                             "legacy_alter_table",
                             "writable_schema",
                             "defer_foreign_keys",
                             "ignore_check_constraints",
                             "trusted_schema",
                             "cell_size_check",
                             "automatic_index"})
    if (sqlite3_stricmp(nome, ajuste) == 0) return true;
  return false;
}

// What the statement does to the connection or to the file beyond its tables, named as the
// authorizer tells it; empty for everything else.
// The statement's first word, past blanks and comments.
QByteArray primeiraPalavra(const char* sql) {
  const char* p = sql ? sql : "";
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      p += 2;
      while (*p && !(p[0] == '*' && p[1] == '/')) ++p;
      if (*p) p += 2;
    } else {
      break;
    }
  }
  const char* fim = p;
  while ((*fim >= 'A' && *fim <= 'Z') || (*fim >= 'a' && *fim <= 'z')) ++fim;
  return QByteArray(p, int(fim - p)).toUpper();
}

QString comandoDe(int acao, const char* a, const char* b) {
  const auto nome = [](const char* n) { return n ? QString::fromUtf8(n) : QString(); };
  switch (acao) {
    case SQLITE_PRAGMA:
      if (pragmaDeLeitura(a, b)) return {};
      return b ? QStringLiteral("PRAGMA %1 = %2").arg(nome(a), nome(b)) : QStringLiteral("PRAGMA %1").arg(nome(a));
    case SQLITE_ATTACH:
      return QStringLiteral("ATTACH de outro arquivo");
    case SQLITE_DETACH:
      return QStringLiteral("DETACH de %1").arg(nome(a));
    case SQLITE_TRANSACTION:
      return QStringLiteral("controle de transação (%1)").arg(nome(a));
    case SQLITE_SAVEPOINT:
      return QStringLiteral("ponto de salvamento (%1)").arg(nome(a));
    case SQLITE_ANALYZE:
      return QStringLiteral("ANALYZE");
    case SQLITE_REINDEX:
      return QStringLiteral("REINDEX");
    default:
      return {};
  }
}

Juizo::Operacao operacaoDe(int acao) {
  return acao == SQLITE_INSERT   ? Juizo::Operacao::Insercao
         : acao == SQLITE_UPDATE ? Juizo::Operacao::Alteracao
                                 : Juizo::Operacao::Exclusao;
}
}  // namespace

JuizSqlite::JuizSqlite(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &JuizSqlite::autorizar, this); }

JuizSqlite::~JuizSqlite() {
  if (db_) sqlite3_set_authorizer(db_, nullptr, nullptr);
}

int JuizSqlite::autorizar(void* self, int acao, const char* a, const char* b, const char* banco, const char* gatilho) {
  auto* juiz = static_cast<JuizSqlite*>(self);
  const bool escrita = acao == SQLITE_INSERT || acao == SQLITE_UPDATE || acao == SQLITE_DELETE;
  // the first one named (a table's, before the indexes its keys make), unless a later one takes away
  if (juiz->coletando_ && (juiz->coletando_->estrutura.isEmpty() || juiz->coletando_->estruturaAditiva))
    if (QString mudanca = mudancaDeEstrutura(acao, a, b); !mudanca.isEmpty()) {
      // a trigger made is no addition: it changes what every later write does
      if (juiz->coletando_->estrutura.isEmpty() || !aditiva(acao)) {
        juiz->coletando_->estrutura = std::move(mudanca);
        juiz->coletando_->estruturaAditiva = aditiva(acao);
      }
    }
  if (juiz->coletando_ && acao == SQLITE_PRAGMA) {
    juiz->pragma_ = true;
    // SQLite applies many pragmas as it prepares them, before any judgement of the statement could
    // refuse to run it: outside the program's operations a pragma that sets is denied right here
    if (!pragmaDeLeitura(a, b) && !EscopoDeOperacao::sistemaAberto()) {
      if (juiz->coletando_->comando.isEmpty()) juiz->coletando_->comando = comandoDe(acao, a, b);
      return SQLITE_DENY;
    }
  }
  // an index made is built there and then (SQLite names that REINDEX): the change of structure names it
  if (juiz->coletando_ && juiz->coletando_->comando.isEmpty() &&
      !(acao == SQLITE_REINDEX && !juiz->coletando_->estrutura.isEmpty()))
    juiz->coletando_->comando = comandoDe(acao, a, b);
  if (juiz->coletando_ && acao == SQLITE_DROP_TABLE && a) juiz->largada_ = QString::fromUtf8(a).toLower();
  if (!escrita && acao != SQLITE_READ) return SQLITE_OK;
  if (!a) return SQLITE_OK;
  if (doMotor(a)) {
    // the catalogue written outside a change of structure (writable_schema): told apart once
    // the whole statement is named (concluir)
    if (juiz->coletando_ && escrita && !gatilho) juiz->catalogo_ = true;
    return SQLITE_OK;
  }
  // a temporary table holds nothing of the shop, and only the program's structure operations make one
  if (banco && sqlite3_stricmp(banco, "temp") == 0) return SQLITE_OK;
  // SQLite names the drop's emptying of the table as its delete (no trigger fires on it; a foreign
  // key's cascade onto another table is still that table's write)
  if (juiz->coletando_ && acao == SQLITE_DELETE && !gatilho && !juiz->largada_.isEmpty() &&
      juiz->largada_ == QString::fromUtf8(a).toLower())
    return SQLITE_OK;
  if (juiz->coletando_) {
    juiz->anotar(acao, a, b, gatilho);
  } else if (juiz->vigente_ && escrita && gatilho && banco && sqlite3_stricmp(banco, "main") == 0 &&
             !juiz->previsto(acao, a, b, gatilho)) {
    // the statement prepared again writes what it wrote, but a trigger made since may write more;
    // the engine's own statements inside a run (a full-text index's tables, VACUUM's copy) are
    // prepared outside any trigger
    juiz->desatualizado_ = true;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

void JuizSqlite::anotar(int acao, const char* a, const char* b, const char* gatilho) {
  const QString tabela = QString::fromUtf8(a).toLower();
  if (acao == SQLITE_READ) {
    // what the statement's triggers read is theirs, not the statement's condition
    if (gatilho || !b) return;
    // SQLite resolves each assignment's value just before it names the column assigned
    leuDaLinha_ = true;
    QStringList& colunas = coletando_->lidas[tabela];
    const QString coluna = QString::fromUtf8(b).toLower();
    if (!colunas.contains(coluna)) colunas << coluna;
    return;
  }
  const Juizo::Operacao op = operacaoDe(acao);
  const bool deGatilho = gatilho != nullptr;
  Juizo::Escrita* e = nullptr;
  for (Juizo::Escrita& x : coletando_->escritas)
    if (x.tabela == tabela && x.operacao == op && x.deGatilho == deGatilho) e = &x;
  if (!e) {
    coletando_->escritas.append(Juizo::Escrita{tabela, op, {}, {}, deGatilho});
    e = &coletando_->escritas.last();
  }
  if (acao == SQLITE_UPDATE && b) {
    const QString coluna = QString::fromUtf8(b).toLower();
    if (!e->colunas.contains(coluna)) e->colunas << coluna;
    if (!deGatilho && leuDaLinha_ && !e->calculadas.contains(coluna)) e->calculadas << coluna;
  }
  if (!deGatilho) leuDaLinha_ = false;
}

bool JuizSqlite::previsto(int acao, const char* a, const char* b, const char* gatilho) const {
  const QString tabela = QString::fromUtf8(a).toLower();
  const Juizo::Operacao op = operacaoDe(acao);
  for (const Juizo::Escrita& e : vigente_->escritas) {
    if (e.tabela != tabela || e.operacao != op || e.deGatilho != (gatilho != nullptr)) continue;
    if (acao != SQLITE_UPDATE || !b || e.colunas.contains(QString::fromUtf8(b).toLower())) return true;
  }
  return false;
}

// An insert the engine turns into a delete of the clashing rows first (REPLACE, the statement's
// or the table's own conflict clause): its program deletes, where a plain insert, an ignored
// conflict or an upsert (named as the update it is) does not.
bool JuizSqlite::substitui(sqlite3_stmt* st) {
  const QByteArray explicado = QByteArrayLiteral("EXPLAIN ") + sqlite3_sql(st);
  sqlite3_stmt* ex = nullptr;
  Juizo descartado;
  Juizo* antes = coletando_;
  coletando_ = &descartado;
  const int rc = sqlite3_prepare_v2(db_, explicado.constData(), static_cast<int>(explicado.size()), &ex, nullptr);
  coletando_ = antes;
  // not provable either way: taken as the replace it may be
  if (rc != SQLITE_OK || !ex) {
    sqlite3_finalize(ex);
    return true;
  }
  bool apaga = false;
  while (!apaga && sqlite3_step(ex) == SQLITE_ROW) {
    const char* opcode = reinterpret_cast<const char*>(sqlite3_column_text(ex, 1));
    apaga = opcode && (sqlite3_stricmp(opcode, "Delete") == 0 || sqlite3_stricmp(opcode, "IdxDelete") == 0);
  }
  sqlite3_finalize(ex);
  return apaga;
}

void JuizSqlite::concluir(sqlite3_stmt* st, Juizo& juizo) {
  // SQLite names every ALTER TABLE alike; one that adds a column (one action per statement) only adds
  if (!juizo.estrutura.isEmpty() && !juizo.estruturaAditiva) {
    static const QRegularExpression adicao(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(?:"[^"]*"|`[^`]*`|\[[^\]]*\]|[^\s"`\[]+)\s+ADD\b)"),
        QRegularExpression::CaseInsensitiveOption);
    juizo.estruturaAditiva = adicao.match(QString::fromUtf8(sqlite3_sql(st))).hasMatch();
  }
  // the catalogue written by hand is no structure operation's: the program never does it
  if (catalogo_ && juizo.estrutura.isEmpty() && !sqlite3_stmt_readonly(st))
    juizo.comando = QStringLiteral("gravação no catálogo do banco");
  // what changes the file and names nothing to the authorizer (VACUUM, a copy of it into another
  // file, REINDEX) is a command too; a pragma was judged by its name (the log's mode, even asked,
  // counts as a change to SQLite)
  // (a CREATE that names nothing is one whose object exists under IF NOT EXISTS: it does nothing)
  if (!pragma_ && juizo.comando.isEmpty() && juizo.estrutura.isEmpty() && !juizo.escreve() &&
      !sqlite3_stmt_readonly(st) && primeiraPalavra(sqlite3_sql(st)) != "CREATE")
    juizo.comando = QStringLiteral("comando que regrava o arquivo (VACUUM ou REINDEX)");
  juizo.devolveLinhas = juizo.escreve() && sqlite3_column_count(st) > 0;
  for (const Juizo::Escrita& e : juizo.escritas) {
    if (e.deGatilho || e.operacao != Juizo::Operacao::Insercao || !MovimentosStatus::temColunas(e.tabela)) continue;
    bool alterada = false;
    for (const Juizo::Escrita& x : juizo.escritas)
      alterada = alterada || (!x.deGatilho && x.tabela == e.tabela && x.operacao == Juizo::Operacao::Alteracao);
    if (!alterada && substitui(st)) juizo.substitui = true;
    break;
  }
}

int JuizSqlite::preparar(const QByteArray& utf8, unsigned flags, sqlite3_stmt** st, Juizo& juizo) {
  juizo = Juizo{};
  Juizo* antes = coletando_;
  coletando_ = &juizo;
  leuDaLinha_ = false;
  catalogo_ = false;
  pragma_ = false;
  largada_.clear();
  const char* resto = nullptr;
  int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), flags, st, &resto);
  if (rc == SQLITE_OK && *st && resto && *resto) {
    // whatever follows is only whitespace and comments unless SQLite finds a statement there
    Juizo outro;
    coletando_ = &outro;
    sqlite3_stmt* seguinte = nullptr;
    const int n = static_cast<int>(utf8.constData() + utf8.size() - resto);
    if (sqlite3_prepare_v2(db_, resto, n, &seguinte, nullptr) != SQLITE_OK || seguinte) {
      juizo.variosComandos = true;
      juizo.naoJulgavel = QStringLiteral("vários comandos num só texto não são executados por esta chamada.");
    }
    sqlite3_finalize(seguinte);
  }
  coletando_ = antes;
  if (rc != SQLITE_OK || !*st) return rc;
  concluir(*st, juizo);
  return rc;
}

int JuizSqlite::prepararUm(const char* sql, int n, sqlite3_stmt** st, const char** resto, Juizo& juizo) {
  juizo = Juizo{};
  Juizo* antes = coletando_;
  coletando_ = &juizo;
  leuDaLinha_ = false;
  catalogo_ = false;
  pragma_ = false;
  largada_.clear();
  const int rc = sqlite3_prepare_v2(db_, sql, n, st, resto);
  coletando_ = antes;
  if (rc != SQLITE_OK || !*st) return rc;
  concluir(*st, juizo);
  return rc;
}

JuizSqlite::Vigencia::Vigencia(JuizSqlite& juiz, const Juizo& juizo) : juiz_(juiz), anterior_(juiz.vigente_) {
  juiz_.vigente_ = &juizo;
  juiz_.desatualizado_ = false;
}

JuizSqlite::Vigencia::~Vigencia() { juiz_.vigente_ = anterior_; }

JuizEmMemoria::JuizEmMemoria() { abrir(); }

JuizEmMemoria::~JuizEmMemoria() {
  juiz_.reset();
  if (db_) sqlite3_close_v2(db_);
}

void JuizEmMemoria::abrir() {
  juiz_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteTextoDobrado::registrar(db_);
  juiz_ = std::make_unique<JuizSqlite>(db_);
}

void JuizEmMemoria::esquecer() {
  abrir();
  julgados_.clear();
}

const Juizo& JuizEmMemoria::julgar(const QString& sql, const Catalogo& catalogo) {
  if (auto it = julgados_.constFind(sql); it != julgados_.cend()) return *it;
  // texts with their values spliced in would fill it without end: start over
  if (julgados_.size() >= 4096) julgados_.clear();
  const QByteArray utf8 = sql.toUtf8();
  Juizo juizo;
  static const QRegularExpression semTabela(QStringLiteral(R"(^no such table: (?:main\.)?(\S+)$)"));
  static const QRegularExpression semColuna(QStringLiteral(R"(^(no such column: |table \S+ has no column named ))"));
  bool renovado = false;
  for (int copiadas = 0;; ++copiadas) {
    sqlite3_stmt* st = nullptr;
    const int rc = db_ ? juiz_->preparar(utf8, 0, &st, juizo) : SQLITE_CANTOPEN;
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) break;
    // denied as it was prepared (a pragma that sets): refused as the command it is
    if (!juizo.comando.isEmpty()) break;
    juizo = Juizo{};
    const QString erro = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    const QRegularExpressionMatch m = semTabela.match(erro);
    QList<Coluna> colunas;
    if (m.hasMatch() && copiadas < 64) {
      colunas = catalogo(m.captured(1).toLower(), renovado);
      // not in the server's catalogue of the shop's tables either: a name the server may still find
      // elsewhere (another schema, its own catalogue), so only the server can tell what it does
    } else if (semColuna.match(erro).hasMatch()) {
      // a copy older than a column added since (by another terminal's column pass): made again
      // once; a column the server lacks too is the engine's own error
      if (renovado) break;
      renovado = true;
      esquecer();
      continue;
    }
    if (colunas.isEmpty()) {
      juizo.naoJulgavel = QStringLiteral("o comando não pôde ser lido para conferir o que ele grava.");
      break;
    }
    // a copy of the server's table: its names and key, no types (the text is only prepared)
    const auto nome = [](QString n) {
      return QStringLiteral("\"") + n.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"");
    };
    QStringList definicao, chave;
    for (const Coluna& c : colunas) {
      definicao << nome(c.nome);
      if (c.chave) chave << nome(c.nome);
    }
    if (!chave.isEmpty()) definicao << QStringLiteral("PRIMARY KEY (%1)").arg(chave.join(u','));
    const QByteArray criar =
        QStringLiteral("CREATE TABLE %1 (%2)").arg(nome(m.captured(1)), definicao.join(u',')).toUtf8();
    if (sqlite3_exec(db_, criar.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      juizo.naoJulgavel = QStringLiteral("o comando não pôde ser lido para conferir o que ele grava.");
      break;
    }
  }
  return *julgados_.insert(sql, std::move(juizo));
}
