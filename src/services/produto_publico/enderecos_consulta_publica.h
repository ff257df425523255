#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class Database;

// Base addresses of the public product services, from the settings (a key left empty
// keeps the public address). Tests and stores behind a relay point them elsewhere.
struct EnderecosConsultaPublica {
  QString duckDuckGo = QStringLiteral("https://html.duckduckgo.com");
  QString duckDuckGoFormulario = QStringLiteral("https://duckduckgo.com");
  QString yahoo = QStringLiteral("https://br.search.yahoo.com");
  QString openFoodFacts = QStringLiteral("https://world.openfoodfacts.org");
  QString bing = QStringLiteral("https://www.bing.com");
  QString wikimedia = QStringLiteral("https://commons.wikimedia.org");

  static inline const QString kChaveDuckDuckGo = QStringLiteral("consulta_publica_duckduckgo_url");
  static inline const QString kChaveDuckDuckGoFormulario = QStringLiteral("consulta_publica_duckduckgo_form_url");
  static inline const QString kChaveYahoo = QStringLiteral("consulta_publica_yahoo_url");
  static inline const QString kChaveOpenFoodFacts = QStringLiteral("consulta_publica_openfoodfacts_url");
  static inline const QString kChaveBing = QStringLiteral("consulta_publica_bing_url");
  static inline const QString kChaveWikimedia = QStringLiteral("consulta_publica_wikimedia_url");

  static EnderecosConsultaPublica daConfiguracao(const QVariantMap& configuracoes);
  // The settings of `database` (the process-wide one when null).
  static EnderecosConsultaPublica carregar(const std::shared_ptr<Database>& database = nullptr);
};
