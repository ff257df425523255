#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One cargo insurance policy of an insurer, row of `seguradora_apolices`.
struct SeguradoraApoliceModel {
  QString id;  // empty: the repository gives a new one
  QString seguradoraId;
  QString numeroApolice;
  // "1": the MDF-e issuer (the carrier) holds the insurance; "2": the contracting party
  QString responsavelSeguro = QStringLiteral("1");
  std::optional<QString> responsavelCpfCnpj;  // not a column
  QStringList averbacoes;                     // stored comma-separated
  bool ativo = true;
  QDateTime criadoEm = QDateTime::currentDateTime();

  static SeguradoraApoliceModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

// A cargo insurer with its policies, row of `seguradoras`. The CNPJ is kept canonical.
struct SeguradoraModel {
  QString id;  // empty: the repository gives a new one
  std::optional<QString> empresaId;
  QString razaoSocial;
  QString cnpj;
  std::optional<QString> telefone;  // not a column
  std::optional<QString> email;     // not a column
  bool ativo = true;
  QList<SeguradoraApoliceModel> apolices;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table

  static SeguradoraModel fromMap(const QVariantMap& row, const QList<SeguradoraApoliceModel>& apolices = {});
  QVariantMap toMap() const;
  QString cnpjLimpo() const;
  QString cnpjFormatado() const;  // masked when 14 characters, else as stored
};
