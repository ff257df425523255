/*
 * Shows short notices in two forms. Successes and information appear as a card near the bottom of
 * the window that leaves by itself; warnings and errors open a modal alert that stays until
 * closed. The public calls that show something meet in display(), which counts successes, drops
 * notices for a context that is not visible, masks the text and picks the form. Errors given with
 * technical detail are logged before that, so the record does not depend on the alert being shown.
 * The state shared across calls is the flag for an open alert and the count of successes.
 */
#include "core/widgets/app_toast.h"

#include "core/storage/app_storage_service.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

#include <vector>
#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/utils/log.h"
#include "core/utils/sanitizador_log.h"
#include "core/widgets/app_overlay_dialog.h"
#include "widgets/button/app_button.h"

namespace {

enum class Variant { success, error, warning, info };

// One flag for the whole process, not one for each window. It is set when an alert is built and
// cleared when that alert finishes or is destroyed.
bool g_alertOpen = false;

// The object name by which a new card finds the earlier one in the same window.
const char* const kCardName = "appToastCard";

// Milliseconds a card stays when the caller gives no duration.
int defaultDuration(Variant v) {
  switch (v) {
    case Variant::error:
      return 7000;
    case Variant::warning:
      return 5000;
    default:
      return 3000;
  }
}

QString variantName(Variant v) {
  switch (v) {
    case Variant::success:
      return QStringLiteral("success");
    case Variant::error:
      return QStringLiteral("error");
    case Variant::warning:
      return QStringLiteral("warning");
    case Variant::info:
      break;
  }
  return QStringLiteral("info");
}

QString variantIcon(Variant v) {
  switch (v) {
    case Variant::success:
      return QStringLiteral("check_circle_rounded");
    case Variant::error:
      return QStringLiteral("error_rounded");
    case Variant::warning:
      return QStringLiteral("warning_amber_rounded");
    case Variant::info:
      break;
  }
  return QStringLiteral("info_rounded");
}

// Accepts a null context. A widget inside a hidden parent counts as not shown too.
bool shown(QWidget* context) { return context && context->isVisible(); }

// Keeps the card centred above the window's bottom edge.
class CardPlacer : public QObject {
 public:
  // Being the card's child, the placer is destroyed with it, and Qt then drops its event filter
  // from the host.
  CardPlacer(QWidget* card, QWidget* host) : QObject(card), card_(card), host_(host) { host->installEventFilter(this); }
  void place() {
    if (!card_ || !host_) return;
    // 16 px free on each side, up to 480: a window 1000 wide gives 480, one 400 wide gives 368.
    // Below 152 the card stays at 120.
    const int w = std::min(480, std::max(120, host_->width() - 32));
    card_->setFixedWidth(w);
    // the height the wrapped texts take at this width: adjustSize() measures them at the card's
    // natural width, and a long message then overlapped its title and lost its last lines
    QLayout* l = card_->layout();
    const int h = l && l->hasHeightForWidth() ? l->totalHeightForWidth(w) : card_->sizeHint().height();
    card_->resize(w, std::max(h, card_->minimumSizeHint().height()));
    const int x = (host_->width() - w) / 2;
    // Bottom line for the card, 24 px above the window's edge until a reserved widget pushes it
    // higher.
    int base = host_->height() - 24;
    // above what the window's screens keep clear, where it lies under the card's column
    for (QWidget* livre : host_->findChildren<QWidget*>())
      if (livre->property(AppToast::kManterLivreProperty).toBool() && livre->isVisible()) {
        // Mapped into the host's coordinates, since the reserved widget may sit at any depth below
        // it.
        const QRect r(livre->mapTo(host_, QPoint(0, 0)), livre->size());
        // Counts only where it overlaps the card's columns, and only if it raises the line, so the
        // highest one wins whatever the order. In a window 700 high the line starts at 676; a bar
        // whose top is at 640 moves it to 628, and a card 60 high lands at 568.
        if (r.left() < x + w && r.right() >= x && r.top() - 12 < base) base = std::max(0, r.top() - 12);
      }
    // A card taller than the room above the line starts at the top edge, so its title and close
    // glyph stay in view.
    card_->move(x, std::max(0, base - card_->height()));
    // Siblings created after the card would otherwise be drawn over it.
    card_->raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && event->type() == QEvent::Resize) place();
    // Only watches: the host still handles its own resize.
    return false;
  }

 private:
  QPointer<QWidget> card_;
  QPointer<QWidget> host_;
};

// Builds the card as a plain child of the window, not a window of its own, so it takes neither
// activation nor focus and moves with its host.
void showCard(QWidget* context, const QString& message, Variant variant, const QString& title, int durationMs) {
  QWidget* host = context->window();
  if (!host) return;
  // Direct children only, so the search does not descend into the window's screens.
  if (auto* old = host->findChild<QWidget*>(QString::fromLatin1(kCardName), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  auto* card = new QFrame(host);
  card->setObjectName(QString::fromLatin1(kCardName));
  card->setProperty("variant", variantName(variant));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 10, 12);
  row->setSpacing(12);
  auto* disc = new QLabel(MaterialIcons::glyph(variantIcon(variant)), card);
  disc->setObjectName(QStringLiteral("toastIcon"));
  disc->setProperty("variant", variantName(variant));
  disc->setFont(MaterialIcons::font(16));
  disc->setFixedSize(28, 28);
  disc->setAlignment(Qt::AlignCenter);
  row->addWidget(disc, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  if (AppToast::cardShowsTitle(title, message)) {
    auto* t = new QLabel(title.trimmed(), card);
    t->setObjectName(QStringLiteral("toastTitle"));
    texts->addWidget(t);
  }
  auto* m = new QLabel(message, card);
  m->setObjectName(QStringLiteral("toastMessage"));
  // Wrapping makes the layout's height depend on its width, which is what place() asks for with
  // totalHeightForWidth().
  m->setWordWrap(true);
  texts->addWidget(m);
  row->addLayout(texts, 1);
  auto* close = new QLabel(MaterialIcons::glyph(QStringLiteral("close_rounded")), card);
  close->setObjectName(QStringLiteral("toastClose"));
  close->setFont(MaterialIcons::font(16));
  close->setCursor(Qt::PointingHandCursor);
  row->addWidget(close, 0, Qt::AlignTop);
  // a click on the close glyph removes the card at once
  struct CloseOnClick : QObject {
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) {
        // The filter was created with the card as its parent, so this is the card and not the
        // close label.
        auto* c = qobject_cast<QWidget*>(parent());
        c->hide();
        // The click is still being delivered to the card's label through this filter, both owned
        // by the card; deletion has to wait for the event loop.
        c->deleteLater();
        return true;
      }
      return false;
    }
  };
  close->installEventFilter(new CloseOnClick(card));

  auto* placer = new CardPlacer(card, host);
  card->show();
  // Placed at once so the card does not show at a default position until the delayed pass.
  placer->place();
  // once the screen that asked for it has laid itself out (a notice on entering a screen)
  QTimer::singleShot(0, placer, [placer] { placer->place(); });
  QPointer<QWidget> guard(card);
  // With the card as context, the timer is cancelled when the card is destroyed, so one closed by
  // a click is not touched again.
  QTimer::singleShot(durationMs, card, [guard] {
    if (guard) {
      guard->hide();
      guard->deleteLater();
    }
  });
}

// Builds and opens the modal alert without waiting for its answer. While one is open, a further
// alert is dropped, not queued, even if it belongs to another window.
void showAlert(QWidget* context, const QString& message, Variant variant, const QString& givenTitle) {
  if (g_alertOpen) return;
  QWidget* host = context->window();
  if (!host) {
    showCard(context, message, variant, givenTitle, defaultDuration(variant));
    return;
  }
  g_alertOpen = true;
  const bool isError = variant == Variant::error;
  QString title = isError ? QStringLiteral("Atenção: Ocorreu um Erro") : QStringLiteral("Aviso / Atenção");
  // A blank title, or one of spaces only, leaves the default chosen by variant.
  if (!givenTitle.trimmed().isEmpty()) title = givenTitle.trimmed();

  auto* dialog = new AppOverlayDialog(host, 0.55, true);
  dialog->setObjectName(QStringLiteral("appAlert"));
  dialog->setCardMaxWidth(480);
  // Emitted for accepting and rejecting alike, so a click on the barrier also lets the next alert
  // through.
  QObject::connect(dialog, &QDialog::finished, [] { g_alertOpen = false; });
  // an alert taken down with its window never finishes: the next one must still be shown
  QObject::connect(dialog, &QObject::destroyed, [] { g_alertOpen = false; });
  QWidget* card = dialog->card();
  card->setProperty("alert", variantName(variant));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 24);
  col->setSpacing(0);
  auto* stripe = new QFrame(card);
  stripe->setObjectName(QStringLiteral("alertStripe"));
  stripe->setProperty("variant", variantName(variant));
  stripe->setFixedHeight(5);
  col->addWidget(stripe);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(24, 22, 24, 0);
  body->setSpacing(12);
  auto* disc = new QLabel(MaterialIcons::glyph(variantIcon(variant)), card);
  disc->setObjectName(QStringLiteral("alertIcon"));
  disc->setProperty("variant", variantName(variant));
  disc->setFont(MaterialIcons::font(32));
  disc->setFixedSize(62, 62);
  disc->setAlignment(Qt::AlignCenter);
  body->addWidget(disc, 0, Qt::AlignHCenter);
  auto* badge = new QLabel(isError ? QStringLiteral("AVISO DE ERRO") : QStringLiteral("ATENÇÃO"), card);
  badge->setObjectName(QStringLiteral("alertBadge"));
  badge->setProperty("variant", variantName(variant));
  body->addWidget(badge, 0, Qt::AlignHCenter);
  auto* t = new QLabel(title, card);
  t->setObjectName(QStringLiteral("alertTitle"));
  t->setAlignment(Qt::AlignCenter);
  t->setWordWrap(true);
  body->addWidget(t);
  auto* m = new QLabel(message, card);
  m->setObjectName(QStringLiteral("alertMessage"));
  m->setAlignment(Qt::AlignCenter);
  m->setWordWrap(true);
  // Lets the user select the message and copy it.
  m->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m->setMaximumHeight(260);
  body->addWidget(m);
  // The closure is kept by the button and by the focus trap and may run after the dialog is gone;
  // the guarded pointer then makes it do nothing.
  QPointer<AppOverlayDialog> guard(dialog);
  const auto onClose = [guard] {
    if (guard) guard->accept();
  };
  auto* button = new AppButton(QStringLiteral("ENTENDI / FECHAR (ENTER)"), onClose, card);
  button->setIconName(QStringLiteral("check_rounded"));
  button->setButtonSize(AppButtonSize::large);
  button->setFullWidth(true);
  button->setBackgroundColor(QColor::fromRgb(isError ? AppColors::kDanger : AppColors::kWarning));
  button->setForegroundColor(Qt::white);
  body->addWidget(button);
  col->addLayout(body);
  // Both callbacks are the same closure as the button's, so these ways out all end in accept().
  new AppFocusTrap(dialog, onClose, onClose);
  dialog->openOver();
  // Set after opening, so the keys land on the button whatever had the focus while the dialog was
  // being shown.
  button->setFocus();
}

// Atomic, so it can be raised and read from different threads without a lock.
std::atomic<quint64> gSucessos{0};

// Common path of the notices. A given duration applies to cards; an alert stays until it is
// closed.
void display(QWidget* context, const QString& message, Variant variant, std::optional<int> duration,
             const QString& title, bool mascarar = true) {
  // Counted before the visibility check: a success announced from a screen already hidden still
  // counts, though nothing is drawn.
  if (variant == Variant::success) gSucessos.fetch_add(1);
  if (!shown(context)) return;
  // Turning the mask off affects the message alone; a title still goes through limpar().
  const QString text = mascarar ? SanitizadorLog::limpar(message) : message;
  const QString cleanTitle = title.isEmpty() ? title : SanitizadorLog::limpar(title);
  if (variant == Variant::error || variant == Variant::warning) {
    showAlert(context, text, variant, cleanTitle);
  } else {
    showCard(context, text, variant, cleanTitle, duration.value_or(defaultDuration(variant)));
  }
}

// Appends one line per error: time, message and technical detail, the last two passed through
// limpar(). The message is the caller's wording, not the friendly text the user sees.
void appendErrorLog(const QString& message, const QString& raw) {
  const QString path = AppToast::errorLogPath();
  // The first error may come before the folder exists, and opening a file does not create its
  // folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A log that cannot be opened is skipped without a word, so the error itself still reaches the
  // user.
  if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) return;
  const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                       QStringLiteral(" [AppToast.error] ") + SanitizadorLog::limpar(message) +
                       QStringLiteral(" | Detalhes: ") + SanitizadorLog::limpar(raw) + QStringLiteral("\r\n");
  file.write(line.toUtf8());
  file.flush();
}

}  // namespace

QString AppToast::errorLogPath() {
  try {
    return AppStorageService::instance().getLogsDirPath() + QStringLiteral("/error.log");
  } catch (const std::exception&) {
    // no usable data folder at all: the log goes beside the other per-user files
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/error.log");
  }
}

bool AppToast::isAlertOpen() { return g_alertOpen; }

// Decides whether a title adds anything to the message, ignoring case and outer spaces. "Backup"
// over "Arquivo gravado" is shown; "Venda salva" over "Venda salva com sucesso" is not, as the
// message already says it.
bool AppToast::cardShowsTitle(const QString& title, const QString& message) {
  const QString t = title.trimmed().toLower();
  if (t.isEmpty()) return false;
  static const QStringList generic = {QStringLiteral("sucesso"), QStringLiteral("erro"),   QStringLiteral("aviso"),
                                      QStringLiteral("atenção"), QStringLiteral("alerta"), QStringLiteral("informação"),
                                      QStringLiteral("ok")};
  // Whole title only: "Erro" is dropped here, "Erro ao salvar" is not.
  if (generic.contains(t)) return false;
  return !message.toLower().contains(t);
}

// Replaces technical wording with a sentence for the user. Text that matches no pattern and has no
// known prefix comes back unchanged.
QString AppToast::friendlyMessage(const QString& message) {
  struct Row {
    std::vector<const char*> patterns;
    const char* text;
  };
  // Patterns must be in lower case, as they are compared with the lowered message. Order matters,
  // since the first matching row wins: "SocketException: timed out" gets the connection text, not
  // the one about a slow server.
  static const Row rows[] = {
      {{"socketexception", "failed host lookup", "network is unreachable", "connection refused"},
       "Não foi possível conectar ao servidor. Verifique sua conexão com a internet e tente novamente."},
      {{"timeoutexception", "timed out"},
       "O servidor demorou para responder. Verifique sua conexão e tente novamente."},
      {{"sqfliteffiexception", "databaseexception", "sqlite_error"},
       "Não foi possível gravar no banco de dados local. Os dados foram preservados com segurança."},
      {{"http 500", "status code: 500", "internal server error"},
       "O servidor encontrou uma instabilidade temporária. Tente novamente em instantes."},
      {{"http 401", "http 403", "unauthorized"},
       "Acesso não autorizado. Verifique suas credenciais de acesso ou perfil de usuário."},
  };
  const QString lower = message.toLower();
  for (const Row& row : rows) {
    for (const char* p : row.patterns) {
      // The patterns are plain ASCII, while the texts hold accents and have to be read as UTF-8.
      if (lower.contains(QLatin1String(p))) return QString::fromUtf8(row.text);
    }
  }
  // 11 is the length of the prefix with its space: "Exception: Saldo insuficiente" becomes "Saldo
  // insuficiente". The prefix must match in case and stand at the start.
  if (message.startsWith(QStringLiteral("Exception: "))) return message.mid(11).trimmed();
  if (message.startsWith(QStringLiteral("Error: "))) return message.mid(7).trimmed();
  return message;
}

// The count only goes up while the process runs, so two readings tell whether a success was
// announced between them.
quint64 AppToast::sucessosAnunciados() { return gSucessos.load(); }

// Adds to the count without showing anything.
void AppToast::contarSucesso() { gSucessos.fetch_add(1); }

void AppToast::success(QWidget* context, const QString& message, std::optional<int> durationMs, const QString& title) {
  display(context, message, Variant::success, durationMs, title);
}

// Shows the message exactly as given, for text that limpar() would alter; the caller answers for
// what it contains.
void AppToast::successSemMascara(QWidget* context, const QString& message, std::optional<int> durationMs) {
  display(context, message, Variant::success, durationMs, {}, false);
}

void AppToast::info(QWidget* context, const QString& message, std::optional<int> durationMs, const QString& title) {
  display(context, message, Variant::info, durationMs, title);
}

void AppToast::warning(QWidget* context, const QString& message, std::optional<int> durationMs, const QString& title) {
  display(context, message, Variant::warning, durationMs, title);
}

// The technical detail goes to the log and the error file, never to the alert. Both are written
// first, so they are kept even when the context is hidden or another alert is open.
void AppToast::error(QWidget* context, const QString& message, const std::optional<QString>& rawError) {
  if (rawError) {
    Log::error(QStringLiteral("[AppToast][ERRO-TÉCNICO] ") + SanitizadorLog::limpar(*rawError));
    appendErrorLog(message, *rawError);
  }
  // The empty title makes the alert use its default error heading.
  display(context, friendlyMessage(message), Variant::error, std::nullopt, {});
}

void AppToast::show(QWidget* context, const QString& message, bool isError) {
  if (isError) {
    // No technical detail is passed on this path, so nothing is written to the error file.
    error(context, message);
  } else {
    info(context, message);
  }
}
