/*
 * Turns the state of the counter's scale and fiscal setup into small status chips and draws them.
 * The two badge functions work from their arguments alone: they pick a scheme, icon, text and
 * tooltip and return a PdvBadgeVisual, which PdvStatusChip copies and shows. Colours are looked up
 * from the scheme when the chip's labels are built and again at each paint. A chip has no setter
 * for its visual, so a changed state needs a new chip. pdvInfoPilar stands apart and builds a card
 * out of labels with fixed colours of its own.
 */
#include "screens/pdv/pdv_status_badges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/widgets/app_spinner.h"
#include "widgets/page/app_elided_label.h"

// Each row is text, background, border and fills PdvCoresBadge by position, so reordering the
// struct's fields would swap colours without a compile error. The switch has no default, which
// lets a compiler that checks enum switches warn about a scheme without a row.
PdvCoresBadge pdvCoresBadge(PdvEsquemaBadge e) {
  switch (e) {
    case PdvEsquemaBadge::verde:
      return {QColor("#15803D"), QColor("#F0FDF4"), QColor("#BBF7D0")};
    case PdvEsquemaBadge::azul:
      return {QColor("#0284C7"), QColor("#F0F9FF"), QColor("#BAE6FD")};
    case PdvEsquemaBadge::ambar:
      return {QColor("#B45309"), QColor("#FFFBEB"), QColor("#FDE68A")};
    case PdvEsquemaBadge::amarelo:
      return {QColor("#854D0E"), QColor("#FEF9C3"), QColor("#FEF08A")};
    case PdvEsquemaBadge::cinza:
      return {QColor("#64748B"), QColor("#F8FAFC"), QColor("#CBD5E1")};
    case PdvEsquemaBadge::cinzaCarregando:
      return {QColor("#64748B"), QColor("#F1F5F9"), QColor("#CBD5E1")};
  }
  // Reached only by a value outside the enumerators; the three colours are then invalid QColor
  // objects.
  return {};
}

// The valid weight is tested first, so such a reading is green whatever its status. No reading
// yet, or one with a status other than semResposta, gives blue with the port; semResposta gives
// amber.
std::optional<PdvBadgeVisual> pdvBadgeBalanca(const std::optional<ComputadorModel>& terminal,
                                              const std::optional<BalancaLeituraResultado>& leitura) {
  if (!terminal || !terminal->balancaHabilitada) return std::nullopt;
  const QString porta = terminal->balancaPorta.value_or(QString());
  PdvBadgeVisual b;
  b.icone = QStringLiteral("scale");
  if (leitura && leitura->pesoValido()) {
    b.esquema = PdvEsquemaBadge::verde;
    b.texto = QStringLiteral("Balança: ") + leitura->pesoFormatado();
    // One arg() call with three values replaces the markers in a single pass, so a percent sign
    // inside a value is not taken for a marker.
    b.tooltip = QStringLiteral(
                    "Balança conectada na porta %1. Última leitura estável válida: %2 às %3. Clique para "
                    "testar.")
                    .arg(porta, leitura->pesoFormatado(), leitura->horarioFormatado());
  } else if (!leitura || leitura->status != BalancaStatus::semResposta) {
    // An empty port would leave the chip ending in a bare colon, so the generic COM stands in; a
    // port "COM3" gives "Balança: COM3".
    const QString p = porta.isEmpty() ? QStringLiteral("COM") : porta;
    b.esquema = PdvEsquemaBadge::azul;
    b.texto = QStringLiteral("Balança: ") + p;
    // The optional model is dereferenced only after value_or() gave a non-empty string, which
    // proves that it holds a value.
    b.tooltip = QStringLiteral("Balança %1 ativa no %2 (%3). Clique para testar comunicação.")
                    .arg(terminal->balancaModelo.value_or(QString()).isEmpty() ? QStringLiteral("Serial")
                                                                               : *terminal->balancaModelo,
                         terminal->nome, p);
  } else {
    b.esquema = PdvEsquemaBadge::ambar;
    b.texto = QStringLiteral("Balança: Sem Resposta");
    b.tooltip = QStringLiteral("A balança na porta %1 não respondeu. Clique para reconsultar.").arg(porta);
  }
  return b;
}

// A missing terminal counts as emitting, so the company's switch then decides alone. A true result
// also means that config holds a value, and pdvBadgeFiscal relies on this when it reads the
// environment without testing the optional.
bool pdvEmissaoNfceLigada(const PdvEntradaBadgeFiscal& e) {
  // a terminal in non-fiscal mode sells without NFC-e whatever the company says
  const bool terminalEmite = !e.terminal || e.terminal->emitirNfce;
  return e.temRelatorio && e.config && e.config->emitirNfce && terminalEmite;
}

QString pdvAvisoDemonstracaoNaoFiscal() {
  return QStringLiteral(
      "Empresa de demonstração: não emite documentos fiscais (os dados são de demonstração e não há certificado "
      "digital). As vendas terminam com o comprovante não fiscal.");
}

// The first match wins, so the order of the tests is the priority. With emission on, bloqueante
// true and totalBloqueantes 2, the chip is amber and its tooltip speaks of 2 pendências, even if
// the environment is homologation.
PdvBadgeVisual pdvBadgeFiscal(const PdvEntradaBadgeFiscal& e) {
  PdvBadgeVisual b;
  // The spinner needs both a running diagnostic and no earlier report, so a repeated diagnostic
  // keeps the last verdict on the chip.
  if (e.carregando && !e.temRelatorio) {
    b.esquema = PdvEsquemaBadge::cinzaCarregando;
    b.texto = QStringLiteral("Fiscal: Verificando...");
    b.carregando = true;
    return b;
  }
  if (e.demonstracao) {
    b.esquema = PdvEsquemaBadge::cinza;
    b.icone = QStringLiteral("receipt");
    b.texto = QStringLiteral("Demonstração: Não Fiscal");
    b.tooltip = pdvAvisoDemonstracaoNaoFiscal();
  } else if (!pdvEmissaoNfceLigada(e)) {
    b.esquema = PdvEsquemaBadge::cinza;
    b.icone = QStringLiteral("receipt");
    b.texto = QStringLiteral("Terminal Não-Fiscal");
    b.tooltip = QStringLiteral("Modo Gerencial ativo (NFC-e desligada). Clique para configurar emissão fiscal.");
  } else if (e.bloqueante) {
    b.esquema = PdvEsquemaBadge::ambar;
    b.icone = QStringLiteral("warning");
    // the problems are of the setup, not notes waiting: the chip does not count documents
    b.texto = QStringLiteral("NFC-e: Configuração Incompleta");
    b.tooltip = QStringLiteral(
                    "NFC-e habilitada, mas a configuração tem %1 pendência(s) impeditivas (ex: Certificado A1 ou "
                    "CSC ausentes). Nenhuma nota foi emitida por isso. Clique para corrigir.")
                    .arg(e.totalBloqueantes);
  } else if (e.config->ambiente == AmbienteFiscal::homologacao) {
    b.esquema = PdvEsquemaBadge::amarelo;
    b.icone = QStringLiteral("science");
    b.texto = QStringLiteral("NFC-e Homologação");
    b.tooltip = QStringLiteral("Ambiente de Testes SEFAZ ativo. Documentos emitidos sem validade fiscal.");
  } else {
    b.esquema = PdvEsquemaBadge::verde;
    b.icone = QStringLiteral("verified");
    b.texto = QStringLiteral("NFC-e Produção");
    b.tooltip = QStringLiteral("Terminal Fiscal Ativo e homologado para emissão oficial em PRODUÇÃO.");
  }
  return b;
}

// Builds the row once. Loading drops the icon, chevron, tooltip and hand cursor together, in step
// with clicar(), which ignores clicks in that state.
PdvStatusChip::PdvStatusChip(const PdvBadgeVisual& visual, bool chevron, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), visual_(visual), onClick_(std::move(onClick)) {
  MaterialIcons::ensureLoaded();
  const PdvCoresBadge c = pdvCoresBadge(visual.esquema);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(10, 4, 10, 4);
  h->setSpacing(6);
  if (visual.carregando) {
    // Widgets made without a parent here become children of the chip when the layout takes them,
    // and are destroyed with it.
    h->addWidget(new AppSpinner(14));
  } else {
    auto* ic = new QLabel(MaterialIcons::glyph(visual.icone));
    ic->setFont(MaterialIcons::font(16));
    ic->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(c.texto.name()));
    h->addWidget(ic);
  }
  texto_ = new AppElidedLabel(visual.texto);
  texto_->setObjectName(QStringLiteral("pdvChipTexto"));
  texto_->setStyleSheet(
      QStringLiteral("color:%1;font-weight:700;font-size:12px;background:transparent;").arg(c.texto.name()));
  texto_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // whole while it fits
  // the chip's own tooltip shows over its text too
  texto_->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(texto_);
  if (chevron && !visual.carregando) {
    auto* ch = new QLabel(MaterialIcons::glyph(QStringLiteral("expand_more")));
    ch->setFont(MaterialIcons::font(16));
    QColor cc = c.texto;
    // The alpha reaches the style sheet only through the HexArgb name below; the plain name()
    // leaves it out.
    cc.setAlphaF(0.7);
    ch->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cc.name(QColor::HexArgb)));
    h->addWidget(ch);
  }
  if (!visual.carregando) {
    setToolTip(visual.tooltip);
    setCursor(Qt::PointingHandCursor);
  }
  // Maximum stops the chip from growing past its size hint but lets a short bar shrink it.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void PdvStatusChip::clicar() {
  if (!visual_.carregando && onClick_) onClick_();
}

// Sets the tooltip just before the base class shows it, since whether the text is cut depends on
// the width at that moment. An uncut text gets the plain tooltip back, which removes a prefix left
// from when the chip was narrower.
bool PdvStatusChip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && !visual_.carregando) {
    const bool cortado = texto_ && texto_->text() != texto_->fullText();
    setToolTip(cortado && !visual_.tooltip.isEmpty() ? visual_.texto + QLatin1Char('\n') + visual_.tooltip
               : cortado                             ? visual_.texto
                                                     : visual_.tooltip);
  }
  return QWidget::event(event);
}

// Acts on release inside the chip, so dragging off before letting go cancels the click.
void PdvStatusChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) clicar();
  QWidget::mouseReleaseEvent(event);
}

void PdvStatusChip::paintEvent(QPaintEvent*) {
  const PdvCoresBadge c = pdvCoresBadge(visual_.esquema);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c.borda, 1));
  p.setBrush(c.fundo);
  // The half-pixel inset keeps the 1 px border sharp and inside the widget. A radius of half the
  // height gives round ends: 14 for a chip 28 high.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
}

// The frame belongs to parent, or to the caller when parent is null. The subtitle and detail
// labels do not exist when their text is empty, so a lookup by object name can come back null.
QWidget* pdvInfoPilar(const QString& icone, const QString& titulo, const QString& subtitulo, const QString& detalhe,
                      const QString& legenda, bool ok, QWidget* parent) {
  MaterialIcons::ensureLoaded();
  const QString cor = ok ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626");
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("infoPilar"));
  // The selector names the object because QLabel is a QFrame too: a bare QFrame rule would give
  // each label the border as well.
  f->setStyleSheet(QStringLiteral("QFrame#infoPilar{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(4);
  auto* topo = new QHBoxLayout;
  auto* ic = new QLabel(MaterialIcons::glyph(icone));
  ic->setFont(MaterialIcons::font(18));
  ic->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  topo->addWidget(ic);
  auto* leg = new QLabel;
  leg->setStyleSheet(QStringLiteral("color:%1;font-size:10px;font-weight:700;letter-spacing:1px;").arg(cor));
  // The caption is cut to 220 px once, here; widening the card later does not bring the rest back.
  leg->setText(leg->fontMetrics().elidedText(legenda, Qt::ElideRight, 220));
  leg->setObjectName(QStringLiteral("legenda"));
  topo->addWidget(leg, 1);
  auto* marca = new QLabel(MaterialIcons::glyph(ok ? QStringLiteral("check_circle") : QStringLiteral("cancel")));
  marca->setFont(MaterialIcons::font(18));
  marca->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  topo->addWidget(marca);
  v->addLayout(topo);
  auto* t = new QLabel(titulo);
  t->setObjectName(QStringLiteral("titulo"));
  t->setStyleSheet(QStringLiteral("font-weight:700;font-size:13px;color:#0F172A;"));
  v->addWidget(t);
  if (!subtitulo.isEmpty()) {
    auto* s = new QLabel(subtitulo);
    s->setObjectName(QStringLiteral("subtitulo"));
    s->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    v->addWidget(s);
  }
  if (!detalhe.isEmpty()) {
    auto* d = new QLabel(detalhe);
    d->setObjectName(QStringLiteral("detalhe"));
    d->setStyleSheet(
        QStringLiteral("color:%1;font-size:11px;").arg(ok ? QStringLiteral("#13883E") : QStringLiteral("#DC2626")));
    v->addWidget(d);
  }
  return f;
}
