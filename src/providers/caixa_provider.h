#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/caixa_model.h"
#include "models/dia_operacional_model.h"
#include "models/movimentacao_caixa_model.h"
#include "models/turno_caixa_model.h"
#include "providers/app_state_holder.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/shell_holder_roles.h"
#include "repositories/caixa_repository.h"

class Database;

// The cash register of the current store: its open session with movements, per-method
// totals and expected cash, the operational day and the histories. The only way screens
// change cash data; operations answer true or false and never throw to a screen.
class CaixaProvider : public AppStateHolder, public EstadoDoCaixa, public CarregaCaixaAberto, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CaixaProvider)

 public:
  // database: none for the process-wide one; outbox: none for the sync service's.
  explicit CaixaProvider(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr,
                         QObject* parent = nullptr);
  ~CaixaProvider() override;

  const std::optional<CaixaModel>& caixaAtual() const { return caixaAtual_; }
  const std::optional<DiaOperacionalModel>& diaOperacionalAtual() const { return diaOperacionalAtual_; }
  const QList<MovimentacaoCaixaModel>& movimentacoes() const { return movimentacoes_; }
  const QList<TotalFormaPagamentoModel>& totaisPorForma() const { return totaisPorForma_; }
  // This session's cancelled sales whose cash refund another till's drawer paid.
  const QList<CancelamentoPagoEmOutroCaixa>& cancelamentosEmOutroCaixa() const { return cancelamentosEmOutroCaixa_; }
  qint64 dinheiroEsperadoCentavos() const { return dinheiroEsperadoCentavos_; }
  // The open session's drawer: what went in and out, by kind (its balance is the expected cash).
  const CaixaSomas::Gaveta& gaveta() const { return gaveta_; }
  const QList<CaixaModel>& historicoCaixas() const { return historicoCaixas_; }
  const QList<DiaOperacionalModel>& historicoDias() const { return historicoDias_; }
  const std::optional<QString>& erro() const { return erro_; }
  const std::optional<QString>& filialId() const { return filialId_; }
  // What the last successful closing stored (expected recomputed inside its transaction).
  const std::optional<FechamentoCaixaResultado>& ultimoFechamento() const { return ultimoFechamento_; }

  bool isCaixaAberto() const override { return caixaAtual_ && caixaAtual_->isAberto(); }
  bool isEmConferencia() const { return caixaAtual_ && caixaAtual_->isEmConferencia(); }

  void atualizarFilial(const std::optional<QString>& filialId) override;
  void carregarCaixaAberto() override;
  bool abrirCaixa(qint64 valorAberturaCentavos, const std::optional<QString>& observacao,
                  const std::optional<QString>& usuarioId);
  void carregarHistoricoCaixas();
  void carregarHistoricoDias();
  // The shift definitions, for a user who may see them (none otherwise); database errors
  // reach the caller.
  QList<TurnoCaixaModel> lerTurnos() const;
  bool iniciarConferencia();
  bool fecharCaixa(qint64 contadoCentavos, const std::optional<QString>& observacao = std::nullopt);
  bool abrirDiaOperacional(const QString& data, const QString& observacao, const std::optional<QString>& usuarioId);
  bool encerrarDiaOperacional(const QString& observacao, const std::optional<QString>& usuarioId);
  // The right and the profile's ceiling are those of the user logged in now; past either,
  // `autorizadorId` names the supervisor whose release (spent by the movement) covers it.
  bool realizarSuprimento(qint64 valorCentavos, const QString& motivo, const std::optional<QString>& usuarioId,
                          const QString& autorizadorId = {});
  bool realizarSangria(qint64 valorCentavos, const QString& motivo, const std::optional<QString>& usuarioId,
                       const QString& autorizadorId = {});
  // What a movement of this amount needs beyond the logged user: none, or the refusal's words
  // (a supervisor may release it).
  std::optional<QString> recusaDoMovimento(bool suprimento, qint64 valorCentavos) const;

  const CaixaRepository& repository() const { return repo_; }

 private:
  void iniciar();
  bool falhar(const QString& mensagem);
  bool movimentar(TipoMovimentacaoCaixa tipo, qint64 valor, const QString& motivo,
                  const std::optional<QString>& usuarioId, const QString& autorizadorId);
  // This installation's device id: the session looked up and opened is this terminal's.
  std::optional<QString> terminal();

  std::shared_ptr<Database> database_;
  std::optional<QString> terminal_;
  CaixaRepository repo_;
  std::optional<CaixaModel> caixaAtual_;
  std::optional<DiaOperacionalModel> diaOperacionalAtual_;
  QList<MovimentacaoCaixaModel> movimentacoes_;
  QList<TotalFormaPagamentoModel> totaisPorForma_;
  QList<CancelamentoPagoEmOutroCaixa> cancelamentosEmOutroCaixa_;
  qint64 dinheiroEsperadoCentavos_ = 0;
  CaixaSomas::Gaveta gaveta_;
  QList<CaixaModel> historicoCaixas_;
  QList<DiaOperacionalModel> historicoDias_;
  std::optional<QString> erro_;
  std::optional<QString> filialId_;
  std::optional<FechamentoCaixaResultado> ultimoFechamento_;
};
