// The card-machine choice of the payment hub: which machines take a payment type and which
// one a sale uses without asking.
#include <QSet>

#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "models/tipo_forma_pagamento.h"
#include "repositories/configuracao_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "services/payments/infinite_pay_payment_service.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/terminal/terminal_service.h"

namespace {

// These payment types take no machine, so compativeis, maquinaDoBalcao and
// resolverTerminalParaVenda check this first and return empty before reading any register or
// calling a provider.
bool hubSemMaquina(const QString& tipo) {
  return TipoFormaPagamento::isCrediarioOuFiado(tipo) || TipoFormaPagamento::isDinheiroFisico(tipo);
}

// The first machine online wins, in list order. When none is online the first of the list is
// returned all the same, so a result here does not mean the machine can be reached: with A offline
// and B online it gives B, with both offline it gives A. Only an empty list gives none.
std::optional<PagamentoTerminalModel> hubPrimeiroOnline(const QList<PagamentoTerminalModel>& l) {
  for (const auto& m : l)
    if (m.isOnline()) return m;
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

}  // namespace

// The blank check is on the caller's company, not the machine's. Without it an empty empresaId
// would equal the empty one of an unassigned machine, and that machine would pass as the
// company's.
bool PagamentoHubService::daEmpresa(const PagamentoTerminalModel& m, const QString& empresaId) {
  // the placeholder companies of the first versions count as the company's, as in the register
  static const QStringList provisorias{QString(), QStringLiteral("emp_teste_01"), QStringLiteral("empresa-principal")};
  return !empresaId.trimmed().isEmpty() && (m.empresaId == empresaId || provisorias.contains(m.empresaId));
}

// Only the company's own: on a database several companies share, an empty company would read
// every company's machines and charge into another company's account.
QMap<PaymentProviderType, PagamentoIntegracaoModel> PagamentoHubService::obterIntegracoesAtivas(
    const QString& empresaId) const {
  QMap<PaymentProviderType, PagamentoIntegracaoModel> r;
  if (empresaId.trimmed().isEmpty()) return r;
  // One integration is kept for each provider, and the company's own row wins in whatever order
  // the rows come. If a row of another empresaId is read first, the own row replaces it in the
  // map; if the own row came first, the other is skipped because the provider is already there.
  // Inactive rows do not take part.
  for (const auto& i : PagamentoIntegracaoRepository(deps_.contexto.database, &deps_.contexto.fila()).getAll(empresaId))
    if (i.ativo && (i.empresaId == empresaId || !r.contains(i.provider))) r.insert(i.provider, i);
  return r;
}

// Reads the register first and asks the providers only when it holds no machine and the caller
// allows it. The result is then filtered, so it can be empty even when the register is not. With
// autoSincronizar false no provider is asked for its machines.
QList<PagamentoTerminalModel> PagamentoHubService::obterOuAutoSincronizarTerminais(const QString& empresaId,
                                                                                   bool autoSincronizar) {
  if (empresaId.trimmed().isEmpty()) return {};
  PagamentoTerminalRepository repo(deps_.contexto.database, &deps_.contexto.fila());
  QList<PagamentoTerminalModel> lista = repo.getAll(true, empresaId);
  if (lista.isEmpty() && autoSincronizar) {
    try {
      PagamentoIntegracaoRepository integ(deps_.contexto.database, &deps_.contexto.fila());
      // Runs once for each provider that answered. A failed or empty answer returns early and
      // leaves the register as it was. The list is read again from the register after each write,
      // so it gathers the machines of the providers saved so far instead of just the last answer.
      auto gravar = [&](const PagamentoIntegracaoModel& cfg, const TerminalSyncResult& r) {
        if (!r.success || r.terminals.isEmpty()) return;
        // the provider's own list of machines, kept as it answered: the program's work
        const EscopoDeOperacao doProvedor = EscopoDeOperacao::sistema(QStringLiteral("maquininhas do provedor"));
        repo.upsertBatch(cfg.empresaId, cfg.provider, r.terminals);
        lista = repo.getAll(true, empresaId);
      };
      for (const auto& cfg : integ.getAll(empresaId)) {
        if (!cfg.ativo) continue;
        // Each provider is asked only when its integration holds the credentials tested here;
        // Mercado Pago must also have Point switched on.
        if (cfg.provider == PaymentProviderType::MERCADO_PAGO && cfg.isPointAtivo() &&
            (!cfg.mpAccessToken.isEmpty() || !cfg.mpPublicKey.isEmpty())) {
          // The cast gives null when the service registered for the provider is of another class,
          // and that provider is then passed over without an error.
          auto* mp = dynamic_cast<MercadoPagoPaymentService*>(&provedor(PaymentProviderType::MERCADO_PAGO));
          if (mp) gravar(cfg, mp->sincronizarTerminaisDetalhado(cfg, cfg.empresaId));
        } else if (cfg.provider == PaymentProviderType::STONE && !cfg.stoneApiKey.isEmpty()) {
          auto* stone = dynamic_cast<StonePaymentService*>(&provedor(PaymentProviderType::STONE));
          if (stone) gravar(cfg, stone->sincronizarTerminaisDetalhado(cfg, cfg.empresaId));
        } else if (cfg.provider == PaymentProviderType::INFINITE_PAY &&
                   (!cfg.infinitePayApiKey.isEmpty() || !cfg.infinitePayHandle.value_or(QString()).isEmpty())) {
          auto* ip = dynamic_cast<InfinitePayPaymentService*>(&provedor(PaymentProviderType::INFINITE_PAY));
          if (ip) gravar(cfg, ip->sincronizarTerminaisDetalhado(cfg, cfg.empresaId));
        }
      }
    } catch (const std::exception& e) {
      // A failed sync is only logged. Providers after the failing one are not asked, and whatever
      // was already read into the list still goes through the filter below.
      Log::warn(QStringLiteral("[PagamentoHubService] Auto-recuperação de terminais falhou: ") +
                QString::fromUtf8(e.what()));
    }
  }
  if (lista.isEmpty()) return {};
  // The integrations are read again as a filter, since a machine stays in the register after its
  // provider is switched off. A machine is kept only when it is active, belongs to the company and
  // has an active integration.
  const auto ativas = obterIntegracoesAtivas(empresaId);
  QList<PagamentoTerminalModel> r;
  for (const auto& m : lista) {
    const auto it = ativas.constFind(m.provider);
    if (it == ativas.constEnd() || !m.ativo || !daEmpresa(m, empresaId)) continue;
    // The Mercado Pago integration can be active without Point, in which case its machines cannot
    // be used for a sale.
    if (m.provider == PaymentProviderType::MERCADO_PAGO && !it->isPointAtivo()) continue;
    r << m;
  }
  return r;
}

// Both sides must accept the payment type: the machine through suporta and its provider's
// integration through suportaForma. The register's order is kept, which matters later because ties
// are settled by the first in the list.
QList<PagamentoTerminalModel> PagamentoHubService::compativeis(const QString& empresaId, const QString& tipoForma,
                                                               bool autoSincronizar) {
  if (hubSemMaquina(tipoForma)) return {};
  const auto maquinas = obterOuAutoSincronizarTerminais(empresaId, autoSincronizar);
  const auto ativas = obterIntegracoesAtivas(empresaId);
  QList<PagamentoTerminalModel> r;
  for (const auto& m : maquinas) {
    if (!m.suporta(tipoForma)) continue;
    const auto it = ativas.constFind(m.provider);
    if (it != ativas.constEnd() && it->suportaForma(tipoForma)) r << m;
  }
  return r;
}

QList<PagamentoTerminalModel> PagamentoHubService::listarTerminaisCompativeis(const QString& empresaId,
                                                                              const QString& tipoForma) {
  return compativeis(empresaId, tipoForma, true);
}

QStringList PagamentoHubService::idsTerminaisCompativeisRegistrados(const QString& empresaId,
                                                                    const QString& tipoForma) {
  // Passes false, so listing the ids never starts a sync; an empty register simply gives an empty
  // list. listarTerminaisCompativeis is the variant that may ask the providers.
  QStringList ids;
  for (const auto& m : compativeis(empresaId, tipoForma, false)) ids << m.id;
  return ids;
}

std::optional<PaymentProviderType> PagamentoHubService::obterProvedorPadraoParaForma(const QString& tipoForma) const {
  try {
    const QString tipo = tipoForma.toUpper().trimmed();
    QString chave;
    // The type is matched by a piece of its text, and the first match decides. CREDIARIO also
    // contains CRED and would be read as credit, so callers must turn such types away first, as
    // resolverTerminalParaVenda does with hubSemMaquina.
    if (tipo.contains(QLatin1String("DEB")))
      chave = QStringLiteral("provedor_padrao_debito");
    else if (tipo.contains(QLatin1String("CRED")))
      chave = QStringLiteral("provedor_padrao_credito");
    else if (tipo.contains(QLatin1String("PIX")))
      chave = QStringLiteral("provedor_padrao_pix");
    else
      return std::nullopt;
    const QString valor = ConfiguracaoRepository(deps_.contexto.banco()).get(chave).trimmed();
    if (valor.isEmpty()) return std::nullopt;
    const QString nome = valor.toUpper();
    // The stored text is compared in upper case with each provider's name. A name that matches
    // none counts as no default.
    for (PaymentProviderType p :
         {PaymentProviderType::STONE, PaymentProviderType::MERCADO_PAGO, PaymentProviderType::INFINITE_PAY,
          PaymentProviderType::TEF, PaymentProviderType::MANUAL})
      if (PaymentProviderTypeTexto::nome(p) == nome) return p;
    return std::nullopt;
  } catch (...) {
    // A setting that cannot be read is treated like one never set, so the sale goes on to the rule
    // without a default provider.
    return std::nullopt;
  }
}

// The result has three meanings callers must tell apart: an id is the machine to use, an empty
// text means the till has a preferred machine that is not in this list, and none means no rule
// names a machine. Treating the empty text as none would let resolverTerminalParaVenda quietly
// pick another machine.
std::optional<QString> PagamentoHubService::maquinaPropria(const QList<PagamentoTerminalModel>& lista,
                                                           const QString& caixaId, const QString& tipoForma,
                                                           const std::optional<ComputadorModel>& computador) const {
  auto existe = [&](const QString& id) {
    for (const auto& m : lista)
      if (m.id == id) return true;
    return false;
  };
  if (const auto preferido =
          CaixaPreferenciaPagamentoRepository(deps_.contexto.database).getTerminalPreferidoId(caixaId, tipoForma))
    return existe(*preferido) ? *preferido : QString();
  // this computer's own machine, then one bound to this till, win over every rule
  if (computador && computador->maquininhaId && !computador->maquininhaId->isEmpty() &&
      existe(*computador->maquininhaId))
    return *computador->maquininhaId;
  // If several machines are bound to this till or computer, the first in list order is taken.
  for (const auto& m : lista)
    if (m.caixaPadraoId && !m.caixaPadraoId->isEmpty() &&
        (*m.caixaPadraoId == caixaId || (computador && *m.caixaPadraoId == computador->id)))
      return m.id;
  return std::nullopt;
}

// Answers only with a machine the preferences or bindings name, never with one guessed from the
// default provider, and works from the register alone without a sync.
std::optional<QString> PagamentoHubService::maquinaDoBalcao(const QString& empresaId, const QString& tipoForma,
                                                            const std::optional<QString>& saleId,
                                                            const std::optional<QString>& caixaId) {
  if (hubSemMaquina(tipoForma)) return std::nullopt;
  QString caixa = caixaId.value_or(QString());
  try {
    auto d = deps_.contexto.banco();
    // the till the sale is recorded on, when it is
    if (saleId && !saleId->isEmpty() && d->hasTable(QStringLiteral("vendas"))) {
      // When the sale is not found, value(0) gives an empty row and the text stays empty, so the
      // till passed by the caller is kept. A till recorded on the sale replaces it.
      const QString daVenda = d->rawQuery(QStringLiteral("SELECT caixa_id FROM vendas WHERE id = ?"), {*saleId})
                                  .value(0)
                                  .value(QStringLiteral("caixa_id"))
                                  .toString();
      if (!daVenda.isEmpty()) caixa = daVenda;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Caixa da venda não lido: ") + QString::fromUtf8(e.what()));
  }
  const std::optional<ComputadorModel> computador =
      deps_.computadorAtual ? deps_.computadorAtual() : TerminalService::instance().computadorAtual();
  const auto propria = maquinaPropria(compativeis(empresaId, tipoForma, false), caixa, tipoForma, computador);
  // The empty text of maquinaPropria is turned into none here, so the caller never receives an
  // empty id.
  if (propria && propria->isEmpty()) return std::nullopt;
  return propria;
}

// Goes from the most specific rule to the most general: the machine of this till or computer, then
// the configured default provider, then the sole provider left. None means the choice is left to
// the operator.
std::optional<PagamentoTerminalModel> PagamentoHubService::resolverTerminalParaVenda(const QString& empresaId,
                                                                                     const QString& caixaId,
                                                                                     const QString& tipoForma) {
  if (hubSemMaquina(tipoForma)) return std::nullopt;
  const auto lista = listarTerminaisCompativeis(empresaId, tipoForma);
  if (lista.isEmpty()) return std::nullopt;
  const std::optional<ComputadorModel> computador =
      deps_.computadorAtual ? deps_.computadorAtual() : TerminalService::instance().computadorAtual();
  if (const auto propria = maquinaPropria(lista, caixaId, tipoForma, computador)) {
    if (propria->isEmpty()) return std::nullopt;  // the till's preferred machine no longer takes it
    for (const auto& m : lista)
      if (m.id == *propria) return m;
  }
  // a machine bound to another till or computer (of this store or another) is never taken
  // without the operator: the charge would show on a machine out of reach
  QSet<QString> deOutroComputador;
  // Bindings are read from the computers not deleted. When the current computer is unknown, every
  // binding counts as belonging to another.
  try {
    auto d = deps_.contexto.banco();
    if (d->hasTable(QStringLiteral("loja_computadores")))
      for (const DbRow& r :
           d->rawQuery(QStringLiteral("SELECT id, maquininha_id FROM loja_computadores WHERE deletado_em IS NULL AND "
                                      "maquininha_id IS NOT NULL AND maquininha_id <> ''")))
        if (!computador || r.value(QStringLiteral("id")).toString() != computador->id)
          deOutroComputador.insert(r.value(QStringLiteral("maquininha_id")).toString());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Vínculos de maquininhas não lidos: ") +
              QString::fromUtf8(e.what()));
  }
  // A machine bound to this till or computer was already returned above, so any caixaPadraoId
  // still set here points somewhere else.
  QList<PagamentoTerminalModel> livres;
  for (const auto& m : lista)
    if (!(m.caixaPadraoId && !m.caixaPadraoId->isEmpty()) && !deOutroComputador.contains(m.id)) livres << m;
  // The default provider is final. If it has no free machine the answer is none, even when another
  // provider has one online.
  if (const auto padrao = obterProvedorPadraoParaForma(tipoForma)) {
    QList<PagamentoTerminalModel> doProvedor;
    for (const auto& m : livres)
      if (m.provider == *padrao) doProvedor << m;
    return hubPrimeiroOnline(doProvedor);
  }
  if (livres.isEmpty()) return std::nullopt;
  // Without a default, a machine is chosen only when all the free ones share a provider: two from
  // STONE give the first online, one from STONE and one from MERCADO_PAGO give none, since the
  // choice also decides which account is charged.
  bool umProvedor = true;
  for (const auto& m : livres)
    if (m.provider != livres.first().provider) umProvedor = false;
  if (umProvedor) return hubPrimeiroOnline(livres);
  return std::nullopt;
}
