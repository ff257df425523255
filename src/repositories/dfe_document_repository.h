#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/dfe_documento_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The documents received from the DF-e distribution (`dfe_documento`).
class DfeDocumentRepository {
 public:
  explicit DfeDocumentRepository(OutboxPort& outbox);  // the process-wide database
  DfeDocumentRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  struct Filtro {
    QString empresaId;
    QString ambiente;  // empty: both environments
    int limit = 1000;
    int offset = 0;
    std::optional<SituacaoFiscalNfe> situacaoFiscal;  // naoIdentificada: every situation
    QString buscaChaveOuNumero;
    QString buscaEmitente;                       // the name, and the CNPJ by its document characters
    std::optional<QStringList> chavesFiltradas;  // empty list: nothing
  };
  // Newest issue first, then highest NSU.
  QList<DfeDocumentoModel> listarDocumentos(const Filtro& filtro) const;
  QList<DfeDocumentoModel> listarPorEmpresa(const QString& empresaId, const QString& ambiente) const;
  // In one transaction: a document whose company, environment and NSU (or key and schema) are
  // stored updates that row in place, keeping its id, with an outbox UPDATE; an unchanged one
  // writes nothing; a new one is inserted. Returns how many rows were written.
  int salvarLoteIdempotente(const QList<DfeDocumentoModel>& documentos) const;
  // An event (a cancellation, a CC-e) is kept as its own row for its NSU, but it is its note's:
  // listings and counts leave it out, and saving it reaches the note's rows and its imports
  // (cancelled; the correction written on the import). `reaplicarEventos` does the same for an
  // import made after its note's events arrived.
  void reaplicarEventos(DatabaseExecutor& tx, const QString& chave) const;
  // What the authority last said of the note of this key, as the company's stored rows say (the
  // note's situation, its cancellation event, an import of it): cancelled or denied over any
  // other word, since neither is ever undone; no row naoIdentificada.
  SituacaoFiscalNfe situacaoNaSefaz(const QString& empresaId, const QString& chave) const;
  // The issuer's latest correction letter of each of these notes, as written on their imports
  // ("Carta de correção do emitente (dd/MM/yyyy): texto"); keys without one are absent.
  QHash<QString, QString> correcoesDasNotas(const QString& empresaId, const QStringList& chaves) const;
  // A failed document asked for again and still not read: the new reason, and its update time
  // moved on so that the next runs ask the other failed ones first.
  void registrarNovaTentativa(const QString& id, const QString& motivo) const;

 private:
  std::shared_ptr<Database> db() const;
  void aplicarEvento(DatabaseExecutor& tx, const DfeDocumentoModel& evento) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
