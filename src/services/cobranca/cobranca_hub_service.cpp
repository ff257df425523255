/*
 * Issues charges and subscriptions through the gateway adapters and keeps the stored charge, its
 * title and the contracts in step with what the gateways answer. The central rule is that a title
 * or customer is claimed in the database, under a stored reference, before a gateway is asked to
 * create anything. A refusal releases the claim; a lost answer leaves it in doubt, and the next
 * attempt searches by that reference before creating again. Later status reads and cancellations
 * go through gravarResposta, which writes the charge and its title in one transaction.
 */
#include "services/cobranca/cobranca_hub_service.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/app_logger.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/titulo_comum.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/cobranca_provedor_interface.h"
#include "services/cobranca/efi_bank_cobranca_service.h"
#include "services/cobranca/mercado_pago_cobranca_service.h"
#include "services/cobranca/pagarme_cobranca_service.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// CARNE has no modality of its own and uses the boleto's. CARTAO is reached by criarAssinatura,
// which asks for the company's card gateway.
QString hubModalidadeDoMetodo(CobrancaMetodo m) {
  switch (m) {
    case CobrancaMetodo::PIX:
      return QStringLiteral("PIX");
    case CobrancaMetodo::LINK_PAGAMENTO:
      return QStringLiteral("LINK");
    case CobrancaMetodo::CARTAO_CREDITO:
      return QStringLiteral("CARTAO");
    case CobrancaMetodo::BOLETO:
    case CobrancaMetodo::CARNE:
      break;
  }
  return QStringLiteral("BOLETO");
}

// A creation whose answer was lost or could not be read: the gateway may hold what it made.
bool hubRespostaPerdida(const std::exception& e) {
  const auto* app = dynamic_cast<const AppException*>(&e);
  const QString codigo = app ? app->codigo() : QString();
  // An exception that is not an AppException counts as lost too, since nothing tells how far the
  // request went. HTTP_503 is lost, while HTTP_422 is a refusal. Taking a lost answer for a
  // refusal would free the title for a second charge on top of the first.
  return !app || codigo == QLatin1String("TIMEOUT") || codigo == QLatin1String("REDE") ||
         codigo == QLatin1String("RESPOSTA_INVALIDA") || codigo.startsWith(QLatin1String("HTTP_5"));
}

QString hubMensagem(const std::exception& e) {
  const auto* app = dynamic_cast<const AppException*>(&e);
  return app ? app->mensagem() : QString::fromUtf8(e.what());
}

// The gateway as its messages name it.
QString hubNomeVisivel(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("Asaas");
    case CobrancaProvedor::MERCADO_PAGO:
      return QStringLiteral("Mercado Pago");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("Efí Bank");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("Pagar.me");
    case CobrancaProvedor::OUTROS:
      break;
  }
  return QStringLiteral("provedor");
}

}  // namespace

// Each adapter gets the same context. OUTROS has no entry, so adaptador() refuses it as
// unsupported.
QMap<CobrancaProvedor, std::shared_ptr<CobrancaProvedorInterface>> CobrancaHubService::adaptadoresDestaVersao(
    const PagamentoProvedorContexto& ctx) {
  return {{CobrancaProvedor::ASAAS, std::make_shared<AsaasCobrancaService>(ctx)},
          {CobrancaProvedor::EFI_BANK, std::make_shared<EfiBankCobrancaService>(ctx)},
          {CobrancaProvedor::PAGARME, std::make_shared<PagarMeCobrancaService>(ctx)},
          {CobrancaProvedor::MERCADO_PAGO, std::make_shared<MercadoPagoCobrancaService>(ctx)}};
}

CobrancaHubService& CobrancaHubService::instance() {
  static CobrancaHubService s;
  // A function-local static is initialized once, even with several threads, so no caller gets the
  // hub before its adapters are registered.
  static const bool montado = [] {
    const auto adaptadores = adaptadoresDestaVersao({});
    // The loop's Asaas adapter is replaced right below, as insert overwrites the value under an
    // existing key.
    for (auto it = adaptadores.cbegin(); it != adaptadores.cend(); ++it) s.registrarAdaptador(it.key(), it.value());
    // the shared Asaas adapter is not the hub's to delete
    s.registrarAdaptador(CobrancaProvedor::ASAAS,
                         std::shared_ptr<CobrancaProvedorInterface>(&AsaasCobrancaService::instance(),
                                                                    [](CobrancaProvedorInterface*) {}));
    return true;
  }();
  (void)montado;
  return s;
}

// Both arguments may be null: the default database and outbox are then looked up at each use. The
// outbox is not owned and has to outlive the hub.
CobrancaHubService::CobrancaHubService(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

CobrancaHubService::~CobrancaHubService() = default;

// Registering a gateway again replaces its adapter. A null one is accepted here and refused by
// adaptador() when it is used.
void CobrancaHubService::registrarAdaptador(CobrancaProvedor provedor,
                                            std::shared_ptr<CobrancaProvedorInterface> adaptador) {
  adaptadores_.insert(provedor, std::move(adaptador));
}

std::shared_ptr<Database> CobrancaHubService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Text is compared trimmed and in upper case, so " pix " works. Both card spellings become a
// payment link, and anything unknown gives none instead of falling back to a boleto.
std::optional<CobrancaMetodo> CobrancaHubService::metodoDaModalidade(const QString& modalidade) {
  const QString m = modalidade.trimmed().toUpper();
  if (m == QLatin1String("BOLETO")) return CobrancaMetodo::BOLETO;
  if (m == QLatin1String("PIX")) return CobrancaMetodo::PIX;
  if (m == QLatin1String("LINK") || m == QLatin1String("CARTAO") || m == QLatin1String("CARTAO_CREDITO"))
    return CobrancaMetodo::LINK_PAGAMENTO;
  return std::nullopt;
}

// The reference points into the map's shared pointer, so it must not be kept past a new
// registration for the same gateway.
CobrancaProvedorInterface& CobrancaHubService::adaptador(CobrancaProvedor provedor) const {
  const auto it = adaptadores_.constFind(provedor);
  if (it == adaptadores_.constEnd() || !*it)
    throw AppException(kNaoSuportado + CobrancaNomes::nome(provedor), QStringLiteral("COBRANCA_NAO_SUPORTADA"));
  return **it;
}

// Takes the given id trimmed, else the main company's, else the default id. A failed read is only
// logged, so the search for a gateway goes on under the default id.
QString CobrancaHubService::empresaDa(const QString& dada) const {
  if (!dada.trimmed().isEmpty()) return dada.trimmed();
  try {
    if (const auto e = EmpresaRepository::getEmpresaPrincipal(*db()); e && !e->id.isEmpty()) return e->id;
  } catch (const std::exception& e) {
    AppLogger::warn(QStringLiteral("Empresa da loja não lida para a cobrança: ") + QString::fromUtf8(e.what()));
  }
  return EmpresaRepository::kIdPadrao;
}

CobrancaIntegracaoModel CobrancaHubService::resolverConfig(const QString& empresaId, CobrancaMetodo metodo,
                                                           std::optional<CobrancaProvedor> preferido) const {
  const CobrancaIntegracaoRepository repo(db());
  // A preferred gateway that is missing or inactive is passed over without an error and the
  // default for the method is used. The result may therefore name another gateway than the one
  // asked for, and callers must go by config.provedor from here on.
  if (preferido) {
    if (auto c = repo.getByProvedor(empresaId, *preferido); c && c->ativo) return *c;
  }
  if (auto c = repo.getProvedorPadraoPara(empresaId, hubModalidadeDoMetodo(metodo))) return *c;
  throw AppException(kSemProvedor, QStringLiteral("COBRANCA_SEM_PROVEDOR"));
}

// Does not return empty: a missing or unknown customer becomes the general one, with no document
// filled in.
ClienteModel CobrancaHubService::obterCliente(const std::optional<QString>& clienteId) const {
  if (clienteId && !clienteId->isEmpty()) {
    OutboxPort& fila = outbox_ ? *outbox_ : SyncOutboxPort::padrao();
    if (auto c = ClienteRepository(db(), fila).getClienteById(*clienteId)) {
      // gateways and look-ups see the canonical document, letters of a CNPJ kept
      if (c->cpfCnpj) c->cpfCnpj = DocumentNormalizer::normalizeCpfCnpj(*c->cpfCnpj);
      return *c;
    }
  }
  // no invented document: an adapter whose gateway needs one refuses naming it
  ClienteModel geral(kClienteGeral);
  // An id that was given but not found is kept; the fixed one stands in only when there was none.
  geral.id = clienteId.value_or(QStringLiteral("cliente-avulso"));
  return geral;
}

// Writes inside the caller's transaction, so the title changes together with the charge. With
// comDados false the boleto, PIX and link arguments stay empty and only the identification and
// status go along.
void CobrancaHubService::gravarNoTitulo(DatabaseExecutor& tx, const CobrancaTransacaoModel& t, const QString& contaId,
                                        const QString& status, CobrancaMetodo metodo, bool comDados,
                                        const std::optional<QString>& sobreCobranca) const {
  OutboxPort& fila = outbox_ ? *outbox_ : SyncOutboxPort::padrao();
  const ContaReceberRepository contas(db(), fila);
  std::optional<QString> boleto, linha, pix, link;
  if (comDados) {
    switch (metodo) {
      case CobrancaMetodo::BOLETO:
        // The PDF address is preferred, with the boleto's page as second choice; PIX below
        // likewise prefers the copy-and-paste text to the QR code.
        boleto = t.boletoPdfUrl ? t.boletoPdfUrl : t.boletoUrl;
        linha = t.boletoLinhaDigitavel;
        break;
      case CobrancaMetodo::PIX:
        pix = t.pixCopiaCola ? t.pixCopiaCola : t.pixQrcode;
        break;
      case CobrancaMetodo::LINK_PAGAMENTO:
        link = t.linkPagamentoUrl;
        break;
      default:
        break;
    }
  }
  contas.atualizarDadosCobrancaOnline(tx, t.gatewayPaymentId.value_or(QString()), status, contaId,
                                      CobrancaNomes::nome(t.provedor), sobreCobranca, boleto, linha, pix, link);
}

// Claims the title, settles any earlier request still in doubt, asks the gateway, then stores the
// charge with its title. The gateway is called between transactions, not inside one, so what
// protects the title meanwhile is the claim and its reference. A failure after the claim either
// releases it, when nothing can have been created, or marks it in doubt. Moving the request ahead
// of the claim would let two terminals charge the same title.
CobrancaTransacaoModel CobrancaHubService::emitir(const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                  std::optional<CobrancaProvedor> preferido) {
  // a charge is how the title is received: whoever settles titles emits it, held over its writes
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_SETTLEMENT"), .descricao = QStringLiteral("emitir cobranças online")}, db());
  const QString empresa = empresaDa(conta.empresaId.value_or(QString()));
  OutboxPort& fila = outbox_ ? *outbox_ : SyncOutboxPort::padrao();
  const ContaReceberRepository contas(db(), fila);
  const CobrancaTransacaoRepository cobrancas(db());
  // a company with no gateway for the method is told so before anything is claimed
  const CobrancaIntegracaoModel config = resolverConfig(empresa, metodo, preferido);
  // one live charge per receivable, a second could be paid on top of the first: the title is
  // claimed before the gateway is asked, with the reference the request carries, and the live
  // charges are read with the claim held
  const QString provedorNome = CobrancaNomes::nome(config.provedor);
  // the charge asks what the title owes as stored with the claim held, not as the caller's copy read it
  ContaReceberModel cobrada = conta;
  // A refusal thrown in here has no matching liberarCobranca, so the claim depends on the
  // transaction being undone when the lambda throws.
  const ContaReceberRepository::ReservaCobranca reserva = db()->transaction([&](DatabaseTransaction& tx) {
    const auto deixada = contas.reservarCobranca(tx, conta.id, provedorNome, CobrancaNomes::nome(metodo));
    for (const CobrancaTransacaoModel& viva : cobrancas.listarVivasPorContaReceber(tx, conta.id)) {
      const QString qual =
          CobrancaNomes::nome(viva.metodo) + QStringLiteral(" via ") + CobrancaNomes::nome(viva.provedor);
      // paid short: ended once its part is settled, the rest owed as any open balance
      if (viva.pagaAMenor()) {
        // The one live charge that does not block a new one: it was paid short and that part is
        // already settled on the title, so only the rest is being charged.
        if (ContaReceberRepository::pagaAMenorBaixada(tx, conta.id, viva)) continue;
        throw AppException(viva.recusaPorPagaAMenor(viva.atoCobrarORestante()));
      }
      // Paid and still payable charges both block, but the way out differs: settle the title in
      // the first case, cancel the charge in the second.
      if (viva.status == CobrancaStatus::PAGO)
        throw AppException(QStringLiteral("Esta conta já foi paga pela cobrança %1 (%2). Dê a baixa da conta antes "
                                          "de emitir outra cobrança.")
                               .arg(qual, CurrencyFormatter::formatCentavos(viva.valorCentavos)));
      throw AppException(QStringLiteral("Esta conta já tem uma cobrança %1 de %2 que ainda pode ser paga. Cancele-a "
                                        "antes de emitir outra.")
                             .arg(qual, CurrencyFormatter::formatCentavos(viva.valorCentavos)));
    }
    // Only the four amounts are refreshed; the rest of the title stays as the caller passed it. If
    // a part was settled since the caller read the title, the adapter sees the new received amount
    // and not the old one.
    if (const auto guardada = ContaReceberRepository::valoresGuardados(tx, conta.id)) {
      cobrada.valorCentavos = guardada->valorCentavos;
      cobrada.valorRecebidoCentavos = guardada->valorRecebidoCentavos;
      cobrada.jurosMultaCentavos = guardada->jurosMultaCentavos;
      cobrada.descontoCentavos = guardada->descontoCentavos;
    }
    return deixada;
  });
  // A copy that can change: renovarReferencia may replace it below, and emDuvida captures it by
  // reference so that it marks the title under the current one.
  QString referencia = reserva.referencia;
  // Returns the exception instead of throwing it, so the throw stays visible where it happens.
  // Failing to mark the title is only logged, because the user needs the original reason more.
  const auto emDuvida = [&](const QString& motivo, const QString& codigo) -> AppException {
    try {
      contas.deixarEmDuvida(conta.id, referencia);
    } catch (const std::exception& e) {
      AppLogger::warn(QStringLiteral("Cobrança da Conta #%1 não marcada como em dúvida: %2")
                          .arg(conta.id, QString::fromUtf8(e.what())));
    }
    return AppException(motivo, codigo);
  };
  std::optional<CobrancaTransacaoModel> achada;
  ClienteModel cliente;
  // a request whose answer was lost, or whose terminal stopped: its gateway is asked by the
  // reference it carried before anything else is sent, and a failure to ask creates nothing
  try {
    cliente = obterCliente(conta.clienteId);
    // The gateway and method asked are those of the earlier request, which may differ from the
    // ones wanted now.
    if (reserva.emDuvida) {
      const CobrancaProvedor provedorAntes = CobrancaNomes::provedorDe(reserva.provedor);
      const CobrancaMetodo metodoAntes = CobrancaNomes::metodoDe(reserva.metodo);
      // Unlike resolverConfig, this does not test ativo: a gateway switched off since then may
      // still hold the charge.
      const auto configAntes = CobrancaIntegracaoRepository(db()).getByProvedor(empresa, provedorAntes);
      if (!configAntes)
        throw AppException(
            QStringLiteral("o %1 não está mais configurado nesta empresa.").arg(hubNomeVisivel(provedorAntes)));
      achada = adaptador(provedorAntes).buscarPorReferencia(cliente, *configAntes, cobrada, metodoAntes, referencia);
      // held nowhere: the new request goes under the same reference when it is the same one, so a
      // gateway that takes it as idempotency key answers the first instead of making another
      if (!achada && (provedorAntes != config.provedor || metodoAntes != metodo))
        referencia = contas.renovarReferencia(conta.id, referencia, provedorNome, CobrancaNomes::nome(metodo));
    }
  } catch (const std::exception& e) {
    const QString motivo = dynamic_cast<const AppException*>(&e) ? static_cast<const AppException&>(e).mensagem()
                                                                 : QString::fromUtf8(e.what());
    // Without an earlier request only the customer was being read, so nothing was sent and the
    // title goes back to the state it had before the claim.
    if (!reserva.emDuvida) {
      try {
        contas.liberarCobranca(conta.id, reserva.anterior, referencia);
      } catch (const std::exception& f) {
        AppLogger::warn(QStringLiteral("Reserva da cobrança da Conta #%1 não liberada: %2")
                            .arg(conta.id, QString::fromUtf8(f.what())));
      }
      // Rethrows the first error with its type and code; the handler for a failed release has
      // already ended by this point.
      throw;
    }
    // The claim is not released here, since the earlier charge may exist. The title stays in doubt
    // and the next attempt asks again.
    throw emDuvida(QStringLiteral("Não foi possível confirmar no %1 se a cobrança pedida antes para esta conta foi "
                                  "criada (%2). Nenhuma outra é emitida antes dessa confirmação: tente de novo.")
                       .arg(hubNomeVisivel(CobrancaNomes::provedorDe(reserva.provedor)), motivo),
                   QStringLiteral("COBRANCA_EM_DUVIDA"));
  }
  CobrancaTransacaoModel t;
  QString rotulo;
  if (achada) {
    // A charge found this way is the result, and no creation is sent. It may be of another method
    // or gateway than the one just requested.
    t = *achada;
    rotulo = QStringLiteral("Cobrança pedida antes encontrada pela referência no ");
  } else {
    try {
      CobrancaProvedorInterface& gw = adaptador(config.provedor);
      switch (metodo) {
        case CobrancaMetodo::PIX:
          // 86400 seconds give the PIX 24 hours to be paid.
          t = gw.gerarPix(cliente, config, cobrada, std::chrono::seconds(86400), referencia);
          rotulo = QStringLiteral("PIX gerado com sucesso via ");
          break;
        case CobrancaMetodo::LINK_PAGAMENTO:
          t = gw.gerarLinkPagamento(cliente, config, cobrada, referencia);
          rotulo = QStringLiteral("Link gerado com sucesso via ");
          break;
        // The callers in this class pass BOLETO, PIX or LINK_PAGAMENTO, so this branch serves the
        // boleto.
        default:
          t = gw.gerarBoleto(cliente, config, cobrada, referencia);
          rotulo = QStringLiteral("Boleto gerado com sucesso via ");
          break;
      }
      // Without its code a charge could not be queried or cancelled later, yet the gateway may
      // have made it. RESPOSTA_INVALIDA sends this case down the in-doubt path below.
      if (!t.gatewayPaymentId || t.gatewayPaymentId->trimmed().isEmpty())
        throw AppException(
            QStringLiteral("O %1 respondeu sem o código da cobrança.").arg(hubNomeVisivel(config.provedor)),
            QStringLiteral("RESPOSTA_INVALIDA"));
    } catch (const std::exception& e) {
      const auto* app = dynamic_cast<const AppException*>(&e);
      const QString codigo = app ? app->codigo() : QString();
      // no answer, or one that could not be read: the gateway may hold the charge
      if (!hubRespostaPerdida(e)) {
        // A clear refusal such as HTTP_400: no charge exists, so the title is freed and can be
        // charged again once the cause is corrected.
        try {
          contas.liberarCobranca(conta.id, reserva.anterior, referencia);
        } catch (const std::exception& f) {
          AppLogger::warn(QStringLiteral("Reserva da cobrança da Conta #%1 não liberada: %2")
                              .arg(conta.id, QString::fromUtf8(f.what())));
        }
        throw;
      }
      const QString oQue = metodo == CobrancaMetodo::PIX ? QStringLiteral("A cobrança PIX pode ter sido criada")
                           : metodo == CobrancaMetodo::LINK_PAGAMENTO
                               ? QStringLiteral("O link de pagamento pode ter sido criado")
                               : QStringLiteral("O boleto pode ter sido criado");
      // The original code is kept when there is one, so a caller can still tell TIMEOUT from REDE.
      // The next emitir finds the claim in doubt and searches for the charge by its reference.
      throw emDuvida((app ? app->mensagem() : QString::fromUtf8(e.what())) + QLatin1Char(' ') + oQue +
                         QStringLiteral(" no %1: a próxima tentativa consulta o %1 por ele antes de emitir outra "
                                        "cobrança.")
                             .arg(hubNomeVisivel(config.provedor)),
                     codigo.isEmpty() ? QStringLiteral("COBRANCA_EM_DUVIDA") : codigo);
    }
  }
  // the charge and its title in one step: a terminal that finds the title moved finds the charge
  db()->transaction([&](DatabaseTransaction& tx) {
    cobrancas.inserir(tx, t);
    // Status and method come from the charge and not from the request, because a charge found by
    // reference can differ from what was asked.
    gravarNoTitulo(tx, t, conta.id, CobrancaNomes::nome(t.status), t.metodo, true, std::nullopt);
  });
  AppLogger::info(rotulo + CobrancaNomes::nome(t.provedor) + QStringLiteral(" para Conta #") + conta.id);
  return t;
}

CobrancaTransacaoModel CobrancaHubService::gerarBoleto(const ContaReceberModel& conta,
                                                       std::optional<CobrancaProvedor> gateway) {
  return emitir(conta, CobrancaMetodo::BOLETO, gateway);
}

CobrancaTransacaoModel CobrancaHubService::gerarPix(const ContaReceberModel& conta,
                                                    std::optional<CobrancaProvedor> gateway) {
  return emitir(conta, CobrancaMetodo::PIX, gateway);
}

CobrancaTransacaoModel CobrancaHubService::gerarLinkPagamento(const ContaReceberModel& conta,
                                                              std::optional<CobrancaProvedor> gateway) {
  return emitir(conta, CobrancaMetodo::LINK_PAGAMENTO, gateway);
}

// For charges issued without a user picking a gateway: the company's default for the method is
// used. An unknown modality gives none and claims nothing, while a failure in emitir still reaches
// the caller.
std::optional<CobrancaTransacaoModel> CobrancaHubService::emitirCobrancaAutomatica(const ContaReceberModel& conta,
                                                                                   const QString& modalidade) {
  const auto metodo = metodoDaModalidade(modalidade);
  if (!metodo) return std::nullopt;
  return emitir(conta, *metodo, std::nullopt);
}

QString CobrancaHubService::mensagemPagaComTituloBaixado(const CobrancaTransacaoModel& t) {
  return t.mensagemPagaComTituloBaixado();
}

// Stores what a gateway said of a charge and carries the new status to its title, in one
// transaction. With soASituacao only the status moves and the messages about double or short
// payment are skipped, since the other fields may be stale. The result is the stored charge, which
// can differ from the answer passed in; callers should show that one.
CobrancaTransacaoModel CobrancaHubService::gravarResposta(const CobrancaTransacaoModel& resposta,
                                                          bool soASituacao) const {
  const CobrancaTransacaoRepository cobrancas(db());
  return db()->transaction([&](DatabaseTransaction& tx) {
    CobrancaTransacaoModel lida = resposta;
    if (!soASituacao && resposta.status == CobrancaStatus::PAGO) {
      // paid at the gateway on a title settled already (in cash, by another charge): the customer
      // paid twice, and the charge says so instead of asking for a settlement the title has
      const DbRows r = tx.rawQuery(
          QStringLiteral(
              "SELECT c.status AS cobranca, c.mensagem_erro AS mensagem, t.status AS titulo, t.deletado_em "
              "AS excluido, t.valor_centavos AS valor, COALESCE(t.valor_recebido_centavos, 0) AS recebido, "
              "COALESCE(t.juros_multa_centavos, 0) AS juros, COALESCE(t.desconto_centavos, 0) AS desconto, t.id AS "
              "titulo_id "
              "FROM cobranca_transacoes c JOIN contas_receber t ON t.id = c.conta_receber_id WHERE c.id = ?"),
          {resposta.id});
      // The stored status, read before this write, separates the first time the charge is seen as
      // paid from later reads. A charge without a title gives no row, and both blocks below are
      // skipped.
      const bool jaPaga =
          !r.isEmpty() && r.first().value(QStringLiteral("cobranca")).toString() == QLatin1String("PAGO");
      if (!r.isEmpty() && !jaPaga) {
        const DbRow& t = r.first();
        // Null columns count as zero. Going through a double is exact for whole centavos up to
        // 2^53.
        const auto inteiro = [&](const char* c) {
          const QVariant v = t.value(QLatin1String(c));
          return v.isNull() ? qint64(0) : static_cast<qint64>(v.toDouble());
        };
        // The title may be closed in three ways short of being received: its own status, a
        // deletion mark, or the cancellation of the document it came from.
        const QString titulo = t.value(QStringLiteral("titulo")).toString();
        // a title whose document was cancelled owes nothing, though it waits for its charge to close
        const bool cancelado = titulo == QLatin1String("CANCELADO") ||
                               !t.value(QStringLiteral("excluido")).toString().trimmed().isEmpty() ||
                               TituloComum::deDocumentoCancelado(tx, QStringLiteral("contas_receber"),
                                                                 t.value(QStringLiteral("titulo_id")).toString());
        // In centavos, a title of 10000 with 200 of interest, no discount and 4000 received still
        // owes 6200.
        const qint64 devido = inteiro("valor") + inteiro("juros") - inteiro("desconto") - inteiro("recebido");
        // what the gateway added to the charge (a late boleto's fine and interest) is no excess over
        // what the title owed; the charge's own amount above it is
        const qint64 pago =
            std::min(resposta.valorPagoCentavos.value_or(resposta.valorCentavos), resposta.valorCentavos);
        // A charge of 10000 paid with 10250 counts as 10000 here: a title that still owes 10000
        // gets no flag, and one lowered to 8000 is flagged as overpaid. A title already received
        // is tested first, and its message applies whatever the amounts.
        if (titulo == QLatin1String("RECEBIDO"))
          lida.mensagemErro = mensagemPagaComTituloBaixado(resposta);
        else if (cancelado || pago > devido)
          // paid for a cancelled title, or for more than it still owed (lowered or partly settled
          // meanwhile): the excess is flagged and never offered as the title's settlement
          lida.mensagemErro = resposta.mensagemPagaAlemDoDevido(cancelado, devido);
      }
      // a later read of a charge paid twice keeps saying so, whatever copy it was asked from
      if (jaPaga) {
        // The stored message is set on a copy of the answer because the test for it is a method of
        // the model. Only a message about overpayment is carried over; any other gives way to what
        // the new answer says.
        CobrancaTransacaoModel guardada = resposta;
        guardada.mensagemErro = r.first().value(QStringLiteral("mensagem")).isNull()
                                    ? std::nullopt
                                    : std::optional<QString>(r.first().value(QStringLiteral("mensagem")).toString());
        if (guardada.pagaAlemDoDevido()) lida.mensagemErro = guardada.mensagemErro;
      }
    }
    // paid short says so whichever adapter read it: its part is settled, the rest stays owed
    if (!soASituacao && lida.pagaAMenor() && lida.mensagemErro.value_or(QString()).trimmed().isEmpty())
      lida.mensagemErro = lida.mensagemPagaAMenor(hubNomeVisivel(lida.provedor));
    // A cancellation moves the status alone, while a full read also writes the amounts and the
    // message worked out above.
    const auto g =
        soASituacao ? cobrancas.moverStatus(tx, resposta.id, resposta.status) : cobrancas.gravarResposta(tx, lida);
    if (!g) throw AppException(QStringLiteral("Cobrança não encontrada neste banco de dados."));
    const CobrancaTransacaoModel& guardada = g->guardada;
    // The move was not accepted for the state the charge is in now. The title is left alone too,
    // so the two do not drift apart, and the caller gets what is stored.
    if (!g->escrita) {
      AppLogger::warn(QStringLiteral("Resposta do provedor para a cobrança %1 não gravada: ela está %2 e a "
                                     "resposta diz %3.")
                          .arg(guardada.id, g->de, CobrancaNomes::nome(resposta.status)));
      return guardada;
    }
    // The late payment is kept as paid and not discarded; the log entry is there so that someone
    // checks the receipt.
    if (g->de == QLatin1String("CANCELADO") && guardada.status == CobrancaStatus::PAGO)
      AppLogger::warn(QStringLiteral("Cobrança %1 paga depois de cancelada: confira o recebimento da Conta #%2.")
                          .arg(guardada.id, guardada.contaReceberId.value_or(QString())));
    // A charge may have no title. Where it has one, the stored boleto, PIX and link data are not
    // sent again, as a status read has no reason to replace them.
    if (guardada.contaReceberId)
      gravarNoTitulo(tx, guardada, *guardada.contaReceberId, CobrancaNomes::nome(guardada.status), guardada.metodo,
                     false, guardada.gatewayPaymentId.value_or(QString()));
    return guardada;
  });
}

// Without a stored config the charge comes back unchanged and no error is raised. If the gateway
// cannot be read, the exception leaves before anything is written.
CobrancaTransacaoModel CobrancaHubService::consultarStatus(const CobrancaTransacaoModel& cobranca) {
  const auto config = CobrancaIntegracaoRepository(db()).getByProvedor(cobranca.empresaId, cobranca.provedor);
  if (!config) return cobranca;
  const CobrancaTransacaoModel lida = adaptador(config->provedor).consultarCobranca(*config, cobranca);
  // what the gateway says of its charge is recorded whoever asked: the program's own record
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("situação da cobrança no gateway"));
  return gravarResposta(lida);
}

bool CobrancaHubService::cancelarCobranca(const CobrancaTransacaoModel& cobranca) {
  // Held in a named variable so that it lasts until the method returns, covering the write after
  // the gateway's answer.
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_SETTLEMENT"), .descricao = QStringLiteral("cancelar cobranças online")},
      db());
  const auto config = CobrancaIntegracaoRepository(db()).getByProvedor(cobranca.empresaId, cobranca.provedor);
  if (!config) return false;
  // The gateway comes first: marking the charge cancelled before it agreed would free the title
  // while the customer could still pay.
  if (!adaptador(config->provedor).cancelarCobranca(*config, cobranca)) return false;
  // only the status moves: the caller's copy of the rest may be older than what is stored
  gravarResposta(cobranca.copyWith(CobrancaStatus::CANCELADO), true);
  return true;
}

std::optional<CobrancaTransacaoModel> CobrancaHubService::ultimaCobranca(const QString& contaReceberId) {
  return CobrancaTransacaoRepository(db()).getUltimaPorContaReceber(contaReceberId);
}

std::optional<QString> CobrancaHubService::emissaoEmCurso(const QString& contaReceberId) {
  OutboxPort& fila = outbox_ ? *outbox_ : SyncOutboxPort::padrao();
  return ContaReceberRepository(db(), fila).emissaoEmCurso(contaReceberId);
}

namespace {

// A contract left being created by a terminal that stopped: in doubt once this long has passed.
constexpr qint64 kPrazoEmissaoSegundos = 600;

}  // namespace

// Settles a subscription whose creation was never confirmed. An empty result means that none
// exists and the contract was cancelled, so another may be created; a contract means it was found
// and is now active. An exception means the question is still open, and callers must not create
// another. With conferidaNoPainel the gateway is not asked, and the person's word is taken
// instead.
std::optional<CobrancaContratoRecorrenteModel> CobrancaHubService::resolverAssinaturaEmDuvida(
    const CobrancaContratoRecorrenteModel& contrato, bool conferidaNoPainel) {
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_CREATE"), .descricao = QStringLiteral("criar cobranças recorrentes")}, db());
  const CobrancaContratoRecorrenteRepository repo(db());
  // The status the caller saw is passed to each moverStatus as the expected one. If another
  // terminal changed the contract meanwhile, the move fails and the user is told to refresh the
  // list.
  const ContratoRecorrenteStatus de = contrato.status;
  if (de != ContratoRecorrenteStatus::EM_DUVIDA && de != ContratoRecorrenteStatus::EMITINDO)
    throw AppException(QStringLiteral("Esta assinatura não está em dúvida."));
  const QString gw = hubNomeVisivel(contrato.provedor);
  if (conferidaNoPainel) {
    // a person read the gateway's panel and found none under this reference
    if (!repo.moverStatus(
            contrato.id, de, ContratoRecorrenteStatus::CANCELADO,
            QStringLiteral("Não criada no %1 (conferido no painel pela referência %2)").arg(gw, contrato.id)))
      throw AppException(QStringLiteral("Esta assinatura mudou em outro terminal: atualize a lista."));
    return std::nullopt;
  }
  const auto config = CobrancaIntegracaoRepository(db()).getByProvedor(contrato.empresaId, contrato.provedor);
  if (!config) throw AppException(QStringLiteral("O %1 não está mais configurado nesta empresa.").arg(gw));
  const ClienteModel cliente = obterCliente(contrato.clienteId);
  std::optional<CobrancaContratoRecorrenteModel> achada;
  // A failed look-up proves nothing, so the contract keeps its status and the error gets the code
  // ASSINATURA_EM_DUVIDA.
  try {
    achada = adaptador(contrato.provedor).buscarAssinaturaPorReferencia(cliente, *config, contrato);
  } catch (const std::exception& e) {
    throw AppException(QStringLiteral("Não foi possível confirmar no %1 se a assinatura \"%2\" (referência %3) foi "
                                      "criada: %4. Ela segue em dúvida e nenhuma outra é criada para este cliente "
                                      "antes dessa confirmação.")
                           .arg(gw, contrato.titulo, contrato.id, hubMensagem(e)),
                       QStringLiteral("ASSINATURA_EM_DUVIDA"));
  }
  // Reached only when the gateway answered and listed no such subscription, which is what makes
  // cancelling the contract correct.
  if (!achada) {
    if (!repo.moverStatus(contrato.id, de, ContratoRecorrenteStatus::CANCELADO,
                          QStringLiteral("Não criada no %1 (consultado pela referência)").arg(gw)))
      throw AppException(QStringLiteral("Esta assinatura mudou em outro terminal: atualize a lista."));
    return std::nullopt;
  }
  // The status is set here whatever the adapter filled in, because a contract left pending would
  // be looked up again at the next creation.
  const CobrancaContratoRecorrenteModel ativa = achada->copyWith({.status = ContratoRecorrenteStatus::ATIVO});
  repo.save(ativa);
  AppLogger::info(QStringLiteral("Assinatura em dúvida encontrada pela referência no ") + gw + QStringLiteral(": ") +
                  contrato.titulo);
  return ativa;
}

// Works as emitir does for charges: earlier requests are settled first, then the contract is
// stored, and only then is the gateway asked. The claim is the contract row itself in EMITINDO. It
// ends as ATIVO on success, CANCELADO on a refusal and EM_DUVIDA on a lost answer.
CobrancaContratoRecorrenteModel CobrancaHubService::criarAssinatura(const CobrancaContratoRecorrenteModel& pedido,
                                                                    std::optional<CobrancaProvedor> gateway) {
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_CREATE"), .descricao = QStringLiteral("criar cobranças recorrentes")}, db());
  CobrancaContratoRecorrenteModel contrato = pedido;
  contrato.empresaId = empresaDa(pedido.empresaId);
  // Subscriptions use the gateway set for cards, so CARTAO_CREDITO selects the CARTAO modality.
  const CobrancaIntegracaoModel config = resolverConfig(contrato.empresaId, CobrancaMetodo::CARTAO_CREDITO, gateway);
  // Looked up before anything is stored: an unsupported gateway fails here and leaves no pending
  // contract behind.
  CobrancaProvedorInterface& gw = adaptador(config.provedor);
  const ClienteModel cliente = obterCliente(contrato.clienteId);
  const CobrancaContratoRecorrenteRepository repo(db());
  // a subscription of this customer whose answer was lost is asked for before another goes out:
  // the new one may be the same, billed twice a month
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  for (const CobrancaContratoRecorrenteModel& antes : repo.pendentesDoCliente(contrato.empresaId, contrato.clienteId)) {
    const QDateTime desde = antes.atualizadoEm.value_or(antes.criadoEm);
    // Time is counted from the last update, or from the creation when there was none. At 300
    // seconds another terminal may still be waiting for its answer, so this one stops; at 700 it
    // is taken as abandoned and looked up. An invalid date also goes to the look-up instead of
    // blocking for good.
    if (antes.status == ContratoRecorrenteStatus::EMITINDO && desde.isValid() &&
        desde.secsTo(agora) < kPrazoEmissaoSegundos)
      throw AppException(QStringLiteral("A assinatura \"%1\" deste cliente está sendo criada em outro terminal. "
                                        "Aguarde a conclusão e atualize a lista antes de criar outra.")
                             .arg(antes.titulo));
    // Finding the earlier subscription also stops the creation, since the new request may be the
    // same one made again. Only when none is found does the loop go on, and a failed look-up
    // leaves through its own exception.
    if (const auto achada = resolverAssinaturaEmDuvida(antes, false))
      throw AppException(QStringLiteral("A assinatura \"%1\" pedida antes para este cliente foi encontrada no %2 e "
                                        "registrada como ativa. Confira a lista antes de criar outra.")
                             .arg(achada->titulo, hubNomeVisivel(achada->provedor)),
                         QStringLiteral("ASSINATURA_ENCONTRADA"));
  }
  // claimed and keyed first: its id, stored before the request, is the reference the gateway gets
  CobrancaContratoRecorrenteModel pedida =
      contrato.copyWith({.provedor = config.provedor, .status = ContratoRecorrenteStatus::EMITINDO});
  // An id given by the caller is kept, so it is also the reference the gateway receives.
  if (pedida.id.trimmed().isEmpty()) pedida.id = UuidUtil::v7();
  // Must come before the request: if the terminal stops midway, the row left in EMITINDO is what
  // makes the next attempt look for the subscription.
  repo.save(pedida);
  CobrancaContratoRecorrenteModel criado;
  try {
    criado = gw.criarAssinaturaRecorrente(cliente, config, pedida);
    // An answer without the subscription's code is taken as lost and not as refused, because the
    // gateway may already be billing it.
    if (!criado.gatewaySubscriptionId || criado.gatewaySubscriptionId->trimmed().isEmpty())
      throw AppException(
          QStringLiteral("O %1 respondeu sem o código da assinatura.").arg(hubNomeVisivel(config.provedor)),
          QStringLiteral("RESPOSTA_INVALIDA"));
  } catch (const std::exception& e) {
    const bool perdida = hubRespostaPerdida(e);
    try {
      // Moves the row only if it is still EMITINDO, so a decision made meanwhile elsewhere is not
      // overwritten. A refusal also records its reason, while a doubt has none to give yet.
      repo.moverStatus(
          pedida.id, ContratoRecorrenteStatus::EMITINDO,
          perdida ? ContratoRecorrenteStatus::EM_DUVIDA : ContratoRecorrenteStatus::CANCELADO,
          perdida ? std::nullopt
                  : std::optional<QString>(
                        QStringLiteral("Recusada pelo %1: %2").arg(hubNomeVisivel(config.provedor), hubMensagem(e))));
    } catch (const std::exception& f) {
      // Failing to mark the row does not hide the gateway's error. Left in EMITINDO, the contract
      // is still picked up as pending, and is looked up once the time limit has passed.
      AppLogger::warn(
          QStringLiteral("Assinatura %1 não marcada após a falha: %2").arg(pedida.id, QString::fromUtf8(f.what())));
    }
    // A refusal goes on with its own type and code; only a lost answer is reworded as a doubt.
    if (!perdida) throw;
    throw AppException(
        hubMensagem(e) + QStringLiteral(" A assinatura pode ter sido criada no %1: ela fica em dúvida na lista de "
                                        "assinaturas, e nenhuma outra é criada para este cliente antes de "
                                        "consultá-la.")
                             .arg(hubNomeVisivel(config.provedor)),
        QStringLiteral("ASSINATURA_EM_DUVIDA"));
  }
  repo.save(criado.copyWith({.status = ContratoRecorrenteStatus::ATIVO}));
  AppLogger::info(QStringLiteral("Assinatura recorrente criada via ") + CobrancaNomes::nome(config.provedor) +
                  QStringLiteral(": ") + contrato.titulo);
  return criado;
}

// The contract changes only after the gateway confirms. A missing config gives false, the same
// result as a gateway that did not cancel, so false does not tell the two apart.
bool CobrancaHubService::cancelarAssinatura(const CobrancaContratoRecorrenteModel& contrato) {
  const GuardaDeAcesso::Resultado ato =
      GuardaDeAcesso::exigir({.codigo = QStringLiteral("FINANCIAL_MANUAL_CANCEL"),
                              .descricao = QStringLiteral("cancelar cobranças recorrentes")},
                             db());
  const auto config = CobrancaIntegracaoRepository(db()).getByProvedor(contrato.empresaId, contrato.provedor);
  if (!config) return false;
  const bool ok = adaptador(config->provedor).cancelarAssinaturaRecorrente(*config, contrato);
  if (ok) CobrancaContratoRecorrenteRepository(db()).updateStatus(contrato.id);
  return ok;
}

// An empty company id lists the main company's contracts, through the same fallback that issuing
// uses.
QList<CobrancaContratoRecorrenteModel> CobrancaHubService::listarContratos(const QString& empresaId,
                                                                           const QString& busca,
                                                                           const QString& status) {
  return CobrancaContratoRecorrenteRepository(db()).listarPorEmpresa(empresaDa(empresaId), busca, status);
}

// The config is used as passed and not read from the database, so values can be tried before they
// are saved. A gateway without an adapter throws instead of returning false.
bool CobrancaHubService::testarConexaoProvedor(const CobrancaIntegracaoModel& config) {
  return adaptador(config.provedor).testarConexao(config);
}
