/*
 * Converts promotions and their items between database rows and structs, and works out an item's
 * unit price and a promotion's situation at a given instant. Reading is lenient: the helpers turn
 * a missing value or an unreadable number or date into an absent one, and fromMap supplies
 * defaults where a field needs a value. An item's price is computed from the item alone; whether
 * the promotion is running is a separate question for getSituacaoEm, and the two are not combined
 * here.
 */
#include "models/promocao_model.h"

#include "core/utils/dinheiro_exato.h"

#include <cmath>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

bool promoPresente(const QVariant& v) { return v.isValid() && !v.isNull(); }

QString promoCodigo(const QString& code) { return code.trimmed().toUpper(); }

std::optional<QString> promoTexto(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  if (!promoPresente(v)) return std::nullopt;
  return v.toString();
}

// A number, numeric text included; anything else is absent.
std::optional<double> promoNumero(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  if (!promoPresente(v)) return std::nullopt;
  bool ok = false;
  const double d = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Reads a whole number, dropping any fraction toward zero: "12.9" gives 12 and "-12.9" gives -12.
std::optional<qint64> promoInteiro(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  // Native integers skip the double step, which would lose exactness above 2^53.
  if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int) return v.toLongLong();
  const auto d = promoNumero(row, key);
  // The cast below is undefined outside the qint64 range, which ends near 9.22e18, so larger
  // magnitudes read as absent.
  if (!d || std::fabs(*d) > 9.0e18) return std::nullopt;
  return static_cast<qint64>(std::trunc(*d));
}

// The first key present.
std::optional<QString> promoTextoDe(const QVariantMap& row, const char* a, const char* b) {
  if (auto t = promoTexto(row, QString::fromLatin1(a))) return t;
  return promoTexto(row, QString::fromLatin1(b));
}

QDateTime promoData(const QVariantMap& row, const QString& key) {
  const QVariant v = row.value(key);
  if (!promoPresente(v)) return {};
  return DateFormatter::parseIsoStringOrNull(v.toString());
}

QDateTime promoDataOu(const QVariantMap& row, const QString& key, const QDateTime& padrao) {
  const QDateTime d = promoData(row, key);
  return d.isValid() ? d : padrao;
}

// Only the value 1 is true, as a number or numeric text. An absent value, 0, 2 or the text "true"
// is false.
bool promoBooleano(const QVariantMap& row, const QString& key) {
  const auto d = promoNumero(row, key);
  return d && *d == 1.0;
}

QVariant promoOuNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// A null text would be bound as empty text, not as NULL.
QVariant promoDataOuNulo(const QDateTime& d) {
  return d.isValid() ? QVariant(DateFormatter::toIsoString(d)) : QVariant();
}

// An empty id is replaced just like an absent one. Each such read makes a different id, so a row
// without ids has no stable identity between reads.
QString promoIdOuNovo(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : UuidUtil::v7(); }

int promoVersao(const QVariantMap& row) {
  const auto v = promoInteiro(row, QStringLiteral("version"));
  return v ? static_cast<int>(*v) : 1;
}

}  // namespace

// The Portuguese aliases are accepted on reading only: a row stored as ENCERRADA is written back
// as FINISHED. An unrecognised code becomes draft, which getSituacaoEm reports without looking at
// the dates.
StatusPromocao StatusPromocao::fromCode(const QString& code) {
  const QString c = promoCodigo(code);
  if (c == u"SCHEDULED" || c == u"PROGRAMADA") return scheduled;
  if (c == u"ACTIVE" || c == u"ATIVA") return active;
  if (c == u"FINISHED" || c == u"FINALIZADA" || c == u"ENCERRADA") return finished;
  if (c == u"CANCELED" || c == u"CANCELADA") return canceled;
  if (c == u"INACTIVE" || c == u"INATIVA") return inactive;
  return draft;
}

QString StatusPromocao::code() const {
  switch (valor_) {
    case scheduled:
      return QStringLiteral("SCHEDULED");
    case active:
      return QStringLiteral("ACTIVE");
    case finished:
      return QStringLiteral("FINISHED");
    case canceled:
      return QStringLiteral("CANCELED");
    case inactive:
      return QStringLiteral("INACTIVE");
    // Draft leaves the switch and shares the final return, so a value outside the enumeration is
    // also written as DRAFT.
    case draft:
      break;
  }
  return QStringLiteral("DRAFT");
}

// An unrecognised kind becomes a fixed price; with no promotional price on the row,
// calcularPrecoFinal then leaves the base price unchanged.
TipoPromocaoItem TipoPromocaoItem::fromCode(const QString& code) {
  const QString c = promoCodigo(code);
  if (c == u"PERCENTUAL_DESCONTO" || c == u"PERCENT_DISCOUNT" || c == u"PERCENTUAL") return percentualDesconto;
  return precoFixo;
}

QString TipoPromocaoItem::code() const {
  return valor_ == percentualDesconto ? QStringLiteral("PERCENTUAL_DESCONTO") : QStringLiteral("PRECO_FIXO");
}

// ---- item ----------------------------------------------------------------------------

PromocaoItemModel::PromocaoItemModel()
    : id(UuidUtil::v7()), uuid(UuidUtil::v7()), criadoEm(QDateTime::currentDateTimeUtc()), atualizadoEm(criadoEm) {}

PromocaoItemModel PromocaoItemModel::fromMap(const QVariantMap& row) {
  PromocaoItemModel i;
  i.id = promoIdOuNovo(promoTexto(row, QStringLiteral("id")));
  i.uuid = promoIdOuNovo(promoTexto(row, QStringLiteral("uuid")));
  i.promocaoId = promoTexto(row, QStringLiteral("promocao_id")).value_or(QString());
  i.produtoId = promoTexto(row, QStringLiteral("produto_id")).value_or(QString());
  i.tipoPromocao = TipoPromocaoItem::fromCode(row.value(QStringLiteral("tipo_promocao")).toString());
  i.precoPromocionalCentavos = promoInteiro(row, QStringLiteral("preco_promocional_centavos"));
  i.percentualDesconto = promoNumero(row, QStringLiteral("percentual_desconto"));
  i.quantidadeMinima = promoNumero(row, QStringLiteral("quantidade_minima")).value_or(1.0);
  i.quantidadeMaxima = promoNumero(row, QStringLiteral("quantidade_maxima"));
  // One clock reading serves both defaults, so a row without timestamps gets equal creation and
  // update times.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  i.criadoEm = promoDataOu(row, QStringLiteral("criado_em"), agora);
  i.criadoPor = promoTexto(row, QStringLiteral("criado_por"));
  i.atualizadoEm = promoDataOu(row, QStringLiteral("atualizado_em"), agora);
  i.atualizadoPor = promoTexto(row, QStringLiteral("atualizado_por"));
  i.deletadoEm = promoData(row, QStringLiteral("deletado_em"));
  i.deletadoPor = promoTexto(row, QStringLiteral("deletado_por"));
  i.motivoDelecao = promoTexto(row, QStringLiteral("motivo_delecao"));
  i.version = promoVersao(row);
  i.produtoCodigo = promoTextoDe(row, "produto_codigo", "codigo_interno");
  i.produtoDescricao = promoTextoDe(row, "produto_descricao", "descricao");
  i.precoVendaCentavos = promoInteiro(row, QStringLiteral("preco_venda_centavos"));
  // Tests presence, not value: a sale price of 0 is kept and does not fall back to this second
  // column.
  if (!i.precoVendaCentavos) i.precoVendaCentavos = promoInteiro(row, QStringLiteral("produto_preco_base_centavos"));
  i.produtoFotoPath = promoTextoDe(row, "produto_foto_path", "foto_path");
  return i;
}

QVariantMap PromocaoItemModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("uuid"), uuid);
  m.insert(QStringLiteral("promocao_id"), promocaoId);
  m.insert(QStringLiteral("produto_id"), produtoId);
  m.insert(QStringLiteral("tipo_promocao"), tipoPromocao.code());
  m.insert(QStringLiteral("preco_promocional_centavos"),
           precoPromocionalCentavos ? QVariant(*precoPromocionalCentavos) : QVariant());
  m.insert(QStringLiteral("percentual_desconto"), percentualDesconto ? QVariant(*percentualDesconto) : QVariant());
  m.insert(QStringLiteral("quantidade_minima"), quantidadeMinima);
  m.insert(QStringLiteral("quantidade_maxima"), quantidadeMaxima ? QVariant(*quantidadeMaxima) : QVariant());
  m.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm));
  m.insert(QStringLiteral("criado_por"), promoOuNulo(criadoPor));
  m.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm));
  m.insert(QStringLiteral("atualizado_por"), promoOuNulo(atualizadoPor));
  m.insert(QStringLiteral("deletado_em"), promoDataOuNulo(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), promoOuNulo(deletadoPor));
  m.insert(QStringLiteral("motivo_delecao"), promoOuNulo(motivoDelecao));
  m.insert(QStringLiteral("version"), version);
  return m;
}

// Absence means keep, so this cannot clear a percentage or a promotional price. Ids, timestamps
// and version are copied unchanged; a caller needing new ones sets them itself.
PromocaoItemModel PromocaoItemModel::copyWith(std::optional<double> percentual, std::optional<qint64> precoPromocional,
                                              std::optional<double> quantidadeMin,
                                              std::optional<TipoPromocaoItem> tipo) const {
  PromocaoItemModel c = *this;
  if (percentual) c.percentualDesconto = percentual;
  if (precoPromocional) c.precoPromocionalCentavos = precoPromocional;
  if (quantidadeMin) c.quantidadeMinima = *quantidadeMin;
  if (tipo) c.tipoPromocao = *tipo;
  return c;
}

// Takes no account of the quantity limits, the deletion mark or the promotion's dates; the caller
// decides whether the item applies. With base 1999 and 10 %, the discount 199.9 rounds to 200 and
// the result is 1799.
qint64 PromocaoItemModel::calcularPrecoFinal(qint64 base) const {
  if (tipoPromocao == TipoPromocaoItem::precoFixo) {
    // A fixed price of zero or less counts as not set, so an incomplete item does not give the
    // product away.
    return precoPromocionalCentavos && *precoPromocionalCentavos > 0 ? *precoPromocionalCentavos : base;
  }
  const double pct = percentualDesconto.value_or(0.0);
  // The negated comparison also catches NaN, and a negative percentage cannot raise the price.
  if (!(pct > 0.0)) return base;
  const qint64 desconto = DinheiroExato::percentualDe(base, pct);
  const qint64 final = base - desconto;
  // A percentage over 100 would go below zero: base 1000 with 150 % gives 1000 - 1500 = -500,
  // returned as 0.
  return final < 0 ? 0 : final;
}

// A fixed price above the base counts as no saving: base 1000 and fixed price 1200 give -200,
// returned as 0.
qint64 PromocaoItemModel::calcularEconomiaPorUnidade(qint64 base) const {
  const qint64 economia = base - calcularPrecoFinal(base);
  return economia < 1 ? 0 : economia;
}

// ---- promotion -----------------------------------------------------------------------

PromocaoModel::PromocaoModel()
    : id(UuidUtil::v7()),
      uuid(UuidUtil::v7()),
      nome(QStringLiteral("Promoção")),
      dataInicio(QDateTime::currentDateTime()),
      dataFim(dataInicio.addDays(7)),
      criadoEm(QDateTime::currentDateTimeUtc()),
      atualizadoEm(criadoEm) {}

PromocaoModel PromocaoModel::fromMap(const QVariantMap& row, const QList<PromocaoItemModel>& itens,
                                     const QStringList& filialIds) {
  PromocaoModel p;
  p.id = promoIdOuNovo(promoTexto(row, QStringLiteral("id")));
  p.uuid = promoIdOuNovo(promoTexto(row, QStringLiteral("uuid")));
  p.companyId = promoTexto(row, QStringLiteral("company_id"));
  p.nome = promoTexto(row, QStringLiteral("nome")).value_or(QStringLiteral("Promoção"));
  p.descricao = promoTexto(row, QStringLiteral("descricao"));
  // Local time is used for the promotion's period, UTC for the audit stamps below. One reading
  // serves both ends, so a row without either date gets a seven-day period.
  const QDateTime agoraLocal = QDateTime::currentDateTime();
  p.dataInicio = promoDataOu(row, QStringLiteral("data_inicio"), agoraLocal);
  p.dataFim = promoDataOu(row, QStringLiteral("data_fim"), agoraLocal.addDays(7));
  const auto prioridade = promoInteiro(row, QStringLiteral("prioridade"));
  p.prioridade = prioridade ? static_cast<int>(*prioridade) : 50;
  p.status = StatusPromocao::fromCode(row.value(QStringLiteral("status")).toString());
  // The struct's default is true, but a row without this column reads as false, and getSituacaoEm
  // then reports inactive.
  p.ativo = promoBooleano(row, QStringLiteral("ativo"));
  p.aplicaTodasFiliais = promoBooleano(row, QStringLiteral("aplica_todas_filiais"));
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  p.criadoEm = promoDataOu(row, QStringLiteral("criado_em"), agora);
  p.criadoPor = promoTexto(row, QStringLiteral("criado_por"));
  p.atualizadoEm = promoDataOu(row, QStringLiteral("atualizado_em"), agora);
  p.atualizadoPor = promoTexto(row, QStringLiteral("atualizado_por"));
  p.deletadoEm = promoData(row, QStringLiteral("deletado_em"));
  p.deletadoPor = promoTexto(row, QStringLiteral("deletado_por"));
  p.motivoDelecao = promoTexto(row, QStringLiteral("motivo_delecao"));
  p.version = promoVersao(row);
  p.itens = itens;
  p.filialIds = filialIds;
  return p;
}

QVariantMap PromocaoModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("uuid"), uuid);
  m.insert(QStringLiteral("company_id"), promoOuNulo(companyId));
  m.insert(QStringLiteral("nome"), nome);
  m.insert(QStringLiteral("descricao"), promoOuNulo(descricao));
  m.insert(QStringLiteral("data_inicio"), DateFormatter::toIsoString(dataInicio));
  m.insert(QStringLiteral("data_fim"), DateFormatter::toIsoString(dataFim));
  m.insert(QStringLiteral("prioridade"), prioridade);
  // The stored code goes out, not the situation getSituacaoEm derives from the dates.
  m.insert(QStringLiteral("status"), status.code());
  m.insert(QStringLiteral("ativo"), ativo ? 1 : 0);
  m.insert(QStringLiteral("aplica_todas_filiais"), aplicaTodasFiliais ? 1 : 0);
  m.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm));
  m.insert(QStringLiteral("criado_por"), promoOuNulo(criadoPor));
  m.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm));
  m.insert(QStringLiteral("atualizado_por"), promoOuNulo(atualizadoPor));
  m.insert(QStringLiteral("deletado_em"), promoDataOuNulo(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), promoOuNulo(deletadoPor));
  m.insert(QStringLiteral("motivo_delecao"), promoOuNulo(motivoDelecao));
  m.insert(QStringLiteral("version"), version);
  return m;
}

// The first match wins, so a deleted promotion that was also canceled reports inactive. The stored
// codes scheduled, active and finished are not tested and fall through to the dates: a row stored
// as ACTIVE whose end has passed gives finished, and one stored as FINISHED gives active while the
// instant lies within its period.
StatusPromocao PromocaoModel::getSituacaoEm(const QDateTime& instante) const {
  if (deletadoEm.isValid() || !ativo) return StatusPromocao::inactive;
  if (status == StatusPromocao::canceled) return StatusPromocao::canceled;
  if (status == StatusPromocao::draft) return StatusPromocao::draft;
  if (status == StatusPromocao::inactive) return StatusPromocao::inactive;
  // Both comparisons are strict, so an instant equal to dataInicio or dataFim is active. QDateTime
  // compares points in time, so a UTC instant can be tested against local dates.
  if (instante < dataInicio) return StatusPromocao::scheduled;
  if (instante > dataFim) return StatusPromocao::finished;
  return StatusPromocao::active;
}
