#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A carrier (company or self-employed person) of the transport register, row of
// `transportadoras`. The CNPJ/CPF is kept in its canonical form, letters of a CNPJ kept.
struct TransportadoraModel {
  QString id;  // empty: a new id is made
  std::optional<QString> empresaId;
  QString tipoPessoa = QStringLiteral("PJ");
  QString razaoSocial;
  std::optional<QString> nomeFantasia;
  QString cnpjCpf;
  std::optional<QString> inscricaoEstadual;
  std::optional<QString> rntrc;
  std::optional<QString> categoriaRntrc;
  std::optional<QString> situacaoRntrc;
  std::optional<QString> validadeRntrc;
  std::optional<QString> telefone;
  std::optional<QString> celular;  // not a column
  std::optional<QString> email;
  std::optional<QString> cep;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  std::optional<qint64> municipioId;
  std::optional<QString> codigoIbge;
  std::optional<QString> municipioNome;
  std::optional<qint64> ufId;
  std::optional<QString> uf;
  qint64 paisId = 1058;
  std::optional<QString> placaVeiculo;
  std::optional<QString> ufVeiculo;
  bool ativo = true;
  std::optional<QString> observacao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table

  // A non-number in ativo, municipio_id, uf_id or pais_id throws.
  static TransportadoraModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // a new id is made when empty

  QString documentoLimpo() const;      // canonical CNPJ (letters kept) or CPF
  QString documentoFormatado() const;  // masked when 11 or 14 characters, else as stored
  QString nomeExibicao() const;
  QString placaFormatada() const;
  QString idOuNovo() const;
};
