// The clean resynchronisation of SyncService: the outbox and the local business tables emptied
// in one transaction, the pull cursor back at 0, the default customer ensured, then the complete
// load of every table the central holds. Unsent local changes refuse it, as they refuse a company
// switch: a sale not yet on the server would otherwise be lost. "Baixar todos os dados" reloads
// through the same complete load, over the local data, once everything unsent went out.
#include <QCryptographicHash>

#include <QDateTime>
#include <QSet>
#include <QThread>
#include "core/database/escopo_de_operacao.h"

#include <chrono>
#include <functional>
#include <utility>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_pendencias.h"
#include "core/utils/date_formatter.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"

namespace {

QString mensagemRessincronizacaoRecusada(qint64 quantidade) {
  const QString qtd = quantidade == 1
                          ? QStringLiteral("1 alteração deste terminal ainda não foi enviada")
                          : QStringLiteral("%1 alterações deste terminal ainda não foram enviadas").arg(quantidade);
  return QStringLiteral("Ressincronização bloqueada: ") + qtd +
         QStringLiteral(
             " ao servidor central e seriam perdidas ao limpar os dados locais. Sincronize antes de ressincronizar, "
             "ou confirme o descarte dessas alterações.");
}

// The received-event mark of a kept row: a digest, since the servers keep event ids to 64 characters.
QString eventoMantido(const QString& tabela, const QString& id) {
  return QStringLiteral("ressinc:") +
         QString::fromLatin1(
             QCryptographicHash::hash((tabela + QLatin1Char(':') + id).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// How long a cycle already running may keep the clean resynchronisation waiting.
constexpr auto kEsperaCiclo = std::chrono::seconds(120);

}  // namespace

// The batched first load over the cleared base: every table the central's summary names, at
// its cursor, whichever terminal sent the rows (the pull leaves this terminal's own out, and
// before the wipe they were here). Nothing is kept as done unless it finished.
void SyncService::recarregarCompleta(const std::shared_ptr<Database>& db, QStringList& naoTrazidas, bool baixarTudo,
                                     const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  {
    // a finished or stopped load of before the clear would be resumed, not done again
    const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("ressincronização"));
    if (db->hasTable(QStringLiteral("sync_state"))) db->remove(QStringLiteral("sync_state"));
  }
  SyncBootstrapService::OpcoesCarga opcoes;
  opcoes.semearAdministrador = false;
  opcoes.naoTrazidas = &naoTrazidas;
  opcoes.baixarTudo = baixarTudo;
  if (!SyncBootstrapService::instance().executarBootstrapEmLotes({}, db, administrador, opcoes)) {
    QString motivo;
    try {
      const DbRows r = db->rawQuery(QStringLiteral("SELECT last_error FROM sync_state LIMIT 1"));
      if (!r.isEmpty()) motivo = r.first().value(QStringLiteral("last_error")).toString().trimmed();
    } catch (const std::exception&) {
    }
    log(QStringLiteral("[CLEAN-SYNC] A carga completa não terminou: ") + motivo);
    setStatus(SyncStatusState::error);
    throw AppException(QStringLiteral("Os dados da empresa não vieram completos do servidor central") +
                       (motivo.isEmpty() ? QString() : QStringLiteral(" (") + motivo + QLatin1Char(')')) +
                       QStringLiteral(". Tente a sincronização novamente."));
  }
  if (!naoTrazidas.isEmpty())
    log(QStringLiteral("[CLEAN-SYNC] O servidor central não trouxe: ") + naoTrazidas.join(QStringLiteral(", ")));
  {
    const qint64 c = obterUltimoCursor();
    std::lock_guard lock(mutex_);
    ultimoCursor_ = c;
  }
  setStatus(SyncStatusState::upToDate);
  notificar();
}

void SyncService::tomarVezExclusiva(const QString& oQue) {
  const auto limite = std::chrono::steady_clock::now() + kEsperaCiclo;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!sincronizando_) {
        sincronizando_ = true;
        return;
      }
    }
    if (std::chrono::steady_clock::now() > limite)
      throw AppException(QStringLiteral("Uma sincronização em andamento não terminou. Tente %1 novamente.").arg(oQue));
    QThread::msleep(50);
  }
}

void SyncService::recarregarSobreOsDadosLocais(
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  cancelarTimers();
  tomarVezExclusiva(QStringLiteral("baixar todos os dados"));
  auto liberar = [this] {
    {
      std::lock_guard lock(mutex_);
      sincronizando_ = false;
    }
    ajustarTimerAdaptativo();
  };
  try {
    auto db = database();
    // the load writes the central's rows over the local ones: what this terminal has not sent
    // goes out first, or the reload waits for it
    const auto naoEnviadas = [&] {
      return db
          ->firstIntValue(QStringLiteral(
              "SELECT COUNT(*) FROM sync_outbox WHERE status IS NULL OR status IN ('PENDING', 'ERROR', 'SENDING')"))
          .value_or(0);
    };
    // each round sends a batch; one that sends nothing ends the tries
    for (qint64 antes = naoEnviadas(), i = 0; antes > 0 && i < 50; ++i) {
      if (!executarPush()) break;
      const qint64 agora = naoEnviadas();
      if (agora >= antes) break;
      antes = agora;
    }
    if (const qint64 restam = naoEnviadas(); restam > 0) {
      log(QStringLiteral("[RESYNC] Baixar todos os dados recusado: %1 alteração(ões) não enviada(s).").arg(restam));
      throw AppException(
          QStringLiteral("Não foi possível baixar todos os dados: %1 e %2 pelos dados do servidor. "
                         "Sincronize até que tudo seja enviado e tente de novo. Nenhum dado foi alterado.")
              .arg(restam == 1 ? QStringLiteral("1 alteração deste terminal ainda não foi enviada ao servidor central")
                               : QStringLiteral("%1 alterações deste terminal ainda não foram enviadas ao servidor "
                                                "central")
                                     .arg(restam),
                   restam == 1 ? QStringLiteral("seria substituída") : QStringLiteral("seriam substituídas")));
    }
    setStatus(SyncStatusState::syncing);
    // the load starts by forgetting the first load's state; a load that does not finish gives it back
    const DbRows estado = db->hasTable(QStringLiteral("sync_state"))
                              ? db->rawQuery(QStringLiteral("SELECT * FROM sync_state"))
                              : DbRows{};
    try {
      QStringList naoTrazidas;
      recarregarCompleta(db, naoTrazidas, true, administrador);
    } catch (...) {
      try {
        const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("ressincronização"));
        db->transaction([&](DatabaseTransaction& tx) {
          tx.remove(QStringLiteral("sync_state"));
          for (const DbRow& r : estado) tx.insert(QStringLiteral("sync_state"), r);
        });
      } catch (const std::exception& e) {
        log(QStringLiteral("[RESYNC] Estado da carga inicial não restaurado: ") + AppException::mensagemDe(e));
      }
      throw;
    }
  } catch (...) {
    liberar();
    throw;
  }
  liberar();
}

// The stock movements stay: they are the history the server already holds, and the load that
// follows brings the stock they add up to, not the movements.
const QStringList& SyncService::tabelasRessincronizacao() {
  static const QStringList t = {QStringLiteral("ordem_servico_itens"),
                                QStringLiteral("ordens_servico"),
                                QStringLiteral("devolucao_itens"),
                                QStringLiteral("devolucoes_venda"),
                                QStringLiteral("venda_itens"),
                                QStringLiteral("venda_pagamentos"),
                                QStringLiteral("produto_embalagens"),
                                QStringLiteral("contas_receber"),
                                QStringLiteral("vendas"),
                                QStringLiteral("produtos"),
                                QStringLiteral("categorias"),
                                QStringLiteral("clientes"),
                                QStringLiteral("fornecedores")};
  return t;
}

QStringList SyncService::limparERessincronizarPorCnpj(DescarteNaoEnviados descarte, RecargaDaEmpresa recarga) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("ressincronização"));
  cancelarTimers();
  // a cycle already running ends first: it would write into the tables being emptied
  tomarVezExclusiva(QStringLiteral("a ressincronização"));
  bool comFlag = true;  // the older load's fallback cycle takes the flag itself
  auto liberar = [this, &comFlag] {
    if (comFlag) {
      std::lock_guard lock(mutex_);
      sincronizando_ = false;
    }
    ajustarTimerAdaptativo();
  };

  const SyncStatusState statusAnterior = status();
  bool limpo = false;
  QStringList naoTrazidas;
  try {
    auto db = database();
    const QString tenant = tenantId();
    log(QStringLiteral("[CLEAN-SYNC] Limpando registros locais para ressincronização limpa do CNPJ ") + tenant +
        QStringLiteral("..."));
    setStatus(SyncStatusState::syncing);

    // which tables exist is known before the transaction: a failed statement ends a server one
    QSet<QString> existentes;
    try {
      QStringList procurar = tabelasRessincronizacao();
      procurar << QStringLiteral("sync_outbox") << QStringLiteral("sync_dead_letter")
               << QStringLiteral("sync_processed_events") << QStringLiteral("sync_versoes_base")
               << QStringLiteral("sync_fusoes_referencias");
      for (const QString& t : procurar) {
        if (db->hasTable(t)) existentes.insert(t);
      }
    } catch (const std::exception& e) {
      log(QStringLiteral("[CLEAN-SYNC] Falha ao ler as tabelas locais: ") + AppException::mensagemDe(e));
      throw AppException(
          QStringLiteral("Não foi possível ler as tabelas locais para a ressincronização. Nenhum dado "
                         "foi apagado."));
    }
    const bool podeDescartar = descarte == DescarteNaoEnviados::permitir || tenantProvisorio(tenant);
    // the synchronised tables the clear keeps, with the key the scan of local tables reads: their
    // rows are on the server already (or their loss was confirmed), and with the outbox and the
    // received events gone the scan would send them again as this terminal's new rows
    QList<std::pair<QString, QString>> mantidas;
    if (existentes.contains(QStringLiteral("sync_processed_events"))) {
      for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
        const QString t = def.localTable.trimmed();
        if (t.isEmpty() || tabelasRessincronizacao().contains(t)) continue;
        bool repetida = false;
        for (const auto& m : mantidas) repetida = repetida || m.first == t;
        if (repetida) continue;
        try {
          if (!db->hasTable(t)) continue;
          const QSet<QString> colunas = DatabaseMigrations::_getTableColumns(*db, t);
          for (const char* c : {"id", "sync_id", "codigo", "numero_venda", "chave_acesso"}) {
            if (colunas.contains(QString::fromLatin1(c))) {
              mantidas.append({t, QString::fromLatin1(c)});
              break;
            }
          }
        } catch (const std::exception& e) {
          log(QStringLiteral("[CLEAN-SYNC] Falha ao ler as tabelas locais: ") + AppException::mensagemDe(e));
          throw AppException(
              QStringLiteral("Não foi possível ler as tabelas locais para a ressincronização. Nenhum dado "
                             "foi apagado."));
        }
      }
    }

    // only SQLite knows this PRAGMA, and only outside a transaction; the servers skip it
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    qint64 descartadas = 0;
    QString falha;  // logged after the transaction: listeners must not run inside it
    try {
      db->transaction([&](DatabaseTransaction& tx) {
        // counted in the transaction that deletes, so nothing queued meanwhile is lost unseen
        descartadas = SyncPendencias::contarNaoEnviadas(tx, existentes);
        if (descartadas > 0 && !podeDescartar) throw AppException(mensagemRessincronizacaoRecusada(descartadas));
        // any failure below rolls everything back: a half-emptied base is worse than none
        auto etapa = [&](const QString& oQue, const std::function<void()>& trabalho) {
          try {
            trabalho();
          } catch (const std::exception& e) {
            falha = QStringLiteral("[CLEAN-SYNC] Falha ao limpar ") + oQue + QStringLiteral(": ") +
                    AppException::mensagemDe(e);
            throw AppException(QStringLiteral("Não foi possível limpar os dados locais para a ressincronização (%1). "
                                              "Nenhum dado foi apagado.")
                                   .arg(oQue));
          }
        };
        etapa(QStringLiteral("fila de envio"), [&] {
          if (existentes.contains(QStringLiteral("sync_outbox"))) tx.remove(QStringLiteral("sync_outbox"));
          if (existentes.contains(QStringLiteral("sync_dead_letter"))) tx.remove(QStringLiteral("sync_dead_letter"));
        });
        // the pull from the start must apply the server's changes again, not skip them as seen
        etapa(QStringLiteral("eventos recebidos"), [&] {
          if (!existentes.contains(QStringLiteral("sync_processed_events"))) return;
          tx.remove(QStringLiteral("sync_processed_events"));
          const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
          for (const auto& [tabela, chave] : mantidas) {
            for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT %1 AS chave FROM %2").arg(chave, tabela))) {
              const QString id = r.value(QStringLiteral("chave")).toString().trimmed();
              if (id.isEmpty()) continue;
              tx.insert(QStringLiteral("sync_processed_events"),
                        {{QStringLiteral("event_id"), eventoMantido(tabela, id)},
                         {QStringLiteral("entity"), tabela},
                         {QStringLiteral("entity_id"), id},
                         {QStringLiteral("operation"), QStringLiteral("RESSINCRONIZACAO")},
                         {QStringLiteral("processed_at"), agora}},
                        ConflictAlgorithm::Ignore);
            }
          }
        });
        // the emptied tables come back from the server: their agreed rows with them, and their rows
        // name what the server holds, so what a merge had moved in them is past
        for (const auto& limpeza : {std::pair{"versões acordadas", "sync_versoes_base"},
                                    std::pair{"referências das fusões", "sync_fusoes_referencias"}}) {
          const QLatin1String tabela(limpeza.second);
          etapa(QString::fromUtf8(limpeza.first), [&] {
            if (!existentes.contains(tabela)) return;
            QStringList marcas;
            QVariantList args;
            for (const QString& t : tabelasRessincronizacao()) {
              marcas << QStringLiteral("?");
              args << t;
            }
            tx.rawDelete(
                QStringLiteral("DELETE FROM %1 WHERE tabela IN (%2)").arg(tabela, marcas.join(QStringLiteral(", "))),
                args);
          });
        }
        etapa(QStringLiteral("cursor"), [&] {
          tx.insert(QStringLiteral("configuracoes"),
                    {{QStringLiteral("chave"), QStringLiteral("last_server_cursor")},
                     {QStringLiteral("valor"), QStringLiteral("0")}},
                    ConflictAlgorithm::Replace);
        });
        for (const QString& tabela : tabelasRessincronizacao()) {
          if (!existentes.contains(tabela)) continue;
          etapa(QStringLiteral("tabela %1").arg(tabela), [&] { tx.remove(tabela); });
        }
      });
    } catch (const AppException&) {
      db->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
      if (!falha.isEmpty()) log(falha);
      if (descartadas > 0 && !podeDescartar) {
        log(QStringLiteral("[CLEAN-SYNC] Ressincronização recusada: %1 alteração(ões) local(is) não enviada(s).")
                .arg(descartadas));
      }
      throw;
    } catch (...) {
      db->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
      throw;
    }
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    limpo = true;
    if (descartadas > 0)
      log(QStringLiteral("[CLEAN-SYNC] %1 alteração(ões) não enviada(s) descartada(s).").arg(descartadas));

    try {
      ClientePadraoService(db).ensureClientePadrao();
      ClientePadraoService::instance().limparCache();
    } catch (const std::exception& e) {
      log(QStringLiteral("[CLEAN-SYNC] Aviso ao garantir o cliente padrão: ") + AppException::mensagemDe(e));
    }
    if (recarga == RecargaDaEmpresa::completa) {
      log(QStringLiteral("[CLEAN-SYNC] Base pronta. Iniciando a carga completa do servidor para ") + tenant +
          QStringLiteral("..."));
      recarregarCompleta(db, naoTrazidas);
    } else {
      log(QStringLiteral("[CLEAN-SYNC] Base pronta. Iniciando BOOTSTRAP do servidor para ") + tenant +
          QStringLiteral("..."));
      if (!executarBootstrap()) {
        log(QStringLiteral("[CLEAN-SYNC] Bootstrap falhou, tentando pull incremental..."));
        {
          std::lock_guard lock(mutex_);
          sincronizando_ = false;
          comFlag = false;
        }
        executarCiclo();
      }
    }
  } catch (...) {
    // a clear that did not happen leaves the state as it was
    if (!limpo) setStatus(statusAnterior);
    liberar();
    throw;
  }
  liberar();
  return naoTrazidas;
}
