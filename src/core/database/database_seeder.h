#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/database/interfaces/database_executor.h"

// The mandatory default rows every open makes sure of, without writing anything twice.
namespace DatabaseSeeder {

// Each group is checked and written alone; a failing group is logged and the next one
// runs. `empresaId` goes into the customer, payment-method, money-account and chart rows
// (NULL when empty).
void garantirDadosPadroesObrigatorios(DatabaseExecutor& db, const QString& empresaId = {});

// The fiscal catalogues' tables and rows (CFOP, CEST, NCM...), imported when a file has none
// and brought to the official tables this version ships; part of the call above.
void garantirCatalogosFiscais(DatabaseExecutor& db);

// The seven standard payment methods with their fixed ids and fiscal codes, for the given timestamp.
QList<QVariantMap> formasPagamentoPadrao(const QString& timestamp);

// The id of a seeded row (a standard category, the default users): the same on every
// installation, derived from the table and the row's natural key (the name, the login), so
// that the installations of one company push one set and each recognises the other's rows.
// A version-7-shaped UUID whose time is a fixed instant.
QString idSemeado(const QString& tabela, const QString& chaveNatural);

// A terminal that joined a company (its first load, a pairing by code) holds the company's
// seeded rows as they came from the server: from then on it adds none of its own on top of them
// (the official chart of accounts) and sends none of its seeded rows again.
inline constexpr const char* kChaveSementesDaEmpresa = "sementes_da_empresa";
bool sementesDaEmpresa(DatabaseExecutor& db);
// Whether `id` is one this seeder gives a row of `tabela` (a payment method's fixed id, idSemeado's).
bool idDeSemente(const QString& tabela, const QString& id);
void marcarSementesDaEmpresa(DatabaseExecutor& db);

// Fixed id of the default customer "Consumidor Final".
inline constexpr const char* kClientePadraoId = "01a0ea8d-c7b3-7004-8487-bef2d1a3b75b";

}  // namespace DatabaseSeeder
