#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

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

 private:
  SyncRegistry();
  const SyncEntityDefinition* find(const QString& lowerName) const;

  mutable std::mutex mutex_;
  QList<SyncEntityDefinition> defs_;  // registration order
  QHash<QString, int> index_;         // key (and the payment tables' English names) -> position
};
