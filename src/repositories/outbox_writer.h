#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class DatabaseExecutor;

// How a repository queues a change for the central server inside its own transaction.
// The synchronisation service provides it (services/sync_service/outbox_writer.h), so a
// repository never reaches a service itself.
using OutboxWriter = std::function<void(DatabaseExecutor& tx, const QString& tabela, const QString& id,
                                        const QString& operacao, const QVariantMap& row)>;
