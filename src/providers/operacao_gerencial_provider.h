/*
 * Declares the state holder of the management operations view and the alert item it produces. A
 * screen reads the getters after each changed() and acts through the methods, which update the
 * fields and, for filters and periods, run the query again. The query and the clock are injected
 * as functions, so both can be replaced without touching the class.
 */
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/operacao_gerencial_model.h"
#include "providers/app_state_holder.h"
#include "repositories/operacao_gerencial_repository.h"

// One alert chip of the management operations view.
struct AlertaGerencialItem {
  // Identifies the alert when it is handed back to aplicarFiltroAlerta(); the text carries the
  // count and is for display only.
  QString chave;
  QString texto;
  QString icone;
  QColor cor;
};

// The management operations view: period and filters, the operations that match, shown
// 25 more at a time, the totals of every loaded operation, the alerts and the operation
// open in the details panel. Loads never throw to a screen: a failed load keeps the list.
class OperacaoGerencialProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(OperacaoGerencialProvider)

 public:
  static constexpr int kItensPorPagina = 25;
  using Listar = std::function<QList<OperacaoGerencialModel>(const FiltroOperacoesGerenciais&)>;
  using Agora = std::function<QDateTime()>;

  // listar: none for the repository on the shared database; agora: none for the clock.
  explicit OperacaoGerencialProvider(Listar listar = {}, Agora agora = {}, QObject* parent = nullptr);

  bool carregando() const { return carregando_; }
  // A reference to the member itself: the next successful load replaces its contents, so copy the
  // list to keep it across a reload.
  const QList<OperacaoGerencialModel>& operacoes() const { return operacoes_; }
  const QList<OperacaoGerencialModel>& operacoesExibidas() const { return exibidas_; }
  const std::optional<OperacaoGerencialModel>& operacaoSelecionada() const { return selecionada_; }
  int paginaAtual() const { return pagina_; }
  // True while the visible prefix is shorter than the loaded list; it says nothing about rows
  // beyond what the query returned.
  bool temMaisParaCarregar() const { return exibidas_.size() < operacoes_.size(); }
  PeriodoRapidoOperacao periodoRapido() const { return periodo_; }
  const QDateTime& dataInicio() const { return dataInicio_; }
  const QDateTime& dataFim() const { return dataFim_; }
  const QString& filtroTipo() const { return filtroTipo_; }
  const QString& filtroStatus() const { return filtroStatus_; }
  const QString& filtroOperador() const { return filtroOperador_; }
  const QString& filtroTerminal() const { return filtroTerminal_; }
  const QString& filtroFormaPagamento() const { return filtroFormaPagamento_; }
  const QString& buscaTexto() const { return buscaTexto_; }
  bool somenteNaoFinalizados() const { return somenteNaoFinalizados_; }

  // Blocks until the query returns and emits changed() twice, at the start and at the end.
  void carregarOperacoes();
  void carregarMais();

  void setFiltroTipo(const QString& v);
  void setFiltroStatus(const QString& v);
  void setFiltroOperador(const QString& v);
  void setFiltroTerminal(const QString& v);
  void setFiltroFormaPagamento(const QString& v);
  void setBuscaTexto(const QString& v);
  void setSomenteNaoFinalizados(bool v);
  void setPeriodoRapido(PeriodoRapidoOperacao p);
  void setDataPersonalizada(const QDateTime& inicio, const QDateTime& fim);
  void limparFiltros();
  // Applies the filters tied to an alert on top of the current ones, then reloads.
  void aplicarFiltroAlerta(const QString& chave);

  void selecionarOperacao(const OperacaoGerencialModel& op);
  void fecharDetalhes();

  // Counts the loaded operations, not the ones currently shown.
  int totalOperacoes() const { return static_cast<int>(operacoes_.size()); }
  qint64 valorTotalAfetadoCentavos() const;
  qint64 valorTotalReembolsadoCentavos() const;
  qint64 valorTotalPendenteCentavos() const;
  int quantidadeComPendencia() const;
  double quantidadeProdutosDevolvidosTotal() const;
  double quantidadeProdutosDisponivelTotal() const;
  double quantidadeProdutosAvariasTotal() const;
  QList<AlertaGerencialItem> alertasAtivos() const;

 private:
  void periodoDoMes();
  // Rebuilds exibidas_ from operacoes_ and pagina_; call it after either changes. It emits
  // nothing, so the caller signals.
  void atualizarExibicaoProgressiva();

  Listar listar_;
  Agora agora_;
  bool carregando_ = false;
  QList<OperacaoGerencialModel> operacoes_;
  // Always a prefix of operacoes_, in the same order.
  QList<OperacaoGerencialModel> exibidas_;
  // A copy, matched by id against each new result; empty when the details are closed.
  std::optional<OperacaoGerencialModel> selecionada_;
  // Counts from 1, so the first page already shows up to kItensPorPagina rows.
  int pagina_ = 1;
  // Only records which shortcut was chosen; the query uses dataInicio_ and dataFim_, so they must
  // be set along with it.
  PeriodoRapidoOperacao periodo_ = PeriodoRapidoOperacao::ESTE_MES;
  QDateTime dataInicio_;
  QDateTime dataFim_;
  QString filtroTipo_ = QStringLiteral("Todos");
  QString filtroStatus_ = QStringLiteral("Todos");
  QString filtroOperador_ = QStringLiteral("Todos");
  QString filtroTerminal_ = QStringLiteral("Todos");
  QString filtroFormaPagamento_ = QStringLiteral("Todas");
  QString buscaTexto_;
  bool somenteNaoFinalizados_ = false;
};
