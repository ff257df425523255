#pragma once

#include <QString>

// C libraries the login does not need are opened on their first call, through stubs generated from
// the lists in this folder (Linux x86-64; elsewhere they are linked as usual).
namespace CargaTardia {

// Why the library of list `nome` ("pq", "mariadb", "sybdb", "curl", "cups") could not be opened or
// lacks a function; empty while it could, before its first call, or where it is linked directly.
QString falha(const char* nome);

// `texto` followed by that reason, when there is one: the error a caller reports when the library
// handed back nothing.
QString comFalha(const char* nome, const QString& texto);

}  // namespace CargaTardia
