#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "core/operation/fiscal_resolved_message.h"

// What a fiscal outcome is explained from, filled by the caller.
// `FiscalMessageContext::status` of an act this program refused before sending anything.
inline constexpr const char* kStatusRecusaLocal = "RECUSA_LOCAL";

struct FiscalMessageContext {
  QString tipoDocumento = QStringLiteral("NFC-e");  // "NFC-e", "NF-e", "CT-e", "MDF-e", "NFS-e"
  QString operacao = QStringLiteral("Emissão");     // "Emissão", "Consulta", "Cancelamento", "Inutilização"
  std::optional<QString> cstat;                     // as returned, possibly with other characters
  std::optional<QString> mensagemSefaz;             // the authority's xMotivo or the caller's failure text
  std::optional<QString> status;                    // "AUTORIZADA", "TIMEOUT", "ERRO_COMUNICACAO"...
  std::optional<QString> numero;
  QString modelo = QStringLiteral("65");
  std::optional<QString> serie;
  std::optional<QString> chaveAcesso;
  std::optional<QString> protocolo;
  QString ambiente;  // "Produção" or "Homologação"; blank is production
  std::optional<QDateTime> dataHora;
  std::optional<QString> erroTecnico;  // used when there is no mensagemSefaz
  // the document belongs to a registered sale, whose detail sends it again
  bool daVenda = true;
  std::function<void()> onTentarNovamente;
  std::function<void()> onFechar;
};

// Turns the outcome of an emission, consultation, cancellation or voiding into the
// operator's message: title, what happened, the consequence, next steps, the technical
// details and the actions. Stateless; never fails.
class FiscalMessageResolver {
 public:
  static FiscalResolvedMessage resolve(const FiscalMessageContext& contexto);

  // The status code: the given cstat's digits, else the first three digits of the
  // authority's message; none otherwise.
  static std::optional<QString> _extrairCStat(const std::optional<QString>& cstat,
                                              const std::optional<QString>& mensagemSefaz);
  static QString _descreverModelo(const QString& modelo, const QString& tipoDocumento);
  // "dd/MM/y às hh:mm:ss", in the value's own time zone.
  static QString _formatarDataHora(const QDateTime& dataHora);
};
