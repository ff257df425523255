// The idle screen's settings, campaign times and the date in words.
#include "services/pdv/tela_descanso_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHash>

namespace {

TelaDescansoConfig lerTelaDescanso(const QHash<QString, QString>& salvos) {
  return TelaDescansoService::carregarConfiguracoes([&](const QString& k) -> std::optional<QString> {
    return salvos.contains(k) ? std::optional<QString>(salvos.value(k)) : std::nullopt;
  });
}

}  // namespace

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

  const auto padrao = lerTelaDescanso({});
  EXPECT_TRUE(padrao.ativo);
  EXPECT_FALSE(padrao.sobreporLogoPropaganda);
  EXPECT_EQ(padrao.mensagemBoasVindas, QStringLiteral("Qualidade e economia para você!"));

  const auto c = lerTelaDescanso({{"tela_descanso_empresa_ativa", "0"},
                                  {"tela_descanso_mostrar_relogio", "false"},
                                  {"tela_descanso_sobrepor_logo_propaganda", "true"},
                                  {"tela_descanso_sobrepor_relogio_propaganda", "1"}});
  EXPECT_FALSE(c.ativo);
  EXPECT_TRUE(c.mostrarRelogio);           // only "0" turns it off
  EXPECT_FALSE(c.sobreporLogoPropaganda);  // only "1" turns it on
  EXPECT_TRUE(c.sobreporRelogioPropaganda);
}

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
