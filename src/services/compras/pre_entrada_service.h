#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "models/conta_pagar_model.h"
#include "models/dfe_documento_model.h"
#include "models/fornecedor_model.h"
#include "models/pre_entrada_model.h"
#include "models/produto_model.h"

class Database;
struct NfeXmlModel;
class OutboxPort;

// One XML file found in the automatic import folder, with what was pre-read from it.
struct XmlArquivoInfo {
  QString caminho;
  QString nomeArquivo;
  qint64 tamanhoBytes = 0;
  QDateTime dataModificacao;
  std::optional<QString> numeroNfe;
  std::optional<QString> serie;
  std::optional<QString> emitenteNome;
  qint64 valorTotalCentavos = 0;
  int quantidadeItens = 0;
  bool jaImportado = false;
  std::optional<QString> preEntradaId;
};

// What the import of a downloaded DF-e document needs of it.
struct DocumentoDfeParaEntrada {
  QString id;
  std::optional<QString> chaveAcesso;
  QString disponibilidadeDocumento;  // "XML_COMPLETO_DISPONIVEL" for a full procNFe
  QString situacaoFiscal;            // AUTORIZADA, CANCELADA, DENEGADA, NAOIDENTIFICADA
  QString tipoDocumento;
  QByteArray xmlOriginal;
};

// What the final entry is told besides the pre-entry.
struct OpcoesEntradaDefinitiva {
  std::optional<QString> armazemId;
  std::optional<QString> filialId;  // absent: the warehouse's store, else the first store
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> cfopEntradaInternoGeral;
  bool gerarContasPagar = true;
  bool gerarEstoque = true;
  QMap<QString, qint64> novosPrecosVenda;         // product id -> sale price; 0 keeps the price
  QList<ContaPagarModel> parcelasPersonalizadas;  // take the place of the note's duplicates
  // The user confirmed entering a note the authority has not confirmed yet (no consultation, a
  // file without signature or protocol); the entry's audit names the reason.
  bool confirmadaSemSefaz = false;
  // A line of the purchase order the note names whose quantity passes what the order still
  // awaits as stored (the same delivery may have been received by its invoice number already):
  // the entry is held with kCodigoEntradaAlemDoPedido until the user says which it is. The same
  // delivery enters only what the order still awaited; the payables and costs are the note's.
  enum class AlemDoPedido { perguntar, fornecedorEnviouAMais, mesmaEntrega };
  AlemDoPedido alemDoPedido = AlemDoPedido::perguntar;
};

// Whether a note may enter stock and payables, from what its `status_fiscal_nfe` says.
struct SituacaoParaEntrada {
  bool permitida = false;         // enters as it is
  bool exigeConfirmacao = false;  // enters only once the user confirms (motivo names why)
  QString motivo;                 // the refusal, or what the confirmation must name
};

// The goods-receipt workflow: a supplier's NF-e becomes a pre-entry, is counted, classified
// and finally entered into stock and payables in one transaction, never twice.
class PreEntradaService {
 public:
  // Stores and screens fall back to these when none is chosen.
  static inline const QString kEmpresaPadrao = QStringLiteral("empresa-principal");
  static inline const QString kFilialPadrao = QStringLiteral("filial-matriz");
  // Setting with the automatic import folder; default "xml_importacao_automatica" under the
  // data folder.
  static inline const QString kChavePastaAutomatica = QStringLiteral("entrada_xml_pasta_automatica");

  static PreEntradaService& instance();  // the process-wide database and outbox
  PreEntradaService(std::shared_ptr<Database> database, OutboxPort& outbox);

  // ---- import
  // The code of the AppException that holds a note addressed to neither the company nor one of
  // its stores: nothing is written until the import is asked again with
  // `aceitarOutroDestinatario`.
  static inline const QString kCodigoOutroDestinatario = QStringLiteral("NFE_OUTRO_DESTINATARIO");
  static inline const QString kMensagemAssinaturaNaoConfere =
      QStringLiteral("A assinatura digital desta NF-e não confere: o arquivo foi alterado depois de assinado.");
  // The code of the AppException that refuses a file of a key already imported from another
  // file: the message shows both, and neither replaces the other.
  static inline const QString kCodigoOutroArquivoMesmaChave = QStringLiteral("NFE_OUTRO_ARQUIVO_MESMA_CHAVE");

  // What `status_fiscal_nfe` says of a supplier's note. Only the authority's word makes it
  // AUTORIZADA: a consultation whose digVal is the note's digest, or the DF-e download.
  static inline const QString kFiscalAutorizada = QStringLiteral("AUTORIZADA");
  static inline const QString kFiscalNaoConfirmada = QStringLiteral("NAO_CONFIRMADA");    // not yet consulted
  static inline const QString kFiscalNaoAutenticada = QStringLiteral("NAO_AUTENTICADA");  // signer or figures wrong
  static inline const QString kFiscalDivergente = QStringLiteral("DIVERGENTE_SEFAZ");  // the authority's digVal differs
  static inline const QString kFiscalNaoConsta = QStringLiteral("NAO_CONSTA_SEFAZ");  // the authority knows no such key
  static inline const QString kFiscalSemAssinatura = QStringLiteral("SEM_ASSINATURA");
  static inline const QString kFiscalSemProtocolo = QStringLiteral("SEM_PROTOCOLO");
  // The situation in words ("Autorização não confirmada").
  static QString textoSituacaoFiscal(const QString& situacao);

  // A new pre-entry awaiting the goods, or the existing one when the same note comes again.
  // Before anything is written: a note whose signature does not verify is refused, one addressed
  // elsewhere is held (above), another file of an imported key is refused showing both; a note
  // without signature or protocol, or signed by another than its issuer, or whose figures
  // disagree, is imported, never as authorised. A manual file is authorised only once
  // `confirmarAutorizacaoNaSefaz` has the authority's word.
  PreEntradaModel importarXmlManual(const QString& empresaId, const std::optional<QString>& usuarioId,
                                    const std::optional<QString>& usuarioNome, const QString& xml,
                                    bool aceitarOutroDestinatario = false) const;
  PreEntradaModel importarXmlParaPreEntrada(const DfeDocumentoModel& documento, const QString& cnpjEmpresa,
                                            const QString& empresaId, const std::optional<QString>& usuarioId,
                                            const std::optional<QString>& usuarioNome,
                                            bool aceitarOutroDestinatario = false) const;
  PreEntradaModel importarXmlParaPreEntrada(const DocumentoDfeParaEntrada& documento, const QString& cnpjEmpresa,
                                            const QString& empresaId, const std::optional<QString>& usuarioId,
                                            const std::optional<QString>& usuarioNome,
                                            bool aceitarOutroDestinatario = false) const;

  // The note's recipient is the company (`empresaId`), one of its stores, the company's
  // document in the settings or `cnpjEmpresa`.
  bool destinadaAEmpresa(const NfeXmlModel& nfe, const QString& empresaId, const QString& cnpjEmpresa = {}) const;

  // ---- automatic import folder
  QString pastaImportacaoAutomatica() const;
  void definirPastaImportacaoAutomatica(const QString& pasta) const;
  // Newest file first; unreadable files are logged and left out.
  QList<XmlArquivoInfo> escanearPastaAutomatica() const;

  // ---- classification
  void vincularProdutoExistente(const PreEntradaItemModel& item, const PreEntradaModel& pre,
                                const ProdutoModel& produto, double fator,
                                const std::optional<QString>& fornecedorId = std::nullopt) const;
  void atualizarFatorConversaoItem(const PreEntradaItemModel& item, const PreEntradaModel& pre, double fator) const;
  void desvincularItem(const PreEntradaItemModel& item, const PreEntradaModel& pre,
                       bool removerMemoriaFornecedor = false) const;
  ProdutoModel cadastrarProdutoDoXml(const std::optional<QString>& categoriaId,
                                     const std::optional<QString>& codigoBarras, const QString& codigoInterno,
                                     const QString& descricao, const PreEntradaItemModel& item, double fator,
                                     const PreEntradaModel& pre, qint64 precoCustoCentavos, qint64 precoVendaCentavos,
                                     const QString& unidade) const;
  int cadastrarTodosProdutosNaoVinculados(const QString& preEntradaId) const;
  void vincularFornecedorExistente(const FornecedorModel& fornecedor, const QString& preEntradaId) const;
  FornecedorModel cadastrarFornecedorDoXml(const QString& cidade, const QString& cnpjCpf, const QString& uf,
                                           const QString& ie, const QString& nomeFantasia, const QString& preEntradaId,
                                           const QString& razaoSocial) const;
  // registers the note's supplier (the act asks the entry's right) and links it to the pre-entry
  void cadastrarFornecedor(const FornecedorModel& fornecedor, const QString& preEntradaId) const;
  void salvarItemClassificacao(const PreEntradaItemModel& lido, const PreEntradaItemModel& item) const;
  void aplicarEmLote(const QString& cfopEntrada, const QString& deposito, std::optional<double> fator,
                     const QList<PreEntradaItemModel>& itens, const QString& preEntradaId) const;

  // ---- final entry
  // The code of the AppException that holds a note the authority has not confirmed: nothing is
  // written until the entry is asked again with `confirmadaSemSefaz`.
  static inline const QString kCodigoEntradaSemConfirmacao = QStringLiteral("NFE_ENTRADA_SEM_CONFIRMACAO_SEFAZ");
  // Authorised: enters; cancelled, denied, unknown to the authority, different from the
  // authorised one, not authenticated or unidentified: refused; not yet confirmed: confirmation.
  static SituacaoParaEntrada situacaoParaEntrada(const QString& statusFiscalNfe);
  // The code of the AppException that holds a note bringing more of an order line than the order
  // still awaits: nothing is written until the entry is asked again with `alemDoPedido` answered.
  static inline const QString kCodigoEntradaAlemDoPedido = QStringLiteral("NFE_ENTRADA_ALEM_DO_PEDIDO");
  // Throws AppException with the reason (above); true once stock, costs, order and payables are
  // written together.
  bool finalizarEntradaDireta(const QString& preEntradaId, const OpcoesEntradaDefinitiva& opcoes = {}) const;
  // What the entry of the pre-entry put in stock, as its movements hold it (none when the same
  // delivery had been received on its order already).
  double quantidadeEntradaNoEstoque(const QString& preEntradaId) const;

  // ---- discard of an import
  // Why the pre-entry cannot be discarded; none when it can. Only a note the checks found forged
  // or different from the authorised one (not authenticated, different from what the authority
  // keeps, a key the authority does not know) is discarded, and only while nothing of it entered
  // stock or payables: an entered note ends by its return to the supplier.
  static std::optional<QString> recusaDescarte(const PreEntradaModel& pre);
  // The pre-entry stays for the record, cancelled, with the reason in its notes and an audit row
  // of the same transaction; its access key is freed so that the genuine file imports. Asks the
  // import's right; judged again on the row as stored. Throws AppException with the reason.
  void descartarImportacao(const QString& preEntradaId, const QString& motivo, const std::optional<QString>& usuarioId,
                           const std::optional<QString>& usuarioNome) const;
  // Where the user discards an import, as the refusals name it.
  static inline const QString kOndeDescartar =
      QStringLiteral("no Painel de Entradas de Mercadorias, botão \"Descartar\" na linha da nota");

  // ---- arrival and conference
  void registrarChegada(const QString& condicaoCarga, const QDateTime& dataChegada,
                        const std::optional<QString>& observacoes, const QString& preEntradaId,
                        const QString& responsavel, int volumes) const;
  // The expected arrival of the goods and its notes.
  void atualizarPrevisaoChegada(const std::optional<QDateTime>& data, const std::optional<QString>& observacoes,
                                const QString& preEntradaId) const;
  // The physical count: opened, and its counts kept as they are typed.
  void iniciarConferencia(const QString& preEntradaId, const std::optional<QString>& usuarioId,
                          const std::optional<QString>& usuarioNome) const;
  void salvarProgressoConferencia(const QString& preEntradaId, const QList<PreEntradaItemModel>& itens,
                                  const std::optional<QString>& usuarioId,
                                  const std::optional<QString>& usuarioNome) const;
  // Accepting what the count found differs from the note decides what the confirmation stocks: the
  // confirmation's right.
  void aprovarDivergencias(const QStringList& ids, const QString& aprovador, const QString& justificativa) const;
  // Shortage, surplus and damage rows and the closed count, in one transaction, from the note's
  // state as `vista` (the caller's copy) or, without it, as read here.
  void concluirConferencia(const std::optional<QString>& usuarioId, const std::optional<QString>& usuarioNome,
                           const QList<PreEntradaItemModel>& itens, const QString& preEntradaId,
                           const std::optional<StatusPreEntrada>& vista = std::nullopt) const;

 private:
  struct Importacao;
  PreEntradaModel importar(const Importacao& imp) const;
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
