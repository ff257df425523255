#include "services/printing/falha_impressao.h"

QString FalhaImpressao::mensagem() const {
  const QString m = motivo.trimmed();
  return m.isEmpty() ? oQue + QLatin1Char('.') : oQue + QStringLiteral(": ") + m;
}

QString FalhaImpressao::oQueFazer() const {
  QString t = QStringLiteral(
      "Confira se a impressora está ligada e conectada e qual impressora este terminal usa (Configurações > "
      "Terminais e Equipamentos), e tente novamente.");
  if (!pdf.isEmpty() || !cupom.isEmpty())
    t += QStringLiteral(
        " Enquanto isso, o documento pode ser aberto em PDF no visualizador do computador, para "
        "imprimir por ele, ou salvo onde você escolher.");
  return t;
}
