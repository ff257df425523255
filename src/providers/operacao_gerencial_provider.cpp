/*
 * Keeps a filtered list of management operations in step with its filters: each filter or period
 * method stores its value and ends in carregarOperacoes(), which queries through listar_ and
 * announces the outcome with changed(). That call is synchronous, so a setter returns only after
 * the load has finished or failed. operacoes_ holds the full result and feeds the totals and
 * alerts, while exibidas_ is the prefix that carregarMais() lengthens without a new query.
 * Construction sets a period but loads nothing, so the first list needs an explicit load.
 */
#include "providers/operacao_gerencial_provider.h"

#include "core/utils/log.h"

namespace {
// Both helpers build local times, the default of this QDateTime constructor, which is why callers
// pass the clock through toLocalTime() before taking the date.
QDateTime inicioDoDia(const QDate& d) { return QDateTime(d, QTime(0, 0, 0)); }
QDateTime fimDoDia(const QDate& d) { return QDateTime(d, QTime(23, 59, 59)); }
}  // namespace

OperacaoGerencialProvider::OperacaoGerencialProvider(Listar listar, Agora agora, QObject* parent)
    : AppStateHolder(parent), listar_(std::move(listar)), agora_(std::move(agora)) {
  if (!listar_)
    listar_ = [](const FiltroOperacoesGerenciais& f) { return OperacaoGerencialRepository().listarOperacoes(f); };
  if (!agora_) agora_ = [] { return QDateTime::currentDateTime(); };
  // Has to follow the fallback for agora_: periodoDoMes() calls it, and an empty std::function
  // would throw std::bad_function_call.
  periodoDoMes();
}

// Month to date, not the whole month: on 15 March it gives 1 March 00:00:00 to 15 March 23:59:59.
// It leaves periodo_ alone, so limparFiltros() sets that itself.
void OperacaoGerencialProvider::periodoDoMes() {
  const QDate hoje = agora_().toLocalTime().date();
  dataInicio_ = inicioDoDia(QDate(hoje.year(), hoje.month(), 1));
  dataFim_ = fimDoDia(hoje);
}

void OperacaoGerencialProvider::carregarOperacoes() {
  carregando_ = true;
  // Sent before the query so that listeners see carregando() as true; a second signal follows once
  // it is false again, after success and failure alike.
  emit changed();
  FiltroOperacoesGerenciais f;
  f.busca = buscaTexto_;
  f.dataInicio = dataInicio_;
  f.dataFim = dataFim_;
  f.tipo = OperacaoGerencialTexto::tipoDeTexto(filtroTipo_);
  f.status = OperacaoGerencialTexto::statusDeTexto(filtroStatus_);
  f.operador = filtroOperador_;
  f.terminal = filtroTerminal_;
  f.formaPagamento = filtroFormaPagamento_;
  f.somenteNaoFinalizados = somenteNaoFinalizados_;
  try {
    // If listar_ throws, the assignment and the steps after it are skipped, so the previous list,
    // page and selection all stay and the error only reaches the log.
    operacoes_ = listar_(f);
    // The page goes back to 1 before the visible prefix is rebuilt, because that prefix is
    // computed from pagina_.
    pagina_ = 1;
    atualizarExibicaoProgressiva();
    if (selecionada_) {
      // The selection is a copy, so it is looked up again by id to pick up fresh values. When the
      // new result no longer has that id, nova stays empty and the details close.
      std::optional<OperacaoGerencialModel> nova;
      for (const auto& op : operacoes_)
        if (op.id == selecionada_->id) nova = op;
      selecionada_ = nova;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar operações: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

void OperacaoGerencialProvider::atualizarExibicaoProgressiva() {
  // Length of the visible prefix. With 60 operations, page 2 shows the first 50, and page 3 asks
  // for 75 and therefore gets the whole list.
  const qsizetype n = static_cast<qsizetype>(pagina_) * kItensPorPagina;
  exibidas_ = n < operacoes_.size() ? operacoes_.mid(0, n) : operacoes_;
}

void OperacaoGerencialProvider::carregarMais() {
  // changed() is also emitted while a load is running, so a listener could call this in the middle
  // of it; the carregando_ check keeps the page from moving then.
  if (!temMaisParaCarregar() || carregando_) return;
  ++pagina_;
  atualizarExibicaoProgressiva();
  emit changed();
}

// This and the setters below reload even when the value is the one already set; none of them
// compares first.
void OperacaoGerencialProvider::setFiltroTipo(const QString& v) {
  filtroTipo_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setFiltroStatus(const QString& v) {
  filtroStatus_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setFiltroOperador(const QString& v) {
  filtroOperador_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setFiltroTerminal(const QString& v) {
  filtroTerminal_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setFiltroFormaPagamento(const QString& v) {
  filtroFormaPagamento_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setBuscaTexto(const QString& v) {
  buscaTexto_ = v;
  carregarOperacoes();
}
void OperacaoGerencialProvider::setSomenteNaoFinalizados(bool v) {
  somenteNaoFinalizados_ = v;
  carregarOperacoes();
}

void OperacaoGerencialProvider::setPeriodoRapido(PeriodoRapidoOperacao p) {
  // The clock is read once, so both ends of the period come from the same instant even around
  // midnight.
  const QDateTime agora = agora_().toLocalTime();
  const QDate hoje = agora.date();
  periodo_ = p;
  switch (p) {
    case PeriodoRapidoOperacao::HOJE:
      dataInicio_ = inicioDoDia(hoje);
      dataFim_ = fimDoDia(hoje);
      break;
    case PeriodoRapidoOperacao::ONTEM: {
      const QDate ontem = agora.addSecs(-24 * 3600).date();
      dataInicio_ = inicioDoDia(ontem);
      dataFim_ = fimDoDia(ontem);
      break;
    }
    case PeriodoRapidoOperacao::ULTIMOS_7_DIAS:
      // A rolling start that keeps the time of day: at 14:30 on 15 March the period starts at
      // 14:30 on 8 March, while its end is still the close of today. The 30-day case works the
      // same way.
      dataInicio_ = agora.addSecs(-7 * 24 * 3600);
      dataFim_ = fimDoDia(hoje);
      break;
    case PeriodoRapidoOperacao::ULTIMOS_30_DIAS:
      dataInicio_ = agora.addSecs(-30 * 24 * 3600);
      dataFim_ = fimDoDia(hoje);
      break;
    case PeriodoRapidoOperacao::ESTE_MES:
      dataInicio_ = inicioDoDia(QDate(hoje.year(), hoje.month(), 1));
      dataFim_ = fimDoDia(hoje);
      break;
    // Keeps the current dates; setDataPersonalizada() is the way to supply new ones. The reload
    // below still happens.
    case PeriodoRapidoOperacao::PERSONALIZADO:
      break;
  }
  carregarOperacoes();
}

void OperacaoGerencialProvider::setDataPersonalizada(const QDateTime& inicio, const QDateTime& fim) {
  periodo_ = PeriodoRapidoOperacao::PERSONALIZADO;
  // The bounds are stored exactly as given, with no rounding to whole days and no check of their
  // order.
  dataInicio_ = inicio;
  dataFim_ = fim;
  carregarOperacoes();
}

void OperacaoGerencialProvider::limparFiltros() {
  periodoDoMes();
  periodo_ = PeriodoRapidoOperacao::ESTE_MES;
  // These texts repeat the initial values of the fields in the header; the two sets have to change
  // together for a cleared view to equal a new one.
  filtroTipo_ = QStringLiteral("Todos");
  filtroStatus_ = QStringLiteral("Todos");
  filtroOperador_ = QStringLiteral("Todos");
  filtroTerminal_ = QStringLiteral("Todos");
  filtroFormaPagamento_ = QStringLiteral("Todas");
  buscaTexto_.clear();
  somenteNaoFinalizados_ = false;
  carregarOperacoes();
}

// Takes the chave of an item from alertasAtivos(), so the literals in both methods must match. The
// period and the filters a branch does not name keep their values, and an unknown key changes
// nothing but still reloads.
void OperacaoGerencialProvider::aplicarFiltroAlerta(const QString& chave) {
  if (chave == QLatin1String("reembolsos_pendentes")) {
    somenteNaoFinalizados_ = true;
    filtroStatus_ = QStringLiteral("Pendente");
  } else if (chave == QLatin1String("retorno_estoque")) {
    somenteNaoFinalizados_ = true;
    filtroTipo_ = QStringLiteral("Devolução Total");
  } else if (chave == QLatin1String("operacoes_falha")) {
    filtroStatus_ = QStringLiteral("Com falha");
  } else if (chave == QLatin1String("regularizacao_fiscal")) {
    somenteNaoFinalizados_ = true;
  }
  carregarOperacoes();
}

void OperacaoGerencialProvider::selecionarOperacao(const OperacaoGerencialModel& op) {
  // Stores a copy, so the details remain valid when operacoes_ is replaced by a later load.
  selecionada_ = op;
  emit changed();
}

void OperacaoGerencialProvider::fecharDetalhes() {
  selecionada_.reset();
  emit changed();
}

// Like the other figures below, this walks operacoes_ and not exibidas_, so the result does not
// change as more pages are shown. An empty list gives zero.
qint64 OperacaoGerencialProvider::valorTotalAfetadoCentavos() const {
  qint64 t = 0;
  for (const auto& op : operacoes_) t += op.valorAfetadoCentavos;
  return t;
}
qint64 OperacaoGerencialProvider::valorTotalReembolsadoCentavos() const {
  qint64 t = 0;
  for (const auto& op : operacoes_) t += op.valorReembolsadoCentavos;
  return t;
}
qint64 OperacaoGerencialProvider::valorTotalPendenteCentavos() const {
  qint64 t = 0;
  for (const auto& op : operacoes_) t += op.valorPendenteCentavos;
  return t;
}
int OperacaoGerencialProvider::quantidadeComPendencia() const {
  int n = 0;
  for (const auto& op : operacoes_)
    if (op.hasPendencia()) ++n;
  return n;
}
double OperacaoGerencialProvider::quantidadeProdutosDevolvidosTotal() const {
  double t = 0.0;
  for (const auto& op : operacoes_) t += op.totalItensDevolvidos();
  return t;
}
double OperacaoGerencialProvider::quantidadeProdutosDisponivelTotal() const {
  double t = 0.0;
  for (const auto& op : operacoes_) t += op.totalItensDisponivel();
  return t;
}
double OperacaoGerencialProvider::quantidadeProdutosAvariasTotal() const {
  double t = 0.0;
  for (const auto& op : operacoes_) t += op.totalItensAvarias();
  return t;
}

QList<AlertaGerencialItem> OperacaoGerencialProvider::alertasAtivos() const {
  using F = StatusFinanceiroOperacao;
  int reembolsos = 0, estoque = 0, falhas = 0, fiscal = 0;
  for (const auto& op : operacoes_) {
    // The four tests are independent, so one operation can raise several counters, but each
    // counter by at most one. A pending amount of a single centavo is enough here, whatever the
    // financial status.
    if (op.valorPendenteCentavos >= 1 || op.statusFinanceiro == F::AGUARDANDO_REEMBOLSO ||
        op.statusFinanceiro == F::EM_PROCESSAMENTO)
      ++reembolsos;
    if (op.statusEstoque == StatusEstoqueOperacao::AGUARDANDO_RETORNO ||
        op.statusEstoque == StatusEstoqueOperacao::PENDENTE_CONFERENCIA)
      ++estoque;
    if (op.status == StatusOperacaoGerencial::FALHA || op.statusFinanceiro == F::FALHA_REEMBOLSO) ++falhas;
    if (op.statusFiscal == QLatin1String("REJEITADO") || op.statusFiscal == QLatin1String("PENDENTE")) ++fiscal;
  }
  QList<AlertaGerencialItem> out;
  // An alert with a count of zero is left out, and the others keep this fixed order.
  if (reembolsos > 0)
    out << AlertaGerencialItem{QStringLiteral("reembolsos_pendentes"),
                               QStringLiteral("%1 reembolso(s) aguardando confirmação").arg(reembolsos),
                               QStringLiteral("hourglass_top"), QColor(0xD9, 0x77, 0x06)};
  if (estoque > 0)
    out << AlertaGerencialItem{QStringLiteral("retorno_estoque"),
                               QStringLiteral("%1 devolução(ões) aguardando retorno de produtos").arg(estoque),
                               QStringLiteral("inventory_2"), QColor(0x25, 0x63, 0xEB)};
  if (falhas > 0)
    out << AlertaGerencialItem{QStringLiteral("operacoes_falha"),
                               QStringLiteral("%1 operação(ões) com falha de estorno").arg(falhas),
                               QStringLiteral("error"), QColor(0xDC, 0x26, 0x26)};
  if (fiscal > 0)
    out << AlertaGerencialItem{QStringLiteral("regularizacao_fiscal"),
                               QStringLiteral("%1 operação(ões) aguardando regularização fiscal").arg(fiscal),
                               QStringLiteral("receipt_long"), QColor(0x0E, 0xA5, 0xE9)};
  return out;
}
