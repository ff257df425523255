/*
 * Turns cash movement rows into models and back, and maps each kind to its stored name. Reading
 * fills absent columns with defaults, while a non-numeric amount or version stops it with an
 * AppException. Writing uses the same column names, so a row read here can be stored again. The
 * name table at the top serves both directions, through nomeTipoMovimentacao and
 * tipoMovimentacaoPorNome.
 */
#include "models/movimentacao_caixa_model.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

#include <cmath>
#include <iterator>

namespace {

bool temValor(const QVariant& v) { return v.isValid() && !v.isNull(); }

// Judges the stored type, not whether the value converts: the text "150" is not a number here.
bool ehNumero(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Cuts any fraction toward zero: 1250.9 gives 1250 and -1250.9 gives -1250. Infinity and NaN are
// refused first, as casting them to an integer is undefined.
qint64 numeroObrigatorio(const QVariant& v, const char* campo) {
  if (!ehNumero(v) || !std::isfinite(v.toDouble()))
    throw AppException(
        QStringLiteral("Valor inválido em %1 da movimentação de caixa.").arg(QString::fromLatin1(campo)));
  return static_cast<qint64>(std::trunc(v.toDouble()));
}

std::optional<QString> textoOpcional(const QVariantMap& m, const char* chave) {
  const QVariant v = m.value(QString::fromLatin1(chave));
  return temValor(v) ? std::optional<QString>(v.toString()) : std::nullopt;
}

QVariant opcional(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }

// Indexed by the enum's integer value, so the order must be that of TipoMovimentacaoCaixa:
// DEVOLUCAO is 2 in both. A new kind needs its name at the same position.
constexpr const char* kNomes[] = {"SANGRIA", "SUPRIMENTO", "DEVOLUCAO",  "ESTORNO",
                                  "AJUSTE",  "PAGAMENTO",  "RECEBIMENTO"};

}  // namespace

QString nomeTipoMovimentacao(TipoMovimentacaoCaixa tipo) { return QString::fromLatin1(kNomes[static_cast<int>(tipo)]); }

QString textoTipoMovimentacao(TipoMovimentacaoCaixa tipo) {
  return QStringLiteral("TipoMovimentacaoCaixa.") + nomeTipoMovimentacao(tipo);
}

std::optional<TipoMovimentacaoCaixa> tipoMovimentacaoPorNome(const QString& nome) {
  for (int i = 0; i < static_cast<int>(std::size(kNomes)); ++i)
    if (nome == QLatin1String(kNomes[i])) return static_cast<TipoMovimentacaoCaixa>(i);
  return std::nullopt;
}

MovimentacaoCaixaModel MovimentacaoCaixaModel::fromMap(const QVariantMap& m) {
  MovimentacaoCaixaModel mv;
  const QVariant tipo = m.value(QStringLiteral("tipo"));
  // A kind that is missing, not text or unknown ends as SANGRIA, which is also the field's
  // default.
  if (tipo.metaType().id() == QMetaType::QString)
    mv.tipo = tipoMovimentacaoPorNome(tipo.toString()).value_or(TipoMovimentacaoCaixa::SANGRIA);
  mv.id = textoOpcional(m, "id").value_or(QString());
  if (mv.id.isEmpty()) mv.id = UuidUtil::v7();
  mv.caixaId = textoOpcional(m, "caixa_id").value_or(QString());
  mv.diaOperacionalId = textoOpcional(m, "dia_operacional_id");
  mv.usuarioId = textoOpcional(m, "usuario_id");
  const QVariant valor = m.value(QStringLiteral("valor_centavos"));
  mv.valorCentavos = temValor(valor) ? numeroObrigatorio(valor, "valor_centavos") : 0;
  mv.descricao.clear();
  // The first key that holds text wins, even an empty one; "motivo" stands in only when
  // "descricao" is no text.
  for (const char* k : {"descricao", "motivo"}) {
    const QVariant v = m.value(QString::fromLatin1(k));
    if (v.metaType().id() == QMetaType::QString) {
      mv.descricao = v.toString();
      break;
    }
  }
  mv.motivo = textoOpcional(m, "motivo");
  mv.referenciaTipo = textoOpcional(m, "referencia_tipo");
  mv.referenciaId = textoOpcional(m, "referencia_id");
  mv.status = textoOpcional(m, "status").value_or(QStringLiteral("ATIVA"));
  // "criado_em" supplies the time when "data_hora" is missing or null; with neither, the row gets
  // the current time.
  QVariant quando = m.value(QStringLiteral("data_hora"));
  if (!temValor(quando)) quando = m.value(QStringLiteral("criado_em"));
  mv.dataHora = temValor(quando) ? DateFormatter::parseIsoString(quando.toString()) : QDateTime::currentDateTime();
  const QVariant versao = m.value(QStringLiteral("version"));
  mv.version = temValor(versao) ? static_cast<int>(numeroObrigatorio(versao, "version")) : 1;
  return mv;
}

QVariantMap MovimentacaoCaixaModel::toMap() const {
  // The trimmed description is also written as "motivo" when the model has none, so reading that
  // row back gives a model with a reason.
  const QString desc = descricao.trimmed();
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("caixa_id"), caixaId},
      {QStringLiteral("dia_operacional_id"), opcional(diaOperacionalId)},
      {QStringLiteral("usuario_id"), opcional(usuarioId)},
      {QStringLiteral("tipo"), nomeTipoMovimentacao(tipo)},
      {QStringLiteral("valor_centavos"), valorCentavos},
      {QStringLiteral("descricao"), desc},
      {QStringLiteral("motivo"), motivo ? QVariant(*motivo) : QVariant(desc)},
      {QStringLiteral("referencia_tipo"), opcional(referenciaTipo)},
      {QStringLiteral("referencia_id"), opcional(referenciaId)},
      {QStringLiteral("status"), status},
      {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)},
      {QStringLiteral("version"), version},
  };
}
