#include <QHash>
#include <QSet>

#include "core/data/localidades_embutidas.h"
#include "schema_fixture.h"

namespace {

using MunicipiosTest = SchemaTest;

// The code of a municipality by state and name, as a fiscal document would look it up.
QString codigoPorUfENome(DatabaseExecutor& db, const QString& uf, const QString& nome) {
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT m.codigo_ibge FROM municipios m JOIN estados e ON "
                                                 "e.id = m.estado_id WHERE e.sigla = ? AND m.nome_normalizado = ?"),
                                  {uf, nome.toLower()});
  return rows.size() == 1 ? rows.first().value(QStringLiteral("codigo_ibge")).toString() : QString();
}

TEST_F(MunicipiosTest, NewFileHoldsTheIbgeRegister) {
  openAsNewProcess()->close();
  auto db = openAsNewProcess();  // the full pass fills the catalogues
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM municipios")), 5570);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(DISTINCT codigo_ibge) FROM municipios WHERE "
                                      "length(codigo_ibge) = 7 AND codigo_ibge NOT GLOB '*[^0-9]*'")),
            5570);
  // every code starts with its own unit's code
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM municipios m JOIN estados e ON e.id = m.estado_id "
                                      "WHERE substr(m.codigo_ibge, 1, 2) <> CAST(e.codigo_ibge AS TEXT)")),
            0);
  const QList<std::tuple<QString, QString, QString>> casos = {{"SP", "São Paulo", "3550308"},
                                                              {"DF", "Brasília", "5300108"},
                                                              {"AC", "Acrelândia", "1200013"},
                                                              {"RJ", "Valença", "3306107"},
                                                              {"BA", "Valença", "2932903"},
                                                              {"RO", "Alta Floresta D'Oeste", "1100015"},
                                                              {"RS", "Sant'Ana do Livramento", "4317103"}};
  for (const auto& [uf, nome, codigo] : casos) {
    EXPECT_EQ(codigoPorUfENome(*db, uf, nome), codigo) << nome.toStdString() << "/" << uf.toStdString();
  }
  // the older municipalities list keeps no code, as it always did
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades WHERE codigo_ibge IS NOT NULL")), 0);
}

TEST(MunicipiosRegistroTest, EveryBuiltInCityHasItsRealCode) {
  QHash<QString, QString> nomePorCodigo;
  for (const auto& m : LocalidadesEmbutidas::municipiosIbge()) nomePorCodigo.insert(m.codigoIbge, m.nome);
  ASSERT_EQ(nomePorCodigo.size(), 5570);
  for (const auto& c : LocalidadesEmbutidas::todasAsCidades()) {
    const QString codigo = LocalidadesEmbutidas::codigoIbgeDaCidade(c.estadoSigla, c.nome);
    EXPECT_TRUE(nomePorCodigo.contains(codigo)) << c.nome.toStdString() << "/" << c.estadoSigla.toStdString();
  }
  const QList<std::tuple<QString, QString, QString>> casos = {
      {"sp", " são paulo ", "3550308"},  // case and blanks do not matter
      {"DF", "Ceilândia", "5300108"},    // a region of the Federal District
      {"SP", "Mogi Mirim", "3530805"},   // the register spells it "Moji Mirim"
      {"SP", "Brasília", ""},           {"XX", "São Paulo", ""}, {"MG", "Inexistente", ""}};
  for (const auto& [uf, nome, codigo] : casos) {
    EXPECT_EQ(LocalidadesEmbutidas::codigoIbgeDaCidade(uf, nome), codigo) << nome.toStdString();
  }
  EXPECT_EQ(LocalidadesEmbutidas::codigoIbgeDoMunicipio(QStringLiteral("DF"), QStringLiteral("Ceilândia")), QString());
}

// A file filled before the register was built in: the short list under codes made of the
// unit's code and the position. At its next open it gets the real codes, its rows keep
// their ids, and a row with any other code is left alone.
TEST_F(MunicipiosTest, MadeUpCodesOfAnOlderFileBecomeTheRealOnes) {
  startAfterOpens(2);
  QHash<QString, qint64> idAntigo;  // "UF|nome" -> id
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DELETE FROM municipios"));
    for (const auto& e : LocalidadesEmbutidas::estados()) {
      const qint64 estadoId =
          raw->firstIntValue(QStringLiteral("SELECT id FROM estados WHERE sigla = ?"), {e.sigla}).value();
      const auto& nomes = LocalidadesEmbutidas::cidadesDoEstado(e.sigla);
      for (int i = 0; i < nomes.size(); ++i) {
        idAntigo.insert(
            e.sigla + QLatin1Char('|') + nomes.at(i),
            raw->insert(QStringLiteral("municipios"),
                        {{"estado_id", estadoId},
                         {"codigo_ibge", QStringLiteral("%1%2").arg(e.codigoIbge).arg(i + 1, 5, 10, QChar('0'))},
                         {"nome", nomes.at(i)},
                         {"nome_normalizado", nomes.at(i).toLower()}}));
      }
    }
    // not a code of the short list's scheme: kept as it is
    raw->insert(QStringLiteral("municipios"),
                {{"estado_id", raw->firstIntValue(QStringLiteral("SELECT id FROM estados WHERE sigla = 'SP'")).value()},
                 {"codigo_ibge", "3500099"},
                 {"nome", "Outro"},
                 {"nome_normalizado", "outro"}});
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  QHash<QString, QString> nomePorCodigo;
  for (const auto& m : LocalidadesEmbutidas::municipiosIbge()) nomePorCodigo.insert(m.codigoIbge, m.nome);
  const DbRows rows = db->rawQuery(QStringLiteral("SELECT id, codigo_ibge, nome FROM municipios"));
  EXPECT_EQ(rows.size(), 5570 + 1);
  for (const DbRow& row : rows) {
    const QString codigo = row.value(QStringLiteral("codigo_ibge")).toString();
    if (codigo == QLatin1String("3500099")) continue;
    EXPECT_EQ(nomePorCodigo.value(codigo), row.value(QStringLiteral("nome")).toString()) << codigo.toStdString();
  }
  const QList<std::tuple<QString, QString, QString>> mantidos = {
      {"SP", "São Paulo", "3550308"}, {"DF", "Brasília", "5300108"}, {"SP", "Mogi Mirim", "3530805"}};
  for (const auto& [uf, nome, codigo] : mantidos) {
    EXPECT_EQ(count(*db, QStringLiteral("SELECT id FROM municipios WHERE codigo_ibge = ?"), {codigo}),
              idAntigo.value(uf + QLatin1Char('|') + nome))
        << nome.toStdString();
  }
  // the Federal District's regions are no municipalities: Brasília's row stands for them
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM municipios WHERE nome = 'Ceilândia'")), 0);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();

  // a later full pass changes nothing
  auto raw = SqliteDatabase::open(path());
  raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
               {DatabaseMigrations::kStructureRevision - 1});
  raw->close();
  auto again = openAsNewProcess();
  EXPECT_EQ(count(*again, QStringLiteral("SELECT COUNT(*) FROM municipios")), 5570 + 1);
  EXPECT_EQ(count(*again, QStringLiteral("SELECT id FROM municipios WHERE codigo_ibge = '3550308'")),
            idAntigo.value(QStringLiteral("SP|São Paulo")));
}

}  // namespace
