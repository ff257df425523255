/*
 * Builds the text of an NF-e document from plain structs by string substitution, without an XML
 * writer. A test starts from a Nota, whose defaults already describe a complete note with one
 * item, changes what it cares about and passes it to xml(). That function takes the key from the
 * Nota or derives it with chavePara(), renders items and instalments into fragments and sets them
 * into a fixed template. Values go in exactly as given: nothing is escaped and no total is
 * computed, so the caller keeps the amounts consistent and the text well formed. The functions
 * keep no state between calls.
 */
#pragma once

// Supplier notes for the goods-receipt tests, written as the suppliers' systems write them.

#include <QList>
#include <QString>

#include "core/utils/document_normalizer.h"

namespace NfeEntradaXml {

// The amounts are text and independent of each other: changing quantidade or valorUnitario leaves
// valorTotal alone. The defaults agree, 10.0000 x 25.00 = 250.00, and match the default total of
// Nota.
struct Item {
  QString codigo = QStringLiteral("FOR-001");
  QString ean = QStringLiteral("SEM GTIN");
  QString descricao = QStringLiteral("Arroz Tipo 1 5kg");
  QString unidade = QStringLiteral("UN");
  QString quantidade = QStringLiteral("10.0000");
  QString valorUnitario = QStringLiteral("25.00");
  QString valorTotal = QStringLiteral("250.00");
  QString impostoExtra;  // inner XML added to <imposto>
  QString xPed;          // the buyer's order number; empty: none
  QString cfop = QStringLiteral("5102");
  QString ncm = QStringLiteral("10063021");
  QString cest;                                                                              // empty: none
  QString icms = QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>");  // the ICMS group
};

struct Duplicata {
  QString numero;      // empty: no nDup
  QString vencimento;  // empty: no dVenc
  QString valor;       // empty: no vDup
};

struct Nota {
  QString chave;  // 44 characters; empty: a key built from the CNPJ and the number
  bool comProtocolo = true;
  QString cnpjEmitente = QStringLiteral("12345678000195");
  QString numero = QStringLiteral("4521");
  QString serie = QStringLiteral("1");
  QString total = QStringLiteral("250.00");
  // Holds one default item, so a test may edit itens.first() straight away.
  QList<Item> itens{Item{}};
  QList<Duplicata> duplicatas;
  QString extraInfNFe;  // inner XML appended to <infNFe>
};

// A key of this CNPJ and note number: UF 35, 2612, the CNPJ, model 55, the series (1 unless
// told), the number, emission 1, a code and a check digit (not verified by the readers).
inline QString chavePara(const QString& cnpj, const QString& numero, const QString& serie = QStringLiteral("1")) {
  // Pads to nine digits and keeps the last nine: "4521" becomes "000004521".
  const QString n = numero.rightJustified(9, QLatin1Char('0')).right(9);
  // With a CNPJ of 14 characters the parts add up to 6 + 14 + 2 + 3 + 9 + 1 + 8 + 1 = 44.
  return QStringLiteral("352612") + cnpj + QStringLiteral("55") + serie.rightJustified(3, QLatin1Char('0')).right(3) +
         n + QStringLiteral("1") + QStringLiteral("12345678") + QStringLiteral("0");
}

inline QString xml(const Nota& n) {
  const QString chave = n.chave.isEmpty() ? chavePara(n.cnpjEmitente, n.numero, n.serie) : n.chave;
  QString itens;
  int k = 0;
  for (const Item& i : n.itens) {
    ++k;
    // The pieces are joined first and the numbered places filled afterwards, so ncm, cest, cfop
    // and icms are part of the pattern and must not contain a percent sign followed by a digit.
    // arg(k) takes the lowest place, %1, and the nine strings then fill %2 to %10 in one pass.
    itens += (QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>%3</cEAN><xProd>%4</xProd><NCM>") + i.ncm +
              QStringLiteral("</NCM>") +
              (i.cest.isEmpty() ? QString() : QStringLiteral("<CEST>") + i.cest + QStringLiteral("</CEST>")) +
              QStringLiteral("<CFOP>") + i.cfop +
              QStringLiteral(
                  "</CFOP><uCom>%5</uCom><qCom>%6</qCom><vUnCom>%7</vUnCom><vProd>%8</vProd>"
                  "<cEANTrib>%3</cEANTrib><uTrib>%5</uTrib><qTrib>%6</qTrib><vUnTrib>%7</vUnTrib><indTot>1</indTot>%10"
                  "</prod><imposto><ICMS>") +
              i.icms + QStringLiteral("</ICMS>%9</imposto></det>"))
                 .arg(k)
                 .arg(i.codigo, i.ean, i.descricao, i.unidade, i.quantidade, i.valorUnitario, i.valorTotal,
                      i.impostoExtra, i.xPed.isEmpty() ? QString() : QStringLiteral("<xPed>%1</xPed>").arg(i.xPed));
  }
  // Stays empty without instalments, so the note then has no <cobr> element at all.
  QString cobr;
  if (!n.duplicatas.isEmpty()) {
    cobr = QStringLiteral("<cobr>");
    for (const Duplicata& d : n.duplicatas) {
      cobr += QStringLiteral("<dup>");
      if (!d.numero.isEmpty()) cobr += QStringLiteral("<nDup>%1</nDup>").arg(d.numero);
      if (!d.vencimento.isEmpty()) cobr += QStringLiteral("<dVenc>%1</dVenc>").arg(d.vencimento);
      if (!d.valor.isEmpty()) cobr += QStringLiteral("<vDup>%1</vDup>").arg(d.valor);
      cobr += QStringLiteral("</dup>");
    }
    cobr += QStringLiteral("</cobr>");
  }
  // All eight values go in with one call, so percent signs inside the item text are not taken for
  // places. %5 appears twice: vProd and vNF both show n.total, whatever the items add up to.
  const QString nfe = QStringLiteral(
                          "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\">"
                          "<ide><cUF>35</cUF><natOp>Venda de mercadoria</natOp><mod>55</mod><serie>%8</serie>"
                          "<nNF>%2</nNF><dhEmi>2026-12-10T10:15:00-03:00</dhEmi></ide>"
                          "<emit><CNPJ>%3</CNPJ><xNome>Distribuidora Boa Safra Ltda</xNome><xFant>Boa Safra</xFant>"
                          "<enderEmit><xLgr>Rua das Flores</xLgr><nro>100</nro><xBairro>Centro</xBairro>"
                          "<xMun>Campinas</xMun><UF>SP</UF><CEP>13010-000</CEP><fone>1933334444</fone></enderEmit>"
                          "<IE>123456789110</IE></emit>"
                          "<dest><CNPJ>98765432000198</CNPJ><xNome>Mercado Exemplo</xNome>"
                          "<enderDest><xMun>Campinas</xMun><UF>SP</UF></enderDest></dest>"
                          "%4<total><ICMSTot><vProd>%5</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
                          "<vDesc>0.00</vDesc><vOutro>0.00</vOutro><vST>0.00</vST><vIPI>0.00</vIPI><vNF>%5</vNF>"
                          "</ICMSTot></total><transp><modFrete>0</modFrete></transp>%6%7</infNFe></NFe>")
                          .arg(chave, n.numero, n.cnpjEmitente, itens, n.total, cobr, n.extraInfNFe, n.serie);
  if (!n.comProtocolo) return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nfe;
  // The key in chNFe is the one in the Id. The arg() call binds to the last literal only and never
  // scans the note's own text.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
         nfe +
         QStringLiteral(
             "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>%1</chNFe>"
             "<dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto><nProt>135260000012345</nProt>"
             "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
             .arg(chave);
}

}  // namespace NfeEntradaXml
