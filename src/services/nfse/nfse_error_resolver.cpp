/*
 * Turns the text of a refused DPS into messages a user can act on. A schema message is matched
 * against four validator wordings, reduced to a parent group, an element and what was expected,
 * and then mapped to a problem and a next step. The general entry point takes the status, body,
 * error text and return code of an answer, tries the schema route first, and otherwise picks one
 * description by a fixed precedence of codes and statuses. The lookup tables and patterns are
 * function-local statics built on first use, and the resolver methods change no shared state, so
 * calls need no order.
 */
#include "services/nfse/nfse_error_resolver.h"

#include <QRegularExpression>

#include <map>

namespace {

// Plain pointers to string literals, which live as long as the program, so nothing here is owned
// or freed. The text is UTF-8 and has to be converted as such when it becomes a QString.
struct RejeicaoNfse {
  const char* tipo;
  const char* descricao;
  const char* acao;
};

// Origin "SEFIN" throughout; only the description enters a diagnosis.
const std::map<QString, RejeicaoNfse>& tabelaRejeicoes() {
  // Keys are compared as whole strings, so E001 and E0008 are unrelated entries and the number of
  // digits matters. The map is built once and handed out by reference.
  static const std::map<QString, RejeicaoNfse> tabela = {
      {QStringLiteral("E1235"),
       {"SCHEMA", "Falha no esquema XML do DF-e.",
        "Validar e estruturar o XML da DPS estritamente contra o XSD vigente (v1.01), respeitando sequência e campos "
        "da declaração."}},
      {QStringLiteral("E0008"),
       {"REGRA_NEGOCIO", "A data de emissão da DPS não pode ser posterior à data do seu processamento.",
        "O relógio da máquina local está à frente dos servidores da SEFIN Nacional. O sistema compensará a diferença "
        "temporal com margem de segurança."}},
      {QStringLiteral("E0116"),
       {"PARAMETRIZACAO",
        "A Inscrição Municipal (IM) deve ser informada para o emitente prestador do serviço na DPS, conforme "
        "informações complementares registradas no CNC NFS-e do município emissor.",
        "O município emissor exige Inscrição Municipal. Acesse as configurações da Empresa e cadastre a Inscrição "
        "Municipal (IM) do prestador."}},
      {QStringLiteral("E001"),
       {"CERTIFICADO", "Falha na autenticação do certificado digital.",
        "Verifique se o certificado digital A1 está instalado, válido e se a cadeia de certificação ICP-Brasil está "
        "atualizada."}},
      {QStringLiteral("E002"),
       {"CERTIFICADO", "Certificado digital revogado ou expirado.",
        "Substitua o certificado digital da empresa nas configurações fiscais por um arquivo válido."}},
      {QStringLiteral("E003"),
       {"AUTORIZACAO", "Certificado digital não autorizado a emitir pelo CNPJ informado.",
        "O CNPJ do prestador na DPS deve corresponder ao CNPJ proprietário do certificado digital ou de sua "
        "procuração eletrônica RFB."}},
      {QStringLiteral("E004"),
       {"PARAMETRIZACAO",
        "Município emissor não conveniado ao Sistema Nacional NFS-e ou convênio sem permissão para o emissor "
        "público.",
        "Consulte a situação do convênio do município no portal nacional ou utilize emissor municipal até a "
        "conclusão da adesão."}},
      {QStringLiteral("E005"),
       {"REGRA_NEGOCIO", "DPS já recebida anteriormente com o mesmo número e série para este prestador.",
        "A numeração fiscal sequencial da DPS deve ser única. Verifique a sequência fiscal da empresa."}},
      {QStringLiteral("E010"),
       {"REGRA_NEGOCIO", "Código de Tributação Nacional (cTribNac) inexistente ou inválido.",
        "Verifique o item da LC 116/2003 e informe o código de 6 dígitos oficial cadastrado para o serviço."}},
      {QStringLiteral("E011"),
       {"REGRA_NEGOCIO", "Alíquota informada divergente das regras ou parametrização do município.",
        "Consulte a parametrização municipal da NFS-e para o código de serviço e configure a alíquota compatível."}},
  };
  return tabela;
}

// "{namespace}name, {namespace}other" -> "name, other"
QString semNamespacesXsd(QString texto) {
  // The class [^}]* stops at the first closing brace, so two qualified names in one list lose
  // their prefixes separately and the text between them survives. Text without braces is merely
  // trimmed.
  static const QRegularExpression ns(QStringLiteral("\\{[^}]*\\}"));
  return texto.remove(ns).trimmed();
}

// Common form of the four wordings, so that the decoder need not know which validator spoke. For
// an incomplete group elemento stays empty; for a misplaced element esperado may be absent, since
// libxml2 can leave out the expected list.
struct LeituraXsdNfse {
  bool encontrado = false;  // a misplaced element (else a group left incomplete)
  QString tag;              // the parent (misplaced) or the incomplete group
  QString elemento;
  std::optional<QString> esperado;
};

// Returns the first pattern that matches, or nothing when the wording is unknown. Both
// misplaced-element and incomplete-group messages become the same struct, but the capture order
// differs between validators: the platform wording names the parent first, libxml2 names the
// offending element first.
std::optional<LeituraXsdNfse> lerMensagemXsdNfse(const QString& m) {
  const auto opcoes = QRegularExpression::CaseInsensitiveOption;
  // the platform validators' wording, English and Portuguese
  static const QRegularExpression p1(
      QStringLiteral("(?:element|elemento)\\s+'([^']+)'\\s+.*(?:has invalid child element|apresenta elemento filho)"
                     "\\s+'([^']+)'.*(?:expected|esperados):\\s*'([^']+)'"),
      opcoes);
  // Has two captures, the incomplete group and the expected name, because no offending element
  // exists in this case.
  static const QRegularExpression p2(
      QStringLiteral("(?:element|elemento)\\s+'([^']+)'\\s+.*(?:incomplete content|conte[uú]do incompleto).*"
                     "(?:expected|esperados):\\s*'([^']+)'"),
      opcoes);
  // libxml2's wording, with the group our validator appends
  static const QRegularExpression l1(
      QStringLiteral("element\\s+'([^']+)':\\s*this element is not expected\\.(?:\\s*expected is(?: one of)?\\s*"
                     "\\(\\s*([^)]*?)\\s*\\)\\.?)?.*?\\(em <([^>]+)>\\)"),
      opcoes);
  // For example "Element '{ns}trib': Missing child element(s). Expected is ( {ns}totTrib )." gives
  // trib and, after the namespaces are removed, totTrib. The optional "one of" covers a list of
  // alternatives.
  static const QRegularExpression l2(
      QStringLiteral("element\\s+'([^']+)':\\s*missing child element\\(s\\)\\.\\s*expected is(?: one of)?\\s*"
                     "\\(\\s*([^)]*?)\\s*\\)"),
      opcoes);
  // The misplaced patterns are tried before the incomplete ones within each wording, so a text
  // holding both kinds is reported as a misplaced element if they come from the same validator.
  if (const auto r = p1.match(m); r.hasMatch())
    return LeituraXsdNfse{true, semNamespacesXsd(r.captured(1)), semNamespacesXsd(r.captured(2)), r.captured(3)};
  if (const auto r = l1.match(m); r.hasMatch()) {
    // The expected list is an optional part of the pattern. A group that took no part or captured
    // nothing leaves the value unset, which keeps "unknown" apart from an empty name.
    std::optional<QString> esperado;
    if (r.hasCaptured(2) && !r.captured(2).isEmpty()) esperado = semNamespacesXsd(r.captured(2));
    // Capture 3 is the parent taken from the appended "(em <tribMun>)" and capture 1 the element,
    // so they are swapped here to fit the struct. The parent is written without a namespace and
    // needs no stripping.
    return LeituraXsdNfse{true, r.captured(3), semNamespacesXsd(r.captured(1)), esperado};
  }
  if (const auto r = p2.match(m); r.hasMatch())
    return LeituraXsdNfse{false, semNamespacesXsd(r.captured(1)), {}, r.captured(2)};
  if (const auto r = l2.match(m); r.hasMatch())
    return LeituraXsdNfse{false, semNamespacesXsd(r.captured(1)), {}, semNamespacesXsd(r.captured(2))};
  return std::nullopt;
}

}  // namespace

// Lays the diagnosis out as labelled lines, each ending in a newline. The two optional fields are
// left out when unset or empty, so no label appears without a value; the technical message comes
// last because it may be long.
QString NFSeXsdDiagnostico::toString() const {
  QString t = QStringLiteral("ERRO DE SCHEMA NFS-e\n");
  t += QStringLiteral("Grupo: ") + grupo + QLatin1Char('\n');
  if (elementoEncontrado && !elementoEncontrado->isEmpty())
    t += QStringLiteral("Elemento encontrado: ") + *elementoEncontrado + QLatin1Char('\n');
  if (esperado && !esperado->isEmpty()) t += QStringLiteral("Esperado: ") + *esperado + QLatin1Char('\n');
  t += QStringLiteral("Problema: ") + problema + QLatin1Char('\n');
  t += QStringLiteral("Próxima ação: ") + proximaAcao + QLatin1Char('\n');
  t += QStringLiteral("Schema: DPS versão 1.01\n");
  t += QStringLiteral("Mensagem técnica: ") + mensagemTecnica + QLatin1Char('\n');
  return t;
}

NFSeErrorResolver& NFSeErrorResolver::instance() {
  static NFSeErrorResolver resolver;
  return resolver;
}

// The match is exact and case-sensitive. A tag with no friendly name comes back unchanged, so the
// caller still has something to show.
QString NFSeErrorResolver::traduzirGrupo(const QString& tag) {
  static const std::map<QString, QString> nomes = {
      {QStringLiteral("tribMun"), QStringLiteral("Tributação Municipal (tribMun)")},
      {QStringLiteral("trib"), QStringLiteral("Grupo de Tributação (trib)")},
      {QStringLiteral("tribFed"), QStringLiteral("Tributos Federais (tribFed)")},
      {QStringLiteral("totTrib"), QStringLiteral("Total Aproximado de Tributos (totTrib)")},
      {QStringLiteral("locPrest"), QStringLiteral("Local da Prestação (locPrest)")},
      {QStringLiteral("cServ"), QStringLiteral("Classificação do Serviço (cServ)")},
      {QStringLiteral("prest"), QStringLiteral("Prestador do Serviço (prest)")},
      {QStringLiteral("toma"), QStringLiteral("Tomador do Serviço (toma)")},
      {QStringLiteral("end"), QStringLiteral("Endereço (end)")},
      {QStringLiteral("valores"), QStringLiteral("Valores Comerciais e Fiscais (valores)")},
  };
  const auto achado = nomes.find(tag);
  return achado == nomes.end() ? tag : achado->second;
}

// Works in three stages: misplaced element, incomplete group, then a fallback by keywords when no
// wording was recognised. The raw message is stored first and so is kept on every path.
NFSeXsdDiagnostico NFSeErrorResolver::decodificarErroXsd(const QString& mensagem) const {
  NFSeXsdDiagnostico d;
  d.mensagemTecnica = mensagem;
  const auto leitura = lerMensagemXsdNfse(mensagem);
  if (leitura && leitura->encontrado) {
    const QString& pai = leitura->tag;
    const QString& el = leitura->elemento;
    d.grupo = traduzirGrupo(pai);
    d.elementoEncontrado = el;
    d.esperado = leitura->esperado;
    // Names must already be free of namespaces for these comparisons to hold. A message placing
    // vBC inside tribMun gets this specific advice; any other element in tribMun falls to the
    // general text about position.
    if (pai == QLatin1String("tribMun") && el == QLatin1String("vBC")) {
      d.problema = QStringLiteral(
          "O campo \"vBC\" (Base de Cálculo) não pertence à DPS declarada pelo contribuinte. No Sistema Nacional "
          "NFS-e, os campos \"vBC\" e \"vISSQN\" são apurados pela própria SEFIN e pertencem à NFS-e final.");
      d.proximaAcao = QStringLiteral(
          "Remover \"vBC\", \"vISSQN\" e \"vISSRet\" do grupo \"tribMun\" da DPS e manter apenas tributação, "
          "retenção e alíquota.");
    } else if (pai == QLatin1String("locPrest") &&
               (el == QLatin1String("cPaisPrestacao") || el == QLatin1String("cLocPrestacao"))) {
      d.problema = QStringLiteral(
          "O grupo \"locPrest\" exige exclusivamente o código do município IBGE (cLocPrestacao de 7 dígitos) para "
          "prestações em território brasileiro, ou o código ISO de 2 letras (cPaisPrestacao) para exterior.");
      d.proximaAcao = QStringLiteral(
          "Não enviar código de país no formato Bacen (ex: 1058) e informar somente cLocPrestacao para serviços "
          "nacionais.");
    } else {
      d.problema = QStringLiteral("O campo \"") + el + QStringLiteral("\" não é aceito na posição atual dentro de \"") +
                   pai + QStringLiteral("\".");
      d.proximaAcao =
          QStringLiteral("Verifique a ordem dos elementos (<xs:sequence>) do tipo complexo no XSD oficial v1.01.");
    }
    return d;
  }
  if (leitura) {
    const QString& tag = leitura->tag;
    // The empty default lets the tests and the concatenation below work without checking the
    // optional again, while the diagnosis keeps the original optional.
    const QString esperado = leitura->esperado.value_or(QString());
    d.grupo = traduzirGrupo(tag);
    d.esperado = leitura->esperado;
    // Both conditions are needed: trib can be incomplete for another child, and that case goes to
    // the general branch, which lists the expected names.
    if (tag == QLatin1String("trib") && esperado.contains(QLatin1String("totTrib"))) {
      d.problema = QStringLiteral(
          "O grupo \"trib\" (Tributação) exige obrigatoriamente a presença de \"totTrib\" (Total aproximado de "
          "tributos nos termos da Lei 12.741/2012 / Decreto 8.264/2014).");
      d.proximaAcao =
          QStringLiteral("Inserir o elemento \"totTrib\" com indTotTrib=0 ou o percentual de tributos correspondente.");
    } else if (tag == QLatin1String("end")) {
      d.problema = QStringLiteral("O endereço nacional foi enviado de forma incompleta.");
      d.proximaAcao = QStringLiteral(
          "Preencha CEP, Município IBGE, Logradouro, Número e Bairro ou omita completamente o grupo \"end\".");
    } else {
      d.problema = QStringLiteral("O elemento \"") + tag + QStringLiteral("\" possui campos obrigatórios ausentes.");
      d.proximaAcao = QStringLiteral("Preencher os elementos esperados: ") + esperado + QStringLiteral(".");
    }
    return d;
  }
  d.problema = QStringLiteral("O XML gerado não está em conformidade com o Schema XSD v1.01.");
  d.proximaAcao = QStringLiteral("Verificar a estrutura no XSD oficial e validar localmente antes de enviar.");
  d.grupo = QStringLiteral("Geral");
  // libxml2 names each element with its namespace, whose "fazenda" would read as "end"
  const QString semNs = semNamespacesXsd(mensagem);
  // These are independent tests, not an else chain, so the last one that matches decides the
  // group. A text naming both tribMun and cTribNac ends up under cTribNac.
  if (semNs.contains(QLatin1String("tribMun"))) d.grupo = QStringLiteral("Tributação Municipal (tribMun)");
  if (semNs.contains(QLatin1String("locPrest"))) d.grupo = QStringLiteral("Local da Prestação (locPrest)");
  if (semNs.contains(QLatin1String("cTribNac"))) d.grupo = QStringLiteral("Código de Tributação Nacional (cTribNac)");
  if (semNs.contains(QLatin1String("end"))) d.grupo = QStringLiteral("Endereço (end)");
  return d;
}

NFSeDiagnosticoCompleto NFSeErrorResolver::resolver(const QString& corpo, const std::optional<QString>& erro,
                                                    int statusCode, const std::optional<QString>& codigoRetornoSefin,
                                                    const QStringList& errosLista) const {
  NFSeDiagnosticoCompleto r;
  r.erros = errosLista;
  r.codigoRetornoSefin = codigoRetornoSefin;
  // A code supplied by the caller wins. Otherwise the first one in the body is used: a capital E
  // with three to five digits, bounded as a word, so E0008 is found but E12 and E123456 are not.
  if (!codigoRetornoSefin || codigoRetornoSefin->isEmpty()) {
    static const QRegularExpression padrao(QStringLiteral("\\b(E\\d{3,5})\\b"));
    const auto m = padrao.match(corpo);
    if (m.hasMatch()) r.codigoRetornoSefin = m.captured(1);
  }
  const QString codigo = r.codigoRetornoSefin.value_or(QString());
  const QString erroMinusculo = erro.value_or(QString()).toLower();
  // One sign is enough: the code, a word in the error text, or a phrase in the body. This is
  // tested before the status, so even a 500 answer is reported as a schema problem when a sign is
  // present.
  const bool schema = codigo == QLatin1String("E1235") || erroMinusculo.contains(QLatin1String("schema")) ||
                      erroMinusculo.contains(QLatin1String("xsd")) ||
                      corpo.toLower().contains(QLatin1String("esquema xml"));
  if (schema) {
    // The decoder reads the body; the error text merely helps to choose this branch. Its problem
    // goes to the front of the list unless already there, so the caller's errors keep their order
    // and no duplicate is added.
    const QString problema = decodificarErroXsd(corpo).problema;
    if (!r.erros.contains(problema)) r.erros.prepend(problema);
    r.descricao = QStringLiteral("Os dados fiscais enviados não estão de acordo com o Schema oficial NFS-e Nacional.");
    return r;
  }
  const QString acessoNegado = QStringLiteral("Acesso não autorizado pela Receita Federal / SEFIN para o CNPJ do prestador.");
  const auto& tabela = tabelaRejeicoes();
  // The order of this chain is the precedence. Certificate and authorisation cases, and E004, come
  // before the plain 404 and the table, so a 404 carrying E004 speaks of the municipality, while a
  // 404 carrying E0116 speaks of the endpoint.
  if (statusCode == 401 || codigo == QLatin1String("E001") || codigo == QLatin1String("E002")) {
    r.descricao = QStringLiteral("Falha de validação ou autenticação com o Certificado Digital da empresa.");
  } else if (statusCode == 403 || codigo == QLatin1String("E003")) {
    r.descricao = acessoNegado;
  } else if (codigo == QLatin1String("E004")) {
    r.descricao = QStringLiteral("O município do prestador não possui convênio ativo para emissão pública nacional.");
  } else if (statusCode == 404) {
    r.descricao =
        QStringLiteral("Serviço da SEFIN Nacional não encontrado (HTTP 404). Verifique o endpoint configurado.");
  } else if (statusCode < 500 && tabela.count(codigo)) {
    r.descricao = QString::fromUtf8(tabela.at(codigo).descricao);
  } else if (statusCode == 400) {
    r.descricao = QStringLiteral("A DPS foi rejeitada pelo Fisco Nacional (HTTP 400).");
  } else if (statusCode < 500) {
    r.descricao = QStringLiteral("Não foi possível emitir a NFS-e. Verifique os dados da operação.");
  } else {
    r.descricao =
        QStringLiteral("Servidor do Sistema Nacional NFS-e instável ou indisponível (HTTP %1).").arg(statusCode);
  }
  return r;
}
