#include "models/balanca_catalogo_models.h"

#include "core/utils/uuid_util.h"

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

QVariant nuloBalanca(const std::optional<QString>& v) { return v && !v->isEmpty() ? QVariant(*v) : QVariant(); }

QString idOuNovo(const QVariant& v) {
  const QString id = v.toString();
  return id.isEmpty() ? UuidUtil::v7() : id;
}

QDateTime dataOuAgora(const QVariant& v) { return dataOpcionalBalanca(v).value_or(QDateTime::currentDateTime()); }

QVariant textoData(const QDateTime& d) {
  return d.isValid() ? QVariant(d.toString(Qt::ISODateWithMs)) : QVariant(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}
QVariant textoDataOpcional(const std::optional<QDateTime>& d) {
  return d && d->isValid() ? QVariant(d->toString(Qt::ISODateWithMs)) : QVariant();
}

bool flagBalanca(const QVariant& v, bool padrao) {
  if (!v.isValid() || v.isNull()) return padrao;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  return v.toLongLong() == 1;
}

void lerAuditoria(const QVariantMap& m, QDateTime& criado, QDateTime& atualizado, std::optional<QString>& criadoPor,
                  std::optional<QString>& atualizadoPor, std::optional<QDateTime>& excluido) {
  criado = dataOuAgora(m.value(QStringLiteral("criado_em")));
  atualizado = dataOuAgora(m.value(QStringLiteral("atualizado_em")));
  criadoPor = textoOpcionalBalanca(m.value(QStringLiteral("criado_por")));
  atualizadoPor = textoOpcionalBalanca(m.value(QStringLiteral("atualizado_por")));
  excluido = dataOpcionalBalanca(m.value(QStringLiteral("excluido_em")));
}

void escreverAuditoria(QVariantMap& m, const QDateTime& criado, const QDateTime& atualizado,
                       const std::optional<QString>& criadoPor, const std::optional<QString>& atualizadoPor,
                       const std::optional<QDateTime>& excluido) {
  m.insert(QStringLiteral("criado_em"), textoData(criado));
  m.insert(QStringLiteral("atualizado_em"), textoData(atualizado));
  m.insert(QStringLiteral("criado_por"), nuloBalanca(criadoPor));
  m.insert(QStringLiteral("atualizado_por"), nuloBalanca(atualizadoPor));
  m.insert(QStringLiteral("excluido_em"), textoDataOpcional(excluido));
}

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

QString statusCompatibilidadeBalancaTexto(StatusCompatibilidadeBalanca status) {
  switch (status) {
    case StatusCompatibilidadeBalanca::protocoloImplementado:
      return QStringLiteral("PROTOCOLO_IMPLEMENTADO");
    case StatusCompatibilidadeBalanca::aguardandoTeste:
      return QStringLiteral("AGUARDANDO_TESTE");
    case StatusCompatibilidadeBalanca::testadoFisicamente:
      return QStringLiteral("TESTADO_FISICAMENTE");
    case StatusCompatibilidadeBalanca::inativo:
      return QStringLiteral("INATIVO");
    case StatusCompatibilidadeBalanca::cadastrado:
      break;
  }
  return QStringLiteral("CADASTRADO");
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
  f.id = idOuNovo(m.value(QStringLiteral("id")));
  f.nome = m.value(QStringLiteral("nome")).toString();
  f.descricao = textoOpcionalBalanca(m.value(QStringLiteral("descricao")));
  f.siteSuporte = textoOpcionalBalanca(m.value(QStringLiteral("site_suporte")));
  f.ativo = flagBalanca(m.value(QStringLiteral("ativo")), true);
  lerAuditoria(m, f.criadoEm, f.atualizadoEm, f.criadoPor, f.atualizadoPor, f.excluidoEm);
  return f;
}

QVariantMap BalancaFabricanteModel::toMap() const {
  QVariantMap m{
      {QStringLiteral("id"), id},
      {QStringLiteral("nome"), nome},
      {QStringLiteral("descricao"), nuloBalanca(descricao)},
      {QStringLiteral("site_suporte"), nuloBalanca(siteSuporte)},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
  };
  escreverAuditoria(m, criadoEm, atualizadoEm, criadoPor, atualizadoPor, excluidoEm);
  return m;
}

BalancaModeloModel BalancaModeloModel::fromMap(const QVariantMap& m) {
  BalancaModeloModel x;
  x.id = idOuNovo(m.value(QStringLiteral("id")));
  x.fabricanteId = m.value(QStringLiteral("fabricante_id")).toString();
  x.nomeModelo = m.value(QStringLiteral("nome_modelo")).toString();
  x.variante = textoOpcionalBalanca(m.value(QStringLiteral("variante")));
  x.descricao = textoOpcionalBalanca(m.value(QStringLiteral("descricao")));
  x.tipoEquipamento =
      textoOpcionalBalanca(m.value(QStringLiteral("tipo_equipamento"))).value_or(QStringLiteral("CHECKOUT"));
  x.possuiCapturaDireta = flagBalanca(m.value(QStringLiteral("possui_captura_direta")), true);
  x.ativo = flagBalanca(m.value(QStringLiteral("ativo")), true);
  lerAuditoria(m, x.criadoEm, x.atualizadoEm, x.criadoPor, x.atualizadoPor, x.excluidoEm);
  x.observacoes = textoOpcionalBalanca(m.value(QStringLiteral("observacoes")));
  x.instrucoesConfiguracao = textoOpcionalBalanca(m.value(QStringLiteral("instrucoes_configuracao")));
  x.statusCompatibilidade =
      statusCompatibilidadeBalancaFromString(m.value(QStringLiteral("status_compatibilidade")).toString());
  return x;
}

QVariantMap BalancaModeloModel::toMap() const {
  QVariantMap m{
      {QStringLiteral("id"), id},
      {QStringLiteral("fabricante_id"), fabricanteId},
      {QStringLiteral("nome_modelo"), nomeModelo},
      {QStringLiteral("variante"), nuloBalanca(variante)},
      {QStringLiteral("descricao"), nuloBalanca(descricao)},
      {QStringLiteral("tipo_equipamento"), tipoEquipamento.isEmpty() ? QStringLiteral("CHECKOUT") : tipoEquipamento},
      {QStringLiteral("possui_captura_direta"), possuiCapturaDireta ? 1 : 0},
      {QStringLiteral("observacoes"), nuloBalanca(observacoes)},
      {QStringLiteral("instrucoes_configuracao"), nuloBalanca(instrucoesConfiguracao)},
      {QStringLiteral("status_compatibilidade"), statusCompatibilidadeBalancaTexto(statusCompatibilidade)},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
  };
  escreverAuditoria(m, criadoEm, atualizadoEm, criadoPor, atualizadoPor, excluidoEm);
  return m;
}

QString BalancaModeloModel::nomeComVariante() const {
  if (variante && !variante->isEmpty()) return nomeModelo + QStringLiteral(" (") + *variante + QLatin1Char(')');
  return nomeModelo;
}

BalancaPerfilModel BalancaPerfilModel::fromMap(const QVariantMap& m) {
  BalancaPerfilModel p;
  p.id = idOuNovo(m.value(QStringLiteral("id")));
  p.modeloId = m.value(QStringLiteral("modelo_id")).toString();
  p.nomePerfil = m.value(QStringLiteral("nome_perfil")).toString();
  p.tipoConexao = textoOpcionalBalanca(m.value(QStringLiteral("tipo_conexao"))).value_or(QStringLiteral("SERIAL_COM"));
  p.protocoloId = textoOpcionalBalanca(m.value(QStringLiteral("protocolo_id"))).value_or(QStringLiteral("TOLEDO_PRT1"));
  p.baudRate = inteiroOuBalanca(m.value(QStringLiteral("baud_rate")), 9600);
  p.dataBits = inteiroOuBalanca(m.value(QStringLiteral("data_bits")), 8);
  p.paridade = textoOpcionalBalanca(m.value(QStringLiteral("paridade"))).value_or(QStringLiteral("NONE"));
  p.stopBits = inteiroOuBalanca(m.value(QStringLiteral("stop_bits")), 1);
  p.timeoutMs = inteiroOuBalanca(m.value(QStringLiteral("timeout_ms")), 1500);
  p.modoTransmissao =
      textoOpcionalBalanca(m.value(QStringLiteral("modo_transmissao"))).value_or(QStringLiteral("SOB_DEMANDA"));
  p.unidadePeso = textoOpcionalBalanca(m.value(QStringLiteral("unidade_peso"))).value_or(QStringLiteral("KG"));
  p.parametrosAdicionais = textoOpcionalBalanca(m.value(QStringLiteral("parametros_adicionais")));
  p.observacoesTecnicas = textoOpcionalBalanca(m.value(QStringLiteral("observacoes_tecnicas")));
  p.perfilPadrao = flagBalanca(m.value(QStringLiteral("perfil_padrao")), false);
  p.ativo = flagBalanca(m.value(QStringLiteral("ativo")), true);
  lerAuditoria(m, p.criadoEm, p.atualizadoEm, p.criadoPor, p.atualizadoPor, p.excluidoEm);
  return p;
}

QVariantMap BalancaPerfilModel::toMap() const {
  QVariantMap m{
      {QStringLiteral("id"), id},
      {QStringLiteral("modelo_id"), modeloId},
      {QStringLiteral("nome_perfil"), nomePerfil},
      {QStringLiteral("tipo_conexao"), tipoConexao},
      {QStringLiteral("protocolo_id"), protocoloId},
      {QStringLiteral("baud_rate"), baudRate},
      {QStringLiteral("data_bits"), dataBits},
      {QStringLiteral("paridade"), paridade},
      {QStringLiteral("stop_bits"), stopBits},
      {QStringLiteral("timeout_ms"), timeoutMs},
      {QStringLiteral("modo_transmissao"), modoTransmissao},
      {QStringLiteral("unidade_peso"), unidadePeso.isEmpty() ? QStringLiteral("KG") : unidadePeso},
      {QStringLiteral("parametros_adicionais"), nuloBalanca(parametrosAdicionais)},
      {QStringLiteral("observacoes_tecnicas"), nuloBalanca(observacoesTecnicas)},
      {QStringLiteral("perfil_padrao"), perfilPadrao ? 1 : 0},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
  };
  escreverAuditoria(m, criadoEm, atualizadoEm, criadoPor, atualizadoPor, excluidoEm);
  return m;
}

QString BalancaPerfilModel::formato() const {
  const QString p = paridade.trimmed();
  return QStringLiteral("%1-%2-%3").arg(dataBits).arg(p.isEmpty() ? QStringLiteral("N") : p.left(1).toUpper()).arg(stopBits);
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
