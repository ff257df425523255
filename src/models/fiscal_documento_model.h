#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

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
// record; the sales history reads these fields.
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

  bool isContingencia() const {
    return statusFiscal == StatusDocumentoFiscal::contingencia || tipoEmissao == QStringLiteral("9");
  }
  bool isPendente() const;
};
