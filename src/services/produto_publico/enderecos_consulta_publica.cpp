/*
 * Builds the set of service addresses by laying stored settings over the defaults in the struct's
 * member initialisers.
 */
#include "services/produto_publico/enderecos_consulta_publica.h"

#include "repositories/configuracao_repository.h"

EnderecosConsultaPublica EnderecosConsultaPublica::daConfiguracao(const QVariantMap& c) {
  EnderecosConsultaPublica e;
  // Slashes at the end go because callers append paths that begin with one: "relay//" becomes
  // "relay". A value of only blanks or slashes ends up empty and keeps the default.
  auto ler = [&](const QString& chave, QString& destino) {
    QString v = c.value(chave).toString().trimmed();
    while (v.endsWith(QLatin1Char('/'))) v.chop(1);
    if (!v.isEmpty()) destino = v;
  };
  ler(kChaveDuckDuckGo, e.duckDuckGo);
  ler(kChaveDuckDuckGoFormulario, e.duckDuckGoFormulario);
  ler(kChaveYahoo, e.yahoo);
  ler(kChaveOpenFoodFacts, e.openFoodFacts);
  ler(kChaveBing, e.bing);
  ler(kChaveWikimedia, e.wikimedia);
  return e;
}

EnderecosConsultaPublica EnderecosConsultaPublica::carregar(const std::shared_ptr<Database>& database) {
  const ConfiguracaoRepository repo = database ? ConfiguracaoRepository(database) : ConfiguracaoRepository();
  return daConfiguracao(repo.getAll());
}
