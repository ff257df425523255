#include "core/database/sqlite/juiz_sqlite.h"

#include <sqlite3.h>

#include <QRegularExpression>

#include "core/database/movimentos_status.h"
#include "core/database/sqlite/sqlite_texto_dobrado.h"

using GuardaDeEscrita::Juizo;

namespace {
// A temporary table lives and dies with its connection and holds nothing of the shop; SQLite's
// own tables (the catalogue a CREATE writes, the sequences) are the engine's.
bool daLoja(const char* tabela, const char* banco) {
  if (!tabela) return false;
  if (banco && sqlite3_stricmp(banco, "temp") == 0) return false;
  return sqlite3_strnicmp(tabela, "sqlite_", 7) != 0;
}

// A change of the file's own structure, as the authorizer names it: "what" and of which object. A
// temporary object has codes of its own and is not one (it lives and dies with its connection).
QString mudancaDeEstrutura(int acao, const char* a, const char* b) {
  const auto nome = [](const char* n) { return n ? QString::fromUtf8(n) : QString(); };
  switch (acao) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
      return QStringLiteral("criação de %1").arg(nome(a));
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
      return QStringLiteral("criação de %1 em %2").arg(nome(a), nome(b));
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
      return QStringLiteral("exclusão de %1").arg(nome(a));
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TRIGGER:
      return QStringLiteral("exclusão de %1 em %2").arg(nome(a), nome(b));
    case SQLITE_ALTER_TABLE:
      return QStringLiteral("alteração de %1").arg(nome(b));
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
      const bool aditiva = acao == SQLITE_CREATE_TABLE || acao == SQLITE_CREATE_VIEW || acao == SQLITE_CREATE_VTABLE ||
                           acao == SQLITE_CREATE_INDEX;
      if (juiz->coletando_->estrutura.isEmpty() || !aditiva) {
        juiz->coletando_->estrutura = std::move(mudanca);
        juiz->coletando_->estruturaAditiva = aditiva;
      }
    }
  if (juiz->coletando_ && acao == SQLITE_DROP_TABLE && a) juiz->largada_ = QString::fromUtf8(a).toLower();
  if (!escrita && acao != SQLITE_READ) return SQLITE_OK;
  if (!daLoja(a, banco)) return SQLITE_OK;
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
