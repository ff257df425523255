#include "platform/confianca_tls.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <vector>

namespace {

void acrescentar(X509_STORE* store, const QList<QByteArray>& raizes) {
  for (const QByteArray& der : raizes) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) continue;
    X509_STORE_add_cert(store, cert);  // a root already there is not an error worth stopping for
    X509_free(cert);
  }
}

QByteArray seloDe(const QByteArray& caminho) {
  if (caminho.isEmpty()) return {};
  const QFileInfo f(QString::fromLocal8Bit(caminho));
  if (!f.exists()) return QByteArrayLiteral("-");
  return QByteArray::number(f.size()) + ':' + QByteArray::number(f.lastModified().toMSecsSinceEpoch());
}

X509_STORE* montar(const ConfiancaTls::Origem& o) {
  X509_STORE* store = X509_STORE_new();
  if (!store) return nullptr;
  const bool lido = (o.arquivo.isEmpty() || X509_STORE_load_file(store, o.arquivo.constData()) == 1) &&
                    (o.pasta.isEmpty() || X509_STORE_load_path(store, o.pasta.constData()) == 1);
  if (!lido) {
    X509_STORE_free(store);
    return nullptr;
  }
  acrescentar(store, o.acrescimos);
  // as curl sets its own store: the trusted issuers first (a server's legacy intermediates do not
  // lead the chain astray), and a trusted intermediate ends the chain
  X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

class Guardados {
 public:
  static Guardados& instancia() {
    static Guardados g;
    return g;
  }
  // made after the TLS library started, so gone before its own clean-up at exit
  ~Guardados() {
    for (const Guardado& g : lista_) X509_STORE_free(g.store);
  }

  // a reference the caller frees; nullptr when the roots cannot be read
  X509_STORE* obter(const ConfiancaTls::Origem& o) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray& der : o.acrescimos) h.addData(der);
    const QByteArray chave = o.arquivo + '\n' + o.pasta + '\n' + h.result();
    const QByteArray selo = seloDe(o.arquivo) + '|' + seloDe(o.pasta);
    std::lock_guard trava(mutex_);
    Guardado* g = nullptr;
    for (Guardado& x : lista_)
      if (x.chave == chave) g = &x;
    if (!g) {
      lista_.push_back({chave, selo, montar(o)});
      g = &lista_.back();
    } else if (g->selo != selo) {
      X509_STORE_free(g->store);
      g->store = montar(o);
      g->selo = selo;
    }
    if (g->store) X509_STORE_up_ref(g->store);
    return g->store;
  }

 private:
  struct Guardado {
    QByteArray chave;
    QByteArray selo;
    X509_STORE* store = nullptr;
  };
  std::mutex mutex_;
  std::vector<Guardado> lista_;
};

CURLcode contextoComConfianca(CURL*, void* sslCtx, void* dados) {
  return ConfiancaTls::aplicar(sslCtx, *static_cast<const ConfiancaTls::Origem*>(dados));
}

}  // namespace

namespace ConfiancaTls {

Origem preparar(CURL* curl, const QByteArray& arquivoConfigurado, Pasta pasta, const QList<QByteArray>& acrescimos) {
  Origem o;
  o.acrescimos = acrescimos;
  char* arquivoPadrao = nullptr;
  char* pastaPadrao = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CAINFO, &arquivoPadrao);
  curl_easy_getinfo(curl, CURLINFO_CAPATH, &pastaPadrao);
  o.arquivo = arquivoConfigurado.isEmpty() ? QByteArray(arquivoPadrao) : arquivoConfigurado;
  if (arquivoConfigurado.isEmpty() || pasta == Pasta::doSistema) o.pasta = QByteArray(pastaPadrao);
  o.guardada = !o.arquivo.isEmpty() || !o.pasta.isEmpty();
  if (o.guardada) {
    // the context gets the kept store: curl reads no file of its own
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  return o;
}

CURLcode aplicar(void* sslCtx, const Origem& origem) {
  auto* ctx = static_cast<SSL_CTX*>(sslCtx);
  if (!origem.guardada) {
    acrescentar(SSL_CTX_get_cert_store(ctx), origem.acrescimos);  // to the store curl filled
    return CURLE_OK;
  }
  X509_STORE* store = Guardados::instancia().obter(origem);
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(ctx, store);
  X509_STORE_free(store);
  return CURLE_OK;
}

void usar(CURL* curl, const Origem& origem) {
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &contextoComConfianca);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<Origem*>(&origem));
}

}  // namespace ConfiancaTls
