#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/devolucao_venda_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// What of a sale may still be returned, read inside the caller's transaction.
struct ResumoElegibilidadeReversao {
  QString numeroVenda;
  qint64 totalFiadoPendenteCentavos = 0;    // the sale's on-account receivables still PENDENTE
  qint64 saldoElegivelCentavos = 0;         // sale total less every earlier return
  qint64 saldoReembolsavelCentavos = 0;     // paid by the customer, neither refunded nor owed yet
  qint64 dinheiroReembolsavelCentavos = 0;  // of it, paid in cash and not refunded yet
  QString formaNaoDinheiro;                 // the method of the largest payment neither cash nor on account
  std::optional<QString> caixaOrigemId;
  QList<ItemDevolucaoModel> itensElegiveis;  // one per sale line with a quantity left
};

// Sale returns with every effect in one transaction: the return rows, stock back, the
// sale's receivables cancelled or reduced, the refund paid from a cash session or owed as
// a payable, the sale's status and note, the audit row and the outbox entry of each write.
// Failures throw AppException with the text shown to the user; nothing is left written.
class ReversaoFinanceiraService {
 public:
  // database: none for the process-wide one; outbox: none for the synchronisation service's.
  explicit ReversaoFinanceiraService(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr);

  ResumoElegibilidadeReversao verificarElegibilidade(const QString& vendaId, DatabaseExecutor& txn) const;

  // Returns the record as stored. A total return (isTotal, or no lines given) takes every
  // line still returnable; a partial one takes the caller's lines.
  DevolucaoVendaModel processarDevolucao(const std::optional<QString>& autorizadorNome,
                                         const std::optional<QString>& caixaId, const DevolucaoVendaModel& devolucao,
                                         bool devolverAoCaixa) const;

  // Pays (part of) a refund that was left owed, in cash, out of an open session.
  void executarReembolsoPendente(const QString& devolucaoId, const QString& caixaId, qint64 valorCentavos,
                                 const std::optional<QString>& usuarioId, const QString& usuarioNome,
                                 const std::optional<QString>& autorizadorNome) const;

  // Settles up to `valorCentavos` of the sale's owed refunds, oldest first, as given back by
  // the card's refund of a cancellation: each return's owed amount lowered by a guarded write
  // (a return fully settled is marked ESTORNADO_CARTAO) and its payable lowered or cancelled.
  // Throws AppException when less is owed than that (someone paid it meanwhile).
  static void quitarPendentesPeloEstorno(DatabaseExecutor& tx, OutboxPort& outbox, const QString& vendaId,
                                         qint64 valorCentavos, const QString& agoraIso);

  // Centavos as reais with two decimals and a point (12.50), as the messages write them.
  static QString reais(qint64 centavos);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
};
