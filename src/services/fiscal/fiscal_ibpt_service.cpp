/*
 * Estimates the federal, state and municipal taxes of an item or a whole document in integer
 * cents, from percentages built in per NCM heading. A document's state is resolved first, then
 * each item gets its rates from `obterAliquota`, has each tax rounded on its own and is added to
 * the totals, which `textoInfCpl` turns into the printed sentence. A listed heading brings its own
 * state rate; any other NCM takes the general federal rates and the ICMS rate of the state. The
 * per-state table and the source of the company's state can be replaced at run time, and one mutex
 * guards both.
 */
#include "services/fiscal/fiscal_ibpt_service.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "models/fiscal_documento_model.h"
#include "repositories/empresa_repository.h"

namespace {

// One row per four-digit heading. Rates are percentages, so 4.2 means 4.2 %, and the description
// is UTF-8. There is no municipal column: that rate keeps its default of zero.
struct EntradaIbpt {
  const char* posicao;
  const char* descricao;
  double nacionalFederal;
  double importadosFederal;
  double estadual;
};

// Estimated burden per NCM heading (federal for national and imported goods, state).
constexpr EntradaIbpt kPosicoesIbpt[] = {
    {"0201", "Carnes bovinas frescas/refrigeradas", 4.2, 6.2, 12.0},
    {"0207", "Carnes de aves (frango)", 4.2, 6.2, 12.0},
    {"0302", "Peixes frescos/refrigerados", 4.2, 6.2, 12.0},
    {"0401", "Leite UHT integral/desnatado", 4.2, 6.2, 12.0},
    {"0402", "Leite em pó e concentrados", 4.2, 6.2, 12.0},
    {"0406", "Queijos e requeijões", 9.55, 12.5, 17.0},
    {"0407", "Ovos frescos", 4.2, 6.2, 12.0},
    {"0702", "Tomates frescos", 4.2, 6.2, 12.0},
    {"0703", "Cebolas e alhos frescos", 4.2, 6.2, 12.0},
    {"0713", "Feijões secos", 4.2, 6.2, 12.0},
    {"0803", "Bananas frescas", 4.2, 6.2, 12.0},
    {"0805", "Cítricos (laranjas/limões)", 4.2, 6.2, 12.0},
    {"0901", "Café torrado/moído", 13.45, 15.45, 17.0},
    {"1006", "Arroz beneficiado/parboilizado", 4.2, 6.2, 12.0},
    {"1101", "Farinha de trigo", 4.2, 6.2, 12.0},
    {"1507", "Óleo de soja refinado", 9.55, 11.55, 17.0},
    {"1701", "Açúcar de cana refinado/cristal", 13.45, 15.45, 17.0},
    {"1806", "Chocolates e confeitos de cacau", 14.85, 18.5, 18.0},
    {"1902", "Massas alimentícias secas/instantâneas", 12.3, 15.0, 17.0},
    {"1905", "Pães, bolos e biscoitos", 12.3, 15.0, 17.0},
    {"2005", "Conservas de vegetais/batata palha", 13.45, 16.2, 17.0},
    {"2009", "Sucos de frutas naturais", 14.2, 17.0, 18.0},
    {"2103", "Molhos, ketchup e maionese", 13.45, 16.5, 17.0},
    {"2104", "Caldos e sopas preparados", 13.45, 16.5, 17.0},
    {"2201", "Águas minerais potáveis", 13.45, 15.45, 18.0},
    {"2202", "Refrigerantes, energéticos e isotônicos", 18.2, 21.5, 20.0},
    {"2203", "Cervejas de malte e chope", 24.8, 30.5, 25.0},
    {"2204", "Vinhos de uvas frescas", 27.35, 35.0, 25.0},
    {"2208", "Destilados (cachaça, uísque, vodca)", 29.5, 38.0, 25.0},
    {"3303", "Perfumes e colônias", 22.5, 32.0, 25.0},
    {"3304", "Maquiagens e cremes para a pele", 16.8, 22.0, 19.0},
    {"3305", "Xampus e condicionadores", 15.2, 20.5, 18.0},
    {"3306", "Cremes dentais e higiene bucal", 13.45, 18.0, 17.0},
    {"3307", "Desodorantes e antitranspirantes", 16.5, 21.0, 19.0},
    {"3401", "Sabonetes em barra e líquidos", 14.2, 19.0, 18.0},
    {"9603", "Escovas de dente", 13.45, 17.0, 18.0},
    {"3402", "Detergentes e sabões em pó", 13.45, 18.0, 18.0},
    {"3808", "Desinfetantes e água sanitária", 13.45, 18.0, 18.0},
    {"3809", "Amaciantes e condicionadores", 13.45, 18.0, 18.0},
    {"4818", "Papel higiênico e toalhas de papel", 13.45, 17.5, 18.0},
    {"3003", "Medicamentos não dosados", 13.45, 15.0, 17.0},
    {"3004", "Medicamentos em doses (comprimidos, xaropes)", 13.45, 15.0, 17.0},
    {"3005", "Curativos, gazes e algodão", 13.45, 16.0, 17.0},
    {"8471", "Computadores, notebooks e terminais PDV", 13.45, 19.5, 18.0},
    {"8504", "Carregadores e fontes de energia", 13.45, 18.0, 18.0},
    {"8517", "Smartphones e aparelhos telefônicos", 14.8, 21.0, 19.0},
    {"8528", "Monitores e Smart TVs", 15.6, 22.0, 19.0},
    {"8544", "Cabos USB, HDMI e fios elétricos", 13.45, 18.0, 18.0},
    {"8418", "Geladeiras, freezers e refrigeradores", 15.2, 22.0, 18.0},
    {"8450", "Máquinas de lavar roupa", 15.2, 22.0, 18.0},
    {"8516", "Micro-ondas e fornos elétricos", 15.2, 22.0, 18.0},
    {"2523", "Cimento Portland", 13.45, 16.5, 18.0},
    {"3208", "Tintas e vernizes sintéticos", 13.45, 18.5, 18.0},
    {"3209", "Tintas látex / acrílicas", 13.45, 18.5, 18.0},
    {"6907", "Pisos e revestimentos cerâmicos", 13.45, 17.5, 18.0},
    {"8708", "Autopeças e acessórios de veículos", 14.5, 21.0, 18.0},
};

// The state code is compared exactly, so it must be in upper case here and in whatever is looked
// up.
struct IcmsUf {
  const char* uf;
  double aliquota;
};

// The modal internal ICMS rate of each state.
constexpr IcmsUf kIcmsModalUf[] = {{"AC", 19.0}, {"AL", 19.0}, {"AM", 20.0}, {"AP", 18.0}, {"BA", 20.5}, {"CE", 20.0},
                                   {"DF", 20.0}, {"ES", 17.0}, {"GO", 19.0}, {"MA", 22.0}, {"MG", 18.0}, {"MS", 17.0},
                                   {"MT", 17.0}, {"PA", 19.0}, {"PB", 20.0}, {"PE", 20.5}, {"PI", 21.0}, {"PR", 19.5},
                                   {"RJ", 20.0}, {"RN", 18.0}, {"RO", 19.5}, {"RR", 20.0}, {"RS", 17.0}, {"SC", 17.0},
                                   {"SE", 19.0}, {"SP", 18.0}, {"TO", 20.0}};

// Federal percentages for an NCM without a listed heading. The state rate has no constant here
// because it depends on the state.
constexpr double kGeralNacional = 13.45;
constexpr double kGeralImportados = 18.0;

// Drops punctuation and spaces, so "2202.10.00" becomes "22021000"; text without digits gives an
// empty string.
QString digitosIbpt(const QString& t) {
  QString out;
  for (const QChar c : t)
    if (c.isDigit()) out += c;
  return out;
}

// Halves away from zero, after the floating-point noise below eight decimals is gone. Both
// conversions are exact to the digit (no locale, no text object: three per item of a 990-item note).
qint64 centavosIbpt(double aliquota, qint64 valor) {
  // The rate is a percentage and the value is in cents: 13.45 on 1000 cents is 134.5, which rounds
  // to 135. The binary product may fall just below the half and would then round to 134; passing
  // through eight decimals restores 134.50000000 first. A negative value mirrors this, -134.5
  // giving -135.
  const double bruto = aliquota * static_cast<double>(valor) / 100.0;
  // Room for any finite double in fixed notation: at most 309 digits before the point, plus sign,
  // point and eight decimals.
  char texto[400];
  const auto escrito = std::to_chars(texto, texto + sizeof texto, bruto, std::chars_format::fixed, 8);
  double v = bruto;
  // If the text could not be written, `v` keeps the raw product and that is rounded instead.
  if (escrito.ec == std::errc()) std::from_chars(texto, escrito.ptr, v, std::chars_format::fixed);
  return static_cast<qint64>(std::llround(v));
}

}  // namespace

// `textoInfCpl` prints these three in a row, source, key and version, so together they must read
// as one phrase.
const QString FiscalIbptService::kFonteEstimativa = QStringLiteral("Estimativa propria");
const QString FiscalIbptService::kChaveEstimativa = QStringLiteral("por NCM");
const QString FiscalIbptService::kVersaoEstimativa = QStringLiteral("(sem tabela IBPT)");

QString FiscalIbptResultado::textoInfCpl() const {
  auto reais = [](qint64 c) {
    QString t = CurrencyFormatter::formatCentavos(c);
    // The sentence writes its own "R$ " before each amount, so the formatter's symbol is removed
    // to avoid printing it twice.
    t.remove(QStringLiteral("R$"));
    return t.trimmed();
  };
  QString t = QStringLiteral("Trib aprox R$ ") + reais(totalCentavos) + QStringLiteral(" (") +
              QString::number(percentual, 'f', 2) + QStringLiteral("%) Fed R$ ") + reais(federalCentavos) +
              QStringLiteral(", Est R$ ") + reais(estadualCentavos) + QStringLiteral(", Mun R$ ") +
              reais(municipalCentavos) + QStringLiteral(". Fonte: ") + fonte + QLatin1Char(' ') + chave +
              QLatin1Char(' ') + versao + QLatin1Char('.');
  // An empty source, key or version would leave two spaces in a row; each run of white space is
  // reduced to one. The pattern is static so that it is compiled once.
  static const QRegularExpression espacos(QStringLiteral("\\s+"));
  return t.replace(espacos, QStringLiteral(" ")).trimmed();
}

FiscalIbptService& FiscalIbptService::instance() {
  static FiscalIbptService servico;
  return servico;
}

// An empty function restores the default, since `ufResolvida` then asks the company repository.
void FiscalIbptService::definirUfEmpresa(std::function<QString()> fonte) {
  std::lock_guard<Trava> trava(mutex_);
  ufEmpresa_ = std::move(fonte);
}

// A state given by the caller wins, in upper case and without outer spaces. Otherwise the
// configured source is asked, or the main company when none is set. The result may be empty, which
// callers must treat as an unknown state.
QString FiscalIbptService::ufResolvida(const std::optional<QString>& uf) const {
  QString u = uf.value_or(QString()).trimmed().toUpper();
  if (!u.isEmpty()) return u;
  std::function<QString()> fonte;
  {
    std::lock_guard<Trava> trava(mutex_);
    // Copied under the lock but called after it is released, so a slow source, or one that calls
    // back into this service, does not run while the mutex is held.
    fonte = ufEmpresa_;
  }
  // A failed lookup is logged and becomes a blank state: the estimate goes on without the
  // company's state instead of stopping the document.
  try {
    if (fonte) return fonte().trimmed().toUpper();
    const std::optional<EmpresaModel> e = EmpresaRepository().getEmpresaPrincipal();
    return e ? e->uf.trimmed().toUpper() : QString();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[IBPT] UF da empresa indisponível: ") + QString::fromUtf8(e.what()));
    return {};
  }
}

std::optional<double> FiscalIbptService::aliquotaIcmsUf(const QString& ufDada) const {
  const QString uf = ufDada.trimmed().toUpper();
  {
    std::lock_guard<Trava> trava(mutex_);
    // The replaceable table comes first and may be partial: with only SP at 17.5 in it, SP gives
    // 17.5 while MG still gets the built-in 18.0.
    const auto it = icmsAtualizado_.constFind(uf);
    if (it != icmsAtualizado_.cend()) return *it;
  }
  for (const IcmsUf& l : kIcmsModalUf)
    if (uf == QLatin1String(l.uf)) return l.aliquota;
  // An empty optional keeps an unknown state apart from a state whose rate is really zero.
  return std::nullopt;
}

void FiscalIbptService::definirAliquotasIcmsUf(const QHash<QString, double>& aliquotas) {
  // Keys are normalised the way `aliquotaIcmsUf` normalises its argument, or " sp " would never be
  // found. The copy is built before locking, so the lock covers just the assignment. An empty
  // table brings back the built-in rates.
  QHash<QString, double> limpo;
  for (auto it = aliquotas.cbegin(); it != aliquotas.cend(); ++it) limpo.insert(it.key().trimmed().toUpper(), *it);
  std::lock_guard<Trava> trava(mutex_);
  icmsAtualizado_ = limpo;
}

// Works in two stages: a listed heading returns at once with all its rates, and only the general
// entry needs the state. The municipal rate is set in neither and stays zero.
FiscalIbptAliquota FiscalIbptService::obterAliquota(const QString& ncm, const std::optional<QString>& uf) const {
  const QString digitos = digitosIbpt(ncm);
  FiscalIbptAliquota a;
  a.ncm = digitos.isEmpty() ? QStringLiteral("00000000") : digitos;
  a.chave = kChaveEstimativa;
  a.versao = kVersaoEstimativa;
  a.fonte = kFonteEstimativa;
  // Fewer than four digits cannot form a heading, so "22" or a blank NCM goes to the general
  // entry.
  if (digitos.size() >= 4) {
    for (const EntradaIbpt& e : kPosicoesIbpt) {
      // Only the first four digits count: "22021000" matches "2202" and yields 18.2 and 21.5
      // federal and 20.0 state.
      if (digitos.left(4) != QLatin1String(e.posicao)) continue;
      a.descricao = QString::fromUtf8(e.descricao);
      a.nacionalFederal = e.nacionalFederal;
      a.importadosFederal = e.importadosFederal;
      a.estadual = e.estadual;
      return a;
    }
  }
  // the general entry: the state's own rate
  a.descricao = QStringLiteral("Mercadoria em geral (estimativa genérica)");
  a.nacionalFederal = kGeralNacional;
  a.importadosFederal = kGeralImportados;
  // Resolved only now, so that a listed heading costs no company lookup.
  const QString u = ufResolvida(uf);
  const std::optional<double> icms = u.isEmpty() ? std::nullopt : aliquotaIcmsUf(u);
  if (icms) {
    a.estadual = *icms;
  } else {
    // The rate stays at zero and the state tax with it; this flag tells the caller that zero means
    // unknown, not exempt.
    a.estadualAusente = true;
    Log::warn(QStringLiteral("[IBPT] UF \"") + u +
              QStringLiteral("\" desconhecida: tributo estadual aproximado não calculado."));
  }
  return a;
}

FiscalIbptItemResultado FiscalIbptService::calcularTributosItem(const QString& ncm, qint64 numeroItem,
                                                                const QString& origem, const std::optional<QString>& uf,
                                                                qint64 valorCentavos) const {
  // For heading 2203 and 10000 cents, origin "1" takes the imported rate of 30.5, giving 3050
  // federal, while origin "0" takes 24.8, giving 2480. The state part is 2500 in both cases.
  const FiscalIbptAliquota a = obterAliquota(ncm, uf);
  const QString o = origem.trimmed();
  // The origin is compared as text after trimming; a blank or unlisted origin counts as national.
  const bool importado =
      o == QLatin1String("1") || o == QLatin1String("2") || o == QLatin1String("6") || o == QLatin1String("7");
  FiscalIbptItemResultado r;
  r.numeroItem = numeroItem;
  r.valorBaseCentavos = valorCentavos;
  // Each tax is rounded separately, so the document's total is a sum of whole cents and equals the
  // parts printed beside it.
  r.federalCentavos = centavosIbpt(importado ? a.importadosFederal : a.nacionalFederal, valorCentavos);
  r.estadualCentavos = centavosIbpt(a.estadual, valorCentavos);
  r.municipalCentavos = centavosIbpt(a.municipal, valorCentavos);
  return r;
}

FiscalIbptResultado FiscalIbptService::calcularTributosDocumento(const FiscalDocumentoModel& d,
                                                                 const QString& ufDada) const {
  // a blank state is looked up once for the whole document
  const QString uf = ufResolvida(ufDada);
  FiscalIbptResultado r;
  r.fonte = kFonteEstimativa;
  r.chave = kChaveEstimativa;
  r.versao = kVersaoEstimativa;
  // Without items there is no NCM or origin to go by, so the general entry's national rate is
  // applied to the document's total, or to its products' total when the first is below one cent.
  if (d.itens.isEmpty()) {
    const qint64 base = d.valorTotalCentavos >= 1 ? d.valorTotalCentavos : d.valorProdutosCentavos;
    const FiscalIbptAliquota a = obterAliquota(QString(), uf);
    r.federalCentavos = centavosIbpt(a.nacionalFederal, base);
    r.estadualCentavos = centavosIbpt(a.estadual, base);
    r.totalCentavos = r.federalCentavos + r.estadualCentavos;
    // With no positive base there is nothing to divide by, so the percentage is the sum of the
    // rates: 13.45 plus 18.0 for SP gives 31.45.
    r.percentual = base >= 1 ? 100.0 * static_cast<double>(r.totalCentavos) / static_cast<double>(base)
                             : a.nacionalFederal + a.estadual;
    return r;
  }
  qint64 soma = 0;
  for (const auto& i : d.itens) {
    // The tax base is what the item really costs: 1000 gross plus 50 surcharge less 100 discount
    // is 950 cents.
    const qint64 valor = i.valorTotalBrutoCentavos + i.valorAcrescimoCentavos - i.valorDescontoCentavos;
    const FiscalIbptItemResultado t = calcularTributosItem(i.ncm, i.numeroItem, i.origem, uf, valor);
    r.federalCentavos += t.federalCentavos;
    r.estadualCentavos += t.estadualCentavos;
    r.municipalCentavos += t.municipalCentavos;
    soma += valor;
  }
  // When the items add up to zero or less, the document's total serves as the divisor; the taxes
  // themselves still come from the items.
  const qint64 base = soma >= 1 ? soma : d.valorTotalCentavos;
  r.totalCentavos = r.federalCentavos + r.estadualCentavos + r.municipalCentavos;
  // One item of 950 cents under heading 2202 pays 173 federal and 190 state, 363 in total or 38.21
  // %. Without a positive base the result is 0, which also avoids a division by zero.
  r.percentual = base >= 1 ? 100.0 * static_cast<double>(r.totalCentavos) / static_cast<double>(base) : 0;
  return r;
}
