#pragma once

#include "repositories/titulo_comum.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "models/titulo_baixa_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/plano_conta_repository.h"

class Database;

// The finance area's titles (page by page), money accounts and chart of accounts, with the
// totals the finance screens show. Every change the finance screens make goes through it:
// the operation calls the repository, then reloads what changed. A failure never reaches
// the caller (except the settlement histories): it answers false and leaves its text in `erro`.
class FinanceiroProvider : public AppStateHolder, public CarregaFinanceiro {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FinanceiroProvider)

 public:
  static constexpr int kPagina = 50;

  // An empty database means the process-wide one.
  FinanceiroProvider(std::shared_ptr<Database> database, OutboxPort& outbox, QObject* parent = nullptr);
  ~FinanceiroProvider() override;

  bool isCarregando() const { return carregando_; }
  const QString& erro() const { return erro_; }
  // Copies: a later load never changes a list already handed out.
  QList<ContaPagarModel> contasPagar() const { return contasPagar_; }
  QList<ContaReceberModel> contasReceber() const { return contasReceber_; }
  QList<LocalContaModel> locaisConta() const { return locaisConta_; }
  QList<PlanoContaModel> planoContas() const { return planoContas_; }
  bool isCarregandoMaisPagar() const { return carregandoMaisPagar_; }
  bool todasContasPagarCarregadas() const { return todasPagar_; }
  int totalContasPagar() const { return totalPagar_; }
  bool isCarregandoMaisReceber() const { return carregandoMaisReceber_; }
  bool todasContasReceberCarregadas() const { return todasReceber_; }
  int totalContasReceber() const { return totalReceber_; }

  // Repairs the titles, then loads accounts, chart and the first page of each title list.
  void carregarTudo() override;
  void carregarContasPagar();
  void carregarContasReceber();
  void carregarMaisContasPagar();
  void carregarMaisContasReceber();
  // The lists' search asks the database: the pages loaded from then on are the titles it finds.
  void buscarContasPagar(const QString& busca);
  void buscarContasReceber(const QString& busca);
  // A status or date filter judges every title the search finds, not the pages loaded so far.
  void carregarTodasContasPagar();
  void carregarTodasContasReceber();
  void carregarLocaisConta();
  void carregarPlanoContas();

  bool salvarContaPagar(const ContaPagarModel& conta);
  bool salvarContaReceber(const ContaReceberModel& conta);
  bool excluirContaPagar(const QString& id);
  bool excluirContaReceber(const QString& id);
  bool cancelarContaPagar(const QString& id, const QString& motivo);
  bool cancelarContaReceber(const QString& id, const QString& motivo);
  bool baixarContaPagar(const PedidoBaixaTitulo& pedido);
  bool baixarContaReceber(const PedidoBaixaTitulo& pedido);
  bool estornarBaixaPagar(const QString& tituloId, const QString& baixaId, const QString& motivo);
  bool estornarBaixaReceber(const QString& tituloId, const QString& baixaId, const QString& motivo);
  // These two let the repository's failure through.
  QList<TituloBaixaModel> obterHistoricoBaixasPagar(const QString& id) const;
  QList<TituloBaixaModel> obterHistoricoBaixasReceber(const QString& id) const;

  bool salvarLocalConta(const LocalContaModel& conta);
  bool excluirLocalConta(const QString& id);
  bool salvarPlanoConta(const PlanoContaModel& plano);
  // A refusal of an entry in use keeps its own text as `erro`, without a prefix.
  bool excluirPlanoConta(const QString& id);
  bool ativarPlanoConta(const QString& id);
  bool inativarPlanoConta(const QString& id);
  // Uses of a chart entry / a money account; 0 when they cannot be read.
  int usosPlanoConta(const QString& id) const;
  int usosLocalConta(const QString& id) const;
  // The entry's realised money with its descendants'; never throws.
  qint64 saldoPlanoConta(const PlanoContaModel& plano) const;

  // Over the titles loaded so far, in centavos.
  qint64 totalPagarPendenteCentavos() const;
  qint64 totalPagarVencendoHojeCentavos() const;
  qint64 totalPagarVencidoCentavos() const;
  qint64 totalPagarPagoMesCentavos() const;
  // the payables' and receivables' cards over every title, whatever page the lists loaded
  const TituloComum::Totais& somasPagar() const { return somasPagar_; }
  const TituloComum::Totais& somasReceber() const { return somasReceber_; }
  qint64 totalReceberPendenteCentavos() const;
  qint64 totalReceberVencendoHojeCentavos() const;
  qint64 totalReceberVencidoCentavos() const;
  qint64 totalReceberRecebidoMesCentavos() const;
  qint64 saldoTotalConsolidadoCentavos() const;

 private:
  template <typename F>
  bool ocupado(const QString& prefixo, F&& operacao);
  // This terminal and the operator logged in: where a reversal's cash goes back.
  TituloBaixaEscrita::LocalEstorno localEstorno() const;

  std::shared_ptr<Database> database_;

  ContaPagarRepository pagarRepo_;
  ContaReceberRepository receberRepo_;
  LocalContaRepository localContaRepo_;
  PlanoContaRepository planoContaRepo_;
  bool carregando_ = false;
  QString erro_;
  QList<ContaPagarModel> contasPagar_;
  QList<ContaReceberModel> contasReceber_;
  QList<LocalContaModel> locaisConta_;
  QList<PlanoContaModel> planoContas_;
  bool carregandoMaisPagar_ = false;
  bool todasPagar_ = false;
  QString buscaPagar_, buscaReceber_;
  int totalPagar_ = 0;
  // the cards' sums over every title, read with the list
  TituloComum::Totais somasPagar_, somasReceber_;
  bool carregandoMaisReceber_ = false;
  bool todasReceber_ = false;
  int totalReceber_ = 0;
};
