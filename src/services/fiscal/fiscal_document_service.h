#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/fiscal_exception.h"

struct EmpresaCertificadoDigitalModel;
struct VendaModel;
enum class StatusVenda;
class TransmissaoFiscalPort;

// The answer of every emission operation.
struct ResultadoEmissaoDocumentoFiscal {
  bool sucesso = false;         // authorised, taken for processing, or recorded in contingency
  bool autorizado = false;      // the document is authorised
  bool emContingencia = false;  // the outcome comes from a contingency road
  // "AUTORIZADA", "PROCESSAMENTO_INDETERMINADO", "CONTINGENCIA", "REJEITADA", "DENEGADA",
  // "ERRO_COMUNICACAO", "ERRO_ASSINATURA", "ERRO_VALIDACAO", "NAO_FISCAL", "VENDA_CANCELADA",
  // "PROCESSAMENTO", "EM_PROCESSAMENTO", "BLOQUEADO", "CANCELADA" (the authority holds the key cancelled)
  QString codigo;
  QString mensagem;
  // "PROCESSAMENTO_INDETERMINADO" because no answer came within the limit (the batch may have
  // arrived, the note is consulted), not because the authority said it is processing it
  bool semResposta = false;
  std::optional<FiscalDocumentoModel> documento;
  std::optional<QString> protocolo;
  std::optional<QString> chaveAcesso;
  std::optional<QString> xmlAutorizado;
  std::optional<QString> autorizador;
  std::optional<QString> endpointUsado;
};

// What an emission says when no answer came within the limit: nothing known yet, the note is consulted.
QString textoSemRespostaSefaz(const QString& rotulo);

using ProgressoEmissaoFiscalCallback = std::function<void(int passo, const QString& texto)>;

struct OpcoesEmissaoNfce {
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioIndicadorIe;
  ProgressoEmissaoFiscalCallback onProgressoFiscal;
};

// The optional data of a new document (recipient beyond the four texts, carrier, derivation).
struct OpcoesPreparacaoDocumento {
  std::optional<QString> clienteId;
  std::optional<QString> destinatarioLogradouro;
  std::optional<QString> destinatarioNumero;
  std::optional<QString> destinatarioBairro;
  std::optional<QString> destinatarioCodigoMunicipio;
  std::optional<QString> destinatarioMunicipio;
  std::optional<QString> destinatarioCep;
  std::optional<QString> destinatarioTelefone;
  std::optional<QString> destinatarioEmail;
  std::optional<QString> destinatarioIe;
  std::optional<QString> modFrete;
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
  std::optional<double> transpPesoLiquido;
  std::optional<double> transpPesoBruto;
  bool isDerivado = false;
  std::optional<QString> documentoOrigemId;
  std::optional<QString> tipoOrigem;
  bool afetaEstoque = true;
  bool afetaFinanceiro = true;
  bool afetaTotaisFiscais = true;
  std::optional<QString> chaveReferenciada;
  std::optional<QString> idempotencyKey;
  std::optional<QString> informacoesFisco;  // infAdFisco
  // the NF-e screen's own choices (see FiscalDocumentoModel)
  std::optional<QString> informacoesContribuinte;
  std::optional<QString> indicadorPresenca;
  std::optional<QString> consumidorFinal;
  std::optional<QString> indicadorIntermediador;
};

// The arguments of an NF-e emission: the recipient (CPF or CNPJ required) and carrier.
struct OpcoesEmissaoNfe {
  // A note of this same operation already numbered and not authorised (refused by the
  // authority, or by the local layout check): mended from the data given and sent again under
  // its number, never doubled under a new one.
  std::optional<QString> documentoEmCorrecaoId;
  std::optional<QString> clienteId;
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioIndicadorIe;
  std::optional<QString> destinatarioIe;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioLogradouro;
  std::optional<QString> destinatarioNumero;
  std::optional<QString> destinatarioBairro;
  std::optional<QString> destinatarioMunicipio;
  std::optional<QString> destinatarioCodigoMunicipio;
  std::optional<QString> destinatarioCep;
  std::optional<QString> destinatarioTelefone;
  std::optional<QString> destinatarioEmail;
  std::optional<QString> modFrete;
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
  std::optional<double> transpPesoLiquido;
  std::optional<double> transpPesoBruto;
  std::optional<FiscalDocumentoModel> documentoOrigem;
  bool isDerivado = false;
  // the issuer's note to the tax authority (infAdFisco)
  std::optional<QString> informacoesFisco;
  // the text the note prints (infCpl) and the screen's presence, final-consumer and
  // intermediary codes ("1", "0"...); none keeps the settings' and the recipient's
  std::optional<QString> informacoesContribuinte;
  std::optional<QString> indicadorPresenca;
  std::optional<QString> consumidorFinal;
  std::optional<QString> indicadorIntermediador;
};

struct DocumentoAssinado {
  FiscalDocumentoModel documentoAtualizado;
  QString xmlAssinado;
};

// Turns a recorded sale into its NFC-e (model 65) or NF-e (model 55): preparation,
// validation, XML, signature, transmission, contingency. The calls block (run them off the
// UI thread); one emission per sale and model at a time, the second answering at once.
// The database is the process-wide one of the moment.
class FiscalDocumentService {
 public:
  // How a refusal of the document's validation begins (its audit row is written with it).
  static constexpr const char* kPrefixoErrosValidacao = "Erros fiscais impedem a emissão:";
  // The refusal of a document of a sale, model and kind that another terminal prepared meanwhile.
  static constexpr const char* kCodigoDocumentoDeOutroTerminal = "DOCUMENTO_DA_VENDA_DE_OUTRO_TERMINAL";

  static FiscalDocumentService& instance();

  // Why no document (`rotulo`: "NFC-e", "NF-e") is issued for a sale in this state: cancelled, or
  // its cancellation begun and not abandoned. None when one may be. The emissions decide on the
  // sale's status as stored; the screens offer the emission by the same rule.
  static std::optional<QString> recusaPelaSituacaoDaVenda(StatusVenda status, const QString& rotulo);

  // The one certificate a document is signed and transmitted with: the terminal's own A1 when
  // it uses one (the document's terminal, else this computer's), otherwise the company's.
  static std::optional<EmpresaCertificadoDigitalModel> certificadoDaEmissao(const QString& empresaId,
                                                                            const std::optional<QString>& terminalId);
  virtual ~FiscalDocumentService();

  // ---- NFC-e
  virtual ResultadoEmissaoDocumentoFiscal processarEmissaoNfceCompleta(const VendaModel& venda,
                                                                       const OpcoesEmissaoNfce& opcoes = {});
  // Builds, checks, signs and stores the document's XML (the NFC-e with its QR code).
  // Throws with the Portuguese reason.
  DocumentoAssinado gerarEAssinarXml(const FiscalDocumentoModel& documento);
  // The same for a document whose items and payments are stored as given (just prepared, or read
  // back): only its header is written again.
  DocumentoAssinado gerarEAssinarXml(const FiscalDocumentoModel& documento, bool linhasGravadas);
  // Records an NFC-e in offline contingency (emission type 9, new key, same number). Never throws.
  ResultadoEmissaoDocumentoFiscal emitirEmContingenciaOffline(const FiscalDocumentoModel& documento,
                                                              const EmpresaModel& empresa,
                                                              const EmpresaFiscalConfigModel& config,
                                                              const QString& motivo);
  virtual bool isNfceEmProcessamento(const QString& vendaId) const;
  virtual bool isNfeEmProcessamento(const QString& vendaId) const;

  // ---- NF-e
  ResultadoEmissaoDocumentoFiscal processarEmissaoNfe55Completa(const VendaModel& venda,
                                                                const OpcoesEmissaoNfe& opcoes);
  // An NF-e that references the sale's NFC-e and moves no stock, finance or fiscal totals.
  ResultadoEmissaoDocumentoFiscal emitirNfeDerivadaDeVenda(const VendaModel& venda, const OpcoesEmissaoNfe& opcoes);

  // ---- preparation and rebuild
  // A new numbered, keyed, validated and stored document of the sale. Throws with the
  // operator's text; a failure leaves no document (and no number taken for it).
  FiscalDocumentoModel prepararDocumentoFiscalDaVenda(const std::optional<QString>& destinatarioCpfCnpj,
                                                      const std::optional<QString>& destinatarioIndicadorIe,
                                                      const std::optional<QString>& destinatarioNome,
                                                      const std::optional<QString>& destinatarioUf,
                                                      const QString& modelo, const VendaModel& venda,
                                                      const OpcoesPreparacaoDocumento& opcoes = {});
  // The stored document with its items, payments, totals and recipient made again from the
  // sale through the same steps as a new one; number, series, key, emission type and status
  // kept, signed XML dropped, validated. Nothing is saved. Throws with the operator's text.
  FiscalDocumentoModel _reconstruirDocumentoDaVenda(const std::optional<QString>& destinatarioCpfCnpj,
                                                    const std::optional<QString>& destinatarioIndicadorIe,
                                                    const std::optional<QString>& destinatarioNome,
                                                    const std::optional<QString>& destinatarioUf,
                                                    const FiscalDocumentoModel& documento, const VendaModel& venda);
  FiscalDocumentoModel reconstruirDocumentoDaVendaPublico(const FiscalDocumentoModel& documento,
                                                          const VendaModel& venda);

  // The issuing company for a sale of that store (the main company adapted to the store), or none.
  std::optional<EmpresaModel> _obterEmpresaParaEmissao(const std::optional<QString>& filialId) const;

  // The exchanges with the authority; null restores the transmission service.
  void definirTransmissao(TransmissaoFiscalPort* transmissao);
  TransmissaoFiscalPort& transmissao() const;

 protected:
  FiscalDocumentService();

 private:
  // The refusal of an emission for the sale's stored status (its copy's when not stored).
  static std::optional<ResultadoEmissaoDocumentoFiscal> recusaPelaVendaGuardada(const VendaModel& venda,
                                                                                const QString& rotulo);
  struct Preparo;
  Preparo montarPreparo(const std::optional<QString>& destinatarioCpfCnpj,
                        const std::optional<QString>& destinatarioIndicadorIe,
                        const std::optional<QString>& destinatarioNome, const std::optional<QString>& destinatarioUf,
                        const QString& modelo, const VendaModel& venda, const OpcoesPreparacaoDocumento& opcoes,
                        const std::optional<QString>& naturezaDocumentoId);
  // The one emission of a sale's document; the model's differences in `ModeloEmissao`
  // (fiscal_emissao_modelo.h).
  struct ModeloEmissao;
  ResultadoEmissaoDocumentoFiscal executarEmissao(const ModeloEmissao& modelo, const VendaModel& venda);
  ResultadoEmissaoDocumentoFiscal executarNfce(const VendaModel& venda, const OpcoesEmissaoNfce& opcoes);
  ResultadoEmissaoDocumentoFiscal executarNfe(const VendaModel& venda, const OpcoesEmissaoNfe& opcoes);
  ResultadoEmissaoDocumentoFiscal _transmitirViaSvcNfe55(const EmpresaCertificadoDigitalModel& certificado,
                                                         const FiscalDocumentoModel& documento,
                                                         const EmpresaModel& empresa,
                                                         const EmpresaFiscalConfigModel& config, const QString& motivo);
  // A document that may already be at the authority is asked about before it is sent
  // again; an answer settles it. None: send it.
  std::optional<ResultadoEmissaoDocumentoFiscal> consultarAntesDeReenviar(
      const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& documento,
      const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config, const QString& rotulo);
  bool travar(QSet<QString>& conjunto, const QString& vendaId);
  void destravar(QSet<QString>& conjunto, const QString& vendaId);

  mutable Trava mutex_{"fiscal_document_service:mutex_"};
  QSet<QString> _locksEmissaoNfce;
  QSet<QString> _locksEmissaoNfe;
  QSet<QString> _locksEmissaoDerivada;
  TransmissaoFiscalPort* transmissao_ = nullptr;
};
