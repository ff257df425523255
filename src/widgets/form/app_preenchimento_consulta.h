#pragma once

#include <QHash>
#include <QString>

class QLineEdit;
class AppTextField;

// What a look-up (CNPJ, CEP) may write: a field the user has not typed into. A field counts as
// untouched while it is empty or still holds what the previous look-up put there, so a second
// look-up replaces the first one's answer but never what was typed meanwhile or before.
namespace AppPreenchimentoConsulta {

// Puts `valor` (when not blank) into the field unless the user typed there; true when written.
bool preencher(QLineEdit* campo, const QString& valor);
bool preencher(AppTextField* campo, const QString& valor);
// Whether a look-up may still write the field.
bool livre(const QLineEdit* campo);

// The same rule for a form that keeps its values in a structure and rebuilds its fields:
// `postos` remembers, by key, what the look-ups wrote.
class Memoria {
 public:
  bool preencher(const QString& chave, QString& destino, const QString& valor);
  // A value that came from elsewhere than the user (the stored record) counts as untouched.
  void lembrar(const QString& chave, const QString& valor) { postos_.insert(chave, valor.trimmed()); }

 private:
  QHash<QString, QString> postos_;
};

// A form that rebuilds its fields on a look-up's answer: the field being typed in (by key)
// and its cursor, taken before the rebuild and given back to the new field after it, so what
// is typed after the answer lands where the user is.
struct FocoGuardado {
  QString chave;
  int cursor = -1;
};
FocoGuardado guardarFoco(const QHash<QString, AppTextField*>& campos);
void devolverFoco(const FocoGuardado& foco, const QHash<QString, AppTextField*>& campos);

}  // namespace AppPreenchimentoConsulta
