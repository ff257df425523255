#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>

#include "audit_db_fixture.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "models/pagamento_integracao_log_model.h"
#include "repositories/configuracao_repository.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/pagamento_provedor_contexto.h"
#include "support/preparo_do_teste.h"

// The log's clock: a millisecond later at each reading, so its rows keep their order.
class RelogioDoLog : public Clock {
 public:
  QDateTime now() const override { return base_.addMSecs(++passos_); }

 private:
  QDateTime base_ = QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc());
  mutable std::atomic<qint64> passos_{0};
};

// A provider's stand-in on 127.0.0.1 with its base address in the settings, a fresh file,
// the payment log on that file and a clock that only the provider's waits move.
class PagamentosNuvemFixture : public AuditDbFixture {
 protected:
  void SetUp() override {
    AuditDbFixture::SetUp();
    ASSERT_TRUE(logs_.isValid());
    PagamentoLoggerService::instance().configurar(db(), &relogioLog, logs_.path());
    provedor.start();
    ctx.database = db();
    ctx.outbox = &fila;
    ctx.clock = &relogio;
    ctx.esperar = [this](qint64 ms) {
      esperas << ms;
      relogio.advanceMs(ms);
    };
    ctx.limiteRequisicaoMs = 400;
  }
  void TearDown() override {
    provedor.stop();
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    AuditDbFixture::TearDown();
  }

  void configurar(const QString& chave, const QString& valor) {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db()).set(chave, valor);
  }

  static ProvedorPagamentoStandIn::Resposta json(int status, const QByteArray& body, int delayMs = 0) {
    return {status, body, "application/json; charset=utf-8", delayMs};
  }
  // Longer than every request's limit in these tests.
  static ProvedorPagamentoStandIn::Resposta lenta() {
    return {200, R"({"status":"APPROVED"})", "application/json", 1200};
  }

  QList<PagamentoIntegracaoLogModel> logs() { return PagamentoLoggerService::instance().listarLogs(100); }
  // Every trace a request leaves: the log rows and the day's files.
  QString rastros() {
    QString tudo;
    for (const auto& l : logs()) {
      const QVariantMap m = l.toMap();
      for (auto it = m.begin(); it != m.end(); ++it) tudo += it.value().toString() + QLatin1Char('\n');
    }
    for (const QString& nome : QDir(logs_.path()).entryList(QDir::Files)) {
      QFile f(QDir(logs_.path()).filePath(nome));
      if (f.open(QIODevice::ReadOnly)) tudo += QString::fromUtf8(f.readAll());
    }
    return tudo;
  }

  ManualClock relogio{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  RelogioDoLog relogioLog;
  QList<qint64> esperas;
  OutboxDeTeste fila;
  ProvedorPagamentoStandIn provedor;
  PagamentoProvedorContexto ctx;
  QTemporaryDir logs_;
};
