/*
 * Works out the tax codes of one sale item from the registrations of the product and the company,
 * or refuses the item with a message for the operator. The resolver cleans each registered code,
 * checks it, takes the CFOP from the nature of operation and fills the result together with a
 * trace of the same values. The code lists and the digit filter are shared between the resolver
 * and the static checks, which answer yes or no without throwing. Nothing is kept between calls,
 * and the models are only read.
 */
#include "services/fiscal/fiscal_tax_engine.h"

#include "models/empresa_model.h"
#include "models/natureza_operacao_model.h"
#include "models/produto_model.h"

namespace {

const QChar kAspasTributacao = QLatin1Char('"');

// Keeps ASCII 0 to 9 alone, where QChar::isDigit would also let in digits of other scripts.
// "8471.30.12" gives "84713012", and text without digits gives an empty string.
QString digitosDoCadastro(const QString& texto) {
  QString out;
  out.reserve(texto.size());
  for (const QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  return out;
}

QString aspasTributacao(const QString& texto) { return kAspasTributacao + texto + kAspasTributacao; }

}  // namespace

// An absent product code prints as nothing, and the NCM is left out of the text. A sale within one
// state ends in, for example, "(INTERNA SP->SP)".
QString FiscalTaxTrace::toString() const {
  return QStringLiteral("Trace [") + codigoProduto.value_or(QString()) + QStringLiteral(" - ") + descricaoProduto +
         QStringLiteral("]: CFOP ") + cfop + QStringLiteral(" | ICMS ") + icms + QStringLiteral(" | PIS ") + pis +
         QStringLiteral(" | COFINS ") + cofins + QStringLiteral(" (") + tipoOperacao + QLatin1Char(' ') + ufEmitente +
         QStringLiteral("->") + ufDestino + QLatin1Char(')');
}

FiscalTaxEngine& FiscalTaxEngine::instance() {
  static FiscalTaxEngine engine;
  return engine;
}

const QStringList& FiscalTaxEngine::csosnValidos() {
  static const QStringList codigos{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
                                   QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203"),
                                   QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500"),
                                   QStringLiteral("900")};
  return codigos;
}

const QStringList& FiscalTaxEngine::cstValidos() {
  static const QStringList codigos{QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"),
                                   QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("41"),
                                   QStringLiteral("50"), QStringLiteral("51"), QStringLiteral("60"),
                                   QStringLiteral("70"), QStringLiteral("90")};
  return codigos;
}

// Stricter than the resolver: a code holding anything but digits, once trimmed, is refused here,
// while the resolver strips the extra characters first. So "CST 60" is false here although "60" is
// true under CRT 3.
bool FiscalTaxEngine::icmsValidoNoRegime(const QString& crt, const QString& codigo) {
  const QString c = codigo.trimmed();
  if (c.isEmpty() || digitosDoCadastro(c) != c) return false;
  const QString regime = crt.trimmed();
  if (regime == QLatin1String("3")) return cstValidos().contains(c);
  if (regime == QLatin1String("1") || regime == QLatin1String("2") || regime == QLatin1String("4"))
    return csosnValidos().contains(c);
  // The lists cannot be confused with each other, since every CST has two digits and every CSOSN
  // three.
  return cstValidos().contains(c) || csosnValidos().contains(c);
}

// Dots are dropped first, so "5.102" and "5102" are both true; "6102" fails on its first digit and
// "5102A" on its length.
bool FiscalTaxEngine::cfopDeVendaDaLoja(const QString& cfop) {
  QString c = cfop.trimmed();
  c.remove(QLatin1Char('.'));
  return c.size() == 4 && digitosDoCadastro(c) == c && c.startsWith(QLatin1Char('5'));
}

// The checks run in a fixed order: NCM, origin, CEST, company regime, ICMS, PIS, COFINS. Only the
// first problem is reported, so a company with a bad CRT shows up only once the item has passed
// the first three.
FiscalTaxResolutionOutput FiscalTaxEngine::resolverTributacaoItem(
    const EmpresaModel& empresa, bool isNfce, const NaturezaOperacaoModel& natureza, const ProdutoModel& produto,
    const std::optional<QString>& ufDestinoInformada) const {
  // The name used in the messages: the description, else the internal code, else a fixed text, so
  // that no message goes out with an empty name.
  QString d = produto.descricao;
  if (d.isEmpty()) d = produto.codigoInterno;
  if (d.isEmpty()) d = QStringLiteral("Sem Descrição");
  const QString prefixo = QStringLiteral("Produto ") + aspasTributacao(d);
  // Builds the exception without throwing it; each caller writes `throw`. It attaches the
  // product's id, which is why the CRT error below, a fault of the company, does not use it.
  const auto falha = [&](const QString& mensagem) { return FiscalTaxException(mensagem, produto.id); };

  // Punctuation is removed before the length is judged, so "8471.30.12" passes. A text with no
  // digits at all is reported as missing, not as invalid.
  const QString ncm = digitosDoCadastro(produto.ncm.value_or(QString()));
  if (ncm.isEmpty())
    throw falha(prefixo +
                QStringLiteral(" não possui NCM cadastrado. É obrigatório configurar o NCM antes de emitir."));
  if (ncm.size() != 8)
    throw falha(prefixo + QStringLiteral(" possui NCM inválido (") + ncm +
                QStringLiteral("). O NCM deve ter exatamente 8 dígitos numéricos."));

  const QString origem = produto.origem.trimmed();
  // The length is tested first so that at(0) is not reached on an empty string.
  if (origem.size() != 1 || origem.at(0) < QLatin1Char('0') || origem.at(0) > QLatin1Char('8'))
    throw falha(prefixo + QStringLiteral(" possui Origem da Mercadoria inválida (") + aspasTributacao(origem) +
                QStringLiteral("). Selecione a origem fiscal de 0 a 8 no cadastro do produto."));

  const QString ufEmitente = empresa.uf.trimmed().toUpper();
  // A missing or blank destination means the issuer's own state. Both sides are trimmed and
  // upper-cased, so "sp" and "SP" compare as equal; any different value, "EX" included, makes the
  // operation INTERESTADUAL.
  QString ufDestino = ufEmitente;
  if (ufDestinoInformada && !ufDestinoInformada->trimmed().isEmpty())
    ufDestino = ufDestinoInformada->trimmed().toUpper();
  const QString tipoOperacao = ufDestino != ufEmitente ? QStringLiteral("INTERESTADUAL") : QStringLiteral("INTERNA");

  // Any one of the signs is enough: a default CFOP such as 5405 or 6403, or the ICMS code 500 or
  // 60. The default CFOP serves only for this test; the one issued comes from the nature of
  // operation.
  const bool st = produto.cfopPadrao.endsWith(QLatin1String("405")) ||
                  produto.cfopPadrao.endsWith(QLatin1String("403")) || produto.csosnCst == QLatin1String("500") ||
                  produto.csosnCst == QLatin1String("60");

  const QString cfop = natureza.determinarCfop(ufDestino == QLatin1String("EX"), st, ufDestino, ufEmitente);

  // A missing CEST is let through and only one with the wrong number of digits is refused. Without
  // tax substitution the CEST is not looked at.
  if (st) {
    const QString cest = digitosDoCadastro(produto.cest.value_or(QString()));
    if (!cest.isEmpty() && cest.size() != 7)
      throw falha(prefixo + QStringLiteral(" está configurado com Substituição Tributária (CFOP ") + cfop +
                  QStringLiteral(") e possui CEST incompleto (") + aspasTributacao(cest) +
                  QStringLiteral("). O CEST deve conter 7 dígitos."));
  }

  const QString crt = empresa.crt.trimmed();
  if (crt != QLatin1String("1") && crt != QLatin1String("2") && crt != QLatin1String("3"))
    throw FiscalTaxException(
        QStringLiteral("A empresa emitente ") + aspasTributacao(empresa.razaoSocial) +
            QStringLiteral(" possui CRT inválido (") + aspasTributacao(crt) +
            QStringLiteral("). Configure o Regime Tributário (1 - Simples Nacional, 2 - Simples sublimite, 3 - Regime "
                           "Normal) nas configurações fiscais da empresa."),
        std::nullopt);

  QString icms = digitosDoCadastro(produto.csosnCst).trimmed();
  if (icms.isEmpty())
    throw falha(prefixo + QStringLiteral(" não possui código de tributação ICMS (CSOSN/CST) configurado."));

  // The CRT is known to be 1, 2 or 3 by now, so the else branch covers exactly 1 and 2.
  if (crt == QLatin1String("3")) {
    if (!cstValidos().contains(icms))
      throw falha(QStringLiteral("Empresa no Regime Normal (CRT 3) exige CST válido de 2 dígitos para o produto ") +
                  aspasTributacao(d) + QStringLiteral(". Cadastrado atualmente: ") + aspasTributacao(icms) +
                  QStringLiteral(" (válidos: ") + cstValidos().join(QStringLiteral(", ")) + QStringLiteral(")."));
  } else {
    if (!csosnValidos().contains(icms))
      throw falha(QStringLiteral("Empresa no Simples Nacional (CRT ") + crt +
                  QStringLiteral(") exige CSOSN válido de 3 dígitos para o produto ") + aspasTributacao(d) +
                  QStringLiteral(". Cadastrado atualmente: ") + aspasTributacao(icms) + QStringLiteral(" (válidos: ") +
                  csosnValidos().join(QStringLiteral(", ")) + QStringLiteral(")."));
    // the NFC-e has no group for credit or substitution charged by the issuer
    if (isNfce) {
      // Done after validation, so the registered code must be valid in its own right. 101 becomes
      // 102, and 201, 202 and 203 become 500; the other codes pass unchanged, as does every CST
      // under CRT 3. The CFOP was settled earlier and is not worked out again.
      if (icms == QLatin1String("101"))
        icms = QStringLiteral("102");
      else if (icms == QLatin1String("201") || icms == QLatin1String("202") || icms == QLatin1String("203"))
        icms = QStringLiteral("500");
    }
  }

  // Only the length is checked, not a list of codes: "01" passes, while "1" is refused and not
  // padded. COFINS below follows the same rule.
  const QString pis = digitosDoCadastro(produto.cstPis).trimmed();
  if (pis.size() != 2)
    throw falha(prefixo + QStringLiteral(" não possui CST de PIS válido configurado (cadastrado: ") +
                aspasTributacao(pis) + QStringLiteral("). Selecione o CST de PIS com 2 dígitos."));
  const QString cofins = digitosDoCadastro(produto.cstCofins).trimmed();
  if (cofins.size() != 2)
    throw falha(prefixo + QStringLiteral(" não possui CST de COFINS válido configurado (cadastrado: ") +
                aspasTributacao(cofins) + QStringLiteral("). Selecione o CST de COFINS com 2 dígitos."));

  // Reached only when every check has passed, so a caller never sees a half-filled result. The
  // codes are the cleaned ones, and the three rates are copied from the product as they stand,
  // even when the ICMS code was changed for the NFC-e.
  FiscalTaxResolutionOutput out;
  // The internal code steps in only when the barcode is absent; one that is present but empty is
  // kept.
  out.trace.codigoProduto = produto.codigoBarras ? produto.codigoBarras : std::optional<QString>(produto.codigoInterno);
  out.trace.descricaoProduto = d;
  out.trace.ncm = ncm;
  out.trace.ufEmitente = ufEmitente;
  out.trace.ufDestino = ufDestino;
  out.trace.tipoOperacao = tipoOperacao;
  out.trace.cfop = cfop;
  out.trace.icms = icms;
  out.trace.pis = pis;
  out.trace.cofins = cofins;
  out.cfop = cfop;
  out.origem = origem;
  out.csosnCst = icms;
  out.aliquotaIcms = produto.aliquotaIcms;
  out.cstPis = pis;
  out.aliquotaPis = produto.aliquotaPis;
  out.cstCofins = cofins;
  out.aliquotaCofins = produto.aliquotaCofins;
  out.trace.cfop = cfop;
  return out;
}
