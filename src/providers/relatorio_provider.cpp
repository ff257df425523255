/*
 * Keeps the state of the reports screen and turns each change of kind, period or filter into a
 * background load. The setters store the new value, announce it and, apart from the branch setter,
 * call carregarRelatorioAtual, which copies the state, numbers the load and hands a job to
 * runInBackground. The job reads the user's permissions, the key figures and the active kind's
 * list into a Resultado, blanking figures the user may not see. aplicar then takes that result
 * over, provided its number is still the current one.
 */
#include "providers/relatorio_provider.h"

#include <QPointer>

#include <exception>

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"

namespace {
const QString kSemRelatorioDeLucro = QStringLiteral("Seu perfil não permite ver o relatório de lucro e margem.");
}  // namespace

// Carries one load from the background job to aplicar, so the job never writes to the provider's
// own members.
struct RelatorioProvider::Resultado {
  quint64 geracao = 0;
  TipoRelatorio tipo = TipoRelatorio::vendas;
  // Stays empty when the load failed before the key figures were read; aplicar then keeps the
  // previous ones.
  std::optional<RelatorioKpis> kpis;
  // Turns true only after the list was read and its restricted figures blanked. An empty list with
  // true is a real answer and replaces the old one; with false the old list stays.
  bool listaLida = false;
  QString erro;
  // Starts with nothing allowed, so a load that fails while reading the permissions leaves the
  // restricted columns hidden.
  GuardaDeAcesso::Visao visao{false, false, false, false};
  QList<RelatorioVendaDetalheItem> vendas;
  QList<RelatorioVendaPeriodoItem> vendasPorPeriodo;
  QList<RelatorioVendaClienteItem> vendasPorCliente;
  QList<RelatorioVendaVendedorItem> vendasPorVendedor;
  QList<RelatorioMargemLucroItem> margemLucro;
  QList<RelatorioProdutoItem> produtos;
  QList<RelatorioProdutoMaisVendido> maisVendidos;
  QList<RelatorioProdutoSemGiro> menosVendidos;
  QList<RelatorioVendasMeioPagamento> meiosPagamento;
  QList<RelatorioPromocaoItem> promocoes;
};

// database_ copies the pointer before repo_ moves it away. Members initialize in the order the
// header declares them, so database_ must stay declared ahead of repo_. The period's bounds are
// set here, but nothing is loaded until a setter or carregarRelatorioAtual is called.
RelatorioProvider::RelatorioProvider(std::shared_ptr<Database> database, std::function<QDateTime()> relogio,
                                     QObject* parent)
    : AppStateHolder(parent), database_(database), repo_(std::move(database)), relogio_(std::move(relogio)) {
  if (!relogio_) relogio_ = [] { return QDateTime::currentDateTime(); };
  const auto [inicio, fim] = limitesDoPeriodo(periodo_, relogio_());
  dataInicio_ = inicio;
  dataFim_ = fim;
}

RelatorioProvider::~RelatorioProvider() = default;

// Both bounds are inclusive, from 00:00:00 of the first day to 23:59:59 of the last. With `agora`
// on 10 March at any hour, ultimos7Dias gives 4 March to 10 March, seven whole days counting
// today.
std::pair<RelatorioProvider::Instante, RelatorioProvider::Instante> RelatorioProvider::limitesDoPeriodo(
    PeriodoRelatorio periodo, const QDateTime& agora) {
  const QDate hoje = agora.date();
  auto inicioDia = [](const QDate& d) { return QDateTime(d, QTime(0, 0, 0)); };
  auto fimDia = [](const QDate& d) { return QDateTime(d, QTime(23, 59, 59)); };
  switch (periodo) {
    case PeriodoRelatorio::hoje:
      return {inicioDia(hoje), fimDia(hoje)};
    // whole days, today and the ones before: the period shown as dates is the one counted
    case PeriodoRelatorio::ultimos7Dias:
      return {inicioDia(hoje.addDays(-6)), fimDia(hoje)};
    case PeriodoRelatorio::ultimos30Dias:
      return {inicioDia(hoje.addDays(-29)), fimDia(hoje)};
    // The last day is found as the first of the next month minus one day, which copes with every
    // month length: 1 February, then 1 March, then 28 or 29 February. The range runs to the end of
    // the month, past today.
    case PeriodoRelatorio::esteMes: {
      const QDate primeiro(hoje.year(), hoje.month(), 1);
      return {inicioDia(primeiro), fimDia(primeiro.addMonths(1).addDays(-1))};
    }
    case PeriodoRelatorio::mesAnterior: {
      // Going back from the first of the month also crosses the year: any day in January gives 1
      // December of the year before.
      const QDate primeiro = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
      return {inicioDia(primeiro), fimDia(primeiro.addMonths(1).addDays(-1))};
    }
    case PeriodoRelatorio::tudo:
      return {std::nullopt, std::nullopt};
    case PeriodoRelatorio::personalizado:
      break;
  }
  return {std::nullopt, std::nullopt};
}

void RelatorioProvider::setTipoAtivo(TipoRelatorio tipo) {
  tipoAtivo_ = tipo;
  emit changed();
  carregarRelatorioAtual();
}

// The bounds are computed when the period is chosen, and later loads reuse them. Choosing
// personalizado keeps the dates already set, so the custom range starts from the period shown
// before.
void RelatorioProvider::setPeriodo(PeriodoRelatorio periodo) {
  periodo_ = periodo;
  if (periodo != PeriodoRelatorio::personalizado) {
    const auto [inicio, fim] = limitesDoPeriodo(periodo, relogio_());
    dataInicio_ = inicio;
    dataFim_ = fim;
  }
  emit changed();
  carregarRelatorioAtual();
}

// Switches the period to personalizado as well, so the period shown and the dates agree. The whole
// of the `fim` day is included.
void RelatorioProvider::setDatasCustomizadas(const QDate& inicio, const QDate& fim) {
  periodo_ = PeriodoRelatorio::personalizado;
  dataInicio_ = QDateTime(inicio, QTime(0, 0, 0));
  dataFim_ = QDateTime(fim, QTime(23, 59, 59));
  emit changed();
  carregarRelatorioAtual();
}

// Does not start a load, unlike the other setters; of the queries below, only the promotions one
// receives the branch.
void RelatorioProvider::setFilial(const QString& filialId) {
  filialId_ = filialId;
  emit changed();
}

void RelatorioProvider::setVendedor(const QString& vendedorId) {
  vendedorId_ = vendedorId;
  emit changed();
  carregarRelatorioAtual();
}

void RelatorioProvider::setCliente(const QString& clienteId) {
  clienteId_ = clienteId;
  emit changed();
  carregarRelatorioAtual();
}

void RelatorioProvider::setFormaPagamento(const QString& formaPagamento) {
  formaPagamento_ = formaPagamento;
  emit changed();
  carregarRelatorioAtual();
}

void RelatorioProvider::setStatus(const QString& status) {
  status_ = status;
  emit changed();
  carregarRelatorioAtual();
}

// Each new text starts its own load, and results of the earlier texts are dropped in aplicar by
// their number.
void RelatorioProvider::setBuscaTexto(const QString& texto) {
  buscaTexto_ = texto;
  emit changed();
  carregarRelatorioAtual();
}

void RelatorioProvider::carregarRelatorioAtual() {
  isLoading_ = true;
  emit changed();
  // Each load takes the next number, which makes any load still running out of date from this
  // moment.
  const quint64 geracao = ++geracao_;
  // The job works on copies of the repository, the filters and the dates, because the members may
  // change on the UI thread while it runs. The lambda captures these locals by value and must not
  // use a member, which would bring `this` into the background.
  const RelatorioRepository repo = repo_;
  const std::shared_ptr<Database> banco = database_;
  const TipoRelatorio tipo = tipoAtivo_;
  const Instante ini = dataInicio_, fim = dataFim_;
  const QString filial = filialId_, vendedor = vendedorId_, cliente = clienteId_, forma = formaPagamento_,
                status = status_, busca = buscaTexto_;
  std::function<Resultado()> trabalho = [=]() {
    Resultado r;
    r.geracao = geracao;
    r.tipo = tipo;
    try {
      r.visao = GuardaDeAcesso::visao(banco);
      const GuardaDeAcesso::Visao& v = r.visao;
      // The key figures come before the list, so they still reach the screen if the list query
      // throws. They follow the seller, customer, payment and status filters but not the search
      // text.
      r.kpis = repo.getRelatorioKpis(ini, fim, vendedor, cliente, forma, status);
      // Removed right after the read, before the list query can throw, because aplicar takes the
      // key figures even from a load that failed later.
      if (!v.lucroDaVenda) r.kpis->margemMedia.reset();
      switch (tipo) {
        case TipoRelatorio::vendas:
          r.vendas = repo.getRelatorioVendas(ini, fim, 500, vendedor, cliente, forma, status, busca);
          break;
        // These two kinds pass only the period, so the seller, customer, payment, status and
        // search filters do not narrow their list.
        case TipoRelatorio::indicadores:
        case TipoRelatorio::personalizados:
          r.vendas = repo.getRelatorioVendas(ini, fim, 200);
          break;
        case TipoRelatorio::vendasPeriodo:
          r.vendasPorPeriodo = repo.getRelatorioVendasPorPeriodo(ini, fim);
          break;
        case TipoRelatorio::vendasProduto:
        case TipoRelatorio::maisVendidos:
          r.maisVendidos = repo.getProdutosMaisVendidos(ini, fim);
          break;
        case TipoRelatorio::vendasCliente:
          r.vendasPorCliente = repo.getRelatorioVendasPorCliente(busca, ini, fim);
          break;
        case TipoRelatorio::vendasVendedor:
          r.vendasPorVendedor = repo.getRelatorioVendasPorVendedor(ini, fim);
          break;
        case TipoRelatorio::formasPagamento:
          r.meiosPagamento = repo.getVendasPorMeioPagamento(ini, fim);
          break;
        case TipoRelatorio::menosVendidos:
          r.menosVendidos = repo.getProdutosMenosVendidos(ini, fim);
          break;
        case TipoRelatorio::margemLucro:
          // A refused profit report is not an exception: the message goes into `erro` and the load
          // still counts as read, so an empty list replaces any margins loaded earlier.
          if (v.relatorioDeLucro)
            r.margemLucro = repo.getRelatorioMargemLucro(busca, ini, fim);
          else
            r.erro = kSemRelatorioDeLucro;
          break;
        case TipoRelatorio::estoque:
          r.produtos = repo.getListagemGeralProdutos(busca);
          break;
        case TipoRelatorio::promocoes:
          r.promocoes = repo.getRelatorioPromocoes(ini, fim, filial);
          break;
      }
      // what the profile does not show leaves the lists here, before any screen or export sees it
      if (!v.lucroDaVenda)
        for (auto& x : r.maisVendidos) {
          x.lucroBrutoCentavos = 0;
          x.margemPercentual = 0;
        }
      if (!v.custoDoEstoque) {
        for (auto& x : r.produtos) {
          x.precoCustoCentavos = 0;
          x.totalCustoCentavos = 0;
          x.margemPercentual = 0;
        }
        for (auto& x : r.menosVendidos) {
          x.precoCustoCentavos = 0;
          x.capitalParadoCentavos = 0;
        }
      }
      // Must remain the last step of the try block: an exception above leaves it false, and a list
      // not yet blanked is never taken over.
      r.listaLida = true;
    } catch (const std::exception& e) {
      r.erro = QStringLiteral("Erro ao carregar relatório: ") + QString::fromUtf8(e.what());
    } catch (...) {
      r.erro = QStringLiteral("Erro ao carregar relatório: erro desconhecido");
    }
    return r;
  };
  // The provider may be destroyed while the job runs; the QPointer then reads null and the result
  // is discarded.
  QPointer<RelatorioProvider> self(this);
  runInBackground<Resultado>(this, std::move(trabalho), [self](Resultado r, std::exception_ptr erro) {
    if (!self) return;
    if (erro && r.erro.isEmpty()) r.erro = QStringLiteral("Erro ao carregar relatório: ") + describeException(erro);
    self->aplicar(r);
  });
}

void RelatorioProvider::aplicar(const Resultado& r) {
  // an older load that ends after a newer one started is dropped
  if (r.geracao != geracao_) return;
  visao_ = r.visao;
  if (r.kpis) kpis_ = *r.kpis;
  if (r.listaLida) {
    // Only the list of the loaded kind is replaced; the others keep their last load. It switches
    // on the kind stored in the result, which is the one the job queried. Kinds that share a list
    // overwrite each other: vendas, indicadores and personalizados all fill vendas_.
    switch (r.tipo) {
      case TipoRelatorio::vendas:
      case TipoRelatorio::indicadores:
      case TipoRelatorio::personalizados:
        vendas_ = r.vendas;
        break;
      case TipoRelatorio::vendasPeriodo:
        vendasPorPeriodo_ = r.vendasPorPeriodo;
        break;
      case TipoRelatorio::vendasProduto:
      case TipoRelatorio::maisVendidos:
        maisVendidos_ = r.maisVendidos;
        break;
      case TipoRelatorio::vendasCliente:
        vendasPorCliente_ = r.vendasPorCliente;
        break;
      case TipoRelatorio::vendasVendedor:
        vendasPorVendedor_ = r.vendasPorVendedor;
        break;
      case TipoRelatorio::formasPagamento:
        meiosPagamento_ = r.meiosPagamento;
        break;
      case TipoRelatorio::menosVendidos:
        menosVendidos_ = r.menosVendidos;
        break;
      case TipoRelatorio::margemLucro:
        margemLucro_ = r.margemLucro;
        break;
      case TipoRelatorio::estoque:
        produtos_ = r.produtos;
        break;
      case TipoRelatorio::promocoes:
        promocoes_ = r.promocoes;
        break;
    }
  }
  // Assigned even when empty, so a successful load clears the previous error.
  ultimoErro_ = r.erro;
  if (!r.erro.isEmpty()) Log::warn(QStringLiteral("[RelatorioProvider] ") + r.erro);
  // Reset before the signals, so that listeners to either one already see the load as finished.
  isLoading_ = false;
  emit changed();
  emit carregamentoConcluido();
}
