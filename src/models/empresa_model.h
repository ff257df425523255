#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct FilialModel;

// The company that owns the database: the issuer of fiscal documents and the tenant of the
// synchronisation. A plain value: a change is a modified copy.
struct EmpresaModel {
  QString id;
  QString cnpj;  // canonical CNPJ (14 characters) or, for an individual, the 11-digit CPF
  QString razaoSocial;
  std::optional<QString> nomeFantasia;
  std::optional<QString> inscricaoEstadual;
  std::optional<QString> inscricaoMunicipal;
  std::optional<QString> cnae;
  QString regimeTributario = QStringLiteral("Simples Nacional");
  QString crt = QStringLiteral("1");
  std::optional<QString> cep;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  std::optional<QString> cidade;
  std::optional<QString> codigoMunicipioIbge;
  std::optional<qint64> municipioId;
  QString uf;
  QString codigoUfIbge;
  std::optional<qint64> estadoId;
  std::optional<qint64> regimeTributarioId;
  std::optional<QString> telefone;
  std::optional<QString> whatsapp;
  std::optional<QString> email;
  std::optional<QString> logoPath;
  bool ativo = true;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // A new record; an empty id gets a new one and the CRT follows the regime name.
  static EmpresaModel criar(const QString& id, const QString& cnpj, const QString& razaoSocial, const QString& uf,
                            const QString& codigoUfIbge,
                            const QString& regimeTributario = QStringLiteral("Simples Nacional"));
  static EmpresaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // The company as issuer for one of its stores: the store's own document, registrations
  // and address replace the company's, field by field.
  EmpresaModel adaptarParaFilial(const FilialModel& filial) const;

  QString cnpjFormatado() const;
  QString nomeExibicao() const;
  bool isSimplesNacional() const;

  // "3" for a regime containing "normal", "2" for one containing "excesso", else "1".
  static QString crtDoRegime(const QString& regime);
  // The two-digit IBGE code of a state abbreviation (any case, blanks ignored); empty when unknown.
  static QString codigoUfIbgeDe(const QString& uf);
  // Local time without a zone designator, as the company tables store it.
  static QString textoDataHora(const QDateTime& dt);
};
