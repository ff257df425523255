#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

#include "models/pre_entrada_model.h"

class QScrollArea;

// Small drawing pieces shared by the goods-receipt screens.
namespace EntradaUi {

QLabel* rotulo(const QString& texto, const QString& estilo = {}, QWidget* parent = nullptr);
QLabel* titulo(const QString& texto, int pontos = 15);
QLabel* cinza(const QString& texto, int pontos = 12);
// A rounded box with a light fill and a border of the same hue.
QFrame* painel(const QColor& cor, const QString& nome = {});
QLabel* badge(const QString& texto, const QColor& cor);
QString moeda(qint64 centavos);
QString dataCurta(const QDateTime& d);
QString dataHora(const QDateTime& d);
// "10", "2,5": a quantity or factor as the screens write it.
QString numero(double v);

// The status of a pre-entry as the desk shows it, and its colour.
QString rotuloStatus(StatusPreEntrada s);
QColor corStatus(StatusPreEntrada s);

// The note's fiscal state as the review shows it before the entry button: the situation in
// words and, where the note cannot enter or needs a confirmation, why; red when refused, amber
// when it needs the confirmation, green when authorised.
QFrame* situacaoFiscalParaEntrada(const QString& statusFiscalNfe);
// Asks whether a note the authority has not confirmed enters anyway, naming `motivo` (the
// service's text); `sim` runs when the user confirms. Returns the open dialog.
QWidget* confirmarEntradaSemSefaz(QWidget* pai, const QString& motivo, std::function<void()> sim);
// A note bringing more of an order line than the order still awaits: the user says whether it is
// the delivery already received (false) or the supplier sent more (true); closing asks nothing.
QWidget* perguntarAlemDoPedido(QWidget* pai, const QString& motivo, std::function<void(bool enviouAMais)> resposta);

// The keys of a card or row list that its screen rebuilds whole: the arrows move the selection
// (`selecionar` rebuilds), Enter opens the selected one's action, as its "ENTER" tag says. The
// keys are the screen's own, so that the focus they need survives the rebuilds; the screen takes
// it on its first show unless one of its controls has it.
struct ListaPorTeclado {
  std::function<int()> quantos;
  std::function<int()> selecionado;
  std::function<void(int)> selecionar;
  std::function<void(int)> abrir;
};
void teclasDaLista(QWidget* tela, ListaPorTeclado lista);
// After a rebuild: the selected card or row `visivel` scrolled into view in `area`.
void mostrarNaLista(QScrollArea* area, QWidget* visivel);

inline const QColor kVerde{0x16, 0xA3, 0x4A};
inline const QColor kAmbar{0xD9, 0x77, 0x06};
inline const QColor kVermelho{0xDC, 0x26, 0x26};
inline const QColor kAzul{0x25, 0x63, 0xEB};
inline const QColor kCinza{0x64, 0x74, 0x8B};

}  // namespace EntradaUi
