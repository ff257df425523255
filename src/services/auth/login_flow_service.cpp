#include "services/auth/login_flow_service.h"

#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/security/password_security_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/usuario_repository.h"
#include "services/auth/central_server_json_client.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kPadrao = QStringLiteral("empresa-principal");

QString digitos(const QString& t) { return DocumentNormalizer::normalizeCpfCnpj(t); }

QString texto(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

QString primeiro(std::initializer_list<QString> valores) {
  for (const QString& v : valores)
    if (!v.isEmpty()) return v;
  return {};
}

bool ehAdministrador(const UsuarioModel& u) {
  return u.isAdmin || u.login.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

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

void garantirTabelaTentativas(Database& db) {
  // the login's own lock; usuarios.bloqueado_ate is the administrator's lock-out, which
  // the permission check applies to running sessions too
  db.execute(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS login_tentativas (chave TEXT PRIMARY KEY, falhas INTEGER NOT NULL DEFAULT 0, "
      "bloqueado_ate TEXT, atualizado_em TEXT)"));
}

const QString kPermissoesCompletas = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

}  // namespace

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
  return primeiro({ctx.empresaPrincipalId.trimmed(), ctx.tenantId.trimmed(), ctx.cnpjDigitos, kPadrao});
}

bool LoginFlowService::decidirModoPdv(const UsuarioModel& u, bool modoPdvCaixa) {
  if (u.somentePdv || modoPdvCaixa) return true;
  if (!u.podeSincronizarOuAdministrar()) return true;
  const QString cargo = u.cargo.toLower();
  return cargo.contains(QStringLiteral("operador")) || cargo.contains(QStringLiteral("caixa"));
}

std::optional<QString> LoginFlowService::bloqueioAtivo(const QString& chave) const {
  auto db = banco();
  garantirTabelaTentativas(*db);
  const DbRows rows =
      db->rawQuery(QStringLiteral("SELECT bloqueado_ate FROM login_tentativas WHERE chave = ?"), {chave});
  if (rows.isEmpty()) return std::nullopt;
  const QDateTime ate =
      QDateTime::fromString(rows.first().value(QStringLiteral("bloqueado_ate")).toString(), Qt::ISODate);
  const qint64 resta = ate.isValid() ? QDateTime::currentDateTimeUtc().secsTo(ate) : 0;
  if (resta <= 0) return std::nullopt;
  const qint64 minutos = (resta + 59) / 60;
  return QStringLiteral("Muitas tentativas de login sem sucesso. Tente novamente em %1 %2.")
      .arg(minutos)
      .arg(minutos == 1 ? QStringLiteral("minuto") : QStringLiteral("minutos"));
}

void LoginFlowService::registrarFalha(const QString& chave, const std::optional<UsuarioModel>& u) const {
  try {
    auto db = banco();
    garantirTabelaTentativas(*db);
    db->transaction([&](DatabaseTransaction& tx) {
      const DbRows rows =
          tx.rawQuery(QStringLiteral("SELECT falhas, bloqueado_ate FROM login_tentativas WHERE chave = ?"), {chave});
      int falhas = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("falhas")).toInt();
      // a lock that ran out starts a fresh count
      const QString ateTexto =
          rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("bloqueado_ate")).toString();
      if (!ateTexto.isEmpty()) falhas = 0;
      ++falhas;
      const QDateTime agora = QDateTime::currentDateTimeUtc();
      QVariant ate;
      if (falhas >= limiteTentativas_) ate = DateFormatter::toIsoString(agora.addSecs(bloqueioSegundos_));
      tx.insert(QStringLiteral("login_tentativas"),
                {{QStringLiteral("chave"), chave},
                 {QStringLiteral("falhas"), ate.isValid() ? 0 : falhas},
                 {QStringLiteral("bloqueado_ate"), ate},
                 {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(agora)}},
                ConflictAlgorithm::Replace);
      if (u)
        tx.rawUpdate(QStringLiteral("UPDATE usuarios SET tentativas_login_falhas = ? WHERE id = ?"),
                     {ate.isValid() ? limiteTentativas_ : falhas, u->id});
      if (ate.isValid())
        Log::warn(QStringLiteral("[SECURITY] Login bloqueado temporariamente após tentativas sem sucesso."));
    });
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SECURITY] Aviso ao contar tentativa de login: ") + QString::fromUtf8(e.what()));
  }
}

void LoginFlowService::limparFalhas(const QString& chave, const UsuarioModel& u) const {
  try {
    auto db = banco();
    db->rawUpdate(QStringLiteral("DELETE FROM login_tentativas WHERE chave = ?"), {chave});
    db->rawUpdate(QStringLiteral("UPDATE usuarios SET tentativas_login_falhas = 0 WHERE id = ? AND "
                                 "COALESCE(tentativas_login_falhas, 0) <> 0"),
                  {u.id});
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SECURITY] Aviso ao zerar tentativas de login: ") + QString::fromUtf8(e.what()));
  }
}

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
  if (!r.sucesso() || usuario.typeId() != QMetaType::QVariantMap) return std::nullopt;
  Online o;
  o.usuario = usuario.toMap();
  const QVariantMap e = r.corpo.value(QStringLiteral("empresa")).toMap();
  o.empresaId = primeiro({texto(e, "id"), texto(e, "code"), empresaIdDoContexto(ctx)});
  o.cnpjServidor = digitos(primeiro({texto(e, "document"), texto(e, "documento"), ctx.cnpjDigitos}));
  o.razaoSocial = primeiro({texto(e, "name"), texto(e, "razao_social")});
  o.nomeFantasia = primeiro({texto(e, "display_name"), texto(e, "nome_fantasia"), o.razaoSocial});
  o.token = primeiro({texto(e, "api_token"), texto(e, "empresa_token")});
  return o;
}

LoginFlowService::Resultado LoginFlowService::executar(const QString& loginDigitado, const QString& senhaDigitada,
                                                       const Contexto& ctx, bool trocaEmpresaAplicada) const {
  Resultado res;
  if (!ctx.temEmpresa) {
    res.tipo = Tipo::semEmpresa;
    return res;
  }
  const QString login = loginDigitado.trimmed();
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
    const QString chaveTentativas = empresaId + QLatin1Char('|') + login.toLower();
    if (auto msg = bloqueioAtivo(chaveTentativas)) {
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_ATTEMPTS"),
              QStringLiteral("Login bloqueado por excesso de tentativas: ") + login, empresaId);
      res.mensagem = *msg;
      return res;
    }

    UsuarioRepository repo(banco());
    std::optional<UsuarioModel> usuario =
        repo.getByLoginNoContextoEmpresa(ctx.cnpjDigitos, empresaId, login, ctx.tenantId);
    if (!usuario && ctx.empresaTeste) usuario = repo.getByLogin(login);

    auto& pss = PasswordSecurityService::instance();
    bool aceita = false;
    if (usuario) {
      const QString armazenada = usuario->passwordHash.isEmpty() ? usuario->senha : usuario->passwordHash;
      const bool emergenciaVale =
          !ctx.senhaEmergencia.trimmed().isEmpty() && (ctx.empresaTeste || ehAdministrador(*usuario));
      if (emergenciaVale && pss.verifyPassword(senha, ctx.senhaEmergencia)) {
        aceita = true;  // the user's own stored value stays as it is
      } else if (!armazenada.trimmed().isEmpty() && pss.verifyPassword(senha, armazenada)) {
        aceita = true;
        // upgrade weak forms (and legacy plain columns) to the Argon2id form
        if (pss.needsRehash(armazenada) || !usuario->senha.isEmpty() || usuario->passwordHash.isEmpty()) {
          try {
            repo.updateSenha(usuario->id, pss.hashPassword(senha));
            Log::info(QStringLiteral("[SECURITY] Credencial do usuário ") + usuario->login +
                      QStringLiteral(" atualizada para Argon2id."));
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[SECURITY] Aviso ao atualizar hash: ") + QString::fromUtf8(e.what()));
          }
        }
      }
    }

    if ((!usuario || !aceita) && !ctx.empresaTeste) {
      try {
        if (auto online = autenticarOnline(login, senha, ctx)) {
          const bool outraEmpresa = !online->cnpjServidor.isEmpty() && online->cnpjServidor != ctx.cnpjDigitos;
          if (outraEmpresa && !trocaEmpresaAplicada) {
            // another company's user: never wipe local data without asking, and never
            // while changes wait to be sent
            const DbRows pend = banco()->rawQuery(
                QStringLiteral("SELECT COUNT(*) AS total FROM sync_outbox WHERE synced_at IS NULL AND "
                               "UPPER(COALESCE(status, '')) NOT IN ('SYNCED', 'DONE', 'COMPLETED')"));
            const int pendentes = pend.isEmpty() ? 0 : pend.first().value(QStringLiteral("total")).toInt();
            if (pendentes > 0) {
              res.mensagem = QStringLiteral(
                  "Este usuário pertence a outra empresa no servidor e há alterações deste terminal ainda não "
                  "enviadas. Sincronize os dados antes de trocar de empresa.");
              auditar(QStringLiteral("USER_LOGIN_FAILED"),
                      QStringLiteral("Troca de empresa recusada: alterações locais pendentes"), empresaId, usuario);
              return res;
            }
            res.tipo = Tipo::confirmarTrocaEmpresa;
            res.nomeNovaEmpresa = online->nomeFantasia.isEmpty() ? online->cnpjServidor : online->nomeFantasia;
            res.novaEmpresa.insert(QStringLiteral("cnpj_cpf"), online->cnpjServidor);
            if (!online->razaoSocial.isEmpty())
              res.novaEmpresa.insert(QStringLiteral("razao_social"), online->razaoSocial);
            if (!online->nomeFantasia.isEmpty())
              res.novaEmpresa.insert(QStringLiteral("nome_fantasia"), online->nomeFantasia);
            res.novaEmpresa.insert(QStringLiteral("saas_tenant_id"), online->empresaId);
            if (!online->token.isEmpty()) res.novaEmpresa.insert(QStringLiteral("saas_api_token"), online->token);
            return res;
          }
          const QVariantMap& su = online->usuario;
          const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
          const QString role =
              primeiro({texto(su, "role"), usuario ? usuario->cargo : QString(), QStringLiteral("Administrador")});
          const QVariant isAdminV = su.value(QStringLiteral("is_admin"));
          const bool isAdmin = (isAdminV.typeId() == QMetaType::Bool && isAdminV.toBool()) ||
                               role.toUpper().contains(QStringLiteral("ADMIN"));
          const QString email =
              primeiro({texto(su, "email"), usuario ? usuario->email : QString()}).trimmed().toLower();
          const QString nome = primeiro(
              {texto(su, "name"), texto(su, "nome"), texto(su, "login"), usuario ? usuario->nome : QString(), login});
          const QString hash = pss.hashPassword(senha);
          auto db = banco();
          const DbRows existentes = db->rawQuery(
              QStringLiteral("SELECT id FROM usuarios WHERE LOWER(TRIM(login)) = ? LIMIT 1"), {login.toLower()});
          if (!existentes.isEmpty()) {
            db->update(QStringLiteral("usuarios"),
                       {{QStringLiteral("empresa_id"), online->empresaId},
                        {QStringLiteral("nome"), nome},
                        {QStringLiteral("senha"), QString()},
                        {QStringLiteral("password_hash"), hash},
                        {QStringLiteral("email"), email.isEmpty() ? QVariant() : QVariant(email)},
                        {QStringLiteral("cargo"), role},
                        {QStringLiteral("ativo"), 1},
                        {QStringLiteral("is_admin"), isAdmin ? 1 : 0},
                        {QStringLiteral("atualizado_em"), agora}},
                       QStringLiteral("id = ?"), {existentes.first().value(QStringLiteral("id"))});
          } else {
            const QString id = primeiro({texto(su, "id"), usuario ? usuario->id : QString(),
                                         QUuid::createUuid().toString(QUuid::WithoutBraces)});
            db->insert(QStringLiteral("usuarios"),
                       {{QStringLiteral("id"), id},
                        {QStringLiteral("empresa_id"), online->empresaId},
                        {QStringLiteral("nome"), nome},
                        {QStringLiteral("login"), login.toLower()},
                        {QStringLiteral("senha"), QString()},
                        {QStringLiteral("email"), email.isEmpty() ? QVariant() : QVariant(email)},
                        {QStringLiteral("password_hash"), hash},
                        {QStringLiteral("cargo"), role},
                        {QStringLiteral("ativo"), 1},
                        {QStringLiteral("is_admin"), isAdmin ? 1 : 0},
                        {QStringLiteral("version"), 1},
                        {QStringLiteral("criado_em"), agora},
                        {QStringLiteral("permissoes_json"), kPermissoesCompletas}},
                       ConflictAlgorithm::Replace);
          }
          usuario = repo.getByLoginNoContextoEmpresa(online->cnpjServidor, online->empresaId, login, online->empresaId);
          aceita = usuario.has_value();
        }
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[LOGIN] Falha no fallback de autenticação online: ") + QString::fromUtf8(e.what()));
      }
    }

    if (!usuario || !aceita) {
      auditar(QStringLiteral("USER_LOGIN_FAILED"),
              usuario ? QStringLiteral("Senha incorreta digitada")
                      : QStringLiteral("Usuário inexistente nesta empresa: ") + login,
              empresaId, usuario);
      registrarFalha(chaveTentativas, usuario);
      if (auto msg = bloqueioAtivo(chaveTentativas)) {
        res.mensagem = *msg;
      } else {
        res.mensagem = kMsgIncorretos;
      }
      return res;
    }
    limparFalhas(chaveTentativas, *usuario);

    const QString empresaUsuario = usuario->empresaId.isEmpty() ? empresaId : usuario->empresaId;
    if (!usuario->ativo) {
      // administrators included: an inactive account stays closed until someone reactivates it
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_INACTIVE"), QStringLiteral("Tentativa de login de usuário inativo"),
              empresaUsuario, usuario);
      res.mensagem = QStringLiteral("Este usuário está inativo no sistema.");
      return res;
    }
    if (usuario->temRestricaoFilial() && !ctx.filialId.trimmed().isEmpty() &&
        !usuario->podeAcessarFilial(ctx.filialId.trimmed())) {
      auditar(QStringLiteral("USER_LOGIN_BLOCKED_BRANCH_SCOPE"),
              QStringLiteral("Usuário sem permissão para operar na filial ") + ctx.filialId.trimmed(), empresaUsuario,
              usuario);
      res.mensagem = QStringLiteral("Usuário sem permissão para operar nesta filial.");
      return res;
    }
    if (verificarBloqueio_) {
      if (auto bloqueio = verificarBloqueio_(*usuario)) {
        res.mensagem = *bloqueio;
        return res;
      }
    }
    auditar(QStringLiteral("USER_LOGIN"), QStringLiteral("Login efetuado com sucesso"), empresaUsuario, usuario);
    res.tipo = Tipo::sucesso;
    res.usuario = usuario;
    return res;
  } catch (const std::exception& e) {
    res.tipo = Tipo::erro;
    res.mensagem = QStringLiteral("Erro ao realizar login: ") + QString::fromUtf8(e.what());
    return res;
  }
}
