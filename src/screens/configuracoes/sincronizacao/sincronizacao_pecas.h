#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QStringList>

#include "screens/configuracoes/sincronizacao/sincronizacao_modelo.h"

// The small widgets the synchronisation screen's areas are drawn with.
namespace SincronizacaoPecas {

QColor corSinc(SincronizacaoModelo::Tom tom);
// The same colour at a low alpha, for a tinted background.
QString rgbaSinc(const QColor& c, int alpha);

QLabel* rotuloSinc(const QString& texto, const QString& estilo = {}, const QString& nome = {});
// A one-line label that cuts its text with an ellipsis when it does not fit.
class RotuloCortado : public QLabel {
 public:
  explicit RotuloCortado(const QString& texto, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A Material icon glyph as a label.
QLabel* iconeSinc(const QString& nome, const QColor& cor, int tamanho = 18);
QIcon iconeImagemSinc(const QString& nome, const QColor& cor, int tamanho = 18);
// A white card with a light border; `nome` names it for styles and tests.
QFrame* cartaoSinc(const QString& nome);
// A small rounded tag, and its style for that colour.
QString estiloEtiquetaSinc(const QColor& cor);
QLabel* etiquetaSinc(const QString& texto, const QColor& cor, const QString& nome = {});
// A thin line between list rows.
QFrame* separadorSinc();
// A centred notice: a large icon, a title and a text.
QWidget* blocoCentralSinc(const QString& nomeIcone, const QColor& corIcone, const QString& titulo,
                          const QColor& corTitulo, const QString& texto, const QString& nome);
// Shows at once the widgets just put in `w`'s layout (a redraw must not leave the page blank
// until the next turn of the event loop).
void mostrarSinc(QWidget* w);
// Drops the children of `w`'s layout (they go at the next turn of the event loop).
void esvaziarSinc(QWidget* w);
// Whether what a section shows (`partes`) differs from what it last drew (`guardada`); when it
// does, `guardada` takes it.
bool trocouChaveSinc(QString& guardada, const QStringList& partes);
// Shows or hides `w`, leaving it alone when it already is so (each change lays the page out again).
void mostrarSeSinc(QWidget* w, bool visivel);
// Sets a label's text or style only when it differs.
void textoSinc(QLabel* l, const QString& texto);
void estiloSinc(QWidget* w, const QString& estilo);

}  // namespace SincronizacaoPecas
