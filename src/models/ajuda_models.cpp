/*
 * Turns help rows, maps of column name to value, into category and article models, and articles
 * back into rows. Reading passes through typed getters: a wrong type or a missing required value
 * throws AppException, while an absent optional value leaves the default to the caller. An
 * article's lists each sit in one text column, joined on writing and split on reading. Each join
 * function and its split counterpart therefore have to agree on separators and field order, and
 * toMap and fromMap on column names.
 */
#include "models/ajuda_models.h"

#include <QMetaType>

#include "core/app_exception.h"

namespace {

// Two levels: "|||" parts the entries of a list and "###" the fields of one entry, as in
// "1###Abrir###Clique######|||2###Salvar###Confirme######". Stored rows hold these marks, so
// changing either leaves rows already written unreadable as lists.
const QString kSepLista = QStringLiteral("|||");
const QString kSepCampo = QStringLiteral("###");

// Looks at the stored type, not at whether the value converts: QVariant would turn the text "12"
// or the double 1.5 into a number without complaint. Bool is not accepted either, which is why
// toMap writes flags as 1 or 0.
bool ehInteiro(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// Does not return; the getters rely on that to stop before they convert a value of the wrong type.
void falhar(const QString& chave) {
  throw AppException(QStringLiteral("Registro de ajuda inválido: o campo \"%1\" tem um tipo inesperado.").arg(chave));
}

// Present values must have the column's type; null gives the default.
std::optional<QString> texto(const QVariantMap& row, const QString& chave) {
  const QVariant v = row.value(chave);
  // A missing key gives an invalid QVariant, so a column left out of the query reads the same as a
  // null one.
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.metaType().id() != QMetaType::QString) falhar(chave);
  return v.toString();
}

// Only a missing or null value is refused; an empty string counts as present.
QString textoObrigatorio(const QVariantMap& row, const QString& chave) {
  const auto t = texto(row, chave);
  if (!t) throw AppException(QStringLiteral("Registro de ajuda inválido: o campo \"%1\" é obrigatório.").arg(chave));
  return *t;
}

// Follows the same rules as texto, in 64 bits; callers narrow the result to int where the model's
// field is one.
std::optional<qint64> inteiro(const QVariantMap& row, const QString& chave) {
  const QVariant v = row.value(chave);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (!ehInteiro(v)) falhar(chave);
  return v.toLongLong();
}

}  // namespace

AjudaCategoriaModel AjudaCategoriaModel::fromMap(const QVariantMap& row) {
  AjudaCategoriaModel c;
  c.id = textoObrigatorio(row, QStringLiteral("id"));
  c.nome = textoObrigatorio(row, QStringLiteral("nome"));
  c.descricao = texto(row, QStringLiteral("descricao")).value_or(QString());
  c.icone = texto(row, QStringLiteral("icone")).value_or(QStringLiteral("help_outline"));
  c.ordem = static_cast<int>(inteiro(row, QStringLiteral("ordem")).value_or(0));
  // A row without the column is active; of the values present only 1 means active, so 0 and 2 both
  // read as inactive.
  c.ativo = inteiro(row, QStringLiteral("ativo")).value_or(1) == 1;
  return c;
}

// Finds the glyph by exact, case-sensitive name, in either of its spellings: "warehouse" and
// "estoque" both give "warehouse_outlined". An unknown or empty name falls through to the help
// glyph.
QString AjudaCategoriaModel::iconData(const QString& icone) {
  static const QList<std::pair<QStringList, QString>> tabela{
      {{QStringLiteral("rocket"), QStringLiteral("rocket_launch")}, QStringLiteral("rocket_launch")},
      {{QStringLiteral("inventory"), QStringLiteral("produtos")}, QStringLiteral("inventory_2_outlined")},
      {{QStringLiteral("point_of_sale"), QStringLiteral("pdv")}, QStringLiteral("point_of_sale")},
      {{QStringLiteral("people"), QStringLiteral("clientes")}, QStringLiteral("people_outline")},
      {{QStringLiteral("warehouse"), QStringLiteral("estoque")}, QStringLiteral("warehouse_outlined")},
      {{QStringLiteral("account_balance"), QStringLiteral("financeiro")},
       QStringLiteral("account_balance_wallet_outlined")},
      {{QStringLiteral("receipt_long"), QStringLiteral("fiscal")}, QStringLiteral("receipt_long")},
      {{QStringLiteral("scale"), QStringLiteral("balanca")}, QStringLiteral("scale")},
      {{QStringLiteral("print"), QStringLiteral("equipamentos")}, QStringLiteral("print_outlined")},
      {{QStringLiteral("settings"), QStringLiteral("configuracoes")}, QStringLiteral("settings_suggest_outlined")},
      {{QStringLiteral("bar_chart"), QStringLiteral("relatorios")}, QStringLiteral("bar_chart")},
      {{QStringLiteral("restaurant")}, QStringLiteral("restaurant")},
      {{QStringLiteral("build"), QStringLiteral("servicos")}, QStringLiteral("build_circle_outlined")},
  };
  for (const auto& [nomes, glyph] : tabela)
    if (nomes.contains(icone)) return glyph;
  return QStringLiteral("help_outline");
}

QString AjudaArtigoModel::juntarTextos(const QStringList& textos) { return textos.join(kSepLista); }

QStringList AjudaArtigoModel::separarTextos(const QString& texto) {
  // Splitting an empty string would give a list with one empty entry; an empty column has to read
  // as no entries. Empty entries between separators are kept.
  if (texto.isEmpty()) return {};
  return texto.split(kSepLista);
}

// Writes all five fields of each step, with an empty one for an absent tip or control, so that a
// control without a tip still comes back as the fifth field.
QString AjudaArtigoModel::juntarEtapas(const QList<AjudaEtapaModel>& etapas) {
  QStringList partes;
  for (const auto& e : etapas)
    partes << QStringList{QString::number(e.numero), e.titulo, e.texto, e.dica.value_or(QString()),
                          e.controle.value_or(QString())}
                  .join(kSepCampo);
  return partes.join(kSepLista);
}

QList<AjudaEtapaModel> AjudaArtigoModel::separarEtapas(const QString& texto) {
  QList<AjudaEtapaModel> out;
  for (const QString& peca : separarTextos(texto)) {
    const QStringList p = peca.split(kSepCampo);
    // Number, title and text are the least a step can have; a shorter piece is dropped and the
    // rest of the list is still read.
    if (p.size() < 3) continue;
    AjudaEtapaModel e;
    bool ok = false;
    const int n = p.at(0).toInt(&ok);
    // A number that does not parse is replaced by the step's place among those kept: after two
    // accepted steps, "x###Abrir###Clique" becomes step 3.
    e.numero = ok ? n : static_cast<int>(out.size()) + 1;
    e.titulo = p.at(1);
    e.texto = p.at(2);
    // Pieces with only three or four fields are accepted too. An empty field goes back to having
    // no value, undoing what juntarEtapas wrote for it.
    if (p.size() >= 4 && !p.at(3).isEmpty()) e.dica = p.at(3);
    if (p.size() >= 5 && !p.at(4).isEmpty()) e.controle = p.at(4);
    out << e;
  }
  return out;
}

QString AjudaArtigoModel::juntarProblemas(const QList<AjudaProblemaModel>& problemas) {
  QStringList partes;
  for (const auto& p : problemas) partes << QStringList{p.problema, p.causa, p.solucao}.join(kSepCampo);
  return partes.join(kSepLista);
}

QList<AjudaProblemaModel> AjudaArtigoModel::separarProblemas(const QString& texto) {
  QList<AjudaProblemaModel> out;
  for (const QString& peca : separarTextos(texto)) {
    const QStringList p = peca.split(kSepCampo);
    // All three fields are needed, though they may be empty; any beyond the third are ignored.
    if (p.size() < 3) continue;
    out << AjudaProblemaModel{p.at(0), p.at(1), p.at(2)};
  }
  return out;
}

// Drops empty pieces but leaves each id exactly as stored, spaces and case included: "a1,,b2"
// gives "a1" and "b2".
QStringList AjudaArtigoModel::separarIds(const QString& texto) {
  QStringList out;
  for (const QString& p : texto.split(QLatin1Char(',')))
    if (!p.isEmpty()) out << p;
  return out;
}

// Unlike ids, keywords are normalised to trimmed lower case: " Venda, ,PDV" gives "venda" and
// "pdv". A search against them must use lower case as well.
QStringList AjudaArtigoModel::separarPalavras(const QString& texto) {
  QStringList out;
  for (const QString& p : texto.split(QLatin1Char(','))) {
    const QString t = p.trimmed().toLower();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Only id, category and title are required. An absent list column goes through its split function
// as an empty string and gives an empty list.
AjudaArtigoModel AjudaArtigoModel::fromMap(const QVariantMap& row) {
  AjudaArtigoModel a;
  a.id = textoObrigatorio(row, QStringLiteral("id"));
  a.categoriaId = textoObrigatorio(row, QStringLiteral("categoria_id"));
  a.titulo = textoObrigatorio(row, QStringLiteral("titulo"));
  a.descricao = texto(row, QStringLiteral("descricao")).value_or(QString());
  a.ondeEncontrar = texto(row, QStringLiteral("onde_encontrar")).value_or(QString());
  a.antesDeComecar = separarTextos(texto(row, QStringLiteral("antes_de_comecar_json")).value_or(QString()));
  a.passoAPasso = separarEtapas(texto(row, QStringLiteral("passo_a_passo_json")).value_or(QString()));
  a.resultadoEsperado = texto(row, QStringLiteral("resultado_esperado")).value_or(QString());
  a.dicas = separarTextos(texto(row, QStringLiteral("dicas_json")).value_or(QString()));
  a.problemasComuns = separarProblemas(texto(row, QStringLiteral("problemas_comuns_json")).value_or(QString()));
  a.artigosRelacionadosIds = separarIds(texto(row, QStringLiteral("artigos_relacionados_ids")).value_or(QString()));
  a.palavrasChave = separarPalavras(texto(row, QStringLiteral("palavras_chave")).value_or(QString()));
  a.moduloKey = texto(row, QStringLiteral("modulo_key")).value_or(QStringLiteral("geral"));
  // Stays without a value when null, so an article with no route differs from one with an empty
  // route.
  a.rotaRelacionada = texto(row, QStringLiteral("rota_relacionada"));
  a.versao = static_cast<int>(inteiro(row, QStringLiteral("versao")).value_or(1));
  a.ativo = inteiro(row, QStringLiteral("ativo")).value_or(1) == 1;
  a.visualizacoes = static_cast<int>(inteiro(row, QStringLiteral("visualizacoes")).value_or(0));
  a.feedbackPositivo = static_cast<int>(inteiro(row, QStringLiteral("feedback_positivo")).value_or(0));
  a.feedbackNegativo = static_cast<int>(inteiro(row, QStringLiteral("feedback_negativo")).value_or(0));
  const QDateTime quando =
      QDateTime::fromString(texto(row, QStringLiteral("atualizado_em")).value_or(QString()), Qt::ISODate);
  // An absent or unreadable date becomes the moment of reading, so the field is valid in every
  // article read, but two reads of such a row differ.
  a.atualizadoEm = quando.isValid() ? quando : QDateTime::currentDateTime();
  return a;
}

// Writes the columns fromMap reads, in the types its getters accept. An absent route goes out as a
// null QVariant, which reads back as no value.
QVariantMap AjudaArtigoModel::toMap() const {
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("categoria_id"), categoriaId},
      {QStringLiteral("titulo"), titulo},
      {QStringLiteral("descricao"), descricao},
      {QStringLiteral("onde_encontrar"), ondeEncontrar},
      {QStringLiteral("antes_de_comecar_json"), juntarTextos(antesDeComecar)},
      {QStringLiteral("passo_a_passo_json"), juntarEtapas(passoAPasso)},
      {QStringLiteral("resultado_esperado"), resultadoEsperado},
      {QStringLiteral("dicas_json"), juntarTextos(dicas)},
      {QStringLiteral("problemas_comuns_json"), juntarProblemas(problemasComuns)},
      {QStringLiteral("artigos_relacionados_ids"), artigosRelacionadosIds.join(QLatin1Char(','))},
      {QStringLiteral("palavras_chave"), palavrasChave.join(QLatin1Char(','))},
      {QStringLiteral("modulo_key"), moduloKey},
      {QStringLiteral("rota_relacionada"), rotaRelacionada ? QVariant(*rotaRelacionada) : QVariant()},
      {QStringLiteral("versao"), versao},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
      {QStringLiteral("visualizacoes"), visualizacoes},
      {QStringLiteral("feedback_positivo"), feedbackPositivo},
      {QStringLiteral("feedback_negativo"), feedbackNegativo},
      // local time without a zone, as the help rows keep it
      {QStringLiteral("atualizado_em"), atualizadoEm.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
  };
}
