#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/database/interfaces/database_executor.h"

// Creation and idempotent upgrade of the local database's structure.
namespace DatabaseMigrations {

// The schema version a new local file is created at. Stored files and peers rely on it:
// structure added later does not raise it, it raises kStructureRevision below.
inline constexpr int kSchemaVersion = 4;

// The structure revision the column pass brings a file to. Every change to a guard (a new
// table, column or index) raises it by one, so that files made before the change get it at
// their next open. The full pass records it as its last step, only when every guard ran
// without error; the quick check ends early only when the marker columns exist and the
// recorded revision is at least this one.
inline constexpr int kStructureRevision = 71;

// The first revision whose writers book every movement of money in the cash book as it
// happens; an older file's history is booked by the pass that brings it here.
inline constexpr int kLivroCaixaLancadoNaHora = 44;

// The first revision whose supplier note entry stores its payables' origin; an older file's
// payables of a note get it from the note the entry wrote, by the pass that brings it here.
inline constexpr int kContasDeNotaComOrigem = 45;

// The first revision whose writers store a twin's merge pointer in one form (trimmed, lower case)
// and compare it as stored; an older file's pointers are brought to it by the pass that brings it here.
inline constexpr int kPonteirosDeFusaoNormalizados = 60;

// The first revision whose writers keep every user of the shop under one id, its company row's;
// an older file's users under the shop's other ids (the tenant, the central's code, another
// till's placeholder) are brought to it by the pass that brings it here.
inline constexpr int kUsuariosNaEmpresaDaLoja = 64;

// The first revision whose roads that give the till its shop bring its company row to the id its
// document gives (EmpresaDaLoja::levarAoDocumento); an older file is brought there by the pass
// that brings it here, before any session holds its id.
inline constexpr int kEmpresaDaLojaNoDocumento = 69;

// The revision recorded in the file; 0 when none was ever recorded.
int recordedStructureRevision(DatabaseExecutor& db);

// The quick check of the column pass, read only: the marker columns exist and the
// recorded revision is current. When false, the next open changes the file's structure.
bool structureIsCurrent(DatabaseExecutor& db);

// Whether an existing file is one of ours: the base tables with their key columns. Read
// only; the open refuses a file without them before changing anything.
bool hasOwnBaseTables(DatabaseExecutor& db);

// Called before each step of the full pass with the step's subject; an exception thrown by
// it ends the pass there, as if the process had stopped (tests only).
void setColumnPassStepHook(std::function<void(const QString& subject)> hook);

// Creates every base table and first row of a new local file; runs inside the open's
// exclusive transaction, so a failure leaves nothing behind. `dbPath` (the path the
// database object reports) is recorded as ensured, so the column pass of this process
// skips the file it has just created; without it the next column pass claims the creation.
// `whileDeriving` runs in the same transaction while the initial passwords are derived, on
// the tables made so far and before the users are written: work of the first start that
// needs no user row takes the time the derivations take anyway.
void onCreate(DatabaseExecutor& db, int version, const QString& dbPath = {},
              const std::function<void(DatabaseExecutor&)>& whileDeriving = {});

// Brings an older local file to the current version. Runs inside the open's upgrade
// transaction, where table rebuilds cannot switch foreign keys off, so it only asks for
// the forced column pass, which the open runs right after (outside the transaction).
void onUpgrade(DatabaseExecutor& db, int oldVersion, int newVersion);

// The column pass: runs the structure guards when a marker column is missing, when the
// file's recorded structure revision is older than kStructureRevision (or when forced), at
// most once per file and process.
void ensureColumnsExist(Database& db, bool force = false);

// Forgets which files the column pass already handled (on close).
void resetColumnsEnsuredCache();
// Whether the column pass has recorded this path in this process.
bool isColumnsEnsured(const QString& dbPath);

// Whether a structure step called on `db` is left to the database's opening: on a server inside an
// open transaction, where a change of structure commits it (MariaDB) or holds its tables locked to
// its end (PostgreSQL). A local file's change of structure is part of the transaction it runs in.
bool estruturaFicaParaAbertura(DatabaseExecutor& db);

// Guards run after every open, each failure logged by the caller and ignored. Inside a
// transaction on a server it does nothing: the opening made it (estruturaFicaParaAbertura).
void garantirEstruturaFiscal(DatabaseExecutor& db);
// The DF-e distribution's documents, runs and lock, and the manifestation events (a step of the fiscal one).
void garantirEstruturaDfe(DatabaseExecutor& db);
void garantirEstruturaMonitorSessoes(DatabaseExecutor& db);
void reconciliarTotaisCaixasAbertos(DatabaseExecutor& db);

// --- guard conventions ---
// A guard only adds: tables, columns and indexes it finds missing, never dropping or
// rewriting what a file holds. Whoever changes a guard raises kStructureRevision in the same
// change; that is the only way new structure reaches files made before it (the schema
// version stays 4). A new table that is not a synchronised entity's is registered beside
// its guard as one company's rows or as shared (core/database/company_tables.h), so the
// wipe for a new company knows whether to empty it.

// Column names of a table in lower case; empty when the table is missing or the read fails.
QSet<QString> _getTableColumns(DatabaseExecutor& db, const QString& table);

// Variant A: names compared as stored (case-sensitive); every failure swallowed.
void addColumnIfNotExists(DatabaseExecutor& db, const QString& table, const QString& column, const QString& definition);
// Variant B: names compared in lower case; only on an existing table; failures logged.
void addColIfMissing(DatabaseExecutor& db, const QString& table, const QString& column, const QString& definition);
// addColumnIfNotExists for several columns of one table, in order, in one statement text (on
// the local file one recreation of the table for all of them; a server takes them one by one).
void addColumnsIfNotExist(DatabaseExecutor& db, const QString& table,
                          const QList<QPair<QString, QString>>& columnsAndDefinitions);
// addColIfMissing for several columns of one table, in order, likewise in one statement text.
void addColsIfMissing(DatabaseExecutor& db, const QString& table,
                      const QList<QPair<QString, QString>>& columnsAndDefinitions);

// Rebuilds a table whose id column is an integer as a table with a text id, keeping the
// rows and every column of the old table, known to the current form or not, with its values. The rebuild runs in one
// transaction with foreign-key enforcement off around it. Never throws; a failure is logged and leaves the old table
// untouched.
void ensureTableHasTextId(Database& db, const QSet<QString>& existingTables, const QString& table,
                          const QString& createStatement, const QStringList& columns,
                          const QStringList& indexStatements);

// --- structure guards ---

// Purchasing tables, the catch-all supplier, default purchasing settings and the
// performance indexes; records `dbPath` as ensured when given.
void _criarTabelasModuloCompras(DatabaseExecutor& db, const QString& dbPath = {});
void _criarIndicesPerformance(DatabaseExecutor& db);
// Fiscal tables of the fiscal-structure guard (company and fiscal audit trail). The guard
// itself (garantirEstruturaFiscal) also makes the settings, certificate, numbering series,
// reservations, natures of operation, fiscal documents (with their items, payments and
// events) and number voiding tables, and seeds the official natures once per database object.
void _criarTabelasFiscais(DatabaseExecutor& db);
// The IBS/CBS profiles and rules (perfis_fiscais_ibscbs, regras_fiscais_ibscbs), part of the
// fiscal guard.
void criarTabelasIbsCbs(DatabaseExecutor& db);
// The NBS service codes (`nbs`), part of the fiscal guard.
void criarTabelaNbs(DatabaseExecutor& db);
// The service-invoice tables (nfse_dps, nfse, nfse_eventos), the LC 116 service list, the services
// and the work orders with their lines; run by
// the fiscal guard, which seeds the list (insert-or-ignore) once per database object.
void garantirEstruturaNfse(DatabaseExecutor& db, bool semear);
// The CT-e and its child tables (run by the fiscal guard).
void garantirEstruturaCte(DatabaseExecutor& db);
// Official natures still holding the CFOPs and direction they were first seeded with get the
// current ones (a row the user edited is left alone).
void corrigirNaturezasSemeadas(DatabaseExecutor& db);
// The MDF-e and its child tables (run by the fiscal guard).
void garantirEstruturaMdfe(DatabaseExecutor& db);
// Carriers, drivers, vehicles, routes, insurers and trips (a step of the fiscal one).
void garantirEstruturaTransporte(DatabaseExecutor& db);
void semearListaServicosLc116(DatabaseExecutor& db);
void garantirEstruturaCatalogos(DatabaseExecutor& db);
void garantirEstruturaAuditoriaGlobal(DatabaseExecutor& db);
void garantirEstruturaAuditoriaAvancada(DatabaseExecutor& db);

// Guards whose structures come with their own features; the column pass calls them in
// this order.
void garantirIdentidadeGlobalSync(DatabaseExecutor& db);
// The series other terminals' databases took numbers from, filled by the pull (fiscal guard and
// the sync identity step both ensure it: the pull may come before any fiscal operation).
void garantirSeriesOutrosTerminais(DatabaseExecutor& db);
// The outbox's dead letters and the persisted sync log.
void garantirEstruturaFilaSync(DatabaseExecutor& db);
void garantirEstruturaPagamentosIntegrados(DatabaseExecutor& db);
// The payment tables beside the attempts (events, settings, card machines, mode and request
// logs); run by the guard above, and alone where only these tables are wanted.
void garantirTabelasPagamentos(DatabaseExecutor& db);
void garantirEstruturaCancelamento(DatabaseExecutor& db);
void garantirEstruturaConciliacao(DatabaseExecutor& db);
void garantirEstruturaSegurancaEPerfis(DatabaseExecutor& db);
// The security guard's seed alone: the permission catalogue and the built-in profiles with their
// grants (to existing built-in profiles too when `concederAosExistentes`; otherwise only to those
// it creates and to the one that holds every code). A server runs it at every open.
void semearCatalogoDeSeguranca(DatabaseExecutor& db, bool concederAosExistentes);
// What a server gets at every open: that seed, with the codes the other guards seed beside the
// catalogue (each only when missing).
void semearPerfisDoServidor(DatabaseExecutor& db, bool concederAosExistentes);
// The official tPag table in `meios_pagamento_sefaz`, codes already there kept: the catalogues'
// guard runs it on a file, a server's open on the server.
void semearMeiosPagamentoSefaz(DatabaseExecutor& db);
// Every administrator (is_admin, or the login "admin") without the administrator profile gets it:
// at each open, and where an administrator's row is written, so that the first one holds its
// profile at once (`usuarioId`: only that user). Nothing while the profile itself is missing.
void vincularAdministradores(DatabaseExecutor& db, const std::optional<QString>& usuarioId = std::nullopt);
// The administrator profile's own row, written where a shop's first administrator is (kept as it is
// when there already).
void garantirPerfilAdministrador(DatabaseExecutor& db, const QString& criadoEm);
void garantirUnicidadeMultiempresaUsuarios(DatabaseExecutor& db);
// A file recorded before kUsuariosNaEmpresaDaLoja gets its users (and their company scopes) under
// the shop's id: the first company row's; a user of another company row here keeps its own.
void levarUsuariosParaEmpresaDaLoja(DatabaseExecutor& db);
// An index under every column a merge of twins or the move of their references filters by.
void garantirIndicesDeFusao(DatabaseExecutor& db);
// The tables of records that may have twins across terminals: those whose layout holds the merge
// pointer `fundido_em_id`, naming the survivor's identity.
const QStringList& tabelasComPonteiroDeFusao();
// A file recorded before kPonteirosDeFusaoNormalizados gets its merge pointers in the stored form.
void normalizarPonteirosDeFusao(DatabaseExecutor& db);
// Every merge pointer stored in another form brought to the stored one (trimmed, lower case; a
// blank one cleared); a server database's pass runs it when its structure is aligned anew.
void levarPonteirosDeFusaoAFormaGuardada(DatabaseExecutor& db);
// The indexes the hot queries need, made at every open of a file.
void garantirIndicesDeDesempenho(DatabaseExecutor& db);
void garantirEstruturaFiliais(DatabaseExecutor& db);
// Run by the branches guard, in this order; each also runs on its own for its repository.
void garantirEstruturaArmazens(DatabaseExecutor& db);
void garantirEstruturaAjustePerdas(DatabaseExecutor& db);
void garantirSaneamentoENormalizacaoCanonica(DatabaseExecutor& db);
void garantirEstruturaProductImages(DatabaseExecutor& db);
// The counter search's full-text index over the products (SQLite), its triggers, and its rows
// for the products already in the file.
void garantirEstruturaBuscaProdutos(DatabaseExecutor& db);
void garantirEstruturaPromocoes(DatabaseExecutor& db);
void garantirEstruturaEtiquetas(DatabaseExecutor& db);
// The built-in label templates: inserts each one whose row is missing, never changes one
// that exists. `agora` is the ISO-8601 UTC time written into the rows.
void _seedDefaultLabelTemplates(DatabaseExecutor& db, const QString& agora);
void semearOuSincronizarModelosPadrao(DatabaseExecutor& db);
void garantirEstruturaRestaurante(DatabaseExecutor& db);
void garantirEstruturaEntradaMercadorias(DatabaseExecutor& db);
// The per-terminal configuration and telemetry columns of `loja_computadores`; also runs
// the scale-label guard.
void garantirEstruturaTerminaisEControleFiscal(DatabaseExecutor& db);
// The later columns of the numbering series (store, terminal, allocation, note); run by the
// terminals guard and by the fiscal guard.
void garantirColunasSequenciaFiscal(DatabaseExecutor& db);
// Number reservations of fiscal documents (`fiscal_reserva_numero`); run by the terminals
// guard and by the fiscal guard.
void garantirEstruturaReservaNumeroFiscal(DatabaseExecutor& db);
// Scale catalogue (manufacturers, models, communication profiles) and each terminal's scale
// configuration; run by the terminals guard.
void garantirEstruturaCatalogoBalancas(DatabaseExecutor& db);
// Each store's scale-label settings table and the products' scale columns.
void garantirEstruturaEtiquetasBalanca(DatabaseExecutor& db);
void garantirEstruturaNotificacoes(DatabaseExecutor& db);
// The two notification tables and their indexes, each IF NOT EXISTS.
void criarTabelasNotificacoes(DatabaseExecutor& db);
void garantirEstruturaTaxasEAcrescimos(DatabaseExecutor& db);
void garantirEstruturaNumeracaoVendas(DatabaseExecutor& db);
// The counters purchase-order and work-order numbers are taken from, one row per series.
void garantirEstruturaNumeracaoDocumentos(DatabaseExecutor& db);
// The recurring rules' months whose payable was made, one row per rule and month.
void garantirEstruturaCompetenciasRecorrentes(DatabaseExecutor& db);
// Online billing: gateway settings, charges, recurring contracts, customer links.
void garantirEstruturaCobrancaOnline(DatabaseExecutor& db);
// The settlements of payable and receivable titles.
void garantirEstruturaBaixasTitulos(DatabaseExecutor& db);
// A file recorded before kLivroCaixaLancadoNaHora gets its history booked in the cash book, in
// one transaction; a movement already booked is not booked again.
void preencherHistoricoDoLivroCaixa(Database& db);
// A file recorded before kContasDeNotaComOrigem gets the origin of its note entries' payables.
void marcarOrigemDasContasDeNota(Database& db);

// The stored form of the seeded users' initial password; the users feature replaces it
// with the system's password hash.
QString hashSenhaInicial(const QString& senha);

}  // namespace DatabaseMigrations
