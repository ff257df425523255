/*
 * Builds the XML of an NF-e (model 55) or an NFC-e (model 65) as one libxml2 tree and serializes
 * it to UTF-8. The public entry points settle the model and meet in construirCorpoXml, which
 * refuses unusable data and then calls one writer for each group. The writers append to infNFe,
 * and the schema fixes the order of elements, so the order of the calls is part of the result. The
 * item writer also fills the IBS/CBS totals that the total group reads afterwards. Problems are
 * raised as AppException, so a caller gets a finished document or none.
 */
#include "services/fiscal/fiscal_xml_builder.h"

#include <QRegularExpression>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "models/tipo_pagamento_fiscal.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"
#include "services/fiscal/fiscal_xml_escrita.h"
#include "services/fiscal/nfce_qrcode_service.h"

namespace fiscalxml {
namespace {

const QString kPrefixoEmpresa = QStringLiteral("Não é possível gerar XML fiscal: ");
// Opens the messages about the recipient and the sale; the prefix above serves those about the
// company and the document's key, series and date.
const QString kPrefixoDestinatario = QStringLiteral("Não é possível emitir a NF-e: ");
// Takes the place of the recipient's name in homologation, whatever name the document holds.
const QString kNomeHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

bool cpfValido(const QString& digitos) { return MaskUtils::validarCPF(digitos); }

// An absent state gives an empty text, so a test for two characters covers both the missing and
// the malformed one.
QString ufEmMaiusculas(const std::optional<QString>& uf) { return aparado(uf).toUpper(); }

// Recognizes the placeholder names of an unidentified consumer, in any letter case. "CONSUMIDOR
// FINAL" is found anywhere in the name, the other only as the whole name. The NFC-e then leaves
// the name out.
bool nomeDeConsumidor(const QString& nome) {
  const QString n = nome.toUpper();
  return n == QLatin1String("CONSUMIDOR FINAL") || n == QLatin1String("CONSUMIDOR NAO IDENTIFICADO") ||
         n.contains(QLatin1String("CONSUMIDOR FINAL"));
}

// Writes the identification group. Several of its values repeat parts of the access key or follow
// from the model, so they are derived here and not read from separate fields that could disagree.
void escreverIde(xmlNodePtr infNFe, const FiscalDocumentoModel& doc, const EmpresaModel& empresa,
                 const EmpresaFiscalConfigModel& config, bool nfce, AmbienteFiscal ambiente, const QString& chave,
                 const QString& cUf, const QString& cMun, const QString& dhEmi) {
  xmlNodePtr ide = filho(infNFe, "ide");
  texto(ide, "cUF", cUf);
  // In the 44 positions of the key, the random code takes the 8 that start at offset 35, and the
  // check digit is the last. Both are copied from the key because the authority compares them with
  // it.
  texto(ide, "cNF", chave.mid(35, 8));
  texto(ide, "natOp", doc.naturezaOperacao);
  texto(ide, "mod", nfce ? QStringLiteral("65") : QStringLiteral("55"));
  // Goes through a number to drop leading zeros, so "001" is written as 1. construirCorpoXml has
  // already refused a series that isn't numeric.
  texto(ide, "serie", QString::number(doc.serie.trimmed().toLongLong()));
  texto(ide, "nNF", QString::number(doc.numero));
  texto(ide, "dhEmi", dhEmi);
  texto(ide, "tpNF", QStringLiteral("1"));
  // An NF-e whose recipient has no state gets 2 on the next line, but escreverDest then refuses
  // that document, so the value doesn't leave this class.
  const bool mesmaUf = doc.destinatarioUf && *doc.destinatarioUf == empresa.uf;
  texto(ide, "idDest", nfce || mesmaUf ? QStringLiteral("1") : QStringLiteral("2"));
  texto(ide, "cMunFG", cMun);
  texto(ide, "tpImp", nfce ? QStringLiteral("4") : QStringLiteral("1"));
  texto(ide, "tpEmis", doc.tipoEmissao);
  texto(ide, "cDV", chave.right(1));
  texto(ide, "tpAmb", ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2"));
  texto(ide, "finNFe", QStringLiteral("1"));
  // the NF-e's own choices when its screen made them; else the recipient's IE indicator and the settings
  const QString finalEscolhido = aparado(doc.consumidorFinal);
  // Only "1" and "0" count as a choice. Anything else falls back to the IE indicator, where an
  // absent one counts as "9", the same default escreverDest uses.
  const bool consumidorFinal = finalEscolhido == QLatin1String("1") || finalEscolhido == QLatin1String("0")
                                   ? finalEscolhido == QLatin1String("1")
                                   : !doc.destinatarioIndicadorIe || *doc.destinatarioIndicadorIe == QLatin1String("9");
  // The model wins over the choice: an NFC-e is marked as a sale to a final consumer even if the
  // document says "0".
  texto(ide, "indFinal", nfce || consumidorFinal ? QStringLiteral("1") : QStringLiteral("0"));
  const QString presencaEscolhida = aparado(doc.indicadorPresenca);
  const QString indPres = nfce                          ? QStringLiteral("1")
                          : presencaEscolhida.isEmpty() ? config.indicadorPresencaPadraoNfe
                                                        : presencaEscolhida;
  texto(ide, "indPres", indPres);
  // the layout asks whether a sale not made in the shop went through a marketplace; a marketplace
  // also needs its CNPJ and the buyer's id there, which no document here carries
  if (!nfce && QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("9")}.contains(
                   indPres)) {
    // Only "1" is refused; an empty indicator, or another value, is written as 0, a sale without
    // an intermediary.
    const QString intermediador = aparado(doc.indicadorIntermediador);
    if (intermediador == QLatin1String("1"))
      throw AppException(kPrefixoDestinatario +
                         QStringLiteral("a venda por intermediador (marketplace) exige o CNPJ do intermediador e o "
                                        "identificador do comprador nele, que esta nota não informa."));
    texto(ide, "indIntermed", QStringLiteral("0"));
  }
  texto(ide, "procEmi", QStringLiteral("0"));
  texto(ide, "verProc", QStringLiteral("BALCORA_1.0"));
  // Contingency needs both its start and a reason. Where the start wasn't recorded, the emission
  // time stands in for it.
  if (doc.tipoEmissao != QLatin1String("1")) {
    texto(ide, "dhCont",
          doc.dataEntradaContingencia ? FiscalXmlBuilder::formatarDataHoraUtc(*doc.dataEntradaContingencia) : dhEmi);
    // The default reason depends on the model and is used when the recorded one is missing,
    // technical or too short. It is written as it stands, so it must itself meet the minimum of 15
    // characters.
    texto(ide, "xJust",
          FiscalXmlBuilder::sanitizarJustificativa(
              doc.motivoContingencia, nfce ? QStringLiteral("Falha de comunicacao com a SEFAZ autorizadora")
                                           : QStringLiteral("SEFAZ Autorizadora Estadual Indisponivel")));
  }
  // The reference is optional: a key that hasn't 44 digits leaves the whole NFref group out.
  const QString referenciada = soDigitos(doc.chaveReferenciada);
  if (referenciada.size() == 44) texto(filho(ide, "NFref"), "refNFe", referenciada);
}

// Writes the issuer. Its checks overlap with those of the validation service, so a caller that
// didn't run the service still can't get XML with an incomplete issuer address. A throw halfway
// leaves a partial tree, which is never serialized.
void escreverEmit(xmlNodePtr infNFe, const EmpresaModel& empresa, const QString& cMun) {
  xmlNodePtr emitente = filho(infNFe, "emit");
  texto(emitente, "CNPJ", DocumentNormalizer::normalizeCnpj(empresa.cnpj));
  texto(emitente, "xNome", empresa.razaoSocial.trimmed());
  if (!aparado(empresa.nomeFantasia).isEmpty()) texto(emitente, "xFant", aparado(empresa.nomeFantasia));
  if (aparado(empresa.logradouro).isEmpty())
    throw AppException(kPrefixoEmpresa + QStringLiteral("Logradouro da empresa emitente não cadastrado."));
  if (aparado(empresa.bairro).isEmpty())
    throw AppException(kPrefixoEmpresa + QStringLiteral("Bairro da empresa emitente não cadastrado."));
  if (aparado(empresa.cidade).isEmpty())
    throw AppException(kPrefixoEmpresa + QStringLiteral("Município/Cidade da empresa emitente não cadastrado."));
  const QString cep = soDigitos(empresa.cep);
  if (cep.size() != 8)
    throw AppException(kPrefixoEmpresa + QStringLiteral("CEP da empresa emitente deve conter 8 dígitos."));
  xmlNodePtr ender = filho(emitente, "enderEmit");
  texto(ender, "xLgr", aparado(empresa.logradouro));
  // The number is required by the layout, so an address without one gets "S/N"; the complement is
  // optional and is left out when blank.
  texto(ender, "nro", aparado(empresa.numero).isEmpty() ? QStringLiteral("S/N") : aparado(empresa.numero));
  if (!aparado(empresa.complemento).isEmpty()) texto(ender, "xCpl", aparado(empresa.complemento));
  texto(ender, "xBairro", aparado(empresa.bairro));
  // Already checked by construirCorpoXml to have 7 digits and to belong to the issuer's state.
  texto(ender, "cMun", cMun);
  texto(ender, "xMun", aparado(empresa.cidade));
  texto(ender, "UF", empresa.uf.trimmed().toUpper());
  texto(ender, "CEP", cep);
  texto(ender, "cPais", QStringLiteral("1058"));
  texto(ender, "xPais", QStringLiteral("BRASIL"));
  if (!soDigitos(empresa.telefone).isEmpty()) texto(ender, "fone", soDigitos(empresa.telefone));
  const QString ie = soDigitos(empresa.inscricaoEstadual);
  // A registration without digits is written as "ISENTO"; any punctuation in a numeric one is
  // dropped.
  texto(emitente, "IE", ie.isEmpty() ? QStringLiteral("ISENTO") : ie);
  // An empty tax regime is written as 1.
  texto(emitente, "CRT", empresa.crt.isEmpty() ? QStringLiteral("1") : empresa.crt);
}

// Writes the recipient under two sets of rules. The NF-e requires a valid document and a full
// address and throws when a part is missing. The NFC-e may have no recipient at all, and leaves
// out or fills in the parts of the address it lacks.
void escreverDest(xmlNodePtr infNFe, const FiscalDocumentoModel& doc, const EmpresaModel& empresa, bool nfce,
                  AmbienteFiscal ambiente, const QString& cMunEmpresa) {
  // Keeps the document's characters without shortening them to a valid length, so one with a
  // character too many fails both checks below.
  const QString documento = DocumentNormalizer::documentCharacters(doc.destinatarioCpfCnpj.value_or(QString()));
  const bool cnpj = FiscalXmlBuilder::validarCnpj(documento);
  const bool cpf = !cnpj && cpfValido(documento);
  // Past this block exactly one of the two flags is true, which the choice between the CNPJ and
  // CPF elements further down relies on.
  if (!cnpj && !cpf) {
    // a consumer is left out only when none was given: a wrong document is not dropped silently
    if (nfce && documento.isEmpty()) return;
    if (nfce)
      throw AppException(QStringLiteral("[FISCAL][XML] O CPF/CNPJ do consumidor (%1) é inválido.").arg(documento));
    throw AppException(
        QStringLiteral("[FISCAL][XML] A emissão de NF-e (Modelo 55) exige a identificação do destinatário com CPF ou "
                       "CNPJ válido perante o schema da SEFAZ."));
  }
  const QString nome = aparado(doc.destinatarioNome);
  if (!nfce) {
    // Checked before anything of `dest` is written, as the issuer's address is.
    if (aparado(doc.destinatarioLogradouro).isEmpty())
      throw AppException(kPrefixoDestinatario + QStringLiteral("Logradouro do destinatário não cadastrado."));
    if (aparado(doc.destinatarioBairro).isEmpty())
      throw AppException(kPrefixoDestinatario + QStringLiteral("Bairro do destinatário não cadastrado."));
    // The NF-e takes no municipality from the company, unlike the NFC-e branch below, so the code
    // must be the recipient's own.
    if (soDigitos(doc.destinatarioCodigoMunicipio).size() != 7)
      throw AppException(kPrefixoDestinatario +
                         QStringLiteral("Código IBGE do município do destinatário deve possuir 7 dígitos."));
    if (aparado(doc.destinatarioMunicipio).isEmpty())
      throw AppException(kPrefixoDestinatario + QStringLiteral("Município do destinatário não cadastrado."));
    if (ufEmMaiusculas(doc.destinatarioUf).size() != 2)
      throw AppException(kPrefixoDestinatario + QStringLiteral("UF do destinatário não cadastrada."));
  }
  xmlNodePtr dest = filho(infNFe, "dest");
  texto(dest, cnpj ? "CNPJ" : "CPF", documento);
  // In production the models differ: an NF-e without a name is written as "CONSUMIDOR FINAL",
  // while an NFC-e leaves the name out when it is blank or only a placeholder.
  if (ambiente == AmbienteFiscal::homologacao)
    texto(dest, "xNome", kNomeHomologacao);
  else if (!nfce)
    texto(dest, "xNome", nome.isEmpty() ? QStringLiteral("CONSUMIDOR FINAL") : nome);
  else if (!nome.isEmpty() && !nomeDeConsumidor(nome))
    texto(dest, "xNome", nome);

  const QString nro =
      aparado(doc.destinatarioNumero).isEmpty() ? QStringLiteral("S/N") : aparado(doc.destinatarioNumero);
  // The NF-e writes these fields without asking again, because the checks above have refused the
  // blank ones. CEP and telephone weren't checked there, so they are tested here.
  if (!nfce) {
    xmlNodePtr ender = filho(dest, "enderDest");
    texto(ender, "xLgr", aparado(doc.destinatarioLogradouro));
    texto(ender, "nro", nro);
    if (!aparado(doc.destinatarioComplemento).isEmpty()) texto(ender, "xCpl", aparado(doc.destinatarioComplemento));
    texto(ender, "xBairro", aparado(doc.destinatarioBairro));
    texto(ender, "cMun", soDigitos(doc.destinatarioCodigoMunicipio));
    texto(ender, "xMun", aparado(doc.destinatarioMunicipio));
    texto(ender, "UF", ufEmMaiusculas(doc.destinatarioUf));
    if (soDigitos(doc.destinatarioCep).size() == 8) texto(ender, "CEP", soDigitos(doc.destinatarioCep));
    texto(ender, "cPais", QStringLiteral("1058"));
    texto(ender, "xPais", QStringLiteral("BRASIL"));
    if (!soDigitos(doc.destinatarioTelefone).isEmpty()) texto(ender, "fone", soDigitos(doc.destinatarioTelefone));
  } else if (!aparado(doc.destinatarioLogradouro).isEmpty()) {
    // The NFC-e takes the company's municipality and state where the recipient has none.
    const QString cMun =
        soDigitos(doc.destinatarioCodigoMunicipio).isEmpty() ? cMunEmpresa : soDigitos(doc.destinatarioCodigoMunicipio);
    // The company's name and state are taken when the recipient's value is absent. A value that is
    // present but blank stays blank, and its element is skipped below.
    const QString xMun = doc.destinatarioMunicipio ? doc.destinatarioMunicipio->trimmed() : aparado(empresa.cidade);
    const QString uf = doc.destinatarioUf ? ufEmMaiusculas(doc.destinatarioUf) : empresa.uf.trimmed().toUpper();
    xmlNodePtr ender = filho(dest, "enderDest");
    texto(ender, "xLgr", aparado(doc.destinatarioLogradouro));
    texto(ender, "nro", nro);
    if (!aparado(doc.destinatarioComplemento).isEmpty()) texto(ender, "xCpl", aparado(doc.destinatarioComplemento));
    if (!aparado(doc.destinatarioBairro).isEmpty()) texto(ender, "xBairro", aparado(doc.destinatarioBairro));
    // Code and state are written only at the length the schema accepts; another length leaves the
    // element out, since the NFC-e address isn't refused for it.
    if (cMun.size() == 7) texto(ender, "cMun", cMun);
    if (!xMun.isEmpty()) texto(ender, "xMun", xMun);
    if (uf.size() == 2) texto(ender, "UF", uf);
    if (soDigitos(doc.destinatarioCep).size() == 8) texto(ender, "CEP", soDigitos(doc.destinatarioCep));
    texto(ender, "cPais", QStringLiteral("1058"));
    texto(ender, "xPais", QStringLiteral("BRASIL"));
  }
  // Without an indicator the recipient counts as "9", a non-contributor, for whom no IE is
  // written.
  const QString indIe = doc.destinatarioIndicadorIe ? *doc.destinatarioIndicadorIe : QStringLiteral("9");
  texto(dest, "indIEDest", indIe);
  // Stops an NF-e that names a contributor without a numeric registration; "ISENTO" has no digits
  // and is refused too.
  if (!nfce && indIe == QLatin1String("1") && soDigitos(doc.destinatarioIe).isEmpty())
    throw AppException(kPrefixoDestinatario +
                       QStringLiteral("o destinatário é \"1 — Contribuinte ICMS\" e não tem Inscrição Estadual em "
                                      "números. Informe a inscrição no cadastro do cliente, ou escolha "
                                      "\"2 — Contribuinte isento\"."));
  // The IE goes out for indicator "1" alone. A registration stored beside another indicator stays
  // in the record and out of the XML.
  if (indIe == QLatin1String("1") && !soDigitos(doc.destinatarioIe).isEmpty())
    texto(dest, "IE", soDigitos(doc.destinatarioIe));
  if (!aparado(doc.destinatarioEmail).isEmpty()) texto(dest, "email", aparado(doc.destinatarioEmail));
}

// Writes the totals from two sources: ICMS, PIS and COFINS are summed from the items, while
// products, freight, insurance, discount, other expenses and the final value come from the
// document. The validation service compares the two sides for ICMS, products and discount.
void escreverTotal(xmlNodePtr infNFe, const FiscalDocumentoModel& doc, const EmpresaModel& empresa, bool nfce,
                   const TotaisIbsCbs& totaisRtc) {
  const QString zero = QStringLiteral("0.00");
  // the ICMS totals are what the items' groups carry, never a stored figure beside them
  qint64 bc = 0;
  // Uses the same function and model flag as the validation, so a document that passed there shows
  // the ICMS total it has on record.
  qint64 icms = 0;
  qint64 pis = 0;
  qint64 cofins = 0;
  for (const FiscalDocumentoItemModel& item : doc.itens) {
    const IcmsDoGrupo::Valores g = IcmsDoGrupo::doItem(item, nfce);
    bc += g.baseCentavos;
    icms += g.icmsCentavos;
    pis += item.valorPisCentavos;
    cofins += item.valorCofinsCentavos;
  }
  xmlNodePtr total = filho(infNFe, "total");
  xmlNodePtr t = filho(total, "ICMSTot");
  texto(t, "vBC", dinheiro(bc));
  texto(t, "vICMS", dinheiro(icms));
  texto(t, "vICMSDeson", zero);
  // These three belong only to an NF-e for another state and must stand between vICMSDeson and
  // vFCP, so they can't be moved to the loops of zeros below.
  if (!nfce && doc.destinatarioUf && !doc.destinatarioUf->isEmpty() && *doc.destinatarioUf != empresa.uf) {
    texto(t, "vFCPUFDest", zero);
    texto(t, "vICMSUFDest", zero);
    texto(t, "vICMSUFRemet", zero);
  }
  // Values this builder doesn't compute; the layout still wants the elements, so they are written
  // as zero in schema order.
  for (const char* nome : {"vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"}) texto(t, nome, zero);
  texto(t, "vProd", dinheiro(doc.valorProdutosCentavos));
  texto(t, "vFrete", dinheiro(doc.valorFreteCentavos));
  texto(t, "vSeg", dinheiro(doc.valorSeguroCentavos));
  texto(t, "vDesc", dinheiro(doc.valorDescontoCentavos));
  for (const char* nome : {"vII", "vIPI", "vIPIDevol"}) texto(t, nome, zero);
  texto(t, "vPIS", dinheiro(pis));
  texto(t, "vCOFINS", dinheiro(cofins));
  texto(t, "vOutro", dinheiro(doc.valorOutrosCentavos));
  texto(t, "vNF", dinheiro(doc.valorTotalCentavos));
  // The object was filled while the items were written, so this function has to run after them.
  // Without such items the group is left out.
  if (totaisRtc.possuiItens()) totaisRtc.escrever(total);
}

void escreverTransp(xmlNodePtr infNFe, const FiscalDocumentoModel& doc, const EmpresaModel& empresa) {
  xmlNodePtr transp = filho(infNFe, "transp");
  // 9 is the layout's code for a sale without transport, used when no freight mode was recorded.
  texto(transp, "modFrete", doc.modFrete.isEmpty() ? QStringLiteral("9") : doc.modFrete);
  const QString docTransp = soDigitos(doc.transpCnpjCpf);
  const QString razao = aparado(doc.transpRazaoSocial);
  // Either the document or the name is enough to open the carrier's group.
  if (!docTransp.isEmpty() || !razao.isEmpty()) {
    xmlNodePtr t = filho(transp, "transporta");
    // The number of digits chooses the element; with another length the carrier is written without
    // a document.
    if (docTransp.size() == 14) texto(t, "CNPJ", docTransp);
    if (docTransp.size() == 11) texto(t, "CPF", docTransp);
    // The carrier's texts are cut at 60 characters, because the validation service checks no limit
    // for them and a longer one would break the schema.
    if (!razao.isEmpty()) texto(t, "xNome", razao.left(60));
    if (!soDigitos(doc.transpIe).isEmpty()) texto(t, "IE", soDigitos(doc.transpIe));
    if (!aparado(doc.transpEndereco).isEmpty()) texto(t, "xEnder", aparado(doc.transpEndereco).left(60));
    if (!aparado(doc.transpMunicipio).isEmpty()) texto(t, "xMun", aparado(doc.transpMunicipio).left(60));
    if (ufEmMaiusculas(doc.transpUf).size() == 2) texto(t, "UF", ufEmMaiusculas(doc.transpUf));
  }
  // Reduces the plate to ASCII letters and digits in upper case: "abc-1d23" becomes "ABC1D23". A
  // plate with nothing left opens no vehicle group.
  QString placa;
  for (QChar c : doc.transpPlaca.value_or(QString()))
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      placa.append(c.toUpper());
  if (!placa.isEmpty()) {
    xmlNodePtr v = filho(transp, "veicTransp");
    texto(v, "placa", placa);
    // Takes the vehicle's state, then the carrier's, then the company's. The choice goes by
    // presence, so a blank vehicle state isn't replaced by the carrier's; the length test below
    // then turns it into the company's.
    QString uf = doc.transpUfVeiculo ? *doc.transpUfVeiculo : doc.transpUf ? *doc.transpUf : empresa.uf;
    uf = uf.trimmed().toUpper();
    texto(v, "UF", uf.size() == 2 ? uf : empresa.uf.trimmed().toUpper());
    if (!aparado(doc.transpRntrc).isEmpty()) texto(v, "RNTRC", aparado(doc.transpRntrc).left(20));
  }
  // Absent quantities and weights become 0, which the tests below read as not given. The group is
  // opened when at least one detail is known, so it is never written empty.
  const int volumes = doc.transpQtdVolumes.value_or(0);
  const double liquido = doc.transpPesoLiquido.value_or(0);
  const double bruto = doc.transpPesoBruto.value_or(0);
  if (volumes >= 1 || !aparado(doc.transpEspecie).isEmpty() || !aparado(doc.transpMarca).isEmpty() ||
      !aparado(doc.transpNumeracao).isEmpty() || liquido > 0 || bruto > 0) {
    xmlNodePtr vol = filho(transp, "vol");
    if (volumes > 0) texto(vol, "qVol", QString::number(volumes));
    if (!aparado(doc.transpEspecie).isEmpty()) texto(vol, "esp", aparado(doc.transpEspecie).left(60));
    if (!aparado(doc.transpMarca).isEmpty()) texto(vol, "marca", aparado(doc.transpMarca).left(60));
    if (!aparado(doc.transpNumeracao).isEmpty()) texto(vol, "nVol", aparado(doc.transpNumeracao).left(60));
    if (liquido > 0) texto(vol, "pesoL", decimal(liquido, 3));
    if (bruto > 0) texto(vol, "pesoB", decimal(bruto, 3));
  }
}

// xPag: 2 to 60 characters of Latin-1 without blanks at the ends.
QString descricaoOutroMeio(const QString& descricao) {
  // Replacing characters outside Latin-1 can leave runs of blanks, so the text is simplified again
  // before the cut at 60, and trimmed after it because the cut may end on a blank. An emoji at the
  // end of "Vale" becomes two blanks, which then disappear; a text of nothing but emoji ends as
  // "Outros".
  QString t;
  for (const QChar c : descricao.simplified()) t.append(c.unicode() > 0xFF ? QLatin1Char(' ') : c);
  t = t.simplified().left(60).trimmed();
  return t.size() < 2 ? QStringLiteral("Outros") : t;
}

void escreverPag(xmlNodePtr infNFe, const FiscalDocumentoModel& doc) {
  xmlNodePtr pag = filho(infNFe, "pag");
  // The group needs at least one payment, so a document without any is written as paid in full
  // under code 01. The validation service refuses such a document, so this serves callers that
  // didn't run it.
  if (doc.pagamentos.isEmpty()) {
    xmlNodePtr det = filho(pag, "detPag");
    texto(det, "tPag", QStringLiteral("01"));
    texto(det, "vPag", dinheiro(doc.valorTotalCentavos));
  }
  for (const FiscalDocumentoPagamentoModel& p : doc.pagamentos) {
    xmlNodePtr det = filho(pag, "detPag");
    // Pads a single digit, "1" to "01"; a longer code isn't cut. The padded form is what the tests
    // for 99 and for cards compare.
    const QString tPag = p.tPagSefaz.trimmed().rightJustified(2, QLatin1Char('0'));
    texto(det, "tPag", tPag);
    // "99 - Outros" says nothing of the means: the layout asks for its description
    if (tPag == QLatin1String("99")) texto(det, "xPag", descricaoOutroMeio(p.descricaoForma));
    texto(det, "vPag", dinheiro(p.valorCentavos));
    // Other means of payment end here; the rest of the loop belongs to cards.
    if (!TipoPagamentoFiscalTexto::isCodigoCartao(tPag)) continue;
    // Only "1" counts as integrated. An integrated card always gets a brand and an authorization,
    // 99 and 000000 where they are unknown; for a card that isn't integrated the unknown ones are
    // left out.
    const bool integrado = p.tipoIntegracao == QLatin1String("1");
    xmlNodePtr card = filho(det, "card");
    texto(card, "tpIntegra", integrado ? QStringLiteral("1") : QStringLiteral("2"));
    if (soDigitos(p.cnpjCredenciadora).size() == 14) texto(card, "CNPJ", soDigitos(p.cnpjCredenciadora));
    if (!aparado(p.bandeiraOperadora).isEmpty())
      texto(card, "tBand", aparado(p.bandeiraOperadora).rightJustified(2, QLatin1Char('0')));
    else if (integrado)
      texto(card, "tBand", QStringLiteral("99"));
    if (!aparado(p.numeroAutorizacao).isEmpty())
      texto(card, "cAut", aparado(p.numeroAutorizacao));
    else if (integrado)
      texto(card, "cAut", QStringLiteral("000000"));
  }
  // Comes after the last payment, as the layout orders it. The payments minus this change must
  // equal the document's total, which the validation service checks.
  if (doc.valorTrocoCentavos > 0) texto(pag, "vTroco", dinheiro(doc.valorTrocoCentavos));
}

// Gathers the complementary sentences in a fixed order, then writes them in one element after the
// note to the authority. The order matters because the joined text is cut at 5000 characters and
// the last sentences would be lost first.
void escreverInfAdic(xmlNodePtr infNFe, const FiscalDocumentoModel& doc, const EmpresaModel& empresa,
                     const EmpresaFiscalConfigModel& config) {
  QStringList frases;
  if (empresa.crt == QLatin1String("1") || empresa.crt == QLatin1String("2")) {
    frases << QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL.")
           << QStringLiteral("NAO GERA DIREITO A CREDITO FISCAL DE IPI.");
  }
  if (doc.emitidaOffline()) frases << QStringLiteral("EMITIDA EM CONTINGENCIA - Pendente de autorizacao.");
  const FiscalIbptResultado ibpt = FiscalIbptService::instance().calcularTributosDocumento(doc, empresa.uf);
  // The approximate taxes are mentioned only when the calculation gives an amount above zero.
  if (ibpt.totalCentavos > 0) frases << ibpt.textoInfCpl();
  // Returns whether a text was given, not whether it was added: a sentence already in the list is
  // not repeated, yet still gives true. Repetition is judged on the whole sentence after it was
  // put on one line.
  auto acrescentar = [&frases](const std::optional<QString>& texto) {
    if (!texto || texto->trimmed().isEmpty()) return false;
    const QString limpo = umaLinha(*texto);
    if (!frases.contains(limpo)) frases << limpo;
    return true;
  };
  acrescentar(config.informacoesComplementares);
  acrescentar(doc.informacoesContribuinte);
  // The call must stay on the left of the condition, because it is what adds the document's own
  // text. With the totals tested first, a document without IBS and CBS would lose that text. The
  // generated sentence is added only when no own text was given.
  if (!acrescentar(doc.informacoesComplementares) && (doc.valorIbsCentavos > 0 || doc.valorCbsCentavos > 0)) {
    frases << QStringLiteral("Reforma Tributaria (EC 132/2023 - Transicao 2026): Total IBS: ") +
                  CurrencyFormatter::formatCentavos(doc.valorIbsCentavos) + QStringLiteral(" | Total CBS: ") +
                  CurrencyFormatter::formatCentavos(doc.valorCbsCentavos) + QStringLiteral(".");
  }
  // the layout puts the note to the tax authority before the complementary text
  const QString fisco = umaLinha(doc.informacoesFisco.value_or(QString())).left(2000).trimmed();
  // With nothing to say the group is left out, so no empty infAdic is written.
  if (frases.isEmpty() && fisco.isEmpty()) return;
  xmlNodePtr infAdic = filho(infNFe, "infAdic");
  if (!fisco.isEmpty()) texto(infAdic, "infAdFisco", fisco);
  if (!frases.isEmpty()) texto(infAdic, "infCpl", frases.join(QLatin1Char(' ')).left(5000));
}

}  // namespace
}  // namespace fiscalxml

// The builder is shared and its building methods are const; each call works on a tree of its own.
FiscalXmlBuilder& FiscalXmlBuilder::instance() {
  static FiscalXmlBuilder builder;
  return builder;
}

// Any model other than "55" is built as an NFC-e, the same rule construirXml applies.
QByteArray FiscalXmlBuilder::construirXmlUtf8(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                              const EmpresaFiscalConfigModel& config) const {
  return construirCorpoXml(documento, empresa, config, documento.modelo != QLatin1String("55"));
}

QString FiscalXmlBuilder::construirXml(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                       const EmpresaFiscalConfigModel& config) const {
  return documento.modelo == QLatin1String("55") ? construirXmlNfe55(documento, empresa, config)
                                                 : construirXmlNfce65(documento, empresa, config);
}

// The model is fixed by the method called, not by the document's field, so calling it with a model
// 65 document still gives model 55.
QString FiscalXmlBuilder::construirXmlNfe55(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                            const EmpresaFiscalConfigModel& config) const {
  return QString::fromUtf8(construirCorpoXml(documento, empresa, config, false));
}

QString FiscalXmlBuilder::construirXmlNfce65(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                             const EmpresaFiscalConfigModel& config) const {
  return QString::fromUtf8(construirCorpoXml(documento, empresa, config, true));
}

// Refuses unusable data before the tree exists, then writes the groups in schema order. The flag
// for the model, the municipality code, the environment and the formatted date are settled once
// here and passed on, so the groups can't disagree about them.
QByteArray FiscalXmlBuilder::construirCorpoXml(const FiscalDocumentoModel& doc, const EmpresaModel& empresa,
                                               const EmpresaFiscalConfigModel& config, bool nfce) const {
  using namespace fiscalxml;
  if (doc.itens.isEmpty())
    throw AppException(QStringLiteral("[FISCAL][XML] O documento fiscal nº %1 não possui itens de produto. O schema "
                                      "SEFAZ 4.00 exige ao menos um elemento <det>.")
                           .arg(doc.numero));
  const QString cUf = soDigitos(empresa.codigoUfIbge);
  if (cUf.size() != 2)
    throw AppException(kPrefixoEmpresa + QStringLiteral("Código IBGE da UF da empresa não está configurado (") +
                       empresa.uf + QStringLiteral(")."));
  const QString cMun = soDigitos(empresa.codigoMunicipioIbge);
  // Guarantees to the writers a code of 7 digits whose first two are the state: with state 35,
  // 3550308 passes and 3304557 is refused.
  if (cMun.size() != 7 || !cMun.startsWith(cUf))
    throw AppException(kPrefixoEmpresa + QStringLiteral("Código IBGE do município da empresa (") +
                       empresa.codigoMunicipioIbge.value_or(QStringLiteral("não informado")) +
                       QStringLiteral(") não pertence à UF (") + empresa.uf +
                       QStringLiteral("). Atualize o cadastro da empresa."));
  // What the emission always supplies; a document without it is refused, never guessed.
  const QString chave = doc.chaveAcesso;
  // The key gives the Id, the random code and the check digit, so a wrong one would spread through
  // the document. The length is tested as well, since positions are counted from both ends of the
  // text.
  if (!FiscalChaveAcessoHelper::validarChaveAcesso(chave) || chave.size() != 44)
    throw AppException(kPrefixoEmpresa +
                       QStringLiteral("o documento nº %1 não tem uma chave de acesso válida.").arg(doc.numero));
  bool serieNumerica = false;
  // Only the flag is wanted, not the number. The comparison with the digits alone then refuses a
  // sign, which the conversion would accept: "-1" is a number but differs from "1".
  doc.serie.trimmed().toLongLong(&serieNumerica);
  if (!serieNumerica || soDigitos(doc.serie) != doc.serie.trimmed())
    throw AppException(
        kPrefixoEmpresa +
        QStringLiteral("a série \"%1\" do documento nº %2 não é um número.").arg(doc.serie).arg(doc.numero));
  // formatarDataHoraUtc prints the parts of the date without checking them, so an invalid one has
  // to be stopped here.
  if (!doc.dataEmissao.isValid())
    throw AppException(kPrefixoEmpresa + QStringLiteral("o documento nº %1 não tem data de emissão.").arg(doc.numero));

  // The document's own environment: a homologation document stays one after the settings change.
  const AmbienteFiscal ambiente = ambienteFiscalFromString(doc.ambiente);
  const QString dhEmi = formatarDataHoraUtc(doc.dataEmissao);

  Arvore arvore("NFe");
  // The node pointers point into the tree held by arvore, so they must not be freed here or used
  // after it is gone.
  xmlNodePtr infNFe = filho(arvore.raiz(), "infNFe");
  atributo(infNFe, "versao", QStringLiteral("4.00"));
  // The signature refers to infNFe by this Id, which the layout defines as "NFe" followed by the
  // 44 positions of the key.
  atributo(infNFe, "Id", QStringLiteral("NFe") + chave);
  escreverIde(infNFe, doc, empresa, config, nfce, ambiente, chave, cUf, cMun, dhEmi);
  escreverEmit(infNFe, empresa, cMun);
  escreverDest(infNFe, doc, empresa, nfce, ambiente, cMun);
  // Collects the IBS/CBS amounts while the loop writes the items, and is read by escreverTotal.
  // The loop must therefore finish before that call. Items are numbered from 1.
  TotaisIbsCbs totaisRtc;
  for (int i = 0; i < doc.itens.size(); ++i)
    escreverItem(infNFe, doc.itens.at(i), i + 1, empresa, nfce, doc.dataEmissao, totaisRtc);
  escreverTotal(infNFe, doc, empresa, nfce, totaisRtc);
  escreverTransp(infNFe, doc, empresa);
  escreverPag(infNFe, doc);
  escreverInfAdic(infNFe, doc, empresa, config);
  // The supplement of the NFC-e is a sibling of infNFe, not a child, so it lies outside the
  // element that the signature's reference names.
  if (nfce) {
    const NfceQrCodeService& qr = NfceQrCodeService::instance();
    xmlNodePtr supl = filho(arvore.raiz(), "infNFeSupl");
    // The environment, key, date and total are the same values used in the groups above, so the QR
    // code agrees with the document. Missing CSC data is passed as empty text here; the validation
    // service is what reports it.
    texto(supl, "qrCode",
          qr.gerarQrCode(ambiente, chave, config.cscNfce.value_or(QString()), config.cscIdToken.value_or(QString()),
                         doc.dataEmissao, doc.valorTotalCentavos, empresa.uf, doc.emitidaOffline(), doc.digestValue));
    texto(supl, "urlChave", qr.obterUrlConsultaPorChave(ambiente, empresa.uf));
  }
  return arvore.serializarUtf8();
}

// Prints the local time with its offset from UTC, without converting it: noon at three hours
// behind UTC ends in T12:00:00-03:00. An invalid date isn't caught here.
QString FiscalXmlBuilder::formatarDataHoraUtc(const QDateTime& dataHora) {
  const QDate d = dataHora.date();
  const QTime t = dataHora.time();
  const int offset = dataHora.offsetFromUtc();
  // The sign is printed apart, so hours and minutes are taken from the absolute value. An offset
  // of -12600 seconds gives 12600, then 3 hours and 30 minutes, written as -03:30; dividing the
  // negative number would put a sign on both parts.
  const int absoluto = offset < 0 ? -offset : offset;
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second(), offset < 0 ? '-' : '+', absoluto / 3600, absoluto % 3600 / 60);
}

// Turns a recorded reason into one the layout accepts, 15 to 255 characters here, or gives the
// fallback. The length is judged after the cleaning, since removing characters can make a text too
// short.
QString FiscalXmlBuilder::sanitizarJustificativa(const std::optional<QString>& texto, const QString& fallback) {
  if (!texto || texto->trimmed().isEmpty()) return fallback;
  const QString minusculo = texto->toLower();
  // A reason that looks like a program's error message is replaced whole, not cleaned. The words
  // are sought anywhere in the lower-case text, so a longer word that contains one also brings the
  // fallback.
  for (const char* tecnico :
       {"rangeerror", "exception", "error", "stacktrace", "not in inclusive range", "closure", "null check operator"}) {
    if (minusculo.contains(QLatin1String(tecnico))) return fallback;
  }
  QString limpo = texto->simplified();
  // Markup characters and quotes are removed, not escaped, so they don't count towards the length
  // or show up as entities.
  limpo.remove(QRegularExpression(QStringLiteral("[<>&\"\\x00-\\x1F\\x7F]")));
  if (limpo.size() < 15) return fallback;
  if (limpo.size() <= 255) return limpo;
  // The cut may end on a blank, and trimming it shortens the text again, so the minimum is tested
  // once more.
  limpo = limpo.left(255).trimmed();
  return limpo.size() >= 15 ? limpo : fallback;
}

// Accepts a CNPJ with its punctuation, which is stripped before the check digits are verified;
// letters are kept, as the document may carry them.
bool FiscalXmlBuilder::validarCnpj(const QString& texto) {
  return MaskUtils::validarCNPJ(DocumentNormalizer::documentCharacters(texto));
}
