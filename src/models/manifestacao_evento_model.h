#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/dfe_documento_model.h"

// The four recipient's manifestation events of the NF-e.
enum class TipoEventoManifestacao { confirmacao, ciencia, desconhecimento, naoRealizada };
// Every event the program sends, in the order the screens offer them.
inline constexpr TipoEventoManifestacao kTiposManifestacao[] = {
    TipoEventoManifestacao::ciencia, TipoEventoManifestacao::confirmacao, TipoEventoManifestacao::desconhecimento,
    TipoEventoManifestacao::naoRealizada};

enum class StatusEventoManifestacao {
  pendente,
  preparando,
  enviando,
  registrado,
  rejeitado,
  erroComunicacao,
  erroProcessamento
};

namespace ManifestacaoTextos {
QString codigo(TipoEventoManifestacao t);     // "210200"...
QString descricao(TipoEventoManifestacao t);  // "Confirmação da Operação"...
std::optional<TipoEventoManifestacao> tipoDoCodigo(const QString& codigo);
QString status(StatusEventoManifestacao s);
StatusEventoManifestacao statusDe(const QVariant& texto);  // missing or unknown: pendente
// Whether the event may be sent for a note the authority holds in this situation. A note
// cancelled or denied takes no ciência nor denial (the authority refuses them, 650 and 651) and no
// confirmation (there is no operation under it to confirm); "operação não realizada" stands.
bool aceitaNaSituacao(TipoEventoManifestacao t, SituacaoFiscalNfe situacao);
}  // namespace ManifestacaoTextos

// One manifestation attempt (`manifestacao_destinatario_evento`), whatever its outcome.
struct ManifestacaoDestinatarioEventoModel {
  QString id;
  QString empresaId;
  QString ambiente = QStringLiteral("HOMOLOGACAO");
  QString chaveAcesso;
  QString codigoEvento = QStringLiteral("210210");
  QString tipoEvento = QStringLiteral("Ciência da Emissão");
  int sequencia = 1;
  int tentativa = 1;
  QDateTime dataEvento;
  std::optional<QString> justificativa;
  StatusEventoManifestacao statusEvento = StatusEventoManifestacao::pendente;
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QByteArray> xmlEnvio;
  std::optional<QString> xmlEnvioHash;  // computed from xmlEnvio when not given
  std::optional<QByteArray> xmlRetorno;
  std::optional<QString> xmlRetornoHash;
  std::optional<QString> xmlProc;  // procEventoNFe, once the authority registered the event
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> tipoErro;
  std::optional<QString> erroTecnico;
  QDateTime criadoEm;
  QDateTime atualizadoEm;

  // Fills the id, hashes and times that were not given.
  void completar();
  static ManifestacaoDestinatarioEventoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
