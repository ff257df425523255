// NF-e (model 55) emission of a sale: its own, or derived from the sale's NFC-e, with SVC
// contingency when the state's authoriser cannot be reached.
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/venda_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_emissao_modelo.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/transmissao_fiscal_port.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// Builds a repository object on each call. Callers share no repository state, only the database
// behind DatabaseHelper and the standard outbox port.
FiscalDocumentoRepository nfeDocumentos() {
  return FiscalDocumentoRepository({DatabaseHelper::instance().database(), &SyncOutboxPort::padrao(), nullptr});
}

// Turns a CPF or CNPJ into its comparable form: "12.abc.345/01de-35" becomes "12ABC34501DE35", 14
// characters. The bound of 128 drops accented letters and non-ASCII digits, which isLetterOrNumber
// would let through. An absent value gives an empty string, so absent and blank compare equal.
QString nfeDigitos(const std::optional<QString>& t) {
  QString r;
  if (!t) return r;
  // an alphanumeric CNPJ keeps its letters: only separators go
  for (const QChar c : *t)
    if (c.isLetterOrNumber() && c.unicode() < 128) r.append(c.toUpper());
  return r;
}

// Fills only the code, the message and, when a document is given, the document with its key. An
// empty key is not copied, so chaveAcesso stays unset instead of set to nothing. Success flags,
// protocol and XML are left to the caller.
ResultadoEmissaoDocumentoFiscal nfeResultado(const QString& codigo, const QString& mensagem,
                                             const std::optional<FiscalDocumentoModel>& doc = std::nullopt) {
  ResultadoEmissaoDocumentoFiscal r;
  r.codigo = codigo;
  r.mensagem = mensagem;
  if (doc) {
    r.documento = doc;
    if (!doc->chaveAcesso.isEmpty()) r.chaveAcesso = doc->chaveAcesso;
  }
  return r;
}

const QString kProcessando =
    QStringLiteral("Lote recebido pela SEFAZ e em processamento. O sistema sincronizará o resultado automaticamente.");

}  // namespace

// Runs one NF-e emission per sale at a time within the lock table. The refusal based on the stored
// sale comes before the lock, so an early return there has nothing to release. A second call for
// the same sale does not wait: it gets PROCESSAMENTO at once.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::processarEmissaoNfe55Completa(const VendaModel& venda,
                                                                                     const OpcoesEmissaoNfe& opcoes) {
  if (auto recusa = recusaPelaVendaGuardada(venda, QStringLiteral("NF-e"))) return *recusa;
  if (!travar(_locksEmissaoNfe, venda.id))
    return nfeResultado(QStringLiteral("PROCESSAMENTO"),
                        QStringLiteral("A emissão da NF-e para esta venda está em andamento. Aguarde a conclusão."));
  try {
    ResultadoEmissaoDocumentoFiscal r = executarNfe(venda, opcoes);
    destravar(_locksEmissaoNfe, venda.id);
    return r;
  } catch (...) {
    // The lock is released on the exception path too. Left in place, it would make later emissions
    // of this sale answer PROCESSAMENTO as if one were still running.
    destravar(_locksEmissaoNfe, venda.id);
    throw;
  }
}

// Guards the derived emission with a lock table of its own. processarEmissaoNfe55Completa, called
// below, takes _locksEmissaoNfe for the same sale id, so sharing one table would make the inner
// call refuse itself.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::emitirNfeDerivadaDeVenda(const VendaModel& venda,
                                                                                const OpcoesEmissaoNfe& opcoesDadas) {
  if (!travar(_locksEmissaoDerivada, venda.id))
    return nfeResultado(QStringLiteral("EM_PROCESSAMENTO"),
                        QStringLiteral("Uma emissão de NF-e vinculada já está em processamento para esta venda. "
                                       "Aguarde a finalização."));
  try {
    ResultadoEmissaoDocumentoFiscal r;
    if (venda.status != StatusVenda::FINALIZADA) {
      r = nfeResultado(QStringLiteral("ERRO_VALIDACAO"),
                       QStringLiteral("Apenas vendas finalizadas podem originar uma NF-e vinculada."));
    } else if (const auto derivada = nfeDocumentos().obterNfeDerivadaPorVendaId(venda.id);
               derivada && derivada->statusFiscal == StatusDocumentoFiscal::autorizado) {
      // A derived note already authorised is handed back as the answer and nothing is sent. A
      // derived note in any other status goes on to the full emission, where localizar finds it
      // again.
      r = nfeResultado(QStringLiteral("AUTORIZADA"),
                       QStringLiteral("Esta venda possui uma NF-e autorizada (Nº %1).").arg(derivada->numero),
                       derivada);
      // nfeResultado sets no flags and no authorisation data, so these are copied from the stored
      // note to make the answer look like that of a fresh authorisation.
      r.sucesso = r.autorizado = true;
      r.protocolo = derivada->protocoloAutorizacao;
      r.xmlAutorizado = derivada->xmlAutorizado;
      r.autorizador = derivada->autorizador;
      r.endpointUsado = derivada->endpointUsado;
    } else {
      // The given options are const, so the flag is set on a copy. It is what makes executarNfe
      // look up the derived note instead of the sale's own one.
      OpcoesEmissaoNfe o = opcoesDadas;
      o.isDerivado = true;
      r = processarEmissaoNfe55Completa(venda, o);
    }
    destravar(_locksEmissaoDerivada, venda.id);
    return r;
  } catch (...) {
    destravar(_locksEmissaoDerivada, venda.id);
    throw;
  }
}

// Describes model 55 to the common emission routine: fixed texts and settings, plus callbacks to
// check, find, prepare, reuse and rebuild the document. The callbacks capture this call's locals
// by reference, so they must not be kept or run after executarEmissao returns.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::executarNfe(const VendaModel& venda,
                                                                   const OpcoesEmissaoNfe& opcoes) {
  const QString destino = nfeDigitos(opcoes.destinatarioCpfCnpj);
  // Naming an origin document is enough for a new note to be prepared as derived, even when the
  // flag itself is off.
  const bool derivado = opcoes.isDerivado || opcoes.documentoOrigem.has_value();
  const FiscalDocumentoRepository documentos = nfeDocumentos();
  ModeloEmissao m;
  m.modelo = QStringLiteral("55");
  m.rotulo = QStringLiteral("NF-e");
  // A pointer to member, not a value: no company configuration has been read at this point. The
  // manual contingency setting below works the same way.
  m.habilitado = &EmpresaFiscalConfigModel::emitirNfe;
  m.desabilitado = QStringLiteral("Emissão de NF-e (modelo 55) desabilitada para esta empresa.");
  m.contingenciaManual = &EmpresaFiscalConfigModel::isContingenciaNfe;
  m.motivoContingenciaManual = QStringLiteral("Operação manual em contingência SVC configurada no painel");
  // Model 55 has no offline issue: its contingency is another online authoriser, reached with
  // emission type 6 or 7. Type 9, the offline one, is given only to model 65 in montarPreparo.
  m.contingenciaOffline = false;
  m.prefixoErroRede = QStringLiteral("Erro ao transmitir NF-e: ");
  // An empty optional means no objection. Only the length is tested, after separators are removed:
  // "123.456.789-09" counts 11 and passes, while a missing recipient counts 0 and is refused.
  // Check digits are not looked at here.
  m.conferir = [&](const EmpresaModel&) -> std::optional<ResultadoEmissaoDocumentoFiscal> {
    if (destino.size() == 11 || destino.size() == 14) return std::nullopt;
    return nfeResultado(QStringLiteral("ERRO_VALIDACAO"),
                        QStringLiteral("Para emitir NF-e (Modelo 55), é obrigatório informar o CPF (11 dígitos) ou "
                                       "CNPJ (14 dígitos) do destinatário perante a SEFAZ."));
  };
  // Finds the document to continue, in order: the one being corrected, the derived note of the
  // sale, then the sale's own document. An empty answer means that there is none to continue.
  m.localizar = [&]() -> std::optional<FiscalDocumentoModel> {
    if (opcoes.documentoEmCorrecaoId && !opcoes.documentoEmCorrecaoId->isEmpty()) {
      // only an NF-e of no sale of its own is taken over this way
      std::optional<FiscalDocumentoModel> d = documentos.obterPorId(*opcoes.documentoEmCorrecaoId);
      // A corrected note must be a model 55 that is not derived and that belongs to no sale or to
      // this one. When any of these fails, the id is ignored and the ordinary look-up below
      // decides.
      if (d && d->modelo == QLatin1String("55") && !d->isDerivado &&
          (!d->vendaId || d->vendaId->isEmpty() || d->vendaId == venda.id))
        return d;
    }
    if (opcoes.isDerivado) return documentos.obterNfeDerivadaPorVendaId(venda.id);
    std::optional<FiscalDocumentoModel> existente = documentos.obterPorVendaId(venda.id);
    // The look-up by sale can return the sale's NFC-e. It is dropped here, because an NF-e must
    // not take over the number and key of a model 65 document.
    if (existente && existente->modelo != QLatin1String("55")) existente.reset();
    return existente;
  };
  // Shared by preparar and reconstruir, so that a new note and a corrected one read the
  // recipient's data from the same mapping.
  const auto opcoesPreparacao = [&] {
    OpcoesPreparacaoDocumento p;
    p.clienteId = opcoes.clienteId;
    p.destinatarioLogradouro = opcoes.destinatarioLogradouro;
    // the recipient's own number and district, when given: never a made-up one
    p.destinatarioNumero = opcoes.destinatarioNumero;
    p.destinatarioBairro = opcoes.destinatarioBairro;
    p.destinatarioCodigoMunicipio = opcoes.destinatarioCodigoMunicipio;
    p.destinatarioMunicipio = opcoes.destinatarioMunicipio;
    p.destinatarioCep = opcoes.destinatarioCep;
    p.destinatarioTelefone = opcoes.destinatarioTelefone;
    p.destinatarioEmail = opcoes.destinatarioEmail;
    p.destinatarioIe = opcoes.destinatarioIe;
    // A missing freight mode becomes "9", the same default that montarPreparo applies to a blank
    // one.
    p.modFrete = opcoes.modFrete ? opcoes.modFrete : std::optional<QString>(QStringLiteral("9"));
    p.transpCnpjCpf = opcoes.transpCnpjCpf;
    p.transpRazaoSocial = opcoes.transpRazaoSocial;
    p.transpIe = opcoes.transpIe;
    p.transpEndereco = opcoes.transpEndereco;
    p.transpMunicipio = opcoes.transpMunicipio;
    p.transpUf = opcoes.transpUf;
    p.transpPlaca = opcoes.transpPlaca;
    p.transpUfVeiculo = opcoes.transpUfVeiculo;
    p.transpRntrc = opcoes.transpRntrc;
    p.transpQtdVolumes = opcoes.transpQtdVolumes;
    p.transpEspecie = opcoes.transpEspecie;
    p.transpMarca = opcoes.transpMarca;
    p.transpNumeracao = opcoes.transpNumeracao;
    p.transpPesoLiquido = opcoes.transpPesoLiquido;
    p.transpPesoBruto = opcoes.transpPesoBruto;
    p.informacoesFisco = opcoes.informacoesFisco;
    p.informacoesContribuinte = opcoes.informacoesContribuinte;
    p.indicadorPresenca = opcoes.indicadorPresenca;
    p.consumidorFinal = opcoes.consumidorFinal;
    p.indicadorIntermediador = opcoes.indicadorIntermediador;
    if (derivado) {
      p.isDerivado = true;
      // The origin is optional. A note derived by the flag alone still gets its origin type and
      // idempotency key, but no origin id and no referenced key.
      if (opcoes.documentoOrigem) {
        p.documentoOrigemId = opcoes.documentoOrigem->id;
        p.chaveReferenciada = opcoes.documentoOrigem->chaveAcesso;
      }
      p.tipoOrigem = QStringLiteral("NFCE");
      // A derived note restates goods and values of the same sale, so it is marked as affecting
      // neither stock, finance nor fiscal totals.
      p.afetaEstoque = p.afetaFinanceiro = p.afetaTotaisFiscais = false;
      // Built from the sale id alone, so each attempt for the same sale yields the same key: sale
      // "abc" always gives DERIVED_NFE_VENDA_abc.
      p.idempotencyKey = QStringLiteral("DERIVED_NFE_VENDA_") + venda.id;
    }
    return p;
  };
  m.preparar = [&] {
    Log::info(QStringLiteral("[FISCAL][NF-e] Preparando nova NF-e modelo 55 para a venda nº %1 (Derivada: %2)...")
                  .arg(venda.numeroVenda, derivado ? QStringLiteral("true") : QStringLiteral("false")));
    const OpcoesPreparacaoDocumento p = opcoesPreparacao();
    // The recipient's document goes in as it was given, not as the stripped destino: montarPreparo
    // removes the separators itself.
    return prepararDocumentoFiscalDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                          opcoes.destinatarioNome, opcoes.destinatarioUf, QStringLiteral("55"), venda,
                                          p);
  };
  // another recipient, or a refusal, makes the document again from the sale
  m.reaproveitavel = [&](const FiscalDocumentoModel& existente) {
    // Both sides are normalised first, so a recipient typed with dots and one stored without them
    // count as the same and do not force a rebuild.
    return destino == nfeDigitos(existente.destinatarioCpfCnpj) &&
           existente.statusFiscal != StatusDocumentoFiscal::rejeitado;
  };
  m.reconstruir = [&](const FiscalDocumentoModel& existente) {
    // a note mended from its screen takes the screen's recipient address as a new one would
    FiscalDocumentoModel base = existente;
    // Compared with the document actually found, since localizar may have ignored the correction
    // id and returned another note. The data from the screen must not land on that one.
    if (opcoes.documentoEmCorrecaoId && *opcoes.documentoEmCorrecaoId == existente.id) {
      const OpcoesPreparacaoDocumento dadas = opcoesPreparacao();
      // These are assigned even when absent, so a field emptied on the screen does not keep its
      // old text. montarPreparo then applies its own fallbacks to what is missing.
      base.destinatarioLogradouro = dadas.destinatarioLogradouro;
      base.destinatarioNumero = dadas.destinatarioNumero;
      base.destinatarioBairro = dadas.destinatarioBairro;
      base.destinatarioCodigoMunicipio = dadas.destinatarioCodigoMunicipio;
      base.destinatarioMunicipio = dadas.destinatarioMunicipio;
      base.destinatarioCep = dadas.destinatarioCep;
      base.destinatarioTelefone = dadas.destinatarioTelefone;
      base.destinatarioEmail = dadas.destinatarioEmail;
      base.destinatarioIe = dadas.destinatarioIe;
      // These five have to be on the base before the rebuild, because _reconstruirDocumentoDaVenda
      // copies them back from the document it receives and not from the newly computed one.
      base.informacoesFisco = dadas.informacoesFisco;
      base.informacoesContribuinte = dadas.informacoesContribuinte;
      base.indicadorPresenca = dadas.indicadorPresenca;
      base.consumidorFinal = dadas.consumidorFinal;
      base.indicadorIntermediador = dadas.indicadorIntermediador;
      // Unlike the fields above, an absent customer keeps the one the note already had.
      if (dadas.clienteId) base.clienteId = dadas.clienteId;
    }
    FiscalDocumentoModel doc =
        _reconstruirDocumentoDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                     opcoes.destinatarioNome, opcoes.destinatarioUf, base, venda);
    // The rebuild itself stores nothing. Only a derived note is saved here, once its derived marks
    // are set again. A given origin replaces the stored origin id and referenced key; without one,
    // the existing values stay.
    if (opcoes.isDerivado) {
      FiscalDocumentoAlteracoes a;
      a.isDerivado = true;
      a.documentoOrigemId =
          opcoes.documentoOrigem ? std::optional<QString>(opcoes.documentoOrigem->id) : existente.documentoOrigemId;
      a.tipoOrigem = QStringLiteral("NFCE");
      a.afetaEstoque = a.afetaFinanceiro = a.afetaTotaisFiscais = false;
      a.chaveReferenciada = opcoes.documentoOrigem ? std::optional<QString>(opcoes.documentoOrigem->chaveAcesso)
                                                   : existente.chaveReferenciada;
      a.limparXmlEnvio = true;
      doc = documentos.salvarDocumento(doc.copyWith(a));
    }
    return doc;
  };
  return executarEmissao(m, venda);
}

// Sends a note through the SVC contingency of the company's state and turns the reply into a
// result. The type, key and XML are changed on a copy before transmission; the document given is
// never modified.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::_transmitirViaSvcNfe55(
    const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& documento,
    const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config, const QString& motivo) {
  // a state outside the table raises here, and the road answers it
  const TipoEmissaoNfe tipo = SefazEndpointResolver::tipoContingenciaSvcParaUf(empresa.uf);
  // The emission type and the label come from the same test, so the tpEmis written in the note and
  // the authoriser named in messages cannot disagree.
  const QString tpEmis = tipo == TipoEmissaoNfe::svcRs ? QStringLiteral("7") : QStringLiteral("6");
  const QString rotulo = tipo == TipoEmissaoNfe::svcRs ? QStringLiteral("SVC-RS") : QStringLiteral("SVC-AN");
  const QDateTime entrada = QDateTime::currentDateTime();
  Log::info(QStringLiteral("[FISCAL][NF-e][SVC] Acionando contingência %1 (tpEmis = %2) para NF-e nº %3...")
                .arg(rotulo, tpEmis)
                .arg(documento.numero));
  const FiscalDocumentoRepository documentos = nfeDocumentos();
  try {
    FiscalDocumentoModel copia = documento;
    // a document already in this contingency keeps its key (its DANFE may be out)
    if (documento.tipoEmissao != tpEmis) {
      // tpEmis is part of the access key, so changing it requires a new key. Number, series and
      // issue date stay: a note 150 of type 1 becomes note 150 of type 6 or 7 under another key.
      FiscalDocumentoAlteracoes a;
      a.tipoEmissao = tpEmis;
      a.chaveAcesso =
          FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, documento.dataEmissao,
                                                    QStringLiteral("55"), documento.numero, documento.serie, tpEmis);
      a.motivoContingencia = motivo;
      a.dataEntradaContingencia = entrada;
      // The XML signed earlier carries the previous key and type. Clearing it leads into the
      // signing branch below.
      a.limparXmlEnvio = true;
      copia = documento.copyWith(a);
    }
    // A note already in this contingency with its XML stored is sent again with that same text,
    // not signed anew.
    QString xml = copia.xmlEnvio.value_or(QString());
    if (xml.isEmpty()) {
      const DocumentoAssinado assinado = gerarEAssinarXml(copia);
      copia = assinado.documentoAtualizado;
      xml = assinado.xmlAssinado;
    }
    // the transmission sends a document of tpEmis 6 or 7 to its SVC authoriser
    const RetornoTransmissaoFiscal t = transmissao().autorizarDocumentoFiscal(certificado, copia, empresa, config, xml);
    // Picks the freshest state available: the document the transmission returned, else the stored
    // row, else the copy in hand. The result therefore always carries a document.
    auto documentoDoRetorno = [&]() {
      if (t.documento) return *t.documento;
      if (auto d = documentos.obterPorId(copia.id)) return *d;
      return copia;
    };
    // What is common to each outcome is filled before the branches. The key is the copy's, the one
    // sent in this contingency, which may differ from that of the document given.
    ResultadoEmissaoDocumentoFiscal r;
    r.emContingencia = true;
    r.autorizador = rotulo;
    r.endpointUsado = t.endpointUsado;
    r.documento = documentoDoRetorno();
    r.chaveAcesso = copia.chaveAcesso;
    if (t.sucesso) {
      Log::info(QStringLiteral("[FISCAL][NF-e][SVC] NF-e nº %1 AUTORIZADA via %2! Protocolo: %3")
                    .arg(documento.numero)
                    .arg(rotulo, t.protocolo.value_or(QString())));
      r.codigo = QStringLiteral("AUTORIZADA");
      r.mensagem = QStringLiteral("NF-e autorizada com sucesso via contingência %1! Protocolo: %2")
                       .arg(rotulo, t.protocolo.value_or(QString()));
      r.sucesso = r.autorizado = true;
      r.protocolo = t.protocolo;
      r.xmlAutorizado = t.xmlAutorizado;
      return r;
    }
    Log::warn(QStringLiteral("[FISCAL][NF-e][SVC] SVC %1 retornou: [%2] %3").arg(rotulo, t.cStat, t.xMotivo));
    // a batch the SVC took for processing is no rejection: the queue consults it
    if (t.status == StatusDocumentoFiscal::processamentoIndeterminado || t.cStat == QLatin1String("103") ||
        t.cStat == QLatin1String("105")) {
      r.codigo = QStringLiteral("PROCESSAMENTO_INDETERMINADO");
      // Codes 103 and 105 are answers, so semResposta is false and the text says that the batch is
      // being processed. An indeterminate status with any other code means no usable answer, and
      // the no-reply text is used.
      r.semResposta = t.cStat != QLatin1String("103") && t.cStat != QLatin1String("105");
      r.mensagem = r.semResposta ? textoSemRespostaSefaz(QStringLiteral("NF-e")) : kProcessando;
      // Here sucesso means that the attempt was taken, not that the note is authorised: autorizado
      // is not set. Callers have to read both.
      r.sucesso = true;
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
    if (t.status == StatusDocumentoFiscal::denegado) {
      r.codigo = QStringLiteral("DENEGADA");
      r.mensagem = QStringLiteral("SEFAZ denegou o uso da NF-e via %1: [%2] %3").arg(rotulo, t.cStat, t.xMotivo);
      return r;
    }
    // Both conditions are needed. A communication error whose document is no longer waiting for
    // SEFAZ is not promised a later sending and falls to the general failure below.
    if (t.status == StatusDocumentoFiscal::erroComunicacao && r.documento &&
        StatusDocumentoFiscalTexto::aguardaSefaz(r.documento->statusFiscal)) {
      // nothing reached either authority: the signed note waits in the queue for the SVC its
      // tpEmis names, never reissued on a new number
      r.codigo = QStringLiteral("PENDENTE_TRANSMISSAO");
      r.mensagem = QStringLiteral(
                       "Sem conexão com a SEFAZ nem com a contingência %1: a NF-e nº %2 foi assinada e "
                       "ficou pendente de transmissão. Ela será enviada automaticamente quando a conexão "
                       "voltar. %3")
                       .arg(rotulo)
                       .arg(documento.numero)
                       .arg(t.xMotivo);
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
    // Only 999 is reported as a communication failure at this point; other codes that reach this
    // line are reported as a rejection.
    r.codigo = t.cStat == QLatin1String("999") ? QStringLiteral("ERRO_COMUNICACAO") : QStringLiteral("REJEITADA");
    r.mensagem = QStringLiteral("Falha na contingência %1: [%2] %3").arg(rotulo, t.cStat, t.xMotivo);
    return r;
  } catch (const std::exception&) {
    // Covers signing as well as transmission. The result carries the document as it was given,
    // because the copy with the contingency key exists only inside the try.
    const QString texto = describeException(std::current_exception());
    Log::warn(QStringLiteral("[FISCAL][NF-e][SVC][ERRO] Falha na contingência SVC: ") + texto);
    auto r = nfeResultado(QStringLiteral("ERRO_COMUNICACAO"),
                          QStringLiteral("Falha na transmissão de contingência SVC: ") + texto, documento);
    r.emContingencia = true;
    return r;
  }
}
