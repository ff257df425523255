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

void ImpressaoService::imprimirVenda(const PedidoImpressaoVenda& pedido) {
  {
    std::lock_guard lock(mutex_);
    pedidosVenda_ << pedido;
  }
  static const char* const kTipos[] = {"cupom não fiscal", "DANFE NFC-e", "comprovante de fiado",
                                       "comprovante de cartão"};
  Log::warn(QStringLiteral("[ImpressaoService] impressão indisponível: %1 da venda %2 (impressora \"%3\")")
                .arg(QString::fromUtf8(kTipos[static_cast<int>(pedido.tipo)]), pedido.numeroVenda, pedido.impressora));
}

QList<PedidoImpressaoVenda> ImpressaoService::pedidosVendaRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidosVenda_;
}

QList<PedidoImpressaoCaixa> ImpressaoService::pedidosRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

void ImpressaoService::limparPedidos() {
  std::lock_guard lock(mutex_);
  pedidos_.clear();
  pedidosVenda_.clear();
}
