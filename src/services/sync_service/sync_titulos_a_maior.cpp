// Titles paid beyond their amount: two terminals each settled part of a title before either had
// the other's settlement. Both payments happened (money left two drawers), so both settlements
// stand; the title is listed where the user resolves synchronisation problems, with them.
#include "core/database/interfaces/database_executor.h"
#include "models/titulo_regras.h"
#include "services/sync_service/sync_service.h"

// Runs the same query for payables and receivables, up to 100 titles of each, oldest due date
// first. The SQL keeps a title when settled plus discount exceeds amount plus interest: 10000 with
// 500 of interest and 12000 settled passes, since 12000 > 10500, while exactly 10500 does not.
// Cancelled titles are left out.
QList<QVariantMap> SyncService::obterTitulosPagosAMaior() {
  QList<QVariantMap> out;
  try {
    const auto db = database();
    // A database without the settlements table has nothing to list, so the result is empty rather
    // than an error.
    if (!db->hasTable(QStringLiteral("titulo_baixas"))) return out;
    for (const auto& [tabela, lado, palavra] :
         {std::tuple{QStringLiteral("contas_pagar"), QStringLiteral("pagar"), QStringLiteral("PAGO")},
          std::tuple{QStringLiteral("contas_receber"), QStringLiteral("receber"), QStringLiteral("RECEBIDO")}}) {
      // The settled total has a different column name on each side; the alias in the query lets
      // one loop read both.
      const QString liquidado = lado == QLatin1String("pagar") ? QStringLiteral("valor_pago_centavos")
                                                               : QStringLiteral("valor_recebido_centavos");
      // the table names and columns are this function's own constants
      for (const DbRow& r : db->rawQuery(
               QStringLiteral("SELECT id, descricao, status, valor_centavos, %2 AS liquidado, desconto_centavos, "
                              "juros_multa_centavos FROM %1 WHERE status != 'CANCELADO' AND COALESCE(%2, 0) + "
                              "COALESCE(desconto_centavos, 0) > valor_centavos + COALESCE(juros_multa_centavos, 0) "
                              "ORDER BY data_vencimento, id LIMIT 100")
                   .arg(tabela, liquidado))) {
        // NULL interest, discount or settled totals read as 0 here, matching the COALESCE in the
        // query.
        TituloRegras::Valores v;
        v.status = r.value(QStringLiteral("status")).toString();
        v.valorCentavos = r.value(QStringLiteral("valor_centavos")).toLongLong();
        v.jurosMultaCentavos = r.value(QStringLiteral("juros_multa_centavos")).toLongLong();
        v.descontoCentavos = r.value(QStringLiteral("desconto_centavos")).toLongLong();
        v.liquidadoCentavos = r.value(QStringLiteral("liquidado")).toLongLong();
        v.palavraQuitado = palavra;
        const qint64 aMaior = TituloRegras::pagoAMaiorCentavos(v);
        // The shared title rule has the final say over the SQL filter. It runs after LIMIT, so a
        // side can yield fewer than 100 titles.
        if (aMaior <= 0) continue;
        const QString id = r.value(QStringLiteral("id")).toString();
        QVariantList baixas;
        // Only settlements in force are attached, in date order, so the user can see which
        // payments overlap.
        for (const DbRow& b : db->rawQuery(
                 QStringLiteral("SELECT id, valor_pago_centavos, data_baixa, forma_pagamento_nome, usuario_nome FROM "
                                "titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA' ORDER BY data_baixa, id"),
                 {id}))
          baixas << QVariant(b);
        out << QVariantMap{{QStringLiteral("lado"), lado},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("descricao"), r.value(QStringLiteral("descricao"))},
                           {QStringLiteral("valor_centavos"), v.valorCentavos},
                           {QStringLiteral("pago_a_maior_centavos"), aMaior},
                           {QStringLiteral("baixas"), baixas}};
      }
    }
  } catch (const std::exception& e) {
    // A failure ends the listing without reaching the caller; titles gathered before it are still
    // returned.
    log(QStringLiteral("[SYNC] Aviso ao listar títulos pagos a maior: ") + QString::fromUtf8(e.what()));
  }
  return out;
}
