#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class SituacaoFiscalNfe { autorizada, cancelada, denegada, naoIdentificada };
// Every situation, for the rules that must decide each one.
inline constexpr SituacaoFiscalNfe kSituacoesFiscaisNfe[] = {SituacaoFiscalNfe::autorizada,
                                                             SituacaoFiscalNfe::cancelada, SituacaoFiscalNfe::denegada,
                                                             SituacaoFiscalNfe::naoIdentificada};
// `indisponivel`: a document the program could not read: nothing of it is available yet.
enum class DisponibilidadeDocumento { resumoDisponivel, xmlCompletoDisponivel, eventoDisponivel, indisponivel };
enum class StatusProcessamentoDoc { recebido, processando, processado, erroProcessamento };

namespace DfeTextos {
QString situacao(SituacaoFiscalNfe s);
SituacaoFiscalNfe situacaoDe(const QString& texto);  // also "1", "2", "3"
QString disponibilidade(DisponibilidadeDocumento d);
DisponibilidadeDocumento disponibilidadeDe(const QString& texto);
QString processamento(StatusProcessamentoDoc s);
StatusProcessamentoDoc processamentoDe(const QString& texto);
}  // namespace DfeTextos

// The event types that change what a note is for the shop.
namespace DfeEventos {
inline constexpr char kCancelamento[] = "110111";
inline constexpr char kCartaCorrecao[] = "110110";
}  // namespace DfeEventos

// One document handed to the company by the DF-e distribution (`dfe_documento`), keyed by
// company, environment and NSU. The XML is kept exactly as received.
struct DfeDocumentoModel {
  QString id;
  QString empresaId;
  QString ambiente = QStringLiteral("HOMOLOGACAO");
  QString nsu = QStringLiteral("000000000000000");
  QString schema;
  QString tipoDocumento = QStringLiteral("RESUMO_NFE");
  std::optional<QString> chaveAcesso;
  std::optional<QString> cnpjEmitente;  // canonical form, letters kept
  std::optional<QString> nomeEmitente;
  std::optional<QString> numeroNfe;
  std::optional<QString> serie;
  std::optional<QDateTime> dataEmissao;
  std::optional<qint64> valorTotalCentavos;
  SituacaoFiscalNfe situacaoFiscal = SituacaoFiscalNfe::naoIdentificada;
  DisponibilidadeDocumento disponibilidadeDocumento = DisponibilidadeDocumento::resumoDisponivel;
  StatusProcessamentoDoc statusProcessamento = StatusProcessamentoDoc::recebido;
  QByteArray xmlOriginal;
  QString xmlHash;              // SHA-256, lower-case hex; computed when empty
  qint64 xmlTamanhoBytes = -1;  // computed when negative
  QDateTime recebidoEm;
  std::optional<QDateTime> processadoEm;
  std::optional<QString> motivoErro;  // why an ERRO_PROCESSAMENTO document could not be read
  QDateTime atualizadoEm;
  // Of an event (not columns): its type ("110111" cancellation, "110110" correction) and the
  // correction's text, applied to its note when the lot is saved.
  QString tipoEvento;
  QString textoEvento;

  // Fills the id, hash, size and times that were not given.
  void completar();
  // Decoded as UTF-8, malformed sequences replaced.
  QString xmlString() const;

  static DfeDocumentoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
