/*
 * Converts states and municipalities from and to rows, and searches the built-in register of them.
 * Number reads are lenient: text that is not a whole number becomes absent instead of throwing.
 * Records made from the register have no id, since that belongs to a database row. The search
 * reads the register directly, while the look-up by abbreviation walks the list that estados()
 * builds once.
 */
#include "models/localidade_models.h"

#include <algorithm>

#include "core/data/localidades_embutidas.h"

namespace {

// Takes whole numbers, also as text with spaces around: " 3550308 " gives 3550308, while "12.5"
// and "abc" give nothing.
std::optional<qint64> numeroInteiro(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

CidadeModel CidadeModel::fromRow(const QVariantMap& row, const QString& siglaPadrao) {
  CidadeModel c;
  c.id = numeroInteiro(row.value(QStringLiteral("id")));
  c.nome = row.value(QStringLiteral("nome")).toString();
  const QString sigla = row.value(QStringLiteral("estado_sigla")).toString();
  // The caller's state fills in when the row has no abbreviation or an empty one.
  c.estadoSigla = sigla.isEmpty() ? siglaPadrao : sigla;
  c.codigoIbge = numeroInteiro(row.value(QStringLiteral("codigo_ibge")));
  return c;
}

QVariantMap CidadeModel::toMap() const {
  QVariantMap m;
  if (id) m.insert(QStringLiteral("id"), *id);
  m.insert(QStringLiteral("estado_sigla"), estadoSigla.toUpper());
  m.insert(QStringLiteral("nome"), nome.trimmed());
  m.insert(QStringLiteral("codigo_ibge"), codigoIbge ? QVariant(*codigoIbge) : QVariant());
  m.insert(QStringLiteral("ddd"), QVariant());
  return m;
}

EstadoModel EstadoModel::fromMap(const QVariantMap& m) {
  EstadoModel e;
  e.id = numeroInteiro(m.value(QStringLiteral("id")));
  e.sigla = m.value(QStringLiteral("sigla")).toString();
  e.nome = m.value(QStringLiteral("nome")).toString();
  // 0 stands for a missing or unreadable code, as this field is not optional.
  e.codigoIbge = static_cast<int>(numeroInteiro(m.value(QStringLiteral("codigo_ibge"))).value_or(0));
  e.regiao = m.value(QStringLiteral("regiao")).toString();
  return e;
}

QVariantMap EstadoModel::toMap() const {
  QVariantMap m;
  if (id) m.insert(QStringLiteral("id"), *id);
  m.insert(QStringLiteral("sigla"), sigla);
  m.insert(QStringLiteral("nome"), nome);
  m.insert(QStringLiteral("codigo_ibge"), codigoIbge);
  m.insert(QStringLiteral("regiao"), regiao);
  return m;
}

namespace BrasilLocalidades {

const QList<EstadoModel>& estados() {
  // The first call fills the list and later calls share it, so the returned reference stays valid
  // while the program runs.
  static const QList<EstadoModel> lista = [] {
    QList<EstadoModel> out;
    for (const auto& e : LocalidadesEmbutidas::estados())
      out.append({std::nullopt, e.sigla, e.nome, e.codigoIbge, e.regiao});
    return out;
  }();
  return lista;
}

QList<CidadeModel> buscarCidades(const QString& query, const std::optional<QString>& uf) {
  const QString q = query.trimmed().toLower();
  QStringList siglas;
  // A blank state filter means the same as none: all states are searched.
  if (uf && !uf->trimmed().isEmpty()) {
    siglas << uf->trimmed().toUpper();
  } else {
    for (const auto& e : LocalidadesEmbutidas::estados()) siglas << e.sigla;
  }
  QList<CidadeModel> out;
  for (const QString& sigla : siglas) {
    // With the query "sp", all municipalities of SP are taken, plus those of other states whose
    // name contains "sp". An empty query already takes everything, so it is excluded here.
    const bool estadoInteiro = !q.isEmpty() && sigla.toLower() == q;
    for (const QString& nome : LocalidadesEmbutidas::cidadesDoEstado(sigla)) {
      if (q.isEmpty() || estadoInteiro || nome.toLower().contains(q)) out.append({std::nullopt, sigla, nome, {}, {}});
    }
  }
  // Compares by character code, so an accented initial sorts after the plain letters. Being
  // stable, it keeps equal names of different states in the order the states were visited.
  std::stable_sort(out.begin(), out.end(), [](const CidadeModel& a, const CidadeModel& b) {
    return QString::compare(a.nome, b.nome, Qt::CaseSensitive) < 0;
  });
  return out;
}

// The input is trimmed and upper-cased, so " sp " finds SP.
std::optional<EstadoModel> obterEstadoPorSigla(const QString& sigla) {
  const QString s = sigla.trimmed().toUpper();
  for (const EstadoModel& e : estados())
    if (e.sigla == s) return e;
  return std::nullopt;
}

}  // namespace BrasilLocalidades
