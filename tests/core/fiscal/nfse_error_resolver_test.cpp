// What the national system's rejections and the schema's messages about a DPS tell the user.
#include <gtest/gtest.h>

#include <vector>

#include "services/fiscal/xsd_validator.h"
#include "services/nfse/dps_xml_builder.h"
#include "services/nfse/nfse_error_resolver.h"
#include "test_paths.h"

namespace nfse_erro_teste {

// Expected when the message puts vBC inside tribMun, whichever validator worded it. A vBC directly
// under trib gets a different problem text, so the group matters as well as the element.
const QString kProblemaVbc = QStringLiteral(
    "O campo \"vBC\" (Base de Cálculo) não pertence à DPS declarada pelo contribuinte. No Sistema Nacional NFS-e, os "
    "campos \"vBC\" e \"vISSQN\" são apurados pela própria SEFIN e pertencem à NFS-e final.");
// Fallback problem text for schema messages with no more specific explanation. The API rejection
// test also expects it as the first entry of the error list when a schema failure is recognised.
const QString kProblemaGeral = QStringLiteral("O XML gerado não está em conformidade com o Schema XSD v1.01.");
const QString kOrdem =
    QStringLiteral("Verifique a ordem dos elementos (<xs:sequence>) do tipo complexo no XSD oficial v1.01.");
// libxml2 writes a qualified name as the namespace URI in braces followed by the local name. One
// arg(kNs) call fills each %1 in a message, so a template may repeat the marker.
const QString kNs = QStringLiteral("{http://www.sped.fazenda.gov.br/nfse}");

// One schema message and the diagnosis it must give. A nullopt in elemento or esperado requires
// the field to be absent; an empty string would not compare equal to it. Names in esperado carry
// no namespace and are joined with a comma and a space.
struct CasoXsd {
  const char* nome;
  QString mensagem;
  QString grupo;
  std::optional<QString> elemento;
  std::optional<QString> esperado;
  QString problema;
};


// Which element becomes the group depends on the kind of message. For an unexpected element it is
// the parent: vBC "(em <tribMun>)" gives tribMun. For missing children it is the incomplete
// element itself: end "(em <toma>)" gives end, not toma.
TEST(NfseErrorResolverTest, MensagensDoLibxml2EDoValidadorDaPlataformaDaoODiagnosticoDoGrupo) {
  // Some rows pin less obvious choices. When trib is incomplete, the problem names totTrib alone
  // although tribFed is also listed as expected. regTrib has no friendly label, so its raw name is
  // the group. In the last row locPrest appears first in the text, yet end wins, so position in
  // the message does not decide.
  const std::vector<CasoXsd> casos = {
      {"libxml2: base de cálculo dentro de tribMun",
       QStringLiteral("Element '%1vBC': This element is not expected. Expected is ( %1pAliq ). (em <tribMun>)")
           .arg(kNs),
       QStringLiteral("Tributação Municipal (tribMun)"), QStringLiteral("vBC"), QStringLiteral("pAliq"), kProblemaVbc},
      {"libxml2: país no formato Bacen dentro de locPrest",
       QStringLiteral("Element '%1cPaisPrestacao': [facet 'pattern'] The value '1058' is not accepted by the pattern "
                      "'[A-Z]{2}'. (em <locPrest>)")
           .arg(kNs),
       QStringLiteral("Local da Prestação (locPrest)"), std::nullopt, std::nullopt, kProblemaGeral},
      {"libxml2: elemento fora de ordem, vários esperados",
       QStringLiteral("Element '%1vBC': This element is not expected. Expected is one of ( %1tribFed, %1totTrib ). "
                      "(em <trib>)")
           .arg(kNs),
       QStringLiteral("Grupo de Tributação (trib)"), QStringLiteral("vBC"), QStringLiteral("tribFed, totTrib"),
       QStringLiteral("O campo \"vBC\" não é aceito na posição atual dentro de \"trib\".")},
      {"libxml2: trib sem totTrib",
       QStringLiteral("Element '%1trib': Missing child element(s). Expected is one of ( %1tribFed, %1totTrib ). "
                      "(em <valores>)")
           .arg(kNs),
       QStringLiteral("Grupo de Tributação (trib)"), std::nullopt, QStringLiteral("tribFed, totTrib"),
       QStringLiteral("O grupo \"trib\" (Tributação) exige obrigatoriamente a presença de \"totTrib\" (Total "
                      "aproximado de tributos nos termos da Lei 12.741/2012 / Decreto 8.264/2014).")},
      {"libxml2: endereço incompleto",
       QStringLiteral("Element '%1end': Missing child element(s). Expected is ( %1xBairro ). (em <toma>)").arg(kNs),
       QStringLiteral("Endereço (end)"), std::nullopt, QStringLiteral("xBairro"),
       QStringLiteral("O endereço nacional foi enviado de forma incompleta.")},
      {"plataforma, em inglês",
       QStringLiteral("The element 'tribMun' in namespace 'http://www.sped.fazenda.gov.br/nfse' has invalid child "
                      "element 'vBC' in namespace 'http://www.sped.fazenda.gov.br/nfse'. List of possible elements "
                      "expected: 'pAliq' in namespace 'http://www.sped.fazenda.gov.br/nfse'."),
       QStringLiteral("Tributação Municipal (tribMun)"), QStringLiteral("vBC"), QStringLiteral("pAliq"), kProblemaVbc},
      {"plataforma, em português: conteúdo incompleto",
       QStringLiteral("O elemento 'regTrib' tem conteúdo incompleto. Lista de elementos esperados: 'regEspTrib'."),
       QStringLiteral("regTrib"), std::nullopt, QStringLiteral("regEspTrib"),
       QStringLiteral("O elemento \"regTrib\" possui campos obrigatórios ausentes.")},
      {"sem padrão: locPrest e end, vence end",
       QStringLiteral("valor inválido em locPrest perto de endNac"), QStringLiteral("Endereço (end)"), std::nullopt,
       std::nullopt, kProblemaGeral},
  };
  for (const CasoXsd& c : casos) {
    SCOPED_TRACE(c.nome);
    const NFSeXsdDiagnostico d = NFSeErrorResolver::instance().decodificarErroXsd(c.mensagem);
    EXPECT_EQ(d.grupo, c.grupo);
    EXPECT_EQ(d.elementoEncontrado, c.elemento);
    EXPECT_EQ(d.esperado, c.esperado);
    EXPECT_EQ(d.problema, c.problema);
    // The original message must survive unchanged, namespaces included, even though the other
    // fields are cleaned up.
    EXPECT_EQ(d.mensagemTecnica, c.mensagem);
  }
}

// Through the validator: a tax base element in the wrong group is diagnosed with its group and
// what to do, not as a general failure.
TEST(NfseErrorResolverTest, ValidadorDiagnosticaElementoDeBaseForaDoLugar) {
  // The schema folders are static state of the validator, so they must be set before validar runs.
  // Building the path from the source directory macro makes it independent of the working
  // directory.
  XsdValidator::definirPastasSchemas({}, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01"));
  NfseDpsModel d;
  d.empresaId = QStringLiteral("e");
  d.numero = 7;
  d.competencia = QStringLiteral("2026-12-18");
  d.prestadorCnpjCpf = QStringLiteral("11222333000181");
  d.prestadorMunicipioIbge = QStringLiteral("3550308");
  d.municipioPrestacaoIbge = QStringLiteral("3550308");
  d.codigoTributacaoNacional = QStringLiteral("010101");
  d.discriminacaoServico = QStringLiteral("Suporte");
  d.valorServicoCentavos = 10000;
  d.aliquotaIss = 2.0;
  QString xml = DpsXmlBuilder::construirXmlDps(d.completado());
  // Inserting after the closing tag makes vBC a child of trib, a sibling of tribMun. That is why
  // the expectations below name trib as the group and tribFed, totTrib as the allowed elements.
  xml.replace(QStringLiteral("</tribMun>"), QStringLiteral("</tribMun><vBC>100.00</vBC>"));
  const XsdValidationResult r = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseDps);
  // Reset before the first ASSERT: a failing ASSERT returns from the test at once, and the folders
  // would then stay set for later tests in the same process.
  XsdValidator::definirPastasSchemas({}, {});
  ASSERT_FALSE(r.valido);
  // Must be an ASSERT, because first() below requires a non-empty list.
  ASSERT_FALSE(r.diagnosticos.isEmpty()) << r.erros.join(QLatin1Char('\n')).toStdString();
  const NFSeXsdDiagnostico& diag = r.diagnosticos.first();
  EXPECT_EQ(diag.grupo, QStringLiteral("Grupo de Tributação (trib)")) << diag.mensagemTecnica.toStdString();
  EXPECT_EQ(diag.elementoEncontrado, QStringLiteral("vBC"));
  EXPECT_EQ(diag.esperado, QStringLiteral("tribFed, totTrib"));
  EXPECT_EQ(diag.proximaAcao, kOrdem);
  EXPECT_EQ(diag.mensagemTecnica, r.erros.first());
}

TEST(NfseErrorResolverTest, TextoDoDiagnosticoOmiteLinhasVazias) {
  NFSeXsdDiagnostico d;
  d.grupo = QStringLiteral("Endereço (end)");
  // An optional that holds an empty string must be left out of the text just like
  // elementoEncontrado, which is never set at this point.
  d.esperado = QString();
  d.problema = QStringLiteral("P");
  d.proximaAcao = QStringLiteral("A");
  d.mensagemTecnica = QStringLiteral("M");
  EXPECT_EQ(d.toString(), QStringLiteral("ERRO DE SCHEMA NFS-e\nGrupo: Endereço (end)\nProblema: P\nPróxima ação: A\n"
                                         "Schema: DPS versão 1.01\nMensagem técnica: M\n"));
  d.elementoEncontrado = QStringLiteral("vBC");
  // The match runs from the preceding line break through the Problema line, so it fixes the
  // position of the new line and shows that the empty esperado still adds nothing between them.
  EXPECT_TRUE(d.toString().contains(QStringLiteral("\nElemento encontrado: vBC\nProblema: P\n")));
}

// Rows combine signals that compete, so they pin precedence: E1235 with status 500 yields the
// schema text rather than the unavailable server one, and 401 with E004 yields the certificate
// text.
TEST(NfseErrorResolverTest, RejeicoesDaApiNacionalNaOrdemDasRegras) {
  const QString schema = QStringLiteral("Os dados fiscais enviados não estão de acordo com o Schema oficial NFS-e Nacional.");
  const QString certificado = QStringLiteral("Falha de validação ou autenticação com o Certificado Digital da empresa.");
  // The first four fields after nome, up to codigo, are inputs to resolver; codigoEsperado and
  // descricao are the expected results.
  struct Caso {
    const char* nome;
    QString corpo;
    std::optional<QString> erro;
    int status;
    std::optional<QString> codigo;
    std::optional<QString> codigoEsperado;
    QString descricao;
  };
  // The code may come from the body when none is passed, as with E0116. E123456 must give no code
  // at all, not a shortened one. The XsD spelling shows that letter case is ignored, and that row
  // gets the schema text even with status 200. An unlisted code such as E999 is still returned,
  // with a generic description.
  const std::vector<Caso> casos = {
      {"código achado no corpo", QStringLiteral("{\"erros\":[{\"Codigo\":\"E0116\"}]}"), std::nullopt, 400,
       std::nullopt, QStringLiteral("E0116"),
       QStringLiteral("A Inscrição Municipal (IM) deve ser informada para o emitente prestador do serviço na DPS, "
                      "conforme informações complementares registradas no CNC NFS-e do município emissor.")},
      {"E1235 com 500: regra do schema", QString(), std::nullopt, 500, QStringLiteral("E1235"),
       QStringLiteral("E1235"), schema},
      {"erro de transporte citando XSD", QString(), QStringLiteral("Falha na validação XsD local"), 200, std::nullopt,
       std::nullopt, schema},
      {"401 antes de E004", QString(), std::nullopt, 401, QStringLiteral("E004"), QStringLiteral("E004"), certificado},
      {"E003", QString(), std::nullopt, 400, QStringLiteral("E003"), QStringLiteral("E003"),
       QStringLiteral("Acesso não autorizado pela Receita Federal / SEFIN para o CNPJ do prestador.")},
      {"404", QString(), std::nullopt, 404, std::nullopt, std::nullopt,
       QStringLiteral("Serviço da SEFIN Nacional não encontrado (HTTP 404). Verifique o endpoint configurado.")},
      {"422 com código fora da tabela", QString(), std::nullopt, 422, QStringLiteral("E999"), QStringLiteral("E999"),
       QStringLiteral("Não foi possível emitir a NFS-e. Verifique os dados da operação.")},
      {"400 sem código", QStringLiteral("falhou: E123456"), std::nullopt, 400, std::nullopt, std::nullopt,
       QStringLiteral("A DPS foi rejeitada pelo Fisco Nacional (HTTP 400).")},
      {"504 sem código", QString(), std::nullopt, 504, std::nullopt, std::nullopt,
       QStringLiteral("Servidor do Sistema Nacional NFS-e instável ou indisponível (HTTP 504).")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const NFSeDiagnosticoCompleto d = NFSeErrorResolver::instance().resolver(c.corpo, c.erro, c.status, c.codigo);
    EXPECT_EQ(d.codigoRetornoSefin, c.codigoEsperado);
    EXPECT_EQ(d.descricao, c.descricao);
  }
  // the schema problem goes first, once
  const QStringList lista{kProblemaGeral, QStringLiteral("outro")};
  // The list already starts with the general problem, so it must come back unchanged, without a
  // second copy.
  const auto d = NFSeErrorResolver::instance().resolver(QStringLiteral("Falha no esquema XML"), std::nullopt, 400,
                                                        std::nullopt, lista);
  EXPECT_EQ(d.erros, lista);
  // Same body, but the list lacks the general problem: it is put in front and the caller's entry
  // follows.
  const auto e = NFSeErrorResolver::instance().resolver(QStringLiteral("Falha no esquema XML"), std::nullopt, 400,
                                                        std::nullopt, {QStringLiteral("outro")});
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // separate macro arguments.
  EXPECT_EQ(e.erros, (QStringList{kProblemaGeral, QStringLiteral("outro")}));
}

}  // namespace nfse_erro_teste
