/*
 * Tests a parsed document against a fixed set of presence, value and length rules, one function
 * for each kind of document, and appends a Portuguese message to the caller's list for each rule
 * that fails. Every function first finds its main element anywhere in the document and then goes
 * down child by child. A missing element ends the function when the later rules hang below it;
 * otherwise the checks go on, so one run can report several problems. Nothing is returned and the
 * list is never cleared, so the caller reads success from a list that did not grow. The small
 * helpers at the top turn a missing node or text into a value that fails the comparison instead of
 * needing its own branch.
 */
#include "services/fiscal/xsd_estrutura_fiscal.h"

#include <QRegularExpression>

#include "services/fiscal/fiscal_xml_leitura.h"

namespace xsdestrutura {

using fiscalleitura::atributo;
using fiscalleitura::filho;
using fiscalleitura::primeiroNoDocumento;
using fiscalleitura::texto;

namespace {

// Stands in for a missing value inside the messages, so "informado: null" means the element or
// attribute was not there at all.
const QString kNulo = QStringLiteral("null");

// Lengths count characters, not UTF-16 units.
qsizetype caracteres(const QString& t) { return t.toUcs4().size(); }
// A missing text gives -1, which differs from an empty one (0) and from every required length, so
// a caller can compare directly: a missing <CNPJAutor> is -1 != 14 and fails without a separate
// test.
qsizetype caracteres(const std::optional<QString>& t) { return t ? caracteres(*t) : -1; }

// Accepts only 0 to 9, where QChar::isDigit would also take digits of other scripts. An empty text
// passes, so the caller must check the length too.
bool soDigitosAscii(const QString& t) {
  for (const QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

// Callers also pass the result of another lookup as `pai`, so it may be null; the rules depend on
// the lookup answering null for that as well.
const xmlNode* filhoDe(const xmlNode* pai, const char* nome) { return filho(pai, QString::fromLatin1(nome)); }

std::optional<QString> textoFilho(const xmlNode* pai, const char* nome) { return texto(filhoDe(pai, nome)); }

}  // namespace

// `nfce` changes only the expected model: 65 when true, 55 when false. A missing <NFe> or <infNFe>
// ends the check, while the later rules are independent and can all be reported together.
void validarEstruturaNfe(const xmlNode* raiz, bool nfce, QStringList& erros) {
  const xmlNode* nfe = primeiroNoDocumento(raiz, QStringLiteral("NFe"));
  if (!nfe) {
    erros << QStringLiteral("Elemento raiz <NFe> não encontrado.");
    return;
  }
  const xmlNode* inf = filhoDe(nfe, "infNFe");
  if (!inf) {
    erros << QStringLiteral("Elemento <infNFe> obrigatório não encontrado dentro de <NFe>.");
    return;
  }
  const auto id = atributo(inf, "Id");
  // 47 is the 3 characters of "NFe" plus the 44 of the access key. The null test comes first
  // because the other two dereference the optional.
  if (!id || !id->startsWith(QLatin1String("NFe")) || caracteres(*id) != 47) {
    erros << QStringLiteral(
        "Atributo Id de <infNFe> deve iniciar com \"NFe\" seguido de exatamente 44 dígitos da chave de acesso.");
  }
  const xmlNode* ide = filhoDe(inf, "ide");
  if (!ide) {
    erros << QStringLiteral("Elemento <ide> obrigatório não encontrado.");
  } else {
    const QString esperado = nfce ? QStringLiteral("65") : QStringLiteral("55");
    const auto mod = textoFilho(ide, "mod");
    // An empty optional is unequal to any string, so a missing <mod> also lands here and is
    // reported as "null".
    if (mod != esperado) {
      erros
          << QStringLiteral("Modelo informado no XML (%1) difere do esperado (%2).").arg(mod.value_or(kNulo), esperado);
    }
  }
  // Only the presence of these four groups is looked at; their content is left to the schema. One
  // <det> is enough.
  if (!filhoDe(inf, "emit")) erros << QStringLiteral("Elemento <emit> emitente obrigatório não encontrado.");
  if (!filhoDe(inf, "det")) erros << QStringLiteral("O documento fiscal exige ao menos um elemento <det> de produto.");
  if (!filhoDe(inf, "total")) erros << QStringLiteral("Elemento <total> obrigatório não encontrado.");
  if (!filhoDe(inf, "pag")) erros << QStringLiteral("Elemento <pag> obrigatório não encontrado.");
}

// Beyond the two enclosing elements, the event type is the only content checked, which tells a
// cancellation from other events built on the same <evento> envelope.
void validarEstruturaCancelamento(const xmlNode* raiz, QStringList& erros) {
  const xmlNode* evento = primeiroNoDocumento(raiz, QStringLiteral("evento"));
  if (!evento) {
    erros << QStringLiteral("Elemento <evento> de cancelamento não encontrado.");
    return;
  }
  const xmlNode* inf = filhoDe(evento, "infEvento");
  if (!inf) {
    erros << QStringLiteral("Elemento <infEvento> obrigatório não encontrado.");
    return;
  }
  const auto tipo = textoFilho(inf, "tpEvento");
  if (tipo != QLatin1String("110111")) {
    erros << QStringLiteral("Tipo de evento para cancelamento deve ser 110111 (informado: %1).")
                 .arg(tipo.value_or(kNulo));
  }
}

void validarEstruturaInutilizacao(const xmlNode* raiz, QStringList& erros) {
  const xmlNode* inut = primeiroNoDocumento(raiz, QStringLiteral("inutNFe"));
  if (!inut) {
    erros << QStringLiteral("Elemento <inutNFe> não encontrado.");
    return;
  }
  if (!filhoDe(inut, "infInut")) erros << QStringLiteral("Elemento <infInut> obrigatório não encontrado.");
}

// Missing <prest> or <serv> is reported and the check goes on, since the other groups can still be
// judged. Missing <valores> or <trib> ends it, because all the remaining rules look inside them.
void validarEstruturaNfseDps(const xmlNode* raiz, QStringList& erros) {
  const xmlNode* dps = primeiroNoDocumento(raiz, QStringLiteral("DPS"));
  if (!dps) {
    erros << QStringLiteral("Elemento raiz <DPS> da NFS-e Nacional não encontrado.");
    return;
  }
  const xmlNode* inf = filhoDe(dps, "infDPS");
  if (!inf) {
    erros << QStringLiteral("Elemento <infDPS> obrigatório não encontrado dentro de <DPS>.");
    return;
  }
  const auto id = atributo(inf, "Id");
  // 45 is the 3 characters of "DPS" plus 42 positions.
  if (!id || !id->startsWith(QLatin1String("DPS")) || caracteres(*id) != 45) {
    erros << QStringLiteral(
        "Atributo Id de <infDPS> deve iniciar com \"DPS\" seguido de exatamente 42 posições (total 45 caracteres).");
  }
  const xmlNode* prest = filhoDe(inf, "prest");
  if (!prest) {
    erros << QStringLiteral("Elemento <prest> (Prestador de Serviços) obrigatório não encontrado.");
  } else if (!filhoDe(prest, "regTrib")) {
    erros << QStringLiteral("Elemento <regTrib> obrigatório dentro de <prest>.");
  }
  const xmlNode* serv = filhoDe(inf, "serv");
  if (!serv) {
    erros << QStringLiteral("Elemento <serv> (Dados do Serviço) obrigatório não encontrado.");
  } else {
    if (!filhoDe(serv, "locPrest")) erros << QStringLiteral("Elemento <locPrest> obrigatório dentro de <serv>.");
    const xmlNode* cServ = filhoDe(serv, "cServ");
    if (!cServ) {
      erros << QStringLiteral("Elemento <cServ> obrigatório dentro de <serv>.");
    } else {
      const auto cTribNac = textoFilho(cServ, "cTribNac");
      // The length test also keeps out the empty text, which soDigitosAscii would accept. "010101"
      // passes; "01.01.01" has 8 characters and fails.
      if (!cTribNac || caracteres(*cTribNac) != 6 || !soDigitosAscii(*cTribNac)) {
        erros << QStringLiteral("Elemento <cTribNac> deve conter exatamente 6 dígitos numéricos sem formatação.");
      }
    }
  }
  const xmlNode* valores = filhoDe(inf, "valores");
  if (!valores) {
    erros << QStringLiteral("Elemento <valores> obrigatório não encontrado.");
    return;
  }
  // One message covers both a missing <vServPrest> and a missing <vServ>: in the first case the
  // inner lookup's null becomes the parent of the outer one.
  if (!filhoDe(filhoDe(valores, "vServPrest"), "vServ")) {
    erros << QStringLiteral("Elemento <vServ> obrigatório dentro de <vServPrest>.");
  }
  const xmlNode* trib = filhoDe(valores, "trib");
  if (!trib) {
    erros << QStringLiteral("Elemento <trib> obrigatório dentro de <valores>.");
    return;
  }
  const xmlNode* tribMun = filhoDe(trib, "tribMun");
  if (!tribMun) {
    erros << QStringLiteral("Elemento <tribMun> obrigatório dentro de <trib>.");
  } else {
    // Here presence is the error: a <vBC> breaks the rule whatever it holds, even when empty. The
    // same goes for the two elements tested next.
    if (filhoDe(tribMun, "vBC")) {
      erros << QStringLiteral(
          "Elemento <vBC> não é permitido dentro de <tribMun> no Schema DPS v1.01 (calculado pela SEFIN na NFS-e).");
    }
    if (filhoDe(tribMun, "vISSQN")) {
      erros << QStringLiteral(
          "Elemento <vISSQN> não é permitido dentro de <tribMun> no Schema DPS v1.01 (calculado pela SEFIN na "
          "NFS-e).");
    }
    if (filhoDe(tribMun, "vISSRet")) {
      erros << QStringLiteral("Elemento <vISSRet> não é permitido dentro de <tribMun> no Schema DPS v1.01.");
    }
  }
  // Tested outside the <tribMun> branch, so it is reported even when that group is missing.
  if (!filhoDe(trib, "totTrib")) {
    erros << QStringLiteral("Elemento <totTrib> obrigatório dentro de <trib> (Decreto 8.264/2014 / Lei 12.741/2012).");
  }
}

// Once <infPedReg> is found nothing ends the check early, so a badly filled event gets all its
// messages in one run.
void validarEstruturaNfseEvento(const xmlNode* raiz, QStringList& erros) {
  const xmlNode* ped = primeiroNoDocumento(raiz, QStringLiteral("pedRegEvento"));
  if (!ped) {
    erros << QStringLiteral("Elemento raiz <pedRegEvento> não encontrado.");
    return;
  }
  const auto versao = atributo(ped, "versao");
  // The comparison is textual: "1.1" or "1.010" fails although the number is the same.
  if (versao != QLatin1String("1.01")) {
    erros << QStringLiteral("Versão do schema do pedRegEvento deve ser 1.01 (informado: %1).")
                 .arg(versao.value_or(kNulo));
  }
  const xmlNode* inf = filhoDe(ped, "infPedReg");
  if (!inf) {
    erros << QStringLiteral("Elemento <infPedReg> obrigatório não encontrado.");
    return;
  }
  // the key inside may carry a lettered CNPJ (12 characters 0-9A-Z), as the schema override allows
  static const QRegularExpression padraoId(QStringLiteral("^PRE[0-9]{9}[0-9A-Z]{12}[0-9]{35}$"));
  const auto id = atributo(inf, "Id");
  // The pattern adds up to 3 + 9 + 12 + 35 = 59 characters. Letters are allowed only in the 12
  // positions after the first 9 digits, and only in upper case.
  if (!id || !padraoId.match(*id).hasMatch()) {
    erros << QStringLiteral(
                 "Atributo Id de <infPedReg> deve obedecer ao padrão \"PRE\" + 56 posições (59 caracteres: PRE + 50 "
                 "posições da chave + 6 dígitos do evento). Informado: \"%1\"")
                 .arg(id.value_or(kNulo));
  }
  const auto tpAmb = textoFilho(inf, "tpAmb");
  // A missing <tpAmb> differs from both values and gets the same message as a wrong one.
  if (tpAmb != QLatin1String("1") && tpAmb != QLatin1String("2")) {
    erros << QStringLiteral("Elemento <tpAmb> deve ser 1 (Produção) ou 2 (Homologação).");
  }
  // value_or joins the missing element and the empty one into a single case.
  if (textoFilho(inf, "verAplic").value_or(QString()).isEmpty()) {
    erros << QStringLiteral("Elemento <verAplic> obrigatório não preenchido.");
  }
  if (textoFilho(inf, "dhEvento").value_or(QString()).isEmpty()) {
    erros << QStringLiteral("Elemento <dhEvento> obrigatório não preenchido.");
  }
  // One valid author is enough: with a CPF of 11 characters and no CNPJ, the first test is true
  // (-1 != 14), the second is false, and nothing is reported.
  if (caracteres(textoFilho(inf, "CNPJAutor")) != 14 && caracteres(textoFilho(inf, "CPFAutor")) != 11) {
    erros << QStringLiteral("Autor do evento deve possuir <CNPJAutor> com 14 dígitos ou <CPFAutor> com 11 dígitos.");
  }
  if (caracteres(textoFilho(inf, "chNFSe")) != 50) {
    erros << QStringLiteral("Elemento <chNFSe> deve possuir exatamente 50 dígitos da chave de acesso da NFS-e.");
  }
  // The two detail groups are looked up separately; if both are present, each goes through its own
  // rules below.
  const xmlNode* cancelamento = filhoDe(inf, "e101101");
  const xmlNode* substituicao = filhoDe(inf, "e105102");
  if (!cancelamento && !substituicao) {
    erros << QStringLiteral("Elemento de detalhe do evento (<e101101> ou <e105102>) obrigatório não encontrado.");
  }
  if (cancelamento) {
    // The comparison is exact, including case, accents and surrounding blanks as the text was
    // read.
    if (textoFilho(cancelamento, "xDesc") != QStringLiteral("Cancelamento de NFS-e")) {
      erros << QStringLiteral("Descrição do evento <xDesc> deve ser exatamente \"Cancelamento de NFS-e\".");
    }
    const auto motivo = textoFilho(cancelamento, "cMotivo");
    if (motivo != QLatin1String("1") && motivo != QLatin1String("2") && motivo != QLatin1String("9")) {
      erros << QStringLiteral(
                   "Código do motivo <cMotivo> para cancelamento deve ser 1, 2 ou 9 (TSCodJustCanc). Informado: %1")
                   .arg(motivo.value_or(kNulo));
    }
    // A missing <xMotivo> counts as 0, so the message shows "Informado: 0". Both limits are
    // included: 15 and 255 pass, 14 and 256 fail.
    const qsizetype tamanho = caracteres(textoFilho(cancelamento, "xMotivo").value_or(QString()));
    if (tamanho < 15 || tamanho > 255) {
      erros << QStringLiteral(
                   "Justificativa <xMotivo> deve conter entre 15 e 255 caracteres (TSMotivo). Informado: %1 "
                   "caracteres.")
                   .arg(tamanho);
    }
  }
  if (substituicao) {
    if (textoFilho(substituicao, "xDesc") != QStringLiteral("Cancelamento de NFS-e por Substituição")) {
      erros << QStringLiteral(
          "Descrição do evento <xDesc> deve ser exatamente \"Cancelamento de NFS-e por Substituição\".");
    }
    // The same list feeds the test and the message, so a code added here shows up in both. Codes
    // are compared as text: "1" is not "01".
    static const QStringList codigos{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                     QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("99")};
    const auto motivo = textoFilho(substituicao, "cMotivo");
    if (!motivo || !codigos.contains(*motivo)) {
      erros << QStringLiteral("Código do motivo <cMotivo> para substituição deve ser um de: %1. Informado: %2")
                   .arg(codigos.join(QStringLiteral(", ")), motivo.value_or(kNulo));
    }
    // A missing key counts as -1 and fails like one of the wrong length.
    if (caracteres(textoFilho(substituicao, "chSubstituta")) != 50) {
      erros << QStringLiteral("Chave de acesso da NFS-e substituta <chSubstituta> deve possuir exatamente 50 dígitos.");
    }
  }
}

}  // namespace xsdestrutura
