// The national NFS-e service's stand-in as a program of its own, for trying the NFS-e screens by
// hand: HTTPS with a client certificate on 127.0.0.1, authorising every DPS it receives (see
// NfseNacionalTestServer). Writes the test CA and a company's A1 certificate to the folder named,
// prints "PORTA <n>", "URL <base>", "CA <file>", "PFX <file> SENHA <password>", then one line per
// request.
//   nfse_local --pasta <dir> --cnpj <14 characters>
// Commands on standard input, one a line:
//   recusar [codigo [descricao]]  the next DPS is refused (E0001 unless told)
//   cancelar <chave>              that NFS-e is answered as cancelled from now on
//   pedidos                       the requests that arrived
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "doubles/nfse_nacional_test_server.h"
#include "doubles/programa_local.h"
#include "doubles/test_certificates.h"

namespace {

using ProgramaLocal::linha;

QString campo(const QString& xml, const char* tag) {
  const auto m = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag))).match(xml);
  return m.hasMatch() ? m.captured(1) : QString();
}

struct Estado {
  std::mutex mutex;
  std::optional<std::pair<QString, QString>> recusarProxima;
  QMap<QString, QString> xmlPorChave;  // nfseXmlGZipB64 as authorised
};

}  // namespace

int main(int argc, char** argv) {
  try {
    ProgramaLocal::Certificados arquivos;
    if (const int falha = ProgramaLocal::prepararCertificados(argc, argv, "nfse_local", arquivos)) return falha;
    const QString& ca = arquivos.ca;
    const QString& pfx = arquivos.pfx;
    const TestCertificates& certs = TestCertificates::instance();
    Estado estado;
    NfseNacionalTestServer servidor;
    servidor.responder(
        QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"), [&](const NfseNacionalTestServer::Pedido& p) {
          std::optional<std::pair<QString, QString>> recusa;
          {
            std::lock_guard lock(estado.mutex);
            recusa.swap(estado.recusarProxima);
          }
          const QString resumo = QStringLiteral("cTribNac=") + campo(p.xml, "cTribNac") + QStringLiteral(" vServ=") +
                                 campo(p.xml, "vServ") + QStringLiteral(" tomador=") + campo(p.xml, "xNome");
          if (recusa) {
            NfseNacionalTestServer::Resposta r;
            r.status = 400;
            r.body =
                QJsonDocument(QJsonObject{{QStringLiteral("erros"),
                                           QJsonArray{QJsonObject{{QStringLiteral("Codigo"), recusa->first},
                                                                  {QStringLiteral("Descricao"), recusa->second}}}}})
                    .toJson(QJsonDocument::Compact);
            linha(QStringLiteral("PEDIDO POST /nfse RECUSADA ") + recusa->first + QLatin1Char(' ') + resumo);
            return r;
          }
          NfseNacionalTestServer::Resposta r = servidor.autorizar(p);
          const QString chave =
              QJsonDocument::fromJson(r.body).object().value(QStringLiteral("chaveAcesso")).toString();
          {
            std::lock_guard lock(estado.mutex);
            estado.xmlPorChave.insert(
                chave, QJsonDocument::fromJson(r.body).object().value(QStringLiteral("nfseXmlGZipB64")).toString());
          }
          linha(QStringLiteral("PEDIDO POST /nfse AUTORIZADA ") + chave + QLatin1Char(' ') + resumo);
          return r;
        });
    servidor.start();
    const QString url = servidor.baseUrl();
    linha(QStringLiteral("PORTA ") + url.section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0));
    linha(QStringLiteral("URL ") + url);
    linha(QStringLiteral("CA ") + ca);
    linha(QStringLiteral("PFX %1 SENHA %2").arg(pfx, certs.clientPkcs12Senha));
    // the other requests, as they arrive
    std::thread vigia([&servidor] {
      qsizetype vistos = 0;
      for (;;) {
        const QList<NfseNacionalTestServer::Pedido> todos = servidor.pedidos();
        for (; vistos < todos.size(); ++vistos) {
          const auto& p = todos.at(vistos);
          if (p.metodo == QLatin1String("POST") && p.path.endsWith(QLatin1String("/nfse"))) continue;
          linha(QStringLiteral("PEDIDO %1 %2").arg(p.metodo, p.path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    vigia.detach();
    std::string comando;
    while (std::getline(std::cin, comando)) {
      const QStringList partes = QString::fromStdString(comando).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (partes.isEmpty()) continue;
      if (partes.first() == QLatin1String("recusar")) {
        const QString codigo = partes.size() > 1 ? partes.at(1) : QStringLiteral("E0001");
        const QString descricao = partes.size() > 2 ? partes.mid(2).join(QLatin1Char(' '))
                                                    : QStringLiteral("Rejeição simulada pelo serviço local");
        std::lock_guard lock(estado.mutex);
        estado.recusarProxima = std::make_pair(codigo, descricao);
        linha(QStringLiteral("PRÓXIMA RECUSADA ") + codigo);
      } else if (partes.first() == QLatin1String("cancelar") && partes.size() > 1) {
        // as the authority answers a note cancelled outside the shop
        const QString chave = partes.at(1);
        QString xml;
        {
          std::lock_guard lock(estado.mutex);
          xml = estado.xmlPorChave.value(chave);
        }
        if (xml.isEmpty()) {
          linha(QStringLiteral("NFS-e DESCONHECIDA ") + chave);
          continue;
        }
        NfseNacionalTestServer::Resposta cancelada;
        cancelada.body = QJsonDocument(QJsonObject{{QStringLiteral("chaveAcesso"), chave},
                                                   {QStringLiteral("status"), QStringLiteral("CANCELADA")},
                                                   {QStringLiteral("nfseXmlGZipB64"), xml}})
                             .toJson(QJsonDocument::Compact);
        servidor.script(QStringLiteral("GET"), QStringLiteral("/SefinNacional/nfse/") + chave, cancelada);
        linha(QStringLiteral("CANCELADA ") + chave);
      } else if (partes.first() == QLatin1String("pedidos")) {
        const QList<NfseNacionalTestServer::Pedido> todos = servidor.pedidos();
        for (const auto& p : todos) linha(QStringLiteral("  %1 %2").arg(p.metodo, p.path));
        linha(QStringLiteral("PEDIDOS %1").arg(todos.size()));
      }
    }
    // standard input closed: keep answering until killed
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
