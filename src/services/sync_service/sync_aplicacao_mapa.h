#pragma once

// The field maps of the apply branches: for each local column, the payload keys tried in order
// and the value written when none of them holds one.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

struct AlteracaoServidor;

namespace SyncMapa {

enum class Padrao { valor, agora, dataHoje };  // the given value, the apply time, the apply date
enum class Conversao { nenhuma, real, texto };

struct Campo {
  const char* coluna;
  QStringList chaves;
  QVariant valor;  // when absent (an invalid variant writes null)
  Padrao padrao = Padrao::valor;
  Conversao conversao = Conversao::nenhuma;
};

// The value of the first key present and not null; invalid when none.
QVariant primeiroDe(const QVariantMap& p, const QStringList& chaves);
// The row of the map. Throws AppException when a value to convert to a real number is not one.
QVariantMap montar(const QList<Campo>& campos, const AlteracaoServidor& a);
// The payload's "sync_id" (then "uuid" when asked) as text, else the entity id.
QString syncIdDe(const AlteracaoServidor& a, bool comUuid);
// The payload's deletion time, else the apply time.
QVariant exclusaoEm(const AlteracaoServidor& a);

}  // namespace SyncMapa
