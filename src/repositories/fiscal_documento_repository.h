#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"

class Database;
class DatabaseExecutor;
class DatabaseTransaction;
class FiscalAuditService;
class OutboxPort;
struct VendaModel;

// The search of the fiscal documents desk: at most 100 headers, newest emission first.
struct FiltroDocumentosFiscais {
  QString empresaId;
  bool somentePendentes = false;  // wins over `status`
  std::optional<QString> busca;   // key, number, recipient name or document
  std::optional<QDateTime> inicio;
  std::optional<QDateTime> fim;
  std::optional<QString> modelo;
  std::optional<StatusDocumentoFiscal> status;
};

// What the authority answered besides the protocol, for an authorised document.
struct OpcoesAutorizacaoFiscal {
  std::optional<QString> qrcodeUrl;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
  // The status the caller read from the authority's protNFe.
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
};

// The fiscal documents (`fiscal_documento` with its items, payments and events): the only
// writer of those tables. Each outcome of the authority is written in one transaction with
// the sale's fiscal fields, the number reservation, the outbox entry and the fiscal audit
// row. Database errors reach the caller; a failing writer leaves nothing written.
class FiscalDocumentoRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;       // none: the process-wide one
    OutboxPort* outbox = nullptr;             // required by the outcome writers
    FiscalAuditService* auditoria = nullptr;  // none: the process-wide one
  };

  explicit FiscalDocumentoRepository(std::shared_ptr<Database> database = {});
  explicit FiscalDocumentoRepository(Dependencias dependencias);
  virtual ~FiscalDocumentoRepository() = default;

  // With items, payments and events; none when the id is unknown.
  std::optional<FiscalDocumentoModel> obterPorId(const QString& id) const;
  // The header row alone: no items, payments or events (a check of its status before a send).
  std::optional<FiscalDocumentoModel> obterCabecalhoPorId(const QString& id) const;
  // The rejection code stored for the document, read alone (a signed note's row carries its XML,
  // a megabyte for 990 items); empty when there is none or the id is unknown.
  QString cstatRejeicaoPorId(const QString& id) const;
  // The document from a header row an outcome writer read back after its write, with its payments
  // and events read and `itens` as the caller holds them (no outcome changes a document's items; a
  // 990-item note read again costs more than its signature); no items given: they are read too.
  FiscalDocumentoModel comCabecalhoGravado(const QVariantMap& cabecalho,
                                           const QList<FiscalDocumentoItemModel>& itens) const;
  // Inserts or replaces the header and replaces its items and payments. A stored
  // "AUTORIZADO" document is refused (AppException). Returns the document as stored.
  FiscalDocumentoModel salvarDocumento(const FiscalDocumentoModel& documento) const;
  // The header of a stored document written over, its items and payments as stored (a signed
  // XML of the same lines); refused, like the whole save, for an authorised document.
  FiscalDocumentoModel salvarCabecalho(const FiscalDocumentoModel& documento) const;
  // A new draft (status RASCUNHO) with its items and its outbox row, in one transaction; needs
  // the outbox. It takes no fiscal number: the first draft of a series is number 0, the next
  // ones -1, -2...; its key column reads "RASCUNHO-" and its id. Returns it as read back.
  FiscalDocumentoModel salvarRascunho(const FiscalDocumentoModel& documento) const;

  // `erroTecnico`: what the program saw (an answer it could not read, a time-out), kept for diagnosis.
  void atualizarStatus(const QString& id, StatusDocumentoFiscal status, const std::optional<QString>& cstat = {},
                       const std::optional<QString>& xmotivo = {},
                       const std::optional<QString>& erroTecnico = {}) const;
  // The four answers to a send below return the header row as written, read back in their
  // transaction (none: no such document, nothing written).
  // `xmlAutorizado`: the nfeProc, our signed XML with the authority's own protNFe (built by the
  // transmission from the answer it read), stored as given; the code and reason are the
  // authority's, from `opcoes`.
  std::optional<QVariantMap> marcarComoAutorizado(const QDateTime& dataAutorizacao, const QString& id,
                                                  const QString& protocolo, const QString& xmlAutorizado,
                                                  const OpcoesAutorizacaoFiscal& opcoes = {}) const;
  // The answer goes to the log; its code and reason to the document.
  std::optional<QVariantMap> marcarComoRejeitado(const QString& cstat, const QString& id,
                                                 const std::optional<QString>& xmlResposta, const QString& motivo,
                                                 const std::optional<QString>& autorizador = {},
                                                 const std::optional<QString>& endpointUsado = {}) const;
  // A use denied by the authority: final, the number is spent. `xmlResposta`: the nfeProc
  // with the authority's protNFe, when it sent one.
  std::optional<QVariantMap> marcarComoDenegado(const QString& cstat, const QString& id, const QString& motivo,
                                                const std::optional<QString>& protocolo = {},
                                                const std::optional<QString>& xmlResposta = {},
                                                const std::optional<QDateTime>& dataDenegacao = {}) const;
  // The number was already used at the authority under another key (539): rejected for good,
  // the number spent (its reservation marked used) and the other key kept for the operator.
  std::optional<QVariantMap> marcarNumeroJaUtilizado(const QString& cstat, const QString& id, const QString& motivo,
                                                     const std::optional<QString>& chaveExistente,
                                                     const std::optional<QString>& autorizador = {},
                                                     const std::optional<QString>& endpointUsado = {}) const;
  void marcarComoContingencia(const QDateTime& dataEntrada, const QString& id, const QString& motivo,
                              const QString& xmlEnvio) const;
  // `cstat`/`xmotivo`: the authority's own answer when it is not the plain homologation
  // (a cancellation registered out of time, "155"). `evento`: the signed event with its
  // processed form, written as the document's event row in the same transaction (its
  // document id and key are the document's). `encerraCancelamentoDaVenda`: the event its sale's
  // cancellation owed the authority; a sale waiting for it ends cancelled in the same transaction
  // (its runs waiting for the fiscal action completed), or after a 155 reads it.
  void marcarComoCancelado(const QString& id, const QString& motivo, const QString& protocolo,
                           const std::optional<QString>& xmlCancelamento, const std::optional<QString>& cstat = {},
                           const std::optional<QString>& xmotivo = {},
                           const std::optional<FiscalDocumentoEventoModel>& evento = {},
                           bool encerraCancelamentoDaVenda = false) const;
  // A correction letter the authority registered, kept as the document's event (its document id
  // and key the document's) with its outbox row and fiscal audit row in one transaction. Refused
  // with AppException when the document is no longer an authorised NF-e or already holds a letter
  // of that number.
  void registrarCartaCorrecao(const QString& id, const FiscalDocumentoEventoModel& evento) const;
  // The number of the document's latest correction letter; 0 when it has none.
  int ultimaSequenciaCartaCorrecao(const QString& id) const;
  void atualizarTentativa(const QString& id, const std::optional<QString>& erroTecnico,
                          const QDateTime& proximaTentativa, const std::optional<QString>& statusFiscal,
                          qint64 tentativas) const;

  // The time holds are set and judged by: on a server the database's own clock (every till's hold
  // then lapses at one moment, whatever each till's clock says); on a local file `local`.
  QDateTime agoraParaReservas(const QDateTime& local) const;
  // Takes a pending document for one transmission until `ate`, decided by the server: false when
  // it is no longer pending or another terminal holds it and its hold has not expired at `agora`.
  // `ate` is also the mark that releases it. `detentor` names the terminal taking it (its device
  // id): a hold the same terminal left (its program closed mid-exchange) it takes back at once;
  // an empty one names none, and such a hold only lapses.
  bool reservarParaTransmissao(const QString& id, const QDateTime& agora, const QDateTime& ate,
                               const QString& detentor = {}) const;
  // The same hold for the fiscal desk's own sending of one document: any document not final
  // (authorised, cancelled, denied, voided), a rejected one to resend included; the pending
  // queue's hold and the desk's exclude each other.
  bool reservarParaEnvioDaMesa(const QString& id, const QDateTime& agora, const QDateTime& ate,
                               const QString& detentor = {}) const;
  // The same hold for a consultation of the document's situation (any document) and for its
  // cancellation (an authorised one only, so one already cancelled is not sent again): no two
  // exchanges with the authority about one document run at once on one database.
  bool reservarParaConsulta(const QString& id, const QDateTime& agora, const QDateTime& ate,
                            const QString& detentor = {}) const;
  bool reservarParaCancelamento(const QString& id, const QDateTime& agora, const QDateTime& ate,
                                const QString& detentor = {}) const;
  // Clears the hold `detentor` took until `ate`; a hold taken since by another terminal stays.
  void liberarReservaDeTransmissao(const QString& id, const QDateTime& ate, const QString& detentor = {}) const;

  // A range the authority voided: each of this system's notes in it that the authority never
  // held (rejected, refused before sending, a draft) reads voided, moved from the state held in
  // `tx`. Returns how many were moved.
  static int marcarInutilizadosNaFaixa(DatabaseExecutor& tx, const QString& empresaId, const QString& ambiente,
                                       const QString& modelo, const QString& serie, qint64 inicial, qint64 final);

  // The text a cancellation event the authority refused leaves in `erro_tecnico` of an authorised
  // note: the queue does not send that event again by itself.
  static constexpr const char* kPrefixoCancelamentoRecusado = "Cancelamento recusado pela SEFAZ";
  // The authorised notes of sales whose cancellation waits for the authority, oldest first: their
  // cancellation event is owed (one refused by the authority aside).
  QStringList idsComCancelamentoDevido(const QString& empresaId) const;
  // The authority refused the note's cancellation event: kept for the operator, never resent by
  // the queue on its own.
  // The sale waiting for it reads the refusal in its attention note, in the same transaction.
  void registrarCancelamentoRecusado(const QString& id, const QString& motivo) const;
  // What the desk tells of each authorised note whose sale waits for its cancellation, by the
  // note's id: waiting for the authority, or the refusal with its code and reason.
  QHash<QString, QString> situacoesDosCancelamentosDevidos(const QString& empresaId) const;
  // How many of the company's notes the queue has work for (buscarPendentesDeTransmissao's set),
  // read without their rows.
  qint64 contarPendentesDeTransmissao(const QString& empresaId) const;

  // Oldest emission first, without children: the notes waiting for the authority, and the
  // authorised ones whose cancellation is owed (see idsComCancelamentoDevido).
  QList<FiscalDocumentoModel> buscarPendentesDeTransmissao(const QString& empresaId) const;
  QList<FiscalDocumentoModel> listarDocumentos(const FiltroDocumentosFiscais& filtro) const;
  // Keys "autorizadas", "pendentes" (the set the queue sends), "contingencia" (those of them
  // offline or through an SVC), "rejeitadas", "canceladas"; of one model when given.
  QMap<QString, qint64> obterTotaisPorStatus(const QString& empresaId,
                                             const std::optional<QString>& modelo = std::nullopt) const;

  // The sale's main document: its newest non-derived one, else its newest derived one.
  std::optional<FiscalDocumentoModel> obterPorVendaId(const QString& vendaId) const;
  // The sale's documents: by sale id, by its stored document id or by its access key;
  // non-derived first, then by emission date; each once.
  virtual QList<FiscalDocumentoModel> obterTodosPorVenda(const VendaModel& venda) const;
  virtual QList<FiscalDocumentoModel> obterTodosPorVendaId(
      const QString& vendaId, const std::optional<QString>& documentoFiscalId = std::nullopt,
      const std::optional<QString>& chaveAcesso = std::nullopt) const;
  // The sale's NF-e (model 55), the derived one first.
  std::optional<FiscalDocumentoModel> obterNfeDerivadaPorVendaId(const QString& vendaId) const;

 protected:
  std::shared_ptr<Database> database() const;

 private:
  struct Desfecho;
  // Runs one outcome: the update, the sale, the reservation, the outbox and the audit.
  std::optional<QVariantMap> registrarDesfecho(const QString& id, const Desfecho& desfecho) const;
  FiscalAuditService& auditoria() const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_ = nullptr;
  FiscalAuditService* auditoria_ = nullptr;
};
