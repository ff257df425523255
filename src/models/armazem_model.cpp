#include "models/armazem_model.h"

#include <array>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

constexpr std::array<std::pair<TipoArmazem, const char*>, 6> kArmTipos{{{TipoArmazem::PRINCIPAL, "PRINCIPAL"},
                                                                     {TipoArmazem::DEPOSITO, "DEPOSITO"},
                                                                     {TipoArmazem::AREA_VENDA, "AREA_VENDA"},
                                                                     {TipoArmazem::AVARIA, "AVARIA"},
                                                                     {TipoArmazem::DEVOLUCAO, "DEVOLUCAO"},
                                                                     {TipoArmazem::OUTRO, "OUTRO"}}};

QString armTexto(const QVariantMap& m, const char* coluna, const char* servidor, const QString& padrao) {
  return LeituraLinha::texto(LeituraLinha::valor(m, coluna, servidor)).value_or(padrao);
}

bool armVerdadeiro(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::ehNumero(v) && v.toDouble() == 1.0;
}

std::optional<QDateTime> armHoraDe(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

QVariant armHoraOuNulo(const std::optional<QDateTime>& d) {
  return d && d->isValid() ? QVariant(armazemHoraLocal(*d)) : QVariant();
}

}  // namespace

QString armazemHoraLocal(const QDateTime& quando) {
  return quando.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

ArmazemModel::ArmazemModel() : id(UuidUtil::v7()) {}

QString ArmazemModel::nomeTipo(TipoArmazem tipo) {
  for (const auto& [t, nome] : kArmTipos)
    if (t == tipo) return QString::fromLatin1(nome);
  return QStringLiteral("OUTRO");
}

TipoArmazem ArmazemModel::tipoDoTexto(const QString& texto) {
  const QString t = texto.trimmed().toUpper();
  for (const auto& [tipo, nome] : kArmTipos)
    if (t == QLatin1String(nome)) return tipo;
  return TipoArmazem::OUTRO;
}

ArmazemModel ArmazemModel::fromMap(const QVariantMap& m) {
  ArmazemModel a;
  const QString id = armTexto(m, "id", nullptr, QString());
  if (!id.isEmpty()) a.id = id;
  a.empresaId = armTexto(m, "empresa_id", "company_id", QString());
  a.filialId = armTexto(m, "filial_id", "branch_id", QString());
  a.codigo = armTexto(m, "codigo", "code", QStringLiteral("ARM001"));
  a.nome = armTexto(m, "nome", "name", QString());
  a.tipo = tipoDoTexto(armTexto(m, "tipo", nullptr, QString()));
  a.isPadrao = armVerdadeiro(m.value(QStringLiteral("is_padrao")));
  const QVariant ativo = m.value(QStringLiteral("ativo"));
  a.ativo = !LeituraLinha::presente(ativo) || armVerdadeiro(ativo);
  a.descricao = LeituraLinha::texto(LeituraLinha::valor(m, "descricao", "description"));
  a.criadoEm = armHoraDe(m.value(QStringLiteral("criado_em"))).value_or(QDateTime::currentDateTime());
  a.atualizadoEm = armHoraDe(m.value(QStringLiteral("atualizado_em")));
  a.deletadoEm = armHoraDe(m.value(QStringLiteral("deletado_em")));
  return a;
}

QVariantMap ArmazemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), filialId},
          {QStringLiteral("codigo"), codigo.trimmed().toUpper()},
          {QStringLiteral("nome"), nome.trimmed()},
          {QStringLiteral("tipo"), nomeTipo(tipo)},
          {QStringLiteral("is_padrao"), isPadrao ? 1 : 0},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("descricao"), descricao ? QVariant(descricao->trimmed()) : QVariant()},
          {QStringLiteral("criado_em"), armazemHoraLocal(criadoEm)},
          {QStringLiteral("atualizado_em"), armHoraOuNulo(atualizadoEm)},
          {QStringLiteral("deletado_em"), armHoraOuNulo(deletadoEm)}};
}
