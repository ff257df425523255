#pragma once

#include <QString>
#include <QVariantMap>

#include <utility>

// The product's text columns the schema requires, with the values a plain item takes: a server
// may keep them without their default, so a row written by a test names them all.
inline void textosObrigatoriosDoProduto(QVariantMap& linha) {
  for (const auto& [coluna, valor] : {std::pair{"unidade", "UN"},
                                      {"tipo_produto", "MERCADORIA"},
                                      {"setor_producao", "COZINHA"},
                                      {"tipo_pesagem", "NORMAL"},
                                      {"origem", "0"},
                                      {"cfop_padrao", "5102"},
                                      {"csosn_cst", "102"},
                                      {"cst_pis", "49"},
                                      {"cst_cofins", "49"},
                                      {"unidade_tributavel", "UN"}})
    linha.insert(QString::fromLatin1(coluna), QString::fromLatin1(valor));
}
