#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Numbers shown the machine's way ("23.0", "7.50", "44.4%") among the texts shown under `raiz`:
// labels, buttons, the boxes' texts and hints, and the cells of the lists in view. A Brazilian
// figure has a comma before its decimals; a point only groups thousands.
inline void numerosComPontoEm(QWidget* raiz, const QString& onde, QStringList& achados) {
  static const QRegularExpression numero(QStringLiteral("^[-+(]?(R\\$)?\\d+\\.(\\d{1,2}|\\d{4,})(%|x)?\\)?$"));
  static const QRegularExpression marcas(QStringLiteral("<[^>]*>"));
  const auto conferir = [&](QString texto, const char* de) {
    texto.remove(marcas);
    QString anterior;
    for (QString palavra : texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      while (!palavra.isEmpty() && QStringLiteral(",;:").contains(palavra.back())) palavra.chop(1);
      // a version ("Versão 2026.1", a table's release) is no amount
      const bool versao = anterior.compare(QStringLiteral("versão"), Qt::CaseInsensitive) == 0;
      anterior = palavra;
      if (!versao && numero.match(palavra).hasMatch())
        achados << QStringLiteral("%1: %2 \"%3\"").arg(onde, QString::fromUtf8(de), texto.simplified().left(70));
    }
  };
  // codes and versions that read as numbers: the income statement's line codes, the NCM table's version
  static const QSet<QString> codigos{QStringLiteral("codigoLinhaDre"), QStringLiteral("valorCartaoNcm2")};
  for (QLabel* l : raiz->findChildren<QLabel*>())
    if (l->isVisible() && !codigos.contains(l->objectName())) conferir(l->text(), "rótulo");
  for (QAbstractButton* b : raiz->findChildren<QAbstractButton*>())
    if (b->isVisible()) conferir(b->text(), "botão");
  // what a form offers to edit is read back by the user as much as what it shows
  for (QLineEdit* e : raiz->findChildren<QLineEdit*>())
    if (e->isVisible()) {
      conferir(e->text(), "caixa");
      conferir(e->placeholderText(), "dica da caixa");
    }
  for (QAbstractItemView* v : raiz->findChildren<QAbstractItemView*>()) {
    if (!v->isVisible() || !v->model()) continue;
    const QAbstractItemModel* m = v->model();
    for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
      for (int c = 0; c < m->columnCount(); ++c) conferir(m->data(m->index(r, c)).toString(), "célula");
  }
}
