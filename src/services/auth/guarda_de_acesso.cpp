/*
 * Decides at the moment of an act whether the logged-in user may perform it, and returns the
 * operation scope the act runs under. exigir first judges the user alone; if that fails it looks
 * for a supervisor's release, checks the row and the supervisor as they stand now, and spends the
 * release at once or schedules that for the act's transaction. The viewing questions go through
 * the same evaluation but report a refusal without throwing it. The last part checks an
 * administrator's typed credentials for one act and writes the audit row that names them.
 */
#include "services/auth/guarda_de_acesso.h"

#include <QDateTime>

#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/liberacao_pendente.h"
#include "core/utils/currency_formatter.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/liberacao_do_administrador.h"
#include "services/auth/porta_de_senha.h"

namespace {

// The two fields together tell the cases apart. Both empty: nobody is logged in. A refusal without
// a user: the session's account was not found. A refusal with a user: the account is inactive,
// lacks the right or exceeds its limit. exigir relies on this to know which refusals a release may
// lift.
struct Avaliacao {
  std::optional<UsuarioModel> usuario;
  std::optional<QString> recusa;  // none: the user may alone
};

// the profile's ceilings are amounts in reais
QString numero(double v) { return CurrencyFormatter::formatCentavos(static_cast<qint64>(std::llround(v * 100.0))); }

// Whether `u`, as read now, may run the request alone: the refusal's words otherwise.
std::optional<QString> recusaDoUsuario(const UsuarioModel& u, const GuardaDeAcesso::Pedido& p) {
  // The right comes before the limit, so the messages about amounts are reached only by a user who
  // holds the permission.
  const AuthorizationDecision d = AutorizacaoService::instance().can(std::nullopt, p.codigo, u);
  if (!d.allowed) return d.message;
  if (p.valor && !p.parametroLimite.isEmpty()) {
    const std::optional<double> limite = GuardaDeAcesso::limiteDoPerfil(u, p.parametroLimite);
    // No limit found means no ceiling. The margin absorbs rounding noise: with a limit of 100, a
    // request of 100.0005 passes and 100.01 is refused.
    if (limite && *p.valor - *limite > 0.001) {
      const QString oQue = p.descricao.isEmpty() ? p.codigo : p.descricao;
      // Days are rounded to whole numbers for the message only; the comparison above used the
      // exact values.
      if (p.emDias)
        return QStringLiteral("O prazo de %1 dias passa do limite de %2 dias do seu perfil para %3.")
            .arg(std::llround(*p.valor))
            .arg(std::llround(*limite))
            .arg(oQue);
      return QStringLiteral("O valor de %1 passa do limite de %2 do seu perfil para %3.")
          .arg(numero(*p.valor), numero(*limite), oQue);
    }
  }
  return std::nullopt;
}

// `db` is resolved only when someone is logged in: the program's own work needs no database here.
Avaliacao avaliar(const GuardaDeAcesso::Pedido& p, std::shared_ptr<Database>& db) {
  Avaliacao a;
  const std::optional<QString> id = AuditContext::current().usuarioId();
  // An empty result carries no refusal, so work done with nobody logged in is allowed by every
  // caller of this function except where it looks at the user too.
  if (!id || id->isEmpty()) return a;
  if (!db) db = DatabaseHelper::instance().database();
  a.usuario = UsuarioRepository(db).getById(*id);
  if (!a.usuario) {
    a.recusa = QStringLiteral("O usuário desta sessão não foi encontrado. Entre novamente no sistema.");
    // an account retired because another terminal made the same login: the cashier is told why
    const DbRows r =
        db->rawQuery(QStringLiteral("SELECT u.login FROM usuarios u WHERE u.id = ? AND u.deletado_em IS "
                                    "NOT NULL AND EXISTS (SELECT 1 FROM usuarios o WHERE o.login = u.login "
                                    "AND o.id <> u.id AND o.deletado_em IS NULL) LIMIT 1"),
                     {*id});
    // The query finds a row only if this account is deleted and a live one has the same login.
    // Otherwise the general message set above stays.
    if (!r.isEmpty())
      a.recusa = QStringLiteral(
                     "Sua conta foi unificada com outra do mesmo login (%1), criada em outro terminal. "
                     "Entre novamente; se a senha não entrar, procure o administrador.")
                     .arg(r.first().value(QStringLiteral("login")).toString());
    return a;
  }
  // Tested before the permission, with the user left filled in: exigir and visao look at ativo
  // themselves to recognise this case.
  if (!a.usuario->ativo) {
    a.recusa = QStringLiteral("Sua conta de usuário foi desativada. Contate o administrador.");
    return a;
  }
  a.recusa = recusaDoUsuario(*a.usuario, p);
  return a;
}

// Tries the form with milliseconds, then the one without. Unreadable text gives an invalid time,
// which exigir treats as an expired release.
QDateTime quando(const QVariant& v) {
  QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(v.toString(), Qt::ISODate);
  return t;
}

// A parameter's value in one set of parameters, as the profile form shows it.
std::optional<double> valorDoParametro(const QVariantMap& parametros, const QString& chave) {
  if (parametros.contains(chave)) return parametros.value(chave).toDouble();
  // An older key holds the refund ceiling in cents: 5000 there reads as 50.0. The key asked for
  // wins whenever it is present.
  if (chave == GuardaDeAcesso::kTetoEstorno && parametros.contains(QStringLiteral("max_refund_cents")))
    return parametros.value(QStringLiteral("max_refund_cents")).toDouble() / 100.0;
  return std::nullopt;
}

}  // namespace

// No value means no ceiling, which is the answer for administrators and for an empty key.
std::optional<double> GuardaDeAcesso::limiteDoPerfil(const UsuarioModel& u, const QString& chave) {
  if (u.isAdmin || chave.isEmpty()) return std::nullopt;
  // A value in the effective permissions settles the matter, even if some role carries a higher
  // one.
  if (u.effectivePermissions)
    if (const auto v = valorDoParametro(u.effectivePermissions->parameters, chave)) return v;
  // Among active roles the most generous one counts: 10 and 25, plus 40 in an inactive role, gives
  // 25.
  std::optional<double> maior;
  for (const CargoModel& r : u.roles) {
    if (!r.ativo) continue;
    const std::optional<double> v = valorDoParametro(r.parametros, chave);
    if (v && (!maior || *v > *maior)) maior = v;
  }
  return maior;
}

// The pointer arrives by value, so avaliar can fill in the default database without changing the
// caller's.
std::optional<QString> GuardaDeAcesso::recusa(const Pedido& p, std::shared_ptr<Database> database) {
  return avaliar(p, database).recusa;
}

// Prepares a refusal for use inside a longer sentence: "O prazo passou." becomes "o prazo passou".
QString GuardaDeAcesso::comoOracao(const QString& recusa) {
  QString oracao = recusa.trimmed();
  while (oracao.endsWith(QLatin1Char('.'))) oracao.chop(1);
  // The emptiness test is needed because a text made only of blanks or full stops has no first
  // character left.
  if (!oracao.isEmpty()) oracao[0] = oracao.at(0).toLower();
  return oracao;
}

// Only the code is filled in, so no amount is compared. With nobody logged in the answer is true.
bool GuardaDeAcesso::podeVer(const QString& codigo, std::shared_ptr<Database> database) {
  return !avaliar(Pedido{codigo, {}, {}, {}, {}, {}, {}}, database).recusa;
}

GuardaDeAcesso::Sessao GuardaDeAcesso::sessao(std::shared_ptr<Database> database) {
  Sessao s;
  const std::optional<QString> id = AuditContext::current().usuarioId();
  if (!id || id->isEmpty()) return s;
  s.logado = true;
  if (!database) database = DatabaseHelper::instance().database();
  std::optional<UsuarioModel> u = UsuarioRepository(database).getById(*id);
  // logado without a usuario therefore means that somebody is logged in but their account is
  // missing or inactive.
  if (u && u->ativo) s.usuario = std::move(u);
  return s;
}

GuardaDeAcesso::Visao GuardaDeAcesso::visao(std::shared_ptr<Database> database) {
  // the user is read once for the four questions
  Avaliacao a = avaliar(Pedido{kVerLucroDaVenda, {}, {}, {}, {}, {}, {}}, database);
  Visao v;
  if (!a.usuario) {
    // With neither user nor refusal nobody is logged in, and v keeps its default values.
    if (a.recusa) v = {false, false, false, false};  // a session whose user is gone sees nothing
    return v;
  }
  // recusaDoUsuario does not look at ativo, so the lambda has to; otherwise an inactive user could
  // still be granted these three views.
  const auto pode = [&a](const QString& codigo) {
    return a.usuario->ativo && !recusaDoUsuario(*a.usuario, Pedido{codigo, {}, {}, {}, {}, {}, {}});
  };
  // The evaluation above already asked for this code, so its outcome is reused.
  v.lucroDaVenda = !a.recusa;
  v.custoDaVenda = pode(kVerCustoDaVenda);
  v.custoDoEstoque = pode(kVerCustoDoEstoque);
  v.relatorioDeLucro = pode(kVerRelatorioDeLucro);
  return v;
}

// Names no release and no supervisor, so a refusal ends in an exception.
GuardaDeAcesso::Resultado GuardaDeAcesso::exigirGestaoDeProdutos(const QString& oQue,
                                                                 std::shared_ptr<Database> database) {
  return exigir({.codigo = QStringLiteral("PRODUCT_MANAGE"), .descricao = oQue}, std::move(database));
}

GuardaDeAcesso::Resultado GuardaDeAcesso::exigirGestaoDaEmpresa(const QString& oQue,
                                                                std::shared_ptr<Database> database) {
  return exigir({.codigo = QStringLiteral("COMPANY_MANAGE"), .descricao = oQue}, std::move(database));
}

// A release is spent once, on the document it names: here, or in the transaction where the act
// writes (LiberacaoPendente) when the act asks so.
GuardaDeAcesso::Resultado GuardaDeAcesso::exigir(const Pedido& p, std::shared_ptr<Database> database) {
  // May still be null here. Every refusal from avaliar comes after it has resolved the database,
  // so db is set wherever it is used below.
  std::shared_ptr<Database> db = database;
  Avaliacao a = avaliar(p, db);
  Resultado r{a.usuario, std::nullopt, {}};
  if (!a.recusa) {
    // The scope lives in the returned Resultado, so the caller has to hold on to that for as long
    // as the act runs. This branch also serves work done with nobody logged in.
    r.escopo = std::make_unique<EscopoDeOperacao>(EscopoDeOperacao::concedido({p.codigo}, p.descricao));
    return r;
  }
  // A release makes up for a missing right or a low limit, not for an absent or inactive account.
  // Those cases throw the original refusal, as does a request naming neither a release nor a
  // supervisor.
  const bool inativo = a.usuario && !a.usuario->ativo;
  const bool temLiberacao = p.liberacaoId && !p.liberacaoId->isEmpty();
  if (!a.usuario || inativo || (!temLiberacao && p.autorizadorId.isEmpty()))
    throw AppException(*a.recusa, kCodigoRecusa);

  // the release: this operation, asked by this user, unspent and in time
  const DbRows rows =
      temLiberacao
          ? db->rawQuery(QStringLiteral("SELECT * FROM supervisor_authorizations WHERE id = ?"), {*p.liberacaoId})
          : db->rawQuery(QStringLiteral("SELECT * FROM supervisor_authorizations WHERE autorizador_id = ? AND "
                                        "solicitante_id = ? AND consumida = 0 ORDER BY criado_em DESC"),
                         {p.autorizadorId, a.usuario->id});
  const auto recusar = [&](const QString& motivo) { throw AppException(motivo, kCodigoRecusa); };
  // a release names the code, or the older action name that stands for it
  const auto cobre = [&p](const QString& codigo) {
    // The row may hold an older action name, so its translated code is compared as well.
    return codigo == p.codigo || UsuarioModel::legacyAcaoToCode().value(codigo) == p.codigo;
  };
  // a release given for one document is spent on that one only
  const auto doDocumento = [&p](const DbRow& r) {
    // A release stored without a document fits any document.
    const QString doc = r.value(QStringLiteral("documento_id")).toString();
    return doc.isEmpty() || doc == p.documentoId;
  };
  const DbRow* achada = nullptr;
  // With an id, the row is taken whatever it contains, so that the checks below can say exactly
  // what is wrong with it. Searching by supervisor, rows come newest first and those for another
  // operation or document are passed over.
  for (const DbRow& r : rows)
    if (temLiberacao || (cobre(r.value(QStringLiteral("permissao_codigo")).toString()) && doDocumento(r))) {
      // Points into rows, which must stay unchanged while row is in use.
      achada = &r;
      break;
    }
  if (!achada)
    throw AppException(QStringLiteral("A autorização do supervisor não foi encontrada. Solicite outra."),
                       kCodigoRecusa);
  const DbRow& row = *achada;
  AutorizacaoSupervisorModel l;
  l.id = row.value(QStringLiteral("id")).toString();
  l.solicitanteId = row.value(QStringLiteral("solicitante_id")).toString();
  l.solicitanteNome = row.value(QStringLiteral("solicitante_nome")).toString();
  l.autorizadorId = row.value(QStringLiteral("autorizador_id")).toString();
  l.autorizadorNome = row.value(QStringLiteral("autorizador_nome")).toString();
  l.permissaoCodigo = row.value(QStringLiteral("permissao_codigo")).toString();
  l.operacao = row.value(QStringLiteral("operacao")).toString();
  l.motivo = row.value(QStringLiteral("motivo")).toString();
  l.criadoEm = quando(row.value(QStringLiteral("criado_em")));
  l.expiraEm = quando(row.value(QStringLiteral("expira_em")));
  // Needed above all for a release named by id, since that query filters on neither the operation
  // nor the person who asked.
  if (!cobre(l.permissaoCodigo) || l.solicitanteId != a.usuario->id)
    recusar(QStringLiteral("A autorização do supervisor foi dada para outra operação. Solicite outra."));
  // Gives an early, clear message. It does not settle a race between two users of the same
  // release; the conditional update below does.
  if (row.value(QStringLiteral("consumida")).toInt() != 0)
    recusar(QStringLiteral("A autorização do supervisor já foi usada. Solicite outra."));
  if (!doDocumento(row))
    recusar(QStringLiteral("A autorização do supervisor foi dada para outro documento. Solicite outra."));
  // An expiry that could not be read counts as expired.
  if (!l.expiraEm.isValid() || l.expiraEm < QDateTime::currentDateTimeUtc())
    recusar(QStringLiteral("A autorização do supervisor expirou. Solicite outra."));
  // a release covers the amount it was given for, not whatever the supervisor's limit would
  if (const QVariant v = row.value(QStringLiteral("valor_autorizado")); !v.isNull()) {
    l.valorAutorizado = v.toDouble();
    // A release for 200 covers a request for 150 but not one for 250. It is spent whole either
    // way, with no remainder kept. A row without an amount skips this test, and the supervisor's
    // own limit still applies below.
    if (p.valor && *p.valor - *l.valorAutorizado > 0.001) {
      // Days and percentages are shown with one decimal and a comma, 12.5 as 12,5; anything else
      // is shown as money.
      const auto mostrar = [&p](double x) {
        return p.emDias || p.parametroLimite.endsWith(QLatin1String("_percent"))
                   ? QString::number(x, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                   : CurrencyFormatter::formatCentavos(qRound64(x * 100.0));
      };
      recusar(QStringLiteral("A autorização do supervisor cobre %1, e o valor pedido é %2. Solicite outra.")
                  .arg(mostrar(*l.valorAutorizado), mostrar(*p.valor)));
    }
  }

  // the supervisor as they are now: still active, holding the right and a limit that covers it
  const std::optional<UsuarioModel> sup = UsuarioRepository(db).getById(l.autorizadorId);
  if (!sup || !sup->ativo)
    throw AppException(QStringLiteral("O supervisor que autorizou não está mais ativo. Solicite outra autorização."),
                       kCodigoRecusa);
  // The supervisor passes through the same test as the operator did, with the same code and
  // amount. A right or limit reduced since the release was given therefore refuses it now.
  if (const auto motivo = recusaDoUsuario(*sup, p))
    recusar(QStringLiteral("O supervisor %1 não pode autorizar esta operação: %2").arg(sup->nome, *motivo));

  // the act released begins here
  auto ato = std::make_unique<EscopoDeOperacao>(EscopoDeOperacao::concedido({p.codigo}, p.descricao));
  // Until the scheduled spending runs, the stored row still reads as unspent.
  if (p.gastaAoGravar) {
    // spent in the transaction where the act writes: an act that fails leaves it unspent, and of
    // two acts holding it the second is rolled back
    LiberacaoPendente::agendar(EscopoDeOperacao::concessaoDe(p.codigo).ato,
                               {l.id, p.documentoId, p.codigo, p.descricao});
  } else {
    // spending the release is the act's first write; a second writer with it finds it taken
    const int n = db->rawUpdate(QStringLiteral("UPDATE supervisor_authorizations SET consumida = 1, documento_id = ? "
                                               "WHERE id = ? AND consumida = 0"),
                                {p.documentoId.isEmpty() ? QVariant() : QVariant(p.documentoId), l.id});
    // The condition consumida = 0 makes testing and marking one statement, so of two callers only
    // one gets a count of 1. The other throws here, and its scope is destroyed along with ato.
    if (n != 1) recusar(QStringLiteral("A autorização do supervisor já foi usada. Solicite outra."));
  }
  // Changes only the copy handed to the caller; the stored row is handled by the branches above.
  l.consumida = true;
  l.documentoId = p.documentoId;
  r.liberacao = l;
  // Moved into the result last, so each refusal above leaves without handing out a scope.
  r.escopo = std::move(ato);
  return r;
}

namespace LiberacaoDoAdministrador {

// ato is placed in the middle of the sentence, so it should read as a phrase starting in lower
// case.
QString mensagemPedido(const QString& ato) {
  return QStringLiteral(
             "Para %1 é preciso a liberação de um administrador: informe o login e a senha de um "
             "administrador.")
      .arg(ato);
}

// Writes no audit row itself: the caller passes the result to registrar once the act has a
// transaction.
Concedida conferir(const std::optional<Credenciais>& c, const QString& ato, const QString& empresaId) {
  // Missing or blank credentials get the request text itself and never reach the password door.
  if (!c || c->login.trimmed().isEmpty() || c->senha.trimmed().isEmpty())
    throw AppException(mensagemPedido(ato), kCodigoRecusa);
  PortaDeSenha::Pedido porta;
  porta.login = c->login;
  porta.senha = c->senha;
  porta.empresaId = empresaId;
  porta.porta = QStringLiteral("Liberação do administrador");
  const PortaDeSenha::Resultado conferido = PortaDeSenha::conferir(porta);
  if (!conferido.usuario) throw AppException(conferido.mensagem, kCodigoRecusa);
  // as stored now: still an administrator, still active
  std::optional<UsuarioModel> admin = UsuarioRepository().getById(conferido.usuario->id);
  // An account that has vanished since the door checked it gets the same message as an inactive
  // one.
  if (!admin || !admin->ativo)
    throw AppException(QStringLiteral("Este usuário está inativo no sistema."), kCodigoRecusa);
  if (!admin->isAdmin)
    throw AppException(
        QStringLiteral("O usuário %1 não é administrador: somente um administrador libera %2.").arg(admin->nome, ato),
        kCodigoRecusa);
  // The act travels with the administrator, so registrar records the same words the release was
  // asked for.
  return Concedida{std::move(*admin), ato};
}

// Takes the act's transaction as executor, so the audit row is written through it together with
// the act.
void registrar(DatabaseExecutor& tx, const Concedida& c, const QString& evento, AuditDetails detalhes,
               const QString& entidadeTipo, const QString& entidadeId) {
  AuditLogEventOptions o;
  o.executor = &tx;
  const AuditContext atual = AuditContext::current();
  // who asked: the user logged in, or the administrator when nobody is
  if (const std::optional<QString> logado = atual.usuarioId(); logado && !logado->isEmpty()) {
    o.usuarioId = *logado;
    o.usuarioNome = atual.usuarioNome();
  } else {
    o.usuarioId = c.administrador.id;
    o.usuarioNome = c.administrador.nome;
  }
  // The company comes from the administrator, also when another user is logged in; an empty one
  // becomes the default company.
  o.empresaId =
      c.administrador.empresaId.isEmpty() ? QString(UsuarioRepository::kEmpresaPadrao) : c.administrador.empresaId;
  if (!entidadeTipo.isEmpty()) o.entidadeTipo = entidadeTipo;
  if (!entidadeId.isEmpty()) o.entidadeId = entidadeId;
  detalhes.insert(QStringLiteral("ato"), c.ato);
  // The administrator is always named in the details, since the row's own user may be somebody
  // else.
  detalhes.insert(QStringLiteral("autorizador_id"), c.administrador.id);
  detalhes.insert(QStringLiteral("autorizador_nome"), c.administrador.nome);
  detalhes.insert(QStringLiteral("autorizador_login"), c.administrador.login);
  o.detalhes = std::move(detalhes);
  // The first letter is raised because the act now opens the sentence: "cancelar a venda" is
  // recorded as "Cancelar a venda, liberado pelo administrador" and the name.
  AuditLogRepository().logEvent(evento,
                                QStringLiteral("%1, liberado pelo administrador %2")
                                    .arg(c.ato.left(1).toUpper() + c.ato.mid(1), c.administrador.nome),
                                o);
}

}  // namespace LiberacaoDoAdministrador
