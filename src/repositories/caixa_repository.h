#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/database/caixa_somas.h"
#include "models/caixa_model.h"
#include "models/movimentacao_caixa_model.h"
#include "repositories/dia_operacional_repository.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// What a closing stored: the expected cash recomputed inside the closing transaction,
// the counted cash and their difference.
struct FechamentoCaixaResultado {
  QString caixaId;
  qint64 esperadoCentavos = 0;
  qint64 contadoCentavos = 0;
  qint64 diferencaCentavos = 0;
  QDateTime dataFechamento;
};

// A sale of a session cancelled at another till: the refund left that till's drawer while the
// sale's cash stayed in this one, so the session's summary must say where it went.
struct CancelamentoPagoEmOutroCaixa {
  QString vendaId;
  QString numeroVenda;
  QString caixaPagadorId;
  QString gavetaPagadora;          // "Caixa 02 · Sessão 003"
  qint64 estornoCentavos = 0;      // what the other drawer paid out
  qint64 dinheiroNestaGaveta = 0;  // the sale's cash, still in this session's drawer
  QDateTime dataHora;
};

// Cash sessions (`caixas`) and their movements (`movimentacoes_caixa`). Wherever `txn` is
// given every statement runs on it, so a sale's recompute commits with the sale.
class CaixaRepository {
 public:
  // database: none for the process-wide one.
  CaixaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // `terminalId`: the installation the session belongs to; another terminal's open session does
  // not stop it.
  CaixaModel abrirCaixa(qint64 valorAberturaCentavos, const std::optional<QString>& diaOperacionalId,
                        const std::optional<QString>& filialId, const std::optional<QString>& observacao,
                        const std::optional<QString>& usuarioId,
                        const std::optional<QString>& terminalId = std::nullopt) const;
  // The open session of the store and, when `terminalId` is given, of that terminal: its own
  // sessions and those that name no terminal (opened here before sessions carried one; a pulled
  // session always names its origin). Without a terminal: any terminal's. When `operadorId` is
  // given too, only a session that operator opened (or one that names no operator): another
  // operator's drawer on this terminal is not this one's to sell into.
  std::optional<CaixaModel> getCaixaAberto(const std::optional<QString>& filialId,
                                           const std::optional<QString>& terminalId,
                                           const std::optional<QString>& operadorId,
                                           DatabaseExecutor* txn = nullptr) const;
  std::optional<CaixaModel> getCaixaAberto(const std::optional<QString>& filialId,
                                           const std::optional<QString>& terminalId,
                                           DatabaseExecutor* txn = nullptr) const {
    return getCaixaAberto(filialId, terminalId, std::nullopt, txn);
  }
  std::optional<CaixaModel> getCaixaAberto(const std::optional<QString>& filialId = std::nullopt,
                                           DatabaseExecutor* txn = nullptr) const {
    return getCaixaAberto(filialId, std::nullopt, txn);
  }
  QList<TotalFormaPagamentoModel> getTotaisPorFormaPagamento(const QString& caixaId,
                                                             DatabaseExecutor* txn = nullptr) const;
  qint64 calcularDinheiroEsperado(const QString& caixaId, DatabaseExecutor* txn = nullptr) const;
  // What went into the session's drawer and out of it; its balance is the expected cash.
  CaixaSomas::Gaveta figurasDaGaveta(const QString& caixaId) const;
  void recalcularTotaisCaixa(const QString& caixaId, DatabaseExecutor* txn = nullptr) const;
  // A finished sale's drawer cash added to the session in one statement, which also locks
  // the session's row on a server until the sale commits: sales at once never overwrite
  // each other's totals. A session whose expected cash was never kept is recomputed whole.
  // False, with nothing changed, when the session no longer takes sales (closed meanwhile): the
  // caller refuses its sale.
  // With `pagamentos` (one line per payment) the per-group totals (Pix, debit, credit,
  // others) are added in the same statement.
  bool somarVendaAoCaixa(const QString& caixaId, qint64 dinheiroCentavos, DatabaseExecutor& tx,
                         const QList<TotalFormaPagamentoModel>* pagamentos = nullptr) const;
  QList<MovimentacaoCaixaModel> getMovimentacoes(const QString& caixaId) const;
  QString addMovimentacao(const MovimentacaoCaixaModel& mov) const;
  // The same inside the caller's transaction: movement, session totals and outbox entry.
  QString addMovimentacao(DatabaseExecutor& tx, const MovimentacaoCaixaModel& mov) const;
  void iniciarConferencia(const QString& caixaId) const;
  // Stores the expected cash recomputed inside this transaction, never a value worked out
  // before it: a sale committed meanwhile counts. Throws when the session is not open.
  FechamentoCaixaResultado fecharCaixa(const QString& caixaId, qint64 contadoCentavos,
                                       const std::optional<QString>& observacao) const;
  QList<CaixaModel> getHistoricoCaixas(int limit = 50) const;
  // What a person reads for a session: its number ("SESSAO-0003"), else the first eight
  // characters of its id; empty for an empty id.
  QString rotuloSessao(const QString& caixaId) const;
  // The till and session of a drawer ("Caixa 02 · Sessão 003"); the session alone when its till
  // is not known here; empty for an empty id.
  QString rotuloGaveta(const QString& caixaId) const;
  // This session's cancelled sales whose cash refund another session paid (and this one did not).
  QList<CancelamentoPagoEmOutroCaixa> cancelamentosPagosEmOutroCaixa(const QString& caixaId) const;

  const DiaOperacionalRepository& dias() const { return dias_; }

 private:
  // A withdrawal or supply: above zero, on an open session; a withdrawal no larger than the
  // drawer's cash. Throws with the reason otherwise.
  void conferirMovimentoManual(DatabaseExecutor& tx, const MovimentacaoCaixaModel& mov) const;
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  DiaOperacionalRepository dias_;
};
