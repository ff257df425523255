#include "providers/pdv_provider.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/liberacao_pendente.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "models/tipo_forma_pagamento.h"
#include "platform/computador_local.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/auth/pdv_autorizacao_service.h"
#include "services/checkout/liberacao_fiado.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "services/pricing/promotion_service.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/sync_service.h"
#include "services/terminal/terminal_service.h"
#include "services/vendas/direitos_da_venda.h"
#include "services/vendas/vendas_repositorio.h"

// A draft as handed to the worker: the header, its lines, where it is written and for which sale
// (the provider's generation).
struct RascunhoNaFila {
  VendaModel cabecalho;
  LinhasVendaPdv itens;
  std::shared_ptr<Database> banco;
  quint64 geracao = 0;
};

// The provider's database work, in the order asked, on one thread that lives as long as the
// provider: a scan's draft is handed to it, never a task of its own. `rascunhoId` is the
// stored draft as the worker knows it; the UI mirrors it in vendaEmAbertoId_.
struct PdvFilaGravacao {
  PdvFilaGravacao() = default;
  PdvFilaGravacao(const PdvFilaGravacao&) = delete;
  PdvFilaGravacao& operator=(const PdvFilaGravacao&) = delete;
  ~PdvFilaGravacao() { encerrar(); }

  // Another draft (or none) from now on: the lines stored under it are not known.
  void trocarRascunho(std::optional<QString> id) {
    rascunhoId = std::move(id);
    linhasGuardadas.reset();
  }

  // Work after all that was asked before it: a draft given before it is written before it, as it
  // was then.
  void enfileirar(std::function<void()> trabalho) {
    bool acordarEscritor = false;
    {
      std::lock_guard lock(mutex);
      ++trabalhosCriados;
      if (salvarAgendado) {
        pendentes.back().rascunho = std::move(rascunhoPendente);
        rascunhoPendente.reset();
        salvarAgendado = false;
      }
      pendentes.push_back({std::move(trabalho), std::nullopt});
      acordarEscritor = acordar();
    }
    if (acordarEscritor) sinal.notify_one();
  }

  // The newest draft: it takes the place of one given since the last other work, not yet written.
  // Called with `mutex` held; true when the writer sleeps and must be woken (acordarEscritor,
  // once the mutex is released).
  [[nodiscard]] bool darRascunho(RascunhoNaFila r) {
    rascunhoPendente = std::move(r);
    if (salvarAgendado) return false;
    salvarAgendado = true;
    pendentes.push_back({});
    return acordar();
  }

  // Wakes the writer that darRascunho found asleep; called without `mutex`, so the woken thread
  // does not find it still held.
  void acordarEscritor() { sinal.notify_one(); }

  // Whatever was asked is done and its results posted.
  void aguardarOcioso() {
    std::unique_lock lock(mutex);
    ocioso.wait(lock, [this] { return pendentes.empty() && !trabalhando; });
  }

  // Everything asked is done (the last draft written), then the thread ends.
  void encerrar() {
    {
      std::lock_guard lock(mutex);
      parar = true;
      (void)acordar();
    }
    sinal.notify_one();
    if (!escritor.joinable()) return;
    if (escritor.get_id() == std::this_thread::get_id()) {
      escritor.detach();
      return;
    }
    escritor.join();
  }

  // the draft's write, set by the provider; a turn without its own draft takes rascunhoPendente
  std::function<void(std::optional<RascunhoNaFila>)> gravarRascunho;
  Trava mutex{"pdv_provider:mutex"};
  std::optional<QString> rascunhoId;
  std::optional<QSet<QString>> linhasGuardadas;  // the ids of rascunhoId's stored lines, when known
  // the draft given since the last other work; its turn is the last in the queue (salvarAgendado)
  std::optional<RascunhoNaFila> rascunhoPendente;
  bool salvarAgendado = false;
  std::atomic<int> entregas{0};  // results posted to the UI thread, not yet delivered
  quint64 trabalhosCriados = 0;  // work other than drafts, for the benchmarks' counts
  quint64 rascunhosGravados = 0;
  quint64 despertares = 0;  // wakes of a sleeping writer, for the benchmarks' counts
  // the sale (the provider's generation) whose draft its operator was granted to store (UI thread only)
  std::optional<quint64> rascunhoConcedido;

 private:
  // Called with `mutex` held: starts the writer, or tells whether it sleeps and must be woken.
  // A writer at work, or one already woken, takes what was given before it sleeps again: the
  // scans of a busy writer wake nobody.
  bool acordar() {
    if (!escritor.joinable() && !pendentes.empty() && !parar) escritor = std::thread([this] { rodar(); });
    if (!dormindo) return false;
    dormindo = false;
    ++despertares;
    return true;
  }

  void rodar() {
    for (;;) {
      Entrada e;
      {
        std::unique_lock lock(mutex);
        while (!parar && pendentes.empty()) {
          dormindo = true;
          sinal.wait(lock);
          dormindo = false;
        }
        if (pendentes.empty()) return;
        e = std::move(pendentes.front());
        pendentes.pop_front();
        if (!e.trabalho && !e.rascunho) {
          e.rascunho = std::move(rascunhoPendente);
          rascunhoPendente.reset();
          salvarAgendado = false;
        }
        trabalhando = true;
      }
      if (e.trabalho) {
        e.trabalho();
      } else if (gravarRascunho) {
        gravarRascunho(std::move(e.rascunho));
      }
      e = {};
      {
        std::lock_guard lock(mutex);
        trabalhando = false;
      }
      ocioso.notify_all();
    }
  }

  // Work, or a draft's turn (no work): its own draft, or the pending one when it is the last.
  struct Entrada {
    std::function<void()> trabalho;
    std::optional<RascunhoNaFila> rascunho;
  };
  std::deque<Entrada> pendentes;
  std::condition_variable_any sinal;
  std::condition_variable_any ocioso;
  bool trabalhando = false;
  bool parar = false;
  bool dormindo = false;  // the writer waits on `sinal` and no wake is on its way
  std::thread escritor;
};

namespace {

QString textoDoErroPdv(const std::exception_ptr& erro) {
  QString texto = describeException(erro);
  texto.remove(QStringLiteral("Exception: "));
  return texto;
}

// Runs `work` on the provider's worker and hands the result back on the UI thread.
template <typename R>
void naFila(PDVProvider* context, const std::shared_ptr<PdvFilaGravacao>& fila, std::function<R()> work,
            std::function<void(R, std::exception_ptr)> onDone) {
  std::weak_ptr<PdvFilaGravacao> fraca = fila;
  fila->enfileirar([context, fraca, work = std::move(work), onDone = std::move(onDone)]() mutable {
    std::pair<R, std::exception_ptr> r;
    try {
      r = {work(), nullptr};
    } catch (...) {
      r = {R{}, std::current_exception()};
    }
    if (auto f = fraca.lock()) ++f->entregas;
    QMetaObject::invokeMethod(
        context,
        [fraca, r = std::move(r), onDone = std::move(onDone)]() mutable {
          if (auto f = fraca.lock()) --f->entregas;
          if (onDone) onDone(std::move(r.first), r.second);
        },
        Qt::QueuedConnection);
  });
}

std::optional<QString> textoNaoVazioPdv(const std::optional<QString>& t) {
  if (!t) return std::nullopt;
  const QString s = t->trimmed();
  if (s.isEmpty()) return std::nullopt;
  return s;
}

ResultadoEmissaoDocumentoFiscal resultadoFalho(const QString& status, const QString& mensagem) {
  ResultadoEmissaoDocumentoFiscal r;
  r.sucesso = false;
  r.autorizado = false;
  r.emContingencia = false;
  r.codigo = status;
  r.mensagem = mensagem;
  return r;
}

}  // namespace

PDVProvider::PDVProvider(QObject* parent) : PDVProvider(Dependencias{}, parent) {}

PDVProvider::PDVProvider(Dependencias deps, QObject* parent)
    : AppStateHolder(parent), deps_(std::move(deps)), fila_(std::make_shared<PdvFilaGravacao>()) {
  // runs on the worker, which ends before this provider does
  fila_->gravarRascunho = [this](std::optional<RascunhoNaFila> r) { gravarRascunhoPendente(std::move(r)); };
  if (!deps_.promocoesVigentes) {
    deps_.promocoesVigentes = [](const std::optional<QString>& filialId) {
      return PromotionService::instance().getPromocoesVigentes(filialId.value_or(QString()));
    };
  }
  if (!deps_.clientePadrao) deps_.clientePadrao = [] { return ClientePadraoService::instance().ensureClientePadrao(); };
  if (!deps_.terminalAtual) deps_.terminalAtual = [] { return TerminalService::instance().computadorAtual(); };
  if (!deps_.emitirNfce) {
    deps_.emitirNfce = [this](const VendaModel& v, const DestinatarioNfcePdv& d, const ProgressoEmissaoFiscal& p) {
      return emitirNfcePadrao(v, d, p);
    };
  }
  if (!deps_.notificarSync) deps_.notificarSync = [] { SyncService::instance().notificarAlteracaoLocal(); };
  if (!deps_.verificarComandos)
    deps_.verificarComandos = [] { SessionManagerService::instance().verificarComandosAgora(); };
  if (deps_.carregarAoCriar) {
    QPointer<PDVProvider> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->inicializarClientePadrao();
      self->carregarPromocoesVigentes();
      // pending fiscal documents are worked through from the counter's start
      FiscalQueueService::instance().iniciarFila();
    });
  }
}

PDVProvider::~PDVProvider() { fila_->encerrar(); }

QDateTime PDVProvider::agoraLocal() const {
  return (deps_.relogio ? *deps_.relogio : Clock::system()).now().toLocalTime();
}

PDVProvider::ContagemDaFila PDVProvider::contagemDaFila() const {
  std::lock_guard lock(fila_->mutex);
  return {fila_->trabalhosCriados, fila_->rascunhosGravados, fila_->despertares};
}

std::shared_ptr<Database> PDVProvider::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

ResultadoEmissaoDocumentoFiscal PDVProvider::emitirNfcePadrao(const VendaModel& venda, const DestinatarioNfcePdv& d,
                                                              const ProgressoEmissaoFiscal& progresso) const {
  OpcoesEmissaoNfce opcoes;
  opcoes.destinatarioCpfCnpj = d.cpfCnpj;
  opcoes.destinatarioNome = d.nome;
  opcoes.destinatarioUf = d.uf;
  opcoes.destinatarioIndicadorIe = d.indicadorIe;
  opcoes.onProgressoFiscal = progresso;
  return FiscalDocumentService::instance().processarEmissaoNfceCompleta(venda, opcoes);
}

qint64 PDVProvider::subtotalCentavos() const { return subtotalItens_; }

void PDVProvider::linhasMudaram() {
  itensVenda_.clear();
  linhaPorProduto_.clear();
  subtotalItens_ = 0;
  for (int i = 0; i < cart_.size(); ++i) {
    auto item = std::make_shared<const VendaItemModel>(converterCartParaVendaItem(cart_.at(i)));
    subtotalItens_ += item->totalCentavos;
    itensVenda_.append(std::move(item));
    if (!cart_.at(i).etiquetaDePreco && !linhaPorProduto_.contains(cart_.at(i).produto.id))
      linhaPorProduto_.insert(cart_.at(i).produto.id, i);
  }
  conferirDescontoLiberado();
}

void PDVProvider::conferirDescontoLiberado() {
  if (!liberacaoDesconto_ || descontoVendaCentavos_ <= 0 || subtotalItens_ <= 0) return;
  const double agora = 100.0 * static_cast<double>(descontoVendaCentavos_) / static_cast<double>(subtotalItens_);
  if (agora - liberacaoDesconto_->percentual <= 0.05) return;
  // the release covered another basket: the discount goes and is asked again
  mensagemErro_ =
      QStringLiteral(
          "A venda mudou e o desconto de %1 passou a %2% do subtotal, acima dos %3% "
          "autorizados por %4. Aplique o desconto novamente (F6).")
          .arg(CurrencyFormatter::formatCentavos(descontoVendaCentavos_),
               QString::number(agora, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
               QString::number(liberacaoDesconto_->percentual, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
               liberacaoDesconto_->autorizadorNome);
  descontoVendaCentavos_ = 0;
  liberacaoDesconto_.reset();
}

QList<VendaItemModel> PDVProvider::itensAbaixoDoCusto(const QList<VendaItemModel>& itens, qint64 descontoDaVenda) {
  // the sale's discount falls on each line in proportion to its total, as a line's own would
  qint64 soma = 0;
  for (const VendaItemModel& i : itens) soma += std::max<qint64>(i.totalCentavos, 0);
  QList<VendaItemModel> r;
  // a product with no cost recorded is never below it
  for (const VendaItemModel& i : itens) {
    const qint64 parte =
        descontoDaVenda > 0 && soma > 0 ? descontoDaVenda * std::max<qint64>(i.totalCentavos, 0) / soma : 0;
    if (i.precoCustoCentavos > 0 &&
        i.totalCentavos - parte < DinheiroExato::multiplicarPorQuantidade(i.precoCustoCentavos, i.quantidade))
      r << i;
  }
  return r;
}

std::optional<QString> PDVProvider::liberacaoQueCobre(const QList<VendaItemModel>& itens,
                                                      qint64 descontoDaVenda) const {
  if (!liberacaoAbaixoDoCusto_) return std::nullopt;
  for (const VendaItemModel& i : itensAbaixoDoCusto(itens, descontoDaVenda))
    if (!liberacaoAbaixoDoCusto_->produtos.contains(i.produtoId)) return std::nullopt;
  return liberacaoAbaixoDoCusto_->id;
}

namespace {

GuardaDeAcesso::Pedido pedidoAbaixoDoCusto() {
  return {.codigo = QStringLiteral("PDV_SELL_BELOW_COST"), .descricao = QStringLiteral("vender abaixo do custo")};
}

// the guard's refusal, naming the lines
QString recusaDosItens(const QList<VendaItemModel>& abaixo, const QString& recusa) {
  QStringList nomes;
  for (const VendaItemModel& i : abaixo) nomes << i.descricaoProduto;
  return QStringLiteral("Vendido abaixo do custo: %1. %2").arg(nomes.join(QStringLiteral(", ")), recusa);
}

}  // namespace

std::optional<QString> PDVProvider::recusaAbaixoDoCusto() const {
  QList<VendaItemModel> itens;
  itensVenda_.forEach([&itens](const VendaItemModel& i) { itens << i; });
  const QList<VendaItemModel> abaixo = itensAbaixoDoCusto(itens, descontoVendaCentavos_);
  if (abaixo.isEmpty() || liberacaoQueCobre(itens, descontoVendaCentavos_)) return std::nullopt;
  const std::optional<QString> recusa = GuardaDeAcesso::recusa(pedidoAbaixoDoCusto(), db());
  if (!recusa) return std::nullopt;
  return recusaDosItens(abaixo, *recusa);
}

void PDVProvider::liberarAbaixoDoCusto(const QString& autorizacaoId, const QString& autorizadorNome) {
  LiberacaoAbaixoDoCusto l{autorizacaoId, autorizadorNome, {}};
  QList<VendaItemModel> itens;
  itensVenda_.forEach([&itens](const VendaItemModel& i) { itens << i; });
  for (const VendaItemModel& i : itensAbaixoDoCusto(itens, descontoVendaCentavos_)) l.produtos.insert(i.produtoId);
  liberacaoAbaixoDoCusto_ = l;
}

std::optional<PDVProvider::LiberacaoAbaixoDoCusto> PDVProvider::conferirDireitoDeVender(const VendaModel& venda,
                                                                                        qint64 desconto,
                                                                                        qint64 subtotal,
                                                                                        bool& descontoLiberado) const {
  // the seller as stored now: deactivated or stripped of the right since the login, the sale stops here
  // on account also the right, and a profile whose term covers the receivable's
  const DireitosDaVenda::Concedidos direitos = DireitosDaVenda::exigir(db(), venda);
  const GuardaDeAcesso::Resultado& quem = direitos.venda;
  descontoLiberado = conferirDescontoDoVendedor(quem, desconto, subtotal);
  // a line that does not pay its cost: the right, or the release given for these lines, spent
  // here, last, so no other refusal wastes it
  std::optional<LiberacaoAbaixoDoCusto> gasta;
  const QList<VendaItemModel> abaixo = itensAbaixoDoCusto(venda.itens, desconto);
  if (!abaixo.isEmpty()) {
    GuardaDeAcesso::Pedido p = pedidoAbaixoDoCusto();
    p.liberacaoId = liberacaoQueCobre(venda.itens, desconto);
    p.documentoId = venda.id;
    // judged here, spent by the sale's own writes on the thread that records it
    p.gastaAoGravar = true;
    try {
      if (GuardaDeAcesso::exigir(p, db()).liberacao) gasta = liberacaoAbaixoDoCusto_;
    } catch (const AppException& e) {
      throw AppException(recusaDosItens(abaixo, e.mensagem()), e.codigo());
    }
  }
  return gasta;
}

bool PDVProvider::conferirDescontoDoVendedor(const GuardaDeAcesso::Resultado& quem, qint64 desconto,
                                             qint64 subtotal) const {
  if (!quem.usuario || desconto <= 0 || subtotal <= 0) return false;
  const double pct = 100.0 * static_cast<double>(desconto) / static_cast<double>(subtotal);
  const AuthorizationDecision d = PdvAutorizacaoService::instance().evaluateDiscount(*quem.usuario, pct, pct);
  if (d.allowed) return false;
  // above the seller's limit only with a release of this discount, unspent, unexpired, asked by this seller
  if (liberacaoDesconto_) {
    const DbRows r = db()->rawQuery(QStringLiteral("SELECT solicitante_id, consumida, permissao_codigo, expira_em, "
                                                   "valor_autorizado FROM supervisor_authorizations WHERE id = ?"),
                                    {liberacaoDesconto_->id});
    // the percent the supervisor released, as stored; the screen's copy only for a release without one
    const QVariant guardado = r.isEmpty() ? QVariant() : r.first().value(QStringLiteral("valor_autorizado"));
    const double liberado = guardado.isNull() ? liberacaoDesconto_->percentual : guardado.toDouble();
    if (pct - liberado > 0.05) throw AppException(d.message, GuardaDeAcesso::kCodigoRecusa);
    const QDateTime expira = DateFormatter::parseIsoStringOrNull(
        r.isEmpty() ? QString() : r.first().value(QStringLiteral("expira_em")).toString());
    if (!r.isEmpty() && r.first().value(QStringLiteral("consumida")).toInt() == 0 &&
        r.first().value(QStringLiteral("solicitante_id")).toString() == quem.usuario->id &&
        r.first().value(QStringLiteral("permissao_codigo")).toString() == QLatin1String("PDV_SALE_DISCOUNT") &&
        expira.isValid() && expira >= QDateTime::currentDateTimeUtc())
      return true;
    if (expira.isValid() && expira < QDateTime::currentDateTimeUtc())
      throw AppException(QStringLiteral("A autorização do supervisor para o desconto expirou. Solicite outra."),
                         GuardaDeAcesso::kCodigoRecusa);
  }
  throw AppException(d.message, GuardaDeAcesso::kCodigoRecusa);
}

void PDVProvider::liberarDescontoVenda(const QString& autorizacaoId, const QString& autorizadorNome,
                                       double percentual) {
  liberacaoDesconto_ = LiberacaoDesconto{autorizacaoId, autorizadorNome, percentual};
}

void PDVProvider::linhaMudou(int indice) {
  auto item = std::make_shared<const VendaItemModel>(converterCartParaVendaItem(cart_.at(indice)));
  if (indice == itensVenda_.size()) {
    itensVenda_.append(item);
    if (!cart_.at(indice).etiquetaDePreco && !linhaPorProduto_.contains(cart_.at(indice).produto.id))
      linhaPorProduto_.insert(cart_.at(indice).produto.id, indice);
  } else {
    subtotalItens_ -= itensVenda_.at(indice)->totalCentavos;
    itensVenda_.replace(indice, item);
  }
  subtotalItens_ += item->totalCentavos;
  conferirDescontoLiberado();
}

qint64 PDVProvider::totalCentavos() const {
  return std::max<qint64>(0, subtotalCentavos() + acrescimoVendaCentavos_ - descontoVendaCentavos_);
}

double PDVProvider::quantidadeUnidadesTotal() const {
  double soma = 0;
  for (const PDVItemCart& i : cart_) soma += i.quantidade;
  return soma;
}

bool PDVProvider::adicionarProduto(const ProdutoModel& produto, const std::optional<ProdutoEmbalagemModel>& embalagem,
                                   double quantidade, std::optional<qint64> precoEtiqueta, bool quantidadeMedida) {
  try {
    GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PDV_ADD_PRODUCT"), .descricao = QStringLiteral("adicionar produtos à venda")}, db());
    // a weight or a label's quantity is measured; any other quantity than one is the operator's
    if (quantidade != 1 && !quantidadeMedida && !precoEtiqueta)
      GuardaDeAcesso::exigir({.codigo = QStringLiteral("PDV_CHANGE_QUANTITY"),
                              .descricao = QStringLiteral("alterar a quantidade dos itens")},
                             db());
  } catch (const AppException& e) {
    mensagemErro_ = e.mensagem();
    emit changed();
    return false;
  }
  double q = quantidade;
  if (embalagem) q *= embalagem->fatorConversao > 0 ? embalagem->fatorConversao : 1.0;
  const int indice = precoEtiqueta ? -1 : linhaPorProduto_.value(produto.id, -1);
  auto it = indice < 0 ? cart_.end() : cart_.begin() + indice;
  // the cart's own rules, whoever adds: a quantity above 0 and within the limit per line,
  // a price that is not negative
  const double naLinha = PriceResolver::tresCasas((it == cart_.end() ? 0.0 : it->quantidade) + q);
  QString recusa;
  if (!(std::isfinite(q) && q > 0))
    recusa = QStringLiteral("Quantidade inválida: %1. A quantidade deve ser maior que zero.")
                 .arg(std::isfinite(q) ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q, 'g', 15)
                                       : QStringLiteral("não numérica"));
  else if (!(naLinha <= VendaRepository::kQuantidadeMaxima))
    recusa = QStringLiteral("Quantidade inválida: %1. O limite por item é 99.999.")
                 .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(naLinha, 'g', 15));
  else if (produto.precoVendaCentavos < 0)
    recusa = QStringLiteral("O produto \"%1\" tem preço negativo e não pode ser vendido.").arg(produto.descricao);
  if (!recusa.isEmpty()) {
    mensagemErro_ = recusa;
    emit changed();
    return false;
  }
  // the scan's one instant: its line's promotions and its draft's stamp
  const QDateTime agora = agoraLocal();
  if (it == cart_.end()) {
    PDVItemCart linha(produto, embalagem, q, 0, std::nullopt, promocoesAgora(), agora);
    // the label was priced at the product's own price, whatever a promotion says
    if (precoEtiqueta) linha.marcarEtiquetaDePreco(*precoEtiqueta, produto.precoVendaCentavos);
    cart_.append(std::move(linha));
    linhaMudou(static_cast<int>(cart_.size()) - 1);
  } else {
    // the quantity shown is the quantity priced: held to its three decimals
    it->quantidade = naLinha;
    const QString atual = it->embalagem ? it->embalagem->id : QString();
    const QString nova = embalagem ? embalagem->id : QString();
    if (it->embalagem.has_value() != embalagem.has_value() || atual != nova) it->embalagem.reset();
    it->recalcularPrecoUnitario(promocoesAgora(), std::nullopt, std::nullopt, agora);
    linhaMudou(indice);
  }
  quantityInput_ = 1;
  mensagemErro_.reset();
  emit changed();
  salvarRascunhoEm(agora);
  return true;
}

void PDVProvider::removerItem(int index) {
  if (index < 0 || index >= cart_.size()) return;
  cart_.removeAt(index);
  linhasMudaram();
  emit changed();
  autoSalvarVendaEmAberto();
}

void PDVProvider::setQuantityInput(double quantidade) {
  if (!(quantidade > 0)) return;
  quantityInput_ = quantidade;
  emit changed();
}

void PDVProvider::aplicarDescontoVendaCentavos(qint64 desconto) {
  if (desconto < 0) return;
  if (desconto > subtotalCentavos()) {
    mensagemErro_ = QStringLiteral("Desconto não pode ser maior que o subtotal.");
    emit changed();
    return;
  }
  descontoVendaCentavos_ = desconto;
  liberacaoDesconto_.reset();  // a new discount brings its own release, if any
  mensagemErro_.reset();
  emit changed();
  autoSalvarVendaEmAberto();
}

void PDVProvider::aplicarDescontoVendaPorcentagem(double percentual) {
  if (!(percentual >= 0 && percentual <= 100)) return;
  aplicarDescontoVendaCentavos(DinheiroExato::percentualDe(subtotalCentavos(), percentual));
}

std::optional<QString> PDVProvider::recusaDeCliente(const std::optional<ClienteModel>& novo) const {
  // a draft brings its customer back by id alone: the default consumer is told by its id too
  const auto identificado = [this](const std::optional<ClienteModel>& c) {
    if (!c || c->id.isEmpty() || c->isPadrao) return false;
    try {
      return c->id != deps_.clientePadrao().id;
    } catch (const std::exception&) {
      return true;
    }
  };
  const bool troca = identificado(novo) && (!cliente_ || cliente_->id != novo->id);
  const bool retira = !troca && identificado(cliente_) && !identificado(novo);
  if (!troca && !retira) return std::nullopt;
  try {
    GuardaDeAcesso::exigir(troca ? GuardaDeAcesso::Pedido{.codigo = QStringLiteral("PDV_CUSTOMER_CHANGE"),
                                                          .descricao = QStringLiteral("trocar o cliente da venda")}
                                 : GuardaDeAcesso::Pedido{.codigo = QStringLiteral("PDV_REMOVE_CUSTOMER"),
                                                          .descricao = QStringLiteral("remover o cliente da venda")},
                           db());
  } catch (const AppException& e) {
    return e.mensagem();
  }
  return std::nullopt;
}

bool PDVProvider::definirCliente(const std::optional<ClienteModel>& cliente) {
  if (const auto recusa = recusaDeCliente(cliente)) {
    mensagemErro_ = *recusa;
    emit changed();
    return false;
  }
  cliente_ = cliente;
  emit changed();
  if (!cart_.isEmpty()) autoSalvarVendaEmAberto();
  return true;
}

void PDVProvider::definirIdentificador(const std::optional<QString>& texto) {
  identificador_ = texto;
  emit changed();
  if (!cart_.isEmpty()) autoSalvarVendaEmAberto();
}

void PDVProvider::definirCpfAvulso(const std::optional<QString>& texto) {
  cpfAvulso_ = textoNaoVazioPdv(texto);
  emit changed();
}

void PDVProvider::definirCaixaId(const std::optional<QString>& caixaId) {
  if (caixaId_ == caixaId) return;
  caixaId_ = caixaId;
  if (caixaId && !cart_.isEmpty()) autoSalvarVendaEmAberto(caixaId);
}

void PDVProvider::inicializarClientePadrao() {
  try {
    const ClienteModel padrao = deps_.clientePadrao();
    if (!cliente_) {
      cliente_ = padrao;
      emit changed();
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV PROVIDER] Erro ao inicializar cliente padrao: %1").arg(QString::fromUtf8(e.what())));
  }
}

bool PDVProvider::resetarParaClientePadrao() {
  if (const auto recusa = recusaDeCliente(std::nullopt)) {
    mensagemErro_ = *recusa;
    emit changed();
    return false;
  }
  voltarAoClientePadrao();
  return true;
}

void PDVProvider::voltarAoClientePadrao() {
  try {
    cliente_ = deps_.clientePadrao();
    emit changed();
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[PDV PROVIDER] Erro ao resetar para cliente padrao: %1").arg(QString::fromUtf8(e.what())));
  }
}

void PDVProvider::limparCarrinho(bool descartarRascunho) {
  const bool tinhaRascunho = vendaEmAbertoId_.has_value();
  cart_.clear();
  linhasMudaram();
  quantityInput_ = 1;
  descontoVendaCentavos_ = 0;
  liberacaoDesconto_.reset();
  liberacaoAbaixoDoCusto_.reset();
  acrescimoVendaCentavos_ = 0;
  vendaEmAbertoId_.reset();
  numeroVendaEmAberto_.reset();
  identificador_.reset();
  cpfAvulso_.reset();
  ++geracao_;
  voltarAoClientePadrao();  // the sale is over: its customer goes with it
  mensagemErro_.reset();
  emit changed();
  if (descartarRascunho) {
    agendarDescarte();
  } else {
    std::lock_guard lock(fila_->mutex);
    fila_->rascunhoPendente.reset();
    fila_->trocarRascunho(std::nullopt);
  }
  Q_UNUSED(tinhaRascunho);
  try {
    deps_.verificarComandos();
  } catch (...) {
  }
}

void PDVProvider::preencherUsuarioETerminal(VendaModel& venda) const {
  const AuditContext ctx = AuditContext::current();
  venda.usuarioId = ctx.usuarioId();
  venda.usuarioNome = ctx.usuarioNome();
  std::optional<ComputadorModel> terminal;
  try {
    terminal = deps_.terminalAtual();
  } catch (...) {
  }
  if (terminal) {
    venda.terminalId = terminal->id;
    venda.terminalNome = terminal->nome;
  }
  if (!venda.terminalNome || venda.terminalNome->isEmpty()) {
    const QString env = qEnvironmentVariable("COMPUTERNAME");
    venda.terminalNome = env.isEmpty() ? ComputadorLocal::nomeHost() : env;
  }
}

VendaModel PDVProvider::montarVenda(const QString& id, StatusVenda status, const std::optional<QString>& caixaId,
                                    bool comItens, const QDateTime& momento) const {
  VendaModel v(momento.isValid() ? momento : agoraLocal());
  v.id = id;
  v.numeroVenda = QString();
  if (cliente_ && !cliente_->id.isEmpty()) v.clienteId = cliente_->id;
  v.clienteNome = identificador_ ? identificador_ : (cliente_ ? std::optional<QString>(cliente_->nome) : std::nullopt);
  v.observacao = identificador_;
  v.descontoCentavos = descontoVendaCentavos_;
  v.acrescimoCentavos = acrescimoVendaCentavos_;
  v.formaPagamento = QStringLiteral("DINHEIRO");
  if (comItens) {
    v.itens.reserve(itensVenda_.size());
    itensVenda_.forEach([&v](const VendaItemModel& i) { v.itens.append(i); });
  }
  v.subtotalCentavos = subtotalCentavos();
  v.totalCentavos = totalCentavos();
  v.trocoCentavos = 0;
  v.valorRecebidoCentavos = 0;
  v.status = status;
  v.caixaId = caixaId;
  v.filialId = filialId_;
  preencherUsuarioETerminal(v);
  return v;
}

namespace {
// The open sale's draft holds the lines its operator put on it: it is stored and discarded under the
// act that adds them.
const QString kDireitoDoRascunho = QStringLiteral("PDV_ADD_PRODUCT");
GuardaDeAcesso::Pedido pedidoDoRascunho() {
  return {.codigo = kDireitoDoRascunho, .descricao = QStringLiteral("adicionar produtos à venda")};
}
}  // namespace

bool PDVProvider::podeGuardarRascunho() {
  // asked once per sale, not per scan: the scan itself asks its right each time
  if (fila_->rascunhoConcedido == geracao_) return true;
  try {
    GuardaDeAcesso::exigir(pedidoDoRascunho(), db());
  } catch (const AppException& e) {
    Log::warn(QStringLiteral("[PDV] Venda em aberto não guardada: ") + e.mensagem());
    return false;
  }
  fila_->rascunhoConcedido = geracao_;
  return true;
}

void PDVProvider::autoSalvarVendaEmAberto(const std::optional<QString>& caixaId) {
  if (caixaId) caixaId_ = caixaId;
  salvarRascunhoEm({});
}

void PDVProvider::salvarRascunhoEm(const QDateTime& momento) {
  if (!cart_.isEmpty()) {
    if (!podeGuardarRascunho()) return;
    // the lines go as they are kept (shared, not copied): the worker makes the sale of them
    agendarSalvarRascunho(montarVenda(vendaEmAbertoId_ ? *vendaEmAbertoId_ : UuidUtil::v7(), StatusVenda::EM_ABERTO,
                                      caixaId_, false, momento),
                          itensVenda_);
  } else if (vendaEmAbertoId_) {
    vendaEmAbertoId_.reset();
    numeroVendaEmAberto_.reset();
    agendarDescarte();
  }
}

void PDVProvider::agendarSalvarRascunho(const VendaModel& cabecalho, const LinhasVendaPdv& itens) {
  RascunhoNaFila r{cabecalho, itens, db(), geracao_};
  bool acordar = false;
  {
    std::lock_guard lock(fila_->mutex);
    acordar = fila_->darRascunho(std::move(r));
  }
  if (acordar) fila_->acordarEscritor();
}

void PDVProvider::gravarRascunhoPendente(std::optional<RascunhoNaFila> r) {
  if (!r) return;
  PdvFilaGravacao& fila = *fila_;
  std::optional<VendaModel> venda = std::move(r->cabecalho);
  const LinhasVendaPdv itens = std::move(r->itens);
  const std::shared_ptr<Database> database = std::move(r->banco);
  const quint64 geracao = r->geracao;
  std::optional<QSet<QString>> guardadas;
  {
    std::lock_guard lock(fila.mutex);
    if (fila.rascunhoId) {
      venda->id = *fila.rascunhoId;
      guardadas = fila.linhasGuardadas;
    }
  }
  std::optional<std::pair<QString, QString>> gravada;
  std::exception_ptr erro;
  try {
    // the operator's act, granted on the screen's thread for this sale
    const EscopoDeOperacao ato = EscopoDeOperacao::rascunho({kDireitoDoRascunho});
    venda->itens.reserve(itens.size());
    itens.forEach([&venda](const VendaItemModel& i) { venda->itens.append(i); });
    VendaRepository repo = novoVendaRepository(database);
    // only the lines changed since the last save are written: the draft is stored after
    // every scan, and a long cart must not make each scan's save longer
    const VendaModel salva = repo.gravarRascunhoDoBalcao(*venda, guardadas);
    QSet<QString> ids;
    ids.reserve(salva.itens.size());
    for (const VendaItemModel& i : salva.itens) ids.insert(i.id);
    std::lock_guard lock(fila.mutex);
    fila.rascunhoId = salva.id;
    fila.linhasGuardadas = std::move(ids);
    ++fila.rascunhosGravados;
    gravada = std::make_pair(salva.id, salva.numeroVenda);
  } catch (...) {
    erro = std::current_exception();
  }
  ++fila.entregas;
  QMetaObject::invokeMethod(
      this,
      [this, geracao, gravada = std::move(gravada), erro] {
        --fila_->entregas;
        if (erro) {
          Log::warn(QStringLiteral("Erro ao auto-salvar venda em aberto: %1").arg(textoDoErroPdv(erro)));
          return;
        }
        if (gravada && geracao_ == geracao && !cart_.isEmpty()) {
          vendaEmAbertoId_ = gravada->first;
          numeroVendaEmAberto_ = gravada->second;
        }
      },
      Qt::QueuedConnection);
}

void PDVProvider::agendarDescarte() {
  auto fila = fila_;
  auto database = db();
  // the draft goes under the act that stores it, for the operator as stored now: one who may not
  // add lines leaves it stored
  if (const auto recusa = GuardaDeAcesso::recusa(pedidoDoRascunho(), database)) {
    Log::warn(QStringLiteral("[PDV] Venda em aberto não descartada: ") + *recusa);
    return;
  }
  naFila<bool>(
      this, fila_,
      [fila, database]() -> bool {
        const EscopoDeOperacao ato =
            EscopoDeOperacao::concedido({kDireitoDoRascunho}, QStringLiteral("descartar a venda em aberto"));
        std::optional<QString> id;
        {
          // a draft still pending here was given after the discard: the next sale's
          std::lock_guard lock(fila->mutex);
          id.swap(fila->rascunhoId);
          fila->linhasGuardadas.reset();
        }
        if (!id) return false;
        novoVendaRepository(database).descartarVendaRascunho(*id);
        return true;
      },
      [](bool, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[descartarVendaRascunho] %1").arg(textoDoErroPdv(erro)));
      });
}

void PDVProvider::aguardarGravacoes() {
  fila_->aguardarOcioso();
  // the results go back to this thread as posted events
  while (fila_->entregas > 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

PDVItemCart PDVProvider::linhaDeVendaItem(const VendaItemModel& item, const ProdutoRepository& produtos) const {
  std::optional<ProdutoModel> produto;
  try {
    produto = produtos.getById(item.produtoId);
  } catch (...) {
    produto.reset();
  }
  if (!produto) {
    // the product is gone: the line keeps what the sale stored
    ProdutoModel p(item.codigoProduto, item.descricaoProduto, 0, item.precoUnitarioCentavos, item.produtoId);
    p.codigoBarras = item.codigoProduto;
    p.unidade = QStringLiteral("UN");
    produto = p;
  }
  std::optional<ProdutoEmbalagemModel> embalagem;
  if (produto->temGrade && !produto->embalagens.isEmpty()) {
    for (const ProdutoEmbalagemModel& e : produto->embalagens) {
      if (e.codigoBarras == item.codigoProduto) {
        embalagem = e;
        break;
      }
    }
  }
  PDVItemCart linha(*produto, embalagem, item.quantidade, item.descontoCentavos, item.precoUnitarioCentavos);
  if (item.etiquetaPreco) linha.marcarEtiquetaDePreco(item.totalCentavos, item.precoUnitarioCentavos);
  return linha;
}

void PDVProvider::aplicarClienteDaVenda(const VendaModel& venda) {
  if (venda.clienteId && !venda.clienteId->isEmpty()) {
    ClienteModel c(venda.clienteNome.value_or(QStringLiteral("Cliente")));
    c.id = *venda.clienteId;
    cliente_ = c;
  }
}

bool PDVProvider::carregarUltimaVendaEmAberto(const std::optional<QString>& caixaId,
                                              const ProdutoRepository& produtos) {
  if (caixaId) caixaId_ = caixaId;
  try {
    aguardarGravacoes();
    VendaRepository repo = novoVendaRepository(db());
    std::optional<QString> terminalId;
    try {
      if (const auto t = deps_.terminalAtual()) terminalId = t->id;
    } catch (...) {
    }
    // this terminal's draft: another terminal's of the same session is its seller's live cart
    const std::optional<VendaModel> rascunho = repo.obterUltimaVendaEmAberto(caixaId_, terminalId);
    if (!rascunho || rascunho->itens.isEmpty()) return false;
    cart_.clear();
    ++geracao_;
    for (const VendaItemModel& item : rascunho->itens) cart_.append(linhaDeVendaItem(item, produtos));
    linhasMudaram();
    vendaEmAbertoId_ = rascunho->id;
    numeroVendaEmAberto_ = rascunho->numeroVenda;
    {
      std::lock_guard lock(fila_->mutex);
      fila_->trocarRascunho(rascunho->id);
    }
    descontoVendaCentavos_ = rascunho->descontoCentavos;
    acrescimoVendaCentavos_ = rascunho->acrescimoCentavos;
    identificador_ = rascunho->observacao ? rascunho->observacao : rascunho->clienteNome;
    if (rascunho->clienteId) aplicarClienteDaVenda(*rascunho);
    emit changed();
    return !cart_.isEmpty();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar venda em aberto: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

bool PDVProvider::suspenderVendaAtual(const QString& caixaId, const std::optional<ClienteModel>& cliente,
                                      const std::optional<QString>& identificador,
                                      const std::optional<QString>& observacao) {
  return suspender(caixaId, cliente, identificador, observacao, true);
}

bool PDVProvider::suspender(const QString& caixaId, const std::optional<ClienteModel>& cliente,
                            const std::optional<QString>& identificador, const std::optional<QString>& observacao,
                            bool peloOperador) {
  if (cart_.isEmpty()) {
    mensagemErro_ = QStringLiteral("Não há itens no carrinho para colocar em espera.");
    emit changed();
    return false;
  }
  QString rotulo;
  if (const auto t = textoNaoVazioPdv(identificador)) {
    rotulo = *t;
  } else if (cliente && !cliente->nome.isEmpty()) {
    rotulo = cliente->nome;
  } else if (cliente_ && !cliente_->nome.isEmpty()) {
    rotulo = cliente_->nome;
  } else {
    rotulo = QStringLiteral("Venda em Espera");
  }
  const std::optional<QString> nota =
      textoNaoVazioPdv(observacao) ? textoNaoVazioPdv(observacao) : textoNaoVazioPdv(identificador);
  std::optional<QString> rascunho;
  try {
    // the operator's act; a session ended under the operator keeps the cart as the program's own work
    std::optional<GuardaDeAcesso::Resultado> ato;
    std::optional<EscopoDeOperacao> sistema;
    if (peloOperador)
      ato = GuardaDeAcesso::exigir(
          {.codigo = QStringLiteral("PDV_SALE_SUSPEND"), .descricao = QStringLiteral("colocar vendas em espera")},
          db());
    else
      sistema.emplace(EscopoDeOperacao::sistema(QStringLiteral("venda guardada ao encerrar a sessão")));
    aguardarGravacoes();
    {
      std::lock_guard lock(fila_->mutex);
      rascunho = fila_->rascunhoId;
    }
    // the stored draft becomes the held sale: one row and one number from the first line
    // to the finished sale, and the hold is one write
    VendaModel venda = montarVenda(rascunho.value_or(UuidUtil::v7()), StatusVenda::SUSPENSA, caixaId);
    venda.clienteNome = rotulo;
    venda.observacao = nota;
    if (cliente && !cliente->id.isEmpty()) venda.clienteId = cliente->id;
    novoVendaRepository(db()).salvarRascunhoVenda(venda, true);
    {
      std::lock_guard lock(fila_->mutex);
      fila_->trocarRascunho(std::nullopt);
      fila_->rascunhoPendente.reset();
    }
    vendaEmAbertoId_.reset();
    numeroVendaEmAberto_.reset();
    ++geracao_;
    identificador_.reset();
    cliente_.reset();
    descontoVendaCentavos_ = 0;
    acrescimoVendaCentavos_ = 0;
    cart_.clear();
    linhasMudaram();
    emit changed();
    carregarVendasSuspensas(caixaId);
    return true;
  } catch (const std::exception& e) {
    mensagemErro_ = QStringLiteral("Falha ao colocar venda em espera: %1").arg(QString::fromUtf8(e.what()));
    emit changed();
    return false;
  }
}

void PDVProvider::suspenderVendaAtual(const QString& caixaId, const QString& identificador,
                                      std::function<void(bool ok)> done) {
  // the session ends under the operator (revoked, deactivated): the cart is kept whatever their rights
  const bool ok = suspender(caixaId, std::nullopt, identificador, std::nullopt, false);
  if (done) done(ok);
}

bool PDVProvider::recuperarVendaSuspensa(const VendaModel& venda, const ProdutoRepository& produtos,
                                         const std::optional<QString>& caixaId) {
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PDV_SALE_RESUME"), .descricao = QStringLiteral("retomar vendas em espera")}, db());
    aguardarGravacoes();
    QList<PDVItemCart> linhas;
    const QDateTime agora = agoraLocal();
    for (const VendaItemModel& item : venda.itens) {
      PDVItemCart linha = linhaDeVendaItem(item, produtos);
      // today's price with the promotions in force, not the list price: a held sale keeps
      // the promotion it was held with while that promotion lasts
      linha.recalcularPrecoUnitario(promocoesAgora(), filialId_, std::nullopt, agora);
      linhas.append(linha);
    }
    std::optional<QString> rascunhoAtual;
    {
      std::lock_guard lock(fila_->mutex);
      rascunhoAtual = fila_->rascunhoId;
    }
    // the cart state as resumed, kept aside until the row is stored
    const auto antes =
        std::make_tuple(cart_, descontoVendaCentavos_, acrescimoVendaCentavos_, identificador_, cliente_);
    cart_ = linhas;
    linhasMudaram();
    descontoVendaCentavos_ = venda.descontoCentavos;
    acrescimoVendaCentavos_ = venda.acrescimoCentavos;
    identificador_ = venda.observacao ? venda.observacao : venda.clienteNome;
    cliente_.reset();
    aplicarClienteDaVenda(venda);
    if (caixaId) caixaId_ = caixaId;
    VendaModel rascunho = montarVenda(venda.id, StatusVenda::EM_ABERTO, caixaId_);
    rascunho.numeroVenda = venda.numeroVenda;
    VendaModel retomada;
    try {
      // the held row itself becomes the session's draft, in one write
      retomada = novoVendaRepository(db()).retomarVendaSuspensa(rascunho, rascunhoAtual);
    } catch (...) {
      std::tie(cart_, descontoVendaCentavos_, acrescimoVendaCentavos_, identificador_, cliente_) = antes;
      linhasMudaram();
      throw;
    }
    ++geracao_;
    {
      std::lock_guard lock(fila_->mutex);
      fila_->rascunhoPendente.reset();
      fila_->trocarRascunho(venda.id);
    }
    vendaEmAbertoId_ = venda.id;
    numeroVendaEmAberto_ = retomada.numeroVenda;
    carregarVendasSuspensas(caixaId);
    emit changed();
    return true;
  } catch (const std::exception& e) {
    mensagemErro_ = QStringLiteral("Erro ao recuperar venda: %1").arg(QString::fromUtf8(e.what()));
    emit changed();
    return false;
  }
}

void PDVProvider::carregarVendasSuspensas(const std::optional<QString>& caixaId) {
  emit changed();
  try {
    vendasSuspensas_ = novoVendaRepository(db()).listarVendasSuspensas(caixaId ? caixaId : caixaId_);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar vendas suspensas: %1").arg(QString::fromUtf8(e.what())));
  }
  emit changed();
}

bool PDVProvider::descartarVendaSuspensa(const QString& vendaId, const std::optional<QString>& caixaId,
                                         const QString& autorizadorId) {
  try {
    const GuardaDeAcesso::Resultado quem =
        GuardaDeAcesso::exigir({.codigo = QStringLiteral("PDV_DELETE_SUSPENDED_SALE"),
                                .descricao = QStringLiteral("excluir vendas suspensas"),
                                .autorizadorId = autorizadorId,
                                .documentoId = vendaId,
                                .gastaAoGravar = true},
                               db());
    QString numero;
    qint64 total = 0;
    for (const VendaModel& v : std::as_const(vendasSuspensas_))
      if (v.id == vendaId) {
        numero = v.numeroVenda;
        total = v.totalCentavos;
      }
    aguardarGravacoes();
    novoVendaRepository(db()).descartarVendaRascunho(vendaId);
    AuditLogEventOptions o;
    if (quem.usuario) {
      o.usuarioId = quem.usuario->id;
      o.usuarioNome = quem.usuario->nome;
    }
    o.entidadeTipo = QStringLiteral("venda");
    o.entidadeId = vendaId;
    AuditDetails detalhes{{QStringLiteral("numero_venda"), numero}, {QStringLiteral("total_centavos"), total}};
    if (quem.liberacao) {
      detalhes.insert(QStringLiteral("autorizador_id"), quem.liberacao->autorizadorId);
      detalhes.insert(QStringLiteral("autorizador_nome"), quem.liberacao->autorizadorNome);
    }
    o.detalhes = detalhes;
    try {
      AuditLogRepository().logEvent(
          QStringLiteral("VENDA_SUSPENSA_EXCLUIDA"),
          QStringLiteral("Venda suspensa %1 de %2 excluída").arg(numero, CurrencyFormatter::formatCentavos(total)), o);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PDV] Exclusão de venda suspensa não auditada: ") + QString::fromUtf8(e.what()));
    }
    if (vendaEmAbertoId_ == vendaId) {
      vendaEmAbertoId_.reset();
      numeroVendaEmAberto_.reset();
      std::lock_guard lock(fila_->mutex);
      fila_->trocarRascunho(std::nullopt);
    }
    carregarVendasSuspensas(caixaId);
    return true;
  } catch (const std::exception& e) {
    mensagemErro_ = QStringLiteral("Erro ao descartar venda suspensa: %1").arg(QString::fromUtf8(e.what()));
    emit changed();
    return false;
  }
}

VendaItemModel PDVProvider::converterCartParaVendaItem(const PDVItemCart& item) {
  VendaItemModel v;  // a fresh id of its own already
  v.produtoId = item.produto.id;
  if (item.embalagem) {
    v.codigoProduto = item.embalagem->codigoBarras;
  } else {
    v.codigoProduto = item.produto.codigoBarras && !item.produto.codigoBarras->isEmpty() ? *item.produto.codigoBarras
                                                                                         : item.produto.codigoInterno;
  }
  v.descricaoProduto = item.produto.descricao;
  if (item.embalagem) v.descricaoProduto += QStringLiteral(" (%1)").arg(item.embalagem->descricaoEmbalagem);
  v.quantidade = item.quantidade;
  v.precoUnitarioCentavos = item.precoUnitarioCentavos;
  v.descontoCentavos = item.descontoCentavos;
  v.totalCentavos = item.totalCentavos();
  v.etiquetaPreco = item.etiquetaDePreco;
  v.precoCustoCentavos = item.produto.precoCustoCentavos;
  v.fotoPath = item.produto.fotoPath;
  v.precoBaseCentavos = item.produto.precoVendaCentavos;
  if (const auto& r = item.resolucaoPreco) {
    v.promocaoId = r->promocaoId;
    v.promocaoItemId = r->promocaoItemId;
    v.promocaoNome = r->promocaoNome;
    if (r->tipoPromocao) v.tipoPromocao = r->tipoPromocao->code();
    if (r->isPromocao) {
      v.descontoPromocaoCentavos = DinheiroExato::multiplicarPorQuantidade(
          std::max<qint64>(0, r->precoBaseCentavos - r->precoFinalCentavos), item.quantidade);
      v.percentualDescontoPromocao = r->percentualEconomia;
    }
    v.isPromocao = r->isPromocao;
  }
  return v;
}

void PDVProvider::finalizarVenda(const FinalizacaoVendaPdv& args, std::function<void(std::optional<VendaModel>)> done) {
  if (processandoVenda_) {
    Log::info(QStringLiteral("[PDV] Finalização de venda já em andamento: chamada duplicada bloqueada."));
    if (done) done(std::nullopt);
    return;
  }
  if (cart_.isEmpty()) {
    mensagemErro_ = QStringLiteral("O carrinho está vazio.");
    emit changed();
    if (done) done(std::nullopt);
    return;
  }
  processandoVenda_ = true;
  mensagemErro_.reset();
  emit changed();

  VendaModel venda;
  DestinatarioNfcePdv destinatario;
  bool clientePadrao = true;
  std::optional<LiberacaoAbaixoDoCusto> abaixoDoCustoLiberado;
  QStringList atosDaVenda;                          // the rights granted for the sale, opened again on the worker
  LiberacaoFiado::LiberadoNaEscrita fiadoLiberado;  // above the customer's limit, and the grant it spends
  bool descontoLiberado = false;                    // the discount passes only by its release
  try {
    const qint64 subtotal = subtotalCentavos();
    const qint64 total = subtotal + args.acrescimoCentavos - args.descontoCentavos;
    const qint64 troco = std::max<qint64>(0, args.valorRecebidoCentavos - total);

    std::optional<QString> clienteId = args.clienteId;
    // a customer chosen at the checkout is a change of the sale's customer like the cart's own
    if (clienteId && !clienteId->isEmpty() && (!cliente_ || cliente_->id != *clienteId)) {
      ClienteModel escolhido(args.clienteNome.value_or(QString()));
      escolhido.id = *clienteId;
      if (const auto recusa = recusaDeCliente(escolhido)) throw AppException(*recusa, GuardaDeAcesso::kCodigoRecusa);
    }
    if (!clienteId && cliente_ && !cliente_->id.isEmpty()) clienteId = cliente_->id;
    std::optional<QString> clienteNome = args.clienteNome;
    if (!clienteNome) clienteNome = identificador_;
    if (!clienteNome && cliente_) clienteNome = cliente_->nome;
    if (!clienteId) {
      try {
        const ClienteModel padrao = deps_.clientePadrao();
        clienteId = padrao.id;
        if (!clienteNome) clienteNome = padrao.nome;
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[PDV PROVIDER] Cliente padrão indisponível: %1").arg(QString::fromUtf8(e.what())));
      }
    }
    std::optional<QString> documento = textoNaoVazioPdv(args.cpfCnpj);
    if (!documento) documento = textoNaoVazioPdv(cpfAvulso_);
    // a typed document goes on the receipt only when the one CPF/CNPJ rule accepts it
    if (documento) {
      const QString erro = MaskUtils::erroCpfCnpj(*documento, QStringLiteral("CPF/CNPJ na nota"));
      if (!erro.isEmpty()) throw AppException(erro);
    }
    if (!documento && cliente_) documento = textoNaoVazioPdv(cliente_->cpfCnpj);

    venda = montarVenda(vendaEmAbertoId_.value_or(UuidUtil::v7()), StatusVenda::FINALIZADA, args.caixaId);
    venda.clienteId = clienteId;
    venda.clienteNome = clienteNome;
    venda.clienteCpfCnpj = documento;
    venda.descontoCentavos = args.descontoCentavos;
    venda.acrescimoCentavos = args.acrescimoCentavos;
    venda.subtotalCentavos = subtotal;
    venda.totalCentavos = total;
    venda.valorRecebidoCentavos = args.valorRecebidoCentavos;
    venda.trocoCentavos = troco;
    venda.formaPagamento = args.formaPagamento;
    venda.formaPagamentoId = args.formaPagamentoId;
    if (!venda.formaPagamentoId && !args.pagamentos.isEmpty())
      venda.formaPagamentoId = args.pagamentos.first().formaPagamentoId;
    venda.observacao = args.observacao ? args.observacao : identificador_;
    venda.pagamentos = args.pagamentos;
    venda.diaOperacionalId = args.diaOperacionalId;
    venda.caixaId = args.caixaId;
    venda.status = StatusVenda::FINALIZADA;
    venda.statusFiscal = QStringLiteral("NAO_FISCAL");
    venda.dataHora = QDateTime::currentDateTime();
    venda.fiadoLiberadoCentavos = args.fiadoLiberadoCentavos;
    // the same rules the record keeps, before anything is queued
    VendaRepository::validarVenda(venda);
    // the discount the operator gave (the payment methods' own discounts are the owner's)
    abaixoDoCustoLiberado = conferirDireitoDeVender(venda, descontoVendaCentavos_, subtotal, descontoLiberado);
    // the user is read once for the sale: the right to sell, and whether they issue its NFC-e
    const GuardaDeAcesso::Resultado vender = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PDV_FINALIZE_SALE"), .descricao = QStringLiteral("finalizar vendas")}, db());
    atosDaVenda = {QStringLiteral("PDV_FINALIZE_SALE")};
    if (!vender.usuario ||
        AutorizacaoService::instance().can(std::nullopt, QStringLiteral("FISCAL_NFCE_EMIT"), *vender.usuario).allowed)
      atosDaVenda << QStringLiteral("FISCAL_NFCE_EMIT");
    // the release above the customer's limit as it stands now, its grant spent by the sale's own
    // writes: the recording refuses the excess without it
    fiadoLiberado =
        LiberacaoFiado::liberadoNaEscrita(args.fiadoLiberadoCentavos, args.fiadoLiberacaoId, vender.usuario, db());
    venda.fiadoLiberadoCentavos = fiadoLiberado.centavos;

    clientePadrao = !cliente_ || cliente_->isPadrao;
    if (!clientePadrao && !cliente_->nome.trimmed().isEmpty()) {
      destinatario.nome = cliente_->nome.trimmed();
    } else if (clienteNome) {
      const QString n = clienteNome->trimmed();
      const QString u = n.toUpper();
      if (!n.isEmpty() && u != QLatin1String("CONSUMIDOR FINAL") && u != QLatin1String("CLIENTE PADRAO") &&
          u != QStringLiteral("CLIENTE PADRÃO"))
        destinatario.nome = n;
    }
    if (!clientePadrao) {
      if (cliente_->estadoSigla && !cliente_->estadoSigla->isEmpty()) destinatario.uf = cliente_->estadoSigla;
      destinatario.indicadorIe = cliente_->indicadorIe;
    } else {
      destinatario.indicadorIe = QStringLiteral("9");
    }
    destinatario.cpfCnpj = documento;
  } catch (const std::exception& e) {
    mensagemErro_ = QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
    processandoVenda_ = false;
    emit changed();
    if (done) done(std::nullopt);
    return;
  }

  struct Saida {
    std::optional<VendaModel> venda;
    bool fiscalTocado = false;
    std::optional<ResultadoEmissaoDocumentoFiscal> fiscal;
  };
  auto fila = fila_;
  auto database = db();
  const auto terminalAtual = deps_.terminalAtual;
  const auto emitir = deps_.emitirNfce;
  const ProgressoEmissaoFiscal progresso = args.onProgressoFiscal;
  const bool permitirNegativo = args.permitirEstoqueNegativo;
  const std::optional<LiberacaoDesconto> liberacao = liberacaoDesconto_;
  if (abaixoDoCustoLiberado) liberacaoAbaixoDoCusto_.reset();  // spent
  const qint64 descontoDoOperador = descontoVendaCentavos_;
  QPointer<PDVProvider> self(this);
  naFila<Saida>(
      this, fila_,
      [fila, database, venda, destinatario, clientePadrao, terminalAtual, emitir, progresso, permitirNegativo,
       liberacao, abaixoDoCustoLiberado, descontoDoOperador, fiadoLiberado, descontoLiberado,
       atosDaVenda]() mutable -> Saida {
        // the act granted on the screen's thread, for this sale's writes here
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido(atosDaVenda);
        {
          std::lock_guard lock(fila->mutex);
          fila->rascunhoPendente.reset();
          // the stored draft becomes the sale
          if (fila->rascunhoId) venda.id = *fila->rascunhoId;
        }
        // the release of the lines below cost is spent with the sale, or not at all
        if (abaixoDoCustoLiberado)
          LiberacaoPendente::agendar(EscopoDeOperacao::concessaoDe(QStringLiteral("PDV_FINALIZE_SALE")).ato,
                                     {abaixoDoCustoLiberado->id, venda.id, QStringLiteral("PDV_SELL_BELOW_COST"),
                                      QStringLiteral("vender abaixo do custo")});
        // and the grant above the customer's limit, the same way
        LiberacaoFiado::gastarComAVenda(fiadoLiberado, QStringLiteral("PDV_FINALIZE_SALE"), venda.id);
        // and the discount's, when the discount passed by it
        if (liberacao && descontoLiberado)
          LiberacaoPendente::agendar(
              EscopoDeOperacao::concessaoDe(QStringLiteral("PDV_FINALIZE_SALE")).ato,
              {liberacao->id, venda.id, QStringLiteral("PDV_SALE_DISCOUNT"), QStringLiteral("dar desconto na venda")});
        VendaRepository repo = novoVendaRepository(database);
        Saida s;
        s.venda = repo.finalizarVenda(venda, permitirNegativo);
        {
          std::lock_guard lock(fila->mutex);
          fila->trocarRascunho(std::nullopt);
        }
        if (liberacao && s.venda) {
          // the supervisor's release is spent by this sale, once, and the trail names its approver:
          // with the sale's writes when the discount needed it, else here
          try {
            const int n =
                descontoLiberado
                    ? 1
                    : database->rawUpdate(
                          QStringLiteral("UPDATE supervisor_authorizations SET consumida = 1, documento_id = ? "
                                         "WHERE id = ? AND consumida = 0"),
                          {s.venda->id, liberacao->id});
            AuditLogEventOptions o;
            o.entidadeTipo = QStringLiteral("venda");
            o.entidadeId = s.venda->id;
            o.usuarioId = s.venda->usuarioId;  // who asked: the seller, as the sale names them
            o.usuarioNome = s.venda->usuarioNome;
            o.detalhes = AuditDetails{{QStringLiteral("numero_venda"), s.venda->numeroVenda},
                                      {QStringLiteral("desconto_centavos"), s.venda->descontoCentavos},
                                      {QStringLiteral("subtotal_centavos"), s.venda->subtotalCentavos},
                                      {QStringLiteral("autorizacao_id"), liberacao->id},
                                      {QStringLiteral("autorizador_nome"), liberacao->autorizadorNome},
                                      {QStringLiteral("percentual_autorizado"), liberacao->percentual},
                                      {QStringLiteral("autorizacao_consumida"), n == 1}};
            AuditLogRepository().logEvent(QStringLiteral("VENDA_DESCONTO_AUTORIZADO"),
                                          QStringLiteral("Desconto da venda %1 autorizado por %2")
                                              .arg(s.venda->numeroVenda, liberacao->autorizadorNome),
                                          o);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[PDV] Autorização do desconto não vinculada à venda: ") +
                      QString::fromUtf8(e.what()));
          }
        }
        if (abaixoDoCustoLiberado && s.venda) {
          try {
            // the release was spent on the sale as built; the stored draft may have lent its id
            database->rawUpdate(QStringLiteral("UPDATE supervisor_authorizations SET documento_id = ? WHERE id = ?"),
                                {s.venda->id, abaixoDoCustoLiberado->id});
            QStringList itens;
            for (const VendaItemModel& i : itensAbaixoDoCusto(s.venda->itens, descontoDoOperador))
              itens << i.descricaoProduto;
            AuditLogEventOptions o;
            o.entidadeTipo = QStringLiteral("venda");
            o.entidadeId = s.venda->id;
            o.usuarioId = s.venda->usuarioId;
            o.usuarioNome = s.venda->usuarioNome;
            o.detalhes = AuditDetails{{QStringLiteral("numero_venda"), s.venda->numeroVenda},
                                      {QStringLiteral("itens_abaixo_do_custo"), itens.join(QStringLiteral(", "))},
                                      {QStringLiteral("autorizacao_id"), abaixoDoCustoLiberado->id},
                                      {QStringLiteral("autorizador_nome"), abaixoDoCustoLiberado->autorizadorNome}};
            AuditLogRepository().logEvent(QStringLiteral("VENDA_ABAIXO_CUSTO_AUTORIZADA"),
                                          QStringLiteral("Venda %1 com itens abaixo do custo autorizada por %2")
                                              .arg(s.venda->numeroVenda, abaixoDoCustoLiberado->autorizadorNome),
                                          o);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[PDV] Autorização de venda abaixo do custo não registrada: ") +
                      QString::fromUtf8(e.what()));
          }
        }
        try {
          const auto empresa = EmpresaRepository(database).getEmpresaPrincipal();
          if (!empresa) return s;
          s.fiscalTocado = true;
          const auto config = FiscalConfigRepository(database).obterOuCriarPadrao(empresa->id);
          std::optional<ComputadorModel> terminal;
          try {
            terminal = terminalAtual();
          } catch (...) {
          }
          if (!config.emitirNfce) return s;
          // issuing the NFC-e is a right of its own: without it the sale stands and its NFC-e is owed
          if (!atosDaVenda.contains(QStringLiteral("FISCAL_NFCE_EMIT"))) {
            s.fiscal = resultadoFalho(QStringLiteral("ERRO_VALIDACAO"),
                                      QStringLiteral("A venda foi registrada, mas a NFC-e não foi emitida: o seu "
                                                     "usuário não tem o direito \"Emitir NFC-e\". Peça a quem tem "
                                                     "que a emita pelo histórico de vendas."));
            s.venda = registrarDesfechoFiscalNaVenda(repo, *s.venda, *s.fiscal);
            return s;
          }
          // a computer that is no known terminal has no series nor settings of its own: it issues
          // nothing, and the sale shows its NFC-e as owed
          if (!terminal) {
            s.fiscal = resultadoFalho(
                QStringLiteral("ERRO_VALIDACAO"),
                QStringLiteral("Este computador não está cadastrado como terminal da loja, por isso a NFC-e não foi "
                               "emitida. Cadastre-o em Configurações › Terminais e habilite nele a emissão de NFC-e."));
            s.venda = registrarDesfechoFiscalNaVenda(repo, *s.venda, *s.fiscal);
            return s;
          }
          // a terminal in non-fiscal mode records the sale without an NFC-e
          if (!terminal->emitirNfce) {
            Log::info(QStringLiteral("[PDV FISCAL] Terminal sem emissão de NFC-e: venda #%1 registrada sem documento "
                                     "fiscal.")
                          .arg(s.venda->numeroVenda));
            return s;
          }
          Log::info(QStringLiteral("[PDV FISCAL] Iniciando emissão e transmissão de NFC-e para venda #%1...")
                        .arg(s.venda->numeroVenda));
          DestinatarioNfcePdv d = destinatario;
          if (clientePadrao || !d.uf) d.uf = empresa->uf;
          const ResultadoEmissaoDocumentoFiscal r = emitir(*s.venda, d, progresso);
          s.fiscal = r;
          Log::info(QStringLiteral("[PDV FISCAL] Resultado: status=%1 | msg=%2").arg(r.codigo, r.mensagem));
          s.venda = registrarDesfechoFiscalNaVenda(repo, *s.venda, r);
        } catch (const std::exception& e) {
          Log::warn(
              QStringLiteral("[PDV FISCAL] Erro inesperado no fluxo fiscal: %1").arg(QString::fromUtf8(e.what())));
          s.fiscalTocado = true;
          s.fiscal =
              resultadoFalho(QStringLiteral("ERRO_VALIDACAO"),
                             QStringLiteral("Falha no processamento fiscal: %1").arg(QString::fromUtf8(e.what())));
        }
        return s;
      },
      [self, done](Saida s, std::exception_ptr erro) {
        if (!self) {
          if (done) done(erro ? std::nullopt : s.venda);
          return;
        }
        if (erro || !s.venda) {
          self->mensagemErro_ = textoDoErroPdv(erro);
          self->processandoVenda_ = false;
          emit self->changed();
          if (done) done(std::nullopt);
          return;
        }
        // this sale's own outcome: none when no fiscal step ran, never the previous sale's
        self->ultimoResultadoFiscal_ = s.fiscal;
        try {
          self->deps_.notificarSync();
        } catch (...) {
        }
        self->vendaEmAbertoId_.reset();
        self->numeroVendaEmAberto_.reset();
        self->limparCarrinho(false);
        self->processandoVenda_ = false;
        emit self->changed();
        if (done) done(s.venda);
      });
}

void PDVProvider::reenviarNfceVenda(const VendaModel& venda,
                                    std::function<void(ResultadoEmissaoDocumentoFiscal)> done) {
  processandoVenda_ = true;
  emit changed();
  Log::info(
      QStringLiteral("[PDV FISCAL] Tentativa manual de reenvio de NFC-e para venda #%1...").arg(venda.numeroVenda));
  try {
    GuardaDeAcesso::exigir({.codigo = QStringLiteral("FISCAL_NFCE_EMIT"), .descricao = QStringLiteral("emitir NFC-e")},
                           db());
  } catch (const AppException& e) {
    processandoVenda_ = false;
    emit changed();
    if (done) done(resultadoFalho(QStringLiteral("ERRO_VALIDACAO"), e.mensagem()));
    return;
  }
  auto database = db();
  const auto emitir = deps_.emitirNfce;
  QPointer<PDVProvider> self(this);
  naFila<ResultadoEmissaoDocumentoFiscal>(
      this, fila_,
      [database, venda, emitir]() {
        const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_NFCE_EMIT")});
        const ResultadoEmissaoDocumentoFiscal r = emitir(venda, DestinatarioNfcePdv{}, ProgressoEmissaoFiscal{});
        VendaRepository repo = novoVendaRepository(database);
        registrarDesfechoFiscalNaVenda(repo, venda, r);
        Log::info(QStringLiteral("[PDV FISCAL] Resultado do reenvio: status=%1 | msg=%2").arg(r.codigo, r.mensagem));
        return r;
      },
      [self, done](ResultadoEmissaoDocumentoFiscal r, std::exception_ptr erro) {
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[PDV FISCAL] Erro ao reenviar NFC-e: %1").arg(texto));
          r = resultadoFalho(QStringLiteral("ERRO_COMUNICACAO"),
                             QStringLiteral("Falha ao reenviar NFC-e: %1").arg(texto));
        }
        if (self) {
          self->ultimoResultadoFiscal_ = r;
          self->processandoVenda_ = false;
          emit self->changed();
        }
        if (done) done(r);
      });
}

// The promotions in force as the next line is priced: one saved in the back office, or one whose
// period began, while the counter was open counts at once (the service keeps them a few seconds).
const QList<PromocaoModel>& PDVProvider::promocoesAgora() {
  try {
    promocoesVigentes_ = deps_.promocoesVigentes(filialId_);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDVProvider] Erro ao carregar promoções vigentes: %1").arg(QString::fromUtf8(e.what())));
  }
  return promocoesVigentes_;
}

void PDVProvider::carregarPromocoesVigentes(const std::optional<QString>& filialId) {
  try {
    promocoesVigentes_ = deps_.promocoesVigentes(filialId);
    const QDateTime agora = agoraLocal();
    for (PDVItemCart& i : cart_) i.recalcularPrecoUnitario(promocoesVigentes_, filialId, std::nullopt, agora);
    linhasMudaram();
    emit changed();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDVProvider] Erro ao carregar promoções vigentes: %1").arg(QString::fromUtf8(e.what())));
  }
}

void PDVProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  QPointer<PDVProvider> self(this);
  QTimer::singleShot(0, this, [self, filialId] {
    if (self) self->carregarPromocoesVigentes(filialId);
  });
}
