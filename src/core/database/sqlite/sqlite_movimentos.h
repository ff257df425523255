#pragma once

#include <sqlite3.h>

#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"

// The two functions the status triggers of a file call, on every connection the program opens to
// it: balcora_sistema() answers whether an operation of the program is open on the calling thread
// (SQLite runs a statement on the thread that steps it), balcora_recusar_movimento(table, column,
// from, to) ends the statement with the refusal the engine error mapping turns into Portuguese.
namespace SqliteMovimentos {

inline void sistema(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int(ctx, EscopoDeOperacao::sistemaAberto() ? 1 : 0);
}

inline void recusar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  QByteArray m(GatilhosMovimentos::kMarcaRecusa);
  for (int i = 0; i < argc; ++i) {
    if (const unsigned char* t = sqlite3_value_text(argv[i])) m += reinterpret_cast<const char*>(t);
    m += '|';
  }
  sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

inline void registrar(sqlite3* db) {
  // not deterministic: the scope changes between statements of one connection
  sqlite3_create_function_v2(db, GatilhosMovimentos::kFuncaoSistema, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                             sistema, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, GatilhosMovimentos::kFuncaoRecusa, 4, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, recusar,
                             nullptr, nullptr, nullptr);
}

}  // namespace SqliteMovimentos
