// Documents of the DF-e distribution on every engine: a batch updates in place the row of an NSU
// already stored, and the listing filters by situation, key or number, issuer and keys.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/audit/audit_context.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/dfe_document_repository.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// One engine to run the suite on: nome becomes the suffix of the test's name and tipo chooses how
// the fixture opens and closes the database.
struct MotorDfe {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MotorDfe; with it a failure shows the engine's name instead of the raw bytes of the struct.
void PrintTo(const MotorDfe& m, std::ostream* os) { *os << m.nome; }

// GoogleTest builds a new fixture for each test, so the folder, the outbox double and the company
// are never carried over. On the servers the tables are shared, and only empresa_ keeps one test's
// documents apart from another's: whatever a test stores or asks for has to go through it. dir_ is
// declared before db_, so the folder outlives the fixture's pointer to the database inside it.
class DfeDocumentoEngineTest : public ::testing::TestWithParam<MotorDfe> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  GuardaDoTeste guarda_;
  // The order matters: the settings path is moved into the temporary folder before the database is
  // opened, and the company is inserted before the guard is armed, since that row is preparation
  // and puts nothing in fila_. A failed ASSERT here skips the test's body, but TearDown still
  // runs.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // Eight characters of a random UUID make the company new on each run, so rows left on a server
    // by earlier tests fall outside this one's listings.
    empresa_ = UuidUtil::v4().left(8) + QStringLiteral("-emp");
    // The CNPJ is drawn from 0 to 99999999999999 and padded to 14 digits, so 42 would be stored as
    // 00000000000042. Its check digits are not computed. The bound does not fit in 32 bits, hence
    // the 64-bit literal.
    db_->insert("empresa", {{"id", empresa_},
                            // the servers' database is shared by the tests of this process
                            {"cnpj", QString::number(QRandomGenerator::global()->bounded(Q_INT64_C(100000000000000)))
                                         .rightJustified(14, QLatin1Char('0'))},
                            {"razao_social", "Mercado " + empresa_},
                            {"criado_em", "2026-01-01T00:00:00"},
                            {"atualizado_em", "2026-01-01T00:00:00"}});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // The guard gives its verdict while the database is still open. db_ can be null when SetUp
  // stopped early, which is why it is tested before close(). SQLite is closed through the
  // DatabaseHelper singleton instead, after this reference is dropped, so the next test can open
  // the file in its own folder.
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // Each call draws a new id, even for the same NSU and key; the batch test relies on that to send
  // a stored NSU again under another id. chave has to be a full 44-digit key, because number and
  // series are cut out of it by position.
  DfeDocumentoModel documento(const QString& nsu, const QString& chave, const QString& emitente,
                              SituacaoFiscalNfe situacao, int dia) const {
    DfeDocumentoModel d;
    d.id = UuidUtil::v7();
    d.empresaId = empresa_;
    d.ambiente = QStringLiteral("PRODUCAO");
    d.nsu = nsu;
    d.schema = QStringLiteral("procNFe_v4.00.xsd");
    d.tipoDocumento = QStringLiteral("NFE");
    d.chaveAcesso = chave;
    // Given with its punctuation, while the listing is expected to return the 14 digits alone.
    d.cnpjEmitente = QStringLiteral("12.345.678/0001-95");
    d.nomeEmitente = emitente;
    // In the key, positions 22 to 24 hold the series and 25 to 33 the number. For k2 that gives
    // numeroNfe "000000002", zeros kept, and serie "1", because "001" passes through toInt().
    d.numeroNfe = chave.mid(25, 9);
    d.serie = QString::number(chave.mid(22, 3).toInt());
    d.dataEmissao = QDateTime(QDate(2026, 12, dia), QTime(10, 0), Qt::UTC);
    d.valorTotalCentavos = 25000;
    d.situacaoFiscal = situacao;
    d.disponibilidadeDocumento = DisponibilidadeDocumento::xmlCompletoDisponivel;
    // The hex escape ends at the '<' that follows it; a hex digit placed right after \xff would be
    // read as part of the escape.
    d.xmlOriginal = QByteArray("<nfeProc>\xff</nfeProc>");  // not valid UTF-8
    return d;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Shared by all the repository calls of one test, so its entries add up from the first batch to
  // the last check.
  OutboxDeTeste fila_;
  QString empresa_;
};

TEST_P(DfeDocumentoEngineTest, BatchUpdatesTheStoredNsuInPlaceAndTheListingFilters) {
  DfeDocumentRepository repo(db_, fila_);
  const QString k1 = QStringLiteral("35261212345678000195550010000000011123456780");
  const QString k2 = QStringLiteral("35261212345678000195550010000000021123456780");
  const QString k3 = QStringLiteral("35261212345678000195550010000000031123456780");
  // An empty batch is accepted and counts as nothing written.
  EXPECT_EQ(repo.salvarLoteIdempotente({}), 0);
  const DfeDocumentoModel primeiroDo2 = documento("2", k2, "Atacado Sul", SituacaoFiscalNfe::cancelada, 11);
  EXPECT_EQ(
      repo.salvarLoteIdempotente({documento("1", k1, "Boa Safra", SituacaoFiscalNfe::autorizada, 10), primeiroDo2}), 2);
  // the same NSU again, with another id and situation, and a new one: the stored row keeps its
  // id and is updated in place, so the copies elsewhere and what links to it stay one row
  const DfeDocumentoModel outraVezDo2 = documento("2", k2, "Atacado Sul", SituacaoFiscalNfe::autorizada, 11);
  // Without two different ids, the later check that the stored id survived would prove nothing.
  ASSERT_NE(outraVezDo2.id, primeiroDo2.id);
  EXPECT_EQ(repo.salvarLoteIdempotente({outraVezDo2, documento("3", k3, "Boa Safra", SituacaoFiscalNfe::denegada, 12)}),
            2);
  // and once more unchanged: nothing written
  EXPECT_EQ(repo.salvarLoteIdempotente({documento("2", k2, "Atacado Sul", SituacaoFiscalNfe::autorizada, 11)}), 0);
  QStringList fila;
  for (const auto& e : fila_.entradas)
    if (e.entity == QLatin1String("dfe_documento")) fila << e.operation + QLatin1Char(':') + e.entityId;
  EXPECT_EQ(fila.filter(QStringLiteral("INSERT:")).size(), 3);
  // The entry carries the id of the stored row, not that of the incoming document; another
  // terminal could not match the row by the incoming one.
  EXPECT_EQ(fila.filter(QStringLiteral("UPDATE:")), QStringList{QStringLiteral("UPDATE:") + primeiroDo2.id});
  const QList<DfeDocumentoModel> todos = repo.listarPorEmpresa(empresa_, QStringLiteral("PRODUCAO"));
  ASSERT_EQ(todos.size(), 3);
  // Issue days 12, 11 and 10 put the NSUs in the order 3, 2, 1, so index 1 is the document that
  // was sent again.
  EXPECT_EQ(todos.at(1).id, primeiroDo2.id);
  EXPECT_EQ(todos.at(0).nsu, QStringLiteral("000000000000003"));  // newest issue first
  EXPECT_EQ(todos.at(1).situacaoFiscal, SituacaoFiscalNfe::autorizada);
  EXPECT_EQ(todos.at(2).cnpjEmitente, QStringLiteral("12345678000195"));
  const QByteArray bytes("<nfeProc>\xff</nfeProc>");
  // The bytes come back exactly as given and the hash is taken over them. Only the text view
  // replaces the invalid byte, with U+FFFD; storing the XML as text would break both checks.
  EXPECT_EQ(todos.at(2).xmlOriginal, bytes);
  EXPECT_EQ(todos.at(2).xmlHash,
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  EXPECT_TRUE(todos.at(2).xmlString().contains(QChar(0xFFFD)));

  // nsus is compared as a list, so each case fixes the order of the results as well as which ones
  // come; nome identifies the case in a failure.
  struct Caso {
    const char* nome;
    DfeDocumentRepository::Filtro filtro;
    QStringList nsus;
  };
  // Sets the company for each case and leaves the rest at its defaults, which let the PRODUCAO
  // documents through. A case that built its Filtro by hand and forgot the company could see other
  // tests' rows on a server.
  auto filtro = [&](auto ajustar) {
    DfeDocumentRepository::Filtro f;
    f.empresaId = empresa_;
    ajustar(f);
    return f;
  };
  // Series and number are compared by value, so "Nº 3 Série 001" finds series 1, number 000000003,
  // while "Série 2" with an existing number finds nothing. "345.678" finds all three because
  // 12345678000195 contains 345678. An empty chavesFiltradas matches no document, unlike one left
  // unset, which does not filter.
  const QList<Caso> casos{
      {"situacao", filtro([](auto& f) { f.situacaoFiscal = SituacaoFiscalNfe::denegada; }), {"000000000000003"}},
      {"numero", filtro([](auto& f) { f.buscaChaveOuNumero = QStringLiteral(" 000000001 "); }), {"000000000000001"}},
      {"série e número pelos rótulos",
       filtro([](auto& f) { f.buscaChaveOuNumero = QStringLiteral("Série 1 Nº 000.000.002"); }),
       {"000000000000002"}},
      {"número antes da série",
       filtro([](auto& f) { f.buscaChaveOuNumero = QStringLiteral("Nº 3 Série 001"); }),
       {"000000000000003"}},
      {"outra série", filtro([](auto& f) { f.buscaChaveOuNumero = QStringLiteral("Série 2 Nº 000.000.002"); }), {}},
      {"chave em quatros",
       filtro([&](auto& f) {
         // The 44 digits become eleven groups of four, "3526 1212 ...", and must still find the
         // whole key.
         QStringList g;
         for (qsizetype i = 0; i < k3.size(); i += 4) g << k3.mid(i, 4);
         f.buscaChaveOuNumero = g.join(QLatin1Char(' '));
       }),
       {"000000000000003"}},
      {"parte da chave com pontos",
       filtro([&](auto& f) {
         // For k2 this is "55001000000002", searched as "5500.1000.0000.02": the dots fall across
         // the borders of model, series and number, so only a search in the key's bare digits can
         // match.
         const QString parte = k2.mid(20, 14);  // model, series and number
         f.buscaChaveOuNumero = parte.left(4) + '.' + parte.mid(4, 4) + '.' + parte.mid(8, 4) + '.' + parte.mid(12);
       }),
       {"000000000000002"}},
      {"emitente",
       filtro([](auto& f) { f.buscaEmitente = QStringLiteral("BOA safra"); }),
       {"000000000000003", "000000000000001"}},
      {"cnpj",
       filtro([](auto& f) { f.buscaEmitente = QStringLiteral("345.678"); }),
       {"000000000000003", "000000000000002", "000000000000001"}},
      {"chaves", filtro([&](auto& f) { f.chavesFiltradas = QStringList{k2}; }), {"000000000000002"}},
      {"nenhuma chave", filtro([](auto& f) { f.chavesFiltradas = QStringList{}; }), {}},
      {"outro ambiente", filtro([](auto& f) { f.ambiente = QStringLiteral("HOMOLOGACAO"); }), {}},
  };
  for (const Caso& c : casos) {
    QStringList nsus;
    for (const auto& d : repo.listarDocumentos(c.filtro)) nsus << d.nsu;
    EXPECT_EQ(nsus, c.nsus) << c.nome;
  }
  // Three inserts and one update: the empty batch, the unchanged document and the searches queued
  // nothing.
  EXPECT_EQ(fila_.entradas.size(), 4);
}

// An issuer's events are their notes' on every engine, whatever order the lots bring them in:
// listed and counted as no note of their own, a cancellation making its note cancelled (before
// the note or after it), the latest correction letter the one read for its note.
TEST_P(DfeDocumentoEngineTest, AnIssuersEventsAreTheirNotesWhateverOrderTheyCome) {
  DfeDocumentRepository repo(db_, fila_);
  const QString corrigida = QStringLiteral("35261212345678000195550010000000111123456780");
  const QString cancelada = QStringLiteral("35261212345678000195550010000000121123456780");
  const QString antesDoCancelamento = QStringLiteral("35261212345678000195550010000000131123456780");
  // Starts from a note's document and turns it into an event with the same key, the link to its
  // note. Only a cancellation changes the situation; a correction letter stays authorized. dia is
  // the event's own date, which decides the latest letter and appears in its text.
  const auto evento = [&](const QString& nsu, const QString& chave, const QString& tipo, const QString& texto,
                          int dia) {
    DfeDocumentoModel d = documento(nsu, chave, QStringLiteral("Evento"), SituacaoFiscalNfe::autorizada, dia);
    d.tipoDocumento = QStringLiteral("EVENTO");
    d.schema = QStringLiteral("procEventoNFe_v1.00.xsd");
    d.disponibilidadeDocumento = DisponibilidadeDocumento::eventoDisponivel;
    d.tipoEvento = tipo;
    d.textoEvento = texto;
    if (tipo == QLatin1String(DfeEventos::kCancelamento)) d.situacaoFiscal = SituacaoFiscalNfe::cancelada;
    // The three-argument arg() fills the places in a single pass, so a percent sign followed by a
    // digit inside texto would not be expanded again.
    d.xmlOriginal = (QStringLiteral("<procEventoNFe><evento><infEvento><chNFe>%1</chNFe><tpEvento>%2</tpEvento>"
                                    "<detEvento><xCorrecao>%3</xCorrecao></detEvento></infEvento></evento>"
                                    "</procEventoNFe>")
                         .arg(chave, tipo, texto))
                        .toUtf8();
    // The XML has just been replaced, so hash and size are reset before completar() and neither
    // can describe other content.
    d.xmlHash.clear();
    d.xmlTamanhoBytes = -1;
    d.completar();
    return d;
  };
  const QString cce = QString::fromLatin1(DfeEventos::kCartaCorrecao);
  const QString canc = QString::fromLatin1(DfeEventos::kCancelamento);
  // The cancellation is stored alone, before its note exists. The note arrives in the next lot as
  // authorized and must still be listed as cancelled.
  repo.salvarLoteIdempotente({evento("21", antesDoCancelamento, canc, {}, 9)});
  repo.salvarLoteIdempotente({documento("22", corrigida, "Boa Safra", SituacaoFiscalNfe::autorizada, 10),
                              evento("23", corrigida, cce, QStringLiteral("Onde se lê caixa, leia-se fardo"), 11),
                              documento("24", cancelada, "Boa Safra", SituacaoFiscalNfe::autorizada, 10),
                              documento("25", antesDoCancelamento, "Boa Safra", SituacaoFiscalNfe::autorizada, 10)});
  // This lot is out of NSU order, 27 before 26. The letter of day 12 has to win over the one of
  // day 11 stored earlier.
  repo.salvarLoteIdempotente({evento("27", corrigida, cce, QStringLiteral("Onde se lê 10 un, leia-se 12 un"), 12),
                              evento("26", cancelada, canc, {}, 12)});
  const QList<DfeDocumentoModel> notas = repo.listarPorEmpresa(empresa_, QStringLiteral("PRODUCAO"));
  QMap<QString, QString> situacoes;
  for (const DfeDocumentoModel& d : notas) situacoes.insert(*d.chaveAcesso, DfeTextos::situacao(d.situacaoFiscal));
  // Seven documents are stored, four of them events. The size is checked on the list because the
  // map would fold two rows of one key into one.
  EXPECT_EQ(notas.size(), 3);
  EXPECT_EQ(situacoes, (QMap<QString, QString>{
                           {corrigida, "AUTORIZADA"}, {cancelada, "CANCELADA"}, {antesDoCancelamento, "CANCELADA"}}));
  // what the authority said of each note, as every road that asks reads it
  const QString denegada = QStringLiteral("35261212345678000195550010000000141123456780");
  repo.salvarLoteIdempotente({documento("28", denegada, "Boa Safra", SituacaoFiscalNfe::denegada, 10)});
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, cancelada), SituacaoFiscalNfe::cancelada);
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, antesDoCancelamento), SituacaoFiscalNfe::cancelada);
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, corrigida), SituacaoFiscalNfe::autorizada);
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, denegada), SituacaoFiscalNfe::denegada);
  // The key is also accepted in groups of four separated by spaces.
  QStringList grupos;
  for (qsizetype i = 0; i < denegada.size(); i += 4) grupos << denegada.mid(i, 4);
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, grupos.join(QLatin1Char(' '))), SituacaoFiscalNfe::denegada);
  // The same key asked for another company is unknown: the answer never crosses companies.
  EXPECT_EQ(repo.situacaoNaSefaz(QStringLiteral("outra-empresa"), cancelada), SituacaoFiscalNfe::naoIdentificada);
  // a note known only by its import, which a consultation found denied: the import's word counts
  const QString soImportada = QStringLiteral("35261212345678000195550010000000151123456780");
  // The row goes straight into the table with no outbox entry, so it is written outside the
  // guard's watch.
  guarda_.semVigiar([&] {
    db_->insert(QStringLiteral("pre_entradas"), {{"id", UuidUtil::v7()},
                                                 {"empresa_id", empresa_},
                                                 {"chave_nfe", soImportada},
                                                 {"numero_nfe", "15"},
                                                 {"data_emissao", "2026-12-10T10:00:00.000Z"},
                                                 {"status_fiscal_nfe", "DENEGADA"},
                                                 {"criado_em", "2026-12-10T10:00:00.000Z"},
                                                 {"atualizado_em", "2026-12-10T10:00:00.000Z"}});
  });
  // No DF-e document has this key, so the answer can only come from status_fiscal_nfe of the
  // import.
  EXPECT_EQ(repo.situacaoNaSefaz(empresa_, soImportada), SituacaoFiscalNfe::denegada);
  const QHash<QString, QString> correcoes =
      repo.correcoesDasNotas(empresa_, {corrigida, cancelada, antesDoCancelamento});
  // Notes without a letter are absent from the result instead of present with an empty text; the
  // two cancelled notes have events, but none is a correction.
  EXPECT_EQ(correcoes.size(), 1);
  EXPECT_EQ(correcoes.value(corrigida),
            QStringLiteral("Carta de correção do emitente (12/12/2026): Onde se lê 10 un, leia-se 12 un"));
  EXPECT_TRUE(repo.correcoesDasNotas(QStringLiteral("outra-empresa"), {corrigida}).isEmpty());
}

// The last argument names each instance after its engine. GoogleTest requires these names to be
// unique and made of letters, digits and underscores, so a new engine's nome cannot hold a hyphen
// or a space.
INSTANTIATE_TEST_SUITE_P(Motores, DfeDocumentoEngineTest,
                         ::testing::Values(MotorDfe{"sqlite", DatabaseType::sqlite},
                                           MotorDfe{"postgresql", DatabaseType::postgresql},
                                           MotorDfe{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
