#pragma once

#include "core/database/models/database_configuration.h"

#include <QStringList>

#include <optional>

// The active database configuration, kept as JSON under the per-machine preferences key
// "balcora_database_active_configuration". The password is stored sealed (SecretBox),
// never in clear, and the preferences file is readable by its owner only.
namespace DatabaseConfigurationStore {

inline constexpr const char* kKey = "balcora_database_active_configuration";
inline constexpr const char* kCandidatePasswordsKey = "balcora_database_auto_candidate_passwords";

// The saved configuration; nullopt when none is saved or it cannot be read (logged).
std::optional<DatabaseConfiguration> load();
// The saved configuration, or the local SQLite file when there is none.
DatabaseConfiguration loadOrDefault();
void save(const DatabaseConfiguration& configuration);
void clear();

// Further passwords the automatic configuration tries after the given one; empty unless
// the operator sets some.
QStringList candidatePasswords();
void setCandidatePasswords(const QStringList& passwords);

// The preferences file; tests point it to a temporary folder ("" restores the default).
void setSettingsPathForTests(const QString& iniPath);
QString settingsPath();

}  // namespace DatabaseConfigurationStore
