// The official tax-reform base: its rounding rule, which base is loaded, look-ups in force at a
// date, suggestions and checks of a product's classification, and the base the program ships.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "services/fiscal/rtc_classificacao_service.h"
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"
#include "test_paths.h"

namespace {

// Exercises the tax-reform classification service end to end: rounding to cents, choosing between
// two bases, loading, dated look-ups, suggestions by product code and validation. The service is
// one shared instance, so the fixture loads a small base before each of its tests and empties the
// tables afterwards. The rounding and choice tests run without the fixture because they depend on
// no loaded table. The closing test swaps the small base for the shipped one and checks that its
// lists agree with each other.
const char* const kBaseTeste = R"json({
 "versao_base": "2026.03", "data_base": "2026-03-01",
 "cclass_trib": [
  {"cclass_trib": "000001", "cst": "000", "descricao": "Integral"},
  {"cclass_trib": "200003", "cst": "200", "descricao": "Cesta básica", "reducao_cbs": 100, "reducao_ibs_uf": 100,
   "reducao_ibs_mun": 100},
  {"cclass_trib": "200034", "cst": "200", "descricao": "Alimentos", "reducao_cbs": 60, "reducao_ibs_uf": 60,
   "reducao_ibs_mun": 60, "fim": "2026-06-30"},
  {"cclass_trib": "200034", "cst": "200", "descricao": "Alimentos (nova redação)", "reducao_cbs": 50,
   "inicio": "2026-07-01"},
  {"cclass_trib": "410999", "cst": "410", "descricao": "Sem tributação"}
 ],
 "regras_ncm": [
  {"id": 1, "ncm": "1006", "cclass_trib": "200003", "anexo": "I", "item": 1, "texto": "Arroz"},
  {"id": 2, "ncm": "0403", "cclass_trib": "200034", "anexo": "VII"},
  {"id": 3, "ncm": "1006.30", "cclass_trib": "200034", "anexo": "VII", "item": "2"},
  {"id": 4, "ncm": "0701", "cclass_trib": "200003", "anexo": "XV"},
  {"id": 5, "ncm": "0702", "cclass_trib": "200003", "anexo": "XV"}
 ],
 "excecoes_ncm": [
  {"regra": 4, "ncm": "07011000"},
  {"regra": 5, "ncm": "07020000", "fim": "2025-12-31"}
 ],
 "aliquotas_referencia": [
  {"inicio": "2027-01-01", "fim": null, "tributo": "CBS", "aliquota": 8.8},
  {"inicio": "2026-01-01", "fim": "2026-12-31", "tributo": "CBS", "aliquota": 0.9},
  {"inicio": "2026-01-01", "fim": "2026-12-31", "tributo": "IBSUF", "aliquota": 0.1},
  {"inicio": "2027-01-01", "fim": null, "tributo": "IBSUF", "aliquota": 0.05},
  {"inicio": "2027-01-01", "fim": null, "tributo": "IBSMun", "aliquota": 0.05}
 ]
})json";

// Noon places the moment well inside the day. A look-up on the last day of an entry therefore
// passes only if the end date counts as a whole day and not as its first instant.
QDateTime emDia(const char* dia) { return QDateTime(QDate::fromString(QString::fromLatin1(dia), Qt::ISODate), QTime(12, 0)); }

// A null pointer leaves its key out altogether, which is how the case without a date is built. The
// origin mark keeps two texts different even when date and version are equal, so comparing the
// strings still tells which base won.
QString baseJson(const char* data, const char* versao, const char* origem = "baixada") {
  QJsonObject o{{QStringLiteral("origem"), QString::fromLatin1(origem)}};
  if (data) o.insert(QStringLiteral("data_base"), QString::fromLatin1(data));
  if (versao) o.insert(QStringLiteral("versao_base"), QString::fromLatin1(versao));
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

class ReformaBaseOficial : public ::testing::Test {
 protected:
  // The folder is redirected before anything is loaded, so a base stored by a test goes under the
  // temporary directory. If that directory could not be created, the fatal assertion skips the
  // test body, while TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    FiscalTabelasLocais::definirPasta(dir_.filePath(QStringLiteral("fiscal_tabelas")));
    rtc().carregarDeJson(QString::fromUtf8(kBaseTeste));
  }
  // The folder and the built-in file path are static settings that outlive the fixture object.
  // Both are reset here, because the temporary directory they may point into is deleted when dir_
  // is destroyed, right after this method.
  void TearDown() override {
    FiscalTabelasLocais::definirPasta({});
    RtcClassificacaoService::definirArquivoBaseEmbutida({});
    // the shared tables back to their state before any load
    rtc().carregarDeJson(QStringLiteral(R"({"cclass_trib": [], "regras_ncm": [], "excecoes_ncm": []})"));
  }
  static RtcClassificacaoService& rtc() { return RtcClassificacaoService::instance(); }
  // Keeps order and repeats, so one comparison checks which codes are suggested, how they rank and
  // that no extra one slipped in.
  static QStringList codigos(const QList<RtcSugestaoClassificacao>& l) {
    QStringList out;
    for (const auto& s : l) out << s.oficial.cclassTrib;
    return out;
  }
  // GoogleTest builds a new fixture object for each test, so every test starts with an empty
  // folder and no downloaded base left by an earlier one.
  QTemporaryDir dir_;
};

// The value is first taken to eight decimals and only then to a whole cent, with an exact half
// going to the even side. So 2.4999999999 becomes 2.5 and then 2, where rounding halves upwards
// would give 3.
TEST(ReformaArredondamento, HalvesGoToTheEvenNeighbourAfterEightDecimals) {
  // Values are already in cents. The negative pair shows that ties go to the even neighbour and
  // not towards zero: -2.5 gives -2, but -3.5 gives -4.
  const struct {
    double valor;
    qint64 esperado;
  } casos[] = {{12.5, 12}, {13.5, 14}, {-2.5, -2}, {2.4999999999, 2}, {1.25, 1}, {0.5, 0}, {1.5, 2},
               {7.155, 7},  {0.795, 1}, {-3.5, -4}, {2.51, 3}};
  for (const auto& c : casos) EXPECT_EQ(RtcClassificacaoService::arredondarCentavos(c.valor), c.esperado) << c.valor;
  const RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
  // The rate is a percentage and the base is in cents: 1500 × 0.9 / 100 = 13.5. As 0.9 has no
  // exact binary form, the eight-decimal step matters for recognising such a product as a tie.
  EXPECT_EQ(rtc.calcularTributoCentavos(1500, 0.9), 14);  // 13.5 -> 14
  EXPECT_EQ(rtc.calcularTributoCentavos(500, 0.9), 4);    // 4.5 -> 4
  EXPECT_EQ(rtc.calcularTributoCentavos(0, 0.9), 0);
  // Plain rounding of -0.9 would give -1, so the 0 shows that a negative base yields no tax
  // instead of a negative one.
  EXPECT_EQ(rtc.calcularTributoCentavos(-100, 0.9), 0);
  EXPECT_EQ(rtc.calcularTributoCentavos(1500, 0), 0);
}

TEST(ReformaEscolhaDaBase, ByDateThenByTheDigitsOfTheVersion) {
  const QString embutida = baseJson("2026-01-01", "2026.01", "embutida");
  const struct {
    // No value and an empty string are separate cases, and both must lose to the built-in base.
    std::optional<QString> baixada;
    bool baixadaVence;
  } casos[] = {
      {std::nullopt, false},
      {QString(), false},
      {baseJson("2026-02-01", "1"), true},           // a later date wins whatever its version
      {baseJson("2025-12-01", "2027.99"), false},    // an earlier date loses
      {baseJson("2026-01-01", "2026.01"), true},     // the same date and version: the downloaded one
      {baseJson("2026-01-01", "202601"), true},      // only the digits count
      {baseJson("2026-01-01", "2026.02"), true},
      {baseJson("2026-01-01", "2025.12"), false},
      {baseJson(nullptr, "9999"), false},            // no date counts as ""
      {QStringLiteral("{não é JSON"), false},
      {QStringLiteral("[1, 2]"), false},
  };
  for (const auto& c : casos) {
    // The dates decide first, and the versions count only when the dates are equal. For the
    // version the dots drop out: 2026.02 is read as 202602 and beats 202601, while 2025.12 is read
    // as 202512 and loses. Text that is not a JSON object loses whatever it holds, even a valid
    // array.
    const QString escolhida = RtcClassificacaoService::escolherBaseMaisNova(embutida, c.baixada);
    EXPECT_EQ(escolhida == embutida, !c.baixadaVence) << c.baixada.value_or(QStringLiteral("<nenhuma>")).toStdString();
  }
}

TEST_F(ReformaBaseOficial, ADownloadedBaseThatIsNotJsonLeavesTheBuiltInOneLoaded) {
  const QString embutida = dir_.filePath(QStringLiteral("embutida.json"));
  QFile f(embutida);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kBaseTeste);
  // Closing flushes the buffered text to disk; the service opens the file by its path later, so it
  // must be complete by then.
  f.close();
  RtcClassificacaoService::definirArquivoBaseEmbutida(embutida);

  // The text breaks off before its closing brace, so it does not parse and its version 2099 must
  // not be taken.
  FiscalTabelasLocais::gravar(QStringLiteral("rtc"), QStringLiteral("{\"versao_base\": \"2099\", corrompido"));
  rtc().recarregar();
  EXPECT_TRUE(rtc().carregado());
  EXPECT_EQ(rtc().versaoBase(), QStringLiteral("2026.03"));

  // a newer downloaded base is the one loaded
  QJsonObject nova = QJsonDocument::fromJson(kBaseTeste).object();
  // Only the date and version differ from the built-in text, so these two fields alone decide
  // which base is loaded.
  nova.insert(QStringLiteral("data_base"), QStringLiteral("2026-05-01"));
  nova.insert(QStringLiteral("versao_base"), QStringLiteral("2026.05"));
  FiscalTabelasLocais::gravar(QStringLiteral("rtc"), QString::fromUtf8(QJsonDocument(nova).toJson()));
  rtc().recarregar();
  EXPECT_EQ(rtc().versaoBase(), QStringLiteral("2026.05"));
  EXPECT_EQ(rtc().dataBase(), QStringLiteral("2026-05-01"));
}

// Start and end days both belong to the period: 200034 gives 60 on the last day of its first entry
// and 50 on the next day, when the second entry begins.
TEST_F(ReformaBaseOficial, LookUpsFollowTheValidityOfEachEntryAndRow) {
  EXPECT_EQ(rtc().buscar(QStringLiteral("200034"), emDia("2026-06-30"))->reducaoCbs, 60);
  EXPECT_EQ(rtc().buscar(QStringLiteral("200034"), emDia("2026-07-01"))->reducaoCbs, 50);
  EXPECT_EQ(rtc().buscar(QStringLiteral("1"), emDia("2026-03-01"))->cclassTrib, QStringLiteral("000001"));  // padded
  EXPECT_FALSE(rtc().buscar(QStringLiteral("999999"), emDia("2026-03-01")));

  // One result gathers the rows of all three taxes in force that day. The municipal tax has no
  // 2026 row, so its rate reads 0.0 and the result as a whole still exists.
  const auto r2026 = rtc().aliquotasEm(emDia("2026-12-31"));
  ASSERT_TRUE(r2026);
  EXPECT_DOUBLE_EQ(r2026->cbs, 0.9);
  EXPECT_DOUBLE_EQ(r2026->ibsUf, 0.1);
  EXPECT_DOUBLE_EQ(r2026->ibsMun, 0.0);
  // A null end leaves a row open, so the 2027 rows apply from their first day onwards.
  const auto r2027 = rtc().aliquotasEm(emDia("2027-01-01"));
  ASSERT_TRUE(r2027);
  EXPECT_DOUBLE_EQ(r2027->cbs, 8.8);
  EXPECT_DOUBLE_EQ(r2027->ibsMun, 0.05);
  // Before the earliest row there is no result at all, which callers must tell apart from rates of
  // zero.
  EXPECT_FALSE(rtc().aliquotasEm(emDia("2025-12-31")));

  // without rows of its own the built-in 2026 row answers, and nothing after it
  rtc().carregarDeJson(QStringLiteral(R"({"cclass_trib": [], "regras_ncm": [], "excecoes_ncm": []})"));
  EXPECT_DOUBLE_EQ(rtc().aliquotasEm(emDia("2026-12-31"))->cbs, 0.9);
  EXPECT_FALSE(rtc().aliquotasEm(emDia("2027-01-01")));
  // and the built-in CST list
  EXPECT_FALSE(rtc().cstOficial(QStringLiteral("410"))->gIbsCbs);
  EXPECT_TRUE(rtc().cstOficial(QStringLiteral("620"))->gMono);
  // A CST is matched as written: "41" is not completed to 410, whereas the classification code "1"
  // above was padded to six digits.
  EXPECT_FALSE(rtc().cstOficial(QStringLiteral("41")));
}

TEST_F(ReformaBaseOficial, SuggestionsWalkTheLongestPrefixFirstAndTheirExceptions) {
  const QDateTime dia = emDia("2026-03-01");
  // 1006.30 has two annex rules: the larger reduction first, the full taxation last
  const auto arroz = rtc().sugerirParaNcm(QStringLiteral("1006.30.21"), dia);
  EXPECT_EQ(codigos(arroz), (QStringList{"200003", "200034", "000001"}));
  // The reason is assembled from the rule: annex, item if given, and the rule's text after a dash.
  // The next rule has no text, so its reason ends at the law, and its item "2" prints just like
  // the numeric 1.
  EXPECT_EQ(arroz[0].motivo, QStringLiteral("Alíquota zero (redução de 100%): Anexo I, item 1 da LC 214/2025 — Arroz"));
  EXPECT_EQ(arroz[1].motivo, QStringLiteral("Redução de 60%: Anexo VII, item 2 da LC 214/2025"));
  EXPECT_EQ(arroz[2].motivo,
            QStringLiteral("Use a tributação integral se o produto não se enquadrar no anexo indicado."));
  EXPECT_EQ(codigos(rtc().sugerirParaNcm(QStringLiteral("07011000"), dia)), QStringList{"000001"});  // excepted
  // It shares the prefix 0701 with the excepted code, but the exception names the full eight
  // digits, so rule 4 still holds for this one.
  EXPECT_EQ(codigos(rtc().sugerirParaNcm(QStringLiteral("07019000"), dia)), (QStringList{"200003", "000001"}));
  // an exception that carries an end is not read: its rule still applies
  EXPECT_EQ(codigos(rtc().sugerirParaNcm(QStringLiteral("07020000"), dia)), (QStringList{"200003", "000001"}));
  const auto umDigito = rtc().sugerirParaNcm(QStringLiteral("1"), dia);
  // Fatal on purpose, since the next check reads element 0. A single digit reaches no rule prefix,
  // and the reason then differs from the one given when an annex rule was found.
  ASSERT_EQ(codigos(umDigito), QStringList{"000001"});
  EXPECT_EQ(umDigito[0].motivo,
            QStringLiteral("O NCM não aparece em nenhum anexo de redução da LC 214/2025: tributação integral."));
}

// The checks run from the code outwards: is it given, does it exist, does its CST match, does its
// list hold the product code. A contradiction is an error; full taxation on a product that might
// qualify for a reduction is only a warning.
TEST_F(ReformaBaseOficial, ValidationNamesWhatIsWrongWithTheClassification) {
  const struct {
    const char* cclass;
    const char* cst;
    const char* ncm;
    RtcNivelValidacao nivel;
    const char* mensagem;
  } casos[] = {
      {"", "000", "10063021", RtcNivelValidacao::erro, "Informe a classificação tributária (cClassTrib) do IBS/CBS."},
      {"123456", "000", "", RtcNivelValidacao::erro,
       "A cClassTrib 123456 não existe na tabela oficial vigente (base 2026.03)."},
      {"200003", "000", "10063021", RtcNivelValidacao::erro,
       "A cClassTrib 200003 pertence ao CST 200, mas o cadastro está com CST 000."},
      {"200003", "200", "22021000", RtcNivelValidacao::erro,
       "O NCM 22021000 não consta na lista oficial da cClassTrib 200003 (alíquota zero (redução de 100%)). A nota "
       "pode ser rejeitada."},
      {"000001", "0", "1006.30.21", RtcNivelValidacao::aviso,
       "Este NCM pode ter alíquota zero (redução de 100%) (Anexo I, item 1 da LC 214/2025). Confira se o produto se "
       "enquadra."},
      {"200003", "200", "1006.30.21", RtcNivelValidacao::ok,
       "Classificação conforme a tabela oficial (alíquota zero (redução de 100%))."},
      {"410999", "410", "22021000", RtcNivelValidacao::ok,
       "Classificação conforme a tabela oficial (sem ibs/cbs no documento (cst 410))."},
  };
  // The CST "0" is accepted as 000, and dotted product codes work as well. Code 410999 passes with
  // any product because no annex rule names it, so there is no list to check against.
  for (const auto& c : casos) {
    const RtcValidacaoClassificacao v = rtc().validar(QString::fromLatin1(c.cclass), QString::fromLatin1(c.cst),
                                                      QString::fromLatin1(c.ncm));
    EXPECT_EQ(v.nivel, c.nivel) << c.cclass << " " << c.ncm;
    // The messages hold accented letters and must be decoded as UTF-8, while the codes above are
    // plain ASCII.
    EXPECT_EQ(v.mensagem, QString::fromUtf8(c.mensagem)) << c.cclass << " " << c.ncm;
  }
  // before any base: the authority is named
  rtc().carregarDeJson(QStringLiteral(R"({"cclass_trib": [], "regras_ncm": [], "excecoes_ncm": []})"));
  // The load just before carried no version, and the 2026.03 of the earlier base is gone from the
  // message: a successful load replaces the version along with the tables.
  EXPECT_EQ(rtc().validar(QStringLiteral("000001"), QStringLiteral("000"), {}).mensagem,
            QStringLiteral("A cClassTrib 000001 não existe na tabela oficial vigente (Receita Federal)."));
}

// A faulty base fails the load and leaves the loaded one whole.
TEST_F(ReformaBaseOficial, ABaseMissingARequiredListOrKeyFailsTheLoadAndKeepsTheLoadedOne) {
  // Four ways to fail: a required list left out, an entry without its code, a rule id that is not
  // a number, and text that is not JSON. The first also carries a valid entry 999999 and version
  // 9, so storing anything before the whole text is checked would show up below.
  for (const char* ruim : {R"({"versao_base": "9", "cclass_trib": [{"cclass_trib": "999999", "cst": "000"}],
                               "regras_ncm": []})",
                           R"({"cclass_trib": [{"cst": "000"}], "regras_ncm": [], "excecoes_ncm": []})",
                           R"({"cclass_trib": [], "regras_ncm": [{"id": "x", "ncm": "1", "cclass_trib": "1"}],
                               "excecoes_ncm": []})",
                           "nem JSON"}) {
    EXPECT_ANY_THROW(rtc().carregarDeJson(QString::fromUtf8(ruim))) << ruim;
    EXPECT_EQ(rtc().versaoBase(), QStringLiteral("2026.03")) << ruim;
    EXPECT_TRUE(rtc().buscar(QStringLiteral("200003"), emDia("2026-03-01"))) << ruim;
    EXPECT_FALSE(rtc().buscar(QStringLiteral("999999"), emDia("2026-03-01"))) << ruim;
    // Two rules, 1006 and 1006.30, cover this product. Still finding both shows that the rule
    // index survived too, not just the code table.
    EXPECT_EQ(rtc().regrasDoNcm(QStringLiteral("10063021"), emDia("2026-03-01")).size(), 2) << ruim;
  }
}

// The base the program ships: it loads, names its source and date, and every annex rule points
// to a code of its own table with a CST of its own list.
TEST_F(ReformaBaseOficial, TheShippedBaseIsWholeAndSuggestsTheBasicBasket) {
  RtcClassificacaoService::definirArquivoBaseEmbutida(QStringLiteral(BALCORA_SOURCE_DIR
                                                                     "/assets/fiscal/rtc_tabelas_oficiais.json"));
  // The temporary folder holds no downloaded base at this point, so the reload takes the shipped
  // file and replaces the small base from SetUp.
  rtc().recarregar();
  EXPECT_FALSE(rtc().versaoBase().isEmpty());
  EXPECT_FALSE(rtc().dataBase().isEmpty());

  // The file is parsed a second time here because the checks below walk its raw lists,
  // independently of how the service stores them.
  QFile f(RtcClassificacaoService::arquivoBaseEmbutida());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  // Also guards the loops below: text that does not parse yields an empty object, whose lists
  // would be walked zero times without a single failure.
  EXPECT_FALSE(o.value(QStringLiteral("fonte")).toString().isEmpty());
  QSet<QString> csts;
  for (const auto& c : o.value(QStringLiteral("cst")).toArray()) csts << c.toObject().value("cst").toString();
  const QDateTime dia = emDia("2026-03-01");
  for (const auto& c : o.value(QStringLiteral("cclass_trib")).toArray()) {
    const QString codigo = c.toObject().value("cclass_trib").toString();
    // A code is six characters long and begins with its three-character CST, as in 200003 under
    // CST 200.
    EXPECT_EQ(codigo.size(), 6) << codigo.toStdString();
    EXPECT_TRUE(csts.contains(c.toObject().value("cst").toString())) << codigo.toStdString();
    EXPECT_TRUE(codigo.startsWith(c.toObject().value("cst").toString())) << codigo.toStdString();
  }
  // Each rule must lead to a code in force on the chosen day, otherwise a suggestion would have no
  // entry to show.
  for (const auto& r : o.value(QStringLiteral("regras_ncm")).toArray())
    EXPECT_TRUE(rtc().buscar(r.toObject().value("cclass_trib").toString(), dia))
        << r.toObject().value("ncm").toString().toStdString();

  EXPECT_EQ(rtc().sugerirParaNcm(QStringLiteral("1006.30.21"), dia).first().oficial.cclassTrib,
            QStringLiteral("200003"));
  // Full taxation in first place means that no annex rule applied, since any reduction would rank
  // ahead of it.
  EXPECT_EQ(rtc().sugerirParaNcm(QStringLiteral("2202.10.00"), dia).first().oficial.cclassTrib,
            QStringLiteral("000001"));
  EXPECT_EQ(rtc().validar(QStringLiteral("000001"), QStringLiteral("000"), QStringLiteral("22021000")).nivel,
            RtcNivelValidacao::ok);
}

}  // namespace
