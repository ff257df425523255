#include "core/database/services/database_configuration_store.h"

#include "core/database/services/database_log.h"
#include "core/database/services/secret_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace DatabaseConfigurationStore {

namespace {

QMutex& mutex() {
  static QMutex m;
  return m;
}

QString& overridePath() {
  static QString p;
  return p;
}

QString defaultPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config");
  return dir + QStringLiteral("/Balcora/balcora.ini");
}

SecretBox box() { return SecretBox(QFileInfo(settingsPath()).absolutePath() + QStringLiteral("/database.key")); }

void restrict(const QString& path) {
  if (QFile::exists(path)) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeValue(const char* key, const QString& value) {
  {
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(QLatin1String(key), value);
    s.sync();
  }
  restrict(settingsPath());
}

QString readValue(const char* key) {
  QSettings s(settingsPath(), QSettings::IniFormat);
  return s.value(QLatin1String(key)).toString();
}

}  // namespace

QString settingsPath() {
  const QString p = overridePath();
  return p.isEmpty() ? defaultPath() : p;
}

void setSettingsPathForTests(const QString& iniPath) {
  QMutexLocker lock(&mutex());
  overridePath() = iniPath;
}

std::optional<DatabaseConfiguration> load() {
  QMutexLocker lock(&mutex());
  const QString raw = readValue(kKey);
  if (raw.trimmed().isEmpty()) return std::nullopt;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    databaseLog(QStringLiteral("[DatabaseManager] Configuração de banco salva ilegível (%1); usando SQLite local.")
                    .arg(err.errorString()));
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  DatabaseConfiguration c = DatabaseConfiguration::fromMap(o.toVariantMap());
  c.password.clear();
  const QString sealed = o.value(QStringLiteral("passwordProtected")).toString();
  if (!sealed.isEmpty()) {
    if (auto plain = box().open(sealed)) {
      c.password = *plain;
    } else {
      databaseLog(QStringLiteral("[DatabaseManager] Senha do banco salva não pôde ser lida nesta máquina."));
    }
  }
  return c;
}

DatabaseConfiguration loadOrDefault() { return load().value_or(DatabaseConfiguration::defaultSqlite()); }

void save(const DatabaseConfiguration& configuration) {
  QMutexLocker lock(&mutex());
  QJsonObject o = QJsonObject::fromVariantMap(configuration.toMap());
  if (!configuration.password.isEmpty())
    o.insert(QStringLiteral("passwordProtected"), box().seal(configuration.password));
  writeValue(kKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void clear() {
  QMutexLocker lock(&mutex());
  QSettings s(settingsPath(), QSettings::IniFormat);
  s.remove(QLatin1String(kKey));
  s.sync();
}

QStringList candidatePasswords() {
  QMutexLocker lock(&mutex());
  const QString sealed = readValue(kCandidatePasswordsKey);
  if (sealed.isEmpty()) return {};
  const auto plain = box().open(sealed);
  if (!plain) return {};
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(plain->toUtf8()).array()) out << v.toString();
  return out;
}

void setCandidatePasswords(const QStringList& passwords) {
  QMutexLocker lock(&mutex());
  if (passwords.isEmpty()) {
    writeValue(kCandidatePasswordsKey, QString());
    return;
  }
  const QString json =
      QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(passwords)).toJson(QJsonDocument::Compact));
  writeValue(kCandidatePasswordsKey, box().seal(json));
}

}  // namespace DatabaseConfigurationStore
