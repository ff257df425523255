// Notifications on a local file as the program builds it: visibility, read marks, one
// pending row per event, and the scans of fiscal documents, stock and payables.
#include "support/banco_modelo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <ctime>
#include <functional>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "models/notificacao_model.h"
#include "models/usuario_model.h"
#include "providers/notificacao_provider.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/notificacao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/empresa/empresa_teste_service.h"
#include "services/notificacoes/notificacao_service.h"
#include "support/direitos_do_teste.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

const QString kEmp = QStringLiteral("emp-1");

// The name is built from the id, so user "ub" is "Usuário ub", the text a later test expects in
// the refusal. The permissions are set directly on the model, without a role.
UsuarioModel usuario(const QString& id, bool admin, const QStringList& acoes = {}) {
  UsuarioModel u(id, QStringLiteral("Usuário ") + id, id, {}, QStringLiteral("Operador"), admin);
  u.acoesPermitidas = acoes;
  return u;
}

// Gives each test its own database file in a temporary directory, a clock set by hand and a fixed
// time zone. The database is reached through the DatabaseHelper singleton, so TearDown has to
// close it before the next test puts its copy in place.
class NotificacoesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a payable due today must not be late at 21:30 here, when UTC is already tomorrow
    tzAntigo_ = qgetenv("TZ");
    // The zone is process-wide: tzset() makes the C library read the variable again, and TearDown
    // restores the earlier value the same way. Without it the local dates would follow the machine
    // running the tests.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    ASSERT_TRUE(dir_.isValid());
    // The copy is put in place before database() is called, so the handle kept in db belongs to
    // this test's own file.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
    // 21:30 on 9 March in São Paulo is 00:30 UTC on 10 March, so a scan that used the UTC date
    // would be one day ahead.
    relogio.set(QDateTime(QDate(2026, 3, 9), QTime(21, 30), QTimeZone("America/Sao_Paulo")).toUTC());
  }
  void TearDown() override {
    DatabaseHelper::instance().close();
    // qgetenv() returns an empty value for an unset variable too, so an empty one is treated as
    // unset.
    if (tzAntigo_.isEmpty())
      qunsetenv("TZ");
    else
      qputenv("TZ", tzAntigo_);
    tzset();
  }

  // Leaves the id unset: the stored id is the one inserirOuAtualizar() returns. Without a
  // fingerprint the notice is not tied to an event, so calling this twice gives two separate rows.
  NotificacaoModel nova(NotificacaoCategoria cat, const QString& titulo, std::optional<QString> filial = {},
                        std::optional<QString> fp = {}) {
    NotificacaoModel n;
    n.empresaId = kEmp;
    n.categoria = cat;
    n.titulo = titulo;
    n.mensagem = QStringLiteral("mensagem de ") + titulo;
    n.filialId = filial;
    n.eventFingerprint = fp;
    return n;
  }
  // Sorted, so the comparisons check which notices are listed and not their order.
  QStringList titulos(const QList<NotificacaoModel>& l) {
    QStringList t;
    for (const auto& n : l) t << n.titulo;
    t.sort();
    return t;
  }
  // One scan of the company, run directly in the calling thread: its rows can be checked on the
  // next line.
  void pass() { servico.escanearEGerarNotificacoesReais(kEmp, std::nullopt, std::nullopt); }
  // Resolved rows of the same event are left out; the tests take a size of 1 as proof that
  // repeated scans did not pile up.
  DbRows pendentes(const QString& fp) {
    return db->rawQuery(QStringLiteral("SELECT * FROM notificacoes WHERE event_fingerprint = ? AND "
                                       "status_resolucao = 'pendente'"),
                        {fp});
  }
  // The due date is stored as written, which lets the tests mix plain dates, local date-times and
  // UTC instants. The amount is in centavos.
  void pagar(const QString& id, qint64 centavos, const QString& vencimento, const QString& status = "PENDENTE") {
    {
      // The object is held only for this block, so it is gone before the next scan or check runs.
      const auto preparo = preparoDoTeste();
      db->execute(
          QStringLiteral("INSERT INTO contas_pagar (id, descricao, valor_centavos, data_emissao, "
                         "data_vencimento, status, criado_em, empresa_id) VALUES (?, 'Conta', ?, '2026-01-01', ?, "
                         "?, '2026-01-01', ?)"),
          {id, centavos, vencimento, status, kEmp});
    }
  }

  QTemporaryDir dir_;
  QByteArray tzAntigo_;
  std::shared_ptr<Database> db;
  ManualClock relogio;
  NotificacaoRepository repo;
  // The clock is declared above the service, so it is built first and is still there when the
  // service is destroyed.
  NotificacaoService servico{nullptr, &relogio};
};

TEST_F(NotificacoesTest, FreshFileHasTheTablesAndTheAdministratorsRights) {
  for (const char* t : {"notificacoes", "notificacao_destinatarios"}) {
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?"),
                                {QString::fromLatin1(t)}),
              1)
        << t;
  }
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-admin' AND "
                                             "permission_code LIKE 'NOTIF_VIEW_%'")),
            3);
  // a real company gets nothing made up
  pass();
  // The scan of an empty company writes nothing; only the demonstration company gets examples, as
  // a later test shows.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes")), 0);
}

TEST_F(NotificacoesTest, VisibilityFollowsCategoriesBranchAndRole) {
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::fiscal, "fiscal"));
  }
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::estoque, "estoque"));
  }
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::vendas, "vendas F1", QStringLiteral("F1")));
  }
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::vendas, "vendas F2", QStringLiteral("F2")));
  }
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "sistema"));
  }
  NotificacaoModel outra = nova(NotificacaoCategoria::sistema, "outra empresa");
  // Belongs to another company, so it must appear in none of the lists below, the administrator's
  // included.
  outra.empresaId = QStringLiteral("emp-2");
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(outra);
  }

  // The cases separate three rules: fiscal and stock notices need a right, sales notices follow
  // the user's branch, and system notices reach everyone in the company. Without a branch both
  // sales notices show, and the administrator sees F2 even while in F1.
  struct Caso {
    const char* nome;
    UsuarioModel u;
    std::optional<QString> filial;
    QStringList esperados;
  } casos[] = {
      {"operador sem permissões, filial F1", usuario("op", false), QStringLiteral("F1"), {"sistema", "vendas F1"}},
      {"operador com estoque",
       usuario("op2", false, {"NOTIF_VIEW_ESTOQUE"}),
       QStringLiteral("F1"),
       {"estoque", "sistema", "vendas F1"}},
      {"operador sem filial", usuario("op3", false), std::nullopt, {"sistema", "vendas F1", "vendas F2"}},
      {"administrador em F1",
       usuario("adm", true),
       QStringLiteral("F1"),
       {"estoque", "fiscal", "sistema", "vendas F1", "vendas F2"}},
  };
  for (const Caso& c : casos) {
    QStringList esperados = c.esperados;
    esperados.sort();
    EXPECT_EQ(titulos(repo.listarParaUsuario(kEmp, c.filial, std::nullopt, c.u, 100, false)), esperados) << c.nome;
    // The list, the counters and the unread count must agree on what is visible. Nothing has been
    // read yet, so the unread count equals the full count.
    const auto cont = repo.obterContadores(kEmp, c.filial, std::nullopt, c.u);
    EXPECT_EQ(cont.value("todas"), esperados.size()) << c.nome;
    EXPECT_EQ(repo.contarNaoLidas(kEmp, c.filial, std::nullopt, c.u), esperados.size()) << c.nome;
  }
}

TEST_F(NotificacoesTest, ReadMarksAreThePerUserStateAndFiltersCombine) {
  const UsuarioModel a = usuario("a", true), b = usuario("b", true);
  const QString id1 = [&] {
    const auto preparo = preparoDoTeste();
    return repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "Refrigerante Cola 350ml acabou"));
  }();
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "outra"));
  }
  repo.marcarComoLida(kEmp, id1, a.id);
  // Marking twice must leave one row for the pair of notice and user, as the count below checks.
  repo.marcarComoLida(kEmp, id1, a.id);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacao_destinatarios WHERE lida = 1")), 1);
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, a), 1);
  // User b has marked nothing and still has both unread: the mark belongs to the user and not to
  // the notice.
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, b), 2);
  const auto cont = repo.obterContadores(kEmp, {}, {}, a);
  EXPECT_EQ(cont.value("lidas"), 1);
  EXPECT_EQ(cont.value("naoLidas"), 1);

  FiltroNotificacoes soLidas;
  soLidas.apenasLidas = true;
  EXPECT_EQ(titulos(repo.listarParaUsuario(kEmp, {}, {}, a, 100, false, soLidas)),
            QStringList{"Refrigerante Cola 350ml acabou"});
  // unread wins when both are asked
  EXPECT_EQ(titulos(repo.listarParaUsuario(kEmp, {}, {}, a, 100, true, soLidas)), QStringList{"outra"});
  FiltroNotificacoes texto;
  // The search ignores surrounding blanks and case, so "  cola " finds "Refrigerante Cola 350ml
  // acabou". Text made of blanks only counts as no filter, and both notices come back.
  texto.filtroTexto = QStringLiteral("  cola ");
  EXPECT_EQ(repo.listarParaUsuario(kEmp, {}, {}, b, 100, false, texto).size(), 1);
  texto.filtroTexto = QStringLiteral("   ");
  EXPECT_EQ(repo.listarParaUsuario(kEmp, {}, {}, b, 100, false, texto).size(), 2);
}

TEST_F(NotificacoesTest, MarkingAllReadTakesTheNewest500InOneBatch) {
  db->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 600; ++i) {
      {
        const auto preparo = preparoDoTeste();
        // The creation times differ only in their milliseconds, from .000 to .599, so the order
        // from oldest to newest follows the ids n0000 to n0599.
        tx.execute(QStringLiteral("INSERT INTO notificacoes (id, empresa_id, categoria, titulo, mensagem, criado_em, "
                                  "atualizado_em) VALUES (?, ?, 'sistema', 't', 'm', ?, ?)"),
                   {QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), kEmp,
                    QStringLiteral("2026-01-01T00:00:00.%1").arg(i, 3, 10, QLatin1Char('0')),
                    QStringLiteral("2026-01-01T00:00:00.000")});
      }
    }
  });
  const UsuarioModel u = usuario("u", true);
  repo.marcarTodasComoLidas(kEmp, {}, {}, u);
  // Of the 600, the newest 500 are marked, n0100 to n0599, which leaves 100 unread. The ids have a
  // fixed width, so the text comparison below picks out exactly the hundred oldest.
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, u), 100);
  // the oldest stay unread
  EXPECT_EQ(db->firstIntValue(
                QStringLiteral("SELECT COUNT(*) FROM notificacao_destinatarios WHERE notificacao_id < 'n0100'")),
            0);
}

TEST_F(NotificacoesTest, OnePendingRowPerEventUntilResolved) {
  const UsuarioModel u = usuario("u", true);
  const QString fp = QStringLiteral("evento_x");
  const QString id = [&] {
    const auto preparo = preparoDoTeste();
    return repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "primeira", {}, fp));
  }();
  // Read before the event is reported again, so the check further down can tell that the refresh
  // took the mark away.
  repo.marcarComoLida(kEmp, id, u.id);
  const QString criado =
      db->rawQuery(QStringLiteral("SELECT criado_em FROM notificacoes")).first().value("criado_em").toString();
  {
    const auto preparo = preparoDoTeste();
    // While the event is pending, a second report returns the same id: the title is replaced and
    // the creation time is kept.
    EXPECT_EQ(repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "segunda", {}, fp)), id);
  }
  const DbRows rows = pendentes(fp);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("titulo").toString(), QStringLiteral("segunda"));
  EXPECT_EQ(rows.first().value("criado_em").toString(), criado);
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, u), 1) << "a refreshed event is unread again";

  EXPECT_TRUE(repo.marcarComoResolvida(id, QStringLiteral("Usuário Manualmente")));
  // An id that does not exist gives false rather than an exception.
  EXPECT_FALSE(repo.marcarComoResolvida(QStringLiteral("nao-existe"), QStringLiteral("Usuário Manualmente")));
  const QString novo = [&] {
    const auto preparo = preparoDoTeste();
    return repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "terceira", {}, fp));
  }();
  // Once resolved, the row is closed: the same fingerprint starts a new one and the old row stays
  // as history, two in all.
  EXPECT_NE(novo, id);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE event_fingerprint = ?"), {fp}),
            2);
}

TEST_F(NotificacoesTest, StoredRowsReadTolerantly) {
  // The category is read without regard to case, and an unknown or missing one becomes sistema. An
  // unknown or missing priority becomes media. The context must be a JSON object: an array or
  // broken text leaves it unset.
  struct Caso {
    QVariantMap linha;
    NotificacaoCategoria cat;
    NotificacaoPrioridade prio;
    bool temContexto;
  } casos[] = {
      {{{"categoria", "FISCAL"}, {"prioridade", QVariant()}, {"contexto_json", R"({"a":1})"}},
       NotificacaoCategoria::fiscal,
       NotificacaoPrioridade::media,
       true},
      {{{"categoria", "qualquer"}, {"prioridade", "ALTA"}, {"contexto_json", "[1,2]"}},
       NotificacaoCategoria::sistema,
       NotificacaoPrioridade::alta,
       false},
      {{{"categoria", QVariant()}, {"prioridade", "x"}, {"contexto_json", "{quebrado"}, {"criado_em", "lixo"}},
       NotificacaoCategoria::sistema,
       NotificacaoPrioridade::media,
       false},
  };
  for (const Caso& c : casos) {
    QVariantMap l = c.linha;
    l.insert("titulo", "t");
    const NotificacaoModel n = NotificacaoModel::fromMap(l);
    EXPECT_EQ(n.categoria, c.cat) << l.value("categoria").toString().toStdString();
    EXPECT_EQ(n.prioridade, c.prio);
    EXPECT_EQ(n.contexto.has_value(), c.temContexto);
    EXPECT_EQ(n.titulo, QStringLiteral("t"));
    // The first two rows have no creation date and the third has "lixo"; a valid date is expected
    // for each of them.
    EXPECT_TRUE(n.criadoEm.isValid());
  }
}

TEST_F(NotificacoesTest, PendingFiscalDocumentsAreAllCountedAndTheNewest20Listed) {
  db->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 25; ++i) {
      {
        const auto preparo = preparoDoTeste();
        // Document i has number 4700 + i and day i + 1 of March, so the newest is doc-24, the only
        // one of model 55, with number 4724 and date 25 March.
        tx.execute(QStringLiteral("INSERT INTO fiscal_documento (id, empresa_id, modelo, numero, chave_acesso, "
                                  "data_emissao, status_fiscal, valor_total_centavos, criado_em, atualizado_em) VALUES "
                                  "(?, ?, ?, ?, ?, ?, 'CONTINGENCIA', 2590, '2026-01-01', '2026-01-01')"),
                   {QStringLiteral("doc-%1").arg(i, 2, 10, QLatin1Char('0')), kEmp, i == 24 ? "55" : "65", 4700 + i,
                    QStringLiteral("chave%1").arg(i),
                    QStringLiteral("2026-03-%1T09:15:00").arg(i + 1, 2, 10, QLatin1Char('0'))});
      }
    }
  });
  pass();
  // The second scan finds the same documents and must refresh the pending row, not add another.
  pass();
  const DbRows rows = pendentes(NotificacaoService::fingerprintFiscal(kEmp));
  ASSERT_EQ(rows.size(), 1);
  const NotificacaoModel n = NotificacaoModel::fromMap(rows.first());
  EXPECT_TRUE(n.mensagem.startsWith(QStringLiteral("Existem 25 documento(s) fiscal(is)"))) << n.mensagem.toStdString();
  const QVariantList itens = n.contexto->value("itens").toList();
  // The message counts all 25, while the stored list stops at 20, newest first: doc-24 down to
  // doc-05.
  ASSERT_EQ(itens.size(), 20);
  const QVariantMap primeiro = itens.first().toMap();
  EXPECT_EQ(primeiro.value("descricao").toString(), QStringLiteral("NF-e nº 4724"));
  EXPECT_EQ(primeiro.value("valor").toString(), QStringLiteral("R$ 25,90"));
  EXPECT_EQ(primeiro.value("emissao").toString(), QStringLiteral("2026-03-25"));
  EXPECT_EQ(itens.at(1).toMap().value("descricao").toString(), QStringLiteral("NFC-e nº 4723"));
  EXPECT_EQ(itens.last().toMap().value("id").toString(), QStringLiteral("doc-05"));

  {
    const auto preparo = preparoDoTeste();
    db->execute(
        QStringLiteral("UPDATE fiscal_documento SET status_fiscal = 'AUTORIZADO' WHERE status_fiscal <> 'AUTORIZADO'"));
  }
  // With no document waiting, the scan itself resolves the pending notice.
  pass();
  EXPECT_TRUE(pendentes(NotificacaoService::fingerprintFiscal(kEmp)).isEmpty());
}

TEST_F(NotificacoesTest, LowStockCountsAllGoodsButNeverServicesOrInactive) {
  // The id serves as the internal code and as part of the description, so it must be unique.
  // estoque is a double because some goods are sold by weight.
  auto produto = [&](const QString& id, double estoque, double minimo, const char* tipo, int ativo) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, estoque, estoque_minimo, "
                                 "tipo_produto, ativo, criado_em, atualizado_em) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                 "'2026-01-01', '2026-01-01')"),
                  {id, id, QStringLiteral("Produto ") + id, estoque, minimo, QString::fromLatin1(tipo), ativo});
    }
  };
  // Stocks 0 to 11 are all below the minimum of 11.6, which makes twelve low products. With
  // "zero", whose stock equals its minimum, and "pesado" there are 14; the service and the
  // inactive product do not count.
  for (int i = 0; i < 12; ++i) produto(QStringLiteral("p%1").arg(i), i, 11.6, "MERCADORIA", 1);
  produto(QStringLiteral("zero"), 0, 0, "MERCADORIA", 1);
  produto(QStringLiteral("pesado"), -1.495, 10, "MERCADORIA", 1);  // a weighed stock sold below zero
  produto(QStringLiteral("servico"), 0, 5, "SERVICO", 1);
  produto(QStringLiteral("inativo"), 0, 5, "MERCADORIA", 0);
  // The update runs only where produtos has a company column, so the test holds with either form
  // of the table.
  if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('produtos') WHERE name = 'empresa_id'"))
          .value_or(0) > 0) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(QStringLiteral("UPDATE produtos SET empresa_id = ?"), {kEmp});
    }
  }
  pass();
  const DbRows rows = pendentes(NotificacaoService::fingerprintEstoque(kEmp));
  ASSERT_EQ(rows.size(), 1);
  const NotificacaoModel n = NotificacaoModel::fromMap(rows.first());
  EXPECT_TRUE(n.mensagem.startsWith(QStringLiteral("14 produtos"))) << n.mensagem.toStdString();
  const QVariantList itens = n.contexto->value("itens").toList();
  // The message gives the full count of 14, but the stored list holds ten products. p0 comes first
  // although "pesado" has the lower stock: p0 is 11.6 short of its minimum and "pesado" 11.495.
  ASSERT_EQ(itens.size(), 10);
  // the quantities as stored, written the Brazilian way
  EXPECT_EQ(itens.first().toMap().value("id").toString(), QStringLiteral("p0"));
  EXPECT_EQ(itens.first().toMap().value("estoque_minimo").toString(), QStringLiteral("11,6"));
  // Without this flag the loop would pass silently if "pesado" were missing from the list.
  bool viuPesado = false;
  for (const QVariant& v : itens)
    if (v.toMap().value("id").toString() == QLatin1String("pesado")) {
      viuPesado = true;
      // Three decimals are kept for a weighed quantity, and a whole number such as 10 is written
      // without any.
      EXPECT_EQ(v.toMap().value("estoque_atual").toString(), QStringLiteral("-1,495"));
      EXPECT_EQ(v.toMap().value("estoque_minimo").toString(), QStringLiteral("10"));
    }
  EXPECT_TRUE(viuPesado);
}

TEST_F(NotificacoesTest, OverduePayablesUseTheLocalDateAndResolveWhenPaid) {
  pagar("hoje", 99999, "2026-03-09");  // due today: the UTC date is already the 10th
  // Overdue are "a", "b" and "noite": 10000 + 5050 + 2000 = 17050 centavos, the R$ 170,50 expected
  // below. "b" carries a time in its due date, and "paga" is late but already paid.
  pagar("a", 10000, "2026-03-08");
  pagar("b", 5050, "2026-03-01T00:00:00");
  pagar("paga", 7000, "2026-03-01", "PAGO");
  // as the program stores them, in UTC: the 8th at 22:30 here is late, today at 21:30 is not
  pagar("noite", 2000, "2026-03-09T01:30:00.000Z");
  // 00:30 UTC on the 10th is 21:30 on the 9th here, so this title is due today and not yet late.
  pagar("hoje-noite", 3000, "2026-03-10T00:30:00.000Z");
  pass();
  const QString fp = NotificacaoService::fingerprintFinanceiro(kEmp);
  DbRows rows = pendentes(fp);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows.first()
                  .value("mensagem")
                  .toString()
                  .startsWith(QStringLiteral("Existem 3 contas a pagar vencidas totalizando R$ 170,50")))
      << rows.first().value("mensagem").toString().toStdString();

  {
    const auto preparo = preparoDoTeste();
    db->execute(
        QStringLiteral("UPDATE contas_pagar SET status = 'PAGO' WHERE id IN ('a', 'b', 'noite') AND status <> 'PAGO'"));
  }
  pass();
  EXPECT_TRUE(pendentes(fp).isEmpty());
  // The row is kept and closed with the system named as the one who resolved it, which sets it
  // apart from a notice closed by hand.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT resolvido_por FROM notificacoes WHERE event_fingerprint = ?"), {fp})
                .first()
                .value("resolvido_por")
                .toString(),
            QStringLiteral("Sistema (Contas Regularizadas)"));

  // the next day, today's payable is late: a new notification
  relogio.advanceSecs(3 * 3600);
  // Three hours later it is 00:30 on 10 March here. "hoje" and "hoje-noite" are now late, and as
  // the earlier row is resolved the scan opens a second one.
  pass();
  EXPECT_EQ(pendentes(fp).size(), 1);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE event_fingerprint = ?"), {fp}),
            2);
}

// The notice counts what the payables' cards count as overdue: partly paid titles too, each at
// the balance still owed, on either side of midnight.
TEST_F(NotificacoesTest, OverduePayablesAreCountedAtTheirBalanceAsTheCardsCountThem) {
  pagar("a", 8000, "2026-03-08");
  // Owes 6000 after the update below, 10000 less the 4000 paid, and it stays overdue while partly
  // paid.
  pagar("parcial", 10000, "2026-03-07");
  pagar("hoje", 5000, "2026-03-09T12:00:00.000Z");
  {
    const auto preparo = preparoDoTeste();
    db->execute(QStringLiteral(
        "UPDATE contas_pagar SET valor_pago_centavos = 4000, status = 'PARCIALMENTE_PAGO' WHERE id = 'parcial'"));
  }
  OutboxDeTeste fila;
  ContaPagarRepository cartoes(db, fila);
  const QString fp = NotificacaoService::fingerprintFinanceiro(kEmp);
  for (const char* quando : {"21:30 do dia 9", "00:30 do dia 10"}) {
    SCOPED_TRACE(quando);
    pass();
    // The expected text is built from the totals the cards show for the same local day. On the 9th
    // that is 8000 + 6000 over two titles; after midnight "hoje" joins them.
    const TituloComum::Totais t = cartoes.totais(relogio.now().toLocalTime().date());
    const DbRows rows = pendentes(fp);
    // The event is still pending in the second round, so its row is rewritten with the new figures
    // and no second row appears.
    ASSERT_EQ(rows.size(), 1);
    const QString esperado = QStringLiteral("Existem %1 contas a pagar vencidas totalizando R$ %2")
                                 .arg(t.vencidos)
                                 .arg(NotificacaoService::valor(t.vencido));
    EXPECT_TRUE(rows.first().value("mensagem").toString().startsWith(esperado))
        << rows.first().value("mensagem").toString().toStdString() << " / " << esperado.toStdString();
    relogio.advanceSecs(3 * 3600);
  }
  // Fixes the figure by itself: the loop only shows that the notice and the cards agree, which
  // they could also do on a wrong amount.
  EXPECT_EQ(cartoes.totais(QDate(2026, 3, 10)).vencido, 8000 + 6000 + 5000);
}

TEST_F(NotificacoesTest, TheDemonstrationCompanyGetsItsExamplesOnceAndTheScansTakeThemOver) {
  const auto demo = EmpresaTesteService::prepararAmbiente(db);
  servico.escanearEGerarNotificacoesReais(demo.empresaId, std::nullopt, std::nullopt);
  // The examples are written by the first scan, and the count includes those it resolves in the
  // same pass.
  EXPECT_EQ(
      db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE empresa_id = ?"), {demo.empresaId}), 8);
  // with no document waiting, the fiscal example is resolved by the very first pass
  const DbRows fiscal = db->rawQuery(QStringLiteral("SELECT status_resolucao, resolvido_por, criado_em FROM "
                                                    "notificacoes WHERE event_fingerprint = ?"),
                                     {NotificacaoService::fingerprintFiscal(demo.empresaId)});
  ASSERT_EQ(fiscal.size(), 1);
  EXPECT_EQ(fiscal.first().value("status_resolucao").toString(), QStringLiteral("resolvida"));
  EXPECT_EQ(fiscal.first().value("resolvido_por").toString(), QStringLiteral("Sistema (Sincronização Fiscal)"));
  // The example carries a time before the clock's present moment, so it is not simply stamped with
  // the time of the scan.
  EXPECT_TRUE(fiscal.first().value("criado_em").toString().startsWith(QStringLiteral("2026-03-09T10:19")))
      << fiscal.first().value("criado_em").toString().toStdString();
  // nothing scans the printer or the cash difference: they stay pending
  EXPECT_EQ(pendentes(QStringLiteral("equipamento_impressora_caixa_01")).size(), 1);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE titulo = 'Divergência de caixa' "
                                             "AND status_resolucao = 'pendente'")),
            1);

  // a company that has had notifications never gets them again
  servico.escanearEGerarNotificacoesReais(demo.empresaId, std::nullopt, std::nullopt);
  // The title belongs to one of the examples; still finding it once shows that the second scan did
  // not write them again.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE titulo = 'Venda cancelada'")), 1);
}

// ---------------------------------------------------------------- the state holder

bool esperar(const std::function<bool()>& cond, int ms = 5000) {
  // Provider results arrive through the event loop, so a plain sleep would never see them. The
  // events are pumped in slices of up to 10 ms until the condition holds or the time is over, and
  // the condition is asked once more for the result.
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return cond();
}

// Adds a provider whose collaborators are lambdas: the scan is counted and then passed to the real
// service, and the user lookup knows only a and b. The provider works asynchronously, so the tests
// call it through sincronizar() and aguardar(), which wait for its callback.
class NotificacaoProviderTest : public NotificacoesTest {
 protected:
  void SetUp() override {
    NotificacoesTest::SetUp();
    provider = std::make_unique<NotificacaoProvider>(
        std::make_shared<NotificacaoRepository>(),
        [this](const QString& e, const std::optional<QString>&, const std::optional<QString>&) {
          // Scans may run on a worker thread while the test reads the counter, hence the atomic.
          ++varreduras;
          servico.escanearEGerarNotificacoesReais(e, std::nullopt, std::nullopt);
        },
        [this](const QString& id) -> std::optional<UsuarioModel> {
          if (id == a.id) return a;
          if (id == b.id) return b;
          return std::nullopt;
        },
        &relogio);
  }
  void TearDown() override {
    // The order matters: the provider goes first so that it starts no more scans, then the running
    // ones finish, and only then does the base class close the database they use.
    provider.reset();
    // passes still on a worker finish before the file closes
    QThreadPool::globalInstance()->waitForDone();
    AuditContext::clear();
    NotificacoesTest::TearDown();
  }
  void sincronizar(const UsuarioModel& u) {
    bool feito = false;
    // On a timeout ASSERT_TRUE records the failure and leaves only this helper; the calling test
    // goes on.
    provider->sincronizarContexto(kEmp, std::nullopt, std::nullopt, u, [&] { feito = true; });
    ASSERT_TRUE(esperar([&] { return feito; }));
  }
  template <typename F>
  void aguardar(F chamada) {
    // Hands the call a callback and waits until it has run, so the lines after it see the finished
    // state. A method that never called back would fail here after five seconds.
    bool feito = false;
    chamada([&] { feito = true; });
    ASSERT_TRUE(esperar([&] { return feito; }));
  }

  UsuarioModel a = usuario(QStringLiteral("ua"), true);
  UsuarioModel b = usuario(QStringLiteral("ub"), false);
  std::atomic<int> varreduras{0};
  // Declared last, so it is destroyed before the counter, the users, the clock and the service
  // that its lambdas refer to.
  std::unique_ptr<NotificacaoProvider> provider;
};

TEST_F(NotificacaoProviderTest, NothingHappensBeforeTheContextAndTheTimerWaitsForIt) {
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "s1"));
  }
  provider->inicializar(20);
  // With a tick of 20 ms this leaves time for several, and still no scan may start without a
  // context.
  QTest::qWait(150);
  EXPECT_EQ(varreduras.load(), 0);
  // Both calls must run their callback even without a context, or aguardar() would time out; they
  // load and mark nothing.
  aguardar([&](auto f) { provider->carregarNotificacoes(false, {}, f); });
  aguardar([&](auto f) { provider->marcarTodasComoLidas(f); });
  EXPECT_TRUE(provider->notificacoes().isEmpty());
  EXPECT_EQ(provider->naoLidas(), 0);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacao_destinatarios")), 0);

  // This form gets only the user's id, and the provider finds the record through the lookup given
  // to its constructor.
  provider->sincronizarContexto(kEmp, std::nullopt, std::nullopt, a.id);
  // the context's own pass, then the ticks
  EXPECT_TRUE(esperar([&] { return varreduras.load() >= 3; }));
  EXPECT_TRUE(esperar([&] { return provider->naoLidas() == 1; }));
}

TEST_F(NotificacaoProviderTest, AnotherUserEmptiesTheListAtOnceThenShowsTheirs) {
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::fiscal, "fiscal"));  // administrators only
    {
      const auto preparo = preparoDoTeste();
      repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "sistema"));
    }
  }
  sincronizar(a);
  EXPECT_EQ(titulos(provider->notificacoes()), (QStringList{"fiscal", "sistema"}));
  EXPECT_EQ(provider->contadores().value("todas"), 2);

  bool feito = false;
  provider->sincronizarContexto(kEmp, std::nullopt, std::nullopt, b, [&] { feito = true; });
  // Checked before the event loop has turned, so the list must be emptied inside the call itself.
  // Otherwise the administrator's fiscal notice would stay on screen for user b until the load
  // ended.
  EXPECT_TRUE(provider->notificacoes().isEmpty());
  EXPECT_EQ(provider->naoLidas(), 0);
  ASSERT_TRUE(esperar([&] { return feito; }));
  EXPECT_EQ(titulos(provider->notificacoes()), QStringList{"sistema"});
  EXPECT_EQ(provider->naoLidas(), 1);
}

TEST_F(NotificacaoProviderTest, ReadMarksMoveTheCountersOnceAndAllReadTakesTheTotal) {
  QStringList ids;
  {
    const auto preparo = preparoDoTeste();
    for (int i = 0; i < 3; ++i) ids << repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, QString::number(i)));
  }
  sincronizar(a);
  ASSERT_EQ(provider->naoLidas(), 3);

  aguardar([&](auto f) { provider->marcarComoLida(ids.at(0), f); });
  // The counters move as a pair, unread 3 to 2 and read 0 to 1.
  EXPECT_EQ(provider->naoLidas(), 2);
  EXPECT_EQ(provider->contadores().value("lidas"), 1);
  // already read: written again, counters stay
  aguardar([&](auto f) { provider->marcarComoLida(ids.at(0), f); });
  // A second mark on the same notice must not be subtracted again, which would leave 1 here while
  // the database says 2.
  EXPECT_EQ(provider->naoLidas(), 2);
  EXPECT_EQ(provider->contadores().value("lidas"), 1);
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, a), 2);

  aguardar([&](auto f) { provider->marcarTodasComoLidas(f); });
  EXPECT_EQ(provider->naoLidas(), 0);
  EXPECT_EQ(provider->contadores().value("naoLidas"), 0);
  EXPECT_EQ(provider->contadores().value("lidas"), 3);
  // The rows already in the list are updated too, not just the counters.
  for (const auto& n : provider->notificacoes()) EXPECT_TRUE(n.lida) << n.titulo.toStdString();
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, a), 0);
}

TEST_F(NotificacaoProviderTest, AMarkThatCannotBeStoredIsToldAndMovesNothing) {
  QStringList ids;
  {
    const auto preparo = preparoDoTeste();
    for (int i = 0; i < 2; ++i) ids << repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, QString::number(i)));
    // the store refuses every mark, as a server without the pair's unique key refuses the upsert
    db->execute(
        QStringLiteral("CREATE TRIGGER recusa_marca BEFORE INSERT ON notificacao_destinatarios "
                       "BEGIN SELECT RAISE(ABORT, 'marca recusada'); END"));
  }
  sincronizar(a);
  ASSERT_EQ(provider->naoLidas(), 2);
  QStringList avisos;
  QObject::connect(provider.get(), &NotificacaoProvider::falhaAoMarcar,
                   [&](const QString& mensagem) { avisos << mensagem; });

  aguardar([&](auto f) { provider->marcarComoLida(ids.at(0), f); });
  aguardar([&](auto f) { provider->marcarTodasComoLidas(f); });
  // One message per failed call, with different wording for a single notice and for all of them.
  // The callbacks run as well, or aguardar() would not have returned.
  EXPECT_EQ(avisos, (QStringList{"Não foi possível marcar a notificação como lida. Tente novamente.",
                                 "Não foi possível marcar as notificações como lidas. Tente novamente."}));
  // Neither the counters nor the list may run ahead of the database: a mark that was refused stays
  // unread everywhere.
  EXPECT_EQ(provider->naoLidas(), 2);
  for (const auto& n : provider->notificacoes()) EXPECT_FALSE(n.lida) << n.titulo.toStdString();
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, a), 2);
}

TEST_F(NotificacaoProviderTest, ARefreshReloadsUnfilteredOnlyWhenTheUnreadCountMoved) {
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "s1"));
  }
  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::vendas, "v1"));
  }
  sincronizar(a);
  FiltroNotificacoes soVendas;
  soVendas.categoria = NotificacaoCategoria::vendas;
  aguardar([&](auto f) { provider->carregarNotificacoes(false, soVendas, f); });
  ASSERT_EQ(titulos(provider->notificacoes()), QStringList{"v1"});

  aguardar([&](auto f) { provider->atualizarSilencioso(f); });
  // The unread count is still 2, so the refresh leaves the list alone and the user keeps the
  // filtered view.
  EXPECT_EQ(titulos(provider->notificacoes()), QStringList{"v1"});

  {
    const auto preparo = preparoDoTeste();
    repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "s2"));
  }
  aguardar([&](auto f) { provider->atualizarSilencioso(f); });
  // The new notice moves the count from 2 to 3. The list is loaded again without the sales filter,
  // so s1 and s2 show as well.
  EXPECT_EQ(titulos(provider->notificacoes()), (QStringList{"s1", "s2", "v1"}));
  EXPECT_EQ(provider->naoLidas(), 3);
}

TEST_F(NotificacaoProviderTest, AnActionOpensItsRouteOnlyWithTheRightAndAfterTheReadMark) {
  NotificacaoModel n = nova(NotificacaoCategoria::sistema, "com rota");
  n.acaoRota = QStringLiteral("contas_pagar");
  {
    const auto preparo = preparoDoTeste();
    // The id has to be copied back, because the provider needs it to mark this notice as read.
    n.id = repo.inserirOuAtualizar(n);
  }
  NotificacaoModel semRota = nova(NotificacaoCategoria::sistema, "sem rota");
  {
    const auto preparo = preparoDoTeste();
    semRota.id = repo.inserirOuAtualizar(semRota);
  }
  sincronizar(b);

  QStringList avisos, rotas;
  auto avisar = [&](const QString& t, const QString& m) { avisos << t + " | " + m; };
  auto navegar = [&](const QString& r) { rotas << r; };
  // The right is refused: the user is told, the route is not opened and the notice stays unread,
  // so both still count below.
  provider->executarAcaoContextual(
      avisar, [](const QString&) { return false; }, navegar, n);
  EXPECT_EQ(avisos, QStringList{QStringLiteral(
                        "Acesso Restrito | O usuário \"Usuário ub\" não possui permissão para acessar esta "
                        "funcionalidade.")});
  // Gives a navigation that was queued by mistake the time to show itself.
  QTest::qWait(30);
  EXPECT_TRUE(rotas.isEmpty());
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, b), 2);

  provider->executarAcaoContextual(
      avisar, [](const QString&) { return true; }, navegar, semRota);
  QTest::qWait(30);
  // A notice without a route opens nothing, even though every right is granted.
  EXPECT_TRUE(rotas.isEmpty());

  provider->executarAcaoContextual(
      avisar, [](const QString& r) { return r == "contas_pagar"; }, navegar, n);
  ASSERT_TRUE(esperar([&] { return !rotas.isEmpty(); }));
  EXPECT_EQ(rotas, QStringList{"contas_pagar"});
  // Started from two unread; just one mark was stored over the three calls, so the notice without
  // a route was not marked by being activated.
  EXPECT_EQ(repo.contarNaoLidas(kEmp, {}, {}, b), 1);
  // A blank user name is replaced by "Atual" in the message.
  EXPECT_EQ(NotificacaoProvider::mensagemAcessoRestrito("  "),
            QStringLiteral("O usuário \"Atual\" não possui permissão para acessar esta funcionalidade."));
}

TEST(NotificacaoValores, AmountsHaveTwoDecimalsAndNoThousandsSeparator) {
  // Amounts are in centavos: 5 is 0,05 and 1000000 is 10000,00, with no point for the thousands.
  const std::pair<qint64, const char*> casos[] = {{0, "0,00"}, {5, "0,05"}, {15050, "150,50"}, {1000000, "10000,00"}};
  for (const auto& [c, t] : casos) EXPECT_EQ(NotificacaoService::valor(c), QString::fromLatin1(t)) << c;
}

TEST(NotificacaoValores, EmptyCompanyDoesNothing) {
  // no database open: an empty company id must not even reach for one
  NotificacaoService s{nullptr, nullptr};
  s.escanearEGerarNotificacoesReais(QString(), std::nullopt, std::nullopt);
  // An id made of blanks counts as empty too.
  s.escanearEGerarNotificacoesReais(QStringLiteral("  "), std::nullopt, std::nullopt);
}

}  // namespace

// The bell judges the user logged in as stored now, not the record its context was handed at
// the login: a grant taken away since, or a deactivation, shows at the next read, the
// unread count and the mark-all included.
TEST_F(NotificacaoProviderTest, TheCategoriesFollowTheLoggedInUserAsStoredNow) {
  {
    const auto preparo = preparoDoTeste();
    db->insert("roles", {{"id", "r-fiscal"},
                         {"nome", "Conferência"},
                         {"ativo", 1},
                         {"parametros_json", "{}"},
                         {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    // The role has this one permission, so deleting the role's rows later takes away everything
    // that let the user see fiscal notices.
    db->insert("role_permissions", {{"role_id", "r-fiscal"}, {"permission_code", "NOTIF_VIEW_FISCAL"}, {"allowed", 1}});
  }
  UsuarioModel ana({}, QStringLiteral("Ana"), QStringLiteral("ana"), {}, QStringLiteral("Operador"), false);
  ana.empresaId = kEmp;
  ana.passwordHash = QStringLiteral("sem-uso");
  ana.roles = {CargoModel::fromMap({{"id", "r-fiscal"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db).insert(ana);
  }
  // A copy of the record as it was at the login. It keeps its grant for the rest of the test, so
  // whatever disappears later must come from reading the database again.
  const UsuarioModel doLogin = *UsuarioRepository(db).getById(ana.id);
  ASSERT_TRUE(doLogin.temPermissaoAcao(QStringLiteral("NOTIF_VIEW_FISCAL")));
  // Names the logged-in user apart from the one handed to the provider; the last case below makes
  // the two differ.
  AuditContext::setUsuario(kEmp, std::nullopt, ana.id, ana.nome);

  comoOutroTerminal([&] {
    {
      const auto preparo = preparoDoTeste();
      repo.inserirOuAtualizar(nova(NotificacaoCategoria::fiscal, "fiscal"));
    }
    {
      const auto preparo = preparoDoTeste();
      repo.inserirOuAtualizar(nova(NotificacaoCategoria::sistema, "sistema"));
    }
  });
  sincronizar(doLogin);
  EXPECT_EQ(titulos(provider->notificacoes()), (QStringList{"fiscal", "sistema"}));

  // the grant goes: the bell's count drops and the list reloads without it
  comoOutroTerminal([&] { db->execute("DELETE FROM role_permissions WHERE role_id = 'r-fiscal'"); });
  aguardar([&](auto f) { provider->atualizarSilencioso(f); });
  // The count falls from 2 to 1 with no notice read or removed, and that change is what makes the
  // refresh reload the list.
  EXPECT_EQ(provider->naoLidas(), 1);
  EXPECT_EQ(titulos(provider->notificacoes()), QStringList{"sistema"});
  EXPECT_EQ(provider->contadores().value("todas"), 1);
  // marking all read marks only what the user may see
  aguardar([&](auto f) { provider->marcarTodasComoLidas(f); });
  // The fiscal notice is still stored but hidden from this user, so marking all as read must not
  // leave a mark on it that would hide it if the grant came back.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacao_destinatarios d JOIN notificacoes n "
                                             "ON n.id = d.notificacao_id WHERE n.categoria = 'fiscal'")),
            0);

  // deactivated, or another user logged in than the one the bell was handed: nothing at all
  for (const auto& [nome, prepara] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"desativada",
            [&] { comoOutroTerminal([&] { db->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {ana.id}); }); }},
           {"outro usuário", [&] {
              // The cases run in order and this one follows the deactivation. Activating the user
              // again leaves the different login as the only reason for an empty bell.
              comoOutroTerminal([&] { db->execute("UPDATE usuarios SET ativo = 1 WHERE id = ?", {ana.id}); });
              // Bia is an administrator and could see every category, yet the bell was handed
              // Ana's context and must show nothing.
              UsuarioModel bia({}, QStringLiteral("Bia"), QStringLiteral("bia"), {}, QStringLiteral("Operador"), true);
              bia.empresaId = kEmp;
              bia.passwordHash = QStringLiteral("sem-uso");
              comoOutroTerminal([&] { UsuarioRepository(db).insert(bia); });
              AuditContext::setUsuario(kEmp, std::nullopt, bia.id, bia.nome);
            }}}) {
    SCOPED_TRACE(nome);
    prepara();
    aguardar([&](auto f) { provider->carregarNotificacoes(false, {}, f); });
    EXPECT_TRUE(provider->notificacoes().isEmpty());
    // Emptying the list is not enough; the counters must fall to zero with it.
    EXPECT_EQ(provider->contadores().value("todas"), 0);
  }
  AuditContext::clear();
}
