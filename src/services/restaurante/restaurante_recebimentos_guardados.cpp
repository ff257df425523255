#include "services/restaurante/restaurante_recebimentos_guardados.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace RestauranteRecebimentosGuardados {

namespace {

struct Guarda {
  QMutex mutex;
  QHash<QString, QList<RestauranteAtendimento::Parcela>> contas;
};

Guarda& guarda() {
  static Guarda g;
  return g;
}

}  // namespace

QString chaveConta(const QString& tipo, const QString& id) { return tipo + QLatin1Char(':') + id; }

void guardar(const QString& chave, const QList<RestauranteAtendimento::Parcela>& parcelas) {
  QMutexLocker l(&guarda().mutex);
  auto& lista = guarda().contas[chave];
  lista << parcelas;
}

QList<RestauranteAtendimento::Parcela> retomar(const QString& chave) {
  QMutexLocker l(&guarda().mutex);
  return guarda().contas.take(chave);
}

bool temGuardados(const QString& chave) {
  QMutexLocker l(&guarda().mutex);
  return !guarda().contas.value(chave).isEmpty();
}

}  // namespace RestauranteRecebimentosGuardados
