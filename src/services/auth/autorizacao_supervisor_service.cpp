/*
 * Turns a supervisor's typed credentials into a stored release for one operation an operator asked
 * for. Control runs through a fixed chain in autorizar: common passwords, the shared password
 * door, the supervisor's own permission, then their limit for the amount asked. Each gate returns
 * early with the text to show and no release. Only past the last one does conceder write the grant
 * and its audit row in one transaction. The service object holds no data, so a call depends on its
 * arguments and on what the repositories and the other services answer.
 */
#include "services/auth/autorizacao_supervisor_service.h"

#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/password_security_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "models/usuario_model.h"
#include "repositories/autorizacao_supervisor_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/politica_senha.h"
#include "services/auth/porta_de_senha.h"

namespace {

QString umaCasaDecimal(double v) { return MaskUtils::formatarQuantidade(v, 1); }

// The release stays empty in a refusal, so callers must look at success before reading
// autorizacao.
SupervisorAuthorizationResult recusa(const QString& m) { return {false, m, std::nullopt}; }

// The user recorded on the audit row is the operator who asked; the supervisor appears only in the
// details. With an executor the row is written through that transaction. The refusals logged in
// autorizar pass none, as they have no grant to be tied to.
void auditarAutorizacao(const QString& evento, const QString& texto, const UsuarioModel& solicitante,
                        const std::optional<AuditDetails>& detalhes = std::nullopt,
                        const std::optional<QString>& entidadeTipo = std::nullopt,
                        const std::optional<QString>& entidadeId = std::nullopt, DatabaseExecutor* executor = nullptr) {
  AuditLogEventOptions o;
  o.executor = executor;
  o.usuarioId = solicitante.id;
  o.usuarioNome = solicitante.nome;
  // An operator without a company is recorded with no value, not with an empty text.
  o.empresaId = solicitante.empresaId.isEmpty() ? std::nullopt : std::optional<QString>(solicitante.empresaId);
  o.detalhes = detalhes;
  o.entidadeTipo = entidadeTipo;
  o.entidadeId = entidadeId;
  AuditLogRepository().logEvent(evento, texto, o);
}

}  // namespace

AutorizacaoSupervisorService& AutorizacaoSupervisorService::instance() {
  static AutorizacaoSupervisorService service;
  return service;
}

const QStringList& AutorizacaoSupervisorService::senhasMestras() { return PoliticaSenha::senhasComuns(); }

SupervisorAuthorizationResult AutorizacaoSupervisorService::autorizar(const Pedido& p,
                                                                      const UsuarioModel& solicitante) const {
  const auto& pss = PasswordSecurityService::instance();
  const QString login = p.supervisorLogin.trimmed();
  // Case and outer blanks don't matter here, so " Admin " counts as admin. The flag decides two
  // things below: whether the common-password refusal applies and whether the emergency password
  // is handed to the door.
  const bool loginAdmin = login.toLower() == QLatin1String("admin");

  // Runs before the door, so a listed password is refused without PortaDeSenha::conferir being
  // called. The audit details carry the operator's login, the permission and the operation, not
  // the text typed.
  if (senhasMestras().contains(p.senha.trimmed().toLower()) && !loginAdmin) {
    auditarAutorizacao(QStringLiteral("SUPERVISOR_AUTH_MASTER_PWD_BLOCKED"),
                       QStringLiteral("Tentativa de uso de senha mestra universal proibida"), solicitante,
                       AuditDetails{{QStringLiteral("solicitante"), solicitante.login},
                                    {QStringLiteral("permissao"), p.permissaoCodigo},
                                    {QStringLiteral("operacao"), p.operacao}});
    return recusa(
        QStringLiteral("Senhas mestras universais não são aceitas. Utilize as credenciais reais do Supervisor."));
  }

  // the login's door: its attempt count, this company only, one answer for unknown and wrong
  PortaDeSenha::Pedido porta;
  porta.login = login;
  porta.senha = p.senha;
  porta.empresaId = solicitante.empresaId;
  porta.filialId = solicitante.filialId();
  porta.porta = QStringLiteral("Autorização de supervisor");
  // Read from the settings only for the admin login; for other logins the door gets no emergency
  // password from here.
  if (loginAdmin) porta.emergencia = ConfiguracaoRepository().get(QStringLiteral("senha_emergencia"));
  const PortaDeSenha::Resultado conferido = PortaDeSenha::conferir(porta);
  if (!conferido.usuario) return recusa(conferido.mensagem);
  UsuarioRepository repo;
  std::optional<UsuarioModel> sup = conferido.usuario;
  // The door may hand back a user without effective permissions, which the limit step below reads.
  // If the second read finds nothing, the door's model stays in use.
  if (!sup->effectivePermissions) {
    if (auto relido = repo.getById(sup->id)) sup = relido;
  }
  // The senha field counts as the stored form only when passwordHash is empty.
  const QString armazenada = !sup->passwordHash.isEmpty() ? sup->passwordHash : sup->senha;
  const QString digitada = p.senha.trimmed();
  // Renewal needs the door's propria flag. It then happens when the stored form is outdated, and
  // also when the senha field still holds something, even if the hash itself is current.
  if (conferido.propria && (pss.needsRehash(armazenada) || !sup->senha.isEmpty())) {
    // The password has already been accepted at this point, so a failed renewal is only logged and
    // the authorisation goes on with the old hash.
    try {
      // the stored form of the password just checked, renewed: the door's own work
      const EscopoDeOperacao porta = EscopoDeOperacao::sistema(QStringLiteral("hash da senha do supervisor"));
      repo.updateSenha(sup->id, pss.hashPassword(digitada));
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[SECURITY] Falha ao atualizar o hash da senha do supervisor: ") +
                QString::fromUtf8(e.what()));
    }
  }

  // The right is asked for the supervisor, not for the operator. The decision may also carry
  // parameters, which come first in the limit step.
  const AuthorizationDecision d = AutorizacaoService::instance().can(p.context, p.permissaoCodigo, *sup);
  if (!d.allowed) {
    return recusa(QStringLiteral("O usuário informado (") + sup->nome +
                  QStringLiteral(") não possui a permissão necessária (") + p.permissaoCodigo + QStringLiteral(")."));
  }

  // Without an amount, without a limit key, or for an administrator, no ceiling is compared and
  // the grant follows directly.
  if (p.valorSolicitado && !p.parametroChave.isEmpty() && !sup->isAdmin) {
    // The decision's parameters win as a whole set; the effective permissions are used only when
    // that set is empty. Roles are consulted after that, and only if the key is still absent.
    QVariantMap params = !d.parameters.isEmpty()
                             ? d.parameters
                             : (sup->effectivePermissions ? sup->effectivePermissions->parameters : QVariantMap());
    if (!params.contains(p.parametroChave)) {
      for (const CargoModel& r : sup->roles)
        if (r.ativo && r.parametros.contains(p.parametroChave))
          params.insert(p.parametroChave, r.parametros.value(p.parametroChave));
    }
    // Stays empty when the key has neither a value nor a default, and then no ceiling applies. For
    // max_sale_discount_percent with no value of its own, a max_discount_percent of 10 gives 10;
    // with neither present the limit is 15.
    std::optional<double> limite;
    if (params.contains(p.parametroChave)) {
      limite = params.value(p.parametroChave).toDouble();
    } else if (p.parametroChave == QLatin1String("max_sale_discount_percent") ||
               p.parametroChave == QLatin1String("max_item_discount_percent")) {
      limite = params.contains(QStringLiteral("max_discount_percent"))
                   ? params.value(QStringLiteral("max_discount_percent")).toDouble()
                   : 15.0;
    } else if (p.parametroChave == QLatin1String("max_withdrawal_amount") ||
               p.parametroChave == QLatin1String("max_supply_amount")) {
      limite = 5000.0;
    }
    // The margin absorbs floating-point noise: against a limit of 15, a request of 15.0005 passes
    // and 15.01 is refused.
    if (limite && *p.valorSolicitado - *limite > 0.001) {
      auditarAutorizacao(QStringLiteral("SUPERVISOR_AUTH_INSUFFICIENT_LIMIT"),
                         QStringLiteral("Tentativa de autorização com limite do supervisor insuficiente"), solicitante,
                         AuditDetails{{QStringLiteral("supervisor"), sup->login},
                                      {QStringLiteral("parametro"), p.parametroChave},
                                      {QStringLiteral("valor_solicitado"), *p.valorSolicitado},
                                      {QStringLiteral("limite_supervisor"), *limite}});
      // amounts in money, the rest in percent
      const bool dinheiro = p.parametroChave.endsWith(QLatin1String("_amount"));
      // Money goes to the formatter in whole cents, so 50.5 is passed as 5050; a percentage is
      // shown with one decimal and a % sign.
      const auto mostrar = [dinheiro](double v) {
        return dinheiro ? CurrencyFormatter::formatCentavos(qRound64(v * 100.0)) : umaCasaDecimal(v) + QLatin1Char('%');
      };
      return recusa(QStringLiteral("O limite do supervisor (") + mostrar(*limite) +
                    QStringLiteral(") é insuficiente para autorizar o valor solicitado (") +
                    mostrar(*p.valorSolicitado) + QStringLiteral(")."));
    }
  }

  const QString motivo =
      p.motivo.trimmed().isEmpty() ? QStringLiteral("Autorização concedida no balcão") : p.motivo.trimmed();
  // The grant is stored while this result is being built. If conceder throws, the exception leaves
  // autorizar and no success is reported.
  return {true, QString(),
          conceder(solicitante, *sup, p.permissaoCodigo, p.operacao, motivo, p.valorSolicitado, p.documentoId)};
}

// Checks neither the password, the permission nor the limit: the caller must have done so before
// coming here.
AutorizacaoSupervisorModel AutorizacaoSupervisorService::conceder(
    const UsuarioModel& solicitante, const UsuarioModel& supervisor, const QString& permissaoCodigo,
    const QString& operacao, const QString& motivo, std::optional<double> valorAutorizado, const QString& documentoId) {
  AutorizacaoSupervisorModel a;
  // Created before the insert so that the audit row can name the same id as its entity.
  a.id = UuidUtil::v7();
  a.solicitanteId = solicitante.id;
  a.solicitanteNome = solicitante.nome;
  a.autorizadorId = supervisor.id;
  a.autorizadorNome = supervisor.nome;
  a.permissaoCodigo = permissaoCodigo;
  a.operacao = operacao;
  a.motivo = motivo;
  a.valorAutorizado = valorAutorizado;
  if (!documentoId.isEmpty()) a.documentoId = documentoId;
  // One clock reading feeds both times, which makes the lifetime exactly kValidadeSegundos.
  a.criadoEm = QDateTime::currentDateTimeUtc();
  a.expiraEm = a.criadoEm.addSecs(AutorizacaoSupervisorModel::kValidadeSegundos);
  // The grant and its audit row are one write: a grant nobody can trace is not stored. It is the
  // record of the supervisor's password checked, the program's own work as the login is; the act
  // it releases spends it.
  const EscopoDeOperacao conferencia = EscopoDeOperacao::sistema(QStringLiteral("liberação do supervisor"));
  // The scope above is a named local, so it lasts until the function returns and covers the whole
  // transaction.
  AutorizacaoSupervisorRepository concessoes;
  concessoes.database()->transaction([&](DatabaseTransaction& tx) {
    concessoes.insert(a, &tx);
    // Receives the same tx as the insert, which ties the two rows together. A missing document or
    // amount goes in as a null value, not as an empty text or zero.
    auditarAutorizacao(
        QStringLiteral("SUPERVISOR_AUTHORIZATION"), a.motivo, solicitante,
        AuditDetails{
            {QStringLiteral("autorizador_id"), a.autorizadorId},
            {QStringLiteral("autorizador_nome"), a.autorizadorNome},
            {QStringLiteral("permissao_codigo"), a.permissaoCodigo},
            {QStringLiteral("operacao"), a.operacao},
            {QStringLiteral("documento_id"), a.documentoId.isEmpty() ? QVariant() : QVariant(a.documentoId)},
            {QStringLiteral("valor_autorizado"), a.valorAutorizado ? QVariant(*a.valorAutorizado) : QVariant()},
            {QStringLiteral("expira_em"), a.expiraEm.toLocalTime().toString(Qt::ISODateWithMs)}},
        QStringLiteral("AUTHORIZATION"), a.id, &tx);
  });
  return a;
}
