/*
 * Turns what a user types into a ranked list of products, whatever database engine is behind it. A
 * search gathers candidate rows by id from exact codes, then packaging barcodes, then a text query
 * in the form the engine supports; it scores the rows in memory and builds whole records only for
 * the best. Its reads catch and log their own failures, so one that fails costs its own results
 * and not the search. Text is folded by normalizarTexto before descriptions are compared, while
 * codes are compared as typed. Apart from the search, the code splits entries such as "3*coca"
 * into quantity and term, and keeps a second, read-only SQLite connection that workers can search
 * on.
 */
#include "services/produtos/produto_busca_inteligente_service.h"

#include "core/database/escopo_de_operacao.h"

#include "core/utils/currency_formatter.h"

#include <cmath>

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "core/database/interfaces/database_executor.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/busca_produtos_servidor.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/log.h"
#include "models/leitura_linha.h"
#include "repositories/produto_embalagem_repository.h"
#include "repositories/produto_repository.h"

namespace {

// Ends in WHERE, so a statement built on it must add a condition straight away. The left joins
// keep products that have no category or supplier.
const QString kJuncoes = QStringLiteral(
    " LEFT JOIN categorias c ON p.categoria_id = c.id LEFT JOIN fornecedores f ON p.fornecedor_id = f.id WHERE ");

// Built at the first call and reused afterwards, so the repository's column list is not needed
// during static initialisation.
const QString& selectBusca() {
  static const QString sql = QStringLiteral("SELECT ") + ProdutoRepository::colunasDoRegistro() +
                             QStringLiteral(" FROM produtos p") + kJuncoes;
  return sql;
}

// From the full-text index, each product row by its rowid.
const QString& selectBuscaIndexada() {
  // SQLite does not reorder a CROSS JOIN: the full-text index stays the outer loop and each match
  // fetches one product, instead of the catalogue being walked and tested against the index.
  static const QString sql = QStringLiteral("SELECT ") + ProdutoRepository::colunasDoRegistro() +
                             QStringLiteral(" FROM produtos_busca b CROSS JOIN produtos p ON p.rowid = b.rowid") +
                             kJuncoes;
  return sql;
}

// The text query's form depends on this. sqliteSemIndice is also the choice for a server of any
// other type, since its plain LIKE conditions need no index.
enum class Motor { sqliteIndexado, sqliteSemIndice, postgresql, mysql };

// For a database that is not the server proxy this asks whether the index table exists, so it can
// touch the database and throw; buscar calls it inside a try.
Motor motorDe(DatabaseExecutor& db) {
  if (const auto* servidor = dynamic_cast<const ServerDatabaseProxy*>(&db)) {
    switch (servidor->connection().type()) {
      case DatabaseType::postgresql:
        return Motor::postgresql;
      case DatabaseType::mysql:
        return Motor::mysql;
      default:
        return Motor::sqliteSemIndice;
    }
  }
  return db.hasTable(QStringLiteral("produtos_busca")) ? Motor::sqliteIndexado : Motor::sqliteSemIndice;
}

// The letters and digits of a word, in runs: the words of the full-text index.
QStringList termosDoIndice(const QString& palavra) {
  // "coca-cola" gives "coca" and "cola", "50%" gives "50", and "%" gives an empty list, which
  // callers must handle.
  QStringList out;
  QString atual;
  for (const QChar c : palavra) {
    if (c.isLetterOrNumber()) {
      atual += c;
    } else if (!atual.isEmpty()) {
      out << atual;
      atual.clear();
    }
  }
  if (!atual.isEmpty()) out << atual;
  return out;
}

// A word as typed, anywhere in the description, the codes or the category's name (a vowel also
// matching an accented one): the text step of a file without the full-text index.
void condicaoLiteral(const QString& w, QString& where, QVariantList& args) {
  // The word arrives already folded, so "cafe" has lost its accent; the second pattern, "%c_f_%",
  // is what finds "café" in the description.
  static const QString vogais = QStringLiteral("aeiouáàãâäéèêëíìîïóòõôöúùûüç");
  const QString esc = QString::fromLatin1(ProdutoRepository::kLikeEscape);
  // what the user typed is literal; only the vowel wildcards built here match any letter
  const QString p = QLatin1Char('%') + ProdutoRepository::escaparLike(w) + QLatin1Char('%');
  QString v = p;
  for (QChar& c : v)
    if (vogais.contains(c)) c = QLatin1Char('_');
  // A word without vowels, such as "123", yields two equal patterns, so the second description
  // test is left out. The number of values added must follow the form chosen: five here, six in
  // the other.
  if (p == v) {
    where += QStringLiteral(
                 " AND (p.descricao LIKE ?%1 OR p.codigo_interno LIKE ?%1 OR p.codigo_barras LIKE ?%1 OR "
                 "p.codigo_balanca LIKE ?%1 OR c.nome LIKE ?%1)")
                 .arg(esc);
    args << p << p << p << p << p;
  } else {
    where += QStringLiteral(
                 " AND (p.descricao LIKE ?%1 OR p.descricao LIKE ?%1 OR p.codigo_interno LIKE ?%1 OR "
                 "p.codigo_barras LIKE ?%1 OR p.codigo_balanca LIKE ?%1 OR c.nome LIKE ?%1)")
                 .arg(esc);
    args << p << v << p << p << p << p;
  }
}

// On a server: the description and the category's name folded as normalizarTexto folds, so a
// word typed without accents finds them. MariaDB's Unicode collation already compares them
// alike; PostgreSQL folds with the built-in translate(), which needs no extension.
QString dobrado(Motor motor, const QString& coluna) {
  if (motor != Motor::postgresql) return coluna;
  // The two lists pair up by position and must keep the same length: PostgreSQL deletes a
  // character that has no counterpart in the second one.
  return QStringLiteral(
             "translate(%1, 'áàãâäéèêëíìîïóòõôöúùûüçÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜÇ', "
             "'aaaaaeeeeiiiiooooouuuucaaaaaeeeeiiiiooooouuuuc')")
      .arg(coluna);
}

// Takes a comma or a point as the decimal mark: "1,5" is 1.5 and "1.500" is also 1.5. Zero is
// refused, and parseEntrada then keeps the whole entry as the search term.
std::optional<double> numeroDaEntrada(const QString& texto) {
  QString t = texto;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !(v > 0)) return std::nullopt;
  return v;
}

// What the score reads of a row, read as ProdutoModel::fromMap reads it.
ProdutoModel camposDaPontuacao(const DbRow& row) {
  using namespace LeituraLinha;
  // These fields must cover what calcularPontuacao reads: one added there and not filled here
  // would be scored as empty for every row.
  auto codigo = texto(valor(row, "codigo_interno", "sku"));
  if (!codigo) codigo = texto(valor(row, "internal_code"));
  const QString id = texto(valor(row, "id")).value_or(QString());
  // an id given: no identifier is generated for a record that only scores
  ProdutoModel p(codigo.value_or(QString()), texto(valor(row, "descricao", "description")).value_or(QString()), 0, 0,
                 id.isEmpty() ? QStringLiteral("-") : id, id.isEmpty() ? QStringLiteral("-") : id);
  p.codigoBarras = texto(valor(row, "codigo_barras", "barcode"));
  p.codigoBalanca = texto(valor(row, "codigo_balanca", "scale_code"));
  p.categoriaNome = texto(valor(row, "categoria_nome"));
  return p;
}

void logBusca(const QString& etapa, const std::exception& e) {
  Log::warn(QStringLiteral("[ProdutoBuscaInteligente] %1: %2").arg(etapa, QString::fromUtf8(e.what())));
}

}  // namespace

QString MultiplicadorParseResult::toString() const {
  // The values go into a single arg call, which replaces all markers at once; with chained calls a
  // term containing "%3" would itself be taken for a marker.
  return QStringLiteral(
             "MultiplicadorParseResult(multiplicador: %1, termo: \"%2\", temMultiplicador: %3, "
             "apenasMultiplicador: %4)")
      .arg(multiplicador ? QString::number(*multiplicador) : QStringLiteral("null"), termo,
           temMultiplicador ? QStringLiteral("true") : QStringLiteral("false"),
           apenasMultiplicador ? QStringLiteral("true") : QStringLiteral("false"));
}

ProdutoBuscaInteligenteService& ProdutoBuscaInteligenteService::instance() {
  static ProdutoBuscaInteligenteService service;
  return service;
}

// "3*", "3x" and "*3" give only a multiplier; "2,5 x arroz" gives 2.5 and "arroz"; "12" has no
// multiplier sign and is a term. The multiplier-only form is tried first because the other pattern
// would read "3**" as 3 with the term "*". A zero quantity falls through both, so "0*coca" remains
// a term as typed. Blank input returns the default result.
MultiplicadorParseResult ProdutoBuscaInteligenteService::parseEntrada(const QString& entrada) {
  static const QRegularExpression soMultiplicador(
      QStringLiteral(R"(^(?:(\d+(?:[.,]\d+)?)\s*[\*xX]+|[\*xX]+\s*(\d+(?:[.,]\d+)?))$)"));
  static const QRegularExpression comTermo(QStringLiteral(R"(^(\d+(?:[.,]\d+)?)\s*[*xX]\s*(.+)$)"));
  MultiplicadorParseResult r;
  const QString t = entrada.trimmed();
  if (t.isEmpty()) return r;
  if (const auto m = soMultiplicador.match(t); m.hasMatch()) {
    // The first group is filled by "3*", the second by "*3"; only one of them can match.
    const QString num = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    if (const auto v = numeroDaEntrada(num)) {
      r.multiplicador = v;
      r.temMultiplicador = true;
      r.apenasMultiplicador = true;
      return r;
    }
  }
  if (const auto m = comTermo.match(t); m.hasMatch()) {
    if (const auto v = numeroDaEntrada(m.captured(1))) {
      r.multiplicador = v;
      r.termo = m.captured(2).trimmed();
      r.temMultiplicador = true;
      return r;
    }
  }
  r.termo = t;
  return r;
}

// Words may be found in different fields and in any order, and a search with no words matches
// everything. The line break after each field keeps a word from matching across the end of one and
// the start of the next.
bool ProdutoBuscaInteligenteService::encontraTodasAsPalavras(const QString& busca, const QStringList& campos) {
  const QStringList palavras = normalizarTexto(busca).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (palavras.isEmpty()) return true;
  QString onde;
  for (const QString& c : campos) onde += normalizarTexto(c) + QLatin1Char('\n');
  return std::all_of(palavras.cbegin(), palavras.cend(), [&onde](const QString& w) { return onde.contains(w); });
}

// Lower case comes before the replacements because the table lists only lower-case letters:
// "Açúcar " becomes "acucar". Spaces inside the text stay as they are, and letters outside the
// table keep their accents. Both sides of a comparison must pass through here.
QString ProdutoBuscaInteligenteService::normalizarTexto(const QString& texto) {
  if (texto.isEmpty()) return texto;
  QString s = texto.toLower().trimmed();
  static const struct {
    const char16_t* de;
    QChar para;
  } trocas[] = {{u"áàãâä", QLatin1Char('a')}, {u"éèêë", QLatin1Char('e')}, {u"íìîï", QLatin1Char('i')},
                {u"óòõôö", QLatin1Char('o')}, {u"úùûü", QLatin1Char('u')}, {u"ç", QLatin1Char('c')}};
  for (QChar& c : s) {
    for (const auto& t : trocas) {
      if (QStringView(t.de).contains(c)) {
        c = t.para;
        break;
      }
    }
  }
  return s;
}

// The weighing type decides before the unit, so a product sold in "UN" but weighed at the till
// still takes fractions. The unit is compared without regard to case or outer spaces; the weighing
// type must match exactly.
bool ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(const ProdutoModel& produto) {
  if (produto.tipoPesagem == QLatin1String("PESAR_NO_PDV") || produto.tipoPesagem == QLatin1String("ETIQUETA_BALANCA"))
    return true;
  static const QStringList fracionaveis = {
      QStringLiteral("KG"), QStringLiteral("G"),  QStringLiteral("L"),  QStringLiteral("ML"),  QStringLiteral("M"),
      QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("CM"), QStringLiteral("TON"), QStringLiteral("MT")};
  return fracionaveis.contains(produto.unidade.trimmed().toUpper());
}

QString ProdutoBuscaInteligenteService::textoQuantidade(const ProdutoModel& produto, double quantidade) {
  // Cuts toward zero instead of rounding, so 2.9 units shows as 2. Only the text is affected, as
  // the quantity is this method's own copy.
  if (!permiteQuantidadeFracionada(produto) && std::isfinite(quantidade)) quantidade = std::trunc(quantidade);
  return CurrencyFormatter::formatQuantity(quantidade);
}

// The first rule that applies decides, so the tests must stay in descending order of score. `q` is
// the folded entry and `r` the trimmed one as typed. `r` must not be empty: it would equal the
// missing barcode of any product and score 10000. buscar returns early for that case.
int ProdutoBuscaInteligenteService::calcularPontuacao(const std::optional<ProdutoEmbalagemModel>& embalagem,
                                                      const QStringList& palavras, const ProdutoModel& produto,
                                                      const QString& q, const QString& r) {
  const QString b = produto.codigoBarras.value_or(QString()).trimmed();
  const QString i = produto.codigoInterno.trimmed();
  const QString s = produto.codigoBalanca.value_or(QString()).trimmed();
  const QString d = normalizarTexto(produto.descricao);
  const QString e = embalagem ? embalagem->codigoBarras : QString();
  if (b == r || i == r || s == r || (!e.isEmpty() && e == r)) return 10000;
  // For "coca cola", the description "Coca Cola" scores 8500, "Coca Cola 2L" 7000 and "Refri Coca
  // Cola" 5000.
  if (d == q) return 8500;
  if (d.startsWith(q)) return 7000;
  if (!i.isEmpty() && i.startsWith(r)) return 6000;
  if (!b.isEmpty() && b.startsWith(r)) return 6000;
  if (d.contains(q)) return 5000;
  if (palavras.isEmpty()) return 0;
  const bool todasEmD = std::all_of(palavras.begin(), palavras.end(), [&](const QString& w) { return d.contains(w); });
  // The words are all there but not side by side in the order typed: for "coca cola", "Coca Zero
  // Cola" scores 4500 and "Cola Coca" 4000.
  if (todasEmD) return d.startsWith(palavras.first()) ? 4500 : 4000;
  // Codes and the category's name count only from here on, so a product found through its category
  // ranks below one whose description holds every word.
  const QString c = normalizarTexto(produto.descricao + QLatin1Char(' ') + i + QLatin1Char(' ') + b + QLatin1Char(' ') +
                                    produto.categoriaNome.value_or(QString()));
  if (std::all_of(palavras.begin(), palavras.end(), [&](const QString& w) { return c.contains(w); })) return 3000;
  // At least one word is missing from the description here. Two words found out of three give
  // 1400.
  const auto k = std::count_if(palavras.begin(), palavras.end(), [&](const QString& w) { return d.contains(w); });
  if (k > 0) return 1000 + 200 * static_cast<int>(k);
  return 0;
}

// Steps run from the most precise to the broadest and all feed one candidate set. The order in
// which rows arrive is kept and settles ties in the final sort.
QList<ProdutoBuscaItem> ProdutoBuscaInteligenteService::buscar(DatabaseExecutor& db, int maxHits,
                                                               const QString& entrada) const {
  // Two forms of the entry are carried along: `r`, as typed, for codes, and `q`, folded, for words
  // and descriptions.
  const QString r = entrada.trimmed();
  if (r.isEmpty() || maxHits <= 0) return {};
  const QString q = normalizarTexto(r);
  static const QRegularExpression espacos(QStringLiteral("\\s+"));
  const QStringList palavras = q.split(espacos, Qt::SkipEmptyParts);
  if (palavras.isEmpty()) return {};

  QStringList ordem;
  QHash<QString, DbRow> candidatos;
  // A product reached by several statements is kept once, with its first row. The separate id list
  // is needed because the hash keeps no order.
  auto acolher = [&](const DbRows& rows) {
    for (const DbRow& row : rows) {
      const QString id = row.value(QStringLiteral("id")).toString();
      if (candidatos.contains(id)) continue;
      candidatos.insert(id, row);
      ordem << id;
    }
  };
  const QString ativos = QStringLiteral("p.deletado_em IS NULL AND p.ativo = 1");

  // Runs on its own and first, so a scanned code is still found when the text step fails or fills
  // its limit with other products.
  try {
    // "+p.ativo" leaves the planner the three code indexes; on ativo it would walk the catalogue
    acolher(
        db.rawQuery(selectBusca() + QStringLiteral("p.deletado_em IS NULL AND +p.ativo = 1 AND (p.codigo_barras = ? OR "
                                                   "p.codigo_interno = ? OR p.codigo_balanca = ?) LIMIT 5"),
                    {r, r, r}));
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Erro busca exata"), e);
  }

  std::optional<Motor> motorLido;
  try {
    motorLido = motorDe(db);
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Erro busca textual multi-palavras"), e);
  }
  // A fallback only to have a value: when the engine could not be read, motorLido stays empty, the
  // server steps are skipped and the text step gives up, leaving the results found by code.
  const Motor motor = motorLido.value_or(Motor::sqliteSemIndice);
  const QString esc = QString::fromLatin1(ProdutoRepository::kLikeEscape);
  auto padrao = [](const QString& w) {
    return QVariant(QLatin1Char('%') + ProdutoRepository::escaparLike(w) + QLatin1Char('%'));
  };
  const bool servidor = motorLido && (motor == Motor::postgresql || motor == Motor::mysql);
  // on a server, whether a word is in a category's name (the text statement's form depends on it)
  QString emCategoria;
  QVariantList argsCategoria;
  if (servidor) {
    // Joined with OR: one word found in any category is enough for the text statement to look at
    // categories for all the words.
    QStringList cond;
    for (const QString& w : palavras) {
      cond << QStringLiteral("%1 LIKE ?%2").arg(dobrado(motor, QStringLiteral("nome")), esc);
      argsCategoria << padrao(w);
    }
    emCategoria = QStringLiteral("SELECT 1 FROM categorias WHERE ") + cond.join(QStringLiteral(" OR "));
  }
  std::optional<bool> categoriaNoServidor;
  DbRows embalagens;
  bool embalagensLidas = false;
  if (servidor) {
    // one trip to the server for both: the packagings of the code, beside the category answer
    // (a row of nulls when no packaging has the code)
    try {
      // The category patterns go first because their placeholders, inside EXISTS, come before the
      // packaging code in the statement.
      QVariantList a = argsCategoria;
      a << r;
      const DbRows linhas = db.rawQuery(
          QStringLiteral("SELECT pe.*, CASE WHEN EXISTS (") + emCategoria +
              QStringLiteral(") THEN 1 ELSE 0 END AS busca_categoria FROM (SELECT 1 AS um) d LEFT JOIN (SELECT * "
                             "FROM produto_embalagens WHERE codigo_barras = ? LIMIT 3) pe ON 1 = 1"),
          a);
      // The one-row table on the left of the join guarantees a row, so the category answer arrives
      // even without a packaging; with several packagings each row repeats it. The extra column is
      // taken out so that the rest is a plain packaging row.
      for (DbRow row : linhas) {
        categoriaNoServidor = row.take(QStringLiteral("busca_categoria")).toLongLong() != 0;
        const QVariant id = row.value(QStringLiteral("id"));
        if (id.isValid() && !id.isNull()) embalagens << row;
      }
      // Stays false after a failure, and the packagings are then read by the separate statement
      // below, whose result replaces whatever was collected here.
      embalagensLidas = categoriaNoServidor.has_value();
    } catch (const std::exception& e) {
      logBusca(QStringLiteral("Erro busca embalagens e categorias"), e);
    }
  }

  QHash<QString, ProdutoEmbalagemModel> embalagemDe;
  try {
    if (!embalagensLidas)
      embalagens =
          db.rawQuery(QStringLiteral("SELECT pe.* FROM produto_embalagens pe WHERE pe.codigo_barras = ? LIMIT 3"), {r});
    for (const DbRow& row : embalagens) {
      const ProdutoEmbalagemModel emb = ProdutoEmbalagemModel::fromMap(row);
      // Keyed by product: if two packagings of the same product share the code, the later row
      // replaces the earlier.
      embalagemDe.insert(emb.produtoId, emb);
      // Fetches the product only if the exact search has not brought it. The active and not
      // deleted conditions still apply, so a packaging of a deleted product adds no candidate.
      if (!candidatos.contains(emb.produtoId))
        acolher(db.rawQuery(selectBusca() + QStringLiteral("p.id = ? AND ") + ativos + QStringLiteral(" LIMIT 1"),
                            {emb.produtoId}));
    }
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Erro busca embalagens"), e);
  }

  try {
    // Goes to this step's own catch: without a known engine no text statement is attempted.
    if (!motorLido) throw std::bad_optional_access();
    QString where = ativos;
    QVariantList args;
    if (motor == Motor::sqliteIndexado) {
      // each word's letter and digit runs as word prefixes in the index; a word with other
      // characters ("50%") must also appear as typed
      QStringList termos;
      for (const QString& w : palavras) {
        const QStringList t = termosDoIndice(w);
        // Quotes make each run a plain string in the index's query syntax, and the asterisk after
        // them makes it a prefix. Terms set side by side must all match.
        for (const QString& x : t) termos << QLatin1Char('"') + x + QStringLiteral("\"*");
        // "arroz" is its own single run and the index is enough. "coca-cola" splits in two and
        // would also match "cola coca", so the literal condition is added.
        if (t.size() != 1 || t.first() != w) condicaoLiteral(w, where, args);
      }
      // An entry made only of symbols, such as "%", leaves nothing to ask the index, and the
      // literal conditions do the work alone.
      if (termos.isEmpty()) {
        acolher(db.rawQuery(selectBusca() + where + QStringLiteral(" LIMIT ?"), args << maxHits * 2));
      } else {
        // MATCH holds the statement's first placeholder, but the literal conditions have already
        // added their values, so the terms go to the front and the limit to the end. Asking for
        // twice maxHits leaves room for rows that later score 0 or do not read.
        args.prepend(termos.join(QLatin1Char(' ')));
        args << maxHits * 2;
        acolher(db.rawQuery(
            selectBuscaIndexada() + QStringLiteral("produtos_busca MATCH ? AND ") + where + QStringLiteral(" LIMIT ?"),
            args));
      }
    } else if (motor == Motor::sqliteSemIndice) {
      for (const QString& w : palavras) condicaoLiteral(w, where, args);
      args << maxHits * 2;
      acolher(db.rawQuery(selectBusca() + where + QStringLiteral(" LIMIT ?"), args));
    } else {
      const QString categoria = dobrado(motor, QStringLiteral("c.nome"));
      // the index holds the product's own text only: a word found in a category's name keeps
      // the category beside it, which no index answers (a rare entry: the plain statement)
      if (!categoriaNoServidor)
        categoriaNoServidor = !db.rawQuery(emCategoria + QStringLiteral(" LIMIT 1"), argsCategoria).isEmpty();
      // An answer missing from the joint read has just been asked for on its own; if that failed
      // too, control has already left for the outer catch.
      const bool categoriaResponde = *categoriaNoServidor;
      // Set once the FULLTEXT statement has run, even with no rows. A failure or an entry with no
      // usable term leaves it false, and the LIKE form below takes over.
      bool feito = false;
      if (!categoriaResponde && motor == Motor::mysql) {
        // FULLTEXT answers whole words and their prefixes of three letters or more; shorter
        // runs and words with other characters are also matched as typed
        QStringList termos;
        QString literal;
        QVariantList argsLiteral;
        for (const QString& w : palavras) {
          const QStringList t = termosDoIndice(w);
          // Tells whether the index covers every run of the word. In "pao de mel", "pao" and "mel"
          // become required prefixes while "de" is too short and is matched only by LIKE.
          // "coca-2l" does both: "+coca*" in the index and the whole word by LIKE.
          bool todos = !t.isEmpty();
          for (const QString& x : t) {
            if (x.size() >= 3)
              termos << QLatin1Char('+') + x + QLatin1Char('*');
            else
              todos = false;
          }
          if (!todos || t.size() != 1 || t.first() != w) {
            const QVariant p = padrao(w);
            literal += QStringLiteral(
                           " AND (p.descricao LIKE ?%1 OR p.codigo_interno LIKE ?%1 OR p.codigo_barras LIKE ?%1 OR "
                           "p.codigo_balanca LIKE ?%1)")
                           .arg(esc);
            argsLiteral << p << p << p << p;
          }
        }
        if (!termos.isEmpty()) {
          try {
            // Values follow the placeholders' order: the match terms, the shared conditions, the
            // literal patterns, the limit.
            QVariantList a{termos.join(QLatin1Char(' '))};
            a += args;
            a += argsLiteral;
            a << maxHits * 2;
            acolher(db.rawQuery(selectBusca() +
                                    QStringLiteral("MATCH(%1) AGAINST(? IN BOOLEAN MODE) AND ")
                                        .arg(BuscaProdutosServidor::colunasMariaDb(QStringLiteral("p."))) +
                                    where + literal + QStringLiteral(" LIMIT ?"),
                                a));
            feito = true;
          } catch (const std::exception& e) {
            logBusca(QStringLiteral("Índice FULLTEXT indisponível"), e);
          }
        }
      }
      if (!feito) {
        // on PostgreSQL the product's text is the trigram index's expression, with or without
        // the category beside it
        const auto porPalavras = [&](const QString& texto) {
          // Works on copies, so the second attempt on PostgreSQL starts from clean conditions and
          // not from those of the statement that failed.
          QString w2 = where;
          QVariantList a = args;
          for (const QString& w : palavras) {
            const QVariant p = padrao(w);
            QString produto;
            if (motor == Motor::postgresql) {
              produto = QStringLiteral("%1 LIKE ?%2").arg(texto, esc);
              a << p;
            } else {
              produto = QStringLiteral(
                            "p.descricao LIKE ?%1 OR p.codigo_interno LIKE ?%1 OR p.codigo_barras LIKE ?%1 OR "
                            "p.codigo_balanca LIKE ?%1")
                            .arg(esc);
              a << p << p << p << p;
            }
            // Each word may then be in the product or in its category: "refrigerante 2l" finds
            // "Coca 2L" filed under "Refrigerantes". The category's pattern is added after the
            // product's, as the placeholders stand.
            if (categoriaResponde) {
              w2 += QStringLiteral(" AND (%1 OR %2 LIKE ?%3)").arg(produto, categoria, esc);
              a << p;
            } else {
              w2 += QStringLiteral(" AND (%1)").arg(produto);
            }
          }
          a << maxHits * 2;
          acolher(db.rawQuery(selectBusca() + w2 + QStringLiteral(" LIMIT ?"), a));
        };
        if (motor != Motor::postgresql) {
          // The expression is read only for PostgreSQL, so an empty one serves here.
          porPalavras(QString());
        } else {
          try {
            porPalavras(BuscaProdutosServidor::textoPostgres(QStringLiteral("p.")));
          } catch (const std::exception& e) {
            // a database whose migrations could not make the folding function
            logBusca(QStringLiteral("Função de busca indisponível"), e);
            porPalavras(BuscaProdutosServidor::textoPostgresSemFuncao(QStringLiteral("p.")));
          }
        }
      }
    }
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Erro busca textual multi-palavras"), e);
  }

  // Only products flagged with tem_grade need their packaging list, and all are read in one call
  // instead of one per product. If that fails, the products are still returned, with empty lists.
  QStringList comGrade;
  for (const QString& id : ordem) {
    const QVariant g = candidatos.value(id).value(QStringLiteral("tem_grade"));
    if (g.isValid() && !g.isNull() && g.toLongLong() == 1) comGrade << id;
  }
  QHash<QString, QList<ProdutoEmbalagemModel>> grades;
  try {
    grades = ProdutoEmbalagemRepository::getByProdutoIds(db, comGrade);
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Erro ao carregar lote de embalagens"), e);
  }

  // scored and sorted on the few fields the score reads; only the rows kept become whole
  // records, in order, a row that does not read skipped as before
  struct Pontuado {
    QString id;
    QString descricao;
    std::optional<ProdutoEmbalagemModel> embalagem;
    int pontos = 0;
  };
  std::vector<Pontuado> pontuados;
  pontuados.reserve(static_cast<size_t>(ordem.size()));
  for (const QString& id : ordem) {
    try {
      const DbRow& row = candidatos[id];
      auto emb = embalagemDe.contains(id) ? std::optional(embalagemDe.value(id)) : std::nullopt;
      const ProdutoModel campos = camposDaPontuacao(row);
      const int pontos = calcularPontuacao(emb, palavras, campos, q, r);
      // A row the database matched but no scoring rule recognises is dropped here.
      if (pontos > 0) pontuados.push_back(Pontuado{id, campos.descricao, std::move(emb), pontos});
    } catch (const std::exception& e) {
      logBusca(QStringLiteral("Produto ignorado"), e);
    }
  }
  // Highest score first, then description by character value, capitals before small letters. Being
  // stable, the sort leaves full ties in order of arrival, exact codes ahead of text matches.
  std::stable_sort(pontuados.begin(), pontuados.end(), [](const Pontuado& a, const Pontuado& b) {
    if (a.pontos != b.pontos) return a.pontos > b.pontos;
    return QString::compare(a.descricao, b.descricao, Qt::CaseSensitive) < 0;
  });
  QList<ProdutoBuscaItem> hits;
  for (Pontuado& p : pontuados) {
    // Counts records actually built, so when a row does not read the next best one takes its
    // place.
    if (hits.size() >= maxHits) break;
    try {
      hits.append(ProdutoBuscaItem{ProdutoModel::fromMap(candidatos.value(p.id), grades.value(p.id)),
                                   std::move(p.embalagem), p.pontos});
    } catch (const std::exception& e) {
      logBusca(QStringLiteral("Produto ignorado"), e);
    }
  }
  return hits;
}

// Closes only the connection opened here; the application's own database is never stored in
// leitura_.
LeituraParalela::~LeituraParalela() {
  if (leitura_) leitura_->close();
}

// Returns the separate reading connection when there can be one, and otherwise `ativo` itself: for
// a server, a closed or in-memory database, a file not in WAL mode, or a failed opening. The
// caller must therefore accept either, and gets null back for null.
std::shared_ptr<Database> LeituraParalela::para(const std::shared_ptr<Database>& ativo) {
  // the databases are asked with no lock of ours held: only the swap of the connection is locked
  const auto local = std::dynamic_pointer_cast<SqliteDatabase>(ativo);
  const bool ativoAberto = ativo && ativo->isOpen();
  std::shared_ptr<SqliteDatabase> velha;
  {
    std::lock_guard lock(mutex_);
    // The kept connection belongs to one database. When another becomes active, or this one
    // closes, it is detached under the lock and closed after the lock is released.
    if (leitura_ && (dono_.lock() != ativo || !ativoAberto)) velha = std::move(leitura_);
  }
  if (velha) velha->close();
  // Opening ":memory:" again would create a new, empty database instead of reaching the same data.
  if (!local || !ativoAberto || local->path() == QLatin1String(":memory:")) return ativo;
  std::shared_ptr<SqliteDatabase> aberta;
  {
    std::lock_guard lock(mutex_);
    aberta = leitura_;
  }
  if (aberta && aberta->isOpen()) return aberta;
  // the main connection is never asked anything here: a worker never waits on it
  std::shared_ptr<SqliteDatabase> nova;
  try {
    nova = SqliteDatabase::open(local->path());
    // In WAL mode a reader and the writer do not block each other. In the other journal modes a
    // long search here could hold up a write, so the main connection is used instead.
    const DbRows modo = nova->rawQuery(QStringLiteral("PRAGMA journal_mode"));
    if (modo.isEmpty() || modo.first()
                                  .value(QStringLiteral("journal_mode"))
                                  .toString()
                                  .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
      nova->close();
      return ativo;
    }
    // Held until the end of the try block, so both settings below run inside this scope.
    const EscopoDeOperacao ajuste = EscopoDeOperacao::sistema(QStringLiteral("conexão de leitura da busca"));
    // From here on SQLite refuses statements that would change data through this connection.
    nova->execute(QStringLiteral("PRAGMA query_only = ON"));
    // the log is copied back by the writing connection's checkpointer, never from here
    nova->execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
  } catch (const std::exception& e) {
    logBusca(QStringLiteral("Conexão de leitura indisponível"), e);
    // Still null when the opening itself failed; set when a later statement did.
    if (nova) nova->close();
    return ativo;
  }
  {
    // Opening took place without the lock, so the state is checked again: two searches may both
    // get this far, and the first to store its connection wins. The connection and its owner are
    // always set together.
    std::lock_guard lock(mutex_);
    if (!leitura_ || leitura_ == aberta) {  // none, or the closed one seen above
      leitura_ = nova;
      dono_ = ativo;
      return leitura_;
    }
    velha = leitura_;  // another search opened one meanwhile: that one stays
  }
  // The losing connection was never shared, so it can be closed without the lock. `velha` now
  // holds the winner, not something to discard.
  nova->close();
  return velha;
}
