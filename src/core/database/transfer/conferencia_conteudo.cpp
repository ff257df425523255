/*
 * Compares the rows a copy wrote with the rows the target returns, as one hash per column instead
 * of the values themselves. The two registrar methods gather state while the copy runs, and
 * conferir() then reads the target in pages, so it must come after the last recorded row. Both
 * sides pass through formaComparavel() and hashDe(), which keeps a change of driver type from
 * looking like a change of content. Rows pair up by id where the target has that column, otherwise
 * by a hash of the whole row.
 */
#include "core/database/transfer/conferencia_conteudo.h"

#include "core/database/services/schema_parity_sync.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <utility>

namespace {

constexpr quint64 kAusenteConf = 0;  // the column was not in the row written: the target's default applies
// Written and read values must be hashed with the same seed, or equal values would compare as
// different.
constexpr size_t kSementeConf = 0x9e3779b97f4a7c15ULL;
const QString kNuloConf = QStringLiteral("\x01nulo");

bool nuloConf(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString realConf(double d) {
  // Whole numbers print as integers, so 12.0 gives "12" and equals an integer 12. The bound stays
  // under the qint64 maximum, about 9.223e18, because casting a larger double is undefined.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return QString::number(static_cast<qint64>(d));
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString familiaConf(DatabaseType tipo, const QString& tipoColuna) {
  return tipo == DatabaseType::sqlite ? SchemaParitySync::familiaReferencia(tipoColuna)
                                      : SchemaParitySync::familiaExterna(tipoColuna);
}

// Columns are looked up by lower-case name, whatever case the engine returns.
QVariantMap minusculasConf(const QVariantMap& linha) {
  QVariantMap out;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) out.insert(it.key().toLower(), it.value());
  return out;
}

}  // namespace

ConferenciaTabela::ConferenciaTabela(QString tabela, DatabaseType tipoDestino, const QList<ColunaDestino>& colunas)
    : tabela_(std::move(tabela)) {
  for (const ColunaDestino& c : colunas) {
    indice_.insert(c.nome, static_cast<int>(colunas_.size()));
    colunas_ << c.nome;
    familias_ << familiaConf(tipoDestino, c.tipo);
  }
  porId_ = indice_.contains(QStringLiteral("id"));
  // Starts true for every column; registrarGravada() can only turn an entry false.
  sempreGravada_ = QVector<bool>(colunas_.size(), true);
}

QString ConferenciaTabela::formaComparavel(const QVariant& v, const QString& familia) {
  if (nuloConf(v)) return kNuloConf;
  const bool numerica =
      familia == QLatin1String("inteiro") || familia == QLatin1String("real") || familia == QLatin1String("booleano");
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
      return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
      return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return realConf(v.toDouble());
    case QMetaType::QByteArray:
      if (familia == QLatin1String("binario")) return QString::fromLatin1(v.toByteArray().toHex());
      // Bytes in a column that is not binary are read as UTF-8 and go through the same rules as
      // text, so the bytes "12" in an integer column still give "12".
      return formaComparavel(QString::fromUtf8(v.toByteArray()), familia);
    case QMetaType::QDateTime:
      // In UTC, one instant held in two time zones compares equal.
      return v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    default:
      break;
  }
  const QString s = v.toString();
  if (familia == QLatin1String("binario")) return QString::fromLatin1(s.toUtf8().toHex());
  if (!numerica) return s;
  const QString t = s.trimmed();
  bool ok = false;
  // Integers are tried before doubles because a double cannot hold every integer above 2^53. " 12
  // " gives "12", "12.50" goes on to give "12.5", and "abc" comes back untouched.
  const qlonglong n = t.toLongLong(&ok);
  if (ok) return QString::number(n);
  const double d = t.toDouble(&ok);
  return ok ? realConf(d) : s;
}

quint64 ConferenciaTabela::hashDe(int coluna, const QVariant& v) const {
  const quint64 h = qHash(formaComparavel(v, familias_.at(coluna)), kSementeConf);
  // Zero is reserved for a column that was not written, so a value that happens to hash to it is
  // moved to 1.
  return h == kAusenteConf ? 1 : h;
}

quint64 ConferenciaTabela::hashLinha(const QVector<quint64>& hashes) const {
  quint64 h = 1469598103934665603ULL;
  for (int i = 0; i < hashes.size(); ++i) {
    // A column missing from some written row holds the target's default there, so it is left out
    // of the row hash on both sides. The flags must be final before the first call.
    if (!sempreGravada_.at(i)) continue;
    h ^= hashes.at(i) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

void ConferenciaTabela::registrarOrigem(const QVariantMap& origem, const QSet<QString>& carregadas) {
  for (auto it = origem.cbegin(); it != origem.cend(); ++it) {
    const QString nome = it.key().toLower();
    if (indice_.contains(nome) || carregadas.contains(nome)) continue;
    const QVariant& v = it.value();
    if (nuloConf(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) continue;
    ++semDestino_[nome];
  }
}

void ConferenciaTabela::registrarGravada(const QVariantMap& linha) {
  QVector<quint64> hashes(colunas_.size(), kAusenteConf);
  QVariant id;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    // A column the target lacks is passed over here; registrarOrigem() is what counts those.
    const int i = indice_.value(it.key().toLower(), -1);
    if (i < 0) continue;
    hashes[i] = hashDe(i, it.value());
    if (colunas_.at(i) == QLatin1String("id")) id = it.value();
  }
  if (porId_ && nuloConf(id)) {
    // the target gave it an id of its own: the row count still covers it
    ++semIdentificacao_;
    return;
  }
  // Runs after the return above, so a row that is not compared cannot exclude a column.
  for (int i = 0; i < hashes.size(); ++i)
    if (hashes.at(i) == kAusenteConf) sempreGravada_[i] = false;
  ++linhasGravadas_;
  // With an id, a second row of the same id replaces the first. Without one, the running number
  // keeps identical rows apart as "#1" and "#2".
  const QString chave = porId_ ? formaComparavel(id, familias_.at(indice_.value(QStringLiteral("id"))))
                               : QStringLiteral("#%1").arg(linhasGravadas_);
  porChave_.insert(chave, hashes);
}

QStringList ConferenciaTabela::conferir(DatabaseConnection& destino) const {
  QStringList problemas;
  for (auto it = semDestino_.cbegin(); it != semDestino_.cend(); ++it)
    problemas << QStringLiteral("%1.%2: %3 valor(es) sem coluna no destino").arg(tabela_, it.key()).arg(it.value());
  if (porChave_.isEmpty()) return problemas;

  // the target as it is now, every row, in pages
  QHash<QString, QVector<quint64>> lidas;  // by id
  QHash<quint64, QList<QVector<quint64>>> semChave;
  const int idxId = indice_.value(QStringLiteral("id"), -1);
  const int pagina = 1000;
  QVariant ultima;
  qint64 lidasPorPosicao = 0;
  for (;;) {
    QueryOptions o;
    o.limit = pagina;
    if (porId_) {
      o.orderBy = QStringLiteral("id ASC");
      // Each page starts after the last id read, so no offset is needed in this mode.
      if (ultima.isValid()) {
        o.where = QStringLiteral("id > ?");
        o.whereArgs = {ultima};
      } else {
        o.where = QStringLiteral("id IS NOT NULL");
      }
    } else {
      // every column: a total order, so that pages neither skip nor repeat rows
      o.orderBy = colunas_.join(QStringLiteral(", "));
      o.offset = static_cast<int>(lidasPorPosicao);
    }
    const DbRows linhas = destino.query(tabela_, o);
    if (linhas.isEmpty()) break;
    for (const DbRow& bruta : linhas) {
      const QVariantMap r = minusculasConf(bruta);
      QVector<quint64> hashes(colunas_.size(), kAusenteConf);
      // A column missing from the row read hashes as null, never as kAusenteConf.
      for (int i = 0; i < colunas_.size(); ++i) hashes[i] = hashDe(i, r.value(colunas_.at(i)));
      if (porId_)
        lidas.insert(formaComparavel(r.value(QStringLiteral("id")), familias_.at(idxId)), hashes);
      else
        semChave[hashLinha(hashes)] << hashes;
    }
    lidasPorPosicao += linhas.size();
    // The raw value is kept, not its comparison text, so it is bound in the type the database
    // returned.
    if (porId_) ultima = minusculasConf(linhas.last()).value(QStringLiteral("id"));
    if (linhas.size() < pagina) break;
  }
  QVector<qint64> divergentes(colunas_.size(), 0);
  qint64 ausentes = 0;
  QHash<quint64, int> disponiveis;
  for (auto it = semChave.cbegin(); it != semChave.cend(); ++it)
    disponiveis.insert(it.key(), static_cast<int>(it.value().size()));
  QList<QVector<quint64>> semPar;
  for (auto it = porChave_.cbegin(); it != porChave_.cend(); ++it) {
    const QVector<quint64>& esperado = it.value();
    if (porId_) {
      const auto achada = lidas.constFind(it.key());
      if (achada == lidas.cend()) {
        ++ausentes;
        continue;
      }
      for (int i = 0; i < esperado.size(); ++i)
        if (esperado.at(i) != kAusenteConf && esperado.at(i) != achada->at(i)) ++divergentes[i];
      continue;
    }
    const quint64 h = hashLinha(esperado);
    // Each match uses up one target row: two identical written rows need two in the target.
    if (disponiveis.value(h) > 0) {
      --disponiveis[h];
      continue;
    }
    semPar << esperado;
  }
  if (!semPar.isEmpty()) {
    // whole rows without a match: name the columns whose values the target does not hold
    QVector<QHash<quint64, int>> valoresDestino(colunas_.size());
    for (auto it = semChave.cbegin(); it != semChave.cend(); ++it)
      for (const QVector<quint64>& h : it.value())
        for (int i = 0; i < h.size(); ++i) ++valoresDestino[i][h.at(i)];
    bool algumaColuna = false;
    // A column is named when the written value appears nowhere in that target column. If (1, a)
    // was written and the target holds (1, b), only the second column is counted.
    for (const QVector<quint64>& esperado : semPar)
      for (int i = 0; i < esperado.size(); ++i)
        if (sempreGravada_.at(i) && !valoresDestino.at(i).contains(esperado.at(i))) {
          ++divergentes[i];
          algumaColuna = true;
        }
    // If (1, a) and (2, b) were written and the target holds (1, b) and (2, a), every value exists
    // but neither row does, so two rows are reported missing.
    if (!algumaColuna) ausentes += semPar.size();
  }
  for (int i = 0; i < divergentes.size(); ++i)
    if (divergentes.at(i) > 0)
      problemas << QStringLiteral("%1.%2: %3 registro(s) com conteúdo divergente")
                       .arg(tabela_, colunas_.at(i))
                       .arg(divergentes.at(i));
  if (ausentes > 0)
    problemas << QStringLiteral("%1: %2 registro(s) gravado(s) ausente(s) no destino").arg(tabela_).arg(ausentes);
  return problemas;
}
