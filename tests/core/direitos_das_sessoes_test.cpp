// The users' monitor, the supervisor's releases and the help centre through the writers their screens
// call: a user without the right is refused with the right's name and nothing is written; with it the
// row is there with its trail; a user deactivated since the login is refused at the next write. What the
// program writes of its own (a command marked run on the terminal that runs it, a release stored once the
// supervisor's password was checked, a reader's opinion) goes for whoever is logged in.
#include "venda_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/migrations/security_catalog.h"
#include "models/ajuda_models.h"
#include "models/session/auth_session_model.h"
#include "models/session/session_time.h"
#include "providers/ajuda_provider.h"
#include "providers/monitor_usuarios_provider.h"
#include "repositories/ajuda_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/session/session_manager_service.h"
#include "support/direitos_do_teste.h"

namespace {

// Collects, in order, the tables the guard reports as written outside any act. It is shared by the
// whole file: SetUp empties it, and a test clears it again where earlier steps may have left
// entries that its next check must not see.
QStringList foraDeAtoDasSessoes;
void anotarDasSessoes(const QString& tabela, const QString&) { foraDeAtoDasSessoes << tabela; }

// Polls the condition every 10 ms for up to five seconds. The pause is QTest::qWait because that
// keeps the event loop turning, so a provider's callback posted to this thread can arrive; a plain
// sleep would hold it back. A condition that already holds returns at once, and a timeout gives
// false so the caller fails instead of hanging.
bool esperarDasSessoes(const std::function<bool()>& cond) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > 5000) return false;
    QTest::qWait(10);
  }
  return true;
}

// The article has to exist once inicializarTabelas has run in SetUp: salvarArtigo dereferences its
// lookup without checking it.
const QString kArtigo = QStringLiteral("como-fazer-venda-pdv");

// Each test starts with a known target session, the help tables in place, no session open in the
// manager and a listener on the guard. The tests then log in users with chosen rights and compare
// the database before and after an act.
class DireitosDasSessoesTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // The services are single instances that outlive a test, so a database pointer kept from an
    // earlier one has to be dropped before this test begins.
    AutorizacaoService::instance().setDatabase(nullptr);
    auto& mgr = SessionManagerService::instance();
    mgr.encerrarSessao();
    mgr.setDatabase(nullptr);
    foraDeAtoDasSessoes.clear();
    // The call hands back the listener it replaces; TearDown puts that one back so that this
    // file's list stops receiving notes from other tests.
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarDasSessoes);
    // The rows below are written directly, with nobody logged in. The scope lives until SetUp
    // returns, so both the session row and the help tables are written as the program's work and
    // not noted as outside an act.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    AuthSessionModel s;
    // The commands of the monitor's cases aim at this session: its id, terminal and user are the
    // ones repeated in each Destino. It is ACTIVE with a heartbeat of this moment, so it reads as
    // a live session.
    s.id = QStringLiteral("sess-alvo");
    s.empresaId = QStringLiteral("empresa-principal");
    s.usuarioId = QStringLiteral("u-alvo");
    s.usuarioLogin = QStringLiteral("alvo");
    s.terminalId = QStringLiteral("T-alvo");
    s.startedAt = QDateTime::currentDateTime();
    s.lastHeartbeatAt = s.startedAt;
    s.lastActivityAt = s.startedAt;
    s.status = QStringLiteral("ACTIVE");
    db()->insert(QStringLiteral("auth_sessions"), s.toMap());
    ajuda_.inicializarTabelas();
  }
  void TearDown() override {
    auto& mgr = SessionManagerService::instance();
    // The callback goes first, since a test may have set one that captures its own local list by
    // reference. The session is then ended while the manager still has its database, because
    // ending it writes to the session's commands.
    mgr.onMensagemRecebida = nullptr;
    mgr.encerrarSessao();
    mgr.setDatabase(nullptr);
    // Work still in the pool, and the callbacks it has queued, must finish before the base class
    // takes the fixture down; otherwise a late task could reach a database that is no longer
    // there.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  // Creates and logs in a new user on each call, with the logins s1, s2 and so on. A fresh user
  // has no audit rows, which is what lets the trail be compared with exactly 0 or 1.
  UsuarioModel entrarCom(const QStringList& codigos) {
    return entrarComDireitos(db(), QStringLiteral("s%1").arg(++usuarios_), codigos);
  }
  // Gives the first value of the first row as text, or an empty string when there is no row. The
  // queries passed here select a single column, so which value comes first is not in doubt.
  QString texto(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db()->rawQuery(sql, args);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().cbegin().value().toString();
  }
  // A query that yields no number gives -1, so it cannot pass for a real count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db()->firstIntValue(sql, args).value_or(-1);
  }
  // the act's trail: its own row, or the guard's "ato.gravado" naming the right
  qint64 trilhas(const QString& usuario, const QString& codigo, const char* evento) {
    // With an event name the code is ignored and only the user and the event are matched. Without
    // one, the code is looked for inside the details with its quotation marks, as in
    // %"USER_MANAGE"%, so that a longer code containing it does not match.
    if (evento)
      return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = ? AND usuario_id = ?"),
                    {QString::fromLatin1(evento), usuario});
    return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = 'ato.gravado' AND usuario_id = ? "
                                 "AND detalhes_json LIKE ?"),
                  {usuario, QStringLiteral("%\"%1\"%").arg(codigo)});
  }
  std::unique_ptr<MonitorUsuariosProvider> monitor() {
    // The two hooks are replaced so that the provider does not reach the session manager from
    // here: this terminal has no session of its own, and the check for commands does nothing,
    // leaving the written commands for the case to count.
    auto m = std::make_unique<MonitorUsuariosProvider>(db());
    m->sessaoDoTerminal = [] { return std::optional<AuthSessionModel>(); };
    m->verificarComandosDoTerminal = [] {};
    return m;
  }
  // the monitor answers false and keeps the refusal for its screen
  static std::optional<QString> doMonitor(const MonitorUsuariosProvider& m, bool ok) {
    if (ok) return std::nullopt;
    // A failure that left no refusal text gets a text of its own. It names no right, so the check
    // for the right's name fails on it instead of a silent failure passing for a refusal.
    return m.recusa().isEmpty() ? QStringLiteral("falhou sem recusa") : m.recusa();
  }
  std::optional<QString> salvarArtigo(const QString& titulo) {
    // The stored article is read first and only its title changed, so the title is the one
    // difference the save carries.
    AjudaArtigoModel a = *ajuda_.obterArtigoPorId(kArtigo);
    a.titulo = titulo;
    AjudaProvider p(&ajuda_);
    bool feito = false;
    std::optional<QString> erro;
    // The answer comes through a callback that writes into locals by reference. Waiting for it
    // here keeps the provider and both locals alive until it has run.
    p.salvarArtigo(a, [&](std::optional<QString> e) {
      erro = std::move(e);
      feito = true;
    });
    EXPECT_TRUE(esperarDasSessoes([&] { return feito; }));
    return erro;
  }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  AjudaRepository ajuda_;
  int usuarios_ = 0;
  // Numbers the texts and ids that the acts write. A case runs its act three times, so a fixed
  // title would show no change on the permitted round and a fixed block id would be inserted
  // twice.
  int vez_ = 0;
};

}  // namespace

// Each case runs its act three times against the same database: as a user holding the other rights
// but not the one asked, as a user holding only that one, and as that same user once deactivated.
// The effect must stay, change, then stay again.
TEST_F(DireitosDasSessoesTest, EachWriterOfTheMonitorAndTheHelpAsksItsRightOfTheUserAsStoredNow) {
  const struct Caso {
    const char* nome;
    QString exigido;
    const char* evento;  // the act's own audit row; none: the guard's
    // Performs the act as whoever is logged in, and gives nothing on success or the refusal's
    // text.
    std::function<std::optional<QString>()> age;
    // Reads, as text, the state the act changes. The loop only asks whether two readings are equal
    // or differ, so a count and a title serve alike.
    std::function<QString()> efeito;
  } casos[] = {
      {"mensagem a uma sessão", QStringLiteral("USER_MANAGE"), nullptr,
       [this] {
         auto m = monitor();
         MonitorUsuariosProvider::Destino d;
         d.targetSessionId = QStringLiteral("sess-alvo");
         d.targetTerminalId = QStringLiteral("T-alvo");
         d.targetUserId = QStringLiteral("u-alvo");
         return doMonitor(*m, m->enviarMensagem(QStringLiteral("emissor"), QStringLiteral("Olá %1").arg(++vez_), d));
       },
       [this] {
         return texto(QStringLiteral("SELECT COUNT(*) FROM session_commands WHERE command_type = 'MESSAGE'"));
       }},
      {"mensagem a sessões marcadas", QStringLiteral("USER_MANAGE"), nullptr,
       [this] {
         auto m = monitor();
         MonitorUsuariosProvider::Destino d;
         // Here the target goes in as a list of sessions, as when several are marked, and not as
         // the three separate ids of the case above.
         AuthSessionModel s;
         s.id = QStringLiteral("sess-alvo");
         s.terminalId = QStringLiteral("T-alvo");
         s.usuarioId = QStringLiteral("u-alvo");
         s.usuarioLogin = QStringLiteral("alvo");
         d.targetSessions = {s};
         return doMonitor(*m, m->enviarMensagem(QStringLiteral("emissor"), QStringLiteral("Aviso %1").arg(++vez_), d));
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM session_commands WHERE payload LIKE '%Aviso%'")); }},
      {"pedido de logout", QStringLiteral("USER_DISABLE"), "SESSAO_LOGOUT_SOLICITADO",
       [this] {
         auto m = monitor();
         return doMonitor(*m, m->solicitarLogout(QStringLiteral("sess-alvo")));
       },
       [this] {
         return texto(QStringLiteral("SELECT COUNT(*) FROM session_commands WHERE command_type = 'REQUEST_LOGOUT'"));
       }},
      {"logout forçado", QStringLiteral("USER_DISABLE"), "SESSAO_LOGOUT_FORCADO",
       [this] {
         auto m = monitor();
         return doMonitor(*m, m->forcarLogout(QStringLiteral("Fim do turno"), QStringLiteral("sess-alvo")));
       },
       [this] {
         return texto(QStringLiteral("SELECT COUNT(*) FROM session_commands WHERE command_type = 'FORCE_LOGOUT'"));
       }},
      {"bloqueio de novos acessos", QStringLiteral("USER_DISABLE"), nullptr,
       [this] {
         auto m = monitor();
         // The block is aimed at u-alvo, who is never the user logged in here, so the third round
         // is refused for the deactivation and not because of the block itself.
         return doMonitor(
             *m, m->bloquearNovosAcessos(std::nullopt, QStringLiteral("USER"), QStringLiteral("Segurança / Auditoria"),
                                         QStringLiteral("u-alvo")));
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM access_blocks WHERE enabled = 1")); }},
      {"liberação dos acessos", QStringLiteral("USER_DISABLE"), nullptr,
       [this] {
         // Each round needs a block to release, and it is inserted as another terminal's work so
         // that it does not depend on the rights of the user under test. The block of the refused
         // round is still enabled on the next one, so the count may rise by more than one.
         comoOutroTerminal([this] {
           const QString agora = SessionTime::toText(QDateTime::currentDateTime());
           db()->insert(QStringLiteral("access_blocks"),
                        {{QStringLiteral("id"), QStringLiteral("blk-%1").arg(++vez_)},
                         {QStringLiteral("empresa_id"), QStringLiteral("empresa-principal")},
                         {QStringLiteral("scope"), QStringLiteral("COMPANY")},
                         {QStringLiteral("reason"), QStringLiteral("Manutenção")},
                         {QStringLiteral("starts_at"), agora},
                         {QStringLiteral("enabled"), 1},
                         {QStringLiteral("created_by"), QStringLiteral("ADMIN")},
                         {QStringLiteral("created_at"), agora},
                         {QStringLiteral("updated_at"), agora}});
         });
         auto m = monitor();
         return doMonitor(*m, m->liberarAcessos());
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM access_blocks WHERE enabled = 0")); }},
      {"artigo de ajuda", QStringLiteral("COMPANY_MANAGE"), nullptr,
       [this] { return salvarArtigo(QStringLiteral("Vender no PDV %1").arg(++vez_)); },
       [this] { return texto(QStringLiteral("SELECT titulo FROM ajuda_artigos WHERE id = ?"), {kArtigo}); }},
  };
  for (const Caso& c : casos) {
    // everything the monitor's and the help's screens open with, but the right the act asks
    QStringList semEle = {QStringLiteral("USER_VIEW"), QStringLiteral("USER_MANAGE"), QStringLiteral("USER_DISABLE"),
                          QStringLiteral("USER_EDIT"), QStringLiteral("COMPANY_MANAGE")};
    // Leaves out just the right under test, so a refusal can only come from that one being asked;
    // holding the neighbouring rights must not be enough.
    semEle.removeAll(c.exigido);
    const UsuarioModel sem = entrarCom(semEle);
    // Read after the login and before the act, so what differs later comes from the act alone. The
    // same reading serves as the base for the permitted round.
    const QString antes = c.efeito();
    const std::optional<QString> recusa = c.age();
    // Asserted, not just expected, because the next line dereferences it.
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(SecurityCatalog::nomeDe(c.exigido))) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;
    EXPECT_EQ(trilhas(sem.id, c.exigido, c.evento), 0) << c.nome;

    // This user holds nothing but the right asked, which shows that it suffices alone and that the
    // act does not quietly ask for a second one.
    const UsuarioModel quem = entrarCom({c.exigido});
    const std::optional<QString> falha = c.age();
    EXPECT_FALSE(falha) << c.nome << ": " << falha.value_or(QString()).toStdString();
    const QString depois = c.efeito();
    EXPECT_NE(depois, antes) << c.nome;
    // Exactly one row: none would mean an act without a trail, and two that it was recorded twice.
    EXPECT_EQ(trilhas(quem.id, c.exigido, c.evento), 1) << c.nome;

    // deactivated on another terminal while logged in here: the next write is refused
    desativarNoutroTerminal(db(), quem);
    const std::optional<QString> inativo = c.age();
    // The user still holds the right, so the text has to give the deactivation as the reason. That
    // shows the user's state is read from the database at each act and not remembered from the
    // login.
    ASSERT_TRUE(inativo) << c.nome;
    EXPECT_TRUE(inativo->contains(QStringLiteral("desativada"))) << c.nome << ": " << inativo->toStdString();
    EXPECT_EQ(c.efeito(), depois) << c.nome;
  }
  // Checked once for all the rounds. Any write that slipped out of its act is in the list, and the
  // joined table names tell which writer did it.
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();
}

// The terminal that receives a command runs it and marks it done as the program, whoever is logged in
// there (a cashier without any of the monitor's rights); that user's own act cannot write a command.
TEST_F(DireitosDasSessoesTest, TheTerminalThatRunsACommandMarksItDoneAsTheProgram) {
  // Unlike the monitor's cases, this test drives the real session manager, so it needs the
  // database and a session of its own for the command to be aimed at.
  auto& mgr = SessionManagerService::instance();
  mgr.setDatabase(db());
  const UsuarioModel caixa = entrarCom({QStringLiteral("PDV_VIEW")});
  const AuthSessionModel s = mgr.iniciarSessao(caixa);
  QStringList recebidas;
  mgr.onMensagemRecebida = [&recebidas](const QString& m, const QString&) { recebidas << m; };
  // The command is written as another terminal would send it, aimed at the session, terminal and
  // user just opened here and still PENDING.
  comoOutroTerminal([&] {
    db()->insert(QStringLiteral("session_commands"),
                 {{QStringLiteral("id"), QStringLiteral("cmd-1")},
                  {QStringLiteral("empresa_id"), caixa.empresaId},
                  {QStringLiteral("target_session_id"), s.id},
                  {QStringLiteral("target_terminal_id"), s.terminalId},
                  {QStringLiteral("target_user_id"), caixa.id},
                  {QStringLiteral("command_type"), QStringLiteral("MESSAGE")},
                  {QStringLiteral("payload"), QStringLiteral(R"({"texto":"Fechamento às 18h"})")},
                  {QStringLiteral("issued_by"), QStringLiteral("gerente")},
                  {QStringLiteral("issued_at"), SessionTime::toText(QDateTime::currentDateTime())},
                  {QStringLiteral("status"), QStringLiteral("PENDING")}});
  });
  // Drops whatever the login and the session's start may have noted, so the check below speaks
  // only of running the command.
  foraDeAtoDasSessoes.clear();
  mgr.verificarComandosAgora();
  // The listener gets the value of "texto" taken out of the payload, not the JSON itself, and gets
  // it once.
  EXPECT_EQ(recebidas, QStringList{QStringLiteral("Fechamento às 18h")});
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM session_commands WHERE id = 'cmd-1'")),
            QStringLiteral("COMPLETED"));
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();
  // The change of status must not be credited to the cashier: a trail under this user would mean
  // that it ran as the cashier's act.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = 'ato.gravado' AND usuario_id = ?"),
                   {caixa.id}),
            0);
  // the session's end closes the commands still aimed at it, as the program too
  comoOutroTerminal([&] {
    // The same command is opened again so that the session ends with something pending. The
    // condition on COMPLETED makes this a change only if the first run really finished it.
    db()->rawUpdate(QStringLiteral("UPDATE session_commands SET status = 'PENDING' WHERE id = 'cmd-1' AND status = ?"),
                    {QStringLiteral("COMPLETED")});
  });
  // With the callback gone the message cannot be shown a second time; the COMPLETED read below
  // then comes from the session's end.
  mgr.onMensagemRecebida = nullptr;
  mgr.encerrarSessao();
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM session_commands WHERE id = 'cmd-1'")),
            QStringLiteral("COMPLETED"));
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();

  // the cashier's own act writes no command: the monitor's rights are named
  {
    // This opens a user's act, but one whose right does not cover the commands' table. The refusal
    // must therefore name both rights that do.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_VIEW")});
    const std::optional<QString> recusa = recusaDoGuarda(
        [&] { db()->rawUpdate(QStringLiteral("UPDATE session_commands SET issued_by = 'eu' WHERE id = 'cmd-1'")); });
    ASSERT_TRUE(recusa);
    for (const char* d : {"USER_DISABLE", "USER_MANAGE"})
      EXPECT_TRUE(recusa->contains(SecurityCatalog::nomeDe(QString::fromLatin1(d)))) << recusa->toStdString();
  }
  EXPECT_EQ(texto(QStringLiteral("SELECT issued_by FROM session_commands WHERE id = 'cmd-1'")),
            QStringLiteral("gerente"));
}

// A release is stored once the supervisor's password was checked, whoever asks it (a cashier without
// the right: that is why it is asked), and spent inside the act it releases, which leaves its trail; a
// user's act of another kind cannot write it, nor can it spend a release given for another act.
TEST_F(DireitosDasSessoesTest, AReleaseIsStoredByThePasswordCheckAndSpentInsideTheActItReleases) {
  // The supervisor holds the right and the cashier does not, so whatever the cashier gets through
  // below is owed to the release.
  const QString sup = usuarioComDireitos(db(), QStringLiteral("superv"), {QStringLiteral("CASH_SANGRIA")});
  const UsuarioModel caixa = entrarCom({QStringLiteral("PDV_VIEW")});
  // Goes through the password check itself and gives the id of the stored release. If none was
  // granted the id is empty, and the checks that look for its row fail.
  const auto liberar = [&](const char* codigo) {
    AutorizacaoSupervisorService::Pedido p;
    p.permissaoCodigo = QString::fromLatin1(codigo);
    p.operacao = p.permissaoCodigo;
    p.supervisorLogin = QStringLiteral("superv");
    p.senha = QStringLiteral("senha-do-teste1");
    const SupervisorAuthorizationResult r = AutorizacaoSupervisorService::instance().autorizar(p, caixa);
    EXPECT_TRUE(r.success) << r.message.toStdString();
    return r.autorizacao ? r.autorizacao->id : QString();
  };
  const QString id = liberar("CASH_SANGRIA");
  // The release is stored unspent: granting it and using it are two separate steps.
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM supervisor_authorizations WHERE id = ? AND consumida = 0"), {id}), 1);
  // The trail is under the cashier who asked, not the supervisor who typed the password. The code
  // is left empty because it plays no part when an event is named.
  EXPECT_EQ(trilhas(caixa.id, {}, "SUPERVISOR_AUTHORIZATION"), 1);
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();

  // another kind of act finds no release of its own, and spends nothing
  EXPECT_TRUE(recusaDoGuarda([&] {
    (void)GuardaDeAcesso::exigir({.codigo = QStringLiteral("CASH_SUPRIMENTO"), .autorizadorId = sup}, db());
  }));
  EXPECT_EQ(contar(QStringLiteral("SELECT consumida FROM supervisor_authorizations WHERE id = ?"), {id}), 0);

  // the act it releases spends it, inside itself, with its trail
  {
    // The act lasts as long as this result, which is why it is held in a variable inside braces.
    // Liberacao being filled shows that the permission came from the release and not from the
    // cashier's own rights.
    const GuardaDeAcesso::Resultado r = GuardaDeAcesso::exigir({.codigo = QStringLiteral("CASH_SANGRIA"),
                                                                .descricao = QStringLiteral("realizar sangria"),
                                                                .autorizadorId = sup,
                                                                .documentoId = QStringLiteral("mov-1")},
                                                               db());
    ASSERT_TRUE(r.liberacao);
  }
  // Joins the two columns so that one reading checks both: the flag 1 followed by the document
  // mov-1 gives 1mov-1.
  EXPECT_EQ(texto(QStringLiteral("SELECT consumida || documento_id FROM supervisor_authorizations WHERE id = ?"), {id}),
            QStringLiteral("1mov-1"));
  EXPECT_EQ(trilhas(caixa.id, QStringLiteral("CASH_SANGRIA"), nullptr), 1);
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();

  // a user's act of another kind, or no act, writes no release
  const QString outro = liberar("CASH_SANGRIA");
  const QString sql =
      QStringLiteral("UPDATE supervisor_authorizations SET consumida = 1 WHERE id = ? AND consumida = 0");
  {
    // An act is open this time, but for an unrelated right: being inside some act is not enough,
    // it has to be one the table accepts.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")});
    const std::optional<QString> recusa = recusaDoGuarda([&] { db()->rawUpdate(sql, {outro}); });
    ASSERT_TRUE(recusa);
    EXPECT_TRUE(recusa->contains(SecurityCatalog::nomeDe(QStringLiteral("CASH_SANGRIA")))) << recusa->toStdString();
  }
  // The list is emptied so that it can be compared with exactly one entry. With no act open the
  // write is refused as before, and this time it is also noted.
  foraDeAtoDasSessoes.clear();
  EXPECT_TRUE(recusaDoGuarda([&] { db()->rawUpdate(sql, {outro}); }));
  EXPECT_EQ(foraDeAtoDasSessoes, QStringList{QStringLiteral("supervisor_authorizations")});
  // One reading after both attempts: neither the act of another kind nor the bare write has spent
  // it.
  EXPECT_EQ(contar(QStringLiteral("SELECT consumida FROM supervisor_authorizations WHERE id = ?"), {outro}), 0);
}

// The help centre is open to every user: a reader's view and opinion are the program's notes, for any
// active user, both of an opinion's writes or neither; no user's act writes an opinion directly, and a
// user deactivated since the login leaves none.
TEST_F(DireitosDasSessoesTest, AReadersViewAndOpinionAreTheProgramsNotesForAnActiveUser) {
  const UsuarioModel leitor = entrarCom({QStringLiteral("PDV_VIEW")});
  // Reads one counter of the article. The column's name goes into the text because a bound
  // parameter can only stand for a value.
  const auto numero = [this](const char* coluna) {
    return contar(QStringLiteral("SELECT %1 FROM ajuda_artigos WHERE id = ?").arg(QLatin1String(coluna)), {kArtigo});
  };
  // The counters are taken as they stand, since the article may come with some already; the checks
  // below are on the difference.
  const qint64 vistas = numero("visualizacoes");
  const qint64 positivos = numero("feedback_positivo");
  const qint64 negativos = numero("feedback_negativo");
  AjudaProvider p(&ajuda_);
  bool feito = false;
  p.abrirArtigo(kArtigo, [&](std::optional<AjudaArtigoModel>) { feito = true; });
  // The provider answers by callback, so the counter is read only after it has run.
  ASSERT_TRUE(esperarDasSessoes([&] { return feito; }));
  EXPECT_EQ(numero("visualizacoes"), vistas + 1);
  feito = false;
  p.enviarFeedback(kArtigo, true, QStringLiteral("ajudou"), [&] { feito = true; });
  ASSERT_TRUE(esperarDasSessoes([&] { return feito; }));
  // An opinion is two writes, a row of its own and the article's counter. Both are checked here,
  // and both again after the refused one.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_feedbacks WHERE artigo_id = ?"), {kArtigo}), 1);
  EXPECT_EQ(numero("feedback_positivo"), positivos + 1);
  EXPECT_TRUE(foraDeAtoDasSessoes.isEmpty()) << foraDeAtoDasSessoes.join(',').toStdString();

  {
    // COMPANY_MANAGE is the right that lets a user edit the articles, and even so it does not
    // reach the opinions: the refusal points to the system itself instead of naming a right that
    // could be granted.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    const std::optional<QString> recusa = recusaDoGuarda(
        [&] { db()->rawUpdate(QStringLiteral("DELETE FROM ajuda_feedbacks WHERE artigo_id = ?"), {kArtigo}); });
    ASSERT_TRUE(recusa);
    EXPECT_TRUE(recusa->contains(QStringLiteral("próprio sistema"))) << recusa->toStdString();
  }

  desativarNoutroTerminal(db(), leitor);
  feito = false;
  // The callback is awaited here too, though nothing is stored: the screen gets its answer either
  // way, so only the rows and the counter tell that the opinion was dropped.
  p.enviarFeedback(kArtigo, false, QStringLiteral("não ajudou"), [&] { feito = true; });
  ASSERT_TRUE(esperarDasSessoes([&] { return feito; }));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_feedbacks WHERE artigo_id = ?"), {kArtigo}), 1);
  EXPECT_EQ(numero("feedback_negativo"), negativos);
}

// Every code a map entry names reads in Portuguese in a refusal, the codes the structure passes seed
// beside the catalogue included, by the name the file stores for them.
TEST_F(DireitosDasSessoesTest, EveryCodeTheMapNamesHasItsPortugueseName) {
  // Counts mentions, not distinct codes: a code named by two rules adds two.
  int codigos = 0;
  for (const GuardaDeEscrita::Regra& r : GuardaDeEscrita::mapa())
    for (const QString& d : r.direitos) {
      ++codigos;
      const QString nome = SecurityCatalog::nomeDe(d);
      EXPECT_FALSE(nome.trimmed().isEmpty()) << d.toStdString() << " (" << r.tabelas.join(',').toStdString() << ")";
      // A name equal to its code counts as missing, since the user would then read the bare code.
      EXPECT_NE(nome, d) << d.toStdString();
    }
  // Keeps the loop above from passing on an empty or shortened map, where there would be little or
  // nothing to check.
  EXPECT_GT(codigos, 100);
  // Codes already in the main catalogue are skipped below; what remains are those found only in
  // the seed lists, whose stored name must be the same one the refusal shows.
  QSet<QString> doCatalogo;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions()) doCatalogo << QString::fromLatin1(p.code);
  for (const auto* seeds :
       {&SecurityCatalog::warehouseSeeds(), &SecurityCatalog::stockAdjustmentSeeds(), &SecurityCatalog::auditSeeds(),
        &SecurityCatalog::cashShiftSeeds(), &SecurityCatalog::notificationSeeds()})
    for (const SecurityCatalog::PermissionSeed& s : *seeds) {
      const QString code = QString::fromLatin1(s.code);
      if (doCatalogo.contains(code)) continue;
      EXPECT_EQ(texto(QStringLiteral("SELECT nome FROM permissions WHERE code = ?"), {code}),
                SecurityCatalog::nomeDe(code))
          << s.code;
    }

  // the refusal a user reads: names, never the codes
  entrarCom({QStringLiteral("PDV_VIEW")});
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("REPORT_SALES")});
  for (const char* tabela : {"armazens", "ajustes_estoque"}) {
    // The condition matches no row, so nothing could be deleted in any case. The refusal still
    // comes, which shows that the guard judges the statement and its table and not the rows it
    // would touch.
    const std::optional<QString> recusa =
        recusaDoGuarda([&] { db()->rawUpdate(QStringLiteral("DELETE FROM %1 WHERE 0").arg(QLatin1String(tabela))); });
    ASSERT_TRUE(recusa) << tabela;
    // The rule is dereferenced directly, so both tables have to be in the map. Each right of the
    // rule must appear by its name and not by its code.
    for (const QString& d : GuardaDeEscrita::regraDe(QString::fromLatin1(tabela))->direitos) {
      EXPECT_FALSE(recusa->contains(d)) << tabela << ": " << recusa->toStdString();
      EXPECT_TRUE(recusa->contains(SecurityCatalog::nomeDe(d))) << tabela << ": " << recusa->toStdString();
    }
  }
}
