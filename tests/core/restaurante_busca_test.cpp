// The restaurant's catalogue search, typed as the waiter types: accents and case aside.
#include "services/restaurante/restaurante_atendimento.h"

#include <gtest/gtest.h>

#include <QVariantMap>

TEST(RestauranteBusca, FindsTheCatalogueWithOrWithoutAccents) {
  const QVariantMap cafe{{QStringLiteral("descricao"), QStringLiteral("Café Expresso")},
                         {QStringLiteral("codigo_interno"), QStringLiteral("B-12")}};
  const struct {
    const char* busca;
    bool acha;
  } casos[] = {{"cafe", true}, {"CAFÉ", true}, {"expresso", true}, {"b-12", true}, {"", true}, {"chá", false}};
  for (const auto& c : casos)
    EXPECT_EQ(RestauranteAtendimento::passaBusca(QString::fromUtf8(c.busca), cafe), c.acha) << c.busca;
}
