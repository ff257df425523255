#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One packaging of a product (box, pack) with its own barcode, row of `produto_embalagens`.
struct ProdutoEmbalagemModel {
  ProdutoEmbalagemModel() = default;
  ProdutoEmbalagemModel(const QString& codigoBarras, const QString& descricaoEmbalagem, const QString& produtoId,
                        const QString& tipoEmbalagem, double fatorConversao, const QString& id = {});

  QString id;
  QString produtoId;
  QString codigoBarras;
  QString tipoEmbalagem = QStringLiteral("UN");
  QString descricaoEmbalagem;
  double fatorConversao = 1.0;  // base units in the packaging
  std::optional<qint64> precoVendaCentavos;
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // Column keys first, then the server's. Throws AppException for a non-numeric number
  // or an unreadable date.
  static ProdutoEmbalagemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  bool operator==(const ProdutoEmbalagemModel& o) const { return id == o.id; }
};
