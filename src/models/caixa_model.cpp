#include "models/caixa_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

#include <cmath>

namespace {

bool cxPresente(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The first key holding a value, even if that value then cannot be read.
QVariant cxPrimeiro(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  for (const char* k : chaves) {
    const QVariant v = m.value(QString::fromLatin1(k));
    if (cxPresente(v)) return v;
  }
  return {};
}

std::optional<QString> cxTextoOu(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  const QVariant v = cxPrimeiro(m, chaves);
  if (!cxPresente(v)) return std::nullopt;
  return v.toString();
}

qint64 cxInteiroOu(const QVariantMap& m, std::initializer_list<const char*> chaves, qint64 padrao) {
  const QVariant v = cxPrimeiro(m, chaves);
  if (!cxPresente(v)) return padrao;
  return inteiroLeniente(v).value_or(padrao);
}

std::optional<qint64> cxInteiroOpcional(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  const QVariant v = cxPrimeiro(m, chaves);
  if (!cxPresente(v)) return std::nullopt;
  return inteiroLeniente(v);
}

QDateTime cxDataEstrita(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  const QVariant v = cxPrimeiro(m, chaves);
  if (!cxPresente(v)) return {};
  return DateFormatter::parseIsoString(v.toString());
}

QDateTime cxDataLeniente(const QVariantMap& m, const char* chave) {
  const QVariant v = m.value(QString::fromLatin1(chave));
  if (!cxPresente(v)) return {};
  return DateFormatter::parseIsoStringOrNull(v.toString());
}

QVariant cxOpt(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }
QVariant cxOpt(const std::optional<qint64>& n) { return n ? QVariant(*n) : QVariant(); }
QVariant cxDataOuNulo(const QDateTime& d) { return d.isValid() ? QVariant(DateFormatter::toIsoString(d)) : QVariant(); }

}  // namespace

std::optional<qint64> inteiroLeniente(const QVariant& v) {
  if (!cxPresente(v)) return std::nullopt;
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return static_cast<qint64>(std::trunc(d));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      const double d = v.toString().trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(d)) return std::nullopt;
      return static_cast<qint64>(std::trunc(d));
    }
    default:
      return std::nullopt;
  }
}

CaixaModel CaixaModel::fromMap(const QVariantMap& m, const QList<TotalFormaPagamentoModel>& totais) {
  CaixaModel c;
  c.id = cxTextoOu(m, {"id"}).value_or(QString());
  if (c.id.isEmpty()) c.id = UuidUtil::v7();
  c.diaOperacionalId = cxTextoOu(m, {"dia_operacional_id"});
  c.filialId = cxTextoOu(m, {"filial_id"});
  c.usuarioId = cxTextoOu(m, {"usuario_id", "user_id"});
  c.terminalId = cxTextoOu(m, {"terminal_id"});
  c.numeroSessao = cxTextoOu(m, {"numero_sessao", "session_number"});
  c.dataAbertura = cxDataEstrita(m, {"data_abertura", "data_hora_abertura", "opened_at"});
  if (!c.dataAbertura.isValid()) c.dataAbertura = QDateTime::currentDateTime();
  c.dataFechamento = cxDataEstrita(m, {"data_fechamento", "data_hora_fechamento", "closed_at"});
  c.valorAberturaCentavos =
      cxInteiroOu(m, {"valor_abertura_centavos", "saldo_inicial_centavos", "opening_balance_cents"}, 0);
  c.totaisPorForma = totais;
  qint64 soma = 0;
  for (const auto& t : totais) soma += t.totalCentavos;
  c.totalVendasCentavos = soma >= 1 ? soma : cxInteiroOu(m, {"total_vendas_centavos"}, 0);
  c.sangriasCentavos = cxInteiroOu(m, {"sangrias_centavos", "withdrawals_cents"}, 0);
  c.suprimentosCentavos = cxInteiroOu(m, {"suprimentos_centavos", "supplies_cents"}, 0);
  c.devolucoesCentavos = cxInteiroOu(m, {"devolucoes_centavos"}, 0);
  c.valorEsperadoCentavos = cxInteiroOpcional(m, {"valor_esperado_centavos"});
  c.valorFechamentoInformadoCentavos =
      cxInteiroOpcional(m, {"valor_fechamento_informado_centavos", "closing_informed_cents"});
  c.diferencaCentavos = cxInteiroOpcional(m, {"diferenca_centavos", "difference_cents"});
  if (const auto s = cxTextoOu(m, {"status"})) {
    c.status = *s;
  } else {
    const QVariant aberto = m.value(QStringLiteral("aberto"));
    c.status = cxPresente(aberto) && inteiroLeniente(aberto) == 0 ? kFechado : kAberto;
  }
  c.observacao = cxTextoOu(m, {"observacao", "observacoes"});
  c.version = static_cast<int>(cxInteiroOu(m, {"version"}, 1));
  c.turnoId = cxTextoOu(m, {"turno_id"});
  c.turnoNome = cxTextoOu(m, {"turno_nome"});
  c.regraFechamento = cxTextoOu(m, {"regra_fechamento"});
  c.tipoPeriodo = cxTextoOu(m, {"tipo_periodo"}).value_or(QStringLiteral("PADRAO"));
  c.inicioPrevisto = cxDataLeniente(m, "inicio_previsto");
  c.fimPrevisto = cxDataLeniente(m, "fim_previsto");
  c.novoFimPrevisto = cxDataLeniente(m, "novo_fim_previsto");
  c.horarioEstendido = inteiroLeniente(m.value(QStringLiteral("horario_estendido"))) == 1;
  c.extensaoAutorizada = inteiroLeniente(m.value(QStringLiteral("extensao_autorizada"))) == 1;
  c.extensaoAutorizadorId = cxTextoOu(m, {"extensao_autorizador_id"});
  c.extensaoAutorizadorNome = cxTextoOu(m, {"extensao_autorizador_nome"});
  c.extensaoMotivo = cxTextoOu(m, {"extensao_motivo"});
  c.extensaoMinutos = static_cast<int>(cxInteiroOu(m, {"extensao_minutos"}, 0));
  return c;
}

QVariantMap CaixaModel::toMap() const {
  // QVariantMap orders its keys itself; the order of the row does not matter to the writers.
  QVariantMap m = {
      {QStringLiteral("id"), id},
      {QStringLiteral("dia_operacional_id"), cxOpt(diaOperacionalId)},
      {QStringLiteral("filial_id"), cxOpt(filialId)},
      {QStringLiteral("usuario_id"), cxOpt(usuarioId)},
      {QStringLiteral("numero_sessao"), cxOpt(numeroSessao)},
      {QStringLiteral("data_abertura"), DateFormatter::toIsoString(dataAbertura)},
      {QStringLiteral("data_fechamento"), cxDataOuNulo(dataFechamento)},
      {QStringLiteral("valor_abertura_centavos"), valorAberturaCentavos},
      {QStringLiteral("total_dinheiro_centavos"), totalDinheiroFisicoCentavos()},
      {QStringLiteral("sangrias_centavos"), sangriasCentavos},
      {QStringLiteral("suprimentos_centavos"), suprimentosCentavos},
      {QStringLiteral("devolucoes_centavos"), devolucoesCentavos},
      {QStringLiteral("valor_esperado_centavos"), valorEsperadoCentavos.value_or(saldoEsperadoCentavos())},
      {QStringLiteral("valor_fechamento_informado_centavos"), cxOpt(valorFechamentoInformadoCentavos)},
      {QStringLiteral("diferenca_centavos"), cxOpt(diferencaCentavos)},
      {QStringLiteral("status"), status},
      {QStringLiteral("observacao"), cxOpt(observacao)},
      {QStringLiteral("version"), version},
      {QStringLiteral("turno_id"), cxOpt(turnoId)},
      {QStringLiteral("turno_nome"), cxOpt(turnoNome)},
      {QStringLiteral("tipo_periodo"), tipoPeriodo},
      {QStringLiteral("inicio_previsto"), cxDataOuNulo(inicioPrevisto)},
      {QStringLiteral("fim_previsto"), cxDataOuNulo(fimPrevisto)},
      {QStringLiteral("regra_fechamento"), cxOpt(regraFechamento)},
      {QStringLiteral("horario_estendido"), horarioEstendido ? 1 : 0},
      {QStringLiteral("extensao_autorizada"), extensaoAutorizada ? 1 : 0},
      {QStringLiteral("extensao_autorizador_id"), cxOpt(extensaoAutorizadorId)},
      {QStringLiteral("extensao_autorizador_nome"), cxOpt(extensaoAutorizadorNome)},
      {QStringLiteral("extensao_motivo"), cxOpt(extensaoMotivo)},
      {QStringLiteral("extensao_minutos"), extensaoMinutos},
      {QStringLiteral("novo_fim_previsto"), cxDataOuNulo(novoFimPrevisto)},
  };
  // only a session that names its terminal writes the column
  if (terminalId) m.insert(QStringLiteral("terminal_id"), *terminalId);
  return m;
}

qint64 CaixaModel::totalDinheiroFisicoCentavos() const {
  qint64 soma = 0;
  for (const auto& t : totaisPorForma)
    if (t.isDinheiroFisico()) soma += t.totalCentavos;
  return soma;
}

qint64 CaixaModel::saldoEsperadoCentavos() const {
  if (valorEsperadoCentavos) return *valorEsperadoCentavos;
  return valorAberturaCentavos + totalDinheiroFisicoCentavos() + suprimentosCentavos - sangriasCentavos -
         devolucoesCentavos;
}

QString CaixaModel::rotuloDe(const QString& numeroSessao, const QString& id) {
  const QString numero = numeroSessao.trimmed();
  const QString base = numero.isEmpty() ? id.trimmed() : numero;
  bool soDigitos = !base.isEmpty();
  for (const QChar c : base) soDigitos = soDigitos && c.isDigit();
  // a plain number reads as "007"; a session's id is never shown whole
  if (soDigitos) return base.rightJustified(3, QLatin1Char('0'));
  return numero.isEmpty() ? base.left(8) : numero;
}

QString CaixaModel::rotulo() const { return rotuloDe(numeroSessao.value_or(QString()), id); }

CaixaModel CaixaModel::fechadoEm(const QDateTime& quando, qint64 contado, qint64 diferenca) const {
  CaixaModel c = *this;
  c.dataFechamento = quando;
  c.valorFechamentoInformadoCentavos = contado;
  c.diferencaCentavos = diferenca;
  c.status = kFechado;
  return c;
}
