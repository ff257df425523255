// The idle screen's settings, campaign times and the date in words.
#include "services/pdv/tela_descanso_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Feeds the loader from a map instead of a database. A key that is absent gives nullopt, which
// differs from a key stored with an empty text, so the defaults can be tested key by key.
TelaDescansoConfig lerTelaDescanso(const QHash<QString, QString>& salvos) {
  return TelaDescansoService::carregarConfiguracoes([&](const QString& k) -> std::optional<QString> {
    return salvos.contains(k) ? std::optional<QString>(salvos.value(k)) : std::nullopt;
  });
}

}  // namespace

// The seconds key wins when it holds a number; otherwise the minutes key is used, times 60, and
// 180 is the last resort. "abc" with "2" minutes thus gives 120, and two unreadable values give
// 180 rather than 0.
TEST(TelaDescansoServiceTest, IdleTimeFromSecondsThenMinutesThenDefault) {
  struct Caso {
    QHash<QString, QString> salvos;
    int segundos;
  };
  const Caso casos[] = {
      {{}, 180},
      {{{"tela_descanso_tempo_inatividade_min", "2"}}, 120},
      {{{"tela_descanso_tempo_inatividade_seg", "abc"}, {"tela_descanso_tempo_inatividade_min", "2"}}, 120},
      {{{"tela_descanso_tempo_inatividade_seg", "45"}, {"tela_descanso_tempo_inatividade_min", "2"}}, 45},
      {{{"tela_descanso_tempo_inatividade_seg", "x"}, {"tela_descanso_tempo_inatividade_min", "y"}}, 180},
  };
  for (const Caso& c : casos) EXPECT_EQ(lerTelaDescanso(c.salvos).tempoInatividadeSeg, c.segundos);

  // With nothing stored, the screen is on, the logo overlay is off and the welcome text has its
  // default.
  const auto padrao = lerTelaDescanso({});
  EXPECT_TRUE(padrao.ativo);
  EXPECT_FALSE(padrao.sobreporLogoPropaganda);
  EXPECT_EQ(padrao.mensagemBoasVindas, QStringLiteral("Qualidade e economia para você!"));

  // The stored flags are matched as exact texts, not parsed as booleans, so each keeps its default
  // unless the one opposite text is found. That is why "false" and "true" have no effect here.
  const auto c = lerTelaDescanso({{"tela_descanso_empresa_ativa", "0"},
                                  {"tela_descanso_mostrar_relogio", "false"},
                                  {"tela_descanso_sobrepor_logo_propaganda", "true"},
                                  {"tela_descanso_sobrepor_relogio_propaganda", "1"}});
  EXPECT_FALSE(c.ativo);
  EXPECT_TRUE(c.mostrarRelogio);           // only "0" turns it off
  EXPECT_FALSE(c.sobreporLogoPropaganda);  // only "1" turns it on
  EXPECT_TRUE(c.sobreporRelogioPropaganda);
}

// Screen time is held between 3 and 120 seconds: 1 is raised to 3, 600 is cut to 120, and 3 and 30
// pass unchanged. The dates check that the day has no leading zero and that the Portuguese names
// are capitalized and accented, whatever the locale of the machine.
TEST(TelaDescansoServiceTest, CampaignTimeAndDateInWords) {
  CampanhaPropagandaModel m;
  for (const auto& [dado, esperado] : {std::pair{1, 3}, {3, 3}, {30, 30}, {600, 120}}) {
    m.tempoTelaSegundos = dado;
    EXPECT_EQ(TelaDescansoService::duracaoSegundos(m), esperado) << dado;
  }
  EXPECT_EQ(TelaDescansoService::dataPorExtenso(QDate(2026, 1, 5)),
            QStringLiteral("Segunda-feira, 5 de Janeiro de 2026"));
  EXPECT_EQ(TelaDescansoService::dataPorExtenso(QDate(2025, 3, 7)), QStringLiteral("Sexta-feira, 7 de Março de 2025"));
}

namespace {

// A fresh file, the service on a clock that stands still, and a picture of its own.
class CampanhasTest : public ::testing::Test {
 protected:
  // The database copy must be chosen before DatabaseHelper opens it. The picture is a real PNG
  // written by Qt, because the service looks at the content of a file and not just at its name.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    servico_.usarRelogio(&relogio_);
    QImage img(32, 18, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir_.filePath("foto.png")));
  }
  // DatabaseHelper is a singleton, so its connection would otherwise stay open into the next test.
  // Closing here also comes before dir_ is destroyed and removes the folder that holds the file.
  void TearDown() override { DatabaseHelper::instance().close(); }

  // Builds a campaign that is due: it runs from one day before the clock to one day after, and has
  // an address, so it is not left out for want of a picture. Tests then change the one property
  // they are about. The id is new on each call.
  CampanhaPropagandaModel campanha(const QString& nome, const QString& empresa = QStringLiteral("emp-1")) const {
    CampanhaPropagandaModel c;
    c.id = UuidUtil::v7();
    c.empresaId = empresa;
    c.nomeCampanha = nome;
    c.imagemUrl = QStringLiteral("https://exemplo.invalid/a.png");
    c.dataInicio = relogio_.now().addDays(-1);
    c.dataTermino = relogio_.now().addDays(1);
    return c;
  }
  // Keeps the order of the list it is given; tests that do not care about order sort the result.
  QStringList nomes(const QList<CampanhaPropagandaModel>& l) const {
    QStringList out;
    for (const auto& c : l) out << c.nomeCampanha;
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Declared before servico_, which keeps a pointer to it, so the clock is destroyed after the
  // service.
  ManualClock relogio_{QDateTime(QDate(2026, 10, 10), QTime(12, 0), Qt::UTC)};
  TelaDescansoService servico_;
};

}  // namespace

// Saves one campaign per rule, each differing from a due one in a single property, and asks once
// for store "1" and terminal "t-1". The later steps reuse these rows, so their counts depend on
// the table below: a new case there may change them.
TEST_F(CampanhasTest, DueCampaignsByPeriodStatusStoreAndTerminal) {
  const QDateTime agora = relogio_.now();
  struct Caso {
    const char* nome;
    std::function<void(CampanhaPropagandaModel&)> ajuste;
    bool devida;
  };
  const Caso casos[] = {
      {"vigente", [](auto&) {}, true},
      {"termina agora", [&](auto& c) { c.dataTermino = agora; }, true},
      {"começa em 1 s", [&](auto& c) { c.dataInicio = agora.addSecs(1); }, false},
      {"encerrada", [&](auto& c) { c.dataTermino = agora.addSecs(-1); }, false},
      {"desligada", [](auto& c) { c.ativo = false; }, false},
      {"loja 1 em lista", [](auto& c) { c.filiaisEscopo = QStringLiteral("[\"1\",\"2\"]"); }, true},
      {"só a loja 11", [](auto& c) { c.filiaisEscopo = QStringLiteral("[\"11\"]"); }, false},
      {"texto 11,12", [](auto& c) { c.filiaisEscopo = QStringLiteral("11,12"); }, false},
      {"texto 1,12", [](auto& c) { c.filiaisEscopo = QStringLiteral(" 1 ,12"); }, true},
      {"outro terminal", [](auto& c) { c.terminaisEscopo = QStringLiteral("[\"t-2\"]"); }, false},
      {"este terminal", [](auto& c) { c.terminaisEscopo = QStringLiteral("[\"t-1\"]"); }, true},
  };
  // The expected names come from the same table, so a new case needs no second list to be kept in
  // step.
  QStringList esperadas;
  for (const Caso& k : casos) {
    CampanhaPropagandaModel c = campanha(QString::fromUtf8(k.nome));
    k.ajuste(c);
    servico_.salvarCampanha(*db_, c);
    if (k.devida) esperadas << c.nomeCampanha;
  }
  const auto devidas =
      servico_.obterCampanhasParaExibicao(*db_, QStringLiteral("emp-1"), QStringLiteral("1"), QStringLiteral("t-1"));
  QStringList obtidas = nomes(devidas);
  // The order of display is not under test here, so both lists are sorted. They are joined into
  // one text to make a failure readable.
  obtidas.sort();
  esperadas.sort();
  EXPECT_EQ(obtidas.join(", ").toStdString(), esperadas.join(", ").toStdString());
  // with no store or terminal given every scope passes
  EXPECT_EQ(servico_.obterCampanhasParaExibicao(*db_, QStringLiteral("emp-1"), std::nullopt, std::nullopt).size(), 8);

  // a company without campaigns of its own gets none of another's: on the counter and on the list
  EXPECT_TRUE(servico_.obterCampanhasParaExibicao(*db_, QStringLiteral("emp-2"), std::nullopt, std::nullopt).isEmpty());
  EXPECT_TRUE(servico_.listarCampanhas(*db_, QStringLiteral("emp-2"), {}, std::nullopt).isEmpty());
  // a shared one reaches every company
  servico_.salvarCampanha(*db_, campanha(QStringLiteral("da rede"), QStringLiteral("empresa-principal")));
  // "empresa-principal" is the owner that marks a campaign as shared, so emp-2 now sees this one
  // although it still has none of its own.
  EXPECT_EQ(nomes(servico_.listarCampanhas(*db_, QStringLiteral("emp-2"), {}, std::nullopt)),
            QStringList{QStringLiteral("da rede")});

  // the list's filters: name only, any case; status as of the clock
  auto natal = campanha(QStringLiteral("Promoção de Natal"));
  natal.descricao = QStringLiteral("promo");
  servico_.salvarCampanha(*db_, natal);
  auto descrita = campanha(QStringLiteral("Outra"));
  descrita.descricao = QStringLiteral("promo de verão");
  servico_.salvarCampanha(*db_, descrita);
  // Both new campaigns have "promo" in the description, but just one has it in the name. A search
  // that also looked at descriptions would return "Outra" as well.
  EXPECT_EQ(nomes(servico_.listarCampanhas(*db_, QStringLiteral("emp-1"), QStringLiteral("PROMO"), std::nullopt)),
            QStringList{QStringLiteral("Promoção de Natal")});
  // The one scheduled campaign is "começa em 1 s" and the one switched off is "desligada", both
  // from the table above. Status is worked out from the clock, so standing time keeps this result
  // stable.
  EXPECT_EQ(servico_.listarCampanhas(*db_, QStringLiteral("emp-1"), {}, StatusCampanhaPropaganda::agendada).size(), 1);
  EXPECT_EQ(servico_.listarCampanhas(*db_, QStringLiteral("emp-1"), {}, StatusCampanhaPropaganda::desativada).size(),
            1);
}

// Follows a picture from import to display, then uses the same five campaigns for cleaning,
// duplication, removal and switching off. The steps build on each other's rows, so their order
// matters to the counts.
TEST_F(CampanhasTest, PicturesCleaningDuplicationAndRemoval) {
  // the picture is copied under the ads folder and stored relative; the counter gets the file
  const QString relativo = TelaDescansoService::salvarImagemLocal(dir_.filePath("foto.png"));
  EXPECT_TRUE(relativo.startsWith(QStringLiteral("ads/ad_"))) << relativo.toStdString();
  EXPECT_TRUE(relativo.endsWith(QStringLiteral(".png")));
  // The stored path is relative, which keeps the row valid if the data folder moves;
  // resolverImagem turns it into a file path when it is needed.
  const QString arquivo = TelaDescansoService::resolverImagem(relativo);
  ASSERT_FALSE(arquivo.isEmpty());
  EXPECT_TRUE(QFileInfo(arquivo).absolutePath().endsWith(QStringLiteral("images/ads")));
  // a document renamed as a picture is refused
  QFile falsa(dir_.filePath("falsa.png"));
  ASSERT_TRUE(falsa.open(QIODevice::WriteOnly));
  falsa.write("%PDF-1.4 não é imagem");
  falsa.close();
  EXPECT_THROW(TelaDescansoService::salvarImagemLocal(falsa.fileName()), AppException);

  // Five campaigns cover the ways to have or lack a picture: a local file, an address, neither, a
  // path whose file is gone, and neither for another company.
  auto comFoto = campanha(QStringLiteral("com foto"));
  comFoto.imagemUrl.clear();
  comFoto.imagemPathLocal = relativo;
  auto soEndereco = campanha(QStringLiteral("só endereço"));
  auto semNada = campanha(QStringLiteral("sem nada"));
  semNada.imagemUrl.clear();
  auto fotoPerdida = campanha(QStringLiteral("foto perdida"));
  fotoPerdida.imagemUrl.clear();
  fotoPerdida.imagemPathLocal = QStringLiteral("ads/nao-existe.png");
  auto deOutra = campanha(QStringLiteral("de outra sem nada"), QStringLiteral("emp-2"));
  deOutra.imagemUrl.clear();
  for (const auto& c : {comFoto, soEndereco, semNada, fotoPerdida, deOutra}) servico_.salvarCampanha(*db_, c);

  const auto devidas = servico_.obterCampanhasParaExibicao(*db_, QStringLiteral("emp-1"), std::nullopt, std::nullopt);
  QStringList n = nomes(devidas);
  n.sort();
  // "foto perdida" is left out although its path is filled in: for display the file must exist,
  // not just the column.
  EXPECT_EQ(n, (QStringList{QStringLiteral("com foto"), QStringLiteral("só endereço")}));
  for (const auto& c : devidas)
    if (c.nomeCampanha == QStringLiteral("com foto")) {
      // The counter receives the resolved file path, while the row keeps the relative one. The
      // name check above makes sure this campaign is in the list, so the comparison does run.
      EXPECT_EQ(c.imagemPathLocal, arquivo);
    }

  // cleaning: this company's rows with neither picture nor address, soft-deleted; the others stay
  EXPECT_EQ(servico_.limparCampanhasSemImagem(*db_, QStringLiteral("emp-1")), 1);
  // The total is still 5 because removal fills deletado_em and leaves the row in place.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda").value_or(-1), 5);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda WHERE deletado_em IS NOT NULL").value_or(-1),
            1);
  EXPECT_EQ(db_->rawQuery("SELECT nome_campanha FROM campanhas_propaganda WHERE deletado_em IS NOT NULL")
                .value(0)
                .value("nome_campanha")
                .toString(),
            QStringLiteral("sem nada"));

  // duplicate: the source unchanged, an inactive copy from now for 7 days
  const auto copia = servico_.duplicarCampanha(*db_, soEndereco.id);
  ASSERT_TRUE(copia);
  EXPECT_EQ(copia->nomeCampanha, QStringLiteral("só endereço (Cópia)"));
  EXPECT_FALSE(copia->ativo);
  EXPECT_EQ(copia->dataInicio, relogio_.now());
  EXPECT_EQ(copia->dataTermino, relogio_.now().addDays(7));
  EXPECT_NE(copia->id, soEndereco.id);
  EXPECT_EQ(db_->firstIntValue("SELECT ativo FROM campanhas_propaganda WHERE id = ?", {soEndereco.id}).value_or(-1), 1);
  // An unknown id gives an empty result and no exception.
  EXPECT_FALSE(servico_.duplicarCampanha(*db_, QStringLiteral("nenhuma")));

  // removal is soft; switching off keeps the version
  servico_.excluirCampanha(*db_, soEndereco.id);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda WHERE id = ? AND deletado_em IS NOT NULL",
                               {soEndereco.id})
                .value_or(-1),
            1);
  servico_.alternarAtivo(*db_, comFoto.id, false);
  // One number checks two columns: inactive with version 1 gives 0 * 10 + 1 = 1. A row still
  // active would give 11, and a version raised to 2 would give 2.
  EXPECT_EQ(db_->firstIntValue("SELECT ativo * 10 + versao FROM campanhas_propaganda WHERE id = ?", {comFoto.id})
                .value_or(-1),
            1);

  // an end before the start is refused, nothing written
  auto invertida = campanha(QStringLiteral("invertida"));
  // The end is placed 60 seconds before the start. The count that follows shows that the check
  // comes before the write.
  invertida.dataTermino = invertida.dataInicio.addSecs(-60);
  EXPECT_THROW(servico_.salvarCampanha(*db_, invertida), AppException);
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM campanhas_propaganda WHERE id = ?", {invertida.id}).value_or(-1),
            0);
}

// Turns settings into keys, writes them as rows and loads them again through the database. The
// values chosen are those that change on the way: a time that is not a whole minute and a store
// list that is null.
TEST_F(CampanhasTest, SettingsKeysRoundTripThroughTheFile) {
  TelaDescansoConfig c;
  c.tempoInatividadeSeg = 45;
  c.filiaisAplicaveis = QString();
  c.mostrarRelogio = false;
  const QVariantMap chaves = TelaDescansoService::chavesDasConfiguracoes(c);
  EXPECT_EQ(chaves.size(), 11);
  // The minutes are not truncated: 45 seconds gives "1" and 90 gives "2", where whole division
  // would give 0 and 1. A stored 0 would lose the setting for a reader that knows just the minutes
  // key.
  EXPECT_EQ(chaves.value("tela_descanso_tempo_inatividade_min").toString(), QStringLiteral("1"));
  EXPECT_EQ(TelaDescansoService::chavesDasConfiguracoes(TelaDescansoConfig{.tempoInatividadeSeg = 90})
                .value("tela_descanso_tempo_inatividade_min")
                .toString(),
            QStringLiteral("2"));
  // A null store list is written as the word TODAS, and is read back as that word rather than as
  // null.
  EXPECT_EQ(chaves.value("tela_descanso_filiais_aplicaveis").toString(), QStringLiteral("TODAS"));
  for (auto it = chaves.cbegin(); it != chaves.cend(); ++it) {
    // Named so that it lives to the end of the loop body and is still in place while the row is
    // written directly, outside the service.
    const auto preparo = preparoDoTeste();
    db_->rawUpdate("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)", {it.key(), it.value()});
  }
  const TelaDescansoConfig lida = TelaDescansoService::carregarConfiguracoes(*db_);
  // The seconds key is preferred on reading, so 45 returns exactly and is not replaced by the 60
  // that the rounded minutes would give.
  EXPECT_EQ(lida.tempoInatividadeSeg, 45);
  EXPECT_FALSE(lida.mostrarRelogio);
  EXPECT_EQ(lida.filiaisAplicaveis, QStringLiteral("TODAS"));
}
