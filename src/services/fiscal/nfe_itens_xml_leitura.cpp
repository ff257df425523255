/*
 * Reads the product lines of an NF-e from raw bytes. The input passes the size limit, the UTF-8
 * check and the XML parse in that order, and the first failure throws. Then the det elements are
 * gathered from the whole tree and each one with a prod becomes an item, with defaults for absent
 * fields.
 */
#include "services/fiscal/nfe_itens_xml_leitura.h"

#include <QStringDecoder>

#include "core/app_exception.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/nfe_xml_parser_service.h"

namespace {

// Goes through the siblings and down into the children of each element, so det is found at any
// depth and in document order. A null node simply ends the walk.
void nfeColetarDet(const xmlNode* no, QList<const xmlNode*>& saida) {
  for (const xmlNode* n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (fiscalleitura::nomeQualificado(n) == QLatin1String("det")) saida << n;
    nfeColetarDet(n->children, saida);
  }
}

// The default stands both for an absent field and for text that is not a number.
double nfeNumeroOu(const std::optional<QString>& texto, double padrao) {
  if (!texto) return padrao;
  bool ok = false;
  const double v = texto->toDouble(&ok);
  return ok ? v : padrao;
}

}  // namespace

NfeItensXmlLidos lerItensNfeXml(const QByteArray& bytes) {
  if (bytes.size() > NfeXmlParserService::kTamanhoMaximoBytes)
    throw AppException(QStringLiteral("o arquivo excede o tamanho máximo de %1 MB.")
                           .arg(NfeXmlParserService::kTamanhoMaximoBytes / (1024 * 1024)));
  // Decoded only for the error flag; the text is thrown away and the parser gets the original
  // bytes.
  QStringDecoder utf8(QStringDecoder::Utf8);
  (void)QString(utf8.decode(bytes));
  if (utf8.hasError()) throw AppException(QStringLiteral("o arquivo não está codificado em UTF-8."));
  const fiscalleitura::Analise a = fiscalleitura::analisar(bytes);
  if (!a.doc) throw AppException(QStringLiteral("XML inválido: ") + a.erro);
  QList<const xmlNode*> dets;
  nfeColetarDet(xmlDocGetRootElement(a.doc.get()), dets);
  NfeItensXmlLidos r;
  // Counted before the prod test below, so it can exceed the number of items.
  r.elementosDet = static_cast<int>(dets.size());
  for (const xmlNode* det : dets) {
    const xmlNode* prod = fiscalleitura::filho(det, QStringLiteral("prod"));
    if (!prod) continue;
    auto campo = [prod](const char* nome) { return fiscalleitura::texto(fiscalleitura::filho(prod, QString::fromLatin1(nome))); };
    NfeItemXmlLido i;
    i.codigo = campo("cProd").value_or(QString());
    i.descricao = campo("xProd").value_or(QStringLiteral("Item"));
    i.ncm = campo("NCM").value_or(QString());
    i.cfop = campo("CFOP").value_or(QStringLiteral("5102"));
    i.unidade = campo("uCom").value_or(QStringLiteral("UN"));
    i.quantidade = nfeNumeroOu(campo("qCom"), 1);
    i.valorUnitario = nfeNumeroOu(campo("vUnCom"), 0);
    i.desconto = nfeNumeroOu(campo("vDesc"), 0);
    r.itens << i;
  }
  return r;
}
