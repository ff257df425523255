#include "providers/venda_provider.h"

#include <QMetaObject>

#include "core/utils/log.h"
#include "repositories/venda_repository.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/sync_service/sync_service.h"
#include "services/vendas/vendas_repositorio.h"

VendaProvider::VendaProvider(Dependencias d, QObject* parent)
    : AppStateHolder(parent),
      repo_(d.repository ? std::move(d.repository) : std::make_shared<VendaRepository>(novoVendaRepository())),
      registrarDevolucao_(std::move(d.registrarDevolucao)),
      sincronizar_(std::move(d.sincronizar)) {
  if (!registrarDevolucao_) {
    auto db = repo_->database();
    registrarDevolucao_ = [db](const DevolucaoVendaModel& dev) {
      ReversaoFinanceiraService(db).processarDevolucao(dev.autorizadorNome, dev.caixaId, dev, dev.devolverAoCaixa);
    };
  }
  if (!sincronizar_) sincronizar_ = [] { SyncService::instance().sincronizarCompleto(); };
}

VendaProvider::~VendaProvider() = default;

void VendaProvider::carregarVendas(const std::optional<QDateTime>& dataInicio, const std::optional<QDateTime>& dataFim,
                                   const std::optional<QString>& status, const std::optional<QString>& numeroVenda) {
  carregando_ = true;
  erro_.reset();
  dataInicio_ = dataInicio;
  dataFim_ = dataFim;
  status_ = status;
  numeroVenda_ = numeroVenda;
  fimDaLista_ = false;
  emit changed();
  FiltroVendas f{dataInicio_, dataFim_, status_, numeroVenda_, filialId_};
  try {
    totalVendas_ = repo_->countVendas(f);
    vendas_ = repo_->getAll(kTamanhoPagina, f, 0);
    fimDaLista_ = vendas_.size() >= totalVendas_ || vendas_.size() < kTamanhoPagina;
    devolucoes_ = repo_->listarTodasDevolucoes(dataInicio_, dataFim_);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar vendas: ") + QString::fromUtf8(e.what());
  }
  carregando_ = false;
  emit changed();
}

void VendaProvider::carregarMaisVendas() {
  if (carregandoMais_ || fimDaLista_ || carregando_) return;
  carregandoMais_ = true;
  emit changed();
  try {
    const QList<VendaModel> pagina =
        repo_->getAll(kTamanhoPagina, FiltroVendas{dataInicio_, dataFim_, status_, numeroVenda_, filialId_},
                      static_cast<int>(vendas_.size()));
    if (pagina.isEmpty()) {
      fimDaLista_ = true;
    } else {
      vendas_ += pagina;
      fimDaLista_ = vendas_.size() >= totalVendas_ || pagina.size() < kTamanhoPagina;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar mais vendas: ") + QString::fromUtf8(e.what()));
  }
  carregandoMais_ = false;
  emit changed();
}

void VendaProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  if (vendas_.isEmpty() && totalVendas_ <= 0) return;
  QMetaObject::invokeMethod(
      this, [this] { carregarVendas(dataInicio_, dataFim_, status_, numeroVenda_); }, Qt::QueuedConnection);
}

void VendaProvider::carregarDevolucoes() {
  try {
    devolucoes_ = repo_->listarTodasDevolucoes();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar devoluções: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

bool VendaProvider::processarDevolucao(const DevolucaoVendaModel& devolucao) {
  carregando_ = true;
  erro_.reset();
  emit changed();
  try {
    // the return's own transaction queues its outbox rows; nothing is queued outside it
    registrarDevolucao_(devolucao);
    sincronizar_();
    carregarVendas();
  } catch (const std::exception& e) {
    erro_ = QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
    carregando_ = false;
    emit changed();
    return false;
  }
  carregando_ = false;
  emit changed();
  return true;
}
