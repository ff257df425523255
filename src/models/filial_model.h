/*
 * Defines the store record as a plain value with conversions from and to a row map, where an empty
 * optional stands for a null column.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A store (branch) of the company; one of them is the head office.
struct FilialModel {
  // Stays empty in a default-built object; only fromMap generates an id.
  QString id;
  QString empresaId;
  QString nome;
  QString codigo = QStringLiteral("01");
  bool isMatriz = false;
  std::optional<QString> cnpj;
  std::optional<QString> inscricaoEstadual;
  std::optional<QString> inscricaoMunicipal;
  std::optional<QString> cep;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  std::optional<QString> cidade;
  std::optional<QString> uf;
  std::optional<QString> codigoMunicipioIbge;
  std::optional<QString> telefone;
  std::optional<QString> email;
  bool ativo = true;
  QVariantMap configuracoes;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;

  static FilialModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  QString enderecoFormatado() const;
  QString nomeExibicao() const { return isMatriz ? nome + QStringLiteral(" (Matriz)") : nome; }

  // Compares identity, not content: two copies with the same id are equal even if names or
  // addresses differ, and so are two default-built objects, whose ids are both empty.
  bool operator==(const FilialModel& outra) const { return id == outra.id; }
};
