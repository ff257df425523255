/*
 * Builds the payment settings page from a single state object, e_, and replaces the whole body
 * whenever redesenhar runs. A reload fills a copy of e_ on a worker thread, then copies the result
 * back unless a newer load has already landed. Switches and dropdowns in the general section just
 * change e_ until salvarAlteracoes writes it, while the gateway cards write to the database at
 * once. Because a reload waits in a nested event loop, code that runs after carregarDados must
 * check that the screen still exists, and replaced widgets are deleted later, once no reload is
 * waiting.
 */
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "repositories/caixa_repository.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/modal_configurar_cobranca_online_dialog.h"
#include "screens/configuracoes/terminais/terminais_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page_header.h"

namespace {

// One dropdown choice. id is the value kept in the state and stored on save, nome is just the
// visible text. id is a bare pointer, so it must point at text that outlives the list, such as a
// string literal.
struct OpcaoPagamentos {
  const char* id;
  QString nome;
};

// Turns the choices into dropdown items whose value is a string variant, so the toString() done in
// the onChanged handlers gives back the same id that the state holds.
QList<AppDropdownItem> itensPagamentos(const QList<OpcaoPagamentos>& ops) {
  QList<AppDropdownItem> r;
  for (const OpcaoPagamentos& o : ops) r << AppDropdownItem{QVariant(QLatin1String(o.id)), o.nome, {}};
  return r;
}

// Brings a stored provider key into the form the dropdown ids use: " stone " becomes "STONE", and
// a missing or blank value becomes "NENHUM", which is itself a selectable option for the
// point-of-sale defaults.
QString normalizarProvedorPadrao(const QString& v) {
  const QString t = v.trimmed().toUpper();
  return t.isEmpty() ? QStringLiteral("NENHUM") : t;
}

// The object name is what style sheets and findChild can address, so it is part of the label's
// contract and not just decoration. Pass quebra = false for short texts in a row, which would
// otherwise be allowed to wrap.
QLabel* rotuloPagamentos(const QString& texto, const char* nomeObjeto, QWidget* pai, bool quebra = true) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nomeObjeto));
  l->setWordWrap(quebra);
  return l;
}

// The gateways that get a card, in display order. Adding one here is enough for secaoGateways to
// draw it; nomeCardGateway falls back to the plain provider name if it has no case for it.
const QList<CobrancaProvedor>& gatewaysDosCardsCobranca() {
  static const QList<CobrancaProvedor> g{CobrancaProvedor::ASAAS, CobrancaProvedor::EFI_BANK,
                                         CobrancaProvedor::PAGARME};
  return g;
}

// Display text for the card title and nothing else. The state, the object names and the save step
// use CobrancaNomes::nome, so this text must not be compared with stored values.
QString nomeCardGateway(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("Asaas");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("Efí Bank (Gerencianet)");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("Pagar.me / Stone Online");
    default:
      return CobrancaNomes::nome(p);
  }
}

}  // namespace

namespace {

// Where each machine is bound: a computer of any store that names it, and the computer (or,
// on older TEF rows, the cash session's computer) its own row names.
QMap<QString, QList<VinculoMaquininha>> vinculosDasMaquininhas(const QList<PagamentoTerminalModel>& terminais,
                                                               const QList<ComputadorModel>& computadores,
                                                               const QList<FilialModel>& lojas,
                                                               const QList<CaixaModel>& caixas,
                                                               const QString& desteComputador) {
  // Store names by id, so that each link can name the store of its computer. An id that is not in
  // lojas gives an empty name instead of dropping the link.
  QHash<QString, QString> nomeLoja;
  for (const FilialModel& f : lojas) nomeLoja.insert(f.id, f.nomeExibicao());
  QMap<QString, QList<VinculoMaquininha>> r;
  for (const PagamentoTerminalModel& t : terminais) {
    QList<VinculoMaquininha> l;
    // Adds a computer to the machine's list once, however many routes lead to it. If a computer
    // names machine M and M's own row also names that computer, the second call finds the same id
    // and returns. The last field marks this computer, and stays false when desteComputador is
    // empty, so an unidentified computer never matches.
    const auto juntar = [&](const ComputadorModel& c) {
      for (const VinculoMaquininha& v : l)
        if (v.computadorId == c.id) return;
      l << VinculoMaquininha{c.id, c.nome, nomeLoja.value(c.filialId),
                             !desteComputador.isEmpty() && c.id == desteComputador};
    };
    // First route: the computer's record names the machine. These links come first in the list
    // because the routes run in this order.
    for (const ComputadorModel& c : computadores)
      if (c.maquininhaId == t.id) juntar(c);
    const QString caixa = t.caixaPadraoId.value_or(QString());
    // Second route: caixaPadraoId is tried as a computer id and then as a cash session id. Both
    // are tried since the field alone does not tell which kind of id it holds.
    if (!caixa.isEmpty()) {
      for (const ComputadorModel& c : computadores)
        if (c.id == caixa) juntar(c);
      // A session does not hold a computer id but a terminalId, which is matched against each
      // computer's deviceId regardless of letter case: "ab-1" finds "AB-1". Sessions without a
      // terminalId are skipped, and a session that is not in caixas cannot produce a link.
      for (const CaixaModel& cx : caixas) {
        if (cx.id != caixa || !cx.terminalId || cx.terminalId->isEmpty()) continue;
        for (const ComputadorModel& c : computadores)
          if (c.deviceId && c.deviceId->compare(*cx.terminalId, Qt::CaseInsensitive) == 0) juntar(c);
      }
    }
    // Machines with no link get no entry at all, so readers of the map must treat a missing key as
    // "bound nowhere".
    if (!l.isEmpty()) r.insert(t.id, l);
  }
  return r;
}

// Every read of a reload, on the worker: each read that fails keeps its fallback.
void lerDadosPagamentos(ConfiguracoesPagamentosEstado& e, const std::shared_ptr<Database>& banco, OutboxPort& fila,
                        const std::optional<ComputadorModel>& atual) {
  // each read falls back on its own and the load goes on
  auto tentar = [](const char* oque, const std::function<void()>& f) {
    // Catches std::exception alone. Anything else leaves the function and fails the whole load,
    // which carregarDados then reports as an error. The fallback is whatever the field held before
    // the lambda ran, so clearing a field before the call or inside it decides whether a failed
    // read leaves it empty or leaves its earlier value.
    try {
      f();
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[ConfigPagamentos] Falha ao ler %1: %2")
                    .arg(QLatin1String(oque), QString::fromUtf8(ex.what())));
    }
  };
  // Reset before the read, so a failure leaves no company instead of the previous one.
  // executarLimpeza depends on this: without a company id it refuses to delete anything.
  e.empresaId.reset();
  tentar("empresa", [&] {
    if (auto emp = EmpresaRepository(banco).getEmpresaPrincipal()) e.empresaId = emp->id;
  });
  // Empty when there is no main company. The queries below still run with that empty id.
  const QString empresa = e.empresaId.value_or(QString());
  tentar("lojas", [&] {
    // Collects into a local list, dropping repeated ids, and assigns it at the end. If the query
    // throws, e.lojas keeps the list from the previous load.
    QList<FilialModel> lojas;
    for (const FilialModel& f : FilialRepository(banco).listarAtivas(empresa)) {
      bool repetida = false;
      for (const FilialModel& j : lojas) repetida = repetida || j.id == f.id;
      if (!repetida) lojas << f;
    }
    e.lojas = lojas;
  });
  {
    // Picks the store in order of preference: the one already selected, then the store of this
    // computer, then the first active one. Each candidate is looked up again by id in the fresh
    // list, so a renamed store gets its new name and a store that is no longer listed loses the
    // selection. With no stores, loja is empty and nomeLoja is blank.
    std::optional<FilialModel> escolhida;
    const auto porId = [&](const QString& id) -> std::optional<FilialModel> {
      for (const FilialModel& f : e.lojas)
        if (f.id == id) return f;
      return std::nullopt;
    };
    if (e.loja) escolhida = porId(e.loja->id);
    if (!escolhida) {
      if (atual) escolhida = porId(atual->filialId);
    }
    if (!escolhida && !e.lojas.isEmpty()) escolhida = e.lojas.first();
    e.loja = escolhida;
    e.nomeLoja = escolhida ? escolhida->nomeExibicao() : QString();
  }
  // Cleared first because the list belongs to the chosen store: with no store, or after a failed
  // read, it is empty.
  e.computadores.clear();
  if (e.loja)
    tentar("computadores", [&] { e.computadores = FilialRepository(banco).listarComputadores(e.loja->id, false); });
  QList<PagamentoIntegracaoModel> integracoes;
  tentar("integrações", [&] { integracoes = PagamentoIntegracaoRepository(banco).getAll(empresa); });
  for (const PagamentoIntegracaoModel& i : integracoes) {
    if (i.provider == PaymentProviderType::STONE) {
      e.stone = i;
    } else if (i.provider == PaymentProviderType::MERCADO_PAGO) {
      e.mercadoPago = i;
    } else if (i.provider == PaymentProviderType::TEF) {
      e.tef = i;
      // A starting value for the TEF status, taken from the configuration. The last connection
      // test read further down replaces it, so these two steps must stay in this order.
      tentar("status TEF", [&] { e.tefStatus = TefPagamentoService::instance().obterStatusInicial(i); });
    }
  }
  tentar("cobranças", [&] {
    // The query comes before the clear, so a failed read keeps the gateways already held. The
    // default names change only when a row carries the matching flag, and if several rows carry
    // it, the last one read wins. Link and card share a single name, since the screen offers one
    // choice for both.
    const auto rows = CobrancaIntegracaoRepository(banco).getAll(e.empresaCobranca());
    e.cobrancas.clear();
    for (const CobrancaIntegracaoModel& c : rows) {
      e.cobrancas.insert(c.provedor, c);
      const QString n = CobrancaNomes::nome(c.provedor);
      if (c.provedorPadraoBoleto) e.cobrancaBoleto = n;
      if (c.provedorPadraoPix) e.cobrancaPix = n;
      if (c.provedorPadraoLink || c.provedorPadraoCartao) e.cobrancaLink = n;
    }
  });
  e.caixas.clear();
  tentar("caixas", [&] { e.caixas = CaixaRepository(banco, fila).getHistoricoCaixas(20); });
  e.terminais.clear();
  tentar("maquininhas", [&] { e.terminais = PagamentoTerminalRepository(banco).getAll(false, empresa); });
  e.vinculos.clear();
  tentar("vínculos das maquininhas", [&] {
    // Uses e.terminais and e.caixas, so both must be read before this. It lists computers and
    // stores beyond the selected store, because a machine may be bound to a computer in another
    // one.
    FilialRepository f(banco);
    e.vinculos = vinculosDasMaquininhas(e.terminais, f.listarTodosComputadores(), f.listarTodas(), e.caixas,
                                        atual ? atual->id : QString());
  });
  tentar("logs", [&] { e.logs = PagamentoLoggerService::instance().listarLogs(8, empresa); });
  tentar("últimos testes", [&] {
    // Dereferences finishedAt without a check, so callers must pass a finished log. ultimo filters
    // for that, and the TEF loop below tests it first.
    auto hora = [](const PagamentoIntegracaoLogModel& l) {
      return DateFormatter::formatDateTime(l.finishedAt->toLocalTime());
    };
    auto ultimo = [&](const QString& prov, const QString& op) -> std::optional<PagamentoIntegracaoLogModel> {
      for (const auto& l : PagamentoLoggerService::instance().listarLogs(1, empresa, prov, op))
        if (l.finishedAt) return l;
      return std::nullopt;
    };
    // The operation names the logs are filtered by. They must match the text written when the
    // operation is logged, otherwise the times and results below stay as they were.
    const QString teste = QStringLiteral("TESTAR_CONEXAO"), sync = QStringLiteral("SINCRONIZAR_TERMINAIS");
    if (auto l = ultimo(QStringLiteral("STONE"), teste)) {
      e.ultimoTesteStone = hora(*l);
      e.conexaoStone = l->success;
    }
    if (auto l = ultimo(QStringLiteral("STONE"), sync)) {
      e.ultimaSyncStone = hora(*l);
      e.syncOkStone = l->success;
    }
    if (auto l = ultimo(QStringLiteral("MERCADO_PAGO"), teste)) {
      e.ultimoTesteMp = hora(*l);
      e.conexaoMp = l->success;
    }
    if (auto l = ultimo(QStringLiteral("MERCADO_PAGO"), sync)) {
      e.ultimaSyncMp = hora(*l);
      e.syncOkMp = l->success;
    }
    // TEF logs are found by prefix, not by exact provider name, so the tests of the different
    // providers are fetched together and scanned. The first TEF entry decides and ends the loop.
    // If that entry has not finished, the time and status keep their earlier values.
    for (const auto& l : PagamentoLoggerService::instance().listarLogs(10, empresa, {}, teste)) {
      if (!l.provider.startsWith(QLatin1String("TEF"))) continue;
      if (l.finishedAt) {
        e.ultimoTesteTef = hora(l);
        e.tefStatus = l.success ? TefIntegrationStatus::comunicacaoValidada : TefIntegrationStatus::erroComunicacao;
      }
      break;
    }
  });

  // Worked out after the reads, from the rows just loaded. Without a row, an acquirer counts as
  // off, whereas the two Mercado Pago features count as on. A new setup therefore shows Point and
  // PIX enabled while mercadoPagoAtivo is false.
  e.stoneAtivo = e.stone && e.stone->ativo;
  e.mercadoPagoAtivo = e.mercadoPago && e.mercadoPago->ativo;
  e.tefAtivo = e.tef && e.tef->ativo;
  e.pointAtivo = !e.mercadoPago || e.mercadoPago->mpPointAtivo;
  e.mpPixAtivo = !e.mercadoPago || e.mercadoPago->mpPixAtivo;

  ConfiguracaoRepository cfg(banco);
  // Reads one key and returns padrao if the read throws, so one bad key does not stop the others.
  auto ler = [&](const char* chave, const QString& padrao) {
    QString v = padrao;
    tentar(chave, [&] { v = cfg.get(QLatin1String(chave), padrao); });
    return v;
  };
  e.padraoDebito = normalizarProvedorPadrao(ler("provedor_padrao_debito", {}));
  e.padraoCredito = normalizarProvedorPadrao(ler("provedor_padrao_credito", {}));
  e.padraoPix = normalizarProvedorPadrao(ler("provedor_padrao_pix", {}));
  // The two switches read their text in opposite ways. Manual payment is on unless the text is
  // "false" in any letter case, so an empty value means on. Automatic generation further down is
  // off unless the text is "true" or "1", so an empty value means off.
  e.pagamentoManual =
      ler("permitir_pagamento_manual", QStringLiteral("true")).compare(QLatin1String("false"), Qt::CaseInsensitive) !=
      0;
  const QString auto_ = ler("cobranca_auto_gerar_ao_cadastrar", QStringLiteral("false"));
  e.autoGerar = auto_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || auto_ == QLatin1String("1");
  const QString modalidade = ler("cobranca_modalidade_padrao", QStringLiteral("BOLETO"));
  // A key that exists but is blank also becomes BOLETO. The default given to ler is used for a
  // failed read, and this line deals with the blank text.
  e.modalidadePadrao = modalidade.isEmpty() ? QStringLiteral("BOLETO") : modalidade;
  // Text that is not a whole number becomes 30: " 15 " gives 15, while "abc" or an empty value
  // gives 30.
  bool ok = false;
  const int dias = ler("cobranca_dias_vencimento_padrao", QStringLiteral("30")).trimmed().toInt(&ok);
  e.diasVencimento = ok ? dias : 30;
}

}  // namespace

// The company id under which the online gateways are stored. Reads, saves, the card switch and the
// dialog go through here, so a gateway set up before a main company exists is found again under
// the same fallback id.
QString ConfiguracoesPagamentosEstado::empresaCobranca() const {
  return empresaId && !empresaId->isEmpty() ? *empresaId : EmpresaRepository::kIdPadrao;
}

ConfiguracoesPagamentosScreen::ConfiguracoesPagamentosScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The layout must exist before carregarDados, which draws at once. That call comes last because
  // it runs a nested event loop, during which timers and queued calls can already reach this
  // object.
  setObjectName(QStringLiteral("ConfiguracoesPagamentosScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(24, 16, 24, 16);
  raiz_->setSpacing(12);
  // the keys the header shows, wherever the focus is in the window
  AppScreenShortcutActions teclas;
  teclas.onBack = [this] { voltar(); };
  teclas.onSave = [this] {
    // The save button is disabled while saving and is not drawn while loading, but the key would
    // still work, so the same two conditions are repeated here.
    if (!e_.salvando && !e_.carregando) salvarAlteracoes();
  };
  new AppScreenShortcuts(this, std::move(teclas));
  carregarDados();
}

ConfiguracoesPagamentosScreen::~ConfiguracoesPagamentosScreen() = default;

// A callback given in deps_ wins. Otherwise the parent chain is searched for the main window, and
// if there is none, nothing happens.
void ConfiguracoesPagamentosScreen::voltar() {
  if (deps_.onVoltar) {
    deps_.onVoltar();
    return;
  }
  // inside the main window: back to the screen the user came from
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(w)) {
      layout->voltarNavegacao();
      return;
    }
}

// Uses the database given in deps_, or the application's shared one. It is resolved on each call,
// so no handle is kept in the screen.
std::shared_ptr<Database> ConfiguracoesPagamentosScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

void ConfiguracoesPagamentosScreen::recarregarDepois() {
  // Puts the reload off to the next turn of the event loop, so the caller returns before the
  // nested wait begins. With this as the context, the call is dropped if the screen is destroyed
  // first.
  QTimer::singleShot(0, this, [this] { carregarDados(); });
}

// Deletes the bodies replaced by redesenhar. While a reload is waiting, the handler that started
// it may belong to a widget in this list and still be on the stack, so nothing is deleted then;
// carregarDados schedules another pass once the last wait ends.
void ConfiguracoesPagamentosScreen::descartarAntigos() {
  if (aguardando_ > 0) return;
  // The list is emptied before the deletions, so a body added meanwhile goes into a new list. An
  // entry whose widget is already gone reads as null, and deleting null does nothing.
  const QList<QPointer<QWidget>> lista = std::exchange(descartados_, {});
  for (const QPointer<QWidget>& w : lista) delete w.data();
}

void ConfiguracoesPagamentosScreen::carregarDados() {
  // Counts the waits in progress. A reload can start inside the nested loop of another, so a plain
  // flag would be cleared too early by the inner one.
  ++aguardando_;
  e_.carregando = true;
  e_.erroCarga.reset();
  redesenhar();
  // The reads run on a worker and race the limit; the caller waits here (user input held
  // back) so that what follows a reload sees the reloaded values. A load that loses the race
  // still lands when it ends, unless a newer one already has.
  struct Corrida {
    // Shared by the waiting code and the callback, which may run long after the wait is over.
    // terminou means the callback came in time, expirou that the limit came first. espera is a
    // guarded pointer, so it turns null when the loop object goes out of scope and a late callback
    // does not touch it.
    bool terminou = false;
    bool expirou = false;
    std::optional<QString> erro;
    QPointer<QEventLoop> espera;
  };
  auto corrida = std::make_shared<Corrida>();
  // Numbers the loads in starting order. If load 2 lands first, geracaoAplicada_ becomes 2, and
  // load 1 arriving later fails the test 1 > 2 and is dropped, so old data does not replace newer
  // data.
  const int geracao = ++geracaoCarga_;
  // The worker fills this copy and does not touch e_, which the interface keeps reading. Starting
  // from the current state is what gives each failed read its previous value to fall back on.
  auto base = std::make_shared<ConfiguracoesPagamentosEstado>(e_);
  // What the worker needs is collected here, before it starts, so it never reads the screen's
  // members. fila is a plain pointer, so the queue it points to must outlive the load, even one
  // that passes the limit.
  const std::optional<ComputadorModel> atual = TerminalService::instance().computadorAtual();
  const std::shared_ptr<Database> banco = db();
  OutboxPort* fila = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
  const std::function<void()> antes = deps_.antesDaCarga;
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  runInBackground<std::shared_ptr<ConfiguracoesPagamentosEstado>>(
      this,
      [base, banco, fila, atual, antes] {
        // Runs outside the per-read error handling, so an exception here fails the whole load
        // instead of a single field.
        if (antes) antes();
        lerDadosPagamentos(*base, banco, *fila, atual);
        return base;
      },
      [self, corrida, geracao](std::shared_ptr<ConfiguracoesPagamentosEstado> lido, std::exception_ptr erro) {
        // The screen may have been destroyed while the worker was reading. The result is then
        // discarded, because there is nothing left to update.
        if (!self) return;
        if (erro) {
          corrida->erro = describeException(erro);
        } else if (lido && geracao > self->geracaoAplicada_) {
          self->geracaoAplicada_ = geracao;
          self->aplicarCarga(*lido);
          self->agendarSincronizacaoAutomatica();
        }
        // The waiting code has already given up and drawn its message, so a late result has to
        // trigger its own redraw. In the normal case carregarDados draws after the wait, and a
        // redraw here would be a second one.
        if (corrida->expirou) {
          self->redesenhar();
          return;
        }
        corrida->terminou = true;
        if (corrida->espera) corrida->espera->quit();
      });
  // Skipped if the callback has already run, since nothing would then be left to end the loop
  // except the time limit.
  if (!corrida->terminou) {
    QEventLoop espera;
    corrida->espera = &espera;
    // The loop is the timer's context, so once it goes out of scope the timer is cancelled and the
    // captured reference is not used.
    QTimer::singleShot(deps_.limiteCarga, &espera, [corrida, &espera] {
      corrida->expirou = true;
      espera.quit();
    });
    // Ends the wait if the screen is destroyed meanwhile. Otherwise the loop would keep running
    // until the limit on behalf of an object that is gone.
    connect(this, &QObject::destroyed, &espera, &QEventLoop::quit);
    // Keyboard and mouse input is held back, but timers, painting and queued calls still run.
    // State may therefore differ from what it was before this line, and the screen itself may be
    // gone, which is why self is tested before any member is used.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!self) return;
  // The last wait to finish schedules the deletion. It is deferred because the handler that called
  // this method may belong to one of the discarded widgets.
  if (--aguardando_ == 0 && !descartados_.isEmpty()) QTimer::singleShot(0, this, [this] { descartarAntigos(); });
  std::optional<QString> falha = corrida->erro;
  // Without terminou the limit was reached. The fields keep the values from before the load, which
  // can still arrive later and replace them.
  if (!corrida->terminou) falha = QStringLiteral("Tempo limite ao carregar configurações de pagamento.");
  if (falha) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao carregar dados: ") + *falha);
    e_.erroCarga = QStringLiteral("Não foi possível carregar todas as integrações: ") + *falha;
  }
  e_.carregando = false;
  redesenhar();
}

void ConfiguracoesPagamentosScreen::aplicarCarga(const ConfiguracoesPagamentosEstado& l) {
  // Copies field by field instead of assigning the whole object, because e_ also holds flags that
  // belong to the running screen, such as carregando, salvando, erroCarga and the automatic sync
  // marks. The worker's copy has those as they were when the load began. A new field filled by
  // lerDadosPagamentos must be added here too, or it will not reach the screen. Edits not yet
  // saved are replaced by the loaded values.
  e_.empresaId = l.empresaId;
  e_.nomeLoja = l.nomeLoja;
  e_.lojas = l.lojas;
  e_.loja = l.loja;
  e_.computadores = l.computadores;
  e_.stone = l.stone;
  e_.mercadoPago = l.mercadoPago;
  e_.tef = l.tef;
  e_.cobrancas = l.cobrancas;
  e_.terminais = l.terminais;
  e_.logs = l.logs;
  e_.caixas = l.caixas;
  e_.vinculos = l.vinculos;
  e_.tefAtivo = l.tefAtivo;
  e_.stoneAtivo = l.stoneAtivo;
  e_.mercadoPagoAtivo = l.mercadoPagoAtivo;
  e_.pointAtivo = l.pointAtivo;
  e_.mpPixAtivo = l.mpPixAtivo;
  e_.padraoDebito = l.padraoDebito;
  e_.padraoCredito = l.padraoCredito;
  e_.padraoPix = l.padraoPix;
  e_.cobrancaBoleto = l.cobrancaBoleto;
  e_.cobrancaPix = l.cobrancaPix;
  e_.cobrancaLink = l.cobrancaLink;
  e_.autoGerar = l.autoGerar;
  e_.modalidadePadrao = l.modalidadePadrao;
  e_.diasVencimento = l.diasVencimento;
  e_.pagamentoManual = l.pagamentoManual;
  e_.ultimoTesteStone = l.ultimoTesteStone;
  e_.ultimoTesteMp = l.ultimoTesteMp;
  e_.ultimoTesteTef = l.ultimoTesteTef;
  e_.ultimaSyncStone = l.ultimaSyncStone;
  e_.ultimaSyncMp = l.ultimaSyncMp;
  e_.conexaoStone = l.conexaoStone;
  e_.conexaoMp = l.conexaoMp;
  e_.syncOkStone = l.syncOkStone;
  e_.syncOkMp = l.syncOkMp;
  e_.tefStatus = l.tefStatus;
}

// Changes the store shown on this screen and stores nothing. The choice survives a reload because
// lerDadosPagamentos looks for the selected store first. An unknown id leaves the current store in
// place.
void ConfiguracoesPagamentosScreen::escolherLoja(const QString& id) {
  for (const FilialModel& f : e_.lojas) {
    if (f.id != id) continue;
    e_.loja = f;
    e_.nomeLoja = f.nomeExibicao();
  }
  // Draws the new store name before the computers are read, then once more below with their list.
  redesenhar();
  try {
    if (e_.loja) e_.computadores = FilialRepository(db()).listarComputadores(e_.loja->id, false);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Falha ao ler computadores: %1").arg(QString::fromUtf8(ex.what())));
  }
  redesenhar();
}

// After a load, schedules a machine sync for an active acquirer that has credentials and no
// machines in the list. Mercado Pago accepts either key: the access token is checked first, and
// the public key if the token is empty.
void ConfiguracoesPagamentosScreen::agendarSincronizacaoAutomatica() {
  auto semMaquinas = [this](PaymentProviderType p) {
    for (const PagamentoTerminalModel& t : e_.terminais)
      if (t.provider == p) return false;
    return true;
  };
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  // Deferred so the sync starts from the event loop and not inside the callback that is still
  // applying the load.
  auto agendar = [self](PaymentProviderType p) {
    QTimer::singleShot(0, self, [self, p] {
      if (self) self->sincronizarTerminais(p, true);
    });
  };
  if (!e_.autoSyncMp && !e_.sincronizandoMp && e_.mercadoPago && e_.mercadoPago->ativo &&
      !(e_.mercadoPago->mpAccessToken.isEmpty() ? e_.mercadoPago->mpPublicKey : e_.mercadoPago->mpAccessToken)
           .isEmpty() &&
      semMaquinas(PaymentProviderType::MERCADO_PAGO)) {
    // Marked before scheduling, so later reloads do not schedule it again while the mark stays
    // set. Without it, an account that has no machines would start a sync on each reload.
    e_.autoSyncMp = true;
    agendar(PaymentProviderType::MERCADO_PAGO);
  }
  if (!e_.autoSyncStone && !e_.sincronizandoStone && e_.stone && e_.stone->ativo && !e_.stone->stoneApiKey.isEmpty() &&
      semMaquinas(PaymentProviderType::STONE)) {
    e_.autoSyncStone = true;
    agendar(PaymentProviderType::STONE);
  }
}

void ConfiguracoesPagamentosScreen::salvarAlteracoes() {
  // Stops a second save from starting while one is in progress, whichever control it came from.
  if (e_.salvando) return;
  e_.salvando = true;
  redesenhar();
  const QString empresa = e_.empresaId.value_or(QString());
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  try {
    // The permission check comes before the first write, so if it throws, nothing has been changed
    // and the message goes to the error toast below.
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    PagamentoIntegracaoRepository repo(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    // Stores just the on/off state. With a loaded row, a copy of that row is saved with its flag
    // changed, so its other settings go back as they were loaded. Without one, the repository is
    // asked to set the flag by provider.
    auto gravarAtivo = [&](const std::optional<PagamentoIntegracaoModel>& carregado, PaymentProviderType p,
                           bool ativo) {
      if (!carregado) {
        repo.setProvedorAtivo(p, ativo, empresa);
        return;
      }
      PagamentoIntegracaoModel m = *carregado;
      m.ativo = ativo;
      repo.save(m);
    };
    gravarAtivo(e_.tef, PaymentProviderType::TEF, e_.tefAtivo);
    gravarAtivo(e_.stone, PaymentProviderType::STONE, e_.stoneAtivo);
    // Mercado Pago does not use gravarAtivo because it has three flags to store. If it has no row
    // yet, one is created for the company, so a save leaves a row even when the flags are off.
    PagamentoIntegracaoModel mp =
        e_.mercadoPago ? *e_.mercadoPago : PagamentoIntegracaoModel(empresa, PaymentProviderType::MERCADO_PAGO);
    mp.ativo = e_.mercadoPagoAtivo;
    mp.mpPointAtivo = e_.pointAtivo;
    mp.mpPixAtivo = e_.mpPixAtivo;
    repo.save(mp);

    ConfiguracaoRepository cfg(db());
    // Written as the exact words that lerDadosPagamentos compares with when it reads the keys
    // back.
    auto booleano = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    cfg.set(QStringLiteral("provedor_padrao_debito"), e_.padraoDebito);
    cfg.set(QStringLiteral("provedor_padrao_credito"), e_.padraoCredito);
    cfg.set(QStringLiteral("provedor_padrao_pix"), e_.padraoPix);
    cfg.set(QStringLiteral("permitir_pagamento_manual"), booleano(e_.pagamentoManual));
    cfg.set(QStringLiteral("cobranca_auto_gerar_ao_cadastrar"), booleano(e_.autoGerar));
    cfg.set(QStringLiteral("cobranca_modalidade_padrao"), e_.modalidadePadrao);
    cfg.set(QStringLiteral("cobranca_dias_vencimento_padrao"), QString::number(e_.diasVencimento));

    // A failure here is logged and does not undo or stop the rest of the save, because the
    // acquirers and general keys have already been written.
    try {
      CobrancaIntegracaoRepository cob(db());
      // Finds the provider whose stored name equals the one held in the state. A name that matches
      // none, including an empty one, becomes ASAAS.
      auto gateway = [](const QString& nome) {
        for (CobrancaProvedor p : CobrancaNomes::provedores())
          if (CobrancaNomes::nome(p) == nome) return p;
        return CobrancaProvedor::ASAAS;
      };
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("BOLETO"), gateway(e_.cobrancaBoleto));
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("PIX"), gateway(e_.cobrancaPix));
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("LINK"), gateway(e_.cobrancaLink));
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao salvar padrões de cobrança: %1")
                    .arg(QString::fromUtf8(ex.what())));
    }
    // Comes after the writes, so whatever the hub reads next is already the new configuration.
    // Done earlier, it could fill its cache again with old values.
    PagamentoHubService::instance().invalidarCache();
  } catch (const std::exception& ex) {
    if (self) {
      e_.salvando = false;
      redesenhar();
      AppToast::error(this, QStringLiteral("Não foi possível salvar as alterações de pagamento."),
                      QString::fromUtf8(ex.what()));
    }
    return;
  }
  // Done before carregarDados because that call can end with the screen destroyed, while the rest
  // of the application still needs the new settings.
  recarregarConfiguracoesDoApp();
  // Cleared before the reload, so the footer it draws has the save button enabled again.
  e_.salvando = false;
  carregarDados();
  // carregarDados ran a nested event loop, so the screen may no longer exist, and the toast needs
  // it as its parent.
  if (!self) return;
  AppToast::success(this, QStringLiteral("Configurações de integração e provedores padrão salvas com sucesso!"));
}

void ConfiguracoesPagamentosScreen::recarregarConfiguracoesDoApp() {
  // The settings holder is searched for in the main window the first time it is needed and then
  // kept in deps_. If there is none, the method does nothing.
  if (!deps_.configuracoes) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* l = qobject_cast<MainLayout*>(w); l && l->registry()) {
        deps_.configuracoes = l->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
        break;
      }
  }
  if (!deps_.configuracoes) return;
  // the point of sale reads the manual-payment and default-provider keys from the holder
  try {
    // The values are already stored at this point, so a failure here is just logged and the save
    // still counts as done.
    deps_.configuracoes->carregarConfiguracoes();
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Configurações do aplicativo não recarregadas: %1")
                  .arg(QString::fromUtf8(ex.what())));
  }
}

// Tries three routes in order: the callback in deps_, the main window's own navigation, and last a
// new screen pushed onto the navigator. The last one serves when this screen is not inside the
// main window.
void ConfiguracoesPagamentosScreen::abrirComputadoresFiscais() {
  if (deps_.abrirComputadores) {
    deps_.abrirComputadores();
    return;
  }
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* l = qobject_cast<MainLayout*>(w)) {
      l->navegarPara(QStringLiteral("conf_terminais_equipamentos"));
      return;
    }
  if (AppNavigatorView* nav = AppNavigator::currentState()) nav->push(new TerminaisScreen({}, nullptr));
}

// Asks for confirmation and leaves the work to executarLimpeza. The question goes to the callback
// in deps_ if there is one, otherwise to a dialog. The answer can come after the screen has
// closed, hence the guarded pointer.
void ConfiguracoesPagamentosScreen::limparConfiguracoes() {
  Pergunta p{QStringLiteral("Limpar Configurações"),
             QStringLiteral("Deseja realmente limpar as credenciais e configurações de integração locais? As "
                            "maquininhas precisarão ser reconfiguradas."),
             QStringLiteral("Limpar")};
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto responder = [self](bool sim) {
    if (self && sim) self->executarLimpeza();
  };
  if (deps_.perguntar) {
    deps_.perguntar(p, responder);
    return;
  }
  AppConfirmDialog::show(this, p.titulo, p.texto, p.confirmar, responder, {}, true);
}

void ConfiguracoesPagamentosScreen::executarLimpeza() {
  // Without a main company the machines cannot be told apart: deleting "all" would wipe
  // every company's, so nothing is cleared.
  if (!e_.empresaId || e_.empresaId->isEmpty()) {
    AppToast::warning(this, QStringLiteral("Cadastre a empresa principal antes de limpar as configurações de "
                                           "pagamento. Nada foi apagado."));
    return;
  }
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    PagamentoIntegracaoRepository repo(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    // Clears the keys and switches the acquirer off on a copy of the loaded row, so the row and
    // its remaining settings stay. Stone and Mercado Pago are the two treated this way; TEF and
    // the online gateways are left as they are.
    if (e_.stone) {
      PagamentoIntegracaoModel s = *e_.stone;
      s.stoneApiKey.clear();
      s.merchantCode = QString();
      s.ativo = false;
      repo.save(s);
    }
    if (e_.mercadoPago) {
      PagamentoIntegracaoModel m = *e_.mercadoPago;
      m.mpPublicKey.clear();
      m.mpAccessToken.clear();
      m.mpStoreId = QString();
      m.mpContaNome = QString();
      m.ativo = false;
      repo.save(m);
    }
    // logical deletion: each one is queued so the central server drops it as well
    PagamentoTerminalRepository terminais(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    // The company is compared again on each row, even though the query was given its id. A row
    // that belongs to another company, or to none, is therefore not removed even if the query
    // returns it.
    for (const PagamentoTerminalModel& t : terminais.getAll(false, *e_.empresaId))
      if (t.empresaId == *e_.empresaId) terminais.remove(t.id);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao limpar: %1").arg(QString::fromUtf8(ex.what())));
    // Reloads after a failure as well, so the page shows what is actually stored and not the state
    // from before the attempt. No success message follows.
    carregarDados();
    return;
  }
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  carregarDados();
  if (!self) return;
  AppToast::success(this, QStringLiteral("Configurações e terminais de adquirentes foram limpos com sucesso."));
}

// Opens the gateway dialog with the row already held, if there is one. The database is not read
// here; the row is read back once the dialog reports a save.
void ConfiguracoesPagamentosScreen::abrirModalCobrancaOnline(CobrancaProvedor p) {
  ModalConfigurarCobrancaOnlineDialog::Opcoes o;
  o.provedor = p;
  o.empresaId = e_.empresaCobranca();
  if (e_.cobrancas.contains(p)) o.atual = e_.cobrancas.value(p);
  o.database = deps_.database;
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  o.aoSalvar = [self, p](const CobrancaIntegracaoModel& c) {
    if (!self) return;
    // the card shows the row as stored (its key read back, masked)
    std::optional<CobrancaIntegracaoModel> lido;
    try {
      // If the row cannot be read back, the model the dialog handed over is shown instead, so the
      // card still reflects the save.
      lido = CobrancaIntegracaoRepository(self->db()).getByProvedor(self->e_.empresaCobranca(), p);
    } catch (const std::exception&) {
    }
    self->e_.cobrancas.insert(p, lido ? *lido : c);
    const QString n = CobrancaNomes::nome(p);
    // A flag that is set makes this gateway the default name for that type. A flag that is off
    // changes nothing, so the name held in the state stays even if it is this gateway's.
    if (c.provedorPadraoBoleto) self->e_.cobrancaBoleto = n;
    if (c.provedorPadraoPix) self->e_.cobrancaPix = n;
    if (c.provedorPadraoLink || c.provedorPadraoCartao) self->e_.cobrancaLink = n;
    self->redesenhar();
  };
  ModalConfigurarCobrancaOnlineDialog::show(this, std::move(o));
}

// Writes at once, unlike the switches in the general section, which wait for the save button.
void ConfiguracoesPagamentosScreen::alternarCobranca(CobrancaProvedor p, bool ativo) {
  CobrancaIntegracaoModel r;
  if (e_.cobrancas.contains(p)) {
    r = e_.cobrancas.value(p);
  } else {
    // A gateway that was never set up gets a new row with an empty key and the production
    // environment, so its switch can be stored before any key has been entered.
    CobrancaIntegracaoModel::Campos c;
    c.empresaId = e_.empresaCobranca();
    c.provedor = p;
    c.ativo = false;
    c.apiKey = QString();
    c.ambiente = QStringLiteral("PRODUCAO");
    r = CobrancaIntegracaoModel::criar(c);
  }
  r.ativo = ativo;
  r.atualizadoEm = QDateTime::currentDateTime();
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    // The state is changed after the write has succeeded. If the permission check or the write
    // throws, e_.cobrancas keeps the old row, and the redraw below puts the switch back where it
    // was.
    CobrancaIntegracaoRepository(db()).save(r);
    e_.cobrancas.insert(p, r);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao gravar gateway: %1").arg(QString::fromUtf8(ex.what())));
  }
  redesenhar();
}

void ConfiguracoesPagamentosScreen::testarCobrancaOnline(CobrancaProvedor p) {
  const QString nome = CobrancaNomes::nome(p);
  if (!e_.cobrancas.contains(p) || e_.cobrancas.value(p).accessToken().isEmpty()) {
    AppToast::warning(this,
                      QStringLiteral("Configure a Chave de API de ") + nome + QStringLiteral(" antes de testar."));
    return;
  }
  // One test at a time for each gateway. Different gateways can be tested side by side, since the
  // map keeps a mark per provider.
  if (testando_.value(p, false)) return;
  testando_[p] = true;
  redesenhar();
  // the gateway answers in seconds, or not at all: the screen keeps answering meanwhile
  const CobrancaIntegracaoModel config = e_.cobrancas.value(p);
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  runInBackground<bool>(
      this, [config] { return CobrancaHubService::instance().testarConexaoProvedor(config); },
      [self, p, nome](bool ok, std::exception_ptr falha) {
        if (!self) return;
        // Cleared before the outcome is looked at, so the button is enabled again after an error,
        // a refusal or a success alike. The redraw at the end is what makes this visible.
        self->testando_[p] = false;
        if (falha) {
          AppToast::error(
              self, QStringLiteral("Erro ao testar ") + nome + QStringLiteral(": ") + AppException::mensagemDe(falha));
        } else if (ok) {
          AppToast::success(self, QStringLiteral("Conexão com ") + nome +
                                      QStringLiteral(" efetuada com sucesso! Credenciais válidas."));
        } else {
          AppToast::error(
              self, QStringLiteral("Falha ao autenticar com ") + nome + QStringLiteral(". Verifique as credenciais."));
        }
        self->redesenhar();
      });
}

// With 8 characters or fewer, showing the first four and the last four would reveal the entire
// key, so just bullets are shown. A longer key such as "abcd5678wxyz" becomes "abcd••••wxyz". The
// number of bullets is fixed, so the text does not tell how long the key is.
QString ConfiguracoesPagamentosScreen::mascararChave(const std::optional<CobrancaIntegracaoModel>& r) {
  const QString k = r ? r->accessToken() : QString();
  if (k.isEmpty()) return QStringLiteral("Não configurado");
  if (k.size() <= 8) return QStringLiteral("••••••••");
  return k.left(4) + QStringLiteral("••••") + k.right(4);
}

// Joins the types this gateway is the default for: with the Boleto and PIX flags set the text is
// "Boleto • PIX". A missing row gives the same text as a row with no flag set.
QString ConfiguracoesPagamentosScreen::modalidadesPadrao(const std::optional<CobrancaIntegracaoModel>& r) {
  QStringList l;
  if (r) {
    if (r->provedorPadraoBoleto) l << QStringLiteral("Boleto");
    if (r->provedorPadraoPix) l << QStringLiteral("PIX");
    if (r->provedorPadraoLink) l << QStringLiteral("Link");
    if (r->provedorPadraoCartao) l << QStringLiteral("Cartão");
  }
  return l.isEmpty() ? QStringLiteral("Nenhuma definida") : l.join(QStringLiteral(" • "));
}

// Describes the automatic flow from the values in memory, so it follows the dropdowns before
// anything is saved. With PIX, ASAAS and 15 days, it names PIX via ASAAS due in 15 days. An
// unknown type keeps the two general names set first.
QString ConfiguracoesPagamentosScreen::linhaResumo() const {
  const QString m = e_.modalidadePadrao.trimmed().toUpper();
  QString nomeModalidade = QStringLiteral("Cobrança");
  QString gateway = QStringLiteral("Gateway Padrão");
  if (m == QLatin1String("BOLETO")) {
    nomeModalidade = QStringLiteral("Boleto Bancário (com PIX no topo)");
    gateway = e_.cobrancaBoleto;
  } else if (m == QLatin1String("PIX")) {
    nomeModalidade = QStringLiteral("PIX Dinâmico Instantâneo");
    gateway = e_.cobrancaPix;
  } else if (m == QLatin1String("LINK")) {
    nomeModalidade = QStringLiteral("Link de Pagamento / Cartão");
    gateway = e_.cobrancaLink;
  }
  return QStringLiteral(
             "Fluxo Ativo: Ao cadastrar um título no Contas a Receber, o sistema emitirá automaticamente o ") +
         nomeModalidade + QStringLiteral(" via ") + gateway + QStringLiteral(" com vencimento em ") +
         QString::number(e_.diasVencimento) +
         QStringLiteral(" dias. O operador não precisa selecionar gateway ou parâmetros técnicos.");
}

// Rebuilds the whole body from e_, so handlers change the state and call this instead of updating
// widgets one by one. Keep nothing important inside the widgets, since they are replaced.
void ConfiguracoesPagamentosScreen::redesenhar() {
  if (corpo_) {
    // The old body is hidden and put on the discard list, not deleted, because this method is
    // often called from the handler of a button or switch inside it. Deleting it here would
    // destroy the widget whose code is still running.
    raiz_->removeWidget(corpo_);
    corpo_->hide();
    descartados_ << corpo_;
    QTimer::singleShot(0, this, [this] { descartarAntigos(); });
  }
  corpo_ = new QWidget(this);
  auto* col = new QVBoxLayout(corpo_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Integrações de Pagamentos");
  h.subtitle = QStringLiteral("Configurações > Integrações de Pagamentos • ") +
               (e_.nomeLoja.isEmpty() ? QStringLiteral("Loja Principal") : e_.nomeLoja);
  h.onBack = [this] { voltar(); };
  if (!e_.lojas.isEmpty()) {
    QPointer<ConfiguracoesPagamentosScreen> self(this);
    AppDropdown::Options o;
    for (const FilialModel& f : e_.lojas)
      o.items << AppDropdownItem{f.id, QStringLiteral("Loja: ") + f.nomeExibicao(), {}};
    // If no store is selected, the dropdown shows the first one, without changing e_.loja.
    o.value = e_.loja ? e_.loja->id : e_.lojas.first().id;
    o.onChanged = [self](const QVariant& v) {
      if (!self || !v.isValid()) return;
      // Queued, so the dropdown finishes its own change handling before escolherLoja reads the
      // database and replaces the widget. The id is copied because the variant belongs to the
      // caller.
      QMetaObject::invokeMethod(
          self,
          [self, id = v.toString()] {
            if (self) self->escolherLoja(id);
          },
          Qt::QueuedConnection);
    };
    auto* lojas = new AppDropdown(o);
    lojas->setObjectName(QStringLiteral("configPagamentosLojas"));
    h.extraActions << lojas;
  }
  {
    QPointer<ConfiguracoesPagamentosScreen> self(this);
    auto* computadores = AppButton::secondary(QStringLiteral("Computadores Fiscais"), [self] {
      if (self) self->abrirComputadoresFiscais();
    });
    computadores->setObjectName(QStringLiteral("configPagamentosComputadores"));
    h.extraActions << computadores;
  }
  col->addWidget(new AppPageHeader(h, corpo_));
  // While loading there is just the header and a label, so the fields that the load is about to
  // replace cannot be edited.
  if (e_.carregando) {
    col->addWidget(rotuloPagamentos(QStringLiteral("Carregando..."), "configPagamentosCarregando", corpo_));
  } else {
    auto* rolagem = new QScrollArea(corpo_);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(rolagem);
    auto* c = new QVBoxLayout(conteudo);
    c->setSpacing(16);
    if (e_.erroCarga) {
      auto* banner = new QWidget(conteudo);
      banner->setObjectName(QStringLiteral("configPagamentosErro"));
      auto* b = new QHBoxLayout(banner);
      b->addWidget(rotuloPagamentos(QStringLiteral("⚠ ") + *e_.erroCarga, "configPagamentosErroTexto", banner), 1);
      QPointer<ConfiguracoesPagamentosScreen> self(this);
      // The banner appears after a failed or slow load, above the values that could be kept. Its
      // button starts a new load, and the first thing that does is clear the message.
      auto* recarregar = AppButton::secondary(
          QStringLiteral("Recarregar"),
          [self] {
            if (self) self->carregarDados();
          },
          banner);
      recarregar->setObjectName(QStringLiteral("configPagamentosRecarregar"));
      b->addWidget(recarregar);
      c->addWidget(banner);
    }
    c->addWidget(secaoGeral());
    c->addWidget(barraFiltros());
    c->addWidget(secaoProvedores());
    c->addWidget(secaoGateways());
    {
      // the machines table keeps its width and scrolls sideways on a narrow page
      auto* lado = new QScrollArea(conteudo);
      lado->setObjectName(QStringLiteral("configPagamentosTerminaisRolagem"));
      lado->setWidgetResizable(true);
      lado->setFrameShape(QFrame::NoFrame);
      lado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      QWidget* tabela = secaoTerminais();
      lado->setWidget(tabela);
      // The height is the table's own height plus room for the sideways bar, so the bar does not
      // cover the last row. For example, a 240 pixel table with a 15 pixel bar gives 255. Vertical
      // scrolling is off here and left to the page around it.
      lado->setFixedHeight(tabela->sizeHint().height() + lado->horizontalScrollBar()->sizeHint().height());
      c->addWidget(lado);
    }
    c->addWidget(secaoLogs());
    c->addStretch(1);
    rolagem->setWidget(conteudo);
    col->addWidget(rolagem, 1);
    // Added outside the scroll area, so the save and cancel buttons stay in view however long the
    // page is.
    col->addWidget(rodape());
  }
  raiz_->addWidget(corpo_);
}

// A card with a badge and a switch. It keeps no state of its own: aoMudar must change e_ and
// redraw, otherwise the badge would go on showing the old value.
QWidget* ConfiguracoesPagamentosScreen::miniCard(const QString& titulo, const QString& subtitulo, bool valor,
                                                 std::function<void(bool)> aoMudar) {
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosMiniCard"));
  card->setFrameShape(QFrame::StyledPanel);
  // Lets a style sheet tell active cards from inactive ones by property.
  card->setProperty("ativo", valor);
  auto* l = new QVBoxLayout(card);
  auto* topo = new QHBoxLayout();
  auto* badge =
      rotuloPagamentos(valor ? QStringLiteral("ATIVO") : QStringLiteral("DESATIVADO"), "configPagamentosBadge", card);
  badge->setStyleSheet(valor ? QStringLiteral("color:white;background:#2e7d32;padding:2px 6px;border-radius:4px;")
                             : QStringLiteral("color:white;background:#c62828;padding:2px 6px;border-radius:4px;"));
  topo->addWidget(badge);
  topo->addStretch(1);
  auto* sw = new AppSwitch(valor, std::move(aoMudar), {}, {}, {}, card);
  // The title is part of the object name, so changing a card's title also changes the name by
  // which its switch is found.
  sw->setObjectName(QStringLiteral("configPagamentosSwitch_") + titulo);
  topo->addWidget(sw);
  l->addLayout(topo);
  l->addWidget(rotuloPagamentos(titulo, "configPagamentosMiniCardTitulo", card));
  l->addWidget(rotuloPagamentos(subtitulo, "configPagamentosMiniCardSubtitulo", card));
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::secaoGeral() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosGeral"));
  s->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(s);
  auto* titulo = new QHBoxLayout();
  titulo->addWidget(rotuloPagamentos(QStringLiteral("INTEGRAÇÕES DE PAGAMENTO"), "configPagamentosTitulo", s, false));
  titulo->addWidget(rotuloPagamentos(e_.nomeLoja.isEmpty() ? QStringLiteral("Loja Central") : e_.nomeLoja,
                                     "configPagamentosLoja", s, false));
  titulo->addStretch(1);
  l->addLayout(titulo);
  l->addWidget(rotuloPagamentos(
      QStringLiteral("Ative ou desative cada adquirente individualmente. Integrações desativadas nunca "
                     "são solicitadas pelo PDV."),
      "configPagamentosTexto", s));
  auto* cards = new QHBoxLayout();
  cards->setSpacing(12);
  // Makes the switch handler for any flag in the state. With ligaMp, switching Point or PIX on
  // also activates Mercado Pago as a whole, because both depend on that one integration. Switching
  // either off leaves mercadoPagoAtivo unchanged.
  auto muda = [self](bool ConfiguracoesPagamentosEstado::*campo, bool ligaMp) {
    return [self, campo, ligaMp](bool v) {
      if (!self) return;
      self->e_.*campo = v;
      if (v && ligaMp) self->e_.mercadoPagoAtivo = true;
      self->redesenhar();
    };
  };
  cards->addWidget(miniCard(QStringLiteral("TEF Multiadquirente"), QStringLiteral("PayGo, SiTef, Linx"), e_.tefAtivo,
                            muda(&ConfiguracoesPagamentosEstado::tefAtivo, false)));
  cards->addWidget(miniCard(QStringLiteral("Stone / Ton"), QStringLiteral("POS e TEF Stone"), e_.stoneAtivo,
                            muda(&ConfiguracoesPagamentosEstado::stoneAtivo, false)));
  cards->addWidget(miniCard(QStringLiteral("Mercado Pago Point"), QStringLiteral("Maquininhas físicas"), e_.pointAtivo,
                            muda(&ConfiguracoesPagamentosEstado::pointAtivo, true)));
  cards->addWidget(miniCard(QStringLiteral("Mercado Pago PIX"), QStringLiteral("QR Code no monitor PDV"), e_.mpPixAtivo,
                            muda(&ConfiguracoesPagamentosEstado::mpPixAtivo, true)));
  l->addLayout(cards);

  // Builds a dropdown tied to one text field of the state, given as a pointer to member. The outer
  // lambda captures by reference and is used just while drawing, but the onChanged handler runs
  // later, so it takes its own copies of self and campo.
  auto dropdown = [&](const char* nomeObjeto, const QString& rotuloTexto, const QList<OpcaoPagamentos>& ops,
                      const QString& atual, QString ConfiguracoesPagamentosEstado::*campo) {
    AppDropdown::Options o;
    o.label = rotuloTexto;
    o.items = itensPagamentos(ops);
    // a held value with no option shows "NENHUM" (no selection where that option is absent)
    bool existe = false;
    for (const OpcaoPagamentos& op : ops) existe = existe || atual == QLatin1String(op.id);
    // Affects the display alone. The field keeps the value it held, and that value is what a save
    // writes unless the user picks another option.
    o.value = existe ? QVariant(atual) : QVariant(QStringLiteral("NENHUM"));
    o.onChanged = [self, campo](const QVariant& v) {
      if (!self || !v.isValid()) return;
      self->e_.*campo = v.toString();
      self->redesenhar();
    };
    auto* d = new AppDropdown(o, s);
    d->setObjectName(QLatin1String(nomeObjeto));
    return d;
  };
  l->addWidget(rotuloPagamentos(QStringLiteral("PROVEDOR PADRÃO POR MODALIDADE (REGRA DE PRIORIDADE)"),
                                "configPagamentosSubtitulo", s));
  l->addWidget(
      rotuloPagamentos(QStringLiteral("Define qual integração será acionada automaticamente para cada modalidade "
                                      "presencial (PDV) e online."),
                       "configPagamentosTexto", s));
  // These ids are stored as they stand in the default-provider keys, so renaming one would leave
  // stored settings without a matching option.
  const QList<OpcaoPagamentos> pdv{{"NENHUM", QStringLiteral("Nenhum (solicitar seleção)")},
                                   {"STONE", QStringLiteral("Stone / Ton")},
                                   {"TEF", QStringLiteral("TEF Multiadquirente")},
                                   {"MERCADO_PAGO", QStringLiteral("Mercado Pago Point")}};
  const QList<OpcaoPagamentos> pix{{"NENHUM", QStringLiteral("Nenhum (solicitar seleção)")},
                                   {"MERCADO_PAGO", QStringLiteral("Mercado Pago QR na Tela")},
                                   {"STONE", QStringLiteral("Stone / Ton")},
                                   {"TEF", QStringLiteral("TEF Multiadquirente")}};
  l->addWidget(rotuloPagamentos(QStringLiteral("1. Pagamentos Presenciais no PDV (Maquininhas & TEF):"),
                                "configPagamentosGrupo", s));
  auto* g1 = new QHBoxLayout();
  g1->setSpacing(12);
  g1->addWidget(dropdown("configPagamentosDebito", QStringLiteral("Cartão de Débito (PDV)"), pdv, e_.padraoDebito,
                         &ConfiguracoesPagamentosEstado::padraoDebito));
  g1->addWidget(dropdown("configPagamentosCredito", QStringLiteral("Cartão de Crédito (PDV)"), pdv, e_.padraoCredito,
                         &ConfiguracoesPagamentosEstado::padraoCredito));
  g1->addWidget(dropdown("configPagamentosPix", QStringLiteral("PIX no PDV (QR Tela)"), pix, e_.padraoPix,
                         &ConfiguracoesPagamentosEstado::padraoPix));
  l->addLayout(g1);
  l->addWidget(rotuloPagamentos(QStringLiteral("2. Cobrança Bancária & Gateways Online (Contas a Receber & Links):"),
                                "configPagamentosGrupo", s));
  auto* g2 = new QHBoxLayout();
  g2->setSpacing(12);
  // For the online types, the ids must equal what CobrancaNomes::nome returns: the load puts those
  // names in the state, and the save turns them back into a provider by comparing the text.
  g2->addWidget(dropdown("configPagamentosBoleto", QStringLiteral("Boleto Bancário Padrão"),
                         {{"ASAAS", QStringLiteral("Asaas (Boleto com PIX)")},
                          {"EFI_BANK", QStringLiteral("Efí Bank (Gerencianet)")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago")}},
                         e_.cobrancaBoleto, &ConfiguracoesPagamentosEstado::cobrancaBoleto));
  g2->addWidget(dropdown("configPagamentosPixOnline", QStringLiteral("PIX Cobrança Online"),
                         {{"ASAAS", QStringLiteral("Asaas")},
                          {"EFI_BANK", QStringLiteral("Efí Bank")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago")}},
                         e_.cobrancaPix, &ConfiguracoesPagamentosEstado::cobrancaPix));
  g2->addWidget(dropdown("configPagamentosLink", QStringLiteral("Cartão Online / Link / Assinatura"),
                         {{"ASAAS", QStringLiteral("Asaas (Cartão & Links)")},
                          {"PAGARME", QStringLiteral("Pagar.me / Stone Online")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago Online")}},
                         e_.cobrancaLink, &ConfiguracoesPagamentosEstado::cobrancaLink));
  l->addLayout(g2);
  l->addWidget(rotuloPagamentos(QStringLiteral("3. Automação do Fluxo de Cobrança (Ao Lançar Contas a Receber):"),
                                "configPagamentosGrupo", s));
  l->addWidget(
      rotuloPagamentos(QStringLiteral("Padroniza o comportamento do sistema para que o operador não precise escolher "
                                      "gateway ou parâmetros técnicos ao lançar títulos."),
                       "configPagamentosTexto", s));
  auto* autoSw = new AppSwitch(
      e_.autoGerar,
      [self](bool v) {
        if (!self) return;
        self->e_.autoGerar = v;
        self->redesenhar();
      },
      QStringLiteral("Sugerir emissão de boleto online quando a forma de pagamento for \"Boleto Bancário\""), {}, {},
      s);
  autoSw->setObjectName(QStringLiteral("configPagamentosAutoGerar"));
  l->addWidget(autoSw);
  l->addWidget(
      rotuloPagamentos(QStringLiteral("Ao cadastrar títulos como Boleto, pré-marca a opção de gerar no gateway. Se a "
                                      "forma for Dinheiro, Fiado ou Cartão, nenhuma cobrança externa é gerada."),
                       "configPagamentosAjuda", s));
  // The type and the due date are shown while automatic generation is on. When it is off they keep
  // their values in e_ and are still saved, so they return unchanged when it is switched on again.
  if (e_.autoGerar) {
    auto* g3 = new QHBoxLayout();
    g3->setSpacing(12);
    g3->addWidget(dropdown("configPagamentosModalidade", QStringLiteral("Modalidade Automática Padrão"),
                           {{"BOLETO", QStringLiteral("Boleto Bancário (com QR Code PIX)")},
                            {"PIX", QStringLiteral("PIX Dinâmico (Copia e Cola / QR Code)")},
                            {"LINK", QStringLiteral("Link de Pagamento (Cartão Parcelado / Multiformas)")}},
                           e_.modalidadePadrao, &ConfiguracoesPagamentosEstado::modalidadePadrao));
    AppDropdown::Options o;
    o.label = QStringLiteral("Prazo de Vencimento Padrão do Título");
    // The day count is the stored value and the text is just its label. 30 is marked as the
    // default and is also what the load falls back to when the stored text is not a number.
    for (int d : {3, 5, 7, 10, 15, 30, 45, 60})
      o.items << AppDropdownItem{
          d,
          d == 30 ? QStringLiteral("30 dias após emissão (Padrão)") : QStringLiteral("%1 dias após emissão").arg(d),
          {}};
    o.value = e_.diasVencimento;
    o.onChanged = [self](const QVariant& v) {
      if (!self || !v.isValid()) return;
      self->e_.diasVencimento = v.toInt();
      self->redesenhar();
    };
    auto* dias = new AppDropdown(o, s);
    dias->setObjectName(QStringLiteral("configPagamentosDias"));
    g3->addWidget(dias);
    l->addLayout(g3);
    l->addWidget(rotuloPagamentos(linhaResumo(), "configPagamentosResumo", s));
  }
  auto* manual = new AppSwitch(
      e_.pagamentoManual,
      [self](bool v) {
        if (!self) return;
        self->e_.pagamentoManual = v;
        self->redesenhar();
      },
      QStringLiteral("Permitir pagamento manual no PDV"), {}, {}, s);
  manual->setObjectName(QStringLiteral("configPagamentosManual"));
  l->addWidget(manual);
  l->addWidget(
      rotuloPagamentos(QStringLiteral("Quando uma integração estiver desativada, permite que o operador registre a "
                                      "venda manualmente sem acionar maquininha eletrônica."),
                       "configPagamentosAjuda", s));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::secaoGateways() {
  auto* s = new QWidget();
  auto* l = new QVBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(rotuloPagamentos(QStringLiteral("COBRANÇA BANCÁRIA & GATEWAYS ONLINE (BOLETO, PIX & RECORRÊNCIA)"),
                                "configPagamentosTitulo", s));
  for (CobrancaProvedor p : gatewaysDosCardsCobranca()) l->addWidget(cardCobranca(p));
  return s;
}

// Draws one gateway from its stored row, or from nothing if it has none: the key then reads as not
// configured, the environment as production, and the switch is off.
QWidget* ConfiguracoesPagamentosScreen::cardCobranca(CobrancaProvedor p) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  const std::optional<CobrancaIntegracaoModel> r =
      e_.cobrancas.contains(p) ? std::optional<CobrancaIntegracaoModel>(e_.cobrancas.value(p)) : std::nullopt;
  const QString id = CobrancaNomes::nome(p);
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosGateway_") + id);
  card->setFrameShape(QFrame::StyledPanel);
  auto* l = new QHBoxLayout(card);
  auto* cab = new QVBoxLayout();
  cab->addWidget(rotuloPagamentos(nomeCardGateway(p), "gatewayNome", card, false));
  cab->addWidget(rotuloPagamentos(
      r && r->isSandbox() ? QStringLiteral("Ambiente: Sandbox (Testes)") : QStringLiteral("Ambiente: Produção Oficial"),
      "gatewayAmbiente", card, false));
  l->addLayout(cab, 1);
  // Adds a titled column and returns its layout, so the caller can put more under the value, as is
  // done below for the status line. The width limit keeps a long key or list from pushing the
  // buttons aside.
  auto coluna = [&](const QString& titulo, const QString& valor, const char* nomeObjeto, int largura) {
    auto* c = new QVBoxLayout();
    c->addWidget(rotuloPagamentos(titulo, "gatewayColunaTitulo", card, false));
    auto* v = rotuloPagamentos(valor, nomeObjeto, card, false);
    v->setMaximumWidth(largura);
    c->addWidget(v);
    l->addLayout(c);
    return c;
  };
  coluna(QStringLiteral("Chave de API / Token"), mascararChave(r), "gatewayChave", 150);
  // The PIX key shown is the row's walletId. A missing field and an empty one give the same text.
  const QString pix = r && r->walletId && !r->walletId->isEmpty() ? *r->walletId : QStringLiteral("Não informada");
  coluna(QStringLiteral("Chave PIX"), pix, "gatewayChavePix", 150);
  auto* mod = coluna(QStringLiteral("Modalidades Padrão"), modalidadesPadrao(r), "gatewayModalidades", 180);
  // Depends on the row's flag alone, so the status can say ready while the key column still reads
  // as not configured.
  const bool ativo = r && r->ativo;
  auto* st = rotuloPagamentos(ativo ? QStringLiteral("● Pronto para emissão") : QStringLiteral("● Desativado"),
                              "gatewayStatus", card, false);
  st->setStyleSheet(ativo ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#c62828;"));
  mod->addWidget(st);
  auto* sw = new AppSwitch(
      ativo,
      [self, p](bool v) {
        if (self) self->alternarCobranca(p, v);
      },
      {}, QStringLiteral("Ativo"), QStringLiteral("Desativado"), card);
  sw->setObjectName(QStringLiteral("gatewaySwitch"));
  l->addWidget(sw);
  auto* testar = AppButton::secondary(
      QStringLiteral("Testar conexão"),
      [self, p] {
        if (self) self->testarCobrancaOnline(p);
      },
      card);
  testar->setObjectName(QStringLiteral("gatewayTestar"));
  // Disabled while a test of this gateway runs. The mark lives in the screen and not in the
  // button, so it survives the redraws that happen meanwhile.
  testar->setEnabled(!testando_.value(p, false));
  l->addWidget(testar);
  auto* configurar = AppButton::primary(
      QStringLiteral("Configurar"),
      [self, p] {
        if (self) self->abrirModalCobrancaOnline(p);
      },
      card);
  configurar->setObjectName(QStringLiteral("gatewayConfigurar"));
  l->addWidget(configurar);
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::rodape() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* f = new QWidget();
  auto* l = new QHBoxLayout(f);
  l->setContentsMargins(0, 0, 0, 0);
  auto* limpar = AppButton::danger(
      QStringLiteral("Limpar configurações"),
      [self] {
        if (self) self->limparConfiguracoes();
      },
      f);
  limpar->setObjectName(QStringLiteral("configPagamentosLimpar"));
  l->addWidget(limpar);
  l->addStretch(1);
  // Cancel just leaves the screen, so switches and defaults changed in memory are dropped. Changes
  // made on the gateway cards were written when they were made and remain.
  l->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"),
      [self] {
        if (self) self->voltar();
      },
      f));
  // The text and the enabled state both come from e_.salvando at drawing time, so changing the
  // flag has no visible effect until the next redesenhar.
  auto* salvar = AppButton::primary(
      e_.salvando ? QStringLiteral("Salvando...") : QStringLiteral("Salvar alterações"),
      [self] {
        if (self) self->salvarAlteracoes();
      },
      f);
  salvar->setObjectName(QStringLiteral("configPagamentosSalvar"));
  salvar->setEnabled(!e_.salvando);
  l->addWidget(salvar);
  return f;
}
