#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/guard_state.h"

#include <QMutex>
#include <QMutexLocker>

namespace DatabaseMigrations {

namespace {

// Database objects already prepared, with the path they had, so a new object that
// happens to reuse an address is not taken for the old one.
struct FiscalMemo {
  QMutex mutex;
  QSet<QString> keys;
};

FiscalMemo& memo() {
  static FiscalMemo m;
  return m;
}

QString memoKey(const Database& db) {
  return QString::number(reinterpret_cast<quintptr>(&db), 16) + QLatin1Char('|') + db.path();
}

void criarEmpresa(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS empresa (
  id TEXT PRIMARY KEY,
  cnpj TEXT NOT NULL UNIQUE,
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  inscricao_estadual TEXT,
  inscricao_municipal TEXT,
  cnae TEXT,
  regime_tributario TEXT NOT NULL DEFAULT 'Simples Nacional',
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  cidade TEXT,
  codigo_municipio_ibge TEXT,
  uf TEXT NOT NULL DEFAULT 'SP',
  codigo_uf_ibge TEXT NOT NULL DEFAULT '35',
  telefone TEXT,
  whatsapp TEXT,
  email TEXT,
  logo_path TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))"));
  // later additions, for tables made before them
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("whatsapp"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("estado_id"), QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("municipio_id"), QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("regime_tributario_id"),
                       QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("crt"), QStringLiteral("TEXT"));
}

}  // namespace

namespace GuardState {
void resetFiscalMemo() {
  QMutexLocker lock(&memo().mutex);
  memo().keys.clear();
}
}  // namespace GuardState

void _criarTabelasFiscais(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS auditoria_fiscal (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id) ON DELETE RESTRICT,
  usuario_id TEXT,
  usuario_nome TEXT,
  categoria TEXT NOT NULL,
  operacao TEXT NOT NULL,
  entidade_tipo TEXT,
  entidade_id TEXT,
  resultado TEXT NOT NULL,
  detalhes TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_auditoria_fiscal_empresa ON auditoria_fiscal(empresa_id)"));
}

void garantirEstruturaFiscal(DatabaseExecutor& db) {
  // Repositories call this before every operation: on a database object it works once,
  // on a transaction every time.
  const auto* database = dynamic_cast<const Database*>(&db);
  const QString key = database ? memoKey(*database) : QString();
  if (database) {
    QMutexLocker lock(&memo().mutex);
    if (memo().keys.contains(key)) return;
  }
  criarEmpresa(db);
  _criarTabelasFiscais(db);
  if (database) {
    QMutexLocker lock(&memo().mutex);
    memo().keys.insert(key);
  }
}

}  // namespace DatabaseMigrations
