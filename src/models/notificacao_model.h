#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// What a notification is about; who may see it follows from it.
enum class NotificacaoCategoria { fiscal, financeiro, estoque, equipamentos, vendas, sistema };
enum class NotificacaoPrioridade { baixa, media, alta, critica };
enum class NotificacaoStatusResolucao { pendente, resolvida, arquivada };

namespace NotificacaoEnums {
// Stored names, lower case.
QString nome(NotificacaoCategoria c);
QString nome(NotificacaoPrioridade p);
QString nome(NotificacaoStatusResolucao s);
// Case-insensitive; null or unknown text gives the default (sistema, media, pendente).
NotificacaoCategoria categoriaFromString(const std::optional<QString>& texto);
NotificacaoPrioridade prioridadeFromString(const std::optional<QString>& texto);
NotificacaoStatusResolucao statusFromString(const std::optional<QString>& texto);
// "NotificacaoCategoria.fiscal" style.
QString textoDe(NotificacaoCategoria c);
}  // namespace NotificacaoEnums

// One in-app notification, with the read state of the user it was listed for.
struct NotificacaoModel {
  QString id;
  QString empresaId;
  std::optional<QString> filialId;
  std::optional<QString> terminalId;
  NotificacaoCategoria categoria = NotificacaoCategoria::sistema;
  QString tipo = QStringLiteral("info");
  QString titulo;
  QString mensagem;
  NotificacaoPrioridade prioridade = NotificacaoPrioridade::media;
  QString origem = QStringLiteral("Sistema");
  std::optional<QString> registroReferenciaId;
  std::optional<QString> registroReferenciaTipo;
  std::optional<QString> acaoRota;
  std::optional<QVariantMap> acaoParametros;
  std::optional<QString> acaoLabel;
  std::optional<QVariantMap> contexto;
  std::optional<QString> eventFingerprint;
  NotificacaoStatusResolucao statusResolucao = NotificacaoStatusResolucao::pendente;
  std::optional<QDateTime> resolvidoEm;
  std::optional<QString> resolvidoPor;
  std::optional<QDateTime> expiraEm;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();
  bool lida = false;
  std::optional<QDateTime> lidaEm;
  bool arquivada = false;

  // A row of `notificacoes`, optionally joined with the user's recipient row (dest_*).
  static NotificacaoModel fromMap(const QVariantMap& row);
  // The columns of `notificacoes` from `id` to `atualizado_em`.
  QVariantMap toMap() const;

  struct Alteracoes {
    std::optional<QString> id;
    std::optional<bool> lida;
    std::optional<QDateTime> lidaEm;
    std::optional<QDateTime> resolvidoEm;
    std::optional<NotificacaoStatusResolucao> statusResolucao;
  };
  NotificacaoModel copyWith(const Alteracoes& a) const;
};
