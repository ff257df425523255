#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

#include "core/utils/trava.h"

class DatabaseExecutor;

// Which way an entity's changes travel.
enum class SyncDirection {
  bidirecional,
  envio,         // sent by the terminals only
  recebimento,   // received from the server only
  somenteLocal,  // never synchronised
  somenteServidor,
  cacheDerivado,
  tecnicaInfra,
};

enum class SyncConflictStrategy { transacaoImutavel, servidorAutoridade, versaoMonotonica };

// One entity known to the synchronisation.
struct SyncEntityDefinition {
  QString key;
  QString label;
  QString localTable;
  QString serverEntity;
  SyncDirection direction = SyncDirection::bidirecional;
  int priority = 1;
  QString icon;  // icon name for the screens
  quint32 color = 0xFF64748B;
  SyncConflictStrategy conflictStrategy = SyncConflictStrategy::versaoMonotonica;
  QString moduleGroup;
  QString description;
  // An `envio` record every terminal of the company keeps too (the cash book, settlements,
  // number voidings): only its writer changes it, the others receive it, a first load included.
  bool todosRecebem = false;
  qint64 localCount = 0;
  qint64 serverCount = 0;
  qint64 pendingCount = 0;

  // Whether rows of the entity travel at all (any direction but local-only and the
  // three that no registered entity uses).
  bool sincroniza() const;
};

// The one list of synchronised entities, built in memory on first use, in a fixed order.
// The local tables of the security, label, cancellation, payment-preference and image
// entities are the English tables the local schema keeps them in, so counts and applied
// changes reach real rows; their Portuguese names remain their keys and server names.
class SyncRegistry {
 public:
  static SyncRegistry& instance();

  // By key, local table, server entity or English alias; any case, blanks trimmed.
  std::optional<SyncEntityDefinition> obter(const QString& name) const;
  QList<SyncEntityDefinition> entidadesSincronizaveis() const;
  qint64 totalPendencias() const;

  void atualizarContagensLocais(DatabaseExecutor& db);
  void atualizarContagensServidor(const QVariantMap& counts);

  static SyncConflictStrategy strategyFor(SyncDirection direction);

  // The central server's contract for two-way rows, which the terminal and the server's stand-in
  // both follow. Every edit of a two-way row raises its version and names the version it was
  // based on. The server takes an edit based on its current version; it refuses one based on an
  // older version, or made before another terminal's later change of the row reached this one,
  // and the terminal then merges its edit field by field against the agreed row (a field changed
  // on both sides keeps the value that reached the server first, the other is listed as a
  // conflict) and sends the merge. Rows whose payload carries no version are not held to it.
  // Two-way entities whose rows are not merged field by field are outside it: see foraDaMescla.
  bool mantemVersoes(const QString& entity) const;
  // Tables never merged field by field: a cash session's totals come from its movements, the
  // settings hold this terminal's own keys, the company is the server's, pictures are files.
  static bool foraDaMescla(const QString& tabela);

 private:
  SyncRegistry();
  const SyncEntityDefinition* find(const QString& lowerName) const;

  mutable Trava mutex_{"SyncRegistry"};
  QList<SyncEntityDefinition> defs_;  // registration order
  QHash<QString, int> index_;         // key (and the payment tables' English names) -> position
};
