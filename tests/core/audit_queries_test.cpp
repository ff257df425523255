// The read side of the audit trail: filtered pages, their count, the filter choices and
// the sample rows of the demonstration company.
#include <gtest/gtest.h>

#include "audit_db_fixture.h"

#include "core/audit/audit_context.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "support/preparo_do_teste.h"

#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace {

class AuditQueriesTest : public AuditDbFixture {
 protected:
  void write(AuditLogFields f) { repo_.insert(AuditLogModel(std::move(f))); }

  // Every page of 50 until a short one, checking that no row comes twice.
  QList<AuditLogModel> allPages(const AuditLogFiltro& filtro) {
    QList<AuditLogModel> all;
    QSet<QString> ids;
    for (int offset = 0;; offset += 50) {
      const QList<AuditLogModel> page = repo_.getAll(50, filtro, offset);
      for (const AuditLogModel& r : page) {
        EXPECT_FALSE(ids.contains(r.id())) << "row repeated across pages: " << r.id().toStdString();
        ids.insert(r.id());
      }
      all += page;
      if (page.size() < 50) break;
    }
    return all;
  }

  QTemporaryDir dir_;
  AuditLogRepository repo_;
};

struct Linha {
  QString id, empresa, modulo, evento, situacao, usuarioId, usuarioNome, descricao;
  QDateTime quando;
};

}  // namespace

TEST_F(AuditQueriesTest, SixHundredRowsPageAndCountAlikeUnderEveryFilter) {
  const QDateTime base(QDate(2026, 3, 1), QTime(12, 0));
  const QStringList modulos = {"PDV", "Caixa", "Estoque", "Fiscal"};
  const QStringList situacoes = {"REGULAR", "Cancelado", "Divergente"};
  QList<Linha> linhas;
  for (int i = 0; i < 600; ++i) {
    Linha s;
    s.id = QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0'));
    // rows without a company (written before every row carried one) belong to no company;
    // "emp-b" rows to the other company only
    s.empresa = i % 10 == 0 ? QString() : (i % 7 == 0 ? QStringLiteral("emp-b") : QStringLiteral("emp-a"));
    s.modulo = modulos.at(i % 4);
    s.evento = i % 5 == 0 ? QStringLiteral("Cancelamento de venda") : QStringLiteral("Alteração");
    s.situacao = situacoes.at(i % 3);
    s.usuarioId = QStringLiteral("u%1").arg(i % 6);
    s.usuarioNome = i % 6 == 0 ? QStringLiteral("Maria") : QStringLiteral("João");
    s.descricao = i % 11 == 0 ? QStringLiteral("Venda 42,30 estornada") : QStringLiteral("Rotina");
    // every tenth row shares its moment with the row before: paging must not repeat or skip them
    s.quando = base.addSecs(-3600LL * (i / 2) - (i % 10 == 9 ? 0 : (i % 2)));
    linhas.append(s);
    AuditLogFields f;
    f.id = s.id;
    f.evento = s.evento;
    f.modulo = s.modulo;
    f.situacao = s.situacao;
    f.usuarioId = s.usuarioId;
    f.usuarioNome = s.usuarioNome;
    f.descricao = s.descricao;
    if (!s.empresa.isEmpty()) f.empresaId = s.empresa;
    f.criadoEm = s.quando;
    write(std::move(f));
  }

  struct Case {
    const char* name;
    AuditLogFiltro filtro;
    std::function<bool(const Linha&)> matches;
  };
  auto daEmpresaA = [](const Linha& s) { return s.empresa == QLatin1String("emp-a"); };
  const QDateTime de = base.addDays(-5);
  const QDateTime ate = base.addDays(-2);
  QList<Case> cases;
  cases.append({"nothing filtered", {}, [](const Linha&) { return true; }});
  {
    AuditLogFiltro f;
    f.empresaId = "emp-a";
    f.modulo = f.evento = f.situacao = f.usuario = "TODOS";
    cases.append({"company, TODOS everywhere", f, daEmpresaA});
  }
  {
    AuditLogFiltro f;
    f.empresaId = "emp-a";
    f.modulo = "Caixa";
    f.situacao = "Cancelado";
    cases.append({"module and situation", f,
                  [&](const Linha& s) { return daEmpresaA(s) && s.modulo == "Caixa" && s.situacao == "Cancelado"; }});
  }
  {
    AuditLogFiltro f;
    f.empresaId = "emp-a";
    f.usuario = "Maria";  // the users' list offers names
    cases.append({"user by name", f, [&](const Linha& s) { return daEmpresaA(s) && s.usuarioNome == "Maria"; }});
  }
  {
    AuditLogFiltro f;
    f.usuario = "u3";
    cases.append({"user by id", f, [](const Linha& s) { return s.usuarioId == "u3"; }});
  }
  {
    AuditLogFiltro f;
    f.empresaId = "emp-a";
    f.evento = "Cancelamento de venda";
    f.dataInicio = de;
    f.dataFim = ate;
    cases.append({"event within a period (both ends inclusive)", f, [&](const Linha& s) {
                    return daEmpresaA(s) && s.evento == "Cancelamento de venda" && s.quando >= de && s.quando <= ate;
                  }});
  }
  {
    AuditLogFiltro f;
    f.termoBusca = "  42_30 ";  // trimmed; "_" stands for any one character
    cases.append({"search", f, [](const Linha& s) { return s.descricao.contains("42,30"); }});
  }
  {
    AuditLogFiltro f;
    f.termoBusca = "   ";
    cases.append({"blank search is no search", f, [](const Linha&) { return true; }});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int expected = 0;
    for (const Linha& s : linhas) expected += c.matches(s) ? 1 : 0;
    ASSERT_GT(expected, 0);
    EXPECT_EQ(repo_.countFiltered(c.filtro), expected);
    const QList<AuditLogModel> rows = allPages(c.filtro);
    EXPECT_EQ(rows.size(), expected);
    for (int i = 1; i < rows.size(); ++i) EXPECT_GE(rows.at(i - 1).criadoEm(), rows.at(i).criadoEm()) << i;
    for (const AuditLogModel& r : rows) {
      const auto it = std::find_if(linhas.begin(), linhas.end(), [&](const Linha& s) { return s.id == r.id(); });
      ASSERT_NE(it, linhas.end());
      EXPECT_TRUE(c.matches(*it)) << r.id().toStdString();
    }
  }
}

TEST_F(AuditQueriesTest, ChoiceListsAreDistinctSortedAndLeaveOutRowsWithoutCompany) {
  auto row = [&](const char* id, std::optional<QString> empresa, const char* modulo, const char* usuario,
                 std::optional<QString> situacao) {
    AuditLogFields f;
    f.id = id;
    f.evento = QStringLiteral("E-") + modulo;
    f.modulo = modulo;
    f.usuarioNome = QString::fromUtf8(usuario);
    f.situacao = situacao;
    f.empresaId = empresa;
    write(std::move(f));
  };
  row("1", QString("emp-a"), "PDV", "Zé", QString("REGULAR"));
  row("2", QString("emp-a"), "Caixa", "Ana", QString(""));
  row("3", std::nullopt, "Sistema", "Ana", std::nullopt);
  row("4", QString("emp-b"), "Fiscal", "Bia", QString("Cancelado"));

  row("5", std::nullopt, "Sistema", "Caio", std::nullopt);

  EXPECT_EQ(repo_.obterModulosDisponiveis("emp-a"), QStringList({"Caixa", "PDV"}));
  EXPECT_EQ(repo_.obterUsuariosDisponiveis("emp-a"), QStringList({"Ana", QString::fromUtf8("Zé")}));
  EXPECT_EQ(repo_.obterSituacoesDisponiveis("emp-a"), QStringList({"REGULAR"})) << "empty texts are dropped";
  EXPECT_EQ(repo_.obterUsuariosDisponiveis("emp-b"), QStringList({"Bia"}));
  EXPECT_TRUE(repo_.obterEventosDisponiveis("emp-c").isEmpty()) << "a company without rows";
}

TEST_F(AuditQueriesTest, UnreadableMomentKeepsTheRowInItsPage) {
  for (int i = 0; i < 3; ++i) {
    AuditLogFields f;
    f.id = QStringLiteral("ok-%1").arg(i);
    f.evento = "Alteração";
    f.criadoEm = QDateTime::currentDateTime().addSecs(-i);
    write(std::move(f));
  }
  {
    // a row as an older program or a damaged file left it: the trail takes no user's change
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE audit_logs SET criado_em = 'ontem de tarde' WHERE id = 'ok-1'");
  }
  const QList<AuditLogModel> rows = repo_.getAll(50);
  ASSERT_EQ(rows.size(), 3);
  int unknown = 0;
  for (const AuditLogModel& r : rows) unknown += r.criadoEmConhecido() ? 0 : 1;
  EXPECT_EQ(unknown, 1);
}

TEST_F(AuditQueriesTest, SampleRowsOnlyForAnEmptyCompanyAndNeverTakenFromAnother) {
  EXPECT_TRUE(AuditLogRepository::ehDocumentoDemonstracao("00.000.000/0000-00"));
  EXPECT_TRUE(AuditLogRepository::ehDocumentoDemonstracao("00000000000"));
  EXPECT_FALSE(AuditLogRepository::ehDocumentoDemonstracao("11.222.333/0001-81"));
  EXPECT_FALSE(AuditLogRepository::ehDocumentoDemonstracao(""));
  EXPECT_FALSE(AuditLogRepository::ehDocumentoDemonstracao("Empresa Teste"));

  // a row without a company neither makes a company non-empty nor shows in its trail
  AuditLogFields semEmpresa;
  semEmpresa.id = "antes-do-login";
  semEmpresa.evento = "Login";
  write(std::move(semEmpresa));

  repo_.popularDadosDemonstracaoSeVazio("demo-1");
  AuditLogFiltro demo1;
  demo1.empresaId = "demo-1";
  demo1.dataInicio = QDateTime(QDate::currentDate().addDays(-6), QTime(0, 0));
  demo1.dataFim = QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999));
  const QList<AuditLogModel> rows = repo_.getAll(50, demo1);
  ASSERT_EQ(rows.size(), 13);  // the samples alone
  QList<AuditLogModel> samples;
  for (const AuditLogModel& r : rows)
    if (r.empresaId() == QStringLiteral("demo-1")) samples.append(r);
  ASSERT_EQ(samples.size(), 13);
  EXPECT_EQ(samples.first().evento(), "Cancelamento de venda");
  EXPECT_EQ(samples.first().autorizadorNome().value_or(""), "Ricardo Nunes");
  EXPECT_EQ(samples.last().evento(), QString::fromUtf8("Falha de sincronização"));
  EXPECT_EQ(samples.last().criadoEm().date(), QDate::currentDate().addDays(-3));
  EXPECT_EQ(samples.last().usuarioId().value_or(""), "usr-sistema");

  // seeding another empty company adds its own rows and leaves the first company's alone
  repo_.popularDadosDemonstracaoSeVazio("demo-2");
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE empresa_id = 'demo-1'").value_or(-1), 13);
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE empresa_id = 'demo-2'").value_or(-1), 13);

  // a company that already has a row of its own gets nothing
  repo_.popularDadosDemonstracaoSeVazio("demo-1");
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs").value_or(-1), 27);

  // "_" in a search stands for any one character: "4_,3" finds the suspended sale's "R$ 42,30"
  AuditLogFiltro busca;
  busca.empresaId = "demo-2";
  busca.termoBusca = "4_,3";
  const QList<AuditLogModel> found = repo_.getAll(50, busca);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found.first().evento(), "Venda suspensa");
}

// Rows written before every row carried a company: a user's take the user's company at
// login; rows without a user, or of another user, stay without one and out of every trail.
TEST_F(AuditQueriesTest, OldRowsOfAUserTakeTheUsersCompany) {
  auto row = [&](const char* id, const char* usuario, std::optional<QString> empresa) {
    AuditLogFields f;
    f.id = id;
    f.evento = "Login";
    if (usuario) f.usuarioId = QString::fromLatin1(usuario);
    f.empresaId = empresa;
    write(std::move(f));
  };
  row("a1", "u-ana", std::nullopt);
  row("a2", "u-ana", std::nullopt);
  row("a3", "u-ana", QString("emp-x"));  // already attributed: left as it is
  row("b1", "u-velho", std::nullopt);
  row("s1", nullptr, std::nullopt);
  {
    // a row as an older program or a damaged file left it: the trail takes no user's change
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE audit_logs SET empresa_id = '' WHERE id = 'a2'");
  }

  EXPECT_EQ(repo_.atribuirEmpresaDoUsuario("u-ana", "emp-a"), 2);
  EXPECT_EQ(repo_.atribuirEmpresaDoUsuario("u-ana", "emp-a"), 0);
  EXPECT_EQ(repo_.atribuirEmpresaDoUsuario("u-ana", " "), 0);
  AuditLogFiltro a;
  a.empresaId = "emp-a";
  QStringList ids;
  for (const AuditLogModel& r : repo_.getAll(50, a)) ids << r.id();
  ids.sort();
  EXPECT_EQ(ids, QStringList({"a1", "a2"}));
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE empresa_id IS NULL").value_or(-1), 2);
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE empresa_id = 'emp-x'").value_or(-1), 1);
}
