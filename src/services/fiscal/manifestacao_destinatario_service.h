#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "models/manifestacao_evento_model.h"

class Clock;
class Database;
class OutboxPort;

struct ManifestacaoEnvioResultado {
  bool sucesso = false;  // registered: 135, 136 or 573
  QString mensagem;
  std::optional<QString> protocolo;
  std::optional<QString> cStat;
};

struct ManifestacaoLoteResultado {
  int total = 0;
  int sucessos = 0;
  int falhas = 0;
  QStringList erros;
  QList<ManifestacaoEnvioResultado> resultados;
};

// The recipient's manifestation of an NF-e, signed and sent to the national environment's
// event reception, one document per request. Every attempt that reaches signing leaves one
// event row; an answered one also an audit row. Blocking, for a worker thread.
class ManifestacaoDestinatarioService {
 public:
  static inline const QString kHostProducao = QStringLiteral("sefaz_host_an_evento_producao");
  static inline const QString kHostHomologacao = QStringLiteral("sefaz_host_an_evento_homologacao");

  static ManifestacaoDestinatarioService& instance();
  ManifestacaoDestinatarioService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock);

  static QString endpoint(bool producao, const std::shared_ptr<Database>& database);

  // Throws AppException when a precondition fails (company, certificate, key, justification).
  ManifestacaoEnvioResultado transmitirManifestacao(const QString& chaveAcesso, const QString& empresaId,
                                                    const QString& justificativa, TipoEventoManifestacao tipoEvento,
                                                    const QString& usuarioNome);
  ManifestacaoLoteResultado transmitirLoteManifestacao(const QStringList& chavesAcesso, const QString& empresaId,
                                                       const QString& justificativa,
                                                       const std::function<void(int, int)>& onProgresso,
                                                       TipoEventoManifestacao tipoEvento);

  // The unsigned event, in the layout it is signed in.
  static QString montarXmlEvento(const QString& id, const QString& tpAmb, const QString& cnpj, const QString& chave,
                                 const QString& dhEvento, TipoEventoManifestacao tipo, const QString& justificativa);
  // "yyyy-MM-ddTHH:mm:ss" and the local offset ("-03:00", "+00:00").
  static QString formatarDhEvento(const QDateTime& local);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
  const Clock* clock_;
};
