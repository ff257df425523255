/*
 * Fetches from SEFAZ the documents issued against a company, starting after the last NSU stored,
 * and saves them with the new state, a history row and an audit record. A user's request passes an
 * access check and a background one runs under a system scope; both then follow the same path. A
 * run holds a database lock and an in-memory key for its company and environment, and gives both
 * back at its end. Documents are saved before the NSU moves forward, and refusals come back as
 * results, not exceptions.
 */
#include "services/fiscal/dfe_sync_service.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "models/dfe_sincronizacao_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/dfe_sync_state_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/dfe_distribuicao_service.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {
// Two NSUs that are equal at zero do not show that the base was drained, so the cooldown test
// excludes this value.
const QString kZeros = QStringLiteral("000000000000000");

// Leaves cStat empty; a caller that has an answer from SEFAZ adds it afterwards.
DfeSyncResultado recusa(const QString& mensagem) {
  DfeSyncResultado r;
  r.sucesso = false;
  r.mensagem = mensagem;
  return r;
}
}  // namespace

// Never deleted, so it stays usable until the process ends. Given no database, it asks the helper
// for one at each use.
DfeSyncService& DfeSyncService::instance() {
  static DfeSyncService* s = new DfeSyncService(nullptr, SyncOutboxPort::padrao(), Clock::system());
  return *s;
}

DfeSyncService::DfeSyncService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock)
    : database_(std::move(database)), outbox_(&outbox), clock_(&clock) {}

std::shared_ptr<Database> DfeSyncService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Reads the stored state and changes nothing: when there is none, a fresh one is made in memory
// only. An empty result means a query is allowed now.
DfeCooldown DfeSyncService::verificarCooldownConsumoIndevido(const QString& ambiente, const QString& empresaId) const {
  const DfeSincronizacaoEstadoModel e =
      DfeSyncStateRepository(db(), *outbox_, *clock_)
          .getEstado(ambiente, empresaId)
          .value_or(DfeSincronizacaoEstadoModel::criar(empresaId, ambiente, clock_->now()));
  const QString cstat = e.ultimoCstat.value_or(QString());
  // The wait applies after 137 or 656, or when the last NSU has reached the largest one. After an
  // answer that left documents pending, such as last NSU 300 of 500 with cStat 138, it does not
  // apply and the next run may go on at once.
  const bool aplica = cstat == QLatin1String("137") || cstat == QLatin1String("656") ||
                      (e.ultimoNsu == e.maiorNsu && e.maiorNsu != kZeros);
  DfeCooldown c;
  if (!aplica || !e.ultimaConsultaEm) return c;
  // Whole minutes, rounded down, so the wait is never announced as shorter than it is. If the
  // interval were 60, a query 12 min 40 s ago would give 12 elapsed and 48 left.
  const qint64 decorridos = e.ultimaConsultaEm->secsTo(clock_->now()) / 60;
  if (decorridos >= kIntervaloProtecaoMinutos) return c;
  c.emCooldown = true;
  // If the clock was set back, the last query lies in the future and the elapsed time is negative;
  // the limit at 0 keeps the remaining time from exceeding the full interval.
  c.minutosRestantes = static_cast<int>(kIntervaloProtecaoMinutos - std::max<qint64>(decorridos, 0));
  c.proximaConsultaLiberadaEm = e.ultimaConsultaEm->addSecs(kIntervaloProtecaoMinutos * 60);
  c.motivo = cstat == QLatin1String("656")
                 ? QStringLiteral("A SEFAZ retornou \"Consumo Indevido\" (cStat 656) na última solicitação.")
                 : QStringLiteral(
                       "A última consulta retornou \"Nenhum documento localizado\" (cStat 137). A regra da "
                       "SEFAZ exige intervalo de 1 hora quando a base já está atualizada.");
  return c;
}

// Swallows its own exceptions because it is called while a failure is being reported, also from
// the catch block of executar: one thrown there would replace the result the caller is waiting
// for.
void DfeSyncService::liberarLockComErro(const QString& empresaId, const QString& ambiente, const QString& owner,
                                        StatusDfeSync status) const {
  try {
    DfeSyncStateRepository(db(), *outbox_, *clock_).liberarLock(ambiente, empresaId, status, owner);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DFE-SYNC] Falha ao liberar o bloqueio: ") + QString::fromUtf8(e.what()));
  }
}

DfeSyncResultado DfeSyncService::executarSincronizacao(const QString& empresaId, bool ignorarCooldown,
                                                       const QString& usuarioNome) {
  // Declared outside the try so that the access result lives until the run below has ended.
  std::optional<GuardaDeAcesso::Resultado> ato;
  try {
    // the documents downloaded become the notes the entry imports
    ato = GuardaDeAcesso::exigir({.codigo = QStringLiteral("ENTRY_CREATE"),
                                  .descricao = QStringLiteral("consultar na SEFAZ as notas emitidas contra a empresa")},
                                 db());
  } catch (const AppException& e) {
    return recusa(e.mensagem());
  }
  return executar(empresaId, ignorarCooldown, usuarioNome);
}

// Makes no access check, as there is no user behind it. The scope lasts for the whole run, and the
// protective wait cannot be skipped on this path.
DfeSyncResultado DfeSyncService::sincronizarEmSegundoPlano(const QString& empresaId, const QString& usuarioNome) {
  const EscopoDeOperacao proprio =
      EscopoDeOperacao::sistema(QStringLiteral("documentos da SEFAZ baixados em segundo plano"));
  return executar(empresaId, false, usuarioNome);
}

// The order matters: settings and cheap refusals first, then the database lock, then the in-memory
// key, and only then the queries. Exceptions before the try go to the caller; those inside it
// become a failed result.
DfeSyncResultado DfeSyncService::executar(const QString& empresaId, bool ignorarCooldown, const QString& usuarioNome) {
  const std::shared_ptr<Database> banco = db();
  const std::optional<EmpresaModel> empresa = EmpresaRepository(banco).getPorId(empresaId);
  if (!empresa) return recusa(QStringLiteral("Empresa não encontrada no cadastro."));
  std::optional<EmpresaFiscalConfigModel> fiscalLido = FiscalConfigRepository(banco).getPorEmpresaId(empresaId);
  EmpresaFiscalConfigModel fiscal;
  if (fiscalLido) {
    fiscal = *fiscalLido;
  } else {
    // Defaults held in memory and not saved here. The environment is set to homologação, so a
    // company without fiscal settings does not query production.
    fiscal = EmpresaFiscalConfigModel::padrao(empresaId, empresa->uf);
    fiscal.codigoUfIbge = empresa->codigoUfIbge;
    fiscal.ambiente = AmbienteFiscal::homologacao;
    fiscal.timeoutResposta = 60;
  }
  const QString ambiente =
      fiscal.ambiente == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
  // Runs exclude each other per company and environment; other companies, or the same one in the
  // other environment, can run at the same time.
  const QString chave = empresaId + QLatin1Char(':') + ambiente;
  {
    // An early refusal that spares the work below. The mutex is released right after, so this look
    // does not reserve anything; the second one, made together with the insert, decides.
    std::lock_guard lock(mutex_);
    if (emAndamento_.contains(chave))
      return recusa(QStringLiteral("Já existe uma sincronização em andamento para esta empresa e ambiente."));
  }
  // Returns before any lock is taken, so there is nothing to release.
  if (!ignorarCooldown) {
    const DfeCooldown c = verificarCooldownConsumoIndevido(ambiente, empresaId);
    if (c.emCooldown) {
      Log::info(QStringLiteral("[DFE-SYNC] ⏱Bloqueio preventivo ativado: ") + c.motivo.value_or(QString()) +
                QStringLiteral(" (restam ") + QString::number(c.minutosRestantes) + QStringLiteral(" min)"));
      DfeSyncResultado r;
      // A marker of this program, not an answer from SEFAZ: no query was sent.
      r.cStat = QStringLiteral("656_PREVENTIVO");
      r.mensagem = QStringLiteral(
                       "Aguarde %1 minuto(s) para nova consulta na SEFAZ ou pesquise nas notas já baixadas "
                       "no banco de dados para evitar bloqueio por Consumo Indevido (cStat 656).")
                       .arg(c.minutosRestantes);
      r.xMotivo = QStringLiteral("Intervalo de proteção SEFAZ ativo (%1 min restantes)").arg(c.minutosRestantes);
      return r;
    }
  }
  // Despite the prefix, the number is the clock's time in milliseconds and not a process id.
  const QString owner = QStringLiteral("PID_") + QString::number(clock_->now().toMSecsSinceEpoch());
  DfeSyncStateRepository estados(banco, *outbox_, *clock_);
  // The in-memory set is seen only by this process; the lock row in the database also stops
  // another process that uses the same database.
  if (!estados.tentarAdquirirLock(ambiente, empresaId, owner))
    return recusa(
        QStringLiteral("A sincronização está bloqueada por outro processo em execução. Aguarde alguns instantes."));
  {
    std::lock_guard lock(mutex_);
    if (emAndamento_.contains(chave)) {
      // the same owner text in the same millisecond took the lock again: leave it to the first
      return recusa(QStringLiteral("Já existe uma sincronização em andamento para esta empresa e ambiente."));
    }
    emAndamento_.insert(chave);
  }
  // Removes the key on every way out, exceptions included. It is created after the insert, so the
  // refusal above cannot remove the key of the run that owns it, and before the try, so the key
  // goes only after the catch block has released the database lock.
  struct Saida {
    DfeSyncService* s;
    QString chave;
    ~Saida() {
      std::lock_guard lock(s->mutex_);
      s->emAndamento_.remove(chave);
    }
  } saida{this, chave};

  try {
    const QDateTime inicio = clock_->now();
    DfeSincronizacaoEstadoModel estado = estados.getOuCriarEstado(ambiente, empresaId);
    // Kept apart from `estado` because history and audit report where the run began, even if the
    // NSU is corrected further down.
    const QString nsuInicial = estado.ultimoNsu;
    Log::info(QStringLiteral("[DFE-SYNC] Iniciando sincronização DFe para empresa ") + empresa->razaoSocial +
              QStringLiteral(" | ultNSU do banco: ") + nsuInicial);
    const std::optional<EmpresaCertificadoDigitalModel> cert =
        CertificadoDigitalRepository(banco).getPorEmpresaId(empresaId);
    // The certificate is tested here too because a user's request does not pass through the
    // background eligibility check. From here on, each early return must release the database lock
    // itself; `saida` takes care of the key only.
    if (!cert) {
      Log::info(QStringLiteral("[DFE-SYNC] Empresa sem certificado digital configurado."));
      liberarLockComErro(empresaId, ambiente, owner, StatusDfeSync::erroComunicacao);
      return recusa(QStringLiteral("Empresa sem certificado digital A1 configurado."));
    }
    if (cert->isExpirado()) {
      Log::info(QStringLiteral("[DFE-SYNC] Certificado digital expirado em ") + cert->validadeFormatada() +
                QStringLiteral("."));
      liberarLockComErro(empresaId, ambiente, owner, StatusDfeSync::erroComunicacao);
      return recusa(QStringLiteral("O certificado digital da empresa está expirado."));
    }
    // Stays empty when no encrypted password is stored or it cannot be decrypted; the query is
    // then made with the empty text.
    QString senha;
    if (!cert->senhaCriptografada.isEmpty() && !cert->senhaNonce.isEmpty()) {
      try {
        senha = CriptografiaFiscalService::instance().decifrarSenha(cert->senhaCriptografada, cert->senhaNonce);
      } catch (const std::exception&) {
        senha.clear();
      }
    }
    DfeDistribuicaoRetorno r =
        DfeDistribuicaoService::instance().consultarLoteDistribuicao(*cert, fiscal, *empresa, senha, nsuInicial, banco);
    // documents of earlier runs that could not be read are asked for again, one by one, the
    // longest untried first: one that keeps failing goes to the back, the others get their turn
    QList<DfeDocumentoModel> repetidos;
    const DfeDocumentRepository tentativas(banco, *outbox_);
    for (const DbRow& falho : banco->rawQuery(
             QStringLiteral("SELECT id, nsu FROM dfe_documento WHERE empresa_id = ? AND ambiente = ? AND "
                            "status_processamento = 'ERRO_PROCESSAMENTO' ORDER BY atualizado_em, nsu LIMIT ?"),
             {empresaId, ambiente, kMaximoRepeticoesPorExecucao})) {
      const QString nsuFalho = falho.value(QStringLiteral("nsu")).toString();
      const DfeDistribuicaoRetorno de =
          DfeDistribuicaoService::instance().consultarNsu(*cert, fiscal, *empresa, senha, nsuFalho, banco);
      Log::info(QStringLiteral("[DFE-SYNC] Documento NSU %1 pedido novamente: cStat %2").arg(nsuFalho, de.cStat));
      bool lido = false;
      // The reason recorded if the answer holds no document with this NSU; one that came but could
      // not be read replaces it with its own error.
      QString motivo = QStringLiteral("Pedido novamente: cStat %1 - %2").arg(de.cStat, de.xMotivo);
      for (const DfeDocumentoModel& d : de.documentos) {
        if (d.nsu != nsuFalho) continue;
        if (d.statusProcessamento != StatusProcessamentoDoc::erroProcessamento) {
          repetidos << d;
          lido = true;
        } else {
          motivo = QStringLiteral("Pedido novamente: ") + d.motivoErro.value_or(QStringLiteral("ilegível"));
        }
      }
      // Rows read this time are left alone here. Their documents wait in `repetidos` and are saved
      // only after the main query is known to have succeeded.
      if (!lido) tentativas.registrarNovaTentativa(falho.value(QStringLiteral("id")).toString(), motivo);
    }
    // cStat 589 means that the NSU sent is beyond the largest one SEFAZ holds. If 500 was sent and
    // SEFAZ holds 420, the local state goes back to 420 and the query is repeated from there. This
    // is done once: a second refusal ends in the failure path below.
    if (r.cStat == QLatin1String("589")) {
      const QString corrigido = DfeSyncTextos::nsu15(r.maxNSU);
      Log::info(QStringLiteral("[DFE-SYNC] Auto-recuperação cStat 589: corrigindo ultNSU local (") + nsuInicial +
                QStringLiteral(" -> ") + corrigido + QStringLiteral(") e reconsultando SEFAZ..."));
      DfeSincronizacaoEstadoModel corrigidoEstado = estado;
      corrigidoEstado.ultimoNsu = corrigido;
      corrigidoEstado.maiorNsu = DfeSyncTextos::nsu15(r.maxNSU);
      // Saved before the new query, so the correction survives even if that query fails.
      estados.salvarEstado(corrigidoEstado);
      estado = corrigidoEstado;
      r = DfeDistribuicaoService::instance().consultarLoteDistribuicao(*cert, fiscal, *empresa, senha, corrigido,
                                                                       banco);
    }
    // Captures `r` by reference, so the row shows the answer current at the time of the call:
    // after the loop below, that of the last batch.
    auto historico = [&](const QString& resultado) {
      DfeSincronizacaoModel h;
      h.empresaId = empresaId;
      h.ambiente = ambiente;
      h.iniciadaEm = inicio;
      h.finalizadaEm = clock_->now();
      h.criadoEm = h.finalizadaEm;
      h.nsuInicial = nsuInicial;
      h.cstat = r.cStat;
      h.xmotivo = r.xMotivo;
      h.resultado = resultado;
      return h;
    };
    // The NSU does not move forward on a failure, so the next run asks from the same point and no
    // document is skipped.
    if (!r.sucesso) {
      DfeSincronizacaoModel h = historico(QStringLiteral("FALHA"));
      h.nsuFinal = nsuInicial;
      h.maxNsu = estado.maiorNsu;
      h.tipoErro = r.tipoErro.value_or(QStringLiteral("ERRO_COMUNICACAO"));
      h.erroTecnico = r.erroTecnico;
      estados.salvarHistoricoSincronizacao(h);
      // Other failures store no new query time here, so a lost connection does not by itself start
      // the protective wait.
      if (r.cStat == QLatin1String("656")) {
        // the authority's own block: recorded, so that the protection interval follows it
        DfeSincronizacaoEstadoModel bloqueado = estado;
        bloqueado.ultimoCstat = r.cStat;
        bloqueado.ultimoXmotivo = r.xMotivo;
        bloqueado.ultimaConsultaEm = clock_->now();
        bloqueado.status = StatusDfeSync::erroComunicacao;
        estados.salvarEstado(bloqueado);
      }
      liberarLockComErro(empresaId, ambiente, owner, StatusDfeSync::erroComunicacao);
      DfeSyncResultado out = recusa(r.xMotivo);
      out.cStat = r.cStat;
      out.xMotivo = r.xMotivo;
      return out;
    }
    // while the national base holds more than this answer brought, the next answer is asked at
    // once (the protection interval applies only when the base is drained)
    QList<DfeDocumentoModel> recebidos = r.documentos;
    // cStat 138 means documents were found. The count starts at 1 because the first answer is
    // already in hand: a limit of 5 would allow 4 more queries.
    for (int lote = 1; lote < kMaximoLotesPorExecucao && r.cStat == QLatin1String("138"); ++lote) {
      const QString ult = DfeSyncTextos::nsu15(r.ultNSU);
      const QString max = DfeSyncTextos::nsu15(r.maxNSU);
      // Compares texts, which orders the NSUs correctly because both have the same width with
      // leading zeros: "000000000000150" comes before "000000000000200".
      if (ult >= max) break;
      DfeDistribuicaoRetorno seguinte =
          DfeDistribuicaoService::instance().consultarLoteDistribuicao(*cert, fiscal, *empresa, senha, ult, banco);
      if (!seguinte.sucesso) break;  // what came so far is kept; the next run goes on from it
      // If the NSU did not move, the same question would bring the same answer again; the
      // documents of this answer are still merged before the loop stops.
      const bool avancou = DfeSyncTextos::nsu15(seguinte.ultNSU) > ult;
      // a document given again in the next answer is one document, as it came last
      for (const DfeDocumentoModel& d : seguinte.documentos) {
        recebidos.erase(std::remove_if(recebidos.begin(), recebidos.end(),
                                       [&](const DfeDocumentoModel& x) { return x.nsu == d.nsu; }),
                        recebidos.end());
        recebidos << d;
      }
      // From here `r` carries the codes and NSUs of the newest answer together with the documents
      // of all batches so far.
      seguinte.documentos = recebidos;
      r = seguinte;
      if (!avancou) break;
    }
    r.documentos = recebidos;
    const DfeDocumentRepository documentos(banco, *outbox_);
    const int novos = r.documentos.isEmpty() ? 0 : documentos.salvarLoteIdempotente(r.documentos);
    // a document asked for again and read this time takes the place of its failed row
    QList<DfeDocumentoModel> recuperados;
    for (const DfeDocumentoModel& d : repetidos)
      if (d.statusProcessamento != StatusProcessamentoDoc::erroProcessamento) recuperados << d;
    // Saved apart from the new documents, so that recovered ones do not raise the count of new
    // ones.
    const int recuperadosGravados = recuperados.isEmpty() ? 0 : documentos.salvarLoteIdempotente(recuperados);
    QStringList motivos;
    int falhas = 0;
    // Looks only at the documents of this run's batches. An older one that failed again when asked
    // for does not turn the run into a failure.
    for (const DfeDocumentoModel& d : r.documentos) {
      if (d.statusProcessamento != StatusProcessamentoDoc::erroProcessamento) continue;
      ++falhas;
      motivos << QStringLiteral("NSU %1: %2").arg(d.nsu, d.motivoErro.value_or(QStringLiteral("ilegível")));
    }
    const QDateTime agora = clock_->now();
    DfeSincronizacaoEstadoModel atualizado = estado;
    // Written only after the documents are stored: if saving them throws, the old NSU remains and
    // the next run fetches them again. The NSU also moves past unreadable documents, which the
    // batch query will then not bring again; their rows marked ERRO_PROCESSAMENTO are what gets
    // them asked for by NSU.
    atualizado.ultimoNsu = DfeSyncTextos::nsu15(r.ultNSU);
    atualizado.maiorNsu = DfeSyncTextos::nsu15(r.maxNSU);
    atualizado.ultimaConsultaEm = agora;
    atualizado.ultimaConsultaSucessoEm = agora;
    // This code, the two NSUs and the query time are what the next cooldown check reads. With 138
    // and both NSUs at 500 the wait applies; with 300 of 500, because the batch limit was reached,
    // it does not.
    atualizado.ultimoCstat = r.cStat;
    atualizado.ultimoXmotivo = r.xMotivo;
    atualizado.status = StatusDfeSync::idle;
    estados.salvarEstado(atualizado);
    // One unreadable document is enough for FALHA_PARCIAL, and it is also the result when none
    // could be read.
    DfeSincronizacaoModel h = historico(r.documentos.isEmpty() ? QStringLiteral("SEM_NOVOS_DOCUMENTOS")
                                        : falhas > 0           ? QStringLiteral("FALHA_PARCIAL")
                                                               : QStringLiteral("SUCESSO"));
    h.nsuFinal = r.ultNSU;
    h.maxNsu = r.maxNSU;
    h.documentosRecebidos = static_cast<int>(r.documentos.size());
    // Unreadable documents are saved too, so they are taken off the count. With `novos` 10 and
    // `falhas` 2 this gives 8; with 0 and 2 it gives 0, not -2.
    h.documentosNovos = std::max(0, novos - falhas);
    h.documentosComErro = falhas;
    estados.salvarHistoricoSincronizacao(h);
    // Calls the repository directly, so a failure here is not swallowed: it reaches the catch
    // block, which tries the release once more.
    estados.liberarLock(ambiente, empresaId, StatusDfeSync::idle, owner);
    FiscalAuditOptions op;
    op.usuarioNome = usuarioNome;
    op.usuarioId = QString();
    banco->transaction([&](DatabaseTransaction& tx) {
      QString detalhes =
          QStringLiteral("Sincronização concluída. %1 novos documentos salvos no banco. NSU: %2 -> %3 (MaxNSU: %4).")
              .arg(std::max(0, novos - falhas))
              .arg(nsuInicial, DfeSyncTextos::nsu15(r.ultNSU), DfeSyncTextos::nsu15(r.maxNSU));
      if (falhas > 0)
        detalhes += QStringLiteral(" %1 documento(s) com falha de leitura: %2.")
                        .arg(falhas)
                        .arg(motivos.join(QStringLiteral("; ")));
      // Recovered documents are reported only in this audit text; the result returned to the
      // caller does not count them.
      if (recuperadosGravados > 0)
        detalhes += QStringLiteral(" %1 documento(s) com falha anterior recuperado(s).").arg(recuperadosGravados);
      FiscalAuditService::instance().registrar(tx, QStringLiteral("DFE_SINCRONIZACAO"), detalhes, empresaId,
                                               QStringLiteral("CONSULTA_DISTRIBUICAO_DFE"),
                                               falhas > 0 ? QStringLiteral("ALERTA") : QStringLiteral("SUCESSO"), op);
    });
    DfeSyncResultado out;
    // a run whose documents could not all be read is not a success
    out.sucesso = falhas == 0;
    out.documentosNovos = std::max(0, novos - falhas);
    out.documentosComFalha = falhas;
    out.cStat = r.cStat;
    out.xMotivo = r.xMotivo;
    // In the last case the documents read are those received minus those that failed: 10 received
    // with 2 failures gives 8 read, and the reasons are listed by NSU.
    if (r.documentos.isEmpty())
      out.mensagem = QStringLiteral("Consulta concluída. Não existem novos documentos na SEFAZ para este período.");
    else if (falhas == 0)
      out.mensagem =
          QStringLiteral("Sincronização concluída com sucesso! %1 novo(s) documento(s) recebidos.").arg(novos);
    else
      out.mensagem = QStringLiteral(
                         "Sincronização concluída com falhas: %1 documento(s) lido(s), %2 não puderam ser "
                         "lidos (%3). Eles serão pedidos novamente à SEFAZ na próxima consulta.")
                         .arg(static_cast<int>(r.documentos.size()) - falhas)
                         .arg(falhas)
                         .arg(motivos.join(QStringLiteral("; ")));
    return out;
  } catch (const std::exception& e) {
    // The status differs from that of the refusals above: erroProcessamento stands for an
    // exception during the run, erroComunicacao for a certificate problem or a failed query.
    liberarLockComErro(empresaId, ambiente, owner, StatusDfeSync::erroProcessamento);
    return recusa(QStringLiteral("Erro inesperado durante a sincronização: ") + QString::fromUtf8(e.what()));
  }
}
