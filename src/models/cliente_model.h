#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/app_exception.h"

// One customer: a person (CPF) or a company (CNPJ), with contacts, the address fiscal
// documents use and a credit limit. The row of `clientes` in memory.
class ClienteModel {
 public:
  ClienteModel();
  explicit ClienteModel(const QString& nome);

  QString id;
  QString syncId;
  std::optional<QString> codigo;
  QString nome;
  bool isPadrao = false;
  std::optional<QString> cpfCnpj;
  QString tipoPessoa = QStringLiteral("PF");
  std::optional<QString> rgIe;
  std::optional<QString> email;
  std::optional<QString> telefone;
  std::optional<QString> celular;
  std::optional<QString> cep;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  std::optional<qint64> cidadeId;
  std::optional<QString> cidadeNome;
  std::optional<QString> estadoSigla;
  std::optional<QString> codigoMunicipioIbge;
  std::optional<qint64> municipioId;
  std::optional<qint64> estadoId;
  QString indicadorIe = QStringLiteral("9");
  std::optional<QString> inscricaoMunicipal;
  qint64 limiteCreditoCentavos = 0;
  qint64 saldoDevedorCentavos = 0;
  std::optional<QString> observacoes;
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  // Applies the identity rules to the given id and sync id: an empty id gets a new UUID v7;
  // the sync id falls back to the id and, without either, to a second new UUID.
  void definirIdentidade(const QString& idDado, const QString& syncIdDado);

  // A local row or a server payload (English keys read where the column is missing).
  // Throws AppException for an unreadable date.
  static ClienteModel fromMap(const QVariantMap& map);
  // The row written to `clientes`: documents, phones and codes reduced to digits.
  QVariantMap toMap() const;
  ClienteModel copyWith(bool novoAtivo) const;

  // The mobile when it is not empty, else the phone (empty when neither).
  QString contato() const;
};

// The credit position of one customer from its open receivables. Never stored.
struct ClienteCreditoResumo {
  QString id;
  QString nome;
  std::optional<QString> cpfCnpj;
  std::optional<QString> celular;
  qint64 limiteCreditoCentavos = 0;
  qint64 totalAbertoCentavos = 0;
  qint64 creditoDisponivelCentavos = 0;
  int qtdTitulos = 0;
  qint64 totalVencidoCentavos = 0;
};

// Refuses any change of the default customer "Consumidor Final".
class ClientePadraoException : public AppException {
 public:
  explicit ClientePadraoException(const QString& operacao)
      : AppException(mensagemPara(operacao), QStringLiteral("CLIENTE_PADRAO")), operacao_(operacao) {}
  const QString& operacao() const { return operacao_; }
  QString texto() const { return QStringLiteral("ClientePadraoException(%1): %2").arg(operacao_, mensagem()); }
  static QString mensagemPara(const QString& operacao) {
    return QStringLiteral("O Cliente Padrão é utilizado internamente pelo sistema e não pode ser %1.").arg(operacao);
  }

 private:
  QString operacao_;
};
