#include "repositories/nota_entrada_unica.h"

#include <QRegularExpression>

#include "core/database/colunas_conhecidas.h"
#include "core/utils/document_normalizer.h"

namespace NotaEntradaUnica {

namespace {

QString semZeros(const QString& digitos) {
  QString n = digitos;
  while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
  return n == QLatin1String("0") ? QString() : n;
}

QString digitosDe(const QString& texto) { return DocumentNormalizer::normalizeDigits(texto); }

// cUF(2) AAMM(4) CNPJ(14) modelo(2) série(3) número(9) tpEmis(1) código(8) DV(1)
bool ehChave(const QString& c) { return c.size() == 44 && digitosDe(c.mid(20)).size() == 24; }

}  // namespace

Identidade identidade(const QString& cnpjEmitente, const QString& numero, const QString& serie, const QString& chave) {
  Identidade i;
  QString k = DocumentNormalizer::documentCharacters(chave);
  // a key typed in the number's field names the note as well
  if (!ehChave(k) && ehChave(DocumentNormalizer::documentCharacters(numero)))
    k = DocumentNormalizer::documentCharacters(numero);
  if (ehChave(k)) {
    i.chave = k;
    i.emitente = DocumentNormalizer::normalizeCpfCnpj(k.mid(6, 14));
    i.modelo = semZeros(k.mid(20, 2));
    i.serie = semZeros(k.mid(22, 3));
    if (i.serie.isEmpty()) i.serie = QStringLiteral("0");
    i.numero = semZeros(k.mid(25, 9));
    return i;
  }
  i.emitente = cnpjEmitente.startsWith(QLatin1String("ID:")) ? cnpjEmitente.trimmed()
                                                             : DocumentNormalizer::normalizeCpfCnpj(cnpjEmitente);
  i.modelo = QStringLiteral("55");
  // "Nº 000.007.101 Série 001", "NF-e 7101-1", "7101/1": the number is the first run of digits
  // (dots and spaces between them are the DANFE's), the series what follows a dash, a slash or
  // the word
  const QString t = numero.trimmed().toUpper();
  static const QRegularExpression forma(
      QStringLiteral(R"(^[^0-9]*?([0-9][0-9.]*)(?:(?:\s*[-/]\s*|\s*S[ÉE]R(?:IE)?\.?\s*:?\s*)([0-9]+))?)"));
  const QRegularExpressionMatch m = forma.match(t);
  if (m.hasMatch()) {
    i.numero = semZeros(digitosDe(m.captured(1)));
    if (!m.captured(2).isEmpty()) i.serie = semZeros(m.captured(2));
    if (!m.captured(2).isEmpty() && i.serie.isEmpty()) i.serie = QStringLiteral("0");
  }
  const QString dada = digitosDe(serie);
  if (!dada.isEmpty()) i.serie = semZeros(dada).isEmpty() ? QStringLiteral("0") : semZeros(dada);
  if (i.emitente.isEmpty() || i.numero.isEmpty()) i.numero.clear();
  return i;
}

Encontro comparar(const Identidade& a, const Identidade& b) {
  if (!a.valida() || !b.valida()) return Encontro::outra;
  if (!a.chave.isEmpty() && a.chave == b.chave) return Encontro::mesma;
  if (a.emitente != b.emitente || a.modelo != b.modelo || a.numero != b.numero) return Encontro::outra;
  if (a.serie.isEmpty() || b.serie.isEmpty()) return Encontro::talvez;
  return a.serie == b.serie ? Encontro::mesma : Encontro::outra;
}

QString chaveDoNumero(const Identidade& i) {
  if (!i.valida()) return {};
  return QStringLiteral("NUM:%1:%2:%3").arg(i.emitente, i.modelo, i.numero);
}

QStringList fornecedoresDoEmitente(DatabaseExecutor& tx, const QString& cnpjEmitente) {
  if (cnpjEmitente.startsWith(QLatin1String("ID:"))) return {cnpjEmitente.mid(3).trimmed()};
  const QString cnpj = DocumentNormalizer::normalizeCpfCnpj(cnpjEmitente);
  QStringList ids;
  if (cnpj.isEmpty()) return ids;
  for (const DbRow& f : tx.rawQuery(QStringLiteral("SELECT id, cnpj_cpf FROM fornecedores WHERE cnpj_cpf IS NOT NULL")))
    if (DocumentNormalizer::normalizeCpfCnpj(f.value(QStringLiteral("cnpj_cpf")).toString()) == cnpj)
      ids << f.value(QStringLiteral("id")).toString();
  return ids;
}

QString emitenteDoFornecedor(DatabaseExecutor& tx, const QString& fornecedorId) {
  const QString id = fornecedorId.trimmed();
  if (id.isEmpty()) return {};
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT cnpj_cpf FROM fornecedores WHERE id = ?"), {id});
  const QString cnpj =
      r.isEmpty() ? QString()
                  : DocumentNormalizer::normalizeCpfCnpj(r.first().value(QStringLiteral("cnpj_cpf")).toString());
  return cnpj.isEmpty() ? QStringLiteral("ID:") + id : cnpj;
}

QString padraoDasChaves(const QString& cnpjEmitente) {
  if (cnpjEmitente.startsWith(QLatin1String("ID:"))) return {};
  const QString cnpj = DocumentNormalizer::normalizeCpfCnpj(cnpjEmitente);
  if (cnpj.size() != 14) return {};
  return QStringLiteral("______") + cnpj + QLatin1Char('%');
}

QList<Entrega> entregasDoEmitente(DatabaseExecutor& tx, const QString& emitente) {
  QList<Entrega> out;
  const QStringList ids = fornecedoresDoEmitente(tx, emitente);
  const QString padrao = padraoDasChaves(emitente);
  if (ids.isEmpty() && padrao.isEmpty()) return out;
  QStringList marcas;
  QVariantList args;
  for (const QString& id : ids) {
    marcas << QStringLiteral("?");
    args << id;
  }
  const auto onde = [&](const QString& fornecedor, const QString& chave) {
    QStringList c;
    if (!ids.isEmpty()) c << QStringLiteral("%1 IN (%2)").arg(fornecedor, marcas.join(QStringLiteral(", ")));
    if (!padrao.isEmpty()) c << QStringLiteral("%1 LIKE ?").arg(chave);
    return QLatin1Char('(') + c.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  };
  QVariantList todos = args;
  if (!padrao.isEmpty()) todos << padrao;
  const auto texto = [](const DbRow& r, const char* c) {
    const QVariant v = r.value(QString::fromLatin1(c));
    return v.isNull() ? QString() : v.toString().trimmed();
  };
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT r.id, r.pedido_id, r.numero_nota_fiscal, r.chave_acesso_nfe, "
                                  "p.numero_pedido FROM pedido_compra_recebimentos r INNER JOIN "
                                  "pedidos_compra p ON p.id = r.pedido_id WHERE ") +
                       onde(QStringLiteral("p.fornecedor_id"), QStringLiteral("r.chave_acesso_nfe")) +
                       QStringLiteral(" ORDER BY r.data_recebimento, r.id"),
                   todos)) {
    Entrega e;
    e.recebimento = true;
    e.id = texto(r, "id");
    e.pedidoId = texto(r, "pedido_id");
    e.numeroPedido = texto(r, "numero_pedido");
    e.numeroComoDigitado = texto(r, "numero_nota_fiscal");
    e.identidade = identidade(emitente, e.numeroComoDigitado, {}, texto(r, "chave_acesso_nfe"));
    out << e;
  }
  for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id, numero_nfe, serie, chave_nfe FROM pre_entradas WHERE "
                                                   "status IN ('ENTRADA_CONCLUIDA', 'PROCESSADA') AND ") +
                                        onde(QStringLiteral("fornecedor_id"), QStringLiteral("chave_nfe")) +
                                        QStringLiteral(" ORDER BY id"),
                                    todos)) {
    Entrega e;
    e.id = texto(r, "id");
    e.numeroComoDigitado = texto(r, "numero_nfe");
    e.identidade = identidade(emitente, e.numeroComoDigitado, texto(r, "serie"), texto(r, "chave_nfe"));
    out << e;
  }
  return out;
}

std::optional<QString> notaMantida(DatabaseExecutor& tx, const QString& preEntradaId) {
  if (ColunasConhecidas::de(tx, QStringLiteral("sync_fusoes")).isEmpty()) return std::nullopt;
  QString atual = preEntradaId.trimmed();
  // a short chain at most: three copies end in one
  for (int salto = 0; salto < 8 && !atual.isEmpty(); ++salto) {
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT fundido_em_id FROM sync_fusoes WHERE tabela = 'pre_entradas' "
                                                "AND registro_id = ?"),
                                 {atual});
    if (r.isEmpty()) break;
    atual = r.first().value(QStringLiteral("fundido_em_id")).toString().trimmed();
    if (!tx.rawQuery(QStringLiteral("SELECT id FROM pre_entradas WHERE id = ?"), {atual}).isEmpty()) return atual;
  }
  return std::nullopt;
}

}  // namespace NotaEntradaUnica
