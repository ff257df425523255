#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "doubles/sefaz_test_server.h"

// The tax authority's answers per service, as its web services write them (layout 4.00, the
// message inside `nfeResultMsg` of the service's namespace), for tests to script the stand-in
// with. Protocols are built for the document a request carried, so that the processed
// document the client assembles validates against the official schema.
namespace SefazRespostas {

using Resposta = SefazTestServer::Resposta;
using Pedido = SefazTestServer::Pedido;

// What an authorisation request carried: the access key of its infNFe and its signature's
// DigestValue.
struct NfeEnviada {
  QString chave;
  QString digestValue;
};
NfeEnviada nfeDoPedido(const Pedido& pedido);
// The text of the first element of that name in a request's body (any prefix).
QString campoDoPedido(const Pedido& pedido, const QString& elemento);

// A protNFe of layout 4.00 (homologation) for the key; `nProt` and `digVal` left out when empty.
QByteArray protNFe(const QString& chave, const QString& digestValue, const QString& cStat, const QString& xMotivo,
                   const QString& nProt = QStringLiteral("135260000000123"),
                   const QString& dhRecbto = QStringLiteral("2026-03-09T14:05:20-03:00"));

// Authorisation: the batch's code and reason, a receipt when given, and a protocol when given.
Resposta retEnviNFe(const QString& cStat, const QString& xMotivo, const std::optional<QString>& nRec = std::nullopt,
                    const std::optional<QByteArray>& protocolo = std::nullopt);
// The common answer of a synchronous batch: "104 Lote processado" with the document's protocol.
Resposta protocoloDoPedido(const Pedido& pedido, const QString& cStat, const QString& xMotivo,
                           const QString& nProt = QStringLiteral("135260000000123"));
// The totals rules the authority applies to a note's ICMSTot against its items (vBC and vICMS
// against what the items' ICMS groups carry, vProd and vDesc against the items, vNF against
// its parts): the first broken one as (cStat, xMotivo), none when all hold.
std::optional<std::pair<QString, QString>> rejeicaoDosTotais(const Pedido& pedido);
// An authorisation as the authority gives it: "100" when the totals hold, else their rejection.
Resposta autorizacaoConferindoTotais(const Pedido& pedido);
// Receipt query.
Resposta retConsReciNFe(const QString& cStat, const QString& xMotivo, const QString& nRec,
                        const std::optional<QByteArray>& protocolo = std::nullopt);
// Status query of a key.
Resposta retConsSitNFe(const QString& cStat, const QString& xMotivo, const QString& chave,
                       const std::optional<QByteArray>& protocolo = std::nullopt);
// Cancellation event: with `retEvento` (its infEvento's code, reason, protocol, time), or the
// batch's answer alone.
Resposta retEnvEvento(const QString& cStatLote, const QString& xMotivoLote,
                      const std::optional<QString>& cStatEvento = std::nullopt,
                      const QString& xMotivoEvento = QStringLiteral("Evento registrado e vinculado a NF-e"),
                      const QString& chave = {}, const QString& nProt = QStringLiteral("135260000000456"));
// An NF-e event's registration built for the event a request carried: its key, type and number
// echoed in the answer's `retEvento`, as the authority answers a correction letter.
Resposta retEnvEventoDoPedido(const Pedido& pedido, const QString& cStatEvento = QStringLiteral("135"),
                              const QString& xMotivoEvento = QStringLiteral("Evento registrado e vinculado a NF-e"),
                              const QString& nProt = QStringLiteral("135260000000888"));
// Number voiding; without `infInut` when `comInfInut` is false.
Resposta retInutNFe(const QString& cStat, const QString& xMotivo,
                    const QString& nProt = QStringLiteral("135260000000789"), bool comInfInut = true);
// Service status.
Resposta retConsStatServ(const QString& cStat, const QString& xMotivo);

// --- CT-e 4.00 (answers inside the result element of each service's namespace)

// What a CT-e authorisation carried: the document unpacked from its gzip+base64 message (empty
// when the message was not that), its key and its signature's DigestValue.
struct CteEnviado {
  QString xml;
  QString chave;
  QString digestValue;
};
CteEnviado cteDoPedido(const Pedido& pedido);
QByteArray protCTe(const QString& chave, const QString& digestValue, const QString& cStat, const QString& xMotivo,
                   const QString& nProt = QStringLiteral("135260000000321"),
                   const QString& dhRecbto = QStringLiteral("2026-03-09T14:05:20-03:00"));
// Synchronous authorisation (CTeRecepcaoSincV4): retCTe with the protocol when given.
Resposta retCTe(const QString& cStat, const QString& xMotivo,
                const std::optional<QByteArray>& protocolo = std::nullopt);
// The usual answer: "103"/"100" with the protocol of the document the request carried.
Resposta autorizacaoCteDoPedido(const Pedido& pedido, const QString& cStat, const QString& xMotivo,
                                const QString& nProt = QStringLiteral("135260000000321"));
// Event reception (CTeRecepcaoEventoV4): retEventoCTe.
Resposta retEventoCTe(const QString& cStat, const QString& xMotivo, const QString& chave = {},
                      const QString& nProt = QStringLiteral("135260000000654"));
// Status query of a key (CTeConsultaV4).
Resposta retConsSitCTe(const QString& cStat, const QString& xMotivo,
                       const std::optional<QByteArray>& protocolo = std::nullopt);
// --- MDF-e 3.00 (answers inside mdfeRecepcaoEventoResult of the event reception's namespace)

// Event reception (MDFeRecepcaoEvento): retEventoMDFe with the event's code, reason and, when
// not empty, its protocol; without infEvento (the answer's own cStat) when `comInfEvento` is false.
Resposta retEventoMDFe(const QString& cStat, const QString& xMotivo, const QString& tpEvento = QStringLiteral("110112"),
                       const QString& chave = {}, const QString& nProt = QStringLiteral("958260000000111"),
                       bool comInfEvento = true);

// Paths of the national environment's distribution and event reception.
inline const QString kCaminhoDistribuicao = QStringLiteral("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
inline const QString kCaminhoEventoNacional = QStringLiteral("/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx");

// One document of a distribution batch: `conteudo` is gzip-compressed and base64-encoded
// unless `docZipBruto` is given, which goes in as written (for undecodable documents).
struct DocDistribuido {
  QString nsu;
  QString schema;
  QByteArray conteudo;
  std::optional<QByteArray> docZipBruto;
};
QByteArray gzip(const QByteArray& dados);
// Distribution by NSU: the code, reason, cursor values and documents.
Resposta retDistDFeInt(const QString& cStat, const QString& xMotivo, const QString& ultNSU, const QString& maxNSU,
                       const QList<DocDistribuido>& documentos = {});
// A summary, a full NF-e and an event of the key, as the distribution carries them.
QByteArray resNFe(const QString& chave, const QString& cnpjEmitente, const QString& nome, const QString& vNF,
                  const QString& cSitNFe = QStringLiteral("1"));
QByteArray procNFe(const QString& chave, const QString& cnpjEmitente, const QString& nome, const QString& nNF,
                   const QString& vNF, const QString& cStatProt = QStringLiteral("100"));
QByteArray resEvento(const QString& chave, const QString& cnpj, const QString& xEvento,
                     const QString& tpEvento = QStringLiteral("110111"));
// An issuer's correction letter (110110) as the distribution carries it, with its text.
QByteArray procEventoCartaCorrecao(const QString& chave, const QString& cnpj, const QString& xCorrecao);
// The national environment's answer to a recipient's manifestation.
Resposta retEnvEventoManifestacao(const QString& cStatLote, const QString& xMotivoLote,
                                  const std::optional<QString>& cStatEvento, const QString& xMotivoEvento,
                                  const QString& chave, const QString& tpEvento,
                                  const QString& nProt = QStringLiteral("891260000000321"));

}  // namespace SefazRespostas
