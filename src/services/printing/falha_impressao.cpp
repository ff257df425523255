/*
 * Builds the Portuguese texts that tell the operator about a failed print, reading the struct's
 * fields and changing none.
 */
#include "services/printing/falha_impressao.h"

QString FalhaImpressao::mensagem() const {
  const QString m = motivo.trimmed();
  return m.isEmpty() ? oQue + QLatin1Char('.') : oQue + QStringLiteral(": ") + m;
}

QString FalhaImpressao::oQueFazer() const {
  QString t = QStringLiteral(
      "Confira se a impressora está ligada e conectada e qual impressora este terminal usa (Configurações > "
      "Terminais e Equipamentos), e tente novamente.");
  // Receipt markup counts as well as a rendered PDF, because the PDF can still be made from it.
  if (!pdf.isEmpty() || !cupom.isEmpty())
    t += QStringLiteral(
        " Enquanto isso, o documento pode ser aberto em PDF no visualizador do computador, para "
        "imprimir por ele, ou salvo onde você escolher.");
  return t;
}

QString FalhaImpressao::mensagemDaVenda() const {
  QString t = mensagem();
  // Only the form with a motivo can lack the full stop: "...: sem papel" becomes "...: sem papel."
  if (!t.endsWith(QLatin1Char('.'))) t += QLatin1Char('.');
  return t + QStringLiteral(
      " Confira a impressora deste terminal (Configurações > Terminais e Equipamentos). A via pode ser impressa "
      "de novo, ou salva em PDF, em \"Reimprimir Cupom\" no detalhe da venda (Vendas > Histórico de Vendas).");
}
