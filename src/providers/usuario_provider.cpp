/*
 * Keeps the user logged in on this terminal and the loaded user list, and ties changes to them to
 * permission checks, audit rows and the login session. tornarAtual is the one place where another
 * user becomes current: selecionarUsuarioDireto goes straight to it, trocarUsuarioLogado after a
 * password check in the background. salvarUsuario runs rights, administrator release and password
 * handling before its transaction, then refreshes the logged-in copy, the permission cache and the
 * list. logout clears the same user, audit context and cache that tornarAtual sets. Listeners
 * learn of new state through changed(), so fields are set before it is emitted.
 */
#include "providers/usuario_provider.h"

#include <QPointer>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/password_security_service.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/cargo_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/autorizacao_supervisor_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/auth/liberacao_do_administrador.h"
#include "services/auth/politica_senha.h"
#include "services/auth/porta_de_senha.h"
#include "services/empresa/empresa_principal.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/usuarios/perfis_acesso_service.h"

// A repository handed in is used as it is; without one, a repository is built here that is given
// the default outbox port. The pointer is tested before it is moved from, so the conditional is
// well defined.
UsuarioProvider::UsuarioProvider(std::shared_ptr<UsuarioRepository> repository, QObject* parent)
    : AppStateHolder(parent),
      repository_(repository ? std::move(repository)
                             : std::make_shared<UsuarioRepository>(nullptr, &SyncOutboxPort::padrao())) {
  // a road that renames the shop's company under this session: its copies follow
  seguidor_ = std::make_unique<EmpresaDaLoja::Seguidor>(this, [this](const QString& antigo, const QString& novo) {
    // Both copies of the company id are compared on their own, because the list may show another
    // company than the user's. With both equal to `antigo` the two are renamed and changed() goes
    // out once; with neither equal nothing is emitted.
    bool mudou = false;
    if (usuarioLogado_ && usuarioLogado_->empresaId == antigo) {
      usuarioLogado_->empresaId = novo;
      mudou = true;
    }
    if (empresaAtualId_ == antigo) {
      empresaAtualId_ = novo;
      mudou = true;
    }
    if (mudou) emit changed();
  });
}

UsuarioProvider::~UsuarioProvider() = default;

// With nobody logged in the answer is false, so callers need no separate login check.
bool UsuarioProvider::podeAcessar(const QString& modulo) const {
  return usuarioLogado_ && usuarioLogado_->temPermissaoModulo(modulo);
}

bool UsuarioProvider::podeAcao(const QString& acao) const {
  return usuarioLogado_ && usuarioLogado_->temPermissaoAcao(acao);
}

// The right is tested first and the popup is built on refusal alone. With nobody logged in the
// right is refused too, and the text then names the user as "Atual". An empty `avisar` is
// accepted: the refusal is returned without a message.
bool UsuarioProvider::verificarOuAvisar(
    const QString& acao, const QString& descricao,
    const std::function<void(const QString& titulo, const QString& mensagem)>& avisar) const {
  if (podeAcao(acao)) return true;
  const QString nome = usuarioLogado_ ? usuarioLogado_->nome : QStringLiteral("Atual");
  if (avisar) {
    avisar(QStringLiteral("Acesso Não Permitido"),
           QStringLiteral("O usuário \"") + nome + QStringLiteral("\" não possui permissão para ") + descricao +
               QStringLiteral(".\nSolicite autorização a um Administrador ou Supervisor."));
  }
  return false;
}

// Announces twice, once with carregando_ raised and once with the result. A failed read is logged
// and not thrown: the earlier list stays in usuarios_ and the flag still comes down.
void UsuarioProvider::carregarUsuarios(const QString& empresaId) {
  carregando_ = true;
  emit changed();
  QString id = empresaId;
  // An id given by the caller is used unchanged. An empty one falls back to the company already
  // shown, then to the logged-in user's, and with neither the empty name makes empresaDaLoja
  // answer with the main company.
  if (id.isEmpty())
    id = empresaDaLoja(!empresaAtualId_.isEmpty() ? empresaAtualId_
                       : usuarioLogado_           ? usuarioLogado_->empresaId
                                                  : QString());
  empresaAtualId_ = id;
  try {
    usuarios_ = repository_->getAll(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[UsuarioProvider] Falha ao carregar usuários: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

namespace {

// A set, so that reordering the profiles on the form, or listing one twice, does not count as a
// change and asks no right.
QSet<QString> idsDosPerfis(const UsuarioModel& u) {
  QSet<QString> ids;
  for (const CargoModel& c : u.roles) ids.insert(c.id);
  return ids;
}

// The stores a user may work in, as a set: their order and ids are the form's, not a change.
QSet<QString> escopos(const UsuarioModel& u) {
  // Each row becomes type, value and A or D. Turning a store from allowed to denied therefore
  // gives a different entry, although its type and value stay the same.
  QSet<QString> r;
  for (const UserScopeModel& e : u.scopes)
    r.insert(UserScopeModel::scopeTypeName(e.scopeType) + u':' + e.scopeValue +
             (e.permitido ? QStringLiteral(":A") : QStringLiteral(":D")));
  // no row is every store, as the "todas" row is
  if (r.isEmpty()) r.insert(UserScopeModel::scopeTypeName(ScopeType::ALL) + QStringLiteral(":*:A"));
  return r;
}

// The effect is part of the entry: a code turned from grant to denial goes from "X:A" to "X:D", so
// the sets differ and the change is noticed. An effect other than DENY counts as a grant.
QSet<QString> excecoes(const UsuarioModel& u) {
  QSet<QString> r;
  for (const UsuarioPermissaoExcecaoModel& e : u.overrides)
    r.insert(e.permissionCode + (e.effect == OverrideEffect::DENY ? QStringLiteral(":D") : QStringLiteral(":A")));
  return r;
}

}  // namespace

// Each part of the record that changes asks its own right of the user logged in now: the
// caller's screen is not trusted to have asked. The acts stay open while the record is written.
// What is handed out is the actor's to give: the codes and ceilings of each profile put on the
// user and each code granted directly; a user's own profiles and exceptions change only by an
// administrator.
std::vector<GuardaDeAcesso::Resultado> UsuarioProvider::exigirDireitosDaGravacao(
    const UsuarioModel& u, const std::optional<UsuarioModel>& guardado) {
  std::vector<GuardaDeAcesso::Resultado> atos;
  // Four is the highest number of calls to `exigir` below: create or edit, disable, profiles,
  // exceptions. A fifth would need a larger reserve, since growing the vector moves its elements
  // and leaves `quem` dangling.
  atos.reserve(4);  // `quem` below is kept by reference
  const auto exigir = [&atos](const QString& codigo, const QString& descricao) -> const GuardaDeAcesso::Resultado& {
    atos.push_back(GuardaDeAcesso::exigir({.codigo = codigo, .descricao = descricao}));
    return atos.back();
  };
  const GuardaDeAcesso::Resultado& quem =
      exigir(guardado ? QStringLiteral("USER_EDIT") : QStringLiteral("USER_CREATE"),
             guardado ? QStringLiteral("alterar usuários") : QStringLiteral("cadastrar usuários"));
  const std::optional<UsuarioModel> ator = quem.usuario;
  // A guard result without a user is handled like an administrator's, so the limits below are not
  // applied to it. This also means that wherever `administrador` is false, `ator` holds a value
  // and can be dereferenced.
  const bool administrador = !ator || ator->isAdmin;
  // Asked in both directions: switching a stored user back on needs the same right as switching
  // one off. A new user has no earlier state to differ from, so one created inactive does not ask
  // it.
  if (guardado && guardado->ativo != u.ativo)
    exigir(QStringLiteral("USER_DISABLE"), QStringLiteral("desativar usuários"));
  // A new user starts from the empty set, so each profile on the form counts as added. With {a, b}
  // stored and {b, c} sent, ROLE_ASSIGN is asked and the ceiling check further down looks at c
  // alone.
  const QSet<QString> perfisAntes = guardado ? idsDosPerfis(*guardado) : QSet<QString>();
  const QSet<QString> perfisDepois = idsDosPerfis(u);
  const bool mudaPerfis = perfisDepois != perfisAntes;
  const bool mudaExcecoes = excecoes(u) != (guardado ? excecoes(*guardado) : QSet<QString>());
  if (mudaPerfis) exigir(QStringLiteral("ROLE_ASSIGN"), QStringLiteral("atribuir perfis de acesso"));
  if (mudaExcecoes) exigir(QStringLiteral("PERMISSION_OVERRIDE"), QStringLiteral("conceder exceções de permissão"));
  if (!administrador) {
    // Applies even to someone who holds ROLE_ASSIGN or PERMISSION_OVERRIDE: those rights reach
    // other users' records, not one's own.
    if (ator->id == u.id && (mudaPerfis || mudaExcecoes))
      throw AppException(
          QStringLiteral("Os seus próprios perfis e exceções de acesso só podem ser alterados por um administrador."),
          GuardaDeAcesso::kCodigoRecusa);
    // a limit its holder lifts limits nothing: one's own stores and counter-only flag, as one's profiles
    if (ator->id == u.id && guardado && (escopos(u) != escopos(*guardado) || u.somentePdv != guardado->somentePdv))
      throw AppException(
          QStringLiteral("As suas próprias filiais e a restrição ao PDV só podem ser alteradas por um administrador."),
          GuardaDeAcesso::kCodigoRecusa);
    // Goes through the added profiles only. Taking a profile away hands nothing out, so
    // ROLE_ASSIGN, asked above, is enough for it.
    for (const QString& perfil : perfisDepois - perfisAntes) {
      if (perfil == QLatin1String("role-admin"))
        throw AppException(QStringLiteral("Somente um administrador pode atribuir o perfil de administrador."),
                           GuardaDeAcesso::kCodigoRecusa);
      // Each added profile is checked by itself, with its codes and its parameters. A profile
      // whose row is not found still goes through the check, with an empty parameter map.
      const std::optional<CargoModel> cargo = CargoRepository().getById(perfil);
      PerfisAcessoService::conferirConcessao(quem, {}, {}, CargoRepository().getPermissionsForRole(perfil), {},
                                             cargo ? cargo->parametros : QVariantMap());
    }
    // Denials are left out of both sets because they give nothing away. The codes granted before
    // are passed separately from those granted now, which lets the check tell a new grant from one
    // that was already there.
    QSet<QString> concedidos;
    for (const UsuarioPermissaoExcecaoModel& e : u.overrides)
      if (e.effect != OverrideEffect::DENY) concedidos.insert(e.permissionCode);
    QSet<QString> jaConcedidos;
    if (guardado)
      for (const UsuarioPermissaoExcecaoModel& e : guardado->overrides)
        if (e.effect != OverrideEffect::DENY) jaConcedidos.insert(e.permissionCode);
    PerfisAcessoService::conferirConcessao(quem, {}, jaConcedidos, concedidos, {}, {});
  }
  // only an administrator makes (or unmakes) an administrator
  if (u.isAdmin != (guardado && guardado->isAdmin) && !administrador)
    throw AppException(QStringLiteral("Somente um administrador pode conceder ou retirar o acesso de administrador."),
                       GuardaDeAcesso::kCodigoRecusa);
  return atos;
}

namespace {

// Another user's password (with nobody logged in, every user is another) or an administrator's
// record, as stored or as it would be written: the acts that hand the shop over.
bool pedeAdministrador(const UsuarioModel& u, const std::optional<UsuarioModel>& guardado, bool novaSenha) {
  // Whoever is logged in is taken from the audit context, not from a provider. For stored users
  // who are not administrators, a new password for someone else gives true and one's own gives
  // false. For a new user the password alone does not count, since there is no stored record;
  // there the administrator flag decides.
  const std::optional<QString> logado = AuditContext::current().usuarioId();
  const bool deOutro = !logado || logado->isEmpty() || *logado != u.id;
  return (guardado && novaSenha && deOutro) || u.isAdmin || (guardado && guardado->isAdmin);
}

}  // namespace

// Gives back either the main company's id or the id of another company row found here. Blanks
// around the name are dropped first. A name that matches no row, and a failed read of the rows,
// both end in the main company, so the result can be written to a user without further checks.
QString UsuarioProvider::empresaDaLoja(const QString& nomeada) const {
  const QString principal = EmpresaPrincipal::id().value_or(UsuarioRepository::kEmpresaPadrao);
  const QString n = nomeada.trimmed();
  if (n.isEmpty() || n == principal) return principal;
  // Reached only when the name is neither empty nor the main company, which spares the usual case
  // a read of the company table.
  try {
    for (const EmpresaModel& e : EmpresaRepository().listarTodas())
      if (e.id == n) return n;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[UsuarioProvider] Falha ao ler as empresas: ") + QString::fromUtf8(e.what()));
  }
  return principal;
}

// The stored record is read again at each call, so the answer can change between asking and
// saving; salvarUsuario repeats the test on its own reading. The leading :: picks the free
// function above, because the plain name would find this member.
bool UsuarioProvider::pedeAdministrador(const UsuarioModel& usuario, bool novaSenha) const {
  return ::pedeAdministrador(usuario, repository_->getById(usuario.id), novaSenha);
}

// Ends by returning true or by throwing; there is no path that returns false. Callers must
// therefore catch, and should not wait for false to show an error.
bool UsuarioProvider::salvarUsuario(const UsuarioModel& usuario, const std::optional<QString>& novaSenha,
                                    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // the rule and the hash before anything is written or announced
  const QString hashNovo = novaSenha ? PoliticaSenha::hashNovaSenha(*novaSenha) : QString();
  // Raised after the password rule has been applied: a password refused there throws with the flag
  // untouched and no changed() sent, so there is nothing to undo.
  carregando_ = true;
  emit changed();
  try {
    // Works on a copy, because the company and the password fields are filled in below. The stored
    // record read next serves as the base for the rights comparison, as the source of the kept
    // password, and as the choice between update and insert.
    UsuarioModel u = usuario;
    const std::optional<UsuarioModel> guardado = repository_->getById(u.id);
    // a new user is the shop's, whichever of the shop's ids the one making it still carries:
    // otherwise the list and the other tills would not find it as the shop's
    if (!guardado)
      u.empresaId = empresaDaLoja(u.empresaId);
    else if (u.empresaId.isEmpty())
      u.empresaId = guardado->empresaId.isEmpty() ? empresaDaLoja() : guardado->empresaId;
    // Runs after the company is settled and before any write. The result needs a named variable
    // although nothing reads it: unnamed, the acts would be destroyed at the end of this
    // statement, ahead of the transaction they have to cover.
    const std::vector<GuardaDeAcesso::Resultado> atos = exigirDireitosDaGravacao(u, guardado);
    std::optional<LiberacaoDoAdministrador::Concedida> liberacao;
    if (::pedeAdministrador(u, guardado, novaSenha.has_value())) {
      // Picks the wording of the release. Changing the password of an ordinary user is described
      // as that; if the user is an administrator, as stored or as sent, the text speaks of an
      // administrator's record even when the password is the only change.
      const bool senhaDeOutro = guardado && novaSenha && !(guardado->isAdmin || u.isAdmin);
      liberacao =
          LiberacaoDoAdministrador::conferir(administrador,
                                             senhaDeOutro ? QStringLiteral("alterar a senha de outro usuário")
                                             : guardado   ? QStringLiteral("alterar o cadastro de um administrador")
                                                          : QStringLiteral("cadastrar um administrador"),
                                             u.empresaId);
    }
    // a password never reaches the row past the rule: without a new one the stored one stays
    if (novaSenha) {
      u.passwordHash = hashNovo;
      u.senha = QString(QLatin1String(""));
    } else if (guardado) {
      // Whatever the caller left in these two fields is overwritten by the stored values, so a
      // password cannot be changed by filling them in on the model.
      u.passwordHash = guardado->passwordHash;
      u.senha = guardado->senha;
    } else {
      // Thrown inside the try, so the handler below lowers the flag; the transaction has not
      // started yet.
      throw AppException(QStringLiteral("Informe a senha do novo usuário."));
    }
    // the record and the administrator's grant are one write
    repository_->database()->transaction([&](DatabaseTransaction& tx) {
      if (guardado)
        repository_->update(u);
      else
        repository_->insert(u);
      // Only the saves that asked for a release write this grant row. The details tell whether a
      // password was changed, not what it is.
      if (liberacao)
        LiberacaoDoAdministrador::registrar(tx, *liberacao, QStringLiteral("USUARIO_LIBERADO_POR_ADMINISTRADOR"),
                                            AuditDetails{{QStringLiteral("usuario_id"), u.id},
                                                         {QStringLiteral("usuario_login"), u.login},
                                                         {QStringLiteral("senha_alterada"), novaSenha.has_value()}},
                                            QStringLiteral("usuario"), u.id);
    });
    // "salvo" is promised by the caller on return: the row must be there
    const std::optional<UsuarioModel> fresco = repository_->getById(u.id);
    if (!fresco) throw AppException(QStringLiteral("O usuário não foi encontrado depois de salvo."));
    // Saving one's own record replaces the logged-in copy with the row just read, so podeAcao and
    // podeAcessar answer by the new rights at once. Cached permissions are dropped after the
    // write, because dropping them earlier would let an old answer be cached again.
    if (usuarioLogado_ && usuarioLogado_->id == u.id) usuarioLogado_ = fresco;
    AutorizacaoService::instance().invalidateCache(u.id);
    // Reloads the company on display, which need not be the saved user's. A failed reading of the
    // list is logged in there and does not make the finished save look failed.
    carregarUsuarios(empresaAtualId_);
  } catch (...) {
    // Without this the screens would stay in the loading state after a refusal. The exception goes
    // on to the caller, who has the message to show.
    carregando_ = false;
    emit changed();
    throw;
  }
  carregando_ = false;
  emit changed();
  return true;
}

// The fields and the audit context come first, so the steps after them already run under the new
// user. Failures in the audit or session steps that arrive as std::exception are logged and do not
// stop the change. changed() is last, so listeners find everything in place.
void UsuarioProvider::tornarAtual(const UsuarioModel& usuario) {
  usuarioLogado_ = usuario;
  empresaAtualId_ = usuario.empresaId;
  const QString filial = usuario.filialId();
  AuditContext::setUsuario(usuario.empresaId.isEmpty() ? std::nullopt : std::optional<QString>(usuario.empresaId),
                           filial.isEmpty() ? std::nullopt : std::optional<QString>(filial), usuario.id, usuario.nome);
  // the company this computer now works for, which audit rows without another carry (and
  // the audit screen of a user without a company shows): the user's, or the main company
  // (as a user saved without a company gets)
  AuditContext::setEmpresaDaInstalacao(!usuario.empresaId.trimmed().isEmpty()
                                           ? usuario.empresaId
                                           : EmpresaPrincipal::id().value_or(UsuarioRepository::kEmpresaPadrao));
  // Without a company there is nothing to give to the user's older audit rows. A failure here
  // leaves those rows as they were and the login goes on.
  if (!usuario.empresaId.trimmed().isEmpty()) {
    try {
      AuditLogRepository().atribuirEmpresaDoUsuario(usuario.id, usuario.empresaId);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[UsuarioProvider] Auditoria antiga sem empresa não atribuída: ") +
                QString::fromUtf8(e.what()));
    }
  }
  AutorizacaoService::instance().invalidateCache(usuario.id);
  try {
    SessionManagerService::instance().iniciarSessao(usuario, filial);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[UsuarioProvider] Sessão de login não iniciada: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

// Asks for no password and makes no check of its own, so the caller must already have established
// who the user is.
void UsuarioProvider::selecionarUsuarioDireto(const UsuarioModel& usuario) { tornarAtual(usuario); }

// The check runs in the background on a copied request; the answer then goes through the identity
// test, the access block, the audit row and tornarAtual, in that order. Until then the previous
// user stays current, and a refusal leaves that user in place.
void UsuarioProvider::trocarUsuarioLogado(const UsuarioModel& usuario, const QString& senha,
                                          std::function<void(bool)> done) {
  // the login's door: the attempt count, the record as stored now (a user deactivated since
  // the list was read is refused) and the audit rows
  PortaDeSenha::Pedido pedido;
  pedido.login = usuario.login;
  pedido.senha = senha;
  pedido.empresaId = usuario.empresaId;
  // The branch is that of the user logged in until now, not of the one coming in; it stays empty
  // when nobody is logged in.
  pedido.filialId = usuarioLogado_ ? usuarioLogado_->filialId() : QString();
  pedido.porta = QStringLiteral("Troca de usuário");
  // Copied now because the audit row names the user being replaced, and usuarioLogado_ may be
  // different by the time the answer arrives.
  const std::optional<UsuarioModel> anterior = usuarioLogado_;
  QPointer<UsuarioProvider> self(this);
  runInBackground<PortaDeSenha::Resultado>(
      this, [pedido] { return PortaDeSenha::conferir(pedido); },
      [self, usuario, anterior, done](PortaDeSenha::Resultado r, std::exception_ptr erro) {
        // A provider destroyed in the meantime ends the exchange here, and `done` is not called.
        if (!self) return;
        // The login is looked up again, so it can lead to another record than the one picked. If
        // u1 was chosen and the login now belongs to u2, the switch is refused even with the right
        // password for u2.
        bool ok = !erro && r.usuario && r.usuario->id == usuario.id;
        if (ok) {
          const QString empresa =
              r.usuario->empresaId.isEmpty() ? UsuarioRepository::kEmpresaPadrao : r.usuario->empresaId;
          // A correct password is not enough: the access block is asked as well, and an exception
          // while asking counts as blocked.
          try {
            ok = !SessionManagerService::instance().verificarBloqueioAcesso(empresa, r.usuario->filialId(),
                                                                            r.usuario->id);
          } catch (...) {
            ok = false;
          }
        }
        // Set before changed() and before `done`, so both can read the reason. A refusal without a
        // text of its own gets kMsgIncorretos, and an accepted switch clears the reason of an
        // earlier one.
        self->ultimaRecusaTroca_ = ok ? QString() : (r.mensagem.isEmpty() ? PortaDeSenha::kMsgIncorretos : r.mensagem);
        if (ok) {
          try {
            // Written before tornarAtual, while the audit context still belongs to the previous
            // user, so the new user and company are named explicitly. A failure to audit is logged
            // and the switch goes on.
            AuditLogEventOptions o;
            o.empresaId = r.usuario->empresaId.isEmpty() ? std::nullopt : std::optional<QString>(r.usuario->empresaId);
            o.usuarioId = r.usuario->id;
            o.usuarioNome = r.usuario->nome;
            o.entidadeTipo = QStringLiteral("usuario");
            o.entidadeId = r.usuario->id;
            o.detalhes = AuditDetails{{QStringLiteral("anterior_id"), anterior ? anterior->id : QString()},
                                      {QStringLiteral("anterior_nome"), anterior ? anterior->nome : QString()}};
            AuditLogRepository().logEvent(QStringLiteral("USER_SWITCH"),
                                          QStringLiteral("Troca de usuário no terminal: ") +
                                              (anterior ? anterior->nome : QStringLiteral("ninguém")) +
                                              QStringLiteral(" → ") + r.usuario->nome,
                                          o);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[UsuarioProvider] Troca de usuário não auditada: ") +
                      QString::fromUtf8(e.what()));
          }
          self->tornarAtual(*r.usuario);
        } else {
          // An accepted switch is announced by tornarAtual; the refused one needs its own signal
          // because the refusal text has changed.
          emit self->changed();
        }
        if (done) done(ok);
      });
}

// Reduces the full record to what the terminal shows. The password fields are not carried over,
// and an empty company or branch stays unset, so readers can test the optional instead of
// comparing with an empty string.
UsuarioDoTerminal UsuarioProvider::paraTerminal(const UsuarioModel& m) {
  UsuarioDoTerminal u;
  u.id = m.id;
  u.nome = m.nome;
  u.login = m.login;
  u.cargo = m.cargoOuPapel();
  u.fotoPath = m.fotoPath;
  if (!m.empresaId.isEmpty()) u.empresaId = m.empresaId;
  if (const QString f = m.filialId(); !f.isEmpty()) u.filialId = f;
  u.ativo = m.ativo;
  u.isAdmin = m.isAdmin;
  u.somentePdv = m.somentePdv;
  u.podeSincronizarOuAdministrar = m.podeSincronizarOuAdministrar();
  return u;
}

std::optional<UsuarioDoTerminal> UsuarioProvider::usuarioDoTerminal() const {
  if (!usuarioLogado_) return std::nullopt;
  return paraTerminal(*usuarioLogado_);
}

QList<UsuarioDoTerminal> UsuarioProvider::usuariosCarregados() const {
  QList<UsuarioDoTerminal> r;
  r.reserve(usuarios_.size());
  for (const UsuarioModel& m : usuarios_) r.append(paraTerminal(m));
  return r;
}

namespace {
// The pointer leads into the list or into the logged-in copy, so it is good only until one of them
// is changed. The list is searched first; the logged-in copy covers a user outside it, for example
// before the first load.
const UsuarioModel* acharUsuario(const QList<UsuarioModel>& lista, const std::optional<UsuarioModel>& logado,
                                 const QString& id) {
  for (const UsuarioModel& m : lista)
    if (m.id == id) return &m;
  if (logado && logado->id == id) return &*logado;
  return nullptr;
}
}  // namespace

bool UsuarioProvider::temPermissaoAcao(const QString& usuarioId, const QString& acao) const {
  const UsuarioModel* m = acharUsuario(usuarios_, usuarioLogado_, usuarioId);
  return m && m->temPermissaoAcao(acao);
}

// Also adds the user found to the loaded list, so that later calls that pass just an id, such as
// trocarParaUsuario and temPermissaoAcao, can find them. Unknown, inactive and unreadable users
// all give nullopt, and changed() is not emitted.
std::optional<UsuarioDoTerminal> UsuarioProvider::usuarioGuardado(const QString& login) {
  std::optional<UsuarioModel> m;
  try {
    m = repository_->getByLogin(login.trimmed());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[UsuarioProvider] Usuário não lido: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  if (!m || !m->ativo) return std::nullopt;
  // An entry with the same id is replaced where it stands, to keep ids unique: with three users
  // loaded, reading one of them leaves three, and reading an outsider makes four.
  for (UsuarioModel& u : usuarios_)
    if (u.id == m->id) {
      u = *m;
      return paraTerminal(*m);
    }
  usuarios_.append(*m);
  return paraTerminal(*m);
}

void UsuarioProvider::trocarParaUsuario(const QString& usuarioId, const QString& senha,
                                        std::function<void(bool)> done) {
  const UsuarioModel* m = acharUsuario(usuarios_, usuarioLogado_, usuarioId);
  if (!m) {
    // An unknown id is answered at once, inside this call, whereas a known one is answered later
    // from the background task. Callers must be ready for both.
    if (done) done(false);
    return;
  }
  // `m` points into the list, which may be reloaded during the check. That does no harm because
  // trocarUsuarioLogado copies the user into its request and its callback before returning.
  trocarUsuarioLogado(*m, senha, std::move(done));
}

void UsuarioProvider::liberarPorSupervisor(const QString& login, const QString& senha,
                                           const std::optional<QString>& acao,
                                           std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) {
  liberarPorSupervisorPara(login, senha, acao, {}, std::move(done));
}

// Has another person approve an act with their own password while the logged-in user stays
// current. The request and the requester are copied, so the background task does not touch this
// object.
void UsuarioProvider::liberarPorSupervisorPara(const QString& login, const QString& senha,
                                               const std::optional<QString>& acao, const AlvoDaLiberacao& alvo,
                                               std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) {
  UsuarioModel solicitante;
  if (usuarioLogado_) solicitante = *usuarioLogado_;
  AutorizacaoSupervisorService::Pedido p;
  p.supervisorLogin = login;
  p.senha = senha;
  // without a named action only an administrator releases (no profile holds this code)
  p.permissaoCodigo = acao.value_or(QStringLiteral("ACESSO_ADMINISTRATIVO"));
  p.operacao = acao.value_or(QStringLiteral("acesso_administrativo"));
  p.motivo = QStringLiteral("Liberação do supervisor no terminal");
  p.documentoId = alvo.documentoId;
  p.valorSolicitado = alvo.valor;
  p.parametroChave = alvo.parametroChave;
  QPointer<UsuarioProvider> self(this);
  runInBackground<SupervisorAuthorizationResult>(
      this, [p, solicitante] { return AutorizacaoSupervisorService::instance().autorizar(p, solicitante); },
      [self, done](SupervisorAuthorizationResult r, std::exception_ptr erro) {
        // Unlike a change of user, the answer is delivered even if the provider is gone, since the
        // approval itself does not depend on it.
        if (!done) return;
        // Three ways to fail: an exception, a refusal, and a success that carries no
        // authorisation. An exception gets a fixed text; the others pass on the service's message.
        if (erro || !r.success || !r.autorizacao) {
          return done(std::nullopt,
                      erro ? QStringLiteral("Não foi possível registrar a autorização. Tente novamente.") : r.message);
        }
        // Id and name come from the authorisation, so they are filled for an approver outside the
        // loaded list too. The other fields are completed only when the list has that user.
        UsuarioDoTerminal aprovador;
        aprovador.id = r.autorizacao->autorizadorId;
        aprovador.nome = r.autorizacao->autorizadorNome;
        if (self)
          for (const UsuarioModel& m : self->usuarios_)
            if (m.id == aprovador.id) aprovador = paraTerminal(m);
        done(aprovador, QString());
      });
}

// The user and the audit context are cleared before the session is closed, so a failure there
// still leaves nobody logged in. The cache is emptied for all users, not just this one, and the
// loaded list is kept.
void UsuarioProvider::logout() {
  usuarioLogado_.reset();
  empresaAtualId_.clear();
  AuditContext::clear();
  AutorizacaoService::instance().invalidateCache();
  try {
    SessionManagerService::instance().encerrarSessao();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[UsuarioProvider] Falha ao encerrar a sessão: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
}

void UsuarioProvider::atualizarFotoPerfil(const QString& fotoPath) {
  if (!usuarioLogado_) return;
  {
    // one's own picture needs no right of the register
    const EscopoDeOperacao propria = EscopoDeOperacao::sistema(QStringLiteral("foto do próprio usuário"));
    // The system scope ends with the block right after this write, so the reading that follows is
    // outside it.
    repository_->updateFoto(usuarioLogado_->id, fotoPath);
  }
  // the screen says "atualizada" on return: the row must hold the new picture
  const std::optional<UsuarioModel> lido = repository_->getById(usuarioLogado_->id);
  if (!lido || lido->fotoPath != (fotoPath.isNull() ? QString() : fotoPath))
    throw AppException(QStringLiteral("A foto de perfil não foi gravada no cadastro do usuário."));
  // A null path means removing the picture and goes through its own flag. Just the picture is
  // taken over from this change; other differences in the row read above do not enter the
  // logged-in copy here.
  usuarioLogado_ = fotoPath.isNull() ? usuarioLogado_->copyWith({.limparFoto = true})
                                     : usuarioLogado_->copyWith({.fotoPath = fotoPath});
  emit changed();
}

std::optional<UsuarioAtualResumo> UsuarioProvider::usuarioAtual() const {
  if (!usuarioLogado_) return std::nullopt;
  UsuarioAtualResumo r;
  r.id = usuarioLogado_->id;
  r.nome = usuarioLogado_->nome;
  if (!usuarioLogado_->empresaId.isEmpty()) r.empresaId = usuarioLogado_->empresaId;
  r.somentePdv = usuarioLogado_->somentePdv;
  return r;
}
