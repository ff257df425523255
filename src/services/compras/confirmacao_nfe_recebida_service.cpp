/*
 * Asks SEFAZ about an imported supplier note and turns the answer into a stored fiscal status. One
 * method drives it: load the pre-entry, leave early when there is nothing to ask or no usable
 * certificate, query the authority named by the access key, map the status code, write, then read
 * back. The result is filled in along the way, so each exit returns something the screen can show.
 * Only answers that map to a status reach the database.
 */
#include "services/compras/confirmacao_nfe_recebida_service.h"

#include <QRegularExpression>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/empresa_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/nfe_recebida_conferencia.h"

namespace {

const QString kTag = QStringLiteral("[NFe recebida] ");

// Reverse lookup: tries the 27 state abbreviations until one has the given IBGE code, so "35"
// gives SP. An unknown code gives an empty string.
QString ufDoCodigo(const QString& codigo) {
  static const QStringList ufs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                               "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  for (const QString& uf : ufs)
    if (EmpresaModel::codigoUfIbgeDe(uf) == codigo) return uf;
  return {};
}

// Reads the first element of that name, with or without a namespace prefix. The pattern needs an
// opening tag without attributes and text without child elements. A missing element and an empty
// one both come back empty. The name enters the pattern unescaped, so pass plain element names.
QString campo(const QString& xml, const char* nome) {
  const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(QLatin1String(nome)));
  const auto m = re.match(xml);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace

// The outbox is kept by reference and must outlive this service; the database is shared.
ConfirmacaoNfeRecebidaService::ConfirmacaoNfeRecebidaService(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Without an injected database, the application's current one is looked up on each call.
std::shared_ptr<Database> ConfirmacaoNfeRecebidaService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

ConfirmacaoNfeRecebida ConfirmacaoNfeRecebidaService::confirmar(const QString& preEntradaId) const {
  ConfirmacaoNfeRecebida r;
  try {
    // Fetched once, so the access check, the repositories and the transmission all work on the
    // same database.
    const auto banco = db();
    // the authority's answer about a note the user imported is recorded in that import's act, asked
    // on this worker's thread and held over the consultation and its write
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("confirmar a autorização da nota")},
        banco);
    PreEntradaRepository repo(banco, outbox_);
    const auto pre = repo.obterPorIdComItens(preEntradaId);
    if (!pre) {
      r.mensagem = QStringLiteral("Importação não encontrada.");
      return r;
    }
    // Set before any further check, so early exits and later failures still report the stored
    // status.
    r.situacao = pre->statusFiscalNfe;
    r.mensagem = PreEntradaService::textoSituacaoFiscal(r.situacao);
    if (pre->dfeDocumentoId) {
      r.mensagem =
          QStringLiteral("Recebida pelo canal da própria SEFAZ (Distribuição DF-e): não é consultada de novo.");
      return r;
    }
    // A note that already has another status is returned as stored, with no new query.
    if (r.situacao != PreEntradaService::kFiscalNaoConfirmada) return r;
    const ConferenciaNfeRecebida conferencia = ConferenciaNfeRecebida::conferir(pre->xmlOriginal.value_or(QString()));
    const QString chave = pre->chaveNfe.trimmed();
    const std::optional<EmpresaModel> empresa = EmpresaRepository(banco).getPorId(pre->empresaId);
    const auto certificado = CertificadoDigitalRepository(banco).getPorEmpresaId(pre->empresaId);
    if (!empresa || !certificado || certificado->isExpirado()) {
      r.mensagem = QStringLiteral(
          "Autorização não confirmada: sem certificado digital válido da empresa para consultar a nota na SEFAZ.");
      return r;
    }
    // the key's authority, in the note's own environment
    EmpresaModel autoridade = *empresa;
    // Changes a copy, because the supplier's state may differ from the receiving company's. The
    // key's first two digits are the issuer's state code.
    autoridade.codigoUfIbge = chave.left(2);
    autoridade.uf = ufDoCodigo(autoridade.codigoUfIbge);
    EmpresaFiscalConfigModel config = FiscalConfigRepository(banco)
                                          .getPorEmpresaId(pre->empresaId)
                                          .value_or(EmpresaFiscalConfigModel::padrao(pre->empresaId, empresa->uf));
    // Only an explicit "2" selects homologação; a missing or different value goes to production.
    config.ambiente = campo(pre->xmlOriginal.value_or(QString()), "tpAmb") != QLatin1String("2")
                          ? AmbienteFiscal::producao
                          : AmbienteFiscal::homologacao;
    // the authority's hosts and trust are this database's settings
    FiscalTransmissionService::Dependencias dependencias;
    dependencias.database = banco;
    dependencias.outbox = &outbox_;
    // The model sits after state (2), year and month (4) and CNPJ (14), so at zero-based position
    // 20: "55" for an NF-e.
    const SefazConsultaResultado c =
        FiscalTransmissionService(dependencias)
            .consultarSituacaoNfe(*certificado, chave, autoridade, config, chave.mid(20, 2));
    QString para;
    // No write happens here, so the note stays unconfirmed and can be asked about again.
    if (!c.sucesso || c.erroTecnico) {
      r.mensagem = QStringLiteral("Autorização não confirmada: a SEFAZ não respondeu (%1).").arg(c.xMotivo);
      return r;
    }
    const QString digVal = campo(c.protNFe.value_or(QString()), "digVal");
    // The specific codes are tested before the general authorised flag, so a cancelled or denied
    // note never reaches the digest comparison.
    if (c.cStat == QLatin1String("217")) {
      para = PreEntradaService::kFiscalNaoConsta;
    } else if (c.cStat == QLatin1String("101") || c.cStat == QLatin1String("151") || c.cStat == QLatin1String("155")) {
      para = QStringLiteral("CANCELADA");
    } else if (c.cStat == QLatin1String("110") || c.cStat == QLatin1String("301") || c.cStat == QLatin1String("302") ||
               c.cStat == QLatin1String("303")) {
      para = QStringLiteral("DENEGADA");
    } else if (c.autorizado) {
      // the authorised content is the one whose digest the authority kept
      para = !digVal.isEmpty() && digVal == conferencia.digest ? PreEntradaService::kFiscalAutorizada
                                                               : PreEntradaService::kFiscalDivergente;
    } else {
      r.mensagem = QStringLiteral("Autorização não confirmada: a SEFAZ respondeu %1 - %2.").arg(c.cStat, c.xMotivo);
      return r;
    }
    // Set before the write, so a failing write still reports that the authority answered.
    r.consultada = true;
    repo.atualizarSituacaoFiscal(pre->id, PreEntradaService::kFiscalNaoConfirmada, para);
    Log::info(kTag + QStringLiteral("NF-e %1 consultada: cStat %2, situação %3").arg(chave, c.cStat, para));
    // The status shown comes from the database, not from the value just computed, so the screen
    // matches what is stored.
    const auto relida = repo.obterPorIdComItens(pre->id);
    r.situacao = relida ? relida->statusFiscalNfe : r.situacao;
    r.mensagem = PreEntradaService::textoSituacaoFiscal(r.situacao);
    if (r.situacao == PreEntradaService::kFiscalAutorizada) r.protocolo = c.protocolo;
    if (r.situacao == PreEntradaService::kFiscalDivergente)
      r.mensagem = QStringLiteral(
          "O XML não é o que a SEFAZ autorizou: o resumo (digVal) da autorização difere do deste arquivo. "
          "Não dê entrada nesta nota sem conferir com o fornecedor.");
  } catch (const std::exception& e) {
    // The status loaded earlier stays in the result; only the message is replaced.
    Log::warn(kTag + QStringLiteral("Falha ao consultar a nota: ") + QString::fromUtf8(e.what()));
    r.mensagem = QStringLiteral("Autorização não confirmada: ") + QString::fromUtf8(e.what());
  }
  return r;
}
