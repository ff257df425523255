/*
 * Maps trips and the documents they carry to and from their table rows, and trip states to and
 * from their stored names. A trip's row holds only its own columns: fromMap receives the documents
 * and drivers already built, and toMap leaves them out, so the caller loads and saves them apart.
 * Reading fills gaps with defaults, and writing tidies the text: names are trimmed, state codes
 * are trimmed and upper-cased, access keys are reduced to digits. A row that is read and written
 * again can therefore differ from the one stored.
 */
#include "models/viagem_model.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


namespace {
constexpr const char* kRegistroViag = "viagem";
// The states statusViagemDe searches. A new enum value must be added here as well as in the switch
// of nomeStatusViagem; left out here, it would be written by name but read back as rascunho.
constexpr ViagemStatus kTodosViag[] = {ViagemStatus::rascunho,       ViagemStatus::preparando, ViagemStatus::pronta,
                                   ViagemStatus::mdfeAutorizado, ViagemStatus::emTransito, ViagemStatus::encerrada,
                                   ViagemStatus::cancelada};
}  // namespace

// These texts are what the rows hold. Changing one makes rows already stored with the old text
// read back as rascunho.
QString nomeStatusViagem(ViagemStatus s) {
  switch (s) {
    case ViagemStatus::rascunho:
      return QStringLiteral("rascunho");
    case ViagemStatus::preparando:
      return QStringLiteral("preparando");
    case ViagemStatus::pronta:
      return QStringLiteral("pronta");
    case ViagemStatus::mdfeAutorizado:
      return QStringLiteral("mdfeAutorizado");
    case ViagemStatus::emTransito:
      return QStringLiteral("emTransito");
    case ViagemStatus::encerrada:
      return QStringLiteral("encerrada");
    case ViagemStatus::cancelada:
      return QStringLiteral("cancelada");
  }
  // Reached only by a value outside the enum, such as one cast from an integer. The switch has no
  // default label, so a compiler that warns about unhandled enum values can point at a forgotten
  // state.
  return QStringLiteral("rascunho");
}

ViagemStatus statusViagemDe(const QString& nome) {
  // Compares against the very names that are written, so the two directions cannot drift apart.
  // The match is exact, case included: "emTransito" is found, while "EMTRANSITO" falls through to
  // rascunho.
  for (ViagemStatus s : kTodosViag)
    if (nomeStatusViagem(s) == nome) return s;
  return ViagemStatus::rascunho;
}

// Several columns are named differently from their fields: documento_id is documentoFiscalId,
// valor_total is valorCentavos, peso_bruto is pesoKg and cliente_nome is destinatarioNome. toMap
// repeats the same keys, so a column name has to change in both.
ViagemDocumentoModel ViagemDocumentoModel::fromMap(const QVariantMap& r) {
  ViagemDocumentoModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.viagemId = TransporteLeitura::textoOuVazio(r, "viagem_id");
  m.tipoDocumento = TransporteLeitura::texto(r, "tipo_documento").value_or(QStringLiteral("NFE"));
  m.documentoFiscalId = TransporteLeitura::texto(r, "documento_id");
  m.chaveAcesso = TransporteLeitura::textoOuVazio(r, "chave_acesso");
  m.numero = TransporteLeitura::texto(r, "numero");
  m.serie = TransporteLeitura::texto(r, "serie");
  m.municipioDescarregamentoId = TransporteLeitura::inteiro(r, "municipio_descarregamento_id", kRegistroViag);
  m.municipioDescarregamentoNome = TransporteLeitura::textoOuVazio(r, "municipio_descarregamento_nome");
  m.municipioDescarregamentoUf = TransporteLeitura::texto(r, "uf_descarregamento").value_or(QStringLiteral("SP"));
  m.municipioDescarregamentoIbge = TransporteLeitura::texto(r, "municipio_descarregamento_ibge");
  // The column holds cents although its name does not say so: 12550 stands for 125.50 and is
  // copied unscaled in both directions.
  m.valorCentavos = TransporteLeitura::inteiro(r, "valor_total", kRegistroViag).value_or(0);
  m.pesoKg = TransporteLeitura::real(r, "peso_bruto", kRegistroViag).value_or(0);
  // One volume is assumed only when no number was read; a stored 0 stays 0.
  m.quantidadeVolumes = TransporteLeitura::inteiro(r, "quantidade_volumes", kRegistroViag).value_or(1);
  m.destinatarioNome = TransporteLeitura::texto(r, "cliente_nome");
  return m;
}

QVariantMap ViagemDocumentoModel::toMap() const {
  // An empty id gets a new UUID on each call, and it goes into the map alone, since the method is
  // const. A caller that needs the id afterwards must take it from the map, and two calls on the
  // same model without an id give two different ones. The state code is normalized here too: " sp
  // " is written as "SP".
  return {{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
          {QStringLiteral("viagem_id"), viagemId},
          {QStringLiteral("tipo_documento"), tipoDocumento},
          {QStringLiteral("documento_id"), TransporteLeitura::ouNulo(documentoFiscalId)},
          {QStringLiteral("chave_acesso"), DocumentNormalizer::normalizeDigits(chaveAcesso)},
          {QStringLiteral("numero"), TransporteLeitura::ouNulo(numero)},
          {QStringLiteral("serie"), TransporteLeitura::ouNulo(serie)},
          {QStringLiteral("municipio_descarregamento_id"), TransporteLeitura::ouNulo(municipioDescarregamentoId)},
          {QStringLiteral("municipio_descarregamento_nome"), municipioDescarregamentoNome.trimmed()},
          {QStringLiteral("uf_descarregamento"), municipioDescarregamentoUf.trimmed().toUpper()},
          {QStringLiteral("municipio_descarregamento_ibge"), TransporteLeitura::aparado(municipioDescarregamentoIbge)},
          {QStringLiteral("valor_total"), valorCentavos},
          {QStringLiteral("peso_bruto"), pesoKg},
          {QStringLiteral("quantidade_volumes"), quantidadeVolumes},
          {QStringLiteral("cliente_nome"), TransporteLeitura::aparado(destinatarioNome)}};
}

// Builds the trip from its row and attaches the lists it is given. ciot is not a column of this
// row and stays absent, so the caller has to set it.
ViagemModel ViagemModel::fromMap(const QVariantMap& r, const QList<ViagemDocumentoModel>& documentos,
                                 const QList<MotoristaModel>& motoristas) {
  ViagemModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  // A row without a number reads as 1, not as the 0 that marks a new trip in the struct.
  m.numero = TransporteLeitura::inteiro(r, "numero", kRegistroViag).value_or(1);
  // An empty status text matches no name and so becomes rascunho.
  m.status = statusViagemDe(TransporteLeitura::textoOuVazio(r, "status"));
  m.tipoTransporte = TransporteLeitura::texto(r, "tipo_transporte").value_or(QStringLiteral("CARGA_PROPRIA"));
  m.transportadorId = TransporteLeitura::texto(r, "transportador_id");
  m.veiculoTracaoId = TransporteLeitura::texto(r, "veiculo_tracao_id");
  m.composicaoId = TransporteLeitura::texto(r, "composicao_id");
  m.rotaId = TransporteLeitura::texto(r, "rota_id");
  m.municipioCarregamentoId = TransporteLeitura::inteiro(r, "municipio_carregamento_id", kRegistroViag);
  m.municipioCarregamentoNome = TransporteLeitura::textoOuVazio(r, "municipio_carregamento_nome");
  m.municipioCarregamentoUf = TransporteLeitura::texto(r, "uf_carregamento").value_or(QStringLiteral("SP"));
  m.municipioCarregamentoIbge = TransporteLeitura::texto(r, "municipio_carregamento_ibge");
  m.municipioDestinoPrincipalId = TransporteLeitura::inteiro(r, "municipio_destino_id", kRegistroViag);
  m.municipioDestinoPrincipalNome = TransporteLeitura::textoOuVazio(r, "municipio_destino_nome");
  m.municipioDestinoPrincipalUf = TransporteLeitura::texto(r, "uf_destino").value_or(QStringLiteral("SP"));
  m.municipioDestinoPrincipalIbge = TransporteLeitura::texto(r, "municipio_destino_ibge");
  // The planned departure is a plain QDateTime and needs some value, whereas the three dates after
  // it are optional, so "not known yet" stays distinguishable from a date.
  m.dataSaidaPrevista = TransporteLeitura::dataOuAgora(r, "data_saida_prevista");
  m.dataSaidaReal = TransporteLeitura::dataOuNada(r, "data_saida_real");
  m.dataChegadaPrevista = TransporteLeitura::dataOuNada(r, "data_chegada_prevista");
  m.dataChegadaReal = TransporteLeitura::dataOuNada(r, "data_chegada_real");
  m.pesoTotalCargaKg = TransporteLeitura::real(r, "peso_total_carga", kRegistroViag).value_or(0);
  // Cents again, under a column without the suffix. The total is the one stored in the row and is
  // not added up from documentos: documents of 10000 and 2550 do not make it 12550 here.
  m.valorTotalCargaCentavos = TransporteLeitura::inteiro(r, "valor_total_carga", kRegistroViag).value_or(0);
  m.observacao = TransporteLeitura::texto(r, "observacao");
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  // Falls back on the creation time, so criadoEm has to be read first; in the other order it would
  // take the time at which m was built.
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", kRegistroViag).value_or(0));
  // Both lists are taken as given, with no check that their entries belong to this trip.
  m.documentos = documentos;
  m.motoristas = motoristas;
  return m;
}

// documentos, motoristas and ciot are not in the result; saving only this map would leave changes
// to them unsaved.
QVariantMap ViagemModel::toMap() const {
  // As with documents, an empty id is replaced by a new UUID in the map only, and the model keeps
  // its empty one.
  QVariantMap row{
      {QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
      {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
      {QStringLiteral("numero"), numero},
      {QStringLiteral("status"), nomeStatusViagem(status)},
      {QStringLiteral("tipo_transporte"), tipoTransporte},
      {QStringLiteral("transportador_id"), TransporteLeitura::ouNulo(transportadorId)},
      {QStringLiteral("veiculo_tracao_id"), TransporteLeitura::ouNulo(veiculoTracaoId)},
      {QStringLiteral("composicao_id"), TransporteLeitura::ouNulo(composicaoId)},
      {QStringLiteral("rota_id"), TransporteLeitura::ouNulo(rotaId)},
      {QStringLiteral("municipio_carregamento_id"), TransporteLeitura::ouNulo(municipioCarregamentoId)},
      {QStringLiteral("municipio_carregamento_nome"), municipioCarregamentoNome.trimmed()},
      {QStringLiteral("uf_carregamento"), municipioCarregamentoUf.trimmed().toUpper()},
      {QStringLiteral("municipio_carregamento_ibge"), TransporteLeitura::aparado(municipioCarregamentoIbge)},
      {QStringLiteral("municipio_destino_id"), TransporteLeitura::ouNulo(municipioDestinoPrincipalId)},
      {QStringLiteral("municipio_destino_nome"), municipioDestinoPrincipalNome.trimmed()},
      {QStringLiteral("uf_destino"), municipioDestinoPrincipalUf.trimmed().toUpper()},
      {QStringLiteral("municipio_destino_ibge"), TransporteLeitura::aparado(municipioDestinoPrincipalIbge)},
      {QStringLiteral("data_saida_prevista"), TransporteLeitura::isoLocal(dataSaidaPrevista)},
      {QStringLiteral("data_saida_real"), TransporteLeitura::dataOuNulo(dataSaidaReal)},
      {QStringLiteral("data_chegada_prevista"), TransporteLeitura::dataOuNulo(dataChegadaPrevista)},
      {QStringLiteral("data_chegada_real"), TransporteLeitura::dataOuNulo(dataChegadaReal)},
      {QStringLiteral("peso_total_carga"), pesoTotalCargaKg},
      {QStringLiteral("valor_total_carga"), valorTotalCargaCentavos},
      {QStringLiteral("observacao"), TransporteLeitura::aparado(observacao)},
      {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
      {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  // The version is not among the columns above: the value read with the row is handed over here,
  // so a model must carry it unchanged from fromMap to this point.
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}
