// The kinds of failure of a transmission and the contingency each allows.
#include <gtest/gtest.h>

#include "services/fiscal/fiscal_exception.h"
#include "services/fiscal/fiscal_failure_classifier.h"
#include "services/fiscal/sefaz_soap_client.h"

namespace {

using T = TipoFalhaFiscal;

// One row of the table: a deferred call to the classifier and what it must answer. The call is
// stored as a function because rows differ in overload, some passing an exception and others plain
// text, and in whether a status code follows the state.
struct CasoFalha {
  const char* nome;
  // The rows capture the exceptions of the test by reference, so they must run before those locals
  // go out of scope.
  std::function<FiscalFailureAnalysis()> classificar;
  T tipo;
  // In the table this is expected only for model 55, and the offline flag only for model 65; no
  // row expects both.
  bool svc;
  bool offline;
};

const FiscalFailureClassifier& cls() { return FiscalFailureClassifier::instance(); }

TEST(ClassificadorFalhasTest, KindsAndContingencyFlags) {
  // The second argument is the code that the last check of the test finds in brackets in the
  // technical message.
  const SefazUnavailableException fault(QStringLiteral("SOAP Fault retornado pela SEFAZ (SP): falha"),
                                        QStringLiteral("SOAP_FAULT"));
  // The text holds both "Connection" and "timed out", and the row expects a time-out, so the words
  // for a time-out have to be tested before those for a connection.
  const SefazTransportException tempo(
      QStringLiteral("Tempo limite de 25 s esgotado na comunicação com a SEFAZ (timeout). | Detalhe: Connection "
                     "timed out after 25001 milliseconds (curl 28)"),
      QStringLiteral("TRANSPORT_ERROR"));
  const SefazTransportException recusada(
      QStringLiteral("Não foi possível conectar ao servidor da SEFAZ. | Detalhe: Failed to connect to 127.0.0.1 "
                     "port 9 after 0 ms: Couldn't connect to server (curl 7)"),
      QStringLiteral("TRANSPORT_ERROR"));
  const SefazTransportException nome(
      QStringLiteral("Não foi possível resolver o nome do servidor da SEFAZ. | Detalhe: Could not resolve host: "
                     "nfce.fazenda.sp.gov.br (curl 6)"),
      QStringLiteral("TRANSPORT_ERROR"));
  // It carries the same TRANSPORT_ERROR code as the three above, so the code cannot tell them
  // apart. The text also speaks of a "conexão", yet the certificate must win.
  const SefazTransportException tls(
      QStringLiteral("Falha ao estabelecer a conexão segura (TLS 1.2) com a SEFAZ; o certificado digital pode ter sido "
                     "recusado pelo servidor."),
      QStringLiteral("TRANSPORT_ERROR"));
  const FiscalXsdException xsd(QStringLiteral("Elemento inesperado"));
  // Model, state and code each have a say. Code 225 turns the text "timeout" into a rejection but
  // leaves a SOAP fault unavailable, while 999 and 100 leave the decision to the text. " sp "
  // still counts as a state, and an empty state costs the NF-e its contingency but not the NFC-e.
  const QList<CasoFalha> casos = {
      {"SOAP fault, NFC-e", [&] { return cls().classificar(fault, 65, "SP"); }, T::indisponibilidadeAutorizador, false,
       true},
      {"SOAP fault with a code, still unavailable", [&] { return cls().classificar(fault, 65, "SP", "225"); },
       T::indisponibilidadeAutorizador, false, true},
      {"time-out before the connection words", [&] { return cls().classificar(tempo, 55, " sp "); }, T::timeout, true,
       false},
      {"Connection timed out", [&] { return cls().classificar("Connection timed out", 65, ""); }, T::timeout, false,
       true},
      {"refused connection of the transport", [&] { return cls().classificar(recusada, 65, "SP"); }, T::conexao, false,
       true},
      {"name resolution of the transport", [&] { return cls().classificar(nome, 55, "MG"); }, T::dns, true, false},
      {"TLS refused: the certificate", [&] { return cls().classificar(tls, 65, "SP"); }, T::certificado, false, false},
      {"schema failure", [&] { return cls().classificar(xsd, 65, "SP"); }, T::erroXsd, false, false},
      {"a rejection code wins over the text", [&] { return cls().classificar("timeout", 65, "SP", "225"); },
       T::rejeicaoSefaz, false, false},
      {"999 is never a rejection", [&] { return cls().classificar("connection refused", 65, "SP", "999"); }, T::conexao,
       false, true},
      {"100 is no rejection: the text decides", [&] { return cls().classificar("assinatura", 65, "SP", "100"); },
       T::erroAssinatura, false, false},
      {"service paused (108)", [&] { return cls().classificar("Servico Paralisado Momentaneamente", 65, "SP", "108"); },
       T::indisponibilidadeAutorizador, false, true},
      {"service paused without forecast (109), NF-e",
       [&] { return cls().classificar("Servico Paralisado sem Previsao", 55, "RS", "109"); },
       T::indisponibilidadeAutorizador, true, false},
      {"NF-e of an unlisted state", [&] { return cls().classificar("connection refused", 55, "EX"); }, T::conexao,
       false, false},
      {"NF-e without a state", [&] { return cls().classificar("connection refused", 55, ""); }, T::conexao, false,
       false},
      {"CT-e gets neither", [&] { return cls().classificar("connection refused", 57, "SP"); }, T::conexao, false,
       false},
      {"nothing known", [&] { return cls().classificar("algo estranho", 65, "SP"); }, T::respostaInvalida, false,
       false},
  };
  // The checks are non-fatal, so a wrong row does not hide the ones after it; the row's name is
  // printed with each failure.
  for (const CasoFalha& c : casos) {
    const FiscalFailureAnalysis a = c.classificar();
    // The kinds are compared by their text so that a failure prints a readable name.
    EXPECT_EQ(tipoFalhaFiscalTexto(a.tipo).toStdString(), tipoFalhaFiscalTexto(c.tipo).toStdString()) << c.nome;
    EXPECT_EQ(a.permiteContingenciaSvc, c.svc) << c.nome;
    EXPECT_EQ(a.permiteContingenciaOffline, c.offline) << c.nome;
  }
  EXPECT_EQ(cls().classificar(fault, 65, "SP").mensagemTecnica.toStdString(),
            "FiscalException [SOAP_FAULT]: SOAP Fault retornado pela SEFAZ (SP): falha");
}

}  // namespace
