// The upload of the company's registration data and logo to the central server, after the
// company screen's save.
#include "core/database/escopo_de_operacao.h"
#include "services/sync_service/sync_service.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/sanitizador_log.h"
#include "models/empresa_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "services/sync_service/sync_http.h"

namespace {

using EmpresaJson = nlohmann::ordered_json;

// The JSON library takes strings as UTF-8 and throws on other bytes when dumping, so every QString
// passes through here.
std::string utf8Empresa(const QString& s) { return s.toUtf8().toStdString(); }

// An absent field is sent as "", which keeps its key in the body.
EmpresaJson jsonTextoOuVazio(const std::optional<QString>& v) { return utf8Empresa(v.value_or(QString())); }

// Keeps absent (null) apart from empty (""), which jsonTextoOuVazio merges.
EmpresaJson jsonTextoOuNulo(const std::optional<QString>& v) {
  return v ? EmpresaJson(utf8Empresa(*v)) : EmpresaJson(nullptr);
}

// The logo file as a data URI; none when the file is missing or empty (a read error is thrown).
std::optional<QString> logoComoDataUri(const QString& referencia) {
  const QString arquivo = AppStorageService::instance().resolvePath(referencia);
  const QFileInfo info(arquivo);
  // The size test answers for an empty file before it is opened; the later isEmpty() covers one
  // emptied in between.
  if (arquivo.isEmpty() || !info.isFile() || info.size() <= 0) return std::nullopt;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) throw AppException(f.errorString());
  const QByteArray bytes = f.readAll();
  // readAll() returns whatever it managed to read, so a failure halfway shows only in error().
  // Without this test a truncated image would be sent as if whole.
  if (f.error() != QFileDevice::NoError) throw AppException(f.errorString());
  if (bytes.isEmpty()) return std::nullopt;
  // The type comes from the reference's extension, not from the content: "logo.JPG" gives
  // image/jpeg, and any other ending is declared image/png.
  const QString minusculo = referencia.toLower();
  const QString tipo = minusculo.endsWith(QLatin1String(".jpg")) || minusculo.endsWith(QLatin1String(".jpeg"))
                           ? QStringLiteral("image/jpeg")
                           : QStringLiteral("image/png");
  // Base64 turns 3 bytes into 4 characters, so a 300 KB logo adds about 400 KB to the body.
  return QStringLiteral("data:") + tipo + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// contains() comes first because reading a missing key from a const object is undefined. Only a
// real JSON true counts: 1 or "true" gives false.
bool flagVerdadeira(const EmpresaJson& obj, const char* chave) {
  return obj.contains(chave) && obj[chave].is_boolean() && obj[chave].get<bool>();
}

}  // namespace

// Checks that there is an address and a token, builds the body, posts it, demands an explicit
// confirmation and finally stores the logo path the server returned. Failures come back as {false,
// message}: any std::exception thrown inside, including those raised here on purpose, ends in the
// catch at the bottom, so callers look at the result and need no try for those.
EnvioEmpresaResultado SyncService::sincronizarEmpresaComServidor(const EmpresaModel& empresa, const QString& logoPath) {
  // a server body may quote the request back: the tokens this terminal holds never reach the log
  auto semTokens = [this](QString texto) {
    QStringList tokens;
    {
      // Held only while the tokens are copied; the text is searched after the lock is released.
      std::lock_guard lock(mutex_);
      tokens << terminalToken_ << empresaToken_ << filialToken_ << tokenLegado_.value_or(QString());
    }
    // Blank tokens are skipped: an empty search string matches between all characters and would
    // fill the text with asterisks.
    for (const QString& t : tokens)
      if (!t.trimmed().isEmpty()) texto.replace(t, QStringLiteral("***"));
    return texto;
  };
  try {
    auto db = database();
    const QString base = urlServidor();
    if (base.isEmpty()) {
      log(QStringLiteral("[SYNC_EMPRESA] Envio ignorado: endereço do servidor central não configurado."));
      return {false, QStringLiteral("Endereço do servidor central não configurado.")};
    }
    // without a token the server cannot tell whose company this is
    const bool semAcesso = terminalToken().isEmpty() && tokenLegado().value_or(QString()).isEmpty();
    // Either the terminal's token or the legacy one is enough to go on.
    if (semAcesso) {
      log(QStringLiteral("[SYNC_EMPRESA] Envio ignorado: terminal não vinculado a uma empresa no servidor central."));
      return {false, QStringLiteral("Este terminal ainda não está vinculado a uma empresa no servidor central.")};
    }

    // The path given by the caller wins over the one in the company record; blanks count as absent
    // in both.
    const QString escolhido =
        !logoPath.trimmed().isEmpty() ? logoPath.trimmed() : empresa.logoPath.value_or(QString()).trimmed();
    std::optional<QString> logo;
    if (!escolhido.isEmpty()) {
      try {
        logo = logoComoDataUri(escolhido);
      } catch (const std::exception& e) {
        // An unreadable logo does not stop the upload: the registration data goes without it. A
        // missing or empty file ends the same way but is not logged, since logoComoDataUri returns
        // none instead of throwing.
        log(QStringLiteral("[SYNC_EMPRESA] Erro ao ler bytes do logotipo para envio: ") + AppException::mensagemDe(e));
      }
    }

    const QString cnpj = DocumentNormalizer::normalizeCpfCnpj(empresa.cnpj);
    // Also guards the dereference below: *empresa.nomeFantasia is evaluated only when the optional
    // holds text. A company without a trade name is sent with razao_social in both fields.
    const bool semFantasia = !empresa.nomeFantasia || empresa.nomeFantasia->trimmed().isEmpty();
    EmpresaJson corpo = EmpresaJson::object();
    corpo["razao_social"] = utf8Empresa(empresa.razaoSocial);
    corpo["nome_fantasia"] = utf8Empresa(semFantasia ? empresa.razaoSocial : *empresa.nomeFantasia);
    // A document that normalises to nothing is sent as null, not as "".
    corpo["cnpj"] = cnpj.isEmpty() ? EmpresaJson(nullptr) : EmpresaJson(utf8Empresa(cnpj));
    corpo["inscricao_estadual"] = jsonTextoOuVazio(empresa.inscricaoEstadual);
    corpo["inscricao_municipal"] = jsonTextoOuVazio(empresa.inscricaoMunicipal);
    corpo["cnae"] = jsonTextoOuVazio(empresa.cnae);
    corpo["regime_tributario"] = utf8Empresa(empresa.regimeTributario);
    corpo["crt"] = utf8Empresa(empresa.crt);
    corpo["cep"] = jsonTextoOuVazio(empresa.cep);
    corpo["logradouro"] = jsonTextoOuVazio(empresa.logradouro);
    corpo["numero"] = jsonTextoOuVazio(empresa.numero);
    corpo["complemento"] = jsonTextoOuVazio(empresa.complemento);
    corpo["bairro"] = jsonTextoOuVazio(empresa.bairro);
    corpo["cidade"] = jsonTextoOuNulo(empresa.cidade);
    corpo["uf"] = utf8Empresa(empresa.uf);
    corpo["codigo_municipio_ibge"] = jsonTextoOuVazio(empresa.codigoMunicipioIbge);
    corpo["codigo_uf_ibge"] = utf8Empresa(empresa.codigoUfIbge);
    corpo["telefone"] = jsonTextoOuVazio(empresa.telefone);
    corpo["whatsapp"] = jsonTextoOuVazio(empresa.whatsapp);
    corpo["email"] = jsonTextoOuVazio(empresa.email);
    corpo["logo_path"] = jsonTextoOuVazio(empresa.logoPath);
    // The key is left out when there is no image, so the body never carries an empty or null
    // logo_base64.
    if (logo) corpo["logo_base64"] = utf8Empresa(*logo);

    const QString url = base + QStringLiteral("/sync/empresa");
    log(QStringLiteral("[SYNC_EMPRESA] Enviando dados cadastrais e logotipo da empresa para ") + url +
        QStringLiteral("..."));
    int timeoutMs = 0;
    {
      // The limit is copied under the lock and the lock released before the request, which may
      // last that long; other users of mutex_ are not held up by the network.
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.empresaMs;
    }
    const HttpFetch::Result r =
        SyncHttp::postJson(url, QByteArray::fromStdString(corpo.dump()), cabecalhosHttp(true), timeoutMs);
    // Status 0 means no HTTP answer arrived. Dividing by 1000.0 keeps fractions, so 1500 ms reads
    // as 1.5 s.
    if (r.status == 0) {
      if (r.timedOut) throw AppException(QStringLiteral("tempo limite de %1 s esgotado").arg(timeoutMs / 1000.0));
      throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    }

    bool ok = false;
    EmpresaJson resp;
    if (r.status == 200) {
      // The last argument turns parse exceptions off; broken JSON comes back as a discarded value
      // and gets a readable message instead of the parser's own.
      resp = EmpresaJson::parse(r.body.toStdString(), nullptr, false);
      if (resp.is_discarded()) throw AppException(QStringLiteral("A resposta do servidor não é um JSON válido."));
      // A 200 alone is no confirmation: {"sucesso": false} is refused, and the message then says
      // HTTP 200. For other statuses the body is not parsed and ok stays false.
      ok = resp.is_object() && (flagVerdadeira(resp, "sucesso") || flagVerdadeira(resp, "success"));
    }
    if (!ok) {
      // masked whole before it is cut, so a cut never leaves part of a secret unmasked
      log(QStringLiteral("[SYNC_EMPRESA] Resposta inesperada do servidor: %1 - ").arg(r.status) +
          SanitizadorLog::limpar(semTokens(QString::fromUtf8(r.body))).left(500));
      return {false, QStringLiteral("O servidor central não confirmou os dados da empresa (HTTP %1).").arg(r.status)};
    }

    QString logoServidor;
    // resp is known to be an object here, as ok required it. An absent or null "empresa" just
    // means there is no logo path to store, and the upload still succeeds.
    if (resp.contains("empresa") && !resp["empresa"].is_null()) {
      const EmpresaJson& e = resp["empresa"];
      if (!e.is_object()) throw AppException(QStringLiteral("\"empresa\" na resposta do servidor não é um objeto."));
      if (e.contains("logo_path") && !e["logo_path"].is_null()) {
        const EmpresaJson& v = e["logo_path"];
        // A value that is not a string is kept as its JSON text, so 42 becomes "42".
        logoServidor = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
      }
    }
    // An empty answer never clears the local logo, and an unchanged path causes no write.
    if (!logoServidor.isEmpty() && logoServidor != empresa.logoPath.value_or(QString())) {
      // the setting and the company row built from it change together, as the central answered
      const EscopoDeOperacao resposta = EscopoDeOperacao::sistema(QStringLiteral("logotipo devolvido pela central"));
      db->transaction([&](DatabaseTransaction& tx) {
        ConfiguracaoRepository::set(tx, QStringLiteral("logo_path"), logoServidor);
        // Receives the same tx so that it works inside this transaction, after the setting it
        // builds from has been written.
        EmpresaRepository(db).sincronizarDeConfiguracoes(std::nullopt, &tx);
      });
    }
    log(QStringLiteral("[SYNC_EMPRESA] Dados cadastrais e logotipo sincronizados com sucesso no servidor SaaS!"));
    return {true, QStringLiteral("Dados da empresa sincronizados com o servidor central.")};
  } catch (const std::exception& e) {
    // Exception texts can quote the server or the request too, so they go through the same token
    // masking as the response body.
    log(QStringLiteral("[SYNC_EMPRESA] Exceção ao sincronizar empresa: ") + semTokens(AppException::mensagemDe(e)));
    return {false, QStringLiteral("Falha ao enviar os dados da empresa ao servidor central: ") +
                       SanitizadorLog::limpar(semTokens(AppException::mensagemDe(e)))};
  }
}
