#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/plano_conta_model.h"
#include "models/titulo_regras.h"

// What a payable and a receivable title share (tables contas_pagar and contas_receber): the
// description, document, amounts, dates and bookkeeping columns. Each title adds its
// counterpart and its settlement columns.
struct TituloFinanceiroModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> origemTipo;
  std::optional<QString> origemId;
  QString descricao;
  std::optional<QString> documentoNumero;
  std::optional<QString> planoContaId;
  std::optional<QString> localContaId;
  qint64 valorCentavos = 0;
  QDateTime dataEmissao;
  std::optional<QDateTime> dataCompetencia;
  QDateTime dataVencimento;
  qint64 descontoCentavos = 0;
  qint64 jurosMultaCentavos = 0;
  QString status = QStringLiteral("PENDENTE");
  std::optional<QString> formaPagamentoNome;
  std::optional<QString> observacao;
  std::optional<QString> motivoCancelamento;
  int version = 1;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  // joined by the listing, for display only
  std::optional<PlanoContaModel> planoConta;

  // How one table names its columns where the two differ.
  struct Leitura {
    const char* registro;         // the record named in a read failure
    bool chavesServidor = false;  // the server's English keys stand in for the shared columns
  };

 protected:
  // Throws AppException on a row whose dates or amounts cannot be read.
  void lerComum(const QVariantMap& r, const Leitura& l);
  // The shared columns; `saldo` and `statusGravado` come from the title's own settlement.
  QVariantMap mapaComum(qint64 saldo, const QString& statusGravado) const;
  TituloRegras::Valores valoresCom(qint64 quitadoCentavos, const QString& statusQuitado) const;
  static std::optional<QDateTime> dataOuNada(const QVariant& v);
};
