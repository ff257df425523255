#pragma once

#include <QString>

#include <exception>
#include <optional>

// The kinds of failure of a transmission to the tax authority. The classifier never yields
// `processamentoIndeterminado`; the transmission compares a kind against it with `timeout`.
enum class TipoFalhaFiscal {
  timeout,
  dns,
  conexao,
  indisponibilidadeAutorizador,
  certificado,
  erroXsd,
  erroAssinatura,
  rejeicaoSefaz,
  respostaInvalida,
  processamentoIndeterminado,
};
// "TipoFalhaFiscal.timeout"
QString tipoFalhaFiscalTexto(TipoFalhaFiscal tipo);

struct FiscalFailureAnalysis {
  TipoFalhaFiscal tipo = TipoFalhaFiscal::respostaInvalida;
  QString mensagemTecnica;                  // the failure's own text form, unchanged
  bool permiteContingenciaSvc = false;      // an NF-e may go to the state's SVC
  bool permiteContingenciaOffline = false;  // an NFC-e may be issued offline

  // Time-out, name resolution, connection or an authoriser that cannot serve.
  bool isFalhaComunicacao() const;
};

// What a failed transmission was, and whether the document may go into contingency. Stateless.
class FiscalFailureClassifier {
 public:
  static FiscalFailureClassifier& instance();

  // `falha`: the exception raised, or the failure's text. `cstat`: the authority's status code,
  // when it answered; "999" (a failure without the authority's status) never makes a rejection.
  FiscalFailureAnalysis classificar(const std::exception& falha, int modelo, const QString& uf,
                                    const std::optional<QString>& cstat = std::nullopt) const;
  FiscalFailureAnalysis classificar(const QString& falha, int modelo, const QString& uf,
                                    const std::optional<QString>& cstat = std::nullopt) const;

  TipoFalhaFiscal _identificarTipo(const std::exception& falha, const std::optional<QString>& cstat) const;
  TipoFalhaFiscal _identificarTipo(const QString& falha, const std::optional<QString>& cstat) const;

  // The text form a failure is classified by: "FiscalException [CODE]: message" for the fiscal
  // exceptions, the message of any other.
  static QString textoDaFalha(const std::exception& falha);

 private:
  FiscalFailureClassifier() = default;
};
