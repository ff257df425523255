/*
 * Issues NFS-e, settles emissions left without an answer, cancels notes and brings their state in
 * line with the authority. emitirNfse checks the request, reserves a number, stores the DPS as
 * TRANSMITINDO and only then sends it; the answer leads to registrarAutorizacao, to REJEITADA, or
 * leaves the DPS waiting for resolverTransmissao, which looks it up by its Id. cancelarNfse and
 * consultarNfse share aplicarCancelamento. The link to the work order is changed only after the
 * note's own transaction has committed. These four operations turn standard exceptions into a
 * failed result instead of letting them out.
 */
#include "services/nfse/nfse_service.h"

#include "services/fiscal/ato_fiscal.h"

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/ordem_servico_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "repositories/registro_vivo.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/national_nfse_provider.h"
#include "services/nfse/nfse_ordem_servico_port.h"
#include "services/nfse/nfse_pre_emission_validator.h"
#include "services/nfse/ordem_servico_nfse_adapter.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

const QString kTagServicoNfse = QStringLiteral("[NFSeService]");
const QString kModeloNfse = QStringLiteral("NFSE");
// Written as the origin of the title in registrarAutorizacao and used again to find it when the
// note is cancelled; the two uses must keep the same value, or the title would not be found.
const QString kOrigemNfse = QStringLiteral("NFSE");

// For audit texts only, where the passage through double does no harm: 12345 centavos gives
// "123.45". Stored amounts stay whole centavos.
QString reaisNfse(qint64 centavos) { return QString::number(static_cast<double>(centavos) / 100.0, 'f', 2); }

QString comMarcadoresNfse(const QStringList& linhas) {
  QStringList out;
  for (const QString& l : linhas) out << QStringLiteral("• ") + l;
  return out.join(QLatin1Char('\n'));
}

// An AppException carries its own message for the user; another exception gives its what() text,
// read as UTF-8.
QString textoErroNfse(const std::exception& e) {
  const auto* app = dynamic_cast<const AppException*>(&e);
  return app ? app->mensagem() : QString::fromUtf8(e.what());
}

// Gives one form for comparing documents, whatever their punctuation. A document with no usable
// characters comes back empty and is not normalised, so callers can test for "none" with isEmpty.
QString documentoCanonicoNfse(const QString& documento) {
  const QString c = DocumentNormalizer::documentCharacters(documento);
  return c.isEmpty() ? c : DocumentNormalizer::normalizeCpfCnpj(c);
}

// A text of blanks counts as missing, the same as no value at all.
bool preenchidoNfse(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); }

// The entry is written through the caller's tx, so it stands or falls with the change it
// describes. The user name is fixed, since these entries are made by the service itself.
void auditarNfse(DatabaseExecutor& tx, const QString& empresaId, const QString& operacao, const QString& resultado,
                 const QString& entidadeTipo, const QString& entidadeId, const QString& detalhes) {
  FiscalAuditOptions o;
  o.entidadeTipo = entidadeTipo;
  o.entidadeId = entidadeId;
  o.usuarioNome = QStringLiteral("Sistema");
  FiscalAuditService::instance().registrar(tx, QStringLiteral("NFSE"), detalhes, empresaId, operacao, resultado, o);
}

// A retry of the same service: the same work order, or without one the same taker, value and
// description.
// Why the order cannot take another NFS-e: one authorised invoices it, or a DPS of it was sent
// and is authorised or still waits for its answer. Nothing when it may be invoiced.
// The order's customer deleted (on another terminal, after the order was saved) takes no invoice
// and no title: refused before anything is sent. `travar`: with the customer's row held (in the
// transaction that records the DPS).
std::optional<QString> clienteDaOrdemExcluido(DatabaseExecutor& db, const QString& ordemId, bool travar) {
  // An order id without a row gives no refusal here. The refusal text says that nothing was sent,
  // so this may only be asked before the transmission, as both calls in emitirNfse do.
  const DbRows os = db.rawQuery(QStringLiteral("SELECT cliente_id FROM ordens_servico WHERE id = ?"), {ordemId});
  if (os.isEmpty()) return std::nullopt;
  const QString cliente = os.first().value(QStringLiteral("cliente_id")).toString();
  try {
    // Both variants report a deleted customer by throwing; the catch turns that into the refusal
    // text, so that the caller in the transaction can still record the spent number instead of
    // being unwound.
    travar ? RegistroVivo::exigirComTrava(db, RegistroVivo::Tipo::cliente, cliente)
           : RegistroVivo::exigir(db, RegistroVivo::Tipo::cliente, cliente);
  } catch (const AppException& e) {
    return e.mensagem() + QStringLiteral(" A ordem de serviço não foi faturada; nenhuma NFS-e foi enviada.");
  }
  return std::nullopt;
}

// Looks at the order first and its DPS afterwards: cancelled or deleted, linked to a note, marked
// FATURADA without a link, and last a DPS that is sent or authorised. The first reason found is
// the one returned. An order without a row skips to the DPS test and leaves the order number blank
// in the message.
std::optional<QString> ordemJaFaturada(DatabaseExecutor& db, const QString& ordemId) {
  const DbRows os = db.rawQuery(
      QStringLiteral("SELECT numero, status, nfse_id, deletado_em FROM ordens_servico WHERE id = ?"), {ordemId});
  const QString numeroOs = os.isEmpty() ? QString() : os.first().value(QStringLiteral("numero")).toString();
  if (!os.isEmpty()) {
    // a service cancelled meanwhile (another terminal, a form opened before) is not invoiced
    const QVariant excluida = os.first().value(QStringLiteral("deletado_em"));
    if (os.first().value(QStringLiteral("status")).toString() == OrdemServicoModel::kCancelada ||
        (!excluida.isNull() && !excluida.toString().isEmpty()))
      return QStringLiteral("A ordem de serviço nº %1 foi cancelada e não pode ser faturada.").arg(numeroOs);
    const QString nfseId = os.first().value(QStringLiteral("nfse_id")).toString();
    if (!nfseId.isEmpty()) {
      const DbRows n = db.rawQuery(QStringLiteral("SELECT numero_nfse, status FROM nfse WHERE id = ?"), {nfseId});
      // Only a cancelled note frees the order; a note in any other state, SUBSTITUIDA included,
      // still blocks it. A link to a note that has no row does not block here, and the DPS test
      // below still applies.
      if (!n.isEmpty() && n.first().value(QStringLiteral("status")).toString() != QLatin1String("CANCELADA"))
        return QStringLiteral(
                   "A ordem de serviço nº %1 já está faturada pela NFS-e nº %2. Uma segunda NFS-e da mesma "
                   "ordem não é emitida.")
            .arg(numeroOs, n.first().value(QStringLiteral("numero_nfse")).toString());
    }
    // Applies to an order marked as invoiced without naming the note. One whose linked note was
    // cancelled passes, so a link that could not be cleared after the cancellation does not hold
    // the order for good.
    if (os.first().value(QStringLiteral("status")).toString() == QLatin1String("FATURADA") && nfseId.isEmpty())
      return QStringLiteral("A ordem de serviço nº %1 já está faturada.").arg(numeroOs);
  }
  // This also catches an order whose link was never written, because vincularNfse failed after the
  // authorisation: its DPS is AUTORIZADA all the same. Rejected and cancelled DPS do not count.
  // With several matches the lowest number decides the message.
  const DbRows dps = db.rawQuery(QStringLiteral("SELECT numero, status FROM nfse_dps WHERE ordem_servico_id = ? AND "
                                                "status IN ('TRANSMITINDO', 'AUTORIZADA') ORDER BY numero"),
                                 {ordemId});
  if (dps.isEmpty()) return std::nullopt;
  const bool autorizada = dps.first().value(QStringLiteral("status")).toString() == QLatin1String("AUTORIZADA");
  return autorizada ? QStringLiteral(
                          "A ordem de serviço nº %1 já tem a DPS nº %2 autorizada. Uma segunda NFS-e da "
                          "mesma ordem não é emitida.")
                          .arg(numeroOs, dps.first().value(QStringLiteral("numero")).toString())
                    : QStringLiteral(
                          "A DPS nº %2 da ordem de serviço nº %1 foi enviada e aguarda a resposta da SEFIN "
                          "Nacional. Consulte-a antes de emitir outra.")
                          .arg(numeroOs, dps.first().value(QStringLiteral("numero")).toString());
}

// Decides whether a pending DPS and a new request are the same service. As soon as one of them
// names an order, only the order ids count, so an order never matches a request without one.
// Otherwise taker, value and description must all agree; two takers without a document compare as
// equal, and then value and description decide.
bool mesmoServicoNfse(const NfseDpsModel& pendente, const NfseDpsModel& novo) {
  if (preenchidoNfse(novo.ordemServicoId) || preenchidoNfse(pendente.ordemServicoId))
    return pendente.ordemServicoId.value_or(QString()).trimmed() == novo.ordemServicoId.value_or(QString()).trimmed();
  return documentoCanonicoNfse(pendente.tomadorCnpjCpf.value_or(QString())) ==
             documentoCanonicoNfse(novo.tomadorCnpjCpf.value_or(QString())) &&
         pendente.valorServicoCentavos == novo.valorServicoCentavos &&
         pendente.discriminacaoServico.trimmed() == novo.discriminacaoServico.trimmed();
}

}  // namespace

// What one operation carries from its checks to the recording of the result: the certificate and
// the environment it runs in.
struct NFSeService::Contexto {
  EmpresaCertificadoDigitalModel certificado;
  bool producao = false;
  // The environment as the number sequence knows it, "PRODUCAO" or "HOMOLOGACAO"; the DPS itself
  // carries "1" or "2". It is filled right after construction, and it must be the value used to
  // reserve the number when that number is marked as used.
  QString ambienteNumeracao;
};

NFSeEmissaoResultadoGeral NFSeEmissaoResultadoGeral::ok(const NfseDpsModel& dps, const QString& mensagem,
                                                        const NfseModel& nfse) {
  NFSeEmissaoResultadoGeral r;
  r.sucesso = true;
  r.mensagem = mensagem;
  r.dps = dps;
  r.nfse = nfse;
  return r;
}

// The DPS travels with the failure where there is one, so that the caller can read its state:
// emitirNfse uses it to tell an earlier DPS that still waits from one that was settled as
// rejected.
NFSeEmissaoResultadoGeral NFSeEmissaoResultadoGeral::erro(const QString& mensagem,
                                                          const std::optional<NfseDpsModel>& dps,
                                                          const QStringList& erros) {
  NFSeEmissaoResultadoGeral r;
  r.mensagem = mensagem;
  r.dps = dps;
  r.erros = erros;
  return r;
}

// Without an injected port the service owns an adapter over the same database and outbox. The
// outbox is passed by address, so an injected one must outlive the service. outbox() reads deps_,
// which is already set when the body runs.
NFSeService::NFSeService(Dependencias dependencias) : deps_(std::move(dependencias)) {
  if (!deps_.ordens)
    ordensProprias_ =
        std::make_unique<OrdemServicoNfseAdapter>(OrdemServicoRepository::Dependencias{deps_.database, &outbox()});
}
// Defaulted here, where the adapter and the national provider are complete types, as destroying
// them requires.
NFSeService::~NFSeService() = default;

// The shared instance has no injected dependencies, so it works with the application's database,
// the default outbox, the system clock and the national provider.
NFSeService& NFSeService::instance() {
  static NFSeService servico({});
  return servico;
}

// Without an injected database the helper is asked on each call and nothing is kept here. The
// operations therefore take the pointer once and hold it in db while they run.
std::shared_ptr<Database> NFSeService::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}
OutboxPort& NFSeService::outbox() const { return deps_.outbox ? *deps_.outbox : SyncOutboxPort::padrao(); }
NfseOrdemServicoPort& NFSeService::ordens() const { return deps_.ordens ? *deps_.ordens : *ordensProprias_; }
const Clock& NFSeService::clock() const { return deps_.clock ? *deps_.clock : Clock::system(); }

// An injected provider wins; otherwise the national one is built on first use, with this service's
// outbox, and kept for later calls.
NFSeProvider& NFSeService::provider() {
  if (deps_.provider) return *deps_.provider;
  if (!proprio_) {
    NationalNFSeProvider::Dependencias d;
    d.database = deps_.database;
    d.outbox = &outbox();
    d.clock = deps_.clock;
    proprio_ = std::make_unique<NationalNFSeProvider>(d);
  }
  return *proprio_;
}

// The order of the steps matters. The checks that need no number run before one is reserved, the
// DPS is committed before it is sent, and the number is marked as used only when the outcome is
// known. A stop halfway thus leaves a DPS in TRANSMITINDO that can be looked up, not a note nobody
// knows of.
NFSeEmissaoResultadoGeral NFSeService::emitirNfse(const NfseDpsModel& recebida) {
  Log::info(kTagServicoNfse + QStringLiteral(" Iniciando processo de emissão de NFS-e..."));
  std::optional<QString> empresaId;
  try {
    // ato is declared at the level of the try block, not inside the if, so the access result it
    // receives lasts until the operation ends and covers the writes further down.
    auto db = database();
    // the emission's right over its writes: an earlier DPS resolved, the number, the DPS and the note
    std::optional<GuardaDeAcesso::Resultado> ato;
    if (const auto recusa =
            AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_NFSE_EMIT"), QStringLiteral("emitir NFS-e"), db))
      return NFSeEmissaoResultadoGeral::erro(*recusa);
    const std::optional<EmpresaModel> empresa = EmpresaRepository(db).getEmpresaPrincipal();
    if (!empresa) {
      Log::warn(kTagServicoNfse + QStringLiteral("[ERRO] Empresa principal não cadastrada."));
      return NFSeEmissaoResultadoGeral::erro(QStringLiteral("Empresa não cadastrada no sistema."));
    }
    empresaId = empresa->id;
    Log::info(kTagServicoNfse + QStringLiteral(" Empresa: ") + empresa->nomeExibicao() + QStringLiteral(" | CNPJ: ") +
              empresa->cnpj + QStringLiteral("\n  • DPS Prestador: ") + recebida.prestadorRazao +
              QStringLiteral(" (CNPJ: ") + recebida.prestadorCnpjCpf + QStringLiteral(")\n  • DPS Empresa ID: ") +
              recebida.empresaId + QStringLiteral(" | OS ID: ") + recebida.ordemServicoId.value_or(QString()));

    // the canonical form keeps the letters of an alphanumeric CNPJ
    const QString daDps = documentoCanonicoNfse(recebida.prestadorCnpjCpf);
    const QString daEmpresa = documentoCanonicoNfse(empresa->cnpj);
    // An empty document on either side is not a divergence here; validar reports a provider
    // without a valid one. The code in the error list lets the caller recognise this refusal
    // without reading the text.
    if (!daDps.isEmpty() && !daEmpresa.isEmpty() && daDps != daEmpresa) {
      Log::warn(kTagServicoNfse + QStringLiteral("[BLOQUEIO] PRESTADOR_DIVERGENTE_EMPRESA_ATIVA: DPS possui ") + daDps +
                QStringLiteral(" e Empresa Ativa é ") + daEmpresa);
      return NFSeEmissaoResultadoGeral::erro(
          QStringLiteral("Não foi possível emitir a NFS-e porque os dados do prestador (") + daDps +
              QStringLiteral(" - ") + recebida.prestadorRazao + QStringLiteral(") não correspondem à empresa ativa (") +
              daEmpresa + QStringLiteral(" - ") + empresa->nomeExibicao() +
              QStringLiteral("). Contexto residual bloqueado por segurança."),
          std::nullopt, {QStringLiteral("PRESTADOR_DIVERGENTE_EMPRESA_ATIVA")});
    }
    const std::optional<EmpresaFiscalConfigModel> config = FiscalConfigRepository(db).getPorEmpresaId(empresa->id);
    if (!config || !config->emiteNfse) {
      Log::warn(kTagServicoNfse + QStringLiteral("[ERRO] Configuração fiscal não habilitada para NFS-e."));
      return NFSeEmissaoResultadoGeral::erro(
          QStringLiteral("A empresa não está configurada para emissão de NFS-e. Ative a emissão nas configurações "
                         "fiscais da empresa."));
    }
    const std::optional<EmpresaCertificadoDigitalModel> certificado =
        CertificadoDigitalRepository(db).getPorEmpresaId(empresa->id);
    if (!certificado || certificado->isExpirado()) {
      Log::warn(kTagServicoNfse + QStringLiteral("[ERRO] Certificado A1 inexistente ou expirado."));
      return NFSeEmissaoResultadoGeral::erro(
          QStringLiteral("Certificado digital A1 não configurado ou expirado. Configure um certificado válido para "
                         "assinar e emitir a DPS."));
    }
    // a stored password that cannot be opened stops here, before any number is taken
    try {
      // The loaded certificate is not kept; the call is made for the exception it raises when the
      // certificate cannot be used.
      CertificadoCarregamento::doRegistro(*certificado);
    } catch (const AppException& e) {
      Log::warn(kTagServicoNfse + QStringLiteral("[ERRO] Certificado inutilizável: ") + e.mensagem());
      return NFSeEmissaoResultadoGeral::erro(e.mensagem());
    }
    Log::info(
        kTagServicoNfse + QStringLiteral(" Certificado carregado: ") +
        (certificado->isCertificadoInstalado()
             ? QStringLiteral("Repositório Windows (") + certificado->numeroSerie.value_or(QString()) + QLatin1Char(')')
             : QStringLiteral("Arquivo PFX (") + certificado->nomeArquivo + QLatin1Char(')')));

    // The request is judged as received, before the values filled in further down. Its ambiente
    // must therefore be "1" or "2" even though the configured environment replaces it, and
    // opSimpNac must already be 1, 2 or 3.
    const NFSePreEmissionValidationResult validacao =
        NFSePreEmissionValidator::instance().validar(*certificado, recebida, *empresa);
    if (!validacao.valido) {
      Log::warn(kTagServicoNfse + QStringLiteral("[BLOQUEIO] Falha na validação fiscal prévia:\n  ") +
                validacao.erros.join(QStringLiteral("\n  ")));
      // No DPS is stored for a blocked request, so the audit entry is the trace that remains and
      // carries the id the caller gave.
      db->transaction([&](DatabaseTransaction& tx) {
        auditarNfse(
            tx, empresa->id, QStringLiteral("VALIDAÇÃO PRÉVIA"), QStringLiteral("BLOQUEADO"), QStringLiteral("DPS"),
            recebida.id,
            QStringLiteral("Falhas impeditivas antes da geração do XML:\n") + comMarcadoresNfse(validacao.erros));
      });
      return NFSeEmissaoResultadoGeral::erro(
          QStringLiteral("A emissão da NFS-e foi bloqueada devido a inconsistências fiscais:\n") +
              comMarcadoresNfse(validacao.erros),
          std::nullopt, validacao.erros);
    }

    // The environment comes from the company's configuration, not from the request. The third
    // member starts empty and is set on the next line.
    Contexto c{*certificado, config->ambiente == AmbienteFiscal::producao, {}};
    c.ambienteNumeracao = c.producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
    const QString ambienteDps = c.producao ? QStringLiteral("1") : QStringLiteral("2");
    // The series of the request wins over the configured one. Both are trimmed, because the same
    // text goes into the sequence key and the Id.
    const QString serie = recebida.serie.trimmed().isEmpty() ? config->serieDps.trimmed() : recebida.serie.trimmed();

    // an earlier sending of this service without an answer is resolved before a new number
    NfseDpsRepository dpsRepo({db, &outbox()});
    // Each pending DPS of this service is looked up first. If it turns out authorised, its note is
    // the answer and nothing new is sent. If it still waits, the emission stops, since a second
    // DPS could give two notes for one service. If the authority never received it, it comes back
    // as REJEITADA and the loop goes on towards a new number.
    for (const NfseDpsModel& pendente : dpsRepo.listarEmTransmissao(empresa->id)) {
      if (!mesmoServicoNfse(pendente, recebida)) continue;
      Log::info(kTagServicoNfse + QStringLiteral(" DPS anterior sem resposta (") + pendente.dpsIdTag +
                QStringLiteral("): consultando antes de nova emissão."));
      NFSeEmissaoResultadoGeral anterior = resolverTransmissao(pendente.id);
      if (anterior.sucesso) return anterior;
      if (anterior.dps && anterior.dps->status == QLatin1String("TRANSMITINDO")) {
        return NFSeEmissaoResultadoGeral::erro(
            QStringLiteral("Uma DPS deste serviço (nº %1) foi enviada sem resposta da SEFIN Nacional e sua situação "
                           "ainda não pôde ser confirmada. Nenhum novo número foi reservado; tente novamente em "
                           "instantes.")
                    .arg(pendente.numero) +
                QLatin1Char('\n') + anterior.mensagem,
            anterior.dps);
      }
    }

    // one NFS-e per work order: refused before any number is taken when one is authorised or sent
    if (preenchidoNfse(recebida.ordemServicoId)) {
      // A first look without a lock, which spares a number in the common case. The same questions
      // are asked again in the transaction that stores the DPS, because another terminal may act
      // in between.
      if (const std::optional<QString> motivo = ordemJaFaturada(*db, *recebida.ordemServicoId)) {
        Log::warn(kTagServicoNfse + QStringLiteral("[BLOQUEIO] ") + *motivo);
        return NFSeEmissaoResultadoGeral::erro(*motivo, std::nullopt, {QStringLiteral("OS_JA_FATURADA")});
      }
      if (const std::optional<QString> motivo = clienteDaOrdemExcluido(*db, *recebida.ordemServicoId, false)) {
        Log::warn(kTagServicoNfse + QStringLiteral("[BLOQUEIO] ") + *motivo);
        return NFSeEmissaoResultadoGeral::erro(*motivo, std::nullopt, {QStringLiteral("REGISTRO_EXCLUIDO")});
      }
    }
    // From here on the number is taken. Company, environment, model, series and number identify
    // the reservation, and marcarReservaUtilizada must be given the same five values on each way
    // out that settles it.
    const qint64 numero = FiscalSequenciaRepository(db).reservarProximoNumero(empresa->id, c.ambienteNumeracao,
                                                                              kModeloNfse, serie, recebida.filialId);
    Log::info(kTagServicoNfse + QStringLiteral(" Número fiscal da DPS reservado: %1 (Série: %2, Ambiente: %3)")
                                    .arg(numero)
                                    .arg(serie, ambienteDps));

    QString municipio = recebida.prestadorMunicipioIbge.trimmed();
    if (municipio.isEmpty())
      municipio = empresa->codigoMunicipioIbge ? *empresa->codigoMunicipioIbge : recebida.municipioPrestacaoIbge;
    const QString registro = daEmpresa.isEmpty() ? daDps : daEmpresa;
    // The Id is made of municipality, federal document, number and series, so those stored in the
    // DPS below must be the ones used here. It is also the key by which resolverTransmissao finds
    // the DPS at the authority.
    const QString tag = NfseDpsModel::gerarIdTagOficial(municipio, registro, numero, serie);
    Log::info(kTagServicoNfse + QStringLiteral(" ID da Tag DPS gerado: %1 (%2 caracteres)").arg(tag).arg(tag.size()));

    NfseDpsModel dps = recebida;
    // A request that says 1 while the company is in the Simples Nacional is corrected from the
    // company's regime: one whose text contains "mei", in any case, gives 2, any other gives 3. A
    // 2 or 3 from the caller is kept.
    if (dps.prestadorOpSimpNac == 1 && empresa->isSimplesNacional())
      dps.prestadorOpSimpNac = empresa->regimeTributario.toLower().contains(QLatin1String("mei")) ? 2 : 3;
    // Comes after the correction above, so a 3 set there also gets its default of 1; a value
    // already given is kept.
    if (dps.prestadorOpSimpNac == 3 && !dps.prestadorRegApTribSN) dps.prestadorRegApTribSN = 1;
    // Zero means that the request chose no special regime, and only then does the configured one
    // apply.
    if (dps.prestadorRegEspTrib == 0 && config->regimeEspecialTributacaoNfse > 0)
      dps.prestadorRegEspTrib = config->regimeEspecialTributacaoNfse;
    // The municipal registration of the request comes first, then the company's. A blank one ends
    // as no value rather than as an empty text.
    QString im = recebida.prestadorIm.value_or(QString()).trimmed();
    if (im.isEmpty()) im = empresa->inscricaoMunicipal.value_or(QString()).trimmed();
    dps.prestadorIm = im.isEmpty() ? std::nullopt : std::optional<QString>(im);
    // A new id and an empty syncId make this a record of its own, even when the caller passes a
    // copy of an earlier, rejected DPS. The signed XML and the error fields are cleared below for
    // the same reason.
    dps.id = UuidUtil::v7();
    dps.syncId.clear();
    dps.empresaId = empresa->id;
    // Set before the DPS is stored, so that a DPS whose sending is cut short is found by the next
    // emission of the same service.
    dps.status = QStringLiteral("TRANSMITINDO");
    dps.dataEmissao = NationalNFSeProvider::obterDataHoraSincronizada(clock());
    dps.numero = numero;
    dps.serie = serie;
    dps.ambiente = ambienteDps;
    dps.dpsIdTag = tag;
    dps.prestadorCnpjCpf = daEmpresa.isEmpty() ? daDps : daEmpresa;
    dps.prestadorRazao = empresa->razaoSocial;
    if (dps.prestadorMunicipioIbge.trimmed().isEmpty()) dps.prestadorMunicipioIbge = municipio;
    dps.xmlDpsAssinado.reset();
    dps.erroCodigo.reset();
    dps.erroMensagem.reset();
    // recusaOs carries the text of either refusal; recusaCliente only tells which error code goes
    // with it. Both live outside the lambda because the transaction must end before the refusal is
    // returned.
    std::optional<QString> recusaOs, recusaCliente;
    db->transaction([&](DatabaseTransaction& tx) {
      // decided with the order's row held: a second terminal's DPS of the same order waits here,
      // then finds this one
      if (preenchidoNfse(dps.ordemServicoId)) {
        // The column is set to itself: the statement is there to hold the row, not to change it.
        // Without it two terminals could both find the order free and each store a DPS.
        tx.rawUpdate(QStringLiteral("UPDATE ordens_servico SET atualizado_em = atualizado_em WHERE id = ?"),
                     {*dps.ordemServicoId});
        recusaOs = ordemJaFaturada(tx, *dps.ordemServicoId);
        if (!recusaOs) {
          recusaCliente = clienteDaOrdemExcluido(tx, *dps.ordemServicoId, true);
          if (recusaCliente) recusaOs = recusaCliente;
        }
        if (recusaOs) {
          // The number was already reserved, so a refusal at this point spends it, with no access
          // key to record. The lambda returns instead of throwing, so that this mark is committed.
          FiscalSequenciaRepository(db).marcarReservaUtilizada(
              {empresa->id, c.ambienteNumeracao, kModeloNfse, serie, numero}, std::nullopt, &tx);
          return;
        }
      }
      // The stored version replaces the local one, so later saves start from what the repository
      // returned.
      dps = dpsRepo.salvar(tx, dps);
      auditarNfse(tx, empresa->id, QStringLiteral("GERAÇÃO DPS"), QStringLiteral("SUCESSO"), QStringLiteral("DPS"),
                  dps.id,
                  QStringLiteral("DPS Tag: ") + tag + QStringLiteral(" | Prestador: ") + dps.prestadorRazao +
                      QStringLiteral(" (") + dps.prestadorCnpjCpf + QStringLiteral(") | Tomador: ") + dps.tomadorRazao +
                      QStringLiteral(" (") + dps.tomadorCnpjCpf.value_or(QStringLiteral("N/A")) +
                      QStringLiteral(") | Valor: R$ ") + reaisNfse(dps.valorServicoCentavos));
    });
    if (recusaOs) {
      Log::warn(kTagServicoNfse + QStringLiteral("[BLOQUEIO] ") + *recusaOs);
      return NFSeEmissaoResultadoGeral::erro(
          *recusaOs, std::nullopt,
          {recusaCliente ? QStringLiteral("REGISTRO_EXCLUIDO") : QStringLiteral("OS_JA_FATURADA")});
    }
    Log::info(kTagServicoNfse + QStringLiteral(" DPS criada e registrada (ID: %1, DPS nº %2)").arg(dps.id).arg(numero));
    Log::info(kTagServicoNfse + QStringLiteral(" Delegando transmissão para provedor: Sistema Nacional NFS-e (ADN) "
                                               "(PADRAO_NACIONAL)"));

    // Sent with the DPS already committed and no transaction open, so a slow answer holds no rows.
    // A lost answer leaves the record in TRANSMITINDO.
    const NFSeEmissaoResultado resposta = provider().emitirDps(c.producao, *certificado, dps);
    // Kept whatever the outcome, because each of the three branches below saves the DPS with the
    // XML that was signed.
    if (resposta.xmlDpsAssinado) dps.xmlDpsAssinado = resposta.xmlDpsAssinado;
    if (resposta.sucesso) return registrarAutorizacao(c, dps, resposta);

    // The authority may hold this DPS, so its status stays TRANSMITINDO and its number is not
    // marked as used. resolverTransmissao settles both later. Treating this as a rejection would
    // allow a second note for the same service.
    if (resposta.resultadoDesconhecido) {
      Log::warn(kTagServicoNfse + QStringLiteral("[RETORNO] Resultado desconhecido; DPS mantida em TRANSMITINDO: ") +
                resposta.descricao);
      db->transaction([&](DatabaseTransaction& tx) {
        // Saved again only when there is signed XML to add; otherwise the stored row is already
        // right.
        if (dps.xmlDpsAssinado) dps = dpsRepo.salvar(tx, dps);
        auditarNfse(tx, empresa->id, QStringLiteral("TRANSMISSÃO SEM RESPOSTA"), QStringLiteral("PENDENTE"),
                    QStringLiteral("DPS"), dps.id, resposta.descricao);
      });
      return NFSeEmissaoResultadoGeral::erro(resposta.descricao, dpsRepo.obterPorId(dps.id), resposta.erros);
    }

    Log::warn(kTagServicoNfse + QStringLiteral("[REJEICAO] DPS não autorizada: ") + resposta.descricao +
              QStringLiteral("\n  ") + resposta.erros.join(QStringLiteral("\n  ")));
    dps.status = QStringLiteral("REJEITADA");
    dps.erroCodigo = resposta.codigo;
    dps.erroMensagem = resposta.descricao;
    // The audit entries, the rejected DPS and the spent number are committed together, so a
    // rejected DPS does not remain with its number still open.
    db->transaction([&](DatabaseTransaction& tx) {
      QStringList relatorio{
          QStringLiteral("EMPRESA: ") + empresa->nomeExibicao() + QStringLiteral(" | CNPJ: ") + empresa->cnpj,
          QStringLiteral("DPS: Nº %1 | Série: %2 | Tag Id: %3").arg(numero).arg(serie, tag),
          QStringLiteral("AMBIENTE: ") +
              (c.producao ? QStringLiteral("1 (PRODUÇÃO)") : QStringLiteral("2 (HOMOLOGAÇÃO)")),
          QStringLiteral("SCHEMA: DPS v1.01"),
          QStringLiteral("ENDPOINT: ") + NationalNFSeApiClient({db}).urlBase(c.producao) + QStringLiteral("/nfse"),
          QStringLiteral("CÓDIGO RETORNO: ") + resposta.codigo.value_or(QStringLiteral("N/A")),
          QStringLiteral("MOTIVO: ") + resposta.descricao};
      if (!resposta.erros.isEmpty())
        relatorio << QStringLiteral("DETALHES TÉCNICOS:\n") + comMarcadoresNfse(resposta.erros);
      auditarNfse(tx, empresa->id, QStringLiteral("REJEIÇÃO SEFIN"), QStringLiteral("FALHA"), QStringLiteral("DPS"),
                  dps.id, relatorio.join(QLatin1Char('\n')).trimmed());
      // A second entry is filed under the order's id, so the rejection can also be found from the
      // order and not just from the DPS.
      if (preenchidoNfse(dps.ordemServicoId))
        auditarNfse(tx, empresa->id, QStringLiteral("REJEIÇÃO SEFIN (OS)"), QStringLiteral("FALHA"),
                    QStringLiteral("ORDEM_SERVICO"), *dps.ordemServicoId,
                    QStringLiteral("Rejeição SEFIN na OS: [") + resposta.codigo.value_or(QStringLiteral("N/A")) +
                        QStringLiteral("] ") + resposta.descricao + QLatin1Char('\n') +
                        comMarcadoresNfse(resposta.erros));
      dps = dpsRepo.salvar(tx, dps);
      // a refused DPS is final: its number is spent
      FiscalSequenciaRepository(db).marcarReservaUtilizada(
          {empresa->id, c.ambienteNumeracao, kModeloNfse, serie, numero}, std::nullopt, &tx);
    });
    Log::info(kTagServicoNfse + QStringLiteral(" DPS rejeitada salva com XML assinado gravado (ID: ") + dps.id +
              QLatin1Char(')'));
    return NFSeEmissaoResultadoGeral::erro(resposta.descricao, dps, resposta.erros);
  } catch (const std::exception& e) {
    // What was committed before the exception stays. If a DPS still reads TRANSMITINDO, the next
    // emission of the same service looks it up before it takes a new number.
    const QString texto = textoErroNfse(e);
    Log::warn(kTagServicoNfse + QStringLiteral(" Erro fatal durante emissão: ") + texto);
    // Auditing the failure may itself fail, for instance when the database is the cause. That
    // second error is swallowed so that the caller still gets the first one.
    try {
      if (const auto empresa = EmpresaRepository(database()).getEmpresaPrincipal()) {
        database()->transaction([&](DatabaseTransaction& tx) {
          auditarNfse(tx, empresa->id, QStringLiteral("FALHA EMISSÃO NFS-E"), QStringLiteral("FALHA"),
                      QStringLiteral("ORDEM_SERVICO"),
                      preenchidoNfse(recebida.ordemServicoId) ? *recebida.ordemServicoId : recebida.id,
                      QStringLiteral("Exceção não tratada: ") + texto);
        });
      }
    } catch (...) {
    }
    return NFSeEmissaoResultadoGeral::erro(QStringLiteral("Ocorreu uma falha inesperada: ") + texto);
  }
}

// Records an authorised DPS; reached from a direct answer and from a later look-up. The answer
// must hold the access key and the number, which are read without a test. Settings, PDF and
// customer are prepared first; then DPS, title, note, number and audit are written in one
// transaction; the order is linked last. A failed PDF, title or link is logged and does not undo
// the note, which already exists at the authority.
NFSeEmissaoResultadoGeral NFSeService::registrarAutorizacao(const Contexto& c, const NfseDpsModel& enviada,
                                                            const NFSeEmissaoResultado& resposta) {
  auto db = database();
  NfseDpsRepository dpsRepo({db, &outbox()});
  NfseRepository nfseRepo({db, &outbox()});
  NfseDpsModel dps = enviada;
  dps.status = QStringLiteral("AUTORIZADA");
  dps.erroCodigo.reset();
  dps.erroMensagem.reset();

  NfseModel nfse;
  nfse.id = UuidUtil::v7();
  nfse.ambiente = dps.ambiente;
  // Must be set before the verification code, whose fallback is cut from it: a key ending in
  // 12345678 gives NFS-12345678.
  nfse.chaveAcesso = *resposta.chaveAcesso;
  // an answer without its code still leaves one to check the note by: the key's last 8 characters
  nfse.codigoVerificacao = resposta.codigoVerificacao && !resposta.codigoVerificacao->trimmed().isEmpty()
                               ? resposta.codigoVerificacao
                               : std::optional<QString>(QStringLiteral("NFS-") + nfse.chaveAcesso.right(8));
  nfse.competencia = dps.competencia;
  // The authority's processing time is preferred; the local clock serves only when the answer has
  // no valid one.
  nfse.dataEmissao = resposta.dataProcessamento.isValid() ? resposta.dataProcessamento : clock().now().toLocalTime();
  nfse.dpsId = dps.id;
  nfse.empresaId = dps.empresaId;
  nfse.filialId = dps.filialId;
  nfse.numeroNfse = *resposta.numeroNfse;
  nfse.status = QStringLiteral("AUTORIZADA");
  nfse.xmlNfse = resposta.xmlNfse;
  ConfiguracaoDanfse danfse;
  // An unreadable setting leaves the default configuration in place and does not stop the
  // recording.
  try {
    danfse.urlConsultaPublica = ConfiguracaoRepository(db).get(NFSeDanfseService::kSettingUrlConsulta);
  } catch (const std::exception& e) {
    Log::warn(kTagServicoNfse + QStringLiteral(" Endereço de consulta da NFS-e não lido: ") +
              QString::fromUtf8(e.what()));
  }
  // Set before the PDF is made, since gerarDanfsePdf receives this same nfse.
  nfse.linkQrcode = NFSeDanfseService::obterUrlQrCodeNacional(nfse.chaveAcesso, danfse.urlConsultaPublica);
  nfse.linkDanfse = nfse.linkQrcode;
  // the PDF is a convenience: the note stands without it and the print dialog makes it again
  try {
    const std::optional<EmpresaModel> empresa = EmpresaRepository(db).obterPorId(dps.empresaId);
    // Thrown to reach the catch just below: without the company there is no PDF, and the recording
    // goes on.
    if (!empresa) throw AppException(QStringLiteral("empresa da DPS não encontrada"));
    nfse.danfsePdf = NFSeDanfseService::instance().gerarDanfsePdf(dps, *empresa, nfse, danfse);
  } catch (const std::exception& e) {
    Log::warn(kTagServicoNfse + QStringLiteral(" Falha ao gerar PDF do DANFSe: ") + QString::fromUtf8(e.what()));
  }

  const QString numeroTexto = QString::number(nfse.numeroNfse);
  const QDateTime agora = clock().now();
  // the title is the order's customer's, else the one the note names by document: a charge on it
  // goes out in their name
  QVariant clienteId;
  // clienteId stays null when the order names no customer and the taker's document finds none. The
  // title then carries just the taker's name.
  if (preenchidoNfse(dps.ordemServicoId)) {
    const DbRows os =
        db->rawQuery(QStringLiteral("SELECT cliente_id FROM ordens_servico WHERE id = ?"), {*dps.ordemServicoId});
    if (!os.isEmpty() && !os.first().value(QStringLiteral("cliente_id")).toString().trimmed().isEmpty())
      clienteId = os.first().value(QStringLiteral("cliente_id")).toString().trimmed();
  }
  if (clienteId.isNull() && preenchidoNfse(dps.tomadorCnpjCpf))
    if (const auto cliente = ClienteRepository(db, outbox()).getClienteByCpfCnpj(*dps.tomadorCnpjCpf))
      clienteId = cliente->id;
  // The title is inserted before the note because the note stores the title's id; the title can
  // already name the note, whose id was made above.
  db->transaction([&](DatabaseTransaction& tx) {
    dps = dpsRepo.salvar(tx, dps);
    nfse.dpsId = dps.id;
    const QString contaId = UuidUtil::v7();
    try {
      // The nested transaction confines a failure to the title: its insert is undone while DPS and
      // note are still saved. The title takes the net value, not the service value, and falls due
      // 30 days from now: 30 x 86400 = 2592000 seconds.
      tx.nested([&](DatabaseTransaction& sub) {
        ContaReceberRepository::inserir(
            sub, outbox(),
            {{QStringLiteral("id"), contaId},
             {QStringLiteral("empresa_id"), dps.empresaId},
             {QStringLiteral("filial_id"), dps.filialId ? QVariant(*dps.filialId) : QVariant()},
             {QStringLiteral("origem_tipo"), kOrigemNfse},
             {QStringLiteral("origem_id"), nfse.id},
             {QStringLiteral("descricao"),
              QStringLiteral("NFS-e ") + numeroTexto + QStringLiteral(" - ") + dps.tomadorRazao},
             {QStringLiteral("cliente_id"), clienteId},
             {QStringLiteral("cliente_nome"), dps.tomadorRazao},
             {QStringLiteral("documento_numero"), QStringLiteral("NFSE-") + numeroTexto},
             {QStringLiteral("valor_centavos"), dps.valorLiquidoCentavos},
             {QStringLiteral("data_emissao"), DateFormatter::toIsoString(agora)},
             {QStringLiteral("data_vencimento"), DateFormatter::toIsoString(agora.addSecs(2592000))},
             {QStringLiteral("status"), QStringLiteral("PENDENTE")},
             {QStringLiteral("observacao"), QStringLiteral("Gerado automaticamente pela autorização da NFS-e nº ") +
                                                numeroTexto + QStringLiteral(" (Chave: ") + nfse.chaveAcesso +
                                                QLatin1Char(')')},
             {QStringLiteral("criado_em"), DateFormatter::toIsoString(agora)},
             {QStringLiteral("version"), 1}});
      });
      // Reached only when the insert succeeded, so the note does not point to a title that was
      // rolled back.
      nfse.contaReceberId = contaId;
    } catch (const std::exception& e) {
      Log::warn(kTagServicoNfse + QStringLiteral(" Aviso: Erro ao integrar com contas a receber: ") + textoErroNfse(e));
    }
    nfse = nfseRepo.salvar(tx, nfse);
    // An authorised number is closed with its access key; the refused ones elsewhere are closed
    // without any.
    FiscalSequenciaRepository(db).marcarReservaUtilizada(
        {dps.empresaId, c.ambienteNumeracao, kModeloNfse, dps.serie, dps.numero}, nfse.chaveAcesso, &tx);
    auditarNfse(tx, dps.empresaId, QStringLiteral("AUTORIZAÇÃO NFS-E"), QStringLiteral("SUCESSO"),
                QStringLiteral("NFSE"), nfse.id,
                QStringLiteral("NFS-e autorizada nº ") + numeroTexto + QStringLiteral(" (Série: ") + dps.serie +
                    QStringLiteral(").\nChave de Acesso: ") + nfse.chaveAcesso +
                    QStringLiteral("\nProtocolo / Código Verificação: ") +
                    resposta.codigoVerificacao.value_or(QStringLiteral("OK")) + QStringLiteral("\nValor Líquido: R$ ") +
                    reaisNfse(dps.valorLiquidoCentavos));
    if (preenchidoNfse(dps.ordemServicoId))
      auditarNfse(tx, dps.empresaId, QStringLiteral("AUTORIZAÇÃO NFS-E (OS)"), QStringLiteral("SUCESSO"),
                  QStringLiteral("ORDEM_SERVICO"), *dps.ordemServicoId,
                  QStringLiteral("NFS-e nº ") + numeroTexto +
                      QStringLiteral(" autorizada e vinculada à OS com sucesso. Chave: ") + nfse.chaveAcesso);
  });
  // Done after the commit, so a failure here cannot take the note back. The order may then remain
  // unlinked, but ordemJaFaturada still refuses it because of its authorised DPS.
  if (preenchidoNfse(dps.ordemServicoId)) {
    try {
      ordens().vincularNfse(*dps.ordemServicoId, nfse.id);
    } catch (const std::exception& e) {
      Log::warn(kTagServicoNfse + QStringLiteral(" Aviso: Erro ao faturar Ordem de Serviço: ") + textoErroNfse(e));
    }
  }
  // Success is reported from what the database gives back, not from the objects in memory. If the
  // note or its DPS cannot be read, the message still says that the authorisation took place.
  const std::optional<NfseModel> lida = nfseRepo.obterPorId(nfse.id);
  const std::optional<NfseDpsModel> dpsLida = dpsRepo.obterPorId(dps.id);
  if (!lida || !lida->isAutorizada() || !dpsLida)
    return NFSeEmissaoResultadoGeral::erro(
        QStringLiteral("A NFS-e foi autorizada mas não pôde ser lida de volta do banco de dados."), dpsLida);
  return NFSeEmissaoResultadoGeral::ok(
      *dpsLida, QStringLiteral("NFS-e nº ") + numeroTexto + QStringLiteral(" autorizada com sucesso!"), *lida);
}

// Asks the authority what became of a DPS that got no answer and records the result. Only a DPS in
// TRANSMITINDO is accepted, so one already settled is not rewritten. It serves both a direct
// request and emitirNfse, which calls it before it takes a new number.
NFSeEmissaoResultadoGeral NFSeService::resolverTransmissao(const QString& dpsId) {
  try {
    auto db = database();
    // what the authority says of a DPS sent settles its emission
    std::optional<GuardaDeAcesso::Resultado> ato;
    if (const auto recusa =
            AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_NFSE_EMIT"), QStringLiteral("consultar NFS-e"), db))
      return NFSeEmissaoResultadoGeral::erro(*recusa);
    NfseDpsRepository dpsRepo({db, &outbox()});
    std::optional<NfseDpsModel> dps = dpsRepo.obterPorId(dpsId);
    if (!dps) return NFSeEmissaoResultadoGeral::erro(QStringLiteral("DPS não encontrada."));
    if (dps->status != QLatin1String("TRANSMITINDO"))
      return NFSeEmissaoResultadoGeral::erro(
          QStringLiteral("A DPS não está aguardando resposta (situação: ") + dps->status + QStringLiteral(")."), dps);
    const auto certificado = CertificadoDigitalRepository(db).getPorEmpresaId(dps->empresaId);
    if (!certificado || certificado->isExpirado())
      return NFSeEmissaoResultadoGeral::erro(QStringLiteral("Certificado digital não encontrado ou expirado."), dps);
    // The environment is the one the DPS was sent to, not the one configured now, so a later
    // change of the configuration does not send the question to the wrong system.
    Contexto c{*certificado, dps->ambiente == QLatin1String("1"), {}};
    c.ambienteNumeracao = c.producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");

    const NFSeConsultaDpsResultado r = provider().consultarDps(c.producao, *certificado, dps->dpsIdTag);
    Log::info(kTagServicoNfse + QStringLiteral(" Consulta da DPS ") + dps->dpsIdTag + QStringLiteral(": ") +
              r.mensagem);
    if (r.situacao == NFSeConsultaDpsResultado::Situacao::autorizada) {
      // the authority's late answer: the note and its title are recorded whoever asked
      const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("NFS-e autorizada pelo Sistema Nacional"));
      // op is still in scope while this call runs, so the recording happens under the system's
      // operation and not under the rights of the user who asked.
      return registrarAutorizacao(c, *dps, r.emissao);
    }
    // Nothing is written: the DPS keeps waiting and can be looked up again.
    if (r.situacao == NFSeConsultaDpsResultado::Situacao::indeterminada)
      return NFSeEmissaoResultadoGeral::erro(r.mensagem, dps);

    // The authority never received it, so no note can come of this number. The DPS is closed as
    // rejected and its number spent, after which emitirNfse is free to send the service again
    // under a new one.
    dps->status = QStringLiteral("REJEITADA");
    dps->erroCodigo = QStringLiteral("DPS_NAO_RECEBIDA");
    dps->erroMensagem = r.mensagem;
    db->transaction([&](DatabaseTransaction& tx) {
      dps = dpsRepo.salvar(tx, *dps);
      FiscalSequenciaRepository(db).marcarReservaUtilizada(
          {dps->empresaId, c.ambienteNumeracao, kModeloNfse, dps->serie, dps->numero}, std::nullopt, &tx);
      auditarNfse(tx, dps->empresaId, QStringLiteral("CONSULTA DPS"), QStringLiteral("NAO_RECEBIDA"),
                  QStringLiteral("DPS"), dps->id, r.mensagem);
    });
    return NFSeEmissaoResultadoGeral::erro(r.mensagem, dpsRepo.obterPorId(dps->id));
  } catch (const std::exception& e) {
    return NFSeEmissaoResultadoGeral::erro(QStringLiteral("Erro ao consultar a DPS: ") + textoErroNfse(e));
  }
}

// Frees the order of a cancelled note. It runs after the cancellation is committed, so a failure
// is logged and leaves the cancellation as it is. No order id, or no such order, means there is
// nothing to do.
void NFSeService::liberarOrdemServico(const std::optional<QString>& ordemServicoId, const QString& nfseCancelada) {
  if (!preenchidoNfse(ordemServicoId)) return;
  try {
    std::optional<NfseOrdemServicoSituacao> os = ordens().obterPorId(*ordemServicoId);
    if (!os) return;
    // The order may meanwhile be invoiced by another note: if note A is cancelled while the order
    // points to B, it stays with B. An order without a link goes on and is released.
    if (os->nfseId && !os->nfseId->isEmpty() && *os->nfseId != nfseCancelada) {
      Log::info(kTagServicoNfse + QStringLiteral(" OS %1 segue faturada pela NFS-e %2.").arg(os->id, *os->nfseId));
      return;
    }
    os->status = QStringLiteral("CONCLUIDA");
    // a cancelled invoice no longer invoices the order: it can be invoiced again
    os->nfseId.reset();
    ordens().salvar(*os);
  } catch (const std::exception& e) {
    Log::warn(kTagServicoNfse + QStringLiteral(" Erro ao reverter status da OS: ") + textoErroNfse(e));
  }
}

// Records a cancellation the authority has already made, whether asked for here or found by a
// query; in the second case evento is null and no event is stored. Returns how many received
// titles were left untouched, which cancelarNfse turns into advice for the operator. The count
// also stays 0 when the titles could not be processed.
int NFSeService::aplicarCancelamento(const NfseModel& original, const QString& quem, const QString& operacao,
                                     const QString& resultado, const QString& detalhes, const NfseEventoModel* evento) {
  int recebidosMantidos = 0;
  auto db = database();
  NfseDpsRepository dpsRepo({db, &outbox()});
  NfseRepository nfseRepo({db, &outbox()});
  NfseModel nfse = original;
  nfse.status = QStringLiteral("CANCELADA");
  // A missing DPS does not prevent the cancellation of the note; its status and the order's
  // release are then skipped.
  std::optional<NfseDpsModel> dps = dpsRepo.obterPorId(nfse.dpsId);
  const QString agora = DateFormatter::toIsoString(clock().now());
  db->transaction([&](DatabaseTransaction& tx) {
    if (evento) nfseRepo.salvarEvento(tx, *evento);
    nfseRepo.salvar(tx, nfse);
    if (dps && dps->status != QLatin1String("CANCELADA")) {
      dps->status = QStringLiteral("CANCELADA");
      dpsRepo.salvar(tx, *dps);
    }
    try {
      // A failure with the titles is undone alone and logged: the note is cancelled at the
      // authority in any case, so its local status must not depend on the title.
      tx.nested([&](DatabaseTransaction& sub) {
        recebidosMantidos = ContaReceberRepository::cancelarDaOrigem(sub, outbox(), kOrigemNfse, nfse.id, quem, agora)
                                .recebidosMantidos;
      });
    } catch (const std::exception& e) {
      Log::warn(kTagServicoNfse + QStringLiteral(" Erro ao estornar conta a receber: ") + textoErroNfse(e));
    }
    auditarNfse(tx, nfse.empresaId, operacao, resultado, QStringLiteral("NFSE"), nfse.id, detalhes);
  });
  if (dps) liberarOrdemServico(dps->ordemServicoId, nfse.id);
  return recebidosMantidos;
}

// Cancels a note at the authority and then locally. Whatever can refuse it here is checked before
// the event is sent, since an accepted event cannot be taken back by a rollback. After a refusal
// by the authority, note, title and order stay as they were and only the event and an audit entry
// are stored.
NFSeEventoResultadoGeral NFSeService::cancelarNfse(const QString& codigoMotivo, const QString& justificativa,
                                                   const QString& nfseId) {
  const auto erro = [](const QString& m) { return NFSeEventoResultadoGeral{false, m}; };
  try {
    auto db = database();
    std::optional<GuardaDeAcesso::Resultado> ato;
    if (const auto recusa = AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_CANCEL"),
                                                      QStringLiteral("cancelar documentos fiscais"), db))
      return erro(*recusa);
    NfseRepository nfseRepo({db, &outbox()});
    const std::optional<NfseModel> nfse = nfseRepo.obterPorId(nfseId);
    if (!nfse) return erro(QStringLiteral("NFS-e não encontrada."));
    if (nfse->isCancelada()) return erro(QStringLiteral("Esta NFS-e já foi cancelada anteriormente."));
    const std::optional<NfseDpsModel> dps = NfseDpsRepository({db, &outbox()}).obterPorId(nfse->dpsId);
    if (!dps) return erro(QStringLiteral("DPS vinculada à NFS-e não foi localizada."));
    // its title's boleto or PIX would still be payable for a cancelled invoice: cancelled first
    if (const auto recusa = ContaReceberRepository::recusaPorCobrancaVivaDaOrigem(*db, kOrigemNfse, nfse->id,
                                                                                  QStringLiteral("cancelar a NFS-e")))
      return erro(*recusa);
    EmpresaRepository empresas(db);
    // The note's own company is preferred, then the main one; with neither, the author's document
    // comes from the provider of the DPS.
    std::optional<EmpresaModel> empresa = empresas.obterPorId(nfse->empresaId);
    if (!empresa) empresa = empresas.getEmpresaPrincipal();
    const auto certificado = CertificadoDigitalRepository(db).getPorEmpresaId(nfse->empresaId);
    if (!certificado || certificado->isExpirado())
      return erro(QStringLiteral("Certificado digital não encontrado ou expirado."));
    const QString autor = DocumentNormalizer::documentCharacters(empresa ? empresa->cnpj : dps->prestadorCnpjCpf);

    NfseEventoModel evento;
    evento.id = UuidUtil::v7();
    evento.codigoMotivo = codigoMotivo;
    evento.justificativa = justificativa;
    evento.nfseId = nfse->id;
    // This is the state while the answer is awaited. The method stores the event only afterwards,
    // as CONCLUIDO or REJEITADO.
    evento.statusEvento = QStringLiteral("PROCESSANDO");
    // Must agree with the group e101101 that construirXmlCancelamento writes, because the type
    // also becomes part of the event's Id.
    evento.tipoEvento = QStringLiteral("101101");
    evento.dataEvento = clock().now().toLocalTime();
    // The environment is taken from the note, so a homologation note is cancelled there even after
    // the company has moved to production.
    const NFSeEventoResultado r = provider().registrarEvento(nfse->ambiente == QLatin1String("1"), autor, *certificado,
                                                             nfse->chaveAcesso, evento);
    const QString numero = QString::number(nfse->numeroNfse);
    if (r.sucesso) {
      evento.statusEvento = QStringLiteral("CONCLUIDO");
      evento.protocolo = r.protocolo;
      evento.codigoRetorno = r.codigoRetorno.value_or(QStringLiteral("100"));
      evento.mensagemRetorno = r.mensagemRetorno;
      evento.xmlRetorno = r.xmlRetorno;
      const QString detalhes = QStringLiteral("NFS-e Nº ") + numero +
                               QStringLiteral(" cancelada com sucesso.\nProtocolo: ") +
                               r.protocolo.value_or(QStringLiteral("N/A")) + QStringLiteral("\nMotivo: ") +
                               codigoMotivo + QStringLiteral("\nJustificativa: ") + justificativa;
      // Event, note, DPS, titles and audit are recorded here, and the order is released; a
      // received title is not reversed but counted.
      const int recebidos =
          aplicarCancelamento(*nfse, QStringLiteral("Cancelamento NFS-e"), QStringLiteral("CANCELAMENTO"),
                              QStringLiteral("HOMOLOGADO"), detalhes, &evento);
      // The note is read again before success is reported. This failure text tells the user that
      // the authority did accept the cancellation.
      const std::optional<NfseModel> lida = nfseRepo.obterPorId(nfse->id);
      if (!lida || !lida->isCancelada())
        return erro(
            QStringLiteral("O cancelamento foi aceito pelo Sistema Nacional mas não pôde ser confirmado no "
                           "banco de dados."));
      QString mensagem = QStringLiteral("NFS-e cancelada com sucesso no Sistema Nacional.");
      // the money taken stays where it is: the operator decides what becomes of it
      if (recebidos > 0)
        mensagem += QStringLiteral("\nO título já foi recebido: estorne o recebimento ou devolva o valor ao tomador.");
      return NFSeEventoResultadoGeral{true, mensagem};
    }
    evento.statusEvento = QStringLiteral("REJEITADO");
    evento.codigoRetorno = r.codigoRetorno;
    evento.mensagemRetorno = r.mensagemRetorno;
    // The refused event is kept with its return code and message, together with the audit entry,
    // so the attempt leaves a trace.
    db->transaction([&](DatabaseTransaction& tx) {
      nfseRepo.salvarEvento(tx, evento);
      auditarNfse(tx, nfse->empresaId, QStringLiteral("CANCELAMENTO"), QStringLiteral("REJEITADO"),
                  QStringLiteral("NFSE"), nfse->id,
                  QStringLiteral("Falha no cancelamento da NFS-e Nº ") + numero + QStringLiteral(":\n") +
                      r.mensagemRetorno.value_or(QString()));
    });
    return erro(r.mensagemRetorno.value_or(QStringLiteral("Cancelamento recusado pelo Sistema Nacional.")));
  } catch (const std::exception& e) {
    return erro(QStringLiteral("Erro ao cancelar NFS-e: ") + textoErroNfse(e));
  }
}

// Asks for the state of a note and brings the local record in line when the authority reports it
// cancelled or substituted, or supplies XML that is missing here. In other cases its answer is
// passed on as it came. A failed query changes nothing locally.
NFSeConsultaResultado NFSeService::consultarNfse(const QString& nfseId) {
  NFSeConsultaResultado falha;
  try {
    auto db = database();
    // the authority's state of the note is recorded by the emission's right
    std::optional<GuardaDeAcesso::Resultado> ato;
    if (const auto recusa =
            AtoFiscal::exigirOuRecusa(ato, QStringLiteral("FISCAL_NFSE_EMIT"), QStringLiteral("consultar NFS-e"), db)) {
      falha.mensagem = *recusa;
      return falha;
    }
    NfseRepository nfseRepo({db, &outbox()});
    std::optional<NfseModel> nfse = nfseRepo.obterPorId(nfseId);
    if (!nfse) {
      falha.mensagem = QStringLiteral("NFS-e não encontrada.");
      return falha;
    }
    const auto certificado = CertificadoDigitalRepository(db).getPorEmpresaId(nfse->empresaId);
    if (!certificado || certificado->isExpirado()) {
      falha.mensagem = QStringLiteral("Certificado digital não encontrado.");
      return falha;
    }
    const NFSeConsultaResultado r =
        provider().consultarNfse(nfse->ambiente == QLatin1String("1"), *certificado, nfse->chaveAcesso);
    if (!r.sucesso) return r;
    bool mudou = false;
    // A stored XML of fewer than 50 characters is treated as missing and replaced; a longer one is
    // kept, whatever the authority returns.
    if (r.xmlNfse && !r.xmlNfse->isEmpty() && nfse->xmlNfse.size() < 50) {
      nfse->xmlNfse = *r.xmlNfse;
      mudou = true;
    }
    const QString status = r.status.value_or(QString());
    const QString numero = QString::number(nfse->numeroNfse);
    if (status == QLatin1String("CANCELADA") && !nfse->isCancelada()) {
      // the authority's word: the note and its titles follow it, whoever asked
      const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("NFS-e cancelada na SEFIN"));
      // a title whose charge can still be paid is not cancelled under it: the answer names it
      const std::optional<QString> viva = db->transaction([&](DatabaseTransaction& tx) {
        // Asked before aplicarCancelamento touches the titles. In cancelarNfse the same question
        // prevents the cancellation; here the authority has already cancelled the note, so the
        // record follows and the reason only goes into the answer.
        return ContaReceberRepository::recusaPorCobrancaVivaDaOrigem(tx, kOrigemNfse, nfse->id,
                                                                     QStringLiteral("dar o título por cancelado"));
      });
      aplicarCancelamento(
          *nfse, QStringLiteral("Sincronização ADN"), QStringLiteral("SINCRONIZAÇÃO ADN"),
          QStringLiteral("STATUS ATUALIZADO"),
          QStringLiteral("Status da NFS-e Nº ") + numero + QStringLiteral(" sincronizado com a SEFIN para CANCELADA."),
          nullptr);
      if (viva) {
        NFSeConsultaResultado aviso = r;
        // False although the note has been recorded as cancelled: the caller is to show the
        // message about the title that remains open.
        aviso.sucesso = false;
        aviso.mensagem = QStringLiteral("A NFS-e Nº %1 foi cancelada na SEFIN, mas seu título segue em aberto: %2")
                             .arg(numero, *viva);
        return aviso;
      }
      return r;
    }
    // a substituted NFS-e is no longer in force: another one replaced it
    if (status == QLatin1String("SUBSTITUIDA") && nfse->isAutorizada()) {
      nfse->status = QStringLiteral("SUBSTITUIDA");
      db->transaction([&](DatabaseTransaction& tx) {
        nfseRepo.salvar(tx, *nfse);
        auditarNfse(tx, nfse->empresaId, QStringLiteral("SINCRONIZAÇÃO ADN"), QStringLiteral("STATUS ATUALIZADO"),
                    QStringLiteral("NFSE"), nfse->id,
                    QStringLiteral("Status da NFS-e Nº ") + numero +
                        QStringLiteral(" sincronizado com a SEFIN para SUBSTITUIDA."));
      });
      return r;
    }
    // For the case where the XML is the only change. The branches above save the same nfse object,
    // new XML included, and have already returned.
    if (mudou) nfseRepo.salvar(*nfse);
    return r;
  } catch (const std::exception& e) {
    // Starts again from a blank result, so that nothing set earlier is mixed with the error
    // message.
    falha = NFSeConsultaResultado{};
    falha.mensagem = QStringLiteral("Erro ao consultar NFS-e: ") + textoErroNfse(e);
    return falha;
  }
}
