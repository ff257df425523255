/*
 * Gives the first access two ways to reach synchronisation: one that declines the server
 * operations, and one that forwards them to the SyncService singleton and keeps no state of its
 * own. Declining takes two forms, an exception or, for the terminal's registration, a plain false,
 * so a caller has to handle both.
 */
#include "services/auth/sincronizacao_primeiro_acesso.h"

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "services/sync_service/sync_service.h"

void SincronizacaoIndisponivel::definirContextoEmpresa(const QString&) {
  throw AppException(QStringLiteral("sincronização indisponível nesta versão"));
}

bool SincronizacaoIndisponivel::registrarTerminal(const QString&, const QString&, const QString&, const QString&,
                                                  const QString&) {
  // Reports by return value where the other declined operations throw: a caller that only catches
  // exceptions would take this for a success.
  Log::info(QStringLiteral("[SYNC_WIZARD] Registro do terminal indisponível nesta versão."));
  return false;
}

QStringList SincronizacaoIndisponivel::limparERessincronizarPorCnpj() {
  throw AppException(QStringLiteral("A sincronização com o servidor ainda não está disponível nesta versão."));
}

bool SincronizacaoIndisponivel::vincularTerminal(const QString&, const QString&,
                                                 const std::optional<LiberacaoDoAdministrador::Credenciais>&) {
  throw AppException(QStringLiteral("vinculação de terminal indisponível nesta versão"));
}

// The class derives from SincronizacaoIndisponivel, so an override dropped from its declaration
// still compiles and quietly falls back to the declining version.
void SincronizacaoPeloSyncService::cancelarTimers() { SyncService::instance().cancelarTimers(); }

void SincronizacaoPeloSyncService::definirContextoEmpresa(const QString& cnpjDigitos) {
  SyncService::instance().definirContextoEmpresa(cnpjDigitos);
}

// The ids are asked of the engine at each call and not kept here.
QString SincronizacaoPeloSyncService::deviceId() const { return SyncService::instance().deviceId(); }
QString SincronizacaoPeloSyncService::storeId() const { return SyncService::instance().storeId(); }
QString SincronizacaoPeloSyncService::tenantId() const { return SyncService::instance().tenantId(); }

bool SincronizacaoPeloSyncService::registrarTerminal(const QString& deviceId, const QString& nome,
                                                     const QString& storeId, const QString& tenantId,
                                                     const QString& nomeFantasia) {
  return SyncService::instance().registrarTerminal(deviceId, nome, storeId, tenantId, nomeFantasia);
}

QStringList SincronizacaoPeloSyncService::limparERessincronizarPorCnpj() {
  // `recusar` is fixed here: the interface gives the caller no way to choose that unsent changes
  // be dropped.
  return SyncService::instance().limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar);
}

bool SincronizacaoPeloSyncService::vincularTerminal(
    const QString& codigoEmpresa, const QString& codigoFilial,
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // The credentials pass through as received, an empty optional included; judging them is left to
  // the engine.
  return SyncService::instance().vincularTerminal(codigoEmpresa, codigoFilial, administrador);
}
