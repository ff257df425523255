/*
 * Reads and writes payment methods, derives their defaults, and computes the surcharge and
 * operator fee on an amount. fromMap accepts Portuguese or English keys and derives several
 * missing values from the type and the older fee fields, so the order in which it reads fields
 * matters. Types are compared trimmed and in upper case, but the stored text is kept as given.
 * Icon and fiscal code are worked out from the same type text, and the money methods take and
 * return integer centavos.
 */
#include "models/forma_pagamento_model.h"

#include "core/utils/dinheiro_exato.h"

#include <cmath>

#include "core/icons/app_icon_catalog.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Names the kind of record in the error messages raised while reading a row.
constexpr const char* kRegistroForma = "forma de pagamento";

QString normTipo(const QString& t) { return t.trimmed().toUpper(); }

// A case-sensitive search for fragments, so the text must already be in upper case. The parts are
// decoded as UTF-8 because some carry accents.
bool contemAlgum(const QString& texto, std::initializer_list<const char*> partes) {
  for (const char* p : partes)
    if (texto.contains(QString::fromUtf8(p))) return true;
  return false;
}

// Matches the whole text, unlike contemAlgum: "VALE_REFEICAO" does not match "VALE" here.
bool igualAlgum(const QString& texto, std::initializer_list<const char*> valores) {
  for (const char* v : valores)
    if (texto == QString::fromUtf8(v)) return true;
  return false;
}

// True for the integer 1 or the boolean true.
bool flagUmOuVerdadeiro(const QVariant& v, bool padrao) {
  if (!LeituraLinha::presente(v)) return padrao;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::ehNumero(v) && v.toDouble() == 1.0;
}

// True only for the integer 1 (a boolean true is not enough).
bool flagSomenteUm(const QVariant& v, bool padrao) {
  if (!LeituraLinha::presente(v)) return padrao;
  if (v.metaType().id() == QMetaType::Bool) return false;
  return LeituraLinha::ehNumero(v) && v.toDouble() == 1.0;
}

// Leaves the default to the caller when the value is absent, but does not let a present non-number
// pass as absent: it is reported with its column.
std::optional<double> numeroExigido(const QVariant& v, const char* coluna) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  if (!LeituraLinha::ehNumero(v)) LeituraLinha::falharNumero(coluna, v, kRegistroForma);
  return v.toDouble();
}

// Hands the decision on what counts as a number to LeituraLinha::real, instead of the ehNumero
// check made by numeroExigido.
std::optional<double> numeroQualquer(const QVariant& v, const char* coluna) {
  return LeituraLinha::real(v, coluna, kRegistroForma);
}

std::optional<QDateTime> dataDe(const QVariant& v, const char* coluna) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QString t = v.toString();
  try {
    return DateFormatter::parseIsoString(t);
  } catch (const std::exception&) {
    // Replaces the parser's error with one that names the column and quotes the text, so the bad
    // row can be found.
    throw AppException(QStringLiteral("Data inválida em \"%1\" da %2: \"%3\".")
                           .arg(QString::fromLatin1(coluna), QString::fromUtf8(kRegistroForma), t));
  }
}

// An invalid date is written as null, the same as an absent one.
QVariant dataOuNuloForma(const std::optional<QDateTime>& d) {
  return d && d->isValid() ? QVariant(DateFormatter::toIsoString(*d)) : QVariant();
}

}  // namespace

// The input is already in centavos and only its fraction is rounded: 2.5 gives 3 and -2.5 gives
// -3.
qint64 arredondarCentavos(double valor) { return static_cast<qint64>(std::round(valor)); }

FormaPagamentoModel FormaPagamentoModel::nova(const QString& nome, const QString& tipo) {
  FormaPagamentoModel f;
  f.id = UuidUtil::v7();
  f.nome = nome;
  f.tipo = tipo;
  f.criadoEm = QDateTime::currentDateTime();
  f.exigeCliente = normTipo(tipo) == QStringLiteral("CREDITO_LOJA") || TipoFormaPagamento::isCrediarioOuFiado(tipo);
  // A substring test, so "CARTAO_CREDITO", "CREDITO_LOJA" and "CREDIT_CARD" all get 30 days, while
  // "PIX" and "DEBITO" get 1. fromMap repeats this rule for rows without the column; keep the two
  // alike.
  f.diasRecebimento = normTipo(tipo).contains(QStringLiteral("CREDIT")) ? 30 : 1;
  f.codigoFiscalSefaz = determinarCodigoFiscalSefaz(tipo);
  return f;
}

FormaPagamentoModel FormaPagamentoModel::fromMap(const QVariantMap& m) {
  using LeituraLinha::valor;
  // The second name is the English key of a server record; nullptr is passed for columns that have
  // none.
  auto textoOu = [&](const char* col, const char* en, const QString& padrao) {
    const QVariant v = valor(m, col, en);
    return LeituraLinha::presente(v) ? v.toString() : padrao;
  };
  auto opcional = [&](const char* col) { return LeituraLinha::texto(valor(m, col)); };

  FormaPagamentoModel f;
  if (auto id = opcional("id"); id && !id->isEmpty())
    f.id = *id;
  else
    f.id = UuidUtil::v7();
  f.nome = textoOu("nome", "name", QString());
  f.tipo = textoOu("tipo", "type", QStringLiteral("DINHEIRO"));
  f.icone = textoOu("icone", "icon", QStringLiteral("payments"));
  f.corHex = textoOu("cor_hex", "color_hex", QStringLiteral("#16A34A"));
  f.permiteTroco = flagSomenteUm(valor(m, "permite_troco", "allows_change"), false);
  // Used for comparisons only; f.tipo keeps the text as read. The type must be read before this
  // point because the customer requirement, days to receive and fiscal code default from it.
  const QString tipoN = normTipo(f.tipo);
  f.exigeCliente =
      flagUmOuVerdadeiro(valor(m, "exige_cliente", "requires_customer"),
                         tipoN == QStringLiteral("CREDITO_LOJA") || TipoFormaPagamento::isCrediarioOuFiado(f.tipo));
  f.atalhoTeclado = LeituraLinha::texto(valor(m, "atalho_teclado", "shortcut_key"));
  f.tipoTaxa = textoOu("tipo_taxa", "fee_type", QStringLiteral("NENHUMA"));
  f.taxaPercentual = numeroQualquer(valor(m, "taxa_percentual", "fee_percent"), "taxa_percentual").value_or(0);
  // Rows without the surcharge columns take their surcharge from the older fee fields. With
  // tipo_taxa "ACRESCIMO", taxa_percentual 3.5 and no acrescimo columns, the surcharge is active
  // at 3.5 percent. Both fee fields must therefore be read first.
  const bool acrescimoPorTaxa = f.tipoTaxa == QStringLiteral("ACRESCIMO");
  f.acrescimoAtivo = flagUmOuVerdadeiro(valor(m, "acrescimo_ativo"), acrescimoPorTaxa && f.taxaPercentual > 0);
  f.tipoAcrescimo = textoOu("tipo_acrescimo", nullptr, QStringLiteral("PERCENTUAL"));
  f.acrescimoValor =
      numeroExigido(valor(m, "acrescimo_valor"), "acrescimo_valor").value_or(acrescimoPorTaxa ? f.taxaPercentual : 0);
  f.taxaOperadoraAtiva = flagUmOuVerdadeiro(valor(m, "taxa_operadora_ativa"), false);
  f.operadoraNome = opcional("operadora_nome");
  f.modalidadeTaxa = opcional("modalidade_taxa");
  f.tipoTaxaOperadora = textoOu("tipo_taxa_operadora", nullptr, QStringLiteral("PERCENTUAL"));
  f.taxaOperadoraValor = numeroExigido(valor(m, "taxa_operadora_valor"), "taxa_operadora_valor").value_or(0);
  // The cast drops any fraction, so 2.9 becomes 2 days.
  f.diasRecebimento = static_cast<int>(numeroExigido(valor(m, "dias_recebimento"), "dias_recebimento")
                                           .value_or(tipoN.contains(QStringLiteral("CREDIT")) ? 30 : 1));
  f.taxasParcelamentoJson = opcional("taxas_parcelamento_json");
  f.usarVenda = flagUmOuVerdadeiro(valor(m, "usar_venda", "use_sale"), true);
  f.usarCompra = flagUmOuVerdadeiro(valor(m, "usar_compra", "use_purchase"), true);
  // A code present in the row wins; the type decides only when there is none.
  f.codigoFiscalSefaz = textoOu("codigo_fiscal_sefaz", nullptr, determinarCodigoFiscalSefaz(f.tipo));
  if (auto id = numeroExigido(valor(m, "meio_pagamento_sefaz_id"), "meio_pagamento_sefaz_id"))
    f.meioPagamentoSefazId = static_cast<qint64>(*id);
  f.ativo = flagSomenteUm(valor(m, "ativo", "active"), true);
  f.ordem = static_cast<int>(numeroQualquer(valor(m, "ordem", "sort_order"), "ordem").value_or(0));
  f.version = static_cast<int>(numeroExigido(valor(m, "version"), "version").value_or(1));
  // A missing creation date becomes the time of reading, whereas missing update and deletion dates
  // stay unset.
  f.criadoEm = dataDe(valor(m, "criado_em", "created_at"), "criado_em").value_or(QDateTime::currentDateTime());
  f.atualizadoEm = dataDe(valor(m, "atualizado_em", "updated_at"), "atualizado_em");
  f.deletadoEm = dataDe(valor(m, "deletado_em", "deleted_at"), "deletado_em");
  f.deletadoPor = opcional("deletado_por");
  return f;
}

// Only the name is trimmed on the way out; the type and the other texts are written as held. No id
// is created here, so an empty one is written empty.
QVariantMap FormaPagamentoModel::toMap() const {
  using LeituraLinha::ouNulo;
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("nome"), nome.trimmed());
  m.insert(QStringLiteral("tipo"), tipo);
  m.insert(QStringLiteral("icone"), icone);
  m.insert(QStringLiteral("cor_hex"), corHex);
  m.insert(QStringLiteral("permite_troco"), permiteTroco);
  m.insert(QStringLiteral("exige_cliente"), exigeCliente);
  m.insert(QStringLiteral("atalho_teclado"), ouNulo(atalhoTeclado));
  m.insert(QStringLiteral("tipo_taxa"), tipoTaxa);
  m.insert(QStringLiteral("taxa_percentual"), taxaPercentual);
  m.insert(QStringLiteral("acrescimo_ativo"), acrescimoAtivo);
  m.insert(QStringLiteral("tipo_acrescimo"), tipoAcrescimo);
  m.insert(QStringLiteral("acrescimo_valor"), acrescimoValor);
  m.insert(QStringLiteral("taxa_operadora_ativa"), taxaOperadoraAtiva);
  m.insert(QStringLiteral("operadora_nome"), ouNulo(operadoraNome));
  m.insert(QStringLiteral("modalidade_taxa"), ouNulo(modalidadeTaxa));
  m.insert(QStringLiteral("tipo_taxa_operadora"), tipoTaxaOperadora);
  m.insert(QStringLiteral("taxa_operadora_valor"), taxaOperadoraValor);
  m.insert(QStringLiteral("dias_recebimento"), diasRecebimento);
  m.insert(QStringLiteral("taxas_parcelamento_json"), ouNulo(taxasParcelamentoJson));
  m.insert(QStringLiteral("usar_venda"), usarVenda);
  m.insert(QStringLiteral("usar_compra"), usarCompra);
  m.insert(QStringLiteral("codigo_fiscal_sefaz"), codigoFiscalSefaz);
  m.insert(QStringLiteral("meio_pagamento_sefaz_id"), ouNulo(meioPagamentoSefazId));
  m.insert(QStringLiteral("ativo"), ativo);
  m.insert(QStringLiteral("ordem"), ordem);
  m.insert(QStringLiteral("version"), version);
  // The replacement time goes only into the map. The model keeps its invalid date, so a later call
  // may write a different time.
  m.insert(QStringLiteral("criado_em"),
           DateFormatter::toIsoString(criadoEm.isValid() ? criadoEm : QDateTime::currentDateTime()));
  m.insert(QStringLiteral("atualizado_em"), dataOuNuloForma(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), dataOuNuloForma(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), ouNulo(deletadoPor));
  return m;
}

// Always overwrites the update time, so passing nullopt clears it. The other fields, id and
// version included, are copied unchanged.
FormaPagamentoModel FormaPagamentoModel::copyWith(const std::optional<QDateTime>& novoAtualizadoEm) const {
  FormaPagamentoModel c = *this;
  c.atualizadoEm = novoAtualizadoEm;
  return c;
}

// Reads six digits as an opaque RRGGBB colour and eight as AARRGGBB; anything else gives the
// default green. "#16A34A" becomes 0xFF16A34A.
QColor FormaPagamentoModel::parseColor(const QString& hex) {
  static const QColor kVerde = QColor::fromRgba(0xFF16A34A);
  const QString t = QString(hex).remove(QLatin1Char('#')).trimmed();
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  if (!ok) return kVerde;
  // toUInt in base 16 also accepts a "0x" prefix or a sign. Without this check "0x16A3" would pass
  // as a six-digit colour.
  for (QChar c : t)
    if (!isxdigit(c.toLatin1())) return kVerde;
  if (t.size() == 6) return QColor::fromRgba(0xFF000000u | v);
  if (t.size() == 8) return QColor::fromRgba(v);
  return kVerde;
}

// Tries three sources in turn: the alias table, the icon catalogue, then a guess from the type and
// name. A later source counts only when the earlier ones find nothing.
QString FormaPagamentoModel::iconData() const {
  struct Par {
    const char* nomes;
    const char* glifo;
  };
  static const Par tabela[] = {
      {"pix", "pix"},
      {"payments dinheiro cash money", "payments"},
      {"credit_card debito cartao cartao_debito", "credit_card"},
      {"credit_score credito cartao_credito", "credit_score"},
      {"card_giftcard vale voucher alimentacao refeicao", "card_giftcard"},
      {"account_balance banco ted doc transferencia", "account_balance"},
      {"qr_code qr_code_2 qrcode", "qr_code"},
      {"calendar_month prazo a_prazo fiado", "calendar_month"},
      {"more_horiz outros outro", "more_horiz"},
  };
  const QString chave = icone.trimmed().toLower();
  // Each alias list is split at spaces and compared word by word, so "cartao" matches but "cart"
  // does not, and an empty icon matches no entry.
  for (const Par& p : tabela)
    if (QString::fromLatin1(p.nomes).split(QLatin1Char(' ')).contains(chave)) return QString::fromLatin1(p.glifo);
  const QString doCatalogo = AppIconCatalog::getIcon(icone);
  // The catalogue's fallback glyph counts as not found; returning it would keep the type and name
  // from being tried.
  if (!doCatalogo.isEmpty() && doCatalogo != AppIconCatalog::glyphFallback()) return doCatalogo;

  const QString t = normTipo(tipo);
  const QString n = nome.toUpper();
  // From here the first match wins. The type must match exactly, but the name needs only to
  // contain the word, so a method named "Pix ou dinheiro" gets the cash glyph.
  if (t == QStringLiteral("DINHEIRO") || n.contains(QStringLiteral("DINHEIRO"))) return QStringLiteral("payments");
  if (t == QStringLiteral("PIX") || n.contains(QStringLiteral("PIX"))) return QStringLiteral("pix");
  if (t == QStringLiteral("DEBITO") || contemAlgum(n, {"DÉBITO", "DEBITO"})) return QStringLiteral("credit_card");
  if (t == QStringLiteral("CREDITO") || contemAlgum(n, {"CRÉDITO", "CREDITO"})) return QStringLiteral("credit_score");
  // The shortened fragments stop before the accented letters, so "ALIMENTA" finds both
  // "ALIMENTAÇÃO" and "ALIMENTACAO".
  if (t == QStringLiteral("VOUCHER") || contemAlgum(n, {"VALE", "ALIMENTA", "REFEI"}))
    return QStringLiteral("card_giftcard");
  if (contemAlgum(n, {"PRAZO", "FIADO"})) return QStringLiteral("calendar_month");
  if (t == QStringLiteral("BOLETO") || n.contains(QStringLiteral("BOLETO"))) return QStringLiteral("receipt");
  if (t == QStringLiteral("TRANSFERENCIA") || n.contains(QStringLiteral("TRANSFER")))
    return QStringLiteral("account_balance");
  return QStringLiteral("more_horiz");
}

// The fiscal payment-means codes (tPag) of the consumer fiscal document.
QString FormaPagamentoModel::determinarCodigoFiscalSefaz(const QString& tipo) {
  // Each comparison below is against the whole normalised type, so " pix " gives 20, while a type
  // not listed, such as "TRANSFERENCIA", falls to 99.
  const QString t = normTipo(tipo);
  if (igualAlgum(t, {"DINHEIRO", "CASH"})) return QStringLiteral("01");
  if (igualAlgum(t, {"CHEQUE", "CHECK"})) return QStringLiteral("02");
  if (igualAlgum(t, {"CARTAO_CREDITO", "CREDITO", "CREDIT_CARD", "CREDIT"})) return QStringLiteral("03");
  if (igualAlgum(t, {"CARTAO_DEBITO", "DEBITO", "DEBIT_CARD", "DEBIT"})) return QStringLiteral("04");
  if (igualAlgum(t, {"CREDITO_LOJA", "CREDIARIO", "FIADO", "CONVENIO", "STORE_CREDIT"})) return QStringLiteral("21");
  if (igualAlgum(t, {"VALE_ALIMENTACAO", "VALE"})) return QStringLiteral("10");
  if (t == QStringLiteral("VALE_REFEICAO")) return QStringLiteral("11");
  if (t == QStringLiteral("VOUCHER")) return QStringLiteral("12");
  if (igualAlgum(t, {"BOLETO", "BANK_SLIP"})) return QStringLiteral("15");
  // a manual PIX (static QR or key); the emission sends 17 when a provider's dynamic QR settled it
  if (t == QStringLiteral("PIX")) return QStringLiteral("20");
  return QStringLiteral("99");
}

// acrescimoValor is an amount in reais for "VALOR_FIXO" and a percentage for any other kind. On a
// base of 10000 centavos, a fixed 2.50 adds 250 and 3.5 percent adds 350. An inactive surcharge,
// or a base or rate of zero or less, adds nothing.
qint64 FormaPagamentoModel::calcularAcrescimoCentavos(qint64 base) const {
  if (!acrescimoAtivo || acrescimoValor <= 0 || base <= 0) return 0;
  if (tipoAcrescimo == QStringLiteral("VALOR_FIXO")) return DinheiroExato::reaisParaCentavos(acrescimoValor);
  return DinheiroExato::percentualDe(base, acrescimoValor);
}

// Goes the other way from calcularAcrescimoCentavos: given what the customer paid, it finds how
// much of the sale that covers. With 3.5 percent, 10350 paid covers 10000. With a fixed 2.50, 1250
// covers 1000 and 200 covers 0, as the result is held at zero. Without a surcharge the paid amount
// is returned unchanged, even if negative.
qint64 FormaPagamentoModel::calcularBaseCoberta(qint64 v) const {
  if (!acrescimoAtivo || acrescimoValor <= 0 || v <= 0) return v;
  if (tipoAcrescimo == QStringLiteral("VALOR_FIXO"))
    return std::max<qint64>(v - DinheiroExato::reaisParaCentavos(acrescimoValor), 0);
  return DinheiroExato::semAcrescimoPercentual(v, acrescimoValor);
}

// The fee comes out of what the store receives and is worked out on the full amount paid,
// surcharge included. A fixed fee is the same for any positive amount.
qint64 FormaPagamentoModel::calcularTaxaOperadoraCentavos(qint64 v) const {
  if (!taxaOperadoraAtiva || v <= 0) return 0;
  const double t = obterTaxaOperadoraParaParcelas();
  if (t <= 0) return 0;
  if (tipoTaxaOperadora == QStringLiteral("VALOR_FIXO")) return DinheiroExato::reaisParaCentavos(t);
  return DinheiroExato::percentualDe(v, t);
}

// The amount left after the operator's fee: 10000 at 2 percent leaves 9800. A fixed fee of 5.00 on
// a payment of 300 centavos gives 0, not -200, and a negative payment also gives 0.
qint64 FormaPagamentoModel::calcularValorLiquidoCentavos(qint64 v) const {
  return std::max<qint64>(v - calcularTaxaOperadoraCentavos(v), 0);
}
