#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// Which local tables hold one company's rows: what the wipe for a new company empties.
//
// The synchronised entities' local tables (SyncRegistry) are company tables, except the
// few shared by every company (fixed catalogues, access profiles, label templates, the
// settings and the company row, the logs), which this file lists beside the registry.
// A table the registry does not know is classified by the feature that creates it, with
// a file-scope registration next to its guard:
//   const CompanyTables::Registro kTabelasDoRecurso{CompanyTables::Papel::daEmpresa,
//                                                   {{"recurso_itens", 5}, {"recurso_logs", 6}}};
// so that every table a file holds is either emptied or knowingly kept.
namespace CompanyTables {

enum class Papel {
  daEmpresa,      // one company's rows: emptied by the wipe
  compartilhada,  // shared reference, settings or log rows: kept
};

struct Tabela {
  const char* nome;
  // The relational depth, as the registry's priority (1 for catalogues, rising with
  // depth): the wipe empties deeper tables first.
  int profundidade = 5;
};

// Registers tables the synchronised-entity registry does not list. A table registered
// twice keeps its first registration.
void registrar(Papel papel, std::initializer_list<Tabela> tabelas);

// Registers at static initialisation, beside the guard that creates the tables.
struct Registro {
  Registro(Papel papel, std::initializer_list<Tabela> tabelas) { registrar(papel, tabelas); }
};

// Every company table, deepest first (registry order, then registration order, among
// tables of the same depth); each once.
QStringList tabelasDaEmpresa();

// The tables known to be kept: the registry's shared ones and the registered shared ones.
QStringList tabelasCompartilhadas();

}  // namespace CompanyTables
