#pragma once

#include <QString>

#include "platform/impressoras/impressora_backend.h"

// The settings the receipts read, taken from the settings store (the current terminal's
// printing columns first) at the moment of the print. Defaults are the store's own.
struct ConfiguracaoImpressao {
  QString nomeFantasia;
  QString razaoSocial;
  QString nomeEstabelecimento = QStringLiteral("Empresa");
  QString cnpjCpf;
  QString inscricaoEstadual;
  QString endereco;
  QString telefone;
  // empty when the key holds an empty text (the receipt then prints its two fixed lines)
  QString mensagemComprovante = QStringLiteral("Obrigado pela preferência!");

  QString impressoraNome = ImpressoraBackend::nomePadraoSistema();
  QString tamanhoPapel = QStringLiteral("80mm (Bobina Padrão)");
  bool cortarPapel = true;
  int viasImpressao = 1;

  // 44 columns for "80mm", "A4" or "A5" paper, else 30.
  int larguraCupom() const {
    return tamanhoPapel.contains(QLatin1String("80mm")) || tamanhoPapel.contains(QLatin1String("A4")) ||
                   tamanhoPapel.contains(QLatin1String("A5"))
               ? 44
               : 30;
  }
  // Only "80mm" paper counts as the wide roll of the payment vouchers.
  bool papel80mm() const { return tamanhoPapel.contains(QLatin1String("80mm")); }
};
