/*
 * Assembles the full-load answer by asking the row reader it is given for each list and packing
 * the results into one JSON object. Every read uses the same cursor that goes out as
 * "initial_cursor", so all lists stand at one point of the log. Sales are read first and completed
 * with items and payments logged on their own. No state is kept between calls.
 */
#include "doubles/central_server_sync_bootstrap_legado.h"

#include <map>

namespace CentralServerBootstrapLegado {

namespace {

// A numeric id becomes its JSON text, so 7 and "7" are one key. Rows without a usable id share the
// empty key, so in lista only the last of them remains.
std::string idDe(const Json& linha) {
  if (!linha.contains("id")) return {};
  const Json& v = linha["id"];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.dump();
  return {};
}

// The rows of every change-log entity that stands for the list, each id once (the later
// entity's row wins), in the order the ids first appeared.
Json lista(const LinhasDoLog& linhas, std::int64_t cursor, std::initializer_list<const char*> entidades) {
  std::vector<std::string> ordem;
  std::map<std::string, Json> porId;
  for (const char* e : entidades) {
    for (const Json& l : linhas(e, cursor)) {
      const std::string id = idDe(l);
      // The position is fixed at first sight while the row is overwritten: ids 1, 2 followed by 2,
      // 3 give 1, 2, 3, with 2 taken from the second entity.
      if (!porId.count(id)) ordem.push_back(id);
      porId[id] = l;
    }
  }
  Json out = Json::array();
  for (const std::string& id : ordem) out.push_back(porId[id]);
  return out;
}

// Lines a sale did not carry inside itself, from the entity of its own.
void anexarFilhos(Json& vendas, const Json& filhos, const char* chave, const char* outraChave) {
  std::map<std::string, Json> porVenda;
  for (const Json& f : filhos) {
    if (!f.contains("venda_id") || !f["venda_id"].is_string()) continue;
    auto& l = porVenda[f["venda_id"].get<std::string>()];
    if (l.is_null()) l = Json::array();
    l.push_back(f);
  }
  for (Json& v : vendas) {
    // A sale that has either key, even with an empty list, keeps its own lines, so none are
    // doubled.
    if (v.contains(chave) || v.contains(outraChave)) continue;
    const auto it = porVenda.find(idDe(v));
    // A sale without separate lines gets no key at all, not an empty list.
    if (it != porVenda.end()) v[chave] = it->second;
  }
}

}  // namespace

Json resposta(const LinhasDoLog& linhas, std::int64_t cursor) {
  Json vendas = lista(linhas, cursor, {"vendas"});
  anexarFilhos(vendas, lista(linhas, cursor, {"venda_itens"}), "itens", "items");
  anexarFilhos(vendas, lista(linhas, cursor, {"venda_pagamentos"}), "pagamentos", "payments");
  return {{"sucesso", true},
          {"categorias", lista(linhas, cursor, {"categorias"})},
          {"produtos", lista(linhas, cursor, {"produtos"})},
          {"clientes", lista(linhas, cursor, {"clientes"})},
          {"formas_pagamento", lista(linhas, cursor, {"formas_pagamento"})},
          {"usuarios", lista(linhas, cursor, {"usuarios"})},
          {"caixas", lista(linhas, cursor, {"caixas"})},
          {"vendas", vendas},
          {"product_images", lista(linhas, cursor, {"produto_imagens", "product_images"})},
          {"payment_integrations", lista(linhas, cursor, {"pagamento_integracoes", "payment_integrations"})},
          {"payment_terminals", lista(linhas, cursor, {"pagamento_terminais", "payment_terminals"})},
          {"initial_cursor", cursor}};
}

}  // namespace CentralServerBootstrapLegado
