/*
 * Reduces an item's ICMS code to its digits and tells from that one form whether the group has the
 * issuer's own ICMS, a Simples credit or neither. doItem builds on the same test to give an item's
 * base and value, both zero when the group writes none.
 */
#include "services/fiscal/fiscal_icms_grupo.h"

#include "models/fiscal_documento_model.h"

namespace {

// A lone digit is padded, so "0" matches "00"; a text without digits gives an empty code, which no
// test here accepts.
QString codigo(const QString& csosnCst) {
  QString d;
  for (const QChar c : csosnCst)
    if (c.isDigit()) d += c;
  return d.size() == 1 ? d.rightJustified(2, QLatin1Char('0')) : d;
}

}  // namespace

namespace IcmsDoGrupo {

bool destacaIcmsProprio(const QString& csosnCst) {
  // CST 30 carries only the substituted tax
  static const QStringList comIcms{QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"),
                                   QStringLiteral("51"), QStringLiteral("70"), QStringLiteral("90"),
                                   QStringLiteral("900")};
  return comIcms.contains(codigo(csosnCst));
}

bool creditoSimples(const QString& csosnCst) { return codigo(csosnCst) == QLatin1String("101"); }

bool temAliquota(const QString& csosnCst) { return destacaIcmsProprio(csosnCst) || creditoSimples(csosnCst); }

Valores doItem(const FiscalDocumentoItemModel& item, bool nfce) {
  Q_UNUSED(nfce);  // the codes the NFC-e maps (101, 201-203) carry no own ICMS either way
  const QString c = codigo(item.csosnCstIcms);
  if (!destacaIcmsProprio(c)) return {};
  const bool opcional = c == QLatin1String("51") || c == QLatin1String("90") || c == QLatin1String("900");
  if (opcional && item.valorBcIcmsCentavos <= 0) return {};
  return {item.valorBcIcmsCentavos, item.valorIcmsCentavos};
}

}  // namespace IcmsDoGrupo
