#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QProcess;

// The central server's stand-in program (central_server_local) as a child process of a test:
// started on an ephemeral port of 127.0.0.1, killed and restarted on the same port over the
// same state file, and driven through its control routes.
class CentralServerProcesso {
 public:
  struct Falha {
    int status = 0;  // answer this status with `corpo` instead of the route's work
    QByteArray corpo;
    QByteArray tipo = "text/html; charset=utf-8";
    int atrasoMs = 0;               // wait before the route's work
    bool fecharAposCommit = false;  // do the work, then close the connection unanswered
    int vezes = -1;                 // -1: until cleared
  };

  explicit CentralServerProcesso(QString arquivoDb);
  ~CentralServerProcesso();

  void iniciar();
  void matar();  // SIGKILL
  void reiniciar();
  int porta() const { return porta_; }
  qint64 pid() const;       // the running program's process id; 0 when none
  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  void definirFalha(const QString& rota, const Falha& falha);
  void limparFalhas();
  // For that many pulls each: an older page again, a shuffled page, a cursor behind the page.
  void definirFalhasPull(int repetir, int embaralhar, int cursorMenor);
  // Every change of that row gets this status and error instead of being stored; an empty status clears it.
  void definirResultado(const QString& entityId, const QString& status, const QString& erro = {});
  // {"id", "nome", "empresa_token", "dados", "filiais": [{"id", "nome", "filial_token", "dados"}]}
  void cadastrarEmpresa(const QVariantMap& empresa);
  QVariantList mudancas(const QString& tenantId) const;
  QVariantList terminais(const QString& tenantId) const;
  // The rows the change log leaves of an entity, deleted ones marked "__apagada".
  QVariantList linhas(const QString& tenantId, const QString& entidade) const;
  // {"midias": [{"caminho", "tamanho"}], "downloads": media downloads answered so far}
  QVariantMap midias() const;
  // An office with access to the tenant's data on the accountant portal.
  void cadastrarEscritorioContabil(const QString& tenantId, const QVariantMap& escritorio);
  // The accountant portal's requests so far: {"rota", "corpo" (text as received), "autorizacao", "tenant_header"}.
  QVariantList pedidosContabilidade() const;
  // The fiscal tables index (answered with that status) and the files it names (bytes as served).
  void publicarTabelasFiscais(const QByteArray& indice, const QMap<QString, QByteArray>& arquivos,
                              int statusIndice = 200);
  int downloadsTabelasFiscais() const;

 private:
  QVariantMap controle(const char* metodo, const QString& caminho, const QVariantMap& corpo = {}) const;

  QString arquivo_;
  std::unique_ptr<QProcess> processo_;
  int porta_ = 0;
};
