// The synchronisation screen: what it shows for each state of the sync service (a table of
// cases over the screen's model), and the screen itself on a real SQLite file with a sync
// service over it, the central server's stand-in process on 127.0.0.1 where a cycle must reach
// it: its loads, tabs, queue actions, log and dialogs.
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>

#include "core/database/database_helper.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "doubles/central_server_processo.h"
#include "models/local_conta_model.h"
#include "providers/financeiro_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_modelo.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "screens/main_layout/module_registry.h"
#include "screenshot.h"
#include "services/auth/porta_de_senha.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_conflitos.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

using namespace SincronizacaoModelo;

// The key doubles as the local table name, and the server name gets a "_srv" suffix, so a search
// for "_SRV" can match through the server table and through nothing else. The fields not set here
// keep their defaults. The pending count is the one that statusEntidade and caixasResumo read
// further down.
SyncEntityDefinition entidade(const QString& key, const QString& label, const QString& modulo, qint64 pendentes = 0) {
  SyncEntityDefinition e;
  e.key = key;
  e.label = label;
  e.localTable = key;
  e.serverEntity = key + QStringLiteral("_srv");
  e.moduleGroup = modulo;
  e.pendingCount = pendentes;
  return e;
}

// ---- the model: what each state of the service shows ---------------------------------

TEST(SincronizacaoModeloTest, KpiCardsFollowTheServiceAndTheFirstLoad) {
  // The last member has a default, so a row that leaves it out describes a service with no cycle
  // outcome on record. An absent bootstrap means the diagnostic has not loaded yet, which is a
  // different input from a loaded one that says "Falhou", although both end as "Pendente" with the
  // badge "Incompleto".
  struct Caso {
    const char* nome;
    SyncStatusState status;
    int pendentes;
    std::optional<QString> bootstrap;
    QStringList valores;  // value of each of the five cards
    QStringList selos;
    ResultadoCiclo resultado = ResultadoCiclo::nenhum;
  };
  // nothing is "Online", "Sincronizado" or "Em dia" before a cycle said so
  const QList<Caso> casos = {
      {"antes de carregar",
       SyncStatusState::idle,
       0,
       std::nullopt,
       {"Pendente", "Aguardando", "Não verificado", "0", "—"},
       {"Incompleto", "Duração: 1s", "Aguardando", "Fila vazia", "Não verificado"}},
      {"carga falhou, fila grande",
       SyncStatusState::syncing,
       4567,
       QStringLiteral("Falhou"),
       {"Pendente", "Aguardando", "Não verificado", "4.567", "—"},
       {"Incompleto", "Duração: 1s", "Aguardando", "Fila ativa", "Não verificado"}},
      {"erro depois de conectar não é desconectado",
       SyncStatusState::error,
       1,
       QStringLiteral("Concluído"),
       {"Concluída", "Aguardando", "Conectado", "1", "—"},
       {"Pronto", "Duração: 1s", "Online", "Fila ativa", "Não verificado"},
       ResultadoCiclo::incompleto},
      {"offline",
       SyncStatusState::offline,
       0,
       QStringLiteral("Concluído"),
       {"Concluída", "Aguardando", "Desconectado", "0", "—"},
       {"Pronto", "Duração: 1s", "Offline", "Fila vazia", "Não verificado"}},
      {"sem conexão guardada, em nova sessão",
       SyncStatusState::idle,
       33,
       QStringLiteral("Concluído"),
       {"Concluída", "Aguardando", "Desconectado", "33", "—"},
       {"Pronto", "Duração: 1s", "Offline", "Fila ativa", "Não verificado"},
       ResultadoCiclo::semConexao},
      {"ciclo concluído",
       SyncStatusState::upToDate,
       0,
       QStringLiteral("Concluído"),
       {"Concluída", "Aguardando", "Conectado", "0", "0"},
       {"Pronto", "Duração: 1s", "Online", "Sincronizado", "Em dia"},
       ResultadoCiclo::sucesso},
  };
  // Each case starts from a fresh Retrato, so nothing set for one row leaks into the next. No row
  // sets a cycle length, which is why all of them expect "Duração: 1s": the card lifts an unset
  // duration of 0 to 1, while the history line, tested further down, prints the raw "Duração: 0s".
  for (const Caso& c : casos) {
    Retrato r;
    r.status = c.status;
    r.pendentes = c.pendentes;
    r.resultado = c.resultado;
    std::optional<BootstrapDiagnosticInfo> d;
    // The optional stays empty unless the case names a state, because cartoesKpi takes "not
    // loaded" as an empty optional and not as a diagnostic with a blank state.
    if (c.bootstrap) {
      d = BootstrapDiagnosticInfo{};
      d->estadoBootstrap = *c.bootstrap;
    }
    const auto k = cartoesKpi(r, d);
    // A wrong number of cards ends the test here, before anything is compared by position. The two
    // list comparisons below are EXPECTs, so one wrong row does not hide the results of the rows
    // after it.
    ASSERT_EQ(k.size(), 5) << c.nome;
    QStringList valores, selos;
    for (const auto& x : k) {
      valores << x.valor;
      selos << x.selo;
    }
    EXPECT_EQ(valores, c.valores) << c.nome;
    EXPECT_EQ(selos, c.selos) << c.nome;
  }
  // From here one Retrato is changed step by step and the fields add up: by the last check it
  // still carries the 3 pending records, the 7 seconds and the last synchronisation set in
  // between. The cards are read by position: 0 first load, 1 last synchronisation, 2 server, 3
  // queue.
  Retrato r;
  const auto antes = cartoesKpi(r, std::nullopt);
  EXPECT_EQ(antes[1].subtitulo, "Nunca executada");
  EXPECT_EQ(antes[2].tom, Tom::neutro);
  r.status = SyncStatusState::offline;
  r.pendentes = 3;
  r.duracaoUltimoCiclo = 7;
  // The value is the current moment because the card writes "Hoje, " for a synchronisation of the
  // present day. The check below compares that prefix and leaves out the time, which differs from
  // run to run.
  r.ultimaSincronizacao = QDateTime::currentDateTime();
  const auto depois = cartoesKpi(r, std::nullopt);
  EXPECT_TRUE(depois[1].valor.startsWith("Hoje, ")) << depois[1].valor.toStdString();
  EXPECT_EQ(depois[1].subtitulo, "Concluída com sucesso");
  EXPECT_EQ(depois[1].selo, "Duração: 7s");
  EXPECT_EQ(depois[2].tom, Tom::vermelho);
  EXPECT_EQ(depois[3].tom, Tom::laranja);
  EXPECT_EQ(depois[0].tom, Tom::amarelo);
  // a terminal the server refuses is not shown as connected
  r.status = SyncStatusState::error;
  // The status is still error here, the same as in the table row that shows "Conectado". What
  // changes the server card to "Acesso recusado" is this text being present, and the card repeats
  // it word for word as its subtitle.
  r.recusaAutorizacao = QStringLiteral("O servidor recusou as credenciais deste terminal (HTTP 401) no recebimento.");
  const auto recusado = cartoesKpi(r, std::nullopt);
  EXPECT_EQ(recusado[2].valor, "Acesso recusado");
  EXPECT_EQ(recusado[2].subtitulo, *r.recusaAutorizacao);
  EXPECT_EQ(recusado[2].tom, Tom::vermelho);
  // The last synchronisation is still set, so the card has a date to show, but the newest outcome
  // is now a failure to connect. The subtitle must follow that outcome: the same data without it
  // gave "Concluída com sucesso" above.
  r.resultado = ResultadoCiclo::semConexao;
  EXPECT_EQ(cartoesKpi(r, std::nullopt)[1].subtitulo, "Último ciclo não concluído");
}

TEST(SincronizacaoModeloTest, LastCycleOutcomeIsTheNewestStoredEndingEntry) {
  // The entries are built without a date, so resultadoDosItens has to take their age from their
  // place in the list. The texts go through fromUtf8 because they carry accents, and the
  // descriptions are what tell an ending entry from a start or a connection.
  auto item = [](const char* tipo, const char* descricao, const char* detalhes = "") {
    SyncLogItem i;
    i.tipo = QString::fromUtf8(tipo);
    i.descricao = QString::fromUtf8(descricao);
    i.detalhes = QString::fromUtf8(detalhes);
    return i;
  };
  const SyncLogItem inicio = item("INFO", "Iniciando sincronização");
  const SyncLogItem ok = item("SUCESSO", "Sincronização concluída");
  const SyncLogItem conexao = item("SUCESSO", "Conexão estabelecida");
  const SyncLogItem semRede = item("ERRO", "Falha na conexão", "Servidor indisponível");
  const SyncLogItem quebra = item("ERRO", "Falha na sincronização", "HTTP 500");
  struct Caso {
    const char* nome;
    QList<SyncLogItem> itens;  // newest first
    bool emCurso;
    ResultadoCiclo esperado;
    QString erro;
  };
  // The fifth row shows why a start entry matters. Its list is connection, start, success, start:
  // the newest cycle has no ending of its own, and the success belongs to the cycle before it, so
  // the answer is incompleto. With a cycle in progress the same two newest entries are passed
  // over, and the earlier cycle's failure to connect is the answer.
  const QList<Caso> casos = {
      {"nada guardado", {}, false, ResultadoCiclo::nenhum, {}},
      {"concluído", {ok, conexao, inicio}, false, ResultadoCiclo::sucesso, {}},
      {"sem servidor depois de um bom",
       {semRede, inicio, ok, conexao, inicio},
       false,
       ResultadoCiclo::semConexao,
       "Servidor indisponível"},
      {"falhou no meio", {quebra, conexao, inicio}, false, ResultadoCiclo::falha, "HTTP 500"},
      // push or pull refused: the cycle ends with no entry of its own
      {"terminou sem concluir", {conexao, inicio, ok, inicio}, false, ResultadoCiclo::incompleto, {}},
      {"em curso mostra o anterior",
       {conexao, inicio, semRede, inicio},
       true,
       ResultadoCiclo::semConexao,
       "Servidor indisponível"},
  };
  for (const Caso& c : casos) {
    // A new string for each case, so an outcome without an error text has to leave it empty.
    // Sharing one string would let "Servidor indisponível" from an earlier row survive into a row
    // that expects nothing.
    QString erro;
    EXPECT_EQ(Retrato::resultadoDosItens(c.itens, c.emCurso, &erro), c.esperado) << c.nome;
    EXPECT_EQ(erro, c.erro) << c.nome;
  }
}

TEST(SincronizacaoModeloTest, StepBarAndActionCardFollowTheCycle) {
  using E = EstadoEtapa;
  // The step number alone does not settle the bar. Step 5 with the cycle running leaves the fifth
  // step active, and step 5 with the cycle over makes all five done. Step 0 means no step was
  // reached, with or without a failed cycle behind it.
  struct Caso {
    const char* nome;
    int etapa;
    bool rodando;
    QList<E> estados;
    QList<bool> conectores;  // after steps 1 to 4
    ResultadoCiclo resultado = ResultadoCiclo::nenhum;
  };
  const QList<Caso> casos = {
      {"antes do primeiro ciclo",
       0,
       false,
       {E::pendente, E::pendente, E::pendente, E::pendente, E::pendente},
       {false, false, false, false}},
      {"último ciclo sem conexão",
       0,
       false,
       {E::pendente, E::pendente, E::pendente, E::pendente, E::pendente},
       {false, false, false, false},
       ResultadoCiclo::semConexao},
      {"enviando",
       3,
       true,
       {E::concluida, E::concluida, E::ativa, E::pendente, E::pendente},
       {true, true, false, false}},
      {"depois de um ciclo bom",
       5,
       false,
       {E::concluida, E::concluida, E::concluida, E::concluida, E::concluida},
       {true, true, true, true},
       ResultadoCiclo::sucesso},
      {"ciclo começando",
       1,
       true,
       {E::ativa, E::pendente, E::pendente, E::pendente, E::pendente},
       {false, false, false, false}},
      {"finalizando",
       5,
       true,
       {E::concluida, E::concluida, E::concluida, E::concluida, E::ativa},
       {true, true, true, true}},
  };
  for (const Caso& c : casos) {
    Retrato r;
    r.etapaAtual = c.etapa;
    r.sincronizando = c.rodando;
    r.resultado = c.resultado;
    // A connector turns green once the step before it is done. With step 3 running, steps 1 and 2
    // are done and step 3 is active, so the connectors after 1 and 2 are green and those after 3
    // and 4 are not.
    const auto lista = etapas(r);
    ASSERT_EQ(lista.size(), 5);
    QList<E> estados;
    QList<bool> conectores;
    for (const auto& e : lista) {
      estados << e.estado;
      // There is nothing to the right of the fifth step, so its connector flag is left out and the
      // expected lists hold four values against five states.
      if (e.numero < 5) conectores << e.conectorVerde;
    }
    EXPECT_EQ(estados, c.estados) << c.nome;
    EXPECT_EQ(conectores, c.conectores) << c.nome;
  }
  // A second Retrato with no step and no cycle, read by list index: index 2 is step 3, the sending
  // one, whose legend is the sent total with a dot for thousands, so 12345 becomes "12.345
  // registros". It is changed to offline below and serves once more after the action card cases.
  Retrato r;
  r.totalEnviados = 12345;
  EXPECT_EQ(etapas(r)[2].tempo, "0s");  // the raw duration before any cycle
  EXPECT_EQ(etapas(r)[2].legenda, "12.345 registros");
  EXPECT_EQ(etapas(r)[0].legenda, "Aguardando");
  r.status = SyncStatusState::offline;
  r.resultado = ResultadoCiclo::semConexao;
  EXPECT_EQ(etapas(r)[0].legenda, "Servidor desconectado");
  EXPECT_EQ(etapas(r)[4].legenda, "Não concluída");

  // the action card tells the last cycle's outcome and the queue, never success by default
  struct CasoAcao {
    // The two counters come last with a default of 0, so a row that ends in "1" has one conflict,
    // and a row that ends in "0, 1" has no conflict and one record made live again.
    const char* nome;
    SyncStatusState status;
    ResultadoCiclo resultado;
    int pendentes;
    QString titulo;
    QString subtitulo;
    Tom tom;
    int conflitos = 0;
    int revividos = 0;
  };
  // The outcome is looked at before the queue. Without a connection, or after a failure, the card
  // is red with 0 records waiting as much as with 33. After a good cycle, a waiting record, a
  // conflict or a reactivation is enough to turn it orange. Green needs the good outcome with all
  // three counts at 0.
  const QList<CasoAcao> acoes = {
      {"nunca", SyncStatusState::idle, ResultadoCiclo::nenhum, 1, "Sincronização ainda não executada",
       "1 registro aguardando envio.", Tom::amarelo},
      {"offline", SyncStatusState::offline, ResultadoCiclo::semConexao, 33, "Servidor desconectado",
       "Sem conexão com o servidor. 33 registros aguardando envio.", Tom::vermelho},
      {"guardado sem conexão", SyncStatusState::idle, ResultadoCiclo::semConexao, 0, "Servidor desconectado",
       "Sem conexão com o servidor. Nenhum registro aguardando envio.", Tom::vermelho},
      {"falha", SyncStatusState::idle, ResultadoCiclo::falha, 2, "Sincronização não concluída",
       "A última sincronização não foi concluída: HTTP 500. 2 registros aguardando envio.", Tom::vermelho},
      {"concluído com fila", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 4, "Sincronização com pendências",
       "O último ciclo foi concluído; 4 registros aguardando envio.", Tom::laranja},
      {"concluído", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 0, "Sincronização concluída!",
       "O último ciclo enviou e recebeu todos os dados.", Tom::verde},
      // a field another terminal changed too waits to be looked at: never all synchronised
      {"concluído com conflito", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 0, "Sincronização com pendências",
       "O último ciclo foi concluído; 1 alteração em conflito com outro terminal na aba Pendências.", Tom::laranja, 1},
      {"concluído com fila e conflitos", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 2,
       "Sincronização com pendências",
       "O último ciclo foi concluído; 2 registros aguardando envio. 3 alterações em conflito com outro terminal na "
       "aba Pendências.",
       Tom::laranja, 3},
      // a record made live again is told as the pending tab tells it, not as a conflict
      {"concluído com reativação", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 0,
       "Sincronização com pendências",
       "O último ciclo foi concluído; 1 registro excluído aqui voltou a ficar ativo por um movimento de outro "
       "terminal, na aba Pendências.",
       Tom::laranja, 0, 1},
      {"concluído com conflito e reativações", SyncStatusState::upToDate, ResultadoCiclo::sucesso, 0,
       "Sincronização com pendências",
       "O último ciclo foi concluído; 1 alteração em conflito com outro terminal na aba Pendências. 2 registros "
       "excluídos aqui voltaram a ficar ativos por um movimento de outro terminal, na aba Pendências.",
       Tom::laranja, 1, 2},
  };
  for (const CasoAcao& c : acoes) {
    Retrato a;
    a.status = c.status;
    a.resultado = c.resultado;
    a.pendentes = c.pendentes;
    a.conflitos = c.conflitos;
    a.revividos = c.revividos;
    // The error text is filled for the failed outcome alone, whose subtitle quotes it: "não foi
    // concluída: HTTP 500". The other rows leave it empty, so their expected subtitles carry no
    // error.
    a.erroUltimoCiclo = c.resultado == ResultadoCiclo::falha ? QStringLiteral("HTTP 500") : QString();
    EXPECT_EQ(cartaoAcao(a).titulo, c.titulo) << c.nome;
    EXPECT_EQ(cartaoAcao(a).subtitulo, c.subtitulo) << c.nome;
    EXPECT_EQ(cartaoAcao(a).tom, c.tom) << c.nome;
    // The comparison works both ways: the reassuring note has to appear when the card is green and
    // has to be absent for every other tone. A note that calmed the user over an orange card would
    // fail here.
    EXPECT_EQ(notaResumo(a).titulo == "Tudo funcionando normalmente", c.tom == Tom::verde) << c.nome;
  }
  Retrato rodando;
  rodando.sincronizando = true;
  EXPECT_EQ(cartaoAcao(rodando).botaoPrincipal, "Sincronizando...");
  EXPECT_FALSE(cartaoAcao(rodando).botoesAtivos);
  // This is the offline Retrato from the step checks, so the assertion says that a missing server
  // does not disable the buttons. What disables them is a running cycle, as the two lines above
  // show.
  EXPECT_TRUE(cartaoAcao(r).botoesAtivos);
  // The tab at index 3 carries the pending count in its label. Index 6 is past the last tab, and
  // gives an empty label instead of reading out of range.
  EXPECT_EQ(rotuloAba(3, 7), "Pendências (7)");
  EXPECT_EQ(rotuloAba(6, 7), "");
}

TEST(SincronizacaoModeloTest, LogCardShowsMemoryLinesNewestFirstThenEarlierStoredEntriesOnce) {
  // The order of the tests inside iconeLog matters. The first line holds both "[ERRO]" and
  // "Sincronização concluída" and must get the success icon, so the success words are looked for
  // before the error tag.
  const struct {
    const char* linha;
    IconeLog icone;
  } icones[] = {
      {"[10:00:00] [ERRO] Sincronização concluída: x", IconeLog::sucesso},  // the first test wins
      {"[10:00:00] [SYNC][SUCESSO] ok", IconeLog::sucesso},
      {"[10:00:00] Falha na conexão", IconeLog::erro},
      {"[10:00:00] tentando novamente", IconeLog::alerta},
      {"[10:00:00] [ALERTA] disco", IconeLog::alerta},
      {"[10:00:00] erro minúsculo", IconeLog::info},  // case-sensitive
      {"[10:00:00] [PULL] página 1", IconeLog::info},
  };
  for (const auto& c : icones) EXPECT_EQ(iconeLog(QString::fromUtf8(c.linha)), c.icone) << c.linha;

  auto item = [](const QString& tipo, const QString& descricao, const QString& detalhes, const QDateTime& quando) {
    SyncLogItem i;
    i.tipo = tipo;
    i.descricao = descricao;
    i.detalhes = detalhes;
    i.dataHora = quando;
    return i;
  };
  // Two fixed dates, so the expected lines can be written out in full. A stored entry is shown
  // with day and month in front of its time, as in "[17/12 09:30:00]", while the lines of this
  // session carry the time alone.
  const QDateTime ontem(QDate(2026, 12, 17), QTime(9, 30, 0));
  const QDateTime hoje(QDate(2026, 12, 18), QTime(3, 0, 1));
  // this session wrote one typed entry (line and item); the stored ones of yesterday repeat its text
  const QStringList linhas = {"[03:00:00] [PUSH] lote 1", "[03:00:01] [INFO] Iniciando sincronização: Conectando"};
  // The first stored item is the same event as the second memory line, so it must appear once. The
  // second item has the same text but belongs to the day before, and must stay: equal text alone
  // does not make an entry a repeat.
  const QList<SyncLogItem> itens = {item("INFO", "Iniciando sincronização", "Conectando", hoje),
                                    item("INFO", "Iniciando sincronização", "Conectando", ontem),
                                    item("ERRO", "Falha na conexão", "Servidor indisponível", ontem)};
  // The memory lines arrive oldest first and come out reversed. The stored items arrive newest
  // first, keep their order and follow the memory lines. Two lines and three items give four rows,
  // because one item was already there as a line.
  EXPECT_EQ(linhasLogCard(linhas, itens),
            QStringList({"[03:00:01] [INFO] Iniciando sincronização: Conectando", "[03:00:00] [PUSH] lote 1",
                         "[17/12 09:30:00] [INFO] Iniciando sincronização: Conectando",
                         "[17/12 09:30:00] [ERRO] Falha na conexão: Servidor indisponível"}));
  EXPECT_TRUE(linhasLogCard({}, {}).isEmpty());
}

TEST(SincronizacaoModeloTest, PendingSentSummaryAndHistoryTexts) {
  // The null last_error is what a row without an error looks like when read from the table. The
  // subtitle then ends after the attempts, with its trailing space, and the comparison below is
  // exact, so that space is part of the expected text.
  const QVariantMap semErro = {
      {"id", "o1"},           {"entity", "clientes"}, {"entity_id", "c-1"},      {"operation", "INSERT"},
      {"status", "CONFLICT"}, {"attempts", 2},        {"last_error", QVariant()}};
  EXPECT_EQ(tituloPendencia(semErro), "clientes (ID: c-1)");
  EXPECT_EQ(subtituloPendencia(semErro), "Operação: INSERT • Tentativas: 2 ");
  QVariantMap comErro = semErro;
  comErro["status"] = "ERROR";
  comErro["last_error"] = "HTTP 500";
  EXPECT_EQ(subtituloPendencia(comErro), "Operação: INSERT • Tentativas: 2 • Erro: HTTP 500");
  // ERROR is the one status that marks a row as failed. CONFLICT may look like a failure, but it
  // gets the same treatment as a row that is waiting or being sent, and so does an empty status.
  for (const char* s : {"PENDING", "SENDING", "CONFLICT", ""})
    EXPECT_FALSE(pendenciaComErro({{"status", QString::fromLatin1(s)}})) << s;
  EXPECT_TRUE(pendenciaComErro(comErro));
  EXPECT_EQ(cabecalhoPendencias(3), "3 registros aguardando processamento.");
  EXPECT_EQ(cabecalhoPendencias(1), "1 registro aguardando processamento.");

  // A null synced_at still means the row was sent, so the text falls back to "Confirmado". A
  // stored time is shown as it stands in the row, with its "T" and "Z" and without conversion to
  // local time.
  EXPECT_EQ(subtituloEnviado({{"operation", "UPDATE"}, {"synced_at", QVariant()}}),
            "Operação: UPDATE • Sincronizado em: Confirmado");
  EXPECT_EQ(subtituloEnviado({{"operation", "UPDATE"}, {"synced_at", "2026-12-18T03:00:00Z"}}),
            "Operação: UPDATE • Sincronizado em: 2026-12-18T03:00:00Z");

  Retrato r;
  r.bytesEnviados = "0 KB";
  // Neither entity has anything pending, and still the box must say "0 de 2". An empty queue does
  // not count as synchronised until a cycle has completed.
  r.entidades = {entidade("a", "A", "Vendas"), entidade("b", "B", "Fiscal")};
  const auto caixas = caixasResumo(r);
  EXPECT_EQ(caixas[0].valor, "0 registros");
  EXPECT_EQ(caixas[1].valor, "0 registros");
  EXPECT_EQ(caixas[2].valor, "0 de 2");  // no completed cycle: none is synchronised
  EXPECT_EQ(caixas[2].detalhe, "0%");
  EXPECT_EQ(caixas[3].valor, "—");
  EXPECT_EQ(caixas[3].detalhe, "Nunca executada");
  EXPECT_EQ(tituloHistorico(r), "Último ciclo completo: Aguardando");
  EXPECT_EQ(subtituloHistorico(r), "Duração: 0s • Latência: 0ms • Enviados: 0 • Recebidos: 0");
  // Today's date with a fixed time, so the box can be compared exactly as "Concluída às 14:05:09"
  // on whichever day the test runs.
  r.ultimaSincronizacao = QDateTime(QDate::currentDate(), QTime(14, 5, 9));
  r.duracaoUltimoCiclo = 4;
  EXPECT_EQ(caixasResumo(r)[3].detalhe, "Concluída às 14:05:09");
  EXPECT_EQ(caixasResumo(r)[3].valor, "4 segundos");
  r.duracaoUltimoCiclo = 1;
  r.totalEnviados = 1;
  r.resultado = ResultadoCiclo::sucesso;
  // One of the two entities now has 2 pending records, and the outcome is a success. The one
  // without pending records counts as synchronised, which makes 1 of 2, or 50%. The duration and
  // sent total of 1 check the singular forms.
  r.entidades = {entidade("a", "A", "Vendas"), entidade("b", "B", "Fiscal", 2)};
  EXPECT_EQ(caixasResumo(r)[3].valor, "1 segundo");
  EXPECT_EQ(caixasResumo(r)[0].valor, "1 registro");
  EXPECT_EQ(caixasResumo(r)[2].valor, "1 de 2");
  EXPECT_EQ(caixasResumo(r)[2].detalhe, "50%");
}

TEST(SincronizacaoModeloTest, TablesTabFiltersByModuleAndSearchKeepingChipCounts) {
  // The list mixes the modules on purpose. Fiscal is first and last, so its count of 2 needs
  // grouping across the whole list, and the chip order shows that the first appearance decides.
  // The "nfe" entry has CTE in its label and not in its key, which the first search case relies
  // on.
  const QList<SyncEntityDefinition> todas = {
      entidade("cte", "Conhecimento de transporte", "Fiscal"), entidade("mesas", "Mesas", "Restaurante"),
      entidade("vendas", "Vendas", "Vendas", 3), entidade("pedidos", "Pedidos", "Restaurante"),
      entidade("nfe", "Notas (CTE relacionado)", "Fiscal")};
  const auto mods = modulos(todas);
  // Four chips: the one for everything plus Fiscal, Restaurante and Vendas. The check is an ASSERT
  // because the lines below index into the list.
  ASSERT_EQ(mods.size(), 4);
  EXPECT_EQ(mods[0].nome, "TODOS");
  EXPECT_EQ(mods[0].quantidade, 5);
  EXPECT_EQ(mods[1].nome, "Fiscal");  // first seen first
  EXPECT_EQ(mods[1].quantidade, 2);
  EXPECT_EQ(mods[2].nome, "Restaurante");
  EXPECT_EQ(mods[2].quantidade, 2);

  struct Caso {
    QString filtro;
    QString modulo;
    QStringList chaves;
  };
  // Search and module must both hold. "_SRV" matches the server table of all five entities, and
  // the module then narrows them to two. "mesas" matches one entity, which is not in Fiscal, so
  // nothing is left. A search made of spaces counts as no search. The results keep the order of
  // the full list.
  const QList<Caso> casos = {
      {"CTE", "TODOS", {"cte", "nfe"}},  // label or key, any case
      {"   ", "TODOS", {"cte", "mesas", "vendas", "pedidos", "nfe"}},
      {"_SRV", "Restaurante", {"mesas", "pedidos"}},  // server table
      {"mesas", "Fiscal", {}},
      {" restaurante ", "TODOS", {"mesas", "pedidos"}},  // module group, trimmed
      {"", "Inexistente", {}},
  };
  for (const Caso& c : casos) {
    QStringList chaves;
    for (const auto& e : filtrarEntidades(todas, c.filtro, c.modulo)) chaves << e.key;
    EXPECT_EQ(chaves, c.chaves) << c.filtro.toStdString() << " / " << c.modulo.toStdString();
  }
  EXPECT_EQ(contadorTabelas(2, 5), "2 de 5 tabelas");
  // The pending count is looked at before the flag: an entity with records waiting shows their
  // number whether the flag is true or false. Without any, true gives "Sincronizado" and false
  // gives "Não sincronizado".
  EXPECT_EQ(statusEntidade(todas[2], true), "3 pendentes");
  EXPECT_EQ(statusEntidade(todas[0], true), "Sincronizado");
  EXPECT_EQ(statusEntidade(todas[0], false), "Não sincronizado");
  EXPECT_EQ(statusEntidade(entidade("x", "X", "Vendas", 1), false), "1 pendente");
  EXPECT_EQ(rotuloFluxo(SyncDirection::somenteLocal), "Somente Local");
  EXPECT_EQ(nomeDirecao(SyncDirection::recebimento), "RECEBIMENTO");
  EXPECT_EQ(nomeEstrategia(SyncConflictStrategy::servidorAutoridade), "servidorAutoridade");
  const auto det = detalhesEntidade(todas[2]);
  EXPECT_EQ(det.last().valor, "Pendente");
  EXPECT_EQ(det[7].valor, "3");

  // written by one terminal, received by all: the screen says so; a card transaction stays this terminal's
  for (const char* chave : {"livro_caixa", "titulo_baixas", "fiscal_inutilizacao", "pagamento_transacoes"}) {
    SCOPED_TRACE(chave);
    // The definition comes from the real registry and not from the entidade helper, so this part
    // checks the entity descriptions the program ships with. The ASSERT that follows guards the
    // dereferences below it.
    const auto e = SyncRegistry::instance().obter(QString::fromLatin1(chave));
    ASSERT_TRUE(e);
    // Of the four keys, pagamento_transacoes is the one expected not to reach every terminal. The
    // flag, the two phrases in the description and the direction row of the details are all
    // compared with this one value, so a definition whose text and flag disagree fails.
    const bool todos = QByteArray(chave) != "pagamento_transacoes";
    EXPECT_EQ(e->todosRecebem, todos);
    EXPECT_EQ(e->description.contains(QStringLiteral("enviados por este terminal")), !todos)
        << e->description.toStdString();
    EXPECT_EQ(e->description.contains(QStringLiteral("recebidos por todos os terminais da empresa")), todos);
    EXPECT_EQ(detalhesEntidade(*e)[2].valor.contains(QStringLiteral("recebido por todos os terminais")), todos);
  }
}

TEST(SincronizacaoModeloTest, FirstLoadDiagnosticRows) {
  BootstrapDiagnosticInfo d;
  d.estadoInstalacao = "Nova";
  d.estadoBootstrap = "Pendente";
  d.empresa = "12345678000190";
  d.ultimoErro = QString();  // present but empty: no row
  d.totalEntidades = 41;
  auto linhas = detalhesBootstrap(d);
  // Eleven rows without an error text. An empty last error adds no row, an absent completion time
  // shows "Pendente" in row 3, and the progress reads "0/41 concluídas" from the total of 41 and a
  // done count left at its default.
  ASSERT_EQ(linhas.size(), 11);
  EXPECT_EQ(linhas[2].valor, "Não registrado");
  EXPECT_EQ(linhas[3].valor, "Pendente");
  EXPECT_EQ(linhas[9].valor, "0/41 concluídas");
  EXPECT_EQ(linhas[10].valor, "0");
  EXPECT_FALSE(linhas[10].erro);
  // The same diagnostic, now with one error. The error count in row 10 turns red, the text of the
  // error becomes a twelfth row, and the completion time replaces "Pendente" in row 3 as stored.
  d.erros = 1;
  d.ultimoErro = "tempo esgotado";
  d.concluidoEm = "2026-12-18T03:00:00";
  linhas = detalhesBootstrap(d);
  ASSERT_EQ(linhas.size(), 12);
  EXPECT_TRUE(linhas[10].erro);
  EXPECT_EQ(linhas[11].rotulo, "Último erro:");
  EXPECT_TRUE(linhas[11].erro);
  EXPECT_EQ(linhas[3].valor, "2026-12-18T03:00:00");
}

// ---- the screen ----------------------------------------------------------------------

class SincronizacaoScreenTest : public ::testing::Test {
 protected:
  // The order counts. The settings path is set before the first QSettings object, because it does
  // not affect objects that exist already. The copy of the model database is in place before the
  // helper hands out the connection, and the service is created last, over tables that are already
  // emptied.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-tela");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    {
      // The guard lives for this block alone, so the clean-up of the tables runs as test
      // preparation and what follows does not. Emptying the queue and the log lets the tests
      // expect exact counts, such as 2 pending records after adding two.
      const auto preparo = preparoDoTeste();
      db_->execute("DELETE FROM sync_outbox");
      db_->execute("DELETE FROM sync_audit_log");
    }
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    SyncService::TemposLimite t;
    // Each of these limits drops to 1500 ms, so a request that gets no answer ends in a moment
    // instead of holding up the action that waits for it.
    t.pushMs = t.registroMs = t.pareamentoMs = t.terminaisMs = t.saudeMs = t.pullMs = 1500;
    sync_->definirTemposLimite(t);
  }
  // The screen goes first, then the pool is drained while the service still exists, because the
  // jobs use it. After that come the service, the server process and the connection, and the
  // helper closes the file at the end. Releasing the service before the pool is idle would leave
  // jobs working on a destroyed object.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    tela_.reset();
    // the screen's loads run on the shared pool over this test's service
    QThreadPool::globalInstance()->waitForDone();
    if (sync_) {
      // Timers stop before the wait. In the opposite order a timer could start a new cycle right
      // after the wait returned, and the service would be destroyed in the middle of it. The null
      // check covers a SetUp that stopped before creating the service.
      sync_->cancelarTimers();
      sync_->aguardarCiclo();
    }
    sync_.reset();
    servidor_.reset();
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Starts the central process, stores its address and then registers this terminal, in that
  // order, since registration has to reach the server. Tests call it before abrir. A test that
  // does not call it has no central to reach, and several tests rely on that to get an offline
  // cycle.
  void comServidor() {
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set("saas_api_url", servidor_->baseUrl());
    }
    // The tenant is derived from the same formatted document number that later lines use again, so
    // a company stored on the server under that number is this terminal's company. An ASSERT in a
    // helper returns from the helper, not from the test that called it.
    ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001",
                                         SyncService::formatarTenantId("12.345.678/0001-90"), "Loja Teste"));
  }
  // Puts one client record into the queue. The entity id and the id inside the payload agree:
  // "o-1" gives "o-1-cli" in both, which is the id the screen shows in the row's title. The
  // creation time decides the order of the rows on screen, so tests that check the order pass
  // their own.
  void entrada(const QString& id, const QString& status, int tentativas, const QVariant& erro,
               const QString& criado = "2026-01-01T00:00:00.000Z") {
    db_->insert("sync_outbox", {{"id", id},
                                {"entity", "clientes"},
                                {"entity_id", id + "-cli"},
                                {"operation", "INSERT"},
                                {"payload", QStringLiteral("{\"id\":\"%1-cli\",\"nome\":\"Ana\"}").arg(id)},
                                {"status", status},
                                {"attempts", tentativas},
                                {"last_error", erro},
                                {"created_at", criado}});
  }
  // A missing row comes back as an empty DbRow, so a test can ask isEmpty() to find out whether an
  // action deleted it.
  DbRow linha(const QString& id) {
    const DbRows r = db_->rawQuery("SELECT * FROM sync_outbox WHERE id = ?", {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  // Builds the screen with its dependencies and shows it, since clicks and the visibility checks
  // need a shown window. The loads are still running when it returns, so callers wait for
  // carregou. The finance provider is read here, so a test that needs one must set financeiro_
  // beforehand. A second call replaces the earlier screen.
  SincronizacaoScreen& abrir() {
    SincronizacaoScreen::Dependencias d;
    d.sync = sync_.get();
    d.financeiro = financeiro_;
    d.onVoltar = [this] { ++voltas_; };
    auto db = db_;
    // The lambda holds its own copy of the shared pointer, which keeps the connection object alive
    // for as long as the screen can still ask for the diagnostic.
    d.diagnosticoBootstrap = [db] { return SyncBootstrapService::instance().obterDiagnosticoBootstrap(db); };
    // The diagnostic is not run. The screen's progress callback is kept in the fixture, where a
    // test can call it to say that the run has started or ended.
    d.rodarDiagnostico = [this](QWidget*, std::function<void(bool)> andamento) { andamento_ = std::move(andamento); };
    tela_ = std::make_unique<SincronizacaoScreen>(d);
    tela_->resize(1440, 1000);
    tela_->show();
    return *tela_;
  }
  // Two separate loads have to be over: the first-load diagnostic, which is empty until it
  // arrives, and the data of the tabs. Waiting for one of them alone could let a test read texts
  // that are about to be redrawn.
  bool carregou(SincronizacaoScreen& t) { return t.diagnosticoBootstrap().has_value() && !t.carregandoAbas(); }
  // The shown one: a redraw leaves the old widgets hidden until they go.
  template <typename T = QWidget>
  T* filho(const char* nome) {
    for (T* w : tela_->findChildren<T*>(QLatin1String(nome)))
      if (w->isVisibleTo(tela_.get())) return w;
    return nullptr;
  }
  // The texts come in the order in which the labels were added, so index 0 is the first row on
  // screen. Tests read them with value(i), which gives an empty string for a missing row where
  // operator[] would read out of range.
  QStringList textos(const char* nome) {
    QStringList out;
    for (QLabel* l : tela_->findChildren<QLabel*>(QLatin1String(nome)))
      if (l->isVisibleTo(tela_.get())) out << l->text();
    return out;
  }
  // Waits for the action started by a click to end, then for the redraw.
  // `recebido`, when given, takes the action's error instead of requiring none.
  void esperarAcao(const std::function<void()>& disparo, QString* recebido = nullptr) {
    // The signal is connected before the action is triggered, so an action that ends during the
    // click itself is not missed. The lambda writes to these locals by reference, which is why the
    // connection is cut once the signal has arrived.
    bool fim = false;
    QString erro;
    auto c = QObject::connect(tela_.get(), &SincronizacaoScreen::acaoConcluida, [&](const QString& e) {
      fim = true;
      erro = e;
    });
    disparo();
    QTRY_VERIFY_WITH_TIMEOUT(fim, 60000);
    QObject::disconnect(c);
    if (recebido)
      *recebido = erro;
    else
      EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    // the tabs reload on the worker pool, which the action's own jobs may still hold on a busy machine
    QTRY_VERIFY_WITH_TIMEOUT(!tela_->carregandoAbas(), 30000);
    QTest::qWait(20);
  }
  // Past the buttons' double-press guard, then a click on the widget shown at that moment (a
  // redraw in between replaces the page's widgets).
  void clicarEm(const std::function<QWidget*()>& achar) {
    QTest::qWait(AppButton::kGuardMs + 20);
    QWidget* w = achar();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  void clicar(const char* nome) {
    clicarEm([this, nome] { return filho(nome); });
  }
  // An empty text stands for a button that is not there, so a polling comparison can keep trying
  // while the page is being redrawn.
  QString textoBotao(const char* nome) {
    auto* b = filho<QPushButton>(nome);
    return b ? b->text() : QString();
  }
  // The widgets come in the order they were created, so their index matches the row on screen.
  // With the newest row first, value(1) of two discard buttons belongs to the older row.
  QList<QWidget*> visiveis(const char* nome) {
    QList<QWidget*> out;
    for (QWidget* b : tela_->findChildren<QWidget*>(QLatin1String(nome)))
      if (b->isVisibleTo(tela_.get())) out << b;
    return out;
  }

  // Declared first and therefore destroyed last: the database files, the preferences and the
  // server's file live in this directory, and the members that use them are gone by the time it is
  // removed.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SincronizacaoScreen> tela_;
  std::function<void(bool)> andamento_;
  // Null for the tests that do not set it. The provider is a local of the test body and is
  // destroyed before TearDown closes the screen; a QPointer turns null at that moment instead of
  // dangling.
  QPointer<FinanceiroProvider> financeiro_;
  int voltas_ = 0;
};

// "Baixar todos os dados" where the central answers with another company's data: the cursor stays
// until the registered company's administrator releases it; Escape leaves everything as it was.
TEST_F(SincronizacaoScreenTest, DownloadingEverythingOfAnotherCompanyAsksTheAdministrator) {
  comServidor();
  {
    // An administrator of this installation's own company, stored with a real hash of the
    // password, so that the dialog further down can verify what the test types into it.
    UsuarioModel u({}, QStringLiteral("Dono"), QStringLiteral("dono"), "", QStringLiteral("dono"), true);
    u.empresaId = PortaDeSenha::empresaDaInstalacao();
    u.passwordHash = PasswordSecurityService::instance().hashPassword(QStringLiteral("dono-senha1"));
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    ConfiguracaoRepository(db_).set("cnpj_cpf", "12.345.678/0001-90");
    // A cursor with a known value, which serves as the marker of the test: as long as it reads 77,
    // the download has changed nothing.
    ConfiguracaoRepository(db_).set("last_server_cursor", "77");
  }
  // The server's company sits under this terminal's tenant id but carries another document number,
  // 11.222.333/0001-81 against 12.345.678/0001-90. That mismatch is what makes the download stop
  // and ask for the administrator.
  servidor_->cadastrarEmpresa({{"id", SyncService::formatarTenantId("12.345.678/0001-90")},
                               {"nome", "Outra Empresa"},
                               {"dados", QVariantMap{{"cnpj", "11.222.333/0001-81"}}}});
  // Reads the stored row straight from the table at each call, so the checks see what is in the
  // file at that moment. A missing row gives an invalid value, which does not equal "77" either.
  const auto cursor = [&] {
    return db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'").value(0).value("valor");
  };
  // The dialogs are looked for among all widgets of the application, not below the screen.
  // Visibility is part of the test because a dialog that was closed may still exist for a while,
  // and the second round must not pick up the one of the first.
  const auto visivel = [](const char* nome) {
    QWidget* d = nullptr;
    for (QWidget* x : QApplication::allWidgets())
      if (x->objectName() == QLatin1String(nome) && x->isVisible()) d = x;
    return d;
  };
  auto& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 20000);
  QString fim;
  bool terminou = false;
  // This connection stays for both rounds, so terminou has to be set back to false before the
  // second one. Left at true, the final wait would return at once with the result of the first
  // round.
  QObject::connect(tela_.get(), &SincronizacaoScreen::acaoConcluida, [&](const QString& e) {
    terminou = true;
    fim = e;
  });
  // Goes from the button through the confirmation to the administrator's dialog. The last wait is
  // the longer one, 20 seconds, because the company is only found to be another one after the
  // server has answered.
  const auto pedirBaixarTudo = [&] {
    clicar("botaoBaixarTudo");
    QTRY_VERIFY_WITH_TIMEOUT(visivel("dialogoBaixarTudo") != nullptr, 5000);
    QPushButton* baixar = nullptr;
    for (QPushButton* b : visivel("dialogoBaixarTudo")->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Baixar tudo")) baixar = b;
    ASSERT_NE(baixar, nullptr);
    QTest::mouseClick(baixar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visivel("AdministradorDialog") != nullptr, 20000);
  };
  pedirBaixarTudo();
  ASSERT_NE(visivel("AdministradorDialog"), nullptr);
  // Checked while the dialog is still open: the cursor must not move before the administrator has
  // answered.
  EXPECT_EQ(cursor().toString(), "77");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY_WITH_TIMEOUT(terminou, 5000);
  EXPECT_TRUE(fim.contains(QStringLiteral("administrador"))) << fim.toStdString();
  EXPECT_EQ(cursor().toString(), "77");

  terminou = false;
  pedirBaixarTudo();
  QWidget* d = visivel("AdministradorDialog");
  ASSERT_NE(d, nullptr);
  auto* login = d->findChild<AppTextField*>(QStringLiteral("administradorLogin"));
  auto* senha = d->findChild<AppTextField*>(QStringLiteral("administradorSenha"));
  ASSERT_TRUE(login && senha);
  QTest::keyClicks(login->input(), "dono");
  QTest::keyClicks(senha->input(), "dono-senha1");
  QTest::keyClick(senha->input(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(terminou, 60000);
  EXPECT_TRUE(fim.isEmpty()) << fim.toStdString();
  // The new value depends on what the server holds, so the test asks only that the cursor has left
  // 77. The audit count of exactly 1 in the next line also shows that the cancelled first round
  // recorded no release.
  EXPECT_NE(cursor().toString(), "77");
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'EMPRESA_CARGA_LIBERADA'"), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->carregandoAbas(), 30000);
}

TEST_F(SincronizacaoScreenTest, OpensEmptyThenLoadsQueueCountsAndStoredLog) {
  entrada("o-1", "ERROR", 3, "HTTP 500", "2026-01-01T00:00:01.000Z");
  entrada("o-2", "PENDING", 0, QVariant(), "2026-01-01T00:00:02.000Z");
  // A sent row takes no part in the pending count. Of the three rows, the one in error and the one
  // waiting make the 2 that the card, the tab label and the list expect, and this one is the
  // single row of the sent tab.
  entrada("o-3", "SYNCED", 1, QVariant());
  db_->execute("UPDATE sync_outbox SET synced_at = '2026-01-02T00:00:00Z' WHERE id = 'o-3'");
  sync_->registrarLog("ERRO", "Falha na conexão", "Servidor indisponível");
  {
    const auto preparo = preparoDoTeste();
    sync_->limparLogs();  // leaves nothing in memory...
    // Written directly into the table, so the service has no line of it in memory. When the entry
    // shows up in the log card with its date in front, it can only have been read from the stored
    // log.
    db_->insert("sync_audit_log", {{"id", "antigo"},
                                   {"data_hora", "2026-12-01T08:00:00.000"},
                                   {"tipo", "SUCESSO"},
                                   {"descricao", "Sincronização concluída"},
                                   {"detalhes", "ok"}});  // ...but a stored entry of an earlier day
  }

  SincronizacaoScreen& t = abrir();
  // the first frame: nothing loaded yet
  EXPECT_EQ(textos("kpiValor").value(0), "Pendente");
  EXPECT_FALSE(t.diagnosticoBootstrap());
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  QTRY_COMPARE(sync_->pendentes(), 2);
  ASSERT_EQ(t.pendencias().size(), 2);
  // The row created a second later comes first. The subtitle and icon checks below depend on this
  // order: index 0 is the waiting row and index 1 the one with the HTTP error.
  EXPECT_EQ(t.pendencias()[0].value("id"), "o-2");  // newest first
  ASSERT_EQ(t.dadosEnviados().size(), 1);
  QTRY_COMPARE(textos("kpiValor").value(3), QStringLiteral("2"));
  QTRY_COMPARE(textoBotao("aba3"), QStringLiteral("Pendências (2)"));
  // the stored entry reaches the log card
  QTRY_COMPARE(t.linhasLogMostradas().size(), 1);
  EXPECT_EQ(t.linhasLogMostradas().value(0), "[01/12 08:00:00] [SUCESSO] Sincronização concluída: ok");
  EXPECT_EQ(filho<QListWidget>("listaLogs")->item(0)->data(Qt::UserRole + 1).toString(), "check_circle");

  // the pending tab: rows, icons and their subtitles as loaded
  clicar("aba3");
  QTRY_COMPARE(textos("pendenciaTitulo").size(), 2);
  EXPECT_EQ(textos("pendenciasCabecalho"), QStringList{"2 registros aguardando processamento."});
  EXPECT_EQ(textos("pendenciaSubtitulo").value(1), "Operação: INSERT • Tentativas: 3 • Erro: HTTP 500");
  QStringList icones;
  for (QLabel* l : tela_->findChildren<QLabel*>("pendenciaIcone"))
    if (l->isVisibleTo(tela_.get())) icones << l->property("icone").toString();
  EXPECT_EQ(icones, QStringList({"schedule", "error_outline"}));

  // sent, received, history and an index no tab has
  clicar("aba1");
  QTRY_COMPARE(textos("enviadoSubtitulo"), QStringList{"Operação: INSERT • Sincronizado em: 2026-01-02T00:00:00Z"});
  clicar("aba2");
  QTRY_COMPARE(textos("blocoTitulo"), QStringList{"Recepção Incremental Ativa"});
  clicar("aba4");
  // the last completed cycle is the stored one of an earlier day, also after a restart
  QTRY_COMPARE(textos("historicoTitulo"), QStringList{"Último ciclo completo: 01/12 08:00:00"});
  // Index 9 has no tab. The page has to come up without the history title, which shows that the
  // old content was removed and that an unknown index does no harm.
  t.selecionarAba(9);
  QTRY_VERIFY(textos("historicoTitulo").isEmpty());
  clicar("aba5");
  QTRY_VERIFY(filho<SincronizacaoConfiguracoesTab>("abaConfiguracoes") &&
              filho<SincronizacaoConfiguracoesTab>("abaConfiguracoes")->isVisibleTo(tela_.get()));

  // "Ver mais >" goes back to tab 0 without a reload
  int cargas = 0;
  QObject::connect(&t, &SincronizacaoScreen::dadosAbasCarregados, [&] { ++cargas; });
  clicar("linkVerMais");
  QTRY_COMPARE(t.abaSelecionada(), 0);
  // Waiting a little gives an unwanted reload the time to show itself. Checked straight after the
  // click, the counter would be 0 even if a load had been started.
  QTest::qWait(100);
  EXPECT_EQ(cargas, 0);
  clicar("aba1");  // tab 1 reloads
  QTRY_COMPARE(cargas, 1);

  // "Limpar logs" empties memory and the stored log
  clicar("botaoLimparLogs");
  QTRY_VERIFY(t.linhasLogMostradas().isEmpty());
  // The list widget shows a notice as its one item when the log is empty, so an empty log has to
  // be read from linhasLogMostradas and not from the number of items in the widget.
  EXPECT_EQ(filho<QListWidget>("listaLogs")->item(0)->text(), "Nenhum log registrado.");
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_audit_log").value_or(-1), 0);

  saveScreenshot(tela_.get(), "sincronizacao_tela");
  clicar("headerBack");
  EXPECT_EQ(voltas_, 1);
}

// A field another terminal's edit won is listed on the pending tab with both values, also when
// nothing waits in the queue.
TEST_F(SincronizacaoScreenTest, PendingTabShowsTheValueThatLostAFieldToAnotherTerminal) {
  // The two conflicts belong to the same client and differ in field and time. This one is a minute
  // newer, so it is row 0. The other has a null local value, which the screen has to show as
  // "(vazio)".
  db_->insert("sync_conflitos_campos", {{"id", "cf-1"},
                                        {"tabela", "clientes"},
                                        {"registro_id", "cli-7"},
                                        {"campo", "nome"},
                                        {"valor_local", "Davi Moura (b)"},
                                        {"valor_servidor", "Davi Moura (a)"},
                                        {"criado_em", "2026-12-18T15:30:00.000Z"}});
  db_->insert("sync_conflitos_campos", {{"id", "cf-2"},
                                        {"tabela", "clientes"},
                                        {"registro_id", "cli-7"},
                                        {"campo", "email"},
                                        {"valor_local", QVariant()},
                                        {"valor_servidor", "davi@exemplo.com.br"},
                                        {"criado_em", "2026-12-18T15:29:00.000Z"}});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("conflitoTitulo").size(), 2);
  EXPECT_EQ(textos("blocoTitulo"), QStringList{"Zero Pendências na Outbox"});
  EXPECT_EQ(textos("conflitosCabecalho"),
            QStringList{"2 campos alterados aqui e em outro terminal: ficou o valor que chegou primeiro ao servidor."});
  EXPECT_EQ(textos("conflitoTitulo").value(0), "Clientes • (ID: cli-7) • campo nome");
  // The stored time is in UTC and the screen shows local time. The expected text goes through the
  // same conversion, so the test holds in whatever time zone the machine is set to.
  const QString quando =
      QDateTime::fromString("2026-12-18T15:30:00.000Z", Qt::ISODateWithMs).toLocalTime().toString("dd/MM/yyyy HH:mm");
  EXPECT_EQ(textos("conflitoSubtitulo").value(0),
            "Mantido: \"Davi Moura (a)\" • Valor deste terminal, não aplicado: \"Davi Moura (b)\" • em " + quando);
  EXPECT_TRUE(textos("conflitoSubtitulo").value(1).contains("não aplicado: (vazio)"));
  // both count as pending until looked at; "Ciente" puts one away
  QTRY_COMPARE(textoBotao("aba3"), QStringLiteral("Pendências (2)"));
  saveScreenshot(tela_.get(), "sincronizacao_conflitos_campos");
  ASSERT_EQ(visiveis("botaoCienteConflito").size(), 2);
  // The button is looked up inside the lambda, after the wait for the double-press guard, because
  // a redraw in that time replaces the buttons. Index 0 is the newer conflict, cf-1, and the
  // counts below confirm that cf-2 was left alone.
  esperarAcao([&] { clicarEm([&] { return visiveis("botaoCienteConflito").value(0); }); });
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE id = 'cf-1'").value_or(-1), 0);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE id = 'cf-2'").value_or(-1), 1);
  QTRY_COMPARE(textos("conflitoTitulo"), QStringList{"Clientes • (ID: cli-7) • campo email"});
  QTRY_COMPARE(textoBotao("aba3"), QStringLiteral("Pendências (1)"));
}

// A password that differs (as an older version stored it, with both hashes) is listed as such,
// saying whose stands, never with a hash.
TEST_F(SincronizacaoScreenTest, PendingTabListsADifferingPasswordWithoutItsHash) {
  db_->insert("sync_conflitos_campos", {{"id", "cf-senha"},
                                        {"tabela", "usuarios"},
                                        {"registro_id", "usr-admin"},
                                        {"campo", "password_hash"},
                                        {"valor_local", "$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$deste"},
                                        {"valor_servidor", "$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$outro"},
                                        {"criado_em", "2026-12-18T15:30:00.000Z"}});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("conflitoTitulo").size(), 1);
  const QString sub = textos("conflitoSubtitulo").value(0);
  // Both stored values begin with the same algorithm name, so looking for it catches either of
  // them in the text. The next check makes sure that the row still tells the user which password
  // applies.
  EXPECT_FALSE(sub.contains("argon2")) << sub.toStdString();
  EXPECT_TRUE(sub.startsWith("Valor diferente neste terminal: vale o recebido do servidor")) << sub.toStdString();
}

// Two products kept apart that share one internal code are listed as a code to change, not as a
// value replaced.
TEST_F(SincronizacaoScreenTest, PendingTabShowsTwoProductsSharingOneCodeAsACodeToChange) {
  // Both values are "7", so there is no kept value and no lost one to show. The expected subtitle
  // names the shared code and what to do about it, and has none of the "Mantido" wording of an
  // ordinary field conflict.
  db_->insert("sync_conflitos_campos", {{"id", "cf-codigo"},
                                        {"tabela", "produtos"},
                                        {"registro_id", "prod-9"},
                                        {"campo", "codigo_interno"},
                                        {"valor_local", "7"},
                                        {"valor_servidor", "7"},
                                        {"criado_em", "2026-12-18T15:30:00.000Z"}});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("conflitoTitulo"), QStringList{"Produtos • (ID: prod-9) • campo codigo_interno"});
  const QString quando =
      QDateTime::fromString("2026-12-18T15:30:00.000Z", Qt::ISODateWithMs).toLocalTime().toString("dd/MM/yyyy HH:mm");
  EXPECT_EQ(textos("conflitoSubtitulo"),
            QStringList{"Código interno \"7\" usado por outro produto: dê um código novo a um deles • em " + quando});
}

// A warehouse deleted here that another terminal moved goods into before it knew came back live:
// listed by its kind and name, apart from the fields another terminal's edit won.
TEST_F(SincronizacaoScreenTest, PendingTabTellsARecordDeletedHereCameBackLiveByItsKindAndName) {
  // For this kind the value columns have another use: the local one holds the time of the deletion
  // and the server one the name of the record. The second row has no name, which makes the text
  // fall back to the id "conta-3".
  db_->insert("sync_conflitos_campos", {{"id", "cf-reativado"},
                                        {"tabela", "armazens"},
                                        {"registro_id", "arm-9"},
                                        {"campo", "reativacao"},
                                        {"valor_local", "2026-12-18T15:00:00.000Z"},
                                        {"valor_servidor", "Deposito Fundos"},
                                        {"criado_em", "2026-12-18T15:30:00.000Z"}});
  db_->insert("sync_conflitos_campos", {{"id", "cf-conta"},
                                        {"tabela", "locais_conta"},
                                        {"registro_id", "conta-3"},
                                        {"campo", "reativacao"},
                                        {"valor_local", "2026-12-18T15:00:00.000Z"},
                                        {"valor_servidor", QVariant()},
                                        {"criado_em", "2026-12-18T15:20:00.000Z"}});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("conflitoTitulo").size(), 2);
  EXPECT_EQ(textos("conflitosCabecalho"),
            QStringList{"2 registros excluídos aqui voltaram a ficar ativos por um movimento de outro terminal."});
  // counted apart from the conflicts, still waiting on the tab for someone to read
  QTRY_COMPARE(textoBotao("aba3"), QStringLiteral("Pendências (2)"));
  // The two rows count as records made live again and not as conflicts, so the figures are 2 and
  // 0. The tab label adds both kinds together and therefore shows 2.
  EXPECT_EQ(sync_->revividos(), 2);
  EXPECT_EQ(Retrato::de(*sync_).conflitos, 0);
  EXPECT_EQ(textos("conflitoTitulo").value(0), "Armazéns e Locais • (ID: arm-9) • reativado");
  const QString quando =
      QDateTime::fromString("2026-12-18T15:30:00.000Z", Qt::ISODateWithMs).toLocalTime().toString("dd/MM/yyyy HH:mm");
  EXPECT_EQ(textos("conflitoSubtitulo").value(0),
            "Armazém \"Deposito Fundos\" excluído neste terminal voltou a ficar ativo: outro terminal lhe deu um "
            "movimento antes de saber da exclusão • em " +
                quando);
  // an account without a name kept is told by its id, in the feminine
  EXPECT_TRUE(textos("conflitoSubtitulo")
                  .value(1)
                  .startsWith("Conta conta-3 excluída neste terminal voltou a ficar "
                              "ativa"));
}

// A payable two terminals each paid 70,00 of before either synchronised is listed on the pending
// tab with both settlements; its button opens the title's history, each settlement with its reversal
TEST_F(SincronizacaoScreenTest, PendingTabListsATitlePaidBeyondItsAmountWithItsSettlementsOneClickFromTheirReversal) {
  // The repositories write through this port, so the records created below are queued in the
  // service in the same way as in the program. It refers to the service and must not outlive it.
  SyncOutboxPort fila(*sync_);
  // An optional and not a block, because the title, its id and the provider are still needed after
  // the preparation has ended. The reset further down closes it before the screen is opened.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  LocalContaModel banco;
  banco.id = "banco-maior";
  banco.nome = "Banco";
  banco.tipo = "CONTA_CORRENTE";
  banco.criadoEm = QDateTime::currentDateTimeUtc();
  LocalContaRepository(db_, fila).insert(banco);
  ContaPagarModel titulo;
  titulo.id = "cp-maior";
  titulo.descricao = "Frete";
  // Amounts are in cents: a title of 100,00 with two settlements of 70,00 each is paid with
  // 140,00, which is 40,00 too much. That is the figure the screen and the history dialog must
  // show.
  titulo.valorCentavos = 10000;
  titulo.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
  titulo.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
  ContaPagarRepository(db_, fila).insert(titulo);
  PedidoBaixaTitulo p;
  p.tituloId = titulo.id;
  p.valorCentavos = 7000;
  p.formaPagamentoNome = "PIX";
  p.localContaId = banco.id;
  ContaPagarRepository(db_, fila).baixarPagamento(p);
  // the other terminal's settlement, as its pull leaves it here
  QVariantMap outra = db_->rawQuery("SELECT * FROM titulo_baixas WHERE titulo_id = ?", {titulo.id}).value(0);
  // The id of the settlement made here is kept before the copied row gets a new one. The test
  // needs it at the end to ask for the reversal button of each of the two settlements.
  const QString daqui = outra.value("id").toString();
  // Both identifiers of the copy are replaced, so the inserted row is a settlement of its own and
  // not a repeat of the first. The title and the amount stay the same, which is what makes the
  // title overpaid.
  outra.insert("id", "baixa-outro-terminal");
  outra.insert("sync_id", "baixa-outro-terminal");
  db_->insert("titulo_baixas", outra);
  db_->execute("UPDATE contas_pagar SET valor_pago_centavos = 14000, status = 'PAGO' WHERE id = ? AND status <> 'PAGO'",
               {titulo.id});
  FinanceiroProvider financeiro(db_, fila);
  financeiro.carregarTudo();
  // Set before abrir, which copies the pointer into the screen's dependencies. Set afterwards,
  // this screen would have been built without a provider.
  financeiro_ = &financeiro;

  preparo.reset();
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("tituloAMaiorTitulo"), QStringList{"Conta a pagar \"Frete\" • Pago a maior: R$ 40,00"});
  // Two occurrences of the amount, one for each settlement. Checking only that the amount appears
  // would also pass with one settlement listed.
  EXPECT_EQ(textos("tituloAMaiorBaixas").value(0).count("R$ 70,00"), 2)
      << textos("tituloAMaiorBaixas").value(0).toStdString();
  clicar("botaoBaixasTituloAMaior");
  HistoricoBaixasDialog* historico = nullptr;
  // The dialog is a window of its own, so it is searched among all widgets, and the search is
  // repeated until it has been created. It is closed at the end of the test while the provider is
  // still alive.
  QTRY_VERIFY([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* h = qobject_cast<HistoricoBaixasDialog*>(w)) historico = h;
    return historico != nullptr;
  }());
  EXPECT_NE(historico->botaoEstorno(daqui), nullptr);
  EXPECT_NE(historico->botaoEstorno("baixa-outro-terminal"), nullptr);
  EXPECT_TRUE(historico->textoSaldo().contains("Pago a maior: R$ 40,00")) << historico->textoSaldo().toStdString();
  historico->close();
}

TEST_F(SincronizacaoScreenTest, DiscardDeletesOneRowAndReprocessResetsItWithoutAServer) {
  entrada("o-1", "ERROR", 4, "HTTP 500", "2026-01-01T00:00:01.000Z");
  entrada("o-2", "ERROR", 9, "HTTP 502", "2026-01-01T00:00:02.000Z");
  // The next attempt lies far in the future, so these rows carry a wait that the reprocess action
  // has to clear. The check for a null next_attempt_at below would prove nothing without it.
  db_->execute("UPDATE sync_outbox SET next_attempt_at = '2099-01-01T00:00:00Z'");
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("pendenciaTitulo").size(), 2);

  // "Descartar" on the second row (o-1, the older one) removes that row only
  ASSERT_EQ(visiveis("botaoDescartar").size(), 2);
  saveScreenshot(tela_.get(), "sincronizacao_pendencias");
  esperarAcao([&] { clicarEm([&] { return visiveis("botaoDescartar").value(1); }); });
  EXPECT_TRUE(linha("o-1").isEmpty());
  EXPECT_FALSE(linha("o-2").isEmpty());
  QTRY_COMPARE(textos("pendenciaTitulo"), QStringList{"clientes (ID: o-2-cli)"});
  QTRY_COMPARE(textoBotao("aba3"), QStringLiteral("Pendências (1)"));

  // "Reprocessar": back to PENDING with no attempts, error or wait; the cycle finds no server
  QTRY_COMPARE(visiveis("botaoReprocessar").size(), 1);
  // No error is expected from this action although the cycle it starts finds no server: being
  // offline shows in the status and on the server card, not as a failed action. The attempts are
  // still 0 afterwards, so the offline cycle did not count as one.
  esperarAcao([&] { clicarEm([&] { return visiveis("botaoReprocessar").value(0); }); });
  const DbRow r = linha("o-2");
  EXPECT_EQ(r.value("status"), "PENDING");
  EXPECT_EQ(r.value("attempts").toInt(), 0);
  EXPECT_TRUE(r.value("last_error").isNull());
  EXPECT_TRUE(r.value("next_attempt_at").isNull());
  EXPECT_EQ(sync_->status(), SyncStatusState::offline);
  // the server card says so, and the queue stays
  QTRY_COMPARE(textos("kpiValor").value(2), QStringLiteral("Desconectado"));
  QTRY_COMPARE(textos("pendenciaSubtitulo"), QStringList{"Operação: INSERT • Tentativas: 0 "});
}

// Each action of the screen on the queue, the failures, the lost fields and the log is the user's act
// of managing the company's settings: without that right it is refused on screen before anything runs
// and nothing changes; with it, it is done, read back from the file, with the act's audit row.
TEST_F(SincronizacaoScreenTest, QueueActionsAreTheCompanysManagementRefusedOnScreenWithoutIt) {
  const SaidaDoUsuario saida;
  {
    const auto preparo = preparoDoTeste();
    entrada("o-1", "ERROR", 4, "HTTP 500", "2026-01-01T00:00:01.000Z");
    entrada("o-2", "ERROR", 9, "HTTP 502", "2026-01-01T00:00:02.000Z");
    db_->execute("UPDATE sync_outbox SET next_attempt_at = '2099-01-01T00:00:00Z'");
    // A record that gave up after 10 attempts and has left the queue. Of the actions below,
    // reprocessing everything is the one that must bring it back to the outbox, and its check
    // therefore also requires the dead letter table to be empty.
    db_->insert("sync_dead_letter", {{"id", "morta-1"},
                                     {"event_id", "morta-1"},
                                     {"entity", "clientes"},
                                     {"entity_id", "cli-morto"},
                                     {"operation", "UPDATE"},
                                     {"payload", "{\"id\":\"cli-morto\",\"nome\":\"Bia\"}"},
                                     {"attempts", 10},
                                     {"failed_at", "2026-01-01T00:00:00Z"},
                                     {"error_reason", "HTTP 500"}});
    db_->insert("sync_conflitos_campos", {{"id", "cf-1"},
                                          {"tabela", "clientes"},
                                          {"registro_id", "cli-7"},
                                          {"campo", "nome"},
                                          {"valor_local", "Davi (b)"},
                                          {"valor_servidor", "Davi (a)"},
                                          {"criado_em", "2026-12-18T15:30:00.000Z"}});
    db_->insert("sync_audit_log", {{"id", "log-1"},
                                   {"data_hora", "2026-12-01T08:00:00.000"},
                                   {"tipo", "SUCESSO"},
                                   {"descricao", "Sincronização concluída"},
                                   {"detalhes", "ok"}});
  }
  // A query without a result gives -1, which no case expects. With 0 as the fallback, a failed
  // query would look like a successful deletion.
  auto contar = [this](const char* sql) { return db_->firstIntValue(QString::fromUtf8(sql)).value_or(-1); };
  struct Caso {
    const char* nome;
    const char* oQue;  // the act's words, in its audit row
    std::function<QWidget*()> botao;
    const char* conferencia;  // the rows the action changes, counted
    qint64 antes;
    qint64 depois;
    // an audit row of the act: for what it wrote of a table that holds the right (the queue and the
    // lost fields are written with every act's rows and hold none)
    int trilha;
    // what a removal from those two leaves instead: its own row, naming who removed what
    const char* evento = nullptr;
    const char* entidade = nullptr;
  };
  // The order is part of the test, since the second pass runs the cases one after the other on the
  // same data. Discarding o-1 leaves o-2 as the first row for the next case. Clearing the log is
  // last, because the actions before it may write entries of their own.
  const QList<Caso> casos = {
      {"descartar", "descartar uma pendência da sincronização",
       [this] { return visiveis("botaoDescartar").value(1); },  // o-1, the older row
       "SELECT COUNT(*) FROM sync_outbox WHERE id = 'o-1'", 1, 0, 0, "SYNC_PENDENCIA_DESCARTADA", "o-1-cli"},
      {"reprocessar", "reprocessar uma pendência da sincronização",
       [this] { return visiveis("botaoReprocessar").value(0); },
       "SELECT COUNT(*) FROM sync_outbox WHERE id = 'o-2' AND status = 'PENDING' AND attempts = 0", 0, 1, 0},
      {"ciente do conflito", "dispensar um conflito de campo da sincronização",
       [this] { return visiveis("botaoCienteConflito").value(0); },
       "SELECT COUNT(*) FROM sync_conflitos_campos WHERE id = 'cf-1'", 1, 0, 0, "SYNC_CONFLITO_DISPENSADO", "cli-7"},
      {"reprocessar todas", "reprocessar as pendências da sincronização",
       [this] { return filho("botaoReprocessarTodas"); },
       "SELECT COUNT(*) FROM sync_outbox WHERE id = 'morta-1' AND status IN ('PENDING', 'ERROR') AND "
       "NOT EXISTS (SELECT 1 FROM sync_dead_letter)",
       0, 1, 1},
      {"limpar logs", "limpar os logs da sincronização", [this] { return filho("botaoLimparLogs"); },
       "SELECT COUNT(*) FROM sync_audit_log", 1, 0, 1},
  };
  // Looks for the words of the act inside the description. The five phrases differ in a way that
  // none is contained in another, so one act's audit row is not counted for the next.
  auto trilhas = [this](const char* oQue) {
    return db_
        ->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'ato.gravado' AND descricao LIKE ?",
                        {QStringLiteral("%") + QString::fromUtf8(oQue) + u'%'})
        .value_or(-1);
  };
  // Filled in later, when the manager enters, and captured by reference. The lambda below must
  // therefore not be called before that point, and it is used only in the second pass.
  QString gestor;
  // Asks for one row that has everything at once: the event, the record, the name of the user and,
  // in the saved earlier state, the id of the removed row. For the discard that id is "o-1" while
  // the record is "o-1-cli".
  auto propria = [this, &gestor](const Caso& c) {
    return db_
        ->firstIntValue(
            "SELECT COUNT(*) FROM audit_logs WHERE evento = ? AND entidade_id = ? AND usuario_nome = ? "
            "AND before_json LIKE ?",
            {QString::fromUtf8(c.evento), QString::fromUtf8(c.entidade), gestor,
             QStringLiteral("%\"id\":\"%1\"%")
                 .arg(c.nome == QLatin1String("descartar") ? QStringLiteral("o-1") : QStringLiteral("cf-1"))})
        .value_or(-1);
  };
  // the alert's words, and it closed
  auto alerta = [this] {
    QStringList textos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != tela_.get()) {
        for (QLabel* l : w->findChildren<QLabel*>()) textos << l->text();
        w->close();
      }
    return textos.join(u'\n');
  };
  // Returns the action's error to the caller, since one pass expects a refusal and the other
  // expects none. Unlike esperarAcao it does not wait for the tabs to reload, so the second pass
  // does that itself.
  auto acao = [&](const Caso& c) {
    bool fim = false;
    QString erro;
    auto ligacao = QObject::connect(tela_.get(), &SincronizacaoScreen::acaoConcluida, [&](const QString& e) {
      fim = true;
      erro = e;
    });
    clicarEm(c.botao);
    QTRY_VERIFY_WITH_TIMEOUT(fim, 60000);
    QObject::disconnect(ligacao);
    return erro;
  };

  entrarComDireitos(db_, "sem-gestao", {QStringLiteral("PDV_VIEW")});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("pendenciaTitulo").size(), 2);
  QTRY_COMPARE(visiveis("botaoCienteConflito").size(), 1);
  // The refused pass comes first and changes nothing, so the second pass finds the same rows. For
  // the log the expected count of 1 is the prepared entry itself: a refused action must not even
  // add a line there.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString erro = acao(c);
    // the right named in words
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Você não possui a permissão \"Gerenciar Empresa\"")))
        << erro.toStdString();
    QTRY_VERIFY(AppToast::isAlertOpen());
    EXPECT_TRUE(alerta().contains(erro)) << erro.toStdString();
    QTRY_VERIFY(!AppToast::isAlertOpen());
    EXPECT_EQ(contar(c.conferencia), c.antes);
    EXPECT_EQ(trilhas(c.oQue), 0);
    if (c.evento)
      EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = ?", {QString::fromUtf8(c.evento)})
                    .value_or(-1),
                0);
  }
  // nothing ran: no cycle was started, the failure and the log stand
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_dead_letter"), 1);
  // Both rows still being in error shows that the reprocess actions were stopped before they
  // touched the queue, and not merely reported as refused afterwards.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE status = 'ERROR'"), 2);

  // The user changes while the same screen stays open, so the right has to be checked at the
  // moment of each action. A result remembered from the first pass would refuse these as well.
  gestor = entrarComDireitos(db_, "gestor", {QStringLiteral("COMPANY_MANAGE")}).nome;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // no cycle of the service's own timers in between, which would log again
    sync_->cancelarTimers();
    sync_->aguardarCiclo();
    const QString erro = acao(c);
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    // An action may have started a cycle. Waiting for it here keeps the cycle from changing the
    // counted rows between the checks.
    sync_->aguardarCiclo();
    EXPECT_EQ(contar(c.conferencia), c.depois);
    EXPECT_EQ(trilhas(c.oQue), c.trilha);
    if (c.evento) EXPECT_EQ(propria(c), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tela_->carregandoAbas(), 30000);
  }
  EXPECT_FALSE(AppToast::isAlertOpen());
}

TEST_F(SincronizacaoScreenTest, OfflineCycleShowsOfflineWithItsQueueAlsoAfterARestart) {
  entrada("o-1", "PENDING", 0, QVariant(), "2026-01-01T00:00:01.000Z");
  entrada("o-2", "ERROR", 2, "HTTP 502", "2026-01-01T00:00:02.000Z");
  // no server configured: the cycle cannot connect
  sync_->sincronizarCompleto();
  sync_->aguardarCiclo();
  ASSERT_EQ(sync_->status(), SyncStatusState::offline);
  // Makes sure that the failure was written to the log. The second half of the test depends on it,
  // because the new service has nothing else from which to learn how the last cycle ended.
  const int guardadas =
      db_->firstIntValue("SELECT COUNT(*) FROM sync_audit_log WHERE descricao = 'Falha na conexão'").value_or(0);
  ASSERT_GE(guardadas, 1);
  // The number is read and not taken to be 2, since a cycle may queue records of the database
  // besides the two added here. The text on the card is then compared with the same number.
  const int naFila =
      db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR')").value_or(0);
  ASSERT_GE(naFila, 2);

  // Opens a screen of its own at each call, so the same checks run in the session that saw the
  // failure and again after the restart. The label tells in a failure message which of the two it
  // was.
  auto confere = [&](const char* quando) {
    SincronizacaoScreen& t = abrir();
    QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
    QTRY_COMPARE(textos("acaoTitulo"), QStringList{"Servidor desconectado"});
    EXPECT_TRUE(textos("acaoSubtitulo").value(0).contains(QStringLiteral("%1 registros aguardando envio").arg(naFila)))
        << quando << ": " << textos("acaoSubtitulo").value(0).toStdString();
    EXPECT_EQ(textos("kpiValor").value(2), "Desconectado") << quando;
    EXPECT_NE(textos("notaTitulo").value(0), "Tudo funcionando normalmente") << quando;
    const QStringList status = textos("entidadeStatus");
    ASSERT_FALSE(status.isEmpty()) << quando;
    for (const QString& st : status) EXPECT_FALSE(st.contains("● Sincronizado")) << quando << ": " << st.toStdString();
    // The labels and figures meant for the user must not contain a technical name of the local
    // database.
    for (const QString& texto : textos("entidadeRotulo") + textos("resumoValor"))
      EXPECT_FALSE(texto.contains("sqlite:")) << quando;
  };
  confere("na mesma sessão");
  // The same order as in TearDown: screen, pool, timers, and only then is the service replaced.
  // Otherwise a load still running would go on with the old service after its destruction.
  tela_.reset();
  // a new session reads the outcome from the stored log, not from memory
  QThreadPool::globalInstance()->waitForDone();
  sync_->cancelarTimers();
  sync_ = std::make_unique<SyncService>(db_);
  sync_->carregarContextoLocal();
  // The new service does not report itself as offline. When the screen says "Servidor
  // desconectado" again, it got that from the stored outcome and not from the service's status.
  ASSERT_NE(sync_->status(), SyncStatusState::offline);
  confere("depois de reiniciar");
}

TEST_F(SincronizacaoScreenTest, ReprocessAllSendsTheQueueThroughAStandInAndTheListsFollow) {
  comServidor();
  entrada("o-1", "ERROR", 5, "HTTP 500", "2026-01-01T00:00:01.000Z");
  entrada("o-2", "ERROR", 2, "HTTP 500", "2026-01-01T00:00:02.000Z");
  db_->execute("UPDATE sync_outbox SET next_attempt_at = '2099-01-01T00:00:00Z'");
  // An entity that stays on this terminal, placed in the queue together with two that can be sent.
  // Reprocessing has to remove it, or the list would keep one pending row and the empty notice
  // below would never come.
  db_->insert("sync_outbox", {{"id", "local-1"},
                              {"entity", "label_templates"},
                              {"entity_id", "l-1"},
                              {"operation", "INSERT"},
                              {"payload", "{}"},
                              {"status", "ERROR"},
                              {"attempts", 1},
                              {"created_at", "2026-01-01T00:00:03.000Z"}});
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  t.selecionarAba(3);
  QTRY_COMPARE(textos("pendenciaTitulo").size(), 3);
  esperarAcao([&] { clicar("botaoReprocessarTodas"); });
  EXPECT_TRUE(linha("local-1").isEmpty());  // a local-only entity is never sent
  EXPECT_EQ(linha("o-1").value("status"), "SYNCED");
  EXPECT_EQ(linha("o-2").value("status"), "SYNCED");
  QTRY_COMPARE(textos("blocoTitulo"), QStringList{"Zero Pendências na Outbox"});
  // the sent tab lists them (with the rows the cycle's scan queued and sent too)
  QStringList enviados;
  for (const QVariantMap& r : t.dadosEnviados()) enviados << r.value("id").toString();
  EXPECT_TRUE(enviados.contains("o-1") && enviados.contains("o-2"));
  // a good cycle, as stored: all five steps done, the card says so, the server card is online (the
  // service's own timers stopped first, so no later cycle moves the figures under the checks)
  sync_->cancelarTimers();
  sync_->aguardarCiclo();
  // A step that is missing during a redraw gives an empty string, so the polling comparisons
  // simply try again instead of reading a property through a null pointer.
  auto estado = [this](const char* nome) {
    QWidget* w = filho(nome);
    return w ? w->property("estado").toString() : QString();
  };
  QTRY_COMPARE(estado("etapa5"), QStringLiteral("concluida"));
  QTRY_COMPARE(estado("etapa4"), QStringLiteral("concluida"));
  QTRY_VERIFY(filho("conector4") && filho("conector4")->property("verde").toBool());
  QTRY_COMPARE(textos("acaoTitulo"), QStringList{"Sincronização concluída!"});
  QTRY_COMPARE(textos("kpiValor").value(2), QStringLiteral("Conectado"));
  EXPECT_TRUE(textos("kpiValor").value(1).startsWith("Hoje, "));
  QTRY_VERIFY(filho<AppButton>("botaoSincronizarAgora") && filho<AppButton>("botaoSincronizarAgora")->isActive());
  // the stand-in holds every change the outbox marks as sent
  EXPECT_EQ(servidor_->mudancas(sync_->tenantId()).size(),
            db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status = 'SYNCED'").value_or(-1));

  // "Sincronizar agora" runs one more cycle and reloads
  int cargas = 0;
  // Connected after the first action has finished, so the counter starts with the reloads of the
  // next one. The expected value is exactly 1.
  QObject::connect(&t, &SincronizacaoScreen::dadosAbasCarregados, [&] { ++cargas; });
  esperarAcao([&] { clicar("botaoSincronizarAgora"); });
  QTRY_COMPARE(cargas, 1);
  saveScreenshot(tela_.get(), "sincronizacao_depois_do_ciclo");
}

TEST_F(SincronizacaoScreenTest, DownloadEverythingAsksFirstAndAFailedLoadKeepsTheCursor) {
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set("last_server_cursor", "42");
  }
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  // Gives null when no modal dialog is open, so the same lambda serves to wait for the dialog to
  // appear and to wait for it to go.
  auto dialogo = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };
  auto botaoDo = [](QDialog* d, const QString& texto) -> QPushButton* {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().contains(texto)) return b;
    return nullptr;
  };
  clicar("botaoBaixarTudo");
  QTRY_VERIFY(dialogo());
  QPushButton* cancelar = botaoDo(dialogo(), "Cancelar");
  ASSERT_NE(cancelar, nullptr);
  cancelar->click();
  QTRY_VERIFY(!dialogo());
  // Time for a download that should not happen to start. The cursor still at 42 and no cycle
  // running then show that cancelling really ended the matter.
  QTest::qWait(100);
  EXPECT_EQ(ConfiguracaoRepository(db_).get("last_server_cursor"), "42");
  EXPECT_FALSE(sync_->sincronizando());

  clicar("botaoBaixarTudo");
  QTRY_VERIFY(dialogo());
  QPushButton* baixar = botaoDo(dialogo(), "Baixar tudo");
  ASSERT_NE(baixar, nullptr);
  // no central answers here: the load cannot come, which is said, and nothing changes
  QString erro;
  // Passing the string makes esperarAcao hand over the error instead of failing on it. The action
  // is expected to end with a message here, and the cursor has to keep its value afterwards.
  esperarAcao([&] { baixar->click(); }, &erro);
  EXPECT_TRUE(erro.startsWith("Os dados da empresa não vieram completos do servidor central")) << erro.toStdString();
  EXPECT_EQ(ConfiguracaoRepository(db_).get("last_server_cursor"), "42");
}

TEST_F(SincronizacaoScreenTest, FirstLoadDiagnosticWaitsForItsLoadAndIntegrityButtonShowsItsRun) {
  // before the tab data: a warning only
  SincronizacaoScreen::Dependencias d;
  d.sync = sync_.get();
  d.diagnosticoBootstrap = [] {
    // Holds the diagnostic back long enough for the test to ask for its dialog before the data is
    // there. The answer to that early request must be a warning and not a dialog with empty rows.
    QThread::msleep(400);
    BootstrapDiagnosticInfo i;
    i.estadoInstalacao = "Nova / Em Carga";
    i.estadoBootstrap = "Falhou";
    i.erros = 1;
    i.ultimoErro = "lote 3 de produtos: tempo esgotado";
    return i;
  };
  // Unlike the version in abrir, this one reports at once that the run has started. The end is
  // reported later by the test itself, so the button can be examined in between.
  d.rodarDiagnostico = [this](QWidget*, std::function<void(bool)> a) {
    andamento_ = std::move(a);
    andamento_(true);
  };
  tela_ = std::make_unique<SincronizacaoScreen>(d);
  tela_->resize(1440, 1000);
  tela_->show();
  tela_->exibirDialogBootstrap();
  EXPECT_TRUE(AppToast::isAlertOpen());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != tela_.get()) w->close();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(*tela_), 30000);
  EXPECT_EQ(textos("kpiValor").value(0), "Pendente");
  clicar("botaoDiagnosticoInstalacao");
  QDialog* dlg = nullptr;
  QTRY_VERIFY((dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr);
  QStringList valores;
  QList<bool> vermelhos;
  // Twelve rows, because this diagnostic has an error text. The error count at index 10 and the
  // text at index 11 are marked red through the isError property, which is checked in place of a
  // colour.
  for (QLabel* l : dlg->findChildren<QLabel*>("valorDetalhe")) {
    valores << l->text();
    vermelhos << l->property("isError").toBool();
  }
  ASSERT_EQ(valores.size(), 12);
  EXPECT_EQ(valores[0], "Nova / Em Carga");
  EXPECT_EQ(valores[11], "lote 3 de produtos: tempo esgotado");
  EXPECT_TRUE(vermelhos[10]);
  EXPECT_TRUE(vermelhos[11]);
  dlg->reject();

  // the integrity diagnostic: "Verificando..." and no action while it runs
  auto* botao = filho<AppButton>("botaoDiagnosticoIntegridade");  // the header stays
  clicar("botaoDiagnosticoIntegridade");
  QTRY_VERIFY(tela_->diagnosticando());
  QTRY_VERIFY(botao->isLoading());
  EXPECT_EQ(botao->label(), "Verificando...");
  EXPECT_FALSE(botao->isActive());
  andamento_(false);
  QTRY_VERIFY(!botao->isLoading());
  EXPECT_EQ(botao->label(), "Configurações de Sincronização");
}

TEST_F(SincronizacaoScreenTest, TablesTabSearchesChipsAndOpensDetails) {
  SincronizacaoScreen& t = abrir();
  QTRY_VERIFY_WITH_TIMEOUT(carregou(t), 10000);
  const int total = static_cast<int>(sync_->entidades().size());
  ASSERT_GT(total, 10);
  auto* contador = filho<QLabel>("contadorTabelas");
  // Without a search the two numbers are equal, and the total comes from the service, so the test
  // does not have to be changed when an entity is added to the registry.
  QTRY_COMPARE(contador->text(), QStringLiteral("%1 de %1 tabelas").arg(total));
  auto* busca = filho<QLineEdit>("buscaTabela");
  // Found with findChild, because the filho helper passes over hidden widgets and would give null
  // here. The same pointer is used again once the search has text.
  auto* limpar = tela_->findChild<QToolButton*>("botaoLimparBusca");  // hidden while the search is empty
  EXPECT_FALSE(limpar->isVisibleTo(tela_.get()));
  busca->setFocus();
  QTest::keyClicks(busca, "CLIENTE");
  QTRY_VERIFY(contador->text() != QStringLiteral("%1 de %1 tabelas").arg(total));
  EXPECT_EQ(tela_->focusWidget(), busca);  // the redraws leave the field alone
  const QStringList achados = textos("entidadeRotulo");
  ASSERT_FALSE(achados.isEmpty());
  // The number in the counter has to match the rows that are really on the page. That ties the
  // text to the list without fixing how many tables contain the searched word.
  EXPECT_EQ(contador->text(), QStringLiteral("%1 de %2 tabelas").arg(achados.size()).arg(total));
  EXPECT_TRUE(limpar->isVisibleTo(tela_.get()));

  // a module whose tables the search does not reach: the empty notice; chip counts stay
  QPushButton* fiscal = nullptr;
  QString rotuloFiscal;
  for (QPushButton* c : tela_->findChildren<QPushButton*>("chipModulo"))
    if (c->isVisibleTo(tela_.get()) && c->property("modulo").toString() == "Fiscal") {
      // Kept for the label before the click. The click looks the chip up again, since it comes
      // after a wait in which a redraw may have replaced this widget.
      fiscal = c;
      rotuloFiscal = c->text();
    }
  ASSERT_NE(fiscal, nullptr);
  clicarEm([&]() -> QWidget* {
    for (QPushButton* c : tela_->findChildren<QPushButton*>("chipModulo"))
      if (c->isVisibleTo(tela_.get()) && c->property("modulo").toString() == "Fiscal") return c;
    return nullptr;
  });
  QTRY_COMPARE(t.moduloSelecionado(), QStringLiteral("Fiscal"));
  QTRY_COMPARE(textos("blocoTitulo"), QStringList{"Nenhuma tabela encontrada para o filtro atual."});
  bool mesmoRotulo = false;
  // The chip must show the same text as before, count included, although the search leaves no
  // table in the list: the counts belong to the module and not to the current result. It must also
  // be marked as selected now.
  for (QPushButton* c : tela_->findChildren<QPushButton*>("chipModulo"))
    if (c->isVisibleTo(tela_.get()) && c->property("modulo").toString() == "Fiscal")
      mesmoRotulo = c->text() == rotuloFiscal && c->property("selecionado").toBool();
  EXPECT_TRUE(mesmoRotulo);

  clicar("botaoLimparBusca");
  QTRY_VERIFY(busca->text().isEmpty());
  EXPECT_TRUE(t.filtroTabela().isEmpty());
  QTRY_VERIFY(!limpar->isVisibleTo(tela_.get()));
  QTRY_VERIFY(!textos("entidadeRotulo").isEmpty());
  saveScreenshot(tela_.get(), "sincronizacao_tabelas");

  // "Ver" opens the technical details of that entity
  clicar("botaoVerEntidade");
  QDialog* dlg = nullptr;
  QTRY_VERIFY((dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr);
  EXPECT_EQ(dlg->findChildren<QLabel*>("valorDetalhe").size(), 9);
  dlg->reject();
}

TEST(SincronizacaoRegistroTest, SettingsMenuEntryBuildsTheScreen) {
  const auto f = ModuleRegistry::factoryOf(QStringLiteral("conf_sincronizacao"));
  ASSERT_TRUE(f);
  // The factory is given no parent, so nothing else would delete the widget; the unique_ptr takes
  // it over. This test does not use the fixture, so the screen is built here without the service
  // and the database copy that the other tests prepare.
  std::unique_ptr<QWidget> w(f(nullptr, {}));
  EXPECT_NE(qobject_cast<SincronizacaoScreen*>(w.get()), nullptr);
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("sincronizacao")), "conf_sincronizacao");
}

// The clash list's head says for each kind what happened to it, walking every kind there is: only a
// field changed on two terminals kept the value that reached the server first; a record made on
// two (its rows, one per field, counted once) is one now; a repeated code asks for a new one.
TEST(SincronizacaoConflitosCabecalho, EachKindIsToldWhatHappenedToIt) {
  // Builds a row the way the list receives it, with its kind by name. The record and the field can
  // be chosen separately, because some kinds are counted by record and others by row.
  const auto linha = [](TipoConflito tipo, const char* registro, const char* campo) {
    return QVariantMap{{"tipo", SyncConflitos::nome(tipo)},
                       {"tabela", "usuarios"},
                       {"registro_id", registro},
                       {"campo", campo},
                       {"valor_local", "a"},
                       {"valor_servidor", "b"}};
  };
  struct Caso {
    TipoConflito tipo;
    const char* esperado;
  };
  // Each case gets two rows for the same record "u-1", one for the name and one for the login.
  // Counted by row they make "2 campos", "2 códigos" and "2 registros excluídos"; for the two
  // kinds that unify records they make "1 registro", since both rows speak of the same one.
  const Caso casos[] = {
      {TipoConflito::campo,
       "2 campos alterados aqui e em outro terminal: ficou o valor que chegou primeiro ao servidor."},
      {TipoConflito::gemeo, "1 registro feito aqui e em outro terminal e unificado: cada linha diz o que ficou."},
      {TipoConflito::conta, "1 registro feito aqui e em outro terminal e unificado: cada linha diz o que ficou."},
      {TipoConflito::codigoRepetido, "2 códigos internos usados por dois produtos: dê um código novo a um deles."},
      {TipoConflito::reativacao,
       "2 registros excluídos aqui voltaram a ficar ativos por um movimento de outro terminal."},
  };
  QSet<int> cobertos;
  for (const Caso& c : casos) {
    SCOPED_TRACE(SyncConflitos::nome(c.tipo).toStdString());
    // Notes which kinds have a case. The loop after the cases goes through the list of kinds in
    // the program itself, so a kind added there without an expected text here makes the test fail
    // and names it.
    cobertos.insert(static_cast<int>(c.tipo));
    const QString cabecalho = SincronizacaoModelo::cabecalhoConflitosCampos(
        QList<QVariantMap>{linha(c.tipo, "u-1", "nome"), linha(c.tipo, "u-1", "login")});
    EXPECT_EQ(cabecalho.toStdString(), c.esperado);
  }
  for (const TipoConflito t : SyncConflitos::tipos())
    EXPECT_TRUE(cobertos.contains(static_cast<int>(t))) << "sem caso: " << SyncConflitos::nome(t).toStdString();
  // the two accounts of one login seen on a till: one record, never called first-come
  const QString conta = SincronizacaoModelo::cabecalhoConflitosCampos(
      QList<QVariantMap>{linha(TipoConflito::gemeo, "u-9", "nome"), linha(TipoConflito::conta, "u-9", "login")});
  EXPECT_EQ(conta.toStdString(), "1 registro feito aqui e em outro terminal e unificado: cada linha diz o que ficou.");
  EXPECT_EQ(
      SincronizacaoModelo::cabecalhoConflitosCampos(
          QList<QVariantMap>{linha(TipoConflito::campo, "c-1", "email"), linha(TipoConflito::conta, "u-9", "login")})
          .toStdString(),
      "1 campo alterado aqui e em outro terminal: ficou o valor que chegou primeiro ao servidor. 1 registro "
      "feito aqui e em outro terminal e unificado: cada linha diz o que ficou.");
}

}  // namespace
