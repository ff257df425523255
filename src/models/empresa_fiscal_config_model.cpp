/*
 * Converts a company's fiscal settings between a database row and the model, and the two enums
 * between their values and stored texts. Reading passes each column through a typed helper that
 * settles what null means: a default for texts and integers, an empty optional, or, for flags, the
 * answer built into one of two helpers. Numeric columns are strict and throw on a wrong type,
 * while unknown enum texts and bad dates fall back quietly. Writing mirrors this with 1 and 0 for
 * flags and nulls for empty optionals, so that a saved row can be read again.
 */
#include "models/empresa_fiscal_config_model.h"

#include <cmath>
#include <limits>

#include "core/app_exception.h"
#include "core/utils/uuid_util.h"
#include "models/empresa_model.h"

namespace {

// Only null and absent columns give nullopt; empty text is returned as it is, so the defaults in
// fromMap do not replace it.
std::optional<QString> textoFiscal(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Looks at the type held, not at whether it could be converted: the text "1" and a bool are both
// refused, though QVariant would turn either into a number.
bool ehNumeroFiscal(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// Separates three cases: null or absent gives nullopt, a number gives its value, and anything else
// throws with the column's name in the message.
std::optional<double> numeroFiscal(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (!ehNumeroFiscal(v))
    throw AppException(
        QStringLiteral("Configuração fiscal com valor inválido na coluna %1.").arg(QString::fromLatin1(coluna)));
  return v.toDouble();
}

// True for exactly 1. An empty optional never equals a number, so null reads as false, and so does
// 2.
bool flagSoUmFiscal(const QVariantMap& row, const char* coluna) { return numeroFiscal(row, coluna) == 1.0; }
// True for all but 0. An empty optional differs from any number, so null reads as true, and so
// does 2. Swapping this helper with the one above changes what a null column means.
bool flagSalvoZeroFiscal(const QVariantMap& row, const char* coluna) { return numeroFiscal(row, coluna) != 0.0; }
// The default stands in only for null or absent; a stored 0 is kept as 0.
int inteiroFiscal(const QVariantMap& row, const char* coluna, int padrao) {
  const auto n = numeroFiscal(row, coluna);
  if (!n) return padrao;
  // a figure no int holds (NaN, an infinity, past its range) is not converted blindly
  if (!std::isfinite(*n) || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
    throw AppException(
        QStringLiteral("Configuração fiscal com valor inválido na coluna %1.").arg(QString::fromLatin1(coluna)));
  // Cuts toward zero, so 30.9 becomes 30. The range check above must come first, because
  // converting a double that does not fit in an int is undefined behaviour.
  return static_cast<int>(*n);
}

// Does not throw: missing or unreadable text becomes the current time, unlike a bad value in a
// numeric column.
QDateTime dataHoraFiscal(const QVariantMap& row, const char* coluna) {
  const QDateTime dt = QDateTime::fromString(row.value(QString::fromLatin1(coluna)).toString(), Qt::ISODateWithMs);
  return dt.isValid() ? dt : QDateTime::currentDateTime();
}

}  // namespace

AmbienteFiscal ambienteFiscalFromString(const std::optional<QString>& t) {
  if (!t) return AmbienteFiscal::homologacao;
  // Trimming and upper-casing let " prod " match as "PROD".
  const QString v = t->trimmed().toUpper();
  if (v == QStringLiteral("1") || v == QStringLiteral("PRODUCAO") || v == QStringLiteral("PROD"))
    return AmbienteFiscal::producao;
  return AmbienteFiscal::homologacao;
}

QString ambienteFiscalTexto(AmbienteFiscal a) {
  return a == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

// Null and unknown texts both end as naoConfigurada, so an unexpected status in the row does not
// stop the settings from loading.
StatusIntegracaoFiscal statusIntegracaoFiscalFromString(const std::optional<QString>& t) {
  if (!t) return StatusIntegracaoFiscal::naoConfigurada;
  const QString v = t->trimmed().toUpper();
  // Compares against the texts that statusIntegracaoFiscalTexto writes, which keeps the spelling
  // in one place. A new status has to be added to this list as well as to that switch; otherwise
  // it would be saved but read back as naoConfigurada.
  for (auto s : {StatusIntegracaoFiscal::configurada, StatusIntegracaoFiscal::certificadoAusente,
                 StatusIntegracaoFiscal::certificadoExpirado, StatusIntegracaoFiscal::erroConfiguracao,
                 StatusIntegracaoFiscal::operacional})
    if (v == statusIntegracaoFiscalTexto(s)) return s;
  return StatusIntegracaoFiscal::naoConfigurada;
}

QString statusIntegracaoFiscalTexto(StatusIntegracaoFiscal s) {
  switch (s) {
    case StatusIntegracaoFiscal::configurada:
      return QStringLiteral("CONFIGURADA");
    case StatusIntegracaoFiscal::certificadoAusente:
      return QStringLiteral("CERTIFICADO_AUSENTE");
    case StatusIntegracaoFiscal::certificadoExpirado:
      return QStringLiteral("CERTIFICADO_EXPIRADO");
    case StatusIntegracaoFiscal::erroConfiguracao:
      return QStringLiteral("ERRO_CONFIGURACAO");
    case StatusIntegracaoFiscal::operacional:
      return QStringLiteral("OPERACIONAL");
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case StatusIntegracaoFiscal::naoConfigurada:
      break;
  }
  return QStringLiteral("NAO_CONFIGURADA");
}

// Sets only the identity and the state; the rest comes from the member initializers, so changing
// one of those changes what new companies start with.
EmpresaFiscalConfigModel EmpresaFiscalConfigModel::padrao(const QString& empresaId, const QString& uf) {
  EmpresaFiscalConfigModel m;
  m.id = UuidUtil::v7();
  m.empresaId = empresaId;
  m.ufEmpresa = uf;
  // Replaces the initial "35", which would otherwise stay paired with a state other than SP.
  m.codigoUfIbge = EmpresaModel::codigoUfIbgeDe(uf);
  return m;
}

// The defaults are given column by column here and are separate from the member initializers, so a
// default that should hold for new and loaded settings has to be changed in both places. One bad
// numeric column throws and no model is returned.
EmpresaFiscalConfigModel EmpresaFiscalConfigModel::fromMap(const QVariantMap& row) {
  EmpresaFiscalConfigModel m;
  m.id = textoFiscal(row, "id").value_or(QString());
  // A row without an id gets a new one at each read, so it stays the same only once it has been
  // saved.
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = textoFiscal(row, "empresa_id").value_or(QStringLiteral(""));
  m.ambiente = ambienteFiscalFromString(textoFiscal(row, "ambiente"));
  m.ufEmpresa = textoFiscal(row, "uf_empresa").value_or(QStringLiteral("SP"));
  // Read on its own and not worked out from uf_empresa, as padrao does.
  m.codigoUfIbge = textoFiscal(row, "codigo_uf_ibge").value_or(QStringLiteral("35"));
  // For this flag and the five after it, null reads as false, although a newly built model starts
  // with them true.
  m.distribuicaoDfeAtiva = flagSoUmFiscal(row, "distribuicao_dfe_ativa");
  m.manifestoHabilitado = flagSoUmFiscal(row, "manifesto_habilitado");
  m.permiteCiencia = flagSoUmFiscal(row, "permite_ciencia");
  m.permiteConfirmacao = flagSoUmFiscal(row, "permite_confirmacao");
  m.permiteDesconhecimento = flagSoUmFiscal(row, "permite_desconhecimento");
  m.permiteNaoRealizada = flagSoUmFiscal(row, "permite_nao_realizada");
  m.statusIntegracao = statusIntegracaoFiscalFromString(textoFiscal(row, "status_integracao"));
  m.tipoCertificado = textoFiscal(row, "tipo_certificado").value_or(QStringLiteral("A1"));
  // Null means enabled for these two document types, while the two below them need an explicit 1.
  m.emitirNfe = flagSalvoZeroFiscal(row, "emitir_nfe");
  m.emitirNfce = flagSalvoZeroFiscal(row, "emitir_nfce");
  m.emiteCte = flagSoUmFiscal(row, "emite_cte");
  m.emiteNfse = flagSoUmFiscal(row, "emite_nfse");
  m.serieDps = textoFiscal(row, "serie_dps").value_or(QStringLiteral("1"));
  // Any value that fits in an int is accepted, including zero and negatives; only a null column
  // brings in the 1.
  m.proximoNumeroDps = inteiroFiscal(row, "proximo_numero_dps", 1);
  m.nfseProvedor = textoFiscal(row, "nfse_provedor").value_or(QStringLiteral("PADRAO_NACIONAL"));
  m.regimeEspecialTributacaoNfse = inteiroFiscal(row, "regime_especial_tributacao_nfse", 0);
  m.incentivoFiscalNfse = flagSoUmFiscal(row, "incentivo_fiscal_nfse");
  m.enviarAutomatico = flagSalvoZeroFiscal(row, "enviar_automatico");
  m.imprimirDanfe = flagSalvoZeroFiscal(row, "imprimir_danfe");
  m.enviarEmailXml = flagSoUmFiscal(row, "enviar_email_xml");
  m.timeoutConexao = inteiroFiscal(row, "timeout_conexao", 30);
  m.timeoutResposta = inteiroFiscal(row, "timeout_resposta", 60);
  m.tentativasFalha = inteiroFiscal(row, "tentativas_falha", 3);
  m.serieNfe = textoFiscal(row, "serie_nfe").value_or(QStringLiteral("1"));
  m.serieNfce = textoFiscal(row, "serie_nfce").value_or(QStringLiteral("1"));
  // Stays empty when null, with no default, so that toMap can write the null back.
  m.cscNfce = textoFiscal(row, "csc_nfce");
  m.cscIdToken = textoFiscal(row, "csc_id_token");
  m.versaoQrcodeNfce = textoFiscal(row, "versao_qrcode_nfce").value_or(QStringLiteral("2.00"));
  m.naturezaOperacaoPadraoNfeId = textoFiscal(row, "natureza_operacao_padrao_nfe_id");
  m.naturezaOperacaoPadraoNfe =
      textoFiscal(row, "natureza_operacao_padrao_nfe").value_or(QStringLiteral("VENDA DE MERCADORIA"));
  m.naturezaOperacaoPadraoNfceId = textoFiscal(row, "natureza_operacao_padrao_nfce_id");
  m.finalidadePadraoNfe = textoFiscal(row, "finalidade_padrao_nfe").value_or(QStringLiteral("1"));
  m.indicadorPresencaPadraoNfe = textoFiscal(row, "indicador_presenca_padrao_nfe").value_or(QStringLiteral("1"));
  m.impressoraDanfeNfe = textoFiscal(row, "impressora_danfe_nfe");
  m.impressoraDanfeNfce = textoFiscal(row, "impressora_danfe_nfce");
  m.layoutDanfeNfce = textoFiscal(row, "layout_danfe_nfce").value_or(QStringLiteral("PADRAO_80MM"));
  // Upper-cased so that "contingencia" in the row is held as "CONTINGENCIA". Spaces are not
  // trimmed, so a padded value would not match the contingency checks.
  m.modoOperacaoNfe = textoFiscal(row, "modo_operacao_nfe").value_or(QStringLiteral("NORMAL")).toUpper();
  m.modoOperacaoNfce = textoFiscal(row, "modo_operacao_nfce").value_or(QStringLiteral("NORMAL")).toUpper();
  // The contingency switches are on unless the row holds 0, so a row with nulls here loads with
  // contingency enabled.
  m.usarContingenciaNfce = flagSalvoZeroFiscal(row, "usar_contingencia_nfce");
  m.acionarContingenciaSemInternet = flagSalvoZeroFiscal(row, "acionar_contingencia_sem_internet");
  m.acionarContingenciaSefazIndisponivel = flagSalvoZeroFiscal(row, "acionar_contingencia_sefaz_indisponivel");
  m.enviarPendenciasAutomaticamente = flagSalvoZeroFiscal(row, "enviar_pendencias_automaticamente");
  m.reenviarAoReconectar = flagSalvoZeroFiscal(row, "reenviar_ao_reconectar");
  m.intervaloRetentativaSegundos = inteiroFiscal(row, "intervalo_retentativa_segundos", 60);
  m.limiteTentativas = inteiroFiscal(row, "limite_tentativas", 5);
  m.imprimirContingencia = flagSalvoZeroFiscal(row, "imprimir_contingencia");
  m.informacoesComplementares = textoFiscal(row, "informacoes_complementares");
  m.mensagemPromocional = textoFiscal(row, "mensagem_promocional");
  m.perfilIbscbsPadraoProdutoId = textoFiscal(row, "perfil_ibscbs_padrao_produto_id");
  m.perfilIbscbsPadraoServicoId = textoFiscal(row, "perfil_ibscbs_padrao_servico_id");
  // A row with an unreadable date takes the time of loading, and a later save through toMap would
  // store that time.
  m.criadoEm = dataHoraFiscal(row, "criado_em");
  m.atualizadoEm = dataHoraFiscal(row, "atualizado_em");
  return m;
}

// The keys must match the column names fromMap reads. QVariantMap keeps them sorted by key, so the
// order of the inserts has no effect on the result.
QVariantMap EmpresaFiscalConfigModel::toMap() const {
  QVariantMap r;
  r.insert(QStringLiteral("id"), id);
  r.insert(QStringLiteral("empresa_id"), empresaId);
  r.insert(QStringLiteral("ambiente"), ambienteFiscalTexto(ambiente));
  r.insert(QStringLiteral("uf_empresa"), ufEmpresa);
  r.insert(QStringLiteral("codigo_uf_ibge"), codigoUfIbge);
  // Flags go out as integers because fromMap refuses a bool. The explicit 0 matters too: for flags
  // read with flagSalvoZeroFiscal, a null in place of false would come back as true.
  r.insert(QStringLiteral("distribuicao_dfe_ativa"), distribuicaoDfeAtiva ? 1 : 0);
  r.insert(QStringLiteral("manifesto_habilitado"), manifestoHabilitado ? 1 : 0);
  r.insert(QStringLiteral("permite_ciencia"), permiteCiencia ? 1 : 0);
  r.insert(QStringLiteral("permite_confirmacao"), permiteConfirmacao ? 1 : 0);
  r.insert(QStringLiteral("permite_desconhecimento"), permiteDesconhecimento ? 1 : 0);
  r.insert(QStringLiteral("permite_nao_realizada"), permiteNaoRealizada ? 1 : 0);
  r.insert(QStringLiteral("status_integracao"), statusIntegracaoFiscalTexto(statusIntegracao));
  r.insert(QStringLiteral("tipo_certificado"), tipoCertificado);
  r.insert(QStringLiteral("emitir_nfe"), emitirNfe ? 1 : 0);
  r.insert(QStringLiteral("emitir_nfce"), emitirNfce ? 1 : 0);
  r.insert(QStringLiteral("emite_cte"), emiteCte ? 1 : 0);
  r.insert(QStringLiteral("emite_nfse"), emiteNfse ? 1 : 0);
  r.insert(QStringLiteral("serie_dps"), serieDps);
  r.insert(QStringLiteral("proximo_numero_dps"), proximoNumeroDps);
  r.insert(QStringLiteral("nfse_provedor"), nfseProvedor);
  r.insert(QStringLiteral("regime_especial_tributacao_nfse"), regimeEspecialTributacaoNfse);
  r.insert(QStringLiteral("incentivo_fiscal_nfse"), incentivoFiscalNfse ? 1 : 0);
  r.insert(QStringLiteral("enviar_automatico"), enviarAutomatico ? 1 : 0);
  r.insert(QStringLiteral("imprimir_danfe"), imprimirDanfe ? 1 : 0);
  r.insert(QStringLiteral("enviar_email_xml"), enviarEmailXml ? 1 : 0);
  r.insert(QStringLiteral("timeout_conexao"), timeoutConexao);
  r.insert(QStringLiteral("timeout_resposta"), timeoutResposta);
  r.insert(QStringLiteral("tentativas_falha"), tentativasFalha);
  r.insert(QStringLiteral("serie_nfe"), serieNfe);
  r.insert(QStringLiteral("serie_nfce"), serieNfce);
  // An empty optional becomes an invalid QVariant, which textoFiscal reads back as nullopt; an
  // empty string would come back as a present value.
  r.insert(QStringLiteral("csc_nfce"), cscNfce ? QVariant(*cscNfce) : QVariant());
  r.insert(QStringLiteral("csc_id_token"), cscIdToken ? QVariant(*cscIdToken) : QVariant());
  r.insert(QStringLiteral("versao_qrcode_nfce"), versaoQrcodeNfce);
  r.insert(QStringLiteral("natureza_operacao_padrao_nfe_id"),
           naturezaOperacaoPadraoNfeId ? QVariant(*naturezaOperacaoPadraoNfeId) : QVariant());
  r.insert(QStringLiteral("natureza_operacao_padrao_nfe"), naturezaOperacaoPadraoNfe);
  r.insert(QStringLiteral("natureza_operacao_padrao_nfce_id"),
           naturezaOperacaoPadraoNfceId ? QVariant(*naturezaOperacaoPadraoNfceId) : QVariant());
  r.insert(QStringLiteral("finalidade_padrao_nfe"), finalidadePadraoNfe);
  r.insert(QStringLiteral("indicador_presenca_padrao_nfe"), indicadorPresencaPadraoNfe);
  r.insert(QStringLiteral("impressora_danfe_nfe"), impressoraDanfeNfe ? QVariant(*impressoraDanfeNfe) : QVariant());
  r.insert(QStringLiteral("impressora_danfe_nfce"), impressoraDanfeNfce ? QVariant(*impressoraDanfeNfce) : QVariant());
  r.insert(QStringLiteral("layout_danfe_nfce"), layoutDanfeNfce);
  // Written as held, without upper-casing; fromMap does that on the next read.
  r.insert(QStringLiteral("modo_operacao_nfe"), modoOperacaoNfe);
  r.insert(QStringLiteral("modo_operacao_nfce"), modoOperacaoNfce);
  r.insert(QStringLiteral("usar_contingencia_nfce"), usarContingenciaNfce ? 1 : 0);
  r.insert(QStringLiteral("acionar_contingencia_sem_internet"), acionarContingenciaSemInternet ? 1 : 0);
  r.insert(QStringLiteral("acionar_contingencia_sefaz_indisponivel"), acionarContingenciaSefazIndisponivel ? 1 : 0);
  r.insert(QStringLiteral("enviar_pendencias_automaticamente"), enviarPendenciasAutomaticamente ? 1 : 0);
  r.insert(QStringLiteral("reenviar_ao_reconectar"), reenviarAoReconectar ? 1 : 0);
  r.insert(QStringLiteral("intervalo_retentativa_segundos"), intervaloRetentativaSegundos);
  r.insert(QStringLiteral("limite_tentativas"), limiteTentativas);
  r.insert(QStringLiteral("imprimir_contingencia"), imprimirContingencia ? 1 : 0);
  r.insert(QStringLiteral("informacoes_complementares"),
           informacoesComplementares ? QVariant(*informacoesComplementares) : QVariant());
  r.insert(QStringLiteral("mensagem_promocional"), mensagemPromocional ? QVariant(*mensagemPromocional) : QVariant());
  r.insert(QStringLiteral("perfil_ibscbs_padrao_produto_id"),
           perfilIbscbsPadraoProdutoId ? QVariant(*perfilIbscbsPadraoProdutoId) : QVariant());
  r.insert(QStringLiteral("perfil_ibscbs_padrao_servico_id"),
           perfilIbscbsPadraoServicoId ? QVariant(*perfilIbscbsPadraoServicoId) : QVariant());
  // Keeps the milliseconds, matching the format dataHoraFiscal parses.
  r.insert(QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODateWithMs));
  r.insert(QStringLiteral("atualizado_em"), atualizadoEm.toString(Qt::ISODateWithMs));
  return r;
}
