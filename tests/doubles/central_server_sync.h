#pragma once

#include <QString>

#include <memory>

namespace httplib {
class Server;
}

// The central server's synchronisation endpoints, in their wire format, with their state in an
// SQLite file so that the program survives its own restart:
//   POST /api?action=sync_register_device   registration of a terminal (creates the tenant)
//   POST /api/pair-terminal                  pairing by the company's and store's tokens
//   GET  /api/sync/terminals                 the tenant's terminals (bearer token)
//   GET  /api/health                         health
//   POST /api/sync/push                      a batch of changes (bearer token)
//   GET  /api/sync/pull?cursor=&limit=&exclude_device_id=   the tenant's change log after the
//                                            cursor, a page at a time, with "has_more"
//   GET  /api/sync/bootstrap/summary         "initial_cursor" (the log's end, kept per tenant), "counts",
//                                            "empresa" and "filial" (bearer token)
//   GET  /api/sync/bootstrap/batch?entity=&offset=&limit=   the latest row of each id of the entity as
//                                            the log stood at the last summary, deleted ones left out;
//                                            a product's stock is its stock at creation plus the
//                                            stock movements after it (an update never sets it).
//                                            The summary counts every entity this server pages (the
//                                            tables terminals send); the reference lists and company
//                                            records it keeps none of are left out, and their batch
//                                            answers 404 "ENTIDADE_DESCONHECIDA"
//   POST /api/media/upload                   {"files": [{"relative_path", "base64", "thumb_…"}]}
//   GET  /api/media/<path>                   a stored picture's bytes, 404 when none
//   GET  /api/sync/counts                    row counts per entity and per screen category
//   POST /api/sync/empresa                   the company record and logo (central_server_sync_empresa.h)
//   POST /api/sync/numeracao-vendas          a block of sale numbers for the terminal (bearer token;
//                                            central_server_sync_numeracao.h)
//   GET  /api?action=sync_bootstrap          the legacy full load: every list as the change log leaves
//                                            it and its end as "initial_cursor" (bearer token; fault
//                                            route "/api?action=sync_bootstrap")
// Push is idempotent by "operation_uuid": a change seen before answers DUPLICATE and is stored
// once. A change of a customer, product, category, supplier, payment method or promotion (row)
// answers CONFLICT when another terminal changed that row after the cursor the push carries
// (the pusher had not received it), or when the payload carries a version and the base version
// is older than the server's; so of two terminals editing one row the later loses and receives
// the other's change by pull.
// Accepted changes go, with their origin device, into an ordered change log per tenant
// (the tenant's exact text). Control routes under /__controle script faults and read the state:
//   POST /__controle/falha     {"rota", "status", "corpo", "tipo", "atraso_ms", "fechar_apos_commit", "vezes"}
//   POST /__controle/pull      {"repetir", "embaralhar", "cursor_menor"}: for that many pulls, a page
//                               from before the cursor again, a shuffled page, a cursor behind the page
//   POST /__controle/limpar    clears every fault
//   POST /__controle/resultado {"entity_id", "status", "error"}: that row's changes get this answer
//   POST /__controle/empresa   {"id", "nome", "empresa_token", "dados", "filiais": [{"id", "nome",
//                               "filial_token", "dados"}]}
//   GET  /__controle/mudancas?tenant_id=   the change log of a tenant, oldest first
//   GET  /__controle/terminais?tenant_id=  the terminals of a tenant, with their tokens
//   GET  /__controle/linhas?tenant_id=&entity=   the rows the log leaves of an entity (as a bootstrap
//                               batch at the log's end), deleted ones too with "__apagada": true, each with
//                               "__entity_id"
//   GET  /__controle/midia                 the stored pictures and the count of media downloads answered
// Faults of the bootstrap and media routes go through /__controle/falha like the others (a failing
// batch: a status; a non-JSON answer: status 200 with a text body); the media downloads' route is
// "/api/media".
class CentralServerSync {
 public:
  // Opens (creating when missing) the state file.
  explicit CentralServerSync(const QString& arquivoDb);
  ~CentralServerSync();
  CentralServerSync(const CentralServerSync&) = delete;
  CentralServerSync& operator=(const CentralServerSync&) = delete;

  // Mounts the routes (this object must outlive the server).
  void mount(httplib::Server& server);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
