/*
 * Turns a provider failure into one short Portuguese sentence for the operator. Each of the four
 * formatters tests the HTTP status in a fixed order and returns a ready text for the codes it
 * knows. Any other status goes to ouPadrao, which shows the raw error if sanitizarMensagem finds
 * something readable in it and falls back to the operation's default sentence otherwise. No call
 * depends on an earlier one, so the order of calls does not matter.
 */
#include "services/payments/pagamento_erro_helper.h"

#include <QRegularExpression>

namespace PagamentoErroHelper {

namespace {
// Other 5xx codes, such as 501, do not count as passing trouble here: they go on to the raw text
// or the default.
bool instavel(int s) { return s == 500 || s == 502 || s == 503 || s == 504; }
// Matches part of the name and ignores case, so a longer label such as "Stone / Ton" counts too.
bool ehStone(const QString& provedor) { return provedor.contains(QLatin1String("stone"), Qt::CaseInsensitive); }
// The provider's own words win over padrao when they survive the clean-up: "Cartão vencido" is
// shown as it is, while a JSON body or a blank text gives padrao.
QString ouPadrao(const std::optional<QString>& raw, const QString& padrao) {
  const auto m = sanitizarMensagem(raw);
  return m && !m->isEmpty() ? *m : padrao;
}
}  // namespace

// Works by elimination: blank and technical texts give none, a text that names an HTTP failure is
// replaced by a sentence for its code, and what is left is returned trimmed. None tells the caller
// to use its own default.
std::optional<QString> sanitizarMensagem(const std::optional<QString>& raw) {
  if (!raw) return std::nullopt;
  QString t = raw->trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Tested at the start of the trimmed text and with case: a message that merely contains a brace
  // further on is kept.
  for (const char* tecnico : {"{", "[", "Exception:", "ClientException"})
    if (t.startsWith(QLatin1String(tecnico))) return std::nullopt;
  // Static, so the expression is compiled on the first call and reused. "HTTP 503" and "http503"
  // match by the number, "Erro HTTP" matches without one.
  static const QRegularExpression http(QStringLiteral("HTTP\\s*\\d+|(respondeu|Falha|Erro)\\s*HTTP"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (http.match(t).hasMatch()) {
    if (t.contains(QLatin1String("401")))
      return QStringLiteral("Credenciais inválidas ou expiradas. Verifique os dados no cadastro.");
    if (t.contains(QLatin1String("403")))
      return QStringLiteral("Acesso não autorizado. Verifique as permissões da conta no portal do desenvolvedor.");
    if (t.contains(QLatin1String("404"))) return QStringLiteral("Recurso ou serviço não encontrado no provedor.");
    if (t.contains(QLatin1String("408"))) return QStringLiteral("Tempo limite de comunicação esgotado.");
    for (const char* c : {"500", "502", "503", "504"})
      if (t.contains(QLatin1String(c))) return QStringLiteral("Servidores do provedor temporariamente indisponíveis.");
    // An HTTP failure with a code not listed above, such as "HTTP 418", still gets a plain
    // sentence, so its technical text does not reach the screen.
    return QStringLiteral("Não foi possível concluir a operação com o provedor.");
  }
  // A message cut before its detail keeps its separator: "Falha ao conectar:" becomes "Falha ao
  // conectar". One character is taken off, and a text that was just ":" ends empty and gives none.
  if (t.endsWith(QLatin1Char(':')) || t.endsWith(QLatin1Char('-'))) t = t.chopped(1).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

QString formatarErroSincronizacao(int s, const QString& provedor, const std::optional<QString>& rawError) {
  if (s == 401)
    return QStringLiteral("Credenciais não autorizadas para listar maquininhas. Verifique os dados de acesso.");
  if (s == 403) {
    if (ehStone(provedor))
      return QStringLiteral("Sua afiliação na Stone não possui permissão para listar maquininhas vinculadas.");
    return QStringLiteral(
        "Sua aplicação no Mercado Pago não possui permissão para gerenciar terminais Point. "
        "Verifique as permissões no painel de desenvolvedores.");
  }
  if (s == 404) return QStringLiteral("Nenhum terminal ou serviço encontrado no provedor para os dados informados.");
  if (s == 408)
    return QStringLiteral("Tempo limite esgotado ao buscar maquininhas no %1. Verifique sua conexão com a internet.")
        .arg(provedor);
  if (instavel(s))
    return QStringLiteral(
        "Os servidores do provedor estão temporariamente instáveis. Tente sincronizar novamente em instantes.");
  return ouPadrao(
      rawError,
      QStringLiteral("Não foi possível sincronizar os terminais do %1. Verifique suas credenciais.").arg(provedor));
}

// A 400 and a 422 both mean that the provider refused the order's data, so they share one text;
// resposta is read just for statuses without a text of their own.
QString formatarErroCobranca(int s, const std::optional<QString>& resposta) {
  if (s == 400 || s == 422)
    return QStringLiteral("Valor ou dados do pedido rejeitados pelo terminal. Verifique os dados da venda.");
  if (s == 401) return QStringLiteral("Credenciais não autorizadas para emitir cobrança. Verifique a integração.");
  if (s == 403)
    return QStringLiteral("Operação não permitida. Verifique os limites e permissões da sua conta no provedor.");
  if (s == 404) return QStringLiteral("Terminal não encontrado ou não está disponível para receber cobranças.");
  if (s == 408)
    return QStringLiteral(
        "Tempo limite esgotado ao enviar pedido para o terminal. Verifique se o aparelho está "
        "ligado e conectado à internet.");
  if (instavel(s)) return QStringLiteral("Serviço do provedor temporariamente instável. Tente novamente.");
  return ouPadrao(resposta, QStringLiteral("Não foi possível enviar a cobrança ao terminal. Tente novamente."));
}

QString formatarErroConexao(std::optional<int> status, const QString& provedor, bool isTimeout,
                            const std::optional<QString>& rawError) {
  // With no answer there is no status: -1 equals none of the codes below, so without a timeout the
  // call ends in ouPadrao with the raw error.
  const int s = status.value_or(-1);
  // The timeout flag comes before the codes and wins over them: a call with isTimeout and status
  // 401 still reports the time limit.
  if (isTimeout || s == 408)
    return QStringLiteral("Tempo limite esgotado ao conectar com %1. Verifique sua conexão com a internet.")
        .arg(provedor);
  if (s == 400 || s == 422)
    return QStringLiteral("Dados recusados pelo provedor. Verifique as configurações informadas.");
  if (s == 401) {
    if (ehStone(provedor))
      return QStringLiteral("Credenciais inválidas ou não autorizadas. Verifique a Secret Key informada.");
    return QStringLiteral("Credenciais inválidas ou não autorizadas. Verifique o Access Token informado.");
  }
  if (s == 403) {
    if (ehStone(provedor))
      return QStringLiteral("Acesso não autorizado. Verifique as permissões da sua afiliação na Stone.");
    return QStringLiteral(
        "Acesso não autorizado. Verifique as permissões da sua aplicação no Mercado Pago Developers.");
  }
  if (s == 404)
    return QStringLiteral("Serviço não localizado no provedor. Verifique as credenciais e o ambiente selecionado.");
  if (instavel(s))
    return QStringLiteral(
        "Os servidores do provedor estão temporariamente instáveis. Tente novamente em alguns instantes.");
  return ouPadrao(
      rawError,
      QStringLiteral("Não foi possível conectar ao %1. Verifique as credenciais e sua conexão.").arg(provedor));
}

QString formatarErroEstorno(int s, const QString& provedor, const std::optional<QString>& resposta) {
  if (s == 400 || s == 422)
    return QStringLiteral("O provedor não aceitou a solicitação de estorno para esta transação.");
  if (s == 401 || s == 403)
    return QStringLiteral("Sem permissão para estornar transações. Verifique as credenciais no provedor.");
  if (s == 404) return QStringLiteral("Transação não encontrada para realizar o estorno.");
  // After a 408 nobody knows whether the refund was made, so the text sends the operator to the
  // transaction's status and does not suggest asking again.
  if (s == 408) return QStringLiteral("Tempo limite esgotado ao solicitar estorno. Verifique o status da transação.");
  if (instavel(s))
    return QStringLiteral("Servidor do provedor instável durante o estorno. Tente novamente mais tarde.");
  return ouPadrao(resposta, QStringLiteral("Não foi possível concluir o estorno no %1.").arg(provedor));
}

}  // namespace PagamentoErroHelper
