#include "services/auth/login_tentativas.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "repositories/configuracao_repository.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <mutex>
#include "core/utils/trava.h"

namespace {

const QString kTabela = QStringLiteral("login_tentativas");

QString iso(const QDateTime& t) { return DateFormatter::toIsoString(t); }

}  // namespace

LoginTentativas::LoginTentativas(std::shared_ptr<Database> db, int limite, int bloqueioSegundos)
    : db_(std::move(db)), limite_(limite < 1 ? 1 : limite), bloqueioSegundos_(bloqueioSegundos) {}

QByteArray LoginTentativas::segredo() const {
  const EscopoDeOperacao porta = EscopoDeOperacao::sistema(QStringLiteral("contagem de tentativas de senha"));
  const std::shared_ptr<Database>& db = db_;
  static Trava mutex{"login_tentativas:mutex"};
  static QHash<QString, QByteArray> lidos;  // per database file: decrypting costs a key derivation
  const QString onde = db->path();
  {
    std::lock_guard lock(mutex);
    if (const auto it = lidos.constFind(onde); it != lidos.constEnd()) return *it;
  }
  // read and written with no lock of ours held; two threads at once read the same stored secret
  ConfiguracaoRepository repo(db);
  QString valor = repo.get(kChaveSegredo);
  if (valor.isEmpty()) {
    QByteArray novo(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(novo.data()), novo.size() / 4);
    // the first terminal writes it; the others read that one, so every terminal counts alike
    db->rawUpdate(QStringLiteral("INSERT OR IGNORE INTO configuracoes (chave, valor) VALUES (?, ?)"),
                  {kChaveSegredo, ConfiguracaoRepository::toStored(kChaveSegredo, QString::fromLatin1(novo.toHex()))});
    valor = repo.get(kChaveSegredo);
  }
  if (valor.isEmpty()) {
    // a value this machine cannot decipher: its stored form still keys every terminal alike
    const DbRows r = db->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {kChaveSegredo});
    if (!r.isEmpty()) valor = r.first().value(QStringLiteral("valor")).toString();
  }
  const QByteArray chave = valor.toUtf8();
  std::lock_guard lock(mutex);
  lidos.insert(onde, chave);
  return chave;
}

QString LoginTentativas::hashCurto(const QString& login) const {
  // keyed by this installation's secret: the typed text (often a password) cannot be
  // recovered from the table by trying words
  const QByteArray h =
      QMessageAuthenticationCode::hash(login.trimmed().toLower().toUtf8(), segredo(), QCryptographicHash::Sha256);
  return QString::fromLatin1(h.toHex().left(32));
}

QString LoginTentativas::chave(const QString& empresaId, const QString& login) const {
  return empresaId + QStringLiteral("|k:") + hashCurto(login);
}

QString LoginTentativas::chave(const QString& empresaId, const QString& login, const QString& porta,
                               const QString& terminal) const {
  const QByteArray onde = QCryptographicHash::hash((porta + u'@' + terminal).toUtf8(), QCryptographicHash::Sha256);
  return empresaId + QStringLiteral("|p:") + QString::fromLatin1(onde.toHex().left(16)) + QStringLiteral("|k:") +
         hashCurto(login);
}

QString LoginTentativas::mensagemBloqueio(qint64 segundos) {
  const qint64 minutos = (segundos + 59) / 60;
  return QStringLiteral("Muitas tentativas de login sem sucesso. Tente novamente em %1 %2.")
      .arg(minutos)
      .arg(minutos == 1 ? QStringLiteral("minuto") : QStringLiteral("minutos"));
}

void LoginTentativas::garantirTabela() const {
  const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("tabela das tentativas de senha"));
  try {
    db_->execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS login_tentativas (chave TEXT PRIMARY KEY, falhas INTEGER NOT NULL DEFAULT 0, "
        "bloqueado_ate TEXT, atualizado_em TEXT)"));
  } catch (const DatabaseException&) {
    // another terminal may be creating it at this moment; the statements below tell
  }
}

bool LoginTentativas::reservar(const QString& chave) const {
  const EscopoDeOperacao porta = EscopoDeOperacao::sistema(QStringLiteral("contagem de tentativas de senha"));
  garantirTabela();
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  const QString agoraIso = iso(agora);
  const QString ate = iso(agora.addSecs(bloqueioSegundos_));
  // a lock that ran out starts a fresh count
  db_->rawUpdate(QStringLiteral("UPDATE login_tentativas SET falhas = 0, bloqueado_ate = NULL "
                                "WHERE chave = ? AND bloqueado_ate IS NOT NULL AND bloqueado_ate <= ?"),
                 {chave, agoraIso});
  // One statement decides: every engine locks the row and checks the condition on its
  // latest version. The lock is written with the place that fills the count. The lock is
  // assigned first: some engines let later assignments see earlier ones.
  const QString reserva = QStringLiteral(
      "UPDATE login_tentativas SET bloqueado_ate = CASE WHEN falhas + 1 >= ? THEN ? ELSE NULL END, "
      "falhas = falhas + 1, atualizado_em = ? WHERE chave = ? AND bloqueado_ate IS NULL AND falhas < ?");
  for (int vez = 0; vez < 2; ++vez) {
    if (db_->rawUpdate(reserva, {limite_, ate, agoraIso, chave, limite_}) == 1) return true;
    if (vez > 0) break;
    // no row yet; when another terminal wrote it first, the UPDATE is tried again
    const QVariant lock = limite_ <= 1 ? QVariant(ate) : QVariant();
    if (db_->rawUpdate(QStringLiteral("INSERT OR IGNORE INTO login_tentativas (chave, falhas, bloqueado_ate, "
                                      "atualizado_em) VALUES (?, 1, ?, ?)"),
                       {chave, lock, agoraIso}) == 1) {
      return true;
    }
  }
  // a full count without a lock (the limit was lowered since) gets one now
  db_->rawUpdate(QStringLiteral("UPDATE login_tentativas SET bloqueado_ate = ? "
                                "WHERE chave = ? AND bloqueado_ate IS NULL AND falhas >= ?"),
                 {ate, chave, limite_});
  return false;
}

qint64 LoginTentativas::segundosDeBloqueio(const QString& chave) const {
  garantirTabela();
  const DbRows rows =
      db_->rawQuery(QStringLiteral("SELECT bloqueado_ate FROM login_tentativas WHERE chave = ?"), {chave});
  if (rows.isEmpty()) return 0;
  const QDateTime ate =
      QDateTime::fromString(rows.first().value(QStringLiteral("bloqueado_ate")).toString(), Qt::ISODateWithMs);
  const qint64 resta = ate.isValid() ? QDateTime::currentDateTimeUtc().secsTo(ate) : 0;
  return resta > 0 ? resta : 0;
}

void LoginTentativas::liberar(const QString& chave) const {
  const EscopoDeOperacao porta = EscopoDeOperacao::sistema(QStringLiteral("contagem de tentativas de senha"));
  garantirTabela();
  db_->rawUpdate(QStringLiteral("DELETE FROM login_tentativas WHERE chave = ?"), {chave});
  // counts nobody touched for a day are dropped, as are rows of older versions keyed by
  // the typed text or by an unkeyed hash
  const QString ontem = iso(QDateTime::currentDateTimeUtc().addDays(-1));
  db_->rawUpdate(QStringLiteral("DELETE FROM login_tentativas WHERE chave NOT LIKE '%|k:%' OR "
                                "((atualizado_em IS NULL OR atualizado_em < ?) AND (bloqueado_ate IS NULL OR "
                                "bloqueado_ate < ?))"),
                 {ontem, ontem});
}
