#pragma once

#include <QString>

// A fresh local database for a test without paying for its creation each time: the program's
// own creation runs once per test program build (and initial-password setting), into a file kept
// in the temporary folder; every test gets a copy of it and the helper points at the copy.
// Tests of the creation itself (schema, seeding, initial passwords, start-up) open their file
// fresh instead. A file already at the path is opened as it stands.
namespace BancoModelo {

void usarCopia(const QString& caminho);

}  // namespace BancoModelo
