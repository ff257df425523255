/*
 * Builds the ready-styled Qt widgets that the company screens are put together from: cards, switch
 * rows, notice boxes, icons, small headings and rules. The functions keep no state; one call makes
 * one fresh widget and hands it to the parent given, or leaves it to the caller when that is null.
 * Both card builders make a head with blocoTitulo and pass it to molduraCartao, which stacks head,
 * divisor and content in a white frame. Widgets added to a layout here become children of the new
 * widget, so content passed in is owned by the card afterwards.
 */
#include "screens/configuracoes/empresa_tela_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "widgets/form/app_choice_fields.h"

namespace EmpresaTelaKit {

QLabel* icone(const QString& nome, int px, const QColor& cor, QWidget* parent) {
  // Runs before glyph and font, which need the icon font to be there.
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  // The box is 4 px larger than the font size both ways, so px 18 gives a 22 x 22 label and the
  // centred glyph has a little air around it.
  l->setFixedSize(px + 4, px + 4);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QWidget* divisor(QWidget* parent) {
  auto* f = new QFrame(parent);
  // The line is the fill of a frame 1 px high, not a frame border; its width is left to the
  // layout.
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background:#E2E8F0;border:none;"));
  return f;
}

QLabel* subtituloGrupo(const QString& texto, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(QStringLiteral("color:#15803D;font-size:11px;font-weight:800;letter-spacing:0.6px;"));
  return l;
}

namespace {

QWidget* molduraCartao(QWidget* cabeca, QWidget* conteudo, QWidget* parent) {
  auto* card = new QFrame(parent);
  // The style rule is tied to this name. QLabel derives from QFrame, so a bare QFrame rule would
  // draw the white rounded border around the labels inside the card too.
  card->setObjectName(QStringLiteral("empresaCartao"));
  card->setStyleSheet(
      QStringLiteral("QFrame#empresaCartao{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
  // the head never takes the room a wrapped text below it misjudged
  cabeca->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(20, 18, 20, 20);
  v->setSpacing(14);
  v->addWidget(cabeca);
  v->addWidget(divisor(card));
  v->addWidget(conteudo);
  return card;
}

QWidget* blocoTitulo(const QString& titulo, const QString& subtitulo, QWidget* parent, bool quebrar = true) {
  auto* bloco = new QWidget(parent);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* t = new QLabel(titulo, bloco);
  t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;color:#0F172A;"));
  auto* s = new QLabel(subtitulo, bloco);
  // beside a trailing control a wrapping subtitle makes the head row far too tall
  s->setWordWrap(quebrar);
  s->setStyleSheet(QStringLiteral("font-size:12px;color:#64748B;"));
  v->addWidget(t);
  v->addWidget(s);
  return bloco;
}

}  // namespace

QWidget* cartaoSecao(QWidget* conteudo, const QString& subtitulo, const QString& titulo, QWidget* parent) {
  // The head can start without a parent, since the layout in molduraCartao adopts it.
  auto* cabeca = blocoTitulo(titulo, subtitulo, nullptr);
  return molduraCartao(cabeca, conteudo, parent);
}

QWidget* cartaoNumerado(QWidget* conteudo, const QString& numero, const QString& subtitulo, const QString& titulo,
                        QWidget* trailing, QWidget* parent) {
  auto* cabeca = new QWidget;
  auto* h = new QHBoxLayout(cabeca);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  auto* num = new QLabel(numero, cabeca);
  num->setFixedSize(28, 28);
  num->setAlignment(Qt::AlignCenter);
  num->setStyleSheet(
      QStringLiteral("background:#DCFCE7;color:#15803D;border-radius:6px;font-weight:800;font-size:13px;"));
  h->addWidget(num, 0, Qt::AlignTop);
  // With a trailing control the subtitle stays on one line, without one it wraps. Stretch 1 gives
  // the title block the spare width, which pushes the control to the right edge.
  h->addWidget(blocoTitulo(titulo, subtitulo, cabeca, trailing == nullptr), 1, Qt::AlignTop);
  if (trailing) h->addWidget(trailing, 0, Qt::AlignTop);
  return molduraCartao(cabeca, conteudo, parent);
}

QWidget* linhaSwitch(const QString& titulo, const QString& explicacao, bool valor, std::function<void(bool)> onChanged,
                     AppSwitch** out, QWidget* parent) {
  auto* linha = new QWidget(parent);
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(16);
  auto* textos = new QWidget(linha);
  auto* v = new QVBoxLayout(textos);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* t = new QLabel(titulo, textos);
  t->setWordWrap(true);
  t->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;font-size:13px;"));
  auto* e = new QLabel(explicacao, textos);
  e->setWordWrap(true);
  e->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
  v->addWidget(t);
  v->addWidget(e);
  h->addWidget(textos, 1);
  // onChanged is moved away here, so it is empty for code added below.
  auto* sw = AppSwitch::showingPresses(valor, std::move(onChanged), {}, QStringLiteral("Ativado"),
                                       QStringLiteral("Desativado"), linha);
  // The title is a separate label, so the switch needs its own name for screen readers.
  sw->setAccessibleName(titulo);
  h->addWidget(sw, 0, Qt::AlignVCenter);
  // The pointer handed out still belongs to the row and dies with it.
  if (out) *out = sw;
  return linha;
}

QWidget* caixaInfo(const QString& titulo, const QString& texto, const QColor& fundo, const QColor& borda,
                   const QColor& corTexto, QWidget* parent) {
  auto* caixa = new QFrame(parent);
  caixa->setObjectName(QStringLiteral("empresaCaixaInfo"));
  // QColor::name gives #RRGGBB, so an alpha in fundo or borda is dropped.
  caixa->setStyleSheet(QStringLiteral("QFrame#empresaCaixaInfo{background:%1;border:1px solid %2;border-radius:10px;}")
                           .arg(fundo.name(), borda.name()));
  auto* v = new QVBoxLayout(caixa);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(4);
  // An empty title adds no label, so the text starts right at the top margin.
  if (!titulo.isEmpty()) {
    auto* t = new QLabel(titulo, caixa);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-weight:700;color:%1;background:transparent;").arg(corTexto.name()));
    v->addWidget(t);
  }
  auto* x = new QLabel(texto, caixa);
  x->setWordWrap(true);
  x->setStyleSheet(QStringLiteral("color:%1;font-size:12px;background:transparent;").arg(corTexto.name()));
  v->addWidget(x);
  return caixa;
}

}  // namespace EmpresaTelaKit
