#include "models/rota_model.h"

#include <QRegularExpression>

#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


namespace {
constexpr const char* kRegistroRota = "rota";
}

RotaModel RotaModel::fromMap(const QVariantMap& r, const QStringList& ufsPercurso) {
  RotaModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  m.descricao = TransporteLeitura::textoOuVazio(r, "descricao").trimmed();
  m.origemMunicipioId = TransporteLeitura::inteiro(r, "origem_municipio_id", kRegistroRota);
  m.origemMunicipioNome = TransporteLeitura::textoOuVazio(r, "origem_municipio_nome");
  m.origemUf = TransporteLeitura::texto(r, "origem_uf").value_or(QStringLiteral("SP"));
  m.destinoMunicipioId = TransporteLeitura::inteiro(r, "destino_municipio_id", kRegistroRota);
  m.destinoMunicipioNome = TransporteLeitura::textoOuVazio(r, "destino_municipio_nome");
  m.destinoUf = TransporteLeitura::texto(r, "destino_uf").value_or(QStringLiteral("SP"));
  m.distanciaKm = TransporteLeitura::real(r, "distancia_km", kRegistroRota).value_or(0.0);
  m.ufsPercurso = ufsPercurso;
  m.ativo = TransporteLeitura::ativo(r);
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", kRegistroRota).value_or(0));
  return m;
}

QVariantMap RotaModel::toMap() const {
  QVariantMap row{{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
                  {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
                  {QStringLiteral("descricao"), descricao.trimmed()},
                  {QStringLiteral("origem_municipio_id"), TransporteLeitura::ouNulo(origemMunicipioId)},
                  {QStringLiteral("origem_municipio_nome"), origemMunicipioNome.trimmed()},
                  {QStringLiteral("origem_uf"), origemUf.trimmed().toUpper()},
                  {QStringLiteral("destino_municipio_id"), TransporteLeitura::ouNulo(destinoMunicipioId)},
                  {QStringLiteral("destino_municipio_nome"), destinoMunicipioNome.trimmed()},
                  {QStringLiteral("destino_uf"), destinoUf.trimmed().toUpper()},
                  {QStringLiteral("distancia_km"), distanciaKm},
                  {QStringLiteral("ativo"), ativo ? 1 : 0},
                  {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
                  {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}

std::optional<double> RotaModel::lerDistancia(const QString& texto) {
  QString t = texto.trimmed();
  if (t.isEmpty()) return 0.0;
  // points group thousands when every group after one has three digits
  static const QRegularExpression milhares(QStringLiteral("^\\d{1,3}(\\.\\d{3})+(,\\d+)?$"));
  static const QRegularExpression numero(QStringLiteral("^\\d+([.,]\\d+)?$"));
  if (milhares.match(t).hasMatch()) {
    t.remove(QLatin1Char('.'));
  } else if (!numero.match(t).hasMatch()) {
    return std::nullopt;
  }
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}
