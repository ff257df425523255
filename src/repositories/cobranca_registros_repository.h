#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/cobranca_online_models.h"

class Database;
class DatabaseExecutor;

// The charges issued at the billing gateways (`cobranca_transacoes`). Rows stay in this
// database: no outbox entry, no audit row, nothing deleted.
class CobrancaTransacaoRepository {
 public:
  explicit CobrancaTransacaoRepository(std::shared_ptr<Database> database = {});
  // A new charge; an id already stored takes the model as a gateway's answer (`gravarResposta`).
  void save(const CobrancaTransacaoModel& model) const;
  void inserir(DatabaseExecutor& tx, const CobrancaTransacaoModel& model) const;

  struct Gravacao {
    CobrancaTransacaoModel guardada;  // as stored after the write (or as found, nothing written)
    QString de;                       // the status read
    bool escrita = false;             // false: the moves table refused the gateway's status
  };
  // The gateway's copy of a stored charge, written over the status read and only when the moves
  // table allows its move (a late poll's open state never undoes a cancellation); its id, creation
  // time and receivable stay. A row whose status changed meanwhile is read again. Nothing for an
  // unknown id.
  std::optional<Gravacao> gravarResposta(DatabaseExecutor& tx, const CobrancaTransacaoModel& resposta) const;
  // Only the status, the same way (a cancel accepted by the gateway).
  std::optional<Gravacao> moverStatus(DatabaseExecutor& tx, const QString& id, CobrancaStatus para) const;
  std::optional<CobrancaTransacaoModel> obterPorId(DatabaseExecutor& tx, const QString& id) const;
  // The newest charge of the receivable by creation time.
  std::optional<CobrancaTransacaoModel> getUltimaPorContaReceber(const QString& contaReceberId) const;
  // The receivable's charges still payable or read paid (pending, overdue, paid), newest first.
  QList<CobrancaTransacaoModel> listarVivasPorContaReceber(const QString& contaReceberId) const;
  QList<CobrancaTransacaoModel> listarVivasPorContaReceber(DatabaseExecutor& tx, const QString& contaReceberId) const;

 private:
  std::shared_ptr<Database> db() const;
  std::optional<Gravacao> gravarSobre(DatabaseExecutor& tx, const QString& id, CobrancaStatus para,
                                      const QVariantMap& colunas) const;
  std::shared_ptr<Database> database_;
};

// The recurring contracts of customers (`cobranca_contratos_recorrentes`).
class CobrancaContratoRecorrenteRepository {
 public:
  static constexpr int kPagina = 50;

  explicit CobrancaContratoRecorrenteRepository(std::shared_ptr<Database> database = {});
  // The company's contracts with the customer's name, next due date first, one page;
  // `status` "TODOS" for any; the search matches the title or the customer's name.
  QList<CobrancaContratoRecorrenteModel> listarPorEmpresa(const QString& empresaId, const QString& busca,
                                                          const QString& status) const;
  void save(const CobrancaContratoRecorrenteModel& model) const;
  // Cancelled by the operator; an unknown id changes nothing.
  void updateStatus(const QString& id) const;
  // The customer's contracts at the company still being created (EMITINDO) or in doubt
  // (EM_DUVIDA), oldest first.
  QList<CobrancaContratoRecorrenteModel> pendentesDoCliente(const QString& empresaId, const QString& clienteId) const;
  // The contract moved from `de` to `para`, with the reason of a cancellation; false when it no
  // longer holds `de` (another terminal moved it).
  bool moverStatus(const QString& id, ContratoRecorrenteStatus de, ContratoRecorrenteStatus para,
                   const std::optional<QString>& motivo = std::nullopt) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};

// A customer's id at a gateway, per company, gateway and environment
// (`cliente_gateway_vinculos`): one link per key, so the customer is registered once.
class ClienteGatewayVinculoRepository {
 public:
  explicit ClienteGatewayVinculoRepository(std::shared_ptr<Database> database = {});
  // Records the remote id; a key already linked keeps its row and takes the new id.
  void vincularCliente(const QString& ambiente, const QString& clienteId, const QString& empresaId,
                       const QString& remoteCustomerId, CobrancaProvedor provedor = CobrancaProvedor::ASAAS) const;
  std::optional<QString> obterRemoteCustomerId(const QString& ambiente, const QString& clienteId,
                                               const QString& empresaId,
                                               CobrancaProvedor provedor = CobrancaProvedor::ASAAS) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
