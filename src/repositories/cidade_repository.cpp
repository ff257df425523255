/*
 * Looks up Brazilian municipalities and states, first in the database and then in lists built into
 * the program. The built-in lists answer when a query throws and also when it finds nothing, so
 * lookups work before the tables are loaded and callers see no database exception. Names are
 * compared through dobrarNome where case and accents should not matter.
 */
#include "repositories/cidade_repository.h"

#include "core/data/localidades_embutidas.h"
#include "core/database/database_helper.h"

namespace {

// Ends inside the WHERE clause so that callers can append AND conditions. The inner join leaves
// out a municipality whose state row is missing.
const char* const kSelectMunicipios =
    "SELECT m.id, m.codigo_ibge, m.nome, e.sigla AS estado_sigla FROM municipios m JOIN estados e ON m.estado_id = "
    "e.id WHERE m.ativo = 1";

QList<CidadeModel> cidadesDasLinhas(const DbRows& rows, const QString& siglaPadrao) {
  QList<CidadeModel> out;
  for (const DbRow& r : rows) out.append(CidadeModel::fromRow(r, siglaPadrao));
  return out;
}

// The built-in entry of exactly that name, with the code of the IBGE register when it has one.
std::optional<CidadeModel> cidadeEmbutidaExata(const QString& nome, const QString& uf) {
  // Both sides are folded, so "sao paulo" finds the entry "São Paulo", and the result keeps the
  // list's own spelling.
  const QString alvo = CidadeRepository::dobrarNome(nome);
  for (const QString& n : LocalidadesEmbutidas::cidadesDoEstado(uf)) {
    if (CidadeRepository::dobrarNome(n) != alvo) continue;
    CidadeModel c{std::nullopt, uf, n, std::nullopt, std::nullopt};
    const QString codigo = LocalidadesEmbutidas::codigoIbgeDaCidade(uf, n);
    // Without a code the field stays unset instead of becoming 0, which codigoIbgeDaCidade would
    // return as a real code.
    if (!codigo.isEmpty()) c.codigoIbge = codigo.toLongLong();
    return c;
  }
  return std::nullopt;
}

}  // namespace

CidadeRepository::CidadeRepository() = default;
CidadeRepository::CidadeRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> CidadeRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QString CidadeRepository::dobrarNome(const QString& nome) {
  // Form D splits "ã" into "a" and a combining tilde; the loop then drops the combining marks, so
  // " São Paulo " becomes "sao paulo".
  const QString decomposto = nome.trimmed().toLower().normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposto.size());
  for (const QChar ch : decomposto)
    if (ch.category() != QChar::Mark_NonSpacing) out.append(ch);
  return out;
}

// Tries the exact normalized name, then a scan of the state's rows without accents, then the
// built-in list. A blank name or state gives none without a query, as a name alone may exist in
// several states.
std::optional<CidadeModel> CidadeRepository::encontrarPorNomeEUf(const QString& nome, const QString& uf) const {
  const QString chaveNome = nome.trimmed().toLower();
  const QString chaveUf = uf.trimmed().toUpper();
  if (chaveNome.isEmpty() || chaveUf.isEmpty()) return std::nullopt;
  try {
    auto d = db();
    // nome_normalizado is lower-cased here, in Unicode, so accented capitals compare too
    const DbRows exata =
        d->rawQuery(QString::fromLatin1(kSelectMunicipios) +
                        QStringLiteral(" AND e.sigla = ? AND m.nome_normalizado = ? ORDER BY m.id ASC LIMIT 1"),
                    {chaveUf, chaveNome});
    if (!exata.isEmpty()) return CidadeModel::fromRow(exata.first(), chaveUf);
    // Reached when the accents differ, as in "sao paulo". The folding happens here and not in SQL,
    // so all active rows of the state are read; the lowest id wins.
    const QString alvo = dobrarNome(chaveNome);
    for (const DbRow& r :
         d->rawQuery(QString::fromLatin1(kSelectMunicipios) + QStringLiteral(" AND e.sigla = ? ORDER BY m.id ASC"),
                     {chaveUf})) {
      if (dobrarNome(r.value(QStringLiteral("nome")).toString()) == alvo) return CidadeModel::fromRow(r, chaveUf);
    }
  } catch (const std::exception&) {
    // the built-in list answers below
  }
  return cidadeEmbutidaExata(chaveNome, chaveUf);
}

// `atual` comes back unchanged when the city is blank, unknown or has no code, so a failed lookup
// never erases a code already held.
std::optional<QString> CidadeRepository::codigoIbgeDaCidade(const std::optional<QString>& cidade, const QString& uf,
                                                            const std::optional<QString>& atual) const {
  if (!cidade || cidade->trimmed().isEmpty()) return atual;
  const std::optional<CidadeModel> c = encontrarPorNomeEUf(*cidade, uf);
  if (!c || !c->codigoIbge) return atual;
  return QString::number(*c->codigoIbge);
}

QList<CidadeModel> CidadeRepository::buscarCidades(const QString& texto,
                                                   const std::optional<QString>& estadoSigla) const {
  const QString t = texto.trimmed();
  // A missing or blank state adds no state condition, so the query covers the whole country.
  const std::optional<QString> uf =
      estadoSigla ? std::optional<QString>(estadoSigla->trimmed().toUpper()) : std::nullopt;
  try {
    QString sql = QString::fromLatin1(kSelectMunicipios);
    QVariantList args;
    if (uf && !uf->isEmpty()) {
      sql += QStringLiteral(" AND e.sigla = ?");
      args << *uf;
    }
    if (!t.isEmpty()) {
      // matched on the lower-cased column: the same answer on every engine's LIKE
      sql += QStringLiteral(" AND (m.nome_normalizado LIKE ? OR m.codigo_ibge LIKE ?)");
      // One pattern serves both columns, so typing "3550" finds municipalities by part of their
      // code.
      const QString padrao = QLatin1Char('%') + t.toLower() + QLatin1Char('%');
      args << padrao << padrao;
    }
    sql += QStringLiteral(" ORDER BY m.nome ASC LIMIT 50");
    const DbRows rows = db()->rawQuery(sql, args);
    // An empty result also falls through to the built-in list, even when the tables are loaded and
    // simply hold no match.
    if (!rows.isEmpty()) return cidadesDasLinhas(rows, QString());
  } catch (const std::exception&) {
  }
  return BrasilLocalidades::buscarCidades(t, uf);
}

// Unlike buscarCidades, the query has no limit, so a state's full list comes back. The fallback
// passes an empty text to filter by state alone.
QList<CidadeModel> CidadeRepository::getCidadesPorEstado(const QString& uf) const {
  const QString chave = uf.trimmed().toUpper();
  try {
    const DbRows rows = db()->rawQuery(
        QString::fromLatin1(kSelectMunicipios) + QStringLiteral(" AND e.sigla = ? ORDER BY m.nome ASC"), {chave});
    if (!rows.isEmpty()) return cidadesDasLinhas(rows, chave);
  } catch (const std::exception&) {
  }
  return BrasilLocalidades::buscarCidades({}, chave);
}

QList<EstadoModel> CidadeRepository::getEstados() const {
  try {
    QList<EstadoModel> out;
    for (const DbRow& r : db()->rawQuery(QStringLiteral("SELECT * FROM estados ORDER BY nome ASC")))
      out.append(EstadoModel::fromMap(r));
    // An empty table counts as not loaded, and the built-in states are returned instead.
    if (!out.isEmpty()) return out;
  } catch (const std::exception&) {
  }
  return BrasilLocalidades::estados();
}
