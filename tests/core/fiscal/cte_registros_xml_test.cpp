// The freight bill's records and tables, and its XML against the official CT-e 4.00 schema
// (NT 2026.002, lettered CNPJ) once signed, verified with xmlsec1.
#include "support/banco_modelo.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/fiscal/cte_apoio.h"
#include "doubles/outbox_teste.h"
#include "doubles/test_certificates.h"
#include "repositories/cte_repository.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/xsd_validator.h"
#include "support/preparo_do_teste.h"

namespace cte_registros_teste {

using namespace cte_teste;

// Google Test prints std::string as readable text, so comparisons and failure messages go through
// this.
std::string s(const QString& t) { return t.toStdString(); }

// Built from the source folder at compile time, so the schemas are found whatever directory the
// tests are run from.
const QString kPastaCte = QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/cte/4.00");

// --- records

TEST(CteRegistros, LeituraDeLinhasComValoresForaDoPadrao) {
  // A raw column value as a row might hold it, null included, and the service taker it must be
  // read as.
  struct Caso {
    QVariant tomador;
    TomadorTipoCte esperado;
  };
  // An unknown number (7) and a null both fall back to the sender instead of failing the read; 4
  // and 2 are known values.
  for (const Caso& c : {Caso{7, TomadorTipoCte::remetente}, Caso{4, TomadorTipoCte::outros},
                        Caso{QVariant(), TomadorTipoCte::remetente}, Caso{2, TomadorTipoCte::recebedor}}) {
    const CteModel m = CteModel::fromMap({{QStringLiteral("tomador_tipo"), c.tomador}}, {});
    EXPECT_EQ(m.tomadorTipo, c.esperado) << s(c.tomador.toString());
  }
  struct Papel {
    const char* texto;
    TipoPapelCte esperado;
  };
  // The role is matched by its exact lower-case text: "TOMADOR" is not recognised and falls back
  // to the sender, whereas "tomador" is.
  for (const Papel& p : {Papel{"TOMADOR", TipoPapelCte::remetente}, Papel{"tomador", TipoPapelCte::tomador},
                         Papel{"recebedor", TipoPapelCte::recebedor}})
    EXPECT_EQ(CteParticipanteModel::fromMap({{QStringLiteral("tipo_papel"), QString::fromLatin1(p.texto)}}).tipoPapel,
              p.esperado)
        << p.texto;

  // Each value here is one a well-formed row would not hold: an empty id, a flag of 2, a date that
  // is a word and a key with a space and a dot.
  const CteModel lido = CteModel::fromMap({{QStringLiteral("id"), QString()},
                                           {QStringLiteral("retira"), 2},
                                           {QStringLiteral("data_autorizacao"), QStringLiteral("ontem")},
                                           {QStringLiteral("chave_acesso"), QStringLiteral("3526 0711.2223")}},
                                          {});
  // An empty id is replaced by a new one, so the record can still be told apart from others.
  EXPECT_FALSE(lido.id.isEmpty());
  // A 2 is not read as true; the write below gives 1 for true.
  EXPECT_FALSE(lido.retira);
  EXPECT_FALSE(lido.dataAutorizacao.has_value());
  // With no creation date in the row the current time is taken; five seconds are allowed for the
  // test itself to run.
  EXPECT_LE(qAbs(lido.criadoEm.secsTo(QDateTime::currentDateTime())), 5);
  // The separators are dropped on the way to the table: "3526 0711.2223" becomes 352607112223.
  EXPECT_EQ(lido.toMap().value(QStringLiteral("chave_acesso")).toString(), QStringLiteral("352607112223"));
  CteModel comRetira = lido;
  comRetira.retira = true;
  EXPECT_EQ(comRetira.toMap().value(QStringLiteral("retira")).toInt(), 1);
  // The number of columns written for a bill. A field added to or removed from toMap() has to
  // change this count as well.
  EXPECT_EQ(comRetira.toMap().size(), 67);
}

// The gross weight is looked up among the quantities, a copy with a new status keeps the
// authorisation data, and the form of issue decides whether the bill is in contingency.
TEST(CteRegistros, PesoBrutoCopiaEContingencia) {
  CteModel c;
  CteQuantidadeCargaModel m3;
  m3.codigoUnidade = QStringLiteral("03");
  m3.tipoMedida = QStringLiteral("M3");
  m3.quantidade = 12.5;
  // Only the amount is set, so the defaults of a new quantity must already describe gross weight
  // in kilograms.
  CteQuantidadeCargaModel kg;
  kg.quantidade = 840.0;
  c.quantidades = {m3, kg};
  // The volume stands first in the list, so taking the first quantity would give 12.5 here instead
  // of 840.
  EXPECT_DOUBLE_EQ(c.pesoBrutoKg(), 840.0);
  c.quantidades = {m3};
  // With no gross weight in the list the answer is zero; the cubic metres are not passed off as
  // kilograms.
  EXPECT_DOUBLE_EQ(c.pesoBrutoKg(), 0.0);
  c.protocolo = QStringLiteral("135");
  c.cstat = QStringLiteral("100");
  c.xmlProc = QStringLiteral("<cteProc/>");
  // Set back one day so that the new time stamp of the copy is plainly later; two readings of the
  // clock in the same millisecond would be equal.
  c.atualizadoEm = QDateTime::currentDateTime().addDays(-1);
  const CteModel cancelado = c.copyWith(QStringLiteral("CANCELADO"));
  EXPECT_TRUE(cancelado.isCancelado());
  EXPECT_EQ(cancelado.protocolo, c.protocolo);
  EXPECT_EQ(cancelado.xmlProc, c.xmlProc);
  EXPECT_EQ(cancelado.id, c.id);
  EXPECT_GT(cancelado.atualizadoEm, c.atualizadoEm);
  c.formaEmissao = QStringLiteral("5");
  EXPECT_TRUE(c.isContingencia());
}

// --- repository

class CteRepositorioTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // A fatal failure here keeps the test body from running. The copy is put in place before the
  // handle is asked for, so that each test works on its own file.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
  }
  // The fixture lets go of its own handle before the shared helper is closed; the temporary folder
  // goes later, with the fixture.
  void TearDown() override {
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Gives -1 when the query yields no value, so a query without a result cannot be mistaken for a
  // count of zero.
  qint64 contar(const QString& sql, const QVariantList& a = {}) const {
    return db_->firstIntValue(sql, a).value_or(-1);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Records what the repository queues, in order, so that the tests can inspect it. It must
  // outlive the repository, which is given its address.
  OutboxDeTeste fila_;
};

// Follows one bill through the repository: saved with untidy values, read back, saved again with a
// child removed, and finally a save that the queue breaks halfway.
TEST_F(CteRepositorioTest, SalvaListaComFilhosEFilaNaMesmaTransacao) {
  const CteRepository repo({db_, &fila_});
  const EmpresaModel e = transportadora();
  CteModel c = rascunho(e);
  // Capitals, blanks and masks go in on purpose; the counts below look for the tidied forms.
  c.remetente.email = QStringLiteral("  Logistica@Alfa.COM.br ");
  c.remetente.cep = QStringLiteral("01310-100");
  c.quantidades.first().tipoMedida = QStringLiteral("  peso bruto ");
  // A component that names another bill must still be stored under the bill being saved, which the
  // count by c.id below confirms.
  c.componentes.first().cteId = QStringLiteral("outro-cte");
  repo.salvar(c);

  // Only the sender has an e-mail, so one row is expected though the bill has two parties. The
  // trade name was not filled in and must be stored as NULL.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_participantes WHERE cte_id = ? AND email = "
                                  "'logistica@alfa.com.br' AND cep = '01310100' AND nome_fantasia IS NULL"),
                   {c.id}),
            1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_carga_quantidades WHERE cte_id = ? AND tipo_medida = "
                                  "'PESO BRUTO'"),
                   {c.id}),
            1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_componentes_valor WHERE cte_id = ? AND nome = "
                                  "'FRETE VALOR'"),
                   {c.id}),
            1);
  QStringList entidades;
  for (const auto& en : fila_.entradas) entidades << en.entity + QLatin1Char(':') + en.operation;
  // The whole sequence is compared: the bill first, then its two parties, the document, the
  // quantity and the component, six entries in all. Reordering the writes of the repository breaks
  // this check.
  EXPECT_EQ(entidades,
            (QStringList{"cte:INSERT", "cte_participantes:INSERT", "cte_participantes:INSERT", "cte_documentos:INSERT",
                         "cte_carga_quantidades:INSERT", "cte_componentes_valor:INSERT"}));

  const QList<CteModel> lidos = repo.listar();
  ASSERT_EQ(lidos.size(), 1);
  const CteModel& l = lidos.first();
  // The draft had the issuer's CNPJ and name, but neither comes back from the tables. Whoever
  // builds the XML from a stored bill has to supply the company.
  EXPECT_TRUE(l.emitenteCnpj.isEmpty());
  EXPECT_TRUE(l.emitenteNome.isEmpty());
  EXPECT_EQ(l.remetente.cnpjCpf, QStringLiteral("33444555000190"));
  EXPECT_EQ(l.destinatario.razaoSocial, QStringLiteral("JOAO DA SILVA & FILHOS"));
  ASSERT_EQ(l.documentos.size(), 1);
  EXPECT_EQ(l.documentos.first().chaveNfe, c.documentos.first().chaveLimpa());
  // The weight is found through the stored quantity, so this also shows that the tidied "PESO
  // BRUTO" is still recognised.
  EXPECT_DOUBLE_EQ(l.pesoBrutoKg(), 840.0);
  EXPECT_EQ(l.componentes.first().valorCentavos, 35000);

  // saved again: the removed quantity is deleted and queued as such; the row is updated
  fila_.entradas.clear();
  // The edit starts from the bill as read, so the second save also proves that a listed record can
  // be written back.
  CteModel mudado = l;
  mudado.quantidades.clear();
  repo.salvar(mudado);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_carga_quantidades WHERE cte_id = ?"), {c.id}), 0);
  bool exclusao = false;
  for (const auto& en : fila_.entradas)
    exclusao =
        exclusao || (en.entity == QLatin1String("cte_carga_quantidades") && en.operation == QLatin1String("DELETE"));
  EXPECT_TRUE(exclusao);
  // The first entry belongs to the bill itself; an INSERT here would mean the existing row was not
  // recognised by its id.
  EXPECT_EQ(fila_.entradas.first().operation, QStringLiteral("UPDATE"));

  // a queue that fails takes the whole save back
  CteModel outro = rascunho(e, 43);
  // Fails at the documents, when by the order checked above the bill and both parties have already
  // been written. The number 43 keeps the refusal of duplicates from being the cause.
  OutboxDeTeste falha([](DatabaseExecutor&, const OutboxDeTeste::Entrada& en) {
    if (en.entity == QLatin1String("cte_documentos")) throw std::runtime_error("fila indisponível");
  });
  EXPECT_ANY_THROW(CteRepository({db_, &falha}).salvar(outro));
  // Both counts must be zero: a row left behind would be a bill that exists here with no entry in
  // the queue.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte WHERE id = ?"), {outro.id}), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_participantes WHERE cte_id = ?"), {outro.id}), 0);
}

TEST_F(CteRepositorioTest, BuscaFiltroSubstitutosEDuplicidade) {
  const CteRepository repo({db_, &fila_});
  const EmpresaModel e = transportadora();
  CteModel a = rascunho(e, 10);
  CteModel b = rascunho(e, 11);
  b.municipioFimNome = QStringLiteral("CURITIBA");
  b.status = QStringLiteral("REJEITADO");
  repo.salvar(a);
  repo.salvar(b);
  // Removes the parties of bill 10 behind the repository's back, which leaves a row that an
  // ordinary save of this draft would not produce.
  db_->execute(QStringLiteral("DELETE FROM cte_participantes WHERE cte_id = ?"), {a.id});

  struct Caso {
    std::optional<QString> busca;
    std::optional<CteStatus> status;
    QList<qint64> numeros;
  };
  // Blank text filters nothing, and other text is trimmed and matched without regard to case. "rio
  // de" finds only bill 10 although the addressee of bill 11 also lives in Rio, so the search
  // reads the bill's end town and not the town of the parties. Text and status must both match:
  // "curi" is the rejected bill, hence nothing among the drafts. Quotes are searched for as plain
  // text.
  const Caso casos[] = {
      {std::nullopt, std::nullopt, {11, 10}},
      {QStringLiteral("   "), std::nullopt, {11, 10}},
      {QStringLiteral("  curi "), std::nullopt, {11}},
      {QStringLiteral("rio de"), std::nullopt, {10}},
      {std::nullopt, CteStatus::rejeitado, {11}},
      {QStringLiteral("curi"), CteStatus::rascunho, {}},
      {QStringLiteral("'; DROP TABLE cte; --"), std::nullopt, {}},
  };
  for (const Caso& c : casos) {
    QList<qint64> numeros;
    for (const CteModel& m : repo.listar(c.busca, c.status)) numeros << m.numero;
    EXPECT_EQ(numeros, c.numeros) << s(c.busca.value_or(QStringLiteral("(nenhuma)")));
  }
  const QList<CteModel> todos = repo.listar();
  // The list runs from 11 to 10, so the last one is the bill whose parties were deleted.
  const CteModel& semPartes = todos.last();
  // The names are fixed words, while the town and state are taken from the route of the bill:
  // start for the sender, end for the addressee.
  EXPECT_EQ(semPartes.remetente.razaoSocial, QStringLiteral("REMETENTE"));
  EXPECT_EQ(semPartes.remetente.municipioNome, QStringLiteral("SAO PAULO"));
  EXPECT_EQ(semPartes.destinatario.razaoSocial, QStringLiteral("DESTINATARIO"));
  EXPECT_EQ(semPartes.destinatario.uf, QStringLiteral("RJ"));
  EXPECT_TRUE(repo.listarEventos(a.id).isEmpty());

  // the same company, environment, model, series and number: refused, nothing written
  const qint64 linhas = contar(QStringLiteral("SELECT COUNT(*) FROM cte_participantes"));
  // Another draft with number 10, checked against counts taken just before: still two bills, and
  // no party row left from the refused save.
  CteModel repetido = rascunho(e, 10);
  EXPECT_ANY_THROW(repo.salvar(repetido));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte")), 2);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte_participantes")), linhas);
}

// --- XML

QString assinar(const CteModel& c, const QString& xml) {
  // The signer receives the bill's key next to the XML, so both arguments must come from the same
  // bill.
  const auto& cert = TestCertificates::instance();
  return FiscalSignerService::instance().assinarDocumentoCte(
      CertificadoAssinatura::abrirPkcs12(cert.clientPkcs12, cert.clientPkcs12Senha), c.chaveAcesso, xml);
}

// Has the signature checked by a separate program, so an error shared by our signer and our own
// reader would still show. `elemento` is the name of the signed element, and `saida` receives what
// the program printed, for use in the failure message.
bool xmlsecConfere(const QString& xml, const char* elemento, QString* saida) {
  // One folder serves all calls of the process; each call overwrites the same file, hence the
  // truncation.
  static QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("cte.xml"));
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(xml.toUtf8());
  // Closed before the program starts, so that the whole text is on disk when it reads the file.
  f.close();
  QProcess p;
  // The signature refers to the element by its Id. Without a schema xmlsec1 does not know that
  // this attribute is an identifier, so the option names it along with the namespace and the
  // element.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), TestCertificates::caFile(),
           QStringLiteral("--id-attr:Id"),
           QStringLiteral("http://www.portalfiscal.inf.br/cte:") + QString::fromLatin1(elemento), arquivo});
  p.waitForFinished(30000);
  *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  // An exit code means something only after a normal exit, so a crash of the program counts as a
  // refusal.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Points the validator to the official schemas for each test. The folder is state shared by the
// whole process, so it is cleared afterwards and does not leak into other tests.
class CteXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { XsdValidator::definirPastaSchemasCte(kPastaCte); }
  void TearDown() override { XsdValidator::definirPastaSchemasCte({}); }
};

// Numeric and lettered CNPJ of the issuer, with an NF-e of a lettered CNPJ in the second case.
TEST_F(CteXmlTest, DocumentoEEventoAssinadosValidamNoSchemaOficialEConferemNoXmlsec) {
  // Asked first, so on a machine without the program the schema checks of this test are skipped
  // along with the signature checks.
  if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty()) GTEST_SKIP() << "xmlsec1 ausente";
  struct Caso {
    const char* cnpjEmitente;
    const char* cnpjNota;
  };
  for (const Caso& caso : {Caso{"11222333000181", "33444555000190"}, Caso{"12ABC34501DE35", "AB1CD2EF000114"}}) {
    SCOPED_TRACE(caso.cnpjEmitente);
    const EmpresaModel e = transportadora(QString::fromLatin1(caso.cnpjEmitente));
    CteModel c = rascunho(e, 42, chaveNfe(QString::fromLatin1(caso.cnpjNota)));
    // the stored record has neither: the company's are written
    c.emitenteCnpj.clear();
    c.emitenteNome.clear();
    const QString xml = CteXmlBuilder::instance().construirXml(c, e);
    // The bill has no issuer of its own at this point, so the CNPJ can only have come from the
    // company.
    EXPECT_TRUE(xml.contains(QStringLiteral("<emit><CNPJ>") + e.cnpj + QStringLiteral("</CNPJ>"))) << s(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<xNome>RAPIDO SUL TRANSPORTES LTDA</xNome>")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<chave>") + c.documentos.first().chaveLimpa() + QStringLiteral("</chave>")));
    // Validated after signing, so the signature block is checked against the schema together with
    // the rest.
    const QString assinado = assinar(c, xml);
    const XsdValidationResult r = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::cte57);
    EXPECT_TRUE(r.valido) << s(r.erros.join(QStringLiteral("\n"))) << "\n" << s(assinado);
    QString saida;
    EXPECT_TRUE(xmlsecConfere(assinado, "infCte", &saida)) << s(saida);

    // The authorised form joins the signed bill and the authority's protocol, which must name the
    // same key. It is validated under the same document type as the bill alone.
    const QString proc = CteXmlBuilder::instance().construirCteProc(
        assinado, QStringLiteral("<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP-1</verAplic><chCTe>") +
                      c.chaveAcesso +
                      QStringLiteral("</chCTe><dhRecbto>2026-03-09T14:05:20-03:00</dhRecbto><nProt>135260000000321"
                                     "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt>"
                                     "</protCTe>"));
    const XsdValidationResult rp = XsdValidator::instance().validar(proc, TipoDocumentoFiscalXml::cte57);
    EXPECT_TRUE(rp.valido) << s(rp.erros.join(QStringLiteral("\n")));

    // The blanks around the reason are meant to disappear; the check on xJust below looks for the
    // trimmed text.
    const QString evento = CteXmlBuilder::instance().construirXmlCancelamento(
        c, e, QStringLiteral("  Cancelamento por erro no tomador  "), QStringLiteral("135260000000321"));
    const auto& cert = TestCertificates::instance();
    // The Id of the signed element: "ID", the cancellation code 110111, the 44 characters of the
    // key and the sequence 001, 55 characters in all. It must equal the Id written in the event,
    // or the signature would point at nothing.
    const QString eventoAssinado = FiscalSignerService::instance().assinarElementoXml(
        CertificadoAssinatura::abrirPkcs12(cert.clientPkcs12, cert.clientPkcs12Senha),
        QStringLiteral("ID110111") + c.chaveAcesso + QStringLiteral("001"), evento);
    const XsdValidationResult re = XsdValidator::instance().validar(eventoAssinado, TipoDocumentoFiscalXml::cteEvento);
    EXPECT_TRUE(re.valido) << s(re.erros.join(QStringLiteral("\n"))) << "\n" << s(eventoAssinado);
    EXPECT_TRUE(eventoAssinado.contains(QStringLiteral("<xJust>Cancelamento por erro no tomador</xJust>")));
    EXPECT_TRUE(xmlsecConfere(eventoAssinado, "infEvento", &saida)) << s(saida);
  }
}

// What the schema would refuse is caught by it: a broken document is not valid.
TEST_F(CteXmlTest, SchemaRecusaDocumentoQueFoge) {
  const EmpresaModel e = transportadora();
  CteModel c = rascunho(e);
  // The builder lets an unknown state through; it is the schema that has to catch it.
  c.ufFim = QStringLiteral("XX");
  const QString assinado = assinar(c, CteXmlBuilder::instance().construirXml(c, e));
  EXPECT_FALSE(XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::cte57).valido);
  // An empty folder stands in for missing schemas. The same signed text must then come back as not
  // valid with a reason, so that a broken installation is not taken for a correct document.
  QTemporaryDir vazia;
  XsdValidator::definirPastaSchemasCte(vazia.path());
  const XsdValidationResult sem = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::cte57);
  EXPECT_FALSE(sem.valido);
  EXPECT_TRUE(sem.erros.first().startsWith(QStringLiteral("Validação XSD indisponível"))) << s(sem.erros.first());
}

// Each row changes one thing in a fresh draft and names the fragments that must, or must not,
// appear in the XML. Nothing is signed or validated here.
TEST_F(CteXmlTest, ElementosPorCasoDoRegistro) {
  const EmpresaModel e = transportadora();
  struct Caso {
    const char* nome;
    std::function<void(CteModel&)> mudar;
    QStringList contem;
    QStringList naoContem;
  };
  // Some values are derived. A CPF of nine digits is filled with zeros on the left to eleven. A
  // CBS of 1.00 next to an ICMS of 42.00 gives a tax total of 43.00, but without IBS its own group
  // is left out. A carrier number of five digits is filled up to eight, and an empty one becomes
  // "ISENTO". A note key one character short is dropped, and with it the whole infDoc group, as it
  // was the only document.
  const Caso casos[] = {
      {"CPF de 9 dígitos completado",
       [](CteModel& c) { c.destinatario.cnpjCpf = QStringLiteral("123456789"); },
       {QStringLiteral("<dest><CPF>00123456789</CPF>")},
       {}},
      // a non-contributor has no IE tag at all; "ISENTO" is a contributor exempt from it
      {"IE ausente: não contribuinte",
       [](CteModel& c) { c.remetente.inscricaoEstadual.reset(); },
       {QStringLiteral("<rem><CNPJ>33444555000190</CNPJ><xNome>"), QStringLiteral("<indIEToma>9</indIEToma>")},
       {QStringLiteral("<IE>ISENTO</IE>")}},
      {"IE em branco: não contribuinte",
       [](CteModel& c) { c.remetente.inscricaoEstadual = QStringLiteral("  "); },
       {QStringLiteral("<rem><CNPJ>33444555000190</CNPJ><xNome>"), QStringLiteral("<indIEToma>9</indIEToma>")},
       {}},
      {"IE isento em minúsculas: contribuinte isento",
       [](CteModel& c) { c.remetente.inscricaoEstadual = QStringLiteral("isento"); },
       {QStringLiteral("<rem><CNPJ>33444555000190</CNPJ><IE>ISENTO</IE>"), QStringLiteral("<indIEToma>2</indIEToma>")},
       {}},
      {"IE com máscara: contribuinte",
       [](CteModel& c) { c.remetente.inscricaoEstadual = QStringLiteral("110.042.490.114"); },
       {QStringLiteral("<rem><CNPJ>33444555000190</CNPJ><IE>110042490114</IE>"),
        QStringLiteral("<indIEToma>1</indIEToma>")},
       {}},
      {"CEP ausente fica fora, não zerado",
       [](CteModel& c) { c.destinatario.cep.reset(); },
       {QStringLiteral("<xMun>RIO DE JANEIRO</xMun><UF>RJ</UF>")},
       {QStringLiteral("<CEP>00000000</CEP>")}},
      {"CST 41",
       [](CteModel& c) { c.cstIcms = QStringLiteral("41"); },
       {QStringLiteral("<ICMS45><CST>41</CST></ICMS45>")},
       {}},
      {"CST 10",
       [](CteModel& c) { c.cstIcms = QStringLiteral("10"); },
       {QStringLiteral("<ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN>")},
       {}},
      {"sem componentes",
       [](CteModel& c) {
         // With no components left, a single one is made from the total so that the sum still
         // agrees: 5005 centavos appear as 50.05 in both places.
         c.componentes.clear();
         c.valorTotalPrestacaoCentavos = 5005;
       },
       {QStringLiteral("<vTPrest>50.05</vTPrest>"),
        QStringLiteral("<Comp><xNome>FRETE VALOR</xNome><vComp>50.05</vComp></Comp>")},
       {}},
      {"CBS sem IBS",
       [](CteModel& c) { c.valorCbsCentavos = 100; },
       {QStringLiteral("<vTotTrib>43.00</vTotTrib>")},
       {QStringLiteral("<IBSCBS>")}},
      {"RNTRC curto e vazio",
       [](CteModel& c) { c.rntrc = QStringLiteral("12345"); },
       {QStringLiteral("<RNTRC>00012345</RNTRC>")},
       {}},
      {"RNTRC vazio", [](CteModel& c) { c.rntrc.clear(); }, {QStringLiteral("<RNTRC>ISENTO</RNTRC>")}, {}},
      {"chave de 43 caracteres",
       [](CteModel& c) { c.documentos.first().chaveNfe.chop(1); },
       {},
       {QStringLiteral("<infDoc>")}},
      {"recebedor ausente toma o destinatário",
       [](CteModel& c) {
         // The draft has no receiver, so the registration indicator is taken from the addressee,
         // who is given one to make the result 1. The taker's own code stays 2.
         c.tomadorTipo = TomadorTipoCte::recebedor;
         c.destinatario.inscricaoEstadual = QStringLiteral("123456789");
       },
       {QStringLiteral("<toma3><toma>2</toma></toma3>"), QStringLiteral("<indIEToma>1</indIEToma>")},
       {}},
  };
  for (const Caso& caso : casos) {
    CteModel c = rascunho(e);
    caso.mudar(c);
    const QString xml = CteXmlBuilder::instance().construirXml(c, e);
    for (const QString& t : caso.contem) EXPECT_TRUE(xml.contains(t)) << caso.nome << ": " << s(t) << "\n" << s(xml);
    for (const QString& t : caso.naoContem) EXPECT_FALSE(xml.contains(t)) << caso.nome << ": " << s(t);
    // These are read back from the key itself. State, year and month, CNPJ, model, series, number
    // and form of issue fill the first 35 characters, the next eight are the code and the last is
    // the check digit.
    EXPECT_TRUE(xml.contains(QStringLiteral("<cCT>") + c.chaveAcesso.mid(35, 8) + QStringLiteral("</cCT>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cDV>") + c.chaveAcesso.right(1) + QStringLiteral("</cDV>")));
    // the issuer's state, whatever the state where the service starts
    EXPECT_TRUE(xml.contains(QStringLiteral("<ide><cUF>35</cUF>")));
  }
}

// Each party's IE and address, as typed, in the layout's order, valid against the official
// schema; the service taker's IE indicator follows the taker's IE.
TEST_F(CteXmlTest, ParticipantesComIeEEnderecoValidamNoSchema) {
  const EmpresaModel e = transportadora();
  // Fills the address of one party. An absent complement or postal code overwrites what the draft
  // had, so the addressee's own CEP disappears when none is passed. The texts are read as UTF-8
  // because of the accents.
  const auto enderecar = [](CteParticipanteModel& p, const char* lgr, const char* nro, std::optional<QString> cpl,
                            const char* bairro, std::optional<QString> cep) {
    p.logradouro = QString::fromUtf8(lgr);
    p.numero = QString::fromUtf8(nro);
    p.complemento = std::move(cpl);
    p.bairro = QString::fromUtf8(bairro);
    p.cep = std::move(cep);
  };
  struct Caso {
    const char* nome;
    std::function<void(CteModel&)> mudar;
    QStringList contem;
  };
  // The expected texts span several neighbouring tags, so they check the order as well as the
  // values. An "&" must come out escaped, and an empty house number becomes "S/N".
  const Caso casos[] = {
      {"remetente contribuinte, destinatário sem IE nem CEP",
       [&](CteModel& c) {
         c.remetente.inscricaoEstadual = QStringLiteral("110.042.490.114");
         enderecar(c.remetente, "Rua das Flores & Cia", "120", QStringLiteral("Galpão 3"), "Distrito Industrial",
                   QStringLiteral("01310-100"));
         c.destinatario.inscricaoEstadual.reset();
         enderecar(c.destinatario, "Av. Rio Branco", "", std::nullopt, "Centro", std::nullopt);
       },
       {QStringLiteral("<rem><CNPJ>33444555000190</CNPJ><IE>110042490114</IE><xNome>INDUSTRIA DE MOVEIS ALFA "
                       "LTDA</xNome><enderReme><xLgr>Rua das Flores &amp; Cia</xLgr><nro>120</nro><xCpl>Galpão "
                       "3</xCpl><xBairro>Distrito Industrial</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun>"
                       "<CEP>01310100</CEP><UF>SP</UF><cPais>1058</cPais><xPais>BRASIL</xPais></enderReme></rem>"),
        QStringLiteral("<dest><CPF>12345678909</CPF><xNome>JOAO DA SILVA &amp; FILHOS</xNome><enderDest><xLgr>Av. "
                       "Rio Branco</xLgr><nro>S/N</nro><xBairro>Centro</xBairro><cMun>3304557</cMun><xMun>RIO DE "
                       "JANEIRO</xMun><UF>RJ</UF>"),
        QStringLiteral("<indIEToma>1</indIEToma>")}},
      {"destinatário isento toma o serviço",
       [&](CteModel& c) {
         // The indicator follows whoever takes the service: the addressee is "ISENTO", which gives
         // 2. The longer number also moves this party from the CPF tag to the CNPJ tag.
         c.tomadorTipo = TomadorTipoCte::destinatario;
         c.destinatario.cnpjCpf = QStringLiteral("44.555.666/0001-81");
         c.destinatario.inscricaoEstadual = QStringLiteral("ISENTO");
         enderecar(c.destinatario, "Rua do Ouvidor", "50", std::nullopt, "Centro", QStringLiteral("20040030"));
       },
       {QStringLiteral("<dest><CNPJ>44555666000181</CNPJ><IE>ISENTO</IE><xNome>"),
        QStringLiteral("<indIEToma>2</indIEToma><toma3><toma>3</toma></toma3>")}},
      {"outro tomador contribuinte com endereço",
       [&](CteModel& c) {
         // A taker who is none of the other parties has a record of its own in `tomadorOutros`,
         // and the XML then uses toma4 with the full data in place of toma3.
         c.tomadorTipo = TomadorTipoCte::outros;
         CteParticipanteModel t;
         t.tipoPapel = TipoPapelCte::tomador;
         t.cnpjCpf = QStringLiteral("55666777000130");
         // The leading zero must survive, so the registration has to be handled as text and not as
         // a number.
         t.inscricaoEstadual = QStringLiteral("0123456789");
         t.razaoSocial = QStringLiteral("COMERCIAL PAGADORA LTDA");
         t.municipioIbge = QStringLiteral("3509502");
         t.municipioNome = QStringLiteral("CAMPINAS");
         t.uf = QStringLiteral("SP");
         enderecar(t, "Rua Barão de Jaguara", "900", QStringLiteral("Sala 12"), "Centro", QStringLiteral("13015-001"));
         c.tomadorOutros = t;
       },
       {QStringLiteral("<indIEToma>1</indIEToma><toma4><toma>4</toma><CNPJ>55666777000130</CNPJ><IE>0123456789</IE>"
                       "<xNome>COMERCIAL PAGADORA LTDA</xNome><enderToma><xLgr>Rua Barão de Jaguara</xLgr><nro>900"
                       "</nro><xCpl>Sala 12</xCpl><xBairro>Centro</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun>"
                       "<CEP>13015001</CEP><UF>SP</UF>")}},
      {"outro tomador não contribuinte",
       [&](CteModel& c) {
         // With no state registration at all the indicator is 9 and the IE tag is missing; eleven
         // digits are written as a CPF. No town is given, and the document must still pass the
         // schema.
         c.tomadorTipo = TomadorTipoCte::outros;
         CteParticipanteModel t;
         t.tipoPapel = TipoPapelCte::tomador;
         t.cnpjCpf = QStringLiteral("98765432100");
         t.razaoSocial = QStringLiteral("MARIA PAGADORA");
         enderecar(t, "Rua A", "1", std::nullopt, "Vila Nova", std::nullopt);
         c.tomadorOutros = t;
       },
       {QStringLiteral("<indIEToma>9</indIEToma><toma4><toma>4</toma><CPF>98765432100</CPF><xNome>")}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    CteModel c = rascunho(e);
    caso.mudar(c);
    const QString xml = CteXmlBuilder::instance().construirXml(c, e);
    for (const QString& t : caso.contem) EXPECT_TRUE(xml.contains(t)) << s(t) << "\n" << s(xml);
    // The fragments alone would not show a tag in the wrong place elsewhere, so the signed
    // document is also put through the schema.
    const XsdValidationResult r = XsdValidator::instance().validar(assinar(c, xml), TipoDocumentoFiscalXml::cte57);
    EXPECT_TRUE(r.valido) << s(r.erros.join(QStringLiteral("\n"))) << "\n" << s(xml);
  }
}

// The issuer's address is stated as registered: a missing street or district is named and
// no document is built; a missing number is the authorities' own "S/N".
TEST_F(CteXmlTest, EnderecoDoEmitenteIncompletoEhRecusadoComOCampo) {
  struct Caso {
    const char* nome;
    std::function<void(EmpresaModel&)> mudar;
    const char* mensagem;  // nullptr: built
  };
  // Missing can mean an absent value, a null string or just blanks, and all three are refused.
  // When both fields are missing, one message names them together, so the user can correct them in
  // one go.
  const Caso casos[] = {
      {"sem logradouro", [](EmpresaModel& e) { e.logradouro.reset(); },
       "O endereço da empresa emitente está incompleto: informe o logradouro (rua) no cadastro da empresa antes de "
       "emitir o CT-e."},
      {"bairro em branco", [](EmpresaModel& e) { e.bairro = QStringLiteral("  "); },
       "O endereço da empresa emitente está incompleto: informe o bairro no cadastro da empresa antes de emitir o "
       "CT-e."},
      {"nenhum dos dois",
       [](EmpresaModel& e) {
         e.logradouro = QString();
         e.bairro.reset();
       },
       "O endereço da empresa emitente está incompleto: informe o logradouro (rua) e o bairro no cadastro da empresa "
       "antes de emitir o CT-e."},
      {"sem número", [](EmpresaModel& e) { e.numero.reset(); }, nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EmpresaModel e = transportadora();
    caso.mudar(e);
    const CteModel c = rascunho(e);
    if (caso.mensagem) {
      try {
        CteXmlBuilder::instance().construirXml(c, e);
        // Reached only if no exception came; without it, a builder that accepted the address would
        // pass unnoticed.
        ADD_FAILURE() << "o XML foi montado";
      } catch (const AppException& ex) {
        // The full sentence is compared because the user reads it; rewording it in the builder
        // means changing the table.
        EXPECT_EQ(ex.mensagem(), QString::fromUtf8(caso.mensagem));
      }
      continue;
    }
    const QString xml = CteXmlBuilder::instance().construirXml(c, e);
    EXPECT_TRUE(xml.contains(QStringLiteral("<enderEmit><xLgr>Avenida Paulista</xLgr><nro>S/N</nro>"))) << s(xml);
    // No street may be made up for the issuer in place of the registered one.
    EXPECT_FALSE(xml.contains(QStringLiteral("Rua Principal")));
  }
}

// The same wall-clock time must be written with the offset of the zone the process runs in. The
// test changes the TZ variable of the whole process and puts it back at the end.
TEST(CteXmlDatas, HoraLocalComOffsetVerdadeiro) {
  // Empty also when the variable was not set, in which case it is removed again at the end and not
  // left behind as an empty value.
  const QByteArray antes = qgetenv("TZ");
  struct Caso {
    const char* tz;
    const char* esperado;
  };
  for (const Caso& c :
       {Caso{"America/Sao_Paulo", "2026-03-09T14:05:09-03:00"}, Caso{"America/Manaus", "2026-03-09T14:05:09-04:00"},
        Caso{"America/Noronha", "2026-03-09T14:05:09-02:00"}}) {
    qputenv("TZ", c.tz);
    // The C library keeps the zone it has read, so it must be told to read the variable again,
    // both here and after the restore.
    tzset();
    // Created after the change of zone, so that its local time belongs to the new one: 14:05:09
    // stays the same and only the offset moves, from -03:00 to -04:00 to -02:00.
    const QDateTime local(QDate(2026, 3, 9), QTime(14, 5, 9));
    EXPECT_EQ(s(CteXmlBuilder::dataHora(local)), c.esperado) << c.tz;
  }
  if (antes.isEmpty())
    qunsetenv("TZ");
  else
    qputenv("TZ", antes);
  tzset();
  // Lower case is accepted: "rs" gives 43.
  EXPECT_EQ(s(CteXmlBuilder::codigoUf(QStringLiteral("rs"))), "43");
  // An unknown state yields 35, the code of São Paulo, and not an error, so a caller cannot tell
  // from the result that the state was wrong.
  EXPECT_EQ(s(CteXmlBuilder::codigoUf(QStringLiteral("XX"))), "35");
}

}  // namespace cte_registros_teste
