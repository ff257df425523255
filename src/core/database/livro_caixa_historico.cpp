/*
 * Builds cash book rows as column maps and books a file's past money movements into livro_caixa.
 * entradaDaVenda and entradaDoMovimento work from their arguments alone, while estornoDaVenda
 * first asks the book what a sale still holds. An empty map means there is nothing to book, and
 * callers must test for it before adding columns. preencher walks titles, then sales, then drawer
 * movements, and its local gravar completes and inserts the rows. The pair origem and origem_id
 * ties an entry to what caused it: the queries find booked movements by it, so a change to either
 * value here must be made in the SQL too.
 */
#include "core/database/livro_caixa_historico.h"

#include <QHash>
#include <QPair>

#include <algorithm>

#include "core/database/caixa_somas.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

QString lchTexto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
qint64 lchInteiro(const QVariant& v) { return v.isNull() ? 0 : v.toLongLong(); }

// Falls back to column `b` only when `a` is null or absent from the row. A stored zero is a value
// and stays: an amount paid of 0 does not turn into the title's full amount.
QVariant lchOu(const DbRow& r, const char* a, const char* b) {
  const QVariant v = r.value(QString::fromLatin1(a));
  return v.isNull() ? r.value(QString::fromLatin1(b)) : v;
}

// A sale of an older file that wrote no receivable for its on-account part says so only by its
// method's name.
bool lchNaContaPeloNome(const QString& forma) {
  // Upper case first, so that "Crédito Loja" matches as well, and a search within the name, so
  // that "Fiado 30 dias" does.
  const QString alta = forma.toUpper();
  return alta.contains(QStringLiteral("FIADO")) || alta.contains(QStringLiteral("CRÉDITO LOJA"));
}

}  // namespace

namespace LivroCaixaHistorico {

QVariantMap entradaDaVenda(const QString& vendaId, const QString& numero, const QDateTime& dataHora, qint64 naHora,
                           const QString& forma, const std::optional<QString>& observacao) {
  // A sale left wholly on account reaches here as 0, and one whose receivables exceed what was
  // paid as a negative number; neither has counter money to book.
  if (naHora <= 0) return {};
  return {{QStringLiteral("data_movimento"), DateFormatter::toIsoString(dataHora)},
          {QStringLiteral("tipo"), QStringLiteral("ENTRADA")},
          {QStringLiteral("descricao"), QStringLiteral("Venda PDV #") + numero},
          {QStringLiteral("documento_numero"), numero},
          {QStringLiteral("valor_centavos"), naHora},
          {QStringLiteral("origem"), QStringLiteral("VENDA_PDV")},
          {QStringLiteral("origem_id"), vendaId},
          {QStringLiteral("forma_pagamento_nome"), forma},
          {QStringLiteral("observacao"), observacao ? QVariant(*observacao) : QVariant()}};
}

// The row carries the movement's own id in origem_id, not the sale's or the drawer session's.
// estornoDaVenda relies on this to find a sale's drawer refunds through movimentacoes_caixa.
QVariantMap entradaDoMovimento(const QVariantMap& m) {
  const QString status = lchTexto(m.value(QStringLiteral("status")));
  // A movement with no status counts as active, as the COALESCE in preencher's query has it for
  // null.
  if (!status.isEmpty() && status != QLatin1String("ATIVA")) return {};
  const QString tipo = lchTexto(m.value(QStringLiteral("tipo")));
  const qint64 valor = lchInteiro(m.value(QStringLiteral("valor_centavos")));
  // Amounts are booked positive and the direction is told by `tipo` alone, so a zero or negative
  // value has no entry.
  if (valor <= 0) return {};
  const QString descricao = lchTexto(m.value(QStringLiteral("descricao")));
  QString lado, texto, origem;
  if (tipo == QLatin1String("SANGRIA")) {
    lado = QStringLiteral("SAIDA");
    texto = QStringLiteral("Sangria de Caixa: ") + descricao;
    origem = QStringLiteral("SANGRIA_CAIXA");
  } else if (tipo == QLatin1String("SUPRIMENTO")) {
    lado = QStringLiteral("ENTRADA");
    texto = QStringLiteral("Suprimento de Caixa: ") + descricao;
    origem = QStringLiteral("SUPRIMENTO_CAIXA");
  } else if (tipo == QLatin1String("DEVOLUCAO") && lchTexto(m.value(QStringLiteral("referencia_tipo"))) == "VENDA") {
    // a cancelled sale's cash given back from the drawer; a return's refund is booked by the return
    lado = QStringLiteral("SAIDA");
    texto = descricao;
    origem = QStringLiteral("ESTORNO_VENDA");
  } else {
    // Covers a DEVOLUCAO that refers to something other than a sale, and every other type.
    return {};
  }
  return {{QStringLiteral("data_movimento"), m.value(QStringLiteral("data_hora"))},
          {QStringLiteral("tipo"), lado},
          {QStringLiteral("descricao"), texto},
          {QStringLiteral("valor_centavos"), valor},
          {QStringLiteral("origem"), origem},
          {QStringLiteral("origem_id"), m.value(QStringLiteral("id"))},
          {QStringLiteral("forma_pagamento_nome"), QStringLiteral("Dinheiro")}};
}

// Only reads: the row is returned for the caller to insert. It already has criado_em but no id.
QVariantMap estornoDaVenda(DatabaseExecutor& tx, const QString& vendaId, const QString& numero, const QString& forma,
                           qint64 devidoPorDevolucoes, qint64 teto, const QString& agora,
                           const std::optional<QString>& motivo) {
  if (teto <= 0) return {};
  // ENTRADA adds and anything else subtracts, over entries not deleted. Three groups are summed:
  // the sale's own entries, its reversals (named by the sale's id or by the id of a drawer
  // movement that refers to the sale), and the refunds of its returns. The same sale id fills all
  // four placeholders.
  const DbRows r = tx.rawQuery(
      QStringLiteral(
          "SELECT COALESCE(SUM(CASE WHEN lc.tipo = 'ENTRADA' THEN lc.valor_centavos ELSE -lc.valor_centavos END), 0) "
          "AS saldo FROM livro_caixa lc WHERE lc.deletado_em IS NULL AND ((lc.origem = 'VENDA_PDV' AND lc.origem_id "
          "= ?) OR (lc.origem = 'ESTORNO_VENDA' AND (lc.origem_id = ? OR lc.origem_id IN (SELECT m.id FROM "
          "movimentacoes_caixa m WHERE m.referencia_tipo = 'VENDA' AND m.referencia_id = ?))) OR (lc.origem = "
          "'DEVOLUCAO_VENDA' AND lc.origem_id IN (SELECT d.id FROM devolucoes_venda d WHERE d.venda_id = ?)))"),
      {vendaId, vendaId, vendaId, vendaId});
  const qint64 saldo = r.isEmpty() ? 0 : lchInteiro(r.first().value(QStringLiteral("saldo")));
  // With 10000 booked and 2000 refunded the balance is 8000; 1000 still owed leaves 7000, and a
  // `teto` of 5000 books 5000. With a `teto` of 9000 the 7000 are booked, and a second run finds
  // 1000 - 1000 = 0 and books nothing. The inner max keeps a negative debt from raising the
  // amount.
  const qint64 valor = std::min(saldo - std::max<qint64>(devidoPorDevolucoes, 0), teto);
  if (valor <= 0) return {};
  return {{QStringLiteral("data_movimento"), agora},
          {QStringLiteral("tipo"), QStringLiteral("SAIDA")},
          {QStringLiteral("descricao"), QStringLiteral("Estorno Venda #") + numero},
          {QStringLiteral("documento_numero"), numero},
          {QStringLiteral("valor_centavos"), valor},
          {QStringLiteral("origem"), QStringLiteral("ESTORNO_VENDA")},
          {QStringLiteral("origem_id"), vendaId},
          {QStringLiteral("forma_pagamento_nome"), forma},
          {QStringLiteral("observacao"), motivo ? QVariant(*motivo) : QVariant()},
          {QStringLiteral("criado_em"), agora}};
}

int preencher(DatabaseExecutor& tx) {
  int escritas = 0;
  const DbRows padrao = tx.rawQuery(QStringLiteral("SELECT id FROM locais_conta WHERE deletado_em IS NULL LIMIT 1"));
  // Without any account this stays null, and the titles are booked with no account.
  const QVariant contaPadrao = padrao.isEmpty() ? QVariant() : padrao.first().value(QStringLiteral("id"));
  // Takes the row by value because it completes it. An empty map is dropped without being counted,
  // so the builders' results can be passed in directly.
  auto gravar = [&](QVariantMap row, bool naContaPadrao) {
    if (row.isEmpty()) return;
    row.insert(QStringLiteral("id"), UuidUtil::v7());
    // The creation time is the movement's own date, not the time of the fill.
    row.insert(QStringLiteral("criado_em"), row.value(QStringLiteral("data_movimento")));
    // Asked for by the titles only; sales and drawer movements are booked without local_conta_id.
    if (naContaPadrao && row.value(QStringLiteral("local_conta_id")).isNull())
      row.insert(QStringLiteral("local_conta_id"), contaPadrao);
    tx.insert(QStringLiteral("livro_caixa"), row);
    ++escritas;
  };
  // a title settled through its settlements has its entries on them; an older one on the title
  const auto titulos = [&](const char* tabela, const char* status, const char* origem) {
    // The inner query does not look at deletado_em: with such a test, an entry someone deleted
    // would come back at the next fill. The three names go into the SQL as text, so they must
    // remain literals of this function.
    return tx.rawQuery(
        QStringLiteral("SELECT t.* FROM %1 t WHERE t.status = '%2' AND t.deletado_em IS NULL AND NOT EXISTS "
                       "(SELECT 1 FROM livro_caixa lc WHERE (lc.origem = '%3' AND lc.origem_id = t.id) OR "
                       "lc.origem_id IN (SELECT b.id FROM titulo_baixas b WHERE b.titulo_id = t.id))")
            .arg(QLatin1String(tabela), QLatin1String(status), QLatin1String(origem)));
  };
  // A title of 10000 paid with 9500 is booked at 9500; with no paid amount recorded, at 10000. A
  // missing payment date gives way to the due date.
  for (const DbRow& r : titulos("contas_pagar", "PAGO", "CONTA_PAGAR"))
    gravar(
        {{QStringLiteral("data_movimento"), lchOu(r, "data_pagamento", "data_vencimento")},
         {QStringLiteral("tipo"), QStringLiteral("SAIDA")},
         {QStringLiteral("descricao"), QStringLiteral("Pagamento: ") + r.value(QStringLiteral("descricao")).toString()},
         {QStringLiteral("documento_numero"), r.value(QStringLiteral("documento_numero"))},
         {QStringLiteral("valor_centavos"), lchOu(r, "valor_pago_centavos", "valor_centavos")},
         {QStringLiteral("local_conta_id"), r.value(QStringLiteral("local_conta_id"))},
         {QStringLiteral("plano_conta_id"), r.value(QStringLiteral("plano_conta_id"))},
         {QStringLiteral("origem"), QStringLiteral("CONTA_PAGAR")},
         {QStringLiteral("origem_id"), r.value(QStringLiteral("id"))},
         {QStringLiteral("forma_pagamento_nome"), r.value(QStringLiteral("forma_pagamento_nome"))},
         {QStringLiteral("observacao"), r.value(QStringLiteral("observacao"))}},
        true);
  // The mirror of the payables: money coming in, with the received date and amount before the due
  // ones.
  for (const DbRow& r : titulos("contas_receber", "RECEBIDO", "CONTA_RECEBER"))
    gravar({{QStringLiteral("data_movimento"), lchOu(r, "data_recebimento", "data_vencimento")},
            {QStringLiteral("tipo"), QStringLiteral("ENTRADA")},
            {QStringLiteral("descricao"),
             QStringLiteral("Recebimento: ") + r.value(QStringLiteral("descricao")).toString()},
            {QStringLiteral("documento_numero"), r.value(QStringLiteral("documento_numero"))},
            {QStringLiteral("valor_centavos"), lchOu(r, "valor_recebido_centavos", "valor_centavos")},
            {QStringLiteral("local_conta_id"), r.value(QStringLiteral("local_conta_id"))},
            {QStringLiteral("plano_conta_id"), r.value(QStringLiteral("plano_conta_id"))},
            {QStringLiteral("origem"), QStringLiteral("CONTA_RECEBER")},
            {QStringLiteral("origem_id"), r.value(QStringLiteral("id"))},
            {QStringLiteral("forma_pagamento_nome"), r.value(QStringLiteral("forma_pagamento_nome"))},
            {QStringLiteral("observacao"), r.value(QStringLiteral("observacao"))}},
           true);
  // the receivables each sale wrote, read once for all of them
  QHash<QString, QPair<qint64, qint64>> aReceber;  // sale: (titles, centavos)
  // Neither status nor deletion is tested: a receivable already received still lowers what the
  // sale took at the counter, since that money is booked from the title.
  for (const DbRow& r : tx.rawQuery(QStringLiteral(
           "SELECT venda_id, COUNT(*) AS titulos, SUM(valor_centavos) AS total FROM contas_receber WHERE venda_id IS "
           "NOT NULL GROUP BY venda_id")))
    aReceber.insert(lchTexto(r.value(QStringLiteral("venda_id"))),
                    {lchInteiro(r.value(QStringLiteral("titulos"))), lchInteiro(r.value(QStringLiteral("total")))});
  // what each sale's payments brought: a cart cleared before any payment brought nothing
  QHash<QString, QPair<qint64, qint64>> pagos;  // sale: (payments, centavos)
  for (const DbRow& r : tx.rawQuery(QStringLiteral(
           "SELECT venda_id, COUNT(*) AS pagamentos, SUM(valor_centavos) AS total FROM venda_pagamentos GROUP BY "
           "venda_id")))
    pagos.insert(lchTexto(r.value(QStringLiteral("venda_id"))),
                 {lchInteiro(r.value(QStringLiteral("pagamentos"))), lchInteiro(r.value(QStringLiteral("total")))});
  // A sale skipped below leaves no entry behind, so it is read and weighed again at each fill.
  for (const DbRow& v : tx.rawQuery(
           QStringLiteral("SELECT v.id, v.numero_venda, v.data_hora, v.total_centavos, v.forma_pagamento, "
                          "v.observacao, v.status FROM vendas v WHERE v.status IN %1 AND NOT EXISTS (SELECT 1 FROM "
                          "livro_caixa lc WHERE lc.origem = 'VENDA_PDV' AND lc.origem_id = v.id)")
               .arg(CaixaSomas::statusVendaConcluida()))) {
    const QString id = lchTexto(v.value(QStringLiteral("id")));
    const QVariant fp = v.value(QStringLiteral("forma_pagamento"));
    const QString forma = fp.isNull() ? QStringLiteral("Dinheiro") : fp.toString();
    const QPair<qint64, qint64> titulos = aReceber.value(id, {0, 0});
    // The name decides only when no receivable exists. With titles, the amount itself tells: a
    // sale of 10000 with 6000 in titles still books 4000.
    if (titulos.first == 0 && lchNaContaPeloNome(forma)) continue;
    const qint64 total = lchInteiro(v.value(QStringLiteral("total_centavos")));
    // Payments count up to the total: 12000 handed over for a sale of 10000 brings 10000, and 4000
    // in receivables then leave 6000 for the entry. A sale with no payment rows and a status other
    // than FINALIZADA brings 0 and is skipped.
    const QPair<qint64, qint64> pagamentos = pagos.value(id, {0, 0});
    // an older file's finished sale kept no payment rows: it was paid in full
    const qint64 trouxe = pagamentos.first > 0 ? std::min(total, pagamentos.second)
                          : lchTexto(v.value(QStringLiteral("status"))) == QLatin1String("FINALIZADA") ? total
                                                                                                       : 0;
    const QVariant obs = v.value(QStringLiteral("observacao"));
    // The empty date is a filler, replaced below by the stored data_hora, which is thus kept as
    // the file wrote it rather than parsed and formatted again.
    QVariantMap row =
        entradaDaVenda(id, lchTexto(v.value(QStringLiteral("numero_venda"))), QDateTime(), trouxe - titulos.second,
                       forma, obs.isNull() ? std::nullopt : std::optional<QString>(obs.toString()));
    // Must come before the insert: a date put into an empty map would make it look like a row, and
    // gravar would write an entry without type or amount.
    if (row.isEmpty()) continue;
    row.insert(QStringLiteral("data_movimento"), v.value(QStringLiteral("data_hora")));
    gravar(row, false);
  }
  // an earlier fill named the drawer's session, not the movement
  for (const DbRow& r : tx.rawQuery(QStringLiteral(
           "SELECT m.* FROM movimentacoes_caixa m WHERE m.tipo IN ('SANGRIA', 'SUPRIMENTO', 'DEVOLUCAO') AND "
           "COALESCE(m.status, 'ATIVA') = 'ATIVA' AND NOT EXISTS (SELECT 1 FROM livro_caixa lc WHERE lc.origem IN "
           "('SANGRIA_CAIXA', 'SUPRIMENTO_CAIXA', 'ESTORNO_VENDA') AND (lc.origem_id = m.id OR (lc.origem_id = "
           "m.caixa_id AND lc.valor_centavos = m.valor_centavos AND lc.data_movimento = m.data_hora)))")))
    gravar(entradaDoMovimento(r), false);
  // Another run over unchanged data returns 0, since each row written carries the origem and
  // origem_id its own query looks for.
  return escritas;
}

}  // namespace LivroCaixaHistorico
