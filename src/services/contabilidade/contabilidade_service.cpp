/*
 * Sends the accounting-office requests to the central server and turns each outcome into a map the
 * screen can show. The three operations share one path: read a fresh context from the source,
 * refuse a provisional company or an empty address before any network use, then build the URL from
 * the server root. The request goes through one helper that blocks until the answer or the
 * timeout. Transport errors are looked at first, then the HTTP status, and both end in the same
 * failure map. The only state kept is the source function.
 */
#include "services/contabilidade/contabilidade_service.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include "core/utils/log.h"
#include "platform/http_fetch.h"
#include "services/sync_service/sync_service.h"

namespace {

using CtJson = nlohmann::ordered_json;

// The status stays 0 when no answer came. The error text can also be set beside a real status,
// when the body is not a JSON object, so callers test the error before the status.
struct CtResposta {
  long status = 0;
  QVariantMap corpo;
  QString erro;  // empty when the answer was a JSON object
};

// Converts recursively, so nested arrays and objects become QVariantList and QVariantMap at every
// depth. A JSON null falls to the default and becomes an invalid QVariant, which later type checks
// treat like a missing key.
QVariant ctVariant(const CtJson& j) {
  switch (j.type()) {
    case CtJson::value_t::boolean:
      return j.get<bool>();
    case CtJson::value_t::number_integer:
    case CtJson::value_t::number_unsigned:
      return QVariant::fromValue<qint64>(j.get<qint64>());
    case CtJson::value_t::number_float:
      return j.get<double>();
    case CtJson::value_t::string:
      return QString::fromStdString(j.get<std::string>());
    case CtJson::value_t::array: {
      QVariantList out;
      for (const auto& v : j) out.append(ctVariant(v));
      return out;
    }
    case CtJson::value_t::object: {
      QVariantMap out;
      for (auto it = j.begin(); it != j.end(); ++it) out.insert(QString::fromStdString(it.key()), ctVariant(*it));
      return out;
    }
    default:
      return {};
  }
}

// The presence of a body picks the method: with one it is a POST, without one a GET. HTTP error
// statuses are not failures here; their JSON body is returned so that the caller can show the
// server's message.
CtResposta ctEnviar(const QString& url, const QList<std::pair<QByteArray, QByteArray>>& cabecalhos,
                    const std::optional<std::string>& corpo, int timeoutMs) {
  HttpFetch::Request req;
  req.url = url;
  req.method = corpo ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
  req.timeoutMs = timeoutMs;
  req.maxBodyBytes = 4 * 1024 * 1024;
  // Remembers whether the caller's headers already name a content type, so that a POST carries the
  // caller's own or the JSON default, not both.
  bool temTipo = false;
  for (const auto& [k, v] : cabecalhos) {
    if (k.compare("Content-Type", Qt::CaseInsensitive) == 0) {
      if (!corpo) continue;  // a GET carries no body to type
      temTipo = true;
    }
    req.headers.append({k, v});
  }
  if (corpo) {
    if (!temTipo) req.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    req.jsonBody = QByteArray::fromStdString(*corpo);
  }
  const HttpFetch::Result r = HttpFetch::send(req);
  CtResposta out;
  out.status = r.status;
  // Status 0 means no HTTP answer arrived, so there is no body to parse.
  if (r.status == 0) {
    out.erro = r.timedOut ? QStringLiteral("tempo esgotado") : (r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    return out;
  }
  // With exceptions switched off, malformed text gives a discarded value instead of throwing. An
  // array or a bare string parses but is refused too, because callers look up keys.
  const CtJson j = CtJson::parse(r.body.toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    out.erro = QStringLiteral("a resposta do servidor não é um objeto JSON (status %1)").arg(r.status);
    return out;
  }
  out.corpo = ctVariant(j).toMap();
  return out;
}

// Takes the server's text only when it is a string with something besides spaces; a number, a
// blank or a missing key gives the default.
QString ctMensagem(const QVariantMap& corpo, const QString& padrao) {
  const QVariant m = corpo.value(QStringLiteral("message"));
  return m.typeId() == QMetaType::QString && !m.toString().trimmed().isEmpty() ? m.toString() : padrao;
}

QVariantMap ctFalha(const QString& mensagem) {
  return {{QStringLiteral("sucesso"), false}, {QStringLiteral("mensagem"), mensagem}};
}

// toUtf8 yields valid UTF-8 whatever the string holds, which matters because dump() throws on
// invalid bytes.
std::string ctUtf8(const QString& s) { return s.toUtf8().toStdString(); }

const QString kSemEmpresa = QStringLiteral(
    "Este terminal não está vinculado a uma empresa no servidor central. Vincule o terminal para gerenciar o acesso "
    "da contabilidade.");
const QString kSemServidor = QStringLiteral("Endereço do servidor central não configurado.");

}  // namespace

// The default source asks the synchronisation engine again on each call, so a changed address,
// header or company takes effect at the next request without rebuilding the service.
ContabilidadeService::ContabilidadeService(Fonte fonte) : fonte_(std::move(fonte)) {
  if (!fonte_)
    fonte_ = [] {
      SyncService& s = SyncService::instance();
      Contexto c;
      c.baseUrl = s.urlServidor();
      for (const auto& [k, v] : s.buildHeaders()) c.cabecalhos.append({k.toUtf8(), v.toUtf8()});
      c.tenantId = s.tenantId();
      return c;
    };
}

ContabilidadeService& ContabilidadeService::instance() {
  static ContabilidadeService s;
  return s;
}

// Slashes are cut before and after the "/api" test: "host/api/" becomes "host/api", then "host".
// The operations add "/api/..." themselves, so a suffix left here would appear twice in the URL.
QString ContabilidadeService::raizServidor(const QString& baseUrl) {
  QString b = baseUrl.trimmed();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  if (b.endsWith(QLatin1String("/api"))) b.chop(4);
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  return b;
}

// The flag is the default value of each permission: finance, stock and customers start off, the
// others on. The keys are what the server receives, so renaming one changes the request.
const QList<ContabilidadeService::Permissao>& ContabilidadeService::permissoes() {
  static const QList<Permissao> p = {
      {"can_fiscal_documents", "Documentos fiscais (NFC-e, NF-e, NFS-e)", true},
      {"can_xml_download", "Download de XMLs e DANFEs (Indiv. e Lote)", true},
      {"can_fiscal_reports", "Relatórios fiscais e impostos (CFOP, CST, ICMS)", true},
      {"can_sales_reports", "Relatório de vendas e faturamento", true},
      {"can_purchases", "Compras e notas de entrada (DFe)", true},
      {"can_products", "Produtos cadastrados e tributação", true},
      {"can_suppliers", "Fornecedores cadastrados", true},
      {"can_financial", "Financeiro (Contas a pagar/receber)", false},
      {"can_stock", "Estoque e inventário valorizado", false},
      {"can_customers", "Cadastro de clientes", false},
  };
  return p;
}

QVariantMap ContabilidadeService::obterEstadoContabilidade() const {
  const Contexto c = fonte_();
  // an unknown company is never asked for: the server would answer someone else's offices
  if (SyncService::tenantProvisorio(c.tenantId)) return ctFalha(kSemEmpresa);
  const QString raiz = raizServidor(c.baseUrl);
  if (raiz.isEmpty()) return ctFalha(kSemServidor);
  // The company goes into the query string, so it is percent-encoded: "a&b" is sent as "a%26b" and
  // cannot start another parameter.
  const CtResposta r = ctEnviar(raiz + QStringLiteral("/api/empresa/contabilidade?tenant_id=") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(c.tenantId)),
                                c.cabecalhos, std::nullopt, 10000);
  if (!r.erro.isEmpty()) {
    Log::warn(QStringLiteral("[CONTABILIDADE SERVICE] Erro ao consultar estado: ") + r.erro);
    return ctFalha(QStringLiteral("Não foi possível conectar ao servidor central: ") + r.erro);
  }
  if (r.status != 200) return ctFalha(ctMensagem(r.corpo, QStringLiteral("Falha ao consultar contabilidade.")));
  // A missing key or a value that is not an array gives an empty list, so a successful answer
  // carries both lists.
  const auto lista = [&](const char* k) {
    const QVariant v = r.corpo.value(QString::fromLatin1(k));
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
  };
  return {{QStringLiteral("sucesso"), true},
          {QStringLiteral("active_access"), lista("active_access")},
          {QStringLiteral("pending_invites"), lista("pending_invites")}};
}

QVariantMap ContabilidadeService::convidarContador(const QString& documentoEmpresa, const QString& nomeEmpresa,
                                                   const QString& criadoPor, const QString& email,
                                                   const QList<QPair<QString, bool>>& permissoes) const {
  const Contexto c = fonte_();
  if (SyncService::tenantProvisorio(c.tenantId)) return ctFalha(kSemEmpresa);
  const QString raiz = raizServidor(c.baseUrl);
  if (raiz.isEmpty()) return ctFalha(kSemServidor);
  // The ordered JSON type keeps the order of insertion. A key repeated in the list keeps its first
  // place and takes the last value.
  CtJson perm = CtJson::object();
  for (const auto& [k, v] : permissoes) perm[ctUtf8(k)] = v;
  CtJson corpo = CtJson::object();
  corpo["tenant_id"] = ctUtf8(c.tenantId);
  corpo["company_name"] = ctUtf8(nomeEmpresa);
  corpo["company_document"] = ctUtf8(documentoEmpresa);
  corpo["email"] = ctUtf8(email);
  corpo["permissions"] = perm;
  corpo["created_by"] = ctUtf8(criadoPor);
  const CtResposta r =
      ctEnviar(raiz + QStringLiteral("/api/empresa/contabilidade/convidar"), c.cabecalhos, corpo.dump(), 12000);
  if (!r.erro.isEmpty()) {
    Log::warn(QStringLiteral("[CONTABILIDADE SERVICE] Erro ao convidar contador: ") + r.erro);
    return ctFalha(QStringLiteral("Falha na comunicação com o servidor: ") + r.erro);
  }
  // An invitation may be answered with 201 as well as 200; the query and the revocation accept 200
  // alone.
  if (r.status != 200 && r.status != 201) return ctFalha(ctMensagem(r.corpo, QStringLiteral("Erro ao enviar convite.")));
  return {{QStringLiteral("sucesso"), true},
          {QStringLiteral("mensagem"), ctMensagem(r.corpo, QStringLiteral("Convite enviado com sucesso!"))}};
}

QVariantMap ContabilidadeService::revogarAcesso(const QString& officeId, const QString& revogadoPor) const {
  const Contexto c = fonte_();
  if (SyncService::tenantProvisorio(c.tenantId)) return ctFalha(kSemEmpresa);
  const QString raiz = raizServidor(c.baseUrl);
  if (raiz.isEmpty()) return ctFalha(kSemServidor);
  CtJson corpo = CtJson::object();
  corpo["tenant_id"] = ctUtf8(c.tenantId);
  corpo["office_id"] = ctUtf8(officeId);
  corpo["revoked_by"] = ctUtf8(revogadoPor);
  // This literal does not pass through ctUtf8, so its bytes must already be UTF-8 for dump() to
  // accept them.
  corpo["reason"] = "Revogado pelo proprietário da loja.";
  const CtResposta r =
      ctEnviar(raiz + QStringLiteral("/api/empresa/contabilidade/revogar"), c.cabecalhos, corpo.dump(), 12000);
  if (!r.erro.isEmpty()) {
    Log::warn(QStringLiteral("[CONTABILIDADE SERVICE] Erro ao revogar acesso: ") + r.erro);
    return ctFalha(QStringLiteral("Falha na comunicação com o servidor: ") + r.erro);
  }
  if (r.status != 200) return ctFalha(ctMensagem(r.corpo, QStringLiteral("Erro ao revogar acesso.")));
  return {{QStringLiteral("sucesso"), true},
          {QStringLiteral("mensagem"), ctMensagem(r.corpo, QStringLiteral("Acesso revogado com sucesso."))}};
}
