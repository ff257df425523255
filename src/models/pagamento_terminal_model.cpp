/*
 * Converts a card machine between its `payment_terminals` row and a value object, and decides
 * which payment types it takes. fromMap builds the object through the constructor, which supplies
 * a new id and the defaults, and then lays the row's values over them; toMap writes the same
 * columns back, so a key renamed in one must be renamed in the other. The operating mode is held
 * as text, and the mode checks compare that text directly instead of parsing it into the enum.
 * copyWith returns a changed copy and leaves its source as it was.
 */
#include "models/pagamento_terminal_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "models/pagamento_integracao_model.h"
#include "models/tipo_forma_pagamento.h"

namespace {
constexpr const char* kRegistroTerminal = "terminal de pagamento";
// Indexed by the enum's numeric value in nome, so the order must follow ModoOperacaoTerminal:
// STANDALONE is 1 and takes the second name.
constexpr const char* kModosTerminal[] = {"PDV", "STANDALONE", "UNDEFINED"};
}  // namespace

namespace ModoOperacaoTerminalTexto {
QString nome(ModoOperacaoTerminal m) { return QString::fromLatin1(kModosTerminal[static_cast<int>(m)]); }
QString textoCompleto(ModoOperacaoTerminal m) { return QStringLiteral("ModoOperacaoTerminal.") + nome(m); }
// Only the bare name matches: " pdv " gives PDV, while the prefixed form from textoCompleto gives
// UNDEFINED.
ModoOperacaoTerminal deTexto(const QString& texto) {
  const QString t = texto.trimmed().toUpper();
  if (t == QLatin1String("PDV")) return ModoOperacaoTerminal::PDV;
  if (t == QLatin1String("STANDALONE")) return ModoOperacaoTerminal::STANDALONE;
  return ModoOperacaoTerminal::UNDEFINED;
}
}  // namespace ModoOperacaoTerminalTexto

// The external id comes before the display name and both are QString, so swapped arguments would
// still compile. Members not listed here keep the defaults declared in the struct.
PagamentoTerminalModel::PagamentoTerminalModel(QString empresa, PaymentProviderType p, QString externo, QString nome)
    : id(UuidUtil::v7()),
      empresaId(std::move(empresa)),
      provider(p),
      apelido(std::move(nome)),
      terminalIdExterno(std::move(externo)) {}

QStringList PagamentoTerminalModel::capacidadesPadrao() {
  return {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX"), QStringLiteral("VOUCHER")};
}

PagamentoTerminalModel PagamentoTerminalModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  PagamentoTerminalModel r(texto(valor(m, "empresa_id")).value_or(QString()),
                           PaymentProviderTypeTexto::deTexto(valor(m, "provider")),
                           texto(valor(m, "terminal_id_externo")).value_or(QString()),
                           texto(valor(m, "apelido")).value_or(QStringLiteral("Terminal")));
  // The constructor has already generated an id; a stored one replaces it only when not empty, so
  // a row without an id gets a different one at each read.
  if (auto id = texto(valor(m, "id")); id && !id->isEmpty()) r.id = *id;
  r.integrationId = texto(valor(m, "integration_id"));
  r.serialNumber = texto(valor(m, "serial_number"));
  r.modelo = texto(valor(m, "modelo"));
  r.statusConexao = texto(valor(m, "status_conexao")).value_or(QStringLiteral("ONLINE"));
  r.caixaPadraoId = texto(valor(m, "caixa_padrao_id"));
  r.ativo = PagamentoLeitura::chave(valor(m, "ativo"), "ativo", kRegistroTerminal);
  // Despite the column's name the value is comma-separated words, not JSON, matching the join in
  // toMap. An empty text reads back as the four default capabilities.
  r.capacidades = PagamentoLeitura::listaPalavras(valor(m, "capacidades_json"), capacidadesPadrao());
  r.operatingMode = texto(valor(m, "operating_mode"));
  r.storeId = texto(valor(m, "store_id"));
  r.posId = texto(valor(m, "pos_id"));
  // Converts each stored instant to local time; an absent column stays empty. For criado_em,
  // absence leaves the creation time at the moment of the read.
  auto data = [&](const char* coluna) -> std::optional<QDateTime> {
    if (auto d = dataHora(valor(m, coluna), coluna, kRegistroTerminal)) return d->toLocalTime();
    return std::nullopt;
  };
  r.modoUltimaConsulta = data("modo_ultima_consulta");
  r.ultimaVerificacao = data("ultima_verificacao");
  if (auto d = data("criado_em")) r.criadoEm = *d;
  r.atualizadoEm = data("atualizado_em");
  return r;
}

QVariantMap PagamentoTerminalModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("integration_id"), ouNulo(integrationId)},
          {QStringLiteral("provider"), PaymentProviderTypeTexto::nome(provider)},
          {QStringLiteral("apelido"), apelido},
          {QStringLiteral("terminal_id_externo"), terminalIdExterno},
          {QStringLiteral("serial_number"), ouNulo(serialNumber)},
          {QStringLiteral("modelo"), ouNulo(modelo)},
          {QStringLiteral("status_conexao"), statusConexao},
          {QStringLiteral("caixa_padrao_id"), ouNulo(caixaPadraoId)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("capacidades_json"), capacidades.join(QLatin1Char(','))},
          {QStringLiteral("operating_mode"), ouNulo(operatingMode)},
          {QStringLiteral("store_id"), ouNulo(storeId)},
          {QStringLiteral("pos_id"), ouNulo(posId)},
          {QStringLiteral("modo_ultima_consulta"), ouNulo(modoUltimaConsulta)},
          {QStringLiteral("ultima_verificacao"), ouNulo(ultimaVerificacao)},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), ouNulo(atualizadoEm)}};
}

// Since an absent field means "keep", an optional member can be replaced here but not returned to
// null. The update time moves even when nothing else is given.
PagamentoTerminalModel PagamentoTerminalModel::copyWith(const Alteracoes& a) const {
  PagamentoTerminalModel c = *this;
  if (a.id) c.id = *a.id;
  if (a.caixaPadraoId) c.caixaPadraoId = a.caixaPadraoId;
  if (a.ativo) c.ativo = *a.ativo;
  if (a.operatingMode) c.operatingMode = a.operatingMode;
  if (a.storeId) c.storeId = a.storeId;
  if (a.posId) c.posId = a.posId;
  if (a.modoUltimaConsulta) c.modoUltimaConsulta = a.modoUltimaConsulta;
  if (a.ultimaVerificacao) c.ultimaVerificacao = a.ultimaVerificacao;
  c.atualizadoEm = a.atualizadoEm.value_or(QDateTime::currentDateTime());
  return c;
}

// Refusals come first, so a capability word such as CHEQUE in the list cannot let that type
// through. After that one matching capability is enough; an empty list takes nothing.
bool PagamentoTerminalModel::suporta(const QString& tipoBruto) const {
  const QString tipo = tipoBruto.trimmed().toUpper();
  // These words are searched for anywhere in the type, so "CREDITO_LOJA" is refused for containing
  // LOJA. The list below needs the whole word instead.
  if (TipoFormaPagamento::isCrediarioOuFiado(tipo) || TipoFormaPagamento::isDinheiroFisico(tipo) ||
      tipo.contains(QLatin1String("FIADO")) || tipo.contains(QLatin1String("LOJA")) ||
      tipo.contains(QLatin1String("CREDIARIO")))
    return false;
  for (const char* recusado : {"CHEQUE", "BOLETO", "OUTRO", "OUTROS"})
    if (tipo == QLatin1String(recusado)) return false;
  auto um = [&](std::initializer_list<const char*> tipos) {
    for (const char* t : tipos)
      if (tipo == QLatin1String(t)) return true;
    return false;
  };
  // Each known capability accepts its own aliases: with CREDITO listed, " credit_card " becomes
  // "CREDIT_CARD" and is accepted. With VOUCHER or VALE, "VALE_REFEICAO" passes because it
  // contains REFEI.
  for (const QString& bruta : capacidades) {
    const QString cap = bruta.trimmed().toUpper();
    if (cap == QLatin1String("CREDITO")) {
      if (um({"CREDITO", "CARTAO_CREDITO", "CREDIT_CARD", "CREDIT"})) return true;
    } else if (cap == QLatin1String("DEBITO")) {
      if (um({"DEBITO", "CARTAO_DEBITO", "DEBIT_CARD", "DEBIT"})) return true;
    } else if (cap == QLatin1String("PIX")) {
      if (tipo == QLatin1String("PIX")) return true;
    } else if (cap == QLatin1String("VOUCHER") || cap == QLatin1String("VALE")) {
      if (um({"VOUCHER", "VALE"}) || tipo.contains(QLatin1String("ALIMENTA")) || tipo.contains(QLatin1String("REFEI")))
        return true;
    } else if (cap == tipo) {
      return true;
    }
  }
  return false;
}

// Compared exactly, without trimming or changing case, so "online" does not count as online.
bool PagamentoTerminalModel::isOnline() const {
  return statusConexao == QLatin1String("ONLINE") || statusConexao == QLatin1String("ATIVO");
}
bool PagamentoTerminalModel::isStandaloneMode() const {
  return operatingMode.value_or(QString()).toUpper() == QLatin1String("STANDALONE");
}
// An absent mode becomes the empty text and is neither standalone nor undefined; only the stored
// word UNDEFINED, in any letter case, answers true here.
bool PagamentoTerminalModel::isUndefinedMode() const {
  return operatingMode.value_or(QString()).toUpper() == QLatin1String("UNDEFINED");
}
