// The official fiscal tables the program ships: each table against the source file it was generated
// from, a file made before them brought to them, the reform rules against the annexes of the law, and
// the seeded natures against the CFOP table.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/catalogos/catalogos_fiscais_embutidos.h"
#include "core/database/database_helper.h"
#include "core/utils/brasil_naturezas_oficiais.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "services/fiscal/catalogos/fiscal_data_integrity_service.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"

namespace {

// BALCORA_SOURCE_DIR has to expand to a string literal, because it is joined to the path at
// compile time. The tests therefore read the tables of the source tree, and the fixture tests
// below hand this same folder to the importer.
const QString kPasta = QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal");

// A file that cannot be opened is a non-fatal failure carrying its path, and the result is empty
// bytes. JSON callers then go on with an empty array or object, so a wrong path also shows up as
// failed counts further on.
QByteArray conteudo(const QString& caminho) {
  QFile f(caminho);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
  return f.readAll();
}

// The top level of the file must be a JSON array. Text that does not parse, or an object at the
// top, gives an empty array, which the row counts then report as 0.
QJsonArray tabela(const char* arquivo) {
  return QJsonDocument::fromJson(conteudo(kPasta + QLatin1Char('/') + QLatin1String(arquivo))).array();
}

QJsonObject manifesto() {
  return QJsonDocument::fromJson(conteudo(kPasta + QStringLiteral("/tabelas_oficiais.json"))).object();
}

// Takes its own copy, so the caller's string is untouched. It brings the punctuated codes of the
// sources to the form of the shipped tables: "5.102" becomes "5102" and "2201.10.00" becomes
// "22011000".
QString digitos(QString s) {
  s.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  return s;
}

// A repeated code keeps only its last row, so duplicates collapse in this map. Row counts are for
// that reason taken from the array and only the sets of codes from here.
QHash<QString, QJsonObject> porCodigo(const QJsonArray& a) {
  QHash<QString, QJsonObject> out;
  for (const QJsonValue& v : a) out.insert(v.toObject().value(QStringLiteral("codigo")).toString(), v.toObject());
  return out;
}

// The rows of a ";" file of the sources, by column name.
QList<QHash<QString, QString>> linhasCsv(const QString& arquivo) {
  QList<QHash<QString, QString>> out;
  QStringList linhas = QString::fromUtf8(conteudo(kPasta + QStringLiteral("/fontes/") + arquivo))
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The first non-empty line is the header, so the file must have at least one. Trimming drops the
  // carriage return of files with Windows line ends, which would otherwise stick to the last
  // column name. Quoting is not understood: a ";" inside a field would move the fields after it
  // one column on.
  const QStringList cabecalho = linhas.takeFirst().trimmed().split(QLatin1Char(';'));
  for (const QString& l : linhas) {
    const QStringList campos = l.trimmed().split(QLatin1Char(';'));
    QHash<QString, QString> h;
    // value(i) gives an empty string when a row has fewer fields than the header, where operator[]
    // would go out of range. Fields beyond the header are ignored.
    for (qsizetype i = 0; i < cabecalho.size(); ++i) h.insert(cabecalho[i], campos.value(i));
    out << h;
  }
  return out;
}

// As sets, the codes compare without regard to order, and equality fails both for a code the table
// lacks and for one it has in excess.
QSet<QString> chaves(const QHash<QString, QJsonObject>& h) {
  QSet<QString> s;
  for (auto it = h.cbegin(); it != h.cend(); ++it) s.insert(it.key());
  return s;
}

// Each table names the official file it came from by checksum and holds exactly its codes.
TEST(TabelasFiscaisOficiais, EachShippedTableHoldsTheCodesOfItsCommittedSource) {
  // The manifest has one object per table, keyed NCM, CFOP or CEST, with the source's path under
  // fontes, its SHA-256 and the number of rows.
  const QJsonObject m = manifesto();
  const struct {
    const char* chave;
    const char* arquivo;
    qsizetype registros;
  } tabelas[] = {
      {"NCM", "ncm_oficial.json", 10515}, {"CFOP", "cfop_oficial.json", 619}, {"CEST", "cest_oficial.json", 1035}};
  for (const auto& t : tabelas) {
    const QJsonObject e = m.value(QLatin1String(t.chave)).toObject();
    const QByteArray fonte =
        conteudo(kPasta + QStringLiteral("/fontes/") + e.value(QStringLiteral("arquivo")).toString());
    // The checksum is taken over the raw bytes, so a changed source, even one with only its line
    // ends converted, fails here until the manifest follows. toHex writes lower case, so the
    // manifest has to as well.
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(fonte, QCryptographicHash::Sha256).toHex()),
              e.value(QStringLiteral("sha256")).toString())
        << t.chave;
    // The literal count is compared with both the rows of the table and the manifest. Bringing in
    // a table with a different number of codes thus means changing the number here too.
    EXPECT_EQ(tabela(t.arquivo).size(), t.registros) << t.chave;
    EXPECT_EQ(e.value(QStringLiteral("registros")).toInteger(), t.registros) << t.chave;
  }

  // NCM: the 8-digit items of the nomenclature, described from their hierarchy
  const QHash<QString, QJsonObject> ncm = porCodigo(tabela("ncm_oficial.json"));
  QSet<QString> daFonte;
  const QJsonObject nomenclatura =
      QJsonDocument::fromJson(conteudo(kPasta + QStringLiteral("/fontes/ncm/Tabela_NCM_Vigente_20260813.json")))
          .object();
  for (const QJsonValue& v : nomenclatura.value(QStringLiteral("Nomenclaturas")).toArray()) {
    const QString c = digitos(v.toObject().value(QStringLiteral("Codigo")).toString());
    // The nomenclature also lists headings with shorter codes. "2201.10.00" has eight digits and
    // is kept, while a heading such as "22.01" has four and is left out.
    if (c.size() == 8) daFonte.insert(c);
  }
  EXPECT_EQ(chaves(ncm), daFonte);
  // The suffix begins with " - ", so the check passes only if the text of a higher level stands
  // before the item's own.
  EXPECT_TRUE(ncm.value(QStringLiteral("22011000"))
                  .value(QStringLiteral("descricao"))
                  .toString()
                  .endsWith(QStringLiteral(" - Águas minerais e águas gaseificadas")));
  // the essential codes kept for a missing table all exist
  for (const auto& c : CatalogosFiscaisEmbutidos::ncmsEssenciais())
    EXPECT_TRUE(ncm.contains(c.codigo)) << c.codigo.toStdString();

  // CFOP: the codes of the official table, its wording without the closing full stop
  const QHash<QString, QJsonObject> cfop = porCodigo(tabela("cfop_oficial.json"));
  QSet<QString> cfopDaFonte;
  QString texto5102;
  for (const auto& l : linhasCsv(QStringLiteral("cfop/cfop_it2023002_v210.csv"))) {
    cfopDaFonte.insert(digitos(l.value(QStringLiteral("codigo"))));
    // The source writes the code with its dot, so the comparison is with "5.102" and not "5102".
    // Were the row not found, the text would stay empty and the comparison below, which expects at
    // least a full stop, would fail.
    if (l.value(QStringLiteral("codigo")) == QLatin1String("5.102")) texto5102 = l.value(QStringLiteral("descricao"));
  }
  EXPECT_EQ(chaves(cfop), cfopDaFonte);
  // Putting one full stop back must give the source's text exactly, which shows that nothing else
  // of the wording was altered.
  EXPECT_EQ(cfop.value(QStringLiteral("5102")).value(QStringLiteral("descricao")).toString() + QLatin1Char('.'),
            texto5102);
  // The source file is only compared for codes and one description, so the direction and territory
  // of a CFOP are checked on one sample, a purchase from abroad.
  EXPECT_EQ(cfop.value(QStringLiteral("3102")).value(QStringLiteral("tipo_operacao")).toString(), "ENTRADA");
  EXPECT_EQ(cfop.value(QStringLiteral("3102")).value(QStringLiteral("territorialidade")).toString(), "EXTERIOR");
  // 6405 is also the code that the older-file test below inserts by hand and expects to find
  // switched off after the update.
  for (const char* inexistente : {"6405", "7411"}) EXPECT_FALSE(cfop.contains(QLatin1String(inexistente)));

  // CEST: the codes in force with their NCM lists, chapters written in words included
  const QHash<QString, QJsonObject> cest = porCodigo(tabela("cest_oficial.json"));
  QSet<QString> cestDaFonte;
  for (const auto& l : linhasCsv(QStringLiteral("cest/cest_vigentes.csv")))
    cestDaFonte.insert(l.value(QStringLiteral("cest_digitos")));
  EXPECT_EQ(chaves(cest), cestDaFonte);
  // ncm_padrao is one string of NCM prefixes separated by single spaces. They may be whole
  // eight-digit codes, as here, or two-digit chapters, as in the next check, and the look-up test
  // further down splits the string on that space.
  EXPECT_EQ(cest.value(QStringLiteral("0300300")).value(QStringLiteral("ncm_padrao")).toString(), "22011000 22019000");
  EXPECT_EQ(cest.value(QStringLiteral("2806100")).value(QStringLiteral("ncm_padrao")).toString(),
            "39 40 52 56 62 63 66 69 70 73 76 82 83 84 91 94 96");
  // 0300100 is the CEST given to the mineral water product in the older-file test, where the audit
  // has to report it.
  for (const char* revogado : {"0300100", "0300200"}) EXPECT_FALSE(cest.contains(QLatin1String(revogado)));

  // cClassTrib: every code of the official table with its reductions
  const QJsonObject rtc =
      QJsonDocument::fromJson(conteudo(kPasta + QStringLiteral("/rtc_tabelas_oficiais.json"))).object();
  const QJsonObject planilha =
      QJsonDocument::fromJson(conteudo(kPasta + QStringLiteral("/fontes/ibscbs/cst_cclasstrib_ibscbs_2026-06-23.json")))
          .object();
  // Records are gathered from each sheet whose name begins with "cClass" and keyed by their code,
  // so a code present in two such sheets counts once.
  QHash<QString, QJsonObject> oficiais;
  for (const QJsonValue& aba : planilha.value(QStringLiteral("abas")).toArray())
    if (aba.toObject().value(QStringLiteral("nome")).toString().startsWith(QLatin1String("cClass")))
      for (const QJsonValue& r : aba.toObject().value(QStringLiteral("registros")).toArray())
        oficiais.insert(r.toObject().value(QStringLiteral("cClassTrib")).toString(), r.toObject());
  // Fatal, since the row checks below mean nothing against an incomplete source. With 164 codes on
  // both sides and each shipped one found in the source, no official code is left out as long as
  // the shipped list repeats none.
  ASSERT_EQ(oficiais.size(), 164);
  const QJsonArray cclass = rtc.value(QStringLiteral("cclass_trib")).toArray();
  EXPECT_EQ(cclass.size(), 164);
  for (const QJsonValue& v : cclass) {
    const QJsonObject c = v.toObject();
    const QJsonObject o = oficiais.value(c.value(QStringLiteral("cclass_trib")).toString());
    // A code unknown to the source gives an empty object. Without this stop its reduction would
    // read as 0 and could match a shipped 0 by accident.
    ASSERT_FALSE(o.isEmpty()) << c.value(QStringLiteral("cclass_trib")).toString().toStdString();
    // The source holds the reduction as text and the shipped table as a number. A blank or absent
    // value reads as 0 on either side, so the two still agree where there is no reduction.
    EXPECT_EQ(c.value(QStringLiteral("reducao_cbs")).toDouble(),
              o.value(QStringLiteral("pRedCBS")).toString().toDouble());
    EXPECT_EQ(c.value(QStringLiteral("cst")).toString(), o.value(QStringLiteral("CST-IBS/CBS")).toString());
  }
  EXPECT_EQ(rtc.value(QStringLiteral("cst")).toArray().size(), 18);
}

// Annex items whose codes the law writes in words or misprints (the table generator reads them the same way).
const QHash<QString, QStringList>& codigosEscritosPorExtenso() {
  // The keys are annex and item joined by "/", the same form the test below builds in nome. An
  // entry replaces the codes of the source for that item and is not added to them. Two-digit
  // values are whole chapters, used as prefixes.
  static const QHash<QString, QStringList> h = {
      {QStringLiteral("I/26"), {QStringLiteral("21069090")}},
      {QStringLiteral("VII/14"), {QStringLiteral("07"), QStringLiteral("08")}},
      {QStringLiteral("VII/15"), {QStringLiteral("10"), QStringLiteral("12")}},
      {QStringLiteral("XV/4"), {QStringLiteral("06")}}};
  return h;
}

// Some codes of the nomenclature under a prefix, its first, middle and last, leaving out the excepted ones.
QStringList amostraDoPrefixo(const QStringList& ncms, const QString& prefixo, const QStringList& fora = {}) {
  QStringList sob;
  for (const QString& n : ncms) {
    if (!n.startsWith(prefixo)) continue;
    // The exceptions are prefixes too. If an item cited 0207 and excepted 020714, each code
    // beginning with 020714 would be skipped and the others under 0207 kept.
    if (std::any_of(fora.cbegin(), fora.cend(), [&](const QString& e) { return n.startsWith(e); })) continue;
    sob << n;
  }
  // Short lists come back whole, which also keeps the three picks below from naming one code
  // twice. An empty list means that the nomenclature has nothing under the prefix, and the callers
  // count that as a failure.
  if (sob.size() <= 3) return sob;
  // With 10 codes the picks are positions 0, 5 and 9, and with 4 they are 0, 2 and 3.
  return {sob.first(), sob.at(sob.size() / 2), sob.last()};
}

// Every code an annex item cites resolves to the annex's classification through a rule naming that
// item; every code the item excepts does not get that classification from the annex.
TEST(TabelasFiscaisOficiais, EachAnnexItemsCodesResolveToItsClassificationAndItsExceptionsDoNot) {
  RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
  // The service is a shared instance, so the shipped rules are loaded explicitly here and the
  // result does not depend on what another test left in it.
  rtc.carregarDeJson(QString::fromUtf8(conteudo(kPasta + QStringLiteral("/rtc_tabelas_oficiais.json"))));
  // Rules are looked up for a moment in time. A fixed one keeps the outcome independent of the day
  // the test runs.
  const QDateTime dia(QDate(2026, 9, 1), QTime(12, 0));
  QStringList ncms;
  for (const QJsonValue& v : tabela("ncm_oficial.json"))
    ncms << v.toObject().value(QStringLiteral("codigo")).toString();
  // Which classification each annex leads to. The keys are also the names of the annex arrays in
  // the source file, and the order in which the hash is walked does not matter.
  const QHash<QString, QString> cclassDoAnexo = {{QStringLiteral("I"), QStringLiteral("200003")},
                                                 {QStringLiteral("VII"), QStringLiteral("200034")},
                                                 {QStringLiteral("VIII"), QStringLiteral("200035")},
                                                 {QStringLiteral("XV"), QStringLiteral("200014")}};
  const QJsonObject anexos =
      QJsonDocument::fromJson(conteudo(kPasta + QStringLiteral("/fontes/lc214/lc214_anexos_I_VII_VIII_XV.json")))
          .object();
  int itens = 0;
  for (auto a = cclassDoAnexo.cbegin(); a != cclassDoAnexo.cend(); ++a) {
    for (const QJsonValue& v : anexos.value(a.key()).toArray()) {
      const QJsonObject item = v.toObject();
      const QString numero = QString::number(item.value(QStringLiteral("item")).toInt());
      const QString nome = a.key() + QLatin1Char('/') + numero;
      QStringList codigos, excetuados;
      for (const QJsonValue& c : item.value(QStringLiteral("ncm_incluidos_digitos")).toArray()) codigos << c.toString();
      for (const QJsonValue& c : item.value(QStringLiteral("ncm_excetuados_digitos")).toArray())
        excetuados << c.toString();
      // value() with a default: the list written out above wins when there is one for this item,
      // otherwise the item's own codes stay.
      codigos = codigosEscritosPorExtenso().value(nome, codigos);
      ++itens;
      auto daquele = [&](const QString& n) {
        for (const RtcRegraNcm& r : rtc.regrasDoNcm(n, dia))
          if (r.cclassTrib == a.value() && r.anexo == a.key() && r.item == numero) return true;
        return false;
      };
      // Looser than the check above, as annex and item are not looked at. Used for the exceptions,
      // that makes it the stricter test: an excepted code may not reach the classification through
      // another item either.
      auto daClassificacao = [&](const QString& n) {
        for (const RtcRegraNcm& r : rtc.regrasDoNcm(n, dia))
          if (r.cclassTrib == a.value()) return true;
        return false;
      };
      // An item with no codes would run through both loops below without a single check, so it
      // ends the test.
      ASSERT_FALSE(codigos.isEmpty()) << nome.toStdString();
      for (const QString& c : codigos) {
        // The item's exceptions are left out of the sample, since a code that is cited by its
        // prefix but excepted must not be expected to resolve.
        const QStringList sob = amostraDoPrefixo(ncms, c, excetuados);
        // A cited code with nothing under it in the NCM table would otherwise pass unnoticed, its
        // inner loop having nothing to check.
        EXPECT_FALSE(sob.isEmpty()) << nome.toStdString() << " " << c.toStdString();
        for (const QString& n : sob) EXPECT_TRUE(daquele(n)) << nome.toStdString() << " " << n.toStdString();
      }
      for (const QString& e : excetuados) {
        const QStringList sob = amostraDoPrefixo(ncms, e);
        EXPECT_FALSE(sob.isEmpty()) << nome.toStdString() << " " << e.toStdString();
        for (const QString& n : sob) EXPECT_FALSE(daClassificacao(n)) << nome.toStdString() << " " << n.toStdString();
      }
    }
  }
  // 56 items in all. An annex name not found in the source gives an empty array and a loop that
  // checks nothing, and only this total would show it.
  EXPECT_EQ(itens, 26 + 17 + 7 + 6);
  // flours of 1102.90.00 are in both annexes: the product decides, both classifications are valid
  EXPECT_EQ(rtc.validar(QStringLiteral("200034"), QStringLiteral("200"), QStringLiteral("11029000")).nivel,
            RtcNivelValidacao::aviso);
  EXPECT_EQ(rtc.validar(QStringLiteral("200003"), QStringLiteral("200"), QStringLiteral("11029000")).nivel,
            RtcNivelValidacao::ok);
}

// Every official nature's CFOPs exist and agree with its direction (a sale return is an entry).
TEST(TabelasFiscaisOficiais, EverySeededNatureUsesCfopsOfTheShippedTableInItsDirection) {
  const QSet<QString> cfops = chaves(porCodigo(tabela("cfop_oficial.json")));
  for (const QVariantMap& n : BrasilNaturezasOficiais::itens()) {
    const QString id = n.value(QStringLiteral("id")).toString();
    // A value other than ENTRADA counts as an exit, so a misspelt direction on an entry nature
    // shows up as a mismatch in the check of the first digit.
    const bool entrada = n.value(QStringLiteral("tipo_movimento")).toString() == QLatin1String("ENTRADA");
    // All five columns must be filled for each nature, because an empty code is not in the table
    // and fails the first check.
    for (const char* coluna : {"cfop_padrao_estadual", "cfop_padrao_interestadual", "cfop_padrao_exterior",
                               "cfop_st_estadual", "cfop_st_interestadual"}) {
      const QString c = n.value(QLatin1String(coluna)).toString();
      EXPECT_TRUE(cfops.contains(c)) << id.toStdString() << " " << coluna << " " << c.toStdString();
      // CFOPs of entries begin with 1, 2 or 3 and those of exits with 5, 6 or 7. Comparing the two
      // booleans tests both directions: 5102 gives false and needs a nature that is not an entry.
      // An empty code would read as an entry here, but the check above has then already failed.
      EXPECT_EQ(QStringLiteral("123").contains(c.left(1)), entrada) << id.toStdString() << " " << coluna;
    }
  }
}

// Gives each test its own copy of the model database in a temporary folder, so the tables one test
// rewrites or empties are not seen by the next.
class TabelasFiscaisNoArquivo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy is put in place before the helper is asked for its database, so that db_ is the
    // connection to the copy.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
  }
  // The folder of the tables is a static setting of the importer and outlives the test, so it is
  // cleared here after the tests have pointed it at the source tree.
  void TearDown() override { CatalogoImportadorService::definirPastaTabelas({}); }

  // No count can be -1, so a query that returns nothing fails the comparison where 0 might have
  // passed.
  qint64 contar(const QString& sql) { return db_->firstIntValue(sql).value_or(-1); }
  // A column name cannot be a bound parameter, so it is put into the SQL text and must come from a
  // literal in the test. With no row for the catalogue the result is an empty string.
  QString metadado(const char* catalogo, const char* coluna) {
    return db_
        ->rawQuery(QStringLiteral("SELECT %1 FROM catalogos_metadados WHERE catalogo = ?").arg(QLatin1String(coluna)),
                   {QString::fromLatin1(catalogo)})
        .value(0)
        .value(QLatin1String(coluna))
        .toString();
  }

  // Declared before db_, so it is destroyed after it: the test lets go of its database pointer
  // before the folder is removed.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

// A file seeded with the built-in rows gets the official tables once; its products keep their codes, and
// the audit names a product whose NCM or CEST the tables no longer have. The look-ups of the product
// form then find mineral water by code or by words and offer only the CEST in force that cover it.
TEST_F(TabelasFiscaisNoArquivo, AnOlderFileGetsTheShippedTablesAndItsProductsKeepTheirCodes) {
  {
    // Each direct write to the file has its own block with such an object, which is destroyed at
    // the closing brace and so before the service runs.
    const auto preparo = preparoDoTeste();
    // The products of the model are marked as deleted so that the audit speaks only of the two
    // inserted below. Its findings are compared as an exact list.
    db_->execute(QStringLiteral("UPDATE produtos SET deletado_em = '2026-01-01' WHERE deletado_em IS NULL"));
  }
  {
    const auto preparo = preparoDoTeste();
    // Each product has one fault for the audit: the chicken an NCM that the shipped table lacks,
    // with a valid CEST, and the water a valid NCM with a CEST no longer in force.
    db_->execute(QStringLiteral(
        "INSERT INTO produtos (id, descricao, codigo_interno, ncm, cest, origem, cfop_padrao, csosn_cst, ativo, "
        "criado_em, atualizado_em) VALUES ('p-frango', 'Frango em pedaços', 'F1', '02071400', '1701600', '0', '5102', "
        "'102', 1, '2026-01-01', '2026-01-01'), ('p-agua', 'Água mineral 500 ml', 'A1', '22011000', '0300100', '0', "
        "'5405', '500', 1, '2026-01-01', '2026-01-01')"));
  }
  // as an older program seeded them: a CFOP and an NCM code that do not exist
  {
    const auto preparo = preparoDoTeste();
    db_->execute(
        QStringLiteral("INSERT INTO cfop (codigo, descricao, tipo_operacao, territorialidade, ativo) VALUES "
                       "('6405', 'Venda com ST (Interestadual)', 'SAIDA', 'INTERESTADUAL', 1)"));
  }
  {
    const auto preparo = preparoDoTeste();
    // The row is active and its end date is 9999-12-31, so by its dates it would stay in force.
    // Only the update can switch it off.
    db_->execute(
        QStringLiteral("INSERT INTO ncm (codigo, descricao, vigencia_inicio, vigencia_fim, ativo) VALUES "
                       "('02071400', 'Pedaços e miudezas de galos e galinhas, congelados', '2022-04-01', "
                       "'9999-12-31', 1)"));
  }
  CatalogoImportadorService& svc = CatalogoImportadorService::instance();
  CatalogoImportadorService::definirPastaTabelas(kPasta);
  // The returned list names the tables that were written, and its order is part of what is
  // compared.
  EXPECT_EQ(svc.atualizarTabelasOficiais(*db_), (QStringList{"CFOP", "CEST", "NCM"}));

  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cfop WHERE ativo = 1")), 619);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cest WHERE ativo = 1")), 1035);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), 10515);
  // The old codes are still there, once each and with ativo = 0. The update switches off what the
  // shipped table lacks and does not delete it, so the counts of active rows above match the
  // shipped totals exactly.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cfop WHERE codigo = '6405' AND ativo = 0")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cest WHERE codigo = '0300100' AND ativo = 0")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE codigo = '02071400' AND ativo = 0")), 1);
  EXPECT_EQ(metadado("CFOP", "versao"), QStringLiteral("Informe Técnico 2023.002 v2.10"));
  EXPECT_EQ(metadado("CFOP", "total_registros"), QStringLiteral("619"));
  EXPECT_EQ(metadado("CEST", "total_registros"), QStringLiteral("1035"));
  EXPECT_EQ(metadado("NCM", "versao"), QStringLiteral("Vigente em 13/08/2026"));
  EXPECT_EQ(metadado("NCM", "total_registros"), QStringLiteral("10515"));
  // the same tables again: nothing to do; a published NCM table applied since is kept
  EXPECT_TRUE(svc.atualizarTabelasOficiais(*db_).isEmpty());

  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = 'p-frango' AND ncm = '02071400'")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = 'p-agua' AND cest = '0300100'")), 1);
  const RelatorioIntegridadeFiscal r = FiscalDataIntegrityService(db_).executarAuditoriaCompleta();
  QStringList achados;
  // The audit may also report things other than products. Only descriptions that open with "O
  // produto" are kept, so the list below depends on the two inserted products alone.
  for (const auto& o : r.ocorrencias)
    if (o.descricao.startsWith(QLatin1String("O produto"))) achados << o.titulo + QStringLiteral(": ") + o.descricao;
  EXPECT_EQ(
      achados,
      (QStringList{QStringLiteral("Produto com NCM Fora da Tabela Vigente: O produto \"Frango em pedaços\" usa o NCM "
                                  "02071400, que não consta da tabela NCM vigente. A SEFAZ rejeita notas com NCM "
                                  "inexistente."),
                   QStringLiteral("Produto com CEST Fora da Tabela Vigente: O produto \"Água mineral 500 ml\" usa o "
                                  "CEST 0300100, que não consta dos CEST em vigor (Convênio ICMS 142/18).")}))
      << achados.join(QLatin1Char('\n')).toStdString();

  CatalogoFiscalRepository repo(db_);
  // The shipped text says "Águas minerais", so the second search has to find the code without the
  // accent and in the singular. The first has to cope with the dots of the code.
  for (const char* busca : {"2201.10.00", "agua mineral"}) {
    QStringList achadas;
    for (const CatalogoItemModel& i : repo.getNcm(50, 0, QString::fromUtf8(busca))) achadas << i.codigo;
    EXPECT_TRUE(achadas.contains(QStringLiteral("22011000"))) << busca;
  }
  QStringList cests;
  for (const CatalogoItemModel& i : repo.getCest(200, QStringLiteral("2201.10.00"), 0, {})) cests << i.codigo;
  EXPECT_TRUE(cests.contains(QStringLiteral("0300300")));
  EXPECT_TRUE(cests.contains(QStringLiteral("0302400")));
  EXPECT_FALSE(cests.contains(QStringLiteral("0300100")));
  for (const QString& c : cests) {
    const QString lista = db_->rawQuery(QStringLiteral("SELECT ncm_padrao FROM cest WHERE codigo = ?"), {c})
                              .value(0)
                              .value(QStringLiteral("ncm_padrao"))
                              .toString();
    const QStringList prefixos = lista.split(QLatin1Char(' '));
    // One prefix of the list that fits is enough: for 0300300, with "22011000 22019000", it is the
    // first. The empty check matters because splitting an empty list gives one empty string, which
    // is a prefix of anything, and a CEST with no NCM would pass.
    EXPECT_TRUE(std::any_of(prefixos.cbegin(), prefixos.cend(),
                            [](const QString& p) { return !p.isEmpty() && QStringLiteral("22011000").startsWith(p); }))
        << c.toStdString() << " " << lista.toStdString();
  }

  // a published NCM table applied since is kept; an older shipped one recorded is replaced
  {
    const auto preparo = preparoDoTeste();
    // "publicada" is no checksum of the shipped source, and still the next update returns an empty
    // list: a record holding sha256 marks a table that was published, which the shipped one does
    // not replace.
    db_->execute(QStringLiteral(
        "UPDATE catalogos_metadados SET detalhes = '{\"sha256\":\"publicada\"}' WHERE catalogo = 'NCM'"));
  }
  EXPECT_TRUE(svc.atualizarTabelasOficiais(*db_).isEmpty());
  {
    const auto preparo = preparoDoTeste();
    // fonte_sha256 marks a shipped table by the checksum of its source. A value other than the
    // current one makes the update write CEST again, and CEST alone.
    db_->execute(QStringLiteral(
        "UPDATE catalogos_metadados SET detalhes = '{\"fonte_sha256\":\"anterior\"}' WHERE catalogo = 'CEST'"));
  }
  EXPECT_EQ(svc.atualizarTabelasOficiais(*db_), QStringList{"CEST"});
}

// Whether the shipped NCM table has to come back is asked at every open: below a thousand codes in
// force it is written again, from a thousand on the file's own table is kept; asked of the index of
// the codes in force, not of the table's rows.
TEST_F(TabelasFiscaisNoArquivo, TheShippedNcmComesBackBelowAThousandCodesInForce) {
  CatalogoImportadorService& svc = CatalogoImportadorService::instance();
  CatalogoImportadorService::definirPastaTabelas(kPasta);
  svc.atualizarTabelasOficiais(*db_);
  const qint64 todos = contar(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1"));
  // The cases below switch on the first 1000 rows, which needs a table with more than that to tell
  // 1000 apart from the full count.
  ASSERT_GT(todos, 1000);
  QStringList plano;
  // SQLite names the index it chose in the detail column. A plan can have several rows, so they
  // are joined before the name is looked for.
  for (const DbRow& r : db_->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM ncm WHERE ativo = 1 LIMIT 1")))
    plano << r.value(QStringLiteral("detail")).toString();
  EXPECT_TRUE(plano.join(QLatin1Char(' ')).contains(QStringLiteral("INDEX idx_ncm_em_vigor")))
      << plano.join(' ').toStdString();
  // The boundary from both sides: with 1000 codes in force nothing is applied and the 1000 stay,
  // with 999 the table is written and the full count returns, and 0 behaves like 999.
  const struct {
    int emVigor;
    QStringList aplicadas;
    qint64 depois;
  } casos[] = {{1000, {}, 1000}, {999, {QStringLiteral("NCM")}, todos}, {0, {QStringLiteral("NCM")}, todos}};
  for (const auto& c : casos) {
    {
      const auto preparo = preparoDoTeste();
      // Sets the flag of each row anew, so a case does not depend on the one before. The first
      // codes in order get 1 and the rest 0, and with a limit of 0 the subquery is empty and all
      // are switched off. No row is removed.
      db_->rawUpdate(
          QStringLiteral("UPDATE ncm SET ativo = CASE WHEN id IN (SELECT id FROM ncm ORDER BY codigo LIMIT ?) "
                         "THEN 1 ELSE 0 END"),
          {c.emVigor});
    }
    EXPECT_EQ(svc.atualizarTabelasOficiais(*db_), c.aplicadas) << c.emVigor;
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), c.depois) << c.emVigor;
  }
  {
    const auto preparo = preparoDoTeste();
    // Unlike the case of 0, no rows are left at all. The test does not touch the metadata, which
    // still records the table as applied, so the update must look at the rows as well.
    db_->execute(QStringLiteral("DELETE FROM ncm"));
  }
  EXPECT_EQ(svc.atualizarTabelasOficiais(*db_), QStringList{QStringLiteral("NCM")});
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ncm WHERE ativo = 1")), todos);
}

}  // namespace
