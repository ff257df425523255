#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/etiqueta_modelo_model.h"

class Clock;
class Database;
class DatabaseExecutor;
class OutboxPort;

// Label templates with their elements. Saving rewrites a template's element rows (their
// list order becomes the paint order) in one transaction with the outbox entries; removal
// is soft and refused for the built-in templates. Outbox entities are the synchronisation
// names ("etiqueta_modelos", "etiqueta_modelo_elementos"), not the table names.
class EtiquetaModeloRepository {
 public:
  // Over a given database (the process-wide one when null) and clock (the system's when null).
  explicit EtiquetaModeloRepository(OutboxPort& outbox, std::shared_ptr<Database> database = {},
                                    const Clock* clock = nullptr);

  // The live templates, default first, then the built-in ones, then by name; a missing
  // built-in template is seeded first (once per database and process).
  QList<EtiquetaModeloModel> listarModelos() const;
  // Any state, removed included.
  std::optional<EtiquetaModeloModel> obterModeloPorId(const QString& id) const;
  // The template with its elements as stored. Throws AppException; nothing half-saved.
  EtiquetaModeloModel salvarModelo(const EtiquetaModeloModel& modelo) const;
  EtiquetaModeloModel duplicarModelo(const QString& id, const QString& novoNome) const;
  // false when no template has that id; throws AppException for a built-in one. The
  // remover is the session's user.
  bool softDeleteModelo(const QString& id) const;

  static QList<EtiquetaElementoModel> _obterElementosPorTemplateId(DatabaseExecutor& ex, const QString& templateId);

  static inline const QString kEntidadeModelos = QStringLiteral("etiqueta_modelos");
  static inline const QString kEntidadeElementos = QStringLiteral("etiqueta_modelo_elementos");

 private:
  std::shared_ptr<Database> db() const;
  QString agora() const;

  OutboxPort& outbox_;
  std::shared_ptr<Database> database_;
  const Clock* clock_;
};

// Who the session says is working: the user's id, else the context's name.
QString etiquetaUsuarioAtual();
