#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QThread>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"

// A write that two terminals may run at once on a server: the engine refuses one of two
// transactions that met (a deadlock, a serialisation failure, a file another program is
// writing) and the write may simply be tried again.
namespace RetentativaTransacao {

inline bool conflitoPassageiro(const DatabaseException& e) {
  const QString c = e.codigo();
  return c == QLatin1String("40P01") || c == QLatin1String("40001") ||  // PostgreSQL
         c == QLatin1String("1213") || c == QLatin1String("1205") ||    // MariaDB / MySQL
         c == QLatin1String("SQLITE_5") || c == QLatin1String("SQLITE_517") || c == QLatin1String("SQLITE_6") ||
         c == QLatin1String("5") || c == QLatin1String("517") || c == QLatin1String("6");
}

// How a kind of write names itself in the log and in the refusal after the last try.
struct Textos {
  QString tag;         // "[VENDA]"
  QString conflito;    // "outra venda": what the write met
  QString ocupadoCom;  // "outras vendas": what keeps the database busy
  QString codigo;      // the refusal's code
};

// Runs `trabalho` in one transaction, again after a transient refusal, at most five times,
// then refuses in Portuguese with nothing written: a deadlock never reaches the user.
template <typename F>
auto executar(Database& d, const QString& oQue, const Textos& t, F&& trabalho) {
  constexpr int kTentativas = 5;
  for (int tentativa = 1;; ++tentativa) {
    try {
      return d.transaction(trabalho);
    } catch (const DatabaseException& e) {
      if (!conflitoPassageiro(e)) throw;
      Log::warn(QStringLiteral("%1 Conflito com %2 ao %3 (tentativa %4 de %5): %6")
                    .arg(t.tag, t.conflito, oQue)
                    .arg(tentativa)
                    .arg(kTentativas)
                    .arg(QString::fromUtf8(e.what())));
      if (tentativa >= kTentativas)
        throw AppException(QStringLiteral("Não foi possível %1 agora: o banco de dados está ocupado com %2. Nada "
                                          "foi gravado; tente novamente.")
                               .arg(oQue, t.ocupadoCom),
                           t.codigo);
      // a random pause, growing, so that the two writes do not meet again at once
      QThread::msleep(static_cast<unsigned long>(20 * tentativa + QRandomGenerator::global()->bounded(30)));
    }
  }
}

// The stock writers' texts.
inline const Textos& estoque() {
  static const Textos t{QStringLiteral("[ESTOQUE]"), QStringLiteral("outra operação de estoque"),
                        QStringLiteral("outras operações de estoque"), QStringLiteral("ESTOQUE_CONFLITO")};
  return t;
}

}  // namespace RetentativaTransacao
