/*
 * Keeps a filtered cash-book list with its running balance in memory, and queries the repository
 * again whenever a filter changes or a write succeeds. The filter setters store their value and
 * call carregarLancamentos, which settles the dates, reads the opening balance and then the
 * entries. The writes run inside operacao, which turns exceptions into `erro` and a false answer,
 * and they ask GuardaDeAcesso for a right before touching the repository. Totals are computed on
 * demand from the loaded list, so they follow its filters.
 */
#include "providers/livro_caixa_provider.h"

#include "core/database/escopo_de_operacao.h"
#include "core/utils/log.h"
#include "services/auth/guarda_de_acesso.h"

LivroCaixaProvider::LivroCaixaProvider(std::shared_ptr<Database> database, OutboxPort& outbox, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(database), outbox) {}

LivroCaixaProvider::~LivroCaixaProvider() = default;

// A name that matches no branch, PERSONALIZADO included, changes only periodo_ and leaves the
// dates alone; carregarLancamentos relies on this when a custom period has no start.
void LivroCaixaProvider::aplicarDatasPredefinidas(const QString& periodo, const QDate& hoje) {
  periodo_ = periodo;
  if (periodo == QLatin1String("HOJE")) {
    inicio_ = fim_ = hoje;
  } else if (periodo == QLatin1String("ESTA_SEMANA")) {
    // QDate counts Monday as 1, so on a Thursday, day 4, this goes back 3 days to Monday.
    inicio_ = hoje.addDays(-(hoje.dayOfWeek() - 1));
    fim_ = hoje;
  } else if (periodo == QLatin1String("ESTE_MES")) {
    inicio_ = QDate(hoje.year(), hoje.month(), 1);
    fim_ = QDate(hoje.year(), hoje.month(), hoje.daysInMonth());
  } else if (periodo == QLatin1String("MES_PASSADO")) {
    // Going to day 1 before stepping back a month carries the year too: 15 January gives 1 to 31
    // December of the year before.
    const QDate primeiro = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
    inicio_ = primeiro;
    fim_ = QDate(primeiro.year(), primeiro.month(), primeiro.daysInMonth());
  } else if (periodo == QLatin1String("ESTE_ANO")) {
    inicio_ = QDate(hoje.year(), 1, 1);
    fim_ = QDate(hoje.year(), 12, 31);
  } else if (periodo == QLatin1String("ULTIMOS_30_DIAS")) {
    // Both ends count, so 29 days back makes 30: on 30 June the range starts on 1 June.
    inicio_ = hoje.addDays(-29);
    fim_ = hoje;
  } else if (periodo == QLatin1String("TUDO")) {
    inicio_.reset();
    fim_.reset();
  }
}

void LivroCaixaProvider::carregarLancamentos(bool forcarSincronizacaoHistorico) {
  carregando_ = true;
  emit changed();
  try {
    if (forcarSincronizacaoHistorico) {
      // the entries of past documents, filled in by the program whoever opens the book
      const EscopoDeOperacao historico = EscopoDeOperacao::sistema(QStringLiteral("histórico do livro caixa"));
      repo_.sincronizarHistoricoSeNecessario();
    }
    // The dates are still empty on the first load, so the default ESTE_MES is resolved here; for
    // TUDO an empty start is intended and kept.
    if (!inicio_ && periodo_ != QLatin1String("TUDO")) aplicarDatasPredefinidas(periodo_);
    saldoAnterior_ = inicio_ ? repo_.getSaldoAnteriorCentavos(*inicio_, localContaId_) : 0;
    LivroCaixaRepository::Filtro f;
    f.inicio = inicio_;
    f.fim = fim_;
    f.localContaId = localContaId_;
    f.busca = busca_;
    f.tipo = tipo_;
    QList<LivroCaixaModel> lista = repo_.getAll(f);
    // Each row gets the balance after it, in the order the repository returned: from 10000,
    // effects of +2500 and -4000 give 12500, then 8500.
    qint64 saldo = saldoAnterior_;
    for (LivroCaixaModel& l : lista) {
      saldo += l.efeitoCentavos();
      l.saldoAcumuladoCentavos = saldo;
    }
    // Replaced only once the rows have their balances, so a query that throws leaves the previous
    // list in place.
    lancamentos_ = std::move(lista);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[LIVRO_CAIXA] Erro ao carregar lançamentos: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

void LivroCaixaProvider::setFiltroPeriodo(const QString& periodo, const std::optional<QDate>& inicio,
                                          const std::optional<QDate>& fim) {
  if (periodo == QLatin1String("PERSONALIZADO")) {
    periodo_ = periodo;
    inicio_ = inicio;
    fim_ = fim;
  } else {
    aplicarDatasPredefinidas(periodo);
  }
  carregarLancamentos();
}

void LivroCaixaProvider::setTipoFiltro(const QString& tipo) {
  tipo_ = tipo;
  carregarLancamentos();
}

void LivroCaixaProvider::setLocalContaId(const std::optional<QString>& id) {
  localContaId_ = id;
  carregarLancamentos();
}

void LivroCaixaProvider::setSearchQuery(const QString& busca) {
  busca_ = busca;
  carregarLancamentos();
}

template <typename F>
bool LivroCaixaProvider::operacao(const QString& prefixo, F&& f) {
  // carregarLancamentos catches its own std::exception, so a failed reload does not turn a stored
  // write into false.
  carregando_ = true;
  erro_.clear();
  emit changed();
  bool ok = false;
  try {
    ok = f();
    if (ok) carregarLancamentos();
  } catch (const std::exception& e) {
    erro_ = prefixo + QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[LIVRO_CAIXA] ") + erro_);
  }
  carregando_ = false;
  emit changed();
  return ok;
}

namespace {

// The cash book's own entries are manual titles: the rights of the manual payables and receivables.
GuardaDeAcesso::Resultado exigirNoLivro(const char* codigo, const char* oQue) {
  return GuardaDeAcesso::exigir({.codigo = QString::fromLatin1(codigo), .descricao = QString::fromUtf8(oQue)});
}

}  // namespace

bool LivroCaixaProvider::adicionarLancamento(const LivroCaixaModel& lancamento) {
  return operacao(QStringLiteral("Erro ao salvar lançamento: "), [&] {
    const auto ato = exigirNoLivro("FINANCIAL_CREATE", "lançar no livro caixa");
    repo_.insert(lancamento);
    return true;
  });
}

bool LivroCaixaProvider::editarLancamento(const LivroCaixaModel& lancamento) {
  return operacao(QStringLiteral("Erro ao editar lançamento: "), [&] {
    const auto ato = exigirNoLivro("FINANCIAL_EDIT_MANUAL", "alterar lançamentos do livro caixa");
    // Zero updated rows becomes an exception so that operacao reports it in `erro`, after its
    // prefix, and skips the reload.
    if (repo_.update(lancamento) == 0) throw std::runtime_error("o lançamento não existe mais.");
    return true;
  });
}

bool LivroCaixaProvider::excluirLancamento(const QString& id) {
  return operacao(QStringLiteral("Erro ao excluir lançamento: "), [&] {
    const auto ato = exigirNoLivro("FINANCIAL_MANUAL_CANCEL", "excluir lançamentos do livro caixa");
    repo_.remove(id);
    return true;
  });
}

bool LivroCaixaProvider::realizarTransferencia(const LivroCaixaRepository::Transferencia& t) {
  return operacao(QStringLiteral("Erro na transferência: "), [&] {
    const auto ato = exigirNoLivro("FINANCIAL_CREATE", "transferir entre contas");
    repo_.realizarTransferencia(t);
    return true;
  });
}

// Over every account an internal transfer moves no money in or out: its two rows cancel and
// count on neither side; within one account it is that account's entry or exit.
bool LivroCaixaProvider::contaNosTotais(const LivroCaixaModel& l) const {
  // An empty id counts as no account chosen, the same as nullopt.
  const bool umaConta = localContaId_ && !localContaId_->isEmpty();
  return umaConta || !l.tipo.startsWith(QLatin1String("TRANSFERENCIA"));
}

qint64 LivroCaixaProvider::totalEntradasCentavos() const {
  qint64 t = 0;
  for (const LivroCaixaModel& l : lancamentos_)
    if (l.isEntrada() && contaNosTotais(l)) t += l.valorCentavos;
  return t;
}

qint64 LivroCaixaProvider::totalSaidasCentavos() const {
  qint64 t = 0;
  for (const LivroCaixaModel& l : lancamentos_)
    if (l.isSaida() && contaNosTotais(l)) t += l.valorCentavos;
  return t;
}
