// The tax authority's stand-in as a program of its own, for trying the fiscal screens by hand:
// HTTPS on 127.0.0.1 answering every NF-e and CT-e service (authorisations checked against
// their totals, events registered, voidings recorded, a key's status from what it authorised).
// Writes the test CA and a company's A1 certificate to the folder named, prints
// "PORTA <n>", "CA <file>", "PFX <file> SENHA <password>", then one line per request.
//   sefaz_local --pasta <dir> --cnpj <14 digits>
// Commands on standard input, one a line:
//   rejeitar [cStat [motivo]]  the next authorisation is rejected (209 unless told)
//   atrasar [segundos]         the next authorisation is taken (and authorised) but answered only
//                              after that long (40 s unless told): later than the client waits
//   processar                  the next authorisation is answered "103 Lote recebido" with a
//                              receipt whose queries say "105 em processamento"; the key's
//                              query finds it authorised
//   pedidos                    how many requests arrived, per service
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "doubles/programa_local.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"

namespace SR = SefazRespostas;

namespace {

using ProgramaLocal::linha;

struct Estado {
  std::mutex mutex;
  std::optional<std::pair<QString, QString>> rejeitarProxima;
  int atrasarProximaMs = 0;
  bool processarProxima = false;
  QMap<QString, QByteArray> protocolos;  // authorised NF-e: key -> protNFe
  QMap<QString, int> porServico;
};

QString servicoDe(const SefazTestServer::Pedido& p) { return p.namespaceDados.section(QLatin1Char('/'), -1); }

SefazTestServer::Resposta responder(Estado& estado, const SefazTestServer::Pedido& p) {
  const QString servico = servicoDe(p);
  std::lock_guard lock(estado.mutex);
  estado.porServico[servico] += 1;
  QString resumo;
  SefazTestServer::Resposta r;
  if (servico == QLatin1String("NFeAutorizacao4")) {
    const SR::NfeEnviada n = SR::nfeDoPedido(p);
    QString cStat = QStringLiteral("100");
    QString motivo = QStringLiteral("Autorizado o uso da NF-e");
    if (estado.rejeitarProxima) {
      std::tie(cStat, motivo) = *estado.rejeitarProxima;
      estado.rejeitarProxima.reset();
    } else if (const auto t = SR::rejeicaoDosTotais(p)) {
      std::tie(cStat, motivo) = *t;
    }
    const QString nProt = QStringLiteral("1352600000%1").arg(estado.porServico[servico], 5, 10, QLatin1Char('0'));
    r = SR::protocoloDoPedido(p, cStat, motivo, cStat == QLatin1String("100") ? nProt : QString());
    if (cStat == QLatin1String("100"))
      estado.protocolos.insert(n.chave, SR::protNFe(n.chave, n.digestValue, cStat, motivo, nProt));
    resumo = n.chave + QLatin1Char(' ') + cStat + QLatin1Char(' ') + motivo + QStringLiteral(" vNF=") +
             SR::campoDoPedido(p, QStringLiteral("vNF")) + QStringLiteral(" vDesc=") +
             SR::campoDoPedido(p, QStringLiteral("vDesc"));
    if (estado.processarProxima && cStat == QLatin1String("100")) {
      // taken for asynchronous processing: the batch's answer carries a receipt, no protocol
      estado.processarProxima = false;
      r = SR::retEnviNFe(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                         QStringLiteral("3510000%1").arg(estado.porServico[servico], 8, 10, QLatin1Char('0')));
      resumo += QStringLiteral(" respondida 103");
    }
    if (estado.atrasarProximaMs > 0) {
      r.delayMs = estado.atrasarProximaMs;
      estado.atrasarProximaMs = 0;
      resumo += QStringLiteral(" respondida após %1 s").arg(r.delayMs / 1000);
    }
  } else if (servico == QLatin1String("NFeRetAutorizacao4")) {
    const QString nRec = SR::campoDoPedido(p, QStringLiteral("nRec"));
    r = SR::retConsReciNFe(QStringLiteral("105"), QStringLiteral("Lote em processamento"), nRec);
    resumo = nRec + QStringLiteral(" 105");
  } else if (servico == QLatin1String("NFeConsultaProtocolo4")) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    if (estado.protocolos.contains(chave)) {
      r = SR::retConsSitNFe(QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"), chave,
                            estado.protocolos.value(chave));
    } else {
      r = SR::retConsSitNFe(QStringLiteral("217"),
                            QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ"), chave);
    }
    resumo = chave;
  } else if (servico == QLatin1String("NFeRecepcaoEvento4")) {
    r = SR::retEnvEventoDoPedido(p);
    resumo = SR::campoDoPedido(p, QStringLiteral("chNFe")) + QLatin1Char(' ') +
             SR::campoDoPedido(p, QStringLiteral("tpEvento"));
  } else if (servico == QLatin1String("NFeInutilizacao4")) {
    r = SR::retInutNFe(QStringLiteral("102"), QStringLiteral("Inutilização de número homologado"));
    resumo = SR::campoDoPedido(p, QStringLiteral("nNFIni")) + QLatin1Char('-') +
             SR::campoDoPedido(p, QStringLiteral("nNFFin"));
  } else if (servico == QLatin1String("CTeRecepcaoSincV4")) {
    QString cStat = QStringLiteral("100");
    QString motivo = QStringLiteral("Autorizado o uso do CT-e");
    if (estado.rejeitarProxima) {
      std::tie(cStat, motivo) = *estado.rejeitarProxima;
      estado.rejeitarProxima.reset();
    }
    r = SR::autorizacaoCteDoPedido(p, cStat, motivo);
    resumo = SR::cteDoPedido(p).chave + QLatin1Char(' ') + cStat;
  } else if (servico == QLatin1String("CTeRecepcaoEventoV4")) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chCTe"));
    r = SR::retEventoCTe(QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a CT-e"), chave);
    resumo = chave;
  } else {
    // the status services and the rest: in operation
    r = SR::retConsStatServ(QStringLiteral("107"), QStringLiteral("Serviço em Operação"));
  }
  linha(QStringLiteral("PEDIDO %1 %2").arg(servico, resumo));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    ProgramaLocal::Certificados arquivos;
    if (const int falha = ProgramaLocal::prepararCertificados(argc, argv, "sefaz_local", arquivos)) return falha;
    const QString& ca = arquivos.ca;
    const QString& pfx = arquivos.pfx;
    const TestCertificates& certs = TestCertificates::instance();
    Estado estado;
    SefazTestServer servidor;
    servidor.responderDemais([&estado](const SefazTestServer::Pedido& p) { return responder(estado, p); });
    servidor.start();
    linha(QStringLiteral("PORTA %1").arg(servidor.port()));
    linha(QStringLiteral("CA ") + ca);
    linha(QStringLiteral("PFX %1 SENHA %2").arg(pfx, certs.clientPkcs12Senha));
    std::string comando;
    while (std::getline(std::cin, comando)) {
      const QStringList partes = QString::fromStdString(comando).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (partes.isEmpty()) continue;
      std::lock_guard lock(estado.mutex);
      if (partes.first() == QLatin1String("rejeitar")) {
        const QString cStat = partes.size() > 1 ? partes.at(1) : QStringLiteral("209");
        const QString motivo = partes.size() > 2 ? partes.mid(2).join(QLatin1Char(' '))
                                                 : QStringLiteral("Rejeição: IE do emitente inválida");
        estado.rejeitarProxima = std::make_pair(cStat, motivo);
        linha(QStringLiteral("PRÓXIMA REJEITADA ") + cStat);
      } else if (partes.first() == QLatin1String("atrasar")) {
        const int segundos = partes.size() > 1 ? partes.at(1).toInt() : 40;
        estado.atrasarProximaMs = (segundos > 0 ? segundos : 40) * 1000;
        linha(QStringLiteral("PRÓXIMA ATRASADA %1 s").arg(estado.atrasarProximaMs / 1000));
      } else if (partes.first() == QLatin1String("processar")) {
        estado.processarProxima = true;
        linha(QStringLiteral("PRÓXIMA EM PROCESSAMENTO (103/105)"));
      } else if (partes.first() == QLatin1String("pedidos")) {
        int total = 0;
        for (auto it = estado.porServico.cbegin(); it != estado.porServico.cend(); ++it) {
          linha(QStringLiteral("  %1 %2").arg(it.key()).arg(it.value()));
          total += it.value();
        }
        linha(QStringLiteral("PEDIDOS %1").arg(total));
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
