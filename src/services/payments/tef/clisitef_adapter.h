#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/tef/tef_adapter_interface.h"

class BibliotecaDinamica;

// The CliSiTef client library driven in-process: loaded at run time at the first operation
// that needs it and kept loaded; a sale is the library's interactive dialogue (start,
// continue until it ends), settled later by a confirmation or an undo. A missing or
// unbindable library is reported (TEF unavailable), never a crash. One dialogue at a time:
// the library keeps the state of the one under way.
class CliSiTefAdapter : public TefAdapterInterface {
 public:
  // `candidatos`: the library files to try in order; empty: the usual install places.
  explicit CliSiTefAdapter(PagamentoProvedorContexto contexto = {}, QStringList candidatos = {});
  ~CliSiTefAdapter() override;

  static QStringList candidatosPadrao();

  QString solucaoNome() const override { return QStringLiteral("SITEF"); }
  PagamentoTransacaoModel iniciarCobranca(const PagamentoProvedorInterface::Cobranca& cobranca,
                                          const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTerminalModel& terminal) override;
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel&,
                                          const PagamentoTransacaoModel& transacao) override {
    return transacao;
  }
  bool confirmarTransacao(const PagamentoIntegracaoModel& integracao,
                          const PagamentoTransacaoModel& transacao) override;
  bool desfazerTransacao(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  Cancelamento cancelarTransacao(const PagamentoIntegracaoModel& integracao,
                                 const PagamentoTransacaoModel& transacao) override;
  QList<PagamentoTerminalModel> sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                     const QString& empresaId) override;
  TefDiagnosticResult diagnosticarConexao(const PagamentoIntegracaoModel& integracao) override;
  TefIntegrationStatus obterStatusInicial(const PagamentoIntegracaoModel& integracao) const override;

  bool bibliotecaCarregada() const;
  std::optional<QString> caminhoBiblioteca() const;

  // 3 credit, 110 PIX, 4 vouchers, 2 anything else.
  static int codigoFuncao(const QString& tipo);
  // 2599 -> "25.99"
  static QString valorTexto(qint64 centavos);

 private:
  struct Funcoes;
  void carregarBiblioteca() const;
  bool finalizar(const PagamentoTransacaoModel& transacao, bool confirmar);
  QString cupomPadrao() const;
  QString parametrosAdicionais(const PagamentoIntegracaoModel& integracao, bool aparar) const;

  PagamentoProvedorContexto ctx_;
  QStringList candidatos_;
  mutable std::recursive_mutex mutex_;
  mutable std::unique_ptr<BibliotecaDinamica> biblioteca_;
  mutable bool bibliotecaCarregada_ = false;
  mutable std::optional<QString> erroCarregamento_;
  mutable std::optional<QString> caminhoBiblioteca_;
  mutable std::unique_ptr<Funcoes> funcoes_;
};
