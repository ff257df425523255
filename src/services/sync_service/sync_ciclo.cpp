// The synchronisation cycle of SyncService: health check, outbox upkeep and scan, push,
// pictures, pull, counts; the adaptive timer that chains the cycles; the counters and the
// operator's maintenance of the queue.
#include <nlohmann/json.hpp>

#include "core/database/escopo_de_operacao.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_json.h"
#include "core/audit/audit_log_model.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/configuracao_repository.h"
#include "services/empresa/portas_dos_dados.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_service.h"

namespace {

using CicloJson = nlohmann::json;

// Entries of these tables are dropped at the start of every cycle and never sent.
const QStringList& tabelasSomenteLocais() {
  static const QStringList t = {
      QStringLiteral("audit_logs"),
      QStringLiteral("integration_logs"),
      QStringLiteral("cashier_payment_preferences"),
      QStringLiteral("label_templates"),
      QStringLiteral("label_template_elements"),
      QStringLiteral("label_print_jobs"),
      QStringLiteral("label_print_job_items"),
      QStringLiteral("label_print_batches"),
      QStringLiteral("label_print_batch_items"),
      QStringLiteral("price_change_label_status"),
      QStringLiteral("role_permissions"),
      QStringLiteral("user_roles"),
      QStringLiteral("user_scopes"),
      QStringLiteral("user_permission_overrides"),
      QStringLiteral("permissions"),
      QStringLiteral("notificacoes"),
      QStringLiteral("notificacao_destinatarios"),
  };
  return t;
}

// One placeholder per value of an IN list: 3 gives "?,?,?". The count must equal the number of
// values argsNoCiclo binds, so both are given the same list.
QString marcasNoCiclo(int n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); }

// Keeps the order of the list, one bound value for each mark made by marcasNoCiclo.
QVariantList argsNoCiclo(const QStringList& l) {
  QVariantList out;
  for (const QString& s : l) out << s;
  return out;
}

// At most this many batches in one cycle: the pull and the counts still come in time.
constexpr int kLotesPorCiclo = 200;

// The categories read from the server's answer. carregarContagens stores its local counts under
// these same six names, which lets one side stand in for the other.
const QStringList kCategoriasCiclo = {QStringLiteral("produtos"), QStringLiteral("clientes"),
                                      QStringLiteral("vendas"),   QStringLiteral("financeiro"),
                                      QStringLiteral("contas"),   QStringLiteral("outros")};

// A count of a table that may not exist here: 0 then.
qint64 contarNoCiclo(DatabaseExecutor& db, const QString& tabela, const QString& condicao) {
  // tabela and condicao go into the statement as text, not as bound values, so pass only names and
  // conditions written in the program. An empty condicao counts every row.
  if (!db.hasTable(tabela)) return 0;
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela) +
                      (condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicao);
  return db.firstIntValue(sql).value_or(0);
}

}  // namespace

// The reference is used after the lock is released, so a clock given to usarRelogio has to outlive
// its use here. This takes mutex_ itself; armarTimer calls it between its two locked blocks, not
// inside one.
const Clock& SyncService::relogio() const {
  std::lock_guard lock(mutex_);
  return relogio_ ? *relogio_ : Clock::system();
}

// Only the address is kept: the caller goes on owning the clock.
void SyncService::usarRelogio(const Clock& relogio) {
  std::lock_guard lock(mutex_);
  relogio_ = &relogio;
}

// Replaces both picture steps together. A cycle copies them once, after its push, so a change made
// later than that counts from the next cycle.
void SyncService::definirEtapasExternas(EtapasExternas etapas) {
  std::lock_guard lock(mutex_);
  etapas_ = std::move(etapas);
}

// ---- the cycle -----------------------------------------------------------------------

bool SyncService::backlogCheio() const {
  std::lock_guard lock(mutex_);
  return loteCheio_;
}

// Returns at once; the cycle runs on the worker pool and its end is told by cicloConcluido. A call
// made during a cycle is dropped, not queued. The test here only spares a useless start: the one
// that decides is in executarCiclo, under the lock.
void SyncService::sincronizarCompleto() {
  if (sincronizando()) return;
  trabalhador_->start([this] { executarCiclo(); });
}

// Blocks the calling thread until the pool has nothing left to run. cicloConcluido is queued to
// the service's thread, so a caller waiting on that thread receives it only when its event loop
// runs again.
void SyncService::aguardarCiclo() { trabalhador_->waitForDone(); }

// Runs on the worker's thread. etapaAtual_ follows the road: 1 health check, 2 queue upkeep, 3
// push, 4 pull, 5 counts, and back to 0 when the server does not answer well or a step throws.
// Past the guard, success, an unhealthy server and a caught exception all reach the tail, which
// arms the timer for the next cycle; without that the chain would end at the first failure.
void SyncService::executarCiclo() {
  // the server's rows are applied as the program's own work, whoever is logged in
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("sincronização"));
  {
    // Test and claim happen under one lock, so two starts cannot both go on. The one that returns
    // here leaves the timer and the signal to the cycle already running.
    std::lock_guard lock(mutex_);
    if (sincronizando_) return;
    sincronizando_ = true;
    etapaAtual_ = 1;
  }
  const Clock& clock = relogio();
  const QDateTime inicio = clock.now();
  setStatus(SyncStatusState::syncing);
  registrarLog(QStringLiteral("INFO"), QStringLiteral("Iniciando sincronização"),
               QStringLiteral("Conectando ao servidor ") + urlServidor() + QStringLiteral("..."));
  // a refusal stays on screen until a cycle runs without one
  limparRecusaAutorizacao();
  try {
    const QVariantMap saude = testarConexaoServidor();
    // An answer without this key reads as false and takes the offline road: nothing is queued,
    // sent or pulled.
    if (!saude.value(QStringLiteral("sucesso")).toBool()) {
      {
        std::lock_guard lock(mutex_);
        etapaAtual_ = 0;
      }
      setStatus(SyncStatusState::offline);
      const QString msg = saude.value(QStringLiteral("message")).toString();
      registrarLog(QStringLiteral("ERRO"), QStringLiteral("Falha na conexão"),
                   msg.isEmpty() ? QStringLiteral("Servidor indisponível") : msg);
    } else {
      registrarLog(QStringLiteral("SUCESSO"), QStringLiteral("Conexão estabelecida"),
                   QStringLiteral("Tempo de resposta: %1 ms").arg(latenciaMs()));
      {
        std::lock_guard lock(mutex_);
        etapaAtual_ = 2;
      }
      setStatus(SyncStatusState::syncing);

      auto db = database();
      // Both statements stand or fall together.
      db->transaction([&](DatabaseTransaction& tx) {
        const QStringList locais = tabelasSomenteLocais();
        tx.rawDelete(QStringLiteral("DELETE FROM sync_outbox WHERE entity IN (%1)").arg(marcasNoCiclo(locais.size())),
                     argsNoCiclo(locais));
        // an entry a push left SENDING goes back to the queue; its attempts and its retry time
        // stay, so a change the server keeps refusing still backs off and reaches the dead letters
        tx.rawUpdate(QStringLiteral("UPDATE sync_outbox SET status = 'PENDING' WHERE status = 'SENDING'"));
      });
      // Placed before the counter is refreshed, so that the number logged below includes what the
      // scan has queued.
      assegurarTodasTabelasLocaisEnfileiradas(*db);
      atualizarContadorPendentes();
      registrarLog(QStringLiteral("INFO"), QStringLiteral("Verificando pendências"),
                   QStringLiteral("Pendências locais: %1 registro(s)").arg(pendentes()));

      {
        std::lock_guard lock(mutex_);
        etapaAtual_ = 3;
      }
      setStatus(SyncStatusState::syncing);
      // This push counts as the first batch, which is why the loop starts at 1: with 200 as the
      // limit, at most 199 more follow. A push that returns false ends the loop.
      bool pushOk = executarPush();
      // a backlog goes out batch after batch while the server takes them (the breaker and each
      // entry's back-off still stop it), not one batch per cycle
      for (int lote = 1; pushOk && lote < kLotesPorCiclo && backlogCheio(); ++lote) pushOk = executarPush();
      // after the push, so that the server's log holds this terminal's numbers
      garantirNumeracaoVendas();

      // Copied under the lock and called outside it, so a long picture transfer does not keep
      // other threads waiting for mutex_.
      EtapasExternas etapas;
      {
        std::lock_guard lock(mutex_);
        etapas = etapas_;
      }
      // A step that was not set is skipped. One that throws is logged and goes no further:
      // pictures change neither pushOk and pullOk nor the failure count, and the pull still runs
      // after a failed upload.
      auto etapaIgnorandoFalha = [this](const std::function<void()>& f, const QString& nome) {
        if (!f) return;
        try {
          f();
        } catch (const std::exception& e) {
          log(QStringLiteral("[SYNC] Aviso na etapa de ") + nome + QStringLiteral(": ") + AppException::mensagemDe(e));
        }
      };
      etapaIgnorandoFalha(etapas.enviarImagens, QStringLiteral("envio de imagens"));

      {
        std::lock_guard lock(mutex_);
        etapaAtual_ = 4;
      }
      setStatus(SyncStatusState::syncing);
      // Runs even when the push returned false; the two results are only weighed together at the
      // end.
      const bool pullOk = executarPull();
      etapaIgnorandoFalha(etapas.baixarImagens, QStringLiteral("download de imagens"));

      {
        std::lock_guard lock(mutex_);
        etapaAtual_ = 5;
      }
      setStatus(SyncStatusState::syncing);
      carregarContagens();
      atualizarContadorPendentes();

      // Whole seconds, cut off and shown as at least 1: 2900 ms gives 2, 700 ms gives 0 and so 1.
      // A clock set back during the cycle gives a negative figure and also ends as 1.
      int duracao = static_cast<int>(inicio.msecsTo(clock.now()) / 1000);
      if (duracao <= 0) duracao = 1;
      {
        std::lock_guard lock(mutex_);
        duracaoUltimoCiclo_ = duracao;
      }
      // Only a cycle whose push and pull both went through clears the failure count. When either
      // returned false without throwing, the count stays as it was, neither raised nor cleared.
      if (pushOk && pullOk) {
        {
          std::lock_guard lock(mutex_);
          falhasConsecutivas_ = 0;
          ultimaSincronizacao_ = QDateTime::currentDateTime();
        }
        log(QStringLiteral("[SYNC][SUCESSO] Sistema sincronizado com o servidor central."));
        setStatus(SyncStatusState::upToDate);
        registrarLog(QStringLiteral("SUCESSO"), QStringLiteral("Sincronização concluída"),
                     QStringLiteral("Todos os dados sincronizados com sucesso em %1s.").arg(duracao));
      } else {
        // a refused terminal is an error the screen shows, not a cycle that merely ended
        setStatus(recusaAutorizacao() ? SyncStatusState::error : SyncStatusState::idle);
      }
    }
  } catch (const std::exception& e) {
    // Whatever the health check, the queue upkeep, the push, the pull or the counts let out ends
    // here. Work already committed by then stays; the rest is left to a later cycle.
    const QString erro = AppException::mensagemDe(e);
    {
      std::lock_guard lock(mutex_);
      // This count picks the wait in atrasoAdaptativoMs, so repeated failures space the cycles
      // out.
      ++falhasConsecutivas_;
      etapaAtual_ = 0;
    }
    log(QStringLiteral("[SYNC][ERRO] Falha na sincronização: ") + erro);
    setStatus(SyncStatusState::offline);
    registrarLog(QStringLiteral("ERRO"), QStringLiteral("Falha na sincronização"), erro);
  }
  {
    // Cleared before the signal goes out, so that a listener may ask for a new cycle at once;
    // while the flag is set, sincronizarCompleto returns without doing anything.
    std::lock_guard lock(mutex_);
    sincronizando_ = false;
  }
  // Refreshed before the timer is armed, because the delay depends on how much is still pending.
  atualizarContadorPendentes();
  ajustarTimerAdaptativo();
  notificar();
  // Queued to the service's thread, so cicloConcluido is emitted there and not on the worker's.
  QMetaObject::invokeMethod(
      this, [this] { emit cicloConcluido(); }, Qt::QueuedConnection);
}

// ---- adaptive timer ------------------------------------------------------------------

qint64 SyncService::atrasoAdaptativoMs(int falhasConsecutivas, int pendentes, int jitterSegundos) {
  // Without failures the next cycle comes after 3 s while something waits to be sent and after 15
  // s otherwise; a negative pendentes counts as nothing waiting.
  if (falhasConsecutivas <= 0) return pendentes > 0 ? 3000 : 15000;
  // Seconds to wait after the first to the fifth failure in a row; from the sixth on it is 60. The
  // jitter, held to 0..2 s, is added on top: 3 failures with a jitter of 2 give (5 + 2) * 1000 =
  // 7000 ms.
  static constexpr int kEspera[] = {1, 2, 5, 10, 30};
  const int base = falhasConsecutivas <= 5 ? kEspera[falhasConsecutivas - 1] : 60;
  return (base + std::clamp(jitterSegundos, 0, 2)) * 1000LL;
}

// The delay is decided now, from any thread; the timer itself is armed on the service's thread.
void SyncService::ajustarTimerAdaptativo() { armarTimer(); }

void SyncService::armarTimer() {
  qint64 atraso = 0;
  {
    // Dead letters are taken off the pending number, so they do not keep the short delay alive: 4
    // pending with 4 dead gives 0 and the 15 s wait. bounded(3) draws 0, 1 or 2, the whole range
    // of the jitter.
    std::lock_guard lock(mutex_);
    atraso = atrasoAdaptativoMs(falhasConsecutivas_, pendentes_ - mortas_,
                                static_cast<int>(QRandomGenerator::system()->bounded(3)));
  }
  // The time shown to the user follows the service's clock, which may be a replaced one; the timer
  // below counts the milliseconds by itself.
  const QDateTime quando = relogio().now().addMSecs(atraso);
  {
    std::lock_guard lock(mutex_);
    proximoCiclo_ = quando;
  }
  // atraso is captured by value because the lambda may run after this method has returned.
  // Stopping and starting again means the latest call replaces any wait still running, so calls do
  // not pile up.
  auto armar = [this, atraso] {
    timerAdaptativo_->stop();
    timerAdaptativo_->start(static_cast<int>(atraso));
  };
  // Qt lets a timer be started and stopped only from the thread it lives in. From the worker's
  // thread the arming is queued, and this method returns before it has happened.
  if (QThread::currentThread() == thread()) {
    armar();
  } else {
    QMetaObject::invokeMethod(this, armar, Qt::QueuedConnection);
  }
}

// The time armarTimer last worked out, or none while no time is set.
std::optional<QDateTime> SyncService::proximoCicloEm() const {
  std::lock_guard lock(mutex_);
  return proximoCiclo_;
}

// ---- counts --------------------------------------------------------------------------

void SyncService::carregarContagens() {
  // Local counts first, then the server's, then the pending total. A failure in the local part
  // ends the method there: no request is made and the earlier counts stay. A failed request still
  // leaves the new local counts in place and goes on to the pending total.
  QHash<QString, qint64> locais;
  try {
    auto db = database();
    SyncRegistry::instance().atualizarContagensLocais(*db);
    locais.insert(QStringLiteral("produtos"),
                  contarNoCiclo(*db, QStringLiteral("produtos"), QStringLiteral("deletado_em IS NULL")));
    locais.insert(QStringLiteral("clientes"),
                  contarNoCiclo(*db, QStringLiteral("clientes"), QStringLiteral("deletado_em IS NULL")));
    // The test for NULL is needed: in SQL, NULL != 'CANCELADA' is not true, so a sale without a
    // status would drop out of the count.
    locais.insert(QStringLiteral("vendas"), contarNoCiclo(*db, QStringLiteral("vendas"),
                                                          QStringLiteral("status IS NULL OR status != 'CANCELADA'")));
    // Two tables add up to this figure. The ledger leaves out deleted rows; the cash movements are
    // counted whole, with no condition.
    qint64 financeiro = contarNoCiclo(*db, QStringLiteral("livro_caixa"), QStringLiteral("deletado_em IS NULL"));
    if (!obterColunasTabela(*db, QStringLiteral("movimentacoes_caixa")).isEmpty())
      financeiro += contarNoCiclo(*db, QStringLiteral("movimentacoes_caixa"), {});
    locais.insert(QStringLiteral("financeiro"), financeiro);
    locais.insert(QStringLiteral("contas"),
                  contarNoCiclo(*db, QStringLiteral("contas_pagar"), QStringLiteral("deletado_em IS NULL")) +
                      contarNoCiclo(*db, QStringLiteral("contas_receber"), QStringLiteral("deletado_em IS NULL")));
    qint64 outros = 0;
    for (const char* t : {"categorias", "fornecedores", "formas_pagamento", "usuarios"})
      outros += contarNoCiclo(*db, QString::fromLatin1(t), QStringLiteral("deletado_em IS NULL"));
    locais.insert(QStringLiteral("outros"), outros);
    {
      // The finished set is put in place at once, so a reader never sees some categories new and
      // others old. locais stays at hand as the fallback for the server's figures.
      std::lock_guard lock(mutex_);
      contagemLocal_ = locais;
    }
  } catch (const std::exception& e) {
    Log::info(QStringLiteral("[SYNC] Erro ao carregar contagens: ") + AppException::mensagemDe(e));
    return;
  }

  const QString base = urlServidor();
  HttpFetch::Result r;
  if (base.isEmpty()) {
    r.error = QStringLiteral("endereço do servidor central não configurado");
  } else {
    // Requested with mutex_ free: a slow server must not hold up the threads that read the state.
    r = SyncHttp::get(base + QStringLiteral("/sync/counts"), cabecalhosHttp(true), 5000);
  }
  QVariantMap paraRegistro;
  bool comRegistro = false;
  {
    // Parsing is told not to throw: a malformed body becomes a discarded value, tested below. A
    // body that came with another status is not read at all.
    const CicloJson corpo =
        r.status == 200 ? CicloJson::parse(r.body.toStdString(), nullptr, false) : CicloJson(nullptr);
    std::lock_guard lock(mutex_);
    if (r.status == 200 && !corpo.is_discarded()) {
      // Each key is checked for presence and type before it is read. get on the wrong type throws,
      // and no try surrounds this part.
      const bool ok = corpo.is_object() && corpo.contains("sucesso") && corpo["sucesso"].is_boolean() &&
                      corpo["sucesso"].get<bool>() && corpo.contains("counts") && corpo["counts"].is_object();
      if (ok) {
        for (const auto& [k, v] : corpo["counts"].items()) {
          const QString chave = QString::fromStdString(k);
          // Integers are asked first, since is_number holds for them too and would turn them into
          // doubles. Values of other kinds (null, booleans, lists, objects) are left out, and a
          // category sent that way then counts as missing.
          if (v.is_number_integer())
            paraRegistro.insert(chave, static_cast<qlonglong>(v.get<std::int64_t>()));
          else if (v.is_number())
            paraRegistro.insert(chave, v.get<double>());
          else if (v.is_string())
            paraRegistro.insert(chave, QString::fromStdString(v.get<std::string>()));
        }
        comRegistro = true;
        // A category the server did not name becomes 0; one it named with something that is no
        // whole number takes the local count.
        for (const QString& c : kCategoriasCiclo) {
          const QVariant v = paraRegistro.value(c);
          if (!v.isValid()) {
            contagemServidor_.insert(c, 0);
            continue;
          }
          bool lido = false;
          // Numbers and strings go through text alike: " 42 " is read as 42, while 12.5 does not
          // convert and falls back to the local count.
          const qint64 n = v.toString().trimmed().toLongLong(&lido);
          contagemServidor_.insert(c, lido ? n : locais.value(c));
        }
      }
    } else if (r.status != 0 && r.status != 200) {
      // The server answered with an error status: its figures are set equal to the local ones, so
      // no difference is shown.
      contagemServidor_ = locais;
    } else if (contagemServidor_.value(QStringLiteral("produtos")) == 0 &&
               locais.value(QStringLiteral("produtos")) > 0) {
      // Reached without an HTTP status, or with a 200 whose body did not parse. The earlier server
      // figures normally stay; the local ones replace them only when products stand at 0, or were
      // never read, while this terminal has some.
      contagemServidor_ = locais;
    }
  }
  // Called after mutex_ is released, and with the keys beyond the six categories as well.
  if (comRegistro) SyncRegistry::instance().atualizarContagensServidor(paraRegistro);
  try {
    // The total is asked for before the lock is taken. If it throws, pendentes_ keeps its former
    // value.
    const qint64 total = SyncRegistry::instance().totalPendencias();
    std::lock_guard lock(mutex_);
    pendentes_ = static_cast<int>(total);
  } catch (const std::exception& e) {
    Log::info(QStringLiteral("[SYNC] Erro ao carregar contagens: ") + AppException::mensagemDe(e));
  }
  notificar();
}

// ---- lists and maintenance of the queue ----------------------------------------------

QList<QVariantMap> SyncService::obterDadosEnviadosRecentes() {
  // A failed query gives an empty list, the same as a queue without sent entries; nothing is
  // thrown to the caller.
  try {
    QList<QVariantMap> out;
    for (const DbRow& r : database()->rawQuery(
             QStringLiteral("SELECT * FROM sync_outbox WHERE status = 'SYNCED' ORDER BY synced_at DESC LIMIT 100")))
      out.append(SyncPayloadCodec::comTexto(r));
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

// Everything not yet sent, conflicts included, newest first and at most 100. A failed query gives
// an empty list here too.
QList<QVariantMap> SyncService::obterPendenciasDetalhadas() {
  try {
    QList<QVariantMap> out;
    for (const DbRow& r : database()->rawQuery(
             QStringLiteral("SELECT * FROM sync_outbox WHERE status != 'SYNCED' ORDER BY created_at DESC LIMIT 100")))
      out.append(SyncPayloadCodec::comTexto(r));
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

// Reading, deleting and writing the trail share one transaction, so an entry cannot vanish without
// its trace. Gives false, with nothing written, when no row has this id. tabela goes into the
// statement as text: pass only fixed names.
bool SyncService::removerComTrilha(const QString& tabela, const QString& id, const QString& evento,
                                   const QString& descricao) {
  // the queue's tables hold no right of their own: the act that empties one leaves its trail here
  return database()->transaction([&](DatabaseTransaction& tx) {
    const DbRows linhas = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
    if (linhas.isEmpty()) return false;
    const DbRow& linha = linhas.first();
    tx.remove(tabela, QStringLiteral("id = ?"), {id});
    const AuditContext quem = AuditContext::current();
    AuditLogFields f;
    f.acao = QStringLiteral("DELETE");
    f.evento = evento;
    f.modulo = QStringLiteral("SINCRONIZACAO");
    // The tables this serves name their columns differently: entity and entity_id, or else tabela
    // and registro_id. The second name is used only where the row has no column of the first.
    f.entidadeTipo = linha.value(QStringLiteral("entity"), linha.value(QStringLiteral("tabela"))).toString();
    f.entidadeId = linha.value(QStringLiteral("entity_id"), linha.value(QStringLiteral("registro_id"))).toString();
    f.descricao = descricao;
    f.empresaId = quem.empresaId();
    f.filialId = quem.filialId();
    f.usuarioId = quem.usuarioId();
    f.usuarioNome = quem.usuarioNome();
    // The whole row as it stood before the deletion, so the trail still tells what was discarded.
    f.beforeJson = AuditJson::dump(AuditJson::fromVariant(QVariant(QVariantMap(linha))));
    tx.insert(QStringLiteral("audit_logs"), AuditLogModel(std::move(f)).toMap());
    return true;
  });
}

// Removes only the entry of the queue; the local record it speaks of is not touched.
void SyncService::excluirPendencia(const QString& id) {
  removerComTrilha(QStringLiteral("sync_outbox"), id, QStringLiteral("SYNC_PENDENCIA_DESCARTADA"),
                   QStringLiteral("Pendência da sincronização descartada: a alteração não será enviada ao servidor."));
  log(QStringLiteral("[OUTBOX] Pendência ") + id + QStringLiteral(" removida manualmente da fila."));
  atualizarContadorPendentes();
  notificar();
}

void SyncService::reprocessarPendencia(const QString& id) {
  // Attempts and retry time are cleared along with the status; with next_attempt_at left in place
  // the entry would still have its back-off to wait out.
  database()->rawUpdate(QStringLiteral("UPDATE sync_outbox SET status = 'PENDING', attempts = 0, last_error = NULL, "
                                       "next_attempt_at = NULL WHERE id = ?"),
                        {id});
  log(QStringLiteral("[OUTBOX] Pendência ") + id + QStringLiteral(" resetada para reenvio imediato."));
  // If a cycle is already running this call does nothing, and the entry waits in the queue as
  // PENDING.
  sincronizarCompleto();
}

void SyncService::reprocessarTodasPendencias() {
  // A copy: taking a name out here leaves the shared list of the cycle as it is.
  QStringList locais = tabelasSomenteLocais();
  locais.removeAll(QStringLiteral("cashier_payment_preferences"));
  database()->transaction([&](DatabaseTransaction& tx) {
    tx.rawDelete(QStringLiteral("DELETE FROM sync_outbox WHERE entity IN (%1)").arg(marcasNoCiclo(locais.size())),
                 argsNoCiclo(locais));
    // a conflict is an edit the pull already superseded: sending it again would make it win
    tx.rawUpdate(
        QStringLiteral("UPDATE sync_outbox SET status = 'PENDING', attempts = 0, next_attempt_at = NULL "
                       "WHERE status NOT IN ('SYNCED', 'CONFLICT')"));
  });
  log(QStringLiteral("[OUTBOX] Todas as pendências foram resetadas para PENDING."));
  reabrirDeadLetters();
  sincronizarCompleto();
}

void SyncService::sincronizacaoCompletaDesdeZero(
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // the whole company loaded again over the local data: first the company the server answers
  // for; another one's data only under the registered company's administrator, refused with the
  // cursor as it was, before anything is sent or written (the load asks the same door again with
  // the same release, and its grant leaves the row)
  const std::optional<QVariantMap> empresa = SyncBootstrapService::instance().empresaDoServidor(database());
  if (!empresa)
    log(QStringLiteral("[RESYNC][AVISO] Resumo do servidor indisponível: empresa dos dados não conferida."));
  // Filled in completely before passar is called: the kind of door, the administrator's release,
  // the local database and the company the server answers for. Without an answer from the server
  // the company goes in as an empty map.
  PortasDosDados::Pedido pedido;
  pedido.porta = PortasDosDados::Porta::baixarTudo;
  pedido.administrador = administrador;
  pedido.local = database();
  PortasDosDados::empresaDoServidor(pedido, empresa.value_or(QVariantMap{}));
  // No result is looked at, so a refusal must leave by exception; the reload below depends on this
  // call having returned.
  PortasDosDados::passar(pedido);
  // every table the central holds, this terminal's own rows included (the pull leaves them out),
  // by the road the reload after the wipe takes; then a cycle from the cursor the load names
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("ressincronização desde o início"));
  log(QStringLiteral("[RESYNC] Baixando todos os dados da empresa do servidor central..."));
  // Runs to its end on the calling thread before the cycle is started, so the cycle finds the
  // cursor the load has set.
  recarregarSobreOsDadosLocais(administrador);
  sincronizarCompleto();
}
