#pragma once

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>

#include "core/database/guarda_de_escrita.h"

struct sqlite3;
struct sqlite3_stmt;

// What SQLite's own parse names of a statement (the tables it writes, its triggers' included, the
// columns it assigns and reads), gathered by the connection's authorizer while the statement is
// prepared: the write guard judges that, never the text.
class JuizSqlite {
 public:
  // Installs the authorizer on `db`, for as long as this object lives.
  explicit JuizSqlite(sqlite3* db);
  ~JuizSqlite();
  JuizSqlite(const JuizSqlite&) = delete;
  JuizSqlite& operator=(const JuizSqlite&) = delete;

  // Prepares the first statement of `utf8` (sqlite3_prepare_v3 with `flags`) and tells in `juizo`
  // what it does; a second statement after it makes the call one the layer cannot judge. Returns
  // SQLite's code; `*st` is null for a text with no statement.
  int preparar(const QByteArray& utf8, unsigned flags, sqlite3_stmt** st, GuardaDeEscrita::Juizo& juizo);
  // One statement of a script from `sql` (its `n` bytes), judged alone; `*resto` is where the next
  // one starts. A script run this way is judged statement by statement, each after the one before it
  // ran (a table it creates is there for the next).
  int prepararUm(const char* sql, int n, sqlite3_stmt** st, const char** resto, GuardaDeEscrita::Juizo& juizo);

  // While one lives, a statement SQLite prepares again during its run (its schema changed) may
  // fire only the triggers' writes `juizo` names: any other fails the run and `desatualizado()` is
  // set, so the caller judges it again.
  class Vigencia {
   public:
    Vigencia(JuizSqlite& juiz, const GuardaDeEscrita::Juizo& juizo);
    ~Vigencia();
    Vigencia(const Vigencia&) = delete;
    Vigencia& operator=(const Vigencia&) = delete;

   private:
    JuizSqlite& juiz_;
    const GuardaDeEscrita::Juizo* anterior_;
  };
  bool desatualizado() const { return desatualizado_; }
  // The connection is closing: the authorizer goes with it.
  void soltar() { db_ = nullptr; }

 private:
  static int autorizar(void* self, int acao, const char* a, const char* b, const char* banco, const char* gatilho);
  void anotar(int acao, const char* a, const char* b, const char* gatilho);
  bool previsto(int acao, const char* a, const char* b, const char* gatilho) const;
  bool substitui(sqlite3_stmt* st);
  // What the prepared statement tells beyond the authorizer: whether it returns rows, whether its
  // insert replaces the stored row.
  void concluir(sqlite3_stmt* st, GuardaDeEscrita::Juizo& juizo);

  sqlite3* db_;
  // the row's columns read since the statement's last assignment (what the next one is made of)
  bool leuDaLinha_ = false;
  // the table the statement drops: its rows go with it as the change of structure, not as a delete
  QString largada_;
  // the statement writes one of SQLite's own tables (the catalogue, the sequences)
  bool catalogo_ = false;
  // the statement is a pragma (judged by its name, whatever SQLite counts it as)
  bool pragma_ = false;
  GuardaDeEscrita::Juizo* coletando_ = nullptr;
  const GuardaDeEscrita::Juizo* vigente_ = nullptr;
  bool desatualizado_ = false;
};

// The same judgement for a server engine, whose statements are the program's SQLite SQL before
// the dialect translates them: each text is prepared (never run) on a SQLite connection in memory
// whose tables copy the server's own, made as a statement first needs them from the columns the
// server's catalogue names. A text SQLite cannot prepare cannot be judged.
class JuizEmMemoria {
 public:
  // The columns of a table on the server, its primary key's marked by `chave` (asked of the
  // server again, not remembered, with `renovar`); none when the server has no such table.
  struct Coluna {
    QString nome;
    bool chave = false;
  };
  using Catalogo = std::function<QList<Coluna>(const QString& tabela, bool renovar)>;

  JuizEmMemoria();
  ~JuizEmMemoria();
  JuizEmMemoria(const JuizEmMemoria&) = delete;
  JuizEmMemoria& operator=(const JuizEmMemoria&) = delete;

  // What `sql` does, judged once per text.
  const GuardaDeEscrita::Juizo& julgar(const QString& sql, const Catalogo& catalogo);
  // The server's structure changed: its tables are copied again as statements need them.
  void esquecer();

 private:
  void abrir();
  sqlite3* db_ = nullptr;
  std::unique_ptr<JuizSqlite> juiz_;
  QHash<QString, GuardaDeEscrita::Juizo> julgados_;
};
