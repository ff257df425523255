/*
 * Keeps a list of payment-term labels as a JSON array in QSettings and derives instalment details
 * from the wording of a label. Each change reads the list through getCondicoes, alters the copy
 * and writes it whole with salvarCondicoes. The details are not stored: fromNome works them out
 * anew from the label each time.
 */
#include "services/financeiro/condicoes_pagamento_service.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

// {30, 60, 90} gives "30, 60 e 90 dias" and {30} gives "30 dias". The list must not be empty,
// because takeLast needs an element; callers test for that first.
QString cpListaDias(const QList<int>& n) {
  QStringList t;
  for (int v : n) t << QString::number(v);
  if (t.size() == 1) return t.first() + QStringLiteral(" dias");
  const QString ultimo = t.takeLast();
  return t.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo + QStringLiteral(" dias");
}

// Joins the numbers without a separator: {30, 60} gives "3060".
QString cpJuntos(const QList<int>& n) {
  QString out;
  for (int v : n) out += QString::number(v);
  return out;
}

}  // namespace

// The order of the tests sets the type: "28/35/42 DDL" contains slashes too, so the ddl test must
// come before the split by '/' and '+'. The label needs no fixed form, since whatever matches
// nothing else is Personalizada.
CondicaoPagamentoInfo CondicaoPagamentoInfo::fromNome(const QString& nome, const std::optional<QString>& codigo) {
  CondicaoPagamentoInfo c;
  c.nome = nome.trimmed();
  const QString baixo = c.nome.toLower();
  QList<int> n;
  static const QRegularExpression digitos(QStringLiteral("\\d+"));
  // Each run of digits is one number, so "30/60 dias" gives 30 and 60. A run too long for an int
  // counts as 0.
  for (auto it = digitos.globalMatch(c.nome); it.hasNext();) n << it.next().captured().toInt();
  const int qtd = static_cast<int>(n.size());
  // Looks for "vista" alone, so the accent on the "À" does not matter.
  if (baixo.contains(QLatin1String("vista"))) {
    c.tipo = QStringLiteral("À vista");
    c.codigo = QStringLiteral("AVISTA");
    c.prazoParcelas = QStringLiteral("0 dias");
    c.vencimentos = QStringLiteral("No ato");
    c.descricao = QStringLiteral("Pagamento com liquidação imediata.");
    c.numeroParcelas = 1;
  } else if (baixo.contains(QLatin1String("ddl"))) {
    c.tipo = QStringLiteral("DDL");
    c.codigo = qtd == 0 ? QStringLiteral("DDL") : cpJuntos(n);
    c.numeroParcelas = qtd == 0 ? 1 : qtd;
    c.prazoParcelas = QString::number(c.numeroParcelas) + QStringLiteral(" parcelas");
    c.vencimentos = qtd == 0 ? QStringLiteral("Data da liquidação") : cpListaDias(n);
    c.descricao = QStringLiteral("Vencimentos a partir da Data de Liquidação / Faturamento.");
  } else if (!c.nome.contains(QLatin1Char('/')) && !c.nome.contains(QLatin1Char('+')) && qtd == 1) {
    c.tipo = QStringLiteral("Prazo fixo");
    // Padded to three digits: 7 gives "007" and 30 gives "030".
    c.codigo = QStringLiteral("%1").arg(n.first(), 3, 10, QLatin1Char('0'));
    c.prazoParcelas = QStringLiteral("1 parcela");
    c.vencimentos = QString::number(n.first()) + QStringLiteral(" dias corridos");
    c.descricao = QStringLiteral("Pagamento único em %1 dias.").arg(n.first());
    c.numeroParcelas = 1;
  } else if (!c.nome.contains(QLatin1Char('/')) && !c.nome.contains(QLatin1Char('+'))) {
    // Reached with no number or with several, and neither '/' nor '+': "30, 60 dias" counts as two
    // instalments.
    c.tipo = QStringLiteral("Personalizada");
    c.codigo = QStringLiteral("CUSTOM");
    c.prazoParcelas = qtd == 0 ? QStringLiteral("1 parcela") : QString::number(qtd) + QStringLiteral(" parcelas");
    QStringList t;
    for (int v : n) t << QString::number(v);
    c.vencimentos = qtd == 0 ? QStringLiteral("A combinar") : t.join(QStringLiteral(", ")) + QStringLiteral(" dias");
    c.descricao = QStringLiteral("Condição com regras comerciais específicas.");
    c.numeroParcelas = qtd == 0 ? 1 : qtd;
  } else {
    c.tipo = QStringLiteral("Parcelada");
    c.codigo = qtd == 0 ? QStringLiteral("PARC") : cpJuntos(n);
    // A split label without numbers is taken as two instalments. "30/60/90 dias" gives three, with
    // the code "306090".
    c.numeroParcelas = qtd == 0 ? 2 : qtd;
    c.prazoParcelas = QString::number(c.numeroParcelas) + QStringLiteral(" parcelas");
    c.vencimentos = qtd == 0 ? QStringLiteral("Parcelado") : cpListaDias(n);
    c.descricao = QStringLiteral("Dividido em %1x com vencimentos aos %2.").arg(c.numeroParcelas).arg(c.vencimentos);
  }
  // Applied last so that a given code wins whichever branch ran.
  if (codigo) c.codigo = *codigo;
  return c;
}

QStringList CondicoesPagamentoService::padrao() {
  return {QStringLiteral("À Vista"),      QStringLiteral("30/60 dias"),    QStringLiteral("30 dias"),
          QStringLiteral("28/35/42 DDL"), QStringLiteral("30/60/90 dias"), QStringLiteral("15 dias")};
}

QStringList CondicoesPagamentoService::getCondicoes() {
  const QString texto = QSettings().value(QLatin1String(kChave)).toString();
  if (texto.trimmed().isEmpty()) return padrao();
  const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8());
  // Text that does not parse gives a null document, which is not an array and so also leads to the
  // built-in list.
  if (!doc.isArray()) return padrao();
  QStringList out;
  for (const QJsonValue& v : doc.array()) {
    // Items that are not strings are converted, so a stored 30 reads as "30"; a null becomes empty
    // and is dropped.
    const QString t = (v.isString() ? v.toString() : v.toVariant().toString()).trimmed();
    if (!t.isEmpty()) out << t;
  }
  // A stored empty array reads as the built-in list, so after the last label is removed the next
  // read shows the defaults again.
  return out.isEmpty() ? padrao() : out;
}

QList<CondicaoPagamentoInfo> CondicoesPagamentoService::getCondicoesDetalhadas() {
  QList<CondicaoPagamentoInfo> out;
  for (const QString& c : getCondicoes())
    out << CondicaoPagamentoInfo::fromNome(
        c, c.trimmed() == QLatin1String("28/35/42 DDL") ? std::optional<QString>(QStringLiteral("284254"))
                                                        : std::nullopt);
  return out;
}

void CondicoesPagamentoService::salvarCondicoes(const QStringList& condicoes) {
  QJsonArray arr;
  QStringList vistos;
  for (const QString& c : condicoes) {
    const QString t = c.trimmed();
    // This comparison is case-sensitive, unlike the one in adicionar: "30 Dias" and "30 dias" are
    // both kept here.
    if (t.isEmpty() || vistos.contains(t)) continue;
    vistos << t;
    arr.append(t);
  }
  QSettings().setValue(QLatin1String(kChave), QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact)));
}

QStringList CondicoesPagamentoService::adicionar(const QString& condicao) {
  QStringList lista = getCondicoes();
  const QString t = condicao.trimmed();
  if (t.isEmpty()) return lista;
  // A label already present in another case returns the list unchanged, with nothing written.
  for (const QString& c : lista)
    if (c.toLower() == t.toLower()) return lista;
  lista << t;
  salvarCondicoes(lista);
  return lista;
}

// Renames the first match only and keeps its position. No match, or a blank new label, writes
// nothing.
QStringList CondicoesPagamentoService::editar(const QString& antiga, const QString& nova) {
  QStringList lista = getCondicoes();
  const QString velha = antiga.trimmed().toLower();
  const QString t = nova.trimmed();
  for (QString& c : lista)
    if (c.toLower() == velha) {
      if (t.isEmpty()) return lista;
      c = t;
      salvarCondicoes(lista);
      return lista;
    }
  return lista;
}

QStringList CondicoesPagamentoService::remover(const QString& condicao) {
  QStringList lista = getCondicoes();
  const QString t = condicao.trimmed().toLower();
  // Removes every label equal apart from case. The list is saved even when none matched, which
  // turns the built-in list into a stored one.
  lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const QString& c) { return c.toLower() == t; }),
              lista.end());
  salvarCondicoes(lista);
  return lista;
}

QStringList CondicoesPagamentoService::resetarParaPadrao() {
  // Deletes the key instead of storing the defaults, so later reads go to padrao().
  QSettings().remove(QLatin1String(kChave));
  return padrao();
}
