#include "widgets/form/app_preenchimento_consulta.h"

#include "widgets/form/app_text_field.h"

#include <QLineEdit>
#include <QVariant>

namespace AppPreenchimentoConsulta {

namespace {
constexpr const char* kPosto = "appValorDaConsulta";

bool intocado(const QString& atual, const QVariant& posto) {
  return atual.trimmed().isEmpty() || (posto.isValid() && atual == posto.toString());
}
}  // namespace

bool livre(const QLineEdit* campo) { return campo && intocado(campo->text(), campo->property(kPosto)); }

bool preencher(QLineEdit* campo, const QString& valor) {
  if (!campo || valor.trimmed().isEmpty() || !intocado(campo->text(), campo->property(kPosto))) return false;
  if (campo->text() != valor) campo->setText(valor);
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
  if (!intocado(destino, it != postos_.cend() ? QVariant(*it) : QVariant())) return false;
  destino = valor.trimmed();
  postos_.insert(chave, destino);
  return true;
}

}  // namespace AppPreenchimentoConsulta
