// The official fiscal code tables: seeding of a new file, the packaged NCM table, the NCM
// download and the published NCM table, the NCM search, and the integrity audit.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <tuple>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "doubles/public_lookup_server.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "repositories/nbs_repository.h"
#include "services/fiscal/catalogos/fiscal_data_integrity_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// each NCM row as "codigo|descricao|ativo|vigencia_inicio|vigencia_fim", in the given order
QStringList linhasNcm(DatabaseExecutor& db, const char* ordem) {
  // The order column is placed in the SQL text because a bound parameter cannot stand for a column
  // name; callers pass "id" or "codigo". A null column reads as an empty field, so the number of
  // separators stays the same.
  QStringList linhas;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT codigo, descricao, ativo, vigencia_inicio, vigencia_fim FROM ncm ORDER BY %1")
                       .arg(QLatin1String(ordem))))
    linhas << QStringList{r.value(QStringLiteral("codigo")).toString(), r.value(QStringLiteral("descricao")).toString(),
                          r.value(QStringLiteral("ativo")).toString(),
                          r.value(QStringLiteral("vigencia_inicio")).toString(),
                          r.value(QStringLiteral("vigencia_fim")).toString()}
                  .join(QLatin1Char('|'));
  return linhas;
}

// Returns -1 when the query gives no value, so a missing row does not pass for a count of zero or
// for a valid id.
qint64 contar(DatabaseExecutor& db, const QString& sql, const QVariantList& args = {}) {
  return db.firstIntValue(sql, args).value_or(-1);
}

// Works on a private copy of the prepared database, with the importer pointed at a file inside the
// temporary folder. The importer is a process-wide instance, so what is set on it has to be
// undone.
class CatalogosFiscais : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    // Names a file that is not created, so the tests start from the built-in essential codes until
    // escreverAsset supplies a package.
    CatalogoImportadorService::definirArquivoNcm(dir_.filePath(QStringLiteral("sem_asset.json")));
  }
  // The path is static state; left in place, it would point later tests at a folder already
  // deleted.
  void TearDown() override { CatalogoImportadorService::definirArquivoNcm({}); }

  // Overwrites the same file on each call and registers its path only after closing it, so the
  // importer reads complete contents. A fatal assertion here leaves just this helper; the calling
  // test continues and sees the failure in its own checks.
  void escreverAsset(const QByteArray& texto) {
    QFile f(dir_.filePath(QStringLiteral("ncm_oficial.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
    f.close();
    CatalogoImportadorService::definirArquivoNcm(f.fileName());
  }

  CatalogoImportadorService& svc() { return CatalogoImportadorService::instance(); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

TEST_F(CatalogosFiscais, ANewFileHoldsEveryCatalogueWithItsMetadata) {
  // Expected numbers of active rows in a new database. Changing a built-in list means changing its
  // number here, and the 52 NCM codes are also the base of many sums further down.
  const struct {
    const char* tabela;
    qint64 linhas;
  } casos[] = {{"origens_mercadoria", 9},
               {"unidades_medida", 20},
               {"cfop", 53},
               {"tributacao_icms", 21},
               {"tributacao_pis_cofins", 22},
               {"cest", 67},
               {"ncm", 52}};
  for (const auto& c : casos) {
    EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ativo = 1").arg(QLatin1String(c.tabela))),
              c.linhas)
        << c.tabela;
  }
  // Sorted by name, which is why the expected list is alphabetical. It has ten catalogues, three
  // more than the tables counted above: states, municipalities and IBS_CBS have metadata too.
  const DbRows meta = db_->rawQuery(QStringLiteral("SELECT * FROM catalogos_metadados ORDER BY catalogo"));
  QStringList chaves;
  for (const DbRow& m : meta) {
    chaves << m.value(QStringLiteral("catalogo")).toString();
    EXPECT_EQ(m.value(QStringLiteral("status")).toString(), QStringLiteral("ATUALIZADO"));
    EXPECT_EQ(m.value(QStringLiteral("versao")).toString(), QStringLiteral("2026.1"));
  }
  EXPECT_EQ(chaves, (QStringList{"CEST", "CFOP", "ESTADOS", "IBS_CBS", "MUNICIPIOS", "NCM", "ORIGEM", "TRIBUTACAO_ICMS",
                                 "TRIBUTACAO_PIS_COFINS", "UNIDADES_MEDIDA"}));
  // The first digit of a CFOP gives direction and territory: 1 is an entry within the state, and 7
  // in the next check is an exit abroad.
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM cfop WHERE codigo = '1102' AND tipo_operacao = 'ENTRADA' "
                                        "AND territorialidade = 'ESTADUAL'")),
            1);
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM cfop WHERE codigo = '7102' AND tipo_operacao = 'SAIDA' "
                                        "AND territorialidade = 'EXTERIOR'")),
            1);
  // the look-up fields read the seeded rows
  const QList<CatalogoItemModel> cfops = CatalogoFiscalRepository(db_).getCfop(20, QStringLiteral("5102"), {});
  // Fatal, because first() on an empty list is not allowed.
  ASSERT_FALSE(cfops.isEmpty());
  EXPECT_EQ(cfops.first().descricao, QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros"));
}

TEST_F(CatalogosFiscais, ReseedingRestoresBuiltInRowsAndKeepsTheUsersOwn) {
  // Remembered to show later that reseeding updates the row in place; deleting and inserting it
  // again would give a new id and break whatever refers to the old one.
  const qint64 idKg = contar(*db_, QStringLiteral("SELECT id FROM unidades_medida WHERE sigla = 'KG'"));
  {
    const auto preparo = preparoDoTeste();
    // Spoils a built-in unit in two columns, name and active flag, so that restoring just one of
    // them would be noticed.
    db_->execute(QStringLiteral("UPDATE unidades_medida SET nome = 'Quilo', ativo = 0 WHERE sigla = 'KG'"));
  }
  {
    const auto preparo = preparoDoTeste();
    // A unit the built-in list does not have. It must survive, and it explains the 21 below: 20
    // built in plus this one.
    db_->execute(QStringLiteral("INSERT INTO unidades_medida (sigla, nome, fracionavel) VALUES ('BX', 'Bisnaga', 0)"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("INSERT INTO origens_mercadoria (codigo, descricao) VALUES ('9', 'Outra')"));
  }
  {
    const auto preparo = preparoDoTeste();
    // Plants a hash in the NCM metadata, so the last check of the test has something that
    // reseeding must remove.
    db_->execute(
        QStringLiteral("UPDATE catalogos_metadados SET detalhes = '{\"sha256\":\"x\"}' WHERE catalogo = 'NCM'"));
  }

  // The result pairs each catalogue with its count in the order of seeding, unlike the metadata
  // query, which is alphabetical. The positions used below depend on this order.
  const auto r = svc().sincronizarTodosOsCatalogos(false, db_.get());
  QStringList chaves;
  for (const auto& p : r) chaves << p.first;
  EXPECT_EQ(chaves, (QStringList{"ORIGEM", "UNIDADES_MEDIDA", "CFOP", "TRIBUTACAO_ICMS", "TRIBUTACAO_PIS_COFINS",
                                 "CEST", "NCM", "ESTADOS", "MUNICIPIOS", "IBS_CBS"}));
  EXPECT_EQ(r.at(0).second, 9);   // reported as built in, whatever the table holds
  EXPECT_EQ(r.at(1).second, 21);  // the user's unit counts
  // Position 7 is ESTADOS: 26 states and the Federal District.
  EXPECT_EQ(r.at(7).second, 27);
  const DbRows kg = db_->rawQuery(QStringLiteral("SELECT id, nome, ativo FROM unidades_medida WHERE sigla = 'KG'"));
  // Exactly one row: the changed unit was repaired, not joined by a second KG.
  ASSERT_EQ(kg.size(), 1);
  EXPECT_EQ(kg.first().value(QStringLiteral("id")).toLongLong(), idKg);
  EXPECT_EQ(kg.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Quilograma"));
  EXPECT_EQ(kg.first().value(QStringLiteral("ativo")).toInt(), 1);
  // the record of the last published NCM table goes, so the next check applies it again
  EXPECT_FALSE(svc().shaNcmAplicada(db_.get()));
}

TEST_F(CatalogosFiscais, ThePackagedNcmTableIsReadEntryByEntryOrReplacedByTheEssentialCodes) {
  {
    const auto preparo = preparoDoTeste();
    // The copied database already holds the 52 essential codes; they have to go so that the rows
    // found afterwards come from the package alone.
    db_->execute(QStringLiteral("DELETE FROM ncm"));
  }
  // Of the seven entries five are kept. Dots are removed, so 0201.30.00 becomes 02013000, while
  // codes of seven or nine digits are skipped without stopping the import. The active flag may be
  // a number or a boolean, and an entry without it is stored as inactive.
  escreverAsset(R"([{"codigo": "0201.30.00", "descricao": "Carne", "ativo": 1},
                    {"codigo": "1234567", "descricao": "curto", "ativo": 1},
                    {"codigo": "123456789", "descricao": "longo", "ativo": 1},
                    {"codigo": "22021000", "descricao": "Refrigerante", "ativo": true, "vigencia_fim": "2030-01-01"},
                    {"codigo": "22030000", "descricao": "Cerveja", "ativo": 0},
                    {"codigo": "22042100", "descricao": "Vinho", "ativo": false},
                    {"codigo": "22084000", "descricao": "Cachaça"}])");
  EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 5);
  const DbRows rows =
      db_->rawQuery(QStringLiteral("SELECT codigo, ativo, vigencia_inicio, vigencia_fim FROM ncm ORDER BY codigo"));
  QStringList vistos;
  for (const DbRow& r : rows)
    vistos << r.value(QStringLiteral("codigo")).toString() + QLatin1Char(':') +
                  r.value(QStringLiteral("ativo")).toString();
  // Fatal, since the checks below read rows by position. The last code shows the rule for a
  // missing flag.
  ASSERT_EQ(vistos, (QStringList{"02013000:1", "22021000:1", "22030000:0", "22042100:0", "22084000:0"}));
  EXPECT_EQ(rows.at(1).value(QStringLiteral("vigencia_fim")).toString(), QStringLiteral("2030-01-01"));
  // The entry gave no start date, so this is the default that the importer fills in.
  EXPECT_EQ(rows.at(0).value(QStringLiteral("vigencia_inicio")).toString(), QStringLiteral("2022-04-01"));
  // The metadata counts the rows stored, 5, and not the 7 entries read.
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT total_registros FROM catalogos_metadados WHERE catalogo = 'NCM'")), 5);

  // An empty list, an object in place of the list, and broken JSON. None of them gives a usable
  // entry, and each must lead to the essential codes instead of an empty catalogue.
  for (const QByteArray& ruim : {QByteArray("[]"), QByteArray("{\"codigo\": \"22021000\"}"), QByteArray("[quebrado")}) {
    {
      // The guard sits in its own block so that it is released before the service is called.
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM ncm"));
    }
    escreverAsset(ruim);
    EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 52) << ruim.constData();
    EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), 52) << ruim.constData();
  }
}

// A new file's table is filled by inserts alone; a code the package lists twice must still end
// with its last entry, as over a table that already holds it.
TEST_F(CatalogosFiscais, ThePackagedNcmTableLeavesTheSameRowsInAnEmptyTableAsOverAFilledOne) {
  // The first and third entries are one code in two spellings. They differ in description, active
  // flag and end date, so the outcome shows which of them won.
  escreverAsset(R"([{"codigo": "2202.10.00", "descricao": "Refrigerante", "ativo": 1},
                    {"codigo": "22030000", "descricao": "Cerveja", "ativo": 1},
                    {"codigo": "22021000", "descricao": "Refrigerantes e águas", "ativo": 0,
                     "vigencia_fim": "2030-01-01"}])");
  // Sorted by id, the repeated code stays in the place of its first entry but carries the values
  // of its last. The second line shows the default dates, with 9999-12-31 for an open end.
  const QStringList esperado{"22021000|Refrigerantes e águas|0|2022-04-01|2030-01-01",
                             "22030000|Cerveja|1|2022-04-01|9999-12-31"};
  // Runs the same package over an empty table and over a filled one, where old rows have to be
  // overwritten; both must match the one expected list.
  for (const bool preenchida : {false, true}) {
    SCOPED_TRACE(preenchida ? "tabela com as linhas" : "tabela vazia");
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM ncm"));
    }
    if (preenchida) {
      {
        const auto preparo = preparoDoTeste();
        // The old rows differ from the package in description and active flag, so a row skipped
        // because it exists would be visible.
        db_->execute(
            QStringLiteral("INSERT INTO ncm (codigo, descricao, ativo) VALUES ('22021000', 'Antiga', 1), "
                           "('22030000', 'Antiga', 0)"));
      }
    }
    // Counts two distinct codes, though the package has three entries.
    EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 2);
    const QStringList linhas = linhasNcm(*db_, "id");
    EXPECT_EQ(linhas.join(QLatin1Char('\n')).toStdString(), esperado.join(QLatin1Char('\n')).toStdString());
  }
}

// Past a few hundred codes an empty table takes many to a statement: the codes on either side of a
// statement's end, and those listed again further on, end as over a filled table, in the order
// of their first entries.
TEST_F(CatalogosFiscais, ALongPackagedNcmTableEndsInAnEmptyTableAsOverAFilledOne) {
  // Adding to 10000000 gives eight digits for each index used, so no entry is dropped for its
  // length and sorting by code equals sorting by index.
  const auto codigo = [](int i) { return QString::number(10000000 + i); };
  QJsonArray entradas;
  // One in seven is inactive, starting with index 0, so the active flag has to follow its own
  // entry and cannot come from a constant.
  for (int i = 0; i < 410; ++i)
    entradas.append(QJsonObject{{QStringLiteral("codigo"), codigo(i)},
                                {QStringLiteral("descricao"), QStringLiteral("Item %1").arg(i)},
                                {QStringLiteral("ativo"), i % 7 == 0 ? 0 : 1}});
  // Lists again both ends of the table and neighbours around 199 and 398. Index 0 also goes from
  // inactive to active. With these seven the file has 417 entries for 410 codes.
  for (const int i : {0, 198, 199, 200, 397, 398, 409})
    entradas.append(QJsonObject{{QStringLiteral("codigo"), codigo(i)},
                                {QStringLiteral("descricao"), QStringLiteral("Item %1 revisto").arg(i)},
                                {QStringLiteral("ativo"), 1},
                                {QStringLiteral("vigencia_fim"), QStringLiteral("2031-12-31")}});
  escreverAsset(QJsonDocument(entradas).toJson());
  // One list per pass: position 0 for the empty table, position 1 for the one with a row in it.
  QList<QStringList> resultados;
  for (const bool preenchida : {false, true}) {
    SCOPED_TRACE(preenchida ? "tabela com linhas" : "tabela vazia");
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM ncm"));
    }
    if (preenchida) {
      const auto preparo = preparoDoTeste();
      // A single outdated row from the middle of the package. It forces the path for a filled
      // table and is itself among the codes listed again.
      db_->execute(QStringLiteral("INSERT INTO ncm (codigo, descricao, ativo) VALUES ('10000199', 'Antiga', 0)"));
    }
    EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 410);
    const QStringList linhas = linhasNcm(*db_, "codigo");
    resultados << linhas;
    // The order of ids is checked for the empty table alone: in the other pass the row inserted
    // beforehand holds the lowest id, so its order would differ although the contents are equal.
    if (!preenchida) {
      QStringList porId;
      for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT codigo FROM ncm ORDER BY id")))
        porId << r.value(QStringLiteral("codigo")).toString();
      QStringList esperado;
      for (int i = 0; i < 410; ++i) esperado << codigo(i);
      EXPECT_EQ(porId, esperado);
    }
  }
  ASSERT_EQ(resultados.size(), 2);
  ASSERT_EQ(resultados.at(0).size(), 410);
  // Codes start at 10000000 and the list is sorted by code, so position 199 is item 199: revised
  // text, active, and the end date of the second entry.
  EXPECT_EQ(resultados.at(0).at(199).toStdString(), "10000199|Item 199 revisto|1|2022-04-01|2031-12-31");
  // An item listed once keeps its first text and the default open end, which shows that the
  // revisions did not spill over to neighbours.
  EXPECT_EQ(resultados.at(0).at(201).toStdString(), "10000201|Item 201|1|2022-04-01|9999-12-31");
  // Compares code, description, flag and both dates of all 410 rows between the two passes.
  EXPECT_EQ(resultados.at(0), resultados.at(1));
}

// A new file's creation has the table read ahead: the next restore takes that reading only when
// it is of the file named now, and a reading the creation dropped is never taken later.
TEST_F(CatalogosFiscais, AnNcmTableReadAheadIsTakenOnlyForItsOwnFile) {
  escreverAsset(R"([{"codigo": "22021000", "descricao": "Refrigerante", "ativo": 1},
                    {"codigo": "22030000", "descricao": "Cerveja", "ativo": 1},
                    {"codigo": "22042100", "descricao": "Vinho", "ativo": 1}])");
  // Kept because the path is about to be changed and the second part of the test returns to it.
  const QString primeiro = CatalogoImportadorService::arquivoNcm();
  // Starts the reading while the three-code file is the current one; the path is then switched, so
  // this reading no longer belongs to the file to be restored.
  CatalogoImportadorService::anteciparLeituraNcm();
  const QString outro = dir_.filePath(QStringLiteral("outro_ncm.json"));
  {
    // The block ends the file's life and so closes it, writing out its contents before the
    // importer is told of it.
    QFile f(outro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"([{"codigo": "02013000", "descricao": "Carne", "ativo": 1}])");
  }
  CatalogoImportadorService::definirArquivoNcm(outro);
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM ncm"));
  }
  // One row, not three: had the earlier reading been taken, the count would be 3 and the code
  // checked next would be absent.
  EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 1);
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE codigo = '02013000'")), 1);

  // read ahead, dropped, then the file changes: the restore reads it as it is now
  CatalogoImportadorService::definirArquivoNcm(primeiro);
  CatalogoImportadorService::anteciparLeituraNcm();
  // The file is rewritten under the same name right after this, so comparing names could not
  // reveal an outdated reading; it has to be discarded here.
  CatalogoImportadorService::descartarLeituraNcm();
  escreverAsset(R"([{"codigo": "22030000", "descricao": "Cerveja", "ativo": 1},
                    {"codigo": "22042100", "descricao": "Vinho", "ativo": 1}])");
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM ncm"));
  }
  // The rewritten file has two codes where the discarded reading had three.
  EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 2);

  // read ahead and taken
  CatalogoImportadorService::anteciparLeituraNcm();
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM ncm"));
  }
  // The file did not change since the reading began, so the count and the code below must be the
  // same as with a direct read.
  EXPECT_EQ(svc().restaurarNcmsEssenciais(db_.get()), 2);
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE codigo = '22042100'")), 1);
}

TEST_F(CatalogosFiscais, MetadataOfAnEmptyTableSeedsFirst) {
  {
    const auto preparo = preparoDoTeste();
    // Removes the metadata but leaves the catalogue tables, so the query that follows finds
    // nothing to list and has to seed before it can answer.
    db_->execute(QStringLiteral("DELETE FROM catalogos_metadados"));
  }
  const DbRows m = svc().obterMetadadosCatalogos();
  // All ten catalogues are back, sorted by name, which puts CEST first and the units last.
  ASSERT_EQ(m.size(), 10);
  EXPECT_EQ(m.first().value(QStringLiteral("catalogo")).toString(), QStringLiteral("CEST"));
  EXPECT_EQ(m.last().value(QStringLiteral("catalogo")).toString(), QStringLiteral("UNIDADES_MEDIDA"));
}

// Builds one entry in the shape of the download. A date that is not given leaves its key out
// altogether, so the import meets a missing field and not an empty one.
QJsonObject ncmItem(const char* codigo, const char* descricao, const char* inicio = nullptr,
                    const char* fim = nullptr) {
  QJsonObject o{{QStringLiteral("Codigo"), QString::fromUtf8(codigo)},
                {QStringLiteral("Descricao"), QString::fromUtf8(descricao)}};
  if (inicio) o.insert(QStringLiteral("Data_Inicio"), QString::fromLatin1(inicio));
  if (fim) o.insert(QStringLiteral("Data_Fim"), QString::fromLatin1(fim));
  return o;
}

// Adds a local server in the place of the Siscomex service to the catalogue fixture, so the real
// download code runs without leaving the machine.
class DownloadNcm : public CatalogosFiscais {
 protected:
  // The base must run first, as the setting is written to the database it opens. The server starts
  // before that write because its address is what gets stored.
  void SetUp() override {
    CatalogosFiscais::SetUp();
    server_.start();
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, ?)"),
                   {QString::fromLatin1(CatalogoImportadorService::kChaveUrlSiscomex), server_.baseUrl()});
    }
  }
  // Sets the answer for the download path. The query string is not part of the path; the test
  // reads it from the recorded request.
  void responder(int status, const QByteArray& corpo) {
    server_.script(QStringLiteral("GET"), QStringLiteral("/classif/api/publico/nomenclatura/download/json"),
                   {status, corpo, "application/json", 0});
  }
  // The marker for a missing row keeps it apart from a row with an empty description.
  QString descricao(const char* codigo) {
    const DbRows r =
        db_->rawQuery(QStringLiteral("SELECT descricao FROM ncm WHERE codigo = ?"), {QString::fromLatin1(codigo)});
    return r.isEmpty() ? QStringLiteral("<ausente>") : r.first().value(QStringLiteral("descricao")).toString();
  }
  PublicLookupServer server_;
};

TEST_F(DownloadNcm, ItemsGetTheirContextDatesAndActiveFlag) {
  // Entries shorter than eight digits give context to the codes below them. For 01012100 the
  // heading and subheading are joined in front, without the chapter; 02013000 has nothing but its
  // chapter above it and takes that. A parent equal to the item's own text, as in 03011110, is not
  // repeated, and an empty description falls back to the code. Leading dashes, markup, asterisks
  // and closing punctuation are removed.
  const QJsonArray itens{
      ncmItem("01", "Animais vivos."),
      ncmItem("01.01", "- Cavalos, asininos e muares, vivos:"),
      ncmItem("0101.2", "-- Cavalos:"),
      ncmItem("0101.21.00", "<i>Reprodutores</i> de raça pura*", "01/04/2022", "31/12/9999"),
      ncmItem("0101.29.00", "-- Outros", "01/04/2022", "31/12/2025"),
      ncmItem("02", "Carnes e miudezas, comestíveis."),
      ncmItem("0201.30.00", "Desossadas", "01/04/2022", "01/01/2026"),
      ncmItem("0301.11", "-- De água doce"),
      ncmItem("0301.11.10", "-- De água doce", "2022-04-01"),
      ncmItem("9999.99.99", ""),
  };
  responder(200,
            QJsonDocument(QJsonObject{{QStringLiteral("Nomenclaturas"), itens},
                                      {QStringLiteral("Data_Ultima_Atualizacao_NCM"), QStringLiteral("2026-02-10")},
                                      {QStringLiteral("Ato"), QStringLiteral("Resolução Gecex nº 812/2025")}})
                .toJson());
  // Collects the progress reports; the check at the end needs the last one to be exactly 1.
  QList<double> fracoes;
  const qint64 total = svc().baixarEImportarNcmSiscomex(db_.get(), [&](const QString&, double f) { fracoes << f; });
  // Five entries have eight digits and one of them exists already, so 52 grows by 4. The result
  // counts the whole table, including codes that the download does not mention.
  EXPECT_EQ(total, 52 + 4);  // 02013000 was there already
  EXPECT_EQ(descricao("01012100"),
            QStringLiteral("Cavalos, asininos e muares, vivos - Cavalos - Reprodutores de raça pura"));
  EXPECT_EQ(descricao("02013000"), QStringLiteral("Carnes e miudezas, comestíveis - Desossadas"));
  EXPECT_EQ(descricao("03011110"), QStringLiteral("De água doce"));
  EXPECT_EQ(descricao("99999999"), QStringLiteral("NCM 99999999"));
  // A heading serves as context and does not become a row of its own.
  EXPECT_EQ(descricao("0101"), QStringLiteral("<ausente>"));
  const DbRows r =
      db_->rawQuery(QStringLiteral("SELECT codigo, vigencia_inicio, vigencia_fim, ativo FROM ncm WHERE codigo IN "
                                   "('01012100', '01012900', '02013000', '03011110') ORDER BY codigo"));
  // Sorted by code, so positions 0 to 3 are 01012100, 01012900, 02013000 and 03011110.
  ASSERT_EQ(r.size(), 4);
  EXPECT_EQ(r.at(0).value(QStringLiteral("vigencia_fim")).toString(), QStringLiteral("9999-12-31"));
  EXPECT_EQ(r.at(0).value(QStringLiteral("ativo")).toInt(), 1);
  // The day-first date 31/12/2025 is stored in ISO form, which makes dates comparable as text.
  EXPECT_EQ(r.at(1).value(QStringLiteral("vigencia_fim")).toString(), QStringLiteral("2025-12-31"));
  // This row and the next lie on either side of the cut: an end on 2025-12-31 is stored as
  // inactive, one on 2026-01-01 as active.
  EXPECT_EQ(r.at(1).value(QStringLiteral("ativo")).toInt(), 0);
  EXPECT_EQ(r.at(2).value(QStringLiteral("ativo")).toInt(), 1);
  EXPECT_EQ(r.at(3).value(QStringLiteral("vigencia_inicio")).toString(), QStringLiteral("2022-04-01"));  // as received
  // The entry had no end date, so the open end is filled in.
  EXPECT_EQ(r.at(3).value(QStringLiteral("vigencia_fim")).toString(), QStringLiteral("9999-12-31"));
  const DbRows meta = db_->rawQuery(QStringLiteral("SELECT * FROM catalogos_metadados WHERE catalogo = 'NCM'"));
  // The version is the update date stated in the download itself, not the day of the import.
  EXPECT_EQ(meta.first().value(QStringLiteral("versao")).toString(), QStringLiteral("2026-02-10"));
  // The legal act named in the download is appended in brackets to the fixed name of the source.
  EXPECT_EQ(meta.first().value(QStringLiteral("fonte_oficial")).toString(),
            QStringLiteral("Portal Único Siscomex / Receita Federal (Resolução Gecex nº 812/2025)"));
  ASSERT_FALSE(fracoes.isEmpty());
  EXPECT_DOUBLE_EQ(fracoes.last(), 1.0);
  const QList<PublicLookupServer::Pedido> pedidos = server_.pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos.first().params.value(QStringLiteral("perfil")), QStringLiteral("PUBLICO"));
  EXPECT_EQ(pedidos.first().userAgent, QByteArray("Balcora/1.0"));
}

TEST_F(DownloadNcm, AFailedDownloadLeavesTheCatalogueAndItsMetadataAsTheyWere) {
  // One valid entry whose code is not among the essential ones. It serves both as the body that a
  // failing status must make useless and as the body accepted at the end.
  const QByteArray valido =
      QJsonDocument(QJsonObject{{QStringLiteral("Nomenclaturas"), QJsonArray{ncmItem("0101.21.00", "Reprodutores")}}})
          .toJson();
  // The first case has a valid body, so the status alone must stop it. The others separate two
  // errors: text or JSON of another shape is out of format, while an empty or absent list is a
  // download without items.
  const struct {
    int status;
    QByteArray corpo;
    const char* erro;
  } casos[] = {
      {500, valido, "HTTP Status 500 ao consultar Siscomex"},
      {200, "<html>manutenção</html>", "fora do formato"},
      {200, "[1, 2]", "fora do formato"},
      {200, "{\"Nomenclaturas\": {}}", "fora do formato"},
      {200, "{\"Nomenclaturas\": []}", "não conteve itens"},
      {200, "{\"Ato\": \"x\"}", "não conteve itens"},
  };
  // Joins the time of the update and the version into one value, so a later comparison notices a
  // change in either.
  const QString metaAntes =
      db_->rawQuery(
             QStringLiteral("SELECT atualizado_em || versao AS m FROM catalogos_metadados WHERE catalogo = 'NCM'"))
          .first()
          .value(QStringLiteral("m"))
          .toString();
  for (const auto& c : casos) {
    responder(c.status, c.corpo);
    try {
      svc().baixarEImportarNcmSiscomex(db_.get());
      // Reached only if the call returned normally, which would mean that the bad answer was
      // accepted.
      ADD_FAILURE() << "aceitou " << c.corpo.constData();
    } catch (const std::exception& e) {
      // Looks for a part of the message, so the wording around it may change while the reason must
      // stay recognisable.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.erro))) << e.what();
    }
    // Checked after each case, so a partial import is traced to the answer that caused it.
    EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm")), 52);
  }
  EXPECT_EQ(db_->rawQuery(QStringLiteral(
                              "SELECT atualizado_em || versao AS m FROM catalogos_metadados WHERE catalogo = 'NCM'"))
                .first()
                .value(QStringLiteral("m"))
                .toString(),
            metaAntes);
  // a 307 with the nomenclature in its body is taken
  server_.script(QStringLiteral("GET"), QStringLiteral("/classif/api/publico/nomenclatura/download/json"),
                 {307, valido, "application/json", 0});
  // The body is used as it came and the code for horses is added: 52 + 1. This also shows that the
  // failed attempts before it did not block a later one.
  EXPECT_EQ(svc().baixarEImportarNcmSiscomex(db_.get()), 53);
}

TEST_F(DownloadNcm, OnlyASecureOrLocalAddressIsUsed) {
  {
    const auto preparo = preparoDoTeste();
    // Replaces the local address with plain HTTP on an outside host. The other tests of this
    // fixture use the server's local address, so here it is the host that makes the address
    // unacceptable.
    db_->execute(QStringLiteral("UPDATE configuracoes SET valor = 'http://exemplo.com.br' WHERE chave = ?"),
                 {QString::fromLatin1(CatalogoImportadorService::kChaveUrlSiscomex)});
  }
  EXPECT_THROW(svc().baixarEImportarNcmSiscomex(db_.get()), std::exception);
  // The refusal came without a request to the local server, so there was no quiet return to
  // another address.
  EXPECT_TRUE(server_.pedidos().isEmpty());
}

TEST_F(CatalogosFiscais, APublishedNcmTableDeactivatesWhatItLacksAndRecordsItsHash) {
  {
    const auto preparo = preparoDoTeste();
    // A code that was inactive before the import and has its own end date; the import must not
    // replace that date with today's.
    db_->execute(QStringLiteral("UPDATE ncm SET ativo = 0, vigencia_fim = '2024-01-01' WHERE codigo = '96081000'"));
  }
  QVariantList entradas;
  // Four entries give two codes: the first two are one code in two spellings, with the flag once
  // as a number and once as a boolean, and the last is too short and is dropped.
  entradas << QVariantMap{{"codigo", "0201.30.00"}, {"descricao", "Carne bovina"}, {"ativo", 1}}
           << QVariantMap{{"codigo", "02013000"}, {"descricao", "Carne bovina"}, {"ativo", true}}
           << QVariantMap{{"codigo", "22021000"}, {"descricao", "Refrigerantes"}, {"ativo", 1}}
           << QVariantMap{{"codigo", "123"}, {"descricao", "curto"}, {"ativo", 1}};
  // Any text of 64 characters serves, the length of a SHA-256 in hexadecimal; the test checks that
  // it is stored and returned, not what it was computed from.
  const QString sha(64, QLatin1Char('a'));
  svc().importarNcmOficial(entradas, QStringLiteral("Servidor central"), sha, QStringLiteral("2026.02"), db_.get());
  // Just the two published codes stay active, unlike the download tested above, which leaves
  // unmentioned codes alone.
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), 2);
  // Of 52 codes, two were published and one was inactive already, so 52 - 2 - 1 = 49 get today as
  // their end date.
  EXPECT_EQ(contar(*db_, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 0 AND vigencia_fim = ?"),
                   {QDate::currentDate().toString(Qt::ISODate)}),
            49);
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT vigencia_fim FROM ncm WHERE codigo = '96081000'"))
                .first()
                .value(QStringLiteral("vigencia_fim"))
                .toString(),
            QStringLiteral("2024-01-01"));
  EXPECT_EQ(svc().shaNcmAplicada(db_.get()), sha);
  // The details are kept as JSON text in one column, so they are parsed before the counts can be
  // checked.
  const QJsonObject detalhes =
      QJsonDocument::fromJson(
          db_->rawQuery(QStringLiteral("SELECT detalhes FROM catalogos_metadados WHERE catalogo = 'NCM'"))
              .first()
              .value(QStringLiteral("detalhes"))
              .toByteArray())
          .object();
  // Counts distinct valid codes, not the four entries received.
  EXPECT_EQ(detalhes.value(QStringLiteral("recebidos")).toInt(), 2);
  EXPECT_EQ(detalhes.value(QStringLiteral("inativados")).toInt(), 49);
}

TEST_F(CatalogosFiscais, NcmSearchFiltersAndPages) {
  const struct {
    const char* capitulo;
    const char* status;
    const char* busca;
    qint64 esperado;
  } casos[] = {
      {"TODOS", "TODOS", "", 52},     {"", "", "0201", 1},
      {"TODOS", "ATIVO", "02.01", 1}, {"22", "TODOS", "", 6},
      {"TODOS", "TODOS", "xampu", 1}, {"TODOS", "INATIVO", "", 0},
      {"TODOS", "TODOS", "a1", 0},    {"33", "ATIVO", "desodorantes", 2},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(svc().contarNcms(QString::fromUtf8(c.capitulo), QString::fromUtf8(c.status), QString::fromUtf8(c.busca),
                               db_.get()),
              c.esperado)
        << c.capitulo << "/" << c.status << "/" << c.busca;
  }
  // A page has 50 rows and the second argument is the number of rows to skip, so 52 codes give one
  // full page and, from 50 on, a page of two.
  EXPECT_EQ(svc().listarNcms(QStringLiteral("TODOS"), 0, QStringLiteral("TODOS"), {}, db_.get()).size(), 50);
  const QList<NcmModel> resto = svc().listarNcms(QStringLiteral("TODOS"), 50, QStringLiteral("TODOS"), {}, db_.get());
  ASSERT_EQ(resto.size(), 2);
  // The pages follow the order of the codes, so the highest code closes the second one.
  EXPECT_EQ(resto.last().codigo, QStringLiteral("96081000"));
  EXPECT_EQ(resto.last().codigoFormatado(), QStringLiteral("9608.10.00"));

  const QVariantMap est = svc().obterEstatisticasNcm(db_.get());
  EXPECT_EQ(est.value(QStringLiteral("total")).toLongLong(), 52);
  EXPECT_EQ(est.value(QStringLiteral("inativos")).toLongLong(), 0);
  EXPECT_EQ(est.value(QStringLiteral("versao")).toString(), QStringLiteral("2026.1"));
}

TEST_F(CatalogosFiscais, NbsCodesAreFoundByCodeOrDescription) {
  // inactive codes are listed too; a row without id reads with a fresh one
  for (const auto& [id, codigo, descricao, ativo] : QList<std::tuple<QString, QString, QString, int>>{
           {"n1", "1.0101.11.00", "Serviços de construção de edifícios", 1},
           {"n2", "1.1401.10.00", "Serviços de reparação de veículos", 1},
           {"n3", "1.0102.10.00", "Reforma de edifícios residenciais", 0},
           {"", "1.2001.00.00", "Consultoria 1.01", 1}}) {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("INSERT INTO nbs (id, codigo, descricao, ativo) VALUES (?, ?, ?, ?)"),
                 {id, codigo, descricao, ativo});
  }
  NbsRepository repo(db_);
  // Reduces the result to its codes, so a case can compare which rows came and in what order at
  // once.
  const auto codigos = [](const QList<NbsModel>& l) {
    QStringList out;
    for (const auto& n : l) out << n.codigo;
    return out;
  };
  // No search and a search of blanks both list all rows. The blanks around 1.01 are trimmed; it
  // then matches two rows by their code and the third by its description, "Consultoria 1.01".
  // Results come in the order of the codes.
  const struct {
    std::optional<QString> busca;
    QStringList esperado;
  } casos[] = {{std::nullopt, {"1.0101.11.00", "1.0102.10.00", "1.1401.10.00", "1.2001.00.00"}},
               {QStringLiteral("   "), {"1.0101.11.00", "1.0102.10.00", "1.1401.10.00", "1.2001.00.00"}},
               {QStringLiteral(" 1.01 "), {"1.0101.11.00", "1.0102.10.00", "1.2001.00.00"}},
               {QStringLiteral("edifícios"), {"1.0101.11.00", "1.0102.10.00"}},
               {QStringLiteral("1.14"), {"1.1401.10.00"}},
               {QStringLiteral("inexistente"), {}}};
  for (const auto& c : casos)
    EXPECT_EQ(codigos(repo.listarTodos(c.busca)), c.esperado) << c.busca.value_or("-").toStdString();
  const auto todos = repo.listarTodos();
  ASSERT_EQ(todos.size(), 4);
  EXPECT_EQ(todos[0].id, QStringLiteral("n1"));
  EXPECT_FALSE(todos[3].id.isEmpty());
  // The row was stored with an empty id and gets a new one at each reading, so that id cannot be
  // used to find the row again.
  EXPECT_NE(repo.listarTodos().at(3).id, todos[3].id);
  // a stored situation that is not a number fails the read
  {
    const auto preparo = preparoDoTeste();
    // SQLite stores the text although a number is expected, so the problem appears on reading.
    db_->execute(QStringLiteral("INSERT INTO nbs (id, codigo, descricao, ativo) VALUES ('n9', '9.9', 'x', 'sim')"));
  }
  // One unreadable row makes the whole listing throw; it is neither skipped nor read as inactive.
  EXPECT_THROW(repo.listarTodos(), std::exception);
}

TEST(NcmModelo, DerivedCodes) {
  // Dots are added for codes of exactly eight or six digits, and other lengths come back
  // unchanged. The chapter needs two digits and the position four; a shorter code gives an empty
  // text, as 020 does for its position.
  const struct {
    const char* codigo;
    const char* formatado;
    const char* capitulo;
    const char* posicao;
  } casos[] = {{"02013000", "0201.30.00", "02", "02.01"},
               {"020130", "0201.30", "02", "02.01"},
               {"0201", "0201", "02", "02.01"},
               {"0201300", "0201300", "02", "02.01"},
               {"020", "020", "02", ""},
               {"0", "0", "", ""}};
  for (const auto& c : casos) {
    const NcmModel m = NcmModel::fromMap({{QStringLiteral("codigo"), QString::fromLatin1(c.codigo)}});
    EXPECT_EQ(m.codigoFormatado(), QString::fromLatin1(c.formatado)) << c.codigo;
    EXPECT_EQ(m.capitulo(), QString::fromLatin1(c.capitulo)) << c.codigo;
    EXPECT_EQ(m.posicao(), QString::fromLatin1(c.posicao)) << c.codigo;
  }
  // A record without the active flag counts as in force; a flag of 0 is needed to switch it off.
  EXPECT_TRUE(NcmModel::fromMap({}).emVigor());
  EXPECT_FALSE(NcmModel::fromMap({{QStringLiteral("ativo"), 0}}).emVigor());
  // A text in the id is an error and not read as zero, which could pass for a real id.
  EXPECT_THROW(NcmModel::fromMap({{QStringLiteral("id"), QStringLiteral("x")}}), std::exception);
}

// ---- audit ----

TEST(AuditoriaFiscal, AnEmptyDatabaseLacksEveryStateAndBlocksEmission) {
  // An in-memory database with no tables at all, so the audit must treat a missing table as an
  // empty one instead of failing.
  std::shared_ptr<Database> db = SqliteDatabase::open(QStringLiteral(":memory:"));
  const RelatorioIntegridadeFiscal r = FiscalDataIntegrityService(db).executarAuditoriaCompleta();
  // One finding for each of the 26 states and the Federal District; the other checks have no rows
  // to report on.
  ASSERT_EQ(r.ocorrencias.size(), 27);
  for (const auto& o : r.ocorrencias) {
    EXPECT_EQ(o.titulo, QStringLiteral("UF Ausente no Catálogo"));
    EXPECT_EQ(o.severidade, SeveridadeIntegridadeFiscal::critico);
  }
  // The states are checked in alphabetical order, so the first one missing is AC.
  EXPECT_TRUE(r.ocorrencias.first().descricao.startsWith(QStringLiteral("A UF AC ")));
  EXPECT_TRUE(r.possuiBloqueiosEmissao());
  // The counters cannot be negative, so a sum of zero means that each of them is zero.
  EXPECT_EQ(r.ufsCobertas + r.totalMunicipios + r.totalProdutos + r.produtosComPendencia, 0);
}

TEST(AuditoriaFiscal, FindsWhatIsWrongInTheTablesAndTheProducts) {
  std::shared_ptr<Database> db = SqliteDatabase::open(QStringLiteral(":memory:"));
  // The tables have just the columns the audit reads, and most rows carry a planted error. Some
  // must stay silent: p1 is taxed with ST but has a CEST of seven digits, p4 is deleted, and n2 is
  // inactive although its CFOP does not exist. Dots do not count, so 5.102 and 5102 are
  // duplicates, as are 2202.10.00 and 22021000.
  for (const char* sql : {
           "CREATE TABLE estados (sigla TEXT, codigo_ibge TEXT, ativo INTEGER)",
           "CREATE TABLE municipios (codigo_ibge TEXT, estado_id INTEGER, nome TEXT, ativo INTEGER)",
           "CREATE TABLE cfop (codigo TEXT, tipo_operacao TEXT, ativo INTEGER)",
           "CREATE TABLE ncm (codigo TEXT, descricao TEXT, ativo INTEGER)",
           "CREATE TABLE cest (codigo TEXT, ativo INTEGER)",
           "CREATE TABLE produtos (id TEXT, descricao TEXT, codigo_interno TEXT, ncm TEXT, origem TEXT, cfop_padrao "
           "TEXT, "
           "csosn_cst TEXT, cest TEXT, deletado_em TEXT)",
           "CREATE TABLE naturezas_operacao (id TEXT, descricao TEXT, cfop_padrao_estadual TEXT, "
           "cfop_padrao_interestadual TEXT, ativo INTEGER)",
           "INSERT INTO municipios VALUES ('3550308', 35, 'São Paulo', 1), ('3550308', 35, 'Sampa', 1), "
           "('3550308', 35, 'SP', 1), ('355030', 0, 'Curto', 1)",
           "INSERT INTO cfop VALUES ('5.102', 'SAIDA', 1), ('1102', 'SAIDA', 1), ('5405', 'ENTRADA', 1), "
           "('3101', 'SAIDA', 1), ('4101', 'SAIDA', 1), ('5102', 'SAIDA', 1), ('51', 'SAIDA', 1), ('6102', 'SAIDA', 1)",
           "INSERT INTO ncm VALUES ('22021000', 'Refrigerante', 1), ('2202.10.00', ' ', 1), ('220210', 'Curto', 1)",
           "INSERT INTO cest VALUES ('0300100', 1), ('03001', 1)",
           "INSERT INTO produtos VALUES ('p1', 'Água', NULL, '2201.10.00', '0', '5405', '60', '03.001.00', NULL), "
           "('p2', '', 'X-2', NULL, '0', '5102', '500', NULL, NULL), "
           "('p3', NULL, NULL, '220110', '9', '51', '102', NULL, NULL), "
           "('p4', 'Apagado', NULL, NULL, NULL, NULL, NULL, NULL, '2026-01-01')",
           "INSERT INTO naturezas_operacao VALUES ('n1', 'Venda', '5102', '6102', 1), "
           "('n2', 'Inativa', '9999', NULL, 0)",
       }) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(QString::fromUtf8(sql));
    }
  }
  // every state but RJ, SP typed in lower case with a space, MG without its IBGE code
  const QStringList ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS",  "MT",
                           "PA", "PB", "PE", "PI", "PR", "RN", "RO", "RR", "RS", "SC", "SE", "sp ", "TO"};
  // The states go in one by one with the same IBGE code. The repetition itself is not reported;
  // the missing code of MG is.
  for (const QString& uf : ufs) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(QStringLiteral("INSERT INTO estados VALUES (?, ?, 1)"),
                  {uf, uf == QLatin1String("MG") ? QVariant() : QVariant(QStringLiteral("11"))});
    }
  }
  const RelatorioIntegridadeFiscal r = FiscalDataIntegrityService(db).executarAuditoriaCompleta();
  QStringList titulos;
  for (const auto& o : r.ocorrencias) titulos << o.titulo;
  // The order follows the checks: states, municipalities, CFOP, NCM, CEST, products. Three rows
  // with one municipality code give two findings, one for each repetition. The short municipality
  // code gives two as well, as an orphan and for its format.
  EXPECT_EQ(titulos, (QStringList{
                         "Código IBGE Inválido para UF MG",
                         "UF Ausente no Catálogo",
                         "Código IBGE de Município Duplicado",
                         "Código IBGE de Município Duplicado",
                         "1 Municípios Órfãos",
                         "1 Municípios com Código IBGE Fora do Padrão",
                         "CFOP de Entrada Classificado como Saída",
                         "CFOP de Saída Classificado como Entrada",
                         "CFOP de Entrada Classificado como Saída",
                         "CFOP Duplicado: 5102",
                         "CFOP com Formato Inválido",
                         "NCM Duplicado: 22021000",
                         "NCM 22021000 sem Descrição",
                         "NCM com Tamanho Inválido",
                         "CEST com Formato Inválido",
                         "Produto sem NCM",
                         "Produto com ST sem CEST Configurado",
                         "Produto com NCM Incompleto",
                         "Origem da Mercadoria Inválida",
                         "Produto sem CFOP Padrão Válido",
                     }))
      << titulos.join(QLatin1Char('\n')).toStdString();
  // A null code is shown as the word null between the quotes, which keeps it apart from an empty
  // text.
  EXPECT_EQ(r.ocorrencias.at(0).descricao,
            QStringLiteral("O estado MG possui código IBGE vazio ou inválido: \"null\"."));
  // Position 16 is product p2. Its description is empty, so the message names it by its internal
  // code X-2; CST 500 is what makes it count as ST here, as CFOP 5102 also belongs to ordinary
  // sales.
  EXPECT_EQ(r.ocorrencias.at(16).descricao,
            QStringLiteral(
                "O produto \"X-2\" tem tributação com ST (CFOP 5102 / CST 500) mas não possui CEST de 7 dígitos."));
  // RJ alone is missing. The lower-case "sp " with its blank is recognised, and MG counts as
  // covered in spite of its invalid code.
  EXPECT_EQ(r.ufsCobertas, 26);
  // Counts rows, so the three entries of the same municipality are included.
  EXPECT_EQ(r.totalMunicipios, 4);
  // The deleted product is left out, both of this total and of the findings.
  EXPECT_EQ(r.totalProdutos, 3);
  // Counts products and not findings: p2 has two and p3 has three, yet together they make two.
  EXPECT_EQ(r.produtosComPendencia, 2);
  // Exactly one of the findings has a severity outside these three levels. The cast brings Qt's
  // size type to the type of the sum.
  EXPECT_EQ(r.totalCriticos() + r.totalAltos() + r.totalMedios(), static_cast<int>(r.ocorrencias.size()) - 1);

  // a nature pointing at a CFOP the table lacks
  {
    const auto preparo = preparoDoTeste();
    // Empties the table so that both codes of the active nature, 5102 and 6102, stop existing; in
    // the first audit they were found and gave no finding.
    db->execute(QStringLiteral("DELETE FROM cfop"));
  }
  const RelatorioIntegridadeFiscal semCfop = FiscalDataIntegrityService(db).executarAuditoriaCompleta();
  QStringList ultimos;
  for (const auto& o : semCfop.ocorrencias) ultimos << o.titulo;
  // Natures are checked last, so their findings end the list. Two entries for n1 are expected; one
  // for the inactive n2, whose 9999 is missing too, would follow them and shift the comparison.
  EXPECT_EQ(ultimos.mid(ultimos.size() - 2),
            (QStringList{"Natureza com CFOP Padrão Inexistente", "Natureza com CFOP Interestadual Inexistente"}));
}

}  // namespace
