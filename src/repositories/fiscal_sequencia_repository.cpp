#include "repositories/fiscal_sequencia_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"

#include <QDateTime>

namespace {

[[noreturn]] void seriesIndisponiveis() {
  Log::warn(QStringLiteral("[FiscalSequenciaRepository] Séries fiscais indisponíveis nesta versão."));
  throw AppException(QStringLiteral("A administração de séries fiscais ainda não está disponível nesta versão."),
                     QStringLiteral("INDISPONIVEL"));
}

}  // namespace

FiscalSequenciaRepository::FiscalSequenciaRepository() = default;
FiscalSequenciaRepository::FiscalSequenciaRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
FiscalSequenciaRepository::~FiscalSequenciaRepository() = default;

std::shared_ptr<Database> FiscalSequenciaRepository::db() const {
  return db_ ? db_ : DatabaseHelper::instance().database();
}

void FiscalSequenciaRepository::garantirSequenciasPadrao(const QString&, const QString&,
                                                         const std::optional<QString>&) {
  seriesIndisponiveis();
}

QList<FiscalSequenciaModel> FiscalSequenciaRepository::listarPorFilialEMunicipio(const QString&, const QString&,
                                                                                 const QString&, const QString&) {
  seriesIndisponiveis();
}

FiscalSequenciaRepository::SequenciaObtida FiscalSequenciaRepository::obterOuCriarSequencia(
    const QString&, const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
    const QString&) {
  seriesIndisponiveis();
}

void FiscalSequenciaRepository::ajustarNumeroInicial(const QString&, const QString&, const std::optional<QString>&,
                                                     const QString&, qint64, const QString&) {
  seriesIndisponiveis();
}

int FiscalSequenciaRepository::obterPendenciasPorTerminal(const QString& terminalId) {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE terminal_id = ? AND "
                                         "status = 'RESERVADO'"),
                          {terminalId})
          .value_or(0));
}

QList<QVariantMap> FiscalSequenciaRepository::listarPendenciasPorTerminal(const QString& terminalId) {
  return db()->rawQuery(QStringLiteral("SELECT * FROM fiscal_reserva_numero WHERE terminal_id = ? AND status = "
                                       "'RESERVADO' ORDER BY reservado_em DESC"),
                        {terminalId});
}

int FiscalSequenciaRepository::cancelarReservasPendentesTerminal(const QString& terminalId, const QString& motivo) {
  return db()->rawUpdate(QStringLiteral("UPDATE fiscal_reserva_numero SET status = 'CANCELADO', motivo_bloqueio = ?, "
                                        "confirmado_em = ? WHERE terminal_id = ? AND status = 'RESERVADO'"),
                         {motivo, QDateTime::currentDateTime().toString(Qt::ISODateWithMs), terminalId});
}
