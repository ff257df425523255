#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/devolucao_venda_model.h"
#include "models/venda_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/venda_repository.h"

class VendaRepository;
class LeituraParalela;
template <typename T>
class QFutureWatcher;

// The sales history of the current store: pages of 50 sales with their filters, the
// matching total, the returns list, the loading flags and the last error. Operations
// never throw to a screen.
class VendaProvider : public AppStateHolder, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VendaProvider)

 public:
  static constexpr int kTamanhoPagina = 50;

  struct Dependencias {
    std::shared_ptr<VendaRepository> repository;  // none: the app's, wired to the sync outbox
    // Records a return in its own transaction; none: the repository's.
    std::function<void(const DevolucaoVendaModel&)> registrarDevolucao;
    // Starts a full synchronisation without waiting; none: the sync service's.
    std::function<void()> sincronizar;
  };

  explicit VendaProvider(Dependencias dependencias = {}, QObject* parent = nullptr);
  ~VendaProvider() override;

  const QList<VendaModel>& vendas() const { return vendas_; }
  const QList<DevolucaoVendaModel>& devolucoes() const { return devolucoes_; }
  bool carregando() const { return carregando_; }
  bool carregandoMais() const { return carregandoMais_; }
  bool fimDaLista() const { return fimDaLista_; }
  // The count and the finished sales' totals of the whole filter of the last first-page load.
  // They walk every sale of the filter, so they come from a worker after the page shows:
  // meanwhile totaisPendentes() is true, the count is 0 and the totals are empty.
  int totalVendas() const { return totalVendas_; }
  const ResumoVendas& resumo() const { return resumo_; }
  bool totaisPendentes() const { return totaisPendentes_; }
  // Waits for the worker's count and totals (an export, tests).
  void aguardarTotais();
  const std::optional<QDateTime>& dataInicio() const { return filtro_.dataInicio; }
  const std::optional<QDateTime>& dataFim() const { return filtro_.dataFim; }
  const std::optional<QString>& status() const { return filtro_.status; }
  const std::optional<QString>& numeroVenda() const { return filtro_.numeroVenda; }
  const std::optional<QString>& filialId() const { return filialId_; }
  const std::optional<QString>& erro() const { return erro_; }

  // First page; a filter not passed is cleared.
  void carregarVendas(const std::optional<QDateTime>& dataInicio = std::nullopt,
                      const std::optional<QDateTime>& dataFim = std::nullopt,
                      const std::optional<QString>& status = std::nullopt,
                      const std::optional<QString>& numeroVenda = std::nullopt);
  // First page of the whole filter (its store is this holder's); the list and every total read it.
  void carregarVendas(const FiltroVendas& filtro);
  const FiltroVendas& filtro() const { return filtro_; }
  // Every sale of the last load's filter in its store, not only the pages read (throws on a read failure).
  QList<VendaModel> todasDoFiltro() const;
  // Next page with the stored filters; ignored while loading or at the end.
  void carregarMaisVendas();
  void atualizarFilial(const std::optional<QString>& filialId) override;
  void carregarDevolucoes();
  // True when the return was recorded; otherwise false with the text in erro().
  bool processarDevolucao(const DevolucaoVendaModel& devolucao);

  VendaRepository& repository() const { return *repo_; }
  // One sale with its items and payments, for the user logged in now: needs
  // PDV_VIEW_SALE_DETAILS (throws the guard's refusal).
  std::optional<VendaModel> detalhesDaVenda(const QString& id) const;

 private:
  std::shared_ptr<VendaRepository> repo_;
  std::function<void(const DevolucaoVendaModel&)> registrarDevolucao_;
  std::function<void()> sincronizar_;
  QList<VendaModel> vendas_;
  QList<DevolucaoVendaModel> devolucoes_;
  bool carregando_ = false;
  bool carregandoMais_ = false;
  bool fimDaLista_ = false;
  int totalVendas_ = 0;
  ResumoVendas resumo_;
  std::optional<QString> filialId_;
  FiltroVendas filtro_;  // the last load's, its store aside
  std::optional<QString> erro_;

  struct Totais {
    quint64 geracao = 0;
    int total = 0;
    ResumoVendas resumo;
    QString erro;
  };
  void aplicarTotais(const Totais& t);
  std::shared_ptr<LeituraParalela> leitura_;  // the worker's read-only connection on a local file
  QFuture<Totais> totais_;
  QFutureWatcher<Totais>* vigiaTotais_ = nullptr;
  quint64 geracaoTotais_ = 0;
  bool totaisPendentes_ = false;
};
