/*
 * These tests run limparDadosParaNovaEmpresa on a SQLite file and check what it deletes, what it
 * keeps, which first rows it puts back and what a failure leaves behind. The fixture gives every
 * test a migrated copy of a model file and the database handle of the DatabaseHelper singleton.
 * The usual path is to plant recognisable rows, call the wipe, then look for each row again
 * through its Marca. CompanyTables supplies the two lists of tables that decide which rows should
 * be gone. Image files on disk and the company held by AuditContext are checked along with the
 * rows.
 */
#include <QDir>
#include <QFile>
#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/company_tables.h"
#include "core/storage/app_storage_service.h"
#include "schema_fixture.h"
#include "support/passe_dos_dados_de_teste.h"

namespace {

// Where a row put in by the test can be found again.
struct Marca {
  // presente pastes the table and column names into its SQL text, so they must be plain
  // identifiers; valor is bound as a parameter and can be text, number or blob.
  QString tabela;
  QString coluna;
  QVariant valor;
};

class CompanyWipeTest : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    // the wipe, not the creation, is under test: a copy of the file a first start makes
    BancoModelo::usarCopia(path());
    // The copy is in place before the helper is asked for its database, so that the helper opens
    // the copy and does not start from an empty path.
    db = DatabaseHelper::instance().database();
    DatabaseMigrations::ensureColumnsExist(*db, true);  // every guard's tables
  }
  void TearDown() override {
    // The fixture's reference goes first, so that it does not outlive the helper's close() and the
    // base class's teardown.
    db.reset();
    DatabaseHelper::instance().close();
    SchemaTest::TearDown();
  }

  // One row of made-up values in each table (CHECK and foreign keys off while it is
  // written); returns where each went.
  QList<Marca> umaLinhaEmCada(const QStringList& tabelas) {
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db->execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    QList<Marca> out;
    // The counter runs on across tables and columns: the first integer column gets 900001, the
    // next 900002, well above the small ids of seeded rows.
    int n = 0;
    for (const QString& tabela : tabelas) {
      QVariantMap valores;
      std::optional<Marca> marca;
      // table_info gives one row per column; its pk field is 0 outside the primary key, else the
      // column's position in the key, counted from 1.
      for (const DbRow& col : db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
        const QString nome = col.value(QStringLiteral("name")).toString();
        // A declared type is free text in SQLite, hence the match on a part of it: BIGINT counts
        // as INT, while VARCHAR(20) or a column without a type falls through to the text marker.
        const QString tipo = col.value(QStringLiteral("type")).toString().toUpper();
        QVariant v;
        if (tipo.contains(QLatin1String("INT"))) {
          v = 900000 + ++n;
        } else if (tipo.contains(QLatin1String("REAL")) || tipo.contains(QLatin1String("NUM"))) {
          v = 1.5;
        } else if (tipo.contains(QLatin1String("BLOB"))) {
          v = QByteArray("x");
        } else {
          // Table and column make the text unique, so vendas.status would get
          // "marca-vendas-status".
          v = QStringLiteral("marca-%1-%2").arg(tabela, nome);
        }
        valores.insert(nome, v);
        // The first column is only a fallback; the first column of the primary key replaces it.
        // With columns nome (pk 0) and id (pk 1) the mark starts at nome and moves to id.
        if (!marca || col.value(QStringLiteral("pk")).toInt() == 1) marca = Marca{tabela, nome, v};
      }
      db->insert(tabela, valores);
      // A table that does not exist has no columns and so leaves no mark to read here; callers
      // must pass only tables present in the file.
      out.append(*marca);
    }
    db->execute(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    // Turning enforcement on again does not check rows already written, so the planted orphans
    // stay while later statements are checked as usual.
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return out;
  }

  bool presente(const Marca& m) {
    return count(*db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(m.tabela, m.coluna), {m.valor}) > 0;
  }

  std::shared_ptr<Database> db;
};

// Each table a file holds is either emptied for a new company or knowingly kept.
TEST_F(CompanyWipeTest, EveryTableOfTheFileIsClassified) {
  const QStringList daEmpresa = CompanyTables::tabelasDaEmpresa();
  const QStringList compartilhadas = CompanyTables::tabelasCompartilhadas();
  for (const QString& tabela : tableNames(*db)) {
    // Comparing the two answers for inequality is an exclusive or: a table in neither list (false,
    // false) fails just as one in both (true, true) does.
    EXPECT_NE(daEmpresa.contains(tabela), compartilhadas.contains(tabela)) << tabela.toStdString();
  }
  // The loop above accepts a table on either side, so these names pin the side for tables whose
  // misplacement would carry one company's data into the next.
  for (const char* t : {"vendas", "movimentacoes_caixa", "movimentacoes_estoque", "filiais", "armazens",
                        "armazem_estoque_saldos", "caixa_turnos", "promocoes", "produto_embalagens", "product_images",
                        "pre_entradas", "loja_computadores", "sync_outbox", "usuarios", "cobranca_integracoes",
                        "cobranca_transacoes", "cobranca_contratos_recorrentes", "cliente_gateway_vinculos"}) {
    EXPECT_TRUE(daEmpresa.contains(QString::fromLatin1(t))) << t;
  }
  // Shared settings, reference data and audit tables must be on the list that the wipe keeps.
  for (const char* t : {"configuracoes", "empresa", "estados", "municipios", "cidades", "ncm", "cfop", "permissions",
                        "audit_logs", "auditoria_fiscal"}) {
    EXPECT_TRUE(compartilhadas.contains(QString::fromLatin1(t))) << t;
  }
  // deeper rows go first, so that a server's foreign keys never see an orphan
  EXPECT_LT(daEmpresa.indexOf(QStringLiteral("venda_itens")), daEmpresa.indexOf(QStringLiteral("vendas")));
  EXPECT_LT(daEmpresa.indexOf(QStringLiteral("vendas")), daEmpresa.indexOf(QStringLiteral("produtos")));
  // removeDuplicates returns how many entries it took out, and works on a copy because the list is
  // const.
  EXPECT_EQ(QStringList(daEmpresa).removeDuplicates(), 0);
}

TEST_F(CompanyWipeTest, WipeEmptiesEveryCompanyTableAndKeepsTheRest) {
  QStringList daEmpresa, compartilhadas;
  const QStringList existentes = tableNames(*db);
  // The lists may name tables that this file lacks, and umaLinhaEmCada needs existing ones.
  for (const QString& t : CompanyTables::tabelasDaEmpresa()) {
    if (existentes.contains(t)) daEmpresa.append(t);
  }
  for (const QString& t : CompanyTables::tabelasCompartilhadas()) {
    // _estrutura_revisao holds the structure revision, so a made-up row there would disturb the
    // migrations' own record.
    if (existentes.contains(t) && t != QLatin1String("_estrutura_revisao")) compartilhadas.append(t);
  }
  // Guards against a filter that leaves next to nothing, with which the checks below would pass
  // without proving much.
  ASSERT_GT(daEmpresa.size(), 60);
  const QList<Marca> daEmpresaMarcas = umaLinhaEmCada(daEmpresa);
  const QList<Marca> compartilhadasMarcas = umaLinhaEmCada(compartilhadas);
  // Counted after the planting, so the marker row is already in the number and the later
  // comparison needs no "+ 1".
  const qint64 cfop = count(*db, QStringLiteral("SELECT COUNT(*) FROM cfop"));
  ASSERT_GT(cfop, 0);

  // the outbox row filled above is an unsent change: the user confirmed dropping it
  DatabaseHelper::instance().limparDadosParaNovaEmpresa(
      PasseDosDadosDeTeste::semEmpresa(),
      {{"cnpj_cpf", "11.222.333/0001-81"}, {"razao_social", "Nova Empresa Ltda"}, {"nome_fantasia", "Nova"}}, true);

  for (const Marca& m : daEmpresaMarcas) EXPECT_FALSE(presente(m)) << m.tabela.toStdString();
  for (const Marca& m : compartilhadasMarcas) EXPECT_TRUE(presente(m)) << m.tabela.toStdString();
  // The seeded rows plus the one planted: 27 + 1 here, and likewise for the municipalities and
  // cities below. A wipe that seeded again would show up as a larger count.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados")), 27 + 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM municipios")), 5570 + 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686 + 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cfop")), cfop);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM configuracoes WHERE chave = 'razao_social' AND "
                                      "valor = 'Nova Empresa Ltda'")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM configuracoes WHERE chave = 'last_server_cursor' AND "
                                      "valor = '0'")),
            1);
  // the new company starts with an administrator and the default rows: store, customer...
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE login = 'admin' AND is_admin = 1")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM filiais WHERE id = 'filial-matriz'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("PRAGMA foreign_keys")), 1);
}

// The planted row in usuarios matters: a BEFORE DELETE trigger fires per row, so the forced
// failure needs a row to delete.
TEST_F(CompanyWipeTest, MissingTableIsSkippedAndAnyFailureKeepsEverything) {
  const QList<Marca> marcas = umaLinhaEmCada({QStringLiteral("vendas"), QStringLiteral("venda_itens"),
                                              QStringLiteral("produtos"), QStringLiteral("usuarios")});
  db->execute(QStringLiteral("DROP TABLE promocao_filiais"));
  db->execute(
      QStringLiteral("CREATE TRIGGER trava_usuarios BEFORE DELETE ON usuarios BEGIN "
                     "SELECT RAISE(ABORT, 'usuarios travados'); END"));
  // Taken after the dropped table and the new trigger, so that both belong to the state the failed
  // wipe has to restore.
  const QByteArray antes = fingerprint(*db);
  try {
    DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(),
                                                          {{"razao_social", "Nova"}});
    ADD_FAILURE() << "a falha de uma tabela não chegou ao chamador";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível limpar os dados da empresa anterior")))
        << e.mensagem().toStdString();
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("usuarios")));
  }
  // Equal fingerprints show that deletions made before the failing table were undone too.
  EXPECT_EQ(fingerprint(*db), antes);
  for (const Marca& m : marcas) EXPECT_TRUE(presente(m)) << m.tabela.toStdString();
  EXPECT_EQ(count(*db, QStringLiteral("PRAGMA foreign_keys")), 1);

  // promocao_filiais is still missing in this second run, so its success shows that the trigger
  // alone caused the failure.
  db->execute(QStringLiteral("DROP TRIGGER trava_usuarios"));
  DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(), {{"razao_social", "Nova"}});
  for (const Marca& m : marcas) EXPECT_FALSE(presente(m)) << m.tabela.toStdString();
}

// Audit rows stay, each under its company; a row written without one takes its user's
// company, and a row no company can be named for (no user, or a user of an earlier
// company) leaves with the company, as do the context's company of this computer.
TEST_F(CompanyWipeTest, AuditRowsWithoutACompanyAreAttributedOrRemoved) {
  db->execute(
      QStringLiteral("INSERT INTO usuarios (id, nome, login, senha, cargo, permissoes_json, criado_em, empresa_id) "
                     "VALUES ('u-ana', 'Ana', 'ana', '', 'Caixa', '{}', '2026-01-01', 'emp-velha')"));
  // The two variants cover the cases: a null QVariant is stored as NULL, which differs from the
  // empty text used in one of the rows.
  auto linha = [&](const char* id, const QVariant& usuario, const QVariant& empresa) {
    db->insert(QStringLiteral("audit_logs"), {{"id", id},
                                              {"evento", "Login"},
                                              {"usuario_id", usuario},
                                              {"empresa_id", empresa},
                                              {"criado_em", "2026-01-01T10:00:00.000Z"}});
  };
  linha("da-ana", "u-ana", QVariant());
  linha("da-ana-vazia", "u-ana", QStringLiteral(""));
  linha("do-sistema", QVariant(), QVariant());
  linha("de-antes", "u-sumido", QVariant());
  linha("com-empresa", "u-sumido", "emp-mais-velha");
  // The installation's company is known here, yet the row "do-sistema" is still expected to go and
  // not to be given to it.
  AuditContext::setEmpresaDaInstalacao(QStringLiteral("emp-velha"));

  DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(), {{"razao_social", "Nova"}},
                                                        true);

  QStringList ficaram;
  for (const DbRow& r : db->rawQuery(QStringLiteral(
           "SELECT id, empresa_id FROM audit_logs WHERE id IN ('da-ana', 'da-ana-vazia', 'do-sistema', 'de-antes', "
           "'com-empresa') ORDER BY id")))
    ficaram << r.value("id").toString() + QLatin1Char('=') + r.value("empresa_id").toString();
  // The order is that of the ids. "com-empresa" keeps its company although its user is unknown;
  // "do-sistema" and "de-antes" are absent.
  EXPECT_EQ(ficaram, QStringList({"com-empresa=emp-mais-velha", "da-ana=emp-velha", "da-ana-vazia=emp-velha"}));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE empresa_id IS NULL OR empresa_id = ''")),
            0);
  EXPECT_FALSE(AuditContext::empresaDaInstalacao().has_value());
}

// The old company's product pictures leave the disk once the wipe has committed, never
// before; a file no row names, or a name that leads out of the pictures' folder, stays.
TEST_F(CompanyWipeTest, ProductImageFilesGoOnlyAfterTheWipeCommits) {
  const QString base = AppStorageService::instance().getBaseDirPath();
  const QString dir = AppStorageService::getProductsImagesDirPath(base);
  // Opening a file for writing does not create its folder, so "ab" has to exist first.
  ASSERT_TRUE(QDir().mkpath(QDir(dir).filePath(QStringLiteral("ab"))));
  auto arquivo = [](const QString& caminho) {
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
    return caminho;
  };
  const QString foto = arquivo(QDir(dir).filePath(QStringLiteral("ab/foto.jpg")));
  const QString miniatura = arquivo(QDir(dir).filePath(QStringLiteral("ab/foto_thumb.jpg")));
  const QString semLinha = arquivo(QDir(dir).filePath(QStringLiteral("ab/outra.jpg")));
  const QString foraDaPasta = arquivo(QDir(base).filePath(QStringLiteral("fora.jpg")));
  db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  // The leading "products/" stands for the pictures' folder, so "products/ab/foto.jpg" is
  // ab/foto.jpg inside it, while the second row's path climbs out with "..".
  for (const auto& [id, rel, thumb] : {std::tuple{"i1", "products/ab/foto.jpg", "products/ab/foto_thumb.jpg"},
                                       std::tuple{"i2", "products/../../fora.jpg", ""}}) {
    db->insert(QStringLiteral("product_images"), {{"id", id},
                                                  {"uuid", id},
                                                  {"product_id", "p1"},
                                                  {"file_name", "foto.jpg"},
                                                  {"relative_path", rel},
                                                  {"thumb_relative_path", thumb},
                                                  {"criado_em", "2026-01-01"},
                                                  {"atualizado_em", "2026-01-01"}});
  }
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));

  // a wipe that fails leaves the pictures with their rows
  db->execute(
      QStringLiteral("CREATE TRIGGER trava_usuarios BEFORE DELETE ON usuarios BEGIN "
                     "SELECT RAISE(ABORT, 'usuarios travados'); END"));
  // The exception must reach the caller, and both pictures named by row i1 must still be on disk
  // afterwards.
  EXPECT_THROW(DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(),
                                                                     {{"razao_social", "Nova"}}, true),
               AppException);
  EXPECT_TRUE(QFile::exists(foto));
  EXPECT_TRUE(QFile::exists(miniatura));
  db->execute(QStringLiteral("DROP TRIGGER trava_usuarios"));

  DatabaseHelper::instance().limparDadosParaNovaEmpresa(PasseDosDadosDeTeste::semEmpresa(), {{"razao_social", "Nova"}},
                                                        true);
  EXPECT_FALSE(QFile::exists(foto));
  EXPECT_FALSE(QFile::exists(miniatura));
  EXPECT_TRUE(QFile::exists(semLinha));
  EXPECT_TRUE(QFile::exists(foraDaPasta));
  // The wipe leaves these two files alone, so the test removes them itself.
  QFile::remove(semLinha);
  QFile::remove(foraDaPasta);
}

}  // namespace
