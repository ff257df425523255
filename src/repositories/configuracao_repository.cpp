#include "repositories/configuracao_repository.h"

#include <QHash>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/log.h"

ConfiguracaoRepository::ConfiguracaoRepository() = default;

ConfiguracaoRepository::ConfiguracaoRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> ConfiguracaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

bool ConfiguracaoRepository::isSecretKey(const QString& chave) {
  const QString k = chave.toLower();
  return k.contains(QStringLiteral("senha")) || k.contains(QStringLiteral("password")) ||
         k.contains(QStringLiteral("token")) || k.contains(QStringLiteral("secret")) ||
         k.contains(QStringLiteral("api_key")) || k.contains(QStringLiteral("apikey"));
}

QString ConfiguracaoRepository::toStored(const QString& chave, const QString& valor) {
  if (!isSecretKey(chave) || valor.isEmpty() || ProtecaoSegredos::isEncrypted(valor)) return valor;
  return ProtecaoSegredos::encrypt(valor, "configuracoes:" + chave.toUtf8());
}

QString ConfiguracaoRepository::fromStored(const QString& chave, const QString& stored) {
  if (!ProtecaoSegredos::isEncrypted(stored)) return stored;
  if (auto clear = ProtecaoSegredos::decrypt(stored, "configuracoes:" + chave.toUtf8())) return *clear;
  Log::warn(QStringLiteral("[CONFIG] A configuração protegida '") + chave +
            QStringLiteral("' não pôde ser lida com a frase de proteção deste computador; "
                           "considerada não configurada."));
  return {};
}

QString ConfiguracaoRepository::toStoredWith(const QString& passphrase, const QString& chave, const QString& valor) {
  if (!isSecretKey(chave) || valor.isEmpty()) return valor;
  return ProtecaoSegredos::encryptWith(passphrase, valor, "configuracoes:" + chave.toUtf8());
}

std::optional<QString> ConfiguracaoRepository::fromStoredWith(const QString& passphrase, const QString& chave,
                                                              const QString& stored) {
  if (!ProtecaoSegredos::isEncrypted(stored)) return stored;
  return ProtecaoSegredos::decryptWith(passphrase, stored, "configuracoes:" + chave.toUtf8());
}

QString ConfiguracaoRepository::get(const QString& chave, const QString& defaultValue) const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"), {chave});
  if (rows.isEmpty()) return defaultValue;
  return fromStored(chave, rows.first().value(QStringLiteral("valor")).toString());
}

void ConfiguracaoRepository::set(const QString& chave, const QString& valor) { set(*db(), chave, valor); }

namespace {

const QString kSenhaEmergencia = QStringLiteral("senha_emergencia");

// A write by the user logged in, not by the program's own work (seeding, sync, the login).
std::optional<QString> usuarioDoAto() {
  if (EscopoDeOperacao::sistemaAberto() || !AuditContext::haUsuarioLogado()) return std::nullopt;
  const std::optional<QString> id = AuditContext::current().usuarioId();
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

}  // namespace

void ConfiguracaoRepository::set(DatabaseExecutor& executor, const QString& chave, const QString& valor) {
  const std::optional<QString> usuario = usuarioDoAto();
  // the emergency password opens the administrator's login: only an administrator, as stored now, sets it
  if (usuario && chave == kSenhaEmergencia) {
    const DbRows u =
        executor.rawQuery(QStringLiteral("SELECT is_admin, ativo FROM usuarios WHERE id = ? LIMIT 1"), {*usuario});
    if (u.isEmpty() || u.first().value(QStringLiteral("is_admin")).toInt() != 1 ||
        u.first().value(QStringLiteral("ativo")).toInt() != 1)
      throw AppException(QStringLiteral("Somente um administrador pode definir a senha de emergência."),
                         QStringLiteral("ACESSO_NEGADO"));
  }
  std::optional<QString> anterior;
  if (usuario) {
    const DbRows r =
        executor.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"), {chave});
    if (!r.isEmpty()) anterior = fromStored(chave, r.first().value(QStringLiteral("valor")).toString());
  }
  executor.insert(QStringLiteral("configuracoes"),
                  {{QStringLiteral("chave"), chave}, {QStringLiteral("valor"), toStored(chave, valor)}},
                  ConflictAlgorithm::Replace);
  // a user's change is on the trail in the same transaction; a secret's value never is
  if (usuario && anterior != valor) {
    const auto mostrado = [&chave](const std::optional<QString>& v) -> QVariant {
      if (!v) return {};
      return isSecretKey(chave) ? QVariant(QStringLiteral("(protegido)")) : QVariant(*v);
    };
    AuditService::instance().logUpdate(
        {{QStringLiteral("chave"), chave}, {QStringLiteral("valor"), mostrado(valor)}},
        {{QStringLiteral("chave"), chave}, {QStringLiteral("valor"), mostrado(anterior)}}, chave,
        QStringLiteral("configuracao"), &executor);
  }
}

void ConfiguracaoRepository::setAll(DatabaseExecutor& executor, const QVariantMap& valores) {
  for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) set(executor, it.key(), it.value().toString());
}

void ConfiguracaoRepository::setAll(const QVariantMap& valores) {
  db()->transaction([&](DatabaseTransaction& tx) {
    setAll(tx, valores);
    // the screens say "salvas" on return: every value is read back before the commit, and a
    // value the table did not keep undoes the whole save
    QHash<QString, QString> lidas;
    for (const DbRow& row : tx.rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes"))) {
      const QString chave = row.value(QStringLiteral("chave")).toString();
      if (valores.contains(chave))
        lidas.insert(chave, fromStored(chave, row.value(QStringLiteral("valor")).toString()));
    }
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it)
      if (!lidas.contains(it.key()) || lidas.value(it.key()) != it.value().toString())
        throw AppException(QStringLiteral("A configuração \"%1\" não foi gravada.").arg(it.key()));
  });
}

QVariantMap ConfiguracaoRepository::getAll() const {
  QVariantMap out;
  for (const DbRow& row : db()->rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes"))) {
    const QString chave = row.value(QStringLiteral("chave")).toString();
    out.insert(chave, fromStored(chave, row.value(QStringLiteral("valor")).toString()));
  }
  return out;
}

bool ConfiguracaoRepository::getPermitirEditarValoresNfe() const {
  const QString v = get(QStringLiteral("nfe_permitir_editar_valores"), QStringLiteral("false"));
  return v.toLower() == QStringLiteral("true") || v == QStringLiteral("1");
}
