/*
 * Runs the counter's idle screen: a timer compares the clock with a deadline, and an event filter
 * on the application moves that deadline or takes the cover away. The overlay is either counting
 * (prazo_ set), showing (ativa_ true) or parked with neither, as when it is disabled or the
 * campaign fetch failed. Its deadlines come from agora(), so an injected clock drives them, but a
 * change is noticed only when verificar() runs. One static function does the drawing for both the
 * overlay and the preview widget.
 */
#include "screens/pdv/widgets/tela_descanso_overlay.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "core/utils/clock.h"
#include "core/utils/log.h"

// Starts hidden and disabled, so no deadline is armed before setHabilitado(true). The filter sits
// on the application because input goes to the screen's child widgets, not to this hidden one.
TelaDescansoOverlay::TelaDescansoOverlay(QWidget* tela, Deps deps) : QWidget(tela), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("telaDescanso"));
  hide();
  qApp->installEventFilter(this);
  timer_ = new QTimer(this);
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, &TelaDescansoOverlay::verificar);
  timer_->start();
  mostrado_ = agora();
}

TelaDescansoOverlay::~TelaDescansoOverlay() { qApp->removeEventFilter(this); }

QDateTime TelaDescansoOverlay::agora() const { return (deps_.relogio ? *deps_.relogio : Clock::system()).now(); }

// Only the change from off to on arms a countdown, so repeated calls with true do not push the
// deadline back.
void TelaDescansoOverlay::setHabilitado(bool habilitado) {
  const bool antes = habilitado_;
  habilitado_ = habilitado;
  if (!habilitado && ativa_) {
    // habilitado_ is already false here, so the restart inside desativar() only clears the
    // deadline.
    desativar();
  } else if (!habilitado) {
    prazo_.reset();
  } else if (!antes && !ativa_ && !prazo_) {
    // the cart just became empty: count from now
    reiniciarContagem();
  }
}

void TelaDescansoOverlay::definirConfiguracao(const TelaDescansoConfig& config) {
  // Must be compared before the config is overwritten. A change of, say, the welcome text alone
  // leaves a running countdown as it is.
  const bool mudouPrazo =
      config.ativo != deps_.config.ativo || config.tempoInatividadeSeg != deps_.config.tempoInatividadeSeg;
  deps_.config = config;
  if (mudouPrazo && !ativa_) reiniciarContagem();
  if (ativa_) update();
}

// Clears first, so leaving early means no deadline at all. With 60 seconds configured at 10:00:00,
// the deadline is 10:01:00.
void TelaDescansoOverlay::reiniciarContagem() {
  prazo_.reset();
  if (!deps_.config.ativo || !habilitado_) return;
  prazo_ = agora().addSecs(deps_.config.tempoInatividadeSeg);
}

void TelaDescansoOverlay::registrarAtividade() {
  if (ativa_)
    desativar();
  else
    reiniciarContagem();
}

void TelaDescansoOverlay::verificar() {
  const QDateTime t = agora();
  if (!ativa_ && prazo_ && t >= *prazo_) {
    // a counter left for another screen is not idle: it is not there
    if (!parentWidget() || !parentWidget()->isVisible()) {
      reiniciarContagem();
      return;
    }
    // Cleared before ativar(), so a failed fetch is not tried again at the next tick, 250 ms
    // later.
    prazo_.reset();
    ativar();
    return;
  }
  if (!ativa_) return;
  if (proximaTroca_ && t >= *proximaTroca_ && !campanhas_.isEmpty()) {
    // Wraps at the end: three campaigns go 0, 1, 2, 0. A single one returns to itself with a new
    // end time.
    indice_ = (indice_ + 1) % static_cast<int>(campanhas_.size());
    iniciarCarrossel();
    update();
  }
  // Compares whole minutes, so the clock is redrawn once a minute and not at each tick: 10:00:59
  // to 10:01:00 repaints, 10:00:10 to 10:00:11 does not. update() only schedules the paint, which
  // therefore sees the new mostrado_ set below.
  if (t.toSecsSinceEpoch() / 60 != mostrado_.toSecsSinceEpoch() / 60) update();
  mostrado_ = t;
}

void TelaDescansoOverlay::ativar() {
  if (!habilitado_ || ativa_) return;
  // Fetched into a local, so an exception leaves the overlay's own state untouched.
  QList<CampanhaPropagandaModel> lista;
  try {
    if (deps_.campanhas) lista = deps_.campanhas();
  } catch (const std::exception& e) {
    // not shown; the next activity arms a new countdown
    Log::warn(QStringLiteral("[TelaDescanso] Erro ao obter campanhas: ") + QString::fromUtf8(e.what()));
    return;
  }
  // Tested again because the callback above runs outside code that can switch the overlay off.
  if (!habilitado_) return;
  campanhas_ = lista;
  indice_ = 0;
  ativa_ = true;
  mostrado_ = agora();
  iniciarCarrossel();
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  QPointer<TelaDescansoOverlay> self(this);
  // Runs from the event loop, after show() and raise() are done, so that keys keep reaching the
  // counter under the cover.
  QTimer::singleShot(0, this, [self] {
    if (self && self->deps_.onRestaurarFoco) self->deps_.onRestaurarFoco();
  });
}

void TelaDescansoOverlay::desativar() {
  if (!ativa_) {
    reiniciarContagem();
    return;
  }
  proximaTroca_.reset();
  // Cleared before hide(), so input that arrives from here on counts as plain activity and does
  // not enter the deactivation again.
  ativa_ = false;
  hide();
  reiniciarContagem();
  QPointer<TelaDescansoOverlay> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->deps_.onRestaurarFoco) self->deps_.onRestaurarFoco();
  });
}

// Needs campanhas_ and indice_ set beforehand. An empty list leaves no end time, so the store's
// own frame stays without rotation.
void TelaDescansoOverlay::iniciarCarrossel() {
  proximaTroca_.reset();
  if (campanhas_.isEmpty()) return;
  proximaTroca_ = agora().addSecs(TelaDescansoService::duracaoSegundos(campanhas_.at(indice_)));
}

// A key counts wherever in the application it goes; the pointer counts only over the covered
// screen and its descendants, this overlay among them. One key press can pass here several times
// as Qt hands it up the parents, which merely restarts the countdown.
bool TelaDescansoOverlay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      registrarAtividade();  // never handled here: the key goes on to the counter
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && parentWidget() && (w == parentWidget() || parentWidget()->isAncestorOf(w))) registrarAtividade();
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TelaDescansoOverlay::mousePressEvent(QMouseEvent* event) {
  Q_UNUSED(event);
  desativar();
}

QString TelaDescansoOverlay::textoRelogio() const { return mostrado_.toLocalTime().toString(QStringLiteral("HH:mm")); }

void TelaDescansoOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const CampanhaPropagandaModel* camp = campanhas_.isEmpty() ? nullptr : &campanhas_.at(indice_);
  pintar(p, rect(), camp, deps_.config, deps_.logoPath, deps_.nomeEmpresa, mostrado_, false);
}

void TelaDescansoOverlay::pintar(QPainter& p, const QRect& area, const CampanhaPropagandaModel* camp,
                                 const TelaDescansoConfig& c, const QString& logoPath, const QString& nomeEmpresa,
                                 const QDateTime& momento, bool compacto) {
  p.save();
  p.setClipRect(area);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(area, Qt::black);
  // the preview draws the same screen at a fraction of a monitor's height
  const double k = compacto ? std::max(0.3, area.height() / 900.0) : 1.0;
  auto px = [k](int v) { return std::max(7, static_cast<int>(v * k)); };
  const QDateTime local = momento.toLocalTime();
  QFont f = p.font();
  if (camp) {
    const QString caminho = camp->imagemPathLocal.trimmed();
    QImage img;
    if (!caminho.isEmpty() && QFileInfo::exists(caminho) && !img.load(caminho))
      Log::warn(QStringLiteral("[TelaDescanso] Falha ao renderizar imagem local: ") + caminho);
    if (!img.isNull()) {
      // A 1000x500 picture in a 500x500 area stays 1000x500 when expanding and starts at x = -250,
      // the clip cutting both sides; otherwise it becomes 500x250 with black above and below.
      const Qt::AspectRatioMode modo = camp->isPreencher() ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
      const QImage s = img.scaled(area.size(), modo, Qt::SmoothTransformation);
      p.drawImage(QPoint(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2), s);
    }
    if (c.sobreporLogoPropaganda && !logoPath.trimmed().isEmpty() && QFileInfo::exists(logoPath.trimmed())) {
      const QImage logo =
          QImage(logoPath.trimmed()).scaled(px(200), px(70), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      if (!logo.isNull()) p.drawImage(area.topLeft() + QPoint(px(24), px(16)), logo);
    }
    if (c.sobreporRelogioPropaganda && c.mostrarRelogio) {
      p.setPen(Qt::white);
      f.setPixelSize(px(26));
      f.setBold(true);
      p.setFont(f);
      p.drawText(area.adjusted(0, px(16), -px(24), 0), Qt::AlignRight | Qt::AlignTop,
                 local.toString(QStringLiteral("HH:mm")));
    }
    p.restore();
    return;
  }
  p.fillRect(area, QColor(0x0B, 0x12, 0x20));
  // y is a running position that each block moves down, so a hidden logo or name lets the
  // following lines move up.
  int y = area.y() + area.height() / 2 - px(120);
  auto linha = [&](const QString& t, int tamanho, bool negrito, const QColor& cor) {
    f.setPixelSize(px(tamanho));
    f.setBold(negrito);
    p.setFont(f);
    p.setPen(cor);
    p.drawText(QRect(area.x(), y, area.width(), px(tamanho) + px(16)), Qt::AlignHCenter | Qt::AlignVCenter, t);
    y += px(tamanho) + px(20);
  };
  if (c.mostrarLogo && !logoPath.trimmed().isEmpty() && QFileInfo::exists(logoPath.trimmed())) {
    QImage logo(logoPath.trimmed());
    if (!logo.isNull()) {
      const QImage s = logo.scaled(px(320), px(110), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      p.drawImage(QPoint(area.x() + (area.width() - s.width()) / 2, y), s);
      y += s.height() + px(16);
    }
  }
  const QString nome = nomeEmpresa.trimmed();
  // The literal name "Empresa" is treated like an empty one and not drawn.
  if (!nome.isEmpty() && nome != QStringLiteral("Empresa")) linha(nome, 28, true, Qt::white);
  if (c.mostrarRelogio) {
    linha(local.toString(QStringLiteral("HH:mm")), 56, true, Qt::white);
    linha(TelaDescansoService::dataPorExtenso(local.date()), 14, false, QColor(0x94, 0xA3, 0xB8));
  }
  if (c.mostrarBoasVindas && !c.mensagemBoasVindas.trimmed().isEmpty())
    linha(c.mensagemBoasVindas.trimmed(), 16, false, QColor(0xCB, 0xD5, 0xE1));
  f.setPixelSize(px(13));
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0x94, 0xA3, 0xB8));
  p.drawText(QRect(area.x(), area.bottom() - px(60), area.width(), px(30)), Qt::AlignCenter,
             QStringLiteral("Passe um produto ou pressione qualquer tecla para iniciar"));
  p.restore();
}

TelaDescansoRenderWidget::TelaDescansoRenderWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("telaDescansoRender"));
}

// Keeps its own copies, so the caller's objects need not outlive the call.
void TelaDescansoRenderWidget::definir(std::optional<CampanhaPropagandaModel> campanha,
                                       const TelaDescansoConfig& config, const QString& logoPath,
                                       const QString& nomeEmpresa) {
  campanha_ = std::move(campanha);
  config_ = config;
  logoPath_ = logoPath;
  nomeEmpresa_ = nomeEmpresa;
  update();
}

void TelaDescansoRenderWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TelaDescansoOverlay::pintar(p, rect(), campanha_ ? &*campanha_ : nullptr, config_, logoPath_, nomeEmpresa_,
                              QDateTime::currentDateTimeUtc(), true);
}
