/*
 * Converts DF-e documents between database rows and the model, and the three document enums to and
 * from their stored text. Reading is tolerant: text is trimmed and upper-cased before it is
 * matched, and an unknown value falls to a fixed default. Both directions pass through completar,
 * which fills a missing id, hash, size and times, so a row can be built from a partly filled
 * document. Writing uses the canonical names, so an accepted short form is replaced by the full
 * one at the next save.
 */
#include "models/dfe_documento_model.h"

#include <QCryptographicHash>

#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Makes the enum matching indifferent to case and outer spaces: " autorizada " matches AUTORIZADA.
QString dfeNormal(const QString& t) { return t.trimmed().toUpper(); }

// Absent and unparsable dates both come back as nullopt, so callers need no validity check of
// their own.
std::optional<QDateTime> dfeData(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<QString> dfeTexto(const QVariantMap& r, const char* c) {
  return LeituraLinha::texto(r.value(QString::fromLatin1(c)));
}

}  // namespace

// The texts must stay in step with situacaoDe, which reads them back.
QString DfeTextos::situacao(SituacaoFiscalNfe s) {
  switch (s) {
    case SituacaoFiscalNfe::autorizada:
      return QStringLiteral("AUTORIZADA");
    case SituacaoFiscalNfe::cancelada:
      return QStringLiteral("CANCELADA");
    case SituacaoFiscalNfe::denegada:
      return QStringLiteral("DENEGADA");
    case SituacaoFiscalNfe::naoIdentificada:
      return QStringLiteral("NAOIDENTIFICADA");
  }
  // Reached only by a value outside the enum, such as one made by a cast; the switch has no
  // default, so compilers that check enum switches can point out an enumerator left out.
  return QStringLiteral("NAOIDENTIFICADA");
}

// Accepts the numeric codes as well as the names. Empty or unknown text, and the stored
// NAOIDENTIFICADA itself, end at the last return.
SituacaoFiscalNfe DfeTextos::situacaoDe(const QString& texto) {
  const QString t = dfeNormal(texto);
  if (t == QLatin1String("1") || t == QLatin1String("AUTORIZADA")) return SituacaoFiscalNfe::autorizada;
  if (t == QLatin1String("2") || t == QLatin1String("CANCELADA")) return SituacaoFiscalNfe::cancelada;
  if (t == QLatin1String("3") || t == QLatin1String("DENEGADA")) return SituacaoFiscalNfe::denegada;
  return SituacaoFiscalNfe::naoIdentificada;
}

QString DfeTextos::disponibilidade(DisponibilidadeDocumento d) {
  switch (d) {
    case DisponibilidadeDocumento::resumoDisponivel:
      return QStringLiteral("RESUMO_DISPONIVEL");
    case DisponibilidadeDocumento::xmlCompletoDisponivel:
      return QStringLiteral("XML_COMPLETO_DISPONIVEL");
    case DisponibilidadeDocumento::eventoDisponivel:
      return QStringLiteral("EVENTO_DISPONIVEL");
    case DisponibilidadeDocumento::indisponivel:
      return QStringLiteral("INDISPONIVEL");
  }
  return QStringLiteral("RESUMO_DISPONIVEL");
}

// Also takes the short forms XML_COMPLETO and EVENTO. INDISPONIVEL has to be matched explicitly,
// because what is not recognised, empty text included, counts as a summary.
DisponibilidadeDocumento DfeTextos::disponibilidadeDe(const QString& texto) {
  const QString t = dfeNormal(texto);
  if (t == QLatin1String("XML_COMPLETO_DISPONIVEL") || t == QLatin1String("XML_COMPLETO"))
    return DisponibilidadeDocumento::xmlCompletoDisponivel;
  if (t == QLatin1String("EVENTO_DISPONIVEL") || t == QLatin1String("EVENTO"))
    return DisponibilidadeDocumento::eventoDisponivel;
  if (t == QLatin1String("INDISPONIVEL")) return DisponibilidadeDocumento::indisponivel;
  return DisponibilidadeDocumento::resumoDisponivel;
}

QString DfeTextos::processamento(StatusProcessamentoDoc s) {
  switch (s) {
    case StatusProcessamentoDoc::recebido:
      return QStringLiteral("RECEBIDO");
    case StatusProcessamentoDoc::processando:
      return QStringLiteral("PROCESSANDO");
    case StatusProcessamentoDoc::processado:
      return QStringLiteral("PROCESSADO");
    case StatusProcessamentoDoc::erroProcessamento:
      return QStringLiteral("ERRO_PROCESSAMENTO");
  }
  return QStringLiteral("RECEBIDO");
}

// Compares against processamento(), so the names are spelled in one place. A new status must be
// added to this list too, or it will read back as recebido.
StatusProcessamentoDoc DfeTextos::processamentoDe(const QString& texto) {
  const QString t = dfeNormal(texto);
  for (StatusProcessamentoDoc s : {StatusProcessamentoDoc::processando, StatusProcessamentoDoc::processado,
                                   StatusProcessamentoDoc::erroProcessamento})
    if (processamento(s) == t) return s;
  return StatusProcessamentoDoc::recebido;
}

// Fills only what is missing, so a second call changes nothing. Code that replaces xmlOriginal
// afterwards has to clear xmlHash and set xmlTamanhoBytes negative first, or the old hash and size
// remain.
void DfeDocumentoModel::completar() {
  if (id.trimmed().isEmpty()) id = UuidUtil::v7();
  if (xmlHash.isEmpty())
    xmlHash = QString::fromLatin1(QCryptographicHash::hash(xmlOriginal, QCryptographicHash::Sha256).toHex());
  // Negative means not measured; 0 is a real size, that of an empty XML, and is kept.
  if (xmlTamanhoBytes < 0) xmlTamanhoBytes = xmlOriginal.size();
  if (!recebidoEm.isValid()) recebidoEm = QDateTime::currentDateTime();
  if (!atualizadoEm.isValid()) atualizadoEm = QDateTime::currentDateTime();
}

QString DfeDocumentoModel::xmlString() const { return QString::fromUtf8(xmlOriginal); }

// Columns are read leniently and completar runs last, once the XML, hash and size are in place,
// since it derives the last two from the first.
DfeDocumentoModel DfeDocumentoModel::fromMap(const QVariantMap& r) {
  DfeDocumentoModel d;
  d.id = dfeTexto(r, "id").value_or(QString());
  d.empresaId = dfeTexto(r, "empresa_id").value_or(QString());
  d.ambiente = dfeTexto(r, "ambiente").value_or(QStringLiteral("HOMOLOGACAO"));
  d.nsu = dfeTexto(r, "nsu").value_or(QStringLiteral("000000000000000"));
  d.schema = dfeTexto(r, "schema").value_or(QString());
  d.tipoDocumento = dfeTexto(r, "tipo_documento").value_or(QStringLiteral("RESUMO_NFE"));
  d.chaveAcesso = dfeTexto(r, "chave_acesso");
  d.cnpjEmitente = dfeTexto(r, "cnpj_emitente");
  d.nomeEmitente = dfeTexto(r, "nome_emitente");
  d.numeroNfe = dfeTexto(r, "numero_nfe");
  d.serie = dfeTexto(r, "serie");
  d.dataEmissao = dfeData(r.value(QStringLiteral("data_emissao")));
  d.valorTotalCentavos =
      LeituraLinha::inteiro(r.value(QStringLiteral("valor_total_centavos")), "valor_total_centavos", "documento DF-e");
  // A missing column gives an empty text, which the three enum readers turn into their defaults:
  // naoIdentificada, resumoDisponivel and recebido.
  d.situacaoFiscal = DfeTextos::situacaoDe(r.value(QStringLiteral("situacao_fiscal")).toString());
  d.disponibilidadeDocumento =
      DfeTextos::disponibilidadeDe(r.value(QStringLiteral("disponibilidade_documento")).toString());
  d.statusProcessamento = DfeTextos::processamentoDe(r.value(QStringLiteral("status_processamento")).toString());
  const QVariant xml = r.value(QStringLiteral("xml_original"));
  // The XML may arrive in three forms; raw bytes are taken unchanged.
  if (xml.metaType().id() == QMetaType::QByteArray) {
    d.xmlOriginal = xml.toByteArray();
  } else if (xml.canConvert<QVariantList>() && xml.metaType().id() != QMetaType::QString) {
    // A list of numbers holds one byte per element: 60 becomes '<', and 195 becomes the byte 0xC3.
    // Text is kept out of this branch so that it reaches the UTF-8 encoding below.
    for (const QVariant& b : xml.toList()) d.xmlOriginal.append(static_cast<char>(b.toInt()));
  } else if (LeituraLinha::presente(xml)) {
    d.xmlOriginal = xml.toString().toUtf8();
  }
  d.motivoErro = dfeTexto(r, "motivo_erro");
  // A stored hash is kept without being compared with the XML; an empty one is computed in
  // completar.
  d.xmlHash = dfeTexto(r, "xml_hash").value_or(QString());
  d.xmlTamanhoBytes =
      LeituraLinha::inteiro(r.value(QStringLiteral("xml_tamanho_bytes")), "xml_tamanho_bytes", "documento DF-e")
          .value_or(-1);
  // An invalid date is the signal for completar to use the current time.
  d.recebidoEm = dfeData(r.value(QStringLiteral("recebido_em"))).value_or(QDateTime());
  d.processadoEm = dfeData(r.value(QStringLiteral("processado_em")));
  d.atualizadoEm = dfeData(r.value(QStringLiteral("atualizado_em"))).value_or(QDateTime());
  d.completar();
  return d;
}

QVariantMap DfeDocumentoModel::toMap() const {
  // Completes a copy, because the method is const. The object itself stays as it was, so one
  // without an id gives a new id at each call; call completar first when the id must be known.
  DfeDocumentoModel c = *this;
  c.completar();
  using LeituraLinha::ouNulo;
  // The NSU is padded with zeros to 15 places, "123" becoming "000000000000123", and a longer one
  // is not cut. The issuer's CNPJ is normalised here, not on reading. atualizado_em is written as
  // held, so a caller that changes the document must renew it. The event type and text are not
  // included.
  return {
      {"id", c.id},
      {"empresa_id", c.empresaId},
      {"ambiente", c.ambiente},
      {"nsu", c.nsu.trimmed().rightJustified(15, QLatin1Char('0'))},
      {"schema", c.schema},
      {"tipo_documento", c.tipoDocumento},
      {"chave_acesso", ouNulo(c.chaveAcesso)},
      {"cnpj_emitente", c.cnpjEmitente ? QVariant(DocumentNormalizer::normalizeCpfCnpj(*c.cnpjEmitente)) : QVariant()},
      {"nome_emitente", ouNulo(c.nomeEmitente)},
      {"numero_nfe", ouNulo(c.numeroNfe)},
      {"serie", ouNulo(c.serie)},
      {"data_emissao", ouNulo(c.dataEmissao)},
      {"valor_total_centavos", ouNulo(c.valorTotalCentavos)},
      {"situacao_fiscal", DfeTextos::situacao(c.situacaoFiscal)},
      {"disponibilidade_documento", DfeTextos::disponibilidade(c.disponibilidadeDocumento)},
      {"status_processamento", DfeTextos::processamento(c.statusProcessamento)},
      {"xml_original", c.xmlOriginal},
      {"xml_hash", c.xmlHash},
      {"xml_tamanho_bytes", c.xmlTamanhoBytes},
      {"recebido_em", DateFormatter::toIsoString(c.recebidoEm)},
      {"processado_em", ouNulo(c.processadoEm)},
      {"motivo_erro", ouNulo(c.motivoErro)},
      {"atualizado_em", DateFormatter::toIsoString(c.atualizadoEm)}};
}
