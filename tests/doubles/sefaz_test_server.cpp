// cpp-httplib's TLS server; this file is kept out of unity batches so that the switch
// reaches the header before any other source includes it.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#include "doubles/sefaz_test_server.h"

#include <httplib.h>

#include "doubles/test_certificates.h"

#include <QMap>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

// The BIO reads the caller's bytes without copying them and is gone before this returns. Gives
// null when the PEM cannot be parsed; otherwise the caller must free the certificate.
X509* certDePem(const QByteArray& pem) {
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

// Same contract as certDePem: null on failure, and the caller frees the key.
EVP_PKEY* chaveDePem(const QByteArray& pem) {
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

// Fills the envelope fields of a request; `envelopeValido` only for a well-formed SOAP 1.2
// envelope whose body holds an element. Read by libxml2's SAX parser: a signed 990-item note
// is a megabyte, and a pull parser building text for every node took most of the answer's time.
struct LeituraEnvelope {
  // Not owned. Its fields are filled as parsing goes, so a request that turns out invalid may
  // still carry some of them.
  SefazTestServer::Pedido* p = nullptr;
  // Envelope is at depth 1, Header and Body at 2, their children at 3.
  int profundidade = 0;
  bool raizOk = false;
  bool dentroBody = false;
  bool dentroCabecalho = false;
  int profundidadeCuf = 0;  // inside the header's cUF: its depth, its text gathered
  QByteArray cuf;
  bool erro = false;
};

QString textoXml(const xmlChar* t) { return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString(); }

// Called by libxml2 at each opening tag. It compares local name and namespace, never the prefix,
// so "soap:Body" and "soap12:Body" are alike. Only the first child of Body and the first of Header
// are kept, because the fields must still be empty.
void inicioElemento(void* dados, const xmlChar* nome, const xmlChar*, const xmlChar* uri, int, const xmlChar**, int,
                    int, const xmlChar**) {
  auto* l = static_cast<LeituraEnvelope*>(dados);
  if (l->profundidadeCuf) {
    // This settles the outcome: with erro set, lerEnvelope reports the envelope as invalid
    // whatever follows.
    l->erro = true;  // an element inside cUF, whose text is read alone
    return;
  }
  SefazTestServer::Pedido& p = *l->p;
  ++l->profundidade;
  const bool soap = uri && qstrcmp(reinterpret_cast<const char*>(uri), kSoap12) == 0;
  const auto eh = [nome](const char* n) { return qstrcmp(reinterpret_cast<const char*>(nome), n) == 0; };
  if (l->profundidade == 1) {
    l->raizOk = soap && eh("Envelope");
  } else if (l->profundidade == 2 && soap) {
    l->dentroBody = eh("Body");
    l->dentroCabecalho = eh("Header");
  } else if (l->profundidade == 3 && l->dentroBody && p.elementoDados.isEmpty()) {
    p.elementoDados = textoXml(nome);
    p.namespaceDados = textoXml(uri);
  } else if (l->profundidade == 3 && l->dentroCabecalho && p.elementoCabecalho.isEmpty()) {
    p.elementoCabecalho = textoXml(nome);
    p.namespaceCabecalho = textoXml(uri);
  } else if (l->dentroCabecalho && eh("cUF")) {
    // With Header at 2 and its child at 3, a cUF inside that child gives 4 here. The non-zero
    // value also tells texto() to start gathering.
    l->profundidadeCuf = l->profundidade;
    l->cuf.clear();
  }
}

// The depth is compared before it is lowered, mirroring the start handler, which raises it before
// comparing. Leaving depth 2 clears both flags, so later siblings of Header or Body are not taken
// for their content.
void fimElemento(void* dados, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* l = static_cast<LeituraEnvelope*>(dados);
  if (l->profundidadeCuf && l->profundidadeCuf == l->profundidade) {
    l->p->cUF = QString::fromUtf8(l->cuf);
    l->profundidadeCuf = 0;
  }
  if (l->profundidade == 2) l->dentroBody = l->dentroCabecalho = false;
  --l->profundidade;
}

// The parser may deliver one text in several pieces, so they are appended and converted only when
// cUF closes.
void texto(void* dados, const xmlChar* t, int n) {
  auto* l = static_cast<LeituraEnvelope*>(dados);
  if (l->profundidadeCuf) l->cuf.append(reinterpret_cast<const char*>(t), n);
}

// Swallows parse errors, which libxml2 would otherwise print; malformed input shows in the
// parser's return code instead.
void semMensagem(void*, xmlErrorPtr) {}

void lerEnvelope(SefazTestServer::Pedido& p) {
  LeituraEnvelope l;
  l.p = &p;
  xmlSAXHandler sax{};
  // Without this mark libxml2 would ignore the namespace-aware callbacks and serror.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &inicioElemento;
  sax.endElementNs = &fimElemento;
  sax.characters = &texto;
  // CDATA goes the same way as plain text, so a cUF written in either form reads the same.
  sax.cdataBlock = &texto;
  sax.serror = &semMensagem;
  const int rc = xmlSAXUserParseMemory(&sax, &l, p.body.constData(), static_cast<int>(p.body.size()));
  p.envelopeValido = rc == 0 && !l.erro && l.raizOk && !p.elementoDados.isEmpty();
}

}  // namespace

// Inserts conteudo as it stands, so it must already be well-formed XML that declares its own
// namespaces.
SefazTestServer::Resposta SefazTestServer::Resposta::envelope(const QByteArray& conteudo, int status) {
  Resposta r;
  r.status = status;
  r.body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap12 +
           QByteArrayLiteral("\"><soap:Body>") + conteudo + QByteArrayLiteral("</soap:Body></soap:Envelope>");
  return r;
}

// The text is escaped before it enters the XML: "a < b" is sent as "a &lt; b".
SefazTestServer::Resposta SefazTestServer::Resposta::soapFault(const QString& texto, int status) {
  return envelope(QByteArrayLiteral("<soap12:Fault xmlns:soap12=\"") + kSoap12 +
                      QByteArrayLiteral("\"><soap12:Code><soap12:Value>soap12:Receiver</soap12:Value></soap12:Code>"
                                        "<soap12:Reason><soap12:Text xml:lang=\"pt-BR\">") +
                      texto.toHtmlEscaped().toUtf8() +
                      QByteArrayLiteral("</soap12:Text></soap12:Reason></soap12:Fault>"),
                  status);
}

// The mutex guards the handlers, the catch-all and the recorded requests. The flag and the two
// counters are atomic because worker threads use them without the lock.
struct SefazTestServer::Impl {
  CertificadoServidor certificado;
  mutable std::mutex mutex;
  QMap<QString, Handler> handlers;
  Handler demais;
  QList<Pedido> pedidos;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  std::atomic<bool> parando{false};
  std::atomic<long long> nanosAtendendo{0};
  std::atomic<long long> nanosCpu{0};
  int port = 0;
};

namespace {

// Time spent sleeping or blocked does not count. The result is in nanoseconds: 1 s and 5 ns give
// 1000000005.
long long cpuDestaThread() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// httplib's own pool, each connection's work on it counted in CPU time
class FilaMedida : public httplib::TaskQueue {
 public:
  // Keeps a reference to the counter, which lives in Impl and therefore has to outlast the queue.
  explicit FilaMedida(std::atomic<long long>& nanos) : nanos_(nanos), pool_(CPPHTTPLIB_THREAD_POOL_COUNT) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([this, fn = std::move(fn)] {
      // Both readings are taken inside the task because the clock belongs to the worker thread
      // running it. The difference is added only when the task returns, so a connection still open
      // is not yet counted.
      const long long inicio = cpuDestaThread();
      fn();
      nanos_ += cpuDestaThread() - inicio;
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  std::atomic<long long>& nanos_;
  httplib::ThreadPool pool_;
};

}  // namespace

SefazTestServer::SefazTestServer(CertificadoServidor certificado) : d_(std::make_unique<Impl>()) {
  d_->certificado = certificado;
}

SefazTestServer::~SefazTestServer() { stop(); }

void SefazTestServer::start() {
  Impl* d = d_.get();
  d->parando = false;  // a server started again delays its answers again
  const TestCertificates& certs = TestCertificates::instance();
  const bool confiavel = d->certificado == CertificadoServidor::confiavel;
  // Certificate and key must come from the same pair; OpenSSL refuses a private key that does not
  // match the certificate already loaded.
  const QByteArray certPem = confiavel ? certs.serverCertPem : certs.otherServerCertPem;
  const QByteArray keyPem = confiavel ? certs.serverKeyPem : certs.otherServerKeyPem;
  const QByteArray caPem = certs.caPem;

  // The callback runs inside the constructor. Returning false leaves the server invalid, which
  // start() turns into an exception below.
  d->server = std::make_unique<httplib::SSLServer>([certPem, keyPem, caPem](SSL_CTX& ctx) {
    // the authorities speak TLS 1.2
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    // Equal minimum and maximum pin the version, so a client that insists on TLS 1.3 fails the
    // handshake.
    SSL_CTX_set_max_proto_version(&ctx, TLS1_2_VERSION);
    X509* cert = certDePem(certPem);
    EVP_PKEY* key = chaveDePem(keyPem);
    const bool ok = cert && key && SSL_CTX_use_certificate(&ctx, cert) == 1 && SSL_CTX_use_PrivateKey(&ctx, key) == 1;
    // The context holds its own references, so these are released on success and failure alike;
    // both functions accept null.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) return false;
    // client certificates: only those the test CA issued
    X509* ca = certDePem(caPem);
    if (!ca) return false;
    // The store is what client certificates are verified against. The client CA list is only the
    // names sent in the handshake, by which a client can choose its certificate.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), ca);
    SSL_CTX_add_client_CA(&ctx, ca);
    X509_free(ca);
    // VERIFY_PEER alone would let in a client that presents no certificate; the second flag ends
    // the handshake instead.
    SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return true;
  });
  if (!d->server->is_valid()) throw std::runtime_error("SefazTestServer: TLS context");
  // httplib takes ownership of the queue. The counter stays in Impl, so its total carries over
  // when the server is restarted.
  d->server->new_task_queue = [d] { return new FilaMedida(d->nanosCpu); };

  d->server->Post(R"(.*)", [d](const httplib::Request& req, httplib::Response& res) {
    const auto inicio = std::chrono::steady_clock::now();
    Pedido p;
    p.path = QString::fromStdString(req.path);
    p.body = QByteArray::fromStdString(req.body);
    p.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    p.userAgent = QByteArray::fromStdString(req.get_header_value("User-Agent"));
    // SOAP 1.2 carries the action as a Content-Type parameter: application/soap+xml;
    // action="urn:x" gives urn:x. Without the quotes nothing matches and soapAction stays empty.
    static const QRegularExpression acao(QStringLiteral("action=\"([^\"]*)\""));
    const auto m = acao.match(QString::fromUtf8(p.contentType));
    if (m.hasMatch()) p.soapAction = m.captured(1);
    if (req.ssl) {
      // This call returns a new reference, hence the X509_free below.
      if (X509* cliente = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl))) {
        char nome[512] = {0};
        X509_NAME_oneline(X509_get_subject_name(cliente), nome, sizeof nome);
        p.certificadoCliente = QString::fromUtf8(nome);
        X509_free(cliente);
      }
    }
    lerEnvelope(p);

    std::optional<Handler> handler;
    {
      // Recording comes before the checks below, so requests refused with 415 or 400 also appear
      // in pedidos(). The handler of the exact path wins over the catch-all, and is copied so that
      // it runs without the lock.
      std::lock_guard lock(d->mutex);
      d->pedidos.append(p);
      if (d->handlers.contains(p.path)) {
        handler = d->handlers.value(p.path);
      } else if (d->demais) {
        handler = d->demais;
      }
    }
    Resposta r;
    // The checks run ahead of the handler, so scripted code sees only requests with the SOAP 1.2
    // content type, an action and a valid envelope.
    if (!p.contentType.startsWith("application/soap+xml") || p.soapAction.isEmpty()) {
      r.status = 415;
      r.body = "Content-Type de SOAP 1.2 esperado";
      r.contentType = "text/plain";
    } else if (!p.envelopeValido) {
      r.status = 400;
      r.body = "Envelope SOAP 1.2 inválido";
      r.contentType = "text/plain";
    } else if (handler) {
      r = (*handler)(p);
    } else {
      // With no handler, the reply is a status answer wrapped in the namespace of the element the
      // request carried in its Body.
      r = Resposta::envelope(QByteArrayLiteral("<nfeResultMsg xmlns=\"") + p.namespaceDados.toUtf8() +
                             QByteArrayLiteral("\"><retConsStatServ versao=\"4.00\" "
                                               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
                                               "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
                                               "</retConsStatServ></nfeResultMsg>"));
    }
    // Added before the scripted delay, so tempoAtendendo() covers parsing and the handler but not
    // delayMs.
    d->nanosAtendendo +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - inicio).count();
    // a delay ends early when the server stops, so that no test waits on it
    for (int esperado = 0; esperado < r.delayMs && !d->parando; esperado += 20) {
      // Sleeps in steps of 20 ms to notice parando soon. Delays round up to a whole step: 50 ms
      // takes three, about 60 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    res.status = r.status;
    res.set_content(r.body.toStdString(), r.contentType.toStdString());
  });

  d->port = d->server->bind_to_any_port("127.0.0.1");
  if (d->port <= 0) throw std::runtime_error("SefazTestServer: bind");
  httplib::SSLServer* srv = d->server.get();
  d->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void SefazTestServer::stop() {
  if (!d_->server) return;
  // Must be set before the join: the listening thread ends only after its workers do, and one in
  // the middle of a 40 s delay would hold it that long.
  d_->parando = true;
  d_->server->stop();
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

int SefazTestServer::port() const { return d_->port; }
// Can be read while requests are being served. The total grows over the life of the object, as
// start() does not reset it.
std::chrono::nanoseconds SefazTestServer::tempoAtendendo() const {
  return std::chrono::nanoseconds(d_->nanosAtendendo.load());
}
// Covers whole connections, including the TLS work that tempoAtendendo() leaves out.
std::chrono::nanoseconds SefazTestServer::tempoDeCpu() const { return std::chrono::nanoseconds(d_->nanosCpu.load()); }
QString SefazTestServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(d_->port); }
QString SefazTestServer::baseUrl() const { return QStringLiteral("https://") + host(); }

// The lambda keeps its own copy of the answer and gives it to every request for the path, until
// replaced or cleared.
void SefazTestServer::script(const QString& path, const Resposta& resposta) {
  responder(path, [resposta](const Pedido&) { return resposta; });
}

void SefazTestServer::responder(const QString& path, Handler handler) {
  std::lock_guard lock(d_->mutex);
  d_->handlers[path] = std::move(handler);
}

// The path then falls back to the catch-all, or to the built-in status answer. A request that
// already copied the handler still uses it.
void SefazTestServer::clearScript(const QString& path) {
  std::lock_guard lock(d_->mutex);
  d_->handlers.remove(path);
}

// Takes the paths that have no handler of their own. An empty Handler brings back the built-in
// answer.
void SefazTestServer::responderDemais(Handler handler) {
  std::lock_guard lock(d_->mutex);
  d_->demais = std::move(handler);
}

// Returns a snapshot, which requests arriving later do not change.
QList<SefazTestServer::Pedido> SefazTestServer::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}
