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
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/transmissao_fiscal_port.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

FiscalDocumentoRepository nfeDocumentos() {
  return FiscalDocumentoRepository({DatabaseHelper::instance().database(), &SyncOutboxPort::padrao(), nullptr});
}

QString nfeDigitos(const std::optional<QString>& t) {
  QString r;
  if (!t) return r;
  // an alphanumeric CNPJ keeps its letters: only separators go
  for (const QChar c : *t)
    if (c.isLetterOrNumber() && c.unicode() < 128) r.append(c.toUpper());
  return r;
}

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

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::processarEmissaoNfe55Completa(const VendaModel& venda,
                                                                                     const OpcoesEmissaoNfe& opcoes) {
  if (venda.status == StatusVenda::CANCELADA)
    return nfeResultado(QStringLiteral("VENDA_CANCELADA"),
                        QStringLiteral("Não é possível emitir NF-e para uma venda cancelada."));
  if (!travar(_locksEmissaoNfe, venda.id))
    return nfeResultado(QStringLiteral("PROCESSAMENTO"),
                        QStringLiteral("A emissão da NF-e para esta venda está em andamento. Aguarde a conclusão."));
  try {
    ResultadoEmissaoDocumentoFiscal r = executarNfe(venda, opcoes);
    destravar(_locksEmissaoNfe, venda.id);
    return r;
  } catch (...) {
    destravar(_locksEmissaoNfe, venda.id);
    throw;
  }
}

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
      r = nfeResultado(QStringLiteral("AUTORIZADA"),
                       QStringLiteral("Esta venda possui uma NF-e autorizada (Nº %1).").arg(derivada->numero),
                       derivada);
      r.sucesso = r.autorizado = true;
      r.protocolo = derivada->protocoloAutorizacao;
      r.xmlAutorizado = derivada->xmlAutorizado;
      r.autorizador = derivada->autorizador;
      r.endpointUsado = derivada->endpointUsado;
    } else {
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

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::executarNfe(const VendaModel& venda,
                                                                   const OpcoesEmissaoNfe& opcoes) {
  auto db = DatabaseHelper::instance().database();
  const auto empresa = _obterEmpresaParaEmissao(venda.filialId);
  if (!empresa)
    return nfeResultado(QStringLiteral("ERRO_VALIDACAO"), QStringLiteral("Nenhuma empresa cadastrada no sistema."));
  const EmpresaFiscalConfigModel config = FiscalConfigRepository(db).obterOuCriarPadrao(empresa->id);
  if (!config.emitirNfe)
    return nfeResultado(QStringLiteral("NAO_FISCAL"),
                        QStringLiteral("Emissão de NF-e (modelo 55) desabilitada para esta empresa."));
  const QString destino = nfeDigitos(opcoes.destinatarioCpfCnpj);
  if (destino.size() != 11 && destino.size() != 14)
    return nfeResultado(
        QStringLiteral("ERRO_VALIDACAO"),
        QStringLiteral("Para emitir NF-e (Modelo 55), é obrigatório informar o CPF (11 dígitos) ou CNPJ "
                       "(14 dígitos) do destinatário perante a SEFAZ."));
  const bool derivado = opcoes.isDerivado || opcoes.documentoOrigem.has_value();
  const FiscalDocumentoRepository documentos = nfeDocumentos();

  // 4. the document
  FiscalDocumentoModel doc;
  try {
    std::optional<FiscalDocumentoModel> existente;
    if (opcoes.isDerivado) {
      existente = documentos.obterNfeDerivadaPorVendaId(venda.id);
    } else {
      existente = documentos.obterPorVendaId(venda.id);
      if (existente && existente->modelo != QLatin1String("55")) existente.reset();
    }
    if (!existente) {
      Log::info(QStringLiteral("[FISCAL][NF-e] Preparando nova NF-e modelo 55 para a venda nº %1 (Derivada: %2)...")
                    .arg(venda.numeroVenda, derivado ? QStringLiteral("true") : QStringLiteral("false")));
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
      if (derivado) {
        p.isDerivado = true;
        if (opcoes.documentoOrigem) {
          p.documentoOrigemId = opcoes.documentoOrigem->id;
          p.chaveReferenciada = opcoes.documentoOrigem->chaveAcesso;
        }
        p.tipoOrigem = QStringLiteral("NFCE");
        p.afetaEstoque = p.afetaFinanceiro = p.afetaTotaisFiscais = false;
        p.idempotencyKey = QStringLiteral("DERIVED_NFE_VENDA_") + venda.id;
      }
      doc = prepararDocumentoFiscalDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                           opcoes.destinatarioNome, opcoes.destinatarioUf, QStringLiteral("55"), venda,
                                           p);
    } else if (existente->statusFiscal == StatusDocumentoFiscal::autorizado) {
      Log::info(QStringLiteral("[FISCAL][NF-e] Documento %1 já consta como AUTORIZADO no banco de dados.")
                    .arg(existente->numero));
      auto r = nfeResultado(QStringLiteral("AUTORIZADA"),
                            QStringLiteral("NF-e autorizada pela SEFAZ com sucesso! Protocolo: ") +
                                existente->protocoloAutorizacao.value_or(QString()),
                            existente);
      r.sucesso = r.autorizado = true;
      r.protocolo = existente->protocoloAutorizacao;
      r.xmlAutorizado = existente->xmlAutorizado;
      r.autorizador = existente->autorizador;
      r.endpointUsado = existente->endpointUsado;
      return r;
    } else if (existente->statusFiscal == StatusDocumentoFiscal::denegado ||
               existente->statusFiscal == StatusDocumentoFiscal::cancelado) {
      // a denied or cancelled number is spent: never signed again
      return nfeResultado(
          existente->statusFiscal == StatusDocumentoFiscal::denegado ? QStringLiteral("DENEGADA")
                                                                     : QStringLiteral("ERRO_VALIDACAO"),
          QStringLiteral("A NF-e nº %1 desta venda está %2; o número não pode ser emitido novamente.")
              .arg(existente->numero)
              .arg(existente->statusFiscal == StatusDocumentoFiscal::denegado ? QStringLiteral("denegada")
                                                                              : QStringLiteral("cancelada")),
          existente);
    } else {
      const bool mudouDest = destino != nfeDigitos(existente->destinatarioCpfCnpj);
      const bool rejeitado = existente->statusFiscal == StatusDocumentoFiscal::rejeitado;
      if (!existente->itens.isEmpty() && !existente->pagamentos.isEmpty() && !mudouDest && !rejeitado) {
        Log::info(
            QStringLiteral("[FISCAL][NF-e] Reaproveitando documento fiscal existente nº %1").arg(existente->numero));
        doc = *existente;
        if (!FiscalChaveAcessoHelper::validarChaveAcesso(doc.chaveAcesso) && doc.chaveAcesso.size() >= 43) {
          const QString base = doc.chaveAcesso.left(43);
          FiscalDocumentoAlteracoes a;
          a.chaveAcesso = base + QString::number(FiscalChaveAcessoHelper::calcularDigitoVerificador(base));
          a.limparXmlEnvio = true;
          doc = documentos.salvarDocumento(doc.copyWith(a));
        }
      } else {
        Log::info(
            QStringLiteral("[FISCAL][NF-e] Documento fiscal existente nº %1 reconstruindo (itens=%2, rejeitado=%3, "
                           "mudouDest=%4)...")
                .arg(existente->numero)
                .arg(existente->itens.size())
                .arg(rejeitado ? QStringLiteral("true") : QStringLiteral("false"),
                     mudouDest ? QStringLiteral("true") : QStringLiteral("false")));
        doc = _reconstruirDocumentoDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                           opcoes.destinatarioNome, opcoes.destinatarioUf, *existente, venda);
        if (opcoes.isDerivado) {
          FiscalDocumentoAlteracoes a;
          a.isDerivado = true;
          a.documentoOrigemId = opcoes.documentoOrigem ? std::optional<QString>(opcoes.documentoOrigem->id)
                                                       : existente->documentoOrigemId;
          a.tipoOrigem = QStringLiteral("NFCE");
          a.afetaEstoque = a.afetaFinanceiro = a.afetaTotaisFiscais = false;
          a.chaveReferenciada = opcoes.documentoOrigem ? std::optional<QString>(opcoes.documentoOrigem->chaveAcesso)
                                                       : existente->chaveReferenciada;
          a.limparXmlEnvio = true;
          doc = documentos.salvarDocumento(doc.copyWith(a));
        }
      }
    }
  } catch (const std::exception&) {
    const QString texto = describeException(std::current_exception());
    Log::warn(QStringLiteral("[FISCAL][NF-e][ERRO] Falha na preparação/validação pré-SEFAZ: ") + texto);
    return nfeResultado(QStringLiteral("ERRO_VALIDACAO"), texto);
  }

  // 5. the XML
  QString xml;
  const bool reaproveitado = doc.xmlEnvio && !doc.xmlEnvio->isEmpty() &&
                             doc.statusFiscal != StatusDocumentoFiscal::rejeitado &&
                             doc.statusFiscal != StatusDocumentoFiscal::cancelado;
  if (reaproveitado) {
    xml = *doc.xmlEnvio;
  } else {
    Log::info(QStringLiteral("[FISCAL][NF-e] Gerando e assinando XML padrão 4.00 com certificado A1..."));
    try {
      const DocumentoAssinado a = gerarEAssinarXml(doc);
      doc = a.documentoAtualizado;
      xml = a.xmlAssinado;
    } catch (const std::exception&) {
      return nfeResultado(
          QStringLiteral("ERRO_ASSINATURA"),
          QStringLiteral("Falha na assinatura digital do XML: ") + describeException(std::current_exception()), doc);
    }
  }

  // 6-7. transmission
  try {
    const auto certificado = certificadoDaEmissao(empresa->id, doc.terminalId);
    if (!certificado)
      return nfeResultado(QStringLiteral("ERRO_VALIDACAO"),
                          QStringLiteral("Certificado digital não encontrado para transmissão. Configure o Certificado "
                                         "A1 nas Configurações Fiscais."),
                          doc);
    if (config.isContingenciaNfe()) {
      Log::info(QStringLiteral("[FISCAL][NF-e] Operando em CONTINGÊNCIA SVC conforme configuração ativa da empresa."));
      return _transmitirViaSvcNfe55(*certificado, doc, *empresa, config,
                                    QStringLiteral("Operação manual em contingência SVC configurada no painel"));
    }
    if (reaproveitado && doc.statusFiscal != StatusDocumentoFiscal::rascunho)
      if (auto resolvido = consultarAntesDeReenviar(*certificado, doc, *empresa, config, QStringLiteral("NF-e")))
        return *resolvido;
    Log::info(QStringLiteral("[FISCAL][NF-e] Disparando transmissão SEFAZ para NF-e nº %1...").arg(doc.numero));
    const RetornoTransmissaoFiscal t = transmissao().autorizarDocumentoFiscal(*certificado, doc, *empresa, config, xml);
    auto documentoDoRetorno = [&](StatusDocumentoFiscal status) {
      if (t.documento) return *t.documento;
      if (auto d = documentos.obterPorId(doc.id)) return *d;
      FiscalDocumentoAlteracoes a;
      a.statusFiscal = status;
      a.cstat = t.cStat;
      a.xmotivo = t.xMotivo;
      return doc.copyWith(a);
    };
    auto completar = [&](ResultadoEmissaoDocumentoFiscal r) {
      r.autorizador = t.autorizador;
      r.endpointUsado = t.endpointUsado;
      return r;
    };
    if (t.sucesso) {
      auto r = completar(nfeResultado(
          QStringLiteral("AUTORIZADA"),
          QStringLiteral("NF-e autorizada pela SEFAZ com sucesso! Protocolo: ") + t.protocolo.value_or(QString()),
          documentoDoRetorno(StatusDocumentoFiscal::autorizado)));
      r.sucesso = r.autorizado = true;
      r.protocolo = t.protocolo;
      r.xmlAutorizado = t.xmlAutorizado;
      return r;
    }
    if (t.status == StatusDocumentoFiscal::processamentoIndeterminado) {
      auto r = completar(nfeResultado(QStringLiteral("PROCESSAMENTO_INDETERMINADO"), kProcessando,
                                      documentoDoRetorno(StatusDocumentoFiscal::processamentoIndeterminado)));
      r.sucesso = true;
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
    if (t.status == StatusDocumentoFiscal::denegado)
      return completar(nfeResultado(QStringLiteral("DENEGADA"),
                                    QStringLiteral("SEFAZ denegou o uso da NF-e: [%1] %2").arg(t.cStat, t.xMotivo),
                                    documentoDoRetorno(StatusDocumentoFiscal::denegado)));
    // no status from the authority, or an authoriser that said it cannot serve (paused)
    if (t.cStat == QLatin1String("999") || t.status == StatusDocumentoFiscal::erroComunicacao) {
      const QString falha = t.erroTecnico && !t.erroTecnico->isEmpty() ? *t.erroTecnico : t.xMotivo;
      const AnaliseFalhaTransmissao analise = transmissao().classificar(nullptr, falha, 55, empresa->uf, t.cStat);
      const bool pausado = t.cStat != QLatin1String("999");
      if (analise.permiteContingenciaSvc || pausado) {
        Log::info(QStringLiteral("[FISCAL][NF-e] Falha elegível para contingência SVC (%1). Acionando contingência...")
                      .arg(falha));
        return _transmitirViaSvcNfe55(*certificado, doc, *empresa, config, falha);
      }
      Log::warn(QStringLiteral("[FISCAL][NF-e] Falha NÃO elegível para SVC (%1). Emissão interrompida.").arg(falha));
      return completar(nfeResultado(QStringLiteral("ERRO_COMUNICACAO"),
                                    QStringLiteral("Falha na transmissão da NF-e (%1): %2").arg(falha, t.xMotivo),
                                    doc));
    }
    return completar(nfeResultado(QStringLiteral("REJEITADA"),
                                  QStringLiteral("SEFAZ rejeitou o documento: [%1] %2").arg(t.cStat, t.xMotivo),
                                  documentoDoRetorno(StatusDocumentoFiscal::rejeitado)));
  } catch (const std::exception&) {
    const std::exception_ptr erro = std::current_exception();
    const QString texto = describeException(erro);
    Log::warn(QStringLiteral("[FISCAL][NF-e][ERRO] Erro de comunicação/rede com a SEFAZ: ") + texto);
    const AnaliseFalhaTransmissao analise = transmissao().classificar(erro, texto, 55, empresa->uf, std::nullopt);
    if (analise.permiteContingenciaSvc) {
      try {
        if (const auto certificado = certificadoDaEmissao(empresa->id, doc.terminalId))
          return _transmitirViaSvcNfe55(*certificado, doc, *empresa, config, analise.mensagemTecnica);
      } catch (const std::exception&) {
        return nfeResultado(QStringLiteral("ERRO_COMUNICACAO"),
                            QStringLiteral("Erro ao transmitir NF-e: ") + describeException(std::current_exception()),
                            doc);
      }
    }
    return nfeResultado(QStringLiteral("ERRO_COMUNICACAO"), QStringLiteral("Erro ao transmitir NF-e: ") + texto, doc);
  }
}

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::_transmitirViaSvcNfe55(
    const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& documento,
    const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config, const QString& motivo) {
  // a state outside the table raises here, and the road answers it
  const TipoEmissaoNfe tipo = SefazEndpointResolver::tipoContingenciaSvcParaUf(empresa.uf);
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
      FiscalDocumentoAlteracoes a;
      a.tipoEmissao = tpEmis;
      a.chaveAcesso =
          FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, documento.dataEmissao,
                                                    QStringLiteral("55"), documento.numero, documento.serie, tpEmis);
      a.motivoContingencia = motivo;
      a.dataEntradaContingencia = entrada;
      a.limparXmlEnvio = true;
      copia = documento.copyWith(a);
    }
    QString xml = copia.xmlEnvio.value_or(QString());
    if (xml.isEmpty()) {
      const DocumentoAssinado assinado = gerarEAssinarXml(copia);
      copia = assinado.documentoAtualizado;
      xml = assinado.xmlAssinado;
    }
    // the transmission sends a document of tpEmis 6 or 7 to its SVC authoriser
    const RetornoTransmissaoFiscal t = transmissao().autorizarDocumentoFiscal(certificado, copia, empresa, config, xml);
    auto documentoDoRetorno = [&]() {
      if (t.documento) return *t.documento;
      if (auto d = documentos.obterPorId(copia.id)) return *d;
      return copia;
    };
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
      r.mensagem = kProcessando;
      r.sucesso = true;
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
    if (t.status == StatusDocumentoFiscal::denegado) {
      r.codigo = QStringLiteral("DENEGADA");
      r.mensagem = QStringLiteral("SEFAZ denegou o uso da NF-e via %1: [%2] %3").arg(rotulo, t.cStat, t.xMotivo);
      return r;
    }
    r.codigo = t.cStat == QLatin1String("999") ? QStringLiteral("ERRO_COMUNICACAO") : QStringLiteral("REJEITADA");
    r.mensagem = QStringLiteral("Falha na contingência %1: [%2] %3").arg(rotulo, t.cStat, t.xMotivo);
    return r;
  } catch (const std::exception&) {
    const QString texto = describeException(std::current_exception());
    Log::warn(QStringLiteral("[FISCAL][NF-e][SVC][ERRO] Falha na contingência SVC: ") + texto);
    auto r = nfeResultado(QStringLiteral("ERRO_COMUNICACAO"),
                          QStringLiteral("Falha na transmissão de contingência SVC: ") + texto, documento);
    r.emContingencia = true;
    return r;
  }
}
