/*
 * Builds a recurring expense from a database row and converts its periodicity between enum, stored
 * name, display label and step in months. fromMap reads the columns through small helpers that
 * turn missing, NULL or unreadable values into a default or nullopt, so a poor row still gives a
 * usable record. Periodicity passes through fromString, which accepts every text that nome
 * produces. Dates leave as local text through horaLocal.
 */
#include "models/despesa_recorrente_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

// A column missing from the map and one holding NULL look alike here: both give an empty text.
QString drTexto(const QVariantMap& r, const char* c) {
  const QVariant v = r.value(QLatin1String(c));
  return v.isNull() ? QString() : v.toString();
}

// Empty text counts as absent, so an optional filled here never holds an empty string.
std::optional<QString> drOpcional(const QVariantMap& r, const char* c) {
  const QVariant v = r.value(QLatin1String(c));
  if (v.isNull() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

// Reads through double so that text such as "12.9" is accepted too; the cast drops the fraction,
// giving 12. NULL, empty or non-numeric text gives `padrao`. Whole numbers stay exact up to 2^53.
qint64 drInteiro(const QVariantMap& r, const char* c, qint64 padrao) {
  const QVariant v = r.value(QLatin1String(c));
  if (v.isNull()) return padrao;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? static_cast<qint64>(d) : padrao;
}

// An invalid date becomes nullopt, so callers can choose a fallback with value_or or leave the
// field absent.
std::optional<QDateTime> drData(const QVariantMap& r, const char* c) {
  const QDateTime d = DateFormatter::parseIsoStringOrNull(drTexto(r, c));
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

}  // namespace

namespace Periodicidade {

// Matches fragments, so variants such as "semanal" or "SEMANA" reach the same value. The order and
// the exclusions matter; text that matches nothing, "MENSAL" included, ends as mensal.
PeriodicidadeDespesa fromString(const QString& texto) {
  const QString t = texto.toUpper();
  if (t.isEmpty()) return PeriodicidadeDespesa::mensal;
  if (t.contains(QLatin1String("DIAR"))) return PeriodicidadeDespesa::diaria;
  // "SEMESTRAL" also contains "SEM"; without the second test it would be taken as weekly and never
  // reach the semestral check below.
  if (t.contains(QLatin1String("SEM")) && !t.contains(QLatin1String("SEMEST"))) return PeriodicidadeDespesa::semanal;
  if (t.contains(QLatin1String("QUIN"))) return PeriodicidadeDespesa::quinzenal;
  if (t.contains(QLatin1String("BIM"))) return PeriodicidadeDespesa::bimestral;
  if (t.contains(QLatin1String("TRIM"))) return PeriodicidadeDespesa::trimestral;
  if (t.contains(QLatin1String("SEMEST"))) return PeriodicidadeDespesa::semestral;
  if (t.contains(QLatin1String("ANU"))) return PeriodicidadeDespesa::anual;
  if (t.contains(QLatin1String("PERS"))) return PeriodicidadeDespesa::personalizada;
  return PeriodicidadeDespesa::mensal;
}

// Unaccented upper-case form that fromString maps back to the same value. A new periodicity needs
// a case here and a fragment there, or it reads back as mensal.
QString nome(PeriodicidadeDespesa p) {
  switch (p) {
    case PeriodicidadeDespesa::diaria:
      return QStringLiteral("DIARIA");
    case PeriodicidadeDespesa::semanal:
      return QStringLiteral("SEMANAL");
    case PeriodicidadeDespesa::quinzenal:
      return QStringLiteral("QUINZENAL");
    case PeriodicidadeDespesa::mensal:
      return QStringLiteral("MENSAL");
    case PeriodicidadeDespesa::bimestral:
      return QStringLiteral("BIMESTRAL");
    case PeriodicidadeDespesa::trimestral:
      return QStringLiteral("TRIMESTRAL");
    case PeriodicidadeDespesa::semestral:
      return QStringLiteral("SEMESTRAL");
    case PeriodicidadeDespesa::anual:
      return QStringLiteral("ANUAL");
    case PeriodicidadeDespesa::personalizada:
      return QStringLiteral("PERSONALIZADA");
  }
  // Reached only by a value outside the enumerators, such as a bad cast. Leaving out `default`
  // lets the compiler warn when a new enumerator has no case.
  return QStringLiteral("MENSAL");
}

// Text for display, with accents and mixed case; for storage use nome.
QString label(PeriodicidadeDespesa p) {
  switch (p) {
    case PeriodicidadeDespesa::diaria:
      return QStringLiteral("Diária");
    case PeriodicidadeDespesa::semanal:
      return QStringLiteral("Semanal");
    case PeriodicidadeDespesa::quinzenal:
      return QStringLiteral("Quinzenal");
    case PeriodicidadeDespesa::mensal:
      return QStringLiteral("Mensal");
    case PeriodicidadeDespesa::bimestral:
      return QStringLiteral("Bimestral");
    case PeriodicidadeDespesa::trimestral:
      return QStringLiteral("Trimestral");
    case PeriodicidadeDespesa::semestral:
      return QStringLiteral("Semestral");
    case PeriodicidadeDespesa::anual:
      return QStringLiteral("Anual");
    case PeriodicidadeDespesa::personalizada:
      return QStringLiteral("Personalizada");
  }
  return QStringLiteral("Mensal");
}

// Built once, on the first call, and shared afterwards; the reference stays valid until the
// program shuts down its statics. Ordered from the shortest period to the longest, with
// personalizada last.
const QList<PeriodicidadeDespesa>& todas() {
  static const QList<PeriodicidadeDespesa> t{
      PeriodicidadeDespesa::diaria,    PeriodicidadeDespesa::semanal,   PeriodicidadeDespesa::quinzenal,
      PeriodicidadeDespesa::mensal,    PeriodicidadeDespesa::bimestral, PeriodicidadeDespesa::trimestral,
      PeriodicidadeDespesa::semestral, PeriodicidadeDespesa::anual,     PeriodicidadeDespesa::personalizada};
  return t;
}

int intervaloMeses(PeriodicidadeDespesa p) {
  switch (p) {
    case PeriodicidadeDespesa::bimestral:
      return 2;
    case PeriodicidadeDespesa::trimestral:
      return 3;
    case PeriodicidadeDespesa::semestral:
      return 6;
    case PeriodicidadeDespesa::anual:
      return 12;
    // Daily, weekly, fortnightly and custom periods also give 1, just like monthly, so the result
    // alone can't tell them apart; check the enum first where that matters.
    default:
      return 1;
  }
}

}  // namespace Periodicidade

DespesaRecorrenteModel::DespesaRecorrenteModel() : id(UuidUtil::v7()) {}

DespesaRecorrenteModel DespesaRecorrenteModel::fromMap(const QVariantMap& r) {
  DespesaRecorrenteModel m;
  const QString id = drTexto(r, "id");
  // The constructor has already made a new id; it is replaced only when the row brings one, so a
  // row without an id still yields an identifiable record.
  if (!id.isEmpty()) m.id = id;
  m.empresaId = drOpcional(r, "empresa_id");
  m.filialId = drOpcional(r, "filial_id");
  m.usuarioId = drOpcional(r, "usuario_id");
  m.descricao = drTexto(r, "descricao");
  m.fornecedorId = drOpcional(r, "fornecedor_id");
  m.fornecedorNome = drOpcional(r, "fornecedor_nome");
  m.planoContaId = drOpcional(r, "plano_conta_id");
  m.localContaId = drOpcional(r, "local_conta_id");
  m.centroCusto = drOpcional(r, "centro_custo");
  // The default covers NULL or a missing column only; an empty text in the row is kept as empty.
  // status below follows the same rule.
  m.tipo = r.value(QStringLiteral("tipo")).isNull() ? QStringLiteral("FIXO") : drTexto(r, "tipo");
  m.valorCentavos = drInteiro(r, "valor_centavos", 0);
  m.periodicidade = Periodicidade::fromString(drTexto(r, "periodicidade"));
  m.diaVencimento = drInteiro(r, "dia_vencimento", 5);
  // A missing or unreadable start date becomes the moment of reading, so two reads of such a row
  // give different values. criadoEm behaves likewise, while dataFim, atualizadoEm and deletadoEm
  // stay absent.
  m.dataInicio = drData(r, "data_inicio").value_or(QDateTime::currentDateTime());
  m.dataFim = drData(r, "data_fim");
  m.formaPagamentoPrevista = drOpcional(r, "forma_pagamento_prevista");
  m.status = r.value(QStringLiteral("status")).isNull() ? QStringLiteral("ATIVO") : drTexto(r, "status");
  m.observacao = drOpcional(r, "observacao");
  m.ultimaCompetenciaGerada = drOpcional(r, "ultima_competencia_gerada");
  m.criadoEm = drData(r, "criado_em").value_or(QDateTime::currentDateTime());
  m.atualizadoEm = drData(r, "atualizado_em");
  // Keeps the column's text as read, beside the parsed date: digits finer than a millisecond don't
  // survive in QDateTime and couldn't be rebuilt from atualizadoEm.
  m.atualizadoEmLido = r.value(QStringLiteral("atualizado_em")).toString();
  m.deletadoEm = drData(r, "deletado_em");
  m.deletadoPor = drOpcional(r, "deletado_por");
  return m;
}

// Converts to local time before formatting because the text carries no offset: 15:00 UTC on a
// machine at UTC-3 becomes "T12:00:00.000". Whoever reads it back must take it as local time.
QString DespesaRecorrenteModel::horaLocal(const QDateTime& t) {
  // QDateTime keeps milliseconds only, so the microsecond digits never appear
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
