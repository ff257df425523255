/*
 * Writes look-up answers into fields without overwriting typed text, and carries the focus across
 * a rebuild of the fields. The writers share one test, intocado, and record what they wrote: on
 * the line edit itself as a dynamic property, or in Memoria by key. guardarFoco has to run before
 * the old fields go, devolverFoco once the new ones exist.
 */
#include "widgets/form/app_preenchimento_consulta.h"

#include "widgets/form/app_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <QVariant>
#include "core/navigation/app_keyboard_navigation.h"

namespace AppPreenchimentoConsulta {

namespace {
constexpr const char* kPosto = "appValorDaConsulta";

// With "Rua A" recorded, "Rua A" may be replaced but "Rua A 12" may not; with no record, only a
// blank field may be.
bool intocado(const QString& atual, const QVariant& posto) {
  return atual.trimmed().isEmpty() || (posto.isValid() && atual == posto.toString());
}
}  // namespace

bool livre(const QLineEdit* campo) { return campo && intocado(campo->text(), campo->property(kPosto)); }

bool preencher(QLineEdit* campo, const QString& valor) {
  if (!campo || valor.trimmed().isEmpty() || !intocado(campo->text(), campo->property(kPosto))) return false;
  if (campo->text() != valor) campo->setText(valor);
  // Records the text read back from the field, since a mask or length limit can change `valor` and
  // the next comparison must still match.
  campo->setProperty(kPosto, campo->text());
  return true;
}

bool preencher(AppTextField* campo, const QString& valor) {
  if (!campo || valor.trimmed().isEmpty()) return false;
  QLineEdit* in = campo->input();
  if (!intocado(campo->text(), in->property(kPosto))) return false;
  if (campo->text() != valor) campo->setText(valor);
  in->setProperty(kPosto, campo->text());
  return true;
}

bool Memoria::preencher(const QString& chave, QString& destino, const QString& valor) {
  if (valor.trimmed().isEmpty()) return false;
  const auto it = postos_.constFind(chave);
  if (!intocado(destino.trimmed(), it != postos_.cend() ? QVariant(*it) : QVariant())) return false;
  destino = valor.trimmed();
  // Stored trimmed, as the comparison above trims `destino`.
  postos_.insert(chave, destino);
  return true;
}

FocoGuardado guardarFoco(const QHash<QString, AppTextField*>& campos) {
  FocoGuardado g;
  const QWidget* foco = QApplication::focusWidget();
  if (!foco) return g;
  for (auto it = campos.cbegin(); it != campos.cend(); ++it)
    if (it.value() && (it.value() == foco || it.value()->isAncestorOf(foco))) {
      g.chave = it.key();
      g.cursor = it.value()->input()->cursorPosition();
    }
  return g;
}

void devolverFoco(const FocoGuardado& foco, const QHash<QString, AppTextField*>& campos) {
  AppTextField* f = foco.chave.isEmpty() ? nullptr : campos.value(foco.chave);
  if (!f) return;
  // the rebuilt page opens on this field and keeps the cursor (it shows on a later pass, and
  // its opening focus would select the whole text)
  f->input()->setProperty(AppKeyboardNavigation::kAutofocusProperty, true);
  QPointer<QLineEdit> campo(f->input());
  const int cursor = foco.cursor;
  auto devolver = [campo, cursor] {
    if (!campo) return;
    campo->setFocus(Qt::OtherFocusReason);
    // The new text may be shorter: a saved cursor of 8 in a text of 5 becomes 5.
    campo->setCursorPosition(std::min(cursor, static_cast<int>(campo->text().size())));
  };
  // Applied now and on two later event-loop turns, to win over focus changes in between; the
  // guarded pointer covers a field destroyed meanwhile.
  devolver();
  QTimer::singleShot(0, campo, [campo, devolver] {
    devolver();
    if (campo) QTimer::singleShot(0, campo, devolver);
  });
}

}  // namespace AppPreenchimentoConsulta
