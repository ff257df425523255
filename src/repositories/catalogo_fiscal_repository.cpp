/*
 * Answers lookups over eight fiscal reference tables through one row shape: selectOf gives each
 * table's SELECT the columns id, codigo, descricao and detalhe, so a single
 * CatalogoItemModel::fromMap reads them all. buscar extends that SELECT with filters, search text,
 * order and paging, and the named list getters are thin calls to it with fixed arguments. The
 * single-entry lookups reuse the same SELECT without the active condition. Search values travel as
 * bound arguments, whose order must follow the order of the placeholders. No state is kept beyond
 * the optional database handle.
 */
#include "repositories/catalogo_fiscal_repository.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"

namespace {

// Fixed statements per table: nothing from outside ever reaches the SQL text.
QString selectOf(CatalogoFiscal catalogo) {
  // Each statement must end in " FROM table" with no WHERE: the callers append their own
  // conditions, and contarAtivos cuts the table name from the end of this text. A new table needs
  // a case here, and one in codeColumn if its code is not in `codigo`.
  switch (catalogo) {
    case CatalogoFiscal::ncm:
      return QStringLiteral("SELECT id, codigo, descricao, NULL AS detalhe FROM ncm");
    case CatalogoFiscal::cest:
      // The detail shows the NCM list when there is one, otherwise the segment: ncm_padrao "2201
      // 2202" reads "NCM 2201 2202".
      return QStringLiteral(
          "SELECT id, codigo, descricao, CASE WHEN ncm_padrao IS NULL OR ncm_padrao = '' THEN segmento "
          "ELSE 'NCM ' || ncm_padrao END AS detalhe FROM cest");
    case CatalogoFiscal::cfop:
      return QStringLiteral(
          "SELECT id, codigo, descricao, tipo_operacao || ' · ' || territorialidade AS detalhe FROM cfop");
    case CatalogoFiscal::origemMercadoria:
      return QStringLiteral("SELECT id, codigo, descricao, NULL AS detalhe FROM origens_mercadoria");
    case CatalogoFiscal::pisCofins:
      return QStringLiteral("SELECT id, codigo, descricao, tipo_operacao AS detalhe FROM tributacao_pis_cofins");
    case CatalogoFiscal::meioPagamentoSefaz:
      return QStringLiteral("SELECT id, codigo_sefaz AS codigo, descricao, NULL AS detalhe FROM meios_pagamento_sefaz");
    case CatalogoFiscal::tributacaoIcms:
      return QStringLiteral("SELECT id, codigo, descricao, regime AS detalhe FROM tributacao_icms");
    case CatalogoFiscal::unidadeMedida:
      return QStringLiteral("SELECT id, sigla AS codigo, nome AS descricao, NULL AS detalhe FROM unidades_medida");
  }
  return {};
}

// The real column behind the alias `codigo`. Standard SQL does not let WHERE refer to an alias of
// the SELECT list, so conditions must use this name.
QString codeColumn(CatalogoFiscal catalogo) {
  switch (catalogo) {
    case CatalogoFiscal::meioPagamentoSefaz:
      return QStringLiteral("codigo_sefaz");
    case CatalogoFiscal::unidadeMedida:
      return QStringLiteral("sigla");
    default:
      return QStringLiteral("codigo");
  }
}

QString descriptionColumn(CatalogoFiscal catalogo) {
  return catalogo == CatalogoFiscal::unidadeMedida ? QStringLiteral("nome") : QStringLiteral("descricao");
}

// Makes typed text literal inside a LIKE pattern: "10%" becomes "10\%". It works only where the
// condition also declares ESCAPE '\'.
QString likeEscaped(const QString& text) {
  QString out = text;
  // The backslash goes first; done later, it would double the backslashes just added before % and
  // _.
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return out;
}

// The part of a word its singular and plural share ("mineral" and "minerais" both hold "minera",
// "feijão" and "feijões" "feij"), so that either finds the other; short words stay whole.
QString radical(const QString& palavra) {
  // Cuts n letters only if at least four remain: "feijoes" less three gives "feij", while "paes"
  // and "sal" stay whole, since a shorter stem would match too many words.
  auto sem = [&](qsizetype n) { return palavra.size() - n >= 4 ? palavra.chopped(n) : palavra; };
  // The endings carry no accents, so the word must arrive already folded. The longer endings are
  // tried before the single letters: cutting only the "s" of "feijoes" would leave "feijoe", which
  // "feijao" does not contain.
  for (const char* fim : {"oes", "aes"})
    if (palavra.endsWith(QLatin1String(fim))) return sem(3);
  // Two letters go even from the three-letter endings, which keeps the vowel shared with the
  // singular: "minerais" gives "minera", as "mineral" does below, and "nuvens" gives "nuve", as
  // "nuvem" does.
  for (const char* fim : {"ais", "eis", "ois", "ns", "ao"})
    if (palavra.endsWith(QLatin1String(fim))) return sem(2);
  if (palavra.endsWith(QLatin1Char('l')) || palavra.endsWith(QLatin1Char('m')) || palavra.endsWith(QLatin1Char('s')))
    return sem(1);
  return palavra;
}

}  // namespace

CatalogoFiscalRepository::CatalogoFiscalRepository() = default;

CatalogoFiscalRepository::CatalogoFiscalRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// Resolved at each call, so an object built without a database does not touch DatabaseHelper until
// its first query.
std::shared_ptr<Database> CatalogoFiscalRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The SQL text and `args` grow side by side: whenever a condition adds placeholders, its values
// must be appended in the same order before the next condition is added.
QList<CatalogoItemModel> CatalogoFiscalRepository::buscar(CatalogoFiscal catalogo, const QString& termo, int limite,
                                                          int offset, const FiltroCatalogo& filtro) const {
  auto d = db();
  const QString code = codeColumn(catalogo);
  // This first condition is unconditional, which lets every later one start with AND.
  QString sql = selectOf(catalogo) + QStringLiteral(" WHERE ativo = 1");
  QVariantList args;
  // The filter counts only for the two tables whose SELECT reads tipo_operacao; for other
  // catalogues it is ignored, not an error. A blank value means no filter, and " saida " is
  // compared as "SAIDA".
  if (filtro.tipoOperacao && !filtro.tipoOperacao->trimmed().isEmpty() &&
      (catalogo == CatalogoFiscal::cfop || catalogo == CatalogoFiscal::pisCofins)) {
    sql += QStringLiteral(" AND tipo_operacao = ?");
    args << filtro.tipoOperacao->trimmed().toUpper();
  }
  if (filtro.regime && !filtro.regime->trimmed().isEmpty() && catalogo == CatalogoFiscal::tributacaoIcms) {
    sql += QStringLiteral(" AND regime = ?");
    args << filtro.regime->trimmed().toUpper();
  }
  if (filtro.ncm && catalogo == CatalogoFiscal::cest) {
    // Only the digits count: "2203.00.00" becomes "22030000". Text without a digit adds no
    // condition, so the whole CEST table stays searchable.
    QString digitos = *filtro.ncm;
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!digitos.isEmpty()) {
      // ncm_padrao lists the NCM codes or prefixes the CEST covers, separated by spaces: one of them
      // must begin the product's NCM (a CEST without a list covers nothing)
      QStringList cobre;
      // One condition for each prefix of two to eight digits: "22030000" tries "22", "220", "2203"
      // and so on up to all eight. Digits after the eighth are ignored.
      for (qsizetype n = 2; n <= std::min<qsizetype>(8, digitos.size()); ++n) {
        cobre << QStringLiteral("(' ' || ncm_padrao || ' ') LIKE ?");
        // The spaces around both the list and the prefix force whole entries to match: " 2203 2204
        // " contains " 2203 " but not " 220 ". The value holds digits only, so it needs no
        // escaping.
        args << QStringLiteral("% ") + digitos.left(n) + QStringLiteral(" %");
      }
      // A single digit yields no prefix, and 1 = 0 then returns no rows; an empty pair of
      // parentheses would be a syntax error.
      sql += cobre.isEmpty() ? QStringLiteral(" AND 1 = 0")
                             : QStringLiteral(" AND (") + cobre.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
  }
  const QString t = termo.trimmed();
  if (!t.isEmpty()) {
    const QString pattern = QLatin1Char('%') + likeEscaped(t) + QLatin1Char('%');
    // codes are typed with or without their dots ("2203.00.00" / "22030000")
    QString digits = t;
    // Hyphens, slashes and spaces are dropped from the typed text too, while the column loses only
    // its dots in the REPLACE below.
    digits.remove(QRegularExpression(QStringLiteral("[.\\-/\\s]")));
    // the words of a description in any order, with or without accents ("agua mineral")
    const QStringList termos =
        TextoDobradoSql::termo(t).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString descricao = TextoDobradoSql::coluna(*d, descriptionColumn(catalogo));
    QStringList palavras;
    // One LIKE for each word, joined with AND, so all words must occur but in any order: "agua
    // mineral" asks for "%agua%" and "%minera%".
    for (qsizetype i = 0; i < termos.size(); ++i) palavras << descricao + QStringLiteral(" LIKE ? ESCAPE '\\'");
    // The two-argument arg() fills both markers in one pass, so a percent sign in the inserted
    // text is not taken for another marker. The outer parentheses keep the ORs from undoing the
    // conditions before them.
    sql += QStringLiteral(" AND (%1 LIKE ? ESCAPE '\\' OR REPLACE(%1, '.', '') LIKE ? ESCAPE '\\' OR (%2))")
               .arg(code, palavras.join(QStringLiteral(" AND ")));
    // Same order as the placeholders: the code as typed, the code without punctuation, then one
    // pattern per word.
    args << pattern << (QLatin1Char('%') + likeEscaped(digits) + QLatin1Char('%'));
    for (const QString& p : termos) args << QLatin1Char('%') + likeEscaped(radical(p)) + QLatin1Char('%');
  }
  // The id settles ties between equal codes, so that consecutive pages neither repeat nor skip an
  // entry.
  sql += QStringLiteral(" ORDER BY %1, id LIMIT ? OFFSET ?").arg(code);
  // A negative limit becomes 0 and returns nothing; a negative offset starts at the first row.
  args << std::max(0, limite) << std::max(0, offset);
  QList<CatalogoItemModel> out;
  for (const DbRow& row : d->rawQuery(sql, args)) out.append(CatalogoItemModel::fromMap(row));
  return out;
}

qint64 CatalogoFiscalRepository::contarAtivos(CatalogoFiscal catalogo) const {
  // The text after the last " FROM " is the table name, "cest" for the CEST statement.
  const QString tabela = selectOf(catalogo).section(QStringLiteral(" FROM "), -1).trimmed();
  auto d = db();
  // Asked before counting, because a SELECT on a missing table would fail instead of giving 0.
  if (!d->hasTable(tabela)) return 0;
  return d->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + QStringLiteral(" WHERE ativo = 1"))
      .value_or(0);
}

// An empty tipoOperacao lists all operations, since buscar skips blank filters.
QList<CatalogoItemModel> CatalogoFiscalRepository::getCfop(int limite, const QString& termo,
                                                           const QString& tipoOperacao, int offset) const {
  return buscar(CatalogoFiscal::cfop, termo, limite, offset, {.tipoOperacao = tipoOperacao});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getNcm(int limite, int offset, const QString& termo) const {
  return buscar(CatalogoFiscal::ncm, termo, limite, offset);
}

// The ncm filter is set even for an empty string, which buscar treats as no filter because it
// holds no digits. Mind the argument order: the offset comes third here but second in getNcm.
QList<CatalogoItemModel> CatalogoFiscalRepository::getCest(int limite, const QString& ncm, int offset,
                                                           const QString& termo) const {
  return buscar(CatalogoFiscal::cest, termo, limite, offset, {.ncm = ncm});
}

// A fixed first page of 50: later matches are reached only by narrowing `termo`. No regime, or a
// blank one, lists them all.
QList<CatalogoItemModel> CatalogoFiscalRepository::getTributacaoIcms(const std::optional<QString>& regime,
                                                                     const QString& termo) const {
  return buscar(CatalogoFiscal::tributacaoIcms, termo, 50, 0, {.regime = regime});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getTributacaoPisCofins(const QString& termo) const {
  return buscar(CatalogoFiscal::pisCofins, termo, 50, 0, {.tipoOperacao = QStringLiteral("SAIDA")});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getOrigensMercadoria(const QString& termo) const {
  return buscar(CatalogoFiscal::origemMercadoria, termo, 20, 0);
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getMeiosPagamentoSefaz(const QString& termo) const {
  return buscar(CatalogoFiscal::meioPagamentoSefaz, termo, 30, 0);
}

// Compares the whole code exactly as stored: unlike buscar, it ignores no dots and adds no
// wildcards. Leaving out the ativo condition lets a record that refers to a retired code still
// show it.
std::optional<CatalogoItemModel> CatalogoFiscalRepository::obterPorCodigo(const QString& codigo,
                                                                          CatalogoFiscal catalogo) const {
  const DbRows r = db()->rawQuery(
      selectOf(catalogo) + QStringLiteral(" WHERE %1 = ? LIMIT 1").arg(codeColumn(catalogo)), {codigo.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return CatalogoItemModel::fromMap(r.first());
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::obterPorId(int id, CatalogoFiscal catalogo) const {
  const DbRows r = db()->rawQuery(selectOf(catalogo) + QStringLiteral(" WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return CatalogoItemModel::fromMap(r.first());
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::getUnidadeMedidaPorSigla(const QString& sigla) const {
  return obterPorCodigo(sigla.trimmed().toUpper(), CatalogoFiscal::unidadeMedida);
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::getUnidadeMedidaPorId(int id) const {
  return obterPorId(id, CatalogoFiscal::unidadeMedida);
}
