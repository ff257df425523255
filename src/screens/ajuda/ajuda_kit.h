#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The pieces the help pages share: texts, icon, card, header bar and scrolling body.
inline const QColor kAjPrimaria{0x2563EB};

QLabel* ajTexto(const QString& t, const QString& estilo, QWidget* parent, bool quebra = false);
QLabel* ajIcone(const QString& glyph, int px, const QColor& cor, QWidget* parent);
QFrame* ajCartao(QWidget* parent, const QString& nome = QStringLiteral("ajudaCartao"),
                 const QString& fundo = QStringLiteral("#FFFFFF"), const QString& borda = QStringLiteral("#E2E8F0"));
// Removes and deletes everything in the layout.
void ajLimpar(QVBoxLayout* l);
// Header bar: back arrow, icon tile, breadcrumb and title.
QWidget* ajCabecalho(QWidget* parent, const QString& dicaVoltar, const std::function<void()>& voltar,
                     const QString& glyph, const QString& migalha, const QString& titulo,
                     const QString& subtitulo = {});
QScrollArea* ajRolagem(QWidget* parent, QWidget** corpo, QVBoxLayout** layout);
