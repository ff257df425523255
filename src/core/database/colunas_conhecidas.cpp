#include "core/database/colunas_conhecidas.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/sqlite/sqlite_executor.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace {

std::atomic<quint64> versao{1};

struct Cache {
  std::mutex mutex;
  quint64 versao = 0;
  QHash<QPair<const void*, QString>, QSet<QString>> colunas;
};

Cache& cache() {
  static Cache c;
  return c;
}

QSet<QString> lerColunas(DatabaseExecutor& db, const QString& tabela) {
  QSet<QString> out;
  try {
    for (const DbRow& c : db.rawQuery(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela)))
      out.insert(c.value(QStringLiteral("name")).toString().toLower());
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

}  // namespace

namespace ColunasConhecidas {

void estruturaMudou() { versao.fetch_add(1, std::memory_order_acq_rel); }

QSet<QString> de(DatabaseExecutor& db, const QString& tabela) {
  const void* conexao = conexaoSqlite(db);
  // a server's connection answers from what it keeps, without asking the server
  if (!conexao) return lerColunas(db, tabela);
  const QPair<const void*, QString> chave{conexao, tabela.toLower()};
  const quint64 atual = versao.load(std::memory_order_acquire);
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (c.versao != atual) {
      c.colunas.clear();
      c.versao = atual;
    }
    if (const auto it = c.colunas.constFind(chave); it != c.colunas.cend()) return *it;
  }
  const QSet<QString> lidas = lerColunas(db, tabela);
  if (lidas.isEmpty()) return lidas;
  std::lock_guard lock(c.mutex);
  // a change of structure while it was read: kept only under the version it was read at
  if (c.versao == atual && versao.load(std::memory_order_acquire) == atual) c.colunas.insert(chave, lidas);
  return lidas;
}

}  // namespace ColunasConhecidas
