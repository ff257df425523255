#include "repositories/numeracao_vendas.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace NumeracaoVendas {

namespace {

const QString kFaixas = QString::fromLatin1(kTabelaFaixas);
// the widest number a block may reach: twelve digits still read as a number everywhere
constexpr qint64 kMaiorNumero = 999'999'999'999LL;
// passes over numbers already stored before giving up on the blocks for this sale
constexpr int kMaxTentativas = 1000;

bool soDigitos(const QString& t) {
  if (t.isEmpty()) return false;
  for (const QChar c : t) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

QString formatar(qint64 n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

bool numeroUsado(DatabaseExecutor& ex, qint64 n) {
  return !ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas WHERE numero_venda = ? LIMIT 1"), {formatar(n)}).isEmpty();
}

// letters and digits that cannot be misread on a receipt
constexpr char kAlfabetoSerie[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kLarguraSerie = 6;
const QString kPrefixoSerie = QStringLiteral("serie:");

QString novaSerie() {
  QString s;
  for (int i = 0; i < kLarguraSerie; ++i)
    s += QLatin1Char(kAlfabetoSerie[QRandomGenerator::system()->bounded(int(sizeof kAlfabetoSerie - 1))]);
  return s;
}

}  // namespace

// Within one width text order is numeric order, so each width's greatest is the first
// all-digit number of that width in text order. A narrower width is looked at only while it
// could still hold a greater number.
std::optional<qint64> maiorNumeroGuardado(DatabaseExecutor& ex) {
  const auto larguraMaxima = ex.firstIntValue(QStringLiteral("SELECT MAX(LENGTH(numero_venda)) FROM vendas"));
  std::optional<qint64> maior;
  auto digitos = [](qint64 v) {
    int n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
  };
  constexpr int kPagina = 64;
  for (qint64 largura = larguraMaxima.value_or(0); largura >= 1; --largura) {
    if (maior && largura < digitos(*maior)) break;
    if (largura > 18) continue;  // beyond what a number can hold here
    for (int offset = 0;; offset += kPagina) {
      const DbRows rows = ex.rawQuery(QStringLiteral("SELECT numero_venda FROM vendas WHERE LENGTH(numero_venda) = ? "
                                                     "ORDER BY numero_venda DESC LIMIT %1 OFFSET %2")
                                          .arg(kPagina)
                                          .arg(offset),
                                      {largura});
      bool achou = false;
      for (const DbRow& r : rows) {
        const QString n = r.value(QStringLiteral("numero_venda")).toString();
        if (!soDigitos(n)) continue;
        bool ok = false;
        const qint64 v = n.toLongLong(&ok);
        if (ok && (!maior || v > *maior)) maior = v;
        achou = true;
        break;
      }
      if (achou || rows.size() < kPagina) break;
    }
  }
  return maior;
}

std::optional<qint64> tomarDaFaixa(DatabaseExecutor& ex) {
  // blocks are tried lowest first; one found used up by another connection is passed over by
  // its start, since a snapshot read (MariaDB) would keep offering it
  qint64 depoisDe = 0;
  for (int tentativa = 0; tentativa < kMaxTentativas; ++tentativa) {
    const DbRows rows = ex.rawQuery(QStringLiteral("SELECT id, inicio FROM vendas_numeracao_faixas WHERE proximo <= "
                                                   "fim AND inicio > ? ORDER BY inicio LIMIT 1"),
                                    {depoisDe});
    if (rows.isEmpty()) return std::nullopt;
    const QString id = rows.first().value(QStringLiteral("id")).toString();
    const qint64 inicio = rows.first().value(QStringLiteral("inicio")).toLongLong();
    if (ex.rawUpdate(QStringLiteral("UPDATE vendas_numeracao_faixas SET proximo = proximo + 1 WHERE id = ? AND "
                                    "proximo <= fim"),
                     {id}) == 0) {
      depoisDe = inicio;
      continue;
    }
    const auto proximo =
        ex.firstIntValue(QStringLiteral("SELECT proximo FROM vendas_numeracao_faixas WHERE id = ?"), {id});
    if (!proximo) return std::nullopt;
    const qint64 n = *proximo - 1;
    // a number stored by another road (a sale pulled from a terminal that ran out of its
    // block) is never given twice
    if (numeroUsado(ex, n)) continue;
    return n;
  }
  return std::nullopt;
}

std::optional<qint64> maiorFimConcedido(DatabaseExecutor& ex) {
  return ex.firstIntValue(QStringLiteral("SELECT MAX(fim) FROM vendas_numeracao_faixas"));
}

QString tomarDaSerieDoTerminal(DatabaseExecutor& ex) {
  auto linhaDaSerie = [&] {
    return ex.rawQuery(QStringLiteral("SELECT id FROM vendas_numeracao WHERE id LIKE 'serie:%' ORDER BY id LIMIT 1"))
        .value(0)
        .value(QStringLiteral("id"))
        .toString();
  };
  QString linha = linhaDaSerie();
  if (linha.isEmpty()) {
    ex.insert(QStringLiteral("vendas_numeracao"),
              {{QStringLiteral("id"), kPrefixoSerie + novaSerie()}, {QStringLiteral("ultimo_numero"), 0}},
              ConflictAlgorithm::Ignore);
    linha = linhaDaSerie();
    if (linha.isEmpty()) throw AppException(QStringLiteral("Não foi possível reservar o número da venda."));
  }
  const QString serie = linha.mid(kPrefixoSerie.size());
  for (int tentativa = 0; tentativa < kMaxTentativas; ++tentativa) {
    ex.rawUpdate(QStringLiteral("UPDATE vendas_numeracao SET ultimo_numero = ultimo_numero + 1 WHERE id = ?"), {linha});
    const auto n = ex.firstIntValue(QStringLiteral("SELECT ultimo_numero FROM vendas_numeracao WHERE id = ?"), {linha});
    if (!n) break;
    const QString numero = serie + QLatin1Char('-') + formatar(*n);
    if (ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas WHERE numero_venda = ? LIMIT 1"), {numero}).isEmpty())
      return numero;
  }
  throw AppException(QStringLiteral("Não foi possível reservar o número da venda."));
}

qint64 numerosRestantes(DatabaseExecutor& ex, const QString& tenantId) {
  return ex
      .firstIntValue(QStringLiteral("SELECT COALESCE(SUM(fim - proximo + 1), 0) FROM vendas_numeracao_faixas "
                                    "WHERE tenant_id = ? AND proximo <= fim"),
                     {tenantId})
      .value_or(0);
}

void registrarFaixa(DatabaseExecutor& ex, const QString& tenantId, qint64 inicio, qint64 fim) {
  if (tenantId.trimmed().isEmpty())
    throw AppException(QStringLiteral("Faixa de numeração de vendas sem empresa: não registrada."));
  if (inicio < 1 || fim < inicio || fim > kMaiorNumero)
    throw AppException(
        QStringLiteral("Faixa de numeração de vendas inválida (%1 a %2): não registrada.").arg(inicio).arg(fim));
  descartarFaixasDeOutrasEmpresas(ex, tenantId);
  // an answer received twice (or a block that overlaps one held, used up or not) adds nothing
  if (!ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas_numeracao_faixas WHERE inicio <= ? AND fim >= ? LIMIT 1"),
                   {fim, inicio})
           .isEmpty())
    return;
  ex.rawDelete(QStringLiteral("DELETE FROM vendas_numeracao_faixas WHERE proximo > fim AND fim < ?"), {inicio});
  ex.insert(kFaixas, {{QStringLiteral("id"), UuidUtil::v7()},
                      {QStringLiteral("tenant_id"), tenantId},
                      {QStringLiteral("inicio"), inicio},
                      {QStringLiteral("fim"), fim},
                      {QStringLiteral("proximo"), inicio},
                      {QStringLiteral("concedida_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}});
}

void descartarFaixas(DatabaseExecutor& ex) { ex.rawDelete(QStringLiteral("DELETE FROM vendas_numeracao_faixas")); }

void descartarFaixasDeOutrasEmpresas(DatabaseExecutor& ex, const QString& tenantId) {
  ex.rawDelete(QStringLiteral("DELETE FROM vendas_numeracao_faixas WHERE tenant_id <> ?"), {tenantId});
}

}  // namespace NumeracaoVendas
