#include "core/database/migrations/initial_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"
#include "core/security/password_security_service.h"
#include "core/storage/app_storage_service.h"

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
  // a server's database is named by its address ("postgresql://user@host/db"), not a file: its
  // passwords are the installation's, never in a folder made from the address under the working one
  if (dbPath.isEmpty() || dbPath.contains(QLatin1String("://"))) {
    return QDir(AppStorageService::instance().getConfigDirPath()).filePath(QStringLiteral("senha_inicial.txt"));
  }
  return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("config/senha_inicial.txt"));
}

namespace {

const QString kRotuloAdmin = QStringLiteral("admin:");
const QString kRotuloOperador = QStringLiteral("operador:");

}  // namespace

Senhas obterSenhas(const QString& dbPath) {
  Senhas s;
  const QString doAmbiente = qEnvironmentVariable(kEnvVar);
  const QString arquivo = arquivoPara(dbPath);
  if (arquivo.isEmpty()) return {doAmbiente.isEmpty() ? gerar() : doAmbiente, gerar()};

  QStringList linhas;
  QFile existente(arquivo);
  if (existente.open(QIODevice::ReadOnly)) {
    linhas = QString::fromUtf8(existente.readAll()).split(u'\n');
    existente.close();
  }
  bool primeira = true;
  for (const QString& bruta : linhas) {
    const QString linha = bruta.trimmed();
    if (linha.isEmpty()) continue;
    if (linha.startsWith(kRotuloAdmin)) {
      s.admin = linha.mid(kRotuloAdmin.size()).trimmed();
    } else if (linha.startsWith(kRotuloOperador)) {
      s.operador = linha.mid(kRotuloOperador.size()).trimmed();
    } else if (primeira) {
      s.admin = linha;  // an older file: the administrator's password alone
    }
    primeira = false;
  }

  // what is missing is made now and written beside what is there; the variable's
  // password never goes to the file
  QStringList novas;
  if (doAmbiente.isEmpty() && s.admin.isEmpty()) {
    s.admin = gerar();
    novas << kRotuloAdmin + u' ' + s.admin;
  }
  if (s.operador.isEmpty()) {
    s.operador = gerar();
    novas << kRotuloOperador + u' ' + s.operador;
  }
  if (!doAmbiente.isEmpty()) s.admin = doAmbiente;
  if (novas.isEmpty()) return s;

  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QFile out(arquivo);
  // opened and restricted before the secret is written
  if (!out.open(QIODevice::WriteOnly | QIODevice::Append) ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw AppException(QStringLiteral("Não foi possível gravar a senha inicial em %1").arg(arquivo));
  }
  if (out.size() > 0 && !linhas.isEmpty() && !linhas.last().isEmpty()) out.write("\n");
  out.write(novas.join(u'\n').toUtf8());
  out.write("\n");
  out.close();
  SchemaSupport::log(QStringLiteral("[DatabaseMigrations] Senha inicial dos usuários gravada em: %1").arg(arquivo));
  return s;
}

QString obter(const QString& dbPath) {
  const QString doAmbiente = qEnvironmentVariable(kEnvVar);
  if (!doAmbiente.isEmpty()) return doAmbiente;
  return obterSenhas(dbPath).admin;
}

}  // namespace InitialPassword

namespace DatabaseMigrations {

// The installation's initial password is stored in the system's Argon2id form.
QString hashSenhaInicial(const QString& senha) { return PasswordSecurityService::instance().hashPassword(senha); }

}  // namespace DatabaseMigrations
