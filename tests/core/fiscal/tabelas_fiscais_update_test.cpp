// The fiscal tables update against the central server's stand-in: what is downloaded, what is
// checked before it is applied, and what stays when a table is refused.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_helper.h"
#include "doubles/central_server_fiscal_tabelas.h"
#include "doubles/central_server_processo.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/fiscal_tabelas_update_service.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "services/fiscal/tabelas/fiscal_tabelas_locais.h"
#include "support/banco_modelo.h"
#include "test_paths.h"

namespace {

// Gives 64 lower-case hex digits, the only form the index test below shows being taken: the same
// length in capitals counts as not published.
QString sha(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); }

// estados must be from 0 to 27, the length of the list. The first ones are used, so 26 leaves out
// only TO. The states are written in lower case while the tests ask for "SP" and "AC", so the
// reader has to bring them to one form.
QByteArray icmsUf(int estados, double aliquota = 18) {
  static const char* ufs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                              "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  QJsonArray a;
  for (int i = 0; i < estados; ++i) a.append(QJsonObject{{"uf", QString::fromLatin1(ufs[i]).toLower()}, {"aliquota", aliquota}});
  // ignored: rate 0, negative, 40, a three-letter state
  a.append(QJsonObject{{"uf", "TO"}, {"aliquota", 0}});
  // None of these extra rows may count as a state. With 26 real ones the expected message says 26,
  // so a single one let through, the TO at rate 0 included, would turn it into 27.
  a.append(QJsonObject{{"uf", "XX"}, {"aliquota", -1}});
  a.append(QJsonObject{{"uf", "YY"}, {"aliquota", 40}});
  a.append(QJsonObject{{"uf", "ABC"}, {"aliquota", 17}});
  return QJsonDocument(QJsonObject{{"aliquotas", a}}).toJson(QJsonDocument::Compact);
}

// Builds a classification base that is accepted as it stands with 500 rules and the exceptions
// list. Each parameter spoils one requirement: an empty version, no list, or fewer rules.
QByteArray rtc(const char* versao, bool comExcecoes, int regras = 500) {
  QJsonArray classes, csts, regrasNcm;
  for (int i = 0; i < 100; ++i)
    classes.append(QJsonObject{{"cclass_trib", QStringLiteral("%1").arg(200000 + i)}, {"cst", "200"}, {"reducao_cbs", 60}});
  classes.append(QJsonObject{{"cclass_trib", "000001"}, {"cst", "000"}});
  // The codes are padded to three digits with zeros, from "000" for i = 0 to "090" for i = 9.
  for (int i = 0; i < 10; ++i) csts.append(QJsonObject{{"cst", QStringLiteral("%1").arg(i * 10, 3, 10, QLatin1Char('0'))}, {"g_ibscbs", true}});
  // Each rule gets its own four-digit NCM, 1000 to 1499 by default, and points to 200001, which is
  // among the classes above.
  for (int i = 0; i < regras; ++i)
    regrasNcm.append(QJsonObject{{"id", i + 1}, {"ncm", QStringLiteral("%1").arg(1000 + i)}, {"cclass_trib", "200001"}});
  QJsonObject o{{"versao_base", QString::fromLatin1(versao)},
                {"data_base", "2026-09-01"},
                {"cclass_trib", classes},
                {"cst", csts},
                {"regras_ncm", regrasNcm},
                {"aliquotas_referencia", QJsonArray{QJsonObject{{"inicio", "2026-01-01"}, {"tributo", "CBS"}, {"aliquota", 0.9}}}}};
  // The key alone makes the difference: an empty list is accepted, while a base without the key is
  // refused as incomplete.
  if (comExcecoes) o.insert("excecoes_ncm", QJsonArray{});
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The server is started once for the whole suite, while the local folder belongs to each test, so
// no test finds a table that another one downloaded.
class TabelasFiscaisUpdate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    servidor_ = new CentralServerProcesso(dir_->filePath(QStringLiteral("central.db")));
    servidor_->iniciar();
  }
  static void TearDownTestSuite() {
    // The server goes first because its database lies in the folder removed next.
    delete servidor_;
    delete dir_;
  }
  // The order matters: the empty local folder and the shipped base are set before recarregar, so
  // the reload finds no downloaded table and starts from the shipped one. The ICMS rates are
  // cleared because the service keeps them in memory between tests.
  void SetUp() override {
    ASSERT_TRUE(local_.isValid());
    FiscalTabelasLocais::definirPasta(local_.filePath(QStringLiteral("fiscal_tabelas")));
    RtcClassificacaoService::definirArquivoBaseEmbutida(QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal/rtc_tabelas_oficiais.json"));
    RtcClassificacaoService::instance().recarregar();
    svc().definirBaseUrl(servidor_->baseUrl());
    FiscalIbptService::instance().definirAliquotasIcmsUf({});
  }
  // These settings belong to shared instances and statics that live on after the test, so each is
  // put back to empty.
  void TearDown() override {
    svc().definirBaseUrl({});
    FiscalTabelasLocais::definirPasta({});
    RtcClassificacaoService::definirArquivoBaseEmbutida({});
    FiscalIbptService::instance().definirAliquotasIcmsUf({});
  }
  static FiscalTabelasUpdateService& svc() { return FiscalTabelasUpdateService::instance(); }

  // The index announces each table with the hash of `conteudo` (or the hash given).
  struct Publicada {
    QString nome;
    QByteArray conteudo;
    QString versao;
    QString shaAnunciado;  // empty: the content's
  };
  static void publicar(const QList<Publicada>& tabelas) {
    QJsonObject idx;
    QMap<QString, QByteArray> arquivos;
    for (const Publicada& t : tabelas) {
      // The name is the table's, a dash and the first 16 digits of the real hash, even when
      // another hash is announced. The download then works and a wrong announcement is only found
      // when the content is checked.
      const QString arquivo = t.nome + QLatin1Char('-') + sha(t.conteudo).left(16) + QStringLiteral(".json.gz");
      // The hash is that of the plain content, while the file served is its gzip form, so the
      // check has to come after decompression. The total of 27 is the same for all tables; the NCM
      // one below is applied with 9000 rows all the same.
      idx.insert(t.nome, QJsonObject{{"versao", t.versao},
                                     {"sha256", t.shaAnunciado.isEmpty() ? sha(t.conteudo) : t.shaAnunciado},
                                     {"arquivo", arquivo},
                                     {"fonte", "Servidor central"},
                                     {"total_registros", 27}});
      arquivos.insert(arquivo, gzipTeste(t.conteudo));
    }
    servidor_->publicarTabelasFiscais(QJsonDocument(QJsonObject{{"tabelas", idx}}).toJson(), arquivos);
  }

  QTemporaryDir local_;
  static QTemporaryDir* dir_;
  static CentralServerProcesso* servidor_;
};

// Static members need a definition outside the class. Both stay null until SetUpTestSuite creates
// the objects.
QTemporaryDir* TabelasFiscaisUpdate::dir_ = nullptr;
CentralServerProcesso* TabelasFiscaisUpdate::servidor_ = nullptr;

TEST_F(TabelasFiscaisUpdate, AVerifiedTableIsAppliedOnceAndThenUpToDate) {
  const QByteArray icms = icmsUf(27, 19.5);
  publicar({{QStringLiteral("icms_uf"), icms, QStringLiteral("2026.03"), {}}});
  auto r = svc().verificar();
  EXPECT_EQ(r.value(QStringLiteral("icms_uf")), QStringLiteral("atualizada para 2026.03"));
  EXPECT_EQ(r.value(QStringLiteral("rtc")), QStringLiteral("não publicada"));
  EXPECT_EQ(r.value(QStringLiteral("ncm")), QStringLiteral("não publicada"));
  EXPECT_EQ(FiscalTabelasLocais::ler(QStringLiteral("icms_uf")), QString::fromUtf8(icms));
  EXPECT_EQ(FiscalIbptService::instance().aliquotaIcmsUf(QStringLiteral("SP")), 19.5);
  const QVariantMap estado = FiscalTabelasLocais::lerEstado().value(QStringLiteral("icms_uf")).toMap();
  // The recorded hash equals the announced one, which lets the second check below answer "em dia"
  // with the download count still at 1.
  EXPECT_EQ(estado.value(QStringLiteral("sha256")).toString(), sha(icms));
  EXPECT_EQ(estado.value(QStringLiteral("versao")).toString(), QStringLiteral("2026.03"));
  EXPECT_EQ(servidor_->downloadsTabelasFiscais(), 1);

  r = svc().verificar();
  EXPECT_EQ(r.value(QStringLiteral("icms_uf")), QStringLiteral("em dia"));
  EXPECT_EQ(servidor_->downloadsTabelasFiscais(), 1);  // nothing downloaded again
}

TEST_F(TabelasFiscaisUpdate, ARefusedTableChangesNothing) {
  const QByteArray boa = icmsUf(27, 12);
  publicar({{QStringLiteral("icms_uf"), boa, QStringLiteral("1"), {}}});
  ASSERT_EQ(svc().verificar().value(QStringLiteral("icms_uf")), QStringLiteral("atualizada para 1"));
  // Dereferenced without a check because the table applied just above has written the state. It is
  // kept as raw text, so any change to the state would show in the comparison.
  const QString estadoAntes = *FiscalTabelasLocais::ler(QStringLiteral("_estado"));

  // The refused tables carry a rate of 17 and the good one 12, so a refused table that was applied
  // would show in the rate of AC. The last case is valid JSON but an array, in which no state is
  // found.
  const struct {
    QByteArray conteudo;
    bool shaErrado;
    const char* status;
  } casos[] = {
      {icmsUf(27, 17), true, "falha: SHA-256 não confere; tabela descartada"},
      {icmsUf(26, 17), false, "falha: ICMS por UF com só 26 UFs"},
      {"[1, 2, 3]", false, "falha: ICMS por UF com só 0 UFs"},
  };
  for (const auto& c : casos) {
    // 64 times "b" has the form of a real hash, so the entry passes the index and is refused only
    // when the content is compared with it.
    publicar({{QStringLiteral("icms_uf"), c.conteudo, QStringLiteral("2"), c.shaErrado ? QString(64, QLatin1Char('b')) : QString()}});
    EXPECT_EQ(svc().verificar().value(QStringLiteral("icms_uf")), QString::fromUtf8(c.status));
    EXPECT_EQ(FiscalTabelasLocais::ler(QStringLiteral("icms_uf")), QString::fromUtf8(boa));
    EXPECT_EQ(FiscalTabelasLocais::ler(QStringLiteral("_estado")), estadoAntes);
    EXPECT_EQ(FiscalIbptService::instance().aliquotaIcmsUf(QStringLiteral("AC")), 12.0);
  }
}

TEST_F(TabelasFiscaisUpdate, AClassificationBaseIsCheckedAgainstWhatTheLoaderNeeds) {
  // Read after SetUp has reloaded the shipped base, it is the version that must remain after each
  // refusal.
  const QString versaoEmbutida = RtcClassificacaoService::instance().versaoBase();
  // One fault per case, and 499 rules is one short of the 500 that pass below. In the last case
  // the index does announce a version, so the one inside the content is required by itself.
  const struct {
    QByteArray conteudo;
    const char* status;
  } recusadas[] = {
      {rtc("2026.09", false), "falha: base IBS/CBS incompleta"},  // no exceptions list
      {rtc("2026.09", true, 499), "falha: base IBS/CBS incompleta"},
      {rtc("", true), "falha: base IBS/CBS sem versão"},
  };
  for (const auto& c : recusadas) {
    publicar({{QStringLiteral("rtc"), c.conteudo, QStringLiteral("2026.09"), {}}});
    EXPECT_EQ(svc().verificar().value(QStringLiteral("rtc")), QString::fromUtf8(c.status));
    EXPECT_FALSE(FiscalTabelasLocais::ler(QStringLiteral("rtc")));
    EXPECT_EQ(RtcClassificacaoService::instance().versaoBase(), versaoEmbutida);
  }
  const QByteArray completa = rtc("2026.09", true);
  publicar({{QStringLiteral("rtc"), completa, QStringLiteral("2026.09"), {}}});
  EXPECT_EQ(svc().verificar().value(QStringLiteral("rtc")), QStringLiteral("atualizada para 2026.09"));
  EXPECT_EQ(FiscalTabelasLocais::ler(QStringLiteral("rtc")), QString::fromUtf8(completa));
  // The running service already answers with the new version, without the test calling recarregar.
  EXPECT_EQ(RtcClassificacaoService::instance().versaoBase(), QStringLiteral("2026.09"));
}

TEST_F(TabelasFiscaisUpdate, TheIndexDecidesWhatIsExamined) {
  // Here "tabelas" is an array and not an object. That counts as an index publishing nothing and
  // raises no error, and the report still has its three tables.
  servidor_->publicarTabelasFiscais(R"({"tabelas": [1]})", {});
  auto r = svc().verificar();
  EXPECT_EQ(r.size(), 3);
  for (const QString& s : r) EXPECT_EQ(s, QStringLiteral("não publicada"));

  // a hash in capitals, a short one, a file named for another table: not published
  const QString bom(64, QLatin1Char('c'));
  QJsonObject idx{{"icms_uf", QJsonObject{{"sha256", bom.toUpper()}, {"arquivo", "icms_uf-0123456789abcdef.json.gz"}}},
                  {"rtc", QJsonObject{{"sha256", bom.left(63)}, {"arquivo", "rtc-0123456789abcdef.json.gz"}}},
                  {"ncm", QJsonObject{{"sha256", bom}, {"arquivo", "rtc-0123456789abcdef.json.gz"}}}};
  servidor_->publicarTabelasFiscais(QJsonDocument(QJsonObject{{"tabelas", idx}}).toJson(), {});
  r = svc().verificar();
  for (const QString& s : r) EXPECT_EQ(s, QStringLiteral("não publicada"));
  // The entries are turned down on the index alone, before any file is asked for.
  EXPECT_EQ(servidor_->downloadsTabelasFiscais(), 0);

  // Now the hash and the file name are well formed, but total_registros is text and not a number.
  // verificar throws in this case and gives no status for the single table.
  idx.insert("icms_uf", QJsonObject{{"sha256", bom}, {"arquivo", "icms_uf-0123456789abcdef.json.gz"}, {"total_registros", "27"}});
  servidor_->publicarTabelasFiscais(QJsonDocument(QJsonObject{{"tabelas", idx}}).toJson(), {});
  EXPECT_THROW(svc().verificar(), std::exception);

  servidor_->publicarTabelasFiscais("{}", {}, 503);
  // Written out in place of EXPECT_THROW because the message is checked too. Reaching the line
  // after the call means that the 503 went unnoticed.
  try {
    svc().verificar();
    ADD_FAILURE() << "índice com 503 aceito";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Servidor respondeu HTTP 503");
  }
}

TEST_F(TabelasFiscaisUpdate, APublishedNcmTableGoesIntoTheCatalogueWithItsHash) {
  BancoModelo::usarCopia(local_.filePath(QStringLiteral("pdv.db")));
  auto db = DatabaseHelper::instance().database();
  QJsonArray ncm;
  // The codes run from 10000000 to 10008999, all of eight digits and all different, so each row
  // counts as one active code in the check below.
  for (int i = 0; i < 9000; ++i)
    ncm.append(QJsonObject{{"codigo", QStringLiteral("%1").arg(10000000 + i)}, {"descricao", "Item"}, {"ativo", 1}});
  const QByteArray conteudo = QJsonDocument(ncm).toJson(QJsonDocument::Compact);
  publicar({{QStringLiteral("ncm"), conteudo, QStringLiteral("2026.04"), {}}});
  EXPECT_EQ(svc().verificar(db.get()).value(QStringLiteral("ncm")), QStringLiteral("atualizada para 2026.04"));
  EXPECT_EQ(CatalogoImportadorService::instance().shaNcmAplicada(db.get()), sha(conteudo));
  // Exactly the published rows are in force, so the codes of the model database that are not among
  // them no longer count as active.
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), 9000);
  EXPECT_EQ(svc().verificar(db.get()).value(QStringLiteral("ncm")), QStringLiteral("em dia"));
  // a reseeding forgets the applied table: the next check applies it again
  CatalogoImportadorService::instance().sincronizarTodosOsCatalogos(false, db.get());
  EXPECT_EQ(svc().verificar(db.get()).value(QStringLiteral("ncm")), QStringLiteral("atualizada para 2026.04"));
}

TEST(TabelasFiscaisGzip, ADamagedOrOversizedStreamIsRefused) {
  const QByteArray texto(100000, 'x');
  const QByteArray gz = gzipTeste(texto);
  EXPECT_EQ(FiscalTabelasUpdateService::descompactarGzip(gz), texto);
  // Half a stream must throw and not hand back the part that could be read.
  EXPECT_THROW(FiscalTabelasUpdateService::descompactarGzip(gz.left(gz.size() / 2)), std::exception);
  EXPECT_THROW(FiscalTabelasUpdateService::descompactarGzip("não é gzip"), std::exception);
  // The second argument limits the decompressed size: the text has 100000 bytes, so a limit of
  // 1000 refuses a stream that was accepted above.
  EXPECT_THROW(FiscalTabelasUpdateService::descompactarGzip(gz, 1000), std::exception);
}

}  // namespace
