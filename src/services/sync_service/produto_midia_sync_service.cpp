/*
 * Exchanges picture files with the central server over HTTP. An upload gathers files into one JSON
 * batch as base64 and records what the server confirms; a sweep collects the paths named in the
 * database and fetches each absent file through the single-picture download. Paths are normalised
 * to forward slashes and resolved by one confinement function before the disk is touched. A single
 * mutex guards the two run flags, the set of downloads in progress and the failure times, and it
 * is released before any database, disk or network work.
 */
#include "services/sync_service/produto_midia_sync_service.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_service.h"

namespace {

using MidiaJson = nlohmann::ordered_json;

const QString kTag = QStringLiteral("[ProdutoMidiaSyncService] ");

// Gives a path one spelling, so "fotos\a.jpg" and "fotos/a.jpg" match in lookups and against the
// server's answer.
QString barrasMidia(QString c) {
  c.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return c;
}

QByteArray lerArquivoMidia(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw AppException(QStringLiteral("não foi possível abrir %1: %2").arg(caminho, f.errorString()));
  return f.readAll();
}

// An empty path is how caminhoConfinado refuses, so a refused path simply counts as an absent file
// here.
bool existeArquivoMidia(const QString& caminho) { return !caminho.isEmpty() && QFileInfo(caminho).isFile(); }

// Clears a run flag when the run ends, whatever the outcome.
class BandeiraMidia {
 public:
  // Create it only after the flag is set and the lock released: the destructor takes the same
  // mutex. Both references must outlive the object.
  BandeiraMidia(Trava& m, bool& b) : m_(m), b_(b) {}
  ~BandeiraMidia() {
    std::lock_guard lock(m_);
    b_ = false;
  }
  BandeiraMidia(const BandeiraMidia&) = delete;
  BandeiraMidia& operator=(const BandeiraMidia&) = delete;

 private:
  Trava& m_;
  bool& b_;
};

}  // namespace

ProdutoMidiaSyncService& ProdutoMidiaSyncService::instance() {
  // never destroyed: downloads started on workers may still be running at exit
  static auto* service = [] {
    // The database, address and device id are functions, so they are asked for when a run needs
    // them and not fixed at construction.
    Dependencias d;
    d.database = [] { return DatabaseHelper::instance().database(); };
    d.storage = &AppStorageService::instance();
    d.urlApi = [] { return SyncService::instance().urlServidor(); };
    d.deviceId = [] { return SyncService::instance().deviceId(); };
    return new ProdutoMidiaSyncService(std::move(d));
  }();
  return *service;
}

ProdutoMidiaSyncService::ProdutoMidiaSyncService(Dependencias deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

QString ProdutoMidiaSyncService::pastaImagens() const {
  AppStorageService& s = deps_.storage ? *deps_.storage : AppStorageService::instance();
  return QDir(s.getBaseDirPath()).filePath(QStringLiteral("images"));
}

QDateTime ProdutoMidiaSyncService::agora() const {
  return deps_.relogio ? deps_.relogio->now() : Clock::system().now();
}

// An empty result covers both no provider and a provider that threw; the upload and the download
// turn it into their own error.
QString ProdutoMidiaSyncService::baseUrl() const {
  try {
    return deps_.urlApi ? deps_.urlApi() : QString();
  } catch (const std::exception&) {
    return {};
  }
}

// ---- paths --------------------------------------------------------------------------------

bool ProdutoMidiaSyncService::_caminhoRelativo(const QString& caminho) {
  // Expects forward slashes, since only a leading "/" is tested; the callers here normalise first.
  // The colon test refuses drives such as "C:/x" and other schemes.
  if (caminho.isEmpty()) return false;
  if (caminho.startsWith(QLatin1String("http")) || caminho.startsWith(QLatin1String("data:"))) return false;
  if (caminho.contains(QLatin1Char(':'))) return false;
  return !caminho.startsWith(QLatin1Char('/'));
}

QString ProdutoMidiaSyncService::caminhoConfinado(const QString& pastaImagens, const QString& relativo) {
  const QString r = barrasMidia(relativo.trimmed());
  if (!_caminhoRelativo(r) || r.startsWith(QLatin1String("//"))) return {};
  // Compares whole components: "a/../b.jpg" is refused even though it would stay inside, while
  // "a..b.jpg" is accepted.
  for (const QString& parte : r.split(QLatin1Char('/'))) {
    if (parte == QLatin1String("..")) return {};
  }
  const QString raiz = QDir::cleanPath(QDir(pastaImagens).absolutePath());
  const QString alvo = QDir::cleanPath(raiz + QLatin1Char('/') + r);
  // The added slash matters: without it "/dados/images2/x" would pass as inside "/dados/images". A
  // path of "." resolves to the folder itself and is refused as well.
  if (!alvo.startsWith(raiz + QLatin1Char('/'))) return {};
  return alvo;
}

QString ProdutoMidiaSyncService::nomeMiniatura(const QString& caminho) {
  // A dot counts only after the last slash, so "v1.2/foto" becomes "v1.2/foto.thumb" and the
  // folder name stays whole. With neither present both positions are -1 and the suffix is
  // appended.
  const int barra = static_cast<int>(caminho.lastIndexOf(QLatin1Char('/')));
  const int ponto = static_cast<int>(caminho.lastIndexOf(QLatin1Char('.')));
  if (ponto <= barra) return caminho + QStringLiteral(".thumb");
  return caminho.left(ponto) + QStringLiteral(".thumb") + caminho.mid(ponto);
}

// ---- sent photos ----------------------------------------------------------------------------

QSet<QString> ProdutoMidiaSyncService::_caminhosJaEnviados(Database& db) {
  // A missing row, a null value, malformed JSON or a failed query all give an empty set; the cost
  // is that photos are sent again, not that the upload stops.
  QSet<QString> out;
  try {
    const DbRows r =
        db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ? LIMIT 1"), {kChaveEnviados});
    if (r.isEmpty()) return out;
    const QVariant v = r.first().value(QStringLiteral("valor"));
    const std::string texto = v.isNull() ? std::string("[]") : v.toString().toStdString();
    const MidiaJson j = MidiaJson::parse(texto, nullptr, false);
    if (!j.is_array()) return out;
    for (const MidiaJson& e : j) {
      // A non-string element is kept as its JSON text (12 becomes "12"), because get<std::string>
      // would throw on it.
      if (e.is_string())
        out.insert(QString::fromStdString(e.get<std::string>()));
      else
        out.insert(QString::fromStdString(e.dump()));
    }
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

void ProdutoMidiaSyncService::_registrarEnviados(Database& db, const QStringList& caminhos) {
  // The list is one row written back whole, so the stored paths are merged in first. Sorting gives
  // the same text for the same set, as QSet has no fixed order. The upload calls this while its
  // run flag is set, which keeps two uploads from interleaving here.
  QSet<QString> todos = _caminhosJaEnviados(db);
  for (const QString& c : caminhos) todos.insert(c);
  QStringList ordenados(todos.cbegin(), todos.cend());
  ordenados.sort();
  MidiaJson lista = MidiaJson::array();
  for (const QString& c : ordenados) lista.push_back(c.toStdString());
  db.insert(
      QStringLiteral("configuracoes"),
      {{QStringLiteral("chave"), kChaveEnviados}, {QStringLiteral("valor"), QString::fromStdString(lista.dump())}},
      ConflictAlgorithm::Replace);
}

// ---- upload ---------------------------------------------------------------------------------

int ProdutoMidiaSyncService::uploadPendingImages() {
  {
    // Test and set happen under one lock, so two callers cannot both start; the second returns 0
    // at once instead of waiting.
    std::lock_guard lock(mutex_);
    if (_uploadEmAndamento) return 0;
    _uploadEmAndamento = true;
  }
  BandeiraMidia fim(mutex_, _uploadEmAndamento);
  try {
    const std::shared_ptr<Database> db = deps_.database ? deps_.database() : nullptr;
    if (!db) throw AppException(QStringLiteral("banco de dados indisponível"));
    const QString pasta = pastaImagens();

    MidiaJson files = MidiaJson::array();
    QHash<QString, QString> linhaPorCaminho;  // picture path -> product_images id
    QStringList enviados;
    const DbRows pendentes = db->rawQuery(
        QStringLiteral("SELECT id, relative_path, thumb_relative_path FROM product_images WHERE sync_status != "
                       "'SYNCED' AND deletado_em IS NULL AND relative_path IS NOT NULL AND relative_path != '' "
                       "LIMIT %1")
            .arg(kMaxPorEnvio));
    for (const DbRow& r : pendentes) {
      const QString caminho = barrasMidia(r.value(QStringLiteral("relative_path")).toString());
      const QString arquivo = caminhoConfinado(pasta, caminho);
      if (!existeArquivoMidia(arquivo)) continue;  // stays pending
      // The inner try confines a read error to its own picture: the entry joins the batch only
      // once complete, and the remaining rows still go.
      try {
        MidiaJson e = {{"relative_path", caminho.toStdString()},
                       {"base64", lerArquivoMidia(arquivo).toBase64().toStdString()}};
        const QVariant thumb = r.value(QStringLiteral("thumb_relative_path"));
        if (thumb.isValid() && !thumb.isNull()) {
          const QString t = barrasMidia(thumb.toString());
          e["thumb_relative_path"] = t.toStdString();
          const QString arquivoThumb = t.isEmpty() ? QString() : caminhoConfinado(pasta, t);
          if (existeArquivoMidia(arquivoThumb))
            e["thumb_base64"] = lerArquivoMidia(arquivoThumb).toBase64().toStdString();
        }
        files.push_back(std::move(e));
        // Keyed by the normalised path, the same text that is sent, because the server's answer is
        // matched against it below.
        linhaPorCaminho.insert(caminho, r.value(QStringLiteral("id")).toString());
      } catch (const std::exception& e) {
        Log::warn(kTag + QStringLiteral("Erro ao ler imagem local: ") + AppException::mensagemDe(e));
      }
    }

    // Product photos fill the room the rows left: after 12 files from rows, up to 18 photos can
    // join.
    if (files.size() < static_cast<std::size_t>(kMaxPorEnvio)) {
      const QSet<QString> jaEnviados = _caminhosJaEnviados(*db);
      // Photos that have a live product_images row are left out whatever its status, since the
      // first query deals with those. There is no LIMIT because paths already sent are only
      // dropped in the loop, which applies the cap itself.
      const DbRows fotos = db->rawQuery(QStringLiteral(
          "SELECT DISTINCT p.foto_path FROM produtos p WHERE p.foto_path IS NOT NULL AND p.foto_path != '' AND "
          "p.deletado_em IS NULL AND NOT EXISTS (SELECT 1 FROM product_images i WHERE i.relative_path = p.foto_path "
          "AND i.deletado_em IS NULL)"));
      for (const DbRow& r : fotos) {
        if (files.size() >= static_cast<std::size_t>(kMaxPorEnvio)) break;
        const QString caminho = barrasMidia(r.value(QStringLiteral("foto_path")).toString());
        if (!_caminhoRelativo(caminho) || jaEnviados.contains(caminho)) continue;
        const QString arquivo = caminhoConfinado(pasta, caminho);
        if (!existeArquivoMidia(arquivo)) continue;
        try {
          MidiaJson e = {{"relative_path", caminho.toStdString()},
                         {"base64", lerArquivoMidia(arquivo).toBase64().toStdString()}};
          // No thumbnail path is stored for these photos, so it is derived from the picture's name
          // and sent only if that file exists.
          const QString t = nomeMiniatura(caminho);
          const QString arquivoThumb = caminhoConfinado(pasta, t);
          if (existeArquivoMidia(arquivoThumb)) {
            e["thumb_relative_path"] = t.toStdString();
            e["thumb_base64"] = lerArquivoMidia(arquivoThumb).toBase64().toStdString();
          }
          files.push_back(std::move(e));
        } catch (const std::exception& e) {
          Log::warn(kTag + QStringLiteral("Erro ao ler foto do produto: ") + AppException::mensagemDe(e));
        }
      }
    }
    // Leaves before the address is needed, so a computer without a server logs no warning when
    // nothing is pending.
    if (files.empty()) return 0;

    const QString base = baseUrl();
    if (base.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    QList<std::pair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    headers.append({"X-Device-ID", (deps_.deviceId ? deps_.deviceId() : QString()).toUtf8()});
    const MidiaJson corpo = {{"files", files}};
    const HttpFetch::Result resp = SyncHttp::postJson(base + QStringLiteral("/media/upload"),
                                                      QByteArray::fromStdString(corpo.dump()), headers, deps_.uploadMs);
    if (resp.status == 0) throw AppException(resp.error.isEmpty() ? QStringLiteral("sem resposta") : resp.error);
    // Nothing has been marked yet, so the same pictures remain candidates for a later run.
    if (resp.status != 200) {
      Log::warn(kTag + QStringLiteral("Falha no upload: HTTP %1").arg(resp.status));
      return 0;
    }
    const MidiaJson resposta = MidiaJson::parse(resp.body.toStdString(), nullptr, false);
    if (resposta.is_discarded() || !resposta.is_object())
      throw AppException(QStringLiteral("A resposta do servidor não é um objeto JSON."));
    // Only a JSON true counts; 1 or "true" is taken as a refusal. The type is tested first because
    // get<bool> throws on other types.
    if (!(resposta.contains("sucesso") && resposta["sucesso"].is_boolean() && resposta["sucesso"].get<bool>()))
      return 0;
    // Without an "uploaded" array, success is taken to cover the whole batch; an empty array means
    // that nothing was stored.
    QStringList guardados;
    if (resposta.contains("uploaded") && resposta["uploaded"].is_array()) {
      for (const MidiaJson& e : resposta["uploaded"])
        guardados << (e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump()));
    } else {
      for (const MidiaJson& e : files) guardados << QString::fromStdString(e["relative_path"].get<std::string>());
    }
    const QString quando = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    int n = 0;
    // what the server says it stored is recorded by the program, whoever is logged in
    const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("envio das imagens dos produtos"));
    db->transaction([&](DatabaseTransaction& tx) {
      // A path known from a row marks that row; any other is a product photo and goes to the sent
      // list. Thumbnails are skipped there: for "a.jpg" and "a.thumb.jpg" only "a.jpg" is
      // recorded.
      for (const QString& g : guardados) {
        if (auto it = linhaPorCaminho.constFind(g); it != linhaPorCaminho.cend()) {
          tx.rawUpdate(QStringLiteral("UPDATE product_images SET sync_status = 'SYNCED', last_synced_at = ?, "
                                      "atualizado_em = ? WHERE id = ?"),
                       {quando, quando, *it});
        } else if (!g.contains(QLatin1String(".thumb."))) {
          enviados << g;
        }
      }
    });
    // Written after the transaction has returned, so an exception inside it leaves the sent list
    // as it was.
    if (!enviados.isEmpty()) _registrarEnviados(*db, enviados);
    for (const QString& g : guardados)
      if (!g.contains(QLatin1String(".thumb."))) ++n;
    Log::info(kTag + QStringLiteral("Sucesso: %1 imagens enviadas ao servidor.").arg(n));
    return n;
  } catch (const std::exception& e) {
    Log::warn(kTag + QStringLiteral("Exceção durante upload de imagens: ") + AppException::mensagemDe(e));
    return 0;
  }
}

// ---- download -------------------------------------------------------------------------------

bool ProdutoMidiaSyncService::baixarImagem(const QString& caminhoDado, bool downloadThumb) {
  if (caminhoDado.trimmed().isEmpty()) return false;
  const QString caminho = barrasMidia(caminhoDado.trimmed());
  if (caminho.startsWith(QLatin1String("http://")) || caminho.startsWith(QLatin1String("https://")) ||
      caminho.startsWith(QLatin1String("data:image")))
    return true;
  {
    // A second request for a path in progress gets false immediately, so false does not always
    // mean that the download failed.
    std::lock_guard lock(mutex_);
    if (_downloadsEmCurso.contains(caminho)) return false;
    _downloadsEmCurso.insert(caminho);
  }
  // Removes the path on every exit, early returns included. It is declared after the block above
  // because its destructor locks the mutex again, and it outlives the thumbnail call, which uses a
  // different name and so is not blocked by this entry.
  struct Saida {
    ProdutoMidiaSyncService* s;
    QString c;
    ~Saida() {
      std::lock_guard lock(s->mutex_);
      s->_downloadsEmCurso.remove(c);
    }
  } saida{this, caminho};
  bool ok = false;
  try {
    // a server-named path never leads outside the images folder
    const QString arquivo = caminhoConfinado(pastaImagens(), caminho);
    if (arquivo.isEmpty()) {
      Log::warn(kTag + QStringLiteral("Caminho de imagem recusado (fora da pasta de imagens): ") + caminho);
      return false;
    }
    // A zero-byte file counts as missing and is fetched again. When the picture is already there
    // the thumbnail is not attempted.
    const QFileInfo info(arquivo);
    if (info.isFile() && info.size() > 0) return true;
    const QString base = baseUrl();
    if (base.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    // Slashes stay unescaped to keep the folders: "fotos/pão 1.jpg" becomes
    // "fotos/p%C3%A3o%201.jpg".
    const QString url = base + QStringLiteral("/media/") +
                        QString::fromLatin1(QUrl::toPercentEncoding(caminho, QByteArrayLiteral("/")));
    const HttpFetch::Result resp = SyncHttp::get(url, {}, deps_.downloadMs);
    if (resp.status == 0) throw AppException(resp.error.isEmpty() ? QStringLiteral("sem resposta") : resp.error);
    if (resp.status != 200 || resp.body.isEmpty()) {
      Log::warn(kTag + QStringLiteral("Arquivo remoto %1 não encontrado (HTTP %2)").arg(caminho).arg(resp.status));
      return false;
    }
    if (!QDir().mkpath(info.absolutePath()))
      throw AppException(QStringLiteral("não foi possível criar a pasta ") + info.absolutePath());
    // QSaveFile puts the file in place only at commit, so a failed write leaves no partial picture
    // for the size test above to accept.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(resp.body) != resp.body.size() || !f.commit())
      throw AppException(QStringLiteral("não foi possível gravar ") + arquivo + QStringLiteral(": ") + f.errorString());
    Log::info(kTag + QStringLiteral("Imagem baixada com sucesso: ") + caminho);
    ok = true;
  } catch (const std::exception& e) {
    Log::warn(kTag + QStringLiteral("Erro ao baixar imagem %1: %2").arg(caminho, AppException::mensagemDe(e)));
    return false;
  }
  // the thumbnail is a courtesy: its outcome does not change the picture's
  if (ok && downloadThumb && !caminho.contains(QLatin1String(".thumb."))) baixarImagem(nomeMiniatura(caminho), false);
  return ok;
}

// The worker captures this object by raw pointer, so the object must outlive it. The answer is
// queued, so it arrives only if this object's thread runs an event loop; an empty `done` is
// allowed.
void ProdutoMidiaSyncService::downloadImageFile(const QString& reference, bool downloadThumb,
                                                std::function<void(bool)> done) {
  (void)QtConcurrent::run([this, reference, downloadThumb, done = std::move(done)]() mutable {
    const bool ok = baixarImagem(reference, downloadThumb);
    if (done)
      QMetaObject::invokeMethod(
          this, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
  });
}

int ProdutoMidiaSyncService::syncMissingProductImages() {
  {
    // This flag is separate from the upload's, so a sweep and an upload may run side by side.
    std::lock_guard lock(mutex_);
    if (_varreduraEmAndamento) return 0;
    _varreduraEmAndamento = true;
  }
  BandeiraMidia fim(mutex_, _varreduraEmAndamento);
  int baixadas = 0;
  try {
    const std::shared_ptr<Database> db = deps_.database ? deps_.database() : nullptr;
    if (!db) throw AppException(QStringLiteral("banco de dados indisponível"));
    QStringList caminhos;
    QSet<QString> vistos;
    // Keeps first-seen order, so product photos come before product_images rows when the cap cuts
    // the list. Duplicates are compared before slashes are normalised; a second spelling is caught
    // later by the disk test or the failure time.
    auto juntar = [&](const QString& sql, const char* coluna) {
      for (const DbRow& r : db->rawQuery(sql)) {
        const QString c = r.value(QString::fromLatin1(coluna)).toString();
        if (c.isEmpty() || vistos.contains(c)) continue;
        vistos.insert(c);
        caminhos << c;
      }
    };
    juntar(QStringLiteral("SELECT DISTINCT foto_path FROM produtos WHERE foto_path IS NOT NULL AND foto_path != '' "
                          "AND deletado_em IS NULL"),
           "foto_path");
    juntar(QStringLiteral("SELECT DISTINCT relative_path FROM product_images WHERE relative_path IS NOT NULL AND "
                          "relative_path != '' AND deletado_em IS NULL"),
           "relative_path");
    const QString pasta = pastaImagens();
    for (const QString& bruto : caminhos) {
      // Only calls that answer true advance the counter, so failures do not use up the cap.
      if (baixadas >= kMaxDownloadsPorVarredura) break;
      const QString c = barrasMidia(bruto);
      if (c.startsWith(QLatin1String("http://")) || c.startsWith(QLatin1String("https://"))) continue;
      const QString arquivo = caminhoConfinado(pasta, c);
      // A refused path is not skipped here: the download logs the refusal and answers false, and
      // the failure time then holds back the next warning.
      if (!arquivo.isEmpty()) {
        const QFileInfo info(arquivo);
        if (info.isFile() && info.size() > 0) continue;
      }
      {
        std::lock_guard lock(mutex_);
        const auto it = _falhasDownload.constFind(c);
        // A failure at 10:00 is skipped until 11:00, when 3600 seconds are no longer below the
        // limit. The times live in memory only, so a restart tries again at once.
        if (it != _falhasDownload.cend() && it->secsTo(agora()) < kEsperaAposFalhaSecs) continue;
      }
      // Called with the mutex free, because the download locks it itself.
      if (baixarImagem(c, true)) {
        ++baixadas;
        std::lock_guard lock(mutex_);
        _falhasDownload.remove(c);
      } else {
        // A path that another thread was fetching is noted as failed too; once its file arrives,
        // the disk test passes over it before this time is consulted.
        std::lock_guard lock(mutex_);
        _falhasDownload.insert(c, agora());
      }
    }
    if (baixadas > 0)
      Log::info(kTag + QStringLiteral("%1 imagens ausentes sincronizadas para o disco local.").arg(baixadas));
  } catch (const std::exception& e) {
    Log::warn(kTag + QStringLiteral("Erro na varredura de imagens ausentes: ") + AppException::mensagemDe(e));
  }
  // After an error midway this still reports the pictures counted before it.
  return baixadas;
}
