/*
 * Reads a product list from CSV or JSON text, checks it against the database and writes the
 * accepted records. Both formats end in itemDeMapa or itemPosicional, so prices, codes and units
 * follow the same cleaning helpers whatever the source. processarTexto and processarArquivo return
 * a preview in which enriquecerEValidarComBanco has marked errors and duplicates;
 * executarImportacao takes that list and relies on those marks. It writes inside one transaction
 * with a savepoint per valid record, so a bad record is counted and the others go on. The barcode
 * and code indexes are read again at write time and grow as records are saved, which lets a later
 * line find a product created by an earlier one.
 */
#include "services/produtos/importacao_produtos_service.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/identidade/gtin.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/categoria_model.h"
#include "models/leitura_linha.h"
#include "models/movimentacao_estoque_model.h"
#include "models/produto_model.h"
#include "repositories/categoria_repository.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"

namespace {

using ordered_json = nlohmann::ordered_json;

const QString kMotivoImportacao = QStringLiteral("Importação de produtos");

// QString::trimmed would leave the byte-order mark in place, because it is not a space character;
// a first header cell carrying it would then be hard to recognise. The rest of this code trims
// through here for that reason.
QString aparado(const QString& s) {
  // the byte-order mark counts as white space
  int i = 0, j = s.size();
  auto branco = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
  while (i < j && branco(s.at(i))) ++i;
  while (j > i && branco(s.at(j - 1))) --j;
  return s.mid(i, j - i);
}

// Turns a blank cell into "no value", so that an update can tell "not given" from a text to be
// stored.
std::optional<QString> textoOuNadaImportacao(const QString& s) {
  const QString t = aparado(s);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Keeps the ASCII digits and drops punctuation, so "2202.10.00" becomes "22021000". Text without a
// digit gives nothing rather than an empty string.
std::optional<QString> soDigitosImportacao(const QString& s) {
  QString d;
  for (const QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  if (d.isEmpty()) return std::nullopt;
  return d;
}

// A unit cell holding "1" or "0" is a number rather than a unit, so it falls back to UN just as a
// blank one does; other text is upper-cased, so "pct" and "PCT" are stored alike.
QString unidadeDe(const QString& s) {
  const QString u = aparado(s).toUpper();
  if (u.isEmpty() || u == QLatin1String("1") || u == QLatin1String("0")) return QStringLiteral("UN");
  return u;
}

std::optional<QString> sanitizarCodigoBarras(const QString& s) {
  const QString t = aparado(s);
  if (t.isEmpty()) return std::nullopt;
  // Compared in upper case, so "sem gtin" matches too. Without this list two unrelated products
  // marked "SEM GTIN" would share a barcode and be reported as duplicates of each other.
  static const QStringList semCodigo = {
      QStringLiteral("SEM GTIN"), QStringLiteral("SEMGTIN"), QStringLiteral("SEM-GTIN"), QStringLiteral("S/ GTIN"),
      QStringLiteral("S/GTIN"),   QStringLiteral("NAO TEM"), QStringLiteral("NÃO TEM"),  QStringLiteral("VAZIO"),
      QStringLiteral("NULL"),     QStringLiteral("N/A"),     QStringLiteral("0"),        QStringLiteral("00000000")};
  if (semCodigo.contains(t.toUpper()) || Gtin::semCodigo(t)) return std::nullopt;
  return t;
}

// Undoes the thousands points that a spreadsheet puts into a numeric code: "1.001" becomes "1001".
// Points are removed only when they separate full groups of three digits, so "12.34" or "A.100"
// stays as typed.
std::optional<QString> sanitizarCodigoInterno(const QString& s) {
  QString t = aparado(s);
  if (t.isEmpty()) return std::nullopt;
  static const QRegularExpression milhar(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
  if (milhar.match(t).hasMatch()) t.remove(QLatin1Char('.'));
  return t;
}

// Accepts an unsigned number with at most one separator, such as "12" or "12,5". "1.234,56" and
// "-3" do not pass, so this tests whether a cell looks like a plain quantity or price, not whether
// it can be parsed.
bool numeroSimples(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^\\d+([.,]\\d+)?$"));
  return re.match(s).hasMatch();
}

// Zero, negative and blank wholesale prices all become "no value", because a stored zero would
// read as a real price.
std::optional<qint64> positivoCentavos(const QString& s) {
  const qint64 v = CurrencyFormatter::parseToCentavos(s);
  if (v > 0) return v;
  return std::nullopt;
}

std::optional<double> positivo(double v) {
  if (v > 0 && std::isfinite(v)) return v;
  return std::nullopt;
}

// Splits one line into cells. A quote switches quoted mode on or off and a separator inside quotes
// is plain text. For example, "Cabo; 2m";5 gives the two cells Cabo; 2m and 5. Quoted mode starts
// afresh with each call, since the caller has already cut the text at line breaks.
QStringList dividirLinha(const QString& linha, QChar separador) {
  QStringList cells;
  QString atual;
  bool aspas = false;
  for (int i = 0; i < linha.size(); ++i) {
    const QChar c = linha.at(i);
    if (c == QLatin1Char('"')) {
      // Inside quotes a doubled quote stands for one literal quote; the extra increment skips its
      // second half, which would otherwise close the cell.
      if (aspas && i + 1 < linha.size() && linha.at(i + 1) == QLatin1Char('"')) {
        atual += QLatin1Char('"');
        ++i;
      } else {
        aspas = !aspas;
      }
    } else if (c == separador && !aspas) {
      cells << atual;
      atual.clear();
    } else {
      atual += c;
    }
  }
  // The last cell has no separator after it, so it is added here. A line ending in a separator
  // therefore gives a final empty cell, and the column positions hold.
  cells << atual;
  return cells;
}

// A column's name as the file writes it ("Preço de Venda", "Preco_Venda", "PRECO VENDA"): its
// words folded and joined, without the connectives, so every spelling is one key.
QString chaveDeColuna(const QString& nome) {
  static const QRegularExpression separador(QStringLiteral("[^\\p{L}\\p{N}]+"));
  static const QStringList conectivos = {QStringLiteral("de"), QStringLiteral("do"), QStringLiteral("da"),
                                         QStringLiteral("dos"), QStringLiteral("das")};
  QString out;
  // The words are split before they are folded, because folding drops the separators and "de"
  // could no longer be told apart from the letters around it. "Preço de Venda" gives "preco",
  // "de", "venda" and ends as "precovenda", the key that buscarValor is asked for.
  for (const QString& palavra : aparado(nome).split(separador, Qt::SkipEmptyParts)) {
    const QString p = ImportacaoProdutosService::normalizarChave(palavra);
    if (!conectivos.contains(p)) out += p;
  }
  return out;
}

// A cell of a number column that holds something else ("abc", "9,90 reais"): flagged, never read as 0.
bool numeroIlegivel(const QString& celula) {
  QString t = aparado(celula);
  t.remove(QStringLiteral("R$"), Qt::CaseInsensitive);
  t.remove(QLatin1Char(' '));
  // An empty cell is a missing value, not an unreadable one, so it raises no error. "R$ 9,90"
  // reaches the pattern as "9,90" and passes, while "9,90 reais" becomes "9,90reais" and is
  // flagged.
  if (t.isEmpty()) return false;
  static const QRegularExpression numero(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
  return !numero.match(t).hasMatch();
}

// Marks the item invalid with the first problem found. Later calls leave an existing error alone,
// so the order of the calls decides which message the user sees.
void marcarIlegivel(ProdutoImportadoItem& it, const QString& coluna, const QString& celula) {
  if (!numeroIlegivel(celula) || it.erro) return;
  it.valido = false;
  // Both texts go into a single arg call, which fills the places in one pass; a cell containing
  // "%1" is then shown as it is and not taken for another placeholder.
  it.erro = QStringLiteral("%1 ilegível: \"%2\" não é um número.").arg(coluna, aparado(celula));
}

// Decides whether the first line names columns or is already a product. A known name in the first
// cell settles it at once; otherwise a barcode in the second cell or a number in the fourth proves
// a data line. What remains needs at least two recognised names.
bool ehCabecalho(const QStringList& cells) {
  if (cells.isEmpty()) return false;
  static const QStringList primeiros = {QStringLiteral("descricao"), QStringLiteral("nome"), QStringLiteral("produto"),
                                        QStringLiteral("item")};
  // The whole cell has to fold to one of these names: "Produto" is a header, while "Produto X"
  // folds to "produtox" and may still be a product's description.
  if (primeiros.contains(chaveDeColuna(cells.first()))) return true;
  static const QRegularExpression barras(QStringLiteral("^\\d{8,14}$"));
  if (cells.size() >= 2) {
    const QString segunda = aparado(cells.at(1));
    if (barras.match(segunda).hasMatch() || segunda.compare(QLatin1String("SEM GTIN"), Qt::CaseInsensitive) == 0)
      return false;
  }
  // Index 3 is the sale price in the layout that itemPosicional reads, so a plain number there
  // means a product line.
  if (cells.size() >= 4 && numeroSimples(aparado(cells.at(3)))) return false;
  static const QStringList nomes = {QStringLiteral("descricao"),
                                    QStringLiteral("nome"),
                                    QStringLiteral("produto"),
                                    QStringLiteral("description"),
                                    QStringLiteral("name"),
                                    QStringLiteral("item"),
                                    QStringLiteral("desc"),
                                    QStringLiteral("codigobarras"),
                                    QStringLiteral("barcode"),
                                    QStringLiteral("ean"),
                                    QStringLiteral("gtin"),
                                    QStringLiteral("barras"),
                                    QStringLiteral("codigointerno"),
                                    QStringLiteral("codigo"),
                                    QStringLiteral("sku"),
                                    QStringLiteral("code"),
                                    QStringLiteral("ref"),
                                    QStringLiteral("precovenda"),
                                    QStringLiteral("preco"),
                                    QStringLiteral("price"),
                                    QStringLiteral("valorvenda"),
                                    QStringLiteral("venda"),
                                    QStringLiteral("precocusto"),
                                    QStringLiteral("custo"),
                                    QStringLiteral("cost"),
                                    QStringLiteral("valorcusto"),
                                    QStringLiteral("estoque"),
                                    QStringLiteral("quantidade"),
                                    QStringLiteral("qtd"),
                                    QStringLiteral("saldo"),
                                    QStringLiteral("stock"),
                                    QStringLiteral("estoqueminimo"),
                                    QStringLiteral("unidade"),
                                    QStringLiteral("un"),
                                    QStringLiteral("medida"),
                                    QStringLiteral("unit"),
                                    QStringLiteral("categoria"),
                                    QStringLiteral("grupo"),
                                    QStringLiteral("category"),
                                    QStringLiteral("ncm"),
                                    QStringLiteral("cest"),
                                    QStringLiteral("precoatacado"),
                                    QStringLiteral("quantidadeatacado"),
                                    QStringLiteral("qtdatacado")};
  int reconhecidos = 0;
  for (const QString& c : cells)
    if (nomes.contains(chaveDeColuna(c))) ++reconhecidos;
  // One match is not enough, because a data line can contain a column name by chance: its unit
  // cell "UN" folds to "un", which is in the list.
  return reconhecidos >= 2;
}

// Short lines are normal when trailing columns are left out, so a missing cell reads as empty
// instead of going past the end of the list.
QString celula(const QStringList& cells, int i) { return i < cells.size() ? aparado(cells.at(i)) : QString(); }

// Reads a line from a file without a header, purely by position. The order is that of the template
// from gerarModeloCsvBytes, so moving a column there means moving its index here as well.
ProdutoImportadoItem itemPosicional(const QStringList& cells, int linha) {
  ProdutoImportadoItem it;
  it.linha = linha;
  it.descricao = celula(cells, 0);
  it.codigoBarras = sanitizarCodigoBarras(celula(cells, 1));
  it.codigoInterno = sanitizarCodigoInterno(celula(cells, 2));
  it.precoVendaCentavos = CurrencyFormatter::parseToCentavos(celula(cells, 3));
  it.precoCustoCentavos = CurrencyFormatter::parseToCentavos(celula(cells, 4));
  it.estoque = ImportacaoProdutosService::parseDecimal(celula(cells, 5));
  // The seventh column has two meanings: a plain number is the minimum stock and any other text is
  // the category. "12" sets a minimum of 12, while "Bebidas" sets the category and leaves the
  // minimum alone.
  const QString c6 = celula(cells, 6);
  if (numeroSimples(c6)) {
    const double m = ImportacaoProdutosService::parseDecimal(c6);
    // A minimum of 1 or less is treated as not set, so "1" gives 0 and "2" gives 2.
    it.estoqueMinimo = m > 1 ? m : 0;
  } else if (!c6.isEmpty()) {
    it.categoria = c6;
  }
  it.unidade = unidadeDe(celula(cells, 7));
  // The ninth column supplies the category only when the seventh did not, so the earlier one wins
  // if both hold text.
  if (!it.categoria) it.categoria = textoOuNadaImportacao(celula(cells, 8));
  it.ncm = soDigitosImportacao(celula(cells, 9));
  it.cest = soDigitosImportacao(celula(cells, 10));
  it.precoAtacadoCentavos = positivoCentavos(celula(cells, 11));
  // The wholesale quantity may sit one column further right; index 13 is read only when index 12
  // is empty.
  const QString q = celula(cells, 12).isEmpty() ? celula(cells, 13) : celula(cells, 12);
  it.quantidadeAtacado = positivo(ImportacaoProdutosService::parseDecimal(q));
  // The description is checked before the number columns, so a line lacking both a description and
  // a readable price reports the missing description.
  it.valido = !it.descricao.isEmpty();
  if (!it.valido) it.erro = QStringLiteral("Descrição do produto é obrigatória.");
  marcarIlegivel(it, QStringLiteral("Preço de Venda"), celula(cells, 3));
  marcarIlegivel(it, QStringLiteral("Preço de Custo"), celula(cells, 4));
  marcarIlegivel(it, QStringLiteral("Estoque"), celula(cells, 5));
  marcarIlegivel(it, QStringLiteral("Preço de Atacado"), celula(cells, 11));
  return it;
}

using MapaChaves = QHash<QString, QString>;

// Returns the first non-empty value in the order the names are given, so the order is a priority.
// A column that exists but is blank does not stop the search. The names must be written in the
// folded form that chaveDeColuna produces, or they will not be found.
QString buscarValor(const MapaChaves& mapa, std::initializer_list<const char*> chaves) {
  for (const char* k : chaves) {
    const auto it = mapa.constFind(QString::fromLatin1(k));
    if (it == mapa.constEnd()) continue;
    const QString v = aparado(it.value());
    if (!v.isEmpty()) return v;
  }
  return {};
}

// Builds an item from folded column names, for CSV files with a header and for JSON. A missing
// description is not reported here; enriquecerEValidarComBanco does that for both sources.
ProdutoImportadoItem itemDeMapa(const MapaChaves& m, int linha) {
  ProdutoImportadoItem it;
  it.linha = linha;
  it.descricao = buscarValor(m, {"descricao", "nome", "produto", "description", "name", "item", "desc"});
  it.codigoBarras = sanitizarCodigoBarras(
      buscarValor(m, {"codigobarras", "barcode", "ean", "gtin", "barras", "codbarras", "cbarras"}));
  it.codigoInterno =
      sanitizarCodigoInterno(buscarValor(m, {"codigointerno", "codigo", "sku", "code", "ref", "referencia"}));
  const QString venda = buscarValor(m, {"precovenda", "preco", "price", "valorvenda", "venda"});
  const QString custo = buscarValor(m, {"precocusto", "custo", "cost", "valorcusto"});
  const QString estoque = buscarValor(m, {"estoque", "quantidade", "qtd", "saldo", "stock", "quantity"});
  const QString minimo = buscarValor(m, {"estoqueminimo", "minimo", "min"});
  const QString atacado = buscarValor(m, {"precoatacado", "atacado"});
  const QString qtdAtacado = buscarValor(m, {"quantidadeatacado", "qtdatacado"});
  // The checks look at the text as the file had it, because after parsing an unreadable value
  // could not be told from a real 0. The fields are still filled after an error, and the error
  // keeps the item from being written.
  marcarIlegivel(it, QStringLiteral("Preço de Venda"), venda);
  marcarIlegivel(it, QStringLiteral("Preço de Custo"), custo);
  marcarIlegivel(it, QStringLiteral("Estoque"), estoque);
  marcarIlegivel(it, QStringLiteral("Estoque Mínimo"), minimo);
  marcarIlegivel(it, QStringLiteral("Preço de Atacado"), atacado);
  marcarIlegivel(it, QStringLiteral("Quantidade de Atacado"), qtdAtacado);
  it.precoVendaCentavos = CurrencyFormatter::parseToCentavos(venda);
  it.precoCustoCentavos = CurrencyFormatter::parseToCentavos(custo);
  it.estoque = ImportacaoProdutosService::parseDecimal(estoque);
  it.estoqueMinimo = ImportacaoProdutosService::parseDecimal(minimo);
  it.unidade = unidadeDe(buscarValor(m, {"unidade", "un", "medida", "unit"}));
  it.categoria = textoOuNadaImportacao(buscarValor(m, {"categoria", "categorianome", "grupo", "category"}));
  it.ncm = soDigitosImportacao(buscarValor(m, {"ncm", "codigoncm"}));
  it.cest = soDigitosImportacao(buscarValor(m, {"cest", "codigocest"}));
  it.precoAtacadoCentavos = positivoCentavos(atacado);
  it.quantidadeAtacado = positivo(ImportacaoProdutosService::parseDecimal(qtdAtacado));
  return it;
}

// Brings a JSON value to the text a CSV cell would hold, so one set of parsers serves both
// formats: 9.5 becomes "9.5", a string loses its quotes and null becomes empty, the same as a
// missing field.
QString textoJsonImportacao(const ordered_json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// What a barcode is matched by: a GTIN by its normal form (13 or 14 digits are one product),
// a shop's own code as typed; empty for "SEM GTIN" and the like.
QString chaveDeBarras(const QString& b) {
  const QString t = aparado(b);
  if (Gtin::semCodigo(t)) return {};
  const QString gtin = Gtin::chave(t);
  return gtin.isEmpty() ? t : gtin;
}

// What a duplicate check needs about a stored product: the id to update and the description shown
// in the warning.
struct ProdutoIndexado {
  QString id;
  QString descricao;
};
using IndiceImportacao = QHash<QString, ProdutoIndexado>;

// Live products by barcode key and by trimmed internal code (the row read last wins).
void lerIndices(DatabaseExecutor& db, IndiceImportacao& porBarras, IndiceImportacao& porCodigo) {
  for (const DbRow& r : db.rawQuery(QStringLiteral(
           "SELECT id, codigo_barras, descricao FROM produtos WHERE deletado_em IS NULL AND codigo_barras IS NOT NULL "
           "AND codigo_barras != ''"))) {
    const QString b = chaveDeBarras(r.value(QStringLiteral("codigo_barras")).toString());
    // Products stored with a placeholder instead of a barcode stay out of the index, otherwise
    // they would all answer to one empty key.
    if (b.isEmpty()) continue;
    porBarras.insert(b, {r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("descricao")).toString()});
  }
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT id, codigo_interno, descricao FROM produtos WHERE deletado_em IS NULL"))) {
    const QString c = aparado(r.value(QStringLiteral("codigo_interno")).toString());
    if (c.isEmpty()) continue;
    porCodigo.insert(c, {r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("descricao")).toString()});
  }
}

// Gives version 1 when the stored value is not a number or has a fraction: 3.0 gives 3, 2.5 gives
// 1.
int versaoImportada(const QVariant& v) {
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

// Local clock time with milliseconds and no zone suffix, the form the update writes into
// atualizado_em. The category timestamps and the stock movements use UTC instead.
QString agoraLocalSemZona() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Records one stock movement through the caller's transaction, so it stands or falls with the
// product record it belongs to. The quantity goes through the limit check before the movement is
// built and registered.
void registrarEstoque(DatabaseTransaction& tx, OutboxPort& outbox, const QString& produtoId, double quantidade,
                      TipoMovimentacaoEstoque tipo, const QString& filialId) {
  LimitesRetaguarda::validarLinha(tx, QStringLiteral("movimentacoes_estoque"),
                                  {{QStringLiteral("quantidade"), quantidade}});
  MovimentacaoEstoqueModel mov;
  mov.produtoId = produtoId;
  mov.tipo = tipo;
  mov.quantidade = quantidade;
  mov.motivo = kMotivoImportacao;
  mov.filialId = filialId;
  // The warehouse is looked up from the branch in the same transaction, so callers pass just the
  // branch.
  mov.armazemId = MovimentacaoEstoqueRepository::armazemDaFilial(tx, filialId);
  mov.origemTipo = OrigemMovimentacao::kManual;
  mov.dataHora = QDateTime::currentDateTimeUtc();
  MovimentacaoEstoqueRepository::registrar(tx, outbox, mov, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()),
                                           MovimentacaoEstoqueRepository::TotalDoProduto::somaDosSaldos);
}

}  // namespace

ImportacaoProdutosService& ImportacaoProdutosService::instance() {
  // The null database means that db() asks DatabaseHelper at each call instead of keeping a
  // handle. The callback starts a full synchronisation once an import has finished.
  static ImportacaoProdutosService s(nullptr, SyncOutboxPort::padrao(),
                                     [] { SyncService::instance().sincronizarCompleto(); });
  return s;
}

// The outbox is held by reference and must outlive the service. The callback may be empty;
// executarImportacao tests it before calling.
ImportacaoProdutosService::ImportacaoProdutosService(std::shared_ptr<Database> database, OutboxPort& outbox,
                                                     std::function<void()> aposImportar)
    : database_(std::move(database)), outbox_(outbox), aposImportar_(std::move(aposImportar)) {}

std::shared_ptr<Database> ImportacaoProdutosService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Reduces a name to lower-case ASCII letters and digits: "Preço" gives "preco", and "Açúcar" and
// "ACUCAR" both give "acucar". It serves column names and category names alike, so a change here
// also changes which categories count as the same.
QString ImportacaoProdutosService::normalizarChave(const QString& chave) {
  static const QHash<QChar, QChar> dobras = [] {
    QHash<QChar, QChar> m;
    auto dobrar = [&m](const QString& de, QChar para) {
      for (const QChar c : de) m.insert(c, para);
    };
    dobrar(QStringLiteral("áàãâä"), QLatin1Char('a'));
    dobrar(QStringLiteral("éèêë"), QLatin1Char('e'));
    dobrar(QStringLiteral("íìîï"), QLatin1Char('i'));
    dobrar(QStringLiteral("óòõôö"), QLatin1Char('o'));
    dobrar(QStringLiteral("úùûü"), QLatin1Char('u'));
    dobrar(QStringLiteral("ç"), QLatin1Char('c'));
    return m;
  }();
  QString out;
  // Lower-casing comes first, so the table needs just the small accented letters. Characters still
  // outside a-z and 0-9 after folding are dropped, spaces and underscores included.
  for (QChar c : chave.toLower()) {
    c = dobras.value(c, c);
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) out += c;
  }
  return out;
}

// Reads a quantity written with a comma or a point as the decimal sign, and gives 0 for blank or
// unreadable text. Since 0 is also a real value, a caller that must tell them apart has to check
// the text with numeroIlegivel first.
double ImportacaoProdutosService::parseDecimal(const QString& texto) {
  QString s = aparado(texto);
  if (s.isEmpty()) return 0;
  s.remove(QLatin1Char(' '));
  s = aparado(s);
  const int virgulas = s.count(QLatin1Char(','));
  const int pontos = s.count(QLatin1Char('.'));
  if (virgulas > 0 && pontos > 0) {
    // the separator written last is the decimal one when it appears once; the other groups thousands
    const bool virgulaDecimal = s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'));
    // "1.234,5" ends in a comma part, so the points are removed and the result is 1234.5;
    // "1,234.56" goes the other way and gives 1234.56.
    const QChar decimal = virgulaDecimal ? QLatin1Char(',') : QLatin1Char('.');
    const QChar milhar = virgulaDecimal ? QLatin1Char('.') : QLatin1Char(',');
    // The decimal sign can occur only once, so "1.234,5,6" gives 0 instead of a guess.
    if (s.count(decimal) != 1) return 0;
    s.remove(milhar);
    s.replace(decimal, QLatin1Char('.'));
  } else if (virgulas == 1) {
    // A single comma is the decimal sign, whatever follows it: "12,5" is 12.5 and "1,500" is 1.5.
    // A single point is likewise left as the decimal sign.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
  } else if (pontos > 1) {
    // Several points and no comma can only be thousands separators, so "1.234.567" becomes
    // 1234567.
    s.remove(QLatin1Char('.'));
  } else if (virgulas > 1) {
    const QStringList partes = s.split(QLatin1Char(','));
    // With commas alone, three parts ending in "00" or "000" are taken as a whole number with zero
    // decimals: "12,345,00" gives 12345.
    if (partes.size() == 3 && (partes.last() == QLatin1String("000") || partes.last() == QLatin1String("00"))) {
      s = partes.at(0) + partes.at(1);
    } else {
      // Otherwise the last comma is the decimal sign and the ones before it separate thousands:
      // "1,234,56" gives 1234.56.
      const int ultima = s.lastIndexOf(QLatin1Char(','));
      s = s.left(ultima).remove(QLatin1Char(',')) + QLatin1Char('.') + s.mid(ultima + 1);
    }
  }
  static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!numero.match(s).hasMatch()) return 0;
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// The first non-blank line sets the separator and tells whether there is a header; every later
// line is read on those terms. Text with no content gives an empty list.
QList<ProdutoImportadoItem> ImportacaoProdutosService::parseCsv(const QString& texto) {
  QStringList linhas = texto.split(QLatin1Char('\n'));
  // Files with Windows line endings keep a carriage return after the split, which would otherwise
  // stick to the last cell.
  for (QString& l : linhas)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!linhas.isEmpty() && linhas.first().startsWith(QChar(0xFEFF))) linhas.first().remove(0, 1);
  int primeira = -1;
  for (int i = 0; i < linhas.size() && primeira < 0; ++i)
    if (!aparado(linhas.at(i)).isEmpty()) primeira = i;
  if (primeira < 0) return {};

  const QString& topo = linhas.at(primeira);
  const int tabs = topo.count(QLatin1Char('\t'));
  const int pontoVirgulas = topo.count(QLatin1Char(';'));
  const int virgulas = topo.count(QLatin1Char(','));
  QChar sep = QLatin1Char(';');
  // Tabs win only when they outnumber both other signs. After that a single semicolon beats any
  // number of commas, because commas also occur inside prices: "Arroz;24,90;18,00" has two of each
  // and must split at the semicolons. With none of the three, the line is one cell.
  if (tabs > pontoVirgulas && tabs > virgulas)
    sep = QLatin1Char('\t');
  else if (pontoVirgulas > 0)
    sep = QLatin1Char(';');
  else if (virgulas > 0)
    sep = QLatin1Char(',');

  QList<ProdutoImportadoItem> out;
  const QStringList cabecalho = dividirLinha(topo, sep);
  if (!ehCabecalho(cabecalho)) {
    // Without a header the first line is itself a product, so the loop starts on it. The item's
    // number is the line's place in the text, blank lines counted, so that messages point to the
    // right line.
    for (int i = primeira; i < linhas.size(); ++i)
      if (!aparado(linhas.at(i)).isEmpty()) out << itemPosicional(dividirLinha(linhas.at(i), sep), i + 1);
    return out;
  }
  QStringList chaves;
  // Stays parallel to the columns: the key at index j names cell j of every data line.
  for (const QString& c : cabecalho) chaves << chaveDeColuna(c);
  for (int i = primeira + 1; i < linhas.size(); ++i) {
    if (aparado(linhas.at(i)).isEmpty()) continue;
    const QStringList cells = dividirLinha(linhas.at(i), sep);
    MapaChaves mapa;
    // Stops at the shorter of header and line: surplus cells are ignored and missing ones are
    // simply absent from the map. If two columns fold to the same key, the later one replaces the
    // earlier, even when it is empty.
    for (int j = 0; j < chaves.size() && j < cells.size(); ++j) mapa.insert(chaves.at(j), aparado(cells.at(j)));
    if (aparado(mapa.value(QStringLiteral("descricao"))).isEmpty() && !cells.isEmpty())
      mapa.insert(QStringLiteral("descricao"), aparado(cells.first()));
    out << itemDeMapa(mapa, i + 1);
  }
  return out;
}

// Accepts either a bare list or an object that holds the list under one of four names. Text that
// cannot be parsed is logged and gives an empty list, so the caller sees no exception.
QList<ProdutoImportadoItem> ImportacaoProdutosService::parseJson(const QString& texto) {
  QList<ProdutoImportadoItem> out;
  try {
    const ordered_json raiz = ordered_json::parse(texto.toStdString());
    const ordered_json* lista = nullptr;
    if (raiz.is_array()) {
      lista = &raiz;
    } else if (raiz.is_object()) {
      for (const char* k : {"produtos", "itens", "items", "dados"}) {
        // A name counts only if its value is an array, so an object whose "produtos" is a number
        // can still supply its list under "itens".
        const auto it = raiz.find(k);
        if (it != raiz.end() && it->is_array()) {
          lista = &*it;
          break;
        }
      }
    }
    if (!lista) return out;
    int posicao = 0;
    for (const ordered_json& e : *lista) {
      // Counted before non-object entries are skipped, so the number reported for an item is its
      // place in the list, starting at 1.
      ++posicao;
      if (!e.is_object()) continue;
      MapaChaves mapa;
      // JSON keys pass through the same folding as CSV headers, so "preco_venda" and "Preço de
      // Venda" both arrive as "precovenda".
      for (auto it = e.begin(); it != e.end(); ++it)
        mapa.insert(chaveDeColuna(QString::fromStdString(it.key())), textoJsonImportacao(it.value()));
      out << itemDeMapa(mapa, posicao);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ImportacaoProdutosService] Erro ao parsear JSON: ") + QString::fromUtf8(e.what()));
  }
  return out;
}

// Pasted text has no file name to go by, so its first visible character decides: an opening
// bracket or brace means JSON, anything else CSV. Trimming first is what makes that character
// visible behind blanks or a byte-order mark.
QList<ProdutoImportadoItem> ImportacaoProdutosService::processarTexto(const QString& texto) const {
  const QString t = aparado(texto);
  const bool json = t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char('{'));
  return enriquecerEValidarComBanco(json ? parseJson(t) : parseCsv(t));
}

QList<ProdutoImportadoItem> ImportacaoProdutosService::processarArquivo(const QByteArray& bytes,
                                                                        const QString& nomeArquivo) const {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString texto = utf8.decode(bytes);
  // When any byte is not valid UTF-8 the whole file is read again as Latin-1, which assigns a
  // character to every byte and so cannot fail. A Latin-1 "ç" followed by a plain letter, for
  // example, is not valid UTF-8 and triggers this.
  if (utf8.hasError()) texto = QString::fromLatin1(bytes);
  if (nomeArquivo.toLower().endsWith(QLatin1String(".json"))) {
    // a spreadsheet program's byte-order mark would make the JSON unreadable
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    return enriquecerEValidarComBanco(parseJson(texto));
  }
  return enriquecerEValidarComBanco(parseCsv(texto));
}

// Settles each item's final state for the preview and writes nothing. An item without a
// description or with an unreadable number is invalid and skips the duplicate checks. A duplicate
// stays valid and gets a warning, since executarImportacao decides between updating and ignoring
// it.
QList<ProdutoImportadoItem> ImportacaoProdutosService::enriquecerEValidarComBanco(
    const QList<ProdutoImportadoItem>& itens) const {
  IndiceImportacao porBarras, porCodigo;
  lerIndices(*db(), porBarras, porCodigo);
  // For each code seen in this list, the line that used it first.
  QHash<QString, int> barrasDoLote, codigosDoLote;
  QList<ProdutoImportadoItem> out;
  out.reserve(itens.size());
  for (ProdutoImportadoItem it : itens) {
    it.valido = !aparado(it.descricao).isEmpty();
    if (!it.valido) {
      it.erro = QStringLiteral("Descrição do produto é obrigatória.");
      out << it;
      continue;
    }
    if (it.erro) {  // a value the file holds and the import cannot read
      it.valido = false;
      out << it;
      continue;
    }
    bool marcado = false;
    auto verificar = [&](const std::optional<QString>& codigo, const IndiceImportacao& banco, QHash<QString, int>& lote,
                         const QString& nome, bool barras) {
      if (!codigo) return;
      const QString c = barras ? chaveDeBarras(*codigo) : aparado(*codigo);
      if (c.isEmpty()) return;
      // A database match is not added to the list's own codes, so two lines with the same stored
      // barcode both point to the product and not to each other.
      if (const auto p = banco.constFind(c); p != banco.constEnd()) {
        it.duplicado = true;
        it.produtoExistenteId = p->id;
        it.aviso = nome + QStringLiteral(" já cadastrado (") + p->descricao + QLatin1Char(')');
        marcado = true;
      } else if (const auto l = lote.constFind(c); l != lote.constEnd()) {
        it.duplicado = true;
        it.aviso = nome + QStringLiteral(" repetido no lote (linha ") + QString::number(l.value()) + QLatin1Char(')');
        marcado = true;
      } else {
        lote.insert(c, it.linha);
      }
    };
    verificar(it.codigoBarras, porBarras, barrasDoLote, QStringLiteral("Código de Barras"), true);
    // The barcode takes precedence: once it has marked the item, the internal code is neither
    // checked nor remembered, and the warning and product id from the barcode stay.
    if (!marcado) verificar(it.codigoInterno, porCodigo, codigosDoLote, QStringLiteral("Código Interno"), false);
    out << it;
  }
  return out;
}

// Writes the items from the preview. An invalid item counts as an error without touching the
// database; with atualizarExistentes false, a known product counts as ignored. Exceptions thrown
// before or outside a record's savepoint are not turned into line messages and reach the caller.
ResultadoImportacaoProdutos ImportacaoProdutosService::executarImportacao(bool atualizarExistentes,
                                                                          const QList<ProdutoImportadoItem>& itens,
                                                                          const Progresso& progresso,
                                                                          const QString& filialId) const {
  // an import writes products, prices and categories: the right of the product register, held while it writes
  auto d = db();
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("importar produtos"), d);
  ResultadoImportacaoProdutos res;
  // The branch that receives the stock movements; a blank one falls back to the head branch's id.
  const QString filial = aparado(filialId).isEmpty() ? QStringLiteral("filial-matriz") : aparado(filialId);

  const CategoriaRepository categorias(d, outbox_);
  const ProdutoRepository produtos(d, outbox_);
  // Keyed by the folded name, so "Bebidas" in the database also serves "BEBIDAS" in the file and
  // no second category is created.
  QHash<QString, QString> categoriaPorNome;
  for (const CategoriaModel& c : categorias.getAll()) categoriaPorNome.insert(normalizarChave(c.nome), c.id);
  IndiceImportacao porBarras, porCodigo;
  lerIndices(*d, porBarras, porCodigo);
  // Starting point for generated codes when the repository cannot give a numeric one. A low start
  // is acceptable because codes already in use are skipped further down.
  qint64 contador = 1000;
  try {
    bool ok = false;
    const qint64 n = produtos.obterProximoCodigoInterno().toLongLong(&ok);
    if (ok) contador = n;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ImportacaoProdutosService] Próximo código interno indisponível: ") +
              QString::fromUtf8(e.what()));
  }

  const int total = static_cast<int>(itens.size());
  // The outer transaction keeps the import together, and the nested call below gives each record
  // its own point to go back to. The progress callback also runs in here, so a slow one keeps the
  // transaction open longer.
  d->transaction([&](DatabaseTransaction& tx) {
    int processados = 0;
    for (const ProdutoImportadoItem& it : itens) {
      ++processados;
      // Reports after every fifth item. With 12 items the calls are 5, 10 and then the closing one
      // with 12 of 12.
      if (progresso && processados % 5 == 0) progresso(processados, total);
      if (!it.valido) {
        ++res.comErro;
        res.mensagensErro
            << QStringLiteral("Linha %1: %2").arg(it.linha).arg(it.erro.value_or(QStringLiteral("Dados inválidos")));
        continue;
      }
      // what the record adds to the indexes is kept only when its savepoint commits
      QHash<QString, QString> novasCategorias;
      IndiceImportacao novosBarras, novosCodigos;
      // Set as the last step of each path, so it names what was really completed. It stays at
      // nenhum when the product to update has vanished, and then no counter moves.
      enum class Efeito { nenhum, inserido, atualizado, ignorado } efeito = Efeito::nenhum;
      try {
        tx.nested([&](DatabaseTransaction& r) {
          // The id found by the preview comes first. A line that repeats an earlier one has no id,
          // so the product saved earlier in this run is looked up by barcode and then by internal
          // code. If that earlier line failed, nothing is found and this line is inserted as a new
          // product.
          std::optional<QString> existente = it.produtoExistenteId;
          if (!existente && it.duplicado) {
            if (it.codigoBarras && porBarras.contains(chaveDeBarras(*it.codigoBarras)))
              existente = porBarras.value(chaveDeBarras(*it.codigoBarras)).id;
            else if (it.codigoInterno && porCodigo.contains(aparado(*it.codigoInterno)))
              existente = porCodigo.value(aparado(*it.codigoInterno)).id;
          }

          // an ignored record writes nothing, not even its category
          if (existente && !atualizarExistentes) {
            efeito = Efeito::ignorado;
            return;
          }
          std::optional<QString> categoriaId;
          if (const auto nome = textoOuNadaImportacao(it.categoria.value_or(QString()))) {
            const QString chave = normalizarChave(*nome);
            if (const auto c = categoriaPorNome.constFind(chave); c != categoriaPorNome.constEnd()) {
              categoriaId = c.value();
            } else {
              CategoriaModel nova(*nome, QStringLiteral("category"), QStringLiteral("#0066FF"), UuidUtil::v7(),
                                  UuidUtil::v7());
              nova.criadoEm = nova.atualizadoEm = QDateTime::currentDateTimeUtc();
              const QVariantMap linha = nova.toMap();
              r.insert(QStringLiteral("categorias"), linha);
              // The outbox entry goes through the same savepoint as the row, so a category that is
              // rolled back leaves nothing behind to be sent.
              outbox_.adicionarOutbox(r, QStringLiteral("categorias"), nova.syncId, QStringLiteral("INSERT"), linha, 1);
              novasCategorias.insert(chave, nova.id);
              categoriaId = nova.id;
            }
          }

          if (existente) {
            // The row is read again because time has passed since the preview. It also supplies
            // the columns the import does not touch, which the outbox payload has to carry.
            const DbRows rows = r.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {*existente});
            if (rows.isEmpty()) return;  // gone since the preview: neither written nor counted
            QVariantMap row = rows.first();
            const int versao = versaoImportada(row.value(QStringLiteral("version")));
            // only the import's columns are written: a server's own columns stay untouched
            QVariantMap valores;
            // Writes each value twice: valores holds the columns for the UPDATE, and row becomes
            // the full picture of the product as it will be sent.
            auto definir = [&](const char* coluna, const QVariant& v) {
              valores.insert(QString::fromLatin1(coluna), v);
              row.insert(QString::fromLatin1(coluna), v);
            };
            definir("descricao", aparado(it.descricao));
            // an empty price in the file keeps the stored one rather than selling at zero
            if (it.precoVendaCentavos > 0) definir("preco_venda_centavos", it.precoVendaCentavos);
            if (it.precoCustoCentavos > 0) definir("preco_custo_centavos", it.precoCustoCentavos);
            if (it.estoqueMinimo > 0) definir("estoque_minimo", it.estoqueMinimo);
            definir("unidade", it.unidade.isEmpty() ? QStringLiteral("UN") : it.unidade);
            if (categoriaId) definir("categoria_id", *categoriaId);
            if (it.ncm) definir("ncm", *it.ncm);
            if (it.cest) definir("cest", *it.cest);
            // A wholesale price without a quantity applies from 1 unit. Without a price both
            // stored wholesale fields are left as they are, even if the file gives a quantity.
            if (it.precoAtacadoCentavos && *it.precoAtacadoCentavos > 0) {
              definir("preco_atacado_centavos", *it.precoAtacadoCentavos);
              definir("quantidade_atacado", it.quantidadeAtacado.value_or(1.0));
            }
            definir("atualizado_em", agoraLocalSemZona());
            // The row and the payload get the raised version while the outbox call below receives
            // the earlier one: with 3 stored, the product becomes 4 and the entry is filed with 3.
            definir("version", versao + 1);
            // Checked while the sale price is still among the values; after its removal below, the
            // price would escape the limits.
            LimitesRetaguarda::validarLinha(r, QStringLiteral("produtos"), valores);
            // the sale price is written by its own step, with its history
            valores.remove(QStringLiteral("preco_venda_centavos"));
            r.update(QStringLiteral("produtos"), valores, QStringLiteral("id = ?"), {*existente});
            if (it.precoVendaCentavos > 0)
              HistoricoPrecoRepository::gravarPrecoVenda(r, *existente, it.precoVendaCentavos);
            QString syncId = row.value(QStringLiteral("sync_id")).toString();
            // A row without a sync id is sent under its product id. The substitute goes into the
            // payload and is not written back to the row.
            if (syncId.isEmpty()) syncId = *existente;
            QVariantMap payload = row;
            payload.insert(QStringLiteral("sync_id"), syncId);
            // The payload gets the category's sync id in addition to the local id, when the
            // category has one.
            if (categoriaId) {
              const DbRows c =
                  r.rawQuery(QStringLiteral("SELECT sync_id FROM categorias WHERE id = ? LIMIT 1"), {*categoriaId});
              if (!c.isEmpty() && LeituraLinha::presente(c.first().value(QStringLiteral("sync_id"))))
                payload.insert(QStringLiteral("categoria_sync_id"), c.first().value(QStringLiteral("sync_id")));
            }
            outbox_.adicionarOutbox(r, QStringLiteral("produtos"), syncId, QStringLiteral("UPDATE"), payload, versao);
            // a counted stock sets the store's balance, as an inventory count does
            if (it.estoque > 0)
              registrarEstoque(r, outbox_, *existente, it.estoque, TipoMovimentacaoEstoque::AJUSTE, filial);
            const ProdutoIndexado ref{*existente, aparado(it.descricao)};
            // The codes come from the stored row and not from the file, because an update changes
            // neither of them. Indexing the file's code would make a later line match a code the
            // product does not have.
            const QString codigo = aparado(row.value(QStringLiteral("codigo_interno")).toString());
            if (!codigo.isEmpty()) novosCodigos.insert(codigo, ref);
            const QString barras = chaveDeBarras(row.value(QStringLiteral("codigo_barras")).toString());
            if (!barras.isEmpty()) novosBarras.insert(barras, ref);
            efeito = Efeito::atualizado;
            return;
          }

          QString codigo = aparado(it.codigoInterno.value_or(QString()));
          const bool gerado = codigo.isEmpty();
          // The counter lies outside the savepoint, so a number used by a record that fails is not
          // handed out again. The loop below also covers typed codes: if an earlier line without a
          // code was given 1003, a later new product asking for 1003 receives the next free
          // number.
          if (gerado) codigo = QString::number(contador++);
          while (porCodigo.contains(codigo) || novosCodigos.contains(codigo)) codigo = QString::number(contador++);
          ProdutoModel p(codigo, aparado(it.descricao), it.precoCustoCentavos, it.precoVendaCentavos, UuidUtil::v7());
          p.codigoInternoGerado = gerado;
          p.codigoBarras = textoOuNadaImportacao(it.codigoBarras.value_or(QString()));
          p.categoriaId = categoriaId;
          p.estoque = 0;  // the opening stock is the ledger's entry below
          p.estoqueMinimo = it.estoqueMinimo;
          p.unidade = it.unidade.isEmpty() ? QStringLiteral("UN") : it.unidade;
          p.ncm = it.ncm;
          p.cest = it.cest;
          p.precoAtacadoCentavos = it.precoAtacadoCentavos;
          p.quantidadeAtacado = it.quantidadeAtacado;
          p.ativo = true;
          // The product must exist before its opening stock is registered, since the movement
          // refers to its id. A quantity of zero registers no movement.
          produtos.inserirNa(r, p, filial);
          if (it.estoque > 0) registrarEstoque(r, outbox_, p.id, it.estoque, TipoMovimentacaoEstoque::ENTRADA, filial);
          const ProdutoIndexado ref{p.id, p.descricao};
          novosCodigos.insert(codigo, ref);
          if (p.codigoBarras && !chaveDeBarras(*p.codigoBarras).isEmpty())
            novosBarras.insert(chaveDeBarras(*p.codigoBarras), ref);
          efeito = Efeito::inserido;
        });
      } catch (const std::exception& e) {
        // The record's changes are undone by now, and its new categories, barcodes and codes are
        // still in the local maps, which are dropped. The loop goes on with the next item.
        ++res.comErro;
        res.mensagensErro << QStringLiteral("Linha %1 (\"%2\"): %3")
                                 .arg(it.linha)
                                 .arg(aparado(it.descricao), QString::fromUtf8(e.what()));
        continue;
      }
      // From here on later lines can rely on these entries. Adding them earlier would let a line
      // refer to a category or product that was rolled back.
      for (auto c = novasCategorias.constBegin(); c != novasCategorias.constEnd(); ++c)
        categoriaPorNome.insert(c.key(), c.value());
      for (auto b = novosBarras.constBegin(); b != novosBarras.constEnd(); ++b) porBarras.insert(b.key(), b.value());
      for (auto c = novosCodigos.constBegin(); c != novosCodigos.constEnd(); ++c) porCodigo.insert(c.key(), c.value());
      switch (efeito) {
        case Efeito::inserido:
          ++res.inseridos;
          break;
        case Efeito::atualizado:
          ++res.atualizados;
          break;
        case Efeito::ignorado:
          ++res.ignorados;
          break;
        case Efeito::nenhum:
          break;
      }
    }
  });
  // Reached after the transaction has ended, so the full count means the writing is over. It also
  // closes the progress for an empty list, with 0 of 0.
  if (progresso) progresso(total, total);
  Log::info(
      QStringLiteral("[ImportacaoProdutosService] Importação: %1 novos, %2 atualizados, %3 ignorados, %4 com erro.")
          .arg(res.inseridos)
          .arg(res.atualizados)
          .arg(res.ignorados)
          .arg(res.comErro));
  // Called after the transaction so that the callback finds the outbox entries committed. It runs
  // even when every line was ignored or failed.
  if (aposImportar_) aposImportar_();
  return res;
}

QByteArray ImportacaoProdutosService::gerarModeloCsvBytes() {
  // The byte-order mark lets spreadsheet programs recognise UTF-8 and show accents such as
  // "Líquido" correctly. Every row has all 13 columns, with empty cells kept by their semicolons,
  // so the rows fit both the header and the positional reading.
  const QString texto =
      QString(QChar(0xFEFF)) +
      QStringLiteral(
          "Descricao;Codigo_Barras;Codigo_Interno;Preco_Venda;Preco_Custo;Estoque;Estoque_Minimo;Unidade;"
          "Categoria;NCM;CEST;Preco_Atacado;Qtd_Atacado\n"
          "Refrigerante Coca-Cola 2L;7894900011517;1001;9,50;6,20;48;12;UN;Bebidas;22021000;;8,90;6\n"
          "Arroz Branco Tipo 1 5kg;7896006700012;1002;24,90;18,00;30;10;PCT;Alimentos;10063021;;;\n"
          "Detergente Líquido Neutro 500ml;7891022101018;1003;2,75;1,80;120;24;UN;Limpeza;34025000;;;\n");
  return texto.toUtf8();
}

QString ImportacaoProdutosService::gerarModeloJsonString() {
  // The ordered JSON type keeps the fields in the order they are set here, which makes the
  // template easier to follow. Prices are written as numbers in currency units, 9.5 and not 950.
  auto produto = [](const char* descricao, const char* barras, const char* codigo, double venda, double custo,
                    int estoque, int minimo, const char* unidade, const char* categoria, const char* ncm) {
    ordered_json o;
    o["descricao"] = descricao;
    o["codigo_barras"] = barras;
    o["codigo_interno"] = codigo;
    o["preco_venda"] = venda;
    o["preco_custo"] = custo;
    o["estoque"] = estoque;
    o["estoque_minimo"] = minimo;
    o["unidade"] = unidade;
    o["categoria"] = categoria;
    o["ncm"] = ncm;
    return o;
  };
  ordered_json lista = ordered_json::array();
  ordered_json primeiro =
      produto("Refrigerante Coca-Cola 2L", "7894900011517", "1001", 9.5, 6.2, 48, 12, "UN", "Bebidas", "22021000");
  // One product shows the wholesale fields and the other two leave them out, which tells the user
  // that they are optional.
  primeiro["preco_atacado"] = 8.9;
  primeiro["quantidade_atacado"] = 6;
  lista.push_back(primeiro);
  lista.push_back(
      produto("Arroz Branco Tipo 1 5kg", "7896006700012", "1002", 24.9, 18.0, 30, 10, "PCT", "Alimentos", "10063021"));
  lista.push_back(produto("Detergente Líquido Neutro 500ml", "7891022101018", "1003", 2.75, 1.8, 120, 24, "UN",
                          "Limpeza", "34025000"));
  return QString::fromStdString(lista.dump(2));
}
