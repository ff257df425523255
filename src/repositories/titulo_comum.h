#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "core/database/interfaces/database_executor.h"

class OutboxPort;

// What the two title repositories share: the column filter, the search clause, the
// cancellation and the repair pass.
namespace TituloComum {

struct Tabela {
  QString nome;         // contas_pagar / contas_receber
  QString alias;        // cp / cr
  QString colunaPago;   // valor_pago_centavos / valor_recebido_centavos
  QString colunaParte;  // fornecedor_nome / cliente_nome
  QString parcial, quitado;
  QString entidadeAuditoria, eventoCancelamento, recusaCancelamento;
};

QSet<QString> colunas(DatabaseExecutor& db, const QString& tabela);
// The keys the table has (all of them when the columns cannot be read).
QVariantMap filtrado(DatabaseExecutor& db, const QString& tabela, QVariantMap row);
// " AND (...)" with its three arguments, or nothing for a blank search.
QString clausulaBusca(DatabaseExecutor& db, const Tabela& t, const QString& busca, QVariantList& args);
DbRows pagina(DatabaseExecutor& db, const Tabela& t, int offset, const QString& busca);
int contar(DatabaseExecutor& db, const Tabela& t, const QString& busca);
// The row as it now stands, queued under `operacao`.
void enfileirar(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id,
                const QString& operacao);
bool cancelar(Database& db, OutboxPort& outbox, const Tabela& t, const QString& id, const QString& motivo);

// A receivable whose document was cancelled (an NFS-e cancelled after part or all of it was
// received): what was received stands, nothing more is owed, and once nothing received is in force
// it is cancelled. The SQL condition over the row aliased `alias`; false for payables.
QString condicaoDocumentoCancelado(DatabaseExecutor& db, const QString& tabela, const QString& alias);
bool deDocumentoCancelado(DatabaseExecutor& db, const QString& tabela, const QString& id);
// `outbox`, when given, takes each row the repair moved.
void sanitizar(Database& db, const Tabela& t, OutboxPort* outbox = nullptr);

// "Due before the local day `dia` began", as the title's own overdue rule reads its due date,
// for every form the column holds: a bare date is a local day, a stamp with a zone an instant,
// a stamp without one a local time. `sql` holds three placeholders, bound by `binds`.
struct CondicaoSql {
  QString sql;
  QVariantList binds;
};
CondicaoSql venceAntesDoDia(const QString& coluna, const QDate& dia);

// The list's cards over every title of the table, whatever page the list loaded: what is open
// (balance of titles neither settled nor cancelled), what falls due today, what is overdue
// (due before today with a balance), and what was settled this month. Days are the local ones.
struct Totais {
  qint64 pendente = 0, vencendoHoje = 0, vencido = 0, quitadoNoMes = 0;
  // titles open, overdue, and settled in full this month
  qint64 abertos = 0, vencidos = 0, quitadosNoMes = 0;
};
Totais totais(DatabaseExecutor& db, const Tabela& t, const QDate& hoje);

// An edit from the title's form, in the caller's transaction: only what the form edits is
// written (the paid total, discount, interest, balance, status and payment date come from the
// settlements in force, never from the form's copy), and only over the version the copy was
// read at (merged field by field where the row as read is kept, see VersaoLida). A copy whose
// fields changed since, a title deleted since, or a face value below what the settlements in
// force already paid, is refused with AppException and nothing is written. Returns the rows
// written (0 when the title was never stored); the row is queued.
int atualizarDoFormulario(DatabaseExecutor& tx, OutboxPort& outbox, const Tabela& t, const QString& id,
                          QVariantMap row);

}  // namespace TituloComum
