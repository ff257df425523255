// The Point machines of a Mercado Pago account: listing, connection test and the
// operating-mode change with its checks and log.
#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/compatibilidade_point_helper.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_json.h"
#include "services/payments/pagamento_logger_service.h"

using PagamentoJson::s;

namespace {

const QString kMpdProvedor = QStringLiteral("MERCADO_PAGO");
// Read by sincronizarTerminaisDetalhado; the next address, with its explicit page of 50, serves
// consultarMaquininhas. Both go through lerDispositivos, which falls back to the legacy address,
// and converterDispositivos reads either shape of answer.
const QString kMpdListaSync = QStringLiteral("/terminals/v1/list");
const QString kMpdListaConsulta = QStringLiteral("/terminals/v1/list?limit=50&offset=0");
const QString kMpdListaLegada = QStringLiteral("/point/integration-api/devices");

// Used when the listing gives no model. The tests are case-sensitive and the first match wins, so
// an id such as "PAX_A910__123" passes the N950 test and stops at "Point Pro 2 (PAX A910)". An id
// that matches nothing, an empty one included, gets the plain "Point Smart".
QString mpdModeloPorId(const QString& id) {
  if (id.contains(QLatin1String("N950")) || id.contains(QLatin1String("NEWLAND")))
    return QStringLiteral("Point Smart (Newland N950)");
  if (id.contains(QLatin1String("A910")) || id.contains(QLatin1String("PAX")))
    return QStringLiteral("Point Pro 2 (PAX A910)");
  if (id.contains(QLatin1String("MP35")) || id.contains(QLatin1String("GERTEC")))
    return QStringLiteral("Point Air (Gertec MP35P)");
  if (id.contains(QLatin1String("Q92")) || id.contains(QLatin1String("PRO3"))) return QStringLiteral("Point Pro 3");
  return QStringLiteral("Point Smart");
}

}  // namespace

namespace EstadoOperacaoAlteracaoModoTexto {
// The enum value is used as an index into the table, so the names must keep the order and number
// of the enum's values. A value added to the enum without a name here would read past the end of
// the array.
QString textoCompleto(EstadoOperacaoAlteracaoModo e) {
  static const char* const nomes[] = {"VERIFICANDO",
                                      "VERIFICANDO_COBRANCAS",
                                      "ALTERACAO_SOLICITADA",
                                      "ALTERACAO_ACEITA",
                                      "AGUARDANDO_REINICIALIZACAO",
                                      "AGUARDANDO_CONFIRMACAO",
                                      "CONCLUIDA",
                                      "FALHOU"};
  return QStringLiteral("EstadoOperacaoAlteracaoModo.") + QString::fromLatin1(nomes[static_cast<int>(e)]);
}
}  // namespace EstadoOperacaoAlteracaoModoTexto

// The wording shown to the user for a mode. UNDEFINED leaves the switch and shares the last return
// with a value outside the enum, so a text comes back in every case.
QString MercadoPagoPaymentService::textoModo(ModoOperacaoTerminal m) {
  switch (m) {
    case ModoOperacaoTerminal::PDV:
      return QStringLiteral("Integrada ao Balcora");
    case ModoOperacaoTerminal::STANDALONE:
      return QStringLiteral("Uso independente");
    case ModoOperacaoTerminal::UNDEFINED:
      break;
  }
  return QStringLiteral("Situação não reconhecida");
}

// Turns a listing answer into terminal models. It throws when the body is not JSON, but returns an
// empty list when the JSON holds no list it knows, so callers can't tell an unfamiliar shape from
// an account without machines. Each model gets a fresh id: matching it to a machine already
// registered has to go by the external id, not by this one.
QList<PagamentoTerminalModel> MercadoPagoPaymentService::converterDispositivos(
    const QByteArray& corpo, const PagamentoIntegracaoModel& integracao, const QString& empresaId) const {
  using PagamentoJson::campo;
  const auto resposta = PagamentoJson::decodificar(corpo);
  if (!resposta) throw AppException(QStringLiteral("resposta do Mercado Pago não é JSON"));
  const PJson* itens = nullptr;
  // Two shapes are read: data.terminals from the current address and a top-level devices array
  // from the legacy one. Once a data object is present the devices key is not looked at, even if
  // terminals is missing.
  if (const PJson* dados = PagamentoJson::objeto(*resposta, "data")) {
    const auto it = dados->find("terminals");
    if (it != dados->end() && it->is_array()) itens = &*it;
  } else if (resposta->is_object() && resposta->contains("devices") && (*resposta)["devices"].is_array()) {
    itens = &(*resposta)["devices"];
  }
  QList<PagamentoTerminalModel> out;
  if (!itens) return out;
  const QDateTime agora = ctx_.agora();
  for (const PJson& item : *itens) {
    if (!item.is_object()) continue;
    // A missing id becomes an empty string and the item is still listed; entries that are not JSON
    // objects are the ones skipped.
    const QString id = campo(item, "id").value_or(QString()).trimmed();
    const QString modoBruto = campo(item, "operating_mode").value_or(QString()).trimmed().toUpper();
    std::optional<QString> serie = campo(item, "serial_number");
    // Without a serial in the answer, the text after the last double underscore of the id is
    // taken: "PAX_A910__123" gives "123". An id ending in the separator gives no serial rather
    // than an empty one.
    if ((!serie || serie->isEmpty()) && id.contains(QLatin1String("__"))) {
      const QStringList partes = id.split(QStringLiteral("__"));
      serie = partes.size() > 1 && !partes.last().isEmpty() ? std::optional<QString>(partes.last()) : std::nullopt;
    }
    QString modelo = campo(item, "model").value_or(QString());
    if (modelo.isEmpty()) modelo = mpdModeloPorId(id);
    QString apelido = campo(item, "name").value_or(QString());
    // A machine without a name is called by its model up to the bracket, so "Point Pro 2 (PAX
    // A910)" becomes "Point Pro 2".
    if (apelido.isEmpty()) apelido = modelo.section(QLatin1Char('('), 0, 0).trimmed();
    PagamentoTerminalModel m(empresaId, PaymentProviderType::MERCADO_PAGO, id, apelido);
    m.id = UuidUtil::v7();
    m.integrationId = integracao.id;
    // The stored mode is held to three words. The text was trimmed and uppercased above, so "pdv"
    // becomes PDV, while an absent or unfamiliar mode becomes UNDEFINED, which enviarCobranca
    // refuses. The mode comparisons made during a mode change rely on this normal form.
    m.operatingMode = modoBruto == QLatin1String("PDV") || modoBruto == QLatin1String("STANDALONE")
                          ? modoBruto
                          : QStringLiteral("UNDEFINED");
    m.serialNumber = serie;
    m.modelo = modelo;
    m.storeId = campo(item, "store_id");
    if (!m.storeId)
      if (const PJson* loja = PagamentoJson::objeto(item, "store")) m.storeId = campo(*loja, "id");
    m.posId = campo(item, "pos_id");
    if (!m.posId)
      if (const PJson* pos = PagamentoJson::objeto(item, "pos")) m.posId = campo(*pos, "id");
    // The answer is not consulted for these two: every listed machine is given the same four
    // payment kinds and counted as active because it was listed.
    m.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX"),
                     QStringLiteral("VOUCHER")};
    m.statusConexao = QStringLiteral("ATIVO");
    m.ultimaVerificacao = agora;
    m.modoUltimaConsulta = agora;
    out << m;
  }
  return out;
}

// Asks the current address first and the legacy one only when the first answered with something
// other than 200. A first call without an answer is returned at once, so a dead network costs one
// deadline, not two. With prazo at 10 seconds, an answered refusal followed by a silent legacy
// address can take up to about 20.
PagamentoHttp::Resposta MercadoPagoPaymentService::lerDispositivos(const PagamentoIntegracaoModel& integracao,
                                                                   const QString& caminho, int prazo) {
  const auto primeira = PagamentoHttp::enviar(ctx_, "GET", url(caminho), cabecalhos(integracao), std::nullopt, prazo);
  if (!primeira.respondeu() || primeira.status == 200) return primeira;
  const auto legada =
      PagamentoHttp::enviar(ctx_, "GET", url(kMpdListaLegada), cabecalhos(integracao), std::nullopt, prazo);
  // When both fail, the first answer is the one handed back, so the status and text reported are
  // those of the current interface and not of the fallback.
  return legada.respondeu() && legada.status == 200 ? legada : primeira;
}

// Lists the machines for the settings and reports failure in the result, where
// consultarMaquininhas throws. A log entry is opened before the outcome is known, and the returns
// below close that entry, by falhou or by the success branch, so the result carries its own log.
TerminalSyncResult MercadoPagoPaymentService::sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao,
                                                                            const QString& empresaId) {
  auto& logger = PagamentoLoggerService::instance();
  PagamentoLoggerService::Inicio ini{.empresaId = empresaId,
                                     .endpoint = url(kMpdListaSync),
                                     .httpMethod = QStringLiteral("GET"),
                                     .operacao = QStringLiteral("SINCRONIZAR_TERMINAIS"),
                                     .provider = kMpdProvedor,
                                     .requestId = PagamentoLoggerService::gerarRequestId()};
  // Shared failure exit: fills the result and closes the log entry logId with the same status and
  // message. The timeout flag is derived from the code, so a caller that reports a timeout must
  // pass exactly "TIMEOUT".
  auto falhou = [&](const QString& logId, int status, const QString& codigo, const QString& msg,
                    const QVariant& resposta = {}) {
    TerminalSyncResult out;
    out.httpStatus = status;
    out.errorMessage = msg;
    out.log = logger.registrarFimRequest({.httpStatus = status,
                                          .logId = logId,
                                          .errorCode = codigo,
                                          .errorMessage = msg,
                                          .responsePayload = resposta,
                                          .isTimeout = codigo == QLatin1String("TIMEOUT")});
    return out;
  };
  // Without a token nothing is sent. The attempt is still logged, with a status of 400 set here
  // and not received from the provider.
  if (integracao.mpAccessToken.isEmpty()) {
    ini.requestPayload = QStringLiteral(R"({"motivo":"Access Token ausente"})");
    const auto inicio = logger.registrarInicioRequest(ini);
    return falhou(inicio.id, 400, QStringLiteral("MISSING_CREDENTIALS"),
                  QStringLiteral("Access Token do Mercado Pago não configurado."));
  }
  const auto inicio = logger.registrarInicioRequest(ini);
  const auto r = lerDispositivos(integracao, kMpdListaSync, 10);
  // Tested before respondeu because a timeout is also a call without an answer and would otherwise
  // end as the generic ERROR. The 408 is filled in here; no server sent it.
  if (r.timeout)
    return falhou(inicio.id, 408, QStringLiteral("TIMEOUT"),
                  QStringLiteral("Tempo limite esgotado ao buscar dispositivos Point."));
  try {
    // Thrown to reach the catch below, which also receives the exception converterDispositivos
    // raises for a body that is not JSON. Both end with status 0 and code ERROR, while an HTTP
    // refusal such as 401 leaves earlier as HTTP_401.
    if (!r.respondeu()) throw AppException(r.erro);
    if (r.status != 200)
      return falhou(inicio.id, r.status, QStringLiteral("HTTP_%1").arg(r.status),
                    PagamentoErroHelper::formatarErroSincronizacao(r.status, QStringLiteral("Mercado Pago")),
                    r.texto());
    TerminalSyncResult out;
    out.terminals = converterDispositivos(r.corpo, integracao, empresaId);
    out.success = true;
    out.httpStatus = 200;
    out.log = logger.registrarFimRequest(
        {.httpStatus = 200,
         .logId = inicio.id,
         .success = true,
         .responsePayload = QStringLiteral("%1 dispositivos Point retornados").arg(out.terminals.size())});
    return out;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao sincronizar terminais: ") + AppException::mensagemDe(e));
    return falhou(inicio.id, 0, QStringLiteral("ERROR"), AppException::mensagemDe(e));
  }
}

// Tries the token by reading the account it belongs to. The outcome is the closed log entry
// itself: missing token 400, timeout 408, no connection 0, otherwise the status the provider gave.
// Nothing about the integration is changed here.
std::optional<PagamentoIntegracaoLogModel> MercadoPagoPaymentService::testarConexaoDetalhado(
    const PagamentoIntegracaoModel& integracao) {
  auto& logger = PagamentoLoggerService::instance();
  PagamentoLoggerService::Inicio ini{.empresaId = integracao.empresaId,
                                     .endpoint = url(QStringLiteral("/users/me")),
                                     .httpMethod = QStringLiteral("GET"),
                                     .operacao = QStringLiteral("TESTAR_CONEXAO"),
                                     .provider = kMpdProvedor,
                                     .requestId = PagamentoLoggerService::gerarRequestId()};
  if (integracao.mpAccessToken.isEmpty()) {
    ini.requestPayload = QStringLiteral(R"({"motivo":"Access Token ausente"})");
    const auto inicio = logger.registrarInicioRequest(ini);
    return logger.registrarFimRequest(
        {.httpStatus = 400,
         .logId = inicio.id,
         .errorCode = QStringLiteral("MISSING_CREDENTIALS"),
         .errorMessage = QStringLiteral("Access Token do Mercado Pago não configurado.")});
  }
  const auto inicio = logger.registrarInicioRequest(ini);
  const auto r = PagamentoHttp::enviar(ctx_, "GET", ini.endpoint, cabecalhos(integracao), std::nullopt, 10);
  if (r.timeout)
    return logger.registrarFimRequest(
        {.httpStatus = 408,
         .logId = inicio.id,
         .errorCode = QStringLiteral("TIMEOUT"),
         .errorMessage = QStringLiteral("Tempo limite esgotado conectando ao Mercado Pago."),
         .isTimeout = true});
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[MercadoPagoService] Teste de conexão: ") + r.erro);
    return logger.registrarFimRequest(
        {.httpStatus = 0, .logId = inicio.id, .errorCode = QStringLiteral("NETWORK_ERROR"), .errorMessage = r.erro});
  }
  // Any answer is logged with its body, but only 200 counts as success. A 401, for instance,
  // closes the entry with success false, code HTTP_401 and the message formatted for that status.
  PagamentoLoggerService::Fim fim{
      .httpStatus = r.status, .logId = inicio.id, .success = r.status == 200, .responsePayload = r.texto()};
  if (r.status != 200) {
    fim.errorCode = QStringLiteral("HTTP_%1").arg(r.status);
    fim.errorMessage = PagamentoErroHelper::formatarErroConexao(r.status, QStringLiteral("Mercado Pago"));
  }
  return logger.registrarFimRequest(fim);
}

// Reads the same address as the connection test but writes no request log. Missing token, no
// answer, a status other than 200 and a body that is not an object all give an empty optional, so
// the caller can't tell them apart; of these, the missing token and the refused status leave no
// warning either.
std::optional<QVariantMap> MercadoPagoPaymentService::obterDadosConta(const PagamentoIntegracaoModel& integracao) {
  if (integracao.mpAccessToken.isEmpty()) return std::nullopt;
  const auto r =
      PagamentoHttp::enviar(ctx_, "GET", url(QStringLiteral("/users/me")), cabecalhos(integracao), std::nullopt, 10);
  if (!r.respondeu()) {
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao obter dados da conta: ") + r.erro);
    return std::nullopt;
  }
  if (r.status != 200) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(r.corpo);
  if (!doc.isObject()) {
    Log::warn(QStringLiteral("[MercadoPagoService] Erro ao obter dados da conta: resposta não é um objeto JSON"));
    return std::nullopt;
  }
  return doc.object().toVariantMap();
}

// The listing for callers that must not mistake a failure for an empty account: no answer and any
// status but 200 throw. A timeout carries the code TIMEOUT in the exception, other failures to
// connect an empty code.
QList<PagamentoTerminalModel> MercadoPagoPaymentService::consultarMaquininhas(
    const PagamentoIntegracaoModel& integracao) {
  const auto r = lerDispositivos(integracao, kMpdListaConsulta, 12);
  if (!r.respondeu()) throw AppException(r.erro, r.timeout ? QStringLiteral("TIMEOUT") : QString());
  if (r.status != 200)
    throw AppException(QStringLiteral("Falha ao consultar maquininhas no Mercado Pago (HTTP %1): ").arg(r.status) +
                       r.texto());
  return converterDispositivos(r.corpo, integracao, integracao.empresaId);
}

// Reads the whole listing and picks the machine by exact external id. An empty result means the
// listing was read and the machine was not in it; a failed listing arrives as the exception of
// consultarMaquininhas.
std::optional<PagamentoTerminalModel> MercadoPagoPaymentService::consultarTerminalRemoto(
    const PagamentoIntegracaoModel& integracao, const QString& deviceId) {
  for (const PagamentoTerminalModel& m : consultarMaquininhas(integracao))
    if (m.terminalIdExterno == deviceId) return m;
  return std::nullopt;
}

// Lists this machine's locally pending attempts that the provider does not confirm as ended; an
// empty list is what lets a mode change go on. Each attempt costs up to two requests of 8 seconds,
// so three unanswered attempts with both ids can hold the caller for about 48 seconds. The stored
// attempts are not updated here.
QStringList MercadoPagoPaymentService::verificarCobrancasPendentesTerminal(const PagamentoIntegracaoModel& integracao,
                                                                           const PagamentoTerminalModel& terminal) {
  QStringList abertas;
  const PagamentoTransacaoRepository repo(ctx_.banco());
  for (const PagamentoTransacaoModel& t : repo.getTransacoesPendentesTerminal(terminal.id)) {
    // Doubt counts as open. An attempt without provider ids, an unanswered request, a status other
    // than 200 or an unreadable body all leave this false, and the charge then blocks the change.
    bool terminou = false;
    auto statusDe = [&](const QString& caminho) -> std::optional<QString> {
      const auto r = PagamentoHttp::enviar(ctx_, "GET", url(caminho), cabecalhos(integracao), std::nullopt, 8);
      if (!r.respondeu() || r.status != 200) return std::nullopt;
      const auto resposta = PagamentoJson::decodificar(r.corpo);
      if (!resposta) return std::nullopt;
      return PagamentoJson::campo(*resposta, "status");
    };
    if (t.providerOrderId && !t.providerOrderId->isEmpty()) {
      const auto st = statusDe(QStringLiteral("/v1/orders/") + PagamentoHttp::segmento(*t.providerOrderId));
      terminou = st && (*st == QLatin1String("processed") || *st == QLatin1String("closed") ||
                        *st == QLatin1String("expired") || *st == QLatin1String("cancelled"));
    }
    // The payment is asked only when the order did not settle the matter, so an order already
    // known to have ended saves the second request.
    if (!terminou && t.providerPaymentId && !t.providerPaymentId->isEmpty()) {
      const auto st = statusDe(QStringLiteral("/v1/payments/") + PagamentoHttp::segmento(*t.providerPaymentId));
      terminou = st && (*st == QLatin1String("approved") || *st == QLatin1String("rejected") ||
                        *st == QLatin1String("cancelled"));
    }
    if (!terminou)
      abertas << QStringLiteral("Cobrança %1 (%2) ainda com status %3")
                     .arg(t.idempotencyKey.left(8), CurrencyFormatter::formatCentavos(t.amountCents),
                          PaymentTransactionStatusTexto::nome(t.status));
  }
  return abertas;
}

// Writes one line of the history of mode changes; it does not touch the machine's own row, which
// atualizarModoOperacao writes. The callers pass the mode before, the mode asked and the mode
// believed to hold afterwards, so on a refusal the last repeats the first.
void MercadoPagoPaymentService::registrarLogModo(const PagamentoIntegracaoModel& integracao,
                                                 const PagamentoTerminalModel& terminal,
                                                 const std::optional<QString>& anterior, const QString& solicitado,
                                                 const std::optional<QString>& retornado, const QString& situacao,
                                                 std::optional<int> codigoHttp, const std::optional<QString>& erro,
                                                 bool confirmacaoManual) const {
  PagamentoTerminalRepository::LogModo l;
  l.id = UuidUtil::v7();
  l.empresaId = integracao.empresaId;
  l.terminalId = terminal.id;
  l.terminalIdExterno = terminal.terminalIdExterno;
  l.lojaId = terminal.storeId;
  // The position the provider reported for the machine comes first; the locally configured default
  // till fills in when there is none.
  l.caixaId = terminal.posId ? terminal.posId : terminal.caixaPadraoId;
  l.modoAnterior = anterior;
  l.modoSolicitado = solicitado;
  l.modoRetornado = retornado;
  l.situacaoOperacao = situacao;
  l.codigoHttp = codigoHttp;
  l.erroSanitizado = erro;
  l.confirmacaoManualReinicializacao = confirmacaoManual;
  PagamentoTerminalRepository(ctx_.banco(), &ctx_.fila()).registrarLogModoOperacao(l);
}

// Changes a machine's mode in a fixed order: permission, model, token, remote state, pending
// charges, then the request. Everything before the request can stop the change without anything
// having been altered at the provider. Refusals come back as false with a message for the user.
// The history records the refusals for model and pending charges and the outcome of the request; a
// missing token or a failed remote lookup leaves no line there.
ResultadoAlteracaoModo MercadoPagoPaymentService::executarAlteracaoModoOperacao(
    const PagamentoIntegracaoModel& integracao, ModoOperacaoTerminal alvo, const ProgressoModo& progresso,
    const PagamentoTerminalModel& terminal) {
  using E = EstadoOperacaoAlteracaoModo;
  // The progress callback is optional, so every notice goes through this check.
  auto avisar = [&](E e, const QString& texto) {
    if (progresso) progresso(e, texto);
  };
  // a machine's mode is the company's payment settings: asked on the thread that writes, held while it does
  const GuardaDeAcesso::Pedido pedido{.codigo = QStringLiteral("COMPANY_MANAGE"),
                                      .descricao = QStringLiteral("alterar o modo da maquininha")};
  if (const auto recusa = GuardaDeAcesso::recusa(pedido, ctx_.banco())) return {false, *recusa};
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(pedido, ctx_.banco());
  const QString nomeAlvo = ModoOperacaoTerminalTexto::nome(alvo);
  const QString device = terminal.terminalIdExterno;
  avisar(E::VERIFICANDO, QStringLiteral("Verificando compatibilidade e credenciais da maquininha..."));
  if (!CompatibilidadePointHelper::isModeloCompativel(device, terminal.modelo)) {
    const QString msg = QStringLiteral(
        "Esta maquininha não permite alterar o modo pelo Balcora. Consulte as configurações do equipamento ou o "
        "Mercado Pago.");
    registrarLogModo(integracao, terminal, terminal.operatingMode, nomeAlvo, terminal.operatingMode,
                     QStringLiteral("FALHOU"), std::nullopt, msg);
    return {false, msg};
  }
  if (integracao.mpAccessToken.trimmed().isEmpty())
    return {false, QStringLiteral("Token de acesso do Mercado Pago não configurado para esta empresa.")};

  // The mode is read from the provider because the stored one may be out of date: it can have been
  // changed elsewhere. A machine missing from the connected account also stops here, before any
  // request to change it.
  std::optional<PagamentoTerminalModel> remota;
  try {
    remota = consultarTerminalRemoto(integracao, device);
  } catch (const std::exception& e) {
    return {false,
            QStringLiteral("Não foi possível consultar a maquininha no Mercado Pago: ") + AppException::mensagemDe(e)};
  }
  if (!remota)
    return {false,
            QStringLiteral("A maquininha \"%1\" não foi encontrada na conta do Mercado Pago conectada.").arg(device)};
  // Passing through the enum and back gives the remote mode the same spelling as nomeAlvo, so the
  // two can be compared as text.
  const QString atual = ModoOperacaoTerminalTexto::nome(
      ModoOperacaoTerminalTexto::deTexto(remota->operatingMode.value_or(QStringLiteral("UNDEFINED"))));
  const PagamentoTerminalRepository terminais(ctx_.banco(), &ctx_.fila());
  // Nothing is sent when the provider already has the wanted mode, but the local row is still
  // written: it may hold an older mode, and enviarCobranca decides by the local one.
  if (atual == nomeAlvo) {
    terminais.atualizarModoOperacao(ctx_.agora(), nomeAlvo, terminal.id);
    return {true, QStringLiteral("A maquininha já está operando em modo %1. Nenhuma alteração foi necessária.")
                      .arg(textoModo(alvo))};
  }

  avisar(E::VERIFICANDO_COBRANCAS, QStringLiteral("Verificando se existem pagamentos pendentes ou em andamento..."));
  // Must come before the request: a charge still open at the machine could be cut off by the
  // change of mode.
  const QStringList pendentes = verificarCobrancasPendentesTerminal(integracao, terminal);
  if (!pendentes.isEmpty()) {
    const QString msg =
        QStringLiteral(
            "Operação bloqueada: existem cobranças pendentes ou com resultado desconhecido nesta "
            "maquininha.\nFinalize ou confirme o resultado das cobranças antes de alterar o modo:\n• ") +
        pendentes.join(QStringLiteral("\n• "));
    registrarLogModo(integracao, terminal, atual, nomeAlvo, atual, QStringLiteral("FALHOU"), std::nullopt, msg);
    return {false, msg};
  }

  avisar(E::ALTERACAO_SOLICITADA, QStringLiteral("Enviando solicitação de alteração de modo para o Mercado Pago..."));
  // Three outcomes leave the block below: aceita, or recusa with the provider's text, or neither,
  // when a call got no answer and falha holds it. Only the last needs the checks that follow.
  bool aceita = false;
  std::optional<int> codigo;
  std::optional<QString> recusa;
  PJson setup;
  setup["terminals"] = PJson::array({{{"id", s(device)}, {"operating_mode", s(nomeAlvo)}}});
  const auto primeira = PagamentoHttp::enviar(ctx_, "PATCH", url(QStringLiteral("/terminals/v1/setup")),
                                              cabecalhos(integracao), PagamentoJson::codificar(setup), 12);
  PagamentoHttp::Resposta falha;
  if (primeira.respondeu() && primeira.status == 200) {
    aceita = true;
    codigo = 200;
  } else if (primeira.respondeu()) {
    // An answered refusal of the current address is tried once more at the legacy one, and the
    // legacy status then replaces the first. With 404 and then 200 the change is accepted with
    // code 200; with 404 and then 403 it is refused with 403; with 404 and then silence the code
    // stays 404 and falha decides.
    codigo = primeira.status;
    PJson legado;
    legado["operating_mode"] = s(nomeAlvo);
    const auto segunda = PagamentoHttp::enviar(
        ctx_, "PATCH", url(QStringLiteral("/point/integration-api/devices/") + PagamentoHttp::segmento(device)),
        cabecalhos(integracao), PagamentoJson::codificar(legado), 10);
    if (segunda.respondeu()) {
      codigo = segunda.status;
      aceita = segunda.status == 200;
      if (!aceita)
        recusa = QStringLiteral("Mercado Pago recusou a alteração (HTTP %1): ").arg(segunda.status) + segunda.texto();
    } else {
      falha = segunda;
    }
  } else {
    // No legacy attempt after a silent first request: that request may already have been carried
    // out, so the state is read back instead of sending another.
    falha = primeira;
  }
  if (!aceita && !recusa) {
    // A timeout does not tell whether the change was applied, so the machine is read again and the
    // change counts as accepted only if the wanted mode is there. Other failures to communicate
    // are reported as refused without this second look.
    if (falha.timeout) {
      avisar(E::VERIFICANDO,
             QStringLiteral("Tempo limite atingido. Verificando se a alteração foi aplicada remotamente..."));
      try {
        const auto depois = consultarTerminalRemoto(integracao, device);
        if (depois && depois->operatingMode.value_or(QString()) == nomeAlvo) {
          aceita = true;
          codigo = 200;
        } else {
          recusa = QStringLiteral(
              "A requisição sofreu timeout e a confirmação remota não pôde ser atestada com "
              "segurança.");
        }
      } catch (const std::exception& e) {
        recusa = QStringLiteral("Timeout no envio da alteração e falha ao reconsultar o estado remoto: ") +
                 AppException::mensagemDe(e);
      }
    } else {
      recusa = QStringLiteral("Erro de comunicação ao enviar alteração: ") + falha.erro;
    }
  }
  if (aceita) {
    avisar(E::ALTERACAO_ACEITA, QStringLiteral("Alteração aceita pelo Mercado Pago com sucesso."));
    avisar(E::AGUARDANDO_REINICIALIZACAO,
           QStringLiteral("Reinicie a maquininha física para aplicar as novas configurações."));
    // Logged as accepted, not as concluded: the machine still has to be restarted, and
    // confirmarReinicializacaoEVerificar writes the closing line. The local row nevertheless takes
    // the new mode right away.
    registrarLogModo(integracao, terminal, atual, nomeAlvo, nomeAlvo, QStringLiteral("ALTERACAO_ACEITA"),
                     codigo.value_or(200), std::nullopt);
    terminais.atualizarModoOperacao(ctx_.agora(), nomeAlvo, terminal.id);
    return {true,
            QStringLiteral("Modo alterado para %1. Reinicie a maquininha física para concluir.").arg(textoModo(alvo))};
  }
  // Here recusa has been set by one of the branches above; the fallback text only keeps the
  // message from being empty if a new branch forgets it. The local mode row is left as it was.
  registrarLogModo(integracao, terminal, atual, nomeAlvo, atual, QStringLiteral("FALHOU"), codigo, recusa);
  return {false, recusa.value_or(QStringLiteral("A alteração de modo não foi aceita pelo Mercado Pago."))};
}

// Second half of a mode change, called after the user restarted the machine: reads the mode back
// and compares it. It sends no change itself, so it can be repeated. Failures, including a listing
// that can't be read, come back as false with a message.
ResultadoAlteracaoModo MercadoPagoPaymentService::confirmarReinicializacaoEVerificar(
    const PagamentoIntegracaoModel& integracao, ModoOperacaoTerminal esperado, const PagamentoTerminalModel& terminal) {
  try {
    const auto remota = consultarTerminalRemoto(integracao, terminal.terminalIdExterno);
    QString retornado = remota ? remota->operatingMode.value_or(QString()) : QString();
    // A machine missing from the listing is treated like one with no mode, so the comparison and
    // the log below have a value to work with.
    if (retornado.isEmpty()) retornado = QStringLiteral("UNDEFINED");
    const QString nomeEsperado = ModoOperacaoTerminalTexto::nome(esperado);
    const bool igual = retornado == nomeEsperado;
    // The 200 can be fixed because consultarTerminalRemoto throws on any other status. The last
    // argument marks the line as coming from the user's confirmation of the restart.
    registrarLogModo(integracao, terminal, terminal.operatingMode, nomeEsperado, retornado,
                     igual ? QStringLiteral("CONCLUIDA") : QStringLiteral("RESULTADO_DESCONHECIDO"), 200, std::nullopt,
                     true);
    // The row is written even when the mode is not the expected one. With PDV expected and
    // STANDALONE reported, the log says RESULTADO_DESCONHECIDO, the row becomes STANDALONE and the
    // caller gets false. A machine that was not listed leaves the row untouched.
    if (remota) {
      // the mode the machine reports is the outside's answer, recorded as it came
      const EscopoDeOperacao resposta = EscopoDeOperacao::sistema(QStringLiteral("modo informado pela maquininha"));
      PagamentoTerminalRepository(ctx_.banco(), &ctx_.fila())
          .atualizarModoOperacao(ctx_.agora(), retornado, terminal.id);
    }
    if (igual)
      return {true,
              QStringLiteral("Maquininha configurada e confirmada em modo %1 com sucesso.").arg(textoModo(esperado))};
    return {false,
            QStringLiteral("A maquininha respondeu no Mercado Pago com modo \"%1\", diferente do esperado \"%2\".")
                .arg(textoModo(ModoOperacaoTerminalTexto::deTexto(retornado)), textoModo(esperado))};
  } catch (const std::exception& e) {
    return {false,
            QStringLiteral("Erro ao verificar a maquininha após reinicialização: ") + AppException::mensagemDe(e)};
  }
}
