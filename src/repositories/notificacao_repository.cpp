/*
 * Decides which notifications a user may see and stores the read marks and resolutions on them.
 * The listing and both counts build their WHERE clause from the same small helpers, so company,
 * archive state, authorised categories and place are judged alike in all three. Values are bound
 * by position, so SQL pieces and their arguments must be added in the same order, with the joined
 * user's id ahead of them. Marking everything read goes through the listing first, and refreshing
 * a pending notice clears the read marks that the other methods wrote.
 */
#include "repositories/notificacao_repository.h"

#include <QDateTime>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/uuid_util.h"
#include "models/usuario_model.h"

namespace {

// Local wall-clock time with no offset in the text. The fixed width down to milliseconds makes
// text order follow time order.
QString agora() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// The user test sits in ON, not in WHERE: there it would drop each notification that has no
// recipient row for this user. Such rows come back with null d columns, which is why the
// conditions wrap them in COALESCE.
const char kJuncao[] =
    " FROM notificacoes n LEFT JOIN notificacao_destinatarios d"
    " ON n.id = d.notificacao_id AND d.usuario_id = ?";

// The visibility conditions and their values, after the user id of the join.
struct Condicoes {
  // Pieces of SQL, joined by AND. Their placeholders, read left to right, must match args one for
  // one.
  QStringList partes;
  QVariantList args;
  void add(const QString& c) { partes << c; }
  void add(const QString& c, const QVariant& v) {
    partes << c;
    args << v;
  }
  // Needs at least one piece, or a bare WHERE is left. The callers here meet this by adding the
  // company first.
  QString where() const { return QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND ")); }
};

void empresa(Condicoes& c, const QString& empresaId) { c.add(QStringLiteral("n.empresa_id = ?"), empresaId); }
// No recipient row counts as not archived.
void arquivo(Condicoes& c) { c.add(QStringLiteral("COALESCE(d.arquivada, 0) = 0")); }
// Writes one placeholder per category and pushes the values before the piece itself. The order
// still holds because no other piece is added in between. The list is never empty, since three
// categories are open to everyone, so IN () cannot arise.
void categorias(Condicoes& c, const UsuarioModel& u) {
  const QStringList cats = NotificacaoRepository::obterCategoriasAutorizadas(u);
  QStringList marcas;
  for (const QString& cat : cats) {
    marcas << QStringLiteral("?");
    c.args << cat;
  }
  c.partes << QStringLiteral("n.categoria IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
}
// A null branch or terminal on the row means it is addressed to all of them. A missing or empty
// argument adds no condition, so it widens the result instead of matching nothing. Administrators
// skip both tests.
void lugar(Condicoes& c, const std::optional<QString>& filialId, const std::optional<QString>& terminalId,
           const UsuarioModel& u) {
  if (u.isAdmin) return;
  if (filialId && !filialId->isEmpty()) c.add(QStringLiteral("(n.filial_id IS NULL OR n.filial_id = ?)"), *filialId);
  if (terminalId && !terminalId->isEmpty()) {
    c.add(QStringLiteral("(n.terminal_id IS NULL OR n.terminal_id = ?)"), *terminalId);
  }
}

// The join's placeholder comes before those of WHERE in the statement, so the user id has to lead.
QVariantList comUsuario(const UsuarioModel& u, const QVariantList& resto) {
  QVariantList a{u.id};
  a << resto;
  return a;
}

// On conflict the existing row keeps its id, criado_em and arquivada; only the read state and its
// times change. The conflict target relies on a unique key over notification and user.
const char kUpsertLida[] =
    "INSERT INTO notificacao_destinatarios (id, notificacao_id, empresa_id, usuario_id, lida, lida_em, criado_em, "
    "atualizado_em) VALUES (?, ?, ?, ?, 1, ?, ?, ?) ON CONFLICT(notificacao_id, usuario_id) DO UPDATE SET "
    "lida = 1, lida_em = excluded.lida_em, atualizado_em = excluded.atualizado_em";

}  // namespace

NotificacaoRepository::NotificacaoRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

// Resolved again at each call, so without a database of its own the repository follows whatever
// the helper currently returns.
std::shared_ptr<Database> NotificacaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void NotificacaoRepository::criarTabelas(DatabaseExecutor& db) { DatabaseMigrations::criarTabelasNotificacoes(db); }

QStringList NotificacaoRepository::obterCategoriasAutorizadas(const UsuarioModel& usuario) {
  using NotificacaoEnums::nome;
  if (usuario.isAdmin) {
    return {nome(NotificacaoCategoria::fiscal),  nome(NotificacaoCategoria::financeiro),
            nome(NotificacaoCategoria::estoque), nome(NotificacaoCategoria::equipamentos),
            nome(NotificacaoCategoria::vendas),  nome(NotificacaoCategoria::sistema)};
  }
  QStringList cats{nome(NotificacaoCategoria::equipamentos), nome(NotificacaoCategoria::vendas),
                   nome(NotificacaoCategoria::sistema)};
  struct Regra {
    NotificacaoCategoria cat;
    const char* modulo;
    const char* acao;
    const char* codigo;
  };
  for (const Regra& r :
       {Regra{NotificacaoCategoria::fiscal, "fiscal", "notificacoes.visualizar_fiscais", "NOTIF_VIEW_FISCAL"},
        Regra{NotificacaoCategoria::financeiro, "financeiro", "notificacoes.visualizar_financeiras",
              "NOTIF_VIEW_FINANCEIRO"},
        Regra{NotificacaoCategoria::estoque, "estoque", "notificacoes.visualizar_estoque", "NOTIF_VIEW_ESTOQUE"}}) {
    // Any one of the three grants is enough. A user holding only NOTIF_VIEW_FISCAL gets the three
    // open categories plus fiscal, four in all.
    if (usuario.temPermissaoModulo(QLatin1String(r.modulo)) || usuario.temPermissaoAcao(QLatin1String(r.acao)) ||
        usuario.temPermissaoAcao(QLatin1String(r.codigo))) {
      cats << nome(r.cat);
    }
  }
  return cats;
}

QList<NotificacaoModel> NotificacaoRepository::listarParaUsuario(
    const QString& empresaId, const std::optional<QString>& filialId, const std::optional<QString>& terminalId,
    const UsuarioModel& usuario, int limite, bool apenasNaoLidas, const FiltroNotificacoes& filtro) const {
  Condicoes c;
  empresa(c, empresaId);
  categorias(c, usuario);
  lugar(c, filialId, terminalId, usuario);
  if (apenasNaoLidas) {
    c.add(QStringLiteral("COALESCE(d.lida, 0) = 0"));
  } else if (filtro.apenasLidas) {
    c.add(QStringLiteral("COALESCE(d.lida, 0) = 1"));
  }
  arquivo(c);
  if (filtro.categoria) c.add(QStringLiteral("n.categoria = ?"), NotificacaoEnums::nome(*filtro.categoria));
  // Text of blanks alone trims to empty and filters nothing.
  const QString texto = filtro.filtroTexto.value_or(QString()).trimmed();
  if (!texto.isEmpty()) {
    const QString padrao = QLatin1Char('%') + texto + QLatin1Char('%');
    const auto d = db();
    // The parentheses keep the OR inside the search; without them a text match would bypass the
    // company and category conditions.
    c.add(QStringLiteral("(%1 OR %2 OR n.origem LIKE ?)")
              .arg(TextoDobradoSql::contem(*d, QStringLiteral("n.titulo")),
                   TextoDobradoSql::contem(*d, QStringLiteral("n.mensagem"))));
    // Three values for title, message and origin, in the order their tests appear.
    c.args << TextoDobradoSql::contendo(texto) << TextoDobradoSql::contendo(texto) << padrao;
  }
  QVariantList args = comUsuario(usuario, c.args);
  // LIMIT closes the statement, so its value goes last. For a non-administrator with no extra
  // permission, a branch and no terminal or search, the values are user, company, three
  // categories, branch and limit: seven.
  args << limite;
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT n.*, COALESCE(d.lida, 0) AS dest_lida, d.lida_em AS dest_lida_em, "
                                    "COALESCE(d.arquivada, 0) AS dest_arquivada") +
                         QLatin1String(kJuncao) + c.where() + QStringLiteral(" ORDER BY n.criado_em DESC LIMIT ?"),
                     args);
  QList<NotificacaoModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << NotificacaoModel::fromMap(r);
  return out;
}

// Counts under the listing's visibility rules, but with no limit or screen filter. With five
// visible notifications, two of them read, it gives todas 5, naoLidas 3 and lidas 2.
QMap<QString, int> NotificacaoRepository::obterContadores(const QString& empresaId,
                                                          const std::optional<QString>& filialId,
                                                          const std::optional<QString>& terminalId,
                                                          const UsuarioModel& usuario) const {
  Condicoes c;
  empresa(c, empresaId);
  arquivo(c);
  categorias(c, usuario);
  lugar(c, filialId, terminalId, usuario);
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT COUNT(*) AS total, SUM(CASE WHEN COALESCE(d.lida, 0) = 0 THEN 1 ELSE 0 END) AS "
                     "nao_lidas, SUM(CASE WHEN COALESCE(d.lida, 0) = 1 THEN 1 ELSE 0 END) AS lidas") +
          QLatin1String(kJuncao) + c.where(),
      comUsuario(usuario, c.args));
  QMap<QString, int> m{{QStringLiteral("todas"), 0}, {QStringLiteral("naoLidas"), 0}, {QStringLiteral("lidas"), 0}};
  if (rows.isEmpty()) return m;
  const DbRow& r = rows.first();
  // Over zero rows COUNT gives 0 but SUM gives null, which toInt turns into 0.
  m[QStringLiteral("todas")] = r.value(QStringLiteral("total")).toInt();
  m[QStringLiteral("naoLidas")] = r.value(QStringLiteral("nao_lidas")).toInt();
  m[QStringLiteral("lidas")] = r.value(QStringLiteral("lidas")).toInt();
  return m;
}

int NotificacaoRepository::contarNaoLidas(const QString& empresaId, const std::optional<QString>& filialId,
                                          const std::optional<QString>& terminalId, const UsuarioModel& usuario) const {
  Condicoes c;
  empresa(c, empresaId);
  c.add(QStringLiteral("COALESCE(d.lida, 0) = 0"));
  arquivo(c);
  categorias(c, usuario);
  lugar(c, filialId, terminalId, usuario);
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) AS total") + QLatin1String(kJuncao) + c.where(),
                          comUsuario(usuario, c.args))
          .value_or(0));
}

void NotificacaoRepository::marcarComoLida(const QString& empresaId, const QString& notificacaoId,
                                           const QString& usuarioId) const {
  const QString t = agora();
  const EscopoDeOperacao marca = EscopoDeOperacao::sistema(QStringLiteral("marca de lido"));
  // The same instant fills lida_em, criado_em and atualizado_em. The new id is used only if the
  // user had no row for this notification; marking again just moves the times.
  db()->rawInsert(QLatin1String(kUpsertLida), {UuidUtil::v7(), notificacaoId, empresaId, usuarioId, t, t, t});
}

void NotificacaoRepository::marcarTodasComoLidas(const QString& empresaId, const std::optional<QString>& filialId,
                                                 const std::optional<QString>& terminalId,
                                                 const UsuarioModel& usuario) const {
  // Only what this user can see here is marked. With 700 unread, one call leaves 200 for the next.
  const QList<NotificacaoModel> naoLidas = listarParaUsuario(empresaId, filialId, terminalId, usuario, 500, true);
  if (naoLidas.isEmpty()) return;
  const QString t = agora();
  const EscopoDeOperacao marca = EscopoDeOperacao::sistema(QStringLiteral("marca de lido"));
  auto d = db();
  auto lote = d->batch();
  for (const NotificacaoModel& n : naoLidas) {
    lote->rawInsert(QLatin1String(kUpsertLida), {UuidUtil::v7(), n.id, empresaId, usuario.id, t, t, t});
  }
  lote->commit(true);
}

bool NotificacaoRepository::marcarComoResolvida(const QString& id, const QString& resolvidoPor) const {
  const QString t = agora();
  // a notice is the program's; who sees it may close it, as they mark it read
  const EscopoDeOperacao resolucao = EscopoDeOperacao::sistema(QStringLiteral("resolução de aviso"));
  // The pending test keeps the first resolver's name and time when a second person closes the same
  // notice.
  db()->rawUpdate(QStringLiteral("UPDATE notificacoes SET status_resolucao = 'resolvida', resolvido_em = ?, "
                                 "resolvido_por = ?, atualizado_em = ? WHERE id = ? AND status_resolucao = 'pendente'"),
                  {t, resolvidoPor, t, id});
  // Reading back separates the two cases in which the update changes nothing: already resolved
  // gives true, an unknown id gives false.
  const DbRows lido = db()->rawQuery(QStringLiteral("SELECT status_resolucao FROM notificacoes WHERE id = ?"), {id});
  return !lido.isEmpty() &&
         lido.first().value(QStringLiteral("status_resolucao")).toString() == QLatin1String("resolvida");
}

QString NotificacaoRepository::inserirOuAtualizar(const NotificacaoModel& n) const {
  auto d = db();
  const QVariantMap linha = n.toMap();
  if (n.eventFingerprint && !n.eventFingerprint->isEmpty()) {
    // The match is per company and only among pending rows, so the same event in another company,
    // or one already resolved, falls through to the insert below.
    const DbRows achadas =
        d->rawQuery(QStringLiteral("SELECT id FROM notificacoes WHERE empresa_id = ? AND event_fingerprint = ? AND "
                                   "status_resolucao = ? LIMIT 1"),
                    {n.empresaId, *n.eventFingerprint, QStringLiteral("pendente")});
    if (!achadas.isEmpty()) {
      const QString id = achadas.first().value(QStringLiteral("id")).toString();
      const QString t = agora();
      // the refresh and the unread mark go together: a half-done refresh would leave it read
      d->transaction([&](DatabaseTransaction& tx) {
        QVariantMap novo;
        for (const char* col :
             {"titulo", "mensagem", "prioridade", "registro_referencia_id", "registro_referencia_tipo", "acao_rota",
              "acao_parametros_json", "acao_label", "contexto_json"}) {
          // Only content columns are refreshed. criado_em is not among them, so the notice keeps
          // its place in the newest-first list.
          novo.insert(QLatin1String(col), linha.value(QLatin1String(col)));
        }
        novo.insert(QStringLiteral("atualizado_em"), t);
        tx.update(QStringLiteral("notificacoes"), novo, QStringLiteral("id = ?"), {id});
        // Reaches every user's row for the notice. arquivada is left alone, so whoever archived it
        // still does not see it.
        tx.rawUpdate(QStringLiteral("UPDATE notificacao_destinatarios SET lida = 0, lida_em = NULL, "
                                    "atualizado_em = ? WHERE notificacao_id = ?"),
                     {t, id});
      });
      // The stored row's id, which may differ from the one in n.
      return id;
    }
  }
  QVariantMap novo = linha;
  const QString id = n.id.isEmpty() ? UuidUtil::v7() : n.id;
  novo.insert(QStringLiteral("id"), id);
  // in place: a notice's situation is moved by its resolution, never put back by a new copy
  d->insert(QStringLiteral("notificacoes"), novo, ConflictAlgorithm::Upsert);
  return id;
}
