#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

namespace httplib {
class Server;
}

// The central server's fiscal tables routes: GET /api/fiscal/tabelas (the index a test
// published, 404 before) and GET /api/fiscal/tabelas/arquivo/<file> (the published bytes).
// POST /__controle/fiscal_tabelas publishes {"indice": text, "status_indice": n,
// "arquivos": {file: base64}}; GET /__controle/fiscal_tabelas answers {"downloads": n}.
class CentralServerFiscalTabelas {
 public:
  CentralServerFiscalTabelas();
  ~CentralServerFiscalTabelas();
  void mount(httplib::Server& server);

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
};

// gzip of the bytes, as the server publishes its tables
QByteArray gzipTeste(const QByteArray& dados);
