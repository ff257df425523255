/*
 * Runs the local central server program as a child process and speaks to it over HTTP, so that a
 * test can kill it in the middle of its work and bring it back over the same state file. iniciar
 * launches the program, reads the "PORTA <n>" line from its output and keeps the number. The
 * control methods shape a JSON body or a query and hand it to controle, which throws unless the
 * answer is 200, so iniciar must have succeeded before them. The port outlives matar, which lets
 * reiniciar return to the same address.
 */
#include "doubles/central_server_processo.h"

#include "support/processo_filho.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

CentralServerProcesso::CentralServerProcesso(QString arquivoDb) : arquivo_(std::move(arquivoDb)) {}

CentralServerProcesso::~CentralServerProcesso() { matar(); }

qint64 CentralServerProcesso::pid() const { return processo_ ? processo_->processId() : 0; }

QString CentralServerProcesso::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta_); }

void CentralServerProcesso::iniciar() {
  // A second call replaces the running program: the old one has to be gone before the new one asks
  // for the same port and opens the same state file.
  matar();
  processo_ = std::make_unique<QProcess>();
  // The standard output must carry the port line alone, since it is parsed below; the standard
  // error stays apart for the exception's message.
  processo_->setProcessChannelMode(QProcess::SeparateChannels);
  QStringList args{QStringLiteral("--db"), arquivo_};
  // The first start gives no port and the program picks a free one. Later starts ask for the
  // remembered port, so clients that hold baseUrl() still reach the server.
  if (porta_ > 0) args << QStringLiteral("--porta") << QString::number(porta_);
  processo_->start(QStringLiteral(BALCORA_CENTRAL_SERVER_PROGRAMA), args);
  if (!processo_->waitForStarted(10000)) throw std::runtime_error("o servidor central local não iniciou");
  QByteArray saida;
  // a loaded machine starts a sanitized program slowly: the port comes when it comes
  const QDeadlineTimer prazo(60000);
  // The line may come in pieces, so the output is gathered in slices of up to 100 ms until a line
  // break, the deadline or the program's end.
  while (!saida.contains('\n') && !prazo.hasExpired()) {
    processo_->waitForReadyRead(100);
    saida += processo_->readAllStandardOutput();
    // A program that has ended will print no more, so the rest of the 60 seconds is not waited
    // out. Its last output was already added above.
    if (processo_->state() == QProcess::NotRunning) break;
  }
  if (!saida.startsWith("PORTA ")) {
    throw std::runtime_error("o servidor central local não informou a porta: " +
                             processo_->readAllStandardError().toStdString());
  }
  // "PORTA " has 6 characters: "PORTA 40123\n" leaves "40123\n", which is trimmed and read as
  // 40123.
  porta_ = saida.mid(6).trimmed().toInt();
}

// Without a process this does nothing, so the destructor and iniciar may call it at any time.
// porta_ keeps its value for the next start.
void CentralServerProcesso::matar() {
  if (!processo_) return;
  matarEEsperar(*processo_);
  processo_.reset();
}

void CentralServerProcesso::reiniciar() {
  matar();
  iniciar();
}

// Only "GET" is told apart, and it sends no body, so corpo is ignored there; another metodo is
// sent as a POST. An answer that is not a JSON object gives an empty map.
QVariantMap CentralServerProcesso::controle(const char* metodo, const QString& caminho,
                                            const QVariantMap& corpo) const {
  httplib::Client c("127.0.0.1", porta_);
  // a loaded machine (the whole suite at once, sanitizers) answers the log of changes slowly
  c.set_connection_timeout(10, 0);
  c.set_read_timeout(60, 0);
  c.set_write_timeout(60, 0);
  const std::string path = caminho.toStdString();
  const httplib::Result r =
      std::string(metodo) == "GET"
          ? c.Get(path)
          : c.Post(path, QJsonDocument(QJsonObject::fromVariantMap(corpo)).toJson().toStdString(), "application/json");
  // r is empty when no answer came at all (refused, cut or timed out), so it is tested before its
  // status is read.
  if (!r || r->status != 200) throw std::runtime_error("rota de controle falhou: " + path);
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().toVariantMap();
}

void CentralServerProcesso::definirFalha(const QString& rota, const Falha& f) {
  controle("POST", QStringLiteral("/__controle/falha"),
           {{QStringLiteral("rota"), rota},
            {QStringLiteral("status"), f.status},
            {QStringLiteral("corpo"), QString::fromUtf8(f.corpo)},
            {QStringLiteral("tipo"), QString::fromUtf8(f.tipo)},
            {QStringLiteral("atraso_ms"), f.atrasoMs},
            {QStringLiteral("fechar_apos_commit"), f.fecharAposCommit},
            {QStringLiteral("vezes"), f.vezes}});
}

// The three counts are set together: a 0 switches that fault off even if an earlier call had set
// it.
void CentralServerProcesso::definirFalhasPull(int repetir, int embaralhar, int cursorMenor) {
  controle("POST", QStringLiteral("/__controle/pull"),
           {{QStringLiteral("repetir"), repetir},
            {QStringLiteral("embaralhar"), embaralhar},
            {QStringLiteral("cursor_menor"), cursorMenor}});
}

void CentralServerProcesso::limparFalhas() { controle("POST", QStringLiteral("/__controle/limpar")); }

void CentralServerProcesso::definirResultado(const QString& entityId, const QString& status, const QString& erro) {
  controle(
      "POST", QStringLiteral("/__controle/resultado"),
      {{QStringLiteral("entity_id"), entityId}, {QStringLiteral("status"), status}, {QStringLiteral("error"), erro}});
}

void CentralServerProcesso::cadastrarEscritorioContabil(const QString& tenantId, const QVariantMap& escritorio) {
  controle("POST", QStringLiteral("/__controle/contabilidade"),
           {{QStringLiteral("tenant_id"), tenantId}, {QStringLiteral("office"), escritorio}});
}

QVariantList CentralServerProcesso::pedidosContabilidade() const {
  return controle("GET", QStringLiteral("/__controle/contabilidade_recebida"))
      .value(QStringLiteral("pedidos"))
      .toList();
}

void CentralServerProcesso::cadastrarEmpresa(const QVariantMap& empresa) {
  controle("POST", QStringLiteral("/__controle/empresa"), empresa);
}

// The id is percent-encoded because a "&" or "+" in it would otherwise change the query.
QVariantList CentralServerProcesso::mudancas(const QString& tenantId) const {
  return controle("GET", QStringLiteral("/__controle/mudancas?tenant_id=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(tenantId)))
      .value(QStringLiteral("mudancas"))
      .toList();
}

QVariantList CentralServerProcesso::terminais(const QString& tenantId) const {
  return controle("GET", QStringLiteral("/__controle/terminais?tenant_id=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(tenantId)))
      .value(QStringLiteral("terminais"))
      .toList();
}

QVariantList CentralServerProcesso::linhas(const QString& tenantId, const QString& entidade) const {
  return controle("GET", QStringLiteral("/__controle/linhas?tenant_id=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(tenantId)) + QStringLiteral("&entity=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(entidade)))
      .value(QStringLiteral("linhas"))
      .toList();
}

QVariantMap CentralServerProcesso::midias() const { return controle("GET", QStringLiteral("/__controle/midia")); }

void CentralServerProcesso::publicarTabelasFiscais(const QByteArray& indice, const QMap<QString, QByteArray>& arquivos,
                                                   int statusIndice) {
  QVariantMap a;
  // The files may hold bytes that are not text, so they travel as base64 inside the JSON; the
  // index goes as UTF-8 text.
  for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it)
    a.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
  controle("POST", QStringLiteral("/__controle/fiscal_tabelas"),
           {{QStringLiteral("indice"), QString::fromUtf8(indice)},
            {QStringLiteral("status_indice"), statusIndice},
            {QStringLiteral("arquivos"), a}});
}

int CentralServerProcesso::downloadsTabelasFiscais() const {
  return controle("GET", QStringLiteral("/__controle/fiscal_tabelas")).value(QStringLiteral("downloads")).toInt();
}
