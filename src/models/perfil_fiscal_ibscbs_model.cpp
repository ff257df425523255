/*
 * Reads, writes and evaluates a tax profile for IBS and CBS. Each rate is worked out in two steps:
 * nominal() picks the profile's own rate, the reference passed in or the transition default, and
 * efetiva() then takes the profile's reduction off it. The IBS and CBS methods are thin wrappers
 * that feed their own fields into those two, and the summary text is built from the same results.
 * Reference rates come from the caller on every call and are never kept in the profile.
 */
#include "models/perfil_fiscal_ibscbs_model.h"

#include <cmath>

#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Fixed label for the numeric reads; it doesn't include the profile's id, so a failed read names
// the kind of record only.
constexpr const char* kRegistroPerfil = "perfil fiscal IBS/CBS";

// The default replaces only a value that presente() rejects; any other text is returned as stored,
// without trimming.
QString textoOuPerfil(const QVariantMap& row, const char* coluna, const QString& padrao) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  return LeituraLinha::presente(v) ? v.toString() : padrao;
}

// Only the first ten characters count, so "2026-01-01T00:00:00" reads as 2026-01-01. Text that
// isn't an ISO date gives an empty result instead of failing the read, and the profile then looks
// as if it had no limit on that side.
std::optional<QDate> dataPerfil(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QString t = v.toString().trimmed();
  QDate d = QDate::fromString(t.left(10), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Always gives a valid moment: a missing or unreadable stamp becomes the current UTC time. Each
// call reads the clock, so two missing stamps in one row may differ slightly.
QDateTime momentoOuAgora(const QVariant& v) {
  if (LeituraLinha::presente(v)) {
    const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
    if (d.isValid()) return d;
  }
  return QDateTime::currentDateTimeUtc();
}

// An absent limit is written as a null value, which dataPerfil reads back as absent.
QVariant dataOuNuloPerfil(const std::optional<QDate>& d) { return d ? QVariant(d->toString(Qt::ISODate)) : QVariant(); }

QString duasCasas(double v) { return MaskUtils::formatarQuantidade(v, 2); }

}  // namespace

// Leaves both own rates unset and both reductions at 0, so a new profile follows the reference
// rates in full until it is edited.
PerfilFiscalIbsCbsModel PerfilFiscalIbsCbsModel::novo(const QString& codigo, const QString& nome,
                                                      const QString& descricao, const QString& cstIbscbs,
                                                      const QString& cclassTrib) {
  PerfilFiscalIbsCbsModel p;
  p.id = UuidUtil::v7();
  p.codigo = codigo;
  p.nome = nome;
  p.descricao = descricao;
  p.cstIbscbs = cstIbscbs;
  p.cclassTrib = cclassTrib;
  p.criadoEm = p.atualizadoEm = QDateTime::currentDateTimeUtc();
  return p;
}

PerfilFiscalIbsCbsModel PerfilFiscalIbsCbsModel::fromMap(const QVariantMap& row) {
  PerfilFiscalIbsCbsModel p;
  p.id = textoOuPerfil(row, "id", {});
  // Replaces a missing or empty id; the new one exists only in memory until the profile is saved.
  if (p.id.isEmpty()) p.id = UuidUtil::v7();
  p.empresaId = LeituraLinha::texto(row.value(QStringLiteral("empresa_id")));
  p.codigo = textoOuPerfil(row, "codigo", {});
  p.nome = textoOuPerfil(row, "nome", {});
  p.descricao = textoOuPerfil(row, "descricao", {});
  p.aplicacao = textoOuPerfil(row, "aplicacao", QStringLiteral("AMBOS"));
  p.cstIbscbs = textoOuPerfil(row, "cst_ibscbs", QStringLiteral("000"));
  p.cclassTrib = textoOuPerfil(row, "cclass_trib", QStringLiteral("000001"));
  // Kept optional because absent and 0 mean different things: an absent rate follows the
  // reference, while a stored 0 differs from the default and so counts as the profile's own rate.
  p.aliquotaIbs = LeituraLinha::real(row.value(QStringLiteral("aliquota_ibs")), "aliquota_ibs", kRegistroPerfil);
  p.aliquotaCbs = LeituraLinha::real(row.value(QStringLiteral("aliquota_cbs")), "aliquota_cbs", kRegistroPerfil);
  // A missing reduction is 0, which efetiva() treats as no reduction.
  p.percentualReducaoIbs =
      LeituraLinha::real(row.value(QStringLiteral("percentual_reducao_ibs")), "percentual_reducao_ibs", kRegistroPerfil)
          .value_or(0);
  p.percentualReducaoCbs =
      LeituraLinha::real(row.value(QStringLiteral("percentual_reducao_cbs")), "percentual_reducao_cbs", kRegistroPerfil)
          .value_or(0);
  p.codigoCreditoPresumido = LeituraLinha::texto(row.value(QStringLiteral("codigo_credito_presumido")));
  p.vigenciaInicio = dataPerfil(row.value(QStringLiteral("vigencia_inicio")));
  p.vigenciaFim = dataPerfil(row.value(QStringLiteral("vigencia_fim")));
  // A null flag leaves the profile active but not the default one, matching the member defaults.
  p.ativo = LeituraLinha::booleano(row.value(QStringLiteral("ativo")), true);
  p.padrao = LeituraLinha::booleano(row.value(QStringLiteral("padrao")), false);
  p.criadoEm = momentoOuAgora(row.value(QStringLiteral("criado_em")));
  p.atualizadoEm = momentoOuAgora(row.value(QStringLiteral("atualizado_em")));
  return p;
}

QVariantMap PerfilFiscalIbsCbsModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), LeituraLinha::ouNulo(empresaId)},
          {QStringLiteral("codigo"), codigo},
          {QStringLiteral("nome"), nome},
          {QStringLiteral("descricao"), descricao},
          {QStringLiteral("aplicacao"), aplicacao},
          {QStringLiteral("cst_ibscbs"), cstIbscbs},
          {QStringLiteral("cclass_trib"), cclassTrib},
          {QStringLiteral("aliquota_ibs"), LeituraLinha::ouNulo(aliquotaIbs)},
          {QStringLiteral("aliquota_cbs"), LeituraLinha::ouNulo(aliquotaCbs)},
          {QStringLiteral("percentual_reducao_ibs"), percentualReducaoIbs},
          {QStringLiteral("percentual_reducao_cbs"), percentualReducaoCbs},
          {QStringLiteral("codigo_credito_presumido"), LeituraLinha::ouNulo(codigoCreditoPresumido)},
          {QStringLiteral("vigencia_inicio"), dataOuNuloPerfil(vigenciaInicio)},
          {QStringLiteral("vigencia_fim"), dataOuNuloPerfil(vigenciaFim)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("padrao"), padrao ? 1 : 0},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)}};
}

double PerfilFiscalIbsCbsModel::nominal(std::optional<double> propria, std::optional<double> referencia,
                                        double padrao) {
  if (propria && std::fabs(*propria - padrao) >= 1e-9) return *propria;
  return referencia.value_or(padrao);
}

double PerfilFiscalIbsCbsModel::aliquotaNominalIbs(std::optional<double> referenciaIbs) const {
  return nominal(aliquotaIbs, referenciaIbs, kIbsPadrao);
}

double PerfilFiscalIbsCbsModel::aliquotaNominalCbs(std::optional<double> referenciaCbs) const {
  return nominal(aliquotaCbs, referenciaCbs, kCbsPadrao);
}

double PerfilFiscalIbsCbsModel::efetiva(double nominal, double reducao) {
  if (reducao >= 100) return 0;
  if (reducao > 0) return nominal * (1 - reducao / 100);
  return nominal;
}

// The reduction applies to whichever rate was picked, so a change in the reference also moves the
// effective rate of a reduced profile.
double PerfilFiscalIbsCbsModel::aliquotaEfetivaIbs(std::optional<double> referenciaIbs) const {
  return efetiva(aliquotaNominalIbs(referenciaIbs), percentualReducaoIbs);
}

double PerfilFiscalIbsCbsModel::aliquotaEfetivaCbs(std::optional<double> referenciaCbs) const {
  return efetiva(aliquotaNominalCbs(referenciaCbs), percentualReducaoCbs);
}

// The order of the tests matters: the zero-rate text needs both reductions at 100 or more, and a
// profile with only one of them there falls through to the reduction text, since the other tax is
// still due.
QString PerfilFiscalIbsCbsModel::resumoAmigavel(std::optional<double> referenciaIbs,
                                                std::optional<double> referenciaCbs) const {
  if (percentualReducaoIbs >= 100 && percentualReducaoCbs >= 100) return QStringLiteral("Alíquota Zero / Isenção (0%)");
  if (percentualReducaoIbs > 0 || percentualReducaoCbs > 0) {
    // The two effective rates are added into one figure: with default rates and 60 % off both,
    // 0.04 + 0.36 = 0.40. The sum uses the unrounded reductions, though the percentage beside it
    // is printed without decimals.
    const double total = aliquotaEfetivaIbs(referenciaIbs) + aliquotaEfetivaCbs(referenciaCbs);
    return QStringLiteral("Redução ") + QString::number(percentualReducaoIbs, 'f', 0) + QStringLiteral("% (Efetivo: ") +
           duasCasas(total) + QStringLiteral("%)");
  }
  // Reached when neither reduction is above 0, so the nominal rates shown are also the effective
  // ones.
  return QStringLiteral("Integral (") + duasCasas(aliquotaNominalIbs(referenciaIbs)) + QStringLiteral("% IBS + ") +
         duasCasas(aliquotaNominalCbs(referenciaCbs)) + QStringLiteral("% CBS)");
}
