// The audit exports: the semicolon file as spreadsheets read it, the PDF as poppler reads
// it, the row limits told to the user, and the export's own audit row.
#include <gtest/gtest.h>

#include "audit_db_fixture.h"
#include "support/direitos_do_teste.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_export.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "repositories/usuario_repository.h"
#include "services/auditoria/consulta_auditoria_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

// gtest builds a new fixture object for each test, so repo_ and dir_ start afresh every time and
// nothing a test writes under dir_ reaches the next one.
class AuditExportTest : public AuditDbFixture {
 protected:
  // Row i is dated i minutes before newest and described as "Linha i", so the number in the text
  // is also its rank from newest to oldest. With 600 rows from 18:00 the last one, "Linha 599",
  // falls at 08:01 of the same day. The ids are built from the company and a padded counter
  // (emp-a-00000), so two calls for the same company in one test would repeat them.
  void rows(int n, const QDateTime& newest, const QString& empresa = QStringLiteral("emp-a")) {
    for (int i = 0; i < n; ++i) {
      AuditLogFields f;
      f.id = QStringLiteral("%1-%2").arg(empresa).arg(i, 5, 10, QLatin1Char('0'));
      f.evento = QStringLiteral("Alteração de preço");
      f.modulo = QStringLiteral("Produtos");
      f.empresaId = empresa;
      f.usuarioNome = QStringLiteral("Ana");
      f.descricao = QStringLiteral("Linha %1").arg(i);
      f.criadoEm = newest.addSecs(-60LL * i);
      {
        // The inner block ends the life of preparo right after the insert, so the exports under
        // test run without it.
        const auto preparo = preparoDoTeste();
        repo_.insert(AuditLogModel(std::move(f)));
      }
    }
  }

  // A request that succeeds as it stands; tests change only the field they are about. The period
  // covers all of 2026 up to the last millisecond. Nothing here creates the "Documentos" folder,
  // so an export that succeeds has had to create it.
  AuditExportPedido pedido() {
    AuditExportPedido p;
    p.filtro.empresaId = QStringLiteral("emp-a");
    p.filtro.dataInicio = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    p.filtro.dataFim = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
    p.usuarioId = QStringLiteral("u-gerente");
    p.usuarioNome = QStringLiteral("Gerente Geral");
    p.nomeEmpresa = QStringLiteral("Mercado Bom Preço");
    p.pasta = dir_.filePath(QStringLiteral("Documentos"));
    return p;
  }

  // The rows that exports leave about themselves, found by their event name and sorted oldest
  // first, so at(0) belongs to the first export of a test.
  DbRows exportRows() {
    return db()->rawQuery("SELECT * FROM audit_logs WHERE evento = ? ORDER BY criado_em",
                          {QStringLiteral("Exportação de auditoria")});
  }

  // Returns what the program wrote to standard output. If it cannot be started or runs past 30
  // seconds the result is empty and *exitCode is left untouched, which is why a caller sets its
  // variable to -1 first. Error output is not returned.
  static QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Deletes the folder and the exported files in it when the fixture is destroyed.
  QTemporaryDir dir_;
  AuditLogRepository repo_;
};

}  // namespace

TEST_F(AuditExportTest, TextFileKeepsOneLinePerRecordWithSemicolonsAndQuotesHandled) {
  AuditLogFields f;
  f.id = "x";
  f.evento = QStringLiteral("Divergência; \"caixa\"");
  f.modulo = QStringLiteral("Caixa");
  f.usuarioNome = QStringLiteral("Ana \"Caixa\" Souza");
  f.descricao = QStringLiteral("Primeira linha;\nsegunda");
  f.detalhes = AuditDetails{{"valor_esperado", "500"}, {"valor_contado", "485;00"}};
  f.criadoEm = QDateTime(QDate(2026, 3, 5), QTime(8, 4, 9));
  // Sets nothing but id, event and moment, to show what each empty column is filled with.
  AuditLogFields semNada;
  semNada.id = "y";
  semNada.evento = QStringLiteral("Login");
  semNada.criadoEm = QDateTime(QDate(2026, 3, 4), QTime(7, 0, 0));

  const QByteArray bytes = AuditExport::textoCsv({AuditLogModel(f), AuditLogModel(semNada)});
  // These three bytes are the UTF-8 byte order mark, from which spreadsheets recognise the
  // encoding. The check has to stop the test, because mid(3) below would otherwise cut into the
  // heading.
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);  // heading, two records, and the empty text after the last line feed
  EXPECT_EQ(lines.at(0),
            QStringLiteral("Data e Hora;Usuário;Perfil;Módulo;Evento;Descrição;Detalhes;Terminal;IP;Situação;Origem"));
  // Inside a value a semicolon becomes a comma and a line feed a space, so "Primeira
  // linha;\nsegunda" reads "Primeira linha, segunda" and the record stays on one line. Quotes are
  // doubled instead of replaced. The details are joined with " | ", their keys turned into labels:
  // valor_contado with "485;00" gives "Valor contado: 485,00".
  EXPECT_EQ(lines.at(1), QStringLiteral("\"05/03/2026 08:04:09\";\"Ana \"\"Caixa\"\" Souza\";\"-\";\"Caixa\";"
                                        "\"Divergência, \"\"caixa\"\"\";\"Primeira linha, segunda\";"
                                        "\"Valor esperado: 500 | Valor contado: 485,00\";\"-\";\"-\";\"-\";"
                                        "\"Terminal local\""));
  // The fillers differ by column: user and module become "Sistema", a missing description stays an
  // empty cell, the details become a fixed sentence, and the profile, terminal, IP and situation
  // become "-".
  EXPECT_EQ(lines.at(2), QStringLiteral("\"04/03/2026 07:00:00\";\"Sistema\";\"-\";\"Sistema\";\"Login\";\"\";"
                                        "\"Operação registrada com sucesso\";\"-\";\"-\";\"-\";\"Terminal local\""));
  EXPECT_TRUE(lines.at(3).isEmpty());
}

TEST_F(AuditExportTest, PdfPassesPopplerAndTellsWhatTheLimitLeftOut) {
  // 600 matching rows against the PDF's limit of 500: "Linha 0" to "Linha 499" are exported and
  // the 100 older ones are left out.
  rows(600, QDateTime(QDate(2026, 6, 30), QTime(18, 0)));
  const AuditExportResultado r = AuditExport::exportarPdf(repo_, pedido());
  EXPECT_EQ(r.exportados, 500);
  EXPECT_EQ(r.deixadosDeFora, 100);
  EXPECT_TRUE(QFileInfo(r.caminho).fileName().contains(QRegularExpression("^auditoria_\\d{13}\\.pdf$")))
      << r.caminho.toStdString();
  // Only the start is compared, because the note about the limit follows the path in the same
  // message.
  EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("PDF gerado com sucesso em: ") + r.caminho));
  EXPECT_TRUE(r.mensagem.contains(QStringLiteral("100 registros além do limite de 500 não foram exportados")))
      << r.mensagem.toStdString();

  // kept in the build folder, for looking at by eye
  const QString copia = QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("auditoria_export.pdf");
  // QFile::copy does not overwrite an existing file, so the copy of an earlier run has to go
  // first.
  QFile::remove(copia);
  QFile::copy(r.caminho, copia);

  int code = -1;
  const QString info = run("pdfinfo", {r.caminho}, &code);
  // Still -1 if pdfinfo is not installed or hangs, so the test stops here and not at a confusing
  // text mismatch further down.
  ASSERT_EQ(code, 0) << info.toStdString();
  // A4 lying on its side. The width may be printed as 841 or 842 points, with or without decimals,
  // depending on rounding.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();
  // Without a match captured(1) is empty and toInt() gives 0, which the next check rejects.
  const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
  EXPECT_GT(pages, 5) << "500 rows continue over many pages";

  // -layout keeps the cells of a table row on one line, and the final "-" sends the text to
  // standard output, where run() reads it.
  const QString text = run("pdftotext", {"-layout", r.caminho, "-"});
  EXPECT_TRUE(
      text.contains(QStringLiteral("Empresa: Mercado Bom Preço | Solicitante: Gerente Geral | Total de "
                                   "Registros: 500")))
      << text.left(600).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Não incluídos (limite de 500 registros): 100")));
  EXPECT_EQ(text.count(QStringLiteral("Relatório de Auditoria e Rastreabilidade")), pages) << "header on every page";
  EXPECT_TRUE(text.contains(QRegularExpression("Linha 0\\b")));
  EXPECT_TRUE(text.contains(QStringLiteral("Linha 499")));
  // A plain substring is enough here, since the rows end at 599 and no longer number can begin
  // with 500.
  EXPECT_FALSE(text.contains(QStringLiteral("Linha 500"))) << "the newest 500 only";

  const DbRows audited = exportRows();
  ASSERT_EQ(audited.size(), 1);
  EXPECT_EQ(audited.first().value("usuario_id").toString(), "u-gerente");
  EXPECT_EQ(audited.first().value("empresa_id").toString(), "emp-a");
  // The audit row counts the records written to the file, 500, and not the 600 that matched.
  EXPECT_TRUE(audited.first().value("detalhes_json").toString().contains("\"total_registros\":500"));
}

TEST_F(AuditExportTest, EventsLateOnTheLastDayAreExported) {
  // The newest row lies at 23:59:59.500. A period end cut to whole seconds, 23:59:59.000, would
  // lose it and export 2 rows instead of 3.
  rows(3, QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 500)));
  AuditExportPedido p = pedido();
  p.filtro.dataFim = QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999));
  const AuditExportResultado r = AuditExport::exportarCsv(repo_, p);
  EXPECT_EQ(r.exportados, 3);
  EXPECT_EQ(r.deixadosDeFora, 0);
  // With nothing left out the message is compared whole, so it must end right after the path.
  EXPECT_EQ(r.mensagem, QStringLiteral("Exportado com sucesso para: ") + r.caminho);
}

TEST_F(AuditExportTest, NoMatchingRowsStillWritesTheHeadingsAndIsAudited) {
  // These rows belong to emp-b while the request asks for emp-a, so the company filter alone
  // leaves both exports empty.
  rows(2, QDateTime(QDate(2026, 6, 30), QTime(10, 0)), QStringLiteral("emp-b"));
  AuditExportPedido p = pedido();
  p.usuarioId.reset();
  p.usuarioNome.reset();
  p.filtro.dataFim = QDateTime::currentDateTime().addDays(-1);  // the exports' own rows stay outside

  const AuditExportResultado csv = AuditExport::exportarCsv(repo_, p);
  QFile file(csv.caminho);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compares the whole file: an export without records is the byte order mark and the heading
  // line, ended by a line feed.
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Data e Hora;Usuário;Perfil;Módulo;Evento;"
                                                                        "Descrição;Detalhes;Terminal;IP;Situação;"
                                                                        "Origem\n")
                                                             .toUtf8());

  const AuditExportResultado pdf = AuditExport::exportarPdf(repo_, p);
  EXPECT_EQ(pdf.exportados, 0);
  const QString text = run("pdftotext", {"-layout", pdf.caminho, "-"});
  EXPECT_TRUE(text.contains(QStringLiteral("Solicitante: Administrador | Total de Registros: 0")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Data/Hora")));
  // The line about records left out appears only when the limit dropped some.
  EXPECT_FALSE(text.contains(QStringLiteral("Não incluídos")));

  const DbRows audited = exportRows();
  ASSERT_EQ(audited.size(), 2);
  // A request without a user is recorded as "usr-local" and "Usuário", although the PDF heading
  // names the requester "Administrador".
  EXPECT_EQ(audited.at(0).value("usuario_id").toString(), "usr-local");
  EXPECT_EQ(audited.at(0).value("usuario_nome").toString(), QStringLiteral("Usuário"));
  EXPECT_TRUE(audited.at(0).value("detalhes_json").toString().contains("\"formato\":\"EXCEL (CSV)\""));
}

TEST_F(AuditExportTest, UnwritableFolderFailsAndRecordsNothing) {
  // A folder cannot be created below a plain file, not even by an administrator, whom mere
  // permission bits might not stop.
  QFile blocker(dir_.filePath("arquivo"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  AuditExportPedido p = pedido();
  p.pasta = dir_.filePath("arquivo/sub");  // a file where the folder should be
  EXPECT_THROW(AuditExport::exportarCsv(repo_, p), AppException);
  EXPECT_THROW(AuditExport::exportarPdf(repo_, p), AppException);
  // Two failed attempts leave no audit row, so the trail never claims a file that was not written.
  EXPECT_TRUE(exportRows().isEmpty());
}

TEST_F(AuditExportTest, CompanyNameOfTheReport) {
  EXPECT_EQ(AuditExport::nomeEmpresa({{"nome_fantasia", "Loja"}, {"razao_social", "Loja Ltda"}}), "Loja");
  // Whether nome_fantasia is present decides, not whether it holds text: an empty one is used as
  // it is, and razao_social counts only when the key is missing.
  EXPECT_EQ(AuditExport::nomeEmpresa({{"nome_fantasia", ""}, {"razao_social", "Loja Ltda"}}), "");
  EXPECT_EQ(AuditExport::nomeEmpresa({{"razao_social", "Loja Ltda"}}), "Loja Ltda");
  EXPECT_EQ(AuditExport::nomeEmpresa({}), "Balcora");
}

// What the audit screen reads and exports asks the user logged in now, as stored: without the
// technical right the records come without their before and after images (the rest intact);
// without the export right nothing is read, written or recorded; a right granted since the
// login counts, and a deactivated user exports nothing.
TEST_F(AuditExportTest, TheScreensReaderAndExportsAskTheUserLoggedInNow) {
  {
    const auto preparo = preparoDoTeste();
    db()->insert("roles", {{"id", "r-auditor"},
                           {"nome", "Conferência"},
                           {"ativo", 1},
                           {"parametros_json", "{}"},
                           {"criado_em", "2024-01-01T00:00:00.000Z"}});
  }
  {
    const auto preparo = preparoDoTeste();
    db()->insert("role_permissions", {{"role_id", "r-auditor"}, {"permission_code", "AUDIT_VIEW"}, {"allowed", 1}});
  }
  UsuarioModel u({}, QStringLiteral("Gerente Geral"), QStringLiteral("gerente"), {}, QStringLiteral("Operador"), false);
  u.empresaId = QStringLiteral("emp-a");
  u.passwordHash = QStringLiteral("sem-uso");
  // The role is given by its id alone; its name and permissions are in the rows inserted above.
  u.roles = {CargoModel::fromMap({{"id", "r-auditor"}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db()).insert(u);
  }
  // Stands for the login. It is not repeated below, so later changes of rights have to reach the
  // service through the database.
  AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);

  AuditLogFields f;
  f.id = QStringLiteral("preco-1");
  f.evento = QStringLiteral("Alteração de preço");
  f.empresaId = QStringLiteral("emp-a");
  f.descricao = QStringLiteral("Arroz 5kg");
  f.beforeJson = QStringLiteral(R"({"preco_venda": 24.9})");
  f.afterJson = QStringLiteral(R"({"preco_venda": 25.9})");
  f.criadoEm = QDateTime(QDate(2026, 6, 30), QTime(10, 0));
  {
    const auto preparo = preparoDoTeste();
    repo_.insert(AuditLogModel(f));
  }
  AuditExportPedido p = pedido();
  p.usuarioId = u.id;
  // Reads the page through the service again on each call, so it shows the rights of that moment.
  // It searches by id because rows recorded by the exports may share the page, and is empty if
  // preco-1 did not come.
  const auto registro = [&] {
    for (const AuditLogModel& r : ConsultaAuditoriaService::pagina(repo_, 50, p.filtro))
      if (r.id() == f.id) return std::optional<AuditLogModel>(r);
    return std::optional<AuditLogModel>();
  };
  // An empty text means the export went through. A refusal gives its own message, and any other
  // AppException gives "outro erro", so that it cannot pass for a refusal.
  const auto recusaDaExportacao = [&](bool pdf) -> QString {
    try {
      pdf ? ConsultaAuditoriaService::exportarPdf(repo_, p) : ConsultaAuditoriaService::exportarCsv(repo_, p);
    } catch (const AppException& e) {
      return e.codigo() == GuardaDeAcesso::kCodigoRecusa ? e.mensagem() : QStringLiteral("outro erro");
    }
    return {};
  };

  // At this point the role holds AUDIT_VIEW only.
  auto r = registro();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->beforeMap());
  EXPECT_FALSE(r->afterMap());
  EXPECT_EQ(r->descricao(), QStringLiteral("Arroz 5kg"));
  for (bool pdf : {false, true}) {
    const QString recusa = recusaDaExportacao(pdf);
    EXPECT_TRUE(recusa.contains(QStringLiteral("AUDIT_EXPORT"))) << recusa.toStdString();
  }
  // The folder itself is missing, so the refusal came before the export prepared its destination.
  EXPECT_FALSE(QDir(p.pasta).exists()) << "nothing written";
  EXPECT_TRUE(exportRows().isEmpty()) << "nothing recorded";

  // Grants both rights after the login, with no new setUsuario call: the same user must now see
  // the images and be able to export.
  for (const char* c : {"AUDIT_TECHNICAL_VIEW", "AUDIT_EXPORT"})
    comoOutroTerminal([&] {
      {
        const auto preparo = preparoDoTeste();
        db()->insert("role_permissions", {{"role_id", "r-auditor"}, {"permission_code", c}, {"allowed", 1}});
      }
    });
  r = registro();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->afterMap());
  EXPECT_EQ(r->afterMap()->value(QStringLiteral("preco_venda")).toDouble(), 25.9);
  EXPECT_TRUE(r->beforeMap());
  for (bool pdf : {false, true}) EXPECT_EQ(recusaDaExportacao(pdf), QString()) << pdf;
  // One row each for the CSV and the PDF; the two refused attempts above added none.
  EXPECT_EQ(exportRows().size(), 2);

  comoOutroTerminal([&] { db()->execute("UPDATE usuarios SET ativo = 0 WHERE id = ?", {u.id}); });
  EXPECT_FALSE(recusaDaExportacao(false).isEmpty());
  // For the deactivated user the record itself is still returned, but its after image is withheld
  // again.
  EXPECT_FALSE(registro()->afterMap());
  EXPECT_EQ(exportRows().size(), 2);
}
