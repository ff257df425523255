/*
 * Tells a barcode scanner's burst of keys from a person's typing by the gap between key presses.
 * RitmoDoLeitor answers a caller that feeds it key events, while LeitorCodigoGuarda filters a line
 * edit's events and undoes the burst once its Enter arrives. Both keep the time of the last key
 * and the length of the current run; a slow gap starts the run again at 1, an unprintable key or
 * an Enter sets it to 0.
 */
#include "widgets/form/leitor_codigo_guarda.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/utils/log.h"
#include "core/widgets/app_toast.h"

namespace {

// The time of a key: the window system's stamp when it gives one (keys queued behind a busy
// moment keep their real spacing), else the moment it arrives.
qint64 momentoDaTecla(const QKeyEvent* e) {
  // One clock for both classes, started by the first key that has no stamp or has one, so that two
  // arrival times can be subtracted.
  static QElapsedTimer relogio;
  if (!relogio.isValid()) relogio.start();
  return e->timestamp() != 0 ? static_cast<qint64>(e->timestamp()) : relogio.elapsed();
}

}  // namespace

bool RitmoDoLeitor::fimDeLeitura(const QKeyEvent* k) {
  const qint64 agora = momentoDaTecla(k);
  // -1 means no key has come yet, so the first key is never part of a run. Keys at 1000 and 1035
  // belong together; one at 1036 would not.
  const bool emSeguida = ultimaTeclaMs_ >= 0 && agora - ultimaTeclaMs_ <= LeitorCodigoGuarda::kIntervaloMaximoMs;
  ultimaTeclaMs_ = agora;
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
    const bool leitura = emSeguida && sequencia_ >= LeitorCodigoGuarda::kMinimoCaracteres;
    sequencia_ = 0;
    return leitura;
  }
  const QString texto = k->text();
  const bool imprimivel = !texto.isEmpty() && texto.at(0).isPrint() &&
                          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  sequencia_ = !imprimivel ? 0 : (emSeguida && sequencia_ > 0 ? sequencia_ + 1 : 1);
  return false;
}

LeitorCodigoGuarda* LeitorCodigoGuarda::instalar(QLineEdit* campo, std::function<void(const QString&)> restaurar) {
  return new LeitorCodigoGuarda(campo, std::move(restaurar));
}

LeitorCodigoGuarda::LeitorCodigoGuarda(QLineEdit* campo, std::function<void(const QString&)> restaurar)
    : QObject(campo), campo_(campo), restaurar_(std::move(restaurar)) {
  // The filter sees a key before the field does, which the snapshot in eventFilter() depends on.
  campo->installEventFilter(this);
}

bool LeitorCodigoGuarda::eventFilter(QObject* watched, QEvent* event) {
  if (watched != campo_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  const qint64 agora = momentoDaTecla(k);
  const bool emSeguida = ultimaTeclaMs_ >= 0 && agora - ultimaTeclaMs_ <= kIntervaloMaximoMs;
  ultimaTeclaMs_ = agora;
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
    const bool leitura = emSeguida && sequencia_ >= kMinimoCaracteres;
    sequencia_ = 0;
    // An Enter that ends no scan goes on to the field and submits as usual.
    if (!leitura) return false;
    if (restaurar_) {
      restaurar_(textoAntes_);
    } else {
      campo_->setText(textoAntes_);
    }
    // The earlier cursor may lie past the end of the restored text, hence the lower of the two.
    campo_->setCursorPosition(std::min(cursorAntes_, static_cast<int>(textoAntes_.size())));
    ++ignoradas_;
    Log::info(QStringLiteral("[Leitor] Código lido num campo de valor ignorado."));
    // a note that takes no focus: the cashier goes on typing
    AppToast::info(campo_, QStringLiteral("Leitura de código de barras ignorada: este campo aceita só valores "
                                          "digitados."));
    return true;
  }
  const QString texto = k->text();
  const bool imprimivel = !texto.isEmpty() && texto.at(0).isPrint() &&
                          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!imprimivel) {
    sequencia_ = 0;
    return false;
  }
  // The first key of a run has not reached the field yet, so this is the text without it: with
  // "12" in the field, a scan of 78912345 and Enter gives "12" back.
  if (!emSeguida || sequencia_ == 0) {
    textoAntes_ = campo_->text();
    cursorAntes_ = campo_->cursorPosition();
    sequencia_ = 1;
  } else {
    ++sequencia_;
  }
  return false;
}
