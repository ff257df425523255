/*
 * Serves a published index and its files from memory over HTTP, so a test decides through the
 * control routes what a client downloads. The routes share one state block, and each handler holds
 * its mutex while it reads or changes it. Publishing replaces that state whole, and the file route
 * counts requests for the control route to report. A separate helper packs bytes into gzip.
 */
#include "doubles/central_server_fiscal_tabelas.h"

#include <httplib.h>
#include <zlib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

struct CentralServerFiscalTabelas::Impl {
  std::mutex mutex;
  bool publicado = false;
  int statusIndice = 200;
  QByteArray indice;
  QMap<QString, QByteArray> arquivos;
  int downloads = 0;
};

CentralServerFiscalTabelas::CentralServerFiscalTabelas() : d_(std::make_shared<Impl>()) {}
CentralServerFiscalTabelas::~CentralServerFiscalTabelas() = default;

void CentralServerFiscalTabelas::mount(httplib::Server& server) {
  // Each handler keeps its own reference to the state, so the routes stay valid even if this
  // object is destroyed before the server.
  auto d = d_;
  server.Get("/api/fiscal/tabelas", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> t(d->mutex);
    if (!d->publicado) {
      res.status = 404;
      return;
    }
    res.status = d->statusIndice;
    res.set_content(d->indice.toStdString(), "application/json");
  });
  server.Get(R"(/api/fiscal/tabelas/arquivo/([^/]+))", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> t(d->mutex);
    const QString nome = QString::fromStdString(req.matches[1].str());
    // Counted before the lookup, so a request for an unknown file that ends in 404 also adds one.
    ++d->downloads;
    if (!d->arquivos.contains(nome)) {
      res.status = 404;
      return;
    }
    res.set_content(d->arquivos.value(nome).toStdString(), "application/gzip");
  });
  server.Post("/__controle/fiscal_tabelas", [d](const httplib::Request& req, httplib::Response& res) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    std::lock_guard<std::mutex> t(d->mutex);
    d->publicado = true;
    d->indice = o.value(QStringLiteral("indice")).toString().toUtf8();
    d->statusIndice = o.value(QStringLiteral("status_indice")).toInt(200);
    d->arquivos.clear();
    const QJsonObject arquivos = o.value(QStringLiteral("arquivos")).toObject();
    for (auto it = arquivos.begin(); it != arquivos.end(); ++it)
      d->arquivos.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    d->downloads = 0;
    res.set_content("{}", "application/json");
  });
  server.Get("/__controle/fiscal_tabelas", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> t(d->mutex);
    res.set_content(QJsonDocument(QJsonObject{{QStringLiteral("downloads"), d->downloads}}).toJson().toStdString(),
                    "application/json");
  });
}

QByteArray gzipTeste(const QByteArray& dados) {
  z_stream s{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer. This must come before
  // deflateBound, which sizes the output from the stream's settings; with that much room a single
  // Z_FINISH call can complete.
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(dados.size()))) + 64, Qt::Uninitialized);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  s.avail_in = static_cast<uInt>(dados.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(static_cast<qsizetype>(s.total_out));
  deflateEnd(&s);
  return out;
}
