#include "services/fiscal/fiscal_message_resolver.h"

FiscalResolvedMessage FiscalMessageResolver::resolve(const FiscalMessageContext& c) {
  FiscalResolvedMessage m;
  const bool comunicacao = c.codigoResultado == QStringLiteral("ERRO_COMUNICACAO");
  // nothing was sent: the emission is not available here, which is no rejection
  const bool indisponivel = c.codigoResultado == QStringLiteral("INDISPONIVEL");
  if (indisponivel) {
    m.title = QStringLiteral("%1 indisponível").arg(c.tipoDocumento);
    m.explanation = c.mensagemSefaz.isEmpty()
                        ? QStringLiteral("A emissão da %1 não está disponível neste terminal.").arg(c.tipoDocumento)
                        : c.mensagemSefaz;
    m.consequence = QStringLiteral("A venda está registrada sem documento fiscal; nada foi enviado à SEFAZ.");
    m.nextStepsHeading = QStringLiteral("O que fazer");
    m.nextSteps = QStringLiteral(
                      "Nenhuma correção é necessária nesta venda. A %1 poderá ser emitida pelo histórico "
                      "de vendas quando a emissão estiver disponível.")
                      .arg(c.tipoDocumento);
  } else if (comunicacao) {
    m.title = QStringLiteral("Falha de comunicação com a SEFAZ");
    m.explanation = QStringLiteral("Não foi possível falar com o serviço de autorização da %1.").arg(c.tipoDocumento);
    m.consequence = QStringLiteral("A venda está registrada; o documento fiscal ainda não foi autorizado.");
    m.nextStepsHeading = QStringLiteral("O que fazer");
    m.nextSteps = QStringLiteral("Verifique a conexão com a internet e tente novamente.");
  } else {
    m.title = QStringLiteral("%1 não autorizada").arg(c.tipoDocumento);
    m.explanation = c.mensagemSefaz.isEmpty() ? QStringLiteral("A SEFAZ não autorizou o documento.") : c.mensagemSefaz;
    m.consequence = QStringLiteral("A venda está registrada; o documento fiscal ficou pendente.");
    m.nextStepsHeading = QStringLiteral("O que fazer");
    m.nextSteps =
        QStringLiteral("Corrija o motivo indicado e reenvie a %1 pelo histórico de vendas.").arg(c.tipoDocumento);
  }
  m.technicalDetails << qMakePair(QStringLiteral("Operação"), c.operacao);
  if (!c.codigoResultado.isEmpty()) m.technicalDetails << qMakePair(QStringLiteral("Código"), c.codigoResultado);
  if (!c.mensagemSefaz.isEmpty()) m.technicalDetails << qMakePair(QStringLiteral("Mensagem SEFAZ"), c.mensagemSefaz);
  if (!c.numeroDocumento.isEmpty()) m.technicalDetails << qMakePair(QStringLiteral("Número"), c.numeroDocumento);
  m.technicalDetails << qMakePair(QStringLiteral("Modelo"), c.modelo);
  if (c.chaveAcesso && !c.chaveAcesso->isEmpty())
    m.technicalDetails << qMakePair(QStringLiteral("Chave de acesso"), *c.chaveAcesso);
  if (c.protocolo && !c.protocolo->isEmpty())
    m.technicalDetails << qMakePair(QStringLiteral("Protocolo"), *c.protocolo);
  if (!c.ambiente.isEmpty()) m.technicalDetails << qMakePair(QStringLiteral("Ambiente"), c.ambiente);
  if (c.detalheTecnico) m.technicalDetails << qMakePair(QStringLiteral("Detalhe técnico"), *c.detalheTecnico);
  m.primaryAction = FiscalAction{QStringLiteral("Entendido"), {}, false, {}};
  if (comunicacao && c.acaoRetry)
    m.secondaryAction = FiscalAction{QStringLiteral("Tentar novamente"), c.acaoRetry, true, QStringLiteral("refresh")};
  return m;
}
