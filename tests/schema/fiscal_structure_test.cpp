/*
 * Ages a database file by hand, one kind of gap per test, and checks what the next open restores.
 * Every test takes the same path: startAfterOpens(2) comes first, then a raw connection removes or
 * rebuilds part of the structure and sets the recorded revision one lower, and openAsNewProcess
 * opens the file again. The checks read the result through that last connection and include a
 * comparison of the recorded revision with kStructureRevision. The raw connection has to write the
 * lower revision and close before the reopen, or the upgrade would not start from the aged file.
 */
#include "schema_fixture.h"

namespace {

using FiscalStructureTest = SchemaTest;

// A file from before the numbering series had their store, terminal and allocation, and
// before the natures of operation: its next open gives it both and keeps its counters.
TEST_F(FiscalStructureTest, OlderFileGetsTheSeriesColumnsAndTheNatures) {
  startAfterOpens(2);  // the first open of a new file records no revision
  {
    auto raw = SqliteDatabase::open(path());
    // This table is not made again below, so its structure and its rows must both come from the
    // reopen.
    raw->execute(QStringLiteral("DROP TABLE naturezas_operacao"));
    // SQLite drops a table's indexes along with it, so idx_fiscal_seq_emp is gone from here on and
    // the check near the end proves that the reopen makes it again.
    raw->execute(QStringLiteral("DROP TABLE fiscal_sequencia"));
    // The older shape, written out in full: it lacks filial_id, terminal_id, tipo_alocacao and
    // observacao, the four columns looked for after the reopen.
    raw->execute(QStringLiteral(
        "CREATE TABLE fiscal_sequencia (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, ambiente TEXT NOT NULL, "
        "modelo TEXT NOT NULL, serie TEXT NOT NULL, ultimo_numero INTEGER NOT NULL DEFAULT 0, bloqueado INTEGER NOT "
        "NULL DEFAULT 0, atualizado_em TEXT NOT NULL, criado_em TEXT NOT NULL, UNIQUE (empresa_id, ambiente, modelo, "
        "serie))"));
    // With no column list the nine values follow the order of the CREATE TABLE above: 41 lands in
    // ultimo_numero and the 0 after it in bloqueado. A change to that order has to be made here
    // too.
    raw->execute(
        QStringLiteral("INSERT INTO fiscal_sequencia VALUES ('s1', 'emp', 'HOMOLOGACAO', '65', '01', 41, 0, "
                       "'2025-01-01T00:00:00', '2025-01-01T00:00:00')"));
    // The UPDATE needs a recorded revision to change, which a file opened just once would not
    // have.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"filial_id", "terminal_id", "tipo_alocacao", "observacao"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_sequencia"), QString::fromLatin1(c))) << c;
  for (const char* c : {"deletado_em", "motivo_exclusao", "perfil_ibscbs_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c))) << c;
  // value(0) gives an empty row when the query finds nothing, so a lost 's1' fails the comparisons
  // below (0 against 41) without reading past the end of the list.
  const DbRow s = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE id = 's1'")).value(0);
  // If the counter fell back to its default of 0, numbers up to 41 could be given out a second
  // time.
  EXPECT_EQ(s.value(QStringLiteral("ultimo_numero")).toLongLong(), 41);
  // The row was stored before this column existed, so the value can come only from the upgrade.
  EXPECT_EQ(s.value(QStringLiteral("tipo_alocacao")).toString(), QStringLiteral("EXCLUSIVA_TERMINAL"));
  // The table was dropped, not just emptied, so the reopen itself puts these 32 rows in. Changing
  // the set of natures it fills in means changing this number.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao")), 32);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                      "'idx_fiscal_seq_emp'")),
            1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose natures kept no author of a logical delete: the next open adds the author and
// update columns and keeps the rows.
TEST_F(FiscalStructureTest, OlderNaturesTableGetsTheDeleteAuthorColumns) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE naturezas_operacao"));
    // This shape already has deletado_em and motivo_exclusao, but not atualizado_em, deletado_por
    // or atualizado_por, the three that the reopen must add.
    raw->execute(QStringLiteral(
        "CREATE TABLE naturezas_operacao (id TEXT PRIMARY KEY, codigo TEXT, descricao TEXT NOT NULL, "
        "tipo_movimento TEXT NOT NULL DEFAULT 'SAIDA', cfop_padrao_estadual TEXT NOT NULL, cfop_padrao_interestadual "
        "TEXT NOT NULL, cfop_padrao_exterior TEXT, cfop_st_estadual TEXT, cfop_st_interestadual TEXT, finalidade "
        "TEXT NOT NULL DEFAULT '1', movimenta_estoque INTEGER NOT NULL DEFAULT 1, movimenta_financeiro INTEGER NOT "
        "NULL DEFAULT 1, operacao_fiscal INTEGER NOT NULL DEFAULT 1, permite_nfe INTEGER NOT NULL DEFAULT 1, "
        "permite_nfce INTEGER NOT NULL DEFAULT 1, padrao_venda INTEGER NOT NULL DEFAULT 0, padrao_nfce INTEGER NOT "
        "NULL DEFAULT 0, observacoes_fiscais TEXT, cfop_id INTEGER, ativo INTEGER NOT NULL DEFAULT 1, criado_em TEXT "
        "NOT NULL, deletado_em TEXT, motivo_exclusao TEXT, perfil_ibscbs_id TEXT)"));
    // Besides id and codigo, the INSERT names just the NOT NULL columns that have no default; the
    // others fill themselves.
    raw->execute(QStringLiteral(
        "INSERT INTO naturezas_operacao (id, codigo, descricao, cfop_padrao_estadual, cfop_padrao_interestadual, "
        "criado_em) VALUES ('nat-loja', 'LOJA-1', 'NATUREZA DA LOJA', '5102', '6102', '2025-01-01T00:00:00')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"atualizado_em", "deletado_por", "atualizado_por"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c))) << c;
  // Looks for the row by its id because an open can also fill this table with natures of its own,
  // as the 32 rows in the test above show. A plain count would mix the two.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao WHERE id = 'nat-loja'")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file from before the fiscal documents: its next open makes the four tables with their
// keys. A table left by an older migration with a few columns gets the others, its rows kept.
TEST_F(FiscalStructureTest, OlderFileGetsTheFiscalDocumentTables) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t :
         {"fiscal_documento", "fiscal_documento_item", "fiscal_documento_pagamento", "fiscal_documento_evento"})
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(t)));
    // Puts one of the four tables back as a stub of three columns. The single reopen then has two
    // jobs: create the three absent tables and widen this one, which a CREATE TABLE IF NOT EXISTS
    // alone would leave as it is.
    raw->execute(QStringLiteral(
        "CREATE TABLE fiscal_documento_item (id TEXT PRIMARY KEY, documento_fiscal_id TEXT, descricao TEXT)"));
    raw->execute(QStringLiteral("INSERT INTO fiscal_documento_item VALUES ('i1', 'd1', 'CAFE')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // The expected totals leave out sync_id. A column added to one of these tables means raising its
  // number here; fiscal_documento_item has to grow from the stub's 3 columns to 40.
  const std::pair<const char*, int> tabelas[] = {{"fiscal_documento", 106},
                                                 {"fiscal_documento_item", 40},
                                                 {"fiscal_documento_pagamento", 10},
                                                 {"fiscal_documento_evento", 15}};
  for (const auto& [tabela, colunas] : tabelas) {
    QSet<QString> nomes = DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(tabela));
    // remove() returns whether the name was there, so this one call both checks for sync_id and
    // takes it out before the count.
    EXPECT_TRUE(nomes.remove(QStringLiteral("sync_id"))) << tabela;  // the synchronised tables' identity
    EXPECT_EQ(nomes.size(), colunas) << tabela;
  }
  // A total would still match if one column were swapped for another, so these are also checked by
  // name.
  for (const char* c :
       {"usuario_id", "usuario_nome", "terminal_id", "terminal_nome", "filial_id", "deletado_em", "transp_valor_frete",
        "transp_valor_seguro", "transmissao_reservada_ate", "transmissao_reservada_por"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_documento"), QString::fromLatin1(c))) << c;
  const DbRow item = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento_item WHERE id = 'i1'")).value(0);
  EXPECT_EQ(item.value(QStringLiteral("descricao")).toString(), QStringLiteral("CAFE"));
  // The stub had no unidade_comercial, so 'UN' was supplied by the upgrade, while 'CAFE' above is
  // the stub's own data.
  EXPECT_EQ(item.value(QStringLiteral("unidade_comercial")).toString(), QStringLiteral("UN"));

  // Only the id, the key and the number vary. Company, model, series and environment stay fixed,
  // so each unique rule can be hit by itself. The values are bound in the order of the
  // placeholders (id, number, key), which is not the order of the parameters.
  auto inserir = [&](const QString& id, const QString& chave, qint64 numero) {
    db->execute(QStringLiteral("INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, "
                               "ambiente, data_emissao, criado_em, atualizado_em) VALUES (?, 'emp', '65', '1', ?, ?, "
                               "'HOMOLOGACAO', 'x', 'x', 'x')"),
                {id, numero, chave});
  };
  inserir(QStringLiteral("d1"), QStringLiteral("chave-1"), 1);
  // The number 2 is new and only 'chave-1' repeats, so the access key must be unique regardless of
  // the number.
  EXPECT_THROW(inserir(QStringLiteral("d2"), QStringLiteral("chave-1"), 2), DatabaseException);
  // Here the key is new and the number 1 repeats within the same company, environment, model and
  // series.
  EXPECT_THROW(inserir(QStringLiteral("d3"), QStringLiteral("chave-3"), 1), DatabaseException);
  // A new key with a new number still goes in after the two refusals, so it was the repeated
  // values that were turned away.
  inserir(QStringLiteral("d4"), QStringLiteral("chave-4"), 4);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose documents' holds named no terminal: the next open adds the holder's column and
// keeps the document and its hold as they were.
TEST_F(FiscalStructureTest, OlderFileGetsTheHoldersColumnOfTheDocuments) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // Only the holder's column goes; the rest keeps its current shape, so the INSERT below can
    // still fill transmissao_reservada_ate.
    raw->execute(QStringLiteral("ALTER TABLE fiscal_documento DROP COLUMN transmissao_reservada_por"));
    raw->execute(QStringLiteral(
        "INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, ambiente, data_emissao, "
        "criado_em, atualizado_em, transmissao_reservada_ate) VALUES ('d1', 'emp', '65', '1', 7, 'chave-7', "
        "'HOMOLOGACAO', 'x', 'x', 'x', '2026-12-20T10:10:00.000Z')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Stops the test when the column is absent. Reading a name that the row does not hold also gives
  // a null value, so the isNull check further down could not tell the two cases apart.
  ASSERT_TRUE(hasColumn(*db, QStringLiteral("fiscal_documento"), QStringLiteral("transmissao_reservada_por")));
  const DbRow d = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = 'd1'")).value(0);
  // Compared as text, so the milliseconds and the closing Z must come back exactly as stored.
  EXPECT_EQ(d.value(QStringLiteral("transmissao_reservada_ate")).toString(),
            QStringLiteral("2026-12-20T10:10:00.000Z"));
  EXPECT_TRUE(d.value(QStringLiteral("transmissao_reservada_por")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose documents had no place for the issuer's note to the tax authority: the next open
// adds it, empty on the documents already there.
TEST_F(FiscalStructureTest, OlderFileGetsTheNoteToTheTaxAuthorityOfTheDocuments) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("ALTER TABLE fiscal_documento DROP COLUMN informacoes_fisco"));
    raw->execute(QStringLiteral(
        "INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, ambiente, data_emissao, "
        "criado_em, atualizado_em, informacoes_complementares) VALUES ('d1', 'emp', '55', '1', 7, 'chave-7', "
        "'HOMOLOGACAO', 'x', 'x', 'x', 'Pedido 12')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Must hold before the row is read, since an absent column would pass the null check below just
  // as an empty one does.
  ASSERT_TRUE(hasColumn(*db, QStringLiteral("fiscal_documento"), QStringLiteral("informacoes_fisco")));
  const DbRow d = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = 'd1'")).value(0);
  // The neighbouring text was stored before the upgrade and must not be moved or cleared when the
  // new column arrives.
  EXPECT_EQ(d.value(QStringLiteral("informacoes_complementares")).toString(), QStringLiteral("Pedido 12"));
  EXPECT_TRUE(d.value(QStringLiteral("informacoes_fisco")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose documents had no place for what the NF-e screen chooses (the text it prints, the
// buyer's presence, the final consumer, the intermediary): the next open adds them, empty on the
// documents already there.
TEST_F(FiscalStructureTest, OlderFileGetsTheNfeScreenChoicesOfTheDocuments) {
  // The same list drives the drop, the column check and the null check, so a name added here is
  // covered by all three.
  const QStringList colunas = {QStringLiteral("informacoes_contribuinte"), QStringLiteral("indicador_presenca"),
                               QStringLiteral("consumidor_final"), QStringLiteral("indicador_intermediador")};
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // SQLite drops one column per ALTER TABLE, hence a statement for each name.
    for (const QString& c : colunas) raw->execute(QStringLiteral("ALTER TABLE fiscal_documento DROP COLUMN ") + c);
    raw->execute(QStringLiteral(
        "INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, ambiente, data_emissao, "
        "criado_em, atualizado_em, informacoes_complementares) VALUES ('d1', 'emp', '55', '1', 7, 'chave-7', "
        "'HOMOLOGACAO', 'x', 'x', 'x', 'Pedido 12')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  const DbRow d = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = 'd1'")).value(0);
  EXPECT_EQ(d.value(QStringLiteral("informacoes_complementares")).toString(), QStringLiteral("Pedido 12"));
  for (const QString& c : colunas) {
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_documento"), c)) << c.toStdString();
    // SELECT * returns a key for a column even when its value is NULL. Asking contains() first
    // separates a column that is there and empty from one that is missing.
    EXPECT_TRUE(d.contains(c) && d.value(c).isNull()) << c.toStdString();
  }
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file from before the IBS/CBS profiles and rules gets both tables and their indexes at its
// next open, and the audit guard's logical-delete column on the rules.
TEST_F(FiscalStructureTest, OlderFileGetsTheIbsCbsProfilesAndRules) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // The rules hold perfil_id, so they go first and no rule outlives the table of profiles.
    raw->execute(QStringLiteral("DROP TABLE IF EXISTS regras_fiscais_ibscbs"));
    raw->execute(QStringLiteral("DROP TABLE IF EXISTS perfis_fiscais_ibscbs"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c :
       {"id", "empresa_id", "codigo", "nome", "descricao", "aplicacao", "cst_ibscbs", "cclass_trib", "aliquota_ibs",
        "aliquota_cbs", "percentual_reducao_ibs", "percentual_reducao_cbs", "codigo_credito_presumido",
        "vigencia_inicio", "vigencia_fim", "ativo", "padrao", "criado_em", "atualizado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("perfis_fiscais_ibscbs"), QString::fromLatin1(c))) << c;
  for (const char* c : {"id", "empresa_id", "tipo_alvo", "alvo_id", "perfil_id", "prioridade", "vigencia_inicio",
                        "vigencia_fim", "ativo", "criado_em", "atualizado_em", "deletado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("regras_fiscais_ibscbs"), QString::fromLatin1(c))) << c;
  // The indexes went away with their tables, so each of these five must have been made by the
  // reopen. An index name is an ordinary value in sqlite_master and can be bound, unlike the table
  // names pasted into the DROP statements.
  for (const char* i : {"idx_perfis_ibscbs_codigo", "idx_perfis_ibscbs_empresa", "idx_regras_ibscbs_alvo",
                        "idx_regras_ibscbs_perfil", "idx_regras_ibscbs_empresa"})
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                    {QString::fromLatin1(i)}),
              1)
        << i;
  // the defaults a row from the server without them takes
  db->execute(QStringLiteral("INSERT INTO perfis_fiscais_ibscbs (id, nome) VALUES ('p', 'Perfil')"));
  const DbRow p = db->rawQuery(QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs WHERE id = 'p'")).value(0);
  // The codes are compared with their leading zeros. In a column of a numeric type SQLite would
  // turn '000001' into 1, so this also guards the text type of the columns.
  EXPECT_EQ(p.value(QStringLiteral("cst_ibscbs")).toString(), QStringLiteral("000"));
  EXPECT_EQ(p.value(QStringLiteral("cclass_trib")).toString(), QStringLiteral("000001"));
  EXPECT_EQ(p.value(QStringLiteral("aplicacao")).toString(), QStringLiteral("AMBOS"));
  EXPECT_EQ(p.value(QStringLiteral("ativo")).toLongLong(), 1);
  // A rate that was not given stays NULL and does not become 0, which keeps it apart from a rate
  // of zero.
  EXPECT_TRUE(p.value(QStringLiteral("aliquota_ibs")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

// A file from before the number voiding record: its next open makes the table, with the sync
// identity of a synchronised table.
TEST_F(FiscalStructureTest, OlderFileGetsTheNumberVoidingTable) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // There is no IF EXISTS here, so SQLite refuses the statement unless the prepared file already
    // had the table.
    raw->execute(QStringLiteral("DROP TABLE fiscal_inutilizacao"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // Checks names and no total, so a further column in this table does not disturb the test, while
  // a renamed or removed one does.
  for (const char* c : {"empresa_id", "ambiente", "modelo", "serie", "numero_inicial", "numero_final", "justificativa",
                        "protocolo", "data_recebimento", "xml_envio", "xml_retorno", "criado_em", "sync_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_inutilizacao"), QString::fromLatin1(c))) << c;
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

namespace {

// A file from before the DF-e distribution: its next open makes the documents, the runs, their
// state and the manifestation events, one document per company, environment and NSU.
TEST_F(FiscalStructureTest, OlderFileGetsTheDfeTables) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t :
         {"dfe_documento", "dfe_sincronizacao_estado", "dfe_sincronizacao", "manifestacao_destinatario_evento"})
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(t)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // As with the fiscal documents, these totals exclude sync_id and change with each column added
  // to or removed from a table.
  const std::pair<const char*, int> tabelas[] = {{"dfe_documento", 23},
                                                 {"dfe_sincronizacao_estado", 16},
                                                 {"dfe_sincronizacao", 18},
                                                 {"manifestacao_destinatario_evento", 25}};
  for (const auto& [tabela, colunas] : tabelas) {
    QSet<QString> nomes = DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(tabela));
    // Takes the name out whether or not the table has it, so the totals hold in both cases.
    nomes.remove(QStringLiteral("sync_id"));
    EXPECT_EQ(nomes.size(), colunas) << tabela;
  }
  db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  auto inserir = [&](const QString& id, const QString& nsu) {
    // The content is a single zero byte, x'00', and xml_tamanho_bytes agrees with it at 1.
    db->execute(
        QStringLiteral("INSERT INTO dfe_documento (id, empresa_id, ambiente, nsu, tipo_documento, xml_original, "
                       "xml_hash, xml_tamanho_bytes, recebido_em, atualizado_em) VALUES (?, 'emp', "
                       "'PRODUCAO', ?, 'NFE', x'00', 'h', 1, 'x', 'x')"),
        {id, nsu});
  };
  inserir(QStringLiteral("d1"), QStringLiteral("000000000000001"));
  // The id 'd2' is new, so it is the repeated NSU, for the same company and environment, that gets
  // the row refused.
  EXPECT_THROW(inserir(QStringLiteral("d2"), QStringLiteral("000000000000001")), DatabaseException);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace

// A file from before the NBS service codes: its next open makes the table, with its unique
// code.
TEST_F(FiscalStructureTest, OlderFileGetsTheNbsTable) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE nbs"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"id", "codigo", "descricao", "ativo"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("nbs"), QString::fromLatin1(c))) << c;
  // Leaves ativo out, so the column's default has to supply the 1 that the count below looks for.
  db->execute(QStringLiteral("INSERT INTO nbs (id, codigo, descricao) VALUES ('n1', '1.0101.11.00', 'x')"));
  // The id and the description are new and only the code repeats, so the refusal falls on codigo.
  EXPECT_THROW(
      db->execute(QStringLiteral("INSERT INTO nbs (id, codigo, descricao) VALUES ('n2', '1.0101.11.00', 'y')")),
      std::exception);
  // Exactly one active row means that the refused insert left nothing behind and that the reopen
  // put no active codes of its own in the table.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM nbs WHERE ativo = 1")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}
