/*
 * Fills and refreshes the fiscal code tables and records the source, version and row count of each
 * in catalogos_metadados. Rows come from JSON files in the tables folder, from lists built into
 * the program when those files cannot be used, from the Siscomex download, or from entries the
 * caller passes in. The hash kept in the metadata's detalhes ties the runs together:
 * atualizarTabelasOficiais compares it with the shipped manifest to decide what to rewrite. The
 * NCM file may be read ahead on a worker thread, and restaurarNcmsEssenciais then collects that
 * reading.
 */
#include "core/database/catalogos/catalogo_importador_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/app_exception.h"
#include "core/database/catalogos/catalogos_fiscais_embutidos.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "platform/http_fetch.h"

namespace {

// Entries per batch in the larger writes. Each slice is committed before the next is built, so a
// failure in the third slice comes after two have already been committed.
constexpr int kFatia = 500;
// The version recorded when the rows come from the built-in lists, or from an NCM file that the
// manifest does not describe.
const char* const kVersao = "2026.1";
const char* const kFonteNcm = "Portal Único Siscomex / Receita Federal do Brasil / Resolução Gecex";

// Guards the two path overrides below. Like them it is a function-local static, built on first
// use, so it does not depend on the initialization order of other source files.
Trava& mutexArquivoNcm() {
  static Trava m{"catalogo_importador_service:m"};
  return m;
}

QString& arquivoNcmDefinido() {
  static QString p;
  return p;
}

QString& pastaTabelasEnviadasDefinida() {
  static QString p;
  return p;
}

// isDigit also accepts digits of other scripts, so the second test keeps only ASCII ones.
// "8471.30.12" becomes "84713012", and a text without digits becomes empty.
QString soDigitos(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (const QChar c : s)
    if (c.isDigit() && c.unicode() < 128) out.append(c);
  return out;
}

QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString agora() { return QDateTime::currentDateTime().toString(Qt::ISODate); }

// padrao stands in only when the query gives no value. A query that throws, for example on a
// missing table, still throws out of here.
qint64 contar(DatabaseExecutor& db, const QString& tabela, qint64 padrao) {
  const std::optional<qint64> n = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + tabela);
  return n.value_or(padrao);
}

// Written by code: the row keeps its id, so whatever points at it stays valid.
void gravarPorCodigo(DatabaseBatch& b, const QString& tabela, const QString& chave, const QVariantMap& linha) {
  // For a new code the insert writes the row and the update repeats the same values; for a known
  // code the insert is ignored and the update does the work. Replacing the row instead would
  // delete it and give it a new id. Columns absent from linha keep what they had. The key is taken
  // out of the SET part and used only in the condition.
  b.insert(tabela, linha, ConflictAlgorithm::Ignore);
  QVariantMap resto = linha;
  const QVariant codigo = resto.take(chave);
  b.update(tabela, resto, chave + QStringLiteral(" = ?"), {codigo});
}

QString textoDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Only true or a number equal to 1 means active. A missing or null value, and the text "1", all
// give inactive.
bool ativoDaEntrada(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
    return v.toDouble() == 1.0;
  return false;
}

// The default dates apply only when the key is absent or null; an empty text is a value and is
// kept. valoresNcmDaEntrada repeats these rules, so a change here must be made there too, or a
// first fill and a later rewrite would store different rows.
QVariantMap linhaNcmDaEntrada(const QVariantMap& e, const QString& codigo) {
  const QString inicio = textoDe(e.value(QStringLiteral("vigencia_inicio")));
  const QString fim = textoDe(e.value(QStringLiteral("vigencia_fim")));
  return {{QStringLiteral("codigo"), codigo},
          {QStringLiteral("descricao"), textoDe(e.value(QStringLiteral("descricao")))},
          {QStringLiteral("vigencia_inicio"),
           e.contains(QStringLiteral("vigencia_inicio")) && !e.value(QStringLiteral("vigencia_inicio")).isNull()
               ? inicio
               : QStringLiteral("2022-04-01")},
          {QStringLiteral("vigencia_fim"),
           e.contains(QStringLiteral("vigencia_fim")) && !e.value(QStringLiteral("vigencia_fim")).isNull()
               ? fim
               : QStringLiteral("9999-12-31")},
          {QStringLiteral("ativo"), ativoDaEntrada(e.value(QStringLiteral("ativo"))) ? 1 : 0}};
}

// The row linhaNcmDaEntrada gives, as the values of kInsercaoNcm, read from the entry itself.
constexpr const char* kInsercaoNcm =
    "INSERT INTO ncm (ativo, codigo, descricao, vigencia_fim, vigencia_inicio) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT DO NOTHING";

// The values are positional and follow the column list of kInsercaoNcm: ativo, codigo, descricao,
// vigencia_fim, vigencia_inicio. The end date therefore comes before the start date, and swapping
// the two would go unnoticed by the database, since both are text.
QVariantList valoresNcmDaEntrada(const QJsonObject& e, const QString& codigo) {
  const auto presente = [&e](const QString& chave) {
    return e.contains(chave) && !e.value(chave).toVariant().isNull();
  };
  const QString inicio = QStringLiteral("vigencia_inicio");
  const QString fim = QStringLiteral("vigencia_fim");
  return {ativoDaEntrada(e.value(QStringLiteral("ativo")).toVariant()) ? 1 : 0, codigo,
          textoDe(e.value(QStringLiteral("descricao")).toVariant()),
          presente(fim) ? textoDe(e.value(fim).toVariant()) : QStringLiteral("9999-12-31"),
          presente(inicio) ? textoDe(e.value(inicio).toVariant()) : QStringLiteral("2022-04-01")};
}

// The rows a table without rows takes from the packaged entries: each code once, at its first
// entry's place, with its last entry's values; `escritos` counts the entries with a code.
struct LinhasNcmNovas {
  QList<QVariantList> linhas;
  qint64 escritos = 0;
};

// For entries A, B and a second A the result is two rows, A with the second entry's values and
// then B, while escritos is 3. Keeping the codes unique here matters because the insert ignores
// conflicts: a repeated code would otherwise keep its first values instead of its last.
LinhasNcmNovas linhasNcmNovas(const QJsonArray& lista) {
  LinhasNcmNovas out;
  out.linhas.reserve(lista.size());
  QHash<QString, qsizetype> posicao;
  posicao.reserve(lista.size());
  for (const QJsonValue& v : lista) {
    const QJsonObject e = v.toObject();
    const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo")).toVariant()));
    // Entries of other lengths, such as four-digit headings, are neither stored nor counted.
    if (codigo.size() != 8) continue;
    ++out.escritos;
    if (const auto it = posicao.constFind(codigo); it != posicao.constEnd()) {
      out.linhas[*it] = valoresNcmDaEntrada(e, codigo);
    } else {
      posicao.insert(codigo, out.linhas.size());
      out.linhas.append(valoresNcmDaEntrada(e, codigo));
    }
  }
  return out;
}

// In one transaction: a start stopped halfway leaves the table empty, and the next one fills it.
// On the local file a statement takes many rows (the ids follow their order as one by one).
void inserirLinhasNcm(DatabaseExecutor& db, const QList<QVariantList>& linhas) {
  const QString uma = QString::fromLatin1(kInsercaoNcm);
  auto b = db.batch();
  // Other engines get the single-row statement once per row, all in the same batch.
  if (!isSqliteExecutor(db)) {
    for (const QVariantList& linha : linhas) b->rawInsert(uma, linha);
    b->commit(true);
    return;
  }
  // under the bound-parameter limit of older SQLite builds (999)
  constexpr qsizetype kPorComando = 999 / 5;
  // The single-row statement is cut before its conflict clause, further tuples are added, and the
  // clause is put back at the end. For n = 3 that is the original tuple plus two copies of tupla.
  // The text searched for must stay in kInsercaoNcm exactly as written here, leading space
  // included.
  const qsizetype valores = uma.indexOf(QLatin1String(" ON CONFLICT"));
  const QString cauda = uma.mid(valores);
  const QString tupla = QStringLiteral(", (?, ?, ?, ?, ?)");
  const auto comando = [&](qsizetype n) {
    QString sql = uma.left(valores);
    sql.reserve(sql.size() + n * tupla.size() + cauda.size());
    for (qsizetype i = 1; i < n; ++i) sql += tupla;
    return sql + cauda;
  };
  // 999 / 5 gives 199 rows and 995 parameters per statement. The full-size text is built once and
  // reused, and only a shorter last group needs its own: 450 rows go as 199, 199 and 52.
  const QString cheio = comando(kPorComando);
  for (qsizetype i = 0; i < linhas.size(); i += kPorComando) {
    const qsizetype n = std::min(kPorComando, linhas.size() - i);
    QVariantList args;
    args.reserve(n * 5);
    for (qsizetype j = i; j < i + n; ++j) args += linhas.at(j);
    b->rawInsert(n == kPorComando ? cheio : comando(n), args);
  }
  b->commit(true);
}

// dd/MM/yyyy becomes yyyy-MM-dd; anything else stays as received.
std::optional<QString> normalizarData(const QString& s) {
  // "01/04/2022" becomes "2022-04-01". An empty text gives no value, which lets the caller apply
  // its default date. The three parts are only reordered, not checked for being a real date.
  if (s.isEmpty()) return std::nullopt;
  const QStringList p = s.split(QLatin1Char('/'));
  if (p.size() == 3) return p.at(2) + QLatin1Char('-') + p.at(1) + QLatin1Char('-') + p.at(0);
  return s;
}

// Tags are removed without leaving a space, then asterisks, and runs of whitespace shrink to one
// space. "<i>Bovinos*</i>  vivos" becomes "Bovinos vivos".
QString limparTexto(QString s) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression espacos(QStringLiteral("\\s+"));
  s.remove(tag);
  s.remove(QLatin1Char('*'));
  s.replace(espacos, QStringLiteral(" "));
  return s.trimmed();
}

// Removes the leading dashes that show an entry's level and the closing colon or full stops: "--
// Cavalos:" becomes "Cavalos". Tags inside the text stay, and limparTexto removes them when the
// description is put together.
QString descricaoIndexada(QString s) {
  static const QRegularExpression inicio(QStringLiteral("^[\\-\\x{2013}\\x{2014}\\s]+"));
  static const QRegularExpression fim(QStringLiteral("[:.]+$"));
  s = s.trimmed();
  s.remove(inicio);
  s.remove(fim);
  return s.trimmed();
}

// Texts match when equal apart from case, or when both have at least 31 characters and share the
// first 30. Shorter texts need the full match, so a brief heading is not taken for a longer one
// that starts the same way.
bool parecidos(const QString& a, const QString& b) {
  if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
  return a.size() >= 31 && b.size() >= 31 && a.left(30).compare(b.left(30), Qt::CaseInsensitive) == 0;
}

// Builds a description that can be read alone, since the last level of the nomenclature often says
// little by itself. If "0101" is "Cavalos, asininos e muares", "01012" is "Cavalos" and 01012100
// is "Reprodutores de raça pura", the result is "Cavalos, asininos e muares - Cavalos -
// Reprodutores de raça pura".
QString descricaoComContexto(const QString& codigo, const QString& bruta, const QHash<QString, QString>& indice) {
  QStringList ancestrais;
  // The four-digit heading is preferred; the two-digit chapter is used only when the heading is
  // not in the index.
  if (indice.contains(codigo.left(4))) {
    ancestrais << indice.value(codigo.left(4));
  } else if (indice.contains(codigo.left(2))) {
    ancestrais << indice.value(codigo.left(2));
  }
  for (int n : {5, 6, 7})
    if (indice.contains(codigo.left(n))) ancestrais << indice.value(codigo.left(n));
  // The indexed text comes first because its dashes and closing punctuation are already gone; the
  // raw one serves codes whose indexed text was empty.
  const QString proprio = limparTexto(indice.contains(codigo) ? indice.value(codigo) : bruta);
  QStringList retidos;
  for (const QString& a : ancestrais) {
    const QString limpo = limparTexto(a);
    // An ancestor that says the same as the code's own text, or as an ancestor already kept, would
    // only repeat words in the joined result.
    if (limpo.isEmpty() || parecidos(limpo, proprio)) continue;
    if (std::any_of(retidos.cbegin(), retidos.cend(), [&](const QString& r) { return parecidos(limpo, r); })) continue;
    retidos << limpo;
  }
  if (!proprio.isEmpty() && (retidos.isEmpty() || retidos.last().compare(proprio, Qt::CaseInsensitive) != 0))
    retidos << proprio;
  // With neither an ancestor nor a text of its own, the code still gets a description that is not
  // empty.
  return retidos.isEmpty() ? QStringLiteral("NCM ") + codigo : retidos.join(QStringLiteral(" - "));
}

// One table of the manifest the table generator writes beside the shipped tables.
struct TabelaEnviada {
  QString versao;
  QString fonte;
  QString dataPublicacao;
  QString sha256;  // of the official source file the table was generated from
};

// A missing file, invalid JSON, an absent key and an empty versao all give no value, which callers
// read as "no shipped table". The other fields may come back empty. The manifest is read from disk
// at each call.
std::optional<TabelaEnviada> tabelaEnviada(const QString& chave) {
  QFile f(CatalogoImportadorService::pastaTabelas() + QStringLiteral("/tabelas_oficiais.json"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object().value(chave).toObject();
  if (o.value(QStringLiteral("versao")).toString().isEmpty()) return std::nullopt;
  return TabelaEnviada{o.value(QStringLiteral("versao")).toString(), o.value(QStringLiteral("fonte")).toString(),
                       o.value(QStringLiteral("data_publicacao")).toString(),
                       o.value(QStringLiteral("sha256")).toString()};
}

// A shipped table's entries; empty when the file is missing or is not a JSON list.
QVariantList lerTabelaEnviada(const QString& arquivo) {
  // A missing file is an ordinary case and passes silently. A file that exists but cannot be
  // opened or parsed as a list is logged. Both return an empty list, so callers need only one
  // check.
  QFile f(CatalogoImportadorService::pastaTabelas() + QLatin1Char('/') + arquivo);
  if (!f.exists()) return {};
  QJsonParseError erro{};
  if (f.open(QIODevice::ReadOnly)) {
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    if (erro.error == QJsonParseError::NoError && doc.isArray()) return doc.array().toVariantList();
  }
  Log::warn(QStringLiteral("[CatalogoImportadorService] Tabela ") + arquivo +
            QStringLiteral(" ilegível; mantidos os códigos embutidos."));
  return {};
}

// What the metadata keeps of a shipped table: the SHA-256 of its source (not "sha256", which names a
// table the central server published).
QString detalhesDaFonte(const TabelaEnviada& t) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{QStringLiteral("fonte_sha256"), t.sha256}}).toJson(QJsonDocument::Compact));
}

// No metadata row, no such key and a failing query all give no value. Callers treat that
// differently: CFOP and CEST are then applied, while NCM is kept as it is unless it has too few
// active codes.
std::optional<QString> fonteAplicada(DatabaseExecutor& db, const QString& catalogo) {
  try {
    const DbRows r =
        db.rawQuery(QStringLiteral("SELECT detalhes FROM catalogos_metadados WHERE catalogo = ? LIMIT 1"), {catalogo});
    if (r.isEmpty()) return std::nullopt;
    const QJsonObject o =
        QJsonDocument::fromJson(textoDe(r.first().value(QStringLiteral("detalhes"))).toUtf8()).object();
    if (!o.value(QStringLiteral("fonte_sha256")).isString()) return std::nullopt;
    return o.value(QStringLiteral("fonte_sha256")).toString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Writes the official rows by code and turns inactive the codes the table no longer has (products and
// natures still point at them). The result is the number of codes in force.
qint64 gravarTabelaOficial(DatabaseExecutor& db, const QString& tabela, const QVariantList& entradas,
                           const std::function<std::optional<QVariantMap>(const QVariantMap&)>& linhaDe) {
  // Each code that linhaDe accepts is remembered, whatever its ativo, for the comparison below. An
  // empty list would therefore turn the whole table inactive, which is why both callers check for
  // one first.
  QSet<QString> recebidos;
  for (qsizetype i = 0; i < entradas.size(); i += kFatia) {
    auto b = db.batch();
    for (qsizetype j = i; j < std::min<qsizetype>(i + kFatia, entradas.size()); ++j) {
      const std::optional<QVariantMap> linha = linhaDe(entradas.at(j).toMap());
      if (!linha) continue;
      recebidos.insert(linha->value(QStringLiteral("codigo")).toString());
      gravarPorCodigo(*b, tabela, QStringLiteral("codigo"), *linha);
    }
    b->commit(true);
  }
  // Read after the slices are written, so rows just reactivated are included. With 5101, 5102 and
  // 5999 active and only the first two received, 5999 goes inactive but keeps its row and id.
  QStringList inativar;
  for (const DbRow& row :
       db.rawQuery(QStringLiteral("SELECT codigo FROM ") + tabela + QStringLiteral(" WHERE ativo = 1"))) {
    const QString c = textoDe(row.value(QStringLiteral("codigo")));
    if (!recebidos.contains(c)) inativar << c;
  }
  if (!inativar.isEmpty()) {
    auto b = db.batch();
    for (const QString& c : inativar)
      b->rawUpdate(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ativo = 0 WHERE codigo = ?"), {c});
    b->commit(true);
  }
  return db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + QStringLiteral(" WHERE ativo = 1"))
      .value_or(recebidos.size());
}

// The first digit gives the direction: "2102" is ENTRADA and "5102" is SAIDA. at(0) needs a code
// that is not empty; linhaCfop makes sure of that by checking the length first.
QString tipoDoCfop(const QString& codigo) {
  const QChar d = codigo.at(0);
  return (d == QLatin1Char('1') || d == QLatin1Char('2') || d == QLatin1Char('3')) ? QStringLiteral("ENTRADA")
                                                                                   : QStringLiteral("SAIDA");
}

// Read together with tipoDoCfop: 1 and 5 are within the state, 2 and 6 between states, and the
// remaining digits, such as 3 and 7, are foreign. "6102" is thus an INTERESTADUAL SAIDA.
QString territorioDoCfop(const QString& codigo) {
  const QChar d = codigo.at(0);
  return (d == QLatin1Char('1') || d == QLatin1Char('5'))   ? QStringLiteral("ESTADUAL")
         : (d == QLatin1Char('2') || d == QLatin1Char('6')) ? QStringLiteral("INTERESTADUAL")
                                                            : QStringLiteral("EXTERIOR");
}

// No value means the entry is skipped by gravarTabelaOficial. Accepted rows are written as active,
// which also revives a code that an earlier table had turned inactive.
std::optional<QVariantMap> linhaCfop(const QVariantMap& e) {
  const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo"))));
  if (codigo.size() != 4) return std::nullopt;
  return QVariantMap{{QStringLiteral("codigo"), codigo},
                     {QStringLiteral("descricao"), textoDe(e.value(QStringLiteral("descricao")))},
                     {QStringLiteral("tipo_operacao"), tipoDoCfop(codigo)},
                     {QStringLiteral("territorialidade"), territorioDoCfop(codigo)},
                     {QStringLiteral("ativo"), 1}};
}

// A CEST has seven digits, so "01.001.00" is stored as "0100100". ncm_padrao is kept as received,
// punctuation included.
std::optional<QVariantMap> linhaCest(const QVariantMap& e) {
  const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo"))));
  if (codigo.size() != 7) return std::nullopt;
  return QVariantMap{{QStringLiteral("codigo"), codigo},
                     {QStringLiteral("ncm_padrao"), textoDe(e.value(QStringLiteral("ncm_padrao")))},
                     {QStringLiteral("segmento"), textoDe(e.value(QStringLiteral("segmento")))},
                     {QStringLiteral("descricao"), textoDe(e.value(QStringLiteral("descricao")))},
                     {QStringLiteral("ativo"), 1}};
}

// The shipped CFOP or CEST table with its metadata: the codes in force, or none when the program has no
// such table (the built-in rows apply).
std::optional<qint64> gravarOficial(DatabaseExecutor& db, const QString& catalogo, const QString& tabela,
                                    const QString& arquivo,
                                    const std::function<std::optional<QVariantMap>(const QVariantMap&)>& linhaDe) {
  // Both checks come before the first write, so a result without a value means the table was not
  // touched and the caller can write the built-in rows. The metadata comes last: if writing the
  // rows throws, the old hash stays and the next check tries again.
  const std::optional<TabelaEnviada> enviada = tabelaEnviada(catalogo);
  if (!enviada) return std::nullopt;
  const QVariantList entradas = lerTabelaEnviada(arquivo);
  if (entradas.isEmpty()) return std::nullopt;
  const qint64 total = gravarTabelaOficial(db, tabela, entradas, linhaDe);
  CatalogoImportadorService::instance()._atualizarMetadado(db, catalogo, enviada->dataPublicacao, enviada->fonte, total,
                                                           enviada->versao, detalhesDaFonte(*enviada));
  return total;
}

std::optional<qint64> gravarCfopOficial(DatabaseExecutor& db) {
  return gravarOficial(db, QStringLiteral("CFOP"), QStringLiteral("cfop"), QStringLiteral("cfop_oficial.json"),
                       linhaCfop);
}

std::optional<qint64> gravarCestOficial(DatabaseExecutor& db) {
  return gravarOficial(db, QStringLiteral("CEST"), QStringLiteral("cest"), QStringLiteral("cest_oficial.json"),
                       linhaCest);
}

// Tells whether the manifest's NCM entry describes the file in use. Only a path set by
// definirArquivoNcm counts against it; another tables folder does not, because the manifest is
// read from that same folder.
bool arquivoNcmDoPadrao() {
  std::lock_guard<Trava> t(mutexArquivoNcm());
  return arquivoNcmDefinido().isEmpty();
}

// QUrl::host returns an IPv6 address without its brackets, so the bare form is the one to compare.
bool loopback(const QUrl& u) {
  const QString h = u.host().toLower();
  return h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") || h == QLatin1String("::1");
}

struct FiltroNcm {
  QStringList condicoes;
  QVariantList args;
};

// Conditions and arguments are added in step, because the placeholders are bound by position. The
// same filter serves the list and the count. A status other than ATIVO or INATIVO adds no
// condition.
FiltroNcm filtroNcm(const QString& capitulo, const QString& status, const QString& busca) {
  FiltroNcm f;
  const QString termo = busca.trimmed();
  if (!termo.isEmpty()) {
    QString codigo = soDigitos(termo);
    // With fewer than two digits the code is searched by the whole term; otherwise "gado 1" would
    // match each code that contains a 1. "84.71" searches codes for 8471 and descriptions for the
    // text as typed.
    if (codigo.size() < 2) codigo = termo;
    f.condicoes << QStringLiteral("(codigo LIKE ? OR descricao LIKE ?)");
    f.args << QStringLiteral("%") + codigo + QStringLiteral("%") << QStringLiteral("%") + termo + QStringLiteral("%");
  }
  const QString cap = capitulo.trimmed();
  if (!cap.isEmpty() && capitulo != QLatin1String("TODOS")) {
    f.condicoes << QStringLiteral("substr(codigo, 1, 2) = ?");
    f.args << cap;
  }
  if (status == QLatin1String("ATIVO")) f.condicoes << QStringLiteral("ativo = 1");
  if (status == QLatin1String("INATIVO")) f.condicoes << QStringLiteral("ativo = 0");
  return f;
}

QString ondeNcm(const FiltroNcm& f) {
  return f.condicoes.isEmpty() ? QString() : QStringLiteral("WHERE ") + f.condicoes.join(QStringLiteral(" AND "));
}

}  // namespace

// ---- NcmModel ----

NcmModel NcmModel::fromMap(const QVariantMap& row) {
  NcmModel m;
  // An absent or null id leaves the field at its default, while an id that is not a number throws
  // and so ends the whole listing that was reading it.
  if (row.contains(QStringLiteral("id")) && !row.value(QStringLiteral("id")).isNull()) {
    bool ok = false;
    m.id = row.value(QStringLiteral("id")).toLongLong(&ok);
    if (!ok) throw AppException(QStringLiteral("NCM com id inválido: ") + row.value(QStringLiteral("id")).toString());
  }
  m.codigo = textoDe(row.value(QStringLiteral("codigo"))).trimmed();
  m.descricao = textoDe(row.value(QStringLiteral("descricao"))).trimmed();
  const QVariant ini = row.value(QStringLiteral("vigencia_inicio"));
  const QVariant fim = row.value(QStringLiteral("vigencia_fim"));
  if (!ini.isNull()) m.vigenciaInicio = ini.toString();
  if (!fim.isNull()) m.vigenciaFim = fim.toString();
  const QVariant a = row.value(QStringLiteral("ativo"));
  // A row without ativo counts as active, the opposite of ativoDaEntrada, where an entry without
  // it is inactive.
  m.ativo = a.isNull() || a.toLongLong() == 1;
  return m;
}

QString NcmModel::codigoLimpo() const { return soDigitos(codigo); }

QString NcmModel::capitulo() const {
  const QString d = codigoLimpo();
  return d.size() < 2 ? QString() : d.left(2);
}

// "84713012" gives "84.71"; a code with fewer than four digits gives an empty text.
QString NcmModel::posicao() const {
  const QString d = codigoLimpo();
  return d.size() < 4 ? QString() : d.left(2) + QLatin1Char('.') + d.mid(2, 2);
}

// "84713012" becomes "8471.30.12" and "847130" becomes "8471.30". Lengths other than 4, 6 and 8
// return the stored text untouched, not its digits.
QString NcmModel::codigoFormatado() const {
  const QString d = codigoLimpo();
  if (d.size() == 4) return d;
  if (d.size() == 6) return d.left(4) + QLatin1Char('.') + d.mid(4, 2);
  if (d.size() == 8) return d.left(4) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.mid(6, 2);
  return codigo;
}

QString NcmModel::texto() const { return codigoFormatado() + QStringLiteral(" — ") + descricao; }

// ---- service ----

CatalogoImportadorService& CatalogoImportadorService::instance() {
  static CatalogoImportadorService s;
  return s;
}

std::shared_ptr<DatabaseExecutor> CatalogoImportadorService::ativo() { return DatabaseHelper::instance().database(); }

// An empty path brings back the default file. A path set here also changes what
// restaurarNcmsEssenciais records: today's date and no source hash, since the manifest does not
// describe such a file.
void CatalogoImportadorService::definirArquivoNcm(const QString& caminho) {
  std::lock_guard<Trava> t(mutexArquivoNcm());
  arquivoNcmDefinido() = caminho;
}

namespace {

// The packaged NCM table as read from its file; `erro` says why it could not be.
struct LeituraNcm {
  QString arquivo;
  QJsonDocument doc;
  QString erro;
  // made ahead with the reading, for a table without rows
  std::optional<LinhasNcmNovas> novas;
};

// Failures are returned in erro, not thrown, so the result can cross from the worker thread to the
// caller that logs it. A valid document that is not a list is no error here; the callers test for
// that.
LeituraNcm lerArquivoNcm(const QString& arquivo) {
  LeituraNcm r{arquivo, {}, {}, std::nullopt};
  QFile f(arquivo);
  if (!f.exists()) {
    r.erro = QStringLiteral("arquivo não encontrado: ") + f.fileName();
  } else if (!f.open(QIODevice::ReadOnly)) {
    r.erro = f.errorString();
  } else {
    QJsonParseError erro{};
    r.doc = QJsonDocument::fromJson(f.readAll(), &erro);
    if (erro.error != QJsonParseError::NoError) r.erro = erro.errorString();
  }
  return r;
}

// Guards only the slot below that holds the pending reading, apart from the mutex of the path
// overrides.
Trava& mutexLeituraNcm() {
  static Trava m{"catalogo_importador_service:m"};
  return m;
}

std::future<LeituraNcm>& leituraAntecipada() {
  static std::future<LeituraNcm> f;
  return f;
}

// The reading begun ahead when it is of this file, else the file read now.
LeituraNcm leituraNcm(const QString& arquivo) {
  std::future<LeituraNcm> antecipada;
  {
    std::lock_guard<Trava> t(mutexLeituraNcm());
    // Moving the future out under the lock gives the reading to a single caller and leaves the
    // slot empty. The wait in get happens after the lock is released, so others can use the slot
    // meanwhile.
    antecipada = std::move(leituraAntecipada());
  }
  if (antecipada.valid()) {
    LeituraNcm r = antecipada.get();
    // The path may have been changed since the reading began. A reading of another file is dropped
    // and the right one is read on this thread.
    if (r.arquivo == arquivo) return r;
  }
  return lerArquivoNcm(arquivo);
}

}  // namespace

void CatalogoImportadorService::anteciparLeituraNcm() {
  // The path is settled here and copied into the task, so a later definirArquivoNcm does not
  // affect a reading already under way.
  const QString arquivo = arquivoNcm();
  std::lock_guard<Trava> t(mutexLeituraNcm());
  try {
    // Assigning over a reading nobody collected waits for that worker to end, because a future
    // from std::async blocks when it is released. This happens with the mutex held, and cannot
    // deadlock because the task takes neither of the two mutexes.
    leituraAntecipada() = std::async(std::launch::async, [arquivo] {
      LeituraNcm r = lerArquivoNcm(arquivo);
      // Preparing the rows here takes that work off the thread that opens the database. They are
      // used only if the table turns out to be empty; otherwise the restore goes back to the
      // document.
      if (r.erro.isEmpty() && r.doc.isArray()) r.novas = linhasNcmNovas(r.doc.array());
      return r;
    });
  } catch (const std::system_error&) {
    // no thread to spare: the restore reads the file itself
  }
}

void CatalogoImportadorService::descartarLeituraNcm() {
  std::future<LeituraNcm> antecipada;
  {
    std::lock_guard<Trava> t(mutexLeituraNcm());
    antecipada = std::move(leituraAntecipada());
  }
  // The worker cannot be cancelled, so its end is awaited. The future is then cleared, which frees
  // the document and the rows; only after that is there memory for the trim to give back.
  if (antecipada.valid()) antecipada.wait();
  antecipada = {};
#ifdef __GLIBC__
  // the reading's megabytes were taken on the worker, whose heap keeps them resident once freed
  malloc_trim(0);
#endif
}

QString CatalogoImportadorService::arquivoNcm() {
  {
    // The inner scope releases the lock before pastaTabelas takes the same mutex; holding it
    // across that call would lock it twice on one thread.
    std::lock_guard<Trava> t(mutexArquivoNcm());
    if (!arquivoNcmDefinido().isEmpty()) return arquivoNcmDefinido();
  }
  return pastaTabelas() + QStringLiteral("/ncm_oficial.json");
}

void CatalogoImportadorService::definirPastaTabelas(const QString& pasta) {
  std::lock_guard<Trava> t(mutexArquivoNcm());
  pastaTabelasEnviadasDefinida() = pasta;
}

QString CatalogoImportadorService::pastaTabelas() {
  {
    std::lock_guard<Trava> t(mutexArquivoNcm());
    if (!pastaTabelasEnviadasDefinida().isEmpty()) return pastaTabelasEnviadasDefinida();
  }
  // applicationDirPath needs an application object, so the prefix stays empty when none exists.
  const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return pasta + QStringLiteral("/assets/fiscal");
}

// The address comes from configuracoes, or is the default when the setting is missing, blank or
// cannot be read. Closing slashes are cut because the caller appends a path that begins with one.
// An address that fails the checks throws and is not replaced by the default, so a wrong setting
// shows up.
QString CatalogoImportadorService::urlSiscomex(DatabaseExecutor& db) {
  QString base;
  try {
    const DbRows r = db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"),
                                 {QString::fromLatin1(kChaveUrlSiscomex)});
    if (!r.isEmpty()) base = r.first().value(QStringLiteral("valor")).toString().trimmed();
  } catch (const std::exception&) {
  }
  if (base.isEmpty()) base = QString::fromLatin1(kUrlSiscomexPadrao);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl u(base);
  // the nomenclature travels with certificate checks; plain http only to this machine
  if (!u.isValid() || u.host().isEmpty() ||
      !(u.scheme() == QLatin1String("https") || (u.scheme() == QLatin1String("http") && loopback(u))))
    throw AppException(QStringLiteral("Endereço do serviço de NCM inválido: ") + base);
  return base;
}

void CatalogoImportadorService::_atualizarMetadado(DatabaseExecutor& db, const QString& catalogo,
                                                   const QString& dataPublicacao, const QString& fonte, qint64 total,
                                                   const QString& versao, const std::optional<QString>& detalhes) {
  // Removing and inserting in one batch leaves a single row per catalogue. Without detalhes the
  // new row holds NULL there, which also wipes any hash an earlier run had stored;
  // atualizarTabelasOficiais depends on that to tell a shipped table from a downloaded one. A
  // failure is only logged, because the codes themselves are already written.
  try {
    auto b = db.batch();
    b->remove(QStringLiteral("catalogos_metadados"), QStringLiteral("catalogo = ?"), {catalogo});
    b->insert(QStringLiteral("catalogos_metadados"),
              {{QStringLiteral("catalogo"), catalogo},
               {QStringLiteral("fonte_oficial"), fonte},
               {QStringLiteral("versao"), versao},
               {QStringLiteral("data_publicacao"), dataPublicacao},
               {QStringLiteral("total_registros"), total},
               {QStringLiteral("atualizado_em"), agora()},
               {QStringLiteral("status"), QStringLiteral("ATUALIZADO")},
               {QStringLiteral("detalhes"), detalhes ? QVariant(*detalhes) : QVariant()}});
    b->commit(true);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CatalogoImportadorService] Metadado de ") + catalogo + QStringLiteral(" não gravado: ") +
              QString::fromUtf8(e.what()));
  }
}

CatalogoImportadorService::Contagens CatalogoImportadorService::sincronizarTodosOsCatalogos(
    bool baixarNcmRemoto, DatabaseExecutor* dbOverride, const Progresso& onProgresso) {
  // When the caller passes no executor, guarda keeps the active one alive until the method
  // returns; db is just a reference to whichever of the two applies.
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  const QString versao = QString::fromLatin1(kVersao);
  Contagens out;
  auto passo = [&](const char* msg, double f) {
    if (onProgresso) onProgresso(QString::fromUtf8(msg), f);
  };
  using namespace CatalogosFiscaisEmbutidos;

  passo("Gravando origens da mercadoria...", 0.02);
  for (const Codigo& o : origens()) {
    auto b = db.batch();
    gravarPorCodigo(*b, QStringLiteral("origens_mercadoria"), QStringLiteral("codigo"),
                    {{QStringLiteral("codigo"), o.codigo},
                     {QStringLiteral("descricao"), o.descricao},
                     {QStringLiteral("ativo"), 1}});
    b->commit(true);
  }
  out.append({QStringLiteral("ORIGEM"), 9});
  _atualizarMetadado(db, QStringLiteral("ORIGEM"), QStringLiteral("1970-12-15"),
                     QStringLiteral("Tabela A - Convênio S/Nº de 1970 e Resolução do Senado 13/2012"), 9, versao);

  passo("Gravando unidades de medida...", 0.05);
  {
    auto b = db.batch();
    for (const Unidade& u : unidades()) {
      gravarPorCodigo(*b, QStringLiteral("unidades_medida"), QStringLiteral("sigla"),
                      {{QStringLiteral("sigla"), u.sigla},
                       {QStringLiteral("nome"), u.nome},
                       {QStringLiteral("fracionavel"), u.fracionavel},
                       {QStringLiteral("ativo"), 1}});
    }
    b->commit(true);
  }
  const qint64 nUn = contar(db, QStringLiteral("unidades_medida"), 20);
  out.append({QStringLiteral("UNIDADES_MEDIDA"), nUn});
  _atualizarMetadado(db, QStringLiteral("UNIDADES_MEDIDA"), QStringLiteral("2020-09-01"),
                     QStringLiteral("Portal Nacional da NF-e — Tabela de Padrões de Unidades Comerciais"), nUn, versao);

  passo("Gravando CFOP...", 0.08);
  // A value means the shipped table was written along with its metadata. Without one the built-in
  // rows are written below. That path turns no code inactive, and its count covers the whole
  // table, inactive rows included, while the shipped path counts only the codes in force.
  std::optional<qint64> nCfop = gravarCfopOficial(db);
  if (!nCfop) {
    {
      auto b = db.batch();
      for (const Codigo& c : cfops()) {
        gravarPorCodigo(*b, QStringLiteral("cfop"), QStringLiteral("codigo"),
                        {{QStringLiteral("codigo"), c.codigo},
                         {QStringLiteral("descricao"), c.descricao},
                         {QStringLiteral("tipo_operacao"), tipoDoCfop(c.codigo)},
                         {QStringLiteral("territorialidade"), territorioDoCfop(c.codigo)},
                         {QStringLiteral("ativo"), 1}});
      }
      b->commit(true);
    }
    nCfop = contar(db, QStringLiteral("cfop"), 53);
    // No detalhes are passed, so no source hash is stored, and atualizarTabelasOficiais will apply
    // a shipped table as soon as one can be read.
    _atualizarMetadado(db, QStringLiteral("CFOP"), QStringLiteral("2005-10-05"),
                       QStringLiteral("CONFAZ — Ajuste SINIEF 07/05 e Atualizações Vigentes"), *nCfop, versao);
  }
  out.append({QStringLiteral("CFOP"), *nCfop});

  passo("Gravando códigos de tributação do ICMS...", 0.11);
  {
    auto b = db.batch();
    for (const Codigo& c : icms()) {
      gravarPorCodigo(*b, QStringLiteral("tributacao_icms"), QStringLiteral("codigo"),
                      {{QStringLiteral("codigo"), c.codigo},
                       {QStringLiteral("descricao"), c.descricao},
                       {QStringLiteral("regime"), c.extra},
                       {QStringLiteral("ativo"), 1}});
    }
    b->commit(true);
  }
  const qint64 nIcms = contar(db, QStringLiteral("tributacao_icms"), 21);
  out.append({QStringLiteral("TRIBUTACAO_ICMS"), nIcms});
  _atualizarMetadado(db, QStringLiteral("TRIBUTACAO_ICMS"), QStringLiteral("2005-10-05"),
                     QStringLiteral("CONFAZ — Tabela B do Convênio S/Nº de 1970 e Ajuste SINIEF 07/05"), nIcms, versao);

  passo("Gravando códigos de PIS/COFINS...", 0.14);
  {
    auto b = db.batch();
    for (const Codigo& c : pisCofins()) {
      gravarPorCodigo(*b, QStringLiteral("tributacao_pis_cofins"), QStringLiteral("codigo"),
                      {{QStringLiteral("codigo"), c.codigo},
                       {QStringLiteral("descricao"), c.descricao},
                       {QStringLiteral("tipo_operacao"), c.extra},
                       {QStringLiteral("ativo"), 1}});
    }
    b->commit(true);
  }
  const qint64 nPis = contar(db, QStringLiteral("tributacao_pis_cofins"), 22);
  out.append({QStringLiteral("TRIBUTACAO_PIS_COFINS"), nPis});
  _atualizarMetadado(db, QStringLiteral("TRIBUTACAO_PIS_COFINS"), QStringLiteral("2022-12-20"),
                     QStringLiteral("Receita Federal do Brasil — Instrução Normativa RFB nº 2.121/2022"), nPis, versao);

  passo("Gravando CEST...", 0.17);
  // Follows the same two paths as CFOP: the shipped table with its hash, or the built-in rows
  // without one.
  std::optional<qint64> nCest = gravarCestOficial(db);
  if (!nCest) {
    {
      auto b = db.batch();
      for (const Cest& c : cests()) {
        gravarPorCodigo(*b, QStringLiteral("cest"), QStringLiteral("codigo"),
                        {{QStringLiteral("codigo"), c.codigo},
                         {QStringLiteral("ncm_padrao"), c.ncmPadrao},
                         {QStringLiteral("segmento"), c.segmento},
                         {QStringLiteral("descricao"), c.descricao},
                         {QStringLiteral("ativo"), 1}});
      }
      b->commit(true);
    }
    nCest = contar(db, QStringLiteral("cest"), 67);
    _atualizarMetadado(db, QStringLiteral("CEST"), QStringLiteral("2018-12-19"),
                       QStringLiteral("CONFAZ — Convênio ICMS 142/18 e Anexos Atualizados"), *nCest, versao);
  }
  out.append({QStringLiteral("CEST"), *nCest});

  passo("Gravando NCM...", 0.2);
  restaurarNcmsEssenciais(&db);
  qint64 nNcm = contar(db, QStringLiteral("ncm"), 52);
  const std::optional<TabelaEnviada> ncmEnviada = tabelaEnviada(QStringLiteral("NCM"));
  // Evaluated after the restore, which writes the metadata itself. It is true only when the stored
  // hash equals the manifest's, meaning the rows belong to the shipped table; a missing hash never
  // compares equal.
  bool ncmDoAsset = ncmEnviada && fonteAplicada(db, QStringLiteral("NCM")) == ncmEnviada->sha256;
  if (baixarNcmRemoto) {
    // A failed download does not stop the run: the codes restored above stay and the remaining
    // catalogues are still recorded. A successful one clears ncmDoAsset, so the record below no
    // longer names the shipped table as the source.
    try {
      const qint64 baixados = baixarEImportarNcmSiscomex(&db, onProgresso);
      if (baixados > 0) {
        nNcm = baixados;
        ncmDoAsset = false;
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[CatalogoImportadorService] Falha no download remoto NCM: ") +
                QString::fromUtf8(e.what()) + QStringLiteral(". Mantendo base essencial."));
    }
  }
  out.append({QStringLiteral("NCM"), nNcm});
  // rewritten without the applied table's record: the next tables check applies it again
  if (ncmDoAsset)
    _atualizarMetadado(db, QStringLiteral("NCM"), ncmEnviada->dataPublicacao, ncmEnviada->fonte, nNcm,
                       ncmEnviada->versao, detalhesDaFonte(*ncmEnviada));
  else
    _atualizarMetadado(db, QStringLiteral("NCM"), hoje(), QString::fromUtf8(kFonteNcm), nNcm, versao);

  // States and municipalities are only counted here, not written; a count of 0 is recorded as it
  // is.
  const qint64 nUf = contar(db, QStringLiteral("estados"), 0);
  out.append({QStringLiteral("ESTADOS"), nUf});
  _atualizarMetadado(db, QStringLiteral("ESTADOS"), QStringLiteral("2026-01-01"),
                     QStringLiteral("IBGE — Tabela Oficial de Unidades da Federação"), nUf, versao);
  const qint64 nMun = contar(db, QStringLiteral("municipios"), 0);
  out.append({QStringLiteral("MUNICIPIOS"), nMun});
  _atualizarMetadado(db, QStringLiteral("MUNICIPIOS"), QStringLiteral("2026-01-01"),
                     QStringLiteral("IBGE — Tabela de Municípios Brasileiros"), nMun, versao);
  qint64 nPerfis = 0;
  // Here a failing count, such as for a database without this table, is recorded as 0 and does not
  // end the run.
  try {
    nPerfis = contar(db, QStringLiteral("perfis_fiscais_ibscbs"), 0);
  } catch (const std::exception&) {
  }
  out.append({QStringLiteral("IBS_CBS"), nPerfis});
  _atualizarMetadado(db, QStringLiteral("IBS_CBS"), QStringLiteral("2026-01-01"),
                     QStringLiteral("Emenda Constitucional 132/2023 (Reforma Tributária)"), nPerfis, versao);
  passo("Catálogos fiscais sincronizados.", 1.0);
  return out;
}

qint64 CatalogoImportadorService::restaurarNcmsEssenciais(DatabaseExecutor* dbOverride) {
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  try {
    // Collects the reading begun by anteciparLeituraNcm if there is one for this file. An error is
    // thrown on purpose inside the try, so that an unreadable file and a failing write both end in
    // the log and the built-in list below. A document that is not a list, or is empty, reaches the
    // same list without a warning.
    const LeituraNcm leitura = leituraNcm(arquivoNcm());
    if (!leitura.erro.isEmpty()) throw AppException(leitura.erro);
    const QJsonArray lista = leitura.doc.isArray() ? leitura.doc.array() : QJsonArray();
    if (!lista.isEmpty()) {
      qint64 escritos = 0;
      // A table without rows (a new file's) takes each code once, with the values of its last
      // entry, by inserts alone: what inserting and then updating every entry leaves there, with
      // half the statements. A table with rows has each entry written over its code.
      if (db.rawQuery(QStringLiteral("SELECT 1 FROM ncm LIMIT 1")).isEmpty()) {
        // The worker's rows are used when present; otherwise the same function builds them now, so
        // both ways store the same thing.
        const LinhasNcmNovas novas = leitura.novas ? *leitura.novas : linhasNcmNovas(lista);
        escritos = novas.escritos;
        inserirLinhasNcm(db, novas.linhas);
      } else {
        for (qsizetype i = 0; i < lista.size(); i += kFatia) {
          auto b = db.batch();
          for (qsizetype j = i; j < std::min<qsizetype>(i + kFatia, lista.size()); ++j) {
            const QVariantMap e = lista.at(j).toObject().toVariantMap();
            const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo"))));
            if (codigo.size() != 8) continue;
            gravarPorCodigo(*b, QStringLiteral("ncm"), QStringLiteral("codigo"), linhaNcmDaEntrada(e, codigo));
            ++escritos;
          }
          b->commit(true);
        }
      }
      const qint64 total = contar(db, QStringLiteral("ncm"), escritos);
      // The manifest is consulted only for the default file. A file set by definirArquivoNcm is
      // recorded without a hash, so atualizarTabelasOficiais does not take it for an outdated
      // shipped table.
      const std::optional<TabelaEnviada> enviada =
          arquivoNcmDoPadrao() ? tabelaEnviada(QStringLiteral("NCM")) : std::nullopt;
      if (enviada)
        _atualizarMetadado(db, QStringLiteral("NCM"), enviada->dataPublicacao, enviada->fonte, total, enviada->versao,
                           detalhesDaFonte(*enviada));
      else
        _atualizarMetadado(db, QStringLiteral("NCM"), hoje(), QString::fromUtf8(kFonteNcm), total,
                           QString::fromLatin1(kVersao));
      return total;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CatalogoImportadorService] Falha ao ler ncm_oficial.json dos assets: ") +
              QString::fromUtf8(e.what()) + QStringLiteral(". Utilizando base essencial de fallback."));
  }
  // Last resort, so that products can be given at least the essential codes. No metadata is
  // written on this path, and the result is the length of the built-in list, not the number of
  // rows in the table.
  auto b = db.batch();
  for (const CatalogosFiscaisEmbutidos::Codigo& n : CatalogosFiscaisEmbutidos::ncmsEssenciais()) {
    gravarPorCodigo(*b, QStringLiteral("ncm"), QStringLiteral("codigo"),
                    {{QStringLiteral("codigo"), n.codigo},
                     {QStringLiteral("descricao"), n.descricao},
                     {QStringLiteral("vigencia_inicio"), QStringLiteral("2022-04-01")},
                     {QStringLiteral("vigencia_fim"), QStringLiteral("9999-12-31")},
                     {QStringLiteral("ativo"), 1}});
  }
  b->commit(true);
  return CatalogosFiscaisEmbutidos::ncmsEssenciais().size();
}

QStringList CatalogoImportadorService::atualizarTabelasOficiais(DatabaseExecutor& db) {
  QStringList aplicadas;
  // The conditions run from cheap to costly: a manifest entry exists, its hash differs from the
  // stored one, and the table was really written. A catalogue with no stored hash counts as
  // different and is applied. Only a completed write puts the name in the result.
  if (const std::optional<TabelaEnviada> cfop = tabelaEnviada(QStringLiteral("CFOP"));
      cfop && fonteAplicada(db, QStringLiteral("CFOP")) != cfop->sha256 && gravarCfopOficial(db).has_value())
    aplicadas << QStringLiteral("CFOP");
  if (const std::optional<TabelaEnviada> cest = tabelaEnviada(QStringLiteral("CEST"));
      cest && fonteAplicada(db, QStringLiteral("CEST")) != cest->sha256 && gravarCestOficial(db).has_value())
    aplicadas << QStringLiteral("CEST");
  if (const std::optional<TabelaEnviada> ncm = tabelaEnviada(QStringLiteral("NCM"))) {
    // at every open: whether a thousandth code in force exists, from the index of the codes in
    // force (a count of them all, or the same question asked of the rows, reads the table, which
    // then stays mapped in memory)
    const bool poucosEmVigor =
        db.rawQuery(QStringLiteral("SELECT 1 FROM ncm WHERE ativo = 1 LIMIT 1 OFFSET 999")).isEmpty();
    // a download or a published table leaves no source record and is kept; an older shipped table is replaced
    const std::optional<QString> aplicada = fonteAplicada(db, QStringLiteral("NCM"));
    // Two reasons to write: OFFSET 999 finds no row, so 999 active codes trigger it and 1000 do
    // not, or the stored hash belongs to another shipped table. A missing hash alone is not a
    // reason, unlike for CFOP and CEST, because that is how a download is recognized.
    if (poucosEmVigor || (aplicada && *aplicada != ncm->sha256)) {
      // the codes the official table no longer has (the older essential list's among them) go inactive
      const QVariantList entradas =
          arquivoNcmDoPadrao() ? lerTabelaEnviada(QStringLiteral("ncm_oficial.json")) : QVariantList();
      // Empty when the path was overridden or the file could not be read. The restore then chooses
      // between that file and the built-in list, and NCM is not reported among the applied tables.
      if (entradas.isEmpty()) {
        restaurarNcmsEssenciais(&db);
      } else {
        // Unlike CFOP and CEST rows, an NCM entry carries its own ativo, so a received code may be
        // stored as inactive. The returned total counts only those in force.
        const qint64 total = gravarTabelaOficial(db, QStringLiteral("ncm"), entradas, [](const QVariantMap& e) {
          const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo"))));
          return codigo.size() == 8 ? std::optional<QVariantMap>(linhaNcmDaEntrada(e, codigo)) : std::nullopt;
        });
        _atualizarMetadado(db, QStringLiteral("NCM"), ncm->dataPublicacao, ncm->fonte, total, ncm->versao,
                           detalhesDaFonte(*ncm));
        aplicadas << QStringLiteral("NCM");
      }
    }
  }
  return aplicadas;
}

DbRows CatalogoImportadorService::obterMetadadosCatalogos() {
  auto db = ativo();
  const QString sql = QStringLiteral("SELECT * FROM catalogos_metadados ORDER BY catalogo ASC");
  // An empty table and a failing query both lead to a full local synchronization, without a
  // download. The second query is outside the try, so an error that persists reaches the caller.
  try {
    DbRows r = db->rawQuery(sql);
    if (!r.isEmpty()) return r;
  } catch (const std::exception&) {
  }
  sincronizarTodosOsCatalogos(false, db.get());
  return db->rawQuery(sql);
}

// Downloads the whole nomenclature and writes its eight-digit codes. Everything up to the index is
// checked before the first write, so a bad response leaves the table as it was. Codes missing from
// the response are not turned inactive here, unlike in importarNcmOficial.
qint64 CatalogoImportadorService::baixarEImportarNcmSiscomex(DatabaseExecutor* dbOverride,
                                                             const Progresso& onProgresso) {
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  auto passo = [&](const QString& msg, double f) {
    if (onProgresso) onProgresso(msg, f);
  };
  passo(QStringLiteral("Conectando aos servidores do Portal Único Siscomex..."), 0.05);
  HttpFetch::Request req;
  req.url = urlSiscomex(db) + QStringLiteral("/classif/api/publico/nomenclatura/download/json?perfil=PUBLICO");
  req.method = "GET";
  req.headers = {{"User-Agent", "Balcora/1.0"}, {"Accept", "application/json"}};
  req.timeoutMs = 90000;
  // 256 MiB, or 268435456 bytes, is the largest body requested.
  req.maxBodyBytes = 256LL * 1024 * 1024;
  const HttpFetch::Result r = HttpFetch::send(req);
  // The order picks the message: timeout first, then an error without any status as a failed
  // connection, then an unexpected status. An error that remains after those came with an accepted
  // status, so the transfer itself failed.
  if (r.timedOut) throw AppException(QStringLiteral("Tempo esgotado ao consultar Siscomex"));
  if (!r.error.isEmpty() && r.status == 0)
    throw AppException(QStringLiteral("Falha de conexão com o Siscomex: ") + r.error);
  if (r.status != 200 && r.status != 307)
    throw AppException(QStringLiteral("HTTP Status %1 ao consultar Siscomex").arg(r.status));
  if (!r.error.isEmpty()) throw AppException(QStringLiteral("Falha ao baixar do Siscomex: ") + r.error);

  passo(QStringLiteral("Baixando pacote oficial de nomenclaturas fiscais..."), 0.2);
  // Invalid bytes are reported by hasError and refused; a plain conversion would silently put
  // replacement characters into the stored descriptions.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString corpo = utf8.decode(r.body);
  if (utf8.hasError()) throw AppException(QStringLiteral("Resposta do Siscomex não está em UTF-8 válido."));

  passo(QStringLiteral("Decodificando catálogo completo..."), 0.35);
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject())
    throw AppException(QStringLiteral("Resposta do Siscomex fora do formato esperado."));
  const QJsonObject raiz = doc.object();
  const QJsonValue nom = raiz.value(QStringLiteral("Nomenclaturas"));
  // A list of another type is a format error. A missing or null one passes this test, becomes an
  // empty array and gets the "no items" message below.
  if (!nom.isUndefined() && !nom.isNull() && !nom.isArray())
    throw AppException(QStringLiteral("Resposta do Siscomex fora do formato esperado."));
  const QJsonArray itens = nom.toArray();
  if (itens.isEmpty())
    throw AppException(QStringLiteral("A resposta do Siscomex não conteve itens na lista de Nomenclaturas."));

  // Covers every level, headings included, and is completed before any row is written, because a
  // code's ancestors may stand anywhere in the list. If a code repeats, the last text that is not
  // empty stays.
  QHash<QString, QString> indice;
  for (const QJsonValue& v : itens) {
    const QJsonObject o = v.toObject();
    const QString chave = soDigitos(o.value(QStringLiteral("Codigo")).toVariant().toString());
    const QString valor = descricaoIndexada(o.value(QStringLiteral("Descricao")).toVariant().toString());
    if (chave.isEmpty() || valor.isEmpty()) continue;
    indice.insert(chave, valor);
  }

  const qsizetype n = itens.size();
  qint64 escritos = 0;
  for (qsizetype i = 0; i < n; i += kFatia) {
    auto b = db.batch();
    const qsizetype fim = std::min<qsizetype>(i + kFatia, n);
    for (qsizetype j = i; j < fim; ++j) {
      const QJsonObject o = itens.at(j).toObject();
      const QString codigo = soDigitos(o.value(QStringLiteral("Codigo")).toVariant().toString());
      if (codigo.size() != 8) continue;
      const QString dataFim = o.value(QStringLiteral("Data_Fim")).toVariant().toString();
      const std::optional<QString> ini = normalizarData(o.value(QStringLiteral("Data_Inicio")).toVariant().toString());
      const std::optional<QString> fimN = normalizarData(dataFim);
      // No end date, or 31/12/9999, means active. Otherwise the date is compared as text with a
      // fixed day, which works because yyyy-MM-dd sorts like a date: "30/06/2025" becomes
      // "2025-06-30" and is inactive, while "31/03/2026" is active.
      bool ativoItem = true;
      if (!dataFim.isEmpty() && dataFim != QLatin1String("31/12/9999"))
        ativoItem = fimN.value_or(QString()) >= QLatin1String("2026-01-01");
      gravarPorCodigo(
          *b, QStringLiteral("ncm"), QStringLiteral("codigo"),
          {{QStringLiteral("codigo"), codigo},
           {QStringLiteral("descricao"),
            descricaoComContexto(codigo, o.value(QStringLiteral("Descricao")).toVariant().toString(), indice)},
           {QStringLiteral("vigencia_inicio"), ini.value_or(QStringLiteral("2022-04-01"))},
           {QStringLiteral("vigencia_fim"), fimN.value_or(QStringLiteral("9999-12-31"))},
           {QStringLiteral("ativo"), ativoItem ? 1 : 0}});
      ++escritos;
    }
    b->commit(true);
    // Maps the writing to the stretch from 0.4 to 0.95; after 500 of 1000 items the value is
    // 0.675. The value 1.0 is left for the final message. n counts headings too, so the number of
    // written records in the message can end below it.
    const double f = std::clamp(0.4 + 0.55 * (double(fim) / double(n)), 0.0, 0.98);
    passo(QStringLiteral("Gravando no banco local: %1 de %2 registros...").arg(escritos).arg(n), f);
  }
  const qint64 total = contar(db, QStringLiteral("ncm"), escritos);
  const QString ato = raiz.value(QStringLiteral("Ato")).toVariant().toString();
  const QString versao = raiz.value(QStringLiteral("Data_Ultima_Atualizacao_NCM")).toVariant().toString();
  // Passing no detalhes clears the hash of a shipped table. atualizarTabelasOficiais then keeps
  // the download as long as at least 1000 codes are active.
  _atualizarMetadado(db, QStringLiteral("NCM"), hoje(),
                     QStringLiteral("Portal Único Siscomex / Receita Federal (") +
                         (ato.isEmpty() ? QStringLiteral("Resolução Gecex") : ato) + QLatin1Char(')'),
                     total, versao.isEmpty() ? QStringLiteral("Vigente") : versao);
  passo(QStringLiteral("Base NCM atualizada com sucesso! Total: %1 registros.").arg(total), 1.0);
  return total;
}

qint64 CatalogoImportadorService::importarNcmOficial(const QVariantList& entradas, const QString& fonte,
                                                     const QString& sha256, const QString& versao,
                                                     DatabaseExecutor* dbOverride) {
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  // Collects every valid code received, whatever its ativo. The list must be the complete table:
  // active codes not in it go inactive below, and an empty list would turn all of them off.
  QSet<QString> recebidos;
  for (qsizetype i = 0; i < entradas.size(); i += kFatia) {
    auto b = db.batch();
    for (qsizetype j = i; j < std::min<qsizetype>(i + kFatia, entradas.size()); ++j) {
      const QVariantMap e = entradas.at(j).toMap();
      const QString codigo = soDigitos(textoDe(e.value(QStringLiteral("codigo"))));
      if (codigo.size() != 8) continue;
      recebidos.insert(codigo);
      gravarPorCodigo(*b, QStringLiteral("ncm"), QStringLiteral("codigo"), linhaNcmDaEntrada(e, codigo));
    }
    b->commit(true);
  }
  QStringList inativar;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT codigo FROM ncm WHERE ativo = 1"))) {
    const QString c = textoDe(row.value(QStringLiteral("codigo")));
    if (!c.isEmpty() && !recebidos.contains(c)) inativar << c;
  }
  const QString dia = hoje();
  // Besides going inactive, these codes get today as the end of their validity, which
  // gravarTabelaOficial does not do. Slices keep each batch at no more than 500 updates.
  for (qsizetype i = 0; i < inativar.size(); i += kFatia) {
    auto b = db.batch();
    for (qsizetype j = i; j < std::min<qsizetype>(i + kFatia, inativar.size()); ++j)
      b->rawUpdate(QStringLiteral("UPDATE ncm SET ativo = 0, vigencia_fim = ? WHERE codigo = ?"),
                   {dia, inativar.at(j)});
    b->commit(true);
  }
  const qint64 total = contar(db, QStringLiteral("ncm"), recebidos.size());
  // The hash goes under "sha256", the key that shaNcmAplicada reads. fonteAplicada looks for
  // "fonte_sha256" and finds nothing, so a newer shipped table does not replace this one by hash.
  const QJsonObject detalhes{{QStringLiteral("sha256"), sha256},
                             {QStringLiteral("recebidos"), static_cast<qint64>(recebidos.size())},
                             {QStringLiteral("inativados"), static_cast<qint64>(inativar.size())}};
  _atualizarMetadado(db, QStringLiteral("NCM"), dia, fonte, total, versao,
                     QString::fromUtf8(QJsonDocument(detalhes).toJson(QJsonDocument::Compact)));
  return total;
}

// No value covers every way of not knowing: no record, empty or malformed detalhes, a record left
// by another source, or a failing database. The caller does not have to handle exceptions derived
// from std::exception.
std::optional<QString> CatalogoImportadorService::shaNcmAplicada(DatabaseExecutor* dbOverride) {
  try {
    std::shared_ptr<DatabaseExecutor> guarda;
    if (!dbOverride) guarda = ativo();
    DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
    const DbRows r = db.rawQuery(QStringLiteral("SELECT detalhes FROM catalogos_metadados WHERE catalogo = ? LIMIT 1"),
                                 {QStringLiteral("NCM")});
    if (r.isEmpty()) return std::nullopt;
    const QString d = textoDe(r.first().value(QStringLiteral("detalhes")));
    if (d.isEmpty()) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(d.toUtf8());
    if (!doc.isObject() || !doc.object().value(QStringLiteral("sha256")).isString()) return std::nullopt;
    return doc.object().value(QStringLiteral("sha256")).toString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QList<NcmModel> CatalogoImportadorService::listarNcms(const QString& capitulo, int offset, const QString& status,
                                                      const QString& busca, DatabaseExecutor* dbOverride) {
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  const FiltroNcm f = filtroNcm(capitulo, status, busca);
  // Returns at most 50 rows; offset counts rows, not pages, so 100 gives the 101st to the 150th,
  // and a negative one starts at the beginning. Ordering by code keeps consecutive pages from
  // overlapping while the table does not change. The search texts travel as bound arguments, not
  // in the SQL.
  const QString sql = QStringLiteral("SELECT * FROM ncm ") + ondeNcm(f) +
                      QStringLiteral(" ORDER BY codigo ASC LIMIT 50 OFFSET %1").arg(std::max(0, offset));
  QList<NcmModel> out;
  for (const DbRow& row : db.rawQuery(sql, f.args)) out.append(NcmModel::fromMap(row));
  return out;
}

qint64 CatalogoImportadorService::contarNcms(const QString& capitulo, const QString& status, const QString& busca,
                                             DatabaseExecutor* dbOverride) {
  std::shared_ptr<DatabaseExecutor> guarda;
  if (!dbOverride) guarda = ativo();
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  // Uses the same filter as listarNcms, so the count matches the rows that its pages go through.
  const FiltroNcm f = filtroNcm(capitulo, status, busca);
  return db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ncm ") + ondeNcm(f), f.args).value_or(0);
}

QVariantMap CatalogoImportadorService::obterEstatisticasNcm(DatabaseExecutor* dbOverride) {
  // These values are returned as they stand when the database cannot be obtained, and each one is
  // replaced only by what could be read. Query failures are caught below, so a screen can show the
  // result in any of these cases.
  QVariantMap out{{QStringLiteral("total"), 0LL},
                  {QStringLiteral("ativos"), 0LL},
                  {QStringLiteral("inativos"), 0LL},
                  {QStringLiteral("versao"), QStringLiteral("Oficial 2026.1")},
                  {QStringLiteral("fonte"), QStringLiteral("Portal Único Siscomex / Receita Federal do Brasil")},
                  {QStringLiteral("atualizado_em"), QStringLiteral("Padrão Inicial")}};
  std::shared_ptr<DatabaseExecutor> guarda;
  try {
    if (!dbOverride) guarda = ativo();
  } catch (const std::exception&) {
    return out;
  }
  DatabaseExecutor& db = dbOverride ? *dbOverride : *guarda;
  qint64 total = 0;
  qint64 ativos = 0;
  try {
    total = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ncm")).value_or(0);
    // The inner try keeps the total when only the second count fails; ativos then stays 0.
    try {
      ativos = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")).value_or(0);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
  out[QStringLiteral("total")] = total;
  out[QStringLiteral("ativos")] = ativos;
  // 10 rows with 7 active give 3. The lower bound of 0 covers a table that changes between the two
  // counts.
  out[QStringLiteral("inativos")] = std::max<qint64>(0, total - ativos);
  try {
    const DbRows r = db.rawQuery(QStringLiteral("SELECT versao, fonte_oficial, atualizado_em FROM catalogos_metadados "
                                                "WHERE catalogo = ? LIMIT 1"),
                                 {QStringLiteral("NCM")});
    if (!r.isEmpty()) {
      const DbRow& m = r.first();
      // Each column is checked by itself, so a null one keeps its default text while the others
      // are still taken from the record.
      if (!m.value(QStringLiteral("versao")).isNull())
        out[QStringLiteral("versao")] = m.value(QStringLiteral("versao")).toString();
      if (!m.value(QStringLiteral("fonte_oficial")).isNull())
        out[QStringLiteral("fonte")] = m.value(QStringLiteral("fonte_oficial")).toString();
      if (!m.value(QStringLiteral("atualizado_em")).isNull())
        out[QStringLiteral("atualizado_em")] = m.value(QStringLiteral("atualizado_em")).toString();
    }
  } catch (const std::exception&) {
  }
  return out;
}
