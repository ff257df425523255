#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A driver of the transport register, row of `motoristas`.
struct MotoristaModel {
  QString id;  // empty: the repository gives a new one
  std::optional<QString> empresaId;
  std::optional<QString> transportadorId;
  QString nome;
  QString cpf;  // written as its digits
  std::optional<QString> rg;
  std::optional<QString> cnh;
  std::optional<QString> categoriaCnh;
  std::optional<QDateTime> validadeCnh;
  std::optional<QString> telefone;
  std::optional<QString> celular;
  std::optional<QString> email;
  bool ativo = true;
  std::optional<QString> observacao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table

  // Both check digits of an 11-digit CPF; punctuation ignored, one repeated digit refused.
  static bool validarCpf(const QString& texto);
  static MotoristaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
  QString cpfFormatado() const;
};
