/*
 * Turns what is typed or scanned at the till into a product, a packaging and, for scale labels, a
 * quantity, and holds the rules a quantity must meet before it enters the sale. The code reader
 * tries the scale label first, then the exact product and packaging codes, then the free search,
 * and the result's type tells which stage answered. The static helpers check and format quantities
 * and work one out from a label's weight or price. Nothing is added to the sale here: refusals and
 * suggestions are returned for the caller to show.
 */
#include "services/pdv/pdv_entrada.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/log.h"
#include "repositories/produto_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"

namespace {

QString entreAspas(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

// Compares with '0' to '9' because QChar::isDigit also accepts digits of other scripts. "20-0123
// A" gives "200123".
QString somenteDigitosEntrada(const QString& t) {
  QString out;
  for (const QChar c : t) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  }
  return out;
}

}  // namespace

// Returns the first rule broken, or nullopt when the quantity may be sold. The order decides what
// the operator reads: an inactive product that is also out of stock is reported as inactive.
std::optional<RecusaInclusao> PdvEntrada::validarQuantidade(const ProdutoModel& produto, double quantidade,
                                                            bool permitirEstoqueNegativo) {
  const QString som = QStringLiteral("prod_codigo_invalido");
  // Written as a negation so that NaN is refused too: `quantidade <= 0` would be false for it and
  // let it through.
  if (!(quantidade > 0)) {
    return RecusaInclusao{som, QStringLiteral("Quantidade Inválida"),
                          QStringLiteral("A quantidade informada deve ser maior que zero (0).")};
  }
  // A quantity equal to the limit passes. Infinity is stopped here as well, before the
  // whole-number test, which it would pass.
  if (quantidade > kQuantidadeMaximaPorItem) {
    return RecusaInclusao{som, QStringLiteral("Quantidade Excessiva"),
                          QStringLiteral("A quantidade informada (") + formatarQuantidade(quantidade) +
                              QStringLiteral(") ultrapassa o limite operacional permitido por item (99.999).")};
  }
  if (!produto.ativo) {
    return RecusaInclusao{QStringLiteral("prod_nao_encontrado"), QStringLiteral("Produto Inativo"),
                          QStringLiteral("O produto ") + entreAspas(produto.descricao) +
                              QStringLiteral(" está inativo no cadastro e não pode ser comercializado.")};
  }
  // Any whole value passes whatever the unit: 2.0 equals its floor, while 1.5 does not and needs a
  // product that may be sold in fractions.
  if (std::floor(quantidade) != quantidade && !ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(produto)) {
    return RecusaInclusao{
        som, QStringLiteral("Quantidade fracionada não permitida"),
        QStringLiteral("O produto ") + entreAspas(produto.descricao) + QStringLiteral(" tem unidade de medida ") +
            entreAspas(produto.unidade) + QStringLiteral(" e não aceita quantidade fracionada (") +
            formatarQuantidade(quantidade) +
            QStringLiteral(").\n\nPara vender por fração, o produto deve ser cadastrado com unidade fracionável (KG, "
                           "L, M, etc.) ou configurado para pesagem.")};
  }
  // Selling the exact balance is allowed: with 3 in stock, 3 passes and 3.5 is refused. Only the
  // quantity given is compared, so units already on the sale count only if the caller included
  // them.
  if (!permitirEstoqueNegativo && quantidade > produto.estoque) {
    return RecusaInclusao{QStringLiteral("prod_sem_estoque"), QStringLiteral("Estoque Insuficiente"),
                          QStringLiteral("O produto ") + entreAspas(produto.descricao) +
                              QStringLiteral(" possui saldo em estoque de apenas ") +
                              formatarQuantidade(produto.estoque) + QLatin1Char(' ') + produto.unidade +
                              QStringLiteral(".\n\nA política da empresa bloqueia venda com saldo negativo.")};
  }
  return std::nullopt;
}

// Whole numbers lose their decimals (2.0 gives "2"); others get the fewest digits that read back
// as the same double, with a comma (1.25 gives "1,25"). The finite and 1e15 tests come before the
// cast because converting NaN, infinity or a value beyond qint64 is undefined behaviour.
QString PdvEntrada::formatarQuantidade(double q) {
  if (std::isfinite(q) && std::floor(q) == q && std::fabs(q) < 1e15) return QString::number(static_cast<qint64>(q));
  return QString::number(q, 'f', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The product's weighing type wins over its unit: a KG product marked NORMAL or ETIQUETA_BALANCA
// is not weighed at the till. Only other values of the type, an empty one included, leave the
// decision to the unit.
bool PdvEntrada::isProdutoPesavel(const ProdutoModel& produto) {
  const QString tipo = produto.tipoPesagem;
  if (tipo == QLatin1String("PESAR_NO_PDV")) return true;
  if (tipo == QLatin1String("ETIQUETA_BALANCA") || tipo == QLatin1String("NORMAL")) return false;
  const QString u = produto.unidade.trimmed().toUpper();
  // Anything beginning with KG counts, such as "KGS", but a longer unit beginning with G needs a
  // space after it, so that "GL" is not taken for grams.
  return u == QLatin1String("KG") || u == QLatin1String("G") || u.startsWith(QLatin1String("KG")) ||
         u.startsWith(QLatin1String("G "));
}

// Recases only text written wholly in capitals; a description with any lower-case letter keeps its
// case and is just trimmed. "ARROZ BRANCO 500G PCT" becomes "Arroz Branco 500G PCT". Blank text is
// returned as it came, and runs of spaces inside recased text shrink to one.
QString PdvEntrada::formatarDescricaoProduto(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty() || t != t.toUpper()) return t.isEmpty() ? texto : t;
  static const QRegularExpression digitosELetras(QStringLiteral("^[0-9]+[A-Z]+$"));
  static const QStringList siglas = {QStringLiteral("UN"),  QStringLiteral("ML"), QStringLiteral("KG"),
                                     QStringLiteral("PCT"), QStringLiteral("CX"), QStringLiteral("LT"),
                                     QStringLiteral("L"),   QStringLiteral("G"),  QStringLiteral("MG"),
                                     QStringLiteral("FD"),  QStringLiteral("DP")};
  static const QRegularExpression espacos(QStringLiteral("\\s+"));
  QStringList palavras = t.split(espacos);
  for (QString& w : palavras) {
    if (w.isEmpty()) continue;
    const QString up = w.toUpper();
    if (digitosELetras.match(up).hasMatch() || siglas.contains(up)) {
      w = up;
    } else {
      w = w.left(1).toUpper() + w.mid(1).toLower();
    }
  }
  return palavras.join(QLatin1Char(' '));
}

// Finds the weight behind a label that prints only a price, both amounts in cents, counting in
// ten-thousandths of the unit. A price of 1250 at 5000 per unit gives k = 2500, that is 0.25.
// Returns none when no quantity can be worked out.
std::optional<double> PdvEntrada::quantidadeEtiquetaPreco(qint64 preco, qint64 unitario) {
  // A unit price of zero would divide by zero, and the upper bound keeps preco * 10000 within
  // qint64.
  if (preco < 1 || unitario < 1 || preco > std::numeric_limits<qint64>::max() / 10000) return std::nullopt;
  const auto valor = [unitario](qint64 k) { return DinheiroExato::totalLinhaDezMilesimos(k / 10000.0, unitario); };
  // A quotient that rounds to 0 starts at 1, so the quantity is never zero. The loop then corrects
  // one rounded down: a price of 1000 at 30000 per unit gives 333, worth 999, so k moves to 334,
  // worth 1002.
  qint64 k = std::max<qint64>(1, DinheiroExato::dividirArredondado(preco * 10000, unitario));
  while (valor(k) < preco) ++k;  // never worth less than the printed price: the sale's check holds
  return static_cast<double>(k) / 10000.0;
}

// A weight label is taken as read and a price label is converted. Whatever can't be worked out,
// such as a price label on a product without a selling price, counts as one unit.
double PdvEntrada::quantidadeDaEtiqueta(const EtiquetaBalancaResultado& etiqueta, const ProdutoModel& produto) {
  if (etiqueta.tipoConteudo == QLatin1String("PESO") && etiqueta.peso) return *etiqueta.peso;
  if (etiqueta.tipoConteudo == QLatin1String("PRECO") && etiqueta.preco) {
    // llround is needed because a decimal price times 100 may fall just under the whole cent, and
    // a plain cast would drop that cent.
    if (const auto q = quantidadeEtiquetaPreco(std::llround(*etiqueta.preco * 100.0), produto.precoVendaCentavos))
      return *q;
  }
  return 1;
}

// Tests only the shape, 7 to 14 digits and nothing else; the check digit is not verified. "123456"
// is too short.
bool PdvEntrada::pareceCodigoDeBarras(const QString& texto) {
  static const QRegularExpression re(QStringLiteral("^\\d{7,14}$"));
  return re.match(texto).hasMatch();
}

PdvLeituraCodigo::PdvLeituraCodigo(std::shared_ptr<Database> database, OutboxPort& outbox,
                                   EtiquetaBalancaService& etiquetas)
    : database_(std::move(database)), outbox_(outbox), etiquetas_(etiquetas) {}

PdvLeituraCodigo::~PdvLeituraCodigo() = default;

// Without a database of its own the reader asks the shared helper at each call, so it does not
// hold on to an earlier connection.
std::shared_ptr<Database> PdvLeituraCodigo::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// nullopt means "not a scale label" and lets resolver go on to the other look-ups. Any value
// returned is final, including etiquetaNaoEncontrada, so a label of an unknown product never
// reaches the free search.
std::optional<ResolucaoCodigoPdv> PdvLeituraCodigo::porEtiqueta(const QString& termo, const QString& empresaId,
                                                                const QString& filialId) const {
  const QString digitos = somenteDigitosEntrada(termo);
  // 789 and 790 are the GS1 prefixes of Brazil: such codes are ordinary product barcodes and stay
  // out of label reading even when the configured prefix would match them.
  if (digitos.startsWith(QLatin1String("789")) || digitos.startsWith(QLatin1String("790"))) return std::nullopt;
  const EtiquetaBalancaConfigModel config = etiquetas_.obterConfiguracao(empresaId, filialId);
  if (!config.ativo || !digitos.startsWith(config.prefixoEfetivo())) return std::nullopt;
  const EtiquetaBalancaResultado etiqueta = etiquetas_.interpretar(termo, config);
  if (!etiqueta.valido) return std::nullopt;

  ResolucaoCodigoPdv r;
  if (const auto produto = etiquetas_.buscarProdutoPorCodigoBalanca(etiqueta.codigoProduto)) {
    r.tipo = ResolucaoCodigoPdv::Tipo::etiqueta;
    r.produto = produto;
    r.quantidade = PdvEntrada::quantidadeDaEtiqueta(etiqueta, *produto);
    // The printed price is passed on only when a quantity could be derived from it, the same test
    // quantidadeDaEtiqueta makes. Otherwise the fallback quantity of 1 would travel with a price
    // it does not match.
    if (etiqueta.tipoConteudo == QLatin1String("PRECO") && etiqueta.preco &&
        PdvEntrada::quantidadeEtiquetaPreco(std::llround(*etiqueta.preco * 100.0), produto->precoVendaCentavos))
      r.precoEtiqueta = std::llround(*etiqueta.preco * 100.0);
    return r;
  }
  // A plain barcode may happen to begin with the label prefix, so the whole term is tried as a
  // product or packaging code before the label is declared unknown.
  ProdutoRepository repo(db(), outbox_);
  if (const auto hit = repo.buscarPorCodigoComEmbalagem(termo)) {
    r.tipo = ResolucaoCodigoPdv::Tipo::produto;
    r.produto = hit->produto;
    r.embalagem = hit->embalagem;
    return r;
  }
  r.tipo = ResolucaoCodigoPdv::Tipo::etiquetaNaoEncontrada;
  // Shows the product code cut out of the label, not the full scanned number.
  r.codigoExibido = etiqueta.codigoProduto;
  return r;
}

// The access check runs before the search and throws when permission is refused. resolver turns
// that into pesquisaRecusada; a direct caller has to handle the exception itself.
QList<ProdutoBuscaItem> PdvLeituraCodigo::pesquisar(const QString& termo, int limite) const {
  const auto database = db();
  GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_SEARCH_PRODUCT"), .descricao = QStringLiteral("pesquisar produtos no PDV")},
      database);
  return ProdutoBuscaInteligenteService::instance().buscar(*database, limite, termo);
}

// Each stage runs only if the one before gave no answer. A failure while reading the label or
// checking for duplicates is logged and the next stage still runs, so a faulty label setup does
// not stop ordinary barcodes.
ResolucaoCodigoPdv PdvLeituraCodigo::resolver(const QString& termoBruto, const std::optional<QString>& empresaId,
                                              const std::optional<QString>& filialId) const {
  const QString termo = termoBruto.trimmed();
  const auto database = db();
  try {
    const QString empresa = empresaId && !empresaId->isEmpty() ? *empresaId : QStringLiteral("empresa-principal");
    const QString filial = filialId && !filialId->isEmpty() ? *filialId : QStringLiteral("filial-matriz");
    if (auto r = porEtiqueta(termo, empresa, filial)) return *r;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Aviso ao verificar etiqueta de balança: %1").arg(QString::fromUtf8(e.what())));
  }

  ResolucaoCodigoPdv r;
  r.codigoExibido = termo;
  ProdutoRepository repo(database, outbox_);
  std::optional<ProdutoBuscaResultado> hit;
  bool guardaLida = false;  // the code columns were read: no product there leaves the packaging barcodes
  try {
    const ProdutoRepository::ProdutosDoCodigo doCodigo = repo.buscarNasColunasDeCodigo(termo);
    // Several products share this code, so the operator chooses instead of the first being sold.
    // If the search lists nothing, guardaLida stays false and the full look-up below decides.
    if (doCodigo.ids.size() > 1) {
      r.hits = ProdutoBuscaInteligenteService::instance().buscar(*database, 15, termo);
      if (!r.hits.isEmpty()) {
        r.tipo = ResolucaoCodigoPdv::Tipo::sugestoes;
        return r;
      }
    } else {
      guardaLida = true;
      if (!termo.isEmpty()) hit = doCodigo.unico;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Erro ao checar duplicidade de códigos: %1").arg(QString::fromUtf8(e.what())));
  }

  // A single product on the code columns is the look-up's answer and none leaves only the
  // packaging barcodes; no answer from the guard takes the full look-up.
  if (!hit) {
    if (guardaLida && !termo.isEmpty())
      hit = repo.buscarPorCodigoDeEmbalagem(termo);
    else
      hit = repo.buscarPorCodigoComEmbalagem(termo);
  }
  if (hit) {
    r.tipo = ResolucaoCodigoPdv::Tipo::produto;
    r.produto = hit->produto;
    r.embalagem = hit->embalagem;
    return r;
  }

  try {
    r.hits = pesquisar(termo, 15);
  } catch (const AppException& e) {
    // A refusal is kept apart from other errors so the operator sees its message. Other failures
    // are logged and end with an empty list, hence naoEncontrado.
    if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) {
      r.tipo = ResolucaoCodigoPdv::Tipo::pesquisaRecusada;
      r.recusa = e.mensagem();
      return r;
    }
    Log::warn(QStringLiteral("[PDV] Erro na busca secundária de produto: %1").arg(e.mensagem()));
    r.hits.clear();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PDV] Erro na busca secundária de produto: %1").arg(QString::fromUtf8(e.what())));
    r.hits.clear();
  }
  // A single search hit is used directly, but with its own type, so the caller can tell it from an
  // exact code match.
  if (r.hits.size() == 1) {
    r.tipo = ResolucaoCodigoPdv::Tipo::buscaUnica;
    r.produto = r.hits.first().produto;
    r.embalagem = r.hits.first().embalagem;
  } else if (r.hits.size() > 1) {
    r.tipo = ResolucaoCodigoPdv::Tipo::sugestoes;
  } else {
    r.tipo = ResolucaoCodigoPdv::Tipo::naoEncontrado;
  }
  return r;
}
