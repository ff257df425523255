#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/relatorio_model.h"
#include "providers/app_state_holder.h"
#include "repositories/relatorio_repository.h"
#include "services/auth/guarda_de_acesso.h"

enum class TipoRelatorio {
  vendas,
  vendasPeriodo,
  vendasProduto,
  vendasCliente,
  vendasVendedor,
  formasPagamento,
  maisVendidos,
  menosVendidos,
  margemLucro,
  estoque,
  indicadores,
  personalizados,
  promocoes,
};

enum class PeriodoRelatorio { hoje, ultimos7Dias, ultimos30Dias, esteMes, mesAnterior, tudo, personalizado };

// The reports screen's state: kind, period, filters, the key figures and one result list
// per kind. Every load runs off the UI thread and replaces a list whole; a newer load
// supersedes an older one, so the last one asked for is the one on display.
class RelatorioProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RelatorioProvider)

 public:
  using Instante = std::optional<QDateTime>;

  // An empty database means the process-wide one; `relogio` the local clock.
  explicit RelatorioProvider(std::shared_ptr<Database> database = nullptr, std::function<QDateTime()> relogio = nullptr,
                             QObject* parent = nullptr);
  ~RelatorioProvider() override;

  TipoRelatorio tipoAtivo() const { return tipoAtivo_; }
  PeriodoRelatorio periodo() const { return periodo_; }
  const Instante& dataInicio() const { return dataInicio_; }
  const Instante& dataFim() const { return dataFim_; }
  const QString& filialId() const { return filialId_; }
  const QString& vendedorId() const { return vendedorId_; }
  const QString& clienteId() const { return clienteId_; }
  const QString& formaPagamento() const { return formaPagamento_; }
  const QString& status() const { return status_; }
  const QString& buscaTexto() const { return buscaTexto_; }
  bool isLoading() const { return isLoading_; }
  const QString& ultimoErro() const { return ultimoErro_; }
  // What the user of the last load may see: the lists hold no cost, margin or profit they may
  // not, and the tables, prints and exports leave those columns out.
  const GuardaDeAcesso::Visao& visao() const { return visao_; }

  const RelatorioKpis& kpis() const { return kpis_; }
  const QList<RelatorioVendaDetalheItem>& vendas() const { return vendas_; }
  const QList<RelatorioVendaPeriodoItem>& vendasPorPeriodo() const { return vendasPorPeriodo_; }
  const QList<RelatorioVendaClienteItem>& vendasPorCliente() const { return vendasPorCliente_; }
  const QList<RelatorioVendaVendedorItem>& vendasPorVendedor() const { return vendasPorVendedor_; }
  const QList<RelatorioMargemLucroItem>& margemLucro() const { return margemLucro_; }
  const QList<RelatorioProdutoItem>& produtos() const { return produtos_; }
  const QList<RelatorioProdutoMaisVendido>& maisVendidos() const { return maisVendidos_; }
  const QList<RelatorioProdutoSemGiro>& menosVendidos() const { return menosVendidos_; }
  const QList<RelatorioVendasMeioPagamento>& meiosPagamento() const { return meiosPagamento_; }
  const QList<RelatorioPromocaoItem>& promocoes() const { return promocoes_; }

  void setTipoAtivo(TipoRelatorio tipo);
  void setPeriodo(PeriodoRelatorio periodo);
  void setDatasCustomizadas(const QDate& inicio, const QDate& fim);
  void setFilial(const QString& filialId);  // takes effect at the next load
  void setVendedor(const QString& vendedorId);
  void setCliente(const QString& clienteId);
  void setFormaPagamento(const QString& formaPagamento);
  void setStatus(const QString& status);
  void setBuscaTexto(const QString& texto);
  // Loads the key figures and the active kind's list; never fails (a failure keeps what
  // it had not yet replaced). `carregamentoConcluido` follows when it is over.
  void carregarRelatorioAtual();

  // The bounds a period gives at `agora` (local time); none for `tudo`.
  static std::pair<Instante, Instante> limitesDoPeriodo(PeriodoRelatorio periodo, const QDateTime& agora);

 signals:
  void carregamentoConcluido();

 private:
  struct Resultado;
  void aplicar(const Resultado& r);

  std::shared_ptr<Database> database_;
  RelatorioRepository repo_;
  std::function<QDateTime()> relogio_;
  TipoRelatorio tipoAtivo_ = TipoRelatorio::vendas;
  PeriodoRelatorio periodo_ = PeriodoRelatorio::ultimos30Dias;
  Instante dataInicio_;
  Instante dataFim_;
  QString filialId_ = QStringLiteral("Todas");
  QString vendedorId_ = QStringLiteral("TODOS");
  QString clienteId_ = QStringLiteral("TODOS");
  QString formaPagamento_ = QStringLiteral("TODAS");
  QString status_ = QStringLiteral("TODOS");
  QString buscaTexto_;
  bool isLoading_ = false;
  quint64 geracao_ = 0;
  QString ultimoErro_;
  GuardaDeAcesso::Visao visao_{false, false, false, false};

  RelatorioKpis kpis_;
  QList<RelatorioVendaDetalheItem> vendas_;
  QList<RelatorioVendaPeriodoItem> vendasPorPeriodo_;
  QList<RelatorioVendaClienteItem> vendasPorCliente_;
  QList<RelatorioVendaVendedorItem> vendasPorVendedor_;
  QList<RelatorioMargemLucroItem> margemLucro_;
  QList<RelatorioProdutoItem> produtos_;
  QList<RelatorioProdutoMaisVendido> maisVendidos_;
  QList<RelatorioProdutoSemGiro> menosVendidos_;
  QList<RelatorioVendasMeioPagamento> meiosPagamento_;
  QList<RelatorioPromocaoItem> promocoes_;
};
