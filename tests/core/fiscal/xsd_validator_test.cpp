/*
 * Checks XsdValidator at two depths: validarEstrutura, which applies structural rules to the XML
 * text, and validar, which also rejects blank or malformed text and then runs the XSD schemas.
 * Small builder functions assemble XML fragments, a table pairs XML with the exact messages
 * expected, and one test walks that table. The remaining tests drive validar through missing,
 * unreadable, real and miniature schema folders. Those folders are shared state on the validator,
 * so the fixture clears them after each test. NFS-e schema failures are also expected to carry
 * diagnostics, one per error message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "core/fiscal/fiscal_xml_apoio.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/xsd_validator.h"

using namespace fiscal_teste;

namespace xsd_teste {

using Tipo = TipoDocumentoFiscalXml;

// "NFe" plus 44 digits, 47 characters in total. Cases derive bad Ids from it by position: left(46)
// leaves 43 digits, and mid(3) drops the prefix so that another can be put in front.
const QString kId44 = QStringLiteral("NFe35260311222333000181650010000045671123456789");

// The defaults give a document that meets the structural rules for nfce65, so a case overrides
// just the part it wants to break. The three-argument arg() substitutes in a single pass, so a
// percent sign inside an argument is not taken for a placeholder. An empty mod leaves <ide>
// present but without a model, which is reported as "null".
QString nfe(const QString& id = kId44, const QString& mod = QStringLiteral("<mod>65</mod>"),
            const QString& resto = QStringLiteral("<emit/><det/><total/><pag/>")) {
  return QStringLiteral("<NFe><infNFe Id=\"%1\"><ide>%2</ide>%3</infNFe></NFe>").arg(id, mod, resto);
}

// Takes the prest/serv part and the valores part as ready-made XML, so a case can drop either by
// passing an empty string while the other stays valid and adds no messages.
QString dps(const QString& id, const QString& prestServ, const QString& valores) {
  return QStringLiteral("<DPS><infDPS Id=\"%1\">%2%3</infDPS></DPS>").arg(id, prestServ, valores);
}

// 3 + 42 = 45 characters, the length the DPS rule asks for; left(44) in the table yields an Id one
// position short.
const QString kIdDps = QStringLiteral("DPS") + QString(42, QLatin1Char('1'));
// One case replaces 010101 with 01010A in a copy of this text, so that digit group has to stay
// here exactly once or the case stops testing what it names.
const QString kPrestServOk =
    QStringLiteral("<prest><regTrib/></prest><serv><locPrest/><cServ><cTribNac>010101</cTribNac></cServ></serv>");
// <totTrib> sits beside <tribMun> inside <trib>, not within it; the table has a case for the
// absence of each.
const QString kValoresOk =
    QStringLiteral("<valores><vServPrest><vServ>10.00</vServ></vServPrest><trib><tribMun/><totTrib/></trib></valores>");

// A null versao or id leaves the whole attribute out, while a non-null string writes it. That is
// how the "infPedReg vazia" case gets messages ending in "null" for a missing attribute.
QString evento(const QString& versao, const QString& id, const QString& corpo) {
  return QStringLiteral("<pedRegEvento%1><infPedReg%2>%3</infPedReg></pedRegEvento>")
      .arg(versao.isNull() ? QString() : QStringLiteral(" versao=\"%1\"").arg(versao),
           id.isNull() ? QString() : QStringLiteral(" Id=\"%1\"").arg(id), corpo);
}

// "PRE" plus 56 digits, 59 characters. left(58) followed by 'A' keeps the length right, so that
// case fails on the letter alone.
const QString kIdPre = QStringLiteral("PRE") + QString(56, QLatin1Char('7'));
// Must stay above kCabecalhoEvento: namespace-scope objects with run-time initialisation are built
// in order of definition within a source file, and the header text copies this value.
const QString kChave50 = QString(50, QLatin1Char('3'));
// Holds the fields common to both event kinds and meets their rules by itself, so a case appends
// an e101101 or e105102 block and any message comes from that block.
const QString kCabecalhoEvento = QStringLiteral(
                                     "<tpAmb>2</tpAmb><verAplic>1.0</verAplic><dhEvento>2026-03-09T14:05:09-03:00"
                                     "</dhEvento><CNPJAutor>11222333000181</CNPJAutor><chNFSe>%1</chNFSe>")
                                     .arg(kChave50);

// desc defaults to the exact text the validator demands. The comparison is case-sensitive: the
// case that passes "cancelamento de NFS-e" with a small c expects the xDesc message.
QString cancelamentoNfse(const QString& motivo, const QString& justificativa,
                         const QString& desc = QStringLiteral("Cancelamento de NFS-e")) {
  return QStringLiteral("<e101101><xDesc>%1</xDesc><cMotivo>%2</cMotivo><xMotivo>%3</xMotivo></e101101>")
      .arg(desc, motivo, justificativa);
}

// One row of the table: an input and the outcome of the structural check for it.
struct Regra {
  // Used as the trace label when a row fails, so it should identify the row by itself.
  const char* nome;
  Tipo tipo;
  QString xml;
  // Compared for equality as a list, so wording, number and order of messages all count. An empty
  // list means that the document must be valid.
  QStringList esperado;
};

// Built on call, after the namespace-scope strings above exist. When a required container is
// missing, the rules about its content stay silent: an <infNFe> without <ide> reports <ide> but
// not the model. Messages follow the order of the validator's rules, not of the XML: the tribMun
// case writes vISSRet, vISSQN, vBC and expects vBC, vISSQN, vISSRet. Keep expected lists in that
// order when adding rows.
std::vector<Regra> regras() {
  const QString msgId = QStringLiteral(
      "Atributo Id de <infNFe> deve iniciar com \"NFe\" seguido de exatamente 44 dígitos da chave de acesso.");
  // These three differ in more than the element name: the vISSRet text lacks the remark about
  // SEFIN, so they cannot be folded into one template without changing the expected wording.
  const QString vBC = QStringLiteral(
      "Elemento <vBC> não é permitido dentro de <tribMun> no Schema DPS v1.01 (calculado pela SEFIN na NFS-e).");
  const QString vISSQN = QStringLiteral(
      "Elemento <vISSQN> não é permitido dentro de <tribMun> no Schema DPS v1.01 (calculado pela SEFIN na NFS-e).");
  const QString vISSRet = QStringLiteral("Elemento <vISSRet> não é permitido dentro de <tribMun> no Schema DPS v1.01.");
  // Keeps its %1 open; each case fills in the Id it sent, or "null" when the attribute is absent.
  const QString idPre = QStringLiteral(
      "Atributo Id de <infPedReg> deve obedecer ao padrão \"PRE\" + 56 posições (59 caracteres: PRE + 50 posições "
      "da chave + 6 dígitos do evento). Informado: \"%1\"");
  // %1 receives the length of the text: 14 and 256 are just outside the range, and a missing
  // <xMotivo> counts as 0. The accepted ends, 15 and 255, appear in cases that expect no xMotivo
  // message.
  const QString msgXMotivo = QStringLiteral(
      "Justificativa <xMotivo> deve conter entre 15 e 255 caracteres (TSMotivo). Informado: %1 caracteres.");
  // Substitution wants two-digit codes and cancellation one-digit codes, so "1" is rejected here
  // and "01" is rejected there. The table covers both mix-ups.
  const QString msgMotivoSubst = QStringLiteral(
      "Código do motivo <cMotivo> para substituição deve ser um de: 01, 02, 03, 04, 05, 99. Informado: %1");
  // A substitution block that passes as it stands. It is const, so the case without cMotivo wraps
  // it in a QString copy before replace(), which edits in place.
  const QString substOk = QStringLiteral(
                              "<e105102><xDesc>Cancelamento de NFS-e por Substituição</xDesc><cMotivo>01</cMotivo>"
                              "<chSubstituta>%1</chSubstituta></e105102>")
                              .arg(kChave50);
  // Some rows need a second look. In "infNFe neta", mid(5, size - 11) strips the 5 characters of
  // <NFe> and the 6 of </NFe>, so infNFe can be put under <x>; it must be a direct child to count.
  // 44 letters after "NFe" are accepted by the structural step, whereas the PRE Id and cTribNac
  // reject a letter. tpEvento passes with blanks around it. A 13-digit CNPJAutor is tolerated when
  // an 11-digit CPFAutor is there too. The last-but-one row shows that a valid cancellation block
  // does not stop the substitution block from being checked.
  return {
      // NF-e and NFC-e
      {"NFC-e completa", Tipo::nfce65, nfe(), {}},
      {"lote com NFe aninhada",
       Tipo::nfce65,
       QStringLiteral("<enviNFe><idLote>1</idLote>") + nfe() + QStringLiteral("</enviNFe>"),
       {}},
      {"sem NFe: uma só mensagem",
       Tipo::nfe55,
       QStringLiteral("<outra><infNFe/></outra>"),
       {QStringLiteral("Elemento raiz <NFe> não encontrado.")}},
      {"NFe sem infNFe",
       Tipo::nfe55,
       QStringLiteral("<NFe><ide/></NFe>"),
       {QStringLiteral("Elemento <infNFe> obrigatório não encontrado dentro de <NFe>.")}},
      {"infNFe neta de NFe não conta",
       Tipo::nfe55,
       QStringLiteral("<NFe><x>") + nfe().mid(5, nfe().size() - 11) + QStringLiteral("</x></NFe>"),
       {QStringLiteral("Elemento <infNFe> obrigatório não encontrado dentro de <NFe>.")}},
      {"Id com 44 letras passa", Tipo::nfce65, nfe(QStringLiteral("NFe") + QString(44, QLatin1Char('X'))), {}},
      {"Id com 43 dígitos", Tipo::nfce65, nfe(kId44.left(46)), {msgId}},
      {"Id sem o prefixo NFe", Tipo::nfce65, nfe(QStringLiteral("CTe") + kId44.mid(3)), {msgId}},
      {"NFC-e com modelo 55",
       Tipo::nfce65,
       nfe(kId44, QStringLiteral("<mod>55</mod>")),
       {QStringLiteral("Modelo informado no XML (55) difere do esperado (65).")}},
      {"NF-e sem mod",
       Tipo::nfe55,
       nfe(kId44, QString()),
       {QStringLiteral("Modelo informado no XML (null) difere do esperado (55).")}},
      {"infNFe vazia: todas as regras na ordem",
       Tipo::nfe55,
       QStringLiteral("<NFe><infNFe/></NFe>"),
       {msgId, QStringLiteral("Elemento <ide> obrigatório não encontrado."),
        QStringLiteral("Elemento <emit> emitente obrigatório não encontrado."),
        QStringLiteral("O documento fiscal exige ao menos um elemento <det> de produto."),
        QStringLiteral("Elemento <total> obrigatório não encontrado."),
        QStringLiteral("Elemento <pag> obrigatório não encontrado.")}},
      {"nomes com prefixo não contam",
       Tipo::nfce65,
       QStringLiteral("<n:NFe xmlns:n=\"urn:x\"><n:infNFe/></n:NFe>"),
       {QStringLiteral("Elemento raiz <NFe> não encontrado.")}},

      // NF-e cancellation
      {"cancelamento certo",
       Tipo::nfeCancelamento,
       QStringLiteral("<envEvento><evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento></envEvento>"),
       {}},
      {"sem evento",
       Tipo::nfeCancelamento,
       QStringLiteral("<envEvento/>"),
       {QStringLiteral("Elemento <evento> de cancelamento não encontrado.")}},
      {"evento sem infEvento",
       Tipo::nfeCancelamento,
       QStringLiteral("<evento><tpEvento>110111</tpEvento></evento>"),
       {QStringLiteral("Elemento <infEvento> obrigatório não encontrado.")}},
      {"outro tipo de evento",
       Tipo::nfeCancelamento,
       QStringLiteral("<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>"),
       {QStringLiteral("Tipo de evento para cancelamento deve ser 110111 (informado: 110110).")}},
      {"sem tpEvento",
       Tipo::nfeCancelamento,
       QStringLiteral("<evento><infEvento/></evento>"),
       {QStringLiteral("Tipo de evento para cancelamento deve ser 110111 (informado: null).")}},

      // NF-e number voiding
      {"inutilização certa", Tipo::nfeInutilizacao, QStringLiteral("<inutNFe><infInut/></inutNFe>"), {}},
      {"sem inutNFe",
       Tipo::nfeInutilizacao,
       QStringLiteral("<infInut/>"),
       {QStringLiteral("Elemento <inutNFe> não encontrado.")}},
      {"inutNFe sem infInut",
       Tipo::nfeInutilizacao,
       QStringLiteral("<inutNFe/>"),
       {QStringLiteral("Elemento <infInut> obrigatório não encontrado.")}},
      {"tipo sem regras", Tipo::nfeOutro, QStringLiteral("<qualquer/>"), {}},

      // NFS-e DPS
      {"DPS certa", Tipo::nfseDps, dps(kIdDps, kPrestServOk, kValoresOk), {}},
      {"sem DPS",
       Tipo::nfseDps,
       QStringLiteral("<infDPS/>"),
       {QStringLiteral("Elemento raiz <DPS> da NFS-e Nacional não encontrado.")}},
      {"DPS sem infDPS",
       Tipo::nfseDps,
       QStringLiteral("<DPS/>"),
       {QStringLiteral("Elemento <infDPS> obrigatório não encontrado dentro de <DPS>.")}},
      {"DPS com Id curto, cTribNac formatado e sem valores",
       Tipo::nfseDps,
       dps(kIdDps.left(44), QStringLiteral("<prest/><serv><cServ><cTribNac>01.01.01</cTribNac></cServ></serv>"),
           QString()),
       {QStringLiteral("Atributo Id de <infDPS> deve iniciar com \"DPS\" seguido de exatamente 42 posições (total 45 "
                       "caracteres)."),
        QStringLiteral("Elemento <regTrib> obrigatório dentro de <prest>."),
        QStringLiteral("Elemento <locPrest> obrigatório dentro de <serv>."),
        QStringLiteral("Elemento <cTribNac> deve conter exatamente 6 dígitos numéricos sem formatação."),
        QStringLiteral("Elemento <valores> obrigatório não encontrado.")}},
      {"cTribNac de seis posições com letra",
       Tipo::nfseDps,
       dps(kIdDps, QString(kPrestServOk).replace(QStringLiteral("010101"), QStringLiteral("01010A")), kValoresOk),
       {QStringLiteral("Elemento <cTribNac> deve conter exatamente 6 dígitos numéricos sem formatação.")}},
      {"DPS sem prest, serv nem cServ",
       Tipo::nfseDps,
       dps(kIdDps, QString(), kValoresOk),
       {QStringLiteral("Elemento <prest> (Prestador de Serviços) obrigatório não encontrado."),
        QStringLiteral("Elemento <serv> (Dados do Serviço) obrigatório não encontrado.")}},
      {"serv sem cServ",
       Tipo::nfseDps,
       dps(kIdDps, QStringLiteral("<prest><regTrib/></prest><serv><locPrest/></serv>"), kValoresOk),
       {QStringLiteral("Elemento <cServ> obrigatório dentro de <serv>.")}},
      {"valores sem vServ nem trib",
       Tipo::nfseDps,
       dps(kIdDps, kPrestServOk, QStringLiteral("<valores><vServPrest/></valores>")),
       {QStringLiteral("Elemento <vServ> obrigatório dentro de <vServPrest>."),
        QStringLiteral("Elemento <trib> obrigatório dentro de <valores>.")}},
      {"tribMun com os três valores da SEFIN e sem totTrib",
       Tipo::nfseDps,
       dps(kIdDps, kPrestServOk,
           QStringLiteral("<valores><vServPrest><vServ>1</vServ></vServPrest><trib><tribMun><vISSRet/><vISSQN/><vBC/>"
                          "</tribMun></trib></valores>")),
       {vBC, vISSQN, vISSRet,
        QStringLiteral("Elemento <totTrib> obrigatório dentro de <trib> (Decreto 8.264/2014 / Lei 12.741/2012).")}},
      {"trib sem tribMun",
       Tipo::nfseDps,
       dps(kIdDps, kPrestServOk,
           QStringLiteral("<valores><vServPrest><vServ>1</vServ></vServPrest><trib><totTrib/></trib></valores>")),
       {QStringLiteral("Elemento <tribMun> obrigatório dentro de <trib>.")}},

      // NFS-e event request
      {"cancelamento NFS-e certo",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + cancelamentoNfse(QStringLiteral("1"), QString(15, QLatin1Char('j')))),
       {}},
      {"substituição certa", Tipo::nfseEvento, evento(QStringLiteral("1.01"), kIdPre, kCabecalhoEvento + substOk), {}},
      {"sem pedRegEvento",
       Tipo::nfseEvento,
       QStringLiteral("<infPedReg/>"),
       {QStringLiteral("Elemento raiz <pedRegEvento> não encontrado.")}},
      {"versão errada e sem infPedReg",
       Tipo::nfseEvento,
       QStringLiteral("<pedRegEvento versao=\"1.00\"/>"),
       {QStringLiteral("Versão do schema do pedRegEvento deve ser 1.01 (informado: 1.00)."),
        QStringLiteral("Elemento <infPedReg> obrigatório não encontrado.")}},
      {"infPedReg vazia",
       Tipo::nfseEvento,
       evento(QString(), QString(), QString()),
       {QStringLiteral("Versão do schema do pedRegEvento deve ser 1.01 (informado: null)."),
        idPre.arg(QStringLiteral("null")), QStringLiteral("Elemento <tpAmb> deve ser 1 (Produção) ou 2 (Homologação)."),
        QStringLiteral("Elemento <verAplic> obrigatório não preenchido."),
        QStringLiteral("Elemento <dhEvento> obrigatório não preenchido."),
        QStringLiteral("Autor do evento deve possuir <CNPJAutor> com 14 dígitos ou <CPFAutor> com 11 dígitos."),
        QStringLiteral("Elemento <chNFSe> deve possuir exatamente 50 dígitos da chave de acesso da NFS-e."),
        QStringLiteral("Elemento de detalhe do evento (<e101101> ou <e105102>) obrigatório não encontrado.")}},
      {"Id com letra",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre.left(58) + QLatin1Char('A'),
              kCabecalhoEvento + cancelamentoNfse(QStringLiteral("2"), QString(255, QLatin1Char('j')))),
       {idPre.arg(kIdPre.left(58) + QLatin1Char('A'))}},
      {"CNPJAutor de 13 com CPFAutor de 11 passa",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              QStringLiteral("<tpAmb>1</tpAmb><verAplic>1</verAplic><dhEvento>x</dhEvento><CNPJAutor>1234567890123"
                             "</CNPJAutor><CPFAutor>12345678901</CPFAutor><chNFSe>%1</chNFSe>")
                      .arg(kChave50) +
                  cancelamentoNfse(QStringLiteral("9"), QString(20, QLatin1Char('j')))),
       {}},
      {"justificativa de 14 e motivo de dois dígitos no cancelamento",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + cancelamentoNfse(QStringLiteral("01"), QString(14, QLatin1Char('j')),
                                                  QStringLiteral("cancelamento de NFS-e"))),
       {QStringLiteral("Descrição do evento <xDesc> deve ser exatamente \"Cancelamento de NFS-e\"."),
        QStringLiteral(
            "Código do motivo <cMotivo> para cancelamento deve ser 1, 2 ou 9 (TSCodJustCanc). Informado: 01"),
        msgXMotivo.arg(14)}},
      {"justificativa de 256",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + cancelamentoNfse(QStringLiteral("1"), QString(256, QLatin1Char('j')))),
       {msgXMotivo.arg(256)}},
      {"cancelamento sem xMotivo conta zero",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + QStringLiteral("<e101101><xDesc>Cancelamento de NFS-e</xDesc><cMotivo>1</cMotivo>"
                                                "</e101101>")),
       {msgXMotivo.arg(0)}},
      {"substituição com motivo de um dígito e chave curta, junto do cancelamento",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + cancelamentoNfse(QStringLiteral("1"), QString(30, QLatin1Char('j'))) +
                  QStringLiteral("<e105102><xDesc>Cancelamento de NFS-e por substituição</xDesc><cMotivo>1</cMotivo>"
                                 "<chSubstituta>123</chSubstituta></e105102>")),
       {QStringLiteral("Descrição do evento <xDesc> deve ser exatamente \"Cancelamento de NFS-e por Substituição\"."),
        msgMotivoSubst.arg(QStringLiteral("1")),
        QStringLiteral("Chave de acesso da NFS-e substituta <chSubstituta> deve possuir exatamente 50 dígitos.")}},
      {"substituição sem cMotivo",
       Tipo::nfseEvento,
       evento(QStringLiteral("1.01"), kIdPre,
              kCabecalhoEvento + QString(substOk).replace(QStringLiteral("<cMotivo>01</cMotivo>"), QString())),
       {msgMotivoSubst.arg(QStringLiteral("null"))}},
  };
}

// Creates or overwrites a file in the folder and returns its path, or a null string when it cannot
// be opened. The QFile is closed by its destructor on return, so the content is on disk before the
// validator reads it.
QString escrever(const QString& pasta, const QString& nome, const QByteArray& conteudo) {
  QFile f(QDir(pasta).filePath(nome));
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(conteudo);
  return f.fileName();
}

}  // namespace xsd_teste

using namespace xsd_teste;

class XsdValidatorTest : public ::testing::Test {
 protected:
  // The folders are set through a static call on a shared validator and would otherwise leak into
  // the next test. The QTemporaryDir locals are already deleted by now, so the paths would also
  // point nowhere. Runs even after a failed ASSERT.
  void TearDown() override { XsdValidator::definirPastasSchemas({}, {}); }
};

// Walks the table through validarEstrutura, which needs no schema folder, so no row depends on
// files on disk.
TEST_F(XsdValidatorTest, RegrasEstruturaisDeCadaTipoComAsMensagens) {
  for (const Regra& r : regras()) {
    // The expectations below share the same source lines for each row; the trace is what tells
    // which row failed.
    SCOPED_TRACE(r.nome);
    const XsdValidationResult resultado = XsdValidator::instance().validarEstrutura(r.xml, r.tipo);
    EXPECT_EQ(resultado.erros, r.esperado);
    EXPECT_EQ(resultado.valido, r.esperado.isEmpty());
    // Holds for NFS-e rows with errors as well: diagnostics belong to the schema step, not to the
    // structural rules.
    EXPECT_TRUE(resultado.diagnosticos.isEmpty());
  }
}

// Uses one NF-e and one NFS-e type because NFS-e schema failures add diagnostics. Text that never
// gets that far must add none for either.
TEST_F(XsdValidatorTest, TextoVazioOuMalformadoDaUmErroSemDiagnostico) {
  for (Tipo tipo : {Tipo::nfe55, Tipo::nfseDps}) {
    // A null string and one made of whitespace have to give the same message, so blank input is
    // not passed on as a syntax error.
    for (const QString& branco : {QString(), QStringLiteral(" \n\t ")}) {
      const XsdValidationResult r = XsdValidator::instance().validar(branco, tipo);
      EXPECT_EQ(r.erros, QStringList{QStringLiteral("XML para validação está vazio.")});
      EXPECT_FALSE(r.valido);
      EXPECT_TRUE(r.diagnosticos.isEmpty());
    }
    // <infNFe> is never closed, so parsing fails before any rule can report a missing element.
    const XsdValidationResult m = XsdValidator::instance().validar(QStringLiteral("<NFe><infNFe></NFe>"), tipo);
    // Stops the test here if the list is empty, since first() below requires an element.
    ASSERT_EQ(m.erros.size(), 1);
    EXPECT_TRUE(m.erros.first().startsWith(QStringLiteral("XML malformado (erro de sintaxe XML): ")))
        << m.erros.first().toStdString();
    // The fixed prefix is 38 characters long, so more than 40 means that some detail of the syntax
    // error follows it.
    EXPECT_GT(m.erros.first().size(), 40);
    EXPECT_TRUE(m.diagnosticos.isEmpty());
  }
}

// Goes through three outcomes of validar on nfce65: schema absent, schema present but unloadable,
// and structural failure. The first two must yield an error and not a pass.
TEST_F(XsdValidatorTest, SemSchemasOuComSchemaIlegivelNaoValidaENaoPassaEmBranco) {
  const QString xml = nfe();
  // beside the test program there are no schemas: the check fails closed, naming what is missing
  const XsdValidationResult semPasta = XsdValidator::instance().validar(xml, Tipo::nfce65);
  EXPECT_FALSE(semPasta.valido);
  ASSERT_EQ(semPasta.erros.size(), 1);
  // Compares just the start, because the folder path that follows depends on the machine.
  EXPECT_TRUE(semPasta.erros.first().startsWith(
      QStringLiteral("Validação XSD indisponível: nfe_v4.00.xsd não encontrado em \"")))
      << semPasta.erros.first().toStdString();
  // the structural check alone still passes the same document
  EXPECT_TRUE(XsdValidator::instance().validarEstrutura(xml, Tipo::nfce65).valido);

  QTemporaryDir pasta;
  // The xs:schema element is left open on purpose: the file is found but is not well-formed, which
  // leads to the "could not be loaded" message instead of the "not found" one.
  escrever(pasta.path(), QStringLiteral("nfe_v4.00.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");
  XsdValidator::definirPastasSchemas(pasta.path(), pasta.path());
  const XsdValidationResult ilegivel = XsdValidator::instance().validar(xml, Tipo::nfce65);
  ASSERT_EQ(ilegivel.erros.size(), 1);
  EXPECT_TRUE(ilegivel.erros.first().startsWith(
      QStringLiteral("Validação XSD indisponível: o schema \"nfe_v4.00.xsd\" não pôde ser carregado (")))
      << ilegivel.erros.first().toStdString();

  // a structural failure is reported alone, the schema step does not run
  const XsdValidationResult estrutural = XsdValidator::instance().validar(QStringLiteral("<x/>"), Tipo::nfce65);
  EXPECT_EQ(estrutural.erros, QStringList{QStringLiteral("Elemento raiz <NFe> não encontrado.")});
}

// Shows the gap between the two depths: an unsigned document satisfies the structural rules, but
// the full schema requires Signature.
TEST_F(XsdValidatorTest, NfeSemAssinaturaPassaNaEstruturaEFalhaNoSchemaCompleto) {
  const EmpresaModel e = empresaSimples();
  const QString xml = FiscalXmlBuilder::instance().construirXml(documento(e, QStringLiteral("65")), e, configuracao());
  // Sets the NF-e folder; the second argument, used for NFS-e, stays empty since no NFS-e type is
  // validated here.
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  EXPECT_TRUE(XsdValidator::instance().validarEstrutura(xml, Tipo::nfce65).valido);
  const XsdValidationResult completo = XsdValidator::instance().validar(xml, Tipo::nfce65);
  EXPECT_FALSE(completo.valido);
  // Joins the messages before searching, so the test does not depend on which one mentions the
  // element or on how many there are.
  EXPECT_TRUE(completo.erros.join(QLatin1Char(' ')).contains(QStringLiteral("Signature")))
      << completo.erros.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(completo.diagnosticos.isEmpty());

  // the wrong value for the schema: reported by the validator, in order, more than once if need be
  QString errado = assinar(xml, "infNFe");
  // Depends on the builder writing exactly <tpAmb>2</tpAmb>; with any other text replace() changes
  // nothing and no tpAmb violation is created.
  errado.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>7</tpAmb>"));
  const XsdValidationResult violado = XsdValidator::instance().validar(errado, Tipo::nfce65);
  EXPECT_FALSE(violado.valido);
  EXPECT_TRUE(violado.erros.join(QLatin1Char(' ')).contains(QStringLiteral("tpAmb")))
      << violado.erros.join(QLatin1Char(' ')).toStdString();
}

// Sets no folder, so it relies on the earlier tests having been cleaned up. Unlike the NF-e types,
// NFS-e needs two files, and both names must appear in a single message.
TEST_F(XsdValidatorTest, NfseSemSchemasFalhaFechadoComDiagnosticoGeral) {
  const QString xml = dps(kIdDps, kPrestServOk, kValoresOk);
  const XsdValidationResult r = XsdValidator::instance().validar(xml, Tipo::nfseDps);
  EXPECT_FALSE(r.valido);
  ASSERT_EQ(r.erros.size(), 1);
  EXPECT_TRUE(r.erros.first().startsWith(
      QStringLiteral("Validação XSD indisponível: DPS_v1.01.xsd, xmldsig-core-schema.xsd não encontrado em")))
      << r.erros.first().toStdString();
  ASSERT_EQ(r.diagnosticos.size(), 1);
  EXPECT_EQ(r.diagnosticos.first().grupo, QStringLiteral("Geral"));
  EXPECT_EQ(r.diagnosticos.first().problema,
            QStringLiteral("O XML gerado não está em conformidade com o Schema XSD v1.01."));
  EXPECT_EQ(r.diagnosticos.first().proximaAcao,
            QStringLiteral("Verificar a estrutura no XSD oficial e validar localmente antes de enviar."));
  // The diagnostic wraps the raw error in general advice; the unaltered text has to remain
  // available in it.
  EXPECT_EQ(r.diagnosticos.first().mensagemTecnica, r.erros.first());
  // A missing file concerns no particular element, so the optional must be unset.
  EXPECT_FALSE(r.diagnosticos.first().elementoEncontrado.has_value());
}

TEST_F(XsdValidatorTest, NfseComSchemasDaUmDiagnosticoPorMensagemNaOrdem) {
  // a stand-in package: a DPS whose infDPS holds three integers
  QTemporaryDir pasta;
  // An empty schema is enough: the validator requires the file to be present, and the DPS schema
  // below does not refer to it.
  escrever(pasta.path(), QStringLiteral("xmldsig-core-schema.xsd"),
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
  // The integers a, b and c are children of DPS placed after infDPS, not inside it. infDPS takes
  // any content unchecked through processContents="skip", so the elements the structural rules
  // demand can be there without being declared, and just the three integers decide the schema
  // result.
  escrever(pasta.path(), QStringLiteral("DPS_v1.01.xsd"),
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"DPS\"><xs:complexType>"
           "<xs:sequence><xs:element name=\"infDPS\"><xs:complexType><xs:sequence>"
           "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence>"
           "<xs:attribute name=\"Id\" type=\"xs:string\"/></xs:complexType></xs:element>"
           "<xs:element name=\"a\" type=\"xs:integer\"/><xs:element name=\"b\" type=\"xs:integer\"/>"
           "<xs:element name=\"c\" type=\"xs:integer\"/></xs:sequence></xs:complexType></xs:element></xs:schema>");
  XsdValidator::definirPastasSchemas({}, pasta.path());
  // The fourth slot comes after </infDPS>, where the schema expects a, b and c. The structural
  // rules accept these extra siblings, so the document reaches the schema step.
  const QString corpo = QStringLiteral("<DPS><infDPS Id=\"%1\">%2%3</infDPS>%4</DPS>");
  const XsdValidationResult ok = XsdValidator::instance().validar(
      corpo.arg(kIdDps, kPrestServOk, kValoresOk, QStringLiteral("<a>1</a><b>2</b><c>3</c>")), Tipo::nfseDps);
  EXPECT_TRUE(ok.valido) << ok.erros.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(ok.diagnosticos.isEmpty());

  // Same document with three values that are not integers: three violations are expected, so
  // validation must go on after the first one.
  const XsdValidationResult ruim = XsdValidator::instance().validar(
      corpo.arg(kIdDps, kPrestServOk, kValoresOk, QStringLiteral("<a>x</a><b>y</b><c>z</c>")), Tipo::nfseDps);
  // Both sizes are asserted before the loop, which indexes the two lists up to 2.
  ASSERT_EQ(ruim.erros.size(), 3) << ruim.erros.join(QStringLiteral("; ")).toStdString();
  ASSERT_EQ(ruim.diagnosticos.size(), 3);
  // The quotes are part of the search text; a bare letter such as a would match almost any
  // message.
  const char* elementos[] = {"'a'", "'b'", "'c'"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ruim.erros[i].contains(QLatin1String(elementos[i]))) << ruim.erros[i].toStdString();
    // Pairs by index: diagnostic i must carry error i, so the two lists stay parallel in document
    // order.
    EXPECT_EQ(ruim.diagnosticos[i].mensagemTecnica, ruim.erros[i]);
    EXPECT_EQ(ruim.diagnosticos[i].grupo, QStringLiteral("Geral"));
  }
  // the event's schema is another file of the package, still missing here
  const XsdValidationResult evt = XsdValidator::instance().validar(
      evento(QStringLiteral("1.01"), kIdPre,
             kCabecalhoEvento + cancelamentoNfse(QStringLiteral("1"), QString(20, QLatin1Char('j')))),
      Tipo::nfseEvento);
  ASSERT_EQ(evt.erros.size(), 1);
  EXPECT_TRUE(evt.erros.first().contains(QStringLiteral("pedRegEvento_v1.01.xsd")));
  EXPECT_EQ(evt.diagnosticos.size(), 1);
}
