#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/notificacao_model.h"

class Database;
class DatabaseExecutor;
class UsuarioModel;

// What the notifications screen narrows the list to.
struct FiltroNotificacoes {
  bool apenasLidas = false;  // unread wins when both are asked
  std::optional<NotificacaoCategoria> categoria;
  std::optional<QString> filtroTexto;
};

// The notifications of a company and each user's read state. A notification has a
// recipient row only once a user has read it; without one it is unread for that user.
// Errors of the database reach the caller.
class NotificacaoRepository {
 public:
  explicit NotificacaoRepository(std::shared_ptr<Database> database = {});

  static void criarTabelas(DatabaseExecutor& db);
  // Administrators see every category; others equipment, sales and system, plus those
  // their permissions open.
  static QStringList obterCategoriasAutorizadas(const UsuarioModel& usuario);

  // Newest first.
  QList<NotificacaoModel> listarParaUsuario(const QString& empresaId, const std::optional<QString>& filialId,
                                            const std::optional<QString>& terminalId, const UsuarioModel& usuario,
                                            int limite, bool apenasNaoLidas,
                                            const FiltroNotificacoes& filtro = {}) const;
  // "todas", "naoLidas", "lidas".
  QMap<QString, int> obterContadores(const QString& empresaId, const std::optional<QString>& filialId,
                                     const std::optional<QString>& terminalId, const UsuarioModel& usuario) const;
  int contarNaoLidas(const QString& empresaId, const std::optional<QString>& filialId,
                     const std::optional<QString>& terminalId, const UsuarioModel& usuario) const;
  void marcarComoLida(const QString& empresaId, const QString& notificacaoId, const QString& usuarioId) const;
  // At most the 500 newest unread, in one batch.
  void marcarTodasComoLidas(const QString& empresaId, const std::optional<QString>& filialId,
                            const std::optional<QString>& terminalId, const UsuarioModel& usuario) const;
  // True once the row reads back resolved (false: no such notification).
  bool marcarComoResolvida(const QString& id, const QString& resolvidoPor) const;
  // One pending row per fingerprint: a pending event is refreshed (and unread again for
  // everyone), a resolved one gets a new row. Returns the id written.
  QString inserirOuAtualizar(const NotificacaoModel& notificacao) const;

  // The database it reads: its own, else the process-wide one.
  std::shared_ptr<Database> db() const;

 private:
  std::shared_ptr<Database> database_;
};
