#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class Database;

// This machine's device id: the synchronisation sends it and the terminal row is claimed
// by it. It lives in the per-machine preferences, because on a server database every
// terminal shares the settings table; the settings keys `saas_device_id` and
// `local_terminal_device_id` mirror it only when the database is this machine's own file.
namespace DispositivoLocal {

inline const QString kChavePreferencia = QStringLiteral("sincronizacao/device_id");

// Whether the id has the 8-4-4-4-12 hexadecimal form of a UUID.
bool ehUuid(const QString& id);
// Whether `db` is the local SQLite file (not a server shared by several terminals).
bool bancoLocal(const Database& db);

// The id in lower case. Reads the preference; a machine without one adopts the UUID stored
// in `saas_device_id` of its local file (so a terminal keeps the id the server knows), or
// gets a new random one; the preference is then written. On the local file the two
// settings keys are rewritten when `configs` (the settings read beforehand, or empty to
// read them here) holds another id.
// `novo` is the kind of id a machine without one gets: the synchronisation makes a random
// one, the terminal identity a time-ordered one.
enum class NovoId { v4, v7 };
QString obterOuCriar(const std::shared_ptr<Database>& db, const QVariantMap& configs = {}, NovoId novo = NovoId::v4);

}  // namespace DispositivoLocal
