/*
 * Runs the finance operations through four repositories that share one database and one outbox,
 * and holds the lists and sums the getters hand out. A write obtains its access right, calls the
 * repository, reloads the lists it touched and emits changed. Saves, cancellations, settlements
 * and reversals run inside ocupado, which raises carregando_, clears erro_ and turns an exception
 * into false; the deletions catch for themselves. The paged loads append by offset and stand back
 * while carregando_ is up. A reload catches its own failure, so it can leave text in erro_ while
 * the write before it still answers true.
 */
#include "providers/financeiro_provider.h"

#include <QDate>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/log.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/dispositivo_local.h"

namespace {

// Reads what() as UTF-8, so that accented Portuguese messages reach erro_ and the log intact.
QString finTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// The pointer is copied rather than moved, since the same database goes to the provider and to
// each of the four repositories.
FinanceiroProvider::FinanceiroProvider(std::shared_ptr<Database> database, OutboxPort& outbox, QObject* parent)
    : AppStateHolder(parent),
      database_(database),
      pagarRepo_(database, outbox),
      receberRepo_(database, outbox),
      localContaRepo_(database, outbox),
      planoContaRepo_(database, outbox) {}

FinanceiroProvider::~FinanceiroProvider() = default;

// The first changed shows the busy state with the old lists, the last one the outcome. carregando_
// stays up across the nested loads, so a listener that asks for another page in between gets
// nothing.
void FinanceiroProvider::carregarTudo() {
  carregando_ = true;
  erro_.clear();
  emit changed();
  bool reparado = true;
  try {
    // the repair of what an older file left is the program's own work, whoever opens the screen
    const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("reparo dos títulos"));
    // Both repairs run before a list is read, so the counts, sums and pages below see the repaired
    // rows. The system scope ends with the try block, and the loads run outside it.
    receberRepo_.sanitizarDadosInconsistentes();
    pagarRepo_.sanitizarDadosInconsistentes();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar dados financeiros: ") + finTexto(e);
    // A failed repair skips the four loads: the lists keep what they held before and erro_ keeps
    // the repair's message.
    reparado = false;
  }
  if (reparado) {
    // None of these loads clears erro_, so a failure in one survives the others' success. If two
    // fail, the later message replaces the earlier.
    carregarLocaisConta();
    carregarPlanoContas();
    carregarContasPagar();
    carregarContasReceber();
  }
  carregando_ = false;
  emit changed();
}

// Starts the list again at offset 0 with the current search. The new page replaces the old list
// only after the three queries have succeeded, so a failure leaves the old titles in place.
void FinanceiroProvider::carregarContasPagar() {
  todasPagar_ = false;
  try {
    totalPagar_ = pagarRepo_.countTotal(buscaPagar_);
    // The count follows the search text but the sums do not: typing a search shortens the list and
    // leaves the cards alone. The sums are judged against today's date as it stands at this load,
    // and stay so until the next one.
    somasPagar_ = pagarRepo_.totais(QDate::currentDate());
    QList<ContaPagarModel> pagina = pagarRepo_.getAll(0, buscaPagar_);
    // Two ways to know the list is complete. With 120 matches the first page of 50 fails both
    // tests and more can be loaded; with exactly 50 the count settles it; with 37 either test
    // does. The second test relies on the repository's pages holding kPagina rows.
    todasPagar_ = pagina.size() >= totalPagar_ || pagina.size() < kPagina;
    contasPagar_ = std::move(pagina);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao buscar contas a pagar: ") + finTexto(e);
  }
  emit changed();
}

// Same steps as the payables' load, on the receivables' own search, count, sums and flag; the two
// sides share only erro_ and carregando_.
void FinanceiroProvider::carregarContasReceber() {
  todasReceber_ = false;
  try {
    totalReceber_ = receberRepo_.countTotal(buscaReceber_);
    somasReceber_ = receberRepo_.totais(QDate::currentDate());
    QList<ContaReceberModel> pagina = receberRepo_.getAll(0, buscaReceber_);
    todasReceber_ = pagina.size() >= totalReceber_ || pagina.size() < kPagina;
    contasReceber_ = std::move(pagina);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao buscar contas a receber: ") + finTexto(e);
  }
  emit changed();
}

void FinanceiroProvider::buscarContasPagar(const QString& busca) {
  // Compared after trimming, so adding a space at the end of the search costs no query and does
  // not throw away the pages already loaded.
  if (busca.trimmed() == buscaPagar_) return;
  // Must be set before the load, which reads the search from this field; later pages use it too,
  // so their offsets count within the same result.
  buscaPagar_ = busca.trimmed();
  carregarContasPagar();
}

void FinanceiroProvider::buscarContasReceber(const QString& busca) {
  if (busca.trimmed() == buscaReceber_) return;
  buscaReceber_ = busca.trimmed();
  carregarContasReceber();
}

void FinanceiroProvider::carregarTodasContasPagar() {
  // each page moves on by what was loaded; one that brings nothing ends it
  for (qsizetype antes = -1; !todasPagar_ && contasPagar_.size() != antes;) {
    antes = contasPagar_.size();
    carregarMaisContasPagar();
  }
}

void FinanceiroProvider::carregarTodasContasReceber() {
  // The same guard against looping without progress as for the payables.
  for (qsizetype antes = -1; !todasReceber_ && contasReceber_.size() != antes;) {
    antes = contasReceber_.size();
    carregarMaisContasReceber();
  }
}

void FinanceiroProvider::carregarMaisContasPagar() {
  // Besides sparing a query once the list is complete, this stops re-entry: changed is emitted
  // below while the load is still under way, and a listener may answer it by asking for more. The
  // flag is therefore raised before the signal.
  if (carregandoMaisPagar_ || todasPagar_ || carregando_) return;
  carregandoMaisPagar_ = true;
  emit changed();
  try {
    // The offset is the number of titles held, so the list must stay an unbroken run from the
    // first match: removing or adding entries in memory would make the next page skip or repeat
    // titles.
    const QList<ContaPagarModel> pagina = pagarRepo_.getAll(static_cast<int>(contasPagar_.size()), buscaPagar_);
    if (pagina.isEmpty()) {
      // Reached when the count promised more than the database still has, for example after titles
      // were removed since the first page.
      todasPagar_ = true;
    } else {
      // The page is joined to a copy and then swapped in, so the member goes from the old list to
      // the complete new one in a single step.
      QList<ContaPagarModel> nova = contasPagar_;
      nova.append(pagina);
      contasPagar_ = std::move(nova);
      // Reaching the count ends the list; below it, a short page does. With a count of 120, going
      // from 50 to 100 on a full page leaves the flag false, and the next 20 titles make 120 and
      // set it.
      todasPagar_ = contasPagar_.size() < totalPagar_ ? pagina.size() < kPagina : true;
    }
  } catch (const std::exception& e) {
    // Only logged: erro_ and the titles already loaded stay as they are, and the next call asks
    // for the same offset again.
    Log::warn(QStringLiteral("Erro ao carregar mais contas a pagar: ") + finTexto(e));
  }
  carregandoMaisPagar_ = false;
  emit changed();
}

// Mirrors the payables' version with its own busy flag, so a page of one list can load while the
// other's is pending.
void FinanceiroProvider::carregarMaisContasReceber() {
  if (carregandoMaisReceber_ || todasReceber_ || carregando_) return;
  carregandoMaisReceber_ = true;
  emit changed();
  try {
    const QList<ContaReceberModel> pagina = receberRepo_.getAll(static_cast<int>(contasReceber_.size()), buscaReceber_);
    if (pagina.isEmpty()) {
      todasReceber_ = true;
    } else {
      QList<ContaReceberModel> nova = contasReceber_;
      nova.append(pagina);
      contasReceber_ = std::move(nova);
      todasReceber_ = contasReceber_.size() < totalReceber_ ? pagina.size() < kPagina : true;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar mais contas a receber: ") + finTexto(e));
  }
  carregandoMaisReceber_ = false;
  emit changed();
}

void FinanceiroProvider::carregarLocaisConta() {
  try {
    // Assigned only when the query returns, so a failure keeps the previous accounts and with them
    // the consolidated balance.
    locaisConta_ = localContaRepo_.getAll();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar contas bancárias/caixas: ") + finTexto(e);
  }
  emit changed();
}

void FinanceiroProvider::carregarPlanoContas() {
  try {
    {
      // the official entries are the program's, kept whoever opens the chart
      const EscopoDeOperacao oficial = EscopoDeOperacao::sistema(QStringLiteral("plano de contas oficial"));
      // The inner block ends the system scope as soon as the official entries are written; the
      // read below runs outside it. The order matters, since reading first would miss entries this
      // call has just added. If it throws, the read is skipped and the old chart stays.
      planoContaRepo_.sincronizarPlanoContasOficial();
    }
    planoContas_ = planoContaRepo_.getAll();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar plano de contas: ") + finTexto(e);
  }
  emit changed();
}

// Wraps an operation that answers bool. Only std::exception is caught, and the access refusals
// thrown inside the operation take the same path as database errors: prefix plus message in erro_,
// a log line, false. Since erro_ is cleared first, false with an empty erro_ means the operation
// itself answered no.
template <typename F>
bool FinanceiroProvider::ocupado(const QString& prefixo, F&& operacao) {
  carregando_ = true;
  erro_.clear();
  emit changed();
  bool resposta = false;
  try {
    resposta = operacao();
  } catch (const std::exception& e) {
    erro_ = prefixo + finTexto(e);
    Log::warn(QStringLiteral("[FINANCEIRO] ") + erro_);
    // The flag has to come down on this path too, otherwise the screen would stay busy and the
    // paged loads would keep returning at once.
    carregando_ = false;
    emit changed();
    return false;
  }
  carregando_ = false;
  emit changed();
  return resposta;
}

namespace {

// Saving a title that is already stored edits it (the writers allow that only on manual ones); a new
// one is a manual entry. The act stays open while the result lives.
GuardaDeAcesso::Resultado exigirGravacao(bool guardado, const std::shared_ptr<Database>& d) {
  if (guardado)
    return GuardaDeAcesso::exigir({.codigo = QStringLiteral("FINANCIAL_EDIT_MANUAL"),
                                   .descricao = QStringLiteral("alterar títulos lançados manualmente")},
                                  d);
  return GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_CREATE"), .descricao = QStringLiteral("lançar títulos manualmente")}, d);
}

// One right covers cancelling and deleting titles, and also deleting money accounts and chart
// entries.
GuardaDeAcesso::Resultado exigirCancelamento(const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_MANUAL_CANCEL"), .descricao = QStringLiteral("cancelar ou excluir títulos")},
      d);
}

// Money accounts and the chart of accounts: the financial register's rights, as for a manual title.
GuardaDeAcesso::Resultado exigirCadastro(bool novo, const char* oQue, const std::shared_ptr<Database>& d) {
  // novo picks the right, while oQue is only the description passed along with it; it is read as
  // UTF-8, so callers may use accents.
  return GuardaDeAcesso::exigir(
      {.codigo = novo ? QStringLiteral("FINANCIAL_CREATE") : QStringLiteral("FINANCIAL_EDIT_MANUAL"),
       .descricao = QString::fromUtf8(oQue)},
      d);
}

GuardaDeAcesso::Resultado exigirBaixa(const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_SETTLEMENT"), .descricao = QStringLiteral("baixar títulos")}, d);
}

}  // namespace

bool FinanceiroProvider::salvarContaPagar(const ContaPagarModel& conta) {
  return ocupado(QStringLiteral("Erro ao salvar conta a pagar: "), [&] {
    // The right is chosen by whether the id is stored, before anything is written. The result must
    // stay in a named variable: as a temporary it would die at the end of this line and close the
    // act before the write.
    const auto direito = exigirGravacao(pagarRepo_.guardado(conta.id), database_);
    // update answers how many rows it changed; 0 means there is no such title, and it is inserted
    // instead.
    if (pagarRepo_.update(conta) == 0) pagarRepo_.insert(conta);
    carregarContasPagar();
    return true;
  });
}

bool FinanceiroProvider::salvarContaReceber(const ContaReceberModel& conta) {
  return ocupado(QStringLiteral("Erro ao salvar conta a receber: "), [&] {
    const auto direito = exigirGravacao(receberRepo_.guardado(conta.id), database_);
    if (receberRepo_.update(conta) == 0) receberRepo_.insert(conta);
    carregarContasReceber();
    return true;
  });
}

// Does not use ocupado, so carregando_ stays as it is. The right ends with the try block, before
// the reload, and a successful deletion is announced by the reload's own changed.
bool FinanceiroProvider::excluirContaPagar(const QString& id) {
  try {
    const auto direito = exigirCancelamento(database_);
    pagarRepo_.remove(id);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao excluir conta a pagar: ") + finTexto(e);
    emit changed();
    return false;
  }
  carregarContasPagar();
  return true;
}

bool FinanceiroProvider::excluirContaReceber(const QString& id) {
  try {
    const auto direito = exigirCancelamento(database_);
    receberRepo_.remove(id);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao excluir conta a receber: ") + finTexto(e);
    emit changed();
    return false;
  }
  carregarContasReceber();
  return true;
}

bool FinanceiroProvider::cancelarContaPagar(const QString& id, const QString& motivo) {
  return ocupado(QStringLiteral("Erro ao cancelar conta a pagar: "), [&] {
    const auto direito = exigirCancelamento(database_);
    const bool ok = pagarRepo_.cancelarConta(id, motivo);
    // A plain false from the repository changed nothing to show, so the list is not read again and
    // the loaded pages are kept.
    if (ok) carregarContasPagar();
    return ok;
  });
}

bool FinanceiroProvider::cancelarContaReceber(const QString& id, const QString& motivo) {
  return ocupado(QStringLiteral("Erro ao cancelar conta a receber: "), [&] {
    const auto direito = exigirCancelamento(database_);
    const bool ok = receberRepo_.cancelarConta(id, motivo);
    if (ok) carregarContasReceber();
    return ok;
  });
}

bool FinanceiroProvider::baixarContaPagar(const PedidoBaixaTitulo& p) {
  return ocupado(QStringLiteral("Erro ao baixar conta a pagar: "), [&] {
    // Logged before the right is demanded, so a refused attempt leaves a trace as well. The amount
    // is in centavos, and a settlement without a money account shows an empty local.
    Log::info(QStringLiteral("[FINANCEIRO][PROVIDER-PAGAR] baixarContaPagar() chamado: contaId=%1, valor=%2, forma=%3, "
                             "local=%4")
                  .arg(p.tituloId)
                  .arg(p.valorCentavos)
                  .arg(p.formaPagamentoNome, p.localContaId.value_or(QString())));
    const auto direito = exigirBaixa(database_);
    pagarRepo_.baixarPagamento(p);
    carregarContasPagar();
    // A settlement moves money as well as the title, so the accounts are read again; the
    // consolidated balance is summed from that list.
    carregarLocaisConta();
    return true;
  });
}

bool FinanceiroProvider::baixarContaReceber(const PedidoBaixaTitulo& p) {
  return ocupado(QStringLiteral("Erro ao baixar conta a receber: "), [&] {
    Log::info(QStringLiteral("[FINANCEIRO][PROVIDER-RECEBER] baixarContaReceber() chamado: contaId=%1, valor=%2, "
                             "forma=%3, local=%4")
                  .arg(p.tituloId)
                  .arg(p.valorCentavos)
                  .arg(p.formaPagamentoNome, p.localContaId.value_or(QString())));
    // The right comes before the write; if it throws, neither the settlement nor the two reloads
    // run.
    const auto direito = exigirBaixa(database_);
    receberRepo_.baixarRecebimento(p);
    carregarContasReceber();
    carregarLocaisConta();
    return true;
  });
}

namespace {

GuardaDeAcesso::Resultado exigirEstorno(const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::exigir({.codigo = QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"),
                                 .descricao = QStringLiteral("estornar baixas de títulos")},
                                d);
}

}  // namespace

// Identifying the terminal is best effort: on an exception or an empty id, terminalId keeps its
// default and the reversal still goes ahead with the operator alone.
TituloBaixaEscrita::LocalEstorno FinanceiroProvider::localEstorno() const {
  TituloBaixaEscrita::LocalEstorno l;
  l.operadorId = AuditContext::current().usuarioId();
  try {
    // An empty database_ falls back to the process-wide database.
    const QString id = DispositivoLocal::obterOuCriar(database_ ? database_ : DatabaseHelper::instance().database());
    if (!id.isEmpty()) l.terminalId = id;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Não foi possível identificar este terminal para o estorno: ") + finTexto(e));
  }
  return l;
}

bool FinanceiroProvider::estornarBaixaPagar(const QString& tituloId, const QString& baixaId, const QString& motivo) {
  return ocupado(QStringLiteral("Erro ao estornar pagamento: "), [&] {
    const auto direito = exigirEstorno(database_);
    // localEstorno is worked out at the moment of the reversal, so operator and terminal are those
    // of now, not of the settlement being undone.
    const bool ok = pagarRepo_.estornarBaixa(tituloId, baixaId, motivo, localEstorno());
    // Only a reversal that took place alters the title and the account balance, so only then are
    // both lists read again.
    if (ok) {
      carregarContasPagar();
      carregarLocaisConta();
    }
    return ok;
  });
}

bool FinanceiroProvider::estornarBaixaReceber(const QString& tituloId, const QString& baixaId, const QString& motivo) {
  return ocupado(QStringLiteral("Erro ao estornar recebimento: "), [&] {
    const auto direito = exigirEstorno(database_);
    const bool ok = receberRepo_.estornarBaixa(tituloId, baixaId, motivo, localEstorno());
    if (ok) {
      carregarContasReceber();
      carregarLocaisConta();
    }
    return ok;
  });
}

QList<TituloBaixaModel> FinanceiroProvider::obterHistoricoBaixasPagar(const QString& id) const {
  return pagarRepo_.obterHistoricoBaixas(id);
}

QList<TituloBaixaModel> FinanceiroProvider::obterHistoricoBaixasReceber(const QString& id) const {
  return receberRepo_.obterHistoricoBaixas(id);
}

bool FinanceiroProvider::salvarLocalConta(const LocalContaModel& conta) {
  return ocupado(QStringLiteral("Erro ao salvar conta/banco: "), [&] {
    // An empty id counts as new without a query; otherwise the row decides. An id found in
    // locais_conta gives false, hence the right to edit. This picks the right and its description
    // only: whether to insert is decided below by the update's count.
    const bool nova =
        conta.id.isEmpty() ||
        database_->rawQuery(QStringLiteral("SELECT 1 FROM locais_conta WHERE id = ?"), {conta.id}).isEmpty();
    const auto ato = exigirCadastro(nova, nova ? "cadastrar contas e bancos" : "alterar contas e bancos", database_);
    if (localContaRepo_.update(conta) == 0) localContaRepo_.insert(conta);
    carregarLocaisConta();
    return true;
  });
}

bool FinanceiroProvider::excluirLocalConta(const QString& id) {
  try {
    const auto ato = exigirCancelamento(database_);
    localContaRepo_.remove(id);
  } catch (const AppException& e) {
    erro_ = e.mensagem();
    emit changed();
    return false;
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao excluir conta: ") + finTexto(e);
    emit changed();
    return false;
  }
  carregarLocaisConta();
  return true;
}

bool FinanceiroProvider::salvarPlanoConta(const PlanoContaModel& plano) {
  return ocupado(QStringLiteral("Erro ao salvar categoria do plano de contas: "), [&] {
    // Decides only which right is asked for: FINANCIAL_CREATE when the id has no entry,
    // FINANCIAL_EDIT_MANUAL when it has.
    const bool nova = !planoContaRepo_.getById(plano.id);
    const auto ato = exigirCadastro(nova, "alterar o plano de contas", database_);
    // a record deleted since the form opened is refused by the update, never inserted again
    if (planoContaRepo_.update(plano) == 0) planoContaRepo_.insert(plano);
    // This reload also synchronises the official entries before reading, so each chart change is
    // followed by that step.
    carregarPlanoContas();
    return true;
  });
}

bool FinanceiroProvider::excluirPlanoConta(const QString& id) {
  try {
    const auto ato = exigirCancelamento(database_);
    planoContaRepo_.remove(id);
  } catch (const PlanoContaEmUsoException& e) {
    erro_ = e.mensagem();
    emit changed();
    return false;
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao excluir conta contábil: ") + finTexto(e);
    emit changed();
    return false;
  }
  carregarPlanoContas();
  return true;
}

bool FinanceiroProvider::ativarPlanoConta(const QString& id) {
  return ocupado(QStringLiteral("Erro ao alterar status: "), [&] {
    // Switching an entry on or off counts as an edit, hence false for novo.
    const auto ato = exigirCadastro(false, "alterar o plano de contas", database_);
    planoContaRepo_.ativar(id);
    carregarPlanoContas();
    return true;
  });
}

bool FinanceiroProvider::inativarPlanoConta(const QString& id) {
  return ocupado(QStringLiteral("Erro ao alterar status: "), [&] {
    const auto ato = exigirCadastro(false, "alterar o plano de contas", database_);
    planoContaRepo_.inativar(id);
    carregarPlanoContas();
    return true;
  });
}

// A failed read goes to the log only; erro_ is left untouched, as this is a question and not an
// operation.
int FinanceiroProvider::usosPlanoConta(const QString& id) const {
  try {
    return planoContaRepo_.verificarUso(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FINANCEIRO] Uso da conta contábil não lido: ") + finTexto(e));
    return 0;
  }
}

int FinanceiroProvider::usosLocalConta(const QString& id) const {
  try {
    return localContaRepo_.verificarUso(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FINANCEIRO] Uso da conta não lido: ") + finTexto(e));
    return 0;
  }
}

qint64 FinanceiroProvider::saldoPlanoConta(const PlanoContaModel& plano) const {
  return planoContaRepo_.obterSaldoCentavos(plano.id, plano.codigo);
}

// the sums the database made over every title, not over the page the list holds
qint64 FinanceiroProvider::totalPagarPendenteCentavos() const { return somasPagar_.pendente; }
// Due today and overdue refer to the day of the last list load, not to the moment of this call.
qint64 FinanceiroProvider::totalPagarVencendoHojeCentavos() const { return somasPagar_.vencendoHoje; }
qint64 FinanceiroProvider::totalPagarVencidoCentavos() const { return somasPagar_.vencido; }
qint64 FinanceiroProvider::totalPagarPagoMesCentavos() const { return somasPagar_.quitadoNoMes; }
qint64 FinanceiroProvider::totalReceberPendenteCentavos() const { return somasReceber_.pendente; }
qint64 FinanceiroProvider::totalReceberVencendoHojeCentavos() const { return somasReceber_.vencendoHoje; }
qint64 FinanceiroProvider::totalReceberVencidoCentavos() const { return somasReceber_.vencido; }
qint64 FinanceiroProvider::totalReceberRecebidoMesCentavos() const { return somasReceber_.quitadoNoMes; }

// Sums the active accounts of the loaded list, without asking the database. Active accounts of
// 10000 and 2550 centavos and an inactive one of 5000 give 12550; an empty list gives 0.
qint64 FinanceiroProvider::saldoTotalConsolidadoCentavos() const {
  qint64 t = 0;
  for (const LocalContaModel& l : locaisConta_)
    if (l.ativo) t += l.saldoAtualCentavos;
  return t;
}
