#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The public postal-code service on 127.0.0.1 with an ephemeral port, in its wire format:
// GET /ws/<8 digits>/json/ answers the address ("logradouro", "bairro", "localidade", "uf",
// "ibge"), or {"erro": true} for a code it does not know, or 400 for a malformed one. A
// code may be scripted with any status, raw body and delay (slow or non-JSON answers).
class CepTestServer {
 public:
  struct Endereco {
    QString logradouro;
    QString bairro;
    QString localidade;
    QString uf;
    QString ibge;
  };
  struct Resposta {
    int status = 200;
    QByteArray body;
    int delayMs = 0;
  };

  CepTestServer();
  ~CepTestServer();

  void start();
  void stop();
  // "http://127.0.0.1:<port>/"
  QString baseUrl() const;

  void addCep(const QString& digitos, const Endereco& endereco);
  void script(const QString& digitos, const Resposta& resposta);
  int pedidos() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
