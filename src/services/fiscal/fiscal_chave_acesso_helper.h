#pragma once

#include <QDateTime>
#include <QString>

// The 44-character access key of NF-e, NFC-e, CT-e and MDF-e: state, year and month, issuer
// CNPJ (letters of an alphanumeric CNPJ kept), model, series, number, emission type, random
// code and a modulo-11 check digit in which each character counts as its ASCII code minus 48.
// Failures raise AppException.
class FiscalChaveAcessoHelper {
 public:
  static QString gerarChaveAcesso(const QString& cnpj, const QString& codigoUf, const QDateTime& dataEmissao,
                                  const QString& modelo, qint64 numero, const QString& serie,
                                  const QString& tipoEmissao);
  // The check digit of the first 43 characters of a key.
  static int calcularDigitoVerificador(const QString& chave43);
  // True for a well-formed key (separators ignored) whose check digit matches.
  static bool validarChaveAcesso(const QString& chave);
};
