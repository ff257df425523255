/*
 * Builds the receivable as a model, inserts a row with the same id, amount and dates, and returns
 * the model for the caller to charge.
 */
#pragma once

// A receivable of R$ `centavos` to charge, stored as the test's own work, for the charge tests.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <memory>

#include "core/database/interfaces/database_executor.h"
#include "core/utils/uuid_util.h"
#include "models/conta_receber_model.h"
#include "support/guarda_outbox.h"

inline ContaReceberModel tituloAReceberDoTeste(const std::shared_ptr<Database>& db, GuardaDoTeste& guarda,
                                               const QString& prefixo, const QString& empresa, qint64 centavos) {
  ContaReceberModel c;
  // Eight characters of a random UUID after the prefix keep apart the titles of tests that share a
  // database.
  c.id = prefixo + UuidUtil::v4().left(8);
  c.empresaId = empresa;
  c.descricao = QStringLiteral("Mensalidade");
  c.valorCentavos = centavos;
  // Both dates are written again as ISO text in the insert below, so a change here must be made
  // there too.
  c.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
  c.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
  guarda.semVigiar([&] {
    db->insert("contas_receber", {{"id", c.id},
                                  {"descricao", c.descricao},
                                  {"valor_centavos", c.valorCentavos},
                                  {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                  {"data_vencimento", "2026-12-20T12:00:00.000Z"},
                                  {"status", "PENDENTE"},
                                  {"criado_em", "2026-12-01T12:00:00.000Z"}});
  });
  return c;
}
