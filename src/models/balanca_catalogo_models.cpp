#include "models/balanca_catalogo_models.h"

namespace {

std::optional<QString> textoOpcionalBalanca(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

int inteiroOuBalanca(const QVariant& v, int padrao) {
  bool ok = false;
  const int n = v.toInt(&ok);
  return (v.isValid() && !v.isNull() && ok) ? n : padrao;
}

std::optional<QDateTime> dataOpcionalBalanca(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  const QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  if (!d.isValid()) return std::nullopt;
  return d;
}

QVariant nuloBalanca(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

StatusCompatibilidadeBalanca statusCompatibilidadeBalancaFromString(const QString& texto) {
  const QString t = texto.trimmed().toUpper().remove(QLatin1Char('_'));
  if (t == QLatin1String("PROTOCOLOIMPLEMENTADO")) return StatusCompatibilidadeBalanca::protocoloImplementado;
  if (t == QLatin1String("AGUARDANDOTESTE")) return StatusCompatibilidadeBalanca::aguardandoTeste;
  if (t == QLatin1String("TESTADOFISICAMENTE") || t == QLatin1String("HOMOLOGADO")) {
    return StatusCompatibilidadeBalanca::testadoFisicamente;
  }
  if (t == QLatin1String("INATIVO")) return StatusCompatibilidadeBalanca::inativo;
  return StatusCompatibilidadeBalanca::cadastrado;
}

QString statusCompatibilidadeBalancaIdentificador(StatusCompatibilidadeBalanca status) {
  switch (status) {
    case StatusCompatibilidadeBalanca::protocoloImplementado:
      return QStringLiteral("PROTOCOLOIMPLEMENTADO");
    case StatusCompatibilidadeBalanca::aguardandoTeste:
      return QStringLiteral("AGUARDANDOTESTE");
    case StatusCompatibilidadeBalanca::testadoFisicamente:
      return QStringLiteral("TESTADOFISICAMENTE");
    case StatusCompatibilidadeBalanca::inativo:
      return QStringLiteral("INATIVO");
    case StatusCompatibilidadeBalanca::cadastrado:
      break;
  }
  return QStringLiteral("CADASTRADO");
}

BalancaFabricanteModel BalancaFabricanteModel::fromMap(const QVariantMap& m) {
  BalancaFabricanteModel f;
  f.id = m.value(QStringLiteral("id")).toString();
  f.nome = m.value(QStringLiteral("nome")).toString();
  f.ativo = inteiroOuBalanca(m.value(QStringLiteral("ativo")), 1) != 0;
  return f;
}

BalancaModeloModel BalancaModeloModel::fromMap(const QVariantMap& m) {
  BalancaModeloModel x;
  x.id = m.value(QStringLiteral("id")).toString();
  x.fabricanteId = m.value(QStringLiteral("fabricante_id")).toString();
  x.nomeModelo = m.value(QStringLiteral("nome_modelo")).toString();
  x.variante = textoOpcionalBalanca(m.value(QStringLiteral("variante")));
  x.observacoes = textoOpcionalBalanca(m.value(QStringLiteral("observacoes")));
  x.instrucoesConfiguracao = textoOpcionalBalanca(m.value(QStringLiteral("instrucoes_configuracao")));
  x.statusCompatibilidade =
      statusCompatibilidadeBalancaFromString(m.value(QStringLiteral("status_compatibilidade")).toString());
  return x;
}

QString BalancaModeloModel::nomeComVariante() const {
  if (variante && !variante->isEmpty()) return nomeModelo + QStringLiteral(" (") + *variante + QLatin1Char(')');
  return nomeModelo;
}

BalancaPerfilModel BalancaPerfilModel::fromMap(const QVariantMap& m) {
  BalancaPerfilModel p;
  p.id = m.value(QStringLiteral("id")).toString();
  p.modeloId = m.value(QStringLiteral("modelo_id")).toString();
  p.nomePerfil = m.value(QStringLiteral("nome_perfil")).toString();
  p.tipoConexao = textoOpcionalBalanca(m.value(QStringLiteral("tipo_conexao"))).value_or(QStringLiteral("SERIAL_COM"));
  p.protocoloId = textoOpcionalBalanca(m.value(QStringLiteral("protocolo_id"))).value_or(QStringLiteral("TOLEDO_PRT1"));
  p.baudRate = inteiroOuBalanca(m.value(QStringLiteral("baud_rate")), 9600);
  p.dataBits = inteiroOuBalanca(m.value(QStringLiteral("data_bits")), 8);
  p.paridade = textoOpcionalBalanca(m.value(QStringLiteral("paridade"))).value_or(QStringLiteral("NONE"));
  p.stopBits = inteiroOuBalanca(m.value(QStringLiteral("stop_bits")), 1);
  p.timeoutMs = inteiroOuBalanca(m.value(QStringLiteral("timeout_ms")), 1500);
  p.observacoesTecnicas = textoOpcionalBalanca(m.value(QStringLiteral("observacoes_tecnicas")));
  p.perfilPadrao = inteiroOuBalanca(m.value(QStringLiteral("perfil_padrao")), 0) != 0;
  return p;
}

TerminalBalancaConfigModel TerminalBalancaConfigModel::fromMap(const QVariantMap& m) {
  TerminalBalancaConfigModel c;
  c.id = m.value(QStringLiteral("id")).toString();
  c.empresaId = m.value(QStringLiteral("empresa_id")).toString();
  c.terminalId = m.value(QStringLiteral("terminal_id")).toString();
  c.modeloId = textoOpcionalBalanca(m.value(QStringLiteral("modelo_id")));
  c.perfilComunicacaoId = textoOpcionalBalanca(m.value(QStringLiteral("perfil_comunicacao_id")));
  c.portaCom = textoOpcionalBalanca(m.value(QStringLiteral("porta_com")));
  c.configuracaoAplicada = textoOpcionalBalanca(m.value(QStringLiteral("configuracao_aplicada")));
  c.capturaAutomatica = inteiroOuBalanca(m.value(QStringLiteral("captura_automatica")), 1) != 0;
  const QVariant tp = m.value(QStringLiteral("timeout_personalizado"));
  if (tp.isValid() && !tp.isNull()) c.timeoutPersonalizado = tp.toInt();
  c.habilitada = inteiroOuBalanca(m.value(QStringLiteral("habilitada")), 0) != 0;
  c.ultimoTesteEm = dataOpcionalBalanca(m.value(QStringLiteral("ultimo_teste_em")));
  c.resultadoUltimoTeste = textoOpcionalBalanca(m.value(QStringLiteral("resultado_ultimo_teste")));
  c.atualizadoEm = dataOpcionalBalanca(m.value(QStringLiteral("atualizado_em"))).value_or(QDateTime::currentDateTime());
  c.atualizadoPor = textoOpcionalBalanca(m.value(QStringLiteral("atualizado_por")));
  return c;
}

QVariantMap TerminalBalancaConfigModel::toMap() const {
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("empresa_id"), empresaId},
      {QStringLiteral("terminal_id"), terminalId},
      {QStringLiteral("modelo_id"), nuloBalanca(modeloId)},
      {QStringLiteral("perfil_comunicacao_id"), nuloBalanca(perfilComunicacaoId)},
      {QStringLiteral("porta_com"), nuloBalanca(portaCom)},
      {QStringLiteral("configuracao_aplicada"), nuloBalanca(configuracaoAplicada)},
      {QStringLiteral("captura_automatica"), capturaAutomatica ? 1 : 0},
      {QStringLiteral("timeout_personalizado"), timeoutPersonalizado ? QVariant(*timeoutPersonalizado) : QVariant()},
      {QStringLiteral("habilitada"), habilitada ? 1 : 0},
      {QStringLiteral("ultimo_teste_em"),
       ultimoTesteEm ? QVariant(ultimoTesteEm->toString(Qt::ISODateWithMs)) : QVariant()},
      {QStringLiteral("resultado_ultimo_teste"), nuloBalanca(resultadoUltimoTeste)},
      {QStringLiteral("atualizado_em"), atualizadoEm.toString(Qt::ISODateWithMs)},
      {QStringLiteral("atualizado_por"), nuloBalanca(atualizadoPor)},
      {QStringLiteral("excluido_em"), QVariant()},
  };
}
