/*
 * Maps IBS/CBS fiscal rules between rows and structs, and holds the one table that ties each
 * target type to its stored text and default priority. nova builds a fresh rule and fromMap reads
 * a stored one; both take the priority from that table when none is given. Validity dates and
 * priority are only carried here: nothing in this code picks the rule that applies.
 */
#include "models/regra_fiscal_ibscbs_model.h"

#include <array>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

struct DefinicaoAlvo {
  TipoAlvoRegraIbsCbs tipo;
  const char* texto;
  int prioridade;
};

// PADRAO_EMPRESA must stay last, because definicao returns the last entry for a type it cannot
// find. A new enumerator without an entry would therefore be written as PADRAO_EMPRESA and get
// priority 20.
constexpr std::array<DefinicaoAlvo, 8> kAlvos = {{{TipoAlvoRegraIbsCbs::produto, "PRODUTO", 100},
                                                  {TipoAlvoRegraIbsCbs::ncm, "NCM", 80},
                                                  {TipoAlvoRegraIbsCbs::categoria, "CATEGORIA", 60},
                                                  {TipoAlvoRegraIbsCbs::servico, "SERVICO", 100},
                                                  {TipoAlvoRegraIbsCbs::nbs, "NBS", 80},
                                                  {TipoAlvoRegraIbsCbs::listaServico, "LISTA_SERVICO", 60},
                                                  {TipoAlvoRegraIbsCbs::natureza, "NATUREZA", 40},
                                                  {TipoAlvoRegraIbsCbs::padraoEmpresa, "PADRAO_EMPRESA", 20}}};

const DefinicaoAlvo& definicao(TipoAlvoRegraIbsCbs tipo) {
  for (const auto& d : kAlvos)
    if (d.tipo == tipo) return d;
  return kAlvos.back();
}

// Keeps the first ten characters, the yyyy-MM-dd part, so a full timestamp yields its written day
// with no zone conversion. Unreadable text gives no date, the same as an absent one.
std::optional<QDate> dataRegra(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QDate d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Unlike dataRegra, an absent or unreadable moment becomes the current UTC time instead of staying
// empty.
QDateTime momentoRegra(const QVariant& v) {
  if (LeituraLinha::presente(v)) {
    const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
    if (d.isValid()) return d;
  }
  return QDateTime::currentDateTimeUtc();
}

}  // namespace

namespace TipoAlvoRegra {

QString texto(TipoAlvoRegraIbsCbs tipo) { return QString::fromLatin1(definicao(tipo).texto); }

// After trimming, " ncm " matches NCM. A rule read with an unknown text is written back as
// PADRAO_EMPRESA, so the original text is lost on saving.
TipoAlvoRegraIbsCbs fromString(const QString& t) {
  const QString alto = t.trimmed().toUpper();
  for (const auto& d : kAlvos)
    if (alto == QLatin1String(d.texto)) return d.tipo;
  return TipoAlvoRegraIbsCbs::padraoEmpresa;
}

int prioridadePadrao(TipoAlvoRegraIbsCbs tipo) { return definicao(tipo).prioridade; }

}  // namespace TipoAlvoRegra

// The rule starts active, with no validity dates and no empresaId, so it covers every company
// until the caller sets one.
RegraFiscalIbsCbsModel RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs tipoAlvo, const QString& alvoId,
                                                    const QString& perfilId, std::optional<int> prioridade) {
  RegraFiscalIbsCbsModel r;
  r.id = UuidUtil::v7();
  r.tipoAlvo = tipoAlvo;
  r.alvoId = alvoId;
  r.perfilId = perfilId;
  // An explicit priority wins even when it is 0.
  r.prioridade = prioridade.value_or(TipoAlvoRegra::prioridadePadrao(tipoAlvo));
  r.criadoEm = r.atualizadoEm = QDateTime::currentDateTimeUtc();
  return r;
}

RegraFiscalIbsCbsModel RegraFiscalIbsCbsModel::fromMap(const QVariantMap& row,
                                                       const std::optional<PerfilFiscalIbsCbsModel>& perfil) {
  RegraFiscalIbsCbsModel r;
  r.id = LeituraLinha::texto(row.value(QStringLiteral("id"))).value_or(QString());
  if (r.id.isEmpty()) r.id = UuidUtil::v7();
  r.empresaId = LeituraLinha::texto(row.value(QStringLiteral("empresa_id")));
  r.tipoAlvo = TipoAlvoRegra::fromString(row.value(QStringLiteral("tipo_alvo")).toString());
  r.alvoId = LeituraLinha::texto(row.value(QStringLiteral("alvo_id"))).value_or(QString());
  r.perfilId = LeituraLinha::texto(row.value(QStringLiteral("perfil_id"))).value_or(QString());
  const auto prioridade =
      LeituraLinha::inteiro(row.value(QStringLiteral("prioridade")), "prioridade", "regra fiscal IBS/CBS");
  // The default depends on tipoAlvo, so that field must be read first: an NCM row without a
  // priority gets 80.
  r.prioridade = prioridade ? static_cast<int>(*prioridade) : TipoAlvoRegra::prioridadePadrao(r.tipoAlvo);
  r.vigenciaInicio = dataRegra(row.value(QStringLiteral("vigencia_inicio")));
  r.vigenciaFim = dataRegra(row.value(QStringLiteral("vigencia_fim")));
  r.ativo = LeituraLinha::booleano(row.value(QStringLiteral("ativo")), true);
  r.criadoEm = momentoRegra(row.value(QStringLiteral("criado_em")));
  r.atualizadoEm = momentoRegra(row.value(QStringLiteral("atualizado_em")));
  r.perfil = perfil;
  return r;
}

QVariantMap RegraFiscalIbsCbsModel::toMap() const {
  // An absent validity date is written as null, which dataRegra reads back as absent.
  auto data = [](const std::optional<QDate>& d) { return d ? QVariant(d->toString(Qt::ISODate)) : QVariant(); };
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), LeituraLinha::ouNulo(empresaId)},
          {QStringLiteral("tipo_alvo"), TipoAlvoRegra::texto(tipoAlvo)},
          {QStringLiteral("alvo_id"), alvoId},
          {QStringLiteral("perfil_id"), perfilId},
          {QStringLiteral("prioridade"), prioridade},
          {QStringLiteral("vigencia_inicio"), data(vigenciaInicio)},
          {QStringLiteral("vigencia_fim"), data(vigenciaFim)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)}};
}
