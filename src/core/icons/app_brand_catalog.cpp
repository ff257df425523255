/*
 * Turns a payment brand, bank or system key into the path of its logo, and such a path into a file
 * on disk. Text goes through resolveAssetPath, which looks for an exact key in a fixed table and
 * then falls back to a search for known names inside the text. The enum overload of
 * findPaymentAsset skips the text search. These lookups don't touch the disk, so a path they
 * return may have no file; assetFile makes that check against the possible root folders.
 */
#include "core/icons/app_brand_catalog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <vector>

namespace {

// Extra root that assetFile tries before the program's folder; empty means there is none. It is a
// plain global without a lock, so set it before other threads look up files.
QString g_raiz;

// The table is built on the first call and then shared. Keys must be lower case, because
// resolveAssetPath lowers its text before looking it up.
const QHash<QString, QString>& catalogo() {
  static const QHash<QString, QString> c = [] {
    const std::vector<std::pair<std::vector<const char*>, const char*>> linhas = {
        {{"payment.pix"}, "assets/images/logo-pix.png"},
        {{"payment.stone"}, "assets/images/logo-stone.png"},
        {{"payment.ton"}, "assets/images/pagamentos/ton.svg"},
        {{"payment.mercado_pago", "payment.mercadopago"}, "assets/images/mercado_pago.png"},
        {{"payment.infinitepay"}, "assets/images/pagamentos/infinitepay.svg"},
        {{"payment.pagbank"}, "assets/images/pagamentos/pagbank.svg"},
        {{"payment.cielo"}, "assets/images/pagamentos/cielo.svg"},
        {{"payment.rede"}, "assets/images/pagamentos/rede.svg"},
        {{"payment.getnet"}, "assets/images/pagamentos/getnet.svg"},
        {{"payment.safrapay"}, "assets/images/pagamentos/safrapay.svg"},
        {{"payment.tef"}, "assets/images/logo-tef.png"},
        {{"bank.001", "bank.banco_do_brasil", "bank.bb"}, "assets/images/bancos/001.svg"},
        {{"bank.033", "bank.santander"}, "assets/images/bancos/033.svg"},
        {{"bank.077", "bank.inter"}, "assets/images/bancos/077.svg"},
        {{"bank.104", "bank.caixa", "bank.cef"}, "assets/images/bancos/104.svg"},
        {{"bank.208", "bank.btg"}, "assets/images/bancos/208.svg"},
        {{"bank.237", "bank.bradesco"}, "assets/images/bancos/237.svg"},
        {{"bank.260", "bank.nubank"}, "assets/images/bancos/260.svg"},
        {{"bank.336", "bank.c6"}, "assets/images/bancos/336.svg"},
        {{"bank.341", "bank.itau"}, "assets/images/bancos/341.svg"},
        {{"bank.422", "bank.safra"}, "assets/images/bancos/422.svg"},
        {{"bank.748", "bank.sicredi"}, "assets/images/bancos/748.svg"},
        {{"bank.756", "bank.sicoob"}, "assets/images/bancos/756.svg"},
        {{"pos.smart", "pos.generic"}, "assets/images/maquininhas/pos_smart.svg"},
        {{"system.logo"}, "assets/images/sistema/balcora_logo.png"},
        {{"system.logo_color"}, "assets/images/sistema/balcora_logo_2.png"},
        {{"system.logo_monochrome"}, "assets/images/sistema/balcora_logo_3.png"},
        {{"system.icon"}, "assets/images/sistema/balcora_icone.png"},
    };
    // Flattens the rows so that aliases of one logo become separate entries: "bank.001",
    // "bank.banco_do_brasil" and "bank.bb" all lead to 001.svg.
    QHash<QString, QString> out;
    for (const auto& [chaves, asset] : linhas)
      for (const char* k : chaves) out.insert(QString::fromLatin1(k), QString::fromLatin1(asset));
    return out;
  }();
  return c;
}

}  // namespace

namespace AppBrandCatalog {

// Counts keys, not logos: the row with three names for bank 001 adds 3.
int catalogSize() { return static_cast<int>(catalogo().size()); }

QString providerName(PaymentProviderType provider) {
  switch (provider) {
    case PaymentProviderType::STONE:
      return QStringLiteral("STONE");
    case PaymentProviderType::MERCADO_PAGO:
      return QStringLiteral("MERCADO_PAGO");
    case PaymentProviderType::INFINITE_PAY:
      return QStringLiteral("INFINITE_PAY");
    case PaymentProviderType::TEF:
      return QStringLiteral("TEF");
    // MANUAL leaves the switch and shares the final return with values outside the enum. Without a
    // default label, compilers can warn when a new enumerator is not handled.
    case PaymentProviderType::MANUAL:
      break;
  }
  return QStringLiteral("MANUAL");
}

std::optional<QString> findPaymentAsset(PaymentProviderType provider) {
  switch (provider) {
    case PaymentProviderType::STONE:
      return QStringLiteral("assets/images/logo-stone.png");
    case PaymentProviderType::MERCADO_PAGO:
      return QStringLiteral("assets/images/mercado_pago.png");
    case PaymentProviderType::INFINITE_PAY:
      return QStringLiteral("assets/images/pagamentos/infinitepay.svg");
    case PaymentProviderType::TEF:
      return QStringLiteral("assets/images/logo-tef.png");
    case PaymentProviderType::MANUAL:
      break;
  }
  return std::nullopt;
}

// Looks for brand names anywhere in the upper-cased text, and the first test that succeeds wins,
// so the order of the lines is part of the result: "Pix Stone" gives the Pix logo.
std::optional<QString> findPaymentAsset(const QString& value) {
  const QString t = value.toUpper().trimmed();
  auto tem = [&t](const char* s) { return t.contains(QLatin1String(s)); };
  if (tem("PIX")) return QStringLiteral("assets/images/logo-pix.png");
  if (tem("STONE")) return QStringLiteral("assets/images/logo-stone.png");
  // Must come after STONE, which contains TON: swapped, "Stone" would get the ton.svg logo.
  if (tem("TON")) return QStringLiteral("assets/images/pagamentos/ton.svg");
  // "MP" has to be the whole text, since two letters could turn up inside unrelated words.
  if (tem("MERCADO_PAGO") || tem("MERCADO PAGO") || t == QLatin1String("MP"))
    return QStringLiteral("assets/images/mercado_pago.png");
  if (tem("INFINITE")) return QStringLiteral("assets/images/pagamentos/infinitepay.svg");
  if (tem("PAGBANK") || tem("PAGSEGURO")) return QStringLiteral("assets/images/pagamentos/pagbank.svg");
  if (tem("CIELO")) return QStringLiteral("assets/images/pagamentos/cielo.svg");
  if (tem("REDE")) return QStringLiteral("assets/images/pagamentos/rede.svg");
  if (tem("GETNET")) return QStringLiteral("assets/images/pagamentos/getnet.svg");
  if (tem("SAFRA")) return QStringLiteral("assets/images/pagamentos/safrapay.svg");
  if (tem("TEF") || tem("SITEF") || tem("PAYGO") || tem("LINX")) return QStringLiteral("assets/images/logo-tef.png");
  return std::nullopt;
}

// Takes a bank code or name inside longer text: "Banco Inter" contains "inter" and gives 077.svg.
// Null, empty or blank text gives nullopt.
std::optional<QString> findBankAsset(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  const QString t = text->toLower().trimmed();
  const std::pair<const char*, std::vector<const char*>> linhas[] = {
      {"001", {"001", "banco do brasil", "bb"}},
      {"033", {"033", "santander"}},
      {"077", {"077", "inter"}},
      {"104", {"104", "caixa", "cef"}},
      {"208", {"208", "btg"}},
      {"237", {"237", "bradesco"}},
      {"260", {"260", "nubank", "nu pagamentos"}},
      {"336", {"336", "c6"}},
      {"341", {"341", "itaú", "itau"}},
      {"422", {"422", "safra"}},
      {"748", {"748", "sicredi"}},
      {"756", {"756", "sicoob", "bancoob"}},
  };
  // Rows are tried in table order, not by position in the text: "237 Santander" gives 033.svg
  // because that row comes first. The terms are read as UTF-8 for the accent in "itaú".
  for (const auto& [codigo, termos] : linhas)
    for (const char* termo : termos)
      if (t.contains(QString::fromUtf8(termo)))
        return QStringLiteral("assets/images/bancos/") + QLatin1String(codigo) + QStringLiteral(".svg");
  return std::nullopt;
}

std::optional<QString> resolveAssetPath(const QString& text, BrandCategory category) {
  const QString t = text.toLower().trimmed();
  // A full key is accepted whatever the category, so "payment.pix" resolves even when a bank is
  // asked for. The "pos." and "system." keys can be reached only here, as the prefixes added below
  // are "payment." and "bank.".
  if (auto it = catalogo().constFind(t); it != catalogo().constEnd()) return *it;
  const QString prefixo = category == BrandCategory::payment ? QStringLiteral("payment.") : QStringLiteral("bank.");
  if (auto it = catalogo().constFind(prefixo + t); it != catalogo().constEnd()) return *it;
  // Reached by free text: "itau" was already found as "bank.itau", while "Banco Itaú S.A." matches
  // no key and is searched for by name.
  return category == BrandCategory::payment ? findPaymentAsset(t) : findBankAsset(t);
}

QString assetFile(const QString& assetPath) {
  // only paths inside the assets folder: no way out of it through ".."
  if (!assetPath.startsWith(QLatin1String("assets/")) || assetPath.contains(QLatin1String(".."))) return {};
  QStringList raizes;
  if (!g_raiz.isEmpty()) raizes << g_raiz;
  // applicationDirPath needs an application object, so without one only the folder set for tests
  // is searched.
  if (QCoreApplication::instance()) raizes << QCoreApplication::applicationDirPath();
  for (const QString& r : raizes) {
    const QFileInfo f(r + QLatin1Char('/') + assetPath);
    // The first root that holds the file wins; a folder of that name does not count. A file absent
    // from the test folder is still looked for beside the program.
    if (f.isFile()) return f.absoluteFilePath();
  }
  return {};
}

// An empty string removes the extra root again.
void setAssetRootForTests(const QString& folder) { g_raiz = folder; }

}  // namespace AppBrandCatalog
