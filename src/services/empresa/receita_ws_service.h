#pragma once

#include <QString>

// A company record of the public CNPJ registry.
struct ReceitaWsEmpresa {
  QString cnpj, razaoSocial, nomeFantasia, email, telefone, cep, logradouro, numero, complemento, bairro, cidade, uf,
      cnae;
};

// Public CNPJ look-up. The company feature completes it with the registry services;
// until then a valid CNPJ is answered with "unavailable", never with made-up data.
class ReceitaWsService {
 public:
  static ReceitaWsService& instance();
  // Throws AppException: "CNPJ inválido. Informe os 14 dígitos numéricos." for a text
  // without 14 digits; otherwise, until completed, that the look-up is unavailable.
  ReceitaWsEmpresa consultarCnpj(const QString& cnpj);

 private:
  ReceitaWsService() = default;
};
