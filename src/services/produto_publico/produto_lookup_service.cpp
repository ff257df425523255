#include "services/produto_publico/produto_lookup_service.h"

#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "core/utils/log.h"
#include "platform/http_fetch.h"
#include "services/produto_publico/image_search_service.h"

namespace {

using RE = QRegularExpression;
constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;
constexpr auto kDot = QRegularExpression::DotMatchesEverythingOption;
// result blocks read from one page; a real page has a few dozen
constexpr int kMaxBlocos = 60;

QList<std::pair<QByteArray, QByteArray>> cabecalhosPagina() {
  return {{"User-Agent",
           "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 "
           "Safari/537.36"},
          {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8"},
          {"Accept-Language", "pt-BR,pt;q=0.9,en-US;q=0.8,en;q=0.7"}};
}

HttpFetch::Result pedirPagina(const QString& url, int timeoutMs, std::optional<QByteArray> form = std::nullopt) {
  HttpFetch::Request r;
  r.url = url;
  r.headers = cabecalhosPagina();
  r.timeoutMs = timeoutMs;
  r.maxBodyBytes = ImageSearchService::kLimitePagina;
  r.formBody = std::move(form);
  return HttpFetch::send(r);
}

QString grupo(const RE& re, const QString& s) {
  const auto m = re.match(s);
  return m.hasMatch() ? m.captured(1) : QString();
}

QString semTags(QString s) {
  static const RE tag(QStringLiteral("<[^>]*>"));
  return s.remove(tag).trimmed();
}

std::optional<QString> opcionalNaoVazio(const QString& s) {
  return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

QString ncmDoTexto(const QString& s) {
  static const RE ncm(QStringLiteral("NCM:?\\s*([\\d\\.]+)"));
  return grupo(ncm, s).trimmed();
}

ProdutoPublicInfo montar(const QString& nome, const std::optional<QString>& ncm, const QString& extra,
                         const QString& fonte) {
  ProdutoPublicInfo p;
  p.descricao = ProdutoLookupService::formatarTextoDescricao(nome);
  p.marca = ProdutoLookupService::deduzirMarca(nome);
  p.ncm = ncm;
  p.categoria = ProdutoLookupService::deduzirCategoria(nome, extra);
  p.unidade = ProdutoLookupService::deduzirUnidade(nome);
  p.fonte = fonte;
  return p;
}

QString digitosDoCodigo(const QString& s) {
  QString d;
  for (const QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
  return d;
}

}  // namespace

ProdutoLookupService::ProdutoLookupService(EnderecosConsultaPublica enderecos) : e_(std::move(enderecos)) {}

std::optional<ProdutoPublicInfo> ProdutoLookupService::consultarCodigoBarras(const QString& codigo) const {
  const QString digitos = digitosDoCodigo(codigo);
  if (digitos.size() < 7 || digitos.size() > 14) return std::nullopt;

  std::optional<ProdutoPublicInfo> reunido;
  if (auto web = consultarWebEan(digitos); web && !web->descricao.isEmpty()) reunido = web;

  std::optional<ProdutoPublicInfo> off;
  try {
    off = consultarOpenFoodFacts(digitos);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProdutoLookup] Erro OpenFoodFacts: %1").arg(QString::fromUtf8(e.what())));
  }
  if (off && !off->descricao.isEmpty()) {
    if (!reunido) {
      reunido = *off;
      reunido->ncm.reset();
      reunido->fonte = QStringLiteral("Open Food Facts");
    } else if (!reunido->foto) {
      reunido->foto = off->foto;
    }
  }
  if (!reunido) return std::nullopt;

  if (!reunido->foto) {
    try {
      const auto imagens = ImageSearchService(e_).buscarImagens(reunido->descricao + QLatin1Char(' ') + digitos);
      if (!imagens.isEmpty()) reunido->foto = imagens.first().url;
    } catch (const std::exception&) {
    }
  }

  reunido->descricao = formatarTextoDescricao(reunido->descricao);
  if (reunido->categoria.isEmpty()) reunido->categoria = deduzirCategoria(reunido->descricao, {});
  if (reunido->unidade.isEmpty()) reunido->unidade = deduzirUnidade(reunido->descricao);
  return reunido;
}

std::optional<ProdutoPublicInfo> ProdutoLookupService::consultarWebEan(const QString& digitos) const {
  try {
    if (auto r = consultarDuckDuckGo(digitos); r && !r->descricao.isEmpty()) return r;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProdutoLookup] Erro DuckDuckGo EAN: %1").arg(QString::fromUtf8(e.what())));
  }
  try {
    if (auto r = consultarYahoo(digitos); r && !r->descricao.isEmpty()) return r;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProdutoLookup] Erro Yahoo EAN: %1").arg(QString::fromUtf8(e.what())));
  }
  return std::nullopt;
}

std::optional<ProdutoPublicInfo> ProdutoLookupService::consultarDuckDuckGo(const QString& digitos) const {
  auto r = pedirPagina(e_.duckDuckGo + QStringLiteral("/html/?q=") + digitos, 5000);
  if (!r.error.isEmpty() || r.status != 200 || r.body.isEmpty()) {
    r = pedirPagina(e_.duckDuckGoFormulario + QStringLiteral("/html/"), 5000, QByteArray("q=") + digitos.toLatin1());
  }
  if (r.status != 200 || r.body.isEmpty()) return std::nullopt;
  const QString body = QString::fromUtf8(r.body);

  static const RE bloco(QStringLiteral("<div class=\"result results_links[^\"]*\"[^>]*>(.*?)</div>\\s*</div>"), kDot);
  static const RE titulo(QStringLiteral("<h2 class=\"result__title\">\\s*<a[^>]+class=\"result__a\"[^>]*>(.*?)</a>"),
                         kDot);
  static const RE link(QStringLiteral("<a[^>]+class=\"result__a\"[^>]+href=\"([^\"]+)\""), kDot);
  static const RE snippet(QStringLiteral("<a class=\"result__snippet\"[^>]*>(.*?)</a>"), kDot);
  static const RE uddg(QStringLiteral("uddg=([^&]+)"));
  static const RE slugRe(QStringLiteral("/produtos/\\d+-([a-z0-9\\-]+)"), kCi);
  static const RE ncmLink(QStringLiteral("/ncms/(\\d+)"), kCi);
  static const RE loja(QStringLiteral("\\s*[\\-|–|—|:|\\|]\\s*(Covabra|Amazon|Savegnago|Supernovaera|Cosmos|Drogal|"
                                      "Mercari|Atacadão|Savegnago|Pouchland|Carrefour|Extra|Pão de Açúcar).*$"),
                       kCi);
  static const RE gtin(QStringLiteral("\\s*-\\s*Gtin/Ean.*$"), kCi);
  static const RE espacos(QStringLiteral("\\s+"));
  const RE oCodigo(QStringLiteral("\\b") + digitos + QStringLiteral("\\b"));

  QString nome;
  QString extra;
  std::optional<QString> ncm;
  QString fonte;
  QString tituloAceito;
  QString snippetAceito;
  int n = 0;
  for (auto it = bloco.globalMatch(body); it.hasNext() && n < kMaxBlocos; ++n) {
    const QString b = it.next().captured(1);
    QString t = semTags(grupo(titulo, b));
    QString l = grupo(link, b).trimmed();
    QString s = semTags(grupo(snippet, b));
    if (l.contains(QLatin1String("uddg="))) l = QUrl::fromPercentEncoding(grupo(uddg, l).toUtf8());
    t = decodeHtmlEntities(t);
    s = decodeHtmlEntities(s);

    if (l.contains(kHostCatalogo + QStringLiteral("/produtos/"))) {
      const auto m = slugRe.match(l);
      if (m.hasMatch()) {
        const QString slug = m.captured(1).replace(QLatin1Char('-'), QLatin1Char(' ')).trimmed();
        if (slug.size() >= 4) {
          nome = slug;
          QString achado = ncmDoTexto(s);
          if (achado.isEmpty()) achado = grupo(ncmLink, l).trimmed();
          ncm = opcionalNaoVazio(achado);
          extra = s;
          fonte = QStringLiteral("Bluesoft Cosmos");
          break;
        }
      }
    }
    if (tituloAceito.isEmpty()) {
      QString c = t;
      c.remove(loja);
      c.remove(gtin);
      c.remove(oCodigo);
      c = c.replace(espacos, QStringLiteral(" ")).trimmed();
      const QString lower = c.toLower();
      const bool recusado = c.size() < 5 || lower.contains(QLatin1String("buy")) ||
                            lower.contains(QLatin1String("mercari")) || lower.contains(QLatin1String("sign-in")) ||
                            lower.contains(QLatin1String("not found")) || lower.contains(QLatin1String("google drive"));
      if (!recusado) {
        tituloAceito = c;
        snippetAceito = s;
      }
    }
  }
  if (nome.isEmpty() && !tituloAceito.isEmpty()) {
    nome = tituloAceito;
    extra = snippetAceito;
    ncm.reset();
    fonte = QStringLiteral("Catálogo Web EAN");
  }
  if (nome.isEmpty()) return std::nullopt;
  return montar(nome, ncm, extra, fonte);
}

std::optional<ProdutoPublicInfo> ProdutoLookupService::consultarYahoo(const QString& digitos) const {
  const auto r = pedirPagina(e_.yahoo + QStringLiteral("/search?p=") + digitos, 4000);
  if (r.status != 200) return std::nullopt;
  const QString body = QString::fromUtf8(r.body);

  static const RE bloco(QStringLiteral("<div[^>]*class=\"[^\"]*\\balgo\\b[^\"]*\"[^>]*>(.*?)</div>\\s*</li>"), kDot);
  static const RE titulo(QStringLiteral("<h3[^>]*>(.*?)</h3>"), kDot);
  static const RE link(QStringLiteral("<a[^>]*href=\"([^\"]+)\""), kDot);
  static const RE snippet(QStringLiteral("<div[^>]*class=\"[^\"]*\\bcompText\\b[^\"]*\"[^>]*>(.*?)</div>"), kDot);
  static const RE separadores(
      QStringLiteral("\\s*-\\s*GTIN/EAN|\\s*-\\s*Cadastro|\\s*-\\s*Cosmos|\\s*\\|\\s*|\\s*–\\s*"), kCi);
  static const RE digitosIniciais(QStringLiteral("^\\d+\\s*"));
  const RE doSnippet(QStringLiteral("^(.*?)\\s*GTIN/EAN:?\\s*") + digitos, kCi);
  const RE inicio(QStringLiteral("^") + digitos + QStringLiteral("\\s*"));
  const RE fim(QStringLiteral("\\s*") + digitos + QStringLiteral("$"));
  const QString rotuloCatalogo = kHostCatalogo.section(QLatin1Char('.'), 0, 1);

  int n = 0;
  for (auto it = bloco.globalMatch(body); it.hasNext() && n < kMaxBlocos; ++n) {
    const QString b = it.next().captured(1);
    const QString t = decodeHtmlEntities(semTags(grupo(titulo, b)));
    const QString l = grupo(link, b);
    const QString s = decodeHtmlEntities(semTags(grupo(snippet, b)));
    if (!l.contains(digitos) && !t.contains(digitos) && !s.contains(digitos)) continue;
    const std::optional<QString> ncm = opcionalNaoVazio(ncmDoTexto(s));

    QString nome = grupo(doSnippet, s).trimmed();
    if (nome.size() < 3 || nome.toLower().contains(QLatin1String("http"))) nome.clear();
    if (nome.isEmpty()) {
      QString c = t;
      if (c.contains(QStringLiteral("›"))) c = c.section(QStringLiteral("›"), -1).trimmed();
      c.remove(inicio);
      c.remove(fim);
      c = c.split(separadores).value(0).trimmed();
      c.remove(digitosIniciais);
      c = c.trimmed();
      if (c.size() >= 3) nome = c;
    }
    if (nome.isEmpty()) continue;
    const bool catalogo = l.contains(rotuloCatalogo) || t.contains(rotuloCatalogo);
    return montar(nome, ncm, s, catalogo ? QStringLiteral("Bluesoft Cosmos") : QStringLiteral("Catálogo Web EAN"));
  }
  return std::nullopt;
}

std::optional<ProdutoPublicInfo> ProdutoLookupService::consultarOpenFoodFacts(const QString& digitos) const {
  const auto r =
      pedirPagina(e_.openFoodFacts + QStringLiteral("/api/v2/product/") + digitos + QStringLiteral(".json"), 4000);
  if (r.status != 200) return std::nullopt;
  const auto j = nlohmann::ordered_json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
  if (!j.is_object() || !j.contains("status") || !j["status"].is_number() || j["status"].get<double>() != 1 ||
      !j.contains("product") || !j["product"].is_object()) {
    return std::nullopt;
  }
  const auto& p = j["product"];
  auto campo = [&](const char* k) -> std::optional<QString> {
    const auto it = p.find(k);
    if (it == p.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("campo inesperado: ") + k);
    return QString::fromStdString(it->get<std::string>());
  };
  QString nome;
  for (const char* k : {"product_name_pt", "product_name", "generic_name_pt", "generic_name"}) {
    if (const auto v = campo(k); v && !v->trimmed().isEmpty()) {
      nome = v->trimmed();
      break;
    }
  }
  const auto marcas = campo("brands");
  const std::optional<QString> marca =
      marcas ? std::optional<QString>(marcas->section(QLatin1Char(','), 0, 0).trimmed()) : std::nullopt;
  const auto qtd = campo("quantity");
  const std::optional<QString> quantidade = qtd ? std::optional<QString>(qtd->trimmed()) : std::nullopt;
  std::optional<QString> foto;
  for (const char* k : {"image_front_url", "image_url", "image_small_url"}) {
    if (const auto v = campo(k); v && !v->isEmpty()) {
      foto = v;
      break;
    }
  }
  const QString categorias = campo("categories").value_or(QString());
  if (nome.isEmpty() && !foto) return std::nullopt;
  if (marca && !marca->isEmpty() && !nome.toLower().contains(marca->toLower()))
    nome = (nome + QLatin1Char(' ') + *marca).trimmed();
  if (quantidade && !quantidade->isEmpty() && !nome.toLower().contains(quantidade->toLower()))
    nome = (nome + QLatin1Char(' ') + *quantidade).trimmed();

  ProdutoPublicInfo info;
  info.descricao = formatarTextoDescricao(nome);
  info.marca = marca && !marca->isEmpty() ? marca : std::nullopt;
  info.categoria = deduzirCategoria(nome, categorias);
  info.unidade = deduzirUnidade(nome);
  info.foto = foto;
  info.fonte = QStringLiteral("Open Food Facts");
  return info;
}

QString ProdutoLookupService::formatarTextoDescricao(const QString& texto) {
  if (texto.isEmpty()) return texto;
  static const RE info(QStringLiteral("^Informações do produto:\\s*-?"), kCi);
  static const RE encontre(QStringLiteral("^Encontre informações sobre o produto\\s+"), kCi);
  static const RE espacos(QStringLiteral("\\s+"));
  static const RE numeroUnidade(QStringLiteral("^\\d+[a-zA-Z]+$"));
  static const QStringList minusculas = {
      QStringLiteral("de"),  QStringLiteral("do"),  QStringLiteral("da"), QStringLiteral("dos"), QStringLiteral("das"),
      QStringLiteral("em"),  QStringLiteral("no"),  QStringLiteral("na"), QStringLiteral("nos"), QStringLiteral("nas"),
      QStringLiteral("com"), QStringLiteral("sem"), QStringLiteral("e"),  QStringLiteral("a"),   QStringLiteral("o"),
      QStringLiteral("ao"),  QStringLiteral("aos")};
  static const QStringList siglas = {QStringLiteral("ltda"), QStringLiteral("sa"),  QStringLiteral("me"),
                                     QStringLiteral("epp"),  QStringLiteral("mei"), QStringLiteral("ncm"),
                                     QStringLiteral("cnpj"), QStringLiteral("cpf"), QStringLiteral("ml"),
                                     QStringLiteral("kg"),   QStringLiteral("gr"),  QStringLiteral("mg"),
                                     QStringLiteral("cm"),   QStringLiteral("mm"),  QStringLiteral("un"),
                                     QStringLiteral("cx"),   QStringLiteral("fd")};
  QString t = texto;
  t.remove(info);
  t.remove(encontre);
  QStringList palavras;
  for (const QString& w : t.trimmed().split(espacos, Qt::SkipEmptyParts)) {
    const QString lower = w.toLower();
    if (minusculas.contains(lower)) {
      palavras.append(lower);
    } else if (numeroUnidade.match(w).hasMatch() || siglas.contains(lower)) {
      palavras.append(w.toUpper());
    } else {
      palavras.append(w.left(1).toUpper() + w.mid(1).toLower());
    }
  }
  return palavras.join(QLatin1Char(' '));
}

QString ProdutoLookupService::decodeHtmlEntities(const QString& texto) {
  static const std::pair<const char*, const char*> kEntidades[] = {
      {"&Eacute;", "É"}, {"&eacute;", "é"}, {"&Aacute;", "Á"}, {"&aacute;", "á"}, {"&Iacute;", "Í"}, {"&iacute;", "í"},
      {"&Oacute;", "Ó"}, {"&oacute;", "ó"}, {"&Uacute;", "Ú"}, {"&uacute;", "ú"}, {"&Atilde;", "Ã"}, {"&atilde;", "ã"},
      {"&Otilde;", "Õ"}, {"&otilde;", "õ"}, {"&Ccedil;", "Ç"}, {"&ccedil;", "ç"}, {"&Acirc;", "Â"},  {"&acirc;", "â"},
      {"&Ecirc;", "Ê"},  {"&ecirc;", "ê"},  {"&Ocirc;", "Ô"},  {"&ocirc;", "ô"},  {"&quot;", "\""},  {"&#x27;", "'"},
      {"&amp;", "&"},    {"&nbsp;", " "}};
  QString t = texto;
  for (const auto& [de, para] : kEntidades) t.replace(QString::fromUtf8(de), QString::fromUtf8(para));
  return t;
}

QString ProdutoLookupService::deduzirUnidade(const QString& texto) {
  const QString t = texto.toLower();
  auto tem = [&](std::initializer_list<const char*> l) {
    for (const char* s : l)
      if (t.contains(QString::fromUtf8(s))) return true;
    return false;
  };
  static const RE gramas(QStringLiteral("\\b\\d+\\s*g\\b|\\b\\d+\\s*gr\\b"));
  static const RE litros(QStringLiteral("\\b\\d+\\s*ml\\b|\\b\\d+\\s*l\\b"));
  if (tem({"pacote", "pct", "saco"}) || gramas.match(t).hasMatch()) return QStringLiteral("PCT - Pacote");
  if (tem({"caixa", " cx "}) || t.startsWith(QLatin1String("cx "))) return QStringLiteral("CX - Caixa");
  if (tem({"fardo", " fd "}) || t.startsWith(QLatin1String("fd "))) return QStringLiteral("FD - Fardo");
  if (tem({"frasco", "borrifador", "spray", "tubo", "pote", "sachê", "sache", "lata", "latinha"}) ||
      litros.match(t).hasMatch())
    return QStringLiteral("UN - Unidade");
  if (tem({"quilo", "kg"})) return QStringLiteral("KG - Quilograma");
  if (tem({"metro", " mt ", " m "})) return QStringLiteral("M - Metro");
  return QStringLiteral("UN - Unidade");
}

std::optional<QString> ProdutoLookupService::deduzirMarca(const QString& texto) {
  static const char* const kMarcas[] = {
      "Bom Ar",    "Coca-Cola", "Coca Cola",   "Nestlé",    "Nestle",       "Ypê",        "Ype",        "Omo",
      "Colgate",   "Bauducco",  "Ambev",       "Sadia",     "Perdigão",     "Perdigao",   "Danone",     "Rexona",
      "Nivea",     "Dove",      "P&G",         "Unilever",  "Reckitt",      "Sanol",      "Veja",       "Comfort",
      "Downy",     "Minuano",   "Tixan",       "Brilhante", "Scotch-Brite", "Tramontina", "Votorantim", "Suvinil",
      "Coral",     "Tigre",     "Pirelli",     "Gillette",  "Oral-B",       "Seara",      "Friboi",     "Qualy",
      "Elegê",     "Elege",     "Piracanjuba", "Itambé",    "Itambe",       "Quaker",     "Knorr",      "Hellmann's",
      "Hellmanns", "Heinz",     "Liza",        "Soya",      "Camil",        "Tio João",   "Tio Joao",   "Dona Benta",
      "Vigor",     "Doriana",   "Melitta",     "Pilão",     "Pilao",        "3 Corações", "3 Coracoes", "Santa Clara",
      "Qualitá",   "Qualita",   "Taeq",        "Glade",     "Air Wick",     "Pinho Sol",  "Vanish",     "Cif",
      "Ajax",      "Sapólio",   "Sapolio"};
  const QString t = texto.toLower();
  for (const char* m : kMarcas) {
    const QString marca = QString::fromUtf8(m);
    if (t.contains(marca.toLower())) {
      return marca == QLatin1String("Coca Cola") ? QStringLiteral("Coca-Cola") : marca;
    }
  }
  return std::nullopt;
}

QString ProdutoLookupService::deduzirCategoria(const QString& texto, const QString& extra) {
  struct Palavra {
    const char* chave;
    const char* categoria;
  };
  static const Palavra kPalavras[] = {{"café", "Alimentos"},
                                      {"cafe", "Alimentos"},
                                      {"arroz", "Alimentos"},
                                      {"feijão", "Alimentos"},
                                      {"feijao", "Alimentos"},
                                      {"açúcar", "Alimentos"},
                                      {"acucar", "Alimentos"},
                                      {"óleo", "Alimentos"},
                                      {"oleo", "Alimentos"},
                                      {"farinha", "Alimentos"},
                                      {"macarrão", "Alimentos"},
                                      {"macarrao", "Alimentos"},
                                      {"molho", "Alimentos"},
                                      {"biscoito", "Alimentos"},
                                      {"chocolate", "Alimentos"},
                                      {"alimento", "Alimentos"},
                                      {"refrigerante", "Bebidas"},
                                      {"suco", "Bebidas"},
                                      {"cerveja", "Bebidas"},
                                      {"água sanitária", "Limpeza"},
                                      {"água", "Bebidas"},
                                      {"agua", "Bebidas"},
                                      {"vinho", "Bebidas"},
                                      {"bebida", "Bebidas"},
                                      {"energético", "Bebidas"},
                                      {"energetico", "Bebidas"},
                                      {"detergente", "Limpeza"},
                                      {"sabão", "Limpeza"},
                                      {"sabao", "Limpeza"},
                                      {"amaciante", "Limpeza"},
                                      {"desinfetante", "Limpeza"},
                                      {"limpeza", "Limpeza"},
                                      {"esponja", "Limpeza"},
                                      {"neutralizador", "Limpeza"},
                                      {"odorizador", "Limpeza"},
                                      {"aromatizador", "Limpeza"},
                                      {"bom ar", "Limpeza"},
                                      {"glade", "Limpeza"},
                                      {"air wick", "Limpeza"},
                                      {"inseticida", "Limpeza"},
                                      {"lustra móveis", "Limpeza"},
                                      {"alvejante", "Limpeza"},
                                      {"multiuso", "Limpeza"},
                                      {"sabonete", "Higiene"},
                                      {"shampoo", "Higiene"},
                                      {"condicionador", "Higiene"},
                                      {"pasta de dente", "Higiene"},
                                      {"creme dental", "Higiene"},
                                      {"desodorante", "Higiene"},
                                      {"higiene", "Higiene"},
                                      {"papel higiênico", "Higiene"},
                                      {"queijo", "Frios"},
                                      {"presunto", "Frios"},
                                      {"manteiga", "Frios"},
                                      {"margarina", "Frios"},
                                      {"iogurte", "Frios"},
                                      {"leite", "Frios"},
                                      {"frios", "Frios"},
                                      {"pão", "Padaria"},
                                      {"pao", "Padaria"},
                                      {"bolo", "Padaria"},
                                      {"torrada", "Padaria"},
                                      {"padaria", "Padaria"}};
  const QString t = (texto + QLatin1Char(' ') + extra).toLower();
  for (const Palavra& p : kPalavras)
    if (t.contains(QString::fromUtf8(p.chave))) return QString::fromUtf8(p.categoria);
  return QStringLiteral("Outros");
}
