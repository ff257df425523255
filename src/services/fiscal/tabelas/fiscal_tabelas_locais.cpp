/*
 * Keeps each fiscal table as one JSON text file and reads or replaces it whole. Reads and writes
 * both go through arquivo, which checks the name and then has pasta find, create and restrict the
 * folder, so even a read may create it. Reading turns a failure into an absent value, while
 * writing throws. The state shared between threads is the folder override, held under one lock.
 */
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <mutex>

#include "core/app_exception.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/owner_only.h"
#include "core/utils/trava.h"

namespace FiscalTabelasLocais {
namespace {

Trava& mutexPastaTabelas() {
  static Trava m{"fiscal_tabelas_locais:m"};
  return m;
}

QString& pastaTabelasDefinida() {
  static QString p;
  return p;
}

// Table names come from the central server's index: letters, digits and "_" only, so a
// name never reaches outside the folder.
bool nomeValido(const QString& nome) {
  static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return forma.match(nome).hasMatch();
}

}  // namespace

void definirPasta(const QString& caminho) {
  std::lock_guard<Trava> trava(mutexPastaTabelas());
  pastaTabelasDefinida() = caminho;
}

QString pasta() {
  QString p;
  {
    // Copied out under the lock, which is released before the disk work below.
    std::lock_guard<Trava> trava(mutexPastaTabelas());
    p = pastaTabelasDefinida();
  }
  if (p.isEmpty()) p = AppStorageService::instance().getBaseDirPath() + QStringLiteral("/fiscal_tabelas");
  if (!QDir().mkpath(p)) throw AppException(QStringLiteral("Não foi possível criar a pasta das tabelas fiscais: ") + p);
  OwnerOnly::restrictFolder(p);
  return p;
}

QString arquivo(const QString& nome) {
  if (!nomeValido(nome)) throw AppException(QStringLiteral("Nome de tabela fiscal inválido: ") + nome);
  return pasta() + QLatin1Char('/') + nome + QStringLiteral(".json");
}

std::optional<QString> ler(const QString& nome) {
  try {
    QFile f(arquivo(nome));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void gravar(const QString& nome, const QString& texto) {
  const QString destino = arquivo(nome);
  // written beside the table and renamed over it once complete
  QSaveFile f(destino);
  if (!f.open(QIODevice::WriteOnly))
    throw AppException(QStringLiteral("Não foi possível gravar a tabela fiscal ") + nome + QStringLiteral(": ") +
                       f.errorString());
  // Narrowed before the first byte is written, so the content does not sit in a file with wider
  // permissions.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = texto.toUtf8();
  // A short write skips the commit; the temporary file is then discarded with f, and the old table
  // stays.
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw AppException(QStringLiteral("Não foi possível gravar a tabela fiscal ") + nome + QStringLiteral(": ") +
                       f.errorString());
  OwnerOnly::restrictFile(destino);
}

QVariantMap lerEstado() {
  const std::optional<QString> texto = ler(QStringLiteral("_estado"));
  if (!texto) return {};
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(texto->toUtf8(), &erro);
  // Broken text and valid JSON that is not an object, such as an array, both give the same empty
  // map as a missing file.
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object().toVariantMap();
}

}  // namespace FiscalTabelasLocais
