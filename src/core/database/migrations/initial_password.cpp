#include "core/database/migrations/initial_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"
#include "core/storage/app_storage_service.h"
#include "core/security/password_security_service.h"

namespace InitialPassword {

namespace {

QString gerar() {
  static const QString alfabeto = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
  QString out;
  for (int i = 0; i < 16; ++i) {
    out.append(alfabeto.at(static_cast<int>(QRandomGenerator::system()->bounded(alfabeto.size()))));
  }
  return out;
}

}  // namespace

QString arquivoPara(const QString& dbPath) {
  if (dbPath == QLatin1String(":memory:")) return {};
  if (dbPath.isEmpty()) {
    return QDir(AppStorageService::instance().getConfigDirPath()).filePath(QStringLiteral("senha_inicial.txt"));
  }
  return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("config/senha_inicial.txt"));
}

QString obter(const QString& dbPath) {
  const QString doAmbiente = qEnvironmentVariable(kEnvVar);
  if (!doAmbiente.isEmpty()) return doAmbiente;

  const QString arquivo = arquivoPara(dbPath);
  if (arquivo.isEmpty()) return gerar();

  QFile existente(arquivo);
  if (existente.open(QIODevice::ReadOnly)) {
    const QString lida = QString::fromUtf8(existente.readAll()).trimmed();
    if (!lida.isEmpty()) return lida;
  }

  const QString senha = gerar();
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QFile out(arquivo);
  // created empty and restricted before the secret is written
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw AppException(QStringLiteral("Não foi possível gravar a senha inicial em %1").arg(arquivo));
  }
  out.write(senha.toUtf8());
  out.write("\n");
  out.close();
  SchemaSupport::log(QStringLiteral("[DatabaseMigrations] Senha inicial dos usuários gravada em: %1").arg(arquivo));
  return senha;
}

}  // namespace InitialPassword

namespace DatabaseMigrations {

// The installation's initial password is stored in the system's Argon2id form.
QString hashSenhaInicial(const QString& senha) { return PasswordSecurityService::instance().hashPassword(senha); }

}  // namespace DatabaseMigrations
