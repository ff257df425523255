#include "services/impressao/impressao_service.h"

#include "core/utils/log.h"

ImpressaoService& ImpressaoService::instance() {
  static ImpressaoService s;
  return s;
}

void ImpressaoService::registrar(const PedidoImpressaoCaixa& pedido, const char* oQue) {
  {
    std::lock_guard lock(mutex_);
    pedidos_ << pedido;
  }
  Log::warn(QStringLiteral("[ImpressaoService] impressão indisponível: %1 do caixa %2 (impressora \"%3\")")
                .arg(QString::fromLatin1(oQue), pedido.caixa.rotulo(), pedido.impressora));
}

void ImpressaoService::imprimirFechamentoCaixa(const PedidoImpressaoCaixa& pedido) { registrar(pedido, "fechamento"); }

void ImpressaoService::abrirParaCaixa(const PedidoImpressaoCaixa& pedido) { registrar(pedido, "resumo"); }

QList<PedidoImpressaoCaixa> ImpressaoService::pedidosRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

void ImpressaoService::limparPedidos() {
  std::lock_guard lock(mutex_);
  pedidos_.clear();
}
