/*
 * Records payment requests twice: as a row in integration_logs and as a line in a text file for
 * the day. registrarInicioRequest inserts a STARTED row whose id must be handed to
 * registrarFimRequest, which completes that same row; registrarLogCompleto writes an already
 * finished operation in one go. Payloads and error messages are masked on the way in, using key
 * names, text patterns and the values given earlier to protegerValores. Database errors raised
 * while writing are caught and logged as warnings, so they do not reach the payment in progress.
 * Reading the rows back depends on a permission.
 */
#include "services/payments/pagamento_logger_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

#include "core/audit/audit_json.h"
#include "core/audit/audit_sanitizer.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/owner_only.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

const QString kLogTabela = QStringLiteral("integration_logs");
const QString kLogMascara = QStringLiteral("[PROTEGIDO]");
// Mercado Pago's published prefix of production access tokens
const QString kLogPrefixoTokenMp = QStringLiteral("APP_USR-");

// Compares the whole key without regard to case: "Token" matches, "token_type" does not. New
// entries must be written in lower case, because only the incoming key is lowered.
bool logChaveSecreta(const QString& chave) {
  static const QStringList chaves{QStringLiteral("authorization"),
                                  QStringLiteral("stone_api_key"),
                                  QStringLiteral("access_token"),
                                  QStringLiteral("token"),
                                  QStringLiteral("client_secret"),
                                  QStringLiteral("secret"),
                                  QStringLiteral("password"),
                                  QStringLiteral("senha"),
                                  QStringLiteral("cvv"),
                                  QStringLiteral("card_number"),
                                  QStringLiteral("pan")};
  return chaves.contains(chave.toLower());
}

// Guards logSegredos, and every use of that set must hold it. Both live inside functions, so they
// are built on first use and do not depend on the order in which static objects are created.
Trava& logMutexSegredos() {
  static Trava m{"pagamento_logger_service:m"};
  return m;
}
QSet<QString>& logSegredos() {
  static QSet<QString> s;
  return s;
}

// Applied to finished text, after any masking by key. Known values go first, then patterns catch
// tokens that were never registered.
QString logMascararTexto(QString t) {
  {
    // the longest first: a value inside another is masked with it
    std::lock_guard lock(logMutexSegredos());
    QStringList valores(logSegredos().begin(), logSegredos().end());
    // With "abcdef" and "abcdef123" both known, replacing the shorter first would leave
    // "[PROTEGIDO]123" and show the end of the longer one.
    std::sort(valores.begin(), valores.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& v : valores) t.replace(v, kLogMascara);
  }
  static const QRegularExpression bearer(QStringLiteral("Bearer\\s+[A-Za-z0-9_\\-.]+"));
  static const QRegularExpression tokenMp(QRegularExpression::escape(kLogPrefixoTokenMp) +
                                          QStringLiteral("[A-Za-z0-9_\\-]+"));
  static const QRegularExpression stone(QStringLiteral("\"stone_api_key\"\\s*:\\s*\"[^\"]+\""));
  static const QRegularExpression access(QStringLiteral("\"access_token\"\\s*:\\s*\"[^\"]+\""));
  // The word Bearer and the token prefix are kept, so the log still shows which kind of credential
  // was sent. The bearer rule comes first and swallows a prefixed token whole.
  t.replace(bearer, QStringLiteral("Bearer [TOKEN_PROTEGIDO]"));
  t.replace(tokenMp, kLogPrefixoTokenMp + QStringLiteral("[TOKEN_PROTEGIDO]"));
  t.replace(stone, QStringLiteral("\"stone_api_key\":\"[PROTEGIDO]\""));
  t.replace(access, QStringLiteral("\"access_token\":\"[PROTEGIDO]\""));
  return t;
}

}  // namespace

PagamentoLoggerService& PagamentoLoggerService::instance() {
  static PagamentoLoggerService s;
  return s;
}

// Each empty argument brings back a default: no database means the one of DatabaseHelper, no clock
// the system's, no folder the application's log folder. The clock is held as a plain pointer and
// not owned, so it must outlive its use here.
void PagamentoLoggerService::configurar(std::shared_ptr<Database> database, Clock* clock, const QString& pastaLogs) {
  // the database replaced is let go after the lock: its last owner closes it
  std::shared_ptr<Database> anterior = std::move(database);
  std::lock_guard lock(mutex_);
  std::swap(database_, anterior);
  clock_ = clock;
  pastaLogs_ = pastaLogs;
}

// Returns a shared copy, so the database stays open for the caller even if configurar replaces it
// meanwhile. The lock is released before DatabaseHelper is called.
std::shared_ptr<Database> PagamentoLoggerService::db() const {
  std::shared_ptr<Database> d;
  {
    std::lock_guard lock(mutex_);
    d = database_;
  }
  return d ? d : DatabaseHelper::instance().database();
}

QDateTime PagamentoLoggerService::agora() const {
  std::lock_guard lock(mutex_);
  // Local time, because it names the day's file and stamps its lines.
  return (clock_ ? *clock_ : Clock::system()).now().toLocalTime();
}

QString PagamentoLoggerService::pasta() const {
  {
    std::lock_guard lock(mutex_);
    if (!pastaLogs_.isEmpty()) return pastaLogs_;
  }
  return AppStorageService::instance().getLogsDirPath();
}

QString PagamentoLoggerService::gerarRequestId() {
  // The first 12 hexadecimal digits of a version 7 UUID hold its time in milliseconds, so these
  // labels sort by time. They are for following a request through the log; the row's key is a
  // separate full UUID.
  return QStringLiteral("REQ-") + UuidUtil::v7().remove(QLatin1Char('-')).left(12).toUpper();
}

// Works in two passes: the sanitizer hides values by key while the structure is still there, then
// the text masking covers what is left in the resulting text. A null payload gives an empty text.
QString PagamentoLoggerService::sanitizarPayload(const QVariant& payload) {
  if (!payload.isValid() || payload.isNull()) return {};
  const AuditSanitizer::Regra regra{&logChaveSecreta, kLogMascara};
  if (payload.typeId() == QMetaType::QString)
    return logMascararTexto(AuditSanitizer::sanitize(payload, regra).toString());
  try {
    return logMascararTexto(AuditJson::dump(AuditJson::fromVariant(AuditSanitizer::sanitize(payload, regra))));
  } catch (const std::exception&) {
    // A payload that cannot be turned into JSON is logged in its plain text form, still through
    // the text masking.
    return logMascararTexto(payload.toString());
  }
}

void PagamentoLoggerService::protegerValores(const QStringList& valores) {
  std::lock_guard lock(logMutexSegredos());
  // Values under six characters after trimming are not registered, as replacing something like
  // "123" everywhere would garble amounts, dates and ids in every later entry. Values must be
  // registered before the text that contains them is logged.
  for (const QString& v : valores)
    if (v.trimmed().size() >= 6) logSegredos().insert(v.trimmed());
}

QString PagamentoLoggerService::mascararTexto(const QString& texto) { return logMascararTexto(texto); }

QString PagamentoLoggerService::arquivoDoDia(const QDateTime& local) const {
  return QDir(pasta()).filePath(
      QStringLiteral("payments-%1.log").arg(local.date().toString(QStringLiteral("yyyy-MM-dd"))));
}

// The caller's text starts with "] ", closing the bracket that is opened here before the time.
void PagamentoLoggerService::escreverLinha(const QString& resto) {
  // the date of the file and of the line are taken together: a request spanning midnight
  // writes its start and its result into two days' files
  const QDateTime t = agora();
  const QString dir = pasta();
  // If the folder or the file cannot be opened, the line is dropped without an error; the database
  // row does not depend on it.
  if (!QDir().mkpath(dir)) return;
  OwnerOnly::restrictFolder(dir);
  QFile f(arquivoDoDia(t));
  // Must be asked before opening, since opening for append creates the file and it would never
  // look new.
  const bool novo = !f.exists();
  if (!f.open(QIODevice::Append | QIODevice::Text)) return;
  f.write(
      (QStringLiteral("[") + t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + resto + QLatin1Char('\n')).toUtf8());
  f.flush();
  f.close();
  // Only a file just created needs its access narrowed to the owner; later lines of the day find
  // it done.
  if (novo) OwnerOnly::restrictFile(f.fileName());
}

// The returned model is complete even when the insert fails. Its id is the logId that
// registrarFimRequest expects.
PagamentoIntegracaoLogModel PagamentoLoggerService::registrarInicioRequest(const Inicio& i) {
  PagamentoIntegracaoLogModel m;
  m.id = UuidUtil::v7();
  m.empresaId = i.empresaId;
  m.provider = i.provider;
  m.operacao = i.operacao;
  m.requestId = i.requestId;
  m.saleId = i.saleId;
  m.paymentAttemptId = i.paymentAttemptId;
  m.terminalId = i.terminalId;
  m.startedAt = agora();
  m.criadoEm = m.startedAt;
  m.httpMethod = i.httpMethod;
  m.endpoint = i.endpoint;
  m.status = QStringLiteral("STARTED");
  m.requestSummary = sanitizarPayload(i.requestPayload);
  try {
    db()->insert(kLogTabela, m.toMap(), ConflictAlgorithm::Replace);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PaymentLogger] Erro ao gravar início do log no SQLite: ") + QString::fromUtf8(e.what()));
  }
  // All five texts go in one arg call, so a percent code in an endpoint, such as "%2F", is not
  // taken for a place to fill.
  escreverLinha(QStringLiteral("] [REQUEST STARTED] [%1] [%2] [%3] %4 %5")
                    .arg(i.requestId, i.provider, i.operacao, i.httpMethod, logMascararTexto(i.endpoint)));
  return m;
}

std::optional<PagamentoIntegracaoLogModel> PagamentoLoggerService::registrarFimRequest(const Fim& f) {
  try {
    const QDateTime fim = agora();
    auto d = db();
    // Only the id comes from the caller, so the start is read from the stored row. A start at
    // 10:00:00.000 and an end at 10:00:01.250 give 1250 ms; with no row or an unreadable date the
    // duration stays null.
    const DbRows antes =
        d->rawQuery(QStringLiteral("SELECT started_at FROM integration_logs WHERE id = ? LIMIT 1"), {f.logId});
    std::optional<qint64> duracao;
    if (!antes.isEmpty()) {
      const QDateTime inicio =
          DateFormatter::parseIsoStringOrNull(antes.first().value(QStringLiteral("started_at")).toString());
      if (inicio.isValid()) duracao = inicio.msecsTo(fim);
    }
    // A timeout takes precedence over the success flag in the status text; the success column
    // still follows the flag alone.
    const QString status =
        f.isTimeout ? QStringLiteral("TIMEOUT") : (f.success ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR"));
    auto op = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    // Optional values that were not given are written as null, replacing what the row held.
    d->update(
        kLogTabela,
        {{QStringLiteral("finished_at"), DateFormatter::toIsoString(fim)},
         {QStringLiteral("duration_ms"), duracao ? QVariant(*duracao) : QVariant()},
         {QStringLiteral("http_status"), f.httpStatus},
         {QStringLiteral("provider_status"), op(f.providerStatus)},
         {QStringLiteral("status"), status},
         {QStringLiteral("success"), f.success ? 1 : 0},
         {QStringLiteral("error_code"), op(f.errorCode)},
         {QStringLiteral("error_message"), f.errorMessage ? QVariant(logMascararTexto(*f.errorMessage)) : QVariant()},
         {QStringLiteral("response_summary"), sanitizarPayload(f.responsePayload)}},
        QStringLiteral("id = ?"), {f.logId});
    // The error text is filled in last, so a "%" sequence inside it cannot be replaced by another
    // value. An unknown duration shows as 0 here, though it is null in the row.
    escreverLinha(QStringLiteral("] [RESULT] ID: %1 | Status: %2 | HTTP: %3 | Duracao: %4ms | Erro: %5")
                      .arg(f.logId, status)
                      .arg(f.httpStatus)
                      .arg(duracao.value_or(0))
                      .arg(logMascararTexto(f.errorMessage.value_or(QStringLiteral("-")))));
    // Read back so the caller gets the start fields together with the result. None means there was
    // no row with that id.
    const DbRows depois = d->rawQuery(QStringLiteral("SELECT * FROM integration_logs WHERE id = ? LIMIT 1"), {f.logId});
    if (depois.isEmpty()) return std::nullopt;
    return PagamentoIntegracaoLogModel::fromMap(depois.first());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PaymentLogger] Erro ao atualizar fim do log: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// For operations with no HTTP request of their own, hence the LOCAL method. The row is inserted
// already finished and never passes through STARTED; the times and duration are the caller's,
// while criadoEm comes from this service's clock.
PagamentoIntegracaoLogModel PagamentoLoggerService::registrarLogCompleto(const Completo& c) {
  PagamentoIntegracaoLogModel m;
  m.id = UuidUtil::v7();
  m.empresaId = c.empresaId;
  m.provider = c.provider;
  m.operacao = c.operacao;
  m.requestId = c.requestId;
  m.saleId = c.saleId;
  m.paymentAttemptId = c.paymentAttemptId;
  m.terminalId = c.terminalId;
  m.startedAt = c.startedAt;
  m.finishedAt = c.finishedAt;
  m.durationMs = c.durationMs;
  m.httpMethod = QStringLiteral("LOCAL");
  m.endpoint = c.endpoint;
  m.httpStatus = c.httpStatus;
  m.providerStatus = c.providerStatus;
  m.status = c.status;
  m.success = c.success;
  m.errorMessage = c.errorMessage ? std::optional<QString>(logMascararTexto(*c.errorMessage)) : std::nullopt;
  m.requestSummary = QString();
  // a TEF client's answer carries card data as much as an HTTP one
  m.responseSummary = c.responseSummary ? sanitizarPayload(*c.responseSummary) : QString();
  m.criadoEm = agora();
  try {
    db()->insert(kLogTabela, m.toMap(), ConflictAlgorithm::Replace);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PaymentLogger] Erro ao gravar log atômico no SQLite: ") + QString::fromUtf8(e.what()));
  }
  // Uses the error message from the model, which is already masked, and not the caller's raw one.
  escreverLinha(QStringLiteral("] [RESULT] REQ: %1 | %2 | %3 | Status: %4 | HTTP: %5 | Duracao: %6ms | Erro: %7")
                    .arg(c.requestId, c.provider, c.operacao, c.status)
                    .arg(c.httpStatus)
                    .arg(c.durationMs)
                    .arg(m.errorMessage.value_or(QStringLiteral("-"))));
  return m;
}

QList<PagamentoIntegracaoLogModel> PagamentoLoggerService::listarLogs(int limite, const QString& empresaId,
                                                                      const QString& provider,
                                                                      const QString& operacao) {
  // Conditions and arguments are added in pairs, because the places in the query are filled by
  // position. Provider and operation are trimmed and put in upper case, so " stone" looks for
  // STONE; a blank filter is left out.
  QStringList where;
  QVariantList args;
  if (!empresaId.isEmpty()) {
    where << QStringLiteral("empresa_id = ?");
    args << empresaId;
  }
  if (!provider.trimmed().isEmpty()) {
    where << QStringLiteral("provider = ?");
    args << provider.trimmed().toUpper();
  }
  if (!operacao.trimmed().isEmpty()) {
    where << QStringLiteral("operacao = ?");
    args << operacao.trimmed().toUpper();
  }
  // the raw requests and answers are for who holds the right; others see none
  if (!GuardaDeAcesso::podeVer(QStringLiteral("PAYMENT_TECH_LOG_VIEW"), db())) return {};
  // Filter values are bound, not written into the query. The limit is an integer placed in the
  // text and raised to at least 0, since SQLite takes a negative limit as no limit at all.
  QString sql = QStringLiteral("SELECT * FROM integration_logs");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  // two requests in one millisecond share criado_em; the time-ordered id keeps the newest first
  sql += QStringLiteral(" ORDER BY criado_em DESC, id DESC LIMIT %1").arg(qMax(0, limite));
  QList<PagamentoIntegracaoLogModel> out;
  for (const DbRow& r : db()->rawQuery(sql, args)) out << PagamentoIntegracaoLogModel::fromMap(r);
  return out;
}
