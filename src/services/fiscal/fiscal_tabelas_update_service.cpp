/*
 * Brings three fiscal tables up to date from a central server and hands them to the services that
 * use them. After start-up, pool threads first apply what is on disk, then run checks on a timer;
 * several callers asking at once share one check and its outcome. A check reads the index,
 * compares the announced hash with the applied one, and for a table that differs downloads,
 * unpacks, verifies, applies and records it, in that order. Failures before the table loop abort
 * the check, while a failure on one table becomes its status text and the rest go on. One lock
 * guards the address, the listeners and the running-check state, and is not held during network
 * work.
 */
#include "services/fiscal/fiscal_tabelas_update_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <zlib.h>

#include "core/app_exception.h"
#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "platform/http_fetch.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"

// Lower-case hex only: a hash announced in capitals fails the match, and its table is then treated
// as not published.
const char* const TabelaFiscalRemota::_sha = "^[0-9a-f]{64}$";
// The name is appended to the download URL, so the pattern lets no slash or other path piece
// through. The 16 hex digits are checked for form only and are not compared with the announced
// hash.
const char* const TabelaFiscalRemota::_arquivo = "^(ncm|rtc|icms_uf)-[0-9a-f]{16}\\.json\\.gz$";

namespace {

// Non-string values go through QVariant, so a version sent as the number 2024 reads as "2024";
// absent and null both give an empty string.
QString textoDe(const QJsonObject& o, const char* chave) {
  const QJsonValue v = o.value(QLatin1String(chave));
  return v.isString() ? v.toString() : (v.isUndefined() || v.isNull() ? QString() : v.toVariant().toString());
}

// A missing key and a value that is not an array both count as 0, so one size comparison catches
// absent, mistyped and too short lists alike.
int tamanhoLista(const QJsonObject& o, const char* chave) {
  const QJsonValue v = o.value(QLatin1String(chave));
  return v.isArray() ? static_cast<int>(v.toArray().size()) : 0;
}

// Decides where baseUrl() accepts plain http. QUrl::host() gives an IPv6 address without brackets,
// hence "::1".
bool loopback(const QUrl& u) {
  const QString h = u.host().toLower();
  return h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") || h == QLatin1String("::1");
}

}  // namespace

std::optional<TabelaFiscalRemota> TabelaFiscalRemota::fromJson(const QString& nome, const QJsonValue& anuncio) {
  if (!anuncio.isObject()) return std::nullopt;
  const QJsonObject o = anuncio.toObject();
  const QJsonValue total = o.value(QStringLiteral("total_registros"));
  // This comes before the hash and name are looked at because it throws, whereas those only yield
  // nullopt. An absent or null total passes; "9000" as a string does not.
  if (!total.isUndefined() && !total.isNull() && !total.isDouble())
    throw AppException(QStringLiteral("Índice de tabelas fiscais inválido: total_registros de ") + nome +
                       QStringLiteral(" não é número"));
  static const QRegularExpression sha(QString::fromLatin1(_sha));
  static const QRegularExpression arquivo(QString::fromLatin1(_arquivo));
  TabelaFiscalRemota t;
  t.sha256 = textoDe(o, "sha256");
  t.arquivo = textoDe(o, "arquivo");
  t.versao = textoDe(o, "versao");
  t.fonte = textoDe(o, "fonte");
  // The pattern accepts any of the three prefixes, so the last condition ties the file to its own
  // table: an "rtc-..." file announced under "ncm" is turned down. The version and source are not
  // checked and may be empty.
  if (!sha.match(t.sha256).hasMatch() || !arquivo.match(t.arquivo).hasMatch() ||
      !t.arquivo.startsWith(nome + QLatin1Char('-')))
    return std::nullopt;
  return t;
}

FiscalTabelasUpdateService& FiscalTabelasUpdateService::instance() {
  static FiscalTabelasUpdateService s;
  return s;
}

void FiscalTabelasUpdateService::definirBaseUrl(const QString& url) {
  std::lock_guard<Trava> t(mutex_);
  baseUrl_ = url;
}

// The lock covers only the copy of the override; the settings are read after it is released. An
// address set with definirBaseUrl() wins over the setting.
QString FiscalTabelasUpdateService::baseUrl() const {
  QString base;
  {
    std::lock_guard<Trava> t(mutex_);
    base = baseUrl_;
  }
  if (base.isEmpty()) base = ConfiguracaoRepository().get(QStringLiteral("saas_api_url")).trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl u(base);
  if (base.isEmpty() || !u.isValid() || u.host().isEmpty() ||
      !(u.scheme() == QLatin1String("https") || (u.scheme() == QLatin1String("http") && loopback(u))))
    throw AppException(QStringLiteral("Endereço do servidor central não configurado ou inválido."));
  return base;
}

// Listeners run on the thread that made the check, often a pool thread, and cannot be removed, so
// whatever one captures must live as long as the service. A listener must not call verificar()
// directly: it would wait for a result that its own thread has yet to deliver.
void FiscalTabelasUpdateService::adicionarOuvinte(std::function<void(const Resultado&)> ouvinte) {
  std::lock_guard<Trava> t(mutex_);
  ouvintes_.append(std::move(ouvinte));
}

// The two tables are loaded in separate try blocks so that a bad ICMS file does not keep the
// IBS/CBS base from loading. Failures are logged and do not reach the caller.
void FiscalTabelasUpdateService::carregarTabelasLocais() {
  try {
    if (const std::optional<QString> texto = FiscalTabelasLocais::ler(QStringLiteral("icms_uf"))) {
      QJsonParseError erro{};
      const QJsonDocument doc = QJsonDocument::fromJson(texto->toUtf8(), &erro);
      if (erro.error != QJsonParseError::NoError) throw AppException(erro.errorString());
      const QHash<QString, double> aliquotas = lerIcmsUf(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
      // Anything but a JSON object yields an empty map, and throwing here keeps that map from
      // replacing the rates in use. One usable rate is enough for the local file, while a
      // downloaded one needs 27.
      if (aliquotas.isEmpty()) throw AppException(QStringLiteral("sem alíquotas"));
      FiscalIbptService::instance().definirAliquotasIcmsUf(aliquotas);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[TABELAS-FISCAIS] ICMS por UF local inválido: ") + QString::fromUtf8(e.what()));
  }
  try {
    RtcClassificacaoService::instance().garantirCarregado();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[TABELAS-FISCAIS] Base IBS/CBS não carregada: ") + QString::fromUtf8(e.what()));
  }
}

void FiscalTabelasUpdateService::agendarVerificacao() {
  (void)QtConcurrent::run([this] {
    // The future of this task is dropped, so an exception not caught and logged here would go
    // unnoticed.
    try {
      (void)verificar();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[TABELAS-FISCAIS] Verificação não concluída: ") + QString::fromUtf8(e.what()));
    }
  });
}

// Call it on the application's thread once QCoreApplication exists, because the repeating timer is
// parented to that object and needs its event loop.
void FiscalTabelasUpdateService::inicializar() {
  // the local tables load off the start-up path; their callers wait for them if needed
  (void)QtConcurrent::run([this] { carregarTabelasLocais(); });
  QTimer::singleShot(30 * 1000, QCoreApplication::instance(), [this] { agendarVerificacao(); });
  // A second call replaces the repeating timer instead of leaving two running; on the first call
  // the pointer is null and the delete does nothing.
  delete timer_;
  timer_ = new QTimer(QCoreApplication::instance());
  timer_->setInterval(21600 * 1000);
  QObject::connect(timer_, &QTimer::timeout, [this] { agendarVerificacao(); });
  timer_->start();
}

// The first caller runs the check and owns the promise; later ones only take the shared future.
// Their `db` is then ignored, as the running check uses the first caller's.
FiscalTabelasUpdateService::Resultado FiscalTabelasUpdateService::verificar(DatabaseExecutor* db) {
  std::shared_future<Resultado> futuro;
  std::shared_ptr<std::promise<Resultado>> promessa;
  {
    std::lock_guard<Trava> t(mutex_);
    if (verificando_) {
      futuro = emCurso_;
    } else {
      // A promise can be fulfilled only once, so each round makes its own. Waiters from an earlier
      // round keep their copy of the old future when emCurso_ is replaced.
      promessa = std::make_shared<std::promise<Resultado>>();
      emCurso_ = promessa->get_future().share();
      verificando_ = true;
    }
  }
  // The wait happens outside the lock, since the running caller needs that lock to clear the flag.
  // get() also rethrows here whatever made the check fail.
  if (!promessa) return futuro.get();
  try {
    Resultado r = _verificar(db);
    {
      std::lock_guard<Trava> t(mutex_);
      // The flag goes down before the promise is fulfilled, so a waiter that wakes and calls again
      // starts a new check instead of receiving the finished one.
      verificando_ = false;
    }
    promessa->set_value(r);
    return r;
  } catch (...) {
    {
      std::lock_guard<Trava> t(mutex_);
      verificando_ = false;
    }
    // The waiters must get the failure too; without it they would not see the real error. The
    // caller that ran the check gets it through the rethrow.
    promessa->set_exception(std::current_exception());
    throw;
  }
}

// Unpacks in blocks of 64 KiB. The bound is tested after each block is appended, so memory can
// pass it by at most one block before the throw, and an output of exactly `limite` bytes is
// accepted. Every way out after the set-up must call inflateEnd, or zlib's state leaks.
QByteArray FiscalTabelasUpdateService::descompactarGzip(const QByteArray& dados, qint64 limite) {
  z_stream s{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer and check the CRC; a
  // bare zlib stream is refused.
  if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK) throw AppException(QStringLiteral("gzip indisponível"));
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  s.avail_in = static_cast<uInt>(dados.size());
  QByteArray out;
  char buf[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    s.next_out = reinterpret_cast<Bytef*>(buf);
    s.avail_out = sizeof(buf);
    rc = inflate(&s, Z_NO_FLUSH);
    // Empty input ends here as well: inflate can make no progress and returns Z_BUF_ERROR.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&s);
      throw AppException(QStringLiteral("arquivo gzip corrompido"));
    }
    out.append(buf, static_cast<qsizetype>(sizeof(buf) - s.avail_out));
    if (out.size() > limite) {
      inflateEnd(&s);
      throw AppException(QStringLiteral("arquivo descompactado maior que o permitido"));
    }
    // With the input used up and room left in the buffer, inflate has nothing more to write and
    // the end mark never came, so the stream was cut short. A full buffer proves nothing, as
    // output may still be pending, so the loop goes round again.
    if (rc == Z_OK && s.avail_in == 0 && s.avail_out != 0) {
      inflateEnd(&s);
      throw AppException(QStringLiteral("arquivo gzip incompleto"));
    }
  }
  inflateEnd(&s);
  return out;
}

// Unusable entries are skipped, but a rate of the wrong type throws, which rejects the whole
// table. When a state appears twice the last usable entry wins.
QHash<QString, double> FiscalTabelasUpdateService::lerIcmsUf(const QJsonValue& conteudo) {
  QHash<QString, double> out;
  if (!conteudo.isObject()) return out;
  const QJsonValue lista = conteudo.toObject().value(QStringLiteral("aliquotas"));
  if (!lista.isArray()) return out;
  static const QRegularExpression uf(QStringLiteral("^[A-Z]{2}$"));
  for (const QJsonValue& v : lista.toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const QString estado = textoDe(o, "uf").toUpper();
    const QJsonValue a = o.value(QStringLiteral("aliquota"));
    if (!a.isUndefined() && !a.isNull() && !a.isDouble())
      throw AppException(QStringLiteral("alíquota de ICMS não numérica para ") + estado);
    const double aliquota = a.toDouble(0);
    // Both ends are excluded: {"uf":"sp","aliquota":18} is stored as SP = 18, while 0 and 40 are
    // dropped. An absent or null rate has become 0 and drops out the same way.
    if (uf.match(estado).hasMatch() && aliquota > 0 && aliquota < 40) out.insert(estado, aliquota);
  }
  return out;
}

// Returns quietly when the table can be applied and throws otherwise. A name without a branch here
// is refused, so a new table needs one before it can be applied.
void FiscalTabelasUpdateService::validarTabela(const QString& nome, const QJsonValue& conteudo) {
  if (nome == QLatin1String("ncm")) {
    if (!conteudo.isArray()) throw AppException(QStringLiteral("NCM fora do formato"));
    int n = 0;
    // Only codes of exactly 8 characters count: "01012100" does, "0101.21.00" and the heading
    // "0101" do not. Entries that don't count are not an error in themselves.
    for (const QJsonValue& v : conteudo.toArray())
      if (v.isObject() && v.toObject().value(QStringLiteral("codigo")).toVariant().toString().size() == 8) ++n;
    if (n < 9000) throw AppException(QStringLiteral("NCM com só %1 códigos").arg(n));
    return;
  }
  if (nome == QLatin1String("rtc")) {
    if (!conteudo.isObject()) throw AppException(QStringLiteral("IBS/CBS fora do formato"));
    const QJsonObject o = conteudo.toObject();
    // the same lists the loader requires, the exceptions among them: a table it would refuse
    // is never recorded as applied
    if (tamanhoLista(o, "cclass_trib") < 100 || tamanhoLista(o, "cst") < 10 || tamanhoLista(o, "regras_ncm") < 500 ||
        tamanhoLista(o, "aliquotas_referencia") < 1 || !o.value(QStringLiteral("excecoes_ncm")).isArray())
      throw AppException(QStringLiteral("base IBS/CBS incompleta"));
    if (textoDe(o, "versao_base").trimmed().isEmpty()) throw AppException(QStringLiteral("base IBS/CBS sem versão"));
    // without its date the loader would keep the built-in base while this one counts as applied
    if (textoDe(o, "data_base").trimmed().isEmpty()) throw AppException(QStringLiteral("base IBS/CBS sem data"));
    return;
  }
  if (nome == QLatin1String("icms_uf")) {
    // The map holds each state once, so repeats don't help reach 27, and a single state with a
    // rate out of range is enough to refuse the table.
    const int n = static_cast<int>(lerIcmsUf(conteudo).size());
    if (n < 27) throw AppException(QStringLiteral("ICMS por UF com só %1 UFs").arg(n));
    return;
  }
  throw AppException(QStringLiteral("tabela desconhecida: ") + nome);
}

FiscalTabelasUpdateService::Resultado FiscalTabelasUpdateService::_verificar(DatabaseExecutor* db) {
  const QString base = baseUrl();
  // in a process of its own, as the update check: an idle login terminal runs this every 6 h
  const HttpFetch::Result indice = HttpFetch::sendApart(
      {base + QStringLiteral("/api/fiscal/tabelas"), "GET", {}, 20000, 4 * 1024 * 1024, std::nullopt, std::nullopt});
  if (indice.timedOut) throw AppException(QStringLiteral("Tempo esgotado ao consultar o índice de tabelas fiscais"));
  if (indice.status == 0) throw AppException(QStringLiteral("Falha de conexão: ") + indice.error);
  if (indice.status != 200) throw AppException(QStringLiteral("Servidor respondeu HTTP %1").arg(indice.status));
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(indice.body, &erro);
  if (erro.error != QJsonParseError::NoError) throw AppException(QStringLiteral("Índice de tabelas fiscais inválido"));
  // Valid JSON without a "tabelas" object does not fail the check: each table then comes out as
  // not published.
  const QJsonValue tabelasV = doc.isObject() ? doc.object().value(QStringLiteral("tabelas")) : QJsonValue();
  const QJsonObject tabelas = tabelasV.isObject() ? tabelasV.toObject() : QJsonObject();
  // every announcement read first: one that is malformed fails the whole check
  QHash<QString, std::optional<TabelaFiscalRemota>> anuncios;
  const QStringList nomes = {QStringLiteral("icms_uf"), QStringLiteral("rtc"), QStringLiteral("ncm")};
  for (const QString& nome : nomes) anuncios.insert(nome, TabelaFiscalRemota::fromJson(nome, tabelas.value(nome)));

  Resultado r;
  for (const QString& nome : nomes) {
    const std::optional<TabelaFiscalRemota> t = anuncios.value(nome);
    if (!t) {
      r.insert(nome, QStringLiteral("não publicada"));
      continue;
    }
    try {
      // Read again for each table because the write below replaces the whole state: the rtc round
      // must carry along the entry that icms_uf has just saved.
      QVariantMap estado = FiscalTabelasLocais::lerEstado();
      std::optional<QString> aplicada;
      // The NCM hash is asked of the catalogue through `db` and is not kept in the state file. For
      // the other two, a missing or malformed entry leaves `aplicada` empty, which leads to a
      // download.
      if (nome == QLatin1String("ncm")) {
        aplicada = CatalogoImportadorService::instance().shaNcmAplicada(db);
      } else if (estado.value(nome).typeId() == QMetaType::QVariantMap) {
        aplicada = estado.value(nome).toMap().value(QStringLiteral("sha256")).toString();
      }
      if (aplicada && *aplicada == t->sha256) {
        r.insert(nome, QStringLiteral("em dia"));
        continue;
      }
      HttpFetch::Request pedido;
      pedido.url = base + QStringLiteral("/api/fiscal/tabelas/arquivo/") + t->arquivo;
      pedido.method = "GET";
      pedido.timeoutMs = 120000;
      pedido.maxBodyBytes = 128LL * 1024 * 1024;
      const HttpFetch::Result arq = HttpFetch::sendApart(pedido);
      if (arq.timedOut) throw AppException(QStringLiteral("tempo esgotado no download"));
      if (arq.status != 200) throw AppException(QStringLiteral("download HTTP %1").arg(arq.status));
      const QByteArray bytes = descompactarGzip(arq.body);
      // The announced hash is that of the unpacked JSON, not of the .gz file.
      const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
      if (hash != t->sha256.toLower()) throw AppException(QStringLiteral("SHA-256 não confere; tabela descartada"));
      QStringDecoder utf8(QStringDecoder::Utf8);
      // decode() is lazy and the conversion to QString does the work, so hasError() means
      // something only after this line. The explicit decoder is needed because QString::fromUtf8
      // would replace bad bytes silently.
      const QString texto = utf8.decode(bytes);
      if (utf8.hasError()) throw AppException(QStringLiteral("tabela fora do formato (UTF-8)"));
      QJsonParseError e2{};
      const QJsonDocument conteudoDoc = QJsonDocument::fromJson(bytes, &e2);
      if (e2.error != QJsonParseError::NoError) throw AppException(QStringLiteral("tabela fora do formato (JSON)"));
      const QJsonValue conteudo = conteudoDoc.isArray()
                                      ? QJsonValue(conteudoDoc.array())
                                      : (conteudoDoc.isObject() ? QJsonValue(conteudoDoc.object()) : QJsonValue());
      // Nothing has been written or applied up to here, so a table refused by this or an earlier
      // step leaves the current one in use.
      validarTabela(nome, conteudo);
      if (nome == QLatin1String("ncm")) {
        CatalogoImportadorService::instance().importarNcmOficial(conteudo.toArray().toVariantList(), t->fonte,
                                                                 t->sha256, t->versao, db);
      } else if (nome == QLatin1String("rtc")) {
        // Kept in memory before the file is overwritten, since the reload can still refuse the new
        // base.
        const std::optional<QString> anterior = FiscalTabelasLocais::ler(QStringLiteral("rtc"));
        FiscalTabelasLocais::gravar(QStringLiteral("rtc"), texto);
        try {
          RtcClassificacaoService::instance().recarregar();
        } catch (...) {
          // the base the loader refuses leaves the folder: the previous file comes back
          FiscalTabelasLocais::gravar(QStringLiteral("rtc"), anterior.value_or(QString()));
          throw;
        }
      } else {
        // Saved before it is put to use: if the write throws, the rates in memory stay as they
        // were.
        FiscalTabelasLocais::gravar(QStringLiteral("icms_uf"), texto);
        FiscalIbptService::instance().definirAliquotasIcmsUf(lerIcmsUf(conteudo));
      }
      // Recorded last, so a failure in any step above leaves the old hash and the next check tries
      // the table again. If this write itself fails, the table is in use but reported as failed,
      // and is fetched again next time.
      if (nome != QLatin1String("ncm")) {
        estado.insert(nome,
                      QVariantMap{{QStringLiteral("sha256"), t->sha256},
                                  {QStringLiteral("versao"), t->versao},
                                  {QStringLiteral("aplicado_em"), QDateTime::currentDateTime().toString(Qt::ISODate)}});
        FiscalTabelasLocais::gravar(
            QStringLiteral("_estado"),
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(estado)).toJson(QJsonDocument::Compact)));
      }
      r.insert(nome, QStringLiteral("atualizada para ") + t->versao);
      Log::info(QStringLiteral("[TABELAS-FISCAIS] ") + nome + QStringLiteral(" atualizada para ") + t->versao +
                QLatin1Char('.'));
    } catch (const std::exception& e) {
      const QString msg = QString::fromUtf8(e.what());
      r.insert(nome, QStringLiteral("falha: ") + msg);
      Log::warn(QStringLiteral("[TABELAS-FISCAIS] Falha ao atualizar ") + nome + QStringLiteral(": ") + msg);
    }
  }
  // Copied under the lock and called outside it, so a listener may itself call adicionarOuvinte()
  // or definirBaseUrl(). They run after every completed check, even when nothing changed, and
  // before waiting callers get the result.
  QList<std::function<void(const Resultado&)>> ouvintes;
  {
    std::lock_guard<Trava> t(mutex_);
    ouvintes = ouvintes_;
  }
  for (const auto& o : ouvintes) o(r);
  return r;
}
