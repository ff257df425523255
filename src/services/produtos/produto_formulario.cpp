/*
 * Converts a product record into the texts the form edits and back again, and holds the checks
 * that need no widget. A new form starts in estadoNovo, and aplicarPreenchido may then lay another
 * record's values over it; an existing product enters through estadoDoProduto. On save,
 * montarProduto turns the state into a record, using the stored product to keep what the form does
 * not hold. Reading and writing must stay matched: a field shown blank for a zero has to be read
 * back from a blank without harm. The functions share no changing state, only constant lists built
 * on first use.
 */
#include "services/produtos/produto_formulario.h"

#include <QRegularExpression>

#include <cmath>

#include "core/identidade/gtin.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"

namespace {

// Gives back the trimmed text, so " 123 " is stored as "123" and a field holding only spaces as no
// value at all.
std::optional<QString> pfOuNada(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

// Tests the trimmed text but returns the value untouched, since it is used for ids and the photo
// path, which must stay exactly as they were set.
std::optional<QString> pfNaoVazio(const std::optional<QString>& t) {
  return t && !t->trimmed().isEmpty() ? t : std::nullopt;
}

QString pfQuantidade(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }

// The code the record takes: the chosen entry's, else the text as typed.
QString pfCodigoDe(const std::optional<CatalogoItemModel>& item, const QString& texto) {
  // A chosen entry wins over whatever the text field still holds; its code is used as it is, and
  // only typed text is trimmed.
  return item ? item->codigo : texto.trimmed();
}

// The entry's id; without an entry the stored id only while the code is still the stored
// one, so a cleared or changed code does not keep an id that names another entry.
std::optional<qint64> pfIdDe(const std::optional<CatalogoItemModel>& item, const QString& codigo,
                             const std::optional<ProdutoModel>& editado, std::optional<qint64> ProdutoModel::*campoId,
                             const QString& codigoEditado) {
  // With a stored code "A1" and id 7 and no chosen entry, the text "A1" keeps 7, while "B2" or an
  // empty text yields no id.
  if (item) return item->id;
  // Only the stored code is trimmed here, so the caller must pass `codigo` already trimmed or an
  // unchanged code would lose its id.
  if (!editado || codigo.isEmpty() || codigo != codigoEditado.trimmed()) return std::nullopt;
  // The member pointer lets this one rule serve each catalogue id of the product; the caller must
  // pair it with the code that belongs to the same field.
  return (*editado).*campoId;
}

double pfAliquotaDe(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

namespace ProdutoFormulario {

// The order matters beyond the display: opcaoDaUnidade takes the first option for a product
// without a unit. The text before the dash is what gets stored, so it must remain a single word.
const QStringList& opcoesUnidade() {
  static const QStringList opcoes = {QStringLiteral("UN - Unidade"),   QStringLiteral("KG - Quilograma"),
                                     QStringLiteral("G - Grama"),      QStringLiteral("L - Litro"),
                                     QStringLiteral("ML - Mililitro"), QStringLiteral("CX - Caixa"),
                                     QStringLiteral("PCT - Pacote")};
  return opcoes;
}

// Works on a full option as well as on a bare unit: "KG - Quilograma" and " kg " both give "KG".
QString siglaDaUnidade(const QString& texto) {
  const QStringList partes = texto.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  return partes.isEmpty() ? QStringLiteral("UN") : partes.first().toUpper();
}

// Compares by the first word of each option, so the stored short form finds its full text whatever
// its case or outer spaces.
QString opcaoDaUnidade(const QString& armazenada) {
  const QString u = armazenada.trimmed().toUpper();
  if (u.isEmpty()) return opcoesUnidade().first();
  for (const QString& o : opcoesUnidade())
    if (siglaDaUnidade(o) == u) return o;
  return u + QStringLiteral(" - ") + u;
}

// Expects the short form, not the option text: "KG - Quilograma" is not in the list, so callers
// pass the result of siglaDaUnidade or a stored unit. ML is not counted as a weighed unit.
bool unidadeDePeso(const QString& sigla) {
  static const QStringList pesos = {QStringLiteral("KG"), QStringLiteral("G"), QStringLiteral("LT"),
                                    QStringLiteral("L")};
  return pesos.contains(sigla.trimmed().toUpper());
}

// Separators and letters are dropped before the check, so a code typed with spaces or dashes is
// judged by its digits alone. The limit of 128 keeps out digits of other scripts, which isDigit
// accepts but the arithmetic on '0' below cannot handle.
bool validarGtin(const QString& texto) {
  QString d;
  for (const QChar c : texto.trimmed())
    if (c.isDigit() && c.unicode() < 128) d += c;
  if (d.isEmpty()) return true;
  // Zeros need their own refusal: their weighted sum is 0, so the check digit would be 0 and the
  // comparison below would accept them.
  if (d.count(QLatin1Char('0')) == d.size()) return false;
  if (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14) return false;
  // The check digit is computed from all digits but the last and compared with the last. For
  // "12345670" the weighted sum of 1234567 is 21+6+15+4+9+2+3 = 60, already a multiple of ten, so
  // the digit is 0 and the code passes.
  return Gtin::digitoVerificador(d.left(d.size() - 1)) == d.back().unicode() - '0';
}

// Unlike validarGtin, nothing is filtered out here: one letter or dash inside the code is enough
// to treat it as an internal code and stay silent.
QString avisoDigitoGtin(const QString& codigo) {
  const QString d = codigo.trimmed();
  const qsizetype n = d.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return {};
  for (const QChar c : d)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
  if (validarGtin(d)) return {};
  // "12345678" reaches this point as an EAN-8 whose expected digit is 0 while 8 was typed, and
  // both digits go into the message.
  const int esperado = Gtin::digitoVerificador(d.left(n - 1));
  const QString nome = n == 8    ? QStringLiteral("EAN-8")
                       : n == 12 ? QStringLiteral("GTIN-12")
                       : n == 13 ? QStringLiteral("EAN-13")
                                 : QStringLiteral("GTIN-14");
  return QStringLiteral(
             "Atenção: dígito verificador inválido para %1 (esperado: %2, informado: %3). Confira o "
             "código; se for um código interno da loja, pode salvar assim.")
      .arg(nome)
      .arg(esperado)
      .arg(d.back());
}

QString textoAliquota(double valor) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives an empty
  // text.
  if (!(valor > 0) || !std::isfinite(valor)) return {};
  // as a Brazilian writes a rate: "18", "1,65"
  return QString::number(valor, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(','));
}

ProdutoFormEstado estadoNovo() {
  ProdutoFormEstado e;
  e.tipoPesagem = QStringLiteral("NORMAL");
  e.estoqueAtual = QStringLiteral("0");
  e.estoqueMinimo = QStringLiteral("0");
  return e;
}

// Lays values over a state that already has its defaults, touching a field only when the record
// has something for it. Stock, internal code, scale code, lot and promotion are not taken, because
// they belong to the other record and not to the new product.
void aplicarPreenchido(ProdutoFormEstado& e, const ProdutoModel& p) {
  // Plain strings convert to an optional on the call, so the one helper covers both kinds of
  // field; a blank source leaves the destination alone.
  auto se = [](QString& destino, const std::optional<QString>& v) {
    if (v && !v->trimmed().isEmpty()) destino = *v;
  };
  se(e.descricao, p.descricao);
  se(e.codigoBarras, p.codigoBarras);
  // A price of zero means the source has none, so the field keeps its text instead of showing a
  // zero price.
  if (p.precoCustoCentavos > 0) e.precoCusto = CurrencyFormatter::formatCentavos(p.precoCustoCentavos, false);
  if (p.precoVendaCentavos > 0) e.precoVenda = CurrencyFormatter::formatCentavos(p.precoVendaCentavos, false);
  if (pfNaoVazio(p.fornecedorId)) e.fornecedorId = p.fornecedorId;
  if (pfNaoVazio(p.categoriaId)) e.categoriaId = p.categoriaId;
  if (!p.unidade.trimmed().isEmpty()) e.unidade = opcaoDaUnidade(p.unidade);
  se(e.ncm, p.ncm);
  se(e.cest, p.cest);
  se(e.origem, p.origem);
  se(e.cfop, p.cfopPadrao);
  se(e.csosnCst, p.csosnCst);
  se(e.cstPis, p.cstPis);
  se(e.cstCofins, p.cstCofins);
  se(e.cstIpi, p.cstIpi);
  if (p.aliquotaIcms > 0) e.aliquotaIcms = textoAliquota(p.aliquotaIcms);
  if (p.aliquotaPis > 0) e.aliquotaPis = textoAliquota(p.aliquotaPis);
  if (p.aliquotaCofins > 0) e.aliquotaCofins = textoAliquota(p.aliquotaCofins);
  se(e.gtinTributavel, p.gtinTributavel);
  se(e.unidadeTributavel, p.unidadeTributavel);
  // The grid flag has to be set along with the list, because montarProduto saves no packagings
  // while the flag is off.
  if (!p.embalagens.isEmpty()) {
    e.temGrade = true;
    e.embalagens = p.embalagens;
  }
}

// Fills the texts only and leaves the chosen catalogue entries empty. montarProduto then finds no
// entry, compares each text with the stored code and keeps the stored id if they still match, so
// opening and saving does not unlink the product from its catalogues.
ProdutoFormEstado estadoDoProduto(const ProdutoModel& p) {
  ProdutoFormEstado e;
  e.usarRegraEspecifica = p.usarRegraEspecifica;
  e.perfilIbscbsId = p.perfilIbscbsId;
  e.codigoInterno = p.codigoInterno;
  e.codigoBarras = p.codigoBarras.value_or(QString());
  e.codigoBalanca = p.codigoBalanca.value_or(QString());
  e.lote = p.lote.value_or(QString());
  e.descricao = p.descricao;
  e.precoCusto = CurrencyFormatter::formatCentavos(p.precoCustoCentavos, false);
  e.precoVenda = CurrencyFormatter::formatCentavos(p.precoVendaCentavos, false);
  // A stored zero is shown as a blank field, and a blank field is saved as no wholesale price.
  if (p.precoAtacadoCentavos && *p.precoAtacadoCentavos > 0)
    e.precoAtacado = CurrencyFormatter::formatCentavos(*p.precoAtacadoCentavos, false);
  if (p.precoPromocionalCentavos && *p.precoPromocionalCentavos > 0)
    e.precoPromocional = CurrencyFormatter::formatCentavos(*p.precoPromocionalCentavos, false);
  if (p.quantidadeAtacado && *p.quantidadeAtacado > 0) e.quantidadeAtacado = pfQuantidade(*p.quantidadeAtacado);
  e.estoqueAtual = pfQuantidade(p.estoque);
  e.estoqueMinimo = pfQuantidade(p.estoqueMinimo);
  e.ncm = p.ncm.value_or(QString());
  e.cest = p.cest.value_or(QString());
  e.cstIpi = p.cstIpi.value_or(QString());
  e.cfop = p.cfopPadrao;
  e.csosnCst = p.csosnCst;
  e.cstPis = p.cstPis;
  e.cstCofins = p.cstCofins;
  e.unidadeTributavel = p.unidadeTributavel;
  e.aliquotaIcms = textoAliquota(p.aliquotaIcms);
  e.aliquotaPis = textoAliquota(p.aliquotaPis);
  e.aliquotaCofins = textoAliquota(p.aliquotaCofins);
  e.gtinTributavel = p.gtinTributavel.value_or(QString());
  e.tipoPesagem = p.tipoPesagem.trimmed().isEmpty() ? QStringLiteral("NORMAL") : p.tipoPesagem;
  // A product marked NORMAL that has a scale code is opened as a scale-label product. Without
  // this, the save would clear the code, as montarProduto keeps it only for that type.
  if (e.tipoPesagem == QLatin1String("NORMAL") && !e.codigoBalanca.trimmed().isEmpty())
    e.tipoPesagem = QStringLiteral("ETIQUETA_BALANCA");
  e.promocaoInicio = p.promocaoInicio;
  e.promocaoFim = p.promocaoFim;
  e.dataValidade = p.dataValidade;
  e.ativo = p.ativo;
  e.temGrade = p.temGrade;
  e.embalagens = p.embalagens;
  e.categoriaId = p.categoriaId;
  e.fornecedorId = p.fornecedorId;
  e.fotoPath = p.fotoPath;
  e.origem = p.origem;
  e.unidade = opcaoDaUnidade(p.unidade);
  return e;
}

// Builds the record from the trimmed texts, the chosen entries and, for an edit, the stored
// product. It validates nothing itself, so the checks on barcode and packagings have to run before
// it.
ProdutoModel montarProduto(const ProdutoFormEstado& e, const std::optional<ProdutoModel>& editado, const QString& id) {
  // An edit starts from a copy of the stored product, so fields the form knows nothing about
  // survive the save.
  ProdutoModel p = editado ? *editado : ProdutoModel(QString(), QString(), 0, 0, id);
  p.id = id;
  // Only a new product takes its sync id from `id`; an edited one keeps the sync id it already
  // has.
  if (!editado) p.syncId = id;
  p.codigoInterno = e.codigoInterno.trimmed();
  // The code counts as generated only if the proposed one was left as offered: with "105"
  // proposed, saving "105" sets the flag and "900" does not. An edit keeps the stored flag.
  if (!editado)
    p.codigoInternoGerado = !e.codigoProposto.trimmed().isEmpty() && p.codigoInterno == e.codigoProposto.trimmed();
  p.descricao = e.descricao.trimmed();
  // "SEM GTIN" or zeros typed for a product without one: no barcode, as the import and the
  // goods entry store it
  p.codigoBarras = Gtin::semCodigo(e.codigoBarras) ? std::nullopt : pfOuNada(e.codigoBarras);
  p.tipoPesagem = e.tipoPesagem;
  // Switching to another weighing type drops the scale code even if its field still holds text.
  p.codigoBalanca = e.tipoPesagem == QLatin1String("ETIQUETA_BALANCA") ? pfOuNada(e.codigoBalanca) : std::nullopt;
  p.categoriaId = pfNaoVazio(e.categoriaId);
  p.fornecedorId = pfNaoVazio(e.fornecedorId);
  p.precoCustoCentavos = CurrencyFormatter::parseToCentavos(e.precoCusto);
  p.precoVendaCentavos = CurrencyFormatter::parseToCentavos(e.precoVenda);
  p.precoAtacadoCentavos = e.precoAtacado.trimmed().isEmpty()
                               ? std::nullopt
                               : std::optional<qint64>(CurrencyFormatter::parseToCentavos(e.precoAtacado));
  p.quantidadeAtacado = e.quantidadeAtacado.trimmed().isEmpty()
                            ? std::nullopt
                            : std::optional<double>(MaskUtils::parseBrDouble(e.quantidadeAtacado));
  // A blank promotional price keeps the stored one, since the field is not on screen and its blank
  // is no decision by the user. The two promotion dates follow the same rule, while the expiry
  // date below is taken as it stands and can be cleared.
  if (!e.precoPromocional.trimmed().isEmpty())
    p.precoPromocionalCentavos = CurrencyFormatter::parseToCentavos(e.precoPromocional);
  else
    p.precoPromocionalCentavos = editado ? editado->precoPromocionalCentavos : std::nullopt;
  p.promocaoInicio = e.promocaoInicio ? e.promocaoInicio : (editado ? editado->promocaoInicio : std::nullopt);
  p.promocaoFim = e.promocaoFim ? e.promocaoFim : (editado ? editado->promocaoFim : std::nullopt);
  p.dataValidade = e.dataValidade;
  p.lote = pfOuNada(e.lote);
  // A new product is created with zero stock whatever the form's display copy says.
  p.estoque = editado ? editado->estoque : 0.0;
  p.estoqueMinimo = MaskUtils::parseBrDouble(e.estoqueMinimo);
  const QString sigla = siglaDaUnidade(e.unidade);
  p.unidade = sigla;
  // Without a chosen entry the stored unit id is kept only while the unit is the same; changing
  // "UN" to "KG" by text drops the id that named "UN".
  if (e.unidadeItem)
    p.unidadeId = e.unidadeItem->id;
  else
    p.unidadeId = editado && editado->unidade.trimmed().toUpper() == sigla ? editado->unidadeId : std::nullopt;
  p.fotoPath = pfNaoVazio(e.fotoPath);
  p.ativo = e.ativo;
  p.temGrade = e.temGrade;
  // The copy of an edited product brings its stored packagings along, so the list is emptied
  // first; otherwise each save would append them again. With the grid switched off, none are
  // saved.
  p.embalagens.clear();
  if (e.temGrade)
    for (ProdutoEmbalagemModel emb : e.embalagens) {
      // The loop works on copies, so giving them their owner leaves the form state as it was. A
      // new product's packagings may have had no owner until now.
      emb.produtoId = id;
      p.embalagens.append(emb);
    }

  // From here each catalogue field is settled as a pair, first the code and then the id that must
  // match it. The code is passed on to pfIdDe, so the order within a pair cannot be swapped.
  const QString ncm = pfCodigoDe(e.ncmItem, e.ncm);
  p.ncm = pfOuNada(ncm);
  p.ncmId =
      pfIdDe(e.ncmItem, ncm, editado, &ProdutoModel::ncmId, editado ? editado->ncm.value_or(QString()) : QString());
  const QString cest = pfCodigoDe(e.cestItem, e.cest);
  p.cest = pfOuNada(cest);
  p.cestId =
      pfIdDe(e.cestItem, cest, editado, &ProdutoModel::cestId, editado ? editado->cest.value_or(QString()) : QString());
  p.origem = e.origemItem ? e.origemItem->codigo : e.origem;
  // The origin text is stored as it came and trimmed only for this comparison.
  p.origemMercadoriaId = pfIdDe(e.origemItem, p.origem.trimmed(), editado, &ProdutoModel::origemMercadoriaId,
                                editado ? editado->origem : QString());
  p.cfopPadrao = pfCodigoDe(e.cfopItem, e.cfop);
  p.cfopId =
      pfIdDe(e.cfopItem, p.cfopPadrao, editado, &ProdutoModel::cfopId, editado ? editado->cfopPadrao : QString());
  p.csosnCst = pfCodigoDe(e.icmsItem, e.csosnCst);
  p.tributacaoIcmsId =
      pfIdDe(e.icmsItem, p.csosnCst, editado, &ProdutoModel::tributacaoIcmsId, editado ? editado->csosnCst : QString());
  p.cstPis = pfCodigoDe(e.pisItem, e.cstPis);
  p.cstPisId = pfIdDe(e.pisItem, p.cstPis, editado, &ProdutoModel::cstPisId, editado ? editado->cstPis : QString());
  p.cstCofins = pfCodigoDe(e.cofinsItem, e.cstCofins);
  p.cstCofinsId =
      pfIdDe(e.cofinsItem, p.cstCofins, editado, &ProdutoModel::cstCofinsId, editado ? editado->cstCofins : QString());
  // This code has no catalogue entry in the form state, so there is no id to keep in step with it.
  p.cstIpi = pfOuNada(e.cstIpi);
  p.aliquotaIcms = pfAliquotaDe(e.aliquotaIcms);
  p.aliquotaPis = pfAliquotaDe(e.aliquotaPis);
  p.aliquotaCofins = pfAliquotaDe(e.aliquotaCofins);
  p.gtinTributavel = pfOuNada(e.gtinTributavel);
  // A blank taxable unit follows the sales unit, so a product sold in "KG" is also taxed in "KG".
  p.unidadeTributavel = e.unidadeTributavel.trimmed().isEmpty() ? sigla : e.unidadeTributavel.trimmed();
  // The profile is saved only together with the specific rule; switching the rule off discards the
  // chosen profile.
  p.perfilIbscbsId = e.usarRegraEspecifica ? pfNaoVazio(e.perfilIbscbsId) : std::nullopt;
  p.usarRegraEspecifica = e.usarRegraEspecifica;
  return p;
}

const QList<TipoEmbalagemOpcao>& tiposEmbalagem() {
  static const QList<TipoEmbalagemOpcao> tipos = {
      {QStringLiteral("UN"), QStringLiteral("UN - Unidade"), QStringLiteral("Unidade")},
      {QStringLiteral("CX"), QStringLiteral("CX - Caixa"), QStringLiteral("Caixa")},
      {QStringLiteral("FD"), QStringLiteral("FD - Fardo"), QStringLiteral("Fardo")},
      {QStringLiteral("PK"), QStringLiteral("PK - Pack"), QStringLiteral("Pack")},
      {QStringLiteral("DP"), QStringLiteral("DP - Display"), QStringLiteral("Display")},
      {QStringLiteral("PCT"), QStringLiteral("PCT - Pacote"), QStringLiteral("Pacote")},
      {QStringLiteral("KIT"), QStringLiteral("KIT - Kit Promocional"), QStringLiteral("Kit Promocional")},
      {QStringLiteral("OUTRO"), QStringLiteral("OUTRO - Outro"), QStringLiteral("Embalagem")},
  };
  return tipos;
}

// Going from CX to FD turns "Caixa" into "Fardo", while "Caixa c/ 12" is the user's own text and
// stays. The match with the default names is exact, including case, and an unknown type leaves the
// description as it was.
QString descricaoAposTipo(const QString& descricaoAtual, const QString& novoTipo) {
  static const QStringList padroes = {QStringLiteral("Caixa"),   QStringLiteral("Fardo"),  QStringLiteral("Pack"),
                                      QStringLiteral("Display"), QStringLiteral("Pacote"), QStringLiteral("Unidade")};
  if (!descricaoAtual.trimmed().isEmpty() && !padroes.contains(descricaoAtual)) return descricaoAtual;
  for (const TipoEmbalagemOpcao& t : tiposEmbalagem())
    if (t.codigo == novoTipo) return t.descricaoPadrao;
  return descricaoAtual;
}

// Runs the checks in a fixed order and returns the first refusal, so the user sees one message at
// a time. No value means the packaging may be kept.
std::optional<RecusaEmbalagem> recusaEmbalagem(const QString& descricao, const QString& codigoBarras, double quantidade,
                                               const QString& codigoPrincipal,
                                               const QList<ProdutoEmbalagemModel>& lista,
                                               std::optional<int> indiceEditado) {
  const QString codigo = codigoBarras.trimmed();
  if (descricao.trimmed().isEmpty())
    return RecusaEmbalagem{QStringLiteral("Descrição Obrigatória"),
                           QStringLiteral("Informe a descrição da embalagem (ex: Caixa c/ 12).")};
  if (codigo.isEmpty())
    return RecusaEmbalagem{
        QStringLiteral("Código de Barras Obrigatório"),
        QStringLiteral("Informe o código de barras desta embalagem para permitir a leitura no PDV.")};
  // The negated comparison also refuses NaN, and the second test refuses infinity. Fractions such
  // as 0.5 pass.
  if (!(quantidade > 0) || !std::isfinite(quantidade))
    return RecusaEmbalagem{QStringLiteral("Quantidade Inválida"),
                           QStringLiteral("A quantidade de unidades contidas na embalagem deve ser maior que zero.")};
  // A product without a main barcode skips this comparison.
  if (!codigoPrincipal.trimmed().isEmpty() && codigoPrincipal.trimmed() == codigo)
    return RecusaEmbalagem{
        QStringLiteral("Código Duplicado"),
        QStringLiteral("Este código de barras já está definido como o código principal do produto.")};
  for (int i = 0; i < lista.size(); ++i) {
    // The packaging under edit is still in the list, so without this skip it would be refused as a
    // duplicate of itself. The index is a position in `lista`, which must therefore be in the same
    // order the caller counted in.
    if (indiceEditado && *indiceEditado == i) continue;
    if (lista.at(i).codigoBarras.trimmed() == codigo)
      return RecusaEmbalagem{
          QStringLiteral("Código Duplicado"),
          QStringLiteral("Este código de barras já foi adicionado para outra embalagem nesta grade.")};
  }
  return std::nullopt;
}

}  // namespace ProdutoFormulario
