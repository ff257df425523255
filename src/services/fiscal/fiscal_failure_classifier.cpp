/*
 * Turns a failed transmission, given as an exception or as text with an optional status code, into
 * a failure kind and two contingency permissions. Both `classificar` overloads settle the kind
 * through `_identificarTipo` and then hand it to `analisar`, which derives the permissions from
 * kind, document model and state. Evidence is weighed in a fixed order: two exception types first,
 * then the status code, then fragments of the message. The shared data are constant tables built
 * on first use, so calls need no lock and no order.
 */
#include "services/fiscal/fiscal_failure_classifier.h"

#include <QStringList>

#include "core/app_exception.h"
#include "services/fiscal/fiscal_exception.h"
#include "services/fiscal/sefaz_soap_client.h"

namespace {

// The fragments must be in lower case: they are searched, case-sensitively, in a message already
// lowered.
struct RegraTexto {
  TipoFalhaFiscal tipo;
  QStringList trechos;
};

// Tried in order, the first fragment found deciding. Besides the usual library texts, the
// transport's own Portuguese texts and curl's details (name resolution, refused connection).
const QList<RegraTexto>& regrasTexto() {
  // A message may fit several rules, so moving one changes results: "SSL handshake timed out" is a
  // `timeout` because that rule stands before `certificado`.
  static const QList<RegraTexto> regras = {
      {TipoFalhaFiscal::timeout, {"timeout", "timed out", "tempo limite"}},
      {TipoFalhaFiscal::dns,
       {"failed host lookup", "socketexception: no address", "dns", "could not resolve host",
        "resolver o nome do servidor"}},
      {TipoFalhaFiscal::conexao,
       {"connection refused", "conexão recusada", "network is unreachable", "connection reset", "broken pipe",
        "erro interno do servidor", "(500)", "(502)", "(503)", "failed to connect", "couldn't connect",
        "não foi possível conectar"}},
      {TipoFalhaFiscal::certificado, {"certificado", "schannel", "ssl", "handshake", "crypto"}},
      {TipoFalhaFiscal::erroXsd, {"xsd", "schema"}},
      {TipoFalhaFiscal::erroAssinatura, {"assinatura", "digestvalue", "xmldsig"}},
  };
  return regras;
}

// The authority paused its service (108, 109): it cannot serve, like an unreachable one.
bool servicoParalisado(const QString& cstat) { return cstat == QLatin1String("108") || cstat == QLatin1String("109"); }

// These codes do not settle the kind; the message text is searched instead, as when there is no
// code.
bool naoEhRejeicao(const QString& cstat) {
  return cstat == QLatin1String("100") || cstat == QLatin1String("102") || cstat == QLatin1String("135") ||
         cstat == QLatin1String("999");
}

// A code outranks the text: "539" with the text "timeout" is a rejection, while "999" or a blank
// code with the same text gives `timeout`. Text that matches no fragment ends as
// `respostaInvalida`.
TipoFalhaFiscal porCodigoOuTexto(const QString& texto, const std::optional<QString>& cstat) {
  const QString codigo = cstat.value_or(QString()).trimmed();
  if (servicoParalisado(codigo)) return TipoFalhaFiscal::indisponibilidadeAutorizador;
  if (!codigo.isEmpty() && !naoEhRejeicao(codigo)) return TipoFalhaFiscal::rejeicaoSefaz;
  const QString minusculo = texto.toLower();
  for (const RegraTexto& r : regrasTexto()) {
    for (const QString& t : r.trechos)
      if (minusculo.contains(t)) return r.tipo;
  }
  return TipoFalhaFiscal::respostaInvalida;
}

// Spaces and case are ignored, so " sp " is found; a blank or unlisted state gives false and so
// rules out SVC.
bool ufComSvc(const QString& uf) {
  static const QStringList ufs = {"AM", "BA", "CE", "GO", "MA", "MS", "MT", "PE", "PR", "RS", "AC", "AL", "AP", "DF",
                                  "ES", "MG", "PA", "PB", "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "SP", "TO"};
  return ufs.contains(uf.trimmed().toUpper());
}

FiscalFailureAnalysis analisar(TipoFalhaFiscal tipo, const QString& texto, int modelo, const QString& uf) {
  FiscalFailureAnalysis a;
  a.tipo = tipo;
  a.mensagemTecnica = texto;
  // Reads `a.tipo`, so the kind has to be set first. A `timeout` in SP permits only SVC for model
  // 55 and only offline for model 65; any other model gets neither.
  const bool comunicacao = a.isFalhaComunicacao();
  a.permiteContingenciaSvc = modelo == 55 && comunicacao && ufComSvc(uf);
  a.permiteContingenciaOffline = modelo == 65 && comunicacao;
  return a;
}

}  // namespace

QString tipoFalhaFiscalTexto(TipoFalhaFiscal tipo) {
  // This starting value serves `respostaInvalida` and any value outside the enum. The switch has
  // no default, which lets a compiler warn about an enumerator added without a name.
  const char* nome = "respostaInvalida";
  switch (tipo) {
    case TipoFalhaFiscal::timeout:
      nome = "timeout";
      break;
    case TipoFalhaFiscal::dns:
      nome = "dns";
      break;
    case TipoFalhaFiscal::conexao:
      nome = "conexao";
      break;
    case TipoFalhaFiscal::indisponibilidadeAutorizador:
      nome = "indisponibilidadeAutorizador";
      break;
    case TipoFalhaFiscal::certificado:
      nome = "certificado";
      break;
    case TipoFalhaFiscal::erroXsd:
      nome = "erroXsd";
      break;
    case TipoFalhaFiscal::erroAssinatura:
      nome = "erroAssinatura";
      break;
    case TipoFalhaFiscal::rejeicaoSefaz:
      nome = "rejeicaoSefaz";
      break;
    case TipoFalhaFiscal::respostaInvalida:
      break;
    case TipoFalhaFiscal::processamentoIndeterminado:
      nome = "processamentoIndeterminado";
      break;
  }
  return QStringLiteral("TipoFalhaFiscal.") + QString::fromLatin1(nome);
}

// Both contingency permissions depend on this test, so adding a kind here also opens contingency
// for it.
bool FiscalFailureAnalysis::isFalhaComunicacao() const {
  return tipo == TipoFalhaFiscal::timeout || tipo == TipoFalhaFiscal::dns || tipo == TipoFalhaFiscal::conexao ||
         tipo == TipoFalhaFiscal::indisponibilidadeAutorizador;
}

FiscalFailureClassifier& FiscalFailureClassifier::instance() {
  static FiscalFailureClassifier classificador;
  return classificador;
}

QString FiscalFailureClassifier::textoDaFalha(const std::exception& falha) {
  // Tested before `AppException`, so that an object that is both keeps the text form with its
  // code.
  if (const auto* f = dynamic_cast<const FiscalException*>(&falha)) return f->toString();
  if (const auto* a = dynamic_cast<const AppException*>(&falha)) return a->mensagem();
  return QString::fromUtf8(falha.what());
}

TipoFalhaFiscal FiscalFailureClassifier::_identificarTipo(const std::exception& falha,
                                                          const std::optional<QString>& cstat) const {
  // These two types decide alone, whatever the code or message says: a `SefazUnavailableException`
  // with code "539" is still `indisponibilidadeAutorizador`.
  if (dynamic_cast<const FiscalXsdException*>(&falha)) return TipoFalhaFiscal::erroXsd;
  if (dynamic_cast<const SefazUnavailableException*>(&falha)) return TipoFalhaFiscal::indisponibilidadeAutorizador;
  return porCodigoOuTexto(textoDaFalha(falha), cstat);
}

TipoFalhaFiscal FiscalFailureClassifier::_identificarTipo(const QString& falha,
                                                          const std::optional<QString>& cstat) const {
  return porCodigoOuTexto(falha, cstat);
}

FiscalFailureAnalysis FiscalFailureClassifier::classificar(const std::exception& falha, int modelo, const QString& uf,
                                                           const std::optional<QString>& cstat) const {
  // The stored message is the same text form that the fragment search uses.
  return analisar(_identificarTipo(falha, cstat), textoDaFalha(falha), modelo, uf);
}

FiscalFailureAnalysis FiscalFailureClassifier::classificar(const QString& falha, int modelo, const QString& uf,
                                                           const std::optional<QString>& cstat) const {
  return analisar(_identificarTipo(falha, cstat), falha, modelo, uf);
}
