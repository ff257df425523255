// The in-app notifications of a company and each user's read state, with the permission
// codes that open the fiscal, financial and stock notifications to a role.
#include <array>

#include "core/database/company_tables.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/trava_da_estrutura.h"

namespace DatabaseMigrations {

namespace {

// A namespace-scope object, constructed during static initialisation with no call from the
// functions below. The role is `daEmpresa` because both tables hold rows of one company, named in
// a required `empresa_id`.
const CompanyTables::Registro kTabelasDeNotificacoes{CompanyTables::Papel::daEmpresa,
                                                     {{"notificacao_destinatarios", 6}, {"notificacoes", 5}}};

}  // namespace

void criarTabelasNotificacoes(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  // Named so that it lives until the function returns and covers every CREATE below; an unnamed
  // temporary would be destroyed before the first one.
  const TravaDaEstrutura trava(db);
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS notificacoes (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  terminal_id TEXT,
  categoria TEXT NOT NULL,
  tipo TEXT NOT NULL DEFAULT 'info',
  titulo TEXT NOT NULL,
  mensagem TEXT NOT NULL,
  prioridade TEXT NOT NULL DEFAULT 'media',
  origem TEXT NOT NULL DEFAULT 'Sistema',
  registro_referencia_id TEXT,
  registro_referencia_tipo TEXT,
  acao_rota TEXT,
  acao_parametros_json TEXT,
  acao_label TEXT,
  contexto_json TEXT,
  event_fingerprint TEXT,
  status_resolucao TEXT NOT NULL DEFAULT 'pendente',
  resolvido_em TEXT,
  resolvido_por TEXT,
  expira_em TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  sync_status TEXT DEFAULT 'pending'
))"));
  // One row per notification and user, which the UNIQUE keeps: a notice to three users is one row
  // in `notificacoes` and three here, each with its own read and archived state. Deleting the
  // notice removes all three through the CASCADE.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS notificacao_destinatarios (
  id TEXT PRIMARY KEY,
  notificacao_id TEXT NOT NULL REFERENCES notificacoes(id) ON DELETE CASCADE,
  empresa_id TEXT NOT NULL,
  usuario_id TEXT NOT NULL,
  lida INTEGER NOT NULL DEFAULT 0,
  lida_em TEXT,
  arquivada INTEGER NOT NULL DEFAULT 0,
  arquivada_em TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  sync_status TEXT DEFAULT 'pending',
  UNIQUE(notificacao_id, usuario_id)
))"));
  // The fingerprint index is not unique: it makes finding an earlier notice of the same event
  // quick, but leaves the decision about a repeat to the writer. The pair (usuario_id, lida)
  // serves a user's unread notices.
  for (const char* ddl : {
           "CREATE INDEX IF NOT EXISTS idx_notif_emp ON notificacoes(empresa_id)",
           "CREATE INDEX IF NOT EXISTS idx_notif_cat ON notificacoes(categoria)",
           "CREATE INDEX IF NOT EXISTS idx_notif_status ON notificacoes(status_resolucao)",
           "CREATE INDEX IF NOT EXISTS idx_notif_fp ON notificacoes(empresa_id, event_fingerprint)",
           "CREATE INDEX IF NOT EXISTS idx_notif_criado ON notificacoes(criado_em DESC)",
           "CREATE INDEX IF NOT EXISTS idx_notif_dest_user ON notificacao_destinatarios(usuario_id, lida)",
           "CREATE INDEX IF NOT EXISTS idx_notif_dest_notif ON notificacao_destinatarios(notificacao_id)",
       }) {
    db.execute(QString::fromLatin1(ddl));
  }
}

// The permission codes are seeded even when `criarTabelasNotificacoes` returned early and made no
// table. A seeding result above zero is logged with the text left in `erro`, and the caller goes
// on.
void garantirEstruturaNotificacoes(DatabaseExecutor& db) {
  criarTabelasNotificacoes(db);
  QString erro;
  if (SchemaSupport::seedPermissions(db, SecurityCatalog::notificationSeeds(), &erro) > 0) {
    SchemaSupport::log(QStringLiteral("[Migration] Permissões de notificações incompletas: ") + erro);
  }
}

}  // namespace DatabaseMigrations
