#include "schema_fixture.h"

#include "repositories/lista_servico_repository.h"

namespace nfse_estrutura_teste {

using NfseStructureTest = SchemaTest;

// A new file has the service-invoice tables and the 30 items of the service list; a second open
// adds none, and an item the user changed stays changed. A file of the previous revision, made
// before these tables, gets them with the list at its next open.
TEST_F(NfseStructureTest, TabelasDaNfseEListaLc116EmArquivoNovoEAntigo) {
  {
    auto db = openAsNewProcess();
    for (const char* t : {"nfse_dps", "nfse", "nfse_eventos", "lista_servicos_lc116"})
      EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM lista_servicos_lc116")), 30);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM lista_servicos_lc116 WHERE subitem = '04.12.01' AND "
                                        "descricao = 'Odontologia.' AND ativo = 1 AND aliquota_maxima = 5.0")),
              1);
    db->rawUpdate(QStringLiteral("UPDATE lista_servicos_lc116 SET aliquota_maxima = 3.5 WHERE subitem = '01.07.01'"));
    for (const char* t : {"nfse_dps", "nfse", "nfse_eventos"})
      EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(t)).contains(QStringLiteral("sync_id")))
          << t;
    db->close();
  }
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM lista_servicos_lc116")), 30);
    // the list reads through its repository: search over code, sub-item and description
    ListaServicoRepository lista(db);
    const QList<ListaServicoModel> itens = lista.listarTodos(QStringLiteral("01.0"));
    QStringList subitens;
    for (const auto& i : itens) subitens << i.subitem;
    EXPECT_EQ(subitens, (QStringList{"01.01.01", "01.02.01", "01.03.01", "01.04.01", "01.05.01", "01.06.01",
                                     "01.07.01", "01.08.01", "04.01.01", "07.01.01", "11.01.01", "14.01.01",
                                     "16.01.01", "17.01.01"}));
    EXPECT_EQ(itens.at(6).aliquotaMaxima, 3.5);
    EXPECT_EQ(lista.listarTodos(QStringLiteral("  advoc ")).size(), 1);
    EXPECT_EQ(lista.listarTodos().size(), 30);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : {"nfse_eventos", "nfse", "nfse_dps", "lista_servicos_lc116"})
      raw->execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_TRUE(db->hasTable(QStringLiteral("nfse_eventos")));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM lista_servicos_lc116")), 30);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// A file made before receivables knew their origin gets the origin, company and store columns
// that an NFS-e's receivable is written and found with.
TEST_F(NfseStructureTest, TitulosAReceberGanhamOrigemEmpresaEFilialEmArquivoAntigo) {
  const QStringList colunas{"empresa_id", "filial_id", "origem_tipo", "origem_id"};
  {
    auto db = openAsNewProcess();
    const QSet<QString> tem = DatabaseMigrations::_getTableColumns(*db, QStringLiteral("contas_receber"));
    for (const QString& c : colunas) EXPECT_TRUE(tem.contains(c)) << c.toStdString();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const QString& c : colunas) raw->execute(QStringLiteral("ALTER TABLE contas_receber DROP COLUMN ") + c);
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    const QSet<QString> tem = DatabaseMigrations::_getTableColumns(*db, QStringLiteral("contas_receber"));
    for (const QString& c : colunas) EXPECT_TRUE(tem.contains(c)) << c.toStdString();
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// The services and work orders came after the invoice tables: a file of the previous revision
// without them gets them, with their sync identity and version, at its next open; the rows of a
// file that had them stay.
TEST_F(NfseStructureTest, ServicosEOrdensDeServicoChegamAoArquivoAntigo) {
  const char* tabelas[] = {"servicos", "ordens_servico", "ordem_servico_itens"};
  {
    auto db = openAsNewProcess();
    for (const char* t : tabelas) EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const char* t : {"ordem_servico_itens", "ordens_servico", "servicos"})
      raw->execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"), {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const char* t : tabelas) {
      const QSet<QString> colunas = DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(t));
      EXPECT_TRUE(colunas.contains(QStringLiteral("sync_id"))) << t;
      EXPECT_EQ(colunas.contains(QStringLiteral("version")), QLatin1String(t) != QLatin1String("ordem_servico_itens"))
          << t;
    }
    EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("ordens_servico"))
                    .contains(QStringLiteral("motivo_cancelamento")));
    EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("servicos"))
                    .contains(QStringLiteral("municipio_incidencia_nome")));
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace nfse_estrutura_teste
