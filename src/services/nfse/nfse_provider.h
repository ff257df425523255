#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct EmpresaCertificadoDigitalModel;
struct NfseDpsModel;
struct NfseEventoModel;

// What the authority answered to a DPS.
struct NFSeEmissaoResultado {
  bool sucesso = false;  // authorised, with access key, number and NFS-e XML as the authority gave them
  // Sent but no usable answer (no answer at all, or a 2xx without the key or the NFS-e XML):
  // the DPS may be authorised; it is resolved by looking it up by its Id, never re-sent.
  bool resultadoDesconhecido = false;
  std::optional<QString> chaveAcesso;
  std::optional<qint64> numeroNfse;
  std::optional<QString> codigoVerificacao;
  QDateTime dataProcessamento;
  QString xmlNfse;
  std::optional<QString> xmlDpsAssinado;
  std::optional<QString> codigo;
  QString descricao;
  QStringList erros;

  static NFSeEmissaoResultado falha(const QString& mensagem, const std::optional<QString>& xml,
                                    const std::optional<QString>& codigo = std::nullopt, const QStringList& erros = {}) {
    NFSeEmissaoResultado r;
    r.descricao = mensagem;
    r.xmlDpsAssinado = xml;
    r.codigo = codigo;
    r.erros = erros;
    return r;
  }
};

struct NFSeEventoResultado {
  bool sucesso = false;
  std::optional<QString> protocolo;
  std::optional<QString> xmlRetorno;
  std::optional<QString> codigoRetorno;
  std::optional<QString> mensagemRetorno;
};

struct NFSeConsultaResultado {
  bool sucesso = false;
  std::optional<QString> status;  // "AUTORIZADA", "CANCELADA", "SUBSTITUIDA" or as answered
  std::optional<QString> xmlNfse;
  QString mensagem;
};

// The look-up of a DPS by its Id.
struct NFSeConsultaDpsResultado {
  enum class Situacao {
    autorizada,    // an NFS-e exists for it: `emissao` holds it
    naoRecebida,   // the authority has no such DPS: it was never received
    indeterminada  // no usable answer: still unknown
  };
  Situacao situacao = Situacao::indeterminada;
  NFSeEmissaoResultado emissao;
  QString mensagem;
};

// An NFS-e authority. Every call is blocking (for a worker thread) and never throws.
class NFSeProvider {
 public:
  virtual ~NFSeProvider() = default;
  virtual NFSeEmissaoResultado emitirDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                         const NfseDpsModel& dps) = 0;
  virtual NFSeEventoResultado registrarEvento(bool producao, const QString& cnpjCpfAutor,
                                              const EmpresaCertificadoDigitalModel& certificado,
                                              const QString& chaveAcesso, const NfseEventoModel& evento) = 0;
  virtual NFSeConsultaResultado consultarNfse(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                              const QString& chaveAcesso) = 0;
  virtual NFSeConsultaDpsResultado consultarDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                                const QString& idDps) = 0;
};
