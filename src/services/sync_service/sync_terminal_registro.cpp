// Terminal registration, pairing, the terminal list and the health check of SyncService.
#include "services/sync_service/sync_service.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_pendencias.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/storage/produto_midia_downloader.h"
#include "core/utils/log.h"
#include "core/utils/sanitizador_log.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_http.h"

namespace {

using RegJson = nlohmann::ordered_json;

// AppException carries its text as a QString from mensagem(). For other exceptions what() is read
// as UTF-8, so that accented text reaches the log intact.
QString erroRegistro(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

// A text value of a reply: absent or null is empty; any other kind is an error (a token that is
// not text must never be stored as something else).
QString textoReply(const RegJson& obj, const char* chave) {
  // These tests come before the lookup because operator[] on a const json object requires the key
  // to exist. An obj that is not an object also gives an empty text, not an error.
  if (!obj.is_object() || !obj.contains(chave) || obj[chave].is_null()) return {};
  // A number or a boolean under the key throws, so a reply with a token of 123 ends in the
  // caller's catch instead of being stored as "123".
  if (!obj[chave].is_string())
    throw AppException(
        QStringLiteral("Resposta do servidor inválida: \"%1\" não é um texto.").arg(QString::fromLatin1(chave)));
  return QString::fromStdString(obj[chave].get<std::string>());
}

// The first candidate present (not null), as trimmed text; a present empty one stops the search.
QString primeiroPresente(std::initializer_list<std::pair<const RegJson*, const char*>> candidatos) {
  for (const auto& [obj, chave] : candidatos) {
    // The kind and the key are checked before obj is indexed, so a reply without the section is
    // simply passed over. With {"name": null, "nome": "Loja"} and the candidates name then nome,
    // the result is "Loja"; with {"name": "", "nome": "Loja"} it is empty.
    if (!obj->is_object() || !obj->contains(chave) || (*obj)[chave].is_null()) continue;
    const RegJson& v = (*obj)[chave];
    // Strings are taken with get because dump() would keep the JSON quotes around them. Other
    // kinds become their JSON text: an id of 42 gives "42", the same as an id of "42".
    return (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump())).trimmed();
  }
  return {};
}

// The JSON library works on UTF-8 and dump() throws on invalid sequences, so the variable texts
// put in a request body pass through here first.
std::string utf8Registro(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

// Builds the base address that the requests append their paths to. Trailing slashes go first and
// "/api" is added only if missing: "host//" becomes "host/api", and "host/api/" becomes "host/api"
// without doubling it. An empty result means there is no usable address, and callers must test for
// it before sending.
QString SyncService::urlServidor() const {
  QString base;
  try {
    base = ConfiguracaoRepository(database()).get(QStringLiteral("saas_api_url")).trimmed();
  } catch (const std::exception&) {
    // A failed settings read is treated like an address that was not configured, so this method's
    // callers have a single case to handle.
    return {};
  }
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty()) return {};
  if (!base.endsWith(QLatin1String("/api"))) base += QStringLiteral("/api");
  return base;
}

// Registration and pairing pass false, since they run to obtain the credentials and send what is
// needed in the body. The terminal list passes true and gets whatever buildHeaders() yields,
// converted to UTF-8 bytes.
QList<std::pair<QByteArray, QByteArray>> SyncService::cabecalhosHttp(bool comContexto) const {
  QList<std::pair<QByteArray, QByteArray>> out;
  if (!comContexto) {
    out.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return out;
  }
  for (const auto& [k, v] : buildHeaders()) out.append({k.toUtf8(), v.toUtf8()});
  return out;
}

// Stores a list of settings in one transaction, so that related values such as tenant, store and
// tokens are written together. It touches the database alone; callers update the members under
// mutex_ afterwards.
void SyncService::gravarConfiguracoes(const QList<std::pair<QString, QString>>& valores) {
  // what the central server answered a registration is the program's own setting, stored before any login
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("registro do terminal"));
  auto db = database();
  // Decided once for the whole list. When the database is not local the device id is skipped
  // below, yet the callers still keep it in deviceId_.
  const bool local = DispositivoLocal::bancoLocal(*db);
  db->transaction([&](DatabaseTransaction& tx) {
    for (const auto& [chave, valor] : valores) {
      // on a server every terminal shares the settings: the device id stays on this machine
      if (!local && chave == QLatin1String("saas_device_id")) continue;
      ConfiguracaoRepository::set(tx, chave, valor);
    }
  });
}

// Registers this terminal under a known tenant and store. The work goes in a fixed order: send,
// validate, read every value, store, then change the members. It returns true only for HTTP 200
// with "sucesso" true. A refusal ends in status error, while an exception, including a missing
// address or a reply that is not valid JSON, ends in status offline.
bool SyncService::registrarTerminal(const QString& deviceId, const QString& nome, const QString& storeId,
                                    const QString& tenantId, const QString& nomeFantasia) {
  // asked at the first access and the sign-up, before any user exists: what the central answers is kept
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("registro do terminal na central"));
  log(QStringLiteral("[AUTH] Registrando terminal: ") + nome + QStringLiteral(" (Tenant: ") + tenantId +
      QStringLiteral(")..."));
  setStatus(SyncStatusState::syncing);
  try {
    const QString base = urlServidor();
    if (base.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    RegJson corpo = RegJson::object();
    corpo["tenant_id"] = utf8Registro(tenantId);
    corpo["store_id"] = utf8Registro(storeId);
    corpo["device_id"] = utf8Registro(deviceId);
    corpo["device_name"] = utf8Registro(nome);
    corpo["tenant_name"] = utf8Registro(nomeFantasia);
    int timeoutMs = 0;
    {
      // The timeout is copied under the lock and the lock released at once, so mutex_ is not held
      // while the request waits for the network.
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.registroMs;
    }
    const HttpFetch::Result r =
        SyncHttp::postJson(base + QStringLiteral("?action=sync_register_device"),
                           QByteArray::fromStdString(corpo.dump()), cabecalhosHttp(false), timeoutMs);
    // Status 0 is handled as no HTTP answer at all. Throwing sends it to the catch below, which
    // sets offline, unlike a server that answered with a refusal.
    if (r.status == 0) throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    log(QStringLiteral("[AUTH] Resposta servidor (%1): ").arg(r.status) + QString::fromUtf8(r.body));

    RegJson resp;
    if (r.status == 200) {
      // With exceptions turned off, parse returns a discarded value on bad input, which is tested
      // next to give a readable message. For codes other than 200 the body is not parsed and resp
      // stays null.
      resp = RegJson::parse(r.body.toStdString(), nullptr, false);
      if (resp.is_discarded()) throw AppException(QStringLiteral("A resposta do servidor não é um JSON válido."));
    }
    // The order matters: each test guards the next, and get<bool>() would throw on another kind. A
    // "sucesso" of 1 or "true" therefore counts as a refusal.
    const bool ok = r.status == 200 && resp.is_object() && resp.contains("sucesso") && resp["sucesso"].is_boolean() &&
                    resp["sucesso"].get<bool>();
    if (!ok) {
      log(QStringLiteral("[AUTH][ERRO] Falha na autenticação do terminal."));
      setStatus(SyncStatusState::error);
      return false;
    }
    // every value is read before anything changes, so a bad reply leaves nothing half-stored
    const bool temToken = resp.contains("token") && !resp["token"].is_null();
    // temToken separates an absent or null token from an empty one, which textoReply alone cannot
    // do, as it returns empty for both.
    const QString token = textoReply(resp, "token");
    const QString terminal = textoReply(resp, "terminal_token");
    const QString empresa = textoReply(resp, "empresa_token");
    const QString filial = textoReply(resp, "filial_token");

    QList<std::pair<QString, QString>> gravar{{QStringLiteral("saas_tenant_id"), tenantId},
                                              {QStringLiteral("saas_store_id"), storeId},
                                              {QStringLiteral("saas_device_id"), deviceId}};
    // A token that is present is stored even when empty; an absent one leaves the stored setting
    // alone. The three tokens after it are stricter: an empty value is never written, so an
    // earlier one survives.
    if (temToken) gravar.append({QStringLiteral("saas_token"), token});
    if (!terminal.isEmpty()) gravar.append({QStringLiteral("saas_terminal_token"), terminal});
    if (!empresa.isEmpty()) gravar.append({QStringLiteral("saas_empresa_token"), empresa});
    if (!filial.isEmpty()) gravar.append({QStringLiteral("saas_filial_token"), filial});
    // The database comes before the members: if storing throws, the members keep their earlier
    // values and the catch reports the failure.
    gravarConfiguracoes(gravar);
    bool semToken = false;
    {
      // One lock covers all the assignments, so a thread that takes mutex_ cannot see the new
      // tenant with the old tokens.
      std::lock_guard lock(mutex_);
      tenantId_ = tenantId;
      storeId_ = storeId;
      deviceId_ = deviceId;
      deviceIdCarregado_ = true;
      recusaAutorizacao_.reset();  // new credentials
      // Unlike the stored setting, the member is cleared when the reply has no token, so a token
      // from an earlier registration is not kept in memory.
      tokenLegado_ = temToken ? std::optional<QString>(token) : std::nullopt;
      if (!terminal.isEmpty()) terminalToken_ = terminal;
      if (!empresa.isEmpty()) empresaToken_ = empresa;
      if (!filial.isEmpty()) filialToken_ = filial;
      // Read after the assignments, since the terminal token may be one kept from before. The copy
      // lets the log line below run outside the lock.
      semToken = terminalToken_.isEmpty();
    }
    log(QStringLiteral("[AUTH] Terminal autenticado! token=") +
        (semToken ? QStringLiteral("N/A") : QStringLiteral("***")));
    setStatus(SyncStatusState::upToDate);
    return true;
  } catch (const std::exception& e) {
    log(QStringLiteral("[AUTH][EXCEÇÃO] ") + erroRegistro(e));
    setStatus(SyncStatusState::offline);
    return false;
  }
}

// Pairs the terminal with a company by its codes. After the release come the request, the reading
// of the reply, the wipe of another company's data if needed, the storing of the new settings, the
// members, and then the follow-up work that relies on them. From the request on, failures give
// false with status error, even when the server could not be reached.
bool SyncService::vincularTerminal(const QString& empresaToken, const QString& filialToken,
                                   const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // a registered company's terminal, its users and its queue go to whoever's code this is: its
  // administrator first, before anything is sent; its own code pairs again unasked
  std::optional<PortasDosDados::Passagem> liberacao;
  {
    // The this-> is needed because the parameter empresaToken hides the method of the same name.
    // Both sides are trimmed, so "ABC " and "ABC" are the same code and liberacao stays empty. The
    // block stands before the try: an exception from liberar reaches the caller, with nothing sent
    // and the status unchanged.
    const QString atual = this->empresaToken().trimmed();
    if (atual.isEmpty() || atual != empresaToken.trimmed())
      liberacao = TrocaDeEmpresa::liberar(administrador, {}, PortasDosDados::Porta::vinculoPorCodigo);
  }
  // asked at the first access, before any user exists: what the central answers is kept
  const EscopoDeOperacao vinculo = EscopoDeOperacao::sistema(QStringLiteral("vínculo do terminal à empresa"));
  log(QStringLiteral("[PAIR] Vinculando terminal a empresa_token=***..."));
  setStatus(SyncStatusState::syncing);
  try {
    const QString base = urlServidor();
    if (base.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    RegJson corpo = RegJson::object();
    corpo["empresa_token"] = utf8Registro(empresaToken);
    corpo["filial_token"] = utf8Registro(filialToken);
    corpo["terminal_name"] = "Terminal PDV";
    corpo["platform"] = "Windows";
    corpo["app_version"] = "1.0.0";
    // this machine's own id, so that the server knows the terminal it pairs
    corpo["device_id"] = utf8Registro(deviceId());
    int timeoutMs = 0;
    {
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.pareamentoMs;
    }
    const HttpFetch::Result r =
        SyncHttp::postJson(base + QStringLiteral("/pair-terminal"), QByteArray::fromStdString(corpo.dump()),
                           cabecalhosHttp(false), timeoutMs);
    if (r.status == 0) throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    // masked whole before it is cut, so a cut never leaves part of a token unmasked
    log(QStringLiteral("[PAIR] Resposta (%1): ").arg(r.status) +
        SanitizadorLog::limpar(QString::fromUtf8(r.body)).left(300));
    if (r.status != 200) {
      // a refusal is an error, not a synchronisation still running
      setStatus(SyncStatusState::error);
      return false;
    }

    const RegJson resp = RegJson::parse(r.body.toStdString(), nullptr, false);
    if (resp.is_discarded() || !resp.is_object())
      throw AppException(QStringLiteral("A resposta do servidor não é um objeto JSON."));
    // A 200 may still carry a refusal, so the flag in the body decides, and its message, if any,
    // goes to the log.
    if (!(resp.contains("sucesso") && resp["sucesso"].is_boolean() && resp["sucesso"].get<bool>())) {
      const QString msg = textoReply(resp, "message");
      log(QStringLiteral("[PAIR][ERRO] ") + (msg.isEmpty() ? QStringLiteral("Falha desconhecida") : msg));
      setStatus(SyncStatusState::error);
      return false;
    }
    static const RegJson kVazio = RegJson::object();
    const RegJson& e = resp.contains("empresa") && resp["empresa"].is_object() ? resp["empresa"] : kVazio;
    const RegJson& f = resp.contains("filial") && resp["filial"].is_object() ? resp["filial"] : kVazio;
    const QString terminal = textoReply(resp, "terminal_token");
    QString empresa = textoReply(e, "empresa_token");
    // The typed code is the fallback only when the key is absent or null. An empresa without
    // "empresa_token" keeps the code given by the caller, while an "empresa_token" of "" stays
    // empty. The branch token follows the same rule.
    if (empresa.isEmpty() && !(e.contains("empresa_token") && !e["empresa_token"].is_null())) empresa = empresaToken;
    QString filial = textoReply(f, "filial_token");
    if (filial.isEmpty() && !(f.contains("filial_token") && !f["filial_token"].is_null())) filial = filialToken;
    const QString nomeEmpresa = primeiroPresente({{&e, "nome"}});
    // "Matriz" stands in for a branch name that is absent or null; a name sent as "" stays empty.
    const bool temNomeFilial = f.contains("nome") && !f["nome"].is_null();
    const QString nomeFilial = temNomeFilial ? primeiroPresente({{&f, "nome"}}) : QStringLiteral("Matriz");
    // Ids may arrive as numbers or as text, so they go through primeiroPresente and not
    // textoReply, which would throw on a number.
    const QString tenant = primeiroPresente({{&e, "id"}});
    const QString store = primeiroPresente({{&f, "id"}});
    const QString terminalId = textoReply(resp, "terminal_id");
    // The server may assign its own terminal id, which then replaces the local one. The local id
    // sent in the request is kept only when the reply gives none.
    const QString device = terminalId.isEmpty() ? deviceId() : terminalId;

    // Pairing replaces the whole identity, so these entries are written even when empty, unlike
    // the optional tokens in registrarTerminal. The cursor goes back to "0" so that a position
    // reached under an earlier pairing is not carried into this one.
    QList<std::pair<QString, QString>> gravar{
        {QStringLiteral("saas_terminal_token"), terminal},
        {QStringLiteral("saas_empresa_token"), empresa},
        {QStringLiteral("saas_filial_token"), filial},
        {QStringLiteral("saas_nome_empresa"), nomeEmpresa},
        {QStringLiteral("saas_nome_filial"), nomeFilial},
        {QStringLiteral("saas_tenant_id"), tenant},
        {QStringLiteral("saas_store_id"), store},
        {QStringLiteral("saas_device_id"), device},
        {QStringLiteral("last_server_cursor"), QStringLiteral("0")},
        // a terminal paired into a company takes its seeded rows
        {QString::fromLatin1(DatabaseSeeder::kChaveSementesDaEmpresa), QStringLiteral("1")}};
    // Each row maps a local setting to the reply keys that may hold it, in order of preference,
    // mostly company before branch. If the company's "logradouro" is null and the branch's
    // "address" is "Rua A", the result is "Rua A". The pointers lead into resp or kVazio, so the
    // table must not outlive this block.
    const struct {
      const char* chave;
      std::initializer_list<std::pair<const RegJson*, const char*>> candidatos;
    } empresaCampos[] = {
        {"razao_social", {{&e, "name"}, {&e, "razao_social"}, {&e, "nome"}}},
        {"nome_fantasia", {{&e, "trade_name"}, {&e, "display_name"}, {&e, "nome_fantasia"}, {&e, "nome"}}},
        {"cnpj_cpf", {{&e, "document"}, {&e, "documento"}, {&e, "cnpj"}}},
        {"inscricao_estadual", {{&e, "inscricao_estadual"}}},
        {"inscricao_municipal", {{&e, "inscricao_municipal"}}},
        {"cnae", {{&e, "cnae"}}},
        {"regime_tributario", {{&e, "regime_tributario"}}},
        {"crt", {{&e, "crt"}}},
        {"cep", {{&e, "cep"}, {&f, "zip_code"}, {&f, "cep"}}},
        {"logradouro", {{&e, "logradouro"}, {&f, "address"}, {&f, "logradouro"}}},
        {"numero", {{&e, "numero"}, {&f, "number"}, {&f, "numero"}}},
        {"complemento", {{&e, "complemento"}, {&f, "complement"}, {&f, "complemento"}}},
        {"bairro", {{&e, "bairro"}, {&f, "neighborhood"}, {&f, "bairro"}}},
        {"cidade", {{&e, "cidade"}, {&f, "city"}, {&f, "cidade"}}},
        {"uf", {{&e, "uf"}, {&f, "state"}, {&f, "uf"}}},
        {"codigo_municipio_ibge", {{&e, "codigo_municipio_ibge"}, {&f, "ibge_code"}, {&f, "codigo_municipio_ibge"}}},
        {"codigo_uf_ibge", {{&e, "codigo_uf_ibge"}}},
        {"telefone", {{&e, "telefone"}, {&f, "phone"}, {&f, "telefone"}}},
        {"whatsapp", {{&e, "whatsapp"}, {&f, "whatsapp"}}},
        {"email", {{&e, "email"}, {&f, "email"}}},
        {"logo_path", {{&e, "logo_path"}, {&e, "logo"}}},
    };
    QString logo;
    for (const auto& campo : empresaCampos) {
      const QString v = primeiroPresente(campo.candidatos);
      // A field without a value is left out, so gravarConfiguracoes does not overwrite that
      // setting with an empty text. A present but empty company value also ends here, without
      // trying the branch's keys.
      if (v.isEmpty()) continue;
      gravar.append({QString::fromLatin1(campo.chave), v});
      if (QLatin1String(campo.chave) == QLatin1String("logo_path")) logo = v;
    }
    // another company takes the terminal: the registered one's data and unsent queue go first,
    // under its administrator's release, whose row outlives the wipe
    if (liberacao && liberacao->concedida && TrocaDeEmpresa::empresaRegistrada(tenant)) {
      // Reached only when the code differed from the current one, the release was granted and
      // empresaRegistrada accepts the new tenant. It must stay ahead of gravarConfiguracoes, or
      // the wipe would run over the settings just stored.
      auto db = database();
      // Counted before the wipe, because the unsent changes are gone afterwards. The number goes
      // into the release's row and into the log.
      const qint64 naoEnviadas = SyncPendencias::contarNaoEnviadas(*db);
      // the central server this pairing answered from stays this terminal's
      const QString chaveUrl = QStringLiteral("saas_api_url");
      const QVariantMap mantidas{
          {QStringLiteral("saas_tenant_id"), tenant},
          {chaveUrl, ConfiguracaoRepository::toStored(chaveUrl, ConfiguracaoRepository(db).get(chaveUrl))}};
      // The callback receives the transaction handed over by the wipe, so the release is recorded
      // through it and not through a separate connection call.
      DatabaseHelper::instance().limparDadosParaNovaEmpresa(
          liberacao->passe, mantidas, true,
          [&](DatabaseTransaction& tx) { TrocaDeEmpresa::registrar(tx, *liberacao, naoEnviadas, tenant); });
      log(QStringLiteral("[PAIR] Dados locais da empresa anterior apagados (%1 alteração(ões) não enviada(s) "
                         "descartada(s)).")
              .arg(naoEnviadas));
    }
    gravarConfiguracoes(gravar);
    {
      // Set only after the settings are stored. All values are assigned without tests, so nothing
      // of an earlier pairing stays in these members.
      std::lock_guard lock(mutex_);
      terminalToken_ = terminal;
      empresaToken_ = empresa;
      filialToken_ = filial;
      nomeEmpresa_ = nomeEmpresa;
      nomeFilial_ = nomeFilial;
      tenantId_ = tenant;
      storeId_ = store;
      deviceId_ = device;
      deviceIdCarregado_ = true;
      recusaAutorizacao_.reset();  // new credentials
    }
    // The pairing is already stored and in memory here, so a failure to bring the company's record
    // up to date is logged as a warning and does not turn the result into false.
    try {
      auto db = database();
      EmpresaRepository(db).sincronizarDeConfiguracoes(std::nullopt, db.get());
      // paired before anyone logs in: the shop's one id on every till
      EmpresaDaLoja::levarAoDocumentoNaChegada(*db, QStringLiteral("Vínculo pelo código"));
    } catch (const std::exception& ex) {
      log(QStringLiteral("[PAIR] Aviso ao sincronizar empresa localmente: ") + erroRegistro(ex));
    }
    // The outcome is ignored by the empty callback: a logo that cannot be fetched does not affect
    // the pairing.
    if (!logo.isEmpty()) ProdutoMidiaDownloader::instance().downloadImageFile(logo, false, [](bool) {});
    // terminals on one server database share its locked series; on files of their own each
    // starts on NFC-e series 1, and this one learns of the others' numbers only once they emit
    try {
      auto db = database();
      QStringList outros;
      if (db && DispositivoLocal::bancoLocal(*db)) {
        // This request carries the context headers, so it runs after the new credentials are in
        // the members. A failed query returns an empty list, which here looks like a company
        // without other terminals, and no warning setting is written.
        for (const QVariantMap& t : obterTerminaisSaaS()) {
          QString id = t.value(QStringLiteral("device_id")).toString().trimmed();
          if (id.isEmpty()) id = t.value(QStringLiteral("id")).toString().trimmed();
          // The terminal just paired may be in the list, so its own id is skipped, ignoring case.
          // Entries without an id are skipped too, as they cannot be told apart from this one.
          if (id.isEmpty() || id.compare(device, Qt::CaseInsensitive) == 0) continue;
          QString nome = t.value(QStringLiteral("nome")).toString().trimmed();
          if (nome.isEmpty()) nome = t.value(QStringLiteral("name")).toString().trimmed();
          // The name is preferred and the id is the fallback: terminals named "Caixa 1" and one
          // with only the id "B7" give "Caixa 1, B7" in the setting and the log.
          outros << (nome.isEmpty() ? id : nome);
        }
      }
      if (!outros.isEmpty()) {
        ConfiguracaoRepository(db).set(QString::fromLatin1(kChaveSerieNfceADefinir), outros.join(QStringLiteral(", ")));
        log(QStringLiteral("[PAIR] A empresa já tem outros terminais (%1): defina a série da NFC-e deste terminal "
                           "antes da primeira emissão.")
                .arg(outros.join(QStringLiteral(", "))));
      }
    } catch (const std::exception& e) {
      log(QStringLiteral("[PAIR] Aviso ao consultar os terminais da empresa: ") + erroRegistro(e));
    }
    // the company's sale numbers for this terminal; without them its sales number locally
    garantirNumeracaoVendas();
    // paired with a shop whose administrator is here, the first start's users go
    UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*database());
    log(QStringLiteral("[PAIR][OK] Terminal vinculado! Empresa: ") + nomeEmpresa + QStringLiteral(" | Filial: ") +
        nomeFilial);
    setStatus(SyncStatusState::upToDate);
    return true;
  } catch (const std::exception& e) {
    log(QStringLiteral("[PAIR][EXCEÇÃO] ") + erroRegistro(e));
    setStatus(SyncStatusState::error);
    return false;
  }
}

// Asks the central server for the company's terminals and turns each into a map with the server's
// own keys. It does not throw standard exceptions to the caller: no address, a refusal, an
// unexpected body and a network failure all give an empty list, so an empty result does not prove
// that there are no terminals.
QList<QVariantMap> SyncService::obterTerminaisSaaS() {
  try {
    const QString base = urlServidor();
    if (base.isEmpty()) return {};
    int timeoutMs = 0;
    {
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.terminaisMs;
    }
    const HttpFetch::Result r =
        SyncHttp::get(base + QStringLiteral("/sync/terminals"), cabecalhosHttp(true), timeoutMs);
    if (r.status == 0) throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    if (r.status != 200) return {};
    const RegJson resp = RegJson::parse(r.body.toStdString(), nullptr, false);
    // A body that failed to parse is a discarded value, which is not an object, so this test
    // covers bad JSON as well.
    if (!resp.is_object() || !resp.contains("terminals") || !resp["terminals"].is_array()) return {};
    QList<QVariantMap> out;
    for (const RegJson& t : resp["terminals"]) {
      if (!t.is_object()) continue;
      QVariantMap m;
      for (const auto& [k, v] : t.items()) {
        const QString chave = QString::fromStdString(k);
        if (v.is_null()) {
          // A null keeps its key with an invalid QVariant, whose toString() is empty, so readers
          // that test for an empty text treat it like a missing key.
          m.insert(chave, QVariant());
        } else if (v.is_string()) {
          m.insert(chave, QString::fromStdString(v.get<std::string>()));
        } else if (v.is_boolean()) {
          m.insert(chave, v.get<bool>());
        } else if (v.is_number_integer()) {
          // Integers are tested before is_number(), which is true for them as well; the other way
          // round an id of 7 would become a double. Here 7 gives a 64-bit integer and 7.5 a
          // double.
          m.insert(chave, static_cast<qlonglong>(v.get<std::int64_t>()));
        } else if (v.is_number()) {
          m.insert(chave, v.get<double>());
        } else {
          // Arrays and nested objects are kept as their JSON text, so the map stays flat.
          m.insert(chave, QString::fromStdString(v.dump()));
        }
      }
      out.append(m);
    }
    return out;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SyncService] Falha ao consultar terminais na nuvem: ") + erroRegistro(e));
    return {};
  }
}

// Measures whether the central server answers and how fast, without changing the synchronisation
// status. Every result has sucesso, status, statusCode and latencyMs. The detailed success adds
// databases, version, uptime and raw but no message; the other results carry a message to show.
QVariantMap SyncService::testarConexaoServidor() {
  QElapsedTimer cronometro;
  cronometro.start();
  const QString url = urlServidor() + QStringLiteral("/health");
  log(QStringLiteral("[DIAGNÓSTICO] Testando comunicação com: ") + url);
  int timeoutMs = 0;
  {
    std::lock_guard lock(mutex_);
    timeoutMs = tempos_.saudeMs;
  }
  HttpFetch::Result r;
  // The base is tested and not url, because url holds at least "/health" even when no address is
  // configured. In that case no request is made and r carries only the error text.
  if (urlServidor().isEmpty()) {
    r.error = QStringLiteral("endereço do servidor central não configurado");
  } else {
    r = SyncHttp::get(url, {}, timeoutMs);
  }
  // Taken before the body is parsed, so parsing is not counted. The settings reads and the log
  // line before the request are included.
  const qint64 ms = cronometro.elapsed();
  if (r.status == 0) {
    const QString erro = r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error;
    log(QStringLiteral("[DIAGNÓSTICO][ERRO] Falha de conexão: ") + erro);
    return {{QStringLiteral("sucesso"), false},
            {QStringLiteral("status"), QStringLiteral("offline")},
            {QStringLiteral("statusCode"), 0},
            {QStringLiteral("latencyMs"), ms},
            {QStringLiteral("message"), QStringLiteral("Não foi possível alcançar o servidor: ") + erro}};
  }
  if (r.status == 200) {
    const RegJson body = RegJson::parse(r.body.toStdString(), nullptr, false);
    // Each key may be absent but must have the expected kind when present, since the get calls
    // further down would throw on another. A body such as {"status": 1} is therefore not used.
    const bool usavel = body.is_object() && (!body.contains("status") || body["status"].is_string()) &&
                        (!body.contains("version") || body["version"].is_string()) &&
                        (!body.contains("uptime_seconds") || body["uptime_seconds"].is_number()) &&
                        (!body.contains("databases") || body["databases"].is_object());
    if (!usavel) {
      // A 200 with an unusable body still counts as reachable, so the plain result is given with
      // sucesso true and none of the detail keys.
      return {{QStringLiteral("sucesso"), true},
              {QStringLiteral("status"), QStringLiteral("online")},
              {QStringLiteral("statusCode"), 200},
              {QStringLiteral("latencyMs"), ms},
              {QStringLiteral("message"), QStringLiteral("Servidor HTTP respondeu com sucesso (200 OK).")}};
    }
    // The server's own word is passed on unchanged. sucesso reports the HTTP 200, so a status such
    // as "degraded" would still come with sucesso true.
    const QString status =
        body.contains("status") ? QString::fromStdString(body["status"].get<std::string>()) : QStringLiteral("online");
    log(QStringLiteral("[DIAGNÓSTICO][SUCESSO] Servidor Online (%1ms): ").arg(ms) + status);
    QVariantMap bancos;
    if (body.contains("databases")) {
      // Values that are not text become JSON text: {"a": "ok", "b": {"up": true}} gives "ok" for a
      // and {"up":true} for b.
      for (const auto& [k, v] : body["databases"].items())
        bancos.insert(QString::fromStdString(k),
                      v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
    }
    return {{QStringLiteral("sucesso"), true},
            {QStringLiteral("status"), status},
            {QStringLiteral("statusCode"), 200},
            {QStringLiteral("latencyMs"), ms},
            {QStringLiteral("databases"), bancos},
            {QStringLiteral("version"), body.contains("version")
                                            ? QString::fromStdString(body["version"].get<std::string>())
                                            : QStringLiteral("2.0.0")},
            {QStringLiteral("uptime"), body.contains("uptime_seconds") ? body["uptime_seconds"].get<double>() : 0.0},
            {QStringLiteral("raw"), QString::fromUtf8(r.body)}};
  }
  // Told apart from other codes because a 502 comes from a gateway that got no valid answer from
  // the server behind it: the host is reachable while the service is not.
  if (r.status == 502) {
    log(QStringLiteral("[DIAGNÓSTICO][ALERTA] 502 Bad Gateway: Nginx ativo, mas serviço Node.js está parado."));
    return {{QStringLiteral("sucesso"), false},
            {QStringLiteral("status"), QStringLiteral("502 Bad Gateway")},
            {QStringLiteral("statusCode"), 502},
            {QStringLiteral("latencyMs"), ms},
            {QStringLiteral("message"),
             QStringLiteral("502 Bad Gateway: O proxy Nginx está rodando, mas o processo Node.js na VPS está parado ou "
                            "sem conexão com o PostgreSQL.")}};
  }
  // The remaining codes are all reported as failures with the code in the text, so a 503 gives the
  // status "HTTP 503" and the same number in statusCode.
  log(QStringLiteral("[DIAGNÓSTICO][ALERTA] HTTP %1").arg(r.status));
  return {{QStringLiteral("sucesso"), false},
          {QStringLiteral("status"), QStringLiteral("HTTP %1").arg(r.status)},
          {QStringLiteral("statusCode"), static_cast<int>(r.status)},
          {QStringLiteral("latencyMs"), ms},
          {QStringLiteral("message"), QStringLiteral("Servidor respondeu com código HTTP %1.").arg(r.status)}};
}
