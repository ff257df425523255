#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/tef/tef_adapter_interface.h"

// What tells the three file-exchange TEF clients apart: folders, keys, texts and labels.
struct TefArquivoPerfil {
  QString solucao;  // "PAYGO", "LINX", "TEF_EXPRESS"
  QString tag;      // "[PayGoAdapter]" ...
  QString reqPadrao;
  QString respPadrao;
  QString textoEnvio;
  QStringList chavesStatus;       // message keys of the status file, by preference
  QStringList chavesMensagemCrt;  // message keys of a refused sale's answer
  QStringList chavesAdquirente;   // acquirer name keys, by preference
  std::optional<QString> adquirentePadrao;
  QString recusaPadrao;
  QString timeoutVenda;
  QString logCnf;  // "%1" transaction id, "%2" request identifier
  QString logNnc;
  QString rotuloTerminal;  // "TEF PayGo ("
  QString modeloTerminal;
  // connection test
  QString linhaPastas, msgPermissao, dicaPermissao, linhaPastasOk, linhaLimpeza, linhaEnvio, linhaGravado,
      msgFalhaGravacao;
  std::optional<QString> dicaGravacao;
  QString linhaAguardando, msgAtivoPadrao, linhaResposta, msgSucesso, msgRecusa, dicaRecusa, linhaSemResposta,
      solucaoSemResposta, msgSemResposta, dicaSemResposta;
};

// A TEF client program on this computer driven through exchange files: the program
// publishes "IntPos.001" in the request folder; the client may keep "IntPos.Sts" in the
// response folder while it works and answers with "IntPos.001" there.
//
// A request is only published once the client has taken the one before (an unread request
// is never replaced), and a confirmation or undo counts as sent only once the client has
// taken it. One exchange at a time per process: the file names are fixed.
class TefArquivoAdapter : public TefAdapterInterface {
 public:
  static constexpr qint64 kPrazoVendaMs = 120000;
  static constexpr qint64 kPrazoCancelamentoMs = 60000;
  static constexpr qint64 kPrazoDiagnosticoMs = 8000;
  // How long a request may wait for the client to take the previous one, and a
  // confirmation for the client to take it.
  static constexpr qint64 kPrazoLeituraMs = 15000;
  static constexpr qint64 kIntervaloMs = 300;
  // How long an answer may stay without its closing line before it counts as cut short.
  static constexpr qint64 kPrazoRespostaInteiraMs = 5000;

  TefArquivoAdapter(TefArquivoPerfil perfil, PagamentoProvedorContexto contexto);

  QString solucaoNome() const override { return perfil_.solucao; }
  PagamentoTransacaoModel iniciarCobranca(const PagamentoProvedorInterface::Cobranca& cobranca,
                                          const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTerminalModel& terminal) override;
  // An attempt left without its answer takes the late answer its request got, if one came
  // (also one a run that ended left in the response folder). A confirmed transaction whose
  // cancellation went unanswered reads as approved: only a new cancellation tells.
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) override;
  bool confirmarTransacao(const PagamentoIntegracaoModel& integracao,
                          const PagamentoTransacaoModel& transacao) override;
  bool desfazerTransacao(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  Cancelamento cancelarTransacao(const PagamentoIntegracaoModel& integracao,
                                 const PagamentoTransacaoModel& transacao) override;
  QList<PagamentoTerminalModel> sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                     const QString& empresaId) override;
  TefDiagnosticResult diagnosticarConexao(const PagamentoIntegracaoModel& integracao) override;
  TefIntegrationStatus obterStatusInicial(const PagamentoIntegracaoModel& integracao) const override;

  // Pieces of the exchange, the same for the three clients.
  // "key = value" lines to a map: split at the first "=", quotes removed, trimmed; a later
  // key wins; lines without "=" or starting with it are skipped.
  static QMap<QString, QString> parsearLinhas(const QStringList& linhas);
  // 1234 -> "12,34"
  static QString valorTexto(qint64 centavos);
  // "2" credit, "11" PIX, "4" vouchers, "3" anything else.
  static QString codigoTipoPagamento(const QString& tipo);
  // Digits of the sale id; the request identifier when there is no sale id.
  static QString referenciaVenda(const std::optional<QString>& saleId, const QString& identificador);
  // Receipt lines ("029-") split at the customer-copy marker: {customer, store}.
  static std::pair<QString, QString> separarComprovante(const QStringList& linhas);
  // The answer names the request: its "001-000", and its command when "000-000" is given.
  static bool daRequisicao(const QMap<QString, QString>& mapa, const QString& comando, const QString& identificador);
  // Whole only when its last line is "999-999": the client may still be writing it, or have
  // died while writing it.
  static bool respostaInteira(const QStringList& linhas);
  // Success code with the command and the amount taken.
  static bool aprovacaoInteira(const QMap<QString, QString>& mapa);
  // "12,34" -> 1234; none when it is not a number.
  static std::optional<qint64> centavosDoTexto(const QString& texto);

 private:
  QString dirReq(const PagamentoIntegracaoModel& i) const;
  QString dirResp(const PagamentoIntegracaoModel& i) const;
  QString novoIdentificador() const;
  qint64 decorridoMs(const QDateTime& inicio) const;
  // Publishes a request once the client took the previous one; throws on failure.
  void publicar(const QString& pasta, const QStringList& linhas);
  // Waits until the client takes the request in the folder; false when it did not in time.
  bool aguardarLeitura(const QString& pasta, qint64 prazoMs);
  // Takes back a request the client has not read, so it is never acted on later; true
  // when there was one.
  bool retirarRequisicao(const QString& pasta);
  // An answer found in the folder before a new request: a whole one kept for its own request,
  // a cut one logged; the file is then removed.
  void recolherResposta(const QString& respArquivo);
  // Logs an answer to another request and keeps it for that request's undo.
  void guardarRespostaAlheia(const QMap<QString, QString>& mapa, const QStringList& linhas);
  bool enviarFinalizacao(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao,
                         bool confirmar);
  PagamentoTransacaoModel interpretarResposta(const PagamentoTransacaoModel& base, const QStringList& linhas,
                                              const QMap<QString, QString>& mapa) const;

  TefArquivoPerfil perfil_;
  PagamentoProvedorContexto ctx_;
};

class PayGoWindowsAdapter : public TefArquivoAdapter {
 public:
  explicit PayGoWindowsAdapter(PagamentoProvedorContexto contexto = {});
};

class LinxTefAdapter : public TefArquivoAdapter {
 public:
  explicit LinxTefAdapter(PagamentoProvedorContexto contexto = {});
};

class TefExpressAdapter : public TefArquivoAdapter {
 public:
  explicit TefExpressAdapter(PagamentoProvedorContexto contexto = {});
};
