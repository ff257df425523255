#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "core/audit/auditoria_fiscal_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "models/fiscal_inutilizacao_model.h"
#include "models/venda_model.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_document_service.h"

class Database;
class FiscalTransmissionService;
class OutboxPort;

// What the fiscal desk loaded for its company; an action needing a missing part does nothing.
struct ContextoAcaoFiscal {
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> config;
  std::optional<EmpresaCertificadoDigitalModel> certificado;
};

// The outcome of one action on a document.
struct ResultadoAcaoFiscal {
  bool enviado = false;  // a request reached the authority
  bool sucesso = false;  // the outcome the action asked for, recorded and read back
  QString cStat;         // the authority's code, or "999" for a local failure
  QString xMotivo;
  std::optional<QString> protocolo;
  std::optional<QDateTime> dataHora;
  std::optional<QString> recusa;  // refused before any request: the operator's text
  std::optional<QString> inutilizacaoId;
  std::optional<QString> erroRegistro;  // the authority accepted, the local record failed
  std::optional<int> sequenciaEvento;   // the correction letter's number, when one was sent
};

// One load of the desk: the company's settings, totals, the list and the selection in full.
struct CargaMesaFiscal {
  bool semEmpresa = false;
  ContextoAcaoFiscal contexto;
  QMap<QString, qint64> totais;
  QList<FiscalDocumentoModel> documentos;
  std::optional<FiscalDocumentoModel> selecionado;
  // by note id: its sale's cancellation owed to the authority, waiting or refused (code, reason)
  QHash<QString, QString> cancelamentosDevidos;
};

// A number range to void, as typed on the desk.
struct PedidoInutilizacaoFaixa {
  QString modelo;  // "55" or "65"
  QString serie;
  QString numeroInicial;
  QString numeroFinal;
  QString justificativa;
};

// The actions of the fiscal documents desk on one document: consultation, cancellation,
// correction letter, transmission, XML rebuild and number-range voiding. They block (run them on a worker);
// each exchange about a document holds its in-flight mark and its hold in the database, so a
// second one, here or on another terminal, is refused.
class DocumentoFiscalAcoes {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;                      // empty: the process-wide one
    OutboxPort* outbox = nullptr;                            // empty: the synchronisation's outbox
    const FiscalTransmissionService* transmissao = nullptr;  // empty: the process-wide one
    FiscalDocumentService* emissao = nullptr;                // empty: the process-wide one
  };
  DocumentoFiscalAcoes();
  explicit DocumentoFiscalAcoes(Dependencias dependencias);

  // The authority's situation; an authorisation is recorded with the authority's protNFe
  // beside our signed XML. Anything else writes nothing.
  ResultadoAcaoFiscal consultar(const ContextoAcaoFiscal& contexto, const FiscalDocumentoModel& documento) const;
  // The cancellation event of a document without a sale; 135, 136 and 155 cancel it.
  ResultadoAcaoFiscal cancelar(const ContextoAcaoFiscal& contexto, const FiscalDocumentoModel& documento,
                               const QString& justificativa) const;
  // The correction letter (110110) of an authorised NF-e, numbered one above the note's latest
  // letter (a later letter replaces the earlier ones at the authority); 135 and 136 keep it as
  // the document's event with the authority's registration, anything else writes nothing.
  ResultadoAcaoFiscal emitirCartaCorrecao(const ContextoAcaoFiscal& contexto, const FiscalDocumentoModel& documento,
                                          const QString& correcao) const;
  // Sends the stored signed XML for authorisation; the outcome is recorded by the transmission.
  ResultadoAcaoFiscal transmitir(const ContextoAcaoFiscal& contexto, const FiscalDocumentoModel& documento) const;
  // Rebuilds the document from its sale when it has no items, signs it again and stores it:
  // same id, number, series and key. Throws with the operator's text.
  DocumentoAssinado refatorar(const FiscalDocumentoModel& documento) const;
  // Voids the range; an accepted voiding is recorded by the transmission.
  ResultadoAcaoFiscal inutilizar(const ContextoAcaoFiscal& contexto, const PedidoInutilizacaoFaixa& pedido) const;

  // The desk's load; `filtro.empresaId` is the current company's. The selection is the
  // document `selecionadoId` read in full while it is listed, else the first listed. The totals
  // count the model chosen (`filtro.modelo`; none: every model), whatever the other filters.
  CargaMesaFiscal carregarMesa(FiltroDocumentosFiscais filtro, const std::optional<QString>& selecionadoId) const;
  std::optional<FiscalDocumentoModel> obterDocumento(const QString& id) const;
  std::optional<VendaModel> obterVenda(const QString& vendaId) const;
  QList<AuditoriaFiscalModel> historico(const FiscalDocumentoModel& documento) const;
  // The company's accepted voidings, newest first, with their procInutNFe.
  QList<FiscalInutilizacaoModel> inutilizacoes(const QString& empresaId) const;

  // The cancellation's justification: none when it may go, else the message.
  static std::optional<QString> erroJustificativaCancelamento(const QString& justificativa);
  // The correction's text as it is sent: blanks and line breaks of the typing as single blanks.
  static QString textoCorrecao(const QString& correcao);
  // The correction's text: none when it may go, else the message.
  static std::optional<QString> erroCorrecao(const QString& correcao);
  // The voiding form, field by field ("serie", "numeroInicial", "numeroFinal", "justificativa").
  static QMap<QString, QString> errosInutilizacao(const PedidoInutilizacaoFaixa& pedido);

 private:
  const FiscalTransmissionService& transmissao() const;
  EmpresaCertificadoDigitalModel assinante(const ContextoAcaoFiscal& contexto,
                                           const FiscalDocumentoModel& documento) const;
  Dependencias d_;
};
