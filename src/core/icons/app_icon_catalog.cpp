/*
 * Holds the table of icons a user can pick for categories and payment methods, and finds them by
 * id, by alias or by typed text. The rows become a shared list on first use, and the lookups,
 * suggestions and filtered search all walk that list in table order. Search text is compared
 * without case or accents, while group and tab names must match exactly. Favourites and recents
 * are kept in QSettings as lists of ids, which the caller reads and hands to the search.
 */
#include "core/icons/app_icon_catalog.h"

#include <QHash>
#include <QSettings>

#include "core/icons/material_icons.h"
#include <vector>

namespace {

// Raw row of the table, kept as plain literals so that no QString is built before items() is first
// called.
struct Linha {
  const char* id;
  const char* label;
  const char* group;
  // Leave no empty entry, such as one from a trailing comma: the split keeps it, and suggest()
  // would then match the row for every term, since any text contains the empty string.
  const char* keywords;  // comma separated
};

// Row order is visible: results come out in it, suggest() cuts off after its sixth hit, and the
// first row is the default item. Ids must be lower case for findById to match them, and unique,
// since lookups stop at the first hit. They are also what favourites and recents are matched
// against, so renaming one drops it from users' stored lists.
const Linha kLinhas[] = {
    {"local_drink", "Bebidas", "Alimentos", "bebida,bebidas,agua,suco,refrigerante,copo"},
    {"coffee", "Café", "Alimentos", "cafe,cafeteria,expresso,cappuccino,xicara,graos"},
    {"local_bar", "Cerveja / Bar", "Alimentos", "cerveja,chopp,bar,drink,taca,pub,alcool"},
    {"liquor", "Destilados", "Alimentos", "bebida,vodka,whisky,gin,cachaca,garrafa,destilados"},
    {"wine_bar", "Vinho", "Alimentos", "vinho,taca,adega,vinicola,espumante"},
    {"restaurant", "Restaurante", "Alimentos", "restaurante,comida,prato,talheres,refeicao,almoço,jantar"},
    {"fastfood", "Lanches", "Alimentos", "lanche,fastfood,hamburguer,batata frita,refri,podrao"},
    {"lunch_dining", "Hambúrguer", "Alimentos", "hamburguer,burger,carne,bife,artesanal"},
    {"local_pizza", "Pizza", "Alimentos", "pizza,pizzaria,fatia,queijo,calzone,massa"},
    {"bakery_dining", "Padaria / Pão", "Alimentos", "padaria,pao,croissant,trigo,massa,panificadora"},
    {"cake", "Doces / Bolos", "Alimentos", "bolo,doces,confeitaria,torta,festa,aniversario,sobremesa"},
    {"icecream", "Sorvete / Açaí", "Alimentos", "sorvete,acai,picole,gelado,casquinha,sobremesa"},
    {"kebab_dining", "Churrasco / Açougue", "Alimentos", "churrasco,acougue,carne,espetinho,espeto,bife,picanha"},
    {"egg", "Ovos / Feira", "Alimentos", "ovo,ovos,granja,hortifruti,feira,galinha"},
    {"ramen_dining", "Massas / Sopas", "Alimentos", "massa,miojo,ramen,sopa,macarrao,yakisoba"},
    {"set_meal", "Peixes / Frutos do Mar", "Alimentos", "peixe,pescados,frutos do mar,camarao,sushi,peixaria"},
    {"takeout_dining", "Marmitas", "Alimentos", "marmita,quentinha,delivery,entrega,embalagem"},
    {"cookie", "Biscoito / Cookie", "Alimentos", "biscoito,bolacha,cookie,aperitivo,snack"},
    {"water_drop", "Água / Galão", "Alimentos", "agua,galao,mineral,garrafa,hidratacao"},
    {"ac_unit", "Frios / Congelados", "Alimentos",
     "frios,gelado,congelados,neve,sorvete,geladeira,queijo,presunto,refrigerado"},
    {"thermostat", "Temperatura / Frios", "Alimentos", "frios,termometro,temperatura,gelado,refrigerado"},
    {"kitchen", "Refrigeração / Frios", "Alimentos", "geladeira,frios,laticinios,leite,queijo,presunto,refrigerador"},
    {"rice_bowl", "Cereais / Grãos", "Alimentos", "arroz,feijao,graos,cereais,tigela"},
    {"nutrition", "Hortifruti / Frutas", "Alimentos", "frutas,maca,hortifruti,verduras,legumes,saudavel"},
    {"shopping_cart", "Carrinho", "Comércio", "carrinho,compras,pdv,loja,mercado,checkout"},
    {"shopping_bag", "Sacola", "Comércio", "sacola,embalagem,loja,compras,sacoleiro"},
    {"store", "Loja / Mercado", "Comércio", "loja,mercado,mercearia,comercio,estabelecimento"},
    {"storefront", "Vitrine", "Comércio", "vitrine,fachada,boutique,ponto comercial"},
    {"local_offer", "Oferta / Etiqueta", "Comércio", "oferta,promocao,desconto,tag,etiqueta,cupom"},
    {"sell", "Vendas", "Comércio", "venda,etiqueta,preco,valor,promocao"},
    {"inventory_2", "Estoque / Caixas", "Comércio", "estoque,deposito,caixa,papelao,lote,pacote"},
    {"card_giftcard", "Presentes", "Comércio", "presente,brinde,lembrancinha,natal,aniversario"},
    {"receipt_long", "Nota / Recibo", "Comércio", "nota,recibo,nota fiscal,comprovante,fatura,cupom"},
    {"paid", "Dinheiro / Caixa", "Comércio", "dinheiro,pagamento,cifrao,caixa,moeda,financeiro"},
    {"credit_card", "Cartões", "Comércio", "cartao,credito,debito,maquininha,pix"},
    {"qr_code_scanner", "QR Code / Leitor", "Comércio", "qr code,codigo de barras,ean,leitor,scanner"},
    {"loyalty", "Fidelidade", "Comércio", "fidelidade,pontos,cartao fidelidade,desconto"},
    {"star", "Destaques", "Comércio", "destaque,estrela,favoritos,top,vip,especial"},
    {"box", "Embalagens / Pacote", "Comércio", "caixa,embalagem,pacote,produto,caixas"},
    {"home", "Casa", "Casa", "casa,lar,domestico,decoracao"},
    {"chair", "Cadeiras / Móveis", "Casa", "moveis,cadeira,mesa,sofa,decoracao"},
    {"bed", "Cama / Colchão", "Casa", "cama,colchao,travesseiro,quarto,enxoval"},
    {"light", "Lâmpadas / Iluminação", "Casa", "lampada,luz,luminaria,led,iluminacao"},
    {"cleaning_services", "Produtos de Limpeza", "Casa",
     "limpeza,detergente,desinfetante,rodo,vassoura,sabao,spray,cleaning"},
    {"soap", "Sabões / Higiene", "Casa", "sabao,sabonete,detergente,higiene,limpeza"},
    {"directions_car", "Carro / Automotivo", "Transporte", "carro,automotivo,veiculo,auto pecas,oleo"},
    {"two_wheeler", "Moto", "Transporte", "moto,motocicleta,motoboy,capacete,moto pecas"},
    {"pedal_bike", "Bicicleta", "Transporte", "bike,bicicleta,ciclismo,pedal,acessorios bike"},
    {"local_gas_station", "Posto de Gasolina", "Transporte", "gasolina,combustivel,posto,alcool,diesel,oleo"},
    {"car_repair", "Oficina Mecânica", "Transporte", "oficina,mecanico,pneu,alinhamento,reparo"},
    {"local_shipping", "Frete / Entregas", "Transporte", "caminhao,frete,entrega,logistica,transporte"},
    {"medication", "Remédios / Farmácia", "Saúde", "remedio,remedios,farmacia,comprimido,pilula,drogaria"},
    {"health_and_safety", "Saúde", "Saúde", "saude,protecao,plano de saude,hospital,cruz"},
    {"sanitizer", "Álcool / Higiene", "Saúde", "higiene,alcool,sabonete,desinfetante,sabao"},
    {"vaccines", "Vacinas", "Saúde", "vacina,seringa,injecao,laboratorio"},
    {"fitness_center", "Academia / Suplementos", "Saúde", "academia,suplemento,whey,halteres,maromba,fitness"},
    {"spa", "Perfumaria / SPA", "Saúde", "spa,perfume,cosmeticos,creme,hidratante"},
    {"pets", "Pet Shop / Animais", "Animais", "pet,pata,cachorro,cao,gato,racao,veterinario,animais"},
    {"sports_soccer", "Futebol / Esportes", "Esportes", "futebol,bola,esporte,quadra,chuteira"},
    {"sports_basketball", "Basquete", "Esportes", "basquete,bola,quadra,esportes"},
    {"checkroom", "Roupas / Cabide", "Pessoas", "roupa,roupas,cabide,vestuario,camiseta,vestido,moda"},
    {"style", "Moda", "Pessoas", "moda,estilo,grife,etiqueta,tendencia"},
    {"diamond", "Joias / Bijuterias", "Pessoas", "joias,diamante,colar,anel,brinco,ouro,prata"},
    {"dry_cleaning", "Ternos / Alfaiataria", "Pessoas", "terno,camisa,lavanderia,alfaiataria,blazer"},
    {"watch", "Relógio / Acessórios", "Pessoas", "relogio,smartwatch,relogio digital,pulseira"},
    {"person", "Pessoas / Clientes", "Pessoas", "pessoa,cliente,usuario,perfil"},
    {"devices", "Eletrônicos", "Tecnologia", "eletronicos,aparelhos,gadgets,tecnologia"},
    {"smartphone", "Celular", "Tecnologia", "celular,smartphone,telefone,android,iphone,capinha"},
    {"laptop", "Notebook / PC", "Tecnologia", "notebook,pc,computador,macbook,informatica"},
    {"headphones", "Fones", "Tecnologia", "fone,headphones,ouvido,headset,bluetooth,som"},
    {"tv", "Televisão", "Tecnologia", "tv,televisao,monitor,tela,smart tv"},
    {"camera_alt", "Câmera", "Tecnologia", "camera,foto,fotografia,lente,filmadora"},
    {"print", "Impressora", "Tecnologia", "impressora,cartucho,tonner,papel,copia,xerox"},
    {"sports_esports", "Games", "Tecnologia", "games,jogos,controle,pc gamer,nintendo,playstation"},
    {"build", "Ferramentas", "Ferramentas", "ferramenta,ferramentas,chave,martelo,alicate,reparos"},
    {"construction", "Construção", "Ferramentas", "construcao,obra,capacete,reforma,cimento"},
    {"plumbing", "Encanação / Hidráulica", "Ferramentas", "encanamento,hidraulica,torneira,tubo,pvc"},
    {"menu_book", "Livros / Papelaria", "Outros", "livro,papelaria,caderno,caneta,lapis,escola"},
    {"toys", "Brinquedos", "Outros", "brinquedos,infantil,boneca,carrinho,crianca"},
    {"palette", "Artesanato / Pintura", "Outros", "tinta,pintura,artes,artesanato,pincel"},
    {"music_note", "Música", "Outros", "musica,violao,guitarra,instrumento,som"},
    {"eco", "Eco / Orgânicos", "Outros", "eco,organico,folha,sustentavel,planta"},
    {"category", "Geral", "Outros", "geral,categoria,diversos,outro"},
    {"payments", "Dinheiro", "Pagamento", "dinheiro,especie,pagamento,notas,cedulas"},
    {"pix", "PIX", "Pagamento", "pix,chave,instantaneo,transferencia"},
    {"credit_score", "Cartão de Crédito", "Pagamento", "cartao,credito,parcelado"},
    {"account_balance", "Banco / TED", "Pagamento", "banco,ted,doc,conta,transferencia"},
    {"qr_code", "QR Code", "Pagamento", "qr code,qrcode,pix"},
    {"qr_code_2", "QR Code 2", "Pagamento", "qr code,qrcode"},
    {"calendar_month", "Fiado / A Prazo", "Pagamento", "fiado,prazo,agenda,calendario"},
    {"more_horiz", "Outros", "Pagamento", "outros,diversos,mais"},
};

// The installed icon font lacks these two; the nearest glyphs it has stand in.
QString nomeDesenhavel(const QString& id) {
  // Only the glyph name is replaced; the item keeps its own id. getIcon("box") therefore gives
  // "inventory", while "box" remains the key to store and search by.
  if (id == QLatin1String("nutrition")) return QStringLiteral("local_florist");
  if (id == QLatin1String("box")) return QStringLiteral("inventory");
  return id;
}

// Names of the stored settings: changing one makes the lists users already saved unreadable under
// the new name.
const QString kFavoritos = QStringLiteral("app_icons_favorites");
const QString kRecentes = QStringLiteral("app_icons_recents");

// Reads a stored list, giving `padrao` when the key has no valid value or one of an unexpected
// type.
QStringList lerLista(const QString& chave, const QStringList& padrao) {
  const QVariant v = QSettings().value(chave);
  if (!v.isValid()) return padrao;
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) return v.toStringList();
  // QSettings can hand a list of one element back as a plain string, so a lone string is read as a
  // list of one. Without this, a single favourite would be taken for unreadable data.
  if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? QStringList{} : QStringList{v.toString()};
  return padrao;  // unreadable
}

// Replaces the whole list and returns true only if the same list is read back, in the same order.
bool gravarLista(const QString& chave, const QStringList& lista) {
  QSettings prefs;
  prefs.setValue(chave, lista);
  // Pushes the change out before the check below reads it through a second QSettings object.
  prefs.sync();
  // read back: status() reports failures that did not happen on some set-ups
  return QSettings().value(chave).toStringList() == lista;
}

}  // namespace

namespace AppIconCatalog {

// Converted once; the reference stays valid until the program ends, so callers may keep it but
// share one list.
const QList<AppIconItem>& items() {
  static const QList<AppIconItem> lista = [] {
    QList<AppIconItem> out;
    for (const Linha& l : kLinhas) {
      const QString id = QString::fromLatin1(l.id);
      // Ids are plain ASCII, but labels and groups carry accents and must be decoded as UTF-8. The
      // last field is the name to draw, which differs from the id for two rows.
      out.append({id, QString::fromUtf8(l.label), QString::fromUtf8(l.keywords).split(QLatin1Char(',')),
                  QString::fromUtf8(l.group), nomeDesenhavel(id)});
    }
    return out;
  }();
  return lista;
}

const QList<std::pair<QString, QString>>& chips() {
  static const QList<std::pair<QString, QString>> c{
      {QStringLiteral("Todos"), QStringLiteral("grid_view")},
      {QStringLiteral("Alimentos"), QStringLiteral("bakery_dining")},
      {QStringLiteral("Comércio"), QStringLiteral("store")},
      {QStringLiteral("Casa"), QStringLiteral("home")},
      {QStringLiteral("Transporte"), QStringLiteral("local_shipping")},
      {QStringLiteral("Saúde"), QStringLiteral("health_and_safety")},
      {QStringLiteral("Animais"), QStringLiteral("pets")},
      {QStringLiteral("Esportes"), QStringLiteral("sports_soccer")},
      {QStringLiteral("Pessoas"), QStringLiteral("person")},
      {QStringLiteral("Tecnologia"), QStringLiteral("devices")},
  };
  return c;
}

// The first row, "local_drink". The table must not be empty, since first() requires an element.
const AppIconItem& itemPadrao() { return items().first(); }

QString glyphFallback() { return QStringLiteral("help_outline"); }

// Matches ids only, ignoring case and outer spaces. Aliases are not considered: "dinheiro" gives
// nullopt here, although getIcon draws it as "payments".
std::optional<AppIconItem> findById(const QString& key) {
  const QString k = key.trimmed().toLower();
  for (const AppIconItem& i : items())
    if (i.id == k) return i;
  return std::nullopt;
}

// Gives a glyph name for any key: an id from the table first, then an alias, then the fallback.
// "box" gives "inventory", "cash" gives "payments", and an unknown or empty key gives
// "help_outline".
QString getIcon(const QString& key) {
  const QString k = key.trimmed().toLower();
  for (const AppIconItem& i : items())
    if (i.id.toLower() == k) return i.glyphName;
  // Consulted only after the ids, so an alias spelled like an id would have no effect. The targets
  // are glyph names and need not be ids: "keyboard_control" is not in the table. Keys are compared
  // without accent folding, so they match only as written here.
  static const QHash<QString, QString> aliases = [] {
    QHash<QString, QString> a;
    const std::vector<std::pair<const char*, std::vector<const char*>>> linhas = {
        {"payments", {"dinheiro", "cash", "money"}},
        {"credit_card", {"debito", "cartao", "cartao_debito"}},
        {"credit_score", {"credito", "cartao_credito"}},
        {"card_giftcard", {"vale", "voucher", "alimentacao", "refeicao"}},
        {"account_balance", {"banco", "ted", "doc", "transferencia"}},
        {"qr_code", {"qrcode"}},
        {"calendar_month", {"prazo", "a_prazo", "fiado"}},
        {"keyboard_control", {"outros", "outro"}},
    };
    for (const auto& [glifo, chaves] : linhas)
      for (const char* c : chaves) a.insert(QString::fromLatin1(c), QString::fromLatin1(glifo));
    return a;
  }();
  return aliases.value(k, glyphFallback());
}

// Goes through getIcon, so an unknown key asks for the fallback's glyph rather than its own name.
QString glyph(const QString& key) { return MaterialIcons::glyph(getIcon(key)); }

}  // namespace AppIconCatalog

namespace AppIconSearch {

// Folds text for comparison, so that "Açaí" and "acai" meet. Both sides of a comparison must pass
// through here, as the table's labels and groups keep their accents.
QString normalize(const QString& text) {
  // The two strings are read at the same index: a letter added to one needs its replacement at the
  // same position in the other, or the letters after it map wrongly. Lower-case forms are enough
  // because the text is lowered first.
  static const QString de = QStringLiteral("àáâãäåòóôõöøèéêëçìíîïùúûüñÿšž");
  static const QString para = QStringLiteral("aaaaaaooooooeeeeciiiiuuuunysz");
  QString t = text.toLower().trimmed();
  for (QChar& c : t) {
    const qsizetype i = de.indexOf(c);
    if (i >= 0) c = para.at(i);
  }
  return t;
}

// Proposes up to six icons for a name being typed, in table order and not by closeness. A blank
// term gives none; without that check it would match the first six rows.
QList<AppIconItem> suggest(const QString& term) {
  const QString t = normalize(term);
  QList<AppIconItem> out;
  if (t.isEmpty()) return out;
  for (const AppIconItem& i : AppIconCatalog::items()) {
    bool ok = normalize(i.label).contains(t) || normalize(i.group).contains(t);
    for (const QString& k : i.keywords) {
      if (ok) break;
      const QString nk = normalize(k);
      // Tested both ways, so a longer name still finds its icon: "Suco de uva" contains the
      // keyword "suco" and suggests "local_drink", though no keyword contains the whole term.
      ok = nk.contains(t) || t.contains(nk);
    }
    if (ok) out.append(i);
    // Checked after each row, which adds one item at most, so the list cannot pass six.
    if (out.size() == 6) break;
  }
  return out;
}

// Filters the table by tab, then by text; an item must pass both. Results keep table order, so on
// the "Recentes" tab the latest icon is not necessarily first.
QList<AppIconItem> search(const QString& query, const QString& category, const QString& tab,
                          const QStringList& favorites, const QStringList& recents) {
  const QString q = normalize(query);
  QList<AppIconItem> out;
  for (const AppIconItem& i : AppIconCatalog::items()) {
    if (tab == QLatin1String("Favoritos") && !favorites.contains(i.id)) continue;
    if (tab == QLatin1String("Recentes") && !recents.contains(i.id)) continue;
    if (tab == QLatin1String("Todos") && category != QLatin1String("Todos") && i.group != category) continue;
    if (!q.isEmpty()) {
      // Unlike suggest(), this also looks in the id, and a keyword must contain the query, not the
      // reverse: "suco de uva" finds nothing here. An empty query skips the test and keeps the
      // item.
      bool ok = normalize(i.label).contains(q) || normalize(i.id).contains(q) || normalize(i.group).contains(q);
      for (const QString& k : i.keywords) ok = ok || normalize(k).contains(q);
      if (!ok) continue;
    }
    out.append(i);
  }
  return out;
}

}  // namespace AppIconSearch

namespace AppIconRepository {

QStringList getFavorites() { return lerLista(kFavoritos, {}); }

// Until a list is stored, five common icons are returned so that the tab is not empty.
QStringList getRecents() {
  return lerLista(kRecentes, {QStringLiteral("shopping_cart"), QStringLiteral("local_drink"),
                              QStringLiteral("bakery_dining"), QStringLiteral("inventory_2"), QStringLiteral("paid")});
}

void addRecent(const QString& key) {
  // the defaults are only shown until something is confirmed
  QStringList r = lerLista(kRecentes, {});
  // Removed before it is put in front, so a repeated key moves instead of appearing twice: c added
  // to [a, b, c] gives [c, a, b]. The key is stored as given and search() compares it exactly, so
  // pass the id as the table spells it.
  r.removeAll(key);
  // The newest goes first, so the trimming below drops the oldest: an eleventh key pushes out the
  // last one.
  r.prepend(key);
  while (r.size() > 10) r.removeLast();
  gravarLista(kRecentes, r);
}

// Adds the key if absent, otherwise removes it. True means it is now a stored favourite; false
// means it was removed or the write could not be confirmed.
bool toggleFavorite(const QString& key) {
  QStringList f = getFavorites();
  const bool agora = !f.contains(key);
  if (agora)
    f.append(key);
  else
    f.removeAll(key);
  // The write must stay on the left of &&: with `agora` first, a removal would short-circuit and
  // not be saved.
  return gravarLista(kFavoritos, f) && agora;
}

}  // namespace AppIconRepository
