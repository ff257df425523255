#pragma once

#include <sqlite3.h>

#include "core/database/texto_dobrado.h"

// dobrar_texto(x): x folded as TextoDobrado::dobrar folds (NULL stays NULL). SQLite has no
// translate() and its parser refuses a REPLACE() nested once per accented letter, so the
// searches call this on every connection the program opens to a file.
namespace SqliteTextoDobrado {

inline constexpr const char* kFuncao = "dobrar_texto";

inline void chamar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const QByteArray dobrado = TextoDobrado::dobrar(QString::fromUtf8(texto, sqlite3_value_bytes(argv[0]))).toUtf8();
  sqlite3_result_text(ctx, dobrado.constData(), static_cast<int>(dobrado.size()), SQLITE_TRANSIENT);
}

inline void registrar(sqlite3* db) {
  sqlite3_create_function_v2(db, kFuncao, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, chamar,
                             nullptr, nullptr, nullptr);
}

}  // namespace SqliteTextoDobrado
