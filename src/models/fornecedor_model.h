#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A supplier (`fornecedores`). Documents, postal code and phones are written in their
// canonical form (`DocumentNormalizer`); a CNPJ keeps its letters.
struct FornecedorModel {
  // An empty id gets a new one; an empty sync id takes the id given, else one of its own.
  explicit FornecedorModel(const QString& razaoSocial = {}, const QString& id = {}, const QString& syncId = {});

  QString id;
  QString syncId;
  std::optional<QString> codigo;
  QString razaoSocial;
  std::optional<QString> nomeFantasia;
  std::optional<QString> cnpjCpf;
  std::optional<QString> ieRg;
  std::optional<QString> email;
  std::optional<QString> telefone;
  std::optional<QString> celular;
  std::optional<QString> contatoNome;
  std::optional<QString> cep;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  std::optional<qint64> cidadeId;
  std::optional<QString> cidadeNome;
  std::optional<QString> estadoSigla;
  std::optional<qint64> municipioId;
  std::optional<qint64> estadoId;
  std::optional<QString> observacoes;
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  // The trade name when not empty, else the legal name.
  QString nomeExibicao() const;

  // A local row or a server payload (English keys). A timestamp that is not one fails
  // the read with the row named.
  static FornecedorModel fromMap(const QVariantMap& row);
  // The 28 columns, always all of them.
  QVariantMap toMap() const;
};

// The placeholder supplier of orders whose supplier is not chosen yet.
namespace FornecedorPadrao {
inline const QString kId = QStringLiteral("SEM_FORNECEDOR");
inline const QString kCodigo = QStringLiteral("000");
inline const QString kNome = QStringLiteral("Diversos / A Definir");
}  // namespace FornecedorPadrao
