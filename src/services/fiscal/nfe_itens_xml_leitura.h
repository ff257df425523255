#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The product lines of an NF-e XML file, for filling the emission screen. The file is outside
// input: it is capped in size, must be UTF-8 and is parsed without network, entities or DTD.
struct NfeItemXmlLido {
  QString codigo;
  QString descricao = QStringLiteral("Item");
  QString ncm;
  QString cfop = QStringLiteral("5102");
  QString unidade = QStringLiteral("UN");
  double quantidade = 1;
  double valorUnitario = 0;
  double desconto = 0;
};

struct NfeItensXmlLidos {
  int elementosDet = 0;  // every det element found, those without prod included
  QList<NfeItemXmlLido> itens;
};

// Throws AppException with the reason (too large, not UTF-8, malformed).
NfeItensXmlLidos lerItensNfeXml(const QByteArray& bytes);
