#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include "models/manifestacao_evento_model.h"

class Database;
class OutboxPort;

// The recipient's manifestation attempts, each queued to the outbox with its write.
class ManifestacaoEventoRepository {
 public:
  ManifestacaoEventoRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  void salvarEvento(const ManifestacaoDestinatarioEventoModel& evento) const;
  // Every environment and outcome, newest first.
  QList<ManifestacaoDestinatarioEventoModel> listarPorChave(const QString& chaveAcesso, const QString& empresaId) const;
  int contarPorChave(const QString& chaveAcesso, const QString& empresaId) const;

  // The latest registered event of each key (empty environment: both), keys in first-seen order.
  struct MapaUltimos {
    QStringList ordem;
    QMap<QString, ManifestacaoDestinatarioEventoModel> eventos;
  };
  MapaUltimos obterMapaUltimosEventos(const QString& ambiente, const QString& empresaId) const;

 private:
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
