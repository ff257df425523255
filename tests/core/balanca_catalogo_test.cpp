// The scale catalogue: the built-in rows every file gets, and the writes of the screens.
#include "core/database/database_helper.h"
#include "core/database/migrations/scale_catalog_seed.h"
#include "repositories/balanca_catalogo_repository.h"
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Runs each test on its own database file. The operation scope is a member, so it is in force
// before SetUp opens anything and still there when TearDown closes the database.
class BalancaCatalogoTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
  }
  void TearDown() override { DatabaseHelper::instance().close(); }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // A query without a value gives -1, which keeps "no such row" apart from a stored or counted 0.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }
  // Opening the file is what puts the built-in catalogue in place, so db() is called for that
  // effect alone and its result dropped.
  void reabrir() {
    DatabaseHelper::instance().close();
    (void)db();
  }
  QTemporaryDir dir_;
  BalancaCatalogoRepository repo_;
};

}  // namespace

TEST_F(BalancaCatalogoTest, AFreshFileHoldsTheBuiltInCatalogueOnceAfterReopening) {
  // The first round sees the file as first opened, the second after a reopening. A seed that
  // inserted its rows again would raise the counts in round two.
  for (int abertura = 0; abertura < 2; ++abertura) {
    SCOPED_TRACE(abertura);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_fabricantes WHERE criado_por = 'SISTEMA' AND excluido_em IS NULL "
                     "AND ativo = 1"),
              7);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_modelos WHERE criado_por = 'SISTEMA' AND excluido_em IS NULL"), 22);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_perfis_comunicacao WHERE criado_por = 'SISTEMA' AND ativo = 1"), 28);
    // With 22 models and 28 profiles, 22 profiles carry the default mark and the other 6 are
    // alternatives.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_perfis_comunicacao WHERE perfil_padrao = 1"), 22)
        << "one default per model";
    reabrir();
    EXPECT_EQ(repo_.obterModelos(true, true).size(), 22) << "all built-in models are apt for capture";
  }
  const auto perfis = repo_.obterPerfisPorModelo(QStringLiteral("mod-toledo-prix3"), true);
  QStringList ids;
  for (const auto& p : perfis) ids << p.id;
  // Compares the order too, since the list is returned in a fixed sequence.
  EXPECT_EQ(ids, (QStringList{"perf-toledo-prix3-prt1", "perf-toledo-prix3-continuo", "perf-toledo-prix3-2400"}));
}

TEST_F(BalancaCatalogoTest, DeletingTwoBuiltInModelsRestoresOnlyThoseAndKeepsEdits) {
  // a user's edit of a built-in profile and a model of their own under a built-in maker
  auto perfil = repo_.obterPerfisPorModelo(QStringLiteral("mod-filizola-cs15"), true).first();
  perfil.baudRate = 19200;
  repo_.salvarPerfil(perfil);
  BalancaModeloModel meu;
  meu.fabricanteId = QStringLiteral("fab-toledo");
  meu.nomeModelo = QStringLiteral("Prix Loja Própria");
  repo_.salvarModelo(meu);
  // one deletion sticks
  repo_.excluirModelo(QStringLiteral("mod-toledo-prix4"));
  // 22 built-in models plus the user's own, less the deleted one, make 22 again.
  EXPECT_EQ(repo_.obterModelos(false).size(), 22);
  // a second leaves fewer than six live built-in Toledo models (the user's own counts too)
  repo_.excluirModelo(QStringLiteral("mod-toledo-prix5"));
  repo_.excluirModelo(QStringLiteral("mod-toledo-prix6"));
  reabrir();
  const auto modelos = repo_.obterModelos(false);
  // After reopening, the three deleted models are back: 22 built-in and the user's one.
  EXPECT_EQ(modelos.size(), 23);
  for (const char* id : {"mod-toledo-prix4", "mod-toledo-prix5", "mod-toledo-prix6"})
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM balanca_modelos WHERE id = '%1' AND ativo = 1 AND "
                                    "excluido_em IS NULL")
                         .arg(id)),
              1)
        << id;
  // Restoring writes the absent or deleted rows only. Had it rewritten the whole catalogue, the
  // speed would be back at its built-in value.
  EXPECT_EQ(contar("SELECT baud_rate FROM balanca_perfis_comunicacao WHERE id = '" + perfil.id + "'"), 19200)
      << "a live built-in row keeps the user's edit";
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_modelos WHERE id = '" + meu.id + "'"), 1);
  // The call returns how many rows it had to write; 0 shows that the reopening had already done
  // the whole job.
  EXPECT_EQ(BalancaCatalogoOficial::escreverFaltantes(*db()), 0) << "nothing left to restore";
}

TEST_F(BalancaCatalogoTest, SavesAndLogicalDeletesOfEachKind) {
  // The ids are set by hand here so that the raw queries further down can name the rows.
  BalancaFabricanteModel f;
  f.id = QStringLiteral("fab-agil-1");
  f.nome = QStringLiteral("Balança Ágil");
  f.siteSuporte = QStringLiteral("https://suporte.exemplo");
  repo_.salvarFabricante(f);
  BalancaModeloModel m;
  m.id = QStringLiteral("mod-a1-1");
  m.fabricanteId = f.id;
  m.nomeModelo = QStringLiteral("A1");
  m.statusCompatibilidade = StatusCompatibilidadeBalanca::aguardandoTeste;
  repo_.salvarModelo(m);
  BalancaPerfilModel p1;
  p1.id = QStringLiteral("prf-1");
  p1.modeloId = m.id;
  p1.nomePerfil = QStringLiteral("Padrão");
  p1.perfilPadrao = true;
  repo_.salvarPerfil(p1);
  // The copy brings along the model id and perfilPadrao = true, so saving it makes a second
  // default for the same model.
  BalancaPerfilModel p2 = p1;
  p2.id = QStringLiteral("prf-2");
  p2.nomePerfil = QStringLiteral("Alternativo");
  p2.baudRate = 4800;
  repo_.salvarPerfil(p2);  // the new default takes the mark from the first
  auto perfis = repo_.obterPerfisPorModelo(m.id, true);
  // Must stop the test on a wrong size, because the lines below index into the list.
  ASSERT_EQ(perfis.size(), 2);
  // The default comes first in the list, although it was saved last.
  EXPECT_EQ(perfis[0].id, "prf-2");
  EXPECT_TRUE(perfis[0].perfilPadrao);
  EXPECT_FALSE(perfis[1].perfilPadrao);
  EXPECT_EQ(perfis[0].baudRate, 4800);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_modelos WHERE id = 'mod-a1-1' AND status_compatibilidade = "
                   "'AGUARDANDO_TESTE'"),
            1);

  f.nome = QStringLiteral("Balança Ágil Ltda");
  // Same id, so this has to update the row in place; a delete followed by an insert could take the
  // dependent models with it.
  repo_.salvarFabricante(f);  // an edit keeps the models below it
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_fabricantes WHERE nome = 'Balança Ágil Ltda'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM balanca_modelos WHERE fabricante_id = 'fab-agil-1'"), 1);

  repo_.excluirPerfil(QStringLiteral("prf-1"));
  repo_.excluirFabricante(f.id);
  // prf-1 is gone even from the list that asks for more than the active ones, while prf-2 is still
  // found under its deleted maker.
  EXPECT_EQ(repo_.obterPerfisPorModelo(m.id, false).size(), 1);
  // Searched by id, as the built-in makers are in the same list and its size alone would not tell
  // which one is absent.
  bool fabricanteListado = false;
  for (const auto& x : repo_.obterFabricantes(false)) fabricanteListado |= x.id == f.id;
  EXPECT_FALSE(fabricanteListado);
  bool modeloListado = false;
  for (const auto& x : repo_.obterModelos(false)) modeloListado |= x.id == m.id;
  EXPECT_TRUE(modeloListado) << "a deleted maker's models stay";
  // The row must still exist, marked in both columns. Had it been removed, contar would give -1
  // and not the stored 0.
  EXPECT_EQ(contar("SELECT ativo FROM balanca_fabricantes WHERE id = 'fab-agil-1' AND excluido_em IS NOT NULL"), 0);
  repo_.excluirModelo(m.id);
  // Still true from the search above, so it has to be cleared before the list is searched again.
  modeloListado = false;
  for (const auto& x : repo_.obterModelos(false)) modeloListado |= x.id == m.id;
  EXPECT_FALSE(modeloListado);
}
