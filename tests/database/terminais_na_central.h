#pragma once

// Terminals of one company synchronising through the central server's stand-in (a process of its
// own): the first on the engine under test (a local file or a program-built server database), the
// others local files. What the sync engine tests share: opening, registering, pushing, pulling to
// the end of the server's log, closing.

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "banco_do_programa.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

struct TerminalNaCentral {
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

// The database of a terminal called `nome`, pointed at the stand-in: a local file of the made-once
// model, or, for a server engine, the program's own database of this run.
inline std::shared_ptr<Database> abrirTerminalNaCentral(DatabaseType tipo, const QTemporaryDir& dir,
                                                        const QString& nome, const QString& urlCentral) {
  const QString prefs = dir.filePath(QStringLiteral("prefs-") + nome);
  if (tipo == DatabaseType::sqlite) return BancoModelo::abrirTerminal(dir.filePath(nome + ".db"), prefs, urlCentral);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs);
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  auto db = bancoDoPrograma(tipo, {});
  const auto preparo = preparoDoTeste();
  ConfiguracaoRepository(db).set(QStringLiteral("saas_api_url"), urlCentral);
  return db;
}

// Its sync service and queue, with the tests' time limits and the shared breaker.
inline void servicoNaCentral(TerminalNaCentral& t, SyncCircuitBreaker& breaker) {
  t.sync = std::make_unique<SyncService>(t.db);
  t.sync->carregarContextoLocal();
  SyncService::TemposLimite tempos;
  tempos.pushMs = tempos.registroMs = tempos.pullMs = 5000;
  t.sync->definirTemposLimite(tempos);
  t.sync->usarCircuitBreaker(&breaker);
  t.fila = std::make_unique<SyncOutboxPort>(*t.sync);
}

// Its sync service, registered with the stand-in as "Caixa <nome>".
inline void iniciarNaCentral(TerminalNaCentral& t, const QString& nome, SyncCircuitBreaker& breaker) {
  servicoNaCentral(t, breaker);
  t.sync->definirContextoEmpresa("12.345.678/0001-90", DescarteNaoEnviados::permitir);
  ASSERT_TRUE(t.sync->registrarTerminal(t.sync->deviceId(), "Caixa " + nome, "STORE-001", t.sync->tenantId(), "Loja"))
      << t.sync->logs().join('\n').toStdString();
  // a server database of the run may hold a cursor of another test's stand-in
  const auto preparo = preparoDoTeste();
  ConfiguracaoRepository(t.db).set("last_server_cursor", "0");
}

// A terminal joining after the others wrote: a fresh local file registered with the stand-in and
// filled by the first load, as the first-access screen runs it.
inline void carregarTerminalTardio(TerminalNaCentral& t, const QTemporaryDir& dir, const QString& nome,
                                   const QString& urlCentral, SyncCircuitBreaker& breaker) {
  t.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir, nome, urlCentral);
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(t, nome, breaker));
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, t.db))
      << t.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
}

// One push of everything queued, at once (no back-off left to wait).
inline void empurrarNaCentral(TerminalNaCentral& t, ManualClock& relogio) {
  relogio.advanceSecs(600);
  {
    const auto preparo = preparoDoTeste();
    t.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
  }
  ASSERT_TRUE(t.sync->executarPush()) << t.sync->logs().join('\n').toStdString();
}

// Pulls until the terminal's cursor stands at the end of the server's log.
inline void puxarAteOFimNaCentral(TerminalNaCentral& t, CentralServerProcesso& servidor, ManualClock& relogio) {
  qint64 fim = 0;
  for (const QVariant& m : servidor.mudancas(t.sync->tenantId()))
    fim = std::max(fim, m.toMap().value("seq").toLongLong());
  for (int i = 0; i < 20; ++i) {
    relogio.advanceSecs(600);
    if (t.sync->executarPull() && t.sync->obterUltimoCursor() == fim) return;
  }
  FAIL() << "o terminal não chegou ao fim do registro do servidor\n" << t.sync->logs().join('\n').toStdString();
}

// A store, its main warehouse and a product on a terminal, under the ids the caller gives every
// terminal, as rows a first load would have left there.
inline void semearLojaArmazemProduto(Database& db, const QString& loja, const QString& armazem, const QString& produto,
                                     const QString& nomeLoja, const QString& descricao) {
  const auto preparo = preparoDoTeste();
  db.insert("filiais", {{"id", loja},
                        {"empresa_id", "empresa-principal"},
                        {"nome", nomeLoja},
                        {"criado_em", "2026-12-01T08:00:00.000Z"}});
  db.insert("armazens", {{"id", armazem},
                         {"empresa_id", "empresa-principal"},
                         {"filial_id", loja},
                         {"codigo", "ARM001"},
                         {"nome", "Principal"},
                         {"tipo", "PRINCIPAL"},
                         {"is_padrao", 1},
                         {"ativo", 1},
                         {"criado_em", "2026-12-01T08:00:00.000Z"}});
  QVariantMap p{{"id", produto},
                {"codigo_interno", produto.right(12)},
                {"descricao", descricao},
                {"preco_venda_centavos", 1000},
                {"estoque", 0.0},
                {"criado_em", "2026-12-01T08:00:00.000Z"},
                {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
  for (const auto& [coluna, valor] : {std::pair{"unidade", "UN"},
                                      {"tipo_produto", "MERCADORIA"},
                                      {"origem", "0"},
                                      {"cfop_padrao", "5102"},
                                      {"csosn_cst", "102"},
                                      {"unidade_tributavel", "UN"}})
    p.insert(QString::fromLatin1(coluna), QString::fromLatin1(valor));
  db.insert("produtos", p);
}

inline void fecharTerminaisNaCentral(std::initializer_list<TerminalNaCentral*> terminais) {
  for (TerminalNaCentral* t : terminais) {
    t->fila.reset();
    t->sync.reset();
    if (t->db) t->db->close();
    t->db.reset();
  }
}
