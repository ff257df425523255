#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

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
// The text stored on a sale ("AUTORIZADO", "CONTINGENCIA"...).
QString armazenado(StatusDocumentoFiscal s);
// The label shown to the user ("Autorizado", "Contingência Offline"...).
QString rotulo(StatusDocumentoFiscal s);
}  // namespace StatusDocumentoFiscalTexto

// A fiscal document (NF-e model 55 or NFC-e model 65). The fiscal emission owns the
// record; the sales history and the XML builder read these fields. Amounts in centavos.
struct FiscalDocumentoModel {
  QString id;
  std::optional<QString> vendaId;
  QString modelo = QStringLiteral("65");
  QString serie;
  qint64 numero = 0;
  std::optional<QString> chaveAcesso;
  QString ambiente;
  QString tipoEmissao = QStringLiteral("1");  // "9": offline contingency
  QDateTime dataEmissao;
  StatusDocumentoFiscal statusFiscal = StatusDocumentoFiscal::rascunho;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> mensagemRejeicao;
  std::optional<QString> terminalNome;
  std::optional<QString> usuarioNome;
  std::optional<QDateTime> atualizadoEm;
  bool isDerivado = false;
  QString tipoOrigem = QStringLiteral("VENDA_ORIGINAL");
  std::optional<QString> xmlAutorizado;
  std::optional<QString> xmlEnvio;

  QString naturezaOperacao;
  std::optional<QString> chaveReferenciada;
  std::optional<QString> motivoContingencia;
  std::optional<QDateTime> dataEntradaContingencia;
  std::optional<QString> digestValue;
  std::optional<QString> urlConsultaChave;
  std::optional<QString> qrcodeUrl;
  std::optional<QString> informacoesComplementares;

  // Recipient (each may be absent; an anonymous consumer has none).
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioIe;
  std::optional<QString> destinatarioIndicadorIe;  // "1", "2" or "9"
  std::optional<QString> destinatarioLogradouro;
  std::optional<QString> destinatarioNumero;
  std::optional<QString> destinatarioComplemento;
  std::optional<QString> destinatarioBairro;
  std::optional<QString> destinatarioCodigoMunicipio;
  std::optional<QString> destinatarioMunicipio;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioCep;
  std::optional<QString> destinatarioTelefone;
  std::optional<QString> destinatarioEmail;

  qint64 valorProdutosCentavos = 0;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrosCentavos = 0;
  qint64 valorTotalCentavos = 0;
  qint64 valorIcmsCentavos = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
  qint64 valorTrocoCentavos = 0;

  // Transport.
  QString modFrete;
  std::optional<QString> transpCnpjCpf;
  std::optional<QString> transpRazaoSocial;
  std::optional<QString> transpIe;
  std::optional<QString> transpEndereco;
  std::optional<QString> transpMunicipio;
  std::optional<QString> transpUf;
  std::optional<QString> transpPlaca;
  std::optional<QString> transpUfVeiculo;
  std::optional<QString> transpRntrc;
  std::optional<QString> transpEspecie;
  std::optional<QString> transpMarca;
  std::optional<QString> transpNumeracao;
  std::optional<int> transpQtdVolumes;
  std::optional<double> transpPesoLiquido;  // kilograms
  std::optional<double> transpPesoBruto;

  QList<FiscalDocumentoItemModel> itens;
  QList<FiscalDocumentoPagamentoModel> pagamentos;

  bool isContingencia() const {
    return statusFiscal == StatusDocumentoFiscal::contingencia || tipoEmissao == QStringLiteral("9");
  }
  bool isPendente() const;
};
