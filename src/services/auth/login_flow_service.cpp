/*
 * Takes a typed login and password to a verdict: signed in, refused with a message, no company set
 * up, a company switch to confirm, or an error. executar finds the user locally, reserves an
 * attempt, checks the stored value, and asks the central server only when that did not accept and
 * the company is not a test one. The active, branch and optional block checks follow, and only
 * then are the company move, hash upgrade and last access written. The attempt must be reserved
 * before the password check and is released once the password is accepted.
 */
#include "services/auth/login_flow_service.h"

#include "core/app_exception.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_pendencias.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/usuario_repository.h"
#include "services/auth/central_server_json_client.h"
#include "services/auth/login_tentativas.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

// The last resort of empresaIdDoContexto, so the id it returns is never empty.
const QString kPadrao = QStringLiteral("empresa-principal");

QString digitos(const QString& t) { return DocumentNormalizer::normalizeCpfCnpj(t); }

// A missing key and a null both give an empty string, which lets primeiro pass on to the next
// candidate. Booleans are spelled out as "true" or "false".
QString texto(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

// Only emptiness is tested, so a value of spaces would win; callers trim first where that matters.
// Every candidate is computed before the call, also those after the one chosen.
QString primeiro(std::initializer_list<QString> valores) {
  for (const QString& v : valores)
    if (!v.isEmpty()) return v;
  return {};
}

// The login "admin", in any case, counts even without the flag. Here this decides only who may use
// the emergency password.
bool ehAdministrador(const UsuarioModel& u) {
  return u.isAdmin || u.login.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

// Without a user the row names only the company and the event. No executor is set, so these rows
// do not belong to the transactions opened in this flow.
void auditar(const QString& evento, const QString& textoEvento, const QString& empresaId,
             const std::optional<UsuarioModel>& u = std::nullopt) {
  AuditLogEventOptions o;
  o.empresaId = empresaId;
  o.entidadeTipo = QStringLiteral("usuario");
  if (u) {
    o.entidadeId = u->id;
    o.usuarioId = u->id;
    o.usuarioNome = u->nome;
  }
  AuditLogRepository().logEvent(evento, textoEvento, o);
}

std::shared_ptr<Database> banco() { return DatabaseHelper::instance().database(); }

// Whether the installation's initial-password file still names this user's password: a seeded
// user whose hash no pull or first load replaced.
bool senhaInicialVale(const std::optional<UsuarioModel>& u) {
  // An unknown user or one not seeded at the first start never has an initial password. On a
  // database other than SQLite there is no local path, and the file is looked for with an empty
  // one.
  if (!u || !UsuariosDoPrimeiroInicio::eh(u->id)) return false;
  auto* local = dynamic_cast<SqliteDatabase*>(banco().get());
  return QFile::exists(InitialPassword::arquivoPara(local ? local->path() : QString()));
}

// Checked when no stored value can be: an unknown login costs what a known one does, so
// the time of the answer does not tell which logins exist. Its password was thrown away.
const QString kHashFicticio = QStringLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$ZjQ2MjE2Yzc4NmFiZTk0Nw==$RlQYgXhdzgNRaH10L6EYaBLfxnyai1xz4LfYAcUPKy4=");

// The cause of a failure in words a store clerk can act on.
QString causaDaFalha(const std::exception& e) {
  const auto* banco = dynamic_cast<const DatabaseException*>(&e);
  if (!banco) {
    // the program's own failures already speak Portuguese
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
    return QStringLiteral("falha inesperada. Os detalhes foram registrados no log de erros.");
  }
  const QString codigo = banco->codigo();
  int sqlite = -1;
  // SQLite's extended codes keep the primary code in the low byte: "SQLITE_776" gives 776 & 0xff =
  // 8, the read-only case. For other databases the value stays -1 and matches none of the tests.
  if (codigo.startsWith(QLatin1String("SQLITE_"))) sqlite = codigo.mid(7).toInt() & 0xff;
  // One code string may come from SQLite, PostgreSQL or MySQL. A code with letters becomes 0 here,
  // and an all-digit PostgreSQL state such as "42501" becomes a number that none of the MySQL
  // tests use, so the three families do not collide.
  const int mysql = codigo.toInt();
  if (sqlite == 8 || sqlite == 3 || codigo == QLatin1String("25006") || codigo == QLatin1String("42501") ||
      mysql == 1290 || mysql == 1142 || mysql == 1044 || mysql == 1045)
    return QStringLiteral("o banco de dados não permite gravação (arquivo somente leitura ou sem permissão).");
  if (sqlite == 5 || sqlite == 6 || codigo == QLatin1String("55P03") || codigo == QLatin1String("40P01") ||
      mysql == 1205 || mysql == 1213)
    return QStringLiteral("o banco de dados está em uso por outro programa. Tente novamente em instantes.");
  if (sqlite == 11 || sqlite == 26 || codigo == QLatin1String("XX001") || codigo == QLatin1String("XX002"))
    return QStringLiteral("o arquivo do banco de dados está danificado.");
  if (sqlite == 13 || codigo == QLatin1String("53100") || mysql == 1114 || mysql == 1021)
    return QStringLiteral("não há espaço livre em disco para gravar no banco de dados.");
  if (sqlite == 10 || sqlite == 14) return QStringLiteral("falha de leitura ou gravação do banco de dados no disco.");
  // PostgreSQL puts its connection failures in class 08, so the prefix covers the whole class.
  if (codigo.startsWith(QLatin1String("08")) || codigo == QLatin1String("57P01") || mysql == 2002 || mysql == 2003 ||
      mysql == 2006 || mysql == 2013)
    return QStringLiteral("não foi possível comunicar com o servidor do banco de dados.");
  return QStringLiteral("falha no banco de dados. Os detalhes foram registrados no log de erros.");
}

// Goes into permissoes_json only for a user created from the central server's answer; a user
// already stored here keeps the permissions they have.
const QString kPermissoesCompletas = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

}  // namespace

// The central server's answer with its alternative field names already settled, so executar deals
// with one form. The user part stays a raw map because it is needed only when a credential is
// stored.
struct LoginFlowService::Online {
  QVariantMap usuario;
  QString empresaId;
  QString cnpjServidor;
  QString razaoSocial;
  QString nomeFantasia;
  QString token;
};

LoginFlowService::LoginFlowService() = default;

QString LoginFlowService::empresaIdDoContexto(const Contexto& ctx) {
  // The order matters: the attempt count, the audit and the stored rows all use this id. With a
  // blank main id and tenant "t1" the result is "t1"; with neither, the CNPJ digits serve.
  return primeiro({ctx.empresaPrincipalId.trimmed(), ctx.tenantId.trimmed(), ctx.cnpjDigitos, kPadrao});
}

bool LoginFlowService::decidirModoPdv(const UsuarioModel& u, bool modoPdvCaixa) {
  // The user's own restriction or the terminal's setting is enough, whatever the role.
  if (u.somentePdv || modoPdvCaixa) return true;
  if (!u.podeSincronizarOuAdministrar()) return true;
  const QString cargo = u.cargo.toLower();
  // The role is free text, so a part of it decides: "Operador de Caixa" and "Caixa 2" both open
  // the sales screen, even for a user who may administer.
  return cargo.contains(QStringLiteral("operador")) || cargo.contains(QStringLiteral("caixa"));
}

// The full technical text goes to the log and the user sees only the cause in plain words.
QString LoginFlowService::mensagemDeErro(const std::exception& e) {
  Log::error(QStringLiteral("[LOGIN] Falha ao realizar login: ") + QString::fromUtf8(e.what()));
  return QStringLiteral("Erro ao realizar login: ") + causaDaFalha(e);
}

// Three outcomes to tell apart: an exception when the request itself failed, none when the server
// answered without accepting the user, and a filled Online when it accepted.
std::optional<LoginFlowService::Online> LoginFlowService::autenticarOnline(const QString& login, const QString& senha,
                                                                           const Contexto& ctx) const {
  CentralServerJsonClient::Opcoes op;
  op.timeoutMs = timeoutMs_;
  op.caFile = caFile_;
  const auto r = CentralServerJsonClient::post(
      CentralServerJsonClient::baseUrl(ctx.baseUrl) + QStringLiteral("/api/company/auth-admin"),
      {{QStringLiteral("cnpj"), ctx.cnpjDigitos},
       {QStringLiteral("tenant_id"), empresaIdDoContexto(ctx)},
       {QStringLiteral("usuario"), login},
       {QStringLiteral("senha"), senha}},
      op);
  if (!r.ok()) throw std::runtime_error(r.erro.toStdString());
  const QVariant usuario = r.corpo.value(QStringLiteral("usuario"));
  // A success without a user object counts as a refusal, since there would be nothing to store.
  if (!r.sucesso() || usuario.typeId() != QMetaType::QVariantMap) return std::nullopt;
  Online o;
  o.usuario = usuario.toMap();
  const QVariantMap e = r.corpo.value(QStringLiteral("empresa")).toMap();
  o.empresaId = primeiro({texto(e, "id"), texto(e, "code"), empresaIdDoContexto(ctx)});
  // Reduced to the same normalised form as the context's CNPJ, because executar compares the two.
  // When the answer names no document, the context's own is used and the user is not taken for
  // another company's.
  o.cnpjServidor = digitos(primeiro({texto(e, "document"), texto(e, "documento"), ctx.cnpjDigitos}));
  o.razaoSocial = primeiro({texto(e, "name"), texto(e, "razao_social")});
  o.nomeFantasia = primeiro({texto(e, "display_name"), texto(e, "nome_fantasia"), o.razaoSocial});
  o.token = primeiro({texto(e, "api_token"), texto(e, "empresa_token")});
  return o;
}

// trocaEmpresaAplicada tells that the switch to the other company was already confirmed and
// applied. The call then goes on to store the credential and does not ask again.
LoginFlowService::Resultado LoginFlowService::executar(const QString& loginDigitado, const QString& senhaDigitada,
                                                       const Contexto& ctx, bool trocaEmpresaAplicada) const {
  Resultado res;
  if (!ctx.temEmpresa) {
    res.tipo = Tipo::semEmpresa;
    return res;
  }
  // Measured on the raw text, before any trimming, look-up or hashing, so oversized input costs no
  // slow password check and takes no place in the attempt count.
  if (loginDigitado.size() > kTamanhoMaximo || senhaDigitada.size() > kTamanhoMaximo) {
    res.mensagem = kMsgIncorretos;
    return res;
  }
  const QString login = loginDigitado.trimmed();
  // Spaces around the password are dropped here, and every later check and hash uses this trimmed
  // form.
  const QString senha = senhaDigitada.trimmed();
  if (login.isEmpty()) {
    res.mensagem = QStringLiteral("Por favor, digite seu usuário.");
    res.focarLogin = true;
    return res;
  }
  if (senha.isEmpty()) {
    res.mensagem = QStringLiteral("Por favor, digite sua senha.");
    res.focarSenha = true;
    return res;
  }

  try {
    const QString empresaId = empresaIdDoContexto(ctx);
    // a shop with an administrator of its own keeps no first-start user open, whichever road
    // brought it here
    if (!ctx.empresaTeste) UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*banco());
    UsuarioRepository repo(banco());
    // the look-up only reads: nothing of a user changes before its password is accepted
    bool deOutraEmpresa = false;
    std::optional<UsuarioModel> usuario =
        repo.getByLoginNoContextoEmpresa(ctx.cnpjDigitos, empresaId, login, ctx.tenantId, &deOutraEmpresa);
    // A test company also accepts a login found without regard to the company.
    if (!usuario && ctx.empresaTeste) usuario = repo.getByLogin(login);
    const LoginTentativas tentativas(banco(), limiteTentativas_, bloqueioSegundos_);
    // what the audit may name: a stored login, never the typed text of an unknown one
    const QString loginAuditado =
        usuario ? usuario->login : QStringLiteral("(hash do login digitado: %1)").arg(tentativas.hashCurto(login));

    // the attempt takes its place in the count before the slow check
    const QString chaveTentativas = tentativas.chave(empresaId, login);
    // The key joins the company and the typed login, so unknown logins are counted too. Once
    // blocked, even the right password is not looked at.
    if (!tentativas.reservar(chaveTentativas)) {
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_ATTEMPTS"),
              QStringLiteral("Login bloqueado por excesso de tentativas: ") + loginAuditado, empresaId, usuario);
      // The block may run out between the refusal and this question; the floor of 1 keeps the
      // message from announcing zero seconds.
      res.mensagem =
          LoginTentativas::mensagemBloqueio(std::max<qint64>(1, tentativas.segundosDeBloqueio(chaveTentativas)));
      return res;
    }

    auto& pss = PasswordSecurityService::instance();
    bool aceita = false;
    bool pelaEmergencia = false;
    bool peloServidor = false;  // the server's answer already stored a fresh hash
    // Stays empty for an unknown user. It is read again below to choose the dummy check, to see
    // whether the central may supply a credential and to decide on the hash upgrade.
    QString armazenada;
    if (usuario) {
      // Older rows keep the password in senha; it is used only when password_hash is empty.
      armazenada = usuario->passwordHash.isEmpty() ? usuario->senha : usuario->passwordHash;
      // A blank emergency value switches this road off. When set, it opens test companies and
      // administrators, never an ordinary user of a real company.
      const bool emergenciaVale =
          !ctx.senhaEmergencia.trimmed().isEmpty() && (ctx.empresaTeste || ehAdministrador(*usuario));
      if (emergenciaVale && pss.verifyPassword(senha, ctx.senhaEmergencia)) {
        aceita = pelaEmergencia = true;  // the user's own stored value stays as it is
      } else if (!armazenada.trimmed().isEmpty()) {
        aceita = pss.verifyPassword(senha, armazenada);
      }
    }
    // without an Argon2id value to check, the dummy one costs the same time
    if (!aceita && !armazenada.trimmed().startsWith(QLatin1String("$argon2id$")))
      pss.verifyPassword(senha, kHashFicticio);

    // the central speaks only for a credential this till lacks: a stored password here (one changed
    // here included) is the one that holds here, whatever the central still accepts
    const bool semCredencialAqui = !usuario || armazenada.trimmed().isEmpty();
    // The server is asked even when a password is stored here, because its answer may show that
    // the user belongs to another company. Whether that answer can sign the user in is decided
    // further down.
    if ((!usuario || !aceita) && !ctx.empresaTeste) {
      try {
        if (auto online = autenticarOnline(login, senha, ctx)) {
          const bool outraEmpresa = !online->cnpjServidor.isEmpty() && online->cnpjServidor != ctx.cnpjDigitos;
          // This test comes before anything is stored, so a user of another company leaves no row
          // here until the switch is confirmed.
          if (outraEmpresa && !trocaEmpresaAplicada) {
            // another company's user: never wipe local data without asking, and never
            // while changes wait to be sent
            const qint64 pendentes = SyncPendencias::contarNaoEnviadas(*banco());  // dead letters included
            if (pendentes > 0) {
              res.mensagem = QStringLiteral(
                  "Este usuário pertence a outra empresa no servidor e há alterações deste terminal ainda não "
                  "enviadas. Sincronize os dados antes de trocar de empresa.");
              auditar(QStringLiteral("USER_LOGIN_FAILED"),
                      QStringLiteral("Troca de empresa recusada: alterações locais pendentes"), empresaId, usuario);
              return res;
            }
            // Nothing is changed yet: the caller gets the new company's data to show and apply.
            // The display name falls back to the CNPJ so that the question always names something.
            res.tipo = Tipo::confirmarTrocaEmpresa;
            res.nomeNovaEmpresa = online->nomeFantasia.isEmpty() ? online->cnpjServidor : online->nomeFantasia;
            res.novaEmpresa.insert(QStringLiteral("cnpj_cpf"), online->cnpjServidor);
            // Optional values are left out when empty, so applying this map cannot blank them.
            if (!online->razaoSocial.isEmpty())
              res.novaEmpresa.insert(QStringLiteral("razao_social"), online->razaoSocial);
            if (!online->nomeFantasia.isEmpty())
              res.novaEmpresa.insert(QStringLiteral("nome_fantasia"), online->nomeFantasia);
            res.novaEmpresa.insert(QStringLiteral("saas_tenant_id"), online->empresaId);
            if (!online->token.isEmpty()) res.novaEmpresa.insert(QStringLiteral("saas_api_token"), online->token);
            return res;
          }
          // The password typed was refused by the stored value here, so the user stays refused
          // although the server said yes.
          if (!semCredencialAqui) {
            Log::info(
                QStringLiteral("[LOGIN] O servidor central aceitou outra senha para um usuário com senha "
                               "guardada neste computador: vale a daqui."));
          } else {
            const QVariantMap& su = online->usuario;
            const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
            // Role, e-mail and name reach the database only when the row is new; for an existing
            // one the update below touches the password columns and the timestamp.
            const QString role =
                primeiro({texto(su, "role"), usuario ? usuario->cargo : QString(), QStringLiteral("Administrador")});
            const QVariant isAdminV = su.value(QStringLiteral("is_admin"));
            // A number or text in is_admin does not count, only a boolean true. A role containing
            // ADMIN in any case is enough by itself, so "Administradora" gives true.
            const bool isAdmin = (isAdminV.typeId() == QMetaType::Bool && isAdminV.toBool()) ||
                                 role.toUpper().contains(QStringLiteral("ADMIN"));
            const QString email =
                primeiro({texto(su, "email"), usuario ? usuario->email : QString()}).trimmed().toLower();
            const QString nome = primeiro(
                {texto(su, "name"), texto(su, "nome"), texto(su, "login"), usuario ? usuario->nome : QString(), login});
            // Hashed before the transaction opens, so the slow derivation does not hold it.
            const QString hash = pss.hashPassword(senha);
            // the login's own record of who entered: nobody acts yet
            const EscopoDeOperacao entrada = EscopoDeOperacao::sistema(QStringLiteral("login"));
            auto db = banco();
            // every row holding the login, whatever its company, deleted ones too: the credential
            // lands only on this company's live row that holds none, or on a new row
            const DbRows existentes = db->rawQuery(
                QStringLiteral("SELECT id, empresa_id, deletado_em FROM usuarios WHERE LOWER(TRIM(login)) = ?"),
                {login.toLower()});
            QString gravadoId;
            QString loginGravado = login.toLower();
            QString nomeGravado = nome;
            const bool novo = existentes.isEmpty();
            if (!novo) {
              const DbRow& r = existentes.first();
              const QString empresaDaLinha = r.value(QStringLiteral("empresa_id")).toString().trimmed();
              // The row may carry no company, this till's id for the shop or the central's id for
              // it; all three mean the same shop.
              const bool destaEmpresa =
                  empresaDaLinha.isEmpty() || empresaDaLinha == empresaId || empresaDaLinha == online->empresaId;
              // The row must be the only one with this login, the same one the look-up found, live
              // and of this shop. With two rows for "ana", one of them deleted, the size is 2 and
              // nothing is written. The exception ends in the catch below, so the login is
              // refused.
              if (existentes.size() != 1 || !usuario || usuario->id != r.value(QStringLiteral("id")).toString() ||
                  deOutraEmpresa || !destaEmpresa || !r.value(QStringLiteral("deletado_em")).isNull())
                throw AppException(QStringLiteral("O login já pertence a outro cadastro neste computador."));
              gravadoId = usuario->id;
              loginGravado = usuario->login;
              nomeGravado = usuario->nome;
            } else {
              // The server's id is kept when it sends one; otherwise the row gets a fresh UUID.
              gravadoId = primeiro({texto(su, "id"), QUuid::createUuid().toString(QUuid::WithoutBraces)});
            }
            // The credential and its audit row are written together, so neither is left without
            // the other.
            db->transaction([&](DatabaseTransaction& tx) {
              if (!novo) {
                // cargo and administrator stay as this till holds them: the answer brings a password
                tx.update(QStringLiteral("usuarios"),
                          {{QStringLiteral("senha"), QString()},
                           {QStringLiteral("password_hash"), hash},
                           {QStringLiteral("atualizado_em"), agora}},
                          QStringLiteral("id = ? AND deletado_em IS NULL"), {gravadoId});
              } else {
                // a plain insert: a row of that id under another login is never replaced
                tx.insert(QStringLiteral("usuarios"),
                          {{QStringLiteral("id"), gravadoId},
                           // the shop's id on this till, not the central's name for it
                           {QStringLiteral("empresa_id"), empresaId},
                           {QStringLiteral("nome"), nome},
                           {QStringLiteral("login"), loginGravado},
                           {QStringLiteral("senha"), QString()},
                           {QStringLiteral("email"), email.isEmpty() ? QVariant() : QVariant(email)},
                           {QStringLiteral("password_hash"), hash},
                           {QStringLiteral("cargo"), role},
                           {QStringLiteral("ativo"), 1},
                           {QStringLiteral("is_admin"), isAdmin ? 1 : 0},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("criado_em"), agora},
                           {QStringLiteral("permissoes_json"), kPermissoesCompletas}});
              }
              AuditLogEventOptions o;
              o.empresaId = empresaId;
              o.entidadeTipo = QStringLiteral("usuario");
              o.entidadeId = gravadoId;
              o.usuarioId = gravadoId;
              o.usuarioNome = nomeGravado;
              o.detalhes = AuditDetails{{QStringLiteral("usuario_login"), loginGravado},
                                        {QStringLiteral("origem"), QStringLiteral("servidor central")},
                                        {QStringLiteral("usuario_novo"), novo}};
              // Ties the audit row to this transaction; without it the row could outlive a
              // rollback.
              o.executor = &tx;
              AuditLogRepository().logEvent(QStringLiteral("USUARIO_CREDENCIAL_DA_CENTRAL"),
                                            QStringLiteral("Credencial de ") + loginGravado +
                                                QStringLiteral(" gravada da resposta do servidor central"),
                                            o);
            });
            // an administrator holds the profile from this write on, not from the database's next open
            if (novo && isAdmin) DatabaseMigrations::vincularAdministradores(*db, gravadoId);
            // Read back so that the checks below judge the row as stored, its id and links
            // included. deOutraEmpresa is asked again because the first answer belonged to the
            // earlier look-up.
            usuario = repo.getByLoginNoContextoEmpresa(online->cnpjServidor, empresaId, login, online->empresaId,
                                                       &deOutraEmpresa);
            // peloServidor also keeps the upgrade below from hashing the same password a second
            // time.
            aceita = peloServidor = usuario.has_value();
          }
        }
      } catch (const std::exception& e) {
        // An unreachable server or a failed write does not stop the flow. Nothing was accepted at
        // this point, so it continues to the ordinary refusal.
        Log::warn(QStringLiteral("[LOGIN] Falha no fallback de autenticação online: ") + QString::fromUtf8(e.what()));
      }
    }

    if (!usuario || !aceita) {
      // The audit tells a wrong password from an unknown login; the message shown to the user does
      // not.
      auditar(QStringLiteral("USER_LOGIN_FAILED"),
              usuario ? QStringLiteral("Senha incorreta digitada")
                      : QStringLiteral("Usuário inexistente nesta empresa ") + loginAuditado,
              empresaId, usuario);
      // Asked after the failed check because this very attempt may have brought the block.
      const qint64 resta = tentativas.segundosDeBloqueio(chaveTentativas);
      // A block comes first. The paired terminal's wording is withheld while the initial-password
      // file still applies to this user, who then gets the plain message.
      res.mensagem = resta > 0                                           ? LoginTentativas::mensagemBloqueio(resta)
                     : ctx.terminalPareado && !senhaInicialVale(usuario) ? kMsgIncorretosPareado
                                                                         : kMsgIncorretos;
      return res;
    }
    try {
      // Failing to clear the count is only logged: a right password is not refused for it.
      tentativas.liberar(chaveTentativas);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[SECURITY] Aviso ao zerar tentativas de login: ") + QString::fromUtf8(e.what()));
    }

    // a user still in another company answers for that company until the login succeeds
    const QString empresaUsuario = (usuario->empresaId.isEmpty() || deOutraEmpresa) ? empresaId : usuario->empresaId;
    if (!usuario->ativo) {
      // administrators included: an inactive account stays closed until someone reactivates it
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_INACTIVE"), QStringLiteral("Tentativa de login de usuário inativo"),
              usuario->empresaId.isEmpty() ? empresaId : usuario->empresaId, usuario);
      res.mensagem = QStringLiteral("Este usuário está inativo no sistema.");
      return res;
    }
    // Applies only to users tied to branches, and only when the context names one; with a blank
    // filialId there is no branch to compare.
    if (usuario->temRestricaoFilial() && !ctx.filialId.trimmed().isEmpty() &&
        !usuario->podeAcessarFilial(ctx.filialId.trimmed())) {
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_BRANCH_SCOPE"),
              QStringLiteral("Usuário sem permissão para operar na filial ") + ctx.filialId.trimmed(), empresaUsuario,
              usuario);
      res.mensagem = QStringLiteral("Usuário sem permissão para operar nesta filial.");
      return res;
    }
    // An optional check supplied from outside. Its text becomes the message as it is, and it runs
    // before the transaction below, so a blocked user is neither moved nor given a new last
    // access.
    if (verificarBloqueio_) {
      if (auto bloqueio = verificarBloqueio_(*usuario)) {
        res.mensagem = *bloqueio;
        return res;
      }
    }

    // Accepted: what the login writes on the user's row happens here, together: the move
    // into this company and the upgrade of a weak stored form to Argon2id.
    const bool mover = deOutraEmpresa && usuario->empresaId != empresaId;
    QString novoHash;
    // A password accepted through the emergency value is not the user's own, and hashing it would
    // overwrite theirs. Otherwise a weak hash, a leftover senha or an empty password_hash each
    // call for a new one: a row with only senha filled gets a hash and loses the old value.
    if (!pelaEmergencia && !peloServidor && !armazenada.isEmpty() &&
        (pss.needsRehash(armazenada) || !usuario->senha.isEmpty() || usuario->passwordHash.isEmpty())) {
      try {
        // The password was already accepted, so a hashing failure leaves novoHash empty and the
        // old stored form in place.
        novoHash = pss.hashPassword(senha);
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[SECURITY] Aviso ao atualizar hash: ") + QString::fromUtf8(e.what()));
      }
    }
    {
      const QDateTime agora = QDateTime::currentDateTime();
      // Held in a named variable so that it lives until the transaction below is done; a temporary
      // would end at once.
      const EscopoDeOperacao entrada = EscopoDeOperacao::sistema(QStringLiteral("login"));
      try {
        // One transaction for all three changes: a failure in any of them leaves the row as it
        // was.
        banco()->transaction([&](DatabaseTransaction& tx) {
          if (mover) UsuarioRepository::moverParaEmpresa(tx, usuario->id, empresaId);
          // "Último acesso" on the users' screen reads this
          QVariantMap colunas{{QStringLiteral("ultimo_acesso"), DateFormatter::toIsoString(agora)}};
          // Both columns change together: the new hash goes in and the older form is emptied.
          if (!novoHash.isEmpty()) {
            colunas.insert(QStringLiteral("password_hash"), novoHash);
            colunas.insert(QStringLiteral("senha"), QString());
          }
          tx.update(QStringLiteral("usuarios"), colunas, QStringLiteral("id = ?"), {usuario->id});
        });
        // Reached only after the transaction succeeded, so the user handed back shows the last
        // access that was really stored.
        usuario->ultimoAcesso = agora;
        if (!novoHash.isEmpty())
          Log::info(QStringLiteral("[SECURITY] Credencial do usuário ") + usuario->login +
                    QStringLiteral(" atualizada para Argon2id."));
      } catch (const std::exception& e) {
        // the user still logs in; the move and the upgrade are tried again next time
        Log::warn(QStringLiteral("[LOGIN] Aviso ao registrar o login do usuário: ") + QString::fromUtf8(e.what()));
      }
    }
    if (mover) usuario->empresaId = empresaId;
    auditar(QStringLiteral("USER_LOGIN"), QStringLiteral("Login efetuado com sucesso"), empresaUsuario, usuario);
    // Set last, so an exception in any step before it cannot leave a result marked as a success.
    res.tipo = Tipo::sucesso;
    res.usuario = usuario;
    return res;
  } catch (const std::exception& e) {
    // Failures outside the online step end here, such as a database that cannot be read, and reach
    // the caller as a result instead of an exception.
    res.tipo = Tipo::erro;
    res.mensagem = mensagemDeErro(e);
    return res;
  }
}
