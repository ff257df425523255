/*
 * Gathers the shop's identity, receipt message and printer options from the settings getters into
 * one ConfiguracaoImpressao, filled at the time of the call, for printing to work from.
 */
#include "providers/configuracao_provider.h"

ConfiguracaoImpressao ConfiguracaoProvider::paraImpressao() const {
  ConfiguracaoImpressao c;
  c.nomeFantasia = nomeFantasia();
  c.razaoSocial = razaoSocial();
  c.nomeEstabelecimento = nomeEstabelecimento();
  c.cnpjCpf = cnpjCpf();
  c.inscricaoEstadual = inscricaoEstadual();
  c.endereco = endereco();
  c.telefone = telefone();
  c.mensagemComprovante = mensagemComprovante();
  c.impressoraNome = impressoraNome();
  c.tamanhoPapel = tamanhoPapel();
  c.cortarPapel = cortarPapel();
  c.viasImpressao = viasImpressao();
  return c;
}
