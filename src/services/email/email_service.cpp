/*
 * Builds an e-mail message and delivers it over SMTP with libcurl. The document send and the
 * settings test each fill a Pedido and hand it to enviar, which sets up the connection, envelope,
 * headers and MIME body, runs the transfer and turns curl's outcome into a result with a text for
 * the user. The CA bundle, the time limit and the file-revealing callback live in the single
 * instance, so a change to one of them applies to later sends from both paths.
 */
#include "services/email/email_service.h"

#include "platform/confianca_tls.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace {

constexpr long kTimeoutMs = 15000;
const char* const kFalhaGenerica = "Falha ao autenticar ou conectar no servidor SMTP.";

// RFC 2047 encoded word, so accented subjects and names travel intact.
QByteArray encodedWord(const QString& text) {
  bool ascii = true;
  for (QChar c : text) {
    if (c.unicode() > 126 || c.unicode() < 32) ascii = false;
  }
  // Plain ASCII containing "=?" is encoded too, or a reader could take it for an encoded word.
  // "Olá" becomes =?UTF-8?B?T2zDoQ==?=, while "Teste" passes unchanged.
  if (ascii && !text.contains(QLatin1String("=?"))) return text.toUtf8();
  return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Header values never carry line breaks: a value cannot add headers of its own.
QString oneLine(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return out.trimmed();
}

QByteArray mailbox(const QString& name, const QString& address) {
  const QByteArray addr = "<" + oneLine(address).toUtf8() + ">";
  if (name.trimmed().isEmpty()) return addr;
  QString n = oneLine(name);
  n.remove(QLatin1Char('"'));
  return encodedWord(n) + " " + addr;
}

// Keeps the server's last error reply, which says more than curl's own text.
int lerResposta(CURL*, curl_infotype type, char* data, size_t size, void* out) {
  // Outgoing data also reaches this callback, including the login exchange; only received reply
  // lines go further.
  if (type != CURLINFO_HEADER_IN) return 0;
  const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
  // SMTP replies starting with 4 or 5 report failure. A 250 leaves the stored text alone, and a
  // later 535 replaces an earlier 4xx.
  if (line.size() >= 3 && (line[0] == '4' || line[0] == '5')) *static_cast<QByteArray*>(out) = line;
  return 0;
}

// Reporting the full size matters: curl treats any smaller count as a write error and aborts the
// transfer.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

}  // namespace

EmailService& EmailService::instance() {
  static EmailService service;
  return service;
}

// Runs once, on the first instance() call, so curl's global setup is done before any send creates
// a handle.
EmailService::EmailService() : tempoLimiteMs_(kTimeoutMs) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  revelar_ = [](const QString& path) {
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("explorer.exe"),
                            {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
    // Opens the containing folder, not the document itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
#endif
  };
}

void EmailService::setCaBundleFile(const QString& path) { caBundle_ = path; }
// Zero or a negative value restores the 15000 ms default, because curl would read 0 as no time
// limit at all.
void EmailService::setTempoLimiteMs(long ms) { tempoLimiteMs_ = ms > 0 ? ms : kTimeoutMs; }

void EmailService::setRevelarArquivo(std::function<void(const QString&)> revelar) { revelar_ = std::move(revelar); }

ResultadoEnvioEmail EmailService::enviarDocumento(const QString& arquivo, const QString& assunto,
                                                  const ConfiguracaoSmtp& c, const QString& destinatario,
                                                  const QString& corpo) {
  // An empty path, a missing file or a folder counts as no file: with SMTP configured the message
  // still goes out, just without an attachment.
  const bool existe = !arquivo.isEmpty() && QFileInfo(arquivo).isFile();
  if (!c.temSmtpConfigurado()) {
    if (existe && revelar_) {
      // Showing the file is a courtesy; an exception from the callback must not replace the "not
      // sent" result below.
      try {
        revelar_(arquivo);
      } catch (...) {
      }
    }
    return {ResultadoEnvioEmail::Situacao::NaoEnviadoSemSmtp,
            QStringLiteral("E-mail não enviado: o servidor SMTP da empresa não está configurado.")};
  }
  Pedido p;
  p.host = c.host;
  p.porta = c.porta;
  p.ssl = c.ssl;
  p.usuario = c.usuario;
  p.senha = c.senha;
  // The login doubles as the sender when none is set. The display name falls back to the
  // establishment's, and if that is blank too, mailbox writes the bare address.
  p.remetente = c.remetente.trimmed().isEmpty() ? c.usuario : c.remetente;
  p.nomeExibicao = c.nomeExibicao.trimmed().isEmpty() ? c.nomeEstabelecimento : c.nomeExibicao;
  p.copiaOculta = c.copiaOculta.trimmed();
  p.destinatario = destinatario;
  p.assunto = assunto;
  p.corpo = corpo;
  p.anexoPath = existe ? arquivo : QString();
  return enviar(p);
}

ResultadoEnvioEmail EmailService::testarConexaoSMTP(const QString& destinatario, const QString& host, int porta,
                                                    const QString& remetente, const QString& senha, bool ssl,
                                                    const QString& usuario) {
  if (host.trimmed().isEmpty() || usuario.trimmed().isEmpty()) {
    return {ResultadoEnvioEmail::Situacao::Falhou,
            QStringLiteral("Servidor SMTP e Usuário são obrigatórios para testar a conexão.")};
  }
  const QDateTime agora = QDateTime::currentDateTime();
  // The blind copy and attachment stay empty, so a test reaches only the given recipient.
  Pedido p;
  p.host = host;
  p.porta = porta;
  p.ssl = ssl;
  p.usuario = usuario;
  p.senha = senha;
  p.remetente = remetente.trimmed().isEmpty() ? usuario : remetente;
  p.nomeExibicao = QStringLiteral("Balcora");
  p.destinatario = destinatario;
  p.assunto = QStringLiteral("Teste de Envio de E-mail - Balcora");
  p.corpo = QStringLiteral("Parabéns! As configurações de envio de e-mail (SMTP) da sua empresa no sistema ") +
            QStringLiteral("Balcora") + QStringLiteral(" foram testadas e validadas com sucesso.") +
            QStringLiteral("\n\nData/Hora: ") + agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  return enviar(p);
}

ResultadoEnvioEmail EmailService::enviar(const Pedido& p) {
  CURL* curl = curl_easy_init();
  if (!curl) return {ResultadoEnvioEmail::Situacao::Falhou, QString::fromUtf8(kFalhaGenerica)};

  const QByteArray url = QStringLiteral("smtp://%1:%2").arg(p.host.trimmed()).arg(p.porta).toUtf8();
  const QByteArray user = p.usuario.toUtf8();
  const QByteArray pass = p.senha.toUtf8();
  const QByteArray from = "<" + oneLine(p.remetente).toUtf8() + ">";
  const QByteArray ca = caBundle_.toUtf8();
  // Starts empty so the fallback at the end can tell whether curl wrote a message; it must outlive
  // the handle's use.
  char erro[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, tempoLimiteMs_);
  // Keeps curl from using signals for timeouts, which is unsuitable in a multithreaded process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  QByteArray respostaServidor;
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, lerResposta);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &respostaServidor);
  // Curl calls the debug function only in verbose mode; without this the server's reply would
  // never be captured.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  // Declared outside the block so that it still exists while the transfer runs.
  ConfiancaTls::Origem confianca;
  if (p.ssl) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name, on top of the chain check above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    confianca = ConfiancaTls::preparar(curl, ca, ConfiancaTls::Pasta::doSistema);
    ConfiancaTls::usar(curl, confianca);
  }

  // the blind copy goes only into the envelope
  curl_slist* rcpt = nullptr;
  const QByteArray to = "<" + oneLine(p.destinatario).toUtf8() + ">";
  rcpt = curl_slist_append(rcpt, to.constData());
  const QByteArray bcc = "<" + oneLine(p.copiaOculta).toUtf8() + ">";
  if (!p.copiaOculta.trimmed().isEmpty()) rcpt = curl_slist_append(rcpt, bcc.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);

  curl_slist* headers = nullptr;
  const QByteArray hFrom = "From: " + mailbox(p.nomeExibicao, p.remetente);
  const QByteArray hTo = "To: " + to;
  const QByteArray hSubject = "Subject: " + encodedWord(oneLine(p.assunto));
  const QByteArray hDate = "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8();
  for (const QByteArray* h : {&hDate, &hFrom, &hTo, &hSubject}) headers = curl_slist_append(headers, h->constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* parteTexto = curl_mime_addpart(mime);
  const QByteArray corpo = p.corpo.toUtf8();
  curl_mime_data(parteTexto, corpo.constData(), static_cast<size_t>(corpo.size()));
  curl_mime_type(parteTexto, "text/plain; charset=UTF-8");
  curl_mime_encoder(parteTexto, "quoted-printable");
  const QByteArray anexo = p.anexoPath.toUtf8();
  const QByteArray anexoNome = QFileInfo(p.anexoPath).fileName().toUtf8();
  if (!p.anexoPath.isEmpty()) {
    curl_mimepart* parte = curl_mime_addpart(mime);
    // The file's content is read during the transfer, so it must stay in place until
    // curl_easy_perform returns.
    curl_mime_filedata(parte, anexo.constData());
    curl_mime_filename(parte, anexoNome.constData());
    curl_mime_encoder(parte, "base64");
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

  const CURLcode rc = curl_easy_perform(curl);
  long smtpCode = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &smtpCode);
  // The handle refers to the MIME tree and both lists without copying them, so they are freed only
  // after the transfer has ended.
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);

  if (rc == CURLE_OK) return {ResultadoEnvioEmail::Situacao::Enviado, {}};
  // From most to least specific: the server's last error reply, curl's detailed message, the
  // general text for the code, then the fixed sentence. A refused connection has no server reply,
  // so curl's message is shown.
  QString texto = QString::fromUtf8(respostaServidor).trimmed();
  if (texto.isEmpty()) texto = QString::fromUtf8(erro).trimmed();
  if (texto.isEmpty()) texto = QString::fromUtf8(curl_easy_strerror(rc));
  if (texto.isEmpty()) texto = QString::fromUtf8(kFalhaGenerica);
  Q_UNUSED(smtpCode);
  return {ResultadoEnvioEmail::Situacao::Falhou, texto};
}
