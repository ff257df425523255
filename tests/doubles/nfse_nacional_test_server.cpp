// cpp-httplib's TLS server; this file is kept out of unity batches so that the switch
// reaches the header before any other source includes it.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#include "doubles/nfse_nacional_test_server.h"

#include <httplib.h>

#include "doubles/test_certificates.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Runs an HTTPS server on a loopback port from its own thread and turns each GET or POST into a
// Pedido, which is recorded before it is answered. A handler registered for the exact method and
// path wins; otherwise the default routes answer, reading the keys and XML that autorizar stored
// earlier. One mutex guards the handlers, the recorded requests, the maps and the counter, and
// handlers run without it so that they can call back into the server. start must finish before
// baseUrl is useful, and stop joins the thread before the server is destroyed.
const QString kBase = QStringLiteral("/SefinNacional");

// The BIO reads pem's bytes in place, so pem must outlive this call. The caller owns the returned
// certificate and frees it; text that does not parse gives null.
X509* certPem(const QByteArray& pem) {
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

EVP_PKEY* chavePem(const QByteArray& pem) {
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

// Undoes base64, then gzip: 16 added to MAX_WBITS makes zlib expect a gzip header. Only a stream
// that reaches its end gives text. Empty, damaged or truncated input stops the loop with another
// code and gives an empty string, which the default routes treat as no XML.
QString descompactar(const QByteArray& b64) {
  const QByteArray entrada = QByteArray::fromBase64(b64);
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
  z.avail_in = static_cast<uInt>(entrada.size());
  QByteArray saida;
  char bloco[8192];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    rc = inflate(&z, Z_NO_FLUSH);
    // What is left of avail_out tells how much this turn produced: 10000 bytes of output arrive as
    // 8192 and then 1808.
    saida.append(bloco, static_cast<qsizetype>(sizeof bloco - z.avail_out));
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? QString::fromUtf8(saida) : QString();
}

QString primeiro(const QString& xml, const QString& padrao) {
  const auto m = QRegularExpression(padrao).match(xml);
  return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

}  // namespace

// State shared by the caller's threads and the server's request threads. Nothing here is cleared
// by stop, so records, keys and numbering carry over to a later start.
struct NfseNacionalTestServer::Impl {
  mutable std::mutex mutex;
  QMap<QString, Handler> handlers;  // "METHOD path"
  QList<Pedido> pedidos;
  // A DPS Id sent again points to its newest key; the XML under the older key stays in
  // xmlPorChave.
  QMap<QString, QString> chavePorDps;
  // Kept as plain XML and compressed again for each answer.
  QMap<QString, QString> xmlPorChave;
  qint64 ultimoNumero = 0;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  // Atomic because the delay loop reads it without the mutex. That loop sleeps in steps of 20 ms,
  // so a delayMs of 50 takes three steps, about 60 ms.
  std::atomic<bool> parando{false};
  int port = 0;
};

NfseNacionalTestServer::NfseNacionalTestServer() : d_(std::make_unique<Impl>()) {}
NfseNacionalTestServer::~NfseNacionalTestServer() { stop(); }

// deflateBound gives the largest size the output can need, so a single deflate call with Z_FINISH
// completes the stream and no loop is needed; total_out then trims the buffer.
QByteArray NfseNacionalTestServer::compactar(const QString& xml) {
  const QByteArray dados = xml.toUtf8();
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray saida;
  saida.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return saida.toBase64();
}

QString NfseNacionalTestServer::xmlNfse(const QString& xmlDps, const QString& chave, qint64 numero,
                                        const QString& dhProc) {
  QString dps = xmlDps;
  // An XML declaration may stand only at the start of a document, so the DPS loses its own before
  // being embedded.
  if (dps.startsWith(QLatin1String("<?xml"))) dps = dps.mid(dps.indexOf(QLatin1String("?>")) + 2);
  // arg() applies only to the literal that holds %1, so a percent sign inside the DPS is not taken
  // for a placeholder.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFSe xmlns=\"http://www.sped.fazenda.gov.br/nfse\" "
                        "versao=\"1.01\"><infNFSe Id=\"NFS") +
         chave + QStringLiteral("\"><xLocEmi>São Paulo</xLocEmi><nNFSe>%1</nNFSe><dhProc>").arg(numero) + dhProc +
         QStringLiteral("</dhProc>") + dps + QStringLiteral("</infNFSe></NFSe>");
}

// Fields are picked by pattern and not validated: one that is missing becomes empty and the DPS is
// still authorised. The same DPS sent twice gets a new number and key. It takes the mutex itself,
// twice, so it must not be called with the mutex held.
NfseNacionalTestServer::Resposta NfseNacionalTestServer::autorizar(const Pedido& p) {
  const QString id = primeiro(p.xml, QStringLiteral("<infDPS\\s+Id=\"([^\"]+)\""));
  const QString emitente = primeiro(p.xml, QStringLiteral("<prest><CNPJ>([^<]+)</CNPJ>"));
  const QString municipio = primeiro(p.xml, QStringLiteral("<cLocEmi>([^<]+)</cLocEmi>"));
  qint64 numero = 0;
  {
    std::lock_guard lock(d_->mutex);
    numero = ++d_->ultimoNumero;
  }
  // Builds 50 characters: 7 + 2 + 14 + 13 + 4 + 9 + 1. Number 1 becomes 0000000000001, and a
  // missing municipality becomes 0000000. Digits and capitals are all that the GET routes'
  // patterns accept in a key.
  const QString chave = municipio.rightJustified(7, QLatin1Char('0')).left(7) + QStringLiteral("22") +
                        emitente.rightJustified(14, QLatin1Char('0')) +
                        QString::number(numero).rightJustified(13, QLatin1Char('0')) + QStringLiteral("2612") +
                        QStringLiteral("000000001") + QStringLiteral("0");
  // A fixed offset of three hours behind UTC keeps the text independent of the machine's time
  // zone.
  const QString dhProc = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
  const QString xml = xmlNfse(p.xml, chave, numero, dhProc);
  {
    std::lock_guard lock(d_->mutex);
    d_->chavePorDps.insert(id, chave);
    d_->xmlPorChave.insert(chave, xml);
  }
  Resposta r;
  r.status = 201;
  r.body = json({{QStringLiteral("tipoAmbiente"), 2},
                 {QStringLiteral("dataHoraProcessamento"), dhProc},
                 {QStringLiteral("idDps"), id},
                 {QStringLiteral("chaveAcesso"), chave},
                 {QStringLiteral("nfseXmlGZipB64"), QString::fromLatin1(compactar(xml))}});
  return r;
}

// Throws when the TLS context or the port fails. A running server needs stop() before another
// start, because a thread still joinable cannot be assigned over.
void NfseNacionalTestServer::start() {
  Impl* d = d_.get();
  d->parando = false;
  const TestCertificates& certs = TestCertificates::instance();
  const QByteArray certPemTexto = certs.serverCertPem;
  const QByteArray keyPem = certs.serverKeyPem;
  const QByteArray caPem = certs.caPem;
  d->server = std::make_unique<httplib::SSLServer>([certPemTexto, keyPem, caPem](SSL_CTX& ctx) {
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    X509* cert = certPem(certPemTexto);
    EVP_PKEY* key = chavePem(keyPem);
    const bool ok = cert && key && SSL_CTX_use_certificate(&ctx, cert) == 1 && SSL_CTX_use_PrivateKey(&ctx, key) == 1;
    // The context holds its own references after a successful use, so both can be freed here;
    // freeing null does nothing.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) return false;
    X509* ca = certPem(caPem);
    if (!ca) return false;
    // The store is what client certificates are checked against; the next call only adds the CA to
    // the names sent to the client as acceptable issuers.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), ca);
    SSL_CTX_add_client_CA(&ctx, ca);
    X509_free(ca);
    // SSL_VERIFY_PEER alone would let in a client that sends no certificate; the second flag makes
    // the handshake fail.
    SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return true;
  });
  if (!d->server->is_valid()) throw std::runtime_error("NfseNacionalTestServer: TLS context");

  const auto tratar = [this, d](const httplib::Request& req, httplib::Response& res) {
    Pedido p;
    p.metodo = QString::fromStdString(req.method);
    p.path = QString::fromStdString(req.path);
    p.body = QByteArray::fromStdString(req.body);
    p.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    p.accept = QByteArray::fromStdString(req.get_header_value("Accept"));
    if (req.ssl) {
      if (X509* cliente = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl))) {
        char nome[512] = {0};
        X509_NAME_oneline(X509_get_subject_name(cliente), nome, sizeof nome);
        p.certificadoCliente = QString::fromUtf8(nome);
        X509_free(cliente);
      }
    }
    const QJsonObject corpo = QJsonDocument::fromJson(p.body).object();
    // A body that is not a JSON object, or has more or fewer than one key, leaves chaveJson and
    // xml empty, so the default POST routes do not match it.
    if (corpo.size() == 1) {
      p.chaveJson = corpo.begin().key();
      p.xml = descompactar(corpo.begin().value().toString().toLatin1());
    }
    std::optional<Handler> handler;
    {
      // The handler is copied under the lock and called after it is released: it may call
      // autorizar or pedidos, which lock the same non-recursive mutex and would deadlock.
      std::lock_guard lock(d->mutex);
      d->pedidos.append(p);
      const QString chave = p.metodo + QLatin1Char(' ') + p.path;
      if (d->handlers.contains(chave)) handler = d->handlers.value(chave);
    }
    Resposta r;
    // "/SefinNacional/nfse" becomes "/nfse"; a path outside the base becomes empty and matches no
    // default route, though a handler can still answer it.
    const QString caminho = p.path.startsWith(kBase) ? p.path.mid(kBase.size()) : QString();
    static const QRegularExpression reEvento(QStringLiteral("^/nfse/([0-9A-Z]+)/eventos$"));
    static const QRegularExpression reNfse(QStringLiteral("^/nfse/([0-9A-Z]+)$"));
    static const QRegularExpression reDps(QStringLiteral("^/dps/([0-9A-Z]+)$"));
    if (handler) {
      r = (*handler)(p);
    } else if (p.metodo == QLatin1String("POST") && caminho == QLatin1String("/nfse") &&
               p.chaveJson == QLatin1String("dpsXmlGZipB64") && !p.xml.isEmpty()) {
      r = autorizar(p);
    } else if (const auto m = reDps.match(caminho); p.metodo == QLatin1String("GET") && m.hasMatch()) {
      std::lock_guard lock(d->mutex);
      const QString chave = d->chavePorDps.value(m.captured(1));
      r.status = chave.isEmpty() ? 404 : 200;
      r.body = chave.isEmpty() ? json({{QStringLiteral("mensagem"), QStringLiteral("DPS não encontrada")}})
                               : json({{QStringLiteral("chaveAcesso"), chave}, {QStringLiteral("idDps"), m.captured(1)}});
    } else if (const auto n = reNfse.match(caminho); p.metodo == QLatin1String("GET") && n.hasMatch()) {
      std::lock_guard lock(d->mutex);
      const QString xml = d->xmlPorChave.value(n.captured(1));
      r.status = xml.isEmpty() ? 404 : 200;
      r.body = xml.isEmpty() ? json({{QStringLiteral("mensagem"), QStringLiteral("NFS-e não encontrada")}})
                             : json({{QStringLiteral("chaveAcesso"), n.captured(1)},
                                     {QStringLiteral("nfseXmlGZipB64"), QString::fromLatin1(compactar(xml))}});
    } else if (const auto e = reEvento.match(caminho);
               p.metodo == QLatin1String("POST") && e.hasMatch() &&
               p.chaveJson == QLatin1String("pedidoRegistroEventoXmlGZipB64") && !p.xml.isEmpty()) {
      // The key is not looked up, so an event for an unknown key also gets 201, and the stored
      // NFS-e stays as it was.
      const QString evento = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><evento "
                                            "xmlns=\"http://www.sped.fazenda.gov.br/nfse\" versao=\"1.01\"><infEvento "
                                            "Id=\"EVT") +
                             e.captured(1) + QStringLiteral("101101001\"><nProt>135260000000777</nProt>") + p.xml.mid(
                                 p.xml.indexOf(QLatin1String("?>")) + 2) +
                             QStringLiteral("</infEvento></evento>");
      r.status = 201;
      r.body = json({{QStringLiteral("eventoXmlGZipB64"), QString::fromLatin1(compactar(evento))}});
    } else {
      r.status = 400;
      r.body = json({{QStringLiteral("mensagem"), QStringLiteral("Requisição não reconhecida")}});
    }
    // a delay ends early when the server stops, so that no test waits on it
    for (int esperado = 0; esperado < r.delayMs && !d->parando; esperado += 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.status = r.status;
    res.set_content(r.body.toStdString(), r.contentType.toStdString());
  };
  // Only POST and GET reach tratar; a PUT or DELETE is answered by the library and is not
  // recorded.
  d->server->Post(R"(.*)", tratar);
  d->server->Get(R"(.*)", tratar);

  d->port = d->server->bind_to_any_port("127.0.0.1");
  if (d->port <= 0) throw std::runtime_error("NfseNacionalTestServer: bind");
  httplib::SSLServer* srv = d->server.get();
  // Listening blocks, hence the thread. The wait below matters because the library's stop() has no
  // effect on a server not yet running, and the join in stop would then hang.
  d->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The flag goes first so that delayed answers finish early, and the join comes before reset
// because the thread uses the server through a raw pointer. A second call, or one without start,
// returns at once.
void NfseNacionalTestServer::stop() {
  if (!d_->server) return;
  d_->parando = true;
  d_->server->stop();
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

// The port is 0 before the first start and is chosen anew by each one, so read this again after a
// restart.
QString NfseNacionalTestServer::baseUrl() const {
  return QStringLiteral("https://127.0.0.1:%1").arg(d_->port) + kBase;
}

void NfseNacionalTestServer::script(const QString& metodo, const QString& path, const Resposta& resposta) {
  responder(metodo, path, [resposta](const Pedido&) { return resposta; });
}

// path is the full path, base included, and must match exactly. A later registration replaces the
// earlier one and stays until clearScript.
void NfseNacionalTestServer::responder(const QString& metodo, const QString& path, Handler handler) {
  std::lock_guard lock(d_->mutex);
  d_->handlers[metodo + QLatin1Char(' ') + path] = std::move(handler);
}

// The default route answers again afterwards; a request that already copied the handler still
// finishes with it.
void NfseNacionalTestServer::clearScript(const QString& metodo, const QString& path) {
  std::lock_guard lock(d_->mutex);
  d_->handlers.remove(metodo + QLatin1Char(' ') + path);
}

// Returns a snapshot that can be walked without the lock. Requests are only appended, so an index
// into one snapshot stays valid in the next.
QList<NfseNacionalTestServer::Pedido> NfseNacionalTestServer::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}

// Unlike responder, prefixo leaves out the base path. As a prefix, "/nfse" also selects
// "/nfse/{key}/eventos".
QList<NfseNacionalTestServer::Pedido> NfseNacionalTestServer::pedidos(const QString& metodo,
                                                                      const QString& prefixo) const {
  QList<Pedido> out;
  for (const Pedido& p : pedidos())
    if (p.metodo == metodo && p.path.startsWith(kBase + prefixo)) out << p;
  return out;
}

QString NfseNacionalTestServer::chaveDaDps(const QString& idDps) const {
  std::lock_guard lock(d_->mutex);
  return d_->chavePorDps.value(idDps);
}
