#include "models/cobranca_online_models.h"

#include "core/utils/uuid_util.h"

namespace CobrancaNomes {

QString nome(CobrancaProvedor v) {
  switch (v) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("ASAAS");
    case CobrancaProvedor::MERCADO_PAGO:
      return QStringLiteral("MERCADO_PAGO");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("EFI_BANK");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("PAGARME");
    case CobrancaProvedor::OUTROS:
      return QStringLiteral("OUTROS");
  }
  return QStringLiteral("OUTROS");
}

QString nome(CobrancaMetodo v) {
  switch (v) {
    case CobrancaMetodo::BOLETO:
      return QStringLiteral("BOLETO");
    case CobrancaMetodo::PIX:
      return QStringLiteral("PIX");
    case CobrancaMetodo::CARTAO_CREDITO:
      return QStringLiteral("CARTAO_CREDITO");
    case CobrancaMetodo::LINK_PAGAMENTO:
      return QStringLiteral("LINK_PAGAMENTO");
    case CobrancaMetodo::CARNE:
      return QStringLiteral("CARNE");
  }
  return QStringLiteral("BOLETO");
}

QString nome(CobrancaStatus v) {
  switch (v) {
    case CobrancaStatus::PENDENTE:
      return QStringLiteral("PENDENTE");
    case CobrancaStatus::PAGO:
      return QStringLiteral("PAGO");
    case CobrancaStatus::VENCIDO:
      return QStringLiteral("VENCIDO");
    case CobrancaStatus::CANCELADO:
      return QStringLiteral("CANCELADO");
    case CobrancaStatus::ESTORNADO:
      return QStringLiteral("ESTORNADO");
    case CobrancaStatus::FALHA:
      return QStringLiteral("FALHA");
  }
  return QStringLiteral("PENDENTE");
}

QString nome(RecorrenciaPeriodicidade v) {
  switch (v) {
    case RecorrenciaPeriodicidade::SEMANAL:
      return QStringLiteral("SEMANAL");
    case RecorrenciaPeriodicidade::QUINZENAL:
      return QStringLiteral("QUINZENAL");
    case RecorrenciaPeriodicidade::MENSAL:
      return QStringLiteral("MENSAL");
    case RecorrenciaPeriodicidade::BIMESTRAL:
      return QStringLiteral("BIMESTRAL");
    case RecorrenciaPeriodicidade::TRIMESTRAL:
      return QStringLiteral("TRIMESTRAL");
    case RecorrenciaPeriodicidade::SEMESTRAL:
      return QStringLiteral("SEMESTRAL");
    case RecorrenciaPeriodicidade::ANUAL:
      return QStringLiteral("ANUAL");
  }
  return QStringLiteral("MENSAL");
}

QString nome(ContratoRecorrenteStatus v) {
  switch (v) {
    case ContratoRecorrenteStatus::ATIVO:
      return QStringLiteral("ATIVO");
    case ContratoRecorrenteStatus::SUSPENSO:
      return QStringLiteral("SUSPENSO");
    case ContratoRecorrenteStatus::CANCELADO:
      return QStringLiteral("CANCELADO");
    case ContratoRecorrenteStatus::CONCLUIDO:
      return QStringLiteral("CONCLUIDO");
  }
  return QStringLiteral("ATIVO");
}

const QList<RecorrenciaPeriodicidade>& periodicidades() {
  static const QList<RecorrenciaPeriodicidade> t{
      RecorrenciaPeriodicidade::SEMANAL,   RecorrenciaPeriodicidade::QUINZENAL,  RecorrenciaPeriodicidade::MENSAL,
      RecorrenciaPeriodicidade::BIMESTRAL, RecorrenciaPeriodicidade::TRIMESTRAL, RecorrenciaPeriodicidade::SEMESTRAL,
      RecorrenciaPeriodicidade::ANUAL};
  return t;
}

RecorrenciaPeriodicidade periodicidadeDe(const QString& texto) {
  const QString t = texto.toUpper();
  for (RecorrenciaPeriodicidade p : periodicidades())
    if (t.contains(nome(p))) return p;
  return RecorrenciaPeriodicidade::MENSAL;
}

ContratoRecorrenteStatus statusContratoDe(const QString& texto) {
  const QString t = texto.toUpper();
  if (t.contains(QLatin1String("SUSPENSO"))) return ContratoRecorrenteStatus::SUSPENSO;
  if (t.contains(QLatin1String("CANCELADO"))) return ContratoRecorrenteStatus::CANCELADO;
  if (t.contains(QLatin1String("CONCLUIDO"))) return ContratoRecorrenteStatus::CONCLUIDO;
  return ContratoRecorrenteStatus::ATIVO;
}

}  // namespace CobrancaNomes

CobrancaContratoRecorrenteModel::CobrancaContratoRecorrenteModel() : id(UuidUtil::v7()) {}
