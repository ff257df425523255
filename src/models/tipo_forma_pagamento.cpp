/*
 * Classifies payment methods by comparing trimmed, upper-cased text with lists of whole words and
 * of fragments. Predicates taking both a type and a name let a recognised type decide and turn to
 * the name otherwise. Because fragments overlap, store credit has to be ruled out before the broad
 * card test.
 */
#include "models/tipo_forma_pagamento.h"

#include <QHash>
#include <QStringList>

namespace {

QString tfpNormal(const QString& t) { return t.trimmed().toUpper(); }

// Terms are decoded as UTF-8 because some carry accents; matching is by fragment, so a short term
// also hits longer words.
bool tfpContemAlgum(const QString& t, std::initializer_list<const char*> termos) {
  for (const char* termo : termos) {
    if (t.contains(QString::fromUtf8(termo))) return true;
  }
  return false;
}

bool tfpIgualAlgum(const QString& t, std::initializer_list<const char*> termos) {
  for (const char* termo : termos) {
    if (t == QString::fromUtf8(termo)) return true;
  }
  return false;
}

// Decomposition splits É into E and a combining accent; dropping the accent turns "CRÉDITO" into
// "CREDITO".
QString tfpSemAcento(const QString& t) {
  QString out;
  for (const QChar c : t.normalized(QString::NormalizationForm_D)) {
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  }
  return out;
}

}  // namespace

namespace TipoFormaPagamento {

bool isCrediarioOuFiado(const QString& texto) {
  // CONVENIO and STORE_CREDIT must be the whole text, while FIADO may sit inside it: "Fiado
  // Mensal" matches, "Convenio Norte" does not.
  const QString t = tfpNormal(texto);
  return tfpIgualAlgum(t, {"CREDIARIO", "CREDITO_LOJA", "FIADO", "CONVENIO", "STORE_CREDIT"}) ||
         tfpContemAlgum(t, {"FIADO", "CREDIARIO", "CRÉDITO LOJA", "CREDITO LOJA", "CREDITO_LOJA"});
}

bool isAPrazoDoCliente(const QString& nome, const QString& tipo) {
  // The type is tested first, so a type of "FIADO" wins over any name. A type outside both lists
  // leaves the name to decide: type "BOLETO" with name "Fiado" is on account.
  if (isCrediarioOuFiado(tipo)) return true;
  // a kind that names a means of payment decides: a card called "Crédito Loja" is a card
  if (tfpIgualAlgum(tfpNormal(tipo), {"PIX", "CREDITO", "CARTAO_CREDITO", "DINHEIRO", "DEBITO", "CARTAO_DEBITO"}))
    return false;
  return isCrediarioOuFiado(nome);
}

bool isDinheiroFisico(const QString& texto) {
  const QString t = tfpNormal(texto);
  // CASH must be the whole text, so "Cashback" is not cash, while "Dinheiro Caixa 2" is.
  return t == QStringLiteral("DINHEIRO") || t == QStringLiteral("CASH") || t.contains(QStringLiteral("DINHEIRO"));
}

// "CREDITO_LOJA" also passes, since it contains CREDIT; callers that need real cards must exclude
// store credit themselves.
bool isCartao(const QString& texto) {
  return tfpContemAlgum(tfpNormal(texto),
                        {"CARTAO", "CARTÃO", "CREDIT", "DEBIT", "CRÉDITO", "CREDITO", "DÉBITO", "DEBITO", "VOUCHER"});
}

bool isCartaoCredito(const QString& tipo, const QString& nome) {
  const QString t = tfpNormal(tipo);
  if (tfpIgualAlgum(t, {"CARTAO_CREDITO", "CREDITO", "CREDIT_CARD", "CREDIT"})) return true;
  // These types end the decision before the name is read: a VALE named "Crédito" is not a credit
  // card.
  if (tfpIgualAlgum(t, {"CARTAO_DEBITO", "DEBITO", "DEBIT_CARD", "DEBIT", "PIX", "VOUCHER", "VALE", "VALE_ALIMENTACAO",
                        "VALE_REFEICAO"}))
    return false;
  return tfpSemAcento(tfpNormal(nome)).contains(QStringLiteral("CREDIT"));
}

bool isPrevisaoCartao(const QString& tipo, const QString& nome) {
  const QString t = tfpNormal(tipo);
  if (t.isEmpty() || t == QStringLiteral("OUTRO")) return isCartao(nome) && !isCrediarioOuFiado(nome);
  // Must precede the card test, where the CREDIT inside CREDITO_LOJA would make store credit a
  // card.
  if (isCrediarioOuFiado(t)) return false;
  // VALE has no match in isCartao, so the prefix test brings in VALE and VALE_REFEICAO; PIX stays
  // out.
  return isCartao(t) || t.startsWith(QStringLiteral("VALE"));
}

bool isEletronicoCartaoOuPix(const QString& texto) {
  const QString t = tfpNormal(texto);
  if (isCrediarioOuFiado(t) || isDinheiroFisico(t) ||
      tfpIgualAlgum(t, {"CHEQUE", "CHECK", "BOLETO", "BANK_SLIP", "OUTRO", "OUTROS"}))
    return false;
  // Whole words only: "PIX" passes, "PIX LOJA" does not.
  return tfpIgualAlgum(t, {"CARTAO_CREDITO", "CREDITO", "CREDIT_CARD", "CREDIT", "CARTAO_DEBITO", "DEBITO",
                           "DEBIT_CARD", "DEBIT", "PIX", "VOUCHER", "VALE", "VALE_ALIMENTACAO", "VALE_REFEICAO"});
}

QString rotulo(const QString& tipo) {
  static const QHash<QString, QString> rotulos{{QStringLiteral("DINHEIRO"), QStringLiteral("Dinheiro")},
                                               {QStringLiteral("PIX"), QStringLiteral("PIX")},
                                               {QStringLiteral("CARTAO_DEBITO"), QStringLiteral("Cartão de Débito")},
                                               {QStringLiteral("CARTAO_CREDITO"), QStringLiteral("Cartão de Crédito")},
                                               {QStringLiteral("VALE"), QStringLiteral("Vale Alimentação / Refeição")},
                                               {QStringLiteral("CREDITO_LOJA"), QStringLiteral("Crédito Loja / Fiado")},
                                               {QStringLiteral("CREDIARIO"), QStringLiteral("Crediário")},
                                               {QStringLiteral("FIADO"), QStringLiteral("Fiado")},
                                               {QStringLiteral("CONVENIO"), QStringLiteral("Convênio")},
                                               {QStringLiteral("BOLETO"), QStringLiteral("Boleto")},
                                               {QStringLiteral("CHEQUE"), QStringLiteral("Cheque")},
                                               {QStringLiteral("TRANSFERENCIA"), QStringLiteral("Transferência")},
                                               {QStringLiteral("OUTRO"), QStringLiteral("Outros")},
                                               {QStringLiteral("OUTROS"), QStringLiteral("Outros / Convênio")}};
  // Only the lookup key is normalised: " pix " gives "PIX", but an unknown " Cupom " returns with
  // its spaces and case intact.
  const auto it = rotulos.constFind(tipo.trimmed().toUpper());
  return it == rotulos.constEnd() ? tipo : *it;
}

}  // namespace TipoFormaPagamento
