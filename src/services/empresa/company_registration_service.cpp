/*
 * Sends a company's sign-up to the central server and turns the outcome into a
 * CompanyRegistrationResult. The request passes a local document check, then the server address is
 * resolved, the fields are posted and the reply is checked for status and shape. Each early return
 * leaves sucesso false with a message fit to show, and only a reply that passes every check sets
 * it to true.
 */
#include "services/empresa/company_registration_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "core/utils/mask_utils.h"
#include "repositories/configuracao_repository.h"
#include "services/auth/central_server_json_client.h"

namespace {

const QString kMsgConexao =
    QStringLiteral("Não foi possível conectar ao servidor de cadastro. Verifique sua conexão: ");

// "message" as text, whatever its JSON type; nullopt when absent or null.
std::optional<QString> mensagemDe(const QVariantMap& corpo) {
  if (!corpo.contains(QStringLiteral("message"))) return std::nullopt;
  const QVariant v = corpo.value(QStringLiteral("message"));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  // An object or a list is shown as compact JSON, because QVariant's own toString gives an empty
  // text for them and the server's reason would be lost.
  if (v.typeId() == QMetaType::QVariantMap)
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact));
  if (v.typeId() == QMetaType::QVariantList)
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

}  // namespace

CompanyRegistrationService& CompanyRegistrationService::instance() {
  static CompanyRegistrationService service;
  return service;
}

// The checks go from cheap to costly, and nothing is sent when the document is refused. Success
// does not promise that empresa or usuario is filled, so the caller must handle both being empty.
CompanyRegistrationResult CompanyRegistrationService::cadastrarEmpresaComAdmin(const Pedido& p) const {
  CompanyRegistrationResult r;
  // a document the shop could never issue under is not sent for an account
  if (const QString erro = MaskUtils::erroCpfCnpj(p.documento, QStringLiteral("CNPJ/CPF da empresa"));
      !erro.isEmpty() || p.documento.trimmed().isEmpty()) {
    r.mensagem = erro.isEmpty() ? QStringLiteral("CNPJ/CPF da empresa obrigatório.") : erro;
    return r;
  }
  QString base = opcoes_.baseUrl;
  // An address set through setOpcoes wins over the settings. If reading the settings throws, base
  // stays empty and the flow continues to baseUrl, so the failure does not escape as an exception.
  if (base.isEmpty()) {
    try {
      base = ConfiguracaoRepository().get(QString::fromLatin1(CentralServerJsonClient::kBaseUrlKey));
    } catch (const std::exception&) {
    }
  }
  base = CentralServerJsonClient::baseUrl(base);
  const QString fantasia = p.nomeFantasia.trimmed().isEmpty() ? p.razaoSocial.trimmed() : p.nomeFantasia.trimmed();
  // Fields are trimmed again here, so a request built elsewhere than in pedido follows the same
  // form. The password is the exception and is sent exactly as given.
  const CentralServerJsonClient::Campos campos = {
      {QStringLiteral("nome_responsavel"), p.nomeResponsavel.trimmed()},
      {QStringLiteral("email"), p.email.trimmed().toLower()},
      {QStringLiteral("login"), p.login.trimmed().toLower()},
      {QStringLiteral("senha"), p.senha},
      {QStringLiteral("documento"), p.documento.trimmed()},
      {QStringLiteral("razao_social"), p.razaoSocial.trimmed()},
      {QStringLiteral("nome_fantasia"), fantasia},
      {QStringLiteral("segmento"), p.segmento.trimmed()},
      {QStringLiteral("cnae_principal"), p.cnaePrincipal.trimmed()},
      {QStringLiteral("cnae_principal_descricao"), p.cnaePrincipalDescricao.trimmed()},
      {QStringLiteral("inscricao_estadual"), p.inscricaoEstadual.trimmed()},
      {QStringLiteral("inscricao_municipal"), p.inscricaoMunicipal.trimmed()},
      {QStringLiteral("telefone"), p.telefone.trimmed()},
      {QStringLiteral("email_comercial"), p.emailComercial.trimmed()},
      {QStringLiteral("endereco"), p.endereco.trimmed()}};
  CentralServerJsonClient::Opcoes op;
  op.timeoutMs = opcoes_.timeoutMs;
  op.caFile = opcoes_.caFile;
  // With no base the URL is left entirely empty, so a bare "/api/company/register" is never handed
  // over as if it were an address.
  const CentralServerJsonClient::Resposta resp = CentralServerJsonClient::post(
      base.isEmpty() ? QString() : base + QStringLiteral("/api/company/register"), campos, op);
  if (!resp.ok()) {
    r.mensagem = kMsgConexao + resp.erro;
    return r;
  }
  const std::optional<QString> msg = mensagemDe(resp.corpo);
  // Only 200 and 201 count as accepted. For any other status the server's own message is
  // preferred, and the fixed text serves when it sent none.
  if (resp.status != 200 && resp.status != 201) {
    r.mensagem = msg.value_or(QStringLiteral("Falha ao cadastrar empresa no servidor."));
    return r;
  }
  // "empresa" and "usuario" must each be an object or null
  auto objeto = [&resp](const QString& chave, std::optional<QVariantMap>& destino) {
    // Absent and null both pass and leave the destination empty; only a value of another type,
    // such as a list, returns false.
    if (!resp.corpo.contains(chave)) return true;
    const QVariant v = resp.corpo.value(chave);
    if (!v.isValid() || v.isNull()) return true;
    if (v.typeId() != QMetaType::QVariantMap) return false;
    destino = v.toMap();
    return true;
  };
  if (!objeto(QStringLiteral("empresa"), r.empresa) || !objeto(QStringLiteral("usuario"), r.usuario)) {
    // "empresa" may already be filled when "usuario" fails, so both are cleared and a failed
    // result never carries half a reply.
    r.empresa.reset();
    r.usuario.reset();
    r.mensagem = kMsgConexao + QStringLiteral("resposta do servidor em formato inesperado");
    return r;
  }
  r.sucesso = true;
  r.mensagem = msg.value_or(QStringLiteral("Empresa cadastrada com sucesso!"));
  return r;
}
