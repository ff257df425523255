/*
 * Holds a filtered list of sales that grows page by page, together with its returns, total and
 * summary. A load reads the first page on the calling thread and leaves the count and summary to a
 * worker, whose result arrives through the watcher or through aguardarTotais. A generation number
 * ties each result to its load, so a late one is dropped. The filter is kept without a branch, and
 * filialId_ is added for each query made with it.
 */
#include "providers/venda_provider.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include "core/utils/log.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "services/sync_service/sync_service.h"
#include "services/vendas/vendas_repositorio.h"

// Missing dependencies get working defaults. The default return handler captures the shared
// repository instead of this object, so it keeps what it uses alive.
VendaProvider::VendaProvider(Dependencias d, QObject* parent)
    : AppStateHolder(parent),
      repo_(d.repository ? std::move(d.repository) : std::make_shared<VendaRepository>(novoVendaRepository())),
      registrarDevolucao_(std::move(d.registrarDevolucao)),
      sincronizar_(std::move(d.sincronizar)) {
  if (!registrarDevolucao_) {
    auto repo = repo_;
    registrarDevolucao_ = [repo](const DevolucaoVendaModel& dev) { repo->processarDevolucao(dev); };
  }
  if (!sincronizar_) sincronizar_ = [] { SyncService::instance().sincronizarCompleto(); };
  leitura_ = std::make_shared<LeituraParalela>();
  vigiaTotais_ = new QFutureWatcher<Totais>(this);
  connect(vigiaTotais_, &QFutureWatcherBase::finished, this, [this] { aplicarTotais(vigiaTotais_->result()); });
}

// the worker holds what it reads through (the database, the read-only connection) itself
VendaProvider::~VendaProvider() { totais_.waitForFinished(); }

// The same result can arrive twice, from aguardarTotais and then from the watcher; the first
// clears the pending flag and the second stops here. A result of generation 5 arriving after load
// 6 began is ignored as well.
void VendaProvider::aplicarTotais(const Totais& t) {
  if (!totaisPendentes_ || t.geracao != geracaoTotais_) return;  // a newer load asked again
  totaisPendentes_ = false;
  if (!t.erro.isEmpty()) {
    erro_ = QStringLiteral("Erro ao carregar vendas: ") + t.erro;
  } else {
    totalVendas_ = t.total;
    resumo_ = t.resumo;
    // Settles the case a page size cannot: when the last page is exactly full, only the total
    // shows that nothing follows. The "or" keeps an end that was already found.
    fimDaLista_ = fimDaLista_ || vendas_.size() >= totalVendas_;
  }
  emit changed();
}

// Blocks the calling thread until the count is done, for callers that need the total now instead
// of at the next changed().
void VendaProvider::aguardarTotais() {
  if (!totaisPendentes_) return;
  totais_.waitForFinished();
  aplicarTotais(totais_.result());
}

void VendaProvider::carregarVendas(const std::optional<QDateTime>& dataInicio, const std::optional<QDateTime>& dataFim,
                                   const std::optional<QString>& status, const std::optional<QString>& numeroVenda) {
  carregarVendas(FiltroVendas{dataInicio, dataFim, status, numeroVenda});
}

void VendaProvider::carregarVendas(const FiltroVendas& filtro) {
  carregando_ = true;
  erro_.reset();
  filtro_ = filtro;
  filtro_.filialId.reset();
  fimDaLista_ = false;
  emit changed();
  FiltroVendas f = filtro_;
  f.filialId = filialId_;
  totalVendas_ = 0;
  resumo_ = ResumoVendas{};
  totaisPendentes_ = false;
  // Raised before the page is read, so a count still running for the earlier filter is out of date
  // even if this load fails.
  ++geracaoTotais_;
  try {
    vendas_ = repo_->getAll(kTamanhoPagina, f, 0);
    fimDaLista_ = vendas_.size() < kTamanhoPagina;
    devolucoes_ = repo_->listarTodasDevolucoes(filtro_.dataInicio, filtro_.dataFim);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar vendas: ") + QString::fromUtf8(e.what());
  }
  carregando_ = false;
  if (!erro_) {
    totaisPendentes_ = true;
    const quint64 geracao = geracaoTotais_;
    auto ativo = repo_->database();
    auto leitura = leitura_;
    // Captures copies and shared pointers, not this object, so a count that has been replaced can
    // run to its end beside the new one. Errors travel back as text in the result.
    totais_ = QtConcurrent::run([ativo, leitura, f, geracao] {
      Totais t;
      t.geracao = geracao;
      try {
        static OutboxNulo semFila;  // reads only
        VendaRepository::Dependencias d;
        d.database = leitura->para(ativo);
        d.outbox = &semFila;
        const VendaRepository leitor(d);
        t.total = leitor.countVendas(f);
        t.resumo = leitor.resumirVendas(f);
      } catch (const std::exception& e) {
        t.erro = QString::fromUtf8(e.what());
      }
      return t;
    });
    vigiaTotais_->setFuture(totais_);
  }
  emit changed();
}

QList<VendaModel> VendaProvider::todasDoFiltro() const {
  FiltroVendas f = filtro_;
  f.filialId = filialId_;
  return repo_->todasDoFiltro(f);
}

void VendaProvider::carregarMaisVendas() {
  // changed() is emitted in the middle of a load, and a listener may ask for more rows in reply;
  // the flags turn that nested call away.
  if (carregandoMais_ || fimDaLista_ || carregando_) return;
  carregandoMais_ = true;
  emit changed();
  try {
    FiltroVendas f = filtro_;
    f.filialId = filialId_;
    // The offset is the number of rows already held: with 100 loaded, reading goes on after the
    // hundredth.
    const QList<VendaModel> pagina = repo_->getAll(kTamanhoPagina, f, static_cast<int>(vendas_.size()));
    if (pagina.isEmpty()) {
      fimDaLista_ = true;
    } else {
      vendas_ += pagina;
      // While the count is pending totalVendas_ is 0, and comparing with it would declare the end
      // at once. Until then a short page is the only sign.
      fimDaLista_ = (!totaisPendentes_ && vendas_.size() >= totalVendas_) || pagina.size() < kTamanhoPagina;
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
  // With nothing loaded there is nothing to refresh; the next load picks up the new branch by
  // itself.
  if (vendas_.isEmpty() && totalVendas_ <= 0) return;
  // Queued, so the reload runs after the caller has returned, with the filter in force at that
  // moment.
  QMetaObject::invokeMethod(
      this, [this] { carregarVendas(filtro_); }, Qt::QueuedConnection);
}

void VendaProvider::carregarDevolucoes() {
  try {
    devolucoes_ = repo_->listarTodasDevolucoes();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar devoluções: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

std::optional<VendaModel> VendaProvider::detalhesDaVenda(const QString& id) const {
  GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_VIEW_SALE_DETAILS"), .descricao = QStringLiteral("ver os detalhes das vendas")},
      repo_->database());
  return repo_->getById(id);
}

bool VendaProvider::processarDevolucao(const DevolucaoVendaModel& devolucao) {
  carregando_ = true;
  erro_.reset();
  emit changed();
  try {
    // the right and the refund ceiling of the user logged in now, or the release of the
    // supervisor named on the return
    DevolucaoVendaModel d = devolucao;
    // Kept in a local until the return is written. The limit is compared in currency units, so
    // 12345 cents go in as 123.45.
    const GuardaDeAcesso::Resultado quem =
        GuardaDeAcesso::exigir({.codigo = QStringLiteral("SALE_RETURN"),
                                .descricao = QStringLiteral("efetuar devoluções"),
                                .autorizadorId = devolucao.autorizadorId.value_or(QString()),
                                .documentoId = devolucao.vendaId,
                                .parametroLimite = GuardaDeAcesso::kTetoEstorno,
                                .valor = static_cast<double>(devolucao.valorTotalCentavos) / 100.0,
                                .gastaAoGravar = true});
    // The names on the record come from the guard's answer, not from the form. An authoriser stays
    // on it only if a release was really used.
    if (quem.usuario) {
      d.usuarioId = quem.usuario->id;
      d.usuarioNome = quem.usuario->nome;
    }
    if (!quem.liberacao) {
      d.autorizadorId.reset();
      d.autorizadorNome.reset();
    }
    // the return's own transaction queues its outbox rows; nothing is queued outside it
    registrarDevolucao_(d);
    sincronizar_();
    // A failed reload is kept in erro_ and does not turn the recorded return into a failure.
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
