#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>

// The accounting office's access to the company's data on the central server: who has it,
// the invitations waiting, a new invitation and a revocation. Nothing is stored here. Every
// call is blocking (run it off the UI thread) and answers a map with "sucesso" and, as the
// call gives them, "mensagem", "active_access" and "pending_invites"; it never throws.
class ContabilidadeService {
 public:
  // Where and as whom the requests go: the terminal's server, headers and company.
  struct Contexto {
    QString baseUrl;  // the server's API address, as the settings hold it
    QList<std::pair<QByteArray, QByteArray>> cabecalhos;
    QString tenantId;
  };
  using Fonte = std::function<Contexto()>;

  // Without a source: the synchronisation engine's address, headers and company.
  explicit ContabilidadeService(Fonte fonte = {});
  static ContabilidadeService& instance();

  QVariantMap obterEstadoContabilidade() const;
  // `permissoes`: the permission keys with their values, in the order sent.
  QVariantMap convidarContador(const QString& documentoEmpresa, const QString& nomeEmpresa, const QString& criadoPor,
                               const QString& email, const QList<QPair<QString, bool>>& permissoes) const;
  QVariantMap revogarAcesso(const QString& officeId, const QString& revogadoPor) const;

  // The server root under the API address: one trailing "/api" segment dropped.
  static QString raizServidor(const QString& baseUrl);

  struct Permissao {
    const char* chave;
    const char* rotulo;
    bool padrao;
  };
  static const QList<Permissao>& permissoes();

 private:
  Fonte fonte_;
};
