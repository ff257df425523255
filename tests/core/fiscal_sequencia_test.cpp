// Numbering series and number reservations on a local file as the program builds it.
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "repositories/fiscal_sequencia_repository.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Exercises the numbering repository on a fresh database copy, checking the returned number or
// message and then the rows behind it by SQL. The preparation scope is a member here, so it is
// open from before SetUp until the fixture is destroyed and covers each call. Series are created
// either by the repository, which normalises what is typed, or by a direct insert, which keeps old
// or odd forms as they are.
class FiscalSequenciaTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
  }
  void TearDown() override { DatabaseHelper::instance().close(); }

  // A query without a value gives -1, which no expected count or number here equals, so a missing
  // row fails the comparison.
  qint64 valor(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }
  // Returns an empty string when nothing is thrown. Exceptions of other types are not caught and
  // fail the test.
  QString mensagemDe(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  }
  void inserirSerie(const QString& empresa, const QString& modelo, const QString& serie, qint64 ultimo) {
    FiscalSequenciaModel s;
    s.empresaId = empresa;
    s.ambiente = QStringLiteral("HOMOLOGACAO");
    s.modelo = modelo;
    s.serie = serie;
    s.ultimoNumero = ultimo;
    // The id is built from the arguments, so a test can find the exact row again, as with
    // seq-legado-55-01.
    s.id = QStringLiteral("seq-%1-%2-%3").arg(empresa, modelo, serie);
    db->insert(QStringLiteral("fiscal_sequencia"), s.toMap());
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  // Constructed with the fixture, before SetUp puts the database in place, and given no connection
  // here.
  FiscalSequenciaRepository repo;
};

}  // namespace

TEST_F(FiscalSequenciaTest, NewSeriesCountsFromOneAndTypedFormsMeetOneCounter) {
  // A blank series means series 1, and the environment is trimmed and put in upper case. Were
  // either kept as typed, the next two calls would start counters of their own and return 1 again.
  EXPECT_EQ(repo.reservarProximoNumero("emp", " homologacao ", "65", ""), 1);
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "01"), 2);
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", " 65 ", " 1 "), 3);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp'"), 1);
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE empresa_id = 'emp' AND serie = '1' AND "
                  "ambiente = 'HOMOLOGACAO'"),
            3);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE empresa_id = 'emp' AND serie = '1'"), 3);
  // a new NFC-e series is exclusive, any other model shared
  EXPECT_EQ(repo.obterOuCriarSequencia("HOMOLOGACAO", "emp", "65", "1", {}, {}, {}, {}).sequencia.tipoAlocacao,
            "EXCLUSIVA_TERMINAL");
  EXPECT_EQ(repo.obterOuCriarSequencia("HOMOLOGACAO", "emp", "NFSE", "", {}, {}, {}, {}).sequencia.tipoAlocacao,
            "COMPARTILHADA");

  // a row typed "01" before the series were normalised answers for series "1" and goes on from its number
  inserirSerie("legado", "55", "01", 41);
  // The old row is continued, 41 to 42, and no second row is made. Starting a new series "1" would
  // issue 1 to 41 again.
  EXPECT_EQ(repo.reservarProximoNumero("legado", "HOMOLOGACAO", "55", "1"), 42);
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE id = 'seq-legado-55-01'"), 42);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'legado'"), 1);
  // where both forms exist, the counter further on: no number either gave comes back
  inserirSerie("legado", "55", "1", 7);
  // Row "01" stands at 42 and row "1" at 7. Following the exact match would give 8, a number the
  // other row has already passed, so the higher counter wins and gives 43.
  EXPECT_EQ(repo.reservarProximoNumero("legado", "HOMOLOGACAO", "55", "001"), 43);
}

TEST_F(FiscalSequenciaTest, BlockedAndForeignExclusiveSeriesAreRefusedWithoutWriting) {
  inserirSerie("emp", "65", "5", 10);
  db->rawUpdate("UPDATE fiscal_sequencia SET bloqueado = 1 WHERE serie = '5'");
  // The message shows the normalised series and environment, although "05" and lower case were
  // passed in.
  EXPECT_EQ(mensagemDe([&] { repo.reservarProximoNumero("emp", "homologacao", "65", "05", "loja", "caixa-a"); }),
            "A série 5 (Modelo 65) está BLOQUEADA para emissão no ambiente HOMOLOGACAO.");
  // Refusal has to come before any write: the counter stays, no reservation is stored and the
  // terminal is not bound to the series.
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE serie = '5'"), 10);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_reserva_numero"), 0);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE terminal_id IS NOT NULL"), 0);

  // the first terminal binds an unowned exclusive series (with its store); the next is refused
  inserirSerie("emp", "65", "2", 0);
  EXPECT_EQ(
      repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "2", QStringLiteral("loja-a"), QStringLiteral("caixa-a")),
      1);
  const DbRow s = db->rawQuery("SELECT * FROM fiscal_sequencia WHERE serie = '2'").first();
  EXPECT_EQ(s.value("terminal_id").toString(), "caixa-a");
  EXPECT_EQ(s.value("filial_id").toString(), "loja-a");
  // Belonging to the same store is not enough, as the series is bound to the terminal itself.
  EXPECT_EQ(mensagemDe([&] { repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "2", "loja-a", "caixa-b"); }),
            "A série 2 (Modelo 65) é EXCLUSIVA de outro terminal e não pode ser emitida por este caixa.");
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE serie = '2'"), 1);
  // without a terminal nothing is bound or refused
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "2"), 2);
  // a shared series serves every terminal and is never bound
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", "55", "1", "loja-a", "caixa-a"), 1);
  // Both terminals draw from one counter, so the second gets 2 and not a 1 of its own.
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", "55", "1", "loja-a", "caixa-b"), 2);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE modelo = '55' AND terminal_id IS NOT NULL"), 0);
}

TEST_F(FiscalSequenciaTest, AReservationMarkedUsedStopsBeingPending) {
  const qint64 a = repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1", "loja", "caixa-a", "venda-1");
  repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1", "loja", "caixa-a", "venda-2");
  EXPECT_EQ(repo.obterPendenciasPorTerminal("caixa-a"), 2);
  const QString chave = QStringLiteral("35261211222333000181650010000000011000000019");
  // The return value is the number of reservations changed. The key is normalised as well, so "01"
  // finds the reservation made for series "1".
  EXPECT_EQ(repo.marcarReservaUtilizada({"emp", "homologacao", "65", "01", a}, chave), 1);
  EXPECT_EQ(repo.obterPendenciasPorTerminal("caixa-a"), 1);
  const DbRow r = db->rawQuery("SELECT * FROM fiscal_reserva_numero WHERE numero = ?", {a}).first();
  EXPECT_EQ(r.value("status").toString(), "UTILIZADO");
  EXPECT_EQ(r.value("chave_acesso").toString(), chave);
  EXPECT_FALSE(r.value("confirmado_em").isNull());
  // only a pending reservation is marked: a second call, or a cancelled number, changes nothing
  EXPECT_EQ(repo.marcarReservaUtilizada({"emp", "HOMOLOGACAO", "65", "1", a}, {}), 0);
  // One of the two reservations is already used, so just a + 1 is left to cancel.
  EXPECT_EQ(repo.cancelarReservasPendentesTerminal("caixa-a", "Descarte manual pelo operador"), 1);
  EXPECT_EQ(repo.marcarReservaUtilizada({"emp", "HOMOLOGACAO", "65", "1", a + 1}, chave), 0);
  EXPECT_EQ(repo.obterPendenciasPorTerminal("caixa-a"), 0);

  EXPECT_TRUE(FiscalSequenciaRepository::desfechoFinal(StatusDocumentoFiscal::autorizado));
  EXPECT_TRUE(FiscalSequenciaRepository::desfechoFinal(StatusDocumentoFiscal::inutilizado));
  // In contingency or awaiting consultation the outcome is still open, so the number must not be
  // settled yet.
  EXPECT_FALSE(FiscalSequenciaRepository::desfechoFinal(StatusDocumentoFiscal::contingencia));
  EXPECT_FALSE(FiscalSequenciaRepository::desfechoFinal(StatusDocumentoFiscal::pendenteConsulta));
}

TEST_F(FiscalSequenciaTest, ListingRepairsOnlyWhatIsNobodysElse) {
  // Starts from an empty table, so the counts below do not depend on series the database copy may
  // already hold.
  db->rawUpdate("DELETE FROM fiscal_sequencia");
  // an empty table: the four defaults, ordered by model then series
  auto lista = repo.listarSequenciasPorEmpresa("emp-1");
  // Two models in two environments make four.
  ASSERT_EQ(lista.size(), 4);
  EXPECT_EQ(lista.first().modelo, "55");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp-1'"), 4);

  // series of a company that exists are never given to another: the other gets its defaults
  db->rawUpdate("DELETE FROM fiscal_sequencia");
  const QString real = QStringLiteral("emp-real");
  db->execute(
      "INSERT INTO empresa (id, cnpj, razao_social, criado_em, atualizado_em) VALUES ('emp-real', "
      "'11222333000181', 'Real Ltda', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
  inserirSerie(real, "65", "3", 90);
  // With one environment asked for, the new company gets one series for each of the two models
  // there.
  lista = repo.listarSequenciasPorEmpresa("emp-2", QStringLiteral("homologacao"));
  EXPECT_EQ(lista.size(), 2);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = ?", {real}), 1);
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE empresa_id = ?", {real}), 90);

  // series written under a placeholder id that names no company are claimed
  db->rawUpdate("DELETE FROM fiscal_sequencia");
  // No company row has this id, which is what separates these series from those of emp-real above.
  inserirSerie("empresa-principal", "65", "10", 5);
  inserirSerie("empresa-principal", "65", "2", 8);
  lista = repo.listarSequenciasPorEmpresa("emp-3");
  // Still two rows: the claimed series take the place of the defaults, and their counters come
  // along unchanged.
  ASSERT_EQ(lista.size(), 2);
  EXPECT_EQ(lista[0].serie, "10");  // text order
  EXPECT_EQ(lista[1].serie, "2");
  EXPECT_EQ(lista[1].ultimoNumero, 8);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'empresa-principal'"), 0);

  // the company has series, none in the environment asked for: series 1 of both models there
  lista = repo.listarSequenciasPorEmpresa("emp-3", QStringLiteral("PRODUCAO"), QStringLiteral("loja-9"));
  ASSERT_EQ(lista.size(), 2);
  EXPECT_EQ(lista[0].modelo, "55");
  EXPECT_EQ(lista[1].tipoAlocacao, "EXCLUSIVA_TERMINAL");
}

TEST_F(FiscalSequenciaTest, DefaultsAndTheDetailedListing) {
  db->rawUpdate("DELETE FROM fiscal_sequencia");
  // Uses a store already present in the database copy, and the next line stops the test if there
  // is none.
  const QString loja = db->rawQuery("SELECT id FROM filiais LIMIT 1").value(0).value("id").toString();
  ASSERT_FALSE(loja.isEmpty());
  db->execute(
      "INSERT INTO loja_computadores (id, empresa_id, filial_id, nome, ativo, criado_em, atualizado_em) "
      "VALUES ('pc-1', 'emp', ?, 'Caixa 01', 1, '2026-01-01T00:00:00', '2026-01-01T00:00:00')",
      {loja});
  repo.garantirSequenciasPadrao("emp", loja, std::nullopt);
  // Repeated on purpose: a second call must add nothing, so the count stays at four.
  repo.garantirSequenciasPadrao("emp", loja, std::nullopt);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp'"), 4);
  // No terminal was named in the call, yet the NFC-e series of both environments are bound to the
  // store's pc-1.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE terminal_id = 'pc-1' AND modelo = '65'"), 2);
  EXPECT_EQ(db->rawQuery("SELECT serie_nfce FROM loja_computadores WHERE id = 'pc-1'").first().value("serie_nfce"),
            "1");
  repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1", loja, "pc-1");
  const auto det = repo.listarSequenciasDetalhadas("emp", QStringLiteral("HOMOLOGACAO"));
  ASSERT_EQ(det.size(), 2);
  EXPECT_EQ(det[0].terminalNome, "Geral / Compartilhado");
  EXPECT_EQ(det[1].terminalNome, "Caixa 01");
  EXPECT_EQ(det[1].pendencias, 1);

  EXPECT_EQ(mensagemDe([&] { repo.ajustarNumeroInicial("HOMOLOGACAO", "emp", {}, "65", -1, "1"); }),
            "O número fiscal não pode ser negativo.");
  // Zero is an accepted number, so the refusal must come from the text "curta". Just the fact that
  // a message exists is checked, not its wording.
  EXPECT_FALSE(mensagemDe([&] { repo.ajustarNumeroInicial("HOMOLOGACAO", "emp", "curta", "65", 0, "1"); }).isEmpty());
  repo.ajustarNumeroInicial("HOMOLOGACAO", "emp", {}, "65", 500, "01");
  // The adjusted value is the last number used, not the next one: 500 gives 501. Typed as "01", it
  // reached the counter of series "1".
  EXPECT_EQ(repo.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1"), 501);
}
