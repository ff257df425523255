#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

#include "models/caixa_model.h"
#include "models/movimentacao_caixa_model.h"
#include "platform/impressoras/impressora_backend.h"

// One request to print or export a cash session.
struct PedidoImpressaoCaixa {
  enum class Tipo { fechamentoCaixa, resumoCaixa };
  Tipo tipo = Tipo::fechamentoCaixa;
  CaixaModel caixa;  // the figures to print, as stored
  QList<MovimentacaoCaixaModel> movimentacoes;
  std::optional<QString> operador;
  QString impressora;  // empty: chosen in the print dialog
  bool cortarPapel = true;
};

// One request to print a receipt of a sale (the texts come with the printing feature).
struct PedidoImpressaoVenda {
  enum class Tipo { cupomNaoFiscal, danfeNfce, comprovanteFiado, comprovanteCartao };
  Tipo tipo = Tipo::cupomNaoFiscal;
  QString vendaId;
  QString numeroVenda;
  QString impressora;
  int vias = 1;
  bool cortarPapel = true;
  QString descricaoPagamento;
  QString operador;
  qint64 trocoCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  std::optional<QString> transacaoId;  // the card receipt's transaction
};

// Printing of cash receipts. Least form: the receipt texts and the printer bytes come with
// the printing feature; until then nothing is printed, each request is logged as
// unavailable and kept so that callers can be checked.
class ImpressaoService {
 public:
  static ImpressaoService& instance();

  // The closing receipt on the receipt printer, not awaited.
  void imprimirFechamentoCaixa(const PedidoImpressaoCaixa& pedido);
  // The print and export dialog of a session's summary.
  void abrirParaCaixa(const PedidoImpressaoCaixa& pedido);

  // "Padrão do Windows" (the system default) first, then this computer's printers, no
  // duplicates; only the first when the spooler cannot be asked.
  QStringList listarImpressorasDisponiveis() const;
  // A short ESC/POS test page sent raw to the printer through the spooler; blocking (run it
  // on a worker). `larguraPapel` is the stored paper size ("58mm" or the 80 mm default).
  ResultadoImpressaoRaw imprimirTesteConfiguracao(const QString& impressora, const QString& larguraPapel,
                                                  bool cortarPapel) const;

  // ESC p on both drawer connectors, then BEL.
  static QByteArray comandoGaveta();
  // Sends the drawer kick to the printer ("Padrão do Windows" or blank: the system's
  // default) as a raw job on a worker, and answers on the main thread whether the
  // spooler finished the job, not merely whether it was handed over.
  void abrirGaveta(const QString& impressora, std::function<void(bool)> done);

  // A sale's coupon, DANFE NFC-e, on-account or card receipt.
  void imprimirVenda(const PedidoImpressaoVenda& pedido);

  QList<PedidoImpressaoCaixa> pedidosRegistrados() const;
  QList<PedidoImpressaoVenda> pedidosVendaRegistrados() const;
  void limparPedidos();

 private:
  ImpressaoService() = default;
  void registrar(const PedidoImpressaoCaixa& pedido, const char* oQue);
  mutable std::mutex mutex_;
  QList<PedidoImpressaoCaixa> pedidos_;
  QList<PedidoImpressaoVenda> pedidosVenda_;
};
