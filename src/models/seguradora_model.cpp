#include "models/seguradora_model.h"

#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


SeguradoraApoliceModel SeguradoraApoliceModel::fromMap(const QVariantMap& r) {
  SeguradoraApoliceModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.seguradoraId = TransporteLeitura::textoOuVazio(r, "seguradora_id");
  m.numeroApolice = TransporteLeitura::textoOuVazio(r, "numero_apolice");
  m.responsavelSeguro = TransporteLeitura::texto(r, "responsavel_seguro").value_or(QStringLiteral("1"));
  for (const QString& a : TransporteLeitura::textoOuVazio(r, "averbacoes").split(QLatin1Char(',')))
    if (!a.trimmed().isEmpty()) m.averbacoes << a.trimmed();
  m.ativo = r.contains(QStringLiteral("ativo")) ? TransporteLeitura::ativo(r) : true;
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  return m;
}

QVariantMap SeguradoraApoliceModel::toMap() const {
  return {{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
          {QStringLiteral("seguradora_id"), seguradoraId},
          {QStringLiteral("numero_apolice"), numeroApolice.trimmed()},
          {QStringLiteral("responsavel_seguro"), responsavelSeguro},
          {QStringLiteral("averbacoes"), averbacoes.isEmpty() ? QVariant() : QVariant(averbacoes.join(QLatin1Char(',')))},
          {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)}};
}

SeguradoraModel SeguradoraModel::fromMap(const QVariantMap& r, const QList<SeguradoraApoliceModel>& apolices) {
  SeguradoraModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  m.razaoSocial = TransporteLeitura::textoOuVazio(r, "razao_social");
  m.cnpj = TransporteLeitura::textoOuVazio(r, "cnpj");
  m.ativo = TransporteLeitura::ativo(r);
  m.apolices = apolices;
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", "seguradora").value_or(0));
  return m;
}

QVariantMap SeguradoraModel::toMap() const {
  QVariantMap row{{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
                  {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
                  {QStringLiteral("razao_social"), razaoSocial.trimmed()},
                  {QStringLiteral("cnpj"), cnpjLimpo()},
                  {QStringLiteral("ativo"), ativo ? 1 : 0},
                  {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
                  {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}

QString SeguradoraModel::cnpjLimpo() const { return DocumentNormalizer::normalizeCpfCnpj(cnpj); }

QString SeguradoraModel::cnpjFormatado() const {
  const QString d = cnpjLimpo();
  return d.size() == 14 ? DocumentFormatter::formatCpfCnpj(d) : cnpj;
}
