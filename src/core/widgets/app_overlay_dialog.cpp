#include "core/widgets/app_overlay_dialog.h"

#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/teclas_da_abertura.h"
#include "platform/composicao_janelas.h"
#include "widgets/button/app_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QLabel>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// A dialog that fills itself once its data has loaded opens with the keys on its act (or nowhere):
// its first field, once it shows, takes them over. The opening ends there, or at the user's
// first key or click in the dialog, after which the keys stay where the user put them.
class CampoQueChega : public QObject {
 public:
  explicit CampoQueChega(QDialog* dialogo) : QObject(dialogo), dialogo_(dialogo) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::Show && t != QEvent::KeyPress && t != QEvent::MouseButtonPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!dialogo_ || !w || (w != dialogo_ && !dialogo_->isAncestorOf(w))) return false;
    if (t != QEvent::Show) {
      qApp->removeEventFilter(this);
      deleteLater();
      return false;
    }
    if (!pendente_) {
      pendente_ = true;
      QTimer::singleShot(0, this, [this] { tentar(); });
    }
    return false;
  }

 private:
  void tentar() {
    pendente_ = false;
    if (!dialogo_ || !dialogo_->isVisible() || !AppKeyboardNavigation::openingField(dialogo_)) return;
    QWidget* foco = dialogo_->focusWidget();
    if (!foco || AppKeyboardNavigation::tipoDoControle(foco) == AppKeyboardNavigation::TipoDeControle::acao)
      AppKeyboardNavigation::focusOpeningField(dialogo_);
    qApp->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QDialog> dialogo_;
  bool pendente_ = false;
};

// A control of a form whose Enter opens a picker (a read-only field a picker fills, a "Buscar
// Cliente", a time): once the picker's choice is made, the keys go on to what follows it, so
// that the next Enter never opens it again over the choice.
bool abreSeletorDeFormulario(QWidget* abridor) {
  if (AppKeyboardNavigation::isField(abridor)) return false;
  if (abridor->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()) return true;
  for (QWidget* p = abridor->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (p->inherits("AppFormPage")) return true;
  return false;
}

// Where the opener's place is counted: the host's layouts, or a page laid over the host by hand
// (a page over the window), whose controls no layout of the host reaches
QWidget* escopoDoAbridor(QWidget* host, QWidget* abridor) {
  for (QWidget* p = abridor; p && p != host; p = p->parentWidget())
    if (p->parentWidget() == host && (!host->layout() || host->layout()->indexOf(p) < 0)) return p;
  return host;
}

// the names the kit gives its own frames: they tell no window from another
bool nomeDoKit(const QString& nome) {
  return nome.isEmpty() || nome == QLatin1String("appDialog") || nome == QLatin1String("appConfirmDialog") ||
         nome == QLatin1String("confirmDeleteDialog");
}

// the menu's id of the screen that holds `w` (the layout names each screen it builds "id_n")
QString telaQueContem(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QString modulo = w->property("identidadeModulo").toString();
    if (const qsizetype fim = modulo.lastIndexOf(QLatin1Char('_')); fim > 0) return modulo.left(fim);
  }
  return {};
}

struct Registro {
  QMutex mutex;
  QList<AppOverlayDialog::Aberta> abertas;
  QSet<QString> vistas;
};

Registro& registro() {
  static Registro r;
  return r;
}

}  // namespace

QString AppOverlayDialog::identidade(const QWidget* janela) {
  if (!janela) return {};
  QString id = QString::fromLatin1(janela->metaObject()->className());
  if (!nomeDoKit(janela->objectName())) id += QLatin1Char('#') + janela->objectName();
  if (const auto* titulo = janela->findChild<QLabel*>(QStringLiteral("dialogTitle"));
      titulo && !titulo->text().isEmpty())
    id += QStringLiteral(" \"") + titulo->text() + QLatin1Char('"');
  return id;
}

QList<AppOverlayDialog::Aberta> AppOverlayDialog::abertas() {
  Registro& r = registro();
  const QMutexLocker lock(&r.mutex);
  return r.abertas;
}

AppOverlayDialog::AppOverlayDialog(QWidget* context, double barrierOpacity, bool dismissible)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      host_(context ? context->window() : nullptr),
      card_(new QWidget(this)),
      dismissible_(dismissible) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setProperty(AppKeyboardNavigation::kTabPeloLayoutProperty, true);
  barrier_ = QColor(0, 0, 0, qRound(255 * barrierOpacity));
  card_->setObjectName(QStringLiteral("appDialogCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  card_->installEventFilter(this);
  for (QWidget* a = host_; a; a = a->parentWidget() ? a->parentWidget()->window() : nullptr) area_ = a;
  if (host_) host_->installEventFilter(this);
  if (area_ && area_ != host_) area_->installEventFilter(this);
}

QRect AppOverlayDialog::geometriaDaArea() const {
  const QWidget* a = area_ ? area_.data() : host_.data();
  return QRect(a->mapToGlobal(QPoint(0, 0)), a->size());
}

QPixmap AppOverlayDialog::fotoDaArea() const {
  if (!area_ || area_ == host_) return host_->grab();
  QPixmap foto = area_->grab();
  QPainter p(&foto);
  p.drawPixmap(area_->mapFromGlobal(host_->mapToGlobal(QPoint(0, 0))), host_->grab());
  return foto;
}

void AppOverlayDialog::setCardMaxWidth(int width) {
  maxWidth_ = width;
  place();
}

void AppOverlayDialog::setCardSize(QSize size) {
  tamanho_ = size;
  maxWidth_ = size.width();
  place();
}

void AppOverlayDialog::openOver() {
  if (host_) {
    fotografarHost();
    setGeometry(geometriaDaArea());
  } else {
    resize(800, 600);
  }
  focoDoHost_ = AppKeyboardNavigation::lugarDoFoco(host_);
  rankDoSeletor_ = -1;
  escopoDoSeletor_.clear();
  if (QWidget* abridor = host_ ? host_->focusWidget() : nullptr; abridor && abreSeletorDeFormulario(abridor)) {
    escopoDoSeletor_ = escopoDoAbridor(host_, abridor);
    rankDoSeletor_ = AppKeyboardNavigation::focusRank(escopoDoSeletor_, abridor);
  }
  setWindowModality(Qt::WindowModal);
  open();
  // what is typed from the key that opened it on is this window's
  TeclasDaAbertura::reterPara(this);
  // a button that reads "ENTER" is what Enter does, in a multi-line note too
  for (QPlainTextEdit* nota : findChildren<QPlainTextEdit*>()) nota->installEventFilter(this);
  // the field the dialog is about, or its first, has the focus when the window turns active
  if (!AppKeyboardNavigation::focusOpeningField(this)) new CampoQueChega(this);
  activateWindow();
  place();
}

void AppOverlayDialog::seguirApos(QWidget* controle) {
  if (host_ && controle && host_->isAncestorOf(controle)) {
    escopoDoSeletor_ = escopoDoAbridor(host_, controle);
    rankDoSeletor_ = AppKeyboardNavigation::focusRank(escopoDoSeletor_, controle);
  }
}

void AppOverlayDialog::place() {
  const int margin = 24;
  // what cannot shrink (a row of buttons) widens the card past its width rather than being cut,
  // as far as the host allows
  const int minimo = card_->layout() ? card_->layout()->minimumSize().width() : 0;
  const int w = std::min(std::max(maxWidth_, minimo), std::max(100, width() - 2 * margin));
  card_->setFixedWidth(w);
  // wrapped text needs its height at this width; the plain size hint guesses another width
  const QLayout* layout = card_->layout();
  const int natural =
      layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : card_->sizeHint().height();
  const int h = std::min(tamanho_.height() > 0 ? tamanho_.height() : natural, std::max(80, height() - 2 * margin));
  if (tamanho_.height() > 0) card_->setFixedHeight(h);
  // straight to its size: passing through its natural one (adjustSize) would clamp a scroll inside
  // it to the shorter view, and a counted box the keys had brought in would slip out again
  card_->resize(w, h);
  card_->move((width() - w) / 2, std::max(margin, (height() - h) / 2));
}

void AppOverlayDialog::fotografarHost() {
  // the host's own rendering, not the screen, so this window never shows in it
  hostPintado_ = host_ && !ComposicaoJanelas::translucidezDisponivel() ? fotoDaArea() : QPixmap();
  if (hostPintado_.isNull()) return;
  // the host goes on changing beneath (a clock, a list that finishes loading)
  if (!refoto_) {
    refoto_ = new QTimer(this);
    refoto_->setInterval(1000);
    connect(refoto_, &QTimer::timeout, this, [this] {
      if (!host_ || !isVisible()) return;
      hostPintado_ = fotoDaArea();
      update();
    });
  }
  refoto_->start();
}

void AppOverlayDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!hostPintado_.isNull()) p.drawPixmap(rect(), hostPintado_);
  p.fillRect(rect(), barrier_);
}

void AppOverlayDialog::mousePressEvent(QMouseEvent* event) {
  if (!card_->geometry().contains(event->position().toPoint()) && dismissible_) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}

void AppOverlayDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  QWidget* foco = focusWidget();
  if (enter && mods == Qt::NoModifier && !event->isAutoRepeat() && (!foco || foco == this || foco == card_)) {
    if (AppButton* confirma = AppButton::confirmadorDe(this)) {
      confirma->click();
      return;
    }
  }
  // an Enter a drop-down leaves unused moves on while fields follow it, as in the kit's other
  // dialogs; never onto the dialog's buttons (a line's Enter reaches here also after its own
  // handler moved on)
  if (enter && mods == Qt::NoModifier && !event->isAutoRepeat() && isVisible() && foco && foco->isVisible() &&
      isAncestorOf(foco) && qobject_cast<QComboBox*>(foco) && !AppKeyboardNavigation::isLastField(foco)) {
    AppKeyboardNavigation::nextFocus(foco);
    return;
  }
  // QDialog's own Enter presses its default push button, the first one in the chain when none
  // was made so: a mode card or a chip would change what the user set up. From the last field
  // Enter confirms (or goes to the act's button), from another it moves on.
  const QPointer<QWidget> pressionado = enterEm_;
  enterEm_.clear();
  if (enter && mods == Qt::NoModifier && !event->isAutoRepeat() && isVisible() && foco && foco != this &&
      foco != card_ && isAncestorOf(foco) && !qobject_cast<QPushButton*>(foco) &&
      (!pressionado || pressionado == foco)) {
    QPushButton* padrao = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->isDefault() && b->isVisible()) padrao = b;
    if (padrao && AppKeyboardNavigation::holdsChoice(padrao)) {
      if (!AppKeyboardNavigation::isLastField(foco)) {
        AppKeyboardNavigation::nextFocus(foco);
        return;
      }
      if (AppButton* confirma = AppButton::confirmadorDe(this)) {
        confirma->click();
        return;
      }
      AppKeyboardNavigation::nextFocus(foco);
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

bool AppOverlayDialog::event(QEvent* event) {
  if (event->type() == QEvent::Show) {
    const QString id = identidade(this);
    // the program's window keeps the focus of the screen beneath also under a window over a window
    const QWidget* baixo = area_ ? area_.data() : host_.data();
    const QString sobre = telaQueContem(baixo ? baixo->focusWidget() : nullptr);
    Registro& r = registro();
    const QMutexLocker lock(&r.mutex);
    // a title that carries a number (a sale's, a note's) makes a kind of its own: a long day keeps a bounded list
    if (!r.vistas.contains(id) && r.vistas.size() < 4000) {
      r.vistas.insert(id);
      r.abertas.append({id, sobre});
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) enterEm_ = focusWidget();
  }
  return QDialog::event(event);
}

void AppOverlayDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  place();
}

bool AppOverlayDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(watched)) {
    // Shift+Enter still breaks the line
    const auto* k = static_cast<QKeyEvent*>(event);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier)) {
      if (AppButton* b = AppButton::nomeadoPor(this, QStringLiteral("ENTER"))) {
        // a note with fields after it hands Enter on to them; only the last one saves
        auto* nota = static_cast<QWidget*>(watched);
        if (!AppKeyboardNavigation::isLastField(nota)) {
          AppKeyboardNavigation::nextFocus(nota);
          return true;
        }
        b->click();
        return true;
      }
    }
  }
  if (watched == card_ && event->type() == QEvent::LayoutRequest) place();
  if ((watched == host_ || watched == area_) && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
      isVisible()) {
    if (event->type() == QEvent::Resize && !hostPintado_.isNull()) hostPintado_ = fotoDaArea();
    setGeometry(geometriaDaArea());
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

// The host's keys back where they were: its focused control when it is still shown (or one the
// dialog's answer chose), else the nearest of its parents still shown that takes the focus or
// holds a field; and the host's window active again when the closing left none active.
void devolverFocoAoHost(QWidget* host, const AppKeyboardNavigation::LugarDoFoco& lugar) {
  if (!host || !host->isVisible()) return;
  // a window opened over the host meanwhile (the next dialog of a chain) keeps the keys
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != host->window()) return;
  QWidget* atual = host->focusWidget();
  if (!atual || !atual->isVisible() || !atual->isEnabled()) {
    // the control at the opener's place when its screen was built again meanwhile, else the
    // nearest of its parents still shown
    if (QWidget* noLugar = AppKeyboardNavigation::controleNoLugar(lugar)) {
      noLugar->setFocus(Qt::OtherFocusReason);
    } else {
      for (const QPointer<QWidget>& w : lugar.cadeia) {
        if (!w || !w->isVisible() || !w->isEnabled() || w->window() != host->window()) continue;
        if (w->focusPolicy() != Qt::NoFocus) {
          w->setFocus(Qt::OtherFocusReason);
          break;
        }
        if (AppKeyboardNavigation::focusOpeningField(w)) break;
      }
    }
  }
  AppKeyboardNavigation::devolverDepoisDaCarga(lugar);
  // the window just hidden may still be the active one until the system says otherwise, or the
  // system may hand activation to a window the host (a dialog) blocks, and then none would have
  // the keys: the host takes them back either way
  QWidget* ativa = QApplication::activeWindow();
  const bool bloqueada = ativa && ativa != host->window() && QApplication::activeModalWidget() == host->window();
  if (!ativa || !ativa->isVisible() || bloqueada) host->activateWindow();
}

}  // namespace

void AppOverlayDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous() || !host_) return;
  QPointer<QWidget> host = host_;
  const AppKeyboardNavigation::LugarDoFoco cadeia = focoDoHost_;
  // after the answer's own work (which may rebuild the page or open the next window)
  // the answer is known once the window has hidden: an accepted picker's choice goes on past it
  const int rank = rankDoSeletor_;
  QPointer<QWidget> escopo = escopoDoSeletor_;
  auto aceito = std::make_shared<bool>(false);
  if (rank >= 0)
    connect(
        this, &QDialog::accepted, host, [aceito] { *aceito = true; }, Qt::SingleShotConnection);
  QTimer::singleShot(0, host, [host, escopo, cadeia, rank, aceito] {
    devolverFocoAoHost(host, cadeia);
    // the form rebuilt around the choice places its controls first
    if (rank >= 0 && *aceito && escopo) AppKeyboardNavigation::focusPastRank(escopo, rank);
  });
}

bool AppOverlayDialog::focusNextPrevChild(bool next) {
  // a part of the card built again after a load keeps its place in the Tab order
  AppKeyboardNavigation::orderFocusByLayout(this);
  return QDialog::focusNextPrevChild(next);
}
