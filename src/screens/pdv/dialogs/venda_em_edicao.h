#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "models/cliente_model.h"

// One cart line as the counter's dialogs show it.
struct LinhaVendaEmEdicao {
  QString descricao;
  QString codigo;  // packaging barcode, else product barcode, else internal code
  QString fotoPath;
  double quantidade = 0;
  qint64 precoUnitarioCentavos = 0;
  qint64 totalCentavos = 0;
  qint64 descontoCentavos = 0;  // the line's own discount
};

// What the hold and discount dialogs read and change of the sale being entered. The
// counter's cart holder answers it; tests hand in a small stand-in.
class VendaEmEdicao {
 public:
  virtual ~VendaEmEdicao() = default;
  virtual QList<LinhaVendaEmEdicao> linhas() const = 0;
  virtual qint64 subtotalCentavos() const = 0;  // net of the lines' discounts
  virtual qint64 descontoVendaCentavos() const = 0;
  virtual qint64 acrescimoCentavos() const = 0;
  virtual qint64 totalCentavos() const = 0;
  virtual std::optional<ClienteModel> cliente() const = 0;
  virtual std::optional<QString> identificador() const = 0;
  virtual std::optional<QString> vendaEmAbertoId() const = 0;
  // The stored draft's sale number; none until the draft is stored.
  virtual std::optional<QString> numeroVendaEmAberto() const { return std::nullopt; }
  virtual int quantidadeVendasSuspensas() const = 0;

  virtual void aplicarDescontoVendaCentavos(qint64 centavos) = 0;
  virtual void aplicarDescontoVendaPorcentagem(double percentual) = 0;
  // The discount just applied was released by a supervisor for this percentage of this
  // basket; the release is spent by the sale. A cart without releases ignores it.
  virtual void liberarDescontoVenda(const QString& autorizacaoId, const QString& autorizadorNome, double percentual) {
    (void)autorizacaoId;
    (void)autorizadorNome;
    (void)percentual;
  }
  // Holds the sale and empties the cart; answers whether it did.
  virtual void suspenderVendaAtual(const QString& caixaId, const std::optional<QString>& identificador,
                                   const std::optional<QString>& observacao, const std::optional<ClienteModel>& cliente,
                                   std::function<void(bool)> done) = 0;
  // Calls `onChange` after every change of the sale while `context` lives.
  virtual void observar(QObject* context, std::function<void()> onChange) = 0;
};
