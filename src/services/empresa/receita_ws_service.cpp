/*
 * Turns a CNPJ into a company record by asking two public JSON services in turn, and guesses a
 * business segment from such a record. consultarCnpj checks the number, settles both base
 * addresses and tries the primary; an exception there is logged and leads to the second service,
 * whose failure is the one thrown to the caller. Both paths go through obterJson for the request
 * and through the same small readers for the fields, so they differ only in address, member names
 * and a few rules. A null text stands for a value the reply did not have, and the readers keep it
 * apart from an empty one.
 */
#include "services/empresa/receita_ws_service.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/constants/app_version.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "platform/confianca_tls.h"
#include "platform/textos_falha.h"
#include "repositories/configuracao_repository.h"

namespace {

using JsonCnpj = nlohmann::ordered_json;

// Given for a primary reply whose status is not 200. It ends up in the log only, because
// consultarCnpj then moves on to the second service.
const QString kMsgPrimarioStatus =
    QStringLiteral("Não foi possível consultar os dados do CNPJ no momento. Tente novamente mais tarde.");
// Given for a status other than 200 from the second service; as no further attempt follows, this
// text reaches the caller.
const QString kMsgFallbackStatus = QStringLiteral("CNPJ não localizado na base pública de dados.");

// libcurl may call this several times for one reply, so the bytes are appended. The return value
// must equal the bytes received, since any other count makes libcurl abort the transfer.
size_t juntarCorpoCnpj(char* ptr, size_t size, size_t nmemb, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(ptr, static_cast<qsizetype>(size * nmemb));
  return size * nmemb;
}

QString baseSemBarra(QString b) {
  b = b.trimmed();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  return b;
}

// One GET; the reply's JSON object, or an AppException with the service's text.
JsonCnpj obterJson(const QString& url, const ReceitaWsService::Opcoes& op, const QString& msgStatus) {
  // The test is case-sensitive and also refuses an empty address. It runs before the handle
  // exists, so this throw has nothing to release.
  if (!(url.startsWith(QStringLiteral("https://")) || url.startsWith(QStringLiteral("http://"))))
    throw AppException(QStringLiteral("endereço do serviço de CNPJ inválido"));
  CURL* curl = curl_easy_init();
  if (!curl) throw AppException(QStringLiteral("falha ao iniciar a conexão"));
  // Both buffers are written by libcurl through raw pointers during the transfer, so they must
  // outlive curl_easy_perform.
  char erro[CURL_ERROR_SIZE] = {0};
  QByteArray corpo;
  const QByteArray u = url.toUtf8();
  const QByteArray agente = "user-agent: " + ReceitaWsService::userAgent().toUtf8();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, agente.constData());
  headers = curl_slist_append(headers, "accept: application/json");
  const QByteArray ca = op.caFile.toLocal8Bit();
  curl_easy_setopt(curl, CURLOPT_URL, u.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  // Keeps libcurl from using signals for its timeouts, which matters when requests run on worker
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(op.conexaoMs));
  // This limit covers the whole transfer, connecting included, hence the sum: with the defaults
  // 10000 + 30000 = 40000 ms, which the failure text below states as 40 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(op.conexaoMs + op.respostaMs));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const ConfiancaTls::Origem confianca = ConfiancaTls::preparar(curl, ca, ConfiancaTls::Pasta::doSistema);
  ConfiancaTls::usar(curl, confianca);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, juntarCorpoCnpj);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
  // Nothing here turns on redirect following, so a 301 reply ends as a status other than 200 and
  // fails below.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // libcurl does not copy the header list, so it can be freed only once the transfer is over. rc,
  // erro and corpo are locals and stay readable after the cleanup.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    // The buffer holds the detailed reason when libcurl gave one; otherwise the general text of
    // the code is logged.
    Log::info(QStringLiteral("[CNPJ] ") +
              (erro[0] ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(rc))));
    throw AppException(TextosFalha::conexao(
        rc, {QStringLiteral("serviço de consulta de CNPJ"), QStringLiteral("o serviço de consulta de CNPJ")},
        static_cast<int>((op.conexaoMs + op.respostaMs) / 1000)));
  }

  // Stateless makes a multi-byte character cut off at the end of the body count as an error
  // instead of being held for a next call.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString texto = dec.decode(corpo);
  if (dec.hasError()) throw AppException(QStringLiteral("resposta do serviço de CNPJ não está em UTF-8"));
  // Tested before parsing, so an HTML error page gives the service's status text and not a
  // complaint about JSON.
  if (status != 200) throw AppException(msgStatus);
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  const JsonCnpj j = JsonCnpj::parse(texto.toStdString(), nullptr, false);
  if (j.is_discarded()) throw AppException(QStringLiteral("resposta do serviço de CNPJ não é JSON válido"));
  if (!j.is_object()) throw AppException(QStringLiteral("resposta do serviço de CNPJ não é um objeto JSON"));
  return j;
}

// A member as trimmed text (a number as its decimal text); absent or null gives a null text.
QString textoCnpj(const JsonCnpj& j, const char* chave) {
  // The const operator[] of the JSON type needs an existing key, so contains has to come first.
  if (!j.is_object() || !j.contains(chave) || j[chave].is_null()) return {};
  const JsonCnpj& v = j[chave];
  const QString t = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
  const QString aparado = t.trimmed();
  // Null is kept for "no value", so a present but blank member must come back as an empty,
  // non-null text.
  return aparado.isNull() ? QStringLiteral("") : aparado;
}

QString naoNulo(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

QString maiusculas(const QString& t) { return t.isNull() ? t : t.toUpper(); }

// Compares with ASCII 0 to 9 because QChar::isDigit would also accept the digits of other scripts.
QString digitosDe(const QString& t) {
  QString d;
  for (const QChar c : t)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
  return d;
}

// Fills the members that both services call by the same name; the two names that differ are passed
// in.
void preencherComum(ReceitaWsEmpresa& r, const JsonCnpj& j, const char* nome, const char* fantasia) {
  r.razaoSocial = naoNulo(textoCnpj(j, nome));
  const QString f = textoCnpj(j, fantasia);
  // A missing or blank trade name takes the legal name, so nomeFantasia is empty only when
  // razaoSocial is too.
  r.nomeFantasia = f.isEmpty() ? r.razaoSocial : f;
  r.email = textoCnpj(j, "email");
  r.cep = ReceitaWsService::formatarCep(textoCnpj(j, "cep"));
  r.logradouro = textoCnpj(j, "logradouro");
  r.numero = textoCnpj(j, "numero");
  r.complemento = textoCnpj(j, "complemento");
  r.bairro = textoCnpj(j, "bairro");
  r.cidade = textoCnpj(j, "municipio");
  r.uf = maiusculas(textoCnpj(j, "uf"));
  r.naturezaJuridica = textoCnpj(j, "natureza_juridica");
}

void secundarias(ReceitaWsEmpresa& r, const JsonCnpj& j, const char* lista, const char* campo) {
  if (!j.contains(lista) || !j[lista].is_array()) return;
  for (const JsonCnpj& el : j[lista]) {
    // Entries without the field are skipped, so the list never receives a null text.
    if (!el.is_object() || !el.contains(campo) || el[campo].is_null()) continue;
    r.atividadesSecundarias.append(textoCnpj(el, campo));
  }
}

}  // namespace

ReceitaWsService& ReceitaWsService::instance() {
  static ReceitaWsService service;
  return service;
}

QString ReceitaWsService::userAgent() { return QStringLiteral("Balcora/") + AppVersion::version(); }

QString ReceitaWsService::formatarCep(const QString& cep) {
  if (cep.isNull()) return cep;
  const QString d = digitosDe(cep);
  // "01310100" and "01.310-100" both become "01310-100"; a text without exactly eight digits is
  // returned as it came.
  if (d.size() != 8) return cep;
  return d.left(5) + QLatin1Char('-') + d.right(3);
}

QString ReceitaWsService::formatarCnpj(const QString& cnpj) {
  const QString d = DocumentNormalizer::documentCharacters(cnpj);
  if (d.size() != 14) return cnpj;
  // "11222333000181" becomes "11.222.333/0001-81". The single arg call with five texts replaces
  // all the markers in one pass, so inserted characters are never read as markers.
  return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString ReceitaWsService::erroCnpjConsulta(const QString& cnpj) {
  const QString digitos = DocumentNormalizer::documentCharacters(cnpj);
  // An empty text from erroCpfCnpj means the number passed. Its own wording is dropped in favour
  // of one fixed message.
  if (digitos.size() != 14 || !MaskUtils::erroCpfCnpj(cnpj, QStringLiteral("CNPJ")).isEmpty())
    return QStringLiteral("CNPJ inválido. Informe os 14 dígitos numéricos.");
  return {};
}

ReceitaWsEmpresa ReceitaWsService::consultarCnpj(const QString& cnpj) {
  // an alphanumeric CNPJ is looked up as it is (letters upper-cased), when it is valid
  const QString digitos = DocumentNormalizer::documentCharacters(cnpj);
  // Refuses a bad number before the settings are read or a request is sent.
  if (const QString erro = erroCnpjConsulta(cnpj); !erro.isEmpty()) throw AppException(erro);

  // Each address is settled by itself: the option, then the trimmed setting, then the default. The
  // settings are read only when an option is empty.
  QString primario = opcoes_.primario;
  QString fallback = opcoes_.fallback;
  if (primario.isEmpty() || fallback.isEmpty()) {
    // the base addresses are settings; without a readable database the defaults serve
    QVariantMap cfg;
    try {
      cfg = ConfiguracaoRepository().getAll();
    } catch (const std::exception&) {
    }
    if (primario.isEmpty()) primario = cfg.value(kChavePrimario).toString().trimmed();
    if (fallback.isEmpty()) fallback = cfg.value(kChaveFallback).toString().trimmed();
    if (primario.isEmpty()) primario = kPrimarioPadrao;
    if (fallback.isEmpty()) fallback = kFallbackPadrao;
  }

  // The catch takes network, status, format and "ERROR" replies alike. The attempts run one after
  // the other, so with default limits a call can block for about 80 seconds.
  try {
    return consultarReceitaWs(digitos, primario);
  } catch (const std::exception& e) {
    const auto* app = dynamic_cast<const AppException*>(&e);
    Log::info(QStringLiteral("ReceitaWS falhou (") + (app ? app->mensagem() : QString::fromUtf8(e.what())) +
              QStringLiteral("). Tentando fallback BrasilAPI..."));
  }
  try {
    return consultarBrasilApi(digitos, fallback);
  } catch (const AppException& e) {
    Log::info(QStringLiteral("BrasilAPI também falhou: ") + e.mensagem());
    throw;
  } catch (const std::exception& e) {
    Log::info(QStringLiteral("BrasilAPI também falhou: ") + QString::fromUtf8(e.what()));
    // Wrapped so that callers need to handle AppException only; the clause above passes an
    // AppException on unchanged.
    throw AppException(QString::fromUtf8(e.what()));
  }
}

ReceitaWsEmpresa ReceitaWsService::consultarReceitaWs(const QString& digitos, const QString& base) const {
  const JsonCnpj j = obterJson(baseSemBarra(base) + QStringLiteral("/v1/cnpj/") + digitos, opcoes_, kMsgPrimarioStatus);
  // A refusal can arrive with status 200 and be told only by this member; throwing here is what
  // starts the second attempt.
  if (textoCnpj(j, "status") == QStringLiteral("ERROR")) {
    const QString m = textoCnpj(j, "message");
    throw AppException(m.isNull() ? QStringLiteral("CNPJ não encontrado ou limite de consultas atingido.") : m);
  }
  ReceitaWsEmpresa r;
  const QString cnpj = textoCnpj(j, "cnpj");
  r.cnpj = cnpj.isNull() ? formatarCnpj(digitos) : cnpj;
  preencherComum(r, j, "nome", "fantasia");
  r.telefone = textoCnpj(j, "telefone");
  r.situacao = textoCnpj(j, "situacao");
  r.dataAbertura = textoCnpj(j, "abertura");
  // The order of the tests matters: element 0 may be read only after the member is known to be a
  // non-empty array.
  if (j.contains("atividade_principal") && j["atividade_principal"].is_array() && !j["atividade_principal"].empty()) {
    const JsonCnpj& a = j["atividade_principal"][0];
    if (!a.is_object()) throw AppException(QStringLiteral("atividade principal em formato inesperado"));
    r.cnaeCodigo = textoCnpj(a, "code");
    r.cnaeDescricao = textoCnpj(a, "text");
    r.cnae = (naoNulo(r.cnaeCodigo) + QStringLiteral(" - ") + naoNulo(r.cnaeDescricao)).trimmed();
  }
  secundarias(r, j, "atividades_secundarias", "text");
  return r;
}

ReceitaWsEmpresa ReceitaWsService::consultarBrasilApi(const QString& digitos, const QString& base) const {
  const JsonCnpj j =
      obterJson(baseSemBarra(base) + QStringLiteral("/api/cnpj/v1/") + digitos, opcoes_, kMsgFallbackStatus);
  ReceitaWsEmpresa r;
  // Built from the number asked for; the reply's own value is not read.
  r.cnpj = formatarCnpj(digitos);
  preencherComum(r, j, "razao_social", "nome_fantasia");
  r.telefone = textoCnpj(j, "ddd_telefone_1");
  r.situacao = textoCnpj(j, "descricao_situacao_cadastral");
  r.dataAbertura = textoCnpj(j, "data_inicio_atividade");
  r.cnaeCodigo = textoCnpj(j, "cnae_fiscal");
  r.cnaeDescricao = textoCnpj(j, "cnae_fiscal_descricao");
  // The separator is written only between two present halves, so a lone code or description stands
  // by itself.
  if (!r.cnaeCodigo.isNull() && !r.cnaeDescricao.isNull())
    r.cnae = r.cnaeCodigo + QStringLiteral(" - ") + r.cnaeDescricao;
  else if (!r.cnaeCodigo.isNull())
    r.cnae = r.cnaeCodigo;
  else if (!r.cnaeDescricao.isNull())
    r.cnae = r.cnaeDescricao;
  secundarias(r, j, "cnaes_secundarios", "descricao");
  return r;
}

QString ReceitaWsEmpresa::identificarSegmento() const {
  // The spaces keep the end of one field and the start of the next from forming a word that
  // neither contains.
  const QString busca =
      (cnae.toLower() + QLatin1Char(' ') + cnaeDescricao.toLower() + QLatin1Char(' ') + naturezaJuridica.toLower());
  struct Regra {
    QStringList palavras;
    const char* resultado;
  };
  // Order decides, as the first rule with a hit wins: a text with both "alimentos" and "padaria"
  // gets "Restaurante / Alimentação". Words match as substrings of lower-cased text whose accents
  // are kept, so new ones must be lower case and listed in each spelling wanted.
  static const QList<Regra> regras = {
      {{"restaurante", "bar", "lanchonete", "alimentos", "alimentacao", "refeicoes"}, "Restaurante / Alimentação"},
      {{"vestuario", "vestuário", "roupa", "calcado", "calçado"}, "Vestuário e Moda"},
      {{"farmacia", "farmácia", "drogaria", "medicamento"}, "Farmácia / Drogaria"},
      {{"supermercado", "mercearia", "minimercado", "hipermercado"}, "Mercado / Supermercado"},
      {{"construcao", "construção", "tintas", "ferragens"}, "Material de Construção"},
      {{"auto", "veiculo", "veículo", "mecanica", "peças"}, "Auto Peças / Serviços Automotivos"},
      {{"padaria", "confeitaria", "panificacao"}, "Padaria / Confeitaria"},
  };
  for (const Regra& r : regras)
    for (const QString& p : r.palavras)
      if (busca.contains(p)) return QString::fromUtf8(r.resultado);
  return QStringLiteral("Comércio Geral");
}
