#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// The central server's update API and the download site on 127.0.0.1 with an ephemeral
// port: GET /api/updates/check answers the scripted offer (or a scripted status),
// POST /api/updates/log keeps the events, GET /api/health answers the scripted status, and
// any other GET answers a published package (with or without Content-Length, or cut short)
// or 404. It also holds the publisher's test key pair and signs what it offers.
class UpdateServerStandIn {
 public:
  struct Pacote {
    int status = 200;
    QByteArray corpo;
    bool semTamanho = false;  // sent chunked, without Content-Length
    qint64 cortarEm = -1;     // announces the whole body but closes after this many bytes
  };
  struct Evento {
    QString tipo;
    QString status;
    QString detalhes;
    QString versaoAlvo;
    QString terminal;
  };

  UpdateServerStandIn();
  ~UpdateServerStandIn();

  void start();
  void stop();
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

  void definirCheck(int status, const QByteArray& corpo, int atrasoMs = 0);
  void definirSaude(int status);
  void publicar(const QString& caminho, const Pacote& pacote);

  int checks() const;
  int downloads(const QString& caminho) const;
  QStringList caminhosPedidos() const;
  QString ultimaConsulta() const;  // the query string of the last check
  QList<Evento> eventos() const;

  // Base64 of the 32-byte public key, for the program's setting.
  QString chavePublica() const;
  // Base64 of the Ed25519 signature of `texto` (UTF-8) with the test private key.
  QString assinar(const QString& texto) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
