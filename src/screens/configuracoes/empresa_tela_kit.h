#pragma once

#include <QColor>
#include <QString>

#include <functional>

class AppSwitch;
class QLabel;
class QWidget;

// Small building blocks shared by the two company screens.
namespace EmpresaTelaKit {

// A glyph of the icon font as a label.
QLabel* icone(const QString& nome, int px, const QColor& cor, QWidget* parent = nullptr);
// Bold 16 pt title, grey 12 pt subtitle, a divider, then the content; white, radius 12.
QWidget* cartaoSecao(QWidget* conteudo, const QString& subtitulo, const QString& titulo, QWidget* parent = nullptr);
// The numbered card of the company data screen: green number square, title, subtitle,
// optional trailing control at the right, a divider, then the content.
QWidget* cartaoNumerado(QWidget* conteudo, const QString& numero, const QString& subtitulo, const QString& titulo,
                        QWidget* trailing = nullptr, QWidget* parent = nullptr);
// Bold title and grey explanation at the left, a switch at the right.
QWidget* linhaSwitch(const QString& titulo, const QString& explicacao, bool valor, std::function<void(bool)> onChanged,
                     AppSwitch** out = nullptr, QWidget* parent = nullptr);
// A coloured box with a bold title and a text.
QWidget* caixaInfo(const QString& titulo, const QString& texto, const QColor& fundo, const QColor& borda,
                   const QColor& corTexto, QWidget* parent = nullptr);
// The small heading in capitals that opens a group of fields.
QLabel* subtituloGrupo(const QString& texto, QWidget* parent = nullptr);
// A thin horizontal rule.
QWidget* divisor(QWidget* parent = nullptr);

}  // namespace EmpresaTelaKit
