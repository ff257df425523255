#pragma once

// What the ICMS group of an item carries of the issuer's own ICMS (base, rate, value). The one
// rule the item building, the screen, the XML writer, its totals and the pre-send check share,
// so the note's totals are always the sums of what its items say.

#include <QString>
#include <QtGlobal>

struct FiscalDocumentoItemModel;

namespace IcmsDoGrupo {

// A CSOSN (three digits) or CST (two) whose group has the issuer's own base and value: CST 00,
// 10, 20, 51, 70, 90 and CSOSN 900. CSOSN 101 carries a credit rate and value, not ICMS.
bool destacaIcmsProprio(const QString& csosnCst);
// CSOSN 101: the rate and value are the Simples credit.
bool creditoSimples(const QString& csosnCst);
// Whether the code keeps a rate at all (own ICMS or the Simples credit).
bool temAliquota(const QString& csosnCst);

struct Valores {
  qint64 baseCentavos = 0;
  qint64 icmsCentavos = 0;
};
// The base and value the item's group writes (CST 51/90 and CSOSN 900 only with a base);
// `nfce` maps the codes the NFC-e has no group for, as the writer does.
Valores doItem(const FiscalDocumentoItemModel& item, bool nfce);

}  // namespace IcmsDoGrupo
