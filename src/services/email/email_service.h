#pragma once

#include <QString>

#include <functional>

// The company's SMTP settings as the settings store gives them at each send.
struct ConfiguracaoSmtp {
  QString host;
  int porta = 587;
  QString usuario;
  QString senha;
  bool ssl = true;  // STARTTLS required
  QString remetente;
  QString nomeExibicao;
  QString copiaOculta;
  QString nomeEstabelecimento;

  bool temSmtpConfigurado() const { return !host.trimmed().isEmpty() && !usuario.trimmed().isEmpty(); }
};

// What a send request ended in. "Not sent" is not a success: the caller says so.
struct ResultadoEnvioEmail {
  enum class Situacao { Enviado, NaoEnviadoSemSmtp, Falhou };
  Situacao situacao = Situacao::Falhou;
  QString mensagem;  // the failure text, or what the user should do when nothing was sent
  bool enviado() const { return situacao == Situacao::Enviado; }
};

// Sends e-mail only through the SMTP server the company configured. Values stay in
// memory; nothing of a request is ever written to disk, a command line or a log.
// Blocking: call from a worker thread.
class EmailService {
 public:
  static EmailService& instance();

  // Sends a document (the file is attached when it exists). Without a configured server
  // nothing is sent: the file is shown in the file manager and the result says so.
  ResultadoEnvioEmail enviarDocumento(const QString& arquivo, const QString& assunto, const ConfiguracaoSmtp& config,
                                      const QString& destinatario, const QString& corpo);

  // Sends the test message of the company settings screen.
  ResultadoEnvioEmail testarConexaoSMTP(const QString& destinatario, const QString& host, int porta,
                                        const QString& remetente, const QString& senha, bool ssl,
                                        const QString& usuario);

  struct Pedido {
    QString host;
    int porta = 587;
    bool ssl = true;
    QString usuario;
    QString senha;
    QString remetente;
    QString nomeExibicao;
    QString destinatario;
    QString copiaOculta;
    QString assunto;
    QString corpo;
    QString anexoPath;
  };
  // The common send.
  ResultadoEnvioEmail enviar(const Pedido& pedido);

  // The CA bundle that verifies the server (tests use a throw-away CA); empty: the system's.
  void setCaBundleFile(const QString& path);
  // Shows a file in the platform's file manager (the fallback without SMTP).
  void setRevelarArquivo(std::function<void(const QString&)> revelar);
  // How long one send may take (15 s); a test of a silent server need not wait that long.
  void setTempoLimiteMs(long ms);

 private:
  EmailService();
  QString caBundle_;
  std::function<void(const QString&)> revelar_;
  long tempoLimiteMs_;
};
