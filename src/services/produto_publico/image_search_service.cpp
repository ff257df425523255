/*
 * Finds product pictures by barcode or text and downloads a chosen one. The search asks Open Food
 * Facts, Bing and Wikimedia Commons in turn and feeds one Lista, so the order of the calls is the
 * order of the results. Each source has its own try block: a std::exception there ends that source
 * and keeps what was already gathered. Bing alone is paged; the other two are asked on page 1
 * only.
 */
#include "services/produto_publico/image_search_service.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "platform/http_fetch.h"

namespace {

using OJson = nlohmann::ordered_json;

// a page of results never holds more than this many pictures worth reading
constexpr int kMaxCandidatosBusca = 200;

const QByteArray kUserAgentImagem =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

QList<std::pair<QByteArray, QByteArray>> cabecalhosImagem() {
  return {{"User-Agent", kUserAgentImagem}, {"Accept", "image/webp,image/apng,image/*,*/*;q=0.8"}};
}

HttpFetch::Result pedirImagem(const QString& url, int timeoutMs, qint64 limite,
                              QList<std::pair<QByteArray, QByteArray>> cabecalhos = cabecalhosImagem()) {
  HttpFetch::Request r;
  r.url = url;
  r.headers = std::move(cabecalhos);
  r.timeoutMs = timeoutMs;
  r.maxBodyBytes = limite;
  return HttpFetch::send(r);
}

// Escapes reserved characters so the term cannot break the query string: "arroz & sal" becomes
// "arroz%20%26%20sal".
QString enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// A string member, empty when missing or null; another type is a failure of the source.
QString textoJson(const OJson& o, const char* chave) {
  const auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return {};
  // The throw reaches the try block of the source being read, so its remaining entries are dropped
  // while those already added stay.
  if (!it->is_string()) throw std::runtime_error(std::string("campo não textual: ") + chave);
  return QString::fromStdString(it->get<std::string>());
}

QString primeiroNaoVazio(std::initializer_list<QString> valores) {
  for (const QString& v : valores)
    if (!v.isEmpty()) return v;
  return {};
}

// With exceptions off, a body that is not JSON gives a discarded value. Its is_object() is false,
// so callers read it as no results.
OJson lerJson(const QByteArray& body) {
  return OJson::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// Keeps insertion order and one entry per exact address. The first source to supply an address
// wins, along with its title and thumbnail.
class Lista {
 public:
  void adicionar(ImageSearchResult r) {
    if (r.url.isEmpty()) return;
    for (const auto& x : itens)
      if (x.url == r.url) return;
    itens.append(std::move(r));
  }
  QList<ImageSearchResult> itens;
};

// The main picture prefers the front image and the thumbnail the small one; either falls back to
// whatever exists. With no image at all the address stays empty and Lista drops the entry.
ImageSearchResult deProduto(const OJson& p, const QString& titulo) {
  ImageSearchResult r;
  const QString front = textoJson(p, "image_front_url");
  const QString img = textoJson(p, "image_url");
  const QString small = textoJson(p, "image_small_url");
  r.url = primeiroNaoVazio({front, img, small});
  const QString thumb = primeiroNaoVazio({small, front, img});
  if (!thumb.isEmpty()) r.thumbnailUrl = thumb;
  r.title = titulo;
  return r;
}

}  // namespace

namespace PercentDecode {
// Strict: a "%" not followed by two hex digits or bytes that are not UTF-8 fail.
std::optional<QString> estrito(const QString& s) {
  // Collects raw bytes and decodes them at the end, because one character may span several
  // escapes: "%C3%A9" is two bytes but one "é".
  QByteArray out;
  const QByteArray in = s.toUtf8();
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.append(in[i]);
      continue;
    }
    // Both digits must exist: in "100%" the sign is at index 3 of 4 bytes, 3 + 2 >= 4, so it
    // fails.
    if (i + 2 >= in.size()) return std::nullopt;
    bool ok = false;
    const int v = in.mid(i + 1, 2).toInt(&ok, 16);
    if (!ok) return std::nullopt;
    out.append(static_cast<char>(v));
    i += 2;
  }
  // Stateless makes a sequence cut off at the end an error instead of a state kept for a later
  // call. The assignment to QString runs the conversion, so hasError() has to come after it.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString r = dec.decode(out);
  if (dec.hasError()) return std::nullopt;
  return r;
}
}  // namespace PercentDecode

ImageSearchService::ImageSearchService(EnderecosConsultaPublica enderecos) : e_(std::move(enderecos)) {}

QList<ImageSearchResult> ImageSearchService::buscarImagensPaginada(const QString& bruto, int pagina) const {
  const QString t = bruto.trimmed();
  if (t.isEmpty()) return {};
  // The Bing offset is computed from the page, and page 0 would give -29.
  if (pagina < 1) pagina = 1;
  Lista lista;

  if (pagina == 1) {
    // A term of 7 to 14 digits is also tried as a product code, ahead of the text search, so an
    // exact match heads the list.
    static const QRegularExpression soDigitos(QStringLiteral("^\\d{7,14}$"));
    if (soDigitos.match(t).hasMatch()) {
      try {
        const auto r = pedirImagem(e_.openFoodFacts + QStringLiteral("/api/v2/product/") + t + QStringLiteral(".json"),
                                   4000, kLimitePagina);
        if (r.status == 200) {
          const OJson j = lerJson(r.body);
          // operator[] on a const json needs the key to exist, so contains() must be tested first.
          if (j.is_object() && j.contains("product") && j["product"].is_object()) {
            const OJson& p = j["product"];
            lista.adicionar(deProduto(p, primeiroNaoVazio({textoJson(p, "product_name"), t})));
          }
        }
      } catch (const std::exception&) {
      }
    }
    // Runs for digit terms too; a product found by both calls appears once, since Lista compares
    // addresses.
    try {
      const QString url = e_.openFoodFacts + QStringLiteral("/cgi/search.pl?search_terms=") + enc(t) +
                          QStringLiteral("&search_simple=1&action=process&json=1&page=1&page_size=20");
      const auto r = pedirImagem(url, 4000, kLimitePagina);
      if (r.status == 200) {
        const OJson j = lerJson(r.body);
        if (j.is_object() && j.contains("products") && j["products"].is_array()) {
          for (const OJson& p : j["products"]) {
            if (!p.is_object()) continue;
            lista.adicionar(
                deProduto(p, primeiroNaoVazio({textoJson(p, "product_name"), textoJson(p, "product_name_pt"), t})));
          }
        }
      }
    } catch (const std::exception&) {
    }
  }

  try {
    // The offset counts from 1 in steps of 30: page 1 starts at 1, page 2 at 31, page 3 at 61.
    const QString url = e_.bing + QStringLiteral("/images/search?q=") + enc(t) + QStringLiteral("&form=HDRSC2&first=") +
                        QString::number((pagina - 1) * 30 + 1);
    const auto r =
        pedirImagem(url, 6000, kLimitePagina,
                    {{"User-Agent", kUserAgentImagem}, {"Accept-Language", "pt-BR,pt;q=0.9,en-US;q=0.8,en;q=0.7"}});
    if (r.status == 200) {
      const QString body = QString::fromUtf8(r.body);
      auto amp = [](QString s) { return s.replace(QStringLiteral("&amp;"), QStringLiteral("&")); };
      // Titles may hold a bare percent sign. "100% suco" fails the strict decoding, so the text is
      // kept as it came.
      auto tituloDe = [&](const QString& cru) {
        const QString s = amp(cru);
        return PercentDecode::estrito(s).value_or(s);
      };
      // The attribute holds JSON whose quotes are written as &quot;, so the capture can run up to
      // the first real quote. The patterns below then pick single fields out of it.
      static const QRegularExpression iusc(QStringLiteral("class=\"iusc\"[^>]+m=\"\\{([^\"]+)\\}\""));
      static const QRegularExpression murl(QStringLiteral("&quot;murl&quot;:&quot;(https?:.+?)&quot;"));
      static const QRegularExpression turl(QStringLiteral("&quot;turl&quot;:&quot;(https?:.+?)&quot;"));
      static const QRegularExpression t1(QStringLiteral("&quot;t1&quot;:&quot;(.+?)&quot;"));
      int vistos = 0;
      // The counter also advances on entries skipped for lack of an address, so the limit bounds
      // matches examined, not results added.
      for (auto it = iusc.globalMatch(body); it.hasNext() && vistos < kMaxCandidatosBusca; ++vistos) {
        const QString m = it.next().captured(1);
        const auto mu = murl.match(m);
        if (!mu.hasMatch()) continue;
        ImageSearchResult res;
        res.url = amp(mu.captured(1));
        if (const auto tu = turl.match(m); tu.hasMatch()) res.thumbnailUrl = amp(tu.captured(1));
        const auto ti = t1.match(m);
        res.title = ti.hasMatch() ? tituloDe(ti.captured(1)) : t;
        lista.adicionar(res);
      }
      // Looser patterns, tried only while the list is still empty. On page 1 a single Open Food
      // Facts picture is enough to skip them.
      if (lista.itens.isEmpty()) {
        static const QRegularExpression murl2(QStringLiteral("murl&quot;:&quot;(https?:[^&\"]+?)&quot;"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression turl2(QStringLiteral("turl&quot;:&quot;(https?:[^&\"]+?)&quot;"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression t12(QStringLiteral("t1&quot;:&quot;([^&\"]+?)&quot;"),
                                            QRegularExpression::CaseInsensitiveOption);
        auto todos = [&](const QRegularExpression& re) {
          QStringList out;
          for (auto it = re.globalMatch(body); it.hasNext() && out.size() < kMaxCandidatosBusca;)
            out.append(it.next().captured(1));
          return out;
        };
        const QStringList us = todos(murl2), ts = todos(turl2), tis = todos(t12);
        // Entries are paired by position and the address list sets the count. Past the end of the
        // other lists, the thumbnail stays unset and the title is the search term.
        for (qsizetype i = 0; i < us.size(); ++i) {
          ImageSearchResult res;
          res.url = amp(us[i]);
          if (i < ts.size()) res.thumbnailUrl = amp(ts[i]);
          res.title = i < tis.size() ? tituloDe(tis[i]) : t;
          lista.adicionar(res);
        }
      }
    }
  } catch (const std::exception&) {
  }

  // Commons only tops up a short first page: 14 results still trigger the request, 15 do not.
  if (pagina == 1 && lista.itens.size() < 15) {
    try {
      const QString url = e_.wikimedia + QStringLiteral("/w/api.php?action=query&generator=search&gsrsearch=") +
                          enc(t) + QStringLiteral("&gsrnamespace=6&prop=imageinfo&iiprop=url&format=json");
      const auto r = pedirImagem(url, 4000, kLimitePagina);
      if (r.status == 200) {
        const OJson j = lerJson(r.body);
        if (j.is_object() && j.contains("query") && j["query"].is_object() && j["query"].contains("pages") &&
            j["query"]["pages"].is_object()) {
          // The pages come as an object keyed by page id, not an array, hence items().
          for (const auto& [chave, pag] : j["query"]["pages"].items()) {
            (void)chave;
            if (!pag.is_object() || !pag.contains("imageinfo") || !pag["imageinfo"].is_array() ||
                pag["imageinfo"].empty() || !pag["imageinfo"][0].is_object())
              continue;
            const QString u = textoJson(pag["imageinfo"][0], "url");
            // Lowercased for the comparison only, so "FOTO.JPG" passes while the address keeps its
            // case. Commons files may also be documents, audio or video, which the extension test
            // leaves out.
            const QString lower = u.toLower();
            if (u.isEmpty() || !(lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")) ||
                                 lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".webp"))))
              continue;
            ImageSearchResult res;
            res.url = u;
            res.thumbnailUrl = u;
            res.title = primeiroNaoVazio({textoJson(pag, "title"), t}).remove(QStringLiteral("File:"));
            lista.adicionar(res);
          }
        }
      }
    } catch (const std::exception&) {
    }
  }
  return lista.itens;
}

// Returns the first answer with status 200 and a body that is not empty. The fallback gets one
// attempt, with a shorter timeout, and is skipped when empty or equal to the first address, as
// that would repeat the same request.
std::optional<QByteArray> ImageSearchService::baixarBytesImagem(const QString& url, const QString& fallbackUrl) const {
  const auto r = pedirImagem(url, 10000, kLimiteImagem);
  if (r.status == 200 && !r.body.isEmpty()) return r.body;
  if (!fallbackUrl.isEmpty() && fallbackUrl != url) {
    const auto f = pedirImagem(fallbackUrl, 8000, kLimiteImagem);
    if (f.status == 200 && !f.body.isEmpty()) return f.body;
  }
  return std::nullopt;
}
