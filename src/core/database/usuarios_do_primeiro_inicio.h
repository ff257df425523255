#pragma once

#include <QString>
#include <QStringList>

class Database;
class DatabaseExecutor;

// The users a new file is created with (the administrator and the cashier of the first start,
// passwords in the installation's file). Their ids are the same on every till, so they name no
// one where tills meet: they are never sent, a pulled row of theirs is never applied, and once
// the shop has an administrator of its own (pulled or made) they are retired here, for good.
namespace UsuariosDoPrimeiroInicio {

// The logins the file's creation seeds.
const QStringList& logins();
// Whether `id` is one of theirs.
bool eh(const QString& id);

// Whether the shop has an administrator of its own: active, not deleted, none of these.
bool lojaTemAdministrador(DatabaseExecutor& db);

// When the shop has one: these users are left inactive and deleted (never sent: the other tills
// keep theirs), with a row in the trail, and the initial passwords file goes. A till that never
// got an administrator of its own keeps them. Returns whether any was retired now.
bool aposentarSeALojaTemAdministrador(Database& db);

}  // namespace UsuariosDoPrimeiroInicio
