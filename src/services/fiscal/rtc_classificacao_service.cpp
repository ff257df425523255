/*
 * Loads the IBS/CBS tables from JSON and answers from them which classifications, NCM rules and
 * reference rates are in force on a day; it also checks a product's classification and works out a
 * tax in cents. A load picks the newer of the built-in and the downloaded base, reads it into
 * local tables and swaps them in under mutex_. Queries take mutex_ themselves and return copies,
 * so results outlive a reload. No query starts a load: call garantirCarregado() first, or codes
 * and rules are simply not found, while CSTs and rates fall back on built-in values.
 */
#include "services/fiscal/rtc_classificacao_service.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"

namespace {

using JsonRtc = nlohmann::ordered_json;

// Guards only the path below, apart from the service's own mutex_, because the path is set and
// read by static methods.
Trava& mutexArquivoRtc() {
  static Trava m{"rtc_classificacao_service:m"};
  return m;
}

QString& arquivoRtcDefinido() {
  static QString a;
  return a;
}

// Drops the punctuation, so that codes can be compared as prefixes: "0201.30.00" becomes
// "02013000".
QString soDigitosRtc(const QString& t) {
  QString out;
  for (const QChar c : t)
    if (c.isDigit()) out += c;
  return out;
}

// The built-in CST list, for a base that brings none.
const QHash<QString, RtcCstOficial>& cstEmbutidos() {
  // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
  static const QHash<QString, RtcCstOficial> m = [] {
    struct L {
      const char* cst;
      bool ibsCbs, red, dif, mono;
    };
    const L linhas[] = {
        {"000", true, false, false, false},  {"010", true, false, false, false},  {"011", true, true, false, false},
        {"200", true, true, false, false},   {"220", true, false, false, false},  {"221", true, false, false, false},
        {"222", true, false, false, false},  {"400", false, false, false, false}, {"410", false, false, false, false},
        {"510", true, false, true, false},   {"515", true, true, true, false},    {"550", true, false, false, false},
        {"620", false, false, false, true},  {"800", false, false, false, false}, {"810", false, false, false, false},
        {"811", false, false, false, false}, {"820", false, false, false, false}, {"830", true, false, false, false}};
    QHash<QString, RtcCstOficial> out;
    for (const L& l : linhas) {
      const QString c = QString::fromLatin1(l.cst);
      out.insert(c, RtcCstOficial{c, l.ibsCbs, l.red, l.dif, l.mono});
    }
    return out;
  }();
  return m;
}

// Used by aliquotasEm() only while no rates are loaded. It has an end date, so a day outside 2026
// gets no rate from it.
const RtcAliquotaReferencia& referenciaEmbutida() {
  static const RtcAliquotaReferencia r{QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), 0.9, 0.1, 0.0};
  return r;
}

// The calendar day as yyyy-MM-dd, in the time zone the value carries. In this form the order of
// the text is the order of the dates, which vigente() relies on.
QString diaDe(const QDateTime& data) { return data.toString(Qt::ISODate).left(10); }

// Both ends count as in force, and a missing or empty end means open-ended. The end is cut to its
// day: "2026-12-31T23:59:59" still covers "2026-12-31", which it would also do as a plain date.
bool vigente(const QString& inicio, const std::optional<QString>& fim, const QString& dia) {
  if (inicio > dia) return false;
  if (fim && !fim->isEmpty() && fim->left(10) < dia) return false;
  return true;
}

// Turns a library error into the application's own, with the name of the section that failed, so
// that the operator's message tells where the base is broken.
[[noreturn]] void falharBase(const QString& onde, const std::exception& e) {
  throw AppException(QStringLiteral("Base IBS/CBS inválida (") + onde + QStringLiteral("): ") +
                     QString::fromUtf8(e.what()));
}

// A value that is not text is given as its JSON form, so a version written as the number 12 reads
// the same as "12".
QString textoJsonRtc(const JsonRtc& v) {
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Absent and null are the same here, but an empty text is returned as an empty text; callers for
// whom that matters test it themselves.
std::optional<QString> textoOpcionalRtc(const JsonRtc& o, const char* chave) {
  const auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return std::nullopt;
  return textoJsonRtc(*it);
}

// Throws when the key is absent or its value is not text. The section being read catches that and
// refuses the whole base.
QString textoObrigatorio(const JsonRtc& o, const char* chave) {
  return QString::fromStdString(o.at(chave).get<std::string>());
}

// Only an absent or null value takes the default. A number written as text throws, so a malformed
// reduction is not quietly read as zero.
double realOu(const JsonRtc& o, const char* chave, double padrao) {
  const auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return padrao;
  return it->get<double>();
}

// An entry without a start counts from 2026-01-01, so vigente() always has a day to compare with.
QString inicioOu(const JsonRtc& o) {
  const auto it = o.find("inicio");
  if (it == o.end() || it->is_null()) return QStringLiteral("2026-01-01");
  return QString::fromStdString(it->get<std::string>());
}

// The digits of the version joined into one number, 0 when there are none: "v12" gives 12. The cut
// at 18 digits keeps it within qint64, whose largest value has 19.
qint64 numeroDaVersao(const JsonRtc& base) {
  const auto it = base.find("versao_base");
  if (it == base.end() || it->is_null()) return 0;
  const QString digitos = soDigitosRtc(textoJsonRtc(*it)).left(18);
  return digitos.isEmpty() ? 0 : digitos.toLongLong();
}

// A base without a date gives an empty text, which sorts before any date, so it loses to a dated
// one.
QString dataDaBase(const JsonRtc& base) {
  const auto it = base.find("data_base");
  if (it == base.end() || it->is_null()) return {};
  return textoJsonRtc(*it);
}

}  // namespace

// The cases run from the most specific: full reduction, then no reduction at all, then the
// percentage, where 60 gives "Redução de 60%". With no reduction the CST decides between no
// IBS/CBS on the document and full taxation. That look-up takes the service's mutex_, and the
// methods here call this without holding it.
QString RtcClassTribOficial::resumo() const {
  if (reducaoCbs >= 100) return QStringLiteral("Alíquota zero (redução de 100%)");
  if (!(reducaoCbs > 0) && !(reducaoIbsUf > 0) && !(reducaoIbsMun > 0)) {
    const std::optional<RtcCstOficial> oficial = RtcClassificacaoService::instance().cstOficial(cst);
    if (oficial && !oficial->gIbsCbs) return QStringLiteral("Sem IBS/CBS no documento (CST ") + cst + QLatin1Char(')');
    return QStringLiteral("Tributação integral");
  }
  return QStringLiteral("Redução de ") + QString::number(reducaoCbs, 'f', 0) + QLatin1Char('%');
}

// An item is cited only together with its annex; without an annex just the law is named, even if
// an item is filled in.
QString RtcRegraNcm::referencia() const {
  if (!anexo) return QStringLiteral("LC 214/2025");
  QString r = QStringLiteral("Anexo ") + *anexo;
  if (item) r += QStringLiteral(", item ") + *item;
  return r + QStringLiteral(" da LC 214/2025");
}

RtcClassificacaoService& RtcClassificacaoService::instance() {
  static RtcClassificacaoService servico;
  return servico;
}

// Takes effect at the next load and leaves the tables in memory as they are. An empty path brings
// back the default one.
void RtcClassificacaoService::definirArquivoBaseEmbutida(const QString& caminho) {
  std::lock_guard<Trava> trava(mutexArquivoRtc());
  arquivoRtcDefinido() = caminho;
}

QString RtcClassificacaoService::arquivoBaseEmbutida() {
  {
    std::lock_guard<Trava> trava(mutexArquivoRtc());
    if (!arquivoRtcDefinido().isEmpty()) return arquivoRtcDefinido();
  }
  const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return pasta + QStringLiteral("/assets/fiscal/rtc_tabelas_oficiais.json");
}

// Judged by the classifications alone, so a base read with an empty cclass_trib list still counts
// as not loaded.
bool RtcClassificacaoService::carregado() const {
  std::lock_guard<Trava> trava(mutex_);
  return !classificacoes_.isEmpty();
}

qsizetype RtcClassificacaoService::totalClassificacoes() const {
  std::lock_guard<Trava> trava(mutex_);
  return classificacoes_.size();
}

QString RtcClassificacaoService::versaoBase() const {
  std::lock_guard<Trava> trava(mutex_);
  return versaoBase_;
}

QString RtcClassificacaoService::dataBase() const {
  std::lock_guard<Trava> trava(mutex_);
  return dataBase_;
}

// The first test spares callers the wait for carga_ once the tables are there. Locks are taken in
// the order carga_, then mutex_; taking carga_ while holding mutex_ could deadlock with a load.
void RtcClassificacaoService::garantirCarregado() {
  if (carregado()) return;
  std::lock_guard<Trava> carga(carga_);
  if (carregado()) return;  // loaded while this caller waited
  carregarBaseMaisNova();
}

void RtcClassificacaoService::recarregar() {
  // the tables in memory stay until the new base is read whole
  std::lock_guard<Trava> carga(carga_);
  carregarBaseMaisNova();
}

// Both callers hold carga_, so two loads do not run at once. mutex_ is not held while the files
// are read and parsed, so queries go on with the old tables. The built-in file must open even when
// the downloaded base would win.
void RtcClassificacaoService::carregarBaseMaisNova() {
  QFile f(arquivoBaseEmbutida());
  if (!f.open(QIODevice::ReadOnly))
    throw AppException(QStringLiteral("Base IBS/CBS embutida não encontrada: ") + f.fileName());
  const QString embutida = QString::fromUtf8(f.readAll());
  carregarDeJson(escolherBaseMaisNova(embutida, FiscalTabelasLocais::ler(QStringLiteral("rtc"))));
}

// The later data_base wins, and the version number decides only between equal dates. On a full tie
// the downloaded base is taken: with equal dates, version 11 loses to a built-in 12, but 12
// against 12 is used. Text that does not parse or is not an object falls back to the built-in
// base.
QString RtcClassificacaoService::escolherBaseMaisNova(const QString& embutida, const std::optional<QString>& baixada) {
  if (!baixada || baixada->trimmed().isEmpty()) return embutida;
  try {
    const JsonRtc a = JsonRtc::parse(embutida.toStdString());
    const JsonRtc b = JsonRtc::parse(baixada->toStdString());
    if (!a.is_object() || !b.is_object()) return embutida;
    const QString dataA = dataDaBase(a);
    const QString dataB = dataDaBase(b);
    if (dataB > dataA) return *baixada;
    if (dataB < dataA) return embutida;
    return numeroDaVersao(b) < numeroDaVersao(a) ? embutida : *baixada;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[TABELAS-FISCAIS] Base IBS/CBS baixada ignorada: ") + QString::fromUtf8(e.what()));
    return embutida;
  }
}

// The lists cclass_trib, regras_ncm and excecoes_ncm are required, and one faulty entry refuses
// the whole base with an AppException. The lists cst and aliquotas_referencia may be missing, and
// then the built-in values serve.
void RtcClassificacaoService::carregarDeJson(const QString& texto) {
  JsonRtc base;
  try {
    base = JsonRtc::parse(texto.toStdString());
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("JSON"), e);
  }
  // read whole into new tables, then swapped in: a faulty base leaves the loaded one as it was
  QString versao;
  QString data;
  QHash<QString, QList<RtcClassTribOficial>> classificacoes;
  QList<RtcRegraNcm> regras;
  QHash<qint64, QStringList> excecoes;
  QSet<QString> codigosComRegra;
  QHash<QString, RtcCstOficial> cst;
  QList<RtcAliquotaReferencia> aliquotas;
  // A base that is not an object passes this point with no version or date and is refused just
  // below, where at() throws for cclass_trib.
  versao = base.is_object() && base.contains("versao_base") && !base["versao_base"].is_null()
               ? textoJsonRtc(base["versao_base"])
               : QString();
  data = base.is_object() ? dataDaBase(base) : QString();
  try {
    for (const JsonRtc& e : base.at("cclass_trib")) {
      RtcClassTribOficial c;
      c.cclassTrib = textoObrigatorio(e, "cclass_trib");
      c.cst = textoObrigatorio(e, "cst");
      c.descricao = textoOpcionalRtc(e, "descricao").value_or(QString());
      c.reducaoCbs = realOu(e, "reducao_cbs", 0);
      c.reducaoIbsUf = realOu(e, "reducao_ibs_uf", 0);
      c.reducaoIbsMun = realOu(e, "reducao_ibs_mun", 0);
      c.inicio = inicioOu(e);
      c.fim = textoOpcionalRtc(e, "fim");
      // One code may have several entries for different periods; buscar() takes the first in
      // force, in the order of the base. The key is the code as written, so it must have the six
      // digits that buscar() looks up.
      classificacoes[c.cclassTrib].append(c);
    }
  } catch (const AppException&) {
    throw;
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("cclass_trib"), e);
  }
  try {
    for (const JsonRtc& e : base.at("regras_ncm")) {
      RtcRegraNcm r;
      r.id = e.at("id").get<qint64>();
      // Kept as bare digits because regrasDoNcm() uses it as a prefix of the product's NCM, which
      // is cleaned in the same way.
      r.ncm = soDigitosRtc(textoObrigatorio(e, "ncm"));
      r.cclassTrib = textoObrigatorio(e, "cclass_trib");
      r.anexo = textoOpcionalRtc(e, "anexo");
      r.item = textoOpcionalRtc(e, "item");
      r.texto = textoOpcionalRtc(e, "texto");
      r.inicio = inicioOu(e);
      r.fim = textoOpcionalRtc(e, "fim");
      regras.append(r);
      // Collected whatever the rule's dates: validar() uses this set to know which codes are tied
      // to a list of NCMs.
      codigosComRegra.insert(r.cclassTrib);
    }
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("regras_ncm"), e);
  }
  // Longer prefixes come first, so the more specific rule is met before the general one: "020130"
  // before "0201". The stable sort keeps the base's order among equal lengths.
  std::stable_sort(regras.begin(), regras.end(),
                   [](const RtcRegraNcm& a, const RtcRegraNcm& b) { return a.ncm.size() > b.ncm.size(); });
  try {
    for (const JsonRtc& e : base.at("excecoes_ncm")) {
      // Entries with an end are dropped at load, so the exceptions kept carry no dates and
      // regrasDoNcm() applies them on any day.
      if (e.contains("fim")) continue;
      excecoes[e.at("regra").get<qint64>()].append(soDigitosRtc(textoObrigatorio(e, "ncm")));
    }
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("excecoes_ncm"), e);
  }
  try {
    // A list given here replaces the built-in one as a whole; the two are not merged, so a CST it
    // lacks is unknown to cstOficial().
    if (base.contains("cst") && base["cst"].is_array()) {
      for (const JsonRtc& e : base["cst"]) {
        if (e.contains("fim")) continue;
        RtcCstOficial c;
        c.cst = textoJsonRtc(e.at("cst"));
        // Only a JSON true sets the flag; absent, null or another type gives false. contains()
        // must come first, since reading a missing key of a constant object is undefined behaviour
        // in this library.
        auto flag = [&e](const char* k) { return e.contains(k) && e[k].is_boolean() && e[k].get<bool>(); };
        c.gIbsCbs = flag("g_ibscbs");
        c.gRed = flag("g_red");
        c.gDif = flag("g_dif");
        c.gMono = flag("g_mono");
        cst.insert(c.cst, c);
      }
    }
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("cst"), e);
  }
  try {
    if (base.contains("aliquotas_referencia") && base["aliquotas_referencia"].is_array()) {
      // The base has one row per tax, and rows with the same start and end are joined into one
      // record. A CBS row of 0.9 and an IBSUF row of 0.1 for one period give a single record with
      // cbs 0.9, ibsUf 0.1 and ibsMun 0.
      QList<RtcAliquotaReferencia> grupos;
      for (const JsonRtc& e : base["aliquotas_referencia"]) {
        const QString inicio = textoOpcionalRtc(e, "inicio").value_or(QString());
        std::optional<QString> fim = textoOpcionalRtc(e, "fim");
        // An empty end is made absent, or the rows of one open-ended period could fall into two
        // groups.
        if (fim && fim->isEmpty()) fim.reset();
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const RtcAliquotaReferencia& g) { return g.inicio == inicio && g.fim == fim; });
        if (it == grupos.end()) {
          grupos.append(RtcAliquotaReferencia{inicio, fim, 0, 0, 0});
          // Appending may move the list's storage and invalidate the iterator, so it is taken
          // again from the end.
          it = std::prev(grupos.end());
        }
        const QString tributo = textoOpcionalRtc(e, "tributo").value_or(QString());
        const double aliquota = e.at("aliquota").get<double>();
        // A row with another tax name changes no rate, though its aliquota must still be a number.
        if (tributo == QLatin1String("CBS"))
          it->cbs = aliquota;
        else if (tributo == QLatin1String("IBSUF"))
          it->ibsUf = aliquota;
        else if (tributo == QLatin1String("IBSMun"))
          it->ibsMun = aliquota;
      }
      // By start date, since aliquotasEm() returns the first record in force; where periods
      // overlap, the earlier start wins.
      std::stable_sort(
          grupos.begin(), grupos.end(),
          [](const RtcAliquotaReferencia& a, const RtcAliquotaReferencia& b) { return a.inicio < b.inicio; });
      aliquotas = grupos;
    }
  } catch (const std::exception& e) {
    falharBase(QStringLiteral("aliquotas_referencia"), e);
  }
  // Everything that can refuse the base is behind this point. All the tables change under one
  // lock, so a query does not see rules of one base beside classifications of another.
  std::lock_guard<Trava> trava(mutex_);
  versaoBase_ = versao;
  dataBase_ = data;
  classificacoes_ = std::move(classificacoes);
  regras_ = std::move(regras);
  excecoes_ = std::move(excecoes);
  codigosComRegra_ = std::move(codigosComRegra);
  cstCarregado_ = std::move(cst);
  aliquotasCarregadas_ = std::move(aliquotas);
}

std::optional<RtcClassTribOficial> RtcClassificacaoService::buscar(const QString& codigo, const QDateTime& data) const {
  // Restores leading zeros lost in a numeric field: "1" is looked up as "000001". A longer code is
  // not cut, so it is simply not found.
  const QString chave = soDigitosRtc(codigo).rightJustified(6, QLatin1Char('0'));
  const QString dia = diaDe(data);
  std::lock_guard<Trava> trava(mutex_);
  for (const RtcClassTribOficial& c : classificacoes_.value(chave))
    if (vigente(c.inicio, c.fim, dia)) return c;
  return std::nullopt;
}

// Returns the rules whose NCM is a prefix of the one given, longest first as carregarDeJson()
// sorted them. Fewer than two digits give an empty list.
QList<RtcRegraNcm> RtcClassificacaoService::regrasDoNcm(const QString& ncm, const QDateTime& data) const {
  const QString digitos = soDigitosRtc(ncm);
  if (digitos.size() < 2) return {};
  const QString dia = diaDe(data);
  std::lock_guard<Trava> trava(mutex_);
  QList<RtcRegraNcm> out;
  for (const RtcRegraNcm& r : regras_) {
    if (!digitos.startsWith(r.ncm) || !vigente(r.inicio, r.fim, dia)) continue;
    // An exception is a prefix too: with a rule for "0201" and an exception "020130", the NCM
    // 02013000 is left out and 02011000 stays.
    const QStringList excluidos = excecoes_.value(r.id);
    if (std::any_of(excluidos.cbegin(), excluidos.cend(), [&](const QString& p) { return digitos.startsWith(p); }))
      continue;
    out.append(r);
  }
  return out;
}

// Offers the classifications the NCM's rules lead to, the largest CBS reduction first, and full
// taxation last. validar() relies on this order when it takes the first as the best.
QList<RtcSugestaoClassificacao> RtcClassificacaoService::sugerirParaNcm(const QString& ncm,
                                                                        const QDateTime& data) const {
  QList<RtcSugestaoClassificacao> out;
  QSet<QString> vistos;
  for (const RtcRegraNcm& r : regrasDoNcm(ncm, data)) {
    // Rules come with the longest prefix first, so the one kept for each code is the most
    // specific, and its annex is the one cited.
    if (vistos.contains(r.cclassTrib)) continue;
    vistos.insert(r.cclassTrib);
    const std::optional<RtcClassTribOficial> oficial = buscar(r.cclassTrib, data);
    // A rule may be in force while its classification is not, or is missing from the table; it is
    // then not offered.
    if (!oficial) continue;
    QString motivo = oficial->resumo() + QStringLiteral(": ") + r.referencia();
    if (r.texto) motivo += QStringLiteral(" — ") + *r.texto;
    out.append(RtcSugestaoClassificacao{*oficial, r, motivo});
  }
  std::stable_sort(out.begin(), out.end(), [](const RtcSugestaoClassificacao& a, const RtcSugestaoClassificacao& b) {
    return a.oficial.reducaoCbs > b.oficial.reducaoCbs;
  });
  // Added after the sort so that it stays last whatever the reductions. It carries no rule, which
  // is how validar() tells it from a suggestion based on an annex. The text depends on whether the
  // list was still empty before this entry.
  if (const std::optional<RtcClassTribOficial> integral = buscar(QStringLiteral("000001"), data)) {
    out.append(RtcSugestaoClassificacao{
        *integral, std::nullopt,
        out.isEmpty()
            ? QStringLiteral("O NCM não aparece em nenhum anexo de redução da LC 214/2025: tributação integral.")
            : QStringLiteral("Use a tributação integral se o produto não se enquadrar no anexo indicado.")});
  }
  return out;
}

// Checks against today's tables, and the first check that fails gives the answer: code missing,
// code unknown, wrong CST, NCM outside the code's list. Only after these errors comes the warning
// about a better reduction.
RtcValidacaoClassificacao RtcClassificacaoService::validar(const QString& cclassTrib, const QString& cstDado,
                                                           const QString& ncm) const {
  const QDateTime hoje = QDateTime::currentDateTime();
  const QString codigo = soDigitosRtc(cclassTrib);
  // Padded to the three digits the table uses, so "0" is compared as "000"; an empty CST also
  // becomes "000".
  const QString cst = soDigitosRtc(cstDado).rightJustified(3, QLatin1Char('0'));
  const QString digitosNcm = soDigitosRtc(ncm);
  const QList<RtcSugestaoClassificacao> sugestoes = sugerirParaNcm(ncm, hoje);
  if (codigo.isEmpty())
    return {RtcNivelValidacao::erro, QStringLiteral("Informe a classificação tributária (cClassTrib) do IBS/CBS.")};
  const std::optional<RtcClassTribOficial> entrada = buscar(codigo, hoje);
  if (!entrada) {
    const QString versao = versaoBase();
    return {RtcNivelValidacao::erro,
            QStringLiteral("A cClassTrib ") + codigo + QStringLiteral(" não existe na tabela oficial vigente (") +
                (versao.isEmpty() ? QStringLiteral("Receita Federal") : QStringLiteral("base ") + versao) +
                QStringLiteral(").")};
  }
  if (entrada->cst != cst)
    return {RtcNivelValidacao::erro, QStringLiteral("A cClassTrib ") + codigo + QStringLiteral(" pertence ao CST ") +
                                         entrada->cst + QStringLiteral(", mas o cadastro está com CST ") + cst +
                                         QLatin1Char('.')};
  bool temRegra = false;
  {
    // The lock ends with this block because regrasDoNcm() below takes mutex_ itself.
    std::lock_guard<Trava> trava(mutex_);
    temRegra = codigosComRegra_.contains(entrada->cclassTrib);
  }
  // A code that no rule mentions is accepted with any NCM, and an empty NCM skips this check, as
  // there is nothing to compare.
  if (temRegra && !digitosNcm.isEmpty()) {
    const QList<RtcRegraNcm> regras = regrasDoNcm(ncm, hoje);
    const bool consta = std::any_of(regras.cbegin(), regras.cend(),
                                    [&](const RtcRegraNcm& r) { return r.cclassTrib == entrada->cclassTrib; });
    if (!consta)
      return {RtcNivelValidacao::erro, QStringLiteral("O NCM ") + digitosNcm +
                                           QStringLiteral(" não consta na lista oficial da cClassTrib ") + codigo +
                                           QStringLiteral(" (") + entrada->resumo().toLower() +
                                           QStringLiteral("). A nota pode ser rejeitada.")};
  }
  if (!sugestoes.isEmpty()) {
    const RtcSugestaoClassificacao& melhor = sugestoes.first();
    // Warns only when an annex rule leads to another code with a larger CBS reduction. If the best
    // suggestion reduces by 60, a product registered with 0 gets the warning and one registered
    // with 100 does not.
    if (melhor.regra && melhor.oficial.cclassTrib != entrada->cclassTrib &&
        melhor.oficial.reducaoCbs > entrada->reducaoCbs)
      return {RtcNivelValidacao::aviso, QStringLiteral("Este NCM pode ter ") + melhor.oficial.resumo().toLower() +
                                            QStringLiteral(" (") + melhor.regra->referencia() +
                                            QStringLiteral("). Confira se o produto se enquadra.")};
  }
  return {RtcNivelValidacao::ok, QStringLiteral("Classificação conforme a tabela oficial (") +
                                     entrada->resumo().toLower() + QStringLiteral(").")};
}

std::optional<RtcCstOficial> RtcClassificacaoService::cstOficial(const QString& cst) const {
  std::lock_guard<Trava> trava(mutex_);
  // The reference stays valid because mutex_ is held until the copy is returned. The CST is
  // matched as written, without padding, so callers pass all three digits.
  const QHash<QString, RtcCstOficial>& lista = cstCarregado_.isEmpty() ? cstEmbutidos() : cstCarregado_;
  const auto it = lista.constFind(cst);
  if (it == lista.cend()) return std::nullopt;
  return *it;
}

std::optional<RtcAliquotaReferencia> RtcClassificacaoService::aliquotasEm(const QDateTime& data) const {
  const QString dia = diaDe(data);
  std::lock_guard<Trava> trava(mutex_);
  // The built-in rates serve only when the base brought none. Once some are loaded, a day they do
  // not cover gives no rate instead of the built-in one.
  if (aliquotasCarregadas_.isEmpty()) {
    const RtcAliquotaReferencia& r = referenciaEmbutida();
    if (vigente(r.inicio, r.fim, dia)) return r;
    return std::nullopt;
  }
  for (const RtcAliquotaReferencia& r : aliquotasCarregadas_)
    if (vigente(r.inicio, r.fim, dia)) return r;
  return std::nullopt;
}

// The rate is a percentage: 10000 cents at 0.9 give 90 cents. A base of zero or less gives 0, and
// the negated comparison makes a rate that is not a number give 0 as well.
qint64 RtcClassificacaoService::calcularTributoCentavos(qint64 baseCentavos, double aliquota) const {
  if (baseCentavos <= 0 || !(aliquota > 0)) return 0;
  return arredondarCentavos(static_cast<double>(baseCentavos) * aliquota / 100.0);
}

// Rounds to the nearest cent and an exact half to the even cent, so that halves do not all go up:
// 2.5 gives 2 and 3.5 gives 4.
qint64 RtcClassificacaoService::arredondarCentavos(double valor) {
  // printed with eight decimals and read back: noise below that is gone
  const double v = QString::number(valor, 'f', 8).toDouble();
  const double piso = std::floor(v);
  const double fracao = v - piso;
  // Anything but a half goes to the nearest integer. The smallest step left by eight decimals is
  // 1e-8, above this tolerance, so 2.50000001 is no tie and gives 3.
  if (std::fabs(fracao - 0.5) >= 1e-9) return static_cast<qint64>(std::llround(v));
  const auto p = static_cast<qint64>(piso);
  // The floor is the lower neighbour for negatives too: -2.5 has floor -3, which is odd, so the
  // result is -2.
  return p % 2 == 0 ? p : p + 1;
}
