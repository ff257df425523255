#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"
#include "models/fiscal_documento_evento_model.h"
#include "models/fiscal_documento_item_model.h"
#include "models/fiscal_documento_pagamento_model.h"

// Where a fiscal document stands.
enum class StatusDocumentoFiscal {
  rascunho,
  emPreparacao,
  validando,
  aguardandoEnvio,
  gerado,
  assinado,
  transmitindo,
  autorizado,
  rejeitado,
  contingencia,
  pendenteTransmissao,
  pendenteConsulta,
  cancelamentoPendente,
  cancelado,
  denegado,
  inutilizado,
  erroConfiguracao,
  erroComunicacao,
  processamentoIndeterminado,
};

namespace StatusDocumentoFiscalTexto {
// The text stored in `status_fiscal` ("AUTORIZADO", "CONTINGENCIA"...).
QString armazenado(StatusDocumentoFiscal s);
// The label shown to the user ("Autorizado", "Contingência Offline"...).
QString rotulo(StatusDocumentoFiscal s);
// The value's identifier ("autorizado") and its text form ("StatusDocumentoFiscal.autorizado").
QString nome(StatusDocumentoFiscal s);
QString enumToString(StatusDocumentoFiscal s);
// The stored texts and their feminine or older forms, in any case and with surrounding
// blanks; anything else, and no value, is `rascunho`.
StatusDocumentoFiscal fromString(const std::optional<QString>& texto);
// Signed and received by no authority yet, or in doubt: the set the queue sends or consults
// and every pending figure counts.
bool naFilaDeEnvio(StatusDocumentoFiscal s);
// The stored texts of that set.
QStringList armazenadosNaFilaDeEnvio();
// Signed and sent, or to be sent, with no final answer yet: the authority may hold it now or
// will once it is sent. The queue's set and a send in flight (which nobody sends again).
bool aguardaSefaz(StatusDocumentoFiscal s);
// The authority holds the note or may: settled there (authorised, denied, cancelled) or
// still waiting on it. A number of any other note (rejected, refused before sending) is free.
bool sefazPodeTerONumero(StatusDocumentoFiscal s);
}  // namespace StatusDocumentoFiscalTexto

// The fields `copyWith` may replace. A field left without a value keeps the current one,
// so none can be emptied this way; `limparXmlEnvio` drops the XML as sent.
struct FiscalDocumentoAlteracoes {
  std::optional<QString> tipoEmissao;
  std::optional<QString> chaveAcesso;
  std::optional<StatusDocumentoFiscal> statusFiscal;
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioIndicadorIe;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> protocoloAutorizacao;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlAutorizado;
  std::optional<QString> qrcodeUrl;
  std::optional<QString> urlConsultaChave;
  std::optional<QString> motivoContingencia;
  std::optional<QDateTime> dataEntradaContingencia;
  std::optional<QList<FiscalDocumentoItemModel>> itens;
  std::optional<QList<FiscalDocumentoPagamentoModel>> pagamentos;
  std::optional<bool> isDerivado;
  std::optional<QString> documentoOrigemId;
  std::optional<QString> tipoOrigem;
  std::optional<bool> afetaEstoque;
  std::optional<bool> afetaFinanceiro;
  std::optional<bool> afetaTotaisFiscais;
  std::optional<QString> chaveReferenciada;
  bool limparXmlEnvio = false;
};

// A fiscal document (NF-e model 55 or NFC-e model 65) with its items, payments and
// events, as stored in `fiscal_documento`. Amounts in centavos. Timestamps are kept as
// read: local time without zone for the values the program creates. The defaults are
// what a row without the column reads as.
struct FiscalDocumentoModel {
  QString id = UuidUtil::v7();
  QString empresaId;
  std::optional<QString> vendaId;
  QString modelo = QStringLiteral("65");
  QString serie = QStringLiteral("1");
  qint64 numero = 0;
  QString tipoEmissao = QStringLiteral("1");  // "9": NFC-e offline contingency
  QString chaveAcesso;
  QString ambiente = QStringLiteral("HOMOLOGACAO");
  QDateTime dataEmissao = QDateTime::currentDateTime();
  std::optional<QDateTime> dataSaidaContingencia;
  StatusDocumentoFiscal statusFiscal = StatusDocumentoFiscal::rascunho;
  std::optional<QString> naturezaOperacaoId;
  QString naturezaOperacao = QStringLiteral("VENDA DE MERCADORIA");
  QString cfopPredominante = QStringLiteral("5102");
  std::optional<QString> clienteId;

  // Recipient (each may be absent; an anonymous consumer has none).
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioIndicadorIe;  // "1", "2" or "9"
  std::optional<QString> destinatarioLogradouro;
  std::optional<QString> destinatarioNumero;
  std::optional<QString> destinatarioComplemento;
  std::optional<QString> destinatarioBairro;
  std::optional<QString> destinatarioCodigoMunicipio;
  std::optional<QString> destinatarioMunicipio;
  std::optional<QString> destinatarioCep;
  std::optional<QString> destinatarioTelefone;
  std::optional<QString> destinatarioEmail;
  std::optional<QString> destinatarioIe;

  qint64 valorProdutosCentavos = 0;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrosCentavos = 0;
  qint64 valorTotalCentavos = 0;
  qint64 valorIcmsCentavos = 0;
  qint64 valorPisCentavos = 0;
  qint64 valorCofinsCentavos = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
  qint64 valorTrocoCentavos = 0;
  std::optional<QString> informacoesComplementares;
  // The issuer's note to the tax authority (infAdFisco), as typed on the NF-e screen.
  std::optional<QString> informacoesFisco;
  // What the NF-e screen collects for the note: the text it prints (infCpl, beside the
  // preparation's phrases), and the buyer's presence, final consumer and intermediary codes; none
  // keeps the settings' presence and the recipient's IE indicator.
  std::optional<QString> informacoesContribuinte;
  std::optional<QString> indicadorPresenca;
  std::optional<QString> consumidorFinal;
  std::optional<QString> indicadorIntermediador;

  // The authority's answer.
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> protocoloAutorizacao;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> digestValue;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlAutorizado;
  std::optional<QString> xmlCancelamento;  // cancellations only
  std::optional<QString> qrcodeUrl;
  std::optional<QString> urlConsultaChave;
  qint64 tentativasEnvio = 0;
  std::optional<QString> erroTecnico;
  std::optional<QString> motivoContingencia;
  std::optional<QDateTime> dataEntradaContingencia;
  std::optional<QDateTime> proximaTentativa;
  std::optional<QString> cstatRejeicao;
  std::optional<QString> mensagemRejeicao;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
  QString statusImpressao = QStringLiteral("NAO_IMPRESSO");
  QString statusSincronizacao = QStringLiteral("PENDENTE");
  std::optional<QString> terminalId;
  std::optional<QString> terminalNome;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // Transport.
  QString modFrete = QStringLiteral("9");
  std::optional<QString> transpTransportadoraId;
  std::optional<QString> transpCnpjCpf;
  std::optional<QString> transpRazaoSocial;
  std::optional<QString> transpIe;
  std::optional<QString> transpEndereco;
  std::optional<QString> transpMunicipio;
  std::optional<QString> transpUf;
  std::optional<QString> transpPlaca;
  std::optional<QString> transpUfVeiculo;
  std::optional<QString> transpRntrc;
  std::optional<qint64> transpQtdVolumes;
  std::optional<QString> transpEspecie;
  std::optional<QString> transpMarca;
  std::optional<QString> transpNumeracao;
  std::optional<double> transpPesoLiquido;  // kilograms
  std::optional<double> transpPesoBruto;

  QList<FiscalDocumentoItemModel> itens;
  QList<FiscalDocumentoPagamentoModel> pagamentos;
  QList<FiscalDocumentoEventoModel> eventos;

  bool isDerivado = false;  // an NF-e derived from another document
  std::optional<QString> documentoOrigemId;
  std::optional<QString> tipoOrigem;  // "NFCE" when derived from an NFC-e
  bool afetaEstoque = true;
  bool afetaFinanceiro = true;
  bool afetaTotaisFiscais = true;
  std::optional<QString> chaveReferenciada;
  std::optional<QString> idempotencyKey;

  using Alteracoes = FiscalDocumentoAlteracoes;

  // Reads a `fiscal_documento` row; the children are given, never read from the row. A
  // number or flag column holding something else (a text) fails with AppException.
  static FiscalDocumentoModel fromMap(const QVariantMap& row, const QList<FiscalDocumentoItemModel>& itens = {},
                                      const QList<FiscalDocumentoPagamentoModel>& pagamentos = {},
                                      const QList<FiscalDocumentoEventoModel>& eventos = {});
  // The 95 columns of `fiscal_documento` (children not included).
  QVariantMap toMap() const;
  // A new record with the given changes; `atualizadoEm` becomes now.
  FiscalDocumentoModel copyWith(const Alteracoes& alteracoes = {}) const;

  bool isNfce() const { return modelo == QLatin1String("65"); }
  bool isNfe() const { return modelo == QLatin1String("55"); }
  // Issued offline (tpEmis 9): what its XML, QR code and signature carry, whatever the authority
  // answered since.
  bool emitidaOffline() const {
    return statusFiscal == StatusDocumentoFiscal::contingencia || tipoEmissao == QLatin1String("9");
  }
  // Issued offline and still waiting for the authority: the one test of every screen and printout
  // that calls the note pending. Once the authority answered (authorised, cancelled, rejected)
  // the note reads as it answered.
  bool isContingencia() const {
    return statusFiscal == StatusDocumentoFiscal::contingencia ||
           (tipoEmissao == QLatin1String("9") && StatusDocumentoFiscalTexto::aguardaSefaz(statusFiscal));
  }
  bool isPendente() const { return StatusDocumentoFiscalTexto::naFilaDeEnvio(statusFiscal); }
  // The emission type as the desk names it: "Contingência SVC-AN", "Contingência Offline",
  // "Normal Online"; `comCodigo` adds "(tpEmis 6)".
  QString rotuloTipoEmissao(bool comCodigo = false) const;
  // The freight-mode label of the DANFE ("9-SEM FRETE" for anything unknown).
  QString modFreteDanfeRotulo() const;
};
