// Approximate taxes per NCM and state, for an item and for a whole document, and the sentence
// of the complementary information; and the local folder of downloaded fiscal tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "models/fiscal_documento_model.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"

namespace {

// Points the shared service at a company state the test controls. The lambda captures this and
// reads ufDaEmpresa whenever it is called, so a test can change the company's state halfway
// through. TearDown has to remove it, because the service outlives the fixture and the lambda
// would keep a dangling pointer.
class TributosAproximados : public ::testing::Test {
 protected:
  void SetUp() override {
    ufDaEmpresa = QStringLiteral("SP");
    ibpt().definirUfEmpresa([this] { return ufDaEmpresa; });
  }
  void TearDown() override {
    ibpt().definirUfEmpresa({});
    // Rates installed by one test would otherwise reach the next one through the same instance.
    ibpt().definirAliquotasIcmsUf({});
  }
  static FiscalIbptService& ibpt() { return FiscalIbptService::instance(); }
  // valor is the gross total in centavos. Discount and surcharge keep the model's defaults until a
  // test sets them.
  static FiscalDocumentoItemModel item(const char* ncm, qint64 valor, const char* origem = "0") {
    FiscalDocumentoItemModel i;
    i.ncm = QString::fromLatin1(ncm);
    i.valorTotalBrutoCentavos = valor;
    i.origem = QString::fromLatin1(origem);
    return i;
  }
  QString ufDaEmpresa;
};

TEST_F(TributosAproximados, EachNcmTakesItsOwnHeadingOrTheGeneralEntry) {
  // Rates are percentages. The NCM comes back as digits only: a short one is not padded (99 stays
  // 99) and an empty one becomes 00000000. The state is trimmed and matched in either case, so "
  // ba " gets 20.5. Sharing the digits 220 with 2201 is not enough for 2209, which gets the
  // general 18.0 for imports instead of 15.45.
  const struct {
    const char* ncm;
    const char* uf;
    const char* ncmRespondido;
    const char* descricao;
    double nacional, importados, estadual;
  } casos[] = {
      {"2201.10.00", "SP", "22011000", "Águas minerais potáveis", 13.45, 15.45, 18.0},
      {"2201.10.00", "AM", "22011000", "Águas minerais potáveis", 13.45, 15.45, 18.0},  // the heading's own state rate
      {"3004.90.99", "SP", "30049099", "Medicamentos em doses (comprimidos, xaropes)", 13.45, 15.0, 17.0},
      // no heading of its own: the general entry, never a neighbour's rates
      {"2209.00.00", "SP", "22090000", "Mercadoria em geral (estimativa genérica)", 13.45, 18.0, 18.0},
      {"3006.99.99", " ba ", "30069999", "Mercadoria em geral (estimativa genérica)", 13.45, 18.0, 20.5},
      {"99", "MA", "99", "Mercadoria em geral (estimativa genérica)", 13.45, 18.0, 22.0},
      {"", "PR", "00000000", "Mercadoria em geral (estimativa genérica)", 13.45, 18.0, 19.5},
      {"", "", "00000000", "Mercadoria em geral (estimativa genérica)", 13.45, 18.0, 18.0},  // the company's SP
  };
  for (const auto& c : casos) {
    const FiscalIbptAliquota a = ibpt().obterAliquota(QString::fromLatin1(c.ncm), QString::fromLatin1(c.uf));
    EXPECT_EQ(a.ncm, QString::fromLatin1(c.ncmRespondido)) << c.ncm;
    // The descriptions hold accents, so they are decoded as UTF-8; fromLatin1 would garble them
    // and the comparison would fail.
    EXPECT_EQ(a.descricao, QString::fromUtf8(c.descricao)) << c.ncm;
    EXPECT_DOUBLE_EQ(a.nacionalFederal, c.nacional) << c.ncm;
    EXPECT_DOUBLE_EQ(a.importadosFederal, c.importados) << c.ncm;
    EXPECT_DOUBLE_EQ(a.estadual, c.estadual) << c.ncm << " " << c.uf;
    EXPECT_DOUBLE_EQ(a.municipal, 0) << c.ncm;
    EXPECT_FALSE(a.estadualAusente) << c.ncm;
    // the built-in figures never pass for an IBPT release
    EXPECT_FALSE(a.fonte.contains(QStringLiteral("IBPT/")));
    EXPECT_EQ(a.versao, QStringLiteral("(sem tabela IBPT)"));
  }
  EXPECT_EQ(ibpt().obterAliquota(QStringLiteral("2209.00.00")).estadual, 18.0);  // no state given: the company's

  // a state still unknown: no state rate, reported
  ufDaEmpresa.clear();
  // No state in the call and none from the company leaves nothing to fall back on. The rate is
  // then 0, and estadualAusente tells this from a state whose rate really is zero. An unknown code
  // such as XX raises the same flag.
  const FiscalIbptAliquota semUf = ibpt().obterAliquota(QStringLiteral("2209.00.00"), QString());
  EXPECT_DOUBLE_EQ(semUf.estadual, 0);
  EXPECT_TRUE(semUf.estadualAusente);
  EXPECT_TRUE(ibpt().obterAliquota(QStringLiteral("22090000"), QStringLiteral("XX")).estadualAusente);
  EXPECT_FALSE(ibpt().aliquotaIcmsUf(QStringLiteral("XX")));

  // a downloaded per-state table replaces the built-in rate, whole
  ibpt().definirAliquotasIcmsUf({{QStringLiteral("sp"), 19.5}});
  EXPECT_EQ(ibpt().aliquotaIcmsUf(QStringLiteral("SP")), std::optional<double>(19.5));
  EXPECT_EQ(ibpt().aliquotaIcmsUf(QStringLiteral("RJ")), std::optional<double>(20.0));
}

TEST_F(TributosAproximados, ItemsUseTheImportedRateForForeignOriginsAndRoundHalvesUp) {
  // Origins 1, 2, 6 and 7 take the imported rate, 15.45 % of 10,000 centavos = 1545. Origins 0, 3,
  // 4, 5 and 8 take the national one, 13.45 % = 1345. The state share does not depend on the
  // origin: 18 % = 1800 in each row.
  const struct {
    const char* origem;
    qint64 federal;
  } casos[] = {{"0", 1345}, {"1", 1545}, {"2", 1545}, {"3", 1345}, {"4", 1345},
               {"5", 1345}, {"6", 1545}, {"7", 1545}, {"8", 1345}};
  for (const auto& c : casos) {
    const FiscalIbptItemResultado r = ibpt().calcularTributosItem(QStringLiteral("22011000"), 3,
                                                                  QString::fromLatin1(c.origem), QStringLiteral("SP"),
                                                                  10000);
    EXPECT_EQ(r.federalCentavos, c.federal) << c.origem;
    EXPECT_EQ(r.estadualCentavos, 1800);
    EXPECT_EQ(r.municipalCentavos, 0);
    EXPECT_EQ(r.numeroItem, 3);
  }
  // 13.45 % of 1,890 is 254.205: the half goes away from zero
  EXPECT_EQ(ibpt().calcularTributosItem(QStringLiteral("09012100"), 1, QStringLiteral("0"), QStringLiteral("SP"), 1890)
                .federalCentavos,
            254);
  // 134.5 is a true half, so this case settles the direction: rounding halves to even would give
  // 134.
  EXPECT_EQ(ibpt().calcularTributosItem(QStringLiteral("09012100"), 1, QStringLiteral("0"), QStringLiteral("SP"), 1000)
                .federalCentavos,
            135);  // 134.5 -> 135
}

TEST_F(TributosAproximados, ADocumentSumsItsItemsAndWritesTheSentence) {
  FiscalDocumentoModel d;
  d.itens = {item("2201.10.00", 1000), item("22090000", 2000, "2")};
  // Tax is taken on the item after discount and surcharge: 2000 - 200 + 100 = 1900. Its origin 2
  // selects the imported rate, and 2209 has no heading, so that rate is the general 18 %.
  d.itens[1].valorDescontoCentavos = 200;
  d.itens[1].valorAcrescimoCentavos = 100;
  const FiscalIbptResultado r = ibpt().calcularTributosDocumento(d, QStringLiteral("SP"));
  // 1000: 134.5 -> 135 federal, 180 state; 1900 imported: 342 federal, 342 state
  EXPECT_EQ(r.federalCentavos, 135 + 342);
  EXPECT_EQ(r.estadualCentavos, 180 + 342);
  EXPECT_EQ(r.municipalCentavos, 0);
  EXPECT_EQ(r.totalCentavos, 999);
  // The base is the net value of the items, 1000 + 1900 = 2900, as no total is set on the
  // document. 999 / 2900 is 34.448 %, written as 34.45 with a point, while the money amounts take
  // a comma.
  EXPECT_NEAR(r.percentual, 999.0 / 2900.0 * 100.0, 1e-9);
  EXPECT_EQ(r.textoInfCpl(),
            QStringLiteral("Trib aprox R$ 9,99 (34.45%) Fed R$ 4,77, Est R$ 5,22, Mun R$ 0,00. Fonte: Estimativa "
                           "propria por NCM (sem tabela IBPT)."));

  // a blank state is the company's
  ufDaEmpresa = QStringLiteral("MA");
  // Only the second item moves, from 342 to 418. Heading 2201 brings its own 18 % whatever the
  // state, so the first stays at 180.
  EXPECT_EQ(ibpt().calcularTributosDocumento(d, QString()).estadualCentavos, 180 + 418);  // 22 % of 1900

  // items worth nothing take the document total; nothing at all reports 0 %
  FiscalDocumentoModel zero;
  zero.itens = {item("22011000", 0)};
  zero.valorTotalCentavos = 500;
  EXPECT_DOUBLE_EQ(ibpt().calcularTributosDocumento(zero, QStringLiteral("SP")).percentual, 0);
  // With items and total both at zero there is no base to divide by; the result must be 0, not
  // NaN.
  zero.valorTotalCentavos = 0;
  EXPECT_DOUBLE_EQ(ibpt().calcularTributosDocumento(zero, QStringLiteral("SP")).percentual, 0);

  // without items: the general entry on the total, or the sum of its rates when there is none
  FiscalDocumentoModel semItens;
  semItens.valorProdutosCentavos = 10000;
  const FiscalIbptResultado g = ibpt().calcularTributosDocumento(semItens, QStringLiteral("SP"));
  EXPECT_EQ(g.federalCentavos, 1345);
  EXPECT_EQ(g.estadualCentavos, 1800);
  semItens.valorProdutosCentavos = 0;
  // With no items and no value the percentage is the sum of the rates, 31.45, unlike the document
  // above, which has an item worth nothing and reports 0.
  EXPECT_DOUBLE_EQ(ibpt().calcularTributosDocumento(semItens, QStringLiteral("SP")).percentual, 13.45 + 18.0);
}

// ---- the local tables folder ------------------------------------------------------------

class TabelasLocais : public ::testing::Test {
 protected:
  void SetUp() override {
    // When this fails, GoogleTest skips the test body, so nothing is written under a path built
    // from an invalid directory.
    ASSERT_TRUE(dir_.isValid());
    // filePath only composes the path. The folders do not exist yet, which lets the first test see
    // them being created.
    pasta = dir_.filePath(QStringLiteral("dados/a/b/fiscal_tabelas"));
    FiscalTabelasLocais::definirPasta(pasta);
  }
  // The folder is static state, so it is reset before dir_ deletes the directory; a later test
  // would otherwise inherit a path that is gone.
  void TearDown() override { FiscalTabelasLocais::definirPasta({}); }
  QTemporaryDir dir_;
  QString pasta;
};

TEST_F(TabelasLocais, WritingReplacesTheFileWholeOwnerOnlyWithoutLeftovers) {
  EXPECT_FALSE(FiscalTabelasLocais::ler(QStringLiteral("rtc")));
  EXPECT_TRUE(QFileInfo(pasta).isDir());  // made with its parents on first use
  FiscalTabelasLocais::gravar(QStringLiteral("rtc"), QStringLiteral("{\"versao_base\": \"1\"}"));
  // The second text replaces the first entirely, and its accents must survive the round trip to
  // disk.
  FiscalTabelasLocais::gravar(QStringLiteral("rtc"), QStringLiteral("{\"versao_base\": \"2\", \"nome\": \"ção\"}"));
  EXPECT_EQ(FiscalTabelasLocais::ler(QStringLiteral("rtc")),
            std::optional<QString>(QStringLiteral("{\"versao_base\": \"2\", \"nome\": \"ção\"}")));
  // Hidden and system files are listed too, so a temporary file left behind by a write would
  // appear beside rtc.json.
  EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"rtc.json"});
  // 0600 in a 0700 folder
  const auto grupoEOutros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  const auto modoArquivo = QFileInfo(pasta + QStringLiteral("/rtc.json")).permissions();
  EXPECT_TRUE(modoArquivo.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_FALSE(modoArquivo & (grupoEOutros | QFileDevice::ExeOwner));
  const auto modoPasta = QFileInfo(pasta).permissions();
  // A folder needs the owner's execute bit, which the file must not have: without it the owner
  // could not open what is inside.
  EXPECT_TRUE(modoPasta.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  EXPECT_FALSE(modoPasta & grupoEOutros);
  // a name that would leave the folder is refused
  EXPECT_ANY_THROW(FiscalTabelasLocais::gravar(QStringLiteral("../fora"), QStringLiteral("x")));
  // Reading refuses the same name quietly, with an empty result, where writing throws.
  EXPECT_FALSE(FiscalTabelasLocais::ler(QStringLiteral("../fora")));
}

TEST_F(TabelasLocais, TheRecordOfAppliedTablesIsEmptyUnlessItIsAnObject) {
  EXPECT_TRUE(FiscalTabelasLocais::lerEstado().isEmpty());
  // An empty file, an array, broken JSON and a bare string: each must read as an empty record,
  // without an exception. The record is saved with the same gravar as the tables, under the name
  // _estado.
  for (const char* ruim : {"", "[1, 2]", "{quebrado", "\"texto\""}) {
    FiscalTabelasLocais::gravar(QStringLiteral("_estado"), QString::fromLatin1(ruim));
    EXPECT_TRUE(FiscalTabelasLocais::lerEstado().isEmpty()) << ruim;
  }
  FiscalTabelasLocais::gravar(QStringLiteral("_estado"),
                              QStringLiteral(R"({"rtc": {"sha256": "ab", "versao": "3", "aplicado_em": "x"}})"));
  EXPECT_EQ(FiscalTabelasLocais::lerEstado().value(QStringLiteral("rtc")).toMap().value(QStringLiteral("versao")),
            QStringLiteral("3"));
}

}  // namespace
