// Sale numbers leased by the central server: a paired terminal keeps a block of numbers of
// its own, so two terminals that sell between two synchronisations never give one number.
//   POST /sync/numeracao-vendas {"quantidade", "maior_numero_local"}
//   -> {"sucesso": true, "inicio", "fim"}: consecutive blocks per company, each above the
//      greatest sale number the company's change log holds and above the asking terminal's own.
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "repositories/numeracao_vendas.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_service.h"

namespace {

using NumeracaoJson = nlohmann::json;

}  // namespace

bool SyncService::garantirNumeracaoVendas() {
  // the blocks of sale numbers the central hands this terminal: the program's own bookkeeping,
  // whoever is logged in when the pairing or the cycle asks for them
  const EscopoDeOperacao numeracao = EscopoDeOperacao::sistema(QStringLiteral("faixa de números de venda"));
  try {
    const QString tenant = tenantId().trimmed();
    if (tenant.isEmpty()) return false;
    auto db = database();
    if (!db->hasTable(QString::fromLatin1(NumeracaoVendas::kTabelaFaixas))) return false;
    // a terminal paired with another company never numbers from the previous one's blocks,
    // also when the new one's cannot be had now
    NumeracaoVendas::descartarFaixasDeOutrasEmpresas(*db, tenant);
    const QString base = urlServidor();
    if (base.isEmpty() || (terminalToken().isEmpty() && !tokenLegado())) return false;
    const qint64 restantes = NumeracaoVendas::numerosRestantes(*db, tenant);
    if (restantes >= kNumeracaoMinimaRestante) return true;

    NumeracaoJson corpo = {{"quantidade", kNumeracaoTamanhoFaixa},
                           {"maior_numero_local", NumeracaoVendas::maiorNumeroGuardado(*db).value_or(0)}};
    int timeoutMs = 0;
    {
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.numeracaoMs;
    }
    const HttpFetch::Result resp =
        SyncHttp::postJson(base + QStringLiteral("/sync/numeracao-vendas"), QByteArray::fromStdString(corpo.dump()),
                           cabecalhosHttp(true), timeoutMs);
    if (resp.status != 200) {
      log(QStringLiteral("[NUMERACAO] Faixa de números de venda não obtida (status %1%2). Restam %3 número(s).")
              .arg(resp.status)
              .arg(resp.error.isEmpty() ? QString() : QStringLiteral(": ") + resp.error)
              .arg(restantes));
      return false;
    }
    const NumeracaoJson r = NumeracaoJson::parse(resp.body.toStdString(), nullptr, false);
    if (r.is_discarded() || !r.is_object() || !r.value("sucesso", false) || !r.contains("inicio") ||
        !r["inicio"].is_number_integer() || !r.contains("fim") || !r["fim"].is_number_integer()) {
      log(QStringLiteral("[NUMERACAO] Resposta inválida do servidor à reserva de números de venda."));
      return false;
    }
    const qint64 inicio = r["inicio"].get<std::int64_t>();
    const qint64 fim = r["fim"].get<std::int64_t>();
    db->transaction([&](DatabaseTransaction& tx) { NumeracaoVendas::registrarFaixa(tx, tenant, inicio, fim); });
    log(QStringLiteral("[NUMERACAO] Faixa de números de venda recebida: %1 a %2.").arg(inicio).arg(fim));
    return true;
  } catch (const std::exception& e) {
    log(QStringLiteral("[NUMERACAO] Falha ao reservar números de venda: ") + AppException::mensagemDe(e));
    return false;
  }
}
