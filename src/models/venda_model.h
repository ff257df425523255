#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"
#include "models/devolucao_venda_model.h"
#include "models/venda_item_model.h"
#include "models/venda_pagamento_model.h"

// Where a sale stands; stored as the value's name.
enum class StatusVenda {
  FINALIZADA,
  CANCELADA,
  EM_ABERTO,  // the draft mirroring the counter's cart
  SUSPENSA,   // a held sale
  CANCELAMENTO_PENDENTE,
  RECONCILIACAO_NECESSARIA,
};

namespace StatusVendaTexto {
QString nome(StatusVenda s);
// Upper-cased and trimmed; anything that names no value reads as FINALIZADA.
StatusVenda deTexto(const QString& texto);
}  // namespace StatusVendaTexto

// Days until the on-account part of a counter sale falls due; a seller's profile bounds it
// ("max_credit_days").
inline constexpr int kPrazoFiadoDias = 30;

// A sale (`vendas`) with its lines, payments and returns. Money in centavos.
struct VendaModel {
  VendaModel() = default;
  // Stamped at `dataHora`: the caller's instant, the clock not read again.
  explicit VendaModel(QDateTime dataHora) : dataHora(std::move(dataHora)) {}

  QString id = UuidUtil::v7();
  QString numeroVenda;
  QDateTime dataHora = QDateTime::currentDateTime();
  std::optional<QString> diaOperacionalId;
  std::optional<QString> clienteId;
  std::optional<QString> clienteNome;
  std::optional<QString> clienteCpfCnpj;
  qint64 subtotalCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 acrescimoCentavos = 0;
  qint64 totalCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  qint64 trocoCentavos = 0;
  std::optional<QString> formaPagamentoId;
  QString formaPagamento = QStringLiteral("DINHEIRO");
  StatusVenda status = StatusVenda::FINALIZADA;
  std::optional<QString> caixaId;
  std::optional<QString> observacao;
  int version = 1;
  QList<VendaItemModel> itens;
  QList<VendaPagamentoModel> pagamentos;
  QList<DevolucaoVendaModel> devolucoes;
  std::optional<QString> filialId;
  std::optional<QString> armazemId;
  std::optional<QString> documentoFiscalId;
  std::optional<QString> modeloFiscal;
  std::optional<QString> serieFiscal;
  std::optional<qint64> numeroFiscal;
  std::optional<QString> chaveAcessoFiscal;
  QString statusFiscal = QStringLiteral("NAO_FISCAL");
  std::optional<QString> naturezaOperacaoId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> terminalId;
  std::optional<QString> terminalNome;
  // The on-account total a supervisor's release (or the operator's own) let go above the
  // customer's credit; the recording refuses more than this beyond the limit. Never stored.
  qint64 fiadoLiberadoCentavos = 0;

  qint64 totalEstornadoCentavos() const;
  bool hasDevolucao() const;

  // The lists are handed in by the caller; the reader never reads child tables. A value of
  // the wrong kind (text in a money column, an unreadable date) fails the read with the
  // column named.
  static VendaModel fromMap(const QVariantMap& map, const QList<VendaItemModel>& itens = {},
                            const QList<VendaPagamentoModel>& pagamentos = {},
                            const QList<DevolucaoVendaModel>& devolucoes = {});
  // The 32 columns; the lists are not part of it.
  QVariantMap toMap() const;

  // Fields a copy may replace; an absent one keeps the current value (a copy never clears).
  struct Alteracoes {
    std::optional<QString> id;
    std::optional<QString> numeroVenda;
    std::optional<QString> diaOperacionalId;
    std::optional<StatusVenda> status;
    std::optional<QList<VendaItemModel>> itens;
    std::optional<QList<VendaPagamentoModel>> pagamentos;
    std::optional<QString> filialId;
    std::optional<QString> armazemId;
    std::optional<QString> documentoFiscalId;
    std::optional<QString> modeloFiscal;
    std::optional<QString> serieFiscal;
    std::optional<qint64> numeroFiscal;
    std::optional<QString> chaveAcessoFiscal;
    std::optional<QString> statusFiscal;
    std::optional<QString> usuarioId;
    std::optional<QString> usuarioNome;
    std::optional<QString> terminalId;
    std::optional<QString> terminalNome;
  };
  VendaModel copyWith(const Alteracoes& a) const;
};
