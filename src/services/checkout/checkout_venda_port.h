#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "services/checkout/checkout_estado.h"

// The result of the fiscal emission of a concluded sale, as the checkout reads it.
struct ResultadoFiscalResumo {
  bool autorizado = false;
  bool contingencia = false;
  QString codigoStatus;
  QString mensagem;
  bool temDocumento = false;  // the result carries the fiscal document (DANFE printable)
};

// A sale the counter recorded.
struct VendaConcluida {
  QString vendaId;
  QString numeroVenda;
  std::optional<QString> modeloFiscal;  // "65" when an NFC-e was attempted
  std::optional<ResultadoFiscalResumo> fiscal;
  std::optional<QString> clienteCpfCnpj;
  std::optional<QString> clienteNome;
};

// What the checkout hands to the counter to record the sale.
struct PedidoFinalizacaoVenda {
  qint64 acrescimoCentavos = 0;
  qint64 descontoCentavos = 0;
  std::optional<QString> caixaId;
  std::optional<QString> diaOperacionalId;
  std::optional<QString> clienteId;
  std::optional<QString> clienteNome;
  std::optional<QString> cpfCnpjNota;
  QString descricaoPagamento;
  std::optional<QString> formaPagamentoPrincipalId;
  std::optional<QString> observacao;
  QString operadorNome;
  QList<PagamentoItem> pagamentos;
  bool permitirEstoqueNegativo = true;
  qint64 valorRecebidoCentavos = 0;
  qint64 trocoCentavos = 0;
  // the on-account total released above the customer's limit (0: none)
  qint64 fiadoLiberadoCentavos = 0;
  QString fiadoLiberacaoId;  // the supervisor's grant behind it (none: the operator's own)
};

// The counter's cart as the checkout sees it (the POS holder answers it).
class CheckoutVendaPort {
 public:
  virtual ~CheckoutVendaPort() = default;
  virtual CheckoutValoresVenda valoresVenda() const = 0;
  virtual int quantidadeItens() const = 0;
  virtual std::optional<QString> vendaAtualId() const = 0;
  virtual std::optional<QString> cpfAvulso() const = 0;
  virtual void definirCpfAvulso(const std::optional<QString>& cpf) = 0;
  virtual void definirCliente(const ClienteModel& cliente) = 0;
  // Records the sale and emits its fiscal document; `pronto` runs on the UI thread with the
  // sale, or with none (the failure is in ultimoErro()). Progress (step 1-5, text) may come
  // from another thread.
  virtual void finalizarVenda(const PedidoFinalizacaoVenda& pedido, std::function<void(int, const QString&)> progresso,
                              std::function<void(std::optional<VendaConcluida>)> pronto) = 0;
  virtual QString ultimoErro() const = 0;
  virtual void limparCarrinho(bool descartarRascunho) = 0;
};
